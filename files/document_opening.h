// The road from a chosen file to a document window: the file's kind picks
// the road (document, template, library, book, a module's kind); a file that
// is open already comes to the front; at most 25 documents and libraries are
// open; a template is opened as an untitled copy; the window goes where the
// document was last shown.
//
// Called by the Open command, the command line and dropped files, books and
// the module host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/file_manager.h"
#include "ui/file_dialogs.h"

#include "system/window/window.h"

constexpr std::int16_t kMaxOpenDocumentsAndLibraries = 25;
constexpr std::int16_t kMessageTooManyOpen = 95;
constexpr std::int16_t kCallbackDocumentOpened = 46;
constexpr std::int16_t kCallbackOpenModuleFile = 108;

// What the module of a file kind it registered is handed with callback 108
// (a pointer to it follows the record's id and result): the reply's good
// flag and type, the file by folder and name, the file's information word
// and whether the path names a folder.
#pragma pack(push, 2)
struct ModuleFileSpecRecord {
    std::uint8_t good;
    std::uint8_t reserved;
    FourCharCode fileType;
    std::uint16_t reserved2;
    FileSpec file;
    std::uint32_t information;
    std::uint16_t isFolder;
    std::uint16_t reserved3;
};
#pragma pack(pop)
static_assert(sizeof(ModuleFileSpecRecord) == 280);
static_assert(offsetof(ModuleFileSpecRecord, file) == 8);
static_assert(offsetof(ModuleFileSpecRecord, information) == 272);

// The record a module is handed for a reply (FileDialogReply, its file
// named by folder and name, its information word and whether it is a
// folder): the error of reading the file's information, the record filled
// all the same (a missing file gives -43).
FileError ModuleFileSpecFromReply(const FileDialogReply& reply, ModuleFileSpecRecord* record);
// The reply for a module's record: its good flag and type, the full path of
// its file and the reference of the file's folder. A record without a file
// name gives an empty reply; a name without its NUL, or a path longer than
// the reply holds, -37 (the reply is left cleared).
FileError ReplyFromModuleFileSpec(const ModuleFileSpecRecord& record, FileDialogReply* reply);

// Option bits the caller sets before the call: bit 0 leaves the window
// hidden, bit 1 keeps errors from being alerted.
constexpr std::uint16_t kOpenOptionHidden = 0x01;
constexpr std::uint16_t kOpenOptionNoAlert = 0x02;
extern std::uint16_t DocumentOpenOptions;
// Cleared while a document is being opened.
extern bool DocumentsReady;

// 0 (also when an open window came to the front), -1 for a cancelled
// reply, 95 when too many are open, else the error of the road taken.
std::int16_t OpenDocumentWindow(const FileDialogReply& reply, std::int16_t mode);
// The types the Open dialog lists: the program's own (string list 610),
// then the file kinds modules registered and the text types their import
// filters offer; a type listed already is not listed again.
std::unique_ptr<FileTypeList> BuildOpenDialogTypes();
// File > Open: the Open dialog, then the chosen file's road.
void RunOpenCommand();
// Puts a newly opened document's window where the document was shown when
// it was saved.
void RestoreDocumentPlacement(sys::WindowHandle window, std::int16_t slot);

// The libraries open (the library palette keeps the count).
using OpenLibraryCounter = std::int16_t (*)();
void SetOpenLibraryCounter(OpenLibraryCounter counter);
