#include "pictures/get_picture.h"

#include <cstring>
#include <vector>

#include "model/document.h"
#include "model/item_invalidation.h"
#include "pictures/picture_import.h"
#include "pictures/picture_links.h"
#include "platform/dib.h"
#include "platform/file_manager.h"
#include "platform/resource_manager.h"
#include "shell/application.h"
#include "shell/command_dispatch.h"
#include "shell/command_line.h"
#include "shell/file_type_lists.h"
#include "ui/file_dialogs.h"
#include "ui/pending_error.h"

namespace {

constexpr std::int16_t kPictureTypesList = 627;
constexpr std::int16_t kErrorUserCancelled = -128;
constexpr std::uint16_t kHeaderFlagBit2 = 0x0004;

std::int16_t ResultFromImport(PictureBoxRecord* box, const FileSpec& spec, const char* path) {
    PictureFileInfo info{};
    const std::int16_t result =
        ImportPictureFile(spec, GetFileTypeFromName(spec.name), &info, kImportReadData | kImportInteractive);
    if (const FileError error = GetPictureFileError(); error != 0) {
        DisposeHandleAndClear(&info.data);
        return error;
    }
    if (result != kPictureOk && result != kPicturePreviewUnreadable) {
        DisposeHandleAndClear(&info.data);
        SetMessageParams(107, 0, result + 100, 0, 0);
        return kMessageUnreadablePicture;
    }
    if (info.data == kNoHandle) return kErrorNoPictureData;
    // The old picture goes only now, so that a picture that cannot be read
    // leaves the box as it was.
    if (box->content != kNoHandle || box->contentReference != 0 || box->pictureRecord != kNoHandle)
        ClearPictureFromBox(box);
    PlaceImportedPicture(box, &info, path, false);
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

}  // namespace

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
    InvalidatePictureCaches(box, kPictureReplaced);
}

std::int16_t GetPictureCommand(const char* path) {
    PictureBoxRecord* box = AsPictureBox(CurrentItem);
    if (!box) return kMessageNoBoxActive;
    std::string chosen;
    if (path) {
        chosen = path;
    } else {
        FileDialogReply reply{};
        const std::string title = GetIndexedString(500, 207);
        const std::string allTypes = GetIndexedString(600, 4);
        if (!RunOpenFileDialog(GetFrameWindow(), 0, title.c_str(), GetFileTypeList(kPictureTypesList), nullptr, nullptr,
                               &reply, allTypes.c_str(), nullptr) ||
            !reply.good)
            return kErrorUserCancelled;
        chosen = reply.path;
    }
    FileSpec spec{};
    const FileError e = MakeFileSpec(0, 0, chosen.c_str(), &spec);
    if (e != kFileOk) return e;
    return ResultFromImport(box, spec, chosen.c_str());
}

void InstallPictureCommands() {
    RegisterCommandHandler(kCommandGetPicture, kCommandGetPicture, &GetPictureMenuCommand, true, true);
    CommandLineServices services = GetCommandLineServices();
    if (!services.importFileIntoBox) services.importFileIntoBox = &ImportDroppedFile;
    if (!services.pictureTypeOfFile) services.pictureTypeOfFile = &PictureTypeOfDroppedFile;
    SetCommandLineServices(services);
}
