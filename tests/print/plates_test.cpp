// Separation plates: default and effective screens, explicit values, the
// walk over plates and the plates kept in step with a colour list.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "colour/colour_entries.h"
#include "colour/colour_list.h"
#include "colour/colour_models.h"
#include "platform/resource_manager.h"
#include "print/plates.h"
#include "print/print_records.h"
#include "print/printer_description.h"
#include "system/module/module.h"
#include "tests/program_resources.h"

namespace {

constexpr Fixed F(int v) { return v << 16; }

class Plates : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        static const bool models = InitColorModelRegistry() == 1;
        (void)models;
        if (GetPrintSettingsRecord() == kNoHandle) AllocatePrintRecords();
        settings_ = DerefHandleAs<std::uint8_t>(GetPrintSettingsRecord());
        std::memset(settings_, 0, kPrintSettingsRecordSize);
        SetJob(300, F(60));
        further_ = AllocateHandleClear(4);
        std::memcpy(settings_ + kSettingsFurtherPlatesOffset, &further_, sizeof further_);
        for (std::int16_t set = 0; set < 2; ++set)
            for (std::int16_t plate = 0; plate < 4; ++plate) Process(set, plate) = PlateRecord{-4, 0, 0, static_cast<std::uint8_t>(plate), 0, 0, 0, {}, 0, 0};
    }
    void TearDown() override {
        std::memset(settings_ + kSettingsFurtherPlatesOffset, 0, sizeof further_);
        FreeHandle(further_);
        DescriptionSettingsRecord description = LoadDescriptionSettings();
        DisposeHandleAndClear(&description.screenSets);
        StoreDescriptionSettings(description);
        SetModelInkColours(nullptr);
    }
    void SetJob(std::int16_t resolution, Fixed lineScreen) {
        std::memcpy(settings_ + kSettingsResolutionOffset, &resolution, 2);
        std::memcpy(settings_ + kSettingsLineScreenOffset, &lineScreen, 4);
    }
    PlateRecord& Process(std::int16_t set, std::int16_t plate) {
        return reinterpret_cast<PlateRecord*>(settings_ + (set ? kSettingsPlateSet1Offset : kSettingsPlateSet0Offset))[plate];
    }
    void SetFurther(std::int32_t spots, const std::vector<PlateRecord>& records) {
        ResizeHandle(further_, 4 + static_cast<std::int32_t>(records.size() * sizeof(PlateRecord)));
        std::memcpy(DerefHandle(further_), &spots, 4);
        std::memcpy(DerefHandleAs<std::uint8_t>(further_) + 4, records.data(), records.size() * sizeof(PlateRecord));
    }
    std::vector<std::int16_t> Walk(std::int16_t mode) {
        std::vector<std::int16_t> plates;
        for (std::int16_t p = NextPlate(-1, 0, mode, nullptr); p >= 0; p = NextPlate(p, 0, mode, nullptr)) plates.push_back(p);
        return plates;
    }
    std::uint8_t* settings_ = nullptr;
    Handle further_ = kNoHandle;
};

TEST_F(Plates, ProcessDefaultsComeFromTheMatchingScreenSet) {
    // Without a set of the job's resolution and line screen: the line screen.
    PlateRecord r{};
    ASSERT_EQ(PlateScreenSettings(2, kPlateGetDefault, 1, &r), 0);
    EXPECT_EQ(r.frequency, F(60));
    ScreenSetEntry set{};
    set.resolution = 300;
    set.frequency = F(60);
    for (int i = 0; i < 4; ++i) {
        set.plateFrequency[i] = F(61 + i);
        set.plateAngle[i] = F(15 * i);
    }
    DescriptionSettingsRecord description = LoadDescriptionSettings();
    CopyBytesToNewHandle(&set, &description.screenSets, sizeof set);
    StoreDescriptionSettings(description);
    PlateScreenSettings(2, kPlateGetDefault, 1, &r);
    EXPECT_EQ(r.frequency, F(63));
    EXPECT_EQ(r.angle, F(30));
    SetJob(600, F(60));  // another resolution: no set matches
    PlateScreenSettings(2, kPlateGetDefault, 1, &r);
    EXPECT_EQ(r.frequency, F(60));
}

TEST_F(Plates, SpotPlatesFollowTheirProcessScreen) {
    Process(1, 1).frequencySet = 1;
    Process(1, 1).frequency = F(85);
    Process(1, 1).angleSet = 1;
    Process(1, 1).angle = F(75);
    PlateRecord spot{};
    spot.colour = 20;
    spot.halftone = 1;
    SetFurther(1, {spot});
    PlateRecord r{};
    ASSERT_EQ(PlateScreenSettings(4, kPlateGetEffective, 1, &r), 0);
    EXPECT_EQ(r.frequency, F(85));
    EXPECT_EQ(r.angle, F(75));
    EXPECT_EQ(NextPlate(0, 20, 3, &r), 4);
    EXPECT_EQ(r.frequency, F(85));
    // A walk tells of the plate it stands on: magenta's own screen, not the
    // spot plate that comes next; and the last plate's before the end.
    r = PlateRecord{};
    EXPECT_EQ(NextPlate(1, 0, 1, &r), 2);
    EXPECT_EQ(r.colour, Process(1, 1).colour);
    EXPECT_EQ(r.angle, F(75));
    r = PlateRecord{};
    EXPECT_EQ(NextPlate(4, 0, 1, &r), -1);
    EXPECT_EQ(r.colour, 20);
    // Its own value wins once set; a halftone above black is limited to black.
    PlateRecord given{};
    given.frequencySet = 1;
    given.frequency = F(100);
    PlateScreenSettings(4, kPlateSetFrequency, 1, &given);
    PlateScreenSettings(4, kPlateGetEffective, 1, &r);
    EXPECT_EQ(r.frequency, F(100));
    EXPECT_EQ(r.angle, F(75));
    given.halftone = 7;
    PlateScreenSettings(4, kPlateSetHalftone, 1, &given);
    PlateScreenSettings(4, kPlateGetEffective, 1, &r);
    EXPECT_EQ(r.halftone, 3);
    EXPECT_EQ(r.frequencySet, 0);  // a new halftone clears the explicit values
    EXPECT_EQ(PlateScreenSettings(5, kPlateGetEffective, 1, &r), -1);
}

TEST_F(Plates, AProcessPlateSetToItsDefaultIsDefaultAgain) {
    PlateRecord given{};
    given.frequencySet = 2;
    given.frequency = F(60);
    PlateScreenSettings(0, kPlateSetFrequency, 1, &given);
    EXPECT_EQ(Process(1, 0).frequencySet, 0);
    given.frequency = F(70);
    PlateScreenSettings(0, kPlateSetFrequency, 1, &given);
    EXPECT_EQ(Process(1, 0).frequencySet, 2);
    EXPECT_EQ(Process(1, 0).frequency, F(70));
}

TEST_F(Plates, WalksByMode) {
    PlateRecord model{}, spot{};
    model.colour = 30;
    spot.colour = 31;
    SetFurther(1, {model, spot});
    EXPECT_EQ(Walk(0), (std::vector<std::int16_t>{0, 1, 2, 3}));
    EXPECT_EQ(Walk(1), (std::vector<std::int16_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(Walk(2), (std::vector<std::int16_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(NextPlate(0, 31, 3, nullptr), 5);
    EXPECT_EQ(NextPlate(0, 99, 3, nullptr), -1);
}

TEST_F(Plates, SpotAndModelPlatesFollowTheColourList) {
    Handle colours = BuildDefaultColorList();
    ASSERT_NE(colours, kNoHandle);
    std::vector<ColorId> spots;
    for (ColorId id = GetFirstColorId(colours, 0); !(id & kColorIdEndBit); id = GetNextColorId(colours, 0, id))
        if (GetColorAttribute(colours, id, 1)) spots.push_back(id);
    ASSERT_FALSE(spots.empty());
    SyncPlatesWithColors(kSyncSpotPlates, colours, MakeFourCharCode("ZCMK"), kNoHandle);
    EXPECT_EQ(Walk(1).size(), 4 + spots.size());
    EXPECT_EQ(NextPlate(0, static_cast<std::int16_t>(spots[0]), 3, nullptr), 4);

    // A six-ink model puts its plates before the spot plates and marks the
    // process plates; going back to CMYK removes them.
    SetModelInkColours([](Handle, FourCharCode, std::int16_t* ids, std::int32_t maximum) -> std::int32_t {
        // Inks of another model than CMYK: the default red, green and blue.
        for (std::int32_t i = 0; i < 6 && i < maximum; ++i) ids[i] = static_cast<std::int16_t>(kColorRed + (i % 3));
        return 6;
    });
    SyncPlatesWithColors(kSyncModelPlates, colours, MakeFourCharCode("ZHEX"), kNoHandle);
    EXPECT_EQ(Walk(1).size(), 4 + 6 + spots.size());
    EXPECT_EQ(Walk(2).size(), 4u + 6u);
    const PlateRecord* first = reinterpret_cast<const PlateRecord*>(DerefHandleAs<std::uint8_t>(further_) + 4);
    EXPECT_EQ(first[0].colour, kColorRed);
    EXPECT_EQ(first[6].colour, static_cast<std::int16_t>(spots[0]));
    for (std::int16_t p = 0; p < 4; ++p) EXPECT_EQ(Process(1, p).printState, 2);
    SyncPlatesWithColors(kSyncModelPlates, colours, MakeFourCharCode("ZCMK"), kNoHandle);
    EXPECT_EQ(Walk(1).size(), 4 + spots.size());
    for (std::int16_t p = 0; p < 4; ++p) EXPECT_EQ(Process(1, p).printState, 0);

    // Screens written back to the colours come back with the next rebuild.
    PlateRecord given{};
    given.halftone = 2;
    PlateScreenSettings(4, kPlateSetHalftone, 1, &given);
    given.angleSet = 1;
    given.angle = F(33);
    PlateScreenSettings(4, kPlateSetAngle, 1, &given);
    SyncPlatesWithColors(kSyncWriteBack, colours, MakeFourCharCode("ZCMK"), kNoHandle);
    SyncPlatesWithColors(kSyncSpotPlates, colours, MakeFourCharCode("ZCMK"), kNoHandle);
    PlateRecord r{};
    PlateScreenSettings(4, kPlateGetEffective, 1, &r);
    EXPECT_EQ(r.halftone, 2);
    EXPECT_EQ(r.angle, F(33));
    DisposeColorList(colours);
}

}  // namespace
