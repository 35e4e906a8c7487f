// The print settings record: the one program-wide block of 672 bytes that
// describes the print job being prepared or run. Its first 372 bytes are the
// document's print settings (the same block as a print style's); then the
// printer description values, and the working state of the job.
//
// Allocated and zeroed once at start-up and never freed; the Print dialog,
// the printer set-up, the description and plate code, the PostScript output
// and the job loop read and write it in place through PrintSettings().
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/print_style_records.h"
#include "platform/fixed.h"
#include "platform/memory.h"

constexpr std::int32_t kPrintSettingsBlockSize = 372;

// One separation plate record of the settings' two sets of four.
struct PrintPlateRecord {
    std::int16_t colorId;   // -4: the process ink of the record
    std::uint16_t zero;
    std::uint8_t printState;
    std::uint8_t halftone;  // 0 Cyan, 1 Magenta, 2 Yellow, 3 Black
    std::uint8_t flags[6];
    Fixed frequency;
    Fixed angle;
};
static_assert(sizeof(PrintPlateRecord) == 20);

struct ShortRect16 {
    std::int16_t left, top, right, bottom;
};
static_assert(sizeof(ShortRect16) == 8);

#pragma pack(push, 2)
struct PrintSettingsRecord {
    // --- the print settings block (stored in documents and print styles)
    std::uint32_t blockFlags;          // 0
    std::uint16_t styleIndex;          // 4: 0xFFFF none
    std::uint16_t reserved6;           // 6
    std::uint32_t jobFlags;            // 8
    std::uint32_t positioning;         // 12: bits 0-2 placement, bit 3 paper height automatic
    std::uint16_t paperSizeIndex;      // 16: 1-based, 0 custom
    std::uint16_t resolution;          // 18
    Fixed frequency;                   // 20
    Fixed bleed;                       // 24
    Fixed tileOverlap;                 // 28
    Fixed paperWidth;                  // 32
    Fixed paperHeight;                 // 36: 0 automatic
    Fixed paperOffset;                 // 40
    Fixed pageGap;                     // 44
    Fixed scale;                       // 48: reciprocal of the reduce-or-enlarge factor
    PrintPlateRecord plates[2][4];     // 52
    char descriptionName[80];          // 212
    char descriptionFile[80];          // 292
    // --- the printer description values
    std::uint32_t descriptionFlags;    // 372
    std::uint16_t descriptionZero;     // 376
    std::uint16_t descriptionResolution;  // 378
    std::uint16_t pageSizeCount;       // 380
    std::uint16_t reserved382;         // 382
    std::uint16_t maxMediaWidth;       // 384
    std::uint16_t maxMediaHeight;      // 386
    Fixed defaultFrequency;            // 388
    Handle descriptionRecord;          // 392
    Handle screenSetTable;             // 396
    // --- the job state
    std::uint32_t jobOptions;          // 400
    std::int16_t tileColumn;           // 404
    std::int16_t tileRow;              // 406
    std::int16_t tileCount;            // 408
    std::int16_t jobPageCount;         // 410
    std::uint16_t reserved412;         // 412
    std::uint8_t psState[14];          // 414
    std::int16_t copies;               // 428
    char rangeThrough;                 // 430
    char rangeList;                    // 431
    ShortRect16 explicitPageRect;      // 432
    std::uint32_t maxPathPoints;       // 440
    std::uint32_t contentFlags;        // 444
    std::uint32_t memoryLength;        // 448
    std::uint32_t bufferPending;       // 452
    std::uint32_t epsFlags;            // 456
    Handle memoryOutput;               // 460
    Handle outputBuffer;               // 464
    Handle pageRanges;                 // 468
    Handle plateList;                  // 472
    Handle fontDownloadList;           // 476
    Handle secondFontList;             // 480
    Handle jobFonts;                   // 484
    Handle missingScreenFonts;         // 488
    Handle plateColorIds;              // 492
    Handle fourthList;                 // 496
    std::uint32_t reserved500;         // 500
    // --- the device block (504-571)
    std::uint32_t printerFlags;        // 504
    std::int16_t horizontalResolution; // 508
    std::uint8_t reserved510[10];      // 510
    ShortRect16 userPaperRect;         // 520: points, as the user sees the page
    ShortRect16 userPrintableRect;     // 528
    std::uint32_t reserved536;         // 536
    std::uint32_t printerState;        // 540: bit 0 portrait, 1 flip h, 2 flip v, 3 negative
    Fixed driverScale;                 // 544
    std::int16_t driverCopies;         // 548
    std::uint16_t reserved550;         // 550
    ShortRect16 printableRect;         // 552: device units
    ShortRect16 paperRect;             // 560: device units
    Handle printerRecord;              // 568
    std::int16_t recordValues[2];      // 572: the printer record's two set-up values
    ShortRect16 recordPrintable;       // 576: the printer record's rectangles as last loaded
    ShortRect16 recordPaper;           // 584
    std::uint32_t savedProcs[20];      // 592
};
#pragma pack(pop)
static_assert(sizeof(PrintSettingsRecord) == 672);
// A print style holds the block byte for byte.
static_assert(sizeof(PrintStyleSettings) == kPrintSettingsBlockSize);
static_assert(offsetof(PrintSettingsRecord, plates) == 52);
static_assert(offsetof(PrintSettingsRecord, descriptionName) == 212);
static_assert(offsetof(PrintSettingsRecord, descriptionFlags) == 372);
static_assert(offsetof(PrintSettingsRecord, defaultFrequency) == 388);
static_assert(offsetof(PrintSettingsRecord, jobOptions) == 400);
static_assert(offsetof(PrintSettingsRecord, psState) == 414);
static_assert(offsetof(PrintSettingsRecord, copies) == 428);
static_assert(offsetof(PrintSettingsRecord, explicitPageRect) == 432);
static_assert(offsetof(PrintSettingsRecord, pageRanges) == 468);
static_assert(offsetof(PrintSettingsRecord, fourthList) == 496);
static_assert(offsetof(PrintSettingsRecord, printerFlags) == 504);
static_assert(offsetof(PrintSettingsRecord, printerState) == 540);
static_assert(offsetof(PrintSettingsRecord, printableRect) == 552);
static_assert(offsetof(PrintSettingsRecord, printerRecord) == 568);
static_assert(offsetof(PrintSettingsRecord, savedProcs) == 592);

// Block flags (offset 0).
constexpr std::uint32_t kBlockCompositeColour = 0x1;
constexpr std::uint32_t kBlockLevel2 = 0x2;

// Positioning word (offset 12).
constexpr std::uint32_t kPaperHeightAutomatic = 0x8;

// Job flags (offset 8).
constexpr std::uint32_t kJobPrepressFile = 1u << 0;
constexpr std::uint32_t kJobSeparations = 1u << 1;
constexpr std::uint32_t kJobIncludeBlankPages = 1u << 2;
constexpr std::uint32_t kJobSpreads = 1u << 3;
constexpr std::uint32_t kJobThumbnails = 1u << 4;
constexpr std::uint32_t kJobCollate = 1u << 5;
constexpr std::uint32_t kJobBackToFront = 1u << 6;
constexpr std::uint32_t kJobPageSequenceMask = 3u << 7;  // 0 All, 1 Odd, 2 Even
constexpr int kJobPageSequenceShift = 7;
constexpr std::uint32_t kJobRegistrationMask = 3u << 9;  // 0 Off, 1 Centered, 2 Off Center
constexpr std::uint32_t kJobTilingMask = 3u << 11;       // 0 Off, 1 Manual, 2 Automatic
constexpr int kJobTilingShift = 11;
constexpr std::uint32_t kJobAbsoluteOverlap = 1u << 13;
constexpr std::uint32_t kJobGreyConversion = 1u << 14;
constexpr std::uint32_t kJobModelPlates = 1u << 15;
constexpr std::uint32_t kJobErrorHandler = 1u << 18;
constexpr std::uint32_t kJobFlipHorizontal = 1u << 19;
constexpr std::uint32_t kJobFlipVertical = 1u << 20;
constexpr std::uint32_t kJobNegative = 1u << 21;
constexpr std::uint32_t kJobOutputMask = 3u << 22;  // 1 Normal, 2 Low Resolution, 0 Rough
constexpr std::uint32_t kJobDataMask = 3u << 24;    // 0 ASCII, 1 Binary, 2 Clean 8-bit
constexpr std::uint32_t kJobOpiMask = 3u << 26;
constexpr int kJobOpiShift = 26;
constexpr std::uint32_t kJobOverprintEpsBlack = 1u << 28;
constexpr std::uint32_t kJobFullResolutionTiff = 1u << 29;
constexpr std::uint32_t kJobFitInPrintArea = 1u << 30;
constexpr std::uint32_t kJobPortrait = 1u << 31;

// Job options (offset 400).
constexpr std::uint32_t kOptionMemoryOutput = 1u << 0;
constexpr std::uint32_t kOptionRunLength = 1u << 1;
constexpr std::uint32_t kOptionDetailedStatus = 1u << 2;
constexpr std::uint32_t kOptionKeepPrinterChanges = 1u << 3;  // the dialog was accepted
constexpr std::uint32_t kOptionPrintChosen = 1u << 4;
constexpr std::uint32_t kOptionCollateSingleCopy = 1u << 5;
constexpr std::uint32_t kOptionExplicitPageRect = 1u << 6;
constexpr std::uint32_t kOptionBookChapter = 1u << 7;
constexpr std::uint32_t kOptionHexachromePictures = 1u << 8;
constexpr std::uint32_t kOptionEndCallbackOwed = 1u << 9;

// Printer flags (offset 504).
constexpr std::uint32_t kPrinterDocumentPerPage = 1u << 0;
constexpr std::uint32_t kPrinterDriverBits = 0xEu;  // bits 1-3, cleared on PostScript printers
constexpr std::uint32_t kPrinterPostScript = 1u << 4;
constexpr std::uint32_t kPrinterNonDevicePort = 1u << 5;
constexpr std::uint32_t kPrinterAdobeDriver = 1u << 6;
constexpr std::uint32_t kPrinterColour = 1u << 7;

// Printer state (offset 540).
constexpr std::uint32_t kStatePortrait = 1u << 0;
constexpr std::uint32_t kStateFlipNegativeMask = 0xEu;  // bits 1-3: flip h, flip v, negative

// The record, or null before start-up has made it.
PrintSettingsRecord* PrintSettings();

// The colour id of the plate being printed: 0xFFFF before the first plate
// of a page, 0xFFFC for a composite pass; bit 15 set means no plate. Part of
// the job's working state, kept beside the record.
std::int16_t& CurrentPrintPlate();
constexpr std::int16_t kPlateBeforeFirst = std::int16_t(0xFFFF);
