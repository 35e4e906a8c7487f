// Tab panes of the Print dialog and of the Edit Print Style dialog: each is
// a framework window that edits the program-wide print settings record and
// tells its dialog what changed through the events below.
#pragma once

#include <cstdint>

#include "print/plates.h"
#include "ui/framework.h"

constexpr std::int16_t kPrintDocumentPaneTemplate = 403;
constexpr std::int16_t kPrintOptionsPaneTemplate = 405;
constexpr std::int16_t kPrintSetupPaneTemplate = 407;
constexpr std::int16_t kPrintOutputPaneTemplate = 404;

// Events between the Print dialog and its panes.
constexpr std::uint32_t kPrintEventPrinterChanged = 0x28000001;
constexpr std::uint32_t kPrintEventDescriptionChanged = 0x28000002;
constexpr std::uint32_t kPrintEventStyleChosen = 0x28000003;
constexpr std::uint32_t kPrintEventCopiesChanged = 0x28000004;
constexpr std::uint32_t kPrintEventSeparations = 0x28000005;
constexpr std::uint32_t kPrintEventSpreads = 0x28000006;
constexpr std::uint32_t kPrintEventHalftoning = 0x28000007;
constexpr std::uint32_t kPrintEventPlatesChanged = 0x28000008;  // both data words non-zero
constexpr std::uint32_t kPrintEventPrinterSettings = 0x28000009;
constexpr std::uint32_t kPrintEventThumbnails = 0x2800000A;
constexpr std::uint32_t kPrintEventTiling = 0x2800000B;
constexpr std::uint32_t kPrintEventRegistration = 0x2800000C;
constexpr std::uint32_t kPrintEventBleed = 0x2800000D;
constexpr std::uint32_t kPrintEventUserChange = 0x20000001;

// Page sequence, registration, tiling, bleed and overlap, and the check
// boxes of the page selection (template 403, "Document").
void PrintDocumentPaneProc(DialogEventRecord* event);
// The printer description, paper, scale, placement and orientation
// (template 407, "Setup").
void PrintSetupPaneProc(DialogEventRecord* event);
// Colours, halftoning, resolution, frequency and the plates list with each
// plate's print state and screen (template 404, "Output").
void PrintOutputPaneProc(DialogEventRecord* event);

// The plates list of the Output pane, for the pane shown as the current
// window. Its columns: 0 Print, 1 Plate, 2 Halftone, 3 Frequency, 4 Angle,
// 5 Function; the pop-ups of columns 0 and 2 to 5 set the selected plates.
void FillPlateCellPopups();
// Empties the list (rebuild) and lists the plates of the output again, after
// giving the process and spot plates their default screens when asked.
void RebuildPlateList(bool rebuild, bool resetProcess, bool resetSpots);
// Writes values (may be null) with the field mask of PlateScreenSettings,
// then shows the fields of the mask in the row (a new last row with insert).
void UpdatePlateRow(std::int16_t plate, std::int16_t mask, const PlateRecord* values, bool insert, std::int32_t row);
void UpdatePlateColumnStates();
// Selects the pop-up row all selected plates share, none when they differ.
void PresetPlateColumnPopup(std::int32_t column);
// The pop-up row chosen for every selected plate ("Other..." asks the value).
void ApplyPlateColumnChoice(std::int32_t column, std::int32_t row);
// The letter of a process ink (0 C to 3 K) whose screen a spot plate follows.
void GetScreenInkLetter(std::int16_t ink, char* out);
// The PostScript and picture options (template 405, "Options").
void PrintOptionsPaneProc(DialogEventRecord* event);

// Whether the settings being edited are a print style's (job option bit 5):
// the panes then report no changes and compute no printer-bound values.
bool EditingPrintStyle();
// Event 0x20000001 to the pane's dialog, unless a print style is edited.
void NotifyPrintSettingsChanged();
