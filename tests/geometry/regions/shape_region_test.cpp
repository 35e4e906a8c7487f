#include <gtest/gtest.h>

#include <deque>
#include <tuple>

#include "../../platform/port_fixture.h"
#include "geometry/regions/shape_region.h"
#include "geometry/stroke/path_offset.h"
#include "platform/graphics_port.h"
#include "platform/offscreen.h"
#include "region_test_support.h"

namespace {

struct ShapeRegions : ::testing::Test {
    void SetUp() override { StopFailingAllocations(); }
    void TearDown() override {
        for (ShapeRegion& s : made) DisposeShapeRegion(&s);
        StopFailingAllocations();
    }
    ShapeRegion Keep(ShapeRegion s) {
        made.push_back(s);
        return s;
    }
    ShapeRegion* Region(int l, int t, int r, int b) {
        made.push_back(NewRectShapeRegion(ShortRect{std::int16_t(l), std::int16_t(t), std::int16_t(r), std::int16_t(b)},
                                          kWantSystemRegion));
        return &made.back();
    }
    ShapeRegion* Path(Handle path) {
        made.push_back(ShapeRegion{kShapeRegionPath, 0, path});
        return &made.back();
    }
    std::deque<ShapeRegion> made;
};

TEST_F(ShapeRegions, NewValuesTakeTheFirstRequestedKindOnly) {
    struct Case {
        std::uint16_t flags;
        std::uint16_t kind;
    } cases[] = {{0, kShapeRegionNone},  {1, kShapeRegionSystem}, {2, kShapeRegionPath}, {3, kShapeRegionSystem},
                 {4, kShapeRegionMask},  {6, kShapeRegionPath},   {0x80, kShapeRegionNone}};
    for (const Case& c : cases) {
        ShapeRegion s = Keep(NewShapeRegion(c.flags));
        EXPECT_EQ(s.kind, c.kind) << c.flags;
        EXPECT_TRUE(IsShapeRegionEmpty(s)) << c.flags;
    }
    // The path asked for is the only kind tried: no memory gives kind 0.
    FailAllocationsAfter(0);
    EXPECT_EQ(NewShapeRegion(kWantPath | kWantMask).kind, kShapeRegionNone);
    StopFailingAllocations();
}

TEST_F(ShapeRegions, RectangleMaskCoversExactlyItsRectangle) {
    ShapeRegion mask = Keep(NewRectShapeRegion(ShortRect{3, 4, 19, 12}, kWantMask));
    ASSERT_EQ(mask.kind, kShapeRegionMask);
    ShortRect bounds{};
    EXPECT_TRUE(GetShapeRegionBounds(mask, &bounds));
    EXPECT_EQ(bounds, (ShortRect{3, 4, 19, 12}));
    EXPECT_FALSE(IsShapeRegionEmpty(mask));
    EXPECT_TRUE(MaskBit(mask, 3, 4));
    EXPECT_TRUE(MaskBit(mask, 18, 11));
    EXPECT_TRUE(IsShapeRegionEmpty(Keep(NewRectShapeRegion(ShortRect{5, 5, 5, 9}, kWantMask))));
    // Points are never inside a mask; rectangles are compared with its bounds only.
    EXPECT_FALSE(ShapeRegionContainsPoint(Pt(8), Pt(8), mask));
    EXPECT_TRUE(ShapeRegionIntersectsShortRect(ShortRect{18, 11, 30, 30}, mask));
    EXPECT_FALSE(ShapeRegionIntersectsShortRect(ShortRect{19, 0, 30, 30}, mask));
}

TEST_F(ShapeRegions, RegionCombinationsAnswerByResultKind) {
    ShapeRegion* a = Region(0, 0, 10, 10);
    ShapeRegion* result = Region(0, 0, 0, 0);
    struct Case {
        bool (*op)(ShapeRegion*, ShapeRegion*, ShapeRegion*);
        ShortRect b;
        bool answer;
        ShortRect box;
    } cases[] = {
        {ShapeRegionSubtract, {0, 0, 10, 10}, false, {0, 0, 0, 0}},      // equal: exists, empty
        {ShapeRegionSubtract, {5, 0, 10, 10}, true, {0, 0, 5, 10}},      // simple
        {ShapeRegionSubtract, {3, 3, 6, 6}, true, {0, 0, 10, 10}},       // complex
        {ShapeRegionIntersect, {20, 20, 30, 30}, false, {0, 0, 0, 0}},
        {ShapeRegionUnion, {10, 0, 20, 10}, true, {0, 0, 20, 10}},
        {ShapeRegionExclusiveOr, {0, 0, 10, 10}, false, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        ShapeRegion* b = Region(c.b.left, c.b.top, c.b.right, c.b.bottom);
        EXPECT_EQ(c.op(a, b, result), c.answer);
        EXPECT_EQ(result->kind, kShapeRegionSystem);
        EXPECT_EQ(BoxOf(result->handle), c.box);
    }
}

TEST_F(ShapeRegions, FailedRegionCombinationLeavesNoResult) {
    ShapeRegion* a = Region(0, 0, 10, 10);
    ShapeRegion* b = Region(2, 2, 4, 4);
    ShapeRegion stale = NewShapeRegion(kWantSystemRegion);
    sys::DeleteDrawingObject(stale.handle);  // the system no longer knows it
    EXPECT_FALSE(ShapeRegionUnion(a, b, &stale));
    EXPECT_EQ(stale.kind, kShapeRegionNone);
    EXPECT_FALSE(ShapeRegionUnion(a, b, &stale));  // unusable until made again
}

TEST_F(ShapeRegions, MixedKindsAreRefused) {
    ShapeRegion* region = Region(0, 0, 10, 10);
    ShapeRegion* regionResult = Region(1, 1, 2, 2);
    ShapeRegion* path = Path(NewRectPath(FixedRect{0, 0, Pt(10), Pt(10)}));
    ShapeRegion* pathResult = Path(NewEmptyPath());
    const std::vector<std::uint8_t> before = PathBytes(path->handle);
    EXPECT_FALSE(ShapeRegionUnion(region, path, regionResult));
    EXPECT_FALSE(ShapeRegionSubtract(region, regionResult, pathResult));
    EXPECT_FALSE(ShapeRegionIntersect(path, region, pathResult));
    EXPECT_FALSE(ShapeRegionExclusiveOr(path, pathResult, regionResult));
    EXPECT_FALSE(ShapeRegionsEqual(*region, *path));
    EXPECT_EQ(BoxOf(regionResult->handle), (ShortRect{1, 1, 2, 2}));
    EXPECT_EQ(PathBytes(path->handle), before);
    EXPECT_TRUE(IsPathEmpty(&pathResult->handle));
}

TEST_F(ShapeRegions, PathIntersectionWithoutResultOnlyTests) {
    ShapeRegion* a = Path(NewRectPath(FixedRect{0, 0, Pt(10), Pt(10)}));
    ShapeRegion* b = Path(PolygonPath({{P(5, 5), P(5, 20), P(20, 20), P(20, 5), P(5, 5)}}));
    ShapeRegion* far = Path(NewRectPath(FixedRect{Pt(50), Pt(50), Pt(60), Pt(60)}));
    EXPECT_TRUE(ShapeRegionIntersect(a, b, nullptr));  // the clipping engine keeps its tables from here on
    const std::int32_t handles = CountLiveHandles();
    EXPECT_TRUE(ShapeRegionIntersect(a, b, nullptr));
    EXPECT_FALSE(ShapeRegionIntersect(a, far, nullptr));
    EXPECT_EQ(CountLiveHandles(), handles);
    EXPECT_FALSE(ShapeRegionUnion(a, b, nullptr));  // only intersection tests without a result
}

class MaskSubtraction : public PortTest {};

TEST_F(MaskSubtraction, ClearsWhatTheSecondOperandCovers) {
    ShapeRegion a = NewRectShapeRegion(ShortRect{0, 0, 32, 8}, kWantMask);
    ShapeRegion region = NewRectShapeRegion(ShortRect{2, 1, 6, 3}, kWantSystemRegion);
    ShapeRegion mask = NewRectShapeRegion(ShortRect{20, 4, 24, 8}, kWantMask);
    ShapeRegion path = NewRectShapeRegion(ShortRect{0, 0, 4, 4}, kWantPath);
    ASSERT_EQ(a.kind, kShapeRegionMask);
    ASSERT_TRUE(SelectOffscreenBuffer(a.handle));
    EXPECT_TRUE(ShapeRegionSubtract(&a, &region, nullptr));
    EXPECT_TRUE(ShapeRegionSubtract(&a, &mask, nullptr));
    EXPECT_FALSE(ShapeRegionSubtract(&a, &path, nullptr));  // a path cannot be painted out of a mask
    UnlockOffscreenBuffer(a.handle);
    SetPortPixelMap(&surface->map);
    for (auto [x, y, set] : std::vector<std::tuple<int, int, bool>>{
             {1, 1, true}, {2, 1, false}, {5, 2, false}, {6, 2, true}, {19, 5, true}, {20, 4, false}, {23, 7, false}, {24, 7, true}, {0, 0, true}})
        EXPECT_EQ(MaskBit(a, x, y), set) << x << "," << y;
    // The other combinations do nothing for a mask.
    EXPECT_FALSE(ShapeRegionUnion(&a, &mask, &a));
    EXPECT_FALSE(ShapeRegionIntersect(&a, &mask, &a));
    EXPECT_TRUE(MaskBit(a, 0, 0));
    for (ShapeRegion* s : {&a, &region, &mask, &path}) DisposeShapeRegion(s);
}

TEST_F(MaskSubtraction, InvertingAMaskInvertsItsSetPixels) {
    ShapeRegion mask = NewRectShapeRegion(ShortRect{4, 4, 20, 10}, kWantMask);
    ShapeRegion hole = NewRectShapeRegion(ShortRect{4, 4, 8, 10}, kWantSystemRegion);
    SelectOffscreenBuffer(mask.handle);
    ShapeRegionSubtract(&mask, &hole, nullptr);
    UnlockOffscreenBuffer(mask.handle);
    SetPortPixelMap(&surface->map);
    InvertShapeRegion(mask);
    EXPECT_EQ(Pixel(5, 5), 0xFFFFFFu);  // a clear bit leaves the port alone
    EXPECT_EQ(Pixel(8, 5), 0x000000u);
    EXPECT_EQ(Pixel(19, 9), 0x000000u);
    EXPECT_EQ(Pixel(20, 9), 0xFFFFFFu);
    DisposeShapeRegion(&mask);
    DisposeShapeRegion(&hole);
}

TEST_F(ShapeRegions, QueriesByKind) {
    Handle oneEmptySubPath = NewEmptyPath();
    PathAddSubPath(oneEmptySubPath, 0);
    EXPECT_TRUE(IsShapeRegionEmpty(*Path(oneEmptySubPath)));
    EXPECT_TRUE(IsShapeRegionEmpty(ShapeRegion{}));
    ShapeRegion* triangle = Path(PolygonPath({{P(10, 10), P(10, 20), P(20, 20), P(10, 10)}}));
    EXPECT_FALSE(IsShapeRegionRectangular(*triangle));
    EXPECT_TRUE(IsShapeRegionRectangular(*Region(0, 0, 4, 4)));
    ShortRect bounds{};
    EXPECT_TRUE(GetShapeRegionBounds(*triangle, &bounds));
    EXPECT_EQ(bounds, (ShortRect{10, 10, 20, 20}));
    Handle curved = NewEmptyPath();
    AddBezierSubPath(curved, {P(10, 10), P(10, 10), P(10, 20), P(20, 20), P(20, 20), P(20, 20)}, false);
    UpdatePathBounds(curved);
    EXPECT_TRUE(GetShapeRegionBounds(*Path(curved), &bounds));
    EXPECT_EQ(bounds, (ShortRect{9, 9, 21, 21}));
    ShortRect untouched{1, 2, 3, 4};
    EXPECT_FALSE(GetShapeRegionBounds(ShapeRegion{}, &untouched));
    EXPECT_EQ(untouched, (ShortRect{1, 2, 3, 4}));
    EXPECT_TRUE(ShapeRegionContainsPoint(P(12, 18).v, P(12, 18).h, *triangle));
    EXPECT_TRUE(ShapeRegionContainsPoint(Pt(2), Pt(3), *Region(0, 0, 4, 4)));
    EXPECT_FALSE(ShapeRegionContainsPoint(Pt(2), Pt(3), ShapeRegion{}));
}

TEST_F(ShapeRegions, DamagedPathIsAnUnusableResult) {
    ShapeRegion* path = Path(NewRectPath(FixedRect{0, 0, Pt(10), Pt(10)}));
    EXPECT_FALSE(IsShapeRegionInvalid(path));
    PathOffsets(PathData(path->handle))[0] = 0x7FFFFF00;
    EXPECT_TRUE(IsShapeRegionInvalid(path));
    PathOffsets(PathData(path->handle))[0] = 24;
    ShapeRegion none;
    EXPECT_TRUE(IsShapeRegionInvalid(&none));
    EXPECT_FALSE(IsShapeRegionInvalid(Region(0, 0, 1, 1)));
}

TEST_F(ShapeRegions, ScalingKeepsTheViewOriginInPlace) {
    ShapeRegion* region = Region(1, 1, 11, 11);
    ScaleShapeRegion(*region, 2 * kFixedOne);
    EXPECT_EQ(BoxOf(region->handle), (ShortRect{1, 1, 21, 21}));
    ScaleShapeRegion(*region, kFixedHalf);
    EXPECT_EQ(BoxOf(region->handle), (ShortRect{1, 1, 11, 11}));
    ShapeRegion* path = Path(PolygonPath({{P(1, 1), P(1, 5), P(9, 5), P(1, 1)}}));
    const std::vector<std::uint8_t> before = PathBytes(path->handle);
    ScaleShapeRegion(*path, kFixedOne);
    EXPECT_EQ(PathBytes(path->handle), before);
    ScaleShapeRegion(*path, 3 * kFixedOne);
    FixedRect b;
    GetPathBounds(path->handle, &b);
    EXPECT_EQ(b, (FixedRect{Pt(1), Pt(1), Pt(25), Pt(13)}));
}

TEST_F(ShapeRegions, InsetShrinksRegionsAndPathsBeyondTheTolerance) {
    ShapeRegion* region = Region(0, 0, 20, 10);
    ShapeRegionInset(*region, 2, 0);
    EXPECT_EQ(BoxOf(region->handle), (ShortRect{2, 2, 18, 8}));
    ShapeRegionInsetFixed(*region, -kFixedOne - 0x4000, 0);  // rounds to one pixel out
    EXPECT_EQ(BoxOf(region->handle), (ShortRect{1, 1, 19, 9}));
    ShapeRegion* path = Path(NewRectPath(FixedRect{0, 0, Pt(10), Pt(20)}));
    const std::vector<std::uint8_t> before = PathBytes(path->handle);
    ShapeRegionInset(*path, 0, 0);
    ShapeRegionInsetFixed(*path, 16, 0);
    EXPECT_EQ(PathBytes(path->handle), before);
    ShapeRegionInset(*path, 2, 0);
    ShortRect b{};
    GetShapeRegionBounds(*path, &b);
    EXPECT_EQ(b, (ShortRect{2, 2, 18, 8}));
}

// Older documents offset polygons contour by contour only when asked for
// the exact offset; otherwise contours whose offsets meet go through the
// swept band. The option word of both insets is that choice.
TEST_F(ShapeRegions, InsetOptionWordIsTheExactOffsetOfOlderDocuments) {
    FileVersionScope older(9);
    auto twoTriangles = [] {
        return PolygonPath({{P(0, 0), P(20, 10), P(0, 20), P(0, 0)}, {P(0, 23), P(20, 33), P(0, 43), P(0, 23)}});
    };
    for (std::uint16_t exact : {0, 1}) {
        Handle expected = twoTriangles();
        ASSERT_EQ(PathOffset(expected, -Pt(3), exact != 0, 0, false), 0);
        ShapeRegion* fixed = Path(twoTriangles());
        ShapeRegionInsetFixed(*fixed, -Pt(3), exact);
        ShapeRegion* whole = Path(twoTriangles());
        ShapeRegionInset(*whole, -3, exact);
        EXPECT_EQ(PathBytes(fixed->handle), PathBytes(expected)) << "exact " << exact;
        EXPECT_EQ(PathBytes(whole->handle), PathBytes(expected)) << "exact " << exact;
        DisposeHandleAndClear(&expected);
    }
    ShapeRegion* swept = Path(twoTriangles());
    ShapeRegion* exact = Path(twoTriangles());
    ShapeRegionInset(*swept, -3, 0);
    ShapeRegionInset(*exact, -3, 1);
    EXPECT_NE(PathBytes(swept->handle), PathBytes(exact->handle));
}

TEST_F(ShapeRegions, OffsetMovesAMaskWithoutTouchingItsPixels) {
    ShapeRegion mask = Keep(NewRectShapeRegion(ShortRect{0, 0, 16, 4}, kWantMask));
    ShapeRegionOffset(mask, 10, -3);
    ShortRect b{};
    GetShapeRegionBounds(mask, &b);
    EXPECT_EQ(b, (ShortRect{10, -3, 26, 1}));
    EXPECT_TRUE(MaskBit(mask, 10, -3));
    ShapeRegion* path = Path(NewRectPath(FixedRect{0, 0, Pt(4), Pt(4)}));
    ShapeRegionOffset(*path, 2, 3);
    GetShapeRegionBounds(*path, &b);
    EXPECT_EQ(b, (ShortRect{2, 3, 6, 7}));
}

TEST_F(ShapeRegions, TransformedRegionsAndTheirFailures) {
    ShapeRegion* square = Region(0, 0, 10, 10);
    TransformRecord t;
    MakeRotateTransform(90 * kFixedOne, &t);
    ShapeRegion turned = Keep(TransformShapeRegion(*square, t));
    ASSERT_EQ(turned.kind, kShapeRegionSystem);
    ShortRect box = BoxOf(turned.handle);
    EXPECT_EQ(box.right - box.left, 10);
    EXPECT_EQ(box.bottom - box.top, 10);
    EXPECT_EQ(PixelsOf(turned.handle).size(), 100u);
    MakeScaleTransform(2 * kFixedOne, 2 * kFixedOne, &t);
    EXPECT_EQ(BoxOf(Keep(TransformShapeRegion(*square, t)).handle), (ShortRect{0, 0, 20, 20}));
    MakeScaleTransform(0, kFixedOne, &t);  // no inverse
    EXPECT_EQ(TransformShapeRegion(*square, t).kind, kShapeRegionNone);
    MakeScaleTransform(2 * kFixedOne, 2 * kFixedOne, &t);
    EXPECT_EQ(TransformShapeRegion(Keep(NewRectShapeRegion(ShortRect{0, 0, 4, 4}, kWantMask)), t).kind,
              kShapeRegionNone);
    ShapeRegion* path = Path(NewRectPath(FixedRect{0, 0, Pt(4), Pt(4)}));
    ShapeRegion scaled = Keep(TransformShapeRegion(*path, t));
    ASSERT_EQ(scaled.kind, kShapeRegionPath);
    EXPECT_NE(scaled.handle, path->handle);
    ShortRect b{};
    GetShapeRegionBounds(scaled, &b);
    EXPECT_EQ(b, (ShortRect{0, 0, 8, 8}));
}

TEST_F(ShapeRegions, CopiesAreOwnedAndDisposalAlwaysEndsInKindZero) {
    ShapeRegion* region = Region(0, 0, 5, 5);
    ShapeRegion borrowed = *region;
    ReplaceShapeRegionWithCopy(&borrowed);
    ASSERT_EQ(borrowed.kind, kShapeRegionSystem);
    EXPECT_NE(borrowed.handle, region->handle);
    EXPECT_TRUE(ShapeRegionsEqual(borrowed, *region));
    DisposeShapeRegion(&borrowed);
    EXPECT_EQ(borrowed.kind, kShapeRegionNone);
    EXPECT_EQ(borrowed.handle, 0u);
    EXPECT_FALSE(IsRegionEmpty(region->handle));  // the owner's region lives on
    DisposeShapeRegion(&borrowed);
    EXPECT_EQ(borrowed.kind, kShapeRegionNone);

    ShapeRegion mask = Keep(NewRectShapeRegion(ShortRect{0, 0, 16, 2}, kWantMask));
    ShapeRegion copy = Keep(DuplicateShapeRegion(mask));
    ASSERT_EQ(copy.kind, kShapeRegionMask);
    EXPECT_TRUE(MaskBit(copy, 15, 1));

    Handle path = NewRectPath(FixedRect{0, 0, Pt(4), Pt(4)});
    ShapeRegion fromPath = ShapeRegionFromPath(path);
    FailAllocationsAfter(0);
    ReplaceShapeRegionWithCopy(&fromPath);
    StopFailingAllocations();
    EXPECT_EQ(fromPath.kind, kShapeRegionNone);
    EXPECT_FALSE(IsPathEmpty(&path));
    FreeHandle(path);
}

}  // namespace
