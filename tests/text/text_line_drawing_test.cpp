// What the line drawer draws besides glyphs: the overflow mark, greeked
// bars, paragraph rules, invisibles and leaders, and the choice of the
// offscreen buffer a redrawn line goes through.
#include <gtest/gtest.h>

#include <string>

#include "../callback_subscriber.h"
#include "colour/colour_list.h"
#include "display_fixture.h"
#include "model/item_caches.h"
#include "model/item_services.h"
#include "model/view_state.h"
#include "platform/transform.h"
#include "text/character_walk.h"
#include "text/current_format.h"
#include "text/drop_cap_bearing.h"
#include "text/special_text.h"
#include "text/text_chain.h"
#include "typography/font_info.h"
#include "typography/font_lists.h"

namespace {

class TextLineDrawingTest : public TextDisplayTest {
protected:
    // The bounds of every pixel of a colour.
    bool Bounds(sys::ColorRef colour, ShortRect* out) {
        bool any = false;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (At(x, y) == colour) {
                    if (!any) *out = {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                                      static_cast<std::int16_t>(x + 1), static_cast<std::int16_t>(y + 1)};
                    out->left = std::min<std::int16_t>(out->left, x);
                    out->top = std::min<std::int16_t>(out->top, y);
                    out->right = std::max<std::int16_t>(out->right, x + 1);
                    out->bottom = std::max<std::int16_t>(out->bottom, y + 1);
                    any = true;
                }
        return any;
    }
};

TEST_F(TextLineDrawingTest, AnOverflowingBoxShowsAnEightPointRedSquareWithACross) {
    TextBoxRecord* box = TextBox(100, 100, 150, 30, "overflowing text that needs many lines to show", "Liberation Sans", 14);
    ComposeBox(box);
    ASSERT_EQ(GetBoxLines(box)[box->lineCount - 1].kind, kLineOverflow);
    TextColumns columns;
    SetupTextColumns(box, &columns);
    struct Case {
        const char* name;
        bool position;  // beside the last line, or at the bottom right without one
    };
    for (const Case& c : {Case{"beside the last line", true}, Case{"bottom right", false}}) {
        SCOPED_TRACE(c.name);
        EraseShortRect(ShortRect{0, 0, kWidth, kHeight});
        LineRecord& overflow = GetBoxLines(box)[box->lineCount - 1];
        if (!c.position) overflow.left = kOverflowMarkNoRoom;
        const Fixed left = c.position ? columns.frame.left + overflow.left : columns.frame.right - 0x8FFFF;
        SetCurrentPort(&port_);
        DrawTextBoxContent(box);
        ShortRect red{};
        ASSERT_TRUE(Bounds(0x0000FF, &red));
        EXPECT_EQ(red.right - red.left, 8);
        EXPECT_EQ(red.bottom - red.top, 8);
        EXPECT_EQ(red.left, MapFixedCoordToView(left));
        if (!c.position) {
            EXPECT_EQ(red.bottom, MapFixedCoordToView(columns.frame.bottom - kFixedOne));
        }
        // Framed and crossed: corners and centre red, the rest of the inside white.
        for (const Pixel& p : {Pixel{red.left, red.top}, Pixel{red.right - 1, red.bottom - 1},
                               Pixel{red.right - 1, red.top}, Pixel{red.left + 3, red.top + 3}})
            EXPECT_EQ(At(p.first, p.second), 0x0000FFu) << p.first << "," << p.second;
        EXPECT_EQ(At(red.left + 1, red.top + 3), 0xFFFFFFu);
        Save(std::string("overflow_") + (c.position ? "beside" : "corner"));
        // Redrawn after an edit, the mark's area is cleared up to a pixel
        // inside the box's edge, where the frame lies: that pixel stays.
        SetForeColorRGB(RGBColor{0, 0, 0});
        PaintShortRect(ShortRect{0, 0, kHeight, kWidth});
        BeginTextBoxDrawing(box, kTextDrawScreen);
        DrawTextLine(box, box->lineCount - 1, 0, TextDrawing.columns.width, nullptr);
        EndTextBoxDrawing();
        const int bottom = MapFixedCoordToView(columns.frame.bottom), right = MapFixedCoordToView(columns.frame.right);
        const int x = MapFixedCoordToView(columns.frame.left) + 2;
        EXPECT_EQ(At(x, bottom - 3), 0xFFFFFFu) << "the area is cleared";
        EXPECT_EQ(At(x, bottom - 1), 0u) << "but not the box's last pixel row";
        EXPECT_EQ(At(right - 1, bottom - 3), 0u) << "nor its last column";
    }
}

TEST_F(TextLineDrawingTest, AGreekedLineIsALightGreyBarInTheColourOfItsFirstRun) {
    DocumentSettings& settings = GetDocumentRecord(slot_)->settings;
    settings.displayFlags |= 0x0800;
    settings.greekBelow = Pt(12);
    TextBoxRecord* box = TextBox(60, 60, 300, 40, "greeked line of text", "Liberation Sans", 10, 0, kColorBlue);
    Draw(box);
    const LineRecord& L = GetBoxLines(box)[0];
    ASSERT_TRUE(L.flags & kLineGreeked);
    ShortRect blue{};
    ASSERT_TRUE(Bounds(0xFF0000, &blue));
    // The bar is the light grey pattern 0x44, 0x11: one pixel in four of
    // each row, rows alternating; nothing else of the line is drawn.
    const PixelSet ink = Ink(0, 0, kWidth, kHeight);
    std::size_t off = 0;
    for (const Pixel& p : ink) {
        const std::uint8_t row = (p.second & 1) ? 0x11 : 0x44;
        off += !(row & (0x80 >> (p.first & 7))) || At(p.first, p.second) != 0xFF0000u;
    }
    EXPECT_EQ(off, 0u);
    const std::size_t area = static_cast<std::size_t>(blue.right - blue.left) * (blue.bottom - blue.top);
    EXPECT_NEAR(static_cast<double>(ink.size()), area / 4.0, area / 16.0);
    Save("greeked");
}

TEST_F(TextLineDrawingTest, ARuleThinnerThanTwoPixelsIsDrawnTwoPixelsTallAndItsRecordGrows) {
    TextBoxRecord* box = TextBox(60, 60, 300, 120, "ruled paragraph\r", "Liberation Sans", 14);
    Paragraphs(box, [](ParaAttributeSet& p) {
        p.flags |= 0x0040;  // rule below
        p.ruleBelow.width = Pt(0.25);
        p.ruleBelow.color = kColorBlack;
        p.ruleBelow.shade = kFixedOne;
        p.ruleBelow.offset = Pt(4);
    });
    ComposeBox(box);
    // At half size the rule's record is under a pixel tall.
    const ScopedItemViewScale half(kFixedOne / 2);
    std::int32_t rule = -1;
    for (std::int32_t i = 0; i < box->lineCount; ++i)
        if (GetBoxLines(box)[i].kind == kLineRule) rule = i;
    ASSERT_GE(rule, 0);
    const LineRecord before = GetBoxLines(box)[rule];
    TextColumns columns;
    SetupTextColumns(box, &columns);
    auto tallness = [&](const LineRecord& r) {
        return MapFixedCoordToView(columns.frame.top + r.bottom) - MapFixedCoordToView(columns.frame.top + r.top);
    };
    ASSERT_LT(tallness(before), 2);
    EraseShortRect(ShortRect{0, 0, kWidth, kHeight});
    SetCurrentPort(&port_);
    DrawTextBoxContent(box);
    const LineRecord after = GetBoxLines(box)[rule];
    EXPECT_EQ(tallness(after), 2);
    EXPECT_GT(after.bottom, before.bottom);
    const int v = MapFixedCoordToView(columns.frame.top + before.baseline);
    const int h = MapFixedCoordToView(columns.frame.left + (before.left + before.right) / 2);
    int tall = 0;
    for (int y = v - 3; y <= v + 3; ++y) tall += At(h, y) == 0;
    EXPECT_EQ(tall, 2);
    Save("rule_below");
    // Redrawn after an edit (its area cleared first, through an offscreen
    // buffer for the line), it is as tall again.
    EraseShortRect(ShortRect{0, 0, kWidth, kHeight});
    BeginTextBoxDrawing(box, kTextDrawScreen);
    DrawTextLine(box, rule, 0, TextDrawing.columns.width, nullptr);
    EndTextBoxDrawing();
    int again = 0;
    for (int y = v - 3; y <= v + 3; ++y) again += At(h, y) == 0;
    EXPECT_EQ(again, 2) << "offscreen " << static_cast<int>(LastLineOffscreen);
}

TEST_F(TextLineDrawingTest, TheOffscreenBufferOfARedrawnLineIsChosenByItsBoxAndColours) {
    using O = LineOffscreen;
    struct Case {
        const char* name;
        void (*change)(LineOffscreenInputs&);
        LineOffscreen expected;
    };
    const Case cases[] = {
        {"plain line", [](LineOffscreenInputs&) {}, O::BlackMask},
        {"preference off", [](LineOffscreenInputs& i) { i.preference = false; }, O::None},
        {"sentinel", [](LineOffscreenInputs& i) { i.sentinel = true; }, O::None},
        {"printing", [](LineOffscreenInputs& i) { i.screen = false; }, O::None},
        {"turned", [](LineOffscreenInputs& i) { i.transformed = true; }, O::None},
        {"empty view", [](LineOffscreenInputs& i) { i.emptyView = true; }, O::None},
        {"monochrome, coloured box", [](LineOffscreenInputs& i) { i.colourDisplay = false; i.colouredBackground = true; },
         O::None},
        {"monochrome, plain box", [](LineOffscreenInputs& i) { i.colourDisplay = false; }, O::BlackMask},
        {"nested special runs", [](LineOffscreenInputs& i) { i.nested = true; }, O::Colour},
        {"no background", [](LineOffscreenInputs& i) { i.noBackground = true; }, O::Colour},
        {"blend", [](LineOffscreenInputs& i) { i.blend = true; }, O::Colour},
        {"font smoothing", [](LineOffscreenInputs& i) { i.fontSmoothing = true; }, O::Colour},
        {"two colours", [](LineOffscreenInputs& i) { i.oneColour = false; }, O::Colour},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineOffscreenInputs in;
        c.change(in);
        EXPECT_EQ(ChooseLineOffscreen(in), c.expected);
    }
}

TEST_F(TextLineDrawingTest, InvisiblesAndLeadersAreDrawnForAPersonToSee) {
    DocumentSettings& settings = GetDocumentRecord(slot_)->settings;
    settings.displayFlags |= kViewInvisiblesShown;
    TextBoxRecord* box = TextBox(40, 40, 500, 300, "Tab\tand space\x07new line\rparagraph\x0Bnext column", "Liberation Sans",
                                 16);
    Draw(box);
    const PixelSet with = Ink(0, 0, kWidth, kHeight);
    Save("invisibles");
    EraseShortRect(ShortRect{0, 0, kWidth, kHeight});
    settings.displayFlags &= static_cast<std::uint16_t>(~kViewInvisiblesShown);
    Draw(box);
    const PixelSet without = Ink(0, 0, kWidth, kHeight);
    EXPECT_GT(with.size(), without.size() + 40) << "marks for the tab, spaces, breaks and the pilcrow";
    for (const Pixel& p : without) EXPECT_TRUE(with.count(p)) << "the text itself is the same";
}

}  // namespace

namespace {

TEST_F(TextLineDrawingTest, ALeaderFillsItsTabRightAlignedToTheStop) {
    const TabStop stops[] = {{2, 0, '.', Pt(300)}};  // right-aligned, dot leader
    const std::int16_t list = AddSharedTabListIn(slot_, stops, 1);
    ASSERT_GE(list, 0);
    TextBoxRecord* box = TextBox(60, 40, 400, 60, "Chapter\t12", "Liberation Sans", 16);
    Paragraphs(box, [&](ParaAttributeSet& p) { p.tabList = list; });
    Draw(box);
    Save("leader");
    TextColumns columns;
    SetupTextColumns(box, &columns);
    const LineRecord& L = GetBoxLines(box)[0];
    const int baseline = MapFixedCoordToView(columns.frame.top + L.baseline);
    // Dots along the baseline between the word and the number: ink in the
    // rows just above the baseline, spaced as the dot's advance.
    const int from = MapFixedCoordToView(columns.frame.left + Pt(90));
    const int to = MapFixedCoordToView(columns.frame.left + Pt(270));
    int dots = 0;
    bool inDot = false;
    for (int x = from; x < to; ++x) {
        bool ink = false;
        for (int y = baseline - 3; y <= baseline; ++y) ink |= At(x, y) != 0xFFFFFF;
        if (ink && !inDot) ++dots;
        inDot = ink;
    }
    auto face = sys::OpenFontFace("Liberation Sans", false, false);
    const double dot = face->AdvanceUnits('.') * 16.0 / face->Metrics().unitsPerEm;
    EXPECT_NEAR(dots, 180 / dot, 2);
    // The number ends at the stop.
    int last = 0;
    for (int x = 0; x < kWidth; ++x)
        for (int y = baseline - 12; y <= baseline; ++y)
            if (At(x, y) != 0xFFFFFF) last = std::max(last, x);
    EXPECT_NEAR(last, MapFixedCoordToView(columns.frame.left + Pt(300)), 2);
}

// The glyphs placed along a text path are placed anew unless the first
// line is redrawn in place with the caret at its end; the index beside
// their count always starts again.
TEST_F(TextLineDrawingTest, TheFirstLineOfATextPathKeepsItsGlyphPlacementsOnlyWhenRedrawnInPlace) {
    TextBoxRecord* box = TextBox(0, 0, 10, 10, "Along", "Liberation Sans", 20);
    box->shape = kShapeLine;
    box->geometry.ends[0] = {Pt(200), Pt(100)};
    box->geometry.ends[1] = {Pt(200), Pt(400)};
    InvalidateItemCaches(box, kChangeAll);
    ComposeBox(box);
    ASSERT_GT(box->lineCount, 1);
    const std::int32_t end = DerefStory(box->content)->length;
    struct Case {
        const char* name;
        bool redraw;  // a changed line (cleared first), not a full repaint
        std::uint8_t alignment;
        std::int32_t caret;
        bool kept;
    };
    const Case cases[] = {
        {"redrawn, caret at the line's end", true, 0, end, true},
        {"a full repaint", false, 0, end, false},
        {"centred", true, 1, end, false},
        {"caret inside the line", true, 0, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Paragraphs(box, [&](ParaAttributeSet& p) { p.alignment = c.alignment; });
        ComposeBox(box);
        SetStorySelection(box->content, c.caret, c.caret);
        box->glyphPlacementCount = 5;
        box->glyphPlacementIndex = 3;
        SetCurrentPort(&port_);
        BeginTextBoxDrawing(box, kTextDrawScreen);
        DrawTextLine(box, 0, 0, c.redraw ? TextDrawing.columns.width : 0, nullptr);
        EndTextBoxDrawing();
        EXPECT_EQ(box->glyphPlacementCount, c.kept ? 5 : 0);
        EXPECT_EQ(box->glyphPlacementIndex, 0);
    }
}

// Underlined text keeps its underline under its leader: one unbroken
// line from the word to the number; the pilcrow of the paragraph is never
// underlined.
TEST_F(TextLineDrawingTest, AnUnderlinedLeaderIsUnderlinedAndThePilcrowIsNot) {
    const TabStop stops[] = {{2, 0, '.', Pt(300)}};
    const std::int16_t list = AddSharedTabListIn(slot_, stops, 1);
    ASSERT_GE(list, 0);
    TextBoxRecord* box = TextBox(60, 40, 400, 60, "Chapter\t12\r", "Liberation Sans", 16, kStyleUnderline);
    Paragraphs(box, [&](ParaAttributeSet& p) { p.tabList = list; });
    GetDocumentRecord(slot_)->settings.displayFlags |= kViewInvisiblesShown;
    Draw(box);
    Save("leader_underlined");
    TextColumns columns;
    SetupTextColumns(box, &columns);
    const LineRecord& L = GetBoxLines(box)[0];
    const int baseline = MapFixedCoordToView(columns.frame.top + L.baseline);
    const int underline = MapFixedCoordToView(columns.frame.top + L.baseline + Pt(2));  // an eighth of the size below
    auto inkNear = [&](int x, int y0, int y1) {
        for (int y = y0; y <= y1; ++y)
            if (At(x, y) != 0xFFFFFF) return true;
        return false;
    };
    const int from = MapFixedCoordToView(columns.frame.left + Pt(90));
    const int to = MapFixedCoordToView(columns.frame.left + Pt(270));
    int gaps = 0;
    for (int x = from; x < to; ++x) gaps += !inkNear(x, underline - 1, underline + 1);
    EXPECT_EQ(gaps, 0) << "the underline runs on under the leader";
    // Right of the number stands the pilcrow, with nothing under it.
    const int stop = MapFixedCoordToView(columns.frame.left + Pt(300));
    int above = 0, below = 0;
    for (int x = stop + 2; x < stop + 12; ++x) {
        above += inkNear(x, baseline - 10, baseline - 2);
        below += inkNear(x, underline - 1, underline + 1);
    }
    EXPECT_GT(above, 0) << "the pilcrow is drawn";
    // Only its stems reach down there; an underline would fill the row.
    EXPECT_LE(below, 3) << "and not underlined";
    GetDocumentRecord(slot_)->settings.displayFlags &= static_cast<std::uint16_t>(~kViewInvisiblesShown);
}

}  // namespace

namespace {

TEST_F(TextLineDrawingTest, ADropCapSpansItsLinesAndTheTextGoesOnBesideIt) {
    TextBoxRecord* box = TextBox(40, 40, 300, 200,
                                 "Once upon a time there was a drop cap that stood three lines tall beside its text, "
                                 "and the text ran on beside it line after line.",
                                 "Liberation Serif", 14);
    Paragraphs(box, [](ParaAttributeSet& p) {
        p.dropCapLines = 3;
        p.dropCapChars = 1;
    });
    Draw(box);
    Save("drop_cap");
    const LineRecord* lines = GetBoxLines(box);
    ASSERT_GT(box->lineCount, 3);
    ASSERT_EQ(lines[0].dropCapChars, 1);
    TextColumns columns;
    SetupTextColumns(box, &columns);
    // The first character's ink: from about the first line's cap height down
    // to the third line's baseline.
    const int left = MapFixedCoordToView(columns.frame.left + lines[0].left);
    int top = kHeight, bottom = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = left; x < left + 30; ++x)
            if (At(x, y) != 0xFFFFFF) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // It stands the drop cap's leading twice below the first baseline.
    Fixed leading = 0;
    GetLeadingAfterDropCap(box->content, 0, 1, &leading);
    const int base = MapFixedCoordToView(columns.frame.top + lines[0].baseline + 2 * leading);
    EXPECT_NEAR(bottom, base, 2);
    const int pitch = (lines[1].baseline - lines[0].baseline) >> 16;
    EXPECT_GT(bottom - top, 3 * pitch / 2) << "it spans the lines";
    EXPECT_GT(top, MapFixedCoordToView(columns.frame.top + lines[0].top) - 1) << "and stays in the first line's top";
}

}  // namespace

namespace {

// A paragraph rule is drawn as a line of its style: a dashed rule has gaps
// along it, a striped one a gap across it, and a solid one neither.
TEST_F(TextLineDrawingTest, ARuleIsDrawnInItsDashOrStripeStyle) {
    struct Case {
        const char* name;
        std::uint16_t style;
        bool gapsAlong, gapAcross;
    };
    const Case cases[] = {
        {"solid", 0, false, false},
        {"dotted", 1, true, false},
        {"double", 5, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextBoxRecord* box = TextBox(60, 60, 300, 120, "ruled paragraph\r", "Liberation Sans", 14);
        Paragraphs(box, [&](ParaAttributeSet& p) {
            p.flags |= 0x0040;  // rule below
            p.ruleBelow.width = Pt(6);
            p.ruleBelow.style = c.style;
            p.ruleBelow.color = kColorBlack;
            p.ruleBelow.shade = kFixedOne;
            p.ruleBelow.offset = Pt(8);
        });
        ComposeBox(box);
        std::int32_t rule = -1;
        for (std::int32_t i = 0; i < box->lineCount; ++i)
            if (GetBoxLines(box)[i].kind == kLineRule) rule = i;
        ASSERT_GE(rule, 0);
        const LineRecord L = GetBoxLines(box)[rule];
        EraseShortRect(ShortRect{0, 0, kWidth, kHeight});
        Draw(box);
        TextColumns columns;
        SetupTextColumns(box, &columns);
        const int v = MapFixedCoordToView(columns.frame.top + L.baseline);
        const int h0 = MapFixedCoordToView(columns.frame.left + L.left) + 2;
        const int h1 = MapFixedCoordToView(columns.frame.left + L.right) - 2;
        int black = 0, white = 0;
        for (int x = h0; x < h1; ++x) (At(x, v - 2) == 0 ? black : white)++;
        EXPECT_GT(black, 0);
        EXPECT_EQ(white > 0, c.gapsAlong) << black << " black, " << white << " white along";
        // Across the middle: ink, then (for stripes) paper, then ink again.
        const int h = (h0 + h1) / 2;
        int changes = 0;
        for (int y = v - 5; y < v + 5; ++y) changes += (At(h, y) == 0) != (At(h, y + 1) == 0);
        EXPECT_EQ(changes > 2, c.gapAcross) << changes << " changes across";
        Save(std::string("rule_") + c.name);
    }
}

// Along a text path a rule keeps its style too: dashes along the path,
// stripes across it.
TEST_F(TextLineDrawingTest, ARuleAlongATextPathIsDrawnInItsDashOrStripeStyle) {
    struct Case {
        const char* name;
        std::uint16_t style;
        bool gapsAlong, gapAcross;
    };
    const Case cases[] = {
        {"solid", 0, false, false},
        {"dashed", 1, true, false},
        {"double", 5, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextBoxRecord* box = TextBox(0, 0, 10, 10, "ruled path\r", "Liberation Sans", 14);
        box->shape = kShapeLine;
        box->geometry.ends[0] = {Pt(150), Pt(60)};
        box->geometry.ends[1] = {Pt(150), Pt(500)};
        InvalidateItemCaches(box, kChangeAll);
        Paragraphs(box, [&](ParaAttributeSet& p) {
            p.flags |= 0x0040;  // rule below
            p.ruleBelow.width = Pt(6);
            p.ruleBelow.style = c.style;
            p.ruleBelow.color = kColorBlack;
            p.ruleBelow.shade = kFixedOne;
            p.ruleBelow.offset = Pt(8);
        });
        ComposeBox(box);
        std::int32_t rule = -1;
        for (std::int32_t i = 0; i < box->lineCount; ++i)
            if (GetBoxLines(box)[i].kind == kLineRule) rule = i;
        ASSERT_GE(rule, 0);
        const LineRecord L = GetBoxLines(box)[rule];
        EraseShortRect(ShortRect{0, 0, kWidth, kHeight});
        Draw(box);
        Save(std::string("path_rule_") + c.name);
        TextColumns columns;
        SetupTextColumns(box, &columns);
        // The path runs straight across: the rule's centre line is a row.
        auto onPage = [&](Fixed v, Fixed h) {
            TransformRecord t{};
            GetItemGeometryHooks().textPathTransform(box, h, &t);
            return TransformPoint(v, h, &t);
        };
        // Along the path the frame is raised to put the text's baseline on the path.
        const Fixed v = columns.frame.top - TextPathBaselineDepth(box) + L.baseline;
        const FixedPoint a = onPage(v, columns.frame.left + L.left), b = onPage(v, columns.frame.left + L.right);
        ASSERT_EQ(MapFixedCoordToView(a.v), MapFixedCoordToView(b.v));
        const int y = MapFixedCoordToView(a.v);
        const int h0 = std::min(MapFixedCoordToView(a.h), MapFixedCoordToView(b.h)) + 2;
        // The overflow mark stands over the rule's last 8 points.
        const int h1 = std::max(MapFixedCoordToView(a.h), MapFixedCoordToView(b.h)) - 14;
        int black = 0, white = 0;
        for (int x = h0; x < h1; ++x) (At(x, y - 2) == 0 ? black : white)++;
        EXPECT_GT(black, 0);
        EXPECT_EQ(white > 0, c.gapsAlong) << black << " black, " << white << " white along";
        const int h = (h0 + h1) / 2;
        int changes = 0;
        for (int row = y - 6; row < y + 6; ++row) changes += (At(h, row) == 0) != (At(h, row + 1) == 0);
        EXPECT_EQ(changes > 2, c.gapAcross) << changes << " changes across";
    }
}

// Every module hears when a line that stands inside bracketed runs has been
// drawn: which line of which box, and where the walk ended.
std::vector<TextLineDrawnRecord> gDrawnLines;
std::uint32_t HearLineDrawn(void* record) {
    gDrawnLines.push_back(*static_cast<TextLineDrawnRecord*>(record));
    return 0;
}

TEST_F(TextLineDrawingTest, ModulesHearOfEachDrawnLineInsideTheirBracketedRuns) {
    constexpr std::uint32_t kOpen = 0x41424340, kClose = 0x41424320;
    TextBoxRecord* box = TextBox(60, 60, 40, 300, "aaa bbb ccc ddd eee", "Liberation Sans", 12);
    ASSERT_EQ(InsertSpecialRun(box->content, 15, kClose, 0, nullptr, nullptr), 0);
    ASSERT_EQ(InsertSpecialRun(box->content, 4, kOpen, 0, nullptr, nullptr), 0);
    ComposeBox(box);
    std::vector<std::int32_t> nested;
    for (std::int32_t i = 0; i < box->lineCount; ++i)
        if (GetBoxLines(box)[i].kind < kLineSkip && (GetBoxLines(box)[i].flags2 & kLine2NestingMask)) nested.push_back(i);
    ASSERT_EQ(nested.size(), 2u) << "one word a line, the two inside the brackets";
    gDrawnLines.clear();
    test_callbacks::Subscribe(kCallbackTextLineDrawn, HearLineDrawn);
    Draw(box);
    test_callbacks::StopHost();
    ASSERT_EQ(gDrawnLines.size(), nested.size());
    for (std::size_t k = 0; k < nested.size(); ++k) {
        const TextLineDrawnRecord& r = gDrawnLines[k];
        const LineRecord& L = GetBoxLines(box)[nested[k]];
        EXPECT_EQ(r.line, nested[k]);
        EXPECT_EQ(r.box, box);
        EXPECT_EQ(r.kind, 0u);
        EXPECT_GT(r.offset, box->firstCharOffset + L.start) << "past the line's characters";
        TextColumns columns;
        SetupTextColumns(box, &columns);
        EXPECT_GT(r.penH, columns.frame.left + L.left) << "the pen after the line's text";
    }
}

}  // namespace


namespace {

// A drop cap's first letter grows its side bearing as it is enlarged: the
// composer takes the grown part off the drop cap's width and drawing moves
// the pen back by as much, so the letter and the text beside it stand where
// the lines were measured.
TEST_F(TextLineDrawingTest, ADropCapsGrownSideBearingIsTakenBackByComposerAndDrawingAlike) {
    TextBoxRecord* box = TextBox(40, 40, 300, 200,
                                 "A drop cap that stands three lines tall beside its text, and the text runs on "
                                 "beside it line after line.",
                                 "Liberation Sans", 14);
    Paragraphs(box, [](ParaAttributeSet& p) {
        p.dropCapLines = 3;
        p.dropCapChars = 1;
    });
    // The font information of the installed fonts, with a bearing of our own for "A".
    ASSERT_EQ(BuildInstalledFontList(), 0);
    struct Forget {
        ~Forget() {
            FreeInstalledFontLists();
            FreeFontInfoTables();
        }
    } forget;
    auto* info = const_cast<FontInfoRecord*>(GetFontInfoRecord(FontNumberOfName("Liberation Sans")));
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(GetSideBearingEntry('A'), 10);
    struct Placed {
        Fixed letter, after, indent;
    };
    auto place = [&]() {
        MarkBoxForReflow(box);
        ComposeBox(box);
        const LineRecord* lines = GetBoxLines(box);
        EXPECT_EQ(lines[0].dropCapChars, 1);
        std::int32_t count = 0;
        CharacterWalkParams params;
        params.box = box;
        params.line = 0;
        const WalkedChar* walked = WalkTextLine(params, &count);
        EXPECT_GE(count, 2);
        return Placed{walked[0].h - lines[0].left, walked[1].h - lines[0].left, lines[1].left};
    };
    info->sideBearings[10] = 0;
    const Placed plain = place();
    EXPECT_EQ(plain.letter, 0);
    info->sideBearings[10] = 16;  // 1/16 em
    const Placed borne = place();
    // The letter's grown size: 14 pt enlarged by the line's drop cap scale.
    const Fixed grown = static_cast<Fixed>((static_cast<std::int64_t>(Pt(14)) * GetBoxLines(box)[0].dropCapScale) >> 8);
    const Fixed bearing = ScaleDropCapBearing(16, grown, Pt(14), kFixedOne);
    EXPECT_GT(bearing, Pt(1));
    EXPECT_NEAR(FixedToDouble(borne.letter), -FixedToDouble(bearing), 1.0 / 64) << "the pen moves back";
    EXPECT_NEAR(FixedToDouble(plain.after - borne.after), FixedToDouble(bearing), 1.0 / 8) << "the text beside it";
    EXPECT_NEAR(FixedToDouble(plain.indent - borne.indent), FixedToDouble(bearing), 1.0 / 8) << "the lines below it";
    EXPECT_NEAR(FixedToDouble(borne.after), FixedToDouble(borne.indent - GetBoxLines(box)[0].left), 1.0 / 8)
        << "the first line's text stands over the indented lines'";
}


std::vector<DropCapBearingRecord> gBearingAsks;
std::uint32_t AnswerBearing(void* record) {
    auto* r = static_cast<DropCapBearingRecord*>(record);
    gBearingAsks.push_back(*r);
    r->distance = static_cast<std::uint32_t>(r->header.callbackId == 306 ? Pt(3) : -Pt(1));
    return 0;
}
std::uint32_t SecondAnswer(void* record) {
    static_cast<DropCapBearingRecord*>(record)->distance = static_cast<std::uint32_t>(Pt(50));
    return 0;
}

// A module that serves a font answers for a drop cap's bearings: the first
// module that takes callback 306 or 307 gets the character and gives the
// distance; without one the distance is 0.
TEST(DropCapModuleBearing, TheFirstModuleThatTakesTheCallbackAnswersForTheCharacter) {
    test_callbacks::StartHost();
    EXPECT_EQ(AskModuleDropCapBearing(kCallbackDropCapSideBearing, 'W'), 0) << "nobody answers";
    gBearingAsks.clear();
    test_callbacks::Subscribe(kCallbackDropCapSideBearing, SecondAnswer, 1);
    test_callbacks::Subscribe(kCallbackDropCapSideBearing, AnswerBearing, 2);  // the higher order comes first
    test_callbacks::Subscribe(kCallbackDropCapRightCorrection, AnswerBearing, 0);
    EXPECT_EQ(AskModuleDropCapBearing(kCallbackDropCapSideBearing, 'W'), Pt(3));
    EXPECT_EQ(AskModuleDropCapBearing(kCallbackDropCapRightCorrection, 0xC9), -Pt(1));
    EXPECT_EQ(AskModuleDropCapBearing(305, 'W'), 0) << "only 306 and 307 are asked";
    test_callbacks::StopHost();
    ASSERT_EQ(gBearingAsks.size(), 2u) << "the first taker alone";
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&gBearingAsks[0]);
    EXPECT_EQ(+gBearingAsks[0].header.callbackId, 306u);
    EXPECT_EQ(bytes[8] | bytes[9] << 8, 'W') << "the character at offset 8";
    EXPECT_EQ(+gBearingAsks[0].distance, 0u) << "0 on the way in";
    EXPECT_EQ(+gBearingAsks[1].header.callbackId, 307u);
    EXPECT_EQ(+gBearingAsks[1].character, 0xC9);
}

}  // namespace

namespace {

// The overflow mark covers the text under it in a turned box as in an upright one.
TEST_F(TextLineDrawingTest, TheOverflowMarkIsClearedInsideUprightAndTurned) {
    for (const double angle : {0.0, 30.0}) {
        SCOPED_TRACE(angle);
        TextBoxRecord* box = TextBox(100, 100, 150, 30, "overflowing text that needs many lines to show", "Liberation Sans",
                                     14);
        if (angle != 0) SetItemAngle(box, Pt(angle));
        ComposeBox(box);
        ASSERT_EQ(GetBoxLines(box)[box->lineCount - 1].kind, kLineOverflow);
        SetForeColorRGB(RGBColor{0, 0, 0});
        PaintShortRect(ShortRect{0, 0, kHeight, kWidth});
        SetCurrentPort(&port_);
        DrawTextBoxContent(box);
        ShortRect red{};
        ASSERT_TRUE(Bounds(0x0000FF, &red));
        Save(angle == 0 ? "overflow_cleared_upright" : "overflow_cleared_turned");
        std::size_t white = 0;
        for (int y = red.top; y < red.bottom; ++y)
            for (int x = red.left; x < red.right; ++x) white += At(x, y) == 0xFFFFFF;
        EXPECT_GT(white, 8u) << "the inside of the square is cleared";
    }
}

// Space marks and the pilcrow of text on a path stand on the path, turned as it runs.
TEST_F(TextLineDrawingTest, InvisiblesOfATextPathStayOnThePath) {
    DocumentSettings& settings = GetDocumentRecord(slot_)->settings;
    TextBoxRecord* box = TextBox(0, 0, 10, 10, "Along the path\r", "Liberation Sans", 20);
    box->shape = kShapeLine;
    box->geometry.ends[0] = {Pt(300), Pt(100)};
    box->geometry.ends[1] = {Pt(100), Pt(400)};
    InvalidateItemCaches(box, kChangeAll);
    // Pixels more than 30 pixels across the path from (100, 300) to (400, 100).
    auto offPath = [](const PixelSet& ink) {
        const double dx = 300, dy = -200, length = std::hypot(dx, dy);
        std::size_t far = 0;
        for (const Pixel& p : ink) far += std::fabs(((p.first - 100) * dy - (p.second - 300) * dx) / length) > 30;
        return far;
    };
    settings.displayFlags &= static_cast<std::uint16_t>(~kViewInvisiblesShown);
    Draw(box);
    const PixelSet without = Ink(0, 0, kWidth, kHeight);
    EraseShortRect(ShortRect{0, 0, kWidth, kHeight});
    settings.displayFlags |= kViewInvisiblesShown;
    Draw(box);
    const PixelSet with = Ink(0, 0, kWidth, kHeight);
    Save("path_invisibles");
    EXPECT_GT(with.size(), without.size() + 8) << "the marks are drawn";
    EXPECT_EQ(offPath(without), 0u);
    EXPECT_EQ(offPath(with), 0u) << "the marks follow the path";
}

}  // namespace

namespace {

// A glyph may reach well past the line's end (here a W tracked so tight
// that its advance is a fraction of its width): the line's area takes in
// half the font's ascent and horizontal extent beyond each end, so the
// glyph is drawn whole, not cut at half its ascent and descent.
TEST_F(TextLineDrawingTest, AGlyphReachingPastTheLinesEndIsDrawnWhole) {
    TextBoxRecord* box = TextBox(60, 60, 400, 120, "W", "Liberation Sans", 40);
    Format(box, 0, 1, [](CharAttributeSet& a) { a.track = Pt(-150); });
    ComposeBox(box);
    EraseShortRect(ShortRect{0, 0, kWidth, kHeight});
    Draw(box);
    Save("tracked_w");
    TextColumns columns;
    SetupTextColumns(box, &columns);
    const LineRecord& L = GetBoxLines(box)[0];
    const double e = FixedToDouble(columns.frame.left + L.right);
    const double halfHeight = FixedToDouble(CurrentFont.ascent + CurrentFont.descent) / 2;
    auto face = sys::OpenFontFace("Liberation Sans", false, false);
    ASSERT_TRUE(face);
    const double origin = FixedToDouble(columns.frame.left + L.left);
    const double inkRight = origin + 40.0 * face->AdvanceUnits('W') / face->Metrics().unitsPerEm;
    ASSERT_GT(inkRight - e, halfHeight + 3) << "the glyph reaches past the old margin";
    PixelSet expected;
    RefereeGlyph(face->Info().path, 'W', 40, origin, FixedToDouble(columns.frame.top + L.baseline), 0, &expected);
    const int beyond = static_cast<int>(std::ceil(e + halfHeight)) + 1;
    std::size_t wanted = 0, drawn = 0;
    for (const Pixel& p : expected)
        if (p.first >= beyond) {
            ++wanted;
            drawn += At(p.first, p.second) != 0xFFFFFF;
        }
    ASSERT_GT(wanted, 20u);
    EXPECT_EQ(drawn, wanted) << "the part of the W beyond the old margin";
}

}  // namespace

namespace {

// A special character's data bytes may read as tabs: the right-indent tab
// test steps over the whole unit and finds only real tabs.
TEST_F(TextLineDrawingTest, ARightIndentTabIsFoundOnlyOutsideSpecialCharacters) {
    TextBoxRecord* box = TextBox(60, 60, 300, 100, "ab", "Liberation Sans", 12);
    const Handle story = box->content;
    GetStyledCharAt(story, 0);
    CharAttributeSet data = CurrentTextFormats.character.attributes;
    data.style = static_cast<std::uint16_t>(data.style | kStyleInternal);
    const std::uint8_t bytes[2] = {kCharTab, kCharTab};
    ASSERT_EQ(InsertSpecialRun(story, 1, 0x41424300 | 3, 2, bytes, &data), 0);
    const std::int32_t length = DerefStory(story)->length;
    ASSERT_EQ(length, 5);
    EXPECT_FALSE(HasRightIndentTab(story, 0, length - 1)) << "the module's data holds no tab";
    // A real right-indent tab after it is found.
    ASSERT_EQ(WriteStoryText(story, 4, "\t", 1), 0);
    Format(box, 4, 5, [](CharAttributeSet& a) { a.style = static_cast<std::uint16_t>(a.style | kStyleInternal); });
    EXPECT_TRUE(HasRightIndentTab(story, 0, length - 1));
    EXPECT_FALSE(HasRightIndentTab(story, 4, 3)) << "an empty range";
}

}  // namespace
