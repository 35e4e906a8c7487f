// The whole-row painters against the pixel-by-pixel ones: every two- and
// three-operand operation that paints without a source, on every depth, with
// solid, pattern and hatched brushes, through clips of several shapes. The
// same drawing is made twice on the same random pixels, once with the row
// painters and once with GeneralPaintingOnly() set, and must come out byte
// for byte the same. Also region combinations against a pixel reference and
// level, upright and slanted lines against the pixel path.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "draw_fixture.h"
#include "system/draw/draw_internal.h"

using namespace drawtest;
using namespace sys;

namespace {

constexpr int kW = 37, kH = 13;  // rows that end inside a block and inside a byte

struct Format {
    int bpp;
    const char* name;
};
const Format kFormats[] = {{1, "1-bit"}, {4, "4-bit"}, {8, "8-bit"}, {16, "16-bit"}, {24, "24-bit"}, {32, "32-bit"}};

std::vector<RgbQuad> Palette(int bpp) {
    std::vector<RgbQuad> colors;
    if (bpp > 8) return colors;
    for (int i = 0; i < (1 << bpp); ++i)
        colors.push_back(RgbQuad{uint8_t(i * 37), uint8_t(255 - i * 11), uint8_t(i * 73), 0});
    return colors;
}

// A canvas of the depth whose bytes start as the same noise for every run.
struct Surface {
    Canvas canvas;
    size_t bytes;
    explicit Surface(int bpp) : canvas(kW, kH, bpp, Palette(bpp)), bytes(size_t(DibRowBytes(kW, bpp)) * kH) {
        std::mt19937 noise(uint32_t(bpp) * 7919u);
        for (size_t i = 0; i < bytes; ++i) canvas.bits[i] = uint8_t(noise());
    }
    std::vector<uint8_t> Bytes() const { return std::vector<uint8_t>(canvas.bits, canvas.bits + bytes); }
};

// Clips of several shapes (device coordinates); null selects none.
DrawObject NewClip(int shape) {
    switch (shape) {
        case 1: return NewRectRegion(-5, 2, 30, 40);  // partly outside the bitmap
        case 2: {
            const DrawRect rects[] = {{1, 1, 12, 6}, {9, 4, 33, 11}, {20, 0, 25, 13}};
            return NewRegionFromRects(rects, 3);
        }
        case 3: {
            DrawObject outer = NewRectRegion(0, 0, kW, kH);
            DrawObject hole = NewEllipticRegion(6, 2, 30, 12);
            CombineRegions(outer, outer, hole, kCombineDiff);
            DeleteDrawingObject(hole);
            return outer;
        }
        default: return 0;
    }
}
const char* const kClipNames[] = {"no clip", "a rectangle partly outside", "three overlapping rectangles",
                                  "a rectangle with an elliptic hole"};

struct Brushes {
    std::vector<DrawObject> handles;
    std::vector<std::string> names;
    std::vector<DrawObject> bitmaps;
    Brushes() {
        Add(NewSolidBrush(MakeColorRef(0x9C, 0x3A, 0xE5)), "solid");
        uint16_t grey[8];
        for (int i = 0; i < 8; ++i) grey[i] = (i % 2) ? 0x5555 : 0xAAAA;
        Add(NewPatternBrush(Bitmap(NewBitmap(8, 8, 1, 1, grey))), "one-bit grey pattern");
        uint16_t black[8] = {};
        Add(NewPatternBrush(Bitmap(NewBitmap(8, 8, 1, 1, black))), "one-bit pattern of one colour");
        uint32_t odd[5 * 3];
        for (int i = 0; i < 15; ++i) odd[i] = 0x010203u * uint32_t(i * 17 + 3);
        Add(NewPatternBrush(Bitmap(NewBitmap(5, 3, 1, 32, odd))), "5 x 3 colour pattern");
        uint32_t four[4 * 2];
        for (int i = 0; i < 8; ++i) four[i] = 0x00FF7Fu ^ uint32_t(i * 0x112233);
        Add(NewPatternBrush(Bitmap(NewBitmap(4, 2, 1, 32, four))), "4 x 2 colour pattern");
        Add(NewHatchBrush(kHatchDiagonalCross, MakeColorRef(10, 200, 30)), "hatch");
    }
    ~Brushes() {
        for (DrawObject h : handles) DeleteDrawingObject(h);
        for (DrawObject b : bitmaps) DeleteDrawingObject(b);
    }
    DrawObject Bitmap(DrawObject b) {
        bitmaps.push_back(b);
        return b;
    }
    void Add(DrawObject h, const char* name) {
        handles.push_back(h);
        names.push_back(name);
    }
};

// Runs `draw` on a fresh surface of the depth through the clip, with the
// row painters or without, and returns the bytes.
template <typename Draw>
std::vector<uint8_t> Paint(int bpp, int clipShape, bool general, Draw draw) {
    Surface s(bpp);
    DrawObject clip = NewClip(clipShape);
    if (clip) SelectClipRegion(s.canvas.dc, clip);
    SetTextColor(s.canvas.dc, MakeColorRef(0x20, 0x40, 0xF0));
    SetBackgroundColor(s.canvas.dc, MakeColorRef(0xE0, 0xC0, 0x10));
    SetBrushOrigin(s.canvas.dc, 3, 5);
    draw::GeneralPaintingOnly() = general;
    draw(s.canvas.dc);
    draw::GeneralPaintingOnly() = false;
    if (clip) DeleteDrawingObject(clip);
    return s.Bytes();
}

template <typename Draw>
void ExpectSameBothWays(const std::string& what, Draw draw) {
    for (const Format& f : kFormats)
        for (int clip = 0; clip < 4; ++clip) {
            const auto fast = Paint(f.bpp, clip, false, draw);
            const auto general = Paint(f.bpp, clip, true, draw);
            size_t at = 0;
            while (at < fast.size() && fast[at] == general[at]) ++at;
            EXPECT_EQ(at, fast.size()) << what << ", " << f.name << ", " << kClipNames[clip] << ": first difference at byte "
                                       << at;
        }
}

TEST(RowPainters, EverySourceFreeOperationMatchesThePixelPath) {
    Brushes brushes;
    for (uint32_t index = 0; index < 256; ++index) {
        if (draw::RopUsesSource(uint8_t(index))) continue;
        for (size_t b = 0; b < brushes.handles.size(); ++b)
            for (int mode : {kBackgroundOpaque, kBackgroundTransparent}) {
                const std::string what = "operation " + std::to_string(index) + " with the " + brushes.names[b] +
                                         (mode == kBackgroundOpaque ? "" : " (transparent)");
                ExpectSameBothWays(what, [&](DeviceContext dc) {
                    SetBackgroundMode(dc, mode);
                    const DrawObject old = SelectDrawingObject(dc, brushes.handles[b]);
                    PatternFill(dc, 2, 1, 33, 11, (index << 16) | 0x21);
                    PatternFill(dc, 30, 0, 3, 13, (index << 16) | 0x21);  // narrower than a block
                    PatternFill(dc, 35, 1, 1, 12, (index << 16) | 0x21);  // one column
                    SelectDrawingObject(dc, old);
                });
            }
    }
}

// Several rectangles filled in one call paint what one call for each does,
// through every clip and with every brush: the sides of a frame, and pieces
// of one to three pixels at and over the bitmap's edges.
TEST(RowPainters, RectanglesFilledTogetherPaintAsFilledOneByOne) {
    Brushes brushes;
    const DrawRect rects[] = {{2, 1, 33, 2}, {3, 11, 34, 12}, {32, 2, 33, 11}, {2, 2, 3, 11},
                              {-2, 4, 1, 6}, {35, 0, 38, 3}, {10, 12, 12, 15}, {20, 5, 20, 9}};
    for (uint32_t rop : {kRopPatternCopy, kRopPatternInvert, 0x000F0001u /* the brush inverted */})
        for (size_t b = 0; b < brushes.handles.size(); ++b)
            for (const Format& f : kFormats)
                for (int clip = 0; clip < 4; ++clip) {
                    auto fill = [&](bool together) {
                        return Paint(f.bpp, clip, false, [&](DeviceContext dc) {
                            const DrawObject old = SelectDrawingObject(dc, brushes.handles[b]);
                            if (together) {
                                PatternFillRects(dc, rects, std::size(rects), rop);
                            } else {
                                for (const DrawRect& r : rects)
                                    PatternFill(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, rop);
                            }
                            SelectDrawingObject(dc, old);
                        });
                    };
                    EXPECT_EQ(fill(true), fill(false)) << "operation " << (rop >> 16) << " with the " << brushes.names[b]
                                                       << ", " << f.name << ", " << kClipNames[clip];
                }
}

// Frames paint what their four sides filled one by one through the pixel
// path paint (the top and bottom short of the right and left edges by a pen
// width, the right and left short of the bottom and top by a pen height),
// for pens of several sizes, in a moved window: frames inside a span of the
// clip, over its edges and the bitmap's, too narrow or too short for their
// two edges to stand apart, turned inside out, and over one another.
TEST(RowPainters, FramesPaintAsTheirSidesFilledOneByOne) {
    Brushes brushes;
    const DrawRect frames[] = {
        {2, 1, 12, 6},   {14, 2, 33, 11}, {-3, 4, 5, 9},  {30, 9, 40, 15}, {20, 1, 22, 12},
        {24, 5, 34, 6},  {6, 8, 7, 12},   {12, 10, 3, 7}, {12, 3, 3, 10}, {10, 3, 26, 9},
    };
    struct PenSize {
        int32_t w, h;
    };
    for (const PenSize pen : {PenSize{1, 1}, PenSize{3, 2}, PenSize{2, 3}})
        for (uint32_t rop : {kRopPatternCopy, kRopPatternInvert, 0x000F0001u /* the brush inverted */})
            for (size_t b = 0; b < brushes.handles.size(); ++b)
                for (const Format& f : kFormats)
                    for (int clip = 0; clip < 4; ++clip) {
                        auto paint = [&](bool together) {
                            return Paint(f.bpp, clip, !together, [&](DeviceContext dc) {
                                SetWindowOrigin(dc, -2, 1);
                                const DrawObject old = SelectDrawingObject(dc, brushes.handles[b]);
                                if (together) {
                                    PatternFillFrames(dc, frames, std::size(frames), pen.w, pen.h, rop);
                                } else {
                                    for (const DrawRect& r : frames) {
                                        const int32_t w = r.right - pen.w - r.left, h = r.bottom - pen.h - r.top;
                                        if (w > 0) {
                                            PatternFill(dc, r.left, r.top, w, pen.h, rop);
                                            PatternFill(dc, r.left + pen.w, r.bottom - pen.h, w, pen.h, rop);
                                        }
                                        if (h > 0) {
                                            PatternFill(dc, r.right - pen.w, r.top, pen.w, h, rop);
                                            PatternFill(dc, r.left, r.top + pen.h, pen.w, h, rop);
                                        }
                                    }
                                }
                                SelectDrawingObject(dc, old);
                            });
                        };
                        EXPECT_EQ(paint(true), paint(false))
                            << "pen " << pen.w << " x " << pen.h << ", operation " << (rop >> 16) << " with the "
                            << brushes.names[b] << ", " << f.name << ", " << kClipNames[clip];
                    }
}

// Rectangles under a clip of many bands and spans: those wholly inside one
// span of one band are painted whole, the others through the clip; both
// come out as the pixel path paints them.
TEST(RowPainters, RectanglesWithinOneSpanOfAClipMatchThePixelPath) {
    Brushes brushes;
    const DrawRect rects[] = {
        {21, 0, 24, 1}, {2, 2, 10, 4}, {10, 6, 30, 10}, {1, 0, 30, 2},  // inside one span of one band
        {2, 2, 10, 4}, {-3, 2, 5, 4},                                   // from left of the span the last one was in
        {10, 3, 14, 5},                                                 // into rows where the span is narrower
        {10, 2, 22, 3},                                                 // over the gap between two spans
        {30, 7, 36, 9},                                                 // past a span's end
    };
    for (uint32_t rop : {kRopPatternCopy, kRopPatternInvert, 0x000F0001u /* the brush inverted */})
        for (size_t b = 0; b < brushes.handles.size(); ++b)
            ExpectSameBothWays("operation " + std::to_string(rop >> 16) + " with the " + brushes.names[b],
                               [&](DeviceContext dc) {
                                   const DrawObject old = SelectDrawingObject(dc, brushes.handles[b]);
                                   PatternFillRects(dc, rects, std::size(rects), rop);
                                   for (const DrawRect& r : rects)
                                       PatternFill(dc, r.left + 1, r.top, r.right - r.left, r.bottom - r.top, rop);
                                   SelectDrawingObject(dc, old);
                               });
}

TEST(RowPainters, EveryRasterModeOfBrushesAndPensMatchesThePixelPath) {
    Brushes brushes;
    DrawObject ring = NewEllipticRegion(1, 0, 36, 13);
    DrawObject inner = NewEllipticRegion(9, 3, 28, 10);
    CombineRegions(ring, ring, inner, kCombineDiff);
    for (int rop2 = kRop2Black; rop2 <= kRop2White; ++rop2)
        for (size_t b = 0; b < brushes.handles.size(); ++b) {
            const std::string what = "mode " + std::to_string(rop2) + " with the " + brushes.names[b];
            ExpectSameBothWays(what, [&](DeviceContext dc) {
                SetRop2(dc, rop2);
                const DrawObject old = SelectDrawingObject(dc, brushes.handles[b]);
                PaintRegionWithBrush(dc, ring);
                SelectDrawingObject(dc, old);
                DrawObject pen = NewPen(kPenSolid, 1, MakeColorRef(0x35, 0xA7, 0x5B));
                const DrawObject oldPen = SelectDrawingObject(dc, pen);
                const DrawPoint path[] = {{0, 12}, {36, 12}, {36, 0}, {3, 9}, {3, 1}, {20, 1}};
                DrawPolyline(dc, path, 6);
                SelectDrawingObject(dc, oldPen);
                DeleteDrawingObject(pen);
            });
        }
    DeleteDrawingObject(inner);
    DeleteDrawingObject(ring);
}

TEST(RowPainters, LevelUprightAndSlantedLinesMatchThePixelPath) {
    // Lines both ways along each axis, overlapping, and joined to slanted ones,
    // one pixel and several wide.
    struct Case {
        std::vector<DrawPoint> points;
        const char* what;
    } cases[] = {
        {{{2, 3}, {30, 3}}, "rightwards"},
        {{{30, 5}, {2, 5}}, "leftwards"},
        {{{4, 1}, {4, 12}}, "downwards"},
        {{{6, 12}, {6, 1}}, "upwards"},
        {{{1, 1}, {35, 1}, {35, 11}, {1, 11}, {1, 1}}, "a closed frame"},
        {{{3, 2}, {20, 2}, {33, 11}, {10, 11}, {10, 0}}, "level, slanted and upright joined"},
        {{{5, 5}, {5, 5}}, "a zero-length line"},
    };
    for (const Case& c : cases)
        for (int rop2 : {kRop2CopyPen, kRop2XorPen, kRop2Not})
            for (int width : {1, 3, 4}) {
                const std::string what =
                    std::string(c.what) + ", mode " + std::to_string(rop2) + ", width " + std::to_string(width);
                ExpectSameBothWays(what, [&](DeviceContext dc) {
                    SetRop2(dc, rop2);
                    DrawObject pen = NewPen(kPenSolid, width, kRed);
                    const DrawObject old = SelectDrawingObject(dc, pen);
                    DrawPolyline(dc, c.points.data(), int(c.points.size()));
                    MoveTo(dc, c.points.front().x, c.points.front().y + 1);
                    for (size_t i = 1; i < c.points.size(); ++i) LineTo(dc, c.points[i].x, c.points[i].y + 1);
                    SelectDrawingObject(dc, old);
                    DeleteDrawingObject(pen);
                });
            }
}

// Regions made by every combination mode from random rectangles, checked
// pixel by pixel against the same combination of their pixel sets, and in
// their one normal form: the result equals the region of its own rectangles.
TEST(RegionCombination, EveryModeMatchesAPixelReferenceAndStaysInNormalForm) {
    std::mt19937 random(12345);
    auto someRects = [&](int n) {
        std::vector<DrawRect> rects;
        for (int i = 0; i < n; ++i) {
            const int32_t l = int32_t(random() % 40), t = int32_t(random() % 30);
            rects.push_back({l, t, l + 1 + int32_t(random() % 15), t + 1 + int32_t(random() % 12)});
        }
        return rects;
    };
    const int modes[] = {kCombineAnd, kCombineOr, kCombineXor, kCombineDiff};
    for (int round = 0; round < 60; ++round) {
        auto ra = someRects(1 + round % 7), rb = someRects(1 + (round / 7) % 5);
        // Every third round the second is one rectangle, lies apart from
        // the first, or is one rectangle around it.
        if (round % 3 == 0) rb.resize(1);
        if (round % 3 == 1)
            for (DrawRect& r : rb) r = {r.left + 60, r.top, r.right + 60, r.bottom};
        if (round % 3 == 2) rb = {DrawRect{-1, -1, 56, 43}};
        DrawObject a = NewRegionFromRects(ra.data(), ra.size());
        DrawObject b = NewRegionFromRects(rb.data(), rb.size());
        for (int mode : modes) {
            DrawObject out = NewRectRegion(0, 0, 0, 0);
            CombineRegions(out, a, b, mode);
            for (int32_t y = -1; y < 45; ++y)
                for (int32_t x = -1; x < 58; ++x) {
                    const bool inA = PointInRegion(a, x, y), inB = PointInRegion(b, x, y);
                    const bool expect = mode == kCombineAnd  ? inA && inB
                                        : mode == kCombineOr ? inA || inB
                                        : mode == kCombineXor ? inA != inB
                                                              : inA && !inB;
                    ASSERT_EQ(PointInRegion(out, x, y), expect)
                        << "round " << round << ", mode " << mode << ", at " << x << "," << y;
                }
            const auto rects = RegionRectangles(out);
            DrawObject again = NewRegionFromRects(rects.data(), rects.size());
            EXPECT_TRUE(RegionsEqual(out, again)) << "round " << round << ", mode " << mode;
            DeleteDrawingObject(again);
            // Combined into itself, the same.
            DrawObject self = NewRectRegion(0, 0, 0, 0);
            CombineRegions(self, a, 0, kCombineCopy);
            CombineRegions(self, self, b, mode);
            EXPECT_TRUE(RegionsEqual(out, self)) << "into itself, round " << round << ", mode " << mode;
            DeleteDrawingObject(self);
            DeleteDrawingObject(out);
        }
        DeleteDrawingObject(a);
        DeleteDrawingObject(b);
    }
}

}  // namespace

namespace {

// A brush keeps its last realisation: painting again after the colours or
// the background mode changed must paint what a brush new to them paints.
TEST(BrushRealisation, AKeptPatternFollowsTheColoursAndModeInForce) {
    uint16_t grey[8];
    for (int i = 0; i < 8; ++i) grey[i] = (i % 2) ? 0x5555 : 0xAAAA;
    DrawObject bits = NewBitmap(8, 8, 1, 1, grey);
    struct Step {
        ColorRef text, back;
        int mode;
        DrawPoint origin;  // of the brush
    } steps[] = {{kRed, kWhite, kBackgroundOpaque, {0, 0}},
                 {kBlue, kWhite, kBackgroundOpaque, {0, 0}},
                 {kBlue, kWhite, kBackgroundOpaque, {3, 1}},
                 {kBlue, kRed, kBackgroundOpaque, {3, 1}},
                 {kBlue, kRed, kBackgroundTransparent, {0, 0}}};
    for (bool hatch : {false, true}) {
        DrawObject kept = hatch ? NewHatchBrush(kHatchCross, kRed) : NewPatternBrush(bits);
        for (const Step& step : steps) {
            Surface a(32), b(32);
            DrawObject fresh = hatch ? NewHatchBrush(kHatchCross, kRed) : NewPatternBrush(bits);
            for (auto [dc, brush] : {std::pair{a.canvas.dc, kept}, std::pair{b.canvas.dc, fresh}}) {
                SetTextColor(dc, step.text);
                SetBackgroundColor(dc, step.back);
                SetBackgroundMode(dc, step.mode);
                SetBrushOrigin(dc, step.origin.x, step.origin.y);
                FillRectWithBrush(dc, {0, 0, kW, kH}, brush);
            }
            EXPECT_EQ(a.Bytes(), b.Bytes()) << (hatch ? "hatch" : "pattern") << ", text " << step.text << ", background "
                                            << step.back << ", mode " << step.mode;
            DeleteDrawingObject(fresh);
        }
        DeleteDrawingObject(kept);
    }
    DeleteDrawingObject(bits);
}

// A one-bit pattern that gives one value everywhere paints as a solid brush
// of that colour; bits past a narrow pattern's width do not count, and one
// differing pixel keeps it a pattern.
TEST(BrushRealisation, APatternOfOneValuePaintsAsThatColour) {
    // Each row of the pattern is this byte (the first pixel in the top bit),
    // padded to a word.
    auto paintsAs = [](int width, const std::vector<uint8_t>& rowBytes, ColorRef colour) {
        std::vector<uint8_t> rows(16, 0);
        for (size_t i = 0; i < 8; ++i) rows[2 * i] = rowBytes[i % rowBytes.size()];
        DrawObject bits = NewBitmap(width, 8, 1, 1, rows.data());
        DrawObject pattern = NewPatternBrush(bits);
        DrawObject solid = NewSolidBrush(colour);
        Surface a(32), b(32);
        for (auto [dc, brush] : {std::pair{a.canvas.dc, pattern}, std::pair{b.canvas.dc, solid}}) {
            SetTextColor(dc, kRed);
            SetBackgroundColor(dc, kWhite);
            FillRectWithBrush(dc, {0, 0, kW, kH}, brush);
        }
        for (DrawObject o : {solid, pattern, bits}) DeleteDrawingObject(o);
        return a.Bytes() == b.Bytes();
    };
    // Clear bits paint in the text colour, set ones in the background's.
    EXPECT_TRUE(paintsAs(8, {0x00}, kRed)) << "all clear";
    EXPECT_TRUE(paintsAs(8, {0xFF}, kWhite)) << "all set";
    EXPECT_TRUE(paintsAs(4, {0x0F}, kRed)) << "clear within a width of 4, set bits past it";
    EXPECT_TRUE(paintsAs(4, {0xF3}, kWhite)) << "set within a width of 4, other bits past it";
    EXPECT_FALSE(paintsAs(8, {0xFF, 0xFF, 0xFF, 0xFE}, kWhite)) << "one pixel of the other colour";
    EXPECT_FALSE(paintsAs(8, {0x00, 0x01}, kRed)) << "one pixel of the other colour";
    EXPECT_FALSE(paintsAs(4, {0xEF}, kWhite)) << "one clear pixel within a width of 4";
}

}  // namespace

namespace {

// Taking a rectangle out of a region in place: the bands it crosses change,
// and a changed band that comes to match its neighbour joins it.
// Rectangles taken out one after another, as a paint takes out its items:
// the region's bounds and kind, kept from one cut to the next, are those of
// the same rectangles made into a region afresh.
TEST(RegionCombination, BoundsAndKindKeptThroughCutsAreThoseOfAFreshRegion) {
    std::mt19937 random(20261228u);
    std::uniform_int_distribution<int> at(-5, 60), size(1, 25);
    for (int round = 0; round < 40; ++round) {
        DrawObject r = NewRectRegion(0, 0, 50, 40);
        for (int cut = 0; cut < 30; ++cut) {
            DrawRect bounds;
            GetRegionBounds(r, &bounds);  // measured before each cut, as a paint asks
            const int left = at(random), top = at(random);
            DrawObject piece = NewRectRegion(left, top, left + size(random), top + size(random));
            CombineRegions(r, r, piece, kCombineDiff);
            DeleteDrawingObject(piece);
            const std::vector<DrawRect> rects = RegionRectangles(r);
            DrawObject fresh = NewRegionFromRects(rects.data(), rects.size());
            DrawRect kept, expected;
            const int keptKind = GetRegionBounds(r, &kept), expectedKind = GetRegionBounds(fresh, &expected);
            ASSERT_EQ(keptKind, expectedKind) << "round " << round << ", cut " << cut;
            if (expectedKind != kRegionNull) {
                ASSERT_EQ(kept.left, expected.left) << "round " << round << ", cut " << cut;
                ASSERT_EQ(kept.top, expected.top);
                ASSERT_EQ(kept.right, expected.right);
                ASSERT_EQ(kept.bottom, expected.bottom);
            }
            ASSERT_EQ(GetRegionData(r), GetRegionData(fresh)) << "round " << round << ", cut " << cut;
            DeleteDrawingObject(fresh);
        }
        DeleteDrawingObject(r);
    }
}

TEST(RegionCombination, TakingARectangleOutInPlaceJoinsMatchingBands) {
    struct Case {
        std::vector<DrawRect> region;
        DrawRect cut;
        std::vector<DrawRect> expect;
        const char* what;
    } cases[] = {
        {{{0, 0, 10, 5}, {0, 5, 20, 10}}, {10, 5, 20, 10}, {{0, 0, 10, 10}}, "joins the band above"},
        {{{0, 0, 20, 5}, {0, 5, 10, 10}}, {10, 0, 20, 5}, {{0, 0, 10, 10}}, "joins the band below"},
        {{{0, 0, 10, 5}, {0, 5, 20, 10}, {0, 10, 10, 15}}, {10, 4, 30, 11}, {{0, 0, 10, 15}}, "joins both"},
        {{{0, 0, 30, 9}}, {10, 3, 20, 6}, {{0, 0, 30, 3}, {0, 3, 10, 6}, {20, 3, 30, 6}, {0, 6, 30, 9}}, "splits in three"},
        {{{0, 0, 10, 3}, {5, 3, 8, 6}, {0, 6, 10, 9}}, {0, 3, 10, 6}, {{0, 0, 10, 3}, {0, 6, 10, 9}}, "takes a band away"},
    };
    for (const Case& c : cases) {
        DrawObject r = NewRegionFromRects(c.region.data(), c.region.size());
        DrawObject cut = NewRectRegion(c.cut);
        CombineRegions(r, r, cut, kCombineDiff);
        DrawObject expect = NewRegionFromRects(c.expect.data(), c.expect.size());
        EXPECT_TRUE(RegionsEqual(r, expect)) << c.what;
        EXPECT_EQ(RegionRectangles(r).size(), c.expect.size()) << c.what;
        DeleteDrawingObject(expect);
        DeleteDrawingObject(cut);
        DeleteDrawingObject(r);
    }
}

}  // namespace
