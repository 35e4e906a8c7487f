// The reader's and writer's entry points that the operations around them
// call (opening, reverting, saving, auto-saving, recovery, the file
// filters). The document reader and writer install them when the program
// starts; until they are installed each missing entry answers as noted.
#pragma once

#include <cstdint>

#include "ui/file_dialogs.h"

// The program-wide flags of an unattended read (a book's chapters, a
// module's revert): bit 1 (0x02) keeps the reader's own alerts quiet.
extern std::uint16_t DocumentOpenFlags;
constexpr std::uint16_t kOpenFlagNoAlerts = 0x02;

struct DocumentFileEntryPoints {
    // The prefix check of an open file: true when it is a document of the
    // program (missing: false).
    bool (*isProgramDocument)(const FileDialogReply& reply) = nullptr;
    // Reads a document into a new document slot from the file name in the
    // folder: 0 or a result code (missing: 70, not a document it reads).
    std::int16_t (*documentOpen)(const char* name, std::int16_t folder, std::int16_t flags, FourCharCode type) =
        nullptr;
    // Reads the current document again, into its own slot, from the open
    // reference given (revert). 0 or a result code (missing: 70).
    std::int16_t (*documentReread)(std::int16_t reference) = nullptr;
    // Writes the whole current document through the open reference, from
    // its start, in the current format: 0 or a file error (missing: -36).
    std::int16_t (*writeDocument)(std::int16_t reference) = nullptr;
    // After a save has put the written file in place: the document's story
    // pages and stored data are read from that file from now on.
    void (*documentFileReplaced)(std::int16_t reference) = nullptr;
};
void SetDocumentFileEntryPoints(const DocumentFileEntryPoints& entryPoints);
const DocumentFileEntryPoints& GetDocumentFileEntryPoints();
