// The real program on an X server of its own (Xvfb) with the SDL backend,
// sharing text with another program through the desktop's clipboard
// (xclip): copied text comes back whole from xclip, and xclip's text pastes
// into a box, after which none of the program's own clipboard is left and
// a Cut's undo is gone. Skipped where Xvfb or xclip is not installed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "editing/edit_commands.h"
#include "editing/system_clipboard.h"
#include "editing/undo_state.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/group.h"
#include "model/item_list.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/undo_recording.h"
#include "program_fixture.h"
#include "shell/command_dispatch.h"
#include "system/clipboard/clipboard.h"
#include "system/controls/dialog.h"
#include "system/display/display.h"
#include "system/window/input.h"
#include "text/story.h"
#include "text/text_chain.h"
#include "text/undo_record.h"
#include "ui/field_edit_commands.h"

extern char** environ;

namespace e2e {
namespace {

std::string FindProgram(const char* name) {
    const char* path = std::getenv("PATH");
    const std::string folders = path ? path : "/usr/bin:/bin";
    for (std::size_t start = 0; start <= folders.size();) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const std::string candidate = folders.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

// A program of the desktop, its output into a file.
pid_t Spawn(const std::vector<std::string>& args, const std::string& output) {
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.empty() ? "/dev/null" : output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

class DesktopClipboardTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        const std::string xvfb = FindProgram("Xvfb");
        xclip_ = FindProgram("xclip");
        if (xvfb.empty() || xclip_.empty()) GTEST_SKIP() << "Xvfb or xclip is missing: the desktop is not tested here";
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        std::string fd = std::to_string(fds[1]);
        std::vector<std::string> args{xvfb, "-displayfd", fd, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        ASSERT_EQ(posix_spawn(&server_, xvfb.c_str(), &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c;
        while (poll(&p, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        ASSERT_FALSE(number.empty()) << "Xvfb did not start";
        const char* before = std::getenv("DISPLAY");
        savedDisplay_ = before ? before : "";
        setenv("DISPLAY", (":" + number).c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("VENNAR_DISPLAY", "sdl", 1);
        ASSERT_TRUE(sys::SelectDisplay("sdl")) << "SDL cannot reach the X server";
    }
    void TearDown() override {
        sys::SelectDisplay("headless");
        if (server_ > 0) {
            kill(server_, SIGTERM);
            waitpid(server_, nullptr, 0);
            if (savedDisplay_.empty()) unsetenv("DISPLAY");
            else setenv("DISPLAY", savedDisplay_.c_str(), 1);
            unsetenv("SDL_VIDEODRIVER");
        }
        ProgramTest::TearDown();
    }
    // Each step runs at a tick until it answers true (at most `patience` ticks).
    void Play(std::vector<std::function<bool()>> steps) {
        std::size_t at = 0;
        int waited = 0;
        bool closing = false;
        Rec().onTick = [&](int) {
            if (closing) return;
            usleep(5000);
            if (at < steps.size()) {
                if (steps[at]()) {
                    ++at;
                    waited = 0;
                    return;
                }
                if (++waited < 1500) return;
                ADD_FAILURE() << "step " << at + 1 << " did not finish";
            }
            closing = true;
            if (CurrentDocument) CurrentDocument->changeFlags = 0;
            sys::PostWindowMessage(GetFrameWindow(), sys::kMessageClose, 0, 0);
        };
        EXPECT_EQ(Run(), 0);
        Rec().onTick = nullptr;
    }
    // As the user chooses it: the menus are adjusted as they open, then the command runs.
    static void Command(std::uint16_t id) {
        sys::SendWindowMessage(GetFrameWindow(), sys::kMessageInitMenu, 0, 0);
        sys::SendWindowMessage(GetFrameWindow(), sys::kMessageCommand, id, 0);
    }
    // The desktop program has ended (its status: 0 when it ran well).
    static bool Ended(pid_t pid, int* status) { return pid > 0 && waitpid(pid, status, WNOHANG) == pid; }

    std::string xclip_;
    std::string savedDisplay_;
    pid_t server_ = 0;
};

TEST_F(DesktopClipboardTest, TextTravelsBothWaysAndTheDesktopsCopyReplacesTheProgramsOwn) {
    TextBoxRecord* box = nullptr;
    const std::string copied = [] {
        std::string text;
        for (int i = 0; i < kMostClipboardText; ++i) text += static_cast<char>('a' + i % 26);
        return text;
    }();
    const std::string readBack = (root / "read_back.txt").string();
    pid_t reader = 0, writer = 0;
    int status = -1;
    Play({
        [] {
            sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandNewDocument, 0);
            return true;
        },
        [] {
            const sys::WindowHandle dialog = sys::GetActiveWindow();
            if (!sys::IsDialogWindow(dialog)) return false;
            sys::InjectKeyStroke(sys::kKeyReturn);
            return true;
        },
        // 32,767 characters copied with the Content tool.
        [&] {
            if (!CurrentDocument || CurrentDocumentSlot == kClipboardDocumentSlot) return false;
            SpreadRecord* spread = GetSpreadByIndex(1);
            ItemRecord* item = AllocItemRecord(kItemTextBox, true);
            item->kind = kItemTextBox;
            item->shape = kShapeRectangle;
            const Fixed left = GetPageEntry(spread, 0)->rect.left;
            item->geometry.box = {IntToFixed(72), left + IntToFixed(72), IntToFixed(300), left + IntToFixed(400)};
            item->itemNumber = ++CurrentDocument->settings.itemCounter;
            RelinkItemAfter(item, spread);
            box = AsTextBox(item);
            EXPECT_EQ(CreateBoxStory(box, 0), 0);
            EXPECT_EQ(InsertStoryBytes(box->content, 0, copied.data(), static_cast<std::int32_t>(copied.size())), 0);
            SetStorySelection(box->content, 0, static_cast<std::int32_t>(copied.size()));
            CurrentTool = kToolContent;
            SetCurrentItem(box);
            CurrentTextBox = box;
            Command(kCommandCopy);
            reader = Spawn({xclip_, "-o", "-selection", "clipboard"}, readBack);
            EXPECT_NE(reader, 0);
            return true;
        },
        // xclip reads it back while the program serves the desktop.
        [&] {
            if (!Ended(reader, &status)) return false;
            EXPECT_EQ(status, 0);
            std::ifstream in(readBack, std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_EQ(text.size(), copied.size());
            EXPECT_TRUE(text == copied) << "the text comes back whole";
            // A Cut, then another program's copy.
            SetStorySelection(box->content, 0, 5);
            Command(kCommandCut);
            EXPECT_EQ(UndoState.recorded, kUndoCut);
            writer = Spawn({"/bin/sh", "-c", "printf 'from xclip' | \"$0\" -i -selection clipboard", xclip_}, "");
            EXPECT_NE(writer, 0);
            return true;
        },
        [&] { return Ended(writer, &status); },
        // The program hears of it; the next menu drops what needed its own clipboard.
        [&] {
            AdjustMenus(0);
            return !IsPrivateClipboardDataPresent() && UndoState.recorded == kUndoNothing;
        },
        [&] {
            EXPECT_EQ(GetClipboardKind(), kClipboardText);
            SetStorySelection(box->content, 0, 0);
            Command(kCommandPaste);
            std::string start(10, '\0');
            ReadStoryText(box->content, 0, 10, start.data());
            EXPECT_EQ(start, "from xclip");
            return true;
        },
    });
}

// Emptying the clipboard reaches the desktop whether or not text follows:
// after a box's private data, or nothing at all, other programs no longer
// paste the text copied before.
TEST_F(DesktopClipboardTest, AnEmptiedClipboardLeavesNoEarlierTextOnTheDesktop) {
    struct Case {
        const char* what;
        bool privateData;
    } cases[] = {{"private data only", true}, {"nothing", false}};
    const std::string readBack = (root / "emptied.txt").string();
    const std::uint32_t privateFormat = sys::RegisterClipboardFormat("Vennar emptied test");
    std::size_t at = 0;
    bool textRead = false;
    pid_t reader = 0;
    int status = -1;
    auto set = [&](const char* text, bool privateData) {
        EXPECT_TRUE(sys::OpenClipboard(0));
        EXPECT_TRUE(sys::EmptyClipboard());
        if (text) { EXPECT_TRUE(sys::SetClipboardData(sys::kClipboardText, text, std::strlen(text) + 1)); }
        if (privateData) { EXPECT_TRUE(sys::SetClipboardData(privateFormat, "box", 3)); }
        EXPECT_TRUE(sys::CloseClipboard());
        reader = Spawn({xclip_, "-o", "-selection", "clipboard"}, readBack);
        EXPECT_NE(reader, 0);
    };
    auto read = [&] {
        std::ifstream in(readBack, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    std::vector<std::function<bool()>> steps;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        steps.push_back([&] {
            set("earlier text", false);
            return true;
        });
        steps.push_back([&] {
            if (!Ended(reader, &status)) return false;
            EXPECT_EQ(read(), "earlier text");
            textRead = true;
            set(nullptr, cases[at].privateData);
            return true;
        });
        steps.push_back([&] {
            if (!Ended(reader, &status)) return false;
            EXPECT_EQ(read(), "") << cases[at].what;
            ++at;
            return true;
        });
    }
    Play(steps);
    EXPECT_TRUE(textRead);
    EXPECT_EQ(at, std::size(cases));
}

}  // namespace
}  // namespace e2e
