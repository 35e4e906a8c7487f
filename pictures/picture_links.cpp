#include "pictures/picture_links.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "model/document.h"
#include "geometry/items/item_bounds.h"
#include "geometry/items/item_caches.h"
#include "model/group.h"
#include "model/memory_purge.h"
#include "model/item_invalidation.h"
#include "pictures/get_picture.h"
#include "pictures/picture_import.h"
#include "platform/file_manager.h"
#include "platform/transform.h"
#include "platform/resource_manager.h"
#include "pictures/raster_reader.h"
#include "ui/filter_registry.h"

namespace {

constexpr std::uint32_t kTypeJpeg = MakeFourCharCode("JPEG");
constexpr std::uint32_t kTypePhotoCd = MakeFourCharCode("pcd!");
constexpr std::uint32_t kTypeCgm = MakeFourCharCode("CGM\0");
constexpr std::uint32_t kTypeDrw = MakeFourCharCode("DRW\0");
constexpr std::uint32_t kTypePlt = MakeFourCharCode("PLT\0");
// Dates may differ by this much before a file counts as modified.
constexpr std::int64_t kDateSlack = 3;

bool NeedsImportModule(std::uint32_t type) {
    // PCX is read by the program itself, so only the module formats ask
    // for a module, and only while no filter of the picture import list
    // carries their type.
    if (type != kTypeJpeg && type != kTypePhotoCd && type != kTypeCgm && type != kTypeDrw && type != kTypePlt)
        return false;
    const FileTypeList& list = PictureImportFilterList();
    for (std::int32_t i = 0; i < list.Count(); ++i)
        if (const FileTypeFilterEntry* entry = list.At(i); entry && entry->mainType == type) return false;
    return true;
}

// A TIFF whose compression only an import module decodes (LZW) can be
// placed again only with that module.
bool TiffNeedsImportModule(const char* path) {
    FileSpec file{};
    if (MakeFileSpec(0, 0, path, &file) != kFileOk) return false;
    PictureFileInfo info{};
    const std::int16_t result = ImportPictureFile(file, kPictureTypeTiff, &info, kImportDescribe);
    DisposeHandleAndClear(&info.data);
    return result != kPictureOk && GetPictureFileError() == kRasterNeedsModule;
}

// The runaround and clipping blocks of a box with their paths.
struct KeptOutlines {
    std::uint8_t runaroundType = 0;
    std::uint8_t runaroundBytes[3] = {};
    std::uint32_t runaroundWord = 0, runaroundWord2 = 0, runaroundLong = 0;
    Fixed runaroundOutsets[4] = {};
    Handle runaroundPath = kNoHandle;
    std::uint8_t clippingType = 0, clipOptions = 0;
    Handle clippingPath = kNoHandle;

    void Take(PictureBoxRecord* box) {
        runaroundType = box->runaroundType;
        std::memcpy(runaroundBytes, box->runaroundBytes, sizeof runaroundBytes);
        runaroundWord = box->runaroundWord, runaroundWord2 = box->runaroundWord2, runaroundLong = box->runaroundLong;
        std::memcpy(runaroundOutsets, box->runaroundOutsets, sizeof runaroundOutsets);
        clippingType = box->clippingType, clipOptions = box->clipOptions;
        runaroundPath = ReloadItemData(box, kItemRunaroundPath);
        box->runaroundPath = kNoHandle;
        clippingPath = ReloadItemData(box, kItemClippingPath);
        box->clippingPath = kNoHandle;
    }
    // Back into the box, whether the picture was replaced or not: a path
    // the box was given in the meantime gives way to the kept one.
    void Restore(PictureBoxRecord* box) {
        box->runaroundType = runaroundType;
        std::memcpy(box->runaroundBytes, runaroundBytes, sizeof runaroundBytes);
        box->runaroundWord = runaroundWord, box->runaroundWord2 = runaroundWord2, box->runaroundLong = runaroundLong;
        std::memcpy(box->runaroundOutsets, runaroundOutsets, sizeof runaroundOutsets);
        box->clippingType = clippingType, box->clipOptions = clipOptions;
        if (runaroundPath != kNoHandle) {
            DisposePathAndClear(&box->runaroundPath);
            box->runaroundPath = std::exchange(runaroundPath, kNoHandle);
        }
        if (clippingPath != kNoHandle) {
            DisposePathAndClear(&box->clippingPath);
            box->clippingPath = std::exchange(clippingPath, kNoHandle);
        }
        FreeRunaroundCache(box);
        FreePictureRenderCache(box);
    }
};

// Whether the picture, where its offsets put it, shows any part of itself
// inside the box's content area.
bool PictureOverlapsBox(PictureBoxRecord* box) {
    box->cacheFlags &= static_cast<std::uint16_t>(~kCacheContentTransform);
    const ShortRect frame = GetPictureFrameField(box);
    const Fixed width = IntToFixed(frame.right - frame.left), height = IntToFixed(frame.bottom - frame.top);
    const FixedPoint corners[4] = {{0, 0}, {0, width}, {height, 0}, {height, width}};
    FixedRect t{};
    for (int i = 0; i < 4; ++i) {
        FixedPoint p = TransformPoint(corners[i].v, corners[i].h, GetPictureTransform(box));
        if (IsItemTransformed(box)) p = TransformPoint(p.v, p.h, GetItemInverseTransform(box));
        if (i == 0) t = {p.v, p.h, p.v, p.h};
        t.top = std::min(t.top, p.v), t.bottom = std::max(t.bottom, p.v);
        t.left = std::min(t.left, p.h), t.right = std::max(t.right, p.h);
    }
    FixedRect c;
    GetBoxContentRect(box, &c, false);
    return t.left < c.right && c.left < t.right && t.top < c.bottom && c.top < t.bottom;
}

}  // namespace

std::int16_t MapFileErrorToLinkStatus(std::int16_t error) {
    switch (error) {
        case -47: case -49: case -54: case -5006: return kLinkInUse;
        case -43: case -35: case -124: case -120: case -53: return kLinkMissing;
        case -5000: return kLinkNoAccess;
        case -42: return kLinkCannotOpen;
        default: return error;
    }
}

std::uint32_t GetFileModificationDate(const char* path) {
    std::uint32_t created = 0, accessed = 0, modified = 0;
    std::int64_t size = 0;
    return GetFileDates(0, 0, path, &created, &accessed, &modified, &size) == kFileOk ? modified : 0;
}

std::int16_t GetPictureLinkStatus(PictureBoxRecord* box, bool refreshPath) {
    if (!box || box->pictureRecord == kNoHandle) return kLinkOk;
    const PictureFileRecordHead head = GetPictureFileRecordHead(box->pictureRecord);
    if (head.flags & kPictureRecordKeptInDocument) return kLinkEmbedded;
    const std::string path = GetPictureFileRecordPath(box->pictureRecord);
    std::int16_t ref = 0;
    const FileError opened = OpenFileReference(head.volume, head.directory, path.c_str(), kPermissionRead, &ref);
    if (opened != kFileOk) return MapFileErrorToLinkStatus(opened);
    CloseFileReference(ref);
    // Paths here are full paths of one file system, so the checks of a
    // found file apply to every record.
    if (head.fileType == kPictureTypeTiff && TiffNeedsImportModule(path.c_str())) return kLinkNoModule;
    if (NeedsImportModule(head.fileType)) return kLinkNoModule;
    std::uint32_t created = 0, accessed = 0, modified = 0;
    std::int64_t size = 0;
    if (const FileError e = GetFileDates(head.volume, head.directory, path.c_str(), &created, &accessed, &modified, &size);
        e != kFileOk)
        return e;
    if (!(PreviewFlags(box) & kPreviewUncheckedType)) {
        const std::uint32_t type = GetPictureFileType(path.c_str());
        const bool accepted = type == head.fileType ||
                              (head.fileType == kPictureTypeEpsf && (type == kPictureTypeEpsf || type == kPictureTypeEpsp));
        if (!accepted) return kLinkWrongType;
    }
    if (std::llabs(std::int64_t(modified) - std::int64_t(head.modificationDate)) > kDateSlack) return kLinkModified;
    (void)refreshPath;  // records keep full paths already
    return kLinkOk;
}

bool GetLinkStatusText(std::int16_t status, std::string* text, bool longText) {
    static constexpr std::int16_t kShort[] = {177, 170, 171, 172, 173, 174, 175, 176, 178};
    if (status < 0 || status > kLinkNoModule) {
        text->assign(1, '-');
        return false;
    }
    *text = longText ? (status == 0 ? std::string() : GetIndexedString(507, static_cast<std::int16_t>(51 + status)))
                     : GetIndexedString(500, kShort[status]);
    return true;
}

std::int16_t UpdatePictureFromFile(PictureBoxRecord* box) {
    using namespace picture_fields;
    if (!box || box->pictureRecord == kNoHandle) return 0;
    const std::string path = GetPictureFileRecordPath(box->pictureRecord);
    // What the box keeps across the re-import.
    std::uint8_t settings[sizeof box->pictureSettings];
    std::memcpy(settings, box->pictureSettings, sizeof settings);
    const Fixed savedScaleH = GetPictureScale(box, false), savedScaleV = GetPictureScale(box, true);
    const Fixed savedFactorH = GetPictureResolutionFactor(box, false), savedFactorV = GetPictureResolutionFactor(box, true);
    const std::uint16_t flags = box->pictureFlags;
    const std::uint16_t flips = box->itemFlags & (kItemFlipHorizontal | kItemFlipVertical);
    // How the box clips the picture and runs text around it stays too: the
    // paths are taken out of the box (brought back from their disk copies
    // first), so that replacing the picture does not discard them.
    KeptOutlines outlines;
    outlines.Take(box);
    ItemRecord* previous = CurrentItem;
    SetCurrentItem(box);
    // The picture is read again as it was placed: one-bit when it was, and
    // with Alt when it was placed with Alt held.
    const std::uint8_t keys = static_cast<std::uint8_t>(
        (box->pictureContentType == 1 ? kRequestControl : 0) |
        ((GetPictureFileRecordHead(box->pictureRecord).flags & kPictureRecordAltHeld) ? kRequestAlt : 0));
    const std::int16_t error = GetPictureCommand(path.c_str(), keys);
    SetCurrentItem(previous);
    outlines.Restore(box);
    if (error != 0) return error;
    const Fixed newFactorH = GetPictureResolutionFactor(box, false), newFactorV = GetPictureResolutionFactor(box, true);
    // Colour, shade, angle, skew, offsets and the screen come back; the
    // scales follow the new resolution so that the shown size stays.
    const ShortRect frame = GetPictureFrameField(box);
    std::memcpy(box->pictureSettings, settings, sizeof settings);
    SetPictureFrameField(box, frame);
    SetPictureField(box, kResolutionH, newFactorH);
    SetPictureField(box, kResolutionV, newFactorV);
    SetPictureField(box, kScaleH, FixedDivide(FixedMultiply(savedScaleH, savedFactorH), newFactorH));
    SetPictureField(box, kScaleV, FixedDivide(FixedMultiply(savedScaleV, savedFactorV), newFactorV));
    box->pictureFlags = static_cast<std::uint16_t>((box->pictureFlags & ~0x17FF) | (flags & 0x17FF));
    box->itemFlags = static_cast<std::uint16_t>((box->itemFlags & ~(kItemFlipHorizontal | kItemFlipVertical)) | flips);
    // A picture that now lies wholly outside the box comes back to its
    // corner, unless it is outside there too.
    if (!PictureOverlapsBox(box)) {
        const Fixed savedH = GetPictureField(box, kOffsetH), savedV = GetPictureField(box, kOffsetV);
        SetPictureField(box, kOffsetH, 0);
        SetPictureField(box, kOffsetV, 0);
        if (!PictureOverlapsBox(box)) {
            SetPictureField(box, kOffsetH, savedH);
            SetPictureField(box, kOffsetV, savedV);
        }
    }
    box->cacheFlags &= static_cast<std::uint16_t>(~kCacheContentTransform);
    InvalidatePictureCaches(box, kPictureUpdated);
    InvalidateItem(box, 16, false);
    return 0;
}
