// File record services that modules reach by number: a module's 280-byte
// file record to and from the host's 270-byte file reply, opening documents
// and libraries from either, and the file search over a module's list.
#pragma once

#include <cstdint>

#include "files/document_opening.h"
#include "platform/memory.h"
#include "ui/file_dialogs.h"

// The conversions: 0x5A00040D for a null record, else the conversion's
// file error (a missing file still fills the module's record).
std::int32_t ConvertFileRecord(const ModuleFileSpecRecord* module, FileDialogReply* host);
std::int32_t ConvertFileRecordBack(const FileDialogReply* host, ModuleFileSpecRecord* module);

// Opens the file as the Open command does (option 2, or 0 when flag bit 1 is
// set), the flag held as the document-opening option word for the call; the
// open's result, or 0x5A00040D for a null record and the conversion's error.
std::int32_t OpenDocumentFromRecord(const ModuleFileSpecRecord* record, std::uint32_t flag);
// The same from a reply; a path without its NUL gives -37.
std::int32_t OpenDocumentFromSpecEx(FileDialogReply reply, std::uint32_t flags);
// Opens the record's file as a library: 0x5A00040D for a null record or one
// whose good byte is 0, else the conversion's error or the open's result.
std::int32_t OpenLibraryFromRecord(const ModuleFileSpecRecord* record);

// The system's Open and Save dialogs for a module: the arguments in the
// order modules pass them (title, options, hook, added template, the
// module's file record for the result, owner window, default name, label of
// the all-types entry, type list). The dialog's reply is converted into the
// record, cancelled or not; the result is 1 when a file was chosen, 0 when
// not, 0x5A00040D for a null record.
std::int32_t RunOpenDialogForModule(const char* prompt, std::uint32_t options, sys::DialogProcedure hook,
                                    const sys::DialogTemplate* childTemplate, ModuleFileSpecRecord* record,
                                    sys::WindowHandle owner, const char* defaultName, const char* allTypesLabel,
                                    const FileTypeList* types);
std::int32_t RunSaveDialogForModule(const char* prompt, std::uint32_t options, sys::DialogProcedure hook,
                                    const sys::DialogTemplate* childTemplate, ModuleFileSpecRecord* record,
                                    sys::WindowHandle owner, const char* defaultName, const char* allTypesLabel,
                                    const FileTypeList* types);

// Runs the file search over a handle of a 32-bit count and 12-byte search
// entries, with bits 0 to 13 of each entry's flag word cleared first; -50
// for a handle too small for its count.
std::int32_t CollectFilesOfKinds(Handle searchSpecs);

// Opens the reply's file as a library (its palette shown) when its type is
// the libraries'; without a reply the Open dialog asks first (0 when
// cancelled). The library opening's result; the reply's path is read only
// up to its size.
std::int32_t OpenLibraryDialog(const FileDialogReply* reply);

// 515: the address of a published copy of the file type table of document
// opening: ten 32-bit types, then the ten 32-bit values beside them (a
// module's creator code, 1 for a template kind, 0 for the program's other
// kinds), unused entries 0. Each call refreshes the copy from the table; a
// module reads it, and what it writes there changes nothing of the program's.
const std::uint32_t* GetFileTypeTableAddress();

void RegisterNumberedFileOperations();
