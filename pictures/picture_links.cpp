#include "pictures/picture_links.h"

#include <cstdlib>
#include <cstring>

#include "model/document.h"
#include "model/group.h"
#include "model/item_invalidation.h"
#include "pictures/get_picture.h"
#include "pictures/picture_import.h"
#include "platform/file_manager.h"
#include "platform/resource_manager.h"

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
    // for a module.
    return type == kTypeJpeg || type == kTypePhotoCd || type == kTypeCgm || type == kTypeDrw || type == kTypePlt;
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
    ItemRecord* previous = CurrentItem;
    SetCurrentItem(box);
    const std::int16_t error = GetPictureCommand(path.c_str());
    SetCurrentItem(previous);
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
    box->cacheFlags &= static_cast<std::uint16_t>(~kCacheContentTransform);
    InvalidatePictureCaches(box, kPictureUpdated);
    InvalidateItem(box, 16, false);
    return 0;
}
