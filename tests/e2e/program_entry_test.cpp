// How the entry routine shows the frame: a start asked to be minimised is
// minimised to be restored maximised, which the program's own command line
// does as it arrives.
#include <gtest/gtest.h>

#include "model/preference_records.h"
#include "program_fixture.h"
#include "shell/clipboard_window.h"
#include "shell/startup_tables.h"
#include "system/window/messages.h"

namespace e2e {
namespace {

using ProgramEntry = ProgramTest;

TEST_F(ProgramEntry, AMinimisedStartIsRestoredMaximised) {
    bool iconic = true, zoomed = false;
    Rec().onTick = [&](int) {
        const sys::WindowHandle frame = GetFrameWindow();
        iconic = sys::IsIconic(frame);
        zoomed = sys::IsZoomed(frame);
        sys::PostWindowMessage(frame, sys::kMessageClose, 0, 0);
    };
    ApplicationArguments arguments;
    arguments.commandLine = u"vennar";
    arguments.showCommand = sys::kShowMinimized;
    EXPECT_EQ(RunApplication(arguments), 0);
    EXPECT_FALSE(iconic) << "the own command line restores the frame";
    EXPECT_TRUE(zoomed) << "to its maximised state";
}

// The classes the entry routine registers, as the running program has them.
TEST_F(ProgramEntry, TheShellsWindowClasses) {
    struct Case {
        const char* name;
        std::uint32_t style;
        int extraBytes;
        sys::ClassBackground::Kind background;
        std::uint32_t colour;
    };
    const Case cases[] = {
        {kInstanceName, 0, 0, sys::ClassBackground::kSystemColor, sys::kColorAppWorkspace},
        {kClipboardWindowClass, sys::kClassStyleOwnDc, 2, sys::ClassBackground::kSystemColor, sys::kColorWindow},
        {kHiddenShellWindowClass, sys::kClassStyleOwnDc, 2, sys::ClassBackground::kNone, 0},
    };
    std::vector<sys::WindowClass> seen(std::size(cases));
    std::vector<bool> found(std::size(cases));
    Rec().onTick = [&](int) {
        for (std::size_t i = 0; i < std::size(cases); ++i) found[i] = sys::GetWindowClassInfo(cases[i].name, &seen[i]);
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageClose, 0, 0);
    };
    EXPECT_EQ(Run(), 0);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        ASSERT_TRUE(found[i]) << c.name;
        EXPECT_EQ(seen[i].style, c.style) << c.name;
        EXPECT_EQ(seen[i].windowExtraBytes, c.extraBytes) << c.name;
        EXPECT_EQ(seen[i].background.kind, c.background) << c.name;
        EXPECT_EQ(seen[i].background.value, c.colour) << c.name;
        EXPECT_NE(seen[i].cursor == 0, c.background != sys::ClassBackground::kNone) << c.name << ": arrow cursor";
    }
    sys::WindowClass after;
    for (const Case& c : cases) EXPECT_FALSE(sys::GetWindowClassInfo(c.name, &after)) << c.name << " is gone after the run";
}

// Quitting keeps the display factor only when it is not the screen's own, and
// the current directory as the folder the next start begins in.
TEST_F(ProgramEntry, QuitKeepsTheDisplayFactorAndTheStartFolder) {
    const fs::path home = fs::current_path();
    const fs::path last = root / "last folder";
    fs::create_directories(last);
    const Fixed chosen = IntToFixed(3) / 2;
    Fixed screen = 0, stored = -1;
    // Started from a folder of the user's own.
    const fs::path launch = root / "my documents";
    fs::create_directories(launch);
    fs::current_path(launch);
    fs::path first;
    Rec().onTick = [&](int) {
        first = fs::current_path();
        screen = ScreenDisplayFactor(GetScreenProperties().pixelsPerInch);
        stored = GetApplicationPreferences()->displayFactor;
        SetDisplayFactor(chosen);
        fs::current_path(last);
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageClose, 0, 0);
    };
    ASSERT_EQ(Run(), 0);
    ASSERT_NE(screen, chosen);
    EXPECT_EQ(stored, 0) << "a new file keeps 0, the screen's own factor";
    EXPECT_EQ(first, launch) << "a first start offers the folder it was started in, not the program's";
    fs::current_path(home);

    fs::path started;
    Fixed inUse = 0;
    Rec().onTick = [&](int) {
        started = fs::current_path();
        inUse = GetDisplayFactor();
        stored = GetApplicationPreferences()->displayFactor;
        SetDisplayFactor(screen);
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageClose, 0, 0);
    };
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(started, last);
    EXPECT_EQ(inUse, chosen);
    EXPECT_EQ(stored, chosen);
    fs::current_path(home);

    Rec().onTick = [&](int) {
        stored = GetApplicationPreferences()->displayFactor;
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageClose, 0, 0);
    };
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(stored, chosen) << "the screen's factor in use leaves the stored value as it was";
    fs::current_path(home);
}

}  // namespace
}  // namespace e2e
