// Block transfers: depth conversion, one-bit sources, stretching, masks,
// device-independent pixels.
#include "draw_fixture.h"

using namespace drawtest;
using namespace sys;

namespace {

TEST(Transfers, PlainOneBitSourcePaintsTextAndBackgroundColours) {
    const uint16_t rows[2] = {0x00A0, 0x0050};  // row 0: 1 0 1 0 ..., row 1: 0 1 0 1 ...
    DrawObject mono = NewBitmap(4, 2, 1, 1, rows);
    DeviceContext src = NewMemoryContext(0);
    SelectDrawingObject(src, mono);
    Canvas cv(4, 2);
    SetTextColor(cv.dc, kRed);
    SetBackgroundColor(cv.dc, kBlue);
    TransferBlock(cv.dc, 0, 0, 4, 2, src, 0, 0, kRopSourceCopy);
    EXPECT_EQ(cv.At(0, 0), kBlue);  // 1 bits: background
    EXPECT_EQ(cv.At(1, 0), kRed);   // 0 bits: text colour
    EXPECT_EQ(cv.At(0, 1), kRed);
    EXPECT_EQ(cv.At(1, 1), kBlue);
    DeleteContext(src);
    DeleteDrawingObject(mono);
}

TEST(Transfers, ColourToOneBitMarksTheSourceBackgroundColour) {
    Canvas colour(3, 1);
    SetPixelColor(colour.dc, 0, 0, kRed);
    SetPixelColor(colour.dc, 1, 0, kBlue);
    SetBackgroundColor(colour.dc, kBlue);
    DrawObject mono = NewBitmap(3, 1, 1, 1, nullptr);
    DeviceContext mdc = NewMemoryContext(0);
    SelectDrawingObject(mdc, mono);
    TransferBlock(mdc, 0, 0, 3, 1, colour.dc, 0, 0, kRopSourceCopy);
    EXPECT_EQ(GetPixelColor(mdc, 0, 0), kBlack);
    EXPECT_EQ(GetPixelColor(mdc, 1, 0), kWhite);
    EXPECT_EQ(GetPixelColor(mdc, 2, 0), kBlack);
    DeleteContext(mdc);
    DeleteDrawingObject(mono);
}

TEST(Transfers, GlyphBlockPaintsTheBrushWhereTheSourceIsBlack) {
    // A one-bit "glyph": black ink on white, painted in the brush colour.
    const uint16_t rows[1] = {0x0060};  // 0 1 1 0 -> bits: 0110 ...: pixels 1 and 2 are white
    DrawObject mono = NewBitmap(4, 1, 1, 1, rows);
    DeviceContext src = NewMemoryContext(0);
    SelectDrawingObject(src, mono);
    Canvas cv(4, 1);
    cv.Fill(MakeColorRef(0, 255, 0));
    SetTextColor(cv.dc, kBlack);
    SetBackgroundColor(cv.dc, kWhite);
    DrawObject brush = NewSolidBrush(kRed);
    SelectDrawingObject(cv.dc, brush);
    TransferBlock(cv.dc, 0, 0, 4, 1, src, 0, 0, kRopPatternWhereSourceBlack);
    EXPECT_EQ(cv.At(0, 0), kRed);
    EXPECT_EQ(cv.At(1, 0), MakeColorRef(0, 255, 0));
    EXPECT_EQ(cv.At(2, 0), MakeColorRef(0, 255, 0));
    EXPECT_EQ(cv.At(3, 0), kRed);
    SelectDrawingObject(cv.dc, GetStockDrawingObject(kStockWhiteBrush));
    DeleteDrawingObject(brush);
    DeleteContext(src);
    DeleteDrawingObject(mono);
}

TEST(Transfers, StretchedCopyRepeatsEachSourcePixel) {
    Canvas src(3, 1), dst(6, 2);
    SetPixelColor(src.dc, 0, 0, kRed);
    SetPixelColor(src.dc, 1, 0, kBlue);
    SetStretchMode(dst.dc, kStretchDeleteScans);
    StretchBlock(dst.dc, 0, 0, 6, 2, src.dc, 0, 0, 3, 1, kRopSourceCopy);
    const ColorRef want[6] = {kRed, kRed, kBlue, kBlue, kWhite, kWhite};
    for (int x = 0; x < 6; ++x) {
        EXPECT_EQ(dst.At(x, 0), want[x]);
        EXPECT_EQ(dst.At(x, 1), want[x]);
    }
    // Mirrored: a negative width runs leftwards from x (exclusive).
    StretchBlock(dst.dc, 6, 0, -6, 1, src.dc, 0, 0, 3, 1, kRopSourceCopy);
    EXPECT_EQ(dst.At(5, 0), kRed);
    EXPECT_EQ(dst.At(0, 0), kWhite);
}

TEST(Transfers, StretchedCopyWithMaskKeepsTheDestinationOutsideTheMask) {
    // The classic two-pass mask: AND the stretched mask, then OR the stretched
    // picture whose outside is black.
    const uint16_t maskRows[2] = {0x0040, 0x00C0};  // row 0: 0 1, row 1: 1 1 (1 = keep destination)
    DrawObject mask = NewBitmap(2, 2, 1, 1, maskRows);
    DeviceContext mdc = NewMemoryContext(0);
    SelectDrawingObject(mdc, mask);
    Canvas pic(2, 2);
    pic.Fill(kBlack);
    SetPixelColor(pic.dc, 0, 0, kRed);
    Canvas dst(4, 4);
    dst.Fill(kBlue);
    SetTextColor(dst.dc, kBlack);
    SetBackgroundColor(dst.dc, kWhite);
    StretchBlock(dst.dc, 0, 0, 4, 4, mdc, 0, 0, 2, 2, kRopSourceAnd);
    StretchBlock(dst.dc, 0, 0, 4, 4, pic.dc, 0, 0, 2, 2, kRopSourcePaint);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(dst.At(x, y), (x < 2 && y < 2) ? kRed : kBlue) << x << "," << y;
    // The same through one masked transfer: 1 keeps the destination.
    Canvas dst2(2, 2);
    dst2.Fill(kBlue);
    MaskedTransfer(dst2.dc, 0, 0, 2, 2, pic.dc, 0, 0, mask, 0, 0, MakeMaskRops(0x00AA0029, kRopSourceCopy));
    EXPECT_EQ(dst2.At(0, 0), kRed);
    EXPECT_EQ(dst2.At(1, 0), kBlue);
    EXPECT_EQ(dst2.At(1, 1), kBlue);
    DeleteContext(mdc);
    DeleteDrawingObject(mask);
}

TEST(Transfers, ReductionCombinesEliminatedPixelsByStretchMode) {
    Canvas src(2, 1), dst(1, 1);
    SetPixelColor(src.dc, 0, 0, kBlack);
    SetStretchMode(dst.dc, kStretchAndScans);
    StretchBlock(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, 2, 1, kRopSourceCopy);
    EXPECT_EQ(dst.At(0, 0), kBlack);
    SetStretchMode(dst.dc, kStretchOrScans);
    StretchBlock(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, 2, 1, kRopSourceCopy);
    EXPECT_EQ(dst.At(0, 0), kWhite);
}

TEST(Transfers, OverlappingCopyWithinOneBitmap) {
    Canvas cv(5, 1);
    SetPixelColor(cv.dc, 0, 0, kRed);
    SetPixelColor(cv.dc, 1, 0, kBlue);
    TransferBlock(cv.dc, 1, 0, 3, 1, cv.dc, 0, 0, kRopSourceCopy);
    EXPECT_EQ(cv.At(1, 0), kRed);
    EXPECT_EQ(cv.At(2, 0), kBlue);
    EXPECT_EQ(cv.At(3, 0), kWhite);
}

// A copy within one bitmap moves the pixels in place: every pixel of the
// clipped destination gets what its source held before the copy, whichever
// way the block moves, through a clip with two spans a row, with a source
// running past the bitmap's edges (those pixels stay), at 32 and 24 bits.
TEST(Transfers, CopyWithinOneBitmapReadsEverySourcePixelBeforeItIsWritten) {
    constexpr int kW = 24, kH = 18, kBlockW = 16, kBlockH = 12;
    struct Move {
        int x, y, sx, sy;
    };
    const Move moves[] = {
        {4, 5, 2, 2}, {2, 2, 4, 5},   // down right, up left
        {8, 2, 0, 2}, {0, 2, 8, 2},   // right, left: along the rows, each span reading the other
        {2, 6, 2, 2}, {2, 2, 2, 6},   // down, up
        {6, 2, 2, 6}, {2, 6, 6, 2},   // up right, down left
        {2, 2, -3, -2}, {4, 4, 12, 10},  // sources past the top left, the bottom right
    };
    auto colour = [](int x, int y) { return MakeColorRef(uint8_t(x * 9), uint8_t(y * 13), uint8_t(40 + x * 3 + y * 5)); };
    for (int bpp : {32, 24})
        for (const Move& m : moves) {
            SCOPED_TRACE(testing::Message() << bpp << " bits, from " << m.sx << ", " << m.sy << " to " << m.x << ", " << m.y);
            Canvas cv(kW, kH, bpp);
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) SetPixelColor(cv.dc, x, y, colour(x, y));
            IntersectClipRect(cv.dc, 1, 1, 22, 17);
            ExcludeClipRect(cv.dc, 9, 4, 13, 12);
            ASSERT_TRUE(TransferBlock(cv.dc, m.x, m.y, kBlockW, kBlockH, cv.dc, m.sx, m.sy, kRopSourceCopy));
            SelectClipRegion(cv.dc, 0);
            int wrong = 0;
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) {
                    const int sx = x - m.x + m.sx, sy = y - m.y + m.sy;
                    const bool clipped = x >= 1 && x < 22 && y >= 1 && y < 17 && !(x >= 9 && x < 13 && y >= 4 && y < 12);
                    const bool copied = clipped && x >= m.x && x < m.x + kBlockW && y >= m.y && y < m.y + kBlockH &&
                                        sx >= 0 && sx < kW && sy >= 0 && sy < kH;
                    const ColorRef want = copied ? colour(sx, sy) : colour(x, y);
                    if (cv.At(x, y) != want && wrong++ < 4)
                        ADD_FAILURE() << "at " << x << ", " << y << ": " << std::hex << cv.At(x, y) << " against " << want;
                }
            EXPECT_EQ(wrong, 0);
        }
}

TEST(Transfers, ScrollingWithAMovedOriginGivesTheUncoveredAreaInDeviceCoordinates) {
    Canvas cv(40, 30);
    SetWindowOrigin(cv.dc, 100, 50);
    SetPixelColor(cv.dc, 110, 60, kRed);  // device (10, 10)
    DrawObject uncovered = NewRectRegion(0, 0, 0, 0);
    DrawRect update{};
    ASSERT_TRUE(ScrollContextRect(cv.dc, 0, 5, DrawRect{105, 55, 125, 75}, nullptr, uncovered, &update));
    EXPECT_EQ(cv.At(110, 65), kRed);  // read in logical coordinates too
    DrawRect box{};
    GetRegionBounds(uncovered, &box);
    EXPECT_EQ(box.left, 5);
    EXPECT_EQ(box.top, 5);
    EXPECT_EQ(box.right, 25);
    EXPECT_EQ(box.bottom, 10);
    EXPECT_EQ(update.top, 5);
    EXPECT_EQ(update.bottom, 10);
    DeleteDrawingObject(uncovered);
}

// A plain copy through a clip of several bands and spans, from a source
// that the copy's rectangle overhangs on all four sides: each pixel in the
// clip whose source pixel lies in the source bitmap takes it, the others
// stay as they were; from a top-down and a bottom-up source alike.
TEST(Transfers, PlainCopyThroughAClipTakesThePixelsOfTheSourceThatItHas) {
    constexpr int kSw = 20, kSh = 12, kDw = 30, kDh = 20;
    for (bool bottomUp : {false, true}) {
        BitmapInfoHeader hdr;
        hdr.width = kSw;
        hdr.height = bottomUp ? kSh : -kSh;
        hdr.bitCount = 32;
        uint8_t* bits = nullptr;
        const DrawObject bitmap = NewDibSection(hdr, nullptr, kDibRgbColors, nullptr, &bits);
        const DeviceContext source = NewMemoryContext(0);
        const DrawObject old = SelectDrawingObject(source, bitmap);
        auto colour = [](int x, int y) { return MakeColorRef(uint8_t(x * 12), uint8_t(y * 20), uint8_t(200 - x - y)); };
        for (int y = 0; y < kSh; ++y)
            for (int x = 0; x < kSw; ++x) SetPixelColor(source, x, y, colour(x, y));
        Canvas cv(kDw, kDh);
        const DrawRect clipRects[] = {{2, 1, 12, 6}, {9, 4, 28, 11}, {20, 0, 25, 19}};
        const DrawObject clip = NewRegionFromRects(clipRects, 3);
        SelectClipRegion(cv.dc, clip);
        ASSERT_TRUE(TransferBlock(cv.dc, 1, 0, 28, 19, source, -4, -3, kRopSourceCopy));
        SelectClipRegion(cv.dc, 0);
        for (int y = 0; y < kDh; ++y)
            for (int x = 0; x < kDw; ++x) {
                bool inClip = false;
                for (const DrawRect& r : clipRects)
                    inClip = inClip || (x >= r.left && x < r.right && y >= r.top && y < r.bottom);
                const int sx = x - 1 - 4, sy = y - 3;
                const bool copied = inClip && x >= 1 && x < 29 && y < 19 && sx >= 0 && sx < kSw && sy >= 0 && sy < kSh;
                EXPECT_EQ(cv.At(x, y), copied ? colour(sx, sy) : kWhite)
                    << (bottomUp ? "bottom-up" : "top-down") << " source, at " << x << "," << y;
            }
        DeleteDrawingObject(clip);
        SelectDrawingObject(source, old);
        DeleteContext(source);
        DeleteDrawingObject(bitmap);
    }
}

TEST(Bitmaps, EveryDepthKeepsItsColoursThroughDeviceIndependentPixels) {
    for (int bpp : {1, 4, 8, 16, 24, 32}) {
        std::vector<RgbQuad> colors;
        if (bpp <= 8) {
            colors.resize(size_t(1) << bpp);
            colors[0] = {0, 0, 0, 0};
            colors[1] = {255, 255, 255, 0};
            if (bpp > 1) colors[2] = {0, 0, 255, 0};  // red
        }
        Canvas cv(5, 3, bpp, colors);
        SetPixelColor(cv.dc, 1, 1, bpp == 1 ? kBlack : kRed);
        EXPECT_EQ(cv.At(1, 1), bpp == 1 ? kBlack : kRed) << bpp;
        EXPECT_EQ(cv.At(0, 0), kWhite) << bpp;
        // Read back as 24-bit rows (bottom-up).
        DibDescription d;
        d.header.width = 5;
        d.header.height = 3;
        d.header.bitCount = 24;
        std::vector<uint8_t> rows(DibRowBytes(5, 24) * 3);
        EXPECT_EQ(GetDibPixels(cv.dc, cv.bitmap, 0, 3, rows.data(), d, kDibRgbColors), 3);
        const uint8_t* px = rows.data() + DibRowBytes(5, 24) * 1 + 3;  // row 1 from the bottom, pixel 1
        EXPECT_EQ(px[2], bpp == 1 ? 0 : 255) << bpp;
        EXPECT_EQ(px[0], 0) << bpp;
        // And written into a fresh 32-bit canvas.
        Canvas back(5, 3);
        EXPECT_EQ(SetDibPixels(back.dc, back.bitmap, 0, 3, rows.data(), rows.size(), d, kDibRgbColors), 3);
        EXPECT_EQ(back.At(1, 1), bpp == 1 ? kBlack : kRed) << bpp;
        EXPECT_EQ(back.At(4, 2), kWhite) << bpp;
    }
}

TEST(Bitmaps, RunLengthPixelsDecodeAndStopAtDamage) {
    BitmapInfoHeader h;
    h.width = 4;
    h.height = 2;
    h.bitCount = 8;
    h.compression = kCompressionRle8;
    // Bottom row: 3 × index 1, 1 × index 2; then end of line; top row absolute 2 1 2 1; end.
    const uint8_t rle[] = {3, 1, 1, 2, 0, 0, 0, 4, 2, 1, 2, 1, 0, 1};
    std::vector<uint8_t> rows;
    EXPECT_TRUE(DecodeDibRle(h, rle, sizeof rle, rows));
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(std::vector<uint8_t>(rows.begin(), rows.end()), (std::vector<uint8_t>{1, 1, 1, 2, 2, 1, 2, 1}));
    // Cut inside the absolute run: the first row survives.
    EXPECT_FALSE(DecodeDibRle(h, rle, 9, rows));
    EXPECT_EQ(rows[3], 2);
    EXPECT_EQ(rows[4], 0);
    // Drawn through the device-independent output.
    DibDescription d;
    d.header = h;
    d.colors = {{0, 0, 0, 0}, {255, 0, 0, 0}, {0, 0, 255, 0}};  // black, blue, red
    d.header.clrUsed = 3;
    Canvas cv(4, 2);
    StretchDibPixels(cv.dc, 0, 0, 4, 2, 0, 0, 4, 2, rle, sizeof rle, d, kDibRgbColors, kRopSourceCopy);
    EXPECT_EQ(cv.At(0, 1), kBlue);
    EXPECT_EQ(cv.At(3, 1), kRed);
    EXPECT_EQ(cv.At(0, 0), kRed);
}

TEST(Bitmaps, DescriptionsFromOutsideAreChecked) {
    uint8_t buf[60] = {};
    BitmapInfoHeader h;
    h.width = 2;
    h.height = 2;
    h.bitCount = 8;
    h.clrUsed = 300;  // more colours than an 8-bit table holds
    std::memcpy(buf, &h, 40);
    DibDescription d;
    EXPECT_FALSE(ReadDibDescription(buf, sizeof buf, d, nullptr));  // table larger than the data
    h.clrUsed = 2;
    std::memcpy(buf, &h, 40);
    size_t used = 0;
    EXPECT_TRUE(ReadDibDescription(buf, 48, d, &used));
    EXPECT_EQ(used, 48u);
    h.bitCount = 7;
    std::memcpy(buf, &h, 40);
    EXPECT_FALSE(ReadDibDescription(buf, sizeof buf, d, nullptr));
    // A colour bitmap has no table: the description ends with its header.
    h.bitCount = 24;
    h.clrUsed = 0;
    std::memcpy(buf, &h, 40);
    DibDescription direct;
    EXPECT_TRUE(ReadDibDescription(buf, 40, direct, &used));
    EXPECT_EQ(used, 40u);
    EXPECT_TRUE(direct.colors.empty());
}

}  // namespace

namespace {

// A plain copy into a pixel surface writes the surface's fourth byte into
// every pixel whatever the source holds there, at every run length the copy
// takes in steps of its own (the lengths around 4 and 16 pixels and longer).
TEST(Transfers, CopyIntoASurfaceKeepsColoursAndWritesItsFourthByte) {
    constexpr int kW = 41, kH = 3;
    Canvas source(kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            SetPixelColor(source.dc, x, y, MakeColorRef(uint8_t(x * 6), uint8_t(y * 70 + x), uint8_t(255 - x)));
    for (int width : {1, 3, 4, 7, 15, 16, 17, 33, kW}) {
        std::vector<uint8_t> pixels(size_t(kW) * kH * 4, 0x11);
        const DeviceContext dc = NewSurfaceContext(PixelSurface{pixels.data(), kW, kH, kW * 4});
        ASSERT_NE(dc, 0u);
        ASSERT_TRUE(TransferBlock(dc, 0, 0, width, kH, source.dc, 0, 0, kRopSourceCopy));
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const uint8_t* p = pixels.data() + (size_t(y) * kW + size_t(x)) * 4;
                if (x >= width) {
                    EXPECT_EQ(+p[3], 0x11) << "width " << width << " at " << x << "," << y;
                    continue;
                }
                EXPECT_EQ(GetPixelColor(dc, x, y), source.At(x, y)) << "width " << width << " at " << x << "," << y;
                EXPECT_EQ(+p[3], 0xFF) << "width " << width << " at " << x << "," << y;
            }
        DeleteContext(dc);
    }
}

}  // namespace
