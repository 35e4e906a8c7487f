#include "platform/fixed_polygon.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

std::int32_t FixedPolygonPointCount(Handle polygon) {
    std::int32_t size = GetHandleSize(polygon);
    if (size < kFixedPolygonHeaderSize) return 0;
    std::uint16_t recorded;
    std::memcpy(&recorded, DerefHandle(polygon), sizeof recorded);
    std::int32_t bytes = std::min<std::int32_t>(recorded, size);
    return bytes < kFixedPolygonHeaderSize ? 0 : (bytes - kFixedPolygonHeaderSize) / 8;
}

FixedPoint FixedPolygonPoint(Handle polygon, std::int32_t index) {
    FixedPoint point;
    std::memcpy(&point, DerefHandleAs<std::uint8_t>(polygon) + kFixedPolygonHeaderSize + 8 * index, sizeof point);
    return point;
}

void SetFixedPolygonPoint(Handle polygon, std::int32_t index, FixedPoint point) {
    std::memcpy(DerefHandleAs<std::uint8_t>(polygon) + kFixedPolygonHeaderSize + 8 * index, &point, sizeof point);
}

void ComputeFixedPolygonBounds(Handle polygon) {
    std::int32_t n = FixedPolygonPointCount(polygon);
    FixedRect r = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (std::int32_t i = 0; i < n; ++i) {
        FixedPoint p = FixedPolygonPoint(polygon, i);
        r.top = std::min(r.top, p.v);
        r.left = std::min(r.left, p.h);
        r.bottom = std::max(r.bottom, p.v);
        r.right = std::max(r.right, p.h);
    }
    std::memcpy(DerefHandleAs<std::uint8_t>(polygon) + offsetof(FixedPolygonHeader, bounds), &r, sizeof r);
}
