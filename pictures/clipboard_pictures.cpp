#include "pictures/clipboard_pictures.h"

#include <algorithm>
#include <cstring>

#include "geometry/paths/path_record.h"
#include "model/item_caches.h"
#include "model/item_invalidation.h"
#include "model/item_rewrap.h"
#include "model/memory_purge.h"
#include "pictures/get_picture.h"
#include "pictures/metafile_import.h"
#include "pictures/metafile_walk.h"
#include "pictures/picture_box.h"
#include "pictures/raster_source.h"
#include "system/draw/draw.h"
#include "system/draw/metafile.h"
#include "ui/pending_error.h"

namespace {

std::uint32_t Get32(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24; }
std::uint16_t Get16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }

}  // namespace

Handle MakePictureDataFromDib(const std::uint8_t* header, std::size_t headerRoom, const std::uint8_t* bits,
                              std::size_t length) {
    if (!header || headerRoom < 12) return kNoHandle;
    const std::uint32_t size = Get32(header);
    std::int64_t width = 0, height = 0;
    int bitCount = 0;
    std::uint32_t compression = 0, clrUsed = 0;
    std::int32_t ppmX = 0, ppmY = 0;
    std::int64_t colors = 0, masks = 0;
    std::uint32_t maskValues[3] = {};
    const std::uint8_t* table = nullptr;
    bool smallTable = false;
    if (size == 12) {
        if (Get16(header + 8) != 1) return kNoHandle;
        width = Get16(header + 4);
        height = Get16(header + 6);
        bitCount = Get16(header + 10);
        colors = bitCount <= 8 ? std::int64_t(1) << bitCount : 0;
        table = header + 12;
        smallTable = true;
        if (headerRoom < std::size_t(12 + 3 * colors)) return kNoHandle;
    } else if (size == 40) {
        if (headerRoom < 40 || Get16(header + 12) != 1) return kNoHandle;
        width = std::int32_t(Get32(header + 4));
        height = std::int32_t(Get32(header + 8));
        bitCount = Get16(header + 14);
        compression = Get32(header + 16);
        ppmX = std::int32_t(Get32(header + 24));
        ppmY = std::int32_t(Get32(header + 28));
        clrUsed = Get32(header + 32);
        if (compression > 3) return kNoHandle;
        std::size_t at = 40;
        if (compression == 3) {
            if (headerRoom < 52) return kNoHandle;
            for (int k = 0; k < 3; ++k) maskValues[k] = Get32(header + 40 + 4 * k);
            at = 52;
            const bool m555 = bitCount == 16 && maskValues[0] == 0x7C00 && maskValues[1] == 0x3E0 && maskValues[2] == 0x1F;
            const bool m888 = bitCount == 32 && maskValues[0] == 0xFF0000 && maskValues[1] == 0xFF00 && maskValues[2] == 0xFF;
            const bool m565 = bitCount == 16 && maskValues[0] == 0xF800 && maskValues[1] == 0x7E0 && maskValues[2] == 0x1F;
            if (m555 || m888) {
                compression = 0;  // the standard layouts need no masks
            } else if (m565) {
                masks = 12;
            } else {
                return kNoHandle;
            }
        }
        colors = clrUsed ? clrUsed : bitCount <= 8 ? std::int64_t(1) << bitCount : 0;
        if (colors > 256 || headerRoom < at + 4 * std::size_t(colors)) return kNoHandle;
        table = header + at;
        // A deeper bitmap's table only suggests a palette: it is not kept, so
        // that its bits follow the header (and masks) as its colours-used
        // field of 0 says, also in the packed bitmap copied out again.
        if (bitCount > 8) colors = 0;
    } else {
        return kNoHandle;
    }
    if (width <= 0 || height <= 0 || (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 &&
                                      bitCount != 24 && bitCount != 32))
        return kNoHandle;
    const std::int64_t rowBytes = (width * bitCount + 31) / 32 * 4;
    std::int64_t image;
    if (compression == 0 || compression == 3) {
        // Divided, not multiplied: a huge width and height overflow 64 bits.
        if (rowBytes > std::int64_t(length) / height) return kNoHandle;
        image = rowBytes * height;
    } else {
        image = std::int64_t(length);
    }
    const std::int64_t total = image + masks + 100 + 4 * colors;
    if (total > 0x7FFF0000) return kNoHandle;
    Handle data = AllocateHandleClear(std::int32_t(total));
    if (data == kNoHandle) return kNoHandle;
    auto* bytes = static_cast<std::uint8_t*>(DerefHandle(data));
    ConvertedPictureHeader head{};
    head.totalSize = std::uint32_t(total);
    head.frameRight = std::int16_t(std::min<std::int64_t>(width, 32767));
    head.frameBottom = std::int16_t(std::min<std::int64_t>(height, 32767));
    std::memcpy(bytes, &head, sizeof head);
    sys::BitmapFileHeader fh;
    fh.size = std::uint32_t(total - 46);
    fh.offBits = std::uint32_t(masks + 4 * colors + 54);
    std::memcpy(bytes + kBitmapFileHeaderOffset, &fh, sizeof fh);
    sys::BitmapInfoHeader h;
    h.width = std::int32_t(width);
    h.height = std::int32_t(height);
    h.bitCount = std::uint16_t(bitCount);
    h.clrUsed = bitCount <= 8 && colors != (std::int64_t(1) << bitCount) ? std::uint32_t(colors) : 0;
    h.compression = compression;
    h.sizeImage = std::uint32_t(image);
    const bool given = ppmX >= 1 && ppmX <= 12000 && ppmY >= 1 && ppmY <= 12000;
    h.xPelsPerMeter = given ? ppmX : ScreenPixelsPerMetre();
    h.yPelsPerMeter = given ? ppmY : ScreenPixelsPerMetre();
    std::memcpy(bytes + kBitmapInfoOffset, &h, 40);
    std::uint8_t* at = bytes + kBitmapInfoOffset + 40;
    if (masks) {
        std::memcpy(at, maskValues, 12);
        at += 12;
    }
    for (std::int64_t i = 0; i < colors; ++i) {
        if (smallTable) {
            std::memcpy(at + 4 * i, table + 3 * i, 3);
        } else {
            std::memcpy(at + 4 * i, table + 4 * i, 4);
        }
    }
    at += 4 * colors;
    if (image > 0) std::memcpy(at, bits, std::size_t(image));
    return data;
}

Handle MakePictureDataFromPackedDib(const std::uint8_t* dib, std::size_t size) {
    if (!dib || size < 12) return kNoHandle;
    const std::uint32_t headerSize = Get32(dib);
    std::size_t offset;
    if (headerSize == 12) {
        const int bits = Get16(dib + 10);
        offset = 12 + (bits <= 8 ? 3 * (std::size_t(1) << bits) : 0);
    } else if (headerSize == 40 && size >= 40) {
        const int bits = Get16(dib + 14);
        const std::uint32_t used = Get32(dib + 32);
        offset = 40 + (used ? 4 * std::size_t(std::min<std::uint32_t>(used, 0x10000)) : bits <= 8 ? 4 * (std::size_t(1) << bits) : 0) +
                 (Get32(dib + 16) == 3 ? 12 : 0);
    } else {
        return kNoHandle;
    }
    if (offset > size) return kNoHandle;
    return MakePictureDataFromDib(dib, offset, dib + offset, size - offset);
}

bool ReadClipboardPictureRecord(const std::uint8_t* record, std::size_t size, ClipboardPictureRecord* out) {
    if (!record || size < kClipboardPictureRecordHead) return false;
    ClipboardPictureRecord r;
    // The part lengths come from another program's copy: they must add up
    // within the record before any part is looked at.
    std::uint64_t sum = 0;
    for (int i = 0; i < 5; ++i) {
        r.partLengths[i] = Get32(record + 62 + 4 * i);
        sum += r.partLengths[i];
    }
    if (sum > size - kClipboardPictureRecordHead) return false;
    if (r.partLengths[3] != 0 && r.partLengths[3] < kClippingBlockBytes) return false;
    const std::uint8_t* at = record + kClipboardPictureRecordHead;
    for (int i = 0; i < 5; ++i) {
        r.parts[i] = r.partLengths[i] ? at : nullptr;
        at += r.partLengths[i];
    }
    r.colorClass = record[6];
    r.colorId = Get16(record + 8);
    Fixed* fixed[] = {&r.shade, &r.angle, &r.skew, &r.horizontalOffset, &r.verticalOffset, &r.horizontalScale,
                      &r.verticalScale, &r.horizontalFactor, &r.verticalFactor};
    for (int i = 0; i < 9; ++i) *fixed[i] = Fixed(Get32(record + 10 + 4 * i));
    r.contrastKind = record[46];
    r.contrastModel = record[47];
    r.contrast[0] = record[48];
    r.contrast[1] = record[49];
    r.screenAngle = Fixed(Get32(record + 50));
    r.screenFrequency = Fixed(Get32(record + 54));
    r.spare = record[58];
    r.pictureFlags = Get16(record + 60);
    r.dataFlags = Get16(record + 82);
    *out = r;
    return true;
}

bool PlaceClipboardPicture(PictureBoxRecord* box, std::uint32_t format, const std::uint8_t* bytes, std::size_t size,
                           bool keep) {
    using namespace picture_fields;
    if (!box) box = AsPictureBox(CurrentItem);
    if (!box || !bytes || size == 0) return false;
    Handle data = kNoHandle;
    // The picture's size in its own units, and those units to the inch.
    std::int32_t extentH = 0, extentV = 0, perInchH = 72, perInchV = 72;
    if (format == kPastedMetafileFormat && size > 16) {
        std::int32_t mode = 0;
        std::memcpy(&mode, bytes, 4);
        std::memcpy(&extentH, bytes + 4, 4);
        std::memcpy(&extentV, bytes + 8, 4);
        perInchH = perInchV = MetafileUnitsPerInch(mode, &extentH, &extentV);
        // A box showing a metafile of another size does not keep its place
        // (other data is judged by its class and frame below).
        if (keep && box->content != kNoHandle && GetHandleSize(box->content) >= kBitmapFileHeaderOffset + 22) {
            const auto* head = DerefHandleAs<const ConvertedPictureHeader>(box->content);
            sys::PlaceableMetafileHeader placed;
            std::memcpy(&placed, DerefHandleAs<const std::uint8_t>(box->content) + kBitmapFileHeaderOffset, sizeof placed);
            if (head->kind == kPictureKindMetafile && (placed.right != extentH || placed.bottom != extentV)) keep = false;
        }
        if (extentH > 0 && extentV > 0 && perInchH > 0)
            data = ImportMetafilePicture(bytes + 16, size - 16, perInchH, extentH, extentV);
    } else if (format == kPastedBitmapFormat) {
        data = MakePictureDataFromPackedDib(bytes, size);
        if (data != kNoHandle) {
            sys::BitmapInfoHeader h;
            std::memcpy(&h, DerefHandleAs<const std::uint8_t>(data) + kBitmapInfoOffset, sizeof h);
            perInchH = std::max(1, PixelsPerMetreToDpi(h.xPelsPerMeter));
            perInchV = std::max(1, PixelsPerMetreToDpi(h.yPelsPerMeter));
            extentH = h.width;
            extentV = h.height < 0 ? -h.height : h.height;
        }
    }
    if (data == kNoHandle || extentH <= 0 || extentV <= 0) {
        DisposeHandleAndClear(&data);
        SetMessageParams(107, 0, 0, 0, 0);
        return false;
    }
    LimitMetafileFrame(data);
    SetupRasterSource(data, kRasterSourceDescribe, 0, nullptr);
    const std::uint16_t colorClass = GetRasterSourceState().colorClass;
    const auto* head = DerefHandleAs<const ConvertedPictureHeader>(data);
    const ShortRect frame{head->frameLeft, head->frameTop, head->frameRight, head->frameBottom};
    const ShortRect old = GetPictureFrameField(box);
    keep = keep && box->pictureContentType == colorClass && old.left == frame.left && old.top == frame.top &&
           old.right == frame.right && old.bottom == frame.bottom;
    if (keep) {
        InvalidateItem(box, 16, false);
        FreeItemDiskCopy(box, kItemPictureData);
        InvalidatePictureCaches(box, kPictureReplaced);
    } else {
        // The picture that goes is kept for Undo when the paste prepared it.
        ClearPictureFromBox(box);
    }
    if (GetRecentPictureData() == box->content) ClearRecentPictureMark();
    DisposeHandleAndClear(&box->content);
    box->content = data;
    DisposeHandleAndClear(&box->pictureRecord);
    if (!keep) {
        // The factors take the picture's frame to its size at 100 %.
        const Fixed factorH = std::max<Fixed>(1, Fixed((std::int64_t(frame.right - frame.left) * perInchH << 16) /
                                                       extentH / 72));
        const Fixed factorV = std::max<Fixed>(1, Fixed((std::int64_t(frame.bottom - frame.top) * perInchV << 16) /
                                                       extentV / 72));
        SetPictureField(box, kResolutionH, factorH);
        SetPictureField(box, kResolutionV, factorV);
        SetPictureField(box, kScaleH, FixedDivide(GetPictureScale(box, false), factorH));
        SetPictureField(box, kScaleV, FixedDivide(GetPictureScale(box, true), factorV));
        SetPictureFrameField(box, frame);
        box->pictureContentType = static_cast<std::uint8_t>(colorClass);
    }
    PreviewFlags(box) &= static_cast<std::uint16_t>(~kPreviewClassValid);
    MarkPictureRecentlyUsed(box);
    box->cacheFlags &= static_cast<std::uint16_t>(~kCacheContentTransform);
    // A runaround drawn for the box goes into the new picture's coordinates;
    // with the placement kept it is there already.
    if (!keep && RunaroundFollowsNewPicture(box)) MapRunaroundPath(box, true);
    InvalidateItemCaches(box, 9);
    FreeRunaroundCache(box);
    FreePictureRenderCache(box);
    InvalidateItem(box, 16, false);
    // A runaround that follows the box's shape or picture moves the text round it.
    if (box->runaroundType > 1) InvalidateItemAndWrap(box, nullptr, false);
    return true;
}

std::vector<std::uint8_t> PackedDibOfBitmap(std::uint64_t object) {
    const auto bitmap = static_cast<sys::DrawObject>(object);
    std::vector<std::uint8_t> packed;
    sys::BitmapInfo info;
    if (bitmap == 0 || !sys::GetBitmapInfo(bitmap, &info) || info.width <= 0 || info.height <= 0) return packed;
    sys::DibDescription dib;
    dib.header.width = info.width;
    dib.header.height = info.height;
    dib.header.planes = 1;
    dib.header.bitCount = 24;
    const std::size_t rowBytes = (static_cast<std::size_t>(info.width) * 3 + 3) / 4 * 4;
    packed.assign(40 + rowBytes * static_cast<std::size_t>(info.height), 0);
    if (sys::GetDibPixels(0, bitmap, 0, static_cast<std::uint32_t>(info.height), packed.data() + 40, dib, 0) != info.height) {
        packed.clear();
        return packed;
    }
    sys::BitmapInfoHeader header;
    header.width = info.width;
    header.height = info.height;
    header.bitCount = 24;
    std::memcpy(packed.data(), &header, 40);
    return packed;
}

bool PasteClipboardPicture(PictureBoxRecord* box, std::uint32_t format, const std::uint8_t* bytes, std::size_t size,
                           bool keep) {
    if (PlaceClipboardPicture(box, format, bytes, size, keep)) return true;
    AlertErrorCode(kMessageUnreadablePicture);
    return false;
}

std::vector<std::uint8_t> MakeClippingPart(PictureBoxRecord* box) {
    std::vector<std::uint8_t> part;
    if (!box || box->clippingType <= 1) return part;
    const Handle path = ReloadItemData(box, kItemClippingPath);
    if (path == kNoHandle) return part;
    const std::int32_t length = GetHandleSize(path);
    if (length <= 0) return part;
    part.assign(kClippingBlockBytes + static_cast<std::size_t>(length), 0);
    part[0] = box->clippingType;
    // The flag bits, with Outside Edges Only (0x20) and Invert (0x40) beside them.
    part[1] = static_cast<std::uint8_t>((box->clipOptions & 0x1F) | (box->clipInnerEdges == 0 ? 0x20 : 0) |
                                        (box->clipInvert ? 0x40 : 0));
    std::memcpy(part.data() + 4, box->clipOutsets, 16);
    std::memcpy(part.data() + kClippingBlockBytes, DerefHandle(path), static_cast<std::size_t>(length));
    return part;
}

bool RestoreClippingPart(PictureBoxRecord* box, const std::uint8_t* part, std::size_t size) {
    constexpr std::uint8_t kLastClippingType = 9;
    if (!box || !part || size < kClippingBlockBytes + kPathHeaderSize || size - kClippingBlockBytes > 0x7FFF0000)
        return false;
    const std::uint8_t type = part[0];
    if (type <= 1 || type > kLastClippingType || type == 6 || type == 7 || type == 8) return false;
    Handle path = kNoHandle;
    if (CopyBytesToNewHandle(part + kClippingBlockBytes, &path,
                             static_cast<std::int32_t>(size - kClippingBlockBytes)) != 0)
        return false;
    if (ValidatePathRecord(path) != 0) {
        FreeHandle(path);
        return false;
    }
    PathData(path)->flags |= kPathStandard;
    DisposeHandleAndClear(&box->clippingPath);
    FreeItemDiskCopy(box, kItemClippingPath);
    box->clippingPath = path;
    box->clippingType = type;
    box->clipOptions = part[1] & 0x1F;
    box->clipInnerEdges = (part[1] & 0x20) ? 0 : 1;
    box->clipInvert = (part[1] & 0x40) ? 1 : 0;
    std::memcpy(box->clipOutsets, part + 4, 16);
    FreePictureRenderCache(box);
    return true;
}
