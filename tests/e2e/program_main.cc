// The program for the tests that run it as a process of its own: starts
// headless, answers its message boxes with OK and prints their texts and
// the command lines its frame receives; with VENNAR_E2E_QUIT_AT_TICK=1 it
// quits at the first tick of its timer, else it runs until it is ended.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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
    sys::SetIdleHook(AnswerBoxes, nullptr);
    SetCommandLineHandler([](const std::u16string& line, bool own) {
        std::printf("%s: %s\n", own ? "own" : "handed over", std::string(line.begin(), line.end()).c_str());
        std::fflush(stdout);
    });
    SetFrameTickHandler([] {
        ++gTicks;
        if (gQuitAtTick) sys::PostWindowMessage(GetFrameWindow(), sys::kMessageClose, 0, 0);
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
