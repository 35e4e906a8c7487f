#include "pictures/halftone_screens.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

#include "model/item_services.h"
#include "model/picture_fields.h"
#include "pictures/picture_box.h"
#include "pictures/picture_display.h"
#include "pictures/picture_file.h"
#include "pictures/picture_render.h"
#include "platform/dib.h"
#include "platform/graphics_device.h"
#include "system/draw/draw.h"
#include "system/window/window.h"

namespace {

constexpr std::uint8_t kBayer[8][8] = {{0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
                                       {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
                                       {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
                                       {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};

// One cached screen: its request, its tile and its L + 1 level patterns.
struct CachedScreen {
    Fixed angle = 0, frequency = 0;
    std::int16_t resolution = 0, shape = 0;
    std::uint16_t width = 0, height = 0, levels = 0, shift = 0, rowBytes = 0, patternBytes = 0;
    Handle patterns = kNoHandle;
};

// Most recently used first.
std::vector<CachedScreen> gCache;
bool gPrepared = false;
std::vector<std::uint32_t> gLevelOffsets;  // per source colour index, into the patterns
std::uint8_t* gRgbGrey = nullptr;          // 4,096 entries

std::uint8_t* RgbGreyTable() {
    if (!gRgbGrey) {
        gRgbGrey = static_cast<std::uint8_t*>(AllocatePointer(4096));
        if (!gRgbGrey) return nullptr;
        for (std::uint32_t r = 0; r < 16; ++r)
            for (std::uint32_t g = 0; g < 16; ++g)
                for (std::uint32_t b = 0; b < 16; ++b)
                    gRgbGrey[r * 256 + g * 16 + b] =
                        std::uint8_t((0x4CCDu * 17 * r + 0x970Au * 17 * g + 0x1C29u * 17 * b) >> 16);
    }
    return gRgbGrey;
}

double SpotValue(std::int16_t shape, double h, double v) {
    switch (shape) {
        case kScreenDot:
            if (std::fabs(h) + std::fabs(v) <= 1) return 1 - h * h - v * v;
            return (std::fabs(h) - 1) * (std::fabs(h) - 1) + (std::fabs(v) - 1) * (std::fabs(v) - 1) - 1;
        case kScreenLine: return 1 - std::fabs(v);
        case kScreenEllipse: return 1 - (0x6666 / 65536.0) * h * h - v * v;
        default: return std::min(std::fabs(h), std::fabs(v));
    }
}

std::int32_t Round16(std::int64_t v) { return std::int32_t((v + 0x8000) >> 16); }

// The order number of each tile pixel (W x H of them).
std::vector<std::int32_t> OrderNumbers(const HalftoneGeometry& g, std::int16_t shape, std::int32_t* levels) {
    const std::int32_t w = g.width, h = g.height, n = w * h;
    std::vector<std::int32_t> order(std::size_t(n), -1);
    if (shape == kScreenOrderedDither) {
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) order[std::size_t(y * 8 + x)] = kBayer[y][x];
        return order;
    }
    const std::int32_t span = std::abs(g.a) + std::abs(g.b);
    const double c = std::sqrt(double(g.levels));
    struct Sample {
        double value;
        std::int32_t pixel;
    };
    std::vector<Sample> samples;
    samples.reserve(std::size_t(span) * std::size_t(span));
    std::int32_t t = 0;
    for (std::int32_t r = 0; r < span; ++r) {
        if (r > 0 && r % h == 0) t += g.shift;
        for (std::int32_t j = 0; j < span; ++j) {
            const double dh = j - span / 2.0, dv = r - span / 2.0;
            const double hh = (g.a * dh - g.b * dv) / c / (c / 2), vv = (g.b * dh + g.a * dv) / c / (c / 2);
            const std::int32_t pixel = (t + j) % w + w * (r % h);
            samples.push_back({SpotValue(shape, hh, vv), pixel});
        }
    }
    std::stable_sort(samples.begin(), samples.end(), [](const Sample& x, const Sample& y) { return x.value > y.value; });
    std::int32_t next = 0;
    for (const Sample& s : samples) {
        if (next >= g.levels) break;
        if (order[std::size_t(s.pixel)] < 0) order[std::size_t(s.pixel)] = next++;
    }
    *levels = std::min<std::int32_t>(g.levels, 255);
    return order;
}

std::int32_t FindScreen(Fixed angle, Fixed frequency, std::int16_t resolution, std::int16_t shape) {
    for (std::size_t i = 0; i < gCache.size(); ++i) {
        const CachedScreen& c = gCache[i];
        if (c.angle == angle && c.frequency == frequency && c.resolution == resolution && c.shape == shape)
            return std::int32_t(i);
    }
    return -1;
}

bool BuildScreen(Fixed angle, Fixed frequency, std::int16_t resolution, std::int16_t shape, CachedScreen* out) {
    HalftoneGeometry g = ComputeHalftoneGeometry(angle, frequency, resolution, shape);
    if (g.width <= 0 || g.height <= 0 || g.levels <= 0) return false;
    std::int32_t levels = g.levels;
    const std::vector<std::int32_t> order = OrderNumbers(g, shape, &levels);
    const std::int32_t n = g.width * g.height;
    // The patterns of a tile twice as wide when it is narrow enough.
    std::int32_t width = g.width;
    Handle patterns = kNoHandle;
    auto allocate = [&](std::int32_t w) {
        const std::int64_t bytes = std::int64_t((w - 1) / 8 + 1) * g.height * (levels + 1);
        return bytes > 0x7FFFFFFF ? kNoHandle : AllocateHandleClear(std::int32_t(bytes));
    };
    if (g.width <= 256) {
        patterns = allocate(2 * g.width);
        if (patterns) width = 2 * g.width;
    }
    if (!patterns) patterns = allocate(g.width);
    if (!patterns) {
        sys::MessageBeep(0);
        return false;
    }
    const std::int32_t rowBytes = (width - 1) / 8 + 1, patternBytes = rowBytes * g.height;
    auto* bytes = DerefHandleAs<std::uint8_t>(patterns);
    std::vector<std::uint8_t> set(std::size_t(n), 0);
    for (std::int32_t k = 0; k <= levels; ++k) {
        std::uint8_t* pattern = bytes + std::size_t(k) * std::size_t(patternBytes);
        for (std::int32_t p = 0; p < n; ++p) {
            if (!set[std::size_t(p)]) continue;
            const std::int32_t x = p % g.width, y = p / g.width;
            for (std::int32_t copy = x; copy < width; copy += g.width)
                pattern[std::size_t(y) * rowBytes + std::size_t(copy / 8)] |= std::uint8_t(0x80 >> (copy % 8));
        }
        const std::int64_t limit = std::int64_t(k) * (n + 1) / (levels + 1);
        for (std::int32_t p = 0; p < n; ++p) {
            const std::int32_t o = order[std::size_t(p)];
            if (o >= 0 && o < n && o <= limit) set[std::size_t(p)] = 1;
        }
    }
    out->angle = angle, out->frequency = frequency, out->resolution = resolution, out->shape = shape;
    out->width = std::uint16_t(width), out->height = std::uint16_t(g.height), out->levels = std::uint16_t(levels);
    out->shift = std::uint16_t(g.shift), out->rowBytes = std::uint16_t(rowBytes), out->patternBytes = std::uint16_t(patternBytes);
    out->patterns = patterns;
    return true;
}

std::uint32_t LevelOffset(const CachedScreen& s, std::uint32_t ink) {
    const std::uint32_t ratio = std::uint32_t(s.levels + 1) * 65536u / 256u;
    const std::uint32_t level = std::min<std::uint32_t>((ink * ratio) >> 16, s.levels);
    return level * s.patternBytes;
}

// The colours of a table handle or of a section's description.
bool TableColours(Handle table, std::vector<RGBColor>* out) {
    const PixelColorTable* t = table ? ColorTableRecord(table) : nullptr;
    if (!t) return false;
    for (int i = 0; i <= int(t->count); ++i) out->push_back(RGBColor{t->entries[i].red, t->entries[i].green, t->entries[i].blue});
    return true;
}

void FillLevelPointers(const std::vector<RGBColor>& colours) {
    const CachedScreen& s = gCache.front();
    gLevelOffsets.assign(256, 0);
    if (!colours.empty()) {
        gLevelOffsets.assign(colours.size(), 0);
        for (std::size_t i = 0; i < colours.size(); ++i) {
            const RGBColor& c = colours[i];
            const std::uint32_t grey = std::uint32_t((0x4CCDull * c.red + 0x970Aull * c.green + 0x1C29ull * c.blue) >> 24);
            gLevelOffsets[i] = LevelOffset(s, 255 - std::min<std::uint32_t>(grey, 255));
        }
        return;
    }
    for (std::uint32_t i = 0; i < 256; ++i) gLevelOffsets[i] = LevelOffset(s, 255 - i);
}

// The colours of the picture's converted bitmap, and its depth.
std::int16_t DataColours(const PictureBoxRecord* box, std::vector<RGBColor>* colours) {
    if (!box || box->content == kNoHandle || GetHandleSize(box->content) < kBitmapInfoOffset + 40) return 24;
    const auto* bytes = DerefHandleAs<const std::uint8_t>(box->content);
    std::uint16_t bits = 0;
    std::memcpy(&bits, bytes + kBitmapInfoOffset + 14, 2);
    std::uint32_t used = 0;
    std::memcpy(&used, bytes + kBitmapInfoOffset + 32, 4);
    if (bits <= 8) {
        const std::uint32_t count = used ? used : 1u << bits;
        for (std::uint32_t i = 0; i < count && kBitmapInfoOffset + 40 + (i + 1) * 4 <= std::uint32_t(GetHandleSize(box->content)); ++i) {
            const std::uint8_t* q = bytes + kBitmapInfoOffset + 40 + i * 4;
            colours->push_back(RGBColor{std::uint16_t(q[2] * 257), std::uint16_t(q[1] * 257), std::uint16_t(q[0] * 257)});
        }
    }
    return std::int16_t(bits);
}

// The 32-bit pixel of a map at (x, y), top-down coordinates within its bounds.
struct MapReader {
    const PixelMapRecord& map;
    std::int32_t height;
    bool bottomUp;
    std::int32_t stride;
    MapReader(const PixelMapRecord& m, std::int32_t rowStride)
        : map(m), height(m.bounds.bottom - m.bounds.top),
          bottomUp(m.bitmapDescription && m.bitmapDescription->height > 0),
          stride(rowStride ? rowStride : PixelMapRowBytes(m)) {}
    const std::uint8_t* Row(std::int32_t y) const {
        const std::int32_t stored = bottomUp ? height - 1 - y : y;
        return map.baseAddress + std::int64_t(stored) * stride;
    }
    // The index of the pixel's level pointer.
    std::uint32_t Index(std::int32_t x, std::int32_t y) const {
        const std::uint8_t* row = Row(y);
        switch (map.pixelSize) {
            case 4: return (row[x / 2] >> (x % 2 ? 0 : 4)) & 15;
            case 8: return row[x];
            case 24: {
                const std::uint8_t* p = row + x * 3;
                return RgbGreyTable()[(p[2] >> 4) * 256 + (p[1] >> 4) * 16 + (p[0] >> 4)];
            }
            case 32: {
                const std::uint8_t* p = row + x * 4;
                return RgbGreyTable()[(p[2] >> 4) * 256 + (p[1] >> 4) * 16 + (p[0] >> 4)];
            }
            default: return 0;
        }
    }
};

// The row screener: one-bit destination rows of the source, stepping through
// it by the rectangle sizes, bottom row first; a pixel is set where the tile
// bit of its level's pattern is clear (no ink).
void ScreenRows(const PixelMapRecord& source, const ShortRect& from, std::uint8_t* destination, std::int32_t rowBytes,
                bool bottomUpDestination, std::int32_t destinationHeight, const ShortRect& to, const ShortRect& clip,
                std::int32_t phaseH, std::int32_t phaseV, std::int32_t sourceStride = 0) {
    const CachedScreen& s = gCache.front();
    const auto* patterns = DerefHandleAs<const std::uint8_t>(s.patterns);
    const MapReader reader(source, sourceStride);
    const std::int32_t dw = to.right - to.left, dh = to.bottom - to.top;
    if (dw <= 0 || dh <= 0) return;
    const std::int64_t stepH = (std::int64_t(from.right - from.left) << 16) / dw;
    const std::int64_t stepV = (std::int64_t(from.bottom - from.top) << 16) / dh;
    const std::int32_t sourceTop = source.bounds.top, sourceLeft = source.bounds.left;
    for (std::int32_t y = dh - 1; y >= 0; --y) {
        const std::int32_t py = to.top + y;
        if (py < clip.top || py >= clip.bottom) continue;
        const std::int32_t Y = py + phaseV;
        const std::int32_t tileRow = ((Y % s.height) + s.height) % s.height;
        const std::int32_t band = (Y - tileRow) / s.height;
        const std::int64_t startColumn = (std::int64_t(band) * s.shift + phaseH) % s.width;
        const std::int32_t sy = std::int32_t(((std::int64_t(y) * stepV) >> 16) + from.top - sourceTop);
        const std::int32_t storedRow = bottomUpDestination ? destinationHeight - 1 - py : py;
        std::uint8_t* out = destination + std::int64_t(storedRow) * rowBytes;
        for (std::int32_t x = 0; x < dw; ++x) {
            const std::int32_t px = to.left + x;
            if (px < clip.left || px >= clip.right) continue;
            const std::int32_t sx = std::int32_t(((std::int64_t(x) * stepH) >> 16) + from.left - sourceLeft);
            const std::uint32_t index = reader.Index(sx, sy);
            const std::uint32_t offset = index < gLevelOffsets.size() ? gLevelOffsets[index] : 0;
            const std::int32_t column = std::int32_t(((startColumn + px) % s.width + s.width) % s.width);
            const std::uint8_t* pattern = patterns + offset + std::size_t(tileRow) * s.rowBytes;
            const bool ink = (pattern[column / 8] >> (7 - column % 8)) & 1;
            const std::uint8_t bit = std::uint8_t(0x80 >> (px % 8));
            if (ink) out[px / 8] &= std::uint8_t(~bit);
            else out[px / 8] |= bit;
        }
    }
}

// Prepares a screen for the entry point when none is, and releases it after.
struct ScopedScreen {
    bool own = false;
    bool ready = false;
    ScopedScreen(const PictureBoxRecord* box, Handle table, std::int16_t bits, std::int16_t resolution) {
        if (gPrepared) {
            ready = true;
            return;
        }
        own = ready = PrepareHalftoneScreen(box, table, bits, resolution);
    }
    ~ScopedScreen() {
        if (own) ReleaseHalftoneScreen();
    }
};

}  // namespace

std::uint8_t GetPictureScreenSettings(const PictureBoxRecord* box, std::int16_t resolution, Fixed* frequency,
                                      Fixed* angle, std::int16_t* shape) {
    const std::int16_t mode = GetOutputMode();
    const std::int32_t res = std::max<std::int32_t>(resolution, 1);
    if (box && (mode == kOutputPostScript || mode == -2)) {
        const std::uint8_t flags = std::uint8_t(box->pictureSettings[picture_fields::kHalftoneFlags]);
        Fixed f = IntToFixed(res) / 8, a = 0;
        std::int16_t s = kScreenOrderedDither;
        if (mode == -2) f = IntToFixed(res) / 5, s = kScreenDot;
        const Fixed own = GetPictureField(box, picture_fields::kScreenFrequency);
        // A frequency of 0 (or less) from a document would divide by zero
        // when the tile is built: the default screen then.
        const bool usable = !(flags & 1) || own > 0;
        if ((flags & 1) && usable) f = std::min<Fixed>(own, IntToFixed(res) / 2);
        if (flags & 2) a = GetPictureField(box, picture_fields::kScreenAngle);
        if (flags & 4) s = std::int16_t(std::uint8_t(box->pictureSettings[picture_fields::kHalftoneFunction]));
        if (usable && s != kScreenOrderedDither && s >= 0 && s < kScreenOrderedDither) {
            *frequency = f, *angle = a, *shape = s;
            return flags & 7;
        }
    }
    Fixed f = IntToFixed(res) / 8;
    while (f > IntToFixed(80)) f /= 2;
    *frequency = f, *angle = 0, *shape = kScreenOrderedDither;
    return 7;
}

HalftoneGeometry ComputeHalftoneGeometry(Fixed angle, Fixed frequency, std::int16_t resolution, std::int16_t shape) {
    HalftoneGeometry g;
    if (shape == kScreenOrderedDither) {
        g.width = g.height = 8, g.levels = 64, g.shift = 0;
        return g;
    }
    if (frequency <= 0 || resolution <= 0) return g;
    const std::int64_t period = (std::int64_t(resolution) << 32) / frequency;  // 16.16
    const double radians = double((std::int64_t(angle) * 0x477) >> 16) / 65536.0;
    g.a = Round16(std::llround(double(period) * std::cos(radians)));
    g.b = -Round16(std::llround(double(period) * std::sin(radians)));
    const std::int32_t aa = std::abs(g.a), bb = std::abs(g.b);
    g.height = aa == 0 && bb == 0 ? 1 : std::gcd(aa, bb);
    g.levels = g.a * g.a + g.b * g.b;
    if (g.levels == 0) return HalftoneGeometry{};
    g.width = g.levels / g.height;
    std::int32_t s = 0;
    if (g.b != 0) {
        for (std::int64_t k = 0; k < bb; ++k) {
            const std::int64_t v = std::int64_t(g.height) * aa + k * g.levels;
            if (v % bb == 0) {
                s = std::int32_t(v / bb);
                break;
            }
        }
    }
    const bool aNegative = g.a < 0, bNegative = g.b < 0;
    if (aNegative != bNegative) s = g.width - s;
    g.shift = g.width ? s % g.width : 0;
    return g;
}

bool PrepareHalftoneScreen(const PictureBoxRecord* box, Handle colorTable, std::int16_t bits, std::int16_t resolution) {
    Fixed frequency = 0, angle = 0;
    std::int16_t shape = kScreenOrderedDither;
    GetPictureScreenSettings(box, resolution, &frequency, &angle, &shape);
    // The screen is built from the request alone: the picture's settings
    // at the device resolution, the frequency capped at that resolution.
    frequency = std::min<Fixed>(frequency, IntToFixed(std::max<std::int16_t>(resolution, 1)));
    if (frequency <= 0) frequency = kFixedOne;
    const std::int32_t hit = FindScreen(angle, frequency, resolution, shape);
    if (hit >= 0) {
        std::rotate(gCache.begin(), gCache.begin() + hit, gCache.begin() + hit + 1);
    } else {
        CachedScreen built;
        if (!BuildScreen(angle, frequency, resolution, shape, &built)) return false;
        gCache.insert(gCache.begin(), built);
    }
    LockHandle(gCache.front().patterns);
    std::vector<RGBColor> colours;
    if (bits == 0) bits = DataColours(box, &colours);
    else if (bits <= 8) TableColours(colorTable, &colours);
    if (bits > 8) colours.clear();
    FillLevelPointers(colours);
    gPrepared = true;
    return true;
}

void ReleaseHalftoneScreen() {
    if (gPrepared && !gCache.empty()) UnlockHandle(gCache.front().patterns);
    gPrepared = false;
    gLevelOffsets.clear();
}

bool IsHalftoneScreenPrepared() { return gPrepared; }

void FreeHalftoneScreens() {
    ReleaseHalftoneScreen();
    for (CachedScreen& c : gCache)
        if (c.patterns) FreeHandle(c.patterns);
    gCache.clear();
    if (gRgbGrey) FreePointer(gRgbGrey);
    gRgbGrey = nullptr;
}

std::int32_t CountHalftoneScreens() { return std::int32_t(gCache.size()); }

PreparedScreen GetPreparedHalftoneScreen() {
    PreparedScreen p;
    if (!gPrepared || gCache.empty()) return p;
    const CachedScreen& c = gCache.front();
    p.angle = c.angle, p.frequency = c.frequency, p.resolution = c.resolution, p.shape = c.shape;
    p.tile.width = c.width, p.tile.height = c.height, p.tile.levels = c.levels, p.tile.shift = c.shift;
    return p;
}

bool HalftoneTileInk(std::int32_t level, std::int32_t x, std::int32_t y) {
    if (!gPrepared || gCache.empty()) return false;
    const CachedScreen& c = gCache.front();
    if (level < 0 || level > c.levels || x < 0 || y < 0 || x >= c.width || y >= c.height) return false;
    const auto* p = DerefHandleAs<const std::uint8_t>(c.patterns) + std::size_t(level) * c.patternBytes;
    return (p[std::size_t(y) * c.rowBytes + std::size_t(x / 8)] >> (7 - x % 8)) & 1;
}

Handle ScreenOffscreenBuffer(const PictureBoxRecord* box, Handle source, ShortPoint size, std::int16_t resolution,
                             const ShortPoint* phase) {
    if (!source || size.h <= 0 || size.v <= 0) return kNoHandle;
    const OffscreenBuffer* s = DerefHandleAs<const OffscreenBuffer>(source);
    const ShortRect bounds = s->map.bounds;
    const PixelFormat oneBit = PixelFormat(kFormatMarked | kFormatSection | kFormatDirect | 1);
    const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
    Handle out = NewOffscreenBuffer(oneBit, PackPoint(bounds.left, bounds.top),
                                    PackPoint(std::int16_t(bounds.left + size.h), std::int16_t(bounds.top + size.v)), 0,
                                    kNoHandle, true, -1, &white);
    if (!out) return kNoHandle;
    s = DerefHandleAs<const OffscreenBuffer>(source);
    const std::int16_t bits = std::int16_t(s->map.pixelSize);
    ScopedScreen screen(box, s->map.colorTable, bits, resolution);
    if (!screen.ready || (bits != 4 && bits != 8 && bits != 24 && bits != 32)) return out;
    PixelMapRecord* from = LockOffscreenBuffer(source);
    PixelMapRecord* to = LockOffscreenBuffer(out);
    if (from && to && from->baseAddress && to->baseAddress) {
        const ShortRect target = to->bounds;
        const bool bottomUp = to->bitmapDescription && to->bitmapDescription->height > 0;
        ScreenRows(*from, from->bounds, to->baseAddress, PixelMapRowBytes(*to), bottomUp, target.bottom - target.top,
                   ShortRect{0, 0, std::int16_t(target.right - target.left), std::int16_t(target.bottom - target.top)},
                   ShortRect{0, 0, 32767, 32767}, target.left + (phase ? phase->h : 0), target.top + (phase ? phase->v : 0));
    }
    UnlockOffscreenBuffer(out);
    UnlockOffscreenBuffer(source);
    return out;
}

void ScreenPixelMap(const PictureBoxRecord* box, const PixelMapRecord* source, PixelMapRecord* destination,
                    std::int16_t resolution, const ShortRect* sourceRect, const ShortRect* destinationRect,
                    const ShortRect* clipRect) {
    if (!source || !destination || !source->baseAddress || !destination->baseAddress) return;
    ScopedScreen screen(box, source->colorTable, std::int16_t(source->pixelSize), resolution);
    if (!screen.ready) return;
    const ShortRect d = destination->bounds;
    const ShortRect from = sourceRect ? *sourceRect : source->bounds;
    ShortRect to = destinationRect ? *destinationRect : d;
    to = ShortRect{std::int16_t(to.left - d.left), std::int16_t(to.top - d.top), std::int16_t(to.right - d.left),
                   std::int16_t(to.bottom - d.top)};
    ShortRect clip{0, 0, std::int16_t(d.right - d.left), std::int16_t(d.bottom - d.top)};
    if (clipRect)
        clip = ShortRect{std::int16_t(std::max<std::int32_t>(clip.left, clipRect->left - d.left)),
                         std::int16_t(std::max<std::int32_t>(clip.top, clipRect->top - d.top)),
                         std::int16_t(std::min<std::int32_t>(clip.right, clipRect->right - d.left)),
                         std::int16_t(std::min<std::int32_t>(clip.bottom, clipRect->bottom - d.top))};
    const bool bottomUp = destination->bitmapDescription && destination->bitmapDescription->height > 0;
    ScreenRows(*source, from, destination->baseAddress, PixelMapRowBytes(*destination), bottomUp, d.bottom - d.top, to,
               clip, d.left, d.top);
}

void ScreenPictureData(PictureBoxRecord* box, Handle data, PixelMapRecord* destination, const ShortRect& rect,
                       std::int32_t topRow, std::int16_t resolution) {
    if (!destination || !destination->systemBitmap || data == kNoHandle) return;
    const std::int32_t width = destination->bounds.right - destination->bounds.left;
    const std::int32_t rows = destination->bounds.bottom - destination->bounds.top;
    if (width <= 0 || rows <= 0) return;
    const std::uint32_t rowBytes = sys::DibRowBytes(width, 1);
    std::vector<std::uint8_t> bits(std::size_t(rowBytes) * std::size_t(rows), 0xFF);
    const sys::DibDescription dib = sys::OneBitTopDownDib(width, rows);
    // A converted bitmap of 4, 8 or 24 bits is screened from its own rows
    // (run-length rows decoded first), through its colour table.
    if (GetHandleSize(data) >= kBitmapInfoOffset + 40 &&
        DerefHandleAs<const ConvertedPictureHeader>(data)->kind == kPictureKindBitmap) {
        sys::BitmapInfoHeader header;
        std::memcpy(&header, DerefHandleAs<const std::uint8_t>(data) + kBitmapInfoOffset, 40);
        const bool rle = header.compression == sys::kCompressionRle4 || header.compression == sys::kCompressionRle8;
        const std::uint32_t colours = header.bitCount <= 8 ? (header.clrUsed ? header.clrUsed : 1u << header.bitCount) : 0;
        const std::int64_t start = kBitmapInfoOffset + 40 + 4 * std::int64_t(colours);
        const std::int32_t height = std::abs(header.height);
        if ((header.bitCount == 4 || header.bitCount == 8 || header.bitCount == 24) && header.width > 0 && height > 0 &&
            header.width <= 32767 && height <= 32767 && start < GetHandleSize(data) &&
            (rle || header.compression == sys::kCompressionRgb)) {
            std::vector<std::uint8_t> decoded;
            const std::uint8_t* base = DerefHandleAs<const std::uint8_t>(data) + start;
            const std::size_t available = std::size_t(GetHandleSize(data) - start);
            const std::size_t stride = sys::DibRowBytes(header.width, header.bitCount);
            bool ok = true;
            if (rle) {
                ok = DecodeRleRows(header, base, available, decoded) >= 0 && decoded.size() >= stride * std::size_t(height);
                base = decoded.data();
            } else {
                ok = available >= stride * std::size_t(height);
            }
            ScopedScreen screen(box, kNoHandle, 0, resolution);
            if (ok && screen.ready) {
                sys::BitmapInfoHeader plain = header;
                plain.compression = sys::kCompressionRgb;
                plain.height = header.height < 0 ? -height : height;
                PixelMapRecord source{};
                source.baseAddress = const_cast<std::uint8_t*>(base);
                source.bounds = ShortRect{0, 0, std::int16_t(header.width), std::int16_t(height)};
                source.pixelSize = std::uint16_t(header.bitCount);
                source.bitmapDescription = &plain;
                const std::int32_t rectHeight = rect.bottom - rect.top;
                ScreenRows(source, source.bounds, bits.data(), std::int32_t(rowBytes), false, rows,
                           ShortRect{0, std::int16_t(-topRow), std::int16_t(width), std::int16_t(rectHeight - topRow)},
                           ShortRect{0, 0, std::int16_t(width), std::int16_t(rows)}, rect.left, rect.top + topRow,
                           std::int32_t(stride));
                sys::SetDibPixels(0, destination->systemBitmap, 0, std::uint32_t(rows), bits.data(), bits.size(), dib,
                                  sys::kDibRgbColors);
                return;
            }
        }
    }
    // Other pictures: their rows from topRow on, at the size of the
    // picture's rectangle, over the band, screened as RGB pixels.
    std::vector<std::uint32_t> pixels;
    const ShortRect place{0, std::int16_t(-topRow), std::int16_t(rect.right - rect.left),
                          std::int16_t(rect.bottom - rect.top - topRow)};
    if (!RenderPictureToPixels(data, place, width, rows, &pixels)) return;
    ScopedScreen screen(box, kNoHandle, 24, resolution);
    if (!screen.ready) return;
    PixelMapRecord source{};
    source.baseAddress = reinterpret_cast<std::uint8_t*>(pixels.data());
    source.bounds = ShortRect{0, 0, std::int16_t(width), std::int16_t(rows)};
    source.pixelSize = 32;
    // The tile fixed to the port, so that bands and drawings meet without a seam.
    ScreenRows(source, source.bounds, bits.data(), std::int32_t(rowBytes), false, rows,
               ShortRect{0, 0, std::int16_t(width), std::int16_t(rows)}, ShortRect{0, 0, 32767, 32767}, rect.left,
               rect.top + topRow, width * 4);
    sys::SetDibPixels(0, destination->systemBitmap, 0, std::uint32_t(rows), bits.data(), bits.size(), dib,
                      sys::kDibRgbColors);
}
