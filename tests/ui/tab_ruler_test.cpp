// The tab ruler's pixels: where points land, how far it scrolls, and what it
// draws for each stop kind, the indent markers and the item being dragged.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "system/draw/draw.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "ui/tab_ruler.h"

namespace {

constexpr Fixed Pt(int points) { return IntToFixed(points); }

TEST(TabRuler, PointsToPixelsAndTheScrollRange) {
    TabRulerMarks marks;
    EXPECT_EQ(TabRulerPixels(marks, Pt(10) + 0x8000), 11) << "halves round up";
    marks.scale = Pt(2);
    EXPECT_EQ(TabRulerPixels(marks, Pt(10) + 0x8000), 21);
    EXPECT_EQ(TabRulerClientX(marks, 7, Pt(20)), kTabRulerMargin + 40 - 7);
    marks.scale = Pt(1);
    marks.range = Pt(300);
    // 301 pixels (0 to 300 inclusive) in an item of 200 less its margins.
    EXPECT_EQ(TabRulerMaxOffset(marks, 200), 301 - (200 - 2 * kTabRulerMargin));
    EXPECT_EQ(TabRulerMaxOffset(marks, 400), 0) << "it all fits";
}

class TabRulerPixels : public ::testing::Test {
protected:
    static constexpr int kW = 130, kH = 24;
    std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(kW * kH, 0);
    sys::DeviceContext dc = 0;
    TabRulerMarks marks;
    std::uint32_t ink = sys::GetSystemColor(sys::kColorWindowText);
    std::uint32_t paper = sys::GetSystemColor(sys::kColorWindow);
    std::uint32_t face = sys::GetSystemColor(sys::kColorButtonFace);

    void SetUp() override {
        dc = sys::NewSurfaceContext(sys::PixelSurface{reinterpret_cast<std::uint8_t*>(pixels.data()), kW, kH, kW * 4});
        marks.range = Pt(100);
        marks.stops = {{Pt(20), 0}, {Pt(40), 2}, {Pt(60), 1}, {Pt(80), 3}};
    }
    void TearDown() override { sys::DeleteContext(dc); }
    void Draw(std::int32_t offset = 0) { DrawTabRuler(dc, marks, offset, sys::DrawRect{0, 0, kW, kH}, false); }
    std::uint32_t At(int x, int y) { return sys::GetPixelColor(dc, x, y); }
    // The column of a position with no scroll.
    static int X(int points) { return kTabRulerMargin + points; }
};

// 24 pixels high: the stops stand from row 8 to row 15 with their foot on row 15.
TEST_F(TabRulerPixels, EachStopKindShowsItsFoot) {
    Draw();
    struct {
        int points;
        bool stem, leftFoot, rightFoot, dot;
    } cases[] = {
        {20, true, false, true, false},  // left: the foot points right
        {40, true, true, false, false},  // right: left
        {60, true, true, true, false},   // centred: both
        {80, true, true, true, true},    // aligned on a character: both and a dot
    };
    for (const auto& c : cases) {
        const int x = X(c.points);
        EXPECT_EQ(At(x, 10), ink) << c.points;
        EXPECT_EQ(At(x - 3, 15) == ink, c.leftFoot) << c.points;
        EXPECT_EQ(At(x + 3, 15) == ink, c.rightFoot) << c.points;
        EXPECT_EQ(At(x + 2, 10) == ink, c.dot) << c.points;
    }
    EXPECT_EQ(At(X(30), 10), paper) << "the range is paper";
    EXPECT_EQ(At(X(104), 10), face) << "past the range is the face";
    EXPECT_EQ(At(X(10), 3), face) << "no markers unless asked";
}

TEST_F(TabRulerPixels, IndentMarkersPointAtTheirPlaces) {
    marks.stops.clear();
    marks.indents = true;
    marks.leftIndent = Pt(10);
    marks.firstLine = Pt(15);  // relative: drawn at 25
    marks.rightIndent = Pt(90);
    Draw();
    // Left and right indents: triangles pointing up from the bottom edge.
    for (int points : {10, 90}) {
        EXPECT_EQ(At(X(points), 18), ink) << points << " apex";
        EXPECT_EQ(At(X(points) - 5, 23), ink) << points << " base";
        EXPECT_EQ(At(X(points) - 5, 19), face) << points << " beside the apex";
    }
    // The first line: pointing down from the top edge.
    EXPECT_EQ(At(X(25), 6), ink);
    EXPECT_EQ(At(X(25) - 5, 1), ink);
    EXPECT_EQ(At(X(25) - 5, 5), face);
    EXPECT_EQ(At(X(10), 6), face) << "nothing at the left indent's top";
}

TEST_F(TabRulerPixels, TheHeldItemIsDrawnWithAnInvertedLineOnlyWithinTheRange) {
    marks.dragKind = 0;
    marks.dragPosition = Pt(50);
    Draw();
    EXPECT_EQ(At(X(50), 10), ink) << "the held stop";
    EXPECT_EQ(At(X(50) + 3, 15), ink);
    EXPECT_EQ(At(X(50), 2), ~face & 0xFFFFFFu) << "the feedback line across the face";
    marks.dragPosition = Pt(103);  // past the range: it would go on release
    Draw();
    EXPECT_EQ(At(X(103), 10), face);
    EXPECT_EQ(At(X(103), 2), face);
    marks.dragKind = kRulerFirstLine;
    marks.dragPosition = Pt(30);
    Draw();
    EXPECT_EQ(At(X(30), 6), ink) << "a held marker";
    EXPECT_EQ(At(X(30), 10), ~paper & 0xFFFFFFu) << "its line across the paper";
}

TEST_F(TabRulerPixels, ScrollingMovesEverythingLeft) {
    Draw(12);
    EXPECT_EQ(At(X(20) - 12, 10), ink);
    EXPECT_EQ(At(X(20), 10), paper);
    // Scrolled so far that 0 is off the item: the paper starts at its edge.
    EXPECT_EQ(At(0, 10), paper);
}

// The divisions of an inch at 100 %: 72 pixels, 16 ticks 4.5 pixels apart,
// drawn as a view ruler as thick as the menu bar draws them (at most as
// thick as the face above the paper's lower edge, row 16 of 24): the tick of
// length code c from c/15 of the thickness below its top down to the
// paper's lower edge; a label ends at each
// division.
TEST_F(TabRulerPixels, DivisionsTicksAndLabelsFollowTheUnitsRecord) {
    marks.stops.clear();
    marks.range = Pt(120);
    marks.ticks.division = Pt(72);
    marks.ticks.tickSpacing = Pt(72) / 16;
    marks.ticks.labelStep = Pt(1);
    marks.ticks.pattern = {0, 12, 10, 12, 8, 12, 10, 12, 6, 12, 10, 12, 8, 12, 10, 12};
    const std::uint32_t shade = sys::GetSystemColor(sys::kColorButtonShadow);
    const int m = std::min(sys::GetSystemMetric(sys::kMetricMenuHeight), 18), top = 18 - m;
    ASSERT_GE(m, 15);
    Draw();
    struct Case {
        int pixel;  // from the ruler's 0
        int code;
    } cases[] = {{0, 0}, {5, 12}, {9, 10}, {18, 8}, {36, 6}, {72, 0}, {77, 12}, {108, 6}};
    for (const Case& c : cases) {
        const int from = top + c.code * m / 15;
        EXPECT_EQ(At(X(c.pixel), from), shade) << c.pixel << " starts at row " << from;
        EXPECT_EQ(At(X(c.pixel), top + m - 3), shade) << c.pixel;
        if (from > 0) EXPECT_NE(At(X(c.pixel), from - 1), shade) << c.pixel << " not above";
    }
    EXPECT_NE(At(X(2), top + m - 3), shade) << "no tick between ticks";
    // The label "1" stands left of its division, on the line 8/15 down.
    int inked = 0;
    for (int x = X(62); x < X(72); x++)
        for (int y = top; y <= top + 8 * m / 15; y++) inked += At(x, y) == ink;
    EXPECT_GT(inked, 0) << "a label before the division";
    int past = 0;
    for (int x = X(73); x < X(80); x++)
        for (int y = top; y <= top + 8 * m / 15; y++) past += At(x, y) == ink;
    EXPECT_EQ(past, 0) << "the label ends at its division";
    // Scrolled by 40 pixels the division at 72 moves to 32; nothing is drawn past the range.
    Draw(40);
    EXPECT_EQ(At(X(32), top + 1), shade);
    EXPECT_NE(At(X(122 - 40), top + m - 3), shade) << "past the range";
}
}  // namespace

namespace {

// A dialog leaves the ruler window's rectangle by the shorter way that keeps
// it on the desktop.
TEST(TabRulerWindow, ADialogMovesOutOfTheWayTheShorterWay) {
    const sys::Rect ruler{100, 100, 600, 124};
    struct Case {
        const char* what;
        sys::Rect dialog;
        sys::Point expected;
        sys::Rect desktop = {0, 0, 1000, 800};
    };
    const Case cases[] = {
        {"no overlap: stays", {100, 300, 400, 500}, {100, 300}},
        {"down by 14 rather than right by 560", {40, 110, 340, 310}, {40, 124}},
        {"up by 14 rather than down by 34", {200, 90, 500, 114}, {200, 76}},
        {"right by 20 rather than down by 100", {580, 24, 880, 224}, {600, 24}},
        {"left by 20 rather than down by 74", {-180, 50, 120, 250}, {-200, 50}, {-400, 0, 1000, 800}},
        // Up by 30 would leave the desktop: down by 104, the shortest way that stays.
        {"up would leave the desktop", {300, 20, 500, 130}, {300, 124}},
    };
    for (const Case& c : cases) {
        const sys::Point at = MoveOutOfTheWay(c.dialog, ruler, c.desktop);
        EXPECT_EQ(at.x, c.expected.x) << c.what;
        EXPECT_EQ(at.y, c.expected.y) << c.what;
    }
}

TEST(TabRulerWindow, WithNoWayOutOnTheDesktopTheShortestIsKeptOnIt) {
    // A dialog as high as the desktop that overlaps a ruler across its whole width.
    const sys::Rect desktop{0, 0, 800, 600};
    const sys::Point at = MoveOutOfTheWay({100, 0, 700, 600}, {0, 100, 800, 124}, desktop);
    EXPECT_EQ(at.x, 100);
    EXPECT_EQ(at.y, 0) << "held within the desktop";
}

}  // namespace
