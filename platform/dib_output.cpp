// Drawing device-independent bitmaps onto devices, with colour matching.
#include <algorithm>
#include <cstring>

#include "platform/dib.h"
#include "platform/graphics_device.h"
#include "platform/graphics_port.h"

namespace {

bool& LastDirect() {
    static bool direct = false;
    return direct;
}

int Width(const ShortRect& r) { return r.right - r.left; }
int Height(const ShortRect& r) { return r.bottom - r.top; }

const sys::RgbQuad* ColorsOf(const sys::BitmapInfoHeader* h) {
    return reinterpret_cast<const sys::RgbQuad*>(reinterpret_cast<const std::uint8_t*>(h) + h->size);
}

// The description of a map as the system's calls take it.
bool Describe(const PixelMapRecord& map, sys::DibDescription& dib, std::size_t& bitsSize) {
    const sys::BitmapInfoHeader* h = map.bitmapDescription;
    if (!h || !map.baseAddress || h->width <= 0 || h->height == 0) return false;
    dib.header = *h;
    const std::uint32_t colors = h->bitCount <= 8 ? sys::DibColorCount(*h) : 0;
    dib.colors.assign(ColorsOf(h), ColorsOf(h) + colors);
    if (h->compression == sys::kCompressionBitFields) std::memcpy(dib.masks, ColorsOf(h), 12);
    const bool rle = h->compression == sys::kCompressionRle4 || h->compression == sys::kCompressionRle8;
    bitsSize = rle ? h->sizeImage
                   : std::size_t(sys::DibRowBytes(h->width, h->bitCount)) * std::size_t(std::abs(h->height));
    return bitsSize > 0;
}

struct Scratch {
    sys::BitmapInfoHeader header;
    sys::RgbQuad colors[256];
};

Scratch& ScratchDescription() {
    static Scratch s;
    return s;
}

}  // namespace

bool LastDibOutputWasDirect() { return LastDirect(); }

int FindNearestColor(const sys::RgbQuad* table, int count, sys::RgbQuad color) {
    if (!table || count <= 0) return 0;
    for (int i = count - 1; i >= 0; --i)
        if (table[i].red == color.red && table[i].green == color.green && table[i].blue == color.blue) return i;
    int best = -1;
    std::int32_t bestDistance = 0;
    const bool grey = color.red == color.green && color.green == color.blue;
    for (int i = 0; i < count; ++i) {
        const sys::RgbQuad& e = table[i];
        std::int32_t d;
        if (grey) {
            if (e.red != e.green || e.green != e.blue) continue;
            d = std::abs(int(e.blue) - int(color.blue));
        } else {
            const int dr = e.red - color.red, dg = e.green - color.green, db = e.blue - color.blue;
            d = dr * dr + dg * dg + db * db;
        }
        if (best < 0 || d < bestDistance) best = i, bestDistance = d;
    }
    return best < 0 ? count - 1 : best;
}

int FindNearestGrey(const sys::RgbQuad* table, int count, int level) {
    int best = -1, bestDistance = 0;
    for (int i = 0; i < count; ++i) {
        const sys::RgbQuad& e = table[i];
        if (e.red != e.green || e.green != e.blue) continue;
        const int d = std::abs(int(e.red) - level);
        if (d == 0) return i;
        if (best < 0 || d < bestDistance) best = i, bestDistance = d;
    }
    return best < 0 ? 0 : best;
}

int FindNearestByLuminance(const sys::RgbQuad* table, int count, sys::RgbQuad color) {
    if (!table || count <= 0) return 0;
    const int luminance = (5 * color.green + 2 * color.red + color.blue) / 8;
    for (int i = count - 1; i >= 0; --i)
        if (table[i].red == luminance) return i;
    int best = 0, bestDistance = 1 << 30;
    for (int i = 0; i < count; ++i) {
        const int d = std::abs(int(table[i].red) - luminance);
        if (d < bestDistance) best = i, bestDistance = d;
    }
    return best;
}

bool SkipRleRows(const std::uint8_t** source, const std::uint8_t* end, int rows, bool fourBit) {
    const std::uint8_t* p = *source;
    while (rows > 0) {
        if (end - p < 2) return false;
        const std::uint8_t a = p[0], b = p[1];
        if (a != 0) {
            p += 2;
            continue;
        }
        if (b == 0) {
            p += 2;
            --rows;
            continue;
        }
        if (b == 1) {
            *source = p;
            return true;
        }
        if (b == 2) return false;
        const std::ptrdiff_t data = (fourBit ? (b + 3) / 2 : b + 1) & ~1;
        if (end - p - 2 < data) return false;
        p += 2 + data;
    }
    *source = p;
    return true;
}

const sys::BitmapInfoHeader* MapDibColorTable(const sys::BitmapInfoHeader* description, int destinationDepth,
                                              bool usePaletteIndices) {
    if (!description || destinationDepth > 8 || description->bitCount > 8) return description;
    Scratch& s = ScratchDescription();
    s.header = *description;
    s.header.size = 40;
    const int count = int(std::min<std::uint32_t>(sys::DibColorCount(*description), 256));
    const GraphicsDevice* device = DeviceRecord(GetCurrentDevice());
    sys::RgbQuad target[256];
    int targetCount;
    if (device && device->type != kDirectDevice && int(device->depth) == destinationDepth) {
        const PixelMapRecord* map = DevicePixelMap(GetCurrentDevice());
        targetCount = std::min(ColorTableCount(map->colorTable), 256);
        ColorSpecsToRGBQuads(ColorTableRecord(map->colorTable)->entries, target, targetCount);
    } else {
        targetCount = StandardColorCount(destinationDepth);
        GetStandardColorTable(destinationDepth, target);
    }
    const sys::RgbQuad* colors = ColorsOf(description);
    bool same = count == targetCount;
    for (int i = 0; same && i < count; ++i)
        same = colors[i].red == target[i].red && colors[i].green == target[i].green && colors[i].blue == target[i].blue;
    auto* indices = reinterpret_cast<std::uint16_t*>(s.colors);
    for (int i = 0; i < count; ++i) {
        const int index = same ? i : FindNearestColor(target, targetCount, colors[i]);
        if (usePaletteIndices) indices[i] = std::uint16_t(index);
        else s.colors[i] = target[index];
    }
    return &s.header;
}

bool ExpandRlePixelMap(const PixelMapRecord& source, PixelMapRecord& out, std::vector<std::uint8_t>& storage) {
    const sys::BitmapInfoHeader* h = source.bitmapDescription;
    if (!h || !source.baseAddress) return false;
    std::vector<std::uint8_t> rows;
    sys::BitmapInfoHeader plain = *h;
    plain.size = 40;
    sys::DecodeDibRle(*h, source.baseAddress, h->sizeImage, rows);
    const std::uint32_t colors = sys::DibColorCount(*h);
    const std::size_t rowBytes = sys::DibRowBytes(h->width, h->bitCount);
    const std::size_t pixels = rowBytes * std::size_t(std::abs(h->height));
    rows.resize(pixels);
    storage.assign(40 + 4 * colors + pixels, 0);
    plain.compression = sys::kCompressionRgb;
    plain.sizeImage = 0;
    std::memcpy(storage.data(), &plain, 40);
    std::memcpy(storage.data() + 40, ColorsOf(h), 4 * colors);
    std::memcpy(storage.data() + 40 + 4 * colors, rows.data(), pixels);
    out = source;
    out.bitmapDescription = reinterpret_cast<sys::BitmapInfoHeader*>(storage.data());
    out.baseAddress = storage.data() + 40 + 4 * colors;
    out.rowBytes = std::uint16_t((source.rowBytes & ~kRowBytesMask) | (rowBytes & kRowBytesMask));
    return true;
}

void StretchDibToDevice(sys::DeviceContext dc, const PixelMapRecord* source, const PixelMapRecord* destination,
                        const ShortRect& sourceRect, const ShortRect& destinationRect, const ShortRect& clip,
                        std::uint32_t rop) {
    LastDirect() = false;
    if (!source) return;
    sys::DibDescription dib;
    std::size_t bitsSize = 0;
    if (!Describe(*source, dib, bitsSize)) return;
    const sys::BitmapInfoHeader& h = dib.header;
    // 1. Limit the source to the bitmap and the destination to the clip.
    ShortRect src = sourceRect;
    if (!IntersectShortRects(src, ShortRect{0, 0, std::int16_t(h.width), std::int16_t(std::abs(h.height))}, &src))
        return;
    ShortRect visible;
    if (!IntersectShortRects(destinationRect, clip, &visible)) return;
    sys::DrawRect box;
    if (sys::GetClipBox(dc, &box) == sys::kRegionNull) return;
    const std::uint32_t op = rop & 0x0FFFFFFF;
    const bool rle = h.compression == sys::kCompressionRle4 || h.compression == sys::kCompressionRle8;
    const bool dither = rop & 0x80000000u;
    // Rows of a bottom-up bitmap count from its bottom row for the system.
    auto systemTop = [&](const ShortRect& r) { return h.height > 0 ? std::abs(h.height) - r.bottom : r.top; };
    const int technology = sys::QueryDeviceCaps(dc, sys::kCapsTechnology);
    if (technology != sys::kTechnologyRasterDisplay) {
        sys::StretchDibPixels(dc, destinationRect.left, destinationRect.top, Width(destinationRect),
                              Height(destinationRect), src.left, systemTop(src), Width(src), Height(src),
                              source->baseAddress, bitsSize, dib, sys::kDibRgbColors, op);
        LastDirect() = true;
        return;
    }
    // 5. The destination depth and whether the system may draw directly.
    int destinationDepth = destination ? destination->pixelSize : 0;
    if (!destinationDepth) {
        const GraphicsDevice* device = DeviceRecord(GetCurrentDevice());
        destinationDepth = device ? int(device->depth) : 32;
    }
    const int depthClass = destinationDepth <= 1 ? 1 : destinationDepth <= 4 ? 4 : destinationDepth <= 8 ? 8 : 24;
    const bool effectiveDither = dither && depthClass != 1 && depthClass != 24;
    const int sw = Width(src), sh = Height(src), dw = Width(destinationRect), dh = Height(destinationRect);
    auto wholeFactor = [](int a, int b) { return b >= 2 && (std::max(a, b) % std::min(a, b) == 0); };
    bool direct;
    if (h.bitCount == 16 || h.bitCount == 32 || (rle && (rop & 0x40000000u))) {
        direct = true;
    } else {
        const bool sameSize = sw == dw && sh == dh;
        const bool factor = wholeFactor(sw, dw) && wholeFactor(sh, dh);
        const bool quirk = GetPlatformFlags() & kPlatformOwnDibScaling;
        direct = !effectiveDither && !(h.bitCount == 24 && depthClass <= 8) &&
                 (sameSize || (factor && (!quirk || (sys::QueryDeviceCaps(dc, sys::kCapsRasterCaps) &
                                                       sys::kRasterStretchDib))));
    }
    if (direct || depthClass == 24) {
        // The system maps the colours onto the device's palette itself; on a
        // direct-colour device nothing is lost.
        if (depthClass <= 8 && h.bitCount <= 8) {
            const sys::BitmapInfoHeader* mapped = MapDibColorTable(source->bitmapDescription, depthClass, false);
            if (mapped != source->bitmapDescription) {
                const auto* colors = reinterpret_cast<const sys::RgbQuad*>(reinterpret_cast<const std::uint8_t*>(mapped) + 40);
                dib.colors.assign(colors, colors + dib.colors.size());
            }
        }
        sys::SaveContext(dc);
        sys::IntersectClipRect(dc, visible.left, visible.top, visible.right, visible.bottom);
        const int drawn = sys::StretchDibPixels(dc, destinationRect.left, destinationRect.top, dw, dh, src.left,
                                                systemTop(src), sw, sh, source->baseAddress, bitsSize, dib,
                                                sys::kDibRgbColors, op);
        sys::RestoreContext(dc, -1);
        if (drawn) {
            LastDirect() = true;
            return;
        }
    }
    // 8. The program's own conversion, in bands from the bottom of the clip
    // up; rows are produced bottom-up so that dithering errors carry on.
    const int outputDepth = rle ? (depthClass == 1 ? 1 : h.bitCount)
                                : (depthClass <= h.bitCount ? (h.bitCount > 4 && depthClass == 4 ? 8 : depthClass)
                                                            : h.bitCount);
    const int clipW = Width(visible);
    const int outputRowBytes = int(sys::DibRowBytes(clipW, outputDepth));
    int band = std::clamp(16000 / std::max(outputRowBytes, 1), 1, Height(visible));
    // Run-length pixels are decoded first; rows after a delta or an early
    // end are not drawn.
    std::vector<std::uint8_t> decoded;
    const std::uint8_t* pixels = source->baseAddress;
    int height = std::abs(h.height);
    int firstValidRow = 0;  // from the top
    if (rle) {
        const int rowsDecoded = DecodeRleRows(h, source->baseAddress, bitsSize, decoded);
        pixels = decoded.data();
        firstValidRow = height - rowsDecoded;
    }
    PixelConversionState state;
    const sys::RgbQuad* sourceColors = dib.colors.empty() ? nullptr : dib.colors.data();
    const PixelConverter converter =
        SelectPixelConverter(state, h.bitCount, sourceColors, int(dib.colors.size()), outputDepth, nullptr, 0,
                             destinationDepth, false, effectiveDither, false, false);
    if (converter == PixelConverter::None) return;
    const Fixed hStep = ScaleStep(sw, dw);
    const Fixed vScale = ScaleStep(sh, dh);
    if (effectiveDither) {
        state.leftMargin = (visible.left - destinationRect.left) + src.left * dw / sw;
        state.rightMargin = (destinationRect.right - visible.right) + (h.width - src.right) * dw / sw;
    }
    sys::DibDescription out;
    out.header.width = clipW;
    out.header.bitCount = std::uint16_t(state.outputDepth);
    out.colors = state.outputColors;
    const std::int32_t sourceRowBytes = std::int32_t(sys::DibRowBytes(h.width, h.bitCount));
    const bool bottomUp = h.height > 0 || rle;
    state.sourceRow = bottomUp ? pixels + std::size_t(sourceRowBytes) * (height - 1) : pixels;
    state.sourceRowBytes = bottomUp ? -sourceRowBytes : sourceRowBytes;
    state.sourceWidth = h.width;
    state.pixelCount = clipW;
    state.horizontalStart =
        Fixed(std::int64_t(visible.left - destinationRect.left) * hStep) + (Fixed(src.left) << 16);
    state.horizontalStep = hStep;
    state.verticalPosition =
        Fixed(std::int64_t(visible.bottom - 1 - destinationRect.top) * vScale) + (Fixed(src.top) << 16);
    state.verticalStep = -vScale;
    state.repeatLength = effectiveDither ? 0 : std::uint32_t(outputRowBytes);
    const std::int32_t realRowBytes = std::int32_t(sys::DibRowBytes(clipW, state.outputDepth));
    std::vector<std::uint8_t> rows;
    for (int bottom = visible.bottom; bottom > visible.top; bottom -= band) {
        const int top = std::max<int>(visible.top, bottom - band);
        const int n = bottom - top;
        if (!effectiveDither && !sys::IsRectVisible(dc, sys::DrawRect{visible.left, top, visible.right, bottom})) {
            state.verticalPosition += state.verticalStep * n;
            continue;
        }
        rows.assign(std::size_t(realRowBytes) * n, 0);
        state.output = rows.data() + std::size_t(realRowBytes) * (n - 1);
        state.outputRowBytes = -realRowBytes;
        state.rows = n;
        RunPixelConverter(converter, state);
        // Rows that lie above what the run-length stream delivered stay undrawn.
        int drawTop = top;
        while (drawTop < bottom &&
               ((std::int64_t(drawTop - destinationRect.top) * vScale >> 16) + src.top) < firstValidRow)
            ++drawTop;
        if (drawTop >= bottom) continue;
        out.header.height = -n;
        sys::StretchDibPixels(dc, visible.left, drawTop, clipW, bottom - drawTop, 0, drawTop - top, clipW,
                              bottom - drawTop, rows.data(), rows.size(), out, sys::kDibRgbColors, op);
    }
}
