#include "geometry/regions/polygon_regions.h"

#include <cstring>

#include "geometry/geometry_internal.h"
#include "geometry/items/fixed_geometry.h"
#include "platform/graphics_port.h"

using geometry_internal::Load;
using geometry_internal::Store;

namespace {

std::int32_t RoundToPixel(Fixed value) { return (static_cast<std::int64_t>(value) + 0x8000) >> 16; }

// The region of points held in a pointer block of 32-bit pairs, so that the
// block is what runs out when memory is short.
sys::DrawObject RegionOfPointBlock(std::int32_t count, auto&& fill) {
    auto* points = static_cast<sys::DrawPoint*>(AllocatePointer(std::max<std::int32_t>(count, 1) * 8));
    if (!points) return 0;
    for (std::int32_t i = 0; i < count; ++i) points[i] = fill(i);
    sys::DrawObject region = sys::NewPolygonRegion(points, count, sys::kFillAlternate);
    FreePointer(points);
    return region;
}

}  // namespace

sys::DrawObject MakeFixedPolygonRegion(Handle fixedPolygon, const TransformRecord* transform, bool viewMapping) {
    if (GetHandleSize(fixedPolygon) < kFixedPolygonHeaderSize) return 0;
    const std::int32_t count = FixedPolygonPointCount(fixedPolygon);
    return RegionOfPointBlock(count, [&](std::int32_t i) {
        FixedPoint p = FixedPolygonPoint(fixedPolygon, i);
        if (transform) p = TransformPoint(p.v, p.h, transform);
        if (viewMapping)
            return sys::DrawPoint{std::int16_t(MapFixedToView(p.h - kFixedOne)),
                                  std::int16_t(MapFixedToView(p.v - kFixedOne))};
        return sys::DrawPoint{RoundToPixel(p.h), RoundToPixel(p.v)};
    });
}

sys::DrawObject MakePolygonRecordRegion(Handle polygonRecord) {
    const std::int32_t size = GetHandleSize(polygonRecord);
    if (size < kPolygonHeaderSize) return 0;
    const auto* bytes = DerefHandleAs<std::uint8_t>(polygonRecord);
    const std::int32_t stated = Load<std::uint16_t>(bytes);
    const std::int32_t count = (std::min(stated, size) - kPolygonHeaderSize) / 4;
    return RegionOfPointBlock(std::max(count, 0), [&](std::int32_t i) {
        const auto* b = DerefHandleAs<std::uint8_t>(polygonRecord) + kPolygonHeaderSize + 4 * i;
        return sys::DrawPoint{Load<std::int16_t>(b), Load<std::int16_t>(b + 2)};
    });
}

Handle PolygonRecordToFixedPolygon(Handle polygonRecord) {
    const std::int32_t size = GetHandleSize(polygonRecord);
    if (size < kPolygonHeaderSize) return kNoHandle;
    const std::int32_t stated = Load<std::uint16_t>(DerefHandle(polygonRecord));
    const std::int32_t count = std::max<std::int32_t>((std::min(stated, size) - kPolygonHeaderSize) / 4, 0);
    if (kFixedPolygonHeaderSize + 8 * count > 0xFFFF) return kNoHandle;
    Handle out = AllocateHandle(kFixedPolygonHeaderSize + 8 * count);
    if (!out) return kNoHandle;
    const auto* from = DerefHandleAs<std::uint8_t>(polygonRecord);
    auto* to = DerefHandleAs<std::uint8_t>(out);
    Store<std::uint16_t>(to, std::uint16_t(kFixedPolygonHeaderSize + 8 * count));
    const ShortRect bounds = Load<ShortRect>(from + 2);
    Store(to + 2, FixedRect{IntToFixed(bounds.top), IntToFixed(bounds.left), IntToFixed(bounds.bottom),
                            IntToFixed(bounds.right)});
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint8_t* p = from + kPolygonHeaderSize + 4 * i;
        Store(to + kFixedPolygonHeaderSize + 8 * i,
              FixedPoint{IntToFixed(Load<std::int16_t>(p + 2)), IntToFixed(Load<std::int16_t>(p))});
    }
    return out;
}

void ScaleRegion(sys::DrawObject region, Fixed scale) {
    sys::DrawRect box;
    if (!region || sys::GetRegionBounds(region, &box) == sys::kRegionError) return;
    auto map = [scale](std::int32_t c) {
        const Fixed f = FixedMultiply(IntToFixed(c) - kFixedOne, scale) + kFixedOne;
        return std::int16_t(RoundToPixel(f));
    };
    const ShortRect from{std::int16_t(box.left), std::int16_t(box.top), std::int16_t(box.right),
                         std::int16_t(box.bottom)};
    const ShortRect to{map(box.left), map(box.top), map(box.right), map(box.bottom)};
    MapRegionToRect(region, from, to);
}
