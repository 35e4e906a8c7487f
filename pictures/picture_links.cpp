#include "pictures/picture_links.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "callbacks/callback_registry.h"
#include "colour/colour_models.h"
#include "colour/context_stack.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/group.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_invalidation.h"
#include "model/item_operations.h"
#include "model/item_regions.h"
#include "model/item_rewrap.h"
#include "model/marching_outline.h"
#include "model/measurements_requests.h"
#include "model/memory_purge.h"
#include "model/preference_records.h"
#include "model/spread.h"
#include "model/tagged_data.h"
#include "model/undo_recording.h"
#include "pictures/bitmap_rows.h"
#include "pictures/get_picture.h"
#include "pictures/picture_file.h"
#include "pictures/picture_import.h"
#include "pictures/raster_reader.h"
#include "platform/file_manager.h"
#include "platform/graphics_port.h"
#include "platform/measurement.h"
#include "platform/resource_manager.h"
#include "platform/string_utils.h"
#include "platform/transform.h"
#include "text/reflow.h"
#include "ui/busy_cursor.h"
#include "ui/filter_registry.h"
#include "ui/pending_error.h"

namespace {

constexpr std::uint32_t kTypeJpeg = MakeFourCharCode("JPEG");
constexpr std::uint32_t kTypePhotoCd = MakeFourCharCode("pcd!");
constexpr std::uint32_t kTypeCgm = MakeFourCharCode("CGM\0");
constexpr std::uint32_t kTypeDrw = MakeFourCharCode("DRW\0");
constexpr std::uint32_t kTypePlt = MakeFourCharCode("PLT\0");
// Dates may differ by this much before a file counts as modified.
constexpr std::int64_t kDateSlack = 3;
// The colour context of an update, about the box.
constexpr std::uint32_t kContextPlacing = 1;
constexpr std::uint32_t kPlacingUpdate = 104;
constexpr std::uint32_t kContextSubjectBox = 0x5A424F58;  // 'ZBOX'
constexpr std::int16_t kErrorMemoryFull = -108;
// Links kept by an import module: its data names the module.
constexpr std::uint32_t kTagModuleLink = MakeTag("PDZV");
constexpr std::int32_t kCallbackModulePictureLink = 112;
constexpr std::int16_t kModuleLinkStatusOnly = 1;
constexpr std::int16_t kModuleLinkUpdate = 2;
// Modules' say on whether an update takes another box's picture.
constexpr std::int32_t kCallbackShareCandidate = 360;
// Resolution factors at or below two thirds are reduced previews.
constexpr Fixed kReducedFactor = 0xAAAA;

bool gFileNameOnly = false;

template <typename Visit>
void ForEachSpreadPictureBox(SpreadRecord* spread, Visit visit) {
    for (ItemRecord* item = ItemAt(spread ? spread->next : kNoItem); item; item = ItemAt(item->next))
        if (PictureBoxRecord* box = AsPictureBox(item)) visit(box);
}

// Every picture box of the current document in spread and stacking order;
// a visit answering false ends the walk.
template <typename Visit>
void ForEachDocumentPictureBox(Visit visit) {
    if (!CurrentDocument || CurrentDocument->spreadList == kNoHandle) return;
    const std::int32_t count = GetHandleSize(CurrentDocument->spreadList) / static_cast<std::int32_t>(sizeof(ItemRef));
    for (std::int32_t i = 0; i < count; i++) {
        SpreadRecord* spread = SpreadAt(DerefHandleAs<ItemRef>(CurrentDocument->spreadList)[i]);
        for (ItemRecord* item = ItemAt(spread ? spread->next : kNoItem); item; item = ItemAt(item->next))
            if (PictureBoxRecord* box = AsPictureBox(item); box && !visit(box)) return;
    }
}

// Paths name files of a file system that tells letter case apart, so two
// records link the same file only when their paths are equal as they are.
bool LinksFile(PictureBoxRecord* box, std::int16_t volume, std::int32_t directory, const char* path) {
    if (!box || box->pictureRecord == kNoHandle) return false;
    const PictureFileRecordHead head = GetPictureFileRecordHead(box->pictureRecord);
    return head.volume == volume && head.directory == directory &&
           std::strcmp(GetPictureFileRecordPath(box->pictureRecord), path) == 0;
}

bool LinksSameFile(PictureBoxRecord* box, PictureBoxRecord* other) {
    if (!box || box->pictureRecord == kNoHandle) return false;
    const PictureFileRecordHead head = GetPictureFileRecordHead(box->pictureRecord);
    return LinksFile(other, head.volume, head.directory, GetPictureFileRecordPath(box->pictureRecord));
}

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


// The runaround and clipping blocks of a box, with their paths and the
// paths' disk copies. While they are kept the box runs text around its
// own shape and clips to it, with no paths at all: the picture read in
// meanwhile neither rebuilds nor discards paths that are put back after.
struct KeptOutlines {
    std::uint8_t runaroundType = 0;
    std::uint8_t runaroundBytes[3] = {};
    std::uint16_t runaroundFlags = 0, runaroundModuleIndex = 0;
    std::uint32_t runaroundWord = 0, runaroundWord2 = 0, runaroundLong = 0;
    Fixed runaroundOutsets[4] = {};
    Handle runaroundPath = kNoHandle;
    std::int32_t runaroundReference = 0;
    // The whole clipping record (type, switches, edges, tolerances, source
    // row and module type) with its path taken out of the box.
    OutlineSettings clipping{};
    Handle clippingPath = kNoHandle;
    std::int32_t clippingReference = 0;

    void Take(PictureBoxRecord* box) {
        runaroundType = box->runaroundType;
        std::memcpy(runaroundBytes, box->runaroundBytes, sizeof runaroundBytes);
        runaroundFlags = box->runaroundFlags, runaroundModuleIndex = box->runaroundModuleIndex;
        runaroundWord = box->runaroundWord, runaroundWord2 = box->runaroundWord2, runaroundLong = box->runaroundLong;
        std::memcpy(runaroundOutsets, box->runaroundOutsets, sizeof runaroundOutsets);
        runaroundPath = std::exchange(box->runaroundPath, kNoHandle);
        runaroundReference = std::exchange(box->runaroundReference, 0);
        std::memcpy(&clipping, &box->clipModuleTypeId, sizeof clipping);
        clippingPath = std::exchange(box->clippingPath, kNoHandle);
        clippingReference = std::exchange(box->clippingReference, 0);
        box->runaroundType = 1;
        box->clippingType = 0;
        FreeRunaroundCache(box);
        FreePictureRenderCache(box);
    }
    // Back into the box, whether the picture was replaced or not: a path
    // the box was given in the meantime gives way to the kept one.
    void Restore(PictureBoxRecord* box) {
        box->runaroundType = runaroundType;
        std::memcpy(box->runaroundBytes, runaroundBytes, sizeof runaroundBytes);
        box->runaroundFlags = runaroundFlags, box->runaroundModuleIndex = runaroundModuleIndex;
        box->runaroundWord = runaroundWord, box->runaroundWord2 = runaroundWord2, box->runaroundLong = runaroundLong;
        std::memcpy(box->runaroundOutsets, runaroundOutsets, sizeof runaroundOutsets);
        DisposePathAndClear(&box->runaroundPath);
        FreeItemDiskCopy(box, kItemRunaroundPath);
        box->runaroundPath = std::exchange(runaroundPath, kNoHandle);
        box->runaroundReference = std::exchange(runaroundReference, 0);
        DisposePathAndClear(&box->clippingPath);
        FreeItemDiskCopy(box, kItemClippingPath);
        std::memcpy(&box->clipModuleTypeId, &clipping, sizeof clipping);
        box->clippingPath = std::exchange(clippingPath, kNoHandle);
        box->clippingReference = std::exchange(clippingReference, 0);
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

bool TiffNeedsImportModule(const char* path) {
    FileSpec file{};
    if (MakeFileSpec(0, 0, path, &file) != kFileOk) return false;
    PictureFileInfo info{};
    const std::int16_t result = ImportPictureFile(file, kPictureTypeTiff, &info, kImportDescribe);
    DisposeHandleAndClear(&info.data);
    return result != kPictureOk && GetPictureFileError() == kRasterNeedsModule;
}

bool QueryModulePictureLink(PictureBoxRecord* box, std::string* name, std::int16_t* status, bool update) {
    if (!box || box->pictureRecord == kNoHandle ||
        !(GetPictureFileRecordHead(box->pictureRecord).flags & kPictureRecordModuleLink))
        return false;
    Handle data = GetTaggedData(TaggedItem(box), kTaggedContent, kTagModuleLink);
    if (data == kNoHandle) return false;
    const std::int32_t size = GetHandleSize(data);
    bool handled = true;
    if (status || update) {
        std::uint32_t creator = 0;
        if (size >= 12) std::memcpy(&creator, DerefHandleAs<const std::uint8_t>(data) + 8, sizeof creator);
        struct {
            std::uint32_t callback, zero;
            Handle data;
            PictureBoxRecord* box;
            std::uint8_t handled, zeroByte;
            std::int16_t status, request;
        } record{kCallbackModulePictureLink, 0, data, box, 0, 0, 0,
                 update ? kModuleLinkUpdate : kModuleLinkStatusOnly};
        CallModuleByCreator(creator, kCallbackModulePictureLink, &record);
        handled = record.handled != 0;
        if (status) *status = record.status;
    }
    if (name) {
        name->clear();
        // The display name is a NUL-terminated string after the creator code.
        const char* text = DerefHandleAs<const char>(data);
        for (std::int32_t i = 12; i < size && text[i]; ++i) name->push_back(text[i]);
    }
    DisposeHandleAndClear(&data);
    return handled;
}

void SetPictureFileNameOnly(bool on) { gFileNameOnly = on; }
bool IsPictureFileNameOnly() { return gFileNameOnly; }

std::string PictureLinkLookupPath(const char* recordPath) {
    if (!recordPath) return {};
    // A drive ("C:"), a root or a network name ("\\", "/") keeps the path
    // whole; anything else, a name from another system's folders included,
    // comes down to its file name.
    const auto separator = [](char c) { return c == '\\' || c == '/'; };
    const bool rooted = (recordPath[0] && recordPath[1] == ':') || separator(recordPath[0]) ||
                        (recordPath[0] && separator(recordPath[1]));
    if (!gFileNameOnly || rooted) return recordPath;
    std::string name(recordPath);
    CopyFileNamePart(name.c_str(), name.data());
    name.resize(std::strlen(name.c_str()));
    return name;
}

std::int16_t MapFileErrorToLinkStatus(std::int16_t error) {
    if (error == kErrorBadName && gFileNameOnly) return kLinkMissing;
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
    if (std::int16_t status = 0; QueryModulePictureLink(box, nullptr, &status, false)) return status;
    const PictureFileRecordHead head = GetPictureFileRecordHead(box->pictureRecord);
    if (head.flags & kPictureRecordKeptInDocument) return kLinkEmbedded;
    const std::string recordPath = GetPictureFileRecordPath(box->pictureRecord);
    const std::string path = PictureLinkLookupPath(recordPath.c_str());
    std::int16_t ref = 0;
    const FileError opened = OpenFileReference(head.volume, head.directory, path.c_str(), kPermissionRead, &ref);
    if (opened != kFileOk) return MapFileErrorToLinkStatus(opened);
    CloseFileReference(ref);
    // The found file's full path: the checks of its contents go by it.
    std::string full;
    if (BuildFullPath(head.volume, head.directory, path.c_str(), full) != kFileOk) full = path;
    if (head.fileType == kPictureTypeTiff && TiffNeedsImportModule(full.c_str())) return kLinkNoModule;
    if (NeedsImportModule(head.fileType)) return kLinkNoModule;
    std::uint32_t created = 0, accessed = 0, modified = 0;
    std::int64_t size = 0;
    if (const FileError e = GetFileDates(head.volume, head.directory, path.c_str(), &created, &accessed, &modified, &size);
        e != kFileOk)
        return e;
    if (!(PreviewFlags(box) & kPreviewUncheckedType)) {
        const std::uint32_t type = GetPictureFileType(full.c_str());
        const bool accepted = type == head.fileType ||
                              (head.fileType == kPictureTypeEpsf && (type == kPictureTypeEpsf || type == kPictureTypeEpsp));
        if (!accepted) return kLinkWrongType;
    }
    if (std::llabs(std::int64_t(modified) - std::int64_t(head.modificationDate)) > kDateSlack) return kLinkModified;
    if (refreshPath && (full != recordPath || head.volume != 0 || head.directory != 0)) {
        if (SetPictureFileRecordPath(box->pictureRecord, full.c_str())) {
            auto* written = DerefHandleAs<PictureFileRecordHead>(box->pictureRecord);
            written->volume = 0;
            written->directory = 0;
            if (CurrentDocument) MarkDocumentChangedNoPrompt();
        }
    }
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

namespace {

bool SameFileName(PictureBoxRecord* box, PictureBoxRecord* other) {
    std::string a = GetPictureFileRecordPath(box->pictureRecord), b = GetPictureFileRecordPath(other->pictureRecord);
    CopyFileNamePart(a.c_str(), a.data());
    CopyFileNamePart(b.c_str(), b.data());
    return std::strcmp(a.c_str(), b.c_str()) == 0;
}

// The box's file as an update finds it: opened and closed again to see
// that it can be read, then its full path. A file another program holds
// open is taken all the same for a box whose file type is not checked.
FileError FindLinkedFile(PictureBoxRecord* box, std::string* full) {
    const PictureFileRecordHead head = GetPictureFileRecordHead(box->pictureRecord);
    const std::string path = PictureLinkLookupPath(GetPictureFileRecordPath(box->pictureRecord));
    std::int16_t ref = 0;
    const FileError opened = OpenFileReference(head.volume, head.directory, path.c_str(), kPermissionRead, &ref);
    if (opened == kFileOk) CloseFileReference(ref);
    else if (opened != kErrorOpenForWriting || !(PreviewFlags(box) & kPreviewUncheckedType)) return opened;
    return BuildFullPath(head.volume, head.directory, path.c_str(), *full);
}

// Whether a resolution factor belongs to a reduced preview.
bool Reduced(Fixed factor) { return factor <= kReducedFactor; }

// An earlier box of the document (spread and stacking order) that already
// shows the current picture of this box's file and can lend it its data.
PictureBoxRecord* FindPictureHolder(PictureBoxRecord* box, std::uint8_t contrastKind, std::uint8_t colorClass,
                                    Fixed factorH, Fixed factorV, std::uint32_t fileDate) {
    PictureBoxRecord* found = nullptr;
    const bool modulesDecide = IsCallbackSubscribed(kCallbackShareCandidate) > 0;
    ForEachDocumentPictureBox([&](PictureBoxRecord* other) {
        if (other == box) return false;
        if ((other->content == kNoHandle && other->contentReference == 0) || other->pictureRecord == kNoHandle)
            return true;
        // Modules may refuse a candidate or accept it whatever its settings.
        struct {
            std::uint32_t callback, zero;
            PictureBoxRecord* candidate;
            PictureBoxRecord* box;
            std::uint8_t share, refuse;
        } ask{kCallbackShareCandidate, 0, other, box, 0, 0};
        if (modulesDecide) DispatchModuleCallback(kTargetEveryone, kCallbackShareCandidate, &ask);
        if (ask.refuse) return true;
        if (!ask.share) {
            if (contrastKind > 2 || colorClass == 0) return true;
            if (other->pictureSettings[picture_fields::kContrastKind] > 2 || other->pictureContentType != colorClass)
                return true;
            if (Reduced(GetPictureResolutionFactor(other, false)) != Reduced(factorH) ||
                Reduced(GetPictureResolutionFactor(other, true)) != Reduced(factorV))
                return true;
            // A box not brought up to date itself still shows the old picture.
            const std::int64_t otherDate = GetPictureFileRecordHead(other->pictureRecord).modificationDate;
            if (std::llabs(otherDate - std::int64_t(fileDate)) > kDateSlack) return true;
        }
        // The box's own file, where it is found now, must be the one the
        // candidate links; a file that cannot be reached is said so and the
        // next candidate is tried. Only a candidate of the same file name
        // can be that file, so no other makes the disk be asked.
        if (!SameFileName(box, other)) return true;
        std::string full;
        if (const FileError e = FindLinkedFile(box, &full); e != kFileOk) {
            AlertErrorCode(e);
            return true;
        }
        if (full != GetPictureFileRecordPath(other->pictureRecord) && !LinksSameFile(box, other)) return true;
        found = other;
        return false;
    });
    return found;
}

// Gives the box the holder's picture: a copy of its data, or when no copy
// can be made the data itself (kept on disk for the holder first). 0 or
// the error, the box unchanged then.
std::int16_t TakeHoldersPicture(PictureBoxRecord* box, PictureBoxRecord* holder) {
    if (const std::int16_t e = LoadPictureData(holder, 0); e != 0 || holder->content == kNoHandle)
        return e != 0 ? e : kErrorMemoryFull;
    Handle record = holder->pictureRecord;
    if (CloneHandleInPlace(&record) != 0 || record == holder->pictureRecord) return kErrorMemoryFull;
    Handle data = holder->content;
    const bool copied = CloneHandleInPlace(&data) == 0 && data != holder->content;
    if (!copied && holder->contentReference == 0 && WritePictureDataToScratch(holder) != 0) {
        DisposeHandleAndClear(&record);
        return kErrorMemoryFull;
    }
    ClearPictureFromBox(box);
    box->pictureContentType = holder->pictureContentType;
    // A copy joins the purge list when it is next used; data taken over
    // from the holder is the most recently used there is.
    if (copied) {
        box->content = data;
    } else {
        box->content = std::exchange(holder->content, kNoHandle);
        RemoveFromPictureLru(holder);
        MarkPictureRecentlyUsed(box);
    }
    ClearRecentPictureMark();
    box->pictureRecord = record;
    SetPictureFrameField(box, GetPictureFrameField(holder));  // the holder's frame is that of the data
    return 0;
}

}  // namespace

std::int16_t UpdatePictureFromFile(PictureBoxRecord* box) {
    using namespace picture_fields;
    if (!box) return 0;
    if (QueryModulePictureLink(box, nullptr, nullptr, true)) return 0;
    ScopedColorContext context(kContextPlacing, kPlacingUpdate, kContextSubjectBox, ColorRequestPointer(box));
    if (box->pictureRecord == kNoHandle) return 0;
    // What the box keeps across the re-import.
    std::uint8_t settings[sizeof box->pictureSettings];
    std::memcpy(settings, box->pictureSettings, sizeof settings);
    const Fixed savedScaleH = GetPictureScale(box, false), savedScaleV = GetPictureScale(box, true);
    const Fixed savedFactorH = GetPictureResolutionFactor(box, false), savedFactorV = GetPictureResolutionFactor(box, true);
    const std::uint16_t flags = box->pictureFlags;
    const std::uint16_t flips = box->itemFlags & (kItemFlipHorizontal | kItemFlipVertical);
    const std::uint8_t contrastKind = settings[kContrastKind];
    // Placed with the Alt key held: a re-import is placed so too.
    const bool altHeld = (GetPictureFileRecordHead(box->pictureRecord).flags & kPictureRecordAltHeld) != 0;
    // A picture kept in the screen's colours whose data holds more than 8
    // bits a pixel is direct colour: so it is matched and read again.
    if (box->pictureContentType == 3 && LoadPictureData(box, 0) == 0 && box->content != kNoHandle &&
        GetHandleSize(box->content) >= kBitmapInfoOffset + 16) {
        const auto* bytes = DerefHandleAs<const std::uint8_t>(box->content);
        std::uint16_t bitCount = 0;
        std::memcpy(&bitCount, bytes + kBitmapInfoOffset + 14, sizeof bitCount);
        if (reinterpret_cast<const ConvertedPictureHeader*>(bytes)->kind == kPictureKindBitmap && bitCount > 8)
            box->pictureContentType = 5;
    }
    // The picture's own contrast curves lie after its data; the new data
    // gets them too.
    std::vector<std::uint8_t> contrastTable;
    if (contrastKind != 0) {
        LoadPictureData(box, 0);
        if (contrastKind == 3 && box->content != kNoHandle) {
            const std::int32_t length = box->pictureContentType < 3 ? 256 : settings[kContrastModel] == 3 ? 1024 : 768;
            const std::int32_t size = GetHandleSize(box->content);
            if (size >= length) {
                const std::uint8_t* end = DerefHandleAs<const std::uint8_t>(box->content) + size;
                contrastTable.assign(end - length, end);
            }
        }
    }
    // The content's tagged data stays with the box: the import hands the
    // box's own to Undo with the old picture, so a copy comes back.
    Handle tags = box->contentTaggedData;
    if (tags != kNoHandle && (CloneHandleInPlace(&tags) != 0 || tags == box->contentTaggedData)) tags = kNoHandle;
    // The date of the file where the box finds it now, by its folder too.
    std::string found;
    const std::uint32_t fileDate =
        FindLinkedFile(box, &found) == kFileOk ? GetFileModificationDate(found.c_str()) : 0;
    PictureBoxRecord* holder = FindPictureHolder(box, contrastKind, box->pictureContentType, savedFactorH,
                                                 savedFactorV, fileDate);
    // How the box clips the picture and runs text around it stays too: the
    // paths are taken out of the box (brought back from their disk copies
    // first), so that replacing the picture does not discard them.
    // Text running around the picture is rewrapped where the area it
    // runs around moved, from the area the old picture gave.
    ShapeRegion oldArea{};
    const bool rewrap = AffectsTextWrap(box);
    if (rewrap) GetItemUpdateRegion(box, &oldArea);
    KeptOutlines outlines;
    outlines.Take(box);
    ItemRecord* previous = CurrentItem;
    const std::int16_t tool = CurrentTool, returnTool = ReturnTool;
    SetCurrentItem(box);
    // The picture is read again as it was placed: one-bit when it was, with
    // Alt when it was placed with Alt held, and with the Shift that brings
    // a raster picture back at the kind of preview, full or reduced, it has.
    const std::uint8_t keys = static_cast<std::uint8_t>(
        (PreviewShiftForFactors(savedFactorH, savedFactorV) ? kRequestShift : 0) |
        (box->pictureContentType == 1 ? kRequestControl : 0) |
        (altHeld ? kRequestAlt : 0));
    std::int16_t error = holder ? TakeHoldersPicture(box, holder) : kErrorMemoryFull;
    if (!holder || error != 0) {
        holder = nullptr;
        std::string full;
        error = FindLinkedFile(box, &full);
        if (error == 0) {
            // A TIFF comes back in the colours it has: direct colour stays
            // direct, screen colours stay so, whatever the preferences say
            // for new pictures.
            ApplicationPreferences* preferences = GetApplicationPreferences();
            const std::int16_t option = preferences ? preferences->colourTiffDepth : 0;
            const std::uint8_t colorClass = box->pictureContentType;
            const bool tiff = GetPictureFileRecordHead(box->pictureRecord).fileType == kPictureTypeTiff;
            if (preferences && tiff && colorClass >= 3 && colorClass <= 5)
                preferences->colourTiffDepth = static_cast<std::int16_t>(colorClass - 3);
            error = GetPictureCommand(full.c_str(), keys);
            if (preferences) preferences->colourTiffDepth = option;
        }
    }
    SetCurrentItem(previous);
    outlines.Restore(box);
    // The tool the update began under comes back (a module or filter that
    // the import called may have chosen another), with the tool to return to.
    if (CurrentTool != tool) {
        const std::uint16_t documentFlags = CurrentDocument ? CurrentDocument->documentFlags : 0;
        ChangeCurrentTool(tool, static_cast<std::int16_t>(documentFlags & kWindowFlagMarchingOutline));
    }
    ReturnTool = returnTool;
    if (box->contentTaggedData == kNoHandle) box->contentTaggedData = std::exchange(tags, kNoHandle);
    DisposeHandleAndClear(&tags);
    if (error != 0) {
        DisposeShapeRegion(&oldArea);
        // Shown at once: an update of many pictures goes on with the next.
        AlertErrorCode(error);
        return error;
    }
    // The import kept the box as it stood halfway through the update (its
    // paths set aside) for Undo; an update is not taken back, so nothing is
    // offered that would bring back a box without its paths.
    PrepareUndo(kUndoNothing);
    if (altHeld && box->pictureRecord != kNoHandle)
        DerefHandleAs<PictureFileRecordHead>(box->pictureRecord)->flags |= kPictureRecordAltHeld;
    if (!contrastTable.empty() && box->content != kNoHandle) {
        const std::int32_t size = GetHandleSize(box->content);
        if (ResizeHandle(box->content, size + static_cast<std::int32_t>(contrastTable.size())))
            std::memcpy(DerefHandleAs<std::uint8_t>(box->content) + size, contrastTable.data(), contrastTable.size());
    }
    const Fixed newFactorH = holder ? GetPictureResolutionFactor(holder, false) : GetPictureResolutionFactor(box, false);
    const Fixed newFactorV = holder ? GetPictureResolutionFactor(holder, true) : GetPictureResolutionFactor(box, true);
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
    if (rewrap) InvalidateItemAndWrap(box, &oldArea, false);
    DisposeShapeRegion(&oldArea);
    return 0;
}

std::int16_t UpdatePictureLink(PictureBoxRecord* box, bool sameFile) {
    std::int16_t error = 0;
    if (!sameFile) {
        error = UpdatePictureFromFile(box);
    } else if (box && box->pictureRecord != kNoHandle) {
        // The record goes with the first update of its own box, so the file
        // is named from a copy.
        const PictureFileRecordHead head = GetPictureFileRecordHead(box->pictureRecord);
        const std::string path = GetPictureFileRecordPath(box->pictureRecord);
        ForEachDocumentPictureBox([&](PictureBoxRecord* other) {
            if (!LinksFile(other, head.volume, head.directory, path.c_str())) return true;
            error = UpdatePictureFromFile(other);
            return error == 0;
        });
    }
    ReflowChangedText(0);
    UpdateDocumentWindowNow();
    if (IsMeasurementsPaletteShown()) UpdateMeasurements(kMeasureCurrentItem);
    SetCursorById(kCursorIdArrow);
    return error;
}

void UpdateModifiedPictures(bool all) {
    // The boxes to update are chosen first: an update changes the statuses
    // of the other boxes of its file.
    std::vector<ItemRef> chosen;
    ForEachDocumentPictureBox([&](PictureBoxRecord* box) {
        if (box->pictureRecord == kNoHandle) return true;
        const std::int16_t status = GetPictureLinkStatus(box, false);
        if (status == kLinkModified || (all && status == kLinkOk)) chosen.push_back(RefOf(box));
        return true;
    });
    std::vector<std::string> doneFiles;
    for (const ItemRef ref : chosen) {
        PictureBoxRecord* box = AsPictureBox(ItemAt(ref));
        if (!box || box->pictureRecord == kNoHandle) continue;
        if (all || !IsPictureFileShared(box)) {
            UpdatePictureLink(box, false);
            continue;
        }
        const std::string path = GetPictureFileRecordPath(box->pictureRecord);
        if (std::find(doneFiles.begin(), doneFiles.end(), path) != doneFiles.end()) continue;
        doneFiles.push_back(path);
        UpdatePictureLink(box, true);
    }
}

bool HasMissingPictures() {
    bool missing = false;
    ForEachDocumentPictureBox([&](PictureBoxRecord* box) {
        if (box->pictureRecord == kNoHandle) return true;
        const std::int16_t status = GetPictureLinkStatus(box, true);
        missing = status == kLinkMissing || status == kLinkModified || status == kLinkWrongType;
        return !missing;
    });
    return missing;
}

bool IsPictureFileShared(PictureBoxRecord* box) {
    bool shared = false;
    ForEachDocumentPictureBox([&](PictureBoxRecord* other) {
        shared = other != box && LinksSameFile(box, other);
        return !shared;
    });
    return shared;
}

void RelinkSpreadPictures(SpreadRecord* spread, std::int16_t oldVolume, std::int32_t oldDirectory,
                          const char* oldPath, std::int16_t newVolume, std::int32_t newDirectory,
                          const char* newPath, std::uint32_t newType) {
    if (!oldPath || !newPath) return;
    // Either path may lie in a record that is rewritten here.
    const std::string source(oldPath), target(newPath);
    ForEachSpreadPictureBox(spread, [&](PictureBoxRecord* box) {
        if (!LinksFile(box, oldVolume, oldDirectory, source.c_str())) return;
        if (!SetPictureFileRecordPath(box->pictureRecord, target.c_str())) return;
        auto* head = DerefHandleAs<PictureFileRecordHead>(box->pictureRecord);
        head->volume = newVolume;
        head->directory = newDirectory;
        head->fileType = newType;
        if (CurrentDocument) MarkDocumentChangedNoPrompt();
    });
}

const char* GetPictureTypeText(std::uint32_t type) {
    auto* text = const_cast<char*>(GetSharedMeasurementText());
    if (type == kTypePhotoCd || type == 0) {
        GetIndexedString(text, kMeasurementTextSize, 500, type == 0 ? 436 : 179);
    } else {
        for (int i = 0; i < 4; ++i) text[i] = static_cast<char>(type >> (8 * i));
        text[4] = 0;
    }
    return text;
}

namespace {
std::vector<MissingPictureEntry> gMissingPictures;
}  // namespace

void ResetMissingPictureList() { gMissingPictures.clear(); }

void AddMissingPicture(PictureBoxRecord* box, std::int32_t page, std::int16_t status) {
    if (!box) return;
    MissingPictureEntry entry{box, page, status, 0, {}};
    if (box->pictureRecord) {
        entry.type = GetPictureFileRecordHead(box->pictureRecord).fileType;
        entry.name = GetPictureFileRecordPath(box->pictureRecord);
    }
    gMissingPictures.push_back(std::move(entry));
}

const std::vector<MissingPictureEntry>& GetMissingPictureList() { return gMissingPictures; }
