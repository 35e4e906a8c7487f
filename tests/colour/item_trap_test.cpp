// The trap engine: the value a pair of colours gets under the document's
// trapping preferences and trap records, how values against several
// backgrounds combine, and what one part of an item gets against what lies
// behind it.
#include "colour/item_trap.h"

#include <algorithm>
#include <cstring>
#include <tuple>

#include "colour/colour_entries.h"
#include "colour/colour_helpers.h"
#include "colour/print_settings.h"
#include "colour/colour_list.h"
#include "colour/colour_tagged.h"
#include "colour/default_colours.h"
#include "colour/trap_record_copy.h"
#include "model/custom_trap_data.h"
#include "model/item_caches.h"
#include "model/line_drawing.h"
#include "model/preference_records.h"
#include "model/spread.h"
#include "model/tagged_data.h"
#include "pictures/picture_box.h"
#include "platform/resource_manager.h"
#include "print/item_drawing.h"
#include "print/postscript_stream.h"
#include "print/print_records.h"
#include "system/module/module.h"
#include "tests/callback_subscriber.h"
#include "tests/model/model_fixture.h"
#include "tests/program_resources.h"
#include "text/composed_lines.h"
#include "text/current_format.h"
#include "text/font_measure.h"
#include "text/story.h"
#include "text/text_formats.h"
#include "text/text_chain.h"

namespace {

constexpr Fixed kAuto = 0x24DD;  // 0.144 pt

struct ItemTrapTest : ModelTest {
    void SetUp() override {
        ModelTest::SetUp();
        ASSERT_GE(NewDocument(false), 0);
        spread = AppendDocumentSpread();
        if (CurrentDocument->colorList == kNoHandle) CurrentDocument->colorList = NewDocumentColorList();
        // Frames are trapped by the document's dashes and stripes.
        if (CurrentDocument->dashStyles == kNoHandle) CurrentDocument->dashStyles = test_resources::DefaultDashStyles();
        list = CurrentDocument->colorList;
        SetPreferences(0xF333, 0, kAuto, kAuto, 0x000F);
    }
    void TearDown() override {
        PrintDeviceKind() = kDeviceScreen;
        ModelTest::TearDown();
    }
    void SetPreferences(Fixed overprint, Fixed knockout, Fixed autoAmount, Fixed indeterminate, std::uint16_t flags) {
        auto* p = reinterpret_cast<std::uint8_t*>(&CurrentDocument->settings);
        std::memcpy(p + 228, &overprint, 4);
        std::memcpy(p + 232, &knockout, 4);
        std::memcpy(p + 236, &autoAmount, 4);
        std::memcpy(p + 240, &indeterminate, 4);
        std::memcpy(p + 244, &flags, 2);
    }
    void Specify(ColorId object, ColorId background, TrapValue value) {
        const std::uint16_t record = AddColorTaggedRecord(list, kColorCreatorProgram, kTrapSpecType, 2);
        ASSERT_NE(record, 0);
        ASSERT_EQ(SetTaggedRecordItem(list, record, 0, object, 0), 0);
        ASSERT_EQ(SetTaggedRecordItem(list, record, 1, background, 0), 0);
        const TrapSpecData data{object, background, kTrapIndeterminate, value, 0};
        ASSERT_EQ(SetTaggedRecordData(list, record, sizeof data, &data), 1);
    }
    ItemRecord* Box(double top, double left, double bottom, double right, std::uint16_t colour, double shade = 1) {
        ItemRecord* box = AddBox(spread, kItemPlain, {Pt(top), Pt(left), Pt(bottom), Pt(right)});
        box->backgroundColor = colour;
        box->backgroundShade = static_cast<std::uint32_t>(shade * kFixedOne);
        return box;
    }
    TrapValue Query(ItemRecord* item, std::uint16_t part, std::uint16_t* overprint = nullptr) {
        return ComputeItemTrap(item, part, kTrapModeQuery, overprint);
    }
    // A text box with no background behind the items of a test: only its
    // lines are met. Its line table is set by SetLines.
    TextBoxRecord* TextBehind() {
        GetApplicationPreferences()->carried172[0] = 0;
        TextBoxRecord* behind = AddStoryBox(spread, {Pt(10), Pt(10), Pt(300), Pt(200)});
        behind->flags |= 0x0001;
        CurrentTextBox = behind;
        EXPECT_EQ(InsertStoryText(0, 5, "words"), 0);
        CurrentTextBox = nullptr;
        return behind;
    }
    // Composed lines of the box on these baselines, each 12 points high, and its story end.
    static void SetLines(TextBoxRecord* box, const std::vector<Fixed>& baselines) {
        std::vector<LineRecord> records;
        for (const Fixed baseline : baselines) {
            LineRecord r{};
            r.right = Pt(150);
            r.kind = Pt(10);
            r.descent = Pt(2);
            r.baseline = baseline;
            r.top = baseline - Pt(10);
            r.bottom = baseline + Pt(2);
            records.push_back(r);
        }
        records.push_back({});
        records.back().kind = kLineStoryEnd;
        DisposeHandleAndClear(&box->lineTable);
        box->lineTable = AllocateHandleClear(static_cast<std::int32_t>(records.size() * sizeof(LineRecord)));
        std::memcpy(DerefHandleAs<std::uint8_t>(box->lineTable), records.data(), records.size() * sizeof(LineRecord));
        box->lineCount = static_cast<std::int16_t>(records.size());
        box->compositionFlags |= kLinesValid;
        box->recomposeState = kStateComposed;
    }
    // A small box on a baseline of the text's frame.
    ItemRecord* BoxOnLine(const TextColumns& columns, Fixed baseline) {
        const double v = (columns.frame.top + baseline) / 65536.0;
        return Box(v - 3, 40, v - 1, 60, kColorCyan);
    }
    SpreadRecord* spread = nullptr;
    Handle list = kNoHandle;
};

TEST_F(ItemTrapTest, ColourPairsFollowThePreferencesAndTrapRecords) {
    struct Case {
        const char* what;
        ColorId object;
        double objectShade;
        ColorId background;
        TrapValue expected;  // kTrapDefault: an automatic distance
    } cases[] = {
        {"solid black overprints", kColorBlack, 1, kColorCyan, kTrapOverprint},
        {"90 % black is trapped", kColorBlack, 0.9, kColorCyan, kTrapDefault},
        {"over the paper, ignoring white", kColorCyan, 1, kColorWhite, kTrapNeutral},
        {"over its own colour", kColorCyan, 1, kColorCyan, kTrapNeutral},
        {"an unknown colour knocks out", 0xFFFF, 1, kColorCyan, 0},
        {"white knocks out", kColorWhite, 1, kColorCyan, 0},
        {"against indeterminate backgrounds", kColorCyan, 1, 0xFFFF, kAuto},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TrapValue v = GetColorPairTrap(0, c.object, Pt(c.objectShade), c.background, kFixedOne);
        if (c.expected == kTrapDefault) {
            EXPECT_NE(v, 0);
            EXPECT_LE(std::abs(v), kAuto);
        } else {
            EXPECT_EQ(v, c.expected);
        }
    }
    GetTrapState().flags = 0;
    GetColorPairTrap(0, kColorBlack, Pt(0.9), kColorCyan, kFixedOne);
    EXPECT_TRUE(GetTrapState().flags & kTrapOverprintLimitApplied);

    // The lighter colour grows into the darker: yellow spreads into black,
    // black chokes over yellow.
    SetPreferences(0x10000, 0, kAuto, kAuto, 0x0003);  // absolute, ignore white, black only at 100 %
    EXPECT_EQ(GetColorPairTrap(0, kColorYellow, kFixedOne, kColorBlack, Pt(0.5)), kAuto);
    EXPECT_EQ(GetColorPairTrap(0, kColorBlack, Pt(0.5), kColorYellow, kFixedOne), -kAuto);
    // Without Ignore White the paper is overprinted.
    SetPreferences(0xF333, 0, kAuto, kAuto, 0x0001);
    EXPECT_EQ(GetColorPairTrap(0, kColorCyan, kFixedOne, kColorWhite, 0), kTrapOverprint);
    // An Auto Amount of Overprint overprints every automatic pair.
    SetPreferences(0xF333, 0, kTrapOverprint, kAuto, 0x000F);
    EXPECT_EQ(GetColorPairTrap(0, kColorCyan, kFixedOne, kColorMagenta, kFixedOne), kTrapOverprint);

    // The document's trap record for the pair decides; an overprint
    // specified for a shade under the Overprint Limit does not hold.
    SetPreferences(0xF333, 0, kAuto, kAuto, 0x000F);
    Specify(kColorMagenta, kColorCyan, Pt(0.5));
    Specify(kColorCyan, kColorMagenta, kTrapOverprint);
    Specify(kColorYellow, kColorMagenta, kTrapAutoMinus);
    EXPECT_EQ(GetColorPairTrap(0, kColorMagenta, kFixedOne, kColorCyan, kFixedOne), Pt(0.5));
    EXPECT_EQ(GetColorPairTrap(0, kColorCyan, kFixedOne, kColorMagenta, kFixedOne), kTrapOverprint);
    const TrapValue low = GetColorPairTrap(0, kColorCyan, Pt(0.5), kColorMagenta, kFixedOne);
    EXPECT_NE(low, kTrapOverprint);
    EXPECT_LE(std::abs(low), kAuto);
    EXPECT_EQ(GetColorPairTrap(0, kColorYellow, kFixedOne, kColorMagenta, kFixedOne), -kAuto);
}

// A print job keeps each pair's value: asked again, or after the state
// already holds flags, it answers and marks the state as working the pair
// out does, and a change of the preferences within the job is followed.
TEST_F(ItemTrapTest, AJobsKeptPairValuesMarkTheStateAsWorkingThemOut) {
    Specify(kColorMagenta, kColorCyan, Pt(0.5));
    const struct {
        const char* what;
        ColorId object;
        double objectShade;
        ColorId background;
    } pairs[] = {
        {"below the overprint limit", kColorBlack, 0.9, kColorCyan},
        {"specified by a record", kColorMagenta, 1, kColorCyan},
        {"white under the knockout limit", kColorWhite, 1, kColorCyan},
        {"automatic", kColorCyan, 1, kColorYellow},
    };
    struct Answer {
        TrapValue value;
        std::uint32_t flags;
        bool operator==(const Answer&) const = default;
    };
    const auto ask = [&](const auto& pair, std::uint32_t flags) {
        GetTrapState().flags = flags;
        const TrapValue v = GetColorPairTrap(0, pair.object, Pt(pair.objectShade), pair.background, kFixedOne);
        return Answer{v, GetTrapState().flags};
    };
    constexpr std::uint32_t kStarts[] = {kTrapAutomatic, kTrapAutomatic | kTrapOverprintLimitApplied, 0};
    for (const Fixed autoAmount : {kAuto, 2 * kAuto}) {
        SetPreferences(0xF333, 0, autoAmount, kAuto, 0x000D);  // white not ignored
        std::vector<Answer> outside, inJob;
        for (const auto& pair : pairs)
            for (const std::uint32_t start : kStarts) outside.push_back(ask(pair, start));
        PrintDeviceKind() = kDevicePostScript;
        AllocSpreadTrapCache(GetItemSpreadIndex(Box(0, 0, 10, 10, kColorCyan)));
        ASSERT_TRUE(TrapJobHoldsCaches());
        for (int round = 0; round < 2; ++round)
            for (const auto& pair : pairs)
                for (const std::uint32_t start : kStarts) inJob.push_back(ask(pair, start));
        // Absolute traps: the automatic pair's value is the Auto Amount.
        ASSERT_EQ(std::abs(outside[9].value), autoAmount);
        if (autoAmount == kAuto) {
            SetPreferences(0xF333, 0, 2 * kAuto, kAuto, 0x000D);
            EXPECT_EQ(ask(pairs[3], kTrapAutomatic).value, 2 * outside[9].value);
        }
        FreeTrapCaches();
        PrintDeviceKind() = kDeviceScreen;
        for (std::size_t i = 0; i < inJob.size(); ++i) {
            SCOPED_TRACE(pairs[i % outside.size() / 3].what);
            EXPECT_EQ(inJob[i], outside[i % outside.size()]) << "start " << i % 3 << ", round " << i / outside.size();
        }
    }
}

// A job keeps no pair value from the job before: the trap records may
// change between jobs.
TEST_F(ItemTrapTest, AJobKeepsNoPairValueFromTheJobBefore) {
    const std::uint16_t record = AddColorTaggedRecord(list, kColorCreatorProgram, kTrapSpecType, 2);
    ASSERT_NE(record, 0);
    ASSERT_EQ(SetTaggedRecordItem(list, record, 0, kColorMagenta, 0), 0);
    ASSERT_EQ(SetTaggedRecordItem(list, record, 1, kColorCyan, 0), 0);
    PrintDeviceKind() = kDevicePostScript;
    const std::int16_t index = GetItemSpreadIndex(Box(0, 0, 10, 10, kColorCyan));
    for (const Fixed value : {Pt(0.5), Pt(1), Pt(0.5)}) {
        const TrapSpecData data{kColorMagenta, kColorCyan, kTrapIndeterminate, value, 0};
        ASSERT_EQ(SetTaggedRecordData(list, record, sizeof data, &data), 1);
        AllocSpreadTrapCache(index);
        ASSERT_TRUE(TrapJobHoldsCaches());
        for (int round = 0; round < 2; ++round)
            EXPECT_EQ(GetColorPairTrap(0, kColorMagenta, kFixedOne, kColorCyan, kFixedOne), value) << round;
        FreeTrapCaches();
    }
}

TEST_F(ItemTrapTest, ValuesAgainstSeveralBackgroundsCombine) {
    const Fixed a = kAuto, b = Pt(0.25);
    struct Case {
        TrapValue first, second, merged;
    } cases[] = {{a, b, a},
                 {-a, -b, -a},
                 {a, -a, kTrapConflict},
                 {kTrapOverprint, -Pt(0.1), -Pt(0.1)},
                 {kTrapOverprint, Pt(0.1), kTrapConflict},
                 {kTrapNeutral, -b, -b},
                 {b, kTrapNeutral, b},
                 {0, a, kTrapConflict},
                 {kTrapConflict, a, kTrapConflict}};
    for (const Case& c : cases)
        EXPECT_EQ(MergeTrapValues(c.first, c.second), c.merged) << c.first << " with " << c.second;
}

TEST_F(ItemTrapTest, AnItemPartTrapsAgainstWhatLiesBehindIt) {
    ItemRecord* magenta = Box(10, 10, 100, 100, kColorMagenta);
    ItemRecord* cyan = Box(40, 40, 140, 140, kColorCyan);  // in front, over the magenta box's corner
    std::uint16_t overprint = 9;
    const TrapValue v = Query(cyan, kTrapPartBackground, &overprint);
    EXPECT_NE(v, 0) << "a trap against the magenta box";
    EXPECT_LE(std::abs(v), kAuto);
    EXPECT_EQ(overprint, 0);
    EXPECT_EQ(GetTrapState().backgroundColor, kColorMagenta);
    EXPECT_TRUE(GetTrapState().flags & kTrapWhiteMet) << "and its edge meets the paper too";
    // The cyan box lies in front of the magenta one, not behind it: the
    // magenta box meets only the paper.
    EXPECT_EQ(Query(magenta, kTrapPartBackground, &overprint), 0);
    EXPECT_EQ(overprint, 1);

    // Alone on the paper, with Ignore White, it overprints nothing but
    // needs no trap.
    ItemRecord* alone = Box(200, 200, 260, 260, kColorCyan);
    EXPECT_EQ(Query(alone, kTrapPartBackground, &overprint), 0);
    EXPECT_EQ(overprint, 1);

    // Solid black in front of the magenta box overprints.
    ItemRecord* black = Box(20, 20, 60, 60, kColorBlack);
    EXPECT_EQ(Query(black, kTrapPartBackground, &overprint), 0);
    EXPECT_EQ(overprint, 1);

    // The item's own codes: knockout, overprint, custom without data.
    black->trapWord = 2 << 6;
    EXPECT_EQ(Query(black, kTrapPartBackground, &overprint), 0);
    EXPECT_EQ(overprint, 0);
    cyan->trapWord = 1 << 6;
    EXPECT_EQ(Query(cyan, kTrapPartBackground, &overprint), 0);
    EXPECT_EQ(overprint, 1);
    cyan->trapWord = 5 << 6;
    EXPECT_EQ(Query(cyan, kTrapPartBackground, &overprint), 0);
    EXPECT_EQ(overprint, 0);
    ASSERT_EQ(StoreCustomTrapData(false, 0, cyan, Pt(0.5)), kTaggedDone);
    EXPECT_EQ(Query(cyan, kTrapPartBackground, &overprint), Pt(0.5));
    cyan->trapWord = 0;
    (void)magenta;
}

// A box keeps a one-point margin around its shape in its bounds: one under
// two points across still has an edge, which meets what lies behind it.
TEST_F(ItemTrapTest, ASmallBoxStillTraps) {
    Box(0, 0, 200, 200, kColorMagenta);
    for (const double across : {1.0, 1.5, 2.0, 3.0}) {
        SCOPED_TRACE(across);
        ItemRecord* thin = Box(50, 50, 50 + across, 120, kColorCyan);
        EXPECT_NE(Query(thin, kTrapPartBackground), 0);
        EXPECT_EQ(GetTrapState().backgroundColor, kColorMagenta);
        EXPECT_FALSE(GetTrapState().flags & kTrapWhiteMet) << "wholly over the magenta box";
        EXPECT_TRUE(GetTrapState().flags & kTrapSmallObject);
        UnlinkItem(thin);
    }
}

TEST_F(ItemTrapTest, AFramedBackgroundSpreadsUnderItsFrame) {
    ItemRecord* box = Box(10, 10, 100, 100, kColorCyan);
    box->frameWidth = Pt(2);
    box->frameColor = kColorMagenta;
    box->frameShade = static_cast<std::uint32_t>(kFixedOne);
    EXPECT_EQ(Query(box, kTrapPartBackground), Pt(1));
    EXPECT_TRUE(GetTrapState().flags & kTrapSpreadUnderFrame);
    // A registration-coloured frame never traps.
    box->frameColor = kColorRegistration;
    EXPECT_EQ(Query(box, kTrapPartFrameOutside), 0);
    EXPECT_FALSE(GetTrapState().flags & kTrapProcessTrapping);
}

TEST_F(ItemTrapTest, NothingTrapsWithKnockoutAllOrOnTheScreen) {
    Box(10, 10, 100, 100, kColorMagenta);
    ItemRecord* cyan = Box(40, 40, 140, 140, kColorCyan);
    ASSERT_NE(Query(cyan, kTrapPartBackground), 0);
    PrintDeviceKind() = kDeviceScreen;
    EXPECT_EQ(ComputeItemTrap(cyan, kTrapPartBackground, kTrapModeCompositeValue, nullptr), 0) << "on the screen";
    SetPreferences(0xF333, 0, kAuto, kAuto, 0x001E);  // Knockout All
    std::uint16_t overprint = 9;
    EXPECT_EQ(Query(cyan, kTrapPartBackground, &overprint), 0);
    EXPECT_EQ(overprint, 0);
    EXPECT_EQ(Query(cyan, kTrapPartFrameInside), 0);
}

TEST_F(ItemTrapTest, BitmapFramesKnockOutWhileModuleFramesTrapAsStyledFrames) {
    Box(0, 0, 200, 200, kColorYellow);  // behind
    ItemRecord* box = Box(10, 10, 100, 100, kColorCyan);
    box->frameWidth = Pt(4);
    box->frameColor = kColorMagenta;
    box->frameShade = static_cast<std::uint32_t>(kFixedOne);
    box->lineFlags = kGapColorNone;
    box->frameKind = 1;  // a bitmap frame
    std::uint16_t overprint = 9;
    EXPECT_EQ(Query(box, kTrapPartBackground, &overprint), 0) << "a composite query of a bitmap frame";
    EXPECT_EQ(overprint, 0);
    EXPECT_EQ(Query(box, kTrapPartFrameInside), 0);
    EXPECT_EQ(Query(box, kTrapPartFrameOutside), 0);
    box->trapWord = 1;  // the outside overprints
    EXPECT_EQ(Query(box, kTrapPartFrameOutside, &overprint), 0);
    EXPECT_EQ(overprint, 1) << "an overprint holds on a bitmap frame";
    box->trapWord = 0;

    // A module's frame is drawn in the item's frame style: its background
    // spreads under it like under any solid frame.
    box->frameKind = 2;
    EXPECT_EQ(Query(box, kTrapPartBackground), Pt(2));
    EXPECT_TRUE(GetTrapState().flags & kTrapSpreadUnderFrame);
    EXPECT_NE(Query(box, kTrapPartFrameOutside), 0);
}

TEST_F(ItemTrapTest, TheEngineLimitsComeFromTheApplicationPreferences) {
    ASSERT_TRUE(test_resources::ReopenProgramResources());
    ASSERT_TRUE(LoadApplicationPreferences());
    ApplicationPreferences* app = GetApplicationPreferences();
    ASSERT_NE(app, nullptr);
    // The program's own record holds the usual limits.
    const TrapLimits limits = GetTrapLimits();
    EXPECT_EQ(limits.smallestProportionalTrap, 0x28F);
    EXPECT_EQ(limits.smallTextSize, Pt(24));
    EXPECT_EQ(limits.smallObjectSize, Pt(10));
    EXPECT_EQ(limits.smallSpreadRatio, 2);
    EXPECT_EQ(limits.smallChokeRatio, 2);
    EXPECT_EQ(limits.coveringFrameWidth, Pt(1));
    EXPECT_TRUE(limits.richBlackTrapping);
    app->flags174 = static_cast<std::uint16_t>(app->flags174 & ~0x0040);
    app->trapValue228 = Pt(0.5);
    EXPECT_FALSE(GetTrapLimits().richBlackTrapping);
    EXPECT_EQ(GetTrapLimits().coveringFrameWidth, Pt(0.5));

    // Proportional traps under the smallest proportional trap knock out.
    SetPreferences(0xF333, 0, kAuto, kAuto, 0x0006);
    EXPECT_NE(GetColorPairTrap(0, kColorYellow, kFixedOne, kColorBlack, Pt(0.5)), 0);
    app->trapValue164 = Pt(1);
    EXPECT_EQ(GetColorPairTrap(0, kColorYellow, kFixedOne, kColorBlack, Pt(0.5)), 0);

    // A 50 pt box is a small object once the small object size reaches it.
    ItemRecord* box = Box(10, 10, 60, 60, kColorCyan);
    Query(box, kTrapPartBackground);
    EXPECT_FALSE(GetTrapState().flags & kTrapSmallObject);
    app->trapValue192 = Pt(50);
    Query(box, kTrapPartBackground);
    EXPECT_TRUE(GetTrapState().flags & kTrapSmallObject);
    ForgetPreferenceRecords();
}

TEST_F(ItemTrapTest, AnUnknownOwnColourIsNeverLight) {
    EXPECT_FALSE(IsColorLight(0, 0xFFFC, kFixedOne, false));
    EXPECT_FALSE(IsColorLight(0, 0xFFFF, kFixedOne, false));
    SetPreferences(0xF333, kFixedOne, kAuto, kAuto, 0x000F);  // every known colour is light
    EXPECT_FALSE(IsColorLight(0, 0xFFFC, kFixedOne, true));
    EXPECT_TRUE(IsColorLight(0, kColorCyan, kFixedOne, true));
    EXPECT_TRUE(IsColorLight(0, kColorWhite, 0, false));
}

// Inside its frame a box meets its own picture where the picture reaches
// the frame's inner edge: a one-colour picture by its colour (a grey one
// also by the box colour, or the paper without a background), any other
// picture as indeterminate; then its background, which ends the search.
TEST_F(ItemTrapTest, AFrameInsideMeetsItsOwnPictureWhereItReachesTheFrame) {
    // Behind, covering it: what a box without background and a one-bit
    // picture let show.
    Box(0, 0, 200, 200, kColorCyan);
    auto* box = AsPictureBox(AddBox(spread, kItemPictureBox, {Pt(10), Pt(10), Pt(100), Pt(100)}));
    ASSERT_NE(box, nullptr);
    box->frameWidth = Pt(4);
    box->frameColor = kColorBlack;
    box->frameShade = static_cast<std::uint32_t>(Pt(0.5));
    box->content = AllocateHandleClear(16);
    const auto place = [&](double size, double offset) {
        DisposeHandleAndClear(&box->pictureRecord);
        PictureFileRecordHead head{};
        head.boundsBottom = head.boundsRight = Pt(size);
        box->pictureRecord = NewPictureFileRecord(head, "/p/t.tif");
        ResetPictureFieldsForImport(box);
        SetPictureField(box, picture_fields::kOffsetH, Pt(offset));
        SetPictureField(box, picture_fields::kOffsetV, Pt(offset));
        InvalidateItemCaches(box, kChangeAll);
    };
    struct Case {
        const char* what;
        std::uint16_t background;  // 0xFFFF: none
        std::uint8_t kind;         // the picture's colour class
        std::uint16_t colour;
        double size, offset;
        bool several, unknown, white;
        std::uint16_t recorded;  // the first colour recorded (when not several)
    } cases[] = {
        {"a grey picture of another colour", kColorYellow, 2, kColorCyan, 200, 0, true, false, false, 0},
        {"a grey picture of the box colour", kColorYellow, 2, kColorYellow, 200, 0, false, false, false, kColorYellow},
        {"a colour picture", kColorYellow, 4, kColorCyan, 200, 0, true, true, false, 0},
        {"a picture clear of the frame", kColorYellow, 4, kColorCyan, 10, 30, false, false, false, kColorYellow},
        {"a grey picture without background", 0xFFFF, 2, kColorCyan, 200, 0, false, false, true, kColorCyan},
        {"a one-bit picture without background", 0xFFFF, 1, kColorCyan, 200, 0, false, false, false, kColorCyan},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        box->flags = static_cast<std::uint16_t>(c.background == 0xFFFF ? box->flags | 0x0001 : box->flags & ~0x0001);
        box->backgroundColor = c.background == 0xFFFF ? kColorWhite : c.background;
        box->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
        place(c.size, c.offset);
        box->pictureContentType = c.kind;
        // The class as placed, not as the data would give it.
        PreviewFlags(box) &= static_cast<std::uint16_t>(~kPreviewClassValid);
        GetPictureColorClass(box);
        SetPictureColor(box, c.colour);
        SetPictureField(box, picture_fields::kShade, kFixedOne);
        Query(box, kTrapPartFrameInside);
        const std::uint32_t flags = GetTrapState().flags;
        EXPECT_EQ((flags & kTrapSeveralBackgrounds) != 0, c.several);
        EXPECT_EQ((flags & kTrapUnknownMet) != 0, c.unknown);
        EXPECT_EQ((flags & kTrapWhiteMet) != 0, c.white);
        if (!c.several && !c.unknown) { EXPECT_EQ(GetTrapState().backgroundColor, c.recorded); }
    }
}

// A picture behind an item counts where it reaches the item's edge: a
// colour picture as no single colour (the Indeterminate preference), a
// one-colour picture by its colour; a picture clear of the edge not at all.
TEST_F(ItemTrapTest, APictureBehindCountsByItsColour) {
    SetPreferences(0xF333, 0, kAuto, Pt(0.3), 0x000F);
    auto* box = AsPictureBox(AddBox(spread, kItemPictureBox, {Pt(10), Pt(10), Pt(100), Pt(100)}));
    ASSERT_NE(box, nullptr);
    box->flags |= 0x0001;  // no background: only the picture shows
    box->content = AllocateHandleClear(16);
    ItemRecord* cyan = Box(20, 20, 60, 60, kColorCyan);  // in front, over the picture's corner
    struct Case {
        const char* what;
        std::uint8_t kind;
        double offset;
        TrapValue value;
        bool unknown;
        std::uint16_t recorded;
    } cases[] = {
        {"a colour picture", 4, 0, Pt(0.3), true, 0xFFFF},
        {"a one-bit picture", 1, 0, kTrapDefault, false, kColorMagenta},
        {"a picture clear of the edge", 4, 60, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DisposeHandleAndClear(&box->pictureRecord);
        PictureFileRecordHead head{};
        head.boundsBottom = head.boundsRight = Pt(30);
        box->pictureRecord = NewPictureFileRecord(head, "/p/t.tif");
        ResetPictureFieldsForImport(box);
        SetPictureField(box, picture_fields::kOffsetH, Pt(c.offset));
        SetPictureField(box, picture_fields::kOffsetV, Pt(c.offset));
        box->pictureContentType = c.kind;
        // The class as placed, not as the data would give it.
        PreviewFlags(box) &= static_cast<std::uint16_t>(~kPreviewClassValid);
        GetPictureColorClass(box);
        SetPictureColor(box, kColorMagenta);
        SetPictureField(box, picture_fields::kShade, kFixedOne);
        InvalidateItemCaches(box, kChangeAll);
        const TrapValue v = Query(cyan, kTrapPartBackground);
        if (c.value == kTrapDefault) {
            EXPECT_NE(v, 0) << "a trap against the picture's colour";
            EXPECT_LE(std::abs(v), kAuto);
        } else {
            EXPECT_EQ(v, c.value);
        }
        EXPECT_EQ((GetTrapState().flags & kTrapUnknownMet) != 0, c.unknown);
        EXPECT_EQ(GetTrapState().backgroundColor, c.recorded);
    }
}

// Items behind are met by their real shapes, not their bounding
// rectangles: an oval whose bounds reach over a box's corner but whose
// curve stays clear of it is not behind the box's edge.
TEST_F(ItemTrapTest, ItemsBehindAreMetByTheirShapes) {
    ItemRecord* oval = Box(0, 0, 100, 100, kColorMagenta);
    oval->shape = kShapeOval;
    ItemRecord* corner = Box(2, 2, 12, 12, kColorCyan);  // inside the oval's bounds, outside its curve
    Query(corner, kTrapPartBackground);
    EXPECT_EQ(GetTrapState().backgroundColor, kColorWhite) << "only the paper";
    EXPECT_FALSE(GetTrapState().flags & kTrapSeveralBackgrounds);
    ItemRecord* middle = Box(45, 45, 55, 55, kColorCyan);  // wholly over the oval
    Query(middle, kTrapPartBackground);
    EXPECT_EQ(GetTrapState().backgroundColor, kColorMagenta);
    EXPECT_FALSE(GetTrapState().flags & kTrapWhiteMet) << "the oval covers it";
    // An oval behind a rectangle: what of the rectangle the oval leaves
    // uncovered meets the paper.
    ItemRecord* over = Box(40, 40, 99, 99, kColorCyan);
    Query(over, kTrapPartBackground);
    EXPECT_TRUE(GetTrapState().flags & kTrapWhiteMet);
    (void)oval;
}

// A job looks behind through its own list of the spread's items, and keeps
// the shapes and frames of the items it met: an item that does not print
// is passed over there too, whether it lies in the middle of the list or
// just behind the item asking, a box's inside is its own within its frame,
// and each part finds what it finds outside a job.
TEST_F(ItemTrapTest, TheSearchInAJobFindsWhatItFindsOutsideOne) {
    // A wide black frame whose inside holds a yellow box, with a magenta
    // line across both.
    ItemRecord* wide = Box(200, 0, 260, 100, kColorCyan);
    wide->frameWidth = Pt(12);
    wide->frameColor = kColorBlack;
    wide->frameShade = static_cast<std::uint32_t>(kFixedOne);
    InvalidateItemCaches(wide, kChangeAll);
    ItemRecord* line = AddBox(spread, kItemPlain, {Pt(0), Pt(0), Pt(0), Pt(0)});
    line->shape = 1;
    line->geometry.ends[0] = {Pt(230), Pt(0)};
    line->geometry.ends[1] = {Pt(230), Pt(100)};
    line->frameWidth = Pt(20);
    line->frameColor = kColorMagenta;
    line->frameShade = static_cast<std::uint32_t>(kFixedOne);
    InvalidateItemCaches(line, kChangeAll);
    ItemRecord* onFrame = Box(202, 30, 210, 60, kColorYellow);  // on the frame, clear of the line
    ItemRecord* onInside = Box(222, 40, 238, 60, kColorYellow);  // over the line, within the frame
    ItemRecord* cyan = Box(0, 0, 60, 60, kColorCyan);
    ItemRecord* hidden = Box(20, 20, 80, 80, kColorBlack);
    hidden->flags |= 0x0010;  // suppressed from the printout
    ItemRecord* yellow = Box(40, 0, 100, 50, kColorYellow);
    ItemRecord* away = Box(300, 300, 340, 340, kColorMagenta);
    ItemRecord* dropped = Box(10, 10, 90, 90, kColorBlack);
    dropped->flags |= 0x0010;
    ItemRecord* framed = Box(30, 30, 70, 70, kColorMagenta);
    framed->frameWidth = Pt(4);
    framed->frameColor = kColorBlack;
    framed->frameShade = static_cast<std::uint32_t>(kFixedOne / 2);
    InvalidateItemCaches(framed, kChangeAll);
    struct Found {
        TrapValue value;
        std::uint16_t background;
        std::uint32_t flags;
        bool operator==(const Found&) const = default;
    };
    const struct {
        ItemRecord* item;
        std::uint16_t part;
    } asked[] = {
        {framed, kTrapPartBackground}, {framed, kTrapPartFrameInside}, {framed, kTrapPartFrameOutside},
        {yellow, kTrapPartBackground}, {away, kTrapPartBackground},    {cyan, kTrapPartBackground},
        {onFrame, kTrapPartBackground}, {onInside, kTrapPartBackground},
    };
    PrintDeviceKind() = kDevicePostScript;
    std::vector<Found> outside, inJob;
    for (const auto& q : asked) {
        const TrapValue v = Query(q.item, q.part);
        outside.push_back({v, GetTrapState().backgroundColor, GetTrapState().flags});
    }
    AllocSpreadTrapCache(GetItemSpreadIndex(framed));
    for (const auto& q : asked) {
        const TrapValue v = Query(q.item, q.part);
        inJob.push_back({v, GetTrapState().backgroundColor, GetTrapState().flags});
    }
    FreeTrapCaches();
    for (std::size_t i = 0; i < outside.size(); ++i) {
        EXPECT_EQ(inJob[i], outside[i]) << "question " << i;
    }
    EXPECT_TRUE(outside[2].flags & kTrapSeveralBackgrounds) << "cyan, yellow and the paper across the frame's edge";
    EXPECT_EQ(outside[3].background, kColorCyan) << "the black box between them does not print";
    EXPECT_EQ(outside[4].background, kColorWhite);
    EXPECT_EQ(outside[6].background, kColorBlack) << "the frame hides the box's inside";
    EXPECT_FALSE(outside[6].flags & kTrapSeveralBackgrounds);
    EXPECT_EQ(outside[7].background, kColorMagenta) << "the line hides what lies under it";
    EXPECT_FALSE(outside[7].flags & kTrapSeveralBackgrounds);
}

// A job's searches keep what they find of each pair of colours under the
// preferences and limits they find it: after a change in the middle of a
// job, a search finds what it finds outside one.
TEST_F(ItemTrapTest, ASearchAfterAChangeInAJobFindsWhatItFindsOutsideOne) {
    ASSERT_TRUE(test_resources::ReopenProgramResources());
    ASSERT_TRUE(LoadApplicationPreferences());
    ApplicationPreferences* app = GetApplicationPreferences();
    ASSERT_NE(app, nullptr);
    Box(0, 0, 100, 100, kColorBlack, 0.5);
    const struct {
        const char* what;
        Fixed autoAmount, knockout;
        std::uint16_t flags;  // 1 absolute, 2 ignore white
        Fixed smallest;
        std::uint16_t colour = kColorYellow;
        double shade = 1;
    } steps[] = {
        {"proportional", kAuto, 0, 0x0006, 0x28F},
        {"a larger smallest proportional trap", kAuto, 0, 0x0006, Pt(1)},
        {"absolute", kAuto, 0, 0x0007, Pt(1)},
        {"a larger Auto Amount", 2 * kAuto, 0, 0x0007, Pt(1)},
        {"white not ignored", 2 * kAuto, 0, 0x0005, Pt(1)},
        {"everything under the knockout limit", 2 * kAuto, kFixedOne, 0x0005, Pt(1)},
        {"as at first", kAuto, 0, 0x0006, 0x28F},
        {"another colour", kAuto, 0, 0x0006, 0x28F, kColorMagenta},
        {"another shade", kAuto, 0, 0x0006, 0x28F, kColorMagenta, 0.3},
    };
    // One box for each step (a part's value is kept for the job), each
    // across the black box's lower edge.
    std::vector<ItemRecord*> fronts;
    for (std::size_t i = 0; i < std::size(steps); ++i)
        fronts.push_back(Box(80, 2 + 10.0 * i, 120, 10 + 10.0 * i, steps[i].colour, steps[i].shade));
    struct Found {
        TrapValue value;
        std::uint16_t background;
        std::uint32_t flags;
        bool operator==(const Found&) const = default;
    };
    const auto askAll = [&] {
        std::vector<Found> found;
        for (std::size_t i = 0; i < std::size(steps); ++i) {
            SetPreferences(0xF333, steps[i].knockout, steps[i].autoAmount, kAuto, steps[i].flags);
            app->trapValue164 = steps[i].smallest;
            const TrapValue v = Query(fronts[i], kTrapPartBackground);
            found.push_back({v, GetTrapState().backgroundColor, GetTrapState().flags});
        }
        return found;
    };
    PrintDeviceKind() = kDevicePostScript;
    const std::vector<Found> outside = askAll();
    AllocSpreadTrapCache(GetItemSpreadIndex(fronts[0]));
    ASSERT_TRUE(TrapJobHoldsCaches());
    const std::vector<Found> inJob = askAll();
    FreeTrapCaches();
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(steps[i].what);
        EXPECT_EQ(inJob[i], outside[i]);
        if (i > 0) EXPECT_NE(outside[i], outside[i - 1]) << "the change is one the search sees";
    }
    ForgetPreferenceRecords();
}

// While a job prints, what was found behind a part serves every plate and
// page of the spread; the cache goes with the job.
TEST_F(ItemTrapTest, APrintedPageKeepsWhatItFoundBehindEachPart) {
    ItemRecord* magenta = Box(10, 10, 100, 100, kColorMagenta);
    ItemRecord* cyan = Box(40, 40, 140, 140, kColorCyan);
    AllocSpreadTrapCache(GetItemSpreadIndex(cyan));
    const TrapValue found = Query(cyan, kTrapPartBackground);
    ASSERT_NE(found, 0);
    magenta->geometry.box = {Pt(300), Pt(300), Pt(400), Pt(400)};
    InvalidateItemCaches(magenta, kChangeAll);
    EXPECT_EQ(Query(cyan, kTrapPartBackground), found) << "kept for the next plate";
    EXPECT_EQ(GetTrapState().backgroundColor, kColorMagenta);
    FreeTrapCaches();
    std::uint16_t overprint = 9;
    EXPECT_EQ(Query(cyan, kTrapPartBackground, &overprint), 0) << "searched again: alone on the paper";
    EXPECT_EQ(overprint, 1);
}

// A frame's inside traps against what shows just inside its inner edge, its
// outside against what lies just beyond its outer edge; what lies further
// in or out is not met.
TEST_F(ItemTrapTest, AFramePartMeetsWhatLiesAcrossItsEdge) {
    ItemRecord* nearInside = Box(15.5, 15.5, 94.5, 94.5, kColorYellow);
    ItemRecord* nearOutside = Box(2, 2, 10.5, 108, kColorCyan);  // a strip just above the frame
    ItemRecord* box = Box(10, 10, 100, 100, kColorWhite);
    box->flags |= 0x0001;  // no background: what lies behind shows inside the frame
    box->frameWidth = Pt(4);
    box->frameColor = kColorMagenta;
    box->frameShade = static_cast<std::uint32_t>(kFixedOne);
    Query(box, kTrapPartFrameInside);
    EXPECT_EQ(GetTrapState().backgroundColor, kColorYellow);
    Query(box, kTrapPartFrameOutside);
    EXPECT_EQ(GetTrapState().backgroundColor, kColorCyan);
    // Moved well inside the frame and well away from it, they are not met.
    nearInside->geometry.box = {Pt(40), Pt(40), Pt(60), Pt(60)};
    nearOutside->geometry.box = {Pt(200), Pt(200), Pt(210), Pt(210)};
    InvalidateItemCaches(nearInside, kChangeAll);
    InvalidateItemCaches(nearOutside, kChangeAll);
    Query(box, kTrapPartFrameInside);
    EXPECT_EQ(GetTrapState().backgroundColor, kColorWhite);
    Query(box, kTrapPartFrameOutside);
    EXPECT_EQ(GetTrapState().backgroundColor, kColorWhite);
}

// A frame's inside band counts a layer behind that reaches past the band's
// inner edge, though the layer lies within the band's outer edge; one wholly
// within the band does not count. Ovals, so that no rectangle answers.
TEST_F(ItemTrapTest, AFrameBandCountsALayerReachingPastItsInnerEdge) {
    ItemRecord* oval = Box(13.5, 13.5, 96.5, 96.5, kColorYellow);  // across the band 12..16 into the middle
    oval->shape = kShapeOval;
    ItemRecord* box = Box(10, 10, 100, 100, kColorWhite);
    box->flags |= 0x0001;  // no background: the frame's inside searches behind
    box->frameWidth = Pt(4);
    box->frameColor = kColorMagenta;
    box->frameShade = static_cast<std::uint32_t>(kFixedOne);
    const struct {
        FixedRect bounds;
        bool counts;
    } cases[] = {
        {{Pt(13.5), Pt(13.5), Pt(96.5), Pt(96.5)}, true},
        {{Pt(12.5), Pt(40), Pt(15.5), Pt(60)}, false},  // wholly inside the band's top side
    };
    for (const auto& c : cases) {
        oval->geometry.box = c.bounds;
        InvalidateItemCaches(oval, kChangeAll);
        for (const bool job : {false, true}) {
            SCOPED_TRACE(job ? "in a job" : "outside a job");
            PrintDeviceKind() = job ? kDevicePostScript : kDeviceScreen;
            if (job) AllocSpreadTrapCache(GetItemSpreadIndex(box));
            Query(box, kTrapPartFrameInside);
            EXPECT_EQ(GetTrapState().backgroundColor, c.counts ? kColorYellow : kColorWhite);
            EXPECT_TRUE(GetTrapState().flags & kTrapWhiteMet) << "the band's corners meet the paper";
            if (job) FreeTrapCaches();
        }
    }
}

// What lies under a frame of an item behind is hidden by it when the
// frame is at least the covering width and has no open gaps.
TEST_F(ItemTrapTest, AWideFrameWithoutOpenGapsHidesWhatLiesUnderIt) {
    ItemRecord* frame = Box(10, 10, 100, 100, kColorWhite);
    frame->flags |= 0x0001;  // a frame alone
    frame->frameColor = kColorMagenta;
    frame->frameShade = static_cast<std::uint32_t>(kFixedOne);
    // A box whose edge lies within the frame's left side.
    ItemRecord* spot = Box(40, 11.5, 44, 15, kColorCyan);
    struct Case {
        const char* what;
        double width;
        std::uint8_t kind;
        bool gapsOpen, hides;
    } cases[] = {
        {"a solid 4 pt frame", 4, 0, false, true},
        {"a solid frame under the covering width", 0.5, 0, false, false},
        {"a bitmap frame with open gaps", 4, 1, true, false},
        {"a bitmap frame with coloured gaps", 4, 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        spot->geometry.box = c.width < 1 ? FixedRect{Pt(40), Pt(10.1), Pt(44), Pt(12.4)}
                                         : FixedRect{Pt(40), Pt(11.5), Pt(44), Pt(15)};
        InvalidateItemCaches(spot, kChangeAll);
        frame->frameWidth = Pt(c.width);
        frame->frameKind = c.kind;
        frame->lineFlags = c.gapsOpen ? kGapColorNone : 0;
        Query(spot, kTrapPartBackground);
        EXPECT_EQ(GetTrapState().backgroundColor, kColorMagenta);
        EXPECT_EQ((GetTrapState().flags & kTrapWhiteMet) == 0, c.hides) << "the paper under the frame";
    }
}

// A bitmap frame keeps the id of its bitmap set in the style field: it is
// never taken for the stripe style of that number.
TEST_F(ItemTrapTest, ABitmapFrameIsNoStripedFrame) {
    ItemRecord* box = Box(10, 10, 100, 100, kColorCyan);
    box->frameWidth = Pt(6);
    box->frameColor = kColorMagenta;
    box->frameShade = static_cast<std::uint32_t>(kFixedOne);
    box->frameStyle = 5;  // "Double", a stripe style of three entries
    box->lineFlags = 0;   // gaps coloured
    EXPECT_NEAR(Query(box, kTrapPartBackground), Pt(1), 0x10) << "a striped frame: under its innermost stripe";
    box->frameKind = 1;
    EXPECT_EQ(Query(box, kTrapPartBackground), Pt(3)) << "a bitmap frame: under half its width";
}

// Text traps in the colour of the current character format, by the trap
// code in its flags (a custom code takes the format's own value).
TEST_F(ItemTrapTest, TextTrapsByItsCharacterFormat) {
    ItemRecord* box = Box(10, 10, 100, 100, kColorYellow);
    SetPreferences(0xF333, 0, kAuto, kAuto, 0x0003);  // absolute, ignore white
    CharAttributeSet& format = CurrentTextFormats.character.attributes;
    const CharAttributeSet saved = format;
    format.color = kColorCyan;
    format.shade = kFixedOne;
    struct Case {
        std::uint16_t code;
        TrapValue value;
        std::uint16_t overprint;
    } cases[] = {{0, -kAuto, 0}, {1, 0, 1}, {2, 0, 0}, {3, kAuto, 0}, {5, Pt(0.3), 0}};
    format.trapValue = Pt(0.3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        format.flags = static_cast<std::uint16_t>(c.code << kCharTrapCodeShift);
        std::uint16_t overprint = 9;
        EXPECT_EQ(Query(box, kTrapPartText, &overprint), c.value);
        EXPECT_EQ(overprint, c.overprint);
        EXPECT_EQ(GetTrapState().objectColor, kColorCyan);
        EXPECT_EQ(GetTrapState().backgroundColor, kColorYellow) << "its own box's colour";
    }
    format = saved;
}

// The text of a text box behind is of no single colour: a part meeting the
// box's content area meets an unknown colour there, unless text behind is
// ignored. Text itself meets the text behind (rather than its box's colour)
// only where nothing of its own lies under it and no runaround keeps that
// text away.
TEST_F(ItemTrapTest, TextBehindIsOfNoSingleColour) {
    ASSERT_TRUE(test_resources::ReopenProgramResources());
    ASSERT_TRUE(LoadApplicationPreferences());
    ApplicationPreferences* app = GetApplicationPreferences();
    ASSERT_NE(app, nullptr);
    app->carried172[0] = 0;
    TextBoxRecord* behind = AddStoryBox(spread, {Pt(10), Pt(10), Pt(100), Pt(100)});
    behind->backgroundColor = kColorYellow;
    behind->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
    ItemRecord* front = Box(40, 40, 140, 140, kColorCyan);
    const auto unknownMet = [&](ItemRecord* item, std::uint16_t part) {
        Query(item, part);
        return (GetTrapState().flags & kTrapUnknownMet) != 0;
    };
    EXPECT_FALSE(unknownMet(front, kTrapPartBackground)) << "an empty text box shows only its colour";
    EXPECT_EQ(GetTrapState().backgroundColor, kColorYellow);
    CurrentTextBox = behind;
    ASSERT_EQ(InsertStoryText(0, 5, "words"), 0);
    EXPECT_TRUE(unknownMet(front, kTrapPartBackground)) << "its text is met";
    app->carried172[0] = 1;
    EXPECT_FALSE(unknownMet(front, kTrapPartBackground)) << "text behind ignored";
    app->carried172[0] = 0;

    CharAttributeSet& format = CurrentTextFormats.character.attributes;
    const CharAttributeSet saved = format;
    format.color = kColorMagenta;
    format.shade = kFixedOne;
    TextBoxRecord* text = AddStoryBox(spread, {Pt(15), Pt(15), Pt(30), Pt(30)});
    struct Case {
        const char* name;
        bool background;
        std::uint8_t runaround;
        bool unknown;
    } cases[] = {{"standing on the text behind", false, 0, true},
                 {"a runaround keeps the text behind away", false, 1, false},
                 {"over a background of its own", true, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        text->flags = c.background ? std::uint8_t(0) : std::uint8_t(1);
        text->backgroundColor = kColorCyan;
        text->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
        text->runaroundType = c.runaround;
        EXPECT_EQ(unknownMet(text, kTrapPartText), c.unknown);
        if (!c.unknown) { EXPECT_EQ(GetTrapState().backgroundColor, c.background ? kColorCyan : kColorYellow); }
    }
    format = saved;
    CurrentTextBox = nullptr;
    ForgetPreferenceRecords();
}

// The lines of a text behind are met each where it lies, the first and
// the last as well as those between, within a job and outside one.
TEST_F(ItemTrapTest, EachLineOfATextBehindIsMet) {
    ASSERT_TRUE(test_resources::ReopenProgramResources());
    ASSERT_TRUE(LoadApplicationPreferences());
    TextBoxRecord* behind = TextBehind();
    // Lines apart from each other and lines that touch.
    const std::vector<Fixed> baselines = {Pt(20), Pt(32), Pt(70), Pt(110), Pt(122), Pt(160), Pt(200)};
    SetLines(behind, baselines);
    TextColumns columns{};
    SetupTextColumns(behind, &columns);
    // A small box on each line's baseline, and one below the last line.
    std::vector<ItemRecord*> fronts;
    for (const Fixed baseline : baselines) fronts.push_back(BoxOnLine(columns, baseline));
    ItemRecord* below = Box((columns.frame.top + Pt(230)) / 65536.0, 40, (columns.frame.top + Pt(240)) / 65536.0, 60,
                            kColorCyan);
    PrintDeviceKind() = kDevicePostScript;
    for (const bool inJob : {false, true}) {
        SCOPED_TRACE(inJob ? "in a job" : "outside a job");
        if (inJob) AllocSpreadTrapCache(GetItemSpreadIndex(below));
        for (std::size_t i = 0; i < fronts.size(); ++i) {
            Query(fronts[i], kTrapPartBackground);
            EXPECT_TRUE(GetTrapState().flags & kTrapUnknownMet) << "line " << i;
        }
        Query(below, kTrapPartBackground);
        EXPECT_FALSE(GetTrapState().flags & kTrapUnknownMet);
        EXPECT_EQ(GetTrapState().backgroundColor, kColorWhite);
        if (inJob) FreeTrapCaches();
    }
    CurrentTextBox = nullptr;
    ForgetPreferenceRecords();
}

// A job keeps the lines of a text behind for the page it writes: lines
// composed anew before the next page are met where they lie then.
TEST_F(ItemTrapTest, AJobMeetsTheLinesATextHasOnEachPage) {
    ASSERT_TRUE(test_resources::ReopenProgramResources());
    ASSERT_TRUE(LoadApplicationPreferences());
    TextBoxRecord* behind = TextBehind();
    const auto compose = [&](Fixed baseline) { SetLines(behind, {baseline}); };
    TextColumns columns{};
    SetupTextColumns(behind, &columns);
    const auto onLine = [&](Fixed baseline) { return BoxOnLine(columns, baseline); };
    ItemRecord* first = onLine(Pt(40));
    ItemRecord* second = onLine(Pt(140));
    const auto textMet = [&](ItemRecord* item) {
        Query(item, kTrapPartBackground);
        return (GetTrapState().flags & kTrapUnknownMet) != 0;
    };
    PrintDeviceKind() = kDevicePostScript;
    const std::int16_t index = GetItemSpreadIndex(first);
    compose(Pt(40));
    AllocSpreadTrapCache(index);
    EXPECT_TRUE(textMet(first));
    TrimSpreadTrapCache(index);
    compose(Pt(140));
    AllocSpreadTrapCache(index);  // the next page of the job
    EXPECT_TRUE(textMet(second)) << "the line where it lies now";
    TrimSpreadTrapCache(index);
    FreeTrapCaches();
    ForgetPreferenceRecords();
}

// A picture keeps its own trap code only when it stands for an overprint:
// a colour photograph has no single colour to spread or choke.
TEST_F(ItemTrapTest, APictureKeepsItsCodeOnlyAsAnOverprint) {
    Box(0, 0, 200, 200, kColorMagenta);
    auto* box = AsPictureBox(AddBox(spread, kItemPictureBox, {Pt(10), Pt(10), Pt(100), Pt(100)}));
    ASSERT_NE(box, nullptr);
    box->content = AllocateHandleClear(16);
    box->pictureContentType = 4;  // direct colour
    PreviewFlags(box) &= static_cast<std::uint16_t>(~kPreviewClassValid);
    ASSERT_TRUE(StoreCustomTrapData(false, 5, box, Pt(0.5)) == kTaggedDone);
    const struct {
        std::uint8_t code;
        std::uint16_t overprint;
    } cases[] = {{0, 0}, {1, 1}, {2, 0}, {3, 0}, {4, 0}, {5, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.code));
        box->pictureTrapCode = c.code;
        std::uint16_t overprint = 9;
        EXPECT_EQ(Query(box, kTrapPartPicture, &overprint), 0);
        EXPECT_EQ(overprint, c.overprint);
        EXPECT_EQ(GetTrapState().objectColor, 0xFFFF);
    }
}

// A custom code whose data is not a 4-byte distance within 36 points reads
// as one without data: a knockout, the item's code left as it is.
TEST_F(ItemTrapTest, DamagedCustomTrapDataIsNoOverride) {
    Box(10, 10, 100, 100, kColorMagenta);
    ItemRecord* cyan = Box(40, 40, 140, 140, kColorCyan);
    ASSERT_NE(Query(cyan, kTrapPartBackground), 0);
    cyan->trapWord = 5 << 6;
    const Fixed beyond = Pt(37), custom = Pt(1), overprint = kTrapOverprint;
    const std::uint8_t two[2] = {0x00, 0x01};
    const struct {
        const char* what;
        const void* data;
        std::int32_t size;
        TrapValue expected;
        std::uint16_t overprints;
    } cases[] = {
        {"no data", nullptr, 0, 0, 0},
        {"two bytes", two, sizeof two, 0, 0},
        {"37 points", &beyond, sizeof beyond, 0, 0},
        {"1 point", &custom, sizeof custom, custom, 0},
        {"the overprint code", &overprint, sizeof overprint, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Handle data = kNoHandle;
        if (c.data) ASSERT_EQ(CopyBytesToNewHandle(c.data, &data, c.size), 0);
        SetTaggedData(TaggedItem(cyan), kTaggedItem, MakeTag("VPT1"), data);
        if (data) FreeHandle(data);
        std::uint16_t overprints = 0;
        EXPECT_EQ(Query(cyan, kTrapPartBackground, &overprints), c.expected);
        EXPECT_EQ(overprints, c.overprints);
        EXPECT_EQ(cyan->trapWord, 5 << 6) << "the item's code stays";
    }
}

// Item trap codes 6 and 7 are a module's: the first module that takes
// callback 323 answers the value; without one the part traps as with code 0.
TEST_F(ItemTrapTest, ModuleCodesAreAnsweredThroughTheirCallback) {
    Box(10, 10, 100, 100, kColorMagenta);
    ItemRecord* cyan = Box(40, 40, 140, 140, kColorCyan);
    const TrapValue automatic = Query(cyan, kTrapPartBackground);
    ASSERT_NE(automatic, 0);
    cyan->trapWord = 6 << 6;
    EXPECT_EQ(Query(cyan, kTrapPartBackground), automatic) << "nobody answers";

    static ItemTrapCallbackRecord heard;
    heard = {};
    test_callbacks::Listen({kCallbackItemTrapValue}, [](std::int16_t, void* record) {
        heard = *static_cast<ItemTrapCallbackRecord*>(record);
        static_cast<ItemTrapCallbackRecord*>(record)->result = static_cast<std::uint32_t>(Pt(0.4));
    });
    EXPECT_EQ(Query(cyan, kTrapPartBackground), Pt(0.4));
    EXPECT_EQ(heard.item, cyan);
    EXPECT_EQ(heard.slot, 0);
    ASSERT_NE(heard.code, nullptr);
    cyan->frameWidth = Pt(2);
    cyan->frameColor = kColorYellow;
    cyan->frameShade = static_cast<std::uint32_t>(kFixedOne);
    cyan->trapWord = 7 << 12;  // gap outside
    Query(cyan, kTrapPartGapOutside);
    EXPECT_EQ(heard.slot, 7);
    test_callbacks::StopHost();
}

// The spread's cache: a header, then the slots each item receives on first
// use (a framed box six, a line three); trimmed to what it uses after a
// page, and gone with every item's slot at the end of the job.
TEST_F(ItemTrapTest, TheSpreadCacheHandsOutSlotsPerItem) {
    ItemRecord* framed = Box(10, 10, 100, 100, kColorCyan);
    framed->frameWidth = Pt(2);
    framed->frameColor = kColorMagenta;
    framed->frameShade = static_cast<std::uint32_t>(kFixedOne);
    ItemRecord* line = AddBox(spread, kItemPlain, {Pt(0), Pt(0), Pt(0), Pt(0)});
    line->shape = 1;
    line->geometry.ends[0] = {Pt(150), Pt(10)};
    line->geometry.ends[1] = {Pt(150), Pt(100)};
    line->frameWidth = Pt(1);
    line->frameColor = kColorBlack;
    line->frameShade = static_cast<std::uint32_t>(kFixedOne);
    InvalidateItemCaches(line, kChangeAll);
    const std::int16_t index = GetItemSpreadIndex(framed);
    AllocSpreadTrapCache(index);
    const Handle cache = GetSpreadTrapCache(index);
    ASSERT_NE(cache, kNoHandle);
    const auto header = [&] {
        std::uint32_t h[2];
        std::memcpy(h, DerefHandleAs<std::uint8_t>(cache), sizeof h);
        return std::pair<std::uint32_t, std::uint32_t>(h[0], h[1]);
    };
    EXPECT_EQ(header(), std::make_pair(8u, 4088u));
    Query(framed, kTrapPartFrameOutside);
    EXPECT_EQ(ItemTrapCacheSlot(framed), 1);
    Query(line, kTrapPartLine);
    EXPECT_EQ(ItemTrapCacheSlot(line), 7);
    EXPECT_EQ(header(), std::make_pair(8u + 9 * 24, 4088u - 9 * 24));
    TrapState held{};
    held.flags = 0;
    ASSERT_TRUE(LookUpTrapCache(framed, kTrapPartFrameOutside, &held));
    EXPECT_EQ(held.objectColor, kColorMagenta);
    EXPECT_FALSE(LookUpTrapCache(framed, kTrapPartFrameInside, &held)) << "not asked yet";
    TrimSpreadTrapCache(index);
    EXPECT_EQ(GetHandleSize(cache), static_cast<std::int32_t>(8 + 9 * 24));
    EXPECT_EQ(header().second, 0u);
    // A request beyond the trimmed size grows the handle by a step.
    ItemRecord* more = Box(300, 300, 320, 320, kColorYellow);
    Query(more, kTrapPartBackground);
    EXPECT_EQ(GetHandleSize(cache), static_cast<std::int32_t>(8 + 9 * 24 + 4096));
    FreeTrapCaches();
    EXPECT_EQ(GetSpreadTrapCache(index), kNoHandle);
    EXPECT_EQ(ItemTrapCacheSlot(framed), 0);
    EXPECT_EQ(ItemTrapCacheSlot(line), 0);
    // A slot number an item brings with it (a damaged file, a job that never
    // ended) is forgotten when a new cache is made: nothing is read past it.
    ItemTrapCacheSlot(framed) = 0xFFFF;
    AllocSpreadTrapCache(index);
    EXPECT_EQ(ItemTrapCacheSlot(framed), 0);
    Query(framed, kTrapPartFrameOutside);
    EXPECT_EQ(ItemTrapCacheSlot(framed), 1);
    FreeTrapCaches();
}

// Text traps along the cell of its character on its composed line, not the
// whole box: each line meets what lies behind that line. A paragraph rule
// the line overlaps is met too. The text of a text box behind is met where
// its lines are, not across its whole box.
struct FixedFaces : FontMetricsSource {
    bool Load(std::int16_t, std::uint16_t, FaceMetrics* out) override {
        out->unitsPerEm = 1000;
        out->ascent = 800;
        out->descent = 200;
        for (auto& a : out->advances) a = 500;
        return true;
    }
};

TEST_F(ItemTrapTest, TextMeetsWhatLiesBehindItsOwnLine) {
    FixedFaces faces;
    SetFontMetricsSource(&faces);
    Box(0, 0, 45, 200, kColorMagenta);  // behind the first line only
    TextBoxRecord* text = AddStoryBox(spread, {Pt(10), Pt(10), Pt(100), Pt(100)});
    ASSERT_NE(text, nullptr);
    text->flags |= 0x0001;  // no background
    CurrentTextBox = text;
    ASSERT_EQ(InsertStoryText(0, 5, "words"), 0);
    CurrentTextBox = nullptr;
    const auto line = [](Fixed baseline) {
        LineRecord r{};
        r.left = 0;
        r.right = Pt(80);
        r.kind = Pt(10);
        r.descent = Pt(2);
        r.baseline = baseline;
        r.top = baseline - Pt(10);
        r.bottom = baseline + Pt(2);
        return r;
    };
    LineRecord rule{};
    rule.kind = kLineRule;
    rule.advance = kLineRule;
    rule.left = 0;
    rule.right = Pt(80);
    rule.baseline = Pt(48);
    rule.inkDepth = Pt(2);
    rule.dropCapScale = kColorYellow;
    rule.descent = kFixedOne;
    LineRecord records[] = {line(Pt(20)), line(Pt(70)), rule, line(Pt(50)), {}};
    records[4].kind = kLineStoryEnd;
    records[3].flags2 = kLine2OverlapsRuleBefore;
    text->lineTable = AllocateHandleClear(sizeof records);
    std::memcpy(DerefHandleAs<std::uint8_t>(text->lineTable), records, sizeof records);
    text->lineCount = 5;
    text->compositionFlags |= kLinesValid;
    text->recomposeState = kStateComposed;

    CharAttributeSet& format = CurrentTextFormats.character.attributes;
    const CharAttributeSet saved = format;
    format.color = kColorCyan;
    format.shade = kFixedOne;
    format.size = Pt(12);
    format.baselineShift = 0;
    const struct {
        std::uint16_t line;
        std::uint16_t recorded;
        bool paper;
    } cases[] = {{0, kColorMagenta, false}, {1, 0, true}, {3, kColorYellow, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        GetTrapState().lineIndex = c.line;
        Query(text, kTrapPartText);
        EXPECT_EQ(GetTrapState().backgroundColor, c.recorded);
        EXPECT_EQ((GetTrapState().flags & kTrapWhiteMet) != 0, c.paper);
    }
    // With a background of its own the text meets the rule its line
    // overlaps, then the box's colour, and nothing behind.
    text->flags &= static_cast<std::uint8_t>(~0x0001);
    text->backgroundColor = kColorMagenta;
    text->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
    for (const auto& [index, several] : {std::pair{0, false}, {3, true}}) {
        SCOPED_TRACE(index);
        GetTrapState().lineIndex = static_cast<std::uint16_t>(index);
        Query(text, kTrapPartText);
        if (!several) { EXPECT_EQ(GetTrapState().backgroundColor, kColorMagenta); }
        EXPECT_EQ((GetTrapState().flags & kTrapSeveralBackgrounds) != 0, several);
        EXPECT_FALSE(GetTrapState().flags & kTrapWhiteMet);
    }
    text->flags |= 0x0001;
    format = saved;

    // Boxes in front of the text box: over its first line, and over its
    // empty lower part.
    ItemRecord* overText = Box(22, 30, 28, 60, kColorCyan);
    ItemRecord* overEmpty = Box(88, 30, 95, 60, kColorCyan);
    Query(overText, kTrapPartBackground);
    EXPECT_TRUE(GetTrapState().flags & kTrapUnknownMet);
    Query(overEmpty, kTrapPartBackground);
    EXPECT_FALSE(GetTrapState().flags & kTrapUnknownMet);
    GetTrapState().lineIndex = 0;
    SetFontMetricsSource(nullptr);
}

// On a plate, a text run asked after another finds what it would find
// asked first: another line, trap code or plate is worked out anew, and
// the same run again answers as before.
TEST_F(ItemTrapTest, ATextRunOnAPlateFindsWhatItFindsAskedFirst) {
    FixedFaces faces;
    SetFontMetricsSource(&faces);
    Box(0, 0, 45, 200, kColorMagenta);  // behind the first line only
    TextBoxRecord* text = AddStoryBox(spread, {Pt(10), Pt(10), Pt(100), Pt(100)});
    ASSERT_NE(text, nullptr);
    text->flags |= 0x0001;  // no background
    CurrentTextBox = text;
    ASSERT_EQ(InsertStoryText(0, 5, "words"), 0);
    CurrentTextBox = nullptr;
    LineRecord records[3] = {};
    for (int i = 0; i < 2; ++i) {
        records[i].right = Pt(80);
        records[i].kind = Pt(10);
        records[i].descent = Pt(2);
        records[i].start = 3 * i;  // "wor" and "ds"
        records[i].baseline = Pt(20 + 50 * i);
        records[i].top = records[i].baseline - Pt(10);
        records[i].bottom = records[i].baseline + Pt(2);
    }
    records[2].kind = kLineStoryEnd;
    text->lineTable = AllocateHandleClear(sizeof records);
    std::memcpy(DerefHandleAs<std::uint8_t>(text->lineTable), records, sizeof records);
    text->lineCount = 3;
    text->compositionFlags |= kLinesValid;
    text->recomposeState = kStateComposed;

    // The runs ask in the format of the story's text; its black is trapped
    // like any colour.
    SetPreferences(0x10001, 0, kAuto, kAuto, 0x000F);
    CharFormatRecord own{};
    const Handle story = GetBoxStory(text);
    ASSERT_NE(GetCharRuns(story), nullptr);
    ASSERT_TRUE(GetCharFormatRecord(GetStoryDocument(story), GetCharRuns(story)[0].format, &own));
    if (GetPrintSettingsRecord() == kNoHandle) AllocatePrintRecords();
    std::uint32_t outputFlags = kJobSeparations;
    std::memcpy(DerefHandleAs<std::uint8_t>(GetPrintSettingsRecord()) + kPsOutputFlagsOffset, &outputFlags, 4);
    GetColorPrintState().printFlags = 4;
    PrintDeviceKind() = kDevicePostScript;
    CharAttributeSet& format = CurrentTextFormats.character.attributes;
    const CharAttributeSet saved = format;
    struct Run {
        const char* what;
        std::uint16_t line;
        std::uint16_t code;
        std::int16_t plate;
    };
    const Run first{"the first", 0, 0, kColorBlack};
    const Run runs[] = {first,
                        {"another line", 1, 0, kColorBlack},
                        {"a knockout code", 0, 2, kColorBlack},
                        {"another plate", 0, 0, kColorCyan}};
    struct Found {
        TrapValue value;
        std::uint16_t overprint;
        TrapState state;
        bool operator==(const Found& o) const {
            return value == o.value && overprint == o.overprint && std::memcmp(&state, &o.state, sizeof state) == 0;
        }
    };
    const auto ask = [&](const Run& run) {
        format = own.attributes;
        format.size = Pt(30);  // no small object
        format.flags = static_cast<std::uint16_t>((format.flags & ~kCharTrapCodeMask) | (run.code << kCharTrapCodeShift));
        GetColorPrintState().plate = run.plate;
        GetTrapState().lineIndex = run.line;
        Found found{};
        found.value = ComputeItemTrap(text, kTrapPartText, 0, &found.overprint);
        found.state = GetTrapState();
        return found;
    };
    const std::int16_t index = GetItemSpreadIndex(text);
    std::vector<Found> alone;
    for (const Run& run : runs) {
        AllocSpreadTrapCache(index);
        alone.push_back(ask(run));
        FreeTrapCaches();
    }
    for (std::size_t i = 1; i < alone.size(); ++i) EXPECT_FALSE(alone[i] == alone[0]) << runs[i].what << " differs";
    AllocSpreadTrapCache(index);
    for (std::size_t i = 0; i < std::size(runs); ++i) {
        SCOPED_TRACE(runs[i].what);
        ask(first);
        EXPECT_TRUE(ask(first) == alone[0]);
        EXPECT_TRUE(ask(runs[i]) == alone[i]);
        EXPECT_TRUE(ask(runs[i]) == alone[i]);
    }
    FreeTrapCaches();
    format = saved;
    GetColorPrintState() = ColorPrintState{};
    GetTrapState().lineIndex = 0;
    SetFontMetricsSource(nullptr);
}

// A plate's answer that a job keeps is the one worked out without the job:
// a change of the preferences, the limits or the plate within the job is
// worked out anew, and the settings asked again answer as before.
TEST_F(ItemTrapTest, APlateAnswerInAJobIsTheOneWorkedOutAlone) {
    ASSERT_TRUE(test_resources::ReopenProgramResources());
    ASSERT_TRUE(LoadApplicationPreferences());
    ApplicationPreferences* app = GetApplicationPreferences();
    ASSERT_NE(app, nullptr);
    const ApplicationPreferences savedApp = *app;
    if (GetPrintSettingsRecord() == kNoHandle) AllocatePrintRecords();
    PrintSettings()->jobFlags |= kJobSeparations;
    ItemRecord* box = Box(10, 10, 60, 60, kColorCyan);
    struct Case {
        const char* what;
        Fixed autoAmount;
        std::uint16_t prefFlags;
        std::int32_t smallSpreadRatio;
        bool small;
        std::int16_t plate;
        TrapValue v;
    };
    const Case first{"the defaults", kAuto, 0x000E, 2, false, kColorCyan, kAuto};
    const Case cases[] = {first,
                          {"another auto amount", 2 * kAuto, 0x000E, 2, false, kColorCyan, kAuto},
                          {"the absolute method", kAuto, 0x000F, 2, false, kColorCyan, kAuto},
                          {"another plate", kAuto, 0x000E, 2, false, kColorMagenta, kAuto},
                          {"a choke", kAuto, 0x000E, 2, false, kColorCyan, -kAuto},
                          {"a small object", kAuto, 0x000E, 2, true, kColorCyan, kAuto},
                          {"a small object, a lower spread ratio", kAuto, 0x000E, 0, true, kColorCyan, kAuto}};
    struct Found {
        TrapValue value;
        std::uint16_t overprint;
        std::uint32_t flags;
        bool operator==(const Found&) const = default;
    };
    const auto ask = [&](const Case& c) {
        SetPreferences(0xF333, 0, c.autoAmount, kAuto, c.prefFlags);
        app->trapValues200[0] = c.smallSpreadRatio;
        GetColorPrintState().plate = c.plate;
        TrapState& state = GetTrapState();
        state = TrapState{};
        state.objectColor = kColorCyan;
        state.objectShade = kFixedOne;
        state.backgroundColor = kColorMagenta;
        state.backgroundShade = kFixedOne;
        state.flags = kTrapAutomatic | kTrapProcessTrapping | kTrapPlateAdjustable | kTrapSecondCondition |
                      (c.small ? kTrapSmallObject : 0u);
        Found found{};
        found.value = AdjustTrapForPlate(box, kTrapPartBackground, c.v, &found.overprint);
        found.flags = state.flags;
        return found;
    };
    PrintDeviceKind() = kDevicePostScript;
    std::vector<Found> alone;
    for (const Case& c : cases) alone.push_back(ask(c));
    for (std::size_t i = 1; i < alone.size(); ++i) EXPECT_FALSE(alone[i] == alone[i - 1]) << cases[i].what << " differs";
    AllocSpreadTrapCache(GetItemSpreadIndex(box));
    ASSERT_TRUE(TrapJobHoldsCaches());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_TRUE(ask(first) == alone[0]);
        EXPECT_TRUE(ask(cases[i]) == alone[i]);
        EXPECT_TRUE(ask(cases[i]) == alone[i]);
    }
    FreeTrapCaches();
    *app = savedApp;
    GetColorPrintState() = ColorPrintState{};
    PrintSettings()->jobFlags &= ~kJobSeparations;
    ForgetPreferenceRecords();
}

// Under the proportional method two colours of equal darkness need no trap:
// the magnitude 0 falls under the smallest proportional trap and knocks
// out. The absolute method gives them the whole Auto Amount, as a spread.
TEST_F(ItemTrapTest, EqualDarknessKnocksOutOnlyUnderTheProportionalMethod) {
    const ColorTrapRecord equal{static_cast<std::uint32_t>(Pt(2)), {}};
    ASSERT_NE(SetColorTrapRecord(list, kColorCyan, &equal), 0);
    ASSERT_NE(SetColorTrapRecord(list, kColorMagenta, &equal), 0);
    ASSERT_EQ(GetColorDarkness(0, kColorCyan, kFixedOne), GetColorDarkness(0, kColorMagenta, kFixedOne));
    SetPreferences(0xF333, 0, kAuto, kAuto, 0x0006);  // proportional
    EXPECT_EQ(GetColorPairTrap(0, kColorCyan, kFixedOne, kColorMagenta, kFixedOne), 0);
    SetPreferences(0xF333, 0, kAuto, kAuto, 0x0007);  // absolute
    EXPECT_EQ(GetColorPairTrap(0, kColorCyan, kFixedOne, kColorMagenta, kFixedOne), kAuto);
}

// Text that would choke over two colours (or two shades of one) keeps no
// choke: it knocks out and says so by its several backgrounds.
TEST_F(ItemTrapTest, TextOverTwoColoursRefusesItsChoke) {
    SetPreferences(0xF333, 0, kAuto, kAuto, 0x0003);  // absolute, ignore white
    ItemRecord* under = Box(0, 0, 200, 200, kColorYellow);
    ItemRecord* right = Box(0, 55, 200, 200, kColorYellow, 0.5);
    TextBoxRecord* text = AddStoryBox(spread, {Pt(10), Pt(10), Pt(100), Pt(100)});
    ASSERT_NE(text, nullptr);
    text->flags |= 0x0001;  // no background
    CharAttributeSet& format = CurrentTextFormats.character.attributes;
    const CharAttributeSet saved = format;
    format.color = kColorBlack;
    format.shade = Pt(0.5);
    format.flags = 0;
    std::uint16_t overprint = 9;
    EXPECT_EQ(Query(text, kTrapPartText, &overprint), 0);
    EXPECT_EQ(overprint, 0);
    EXPECT_TRUE(GetTrapState().flags & kTrapSeveralBackgrounds);
    EXPECT_FALSE(GetTrapState().flags & kTrapChokeAllowed);
    // Over the one colour the choke stands.
    right->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
    EXPECT_EQ(Query(text, kTrapPartText), -kAuto);
    format = saved;
    (void)under;
}

// A line behind hides what lies under it once it is as wide as the
// covering frame width (1 pt): a thinner line lets the paper show.
TEST_F(ItemTrapTest, ALineBehindHidesWhatLiesUnderItFromTheCoveringWidth) {
    const auto line = [&](double v, double from, double to, double width, ColorId colour) {
        ItemRecord* l = AddBox(spread, kItemPlain, {Pt(0), Pt(0), Pt(0), Pt(0)});
        l->shape = 1;
        l->geometry.ends[0] = {Pt(v), Pt(from)};
        l->geometry.ends[1] = {Pt(v), Pt(to)};
        l->frameWidth = Pt(width);
        l->frameColor = colour;
        l->frameShade = static_cast<std::uint32_t>(kFixedOne);
        InvalidateItemCaches(l, kChangeAll);
        return l;
    };
    ItemRecord* behind = line(50, 0, 200, 1, kColorMagenta);
    ItemRecord* front = line(50, 40, 60, 0.2, kColorCyan);
    const struct {
        double width;
        bool paper;
    } cases[] = {{0.5, true}, {1, false}, {2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        behind->frameWidth = Pt(c.width);
        InvalidateItemCaches(behind, kChangeAll);
        Query(front, kTrapPartLine);
        EXPECT_EQ(GetTrapState().backgroundColor, kColorMagenta);
        EXPECT_EQ((GetTrapState().flags & kTrapWhiteMet) != 0, c.paper);
    }
}

// A line's stroke meets the paper only where the boxes behind leave some
// of it uncovered, however the boxes share the covering.
TEST_F(ItemTrapTest, ALineMeetsThePaperOnlyWhereTheBoxesBehindLeaveItUncovered) {
    ItemRecord* first = Box(0, 0, 0, 0, kColorMagenta);
    ItemRecord* second = Box(0, 0, 0, 0, kColorMagenta);
    first->frameWidth = second->frameWidth = 0;
    ItemRecord* line = AddBox(spread, kItemPlain, {Pt(0), Pt(0), Pt(0), Pt(0)});
    line->shape = 1;
    line->geometry.ends[0] = {Pt(50), Pt(20)};
    line->geometry.ends[1] = {Pt(56), Pt(180)};
    line->frameWidth = Pt(2);
    line->frameColor = kColorCyan;
    line->frameShade = static_cast<std::uint32_t>(kFixedOne);
    InvalidateItemCaches(line, kChangeAll);
    const struct {
        const char* what;
        FixedRect first, second;
        bool paper;
    } cases[] = {
        {"two boxes side by side covering it", {Pt(40), Pt(10), Pt(70), Pt(102)}, {Pt(40), Pt(98), Pt(70), Pt(190)},
         false},
        {"both ends beyond the boxes", {Pt(40), Pt(30), Pt(70), Pt(102)}, {Pt(40), Pt(98), Pt(70), Pt(170)}, true},
        {"its end a point past the second box", {Pt(40), Pt(10), Pt(70), Pt(102)}, {Pt(40), Pt(98), Pt(70), Pt(180)},
         true},
        {"a gap between the boxes", {Pt(40), Pt(10), Pt(70), Pt(99)}, {Pt(40), Pt(101), Pt(70), Pt(190)}, true},
        {"one box covering it, the other beside it", {Pt(40), Pt(10), Pt(70), Pt(190)}, {Pt(80), Pt(10), Pt(90), Pt(190)},
         false},
        {"overlapping boxes covering it", {Pt(40), Pt(10), Pt(70), Pt(120)}, {Pt(45), Pt(90), Pt(65), Pt(190)}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        first->geometry.box = c.first;
        second->geometry.box = c.second;
        InvalidateItemCaches(first, kChangeAll);
        InvalidateItemCaches(second, kChangeAll);
        Query(line, kTrapPartLine);
        EXPECT_EQ((GetTrapState().flags & kTrapWhiteMet) != 0, c.paper);
    }
}

// Text is a small object up to the small text size.
TEST_F(ItemTrapTest, TextUpToTheSmallTextSizeIsASmallObject) {
    ItemRecord* box = Box(10, 10, 100, 100, kColorYellow);
    CharAttributeSet& format = CurrentTextFormats.character.attributes;
    const CharAttributeSet saved = format;
    format.color = kColorCyan;
    format.shade = kFixedOne;
    format.flags = 0;
    for (const auto& [size, small] : {std::pair{12.0, true}, {24.0, true}, {24.5, false}, {48.0, false}}) {
        SCOPED_TRACE(size);
        format.size = Pt(size);
        Query(box, kTrapPartText);
        EXPECT_EQ((GetTrapState().flags & kTrapSmallObject) != 0, small);
    }
    format = saved;
}

// The parts of a striped frame are as wide as what they stand for: a 15 pt
// "Double" frame (three thirds) has 5 pt stripes and a 5 pt gap between
// them, small objects all, while its gap outside and a solid 15 pt frame
// are not.
TEST_F(ItemTrapTest, StripedFramePartsAreSmallByTheirStripes) {
    Box(0, 0, 400, 200, kColorYellow);
    // Each style on a box of its own, asked outside a job and within one.
    const auto framed = [&](double top, std::uint16_t style) {
        ItemRecord* box = Box(top, 20, top + 130, 150, kColorCyan);
        box->frameWidth = Pt(15);
        box->frameColor = kColorMagenta;
        box->frameShade = static_cast<std::uint32_t>(kFixedOne);
        box->lineFlags = 0;  // gaps coloured
        box->frameStyle = style;
        return box;
    };
    ItemRecord* striped = framed(20, 5);
    ItemRecord* solid = framed(220, 0);
    const struct {
        std::uint16_t style, part;
        bool small;
    } cases[] = {{5, kTrapPartFrameInside, true},   {5, kTrapPartFrameOutside, true},
                 {5, kTrapPartFrameMiddle, true},   {5, kTrapPartGapInside, true},
                 {5, kTrapPartGapOutside, false},   {0, kTrapPartFrameInside, false},
                 {0, kTrapPartFrameOutside, false}, {0, kTrapPartFrameMiddle, false}};
    for (const bool inJob : {false, true}) {
        if (inJob) {
            PrintDeviceKind() = kDevicePostScript;
            AllocSpreadTrapCache(GetItemSpreadIndex(solid));
        }
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.style << "/" << c.part << (inJob ? " in a job" : ""));
            Query(c.style == 5 ? striped : solid, c.part);
            EXPECT_EQ((GetTrapState().flags & kTrapSmallObject) != 0, c.small);
        }
        if (inJob) {
            FreeTrapCaches();
            PrintDeviceKind() = kDeviceScreen;
        }
    }
    ItemRecord* box = striped;
    // A bitmap frame keeps its bitmap set's id in the style field: no stripes.
    box->frameStyle = 5;
    box->frameKind = 1;
    Query(box, kTrapPartFrameInside);
    EXPECT_FALSE(GetTrapState().flags & kTrapSmallObject);
}

// A picture box's background ends at its picture, unless the picture is a
// one-bit picture that lets it show: what lies behind that edge is met.
TEST_F(ItemTrapTest, ABackgroundEndsAtItsPicture) {
    Box(40, 40, 70, 70, kColorYellow);  // behind, across the picture's edge, clear of the box's
    auto* box = AsPictureBox(AddBox(spread, kItemPictureBox, {Pt(10), Pt(10), Pt(100), Pt(100)}));
    ASSERT_NE(box, nullptr);
    box->backgroundColor = kColorCyan;
    box->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
    box->content = AllocateHandleClear(16);
    PictureFileRecordHead head{};
    head.boundsBottom = head.boundsRight = Pt(45);
    box->pictureRecord = NewPictureFileRecord(head, "/p/t.tif");
    ResetPictureFieldsForImport(box);
    SetPictureField(box, picture_fields::kShade, kFixedOne);
    const struct {
        std::uint8_t kind;
        std::uint16_t recorded;
    } cases[] = {{4, kColorYellow}, {1, kColorWhite}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.kind));
        box->pictureContentType = c.kind;
        PreviewFlags(box) &= static_cast<std::uint16_t>(~kPreviewClassValid);
        GetPictureColorClass(box);
        InvalidateItemCaches(box, kChangeAll);
        Query(box, kTrapPartBackground);
        EXPECT_EQ(GetTrapState().backgroundColor, c.recorded);
    }
}

}  // namespace

namespace {

// While a job prints, a frame and its gaps on one side of an edge trap
// against what they find behind that edge, asked one after the other or
// each alone in a job of its own: over several colours, and with a colour
// picture behind, where the search stops at the picture.
// A line's parts (its stroke, its middles, its gaps) search its stroke.
TEST_F(ItemTrapTest, AFramesPartsOnOneSideOfAnEdgeFindWhatEachFindsAlone) {
    PrintDeviceKind() = kDevicePostScript;
    Box(0, 0, 30, 120, kColorCyan);        // across the frame's top edge
    Box(80, 0, 120, 50, kColorMagenta);    // across its lower left corner
    Box(60, 90, 70, 130, kColorYellow);    // across its right edge
    auto* picture = AsPictureBox(AddBox(spread, kItemPictureBox, {Pt(300), Pt(300), Pt(340), Pt(340)}));
    ASSERT_NE(picture, nullptr);
    picture->flags |= 0x0001;
    picture->content = AllocateHandleClear(16);
    PictureFileRecordHead head{};
    head.boundsBottom = head.boundsRight = Pt(200);
    picture->pictureRecord = NewPictureFileRecord(head, "/p/t.tif");
    ResetPictureFieldsForImport(picture);
    picture->pictureContentType = 4;
    PreviewFlags(picture) &= static_cast<std::uint16_t>(~kPreviewClassValid);
    GetPictureColorClass(picture);
    ItemRecord* box = Box(10, 10, 100, 100, kColorWhite);
    box->flags |= 0x0001;  // no background: the inside parts search too
    box->frameWidth = Pt(4);
    box->frameColor = kColorBlack;
    box->frameShade = static_cast<std::uint32_t>(kFixedOne / 2);
    // In front of all, across the boxes and the frame.
    ItemRecord* line = AddBox(spread, kItemPlain, {Pt(0), Pt(0), Pt(0), Pt(0)});
    line->shape = 1;
    line->geometry.ends[0] = {Pt(5), Pt(0)};
    line->geometry.ends[1] = {Pt(95), Pt(125)};
    line->frameWidth = Pt(3);
    line->frameColor = kColorMagenta;
    line->frameShade = static_cast<std::uint32_t>(kFixedOne);
    SetLineGapColor(line, kColorYellow, kFixedOne);
    InvalidateItemCaches(line, kChangeAll);
    const std::int16_t index = GetItemSpreadIndex(box);
    const struct {
        ItemRecord* item;
        std::vector<std::uint16_t> parts;
    } subjects[] = {
        {box, {kTrapPartFrameOutside, kTrapPartGapOutside, kTrapPartFrameInside, kTrapPartGapInside}},
        {line, {kTrapPartLine, kTrapPartLineMiddle, kTrapPartGap}},
    };
    struct Found {
        TrapValue value;
        std::uint16_t background;
        std::uint32_t flags;
        bool operator==(const Found&) const = default;
    };
    for (const bool pictureBehind : {false, true}) {
        SCOPED_TRACE(pictureBehind ? "a colour picture behind" : "three colours behind");
        // Behind the frame's left side and inside it, or well away.
        picture->geometry.box = pictureBehind ? FixedRect{Pt(20), Pt(5), Pt(60), Pt(40)}
                                              : FixedRect{Pt(300), Pt(300), Pt(340), Pt(340)};
        InvalidateItemCaches(picture, kChangeAll);
        for (const auto& subject : subjects) {
            const auto& parts = subject.parts;
            std::vector<Found> together, alone;
            AllocSpreadTrapCache(index);
            for (const std::uint16_t part : parts) {
                const TrapValue v = Query(subject.item, part);
                together.push_back({v, GetTrapState().backgroundColor, GetTrapState().flags});
            }
            FreeTrapCaches();
            for (const std::uint16_t part : parts) {
                AllocSpreadTrapCache(index);
                const TrapValue v = Query(subject.item, part);
                alone.push_back({v, GetTrapState().backgroundColor, GetTrapState().flags});
                FreeTrapCaches();
            }
            ASSERT_EQ(together.size(), alone.size());
            for (std::size_t i = 0; i < alone.size(); ++i) {
                EXPECT_EQ(together[i].value, alone[i].value) << "part " << parts[i];
                EXPECT_EQ(together[i].background, alone[i].background) << "part " << parts[i];
                EXPECT_EQ(together[i].flags, alone[i].flags) << "part " << parts[i];
            }
            if (pictureBehind) EXPECT_TRUE(alone[0].flags & kTrapUnknownMet) << "the picture is met";
        }
    }
}

// A plain rectangle's frame bands are made from its rectangles; turned half
// round, the same square's are made from its outline. Both must find the
// same behind each part, whatever the frame leaves of the box: a thin frame,
// a wide one whose inner band edge nears the middle, one that leaves nothing
// inside.
TEST_F(ItemTrapTest, AFrameBandOfAPlainSquareFindsWhatTheSquareTurnedHalfRoundFinds) {
    Box(0, 0, 30, 120, kColorCyan);  // across the top edge
    ItemRecord* oval = Box(40, 40, 70, 70, kColorBlack);  // about the middle
    oval->shape = kShapeOval;
    Box(50, 85, 60, 130, kColorYellow);  // across the right edge
    Box(18, 40, 26, 60, kColorBlack, 0.5);  // within the inside band of a 12 pt frame
    ItemRecord* box = Box(10, 10, 100, 100, kColorWhite);
    box->flags |= 0x0001;  // no background: the inside parts search too
    box->frameColor = kColorMagenta;
    box->frameShade = static_cast<std::uint32_t>(kFixedOne);
    const std::int16_t index = GetItemSpreadIndex(box);
    struct Found {
        TrapValue value;
        std::uint16_t background;
        std::uint32_t flags;
        bool operator==(const Found&) const = default;
    };
    const auto find = [&](std::uint16_t part, bool job) {
        if (job) AllocSpreadTrapCache(index);
        const TrapValue v = Query(box, part);
        const Found found{v, GetTrapState().backgroundColor, GetTrapState().flags};
        if (job) FreeTrapCaches();
        return found;
    };
    std::vector<Found> all;
    for (const double width : {0.5, 4.0, 12.0, 19.0, 29.0, 30.0, 40.0}) {
        box->frameWidth = Pt(width);
        for (const std::uint16_t part :
             {kTrapPartFrameInside, kTrapPartFrameOutside, kTrapPartGapInside, kTrapPartGapOutside}) {
            for (const bool job : {false, true}) {
                SCOPED_TRACE(testing::Message() << "width " << width << " part " << part << (job ? " in a job" : ""));
                PrintDeviceKind() = job ? kDevicePostScript : kDeviceScreen;
                box->angle = 0;
                InvalidateItemCaches(box, kChangeAll);
                const Found plain = find(part, job);
                box->angle = 180 * kFixedOne;
                InvalidateItemCaches(box, kChangeAll);
                const Found turned = find(part, job);
                EXPECT_EQ(plain.value, turned.value);
                EXPECT_EQ(plain.background, turned.background);
                EXPECT_EQ(plain.flags, turned.flags);
                all.push_back(plain);
            }
        }
    }
    box->angle = 0;
    InvalidateItemCaches(box, kChangeAll);
    std::sort(all.begin(), all.end(), [](const Found& a, const Found& b) {
        return std::tie(a.value, a.background, a.flags) < std::tie(b.value, b.background, b.flags);
    });
    EXPECT_GE(std::unique(all.begin(), all.end()) - all.begin(), 4) << "the widths meet different layers";
}

}  // namespace
