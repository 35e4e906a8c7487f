// Runs the real program in-process on the headless backend with a fresh
// configuration and temporary folder, answers its message boxes with OK
// (recording their texts), and records the command lines and timer ticks
// its frame receives.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "plugins/module_table.h"
#include "shell/application.h"
#include "shell/main_initialisation.h"
#include "shell/preferences_file.h"
#include "system/controls/control_messages.h"
#include "system/controls/dialog.h"
#include "system/display/display.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "ui/program_frame.h"

namespace e2e {

namespace fs = std::filesystem;

struct Recorded {
    std::vector<std::string> boxes;
    std::vector<std::u16string> lines;
    std::vector<bool> own;
    int ticks = 0;
    std::function<void(int tick)> onTick;
};
inline Recorded& Rec() {
    static Recorded recorded;
    return recorded;
}

// Whenever the program waits with a message box up, the box is answered;
// so is the Print dialog (kept as its caption), with Print.
inline void AnswerBoxes(void*) {
    sys::WindowHandle active = sys::GetActiveWindow();
    if (!active || !sys::IsDialogWindow(active) || sys::GetWindowProperty(active, "e2e.answered")) return;
    const bool box = sys::GetDialogItem(active, sys::kIdStatic) != 0;
    if (!box && sys::GetWindowText(active) != "Print") return;
    sys::SetWindowProperty(active, "e2e.answered", 1);
    Rec().boxes.push_back(box ? sys::GetDialogItemText(active, sys::kIdStatic) : sys::GetWindowText(active));
    sys::PostWindowMessage(active, sys::kMessageCommand, sys::MakeLong(sys::kIdOk, sys::kButtonClicked), 0);
}

inline std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallModuleLoaderHooks();
        char pattern[] = "/tmp/vennar-e2e-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        for (const char* folder : {"run", "tmp"}) {
            fs::create_directories(root / folder);
            fs::permissions(root / folder, fs::perms::owner_all);
        }
        setenv("XDG_CONFIG_HOME", root.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
        const char* temporary = std::getenv("TMPDIR");
        savedTemporary = temporary ? temporary : "";
        setenv("TMPDIR", (root / "tmp").c_str(), 1);
        setenv("VENNAR_DISPLAY", "headless", 1);
        ASSERT_TRUE(sys::SelectDisplay("headless"));
        sys::ResetWindowSystem();
        sys::UseManualClock(true);
        Rec() = Recorded{};
        sys::SetIdleHook(AnswerBoxes, nullptr);
        SetCommandLineHandler([](const std::u16string& line, bool own) {
            Rec().lines.push_back(line);
            Rec().own.push_back(own);
        });
        SetFrameTickHandler([] {
            int tick = ++Rec().ticks;
            if (Rec().onTick) Rec().onTick(tick);
            else sys::PostWindowMessage(GetFrameWindow(), sys::kMessageClose, 0, 0);
        });
    }
    void TearDown() override {
        sys::SetIdleHook(nullptr, nullptr);
        SetCommandLineHandler(nullptr);
        SetFrameTickHandler(nullptr);
        SetFontListBuilder(nullptr);
        SetPreferencesFileOperations({});
        sys::UseManualClock(false);
        sys::ResetWindowSystem();
        if (savedTemporary.empty()) unsetenv("TMPDIR");
        else setenv("TMPDIR", savedTemporary.c_str(), 1);
        fs::remove_all(root);
    }
    // One run of the program with the command line given; its exit code.
    int Run(const std::u16string& commandLine = u"vennar") {
        ApplicationArguments arguments;
        arguments.commandLine = commandLine;
        return RunApplication(arguments);
    }
    fs::path PreferencesPath() const { return root / "vennar" / "Vennar Preferences"; }
    bool ScratchFolderEmpty() const { return fs::is_empty(root / "tmp"); }
    fs::path root;
    std::string savedTemporary;
};

}  // namespace e2e
