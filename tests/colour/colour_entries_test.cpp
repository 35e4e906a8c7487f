#include <cstring>
#include <set>
#include <vector>

#include "colour/colour_callbacks.h"
#include "colour/colour_copy.h"
#include "colour/colour_conversion.h"
#include "colour/colour_info.h"
#include "colour/colour_output.h"
#include "colour/colour_tagged.h"
#include "colour/colour_validation.h"
#include "colour/default_colours.h"
#include "colour_fixture.h"
#include "tests/callback_subscriber.h"
#include "ui/framework_errors.h"

namespace {

using ColourEntryTest = ColourTest;
constexpr FourCharCode kCmyk = MakeFourCharCode("ZCMK");
constexpr FourCharCode kRgb = MakeFourCharCode("ZRGB");

ColorEntry EntryOf(Handle list, ColorId id) {
    ColorEntry* entry = nullptr;
    LookupColorEntry(list, id, &entry);
    return entry ? *entry : ColorEntry{};
}

TEST_F(ColourEntryTest, ANewColourIsASpotColourOfRgbWhite) {
    ColorId id = AddNewColor(list);
    ASSERT_EQ(id, 9);
    const ColorEntry entry = EntryOf(list, id);
    EXPECT_EQ(entry.kind, kColorKindModel);
    EXPECT_EQ(entry.flags & kColorFlagSeparated, 0u);
    EXPECT_EQ(GetColorAttribute(list, id, 1), 1u);
    EXPECT_EQ(Value(id), "ZRGB###");
    EXPECT_EQ(Name(id), "");
    const std::uint32_t selector = entry.halftone.selector, darkness = entry.trap.darkness;
    EXPECT_EQ(selector, 4u);
    EXPECT_EQ(darkness, 0xFFFFFFFFu);
}

TEST_F(ColourEntryTest, ADeletedColourIsNeitherWalkedNorFoundUntilPurged) {
    ColorId id = NewNamed("Teal");
    ASSERT_EQ(DeleteColor(list, id), 1);
    EXPECT_EQ(FindColorByName(list, "Teal", 0), kNoColorId);
    for (ColorId walked = GetFirstColorId(list, 0); !(walked & kColorIdEndBit); walked = GetNextColorId(list, 0, walked))
        EXPECT_NE(walked, id);
    EXPECT_TRUE(IsColorInList(list, id));
    EXPECT_EQ(GetColorAttribute(list, id, 108), 1u);
    EXPECT_EQ(PurgeColor(list, 2), 0) << "Red is not marked deleted";
    EXPECT_EQ(GetColorError(), kColorErrNotDeleted);
    EXPECT_EQ(PurgeDeletedColors(list), 1);
    EXPECT_FALSE(IsColorInList(list, id));
    EXPECT_EQ(DeleteColor(list, 400), 0);
    EXPECT_EQ(GetColorError(), kColorErrUnknownColor);
}

TEST_F(ColourEntryTest, RenamingKeepsNamesUniqueIgnoringCaseTheColourItselfIncluded) {
    // The lookup ignoring case finds the colour itself, so a change of letter
    // case alone is refused like any other clash.
    EXPECT_EQ(SetColorName(list, kColorRed, 0, "RED"), 0);
    EXPECT_EQ(GetColorError(), 0);
    EXPECT_EQ(Name(kColorRed), "Red");
    EXPECT_EQ(SetColorName(list, kColorRed, 0, "Red"), 1) << "the stored name itself is accepted";
    EXPECT_EQ(FindColorByName(list, "RED", kFindNameExactCase), kNoColorId);
    EXPECT_EQ(SetColorName(list, kColorRed, 0, "blue"), 0);
    EXPECT_EQ(GetColorError(), 0);
    EXPECT_EQ(Name(kColorRed), "Red");
    EXPECT_EQ(SetColorName(list, kColorRed, 0, nullptr), 0);
    EXPECT_EQ(GetColorError(), kColorErrNullName);
    EXPECT_EQ(SetColorName(list, kColorRed, 1, "Scarlet"), 0);
    ASSERT_EQ(SetColorName(list, kColorRed, 0, "Aardvark"), 1);
    EXPECT_EQ(GetFirstColorId(list, 0), kColorRed);
}

TEST_F(ColourEntryTest, AttributesFollowTheFlagsForEveryKindOfColour) {
    ColorId spot = AddNewColor(list);
    ColorId ink = FindProcessInkColor(list, kCmyk, 1, kFindProcessInkCreate);
    ColorId multi = AddNewColor(list);
    SetColorKind(list, multi, kColorKindMultiInk);
    SetColorAttribute(list, spot, 5, 1);
    // Columns: White, Black, Red, Registration, a new spot (marked), a process ink, a Multi-Ink colour.
    const ColorId ids[] = {kColorWhite, kColorBlack, kColorRed, kColorRegistration, spot, ink, multi};
    struct Row {
        std::int32_t selector;
        std::uint32_t values[7];
    };
    const Row rows[] = {
        {1, {0, 0, 1, 0, 1, 0, 0}},   {2, {0, 1, 0, 0, 0, 0, 1}},   {3, {1, 1, 1, 1, 0, 0, 0}},
        {4, {0, 0, 0, 0, 0, 0, 0}},   {5, {0, 0, 0, 0, 1, 0, 0}},   {100, {0, 0, 1, 1, 1, 0, 1}},
        {101, {0, 0, 1, 0, 1, 0, 1}}, {102, {1, 1, 1, 0, 1, 1, 1}}, {103, {0, 1, 1, 0, 1, 1, 1}},
        {104, {0, 0, 0, 1, 0, 0, 0}}, {105, {0, 0, 0, 0, 0, 0, 0}}, {106, {0, 0, 1, 0, 1, 1, 0}},
        {107, {0, 0, 0, 0, 0, 1, 0}}, {108, {0, 0, 0, 0, 0, 0, 0}}, {109, {0, 0, 0, 0, 0, 0, 0}},
        {110, {0, 0, 1, 0, 1, 1, 0}}, {111, {0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Row& row : rows)
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(GetColorAttribute(list, ids[i], row.selector), row.values[i])
                << "selector " << row.selector << " colour " << ids[i];
    EXPECT_EQ(SetColorAttribute(list, kColorRed, 1, 0), 1);
    EXPECT_EQ(GetColorAttribute(list, kColorRed, 2), 1u);
    EXPECT_EQ(SetColorAttribute(list, kColorRed, 105, 1), 1);
    EXPECT_EQ(GetColorAttribute(list, kColorRed, 105), 1u);
    EXPECT_EQ(SetColorAttribute(list, kColorRed, 104, 1), 0);
    EXPECT_EQ(GetColorAttribute(list, 400, 1), 0u);
    EXPECT_EQ(GetColorError(), kColorErrUnknownColor);
}

TEST_F(ColourEntryTest, ValuesLiveInTwoSlotsAndTheMeasuredOne) {
    EXPECT_EQ(SetColorValue(list, kColorRed, 2, kCmyk, "ZCMK!##!"), 1);
    EXPECT_EQ(Value(kColorRed, 2), "ZCMK!##!");
    EXPECT_EQ(Value(kColorRed, 0), "ZRGB#!!") << "the best value is slot 1 while its model is registered";
    EXPECT_EQ(SetColorValue(list, kColorRed, 3, kRgb, "ZRGB!!!"), 0);
    EXPECT_EQ(GetColorError(), kColorErrMeasuredModel);
    EXPECT_EQ(SetColorValue(list, kColorRed, 3, MakeFourCharCode("ZLAB"), "ZLAB#?%?%"), 0);
    std::uint16_t measured[4];
    ASSERT_EQ(GetColorMeasuredValue(list, kColorRed, measured), 1);
    EXPECT_EQ(measured[0], 2);
    EXPECT_EQ(measured[1], 65535);
    EXPECT_EQ(Value(kColorRed, 3), "ZLAB#?%?%");
    EXPECT_EQ(SetColorValue(list, kColorRed, 2, 0, nullptr), 0);
    EXPECT_EQ(Value(kColorRed, 2), "");

    ColorId multi = AddNewColor(list);
    SetColorKind(list, multi, kColorKindMultiInk);
    EXPECT_EQ(SetColorValue(list, multi, 1, kRgb, "ZRGB###"), 0);
    EXPECT_EQ(GetColorError(), kColorErrMultiInkValue);
    FourCharCode model = 0;
    char value[kColorValueSize];
    // Slot 3: a Multi-Ink colour of no inks measures as paper white.
    EXPECT_EQ(GetColorValue(list, multi, 1, &model, value), 1);
    EXPECT_STREQ(value, "ZLAB#?%?%");
}

TEST_F(ColourEntryTest, MultiInkColoursRefuseUnusableAndRepeatedInks) {
    ColorId multi = NewNamed("Duo");
    ASSERT_EQ(SetColorKind(list, multi, kColorKindMultiInk), 1);
    EXPECT_NE(+EntryOf(list, multi).flags & kColorFlagSeparated, 0u);
    ColorId other = NewNamed("Trio");
    SetColorKind(list, other, kColorKindMultiInk);
    struct Case {
        ColorId ink;
        std::int32_t code;
    };
    for (const Case& c : {Case{kColorWhite, 4}, Case{kColorRegistration, 4}, Case{kColorCyan, 4}, Case{other, 4},
                          Case{400, 2}}) {
        EXPECT_EQ(CheckMultiInkComponent(list, multi, c.ink), c.code) << c.ink;
        MultiInkComponent component{multi, c.ink, 0x10000, {}};
        EXPECT_EQ(AddMultiInkComponent(list, &component), 0);
        EXPECT_EQ(GetColorError(), kColorErrMultiInkRefused);
    }
    EXPECT_EQ(CheckMultiInkComponent(list, kColorRed, kColorGreen), 3);

    ColorId cyanInk = FindProcessInkColor(list, kCmyk, 0, kFindProcessInkCreate);
    const std::uint32_t before = EntryOf(list, multi).changeCounter;
    MultiInkComponent first{multi, kColorRed, 0x8000, {1, 2, 3}};
    MultiInkComponent second{multi, cyanInk, 0x10000, {}};
    std::uint16_t a = AddMultiInkComponent(list, &first);
    std::uint16_t b = AddMultiInkComponent(list, &second);
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    EXPECT_GT(+EntryOf(list, multi).changeCounter, before);
    EXPECT_EQ(CheckMultiInkComponent(list, multi, kColorRed), 6);
    EXPECT_EQ(AddMultiInkComponent(list, &first), 0);
    EXPECT_EQ(GetColorError(), kColorErrMultiInkRefused);
    EXPECT_EQ(FirstMultiInkComponent(list, multi), a);
    EXPECT_EQ(NextMultiInkComponent(list, a), b);
    EXPECT_EQ(NextMultiInkComponent(list, b), 0);
    EXPECT_EQ(FindMultiInkComponent(list, multi, cyanInk), b);
    EXPECT_EQ(FirstColorUsingInk(list, kColorRed), a);
    MultiInkComponent read;
    ASSERT_EQ(GetMultiInkComponent(list, a, &read), 1);
    EXPECT_EQ(+read.extra[2], 3);

    Handle description = kNoHandle;
    ASSERT_GT(DescribeColor(list, multi, &description), 0);
    EXPECT_STREQ(DerefHandleAs<char>(description), "Multi-Ink color; Components: 50% Red; and 100% Cyan");
    FreeHandle(description);

    // Deleting an ink takes it out of every Multi-Ink colour.
    ASSERT_EQ(DeleteColor(list, kColorRed), 1);
    EXPECT_EQ(CountMultiInkComponents(list, multi), 1);
    EXPECT_EQ(FirstMultiInkComponent(list, multi), b);
    EXPECT_EQ(ValidateColorList(list, false), 0);
    // Back to an ordinary colour: its components go and it is white.
    ASSERT_EQ(SetColorKind(list, multi, kColorKindModel), 1);
    EXPECT_EQ(CountMultiInkComponents(list, multi), 0);
    EXPECT_EQ(Value(multi), "ZRGB###");
}

TEST_F(ColourEntryTest, TaggedItemsChainInTheOrderTheyWereAdded) {
    constexpr FourCharCode kTrap = MakeFourCharCode("TRPD");
    std::uint16_t records[3];
    for (std::uint16_t& record : records) {
        record = AddColorTaggedRecord(list, kColorCreatorProgram, kTrap, 0);
        ASSERT_NE(record, 0);
        EXPECT_EQ(SetTaggedRecordItem(list, record, 0, kColorBlue, 7), 0);
    }
    auto walk = [&] {
        std::vector<std::uint16_t> seen;
        std::int16_t index = -1;
        for (std::uint16_t r = FirstTaggedRecordOfColor(list, kColorBlue, 0, kTrap, -1, &index); r != 0;
             r = NextTaggedRecordOfColor(list, r, index, 0, kTrap, -1, &index))
            seen.push_back(r);
        return seen;
    };
    EXPECT_EQ(walk(), (std::vector<std::uint16_t>{records[0], records[1], records[2]}));
    ASSERT_EQ(DeleteTaggedRecord(list, records[1]), 1);
    EXPECT_EQ(walk(), (std::vector<std::uint16_t>{records[0], records[2]}));
    ColorId id = 0;
    std::uint16_t value = 0;
    ASSERT_EQ(GetTaggedRecordItem(list, records[2], 0, &id, &value), 1);
    EXPECT_EQ(id, kColorBlue);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(AddColorTaggedRecord(list, 0, kTrap, 1), 0);
    EXPECT_EQ(GetColorError(), kColorErrNullCreator);
    EXPECT_EQ(SetTaggedRecordItem(list, records[0], 0, 400, 0), 0);
    EXPECT_EQ(GetColorError(), kColorErrUnknownColor);
    EXPECT_EQ(ValidateColorList(list, false), 0);
    // Deleting the colour deletes every record that points at it.
    ASSERT_EQ(DeleteColor(list, kColorBlue), 1);
    EXPECT_EQ(GetTaggedRecord(list, records[0]), nullptr);
}

TEST_F(ColourEntryTest, ColoursAreEqualOnlyWithTheSameValueAndRecords) {
    Handle other = BuildDefaultColorList();
    EXPECT_EQ(ColorsEqual(list, kColorRed, other, kColorRed), 1);
    EXPECT_EQ(ColorsEqual(list, kColorRed, other, kColorGreen), 0);
    ColorHalftoneRecord halftone{};
    GetColorHalftoneRecord(other, kColorRed, &halftone);
    halftone.selector = 2;
    SetColorHalftoneRecord(other, kColorRed, &halftone);
    EXPECT_EQ(ColorsEqual(list, kColorRed, other, kColorRed), 0);
    EXPECT_EQ(ColorsEqual(list, kColorRed, other, 400), 0);
    EXPECT_EQ(GetColorError(), kColorErrUnknownColor);
    DisposeColorList(other);
}

TEST_F(ColourEntryTest, PlateNamesComeFromTheModelForProcessInks) {
    ColorId yellowInk = FindProcessInkColor(list, kCmyk, 2, kFindProcessInkCreate);
    EXPECT_EQ(Name(yellowInk), "");
    EXPECT_EQ(Name(yellowInk, 1), "Yellow");
    EXPECT_EQ(Name(yellowInk, 2), "Yellow");
    EXPECT_EQ(Name(kColorRed, 1), "Red");
    EXPECT_EQ(+EntryOf(list, yellowInk).halftone.selector & 7, 3u);
    EXPECT_EQ(FindProcessInkColor(list, kCmyk, 2, 0), yellowInk);
    EXPECT_EQ(FindProcessInkColor(list, kRgb, 0, 0), kNoColorId);
    EXPECT_EQ(GetColorError(), kColorErrNotProcessModel);
    ProcessInkInfo info{};
    ASSERT_EQ(GetProcessInkInfo(list, yellowInk, &info), 1);
    EXPECT_EQ(+info.model, kCmyk);
    EXPECT_EQ(+info.component, 2);
    EXPECT_EQ(SendModelOperation(kCmyk, 405, -1, 0, {ColorRequestPointer("Gelb")}), 2);
    EXPECT_EQ(SendModelOperation(kCmyk, 402, -1, ColorRequestPointer("ZCMK!#!!")), 1);
}

TEST_F(ColourEntryTest, DescriptionsNameTheKindOfColour) {
    struct Case {
        ColorId id;
        const char* text;
    };
    ColorId ink = FindProcessInkColor(list, kCmyk, 0, kFindProcessInkCreate);
    ColorId empty = AddNewColor(list);
    SetColorKind(list, empty, kColorKindMultiInk);
    for (const Case& c : {Case{kColorWhite, "The lightest possible color."}, Case{ink, "100% Cyan."},
                          Case{empty, "An empty Multi-Ink (one with no colors in it). "}}) {
        Handle text = kNoHandle;
        EXPECT_EQ(DescribeColor(list, c.id, &text), static_cast<std::int32_t>(std::strlen(c.text)));
        ASSERT_NE(text, kNoHandle);
        EXPECT_STREQ(DerefHandleAs<char>(text), c.text);
        EXPECT_EQ(GetHandleSize(text), 4096);
        FreeHandle(text);
    }
    Handle text = kNoHandle;
    DescribeColor(list, kColorRegistration, &text);
    EXPECT_EQ(std::strncmp(DerefHandleAs<char>(text), "This color appears on all plates.", 33), 0);
    FreeHandle(text);
}

TEST_F(ColourEntryTest, CopyingMapsByDefaultNameAndByNameAndCarriesMultiInkColours) {
    Handle target = BuildDefaultColorList();
    ASSERT_EQ(SetColorName(target, kColorRed, 0, "Rot"), 1);
    ColorId mapped = kNoColorId;
    EXPECT_EQ(CopyColorToList(list, kColorRed, target, kCopyMayReplace, kNoHandle, &mapped), kCopyReplaced);
    EXPECT_EQ(mapped, kColorRed) << "both still carry the default name flag";

    ColorId teal = NewNamed("Teal");
    ColorId existing = AddNewColor(target);
    SetColorName(target, existing, 0, "TEAL");
    Handle map = AllocateHandle(2 * 64);
    std::memset(DerefHandle(map), 0xFF, 2 * 64);
    EXPECT_EQ(CopyColorToList(list, teal, target, 0, map, &mapped), kCopyExists);
    EXPECT_EQ(mapped, existing);
    EXPECT_EQ(DerefHandleAs<std::uint16_t>(map)[teal], existing);
    FreeHandle(map);

    ColorId spot = NewNamed("Spot");
    ColorId multi = NewNamed("Duo");
    SetColorKind(list, multi, kColorKindMultiInk);
    ColorId magentaInk = FindProcessInkColor(list, kCmyk, 1, kFindProcessInkCreate);
    MultiInkComponent one{multi, spot, 0x4000, {}}, two{multi, magentaInk, 0x10000, {}};
    ASSERT_NE(AddMultiInkComponent(list, &one), 0);
    ASSERT_NE(AddMultiInkComponent(list, &two), 0);
    EXPECT_EQ(CopyColorToList(list, multi, target, 0, kNoHandle, &mapped), kCopyCreated);
    ColorId spotThere = FindColorByName(target, "Spot", 0);
    ASSERT_NE(spotThere, kNoColorId);
    std::uint16_t c = FirstMultiInkComponent(target, mapped);
    MultiInkComponent read;
    ASSERT_EQ(GetMultiInkComponent(target, c, &read), 1);
    EXPECT_EQ(+read.ink, spotThere);
    EXPECT_EQ(+read.shade, 0x4000u);
    ASSERT_EQ(GetMultiInkComponent(target, NextMultiInkComponent(target, c), &read), 1);
    EXPECT_EQ(+read.ink, FindProcessInkColor(target, kCmyk, 1, 0));
    EXPECT_EQ(ValidateColorList(target, false), 0);
    EXPECT_EQ(CopyColorToList(list, teal, target, kCopyNoCreate, kNoHandle, nullptr), kCopyExists);
    ColorId fresh = NewNamed("Fresh");
    EXPECT_EQ(CopyColorToList(list, fresh, target, kCopyNoCreate, kNoHandle, nullptr), kCopyRefused);
    DisposeColorList(target);
}

TEST_F(ColourEntryTest, TheDescriptionRecordCarriesFlagsAndNameBothWays) {
    ColorInfoRecord info{};
    ASSERT_EQ(FillColorInfo(list, kColorBlack, &info), 1);
    EXPECT_STREQ(info.name, "Black");
    EXPECT_EQ(+info.separated, 0) << "Black, Cyan, Magenta and Yellow are never reported separated";
    EXPECT_EQ(+info.fixed, 1);
    EXPECT_EQ(+info.marker, 0xFFFF);
    EXPECT_EQ(+info.cmyk[3], 65535);
    EXPECT_EQ(ColorInfoCopyLength(info), 50 + 6);

    ColorInfoRecord black = info;
    black.modelNumber = 1;
    ASSERT_EQ(SetColorFromInfo(list, kColorBlack, &black), 1);
    EXPECT_EQ(Value(kColorBlack), "ZCMK!!!#") << "Black always takes the CMYK value";
    EXPECT_NE(+EntryOf(list, kColorBlack).flags & kColorFlagSeparated, 0u);

    ColorInfoRecord named{};
    std::memset(named.name, 'n', 63);
    named.modelNumber = 1;
    named.rgb[0] = 65535;
    ColorId id = AddNewColor(list);
    ASSERT_EQ(SetColorFromInfo(list, id, &named), 1);
    ColorInfoRecord back{};
    ASSERT_EQ(FillColorInfo(list, id, &back), 1);
    EXPECT_EQ(ColorInfoCopyLength(back), 50 + 64);
    EXPECT_EQ(std::strlen(back.name), 63u);
    EXPECT_EQ(Value(id), "ZRGB#!!");
    EXPECT_EQ(FillColorInfo(list, 400, &back), 0);
    EXPECT_EQ(GetColorError(), kColorErrUnknownColor);
    EXPECT_EQ(FillColorInfo(list, id, nullptr), 1) << "without a record it only tells that the colour exists";
    EXPECT_EQ(FillColorInfo(list, 400, nullptr), 0);
}

// A record whose name cannot be set is refused whole.
TEST_F(ColourEntryTest, ADescriptionRecordWithATakenNameChangesNothing) {
    ColorInfoRecord info{};
    ASSERT_EQ(FillColorInfo(list, kColorRed, &info), 1);
    info.rgb[2] = 65535;
    std::strcpy(info.name, "RED");
    EXPECT_EQ(SetColorFromInfo(list, kColorRed, &info), 0);
    EXPECT_EQ(Value(kColorRed), "ZRGB#!!") << "the value stays";
    std::strcpy(info.name, "Blue");
    EXPECT_EQ(SetColorFromInfo(list, kColorRed, &info), 0);
    std::strcpy(info.name, "Red");
    EXPECT_EQ(SetColorFromInfo(list, kColorRed, &info), 1) << "its own name as it is stored";
    EXPECT_EQ(Value(kColorRed), "ZRGB#!#");
}

TEST_F(ColourEntryTest, MultiInkDescriptionsGiveEachShadeAsAPercentageOfFullStrength) {
    // Shades are 16.16 fractions of 65535; the tenths follow from that.
    struct Case {
        std::uint32_t shade;
        const char* text;
    };
    for (const Case& c : {Case{32800, "Multi-Ink color; Components: 50.1% Red"},
                          Case{0x4000, "Multi-Ink color; Components: 25% Red"},
                          Case{0x10000, "Multi-Ink color; Components: 100% Red"}}) {
        ColorId multi = AddNewColor(list);
        ASSERT_EQ(SetColorKind(list, multi, kColorKindMultiInk), 1);
        MultiInkComponent component{multi, kColorRed, c.shade, {}};
        ASSERT_NE(AddMultiInkComponent(list, &component), 0);
        Handle description = kNoHandle;
        ASSERT_GT(DescribeColor(list, multi, &description), 0);
        EXPECT_STREQ(DerefHandleAs<char>(description), c.text) << c.shade;
        FreeHandle(description);
    }
}

TEST_F(ColourEntryTest, AChangeStampsTheDisplayCacheStaleAndKeepsItsOtherFields) {
    ColorId id = AddNewColor(list);
    std::uint16_t rgb[3];
    ASSERT_EQ(GetColorDisplayRgb(list, id, 65535, rgb), 1);
    struct {
        FourCharCode model;
        std::uint32_t three, stamp;
    } record{};
    auto read = [&] {
        std::int32_t offset = 0;
        ASSERT_GE(PoolGetTypedRecordSize(list, EntryOf(list, id).displayId, kColorDisplayType, &offset), 36);
        std::memcpy(&record, static_cast<std::uint8_t*>(DerefHandle(list)) + offset, sizeof record);
    };
    read();
    EXPECT_EQ(record.stamp, GetColorListHeader(list)->changeCounter);
    char value[kColorValueSize];
    const std::uint16_t teal[3] = {0, 40000, 40000};
    ASSERT_TRUE(EncodeModelValueString(kRgb, teal, value));
    ASSERT_EQ(SetColorValue(list, id, 1, kRgb, value), 1);
    read();
    EXPECT_EQ(record.model, kRgb);
    EXPECT_EQ(record.three, 3u);
    EXPECT_EQ(record.stamp, 0u);
}

TEST_F(ColourEntryTest, TheDescriptionRecordsHsbIsTheRgbThroughTheSharedTransform) {
    // The record's HSB must agree with every other RGB to HSB conversion of
    // the program, or a record written back in HSB drifts.
    const std::uint16_t cases[][3] = {{65535, 30000, 10000}, {1000, 2000, 64000}, {40000, 40001, 3}, {7, 65535, 65534}};
    for (const auto& rgb : cases) {
        ColorId id = AddNewColor(list);
        char value[kColorValueSize];
        ASSERT_TRUE(EncodeModelValueString(kRgb, rgb, value));
        ASSERT_EQ(SetColorValue(list, id, 1, kRgb, value), 1);
        ColorInfoRecord info{};
        ASSERT_EQ(FillColorInfo(list, id, &info), 1);
        std::uint16_t expected[3] = {};
        RgbToHsb(info.rgb, expected);
        EXPECT_EQ(std::vector<std::uint16_t>(info.hsb, info.hsb + 3), std::vector<std::uint16_t>(expected, expected + 3))
            << rgb[0] << "," << rgb[1] << "," << rgb[2];
    }
}

// A module subscribed to some callbacks that answers them itself.
std::set<std::int16_t> gAnswered;
std::vector<std::int16_t> gOffered;
std::uint32_t AnswerColourCallback(void* record) {
    const auto callback = static_cast<std::int16_t>(test_callbacks::CallbackIdOf(record));
    gOffered.push_back(callback);
    if (!gAnswered.count(callback)) return 0;
    auto* colour = static_cast<ColorCallbackRecord*>(record);
    colour->handled = 1;
    colour->result = 77;
    return 0;
}

TEST_F(ColourEntryTest, AModuleThatHandlesAColourCallbackStopsTheBuiltInWork) {
    gAnswered = {237, 238, 239, 240, 241, 242, 245, 251, 264};
    for (std::int16_t id : gAnswered) test_callbacks::Subscribe(id, AnswerColourCallback);
    Handle copy = BeginColorListEdit(list);
    EXPECT_EQ(copy, 77u);
    EXPECT_EQ(CancelColorListEdit(list), 77u);
    EXPECT_EQ(CommitColorListEdit(list), 77u);
    EXPECT_EQ(GetColorListEditSource(list), 77u);
    EXPECT_EQ(CountColors(list, 0), 77);
    EXPECT_EQ(GetFirstColorId(list, 0), 77);
    EXPECT_EQ(DeleteColor(list, kColorRed), 77);
    EXPECT_EQ(SetColorName(list, kColorRed, 0, "Scarlet"), 77);
    EXPECT_EQ(FirstTaggedRecordOfColor(list, kColorRed, 0, 0, -1, nullptr), 77);
    test_callbacks::StopHost();
    gAnswered.clear();
    EXPECT_EQ(Name(kColorRed), "Red");
    EXPECT_EQ(GetColorAttribute(list, kColorRed, 108), 0u);
    EXPECT_EQ(CountColors(list, 0), 9);
}

}  // namespace
