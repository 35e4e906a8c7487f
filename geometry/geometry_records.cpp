#include "geometry/geometry_records.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "platform/fixed.h"
#include "platform/graphics_port.h"

namespace {

struct GeometryRecords {
    GeometryWorkRecord work{};
    Handle workBuffer = kNoHandle;
    Handle markers[kMarkerCount] = {};
    Handle curveBuffer = kNoHandle;         // 1,760 bytes: areas at 0, 800 and 1,600
    Handle intersectionBuffer = kNoHandle;  // 320 bytes: four areas of 80
    bool monochrome = false;
    std::uint8_t bezierTool[24] = {};
    sys::DrawObject region = 0;
};
GeometryRecords gGeometry;

// A locked handle holding a closed polygon of the given points (h, v), its
// bounds and its byte size.
Handle MakeMarker(std::initializer_list<ShortPoint> points) {
    const std::int32_t size = kPolygonHeaderSize + 4 * static_cast<std::int32_t>(points.size());
    Handle handle = AllocateHandleClear(size);
    if (handle == kNoHandle) return kNoHandle;
    LockHandle(handle);
    auto* polygon = DerefHandleAs<PolygonRecord>(handle);
    polygon->size = static_cast<std::uint16_t>(size);
    ShortRect bounds{points.begin()->h, points.begin()->v, points.begin()->h, points.begin()->v};
    ShortPoint* out = polygon->points;
    for (const ShortPoint& p : points) {
        *out++ = p;
        bounds.left = std::min(bounds.left, p.h);
        bounds.right = std::max(bounds.right, p.h);
        bounds.top = std::min(bounds.top, p.v);
        bounds.bottom = std::max(bounds.bottom, p.v);
    }
    polygon->bounds = bounds;
    return handle;
}

Handle MakeSquare(std::int16_t half) {
    const auto n = static_cast<std::int16_t>(-half);
    return MakeMarker({{n, n}, {n, half}, {half, half}, {half, n}, {n, n}});
}

void DisposeLocked(Handle* handle) {
    if (*handle == kNoHandle) return;
    UnlockHandle(*handle);
    DisposeHandleAndClear(handle);
}

}  // namespace

void AllocateGeometryRecords(bool monochrome) {
    FreeGeometryBuffers();
    gGeometry.workBuffer = AllocateHandleClear(kGeometryWorkBufferSize);
    if (gGeometry.workBuffer != kNoHandle) LockHandle(gGeometry.workBuffer);
    gGeometry.work.fields[3] = gGeometry.workBuffer;
    gGeometry.work.fields[4] = static_cast<std::uint32_t>(-kFixedOne);
    gGeometry.work.fields[5] = static_cast<std::uint32_t>(-kFixedOne);
    gGeometry.markers[kMarkerSmallSquare] = MakeSquare(1);
    gGeometry.markers[kMarkerSquare] = MakeSquare(2);
    gGeometry.markers[kMarkerDiamond] = MakeMarker({{-3, 0}, {0, 3}, {3, 0}, {0, -3}, {-3, 0}});
    gGeometry.markers[kMarkerTriangle] = MakeMarker({{3, -3}, {-3, 0}, {3, 3}, {3, -3}});
    gGeometry.markers[kMarkerMovable] = MakeSquare(2);
    gGeometry.curveBuffer = AllocateHandleClear(1760);
    gGeometry.intersectionBuffer = AllocateHandleClear(320);
    for (Handle h : {gGeometry.curveBuffer, gGeometry.intersectionBuffer})
        if (h != kNoHandle) LockHandle(h);
    gGeometry.monochrome = monochrome;
    std::memset(gGeometry.bezierTool, 0, sizeof gGeometry.bezierTool);
    gGeometry.region = sys::NewRectRegion(0, 0, 0, 0);
}

void FreeGeometryBuffers() {
    DisposeLocked(&gGeometry.workBuffer);
    for (Handle& marker : gGeometry.markers) DisposeLocked(&marker);
    DisposeLocked(&gGeometry.curveBuffer);
    DisposeLocked(&gGeometry.intersectionBuffer);
    if (gGeometry.region != 0) sys::DeleteDrawingObject(gGeometry.region);
    gGeometry = GeometryRecords{};
}

const GeometryWorkRecord* GetGeometryWorkRecord() { return &gGeometry.work; }
std::uint8_t* GetGeometryWorkBuffer() { return DerefHandleAs<std::uint8_t>(gGeometry.workBuffer); }
Handle GetMarkerPolygon(MarkerPolygon which) { return gGeometry.markers[which]; }
std::uint8_t* GetCurveWorkArea(int index) {
    std::uint8_t* base = DerefHandleAs<std::uint8_t>(gGeometry.curveBuffer);
    return base != nullptr && index >= 0 && index < 3 ? base + 800 * index : nullptr;
}
std::uint8_t* GetIntersectionWorkArea(int index) {
    std::uint8_t* base = DerefHandleAs<std::uint8_t>(gGeometry.intersectionBuffer);
    return base != nullptr && index >= 0 && index < 4 ? base + 80 * index : nullptr;
}
sys::DrawObject GetGeometryRegion() { return gGeometry.region; }
