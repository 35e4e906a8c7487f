// The file that Append takes its definitions from, read without opening it
// as a document: its prefix and header are checked, the sections before
// the font lists skipped, the font lists handed back, and the file left
// positioned at its colour section for the table readers. Used by the
// Append command's source loader.
#pragma once

#include <cstdint>

#include "files/document/document_file.h"
#include "platform/memory.h"

// Opens the file at path read-only as the current document file of streams
// 0 and 1 (the source's byte order and link width) and reads through its
// font lists. 0 with the file open and stream 0 at the colour section; else
// the file error, 17, 70, or 89 for a file of the other byte order read
// quietly, and the source is closed.
std::int16_t OpenAppendSource(const char* path, HeaderSummary* outPrefix, Handle* outFontList1,
                              Handle* outFontList2);
// Closes the source: the byte order back to "II", the link width the
// current document's again, no current document file. The close result.
std::int16_t CloseAppendSource();
