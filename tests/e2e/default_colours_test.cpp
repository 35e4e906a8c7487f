// The default colours live in the preferences file: edited while no
// document is open they are there at the next start, and a damaged copy
// gives the nine default colours again.
#include "program_fixture.h"

#include <cstring>

#include "colour/colour_entries.h"
#include "colour/default_colours.h"
#include "platform/resource_manager.h"
#include "ui/preferences_store.h"

namespace e2e {
namespace {

using DefaultColoursRun = ProgramTest;

TEST_F(DefaultColoursRun, DefaultsEditedWithNoDocumentSurviveARestart) {
    bool committed = false;
    Rec().onTick = [&](int) {
        Handle copy = BeginColorListEdit(0);
        ColorId teal = AddNewColor(copy);
        SetColorName(copy, teal, 0, "Teal");
        SetColorValue(copy, teal, 1, MakeFourCharCode("ZRGB"), "ZRGB!##");
        committed = CommitColorListEdit(copy) == GetDefaultColorList();
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageClose, 0, 0);
    };
    ASSERT_EQ(Run(), 0);
    ASSERT_TRUE(committed);

    Rec() = Recorded{};
    ColorId teal = kNoColorId;
    std::string value;
    Rec().onTick = [&](int) {
        teal = FindColorByName(0, "teal", 0);
        FourCharCode model = 0;
        char text[kColorValueSize] = {};
        if (GetColorValue(0, teal, 1, &model, text)) value = text;
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageClose, 0, 0);
    };
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(teal, 9);
    EXPECT_EQ(value, "ZRGB!##");
    EXPECT_TRUE(Rec().boxes.empty());
}

TEST_F(DefaultColoursRun, ADamagedDefaultListGivesTheNineColours) {
    Rec().onTick = [&](int) {
        // Damage the preferences file's copy, as a bad write would leave it.
        const std::int16_t current = GetCurrentResourceFile();
        SetCurrentResourceFile(GetPreferencesFileReference());
        Handle stored = LoadResourceFromCurrentFile(kDefaultColorListType, kDefaultColorListId);
        SetCurrentResourceFile(current);
        if (stored) {
            std::memcpy(DerefHandle(stored), "JUNK", 4);
            SavePreferencesFile(stored);
        }
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageClose, 0, 0);
    };
    ASSERT_EQ(Run(), 0);

    Rec() = Recorded{};
    std::int32_t count = 0;
    std::string names;
    Rec().onTick = [&](int) {
        count = CountColors(0, kWalkAll);
        for (ColorId id = GetFirstColorId(0, 0); !(id & kColorIdEndBit); id = GetNextColorId(0, 0, id)) {
            char name[64];
            GetColorName(0, id, 0, sizeof name, name);
            names += std::string(name) + " ";
        }
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageClose, 0, 0);
    };
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(count, 9);
    EXPECT_EQ(names, "Black Blue Cyan Green Magenta Red Registration White Yellow ");
}

}  // namespace
}  // namespace e2e
