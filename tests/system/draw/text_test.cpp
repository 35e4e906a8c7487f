// Text output on memory contexts.
#include <algorithm>
#include <cstring>

#include "draw_fixture.h"
#include "system/draw/text.h"

using namespace drawtest;
using namespace sys;

namespace {

DrawObject MakeFont(int32_t height, bool underline = false, int32_t width = 0) {
    LogicalFont lf;
    lf.height = height;
    lf.width = width;
    lf.underline = underline;
    std::strcpy(lf.faceName, "Arial");
    return NewFontFromRecord(lf);
}

DrawRect InkBox(const Canvas& cv, ColorRef ink) {
    DrawRect r{1 << 20, 1 << 20, -1, -1};
    for (int y = 0; y < cv.height; ++y)
        for (int x = 0; x < cv.width; ++x)
            if (cv.At(x, y) == ink) {
                r.left = std::min(r.left, x);
                r.top = std::min(r.top, y);
                r.right = std::max(r.right, x + 1);
                r.bottom = std::max(r.bottom, y + 1);
            }
    return r;
}

TEST(TextOutput, TextSitsOnItsBaselineWithinItsExtent) {
    Canvas cv(120, 40);
    DrawObject font = MakeFont(-20);
    SelectDrawingObject(cv.dc, font);
    SetTextColor(cv.dc, kRed);
    SetBackgroundMode(cv.dc, kBackgroundTransparent);
    SetTextAlign(cv.dc, kAlignBaseline);
    ASSERT_TRUE(DrawTextOut(cv.dc, 10, 30, "HH", 2));
    const DrawRect ink = InkBox(cv, kRed);
    DrawSize ext;
    GetTextExtentOf(cv.dc, "HH", 2, &ext);
    EXPECT_EQ(ink.bottom, 30);  // capitals stand on the baseline
    EXPECT_GE(ink.left, 10);
    EXPECT_LE(ink.right, 10 + ext.cx);
    EXPECT_GT(ink.right - ink.left, ext.cx / 2);
    // Only the text colour and white.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x) EXPECT_TRUE(cv.At(x, y) == kRed || cv.At(x, y) == kWhite);
    DeleteDrawingObject(font);
}

TEST(TextOutput, OpaqueBackgroundFillsTheCellAndAlignmentMovesIt) {
    Canvas cv(100, 40);
    DrawObject font = MakeFont(-20);
    SelectDrawingObject(cv.dc, font);
    SetBackgroundMode(cv.dc, kBackgroundOpaque);
    SetBackgroundColor(cv.dc, kBlue);
    SetTextAlign(cv.dc, kAlignRight | kAlignTop);
    DrawTextOut(cv.dc, 90, 5, "ab", 2);
    TextMetrics tm;
    GetContextTextMetrics(cv.dc, &tm);
    DrawSize ext;
    GetTextExtentOf(cv.dc, "ab", 2, &ext);
    EXPECT_EQ(cv.At(90 - ext.cx, 5), kBlue);
    EXPECT_EQ(cv.At(89, 5 + tm.height - 1), kBlue);
    EXPECT_EQ(cv.At(90, 5), kWhite);
    EXPECT_EQ(cv.At(89, 5 + tm.height), kWhite);
    DeleteDrawingObject(font);
}

TEST(TextOutput, AdvancesClippingUnderlineAndCurrentPosition) {
    Canvas cv(100, 40);
    DrawObject font = MakeFont(-20, true);
    SelectDrawingObject(cv.dc, font);
    SetBackgroundMode(cv.dc, kBackgroundTransparent);
    SetTextAlign(cv.dc, kAlignBaseline | kAlignUpdateCp);
    MoveTo(cv.dc, 5, 25);
    const int32_t adv[3] = {30, 30, 30};
    DrawTextExtended(cv.dc, 0, 0, 0, nullptr, "iii", 3, adv);
    DrawPoint cp;
    GetCurrentPosition(cv.dc, &cp);
    EXPECT_EQ(cp, (DrawPoint{95, 25}));
    // The underline runs under the whole run, below the baseline.
    bool under = false;
    for (int y = 25; y < 30; ++y) under = under || cv.At(80, y) == kBlack;
    EXPECT_TRUE(under);
    // Clipped output paints nothing outside its rectangle.
    Canvas clip(100, 40);
    SelectDrawingObject(clip.dc, font);
    SetTextAlign(clip.dc, kAlignBaseline);
    const DrawRect r{0, 0, 40, 40};
    DrawTextExtended(clip.dc, 5, 25, kTextClipped | kTextOpaque, &r, "WWWWWW", 6, nullptr);
    for (int y = 0; y < 40; ++y)
        for (int x = 40; x < 100; ++x) ASSERT_EQ(clip.At(x, y), kWhite);
    SelectDrawingObject(clip.dc, GetStockDrawingObject(kStockSystemFont));
    SelectDrawingObject(cv.dc, GetStockDrawingObject(kStockSystemFont));
    DeleteDrawingObject(font);
}

// The small interface face at its default size fits a field one dialog
// line high; other faces at height 0 keep their 16-pixel cell.
TEST(TextOutput, TheSmallFaceAtItsDefaultSizeFitsUnderTheDialogFont) {
    Canvas cv(10, 10);
    auto cellOf = [&](DrawObject font) {
        SelectDrawingObject(cv.dc, font);
        TextMetrics tm;
        GetContextTextMetrics(cv.dc, &tm);
        return tm.height;
    };
    LogicalFont small;
    std::strcpy(small.faceName, "Small Fonts");
    LogicalFont plain;
    std::strcpy(plain.faceName, "Arial");
    DrawObject smallFont = NewFontFromRecord(small), plainFont = NewFontFromRecord(plain);
    const int32_t smallCell = cellOf(smallFont), plainCell = cellOf(plainFont);
    const int32_t dialogCell = cellOf(GetStockDrawingObject(kStockDefaultGuiFont));
    EXPECT_LE(smallCell, dialogCell);
    EXPECT_GE(smallCell, 9);
    EXPECT_EQ(plainCell, 16);
    SelectDrawingObject(cv.dc, GetStockDrawingObject(kStockSystemFont));
    DeleteDrawingObject(smallFont);
    DeleteDrawingObject(plainFont);
}

TEST(TextOutput, HorizontalScalingWidensCharacters) {
    Canvas cv(10, 10);
    DrawObject narrow = MakeFont(-20), wide = MakeFont(-20, false, 20);
    int32_t a, b;
    SelectDrawingObject(cv.dc, narrow);
    GetCharWidthsOf(cv.dc, 'M', 'M', &a);
    TextMetrics tm;
    GetContextTextMetrics(cv.dc, &tm);
    SelectDrawingObject(cv.dc, wide);
    GetCharWidthsOf(cv.dc, 'M', 'M', &b);
    EXPECT_NEAR(double(b) / a, 20.0 / tm.aveCharWidth, 0.15);
    SelectDrawingObject(cv.dc, GetStockDrawingObject(kStockSystemFont));
    DeleteDrawingObject(narrow);
    DeleteDrawingObject(wide);
}

// Rotated runs turn their background cell and their underline with them.
TEST(TextOutput, RotatedRunsTurnTheirCellAndUnderline) {
    struct Turn {
        int32_t escapement;
        int ux, uy;  // along the run, on the device
    };
    const Turn turns[] = {{0, 1, 0}, {900, 0, -1}, {1800, -1, 0}, {2700, 0, 1}};
    const DrawPoint ref{50, 50};
    for (const Turn& tc : turns) {
        SCOPED_TRACE(tc.escapement);
        const int vx = -tc.uy, vy = tc.ux;  // across the run, towards the descent
        LogicalFont lf;
        lf.height = -20;
        lf.escapement = lf.orientation = tc.escapement;
        std::strcpy(lf.faceName, "Arial");
        DrawObject font = NewFontFromRecord(lf);
        lf.underline = 1;
        DrawObject underlined = NewFontFromRecord(lf);
        // Spaces leave only the cell and the underline.
        Canvas cell(100, 100), line(100, 100);
        for (Canvas* cv : {&cell, &line}) {
            SelectDrawingObject(cv->dc, cv == &cell ? font : underlined);
            SetTextAlign(cv->dc, kAlignBaseline);
            SetTextColor(cv->dc, kRed);
            SetBackgroundColor(cv->dc, kBlue);
            SetBackgroundMode(cv->dc, cv == &cell ? kBackgroundOpaque : kBackgroundTransparent);
            ASSERT_TRUE(DrawTextOut(cv->dc, ref.x, ref.y, "    ", 4));
        }
        TextMetrics tm;
        DrawSize ext;
        GetContextTextMetrics(cell.dc, &tm);
        GetTextExtentOf(cell.dc, "    ", 4, &ext);
        // The cell: from the baseline start along the run, ascent to descent across it.
        int32_t xs[4], ys[4], k = 0;
        for (int32_t a : {0, ext.cx})
            for (int32_t d : {-tm.ascent, tm.descent}) {
                xs[k] = ref.x + a * tc.ux + d * vx;
                ys[k++] = ref.y + a * tc.uy + d * vy;
            }
        const DrawRect want{*std::min_element(xs, xs + 4), *std::min_element(ys, ys + 4), *std::max_element(xs, xs + 4),
                            *std::max_element(ys, ys + 4)};
        const DrawRect got = InkBox(cell, kBlue);
        EXPECT_NEAR(got.left, want.left, 1);
        EXPECT_NEAR(got.top, want.top, 1);
        EXPECT_NEAR(got.right, want.right, 1);
        EXPECT_NEAR(got.bottom, want.bottom, 1);
        // The underline: a thin bar as long as the run, on the descent side.
        const DrawRect bar = InkBox(line, kRed);
        ASSERT_LT(bar.left, bar.right);
        const int32_t w = bar.right - bar.left, h = bar.bottom - bar.top;
        EXPECT_NEAR(tc.ux ? w : h, ext.cx, 1);
        EXPECT_LE(tc.ux ? h : w, 3);
        const int32_t across = ((bar.left + bar.right) / 2 - ref.x) * vx + ((bar.top + bar.bottom) / 2 - ref.y) * vy;
        EXPECT_GT(across, 0);
        EXPECT_LT(across, tm.descent + 1);
        for (Canvas* cv : {&cell, &line}) SelectDrawingObject(cv->dc, GetStockDrawingObject(kStockSystemFont));
        DeleteDrawingObject(font);
        DeleteDrawingObject(underlined);
    }
}

}  // namespace

// Text drawn without given widths steps by the hinted glyphs' whole-pixel
// advances, and its extent is the sum of those steps: a wide letter before a
// space leaves the space's columns blank, no ink passes the extent, and the
// run drawn at once matches its letters drawn one by one at the positions
// the extents of its beginnings give.
TEST(TextOutput, TheExtentIsTheStepOfTheHintedGlyphsDrawn) {
    struct Case {
        const char* text;
        const char* face;
        int32_t height, weight;
    };
    const Case cases[] = {
        {"Show First", "MS Sans Serif", -11, 400},   {"Show Clipboard", "MS Sans Serif", -11, 400},
        {"W W", "MS Sans Serif", -11, 400},          {"Show First", "MS Sans Serif", -11, 700},
        {"W W", "Arial", -11, 400},                  {"W W", "Arial", -13, 700},
        {"Show Clipboard", "Arial", -16, 400},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.text) + " in " + k.face + " " + std::to_string(k.height) + "/" +
                     std::to_string(k.weight));
        LogicalFont lf;
        lf.height = k.height;
        lf.weight = k.weight;
        std::strcpy(lf.faceName, k.face);
        DrawObject font = NewFontFromRecord(lf);
        const int n = int(std::strlen(k.text));
        const int space = int(std::strchr(k.text, ' ') - k.text);
        constexpr int32_t kLeft = 4, kBase = 20;
        Canvas whole(160, 28), single(160, 28);
        for (Canvas* cv : {&whole, &single}) {
            SelectDrawingObject(cv->dc, font);
            SetBackgroundMode(cv->dc, kBackgroundTransparent);
            SetTextAlign(cv->dc, kAlignBaseline);
        }
        auto extentOf = [&](int count) {
            DrawSize s{};
            EXPECT_TRUE(GetTextExtentOf(whole.dc, k.text, count, &s));
            return s.cx;
        };
        ASSERT_TRUE(DrawTextOut(whole.dc, kLeft, kBase, k.text, n));
        for (int i = 0; i < n; ++i) DrawTextOut(single.dc, kLeft + extentOf(i), kBase, k.text + i, 1);
        EXPECT_TRUE(whole.Snapshot() == single.Snapshot()) << whole.Art() << "\n" << single.Art();
        // The space's columns: blank from top to bottom.
        const int32_t spaceLeft = kLeft + extentOf(space), spaceRight = kLeft + extentOf(space + 1);
        ASSERT_GT(spaceRight, spaceLeft);
        for (int32_t x = spaceLeft; x < spaceRight; ++x)
            for (int32_t y = 0; y < whole.height; ++y)
                EXPECT_EQ(whole.At(x, y), kWhite) << "ink at " << x << "," << y << "\n" << whole.Art();
        EXPECT_LE(InkBox(whole, kBlack).right, kLeft + extentOf(n)) << whole.Art();
        // The current position moves on by the extent.
        SetTextAlign(whole.dc, kAlignBaseline | kAlignUpdateCp);
        MoveTo(whole.dc, kLeft, kBase);
        DrawTextOut(whole.dc, 0, 0, k.text, n);
        DrawPoint p{};
        GetCurrentPosition(whole.dc, &p);
        EXPECT_EQ(p.x, kLeft + extentOf(n));
        for (Canvas* cv : {&whole, &single}) SelectDrawingObject(cv->dc, GetStockDrawingObject(kStockSystemFont));
        DeleteDrawingObject(font);
    }
}
