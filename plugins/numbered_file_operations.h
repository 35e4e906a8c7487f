// File record services that modules reach by number: a module's 280-byte
// file record to and from the host's 270-byte file reply, opening documents
// and libraries from either, and the file search over a module's list.
#pragma once

#include <cstdint>

#include "files/document_opening.h"
#include "model/item.h"
#include "platform/file_manager.h"
#include "platform/fixed.h"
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
// opening, into the result pointer: ten 32-bit types, then the ten 32-bit
// values beside them (a module's creator code, 1 for a template kind, 0 for
// the program's other kinds), unused entries 0. Each call refreshes the copy
// from the table; a module reads it, and what it writes there changes
// nothing of the program's. 0, or 0x5A00040D for a null result.
std::uint32_t GetFileTypeTableAddress(const std::uint32_t** out);

// --- A module's picture file ------------------------------------------------
//
// Each module has at most one picture file open through these numbers, and
// the raster read the program opens on it. The read is the program's one
// raster read: when any other reader begins one, the module's is over and
// its calls that need it answer -108 until it reads again. Errors: -50 bad
// arguments, -37 a name too long, -43 a file that cannot be opened, -108 no
// read of the module's own open, 0x5A00040D a null result.

// (folder, name, FileSpec or null, picture record or null): the
// file the FileSpec names (volume, folder, name) when one is given,
// else by the name in the folder (a directory id; 0 for the current one);
// opened read-only with the program's fallback and kept as the module's
// picture file (one it had before is closed first). The type is the picture
// record's first word unless it is 0, else the name's. The raster read's
// result (ReadRasterPicture), kept; a failure closes the file again.
std::int32_t OpenPictureFile(std::int32_t folder, const char* name, const FileSpec* fileSpec,
                             Handle pictureRecord);
// Ends the module's raster read, closes its picture file and forgets it;
// the close's result (0 when none was open).
std::int32_t ClosePictureFile();
// The same, answering nothing.
void CloseOpenPictureFile();
// Closes every module's picture file (the quit routine; tests).
void ReleaseModulePictureFiles();
// The strips of the module's read from the first row again.
std::int32_t ResetRasterState();
// The first count bytes of the module's picture file into buffer; the
// read's place in the file is unchanged. 0, -50 for a null buffer or a
// negative count, -108 without a file, or the file's error (-39 short).
std::int32_t ReadPictureHeader(std::uint8_t* buffer, std::int32_t count);
// (picture box or null, base offset, target width, reserved, type): the
// raster read of the module's picture file as ReadRasterPicture makes it;
// a box must be a live picture box (-50).
std::int32_t ReadModuleRasterPicture(ItemRecord* box, std::int32_t baseOffset, Fixed targetWidth,
                                     std::uint32_t reserved, std::uint32_t typeCode);

// What the module's read decided, copied out by GetRasterPictureInfo.
struct PublishedRasterInfo {
    std::uint32_t width, height;
    std::uint32_t bitsPerSample, samplesPerPixel, extraSamples;
    std::uint32_t photometric, compression, planar;
    std::uint32_t colorModel, components, bitsPerPixel;
    std::int32_t totalRowBytes, storedRowBytes;
    Fixed xResolution, yResolution;
    std::uint32_t fileType;
};
static_assert(sizeof(PublishedRasterInfo) == 64);
std::int32_t GetRasterPictureInfo(PublishedRasterInfo* info);
// (resolutionH, resolutionV, kind, 16-bit flag): the pipeline on the
// module's read (SetupRasterPipeline).
std::int32_t ConvertRasterPicture(Fixed resolutionH, Fixed resolutionV, std::int32_t kind, std::int32_t sixteenBit);
// Ends the module's read (the file stays open for another); the argument
// is not used. 0 when no read of its own is open.
std::int32_t ReleaseRasterPicture(std::uint32_t reserved);
// A tag of the module's read: its handle flag (0 or 1) and value. -50 for an
// unrecorded tag or null results. A handle value is the read's: it is
// valid until the read ends.
std::int32_t GetPictureFormatEntry(std::uint32_t tag, std::uint16_t* isHandle, std::uint32_t* value);
// Sets or adds a tag. With isHandle, value must be a live handle: the read
// keeps a copy of its data and the module keeps its own handle. -50 for a
// dead handle or a full table, -108 without a read.
std::int32_t SetPictureFormatEntry(std::uint32_t tag, std::uint32_t isHandle, std::uint32_t value);

// 683 (name, folder, result, flag): the full path of a name in a folder
// (ExpandToFullPath) into the module's 256-byte result; the module's name is
// read up to its NUL within 256 bytes and never written. The flag is not
// used. 0, -37 for a name without its NUL or a path of 255 bytes or more,
// 0x5A00040D for a null result, or the file error.
std::int32_t ExpandPath(const char* name, std::int32_t folder, char* result, std::int32_t flag);

// --- The file check and what it leaves in the program's file reply --------
//
// 663 (FileSpec handle, count, list of 32-bit types): the handle
// holds a FileSpec (volume, folder, NUL-terminated name). The file must
// exist and be no folder, and when count is above 0 its type (by its name)
// must be one of the list's first count types. On success the program-wide
// file reply (LastFileDialogReply) is filled with the file's folder, path
// and type; a failed check leaves it as it was. 0, -50 for a handle smaller
// than a FileSpec, a negative count, a count past 64 or a null list with a
// count, -37 for a name without its NUL or a path too long for the reply,
// -43 for a missing file or a folder, -1 for a type not in the list.
constexpr std::int32_t kMaxCheckedFileTypes = 64;
constexpr std::int16_t kErrorFileTypeNotListed = -1;
std::int16_t GetFileInfoRecord(Handle fileSpec, std::int32_t count, const std::uint32_t* types);
// 684: the check, then a copy of the reply it filled into the module's
// 270-byte buffer. The check's result; the buffer is written only when the
// check succeeds. 0x5A00040D for a null buffer (nothing checked).
std::int32_t GetTextFileInfo(Handle fileSpec, std::int32_t count, const std::uint32_t* types,
                             FileDialogReply* buffer);
// 678: the check, then the reply converted into the module's file record
// (ConvertFileRecordBack); 0x5A00040D for a null record. The check's 16-bit
// result; the record is written only when the check succeeds.
std::int32_t GetTextFileRecord(Handle fileSpec, std::int32_t count, const std::uint32_t* types,
                               ModuleFileSpecRecord* record);

// 949 (picture import), 950 (text import), 951 (the further file types the
// Open dialog offers), 952 (text export): into the result pointer, the
// address of a variable holding a published copy of the filter list, laid
// out as the list itself is (a null-terminated array of pointers to 50-byte
// entries). Each call refreshes the copy from the list, so it is good until
// the next call of the same number; a module writing there changes nothing
// of the program's lists. 0, or 0x5A00040D for a null result.
using FilterListVariable = FileTypeFilterEntry* const* const*;
std::uint32_t GetImportFilterListAddress(FilterListVariable* out);
std::uint32_t GetTextFilterListAddress(FilterListVariable* out);
std::uint32_t GetTextFilterListAddress2(FilterListVariable* out);
std::uint32_t GetTextFilterListAddress3(FilterListVariable* out);

void RegisterNumberedFileOperations();
