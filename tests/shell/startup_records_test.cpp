// The work records start-up allocates: their sizes, the chain of text-drawing
// records, the marker polygons, and that freeing leaves nothing behind.
#include <gtest/gtest.h>

#include <cstring>

#include "shell/startup_records.h"
#include "system/display/display.h"

namespace {

TEST(StartupRecords, AllocatedWithTheirSettingsAndFreed) {
    AllocateStartupRecords();
    Handle eps = GetEpsExportRecord();
    ASSERT_EQ(GetHandleSize(eps), kEpsExportRecordSize);
    const auto* bytes = DerefHandleAs<const std::uint8_t>(eps);
    std::int16_t settings[3];
    std::memcpy(settings, bytes, sizeof settings);
    EXPECT_EQ(settings[0], 0);
    EXPECT_EQ(settings[1], 1);
    EXPECT_EQ(settings[2], 2);
    for (int i = 6; i < kEpsExportRecordSize; ++i) ASSERT_EQ(bytes[i], 0) << i;

    const std::uint8_t* block = GetLanguageTableBlock();
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < kLanguageTableBlockSize; ++i) ASSERT_EQ(block[i], 0) << i;

    // Following the links from the first record visits all sixteen, in order, and ends in 0.
    std::uint8_t* record = GetFirstTextDrawWorkRecord();
    std::uint8_t* const first = record;
    int visited = 0;
    while (record != nullptr && visited <= kTextDrawWorkRecordCount) {
        EXPECT_EQ(record, first + visited * kTextDrawWorkRecordSize);
        ++visited;
        std::memcpy(&record, record, sizeof record);
    }
    EXPECT_EQ(visited, kTextDrawWorkRecordCount);

    FreeStartupRecords();
    EXPECT_EQ(GetEpsExportRecord(), kNoHandle);
    EXPECT_EQ(GetLanguageTableBlock(), nullptr);
    EXPECT_EQ(GetFirstTextDrawWorkRecord(), nullptr);
}

TEST(StartupRecords, PrintRecordsZeroFilledAtTheirSizes) {
    AllocatePrintRecords();
    const struct {
        Handle record;
        std::int32_t size;
    } records[] = {{GetPrintSettingsRecord(), kPrintSettingsRecordSize},
                   {GetPrintWorkRecord(), kPrintWorkRecordSize},
                   {GetEpsJobRecord(), kEpsJobRecordSize}};
    for (const auto& r : records) {
        ASSERT_EQ(GetHandleSize(r.record), r.size);
        const auto* bytes = DerefHandleAs<const std::uint8_t>(r.record);
        for (std::int32_t i = 0; i < r.size; ++i) ASSERT_EQ(bytes[i], 0) << r.size << " at " << i;
    }
    FreeStartupRecords();
    EXPECT_EQ(GetPrintSettingsRecord(), kNoHandle);
}

TEST(StartupRecords, ScratchPortAndOffscreenDevices) {
    ASSERT_TRUE(sys::SelectDisplay("headless"));
    ASSERT_TRUE(OpenScratchGraphics());
    EXPECT_NE(GetScratchPort(), nullptr);
    for (int i = 0; i < kScratchDeviceCount; ++i) EXPECT_NE(GetScratchDevice(i), kNoHandle) << i;
    FreeStartupRecords();
    EXPECT_EQ(GetScratchPort(), nullptr);
    EXPECT_EQ(GetScratchDevice(0), kNoHandle);
}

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

TEST(SharedDrawingRecords, IdentityRectangleAndEmptyRegions) {
    ASSERT_TRUE(sys::SelectDisplay("headless"));
    InitSharedDrawingRecords();
    EXPECT_EQ(GetTextDrawingTransform().kind, kTransformIdentity);
    EXPECT_EQ(GetSharedDrawingRect(), (ShortRect{5, 5, 37, 37}));
    for (int i = 0; i < 3; ++i) EXPECT_NE(GetSharedRegion(i), 0u) << i;
    FreeSharedRegions();
    EXPECT_EQ(GetSharedRegion(0), 0u);
}

}  // namespace
