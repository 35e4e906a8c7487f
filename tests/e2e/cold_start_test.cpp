// A cold start makes the preferences file with the default resources, shows
// the splash while it starts, then the frame, hands the program its own
// command line, runs the application timer and the loop; quitting writes the
// preferences back and removes the scratch files; a second start reads them.
#include "program_fixture.h"

#include <cstring>

#include "editing/measurements.h"
#include "model/measurements_requests.h"
#include "model/preference_records.h"
#include "model/scratch_file.h"
#include "platform/font_table.h"
#include "platform/resource_manager.h"
#include "shell/palette_shortcuts.h"
#include "shell/splash_window.h"
#include "ui/preferences_store.h"

namespace e2e {
namespace {

struct SplashSeen {
    bool open = false, visible = false, picture = false;
    std::string status;
};
SplashSeen gSplash;

// The font list is built while the splash is up: look at it then.
bool WatchSplashThenBuildFonts() {
    sys::WindowHandle splash = GetSplashWindow();
    gSplash.open = splash != 0;
    gSplash.visible = splash != 0 && sys::IsWindowVisible(splash);
    gSplash.picture = splash != 0 && GetSplashPicture(splash) != 0;
    gSplash.status = splash != 0 ? sys::GetWindowText(splash) : "";
    BuildFontTable(0, false, nullptr);
    return CountFontFamilies() > 0;
}

bool HasPreference(FourCharCode type, std::int16_t id) {
    std::int16_t current = GetCurrentResourceFile();
    SetCurrentResourceFile(GetPreferencesFileReference());
    Handle found = LoadResourceFromCurrentFile(type, id);
    SetCurrentResourceFile(current);
    return found != kNoHandle;
}

using ColdStart = ProgramTest;

TEST_F(ColdStart, StartsRunsQuitsAndASecondStartReadsWhatItWrote) {
    SetFontListBuilder(WatchSplashThenBuildFonts);
    struct During {
        bool splashClosed = false, frameVisible = false, scratchFiles = false;
        bool defaults[6] = {};
    } during;
    Rec().onTick = [&](int) {
        during.splashClosed = GetSplashWindow() == 0;
        during.frameVisible = sys::IsWindowVisible(GetFrameWindow());
        during.scratchFiles = StoryScratchFile != 0 && TemporaryResourceFile > 0;
        const FourCharCode types[6] = {MakeFourCharCode("UTIL"), MakeFourCharCode("vers"), MakeFourCharCode("KTFN"),
                                       MakeFourCharCode("LANG"), MakeFourCharCode("CEST"), MakeFourCharCode("FLDR")};
        const std::int16_t ids[6] = {1, 128, 0, 1, 1000, 1};
        for (int i = 0; i < 6; ++i) during.defaults[i] = HasPreference(types[i], ids[i]);
        GetApplicationPreferences()->scrollSpeed = 77;  // a preference changed during the run
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageClose, 0, 0);
    };
    EXPECT_EQ(Run(u"vennar first.zvd"), 0);
    EXPECT_TRUE(Rec().boxes.empty()) << Rec().boxes.front();
    EXPECT_TRUE(gSplash.open && gSplash.visible && gSplash.picture);
    EXPECT_EQ(gSplash.status, "Creating Vennar Preferences file.");
    EXPECT_TRUE(during.splashClosed);
    EXPECT_TRUE(during.frameVisible);
    EXPECT_TRUE(during.scratchFiles);
    for (bool present : during.defaults) EXPECT_TRUE(present);
    ASSERT_EQ(Rec().lines.size(), 1u) << "the own command line arrives once, before the first tick";
    EXPECT_EQ(Rec().lines[0], u"vennar first.zvd");
    EXPECT_TRUE(Rec().own[0]);
    EXPECT_EQ(Rec().ticks, 1);
    EXPECT_EQ(StoryScratchFile, 0) << "the scratch files are closed at quit";
    EXPECT_TRUE(ScratchFolderEmpty()) << "and gone";
    ASSERT_TRUE(fs::exists(PreferencesPath()));

    // The second start finds the file, with the changed preference.
    const std::string written = ReadAll(PreferencesPath());
    gSplash = {};
    Rec() = Recorded{};
    std::int16_t speed = 0;
    bool tools = false, measurements = false;
    Rec().onTick = [&](int) {
        speed = GetApplicationPreferences()->scrollSpeed;
        tools = GetShortcutWindowId(kShortcutToolPalette) != 0;
        measurements = IsMeasurementsPaletteShown();
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageClose, 0, 0);
    };
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(speed, 77);
    // A start with no file to open shows the palettes the preferences keep shown.
    EXPECT_TRUE(tools) << "the tool palette";
    EXPECT_TRUE(measurements) << "the Measurements palette";
    EXPECT_NE(gSplash.status, "Creating Vennar Preferences file.");
    EXPECT_TRUE(ReadAll(PreferencesPath()) == written) << "nothing changed, so nothing new is written";
}

}  // namespace
}  // namespace e2e
