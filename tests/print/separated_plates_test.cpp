// A separated page: each plate Ghostscript renders carries exactly the inks
// of its own process colour, text and boxes alike, at their tints.
#include <array>
#include <cstring>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "colour/builtin_models.h"
#include "colour/colour_entries.h"
#include "colour/colour_helpers.h"
#include "colour/colour_list.h"
#include "colour/colour_models.h"
#include "colour/default_colours.h"
#include "colour/item_trap.h"
#include "colour/print_settings.h"
#include "colour/trap_specs.h"
#include "colour/value_encoding.h"
#include "geometry/paths/path_builder.h"
#include "geometry/stroke/dash_stripe.h"
#include "model/group.h"
#include "model/item_caches.h"
#include "model/item_list.h"
#include "model/item_operations.h"
#include "model/item_outline.h"
#include "colour/trap_record_copy.h"
#include "colour/colour_tagged.h"
#include "model/line_drawing.h"
#include "model/spread.h"
#include "print/item_drawing.h"
#include "print/frame_trap_output.h"
#include "print/postscript_drawing.h"
#include "print/postscript_text.h"
#include "tests/print/ps_drawing_port.h"
#include "tests/callback_subscriber.h"
#include "tests/program_resources.h"
#include "tests/print/ps_job_fixture.h"
#include "tests/text/display_fixture.h"

namespace {

constexpr std::uint16_t kTransparentBackground = 0x0001;

class PsSeparatedPlates : public psjob::PsJobOn<TextDisplayTest> {
protected:
    using Job = psjob::PsJobOn<TextDisplayTest>;
    static constexpr int kPageWidth = Job::kWidth, kPageHeight = Job::kHeight;

    void SetUp() override {
        Job::SetUp();
        // The document's own colour list, prepared as a new document's is
        // (with the process inks the plates are mapped to).
        if (CurrentDocument->colorList == kNoHandle) CurrentDocument->colorList = NewDocumentColorList();
        ASSERT_NE(CurrentDocument->colorList, kNoHandle);
    }
    void TearDown() override {
        PrintDeviceKind() = kDeviceScreen;
        SetOutputFlags(kPortrait);
        GetColorPrintState() = ColorPrintState{};
        SetPsColorHooks({});
        Job::TearDown();
    }
    // Traps at their defaults, and the first dash style and stripe style of
    // the document's list.
    std::pair<std::uint16_t, std::uint16_t> DefaultTrapsAndTwoStyles() {
        UseDefaultTraps();
        const std::vector<DashStyleRecord> styles = DashStylesInUse();
        return {FirstDash(styles), FirstStripe(styles)};
    }
    // A text box of a solid colour with a solid frame.
    TextBoxRecord* FramedBox(int top, int left, int bottom, int right, ColorId background, Fixed frameWidth,
                             ColorId frameColour) {
        TextBoxRecord* box = TextBox(top, left, bottom, right, "");
        box->backgroundColor = background;
        box->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
        box->frameWidth = frameWidth;
        box->frameColor = frameColour;
        box->frameShade = static_cast<std::uint32_t>(kFixedOne);
        return box;
    }
    // The plate a separated job prints.
    static void PrintPlate(std::int16_t plate) {
        GetColorPrintState().plate = plate;
        GetColorPrintState().printFlags = 4u;
    }
    // What `written` gives outside a job: a job that remembers its colours
    // gives the same, twice.
    template <typename Written>
    static auto AloneAndInAJob(Written written) {
        const auto alone = written();
        AllocSpreadTrapCache(1);
        EXPECT_TRUE(RememberingPlateInks());
        const auto first = written(), again = written();
        FreeTrapCaches();
        EXPECT_EQ(first, alone);
        EXPECT_EQ(again, alone);
        return alone;
    }
    // The items printed on one plate of a separated page, as Ghostscript
    // renders it (dark where the plate carries ink).
    template <typename Item>
    psjob::Rendered Plate(const std::vector<Item*>& items, std::int16_t plate, const std::string& name) {
        InstallPostScriptColorHooks();
        Take();
        ForgetPsFont();
        SetOutputFlags(kPortrait | kPsOutputSeparations);
        GetColorPrintState().plate = plate;
        GetColorPrintState().printFlags |= 4u;
        PrintOnPage(items);
        SetOutputFlags(kPortrait);
        GetColorPrintState() = ColorPrintState{};
        job_ = Take();
        return psjob::RunGhostscript(job_, "pgmraw", kPageWidth, kPageHeight, name);
    }
    // Trapping at its defaults in the current document.
    static void UseDefaultTraps() {
        const std::uint16_t trapFlags = 0x000F;
        std::memcpy(reinterpret_cast<std::uint8_t*>(&CurrentDocument->settings) + 244, &trapFlags, 2);
    }
    // The document's dash and stripe styles of two entries or more, the
    // default ones when it has none of its own.
    static std::vector<DashStyleRecord> DashStylesInUse() {
        if (CurrentDocument->dashStyles == kNoHandle) CurrentDocument->dashStyles = test_resources::DefaultDashStyles();
        std::vector<DashStyleRecord> found;
        Handle styles = kNoHandle;
        const bool borrowed = AcquireDashStyleList(&styles);
        for (std::int16_t i = 0; i < CountDashStyles(styles); ++i) {
            DashStyleRecord style{};
            if (GetDashStyleAt(i, &style, styles) && style.count >= 2) found.push_back(style);
        }
        if (borrowed) ReleaseDashStyleList(styles);
        return found;
    }
    // The first dash style that is not dots, and the first stripe style; 0 when there is none.
    static std::uint16_t FirstDash(const std::vector<DashStyleRecord>& styles) {
        for (const DashStyleRecord& style : styles)
            if (style.kind == kDashKind && !IsDotPattern(&style, Pt(4))) return style.id;
        return 0;
    }
    static std::uint16_t FirstStripe(const std::vector<DashStyleRecord>& styles) {
        for (const DashStyleRecord& style : styles)
            if (style.kind == kStripeKind) return style.id;
        return 0;
    }
    // One separated plate of the items as a job writes it: the page begun
    // and ended around the items drawn for output; what was written.
    std::string SeparatedPage(const std::vector<ItemRecord*>& items, std::int16_t plate) {
        Take();
        ForgetPsFont();
        SetOutputFlags(kPortrait | kPsOutputSeparations);
        PrintPlate(plate);
        BeginPage();
        PsDrawingPort drawing;
        drawing.Open(kPageWidth, kPageHeight);
        drawing.port.drawingProcs = &drawing.procs;
        ResetPsDrawingState(&drawing.port);
        PrintDeviceKind() = kDevicePostScript;
        for (ItemRecord* item : items) DrawItemForOutput(item, false, 0);
        PrintDeviceKind() = kDeviceScreen;
        drawing.Close();
        EndPage();
        SetOutputFlags(kPortrait);
        GetColorPrintState() = ColorPrintState{};
        return Take();
    }
    // The plate as a tile of the page writes it: the spread moved by the
    // tile's offset while the page is written, then moved back.
    std::string SeparatedTile(const std::vector<ItemRecord*>& items, ItemRecord* spread, std::int16_t plate,
                              const Fixed* tile) {
        OffsetItem(spread, tile[0], tile[1], true);
        std::string written = SeparatedPage(items, plate);
        OffsetItem(spread, -tile[0], -tile[1], true);
        return written;
    }
    // The process plates written as one job writes them, keeping the
    // spread's trap cache from plate to plate, and each written alone.
    template <typename Page>
    static std::vector<std::string> PlatesOfOneJob(const std::int16_t (&plates)[4], const Page& page) {
        std::vector<std::string> out;
        AllocSpreadTrapCache(1);
        for (const std::int16_t plate : plates) {
            out.push_back(page(plate));
            TrimSpreadTrapCache(1);
        }
        FreeTrapCaches();
        return out;
    }
    template <typename Page>
    static std::vector<std::string> PlatesAlone(const std::int16_t (&plates)[4], const Page& page) {
        std::vector<std::string> out;
        for (const std::int16_t plate : plates) out.push_back(page(plate));
        return out;
    }
    static void ExpectSamePlates(const std::vector<std::string>& one, const std::vector<std::string>& each) {
        const char* names[] = {"cyan", "magenta", "yellow", "black"};
        for (int k = 0; k < 4; ++k) EXPECT_EQ(one[k], each[k]) << names[k];
    }
    std::string job_;  // the last plate's job
};

TEST_F(PsSeparatedPlates, EachPlateCarriesExactlyItsOwnInks) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    struct Item {
        const char* what;
        std::uint16_t colour;
        double shade;  // a box's tint; text is solid
        int left, top;
        bool text;
    };
    const Item layout[] = {
        {"black text", kColorBlack, 1, 5, 5, true},
        {"magenta text", kColorMagenta, 1, 55, 5, true},
        {"cyan text", kColorCyan, 1, 105, 5, true},
        {"magenta box", kColorMagenta, 1, 10, 60, false},
        {"half magenta box", kColorMagenta, 0.5, 70, 60, false},
        {"cyan box", kColorCyan, 1, 130, 60, false},
        {"40 % yellow box", kColorYellow, 0.4, 150, 5, false},
    };
    std::vector<TextBoxRecord*> items;
    for (const Item& it : layout) {
        TextBoxRecord* box = it.text ? TextBox(it.top, it.left, 45, 40, "Mg", "Liberation Sans", 28, 0, it.colour)
                                     : TextBox(it.top, it.left, 50, 40, "");
        if (it.text) {
            box->flags |= kTransparentBackground;
        } else {
            box->backgroundColor = it.colour;
            box->backgroundShade = static_cast<std::uint32_t>(it.shade * kFixedOne);
        }
        ComposeBox(box);
        items.push_back(box);
    }
    const struct {
        std::int16_t plate;
        const char* name;
    } plates[] = {{kColorCyan, "cyan"}, {kColorMagenta, "magenta"}, {kColorYellow, "yellow"}, {kColorBlack, "black"}};
    for (const auto& p : plates) {
        SCOPED_TRACE(p.name);
        const psjob::Rendered r = Plate(items, p.plate, std::string("separated_") + p.name);
        ASSERT_EQ(r.status, 0) << r.messages;
        EXPECT_EQ(r.messages, "");
        ASSERT_EQ(r.width, kPageWidth);
        for (const Item& it : layout) {
            SCOPED_TRACE(it.what);
            const bool own = it.colour == p.plate;
            if (it.text) {
                int inked = 0;
                for (int y = it.top; y < it.top + 40; ++y)
                    for (int x = it.left; x < it.left + 45; ++x) inked += r.At(x, y) < 128;
                if (own)
                    EXPECT_GT(inked, 100) << "the text is on its plate";
                else
                    EXPECT_EQ(inked, 0) << "no other plate carries the text";
            } else {
                // The plate's grey is the ink's complement: a half tint is a
                // middle grey, and no other plate carries a trace of it.
                const int expected = own ? static_cast<int>(255 * (1 - it.shade) + 0.5) : 255;
                EXPECT_NEAR(r.At(it.left + 25, it.top + 20), expected, 1);
            }
        }
    }
}

// A solid black box overprints the yellow box behind it, so that the
// yellow plate keeps its ink under the black; a half black is trapped, not
// overprinted, and knocks the yellow out.
TEST_F(PsSeparatedPlates, SolidBlackOverprintsTheColourBehindIt) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    const auto box = [&](double top, double left, double width, double depth, std::uint16_t colour, double shade) {
        TextBoxRecord* b = TextBox(top, left, width, depth, "");
        b->backgroundColor = colour;
        b->backgroundShade = static_cast<std::uint32_t>(shade * kFixedOne);
        ComposeBox(b);
        return b;
    };
    // Created back to front: each new box stands in front of the others.
    std::vector<TextBoxRecord*> items = {box(10, 10, 180, 100, kColorYellow, 1), box(30, 30, 50, 40, kColorBlack, 1),
                                         box(30, 110, 50, 40, kColorBlack, 0.5)};
    const psjob::Rendered yellow = Plate(items, kColorYellow, "overprint_yellow");
    ASSERT_EQ(yellow.status, 0) << yellow.messages;
    EXPECT_LT(yellow.At(20, 20), 10) << "the yellow box";
    EXPECT_LT(yellow.At(55, 50), 10) << "yellow ink under the solid black; see test-output/overprint_yellow.ps";
    EXPECT_GT(yellow.At(135, 50), 245) << "the half black knocks the yellow out";
    const psjob::Rendered black = Plate(items, kColorBlack, "overprint_black");
    ASSERT_EQ(black.status, 0) << black.messages;
    EXPECT_LT(black.At(55, 50), 10);
    EXPECT_NEAR(black.At(135, 50), 128, 2);
    EXPECT_GT(black.At(20, 20), 245);
}

// Process trapping: cyan in front of magenta traps ink by ink, half the
// Auto Amount on each plate, the colour with more of the plate's ink
// growing into the other; the plates of neither ink carry no trap.
TEST_F(PsSeparatedPlates, ProcessColoursTrapPlateByPlate) {
    auto* prefs = reinterpret_cast<std::uint8_t*>(&CurrentDocument->settings);
    const Fixed overprintLimit = 0xF333, knockoutLimit = 0, autoAmount = 0x24DD;
    const std::uint16_t flags = 0x0007;  // absolute, ignore white, process trapping
    std::memcpy(prefs + 228, &overprintLimit, 4);
    std::memcpy(prefs + 232, &knockoutLimit, 4);
    std::memcpy(prefs + 236, &autoAmount, 4);
    std::memcpy(prefs + 240, &autoAmount, 4);
    std::memcpy(prefs + 244, &flags, 2);
    const auto box = [&](double top, double left, double width, double depth, std::uint16_t colour) {
        TextBoxRecord* b = TextBox(top, left, width, depth, "");
        b->backgroundColor = colour;
        b->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
        return b;
    };
    box(10, 10, 180, 100, kColorMagenta);
    TextBoxRecord* cyan = box(30, 30, 50, 40, kColorCyan);
    const struct {
        std::int16_t plate;
        Fixed value;
    } plates[] = {{kColorCyan, autoAmount / 2}, {kColorMagenta, -(autoAmount / 2)}, {kColorYellow, 0}, {kColorBlack, 0}};
    SetOutputFlags(kPortrait | kPsOutputSeparations);
    GetColorPrintState().printFlags |= 4u;
    PrintDeviceKind() = kDevicePostScript;
    // The plates named by the default colours or by the list's own process
    // inks trap alike.
    const Handle list = CurrentDocument->colorList;
    ASSERT_NE(MapProcessColorId(list, kColorCyan), kColorCyan) << "the list has process inks of its own";
    for (const bool byInk : {false, true}) {
        for (const auto& p : plates) {
            const std::int16_t plate =
                byInk ? static_cast<std::int16_t>(MapProcessColorId(list, static_cast<ColorId>(p.plate))) : p.plate;
            GetColorPrintState().plate = plate;
            std::uint16_t overprint = 9;
            EXPECT_EQ(ComputeItemTrap(cyan, kTrapPartBackground, 0, &overprint), p.value) << plate;
            EXPECT_EQ(overprint, 0);
        }
    }
    // A spot colour in front of the magenta is no process colour: it keeps
    // its choke where it prints no ink.
    TextBoxRecord* blue = box(30, 110, 50, 40, kColorBlue);
    GetColorPrintState().plate = kColorCyan;
    EXPECT_EQ(ComputeItemTrap(blue, kTrapPartBackground, 0, nullptr), -autoAmount);
    // A colour's ink and darkness on one plate alone: none off its plate,
    // and the key ink is the list's own black.
    EXPECT_EQ(GetPlateInkAmount(list, kColorCyan, kFixedOne, kColorCyan), 0xFFFF);
    EXPECT_EQ(GetPlateInkAmount(list, kColorCyan, kFixedOne, kColorMagenta), 0);
    EXPECT_EQ(GetPlateInkAmount(list, kColorBlue, kFixedOne, kColorCyan), 0) << "a spot colour";
    EXPECT_EQ(GetPlateDarkness(list, kColorCyan, kFixedOne, kColorMagenta), kFixedOne);
    EXPECT_GT(GetPlateDarkness(list, kColorCyan, kFixedOne, kColorCyan), kFixedOne);
    EXPECT_EQ(GetKeyPlateInk(list, kColorCyan), MapProcessColorId(list, kColorBlack));
    PrintDeviceKind() = kDeviceScreen;
}

// A small object keeps its process trap on a plate only against a
// background that much inkier there (its spread) or lighter (its choke).
TEST_F(PsSeparatedPlates, ASmallObjectKeepsItsPlateTrapOnlyAgainstAMuchInkierBackground) {
    auto* prefs = reinterpret_cast<std::uint8_t*>(&CurrentDocument->settings);
    const Fixed overprintLimit = 0xF333, knockoutLimit = 0, autoAmount = 0x24DD;
    const std::uint16_t flags = 0x0007;  // absolute, ignore white, process trapping
    std::memcpy(prefs + 228, &overprintLimit, 4);
    std::memcpy(prefs + 232, &knockoutLimit, 4);
    std::memcpy(prefs + 236, &autoAmount, 4);
    std::memcpy(prefs + 240, &autoAmount, 4);
    std::memcpy(prefs + 244, &flags, 2);
    const auto box = [&](double top, double left, double width, double depth, std::uint16_t colour, Fixed shade) {
        TextBoxRecord* b = TextBox(top, left, width, depth, "");
        b->backgroundColor = colour;
        b->backgroundShade = static_cast<std::uint32_t>(shade);
        return b;
    };
    box(10, 10, 180, 100, kColorMagenta, kFixedOne);
    const struct {
        const char* what;
        double size;
        Fixed shade;
        Fixed onCyan, onMagenta;
    } cases[] = {
        {"a large box", 50, kFixedOne, autoAmount / 2, -(autoAmount / 2)},
        {"a small box as inky as its background", 6, kFixedOne, 0, 0},
        {"a small light box spreads into the inkier magenta", 6, 0x1999, autoAmount / 2, 0},
    };
    SetOutputFlags(kPortrait | kPsOutputSeparations);
    GetColorPrintState().printFlags |= 4u;
    PrintDeviceKind() = kDevicePostScript;
    // Each case alone and in a job that keeps each plate's answer, asked
    // twice there.
    for (const bool job : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            TextBoxRecord* cyan = box(30, 30, c.size, c.size, kColorCyan, c.shade);
            if (job) AllocSpreadTrapCache(1);
            for (int ask = 0; ask < (job ? 2 : 1); ++ask) {
                GetColorPrintState().plate = kColorCyan;
                EXPECT_EQ(ComputeItemTrap(cyan, kTrapPartBackground, 0, nullptr), c.onCyan);
                EXPECT_EQ((GetTrapState().flags & kTrapSmallObject) != 0, c.size < 10);
                GetColorPrintState().plate = kColorMagenta;
                EXPECT_EQ(ComputeItemTrap(cyan, kTrapPartBackground, 0, nullptr), c.onMagenta);
                GetColorPrintState().plate = kColorYellow;
                EXPECT_EQ(ComputeItemTrap(cyan, kTrapPartBackground, 0, nullptr), 0);
            }
            if (job) FreeTrapCaches();
            UnlinkItem(cyan);
        }
    }
    PrintDeviceKind() = kDeviceScreen;
}

// A rich black (full black ink with another ink under it) holds its other
// inks back from its edge: alone on the paper they are choked on their
// plates while the black plate neither traps nor overprints; a colour in
// front of it spreads on the plates of those inks and not on the black one.
TEST_F(PsSeparatedPlates, ARichBlackHoldsItsOtherInksBackFromItsEdge) {
    auto* prefs = reinterpret_cast<std::uint8_t*>(&CurrentDocument->settings);
    const Fixed overprintLimit = 0xF333, knockoutLimit = 0, autoAmount = 0x24DD;
    const std::uint16_t flags = 0x0007;  // absolute, ignore white, process trapping
    std::memcpy(prefs + 228, &overprintLimit, 4);
    std::memcpy(prefs + 232, &knockoutLimit, 4);
    std::memcpy(prefs + 236, &autoAmount, 4);
    std::memcpy(prefs + 240, &autoAmount, 4);
    std::memcpy(prefs + 244, &flags, 2);
    // Red becomes a separated CMYK colour of 60 % cyan under full black.
    const Handle list = CurrentDocument->colorList;
    char value[64] = "ZCMK";
    std::int32_t position = 4;
    const std::uint16_t inks[4] = {0x9999, 0, 0, 0xFFFF};
    ASSERT_TRUE(EncodeWordArray(value, &position, 4, inks));
    ASSERT_EQ(SetColorValue(list, kColorRed, 1, kModelCmyk, value), 1);
    ASSERT_EQ(SetColorAttribute(list, kColorRed, 1, 0), 1);
    ASSERT_EQ(GetColorAttribute(list, kColorRed, 2), 1u);
    const auto box = [&](double top, double left, double width, double depth, std::uint16_t colour) {
        TextBoxRecord* b = TextBox(top, left, width, depth, "");
        b->backgroundColor = colour;
        b->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
        return b;
    };
    TextBoxRecord* rich = box(10, 10, 120, 100, kColorRed);
    SetOutputFlags(kPortrait | kPsOutputSeparations);
    GetColorPrintState().printFlags |= 4u;
    PrintDeviceKind() = kDevicePostScript;
    const struct {
        std::int16_t plate;
        Fixed alone, inFront;
    } plates[] = {{kColorBlack, 0, 0},
                  {kColorCyan, -autoAmount, autoAmount},
                  {kColorMagenta, -autoAmount, autoAmount},
                  {kColorYellow, -autoAmount, autoAmount}};
    TextBoxRecord* yellow = nullptr;
    // Alone, then twice over in one job (which keeps each plate's answer).
    for (const int round : {0, 1, 2}) {
        SCOPED_TRACE(round);
        if (round == 1) AllocSpreadTrapCache(1);
        for (const auto& p : plates) {
            SCOPED_TRACE(p.plate);
            GetColorPrintState().plate = p.plate;
            std::uint16_t overprint = 9;
            EXPECT_EQ(ComputeItemTrap(rich, kTrapPartBackground, 0, &overprint), p.alone);
            EXPECT_EQ(overprint, 0);
            EXPECT_TRUE(GetTrapState().flags & kTrapRichBlack);
        }
        if (!yellow) yellow = box(30, 30, 50, 40, kColorYellow);
        for (const auto& p : plates) {
            SCOPED_TRACE(p.plate);
            GetColorPrintState().plate = p.plate;
            std::uint16_t overprint = 9;
            EXPECT_EQ(ComputeItemTrap(yellow, kTrapPartBackground, 0, &overprint), p.inFront);
            EXPECT_EQ(overprint, 0);
            EXPECT_TRUE(GetTrapState().flags & kTrapRichBlack);
        }
    }
    FreeTrapCaches();
    // In composite output the flag is set, the value left as it was.
    SetOutputFlags(kPortrait);
    GetColorPrintState() = ColorPrintState{};
    std::uint16_t overprint = 9;
    EXPECT_EQ(ComputeItemTrap(yellow, kTrapPartBackground, kTrapModeQuery, &overprint), autoAmount);
    EXPECT_TRUE(GetTrapState().flags & kTrapRichBlack);
    PrintDeviceKind() = kDeviceScreen;
}

// Lines of a spot colour print on the spot's plate and on no process plate,
// whatever their width and whether the colour is the line's or its gaps'.
TEST_F(PsSeparatedPlates, ASpotColouredLinePrintsOnItsOwnPlateOnly) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    const Handle list = CurrentDocument->colorList;
    ASSERT_NE(GetColorAttribute(list, kColorRed, 1), 0u) << "red is a spot colour";
    struct Line {
        const char* what;
        double width;
        std::uint16_t colour;
        std::uint16_t gapColour;  // 0: no gaps
        int y;
    };
    const Line layout[] = {
        {"red hairline", 0, kColorRed, 0, 12},
        {"red 1 pt", 1, kColorRed, 0, 30},
        {"red 4 pt", 4, kColorRed, 0, 48},
        {"magenta 1 pt", 1, kColorMagenta, 0, 66},
        {"dashes of no colour, red gaps, 1 pt", 1, 0, kColorRed, 84},
        {"black dashes, red gaps, 4 pt", 4, kColorBlack, kColorRed, 102},
    };
    SpreadRecord* spread = GetSpreadByIndex(1);
    ASSERT_NE(spread, nullptr);
    std::vector<ItemRecord*> items;
    for (const Line& l : layout) {
        ItemRecord* line = AllocItemRecord(kItemPlain, true);
        ASSERT_NE(line, nullptr);
        line->kind = kItemPlain;
        line->shape = kShapeLine;
        line->itemNumber = ++CurrentDocument->settings.itemCounter;
        line->geometry.ends[0] = {Pt(l.y), Pt(40)};
        line->geometry.ends[1] = {Pt(l.y), Pt(160)};
        line->frameWidth = Pt(l.width);
        line->frameShade = static_cast<std::uint32_t>(kFixedOne);
        if (l.colour != 0) line->frameColor = l.colour;
        else line->lineFlags |= kLineColorNone;
        line->lineFlags |= kGapColorNone;
        if (l.gapColour != 0) {
            line->frameStyle = 3;
            DashStyleRecord style{};
            ASSERT_TRUE(GetItemStyleRecord(line, &style));
            ASSERT_EQ(style.kind, kDashKind);
            line->lineFlags &= static_cast<std::uint8_t>(~kGapColorNone);
            SetLineGapColor(line, l.gapColour, kFixedOne);
        }
        RelinkItemAfter(line, spread);
        items.push_back(line);
    }
    const struct {
        std::int16_t plate;
        const char* name;
    } plates[] = {{kColorCyan, "cyan"}, {kColorMagenta, "magenta"}, {kColorYellow, "yellow"},
                  {kColorBlack, "black"}, {kColorRed, "red"}};
    for (const auto& p : plates) {
        SCOPED_TRACE(p.name);
        const psjob::Rendered r = Plate(items, p.plate, std::string("separated_lines_") + p.name);
        ASSERT_EQ(r.status, 0) << r.messages;
        EXPECT_EQ(r.messages, "");
        ASSERT_EQ(r.width, kPageWidth);
        for (const Line& l : layout) {
            SCOPED_TRACE(l.what);
            int inked = 0;
            for (int y = l.y - 4; y <= l.y + 4; ++y)
                for (int x = 30; x < 170; ++x) inked += r.At(x, y) < 128;
            const bool own = l.colour == p.plate || l.gapColour == p.plate;
            if (own) EXPECT_GT(inked, 40) << "the line is on its plate";
            else EXPECT_EQ(inked, 0) << "no other plate carries it";
        }
    }
}

// Text in a colour of all four process inks at full shade is drawn on each
// plate inside that plate's EPS colour set-up (no plate name, no custom
// colours, the plate's number), which leaves the stacks as they were.
TEST_F(PsSeparatedPlates, AllInkTextIsDrawnInEachPlatesColourSetUp) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    const Handle list = CurrentDocument->colorList;
    const ColorId allInk = AddNewColor(list);
    ASSERT_NE(allInk, 0);
    const std::uint16_t full[4] = {65535, 65535, 65535, 65535};
    char value[kColorValueSize] = {};
    ASSERT_TRUE(EncodeModelValueString(kModelCmyk, full, value));
    ASSERT_EQ(SetColorValue(list, allInk, 1, kModelCmyk, value), 1);
    SetColorAttribute(list, allInk, 1, 0);  // process, not a spot
    ASSERT_TRUE(IsFullCmykColor(allInk));
    TextBoxRecord* rich = TextBox(5, 5, 45, 40, "Mg", "Liberation Sans", 28, 0, allInk);
    TextBoxRecord* black = TextBox(5, 105, 45, 40, "Mg", "Liberation Sans", 28, 0, kColorBlack);
    for (TextBoxRecord* box : {rich, black}) box->flags |= kTransparentBackground, ComposeBox(box);
    Store<std::uint32_t>(444, 1u << 7);  // the job separates EPS pictures: it has the set-up
    const struct {
        std::int16_t plate;
        const char* name;
    } plates[] = {{kColorCyan, "cyan"}, {kColorMagenta, "magenta"}, {kColorYellow, "yellow"}, {kColorBlack, "black"}};
    for (const auto& p : plates) {
        SCOPED_TRACE(p.name);
        const psjob::Rendered r = Plate(std::vector<TextBoxRecord*>{rich, black}, p.plate, std::string("all_ink_") + p.name);
        ASSERT_EQ(r.status, 0) << r.messages;
        EXPECT_EQ(r.messages, "") << "nothing left on the stacks";
        const std::string setUp = "null[]\r\n" + std::to_string(p.plate) + " epsdict begin epsetup\r\n";
        const std::size_t at = job_.find(setUp);
        ASSERT_NE(at, std::string::npos) << job_;
        EXPECT_EQ(job_.find(setUp, at + 1), std::string::npos) << "once: the black text is not all-ink";
        EXPECT_NE(job_.find("\r\nend\r\n", at), std::string::npos);
        int richInk = 0, blackInk = 0;
        for (int y = 5; y < 45; ++y)
            for (int x = 5; x < 50; ++x) richInk += r.At(x, y) < 128, blackInk += r.At(x + 100, y) < 128;
        EXPECT_GT(richInk, 100) << "all-ink text is on every plate";
        if (p.plate == kColorBlack) EXPECT_GT(blackInk, 100);
        else EXPECT_EQ(blackInk, 0);
        psjob::ExpectRefereed(job_, kPageWidth, kPageHeight);
    }
}

}  // namespace

namespace {

// A solid frame on a plate is one stroke widened by its outside trap and
// narrowed by its inside choke (or the other way round); a frame that
// overprints a plate it has no ink on is not written there at all.
TEST_F(PsSeparatedPlates, ASolidFrameIsOneStrokeWithItsTrapsOnEachPlate) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    auto* prefs = reinterpret_cast<std::uint8_t*>(&CurrentDocument->settings);
    const Fixed overprintLimit = 0xF333, knockoutLimit = 0, autoAmount = 0x24DD;
    const std::uint16_t flags = 0x0003;  // absolute, ignore white
    std::memcpy(prefs + 228, &overprintLimit, 4);
    std::memcpy(prefs + 232, &knockoutLimit, 4);
    std::memcpy(prefs + 236, &autoAmount, 4);
    std::memcpy(prefs + 240, &autoAmount, 4);
    std::memcpy(prefs + 244, &flags, 2);
    const auto box = [&](double top, double left, double width, double depth, std::uint16_t colour) {
        TextBoxRecord* b = TextBox(top, left, width, depth, "");
        b->backgroundColor = colour;
        b->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
        return b;
    };
    TextBoxRecord* yellow = box(5, 5, 190, 110, kColorYellow);
    TextBoxRecord* framed = box(20, 20, 80, 60, kColorCyan);
    framed->frameWidth = Pt(2);
    framed->frameColor = kColorMagenta;
    framed->frameShade = static_cast<std::uint32_t>(kFixedOne);
    const std::vector<TextBoxRecord*> items = {yellow, framed};
    // The traps of the frame's two sides on the yellow plate, where the
    // yellow behind is choked into the frame's knockout.
    SetOutputFlags(kPortrait | kPsOutputSeparations);
    GetColorPrintState().plate = kColorYellow;
    GetColorPrintState().printFlags |= 4u;
    PrintDeviceKind() = kDevicePostScript;
    const TrapValue inside = ComputeItemTrap(framed, kTrapPartFrameInside, 0, nullptr);
    const TrapValue outside = ComputeItemTrap(framed, kTrapPartFrameOutside, 0, nullptr);
    PrintDeviceKind() = kDeviceScreen;
    ASSERT_TRUE(inside != 0 || outside != 0) << "the frame traps on its plate";
    const psjob::Rendered plate = Plate(items, kColorYellow, "solid_frame_yellow");
    ASSERT_EQ(plate.status, 0) << plate.messages;
    const std::string width = FormatPsFixed(Pt(2) + inside + outside, 3) + " o\r\n";
    EXPECT_NE(job_.find(width), std::string::npos) << width << job_.substr(job_.rfind("%%EndSetup"));

    // A black frame overprints: on the cyan plate it writes nothing.
    framed->frameColor = kColorBlack;
    Plate(items, kColorCyan, "solid_frame_cyan");
    EXPECT_EQ(job_.find(" o\r\n"), std::string::npos) << job_.substr(job_.rfind("%%EndSetup"));
    Plate(items, kColorBlack, "solid_frame_black");
    EXPECT_NE(job_.find("2 o\r\n"), std::string::npos) << job_.substr(job_.rfind("%%EndSetup"));
}

// The trap answers a box's background asks for while the box is drawn are
// the answers and trap state of fresh asks, on each plate, after a change
// of plate within the drawing and of the frame after it.
TEST_F(PsSeparatedPlates, AFramesPartsAskedForItsBackgroundAreTheFreshAnswers) {
    const std::pair<std::uint16_t, std::uint16_t> two = DefaultTrapsAndTwoStyles();
    const std::uint16_t dash = two.first, stripe = two.second;
    ASSERT_TRUE(dash != 0 && stripe != 0);
    TextBoxRecord* behind = TextBox(10, 10, 180, 100, "");
    behind->backgroundColor = kColorYellow;
    behind->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
    const struct {
        std::uint16_t style, frameColour, gapColour;
        bool gapNone;
    } frames[] = {
        {0, kColorMagenta, kColorCyan, false}, {dash, kColorBlack, kColorCyan, false},
        {dash, kColorCyan, kColorMagenta, true}, {stripe, kColorMagenta, kColorBlack, false},
        {stripe, kColorCyan, kColorYellow, true},
    };
    SetOutputFlags(kPortrait | kPsOutputSeparations);
    GetColorPrintState().printFlags |= 4u;
    PrintDeviceKind() = kDevicePostScript;
    ASSERT_TRUE(PrintSettings() && (PrintSettings()->jobFlags & kJobSeparations));
    struct Asked {
        TrapValue value;
        std::uint16_t overprint;
        TrapState state;
    };
    const auto same = [](const Asked& a, const Asked& b) {
        return a.value == b.value && a.overprint == b.overprint && a.state.flags == b.state.flags &&
               a.state.objectColor == b.state.objectColor && a.state.backgroundColor == b.state.backgroundColor &&
               a.state.objectShade == b.state.objectShade && a.state.backgroundShade == b.state.backgroundShade &&
               a.state.value == b.state.value;
    };
    const auto fresh = [](ItemRecord* item, std::uint16_t part) {
        Asked a{};
        a.value = ComputeItemTrap(item, part, 0, &a.overprint);
        a.state = GetTrapState();
        return a;
    };
    const auto early = [](ItemRecord* item, std::uint16_t part) {
        Asked a{};
        a.value = AskFramePartTrapEarly(item, part, &a.overprint);
        a.state = GetTrapState();
        return a;
    };
    const auto traps = [](ItemRecord* item) {
        FrameTrapRecord r{};
        ComputeFrameTraps(item, &r);
        return r;
    };
    const auto sameTraps = [](const FrameTrapRecord& a, const FrameTrapRecord& b) {
        return std::memcmp(&a, &b, sizeof a) == 0;
    };
    const std::int16_t plates[] = {kColorCyan, kColorMagenta, kColorYellow, kColorBlack};
    bool framesAsked = false, changeSeen = false;
    for (const bool inJob : {false, true}) {
        if (inJob) AllocSpreadTrapCache(1);
        for (const auto& f : frames) {
            TextBoxRecord* box = FramedBox(30, 30, 80, 50, kColorCyan, Pt(6), f.frameColour);
            box->frameStyle = f.style;
            box->lineFlags = f.gapNone ? kGapColorNone : 0;
            SetLineGapColor(box, f.gapColour, kFixedOne);
            for (const std::int16_t plate : plates) {
                SCOPED_TRACE(testing::Message() << "job " << inJob << " style " << f.style << " plate " << plate);
                GetColorPrintState().plate = plate;
                const Fixed inset = GetItemBackgroundTrapInset(box);
                const FrameTrapRecord alone = traps(box);
                // Separated, the background's answer is the same asked with
                // the composite value or without (the drawing asks once).
                Asked composite{};
                composite.value = ComputeItemTrap(box, kTrapPartBackground, kTrapModeCompositeValue, &composite.overprint);
                composite.state = GetTrapState();
                EXPECT_TRUE(same(fresh(box, kTrapPartBackground), composite));
                const Asked inside = fresh(box, kTrapPartFrameInside), gapInside = fresh(box, kTrapPartGapInside);

                const ItemRecord* outer = BeginFramePartAsks(box);
                EXPECT_EQ(GetItemBackgroundTrapInset(box), inset);
                for (int twice = 0; twice < 2; ++twice) {
                    EXPECT_TRUE(same(early(box, kTrapPartFrameInside), inside));
                    EXPECT_TRUE(same(early(box, kTrapPartGapInside), gapInside));
                }
                EXPECT_TRUE(sameTraps(traps(box), alone));
                // Another plate within the drawing asks afresh.
                const std::int16_t next = plates[(&plate - plates + 1) % 4];
                GetColorPrintState().plate = next;
                const FrameTrapRecord nextAlone = [&] {
                    const ItemRecord* saved = BeginFramePartAsks(nullptr);
                    const FrameTrapRecord r = traps(box);
                    EndFramePartAsks(saved);
                    return r;
                }();
                EXPECT_TRUE(sameTraps(traps(box), nextAlone));
                GetColorPrintState().plate = plate;
                EndFramePartAsks(outer);
                if (inset != 0) framesAsked = true;
                if (!inJob) {
                    // The frame changed between two drawings: the second
                    // has its new answers.
                    const ItemRecord* first = BeginFramePartAsks(box);
                    early(box, kTrapPartFrameInside);
                    early(box, kTrapPartGapInside);
                    EndFramePartAsks(first);
                    box->frameColor = kColorRegistration;
                    const FrameTrapRecord changed = traps(box);
                    const Asked changedInside = fresh(box, kTrapPartFrameInside);
                    if (!same(changedInside, inside)) changeSeen = true;
                    const ItemRecord* second = BeginFramePartAsks(box);
                    EXPECT_TRUE(sameTraps(traps(box), changed));
                    EXPECT_TRUE(same(early(box, kTrapPartFrameInside), changedInside));
                    EndFramePartAsks(second);
                    box->frameColor = f.frameColour;
                }
            }
        }
        if (inJob) FreeTrapCaches();
    }
    EXPECT_TRUE(framesAsked) << "no background reached its frame's answers";
    EXPECT_TRUE(changeSeen) << "no frame's change changed its answer";
    PrintDeviceKind() = kDeviceScreen;
}

// A dash frame whose middle overprints a plate grows its gaps over it: by
// twice the Auto Amount, 0.576 pt when the Auto Amount is Overprint.
TEST_F(PsSeparatedPlates, GapsGrowOverAnOverprintingMiddle) {
    if (CurrentDocument->dashStyles == kNoHandle) CurrentDocument->dashStyles = test_resources::DefaultDashStyles();
    auto* prefs = reinterpret_cast<std::uint8_t*>(&CurrentDocument->settings);
    const Fixed overprintLimit = 0xF333, knockoutLimit = 0, indeterminate = 0x24DD;
    const std::uint16_t flags = 0x0003;
    std::memcpy(prefs + 228, &overprintLimit, 4);
    std::memcpy(prefs + 232, &knockoutLimit, 4);
    std::memcpy(prefs + 240, &indeterminate, 4);
    std::memcpy(prefs + 244, &flags, 2);
    TextBoxRecord* cyan = FramedBox(20, 20, 80, 60, kColorCyan, Pt(4), kColorBlack);
    cyan->frameStyle = 3;  // a dash style
    cyan->lineFlags = 0;   // gaps in a colour
    SetLineGapColor(cyan, kColorYellow, kFixedOne);
    DashStyleRecord style{};
    ASSERT_TRUE(GetItemStyleRecord(cyan, &style));
    ASSERT_EQ(style.kind, kDashKind);
    ASSERT_FALSE(IsDotPattern(&style, cyan->frameWidth));
    SetOutputFlags(kPortrait | kPsOutputSeparations);
    GetColorPrintState().plate = kColorCyan;  // black has no ink here: it overprints
    GetColorPrintState().printFlags |= 4u;
    PrintDeviceKind() = kDevicePostScript;
    for (const Fixed amount : {Fixed{0x24DD}, kTrapOverprint}) {
        SCOPED_TRACE(amount);
        std::memcpy(prefs + 236, &amount, 4);
        FrameTrapRecord record{};
        ComputeFrameTraps(cyan, &record);
        EXPECT_EQ(record.gapGrowth, amount == kTrapOverprint ? 2 * 0x49BA : 2 * 0x24DD);
        EXPECT_TRUE(record.flags & kFrameOverprints);
    }
    // Composite output writes every stroke at its width; its gaps grow by
    // 1 pt under the dashes.
    SetOutputFlags(kPortrait);
    GetColorPrintState() = ColorPrintState{};
    FrameTrapRecord composite{};
    ComputeFrameTraps(cyan, &composite);
    EXPECT_EQ(composite.gapGrowth, kFixedOne);
    EXPECT_EQ(composite.flags, 0);
    PrintDeviceKind() = kDeviceScreen;
}

// One composite colour page, separated by Ghostscript's tiffsep device: a
// solid black frame overprints, so the cyan plate keeps the cyan box's ink
// under it; a magenta frame knocks the cyan out.
TEST_F(PsSeparatedPlates, CompositeFramesOverprintOrKnockOutInTheSeparations) {
    if (!psjob::HaveGhostscript() || std::system("tifftopnm -version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "no Ghostscript or tifftopnm";
    auto* prefs = reinterpret_cast<std::uint8_t*>(&CurrentDocument->settings);
    const Fixed overprintLimit = 0xF333, knockoutLimit = 0, autoAmount = 0x24DD;
    const std::uint16_t flags = 0x0003;
    std::memcpy(prefs + 228, &overprintLimit, 4);
    std::memcpy(prefs + 232, &knockoutLimit, 4);
    std::memcpy(prefs + 236, &autoAmount, 4);
    std::memcpy(prefs + 240, &autoAmount, 4);
    std::memcpy(prefs + 244, &flags, 2);
    TextBoxRecord* cyan = TextBox(10, 10, 180, 100, "");
    cyan->backgroundColor = kColorCyan;
    cyan->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
    const auto framed = [&](double left, std::uint16_t colour) {
        TextBoxRecord* b = TextBox(20, left, 70, 60, "");
        b->flags |= kTransparentBackground;
        b->frameWidth = Pt(8);
        b->frameColor = colour;
        b->frameShade = static_cast<std::uint32_t>(kFixedOne);
        return b;
    };
    const std::vector<TextBoxRecord*> items = {cyan, framed(20, kColorBlack), framed(110, kColorMagenta)};
    InstallPostScriptColorHooks();
    Take();
    ForgetPsFont();
    SetOutputFlags(kPortrait);
    Store<std::uint32_t>(0, 1u | (2u << 3));  // composite colour, a device with the trap operators
    PrintOnPage(items);
    Store<std::uint32_t>(0, 0);
    const std::string job = Take();
    EXPECT_NE(job.find("T stovp"), std::string::npos) << "the black frame's overprint";
    const std::string dir = VENNAR_TEST_OUTPUT_DIR;
    const std::string ps = dir + "/composite_frames.ps";
    // The device leaves the inks a process colour does not use alone where
    // it overprints (overprint mode 1), as separating devices do.
    std::ofstream(ps, std::ios::binary) << psjob::kStackCheck << "/.setoverprintmode where{pop 1 .setoverprintmode}if\n" << job;
    const std::string gs = "gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=tiffsep -r72 -g" + std::to_string(kPageWidth) + "x" +
                           std::to_string(kPageHeight) + " -sOutputFile=" + dir + "/composite_frames.tif " + ps +
                           " > /dev/null 2>&1";
    ASSERT_EQ(std::system(gs.c_str()), 0) << "see test-output/composite_frames.ps";
    const auto plate = [&](const std::string& ink) {
        const std::string pgm = dir + "/composite_frames_" + ink + ".pgm";
        const std::string convert =
            "tifftopnm '" + dir + "/composite_frames(" + ink + ").tif' > " + pgm + " 2>/dev/null";
        psjob::Rendered r;
        r.status = std::system(convert.c_str());
        std::ifstream in(pgm, std::ios::binary);
        std::string magic;
        int maxValue = 0;
        in >> magic >> r.width >> r.height >> maxValue;
        in.get();
        r.pixels.resize(static_cast<std::size_t>(r.width) * r.height);
        in.read(reinterpret_cast<char*>(r.pixels.data()), static_cast<std::streamsize>(r.pixels.size()));
        return r;
    };
    // tiffsep's plates are ink amounts: dark where the plate carries ink.
    const psjob::Rendered c = plate("Cyan"), m = plate("Magenta"), k = plate("Black");
    ASSERT_EQ(c.status, 0);
    ASSERT_EQ(c.width, kPageWidth);
    const int y = 50;  // across the middle of the frames' left sides
    EXPECT_LT(c.At(23, y), 128) << "cyan kept under the overprinting black; see test-output/composite_frames.ps";
    EXPECT_LT(k.At(23, y), 128) << "the black frame";
    EXPECT_GT(c.At(113, y), 128) << "cyan gone under the magenta frame";
    EXPECT_LT(m.At(113, y), 128) << "the magenta frame";
    EXPECT_LT(c.At(60, y), 128) << "the cyan box inside the frames";
}

// A pair specified to spread 2 pt: the frame's band on its own plate is
// 2 pt wider towards the background it spreads into.
TEST_F(PsSeparatedPlates, ACustomSpreadWidensTheFrameOnItsPlate) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    auto* prefs = reinterpret_cast<std::uint8_t*>(&CurrentDocument->settings);
    const Fixed overprintLimit = 0xF333, knockoutLimit = 0, autoAmount = 0x24DD;
    const std::uint16_t flags = 0x0003;
    std::memcpy(prefs + 228, &overprintLimit, 4);
    std::memcpy(prefs + 232, &knockoutLimit, 4);
    std::memcpy(prefs + 236, &autoAmount, 4);
    std::memcpy(prefs + 240, &autoAmount, 4);
    std::memcpy(prefs + 244, &flags, 2);
    const Handle list = CurrentDocument->colorList;
    const std::uint16_t record = AddColorTaggedRecord(list, kColorCreatorProgram, kTrapSpecType, 2);
    ASSERT_NE(record, 0);
    ASSERT_EQ(SetTaggedRecordItem(list, record, 0, kColorMagenta, 0), 0);
    ASSERT_EQ(SetTaggedRecordItem(list, record, 1, kColorCyan, 0), 0);
    const TrapSpecData data{kColorMagenta, kColorCyan, kTrapIndeterminate, Pt(2), 0};
    ASSERT_EQ(SetTaggedRecordData(list, record, sizeof data, &data), 1);
    TextBoxRecord* box = FramedBox(20, 20, 120, 80, kColorCyan, Pt(4), kColorMagenta);
    const psjob::Rendered plate = Plate(std::vector<TextBoxRecord*>{box}, kColorMagenta, "custom_spread_magenta");
    ASSERT_EQ(plate.status, 0) << plate.messages;
    // Across the middle of the box from the left: the magenta band.
    const int y = 60;
    int band = 0;
    for (int x = 0; x < 80; ++x) band += plate.At(x, y) < 128;
    EXPECT_NEAR(band, 6, 1) << "4 pt of frame and 2 pt of spread; see test-output/custom_spread_magenta.ps";
}

// Text asks the trap engine run by run: solid black text over a cyan box
// overprints, so the cyan plate keeps its ink under it (the run is not
// written there), while a magenta run knocks the cyan out.
TEST_F(PsSeparatedPlates, TextRunsOverprintOrKnockOutByTheirTrap) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    auto* prefs = reinterpret_cast<std::uint8_t*>(&CurrentDocument->settings);
    const Fixed overprintLimit = 0xF333, knockoutLimit = 0, autoAmount = 0x24DD;
    const std::uint16_t flags = 0x0003;
    std::memcpy(prefs + 228, &overprintLimit, 4);
    std::memcpy(prefs + 232, &knockoutLimit, 4);
    std::memcpy(prefs + 236, &autoAmount, 4);
    std::memcpy(prefs + 240, &autoAmount, 4);
    std::memcpy(prefs + 244, &flags, 2);
    for (const std::uint16_t colour : {kColorBlack, kColorMagenta}) {
        SCOPED_TRACE(colour);
        TextBoxRecord* box = TextBox(10, 10, 180, 100, "Ink", "Liberation Sans", 24, 0, colour);
        box->backgroundColor = kColorCyan;
        box->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
        ComposeBox(box);
        const psjob::Rendered cyan = Plate(std::vector<TextBoxRecord*>{box}, kColorCyan, "text_trap_cyan");
        ASSERT_EQ(cyan.status, 0) << cyan.messages;
        const bool written = job_.find("(Ink)") != std::string::npos;
        EXPECT_EQ(written, colour != kColorBlack) << job_.substr(job_.rfind("%%EndSetup"));
        Plate(std::vector<TextBoxRecord*>{box}, colour == kColorBlack ? kColorBlack : kColorMagenta, "text_trap_own");
        EXPECT_NE(job_.find("(Ink)"), std::string::npos) << "on its own plate";
        // The fixture frees its boxes at the end: this one goes now.
        std::erase(chainBoxes_, box);
        std::erase(boxes_, box);
        DisposeStory(box->content);
        box->content = kNoHandle;
        DisposeItem(box, false);
    }
}

// A dashed frame's dashes and gaps go to their own plates and share none of
// the frame between them beyond a trap; a frame of no colour puts its gaps
// alone on their plate.
TEST_F(PsSeparatedPlates, DashesAndGapsOfAFrameFollowTheirPlates) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    if (CurrentDocument->dashStyles == kNoHandle) CurrentDocument->dashStyles = test_resources::DefaultDashStyles();
    auto* prefs = reinterpret_cast<std::uint8_t*>(&CurrentDocument->settings);
    const Fixed overprintLimit = 0xF333, knockoutLimit = 0, autoAmount = 0x24DD;
    const std::uint16_t flags = 0x0003;
    std::memcpy(prefs + 228, &overprintLimit, 4);
    std::memcpy(prefs + 232, &knockoutLimit, 4);
    std::memcpy(prefs + 236, &autoAmount, 4);
    std::memcpy(prefs + 240, &autoAmount, 4);
    std::memcpy(prefs + 244, &flags, 2);
    for (const bool dashesColoured : {true, false}) {
        SCOPED_TRACE(dashesColoured ? "magenta dashes" : "dashes of no colour");
        TextBoxRecord* box = TextBox(20, 20, 160, 80, "");
        box->flags |= kTransparentBackground;
        box->frameWidth = Pt(6);
        box->frameColor = kColorMagenta;
        box->frameShade = static_cast<std::uint32_t>(kFixedOne);
        box->frameStyle = 1;
        box->lineFlags = dashesColoured ? 0 : kLineColorNone;
        SetLineGapColor(box, kColorCyan, kFixedOne);
        DashStyleRecord style{};
        ASSERT_TRUE(GetItemStyleRecord(box, &style));
        ASSERT_EQ(style.kind, kDashKind);
        const std::vector<TextBoxRecord*> items = {box};
        const psjob::Rendered magenta = Plate(items, kColorMagenta, "frame_dashes_magenta");
        ASSERT_EQ(magenta.status, 0) << magenta.messages;
        const psjob::Rendered cyan = Plate(items, kColorCyan, "frame_gaps_cyan");
        ASSERT_EQ(cyan.status, 0) << cyan.messages;
        // Along the middle of the top side.
        const int y = 23;
        int dashes = 0, gaps = 0, both = 0, neither = 0;
        for (int x = 40; x < 160; ++x) {
            const bool m = magenta.At(x, y) < 128, c = cyan.At(x, y) < 128;
            dashes += m, gaps += c, both += m && c, neither += !m && !c;
        }
        EXPECT_GT(gaps, 20) << "see test-output/frame_gaps_cyan.ps";
        if (dashesColoured) {
            EXPECT_GT(dashes, 20) << "see test-output/frame_dashes_magenta.ps";
            EXPECT_LE(both, 8) << "no more than a trap's pixel at each end of a dash";
            EXPECT_LE(neither, 8) << "nothing of the frame is left blank";
        } else {
            EXPECT_EQ(dashes, 0) << "dashes of no colour ink nowhere";
            EXPECT_GT(neither, 20) << "their places stay blank on the gaps' plate too";
        }
        // The fixture frees its boxes at the end: this one goes now.
        std::erase(chainBoxes_, box);
        std::erase(boxes_, box);
        DisposeStory(box->content);
        box->content = kNoHandle;
        DisposeItem(box, false);
    }
}

}  // namespace

namespace {

// A page of trapped frames and lines over text, as a full page of them
// prints: boxes of the four process colours with solid, dashed and striped
// frames and coloured gaps, lines of both kinds across them (some with an
// arrowhead), a column of text behind. Its plates are pinned byte for byte,
// and come out the same whether the spread's trap cache serves them or each
// plate searches afresh.
TEST_F(PsSeparatedPlates, ATrappedPagePrintsTheSamePlatesWithAndWithoutTheTrapCache) {
    const std::pair<std::uint16_t, std::uint16_t> two = DefaultTrapsAndTwoStyles();
    const std::uint16_t dash = two.first, stripe = two.second;
    ASSERT_TRUE(dash != 0 && stripe != 0);

    std::string words;
    for (int i = 0; i < 30; ++i) words += i % 7 == 6 ? "trapping\r" : "plates and traps ";
    TextBoxRecord* text = TextBox(4, 4, 192, 112, words, "Liberation Serif", 9);
    ComposeBox(text);
    // Painted from the back: each item goes to the front of the spread's
    // list, in front of the text.
    std::vector<ItemRecord*> items{text};
    const std::uint16_t colours[] = {kColorCyan, kColorMagenta, kColorYellow, kColorBlack};
    const auto link = [&](ItemRecord* item) {
        item->itemNumber = ++CurrentDocument->settings.itemCounter;
        RelinkItemAfter(item, SpreadAt(text->spread));
        items.push_back(item);
    };
    for (int i = 0; i < 12; ++i) {
        ItemRecord* box = AllocItemRecord(kItemPlain, true);
        ASSERT_NE(box, nullptr);
        box->kind = kItemPlain;
        box->shape = kShapeRectangle;
        const Fixed left = Pt(10 + (i % 4) * 46), top = Pt(10 + (i / 4) * 34);
        box->geometry.box = {top, left, top + Pt(28), left + Pt(38)};
        box->backgroundColor = colours[i % 4];
        box->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
        box->frameWidth = Pt(4);
        box->frameColor = colours[(i + 1) % 4];
        box->frameShade = static_cast<std::uint32_t>(kFixedOne);
        box->frameStyle = i % 3 == 0 ? 0 : i % 3 == 1 ? dash : stripe;
        box->lineFlags = 0;
        link(box);
        SetLineGapColor(box, colours[(i + 2) % 4], kFixedOne);
        InvalidateItemCaches(box, kChangeAll);
    }
    for (int i = 0; i < 8; ++i) {
        ItemRecord* line = AllocItemRecord(kItemPlain, true);
        ASSERT_NE(line, nullptr);
        line->kind = kItemPlain;
        line->shape = kShapeLine;
        const Fixed v = Pt(14 + i * 12), h = Pt(8 + (i % 2) * 20);
        line->geometry.ends[0] = {v, h};
        line->geometry.ends[1] = {v + Pt(6), h + Pt(160)};
        line->frameWidth = Pt(3);
        line->frameColor = colours[i % 4];
        line->frameShade = static_cast<std::uint32_t>(kFixedOne);
        line->frameStyle = i % 2 == 0 ? dash : stripe;
        line->lineFlags = static_cast<std::uint8_t>(i % 3 == 0 ? 1 << 2 : 0);  // an arrowhead at the start
        link(line);
        SetLineGapColor(line, colours[(i + 3) % 4], kFixedOne);
        InvalidateItemCaches(line, kChangeAll);
    }

    const std::int16_t plates[] = {kColorCyan, kColorMagenta, kColorYellow, kColorBlack};
    const auto page = [&](std::int16_t plate) { return SeparatedPage(items, plate); };
    const auto fnv = [](const std::string& s) {
        std::uint64_t h = 0xcbf29ce484222325ull;
        for (const unsigned char c : s) h = (h ^ c) * 0x100000001b3ull;
        return h;
    };
    // Each plate searched afresh, then the four of one job served by the
    // spread's cache from the first plate on.
    std::vector<std::string> fresh, cached;
    for (const std::int16_t plate : plates) fresh.push_back(page(plate));
    AllocSpreadTrapCache(1);
    ASSERT_NE(GetSpreadTrapCache(1), kNoHandle);
    for (const std::int16_t plate : plates) {
        cached.push_back(page(plate));
        TrimSpreadTrapCache(1);
    }
    FreeTrapCaches();
    const std::string dir = VENNAR_TEST_OUTPUT_DIR;
    const char* names[] = {"cyan", "magenta", "yellow", "black"};
    const std::uint64_t pinned[] = {0x8c49452465869ed1, 0x52db5a46a1362f8b, 0xdda2c994e8a2a19f, 0xadec083d0184b185};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(names[k]);
        std::ofstream(dir + "/trapped_page_" + names[k] + ".ps", std::ios::binary) << fresh[k];
        EXPECT_EQ(cached[k], fresh[k]) << "see test-output/trapped_page_" << names[k] << ".ps";
        EXPECT_EQ(fnv(fresh[k]), pinned[k]) << std::hex << fnv(fresh[k]) << ", see test-output/trapped_page_"
                                            << names[k] << ".ps";
    }
    EXPECT_NE(fresh[0], fresh[1]);
}

// A job's later plates may leave unwalked a text box none of whose runs they
// write; they come out as each plate does alone, for a box whose runs are of
// several colours and one all black, and the next job, its text recoloured,
// is not taken for the last.
TEST_F(PsSeparatedPlates, ATextsPlatesInOneJobAreThoseOfEachPlateAlone) {
    UseDefaultTraps();
    const std::string words = "cyan black magenta yellow";
    TextBoxRecord* mixed = TextBox(10, 10, 180, 60, words, "Liberation Sans", 18);
    Format(mixed, 0, 4, [](CharAttributeSet& a) { a.color = kColorCyan; });
    Format(mixed, 11, 18, [](CharAttributeSet& a) { a.color = kColorMagenta; });
    Format(mixed, 19, 25, [](CharAttributeSet& a) { a.color = kColorYellow; });
    TextBoxRecord* black = TextBox(80, 10, 180, 40, "Ink", "Liberation Sans", 18);
    for (TextBoxRecord* box : {mixed, black}) {
        box->backgroundColor = box == mixed ? kColorMagenta : kColorCyan;
        box->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
        ComposeBox(box);
    }
    const std::vector<ItemRecord*> items{mixed, black};
    const std::int16_t plates[] = {kColorCyan, kColorMagenta, kColorYellow, kColorBlack};
    const auto page = [&](std::int16_t plate) { return SeparatedPage(items, plate); };
    const auto job = [&] { return PlatesOfOneJob(plates, page); };
    const auto alone = [&] { return PlatesAlone(plates, page); };
    const auto compare = ExpectSamePlates;
    const std::vector<std::string> first = job();
    compare(first, alone());
    // Each word on its own plate; the black box's text on the black plate only.
    EXPECT_NE(first[0].find("cyan"), std::string::npos);
    EXPECT_NE(first[2].find("yellow"), std::string::npos);
    EXPECT_EQ(first[2].find("(Ink)"), std::string::npos);
    EXPECT_NE(first[3].find("(Ink)"), std::string::npos);

    // Recoloured, the black box's text prints on the cyan plate as well.
    Format(black, 0, 3, [](CharAttributeSet& a) { a.color = kColorGreen; });
    ComposeBox(black);
    const std::vector<std::string> second = job();
    compare(second, alone());
    EXPECT_NE(second[0].find("(Ink)"), std::string::npos);
}

// The paths a job's plates lay out for a frame or a line follow the item
// from one job to the next: a line moved, given heads or another style and
// a box resized or restyled print each plate as they print alone.
TEST_F(PsSeparatedPlates, AFrameOrLineChangedBetweenJobsPrintsAsAlone) {
    const std::pair<std::uint16_t, std::uint16_t> two = DefaultTrapsAndTwoStyles();
    const std::uint16_t dash = two.first, stripe = two.second;
    ASSERT_TRUE(dash != 0 && stripe != 0);

    TextBoxRecord* text = TextBox(4, 4, 192, 112, "plates", "Liberation Serif", 9);
    ComposeBox(text);
    std::vector<ItemRecord*> items{text};
    const auto link = [&](ItemRecord* item) {
        item->itemNumber = ++CurrentDocument->settings.itemCounter;
        RelinkItemAfter(item, SpreadAt(text->spread));
        items.push_back(item);
    };
    ItemRecord* box = AllocItemRecord(kItemPlain, true);
    ItemRecord* line = AllocItemRecord(kItemPlain, true);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(line, nullptr);
    box->kind = line->kind = kItemPlain;
    box->shape = kShapeRectangle;
    box->geometry.box = {Pt(10), Pt(10), Pt(50), Pt(70)};
    box->backgroundColor = kColorCyan;
    box->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
    box->frameColor = kColorMagenta;
    line->shape = kShapeLine;
    line->frameColor = kColorYellow;
    for (ItemRecord* item : {box, line}) {
        item->frameWidth = Pt(4);
        item->frameShade = static_cast<std::uint32_t>(kFixedOne);
        item->frameStyle = dash;
        item->lineFlags = 0;
        link(item);
        SetLineGapColor(item, kColorBlack, kFixedOne);
    }
    const auto setLine = [&](Fixed dv, std::uint16_t style, std::uint8_t heads) {
        line->geometry.ends[0] = {Pt(20), Pt(8)};
        line->geometry.ends[1] = {Pt(26) + dv, Pt(170)};
        line->frameStyle = style;
        line->lineFlags = static_cast<std::uint8_t>(heads << 2);
        InvalidateItemCaches(line, kChangeAll);
    };
    const auto setBox = [&](Fixed grow, std::uint16_t style) {
        box->geometry.box.bottom = Pt(50) + grow;
        box->frameStyle = style;
        InvalidateItemCaches(box, kChangeAll);
    };
    setLine(0, dash, 0);
    setBox(0, dash);

    const std::int16_t plates[] = {kColorCyan, kColorMagenta, kColorYellow, kColorBlack};
    const auto page = [&](std::int16_t plate) { return SeparatedPage(items, plate); };
    const auto job = [&] { return PlatesOfOneJob(plates, page); };
    const auto alone = [&] { return PlatesAlone(plates, page); };
    const auto compare = ExpectSamePlates;
    const std::vector<std::string> first = job();
    compare(first, alone());
    // Each job after the last changes one thing: the line moved and the
    // box grown, the line given heads, both striped.
    const auto changes = {std::function<void()>([&] {
                              setLine(Pt(9), dash, 0);
                              setBox(Pt(12), dash);
                          }),
                          std::function<void()>([&] { setLine(Pt(9), dash, 3); }),
                          std::function<void()>([&] {
                              setLine(Pt(9), stripe, 3);
                              setBox(Pt(12), stripe);
                          })};
    std::vector<std::string> last = first;
    for (const auto& change : changes) {
        change();
        const std::vector<std::string> next = job();
        compare(next, alone());
        for (int k = 0; k < 4; ++k) EXPECT_NE(next[k], last[k]) << "plate " << k;
        last = next;
    }
}

// A page printed in tiles draws each item again, moved, on every plate: the
// text, frame and line of one job's tiles come out as each tile does alone.
TEST_F(PsSeparatedPlates, TheTilesOfAPagesPlatesInOneJobAreThoseOfEachTileAlone) {
    UseDefaultTraps();
    const std::uint16_t dash = FirstDash(DashStylesInUse());
    ASSERT_NE(dash, 0);

    TextBoxRecord* text = TextBox(10, 10, 180, 60, "cyan black magenta", "Liberation Sans", 18);
    Format(text, 0, 4, [](CharAttributeSet& a) { a.color = kColorCyan; });
    Format(text, 11, 18, [](CharAttributeSet& a) { a.color = kColorMagenta; });
    text->backgroundColor = kColorYellow;
    text->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
    ComposeBox(text);
    std::vector<ItemRecord*> items{text};
    ItemRecord* line = AllocItemRecord(kItemPlain, true);
    ASSERT_NE(line, nullptr);
    line->kind = kItemPlain;
    line->shape = kShapeLine;
    line->geometry.ends[0] = {Pt(20), Pt(8)};
    line->geometry.ends[1] = {Pt(26), Pt(170)};
    line->frameWidth = Pt(4);
    line->frameColor = kColorMagenta;
    line->frameShade = static_cast<std::uint32_t>(kFixedOne);
    line->frameStyle = dash;
    line->lineFlags = 1 << 2;
    line->itemNumber = ++CurrentDocument->settings.itemCounter;
    RelinkItemAfter(line, SpreadAt(text->spread));
    SetLineGapColor(line, kColorBlack, kFixedOne);
    InvalidateItemCaches(line, kChangeAll);
    items.push_back(line);
    ItemRecord* spread = SpreadAt(text->spread);
    ASSERT_NE(spread, nullptr);

    const std::int16_t plates[] = {kColorCyan, kColorMagenta, kColorYellow, kColorBlack};
    const Fixed tiles[][2] = {{0, 0}, {Pt(-60), Pt(-20)}};
    const auto page = [&](std::int16_t plate, const Fixed* tile) {
        return SeparatedTile(items, spread, plate, tile);
    };
    // As a job prints them: each plate's tiles in turn.
    std::vector<std::string> job, alone;
    AllocSpreadTrapCache(1);
    for (const std::int16_t plate : plates)
        for (const auto& tile : tiles) {
            job.push_back(page(plate, tile));
            TrimSpreadTrapCache(1);
        }
    FreeTrapCaches();
    for (const std::int16_t plate : plates)
        for (const auto& tile : tiles) alone.push_back(page(plate, tile));
    ASSERT_EQ(job.size(), alone.size());
    for (std::size_t k = 0; k < job.size(); ++k) EXPECT_EQ(job[k], alone[k]) << "plate " << k / 2 << ", tile " << k % 2;
    EXPECT_NE(alone[0], alone[1]);
}

// A line written again at another place on every page of a job lets its
// kept paths and text go each time: what the job holds stays that of one
// page, and the line that stays where it is still prints as it prints alone.
TEST_F(PsSeparatedPlates, ALineMovedOnEveryPageOfAJobHoldsNoMoreThanOnePage) {
    UseDefaultTraps();
    const std::uint16_t dash = FirstDash(DashStylesInUse());
    ASSERT_NE(dash, 0);
    TextBoxRecord* box = TextBox(10, 10, 40, 30, "", "Liberation Sans", 12);
    ItemRecord* spread = SpreadAt(box->spread);
    ASSERT_NE(spread, nullptr);
    std::vector<ItemRecord*> lines;
    for (int i = 0; i < 2; ++i) {
        ItemRecord* line = AllocItemRecord(kItemPlain, true);
        ASSERT_NE(line, nullptr);
        line->kind = kItemPlain;
        line->shape = kShapeLine;
        line->geometry.ends[0] = {Pt(20 + 40 * i), Pt(8)};
        line->geometry.ends[1] = {Pt(26 + 40 * i), Pt(170)};
        line->frameWidth = Pt(4);
        line->frameColor = i == 0 ? kColorMagenta : kColorCyan;
        line->frameShade = static_cast<std::uint32_t>(kFixedOne);
        line->frameStyle = dash;
        line->lineFlags = 1 << 2;
        line->itemNumber = ++CurrentDocument->settings.itemCounter;
        RelinkItemAfter(line, spread);
        SetLineGapColor(line, kColorBlack, kFixedOne);
        InvalidateItemCaches(line, kChangeAll);
        lines.push_back(line);
    }
    ItemRecord* moving = lines[0];
    const std::int16_t plates[] = {kColorCyan, kColorMagenta, kColorYellow, kColorBlack};
    constexpr int kPages = 40;
    const auto page = [&](int k) {
        const Fixed shift = k % 2 ? Pt(7) : 0;
        OffsetItem(moving, shift, 0, true);
        std::string written = SeparatedPage(lines, plates[(k / 2) % 4]);
        OffsetItem(moving, -shift, 0, true);
        return written;
    };
    std::vector<std::string> job, alone;
    std::size_t heldAfterBothPlaces = 0, mostHeld = 0;
    AllocSpreadTrapCache(1);
    for (int k = 0; k < kPages; ++k) {
        job.push_back(page(k));
        TrimSpreadTrapCache(1);
        if (k == 1) heldAfterBothPlaces = GetKeptFrameBytesHeld();
        mostHeld = std::max(mostHeld, GetKeptFrameBytesHeld());
    }
    FreeTrapCaches();
    EXPECT_EQ(GetKeptFrameBytesHeld(), 0u);
    for (int k = 0; k < kPages; ++k) alone.push_back(page(k));
    for (int k = 0; k < kPages; ++k) EXPECT_EQ(job[k], alone[k]) << "page " << k;
    ASSERT_GT(heldAfterBothPlaces, 0u);
    EXPECT_LT(mostHeld, 2 * heldAfterBothPlaces) << heldAfterBothPlaces;
}

// Frames and lines of every style and shape, turned, flipped, with heads and
// with gaps of a colour or none, print each plate of one job as it prints
// alone, drawn once or again moved as a page's tiles are.
TEST_F(PsSeparatedPlates, FramesAndLinesOfEveryKindPrintTheirJobsPlatesAsAlone) {
    UseDefaultTraps();
    std::vector<std::uint16_t> ids{0};
    for (const DashStyleRecord& style : DashStylesInUse()) ids.push_back(style.id);
    ASSERT_GE(ids.size(), 4u);

    TextBoxRecord* text = TextBox(4, 4, 192, 112, "plates and traps behind", "Liberation Serif", 9);
    ComposeBox(text);
    ItemRecord* spread = SpreadAt(text->spread);
    ASSERT_NE(spread, nullptr);
    const std::uint16_t colours[] = {kColorCyan, kColorMagenta, kColorYellow, kColorBlack};
    const auto path = [](std::initializer_list<std::array<double, 2>> at, bool closed) {
        std::vector<FixedPoint> points;
        for (const auto& p : at) points.push_back({Pt(p[1]), Pt(p[0])});
        if (closed) points.push_back(points.front());
        Handle made = NewEmptyPath();
        PathAddSubPathWithPoints(made, points.data(), std::int16_t(points.size()), std::int16_t(points.size()), 0, 0);
        if (closed) PathData(made)->flags |= kPathClosed;
        else PathData(made)->flags &= static_cast<std::uint16_t>(~kPathClosed);
        UpdatePathBounds(made);
        return made;
    };
    for (const std::uint16_t id : ids) {
        SCOPED_TRACE("style " + std::to_string(id));
        std::vector<ItemRecord*> items{text};
        int n = 0;
        const auto add = [&](std::uint8_t shape) {
            ItemRecord* item = AllocItemRecord(kItemPlain, true);
            item->kind = kItemPlain;
            item->shape = shape;
            item->frameWidth = Pt(n % 2 ? 4 : 6);
            item->frameColor = colours[n % 4];
            item->frameShade = static_cast<std::uint32_t>(n % 3 ? kFixedOne : kFixedOne / 2);
            item->frameStyle = id;
            item->backgroundColor = colours[(n + 1) % 4];
            item->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
            item->lineFlags = static_cast<std::uint8_t>(n % 5 == 3 ? kGapColorNone : n % 7 == 5 ? kLineColorNone : 0);
            item->itemNumber = ++CurrentDocument->settings.itemCounter;
            RelinkItemAfter(item, spread);
            SetLineGapColor(item, colours[(n + 2) % 4], kFixedOne);
            items.push_back(item);
            ++n;
            return item;
        };
        const auto box = [&](std::uint8_t shape, double top, double left, double bottom, double right) {
            ItemRecord* item = add(shape);
            item->geometry.box = {Pt(top), Pt(left), Pt(bottom), Pt(right)};
            item->cornerRadius = Pt(9);
            return item;
        };
        for (const std::uint8_t shape : {kShapeRectangle, kShapeRoundedRect, kShapeConcaveRect, kShapeBevelledRect,
                                         kShapeOval})
            box(shape, 8 + 30 * (n / 3), 8 + 62 * (n % 3), 34 + 30 * (n / 3), 62 + 62 * (n % 3));
        box(kShapeRectangle, 70, 120, 100, 180)->angle = Pt(30);
        ItemRecord* skewed = box(kShapeRoundedRect, 110, 20, 140, 80);
        skewed->skew = Pt(15);
        skewed->itemFlags |= kItemFlipHorizontal;
        ItemRecord* polygon = box(kShapePathBox, 0, 0, 0, 0);
        SetItemPath(polygon, path({{100, 110}, {150, 100}, {170, 140}, {120, 150}}, true));
        for (int arrows = 0; arrows <= 5; ++arrows) {
            ItemRecord* line = add(kShapeLine);
            const double v = 14 + arrows * 14;
            line->geometry.ends[0] = {Pt(v), Pt(10 + arrows * 3)};
            line->geometry.ends[1] = {Pt(v + 8), Pt(150)};
            line->lineFlags = static_cast<std::uint8_t>(line->lineFlags | arrows << 2);
            if (arrows == 4) line->angle = Pt(20);
        }
        for (int arrows : {0, 3}) {
            ItemRecord* curve = add(kShapePathLine);
            curve->lineFlags = static_cast<std::uint8_t>((curve->lineFlags & ~kLineColorNone) | arrows << 2);
            SetItemPath(curve, path({{20, 150}, {60, 120 + arrows * 5.0}, {110, 160}, {180, 130}}, false));
        }
        for (ItemRecord* item : items) InvalidateItemCaches(item, kChangeAll);

        const std::int16_t plates[] = {kColorCyan, kColorMagenta, kColorYellow, kColorBlack};
        const Fixed tiles[][2] = {{0, 0}, {Pt(-40), Pt(-30)}};
        const auto page = [&](std::int16_t plate, const Fixed* tile) {
            return SeparatedTile(items, spread, plate, tile);
        };
        for (const int tiled : {1, 2}) {
            std::vector<std::string> job, alone;
            AllocSpreadTrapCache(1);
            for (const std::int16_t plate : plates)
                for (int t = 0; t < tiled; ++t) {
                    job.push_back(page(plate, tiles[t]));
                    TrimSpreadTrapCache(1);
                }
            FreeTrapCaches();
            for (const std::int16_t plate : plates)
                for (int t = 0; t < tiled; ++t) alone.push_back(page(plate, tiles[t]));
            for (std::size_t k = 0; k < job.size(); ++k)
                EXPECT_EQ(job[k], alone[k]) << "plate " << k / tiled << ", tile " << k % tiled;
        }
        for (std::size_t k = 1; k < items.size(); ++k) DisposeItem(items[k], false);
    }
}

// Paths written on a job's separated plates come out as each does alone: an
// open and a closed path of the same points, and paths of other points.
TEST_F(PsSeparatedPlates, PathsWrittenOnPlatesOfOneJobAreThoseWrittenAlone) {
    Handle a = NewRectPath({Pt(10), Pt(10), Pt(40), Pt(60)});
    Handle b = NewRectPath({Pt(10), Pt(10), Pt(40), Pt(61.5)});
    ASSERT_NE(a, kNoHandle);
    ASSERT_NE(b, kNoHandle);
    const auto write = [&] {
        Take();
        SetOutputFlags(kPortrait | kPsOutputSeparations);
        PrintDeviceKind() = kDevicePostScript;
        WritePathSubPaths(a, false);
        WritePathSubPaths(a, true);
        WritePathSubPaths(b, true);
        WritePathSubPaths(a, false);
        PrintDeviceKind() = kDeviceScreen;
        SetOutputFlags(kPortrait);
        return Take();
    };
    const std::string alone = write();
    AllocSpreadTrapCache(1);
    const std::string first = write(), second = write();
    FreeTrapCaches();
    EXPECT_EQ(first, alone);
    EXPECT_EQ(second, alone);
    EXPECT_NE(alone.find("61.5"), std::string::npos) << alone;
    FreeHandle(a);
    FreeHandle(b);
}

}  // namespace

// The plate's share of each document colour that a job writes is the one
// written outside a job, plate after plate and back to an earlier plate.
TEST_F(PsSeparatedPlates, ADocumentColoursPlateSettingInAJobIsItsSettingOutsideOne) {
    struct Setting {
        ColorId id;
        Fixed shade;
    };
    const Setting settings[] = {{kColorRed, kFixedOne}, {kColorCyan, 0x8000}, {kColorBlue, 0x4000},
                                {kColorBlack, kFixedOne}, {kColorRegistration, kFixedOne}, {kColorGreen, 0}};
    const std::int16_t plates[] = {kColorCyan, kColorMagenta, kColorCyan, kColorYellow, kColorBlack, kColorMagenta};
    const auto written = [&] {
        std::vector<std::string> out;
        InstallPostScriptColorHooks();
        SetOutputFlags(kPortrait | kPsOutputSeparations);
        for (const std::int16_t plate : plates) {
            PrintPlate(plate);
            Take();
            InvalidatePsColorCache();
            for (const Setting& setting : settings) WritePsColor(static_cast<std::int16_t>(setting.id), setting.shade);
            out.push_back(Take());
        }
        SetOutputFlags(kPortrait);
        GetColorPrintState() = ColorPrintState{};
        return out;
    };
    const std::vector<std::string> alone = AloneAndInAJob(written);
    // Red has no cyan but magenta: the plates' settings differ.
    EXPECT_NE(alone[0], alone[1]);
    EXPECT_EQ(alone[0], alone[2]);
}

// A job that remembers its colours keeps the plate inks of the port's
// colours: each plate still gets its own ink's grey, as outside a job.
TEST_F(PsSeparatedPlates, APortColoursPlateGreyInAJobIsItsGreyOutsideOne) {
    const RGBColor colours[] = {{0xFFFF, 0, 0}, {0, 0x8000, 0xFFFF}, {0x1234, 0xABCD, 0x5678}, {0x8000, 0x8000, 0x8000}};
    const std::int16_t plates[] = {kColorCyan, kColorMagenta, kColorYellow, kColorBlack};
    const auto greys = [&] {
        std::vector<std::uint16_t> out;
        for (const std::int16_t plate : plates) {
            PrintPlate(plate);
            const PsPlateInk ink = LookUpPsPlateInk();
            for (RGBColor c : colours) {
                PsPlateGrey(ink, &c);
                out.push_back(c.red);
            }
        }
        GetColorPrintState() = ColorPrintState{};
        return out;
    };
    const std::vector<std::uint16_t> alone = AloneAndInAJob(greys);
    // Red has magenta and yellow but no cyan; the grey only black.
    EXPECT_EQ(alone[0], 0xFFFF);
    EXPECT_LT(alone[4], 0x8000);
    EXPECT_EQ(alone[3], 0xFFFF);
    EXPECT_LT(alone[15], 0xFFFF);
}

namespace {

struct FramePartAsk {
    TrapValue value = 0;
    std::uint16_t overprint = 0;
    TrapState state{};
    std::uint16_t error = 0;
};
FramePartAsk AskedNow(ItemRecord* item, std::uint16_t part, bool early) {
    FramePartAsk a;
    a.value = early ? AskFramePartTrapEarly(item, part, &a.overprint) : ComputeItemTrap(item, part, 0, &a.overprint);
    a.state = GetTrapState();
    a.error = GetTrapError();
    return a;
}
bool SameAsk(const FramePartAsk& a, const FramePartAsk& b) {
    return a.value == b.value && a.overprint == b.overprint && std::memcmp(&a.state, &b.state, sizeof a.state) == 0 &&
           a.error == b.error;
}

}  // namespace

// A frame's part asked again while its box is drawn leaves what a fresh ask
// leaves, the text line and the trap error word as well, after the box's
// text has moved both on: inside a job on the plate that files the spread's
// answer and on the plate that takes it, and outside one.
TEST_F(PsSeparatedPlates, AFramesPartAskedAgainInTheDrawingLeavesWhatAFreshAskLeaves) {
    UseDefaultTraps();
    TextBoxRecord* behind = TextBox(10, 10, 180, 100, "");
    behind->backgroundColor = kColorYellow;
    behind->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
    TextBoxRecord* box = FramedBox(30, 30, 80, 50, kColorCyan, Pt(6), kColorMagenta);
    SetOutputFlags(kPortrait | kPsOutputSeparations);
    GetColorPrintState().printFlags |= 4u;
    PrintDeviceKind() = kDevicePostScript;
    for (const bool inJob : {false, true}) {
        if (inJob) AllocSpreadTrapCache(1);
        for (const std::int16_t plate : {kColorCyan, kColorMagenta, kColorYellow}) {
            SCOPED_TRACE(testing::Message() << "job " << inJob << " plate " << plate);
            GetColorPrintState().plate = plate;
            GetTrapState().lineIndex = 5;
            const ItemRecord* outer = BeginFramePartAsks(box);
            AskedNow(box, kTrapPartFrameInside, true);
            const auto textDrawn = [] {
                GetTrapState().lineIndex = 9;
                SetTrapError(kTrapErrorValue);
            };
            textDrawn();
            const FramePartAsk fresh = AskedNow(box, kTrapPartFrameInside, false);
            textDrawn();
            EXPECT_TRUE(SameAsk(AskedNow(box, kTrapPartFrameInside, true), fresh));
            EndFramePartAsks(outer);
        }
        if (inJob) FreeTrapCaches();
    }
    PrintDeviceKind() = kDeviceScreen;
}

// A frame part whose trap code a module answers is asked of the module when
// the frame is written: its answer may follow the character format it is
// handed, which the box's text changes after the background's inset asked.
TEST_F(PsSeparatedPlates, AModulesFrameTrapIsAskedWhenTheFrameIsWritten) {
    UseDefaultTraps();
    TextBoxRecord* box = FramedBox(30, 30, 80, 50, kColorCyan, Pt(6), kColorYellow);
    box->trapWord = static_cast<std::uint16_t>(6 << 3);  // the frame's inside
    test_callbacks::Listen({kCallbackItemTrapValue}, [](std::int16_t, void* record) {
        auto* asked = static_cast<ItemTrapCallbackRecord*>(record);
        const auto* format = static_cast<const decltype(CurrentTextFormats)*>(asked->format);
        asked->result = static_cast<std::uint32_t>(format->character.attributes.size > Pt(12) ? Pt(1) : Pt(2));
    });
    SetOutputFlags(kPortrait | kPsOutputSeparations);
    GetColorPrintState().printFlags |= 4u;
    PrintDeviceKind() = kDevicePostScript;
    const auto traps = [&] {
        FrameTrapRecord r{};
        ComputeFrameTraps(box, &r);
        return r;
    };
    bool seen = false;
    for (const bool inJob : {false, true}) {
        if (inJob) AllocSpreadTrapCache(1);
        for (const std::int16_t plate : {kColorCyan, kColorYellow}) {
            SCOPED_TRACE(testing::Message() << "job " << inJob << " plate " << plate);
            GetColorPrintState().plate = plate;
            CurrentTextFormats.character.attributes.size = Pt(10);
            const FrameTrapRecord before = traps();
            const ItemRecord* outer = BeginFramePartAsks(box);
            GetItemBackgroundTrapInset(box);
            CurrentTextFormats.character.attributes.size = Pt(24);
            const FrameTrapRecord written = traps();
            EndFramePartAsks(outer);
            const FrameTrapRecord fresh = traps();
            EXPECT_EQ(std::memcmp(&written, &fresh, sizeof fresh), 0);
            if (std::memcmp(&before, &fresh, sizeof fresh) != 0) seen = true;
        }
        if (inJob) FreeTrapCaches();
    }
    EXPECT_TRUE(seen) << "the module's answer never changed the frame";
    test_callbacks::StopHost();
    PrintDeviceKind() = kDeviceScreen;
}
