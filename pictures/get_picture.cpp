#include "pictures/get_picture.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "callbacks/callback_registry.h"
#include "colour/colour_models.h"
#include "colour/context_stack.h"
#include "model/document.h"
#include "model/item_caches.h"
#include "model/item_invalidation.h"
#include "model/undo_recording.h"
#include "pictures/ole/ole_objects.h"
#include "pictures/outline_path.h"
#include "pictures/picture_box.h"
#include "pictures/picture_display.h"
#include "pictures/picture_import.h"
#include "pictures/picture_links.h"
#include "platform/dib.h"
#include "platform/file_manager.h"
#include "platform/measurement.h"
#include "platform/resource_manager.h"
#include "system/controls/control_messages.h"
#include "system/controls/dialog.h"
#include "system/window/messages.h"
#include "text/undo_record.h"
#include "ui/application_preferences.h"
#include "ui/command_handlers.h"
#include "ui/command_line_services.h"
#include "ui/event_polling.h"
#include "ui/file_dialogs.h"
#include "ui/file_type_lists.h"
#include "ui/pending_error.h"
#include "ui/plain_dialogs.h"
#include "ui/program_frame.h"
#include "ui/progress.h"

namespace {

constexpr std::int16_t kPictureTypesList = 627;
constexpr std::int16_t kErrorUserCancelled = -128;
constexpr std::uint16_t kHeaderFlagBit2 = 0x0004;

// Colour contexts of placing a picture: the whole command (105 for a given
// file, 106 for one chosen in the dialog), the dialog (101) and the import
// (102), each about the box.
constexpr std::uint32_t kContextPlacing = 1;
constexpr std::uint32_t kPlacingGivenFile = 105;
constexpr std::uint32_t kPlacingChosenFile = 106;
constexpr std::uint32_t kPlacingDialog = 101;
constexpr std::uint32_t kPlacingImport = 102;
constexpr std::uint32_t kContextSubjectBox = 0x5A424F58;  // 'ZBOX'
constexpr std::int32_t kCallbackPictureDialogMessage = 350;

// Reads the file into the box, unless `read` holds its complete picture
// already (the dialog's preview read it); the box takes over that data.
std::int16_t ResultFromImport(PictureBoxRecord* box, const FileSpec& pictureFile, const char* path,
                              PictureFileInfo* read) {
    PictureFileInfo info{};
    std::int16_t result = kPictureOk;
    if (read && read->data != kNoHandle) {
        info = *read;
        read->data = kNoHandle;
    } else {
        {
            ScopedColorContext context(kContextPlacing, kPlacingImport, kContextSubjectBox, ColorRequestPointer(box));
            result = ImportPictureFile(pictureFile, GetFileTypeFromName(pictureFile.name), &info,
                                       kImportReadData | kImportInteractive);
        }
        if (const FileError error = GetPictureFileError(); error != 0) {
            DisposeHandleAndClear(&info.data);
            return error;
        }
    }
    if (result != kPictureOk && result != kPicturePreviewUnreadable) {
        DisposeHandleAndClear(&info.data);
        SetMessageParams(107, 0, result + 100, 0, 0);
        return kMessageUnreadablePicture;
    }
    if (info.data == kNoHandle) return kErrorNoPictureData;
    // How the box runs text round its picture and clips it stays the box's:
    // removing the old picture takes the tool's defaults, so the settings
    // are put back once the new one is in.
    const std::uint8_t runaroundType = box->runaroundType;
    const std::uint16_t runaroundFlags = box->runaroundFlags;
    Fixed runaroundOutsets[4];
    std::memcpy(runaroundOutsets, box->runaroundOutsets, sizeof runaroundOutsets);
    const std::uint8_t clippingType = box->clippingType, clipInnerEdges = box->clipInnerEdges, clipInvert = box->clipInvert;
    const std::uint16_t clipOptions = box->clipOptions;
    // The old picture goes only now, so that a picture that cannot be read
    // leaves the box (and the Undo of the last operation) as it was. It is
    // kept for Undo, which brings it back in place of the new one.
    if (box->content != kNoHandle || box->contentReference != 0 || box->pictureRecord != kNoHandle) {
        PrepareUndo(kUndoDeletion);
        // A picture of a file replaces the box's object too.
        DisposeOleObject(box);
        ClearPictureFromBox(box);
    } else {
        PrepareUndo(kUndoNothing);
        // Data that modules kept with the box's content belongs to no
        // picture now: the new one starts without it.
        DisposeHandleAndClear(&box->contentTaggedData);
        InvalidateItem(box, 16, false);
    }
    PlaceImportedPicture(box, &info, path, (ModifierWord() & kModifierAlt) != 0);
    box->clippingType = clippingType;
    box->clipOptions = clipOptions;
    box->clipInnerEdges = clipInnerEdges;
    box->clipInvert = clipInvert;
    box->runaroundType = runaroundType;
    box->runaroundFlags = runaroundFlags;
    std::memcpy(box->runaroundOutsets, runaroundOutsets, sizeof runaroundOutsets);
    // Paths that came from the old picture's content are made from the new
    // one: the clipping first, so that an Auto Image runaround's outline
    // becomes the clipping after it.
    RebuildClippingFromPicture(box);
    RebuildRunaroundFromPicture(box);
    FreeRunaroundCache(box);
    FreePictureRenderCache(box);
    InvalidateItem(box, 16, false);
    if (CurrentDocument) MarkDocumentChangedNoPrompt();
    return 0;
}

void GetPictureMenuCommand(std::uint16_t, CommandOutcome*) {
    const std::int16_t result = GetPictureCommand(nullptr);
    if (result != 0 && result != kErrorUserCancelled) AlertErrorCode(result);
}

std::int16_t ImportDroppedFile(const std::string& path) {
    if (!AsPictureBox(CurrentItem)) return kMessageNoBoxActive;
    const std::int16_t result = GetPictureCommand(path.c_str());
    return result == kErrorUserCancelled ? 0 : result;
}

FourCharCode PictureTypeOfDroppedFile(const std::string& path) {
    const std::uint32_t type = GetPictureFileType(path.c_str());
    return type == 0 ? kUnknownPictureType : type;
}


// --- The Open dialog's picture page ------------------------------------------

constexpr std::int16_t kPictureDialogTemplate = 169;
constexpr std::uint32_t kItemName = 1092, kItemFormat = 1093, kItemSize = 1094, kItemDate = 1095,
                        kItemDimensions = 1096, kItemDepth = 1097, kItemPreviewBox = 1041, kItemPreview = 1077,
                        kItemInterrupted = 500;

// The dialog's state while it is open. `info` holds the description of the
// selected file and the preview's data; `read` what the preview's read gave
// besides its data, so that a complete picture is placed without reading
// the file again.
struct PictureDialogState {
    PictureFileInfo info{};
    PictureFileInfo read{};
    std::string path;
    std::uint32_t type = 0;  // the type of the path's extension
    std::string lastPath;
    std::uint32_t lastType = 0;
    std::string readPath;  // the file whose picture the data is
    bool fieldsHoldText = false;
    bool preview = true;
};
PictureDialogState* gDialog = nullptr;
// Set while the Get Picture dialog runs: the raster reader tells the import
// modules that they read for the dialog.
bool gPictureDialogRunning = false;

void SetItem(sys::WindowHandle page, std::uint32_t id, const std::string& text) { sys::SetDialogItemText(page, id, text); }

std::string DimensionsText(const PictureFileInfo& info) {
    if (info.boundsRight <= info.boundsLeft || info.boundsBottom <= info.boundsTop) return GetIndexedString(500, 396);
    std::string text = MeasurementToText(kUnitDocumentHorizontal, info.boundsRight - info.boundsLeft, nullptr);
    text += " \xD7 ";
    text += MeasurementToText(kUnitDocumentVertical, info.boundsBottom - info.boundsTop, nullptr);
    if (info.resolution > 0) {
        std::string at = GetIndexedString(500, 368);  // " at ^ dpi"
        if (const std::size_t caret = at.find('^'); caret != std::string::npos)
            at.replace(caret, 1, std::to_string(info.resolution));
        text += at;
    }
    return text;
}

void RedrawPreview(sys::WindowHandle page) {
    if (sys::WindowHandle item = sys::GetDialogItem(page, kItemPreview)) sys::InvalidateWindowRect(item, nullptr, true);
}

void ShowInterrupted(sys::WindowHandle page, bool shown) {
    sys::ShowWindow(sys::GetDialogItem(page, kItemInterrupted), shown ? sys::kShowNormal : sys::kShowHide);
}

}  // namespace

// Paths are compared with their case: on this system two names that
// differ only in case are two files.
void UpdatePicturePreviewPanel(sys::WindowHandle page, std::uint32_t* lastType, std::string* lastPath) {
    if (!gDialog || !lastType || !lastPath) return;
    PictureDialogState& d = *gDialog;
    if (d.type == *lastType && d.path == *lastPath) return;
    *lastType = d.type;
    *lastPath = d.path;
    DisposeHandleAndClear(&d.info.data);
    d.readPath.clear();
    ShowInterrupted(page, false);
    // The last file's preview goes at once, before the slow reading.
    if (d.preview) {
        RedrawPreview(page);
        if (const sys::WindowHandle item = sys::GetDialogItem(page, kItemPreview)) sys::UpdateWindow(item);
    }
    std::int16_t result = kPictureCannotOpen;
    FileSpec pictureFile{};
    if (!d.path.empty() && MakeFileSpec(0, 0, d.path.c_str(), &pictureFile) == kFileOk)
        result = ImportPictureFile(pictureFile, d.type, &d.info, kImportDescribe);
    // An Escape waiting after the description stops the preview; without
    // one it is spent all the same.
    if (result == kPictureOk && CheckUserInterrupt(-1, 0) != 0) result = kPictureCancelled;
    if (result == kPictureOk && d.preview) {
        PictureFileInfo read{};
        // The preview is read for the area it is shown in.
        read.previewLeft = d.info.previewLeft, read.previewTop = d.info.previewTop;
        read.previewRight = d.info.previewRight, read.previewBottom = d.info.previewBottom;
        result = ImportPictureFile(pictureFile, d.type, &read, kImportReadData);
        if (result == kPictureOk) {
            d.info.data = read.data;
            // A TIFF preview is a reduced reading, so the file is read again
            // when it is placed; the other readers give the whole picture.
            d.info.dataComplete = read.fileType != kPictureTypeTiff && read.fileType != kPictureTypeScitex;
            d.read = read;
            d.read.data = kNoHandle;
            if (d.info.dataComplete) d.readPath = d.path;
            // Readers that size a picture only while reading it give its
            // bounds and colour class here.
            if (d.info.boundsRight <= d.info.boundsLeft) {
                d.info.boundsTop = read.boundsTop, d.info.boundsLeft = read.boundsLeft;
                d.info.boundsBottom = read.boundsBottom, d.info.boundsRight = read.boundsRight;
            }
            if (d.info.colorClass == 0) d.info.colorClass = read.colorClass;
        } else if (result != kPictureCancelled) {
            DisposeHandleAndClear(&read.data);
            SetPictureInfoText(d.info.name, sizeof d.info.name, read.name);
            SetPictureInfoText(d.info.format, sizeof d.info.format, read.format);
        }
    }
    if (result == kPictureOk || result == kPictureCancelled) {
        d.fieldsHoldText = true;
        SetItem(page, kItemName, d.info.name);
        SetItem(page, kItemFormat, d.info.format);
        SetItem(page, kItemDate, d.info.date);
        SetItem(page, kItemDimensions, DimensionsText(d.info));
        SetItem(page, kItemSize, d.info.fileLength == 0 ? std::string()
                                                         : std::to_string(std::max<std::uint32_t>((d.info.fileLength + 512) / 1024, 1)) + "K");
        SetItem(page, kItemDepth, PictureColorDepthText(d.info));
        if (!d.preview) {
            RedrawPreview(page);
            return;
        }
    }
    if (result == kPictureCancelled) {
        // Selecting the file again reads it again; the dialog stays open.
        lastPath->clear();
        ShowInterrupted(page, true);
        RedrawPreview(page);
        return;
    }
    if (result != kPictureOk) {
        if (d.fieldsHoldText)
            for (std::uint32_t id = kItemName; id <= kItemDepth; ++id) SetItem(page, id, std::string());
        if (!d.path.empty()) {
            SetItem(page, kItemName, d.info.name);
            SetItem(page, kItemFormat, d.info.format);
        }
        DisposeHandleAndClear(&d.info.data);
        d.fieldsHoldText = true;
    }
    RedrawPreview(page);
}

namespace {

// The dialog's preview choices, kept in the application preferences so
// that the next dialog opens as this one was left.
bool PreferenceSet(std::uint8_t bit) {
    const ApplicationPreferences* preferences = GetApplicationPreferences();
    return preferences && (preferences->getPictureFlags & bit);
}

void DrawPreviewItem(const sys::DrawItemRecord& record) {
    const sys::Rect& r = record.rect;
    sys::DrawRectangle(record.dc, r.left, r.top, r.right, r.bottom);
    // A cross says that pictures are not shown here; an empty frame that
    // nothing (or nothing drawable) has been read.
    if (!gDialog || PreferenceSet(kGetPictureNoPictureShown)) {
        sys::MoveTo(record.dc, r.left + 1, r.top + 1);
        sys::LineTo(record.dc, r.right - 1, r.bottom - 1);
        sys::MoveTo(record.dc, r.right - 2, r.top + 1);
        sys::LineTo(record.dc, r.left, r.bottom - 1);
        return;
    }
    const Handle data = gDialog->info.data;
    const auto* head = data != kNoHandle ? DerefHandleAs<const ConvertedPictureHeader>(data) : nullptr;
    const int fw = head ? head->frameRight - head->frameLeft : 0, fh = head ? head->frameBottom - head->frameTop : 0;
    const int iw = r.right - r.left - 4, ih = r.bottom - r.top - 4;
    if (!head || fw <= 0 || fh <= 0 || iw <= 0 || ih <= 0) return;
    // Fitted into the inner rectangle keeping its proportions, never enlarged, centred.
    const double scale = std::min({1.0, double(iw) / fw, double(ih) / fh});
    const int w = std::max(1, int(fw * scale)), h = std::max(1, int(fh * scale));
    std::vector<std::uint32_t> pixels;
    if (!RenderPictureToPixels(data, w, h, &pixels)) return;
    sys::DibDescription dib;
    dib.header.width = w;
    dib.header.height = -h;
    dib.header.bitCount = 32;
    sys::StretchDibPixels(record.dc, r.left + 2 + (iw - w) / 2, r.top + 2 + (ih - h) / 2, w, h, 0, 0, w, h,
                          reinterpret_cast<const std::uint8_t*>(pixels.data()), pixels.size() * 4, dib,
                          sys::kDibRgbColors, sys::kRopSourceCopy);
}

intptr_t AnswerPictureDialog(sys::WindowHandle page, std::uint32_t message, sys::WParam wParam, sys::LParam lParam);

// Every message but a preview drawing this page does itself is offered to
// the first module that takes it.
intptr_t GetPictureDialogHook(sys::WindowHandle page, std::uint32_t message, sys::WParam wParam, sys::LParam lParam) {
    if (!gDialog) return 0;
    const intptr_t result = AnswerPictureDialog(page, message, wParam, lParam);
    if (message == sys::kMessageDrawItem && result != 0) return result;
    struct {
        std::uint32_t callback;
        std::uint32_t result;
        sys::WindowHandle window;
        std::uint32_t message;
        sys::WParam wParam;
        sys::LParam lParam;
    } record{kCallbackPictureDialogMessage, 0, page, message, wParam, lParam};
    DispatchModuleCallback(kTargetFirstEligible, kCallbackPictureDialogMessage, &record);
    return result;
}

intptr_t AnswerPictureDialog(sys::WindowHandle page, std::uint32_t message, sys::WParam wParam, sys::LParam lParam) {
    switch (message) {
        case sys::kMessageInitDialog:
            gDialog->preview = !PreferenceSet(kGetPictureNoPreview);
            gDialog->fieldsHoldText = true;
            gDialog->lastType = 0;
            gDialog->lastPath.clear();
            sys::CheckDialogButton(page, kItemPreviewBox, gDialog->preview ? sys::kCheckChecked : sys::kCheckUnchecked);
            sys::ShowWindow(sys::GetDialogItem(page, kItemInterrupted), sys::kShowHide);
            // The preview is drawn inside the control's frame; the page ends
            // 7 pixels below it (the interruption note stands over it).
            if (const sys::WindowHandle item = sys::GetDialogItem(page, kItemPreview)) {
                const sys::Rect area = sys::GetWindowRect(item);
                gDialog->info.previewLeft = area.left + 2, gDialog->info.previewTop = area.top + 2;
                gDialog->info.previewRight = area.right - 2, gDialog->info.previewBottom = area.bottom - 2;
                const sys::Rect shown = sys::GetWindowRect(page);
                const int bottom = sys::ScreenToClient(page, {area.left, area.bottom}).y;
                sys::SetWindowPosition(page, 0, 0, 0, shown.right - shown.left, bottom + 7,
                                       sys::kPosNoMove | sys::kPosNoZOrder | sys::kPosNoActivate);
            }
            return 1;
        case sys::kMessageDrawItem: {
            const auto* record = reinterpret_cast<const sys::DrawItemRecord*>(lParam);
            if (record && record->controlId == kItemPreview && (record->itemAction & sys::kOwnerDrawActionDrawEntire)) {
                DrawPreviewItem(*record);
                return 1;
            }
            return 0;
        }
        case sys::kMessageCommand:
            if ((wParam & 0xFFFF) == kItemPreviewBox) {
                gDialog->preview = sys::IsDialogButtonChecked(page, kItemPreviewBox) == sys::kCheckChecked;
                if (ApplicationPreferences* preferences = GetApplicationPreferences())
                    preferences->getPictureFlags = static_cast<std::uint8_t>(
                        gDialog->preview ? preferences->getPictureFlags & ~kGetPictureNoPreview
                                         : preferences->getPictureFlags | kGetPictureNoPreview);
                gDialog->lastPath.clear();
                UpdatePicturePreviewPanel(page, &gDialog->lastType, &gDialog->lastPath);
            }
            return 0;
        case sys::kMessageNotify: {
            const auto* notify = reinterpret_cast<const sys::FileDialogNotify*>(lParam);
            if (notify->header.code == sys::kFileNotifyTypeChange) SetDefaultExtFromFilter(notify);
            if (notify->header.code == sys::kFileNotifyInitDone) CenterWindowOverParent(sys::GetParentWindow(page));
            if (notify->header.code == sys::kFileNotifySelChange) {
                char path[260] = {};
                const sys::WindowHandle dialog = sys::GetParentWindow(page);
                // The list's new selection shows before the file is read.
                sys::UpdateWindow(dialog);
                const intptr_t length = sys::SendWindowMessage(dialog, sys::kFileDialogGetFilePath, sizeof path,
                                                                reinterpret_cast<sys::LParam>(path));
                std::error_code ignored;
                gDialog->path = length > 0 && !std::filesystem::is_directory(path, ignored) ? path : "";
                gDialog->type = gDialog->path.empty() ? 0 : GetFileTypeFromName(gDialog->path.c_str());
                UpdatePicturePreviewPanel(page, &gDialog->lastType, &gDialog->lastPath);
            }
            return 0;
        }
        default: return 0;
    }
}

}  // namespace

bool IsGetPictureDialogRunning() { return gPictureDialogRunning; }

bool RecompressPictureData(Handle data) {
    const std::int32_t size = GetHandleSize(data);
    constexpr std::int32_t kInfoOffset = kBitmapInfoOffset;
    if (size < kInfoOffset + 40) return false;
    const auto* head = DerefHandleAs<const ConvertedPictureHeader>(data);
    if (head->kind != kPictureKindBitmap) return false;
    sys::BitmapFileHeader file;
    sys::BitmapInfoHeader info;
    std::memcpy(&file, DerefHandleAs<std::uint8_t>(data) + kBitmapFileHeaderOffset, sizeof file);
    std::memcpy(&info, DerefHandleAs<std::uint8_t>(data) + kInfoOffset, sizeof info);
    if (info.compression != sys::kCompressionRgb || (info.bitCount != 8 && info.bitCount != 4) || info.width <= 0 ||
        info.height <= 0)
        return false;
    const std::int64_t rowBytes = sys::DibRowBytes(info.width, info.bitCount);
    const std::int64_t pixelsAt = kBitmapFileHeaderOffset + std::int64_t(file.offBits);
    const std::int64_t uncoded = rowBytes * info.height;
    if (pixelsAt < kInfoOffset + 40 || pixelsAt + uncoded > size) return false;
    // The colour table is what lies between the headers and the rows, so a
    // table shorter than the depth allows is carried over as it is.
    const std::int64_t capacity = uncoded + 2 * rowBytes;
    std::vector<std::uint8_t> coded(static_cast<std::size_t>(capacity));
    std::uint32_t compression = 0;
    const std::int32_t length = CompressDibRle(DerefHandleAs<std::uint8_t>(data) + pixelsAt, info, coded.data(),
                                               static_cast<std::int32_t>(capacity), &compression);
    if (length <= 0 || length > uncoded) return false;
    const std::int32_t newSize = static_cast<std::int32_t>(pixelsAt + length);
    std::memcpy(DerefHandleAs<std::uint8_t>(data) + pixelsAt, coded.data(), static_cast<std::size_t>(length));
    if (!ResizeHandle(data, newSize)) return false;
    auto* bytes = DerefHandleAs<std::uint8_t>(data);
    info.compression = compression;
    info.sizeImage = static_cast<std::uint32_t>(length);
    std::memcpy(bytes + kInfoOffset, &info, sizeof info);
    file.size = static_cast<std::uint32_t>(newSize - kBitmapFileHeaderOffset);
    std::memcpy(bytes + kBitmapFileHeaderOffset, &file, sizeof file);
    auto* header = DerefHandleAs<ConvertedPictureHeader>(data);
    header->totalSize = static_cast<std::uint32_t>(newSize);
    return true;
}

void PlaceImportedPicture(PictureBoxRecord* box, PictureFileInfo* info, const char* path, bool altHeld) {
    using namespace picture_fields;
    ResetPictureFieldsForImport(box);
    Handle data = info->data;
    info->data = kNoHandle;
    DerefHandleAs<ConvertedPictureHeader>(data)->flags &= static_cast<std::uint16_t>(~kHeaderFlagBit2);
    RecompressPictureData(data);
    box->content = data;
    box->pictureContentType = static_cast<std::uint8_t>(info->colorClass);
    LoadPictureData(box, 0);  // the frame from the header, and the box to the head of the list
    MarkPictureRecentlyUsed(box);
    const Fixed factorH = info->horizontalScale ? info->horizontalScale : kFixedOne;
    const Fixed factorV = info->verticalScale ? info->verticalScale : kFixedOne;
    SetPictureField(box, kResolutionH, factorH);
    SetPictureField(box, kResolutionV, factorV);
    SetPictureField(box, kScaleH, FixedDivide(GetPictureScale(box, false), factorH));
    SetPictureField(box, kScaleV, FixedDivide(GetPictureScale(box, true), factorV));
    PictureFileRecordHead head{};
    head.fileType = info->fileType;
    head.flags = static_cast<std::uint16_t>((info->postScriptKept ? kPictureRecordKeptInDocument : 0) |
                                            (altHeld ? kPictureRecordAltHeld : 0) |
                                            (info->fileType == kPictureTypeTiff || info->fileType == kPictureTypeScitex
                                                 ? kPictureRecordRaster
                                                 : 0));
    head.modificationDate = info->modificationDate ? info->modificationDate : GetFileModificationDate(path);
    head.boundsTop = info->boundsTop;
    head.boundsLeft = info->boundsLeft;
    head.boundsBottom = info->boundsBottom;
    head.boundsRight = info->boundsRight;
    head.importInformation = info->colorModel;
    DisposeHandleAndClear(&box->pictureRecord);
    box->pictureRecord = NewPictureFileRecord(head, path);
    box->cacheFlags &= static_cast<std::uint16_t>(~kCacheContentTransform);
    if (RunaroundFollowsNewPicture(box)) MapRunaroundPath(box, true);
    InvalidatePictureCaches(box, kPictureReplaced);
}

namespace {

// The Open dialog with the picture page below it: the picture types, "All
// Picture Files" and the page's information fields and preview.
bool RunPictureDialog(const std::string& title, PictureDialogState* state, FileDialogReply* reply) {
    const std::string allTypes = GetIndexedString(600, 4);
    sys::DialogTemplate page;
    const bool havePage = ReadDialogTemplate(kPictureDialogTemplate, &page);
    gDialog = state;
    gPictureDialogRunning = true;
    const bool chosen = RunOpenFileDialog(GetFrameWindow(), 0, title.c_str(), GetFileTypeList(kPictureTypesList),
                                          havePage ? &GetPictureDialogHook : nullptr, havePage ? &page : nullptr,
                                          reply, allTypes.c_str(), nullptr) &&
                        reply->good;
    gPictureDialogRunning = false;
    gDialog = nullptr;
    return chosen;
}

}  // namespace

bool ChoosePictureFile(const std::string& title, std::string* path) {
    PictureDialogState state;
    FileDialogReply reply{};
    const bool chosen = RunPictureDialog(title, &state, &reply);
    DisposeHandleAndClear(&state.info.data);
    if (chosen && path) *path = reply.path;
    return chosen;
}

std::int16_t GetPictureCommand(const char* path) {
    PictureBoxRecord* box = AsPictureBox(CurrentItem);
    if (!box) return kMessageNoBoxActive;
    ScopedColorContext command(kContextPlacing, path ? kPlacingGivenFile : kPlacingChosenFile, kContextSubjectBox,
                               ColorRequestPointer(box));
    std::string chosen;
    PictureFileInfo read{};  // the dialog's complete reading of the chosen file, if any
    if (path) {
        chosen = path;
    } else {
        FileDialogReply reply{};
        PictureDialogState state;
        bool chosenOne = false;
        {
            ScopedColorContext dialog(kContextPlacing, kPlacingDialog, kContextSubjectBox, ColorRequestPointer(box));
            chosenOne = RunPictureDialog(GetIndexedString(500, 207), &state, &reply);
        }
        // The preview's complete picture of the chosen file is placed as it is.
        if (chosenOne && state.info.data != kNoHandle && state.info.dataComplete && state.readPath == reply.path) {
            read = state.read;
            read.data = state.info.data;
            state.info.data = kNoHandle;
        }
        DisposeHandleAndClear(&state.info.data);
        if (!chosenOne) return kErrorUserCancelled;
        // The keys held as the dialog is confirmed say how the picture is
        // placed, not those of the command that opened it.
        ReadModifierKeys();
        chosen = reply.path;
    }
    FileSpec pictureFile{};
    const FileError e = MakeFileSpec(0, 0, chosen.c_str(), &pictureFile);
    if (e != kFileOk) {
        DisposeHandleAndClear(&read.data);
        return e;
    }
    const std::int16_t result = ResultFromImport(box, pictureFile, chosen.c_str(), &read);
    DisposeHandleAndClear(&read.data);
    return result;
}

std::int16_t GetPictureCommand(const char* path, std::uint8_t requestKeys) {
    if (!path) return GetPictureCommand(nullptr);
    std::uint16_t& keys = ModifierWord();
    const std::uint16_t held = keys;
    keys = static_cast<std::uint16_t>(keys & ~(kModifierShift | kModifierControl | kModifierAlt));
    if (requestKeys & kRequestShift) keys |= kModifierShift;
    if (requestKeys & kRequestControl) keys |= kModifierControl;
    if (requestKeys & kRequestAlt) keys |= kModifierAlt;
    const std::int16_t result = GetPictureCommand(path);
    keys = held;
    return result;
}

void InstallPictureCommands() {
    RegisterCommandHandler(kCommandGetPicture, kCommandGetPicture, &GetPictureMenuCommand, true, true);
    CommandLineServices services = GetCommandLineServices();
    if (!services.importFileIntoBox) services.importFileIntoBox = &ImportDroppedFile;
    if (!services.pictureTypeOfFile) services.pictureTypeOfFile = &PictureTypeOfDroppedFile;
    SetCommandLineServices(services);
}

