#include "print/postscript_bits.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "colour/colour_helpers.h"
#include "platform/pixel_map.h"
#include "print/postscript_drawing.h"
#include "print/postscript_stream.h"
#include "print/print_records.h"

namespace {

std::int16_t gDivisor = 0;
bool gFourComponents = false;

bool CompositeColour() {
    std::uint32_t first = 0;
    if (const auto* r = DerefHandleAs<const std::uint8_t>(GetPrintSettingsRecord())) std::memcpy(&first, r, 4);
    return first & 1;
}
bool Separating() { return GetPsOutputFlags() & kPsOutputSeparations; }
std::uint32_t DataFormat() { return (GetPsOutputFlags() >> kPsDataFormatShift) & 3; }
bool RunLength() { return GetPsStreamFlags() & kPsStreamRunLength; }

void Word(std::int16_t group, std::int16_t index, std::int16_t flags = kPsLineAfter) {
    WritePsOperator(group, index, flags);
}

// The value, followed by the divisor and "div" while frames draw in eighths.
void Divided(std::int32_t value) {
    WritePsInteger(value);
    if (gDivisor != 0) {
        WritePsInteger(gDivisor);
        Word(801, 6, kPsSpaceAfter);
    }
}

const std::uint8_t* ColourTable(const PixelMapRecord& map) {
    return map.bitmapDescription ? reinterpret_cast<const std::uint8_t*>(map.bitmapDescription) + 40 : nullptr;
}

// Row y of the image from its top, in the bitmap's storage order.
const std::uint8_t* StoredRow(const PixelMapRecord& map, std::int32_t rowBytes, std::int32_t y) {
    const sys::BitmapInfoHeader* h = map.bitmapDescription;
    const std::int32_t height = h ? std::abs(h->height) : map.bounds.bottom - map.bounds.top;
    const bool bottomUp = !h || h->height > 0;
    return map.baseAddress + std::int64_t(bottomUp ? height - 1 - y : y) * rowBytes;
}

// One pixel of a row as red, green, blue.
void PixelColour(const PixelMapRecord& map, const std::uint8_t* row, std::int32_t x, std::uint8_t rgb[3]) {
    const int depth = map.pixelSize;
    if (depth <= 8) {
        const int perByte = 8 / depth;
        const int shift = (perByte - 1 - x % perByte) * depth;
        const int index = (row[x / perByte] >> shift) & ((1 << depth) - 1);
        const std::uint8_t* table = ColourTable(map);
        if (table) {
            rgb[0] = table[4 * index + 2], rgb[1] = table[4 * index + 1], rgb[2] = table[4 * index];
        } else {
            const std::uint8_t v = std::uint8_t(index * 255 / ((1 << depth) - 1));
            rgb[0] = rgb[1] = rgb[2] = v;
        }
    } else if (depth == 16) {
        std::uint16_t v;
        std::memcpy(&v, row + 2 * x, 2);
        rgb[0] = std::uint8_t(((v >> 10) & 31) * 255 / 31), rgb[1] = std::uint8_t(((v >> 5) & 31) * 255 / 31);
        rgb[2] = std::uint8_t((v & 31) * 255 / 31);
    } else {
        const std::uint8_t* p = row + (depth / 8) * x;
        rgb[0] = p[2], rgb[1] = p[1], rgb[2] = p[0];
    }
}

void Inks(const std::uint8_t rgb[3], std::uint8_t out[4]) {
    const int c = 255 - rgb[0], m = 255 - rgb[1], y = 255 - rgb[2];
    const int k = std::min({c, m, y});
    out[0] = std::uint8_t(c - k), out[1] = std::uint8_t(m - k), out[2] = std::uint8_t(y - k), out[3] = std::uint8_t(k);
}

// The binary section's count: the encoded rows plus the word before them.
void BeginBinary(std::int32_t rawCount, std::int32_t encodedCount, std::int32_t wordLength, std::int16_t flags) {
    if (DataFormat() == kPsDataHex) return;
    Word(803, 3, flags);
    const bool raw = DataFormat() != kPsDataClean8Bit && !RunLength();
    WritePsInteger((raw ? rawCount : encodedCount) + wordLength);
    WritePsLine("");
}

}  // namespace

std::int16_t& PsImageScaleDivisor() { return gDivisor; }
bool& PsFourComponentImage() { return gFourComponents; }

bool NormaliseBitsRects(ShortRect* source, ShortRect* dest, bool* mirroredH, bool* mirroredV) {
    const bool sourceH = source->left > source->right, destH = dest->left > dest->right;
    const bool sourceV = source->top > source->bottom, destV = dest->top > dest->bottom;
    if (sourceH) std::swap(source->left, source->right);
    if (destH) std::swap(dest->left, dest->right);
    if (sourceV) std::swap(source->top, source->bottom);
    if (destV) std::swap(dest->top, dest->bottom);
    *mirroredH = sourceH != destH;
    *mirroredV = sourceV != destV;
    return source->left == source->right || source->top == source->bottom || dest->left == dest->right ||
           dest->top == dest->bottom;
}

void PsBitsProc(const PixelMapRecord* map, const ShortRect* sourceRect, const ShortRect* destRect, std::int16_t mode,
                sys::DrawObject) {
    if (!map || !sourceRect || !destRect) return;
    ShortRect source = *sourceRect, dest = *destRect;
    bool mirroredH = false, mirroredV = false;
    if (NormaliseBitsRects(&source, &dest, &mirroredH, &mirroredV)) return;
    mode &= 0x3F;
    static constexpr std::int16_t kArithmetic[8] = {0, 3, 2, 1, 1, 3, 2, 1};
    if (mode >= 32 && mode <= 39) mode = kArithmetic[mode - 32];
    mode &= 7;
    const bool pixelMap = !IsPlainBitmap(*map);
    if (PsSurveyDrawing()) {
        PsPagePlateFlags() |= pixelMap ? kPlateFlagColor : kPlateFlagGrey;
        return;
    }
    if (pixelMap) {
        WritePsColorImage(map, &source, &dest);
        return;
    }
    const ShortRect& bounds = map->bounds;
    const std::int32_t left = std::max(source.left, bounds.left), top = std::max(source.top, bounds.top);
    const std::int32_t right = std::min(source.right, bounds.right), bottom = std::min(source.bottom, bounds.bottom);
    if (left >= right || top >= bottom || !map->baseAddress) return;
    const std::int32_t x0 = left - bounds.left, y0 = top - bounds.top;
    const std::int32_t w = right - left, h = bottom - top;
    const std::int32_t headerWidth = map->bitmapDescription ? map->bitmapDescription->width : bounds.right - bounds.left;
    const std::int32_t storedRowBytes = ((headerWidth + 31) / 8) & ~3;
    std::int32_t sw = w, sh = h, ox = left - source.left, oy = top - source.top;
    if (mirroredH) ox += w, sw = -w;
    if (mirroredV) oy += h, sh = -h;
    const std::int32_t bytesPerRow = (w + 7) / 8;
    const std::int32_t dw = dest.right - dest.left, dh = dest.bottom - dest.top;

    // The rows, in the order and polarity they are written: set bits mark
    // the colour drawn, whatever the bitmap's first colour.
    const std::uint8_t* table = ColourTable(*map);
    const bool invert = table && table[2] == 0;
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(bytesPerRow) * h);
    for (std::int32_t r = 0; r < h; ++r) {
        const std::uint8_t* stored = StoredRow(*map, storedRowBytes, y0 + r) + x0 / 8;
        const int shift = x0 % 8;
        std::uint8_t* out = rows.data() + std::size_t(r) * bytesPerRow;
        for (std::int32_t i = 0; i < bytesPerRow; ++i) {
            std::uint8_t b = stored[i];
            if (shift) {
                const std::int32_t nextByte = x0 / 8 + i + 1;
                const std::uint8_t next = nextByte < storedRowBytes ? stored[i + 1] : 0;
                b = std::uint8_t((b << shift) | (next >> (8 - shift)));
            }
            out[i] = invert ? std::uint8_t(~b) : b;
        }
    }
    std::int32_t encoded = 0;
    for (std::int32_t r = 0; r < h; ++r) encoded += PsImageDataLength(rows.data() + std::size_t(r) * bytesPerRow, bytesPerRow);

    WritePsIntegerPair(w, h);
    Word(801, mode < 4 ? 82 : 83, kPsSpaceAfter);
    Word(801, 83, kPsSpaceAfter);
    WritePsInteger(bytesPerRow);
    Divided(dh * sh);
    WritePsInteger(source.bottom - source.top);
    Divided(dw * sw);
    WritePsInteger(source.right - source.left);
    Divided(dest.top);
    Divided(dh * oy);
    Divided(dest.left);
    Divided(dw * ox);
    WritePsInteger(((mode & 3) == 3 ? 1 : 0) + ((mode & 4) ? 2 : 0));
    Word(801, PsCurrentPictureItem() ? 82 : 83, kPsSpaceAfter);
    BeginBinary(h * bytesPerRow, encoded, 4, kPsSpaceAfter | kPsLineBefore);
    Word(800, 60, 0);
    Handle work = AllocateHandle(2 * bytesPerRow + 1);
    if (work == kNoHandle) return;
    for (std::int32_t r = 0; r < h; ++r) WritePsImageRow(rows.data() + std::size_t(r) * bytesPerRow, bytesPerRow, work);
    FreeHandle(work);
    if (DataFormat() != kPsDataHex) Word(803, 18, kPsLineBefore | kPsLineAfter);
}

void WritePsColorImage(const PixelMapRecord* map, const ShortRect* sourceRect, const ShortRect* destRect) {
    ShortRect source = *sourceRect, dest = *destRect;
    bool mirroredH = false, mirroredV = false;
    if (NormaliseBitsRects(&source, &dest, &mirroredH, &mirroredV) || !map->baseAddress) return;
    // Only the pixels the map holds are read; the destination shrinks with
    // the source.
    const ShortRect& bounds = map->bounds;
    if (source.left < bounds.left || source.top < bounds.top || source.right > bounds.right ||
        source.bottom > bounds.bottom) {
        const std::int32_t sw = source.right - source.left, sh = source.bottom - source.top;
        const std::int32_t dw = dest.right - dest.left, dh = dest.bottom - dest.top;
        const std::int32_t left = std::max(source.left, bounds.left), right = std::min(source.right, bounds.right);
        const std::int32_t top = std::max(source.top, bounds.top), bottom = std::min(source.bottom, bounds.bottom);
        if (left >= right || top >= bottom) return;
        const auto along = [](std::int32_t from, std::int32_t span, std::int32_t part, std::int32_t whole) {
            return std::int16_t(from + std::int64_t(span) * part / whole);
        };
        ShortRect clipped{std::int16_t(left), std::int16_t(top), std::int16_t(right), std::int16_t(bottom)};
        ShortRect shown{along(dest.left, dw, left - source.left, sw), along(dest.top, dh, top - source.top, sh),
                        along(dest.left, dw, right - source.left, sw), along(dest.top, dh, bottom - source.top, sh)};
        if (mirroredH) {
            shown.left = std::int16_t(dest.left + dest.right - shown.left);
            shown.right = std::int16_t(dest.left + dest.right - shown.right);
            std::swap(shown.left, shown.right);
        }
        if (mirroredV) {
            shown.top = std::int16_t(dest.top + dest.bottom - shown.top);
            shown.bottom = std::int16_t(dest.top + dest.bottom - shown.bottom);
            std::swap(shown.top, shown.bottom);
        }
        source = clipped;
        dest = shown;
        if (source.left == source.right || dest.left == dest.right || dest.top == dest.bottom) return;
    }
    const bool colour = map->pixelSize >= 2 && CompositeColour() && !Separating();
    gFourComponents = colour;
    const std::int32_t W = source.right - source.left, H = source.bottom - source.top;
    const std::int32_t n = colour ? 4 * W : W;
    const std::int32_t x0 = source.left - map->bounds.left, y0 = source.top - map->bounds.top;
    const std::int32_t rowBytes = PixelMapRowBytes(*map);
    // With separations the plate's ink is looked up once, as the drawing
    // of shapes looks it up, and each pixel is taken to it.
    const PsPlateInk plate = Separating() ? LookUpPsPlateInk() : PsPlateInk{};

    // Each row as written: grey, the plate's ink as grey, or four inks.
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(n) * H);
    for (std::int32_t r = 0; r < H; ++r) {
        const std::uint8_t* stored = StoredRow(*map, rowBytes, y0 + r);
        std::uint8_t* out = rows.data() + std::size_t(r) * n;
        for (std::int32_t x = 0; x < W; ++x) {
            std::uint8_t rgb[3];
            PixelColour(*map, stored, x0 + x, rgb);
            if (colour) {
                Inks(rgb, out + 4 * x);
            } else if (Separating()) {
                RGBColor c{std::uint16_t(rgb[0] * 257), std::uint16_t(rgb[1] * 257), std::uint16_t(rgb[2] * 257)};
                PsPlateGrey(plate, &c);
                out[x] = std::uint8_t(c.red >> 8);
            } else {
                out[x] = std::uint8_t((2 * rgb[0] + 5 * rgb[1] + rgb[2]) / 8);
            }
        }
    }
    // Planar rows go out one ink after the other, each encoded alone.
    std::int32_t encoded = 0;
    std::vector<std::uint8_t> plane(static_cast<std::size_t>(W));
    for (std::int32_t r = 0; r < H; ++r) {
        const std::uint8_t* row = rows.data() + std::size_t(r) * n;
        if (!colour) {
            encoded += PsImageDataLength(row, n);
            continue;
        }
        for (int ink = 0; ink < 4; ++ink) {
            for (std::int32_t x = 0; x < W; ++x) plane[x] = row[4 * x + ink];
            encoded += PsImageDataLength(plane.data(), W);
        }
    }

    // Without its buffers the image writes nothing: a save left without its
    // restore would spoil the rest of the page.
    Handle work = AllocateHandle(2 * n + 1);
    Handle scratch = work != kNoHandle ? AllocateHandle(n + 1) : kNoHandle;
    if (scratch == kNoHandle) {
        if (work != kNoHandle) FreeHandle(work);
        if (GetPsStreamError() == 0) SetPsStreamError(GetMemoryError() ? GetMemoryError() : kMemoryFull);
        gFourComponents = false;
        return;
    }
    std::int32_t dw = dest.right - dest.left, dh = dest.bottom - dest.top;
    std::int32_t originH = dest.left, originV = dest.top;
    if (mirroredH) originH += dw, dw = -dw;
    if (mirroredV) originV += dh, dh = -dh;
    Word(801, 21);
    WritePsIntegerPair(dw, dh);
    WritePsIntegerPair(originH, originV);
    Word(801, 55);
    WritePsIntegerPair(W, H);
    Word(802, 20, 0);
    WritePsInteger(W);
    Word(802, 15, kPsSpaceAfter);
    WritePsInteger(H);
    Word(800, 105);
    if (colour) WritePsIntegerPair(n / 4, 4);
    else WritePsIntegerPair(n, 1);
    Word(800, 93);
    BeginBinary(n * H, encoded, colour ? 11 : 6, kPsSpaceAfter);
    Word(801, colour ? 40 : 37, 0);
    SetPsPlanarFlag(colour);
    for (std::int32_t r = 0; r < H; ++r) WritePsColorImageRow(rows.data() + std::size_t(r) * n, n, scratch, work);
    SetPsPlanarFlag(false);
    FreeHandle(work);
    FreeHandle(scratch);
    if (DataFormat() != kPsDataHex) Word(803, 18, kPsLineBefore | kPsLineAfter);
    Word(801, 20, kPsLineBefore | kPsLineAfter);
    gFourComponents = false;
}
