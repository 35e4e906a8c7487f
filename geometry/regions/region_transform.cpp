#include "geometry/regions/region_transform.h"

#include <algorithm>
#include <vector>

#include "platform/graphics_port.h"
#include "platform/memory.h"

namespace {

// The source position of destination pixel centres, stepping by column and row.
struct InverseWalk {
    std::int64_t startH, startV;        // Fixed, of the first pixel centre of the first row
    std::int64_t colH, colV;            // per destination column
    std::int64_t rowH, rowV;            // per destination row

    InverseWalk(const ShortRect& d, const TransformRecord& inverse) {
        const FixedPoint origin = TransformPoint(IntToFixed(d.top), IntToFixed(d.left), &inverse);
        const FixedPoint right = TransformPoint(IntToFixed(d.top), IntToFixed(d.right), &inverse);
        const FixedPoint below = TransformPoint(IntToFixed(d.bottom), IntToFixed(d.left), &inverse);
        const Fixed width = IntToFixed(d.right - d.left), height = IntToFixed(d.bottom - d.top);
        colH = FixedDivide(right.h - origin.h, width);
        colV = FixedDivide(right.v - origin.v, width);
        rowH = FixedDivide(below.h - origin.h, height);
        rowV = FixedDivide(below.v - origin.v, height);
        const FixedPoint centre = TransformPoint(IntToFixed(d.top) + kFixedHalf, IntToFixed(d.left) + kFixedHalf,
                                                 &inverse);
        startH = centre.h;
        startV = centre.v;
    }
    // Integer source pixel of destination column i of row j.
    void At(std::int32_t i, std::int32_t j, std::int32_t* x, std::int32_t* y) const {
        *x = std::int32_t((startH + i * colH + j * rowH) >> 16);
        *y = std::int32_t((startV + i * colV + j * rowV) >> 16);
    }
};

bool InsideRect(std::int32_t x, std::int32_t y, const ShortRect& r) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

ShortRect BoundsUnder(const ShortRect& s, const TransformRecord& transform) {
    FixedRect f;
    GetTransformedRectBounds(&f, IntToFixed(s.top), IntToFixed(s.left), IntToFixed(s.bottom), IntToFixed(s.right),
                             &transform);
    ShortRect d;
    RoundFixedRectToShort(f, d);
    return d;
}

bool Empty(const ShortRect& r) { return r.right <= r.left || r.bottom <= r.top; }

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// The columns i in [0, count) whose walked coordinate (base + i × step, in
// Fixed) has its integer part in [from, to).
std::pair<std::int64_t, std::int64_t> ColumnsWithin(std::int64_t base, std::int64_t step, std::int64_t from,
                                                     std::int64_t to, std::int64_t count) {
    const std::int64_t lower = from << 16, upper = to << 16;
    std::int64_t lo = 0, hi = count;
    if (step == 0) {
        if (base < lower || base >= upper) return {0, 0};
    } else if (step > 0) {
        lo = -FloorDiv(base - lower, step);      // ceil((lower - base) / step)
        hi = -FloorDiv(base - upper, step);      // ceil((upper - base) / step)
    } else {
        lo = FloorDiv(base - upper, -step) + 1;
        hi = FloorDiv(base - lower, -step) + 1;
    }
    return {std::max<std::int64_t>(lo, 0), std::min(hi, count)};
}

// Collected rectangles in a relocatable buffer with the growth rule of the
// region transformation: it starts at the smaller of a first estimate and
// 32 KB, and grows by 32 KB up to that estimate.
class RectBuffer {
public:
    RectBuffer(std::int64_t estimate, std::int32_t rowNeed) : estimate_(estimate), rowNeed_(rowNeed) {
        handle_ = AllocateHandle(std::int32_t(std::min<std::int64_t>(estimate, kStep)));
    }
    ~RectBuffer() {
        if (handle_) FreeHandle(handle_);
    }
    bool Ok() const { return handle_ != kNoHandle; }
    // False when a row may not fit and the buffer cannot grow.
    bool ReserveRow() {
        const std::int32_t size = GetHandleSize(handle_);
        if (size - used_ >= rowNeed_) return true;
        if (size >= estimate_) return size - used_ >= 16;  // never beyond the estimate
        std::int64_t grown = size + kStep;
        while (grown - used_ < rowNeed_) grown += kStep;
        return ResizeHandle(handle_, std::int32_t(std::min<std::int64_t>(grown, estimate_)));
    }
    bool Push(const sys::DrawRect& r) {
        if (GetHandleSize(handle_) - used_ < 16) return false;
        Rects()[used_ / 16] = r;
        used_ += 16;
        return true;
    }
    sys::DrawRect* Rects() { return DerefHandleAs<sys::DrawRect>(handle_); }
    std::int32_t Count() const { return used_ / 16; }

private:
    static constexpr std::int32_t kStep = 32768;
    Handle handle_ = kNoHandle;
    std::int64_t estimate_;
    std::int32_t rowNeed_;
    std::int32_t used_ = 0;
};

}  // namespace

sys::DrawObject TransformRegion(sys::DrawObject region, const ShortRect* source, const ShortRect* clip,
                                const TransformRecord& transform, const TransformRecord& inverse) {
    sys::DrawRect box;
    const int kind = sys::GetRegionBounds(region, &box);
    if (kind == sys::kRegionError || kind == sys::kRegionNull || box.IsEmpty()) return sys::NewRectRegion(0, 0, 0, 0);
    const ShortRect s = source ? *source
                               : ShortRect{std::int16_t(box.left), std::int16_t(box.top), std::int16_t(box.right),
                                           std::int16_t(box.bottom)};
    ShortRect d = BoundsUnder(s, transform);
    if (clip && !IntersectShortRects(d, *clip, &d)) return sys::NewRectRegion(0, 0, 0, 0);
    if (Empty(d) || Empty(s)) return sys::NewRectRegion(0, 0, 0, 0);

    // The region's rectangles inside the source rectangle, by band.
    std::vector<sys::DrawRect> rects;
    for (sys::DrawRect r : sys::RegionRectangles(region)) {
        r.left = std::max<std::int32_t>(r.left, s.left), r.right = std::min<std::int32_t>(r.right, s.right);
        r.top = std::max<std::int32_t>(r.top, s.top), r.bottom = std::min<std::int32_t>(r.bottom, s.bottom);
        if (!r.IsEmpty()) rects.push_back(r);
    }
    struct Band {
        std::int32_t top, bottom;
        std::size_t first, last;
    };
    std::vector<Band> bands;
    for (std::size_t i = 0; i < rects.size();) {
        std::size_t j = i;
        while (j < rects.size() && rects[j].top == rects[i].top) ++j;
        bands.push_back({rects[i].top, rects[i].bottom, i, j});
        i = j;
    }

    const std::int32_t width = d.right - d.left, height = d.bottom - d.top;
    const std::int32_t rowNeed = (width + 1) / 2 * 16;
    RectBuffer out(std::int64_t(height) * rowNeed, rowNeed);
    if (!out.Ok()) return 0;
    const InverseWalk walk(d, inverse);
    std::vector<std::int32_t> row, previous;
    std::int32_t previousFirst = 0;
    std::vector<std::pair<std::int64_t, std::int64_t>> runs;
    for (std::int32_t j = 0; j < height; ++j) {
        // The destination columns whose source pixel falls in each rectangle
        // follow from the linear walk along the row, without visiting pixels.
        row.clear();
        runs.clear();
        const std::int64_t baseH = walk.startH + j * walk.rowH, baseV = walk.startV + j * walk.rowV;
        const std::int64_t v0 = baseV >> 16, v1 = (baseV + (width - 1) * walk.colV) >> 16;
        const std::int64_t low = std::min(v0, v1), high = std::max(v0, v1);
        auto band = std::lower_bound(bands.begin(), bands.end(), low,
                                     [](const Band& b, std::int64_t y) { return b.bottom <= y; });
        for (; band != bands.end() && band->top <= high; ++band) {
            const auto [vFrom, vTo] = ColumnsWithin(baseV, walk.colV, band->top, band->bottom, width);
            if (vFrom >= vTo) continue;
            for (std::size_t k = band->first; k < band->last; ++k) {
                const auto [hFrom, hTo] = ColumnsWithin(baseH, walk.colH, rects[k].left, rects[k].right, width);
                const std::int64_t from = std::max(vFrom, hFrom), to = std::min(vTo, hTo);
                if (from < to) runs.push_back({from, to});
            }
        }
        std::sort(runs.begin(), runs.end());
        for (const auto& [from, to] : runs) {
            if (!row.empty() && from <= row.back() - d.left) {
                row.back() = std::max<std::int32_t>(row.back(), std::int32_t(d.left + to));
            } else {
                row.push_back(std::int32_t(d.left + from));
                row.push_back(std::int32_t(d.left + to));
            }
        }
        const std::int32_t v = d.top + j;
        if (!row.empty() && row == previous) {
            for (std::size_t k = 0; k < row.size() / 2; ++k) out.Rects()[previousFirst + std::int32_t(k)].bottom = v + 1;
            continue;
        }
        // Part of the rows would pass for the whole region, so running out
        // of memory gives no region at all.
        if (!row.empty() && !out.ReserveRow()) return 0;
        previousFirst = out.Count();
        for (std::size_t k = 0; k < row.size(); k += 2)
            if (!out.Push({row[k], v, row[k + 1], v + 1})) return 0;
        previous = row;
    }
    if (out.Count() == 0) return sys::NewRectRegion(0, 0, 0, 0);
    return sys::NewRegionFromRects(out.Rects(), std::size_t(out.Count()));
}

namespace {

bool SupportedDepth(int depth) {
    return depth == 1 || depth == 4 || depth == 8 || depth == 16 || depth == 24 || depth == 32;
}

// Row addressing of a map: rows are stored top-down unless the map's
// description has a positive (bottom-up) height.
struct MapRows {
    std::uint8_t* base;
    std::int32_t rowBytes;
    std::int32_t height;
    bool bottomUp;
    ShortRect bounds;
    int depth;

    MapRows(std::uint8_t* b, const PixelMapRecord& map)
        : base(b),
          rowBytes(PixelMapRowBytes(map)),
          height(map.bounds.bottom - map.bounds.top),
          bottomUp(map.bitmapDescription && map.bitmapDescription->height > 0),
          bounds(map.bounds),
          depth(map.pixelSize) {}
    std::uint8_t* Row(std::int32_t y) const {
        const std::int32_t r = y - bounds.top;
        return base + std::int64_t(bottomUp ? height - 1 - r : r) * rowBytes;
    }
};

std::uint32_t ReadPixel(const std::uint8_t* row, std::int32_t x, int depth) {
    switch (depth) {
        case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
        case 4: return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF;
        case 8: return row[x];
        case 16: return row[2 * x] | (std::uint32_t(row[2 * x + 1]) << 8);
        case 24: return row[3 * x] | (std::uint32_t(row[3 * x + 1]) << 8) | (std::uint32_t(row[3 * x + 2]) << 16);
        default:
            return row[4 * x] | (std::uint32_t(row[4 * x + 1]) << 8) | (std::uint32_t(row[4 * x + 2]) << 16) |
                   (std::uint32_t(row[4 * x + 3]) << 24);
    }
}

// Writes one pixel; the neighbouring bits or nibble of a shared byte keep their values.
void WritePixel(std::uint8_t* row, std::int32_t x, int depth, std::uint32_t value) {
    switch (depth) {
        case 1: {
            const std::uint8_t bit = std::uint8_t(0x80 >> (x & 7));
            row[x >> 3] = std::uint8_t(value ? row[x >> 3] | bit : row[x >> 3] & ~bit);
            break;
        }
        case 4: {
            std::uint8_t& b = row[x >> 1];
            b = (x & 1) ? std::uint8_t((b & 0xF0) | (value & 0xF)) : std::uint8_t((b & 0x0F) | (value << 4));
            break;
        }
        default:
            for (int k = 0; k < depth / 8; ++k) row[(depth / 8) * x + k] = std::uint8_t(value >> (8 * k));
            break;
    }
}

}  // namespace

std::int16_t TransformPixels(std::uint8_t* sourceBase, const PixelMapRecord& sourceMap, std::uint8_t* destinationBase,
                             const PixelMapRecord& destinationMap, const ShortRect* sourceRect,
                             const ShortRect* destinationRect, const ShortRect* clipRect,
                             const TransformRecord& transform, const TransformRecord& inverse,
                             sys::DrawObject covered) {
    const int depth = sourceMap.pixelSize;
    if (!SupportedDepth(depth) || destinationMap.pixelSize != depth) return kPixelsUnsupportedDepth;
    if (!sourceBase || !destinationBase) return kPixelsNothingToDo;
    ShortRect s = sourceRect ? *sourceRect : sourceMap.bounds;
    if (!IntersectShortRects(s, sourceMap.bounds, &s)) return kPixelsNothingToDo;
    ShortRect d = destinationRect ? *destinationRect : BoundsUnder(s, transform);
    if (!IntersectShortRects(d, destinationMap.bounds, &d)) return kPixelsNothingToDo;
    if (clipRect && !IntersectShortRects(d, *clipRect, &d)) return kPixelsNothingToDo;
    if (Empty(d)) return kPixelsNothingToDo;

    const MapRows from(sourceBase, sourceMap), to(destinationBase, destinationMap);
    const InverseWalk walk(d, inverse);
    const std::int32_t width = d.right - d.left;
    std::vector<sys::DrawRect> spans;
    for (std::int32_t j = 0; j < d.bottom - d.top; ++j) {
        std::int32_t first = -1, last = -1;
        for (std::int32_t i = 0; i < width; ++i) {
            std::int32_t x, y;
            walk.At(i, j, &x, &y);
            if (!InsideRect(x, y, s)) continue;
            if (first < 0) first = i;
            last = i;
        }
        if (first < 0) continue;
        std::uint8_t* out = to.Row(d.top + j);
        for (std::int32_t i = first; i <= last; ++i) {
            std::int32_t x, y;
            walk.At(i, j, &x, &y);
            x = std::clamp<std::int32_t>(x, s.left, s.right - 1);
            y = std::clamp<std::int32_t>(y, s.top, s.bottom - 1);
            WritePixel(out, d.left + i - to.bounds.left, depth, ReadPixel(from.Row(y), x - from.bounds.left, depth));
        }
        spans.push_back({d.left + first, d.top + j, d.left + last + 1, d.top + j + 1});
    }
    if (covered && !spans.empty()) {
        if (sys::DrawObject add = sys::NewRegionFromRects(spans.data(), spans.size())) {
            sys::CombineRegions(covered, covered, add, sys::kCombineOr);
            sys::DeleteDrawingObject(add);
        }
    }
    return kPixelsDone;
}
