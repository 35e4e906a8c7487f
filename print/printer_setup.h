// The glue between the print settings record and the platform printer
// record: the printer chosen from the Print dialog's pop-up, the driver's
// properties, settings copied between the record and the device mode in both
// directions, the page metrics, the Fit in Print Area scale, the Print
// dialog with restore on Cancel, and the page-range list the dialog builds.
//
// Called by the Print dialog and its panes, the print command and the job.
#pragma once

#include <cstdint>

#include "colour/print_settings.h"
#include "platform/fixed.h"
#include "platform/memory.h"

// Field mask bits of WriteDevModeFields.
constexpr std::uint16_t kDevModeOrientation = 0x01;
constexpr std::uint16_t kDevModeScale = 0x10;
constexpr std::uint16_t kDevModeCopies = 0x20;
constexpr std::uint16_t kDevModePaper = 0x40;

// The dialog event that tells the Print dialog's panes to show new values.
constexpr std::uint32_t kPrintPanesRefreshEvent = 0x28000009;

// The printer pop-up of the current framework window: one row per installed
// printer, its data the printer's 4-byte index; the current one selected.
void FillPrinterPopup(std::int32_t control);
// The row of the current printer, -1 when none.
std::int32_t FindPrinterPopupRow(std::int32_t control);
// Makes the selected row's printer current. changed: another printer was
// chosen; kindChanged: it differs from the last in being PostScript.
void SelectPrinterFromPopup(std::int32_t control, bool* changed, bool* kindChanged);
// The driver's properties for the current printer; false when there is
// nothing to show.
bool ShowPrinterProperties();

// direction 0: the settings take the printer's values; 1: the printer takes
// the settings'.
void SyncPrintSettingsWithPrinter(std::int16_t direction);
// The Print dialog over the current printer record: true when the user
// chose Print. A cancelled dialog leaves the printer record as it was.
bool RunPrintDialog(PrintSettingsRecord* settings, std::int16_t mode);

void SetupPrinterRecord(Handle record);
void ReleasePrinterRecord(Handle record);
void LoadPrinterRecordSettings(Handle record);
void StorePrinterRecordSettings(Handle record);
// Without a dialog: the record becomes current and the settings take its values.
void ApplyPrinterRecordToSettings(Handle record);
// The copies asked of the printer (field 548) and the device settings go
// into the printer record's device mode.
void ConfigurePrinterCopies(std::uint16_t flags);

void ComputePrinterPageMetrics();
void WriteDevModeFields(std::uint16_t mask);
// The page the job can use, in points.
void GetPrintPageSize(std::int32_t* width, std::int32_t* height);
// The reciprocal print scale that fits a page of the given whole points.
Fixed ComputeFitScale(std::int32_t pageWidth, std::int32_t pageHeight);
// The room registration marks take on each side of the page, in whole
// points: the crop-mark length plus its offset from the preferences.
std::int32_t RegistrationMarkRoom();

// The page-range list: 16-bit count, a reserved 16-bit word, then the first
// and the last page of each range (16-bit each).
struct PageRange {
    std::int16_t first, last;
};
Handle NewPageRangeList();
std::int16_t CountPageRanges(Handle list);
// Forwards from index 0: ranges in order; backwards: from the last range,
// with first and last exchanged. The index becomes -1 after the last one.
void StepPageRange(Handle list, std::int16_t* first, std::int16_t* last, bool backwards, std::int16_t* index);
// The text as a page (the page-number parser with the argument as the
// error's priority): a new one-page range, or with continues the end of the
// last range. 0, or the pending error's or the memory layer's code.
std::int16_t AddPageRangeEntry(Handle list, const char* text, bool continues, std::int32_t argument);
// Splits typed text at the settings' two separators into the list; 0 or an error.
std::int16_t ParsePageRangeText(Handle list, const char* text, char through, char separator);

// What the printer description offers for the page size (its imageable area
// by 1-based paper size index); until a description is loaded, none.
// The page-number parser of the shell reads the page texts of the ranges
// (section numbers, "end"); it posts a pending error for a text that names
// no page.
struct PrinterSetupHooks {
    bool (*imageableArea)(std::uint16_t paperSizeIndex, ShortRect16* area) = nullptr;
    std::int16_t (*parsePageNumber)(const char* text, std::int16_t priority) = nullptr;
};
void SetPrinterSetupHooks(const PrinterSetupHooks& hooks);
PrinterSetupHooks GetPrinterSetupHooks();

// The open Print dialog (its framework window and tab control; 0 when none):
// when the settings take the printer's values, it and its panes hear
// kPrintPanesRefreshEvent.
void SetPrintDialogPanes(std::uint32_t dialogId, std::int32_t tabItem);
