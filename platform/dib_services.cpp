// Device-independent bitmap services: sizes, headers, sections in handles,
// run-length streams, colour indexes and memory-to-memory conversion.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/dib.h"
#include "platform/graphics_device.h"
#include "platform/graphics_port.h"

int RoundDibDepth(int depth) {
    if (depth > 24) return 32;
    if (depth > 16) return 24;
    if (depth > 8) return 16;
    if (depth > 4) return 8;
    if (depth > 1) return 4;
    return 1;
}

std::int32_t GetDibSize(std::int32_t* width, std::int32_t* height, int depth, const TransformRecord* transform,
                        std::int32_t* rowBytes) {
    if (!width || !height) return 0;
    if (transform) {
        FixedRect bounds;
        GetTransformedRectBounds(&bounds, 0, 0, *height << 16, *width << 16, transform);
        *width = std::int32_t((std::int64_t(bounds.right) - bounds.left + 0x8000) >> 16);
        *height = std::int32_t((std::int64_t(bounds.bottom) - bounds.top + 0x8000) >> 16);
    }
    const int d = RoundDibDepth(depth);
    const std::int64_t rb = (std::int64_t(*width) * d + 7) / 8;
    const std::int32_t row = std::int32_t((rb + 3) & ~3);
    if (rowBytes) *rowBytes = row;
    return 40 + (d <= 8 ? 4 << d : 0) + *height * row;
}

void FillDibHeader(sys::BitmapInfoHeader* header, std::int32_t width, std::int32_t height, int depth,
                   std::int32_t resolution) {
    if (!header) return;
    std::int32_t w = width, h = height;
    const std::int32_t total = GetDibSize(&w, &h, depth, nullptr, nullptr);
    const int d = RoundDibDepth(depth);
    *header = sys::BitmapInfoHeader{};
    header->width = width;
    header->height = height;
    header->bitCount = std::uint16_t(d);
    header->sizeImage = std::uint32_t(total - 40 - (d <= 8 ? 4 << d : 0));
    header->xPelsPerMeter = header->yPelsPerMeter = resolution;
}

Handle NewDibHandle(std::int32_t width, std::int32_t height, int depth, std::int32_t resolution,
                    const TransformRecord* transform, const sys::RgbQuad* colorSource, std::int32_t* rowBytes) {
    std::int32_t w = width, h = height;
    GetDibSize(&w, &h, depth, transform, rowBytes);
    if (w <= 0 || h <= 0) return kNoHandle;
    Handle handle = AllocateHandleClear(sizeof(DibRecord));
    if (!handle) return kNoHandle;
    auto* dib = DerefHandleAs<DibRecord>(handle);
    if (resolution == 0) resolution = GetScreenResolution() * 3937 / 100;
    FillDibHeader(&dib->header, w, h, depth, resolution);
    const int d = dib->header.bitCount;
    if (d <= 8) {
        if (colorSource == kStandardDibColors) {
            sys::RgbQuad standard[256] = {};
            GetStandardColorTable(d, standard);
            std::memcpy(dib->colors, standard, 4u << d);
        } else if (colorSource) {
            std::memcpy(dib->colors, colorSource, 4u << d);
        }
    }
    std::uint8_t* bits = nullptr;
    dib->section = sys::NewDibSection(dib->header, dib->colors, sys::kDibRgbColors, nullptr, &bits);
    if (!dib->section || !bits) {
        if (dib->section) sys::DeleteDrawingObject(dib->section);
        FreeHandle(handle);
        return kNoHandle;
    }
    dib->pixels = bits;
    return handle;
}

void DisposeDibHandle(Handle handle) {
    if (!handle) return;
    auto* dib = DerefHandleAs<DibRecord>(handle);
    if (dib->section) sys::DeleteDrawingObject(dib->section);
    FreeHandle(handle);
}

void FillRowsWithColor(std::uint8_t* pixels, std::int32_t rows, std::int32_t rowBytes, std::uint32_t color) {
    if (!pixels) return;
    const std::uint8_t bgr[3] = {std::uint8_t(color), std::uint8_t(color >> 8), std::uint8_t(color >> 16)};
    std::uint8_t* p = pixels;
    for (std::int32_t r = 0; r < rows; ++r)
        for (std::int32_t i = 0; i < rowBytes / 3; ++i, p += 3) std::memcpy(p, bgr, 3);
}

std::uint32_t FindDibColorIndex(const sys::RgbQuad* table, int depth, std::uint32_t color) {
    const sys::RgbQuad c{std::uint8_t(color), std::uint8_t(color >> 8), std::uint8_t(color >> 16), 0};
    const int d = RoundDibDepth(depth);
    if (d <= 8 && table) {
        const int count = 1 << d;
        for (int i = 0; i < count; ++i)
            if (table[i].red == c.red && table[i].green == c.green && table[i].blue == c.blue) return std::uint32_t(i);
        int best = 0, bestDistance = 1 << 30;
        for (int i = 0; i < count; ++i) {
            const int dr = table[i].red - c.red, dg = table[i].green - c.green, db = table[i].blue - c.blue;
            const int dist = dr * dr + dg * dg + db * db;
            if (dist < bestDistance) best = i, bestDistance = dist;
        }
        return std::uint32_t(best);
    }
    return std::uint32_t(c.blue) | std::uint32_t(c.green) << 8 | std::uint32_t(c.red) << 16;
}

Handle NewDibFromBitmap(sys::DeviceContext dc, sys::DrawObject bitmap, sys::DrawObject palette) {
    sys::BitmapInfo info;
    if (!sys::GetBitmapInfo(bitmap, &info)) return kNoHandle;
    const int depth = RoundDibDepth(info.planes * info.bitsPixel);
    std::int32_t rowBytes = 0;
    Handle handle = NewDibHandle(info.width, info.height, depth, 0, nullptr, nullptr, &rowBytes);
    if (!handle) return kNoHandle;
    LockHandle(handle);
    auto* dib = DerefHandleAs<DibRecord>(handle);
    const bool ownContext = !dc;
    if (ownContext) dc = sys::NewMemoryContext(0);
    const int contextDepth = sys::QueryDeviceCaps(dc, sys::kCapsPlanes) * sys::QueryDeviceCaps(dc, sys::kCapsBitsPixel);
    bool ok;
    if (depth == 1 || contextDepth == info.planes * info.bitsPixel) {
        sys::DrawObject old = 0;
        if (palette) old = sys::SelectContextPalette(dc, palette, true), sys::RealizeContextPalette(dc);
        sys::DibDescription d;
        d.header = dib->header;
        const int got = sys::GetDibPixels(dc, bitmap, 0, std::uint32_t(info.height), dib->pixels, d, sys::kDibRgbColors);
        ok = got == info.height;
        if (ok && depth <= 8) {
            for (size_t i = 0; i < d.colors.size() && i < 256; ++i) dib->colors[i] = d.colors[i];
            sys::SetDibSectionColors(dib->section, 0, int(std::min<size_t>(d.colors.size(), 256)), dib->colors);
        }
        if (palette) sys::SelectContextPalette(dc, old, true);
    } else {
        // A bitmap of another colour format than the context: a light-grey
        // section stands in for it.
        sys::RgbQuad standard[256] = {};
        GetStandardColorTable(depth, standard);
        if (depth <= 8) {
            std::memcpy(dib->colors, standard, 4u << depth);
            sys::SetDibSectionColors(dib->section, 0, 1 << depth, dib->colors);
            const std::uint32_t index = FindDibColorIndex(dib->colors, depth, 0xC0C0C0);
            const std::uint8_t byte = depth == 8 ? std::uint8_t(index)
                                      : depth == 4 ? std::uint8_t(index * 0x11)
                                                   : std::uint8_t(index ? 0xFF : 0);
            std::memset(dib->pixels, byte, std::size_t(rowBytes) * info.height);
        } else {
            FillRowsWithColor(dib->pixels, info.height, rowBytes, 0xC0C0C0);
        }
        ok = true;
    }
    if (ownContext) sys::DeleteContext(dc);
    UnlockHandle(handle);
    if (!ok) {
        DisposeDibHandle(handle);
        return kNoHandle;
    }
    return handle;
}

Handle BitmapToDibData(sys::DeviceContext dc, sys::DrawObject bitmap, sys::DrawObject palette) {
    Handle dib = NewDibFromBitmap(dc, bitmap, palette);
    if (!dib) return kNoHandle;
    const sys::BitmapInfoHeader header = DerefHandleAs<DibRecord>(dib)->header;
    const int depth = header.bitCount;
    const std::size_t colours = depth <= 8 ? std::size_t(1) << depth : 0;
    const std::size_t rows = std::size_t(sys::DibRowBytes(header.width, depth)) * std::size_t(std::abs(header.height));
    const std::size_t total = sizeof header + colours * sizeof(sys::RgbQuad) + rows;
    Handle packed = total <= 0x7FFFFFFFu ? AllocateHandle(std::int32_t(total)) : kNoHandle;
    if (packed) {
        const auto* from = DerefHandleAs<DibRecord>(dib);
        auto* to = DerefHandleAs<std::uint8_t>(packed);
        std::memcpy(to, &header, sizeof header);
        std::memcpy(to + sizeof header, from->colors, colours * sizeof(sys::RgbQuad));
        std::memcpy(to + sizeof header + colours * sizeof(sys::RgbQuad), from->pixels, rows);
    }
    DisposeDibHandle(dib);
    return packed;
}

// ---------------------------------------------------------------------------
// Run-length streams

int DecodeRleRows(const sys::BitmapInfoHeader& header, const std::uint8_t* data, std::size_t size,
                  std::vector<std::uint8_t>& rows) {
    const bool four = header.compression == sys::kCompressionRle4;
    const int width = header.width, height = std::abs(header.height);
    const std::size_t rowBytes = sys::DibRowBytes(width, four ? 4 : 8);
    rows.assign(rowBytes * std::size_t(std::max(height, 0)), 0);
    if (width <= 0 || height <= 0 || !data) return 0;
    auto put = [&](int x, int y, std::uint8_t v) {
        if (x < 0 || x >= width || y < 0 || y >= height) return;
        std::uint8_t* row = rows.data() + rowBytes * std::size_t(y);
        if (four) row[x >> 1] = (x & 1) ? std::uint8_t((row[x >> 1] & 0xF0) | (v & 15)) : std::uint8_t((row[x >> 1] & 0x0F) | v << 4);
        else row[x] = v;
    };
    int x = 0, y = 0;
    std::size_t p = 0;
    while (p + 2 <= size && y < height) {
        const std::uint8_t a = data[p], b = data[p + 1];
        p += 2;
        if (a) {
            for (int i = 0; i < a; ++i) put(x++, y, four ? ((i & 1) ? b & 15 : b >> 4) : b);
            continue;
        }
        if (b == 0) {
            x = 0, ++y;
            continue;
        }
        if (b == 1 || b == 2) return y;  // end of bitmap, or a delta: the rows before it
        const std::size_t n = four ? (b + 3) / 2 : b + 1;
        const std::size_t bytes = n & ~std::size_t(1);
        if (p + bytes > size) return y;
        for (int i = 0; i < b; ++i) {
            const std::uint8_t v = four ? ((i & 1) ? data[p + i / 2] & 15 : data[p + i / 2] >> 4) : data[p + i];
            put(x++, y, v);
        }
        p += bytes;
    }
    return y;
}

int CheckRleStream(sys::BitmapInfoHeader* header, const std::uint8_t* data, std::int32_t length) {
    if (!header || !data || length < 0) return 0;
    const bool four = header->compression == sys::kCompressionRle4;
    // In 64 bits: the most negative height has no 32-bit magnitude.
    std::int64_t rows = header->height < 0 ? -std::int64_t(header->height) : std::int64_t(header->height);
    bool deltas = false;
    std::int32_t p = 0;
    while (length - p >= 2) {
        const std::uint8_t a = data[p], b = data[p + 1];
        p += 2;
        if (a) continue;
        if (b == 0) {
            if (--rows < 0) return 0;
            if (rows == 0) {
                if (length - p < 2 || data[p] != 0 || data[p + 1] != 1) return 0;
                p += 2;
                header->sizeImage = std::uint32_t(p);
                return deltas ? 1 : 2;
            }
            continue;
        }
        if (b == 1) {
            if (rows > 1) return 0;
            header->sizeImage = std::uint32_t(p);
            return deltas ? 1 : 2;
        }
        if (b == 2) {
            if (length - p < 2) return 0;
            p += 2;
            deltas = true;
            continue;
        }
        const std::int32_t n = (four ? (b + 3) / 2 : b + 1) & ~1;
        if (length - p < n) return 0;
        p += n;
    }
    return 0;
}

namespace {

struct RleWriter {
    std::uint8_t* out;
    std::int32_t capacity;
    std::int32_t length = 0;
    bool overflow = false;
    void Put(std::uint8_t a, std::uint8_t b) {
        if (length + 2 > capacity) {
            overflow = true;
            return;
        }
        out[length++] = a;
        out[length++] = b;
    }
    void Byte(std::uint8_t a) {
        if (length + 1 > capacity) {
            overflow = true;
            return;
        }
        out[length++] = a;
    }
};

}  // namespace

std::int32_t CompressDibRle(const std::uint8_t* pixels, const sys::BitmapInfoHeader& header, std::uint8_t* output,
                            std::int32_t capacity, std::uint32_t* compression) {
    if (!pixels || !output || header.compression != sys::kCompressionRgb) return 0;
    if (header.bitCount != 4 && header.bitCount != 8) return 0;
    const bool four = header.bitCount == 4;
    const int ppb = four ? 2 : 1;  // pixels per byte
    RleWriter w{output, capacity};
    const int height = std::abs(header.height);
    if (height == 0) {
        w.Put(0, 1);
        if (compression) *compression = four ? sys::kCompressionRle4 : sys::kCompressionRle8;
        return w.overflow ? 0 : w.length;
    }
    const std::size_t rowBytes = sys::DibRowBytes(header.width, header.bitCount);
    const int n = four ? (header.width + 1) / 2 : header.width;  // bytes holding pixels
    const int maxBytes = 254 / ppb;
    for (int y = 0; y < height && !w.overflow; ++y) {
        const std::uint8_t* row = pixels + rowBytes * std::size_t(y);
        int i = 0;
        while (i < n && !w.overflow) {
            // A run of equal bytes.
            int run = 1;
            while (i + run < n && row[i + run] == row[i] && run < maxBytes) ++run;
            if (run >= 2) {
                int pixelsInRun = run * ppb;
                if (four && i + run == n && (header.width & 1)) pixelsInRun -= 1;
                w.Put(std::uint8_t(pixelsInRun), row[i]);
                i += run;
                continue;
            }
            const int left = n - i - 1;  // bytes after the current one
            if (left < 2) {
                if (left == 1) {
                    w.Put(std::uint8_t(ppb), row[i]);
                    const int last = four ? ((header.width & 1) ? 1 : 2) : 1;
                    w.Put(std::uint8_t(last), row[i + 1]);
                    i += 2;
                } else {
                    int last = ppb;
                    if (four && (header.width & 1)) last = 1;
                    w.Put(std::uint8_t(last), row[i]);
                    i += 1;
                }
                continue;
            }
            if (left == 2 && !(row[i + 1] == row[i + 2])) {
                w.Put(0, std::uint8_t(3 * ppb));
                w.Byte(row[i]), w.Byte(row[i + 1]), w.Byte(row[i + 2]), w.Byte(0);
                i += 3;
                continue;
            }
            // An absolute run of differing bytes.
            int end = i + 1;
            while (end < n && (end - i) * ppb < 254) {
                ++end;
                if (end - i >= 6 && row[end - 1] == row[end - 2] && row[end - 2] == row[end - 3]) break;
            }
            int count = end - i;
            if (end < n && count >= 6 && row[end - 1] == row[end - 2] && row[end - 2] == row[end - 3]) count -= 3;
            if (count < 3) {
                for (int k = 0; k < count; ++k) w.Put(std::uint8_t(ppb), row[i + k]);
                i += count;
                continue;
            }
            int pixelCount = count * ppb;
            if (four && i + count == n && (header.width & 1)) pixelCount -= 1;
            w.Put(0, std::uint8_t(pixelCount));
            for (int k = 0; k < count; ++k) w.Byte(row[i + k]);
            if (count & 1) w.Byte(0);
            i += count;
        }
        w.Put(0, 0);
    }
    w.Put(0, 1);
    if (w.overflow) return 0;
    if (compression) *compression = four ? sys::kCompressionRle4 : sys::kCompressionRle8;
    return w.length;
}

// ---------------------------------------------------------------------------
// Memory-to-memory conversion

void ConvertDibPixels(const std::uint8_t* sourcePixels, const sys::BitmapInfoHeader* sourceDescription,
                      std::size_t sourceSize, std::uint8_t* destinationPixels,
                      const sys::BitmapInfoHeader* destinationDescription, const ShortRect* sourceRect,
                      const ShortRect* destinationRect, const ShortRect* clip, bool dither) {
    if (!sourcePixels || !sourceDescription || !destinationPixels || !destinationDescription) return;
    const sys::BitmapInfoHeader& sh = *sourceDescription;
    const sys::BitmapInfoHeader& dh = *destinationDescription;
    const int sw = sh.width, shh = std::abs(sh.height), dw = dh.width, dhh = std::abs(dh.height);
    if (sw <= 0 || shh <= 0 || dw <= 0 || dhh <= 0) return;
    ShortRect src{0, 0, std::int16_t(sw), std::int16_t(shh)};
    if (sourceRect && !IntersectShortRects(src, *sourceRect, &src)) return;
    ShortRect dst = destinationRect ? *destinationRect
                                    : ShortRect{0, 0, std::int16_t(src.right - src.left), std::int16_t(src.bottom - src.top)};
    ShortRect c{0, 0, std::int16_t(dw), std::int16_t(dhh)};
    if (!IntersectShortRects(c, dst, &c)) return;
    if (clip && !IntersectShortRects(c, *clip, &c)) return;
    const auto* sourceColors = reinterpret_cast<const sys::RgbQuad*>(reinterpret_cast<const std::uint8_t*>(sourceDescription) + sh.size);
    const auto* destinationColors = reinterpret_cast<const sys::RgbQuad*>(reinterpret_cast<const std::uint8_t*>(destinationDescription) + dh.size);
    const int sourceCount = sh.bitCount <= 8 ? int(sys::DibColorCount(sh)) : 0;
    const int destinationCount = dh.bitCount <= 8 ? int(sys::DibColorCount(dh)) : 0;
    bool allGrey = destinationCount > 0;
    for (int i = 0; i < destinationCount; ++i)
        if (destinationColors[i].red != destinationColors[i].green || destinationColors[i].green != destinationColors[i].blue)
            allGrey = false;
    if (allGrey || dh.bitCount == 1 || dh.bitCount > 8) dither = false;
    std::vector<std::uint8_t> decoded;
    const std::uint8_t* pixels = sourcePixels;
    const bool rle = sh.compression == sys::kCompressionRle4 || sh.compression == sys::kCompressionRle8;
    if (rle) {
        // A run-length stream decodes to rows of its own depth only.
        if (sh.bitCount != (sh.compression == sys::kCompressionRle4 ? 4 : 8)) return;
        DecodeRleRows(sh, sourcePixels, sourceSize, decoded);
        pixels = decoded.data();
    } else if (sourceSize < std::size_t(sys::DibRowBytes(sw, sh.bitCount)) * std::size_t(shh)) {
        return;  // fewer pixels than the header describes
    }
    PixelConversionState state;
    const int outputDepth = dh.bitCount > 8 ? 24 : dh.bitCount;
    const PixelConverter converter =
        SelectPixelConverter(state, sh.bitCount, sourceCount ? sourceColors : nullptr, sourceCount, outputDepth,
                             destinationCount ? destinationColors : nullptr, destinationCount, dh.bitCount, false,
                             dither, false, allGrey);
    if (converter == PixelConverter::None) return;
    state.outputDepth = outputDepth;  // write in the destination's format
    const std::int32_t sourceRowBytes = std::int32_t(sys::DibRowBytes(sw, sh.bitCount));
    const std::int32_t destinationRowBytes = std::int32_t(sys::DibRowBytes(dw, dh.bitCount));
    const bool sourceUp = sh.height > 0 || rle, destinationUp = dh.height > 0;
    const int cw = c.right - c.left, ch = c.bottom - c.top;
    const Fixed hStep = ScaleStep(src.right - src.left, dst.right - dst.left);
    const Fixed vScale = ScaleStep(src.bottom - src.top, dst.bottom - dst.top);
    state.sourceRow = sourceUp ? pixels + std::size_t(sourceRowBytes) * (shh - 1) : pixels;
    state.sourceRowBytes = sourceUp ? -sourceRowBytes : sourceRowBytes;
    state.sourceWidth = sw;
    state.pixelCount = cw;
    state.outputOffset = c.left;
    state.horizontalStart = Fixed(std::int64_t(c.left - dst.left) * hStep) + (Fixed(src.left) << 16);
    state.horizontalStep = hStep;
    state.verticalPosition = Fixed(std::int64_t(c.bottom - 1 - dst.top) * vScale) + (Fixed(src.top) << 16);
    state.verticalStep = -vScale;
    if (dither) {
        // Errors diffuse over the whole image row, not only the clip.
        state.leftMargin = (c.left - dst.left) + src.left * (dst.right - dst.left) / (src.right - src.left);
        state.rightMargin = (dst.right - c.right) + (sw - src.right) * (dst.right - dst.left) / (src.right - src.left);
    }
    const bool wholeRows = cw == dw;
    state.repeatLength = dither ? 0 : (wholeRows ? std::uint32_t(destinationRowBytes) : 0);
    std::uint8_t* bottomRow = destinationUp ? destinationPixels + std::size_t(destinationRowBytes) * (dhh - c.bottom)
                                            : destinationPixels + std::size_t(destinationRowBytes) * (c.bottom - 1);
    state.output = bottomRow;
    state.outputRowBytes = destinationUp ? destinationRowBytes : -destinationRowBytes;
    state.rows = ch;
    RunPixelConverter(converter, state);
}
