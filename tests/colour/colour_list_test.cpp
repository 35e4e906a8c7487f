#include <algorithm>
#include <cstring>
#include <vector>

#include "colour/colour_list.h"
#include "colour/colour_copy.h"
#include "colour/colour_tagged.h"
#include "colour/colour_validation.h"
#include "colour/default_colours.h"
#include "colour/packed_colours.h"
#include "colour_fixture.h"
#include "platform/record_pool.h"

namespace {

using ColourListTest = ColourTest;

std::vector<std::string> NamesInOrder(Handle list, std::uint32_t filter = 0) {
    std::vector<std::string> names;
    for (ColorId id = GetFirstColorId(list, filter); !(id & kColorIdEndBit); id = GetNextColorId(list, filter, id)) {
        char buffer[256];
        GetColorName(list, id, 0, sizeof buffer, buffer);
        names.push_back(buffer);
    }
    return names;
}

TEST_F(ColourListTest, TheDefaultListHoldsTheNineColoursInItsStoredLayout) {
    ASSERT_EQ(GetHandleSize(list), 1748);
    const PoolHeader pool = *DerefHandleAs<PoolHeader>(list);
    EXPECT_EQ(pool.ownerTag, kColorListTag);
    EXPECT_EQ(pool.ownerWord2, 400u);
    EXPECT_EQ(pool.highestId, 28);
    EXPECT_EQ(pool.capacity, 28);
    EXPECT_EQ(pool.usedSize, 1748u);
    EXPECT_EQ(NamesInOrder(list), (std::vector<std::string>{"Black", "Blue", "Cyan", "Green", "Magenta", "Red",
                                                             "Registration", "White", "Yellow"}));
    struct Expected {
        ColorId id;
        const char* value;
        std::uint32_t flags;
        std::uint32_t halftoneColour;
    };
    const Expected table[] = {{0, "ZRGB###", 0x104, 1},  {1, "ZCMK!!!#", 0x106, 1}, {2, "ZRGB#!!", 0x100, 1},
                              {3, "ZRGB!#!", 0x100, 1},  {4, "ZRGB!!#", 0x100, 1},  {5, "ZCMK#!!!", 0x106, 5},
                              {6, "ZCMK!#!!", 0x106, 6}, {7, "ZCMK!!#!", 0x106, 7}, {8, "ZRGB!!!", 0x10A, 1}};
    for (const Expected& e : table) {
        SCOPED_TRACE(e.id);
        ColorEntry* entry = nullptr;
        std::uint16_t record = LookupColorEntry(list, e.id, &entry);
        ASSERT_NE(entry, nullptr);
        // Each colour takes its name, its entry and its value string in turn.
        EXPECT_EQ(record, 3 + 3 * e.id);
        EXPECT_EQ(entry->nameId, 2 + 3 * e.id);
        EXPECT_EQ(entry->value1Id, 4 + 3 * e.id);
        EXPECT_EQ(Value(e.id), e.value);
        const std::uint32_t flags = entry->flags, state = entry->stateFlags, kind = entry->kind;
        const std::uint32_t halftone = entry->halftone.colorId, selector = entry->halftone.selector;
        const std::int32_t word2 = entry->halftone.word2;
        EXPECT_EQ(flags, e.flags);
        EXPECT_EQ(state, 0x80u);
        EXPECT_EQ(kind, 1u);
        EXPECT_EQ(halftone, e.halftoneColour);
        EXPECT_EQ(selector, 0u);
        EXPECT_EQ(word2, -1);
    }
}

}  // namespace

namespace {

ColorEntry EntryOf(Handle list, ColorId id) {
    ColorEntry* entry = nullptr;
    LookupColorEntry(list, id, &entry);
    return entry ? *entry : ColorEntry{};
}

TEST_F(ColourListTest, TheProgramCarriesExactlyTheDefaultListItBuilds) {
    Handle resource = LoadResourceByType(kDefaultColorListType, kDefaultColorListId);
    ASSERT_NE(resource, kNoHandle);
    ASSERT_EQ(GetHandleSize(resource), GetHandleSize(list));
    EXPECT_EQ(std::memcmp(DerefHandle(resource), DerefHandle(list), GetHandleSize(list)), 0)
        << "resources/default_colours.vrs is stale: build the default_colours_resource target";
}

TEST_F(ColourListTest, AMissingOrForeignDefaultListIsRebuiltWithTheNineColours) {
    Handle resource = LoadResourceByType(kDefaultColorListType, kDefaultColorListId);
    ASSERT_NE(resource, kNoHandle);
    std::vector<std::uint8_t> saved(GetHandleSize(resource));
    std::memcpy(saved.data(), DerefHandle(resource), saved.size());
    const std::string damages[] = {"XXXX", "", std::string("CLST") + std::string(60, '\xEE')};
    for (const std::string& damage : damages) {
        SCOPED_TRACE(damage.substr(0, 4));
        ASSERT_TRUE(ResizeHandle(resource, static_cast<std::int32_t>(damage.size())));
        std::memcpy(DerefHandle(resource), damage.data(), damage.size());
        Handle rebuilt = GetDefaultColorList();
        ASSERT_EQ(rebuilt, resource);
        ASSERT_EQ(GetHandleSize(rebuilt), GetHandleSize(list));
        EXPECT_EQ(std::memcmp(DerefHandle(rebuilt), DerefHandle(list), GetHandleSize(list)), 0);
        EXPECT_EQ(CountColors(rebuilt, kWalkAll), 9);
    }
    ASSERT_TRUE(ResizeHandle(resource, static_cast<std::int32_t>(saved.size())));
    std::memcpy(DerefHandle(resource), saved.data(), saved.size());
}

TEST_F(ColourListTest, NewColoursTakeTheLowestFreeIdFromNine) {
    EXPECT_EQ(AddNewColor(list), 9);
    EXPECT_EQ(AddNewColor(list), 10);
    ASSERT_EQ(DeleteColor(list, 9), 1);
    EXPECT_EQ(AddNewColor(list), 11) << "a deleted colour keeps its id until it is purged";
    ASSERT_EQ(PurgeColor(list, 9), 1);
    EXPECT_EQ(AddNewColor(list), 9);
    EXPECT_EQ(CountColors(list, kWalkAll), 12);
}

TEST_F(ColourListTest, NamesEqualIgnoringCaseKeepTheirOrderOfInsertion) {
    // Built directly: renaming refuses a name another colour has.
    for (const char* name : {"teal", "TEAL", "Teal"}) {
        ColorId id = FindFreeColorId(list);
        std::uint16_t record = AddColorEntryRecord(list, id);
        ASSERT_NE(record, 0);
        RemoveColorFromNameOrder(list, record);
        PoolStoreString(list, GetColorEntryRecord(list, record)->nameId, name);
        InsertColorInNameOrder(list, record);
    }
    std::vector<std::string> names = NamesInOrder(list);
    auto at = std::find(names.begin(), names.end(), "teal");
    ASSERT_NE(at, names.end());
    EXPECT_EQ(std::vector<std::string>(at, at + 3), (std::vector<std::string>{"teal", "TEAL", "Teal"}));
    EXPECT_EQ(*(at + 3), "White");
    EXPECT_EQ(ValidateColorList(list, false), 0);
}

TEST_F(ColourListTest, WalkFiltersChooseDeletedHiddenAndProcessInkColours) {
    Handle inks = NewColorList();
    ColorId cyan = FindProcessInkColor(inks, MakeFourCharCode("ZCMK"), 0, kFindProcessInkCreate);
    ColorId magenta = FindProcessInkColor(inks, MakeFourCharCode("ZCMK"), 1, kFindProcessInkCreate);
    ASSERT_EQ(cyan, 9);
    ASSERT_EQ(magenta, 10);
    EXPECT_EQ(+EntryOf(inks, cyan).flags, 0x44u);
    EXPECT_EQ(GetFirstColorId(inks, 0), kNoColorId);
    EXPECT_EQ(GetFirstColorId(inks, kWalkProcessInks), cyan);
    EXPECT_EQ(CountColors(inks, kWalkProcessInks | kWalkInvert), 2);
    DisposeColorList(inks);

    ColorId gone = NewNamed("Gone");
    ASSERT_EQ(DeleteColor(list, gone), 1);
    EXPECT_EQ(CountColors(list, 0), 9);
    EXPECT_EQ(CountColors(list, kWalkDeleted), 10);
    EXPECT_EQ(CountColors(list, kWalkDeleted | kWalkInvert), 1);
    EXPECT_EQ(CountColors(list, kWalkAll), 10);
}

TEST_F(ColourListTest, EditCopiesCommitInPlaceAndRefuseListsThatAreNoCopies) {
    EXPECT_EQ(CancelColorListEdit(list), kNoHandle);
    EXPECT_EQ(GetColorError(), kColorErrNotEditCopy);
    EXPECT_EQ(CommitColorListEdit(list), kNoHandle);
    EXPECT_EQ(GetColorError(), kColorErrNotEditCopy);
    EXPECT_EQ(CancelColorListEdit(kNoHandle), kNoHandle);
    EXPECT_EQ(GetColorError(), kColorErrNullList);

    Handle copy = BeginColorListEdit(list);
    ASSERT_NE(copy, kNoHandle);
    EXPECT_EQ(GetColorListEditSource(copy), list);
    EXPECT_EQ(GetColorListEditSource(list), kNoHandle);
    ColorId added = AddNewColor(copy);
    ASSERT_EQ(SetColorName(copy, added, 0, "Teal"), 1);
    EXPECT_FALSE(IsColorInList(list, added));
    EXPECT_EQ(CommitColorListEdit(copy), list);
    EXPECT_EQ(FindColorByName(list, "teal", 0), added);
    EXPECT_EQ(GetColorListEditSource(list), kNoHandle);

    copy = BeginColorListEdit(list);
    DeleteColor(copy, added);
    EXPECT_EQ(CancelColorListEdit(copy), list);
    EXPECT_EQ(FindColorByName(list, "Teal", 0), added);
}

TEST_F(ColourListTest, ACommitThatCannotGrowTheSourceKeepsBoth) {
    Handle copy = BeginColorListEdit(list);
    for (int i = 0; i < 40; ++i) AddNewColor(copy);
    const std::int32_t before = GetHandleSize(list);
    FailAllocationsAfter(0);
    Handle result = CommitColorListEdit(copy);
    StopFailingAllocations();
    EXPECT_EQ(result, kNoHandle);
    EXPECT_EQ(GetColorError(), kColorErrMemory);
    EXPECT_EQ(GetHandleSize(list), before);
    EXPECT_EQ(GetColorListEditSource(copy), list);
    EXPECT_EQ(CancelColorListEdit(copy), list);
}

TEST_F(ColourListTest, AListStoredInTheOtherByteOrderReadsBackIdentical) {
    ColorId multi = NewNamed("Duo");
    ASSERT_EQ(SetColorKind(list, multi, kColorKindMultiInk), 1);
    ColorId spot = NewNamed("Spot");
    MultiInkComponent component{multi, spot, 0x8000, {}};
    ASSERT_NE(AddMultiInkComponent(list, &component), 0);
    ASSERT_TRUE(PrepareLoadedColorList(list));
    std::vector<std::uint8_t> native(GetHandleSize(list));
    std::memcpy(native.data(), DerefHandle(list), native.size());

    ASSERT_TRUE(ConvertColorListToOtherByteOrder(list));
    EXPECT_NE(std::memcmp(DerefHandle(list), native.data(), native.size()), 0);
    ASSERT_TRUE(PrepareLoadedColorList(list));
    ASSERT_EQ(static_cast<std::size_t>(GetHandleSize(list)), native.size());
    EXPECT_EQ(std::memcmp(DerefHandle(list), native.data(), native.size()), 0);
}

// One damage each, as a file could bring it.
struct Damage {
    const char* what;
    void (*apply)(Handle list);
    std::int32_t code;
};

ColorListHeader& HeaderOf(Handle list) { return *GetColorListHeader(list); }
ColorEntry& Entry(Handle list, ColorId id) {
    ColorEntry* entry = nullptr;
    LookupColorEntry(list, id, &entry);
    return *entry;
}

TEST_F(ColourListTest, DamagedListsFailValidationWithTheFirstProblemFound) {
    const Damage damages[] = {
        {"foreign tag", [](Handle l) { DerefHandleAs<PoolHeader>(l)->ownerTag = MakeFourCharCode("XXXX"); }, 1},
        {"count too high", [](Handle l) { HeaderOf(l).count = 10; }, 4},
        {"first not an entry", [](Handle l) { HeaderOf(l).first = 2; }, 5},
        {"reserved word", [](Handle l) { HeaderOf(l).reserved28[3] = 1; }, 7},
        {"64 buckets", [](Handle l) {
             // Consistent in itself, but lookups know 32 buckets only.
             const std::int32_t at = PoolResizeRecordData(l, kColorListHeaderId, 0, 64 + 2 * 64);
             ASSERT_NE(at, 0);
             std::memset(DerefHandleAs<std::uint8_t>(l) + at + 128, 0, 64);
             HeaderOf(l).bucketCount = 64;
         }, 6},
        {"name chain loops", [](Handle l) { Entry(l, 7).nextByName = HeaderOf(l).first; }, 5},
        {"entry in the wrong bucket", [](Handle l) { Entry(l, 2).colorId = 40; }, 11},
        {"bucket back link", [](Handle l) { Entry(l, 3).prevInBucket = 7; }, 10},
        {"default name on id 9", [](Handle l) {
             ColorId id = AddNewColor(l);
             Entry(l, id).flags |= kColorFlagDefaultName;
         }, 27},
        {"no name", [](Handle l) { Entry(l, 4).nameId = 0; }, 18},
        {"value without model", [](Handle l) { Entry(l, 4).model1 = 0; }, 20},
        {"second value not a string", [](Handle l) {
             Entry(l, 4).model2 = MakeFourCharCode("ZRGB");
             Entry(l, 4).value2Id = 3;
         }, 21},
        {"separated process ink", [](Handle l) {
             ColorId ink = FindProcessInkColor(l, MakeFourCharCode("ZCMK"), 2, kFindProcessInkCreate);
             Entry(l, ink).flags |= kColorFlagSeparated;
         }, 25},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        Handle damaged = BuildDefaultColorList();
        damage.apply(damaged);
        EXPECT_EQ(ValidateColorList(damaged, false), damage.code);
        DisposeColorList(damaged);
    }
}

TEST_F(ColourListTest, ValidationPutsNamesBackInTheOrderListingsUse) {
    // Accented capitals fold to their small letters: "\xE4l" sorts before
    // "\xD6l". Exchanging the stored names leaves the chain out of order.
    std::uint16_t records[2];
    const char* names[2] = {"\xE4l", "\xD6l"};
    for (int i = 0; i < 2; ++i) {
        records[i] = AddColorEntryRecord(list, FindFreeColorId(list));
        ASSERT_NE(records[i], 0);
        RemoveColorFromNameOrder(list, records[i]);
        PoolStoreString(list, GetColorEntryRecord(list, records[i])->nameId, names[i]);
        InsertColorInNameOrder(list, records[i]);
    }
    ASSERT_EQ(GetColorEntryRecord(list, records[0])->nextByName, records[1]);
    PoolStoreString(list, GetColorEntryRecord(list, records[0])->nameId, names[1]);
    PoolStoreString(list, GetColorEntryRecord(list, records[1])->nameId, names[0]);
    EXPECT_EQ(ValidateColorList(list, false), 0);
    const std::vector<std::string> listed = NamesInOrder(list);
    const auto small = std::find(listed.begin(), listed.end(), names[0]);
    const auto capital = std::find(listed.begin(), listed.end(), names[1]);
    ASSERT_NE(small, listed.end());
    ASSERT_NE(capital, listed.end());
    EXPECT_LT(small, capital);
}

TEST_F(ColourListTest, RepairsMendWhatTheyCanAndAWrongBucketIsRefusedOnReading) {
    Handle damaged = BuildDefaultColorList();
    Entry(damaged, 4).model1 = 0;
    ColorId id = AddNewColor(damaged);
    Entry(damaged, id).flags |= kColorFlagDefaultName;
    EXPECT_EQ(ValidateColorList(damaged, true), kColorListRepaired);
    EXPECT_EQ(ValidateColorList(damaged, false), 0);
    FourCharCode model = 0;
    char value[kColorValueSize];
    ASSERT_EQ(GetColorValue(damaged, 4, 1, &model, value), 1);
    EXPECT_STREQ(value, "ZRGB###");
    EXPECT_FALSE(GetColorAttribute(damaged, id, 3));
    DisposeColorList(damaged);

    Handle wrong = BuildDefaultColorList();
    Entry(wrong, 2).colorId = 40;
    EXPECT_FALSE(PrepareLoadedColorList(wrong));
    DisposeColorList(wrong);
}

TEST_F(ColourListTest, ALoopInATaggedDataChainEndsEveryWalk) {
    ColorId multi = NewNamed("Duo");
    SetColorKind(list, multi, kColorKindMultiInk);
    ColorId spot = NewNamed("Spot");
    MultiInkComponent component{multi, spot, 0x10000, {}};
    std::uint16_t record = AddMultiInkComponent(list, &component);
    ASSERT_NE(record, 0);
    // A component read from a file that makes the Duo its own ink.
    ASSERT_EQ(SetTaggedRecordItem(list, record, 1, multi, 0), 0);
    EXPECT_EQ(ColorChanged(list, multi, kColorChangedValue), 1);
    // The Duo's chain points back at its own item.
    ColorTaggedItem* item = GetTaggedItem(list, record, 0);
    item->nextRecord = record;
    item->nextIndex = 0;
    EXPECT_EQ(FirstTaggedRecordOfColor(list, multi, MakeFourCharCode("NONE"), 0, -1, nullptr), 0);
    EXPECT_LE(CountMultiInkComponents(list, multi), 3) << "bounded by the items the list holds";
    EXPECT_EQ(ValidateColorList(list, true), 15);
}

TEST_F(ColourListTest, PackingKeepsIdsBelow240AndAtMost240Colours) {
    Handle packed = AllocateHandle(0);
    Handle empty = NewColorList();
    ASSERT_EQ(PackColorList(empty, packed), 1);
    ASSERT_EQ(GetHandleSize(packed), kPackedHeaderSize);
    EXPECT_EQ(DerefHandleAs<std::uint8_t>(packed)[0], 4);
    EXPECT_EQ(DerefHandleAs<std::uint8_t>(packed)[1], 0);
    DisposeColorList(empty);
    EXPECT_EQ(PackColorList(list, kNoHandle), 0);
    EXPECT_EQ(GetColorError(), kColorErrNullList);

    ColorId far = kNoColorId;
    while (far != 300) far = AddNewColor(list);
    ASSERT_EQ(SetColorName(list, 300, 0, "Far"), 1);
    ASSERT_EQ(PackColorList(list, packed), 1);
    std::uint8_t* bytes = DerefHandleAs<std::uint8_t>(packed);
    EXPECT_EQ(bytes[1], 240) << "291 colours, ids 0 to 239 packed";
    Handle back = UnpackColorList(packed);
    ASSERT_NE(back, kNoHandle);
    EXPECT_FALSE(IsColorInList(back, 300));
    EXPECT_TRUE(IsColorInList(back, 239));
    char name[64];
    GetColorName(back, 2, 0, sizeof name, name);
    EXPECT_STREQ(name, "Red");
    EXPECT_EQ(ValidateColorList(back, false), 0);
    DisposeColorList(back);

    // Two colours named alike (ignoring case) in an old table: both come
    // back, the later one without a name.
    {
        Handle twins = kNoHandle;
        ASSERT_EQ(CopyBytesToNewHandle(DerefHandle(packed), &twins, GetHandleSize(packed)), 0);
        auto* t = DerefHandleAs<char>(twins);
        const std::int32_t n = GetHandleSize(twins);
        bool renamed = false;
        for (std::int32_t i = kPackedHeaderSize; i + 6 <= n && !renamed; ++i)
            if (std::memcmp(t + i, "Black", 6) == 0) {
                std::memcpy(t + i, "GREEN", 5);
                renamed = true;
            }
        ASSERT_TRUE(renamed);
        Handle both = UnpackColorList(twins);
        ASSERT_NE(both, kNoHandle);
        char black[64], green[64];
        GetColorName(both, kColorBlack, 0, sizeof black, black);
        GetColorName(both, kColorGreen, 0, sizeof green, green);
        EXPECT_STREQ(black, "GREEN");
        EXPECT_STREQ(green, "");
        DisposeColorList(both);
        FreeHandle(twins);
    }

    // A table cut inside a record is refused, never read past its end.
    const std::int32_t full = GetHandleSize(packed);
    for (std::int32_t size : {kPackedHeaderSize + 10, kPackedHeaderSize + 55, full - 3}) {
        SCOPED_TRACE(size);
        Handle cut = kNoHandle;
        ASSERT_EQ(CopyBytesToNewHandle(DerefHandle(packed), &cut, size), 0);
        EXPECT_EQ(UnpackColorList(cut), kNoHandle);
        FreeHandle(cut);
    }
    FreeHandle(packed);
}

TEST_F(ColourListTest, AVersion0TableGrowsItsEntriesBeforeBecomingAList) {
    // One entry of 40 fixed bytes: id 9, CMYK magenta, the old model word 6
    // (CMYK once 4 is taken off) and the old separated byte at 38.
    std::vector<std::uint8_t> table(kPackedHeaderSize, 0);
    table[0] = 0;
    table[1] = 1;
    std::vector<std::uint8_t> entry(40, 0);
    entry[0] = 9;
    entry[10] = entry[11] = 0xFF;  // magenta at 65535
    entry[36] = 6;
    entry[38] = 1;
    table.insert(table.end(), entry.begin(), entry.end());
    for (char c : std::string("Teal")) table.push_back(static_cast<std::uint8_t>(c));
    table.push_back(0);
    table.push_back(0);
    Handle old = kNoHandle;
    ASSERT_EQ(CopyBytesToNewHandle(table.data(), &old, static_cast<std::int32_t>(table.size())), 0);
    UpgradeColorTable(old, false);
    ASSERT_EQ(std::memcmp(DerefHandle(old), "CLST", 4), 0);
    EXPECT_EQ(FindColorByName(old, "Teal", 0), 9);
    FourCharCode model = 0;
    char value[kColorValueSize] = {};
    ASSERT_EQ(GetColorValue(old, 9, 1, &model, value), 1);
    EXPECT_STREQ(value, "ZCMK!#!!");
    EXPECT_EQ(GetColorAttribute(old, 9, 2), 1u);
    FreeHandle(old);

    // Cut inside its name, a table is left as it was.
    Handle cut = kNoHandle;
    ASSERT_EQ(CopyBytesToNewHandle(table.data(), &cut, static_cast<std::int32_t>(table.size() - 4)), 0);
    UpgradeColorTable(cut, false);
    EXPECT_EQ(DerefHandleAs<std::uint8_t>(cut)[0], 0);
    EXPECT_EQ(GetHandleSize(cut), static_cast<std::int32_t>(table.size() - 4));
    FreeHandle(cut);
}

TEST_F(ColourListTest, AnOldColourTableBecomesAColourListInItsOwnHandle) {
    Handle packed = AllocateHandle(0);
    ASSERT_EQ(PackColorList(list, packed), 1);
    DerefHandleAs<std::uint8_t>(packed)[0] = 3;
    UpgradeColorTable(packed, false);
    ASSERT_GE(GetHandleSize(packed), 4);
    EXPECT_EQ(std::memcmp(DerefHandle(packed), "CLST", 4), 0);
    EXPECT_EQ(ValidateColorList(packed, false), 0);
    EXPECT_EQ(FindColorByName(packed, "Registration", 0), kColorRegistration);
    FreeHandle(packed);
}

}  // namespace

namespace {

TEST(ColourShade, DisplayColoursAreShadedTowardsWhite) {
    std::uint16_t rgb[3] = {65535, 0, 32768};
    EXPECT_EQ(ShadeDisplayRgb(rgb, 32768), 0);
    EXPECT_EQ(rgb[0], 65535);
    EXPECT_EQ(rgb[1], 32768);
    EXPECT_NEAR(rgb[2], 49152, 1);
    std::uint16_t full[3] = {1, 2, 3};
    ShadeDisplayRgb(full, 65535);
    EXPECT_EQ(full[2], 3);
    EXPECT_EQ(ShadeDisplayRgb(nullptr, 0), kColorErrNullOutput);
    EXPECT_EQ(GetColorError(), kColorErrNullOutput);
}

}  // namespace
