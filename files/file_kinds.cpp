#include "files/file_kinds.h"

#include "files/books/books.h"

#include <strings.h>
#include <sys/stat.h>

#include <cerrno>

#include <algorithm>
#include <cstdio>

#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "files/atomic_replace.h"
#include "files/document/document_file.h"
#include "model/document.h"
#include "pictures/picture_import.h"
#include "platform/file_manager.h"
#include "platform/memory.h"
#include "platform/resource_manager.h"
#include "shell/document_window.h"
#include "ui/file_dialogs.h"
#include "ui/pending_error.h"

namespace {

constexpr std::int16_t kStringList = 500;
constexpr std::int16_t kAlertReplaceExisting = 11;
constexpr std::int32_t kLargestBuffer = 128 * 1024;
constexpr std::int32_t kSmallestBuffer = 2 * 1024;
// The four flag bits a copy carries over.
constexpr std::uint16_t kCarriedFlagBits = (1u << 10) | (1u << 11) | (1u << 13) | (1u << 14);

std::vector<FileKind>& Kinds() {
    static std::vector<FileKind> kinds;
    if (kinds.empty()) {
        kinds = {{kKindDocument, 0, GetIndexedString(kStringList, 281)},
                 {kKindTemplate, kTemplateKindValue, GetIndexedString(kStringList, 282)},
                 {kKindLibrary, 0, GetIndexedString(kStringList, 283)},
                 {kKindConverted, 0, ""},
                 {kKindBook, 0, GetIndexedString(kStringList, 284)}};
    }
    return kinds;
}

DocumentCheck gDocumentCheck = &IsProgramDocument;

std::int32_t DirectoryOf(std::int16_t folder) { return folder == 0 ? kCurrentDirectoryId : folder; }

FileError PathIn(std::int16_t folder, const char* name, std::string& path) {
    return BuildFullPath(0, DirectoryOf(folder), name, path);
}

// A reference the program holds open on the path already (a document's file).
std::int16_t OpenReferenceOf(const std::string& path) {
    for (std::int16_t slot = 0; slot < kDocumentSlotCount; slot++) {
        const DocumentRecord* record = GetDocumentRecord(slot);
        if (!record || !record->self) continue;
        for (std::uint16_t reference : {record->documentFileRef, record->secondFileRef}) {
            std::string open;
            if (reference != 0 && GetFileReferencePath(static_cast<std::int16_t>(reference), open) == kFileOk &&
                open == path)
                return static_cast<std::int16_t>(reference);
        }
    }
    return 0;
}

FileError CopyData(const std::string& sourcePath, std::int16_t destination, std::uint8_t* buffer,
                   std::int32_t bufferSize) {
    std::int16_t source = OpenReferenceOf(sourcePath);
    const bool ownReference = source == 0;
    std::int32_t keptPosition = 0;
    FileError error = kFileOk;
    if (ownReference)
        error = OpenFileReference(0, kRootDirectoryId, sourcePath.c_str(), kPermissionRead, &source);
    else if ((error = GetFilePosition(source, &keptPosition)) == kFileOk)
        error = SetFilePosition(source, 1, 0);
    if (error != kFileOk) return error;
    std::int32_t length = 0;
    error = GetFileLength(source, &length);
    std::int32_t done = 0;
    while (error == kFileOk && done < length) {
        std::int32_t count = std::min(bufferSize, length - done);
        error = ReadFromFile(source, &count, buffer);
        if (error == kErrorEndOfFile && count > 0) error = kFileOk;
        if (error != kFileOk) break;
        if (count == 0) break;
        std::int32_t written = count;
        error = WriteToFile(destination, &written, buffer);
        done += count;
    }
    if (error == kFileOk) error = SetFileLength(destination, length);
    if (ownReference)
        CloseFileReference(source);
    else
        SetFilePosition(source, 1, keptPosition);
    return error;
}

// A copy takes its source's carried flag bits and its dates.
FileError CarrySourceAttributes(const std::string& path, const FileInfoRecord& sourceInfo, std::uint32_t dates[3]) {
    FileInfoRecord info{};
    FileError error = GetFileInfo(0, kRootDirectoryId, path.c_str(), &info);
    if (error == kFileOk) {
        info.flags = static_cast<std::uint16_t>((info.flags & ~kCarriedFlagBits) | (sourceInfo.flags & kCarriedFlagBits));
        error = SetFileInfo(0, kRootDirectoryId, path.c_str(), info);
    }
    if (error == kFileOk) error = SetFileDates(0, kRootDirectoryId, path.c_str(), &dates[0], &dates[1], &dates[2]);
    return error;
}

}  // namespace

int CountFileKinds() { return static_cast<int>(Kinds().size()); }

const FileKind* GetFileKind(int index) {
    if (index < 0 || index >= CountFileKinds()) return nullptr;
    return &Kinds()[static_cast<std::size_t>(index)];
}

int AddFileKind(FourCharCode type, std::uint32_t creator, const std::string& name) {
    if (CountFileKinds() >= kMaxFileKinds) return -1;
    Kinds().push_back({type, creator, name});
    return CountFileKinds() - 1;
}

int FindFileKind(FourCharCode type) {
    if (type == 0) return -1;
    for (int i = 0; i < CountFileKinds(); i++)
        if (Kinds()[static_cast<std::size_t>(i)].type == type) return i;
    return -1;
}

bool IsTemplateKind(FourCharCode type) {
    const int kind = FindFileKind(type);
    return kind >= 0 && Kinds()[static_cast<std::size_t>(kind)].value == kTemplateKindValue;
}

void ResetFileKinds() { Kinds().resize(kFixedFileKinds); }

void NameFixedFileKinds() {
    std::vector<FileKind>& kinds = Kinds();
    kinds[0].name = GetIndexedString(kStringList, 281);
    kinds[1].name = GetIndexedString(kStringList, 282);
    kinds[2].name = GetIndexedString(kStringList, 283);
    kinds[4].name = GetIndexedString(kStringList, 284);
}

const char* GetDocumentFileName() {
    static std::string name;
    name.clear();
    if (!CurrentDocument || CurrentDocumentSlot < 0) return name.c_str();
    name = GetDocumentWindowTitle(CurrentDocumentSlot);
    const bool fromAutoSave = CurrentDocument->secondFileOpen != 0;
    const bool untitledTemplateCopy = (CurrentDocument->documentFlags & kDocumentFlagNoFile) != 0;
    if (fromAutoSave && !untitledTemplateCopy) {
        char autoSave[300];
        MakeAutoSaveFileName(name.c_str(), autoSave, sizeof autoSave);
        name = autoSave;
    }
    return name.c_str();
}

std::int16_t CopyFileWithAttributes(const char* sourceName, const char* destinationName, std::int16_t sourceFolder,
                                    std::int16_t destinationFolder, bool copyData, std::int32_t reserved,
                                    bool copyAttributes) {
    return StageFileCopy(sourceName, destinationName, sourceFolder, destinationFolder, copyData, reserved,
                         copyAttributes, nullptr);
}

std::int16_t StageFileCopy(const char* sourceName, const char* destinationName, std::int16_t sourceFolder,
                           std::int16_t destinationFolder, bool copyData, std::int32_t, bool copyAttributes,
                           FileCopyBatch* batch) {
    std::int32_t bufferSize = kLargestBuffer;
    void* buffer = nullptr;
    while (bufferSize >= kSmallestBuffer && !(buffer = AllocatePointer(bufferSize))) bufferSize /= 2;
    if (!buffer) return kMemoryFull;

    std::string sourcePath, destinationPath;
    FileError error = PathIn(sourceFolder, sourceName, sourcePath);
    if (error == kFileOk) error = PathIn(destinationFolder, destinationName, destinationPath);
    FileInfoRecord sourceInfo{};
    std::uint32_t dates[3] = {};
    std::int64_t size = 0;
    if (error == kFileOk) error = GetFileInfo(0, kRootDirectoryId, sourcePath.c_str(), &sourceInfo);
    if (error == kFileOk && copyAttributes)
        error = GetFileDates(0, kRootDirectoryId, sourcePath.c_str(), &dates[0], &dates[1], &dates[2], &size);
    if (error == kFileOk) {
        FileInfoRecord existing{};
        if (GetFileInfo(0, kRootDirectoryId, destinationPath.c_str(), &existing) == kFileOk) {
            SetMessageParams(1000, 0, reinterpret_cast<std::intptr_t>(destinationName), 0, 0);
            SetAlertTextsFromList(0, kAlertReplaceExisting, 0, 0);
            if (AlertWithWarningIcon(kAlertQuestion, nullptr) == kAlertButtonCancel) error = kResultCancelled;
        }
    }
    // The copy is written beside the destination and put in its place
    // whole, so an existing destination survives a failed copy.
    FileReplacement replacement;
    if (error == kFileOk) error = BeginFileReplacement(destinationPath, &replacement);
    if (error == kFileOk && copyData)
        error = CopyData(sourcePath, replacement.reference, static_cast<std::uint8_t*>(buffer), bufferSize);
    if (batch && error == kFileOk) {
        StartFileWriteBack(replacement.reference);
        error = CloseFileReference(replacement.reference);
        replacement.reference = 0;
        if (error == kFileOk) {
            FileCopyBatch::Staged staged;
            staged.temporary = replacement.temporary;
            staged.destination = destinationPath;
            staged.info = sourceInfo;
            std::copy(dates, dates + 3, staged.dates);
            staged.attributes = copyAttributes;
            try {
                batch->staged.push_back(staged);
                replacement.temporary.clear();
            } catch (const std::bad_alloc&) {
                error = kMemoryFull;
            }
        }
        if (error != kFileOk) AbandonFileReplacement(&replacement);
        FreePointer(buffer);
        return error;
    }
    if (error == kFileOk)
        error = CommitFileReplacement(&replacement, nullptr);
    if (error != kFileOk && error != kResultCancelled) AbandonFileReplacement(&replacement);
    if (error == kFileOk && copyAttributes) {
        error = CarrySourceAttributes(destinationPath, sourceInfo, dates);
        if (error == kFileOk) FlushVolume(nullptr, DirectoryOf(destinationFolder));
    }
    FreePointer(buffer);
    return error;
}

std::int16_t CommitFileCopies(FileCopyBatch* batch) {
    if (!batch) return kFileOk;
    FileError error = kFileOk;
    for (const FileCopyBatch::Staged& staged : batch->staged)
        if ((error = FlushFileByName(staged.temporary.c_str())) != kFileOk) break;
    if (error != kFileOk) {
        AbandonFileCopies(batch);
        return error;
    }
    std::vector<std::string> folders;
    for (const FileCopyBatch::Staged& staged : batch->staged) {
        FileError moved = MoveClosedFileOver(staged.temporary.c_str(), staged.destination.c_str());
        if (moved == kFileOk && staged.attributes) {
            std::uint32_t dates[3];
            std::copy(staged.dates, staged.dates + 3, dates);
            moved = CarrySourceAttributes(staged.destination, staged.info, dates);
        } else if (moved != kFileOk) {
            DeleteFileByName(0, kRootDirectoryId, staged.temporary.c_str());
        }
        if (moved != kFileOk && error == kFileOk) error = moved;
        const std::string folder = FollowSymbolicLinks(staged.destination);
        const std::string parent = folder.substr(0, std::max<std::size_t>(folder.find_last_of('/'), 1));
        if (std::find(folders.begin(), folders.end(), parent) == folders.end()) folders.push_back(parent);
    }
    batch->staged.clear();
    for (const std::string& folder : folders) {
        const FileError flushed = FlushFileByName(folder.c_str());
        if (flushed != kFileOk && error == kFileOk) error = flushed;
    }
    return error;
}

void AbandonFileCopies(FileCopyBatch* batch) {
    if (!batch) return;
    for (const FileCopyBatch::Staged& staged : batch->staged)
        DeleteFileByName(0, kRootDirectoryId, staged.temporary.c_str());
    batch->staged.clear();
}

std::int16_t CopyFileOverReservedFile(const std::string& sourcePath, const std::string& reservedPath,
                                     const ReservedFile& reserved) {
    std::int32_t bufferSize = kLargestBuffer;
    void* buffer = nullptr;
    while (bufferSize >= kSmallestBuffer && !(buffer = AllocatePointer(bufferSize))) bufferSize /= 2;
    if (!buffer) return kMemoryFull;
    FileInfoRecord sourceInfo{};
    std::uint32_t dates[3] = {};
    std::int64_t size = 0;
    struct stat sourceStatus {};
    FileError error = GetFileInfo(0, kRootDirectoryId, sourcePath.c_str(), &sourceInfo);
    if (error == kFileOk)
        error = GetFileDates(0, kRootDirectoryId, sourcePath.c_str(), &dates[0], &dates[1], &dates[2], &size);
    if (error == kFileOk && stat(sourcePath.c_str(), &sourceStatus) != 0)
        error = MapSystemErrorCode(SystemErrorFromErrno(errno));
    FileReplacement replacement;
    if (error == kFileOk) error = BeginFileReplacement(reservedPath, &replacement);
    if (error == kFileOk)
        error = CopyData(sourcePath, replacement.reference, static_cast<std::uint8_t*>(buffer), bufferSize);
    // A private document's copy is as private as the document.
    if (error == kFileOk && chmod(replacement.temporary.c_str(), sourceStatus.st_mode & 07777) != 0)
        error = MapSystemErrorCode(SystemErrorFromErrno(errno));
    // The copy goes into the name only while the name still holds the empty
    // file reserved for it: whatever took its place is someone else's.
    if (error == kFileOk && !IsReservedFile(reservedPath, reserved)) error = kErrorFileExists;
    if (error == kFileOk) error = CommitFileReplacement(&replacement, nullptr);
    if (error != kFileOk) AbandonFileReplacement(&replacement);
    if (error == kFileOk) {
        error = CarrySourceAttributes(reservedPath, sourceInfo, dates);
    }
    FreePointer(buffer);
    return error;
}

std::int16_t ReserveFileName(const std::string& path, ReservedFile* reserved) {
    *reserved = ReservedFile{};
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return errno == EEXIST ? kErrorFileExists : MapSystemErrorCode(SystemErrorFromErrno(errno));
    struct stat status {};
    const bool known = fstat(fd, &status) == 0;
    const int savedErrno = errno;
    ::close(fd);
    if (!known) {
        ::unlink(path.c_str());
        return MapSystemErrorCode(SystemErrorFromErrno(savedErrno));
    }
    reserved->device = static_cast<std::uint64_t>(status.st_dev);
    reserved->inode = static_cast<std::uint64_t>(status.st_ino);
    return kFileOk;
}

bool IsReservedFile(const std::string& path, const ReservedFile& reserved) {
    struct stat status {};
    return reserved.inode != 0 && lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           static_cast<std::uint64_t>(status.st_dev) == reserved.device &&
           static_cast<std::uint64_t>(status.st_ino) == reserved.inode && status.st_size == 0;
}

void ReleaseReservedFile(const std::string& path, const ReservedFile& reserved) {
    if (IsReservedFile(path, reserved)) ::unlink(path.c_str());
}

void SetDocumentCheck(DocumentCheck check) { gDocumentCheck = check ? check : &IsProgramDocument; }

bool MatchFileTypeFilter(const char* name, std::int16_t folderRef, std::int32_t directoryId, FourCharCode* outType,
                         const FourCharCode* types, std::int32_t count) {
    std::string path;
    if (BuildFullPath(0, folderRef != 0 ? folderRef : directoryId, name, path) != kFileOk) path = name ? name : "";
    FourCharCode type = GetPictureFileType(path.c_str());
    if (type == kKindUnknown || type == 0) type = GetFileTypeFromName(name);
    if (outType) *outType = type;
    if (count <= 0) return true;
    for (std::int32_t i = 0; i < count; i++)
        if (types[i] == type) return true;
    FileDialogReply reply{};
    reply.good = 1;
    reply.fileType = type;
    reply.folder = folderRef;
    std::snprintf(reply.path, sizeof reply.path, "%s", path.c_str());
    if (!gDocumentCheck(reply)) return false;
    if (outType) *outType = kKindDocument;
    return true;
}

namespace {

Handle gOpenBooks = kNoHandle;
constexpr char kOpenChapterMark[5] = "VZBO";

}  // namespace

void InitAttachmentList() {
    FreeAttachmentList();
    gOpenBooks = AllocateHandle(0);
}

Handle GetOpenBookList() { return gOpenBooks; }
const char* GetOpenChapterMark() { return kOpenChapterMark; }
void FreeAttachmentList() { DisposeHandleAndClear(&gOpenBooks); }

// Documents opened, closing and saved reach the open books' chapters;
// the record starts with its callback number.
std::uint32_t BookDocumentCallback(void* record) {
    if (!record) return 0;
    std::int32_t callback = 0;
    std::memcpy(&callback, record, sizeof callback);
    return HandleBookDocumentCallback(callback, record);
}
