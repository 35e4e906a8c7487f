// The shared records of path geometry: the marker polygons and the work record.
#include <gtest/gtest.h>

#include "geometry/geometry_records.h"
#include "platform/fixed.h"
#include "platform/graphics_port.h"

namespace {

TEST(GeometryRecords, MarkerPolygonsAndWorkRecord) {
    AllocateGeometryRecords(false);
    const GeometryWorkRecord* work = GetGeometryWorkRecord();
    EXPECT_EQ(work->fields[3] != 0, GetGeometryWorkBuffer() != nullptr);
    ASSERT_NE(GetGeometryWorkBuffer(), nullptr);
    EXPECT_EQ(static_cast<Fixed>(work->fields[4]), -kFixedOne);
    EXPECT_EQ(static_cast<Fixed>(work->fields[5]), -kFixedOne);

    struct Case {
        MarkerPolygon marker;
        std::uint16_t size;
        ShortRect bounds;
    } cases[] = {
        {kMarkerSmallSquare, 30, {-1, -1, 1, 1}},
        {kMarkerSquare, 30, {-2, -2, 2, 2}},
        {kMarkerDiamond, 30, {-3, -3, 3, 3}},
        {kMarkerTriangle, 26, {-3, -3, 3, 3}},
        {kMarkerMovable, 30, {-2, -2, 2, 2}},
    };
    for (const Case& c : cases) {
        Handle marker = GetMarkerPolygon(c.marker);
        ASSERT_NE(marker, kNoHandle);
        EXPECT_TRUE(IsHandleLocked(marker));
        const auto* polygon = DerefHandleAs<const PolygonRecord>(marker);
        EXPECT_EQ(polygon->size, c.size) << c.marker;
        EXPECT_EQ(GetHandleSize(marker), c.size);
        EXPECT_EQ(polygon->bounds, c.bounds) << c.marker;
        const int points = (c.size - kPolygonHeaderSize) / 4;
        EXPECT_EQ(polygon->points[0], polygon->points[points - 1]) << "closed";
    }
    EXPECT_NE(GetMarkerPolygon(kMarkerSquare), GetMarkerPolygon(kMarkerMovable)) << "the movable one is a copy";
    EXPECT_EQ(GetCurveWorkArea(2) - GetCurveWorkArea(0), 1600);
    EXPECT_EQ(GetIntersectionWorkArea(3) - GetIntersectionWorkArea(0), 240);
    EXPECT_EQ(GetIntersectionWorkArea(4), nullptr);
    FreeGeometryBuffers();
    EXPECT_EQ(GetMarkerPolygon(kMarkerDiamond), kNoHandle);
    EXPECT_EQ(GetGeometryWorkBuffer(), nullptr);
}

}  // namespace
