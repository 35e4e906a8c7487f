// Folders and file look-up over the file layer.
#include "platform/folders.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/resource_manager.h"
#include <unistd.h>
#include "system/dialogs/folder_dialog.h"
#include "system/module/module.h"
#include "system/window/window.h"

namespace fs = std::filesystem;

namespace {

FileError gLastFileError = 0;

FileError Keep(FileError error) {
    gLastFileError = error;
    return error;
}

DocumentFolderReader gDocumentFolderReader = nullptr;

// The folder of the current document, when a document window is open.
std::uint16_t CurrentDocumentFolder() { return gDocumentFolderReader ? gDocumentFolderReader() : 0; }

std::string FolderPath(std::int32_t folder) {
    std::string path;
    if (folder > 0 && folder <= 32767 && GetNodePath(static_cast<std::int16_t>(folder), path)) return path;
    return "";
}

void CopyOut(char* buffer, std::size_t size, const std::string& text) {
    std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// "*" and "?" wildcards, ignoring case, as the system's file search does.
bool WildcardMatch(const char* pattern, const char* name) {
    if (!*pattern) return !*name;
    if (*pattern == '*') {
        for (const char* n = name;; ++n) {
            if (WildcardMatch(pattern + 1, n)) return true;
            if (!*n) return false;
        }
    }
    if (!*name) return false;
    if (*pattern != '?' && Lower(*pattern) != Lower(*name)) return false;
    return WildcardMatch(pattern + 1, name + 1);
}

bool MatchesSpec(const std::string& pattern, const std::string& name) {
    if (pattern.empty()) return true;
    return WildcardMatch(("*." + pattern).c_str(), name.c_str());
}

std::uint32_t ShortFileTime(const fs::path& path) {
    std::error_code error;
    auto written = fs::last_write_time(path, error);
    if (error) return 0;
    auto system = std::chrono::file_clock::to_sys(written);
    std::int64_t units =
        std::chrono::duration_cast<std::chrono::nanoseconds>(system.time_since_epoch()).count() / 100 +
        116444736000000000LL;  // 1601 to 1970 in 100 ns units
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(units) >> 24);
}

bool AppendBytes(Handle handle, const void* bytes, std::int32_t size) {
    std::int32_t at = GetHandleSize(handle);
    if (!ResizeHandle(handle, at + size)) return false;
    std::memcpy(DerefHandleAs<std::uint8_t>(handle) + at, bytes, static_cast<std::size_t>(size));
    return true;
}

// Sorted names of the regular files of a folder.
std::vector<std::string> ListFiles(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code kind;
        if (it->is_regular_file(kind)) names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

void SetDocumentFolderReader(DocumentFolderReader reader) { gDocumentFolderReader = reader; }

FileError GetLastFileError() { return gLastFileError; }

const char* GetConfigurationFolder() {
    static std::string folder;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    std::string base = config && *config ? config : std::string(home && *home ? home : "/tmp") + "/.config";
    folder = base + "/vennar";
    std::error_code error;
    fs::create_directories(folder, error);
    return folder.c_str();
}

void MakeSpecialFolderPath(char* buffer, const char* name, std::int16_t kind) {
    if (!buffer) return;
    std::string file = name ? name : "";
    std::string folder;
    switch (kind) {
        case kFolderProgram: folder = sys::GetProgramFolder(); break;
        case kFolderSystem:
        case kFolderWindows: folder = GetConfigurationFolder(); break;
        case kFolderTemporaryName: {
            // A name made unique in the temporary folder, with the name as prefix.
            const char* tmp = std::getenv("TMPDIR");
            std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + file + "XXXXXX";
            std::vector<char> unique(pattern.begin(), pattern.end());
            unique.push_back(0);
            int fd = mkstemp(unique.data());
            if (fd >= 0) {
                close(fd);
                CopyOut(buffer, 1024, unique.data());
                return;
            }
            folder = tmp && *tmp ? tmp : "/tmp";
            break;
        }
        case kFolderCurrentDocument: folder = FolderPath(CurrentDocumentFolder()); break;
        default: break;
    }
    CopyOut(buffer, 1024, folder.empty() ? file : folder + "/" + file);
}

FileError ExpandToFullPath(char* name, std::int16_t volume, std::int16_t* outVolume, std::int32_t* outDirectory) {
    if (!name) return Keep(kErrorBadName);
    std::string path;
    FileError error = BuildFullPath(volume, 0, name, path);
    if (error) return Keep(error);
    CopyOut(name, 256, path);
    std::int16_t v = volume;
    std::int32_t d = 0;
    if (volume != 0) GetDirectoryVolume(volume, &v, &d, nullptr);
    if (outVolume) *outVolume = v;
    if (outDirectory) *outDirectory = d;
    return Keep(kFileOk);
}

FileError OpenFileInFolder(const char* name, std::int32_t folder, std::int16_t* reference, std::int16_t permission) {
    // A folder number is a volume or a directory; both name their node.
    return Keep(OpenFileReference(0, folder == 0 ? kCurrentDirectoryId : folder, name, permission, reference));
}

namespace {

std::int16_t OpenWithFallback(std::int16_t* volume, std::int32_t directoryId, const char* name,
                              std::int16_t permission) {
    std::int16_t reference = 0;
    std::int16_t given = volume ? *volume : 0;
    FileError error = OpenFileReference(given, directoryId, name, permission, &reference);
    if (error == kErrorUnknownVolume && directoryId == 0 && given != 0)
        error = OpenFileReference(0, given, name, permission, &reference);  // a folder number as the volume
    if (error) {
        // The bare name, relative to the current folder.
        std::string bare = name ? name : "";
        std::size_t slash = bare.find_last_of("/\\");
        if (slash != std::string::npos) bare = bare.substr(slash + 1);
        if (!bare.empty()) error = OpenFileReference(0, kCurrentDirectoryId, bare.c_str(), permission, &reference);
        std::uint16_t documentFolder = CurrentDocumentFolder();
        if (error && documentFolder && !bare.empty())
            error = OpenFileReference(0, documentFolder, bare.c_str(), permission, &reference);
    }
    gLastFileError = error;
    if (error) {
        if (volume) *volume = 0;
        return 0;
    }
    std::int32_t folder = 0;
    GetFileFolderNumber(reference, &folder);
    if (volume) *volume = static_cast<std::int16_t>(folder);
    return reference;
}

}  // namespace

std::int16_t OpenFileWithFallback(std::int16_t* volume, std::int32_t directoryId, const char* name) {
    return OpenWithFallback(volume, directoryId, name, kPermissionExclusive);
}

std::int16_t OpenFileReadOnlyWithFallback(std::int16_t* volume, std::int32_t directoryId, const char* name) {
    return OpenWithFallback(volume, directoryId, name, kPermissionRead);
}

FileError CreateAndOpenFile(FileSpec* file, std::int16_t* reference, FourCharCode creator, FourCharCode type,
                            std::int32_t number, const char* suffix) {
    if (!file) return Keep(kErrorBadParameter);
    if (suffix) {
        std::string name = file->name + std::to_string(number) + suffix;
        if (name.size() >= sizeof file->name) return Keep(kErrorBadName);
        CopyOut(file->name, sizeof file->name, name);
    }
    FileError error = CreateEmptyFile(file->volume, file->directoryId, file->name, creator, type);
    if (error == kErrorFileExists) {
        error = DeleteFileByName(file->volume, file->directoryId, file->name);
        if (!error) error = CreateEmptyFile(file->volume, file->directoryId, file->name, creator, type);
    }
    if (error) return Keep(error);
    if (reference) {
        error = OpenFileReference(file->volume, file->directoryId, file->name, kPermissionReadWrite, reference);
        if (error) {
            DeleteFileByName(file->volume, file->directoryId, file->name);
            *reference = 0;
        }
    }
    return Keep(error);
}

namespace {
std::int64_t gFreeSpaceLimit = -1;
}  // namespace

void LimitFreeDiskSpace(std::int64_t bytes) { gFreeSpaceLimit = bytes; }

FileError GetFreeDiskSpace(std::int16_t volume, std::int32_t directoryId, std::uint64_t* bytes) {
    if (bytes) *bytes = 0;
    std::string path;
    FileError error = BuildFullPath(volume, directoryId, ".", path);
    if (error) return Keep(error);
    std::error_code failure;
    fs::space_info space = fs::space(path, failure);
    if (failure) return Keep(-120);
    if (bytes) *bytes = space.available;
    if (bytes && gFreeSpaceLimit >= 0) *bytes = std::min<std::uint64_t>(*bytes, std::uint64_t(gFreeSpaceLimit));
    return Keep(kFileOk);
}

FileError GetFileInfoAndDates(std::int16_t volume, std::int32_t directoryId, const char* name,
                              std::uint32_t* creation, std::uint32_t* modification, FileInfoRecord* info,
                              std::int64_t* size) {
    FileError error = GetFileDates(volume, directoryId, name, creation, nullptr, modification, size);
    if (!error && info) error = GetFileInfo(volume, directoryId, name, info);
    return Keep(error);
}

FileError SetFileDatesAndInfo(std::int16_t volume, std::int32_t directoryId, const char* name,
                              std::uint32_t creation, std::uint32_t modification, const FileInfoRecord* info) {
    FileError error = SetFileDates(volume, directoryId, name, &creation, nullptr, &modification);
    if (!error && info) error = SetFileInfo(volume, directoryId, name, *info);
    if (!error) error = FlushVolume(nullptr, volume);
    return Keep(error);
}

bool SelectFolder(const char* title, const char* initialFolder, std::int16_t* volume, std::int32_t* directoryId) {
    sys::FolderDialogRequest request;
    request.title = title ? title : "";
    request.initialFolder = initialFolder ? initialFolder : "";
    if (!sys::ShowFolderDialog(request) || request.folder.empty()) return false;
    std::int16_t root = 0;
    std::int16_t folder = RegisterPath(request.folder, -1, &root, false);
    if (!folder) return false;
    if (volume) *volume = root;
    if (directoryId) *directoryId = folder;
    return true;
}

bool RunSelectFolderDialog(const char* title, const char* initialFolder, std::string* outPath) {
    sys::FolderDialogRequest request;
    request.title = title ? title : "";
    request.initialFolder = initialFolder ? initialFolder : "";
    // Owned by the active window, which is held back while the chooser is
    // up: a modal dialog must not end under its own chooser.
    request.owner = sys::GetActiveWindow();
    if (!sys::ShowFolderDialog(request) || request.folder.empty()) return false;
    if (outPath) *outPath = request.folder;
    return true;
}

bool AddTrailingBackslash(char* path) {
    if (!path) return false;
    std::size_t n = std::strlen(path);
    if (n > 0 && (path[n - 1] == '/' || path[n - 1] == '\\')) return false;
    path[n] = '/';
    path[n + 1] = 0;
    return true;
}

bool RemoveTrailingBackslash(char* path) {
    if (!path) return false;
    std::size_t n = std::strlen(path);
    if (n < 2 || (path[n - 1] != '/' && path[n - 1] != '\\')) return false;
    path[n - 1] = 0;
    return true;
}

Handle NewFolderList(const char* const* folders, std::int32_t count) {
    std::string text;
    for (std::int32_t i = 0; i < count; ++i) {
        if (i) text += '|';
        text += folders[i];
    }
    Handle list = AllocateHandle(static_cast<std::int32_t>(4 + text.size() + 1));
    if (list == kNoHandle) return kNoHandle;
    std::memcpy(DerefHandle(list), &count, 4);
    std::memcpy(DerefHandleAs<char>(list) + 4, text.c_str(), text.size() + 1);
    return list;
}

namespace {

std::vector<std::string> FolderListEntries(Handle folderList) {
    std::vector<std::string> entries;
    std::int32_t size = GetHandleSize(folderList);
    if (size < 4) return entries;
    std::int32_t count;
    std::memcpy(&count, DerefHandle(folderList), 4);
    const char* text = DerefHandleAs<const char>(folderList) + 4;
    std::string all(text, strnlen(text, static_cast<std::size_t>(size - 4)));
    std::size_t at = 0;
    for (std::int32_t i = 0; i < count && at <= all.size(); ++i) {
        std::size_t bar = all.find('|', at);
        if (bar == std::string::npos) bar = all.size();
        entries.push_back(all.substr(at, bar - at));
        at = bar + 1;
    }
    return entries;
}

}  // namespace

std::int32_t CountFolderListEntries(Handle folderList) {
    return static_cast<std::int32_t>(FolderListEntries(folderList).size());
}

bool GetFolderListEntry(char* path, std::int32_t size, const char* fileName, Handle folderList, std::int32_t index) {
    if (!path || size <= 0) return false;
    path[0] = 0;
    std::vector<std::string> entries = FolderListEntries(folderList);
    if (index < 1 || index > static_cast<std::int32_t>(entries.size())) return false;
    std::string result = entries[static_cast<std::size_t>(index - 1)];
    if (result.empty() || result.back() != '/') result += '/';
    if (fileName) result += fileName;
    if (static_cast<std::int32_t>(result.size()) >= size) return false;
    CopyOut(path, static_cast<std::size_t>(size), result);
    return true;
}

namespace {

FileError CollectFiles(Handle searchSpecs, Handle folderList) {
    std::int32_t size = GetHandleSize(searchSpecs);
    if (size < 4) return Keep(kErrorBadParameter);
    std::int32_t count;
    std::memcpy(&count, DerefHandle(searchSpecs), 4);
    if (count < 0 || 4 + static_cast<std::int64_t>(count) * static_cast<std::int64_t>(sizeof(FileSearchSpec)) > size)
        return Keep(kErrorBadParameter);
    auto searchAt = [&](std::int32_t i) {
        return reinterpret_cast<FileSearchSpec*>(DerefHandleAs<std::uint8_t>(searchSpecs) + 4) + i;
    };
    for (std::int32_t i = 0; i < count; ++i) searchAt(i)->flags &= static_cast<std::uint16_t>(~kSearchFound);
    std::vector<std::string> folders = FolderListEntries(folderList);

    for (std::int32_t i = count - 1; i >= 0; --i) {
        FileSearchSpec s = *searchAt(i);
        std::string pattern(s.pattern, strnlen(s.pattern, sizeof s.pattern));
        bool dated = (s.flags & kSearchWithDates) != 0;
        Handle result = s.result != kNoHandle ? s.result : AllocateHandle(0);
        if (result == kNoHandle || !ResizeHandle(result, 0)) return Keep(GetMemoryError());
        bool ok = true;
        if (dated) {
            DatedResultHeader header{0, sizeof(DatedResultHeader), 0};
            ok = AppendBytes(result, &header, sizeof header) &&
                 AppendBytes(result, DerefHandle(folderList), GetHandleSize(folderList));
        } else {
            std::uint32_t zero = 0;
            ok = AppendBytes(result, &zero, 4);
        }
        int first = (s.flags >> 4) & 31, last = (s.flags >> 9) & 31;
        std::vector<std::pair<int, std::string>> places;
        if (!(s.flags & kSearchSkipProgramFolder)) places.push_back({0, sys::GetProgramFolder()});
        for (int f = std::max(first, 1); f <= last && f <= static_cast<int>(folders.size()); ++f)
            places.push_back({f, folders[static_cast<std::size_t>(f - 1)]});
        bool stop = false;
        for (const auto& [index, folder] : places) {
            if (stop || !ok) break;
            for (const std::string& file : ListFiles(folder)) {
                if (!MatchesSpec(pattern, file)) continue;
                std::string entry = (s.flags & kSearchKeepFolder) ? folder + "/" + file : file;
                if (dated) {
                    std::error_code error;
                    std::uintmax_t bytes = fs::file_size(fs::path(folder) / file, error);
                    FoundFileRecord record{static_cast<std::uint32_t>(sizeof(FoundFileRecord) + entry.size() + 1),
                                           ShortFileTime(fs::path(folder) / file),
                                           error ? 0u : static_cast<std::uint32_t>(std::min<std::uintmax_t>(bytes, 0xFFFFFFFFu)),
                                           static_cast<std::uint16_t>(index), 0};
                    ok = AppendBytes(result, &record, sizeof record);
                }
                ok = ok && AppendBytes(result, entry.c_str(), static_cast<std::int32_t>(entry.size() + 1));
                if (!ok) break;
                std::uint32_t* countWord =
                    dated ? &DerefHandleAs<DatedResultHeader>(result)->count : DerefHandleAs<std::uint32_t>(result);
                ++*countWord;
                if (s.flags & kSearchFirstOnly) {
                    searchAt(i)->flags |= kSearchFound;
                    stop = true;
                    break;
                }
            }
        }
        if (dated && ok) DerefHandleAs<DatedResultHeader>(result)->totalSize = static_cast<std::uint32_t>(GetHandleSize(result));
        searchAt(i)->result = result;
        if (!ok) return Keep(GetMemoryError());
    }
    return Keep(kFileOk);
}

}  // namespace

FileError CollectMatchingFiles(Handle searchSpecs, Handle folderList) {
    FileError error = CollectFiles(searchSpecs, folderList);
    // Whatever the caller had set, the search leaves resource auto-loading on.
    SetResourceAutoLoad(true);
    return error;
}

bool AppendDescriptionItem(Handle text, std::int32_t* length, const char* label, const char* value, bool forced,
                           bool lineBreak) {
    if (!length) return false;
    std::string piece;
    if (*length > 0) piece = lineBreak ? "\r\n" : ";   ";
    piece += label ? label : "";
    piece += ' ';
    piece += value ? value : "";
    std::int32_t limit = GetHandleSize(text);
    std::int32_t needed = *length + static_cast<std::int32_t>(piece.size());
    if (needed + 1 > limit) {
        if (!forced) {
            std::int32_t at = std::min(*length, std::max(limit - 4, 0));
            if (limit >= 4) {
                std::memcpy(DerefHandleAs<char>(text) + at, "...", 4);
                *length = at + 3;
            }
            return false;
        }
        if (!ResizeHandle(text, needed + 1)) return false;
    }
    std::memcpy(DerefHandleAs<char>(text) + *length, piece.c_str(), piece.size() + 1);
    *length = needed;
    return true;
}

Handle CollectProgramFolderFiles(const char* pattern, std::uint16_t flags) {
    Handle specs = AllocateHandleClear(4 + sizeof(FileSearchSpec));
    if (specs == kNoHandle) return kNoHandle;
    const std::uint32_t one = 1;
    std::memcpy(DerefHandle(specs), &one, 4);
    FileSearchSpec search{};
    std::strncpy(search.pattern, pattern, sizeof search.pattern - 1);
    search.flags = flags;
    std::memcpy(DerefHandleAs<std::uint8_t>(specs) + 4, &search, sizeof search);
    Handle result = kNoHandle;
    if (CollectMatchingFiles(specs, kNoHandle) == 0)
        std::memcpy(&result, DerefHandleAs<std::uint8_t>(specs) + 4 + offsetof(FileSearchSpec, result), sizeof result);
    FreeHandle(specs);
    return result;
}
