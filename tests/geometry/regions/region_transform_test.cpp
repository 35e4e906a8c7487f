#include <gtest/gtest.h>

#include "../../platform/port_fixture.h"
#include "geometry/regions/region_transform.h"
#include "region_test_support.h"

namespace {

struct Transforms {
    TransformRecord forward{};
    TransformRecord inverse{};
};

Transforms Rotation(int degrees) {
    Transforms t;
    MakeRotateTransform(degrees * kFixedOne, &t.forward);
    InvertTransform(&t.forward, &t.inverse);
    return t;
}

Transforms Scale(Fixed sx, Fixed sy) {
    Transforms t;
    MakeScaleTransform(sx, sy, &t.forward);
    InvertTransform(&t.forward, &t.inverse);
    return t;
}

struct RegionTransform : ::testing::Test {
    void TearDown() override { StopFailingAllocations(); }
};

TEST_F(RegionTransform, SizesAndShapesFollowTheTransform) {
    sys::DrawObject square = sys::NewRectRegion(0, 0, 10, 10);
    struct Case {
        Transforms t;
        int width, height;
        size_t pixels;
    } cases[] = {{Rotation(90), 10, 10, 100},
                 {Rotation(180), 10, 10, 100},
                 {Scale(2 * kFixedOne, 2 * kFixedOne), 20, 20, 400},
                 {Scale(kFixedHalf, 3 * kFixedOne), 5, 30, 150}};
    for (const Case& c : cases) {
        sys::DrawObject out = TransformRegion(square, nullptr, nullptr, c.t.forward, c.t.inverse);
        ASSERT_NE(out, 0u);
        const ShortRect b = BoxOf(out);
        EXPECT_EQ(b.right - b.left, c.width);
        EXPECT_EQ(b.bottom - b.top, c.height);
        EXPECT_EQ(PixelsOf(out).size(), c.pixels);
        sys::DeleteDrawingObject(out);
    }
    sys::DeleteDrawingObject(square);
}

TEST_F(RegionTransform, QuarterTurnCarriesEveryPixel) {
    // An L: under h' = v, v' = -h each pixel (x, y) lands on (y, -1 - x).
    sys::DrawRect rects[] = {{0, 0, 3, 8}, {3, 5, 9, 8}};
    sys::DrawObject ell = sys::NewRegionFromRects(rects, 2);
    const Transforms t = Rotation(90);
    sys::DrawObject out = TransformRegion(ell, nullptr, nullptr, t.forward, t.inverse);
    std::set<std::pair<int, int>> expected;
    for (auto [x, y] : PixelsOf(ell)) expected.insert({y, -1 - x});
    EXPECT_EQ(PixelsOf(out), expected);
    sys::DeleteDrawingObject(out);
    // The clip limits the destination; a clip that misses leaves nothing.
    const ShortRect clip{0, -9, 8, -5};
    out = TransformRegion(ell, nullptr, &clip, t.forward, t.inverse);
    for (auto [x, y] : PixelsOf(out)) EXPECT_TRUE(x >= 0 && x < 8 && y >= -9 && y < -5);
    EXPECT_FALSE(PixelsOf(out).empty());
    sys::DeleteDrawingObject(out);
    const ShortRect away{100, 100, 110, 110};
    out = TransformRegion(ell, nullptr, &away, t.forward, t.inverse);
    EXPECT_TRUE(IsRegionEmpty(out));
    sys::DeleteDrawingObject(out);
    sys::DeleteDrawingObject(ell);
    sys::DrawObject empty = sys::NewRectRegion(0, 0, 0, 0);
    out = TransformRegion(empty, nullptr, nullptr, t.forward, t.inverse);
    EXPECT_TRUE(IsRegionEmpty(out));
    sys::DeleteDrawingObject(out);
    sys::DeleteDrawingObject(empty);
}

// The destination pixels whose centres the inverse walk (start at the first
// pixel centre, steps from the corners) puts inside the source region,
// visited one by one.
std::set<std::pair<int, int>> WalkPixelByPixel(sys::DrawObject region, const Transforms& t) {
    const ShortRect s = BoxOf(region);
    FixedRect f;
    GetTransformedRectBounds(&f, Pt(s.top), Pt(s.left), Pt(s.bottom), Pt(s.right), &t.forward);
    ShortRect d;
    RoundFixedRectToShort(f, d);
    const int w = d.right - d.left, h = d.bottom - d.top;
    const FixedPoint o = TransformPoint(Pt(d.top), Pt(d.left), &t.inverse);
    const FixedPoint r = TransformPoint(Pt(d.top), Pt(d.right), &t.inverse);
    const FixedPoint b = TransformPoint(Pt(d.bottom), Pt(d.left), &t.inverse);
    const FixedPoint c = TransformPoint(Pt(d.top) + kFixedHalf, Pt(d.left) + kFixedHalf, &t.inverse);
    const std::int64_t colH = FixedDivide(r.h - o.h, Pt(w)), colV = FixedDivide(r.v - o.v, Pt(w));
    const std::int64_t rowH = FixedDivide(b.h - o.h, Pt(h)), rowV = FixedDivide(b.v - o.v, Pt(h));
    std::set<std::pair<int, int>> out;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const int x = int((c.h + i * colH + j * rowH) >> 16), y = int((c.v + i * colV + j * rowV) >> 16);
            if (sys::PointInRegion(region, x, y)) out.insert({d.left + i, d.top + j});
        }
    return out;
}

TEST_F(RegionTransform, RowsFromRectanglesMatchAPixelWalk) {
    // A ring with a notch and a detached block, under turns, shears, flips and scales.
    sys::DrawRect rects[] = {{0, 0, 40, 6}, {0, 6, 6, 30}, {30, 6, 40, 30}, {0, 30, 18, 36}, {22, 30, 40, 36},
                             {50, 10, 57, 13}};
    sys::DrawObject shape = sys::NewRegionFromRects(rects, std::size(rects));
    std::vector<Transforms> cases;
    for (int degrees : {0, 17, 45, 90, 133, 180, 251, 300}) cases.push_back(Rotation(degrees));
    cases.push_back(Scale(-kFixedOne, kFixedOne));
    cases.push_back(Scale(3 * kFixedOne, kFixedHalf + 3));
    Transforms shear;
    MakeSkewTransform(30 * kFixedOne, 0, &shear.forward);
    InvertTransform(&shear.forward, &shear.inverse);
    cases.push_back(shear);
    for (const Transforms& t : cases) {
        sys::DrawObject out = TransformRegion(shape, nullptr, nullptr, t.forward, t.inverse);
        EXPECT_EQ(PixelsOf(out), WalkPixelByPixel(shape, t)) << t.forward.a << " " << t.forward.b << " "
                                                             << t.forward.c;
        sys::DeleteDrawingObject(out);
    }
    sys::DeleteDrawingObject(shape);
}

TEST_F(RegionTransform, NoRegionWhenTheRowBufferCannotGrow) {
    // A checkerboard needs more rectangles than the first 32 KB of the buffer hold.
    std::vector<sys::DrawRect> cells;
    for (int y = 0; y < 60; ++y)
        for (int x = y & 1; x < 200; x += 2) cells.push_back({x, y, x + 1, y + 1});
    sys::DrawObject board = sys::NewRegionFromRects(cells.data(), cells.size());
    Transforms t;
    MakeTranslateTransform(Pt(3), Pt(2), &t.forward);
    InvertTransform(&t.forward, &t.inverse);
    sys::DrawObject whole = TransformRegion(board, nullptr, nullptr, t.forward, t.inverse);
    ASSERT_EQ(PixelsOf(whole).size(), cells.size());
    int failures = 0;
    for (int n = 0; n < 8; ++n) {
        FailAllocationsAfter(n);
        sys::DrawObject out = TransformRegion(board, nullptr, nullptr, t.forward, t.inverse);
        StopFailingAllocations();
        if (!out) {
            ++failures;
            continue;
        }
        EXPECT_TRUE(sys::RegionsEqual(out, whole)) << "rows collected so far passed for the whole after " << n;
        sys::DeleteDrawingObject(out);
    }
    EXPECT_GT(failures, 1);
    sys::DeleteDrawingObject(whole);
    sys::DeleteDrawingObject(board);
}

class TransformPixelsTest : public PortTest {};

std::uint32_t ReadValue(const TestMap& map, int x, int y, int depth) {
    const std::uint8_t* row = map.bits + y * map.stride;
    if (depth <= 8) return map.Value(x, y);
    std::uint32_t v = 0;
    for (int k = 0; k < depth / 8; ++k) v |= std::uint32_t(row[depth / 8 * x + k]) << (8 * k);
    return v;
}

TEST_F(TransformPixelsTest, RefusesDepthsItCannotCopy) {
    TestMap two(8, 8, 2), eight(8, 8, 8), four(8, 8, 4);
    const Transforms t = Scale(kFixedOne, kFixedOne);
    EXPECT_EQ(TransformPixels(two.bits, two.map, two.bits, two.map, nullptr, nullptr, nullptr, t.forward, t.inverse, 0),
              kPixelsUnsupportedDepth);
    EXPECT_EQ(TransformPixels(eight.bits, eight.map, four.bits, four.map, nullptr, nullptr, nullptr, t.forward,
                              t.inverse, 0),
              kPixelsUnsupportedDepth);
    const ShortRect empty{3, 3, 3, 8};
    EXPECT_EQ(TransformPixels(eight.bits, eight.map, eight.bits, eight.map, &empty, nullptr, nullptr, t.forward,
                              t.inverse, 0),
              kPixelsNothingToDo);
}

TEST_F(TransformPixelsTest, NearestNeighbourCopyAtEveryDepth) {
    // A 4 x 2 source scaled by 2 into an 8 x 4 destination, at each depth.
    for (int depth : {1, 4, 8, 16, 24, 32}) {
        TestMap from(4, 2, depth), to(8, 4, depth);
        std::memset(to.bits, 0, size_t(to.stride) * 4);
        const std::uint32_t mask = depth == 32 ? 0xFFFFFFu : (1u << std::min(depth, 24)) - 1;
        auto value = [&](int x, int y) { return std::uint32_t(x + 1 + 4 * y) * 0x010101u & mask; };
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x) {
                std::uint8_t* row = from.bits + y * from.stride;
                const std::uint32_t v = value(x, y);
                if (depth == 1) row[x >> 3] = std::uint8_t((row[x >> 3] & ~(0x80 >> x)) | ((v & 1) << (7 - x)));
                else if (depth == 4) row[x >> 1] = std::uint8_t((x & 1) ? (row[x >> 1] & 0xF0) | v : (row[x >> 1] & 0x0F) | (v << 4));
                else
                    for (int k = 0; k < depth / 8; ++k) row[depth / 8 * x + k] = std::uint8_t(v >> (8 * k));
            }
        const Transforms t = Scale(2 * kFixedOne, 2 * kFixedOne);
        sys::DrawObject covered = sys::NewRectRegion(0, 0, 0, 0);
        ASSERT_EQ(TransformPixels(from.bits, from.map, to.bits, to.map, nullptr, nullptr, nullptr, t.forward, t.inverse,
                                  covered),
                  kPixelsDone)
            << depth;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x)
                EXPECT_EQ(ReadValue(to, x, y, depth) & mask, value(x / 2, y / 2)) << depth << " at " << x << "," << y;
        EXPECT_EQ(BoxOf(covered), (ShortRect{0, 0, 8, 4}));
        sys::DeleteDrawingObject(covered);
    }
}

TEST_F(TransformPixelsTest, OneBitSpanKeepsTheBitsAroundIt) {
    TestMap from(2, 1, 1), to(16, 1, 1);
    from.bits[0] = 0x00;        // two clear pixels
    to.bits[0] = to.bits[1] = 0xFF;
    Transforms t;
    MakeTranslateTransform(Pt(5), 0, &t.forward);
    InvertTransform(&t.forward, &t.inverse);
    ASSERT_EQ(TransformPixels(from.bits, from.map, to.bits, to.map, nullptr, nullptr, nullptr, t.forward, t.inverse, 0),
              kPixelsDone);
    EXPECT_EQ(to.bits[0], 0xF9);  // bits 5 and 6 cleared, MSB first
    EXPECT_EQ(to.bits[1], 0xFF);
}

}  // namespace
