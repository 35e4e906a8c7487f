// Outlines, areas and transforms in their published forms.
#include <gtest/gtest.h>

#include <cstring>

#include "geometry/paths/path_record.h"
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

TEST(PublishedShapes, AFigureTooLargeForItsSizeWordIsRefused) {
    Handle path = NewEmptyPath();
    const std::int16_t sub = PathAddSubPath(path, 0);
    for (int k = 0; k < 4094; k++) Insert(path, sub, k, F(k % 100), F(k / 100));
    ASSERT_EQ(PathSubPath(path, 0)->pointCount, 4094);
    Handle polygon = AllocateEmptyHandle();
    EXPECT_EQ(PolygonFromPath(path, polygon), kErrorBadPublishedRecord);
    DisposePublishedPolygon(polygon);
    FreeHandle(path);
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

    PublishedTransform published{0x00010003, 1, 2, 3, 4, 5, 6};
    TransformRecord t{};
    TransformFromPublished(published, &t);
    EXPECT_EQ(t.kind, 3);
    EXPECT_EQ(+t.ty, 6);
}

}  // namespace
