// Small services around document files: the table of file kinds that
// decides how a chosen file is opened, the name of the file a document is
// really read from, a file copy that keeps type and attributes (template
// opening, backups, Collect for Output), and the filter of the file dialogs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_manager.h"
#include "platform/four_char_code.h"
#include "platform/memory.h"

constexpr int kMaxFileKinds = 10;
constexpr int kFixedFileKinds = 5;
constexpr std::uint32_t kTemplateKindValue = 1;

constexpr FourCharCode kKindDocument = MakeFourCharCode("ZVD\0");
constexpr FourCharCode kKindTemplate = MakeFourCharCode("ZVT\0");
constexpr FourCharCode kKindLibrary = MakeFourCharCode("ZVL\0");
constexpr FourCharCode kKindConverted = MakeFourCharCode("VLTR");
constexpr FourCharCode kKindBook = MakeFourCharCode("ZVB\0");
constexpr FourCharCode kKindUnknown = MakeFourCharCode("????");

constexpr std::int16_t kResultCancelled = 32767;
constexpr std::int16_t kAlertQuestion = 513;

struct FileKind {
    FourCharCode type;
    std::uint32_t value;  // 1 a template kind; a module's kind: its creator
    std::string name;
};

// The table: the five fixed kinds, then those modules added.
int CountFileKinds();
const FileKind* GetFileKind(int index);
// A module's kind: its index, or -1 when the table already holds ten.
int AddFileKind(FourCharCode type, std::uint32_t creator, const std::string& name);
// The index of the kind of the type, -1 for none (type 0 never matches).
int FindFileKind(FourCharCode type);
bool IsTemplateKind(FourCharCode type);
// Back to the five fixed kinds (start-up, tests).
void ResetFileKinds();
// The document, template, library and book kinds take their names from the
// interface words in use (strings 281 to 284 of list 500).
void NameFixedFileKinds();

// The name of the current document's file, in a buffer that the next call
// overwrites: the auto-save name while the document is read from its
// auto-save copy, otherwise the window title.
const char* GetDocumentFileName();

// 0 or the first file error; 32767 when the user keeps an existing
// destination. The destination is replaced whole or not at all.
std::int16_t CopyFileWithAttributes(const char* sourceName, const char* destinationName, std::int16_t sourceFolder,
                                    std::int16_t destinationFolder, bool copyData, std::int32_t reserved,
                                    bool copyAttributes);

// Copies made durable together. Each is written whole into a file beside
// its destination, as CopyFileWithAttributes writes it, and its writing to
// disk starts at once; CommitFileCopies waits until every copy is on disk,
// only then gives each its destination's name and flushes each folder
// once. No name ever holds a half-written copy, an existing destination is
// replaced whole or not at all, and a commit that succeeds means all is on
// disk, at one flush a file and one a folder.
struct FileCopyBatch {
    struct Staged {
        std::string temporary, destination;
        FileInfoRecord info{};
        std::uint32_t dates[3] = {};
        bool attributes = false;
    };
    std::vector<Staged> staged;
};
// As CopyFileWithAttributes, the copy staged in the batch (without a batch
// it is CopyFileWithAttributes); on an error nothing of it is left.
std::int16_t StageFileCopy(const char* sourceName, const char* destinationName, std::int16_t sourceFolder,
                           std::int16_t destinationFolder, bool copyData, std::int32_t reserved, bool copyAttributes,
                           FileCopyBatch* batch);
// 0 or the first error. On an error while waiting for the disk no copy
// takes its name and all are deleted; the batch is empty after.
std::int16_t CommitFileCopies(FileCopyBatch* batch);
// Deletes the staged copies; every destination is untouched.
void AbandonFileCopies(FileCopyBatch* batch);

// A name taken by an exclusive create of an empty file, known by the file's
// identity so that a file someone else later puts at the name is told apart.
struct ReservedFile {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};
// Makes the empty file; kErrorFileExists when something has the name.
std::int16_t ReserveFileName(const std::string& path, ReservedFile* reserved);
// True while the name still holds the empty file reserved.
bool IsReservedFile(const std::string& path, const ReservedFile& reserved);
// Deletes the reserved file, and nothing that has taken its name.
void ReleaseReservedFile(const std::string& path, const ReservedFile& reserved);
// Copies the source with its flags, dates and mode into the reserved name:
// written into a unique file beside it, then renamed over the reserved file.
// kErrorFileExists, with nothing written there, when another file has taken
// the name meanwhile. The reserved file stays on any error (the caller
// releases it).
std::int16_t CopyFileOverReservedFile(const std::string& sourcePath, const std::string& reservedPath,
                                     const ReservedFile& reserved);

// True when the file is acceptable for a list of count types (count 0 or
// less: every file); outType receives its type, from the file's contents
// (the picture-type detection) and else from its name's suffix.
bool MatchFileTypeFilter(const char* name, std::int16_t folderRef, std::int32_t directoryId, FourCharCode* outType,
                         const FourCharCode* types, std::int32_t count);

// The test that a file is a document of the program (IsProgramDocument
// unless replaced; null puts it back).
struct FileDialogReply;
using DocumentCheck = bool (*)(const FileDialogReply& reply);
void SetDocumentCheck(DocumentCheck check);

// Books: the list of open books (empty) and the four bytes of the mark an
// open chapter carries.
void InitAttachmentList();
Handle GetOpenBookList();
const char* GetOpenChapterMark();  // "VZBO"
void FreeAttachmentList();
// The books' handler of callbacks 46, 47, 55 and 56 (a document opened,
// closing, about to be saved and saved) that the host subscribes.
std::uint32_t BookDocumentCallback(void* record);
