#include "pictures/raster_source.h"

#include <algorithm>
#include <cstdlib>

#include "pictures/picture_file.h"

namespace {

RasterSourceState MakeResetState() {
    RasterSourceState s{};
    s.horizontalScale = IntToFixed(1);
    s.verticalScale = IntToFixed(1);
    s.rowCounter = 1;
    return s;
}

RasterSourceState gState = MakeResetState();

std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t Get32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
void Put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) p[k] = static_cast<std::uint8_t>(v >> (8 * k));
}

constexpr std::int32_t kHeaderFlagsOffset = 14;
constexpr std::int32_t kLineArtModeOffset = 20;
constexpr std::int32_t kMetaHeaderOffset = 68;
constexpr std::int32_t kMetaRecordsOffset = 86;

std::int16_t Clamp16(std::int64_t v) {
    return static_cast<std::int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

// Where the codes of the last stored row of run-length rows begin.
std::uint32_t LastRleRow(const std::uint8_t* d, std::int64_t size, std::int64_t at, bool fourBit) {
    std::int64_t remembered = at;
    while (at + 1 < size) {
        const std::uint8_t n = d[at], c = d[at + 1];
        if (n != 0) {
            at += 2;
        } else if (c >= 3) {
            at += 2 + (fourBit ? ((c + 3) / 2) & ~1 : (c + 1) & ~1);
        } else if (c == 0) {
            at += 2;
            if (at + 1 < size && d[at] == 0 && d[at + 1] == 1) break;
            remembered = at;
        } else {
            break;  // end of bitmap or a delta met directly
        }
    }
    return static_cast<std::uint32_t>(remembered);
}

void DescribeBitmap(std::uint8_t* d, std::int64_t size, std::int64_t info, std::int16_t operation,
                    std::int32_t argument, std::uint32_t* offset) {
    RasterSourceState& s = gState;
    if (operation == kRasterSourceSetLineArt) {
        Put16(d + kLineArtModeOffset, static_cast<std::uint16_t>(argument));
        const std::uint16_t flags = Get16(d + kHeaderFlagsOffset);
        const std::uint8_t direct = (argument & kLineArtDirect) ? 1 : 0;
        Put16(d + kHeaderFlagsOffset, static_cast<std::uint16_t>((flags & ~kPictureFlagDirect) | direct));
        s.directFlag = direct;
        return;
    }
    if (operation == kRasterSourceReset || operation > kRasterSourceLastRowOffset) return;
    if (info < 0 || info + 40 > size) return;
    const std::uint8_t* h = d + info;
    if (operation != kRasterSourceRefresh) {
        const std::int32_t width = static_cast<std::int32_t>(Get32(h + 4));
        const std::int32_t height = static_cast<std::int32_t>(Get32(h + 8));
        const std::uint16_t bits = Get16(h + 14);
        const std::uint32_t compression = Get32(h + 16);
        const std::uint32_t used = Get32(h + 32);
        std::uint16_t format = kRasterFormatUnusable;
        bool coded = false;
        switch (compression) {
            case 0: format = bits == 16 ? kRasterFormat555 : bits == 32 ? kRasterFormat32 : kRasterFormatPlain; break;
            case 1: format = kRasterFormatRle8, coded = true; break;
            case 2: format = kRasterFormatRle4, coded = true; break;
            case 3:
                if (info + 52 <= size) {
                    const std::uint32_t r = Get32(h + 40), g = Get32(h + 44), b = Get32(h + 48);
                    if (bits == 16 && r == 0x7C00 && g == 0x3E0 && b == 0x1F) format = kRasterFormat555;
                    else if (bits == 16 && r == 0xF800 && g == 0x7E0 && b == 0x1F) format = kRasterFormat565;
                    else if (bits == 32 && r == 0xFF0000 && g == 0xFF00 && b == 0xFF) format = kRasterFormat32;
                }
                break;
            default: break;
        }
        s.pixelFormat = format;
        if (format == kRasterFormatUnusable) return;
        const std::uint64_t colours = used ? used : bits <= 8 ? (1u << bits) : 0;
        s.infoHeaderSize = 40;
        s.infoHeaderOffset = static_cast<std::uint32_t>(info);
        s.pixelOffset = static_cast<std::uint32_t>(std::min<std::uint64_t>(40 + 4 * colours + (compression == 3 ? 12 : 0),
                                                                           0xFFFFFFFFu));
        s.sourceRect[0] = s.sourceRect[1] = 0;
        s.sourceRect[2] = Clamp16(width);
        s.sourceRect[3] = Clamp16(height);
        for (int k = 0; k < 4; ++k) s.frameRect[k] = s.sourceRect[k];
        s.bitsPerPixel = bits;
        // The field is 16 bits wide; rows wider than it can say keep 0xFFFF
        // and their readers compute the width themselves.
        const std::int64_t rowBytes = ((std::int64_t(std::abs(std::int64_t(width))) * bits + 7) / 8 + 3) & ~std::int64_t(3);
        s.rowBytes = coded ? 0 : static_cast<std::uint16_t>(std::min<std::int64_t>(rowBytes, 0xFFFF));
        if (offset && (operation == kRasterSourceInfoOffset || operation == kRasterSourceLastRowOffset)) {
            if (*offset != 0) {
                *offset = 0;
            } else if (operation == kRasterSourceInfoOffset) {
                *offset = s.infoHeaderOffset;
            } else if (coded) {
                *offset = LastRleRow(d, size, info + s.pixelOffset, format == kRasterFormatRle4);
            } else {
                // A row beyond the data (a damaged header) is no offset.
                const std::uint64_t rows = static_cast<std::uint64_t>(std::abs(std::int64_t(height)));
                const std::uint64_t before = info + s.pixelOffset;
                const std::uint64_t last = rows > 0 ? rows - 1 : 0;
                const bool fits = last <= static_cast<std::uint64_t>(size) &&
                                  before + std::uint64_t(rowBytes) * last < static_cast<std::uint64_t>(size);
                *offset = fits ? static_cast<std::uint32_t>(before + std::uint64_t(rowBytes) * last) : 0;
            }
        }
    }
    const std::uint16_t flags = Get16(d + kHeaderFlagsOffset);
    std::uint16_t mode = Get16(d + kLineArtModeOffset);
    if (flags & kPictureFlagDirect) {
        // Direct-colour data is shown in the direct display mode whatever
        // the stored word says; the bit is set, not added a second time.
        mode |= kLineArtDirect;
        s.directFlag = 1;
    } else {
        s.directFlag = (mode & kLineArtDirect) ? 1 : 0;
    }
    s.lineArtMode = mode;
    const std::uint16_t colourClass = ClassifyBitmapHeader(h, static_cast<std::size_t>(size - info));
    s.colorClass = (mode == 0 || mode == kLineArtDirect || (mode == 1 && colourClass == 1)) ? colourClass : 0;
}

bool KeepsSingleBitmap(std::uint16_t function) {
    switch (function) {
        case 0x001E: case 0x0035: case 0x00F7: case 0x0102: case 0x0103: case 0x0104: case 0x0106: case 0x0107:
        case 0x0108: case 0x0127: case 0x012C: case 0x012D: case 0x012E: case 0x01F0: case 0x01F9: case 0x020A:
        case 0x020B: case 0x020C: case 0x020D: case 0x020E: case 0x020F: case 0x0211: case 0x0220: case 0x0231:
        case 0x0234: case 0x02FA: case 0x02FB: case 0x02FC: case 0x0410: case 0x0412: case 0x0415: case 0x0416:
        case 0x0626: case 0x06FF: return true;
        default: return false;
    }
}

// The offset of the bitmap information inside a bitmap record, 0 for others.
std::int32_t BitmapInfoInRecord(std::uint16_t function) {
    switch (function) {
        case 0x0940: return 22;  // DIBBitBlt
        case 0x0B41: return 26;  // DIBStretchBlt
        case 0x0D33: return 26;  // SetDIBitsToDevice
        case 0x0F43: return 28;  // StretchDIB
        default: return 0;
    }
}

void DescribeMetafile(std::uint8_t* d, std::int64_t size, std::int16_t operation, std::int32_t argument,
                      std::uint32_t* offset) {
    RasterSourceState& s = gState;
    // Every operation describes the metafile; only its bitmap, when it is
    // one, is left undescribed by a reset.
    if (size < kMetaRecordsOffset) return;
    const std::uint16_t flags = Get16(d + kHeaderFlagsOffset);
    s.largestRecord = Get32(d + kMetaHeaderOffset + 12);
    s.directFlag = (flags & kPictureFlagDirect) ? 1 : 0;
    s.colorClass = 0;
    s.bitsPerPixel = 24;
    s.lineArtMode = static_cast<std::uint16_t>(kLineArtDirect * (flags & kPictureFlagDirect));

    std::int64_t bitmapRecord = -1;
    std::uint16_t bitmapFunction = 0;
    bool single = true, paletteSelected = false;
    std::int32_t extentX = 0, extentY = 0;
    bool extentKnown = false;
    std::int64_t at = kMetaRecordsOffset;
    while (at + 6 <= size) {
        const std::uint32_t words = Get32(d + at);
        const std::uint16_t function = Get16(d + at + 4);
        if (words < 3 || std::int64_t(words) * 2 > size - at || function == 0) break;
        const std::int64_t bytes = std::int64_t(words) * 2;
        if (!single && extentKnown) break;
        if (function == 0x020C && bytes >= 10) {
            const std::int32_t y = std::abs(static_cast<std::int16_t>(Get16(d + at + 6)));
            const std::int32_t x = std::abs(static_cast<std::int16_t>(Get16(d + at + 8)));
            if (x > extentX) extentX = x;
            if (y > extentY) extentY = y;
            extentKnown = true;
        }
        if (!single) {
            // Only the extent is still wanted.
        } else if (KeepsSingleBitmap(function)) {
            if (function == 0x0234) paletteSelected = true;
        } else if (const std::int32_t infoAt = BitmapInfoInRecord(function); infoAt != 0) {
            std::uint32_t colourUse = 0;
            if (function == 0x0D33 && bytes >= 10) colourUse = Get32(d + at + 6);
            if (function == 0x0F43 && bytes >= 12) colourUse = Get16(d + at + 10);
            if (bitmapRecord >= 0 || (colourUse != 0 && paletteSelected) || bytes < infoAt + 40) {
                single = false;
            } else {
                bitmapRecord = at;
                bitmapFunction = function;
            }
        } else {
            single = false;
        }
        at += bytes;
    }
    if (single && bitmapRecord >= 0) {
        DescribeBitmap(d, size, bitmapRecord + BitmapInfoInRecord(bitmapFunction), operation, argument, offset);
        if (bitmapFunction == 0x0D33 && s.colorClass == 1) s.colorClass = 2;
        if (operation == kRasterSourceSetLineArt && bitmapFunction != 0x0D33) {
            std::uint32_t rop = 0;
            switch (argument) {
                case 1: rop = 0xB8074A; break;
                case 3: rop = 0xBB0226; break;
                case 5: rop = 0xE20746; break;
                case 7: rop = 0xEE0086; break;
                default: break;
            }
            if (rop != 0) Put32(d + bitmapRecord + 6, rop);
        }
        if (extentKnown) {
            s.frameRect[0] = s.frameRect[1] = 0;
            s.frameRect[2] = Clamp16(extentX);
            s.frameRect[3] = Clamp16(extentY);
        }
        return;
    }
    s.sourceRect[0] = s.sourceRect[1] = 0;
    s.sourceRect[2] = Clamp16(extentX);
    s.sourceRect[3] = Clamp16(extentY);
    for (int k = 0; k < 4; ++k) s.frameRect[k] = s.sourceRect[k];
}

}  // namespace

std::uint32_t SetupRasterSource(Handle data, std::int16_t operation, std::int32_t argument, std::uint32_t* offset) {
    if (operation == kRasterSourceDescribe || operation == kRasterSourceReset || operation == kRasterSourceSetLineArt)
        gState = MakeResetState();
    auto* d = static_cast<std::uint8_t*>(DerefHandle(data));
    const std::int64_t size = d ? GetHandleSize(data) : 0;
    if (!d || size < kBitmapFileHeaderOffset) return 0;
    const std::uint16_t kind = Get16(d + 12);
    if (kind == kPictureKindBitmap) DescribeBitmap(d, size, kBitmapInfoOffset, operation, argument, offset);
    else if (kind == kPictureKindMetafile) DescribeMetafile(d, size, operation, argument, offset);
    return 0;
}

const RasterSourceState& GetRasterSourceState() { return gState; }

void SetRasterSourceColorClass(std::uint16_t colorClass) { gState.colorClass = colorClass; }
