#include "print/eps_preview.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/file_manager.h"
#include "platform/graphics_device.h"
#include "platform/offscreen.h"
#include "platform/resource_manager.h"
#include "print/postscript_stream.h"
#include "ui/progress.h"

namespace {

constexpr std::int16_t kOutOfMemory = -108;

constexpr std::uint16_t kTypeShort = 3;
constexpr std::uint16_t kTypeLong = 4;
constexpr std::uint16_t kTypeRational = 5;
constexpr std::uint16_t kCompressionNone = 1;
constexpr std::uint16_t kCompressionPackBits = 32773;
constexpr std::int32_t kPackBitsPiece = 128;

void PutLe16(std::uint8_t* at, std::uint16_t value) {
    at[0] = std::uint8_t(value);
    at[1] = std::uint8_t(value >> 8);
}
void PutLe32(std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = std::uint8_t(value >> (8 * i));
}

// The writer's three program-wide values while a TIFF is written.
struct TiffState {
    std::int32_t start = -1;      // file position of the TIFF's first byte
    std::int32_t directory = -1;  // file position of the directory's count
    std::int16_t entries = 0;
};
TiffState gTiff;

// The first file error is the export's error; nothing more is written after it.
bool FileFailed(FileError error) {
    if (error == kFileOk) return false;
    if (GetPsStreamError() == 0) SetPsStreamError(error);
    return true;
}
bool Put(std::int16_t fileRef, const void* bytes, std::int32_t count) {
    if (GetPsStreamError() != 0) return false;
    std::int32_t written = count;
    if (FileFailed(WriteToFile(fileRef, &written, bytes))) return false;
    if (written != count) return !FileFailed(-36);
    return true;
}
// The current position relative to the TIFF's start, or -1.
std::int32_t Here(std::int16_t fileRef) {
    std::int32_t position = 0;
    if (FileFailed(GetFilePosition(fileRef, &position))) return -1;
    return position - gTiff.start;
}

bool BeginTiff(std::int16_t fileRef) {
    std::int32_t position = 0;
    if (FileFailed(GetFilePosition(fileRef, &position))) return false;
    gTiff = TiffState{position, -1, 0};
    const std::uint8_t placeholder[8] = {};
    return Put(fileRef, placeholder, 8);
}

// 72/1; gives the value's offset.
bool WriteTiffRational(std::int16_t fileRef, std::uint32_t* offset) {
    const std::int32_t at = Here(fileRef);
    if (at < 0) return false;
    *offset = std::uint32_t(at);
    std::uint8_t value[8];
    PutLe32(value, 72);
    PutLe32(value + 4, 1);
    return Put(fileRef, value, 8);
}

// The buffer's colours as 4-byte entries (blue, green, red, reserved) and
// how many the buffer holds: its colour table's count, or its bitmap
// description's.
std::vector<sys::RgbQuad> BufferColours(const PixelMapRecord& map) {
    std::vector<sys::RgbQuad> colours;
    const sys::BitmapInfoHeader* description = map.bitmapDescription;
    int count = -1;
    if (map.colorTable != kNoHandle) count = ColorTableCount(map.colorTable);
    if (description && description->bitCount <= 8) {
        const int held = description->clrUsed ? int(description->clrUsed) : 1 << description->bitCount;
        count = count < 0 ? held : std::min(count, held);
        const auto* quads = reinterpret_cast<const sys::RgbQuad*>(description + 1);
        colours.assign(quads, quads + std::max(count, 0));
    } else if (count > 0) {
        const PixelColorTable* table = ColorTableRecord(map.colorTable);
        for (int i = 0; i < count; ++i) {
            const ColorSpec& c = table->entries[i];
            colours.push_back(sys::RgbQuad{std::uint8_t(c.blue >> 8), std::uint8_t(c.green >> 8),
                                           std::uint8_t(c.red >> 8), 0});
        }
    }
    return colours;
}

// Nothing for a two-colour (1-bit) buffer; otherwise the 256-entry map of
// three 16-bit arrays. Entries the buffer's table does not hold are black.
// offset: 0 when no map was written.
bool WriteTiffColorMap(std::int16_t fileRef, const PixelMapRecord& map, std::uint32_t* offset) {
    *offset = 0;
    if (map.pixelSize == 1) return true;
    const std::vector<sys::RgbQuad> colours = BufferColours(map);
    if (colours.empty()) {
        SetPsStreamError(kOutOfMemory);
        return false;
    }
    std::uint8_t bytes[3 * 256 * 2] = {};
    const std::size_t held = std::min<std::size_t>(colours.size(), 256);
    for (std::size_t i = 0; i < held; ++i) {
        PutLe16(bytes + 2 * i, std::uint16_t(colours[i].red * 257));
        PutLe16(bytes + 512 + 2 * i, std::uint16_t(colours[i].green * 257));
        PutLe16(bytes + 1024 + 2 * i, std::uint16_t(colours[i].blue * 257));
    }
    const std::int32_t at = Here(fileRef);
    if (at < 0) return false;
    *offset = std::uint32_t(at);
    return Put(fileRef, bytes, sizeof bytes);
}

// One sample per pixel: the entry's value is the depth itself, and nothing
// is written for it.
std::uint16_t WriteTiffBitsPerSample(const PixelMapRecord& map) { return map.pixelSize; }

// Rows [firstRow, firstRow + rows) of the image, each copied or PackBits-
// compressed on its own; the bytes written, 0 on failure.
std::int32_t WriteTiffStrip(std::int16_t fileRef, const PixelMapRecord& map, std::int32_t firstRow,
                            std::int32_t rows, bool compress) {
    const std::int32_t height = map.bounds.bottom - map.bounds.top;
    const std::int32_t width = map.bounds.right - map.bounds.left;
    rows = std::min(rows, height - firstRow);
    if (rows <= 0) return 0;
    const std::int32_t rowLength = (width * map.pixelSize + 7) / 8;
    const std::int32_t rowBytes = PixelMapRowBytes(map);
    // Room for the worst case: every piece of up to 128 bytes one byte longer.
    const std::int64_t room =
        std::int64_t(rows) * (rowLength + (rowLength + kPackBitsPiece - 1) / kPackBitsPiece);
    std::vector<std::uint8_t> block;
    try {
        block.resize(std::size_t(std::max<std::int64_t>(room, 1)));
    } catch (const std::bad_alloc&) {
        SetPsStreamError(kOutOfMemory);
        return 0;
    }
    const bool topDown = map.bitmapDescription && map.bitmapDescription->height < 0;
    std::uint8_t* out = block.data();
    for (std::int32_t r = firstRow; r < firstRow + rows; ++r) {
        const std::int32_t memoryRow = topDown ? r : height - 1 - r;
        const std::uint8_t* row = map.baseAddress + std::int64_t(memoryRow) * rowBytes;
        if (!compress) {
            std::memcpy(out, row, std::size_t(rowLength));
            out += rowLength;
            continue;
        }
        for (std::int32_t at = 0; at < rowLength; at += kPackBitsPiece) {
            const std::uint8_t* source = row + at;
            PackBitsEncode(&source, &out, std::min(kPackBitsPiece, rowLength - at));
        }
    }
    const std::int32_t length = std::int32_t(out - block.data());
    return Put(fileRef, block.data(), length) ? length : 0;
}

struct StripLayout {
    std::int32_t count = 1;
    std::int32_t rowsPerStrip = 0;
    std::uint32_t offsetsAt = 0;  // several strips: where the arrays are
    std::uint32_t countsAt = 0;
    std::uint32_t firstOffset = 0;  // one strip: the data's offset
};

bool WriteTiffStrips(std::int16_t fileRef, const PixelMapRecord& map, bool compress, StripLayout* layout) {
    const std::int32_t height = map.bounds.bottom - map.bounds.top;
    std::int32_t rowsPerStrip = kTiffStripBytes / std::max(PixelMapRowBytes(map), 1);
    if (rowsPerStrip == 0) rowsPerStrip = 1;
    std::vector<std::uint32_t> offsets, counts;
    std::int32_t strips = 1;
    if (rowsPerStrip < height) {
        strips = (height + rowsPerStrip - 1) / rowsPerStrip;
        try {
            offsets.resize(std::size_t(strips));
            counts.resize(std::size_t(strips));
        } catch (const std::bad_alloc&) {
            strips = 1;
            offsets.clear();
            counts.clear();
        }
    }
    if (strips == 1) rowsPerStrip = height;
    layout->count = strips;
    layout->rowsPerStrip = rowsPerStrip;
    for (std::int32_t strip = 0; strip < strips; ++strip) {
        const std::int32_t at = Here(fileRef);
        if (at < 0) return false;
        if (strips == 1) layout->firstOffset = std::uint32_t(at);
        else offsets[std::size_t(strip)] = std::uint32_t(at);
        const std::int32_t written = WriteTiffStrip(fileRef, map, strip * rowsPerStrip, rowsPerStrip, compress);
        if (written == 0) return false;
        if (strips > 1) counts[std::size_t(strip)] = std::uint32_t(written);
        UpdateProgressBar(strip, strips);
    }
    if (strips > 1) {
        std::vector<std::uint8_t> bytes(std::size_t(strips) * 4);
        for (const auto* array : {&offsets, &counts}) {
            const std::int32_t at = Here(fileRef);
            if (at < 0) return false;
            (array == &offsets ? layout->offsetsAt : layout->countsAt) = std::uint32_t(at);
            for (std::int32_t i = 0; i < strips; ++i) PutLe32(bytes.data() + 4 * i, (*array)[std::size_t(i)]);
            if (!Put(fileRef, bytes.data(), std::int32_t(bytes.size()))) return false;
        }
    }
    UpdateProgressBar(100, 100);
    return true;
}

bool BeginTiffDirectory(std::int16_t fileRef) {
    std::int32_t position = 0;
    if (FileFailed(GetFilePosition(fileRef, &position))) return false;
    gTiff.directory = position;
    gTiff.entries = 0;
    const std::uint8_t placeholder[2] = {};
    return Put(fileRef, placeholder, 2);
}

bool WriteTiffEntry(std::int16_t fileRef, std::uint16_t tag, std::uint16_t type, std::uint32_t count,
                    std::uint32_t value) {
    std::uint8_t entry[12] = {};
    PutLe16(entry, tag);
    PutLe16(entry + 2, type);
    PutLe32(entry + 4, count);
    if (type == kTypeShort && count == 1) PutLe16(entry + 8, std::uint16_t(value));
    else PutLe32(entry + 8, value);
    if (!Put(fileRef, entry, 12)) return false;
    ++gTiff.entries;
    return true;
}

bool EndTiffDirectory(std::int16_t fileRef) {
    const std::uint8_t none[4] = {};
    if (!Put(fileRef, none, 4)) return false;
    std::int32_t end = 0;
    if (FileFailed(GetFilePosition(fileRef, &end))) return false;
    std::uint8_t count[2];
    PutLe16(count, std::uint16_t(gTiff.entries));
    if (FileFailed(SetFilePosition(fileRef, 1, gTiff.directory))) return false;
    if (!Put(fileRef, count, 2)) return false;
    return !FileFailed(SetFilePosition(fileRef, 1, end));
}

bool FinishTiffHeader(std::int16_t fileRef) {
    std::int32_t end = 0;
    if (FileFailed(GetFilePosition(fileRef, &end))) return false;
    std::uint8_t header[8] = {'I', 'I'};
    PutLe16(header + 2, 42);
    PutLe32(header + 4, std::uint32_t(gTiff.directory - gTiff.start));
    if (FileFailed(SetFilePosition(fileRef, 1, gTiff.start))) return false;
    if (!Put(fileRef, header, 8)) return false;
    return !FileFailed(SetFilePosition(fileRef, 1, end));
}

void AbandonTiff(std::int16_t fileRef) {
    if (gTiff.start >= 0) {
        SetFilePosition(fileRef, 1, gTiff.start);
        SetFileLength(fileRef, gTiff.start);
    }
    gTiff = TiffState{};
}

bool WriteTiff(std::int16_t fileRef, const PixelMapRecord& map, bool compress) {
    const std::int32_t width = map.bounds.right - map.bounds.left;
    const std::int32_t height = map.bounds.bottom - map.bounds.top;
    if ((map.pixelSize != 1 && map.pixelSize != 8) || !map.baseAddress || width <= 0 || height <= 0 ||
        width > 0xFFFF || height > 0xFFFF)
        return false;
    if (!BeginTiff(fileRef)) return false;
    std::uint32_t xResolution = 0, yResolution = 0, colourMap = 0;
    if (!WriteTiffRational(fileRef, &xResolution) || !WriteTiffRational(fileRef, &yResolution)) return false;
    if (!WriteTiffColorMap(fileRef, map, &colourMap)) return false;
    const std::uint16_t bits = WriteTiffBitsPerSample(map);
    StripLayout strips;
    if (!WriteTiffStrips(fileRef, map, compress, &strips)) return false;
    const bool several = strips.count > 1;
    const bool palette = colourMap != 0;
    const std::uint32_t n = std::uint32_t(strips.count);
    const bool ok =
        BeginTiffDirectory(fileRef) && WriteTiffEntry(fileRef, 254, kTypeLong, 1, 0) &&
        WriteTiffEntry(fileRef, 256, kTypeShort, 1, std::uint32_t(width)) &&
        WriteTiffEntry(fileRef, 257, kTypeShort, 1, std::uint32_t(height)) &&
        WriteTiffEntry(fileRef, 258, kTypeShort, 1, bits) &&
        WriteTiffEntry(fileRef, 259, kTypeShort, 1, compress ? kCompressionPackBits : kCompressionNone) &&
        WriteTiffEntry(fileRef, 262, kTypeShort, 1, palette ? 3 : 1) &&
        WriteTiffEntry(fileRef, 273, kTypeLong, n, several ? strips.offsetsAt : strips.firstOffset) &&
        WriteTiffEntry(fileRef, 277, kTypeShort, 1, 1) &&
        (!several || WriteTiffEntry(fileRef, 278, kTypeLong, 1, std::uint32_t(strips.rowsPerStrip))) &&
        (!several || WriteTiffEntry(fileRef, 279, kTypeLong, n, strips.countsAt)) &&
        WriteTiffEntry(fileRef, 282, kTypeRational, 1, xResolution) &&
        WriteTiffEntry(fileRef, 283, kTypeRational, 1, yResolution) &&
        WriteTiffEntry(fileRef, 296, kTypeShort, 1, 2) &&
        (!palette || WriteTiffEntry(fileRef, 320, kTypeShort, 3u << bits, colourMap)) &&
        EndTiffDirectory(fileRef) && FinishTiffHeader(fileRef);
    return ok;
}

}  // namespace

std::array<std::uint8_t, kEpsPreviewHeaderSize> EncodeEpsPreviewHeader(const EpsPreviewHeader& header) {
    std::array<std::uint8_t, kEpsPreviewHeaderSize> bytes{};
    PutLe32(bytes.data(), kEpsPreviewMagic);
    PutLe32(bytes.data() + 4, header.postScriptStart);
    PutLe32(bytes.data() + 8, header.postScriptLength);
    // 12 and 16: no metafile.
    PutLe32(bytes.data() + 20, header.tiffStart);
    PutLe32(bytes.data() + 24, header.tiffLength);
    PutLe16(bytes.data() + 28, 0xFFFF);
    return bytes;
}

std::int16_t WriteEpsPreviewHeader(std::int16_t fileRef, const EpsPreviewHeader& header) {
    const auto bytes = EncodeEpsPreviewHeader(header);
    if (const FileError e = SetFilePosition(fileRef, 1, 0)) return e;
    std::int32_t count = kEpsPreviewHeaderSize;
    if (const FileError e = WriteToFile(fileRef, &count, bytes.data())) return e;
    if (count != kEpsPreviewHeaderSize) return -36;
    return SetFilePosition(fileRef, 2, 0);
}

std::int16_t WriteTiffPixelMap(std::int16_t fileRef, const PixelMapRecord* map, bool compress) {
    if (map && WriteTiff(fileRef, *map, compress) && GetPsStreamError() == 0) {
        gTiff = TiffState{};
        return 0;
    }
    if (GetPsStreamError() == 0) SetPsStreamError(kOutOfMemory);
    AbandonTiff(fileRef);
    return 1;
}

std::int16_t WriteTiffPreview(std::int16_t fileRef, Handle buffer, bool compress) {
    PixelMapRecord* map = LockOffscreenBuffer(buffer);
    const std::int16_t result = WriteTiffPixelMap(fileRef, map, compress);
    if (map) UnlockOffscreenBuffer(buffer);
    return result;
}
