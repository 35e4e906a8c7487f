// The program-wide print records that start-up allocates once and the quit
// clean-up frees: the page output record of the EPS export, the print
// settings, a print work record and the EPS job record, zero-filled.
#pragma once

#include <cstdint>
#include <string>

#include "platform/fixed.h"
#include "platform/memory.h"

// ---- The page output record: the request of a Save Page as EPS export ---------------
struct SpreadRecord;

struct PageOutputRecord {
    // Three settings start-up sets to 0, 1 and 2; the export does not use them.
    std::int16_t startupSettings[3];
    char fileName[64];           // the output file's name, cut to the field
    std::uint16_t folderRef;     // volume of the output file
    std::uint16_t fileRef;       // the open output file; 0 when closed
    std::uint16_t previewKind;   // 0 none, 1 a TIFF preview in a binary header
    std::uint16_t pageNumber;    // absolute page number of the page exported
    std::uint32_t savedViewScale;  // 16.16, restored when the export ends
    FixedRect area;              // the page (or spread) rectangle, page coordinates
    std::uint16_t pageIndex;     // the page's index in its spread
    std::uint16_t drawPageNumber;  // the absolute page number the drawing locates
    SpreadRecord* spread;
    std::int32_t directoryId;    // folder of the output file on its volume
    // The whole chosen name (a path, or a name in the folder): the file the
    // export writes and beside which it writes its plate files.
    std::string chosenName;
};
constexpr std::uint16_t kPreviewNone = 0;
constexpr std::uint16_t kPreviewTiff = 1;

// Start-up's record (previewKind 1), or null before start-up and after quit.
PageOutputRecord* GetPageOutputRecord();
void AllocatePageOutputRecord();
void FreePageOutputRecord();

// ---- Print records: the print settings (672 bytes), a print work record (24)
// and the EPS job record (800), zero-filled ------------------------------------------
constexpr std::int32_t kPrintSettingsRecordSize = 672;
constexpr std::int32_t kPrintWorkRecordSize = 24;
constexpr std::int32_t kEpsJobRecordSize = 800;
void AllocatePrintRecords();
void FreePrintRecords();
Handle GetPrintSettingsRecord();
Handle GetPrintWorkRecord();
Handle GetEpsJobRecord();
