// Folders, file look-up and free space: the places the program looks for
// files (its own folder, the configuration folder, the current document's
// folder, folder lists given as text), opening a file that may have moved,
// numbered files, free disk space, and collecting the files that match
// patterns in a set of folders. Errors go to the last file error word and
// are returned. Used by the import stream, the start-up code, the
// preferences, the plug-in loader and plug-in modules.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file_manager.h"
#include "platform/memory.h"

// Kinds of MakeSpecialFolderPath.
constexpr std::int16_t kFolderProgram = 0;
constexpr std::int16_t kFolderSystem = 1;
constexpr std::int16_t kFolderWindows = 2;  // the user's configuration folder
constexpr std::int16_t kFolderTemporaryName = 4;
constexpr std::int16_t kFolderCurrentDocument = 5;

// The folder of the current document (0 without a document window); the
// document table installs its reader, and without one there is none.
using DocumentFolderReader = std::uint16_t (*)();
void SetDocumentFolderReader(DocumentFolderReader reader);

// Flag bits of FileSearchSpec::flags.
constexpr std::uint16_t kSearchSkipProgramFolder = 0x0002;
constexpr std::uint16_t kSearchWithDates = 0x0004;
constexpr std::uint16_t kSearchKeepFolder = 0x0008;
constexpr std::uint16_t kSearchFound = 0x4000;
constexpr std::uint16_t kSearchFirstOnly = 0x8000;
constexpr std::uint16_t SearchFolderRange(int first, int last) {
    return static_cast<std::uint16_t>(((first & 31) << 4) | ((last & 31) << 9));
}

#pragma pack(push, 2)
struct FileSearchSpec {
    char pattern[6];       // extension pattern after "*."; empty: every file
    std::uint16_t flags;
    Handle result;         // filled by CollectMatchingFiles
};
#pragma pack(pop)
static_assert(sizeof(FileSearchSpec) == 12);

// Results with dates start with this header and a copy of the folder list;
// every entry then has a FoundFileRecord before its name.
struct DatedResultHeader {
    std::uint32_t totalSize;
    std::uint32_t headerSize;  // 12
    std::uint32_t count;
};
static_assert(sizeof(DatedResultHeader) == 12);
struct FoundFileRecord {
    std::uint32_t recordSize;   // this record and the name with its terminator
    std::uint32_t modified;     // the file time (100 ns since 1601) shifted right by 24
    std::uint32_t size;
    std::uint16_t folderIndex;  // 0 the program folder, else the folder list entry
    std::uint16_t reserved;
};
static_assert(sizeof(FoundFileRecord) == 16);

FileError GetLastFileError();

// The folder's path, "/" and the name into buffer (at least 1024 bytes).
void MakeSpecialFolderPath(char* buffer, const char* name, std::int16_t kind);
// The user's configuration folder, made on first use.
const char* GetConfigurationFolder();

FileError ExpandToFullPath(char* name, std::int16_t volume, std::int16_t* outVolume, std::int32_t* outDirectory);
FileError OpenFileInFolder(const char* name, std::int32_t folder, std::int16_t* reference, std::int16_t permission);
// At its place, then by the bare name in the current folder, then in the
// current document's folder. The reference number, or 0; *volume becomes
// the folder where the file was found, or 0.
std::int16_t OpenFileWithFallback(std::int16_t* volume, std::int32_t directoryId, const char* name);
std::int16_t OpenFileReadOnlyWithFallback(std::int16_t* volume, std::int32_t directoryId, const char* name);
// Creates the record's file anew (number and suffix appended when a suffix
// is given) and opens it for reading and writing when a reference is wanted.
FileError CreateAndOpenFile(FileSpec* file, std::int16_t* reference, FourCharCode creator, FourCharCode type,
                            std::int32_t number, const char* suffix);
FileError GetFreeDiskSpace(std::int16_t volume, std::int32_t directoryId, std::uint64_t* bytes);
// Test hook: GetFreeDiskSpace answers at most `bytes` (negative: what the
// volume has).
void LimitFreeDiskSpace(std::int64_t bytes);
FileError GetFileInfoAndDates(std::int16_t volume, std::int32_t directoryId, const char* name,
                              std::uint32_t* creation, std::uint32_t* modification, FileInfoRecord* info,
                              std::int64_t* size);
FileError SetFileDatesAndInfo(std::int16_t volume, std::int32_t directoryId, const char* name,
                              std::uint32_t creation, std::uint32_t modification, const FileInfoRecord* info);

// Asks the user for a folder (starting at initialFolder); true when one was
// chosen, with its volume and directory id.
bool SelectFolder(const char* title, const char* initialFolder, std::int16_t* volume, std::int32_t* directoryId);

// The folder chooser over the system's folder dialog, titled and opened on
// initialFolder; true with the chosen folder's path.
bool RunSelectFolderDialog(const char* title, const char* initialFolder, std::string* outPath);

bool AddTrailingBackslash(char* path);     // adds the folder separator; path holds one more byte
bool RemoveTrailingBackslash(char* path);  // never removes the root's

// Folder lists: a handle holding a 32-bit count and then the folders'
// paths separated by "|".
Handle NewFolderList(const char* const* folders, std::int32_t count);
std::int32_t CountFolderListEntries(Handle folderList);
// The index-th folder (1-based), "/" and the file name; false when absent.
bool GetFolderListEntry(char* path, std::int32_t size, const char* fileName, Handle folderList, std::int32_t index);
// Fills each search record's result (a new handle: a 32-bit count and the
// names, or with dates the header, the folder list copy and the dated entries).
FileError CollectMatchingFiles(Handle searchSpecs, Handle folderList);
// One search of the program folder: the result handle of a single search
// record with the pattern and flags (a 32-bit count and the names), 0 when
// the search failed.
Handle CollectProgramFolderFiles(const char* pattern, std::uint16_t flags);

// Appends ";   " (or a line break), the label, a space and the value; when
// not forced and the text would pass the handle's size, "..." ends it and
// the result is false.
bool AppendDescriptionItem(Handle text, std::int32_t* length, const char* label, const char* value, bool forced,
                           bool lineBreak);
