// The chained import stream: one or more sources (files, or memory blocks
// handed over by the clipboard or a drag) read as one stream of text in
// chunks, without cutting a record (a paragraph, ended by the separator
// byte) at a chunk boundary. One stream exists at a time. Used by the text
// filters while they import.
//
// The reader walks the text at the cursor up to the NUL that ends the valid
// data, then calls ReadImportStream again from there. A record longer than a
// chunk arrives in pieces; a source's last record ends with the source, so
// the text of two files never runs together in one record.
#pragma once

#include <cstdint>

#include "platform/file_manager.h"
#include "platform/memory.h"

// The first byte of a memory source record.
constexpr std::uint8_t kMemoryImportSource = 254;

struct MemoryImportSourceRecord {
    std::uint8_t marker;  // kMemoryImportSource
    std::uint8_t reserved[3];
    Handle block;         // the text, read whole; owned by the caller
};
static_assert(sizeof(MemoryImportSourceRecord) == 8);

// A file source record is a FileSpec (opened read-only).

std::int16_t OpenImportStream(std::uint8_t separator, std::int32_t pushBackSize, std::int32_t chunkSize);
// Appends a copy of a source record (a FileSpec or a MemoryImportSourceRecord).
std::int16_t AddImportSource(const void* record);
// 1 when new text is at *cursor, 0 after the last source, else an error:
// -36 when the cursor is not on the NUL that ends the valid data, -43 for a
// missing file, other file or memory errors.
std::int16_t ReadImportStream(char** cursor);
// Where a reader starts: the stream's empty text right after opening, later
// the text of the last delivery.
char* GetImportCursor();
std::int32_t GetImportBytesConsumed();
// The bytes between the reader's cursor (as last handed to ReadImportStream)
// and the NUL that ends the valid data: a NUL before that point is data.
std::int32_t CountBufferedImportBytes();
// The progress through the sources opened so far, 0 to 100.
std::int32_t GetImportProgress();
std::int16_t CloseImportStream();
// The progress bar the stream moves as its sources are read (a percentage,
// 100 when the stream closes); the framework installs it when it starts, and
// without it no progress is shown.
using ImportProgressProc = void (*)(std::int32_t percent);
void SetImportProgressProc(ImportProgressProc procedure);
