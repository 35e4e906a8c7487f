// Print styles: the working copy of the list PJOB 1 of the preferences
// file, print style files (suffix ZPJ) and the description text of a style.
//
// A print style file: a 16-bit byte-order mark (0x4949 in files this
// program writes; any other value means the other byte order), a 16-bit
// version (0), a 16-bit count n, then n PrintStyleRecords; 6 + 440 n bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/print_style_records.h"
#include "platform/file_manager.h"
#include "platform/memory.h"

constexpr std::uint16_t kPrintStyleFileMark = 0x4949;
constexpr std::int32_t kPrintStyleFileHeaderSize = 6;
// The message refusing a file written by a newer version.
constexpr std::int16_t kErrorNewerPrintStyles = 161;

// A private copy of PJOB 1 of the preferences file (made current for the
// call); kNoHandle when it has none.
Handle LoadPrintStyleList();
// PJOB 1 of the preferences file is replaced by a copy of the list and the
// preferences file is saved. False when there is no preferences file.
bool SavePrintStyleList(Handle list);

// The number of records of a list handle.
std::int32_t CountPrintStyles(Handle list);
PrintStyleRecord* GetPrintStyle(Handle list, std::int32_t index);
std::string PrintStyleName(const PrintStyleRecord& record);
void SetPrintStyleName(PrintStyleRecord* record, const std::string& name);
// Appends a copy of the record (count + 1); false when memory ran out.
bool AppendPrintStyle(Handle list, const PrintStyleRecord& record);
void RemovePrintStyle(Handle list, std::int32_t index);
// Moves one record; the records between shift by one place, keeping their order.
void MovePrintStyleRecord(Handle list, std::int32_t from, std::int32_t to);
// Whether a record other than except has the name, without regard to case.
bool PrintStyleNameTaken(Handle list, const std::string& name, std::int32_t except = -1);
// The last record marked as the default style, -1 when none is.
std::int32_t FindDefaultPrintStyle(Handle list);

// Writes the records at the indexes, in that order, to a new print style
// file at path (an existing file is replaced): style flags and the default
// bit written as 0, the list unchanged. A failure deletes the half-written
// file. Answers the file system result.
FileError WritePrintStyleFile(const char* path, Handle list, const std::vector<std::int32_t>& indexes);
// Reads a print style file and appends each style whose name no record has
// (case-sensitive), with its style flags and default bit cleared; the
// indexes appended go to added, in file order. A file of the other byte
// order is converted. Answers 0, kErrorNewerPrintStyles (nothing read) or
// the file system error; the records read before a read error stay.
std::int16_t ReadPrintStyleFile(const char* path, Handle list, std::vector<std::int32_t>* added);
// The conversion of one record read from a file of the other byte order:
// numbers swapped, bit-field words mirrored, the length-prefixed strings
// made NUL-terminated within their fields.
void ConvertForeignPrintStyle(PrintStyleRecord* record);
void ConvertForeignPrintStyleName(PrintStyleRecord* record);

// The description of record index ("Printer Description: ...;   Media: ..."),
// empty for -1. Overwrites the print settings block of the global record.
std::string DescribePrintStyle(Handle list, std::int32_t index);
