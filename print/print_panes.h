// Tab panes of the Print dialog and of the Edit Print Style dialog: each is
// a framework window that edits the program-wide print settings record and
// tells its dialog what changed through the events below.
#pragma once

#include <cstdint>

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
// Colours, halftoning, resolution and frequency (template 404, "Output").
void PrintOutputPaneProc(DialogEventRecord* event);
// The PostScript and picture options (template 405, "Options").
void PrintOptionsPaneProc(DialogEventRecord* event);

// Whether the settings being edited are a print style's (job option bit 5):
// the panes then report no changes and compute no printer-bound values.
bool EditingPrintStyle();
// Event 0x20000001 to the pane's dialog, unless a print style is edited.
void NotifyPrintSettingsChanged();
