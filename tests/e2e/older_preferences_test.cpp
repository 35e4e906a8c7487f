// The program started with a preferences file of version 3.1 upgrades it
// without a word to the user, runs, and the next start takes the file as its
// own version's.
#include "program_fixture.h"

#include <cstring>

#include "model/preference_records.h"
#include "platform/resource_manager.h"
#include "ui/preferences_store.h"

namespace e2e {
namespace {

using OlderPreferencesRun = ProgramTest;

TEST_F(OlderPreferencesRun, AVersion31FileIsUpgradedOnceAndKept) {
    fs::create_directories(PreferencesPath().parent_path());
    fs::copy_file(fs::path(VENNAR_SOURCE_DIR) / "tests/shell/fixtures/preferences_version_3_1", PreferencesPath());
    std::int16_t scrollSpeed = 0;
    bool styleSheets = false;
    Rec().onTick = [&](int) {
        scrollSpeed = GetApplicationPreferences()->scrollSpeed;
        const std::int16_t current = GetCurrentResourceFile();
        SetCurrentResourceFile(GetPreferencesFileReference());
        Handle paragraphs = LoadResourceFromCurrentFile(MakeFourCharCode("STYP"), 1);
        styleSheets = paragraphs != kNoHandle && GetHandleSize(paragraphs) == 2 * 244;
        SetCurrentResourceFile(current);
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageClose, 0, 0);
    };
    ASSERT_EQ(Run(), 0);
    EXPECT_TRUE(Rec().boxes.empty()) << Rec().boxes.front();
    EXPECT_EQ(scrollSpeed, 40) << "the old record's setting, in its new place";
    EXPECT_TRUE(styleSheets) << "the old style sheets, converted";
    EXPECT_EQ(Rec().ticks, 1);

    // The second start finds a file of its own version: nothing more to convert.
    const std::string upgraded = ReadAll(PreferencesPath());
    ASSERT_GT(upgraded.size(), 0u);
    Rec() = Recorded{};
    Rec().onTick = [&](int) {
        scrollSpeed = GetApplicationPreferences()->scrollSpeed;
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageClose, 0, 0);
    };
    ASSERT_EQ(Run(), 0);
    EXPECT_TRUE(Rec().boxes.empty());
    EXPECT_EQ(scrollSpeed, 40);
}

}  // namespace
}  // namespace e2e
