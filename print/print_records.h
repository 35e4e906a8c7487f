// The program-wide print records that start-up allocates once and the quit
// clean-up frees: the page output record of the EPS export, the print
// settings, a print work record and the EPS job record, zero-filled.
#pragma once

#include <cstddef>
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

// ---- The print job record: what the resource survey learns of the pages
// of an EPS export or a print job -------------------------------------------------------
#pragma pack(push, 2)
struct PrintJobRecord {
    std::uint16_t epsDataFlags;       // 0: placed EPS files' data: bit 0 or 3 binary, bit 2 clean 8-bit
    std::int16_t languageLevel;       // 2: the highest one placed EPS files need
    char dcsSpotPictureName[256];     // 4: the first DCS picture with plates that cannot be used
    char dcsMissingPictureName[256];  // 260: the first DCS picture with a plate file missing
    char dcsMissingPlateName[256];    // 516: that plate file
    std::uint32_t outputModel;        // 772: the output's colour model, 0 black only
    std::uint32_t pagePlateFlags;     // 776: the surveyed page's plates
    Handle fontPairs;                 // 780: {font id, style} pairs, 4 bytes each
    Handle fontNames;                 // 784: a 16-bit count, then NUL-terminated PostScript names
    Handle spotPlates;                // 788: 16-bit colour ids
    Handle customColors;              // 792: CustomColorRecord entries
    // 796: the port the survey draws pictures through, named by a number
    // (a native pointer does not fit the record's 32 bits): 1 the port
    // SetSurveyPort installed, 0 none. Zero-filling removes it.
    std::uint32_t surveyPort;
};

// A custom colour a placed EPS file names: its id in the current colour
// list (bit 31 set when no colour has the name), its CMYK fractions
// (0xFFFF full) and its name.
struct CustomColorRecord {
    std::uint32_t id;
    std::uint16_t cyan, magenta, yellow, black;
    char name[128];
};
#pragma pack(pop)
static_assert(sizeof(PrintJobRecord) == kEpsJobRecordSize);
static_assert(offsetof(PrintJobRecord, dcsMissingPictureName) == 260);
static_assert(offsetof(PrintJobRecord, dcsMissingPlateName) == 516);
static_assert(offsetof(PrintJobRecord, outputModel) == 772);
static_assert(offsetof(PrintJobRecord, fontPairs) == 780);
static_assert(offsetof(PrintJobRecord, surveyPort) == 796);
static_assert(sizeof(CustomColorRecord) == 140);
constexpr std::uint32_t kCustomColorUnmatched = 0x80000000u;

// The record in the EPS job record's handle; null before start-up.
PrintJobRecord* GetPrintJobRecord();
// The record's four lists are freed and it is zero-filled again.
void ClearPrintJobRecord();
// The survey port the record names, or null; installing null removes it.
// The EPS export installs its output port, so that the survey draws
// through the port the page is written through.
struct GraphicsPort;
GraphicsPort* GetSurveyPort();
void SetSurveyPort(GraphicsPort* port);
