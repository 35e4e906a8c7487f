#include "print/picture_proxies.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "colour/print_settings.h"
#include "model/item_bounds.h"
#include "model/memory_purge.h"
#include "model/picture_fields.h"
#include "model/tagged_data.h"
#include "pictures/picture_box.h"
#include "pictures/picture_clip.h"
#include "pictures/picture_file.h"
#include "pictures/picture_placement.h"
#include "pictures/raster_print_proxy.h"
#include "platform/graphics_port.h"
#include "ui/filter_registry.h"

namespace {

constexpr std::uint32_t kProxyTag = MakeTag("VZNP");
constexpr std::uint16_t kSuppressPrintout = 0x0010;
constexpr std::uint32_t kOutputNormal = 1;
constexpr std::int32_t kBoundsOffset = 10;  // in the picture file record
constexpr std::uint16_t kCachedRendering = 0x0008;
constexpr std::uint16_t kCachedRenderings = 0x0004 | 0x0008 | 0x0010;

bool gInUse = false;
std::uint32_t gReaderValues[2] = {0, 0};
// The boxes that carry a proxy now, in the order made.
std::vector<ItemRecord*> gProxied;

bool ReadRecord(ItemRecord* item, PictureProxyRecord* record) {
    return ReadTaggedData(TaggedItem(item), kTaggedItem, kProxyTag, record, sizeof *record) ==
           std::int32_t(sizeof *record);
}
bool StoreRecord(ItemRecord* item, const PictureProxyRecord& record) {
    const Handle copy = AllocateHandle(sizeof record);
    if (copy == kNoHandle) return false;
    std::memcpy(DerefHandle(copy), &record, sizeof record);
    const bool stored = SetTaggedData(TaggedItem(item), kTaggedItem, kProxyTag, copy) == kTaggedDone;
    FreeHandle(copy);
    return stored;
}

void ReadBounds(const PictureBoxRecord* box, std::uint32_t out[4]) {
    if (box->pictureRecord != kNoHandle && GetHandleSize(box->pictureRecord) >= kBoundsOffset + 16)
        std::memcpy(out, DerefHandleAs<const std::uint8_t>(box->pictureRecord) + kBoundsOffset, 16);
}
void WriteBounds(PictureBoxRecord* box, const std::uint32_t in[4]) {
    if (box->pictureRecord != kNoHandle && GetHandleSize(box->pictureRecord) >= kBoundsOffset + 16)
        std::memcpy(DerefHandleAs<std::uint8_t>(box->pictureRecord) + kBoundsOffset, in, 16);
}
void ReadFrame(const PictureBoxRecord* box, std::uint32_t out[2]) {
    std::memcpy(out, box->pictureSettings + picture_fields::kFrame, 8);
}
void WriteFrame(PictureBoxRecord* box, const std::uint32_t in[2]) {
    std::memcpy(box->pictureSettings + picture_fields::kFrame, in, 8);
}

// a x b / c, held within the 32-bit range.
Fixed ScaleKeepingSize(Fixed scale, Fixed oldFactor, Fixed newFactor) {
    if (newFactor == 0) return scale;
    const std::int64_t v = std::int64_t(scale) * std::int64_t(oldFactor) / std::int64_t(newFactor);
    return Fixed(std::clamp<std::int64_t>(v, std::numeric_limits<Fixed>::min(), std::numeric_limits<Fixed>::max()));
}

// The geometry the record saved and the item's present one change places.
void Exchange(PictureBoxRecord* box, PictureProxyRecord* record) {
    std::uint32_t frame[2], bounds[4] = {};
    ReadFrame(box, frame);
    ReadBounds(box, bounds);
    const std::uint32_t scale[2] = {std::uint32_t(GetPictureField(box, picture_fields::kScaleH)),
                                    std::uint32_t(GetPictureField(box, picture_fields::kScaleV))};
    const std::uint32_t resolution[2] = {std::uint32_t(GetPictureField(box, picture_fields::kResolutionH)),
                                         std::uint32_t(GetPictureField(box, picture_fields::kResolutionV))};
    WriteFrame(box, record->savedDataRect);
    WriteBounds(box, record->savedBounds);
    SetPictureField(box, picture_fields::kScaleH, Fixed(record->savedScale[0]));
    SetPictureField(box, picture_fields::kScaleV, Fixed(record->savedScale[1]));
    SetPictureField(box, picture_fields::kResolutionH, Fixed(record->savedResolution[0]));
    SetPictureField(box, picture_fields::kResolutionV, Fixed(record->savedResolution[1]));
    std::memcpy(record->savedDataRect, frame, sizeof frame);
    std::memcpy(record->savedBounds, bounds, sizeof bounds);
    std::memcpy(record->savedScale, scale, sizeof scale);
    std::memcpy(record->savedResolution, resolution, sizeof resolution);
}

bool ProxyWanted(ItemRecord* item) {
    PictureBoxRecord* box = AsPictureBox(item);
    if (!box || (item->flags & kSuppressPrintout) || box->pictureRecord == kNoHandle) return false;
    const PrintSettingsRecord* s = PrintSettings();
    if (!s || ((s->jobFlags & kJobOutputMask) >> 22) != kOutputNormal) return false;
    const std::uint32_t type = GetPictureFileRecordHead(box->pictureRecord).fileType;
    if (type == kPictureTypeTiff) return true;
    const FileTypeList& filters = PictureImportFilterList();
    for (std::int32_t i = 0; i < filters.Count(); ++i)
        if (const FileTypeFilterEntry* entry = filters.At(i); entry && entry->mainType == type) return true;
    return false;
}

std::int32_t PortResolution() {
    const GraphicsPort* port = CurrentPort();
    const std::int32_t dpi = port && port->pixelMap ? (port->pixelMap->hResolution + 0x8000) >> 16 : 0;
    return dpi > 0 ? dpi : 72;
}

}  // namespace

bool PictureProxyInUse() { return gInUse; }

bool MakePictureProxy(ItemRecord* item, std::int32_t deviceResolution) {
    PictureBoxRecord* box = AsPictureBox(item);
    if (!box) return false;
    PictureProxyRecord record{};
    // The full picture's data goes to its disk copy (made now when it has
    // none) and leaves memory while the proxy stands in for it.
    if (box->content != kNoHandle) {
        if (box->contentReference == 0 && PurgeItemData(item, kItemPictureData) != 0) return false;
        if (box->contentReference == 0) return false;
        FreeHandle(box->content);
        box->content = kNoHandle;
    }
    record.savedContentRef = std::uint32_t(box->contentReference);
    box->contentReference = 0;
    Fixed factorH = 0, factorV = 0;
    Handle data = kNoHandle;
    std::int16_t origin[2] = {0, 0}, size[2] = {0, 0};
    if (BuildPrintProxy(box, deviceResolution, &factorH, &factorV, &data, origin, size) != 0 || data == kNoHandle ||
        GetHandleSize(data) < std::int32_t(sizeof(ConvertedPictureHeader))) {
        if (data != kNoHandle) FreeHandle(data);
        box->contentReference = std::int32_t(record.savedContentRef);
        return false;
    }
    record.readerValue1 = std::uint32_t(std::uint16_t(origin[0]));
    record.readerValue2 = std::uint32_t(std::uint16_t(origin[1]));
    ReadFrame(box, record.savedDataRect);
    ReadBounds(box, record.savedBounds);
    const Fixed scaleH = GetPictureField(box, picture_fields::kScaleH), scaleV = GetPictureField(box, picture_fields::kScaleV);
    const Fixed oldH = GetPictureField(box, picture_fields::kResolutionH);
    const Fixed oldV = GetPictureField(box, picture_fields::kResolutionV);
    record.savedScale[0] = std::uint32_t(scaleH), record.savedScale[1] = std::uint32_t(scaleV);
    record.savedResolution[0] = std::uint32_t(oldH), record.savedResolution[1] = std::uint32_t(oldV);
    if (!StoreRecord(item, record)) {
        FreeHandle(data);
        box->contentReference = std::int32_t(record.savedContentRef);
        return false;
    }
    gProxied.push_back(item);
    // The clipping and runaround paths keep the picture's own units.
    SetPicturePathFactors(item, oldH, oldV);
    // The proxy in its place, printed at the picture's size.
    ConvertedPictureHeader header{};
    std::memcpy(&header, DerefHandle(data), sizeof header);
    box->content = data;
    const std::int16_t frame[4] = {header.frameLeft, header.frameTop, header.frameRight, header.frameBottom};
    std::memcpy(box->pictureSettings + picture_fields::kFrame, frame, sizeof frame);
    SetPictureField(box, picture_fields::kResolutionH, factorH);
    SetPictureField(box, picture_fields::kResolutionV, factorV);
    SetPictureField(box, picture_fields::kScaleH, ScaleKeepingSize(scaleH, oldH, factorH));
    SetPictureField(box, picture_fields::kScaleV, ScaleKeepingSize(scaleV, oldV, factorV));
    // The record's bounds are the whole picture's, in points at 100 %: the
    // reduced picture's pixels over the new factor. The picture transform
    // turns the picture about their middle and bounds times factor times
    // scale is the size a turned picture is drawn at, so both stay what
    // they were, however little of the picture the proxy holds.
    const auto points = [](std::int16_t pixels, Fixed factor) {
        return std::uint32_t(factor > 0 ? FixedDivide(IntToFixed(pixels), factor) : IntToFixed(pixels));
    };
    const std::uint32_t bounds[4] = {0, 0, points(size[1], factorV), points(size[0], factorH)};
    WriteBounds(box, bounds);
    box->cacheFlags &= std::uint16_t(~kCachedRendering);
    return true;
}

void UsePictureProxy(ItemRecord* item) {
    if (!ProxyWanted(item)) return;
    if (!HasTaggedData(TaggedItem(item), kTaggedItem, kProxyTag)) MakePictureProxy(item, PortResolution());
    PictureProxyRecord record{};
    if (!ReadRecord(item, &record)) return;
    gInUse = true;
    gReaderValues[0] = record.readerValue1;
    gReaderValues[1] = record.readerValue2;
    SetPictureProxyPrinting(true, std::int32_t(record.readerValue1), std::int32_t(record.readerValue2));
}

void EndPictureProxy(ItemRecord* item, const ShortRect* clip) {
    if (!gInUse) return;
    gInUse = false;
    SetPictureProxyPrinting(false, 0, 0);
    ShortRect screen{};
    GetItemScreenRect(item, &screen, false, 0);
    const bool whole = !clip || (screen.left >= clip->left && screen.top >= clip->top && screen.right <= clip->right &&
                                 screen.bottom <= clip->bottom);
    if (whole) RestorePictureFromProxy(item);
}

void RestorePictureFromProxy(ItemRecord* item) {
    SetPicturePathFactors(item, 0, 0);
    PictureBoxRecord* box = AsPictureBox(item);
    PictureProxyRecord record{};
    if (!box || !ReadRecord(item, &record)) return;
    SetTaggedData(TaggedItem(item), kTaggedItem, kProxyTag, kNoHandle);
    gProxied.erase(std::remove(gProxied.begin(), gProxied.end(), item), gProxied.end());
    // The proxy's data is the printing's own: it never reached a disk copy.
    if (box->content != kNoHandle) FreeHandle(box->content);
    box->content = kNoHandle;
    box->contentReference = std::int32_t(record.savedContentRef);
    Exchange(box, &record);
    box->cacheFlags &= std::uint16_t(~kCachedRenderings);
}

void RestoreAllPictureProxies() {
    while (!gProxied.empty()) {
        ItemRecord* item = gProxied.back();
        gProxied.pop_back();
        RestorePictureFromProxy(item);
    }
    gInUse = false;
}

void SwapPictureProxy(ItemRecord* item) {
    PictureBoxRecord* box = AsPictureBox(item);
    PictureProxyRecord record{};
    if (!box || !ReadRecord(item, &record)) return;
    Exchange(box, &record);
    StoreRecord(item, record);
    box->cacheFlags &= std::uint16_t(~kCachedRendering);
    gInUse = !gInUse;
}
