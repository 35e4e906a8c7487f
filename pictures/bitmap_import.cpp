#include <algorithm>
#include <cstring>
#include <vector>

#include "pictures/picture_readers.h"
#include "platform/dib.h"
#include "system/draw/draw.h"
#include "ui/progress.h"
#include <string>

namespace {

constexpr std::int32_t kPieceSize = 4096;
constexpr std::uint32_t kCompressionBitfields = 3;

std::uint32_t Get32(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24; }
std::uint16_t Get16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }

// Whether rows of rowBytes, height of them, lie within the bytes available
// (compared without multiplying, which could overflow for a huge header).
bool RowsFit(std::int64_t rowBytes, std::int64_t height, std::int64_t available) {
    return available >= 0 && rowBytes <= available / height;
}

bool MasksAllowed(int bits, const std::uint32_t masks[3]) {
    if (bits == 16)
        return (masks[0] == 0x7C00 && masks[1] == 0x3E0 && masks[2] == 0x1F) ||
               (masks[0] == 0xF800 && masks[1] == 0x7E0 && masks[2] == 0x1F);
    return bits == 32 && masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF;
}

// The pixel bytes in pieces; between whole pieces an interactive import
// shows its progress, and either form stops on Escape. 0, 2 for a read
// error, or 10 when cancelled.
std::int16_t ReadPixelBytes(PictureStream& file, std::uint8_t* destination, std::int64_t count, std::uint16_t mode) {
    const std::int64_t pieces = count / kPieceSize;
    for (std::int64_t piece = 0; piece < pieces; ++piece) {
        if (file.ReadExactly(destination + piece * kPieceSize, kPieceSize) != kFileOk) return kPictureShortData;
        const bool interactive = (mode & kImportInteractive) != 0;
        if (CheckUserInterrupt(interactive ? std::int32_t(piece + 1) : -1, interactive ? std::int32_t(pieces) : 0) != 0)
            return kPictureCancelled;
    }
    const std::int32_t rest = std::int32_t(count - pieces * kPieceSize);
    if (rest > 0 && file.ReadExactly(destination + pieces * kPieceSize, rest) != kFileOk) return kPictureShortData;
    return kPictureOk;
}

}  // namespace

std::int16_t ImportBitmapFile(PictureStream& file, PictureFileInfo* info, std::uint16_t mode) {
    const std::int64_t length = file.Length();
    if (length < 15) return kPictureShortData;
    std::uint8_t fileHeader[14];
    if (file.Seek(0) != kFileOk || file.ReadExactly(fileHeader, 14) != kFileOk) return kPictureShortData;
    const std::uint32_t offBits = Get32(fileHeader + 10);
    if (offBits > length) return kPictureShortData;
    std::uint8_t sizeBytes[4];
    if (file.ReadExactly(sizeBytes, 4) != kFileOk) return kPictureShortData;
    const std::uint32_t headerSize = Get32(sizeBytes);
    sys::BitmapInfoHeader h;
    std::vector<sys::RgbQuad> colors;
    std::uint32_t masks[3] = {};
    std::int64_t imageSize = 0;
    bool os2 = false;
    std::int64_t width = 0, height = 0;
    if (headerSize == 12) {
        std::uint8_t core[8];
        if (file.ReadExactly(core, 8) != kFileOk) return kPictureShortData;
        width = Get16(core);
        height = Get16(core + 2);
        h.planes = Get16(core + 4);
        h.bitCount = Get16(core + 6);
        h.compression = 0;
        imageSize = length - offBits;
        os2 = true;
        if (h.bitCount != 1 && h.bitCount != 4 && h.bitCount != 8 && h.bitCount != 24) return kPictureUnsupported;
        if (h.bitCount <= 8) {
            const std::int64_t room = std::int64_t(offBits) - 26;
            const std::int64_t n = std::min<std::int64_t>(std::max<std::int64_t>(room, 0) / 3, 1 << h.bitCount);
            for (std::int64_t i = 0; i < n; ++i) {
                std::uint8_t e[3];
                if (file.ReadExactly(e, 3) != kFileOk) return kPictureShortData;
                colors.push_back({e[0], e[1], e[2], 0});
            }
        }
    } else {
        std::uint8_t rest[36];
        if (file.ReadExactly(rest, 36) != kFileOk) return kPictureShortData;
        // Width and height are signed: a top-down or empty bitmap is not a
        // form the converted data can hold.
        width = std::int32_t(Get32(rest));
        height = std::int32_t(Get32(rest + 4));
        h.planes = Get16(rest + 8);
        h.bitCount = Get16(rest + 10);
        h.compression = Get32(rest + 12);
        imageSize = Get32(rest + 16);
        h.xPelsPerMeter = std::int32_t(Get32(rest + 20));
        h.yPelsPerMeter = std::int32_t(Get32(rest + 24));
        const int b = h.bitCount;
        if (b != 32 && b != 24 && b != 16 && b != 8 && b != 4 && b != 1) return kPictureUnsupported;
        if (headerSize > 40 && file.Seek(14 + std::int64_t(headerSize)) != kFileOk) return kPictureShortData;
        std::int64_t room = std::int64_t(offBits) - 14 - std::int64_t(headerSize);
        if (h.compression == kCompressionBitfields) {
            if (room < 12) return kPictureUnsupported;
            std::uint8_t m[12];
            if (file.ReadExactly(m, 12) != kFileOk) return kPictureShortData;
            for (int k = 0; k < 3; ++k) masks[k] = Get32(m + 4 * k);
            room -= 12;
        }
        if (b <= 8 && room / 4 >= 1 && room / 4 <= 256) {
            std::vector<std::uint8_t> table(std::size_t(room / 4) * 4);
            if (file.ReadExactly(table.data(), std::int32_t(table.size())) != kFileOk) return kPictureShortData;
            colors.resize(table.size() / 4);
            std::memcpy(colors.data(), table.data(), table.size());
        }
    }
    if (width <= 0 || height <= 0) return kPictureUnsupported;
    // The converted bitmap says nothing of the colours used, so its table
    // has every entry the depth allows: a shorter one is completed with
    // black, as readers of the file take the missing entries to be.
    if (h.bitCount <= 8) colors.resize(std::size_t(1) << h.bitCount, sys::RgbQuad{0, 0, 0, 0});
    if (h.xPelsPerMeter == 0 || h.yPelsPerMeter == 0) h.xPelsPerMeter = h.yPelsPerMeter = ScreenPixelsPerMetre();
    const bool bitfields = h.compression == kCompressionBitfields;
    const std::int64_t rowBytes = (width * h.bitCount + 31) / 32 * 4;
    const std::int64_t available = length - offBits;
    const std::int64_t colorCount = h.bitCount <= 8 ? std::int64_t(colors.size()) : 0;
    const std::int64_t storedOffset = 4 * colorCount + 54 + (bitfields ? 12 : 0);
    switch (h.compression) {
        case sys::kCompressionRgb:
            if (!RowsFit(rowBytes, height, available)) return kPictureShortData;
            imageSize = rowBytes * height;
            break;
        case sys::kCompressionRle8:
        case sys::kCompressionRle4:
            if (h.bitCount != (h.compression == sys::kCompressionRle8 ? 8 : 4)) return kPictureUnsupported;
            imageSize = imageSize == 0 ? available : std::min(imageSize, available);
            break;
        case kCompressionBitfields:
            if (!MasksAllowed(h.bitCount, masks)) return kPictureUnsupported;
            if (!RowsFit(rowBytes, height, available)) return kPictureShortData;
            imageSize = rowBytes * height;
            break;
        default: return kPictureUnsupported;
    }
    const std::int64_t total = storedOffset + available + kBitmapFileHeaderOffset;
    if (total > 0x7FFF0000 || width > 0x7FFFFFFF || height > 0x7FFFFFFF) return kPictureUnsupported;
    h.width = std::int32_t(width);
    h.height = std::int32_t(height);
    h.sizeImage = std::uint32_t(imageSize);
    h.clrUsed = 0;
    h.clrImportant = 0;
    if (mode & kImportReadData) {
        Handle data = AllocateHandleClear(std::int32_t(total));
        if (data == kNoHandle) return kPictureShortData;
        auto* bytes = static_cast<std::uint8_t*>(DerefHandle(data));
        ConvertedPictureHeader head{};
        head.totalSize = std::uint32_t(total);
        head.frameRight = std::int16_t(std::min<std::int64_t>(width, 32767));
        head.frameBottom = std::int16_t(std::min<std::int64_t>(height, 32767));
        if (h.bitCount > 8) {
            head.flags = kPictureFlagDirect;
            head.lineArtMode = kLineArtDirect;
        }
        sys::BitmapFileHeader fh;
        fh.offBits = std::uint32_t(storedOffset);
        fh.size = std::uint32_t((storedOffset + available + 3) / 4);
        std::memcpy(bytes + kBitmapFileHeaderOffset, &fh, sizeof fh);
        std::memcpy(bytes + kBitmapInfoOffset, &h, sizeof h);
        std::uint8_t* at = bytes + kBitmapInfoOffset + 40;
        if (bitfields) {
            std::memcpy(at, masks, 12);
            at += 12;
        }
        if (colorCount > 0) std::memcpy(at, colors.data(), std::size_t(colorCount) * 4);
        std::uint8_t* pixels = bytes + kBitmapFileHeaderOffset + storedOffset;
        if (file.Seek(offBits) != kFileOk) {
            FreeHandle(data);
            return kPictureShortData;
        }
        if (const std::int16_t read = ReadPixelBytes(file, pixels, available, mode); read != kPictureOk) {
            FreeHandle(data);
            return read;
        }
        if (h.compression == sys::kCompressionRle8 || h.compression == sys::kCompressionRle4) {
            sys::BitmapInfoHeader check = h;
            const int answer = CheckRleStream(&check, pixels, std::int32_t(imageSize));
            if (answer == 0) {
                FreeHandle(data);
                return kPictureUnsupported;
            }
            if (answer == 1) head.flags |= kPictureFlagCarefulRle;
        }
        std::memcpy(bytes, &head, sizeof head);
        info->data = data;
        FinishRasterImport(data, info);
    } else {
        // The headers and the colour table alone give the size, the
        // resolution and the colour class of a description.
        const std::int64_t headerBytes = kBitmapInfoOffset + 40 + 4 * colorCount;
        Handle described = AllocateHandleClear(std::int32_t(headerBytes));
        if (described == kNoHandle) return kPictureShortData;
        auto* bytes = static_cast<std::uint8_t*>(DerefHandle(described));
        std::memcpy(bytes + kBitmapInfoOffset, &h, sizeof h);
        if (colorCount > 0) std::memcpy(bytes + kBitmapInfoOffset + 40, colors.data(), std::size_t(colorCount) * 4);
        FinishRasterImport(described, info);
        FreeHandle(described);
        info->dataComplete = 0;
    }
    if (mode & kImportDescribe) {
        std::string text = os2 ? "OS/2" : "Windows";
        text += " DIB";
        if (h.compression == sys::kCompressionRle8 || h.compression == sys::kCompressionRle4) text += " (Compressed)";
        SetPictureInfoText(info->format, sizeof info->format, text.c_str());
        info->bitsPerPixel = h.bitCount;
    }
    return kPictureOk;
}
