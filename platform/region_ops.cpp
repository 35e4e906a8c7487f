// Region operations and 16-bit rectangles and points.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/graphics_port.h"

namespace {

// A short rectangle's width and height as 32-bit values.
int W(const ShortRect& r) { return r.right - r.left; }
int H(const ShortRect& r) { return r.bottom - r.top; }

std::vector<LongRect> RectsOf(sys::DrawObject region) {
    std::vector<LongRect> out;
    for (const sys::DrawRect& r : sys::RegionRectangles(region)) out.push_back({r.left, r.top, r.right, r.bottom});
    return out;
}

// Rebuilds `region` from rectangles through BuildRegionFromRects with a work
// buffer of the header and twice the rectangles; unchanged without memory.
void ReplaceRegion(sys::DrawObject region, std::vector<LongRect> rects) {
    std::stable_sort(rects.begin(), rects.end(), [](const LongRect& a, const LongRect& b) { return a.top < b.top; });
    const std::int32_t size = 32 + 2 * 16 * std::int32_t(std::max<size_t>(rects.size(), 1));
    auto* buffer = static_cast<std::uint8_t*>(AllocatePointer(size));
    if (!buffer) return;
    sys::DrawObject built = BuildRegionFromRects(rects.data(), std::int32_t(rects.size()), buffer, size);
    FreePointer(buffer);
    if (!built) return;
    sys::CombineRegions(region, built, 0, sys::kCombineCopy);
    sys::DeleteDrawingObject(built);
}

}  // namespace

bool IsRegionEmpty(sys::DrawObject region) {
    sys::DrawRect box;
    const int kind = sys::GetRegionBounds(region, &box);
    return kind == sys::kRegionNull || kind == sys::kRegionError;
}

void MapRegionToRect(sys::DrawObject region, const ShortRect& from, const ShortRect& to) {
    if (!region) return;
    if (W(from) == W(to) && H(from) == H(to)) {
        if (from.left != to.left || from.top != to.top)
            sys::OffsetRegion(region, to.left - from.left, to.top - from.top);
        return;
    }
    if (W(from) == 0 || H(from) == 0) return;
    std::vector<LongRect> rects = RectsOf(region);
    for (LongRect& r : rects) {
        r.left = (r.left - from.left) * W(to) / W(from) + to.left;
        r.right = (r.right - from.left) * W(to) / W(from) + to.left;
        r.top = (r.top - from.top) * H(to) / H(from) + to.top;
        r.bottom = (r.bottom - from.top) * H(to) / H(from) + to.top;
    }
    ReplaceRegion(region, std::move(rects));
}

sys::DrawObject BuildRegionFromRects(const LongRect* rects, std::int32_t count, std::uint8_t* buffer,
                                     std::int32_t bufferSize) {
    // Work on a copy: consuming a band moves the rectangles' tops.
    std::vector<LongRect> work;
    for (std::int32_t i = 0; i < count; ++i)
        if (rects[i].bottom > rects[i].top && rects[i].right > rects[i].left) work.push_back(rects[i]);
    std::vector<sys::DrawRect> out;
    size_t previousBand = 0, previousCount = 0;  // where the previous band's spans start in `out`
    bool havePrevious = false;
    while (true) {
        // The next band starts at the smallest remaining top.
        std::int32_t top = INT32_MAX;
        for (const LongRect& r : work)
            if (r.bottom > r.top) top = std::min(top, r.top);
        if (top == INT32_MAX) break;
        std::int32_t bottom = INT32_MAX;
        for (const LongRect& r : work)
            if (r.bottom > r.top && r.top == top) bottom = std::min(bottom, r.bottom);
        for (const LongRect& r : work)
            if (r.bottom > r.top && r.top > top && r.top < bottom) bottom = r.top;
        std::vector<std::pair<std::int32_t, std::int32_t>> spans;
        for (LongRect& r : work)
            if (r.bottom > r.top && r.top == top) {
                spans.push_back({r.left, r.right});
                r.top = bottom;
            }
        std::sort(spans.begin(), spans.end());
        std::vector<std::pair<std::int32_t, std::int32_t>> merged;
        for (const auto& s : spans) {
            if (!merged.empty() && s.first <= merged.back().second) merged.back().second = std::max(merged.back().second, s.second);
            else merged.push_back(s);
        }
        bool extend = havePrevious && previousCount == merged.size() && out[previousBand].bottom == top;
        for (size_t i = 0; extend && i < merged.size(); ++i)
            extend = out[previousBand + i].left == merged[i].first && out[previousBand + i].right == merged[i].second;
        if (extend) {
            for (size_t i = 0; i < merged.size(); ++i) out[previousBand + i].bottom = bottom;
        } else {
            previousBand = out.size();
            previousCount = merged.size();
            for (const auto& m : merged) out.push_back({m.first, top, m.second, bottom});
            havePrevious = true;
        }
    }
    // The region data: a 32-byte header then the rectangles, in the caller's
    // buffer when it is large enough.
    const size_t need = 32 + out.size() * 16;
    std::vector<std::uint8_t> own;
    std::uint8_t* data = buffer;
    if (!buffer || need > size_t(std::max(bufferSize, 0))) {
        own.resize(need);
        data = own.data();
    }
    sys::DrawRect bounds{};
    for (size_t i = 0; i < out.size(); ++i) {
        const auto& r = out[i];
        if (i == 0) bounds = r;
        bounds = {std::min(bounds.left, r.left), std::min(bounds.top, r.top), std::max(bounds.right, r.right),
                  std::max(bounds.bottom, r.bottom)};
    }
    const std::uint32_t header[4] = {32, 1, std::uint32_t(out.size()), std::uint32_t(out.size() * 16)};
    std::memcpy(data, header, 16);
    std::memcpy(data + 16, &bounds, 16);
    if (!out.empty()) std::memcpy(data + 32, out.data(), out.size() * 16);
    if (out.empty()) return sys::NewRectRegion(0, 0, 0, 0);
    return sys::NewRegionFromData(data, need);
}

void InsetRegion(sys::DrawObject region, std::int16_t dh, std::int16_t dv) {
    if (!region || IsRegionEmpty(region) || (dh == 0 && dv == 0)) return;
    if (dv > 0) {
        sys::DrawRect box;
        sys::GetRegionBounds(region, &box);
        const sys::DrawRect grown{box.left - 1, box.top - 1, box.right + 1, box.bottom + 1};
        sys::DrawObject complement = sys::NewRectRegion(grown);
        sys::CombineRegions(complement, complement, region, sys::kCombineDiff);
        std::vector<LongRect> rects = RectsOf(complement);
        sys::DeleteDrawingObject(complement);
        for (LongRect& r : rects) r.left -= dh, r.right += dh, r.top -= dv, r.bottom += dv;
        std::vector<sys::DrawRect> dr;
        for (const LongRect& r : rects) dr.push_back({r.left, r.top, r.right, r.bottom});
        sys::DrawObject eroded = sys::NewRegionFromRects(dr.data(), dr.size());
        sys::DrawObject result = sys::NewRectRegion(box);
        sys::CombineRegions(result, result, eroded, sys::kCombineDiff);
        sys::CombineRegions(region, result, 0, sys::kCombineCopy);
        sys::DeleteDrawingObject(result);
        sys::DeleteDrawingObject(eroded);
        return;
    }
    std::vector<LongRect> rects = RectsOf(region);
    std::vector<sys::DrawRect> dr;
    for (LongRect& r : rects) dr.push_back({r.left + dh, r.top + dv, r.right - dh, r.bottom - dv});
    sys::DrawObject grown = sys::NewRegionFromRects(dr.data(), dr.size());
    if (!grown) return;
    sys::CombineRegions(region, grown, 0, sys::kCombineCopy);
    sys::DeleteDrawingObject(grown);
}

std::int16_t BitMapToRegion(sys::DrawObject region, const PixelMapRecord* map) {
    if (!map || !region) return -50;
    if (map->pixelSize != 1) return -148;
    const int width = W(map->bounds), height = H(map->bounds);
    if (width <= 0 || height <= 0) {
        sys::SetRectRegion(region, 0, 0, 0, 0);
        return 0;
    }
    // The rows, top first.
    const int rowBytes = (width + 31) / 32 * 4;
    std::vector<std::uint8_t> rows;
    const std::uint8_t* bits = nullptr;
    int stride = PixelMapRowBytes(*map);
    bool bottomUp = false;
    if (map->baseAddress) {
        bits = map->baseAddress;
        bottomUp = map->bitmapDescription && map->bitmapDescription->height > 0;
    } else if (map->systemBitmap) {
        sys::DibDescription dib = sys::OneBitTopDownDib(width, height);
        rows.resize(size_t(rowBytes) * height);
        sys::DeviceContext dc = sys::NewMemoryContext(0);
        const int got = sys::GetDibPixels(dc, map->systemBitmap, 0, height, rows.data(), dib, sys::kDibRgbColors);
        sys::DeleteContext(dc);
        if (got != height) return -108;
        bits = rows.data();
        stride = rowBytes;
    } else {
        return -50;
    }
    std::vector<sys::DrawRect> rects;
    std::vector<std::pair<int, int>> previousRuns;
    size_t previousStart = 0;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = bits + size_t(bottomUp ? height - 1 - y : y) * stride;
        std::vector<std::pair<int, int>> runs;
        for (int x = 0; x < width;) {
            if (row[x >> 3] & (0x80 >> (x & 7))) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < width && !(row[x >> 3] & (0x80 >> (x & 7)))) ++x;
            runs.push_back({start, x});
        }
        if (y > 0 && runs == previousRuns) {
            for (size_t i = 0; i < runs.size(); ++i) rects[previousStart + i].bottom += 1;
            continue;
        }
        previousStart = rects.size();
        for (const auto& r : runs)
            rects.push_back({r.first + map->bounds.left, y + map->bounds.top, r.second + map->bounds.left,
                             y + map->bounds.top + 1});
        previousRuns = std::move(runs);
    }
    sys::DrawObject built = rects.empty() ? sys::NewRectRegion(0, 0, 0, 0) : sys::NewRegionFromRects(rects.data(), rects.size());
    if (!built) return -108;
    sys::CombineRegions(region, built, 0, sys::kCombineCopy);
    sys::DeleteDrawingObject(built);
    return 0;
}

bool IsShortRectInRegion(const ShortRect& rect, sys::DrawObject region) {
    return region && sys::RectInRegion(region, ToDrawRect(rect));
}

// ---------------------------------------------------------------------------
// Rectangles and points

void SetShortRect(ShortRect* rect, std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom) {
    if (rect) *rect = ShortRect{left, top, right, bottom};
}

void OffsetShortRect(ShortRect* rect, std::int16_t dh, std::int16_t dv) {
    if (!rect) return;
    rect->left += dh, rect->right += dh, rect->top += dv, rect->bottom += dv;
}

void InsetShortRect(ShortRect* rect, std::int16_t dh, std::int16_t dv) {
    if (!rect) return;
    rect->left += dh, rect->right -= dh, rect->top += dv, rect->bottom -= dv;
    if (rect->right <= rect->left || rect->bottom <= rect->top) *rect = ShortRect{0, 0, 0, 0};
}

bool IntersectShortRects(const ShortRect& a, const ShortRect& b, ShortRect* out) {
    ShortRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
    const bool any = r.right > r.left && r.bottom > r.top;
    if (!any) r = ShortRect{0, 0, 0, 0};
    if (out) *out = r;
    return any;
}

bool UnionShortRects(const ShortRect& a, const ShortRect& b, ShortRect* out) {
    const ShortRect r{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                      std::max(a.bottom, b.bottom)};
    if (out) *out = r;
    return r.right > r.left && r.bottom > r.top;
}

bool IsPointInShortRect(std::uint32_t point, const ShortRect& rect) {
    const std::int16_t h = std::int16_t(point & 0xFFFF), v = std::int16_t(point >> 16);
    return rect.left <= h && h < rect.right && rect.top <= v && v < rect.bottom;
}

void SubtractShortPoint(std::uint32_t point, ShortPoint* from) {
    if (!from) return;
    from->h -= std::int16_t(point & 0xFFFF);
    from->v -= std::int16_t(point >> 16);
}

void ShortPointsToRect(std::uint32_t a, std::uint32_t b, ShortRect* out) {
    if (!out) return;
    const std::int16_t ah = std::int16_t(a & 0xFFFF), av = std::int16_t(a >> 16);
    const std::int16_t bh = std::int16_t(b & 0xFFFF), bv = std::int16_t(b >> 16);
    *out = ShortRect{std::min(ah, bh), std::min(av, bv), std::max(ah, bh), std::max(av, bv)};
}

void MapShortPoint(ShortPoint* point, const ShortRect& from, const ShortRect& to) {
    if (!point || W(from) == 0 || H(from) == 0) return;
    point->h = std::int16_t(W(to) * (point->h - from.left) / W(from) + to.left);
    point->v = std::int16_t(H(to) * (point->v - from.top) / H(from) + to.top);
}

void MapShortRect(ShortRect* rect, const ShortRect& from, const ShortRect& to) {
    if (!rect) return;
    ShortPoint a{rect->left, rect->top}, b{rect->right, rect->bottom};
    MapShortPoint(&a, from, to);
    MapShortPoint(&b, from, to);
    *rect = ShortRect{a.h, a.v, b.h, b.v};
}

void PointToAngle(const ShortRect& rect, std::uint32_t point, std::int16_t* angle) {
    if (!angle) return;
    const int h = std::int16_t(point & 0xFFFF), v = std::int16_t(point >> 16);
    const int w = W(rect), ht = H(rect);
    const int cx = rect.left + w / 2, cy = rect.top + ht / 2;
    const bool above = ht >= 0 ? v <= cy : v >= cy;
    const bool left = w >= 0 ? h <= cx : h >= cx;
    if (h == cx) {
        *angle = above ? 360 : 180;
        return;
    }
    if (v == cy) {
        *angle = left ? 270 : 90;
        return;
    }
    if (w == 0 || ht == 0) {
        *angle = 0;
        return;
    }
    const double sh = double(h - rect.left) * 2000.0 / w, sv = double(v - rect.top) * 2000.0 / ht;
    const int degrees = int(std::atan((sv - 1000.0) / (sh - 1000.0)) * 180.0 / M_PI);
    *angle = std::int16_t(degrees + (sh > 1000.0 ? 90 : 270));
}
