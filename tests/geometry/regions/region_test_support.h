// Builders and readers shared by the region tests.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "../path_test_support.h"
#include "geometry/regions/shape_region.h"
#include "platform/offscreen.h"

inline ShortRect BoxOf(sys::DrawObject region) {
    sys::DrawRect b;
    sys::GetRegionBounds(region, &b);
    return ShortRect{std::int16_t(b.left), std::int16_t(b.top), std::int16_t(b.right), std::int16_t(b.bottom)};
}

// The pixels of a region as (x, y) pairs.
inline std::set<std::pair<int, int>> PixelsOf(sys::DrawObject region) {
    std::set<std::pair<int, int>> out;
    for (const sys::DrawRect& r : sys::RegionRectangles(region))
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) out.insert({x, y});
    return out;
}

inline Handle PolygonPath(std::initializer_list<std::initializer_list<FixedPoint>> contours) {
    Handle path = NewEmptyPath();
    for (const auto& c : contours) AddPolygonSubPath(path, c);
    UpdatePathBounds(path);
    return path;
}

inline FixedPoint P(double v, double h) { return FixedPoint{Fixed(v * 65536), Fixed(h * 65536)}; }

// A mask's pixel (port coordinates), read through a memory context.
inline bool MaskBit(const ShapeRegion& mask, int x, int y) {
    PixelMapRecord* map = LockOffscreenBuffer(mask.handle);
    const sys::DeviceContext dc = sys::NewMemoryContext(0);
    const sys::DrawObject old = sys::SelectDrawingObject(dc, map->systemBitmap);
    std::uint32_t value = 0;
    sys::GetPixelValue(dc, x - map->bounds.left, y - map->bounds.top, &value);
    sys::SelectDrawingObject(dc, old);
    sys::DeleteContext(dc);
    UnlockOffscreenBuffer(mask.handle);
    return value != 0;
}

// Makes geometry compute at a view scale while it lives.
class ViewScaleScope {
public:
    explicit ViewScaleScope(Fixed scale) {
        scale_ = scale;
        SetGeometrySettingsReader([] { return GeometrySettings{10, scale_, 1, false}; });
    }
    ~ViewScaleScope() { SetGeometrySettingsReader(nullptr); }

private:
    static inline Fixed scale_ = kFixedOne;
};
