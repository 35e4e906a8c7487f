// Pixel tests of the rasteriser: raster modes, exclusive-or figures, pens,
// pattern brushes and polygon fills.
#include <functional>

#include "draw_fixture.h"

using namespace drawtest;
using namespace sys;

namespace {

uint32_t Rgb(ColorRef c) { return (uint32_t(ColorRed(c)) << 16) | (uint32_t(ColorGreen(c)) << 8) | ColorBlue(c); }
ColorRef FromRgb(uint32_t v) { return MakeColorRef(uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)); }

struct Rop2Case {
    int mode;
    std::function<uint32_t(uint32_t, uint32_t)> expect;  // (pen, destination)
};

TEST(RasterModes, EveryTwoOperandModeCombinesPenAndDestination) {
    const std::vector<Rop2Case> cases = {
        {kRop2Black, [](uint32_t, uint32_t) { return 0u; }},
        {kRop2NotMergePen, [](uint32_t p, uint32_t d) { return ~(p | d); }},
        {kRop2MaskNotPen, [](uint32_t p, uint32_t d) { return ~p & d; }},
        {kRop2NotCopyPen, [](uint32_t p, uint32_t) { return ~p; }},
        {kRop2MaskPenNot, [](uint32_t p, uint32_t d) { return p & ~d; }},
        {kRop2Not, [](uint32_t, uint32_t d) { return ~d; }},
        {kRop2XorPen, [](uint32_t p, uint32_t d) { return p ^ d; }},
        {kRop2NotMaskPen, [](uint32_t p, uint32_t d) { return ~(p & d); }},
        {kRop2MaskPen, [](uint32_t p, uint32_t d) { return p & d; }},
        {kRop2NotXorPen, [](uint32_t p, uint32_t d) { return ~(p ^ d); }},
        {kRop2Nop, [](uint32_t, uint32_t d) { return d; }},
        {kRop2MergeNotPen, [](uint32_t p, uint32_t d) { return ~p | d; }},
        {kRop2CopyPen, [](uint32_t p, uint32_t) { return p; }},
        {kRop2MergePenNot, [](uint32_t p, uint32_t d) { return p | ~d; }},
        {kRop2MergePen, [](uint32_t p, uint32_t d) { return p | d; }},
        {kRop2White, [](uint32_t, uint32_t) { return 0xFFFFFFu; }},
    };
    const ColorRef pen = MakeColorRef(0x0F, 0xF0, 0x3C);
    const ColorRef dests[] = {kBlack, kWhite, MakeColorRef(0x12, 0x34, 0x56)};
    for (const auto& c : cases) {
        for (ColorRef d : dests) {
            Canvas cv(4, 1);
            cv.Fill(d);
            DrawObject p = NewPen(kPenSolid, 1, pen);
            DrawObject old = SelectDrawingObject(cv.dc, p);
            SetRop2(cv.dc, c.mode);
            MoveTo(cv.dc, 0, 0);
            LineTo(cv.dc, 3, 0);
            EXPECT_EQ(cv.At(1, 0), FromRgb(c.expect(Rgb(pen), Rgb(d)) & 0xFFFFFF)) << "mode " << c.mode;
            EXPECT_EQ(cv.At(3, 0), d) << "the end point stays out, mode " << c.mode;
            SelectDrawingObject(cv.dc, old);
            DeleteDrawingObject(p);
        }
    }
}

struct Rop3Case {
    uint32_t rop;
    std::function<uint32_t(uint32_t, uint32_t, uint32_t)> expect;  // (pattern, source, destination)
};

TEST(RasterModes, ThreeOperandOperationsOfBlockTransfers) {
    const std::vector<Rop3Case> cases = {
        {kRopSourceCopy, [](uint32_t, uint32_t s, uint32_t) { return s; }},
        {kRopSourceAnd, [](uint32_t, uint32_t s, uint32_t d) { return s & d; }},
        {kRopSourcePaint, [](uint32_t, uint32_t s, uint32_t d) { return s | d; }},
        {kRopSourceInvert, [](uint32_t, uint32_t s, uint32_t d) { return s ^ d; }},
        {kRopMergePaint, [](uint32_t, uint32_t s, uint32_t d) { return ~s | d; }},
        {kRopNotSourceAndDest, [](uint32_t, uint32_t s, uint32_t d) { return ~s & d; }},
        {kRopNotSourceCopy, [](uint32_t, uint32_t s, uint32_t) { return ~s; }},
        {kRopPatternWhereSourceBlack, [](uint32_t p, uint32_t s, uint32_t d) { return (p & ~s) | (d & s); }},
        {kRopPatternWhereSourceWhite, [](uint32_t p, uint32_t s, uint32_t d) { return (p & s) | (d & ~s); }},
        {kRopPatternCopy, [](uint32_t p, uint32_t, uint32_t) { return p; }},
        {kRopPatternInvert, [](uint32_t p, uint32_t, uint32_t d) { return p ^ d; }},
        {kRopDestinationInvert, [](uint32_t, uint32_t, uint32_t d) { return ~d; }},
        {kRopBlackness, [](uint32_t, uint32_t, uint32_t) { return 0u; }},
        {kRopWhiteness, [](uint32_t, uint32_t, uint32_t) { return 0xFFFFFFu; }},
        {0x00E80000, [](uint32_t p, uint32_t s, uint32_t d) { return (s & (p | d)) | (p & d); }},  // generic path
    };
    const ColorRef pat = MakeColorRef(0xAA, 0x0F, 0x71), src = MakeColorRef(0x3C, 0xC3, 0xFF),
                   dst = MakeColorRef(0x55, 0x99, 0x00);
    for (const auto& c : cases) {
        Canvas source(2, 1), target(2, 1);
        source.Fill(src);
        target.Fill(dst);
        DrawObject brush = NewSolidBrush(pat);
        DrawObject old = SelectDrawingObject(target.dc, brush);
        EXPECT_TRUE(TransferBlock(target.dc, 0, 0, 1, 1, source.dc, 0, 0, c.rop));
        EXPECT_EQ(target.At(0, 0), FromRgb(c.expect(Rgb(pat), Rgb(src), Rgb(dst)) & 0xFFFFFF))
            << std::hex << "rop " << c.rop;
        EXPECT_EQ(target.At(1, 0), dst);
        SelectDrawingObject(target.dc, old);
        DeleteDrawingObject(brush);
    }
}

TEST(RasterModes, ExclusiveOrFiguresDrawnTwiceRestoreThePixels) {
    Canvas cv(40, 30);
    // Some content to draw over.
    DrawObject b = NewHatchBrush(kHatchDiagonalCross, kBlue);
    FillRectWithBrush(cv.dc, {0, 0, 40, 30}, b);
    DeleteDrawingObject(b);
    const auto before = cv.Snapshot();
    for (int rop2 : {kRop2XorPen, kRop2Not, kRop2NotXorPen}) {
        for (int width : {1, 3}) {
            DrawObject pen = NewPen(kPenSolid, width, kRed);
            DrawObject brush = NewSolidBrush(MakeColorRef(0, 200, 30));
            SelectDrawingObject(cv.dc, pen);
            SelectDrawingObject(cv.dc, brush);
            SetRop2(cv.dc, rop2);
            const DrawPoint star[] = {{20, 1}, {26, 28}, {3, 10}, {37, 10}, {14, 28}};
            for (int pass = 0; pass < 2; ++pass) {
                DrawPolygon(cv.dc, star, 5);
                DrawEllipse(cv.dc, 2, 3, 33, 21);
                DrawRectangle(cv.dc, 5, 5, 30, 25);
                DrawRoundRect(cv.dc, 1, 1, 39, 29, 10, 8);
                DrawPie(cv.dc, 0, 0, 40, 30, 40, 0, 0, 30);
                DrawChord(cv.dc, 3, 3, 30, 27, 0, 15, 30, 0);
                MoveTo(cv.dc, 0, 0);
                LineTo(cv.dc, 39, 17);
                const DrawPoint line[] = {{1, 28}, {20, 2}, {38, 28}, {1, 28}};
                DrawPolyline(cv.dc, line, 4);
            }
            EXPECT_EQ(cv.Snapshot(), before) << "rop2 " << rop2 << " width " << width;
            SelectDrawingObject(cv.dc, GetStockDrawingObject(kStockBlackPen));
            SelectDrawingObject(cv.dc, GetStockDrawingObject(kStockWhiteBrush));
            DeleteDrawingObject(pen);
            DeleteDrawingObject(brush);
        }
    }
}

TEST(Pens, OnePixelRectangleAndNullPenRectangle) {
    Canvas cv(6, 5);
    SelectDrawingObject(cv.dc, GetStockDrawingObject(kStockNullBrush));
    DrawRectangle(cv.dc, 0, 0, 5, 4);
    EXPECT_EQ(cv.Art(), Rows({"#####.", "#...#.", "#...#.", "#####.", "......"}));
    cv.Fill(kWhite);
    // Without a pen the filled area is one pixel smaller on the right and bottom.
    SelectDrawingObject(cv.dc, GetStockDrawingObject(kStockNullPen));
    SelectDrawingObject(cv.dc, GetStockDrawingObject(kStockBlackBrush));
    DrawRectangle(cv.dc, 0, 0, 5, 4);
    EXPECT_EQ(cv.Art(), Rows({"####..", "####..", "####..", "......", "......"}));
}

TEST(Pens, InsideFramePenStaysInsideTheBoundingBox) {
    Canvas cv(12, 12);
    SelectDrawingObject(cv.dc, GetStockDrawingObject(kStockNullBrush));
    DrawObject inside = NewPen(kPenInsideFrame, 3, kBlack);
    SelectDrawingObject(cv.dc, inside);
    DrawRectangle(cv.dc, 1, 1, 11, 11);
    EXPECT_EQ(cv.Art(), Rows({"............", ".##########.", ".##########.", ".##########.", ".###....###.",
                              ".###....###.", ".###....###.", ".###....###.", ".##########.", ".##########.",
                              ".##########.", "............"}));
    cv.Fill(kWhite);
    // A wide solid pen is centred on the outline and reaches outside it.
    DrawObject solid = NewPen(kPenSolid, 3, kBlack);
    SelectDrawingObject(cv.dc, solid);
    DeleteDrawingObject(inside);
    DrawRectangle(cv.dc, 2, 2, 10, 10);
    EXPECT_EQ(cv.At(1, 1), kBlack);
    EXPECT_EQ(cv.At(10, 10), kBlack);
    EXPECT_EQ(cv.At(11, 11), kWhite);
    EXPECT_EQ(cv.At(4, 4), kWhite);
    SelectDrawingObject(cv.dc, GetStockDrawingObject(kStockBlackPen));
    DeleteDrawingObject(solid);
}

TEST(Pens, WideLinesHaveRoundEndsAndRoundJoins) {
    Canvas cv(40, 40);
    DrawObject pen = NewPen(kPenSolid, 9, kBlack);
    SelectDrawingObject(cv.dc, pen);
    MoveTo(cv.dc, 10, 20);
    LineTo(cv.dc, 30, 20);
    EXPECT_EQ(cv.At(20, 16), kBlack);  // the band: half the width either side
    EXPECT_EQ(cv.At(20, 24), kBlack);
    EXPECT_EQ(cv.At(20, 15), kWhite);
    EXPECT_EQ(cv.At(34, 20), kBlack);  // the end goes on as a half disc
    EXPECT_EQ(cv.At(35, 20), kWhite);
    EXPECT_EQ(cv.At(34, 16), kWhite);  // not a square end
    EXPECT_EQ(cv.At(6, 20), kBlack);
    cv.Fill(kWhite);
    // A sharp corner is rounded off: no mitre point beyond half the width.
    const DrawPoint vee[] = {{10, 36}, {20, 10}, {30, 36}};
    DrawPolyline(cv.dc, vee, 3);
    EXPECT_EQ(cv.At(20, 6), kBlack);
    EXPECT_EQ(cv.At(20, 5), kWhite);
    SelectDrawingObject(cv.dc, GetStockDrawingObject(kStockBlackPen));
    DeleteDrawingObject(pen);
}

TEST(Pens, DottedPenLeavesGapsAndPaintsThemWhenOpaque) {
    Canvas cv(12, 1);
    DrawObject dot = NewPen(kPenDot, 1, kBlack);
    SelectDrawingObject(cv.dc, dot);
    SetBackgroundMode(cv.dc, kBackgroundTransparent);
    cv.Fill(kRed);
    MoveTo(cv.dc, 0, 0);
    LineTo(cv.dc, 12, 0);
    EXPECT_EQ(cv.At(0, 0), kBlack);
    EXPECT_EQ(cv.At(3, 0), kRed);
    EXPECT_EQ(cv.At(6, 0), kBlack);
    SetBackgroundMode(cv.dc, kBackgroundOpaque);
    SetBackgroundColor(cv.dc, kBlue);
    MoveTo(cv.dc, 0, 0);
    LineTo(cv.dc, 12, 0);
    EXPECT_EQ(cv.At(3, 0), kBlue);
    SelectDrawingObject(cv.dc, GetStockDrawingObject(kStockBlackPen));
    DeleteDrawingObject(dot);
}

TEST(Brushes, PatternBrushIsAlignedByTheBrushOrigin) {
    // An 8 × 8 one-bit pattern with a single 0 bit at (0, 0): 0 bits paint in
    // the text colour, 1 bits in the background colour.
    uint16_t rows[8];
    for (auto& r : rows) r = 0xFFFF;
    rows[0] = 0xFF7F;  // bit 7 of the first byte clear
    DrawObject bm = NewBitmap(8, 8, 1, 1, rows);
    DrawObject brush = NewPatternBrush(bm);
    ASSERT_NE(brush, 0u);
    Canvas cv(20, 20);
    SetTextColor(cv.dc, kRed);
    SetBackgroundColor(cv.dc, kWhite);
    SetBrushOrigin(cv.dc, 3, 2);
    FillRectWithBrush(cv.dc, {0, 0, 20, 20}, brush);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            const bool mark = (x - 3 + 16) % 8 == 0 && (y - 2 + 16) % 8 == 0;
            EXPECT_EQ(cv.At(x, y), mark ? kRed : kWhite) << x << "," << y;
        }
    DeleteDrawingObject(brush);
    DeleteDrawingObject(bm);
}

TEST(Brushes, HatchBrushLeavesTheBackgroundWhenTransparent) {
    Canvas cv(8, 8);
    cv.Fill(kBlue);
    DrawObject brush = NewHatchBrush(kHatchHorizontal, kRed);
    SetBackgroundMode(cv.dc, kBackgroundTransparent);
    FillRectWithBrush(cv.dc, {0, 0, 8, 8}, brush);
    EXPECT_EQ(cv.At(0, 4), kRed);
    EXPECT_EQ(cv.At(0, 3), kBlue);
    SetBackgroundMode(cv.dc, kBackgroundOpaque);
    SetBackgroundColor(cv.dc, kWhite);
    FillRectWithBrush(cv.dc, {0, 0, 8, 8}, brush);
    EXPECT_EQ(cv.At(0, 3), kWhite);
    DeleteDrawingObject(brush);
}

TEST(Polygons, FillMatchesItsRegionInBothModes) {
    const DrawPoint star[] = {{20, 1}, {26, 38}, {1, 12}, {39, 12}, {12, 38}};
    for (int mode : {kFillAlternate, kFillWinding}) {
        Canvas cv(40, 40);
        SelectDrawingObject(cv.dc, GetStockDrawingObject(kStockNullPen));
        SelectDrawingObject(cv.dc, GetStockDrawingObject(kStockBlackBrush));
        SetPolyFillMode(cv.dc, mode);
        DrawPolygon(cv.dc, star, 5);
        DrawObject rgn = NewPolygonRegion(star, 5, mode);
        int mismatches = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                if ((cv.At(x, y) == kBlack) != PointInRegion(rgn, x, y)) ++mismatches;
        EXPECT_EQ(mismatches, 0) << "mode " << mode;
        // The star's centre is a hole only with the alternate rule.
        EXPECT_EQ(cv.At(20, 20) == kBlack, mode == kFillWinding);
        DeleteDrawingObject(rgn);
    }
}

TEST(Polygons, RectanglePolygonCoversItsHalfOpenArea) {
    Canvas cv(6, 6);
    SelectDrawingObject(cv.dc, GetStockDrawingObject(kStockNullPen));
    SelectDrawingObject(cv.dc, GetStockDrawingObject(kStockBlackBrush));
    const DrawPoint sq[] = {{1, 1}, {4, 1}, {4, 4}, {1, 4}};
    DrawPolygon(cv.dc, sq, 4);
    EXPECT_EQ(cv.Art(), Rows({"......", ".###..", ".###..", ".###..", "......", "......"}));
}

TEST(Lines, ZeroLengthLineDrawsNothingAndJoinedLinesPaintEachPixelOnce) {
    Canvas cv(10, 10);
    SetRop2(cv.dc, kRop2Not);
    MoveTo(cv.dc, 2, 2);
    LineTo(cv.dc, 2, 2);
    EXPECT_EQ(cv.At(2, 2), kWhite);
    const DrawPoint path[] = {{0, 0}, {5, 0}, {5, 5}, {0, 5}, {0, 0}};
    DrawPolyline(cv.dc, path, 5);
    // Each corner is inverted once, not twice.
    EXPECT_EQ(cv.At(5, 0), kBlack);
    EXPECT_EQ(cv.At(0, 0), kBlack);
    EXPECT_EQ(cv.At(5, 5), kBlack);
}

TEST(Curves, BezierEndsAtItsLastPoint) {
    Canvas cv(30, 30);
    const DrawPoint pts[] = {{1, 1}, {28, 1}, {1, 28}, {28, 28}};
    EXPECT_TRUE(DrawPolyBezier(cv.dc, pts, 4));
    EXPECT_EQ(cv.At(1, 1), kBlack);
    EXPECT_EQ(cv.At(27, 28) == kBlack || cv.At(27, 27) == kBlack, true);
    EXPECT_FALSE(DrawPolyBezier(cv.dc, pts, 3));
}

TEST(Ellipses, EllipseIsSymmetricAndWithinItsBox) {
    Canvas cv(21, 13);
    SelectDrawingObject(cv.dc, GetStockDrawingObject(kStockBlackBrush));
    DrawEllipse(cv.dc, 0, 0, 21, 13);
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 21; ++x) {
            EXPECT_EQ(cv.At(x, y), cv.At(20 - x, y));
            EXPECT_EQ(cv.At(x, y), cv.At(x, 12 - y));
        }
    EXPECT_EQ(cv.At(10, 6), kBlack);
    EXPECT_EQ(cv.At(0, 0), kWhite);
    EXPECT_EQ(cv.At(0, 6), kBlack);
}

TEST(Arcs, PieCoversOnlyItsQuadrant) {
    Canvas cv(21, 21);
    SelectDrawingObject(cv.dc, GetStockDrawingObject(kStockBlackBrush));
    SelectDrawingObject(cv.dc, GetStockDrawingObject(kStockNullPen));
    // Counterclockwise from the right to the top: the upper right quarter.
    DrawPie(cv.dc, 0, 0, 21, 21, 21, 10, 10, 0);
    EXPECT_EQ(cv.At(15, 5), kBlack);
    EXPECT_EQ(cv.At(5, 5), kWhite);
    EXPECT_EQ(cv.At(15, 15), kWhite);
    EXPECT_EQ(cv.At(5, 15), kWhite);
}

// Figures scan only the pixels inside the clip; inside it they are the pixels
// of the whole figure, to the last one, and outside it nothing changes.
TEST(Figures, ClippedFiguresPaintThePixelsOfTheWholeFigureInsideTheClip) {
    struct Figure {
        const char* name;
        int penWidth;
        std::function<void(DeviceContext)> draw;
    };
    const std::vector<Figure> figures = {
        {"pie", 1, [](DeviceContext dc) { DrawPie(dc, 3, 4, 45, 37, 45, 10, 6, 37); }},
        {"pie, wide pen", 7, [](DeviceContext dc) { DrawPie(dc, 3, 4, 45, 37, 45, 10, 6, 37); }},
        {"pie past the edges, wide pen", 9, [](DeviceContext dc) { DrawPie(dc, -20, -10, 70, 45, 70, 0, -20, 20); }},
        {"ellipse, wide pen", 7, [](DeviceContext dc) { DrawEllipse(dc, -6, 3, 40, 52); }},
        {"rounded rectangle", 1, [](DeviceContext dc) { DrawRoundRect(dc, 2, 3, 44, 36, 20, 14); }},
        {"rounded rectangle, wide pen", 5, [](DeviceContext dc) { DrawRoundRect(dc, 2, 3, 44, 36, 20, 14); }},
        {"filled path", 1,
         [](DeviceContext dc) {
             BeginContextPath(dc);
             const DrawPoint star[] = {{24, -9}, {36, 48}, {-3, 13}, {55, 13}, {12, 48}};
             DrawPolygon(dc, star, 5);
             EndContextPath(dc);
             FillContextPath(dc);
         }},
        {"polygon, wide pen", 9,
         [](DeviceContext dc) {
             const DrawPoint star[] = {{24, 1}, {32, 38}, {3, 13}, {45, 13}, {16, 38}};
             DrawPolygon(dc, star, 5);
         }},
    };
    const DrawRect clips[] = {{10, 8, 30, 25}, {0, 0, 48, 6}, {40, 30, 48, 40}, {17, 17, 18, 18}};
    for (const Figure& f : figures) {
        DrawObject pen = NewPen(kPenSolid, f.penWidth, kRed);
        DrawObject brush = NewSolidBrush(kBlue);
        auto paint = [&](Canvas& cv, const DrawRect* clip) {
            SelectDrawingObject(cv.dc, pen);
            SelectDrawingObject(cv.dc, brush);
            DrawObject region = clip ? NewRectRegion(clip->left, clip->top, clip->right, clip->bottom) : 0;
            if (clip) SelectClipRegion(cv.dc, region);
            f.draw(cv.dc);
            SelectClipRegion(cv.dc, 0);
            if (region) DeleteDrawingObject(region);
            SelectDrawingObject(cv.dc, GetStockDrawingObject(kStockBlackPen));
            SelectDrawingObject(cv.dc, GetStockDrawingObject(kStockWhiteBrush));
        };
        Canvas whole(48, 40);
        paint(whole, nullptr);
        for (const DrawRect& clip : clips) {
            Canvas part(48, 40);
            paint(part, &clip);
            int differences = 0;
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 48; ++x) {
                    const bool inside = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
                    differences += part.At(x, y) != (inside ? whole.At(x, y) : kWhite);
                }
            EXPECT_EQ(differences, 0) << f.name << ", clip " << clip.left << "," << clip.top << "," << clip.right
                                      << "," << clip.bottom;
        }
        DeleteDrawingObject(pen);
        DeleteDrawingObject(brush);
    }
}

// One-pixel lines, plain and dashed, in every direction: inside a clip the
// pixels of the whole line, with the dashes where the whole line has them.
TEST(Figures, ClippedLinesPaintThePixelsOfTheWholeLine) {
    uint32_t seed = 12345;
    auto next = [&](int lo, int hi) {
        seed = seed * 1103515245u + 12345u;
        return lo + int((seed >> 8) % uint32_t(hi - lo));
    };
    const DrawRect clips[] = {{10, 8, 30, 25}, {0, 0, 48, 3}, {44, 0, 48, 40}, {20, 20, 21, 21}};
    for (uint32_t style : {kPenSolid, kPenDash, kPenDot, kPenDashDot, kPenDashDotDot}) {
        DrawObject pen = NewPen(style, 1, kRed);
        for (int round = 0; round < 40; ++round) {
            DrawPoint line[4];
            for (auto& p : line) p = {next(-60, 110), next(-60, 100)};
            auto paint = [&](Canvas& cv, const DrawRect* clip) {
                SelectDrawingObject(cv.dc, pen);
                DrawObject region = clip ? NewRectRegion(clip->left, clip->top, clip->right, clip->bottom) : 0;
                if (clip) SelectClipRegion(cv.dc, region);
                DrawPolyline(cv.dc, line, 4);
                SelectClipRegion(cv.dc, 0);
                if (region) DeleteDrawingObject(region);
                SelectDrawingObject(cv.dc, GetStockDrawingObject(kStockBlackPen));
            };
            Canvas whole(48, 40);
            paint(whole, nullptr);
            for (const DrawRect& clip : clips) {
                Canvas part(48, 40);
                paint(part, &clip);
                int differences = 0;
                for (int y = 0; y < 40; ++y)
                    for (int x = 0; x < 48; ++x) {
                        const bool inside = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
                        differences += part.At(x, y) != (inside ? whole.At(x, y) : kWhite);
                    }
                ASSERT_EQ(differences, 0) << "style " << style << ", round " << round << ", clip " << clip.left
                                          << "," << clip.top;
            }
        }
        DeleteDrawingObject(pen);
    }
}

TEST(Figures, ALineFarLongerThanItsTargetIsDrawn) {
    // Four thousand million pixels long: only the target's columns are stepped.
    Canvas cv(64, 64);
    MoveTo(cv.dc, -2000000000, 10);
    LineTo(cv.dc, 2000000000, 11);
    int columns = 0;  // one pixel in each column, on the row where the line is there
    for (int x = 0; x < 64; ++x) columns += (cv.At(x, 10) == kBlack) != (cv.At(x, 11) == kBlack);
    EXPECT_EQ(columns, 64);
    EXPECT_EQ(cv.At(30, 30), kWhite);
    DrawObject dashed = NewPen(kPenDash, 1, kRed);
    SelectDrawingObject(cv.dc, dashed);
    MoveTo(cv.dc, 20, -2000000000);
    LineTo(cv.dc, 20, 2000000000);
    SelectDrawingObject(cv.dc, GetStockDrawingObject(kStockBlackPen));
    DeleteDrawingObject(dashed);
    int red = 0;
    for (int y = 0; y < 64; ++y) red += cv.At(20, y) == kRed;
    EXPECT_GT(red, 30);  // dashes of 18 on, 6 off
    EXPECT_LT(red, 64);
}

TEST(Arcs, APieOfAPenFarWiderThanItsTargetIsDrawn) {
    // The pen alone would cover some 45000 rows; only the target's are scanned.
    Canvas cv(64, 64);
    DrawObject pen = NewPen(kPenSolid, 44802, kRed);
    SelectDrawingObject(cv.dc, pen);
    DrawPie(cv.dc, 0, 0, 60, 60, 60, 10, 0, 0);
    EXPECT_EQ(cv.At(0, 0), kRed);
    EXPECT_EQ(cv.At(63, 63), kRed);
    SelectDrawingObject(cv.dc, GetStockDrawingObject(kStockBlackPen));
    DeleteDrawingObject(pen);
}

}  // namespace
