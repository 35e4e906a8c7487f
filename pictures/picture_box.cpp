#include "pictures/picture_box.h"
#include "pictures/pict_conversion.h"

#include "colour/blends.h"

#include "platform/offscreen.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "callbacks/callback_registry.h"
#include "geometry/paths/path_record.h"
#include "model/document.h"
#include "model/geometry_snapshot.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_invalidation.h"
#include "model/item_services.h"
#include "model/master_compare.h"
#include "model/memory_purge.h"
#include "model/picture_content_hooks.h"
#include "model/tagged_data.h"
#include "model/undo_recording.h"
#include "pictures/metafile_import.h"
#include "pictures/metafile_walk.h"
#include "pictures/picture_import.h"
#include "pictures/raster_source.h"
#include "platform/resource_manager.h"
#include "platform/transform.h"
#include "shell/tool_defaults.h"
#include "shell/tools.h"
#include "text/undo_record.h"

namespace {

constexpr std::int16_t kErrorMemoryFull = -108;
constexpr std::int16_t kCallbackPictureDisposed = 147;
constexpr std::uint32_t kTagSeparateFile = MakeTag("EFIx");
constexpr std::uint32_t kTagPictureLock = MakeTag("ZPLK");
constexpr std::uint32_t kTagPrintProxy = MakeTag("VZNP");
constexpr std::int16_t kInterfaceStrings = 500;
constexpr std::int16_t kStringNoDiskFile = 169;
constexpr std::int16_t kStringTranslationError = 294;

// The byte offsets of the cache words beside the screen preview.
constexpr std::size_t kPreviewFlagsOffset = 432;
constexpr std::size_t kPreviewWordOffset = 434;
constexpr std::size_t kClipScaleOffset = 428;

std::int16_t gFileErrorWord = 0;
ItemRef gLruHead = kNoItem;
Handle gRecentData = kNoHandle;

PictureBoxRecord* BoxAt(ItemRef ref) { return AsPictureBox(ItemAt(ref)); }

bool IsScratchItem(const PictureBoxRecord* box) { return box == static_cast<const ItemRecord*>(ToolScratchItem); }

bool HasContentTag(PictureBoxRecord* box, std::uint32_t tag) {
    return box->contentTaggedData != kNoHandle && HasTaggedData(TaggedItem(box), kTaggedContent, tag);
}

const ConvertedPictureHeader* HeaderOf(Handle data) {
    if (data == kNoHandle || GetHandleSize(data) < static_cast<std::int32_t>(sizeof(ConvertedPictureHeader))) return nullptr;
    return DerefHandleAs<const ConvertedPictureHeader>(data);
}

void CopyFrameFromData(PictureBoxRecord* box) {
    if (const ConvertedPictureHeader* h = HeaderOf(box->content))
        SetPictureFrameField(box, ShortRect{h->frameLeft, h->frameTop, h->frameRight, h->frameBottom});
}

bool HandlesEqualBytes(Handle a, Handle b) {
    const std::int32_t size = GetHandleSize(a);
    if (size != GetHandleSize(b) || size <= 0) return false;
    return std::memcmp(DerefHandle(a), DerefHandle(b), static_cast<std::size_t>(size)) == 0;
}

}  // namespace

bool RecomputeOlderMetafileFrame(Handle data) {
    constexpr std::uint16_t kDocumentFromOtherPlatform = 0x0200;
    if (!CurrentDocument || (CurrentDocument->documentFlags & kDocumentFromOtherPlatform) ||
        CurrentDocument->formatRevision >= 65)
        return false;
    const ConvertedPictureHeader* head = HeaderOf(data);
    if (!head || head->kind != kPictureKindMetafile) return false;
    const ShortRect before{head->frameLeft, head->frameTop, head->frameRight, head->frameBottom};
    SetupRasterSource(data, kRasterSourceDescribe, 0, nullptr);
    const RasterSourceState& state = GetRasterSourceState();
    const std::int16_t width = std::int16_t(state.frameRect[2] - state.frameRect[0]);
    const std::int16_t height = std::int16_t(state.frameRect[3] - state.frameRect[1]);
    if (width <= 0 || height <= 0) return false;
    auto* header = DerefHandleAs<ConvertedPictureHeader>(data);
    header->frameLeft = 0, header->frameTop = 0, header->frameRight = width, header->frameBottom = height;
    LimitMetafileFrame(data);
    head = HeaderOf(data);
    return !(before == ShortRect{head->frameLeft, head->frameTop, head->frameRight, head->frameBottom});
}

namespace {

// Another box on the list whose data in memory is this box's own.
PictureBoxRecord* FindIdenticalData(PictureBoxRecord* box) {
    if (HasContentTag(box, kTagSeparateFile) || box->pictureRecord == kNoHandle) return nullptr;
    // While a job prints, a box with a low-resolution print proxy reads its
    // own data.
    const std::int16_t mode = GetOutputMode();
    if (mode != 0 && mode != -1 && HasContentTag(box, kTagPrintProxy)) return nullptr;
    for (PictureBoxRecord* other = BoxAt(gLruHead); other; other = BoxAt(other->purgeNext)) {
        if (other == box) continue;
        if (HasContentTag(other, kTagSeparateFile)) continue;
        if (other->contentReference == 0 || other->content == kNoHandle || other->pictureRecord == kNoHandle) continue;
        if (other->pictureContentType != box->pictureContentType) continue;
        if (box->pictureSettings[picture_fields::kContrastKind] >= 3 ||
            other->pictureSettings[picture_fields::kContrastKind] >= 3)
            continue;
        if (!HandlesEqualBytes(other->pictureRecord, box->pictureRecord)) continue;
        if (GetPictureResolutionFactor(other, false) != GetPictureResolutionFactor(box, false) ||
            GetPictureResolutionFactor(other, true) != GetPictureResolutionFactor(box, true))
            continue;
        return other;
    }
    return nullptr;
}

void Unlink(PictureBoxRecord* box) {
    PictureBoxRecord* previous = BoxAt(box->purgePrevious);
    PictureBoxRecord* next = BoxAt(box->purgeNext);
    if (previous) previous->purgeNext = box->purgeNext;
    else if (gLruHead == RefOf(box)) gLruHead = box->purgeNext;
    if (next) next->purgePrevious = box->purgePrevious;
    box->purgeNext = box->purgePrevious = kNoItem;
}

bool HoldsAnything(const PictureBoxRecord* box) {
    return box->content != kNoHandle || box->renderOffscreen != 0 || box->clippingPath != kNoHandle ||
           box->visibleCaches[0] != 0 || box->visibleCaches[1] != 0 || box->visibleCaches[2] != 0;
}

void ReleaseContentDiskCopy(PictureBoxRecord* box) {
    FreeItemDiskCopy(box, kItemPictureData);
}

// The clipping type goes back to the box shape whenever it was one of the
// picture's; the runaround type only when a path of its own goes with it
// (Same As Clipping stays).
void DiscardPaths(PictureBoxRecord* box) {
    DisposeHandleAndClear(&box->clippingPath);
    FreeItemDiskCopy(box, kItemClippingPath);
    if (box->clippingType > 1) box->clippingType = 1;
    const bool hadRunaroundPath = box->runaroundPath != kNoHandle || box->runaroundReference != 0;
    DisposeHandleAndClear(&box->runaroundPath);
    FreeItemDiskCopy(box, kItemRunaroundPath);
    if (hadRunaroundPath && box->runaroundType > 1 && box->runaroundType != 7) box->runaroundType = 1;
}

// Geometry hands its change flags on; the picture drops what they make stale.
void InvalidateFromGeometry(ItemRecord* item, std::uint16_t flags) {
    if (PictureBoxRecord* box = AsPictureBox(item)) InvalidatePictureCaches(box, flags);
}

// The frame item geometry places the picture by: the record's bounds, which
// the resolution factors take to the picture's pixels, or the pixel frame
// of a picture without a file.
bool PictureFrameForGeometry(ItemRecord* item, FixedRect* out) {
    *out = {0, 0, 0, 0};
    PictureBoxRecord* box = AsPictureBox(item);
    if (!box || (box->content == kNoHandle && box->contentReference == 0 && box->pictureRecord == kNoHandle)) return false;
    if (box->pictureRecord != kNoHandle) {
        const PictureFileRecordHead head = GetPictureFileRecordHead(box->pictureRecord);
        *out = {0, 0, head.boundsBottom - head.boundsTop, head.boundsRight - head.boundsLeft};
        return true;
    }
    const ShortRect frame = GetPictureFrameField(box);
    *out = {0, 0, IntToFixed(frame.bottom - frame.top), IntToFixed(frame.right - frame.left)};
    return true;
}

}  // namespace

// --- The record -------------------------------------------------------------------

Handle NewPictureFileRecord(const PictureFileRecordHead& head, const char* path) {
    const std::size_t length = path ? std::strlen(path) : 0;
    Handle record = AllocateHandle(static_cast<std::int32_t>(sizeof head + length + 1));
    if (record == kNoHandle) return kNoHandle;
    auto* bytes = DerefHandleAs<std::uint8_t>(record);
    std::memcpy(bytes, &head, sizeof head);
    if (length) std::memcpy(bytes + sizeof head, path, length);
    bytes[sizeof head + length] = 0;
    return record;
}

PictureFileRecordHead GetPictureFileRecordHead(Handle record) {
    PictureFileRecordHead head{};
    if (record != kNoHandle && GetHandleSize(record) >= static_cast<std::int32_t>(sizeof head))
        std::memcpy(&head, DerefHandle(record), sizeof head);
    return head;
}

const char* GetPictureFileRecordPath(Handle record) {
    const std::int32_t size = record == kNoHandle ? 0 : GetHandleSize(record);
    if (size <= static_cast<std::int32_t>(sizeof(PictureFileRecordHead))) return "";
    const char* path = DerefHandleAs<const char>(record) + sizeof(PictureFileRecordHead);
    // A record read from a damaged file may lack its terminating zero.
    if (!std::memchr(path, 0, static_cast<std::size_t>(size) - sizeof(PictureFileRecordHead))) return "";
    return path;
}

bool SetPictureFileRecordPath(Handle record, const char* path) {
    const std::size_t length = std::strlen(path);
    const std::string copy(path, length);  // the path may lie in the record itself
    if (!ResizeHandle(record, static_cast<std::int32_t>(sizeof(PictureFileRecordHead) + length + 1))) return false;
    std::memcpy(DerefHandleAs<char>(record) + sizeof(PictureFileRecordHead), copy.c_str(), length + 1);
    return true;
}

// --- Fields -----------------------------------------------------------------------

namespace {
bool IsEmptyFrame(const ShortRect& r) { return r.right <= r.left || r.bottom <= r.top; }
bool IsUnknownFrameMarker(const ShortRect& r) { return r.right == kUnknownPictureFrame.right && IsEmptyFrame(r); }
}  // namespace

bool GetPicturePixelFrame(PictureBoxRecord* box, ShortRect* out) {
    ShortRect frame = GetPictureFrameField(box);
    if (box->content == kNoHandle && box->contentReference == 0) {
        // Without data the cached frame only stands for a copy being dragged
        // or a picture whose data is held on purpose.
        const bool trusted = (IsScratchItem(box) && !IsEmptyFrame(frame)) || (PreviewFlags(box) & kPreviewKept);
        *out = trusted ? frame : ShortRect{0, 0, 0, 0};
        return trusted;
    }
    if (IsEmptyFrame(frame) && !IsUnknownFrameMarker(frame)) {
        if (const ConvertedPictureHeader* h = HeaderOf(box->content))
            frame = ShortRect{h->frameLeft, h->frameTop, h->frameRight, h->frameBottom};
        if (IsEmptyFrame(frame) && box->contentReference != 0) {
            // Only the headers are read: the data itself may be large and
            // stays purged.
            std::uint8_t head[102] = {};
            if (ReadItemDiskCopyPrefix(box, kItemPictureData, head, sizeof head) >=
                static_cast<std::int32_t>(sizeof(ConvertedPictureHeader))) {
                ConvertedPictureHeader h;
                std::memcpy(&h, head, sizeof h);
                frame = ShortRect{h.frameLeft, h.frameTop, h.frameRight, h.frameBottom};
            }
            // Not asked again: the marker stands for a frame that cannot be known.
            if (IsEmptyFrame(frame)) frame = kUnknownPictureFrame;
        }
        SetPictureFrameField(box, frame);
    }
    *out = frame;
    return true;
}

std::uint16_t& PreviewFlags(PictureBoxRecord* box) {
    return *reinterpret_cast<std::uint16_t*>(reinterpret_cast<std::uint8_t*>(box) + kPreviewFlagsOffset);
}
std::uint16_t& PreviewWord(PictureBoxRecord* box) {
    return *reinterpret_cast<std::uint16_t*>(reinterpret_cast<std::uint8_t*>(box) + kPreviewWordOffset);
}
Fixed& ClipCacheScale(PictureBoxRecord* box) {
    return *reinterpret_cast<Fixed*>(reinterpret_cast<std::uint8_t*>(box) + kClipScaleOffset);
}

FixedRect GetPictureBounds100(PictureBoxRecord* box) {
    if (box->pictureRecord != kNoHandle) {
        const PictureFileRecordHead head = GetPictureFileRecordHead(box->pictureRecord);
        return {0, 0, head.boundsBottom - head.boundsTop, head.boundsRight - head.boundsLeft};
    }
    const ShortRect frame = GetPictureFrameField(box);
    const Fixed factor = GetPictureResolutionFactor(box, false);
    return {0, 0, FixedDivide(IntToFixed(frame.bottom - frame.top), factor),
            FixedDivide(IntToFixed(frame.right - frame.left), factor)};
}

// --- The purge list ----------------------------------------------------------------

std::int16_t GetPictureFileErrorWord() { return gFileErrorWord; }
void SetPictureFileErrorWord(std::int16_t error) { gFileErrorWord = error; }
Handle GetRecentPictureData() { return gRecentData; }
PictureBoxRecord* GetPictureLruHead() { return BoxAt(gLruHead); }

bool IsOnPictureLru(const PictureBoxRecord* box) {
    for (PictureBoxRecord* cursor = BoxAt(gLruHead); cursor; cursor = BoxAt(cursor->purgeNext))
        if (cursor == box) return true;
    return false;
}

void MarkPictureRecentlyUsed(PictureBoxRecord* box) {
    // A blend's temporary picture box is no pool record: it never joins the list.
    if (!box || IsScratchItem(box) || IsBlendPictureBox(box)) return;
    const ItemRef ref = RefOf(box);
    if (gLruHead != ref) {
        if (IsOnPictureLru(box)) Unlink(box);
        box->purgePrevious = kNoItem;
        box->purgeNext = gLruHead;
        if (PictureBoxRecord* head = BoxAt(gLruHead)) head->purgePrevious = ref;
        gLruHead = ref;
    }
    gRecentData = box->content;
}

void RemoveFromPictureLru(PictureBoxRecord* box) {
    if (!box || !IsOnPictureLru(box) || HoldsAnything(box)) return;
    Unlink(box);
}

std::int16_t ClearRecentPictureMark() {
    gRecentData = kNoHandle;
    return 0;
}

std::int16_t LoadPictureData(PictureBoxRecord* box, std::int32_t) {
    gFileErrorWord = 0;
    if (!box) return 0;
    if (box->content != kNoHandle) {
        MarkPictureRecentlyUsed(box);
    } else if (box->contentReference != 0) {
        if (PictureBoxRecord* giver = FindIdenticalData(box)) {
            box->content = giver->content;
            giver->content = kNoHandle;
            MarkPictureRecentlyUsed(box);
            RemoveFromPictureLru(giver);
            CopyFrameFromData(box);
            return 0;
        }
        ClearRecentPictureMark();
        // From the scratch file or from the document's own file.
        // A failed read answers the error it left; no data without one is
        // a failed allocation.
        std::int16_t readError = 0;
        box->content = ReadItemDiskCopy(box, kItemPictureData, &readError);
        if (box->content == kNoHandle) gFileErrorWord = readError != 0 ? readError : kErrorMemoryFull;
        if (box->content != kNoHandle) {
            RecomputeOlderMetafileFrame(box->content);
            MarkPictureRecentlyUsed(box);
        }
    }
    gRecentData = box->content;
    if (box->content != kNoHandle) CopyFrameFromData(box);
    return gFileErrorWord;
}

namespace {

// What stands in for picture data that cannot be converted.
void PutTranslationErrorPlaceholder(PictureBoxRecord* box) {
    ShortRect rect{0, 0, 200, 200};
    std::string label2 = GetIndexedString(kInterfaceStrings, kStringNoDiskFile);
    if (box->pictureRecord != kNoHandle) {
        const PictureFileRecordHead head = GetPictureFileRecordHead(box->pictureRecord);
        // Whole points; the bounds come from the file, so a damaged record
        // gives an empty or the largest placeholder, never an overflow.
        auto points = [](Fixed from, Fixed to, Fixed factor) {
            const double size = (static_cast<double>(to) - from) / 65536.0 * (factor / 65536.0);
            return static_cast<std::int16_t>(std::clamp(std::floor(size + 0.5), 0.0, 32767.0));
        };
        rect.right = points(head.boundsLeft, head.boundsRight, GetPictureResolutionFactor(box, false));
        rect.bottom = points(head.boundsTop, head.boundsBottom, GetPictureResolutionFactor(box, true));
        label2 = GetPictureFileRecordPath(box->pictureRecord);
    }
    const std::string label1 = GetIndexedString(kInterfaceStrings, kStringTranslationError);
    box->content = MakePlaceholderPicture(rect, label1.c_str(), label2.c_str());
    // A custom contrast's table was appended to the data it replaces.
    if (box->pictureSettings[picture_fields::kContrastKind] == 3) box->pictureSettings[picture_fields::kContrastKind] = 0;
}

}  // namespace

void ReplaceForeignPictureData(PictureBoxRecord* box) {
    if (!box) return;
    if (gRecentData == box->content) ClearRecentPictureMark();
    // A custom contrast's table follows the picture and is carried over as it is.
    std::uint16_t trailing = 0;
    if (box->pictureSettings[picture_fields::kContrastKind] == 3) trailing = box->pictureContentType == 3 ? 1024 : 256;
    Handle converted = kNoHandle;
    if (box->content != kNoHandle) converted = ConvertPictHandle(box->content, 1, trailing);
    box->content = converted;
    if (box->content == kNoHandle) PutTranslationErrorPlaceholder(box);
    if (box->content != kNoHandle && box->pictureContentType == 2)
        DerefHandleAs<ConvertedPictureHeader>(box->content)->flags |= 0x0004;
    // The memory copy no longer matches the file's.
    box->contentReference = 0;
    if (box->content != kNoHandle) CopyFrameFromData(box);
}

// --- Caches ------------------------------------------------------------------------

void DisposeScreenPreview(PictureBoxRecord* box) {
    if (box->renderOffscreen != 0) {
        Handle preview = box->renderOffscreen;
        // A preview is an offscreen buffer, which owns its bitmap.
        if (GetHandleSize(preview) >= std::int32_t(sizeof(OffscreenBuffer))) DisposeOffscreenBuffer(preview);
        else FreeHandle(preview);
        box->renderOffscreen = 0;
    }
    PreviewFlags(box) &= static_cast<std::uint16_t>(~(kPreviewLevelMask | kPreviewCoarser));
}

namespace {
bool PreviewHasMask(Handle preview) {
    if (GetHandleSize(preview) < std::int32_t(sizeof(OffscreenBuffer))) return false;
    const auto* buffer = DerefHandleAs<const OffscreenBuffer>(preview);
    return (buffer->format & kFormatMaskSlot) && buffer->maskPointer;
}
}  // namespace

void InvalidatePictureCaches(PictureBoxRecord* box, std::uint16_t flags) {
    if (!box) {
        for (PictureBoxRecord* cursor = BoxAt(gLruHead); cursor;) {
            PictureBoxRecord* next = BoxAt(cursor->purgeNext);
            InvalidatePictureCaches(cursor, flags);
            cursor = next;
        }
        return;
    }
    if (flags & 0x218D) FreePictureRenderCache(box);
    if (flags & 0x218C) box->cacheFlags &= static_cast<std::uint16_t>(~kCacheContentTransform);
    if (flags & kPictureChangeRunaround) FreeRunaroundCache(box);
    if (box->renderOffscreen == 0) return;
    const std::uint16_t pixelClass = (PreviewFlags(box) & kPreviewClassMask) >> 4;
    bool dispose = (flags & 0x2109) != 0;
    if (!dispose) {
        if (pixelClass == 1) dispose = false;
        else if (pixelClass == 2) dispose = (flags & 0x1012) != 0;
        // A masked preview keeps its colours: only the document's change it.
        else dispose = (flags & 0x1000) || ((flags & 0x10) && !PreviewHasMask(box->renderOffscreen));
    }
    if (dispose) DisposeScreenPreview(box);
}

void DisposePictureContent(PictureBoxRecord* box) {
    if (!box) return;
    struct {
        std::uint32_t callback, zero;
        PictureBoxRecord* box;
    } record{kCallbackPictureDisposed, 0, box};
    DispatchModuleCallback(kTargetEveryone, kCallbackPictureDisposed, &record);
    ReleaseContentDiskCopy(box);
    InvalidatePictureCaches(box, kPictureReplaced);
    DisposeScreenPreview(box);
    if (gRecentData == box->content) ClearRecentPictureMark();
    DisposeHandleAndClear(&box->content);
    DiscardPaths(box);
    ClearRecentPictureMark();
    RemoveFromPictureLru(box);
    if (IsOnPictureLru(box)) Unlink(box);
    PreviewFlags(box) &= static_cast<std::uint16_t>(~(kPreviewClassValid | kPreviewClassMask));
    SetPictureFrameField(box, ShortRect{0, 0, 0, 0});
    DisposeHandleAndClear(&box->pictureRecord);
    DisposeHandleAndClear(&box->contentTaggedData);
}

void ResetPictureFieldsForImport(PictureBoxRecord* box) {
    using namespace picture_fields;
    box->contentReference = 0;
    box->cacheFlags &= static_cast<std::uint16_t>(~kCacheContentTransform);
    std::memset(box->pictureSettings + kContrastKind, 0, 4);
    SetPictureField(box, kScreenAngle, IntToFixed(45));
    SetPictureField(box, kScreenFrequency, IntToFixed(60));
    box->pictureFlags = static_cast<std::uint16_t>((box->pictureFlags & ~0x9B00) | 0x00FE);
    box->pictureContentType = 0;
    SetPictureField(box, kShade, kFixedOne);
    SetPictureColor(box, 1);
    PreviewFlags(box) &= static_cast<std::uint16_t>(~kPreviewClassValid);
    PreviewWord(box) = 0;
}

bool RunaroundFollowsNewPicture(const PictureBoxRecord* box) {
    return box && (box->runaroundFlags & 0x01) && box->runaroundType > 1 &&
           (box->runaroundPath != kNoHandle || box->runaroundReference != 0);
}

bool MapRunaroundPath(PictureBoxRecord* box, bool intoPicture) {
    if (!box) return false;
    const Handle path = ReloadItemDataForChange(box, kItemRunaroundPath);
    if (path == kNoHandle) return false;
    // Picture coordinates to content coordinates: the picture transform,
    // back out of the item's own transform, less the content area's corner.
    FixedRect content;
    GetBoxContentRect(box, &content, false);
    TransformRecord toContent, picture, move;
    SetIdentityTransform(&picture);
    if (const TransformRecord* t = GetPictureTransform(box)) picture = *t;
    ConcatTransforms(&picture, GetItemInverseTransform(box), &toContent);
    ConcatTransforms(&toContent, MakeTranslateTransform(-content.left, -content.top, &move), &toContent);
    if (intoPicture) {
        TransformRecord back;
        if (!InvertTransform(&toContent, &back)) return false;
        toContent = back;
    }
    TransformPath(path, &toContent);
    box->runaroundPath = path;
    FreeRunaroundCache(box);
    return true;
}

void ClearPictureFromBox(PictureBoxRecord* box) {
    using namespace picture_fields;
    if (!box) return;
    const std::uint8_t oldRunaround = box->runaroundType;
    InvalidateItem(box, 0, false);
    // A picture whose data cannot be read is no picture an Undo could put
    // back: the step being recorded goes.
    if (LoadPictureData(box, 0) != 0) PrepareUndo(kUndoNothing);
    // Documents before version 10 keep a Non-White Areas runaround path
    // drawn for the box across a change of picture: it goes into the box's
    // content coordinates, where the next picture's placement takes it up.
    const bool keepOldRunaround = CurrentDocument && CurrentDocument->settings.documentVersion < 10 &&
                                  oldRunaround == 5 && (box->runaroundFlags & 0x01);
    if (keepOldRunaround && MapRunaroundPath(box, false)) {
        DisposeHandleAndClear(&box->clippingPath);
        FreeItemDiskCopy(box, kItemClippingPath);
        if (box->clippingType > 1) box->clippingType = 1;
    } else {
        DiscardPaths(box);
    }
    const bool hadContent = box->content != kNoHandle;
    DisposeScreenPreview(box);
    if (gRecentData == box->content) ClearRecentPictureMark();
    // The data, the file record and the content tagged data go to the undo
    // slots. Only the pending step of this very box takes them: the slots of
    // another box's step hold the picture its Undo puts back.
    const bool forUndo = UndoState.undoItem == box && UndoState.itemCopy != kNoHandle;
    Handle* owned[3] = {&box->content, &box->pictureRecord, &box->contentTaggedData};
    for (int i = 0; i < 3; i++) {
        if (!forUndo) {
            DisposeHandleAndClear(owned[i]);
            continue;
        }
        DisposeHandleAndClear(&UndoState.contentSlots[i]);
        UndoState.contentSlots[i] = std::exchange(*owned[i], kNoHandle);
    }
    ReleaseContentDiskCopy(box);
    InvalidatePictureCaches(box, kPictureReplaced);
    if (hadContent) ClearRecentPictureMark();
    RemoveFromPictureLru(box);
    SetPictureField(box, kResolutionH, kFixedOne);
    SetPictureField(box, kResolutionV, kFixedOne);
    SetPictureFrameField(box, ShortRect{0, 0, 0, 0});
    // The placement, clipping and (for a runaround that followed the
    // picture) runaround of an empty box are those the picture box tool of
    // the box's shape gives a new box.
    auto* defaults = static_cast<PictureBoxRecord*>(
        GetToolDefaultsRecord(GetToolForItemShape(kItemPictureBox, box->shape)));
    if (defaults && defaults->kind != kItemPictureBox) {
        FreePointer(defaults);
        defaults = nullptr;
    }
    if (defaults) {
        for (const int field : {kScaleH, kScaleV, kOffsetH, kOffsetV, kAngle, kSkew})
            SetPictureField(box, field, GetPictureField(defaults, field));
        if (oldRunaround > 1 && !keepOldRunaround) {
            box->runaroundType = defaults->runaroundType;
            std::memcpy(box->runaroundBytes, defaults->runaroundBytes, sizeof box->runaroundBytes);
            box->runaroundFlags = defaults->runaroundFlags;
            box->runaroundModuleIndex = defaults->runaroundModuleIndex;
            box->runaroundWord = defaults->runaroundWord;
            std::memcpy(box->runaroundOutsets, defaults->runaroundOutsets, sizeof box->runaroundOutsets);
            box->runaroundWord2 = defaults->runaroundWord2;
            box->runaroundLong = defaults->runaroundLong;
        }
        box->clippingType = defaults->clippingType;
        box->clipOptions = defaults->clipOptions;
        box->clipInnerEdges = defaults->clipInnerEdges;
        box->clipInvert = defaults->clipInvert;
        std::memcpy(box->clipOutsets, defaults->clipOutsets, sizeof box->clipOutsets);
        FreePointer(defaults);
    } else {
        SetPictureField(box, kScaleH, kFixedOne);
        SetPictureField(box, kScaleV, kFixedOne);
        SetPictureField(box, kOffsetH, 0);
        SetPictureField(box, kOffsetV, 0);
        SetPictureField(box, kAngle, 0);
        SetPictureField(box, kSkew, 0);
    }
    std::memset(box->pictureSettings + kContrastKind, 0, 4);
    SetPictureField(box, kScreenAngle, IntToFixed(45));
    SetPictureField(box, kScreenFrequency, IntToFixed(60));
    box->pictureFlags = static_cast<std::uint16_t>((box->pictureFlags & ~0x9200) | 0x00FF);
    box->pictureContentType = 0;
    box->pictureStorageKind = 0;
    SetPictureField(box, kShade, kFixedOne);
    SetPictureColor(box, 1);
    PreviewFlags(box) &= static_cast<std::uint16_t>(~kPreviewClassValid);
    PreviewWord(box) = 0;
    box->itemFlags &= static_cast<std::uint16_t>(~(kItemFlipHorizontal | kItemFlipVertical));
    box->cacheFlags &= static_cast<std::uint16_t>(~kCacheContentTransform);
    // A master item's copy no longer shows its master's picture.
    if (box->masterItemNumber != 0) box->cacheFlags &= static_cast<std::uint16_t>(~kMarkPictureKnownEqual);
    FreeRunaroundCache(box);
    FreePictureRenderCache(box);
    if (CurrentDocument) MarkDocumentChangedNoPrompt();
}

bool IsPictureLocked(ItemRecord* item) {
    PictureBoxRecord* box = AsPictureBox(item);
    return box && HasContentTag(box, kTagPictureLock);
}

bool IsColoredPicture(PictureBoxRecord* box) {
    return box && (box->pictureFlags & kPictureColorizeGrey) && GetPictureColorClass(box) >= 2;
}

std::uint16_t GetPictureColorClass(PictureBoxRecord* box) {
    std::uint16_t& flags = PreviewFlags(box);
    if (!(flags & kPreviewClassValid)) {
        flags |= kPreviewClassValid;
        flags &= static_cast<std::uint16_t>(~kPreviewClassMask);
        // The class byte is read with the spare byte after it: a class of 0
        // beside a set spare byte stands as placed and the data is not loaded.
        const std::uint16_t stored =
            static_cast<std::uint16_t>(box->pictureContentType | box->pictureStorageKind << 8);
        std::uint16_t pixelClass = stored & 7;
        if (stored == 0) {
            // Not classified when it was placed: the data's own headers say
            // what its pixels are (none for a box without data).
            LoadPictureData(box, 0);
            if (box->content != kNoHandle) {
                SetupRasterSource(box->content, kRasterSourceDescribe, 0, nullptr);
                pixelClass = GetRasterSourceState().colorClass & 7;
            }
        }
        flags |= static_cast<std::uint16_t>(pixelClass << 4);
    }
    return static_cast<std::uint16_t>((flags & kPreviewClassMask) >> 4);
}

void RefreshPictureColorClass(PictureBoxRecord* box) {
    if (!box) return;
    // The class is worked out again from the data itself, purged or not;
    // a box without data keeps what it has.
    LoadPictureData(box, 0);
    if (box->content == kNoHandle) return;
    SetupRasterSource(box->content, kRasterSourceReset, 0, nullptr);
    SetupRasterSource(box->content, kRasterSourceDescribe, 0, nullptr);
    const std::uint16_t pixelClass = GetRasterSourceState().colorClass & 7;
    PreviewWord(box) = 0;
    std::uint16_t& flags = PreviewFlags(box);
    flags = static_cast<std::uint16_t>((flags & ~kPreviewClassMask) | kPreviewClassValid | (pixelClass << 4));
    // The data of an EPS picture, or of a picture a module reads, is only
    // its preview: unless the picture is a raster one its class stays as
    // it was placed.
    if (box->pictureRecord != kNoHandle) {
        const PictureFileRecordHead head = GetPictureFileRecordHead(box->pictureRecord);
        const bool previewOnly = head.fileType == kPictureTypeEpsf || head.fileType == kPictureTypeEpsp ||
                                 IsImportFilterEnabled(head.fileType);
        if (previewOnly && !(head.flags & kPictureRecordRaster)) return;
    }
    box->pictureContentType = static_cast<std::uint8_t>(pixelClass);
}

void InstallPictureBoxHooks() {
    ItemGeometryHooks& hooks = GetItemGeometryHooks();
    hooks.invalidatePictureCaches = InvalidateFromGeometry;
    hooks.pictureDataFrame = PictureFrameForGeometry;
}

FixedRect GetPictureLocalRect(PictureBoxRecord* box) {
    FixedRect frame{};
    if (!PictureFrameForGeometry(box, &frame)) return frame;
    if (box->pictureRecord != kNoHandle) {
        frame.right = FixedMultiply(frame.right, GetPictureResolutionFactor(box, false));
        frame.bottom = FixedMultiply(frame.bottom, GetPictureResolutionFactor(box, true));
    }
    return frame;
}

namespace {
// Items are disposed of and copied with their pictures from the first item
// made: the model's table is filled as the program loads.
bool InstallPictureContentHooks() {
    PictureContentHooks hooks;
    hooks.loadPictureData = [](PictureBoxRecord* box) { return LoadPictureData(box, 0); };
    hooks.disposePictureContent = DisposePictureContent;
    SetPictureContentHooks(hooks);
    return true;
}
[[maybe_unused]] const bool PictureContentHooksInstalled = InstallPictureContentHooks();
}  // namespace
