#include <gtest/gtest.h>

#include <cmath>

#include "../../platform/port_fixture.h"
#include "geometry/items/fixed_geometry.h"
#include "geometry/regions/mask_tracing.h"
#include "geometry/regions/path_regions.h"
#include "geometry/regions/polygon_regions.h"
#include "region_test_support.h"

namespace {

// The pixels of the port surface that a drawing painted black.
std::set<std::pair<int, int>> BlackPixels(const TestMap& map) {
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if (map.Pixel(x, y) == 0) out.insert({x, y});
    return out;
}

class PathRegions : public PortTest {};

TEST_F(PathRegions, RectanglePathTakesEachEdgeToTheNearestPixel) {
    Handle path = NewRectPath(FixedRect{P(10.4, 0).v, P(0, 20.6).h, P(30.5, 0).v, Pt(40)});
    sys::DrawObject region = ConvertPathToRegion(path, nullptr, false);
    EXPECT_EQ(BoxOf(region), (ShortRect{21, 10, 40, 31}));
    EXPECT_EQ(sys::RegionRectangles(region).size(), 1u);
    sys::DeleteDrawingObject(region);
    FreeHandle(path);
    sys::DrawObject none = ConvertPathToRegion(kNoHandle, nullptr, false);
    ASSERT_NE(none, 0u);
    EXPECT_TRUE(IsRegionEmpty(none));
    sys::DeleteDrawingObject(none);
}

TEST_F(PathRegions, RegionCoversThePixelsTheFillPaints) {
    // A star with a square hole, even-odd, and a curved blob: the region and
    // the poly-polygon fill of the same path must agree pixel for pixel.
    Handle star = PolygonPath({{P(2, 30), P(60, 50), P(22, 4), P(22, 58), P(60, 10), P(2, 30)},
                               {P(26, 26), P(26, 34), P(34, 34), P(34, 26), P(26, 26)}});
    Handle blob = NewEmptyPath();
    AddBezierSubPath(blob, {P(5, 5), P(5, 5), P(5, 40), P(50, 60), P(50, 60), P(50, 60)}, false);
    UpdatePathBounds(blob);
    for (Handle path : {star, blob}) {
        surface->Fill(0xFFFFFF);
        sys::SelectDrawingObject(port.dc, sys::GetStockDrawingObject(sys::kStockNullPen));
        sys::SelectDrawingObject(port.dc, sys::GetStockDrawingObject(sys::kStockBlackBrush));
        sys::SetPolyFillMode(port.dc, sys::kFillAlternate);
        Handle flat = path;
        ASSERT_EQ(CloneHandleInPlace(&flat), kMemoryOk);
        ASSERT_TRUE(DrawPathPolyPolygon(flat));
        sys::DrawObject region = ConvertPathToRegion(path, nullptr, false);
        const auto painted = BlackPixels(*surface);
        EXPECT_GT(painted.size(), 200u);
        EXPECT_EQ(PixelsOf(region), painted);
        sys::DeleteDrawingObject(region);
        FreeHandle(flat);
        FreeHandle(path);
    }
    Handle empty = NewEmptyPath();
    EXPECT_FALSE(DrawPathPolyPolygon(empty));
    FreeHandle(empty);
}

TEST_F(PathRegions, TransformAndViewScaleApplyInOrder) {
    ViewScaleScope view(2 * kFixedOne);
    Handle path = NewRectPath(FixedRect{Pt(1), Pt(1), Pt(11), Pt(6)});
    TransformRecord move;
    MakeTranslateTransform(Pt(4), 0, &move);
    struct Case {
        const TransformRecord* transform;
        bool view;
        ShortRect box;
    } cases[] = {{nullptr, false, {1, 1, 6, 11}},
                 {&move, false, {5, 1, 10, 11}},
                 {nullptr, true, {1, 1, 11, 21}},
                 {&move, true, {9, 1, 19, 21}}};  // moved first, then scaled about (1, 1)
    for (const Case& c : cases) {
        sys::DrawObject region = ConvertPathToRegion(path, c.transform, c.view);
        EXPECT_EQ(BoxOf(region), c.box);
        sys::DeleteDrawingObject(region);
    }
    FreeHandle(path);
}

TEST_F(PathRegions, NoRegionWhenTheWorkHandleCannotGrow) {
    // A polygon of 2,000 points needs the work handle to grow past its first
    // block; whatever allocation fails, the answer is the whole region or none.
    Handle path = NewEmptyPath();
    const std::int16_t sp = PathAddSubPath(path, 0);
    for (int i = 0; i < 2000; ++i) {
        const double a = i * 2 * M_PI / 2000;
        PathInsertPoint(path, sp, -1, 0, 0, 0, P(30 + 25 * std::sin(a), 0).v, P(0, 30 + 25 * std::cos(a)).h, 0, 0);
    }
    const FixedPoint first = PathGetPoint(path, sp, 0);
    PathInsertPoint(path, sp, -1, 0, 0, 0, first.v, first.h, 0, 0);
    UpdatePathBounds(path);
    sys::DrawObject whole = ConvertPathToRegion(path, nullptr, false);
    ASSERT_FALSE(IsRegionEmpty(whole));
    int failures = 0;
    for (int n = 0; n < 12; ++n) {
        FailAllocationsAfter(n);
        sys::DrawObject region = ConvertPathToRegion(path, nullptr, false);
        StopFailingAllocations();
        if (!region) {
            ++failures;
            continue;
        }
        EXPECT_TRUE(sys::RegionsEqual(region, whole)) << "a part passed for the whole after " << n;
        sys::DeleteDrawingObject(region);
    }
    EXPECT_GT(failures, 1);
    sys::DeleteDrawingObject(whole);
    FreeHandle(path);
}

TEST_F(PathRegions, RegionListHoldsOneClippedRegion) {
    // Two overlapping squares, not flagged simple: normalised even-odd, the
    // overlap is a hole.
    Handle path = PolygonPath({{P(0, 0), P(0, 20), P(20, 20), P(20, 0), P(0, 0)},
                               {P(10, 10), P(10, 30), P(30, 30), P(30, 10), P(10, 10)}});
    sys::DrawObject clip = sys::NewRectRegion(0, 0, 25, 25);
    RegionList list = PathToRegionList(path, nullptr, false, clip);
    ASSERT_NE(list, kNoHandle);
    const auto* entries = DerefHandleAs<std::uint32_t>(list);
    ASSERT_NE(entries[0], 0u);
    EXPECT_EQ(entries[1], 0u);
    EXPECT_EQ(BoxOf(entries[0]), (ShortRect{0, 0, 25, 25}));
    EXPECT_FALSE(sys::PointInRegion(entries[0], 15, 15));
    EXPECT_TRUE(sys::PointInRegion(entries[0], 5, 5));
    EXPECT_TRUE(sys::PointInRegion(entries[0], 22, 22));
    PaintRegionList(list);
    EXPECT_EQ(Pixel(5, 5), 0u);
    DisposeRegionList(&list);
    EXPECT_EQ(list, kNoHandle);
    Handle empty = NewEmptyPath();
    EXPECT_EQ(PathToRegionList(empty, nullptr, false, 0), kNoHandle);
    FreeHandle(empty);
    FreeHandle(path);
    sys::DeleteDrawingObject(clip);
}

TEST_F(PathRegions, MaskBoundsAreGrownAndWidenedToSixteen) {
    Handle path = PolygonPath({{P(10, 10), P(10, 30), P(20, 30), P(10, 10)}});
    Handle mask = PathToMask(path, nullptr, false, false);
    ASSERT_NE(mask, kNoHandle);
    const ShapeRegion value{kShapeRegionMask, 0, mask};
    ShortRect b{};
    GetShapeRegionBounds(value, &b);
    EXPECT_EQ(b, (ShortRect{8, 8, 40, 22}));
    sys::DrawObject region = ConvertPathToRegion(path, nullptr, false);
    for (int y = b.top; y < b.bottom; ++y)
        for (int x = b.left; x < b.right; ++x)
            ASSERT_EQ(MaskBit(value, x, y), sys::PointInRegion(region, x, y)) << x << "," << y;
    sys::DeleteDrawingObject(region);
    DisposeOffscreenBuffer(mask);
    Handle empty = NewEmptyPath();
    Handle none = PathToMask(empty, nullptr, false, false);
    EXPECT_TRUE(IsShapeRegionEmpty(ShapeRegion{kShapeRegionMask, 0, none}));
    DisposeOffscreenBuffer(none);
    FreeHandle(empty);
    FreeHandle(path);
}

TEST_F(PathRegions, RegionTracedIntoAPathGivesTheRegionBack) {
    // A ring, a separate block and two pixels that touch only at a corner.
    sys::DrawRect rects[] = {{10, 10, 30, 14}, {10, 14, 14, 24}, {26, 14, 30, 24}, {10, 24, 30, 28},
                             {40, 12, 44, 30}, {50, 40, 51, 41}, {51, 41, 52, 42}};
    sys::DrawObject region = sys::NewRegionFromRects(rects, std::size(rects));
    Handle path = RegionToPath(region, nullptr, false);
    ASSERT_NE(path, kNoHandle);
    EXPECT_EQ(PathData(path)->subPathCount, 5);
    sys::DrawObject back = ConvertPathToRegion(path, nullptr, false);
    EXPECT_EQ(PixelsOf(back), PixelsOf(region));
    FixedRect bounds;
    GetPathBounds(path, &bounds);
    EXPECT_EQ(bounds, (FixedRect{Pt(10), Pt(10), Pt(42), Pt(52)}));
    sys::DeleteDrawingObject(back);
    sys::DeleteDrawingObject(region);
    FreeHandle(path);
}

TEST_F(PathRegions, PolygonRecordsMakeRegionsAndPaths) {
    // A PolygonRecord: size, bounds, then {h, v} points.
    const std::int16_t words[] = {10 + 5 * 4, 2, 3, 12, 9, 2, 3, 12, 3, 12, 9, 2, 9, 2, 3};
    Handle record = AllocateHandle(sizeof words);
    std::memcpy(DerefHandle(record), words, sizeof words);
    sys::DrawObject region = MakePolygonRecordRegion(record);
    EXPECT_EQ(BoxOf(region), (ShortRect{2, 3, 12, 9}));
    sys::DeleteDrawingObject(region);
    ShapeRegion path = NewPolygonShapeRegion(record, nullptr, 0, kWantPath);
    ASSERT_EQ(path.kind, kShapeRegionPath);
    FixedRect b;
    GetPathBounds(path.handle, &b);
    EXPECT_EQ(b, (FixedRect{Pt(3), Pt(2), Pt(9), Pt(12)}));
    DisposeShapeRegion(&path);
    FreeHandle(record);

    ViewScaleScope view(2 * kFixedOne);
    Handle polygon = NewFixedPolygon(std::vector<FixedPoint>{P(1, 1), P(1, 6), P(6, 6), P(6, 1), P(1, 1)}.data(), 5);
    ShapeRegion mapped = NewFixedPolygonShapeRegion(polygon, nullptr, 0, false, kWantSystemRegion | kWantViewMapping);
    ShapeRegion plain = NewFixedPolygonShapeRegion(polygon, nullptr, 0, false, kWantSystemRegion);
    EXPECT_EQ(BoxOf(mapped.handle), (ShortRect{1, 1, 11, 11}));
    EXPECT_EQ(BoxOf(plain.handle), (ShortRect{1, 1, 6, 6}));
    DisposeShapeRegion(&mapped);
    DisposeShapeRegion(&plain);
    FreeHandle(polygon);
}

}  // namespace
