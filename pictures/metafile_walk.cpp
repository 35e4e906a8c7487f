#include "pictures/metafile_walk.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

#include "model/document_slots.h"
#include "pictures/raster_source.h"
#include "platform/dib.h"
#include "system/draw/draw.h"
#include "system/draw/metafile.h"
#include "system/draw/text.h"

namespace {

constexpr std::uint16_t kCreateFontIndirect = 0x02FB;
constexpr std::uint16_t kSetDIBitsToDevice = 0x0D33;
constexpr std::uint16_t kStretchDIB = 0x0F43;
constexpr std::uint16_t kDIBBitBlt = 0x0940;
constexpr std::uint16_t kDIBStretchBlt = 0x0B41;
constexpr std::uint16_t kSetWindowExt = 0x020C;
constexpr std::size_t kFaceOffset = 24;
constexpr std::size_t kFaceBytes = 32;

bool gCareful = false;

std::uint32_t Get32(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24; }
std::uint16_t Get16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }

struct FontName {
    const char* old;
    const char* replacement;
};
constexpr FontName kFontNames[] = {
    {"Modern", "Arial"}, {"Helv", "Arial"}, {"MS Sans Serif", "Arial"},
    {"Tms Rmn", "Times New Roman"}, {"Roman", "Times New Roman"}, {"MS Serif", "Times New Roman"},
};

// Where the bitmap of a bitmap record begins.
std::size_t BitmapOffset(std::uint16_t function) {
    switch (function) {
        case kDIBBitBlt: return 22;
        case kDIBStretchBlt: return 26;
        case kSetDIBitsToDevice: return 26;
        case kStretchDIB: return 28;
        default: return 0;
    }
}

// The average character width of the record's logical font on the screen,
// which a font record of width 0 leaves to the device; 0 when the font
// cannot be made.
std::int16_t ScreenAverageWidth(const std::uint8_t* record, std::size_t bytes) {
    sys::LogicalFont font;
    font.height = std::int16_t(Get16(record + 6));
    font.escapement = std::int16_t(Get16(record + 10));
    font.orientation = std::int16_t(Get16(record + 12));
    font.weight = std::int16_t(Get16(record + 14));
    std::memcpy(&font.italic, record + 16, 8);
    std::memcpy(font.faceName, record + kFaceOffset, std::min(kFaceBytes, bytes - kFaceOffset));
    font.faceName[sizeof font.faceName - 1] = 0;
    const sys::DeviceContext dc = sys::NewScreenInformationContext();
    if (!dc) return 0;
    std::int32_t width = 0;
    if (const sys::DrawObject object = sys::NewFontFromRecord(font)) {
        const sys::DrawObject old = sys::SelectDrawingObject(dc, object);
        if (sys::TextMetrics metrics; sys::GetContextTextMetrics(dc, &metrics)) width = metrics.aveCharWidth;
        sys::SelectDrawingObject(dc, old);
        sys::DeleteDrawingObject(object);
    }
    sys::DeleteContext(dc);
    return std::int16_t(std::clamp<std::int32_t>(width, 0, 32767));
}

std::int32_t ScreenDpi() { return std::int32_t(std::lround(double(GetScreenPixelsPerPoint()) / 65536.0 * 72.0)); }

}  // namespace

int WalkMetafileRecords(std::uint8_t* metafile, std::size_t size, const MetafileRecordProcedure& procedure) {
    gCareful = false;
    if (size < 18) return kMetafileWalkTruncated;
    std::int64_t remaining = Get32(metafile + 6);  // words
    std::size_t at = 18;
    while (remaining > 0) {
        if (size - at < 6) return kMetafileWalkTruncated;
        std::uint8_t* record = metafile + at;
        const std::uint32_t words = Get32(record);
        const std::uint16_t function = Get16(record + 4);
        if (function == 0) return kMetafileWalkComplete;
        // A record shorter than its own head would never move the walk on,
        // and one beyond the bytes there would be read past their end.
        if (words < 3 || words > remaining || std::uint64_t(words) * 2 > size - at) return kMetafileWalkTruncated;
        if (!procedure(record, std::size_t(words) * 2)) return kMetafileWalkStopped;
        at += std::size_t(words) * 2;
        remaining -= words;
    }
    return kMetafileWalkComplete;
}

bool MapMetafileFontName(std::uint8_t* record, std::size_t bytes) {
    const std::uint16_t function = Get16(record + 4);
    if (function == kCreateFontIndirect) {
        if (bytes < kFaceOffset) return true;
        if (bytes >= 20 && record[19] == 255) record[19] = 0;  // OEM becomes ANSI
        const std::size_t room = std::min(kFaceBytes, bytes - kFaceOffset);
        char face[kFaceBytes + 1] = {};
        std::memcpy(face, record + kFaceOffset, room);
        for (std::size_t i = 0; i < std::size(kFontNames); ++i) {
            const bool same = i == 0 ? strcasecmp(face, kFontNames[i].old) == 0 : std::strcmp(face, kFontNames[i].old) == 0;
            if (!same) continue;
            std::memset(record + kFaceOffset, 0, room);
            std::memcpy(record + kFaceOffset, kFontNames[i].replacement,
                        std::min(room > 0 ? room - 1 : 0, std::strlen(kFontNames[i].replacement)));
            break;
        }
        if (Get16(record + 8) == 0) {
            const std::int16_t width = ScreenAverageWidth(record, bytes);
            record[8] = std::uint8_t(width);
            record[9] = std::uint8_t(width >> 8);
        }
        return true;
    }
    const std::size_t offset = BitmapOffset(function);
    if (offset == 0) return true;
    // Palette-relative bitmaps are not taken.
    if (function == kSetDIBitsToDevice && bytes >= 10 && Get32(record + 6) != 0) return false;
    if (function == kStretchDIB && bytes >= 12 && Get16(record + 10) != 0) return false;
    if (bytes < offset + 40) return true;
    sys::BitmapInfoHeader h;
    std::memcpy(&h, record + offset, 40);
    if (h.compression != sys::kCompressionRle8 && h.compression != sys::kCompressionRle4) return true;
    const std::size_t colors = h.clrUsed ? h.clrUsed : h.bitCount <= 8 ? std::size_t(1) << h.bitCount : 0;
    const std::size_t bits = offset + std::size_t(h.size) + 4 * colors;
    if (h.size < 40 || bits > bytes) return false;
    const int answer = CheckRleStream(&h, record + bits, std::int32_t(bytes - bits));
    if (answer == 0) return false;
    if (answer == 1) gCareful = true;
    return true;
}

bool MetafileNeedsCarefulDecoder() { return gCareful; }

bool FindMetafileExtent(const std::uint8_t* metafile, std::size_t size, std::int32_t* width, std::int32_t* height) {
    std::int32_t w = 0, h = 0;
    bool found = false;
    WalkMetafileRecords(const_cast<std::uint8_t*>(metafile), size, [&](std::uint8_t* r, std::size_t bytes) {
        if (Get16(r + 4) == kSetWindowExt && bytes >= 10) {
            // Parameters come in reverse order: height, then width.
            w = std::max<std::int32_t>(w, std::abs(std::int16_t(Get16(r + 8))));
            h = std::max<std::int32_t>(h, std::abs(std::int16_t(Get16(r + 6))));
            found = true;
        }
        return true;
    });
    *width = w;
    *height = h;
    return found;
}

bool LimitMetafileFrame(Handle data) {
    auto* bytes = static_cast<std::uint8_t*>(DerefHandle(data));
    ConvertedPictureHeader head;
    std::memcpy(&head, bytes, sizeof head);
    if (head.kind != kPictureKindMetafile) return true;
    sys::PlaceableMetafileHeader p;
    std::memcpy(&p, bytes + kBitmapFileHeaderOffset, sizeof p);
    const std::int64_t u = p.unitsPerInch, bw = std::int64_t(p.right) - p.left, bh = std::int64_t(p.bottom) - p.top;
    std::int64_t fw = std::int64_t(head.frameRight) - head.frameLeft, fh = std::int64_t(head.frameBottom) - head.frameTop;
    if (u > 0 && bw > 0 && fw * u / bw > 600) {
        const std::int64_t perInch = fw * u / bw;
        fh = fh * 600 / perInch;
        fw = 600 * bw / u;
    }
    if (u > 0 && bh > 0 && fh * u / bh > 600) {
        const std::int64_t perInch = fh * u / bh;
        fw = fw * 600 / perInch;
        fh = 600 * bh / u;
    }
    head.frameRight = std::int16_t(head.frameLeft + fw);
    head.frameBottom = std::int16_t(head.frameTop + fh);
    std::memcpy(bytes, &head, sizeof head);
    return true;
}

bool ReadMetafileFromFile(PictureStream& file, PictureFileInfo* info, std::int64_t offset, std::int64_t length,
                          const std::int16_t* bounds, std::int32_t unitsPerInch, std::uint16_t) {
    sys::PlaceableMetafileHeader placeable;
    bool hasPlaceable = false;
    if (file.Seek(offset) != kFileOk) return false;
    std::uint8_t first[22];
    if (file.ReadExactly(first, 22) == kFileOk && Get32(first) == 0x9AC6CDD7) {
        std::memcpy(&placeable, first, 22);
        hasPlaceable = true;
    } else if (file.Seek(offset) != kFileOk) {
        return false;
    }
    std::uint8_t meta[18];
    if (file.ReadExactly(meta, 18) != kFileOk) return false;
    const std::int64_t recordBytes = length - (hasPlaceable ? 40 : 18);
    if (recordBytes < 0 || recordBytes > 0x7FFF0000 - 86) return false;
    if (hasPlaceable) {
        const std::uint32_t words = Get32(meta + 6);
        const std::uint32_t reduced = words > 11 ? words - 11 : 0;
        std::memcpy(meta + 6, &reduced, 4);
    }
    const std::int32_t total = std::int32_t(recordBytes + 86);
    Handle data = AllocateHandleClear(total);
    if (data == kNoHandle) return false;
    auto* bytes = static_cast<std::uint8_t*>(DerefHandle(data));
    if (recordBytes > 0 && file.ReadExactly(bytes + 86, std::int32_t(recordBytes)) != kFileOk) {
        FreeHandle(data);
        return false;
    }
    std::memcpy(bytes + 68, meta, 18);
    if (WalkMetafileRecords(bytes + 68, std::size_t(total - 68), MapMetafileFontName) != kMetafileWalkComplete) {
        FreeHandle(data);
        return false;
    }
    ConvertedPictureHeader head{};
    head.totalSize = std::uint32_t(total);
    head.kind = kPictureKindMetafile;
    if (MetafileNeedsCarefulDecoder()) head.flags |= kPictureFlagCarefulRle;
    std::int32_t w = 0, h = 0;
    FindMetafileExtent(bytes + 68, std::size_t(total - 68), &w, &h);
    if (!hasPlaceable) {
        placeable = {};
        if (bounds) {
            placeable.left = bounds[0];
            placeable.top = bounds[1];
            placeable.right = bounds[2];
            placeable.bottom = bounds[3];
        } else {
            placeable.right = std::int16_t(std::min(w, 32767));
            placeable.bottom = std::int16_t(std::min(h, 32767));
        }
        placeable.unitsPerInch = std::uint16_t(std::clamp(unitsPerInch > 0 ? unitsPerInch : ScreenDpi(), 1, 65535));
    }
    head.frameRight = std::int16_t(std::min(w, 32767));
    head.frameBottom = std::int16_t(std::min(h, 32767));
    std::memcpy(bytes, &head, sizeof head);
    std::memcpy(bytes + kBitmapFileHeaderOffset, &placeable, sizeof placeable);
    LimitMetafileFrame(data);
    info->data = data;
    return true;
}

std::int16_t ImportMetafileFile(PictureStream& file, PictureFileInfo* info, std::uint16_t mode) {
    if (!ReadMetafileFromFile(file, info, 0, file.Length(), nullptr, 0, mode)) return kPictureUnreadable;
    const auto* bytes = static_cast<const std::uint8_t*>(DerefHandle(info->data));
    ConvertedPictureHeader head;
    std::memcpy(&head, bytes, sizeof head);
    sys::PlaceableMetafileHeader p;
    std::memcpy(&p, bytes + kBitmapFileHeaderOffset, sizeof p);
    const std::int64_t u = std::max<std::int64_t>(1, p.unitsPerInch);
    const std::int64_t bw = std::int64_t(p.right) - p.left, bh = std::int64_t(p.bottom) - p.top;
    // A metafile of one bitmap is that bitmap's kind of picture.
    SetupRasterSource(info->data, kRasterSourceDescribe, 0, nullptr);
    info->colorClass = GetRasterSourceState().colorClass;
    info->colorModel = info->colorClass == 0 ? 0 : info->colorClass <= 2 ? kColorModelGrey : kColorModelRgb;
    info->dataComplete = 1;
    info->boundsTop = info->boundsLeft = 0;
    info->boundsBottom = Fixed(std::clamp<std::int64_t>((bh * 72 << 16) / u, INT32_MIN, INT32_MAX));
    info->boundsRight = Fixed(std::clamp<std::int64_t>((bw * 72 << 16) / u, INT32_MIN, INT32_MAX));
    const std::int64_t fw = std::int64_t(head.frameRight) - head.frameLeft, fh = std::int64_t(head.frameBottom) - head.frameTop;
    if (bw != 0) info->horizontalScale = Fixed(std::clamp<std::int64_t>((fw * u << 16) / bw / 72, INT32_MIN, INT32_MAX));
    if (bh != 0) info->verticalScale = Fixed(std::clamp<std::int64_t>((fh * u << 16) / bh / 72, INT32_MIN, INT32_MAX));
    if (mode & kImportDescribe) SetPictureInfoText(info->format, sizeof info->format, "Windows MetaFile");
    return kPictureOk;
}
