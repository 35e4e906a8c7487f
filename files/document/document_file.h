// Document files: the reader that turns a document or template file into an
// open document, the writer that stores an open document in the current
// format, and the check of a file's prefix.
//
// The reader leaves the file open in the document record: story text pages
// and stored picture data are read from it on demand afterwards. The writer
// fills an open file from block 1 so that the reader gives the document back
// as it was. Called by the Open, Save, Save as, Revert and auto-save
// commands, the command line, books and the file dialogs' type match.
#pragma once

#include <cstdint>

#include "platform/four_char_code.h"

struct FileDialogReply;

// Results beyond the file-system codes (messages of string list 502).
constexpr std::int16_t kErrorCannotOpenVersion = 17;  // not a document this version reads
constexpr std::int16_t kErrorBadFileFormat = 70;
constexpr std::int16_t kErrorForeignLibrary = 89;      // an "MM" file read quietly
constexpr std::int16_t kErrorMissingModule = 102;
constexpr std::int16_t kResultUserAbort = 32767;

// Program-wide open options (set by books and modules before an open):
// bit 1 no alerts of the reader, bit 2 no Missing Fonts dialog, bit 3 the
// answer to the preferences question is preset, bit 4 that answer (keep
// the document's own settings).
extern std::uint16_t DocumentOpenFlags;
// Set by callers that read a file as a source without opening it.
extern bool QuietDocumentRead;

// What the prefix of a document file says.
struct HeaderSummary {
    std::uint16_t formatVersion;
    std::uint16_t byteOrder;  // 0x4949 "II" or 0x4D4D "MM"
    FourCharCode fileType;
    std::uint16_t bookMark;   // 0x4B42 in a book file
};

// Reads and checks the 20-byte prefix of an open file (from offset 0): 0,
// 17, 70 or the file error. plainOut, when given, is set when neither
// version flag bit is set.
std::int16_t CheckDocumentHeader(const char* fileName, std::int16_t fileRef, HeaderSummary* summaryOut,
                                 bool* plainOut);
// Whether the reply names a file whose prefix passes the check.
bool IsProgramDocument(const FileDialogReply& reply);

// name null re-reads the current document into its own record; otherwise a
// document window titled name is made current and the file read into it
// (fileRef 0: opened from name in folder folderRef). On failure everything
// made is torn down. 0, a file-system code, a message number, 1 (cancelled)
// or 32767.
std::int16_t DocumentOpen(const char* name, std::int16_t folderRef, std::int16_t fileRef, FourCharCode fileType);
// Reads the current document's file into its record; results as DocumentOpen.
std::int16_t DocumentRead(FourCharCode fileType);

// Writes the document of a slot into an open file (opened for reading and
// writing) in the current format, replacing what the file held; the file is
// left open and its length set to what was written. Story pages and stored
// data the document still reads from its own file are copied across, so the
// document may afterwards take fileRef as its file (AdoptWrittenDocumentFile).
// 0 or the file or memory error; the document is not changed on failure.
std::int16_t WriteDocumentFile(std::int16_t documentSlot, std::int16_t fileRef);
// After a successful write and the file's move into place: the document
// reads its pages and stored data from fileRef (its old file is closed).
std::int16_t AdoptWrittenDocumentFile(std::int16_t documentSlot, std::int16_t fileRef);
