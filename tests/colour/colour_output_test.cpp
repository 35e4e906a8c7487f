#include "colour/colour_output.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <algorithm>
#include <vector>

#include "colour/colour_copy.h"
#include "colour/colour_entries.h"
#include "colour/colour_info.h"
#include "colour/colour_tagged.h"
#include "colour/value_conversion.h"
#include "conversion_fixture.h"
#include "platform/record_pool.h"
#include "tests/callback_subscriber.h"

namespace {

class ColourOutputTest : public ConversionFixture {
protected:
    void SetUp() override {
        ConversionFixture::SetUp();
        list = BuildDefaultColorList();
        ASSERT_NE(list, kNoHandle);
    }
    void TearDown() override {
        DisposeColorList(list);
        ConversionFixture::TearDown();
    }
    ColorId NewColor(const char* name, FourCharCode model, std::vector<std::uint16_t> values, bool spot) {
        const ColorId id = AddNewColor(list);
        EXPECT_EQ(SetColorName(list, id, 0, name), 1);
        char value[256];
        EncodeModelValueString(model, values.data(), value);
        EXPECT_EQ(SetColorValue(list, id, 1, model, value), 1);
        SetColorAttribute(list, id, 1, spot ? 1 : 0);
        ColorChanged(list, id, kColorChangedValue);
        return id;
    }
    ColorId MultiInk(const char* name, std::vector<std::pair<ColorId, std::uint32_t>> inks) {
        const ColorId id = AddNewColor(list);
        SetColorName(list, id, 0, name);
        EXPECT_EQ(SetColorKind(list, id, kColorKindMultiInk), 1);
        for (auto [ink, shade] : inks) {
            MultiInkComponent c{};
            c.color = id;
            c.ink = ink;
            c.shade = shade;
            EXPECT_NE(AddMultiInkComponent(list, &c), 0);
        }
        return id;
    }
    struct Plate {
        FourCharCode model = 0;
        std::uint16_t values[8] = {};
        std::vector<SpotListEntry> spots;
        std::uint16_t count = 0;
    };
    Plate Separate(ColorId id, std::int32_t shade, std::uint32_t mode, ColorId plate) {
        Plate p;
        Handle spots = AllocateHandleClear(16);
        EXPECT_EQ(GetSeparationValue(list, id, shade, mode, plate, &p.model, p.values, spots), 1);
        const auto* bytes = DerefHandleAs<std::uint8_t>(spots);
        std::memcpy(&p.count, bytes, 2);
        if (p.count != kSpotOnEveryPlate)
            for (std::uint16_t i = 0; i < p.count; ++i) {
                SpotListEntry e;
                std::memcpy(&e, bytes + 16 + 4 * i, 4);
                p.spots.push_back(e);
            }
        DisposeHandleAndClear(&spots);
        return p;
    }
    // A process ink of CMYK: the plate of one component.
    ColorId ProcessInk(const char* name, std::int32_t component) {
        std::vector<std::uint16_t> values(4, 0);
        values[static_cast<std::size_t>(component)] = 65535;
        const ColorId id = NewColor(name, kModelCmyk, values, false);
        GetColorEntryRecord(list, LookupColorEntry(list, id))->flags = kColorFlagFixed | kColorFlagProcessInk;
        return id;
    }
    Handle list = kNoHandle;
};

TEST_F(ColourOutputTest, RegistrationPrintsOnEveryPlate) {
    const Plate single = Separate(kColorRegistration, 40000, kPurposeSeparation, kColorCyan);
    EXPECT_EQ(single.model, kModelGray);
    EXPECT_EQ(single.values[0], 40000);
    const Plate composite = Separate(kColorRegistration, 40000, kPurposeSeparation, kCompositePlate);
    EXPECT_EQ(composite.count, 0xFFFF);
}

// A list without process inks keeps the process plates under the default
// colours' ids: each takes its own ink of a CMYK colour.
TEST_F(ColourOutputTest, TheDefaultProcessColoursNameTheirPlatesInAListWithoutProcessInks) {
    const ColorId green = NewColor("Leaf", kModelCmyk, {40000, 0, 65535, 10000}, false);
    const struct {
        ColorId plate;
        std::uint16_t ink;
    } plates[] = {{kColorCyan, 40000}, {kColorMagenta, 0}, {kColorYellow, 65535}, {kColorBlack, 10000}};
    for (const auto& p : plates) {
        SCOPED_TRACE(p.plate);
        const Plate plate = Separate(green, 65535, kPurposeSeparation | kPurposeProcessDevice, p.plate);
        EXPECT_EQ(plate.model, kModelGray);
        EXPECT_NEAR(plate.values[0], p.ink, 1);
    }
    EXPECT_EQ(Separate(green, 65535, kPurposeSeparation | kPurposeProcessDevice, kColorRed).values[0], 0)
        << "not a process plate";
}

TEST_F(ColourOutputTest, ASpotColourPrintsOnlyOnItsOwnPlateUnlessConverted) {
    const ColorId spot = NewColor("Spot Orange", kModelRgb, {65535, 32768, 0}, true);
    EXPECT_EQ(Separate(spot, 32768, kPurposeSeparation, spot).values[0], 32768);
    EXPECT_EQ(Separate(spot, 32768, kPurposeSeparation, kColorCyan).values[0], 0);
    const Plate composite = Separate(spot, 32768, kPurposeSeparation, kCompositePlate);
    ASSERT_EQ(composite.count, 1);
    EXPECT_EQ(composite.spots[0].id, spot);
    EXPECT_EQ(composite.spots[0].shade, 32768);
    // Converted into the process inks: the magenta plate carries some.
    const ColorId magenta = ProcessInk("Process Magenta", 1);
    const Plate converted = Separate(spot, 32768, kPurposeSeparation | kPurposeConvertSpots, magenta);
    EXPECT_GT(converted.values[0], 0);
    EXPECT_EQ(Separate(spot, 32768, kPurposeSeparation | kPurposeConvertSpots, spot).values[0], 0);
}

TEST_F(ColourOutputTest, MultiInkColoursSeparateIntoProcessSumsAndReversedSpots) {
    const ColorId cyan = ProcessInk("Process Cyan", 0);
    const ColorId spotA = NewColor("Spot A", kModelRgb, {65535, 0, 0}, true);
    const ColorId spotB = NewColor("Spot B", kModelRgb, {0, 0, 65535}, true);
    const ColorId mixed = MultiInk("Mixed", {{cyan, 0x10000}, {spotA, 0x8000}});
    const Plate composite = Separate(mixed, 65535, kPurposeSeparation, kCompositePlate);
    EXPECT_EQ(composite.model, kModelCmyk);
    EXPECT_EQ(composite.values[0], 65535);
    EXPECT_EQ(composite.values[1], 0);
    ASSERT_EQ(composite.count, 1);
    EXPECT_EQ(composite.spots[0].id, spotA);
    EXPECT_EQ(composite.spots[0].shade, 32768);
    EXPECT_EQ(Separate(mixed, 65535, kPurposeSeparation, cyan).values[0], 65535);
    EXPECT_EQ(Separate(mixed, 65535, kPurposeSeparation, spotA).values[0], 32768);
    const ColorId twoSpots = MultiInk("Two spots", {{spotA, 0x10000}, {spotB, 0x4000}});
    const Plate both = Separate(twoSpots, 65535, kPurposeSeparation, kCompositePlate);
    ASSERT_EQ(both.count, 2);
    EXPECT_EQ(both.spots[0].id, spotB);
    EXPECT_EQ(both.spots[1].id, spotA);
    // One spot ink at full strength resolves to that ink; at half it does not.
    ColorOutputDescription d;
    const ColorId full = MultiInk("Full", {{spotA, 0x10000}});
    ASSERT_EQ(ResolveColorForOutput(list, full, &d), 1);
    EXPECT_EQ(d.effective, spotA);
    EXPECT_EQ(d.spot, 1);
    const ColorId half = MultiInk("Half", {{spotA, 0x8000}});
    EXPECT_EQ(ResolveColorForOutput(list, half, &d), 0);
}

// Colours that cannot be output as one colour still show and measure: one
// spot ink at half strength as its screen colour at half, spot inks mixed
// with process inks as a multiplicative mix flagged approximate.
TEST_F(ColourOutputTest, MeasuredValuesOfMultiInkColours) {
    const ColorId spot = NewColor("Spot Green", kModelRgb, {0, 65535, 0}, true);
    const ColorId half = MultiInk("Half green", {{spot, 0x8000}});
    std::uint16_t shown[3], expected[3] = {0, 65535, 0}, lab[3];
    ShadeRgb(expected, 32767);
    RgbToLab(expected, lab);
    FourCharCode model = 0;
    char value[256] = {};
    ASSERT_EQ(GetColorValueForModel(list, half, kModelRgb, &model, value), 1);
    EXPECT_EQ(model, kModelLab);
    std::uint16_t measured[3];
    ASSERT_TRUE(DecodeModelValueString(kModelLab, value, measured));
    EXPECT_EQ(std::vector<std::uint16_t>(measured, measured + 3), std::vector<std::uint16_t>(lab, lab + 3));
    GetColorDisplayRgb(list, half, 65535, shown);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(shown[i], expected[i], 600) << i;

    const ColorId cyan = ProcessInk("Process Cyan", 0);
    const ColorId spotB = NewColor("Spot Blue", kModelRgb, {0, 0, 65535}, true);
    const ColorId three = MultiInk("Three", {{cyan, 0x10000}, {spot, 0x10000}, {spotB, 0x8000}});
    EXPECT_NE(GetColorAttribute(list, three, 109), 0u) << "approximate swatch";
    ColorTrapRecord trap{};
    GetColorTrapRecord(list, three, &trap);
    EXPECT_EQ(trap.darkness, 0xFFFF0000u);
    const ColorId two = MultiInk("Two", {{cyan, 0x10000}, {spot, 0x10000}});
    EXPECT_EQ(GetColorAttribute(list, two, 109), 0u);
}

// Conversions as a module watching callback 288 sees them, not handling any.
struct SeenConversion {
    FourCharCode from, to;
    std::uint32_t fromPurpose, toPurpose;
};
std::vector<SeenConversion> gConversions;
std::uint32_t WatchConversion(void* record) {
    const auto* r = static_cast<const ConvertValueCallbackRecord*>(record);
    gConversions.push_back({r->sourceModel, r->targetModel, r->sourcePurpose, r->targetPurpose});
    return 0;
}

TEST_F(ColourOutputTest, AMixOfInksIsMeasuredFromItsScreenColour) {
    const ColorId cyan = ProcessInk("Process Cyan", 0);
    const ColorId spot = NewColor("Spot Green", kModelRgb, {0, 65535, 0}, true);
    test_callbacks::Subscribe(kCallbackConvertValue, WatchConversion);
    gConversions.clear();
    MultiInk("Mix", {{cyan, 0x10000}, {spot, 0x8000}});
    test_callbacks::StopHost();
    // The last measurement is the one of both inks.
    const SeenConversion* last = nullptr;
    for (const SeenConversion& c : gConversions)
        if (c.to == kModelLab) last = &c;
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->from, kModelRgb);
    EXPECT_EQ(last->fromPurpose, kPurposeInkMixing) << "the mix is a screen colour of inks";
    EXPECT_EQ(last->toPurpose, kPurposeDefined);
}

TEST_F(ColourOutputTest, TheDisplayCacheHoldsUntilTheChangeCounterMoves) {
    const ColorId id = NewColor("Teal", kModelRgb, {0, 40000, 40000}, false);
    std::uint16_t rgb[3];
    ASSERT_EQ(GetColorDisplayRgb(list, id, 65535, rgb), 1);
    EXPECT_EQ(rgb[1], 40000);
    ColorEntry* entry = nullptr;
    LookupColorEntry(list, id, &entry);
    ASSERT_NE(entry->displayId, 0);
    // Overwrite the cached colour: while it is fresh, it is what comes back.
    std::int32_t offset = 0;
    ASSERT_GE(PoolGetTypedRecordSize(list, entry->displayId, kColorDisplayType, &offset), 36);
    std::uint16_t marked = 1234;
    std::memcpy(static_cast<std::uint8_t*>(DerefHandle(list)) + offset + 12, &marked, 2);
    GetColorDisplayRgb(list, id, 65535, rgb);
    EXPECT_EQ(rgb[0], 1234);
    GetColorDisplayRgb(list, id, 32768, rgb);
    EXPECT_EQ(rgb[2], 52767);  // shaded from the cached value
    IncrementColorListChangeCount(list);
    GetColorDisplayRgb(list, id, 65535, rgb);
    EXPECT_EQ(rgb[0], 0);
    EXPECT_EQ(GetColorDisplayRgb(list, id, 65535, nullptr), 0);
    EXPECT_EQ(GetColorError(), kColorErrNullOutput);
}

// The walk over a list's display colours gives, colour by colour, what the
// walk by id with GetColorDisplayRgb and GetColorName gives: fresh and stale
// display caches, long names, process inks, hidden and deleted colours, and a
// module listening for names (then every name is asked for).
struct ShownColour {
    ColorId id;
    std::uint16_t rgb[3];
    std::string name;
    bool operator==(const ShownColour& o) const {
        return id == o.id && std::equal(rgb, rgb + 3, o.rgb) && name == o.name;
    }
};
std::int32_t gNamesAsked = 0;
std::uint32_t CountNameRequest(void*) {
    ++gNamesAsked;
    return 0;
}

TEST_F(ColourOutputTest, TheDisplayWalkGivesWhatTheWalkByIdGives) {
    auto byId = [&](std::uint32_t filter) {
        std::vector<ShownColour> out;
        for (ColorId id = GetFirstColorId(list, filter); (id & 0x8000) == 0; id = GetNextColorId(list, filter, id)) {
            ShownColour c{id, {}, {}};
            GetColorDisplayRgb(list, id, kFixedOne, c.rgb);
            char name[65] = {};
            GetColorName(list, id, 0, sizeof name, name);
            c.name = name;
            out.push_back(c);
        }
        return out;
    };
    auto walked = [&](std::uint32_t filter) {
        std::vector<ShownColour> out;
        ForEachDisplayColor(
            list, filter,
            [](void* context, ColorId id, const std::uint16_t* rgb, const char* name) {
                ShownColour c{id, {rgb[0], rgb[1], rgb[2]}, name};
                static_cast<std::vector<ShownColour>*>(context)->push_back(c);
            },
            &out);
        return out;
    };
    const ColorId teal = NewColor("Teal", kModelRgb, {0, 40000, 40000}, false);
    NewColor(std::string(70, 'L').c_str(), kModelRgb, {9000, 8000, 7000}, false);
    ProcessInk("Process Cyan", 0);
    const ColorId hidden = NewColor("Hidden", kModelRgb, {1, 2, 3}, false);
    GetColorEntryRecord(list, LookupColorEntry(list, hidden))->flags |= kColorFlagHidden;
    const ColorId gone = NewColor("Gone", kModelRgb, {4, 5, 6}, false);
    GetColorEntryRecord(list, LookupColorEntry(list, gone))->stateFlags |= kColorStateDeleted;
    std::uint16_t rgb[3];
    GetColorDisplayRgb(list, teal, kFixedOne, rgb);  // one cache filled, the rest worked out on the way

    const std::vector<ShownColour> first = walked(0);
    EXPECT_EQ(first.size(), static_cast<std::size_t>(CountColors(list, 0)));
    EXPECT_EQ(first, byId(0));
    const auto longName = std::find_if(first.begin(), first.end(), [](const ShownColour& c) { return c.name[0] == 'L'; });
    ASSERT_NE(longName, first.end());
    EXPECT_EQ(longName->name, std::string(64, 'L')) << "names are cut at 64 characters";
    EXPECT_EQ(walked(0), first) << "now from the caches";
    for (std::uint32_t filter : {kWalkHidden, kWalkDeleted | kWalkHidden, kWalkAll}) EXPECT_EQ(walked(filter), byId(filter));
    IncrementColorListChangeCount(list);
    EXPECT_EQ(walked(0), byId(0)) << "stale caches";

    test_callbacks::Subscribe(250, CountNameRequest);
    gNamesAsked = 0;
    EXPECT_EQ(walked(0), first);
    EXPECT_EQ(gNamesAsked, static_cast<std::int32_t>(first.size())) << "a listening module is asked every name";
    test_callbacks::StopHost();
}

// While a memo is open a colour's screen value is found once; what would
// make the display cache stale makes the memo find the colour again.
TEST_F(ColourOutputTest, TheDisplayMemoGoesStaleWithTheCacheItMirrors) {
    const ColorId id = NewColor("Teal", kModelRgb, {0, 40000, 40000}, false);
    auto shown = [&](Handle in) {
        std::uint16_t rgb[3] = {};
        GetColorDisplayRgb(in, id, 65535, rgb);
        return rgb[1];
    };
    auto edit = [&](std::uint16_t green) {
        const std::uint16_t c[3] = {0, green, 40000};
        char value[256] = {};
        EncodeModelValueString(kModelRgb, c, value);
        ASSERT_EQ(SetColorValue(list, id, 1, kModelRgb, value), 1);
    };
    // A second list where the same id is another colour.
    Handle other = BuildDefaultColorList();
    ASSERT_NE(other, kNoHandle);
    ColorId same = AddNewColor(other);
    while (same < id) same = AddNewColor(other);
    ASSERT_EQ(same, id);
    const std::uint16_t c[3] = {0, 1000, 1000};
    char value[256] = {};
    EncodeModelValueString(kModelRgb, c, value);
    ASSERT_EQ(SetColorValue(other, id, 1, kModelRgb, value), 1);
    {
        const ScopedDisplayColorMemo memo;
        EXPECT_EQ(shown(list), 40000);
        EXPECT_EQ(shown(other), 1000) << "each list its own colour";
        EXPECT_EQ(shown(list), 40000);
        edit(30000);
        ColorChanged(list, id, kColorChangedValue);
        EXPECT_EQ(shown(list), 30000) << "a changed colour";
        edit(20000);
        IncrementColorListChangeCount(list);
        EXPECT_EQ(shown(list), 20000) << "a list whose change count moved";
    }
    edit(10000);
    ColorChanged(list, id, kColorChangedValue);
    const ScopedDisplayColorMemo memo;
    EXPECT_EQ(shown(list), 10000) << "an edit between memos";
    DisposeColorList(other);
}

TEST_F(ColourOutputTest, ScreenPrintAndGreyValuesOfTheDefaults) {
    std::uint16_t rgb[3];
    GetColorDisplayRgb(list, kColorRed, 32768, rgb);
    EXPECT_EQ(rgb[0], 65535);
    EXPECT_EQ(rgb[1], 32768);
    EXPECT_EQ(GetColorGreyValue(list, kColorWhite, 65535, kPurposeComposite), 0);
    EXPECT_EQ(GetColorGreyValue(list, kColorBlack, 65535, kPurposeComposite), 65535);
    FourCharCode model = 0;
    std::uint16_t c[8] = {};
    GetColorForOutput(list, kColorCyan, 65535, kPurposeComposite | kPurposeProcessDevice | kPurposeColorDevice,
                      kNoColorId, &model, c, kNoHandle);
    EXPECT_EQ(model, kModelCmyk);
    EXPECT_EQ(c[0], 65535);
    GetColorForOutput(list, kColorBlue, 40000, kPurposeComposite | kPurposeGreyOnly, kNoColorId, &model, c, kNoHandle);
    EXPECT_EQ(model, kModelGray);
    EXPECT_EQ(c[0], 40000);
    GetColorForOutput(list, kColorWhite, 40000, kPurposeComposite | kPurposeGreyOnly, kNoColorId, &model, c, kNoHandle);
    EXPECT_EQ(c[0], 0);
    // A colour's CMYK for its description comes through the separation.
    std::uint16_t cmyk[4] = {};
    GetColorCmykValues(list, kColorRed, 0x10000, cmyk);
    EXPECT_EQ(std::vector<std::uint16_t>(cmyk, cmyk + 4), (std::vector<std::uint16_t>{0, 65278, 64764, 0}));
}

// A Multi-Ink colour of process inks has its CMYK in the inks themselves,
// not in a round trip through its measured LAB; the description record
// carries the same CMYK, and a shade scales it.
TEST_F(ColourOutputTest, TheCmykOfProcessInksIsTheirOwnValue) {
    const ColorId cyan = FindProcessInkColor(list, kModelCmyk, 0, kFindProcessInkCreate);
    const ColorId magenta = FindProcessInkColor(list, kModelCmyk, 1, kFindProcessInkCreate);
    const ColorId mix = MultiInk("Violet", {{cyan, 0x10000}, {magenta, 0x8000}});
    std::uint16_t cmyk[4] = {};
    GetColorCmykValues(list, mix, 0x10000, cmyk);
    EXPECT_EQ(std::vector<std::uint16_t>(cmyk, cmyk + 4), (std::vector<std::uint16_t>{65535, 32768, 0, 0}));
    GetColorCmykValues(list, mix, 0x8000, cmyk);
    EXPECT_EQ(std::vector<std::uint16_t>(cmyk, cmyk + 4), (std::vector<std::uint16_t>{32768, 16384, 0, 0}));
    ColorInfoRecord info{};
    ASSERT_EQ(FillColorInfo(list, mix, &info), 1);
    EXPECT_EQ(std::vector<std::uint16_t>(info.cmyk, info.cmyk + 4), (std::vector<std::uint16_t>{65535, 32768, 0, 0}));
}

}  // namespace
