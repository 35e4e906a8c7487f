#include "plugins/numbered_file_operations.h"
#include "callbacks/host_function_address.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "callbacks/host_api_table.h"
#include "files/file_kinds.h"
#include "files/library/library_file.h"
#include "callbacks/callback_registry.h"
#include "pictures/raster_reader.h"
#include "pictures/raster_row_source.h"
#include "platform/folders.h"
#include "plugins/item_entries.h"
#include "plugins/preference_field_entries.h"
#include "ui/filter_registry.h"

namespace {

constexpr std::uint16_t kKeptSearchFlags = 0xC000;

std::int32_t OpenWithOptions(const FileDialogReply& reply, std::uint32_t flags) {
    DocumentOpenOptions = static_cast<std::uint16_t>(flags);
    const std::int16_t result = OpenDocumentWindow(reply, (flags & 2) != 0 ? 0 : 2);
    DocumentOpenOptions = 0;
    return result;
}

using FileDialogRunner = bool (*)(sys::WindowHandle, std::uint32_t, const char*, const FileTypeList*,
                                  sys::DialogProcedure, const sys::DialogTemplate*, FileDialogReply*, const char*,
                                  const char*);

std::int32_t RunDialogIntoRecord(FileDialogRunner run, const char* prompt, std::uint32_t options,
                                 sys::DialogProcedure hook, const sys::DialogTemplate* childTemplate,
                                 ModuleFileSpecRecord* record, sys::WindowHandle owner, const char* defaultName,
                                 const char* allTypesLabel, const FileTypeList* types) {
    if (record == nullptr) return static_cast<std::int32_t>(kHostErrorNullResult);
    FileDialogReply reply{};
    const bool chosen = run(owner, options, prompt, types, hook, childTemplate, &reply, allTypesLabel, defaultName);
    reply.path[sizeof reply.path - 1] = 0;
    ModuleFileSpecFromReply(reply, record);
    return chosen ? 1 : 0;
}

// A module's picture file: its reference, the stream the raster reader
// reads it through, and the type it is read as.
struct ModulePicture {
    std::int16_t reference = 0;
    std::unique_ptr<FilePictureStream> stream;
    std::uint32_t type = 0;
};
std::map<std::int16_t, ModulePicture> gPictures;

constexpr std::int32_t kNoRead = -108;

ModulePicture* CallerPicture() {
    const auto found = gPictures.find(GetCurrentModuleIndex());
    return found != gPictures.end() ? &found->second : nullptr;
}

// The caller's picture when the open raster read is the one it began.
ModulePicture* CallerRead() {
    ModulePicture* picture = CallerPicture();
    return picture != nullptr && IsRasterReadOn(picture->stream.get()) ? picture : nullptr;
}

FileError CloseModulePicture(std::int16_t module) {
    const auto found = gPictures.find(module);
    if (found == gPictures.end()) return kFileOk;
    if (IsRasterReadOn(found->second.stream.get())) EndRasterRead();
    const FileError error = CloseFileReference(found->second.reference);
    gPictures.erase(found);
    return error;
}

// A copy of a filter list in the list's own layout, refreshed on each call.
struct PublishedFilterList {
    std::vector<FileTypeFilterEntry> entries;
    std::vector<FileTypeFilterEntry*> pointers;
    FileTypeFilterEntry* const* Refresh(const FileTypeList& list) {
        entries.clear();
        for (std::int32_t i = 0; i < list.Count(); i++)
            if (const FileTypeFilterEntry* entry = list.At(i)) entries.push_back(*entry);
        pointers.clear();
        for (FileTypeFilterEntry& entry : entries) pointers.push_back(&entry);
        pointers.push_back(nullptr);
        return pointers.data();
    }
};

}  // namespace

namespace {

// The variable holding a published list: its address goes to the module,
// which reads the list through it.
template <FileTypeList& (*List)()>
std::uint32_t PublishFilterList(FilterListVariable* out) {
    static PublishedFilterList published;
    static FileTypeFilterEntry* const* variable = nullptr;
    if (out == nullptr) return kPluginNullResult;
    variable = published.Refresh(List());
    *out = &variable;
    return 0;
}

}  // namespace

std::uint32_t GetImportFilterListAddress(FilterListVariable* out) {
    return PublishFilterList<&PictureImportFilterList>(out);
}
std::uint32_t GetTextFilterListAddress(FilterListVariable* out) { return PublishFilterList<&TextImportFilterList>(out); }
std::uint32_t GetTextFilterListAddress2(FilterListVariable* out) { return PublishFilterList<&OpenableFileTypeList>(out); }
std::uint32_t GetTextFilterListAddress3(FilterListVariable* out) { return PublishFilterList<&TextExportFilterList>(out); }

std::int32_t OpenPictureFile(std::int32_t folder, const char* name, const FileSpec* fileSpec,
                             Handle pictureRecord) {
    std::int16_t volume = 0;
    std::int32_t directory = folder;
    if (fileSpec != nullptr) {
        if (strnlen(fileSpec->name, sizeof fileSpec->name) == sizeof fileSpec->name)
            return kErrorBadName;
        volume = fileSpec->volume;
        directory = fileSpec->directoryId;
        name = fileSpec->name;
    }
    if (name == nullptr || name[0] == 0) return kErrorBadParameter;
    if (strnlen(name, 256) == 256) return kErrorBadName;
    std::uint32_t type = 0;
    if (pictureRecord != kNoHandle) {
        if (GetHandleSize(pictureRecord) < 4) return kErrorBadParameter;
        std::memcpy(&type, DerefHandle(pictureRecord), 4);
    }
    if (type == 0) type = GetFileTypeFromName(name);
    const std::int16_t module = GetCurrentModuleIndex();
    CloseModulePicture(module);
    const std::int16_t reference = OpenFileReadOnlyWithFallback(&volume, directory, name);
    if (reference == 0) return kErrorFileNotFound;
    ModulePicture& picture = gPictures[module];
    picture.reference = reference;
    picture.stream = std::make_unique<FilePictureStream>(reference);
    picture.type = type;
    const std::int16_t result = ReadRasterPicture(*picture.stream, 0, 0, type);
    if (result != 0) CloseModulePicture(module);
    return result;
}

std::int32_t ClosePictureFile() { return CloseModulePicture(GetCurrentModuleIndex()); }

void CloseOpenPictureFile() { CloseModulePicture(GetCurrentModuleIndex()); }

void ReleaseModulePictureFiles() {
    while (!gPictures.empty()) CloseModulePicture(gPictures.begin()->first);
}

std::int32_t ResetRasterState() {
    if (CallerRead() == nullptr) return kNoRead;
    ResetRasterStrips();
    return 0;
}

std::int32_t ReadPictureHeader(std::uint8_t* buffer, std::int32_t count) {
    if (buffer == nullptr || count < 0) return kErrorBadParameter;
    ModulePicture* picture = CallerPicture();
    if (picture == nullptr) return kNoRead;
    PictureStream& stream = *picture->stream;
    const std::int64_t place = stream.Position();
    FileError error = stream.Seek(0);
    if (error == kFileOk) error = stream.ReadExactly(buffer, count);
    stream.Seek(place);
    return error;
}

std::int32_t ReadModuleRasterPicture(ItemRecord* box, std::int32_t baseOffset, Fixed targetWidth,
                                     std::uint32_t /*reserved*/, std::uint32_t typeCode) {
    ModulePicture* picture = CallerPicture();
    if (picture == nullptr) return kNoRead;
    PictureBoxRecord* pictureBox = nullptr;
    if (box != nullptr) {
        if (IsValidItem(box) == 0 || (pictureBox = AsPictureBox(box)) == nullptr) return kErrorBadParameter;
    }
    if (baseOffset < 0 || baseOffset >= picture->stream->Length()) return kErrorBadParameter;
    const std::uint32_t type = typeCode != 0 ? typeCode : picture->type;
    return ReadRasterPicture(*picture->stream, baseOffset, targetWidth, type, pictureBox);
}

std::int32_t GetRasterPictureInfo(PublishedRasterInfo* info) {
    if (info == nullptr) return static_cast<std::int32_t>(kHostErrorNullResult);
    ModulePicture* picture = CallerRead();
    if (picture == nullptr) return kNoRead;
    const RasterReadSummary s = GetRasterReadSummary();
    PublishedRasterInfo out{};
    out.width = s.width;
    out.height = s.height;
    out.bitsPerSample = s.bitsPerSample;
    out.samplesPerPixel = s.samplesPerPixel;
    out.extraSamples = s.extraSamples;
    out.photometric = s.photometric;
    out.compression = s.compression;
    out.planar = s.planar;
    out.colorModel = s.colorModel;
    out.components = s.components;
    out.bitsPerPixel = s.bitsPerPixel;
    out.totalRowBytes = s.totalRowBytes;
    out.storedRowBytes = s.storedRowBytes;
    out.xResolution = s.xResolution;
    out.yResolution = s.yResolution;
    out.fileType = GetRasterReadType();
    std::memcpy(info, &out, sizeof out);
    return 0;
}

std::int32_t ConvertRasterPicture(Fixed resolutionH, Fixed resolutionV, std::int32_t kind, std::int32_t sixteenBit) {
    if (CallerRead() == nullptr) return kNoRead;
    if (resolutionH <= 0 || resolutionV <= 0 || kind < 0 || kind > 0x7FFF) return kErrorBadParameter;
    return SetupRasterPipeline(resolutionH, resolutionV, static_cast<std::int16_t>(kind), sixteenBit != 0);
}

std::int32_t ReleaseRasterPicture(std::uint32_t /*reserved*/) {
    if (CallerRead() == nullptr) return 0;
    return EndRasterRead();
}

std::int32_t GetPictureFormatEntry(std::uint32_t tag, std::uint16_t* isHandle, std::uint32_t* value) {
    if (isHandle == nullptr || value == nullptr || tag > 0xFFFF) return kErrorBadParameter;
    if (CallerRead() == nullptr) return kNoRead;
    bool handle = false;
    std::uint32_t slot = 0;
    if (!GetRasterTag(static_cast<std::uint16_t>(tag), &handle, &slot)) return kErrorBadParameter;
    *isHandle = handle ? 1 : 0;
    *value = slot;
    return 0;
}

std::int32_t SetPictureFormatEntry(std::uint32_t tag, std::uint32_t isHandle, std::uint32_t value) {
    if (tag > 0xFFFF) return kErrorBadParameter;
    if (CallerRead() == nullptr) return kNoRead;
    if (isHandle == 0)
        return SetRasterTag(static_cast<std::uint16_t>(tag), false, value) ? 0 : kErrorBadParameter;
    const Handle given = static_cast<Handle>(value);
    const std::int32_t size = GetHandleSize(given);
    if (size <= 0) return kErrorBadParameter;
    Handle copy = kNoHandle;
    if (CopyBytesToNewHandle(DerefHandle(given), &copy, size) != 0 || copy == kNoHandle) return kRasterNoMemory;
    if (!SetRasterTag(static_cast<std::uint16_t>(tag), true, static_cast<std::uint32_t>(copy))) {
        FreeHandle(copy);
        return kErrorBadParameter;
    }
    return 0;
}

std::int32_t ExpandPath(const char* name, std::int32_t folder, char* result, std::int32_t /*flag*/) {
    if (result == nullptr) return static_cast<std::int32_t>(kHostErrorNullResult);
    constexpr std::size_t kPathBytes = 256;
    if (name == nullptr || strnlen(name, kPathBytes) == kPathBytes) return kErrorBadName;
    if (folder < INT16_MIN || folder > INT16_MAX) return kErrorBadParameter;
    char path[kPathBytes] = {};
    std::memcpy(path, name, strnlen(name, kPathBytes));
    if (const FileError error = ExpandToFullPath(path, static_cast<std::int16_t>(folder), nullptr, nullptr))
        return error;
    // The expansion cuts a path at 255 bytes: one that long may be cut.
    if (strnlen(path, kPathBytes) >= kPathBytes - 1) return kErrorBadName;
    std::memcpy(result, path, strnlen(path, kPathBytes) + 1);
    return 0;
}

std::int32_t RunOpenDialogForModule(const char* prompt, std::uint32_t options, sys::DialogProcedure hook,
                                    const sys::DialogTemplate* childTemplate, ModuleFileSpecRecord* record,
                                    sys::WindowHandle owner, const char* defaultName, const char* allTypesLabel,
                                    const FileTypeList* types) {
    return RunDialogIntoRecord(&RunOpenFileDialog, prompt, options, hook, childTemplate, record, owner, defaultName,
                               allTypesLabel, types);
}

std::int32_t RunSaveDialogForModule(const char* prompt, std::uint32_t options, sys::DialogProcedure hook,
                                    const sys::DialogTemplate* childTemplate, ModuleFileSpecRecord* record,
                                    sys::WindowHandle owner, const char* defaultName, const char* allTypesLabel,
                                    const FileTypeList* types) {
    return RunDialogIntoRecord(&RunSaveFileDialog, prompt, options, hook, childTemplate, record, owner, defaultName,
                               allTypesLabel, types);
}

std::int32_t ConvertFileRecord(const ModuleFileSpecRecord* module, FileDialogReply* host) {
    if (module == nullptr || host == nullptr) return static_cast<std::int32_t>(kHostErrorNullResult);
    return ReplyFromModuleFileSpec(*module, host);
}

std::int32_t ConvertFileRecordBack(const FileDialogReply* host, ModuleFileSpecRecord* module) {
    if (module == nullptr || host == nullptr) return static_cast<std::int32_t>(kHostErrorNullResult);
    FileDialogReply reply;
    std::memcpy(&reply, host, sizeof reply);
    reply.path[sizeof reply.path - 1] = 0;
    return ModuleFileSpecFromReply(reply, module);
}

std::int32_t OpenDocumentFromRecord(const ModuleFileSpecRecord* record, std::uint32_t flag) {
    if (record == nullptr) return static_cast<std::int32_t>(kHostErrorNullResult);
    FileDialogReply reply{};
    if (const FileError error = ReplyFromModuleFileSpec(*record, &reply)) return error;
    return OpenWithOptions(reply, flag);
}

std::int32_t OpenDocumentFromSpecEx(FileDialogReply reply, std::uint32_t flags) {
    if (strnlen(reply.path, sizeof reply.path) == sizeof reply.path) return kErrorBadName;
    return OpenWithOptions(reply, flags);
}

std::int32_t OpenLibraryFromRecord(const ModuleFileSpecRecord* record) {
    if (record == nullptr || record->good == 0) return static_cast<std::int32_t>(kHostErrorNullResult);
    FileDialogReply reply{};
    if (const FileError error = ReplyFromModuleFileSpec(*record, &reply)) return error;
    // Whatever type the module's record names, the file is read as a library.
    reply.fileType = kKindLibrary;
    return OpenDocumentWindow(reply, 0);
}

std::int32_t CollectFilesOfKinds(Handle searchSpecs) {
    const std::int32_t size = searchSpecs != kNoHandle ? GetHandleSize(searchSpecs) : 0;
    if (size < 4) return kErrorBadParameter;
    std::int32_t count = 0;
    std::memcpy(&count, DerefHandle(searchSpecs), 4);
    constexpr auto kEntry = static_cast<std::int64_t>(sizeof(FileSearchSpec));
    if (count < 0 || 4 + count * kEntry > size) return kErrorBadParameter;
    auto* bytes = DerefHandleAs<std::uint8_t>(searchSpecs);
    for (std::int32_t i = 0; i < count; i++) {
        std::uint8_t* flagsAt = bytes + 4 + i * kEntry + offsetof(FileSearchSpec, flags);
        std::uint16_t flags = 0;
        std::memcpy(&flags, flagsAt, 2);
        flags &= kKeptSearchFlags;
        std::memcpy(flagsAt, &flags, 2);
    }
    return CollectMatchingFiles(searchSpecs, kNoHandle);
}

std::int32_t OpenLibraryDialog(const FileDialogReply* reply) {
    if (reply == nullptr) return OpenLibrary(nullptr);
    FileDialogReply copy;
    std::memcpy(&copy, reply, sizeof copy);
    copy.path[sizeof copy.path - 1] = 0;
    return OpenLibrary(&copy);
}

std::uint32_t GetFileTypeTableAddress(const std::uint32_t** out) {
    static std::uint32_t published[2 * kMaxFileKinds];
    if (out == nullptr) return kPluginNullResult;
    std::memset(published, 0, sizeof published);
    const int count = std::min(CountFileKinds(), kMaxFileKinds);
    for (int i = 0; i < count; i++) {
        if (const FileKind* kind = GetFileKind(i)) {
            published[i] = kind->type;
            published[kMaxFileKinds + i] = kind->value;
        }
    }
    *out = published;
    return 0;
}

std::int16_t GetFileInfoRecord(Handle fileSpec, std::int32_t count, const std::uint32_t* types) {
    if (fileSpec == kNoHandle || GetHandleSize(fileSpec) < static_cast<std::int32_t>(sizeof(FileSpec)))
        return kErrorBadParameter;
    if (count < 0 || count > kMaxCheckedFileTypes || (count > 0 && types == nullptr)) return kErrorBadParameter;
    // A copy: the module's handle is read once and never kept.
    FileSpec spec;
    std::memcpy(&spec, DerefHandle(fileSpec), sizeof spec);
    if (strnlen(spec.name, sizeof spec.name) == sizeof spec.name || spec.name[0] == 0) return kErrorBadName;
    std::string path;
    if (const FileError error = BuildFullPath(spec.volume, spec.directoryId, spec.name, path)) return error;
    std::error_code failed;
    if (!std::filesystem::is_regular_file(path, failed)) return kErrorFileNotFound;
    if (path.size() >= sizeof(FileDialogReply::path)) return kErrorBadName;
    FileDialogReply reply{};
    if (!FillFileDialogReply(&reply, path.c_str(), nullptr)) return kErrorBadName;
    if (count > 0) {
        bool listed = false;
        for (std::int32_t i = 0; i < count && !listed; i++) listed = types[i] == reply.fileType;
        if (!listed) return kErrorFileTypeNotListed;
    }
    LastFileDialogReply() = reply;
    return 0;
}

std::int32_t GetTextFileInfo(Handle fileSpec, std::int32_t count, const std::uint32_t* types,
                             FileDialogReply* buffer) {
    if (buffer == nullptr) return static_cast<std::int32_t>(kHostErrorNullResult);
    const std::int16_t result = GetFileInfoRecord(fileSpec, count, types);
    if (result == 0) std::memcpy(buffer, &LastFileDialogReply(), sizeof *buffer);
    return result;
}

std::int32_t GetTextFileRecord(Handle fileSpec, std::int32_t count, const std::uint32_t* types,
                               ModuleFileSpecRecord* record) {
    if (record == nullptr) return static_cast<std::int32_t>(kHostErrorNullResult);
    const std::int16_t result = GetFileInfoRecord(fileSpec, count, types);
    if (result == 0) ConvertFileRecordBack(&LastFileDialogReply(), record);
    return result;
}

void RegisterNumberedFileOperations() {
    struct Entry {
        std::uint32_t number;
        HostFunctionAddress address;
    };
    static const Entry entries[] = {
        {686, HostAddress<&ConvertFileRecord>()},      {685, HostAddress<&ConvertFileRecordBack>()},
        {552, HostAddress<&OpenDocumentFromRecord>()}, {556, HostAddress<&OpenDocumentFromSpecEx>()},
        {997, HostAddress<&OpenLibraryFromRecord>()},  {743, HostAddress<&CollectFilesOfKinds>()},
        {679, HostAddress<&RunOpenDialogForModule>()}, {680, HostAddress<&RunSaveDialogForModule>()},
        {515, HostAddress<&GetFileTypeTableAddress>()},
        {994, HostAddress<&OpenLibraryDialog>()},
        {1913, HostAddress<&OpenPictureFile>()},       {1914, HostAddress<&ClosePictureFile>()},
        {1916, HostAddress<&ResetRasterState>()},      {1917, HostAddress<&ReadPictureHeader>()},
        {1918, HostAddress<&GetRasterPictureInfo>()},  {1919, HostAddress<&CloseOpenPictureFile>()},
        {1920, HostAddress<&ReadModuleRasterPicture>()}, {683, HostAddress<&ExpandPath>()},
        {663, HostAddress<&GetFileInfoRecord>()},      {684, HostAddress<&GetTextFileInfo>()},
        {678, HostAddress<&GetTextFileRecord>()},
        {949, HostAddress<&GetImportFilterListAddress>()}, {950, HostAddress<&GetTextFilterListAddress>()},
        {951, HostAddress<&GetTextFilterListAddress2>()}, {952, HostAddress<&GetTextFilterListAddress3>()},
        {1921, HostAddress<&ConvertRasterPicture>()},  {1922, HostAddress<&ReleaseRasterPicture>()},
        {1923, HostAddress<&GetPictureFormatEntry>()}, {1924, HostAddress<&SetPictureFormatEntry>()},
    };
    for (const Entry& e : entries) RegisterHostFunction(e.number, e.address);
}
