#include "pictures/bitmap_rows.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "pictures/picture_file.h"
#include "pictures/raster_source.h"
#include "platform/resource_manager.h"
#include "system/draw/draw.h"

namespace {

std::uint8_t* Bytes(Handle data) { return static_cast<std::uint8_t*>(DerefHandle(data)); }

std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t Get32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint8_t Widen5(std::uint32_t v) { return static_cast<std::uint8_t>((v << 3) | (v >> 2)); }
std::uint8_t Widen6(std::uint32_t v) { return static_cast<std::uint8_t>((v << 2) | (v >> 4)); }

// Run-length rows: pairs (n, c) give n pixels; an escape (0, n >= 3) n
// literal pixels padded to a 16-bit boundary; (0, 0), (0, 1) and (0, 2)
// end the row. Pixels before first are skipped, inside runs too.
void UnpackRleRow(const std::uint8_t* row, std::int32_t available, std::uint8_t* destination, std::int32_t first,
                  std::int32_t count, bool fourBit) {
    std::int32_t at = 0, pixel = 0, written = 0;
    auto put = [&](std::uint8_t value) {
        if (pixel >= first && written < count) destination[written++] = value;
        ++pixel;
    };
    while (at + 1 < available && written < count) {
        const std::uint8_t n = row[at], c = row[at + 1];
        at += 2;
        if (n > 0) {
            for (std::int32_t i = 0; i < n && written < count; ++i)
                put(fourBit ? static_cast<std::uint8_t>((i & 1) ? c & 0x0F : c >> 4) : c);
            continue;
        }
        if (c <= 2) break;
        const std::int32_t bytes = fourBit ? (c + 1) / 2 : c;
        if (at + bytes > available) break;
        for (std::int32_t i = 0; i < c && written < count; ++i)
            put(fourBit ? static_cast<std::uint8_t>((i & 1) ? row[at + i / 2] & 0x0F : row[at + i / 2] >> 4)
                        : row[at + i]);
        at += (bytes + 1) & ~1;
    }
}

// Where the run-length row after the one at position begins: past its
// end-of-row escape; the end of the bitmap (0, 1) stops the scan there.
std::int32_t NextRleRow(const std::uint8_t* data, std::int32_t position, std::int32_t end, bool fourBit) {
    std::int32_t at = position;
    while (at + 1 < end) {
        const std::uint8_t n = data[at], c = data[at + 1];
        if (n > 0) {
            at += 2;
            continue;
        }
        if (c == 0) return at + 2;
        if (c == 1) return at;
        if (c == 2) {
            at += 4;  // a delta escape and its two bytes
            continue;
        }
        // Literal runs: RLE4 takes (n + 3) / 2 bytes rounded down to even,
        // RLE8 n rounded up to even.
        at += 2 + (fourBit ? ((c + 3) / 2) & ~1 : (c + 1) & ~1);
    }
    return end;
}

}  // namespace

bool GetBitmapRowLayout(Handle pictureData, BitmapRowLayout* out) {
    *out = BitmapRowLayout{};
    const std::int32_t size = GetHandleSize(pictureData);
    const std::uint8_t* data = Bytes(pictureData);
    if (!data || size < kBitmapInfoOffset + 40) return false;
    const std::uint8_t* header = data + kBitmapInfoOffset;
    const std::uint32_t headerSize = Get32(header);
    const std::int32_t width = static_cast<std::int32_t>(Get32(header + 4));
    const std::int32_t height = static_cast<std::int32_t>(Get32(header + 8));
    const std::uint16_t bits = Get16(header + 14);
    if (headerSize < 40 || width <= 0 || height <= 0 || width > 0x7FFFFF || height > 0x7FFFFF) return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    out->width = width;
    out->height = height;
    out->bits = static_cast<std::int16_t>(bits);
    out->headerOffset = kBitmapInfoOffset;
    out->dataSize = size;
    std::uint32_t used = Get32(header + 32);
    out->colors = bits <= 8 ? static_cast<std::int32_t>(used ? std::min<std::uint32_t>(used, 1u << bits) : 1u << bits) : 0;
    // Where the rows start and how they are coded come from the headers
    // themselves: the file header's offset of the bits is informational.
    SetupRasterSource(pictureData, kRasterSourceDescribe, 0, nullptr);
    const RasterSourceState& source = GetRasterSourceState();
    if (source.pixelFormat == kRasterFormatUnusable || source.infoHeaderOffset != kBitmapInfoOffset) return false;
    out->format = static_cast<std::int16_t>(source.pixelFormat);
    // Run-length codes exist for their own depth only.
    if ((out->format == kRowsRle8 && bits != 8) || (out->format == kRowsRle4 && bits != 4)) return false;
    out->rowBytes = static_cast<std::int32_t>(((static_cast<std::int64_t>(width) * bits + 31) / 32) * 4);
    const std::int64_t pixels = static_cast<std::int64_t>(source.infoHeaderOffset) + source.pixelOffset;
    if (pixels > size) return false;
    out->pixelOffset = static_cast<std::int32_t>(pixels);
    if (out->format != kRowsRle8 && out->format != kRowsRle4 &&
        pixels + static_cast<std::int64_t>(out->rowBytes) * height > size)
        return false;
    return true;
}

std::int32_t FirstBitmapRowPosition(const BitmapRowLayout& layout) {
    if (layout.format == kRowsRle8 || layout.format == kRowsRle4) return -1;
    return layout.pixelOffset + layout.rowBytes * layout.height;
}

void UnpackBitmapRow(const std::uint8_t* row, std::uint8_t* destination, std::int32_t first, std::int32_t count,
                     std::int16_t bits, std::int16_t format, std::int32_t available) {
    if (!row || !destination || count <= 0 || first < 0) return;
    switch (bits) {
        case 1: {
            std::memset(destination, 1, static_cast<std::size_t>(count));
            std::int32_t pixel = first, out = 0;
            while (out < count) {
                const std::uint8_t byte = row[pixel / 8];
                const int bit = pixel % 8;
                if (bit == 0 && count - out >= 8 && (byte == 0xFF || byte == 0)) {
                    // Whole bytes: set pixels stay, clear ones clear eight at once.
                    if (byte == 0) std::memset(destination + out, 0, 8);
                    out += 8;
                    pixel += 8;
                    continue;
                }
                if (!(byte & (0x80 >> bit))) destination[out] = 0;
                ++out;
                ++pixel;
            }
            return;
        }
        case 4:
            if (format == kRowsRle4) {
                UnpackRleRow(row, available, destination, first, count, true);
                return;
            }
            for (std::int32_t i = 0; i < count; ++i) {
                const std::int32_t p = first + i;
                destination[i] = static_cast<std::uint8_t>((p & 1) ? row[p / 2] & 0x0F : row[p / 2] >> 4);
            }
            return;
        case 8:
            if (format == kRowsRle8) {
                UnpackRleRow(row, available, destination, first, count, false);
                return;
            }
            std::memcpy(destination, row + first, static_cast<std::size_t>(count));
            return;
        case 16:
            for (std::int32_t i = 0; i < count; ++i) {
                const std::uint32_t v = Get16(row + 2 * (first + i));
                std::uint8_t* rgb = destination + 3 * i;
                if (format == kRows565) {
                    rgb[0] = Widen5(v >> 11 & 0x1F);
                    rgb[1] = Widen6(v >> 5 & 0x3F);
                    rgb[2] = Widen5(v & 0x1F);
                } else {
                    rgb[0] = Widen5(v >> 10 & 0x1F);
                    rgb[1] = Widen5(v >> 5 & 0x1F);
                    rgb[2] = Widen5(v & 0x1F);
                }
            }
            return;
        case 24:
            for (std::int32_t i = 0; i < count; ++i) {
                const std::uint8_t* bgr = row + 3 * (first + i);
                destination[3 * i] = bgr[2];
                destination[3 * i + 1] = bgr[1];
                destination[3 * i + 2] = bgr[0];
            }
            return;
        case 32:
            if (format != kRowsPlain && format != kRows32Masked) return;
            for (std::int32_t i = 0; i < count; ++i) {
                const std::uint8_t* bgra = row + 4 * (first + i);
                destination[3 * i] = bgra[2];
                destination[3 * i + 1] = bgra[1];
                destination[3 * i + 2] = bgra[0];
            }
            return;
        default: return;
    }
}

std::int32_t ReadBitmapRow(Handle pictureData, std::int32_t* position, std::int32_t first, std::int32_t count,
                           std::uint8_t* destination) {
    BitmapRowLayout layout;
    if (!destination || count == 0 || !position || !GetBitmapRowLayout(pictureData, &layout)) return 0;
    if (count < 0) count = layout.width;
    first = std::max<std::int32_t>(0, first);
    count = std::min<std::int32_t>(count, layout.width - first);
    if (count <= 0) return 0;
    const std::uint8_t* data = Bytes(pictureData);
    const bool rle = layout.format == kRowsRle8 || layout.format == kRowsRle4;
    if (rle) {
        *position = *position < layout.pixelOffset
                        ? layout.pixelOffset
                        : NextRleRow(data, *position, layout.dataSize, layout.format == kRowsRle4);
        if (*position >= layout.dataSize) return 0;
    } else {
        *position -= layout.rowBytes;
        if (*position < layout.pixelOffset || *position + layout.rowBytes > layout.dataSize) return 0;
    }
    UnpackBitmapRow(data + *position, destination, first, count, layout.bits, layout.format,
                    layout.dataSize - *position);
    return count;
}

std::int32_t WriteBitmapRow(const std::uint8_t* triples, Handle pictureData, std::int32_t position) {
    BitmapRowLayout layout;
    if (!triples || !GetBitmapRowLayout(pictureData, &layout)) return 0;
    if (position < layout.pixelOffset || position + layout.rowBytes > layout.dataSize) return 0;
    std::uint8_t* row = Bytes(pictureData) + position;
    const std::int32_t width = layout.width;
    if (layout.bits == 16 && (layout.format == kRows555 || layout.format == kRows565)) {
        for (std::int32_t i = 0; i < width; ++i) {
            const std::uint32_t r = triples[3 * i], g = triples[3 * i + 1], b = triples[3 * i + 2];
            const std::uint32_t v = layout.format == kRows555 ? ((r & 0xF8) << 7) | ((g & 0xF8) << 2) | (b >> 3)
                                                              : ((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3);
            row[2 * i] = static_cast<std::uint8_t>(v);
            row[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
        }
        return width;
    }
    if (layout.bits == 24) {
        for (std::int32_t i = 0; i < width; ++i) {
            row[3 * i] = triples[3 * i + 2];
            row[3 * i + 1] = triples[3 * i + 1];
            row[3 * i + 2] = triples[3 * i];
        }
        return width;
    }
    if (layout.bits == 32 && layout.format == kRows32Masked) {
        for (std::int32_t i = 0; i < width; ++i) {
            row[4 * i] = triples[3 * i + 2];
            row[4 * i + 1] = triples[3 * i + 1];
            row[4 * i + 2] = triples[3 * i];
        }
        return width;
    }
    return 0;
}

void BitmapPaletteToRgb(const std::uint8_t* table, std::uint8_t* destination, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i) {
        destination[3 * i] = table[4 * i + 2];
        destination[3 * i + 1] = table[4 * i + 1];
        destination[3 * i + 2] = table[4 * i];
    }
}

namespace {

// The bitmap's colour table in the data, with its entry count; null when none.
std::uint8_t* ColourTable(Handle pictureData, std::int32_t* count) {
    BitmapRowLayout layout;
    *count = 0;
    if (!GetBitmapRowLayout(pictureData, &layout) || layout.colors == 0) return nullptr;
    std::uint8_t* data = Bytes(pictureData);
    const std::int64_t at = layout.headerOffset + static_cast<std::int64_t>(Get32(data + layout.headerOffset));
    if (at + 4LL * layout.colors > layout.dataSize) return nullptr;
    *count = layout.colors;
    return data + at;
}

}  // namespace

void PictureTableToRgb(Handle pictureData, std::uint8_t* destination) {
    std::int32_t count = 0;
    if (const std::uint8_t* table = ColourTable(pictureData, &count)) BitmapPaletteToRgb(table, destination, count);
}

void PictureTableToGrey(Handle pictureData, std::uint8_t* destination) {
    std::int32_t count = 0;
    const std::uint8_t* table = ColourTable(pictureData, &count);
    for (std::int32_t i = 0; table && i < count; ++i) destination[i] = static_cast<std::uint8_t>(255 - table[4 * i]);
}

void RgbToPictureTable(const std::uint8_t* triples, Handle pictureData) {
    std::int32_t count = 0;
    std::uint8_t* table = ColourTable(pictureData, &count);
    for (std::int32_t i = 0; table && i < count; ++i) {
        table[4 * i] = triples[3 * i + 2];
        table[4 * i + 1] = triples[3 * i + 1];
        table[4 * i + 2] = triples[3 * i];
    }
}

bool PictureTableContains(Handle pictureData, const std::uint16_t colour[3]) {
    std::int32_t count = 0;
    const std::uint8_t* table = ColourTable(pictureData, &count);
    const std::uint32_t wanted = static_cast<std::uint32_t>(colour[0] >> 8) << 16 |
                                 static_cast<std::uint32_t>(colour[1] >> 8) << 8 | (colour[2] >> 8);
    for (std::int32_t i = 0; table && i < count; ++i)
        if ((Get32(table + 4 * i) & 0xFFFFFF) == wanted) return true;
    return false;
}

Handle DuplicateColorTable(Handle table, Handle pictureData, std::int32_t headerOffset) {
    if (table != kNoHandle) {
        Handle copy = kNoHandle;
        return CopyBytesToNewHandle(DerefHandle(table), &copy, GetHandleSize(table)) == 0 ? copy : kNoHandle;
    }
    BitmapRowLayout layout;
    if (!GetBitmapRowLayout(pictureData, &layout) || layout.bits > 8 || headerOffset != layout.headerOffset)
        return kNoHandle;
    std::int32_t count = 0;
    const std::uint8_t* colours = ColourTable(pictureData, &count);
    if (!colours || count <= 0) return kNoHandle;
    std::vector<std::uint8_t> bytes(sizeof(ColorTableHeader) + sizeof(ColorTableEntry) * static_cast<std::size_t>(count));
    ColorTableHeader header{0, 0, static_cast<std::uint16_t>(count - 1)};
    std::memcpy(bytes.data(), &header, sizeof header);
    for (std::int32_t i = 0; i < count; ++i) {
        // 8-bit components widened to 16 bits.
        const ColorTableEntry entry{static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(colours[4 * i + 2] * 257),
                                    static_cast<std::uint16_t>(colours[4 * i + 1] * 257),
                                    static_cast<std::uint16_t>(colours[4 * i] * 257)};
        std::memcpy(bytes.data() + sizeof header + sizeof entry * static_cast<std::size_t>(i), &entry, sizeof entry);
    }
    Handle copy = kNoHandle;
    return CopyBytesToNewHandle(bytes.data(), &copy, static_cast<std::int32_t>(bytes.size())) == 0 ? copy : kNoHandle;
}

void PackBitsRow(const std::uint8_t* source, std::int32_t length, std::uint8_t* destination,
                 std::int32_t* compressedLength, std::int16_t bits) {
    *compressedLength = 0;
    if (bits != 8 || !source || !destination || length <= 0) return;
    const std::uint8_t* in = source;
    std::uint8_t* out = destination;
    for (std::int32_t done = 0; done < length;) {
        const std::int32_t piece = std::min<std::int32_t>(128, length - done);
        PackBitsEncode(&in, &out, piece);
        done += piece;
    }
    *compressedLength = static_cast<std::int32_t>(out - destination);
}
