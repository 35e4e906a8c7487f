#include "pictures/picture_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include "model/document_slots.h"
#include "system/draw/draw.h"

namespace {

std::uint32_t Get32(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24; }

}  // namespace

void ClearPictureFileInfo(PictureFileInfo* info, std::uint16_t mode) {
    info->data = kNoHandle;
    info->fileType = 0;
    info->horizontalScale = info->verticalScale = kFixedOne;
    info->boundsTop = info->boundsLeft = info->boundsBottom = info->boundsRight = 0;
    info->modificationDate = 0;
    info->colorModel = 0;
    info->colorClass = 0;
    info->postScriptKept = info->dataComplete = 0;
    if (mode & kImportDescribe) {
        info->bitsPerPixel = 0;
        info->resolution = -1;
        info->name[0] = info->format[0] = info->date[0] = 0;
    }
}

void SetPictureInfoText(char* field, std::size_t size, const char* text) {
    const std::size_t n = std::min(std::strlen(text), size - 1);
    std::memcpy(field, text, n);
    field[n] = 0;
}

FileError PictureStream::ReadExactly(void* destination, std::int32_t count) {
    std::int32_t got = count;
    const FileError error = Read(destination, &got);
    if (error != kFileOk) return error;
    return got == count ? kFileOk : kErrorEndOfFile;
}

FileError MemoryPictureStream::Read(void* destination, std::int32_t* count) {
    const std::int64_t left = std::max<std::int64_t>(0, std::int64_t(size_) - position_);
    const std::int32_t n = std::int32_t(std::min<std::int64_t>(left, std::max(*count, 0)));
    if (n > 0) std::memcpy(destination, data_ + position_, std::size_t(n));
    position_ += n;
    const bool shortRead = n < *count;
    *count = n;
    return shortRead ? kErrorEndOfFile : kFileOk;
}

FileError MemoryPictureStream::ReadAt(std::int64_t offset, void* destination, std::int32_t* count) {
    if (offset < 0) {
        *count = 0;
        return kErrorPositionBeyondEnd;
    }
    const std::int64_t left = std::max<std::int64_t>(0, std::int64_t(size_) - offset);
    const std::int32_t n = std::int32_t(std::min<std::int64_t>(left, std::max(*count, 0)));
    if (n > 0) std::memcpy(destination, data_ + offset, std::size_t(n));
    const bool shortRead = n < *count;
    *count = n;
    return shortRead ? kErrorEndOfFile : kFileOk;
}

FileError MemoryPictureStream::Seek(std::int64_t offset) {
    if (offset < 0 || offset > std::int64_t(size_)) return kErrorPositionBeyondEnd;
    position_ = offset;
    return kFileOk;
}

FilePictureStream::FilePictureStream(std::int16_t reference) : reference_(reference) {
    std::int32_t length = 0;
    if (GetFileLength(reference, &length) == kFileOk) length_ = length;
    std::int32_t position = 0;
    if (GetFilePosition(reference, &position) == kFileOk) position_ = position;
}

FileError FilePictureStream::Read(void* destination, std::int32_t* count) {
    const std::int32_t wanted = *count;
    const FileError error = ReadFromFile(reference_, count, destination);
    position_ += *count;
    if (error == kFileOk && *count < wanted) return kErrorEndOfFile;
    return error;
}

FileError FilePictureStream::ReadAt(std::int64_t offset, void* destination, std::int32_t* count) {
    const std::int32_t wanted = *count;
    const FileError error = ReadFromFileAt(reference_, offset, count, destination);
    if (error == kFileOk && *count < wanted) return kErrorEndOfFile;
    return error;
}

FileError FilePictureStream::Seek(std::int64_t offset) {
    if (offset < 0 || offset > 0x7FFFFFFF) return kErrorPositionBeyondEnd;
    const FileError error = SetFilePosition(reference_, 1, std::int32_t(offset));
    if (error == kFileOk) position_ = offset;
    return error;
}

PictureCategory SniffPictureStream(PictureStream& stream, std::uint32_t extensionType, bool moduleReadsType) {
    std::uint8_t b[4];
    if (stream.Seek(0) != kFileOk || stream.ReadExactly(b, 4) != kFileOk) return kCategoryUnreadable;
    const std::uint32_t v = Get32(b);
    if ((v & 0xFFFF) == 0x4D42) return kCategoryBitmap;
    if (extensionType == kPictureTypeScitex) return kCategoryScitex;
    if (v == 0x9AC6CDD7) return kCategoryMetafile;
    if ((v & 0xFFFFFF) == 0x464947) return kCategoryGif;
    if (v == 0x002A4949 || v == 0x2A004D4D) return kCategoryTiff;
    if (moduleReadsType) return kCategoryTiff;
    if (v == 0x53502125 || v == 0xC6D3D0C5) return kCategoryEps;
    if (b[0] == 10) {
        return (b[1] == 0 || b[1] == 2 || b[1] == 3 || b[1] == 5) && b[2] == 1 ? kCategoryPcx : kCategoryUnknown;
    }
    if (extensionType == kPictureTypeWmf && ((v & 0xFFFF) == 1 || (v & 0xFFFF) == 2)) return kCategoryMetafile;
    if (extensionType == kPictureTypePict) return kCategoryPict;
    // A PICT behind its 512-byte header, size word and frame: the version opcode.
    if (stream.Seek(522) != kFileOk || stream.ReadExactly(b, 4) != kFileOk) return kCategoryUnknown;
    const std::uint32_t w = Get32(b);
    if (w == 0xFF021100 || (w & 0xFFFF) == 0x0111) return kCategoryPict;
    return kCategoryUnknown;
}

std::uint32_t PictureCategoryFileType(PictureCategory category, std::uint32_t extensionType) {
    switch (category) {
        case kCategoryMetafile: return kPictureTypeWmf;
        case kCategoryBitmap: return kPictureTypeBmp;
        case kCategoryGif: return kPictureTypeGif;
        case kCategoryPcx: return kPictureTypePcx;
        case kCategoryTiff: return kPictureTypeTiff;
        case kCategoryEps: return kPictureTypeEpsp;
        case kCategoryPict: return kPictureTypePict;
        case kCategoryScitex: return kPictureTypeScitex;
        case kCategoryUnknown: return extensionType != 0 ? kPictureTypeUnknown : 0;
        default: return kPictureTypeUnknown;
    }
}

bool LayoutConvertedBitmap(std::int32_t width, std::int32_t height, int bits, std::int32_t colors,
                           ConvertedBitmapLayout* layout) {
    if (width <= 0 || height <= 0 || colors < 0 || colors > 256) return false;
    // Sizes are products of file values: kept in 64 bits and refused when
    // they would not fit the 32-bit size of the data.
    const std::int64_t rowBytes = ((std::int64_t(width) * bits + 31) / 32) * 4;
    const std::int64_t image = rowBytes * height;
    const std::int64_t offset = 54 + 4 * std::int64_t(colors);
    const std::int64_t total = kBitmapFileHeaderOffset + offset + image;
    if (rowBytes > 0x7FFFFFFF || total > 0x7FFF0000) return false;
    layout->width = width;
    layout->height = height;
    layout->bits = bits;
    layout->colors = colors;
    layout->rowBytes = std::int32_t(rowBytes);
    layout->imageSize = image;
    layout->offsetOfBits = std::int32_t(offset);
    layout->totalSize = total;
    return true;
}

Handle NewConvertedBitmap(const ConvertedBitmapLayout& layout, std::int32_t pixelsPerMetreX,
                          std::int32_t pixelsPerMetreY) {
    Handle data = AllocateHandleClear(std::int32_t(layout.totalSize));
    if (data == kNoHandle) return kNoHandle;
    auto* bytes = static_cast<std::uint8_t*>(DerefHandle(data));
    ConvertedPictureHeader head{};
    head.totalSize = std::uint32_t(layout.totalSize);
    head.frameRight = std::int16_t(std::min(layout.width, 32767));
    head.frameBottom = std::int16_t(std::min(layout.height, 32767));
    head.kind = kPictureKindBitmap;
    if (layout.bits > 8) {
        head.flags = kPictureFlagDirect;
        head.lineArtMode = kLineArtDirect;
    }
    std::memcpy(bytes, &head, sizeof head);
    sys::BitmapFileHeader file;
    file.offBits = std::uint32_t(layout.offsetOfBits);
    file.size = std::uint32_t((layout.offsetOfBits + layout.imageSize + 3) / 4);
    std::memcpy(bytes + kBitmapFileHeaderOffset, &file, sizeof file);
    sys::BitmapInfoHeader info;
    info.width = layout.width;
    info.height = layout.height;
    info.bitCount = std::uint16_t(layout.bits);
    info.sizeImage = std::uint32_t(layout.imageSize);
    info.xPelsPerMeter = pixelsPerMetreX;
    info.yPelsPerMeter = pixelsPerMetreY;
    std::memcpy(bytes + kBitmapInfoOffset, &info, sizeof info);
    return data;
}

std::int32_t ScreenPixelsPerMetre() {
    const std::int32_t dpi = std::int32_t(std::lround(double(GetScreenPixelsPerPoint()) / 65536.0 * 72.0));
    return dpi * 3937 / 100;
}

std::int32_t PixelsPerMetreToDpi(std::int32_t pixelsPerMetre) {
    return std::int32_t(std::clamp<std::int64_t>(std::int64_t(pixelsPerMetre) * 100 / 3937, -32768, 32767));
}

std::uint16_t ClassifyBitmapHeader(const std::uint8_t* infoHeader, std::size_t size) {
    if (size < 40) return 0;
    sys::BitmapInfoHeader h;
    std::memcpy(&h, infoHeader, 40);
    if (h.bitCount > 8) return h.bitCount == 16 ? 4 : 5;
    // A table of fewer entries than the depth allows is as long as its
    // colours-used field says; what follows it is pixels.
    std::size_t entries = std::size_t(1) << h.bitCount;
    if (h.clrUsed != 0 && h.clrUsed < entries) entries = h.clrUsed;
    if (size < 40 + 4 * entries) return 0;
    const std::uint8_t* table = infoHeader + 40;
    bool lineArt = h.bitCount == 1;
    for (std::size_t i = 0; i < entries; ++i) {
        const std::uint8_t* e = table + 4 * i;
        if (e[0] != e[1] || e[1] != e[2]) return 3;
        if (e[0] != 0 && e[0] != 0xFF) lineArt = false;
    }
    return lineArt ? 1 : 2;
}

void FinishRasterImport(Handle data, PictureFileInfo* info) {
    const auto* bytes = static_cast<const std::uint8_t*>(DerefHandle(data));
    sys::BitmapInfoHeader h;
    std::memcpy(&h, bytes + kBitmapInfoOffset, 40);
    const std::int32_t rx = std::max(1, PixelsPerMetreToDpi(h.xPelsPerMeter));
    const std::int32_t ry = std::max(1, PixelsPerMetreToDpi(h.yPelsPerMeter));
    info->resolution = std::int16_t(std::min(rx, 32767));
    info->horizontalScale = Fixed((std::int64_t(rx) << 16) / 72);
    info->verticalScale = Fixed((std::int64_t(ry) << 16) / 72);
    info->boundsTop = info->boundsLeft = 0;
    info->boundsBottom = Fixed(std::min<std::int64_t>((std::int64_t(h.height < 0 ? -h.height : h.height) * 72 << 16) / ry,
                                                      0x7FFFFFFF));
    info->boundsRight = Fixed(std::min<std::int64_t>((std::int64_t(h.width) * 72 << 16) / rx, 0x7FFFFFFF));
    info->dataComplete = 1;
    info->colorClass = ClassifyBitmapHeader(bytes + kBitmapInfoOffset,
                                            std::size_t(GetHandleSize(data)) - kBitmapInfoOffset);
    info->colorModel = info->colorClass == 0 ? 0 : info->colorClass <= 2 ? kColorModelGrey : kColorModelRgb;
    info->bitsPerPixel = h.bitCount;
}
