// The program for the tests that run it as a process of its own: starts
// headless, answers its message boxes with OK and prints their texts and
// the command lines its frame receives; with VENNAR_E2E_QUIT_AT_TICK=1 it
// quits at the first tick of its timer; with VENNAR_E2E_NET_SECONDS=n it
// runs n seconds on the real clock, printing the number of other copies of
// the program its peer network lists whenever it changes, and quits; else it
// runs until it is ended.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "files/network/net_protocol.h"
#include "files/network/node_table.h"

#include "plugins/module_table.h"
#include "shell/application.h"
#include "system/controls/control_messages.h"
#include "system/controls/dialog.h"
#include "system/display/display.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "ui/program_frame.h"

namespace {

int gTicks = 0;
bool gQuitAtTick = false;
double gNetSeconds = 0;
int gPeers = -1;
timespec gStart{};

double SecondsSinceStart() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec - gStart.tv_sec) + double(now.tv_nsec - gStart.tv_nsec) / 1e9;
}

// The copies a book would reach: this program's complete nodes but the own.
void PrintPeers() {
    NodeRecord book{};
    book.applicationCode = kProgramApplicationCode;
    book.secondId = 0xFFFFFFFFu;
    book.value12 = book.value120 = book.value122 = 0xFFFF;
    book.addresses[0].kind = 0xFFFFFFFFu;
    std::int32_t count = 0;
    QueryNetNodes(&book, &count, nullptr);
    const int peers = count > 0 ? count - 1 : 0;
    if (peers == gPeers) return;
    gPeers = peers;
    std::printf("network: %s, peers: %d\n", IsPeerNetworkRunning() ? "on" : "off", peers);
    std::fflush(stdout);
}

void AnswerBoxes(void*) {
    sys::WindowHandle active = sys::GetActiveWindow();
    if (active && sys::IsDialogWindow(active) && sys::GetDialogItem(active, sys::kIdStatic) &&
        !sys::GetWindowProperty(active, "answered")) {
        sys::SetWindowProperty(active, "answered", 1);
        std::printf("box: %s\n", sys::GetDialogItemText(active, sys::kIdStatic).c_str());
        std::fflush(stdout);
        sys::PostWindowMessage(active, sys::kMessageCommand, sys::MakeLong(sys::kIdOk, sys::kButtonClicked), 0);
    }
}

}  // namespace

int main(int argc, char** argv) {
    setenv("VENNAR_DISPLAY", "headless", 1);
    sys::SelectDisplay("headless");
    const char* quit = std::getenv("VENNAR_E2E_QUIT_AT_TICK");
    gQuitAtTick = quit != nullptr && std::strcmp(quit, "1") == 0;
    if (gQuitAtTick) sys::UseManualClock(true);
    if (const char* net = std::getenv("VENNAR_E2E_NET_SECONDS")) gNetSeconds = std::atof(net);
    clock_gettime(CLOCK_MONOTONIC, &gStart);
    sys::SetIdleHook(AnswerBoxes, nullptr);
    SetCommandLineHandler([](const std::u16string& line, bool own) {
        std::printf("%s: %s\n", own ? "own" : "handed over", std::string(line.begin(), line.end()).c_str());
        std::fflush(stdout);
    });
    SetFrameTickHandler([] {
        ++gTicks;
        if (gQuitAtTick) sys::PostWindowMessage(GetFrameWindow(), sys::kMessageClose, 0, 0);
        if (gNetSeconds > 0) {
            PrintPeers();
            if (SecondsSinceStart() >= gNetSeconds) {
                gNetSeconds = 0;
                sys::PostWindowMessage(GetFrameWindow(), sys::kMessageClose, 0, 0);
            }
        }
    });
    ApplicationArguments arguments;
    std::string line;
    for (int i = 0; i < argc; ++i) line += (i ? " " : "") + std::string(argv[i] == argv[0] ? "vennar" : argv[i]);
    arguments.commandLine.assign(line.begin(), line.end());
    InstallModuleLoaderHooks();
    int code = RunApplication(arguments);
    if (gQuitAtTick) std::printf("ticks: %d\n", gTicks);
    return code;
}
