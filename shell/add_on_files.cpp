#include "shell/add_on_files.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/file_manager.h"
#include "platform/folders.h"
#include "platform/resource_manager.h"
#include "ui/pending_error.h"

namespace {

constexpr std::int16_t kAlertMessage = 512;
constexpr std::int16_t kTextIncompatible = 23;
constexpr std::int16_t kTextCannotOpen = 24;

// The names of a search result: a 32-bit count, then the names.
std::vector<std::string> FoundNames(Handle result) {
    std::vector<std::string> names;
    if (result == kNoHandle) return names;
    const auto* bytes = DerefHandleAs<const char>(result);
    const std::int32_t size = GetHandleSize(result);
    std::uint32_t count = 0;
    if (size >= 4) std::memcpy(&count, bytes, 4);
    for (std::int32_t at = 4; names.size() < count && at < size;) {
        const std::size_t length = strnlen(bytes + at, static_cast<std::size_t>(size - at));
        names.emplace_back(bytes + at, length);
        at += static_cast<std::int32_t>(length) + 1;
    }
    return names;
}

// The first four bytes of a version resource as one big-endian signed number.
bool ReadVersion(std::int16_t id, std::int32_t* version) {
    Handle record = LoadResourceFromCurrentFile(kVersionType, id);
    if (record == kNoHandle || GetHandleSize(record) < 4) return false;
    const auto* bytes = DerefHandleAs<const std::uint8_t>(record);
    *version = static_cast<std::int32_t>((std::uint32_t(bytes[0]) << 24) | (bytes[1] << 16) | (bytes[2] << 8) | bytes[3]);
    return true;
}

std::int32_t ProgramVersion() {
    const std::int16_t current = GetCurrentResourceFile();
    SetCurrentResourceFile(GetProgramResourceFile());
    std::int32_t version = 0;
    ReadVersion(1, &version);
    SetCurrentResourceFile(current);
    return version;
}

void Tell(std::int16_t text, const std::string& path) {
    const std::string name = path.substr(path.find_last_of('/') + 1);
    SetMessageParams(1000, 0, reinterpret_cast<std::intptr_t>(name.c_str()), 0, 0);
    SetAlertTextsFromList(text, 0, 0, 0);
    AlertWithWarningIcon(kAlertMessage, nullptr);
}

Handle gEveryLanguage = kNoHandle;
Handle gTheLanguage = kNoHandle;

}  // namespace

Handle* AddOnFilesOfEveryLanguage() { return &gEveryLanguage; }
Handle* AddOnFilesOfTheLanguage() { return &gTheLanguage; }

void CloseAddOnResourceFiles(Handle* opened) {
    if (opened == nullptr || *opened == kNoHandle) return;
    const std::int32_t count = GetHandleSize(*opened) / 2;
    for (std::int32_t i = count - 1; i >= 0; --i) {
        std::int16_t reference = 0;
        std::memcpy(&reference, DerefHandleAs<std::uint8_t>(*opened) + 2 * i, 2);
        if (reference > 0) CloseResourceFile(reference);
    }
    FreeHandle(*opened);
    *opened = kNoHandle;
}

std::int32_t OpenAddOnResourceFiles(std::uint16_t, Handle* opened, const char* suffix) {
    if (opened == nullptr || suffix == nullptr) return 0;
    CloseAddOnResourceFiles(opened);
    const Handle found = CollectProgramFolderFiles(suffix, kSearchKeepFolder);
    const std::size_t count = FoundNames(found).size();
    std::int32_t accepted = 0;
    if (count != 0) {
        const Handle list = AllocateHandleClear(static_cast<std::int32_t>(2 * count));
        if (list != kNoHandle) {
            *opened = list;
            accepted = CheckAddOnResourceFiles(found, list);
        }
    }
    if (found != kNoHandle) FreeHandle(found);
    return accepted;
}

std::int32_t CheckAddOnResourceFiles(Handle found, Handle opened) {
    const std::vector<std::string> files = FoundNames(found);
    if (files.empty() || opened == kNoHandle || GetHandleSize(opened) < static_cast<std::int32_t>(2 * files.size()))
        return 0;
    const std::int32_t program = ProgramVersion();
    const std::int16_t current = GetCurrentResourceFile();
    std::int32_t accepted = 0;
    std::int16_t newest = 0;
    for (std::size_t i = 0; i < files.size() && accepted < kMostAddOnFiles; ++i) {
        std::int16_t reference = 0;
        if (OpenResourceFileWithRef(0, 0, files[i].c_str(), kPermissionRead, &reference) != kResourceOk) {
            SetCurrentResourceFile(current);
            Tell(kTextCannotOpen, files[i]);
            continue;
        }
        SetCurrentResourceFile(reference);
        std::int32_t lowest = 0, highest = 0;
        const bool fits = ReadVersion(128, &lowest) && ReadVersion(129, &highest) && program >= lowest &&
                          program <= highest;
        SetCurrentResourceFile(current);
        if (!fits) {
            CloseResourceFile(reference);
            SetCurrentResourceFile(current);
            Tell(kTextIncompatible, files[i]);
            continue;
        }
        const std::size_t position = files.size() - 1 - i;
        std::memcpy(DerefHandleAs<std::uint8_t>(opened) + 2 * position, &reference, 2);
        newest = reference;
        ++accepted;
    }
    // Like any file opened, the newest stays current, at the head of the chain.
    SetCurrentResourceFile(newest != 0 ? newest : current);
    return accepted;
}
