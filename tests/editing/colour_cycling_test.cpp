// The hidden colour-cycling mode: switched by style names on Save, held
// off by the "Humour" setting, and the colours of its two variants.
#include "editing/colour_cycling.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "geometry/stroke/dash_stripe.h"
#include "platform/keyed_table.h"
#include "platform/settings.h"
#include "tests/program_resources.h"
#include "ui/owner_drawn_menus.h"

namespace {

class ColourCycling : public ::testing::Test {
protected:
    void SetUp() override {
        list_ = test_resources::DefaultDashStyles();
        ASSERT_NE(list_, kNoHandle);
        SetHumour(1);
        SwitchColorCycling(list_);  // off
    }
    void TearDown() override {
        SetHumour(1);
        SwitchColorCycling(list_);
        FreeHandle(list_);
    }
    static void SetHumour(std::uint32_t value) {
        SettingsWriteNumber(0, SettingName(kSettingPreferences), SettingName(kSettingHumour), value);
    }
    void Rename(std::uint16_t id, const char* name) {
        DashStyleRecord* r = FindDashStyleById(list_, id);
        ASSERT_NE(r, nullptr);
        std::memset(r->name, 0, sizeof r->name);
        std::strcpy(r->name, name);
    }
    Handle list_ = kNoHandle;
};

TEST(HueColours, PrimaryHues) {
    EXPECT_EQ(HueToColor(0), sys::MakeColorRef(0, 255, 0));
    EXPECT_EQ(HueToColor(120), sys::MakeColorRef(255, 0, 0));
    EXPECT_EQ(HueToColor(240), sys::MakeColorRef(0, 0, 255));
    EXPECT_EQ(HueToColor(30), sys::MakeColorRef(127, 255, 0));
    EXPECT_EQ(HueToColor(330), sys::MakeColorRef(0, 255, 127));
}

TEST_F(ColourCycling, NamesSwitchTheModeUnlessHumourIsOff) {
    Rename(3, "plant six oranges");
    SetHumour(0);
    SwitchColorCycling(list_);
    EXPECT_FALSE(CyclingOn);

    SetHumour(1);
    SwitchColorCycling(list_);
    EXPECT_TRUE(CyclingOn);
    EXPECT_EQ(CyclingVariant, 1);

    // Letter case counts.
    Rename(3, "Fold up, seashore");
    SwitchColorCycling(list_);
    EXPECT_FALSE(CyclingOn);
    Rename(3, "fold up, seashore");
    SwitchColorCycling(list_);
    EXPECT_TRUE(CyclingOn);
    EXPECT_EQ(CyclingVariant, 0);

    // Without either name the mode goes off and the hues are freed.
    GetCycleColor(false, 0, 77, kCycleHueRow);
    EXPECT_TRUE(HasCycleHueTable());
    Rename(3, "Dash Dot");
    SwitchColorCycling(list_);
    EXPECT_FALSE(CyclingOn);
    EXPECT_FALSE(HasCycleHueTable());
}

// While the mode is on, owner-drawn entries take its colours; off, the system's.
TEST_F(ColourCycling, OwnerDrawnEntriesTakeTheModesBackgrounds) {
    const sys::WindowHandle window = 4343;
    EXPECT_EQ(EntryBackground(false, 2, window, sys::kColorWindow), sys::GetSystemColor(sys::kColorWindow));
    Rename(3, "plant six oranges");
    SwitchColorCycling(list_);
    ASSERT_TRUE(CyclingOn);
    EXPECT_EQ(EntryBackground(false, 2, window, sys::kColorWindow), GetCycleColor(false, 2, window, kCycleHueRow));
    EXPECT_EQ(EntryBackground(true, 2, window, sys::kColorHighlight), GetCycleColor(true, 2, window, kCycleHueRow));
    Rename(3, "Dash Dot");
    SwitchColorCycling(list_);
    EXPECT_EQ(EntryBackground(true, 2, window, sys::kColorHighlight), sys::GetSystemColor(sys::kColorHighlight));
}

TEST_F(ColourCycling, HueRowsStepThirtyAndHighlightsStandOpposite) {
    const sys::WindowHandle window = 4242;
    // The window's hue is drawn at random: find it from row 0's colour.
    const sys::ColorRef first = GetCycleColor(false, 0, window, kCycleHueRow);
    int hue = -1;
    for (int h = 0; h < 359 && hue < 0; ++h)
        if (HueToColor(h) == first) hue = h;
    ASSERT_GE(hue, 0);
    EXPECT_EQ(GetCycleColor(false, 1, window, kCycleHueRow), HueToColor((hue + 30) % 359));
    EXPECT_EQ(GetCycleColor(true, 1, window, kCycleHueRow), HueToColor(((hue + 30) % 359 + 180) % 359));
    // Advancing forgets a window that no longer exists.
    GetCycleColor(false, 0, 0, kCycleAdvance);
    EXPECT_TRUE(HasCycleHueTable());
    GetCycleColor(false, 0, 0, kCycleFreeHues);
    EXPECT_FALSE(HasCycleHueTable());
}

TEST(KeyedRecordWalk, VisitsInOrderAndStopsWhereAsked) {
    Handle table = CreateKeyedTable(sizeof(std::int32_t), 0);
    for (std::uint32_t key : {30u, 10u, 20u}) {
        const std::int32_t value = static_cast<std::int32_t>(key) * 2;
        ASSERT_TRUE(StoreKeyedRecord(table, key, &value, true, false));
    }
    static std::vector<std::uint32_t> seen;
    seen.clear();
    std::int32_t buffer = 0;
    auto visit = [](Handle, std::uint32_t key, void* data, std::intptr_t stopAt) {
        seen.push_back(key);
        EXPECT_EQ(*static_cast<std::int32_t*>(data), static_cast<std::int32_t>(key) * 2);
        return key != static_cast<std::uint32_t>(stopAt);
    };
    EXPECT_EQ(ForEachKeyedRecord(table, visit, 0, &buffer, false), 0u);
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{10, 20, 30}));
    seen.clear();
    EXPECT_EQ(ForEachKeyedRecord(table, visit, 20, &buffer, true), 20u);
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{30, 20}));
    // Removing the visited record while walking backwards visits the rest.
    seen.clear();
    auto removing = [](Handle t, std::uint32_t key, void*, std::intptr_t) {
        seen.push_back(key);
        return RemoveKeyedRecord(t, key);
    };
    EXPECT_EQ(ForEachKeyedRecord(table, removing, 0, nullptr, true), 0u);
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{30, 20, 10}));
    EXPECT_EQ(CountKeyedRecords(table), 0);
    DisposeKeyedTable(table);
}

}  // namespace
