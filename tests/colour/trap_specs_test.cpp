// Traps of colour pairs: finding, setting and removing the
// records, what damaged records read as, the resolution of the codes
// against the trapping preferences, the texts shown, and the records in
// the other byte order.
#include "colour/trap_specs.h"

#include <gmock/gmock.h>

#include <cstring>
#include <string>
#include <vector>

#include "colour/colour_callbacks.h"
#include "colour/colour_models.h"
#include "colour/colour_tagged.h"
#include "colour/colour_validation.h"
#include "colour/item_trap.h"
#include "colour/trap_record_copy.h"
#include "model/preference_records.h"
#include "platform/measurement.h"
#include "tests/callback_subscriber.h"
#include "tests/colour/colour_fixture.h"

namespace {

constexpr Fixed kAuto = 0x24DD;  // the default Auto Amount, 0.144 pt
constexpr Fixed Pt(double points) { return static_cast<Fixed>(points * 65536.0 + (points < 0 ? -0.5 : 0.5)); }

MeasurementSettings PointsReader() {
    MeasurementSettings settings{kUnitInches, kUnitInches, kFixedOne, kFixedOne, kFixedOne, {}, false};
    for (auto& unit : settings.fieldUnits) unit = kUnitInches;
    settings.fieldUnits[112 - kUnitFieldFirst] = kUnitPoints;
    return settings;
}

struct TrapSpecsTest : ColourTest {
    void SetUp() override {
        ColourTest::SetUp();
        spot = NewNamed("Spot");
        // Trap values are shown in the unit of their field kind, points here.
        SetMeasurementSettingsReader(PointsReader);
    }
    void TearDown() override {
        SetMeasurementSettingsReader(nullptr);
        ColourTest::TearDown();
    }
    TrapSpecData Data(ColorId object, ColorId background, std::int32_t value, std::uint32_t flags = 0,
                      ColorId third = kTrapIndeterminate) {
        return TrapSpecData{object, background, third, value, flags};
    }
    std::uint16_t Set(ColorId object, ColorId background, std::int32_t value, std::uint32_t flags = 0,
                      ColorId third = kTrapIndeterminate) {
        const TrapSpecData data = Data(object, background, value, flags, third);
        return SetTrapSpec(list, &data);
    }
    // A record made by hand, as a file or a module could leave it.
    std::uint16_t Raw(FourCharCode type, std::vector<ColorId> keys, const void* data, std::int32_t size) {
        const std::uint16_t record =
            AddColorTaggedRecord(list, kColorCreatorProgram, type, static_cast<std::int16_t>(keys.size()));
        EXPECT_NE(record, 0);
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (!(keys[i] & kColorIdEndBit)) EXPECT_EQ(SetTaggedRecordItem(list, record, std::int16_t(i), keys[i], 0), 0);
        }
        EXPECT_EQ(SetTaggedRecordData(list, record, size, data), 1);
        return record;
    }
    std::int32_t Stored(std::uint16_t record) {
        TrapSpecData data{};
        EXPECT_EQ(GetTaggedRecordData(list, record, sizeof data, &data), 14);
        return data.value;
    }
    std::string Text(ColorId object, ColorId background, ColorId third = kTrapIndeterminate) {
        char text[128] = {};
        TrapValueText(list, object, background, third, sizeof text, text);
        return text;
    }
    ColorId spot = kNoColorId;
};

TEST_F(TrapSpecsTest, AThreeColourRecordAnswersOnlyForItsThirdColour) {
    const std::uint16_t pair = Set(kColorCyan, kColorMagenta, Pt(1));
    const std::uint16_t triple = Set(kColorCyan, kColorMagenta, Pt(2), 0, spot);
    ASSERT_NE(pair, 0);
    ASSERT_NE(triple, 0);
    EXPECT_NE(pair, triple) << "a third colour makes a record of its own beside the pair's";
    EXPECT_EQ(FindTrapRecord(list, kColorCyan, kColorMagenta, spot), triple);
    EXPECT_EQ(FindTrapRecord(list, kColorCyan, kColorMagenta), pair);
    EXPECT_EQ(FindTrapRecord(list, kColorCyan, kColorMagenta, kColorRed), pair) << "another third: the pair's";
    EXPECT_EQ(FindTrapRecord(list, kColorMagenta, kColorCyan), 0) << "the reverse direction has none";
    EXPECT_EQ(ResolveTrap(list, kColorCyan, kColorMagenta, spot, kResolveStored, nullptr), Pt(2));
    EXPECT_EQ(ResolveTrap(list, kColorCyan, kColorMagenta, kColorRed, kResolveStored, nullptr), Pt(1));

    // Removing the three-colour record leaves the pair's.
    EXPECT_EQ(Set(kColorCyan, kColorMagenta, kTrapDefault, 0, spot), triple);
    EXPECT_EQ(FindTrapRecord(list, kColorCyan, kColorMagenta, spot), pair);
    EXPECT_EQ(Stored(pair), Pt(1));
}

TEST_F(TrapSpecsTest, DefaultRemovesADependentRecordAndKeepsAnIndependentOne) {
    const std::uint16_t record = Set(kColorCyan, kColorYellow, kTrapOverprint);
    ASSERT_NE(record, 0);
    EXPECT_EQ(Set(kColorCyan, kColorYellow, kTrapKnockoutSpec), record) << "an update keeps the record";
    EXPECT_EQ(Stored(record), kTrapKnockoutSpec);
    EXPECT_EQ(Set(kColorCyan, kColorYellow, kTrapDefault), record) << "the id of the record removed";
    EXPECT_EQ(FindTrapRecord(list, kColorCyan, kColorYellow), 0);

    const std::uint16_t kept = Set(kColorCyan, kColorYellow, kTrapDefault, kTrapSpecIndependent);
    ASSERT_NE(kept, 0);
    EXPECT_EQ(FindTrapRecord(list, kColorCyan, kColorYellow), kept);
    EXPECT_EQ(Stored(kept), kTrapDefault);
    bool specified = true;
    ResolveTrap(list, kColorCyan, kColorYellow, kTrapIndeterminate, kResolveStored, &specified);
    EXPECT_FALSE(specified) << "a record holding Default specifies nothing";
}

TEST_F(TrapSpecsTest, SetTrapSpecRefusesWhatItCannotStore) {
    struct Case {
        const char* what;
        TrapSpecData data;
        std::uint16_t error;
    } cases[] = {
        {"an unknown object", Data(77, kColorCyan, Pt(1)), kTrapErrorUnknownColor},
        {"an unknown background", Data(kColorCyan, 77, Pt(1)), kTrapErrorUnknownColor},
        {"a separated third colour", Data(kColorCyan, kColorMagenta, Pt(1), 0, kColorYellow), kTrapErrorThirdColor},
        {"registration as the third", Data(kColorCyan, kColorMagenta, Pt(1), 0, kColorRegistration),
         kTrapErrorThirdColor},
        {"37 points", Data(kColorCyan, kColorMagenta, Pt(37)), kTrapErrorValue},
        {"a dialog's mixed value", Data(kColorCyan, kColorMagenta, kTrapMixedValue), kTrapErrorValue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SetTrapSpec(list, &c.data), 0);
        EXPECT_EQ(GetTrapError(), c.error);
        EXPECT_EQ(FindTrapRecord(list, c.data.object, c.data.background, c.data.third), 0);
    }
    // Made directly, a record naming a colour the list lacks is not kept.
    const std::int64_t items = CountAllTaggedItems(list);
    for (const TrapSpecData& data : {Data(77, kColorCyan, Pt(1)), Data(kColorCyan, 77, Pt(1))}) {
        EXPECT_EQ(CreateTrapRecord(list, &data), 0);
        EXPECT_EQ(GetTrapError(), kTrapErrorCreate);
    }
    EXPECT_EQ(CountAllTaggedItems(list), items);
    // An indeterminate background is a pair of its own, its item no colour.
    const std::uint16_t record = Set(kColorCyan, kTrapIndeterminate, Pt(0.5));
    ASSERT_NE(record, 0);
    ColorId key = 0;
    ASSERT_EQ(GetTaggedRecordItem(list, record, 1, &key, nullptr), 1);
    EXPECT_EQ(key, kNoColorId);
    EXPECT_EQ(FindTrapRecord(list, kColorCyan, kTrapIndeterminate), record);
}

TEST_F(TrapSpecsTest, UpdateWritesOnlyARecordWhoseColoursAreTheData) {
    const std::uint16_t record = Set(kColorCyan, kColorMagenta, Pt(1));
    TrapSpecData other = Data(kColorCyan, kColorYellow, Pt(3));
    EXPECT_EQ(UpdateTrapRecord(list, record, &other), 0);
    EXPECT_EQ(GetTrapError(), kTrapErrorKeys);
    EXPECT_EQ(Stored(record), Pt(1));
    EXPECT_EQ(UpdateTrapRecord(list, 0, &other), 0);
    EXPECT_EQ(GetTrapError(), kTrapErrorNoRecord);

    // Data that cannot be read: the colour items still decide.
    const std::uint8_t shortData[6] = {};
    const std::uint16_t damaged = Raw(kTrapSpecType, {kColorCyan, kColorGreen}, shortData, sizeof shortData);
    EXPECT_EQ(UpdateTrapRecord(list, damaged, &other), 0) << "keys unlike the data";
    EXPECT_EQ(GetTrapError(), kTrapErrorKeys);
    EXPECT_EQ(GetTaggedRecordData(list, damaged, 0, nullptr), 6) << "nothing was written";
    const TrapSpecData mended = Data(kColorCyan, kColorGreen, Pt(2));
    EXPECT_EQ(UpdateTrapRecord(list, damaged, &mended), 1);
    EXPECT_EQ(Stored(damaged), Pt(2));

    // Not a trap record at all: a Multi-Ink component keeps its data.
    const ColorId multi = NewNamed("Duo");
    ASSERT_EQ(SetColorKind(list, multi, kColorKindMultiInk), 1);
    MultiInkComponent component{multi, spot, 0x8000, {}};
    const std::uint16_t ink = AddMultiInkComponent(list, &component);
    ASSERT_NE(ink, 0);
    const TrapSpecData over = Data(multi, spot, Pt(1));
    EXPECT_EQ(UpdateTrapRecord(list, ink, &over), 0);
    EXPECT_EQ(GetTrapError(), kTrapErrorNoRecord);
    EXPECT_EQ(DeleteTrapRecord(list, ink), 0);
    EXPECT_EQ(CountMultiInkComponents(list, multi), 1);
}

// A damaged record is no pair trap: it reads as Default and the pair
// takes the automatic trap.
TEST_F(TrapSpecsTest, DamagedRecordsReadAsDefault) {
    const TrapSpecData good = Data(kColorCyan, kColorMagenta, Pt(1));
    const TrapSpecData unlike = Data(kColorCyan, kColorYellow, Pt(1));
    const TrapSpecData beyond = Data(kColorCyan, kColorMagenta, 0x240001);
    std::uint8_t longer[20] = {};
    std::memcpy(longer, &good, sizeof good);
    struct Case {
        const char* what;
        const void* data;
        std::int32_t size;
    } cases[] = {
        {"ten bytes", &good, 10},
        {"twenty bytes", longer, sizeof longer},
        {"keys unlike the data", &unlike, sizeof unlike},
        {"a value beyond 36 points", &beyond, sizeof beyond},
    };
    const std::int32_t automatic = ResolveTrap(list, kColorCyan, kColorMagenta, kTrapIndeterminate, kResolveNumeric, nullptr);
    const std::string automaticText = Text(kColorCyan, kColorMagenta);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint16_t record = Raw(kTrapSpecType, {kColorCyan, kColorMagenta}, c.data, c.size);
        EXPECT_EQ(FindTrapRecord(list, kColorCyan, kColorMagenta), record);
        TrapSpecData read{};
        ASSERT_TRUE(ReadTrapRecord(list, record, &read));
        EXPECT_EQ(+read.value, kTrapDefault);
        EXPECT_EQ(+read.object, kColorCyan);
        EXPECT_EQ(+read.background, kColorMagenta);
        bool specified = true;
        EXPECT_EQ(ResolveTrap(list, kColorCyan, kColorMagenta, kTrapIndeterminate, kResolveNumeric, &specified), automatic);
        EXPECT_FALSE(specified);
        EXPECT_EQ(Text(kColorCyan, kColorMagenta), automaticText);
        EXPECT_EQ(GetSpecifiedTrap(list, kColorCyan, kFixedOne, kColorMagenta, kFixedOne), kTrapDefault)
            << "the trap engine ignores it too";
        DeleteTaggedRecord(list, record);
    }
    EXPECT_FALSE(ReadTrapRecord(list, 0, nullptr));
    EXPECT_EQ(GetTrapError(), kTrapErrorNoRecord);
}

TEST_F(TrapSpecsTest, ResolutionOfTheCodes) {
    struct Case {
        std::int32_t stored;
        std::int32_t symbolic, numeric;
        const char* text;
    } cases[] = {
        {kTrapAutoPlus, kTrapAutoPlus, kAuto, "0.144 pt*"},
        {kTrapAutoMinus, kTrapAutoMinus, -kAuto, "-0.144 pt*"},
        {kTrapKnockoutSpec, kTrapKnockoutSpec, 0, "Knockout*"},
        {kTrapOverprint, kTrapOverprint, kTrapOverprint, "Overprint*"},
        {0x240000, 0x240000, 0x240000, "36 pt*"},
        {-0x8000, -0x8000, -0x8000, "-0.5 pt*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_NE(Set(kColorCyan, kColorMagenta, c.stored), 0);
        bool specified = false;
        EXPECT_EQ(ResolveTrap(list, kColorCyan, kColorMagenta, kTrapIndeterminate, kResolveStored, &specified), c.stored);
        EXPECT_TRUE(specified);
        EXPECT_EQ(ResolveTrap(list, kColorCyan, kColorMagenta, kTrapIndeterminate, kResolveSymbolic, nullptr), c.symbolic);
        EXPECT_EQ(ResolveTrap(list, kColorCyan, kColorMagenta, kTrapIndeterminate, kResolveNumeric, nullptr), c.numeric);
        EXPECT_EQ(Text(kColorCyan, kColorMagenta), c.text);
    }
}

TEST_F(TrapSpecsTest, PairsWithoutARecordTakeTheAutomaticTrap) {
    // White knocks out of whatever it lies on.
    EXPECT_EQ(ResolveTrap(list, kColorWhite, kColorCyan, kTrapIndeterminate, kResolveSymbolic, nullptr), kTrapKnockoutSpec);
    EXPECT_EQ(Text(kColorWhite, kColorCyan), "Knockout");
    // Solid black overprints.
    EXPECT_EQ(ResolveTrap(list, kColorBlack, kColorCyan, kTrapIndeterminate, kResolveSymbolic, nullptr), kTrapOverprint);
    EXPECT_EQ(Text(kColorBlack, kColorCyan), "Overprint");
    // The lighter colour spreads, the darker chokes.
    EXPECT_EQ(ResolveTrap(list, kColorYellow, kColorBlue, kTrapIndeterminate, kResolveSymbolic, nullptr), kTrapAutoPlus);
    EXPECT_EQ(ResolveTrap(list, kColorBlue, kColorYellow, kTrapIndeterminate, kResolveSymbolic, nullptr), kTrapAutoMinus);
    const std::int32_t spread = ResolveTrap(list, kColorYellow, kColorBlue, kTrapIndeterminate, kResolveNumeric, nullptr);
    EXPECT_GT(spread, 0);
    EXPECT_LE(spread, kAuto);
    // An indeterminate background: the indeterminate amount.
    EXPECT_EQ(ResolveTrap(list, kColorCyan, kTrapIndeterminate, kTrapIndeterminate, kResolveSymbolic, nullptr),
              kTrapIndetValue);
    EXPECT_EQ(ResolveTrap(list, kColorCyan, kTrapIndeterminate, kTrapIndeterminate, kResolveNumeric, nullptr), kAuto);
    EXPECT_EQ(Text(kColorCyan, kTrapIndeterminate), "0.144 pt");
    // The automatic trap does not read the records, nor leave the trap state changed.
    Set(kColorYellow, kColorBlue, kTrapOverprint);
    GetTrapState().flags = 0x5A;
    EXPECT_EQ(ComputeDefaultTrap(list, kColorYellow, kFixedOne, kColorBlue, kFixedOne), spread);
    EXPECT_EQ(GetTrapState().flags, 0x5Au);
}

// The preferences' amounts are shown as they are; one past 36 points is no
// distance the texts show.
TEST_F(TrapSpecsTest, AnAmountPast36PointsShowsNoText) {
    ASSERT_TRUE(LoadDefaultDocumentPreferences());
    SetMeasurementSettingsReader(PointsReader);
    auto* record = reinterpret_cast<std::uint8_t*>(GetDefaultDocumentPreferences());
    ASSERT_NE(record, nullptr);
    Fixed kept = 0;
    std::memcpy(&kept, record + 240, 4);
    for (const auto& [amount, text] : {std::pair<Fixed, const char*>{0x240000, "36 pt"}, {0x240001, ""}}) {
        std::memcpy(record + 240, &amount, 4);
        EXPECT_EQ(Text(kColorCyan, kTrapIndeterminate), text);
    }
    std::memcpy(record + 240, &kept, 4);
    ForgetPreferenceRecords();
}

TEST_F(TrapSpecsTest, ATextIsCutToTheRoomGiven) {
    Set(kColorCyan, kColorMagenta, kTrapOverprint);
    char text[5] = {'x', 'x', 'x', 'x', 'x'};
    EXPECT_EQ(TrapValueText(list, kColorCyan, kColorMagenta, kTrapIndeterminate, sizeof text, text), 4);
    EXPECT_STREQ(text, "Over");
    EXPECT_EQ(TrapValueText(list, kColorCyan, kColorMagenta, kTrapIndeterminate, 0, text), 0);
}

// The byte-order handler, as the colour list's reader offers a payload.
struct SwapCase {
    const char* what;
    FourCharCode creator, type;
    std::uint32_t size;
    std::uint8_t handled;
    bool swapped;
};

TEST_F(TrapSpecsTest, TheByteOrderHandlerSwapsTrapRecordsOnce) {
    const SwapCase cases[] = {
        {"a pair's record", kColorCreatorProgram, kTrapSpecType, 14, 0, true},
        {"a three-colour record", kColorCreatorProgram, kTrapSpecThirdType, 14, 0, true},
        {"already swapped by another", kColorCreatorProgram, kTrapSpecType, 14, 1, false},
        {"another creator", MakeFourCharCode("ABCD"), kTrapSpecType, 14, 0, false},
        {"another type", kColorCreatorProgram, MakeFourCharCode("CPYR"), 14, 0, false},
        {"ten bytes", kColorCreatorProgram, kTrapSpecType, 10, 0, false},
        {"twenty bytes", kColorCreatorProgram, kTrapSpecType, 20, 0, false},
    };
    const std::uint8_t native[14] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    const std::uint8_t other[14] = {2, 1, 4, 3, 6, 5, 10, 9, 8, 7, 14, 13, 12, 11};
    for (const SwapCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::uint8_t payload[14];
        std::memcpy(payload, native, sizeof payload);
        ColorCallbackRecord offer;
        InitColorCallbackRecord(&offer, kCallbackSwapTaggedData, list, kNoColorId, 0);
        offer.handled = c.handled;
        offer.args[0] = c.creator;
        offer.args[1] = c.type;
        offer.args[2] = ColorRequestPointer(payload);
        offer.args[3] = c.size;
        EXPECT_EQ(SwapTrapRecord(&offer), 0u);
        EXPECT_EQ(std::memcmp(payload, c.swapped ? other : native, sizeof payload), 0);
        EXPECT_EQ(offer.handled, c.swapped ? 1 : c.handled);
    }
}

TEST_F(TrapSpecsTest, AListInTheOtherByteOrderKeepsItsTrapRecords) {
    test_callbacks::StartHost();
    test_callbacks::Subscribe(kCallbackSwapTaggedData, SwapTrapRecord, kSwapTrapRecordOrder);
    const std::uint16_t pair = Set(kColorCyan, kColorMagenta, -Pt(0.5), kTrapSpecIndependent);
    const std::uint16_t triple = Set(kColorCyan, kColorMagenta, kTrapAutoPlus, 0, spot);
    ASSERT_TRUE(PrepareLoadedColorList(list));
    ASSERT_TRUE(ConvertColorListToOtherByteOrder(list));
    ASSERT_TRUE(PrepareLoadedColorList(list));
    TrapSpecData read{};
    ASSERT_TRUE(ReadTrapRecord(list, pair, &read));
    EXPECT_EQ(+read.value, -Pt(0.5));
    EXPECT_EQ(+read.flags, kTrapSpecIndependent);
    ASSERT_TRUE(ReadTrapRecord(list, triple, &read));
    EXPECT_EQ(+read.third, spot);
    EXPECT_EQ(+read.value, kTrapAutoPlus);

    // Written in the other order, the record's bytes are that order's: read
    // back without the handler they are no longer this order's values.
    ASSERT_TRUE(ConvertColorListToOtherByteOrder(list));
    test_callbacks::StopHost();
    ASSERT_TRUE(PrepareLoadedColorList(list));
    TrapSpecData raw{};
    ASSERT_EQ(GetTaggedRecordData(list, pair, sizeof raw, &raw), 14);
    EXPECT_EQ(+raw.flags, 0x01000000u);
    EXPECT_EQ(+raw.object, kColorCyan << 8);
}

// The trap tables of an older document: a colour table (a 34-byte header,
// then per colour its id, the index of its first trap entry at bytes 48-49
// and its name from byte 50) and 10-byte trap entries chained by index.
struct OldTrapTables {
    struct Trap {
        std::uint16_t flags;
        std::int32_t value;
        std::uint8_t background;
        std::int16_t next;
    };
    std::vector<std::uint8_t> table = std::vector<std::uint8_t>(34, 0);
    std::vector<std::uint8_t> traps;
    void Colour(std::uint8_t id, std::int16_t firstTrap, const std::string& name) {
        std::vector<std::uint8_t> entry(50, 0);
        entry[0] = id;
        std::memcpy(entry.data() + 48, &firstTrap, 2);
        entry.insert(entry.end(), name.begin(), name.end());
        entry.resize(50 + ((name.size() + 2) & ~std::size_t{1}), 0);
        table.insert(table.end(), entry.begin(), entry.end());
    }
    void Add(const Trap& trap) {
        std::uint8_t bytes[10] = {};
        std::memcpy(bytes, &trap.flags, 2);
        std::memcpy(bytes + 2, &trap.value, 4);
        bytes[6] = trap.background;
        std::memcpy(bytes + 8, &trap.next, 2);
        traps.insert(traps.end(), bytes, bytes + 10);
    }
    std::int16_t Import(Handle list) {
        Handle colours = kNoHandle, entries = kNoHandle;
        EXPECT_EQ(CopyBytesToNewHandle(table.data(), &colours, static_cast<std::int32_t>(table.size())), 0);
        EXPECT_EQ(CopyBytesToNewHandle(traps.data(), &entries, static_cast<std::int32_t>(traps.size())), 0);
        const std::int16_t result = ImportOldTrapSpecs(list, colours, entries);
        FreeHandle(colours);
        FreeHandle(entries);
        return result;
    }
};

struct OldTrapTablesTest : TrapSpecsTest {
    // The data of every pair record of the object colour.
    std::vector<TrapSpecData> Records(ColorId object) {
        std::vector<TrapSpecData> found;
        std::int16_t index = -1;
        for (std::uint16_t record =
                 FirstTaggedRecordOfColor(list, object, kColorCreatorProgram, kTrapSpecType, 0, &index);
             record != 0;
             record = NextTaggedRecordOfColor(list, record, index, kColorCreatorProgram, kTrapSpecType, 0, &index)) {
            TrapSpecData data{};
            EXPECT_TRUE(ReadTrapRecord(list, record, &data));
            found.push_back(data);
        }
        return found;
    }
};

TEST_F(OldTrapTablesTest, EveryTrapEntryBecomesAnIndependentRecord) {
    OldTrapTables old;
    // The header's byte 1 counts one colour; the list's colours decide.
    old.table[1] = 1;
    old.Colour(kColorCyan, 0, "Cyan");
    old.Colour(kColorYellow, 3, "Yellow");
    old.Colour(kColorRed, -1, "Red");
    old.Add({0, Pt(1), kColorMagenta, 1});
    old.Add({0x2, Pt(3), 255, 2});  // bit 1: overprint, whatever the value
    // The same background again: a record of its own beside the first.
    old.Add({0, Pt(2), kColorMagenta, -1});
    old.Add({0, -Pt(0.5), kColorBlack, -1});
    ASSERT_EQ(old.Import(list), 1);

    const std::vector<TrapSpecData> cyan = Records(kColorCyan);
    ASSERT_EQ(cyan.size(), 3u);
    std::vector<std::int32_t> onMagenta;
    for (const TrapSpecData& data : cyan) {
        EXPECT_EQ(+data.object, kColorCyan);
        EXPECT_EQ(+data.third, kTrapIndeterminate);
        EXPECT_EQ(+data.flags, kTrapSpecIndependent);
        if (data.background == kColorMagenta) onMagenta.push_back(+data.value);
        else {
            EXPECT_EQ(+data.background, kTrapIndeterminate) << "255 is the indeterminate background";
            EXPECT_EQ(+data.value, kTrapOverprint);
        }
    }
    EXPECT_THAT(onMagenta, ::testing::UnorderedElementsAre(Pt(1), Pt(2)));

    const std::vector<TrapSpecData> yellow = Records(kColorYellow);
    ASSERT_EQ(yellow.size(), 1u) << "the second colour of the table is read too";
    EXPECT_EQ(+yellow[0].background, kColorBlack);
    EXPECT_EQ(+yellow[0].value, -Pt(0.5));
    EXPECT_EQ(+yellow[0].flags, kTrapSpecIndependent);
    EXPECT_TRUE(Records(kColorRed).empty());
}

TEST_F(OldTrapTablesTest, TheTableIsReadForAsManyColoursAsTheListHas) {
    const std::int32_t colours = CountColors(list, kWalkAll);
    ASSERT_GT(colours, 2);
    OldTrapTables old;
    old.table[1] = 200;
    old.Add({0, Pt(1), kColorMagenta, -1});
    // Entries past the list's count are not read, though the header counts them.
    for (std::int32_t i = 0; i < colours; ++i) old.Colour(kColorRed, -1, "Red");
    old.Colour(kColorCyan, 0, "Cyan");
    ASSERT_EQ(old.Import(list), 1);
    EXPECT_TRUE(Records(kColorCyan).empty());

    // A table shorter than the list ends the walk at its last whole entry.
    OldTrapTables shortTable;
    shortTable.Add({0, Pt(1), kColorMagenta, -1});
    shortTable.Colour(kColorCyan, 0, "Cyan");
    shortTable.Colour(kColorYellow, 0, "Yel");
    shortTable.table.resize(shortTable.table.size() - 3);  // the second name loses its end
    ASSERT_EQ(shortTable.Import(list), 1);
    EXPECT_EQ(Records(kColorCyan).size(), 1u);
    EXPECT_TRUE(Records(kColorYellow).empty());
}

TEST_F(OldTrapTablesTest, BadEntriesAreLeftOutAndTheRestKept) {
    OldTrapTables old;
    old.Colour(kColorCyan, 0, "Cyan");
    old.Colour(200, 1, "Gone");  // no such colour in the list
    old.Add({0, Pt(2), kColorBlack, 2});
    old.Add({0, Pt(1), kColorMagenta, -1});
    old.Add({0, Pt(40), kColorMagenta, 3});  // past 36 points and no code
    old.Add({0, Pt(1), 201, 0});   // a background the list lacks; loops back to the start
    ASSERT_EQ(old.Import(list), 1);
    const std::vector<TrapSpecData> cyan = Records(kColorCyan);
    ASSERT_EQ(cyan.size(), 1u) << "a chain's loop ends it: no entry is read twice";
    EXPECT_EQ(+cyan[0].background, kColorBlack);
    EXPECT_EQ(+cyan[0].value, Pt(2));
    EXPECT_EQ(FindTrapRecord(list, kColorCyan, kColorMagenta), 0);

    Handle table = kNoHandle;
    ASSERT_EQ(CopyBytesToNewHandle(old.table.data(), &table, static_cast<std::int32_t>(old.table.size())), 0);
    EXPECT_EQ(ImportOldTrapSpecs(list, table, kNoHandle), 0) << "no trap entries";
    FreeHandle(table);
}

}  // namespace
