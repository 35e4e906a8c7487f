#include "plugins/numbered_file_operations.h"

#include <algorithm>
#include <cstring>

#include "callbacks/host_api_table.h"
#include "files/file_kinds.h"
#include "files/library/library_file.h"
#include "platform/folders.h"
#include "plugins/preference_field_entries.h"

namespace {

template <typename F>
HostFunctionAddress Address(F* function) {
    return reinterpret_cast<HostFunctionAddress>(function);
}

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

}  // namespace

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

const std::uint32_t* GetFileTypeTableAddress() {
    static std::uint32_t published[2 * kMaxFileKinds];
    std::memset(published, 0, sizeof published);
    const int count = std::min(CountFileKinds(), kMaxFileKinds);
    for (int i = 0; i < count; i++) {
        if (const FileKind* kind = GetFileKind(i)) {
            published[i] = kind->type;
            published[kMaxFileKinds + i] = kind->value;
        }
    }
    return published;
}

void RegisterNumberedFileOperations() {
    struct Entry {
        std::uint32_t number;
        HostFunctionAddress address;
    };
    static const Entry entries[] = {
        {686, Address(&ConvertFileRecord)},      {685, Address(&ConvertFileRecordBack)},
        {552, Address(&OpenDocumentFromRecord)}, {556, Address(&OpenDocumentFromSpecEx)},
        {997, Address(&OpenLibraryFromRecord)},  {743, Address(&CollectFilesOfKinds)},
        {679, Address(&RunOpenDialogForModule)}, {680, Address(&RunSaveDialogForModule)},
        {515, Address(&GetFileTypeTableAddress)},
        {994, Address(&OpenLibraryDialog)},
    };
    for (const Entry& e : entries) RegisterHostFunction(e.number, e.address);
}
