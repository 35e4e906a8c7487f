// Outlines, areas and transforms in their published forms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "../geometry/path_test_support.h"
#include "geometry/paths/path_builder.h"
#include "geometry/paths/path_conversions.h"
#include "geometry/paths/path_record.h"
#include "geometry/paths/path_segments.h"
#include "plugins/published_records.h"
#include "plugins/published_shapes.h"
#include "system/draw/draw.h"

namespace {

constexpr Fixed F(int v) { return IntToFixed(v); }

void Insert(Handle path, std::int16_t sub, int at, Fixed v, Fixed h, Fixed bend = 0) {
    PathInsertPoint(path, sub, static_cast<std::int16_t>(at), 0, v - bend, h - bend, v, h, v + bend, h + bend);
}

Handle BezierPathOfTwoFigures() {
    Handle path = NewEmptyPath();
    for (int figure = 0; figure < 2; figure++) {
        const std::int16_t sub = PathAddSubPath(path, kSubPathBezier);
        const int x = figure * 100;
        for (int k = 0; k < 4; k++) Insert(path, sub, k, F(10 + (k % 2) * 40), F(x + (k / 2) * 40), F(8));
    }
    return path;
}

TEST(PublishedShapes, PolygonsAreFlattenedFiguresAndComeBackAsPaths) {
    Handle path = NewEmptyPath();
    const std::int16_t sub = PathAddSubPath(path, 0);
    const FixedPoint square[] = {{F(0), F(0)}, {F(0), F(10)}, {F(20), F(10)}, {F(20), F(0)}};
    for (int k = 0; k < 4; k++) Insert(path, sub, k, square[k].v, square[k].h);
    Handle polygon = AllocateEmptyHandle();
    ASSERT_EQ(PolygonFromPath(path, polygon), 0);
    const auto* header = DerefHandleAs<const PublishedPolygon>(polygon);
    ASSERT_EQ(header->count, 1);
    const Handle figure = *reinterpret_cast<const std::uint32_t*>(header + 1);
    const auto* f = DerefHandleAs<const PublishedSubPolygon>(figure);
    const std::int32_t points = (f->size - 18) / 8;
    EXPECT_EQ(+f->size, GetHandleSize(figure));
    EXPECT_GE(points, 4);
    EXPECT_EQ(+f->bounds[2], F(20)) << "bottom";
    EXPECT_EQ(+f->bounds[3], F(10)) << "right";
    EXPECT_EQ(+header->bounds[2], 10) << "right, in whole points";

    Handle back = NewEmptyPath();
    ASSERT_EQ(PathFromPolygon(polygon, back), 0);
    EXPECT_EQ(ValidatePathRecord(back), 0);
    EXPECT_EQ(PathData(back)->flags, 0x8020);
    EXPECT_EQ(PathSubPath(back, 0)->pointCount, points);
    EXPECT_EQ(PathGetPoint(back, 0, 2), (FixedPoint{F(20), F(10)}));
    DisposePublishedPolygon(polygon);
    FreeHandle(back);
    FreeHandle(path);
}

TEST(PublishedShapes, BadPolygonsAreRefusedAndTheDestinationKept) {
    // No figures: a 20-byte path of count 0.
    Handle polygon = AllocateHandleClear(sizeof(PublishedPolygon));
    Handle path = NewEmptyPath();
    ASSERT_EQ(PathFromPolygon(polygon, path), 0);
    EXPECT_EQ(GetHandleSize(path), 20);
    EXPECT_EQ(PathData(path)->subPathCount, 0);

    Handle figure = AllocateHandleClear(18 + 8 * 2);
    DerefHandleAs<PublishedSubPolygon>(figure)->size = 18 + 8 * 3;  // one point more than it holds
    ASSERT_TRUE(ResizeHandle(polygon, sizeof(PublishedPolygon) + 4));
    DerefHandleAs<PublishedPolygon>(polygon)->count = 1;
    std::memcpy(DerefHandleAs<PublishedPolygon>(polygon) + 1, &figure, 4);
    struct Case {
        std::int16_t count, figureSize;
    };
    for (const Case c : {Case{1, 18 + 8 * 3}, {2, 18}, {-1, 18}, {1, 17}, {1, 21}}) {
        DerefHandleAs<PublishedPolygon>(polygon)->count = c.count;
        DerefHandleAs<PublishedSubPolygon>(figure)->size = c.figureSize;
        EXPECT_EQ(PathFromPolygon(polygon, path), kErrorBadPublishedRecord) << c.count << " " << c.figureSize;
        EXPECT_EQ(GetHandleSize(path), 20) << "the path is kept";
    }
    FreeHandle(figure);
    FreeHandle(polygon);
    FreeHandle(path);
}

// 18 + 8 x 4,093 = 32,762 bytes still fits the signed 16-bit size; one
// point more would wrap it.
TEST(PublishedShapes, AFigureTooLargeForItsSizeWordIsRefused) {
    for (const int points : {4093, 4094}) {
        Handle path = NewEmptyPath();
        const std::int16_t sub = PathAddSubPath(path, 0);
        for (int k = 0; k < points; k++) Insert(path, sub, k, F(k % 100), F(k / 100));
        ASSERT_EQ(PathSubPath(path, 0)->pointCount, points);
        Handle polygon = AllocateEmptyHandle();
        if (points == 4093) {
            ASSERT_EQ(PolygonFromPath(path, polygon), 0);
            const Handle figure = *reinterpret_cast<const std::uint32_t*>(DerefHandleAs<PublishedPolygon>(polygon) + 1);
            EXPECT_EQ(+DerefHandleAs<PublishedSubPolygon>(figure)->size, 32762);
        } else {
            EXPECT_EQ(PolygonFromPath(path, polygon), kErrorBadPublishedRecord);
        }
        DisposePublishedPolygon(polygon);
        FreeHandle(path);
    }
}

TEST(PublishedShapes, BezierFiguresAreFlattened) {
    Handle path = BezierPathOfTwoFigures();
    ASSERT_TRUE(PathHasCurves(path));
    Handle polygon = AllocateEmptyHandle();
    ASSERT_EQ(PolygonFromPath(path, polygon), 0);
    EXPECT_EQ(DerefHandleAs<PublishedPolygon>(polygon)->count, 2);
    Handle back = NewEmptyPath();
    ASSERT_EQ(PathFromPolygon(polygon, back), 0);
    EXPECT_FALSE(PathHasCurves(back));
    DisposePublishedPolygon(polygon);
    FreeHandle(back);
    FreeHandle(path);
}

// Closed straight figures of the corners {v, h} in points, each repeating
// its first point at the end.
Handle ClosedFigures(std::initializer_list<std::initializer_list<std::pair<int, int>>> figures) {
    Handle path = NewOpenPath();
    for (const auto& corners : figures) {
        std::vector<FixedPoint> points;
        for (const auto& [v, h] : corners) points.push_back({F(v), F(h)});
        points.push_back(points.front());
        const auto n = static_cast<std::int16_t>(points.size());
        PathAddSubPathWithPoints(path, points.data(), n, n, 0, 0);
    }
    PathData(path)->flags |= kPathClosed;
    InvalidatePathCache(path, -1);
    return path;
}

std::vector<FixedPoint> FigurePoints(Handle figure) {
    const auto* header = DerefHandleAs<const PublishedSubPolygon>(figure);
    // The points follow the 18-byte header, not aligned for reading in place.
    std::vector<FixedPoint> points(static_cast<std::size_t>((header->size - 18) / 8));
    std::memcpy(points.data(), reinterpret_cast<const std::uint8_t*>(header) + 18, points.size() * sizeof(FixedPoint));
    return points;
}

// The even-odd area of a figure, in square points.
double FigureArea(Handle figure) {
    const std::vector<FixedPoint> p = FigurePoints(figure);
    double twice = 0;
    for (std::size_t i = 0; i + 1 < p.size(); i++)
        twice += (p[i].h / 65536.0) * (p[i + 1].v / 65536.0) - (p[i + 1].h / 65536.0) * (p[i].v / 65536.0);
    return std::abs(twice) / 2;
}

TEST(PublishedShapes, OneFigureOutlinesTheWholeAreaOfAPolygonBox) {
    constexpr Handle kUntouched = 0x7777;
    struct Case {
        const char* what;
        Handle path;
        std::int16_t result;
        double area;  // 0: the out handle is left as it was
        FixedRect bounds;
    };
    Handle damaged = ClosedFigures({{{0, 0}, {0, 10}, {10, 10}}});
    DerefHandleAs<PathRecord>(damaged)->subPathCount = 9;  // past its handle
    Handle tooMany = NewEmptyPath();
    const std::int16_t sub = PathAddSubPath(tooMany, 0);
    for (int k = 0; k < 4094; k++) Insert(tooMany, sub, k, F(k % 2 ? 0 : 100), F(k / 2));
    const Case cases[] = {
        {"square with a hole", ClosedFigures({{{0, 0}, {0, 10}, {10, 10}, {10, 0}}, {{3, 3}, {7, 3}, {7, 7}, {3, 7}}}),
         0, 84, {0, 0, F(10), F(10)}},
        {"two overlapping squares",
         ClosedFigures({{{0, 0}, {0, 10}, {10, 10}, {10, 0}}, {{5, 5}, {5, 15}, {15, 15}, {15, 5}}}), 0, 150,
         {0, 0, F(15), F(15)}},
        {"no figures", NewEmptyPath(), 0, 0, {}},
        {"damaged record", damaged, 0, 0, {}},
        {"too many points", tooMany, kErrorBadPublishedRecord, 0, {}},
    };
    for (const Case& c : cases) {
        Handle out = kUntouched;
        EXPECT_EQ(SubPolygonFromPath(c.path, &out), c.result) << c.what;
        if (c.area == 0) {
            EXPECT_EQ(out, kUntouched) << c.what;
        } else {
            ASSERT_NE(out, kUntouched) << c.what;
            const auto* header = DerefHandleAs<const PublishedSubPolygon>(out);
            EXPECT_EQ(+header->size, GetHandleSize(out)) << c.what;
            EXPECT_NEAR(FigureArea(out), c.area, 0.01) << c.what;
            const FixedRect b{header->bounds[0], header->bounds[1], header->bounds[2], header->bounds[3]};
            EXPECT_EQ(b, c.bounds) << c.what;
            FreeHandle(out);
        }
        FreeHandle(c.path);
    }

    // Curves are flattened: two curved figures give one straight figure.
    Handle curved = BezierPathOfTwoFigures();
    Handle figure = kNoHandle;
    ASSERT_EQ(SubPolygonFromPath(curved, &figure), 0);
    ASSERT_NE(figure, kNoHandle);
    EXPECT_GT(FigurePoints(figure).size(), 8u) << "both figures, flattened and joined";
    const auto* header = DerefHandleAs<const PublishedSubPolygon>(figure);
    EXPECT_GT(+header->bounds[3], F(100)) << "the second figure is in it";
    FreeHandle(figure);
    FreeHandle(curved);
}

TEST(PublishedShapes, PathCopiesAreExactOrFlattenedAndRefuseDamagedPaths) {
    Handle curved = BezierPathOfTwoFigures();
    Handle exact = NewRectPath({0, 0, F(1), F(1)});
    Handle flat = NewRectPath({0, 0, F(1), F(1)});
    ASSERT_EQ(CopyPath(curved, exact), 0);
    ASSERT_EQ(CopyPathFlattened(curved, flat), 0);
    EXPECT_TRUE(PathHasCurves(exact));
    EXPECT_EQ(PathSubPath(exact, 1)->pointCount, PathSubPath(curved, 1)->pointCount);
    EXPECT_FALSE(PathHasCurves(flat));
    EXPECT_EQ(PathData(flat)->subPathCount, 2);
    for (Handle h : {exact, flat}) {
        EXPECT_TRUE(PathData(h)->flags & kPathBoundsValid) << "bounds recomputed";
        EXPECT_GE(PathData(h)->bounds.right, F(140)) << "not the 1-point square's";
        EXPECT_GE(PathData(h)->bounds.bottom, F(50));
    }

    // A damaged source, or none, changes nothing.
    Handle damaged = NewRectPath({0, 0, F(5), F(5)});
    DerefHandleAs<PathRecord>(damaged)->subPathCount = 4;
    const std::vector<std::uint8_t> before = PathBytes(exact);
    for (Handle source : {damaged, Handle{kNoHandle}}) {
        EXPECT_EQ(CopyPath(source, exact), kErrorBadPublishedRecord);
        EXPECT_EQ(CopyPathFlattened(source, exact), kErrorBadPublishedRecord);
        EXPECT_EQ(PathBytes(exact), before);
    }

    // An empty handle takes the copy; what is no handle is refused.
    {
        Handle empty = AllocateEmptyHandle();
        ASSERT_EQ(CopyPath(curved, empty), 0);
        ASSERT_EQ(ValidatePathRecord(empty), 0);
        EXPECT_EQ(PathData(empty)->subPathCount, 2);
        Handle small = AllocateHandleClear(3);
        ASSERT_EQ(CopyPathFlattened(curved, small), 0);
        EXPECT_EQ(PathData(small)->subPathCount, 2);
        sys::DrawObject region = sys::NewRectRegion(0, 0, 5, 5);
        EXPECT_EQ(CopyPath(curved, region), kErrorBadPublishedRecord);
        EXPECT_EQ(CopyPath(curved, 0x7FFF0001u), kErrorBadPublishedRecord);
        sys::DeleteDrawingObject(region);
        FreeHandle(empty);
        FreeHandle(small);
    }

    // A polygon copied into a path the caller holds: the figures replace
    // what it had; a polygon past its handle leaves it as it was.
    Handle polygon = AllocateEmptyHandle();
    ASSERT_EQ(PolygonFromPath(curved, polygon), 0);
    ASSERT_EQ(CopyPathFromPolygon(polygon, exact), 0);
    EXPECT_EQ(PathData(exact)->flags & 0x8020, 0x8020);
    EXPECT_EQ(PathData(exact)->subPathCount, 2);
    EXPECT_FALSE(PathHasCurves(exact));
    const std::vector<std::uint8_t> made = PathBytes(exact);
    DerefHandleAs<PublishedPolygon>(polygon)->count = 3;
    EXPECT_EQ(CopyPathFromPolygon(polygon, exact), kErrorBadPublishedRecord);
    EXPECT_EQ(PathBytes(exact), made);
    DerefHandleAs<PublishedPolygon>(polygon)->count = 2;
    DisposePublishedPolygon(polygon);
    for (Handle h : {curved, exact, flat, damaged}) FreeHandle(h);
}

// Memory running out part way is an error, never a success with less than
// the whole path: each converter is run with every allocation in turn
// failing, and whatever answers 0 holds both curved figures.
TEST(PublishedShapes, ConvertersReportMemoryRunningOutPartWay) {
    Handle curved = BezierPathOfTwoFigures();
    const struct {
        const char* what;
        std::int16_t (*run)(Handle path, Handle* made);
        bool (*whole)(Handle made);
    } converters[] = {
        {"polygon",
         [](Handle path, Handle* made) {
             *made = AllocateEmptyHandle();
             return *made == kNoHandle ? kMemoryFull : PolygonFromPath(path, *made);
         },
         [](Handle made) { return DerefHandleAs<PublishedPolygon>(made)->count == 2; }},
        {"one figure",
         [](Handle path, Handle* made) { return SubPolygonFromPath(path, made); },
         [](Handle made) { return made != kNoHandle && FigurePoints(made).size() > 8; }},
        {"exact copy",
         [](Handle path, Handle* made) {
             *made = NewEmptyPath();
             return *made == kNoHandle ? kMemoryFull : CopyPath(path, *made);
         },
         [](Handle made) { return PathData(made)->subPathCount == 2 && PathHasCurves(made); }},
        {"flattened copy",
         [](Handle path, Handle* made) {
             *made = NewEmptyPath();
             return *made == kNoHandle ? kMemoryFull : CopyPathFlattened(path, *made);
         },
         [](Handle made) { return PathData(made)->subPathCount == 2 && !PathHasCurves(made); }},
    };
    for (const auto& c : converters) {
        for (std::int64_t allowed = 0; allowed < 40; allowed++) {
            Handle made = kNoHandle;
            FailAllocationsAfter(allowed);
            const std::int16_t result = c.run(curved, &made);
            StopFailingAllocations();
            if (result == 0) EXPECT_TRUE(c.whole(made)) << c.what << " after " << allowed << " allocations";
            if (made == kNoHandle) continue;
            if (std::string(c.what) == "polygon") DisposePublishedPolygon(made);
            else FreeHandle(made);
        }
    }
    // An area taken in: whatever answers 0 holds the figures.
    for (std::int64_t allowed = 0; allowed < 10; allowed++) {
        ShapeRegion area;
        FailAllocationsAfter(allowed);
        const std::int16_t result = AreaFromPublished(curved, &area);
        StopFailingAllocations();
        if (result == 0) {
            EXPECT_EQ(area.kind, kShapeRegionPath) << "area after " << allowed << " allocations";
            EXPECT_TRUE(area.handle != kNoHandle && PathData(area.handle)->subPathCount == 2)
                << "area after " << allowed << " allocations";
        }
        DisposeShapeRegion(&area);
    }
    FreeHandle(curved);
}

TEST(PublishedShapes, TransformBlocksWidenTheKindAndKeepTheirValues) {
    TextDrawingStateBlock block;
    block.transform = {3, F(1), 2, 3, F(1), F(7), F(-9)};
    block.first = 0x11223344;
    block.second = -5;
    block.flag = 0xA5;
    std::uint8_t bytes[40];
    std::memset(bytes, 0xEE, sizeof bytes);
    PublishTransformBlock(block, reinterpret_cast<PublishedTransformBlock*>(bytes));
    auto at = [&](int offset) {
        std::int32_t v;
        std::memcpy(&v, bytes + offset, 4);
        return v;
    };
    EXPECT_EQ(at(0), 3) << "the kind as 32 bits";
    EXPECT_EQ(at(20), F(7));
    EXPECT_EQ(at(24), F(-9));
    EXPECT_EQ(at(28), 0x11223344);
    EXPECT_EQ(at(32), -5);
    EXPECT_EQ(bytes[36], 0xA5);
    EXPECT_EQ(bytes[37], 0) << "padding";
    EXPECT_EQ(bytes[38], 0xEE) << "38 bytes written";

    const std::int32_t wide = 0x00010003;
    std::memcpy(bytes, &wide, 4);
    PublishedTransformBlock published;
    std::memcpy(&published, bytes, sizeof published);
    TextDrawingStateBlock back;
    TransformBlockFromPublished(published, &back);
    EXPECT_EQ(back.transform.kind, 3);
    EXPECT_EQ(+back.transform.ty, F(-9));
    EXPECT_EQ(back.first, 0x11223344);
    EXPECT_EQ(back.second, -5);
    EXPECT_EQ(back.flag, 0xA5);
}

TEST(PublishedShapes, AnAreaIsWhatTheIdNamesOrRefused) {
    Handle path = NewRectPath({0, 0, F(10), F(10)});
    ShapeRegion area;
    ASSERT_EQ(AreaFromPublished(path, &area), 0);
    EXPECT_EQ(area.kind, kShapeRegionPath);
    EXPECT_NE(area.handle, path) << "a copy";

    // A handle that holds no path is no area, whatever its first word says.
    Handle notPath = AllocateHandleClear(40);
    DerefHandleAs<std::uint16_t>(notPath)[0] = 0x0001;
    ShapeRegion untouched;
    EXPECT_EQ(AreaFromPublished(notPath, &untouched), kErrorBadPublishedRecord);
    EXPECT_EQ(untouched.kind, kShapeRegionNone);
    EXPECT_EQ(AreaFromPublished(0x7FFF0001u, &untouched), kErrorBadPublishedRecord);

    sys::DrawObject region = sys::NewRectRegion(0, 0, 5, 5);
    EXPECT_EQ(AreaFromPublished(region, &area), kErrorAreaKindMismatch) << "a path area takes no region";
    ShapeRegion regionArea;
    ASSERT_EQ(AreaFromPublished(region, &regionArea), 0);
    EXPECT_EQ(regionArea.kind, kShapeRegionSystem);
    DisposeShapeRegion(&area);
    DisposeShapeRegion(&regionArea);
    sys::DeleteDrawingObject(region);
    FreeHandle(notPath);
    FreeHandle(path);

    // Outward an area goes only into a destination of its own kind.
    {
        sys::DrawObject source = sys::NewRectRegion(0, 0, 5, 5);
        sys::DrawObject into = sys::NewRectRegion(0, 0, 0, 0);
        const ShapeRegion regionArea{kShapeRegionSystem, 0, source};
        Handle pathSource = NewRectPath({0, 0, F(3), F(3)});
        const ShapeRegion pathArea{kShapeRegionPath, 0, pathSource};
        Handle pathInto = NewEmptyPath();
        Handle plain = AllocateHandleClear(40);
        EXPECT_EQ(PublishArea(regionArea, into), 0);
        EXPECT_TRUE(sys::RegionsEqual(into, source));
        EXPECT_EQ(PublishArea(pathArea, pathInto), 0);
        EXPECT_EQ(PathData(pathInto)->subPathCount, 1);
        EXPECT_NE(PublishArea(regionArea, plain), 0) << "a region into a handle that is no region";
        EXPECT_NE(PublishArea(regionArea, 0), 0);
        EXPECT_NE(PublishArea(pathArea, into), 0) << "a path into a region";
        EXPECT_TRUE(sys::RegionsEqual(into, source)) << "the region is left as it was";
        sys::DeleteDrawingObject(source);
        sys::DeleteDrawingObject(into);
        for (Handle h : {pathSource, pathInto, plain}) FreeHandle(h);
    }

    PublishedTransform published{0x00010003, 1, 2, 3, 4, 5, 6};
    TransformRecord t{};
    TransformFromPublished(published, &t);
    EXPECT_EQ(t.kind, 3);
    EXPECT_EQ(+t.ty, 6);
}

}  // namespace
