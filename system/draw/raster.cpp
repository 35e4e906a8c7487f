// The rasteriser's painters: raster operations on stored pixel values,
// brushes realised for a target, and clipped span painting.
#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>
#include <utility>

#include "system/draw/draw_internal.h"

namespace sys::draw {

uint32_t ApplyRop3(uint8_t rop, uint32_t p, uint32_t s, uint32_t d) {
    switch (rop) {
        case 0x00: return 0;
        case 0xFF: return 0xFFFFFFFF;
        case 0xCC: return s;
        case 0xF0: return p;
        case 0xAA: return d;
        case 0x55: return ~d;
        case 0x33: return ~s;
        case 0x88: return s & d;
        case 0xEE: return s | d;
        case 0x66: return s ^ d;
        case 0x5A: return p ^ d;
        case 0xBB: return ~s | d;
        case 0x22: return ~s & d;
        case 0xB8: return (p & ~s) | (d & s);  // the brush where the source is 0, the destination where it is 1
        case 0xE2: return (p & s) | (d & ~s);
        case 0xC0: return p & s;
        case 0x44: return s & ~d;
        case 0x11: return ~(s | d);
        case 0x99: return ~(s ^ d);
        default: break;
    }
    uint32_t r = 0;
    for (int i = 0; i < 8; ++i) {
        if (!(rop & (1 << i))) continue;
        r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    }
    return r;
}

uint32_t ColorValueFor(Context& c, const Bitmap& target, ColorRef color) {
    const uint32_t kind = color >> 24;
    if (kind == 1) {
        Palette* pal = FindPalette(c.state.palette);
        const uint32_t index = color & 0xFFFF;
        if (pal && index < pal->entries.size()) {
            const auto& e = pal->entries[index];
            color = MakeColorRef(e.red, e.green, e.blue);
        } else {
            color = 0;
        }
    }
    return target.ColorToValue(color & 0xFFFFFF);
}

namespace {

// Hatch rows top to bottom, bit 7 the leftmost pixel.
constexpr uint8_t kHatches[6][8] = {
    {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00},  // horizontal
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // vertical
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // forward diagonal
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // backward diagonal
    {0x08, 0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08},  // cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // diagonal cross
};

// A pattern of one value everywhere, with nothing transparent, paints as
// that value alone (the black and white patterns of ports, most of all).
void CollapseUniform(BrushPaint& paint, const std::vector<uint32_t>& values, const std::vector<uint8_t>& transparent) {
    if (values.empty()) return;
    for (uint8_t t : transparent)
        if (t) return;
    const uint32_t v = values.front();
    for (uint32_t u : values)
        if (u != v) return;
    paint.solid = true;
    paint.value = v;
}

// The values (and transparent marks) of a pattern made for the brush, kept
// with it while the two values that made them stay the same.
void Share(BrushPaint& paint, std::vector<uint32_t> values, std::vector<uint8_t> transparent) {
    CollapseUniform(paint, values, transparent);
    if (paint.solid) return;
    paint.values = std::make_shared<const std::vector<uint32_t>>(std::move(values));
    if (!transparent.empty()) paint.transparent = std::make_shared<const std::vector<uint8_t>>(std::move(transparent));
}

bool Reuse(const Brush& b, uint32_t first, uint32_t second, bool transparent, BrushPaint& paint) {
    if (!b.realised.valid || b.realised.first != first || b.realised.second != second ||
        b.realised.transparent != transparent)
        return false;
    const DrawPoint origin = paint.origin;
    paint = b.realised.paint;
    paint.origin = origin;
    return true;
}

void Keep(Brush& b, uint32_t first, uint32_t second, bool transparent, const BrushPaint& paint) {
    b.realised.valid = true;
    b.realised.first = first;
    b.realised.second = second;
    b.realised.transparent = transparent;
    b.realised.paint = paint;
}

// 1 when every pixel of a one-bit pattern is set, 0 when none is, else -1.
int UniformBits(const Bitmap& pattern) {
    const int32_t w = pattern.width, whole = w / 8, rest = w % 8;
    const uint8_t last = uint8_t(0xFF00 >> rest);
    int seen = -1;
    for (int32_t y = 0; y < pattern.height; ++y) {
        const uint8_t* row = pattern.Row(y);
        for (int32_t i = 0; i <= whole; ++i) {
            const uint8_t keep = i < whole ? 0xFF : last;
            if (keep == 0) break;
            const uint8_t v = row[i] & keep;
            const int here = v == 0 ? 0 : v == keep ? 1 : -1;
            if (here < 0 || (seen >= 0 && here != seen)) return -1;
            seen = here;
        }
    }
    return seen;
}

}  // namespace

BrushPaint RealiseBrush(Context& c, DrawObject handle, const Bitmap& target) {
    BrushPaint paint;
    Brush* b = FindBrush(handle);
    if (!b || b->record.style == kBrushHollow) return paint;
    paint.null = false;
    const DrawPoint o = TargetOffset(c);
    paint.origin = {c.state.brushOrg.x + o.x, c.state.brushOrg.y + o.y};
    switch (b->record.style) {
        case kBrushSolid:
            paint.value = ColorValueFor(c, target, b->record.color);
            return paint;
        case kBrushHatched: {
            const uint32_t on = ColorValueFor(c, target, b->record.color);
            const uint32_t off = ColorValueFor(c, target, c.state.backColor);
            const bool transparent = c.state.backMode == kBackgroundTransparent;
            if (Reuse(*b, on, off, transparent, paint)) return paint;
            paint.solid = false;
            paint.w = paint.h = 8;
            std::vector<uint32_t> values(64);
            std::vector<uint8_t> marks;
            if (transparent) marks.resize(64);
            const uint8_t* rows = kHatches[b->record.hatch % 6];
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) {
                    const bool set = (rows[y] >> (7 - x)) & 1;
                    values[size_t(y * 8 + x)] = set ? on : off;
                    if (transparent && !set) marks[size_t(y * 8 + x)] = 1;
                }
            Share(paint, std::move(values), std::move(marks));
            Keep(*b, on, off, transparent, paint);
            return paint;
        }
        default: break;
    }
    const Bitmap* pat = b->pattern.get();
    if (!pat || pat->width <= 0 || pat->height <= 0) {
        paint.null = true;
        return paint;
    }
    paint.solid = false;
    paint.w = pat->width;
    paint.h = pat->height;
    if (pat->monoPlain && pat->bpp == 1) {
        // A plain one-bit pattern paints in the context's colours.
        const uint32_t zero = ColorValueFor(c, target, c.state.textColor);
        const uint32_t one = ColorValueFor(c, target, c.state.backColor);
        // A pattern that gives one value everywhere (a solid pattern, or two
        // equal colours) paints as that value, which fills whole rows at once.
        if (b->uniformBits == -2) b->uniformBits = int8_t(UniformBits(*pat));
        const int uniform = b->uniformBits;
        if (zero == one || uniform >= 0) {
            paint.solid = true;
            paint.w = paint.h = 0;
            paint.value = uniform == 1 ? one : zero;
            return paint;
        }
        if (Reuse(*b, zero, one, false, paint)) return paint;
        // Ports make their pattern brushes anew with every colour, so the
        // last few realisations of one-bit patterns are also kept by their
        // bits and values.
        struct Recent {
            int32_t w = 0, h = 0;
            uint32_t zero = 0, one = 0;
            std::vector<uint8_t> bits;
            BrushPaint paint;
        };
        thread_local std::array<Recent, 8> recent;
        thread_local size_t next = 0;
        const int32_t w = pat->width, h = pat->height;
        const size_t rowBytes = size_t(w + 7) / 8;
        std::vector<uint8_t> bits(rowBytes * size_t(h));
        for (int32_t y = 0; y < h; ++y) {
            std::memcpy(bits.data() + size_t(y) * rowBytes, pat->Row(y), rowBytes);
            if (w % 8) bits[size_t(y) * rowBytes + rowBytes - 1] &= uint8_t(0xFF00 >> (w % 8));
        }
        for (const Recent& r : recent)
            if (r.w == w && r.h == h && r.zero == zero && r.one == one && r.bits == bits) {
                const DrawPoint origin = paint.origin;
                paint = r.paint;
                paint.origin = origin;
                Keep(*b, zero, one, false, paint);
                return paint;
            }
        std::vector<uint32_t> values(size_t(w) * size_t(h));
        uint32_t* out = values.data();
        for (int32_t y = 0; y < h; ++y) {
            const uint8_t* row = pat->Row(y);
            for (int32_t x = 0; x < w; ++x) *out++ = (row[x >> 3] >> (7 - (x & 7))) & 1 ? one : zero;
        }
        Share(paint, std::move(values), {});
        Keep(*b, zero, one, false, paint);
        recent[next] = {w, h, zero, one, std::move(bits), paint};
        next = (next + 1) % recent.size();
        return paint;
    }
    std::vector<uint32_t> values(size_t(paint.w) * size_t(paint.h));
    const bool same = pat->bpp == target.bpp && pat->colors == target.colors &&
                      std::memcmp(pat->masks, target.masks, sizeof pat->masks) == 0;
    for (int32_t y = 0; y < pat->height; ++y)
        for (int32_t x = 0; x < pat->width; ++x) {
            const uint32_t v = pat->Get(x, y);
            values[size_t(y) * size_t(paint.w) + size_t(x)] = same ? v : target.ColorToValue(pat->ValueToColor(v));
        }
    Share(paint, std::move(values), {});
    return paint;
}

const BrushPaint& RealiseBrushInPlace(Context& c, DrawObject handle, const Bitmap& target, BrushPaint& scratch) {
    Brush* b = FindBrush(handle);
    if (b && b->realised.valid) {
        // The two values the realisation was made for, found as RealiseBrush
        // finds them; a hatch also keeps the background mode.
        uint32_t first = 0, second = 0;
        bool transparent = false, kept = true;
        if (b->record.style == kBrushHatched) {
            first = ColorValueFor(c, target, b->record.color);
            second = ColorValueFor(c, target, c.state.backColor);
            transparent = c.state.backMode == kBackgroundTransparent;
        } else if (b->record.style != kBrushSolid && b->record.style != kBrushHollow && b->pattern &&
                   b->pattern->monoPlain && b->pattern->bpp == 1) {
            first = ColorValueFor(c, target, c.state.textColor);
            second = ColorValueFor(c, target, c.state.backColor);
        } else {
            kept = false;
        }
        if (kept && b->realised.first == first && b->realised.second == second &&
            b->realised.transparent == transparent) {
            const DrawPoint o = TargetOffset(c);
            b->realised.paint.origin = {c.state.brushOrg.x + o.x, c.state.brushOrg.y + o.y};
            return b->realised.paint;
        }
    }
    scratch = RealiseBrush(c, handle, target);
    return scratch;
}

bool& GeneralPaintingOnly() {
    static bool general = false;
    return general;
}

namespace {

// The parts of the spans inside the clip, as stretches of rows [y0, y1)
// with their span list: f(y0, y1, xs, count).
template <typename F>
void ForEachClippedPiece(Context& c, const RegionData& spans, F&& f) {
    if (spans.IsEmpty()) return;
    const RegionData& clip = EffectiveClip(c);
    if (clip.IsEmpty()) return;
    if (clip.bands.size() == 1 && clip.bands[0].xs.size() == 2) {
        const DrawRect cb = clip.Bounds(), sb = spans.Bounds();
        if (sb.left >= cb.left && sb.right <= cb.right && sb.top >= cb.top && sb.bottom <= cb.bottom) {
            for (const auto& band : spans.bands) f(band.top, band.bottom, band.xs.data(), band.xs.size());
            return;
        }
    }
    // The rows both regions share, each with the spans of their intersection:
    // the rows of the combined region, without building it.
    thread_local std::vector<int32_t> xs;  // kept from call to call
    const auto& clipBands = clip.bands;
    size_t first = 0;
    for (const auto& band : spans.bands) {
        // The first clip band that ends below the band's top.
        size_t lo = first, hi = clipBands.size();
        while (lo < hi) {
            const size_t mid = (lo + hi) / 2;
            if (clipBands[mid].bottom <= band.top) lo = mid + 1;
            else hi = mid;
        }
        first = lo;
        for (size_t k = first; k < clipBands.size(); ++k) {
            const RegionBand& cb = clipBands[k];
            if (cb.top >= band.bottom) break;
            IntersectSpanLists(band.xs, cb.xs, xs);
            if (xs.empty()) continue;
            f(std::max(band.top, cb.top), std::min(band.bottom, cb.bottom), xs.data(), xs.size());
        }
    }
}

// The same, row by row and span by span: f(y, x0, x1).
template <typename F>
void ForEachClippedSpan(Context& c, const RegionData& spans, F&& f) {
    ForEachClippedPiece(c, spans, [&](int32_t y0, int32_t y1, const int32_t* xs, size_t n) {
        for (int32_t y = y0; y < y1; ++y)
            for (size_t i = 0; i + 1 < n; i += 2) f(y, xs[i], xs[i + 1]);
    });
}

// The sixteen functions of a pattern or pen value p and a destination value
// d, by truth table: bit 0 gives the result for (0, 0), bit 1 for (0, 1),
// bit 2 for (1, 0) and bit 3 for (1, 1), bit by bit.
template <unsigned T>
inline uint32_t Op2(uint32_t p, uint32_t d) {
    if constexpr (T == 0) return 0;
    else if constexpr (T == 1) return ~(p | d);
    else if constexpr (T == 2) return ~p & d;
    else if constexpr (T == 3) return ~p;
    else if constexpr (T == 4) return p & ~d;
    else if constexpr (T == 5) return ~d;
    else if constexpr (T == 6) return p ^ d;
    else if constexpr (T == 7) return ~(p & d);
    else if constexpr (T == 8) return p & d;
    else if constexpr (T == 9) return ~(p ^ d);
    else if constexpr (T == 10) return d;
    else if constexpr (T == 11) return ~p | d;
    else if constexpr (T == 12) return p;
    else if constexpr (T == 13) return p | ~d;
    else if constexpr (T == 14) return p | d;
    else return 0xFFFFFFFFu;
}
constexpr bool ReadsDestination(unsigned t) { return ((t >> 1) & 5) != (t & 5); }
constexpr bool ReadsPattern(unsigned t) { return ((t >> 2) & 3) != (t & 3); }

// Stored values of whole rows, as Bitmap::Get and Bitmap::Set read and
// write them one at a time.
template <int Bpp>
struct RowPixels;
template <>
struct RowPixels<8> {
    static uint32_t Load(const uint8_t* row, int32_t x) { return row[x]; }
    static void Store(uint8_t* row, int32_t x, uint32_t v, uint32_t) { row[x] = uint8_t(v); }
};
template <>
struct RowPixels<16> {
    static uint32_t Load(const uint8_t* row, int32_t x) {
        return uint32_t(row[2 * x]) | (uint32_t(row[2 * x + 1]) << 8);
    }
    static void Store(uint8_t* row, int32_t x, uint32_t v, uint32_t) {
        row[2 * x] = uint8_t(v);
        row[2 * x + 1] = uint8_t(v >> 8);
    }
};
template <>
struct RowPixels<24> {
    static uint32_t Load(const uint8_t* row, int32_t x) {
        const uint8_t* p = row + 3 * x;
        return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
    }
    static void Store(uint8_t* row, int32_t x, uint32_t v, uint32_t) {
        uint8_t* p = row + 3 * x;
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
        p[2] = uint8_t(v >> 16);
    }
};
template <>
struct RowPixels<32> {
    // `high` is the fourth byte the bitmap writes, in place.
    static uint32_t Load(const uint8_t* row, int32_t x) {
        uint32_t v;
        std::memcpy(&v, row + 4 * size_t(x), 4);
        return v & 0xFFFFFF;
    }
    static void Store(uint8_t* row, int32_t x, uint32_t v, uint32_t high) {
        const uint32_t w = (v & 0xFFFFFF) | high;
        std::memcpy(row + 4 * size_t(x), &w, 4);
    }
};

// Where a row meets the brush: one value, or the brush's pattern row (and
// its transparent marks) starting at the pattern column of the span's
// first pixel.
struct RowBrush {
    bool solid = true;
    uint32_t value = 0;
    const uint32_t* values = nullptr;
    const uint8_t* transparent = nullptr;
    int32_t w = 1;
    int32_t column = 0;
    int32_t line = 0;  // the pattern row
};

// v modulo n (n > 0), from 0 to n - 1 whatever v's sign; without a
// division for the patterns whose sides are powers of two (all of eight).
inline int32_t PatternPlace(int32_t v, int32_t n) {
    if ((n & (n - 1)) == 0) return v & (n - 1);
    const int32_t r = v % n;
    return r < 0 ? r + n : r;
}

RowBrush BrushRow(const BrushPaint& brush, int32_t x, int32_t y) {
    RowBrush r;
    if (brush.null || brush.solid) {
        r.value = brush.null ? 0 : brush.value;
        return r;
    }
    r.solid = false;
    const int32_t px = PatternPlace(x - brush.origin.x, brush.w);
    const int32_t py = PatternPlace(y - brush.origin.y, brush.h);
    r.line = py;
    const size_t at = size_t(py) * size_t(brush.w);
    r.values = brush.values->data() + at;
    if (brush.transparent) r.transparent = brush.transparent->data() + at;
    r.w = brush.w;
    r.column = px;
    return r;
}

// Pixels go in blocks of eight: a block of a pattern whose width divides
// eight starts at the same pattern column as the span does.
constexpr int32_t kBlock = 8;

// Whole words and bytes, loaded and stored as the pixel accessors do.
template <int Bpp>
using WordOf = std::conditional_t<Bpp == 32, uint32_t, uint8_t>;
template <int Bpp>
constexpr uint32_t kWordKeep = Bpp == 32 ? 0xFFFFFFu : 0xFFu;

// A block of n (at most eight) pixels at x combined with the pattern values p.
template <int Bpp, unsigned T>
inline void PaintBlock(uint8_t* row, int32_t x, int32_t n, const uint32_t* p, uint32_t mask, uint32_t high) {
    using Px = RowPixels<Bpp>;
    if constexpr (Bpp == 32 || Bpp == 8) {
        using Word = WordOf<Bpp>;
        constexpr size_t kSize = sizeof(Word);
        Word block[kBlock];
        if constexpr (ReadsDestination(T)) std::memcpy(block, row + kSize * size_t(x), kSize * size_t(n));
        for (int32_t k = 0; k < n; ++k) {
            const uint32_t d = ReadsDestination(T) ? uint32_t(block[k]) & kWordKeep<Bpp> : 0;
            block[k] = Word((Op2<T>(p[k], d) & mask & kWordKeep<Bpp>) | high);
        }
        std::memcpy(row + kSize * size_t(x), block, kSize * size_t(n));
    } else {
        for (int32_t k = 0; k < n; ++k)
            Px::Store(row, x + k, Op2<T>(p[k], ReadsDestination(T) ? Px::Load(row, x + k) : 0) & mask, high);
    }
}

// One span of a row combined with the brush by the function T.
template <int Bpp, unsigned T>
void PaintRowSpan(uint8_t* row, int32_t x0, int32_t x1, const RowBrush& b, uint32_t mask, uint32_t high) {
    using Px = RowPixels<Bpp>;
    const bool oneValue = b.solid || !ReadsPattern(T);
    if (x1 - x0 >= kBlock && !b.transparent && (oneValue || kBlock % b.w == 0)) {
        uint32_t p[kBlock];
        for (int32_t k = 0, i = b.column; k < kBlock; ++k) {
            p[k] = oneValue ? (b.solid ? b.value : 0) : b.values[i];
            if (++i == b.w) i = 0;
        }
        int32_t x = x0;
        if constexpr ((Bpp == 32 || Bpp == 8) && !ReadsDestination(T)) {
            // The stored block is the same every time.
            using Word = WordOf<Bpp>;
            Word out[kBlock];
            for (int32_t k = 0; k < kBlock; ++k) out[k] = Word((Op2<T>(p[k], 0) & mask & kWordKeep<Bpp>) | high);
            for (; x1 - x >= kBlock; x += kBlock) std::memcpy(row + sizeof(Word) * size_t(x), out, sizeof out);
            if (x < x1) std::memcpy(row + sizeof(Word) * size_t(x), out, sizeof(Word) * size_t(x1 - x));
            return;
        }
        for (; x1 - x >= kBlock; x += kBlock) PaintBlock<Bpp, T>(row, x, kBlock, p, mask, high);
        if (x < x1) PaintBlock<Bpp, T>(row, x, x1 - x, p, mask, high);
        return;
    }
    int32_t i = b.column;
    for (int32_t x = x0; x < x1; ++x) {
        if (!b.transparent || !b.transparent[i])
            Px::Store(row, x, Op2<T>(oneValue && b.solid ? b.value : b.values[i], Px::Load(row, x)) & mask, high);
        if (++i == b.w) i = 0;
    }
}

// The rows of a bitmap from y0 down, as Bitmap::Row finds them, with the
// bitmap's fields read once (stores through byte pointers would otherwise
// have them read again for every row).
struct RowWalk {
    uint8_t* row;
    ptrdiff_t step;
    RowWalk(const Bitmap& t, int32_t y0)
        : row(t.Row(y0)), step(t.bottomUp ? -ptrdiff_t(t.stride) : ptrdiff_t(t.stride)) {}
    uint8_t* Next() {
        uint8_t* at = row;
        row += step;
        return at;
    }
};

// A run of n pixels of one stored value from `at`, `out` holding eight
// of them.
template <typename Word>
inline void StoreRun(uint8_t* at, int32_t n, const Word* out, Word v) {
    constexpr size_t kSize = sizeof(Word), kBytes = kSize * kBlock;
    constexpr int32_t kHalf = kBlock / 2;
    if (n >= kBlock) {
        const int32_t blocks = n / kBlock;
        int32_t k = 0;
        // Four blocks a step over long runs: the stores, not the loop, set
        // the pace wherever the loop's code happens to lie.
        for (; k + 4 <= blocks; k += 4) {
            uint8_t* to = at + kBytes * size_t(k);
            std::memcpy(to, out, kBytes);
            std::memcpy(to + kBytes, out, kBytes);
            std::memcpy(to + 2 * kBytes, out, kBytes);
            std::memcpy(to + 3 * kBytes, out, kBytes);
        }
        for (; k < blocks; ++k) std::memcpy(at + kBytes * size_t(k), out, kBytes);
        // The rest as one block ending at the run's end: it writes some
        // pixels twice, with the same value.
        if (n % kBlock) std::memcpy(at + kSize * size_t(n - kBlock), out, kBytes);
    } else if (n >= kHalf) {
        std::memcpy(at, out, kSize * kHalf);
        std::memcpy(at + kSize * size_t(n - kHalf), out, kSize * kHalf);
    } else {
        for (int32_t k = 0; k < n; ++k, at += kSize) std::memcpy(at, &v, kSize);
    }
}

// One span over rows [y0, y1), row by row: the brush's row is found once
// when it is one value.
template <int Bpp, unsigned T>
void PaintRectSpan(Bitmap& t, int32_t y0, int32_t y1, int32_t x0, int32_t x1, const BrushPaint& brush, uint32_t mask,
                   uint32_t high) {
    if (brush.null || brush.solid) {
        if constexpr ((Bpp == 32 || Bpp == 8) && !ReadsDestination(T)) {
            // One stored value: the block is made once for all the rows.
            using Word = WordOf<Bpp>;
            const Word v = Word((Op2<T>(brush.null ? 0 : brush.value, 0) & mask & kWordKeep<Bpp>) | high);
            Word out[kBlock];
            std::fill(out, out + kBlock, v);
            const int32_t n = x1 - x0;
            RowWalk rows(t, y0);
            for (int32_t y = y0; y < y1; ++y) StoreRun<Word>(rows.Next() + sizeof(Word) * size_t(x0), n, out, v);
            return;
        }
        const RowBrush b = BrushRow(brush, x0, y0);
        RowWalk rows(t, y0);
        for (int32_t y = y0; y < y1; ++y) PaintRowSpan<Bpp, T>(rows.Next(), x0, x1, b, mask, high);
        return;
    }
    // A pattern: its row steps down with the rows, its column stays.
    RowBrush b = BrushRow(brush, x0, y0);
    int32_t py = b.line;
    if (x1 - x0 == 1 && !brush.transparent) {
        // One column (the sides of frames): one pattern value a row.
        using Px = RowPixels<Bpp>;
        const uint32_t* column = brush.values->data() + b.column;
        const size_t w = size_t(brush.w);
        const int32_t h = brush.h;
        RowWalk rows(t, y0);
        if constexpr (!ReadsDestination(T)) {
            if (h <= kBlock) {
                // The column's values worked out once for the pattern's rows.
                uint32_t out[kBlock];
                for (int32_t k = 0; k < h; ++k) out[k] = Op2<T>(column[size_t(k) * w], 0) & mask;
                if constexpr (Bpp == 32) {
                    // The stored words made once too, then the rows in runs
                    // that each go down the pattern's rows from py.
                    uint32_t words[kBlock];
                    for (int32_t k = 0; k < h; ++k) words[k] = (out[k] & 0xFFFFFF) | high;
                    uint8_t* at = rows.row + 4 * size_t(x0);
                    for (int32_t y = y0; y < y1; py = 0) {
                        const int32_t run = std::min(y1 - y, h - py);
                        for (int32_t k = 0; k < run; ++k, at += rows.step) std::memcpy(at, &words[py + k], 4);
                        y += run;
                    }
                    return;
                }
                for (int32_t y = y0; y < y1; ++y) {
                    Px::Store(rows.Next(), x0, out[py], high);
                    if (++py == h) py = 0;
                }
                return;
            }
        }
        for (int32_t y = y0; y < y1; ++y) {
            uint8_t* row = rows.Next();
            const uint32_t p = column[size_t(py) * w];
            Px::Store(row, x0, Op2<T>(p, ReadsDestination(T) ? Px::Load(row, x0) : 0) & mask, high);
            if (++py == h) py = 0;
        }
        return;
    }
    const uint32_t* values = brush.values->data();
    const uint8_t* transparent = brush.transparent ? brush.transparent->data() : nullptr;
    const size_t w = size_t(brush.w);
    const int32_t h = brush.h;
    RowWalk rows(t, y0);
    for (int32_t y = y0; y < y1; ++y) {
        const size_t at = size_t(py) * w;
        b.values = values + at;
        if (transparent) b.transparent = transparent + at;
        PaintRowSpan<Bpp, T>(rows.Next(), x0, x1, b, mask, high);
        if (++py == h) py = 0;
    }
}

// The spans xs[0, n) of rows [y0, y1). Several spans are painted row by
// row, left to right, so that the stores go along each row as a plain fill
// does rather than down one column after another; the pixels are the same,
// for no two spans share one.
template <int Bpp, unsigned T>
void PaintBand(Bitmap& t, int32_t y0, int32_t y1, const int32_t* xs, size_t n, const BrushPaint& brush, uint32_t mask,
               uint32_t high) {
    if (n <= 2 || y1 - y0 == 1) {
        for (size_t i = 0; i + 1 < n; i += 2) PaintRectSpan<Bpp, T>(t, y0, y1, xs[i], xs[i + 1], brush, mask, high);
        return;
    }
    if constexpr ((Bpp == 32 || Bpp == 8) && !ReadsDestination(T)) {
        if (brush.null || brush.solid) {
            using Word = WordOf<Bpp>;
            const Word v = Word((Op2<T>(brush.null ? 0 : brush.value, 0) & mask & kWordKeep<Bpp>) | high);
            Word out[kBlock];
            std::fill(out, out + kBlock, v);
            RowWalk rows(t, y0);
            for (int32_t y = y0; y < y1; ++y) {
                uint8_t* row = rows.Next();
                for (size_t i = 0; i + 1 < n; i += 2)
                    StoreRun<Word>(row + sizeof(Word) * size_t(xs[i]), xs[i + 1] - xs[i], out, v);
            }
            return;
        }
    }
    for (int32_t y = y0; y < y1; ++y)
        for (size_t i = 0; i + 1 < n; i += 2) PaintRectSpan<Bpp, T>(t, y, y + 1, xs[i], xs[i + 1], brush, mask, high);
}

using BandPainter = void (*)(Bitmap&, int32_t, int32_t, const int32_t*, size_t, const BrushPaint&, uint32_t, uint32_t);

// A painter of each function for one depth: Kind::Of<Bpp, T>() names it.
template <typename Kind, int Bpp, unsigned... T>
constexpr auto PainterTable(std::integer_sequence<unsigned, T...>) {
    return std::array{Kind::template Of<Bpp, T>()...};
}

// The painter of Kind for a depth and function; null where only the pixel
// by pixel path serves (depths below 8, or when the tests ask for it).
template <typename Kind>
auto PainterOf(const Bitmap& t, unsigned table) -> decltype(Kind::template Of<8, 0>()) {
    if (GeneralPaintingOnly()) return nullptr;
    static constexpr auto k8 = PainterTable<Kind, 8>(std::make_integer_sequence<unsigned, 16>{});
    static constexpr auto k16 = PainterTable<Kind, 16>(std::make_integer_sequence<unsigned, 16>{});
    static constexpr auto k24 = PainterTable<Kind, 24>(std::make_integer_sequence<unsigned, 16>{});
    static constexpr auto k32 = PainterTable<Kind, 32>(std::make_integer_sequence<unsigned, 16>{});
    switch (t.bpp) {
        case 8: return k8[table & 15];
        case 16: return k16[table & 15];
        case 24: return k24[table & 15];
        case 32: return k32[table & 15];
        default: return nullptr;
    }
}

struct BandPainters {
    template <int Bpp, unsigned T>
    static constexpr BandPainter Of() {
        return &PaintBand<Bpp, T>;
    }
};

// The whole-row painter of a depth and function.
BandPainter RowPainter(const Bitmap& t, unsigned table) { return PainterOf<BandPainters>(t, table); }

// The frame of r (wider than two pen widths, taller than two pen heights)
// that FrameSides' four sides make: the rows of its top and bottom edges
// whole, and the two edges between them. They are the same pixels, each
// painted once, and a pixel's pattern value is its place's.
template <int Bpp, unsigned T>
void PaintRing(Bitmap& t, const DrawRect& r, int32_t pw, int32_t ph, const BrushPaint& brush, uint32_t mask,
               uint32_t high) {
    PaintRectSpan<Bpp, T>(t, r.top, r.top + ph, r.left, r.right, brush, mask, high);
    const int32_t y0 = r.top + ph, y1 = r.bottom - ph;
    bool sides = y0 < y1;
    if constexpr (Bpp == 32 && !ReadsDestination(T)) {
        if (sides && pw == 1 && !brush.transparent) {
            // One-pixel sides: both pixels of a row stored together, going
            // down the rows once.
            RowWalk rows(t, y0);
            uint8_t* at = rows.row + 4 * size_t(r.left);
            const size_t across = 4 * size_t(r.right - 1 - r.left);
            if (brush.null || brush.solid) {
                const uint32_t v = (Op2<T>(brush.null ? 0 : brush.value, 0) & mask & 0xFFFFFF) | high;
                for (int32_t y = y0; y < y1; ++y, at += rows.step) {
                    std::memcpy(at, &v, 4);
                    std::memcpy(at + across, &v, 4);
                }
            } else {
                // The two pixels' places in the pattern, a pattern row on
                // for each row.
                const RowBrush left = BrushRow(brush, r.left, y0), right = BrushRow(brush, r.right - 1, y0);
                const uint32_t* values = brush.values->data();
                const size_t w = size_t(brush.w), size = w * size_t(brush.h);
                size_t a = size_t(left.line) * w + size_t(left.column);
                size_t b = size_t(right.line) * w + size_t(right.column);
                for (int32_t y = y0; y < y1; ++y, at += rows.step) {
                    const uint32_t va = (Op2<T>(values[a], 0) & mask & 0xFFFFFF) | high;
                    const uint32_t vb = (Op2<T>(values[b], 0) & mask & 0xFFFFFF) | high;
                    std::memcpy(at, &va, 4);
                    std::memcpy(at + across, &vb, 4);
                    if ((a += w) >= size) a -= size;
                    if ((b += w) >= size) b -= size;
                }
            }
            sides = false;
        }
    }
    if (sides) {
        PaintRectSpan<Bpp, T>(t, y0, y1, r.left, r.left + pw, brush, mask, high);
        PaintRectSpan<Bpp, T>(t, y0, y1, r.right - pw, r.right, brush, mask, high);
    }
    PaintRectSpan<Bpp, T>(t, r.bottom - ph, r.bottom, r.left, r.right, brush, mask, high);
}

}  // namespace

size_t FrameSides(const DrawRect& r, int32_t pw, int32_t ph, DrawRect* sides) {
    size_t count = 0;
    const int32_t w = r.right - pw - r.left;
    if (w > 0 && ph > 0) {
        sides[count++] = {r.left, r.top, r.left + w, r.top + ph};
        sides[count++] = {r.left + pw, r.bottom - ph, r.left + pw + w, r.bottom};
    }
    const int32_t h = r.bottom - ph - r.top;
    if (h >= 1 && pw > 0) {
        sides[count++] = {r.right - pw, r.top, r.right, r.top + h};
        sides[count++] = {r.left, r.top + ph, r.left + pw, r.top + ph + h};
    }
    return count;
}

namespace {

using FramePainter = void (*)(Bitmap&, const DrawRect&, int32_t, int32_t, const BrushPaint&, uint32_t, uint32_t);

struct RingPainters {
    template <int Bpp, unsigned T>
    static constexpr FramePainter Of() {
        return &PaintRing<Bpp, T>;
    }
};

// The frame painter of a depth and function, where RowPainter has a row painter.
FramePainter RingPainter(const Bitmap& t, unsigned table) { return PainterOf<RingPainters>(t, table); }

// Paints the clipped spans with the brush through the function `table`
// (as Op2 numbers them); false when the depth has no whole-row painter.
bool PaintSpanRows(Context& c, Bitmap& t, const RegionData& spans, const BrushPaint& brush, unsigned table) {
    const BandPainter paint = RowPainter(t, table);
    if (!paint) return false;
    const uint32_t mask = t.ValueMask();
    const uint32_t high = uint32_t(t.alpha) << 24;
    ForEachClippedPiece(c, spans, [&](int32_t y0, int32_t y1, const int32_t* xs, size_t n) {
        paint(t, y0, y1, xs, n, brush, mask, high);
    });
    return true;
}

BrushPaint SolidPaint(uint32_t value) {
    BrushPaint b;
    b.null = false;
    b.value = value;
    return b;
}

// Whether rectangles lie wholly inside one span of one band of a clip of
// several spans: such a rectangle is all drawn, for what the region path would
// find of it is the rectangle itself. Bands and spans do not meet, so a band
// and span that hold it are the only ones that can. The band and span the
// last rectangle lay in are tried first: the sides of one frame, and boxes
// side by side, mostly lie in the span of the one before or in the next span
// of its band.
struct SpanFinder {
    const RegionData::BandList& bands;
    size_t lastBand, lastSpan = 0;
    explicit SpanFinder(const RegionData& clip) : bands(clip.bands), lastBand(clip.bands.size()) {}
    bool Holds(const DrawRect& r) {
        if (lastBand < bands.size() && bands[lastBand].top <= r.top && bands[lastBand].bottom >= r.bottom) {
            const std::span<const int32_t> xs = bands[lastBand].xs;
            for (size_t k = lastSpan; k < lastSpan + 4 && k + 1 < xs.size(); k += 2)
                if (xs[k] <= r.left && r.right <= xs[k + 1]) {
                    lastSpan = k;
                    return true;
                }
        }
        size_t lo = 0, hi = bands.size();
        while (lo < hi) {
            const size_t mid = (lo + hi) / 2;
            if (bands[mid].bottom <= r.top) lo = mid + 1;
            else hi = mid;
        }
        if (lo >= bands.size()) return false;
        const RegionBand& band = bands[lo];
        if (band.top > r.top || band.bottom < r.bottom) return false;
        for (size_t k = 0; k + 1 < band.xs.size() && band.xs[k] <= r.left; k += 2)
            if (r.right <= band.xs[k + 1]) {
                lastBand = lo;
                lastSpan = k;
                return true;
            }
        return false;
    }
};

}  // namespace

void PaintSpansWithRop2(Context& c, const RegionData& spans, uint32_t pen, int rop2) {
    Bitmap* t = Target(c);
    if (!t || rop2 == kRop2Nop) return;
    if (PaintSpanRows(c, *t, spans, SolidPaint(pen), unsigned(rop2 - 1) & 15)) return;
    const uint32_t mask = t->ValueMask();
    ForEachClippedSpan(c, spans, [&](int32_t y, int32_t x0, int32_t x1) {
        for (int32_t x = x0; x < x1; ++x) t->Set(x, y, ApplyRop2(rop2, pen, t->Get(x, y)) & mask);
    });
}

void PaintSpansWithBrush(Context& c, const RegionData& spans, const BrushPaint& brush, int rop2) {
    Bitmap* t = Target(c);
    if (!t || brush.null || rop2 == kRop2Nop) return;
    if (brush.solid) {
        PaintSpansWithRop2(c, spans, brush.value, rop2);
        return;
    }
    if (PaintSpanRows(c, *t, spans, brush, unsigned(rop2 - 1) & 15)) return;
    const uint32_t mask = t->ValueMask();
    ForEachClippedSpan(c, spans, [&](int32_t y, int32_t x0, int32_t x1) {
        for (int32_t x = x0; x < x1; ++x) {
            if (brush.TransparentAt(x, y)) continue;
            t->Set(x, y, ApplyRop2(rop2, brush.At(x, y), t->Get(x, y)) & mask);
        }
    });
}

void PaintRectsWithRop3(Context& c, const DrawRect* rects, size_t count, const BrushPaint& brush, uint8_t rop) {
    Bitmap* t = Target(c);
    if (!t || rop == 0xAA || count == 0) return;
    const BandPainter paint = RowPainter(*t, (rop & 3u) | ((rop >> 2) & 12u));
    const RegionData& clip = EffectiveClip(c);
    if (paint && (clip.IsEmpty() || (clip.bands.size() == 1 && clip.bands[0].xs.size() == 2))) {
        if (clip.IsEmpty()) return;
        // Within a rectangle the clipped part of a rectangle is where the two
        // meet: the one stretch of rows and span the region path would find.
        const DrawRect cb = clip.Bounds();
        const uint32_t mask = t->ValueMask();
        const uint32_t high = uint32_t(t->alpha) << 24;
        for (size_t i = 0; i < count; ++i) {
            const DrawRect& r = rects[i];
            if (r.IsEmpty()) continue;
            const int32_t top = std::max(r.top, cb.top), bottom = std::min(r.bottom, cb.bottom);
            const int32_t xs[2] = {std::max(r.left, cb.left), std::min(r.right, cb.right)};
            if (top >= bottom || xs[0] >= xs[1]) continue;
            paint(*t, top, bottom, xs, 2, brush, mask, high);
        }
        return;
    }
    thread_local RegionData scratch;
    const uint32_t mask = t->ValueMask();
    const uint32_t high = uint32_t(t->alpha) << 24;
    SpanFinder finder(clip);
    for (size_t i = 0; i < count; ++i) {
        const DrawRect& r = rects[i];
        if (paint && !r.IsEmpty() && finder.Holds(r)) {
            const int32_t xs[2] = {r.left, r.right};
            paint(*t, r.top, r.bottom, xs, 2, brush, mask, high);
            continue;
        }
        scratch.SetRect(r);
        PaintSpansWithRop3(c, scratch, brush, rop);
    }
}

void PaintFramesWithRop3(Context& c, const DrawRect* frames, size_t count, DrawPoint offset, int32_t pw, int32_t ph,
                         const BrushPaint& brush, uint8_t rop) {
    Bitmap* t = Target(c);
    if (!t || rop == 0xAA || count == 0) return;
    const unsigned table = (rop & 3u) | ((rop >> 2) & 12u);
    const FramePainter ring = RingPainter(*t, table);
    const RegionData& clip = EffectiveClip(c);
    if (clip.IsEmpty()) return;
    const bool oneRect = clip.bands.size() == 1 && clip.bands[0].xs.size() == 2;
    const DrawRect cb = clip.Bounds();
    const uint32_t mask = t->ValueMask();
    const uint32_t high = uint32_t(t->alpha) << 24;
    SpanFinder finder(clip);
    for (size_t i = 0; i < count; ++i) {
        const DrawRect& l = frames[i];
        const DrawRect r{l.left + offset.x, l.top + offset.y, l.right + offset.x, l.bottom + offset.y};
        if (ring && pw > 0 && ph > 0 && r.right - r.left >= 2 * pw && r.bottom - r.top >= 2 * ph &&
            (oneRect ? r.left >= cb.left && r.top >= cb.top && r.right <= cb.right && r.bottom <= cb.bottom
                     : finder.Holds(r))) {
            ring(*t, r, pw, ph, brush, mask, high);
            continue;
        }
        DrawRect sides[4];
        PaintRectsWithRop3(c, sides, FrameSides(r, pw, ph, sides), brush, rop);
    }
}

void PaintSpansWithRop3(Context& c, const RegionData& spans, const BrushPaint& brush, uint8_t rop) {
    Bitmap* t = Target(c);
    if (!t || rop == 0xAA) return;
    // Without a source the operation is one of the sixteen functions of
    // pattern and destination: its entries where the source is 0.
    if (PaintSpanRows(c, *t, spans, brush, (rop & 3u) | ((rop >> 2) & 12u))) return;
    const uint32_t mask = t->ValueMask();
    ForEachClippedSpan(c, spans, [&](int32_t y, int32_t x0, int32_t x1) {
        for (int32_t x = x0; x < x1; ++x) {
            if (brush.TransparentAt(x, y)) continue;
            const uint32_t p = brush.null ? 0 : brush.At(x, y);
            t->Set(x, y, ApplyRop3(rop, p, 0, t->Get(x, y)) & mask);
        }
    });
}

}  // namespace sys::draw
