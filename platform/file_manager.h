// The file layer: files named by a volume number, a directory id and a name,
// 16-bit reference numbers for open files, whole-count reads and writes, and
// 16-bit negative error codes. Volume numbers, directory ids and reference
// numbers are numbers of nodes in one registry of path components, so a
// directory keeps its number for the run. Also the table of file-name
// extensions and their four-character file types.
//
// On this system the only volume is the root of the file tree ("/"), paths
// are POSIX paths, and the sharing modes are kept between processes with
// open-file-description locks. Called by the resource files, folders and
// file look-up, the import stream, the document files and plug-in modules.
#pragma once

#include <cstdint>
#include <string>

#include "platform/four_char_code.h"

using FileError = std::int16_t;
constexpr FileError kFileOk = 0;
constexpr FileError kErrorUnknownVolume = -35;
constexpr FileError kErrorIO = -36;
constexpr FileError kErrorBadName = -37;
constexpr FileError kErrorEndOfFile = -39;
constexpr FileError kErrorPositionBeyondEnd = -40;
constexpr FileError kErrorTooManyFiles = -42;
constexpr FileError kErrorFileNotFound = -43;
constexpr FileError kErrorWriteProtected = -44;
constexpr FileError kErrorFileLocked = -45;
constexpr FileError kErrorFileBusy = -47;
constexpr FileError kErrorFileExists = -48;
constexpr FileError kErrorOpenForWriting = -49;
constexpr FileError kErrorBadParameter = -50;
constexpr FileError kErrorBadReference = -51;
constexpr FileError kErrorPositionUnreadable = -52;
constexpr FileError kErrorPermission = -54;
constexpr FileError kErrorWritePermission = -61;
constexpr FileError kErrorDiskFull = -34;

constexpr std::int32_t kRootDirectoryId = 2;     // the root of the given volume
constexpr std::int32_t kCurrentDirectoryId = 0;  // the volume's current directory

// Permissions of OpenFileReference.
constexpr std::int16_t kPermissionDefault = 0;  // read and write, or read only for a read-only file
constexpr std::int16_t kPermissionRead = 1;
constexpr std::int16_t kPermissionReadWrite = 2;
constexpr std::int16_t kPermissionExclusive = 3;
constexpr std::int16_t kPermissionSharedWrite = 4;  // read and write, shared with other writers

// Create flags (as the platform's file attributes): normal, temporary, delete on close.
constexpr std::uint32_t kCreateNormal = 0x80;
constexpr std::uint32_t kCreateTemporary = 0x100;
constexpr std::uint32_t kCreateDeleteOnClose = 0x4000000;

struct FileSpec {
    std::int16_t volume;
    std::int32_t directoryId;
    char name[256];
};
static_assert(sizeof(FileSpec) == 264);

constexpr std::uint16_t kFileInvisible = 0x4000;
struct FileInfoRecord {
    FourCharCode fileType;
    FourCharCode creator;  // always 0
    std::uint16_t flags;
    std::int16_t locationV;
    std::int16_t locationH;
    std::int16_t folder;
};
static_assert(sizeof(FileInfoRecord) == 16);

// System errors (the platform's error numbers) to program codes; -36 for any
// number not known. SystemErrorFromErrno gives the platform number for errno.
FileError MapSystemErrorCode(std::int32_t systemError);
std::int32_t SystemErrorFromErrno(int error);

// Paths and numbers.
FileError BuildFullPath(std::int16_t volume, std::int32_t directoryId, const char* name, std::string& path);
// Registers every component of an absolute path; with a system handle (fd)
// the last component becomes a new file node. Returns the last node's number
// (0 when lookUpOnly and a component is unknown).
std::int16_t RegisterPath(const std::string& path, int systemHandle, std::int16_t* volume, bool lookUpOnly);
bool FindPathNode(std::int16_t number, std::string* component, int* systemHandle);
// The full path of a node (its parents first).
bool GetNodePath(std::int16_t number, std::string& path);
// Appends the node's path, parents first, to the buffer. The root here is
// the separator itself, so leaving it out (includeRoot clear) still starts
// the path with one; nested is accepted for the callers' sake and changes
// nothing. False for an unknown node.
bool AppendNodePath(std::int16_t number, std::string& buffer, bool includeRoot, bool nested);
void SplitPath(const std::string& path, std::string* root, std::string* directory, std::string* name,
               std::string* extension);
FileError MakeFileSpec(std::int16_t volume, std::int32_t directoryId, const char* name, FileSpec* spec);
FileError GetCurrentDirectoryRef(std::string* path, std::int16_t* volume, std::int32_t* directoryId);
FileError SetCurrentDirectoryRef(const char* name, std::int16_t volume, std::int32_t directoryId);
FileError GetDirectoryVolume(std::int32_t number, std::int16_t* volume, std::int32_t* directoryId,
                             std::int32_t* zero);
FileError GetFileFolderNumber(std::int16_t reference, std::int32_t* number);
FileError GetFileReferencePath(std::int16_t reference, std::string& path);
bool IsFileReferenceOpen(std::int16_t reference, int* systemHandle);

// Open files. Permission 0 opens with the program's current open
// permission: the default form (read and write, or read only for a
// read-only file) unless CurrentOpenPermission names another for a while.
extern std::int16_t CurrentOpenPermission;
FileError OpenFileReference(std::int16_t volume, std::int32_t directoryId, const char* name,
                            std::int16_t permission, std::int16_t* reference);
FileError CloseFileReference(std::int16_t reference);
FileError ReadFromFile(std::int16_t reference, std::int32_t* count, void* buffer);
// Reads as ReadFromFile does, but from a given offset, and leaves the file's
// position where it was. An offset past the end gives -39 with no bytes.
FileError ReadFromFileAt(std::int16_t reference, std::int64_t offset, std::int32_t* count, void* buffer);
FileError WriteToFile(std::int16_t reference, std::int32_t* count, const void* buffer);
FileError GetFilePosition(std::int16_t reference, std::int32_t* position);
// Mode 0 nothing, 1 from the start, 2 from the end, 3 from the current
// position, others from the start; past the end gives -40.
FileError SetFilePosition(std::int16_t reference, std::int16_t mode, std::int32_t offset);
FileError GetFileLength(std::int16_t reference, std::int32_t* length);
FileError SetFileLength(std::int16_t reference, std::int32_t length);
FileError FlushVolume(const char* name, std::int32_t number);
// Whether the reference was opened with write access.
bool IsFileReferenceWritable(std::int16_t reference);

// Starts writing the file's data to disk and returns without waiting, so
// that a later flush of it has little left to wait for.
FileError StartFileWriteBack(std::int16_t reference);
// Waits until the named file's data, or a folder's entries, are on disk.
FileError FlushFileByName(const char* path);
// Renames a closed file over the target (a link's file takes its place, the
// link stays), without flushing: the caller flushes file and folder.
FileError MoveClosedFileOver(const char* from, const char* targetPath);
// Moves a closed file to another folder (or name) and refuses a destination
// that exists (kErrorFileExists), so that nothing is ever overwritten; both
// are full paths.
FileError MoveFileRefusingExisting(const char* from, const char* to);

// Crash-safe rewriting of an open file: a temporary copy beside it is changed
// through its own reference and then put in the file's place by one rename,
// after which the open reference names the new contents. Until the commit
// the file itself is untouched, so a failure or a crash loses nothing.
FileError MakeTemporaryCopy(std::int16_t reference, std::int16_t* temporary);
FileError CommitTemporaryCopy(std::int16_t reference, std::int16_t temporary);
void DiscardTemporaryCopy(std::int16_t temporary);
// Puts an open file in the place of the target path (a full path) by one
// rename, replacing what is there: the file is flushed first and its new
// folder after, and the reference then names the target path. A target that
// is a symbolic link keeps the link: the file it points to is replaced.
FileError MoveOpenFileOver(std::int16_t reference, const char* targetPath);

// The file a path finally names when its last part is a symbolic link (the
// chain followed, relative links taken from the link's own folder); the
// path itself when it is not a link, does not exist, or the chain loops.
std::string FollowSymbolicLinks(const std::string& path);

// Files by name.
FileError CreateEmptyFile(std::int16_t volume, std::int32_t directoryId, const char* name, FourCharCode creator,
                          FourCharCode type);
FileError DeleteFileByName(std::int16_t volume, std::int32_t directoryId, const char* name);
// Within one folder; an existing new name gives -48 (nothing is replaced).
FileError RenameFile(std::int16_t volume, std::int32_t directoryId, const char* oldName, const char* newName);
FileError SetFileLock(std::int16_t volume, std::int32_t directoryId, const char* name);
FileError ResetFileLock(std::int16_t volume, std::int32_t directoryId, const char* name);
FileError GetFileInfo(std::int16_t volume, std::int32_t directoryId, const char* name, FileInfoRecord* info);
FileError SetFileInfo(std::int16_t volume, std::int32_t directoryId, const char* name, const FileInfoRecord& info);
// Dates in seconds since 1904, local time.
FileError GetFileDates(std::int16_t volume, std::int32_t directoryId, const char* name, std::uint32_t* creation,
                       std::uint32_t* lastAccess, std::uint32_t* lastModification, std::int64_t* size);
FileError SetFileDates(std::int16_t volume, std::int32_t directoryId, const char* name,
                       const std::uint32_t* creation, const std::uint32_t* lastAccess,
                       const std::uint32_t* lastModification);
std::uint32_t SetFileCreateFlags(std::uint32_t flags);  // returns the previous flags
// A named mark of the program's own kept with a file (the backups it made
// carry one, so that pruning never takes a file that only looks like one).
FileError SetFileMark(std::int16_t volume, std::int32_t directoryId, const char* name, const char* mark);
bool HasFileMark(std::int16_t volume, std::int32_t directoryId, const char* name, const char* mark);

void InitFileManager();
FileError CloseAllFiles();

// Extension table.
bool RegisterFileExtension(const char* extension, FourCharCode fileType, bool remove);
bool SetFileExtensionFlags(const char* extension, FourCharCode fileType, std::uint32_t flags);
FourCharCode GetFileTypeFromName(const char* fileName);
const char* GetPrimaryExtension(FourCharCode fileType);  // null when the type has none

// Counts a read made on an open file's system handle outside this layer (a
// stretch read ahead on another thread, taken in place of a read of the
// layer's own) as one of the layer's transfers, so that the test hook below
// fails it like the others: kFileOk, or the hook's error.
FileError CountFileTransfer();

// Test hook: the next `count` reads or writes fail with the I/O error given
// (an errno value such as EIO or ENOSPC), after `successes` succeed.
void FailFileTransfersAfter(std::int32_t successes, std::int32_t count, int error);
