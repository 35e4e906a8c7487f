#include "pictures/picture_import.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "callbacks/callback_registry.h"
#include "colour/colour_models.h"
#include "colour/context_stack.h"
#include "model/document.h"
#include "model/preference_records.h"
#include "pictures/eps_import.h"
#include "pictures/metafile_walk.h"
#include "pictures/pict_conversion.h"
#include "pictures/picture_readers.h"
#include "pictures/raster_preview.h"
#include "pictures/raster_reader.h"
#include "pictures/raster_source.h"
#include "pictures/scitex_reader.h"
#include "platform/dates.h"
#include "platform/folders.h"
#include "platform/graphics_device.h"
#include "platform/measurement.h"
#include "platform/resource_manager.h"
#include "ui/event_polling.h"
#include "ui/filter_registry.h"
#include "ui/progress.h"

namespace {

FileError gFileError = 0;

std::string TypeText(std::uint32_t type) {
    std::string s;
    for (int k = 0; k < 4; ++k) {
        const char c = char(type >> (8 * k));
        if (c) s += c;
    }
    return s;
}

// The first "^" of a text becomes the value.
void ReplaceCaret(std::string* text, const std::string& value) {
    if (const std::size_t at = text->find('^'); at != std::string::npos) text->replace(at, 1, value);
}

const char* FileNamePart(const char* name) {
    const char* slash = std::strrchr(name, '/');
    return slash ? slash + 1 : name;
}

constexpr std::int32_t kPlacementReadBuffer = 0x10000;

// The colour class a raster picture is placed with: Alt makes a one-sample
// picture grey and Control line art; Control makes a colour picture grey.
// A one-bit picture that its file says is dithered (Threshholding 2) is
// read as the greys of its dither cells. Colour pictures deeper than 8
// bits a pixel keep direct colour when the preferences ask for 24-bit
// colour TIFFs, else they are shown in the screen's colours.
// Without preferences (none loaded) previews keep every colour and grey.
bool DeepColourPreviews() {
    const ApplicationPreferences* preferences = GetApplicationPreferences();
    return !preferences || preferences->colourTiffDepth > 0;
}
bool AllGreyLevels() {
    const ApplicationPreferences* preferences = GetApplicationPreferences();
    if (CurrentDocument && (CurrentDocument->settings.preferenceFlags & kDocFlagsAllGreyLevels)) return true;
    return !preferences || (preferences->flags24 & kAppFlagsGreyTiffLevels);
}

}  // namespace

std::uint16_t GetRasterColorClass(const RasterReadSummary& s, std::uint16_t modifiers) {
    modifiers &= kModifierAlt | kModifierControl;
    if (s.samplesPerPixel <= 1) {
        if (modifiers == kModifierAlt) return 2;
        if (modifiers == kModifierControl) return 1;
        return s.bitsPerSample != 1 || GetRasterTagValue(kTagThreshholding) == 2 ? 2 : 1;
    }
    if (modifiers == kModifierControl) return 2;
    return s.bitsPerPixel > 8 && DeepColourPreviews() ? 5 : 3;
}

namespace {

// TIFF files: their description. Their preview is not made here: the
// preview builder (BuildPreviewAtScale) makes it from the file when the
// picture is shown.
std::int16_t ImportTiffDescription(PictureStream& file, PictureFileInfo* info, std::uint16_t mode) {
    // Placement keeps the reader to a 64 KB buffer; other readers of the
    // file (printing, masks) choose their own.
    SetRasterBufferLimit(kPlacementReadBuffer);
    // A file of a module's raster type that is itself a TIFF file is read
    // as one; any other is described by the module.
    // A Scitex file is known by its name alone and read as one whatever
    // its bytes.
    std::uint32_t readType = info->fileType == kPictureTypeScitex ? kPictureTypeScitex : kPictureTypeTiff;
    if (info->fileType != kPictureTypeTiff && info->fileType != kPictureTypeScitex) {
        std::uint8_t order[2] = {};
        std::int32_t count = 2;
        const bool tiff = file.Seek(0) == kFileOk && file.Read(order, &count) == kFileOk && count == 2 &&
                          ((order[0] == 'I' && order[1] == 'I') || (order[0] == 'M' && order[1] == 'M'));
        if (!tiff) readType = info->fileType;
        file.Seek(0);
    }
    const std::int16_t e = ReadRasterPicture(file, 0, 0, readType);
    SetRasterBufferLimit(0);
    if (e != 0) {
        gFileError = e;
        return e == kRasterNoMemory ? kPictureNoMemory : kPictureUnreadable;
    }
    const bool scitex = readType == kPictureTypeScitex;
    const RasterReadSummary s = GetRasterReadSummary();
    info->colorModel = s.colorModel;
    info->boundsTop = info->boundsLeft = 0;
    // The resolutions are 16.16 values: points = pixels x 72 / resolution.
    info->boundsRight = Fixed(std::min<std::int64_t>((std::int64_t(s.width) * 72 << 32) / s.xResolution, INT32_MAX));
    info->boundsBottom = Fixed(std::min<std::int64_t>((std::int64_t(s.height) * 72 << 32) / s.yResolution, INT32_MAX));
    {
        // A Scitex picture's class goes by its planes.
        RasterReadSummary planes = s;
        if (scitex) planes.samplesPerPixel = std::uint32_t(GetCtSeparationCount());
        info->colorClass = GetRasterColorClass(planes, (mode & kImportInteractive) ? ModifierWord() : 0);
    }
    if (mode & kImportDescribe) {
        info->bitsPerPixel = std::uint16_t(s.bitsPerPixel);
        info->resolution = std::int16_t(std::min(32767, (s.xResolution + 0x8000) >> 16));
        bool isHandle = false;
        std::uint32_t value = 0;
        if (GetRasterTag(kTagDocumentName, &isHandle, &value) && isHandle)
            SetPictureInfoText(info->name, 64, static_cast<const char*>(DerefHandle(Handle(value))));
        if (GetRasterTag(kTagDateTime, &isHandle, &value) && isHandle)
            SetPictureInfoText(info->date, 32, static_cast<const char*>(DerefHandle(Handle(value))));
        // "<kind> <type>": bilevel, colour-mapped, or the colour model's
        // own name; then the compression.
        std::string kind;
        if (scitex) {
            const std::int32_t separations = GetCtSeparationCount();
            kind = GetIndexedString(500, separations == 3   ? 382
                                         : separations == 4 ? 384
                                         : s.bitsPerPixel == 1 ? 380
                                                               : 381);
        } else if (s.bitsPerPixel == 1) {
            kind = GetIndexedString(500, 380);
        } else if (s.photometric == 3) {
            kind = GetIndexedString(500, 383);
        } else {
            char name[64] = {};
            SendModelOperation(s.colorModel, 3, 0, 0, {0, sizeof name - 1, ColorRequestPointer(name)});
            kind = name;
        }
        std::string text = GetIndexedString(500, 379);
        ReplaceCaret(&text, kind);
        ReplaceCaret(&text, TypeText(info->fileType));
        switch (s.compression) {
            case 2: text += GetIndexedString(500, 385); break;
            case 3: text += GetIndexedString(500, 386); break;
            case 4: text += GetIndexedString(500, 387); break;
            case 5: text += GetIndexedString(500, 388); break;
            case 32773: text += GetIndexedString(500, 389); break;
            default: break;
        }
        SetPictureInfoText(info->format, sizeof info->format, text.c_str());
    }
    std::int16_t result = kPictureOk;
    if (mode & kImportReadData) {
        // A placed picture is previewed at the preferences' resolution (at
        // its own, reduced by whole factors to fit the largest preview,
        // while no preferences are loaded); a dialog's preview at its
        // area's width, at most 72 dpi, built silently.
        Fixed r = s.xResolution;
        if (mode & kImportInteractive) {
            // Line art is always previewed in full; other pictures as the
            // preferences say, Shift choosing the other kind.
            const bool bilevel = s.bitsPerPixel == 1 || info->colorClass == 1;
            const bool shift = (ModifierWord() & kModifierShift) != 0;
            const std::int32_t dpi = PlacedPreviewResolution(bilevel ? !FullPreviewsPreferred() : shift);
            if (dpi > 0) {
                // The preview builder keeps it to the largest preview.
                r = IntToFixed(std::min(dpi, 32767));
            } else {
                std::int64_t f = 1;
                while (std::int64_t(s.width / f) * (s.height / f) > kLargestRasterPreviewPixels) ++f;
                r = Fixed(std::int64_t(s.xResolution) / f);
            }
        } else {
            const std::int64_t area = std::int64_t(info->previewRight) - info->previewLeft;
            if (area > 0 && s.width > 0) r = Fixed(std::min<std::int64_t>(area * s.xResolution / s.width, INT32_MAX));
            r = -std::clamp<Fixed>(r, 1, IntToFixed(72));
        }
        // Grey keeps its 256 levels when Control is held at placing or the
        // preferences ask for them; else it is shown in 16.
        const bool fullGrey =
            ((mode & kImportInteractive) && (ModifierWord() & kModifierControl)) || AllGreyLevels();
        Fixed horizontal = IntToFixed(1), vertical = IntToFixed(1);
        const std::int16_t built =
            BuildRasterPreview(r, &horizontal, &vertical, &info->data, std::int16_t(info->colorClass), false, fullGrey);
        if (built == 0) {
            // The scales: the preview's resolution over 72.
            const std::int64_t perInch = std::llabs(r);
            info->horizontalScale = Fixed(std::min<std::int64_t>(std::int64_t(horizontal) * perInch / IntToFixed(72), INT32_MAX));
            info->verticalScale = Fixed(std::min<std::int64_t>(std::int64_t(vertical) * perInch / IntToFixed(72), INT32_MAX));
        }
        if (built == kPreviewCancelled) {
            result = kPictureCancelled;
        } else if (built != 0) {
            // The reader's error stays for the caller to report, as when
            // the file was rejected on opening.
            gFileError = built;
            result = built == kRasterNoMemory ? kPictureNoMemory : kPictureUnreadable;
        }
    }
    EndRasterRead();
    return result;
}

}  // namespace

bool FullPreviewsPreferred() {
    const ApplicationPreferences* preferences = GetApplicationPreferences();
    if (CurrentDocument && (CurrentDocument->settings.preferenceFlags & kDocFlagsFullPreviews)) return true;
    return preferences && (preferences->flags24 & kAppFlagsFullPreviews);
}

std::int32_t PlacedPreviewResolution(bool shiftHeld) {
    const ApplicationPreferences* preferences = GetApplicationPreferences();
    if (!preferences) return 0;
    const bool low = FullPreviewsPreferred() == shiftHeld;
    if (preferences->flags24 & kAppFlagsScreenPreviews) {
        const std::int32_t screen = std::max(1, GetScreenResolution());
        return low ? std::max(1, screen / 2) : screen;
    }
    // A resolution of 0 or less in the record is no resolution: 72 dpi.
    const std::int32_t dpi = preferences->pictureValues[low ? 1 : 0];
    return dpi > 0 ? dpi : 72;
}

bool PreviewShiftForFactors(Fixed factorH, Fixed factorV) {
    const ApplicationPreferences* preferences = GetApplicationPreferences();
    if (!preferences) return false;
    bool full;
    if (preferences->flags24 & kAppFlagsScreenPreviews) {
        // Full previews are at the screen's resolution, reduced ones at
        // half of it: the factor (preview pixels to the point) tells them
        // apart at three quarters of the screen's.
        const Fixed limit = Fixed(std::int64_t(std::max(1, GetScreenResolution())) * 0xC000 / 72);
        full = factorH > limit && factorV > limit;
    } else {
        // Two thirds lies between the defaults' 72 and 36 dpi; when the
        // reduced resolution is the larger, the sides swap.
        full = (preferences->pictureValues[0] < preferences->pictureValues[1]) !=
               (factorH >= 0xAAAB && factorV >= 0xAAAB);
    }
    return full != FullPreviewsPreferred();
}

PictureCategory SniffPictureFile(const FileSpec& file, std::uint32_t referenceType) {
    std::int16_t ref = 0;
    if (OpenFileReference(file.volume, file.directoryId, file.name, kPermissionRead, &ref) != kFileOk)
        return kCategoryUnreadable;
    FilePictureStream stream(ref);
    const std::uint32_t extension = GetFileTypeFromName(file.name);
    const PictureCategory category = SniffPictureStream(stream, extension, IsImportFilterEnabled(referenceType));
    CloseFileReference(ref);
    return category;
}

std::uint32_t GetPictureFileType(const char* name) {
    FileSpec pictureFile{};
    if (MakeFileSpec(0, 0, name, &pictureFile) != kFileOk) return kPictureTypeUnknown;
    return PictureCategoryFileType(SniffPictureFile(pictureFile, GetFileTypeFromName(name)), GetFileTypeFromName(name));
}

namespace {

constexpr std::uint32_t kColorContextImport = 5;
constexpr std::uint32_t kColorContextSubjectFile = 0x5A46494C;  // 'ZFIL'

// The program's own readers, by the file's category.
std::int16_t ImportWithOwnReaders(const FileSpec& file, std::uint32_t referenceType, PictureFileInfo* info,
                                  std::uint16_t mode, PictureCategory* outCategory) {
    const PictureCategory category = *outCategory = SniffPictureFile(file, referenceType);
    std::int16_t result = kPictureNoReader;
    std::int16_t ref = 0;
    if (category == kCategoryUnreadable) {
        gFileError = kErrorFileNotFound;
        result = kPictureCannotOpen;
    } else if (OpenFileReference(file.volume, file.directoryId, file.name, kPermissionRead, &ref) != kFileOk) {
        gFileError = kErrorFileNotFound;
        result = kPictureCannotOpen;
    } else {
        FilePictureStream stream(ref);
        if (mode & kImportDescribe) info->fileLength = std::uint32_t(stream.Length());
        switch (category) {
            case kCategoryMetafile:
                info->fileType = kPictureTypeWmf;
                result = ImportMetafileFile(stream, info, mode);
                break;
            case kCategoryBitmap:
                info->fileType = kPictureTypeBmp;
                result = ImportBitmapFile(stream, info, mode);
                break;
            case kCategoryGif:
                info->fileType = kPictureTypeGif;
                result = ImportGifFile(stream, info, mode);
                break;
            case kCategoryPcx:
                info->fileType = kPictureTypePcx;
                result = ImportPcxFile(stream, info, mode);
                break;
            case kCategoryTiff:
                // A module's raster filter of the reference's type keeps
                // its type for the raster reader.
                info->fileType = IsImportFilterEnabled(referenceType) ? referenceType : kPictureTypeTiff;
                result = ImportTiffDescription(stream, info, mode);
                break;
            case kCategoryEps:
                info->fileType = kPictureTypeEpsf;
                result = ImportEpsFile(stream, info, mode);
                break;
            case kCategoryPict:
                info->fileType = kPictureTypePict;
                result = ImportPictFile(stream, info, mode);
                // The file error stands for the conversion's own code.
                if (result != kPictureOk && GetPictConversionFileError() != 0) gFileError = GetPictConversionFileError();
                break;
            case kCategoryScitex:
                info->fileType = kPictureTypeScitex;
                result = ImportTiffDescription(stream, info, mode);
                break;
            default: break;
        }
        CloseFileReference(ref);
    }
    return result;
}

}  // namespace

std::int16_t CallPictureImportFilters(const FileSpec& file, std::uint32_t referenceType, PictureFileInfo* info,
                                      std::uint16_t mode) {
    const std::int32_t callback = (mode & kImportInteractive) ? kCallbackPictureFilterPlace
                                  : (mode & kImportReadData)  ? kCallbackPictureFilterRead
                                                              : kCallbackPictureFilterDescribe;
    const FileTypeList& list = PictureImportFilterList();
    for (std::int32_t i = 0; i < list.Count(); ++i) {
        const FileTypeFilterEntry* entry = list.At(i);
        if (!entry || entry->mainType != referenceType || entry->moduleIndex < 0) continue;
        // A module that only decodes rows for the raster reader does not
        // place pictures itself.
        if ((mode & kImportInteractive) && (entry->flags & kImportFilterDecodesRows)) continue;
        PictureImportFilterRecord record{};
        record.recordSize = sizeof record;
        record.fileType = referenceType;
        record.volume = file.volume;
        record.directoryId = file.directoryId;
        std::memcpy(record.name, file.name, sizeof record.name);
        record.name[sizeof record.name - 1] = 0;
        if ((mode & kImportReadData) && !(mode & kImportInteractive)) {
            const std::int32_t area[4] = {info->previewLeft, info->previewTop, info->previewRight, info->previewBottom};
            for (int k = 0; k < 4; ++k) record.previewArea[k] = std::int16_t(std::clamp(area[k], -32768, 32767));
        }
        record.screenResolution = std::int16_t(std::clamp(GetScreenResolution(), 1, 32767));
        const std::uint32_t answer = DispatchModuleCallback(entry->moduleIndex, callback, &record);
        if (answer != 0 || !record.handled) {
            // A module that fails or declines is no error: the next one,
            // then the program's own readers, are asked. Data it may have
            // left is not the picture and is freed.
            if (record.data != kNoHandle && record.data != info->data) DisposeHandleAndClear(&record.data);
            continue;
        }
        gFileError = 0;
        info->modificationDate = record.modificationDate;
        if (mode & kImportDescribe) {
            SetPictureInfoText(info->name, sizeof info->name, std::string(record.displayName, strnlen(record.displayName, 64)).c_str());
            SetPictureInfoText(info->format, sizeof info->format, std::string(record.format, strnlen(record.format, 64)).c_str());
            info->fileLength = record.fileLength;
            info->bitsPerPixel = std::uint16_t(record.bitsPerPixel);
            info->resolution = record.resolution;
        }
        if (mode & kImportReadData) {
            info->fileType = record.fileType;
            info->horizontalScale = record.horizontalScale;
            info->verticalScale = record.verticalScale;
            info->boundsTop = record.bounds[0], info->boundsLeft = record.bounds[1];
            info->boundsBottom = record.bounds[2], info->boundsRight = record.bounds[3];
            if (record.colorModel != 0) info->colorModel = record.colorModel;
            info->postScriptKept = record.postScriptKept;
            info->dataComplete = record.dataComplete;
            info->data = record.data;
            SetupRasterSource(info->data, kRasterSourceDescribe, 0, nullptr);
            info->colorClass = GetRasterSourceState().colorClass;
        } else if (record.data != kNoHandle) {
            // Data not asked for is not kept.
            DisposeHandleAndClear(&record.data);
        }
        return kPictureOk;
    }
    return kPictureNoReader;
}

bool IsImportFilterEnabled(std::uint32_t fileType) {
    const FileTypeList& list = PictureImportFilterList();
    for (std::int32_t i = 0; i < list.Count(); ++i)
        if (const FileTypeFilterEntry* entry = list.At(i);
            entry && entry->mainType == fileType && (entry->flags & kImportFilterDecodesRows))
            return true;
    return false;
}

std::int16_t ImportPictureFile(const FileSpec& file, std::uint32_t referenceType, PictureFileInfo* info,
                               std::uint16_t mode) {
    ClearPictureFileInfo(info, mode);
    gFileError = 0;
    // An Escape of an earlier operation does not stop this one.
    ClearUserInterrupt();
    PictureCategory category = kCategoryUnknown;
    std::int16_t result = kPictureNoReader;
    {
        // Colour operations during the import know which file they are for.
        ScopedColorContext context(kColorContextImport, 0, kColorContextSubjectFile, referenceType);
        result = CallPictureImportFilters(file, referenceType, info, mode);
        if (result != kPictureOk) result = ImportWithOwnReaders(file, referenceType, info, mode, &category);
        if (result == kPictureOk) {
            PictureImportedRecord imported{};
            imported.fileType = info->fileType;
            imported.colorModel = info->colorModel;
            DispatchModuleCallback(kTargetEveryone, kCallbackPictureImported, &imported);
            if (info->modificationDate == 0)
                GetFileInfoAndDates(file.volume, file.directoryId, file.name, nullptr, &info->modificationDate, nullptr,
                                    nullptr);
        }
    }
    if (result != kPictureOk) DisposeHandleAndClear(&info->data);
    if ((mode & kImportDescribe) || (!(mode & kImportInteractive) && result != kPictureOk && result != kPictureCancelled)) {
        if (!info->name[0]) SetPictureInfoText(info->name, 64, FileNamePart(file.name));
        if (!info->format[0] || result != kPictureOk) {
            if (category == kCategoryUnreadable) {
                info->format[0] = 0;
            } else if (category == kCategoryUnknown && result != kPictureOk) {
                SetPictureInfoText(info->format, 64, GetIndexedString(500, 394).c_str());
            } else if (result != kPictureOk && category < kCategoryUnknown) {
                std::string text = GetIndexedString(500, 395);
                ReplaceCaret(&text, TypeText(info->fileType));
                SetPictureInfoText(info->format, 64, text.c_str());
            } else {
                SetPictureInfoText(info->format, 64, TypeText(info->fileType).c_str());
            }
        }
        // A file that names no date of its own shows its modification date
        // and time.
        std::uint32_t modified = 0;
        if (!info->date[0] &&
            GetFileInfoAndDates(file.volume, file.directoryId, file.name, nullptr, &modified, nullptr, nullptr) == kFileOk &&
            modified != 0) {
            char date[260] = {}, time[260] = {};
            FormatDateString(modified, 0, date);
            FormatTimeString(modified, false, time);
            SetPictureInfoText(info->date, 32, (std::string(date) + " " + time).c_str());
        }
    }
    return result;
}

FileError GetPictureFileError() { return gFileError; }
void SetPictureFileError(FileError error) { gFileError = error; }

std::string PictureColorDepthText(const PictureFileInfo& info) {
    const std::uint16_t bits = info.bitsPerPixel;
    switch (info.colorClass) {
        case 1: return GetIndexedString(500, 369);
        case 2:
        case 3:
            if (bits <= 16) {
                std::string text = GetIndexedString(500, info.colorClass == 2 ? 370 : 371);
                ReplaceCaret(&text, std::to_string(1u << bits));
                return text;
            }
            return GetIndexedString(500, 372);
        case 4:
        case 5: return GetIndexedString(500, 372);
        default: return GetIndexedString(500, 396);
    }
}

std::int16_t DescribePictureFile(std::uint16_t flags, const FileSpec& file, std::uint32_t referenceType,
                                 std::string* format, std::string* size, std::string* date, std::string* dimensions,
                                 std::string* resolution, std::string& colorDepth, Handle* data,
                                 const PicturePreviewArea* preview) {
    const bool handOut = (flags & kDescribeReadData) && data;
    if (data) *data = kNoHandle;
    PictureFileInfo info{};
    if (preview && preview->top < preview->bottom && preview->left < preview->right) {
        info.previewLeft = preview->left, info.previewTop = preview->top;
        info.previewRight = preview->right, info.previewBottom = preview->bottom;
    }
    const std::uint16_t mode = handOut ? kImportDescribe | kImportReadData : kImportDescribe;
    const std::int16_t result = ImportPictureFile(file, referenceType, &info, mode);
    switch (result) {
        case kPictureCorruptData:
        case kPictureNoTable:
        case kPictureUnreadable:
        case kPictureUnsupported:
        case kPictureNoReader:
        case 8:
        case kPictureCannotOpen: DisposeHandleAndClear(&info.data); return kErrorFileNotFound;
        default: break;
    }
    if (format && info.format[0]) *format = info.format;
    if (size)
        *size = info.fileLength == 0 ? "0" : std::to_string(std::max<std::uint32_t>((info.fileLength + 512u) / 1024u, 1));
    if (date) *date = info.date;
    if (dimensions) {
        constexpr std::int16_t kTwoPlaces = DecimalsModifier(2);
        *dimensions = MeasurementToText(std::int16_t(kUnitDocumentHorizontal + kTwoPlaces),
                                        info.boundsRight - info.boundsLeft, nullptr);
        *dimensions += " \xD7 ";
        *dimensions += MeasurementToText(std::int16_t(kUnitDocumentVertical + kTwoPlaces),
                                         info.boundsBottom - info.boundsTop, nullptr);
    }
    if (resolution && info.resolution >= 1) {
        *resolution = GetIndexedString(500, (flags & kDescribeResolutionAt) ? 368 : 406);
        if (flags & kDescribeResolutionAt) ReplaceCaret(resolution, std::to_string(info.resolution));
        else resolution->insert(0, std::to_string(info.resolution));
    }
    colorDepth = PictureColorDepthText(info);
    // Some readers read the picture whatever the mode: what is not handed
    // out is the describer's to free.
    if (handOut) *data = std::exchange(info.data, kNoHandle);
    DisposeHandleAndClear(&info.data);
    return 0;
}
