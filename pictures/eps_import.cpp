#include "pictures/eps_import.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "colour/colour_entries.h"
#include "colour/colour_helpers.h"
#include "colour/colour_list.h"
#include "colour/colour_models.h"
#include "colour/library_names.h"
#include "pictures/metafile_import.h"
#include "pictures/metafile_walk.h"
#include "pictures/picture_import.h"
#include "pictures/raster_preview.h"
#include "pictures/raster_reader.h"
#include "platform/graphics_device.h"
#include "platform/resource_manager.h"
#include "ui/event_polling.h"
#include "ui/progress.h"

namespace {

EpsImportHooks gHooks;

std::int16_t RoundPoints(Fixed v) { return std::int16_t(std::clamp<std::int64_t>((std::int64_t(v) + 0x8000) >> 16, -32768, 32767)); }

}  // namespace

void SetEpsImportHooks(const EpsImportHooks& hooks) { gHooks = hooks; }

std::uint32_t KeptEpsPostScriptLimit() {
    // Not built: the preferences' own size limit of kept EPS PostScript;
    // this is its default.
    return 0x8000;
}

bool AddEpsCustomColor(const std::string& name, const std::uint16_t cmyk[4]) {
    std::string shortName, longName;
    const std::string colourName = ExpandLibraryColorName(name.c_str(), &shortName, &longName) ? shortName : name;
    // A colour library's model that knows the name gives its own value.
    FourCharCode model = 0;
    char value[kColorValueSize] = {};
    for (FourCharCode m = GetFirstColorModel(); m != 0 && model == 0; m = GetNextColorModel(m)) {
        if (SendModelOperation(m, 500, 0, 0) == 0 || SendModelOperation(m, 100, 0, 0) == 0) continue;
        char found[kColorValueSize] = {};
        // 101: (name, form, out value).
        if (SendModelOperation(m, 101, 0, 0,
                               {ColorRequestPointer(colourName.c_str()), 4, ColorRequestPointer(found)}) != 0 &&
            found[0]) {
            model = m;
            std::memcpy(value, found, sizeof value);
        }
    }
    if (model == 0) {
        model = kModelCmyk;
        if (!EncodeModelValueString(model, cmyk, value)) return false;
    }
    const Handle list = GetCurrentColorList();
    if (list == kNoHandle) return false;
    const ColorId id = AddNewColor(list);
    if (id == kNoColorId || (id & kColorIdEndBit)) return false;
    SetColorName(list, id, 0, colourName.c_str());
    SetColorValue(list, id, 1, model, value);
    return true;
}

std::int16_t ReadEpsInfoAndAddColors(PictureStream& file, EpsInfoRecord* record, std::uint16_t mode) {
    std::int16_t e = ParseEpsHeader(file, mode, record);
    if (!(mode & kEpsCollectColors)) return e;
    if (e == 0 && record->customColorNames != kNoHandle && record->cmykCustomColors != kNoHandle) {
        bool added = false;
        for (const std::string& line : EpsListStrings(record->cmykCustomColors)) {
            std::uint16_t cmyk[4];
            std::string name;
            if (!ParseCmykCustomColor(line, cmyk, &name, true)) {
                e = kEpsMalformed;
                break;
            }
            const std::uint32_t existing = FindColorByPlateName(name.c_str());
            if (existing != kNoColorId && !(existing & kColorIdEndBit)) continue;
            if (!AddEpsCustomColor(name, cmyk)) break;
            added = true;
        }
        if (added && gHooks.colorMenusChanged) gHooks.colorMenusChanged();
    }
    DisposeHandleAndClear(&record->customColorNames);
    DisposeHandleAndClear(&record->cmykCustomColors);
    return e;
}

std::int16_t ImportEpsFile(PictureStream& file, PictureFileInfo* info, std::uint16_t mode) {
    const bool interactive = (mode & kImportInteractive) != 0;
    // An interactive placing shows the progress bar until it ends.
    struct Progress {
        bool shown;
        explicit Progress(bool on) : shown(on) {
            if (shown) UpdateProgressBar(0, 0);
        }
        ~Progress() {
            if (shown) UpdateProgressBar(100, 0);
        }
    } progress(interactive);
    EpsInfoRecord record;
    const bool addColours = interactive && !(ModifierWord() & kModifierControl);
    if (ReadEpsInfoAndAddColors(file, &record, addColours ? kEpsCollectColors : 0) != 0) return kPictureUnreadable;
    struct FreeRecord {
        EpsInfoRecord* r;
        ~FreeRecord() { FreeEpsInfoRecord(r); }
    } freeRecord{&record};

    if (mode & kImportDescribe) {
        SetPictureInfoText(info->name, 64, record.title);
        SetPictureInfoText(info->date, 32, record.creationDate);
    }
    info->boundsTop = record.boundsTop, info->boundsLeft = record.boundsLeft;
    info->boundsBottom = record.boundsBottom, info->boundsRight = record.boundsRight;
    const std::int16_t width = std::int16_t(std::clamp(RoundPoints(record.boundsRight) - RoundPoints(record.boundsLeft), -32768, 32767));
    const std::int16_t height = std::int16_t(std::clamp(RoundPoints(record.boundsBottom) - RoundPoints(record.boundsTop), -32768, 32767));
    const ShortRect r{0, 0, width, height};
    info->colorClass = 0;
    info->colorModel = 0;
    info->postScriptKept = 0;
    const EpsBinaryHeader& b = record.binaryHeader;
    if (b.tiffOffset == 0) info->fileType = kPictureTypeEpsf;

    std::int16_t result = kPictureOk;
    bool previewRead = false;
    if (b.metafileOffset != 0 && b.metafileLength >= 1) {
        SetPictureInfoText(info->format, sizeof info->format, GetIndexedString(500, 390).c_str());
        if (!(mode & kImportReadData)) return kPictureOk;
        const std::int16_t bounds[4] = {r.left, r.top, r.right, r.bottom};
        if (ReadMetafileFromFile(file, info, b.metafileOffset, b.metafileLength, bounds, 72, mode)) previewRead = true;
        else result = kPicturePreviewUnreadable;
    } else if (b.tiffOffset != 0) {
        SetPictureInfoText(info->format, sizeof info->format, GetIndexedString(500, 391).c_str());
        if (!(mode & kImportReadData)) return kPictureOk;
        const Fixed boxWidth = record.boundsRight - record.boundsLeft;
        std::int16_t e = ReadRasterPicture(file, b.tiffOffset, boxWidth, kPictureTypeTiff);
        if (e == 0) {
            const RasterReadSummary s = GetRasterReadSummary();
            info->colorClass = GetRasterColorClass(s, 0);
            // The preview's resolution: the file's over the box's width, at
            // most the screen's.
            std::int64_t resolution = IntToFixed(std::max(1, GetScreenResolution()));
            if (s.width > 0)
                resolution = std::min<std::int64_t>(
                    resolution, std::int64_t(s.xResolution) * boxWidth / (std::int64_t(s.width) << 16));
            resolution = std::max<std::int64_t>(resolution, 1);
            Fixed res = Fixed(std::min<std::int64_t>(resolution, INT32_MAX));
            if (!interactive) res = -res;
            Fixed horizontal = IntToFixed(1), vertical = IntToFixed(1);
            e = BuildRasterPreview(res, &horizontal, &vertical, &info->data, std::int16_t(info->colorClass), false, false);
        }
        EndRasterRead();
        if (e == kPreviewCancelled) return kPictureCancelled;
        if (e == 0) previewRead = true;
        else result = kPicturePreviewUnreadable;
    } else {
        SetPictureInfoText(info->format, sizeof info->format, GetIndexedString(500, 392).c_str());
    }
    if (!(mode & kImportReadData)) return result;

    if (!previewRead) {
        DisposeHandleAndClear(&info->data);
        info->data = MakePlaceholderPicture(r, GetIndexedString(500, 293).c_str(), record.title);
        if (info->data == kNoHandle) return kPictureUnreadable;
        info->horizontalScale = info->verticalScale = IntToFixed(1);
        if (result == kPicturePreviewUnreadable) SetPictureFileError(0);
    } else {
        auto* h = DerefHandleAs<ConvertedPictureHeader>(info->data);
        if (!h) return kPictureUnreadable;
        h->frameRight = std::int16_t(h->frameRight - h->frameLeft), h->frameLeft = 0;
        h->frameBottom = std::int16_t(h->frameBottom - h->frameTop), h->frameTop = 0;
        info->horizontalScale = r.right > 0 ? FixedRatio(h->frameRight, r.right) : IntToFixed(1);
        info->verticalScale = r.bottom > 0 ? FixedRatio(h->frameBottom, r.bottom) : IntToFixed(1);
    }

    // Small binary EPS files keep their PostScript behind the data.
    if (result == kPictureOk && !(record.flags & (kEpsDcs1 | kEpsDcs2)) && b.magic == kEpsBinaryMagic &&
        b.postScriptLength > 0 && b.postScriptLength <= KeptEpsPostScriptLimit() && info->data != kNoHandle) {
        const std::int32_t size = GetHandleSize(info->data);
        const std::int32_t pad = (std::int64_t(size) + b.postScriptLength) % 2 ? 1 : 0;
        const std::int64_t grown = std::int64_t(size) + pad + b.postScriptLength + 4;
        if (size > 0 && grown <= INT32_MAX && ResizeHandle(info->data, std::int32_t(grown))) {
            auto* p = DerefHandleAs<std::uint8_t>(info->data);
            std::int32_t n = std::int32_t(b.postScriptLength);
            if (pad) p[size] = 0;
            if (file.Seek(b.postScriptOffset) == 0 && file.Read(p + size + pad, &n) == 0 &&
                n == std::int32_t(b.postScriptLength)) {
                std::memcpy(p + grown - 4, &b.postScriptLength, 4);
                DerefHandleAs<ConvertedPictureHeader>(info->data)->totalSize = std::uint32_t(grown);
                info->postScriptKept = 1;
            } else {
                ResizeHandle(info->data, size);
            }
        }
    }
    return result;
}
