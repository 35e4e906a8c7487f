// Bitmaps of depths 1, 4, 8, 16, 24 and 32, bitmap sections, and the reading
// and writing of device-independent pixels (run-length forms included).
#include <algorithm>
#include <cstring>

#include "system/draw/draw_internal.h"

namespace sys::draw {

namespace {

int MaskShift(uint32_t mask) {
    if (!mask) return 0;
    int s = 0;
    while (!(mask & 1)) {
        mask >>= 1;
        ++s;
    }
    return s;
}
int MaskBits(uint32_t mask) {
    int n = 0;
    mask >>= MaskShift(mask);
    while (mask & 1) {
        mask >>= 1;
        ++n;
    }
    return n;
}
uint8_t Expand(uint32_t value, uint32_t mask) {
    if (!mask) return 0;
    const int bits = MaskBits(mask);
    uint32_t v = (value & mask) >> MaskShift(mask);
    if (bits >= 8) return uint8_t(v >> (bits - 8));
    // Replicate the high bits so that full intensity stays 255.
    uint32_t out = 0;
    int have = 0;
    while (have < 8) {
        out = (out << bits) | v;
        have += bits;
    }
    return uint8_t(out >> (have - 8));
}
uint32_t Compress(uint8_t c, uint32_t mask) {
    if (!mask) return 0;
    const int bits = MaskBits(mask);
    uint32_t v = bits >= 8 ? uint32_t(c) << (bits - 8) : uint32_t(c) >> (8 - bits);
    return (v << MaskShift(mask)) & mask;
}

}  // namespace

uint32_t Bitmap::Get(int32_t x, int32_t y) const {
    const uint8_t* row = Row(y);
    switch (bpp) {
        case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
        case 4: return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
        case 8: return row[x];
        case 16: return uint32_t(row[2 * x]) | (uint32_t(row[2 * x + 1]) << 8);
        case 24: {
            const uint8_t* p = row + 3 * x;
            return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
        }
        default: {
            uint32_t v;
            std::memcpy(&v, row + 4 * x, 4);
            return v & 0xFFFFFF;
        }
    }
}

void Bitmap::Set(int32_t x, int32_t y, uint32_t v) {
    uint8_t* row = Row(y);
    switch (bpp) {
        case 1: {
            const uint8_t bit = uint8_t(0x80 >> (x & 7));
            if (v & 1) row[x >> 3] |= bit;
            else row[x >> 3] &= uint8_t(~bit);
            break;
        }
        case 4:
            if (x & 1) row[x >> 1] = uint8_t((row[x >> 1] & 0xF0) | (v & 0x0F));
            else row[x >> 1] = uint8_t((row[x >> 1] & 0x0F) | ((v & 0x0F) << 4));
            break;
        case 8: row[x] = uint8_t(v); break;
        case 16:
            row[2 * x] = uint8_t(v);
            row[2 * x + 1] = uint8_t(v >> 8);
            break;
        case 24: {
            uint8_t* p = row + 3 * x;
            p[0] = uint8_t(v);
            p[1] = uint8_t(v >> 8);
            p[2] = uint8_t(v >> 16);
            break;
        }
        default: {
            const uint32_t w = (v & 0xFFFFFF) | (uint32_t(alpha) << 24);
            std::memcpy(row + 4 * x, &w, 4);
        }
    }
}

ColorRef Bitmap::ValueToColor(uint32_t v) const {
    if (bpp <= 8) {
        if (v < colors.size()) return MakeColorRef(colors[v].red, colors[v].green, colors[v].blue);
        return 0;
    }
    if (bpp == 24) return MakeColorRef(uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v));
    return MakeColorRef(Expand(v, masks[0]), Expand(v, masks[1]), Expand(v, masks[2]));
}

uint32_t Bitmap::ColorToValue(ColorRef c) const {
    const uint8_t r = ColorRed(c), g = ColorGreen(c), b = ColorBlue(c);
    if (bpp <= 8) {
        if (colors.empty()) return 0;
        // An exact match wins (the last one when a colour repeats, so that a
        // table that lists white last keeps white at its end).
        for (size_t i = colors.size(); i-- > 0;)
            if (colors[i].red == r && colors[i].green == g && colors[i].blue == b) return uint32_t(i);
        uint32_t best = 0;
        long bestDistance = -1;
        for (size_t i = 0; i < colors.size(); ++i) {
            const long dr = long(colors[i].red) - r, dg = long(colors[i].green) - g, db = long(colors[i].blue) - b;
            const long d = dr * dr + dg * dg + db * db;
            if (bestDistance < 0 || d < bestDistance) {
                bestDistance = d;
                best = uint32_t(i);
            }
        }
        return best;
    }
    if (bpp == 24) return (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
    if (masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF) return (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
    return Compress(r, masks[0]) | Compress(g, masks[1]) | Compress(b, masks[2]);
}

void SetupMasks(Bitmap& bm, const uint32_t* masks) {
    if (masks && (masks[0] | masks[1] | masks[2])) {
        std::copy(masks, masks + 3, bm.masks);
    } else if (bm.bpp == 16) {
        bm.masks[0] = 0x7C00;
        bm.masks[1] = 0x03E0;
        bm.masks[2] = 0x001F;
    } else {
        bm.masks[0] = 0xFF0000;
        bm.masks[1] = 0x00FF00;
        bm.masks[2] = 0x0000FF;
    }
}

std::unique_ptr<Bitmap> MakeBitmap(int32_t width, int32_t height, int bpp, bool bottomUp) {
    if (width < 0 || height < 0 || width > 65535 || height > 65535) return nullptr;
    auto bm = std::make_unique<Bitmap>();
    bm->width = width;
    bm->height = height;
    bm->bpp = bpp;
    bm->bottomUp = bottomUp;
    bm->stride = int32_t(DibRowBytes(width, bpp));
    const size_t bytes = size_t(bm->stride) * size_t(height);
    if (bytes > (size_t(1) << 31)) return nullptr;
    bm->storage.assign(std::max<size_t>(bytes, 1), 0);
    bm->bits = bm->storage.data();
    if (bpp > 8) SetupMasks(*bm, nullptr);
    return bm;
}

namespace {

DrawObject AddBitmap(std::unique_ptr<Bitmap> bm) {
    if (!bm) return 0;
    auto o = std::make_unique<Object>();
    o->kind = Kind::Bitmap;
    o->bitmap = std::move(bm);
    return AddObject(std::move(o));
}

// Colour table of a description, with palette indices resolved through the
// context's palette.
std::vector<RgbQuad> ResolveColors(const DibDescription& dib, Context* c, uint32_t colorUse) {
    std::vector<RgbQuad> out = dib.colors;
    if (colorUse != kDibPaletteColors) return out;
    Palette* pal = c ? FindPalette(c->state.palette) : nullptr;
    if (!pal) pal = FindPalette(GetStockDrawingObject(kStockDefaultPalette));
    for (auto& q : out) {
        // Palette-colour tables hold 16-bit indices in the entries' first two bytes.
        const uint16_t index = uint16_t(q.blue | (q.green << 8));
        if (pal && index < pal->entries.size()) {
            const auto& e = pal->entries[index];
            q = RgbQuad{e.blue, e.green, e.red, 0};
        } else {
            q = RgbQuad{};
        }
    }
    return out;
}

}  // namespace

// A bitmap holding a device-independent bitmap's pixels in its own depth.
std::unique_ptr<Bitmap> BitmapFromDib(const DibDescription& dib, const uint8_t* bits, size_t size, Context* c,
                                      uint32_t colorUse) {
    const auto& h = dib.header;
    if (h.width <= 0 || h.height == 0 || h.width > 65535 || std::abs(h.height) > 65535 || !bits) return nullptr;
    const int bpp = h.bitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return nullptr;
    const int32_t height = std::abs(h.height);
    const bool bottomUp = h.height > 0;
    std::vector<uint8_t> decoded;
    if (h.compression == kCompressionRle8 || h.compression == kCompressionRle4) {
        if (!bottomUp || (h.compression == kCompressionRle8 && bpp != 8) ||
            (h.compression == kCompressionRle4 && bpp != 4))
            return nullptr;
        DecodeDibRle(h, bits, size, decoded);  // a damaged stream keeps the rows before the damage
        bits = decoded.data();
        size = decoded.size();
    } else if (h.compression != kCompressionRgb && h.compression != kCompressionBitFields) {
        return nullptr;
    }
    auto bm = MakeBitmap(h.width, height, bpp, bottomUp);
    if (!bm) return nullptr;
    const size_t rowBytes = DibRowBytes(h.width, bpp);
    const size_t rows = std::min<size_t>(size_t(height), size / rowBytes);
    std::memcpy(bm->bits, bits, rows * rowBytes);
    if (bpp <= 8) {
        bm->colors = ResolveColors(dib, c, colorUse);
        bm->colors.resize(size_t(1) << bpp);
    } else {
        SetupMasks(*bm, h.compression == kCompressionBitFields ? dib.masks : nullptr);
        if (bpp == 24) bm->masks[0] = bm->masks[1] = bm->masks[2] = 0;
    }
    return bm;
}

}  // namespace sys::draw

namespace sys {
using namespace draw;

uint32_t DibRowBytes(int32_t width, int bitCount) {
    return uint32_t(((int64_t(width) * bitCount + 31) / 32) * 4);
}

DibDescription OneBitTopDownDib(int32_t width, int32_t height) {
    DibDescription dib;
    dib.header.width = width;
    dib.header.height = -height;
    dib.header.bitCount = 1;
    dib.header.clrUsed = 2;
    dib.colors = {RgbQuad{0, 0, 0, 0}, RgbQuad{255, 255, 255, 0}};
    return dib;
}

uint32_t DibColorCount(const BitmapInfoHeader& h) {
    if (h.bitCount > 8) return h.clrUsed;
    const uint32_t full = 1u << h.bitCount;
    return (h.clrUsed && h.clrUsed < full) ? h.clrUsed : full;
}

bool ReadDibDescription(const uint8_t* data, size_t size, DibDescription& out, size_t* consumed) {
    if (!data || size < 40) return false;
    std::memcpy(&out.header, data, 40);
    auto& h = out.header;
    if (h.size < 40 || h.size > size) return false;
    if (h.planes != 1) return false;
    if (h.bitCount != 1 && h.bitCount != 4 && h.bitCount != 8 && h.bitCount != 16 && h.bitCount != 24 &&
        h.bitCount != 32)
        return false;
    if (h.width <= 0 || h.width > 65535 || h.height == 0 || h.height < -65535 || h.height > 65535) return false;
    size_t offset = h.size;
    out.masks[0] = out.masks[1] = out.masks[2] = 0;
    if (h.compression == kCompressionBitFields) {
        if (h.bitCount != 16 && h.bitCount != 32) return false;
        if (h.size == 40) {
            if (size < offset + 12) return false;
            std::memcpy(out.masks, data + offset, 12);
            offset += 12;
        } else if (h.size >= 52) {
            std::memcpy(out.masks, data + 40, 12);
        }
    } else if (h.compression > kCompressionBitFields) {
        return false;
    }
    uint32_t colors = DibColorCount(h);
    if (h.bitCount > 8 && colors > 256) colors = 256;
    if (size < offset + size_t(colors) * 4) return false;
    out.colors.resize(colors);
    if (colors) std::memcpy(out.colors.data(), data + offset, size_t(colors) * 4);  // no table: no storage
    offset += size_t(colors) * 4;
    if (consumed) *consumed = offset;
    return true;
}

bool DecodeDibRle(const BitmapInfoHeader& h, const uint8_t* data, size_t size, std::vector<uint8_t>& rows) {
    const bool four = h.compression == kCompressionRle4;
    const int32_t width = h.width, height = std::abs(h.height);
    const size_t rowBytes = DibRowBytes(width, four ? 4 : 8);
    rows.assign(rowBytes * size_t(height), 0);
    int32_t x = 0, y = 0;
    size_t i = 0;
    auto put = [&](uint8_t v) {
        if (x < width && y < height) {
            uint8_t* row = rows.data() + size_t(y) * rowBytes;
            if (four) {
                if (x & 1) row[x >> 1] = uint8_t((row[x >> 1] & 0xF0) | (v & 0x0F));
                else row[x >> 1] = uint8_t((row[x >> 1] & 0x0F) | (v << 4));
            } else {
                row[x] = v;
            }
        }
        ++x;
    };
    while (i + 1 < size) {
        const uint8_t n = data[i], v = data[i + 1];
        i += 2;
        if (n) {
            for (int k = 0; k < n; ++k) put(four ? ((k & 1) ? (v & 0x0F) : (v >> 4)) : v);
            continue;
        }
        switch (v) {
            case 0:  // end of line
                x = 0;
                if (++y >= height) return true;
                break;
            case 1: return true;  // end of bitmap
            case 2:               // delta
                if (i + 1 >= size) return false;
                x += data[i];
                y += data[i + 1];
                i += 2;
                if (y >= height) return true;
                break;
            default: {
                const size_t bytes = four ? (size_t(v) + 1) / 2 : v;
                if (i + bytes > size) return false;
                for (int k = 0; k < v; ++k)
                    put(four ? ((k & 1) ? (data[i + size_t(k / 2)] & 0x0F) : (data[i + size_t(k / 2)] >> 4))
                             : data[i + size_t(k)]);
                i += (bytes + 1) & ~size_t(1);
            }
        }
    }
    return false;  // ran out of data before the end of the bitmap
}

DrawObject NewBitmap(int32_t width, int32_t height, int planes, int bitsPerPixel, const void* bits) {
    const int depth = planes * bitsPerPixel;
    if (width <= 0 || height <= 0) {
        width = std::max(width, 1);
        height = std::max(height, 1);
    }
    if (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32) return 0;
    auto bm = MakeBitmap(width, height, depth, false);
    if (!bm) return 0;
    if (depth == 1) {
        bm->monoPlain = true;
        bm->colors = {RgbQuad{0, 0, 0, 0}, RgbQuad{255, 255, 255, 0}};
    } else if (depth <= 8) {
        // Device-dependent indexed bitmaps use the default palette's colours.
        PaletteEntry e[256];
        const int n = GetPaletteEntries(GetStockDrawingObject(kStockDefaultPalette), 0, 256, e);
        bm->colors.resize(size_t(1) << depth);
        for (int i = 0; i < n && i < int(bm->colors.size()); ++i) bm->colors[size_t(i)] = {e[i].blue, e[i].green, e[i].red, 0};
        bm->colors.back() = RgbQuad{255, 255, 255, 0};
    }
    if (bits) {
        // Rows of the caller's data are padded to 16 bits.
        const size_t inRow = size_t((width * depth + 15) / 16 * 2);
        const auto* src = static_cast<const uint8_t*>(bits);
        for (int32_t y = 0; y < height; ++y) std::memcpy(bm->Row(y), src + size_t(y) * inRow, std::min<size_t>(inRow, size_t(bm->stride)));
    }
    return AddBitmap(std::move(bm));
}

DrawObject NewCompatibleBitmap(DeviceContext dc, int32_t width, int32_t height) {
    Context* c = FindContext(dc);
    int depth = 32;
    if (c) {
        Bitmap* t = Target(*c);
        if (c->kind == ContextKind::Memory && t) depth = t->bpp;
        else depth = c->screenDepth;
    }
    if (depth == 1) return NewBitmap(width, height, 1, 1, nullptr);
    if (depth != 32) {
        // Compatible with an indexed or shallow memory bitmap: the same format.
        Bitmap* t = Target(*c);
        auto bm = MakeBitmap(std::max(width, 1), std::max(height, 1), depth, false);
        if (!bm) return 0;
        bm->colors = t->colors;
        std::copy(t->masks, t->masks + 3, bm->masks);
        return AddBitmap(std::move(bm));
    }
    return NewBitmap(width, height, 1, 32, nullptr);
}

DrawObject NewDibSection(const BitmapInfoHeader& header, const RgbQuad* colors, uint32_t colorUse,
                         const uint32_t* masks, uint8_t** bits, DeviceContext dc) {
    if (bits) *bits = nullptr;
    const auto& h = header;
    if (h.width <= 0 || h.height == 0 || h.width > 65535 || std::abs(h.height) > 65535) return 0;
    if (h.compression != kCompressionRgb && h.compression != kCompressionBitFields) return 0;
    auto bm = MakeBitmap(h.width, std::abs(h.height), h.bitCount, h.height > 0);
    if (!bm || (h.bitCount != 1 && h.bitCount != 4 && h.bitCount != 8 && h.bitCount != 16 && h.bitCount != 24 &&
                h.bitCount != 32))
        return 0;
    bm->section = true;
    if (h.bitCount <= 8) {
        DibDescription d;
        d.header = h;
        const uint32_t n = DibColorCount(h);
        if (colors) d.colors.assign(colors, colors + n);
        d.colors.resize(size_t(1) << h.bitCount);
        bm->colors = ResolveColors(d, FindContext(dc), colorUse);
    } else if (h.bitCount != 24) {
        SetupMasks(*bm, h.compression == kCompressionBitFields ? masks : nullptr);
    } else {
        bm->masks[0] = bm->masks[1] = bm->masks[2] = 0;
    }
    if (bits) *bits = bm->bits;
    return AddBitmap(std::move(bm));
}

bool GetBitmapInfo(DrawObject bitmap, BitmapInfo* out) {
    Bitmap* b = FindBitmap(bitmap);
    if (!b || !out) return false;
    out->width = b->width;
    out->height = b->height;
    out->widthBytes = b->section ? b->stride : int32_t((b->width * b->bpp + 15) / 16 * 2);
    out->planes = 1;
    out->bitsPixel = uint16_t(b->bpp);
    out->bits = b->section ? b->bits : nullptr;
    return true;
}

int GetDibSectionColors(DrawObject bitmap, int start, int count, RgbQuad* out) {
    Bitmap* b = FindBitmap(bitmap);
    if (!b || b->bpp > 8 || !out || start < 0) return 0;
    const int n = int(b->colors.size());
    if (start >= n) return 0;
    count = std::min(count, n - start);
    std::copy(b->colors.begin() + start, b->colors.begin() + start + count, out);
    return count;
}

int SetDibSectionColors(DrawObject bitmap, int start, int count, const RgbQuad* colors) {
    Bitmap* b = FindBitmap(bitmap);
    if (!b || b->bpp > 8 || !colors || start < 0 || b->monoPlain) return 0;
    const int n = int(b->colors.size());
    if (start >= n) return 0;
    count = std::min(count, n - start);
    std::copy(colors, colors + count, b->colors.begin() + start);
    return count;
}

DrawObject NewBitmapFromDib(DeviceContext dc, const DibDescription& dib, const uint8_t* bits, size_t bitsSize,
                            uint32_t colorUse) {
    const DrawObject bm = NewCompatibleBitmap(dc, dib.header.width, std::abs(dib.header.height));
    if (!bm) return 0;
    if (bits) SetDibPixels(dc, bm, 0, uint32_t(std::abs(dib.header.height)), bits, bitsSize, dib, colorUse);
    return bm;
}

int SetDibPixels(DeviceContext dc, DrawObject bitmap, uint32_t startScan, uint32_t scans, const uint8_t* bits,
                 size_t bitsSize, const DibDescription& dib, uint32_t colorUse) {
    Bitmap* dst = FindBitmap(bitmap);
    if (!dst || !bits) return 0;
    auto src = BitmapFromDib(dib, bits, bitsSize, FindContext(dc), colorUse);
    if (!src) return 0;
    const bool compressed = dib.header.compression == kCompressionRle4 || dib.header.compression == kCompressionRle8;
    // Scan lines count from the bottom for bottom-up bitmaps. `bits` holds
    // rows startScan .. startScan + scans - 1 (all rows for run-length data).
    const int32_t height = std::min(src->height, dst->height);
    const int32_t width = std::min(src->width, dst->width);
    int copied = 0;
    for (uint32_t s = 0; s < scans; ++s) {
        const uint32_t scan = startScan + s;
        if (scan >= uint32_t(height)) break;
        // Row index (top-down) in the destination for this scan line.
        const int32_t y = src->bottomUp ? height - 1 - int32_t(scan) : int32_t(scan);
        // Row of the source data: the s-th stored row, or the scan itself for RLE.
        const uint32_t stored = compressed ? scan : s;
        if (!compressed && (size_t(stored) + 1) * size_t(src->stride) > bitsSize) break;
        const int32_t sy = src->bottomUp ? src->height - 1 - int32_t(stored) : int32_t(stored);
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t v = src->Get(x, sy);
            if (dst->bpp == src->bpp && dst->bpp <= 8 && dst->colors == src->colors) dst->Set(x, y, v);
            else dst->Set(x, y, dst->ColorToValue(src->ValueToColor(v)));
        }
        ++copied;
    }
    return copied;
}

int GetDibPixels(DeviceContext dc, DrawObject bitmap, uint32_t startScan, uint32_t scans, uint8_t* bits,
                 DibDescription& dib, uint32_t colorUse) {
    (void)dc;
    (void)colorUse;
    Bitmap* src = FindBitmap(bitmap);
    if (!src) return 0;
    auto& h = dib.header;
    if (h.bitCount == 0) {
        // Only asked for the description.
        h.width = src->width;
        h.height = src->height;
        h.bitCount = uint16_t(src->bpp);
        h.planes = 1;
        h.compression = src->bpp == 16 || src->bpp == 32 ? kCompressionBitFields : kCompressionRgb;
        h.sizeImage = DibRowBytes(src->width, src->bpp) * uint32_t(src->height);
        if (src->bpp <= 8) dib.colors = src->colors;
        std::copy(src->masks, src->masks + 3, dib.masks);
        return src->height;
    }
    if (h.bitCount != 1 && h.bitCount != 4 && h.bitCount != 8 && h.bitCount != 16 && h.bitCount != 24 &&
        h.bitCount != 32)
        return 0;
    if (h.width <= 0) return 0;
    h.compression = h.compression == kCompressionBitFields ? kCompressionBitFields : kCompressionRgb;
    h.sizeImage = DibRowBytes(h.width, h.bitCount) * uint32_t(std::abs(h.height));
    // The colour table of the result: the bitmap's own at its depth, else a
    // standard one (two colours black and white, or the default palette).
    if (h.bitCount <= 8) {
        if (src->bpp == h.bitCount) dib.colors = src->colors;
        else if (h.bitCount == 1) dib.colors = {RgbQuad{0, 0, 0, 0}, RgbQuad{255, 255, 255, 0}};
        else if (dib.colors.size() != (size_t(1) << h.bitCount)) {
            dib.colors.assign(size_t(1) << h.bitCount, RgbQuad{});
            PaletteEntry e[20];
            GetPaletteEntries(GetStockDrawingObject(kStockDefaultPalette), 0, 20, e);
            const size_t n = dib.colors.size();
            for (size_t i = 0; i < std::min<size_t>(n, 20); ++i) {
                // First half of the static colours at the start, second half at the end.
                const size_t slot = i < 10 ? i : n - 20 + i;
                if (slot < n) dib.colors[slot] = {e[i].blue, e[i].green, e[i].red, 0};
            }
            if (h.bitCount == 4) {
                for (size_t i = 0; i < 8; ++i) dib.colors[i] = {e[i].blue, e[i].green, e[i].red, 0};
                for (size_t i = 0; i < 8; ++i) dib.colors[8 + i] = {e[12 + i].blue, e[12 + i].green, e[12 + i].red, 0};
                dib.colors[7] = {192, 192, 192, 0};
                dib.colors[8] = {128, 128, 128, 0};
            }
        }
    }
    if (!bits) return src->height;
    auto tmp = MakeBitmap(h.width, std::abs(h.height), h.bitCount, h.height > 0);
    if (!tmp) return 0;
    tmp->colors = dib.colors;
    if (h.bitCount > 8) {
        SetupMasks(*tmp, h.compression == kCompressionBitFields ? dib.masks : nullptr);
        if (h.bitCount == 24) tmp->masks[0] = tmp->masks[1] = tmp->masks[2] = 0;
    }
    const int32_t height = std::min(tmp->height, src->height);
    const int32_t width = std::min(tmp->width, src->width);
    int copied = 0;
    for (uint32_t s = 0; s < scans; ++s) {
        const uint32_t scan = startScan + s;
        if (scan >= uint32_t(height)) break;
        const int32_t y = tmp->bottomUp ? src->height - 1 - int32_t(scan) : int32_t(scan);
        const int32_t ty = tmp->bottomUp ? tmp->height - 1 - int32_t(s) : int32_t(s);
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t v = src->Get(x, y);
            if (tmp->bpp == src->bpp && tmp->bpp <= 8 && tmp->colors == src->colors) tmp->Set(x, ty, v);
            else tmp->Set(x, ty, tmp->ColorToValue(src->ValueToColor(v)));
        }
        std::memcpy(bits + size_t(s) * size_t(tmp->stride), tmp->Row(ty), size_t(tmp->stride));
        ++copied;
    }
    return copied;
}

}  // namespace sys
