// Region objects: construction, combination, queries and the stored form.
#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "system/draw/draw_internal.h"

namespace sys {
using namespace draw;

DrawObject NewRectRegion(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return NewRectRegionObject(
        {std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)});
}

DrawObject NewRectRegion(const DrawRect& r) { return NewRectRegion(r.left, r.top, r.right, r.bottom); }

DrawObject NewPolygonRegion(const DrawPoint* points, int count, int fillMode) {
    return NewPolyPolygonRegion(points, &count, 1, fillMode);
}

DrawObject NewPolyPolygonRegion(const DrawPoint* points, const int* counts, int polygons, int fillMode) {
    if (!points || !counts || polygons <= 0) return 0;
    if (fillMode != kFillAlternate && fillMode != kFillWinding) return 0;
    for (int i = 0; i < polygons; ++i)
        if (counts[i] < 0) return 0;
    return NewRegionObject(ScanPolygons(points, counts, polygons, fillMode));
}

DrawObject NewEllipticRegion(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return NewRegionObject(ScanEllipse(left, top, right, bottom));
}

DrawObject NewRoundRectRegion(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t ew, int32_t eh) {
    return NewRegionObject(ScanRoundRect(left, top, right, bottom, ew, eh));
}

DrawObject NewRegionFromRects(const DrawRect* rects, size_t count) {
    if (!rects && count) return 0;
    if (count < 16 || count > 4096) return NewRegionObject(RegionData::FromRects(rects, count));
    // A view's paint makes the same regions of many rectangles (the parts
    // its items cover, a batch of boxes) every time it is painted: the last
    // few lists given are kept with their regions, and a list equal to one
    // of them byte for byte takes a copy of its region.
    struct Kept {
        std::vector<DrawRect> rects;
        RegionData region;
    };
    thread_local std::array<Kept, 4> kept;
    thread_local size_t next = 0;
    for (const Kept& k : kept)
        if (k.rects.size() == count && std::memcmp(k.rects.data(), rects, count * sizeof(DrawRect)) == 0)
            return NewRegionObject(RegionData(k.region));
    Kept& slot = kept[next];
    next = (next + 1) % kept.size();
    slot.rects.assign(rects, rects + count);
    slot.region = RegionData::FromRects(rects, count);
    return NewRegionObject(RegionData(slot.region));
}

namespace {
void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) { std::memcpy(out.data() + at, &v, 4); }
uint32_t Get32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
}  // namespace

std::vector<uint8_t> GetRegionData(DrawObject region) {
    RegionData* r = FindRegion(region);
    if (!r) return {};
    const auto rects = r->Rects();
    std::vector<uint8_t> out(32 + rects.size() * 16);
    Put32(out, 0, 32);
    Put32(out, 4, 1);
    Put32(out, 8, uint32_t(rects.size()));
    Put32(out, 12, uint32_t(rects.size() * 16));
    const DrawRect b = r->Bounds();
    std::memcpy(out.data() + 16, &b, 16);
    if (!rects.empty()) std::memcpy(out.data() + 32, rects.data(), rects.size() * 16);
    return out;
}

DrawObject NewRegionFromData(const uint8_t* data, size_t size) {
    if (!data || size < 32) return 0;
    const uint32_t headerSize = Get32(data), type = Get32(data + 4), count = Get32(data + 8);
    if (headerSize < 32 || type != 1 || headerSize > size) return 0;
    if (count > (size - headerSize) / 16) return 0;
    std::vector<DrawRect> rects(count);
    if (count) std::memcpy(rects.data(), data + headerSize, size_t(count) * 16);
    return NewRegionObject(RegionData::FromRects(rects.data(), rects.size()));
}

std::vector<DrawRect> RegionRectangles(DrawObject region) {
    RegionData* r = FindRegion(region);
    return r ? r->Rects() : std::vector<DrawRect>{};
}

int CombineRegions(DrawObject dest, DrawObject a, DrawObject b, int mode) {
    RegionData* d = FindRegion(dest);
    RegionData* ra = FindRegion(a);
    if (!d || !ra || mode < kCombineAnd || mode > kCombineCopy) return kRegionError;
    if (mode == kCombineCopy) {
        *d = *ra;
        return d->KindCode();
    }
    RegionData* rb = FindRegion(b);
    if (!rb) return kRegionError;
    if (d == ra && !ra->IsEmpty() && !rb->IsEmpty()) {
        // A region combined into itself that the combination leaves as it
        // is: taking away what lies apart from it, keeping what a rectangle
        // around it keeps (a region has one form, so it is unchanged).
        const DrawRect ba = ra->Bounds(), bb = rb->Bounds();
        const bool apart = ba.right <= bb.left || bb.right <= ba.left || ba.bottom <= bb.top || bb.bottom <= ba.top;
        const bool within = rb->RectCount() == 1 && ba.left >= bb.left && ba.right <= bb.right && ba.top >= bb.top &&
                            ba.bottom <= bb.bottom;
        if ((mode == kCombineDiff && apart) || (mode == kCombineAnd && within)) return d->KindCode();
        if (mode == kCombineDiff && rb->RectCount() == 1) {
            d->SubtractRect(bb);
            return d->KindCode();
        }
    }
    // The result is made in storage kept from call to call and swapped in,
    // so that a region combined again and again allocates nothing.
    thread_local RegionData result;
    RegionData::CombineInto(*ra, *rb, mode, result);
    std::swap(*d, result);
    return d->KindCode();
}

int OffsetRegion(DrawObject region, int32_t dx, int32_t dy) {
    RegionData* r = FindRegion(region);
    if (!r) return kRegionError;
    r->Offset(dx, dy);
    return r->KindCode();
}

bool RegionsEqual(DrawObject a, DrawObject b) {
    RegionData* ra = FindRegion(a);
    RegionData* rb = FindRegion(b);
    return ra && rb && *ra == *rb;
}

int GetRegionBounds(DrawObject region, DrawRect* bounds) {
    RegionData* r = FindRegion(region);
    if (!r || !bounds) return kRegionError;
    *bounds = r->Bounds();
    return r->KindCode();
}

bool PointInRegion(DrawObject region, int32_t x, int32_t y) {
    RegionData* r = FindRegion(region);
    return r && r->Contains(x, y);
}

bool RectInRegion(DrawObject region, const DrawRect& rect) {
    RegionData* r = FindRegion(region);
    if (!r) return false;
    DrawRect n{std::min(rect.left, rect.right), std::min(rect.top, rect.bottom), std::max(rect.left, rect.right),
               std::max(rect.top, rect.bottom)};
    return r->Intersects(n);
}

bool SetRectRegion(DrawObject region, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    RegionData* r = FindRegion(region);
    if (!r) return false;
    r->SetRect({std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)});
    return true;
}

}  // namespace sys
