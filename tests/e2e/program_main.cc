// The program for the tests that run it as a process of its own: starts
// headless, answers its message boxes with OK and prints their texts and
// the command lines its frame receives; with VENNAR_E2E_QUIT_AT_TICK=1 it
// quits at the first tick of its timer; with VENNAR_E2E_NET_SECONDS=n it
// runs n seconds on the real clock, printing the number of other copies of
// the program its peer network lists whenever it changes, and quits; else it
// runs until it is ended. With VENNAR_E2E_BOOK=path it opens that book once
// its network lists VENNAR_E2E_BOOK_AFTER other copies (default 0), gives
// it the volume VENNAR_E2E_BOOK_VOLUME, and prints the book's peers and rows
// whenever they change; with VENNAR_E2E_ADD_CHAPTER=document it adds that
// document through Add Chapter once the book has a peer, then opens it
// through File > Open, and closes it once the file VENNAR_E2E_CLOSE_WHEN
// names exists. VENNAR_E2E_DISPLAY=sdl runs it on the X server that
// DISPLAY names rather than headless; VENNAR_E2E_SCREENSHOT=prefix keeps
// the book's palette as it shows after each change of its rows (prefix-1.png,
// prefix-2.png, ...).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <unistd.h>

#include "files/books/book_messages.h"
#include "files/books/books.h"
#include "files/document_opening.h"
#include "files/network/module_transfer.h"
#include "files/network/net_protocol.h"
#include "files/network/node_table.h"
#include "ui/document_windows.h"
#include "ui/file_dialogs.h"

#include "plugins/module_table.h"
#include "shell/application.h"
#include "system/controls/control_messages.h"
#include "system/controls/dialog.h"
#include "shell/book_palette.h"
#include "shell/document_window.h"
#include "system/display/display.h"
#include "system/display/surface.h"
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

// The book this copy opens and what it does with it.
struct BookRun {
    std::string path;
    int after = 0;
    int volume = 0;
    std::string chapter;
    bool opened = false;
    int step = 0;  // 0 adds the chapter, 1 opens it, 2 closes it, 3 done
    std::size_t peers = 0;
    std::string rows;
    std::string screenshot;
    int screenshots = 0;
    std::string closeWhen;
};
BookRun gBook;

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string gChosen;
bool ChooseChapter(std::int16_t, const std::string&, const std::string&, std::string* chosen) {
    *chosen = gChosen;
    return true;
}

// Whether a module message to the node still waits for its acknowledgement.
bool MessagePendingTo(std::int32_t node) {
    const NodeRecord* record = FindNodeRecord(node);
    const std::int32_t slot = record ? FindNodeAddress(record, kAddressNetwork) : -1;
    if (slot < 0) return false;
    const NodeAddress address = record->addresses[slot];
    return IsModuleMessagePending(address);
}

void RunBook() {
    if (gBook.path.empty()) return;
    if (!gBook.opened) {
        if (gPeers < gBook.after) return;
        gBook.opened = true;
        FileDialogReply reply{};
        reply.good = 1;
        std::strncpy(reply.path, gBook.path.c_str(), sizeof reply.path - 1);
        const std::int16_t result = OpenBook(reply);
        BookRecord* book = FindOpenBook(gBook.path);
        if (book) book->volume = gBook.volume;
        NodeRecord own;
        std::string user;
        if (GetNodeInfo(0, &own) == 0) user.assign(own.userName, strnlen(own.userName, sizeof own.userName));
        std::printf("book: %s, user: %s\n", result == 0 && book ? "open" : "not open", user.c_str());
        std::fflush(stdout);
    }
    BookRecord* book = FindOpenBook(gBook.path);
    if (!book) return;
    const std::vector<BookPeer> peers = BookPeersOf(book);
    if (peers.size() != gBook.peers) {
        gBook.peers = peers.size();
        std::printf("book peers: %zu\n", gBook.peers);
        std::fflush(stdout);
    }
    std::string rows;
    for (std::size_t row = 0; row < book->chapters.size(); ++row) {
        const ChapterRecord& record = book->chapters[row];
        const std::string path(record.path, strnlen(record.path, sizeof record.path));
        const std::int16_t volume = record.volume;
        rows += "row " + std::to_string(row) + ": " + path + ", volume " + std::to_string(volume) + ", " +
                ChapterStatusText(record) + "\n";
    }
    if (rows != gBook.rows) {
        gBook.rows = rows;
        if (!gBook.screenshot.empty()) {
            const sys::WindowHandle palette = FindBookPalette(gBook.path.c_str());
            if (palette) sys::UpdateWindow(palette);
            const std::string file = gBook.screenshot + "-" + std::to_string(++gBook.screenshots) + ".png";
            rows += palette && sys::SaveWindowAsPng(palette, file) ? "screenshot: saved\n" : "screenshot: failed\n";
        }
        std::printf("%s", rows.c_str());
        std::fflush(stdout);
    }
    if (gBook.chapter.empty() || peers.empty()) return;
    // Each step once the message before it has left (the answer to the
    // peer's opening, then the added chapter), so that no send finds the
    // peer busy.
    for (const BookPeer& peer : peers)
        if (MessagePendingTo(peer.node)) return;
    if (gBook.step == 0) {
        // Add Chapter as the palette runs it, its Open dialog answered with the document.
        gChosen = gBook.chapter;
        BookPaletteHooks hooks = GetBookPaletteHooks();
        const auto chooser = hooks.chooseFile;
        hooks.chooseFile = &ChooseChapter;
        SetBookPaletteHooks(hooks);
        const std::int16_t added = AddChapterCommand(book);
        hooks.chooseFile = chooser;
        SetBookPaletteHooks(hooks);
        std::printf("added: %d\n", added);
        std::fflush(stdout);
        gBook.step = 1;
    } else if (gBook.step == 1) {
        FileDialogReply reply{};
        if (!FillFileDialogReply(&reply, gBook.chapter.c_str(), nullptr))
            std::strncpy(reply.path, gBook.chapter.c_str(), sizeof reply.path - 1);
        reply.good = 1;
        std::printf("opened: %d\n", OpenDocumentWindow(reply, 2));
        std::fflush(stdout);
        gBook.step = 2;
    } else if (gBook.step == 2 && !gBook.closeWhen.empty() && access(gBook.closeWhen.c_str(), F_OK) == 0) {
        // As the window's close box does.
        const sys::WindowHandle window = GetActiveDocumentWindow();
        if (window) CloseDocWindow(window, 0);
        std::printf("closed: %d\n", window != 0 ? 1 : 0);
        std::fflush(stdout);
        gBook.step = 3;
    }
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
    const std::string display = Environment("VENNAR_E2E_DISPLAY") == "sdl" ? "sdl" : "headless";
    setenv("VENNAR_DISPLAY", display.c_str(), 1);
    if (!sys::SelectDisplay(display.c_str())) {
        std::printf("display: %s cannot be used\n", display.c_str());
        return 3;
    }
    const char* quit = std::getenv("VENNAR_E2E_QUIT_AT_TICK");
    gQuitAtTick = quit != nullptr && std::strcmp(quit, "1") == 0;
    if (gQuitAtTick) sys::UseManualClock(true);
    if (const char* net = std::getenv("VENNAR_E2E_NET_SECONDS")) gNetSeconds = std::atof(net);
    gBook.path = Environment("VENNAR_E2E_BOOK");
    gBook.after = std::atoi(Environment("VENNAR_E2E_BOOK_AFTER").c_str());
    gBook.volume = std::atoi(Environment("VENNAR_E2E_BOOK_VOLUME").c_str());
    gBook.chapter = Environment("VENNAR_E2E_ADD_CHAPTER");
    gBook.screenshot = Environment("VENNAR_E2E_SCREENSHOT");
    gBook.closeWhen = Environment("VENNAR_E2E_CLOSE_WHEN");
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
            RunBook();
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
