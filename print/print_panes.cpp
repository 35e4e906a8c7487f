#include "print/print_panes.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "colour/colour_entries.h"
#include "colour/print_settings.h"
#include "model/document.h"
#include "platform/control_resources.h"
#include "platform/fixed.h"
#include "platform/measurement.h"
#include "platform/menus.h"
#include "platform/resource_manager.h"
#include "platform/string_utils.h"
#include "print/description_table.h"
#include "print/plates.h"
#include "print/print_job.h"
#include "print/printer_description.h"
#include "print/printer_setup.h"
#include "system/menu/menu.h"
#include "system/controls/dialog.h"
#include "system/window/window.h"
#include "typography/value_dialog.h"
#include "ui/cell_list.h"
#include "ui/control_handlers.h"
#include "ui/framework_errors.h"
#include "ui/list_control.h"

namespace {

// Items of template 403.
constexpr std::int32_t kSequence = 2, kBlankPages = 3, kSeparations = 4, kRegistration = 6, kCollate = 7,
                       kBackToFront = 8, kSpreads = 9, kThumbnails = 10, kTiling = 12, kBleed = 14, kOverlap = 16,
                       kAbsoluteOverlap = 17;
// Items of template 405.
constexpr std::int32_t kPictureOutput = 3, kDataFormat = 5, kOpi = 7, kOverprintBlack = 8, kFullResolution = 9,
                       kErrorHandler = 11, kPrepress = 12, kPageFlip = 14, kNegative = 15;

// The rows of the panes' pop-ups (menus of template 403's and 405's own).
constexpr std::int16_t kSequenceRows = 4031, kRegistrationRows = 4032, kTilingRows = 4033;
constexpr std::int16_t kFlipRows = 4051, kPictureOutputRows = 4052, kDataRows = 4053, kOpiRows = 4054;

constexpr std::uint32_t kJobRegistrationShift = 9;
constexpr std::uint32_t kJobHalftoningMask = 3u << 16;
constexpr std::uint32_t kJobOverprintEpsBlack = 1u << 28;
constexpr std::uint32_t kJobFullResolutionTiff = 1u << 29;
constexpr std::uint32_t kJobFlipMask = kJobFlipHorizontal | kJobFlipVertical;
constexpr std::uint32_t kJobOutputShift = 22;
constexpr std::uint32_t kJobDataShift = 24;
constexpr Fixed kMostBleed = 432 << 16;

PrintSettingsRecord& S() { return *PrintSettings(); }

// Set while a pane shows the settings: the notices its own controls send
// then are not the user's choices.
bool gShowing = false;
struct Showing {
    bool was = gShowing;
    Showing() { gShowing = true; }
    ~Showing() { gShowing = was; }
};

bool PostScriptPrinter() { return (S().printerFlags & kPrinterPostScript) != 0; }

void Enable(std::int32_t item, bool on) { SetControlState(item, on ? kControlEnabled : kControlDisabled); }

bool Checked(std::int32_t item) {
    std::int16_t value = 0;
    GetCheckBoxValue(item, &value);
    return value != 0;
}

void Check(std::int32_t item, bool on) { SetCheckBoxValue(item, on ? 1 : 0); }

std::int32_t Row(std::int32_t item) {
    std::int32_t row = -1;
    GetListSelection(item, &row);
    return row;
}

void FillRows(std::int32_t item, std::int16_t menuId) {
    DeleteAllListRows(item);
    sys::MenuHandle menu = LoadMenuResource(menuId);
    if (!menu) return;
    const sys::MenuHandle rows = sys::GetSubMenu(menu, 0) ? sys::GetSubMenu(menu, 0) : menu;
    for (int i = 0; i < sys::GetMenuItemCount(rows); i++) {
        // A menu's "&&" is one "&" in a list row.
        std::string text = sys::GetMenuString(rows, static_cast<std::uint32_t>(i), sys::kMenuByPosition);
        for (std::size_t at = text.find("&&"); at != std::string::npos; at = text.find("&&", at + 1)) text.erase(at, 1);
        InsertListRowWithText(item, kPositionLast, -1, text.c_str());
    }
    sys::DestroyMenu(menu);
}

void SetBits(std::uint32_t mask, std::uint32_t value) { S().jobFlags = (S().jobFlags & ~mask) | (value & mask); }
void SetFlag(std::uint32_t bit, bool on) { SetBits(bit, on ? bit : 0); }

void ShowMeasure(std::int32_t item, Fixed value) { SetFieldValue(item, nullptr, value); }
void ShowBlank(std::int32_t item) { SetFieldValue(item, nullptr, static_cast<std::int32_t>(0x80000000)); }

// A valid value of a field, or false (the setting is then kept).
bool ReadMeasure(std::int32_t item, Fixed* value) {
    std::int32_t read = 0;
    std::int16_t invalid = 0;
    if (ReadFieldValue(item, nullptr, &read, &invalid) != kFrameworkOk || invalid) return false;
    if (read == static_cast<std::int32_t>(0x80000000)) return false;
    *value = read;
    return true;
}

std::uint32_t OwnId() {
    std::uint32_t id = 0;
    GetCurrentWindowId(&id);
    return id;
}

// An event of the pane to its dialog, which hands it on to the other panes.
void Tell(std::uint32_t event, std::intptr_t data1 = 0) {
    std::uint32_t dialog = 0;
    if (GetParentWindowId(OwnId(), &dialog) != kFrameworkOk || dialog == 0) return;
    std::int32_t result = 0;
    SendDialogEvent(dialog, event, 0, data1, 0, &result);
}

// ---- Document pane ----------------------------------------------------------------------

// The values the modes switch off, kept so that they come back: the job
// flags as they were last chosen.
std::uint32_t gDocumentMemory = 0;

std::uint32_t Tiling() { return (S().jobFlags & kJobTilingMask) >> kJobTilingShift; }

void ShowOverlap() {
    const Showing showing;
    const bool automatic = Tiling() == 2;
    Enable(kOverlap, automatic);
    Enable(kAbsoluteOverlap, automatic);
    if (automatic) {
        ShowMeasure(kOverlap, S().tileOverlap);
        Check(kAbsoluteOverlap, (S().jobFlags & kJobAbsoluteOverlap) != 0);
    } else {
        ShowBlank(kOverlap);
        Check(kAbsoluteOverlap, false);
    }
}

void ShowDocumentValues() {
    const Showing showing;
    const std::uint32_t f = S().jobFlags;
    Check(kSeparations, f & kJobSeparations);
    Check(kBlankPages, f & kJobIncludeBlankPages);
    Check(kSpreads, f & kJobSpreads);
    Check(kThumbnails, f & kJobThumbnails);
    Check(kCollate, f & kJobCollate);
    Check(kBackToFront, f & kJobBackToFront);
    SelectListRow(kSequence, static_cast<std::int32_t>((f & kJobPageSequenceMask) >> kJobPageSequenceShift));
    SelectListRow(kRegistration, static_cast<std::int32_t>((f & kJobRegistrationMask) >> kJobRegistrationShift));
    SelectListRow(kTiling, static_cast<std::int32_t>(Tiling()));
    ShowMeasure(kBleed, S().bleed);
    ShowOverlap();
}

// The modes: Thumbnails excludes spreads, separations, marks and tiling;
// Spreads or Thumbnails exclude the page order.
void ApplyDocumentModes() {
    std::uint32_t& f = S().jobFlags;
    const bool postScript = PostScriptPrinter();
    if (!postScript || (f & kJobThumbnails)) f &= ~kJobSeparations;
    Enable(kSeparations, postScript && !(f & kJobThumbnails));
    if (!postScript || (f & (kJobSpreads | kJobSeparations))) f &= ~kJobThumbnails;
    Enable(kThumbnails, postScript && !(f & (kJobSpreads | kJobSeparations)));
    const bool thumbnails = (f & kJobThumbnails) != 0;
    if (thumbnails) {
        f &= ~(kJobSpreads | kJobPageSequenceMask | kJobRegistrationMask | kJobTilingMask);
        f |= kJobIncludeBlankPages;
    }
    for (std::int32_t item : {kSpreads, kBlankPages, kRegistration, kTiling}) Enable(item, !thumbnails);
    const bool noOrder = (f & (kJobSpreads | kJobThumbnails)) != 0;
    if (noOrder) f &= ~(kJobBackToFront | kJobPageSequenceMask);
    Enable(kBackToFront, !noOrder);
    Enable(kSequence, !noOrder);
}

void ApplyCollate() {
    const bool available = S().copies > 1 || EditingPrintStyle();
    if (!available) S().jobFlags &= ~kJobCollate;
    Enable(kCollate, available);
}

void RefreshDocumentPane(std::uint32_t event) {
    if (event == kEventInitialise || event == kPrintEventStyleChosen) gDocumentMemory = S().jobFlags;
    ApplyCollate();
    if (event != kPrintEventCopiesChanged && event != kPrintEventPrinterSettings) ApplyDocumentModes();
    ShowDocumentValues();
}

// A mode switched off: the remembered values of what it excluded come back.
void RestoreRemembered(std::uint32_t mask) { SetBits(mask, gDocumentMemory); }

void DocumentItemHit(std::int32_t item) {
    if (gShowing) return;
    std::uint32_t& f = S().jobFlags;
    switch (item) {
        case kSeparations:
            SetFlag(kJobSeparations, Checked(kSeparations));
            gDocumentMemory = (gDocumentMemory & ~kJobSeparations) | (f & kJobSeparations);
            ApplyDocumentModes();
            ShowDocumentValues();
            Tell(kPrintEventSeparations);
            break;
        case kSpreads:
            SetFlag(kJobSpreads, Checked(kSpreads));
            gDocumentMemory = (gDocumentMemory & ~kJobSpreads) | (f & kJobSpreads);
            if (!(f & kJobSpreads)) RestoreRemembered(kJobBackToFront | kJobPageSequenceMask);
            ApplyDocumentModes();
            ShowDocumentValues();
            Tell(kPrintEventSpreads);
            break;
        case kThumbnails:
            SetFlag(kJobThumbnails, Checked(kThumbnails));
            if (!(f & kJobThumbnails))
                RestoreRemembered(kJobSeparations | kJobSpreads | kJobBackToFront | kJobPageSequenceMask |
                                  kJobIncludeBlankPages | kJobRegistrationMask | kJobTilingMask);
            else
                gDocumentMemory = (gDocumentMemory & ~kJobThumbnails) | kJobThumbnails;
            ApplyDocumentModes();
            ShowDocumentValues();
            Tell(kPrintEventThumbnails);
            break;
        case kBlankPages:
        case kCollate:
        case kBackToFront:
        case kAbsoluteOverlap: {
            const std::uint32_t bit = item == kBlankPages ? kJobIncludeBlankPages
                                      : item == kCollate  ? kJobCollate
                                      : item == kBackToFront ? kJobBackToFront
                                                             : kJobAbsoluteOverlap;
            SetFlag(bit, Checked(item));
            gDocumentMemory = (gDocumentMemory & ~bit) | (f & bit);
            break;
        }
        case kSequence:
        case kRegistration:
        case kTiling: {
            const std::int32_t row = Row(item);
            if (row < 0) return;
            const std::uint32_t mask = item == kSequence ? kJobPageSequenceMask
                                       : item == kRegistration ? kJobRegistrationMask
                                                               : kJobTilingMask;
            const std::uint32_t shift = item == kSequence ? kJobPageSequenceShift
                                        : item == kRegistration ? kJobRegistrationShift
                                                                : kJobTilingShift;
            SetBits(mask, static_cast<std::uint32_t>(row) << shift);
            gDocumentMemory = (gDocumentMemory & ~mask) | (f & mask);
            if (item == kTiling) {
                ShowOverlap();
                Tell(kPrintEventTiling);
            } else if (item == kRegistration) {
                Tell(kPrintEventRegistration);
            }
            break;
        }
        default: return;
    }
    NotifyPrintSettingsChanged();
}

void DocumentFieldChanged(std::int32_t item) {
    if (gShowing) return;
    Fixed value = 0;
    if (!ReadMeasure(item, &value)) return;
    if (item == kBleed && value != S().bleed) {
        S().bleed = value;
        Tell(kPrintEventBleed);
        NotifyPrintSettingsChanged();
    } else if (item == kOverlap && value != S().tileOverlap) {
        S().tileOverlap = value;
        NotifyPrintSettingsChanged();
    }
}

// ---- Options pane -----------------------------------------------------------------------

bool gFullResolutionMemory = false;

void ShowOptionsValues() {
    const Showing showing;
    const std::uint32_t f = S().jobFlags;
    const bool postScript = PostScriptPrinter();
    if (!postScript) {
        S().jobFlags &= ~(kJobErrorHandler | kJobPrepressFile | kJobNegative | kJobOverprintEpsBlack |
                          kJobFullResolutionTiff | kJobFlipMask | kJobDataMask | kJobOpiMask);
        for (std::int32_t item : {kErrorHandler, kPrepress, kNegative, kOverprintBlack, kFullResolution})
            Check(item, false);
        for (std::int32_t item : {kPageFlip, kDataFormat, kOpi}) SelectListRow(item, -1);
    } else {
        Check(kErrorHandler, f & kJobErrorHandler);
        Check(kPrepress, f & kJobPrepressFile);
        Check(kNegative, f & kJobNegative);
        Check(kOverprintBlack, f & kJobOverprintEpsBlack);
        SelectListRow(kPageFlip, static_cast<std::int32_t>((f & kJobFlipMask) >> 19));
        SelectListRow(kDataFormat, static_cast<std::int32_t>((f & kJobDataMask) >> kJobDataShift));
        SelectListRow(kOpi, static_cast<std::int32_t>((f & kJobOpiMask) >> kJobOpiShift));
    }
    for (std::int32_t item : {kErrorHandler, kPrepress, kNegative, kOverprintBlack, kPageFlip, kDataFormat, kOpi})
        Enable(item, postScript);
    // The picture output rows Normal, Low Resolution, Rough hold 1, 2 and 0.
    const std::uint32_t output = (S().jobFlags & kJobOutputMask) >> kJobOutputShift;
    SelectListRow(kPictureOutput, output == 0 ? 2 : static_cast<std::int32_t>(output) - 1);
    // Halftoning other than Conventional needs the pictures at full resolution.
    const bool conventional = (S().jobFlags & kJobHalftoningMask) == 0;
    if (postScript && !conventional) S().jobFlags |= kJobFullResolutionTiff;
    else if (postScript) SetFlag(kJobFullResolutionTiff, gFullResolutionMemory);
    Check(kFullResolution, (S().jobFlags & kJobFullResolutionTiff) != 0);
    Enable(kFullResolution, postScript && conventional);
}

void RefreshOptionsPane(std::uint32_t event) {
    if (event == kEventInitialise || event == kPrintEventStyleChosen)
        gFullResolutionMemory = (S().jobFlags & kJobFullResolutionTiff) != 0;
    ShowOptionsValues();
}

void OptionsItemHit(std::int32_t item) {
    if (gShowing) return;
    switch (item) {
        case kErrorHandler: SetFlag(kJobErrorHandler, Checked(item)); break;
        case kPrepress: SetFlag(kJobPrepressFile, Checked(item)); break;
        case kNegative: SetFlag(kJobNegative, Checked(item)); break;
        case kOverprintBlack: SetFlag(kJobOverprintEpsBlack, Checked(item)); break;
        case kFullResolution:
            gFullResolutionMemory = Checked(item);
            SetFlag(kJobFullResolutionTiff, gFullResolutionMemory);
            break;
        case kPageFlip:
        case kDataFormat:
        case kOpi:
        case kPictureOutput: {
            const std::int32_t row = Row(item);
            if (row < 0) return;
            if (item == kPageFlip) SetBits(kJobFlipMask, static_cast<std::uint32_t>(row) << 19);
            else if (item == kDataFormat) SetBits(kJobDataMask, static_cast<std::uint32_t>(row) << kJobDataShift);
            else if (item == kOpi) SetBits(kJobOpiMask, static_cast<std::uint32_t>(row) << kJobOpiShift);
            else SetBits(kJobOutputMask, static_cast<std::uint32_t>(row == 2 ? 0 : row + 1) << kJobOutputShift);
            break;
        }
        default: return;
    }
    NotifyPrintSettingsChanged();
}

// ---- Setup pane -------------------------------------------------------------------------

// Items of template 407.
constexpr std::int32_t kDescriptionPopup = 2, kPaperSize = 4, kPaperWidth = 6, kPaperHeight = 8, kFit = 10,
                       kScale = 12, kPositioning = 14, kPaperOffset = 16, kPageGap = 18, kPortrait = 20,
                       kLandscape = 21;
constexpr std::int16_t kPositioningRows = 4071;
constexpr std::int16_t kPrintTexts = 519;
constexpr std::int16_t kTextDefinedByDriver = 5;
constexpr std::int16_t kTextCustomSize = 6;
constexpr std::int16_t kTextAutomatic = 18;
constexpr Fixed kLeastPaper = 72 << 16, kMostPaper = 3456 << 16, kMostGap = 360 << 16;
constexpr Fixed kLeastScale = 0x4000, kMostScale = 0x40000;  // 25 % to 400 %
constexpr std::uint32_t kPositioningMask = 0x7;
// The rows of the Page Positioning pop-up, as its settings values.
constexpr std::uint32_t kPositionLeftEdge = 0, kPositionCenter = 1, kPositionCenterHorizontal = 2,
                        kPositionCenterVertical = 3;

std::uint32_t gPositioningMemory = 0;
// Fit in Print Area switched off by thumbnails, spreads or tiling (or a
// printer without PostScript): it comes back when they go.
bool gFitSwitchedOff = false;

bool CustomPaper() {
    return (S().descriptionFlags & kDescCustomSize) != 0 && S().paperSizeIndex == 0;
}

void FillDescriptionPopup() {
    const Showing showing;
    DeleteAllListRows(kDescriptionPopup);
    const bool postScript = PostScriptPrinter();
    Enable(kDescriptionPopup, postScript);
    if (!postScript) return;
    std::int32_t selected = -1, row = 0;
    // The descriptions that come with the program first, then the others.
    for (bool builtIn : {true, false}) {
        for (std::uint16_t e = FirstDescriptionEntry(0); e; e = NextDescriptionEntry(e, 0)) {
            if (((GetDescriptionEntryFlags(e) & kEntryBuiltIn) != 0) != builtIn) continue;
            const std::string name = GetDescriptionEntryName(e);
            InsertListRowWithText(kDescriptionPopup, kPositionLast, -1, name.c_str());
            const std::int32_t data = e;
            SetListRowData(kDescriptionPopup, row, sizeof data, &data);
            if (selected < 0 && CompareSystemTextNoCase(name.c_str(), S().descriptionName) == 0) selected = row;
            row++;
        }
    }
    if (selected < 0 && row > 0) {
        selected = 0;
        char name[sizeof S().descriptionName] = {};
        GetListRowText(kDescriptionPopup, 0, sizeof name, name, nullptr);
        std::memcpy(S().descriptionName, name, sizeof name);
        SelectPrinterDescription(S().descriptionName);
    }
    SelectListRow(kDescriptionPopup, selected);
}

void FillPaperSizePopup() {
    const Showing showing;
    DeleteAllListRows(kPaperSize);
    const bool postScript = PostScriptPrinter();
    if (S().descriptionFlags & kDescNoPageSetup) {
        InsertListRowWithText(kPaperSize, kPositionLast, -1, GetIndexedString(kPrintTexts, kTextDefinedByDriver).c_str());
        SelectListRow(kPaperSize, 0);
        Enable(kPaperSize, false);
        return;
    }
    Enable(kPaperSize, postScript);
    const std::int16_t sizes = static_cast<std::int16_t>(S().pageSizeCount);
    for (std::int16_t i = 1; i <= sizes; i++) {
        std::int16_t index = i;
        std::string name;
        PageSizeInfo(1, &index, &name, nullptr, nullptr);
        InsertListRowWithText(kPaperSize, kPositionLast, -1, name.c_str());
    }
    if (S().descriptionFlags & kDescCustomSize)
        InsertListRowWithText(kPaperSize, kPositionLast, -1, GetIndexedString(kPrintTexts, kTextCustomSize).c_str());
    const std::int32_t row = S().paperSizeIndex == 0 ? sizes : S().paperSizeIndex - 1;
    SelectListRow(kPaperSize, row);
}

void UpdatePaperFields() {
    const Showing showing;
    const bool available = PostScriptPrinter() && !(S().descriptionFlags & kDescNoPageSetup);
    const bool custom = available && CustomPaper();
    for (std::int32_t item : {kPaperWidth, kPaperHeight, kPaperOffset, kPageGap}) Enable(item, custom);
    if (!available) {
        for (std::int32_t item : {kPaperWidth, kPaperOffset, kPageGap}) ShowBlank(item);
        SetComboFieldValue(kPaperHeight, nullptr, static_cast<std::int32_t>(0x80000000), -1);
        return;
    }
    if (custom) {
        ShowMeasure(kPaperWidth, S().paperWidth);
        if (S().paperHeight == 0 || (S().positioning & kPaperHeightAutomatic))
            SetComboFieldValue(kPaperHeight, nullptr, 0, 0);
        else
            SetComboFieldValue(kPaperHeight, nullptr, S().paperHeight, -1);
        ShowMeasure(kPaperOffset, S().paperOffset);
        ShowMeasure(kPageGap, S().pageGap);
        return;
    }
    std::int16_t index = static_cast<std::int16_t>(S().paperSizeIndex);
    std::int16_t paper[4] = {}, imageable[4] = {};
    PageSizeInfo(0, &index, nullptr, paper, imageable);
    ShowMeasure(kPaperWidth, static_cast<Fixed>((paper[2] - paper[0]) * 0x10000));
    SetComboFieldValue(kPaperHeight, nullptr, static_cast<Fixed>((paper[3] - paper[1]) * 0x10000), -1);
    ShowBlank(kPaperOffset);
    ShowBlank(kPageGap);
}

// The scale that fits the document's page into the printable area (1.0
// while a print style is edited: it serves pages of every size).
Fixed FittedScale() {
    if (EditingPrintStyle()) return 0x10000;
    const std::int32_t width = CurrentDocument ? CurrentDocument->settings.pageSize[0] >> 16 : 612;
    const std::int32_t height = CurrentDocument ? CurrentDocument->settings.pageSize[1] >> 16 : 792;
    return ComputeFitScale(width, height);
}

// The Fit in Print Area box and the Reduce or Enlarge field. A fitted page
// is fitted again to what the fit depends on (the paper, its orientation,
// the bleed and the marks) whenever one of them changes.
void UpdateScaleField() {
    const Showing showing;
    const std::uint32_t f = S().jobFlags;
    const bool available = PostScriptPrinter() && !(f & (kJobThumbnails | kJobSpreads | kJobTilingMask));
    if (!available && (S().jobFlags & kJobFitInPrintArea)) {
        S().jobFlags &= ~kJobFitInPrintArea;
        gFitSwitchedOff = true;
    } else if (available && gFitSwitchedOff) {
        S().jobFlags |= kJobFitInPrintArea;
        gFitSwitchedOff = false;
    }
    Enable(kFit, available);
    const bool fit = (S().jobFlags & kJobFitInPrintArea) != 0;
    if (fit && !EditingPrintStyle()) S().scale = FittedScale();
    Check(kFit, fit);
    Enable(kScale, !fit);
    const Fixed scale = S().scale != 0 ? S().scale : 0x10000;
    ShowMeasure(kScale, FixedDivide(0x10000, scale));
}

// Whether the page, at the scale it prints at (the spread of a facing-pages
// document when spreads print), is wider or taller than the printable area
// less the registration marks' room on both sides. A custom paper of
// automatic height measures 0 along its feed (down in portrait, across in
// landscape): it grows with the page up to the description's maximum media
// height, and without one nothing is too long for it.
void PageOverhang(bool* wider, bool* taller) {
    std::int32_t printable[2] = {0, 0};
    GetPrintPageSize(&printable[0], &printable[1]);
    bool limited[2] = {true, true};
    for (int i = 0; i < 2; i++) {
        if (printable[i] == 0) printable[i] = S().maxMediaHeight;
        limited[i] = printable[i] != 0;
        if (limited[i] && (S().jobFlags & kJobRegistrationMask)) printable[i] -= 2 * RegistrationMarkRoom();
    }
    const Fixed pageWidth = CurrentDocument ? CurrentDocument->settings.pageSize[0] : IntToFixed(612);
    const Fixed pageHeight = CurrentDocument ? CurrentDocument->settings.pageSize[1] : IntToFixed(792);
    const bool facing = CurrentDocument && (CurrentDocument->settings.layoutFlags & kLayoutFacingPages);
    const double scale = FixedToDouble(S().scale != 0 ? S().scale : 0x10000);
    double width = FixedToDouble(pageWidth);
    if ((S().jobFlags & kJobSpreads) && facing) width *= 2;
    *wider = limited[0] && width / scale > printable[0];
    *taller = limited[1] && FixedToDouble(pageHeight) / scale > printable[1];
}

void UpdatePagePositioning() {
    const Showing showing;
    const std::uint32_t f = S().jobFlags;
    std::uint32_t positioning = gPositioningMemory;
    bool fixed = false, wider = false, taller = false;
    if (f & kJobFitInPrintArea) {
        positioning = kPositionCenter;
        fixed = true;
    } else if (f & (kJobTilingMask | kJobThumbnails)) {
        positioning = kPositionLeftEdge;
        fixed = true;
    } else if (!EditingPrintStyle()) {
        // A print style serves documents of any page size: its choice is kept.
        PageOverhang(&wider, &taller);
        if (wider || taller) positioning = kPositionLeftEdge;
    }
    S().positioning = (S().positioning & ~kPositioningMask) | positioning;
    EnableListRow(kPositioning, kPositionCenter, !wider && !taller);
    EnableListRow(kPositioning, kPositionCenterHorizontal, !wider);
    EnableListRow(kPositioning, kPositionCenterVertical, !taller);
    SelectListRow(kPositioning, static_cast<std::int32_t>(positioning));
    Enable(kPositioning, !fixed);
}

void ShowOrientation() { SetRadioGroupValue((S().jobFlags & kJobPortrait) ? kPortrait : kLandscape); }

void RefreshSetupPane(std::uint32_t event) {
    if (event == kEventInitialise || event == kPrintEventStyleChosen) {
        gPositioningMemory = S().positioning & kPositioningMask;
        gFitSwitchedOff = false;
    }
    FillDescriptionPopup();
    FillPaperSizePopup();
    UpdatePaperFields();
    UpdateScaleField();
    UpdatePagePositioning();
    ShowOrientation();
}

void FitChanged() {
    // On, the document's page fitted into the printable area; off, 100 %.
    S().scale = (S().jobFlags & kJobFitInPrintArea) ? FittedScale() : 0x10000;
    UpdateScaleField();
    UpdatePagePositioning();
}

void DescriptionChosen() {
    std::int32_t row = Row(kDescriptionPopup);
    if (row < 0) return;
    char name[sizeof S().descriptionName] = {};
    GetListRowText(kDescriptionPopup, row, sizeof name, name, nullptr);
    if (std::strcmp(name, S().descriptionName) == 0) return;
    const bool wasColour = (S().descriptionFlags & kDescColourDevice) != 0;
    S().paperSizeIndex = 0;
    std::memcpy(S().descriptionName, name, sizeof name);
    SelectPrinterDescription(S().descriptionName);
    const bool colour = (S().descriptionFlags & kDescColourDevice) != 0;
    S().blockFlags = colour ? S().blockFlags | kBlockCompositeColour : S().blockFlags & ~kBlockCompositeColour;
    S().resolution = S().descriptionResolution;
    S().frequency = S().defaultFrequency;
    FillPaperSizePopup();
    UpdatePaperFields();
    UpdateScaleField();
    UpdatePagePositioning();
    Tell(kPrintEventDescriptionChanged, colour != wasColour ? 1 : 0);
}

void SetupItemHit(std::int32_t item) {
    if (gShowing) return;
    switch (item) {
        case kDescriptionPopup: DescriptionChosen(); break;
        case kPaperSize: {
            const std::int32_t row = Row(kPaperSize);
            if (row < 0) return;
            S().paperSizeIndex = static_cast<std::uint16_t>(row < S().pageSizeCount ? row + 1 : 0);
            UpdatePaperFields();
            UpdateScaleField();
            UpdatePagePositioning();
            break;
        }
        case kFit:
            SetFlag(kJobFitInPrintArea, Checked(kFit));
            FitChanged();
            break;
        case kPositioning: {
            const std::int32_t row = Row(kPositioning);
            if (row < 0) return;
            gPositioningMemory = static_cast<std::uint32_t>(row);
            S().positioning = (S().positioning & ~kPositioningMask) | gPositioningMemory;
            break;
        }
        case kPortrait:
        case kLandscape:
            SetFlag(kJobPortrait, item == kPortrait);
            // The printable area turns with the paper.
            UpdateScaleField();
            UpdatePagePositioning();
            break;
        default: return;
    }
    NotifyPrintSettingsChanged();
}

void SetupFieldChanged(std::int32_t item) {
    if (gShowing) return;
    Fixed value = 0;
    if (item == kPaperHeight) {
        std::int32_t read = 0, row = -1;
        std::int16_t invalid = 0;
        if (ReadComboFieldValue(kPaperHeight, nullptr, &read, &invalid, &row) != kFrameworkOk || invalid) return;
        value = row == 0 ? 0 : read;
        S().paperHeight = value;
        S().positioning = value == 0 ? S().positioning | kPaperHeightAutomatic : S().positioning & ~kPaperHeightAutomatic;
        UpdateScaleField();
        UpdatePagePositioning();
    } else if (!ReadMeasure(item, &value)) {
        return;
    } else if (item == kPaperWidth) {
        S().paperWidth = value;
        UpdateScaleField();
        UpdatePagePositioning();
    } else if (item == kPaperOffset) {
        S().paperOffset = value;
    } else if (item == kPageGap) {
        S().pageGap = value;
    } else if (item == kScale) {
        if (value <= 0) return;
        S().scale = FixedDivide(0x10000, value);
        UpdateScaleField();
        UpdatePagePositioning();
    } else {
        return;
    }
    NotifyPrintSettingsChanged();
}

// ---- Output pane ------------------------------------------------------------------------

// Items of template 404.
constexpr std::int32_t kColorsLabel = 1, kColors = 2, kHalftoning = 4, kResolutionFieldLabel = 5, kResolutionField = 7,
                       kDpi = 8, kFrequencyLabel = 9, kFrequency = 11, kLpi = 12, kPlates = 13, kPrintHeader = 14,
                       kPlateHeader = 15, kHalftoneHeader = 16, kFrequencyHeader = 17, kAngleHeader = 18,
                       kFunctionHeader = 19, kResolutionLabel = 20, kResolutionPopup = 21;
// The cell pop-ups of the plates list: controls of their own.
constexpr std::int32_t kPrintCells = 23, kHalftoneCells = 24, kFrequencyCells = 25, kAngleCells = 26,
                       kFunctionCells = 27;
constexpr std::int16_t kCompositeRows = 4041, kSeparationRows = 4042, kHalftoningRows = 4043;
constexpr std::int16_t kTextColorsLabel = 56, kTextPlatesLabel = 57;
constexpr std::uint32_t kHalftoningShift = 16;
constexpr Fixed kLeastFrequency = 15 << 16, kMostFrequency = 400 << 16;

bool Separations() { return (S().jobFlags & kJobSeparations) != 0; }
bool Imagesetter() { return (S().descriptionFlags & kDescCustomSize) != 0; }
std::uint32_t Halftoning() { return (S().jobFlags & kJobHalftoningMask) >> kHalftoningShift; }

std::vector<const ScreenSetEntry*> ScreenSets() {
    std::vector<const ScreenSetEntry*> sets;
    const Handle table = S().screenSetTable;
    if (table == kNoHandle) return sets;
    const auto* entries = DerefHandleAs<const ScreenSetEntry>(table);
    for (std::int32_t i = 0; i < GetHandleSize(table) / static_cast<std::int32_t>(sizeof(ScreenSetEntry)); i++)
        sets.push_back(entries + i);
    return sets;
}

void FillPrintColorsPopup() {
    const Showing showing;
    DeleteAllListRows(kColors);
    const bool separations = Separations();
    SetControlText(kColorsLabel, GetIndexedString(kPrintTexts, separations ? kTextPlatesLabel : kTextColorsLabel).c_str());
    if (!PostScriptPrinter()) {
        InsertListRowWithText(kColors, kPositionLast, -1, GetIndexedString(kPrintTexts, kTextDefinedByDriver).c_str());
        SelectListRow(kColors, 0);
        Enable(kColors, false);
        return;
    }
    Enable(kColors, true);
    if (separations) {
        FillRows(kColors, kSeparationRows);
        SelectListRow(kColors, (S().jobFlags & kJobModelPlates) ? 1 : 0);
        return;
    }
    FillRows(kColors, kCompositeRows);
    EnableListRow(kColors, 2, (S().descriptionFlags & kDescColourDevice) != 0);
    const std::int32_t row = (S().blockFlags & kBlockCompositeColour) ? 2 : (S().jobFlags & kJobGreyConversion) ? 1 : 0;
    SelectListRow(kColors, row);
}

// The halftoning rows; true when the refill changed the setting.
bool FillHalftoningPopup() {
    const Showing showing;
    DeleteAllListRows(kHalftoning);
    const std::uint32_t before = S().jobFlags & kJobHalftoningMask;
    if (!PostScriptPrinter()) {
        Enable(kHalftoning, false);
        return false;
    }
    Enable(kHalftoning, true);
    FillRows(kHalftoning, kHalftoningRows);
    std::int32_t count = 0;
    GetListRowCount(kHalftoning, &count);
    const DescriptionSettingsRecord description = LoadDescriptionSettings();
    std::int32_t named = -1;
    if (const Handle names = ListHalftoneNames(); names != kNoHandle) {
        const auto* bytes = DerefHandleAs<const char>(names);
        std::uint16_t n = 0;
        std::memcpy(&n, bytes, 2);
        const char* at = bytes + 2;
        const char* end = bytes + GetHandleSize(names);
        for (std::uint16_t i = 0; i < n && at < end; i++) {
            const std::string name(at, strnlen(at, static_cast<std::size_t>(end - at)));
            InsertListRowWithText(kHalftoning, kPositionLast, -1, name.c_str());
            if (named < 0 && CompareSystemTextNoCase(name.c_str(), description.halftoneName) == 0) named = count + i;
            at += name.size() + 1;
        }
        FreeHandle(names);
    }
    if (Separations()) {
        SetBits(kJobHalftoningMask, 0);
        std::int32_t rows = 0;
        GetListRowCount(kHalftoning, &rows);
        for (std::int32_t r = 1; r < rows; r++) EnableListRow(kHalftoning, r, false);
    }
    std::int32_t row = static_cast<std::int32_t>(Halftoning());
    if (row == 2) {
        row = named;
        if (row < 0) SetBits(kJobHalftoningMask, 0);
    }
    SelectListRow(kHalftoning, row < 0 ? 0 : row);
    return (S().jobFlags & kJobHalftoningMask) != before;
}

// The frequency rows of the current resolution. With takeFirst the first
// row becomes the setting; with keepListed only when the setting is none of
// the rows (a new description keeps its default frequency where the
// resolution lists it).
void FillFrequencyField(bool takeFirst, bool keepListed = false) {
    const Showing showing;
    DeleteComboFieldRows(kFrequency);
    const bool available = PostScriptPrinter() && Halftoning() == 0;
    Enable(kFrequency, available);
    Enable(kFrequencyLabel, available);
    Enable(kLpi, available);
    if (!available) {
        SetComboFieldValue(kFrequency, nullptr, static_cast<std::int32_t>(0x80000000), -1);
        return;
    }
    std::vector<Fixed> rows;
    const std::vector<const ScreenSetEntry*> sets = ScreenSets();
    if (sets.empty()) {
        for (int lpi : Imagesetter() ? std::vector<int>{85, 100, 133, 150} : std::vector<int>{53, 60, 85})
            rows.push_back(static_cast<Fixed>(lpi << 16));
    } else {
        for (const ScreenSetEntry* set : sets)
            if (set->resolution == static_cast<std::int16_t>(S().resolution)) rows.push_back(set->frequency);
    }
    for (Fixed f : rows) {
        char text[kMeasurementTextSize] = {};
        MeasurementToText(kUnitNumber, f, text);
        AddComboFieldRow(kFrequency, text, f);
    }
    const bool listed = std::find(rows.begin(), rows.end(), S().frequency) != rows.end();
    if (takeFirst && !rows.empty() && !(keepListed && listed)) S().frequency = rows.front();
    SetComboFieldValue(kFrequency, nullptr, S().frequency, -1);
}

void FillResolutionControls() {
    const Showing showing;
    const bool postScript = PostScriptPrinter();
    Enable(kResolutionLabel, postScript);
    const std::vector<const ScreenSetEntry*> sets = ScreenSets();
    const sys::WindowHandle pane = [] {
        sys::WindowHandle w = 0;
        GetCurrentWindowHandle(&w);
        return w;
    }();
    auto show = [pane](std::int32_t item, bool visible) {
        if (const sys::WindowHandle control = sys::GetDialogItem(pane, static_cast<std::uint32_t>(item)))
            sys::ShowWindow(control, visible ? sys::kShowNormal : sys::kShowHide);
    };
    // The field and the pop-up lie in one place, each with its own label.
    auto showField = [&show](bool field) {
        show(kResolutionPopup, !field);
        show(kResolutionLabel, !field);
        show(kResolutionField, field);
        show(kResolutionFieldLabel, field);
    };
    Enable(kResolutionFieldLabel, postScript);
    Enable(kDpi, postScript);
    if (!postScript) {
        showField(true);
        Enable(kResolutionField, false);
        return;
    }
    if (sets.empty()) {
        showField(true);
        Enable(kResolutionField, true);
        DeleteComboFieldRows(kResolutionField);
        for (int dpi : Imagesetter() ? std::vector<int>{1200, 1270, 2400, 2540} : std::vector<int>{300, 600})
            AddComboFieldRow(kResolutionField, std::to_string(dpi).c_str(), dpi);
        SetComboFieldValue(kResolutionField, nullptr, S().resolution, -1);
        return;
    }
    showField(false);
    DeleteAllListRows(kResolutionPopup);
    std::int32_t selected = -1, row = 0;
    std::int16_t last = -1;
    for (const ScreenSetEntry* set : sets) {
        if (set->resolution == last) continue;
        last = set->resolution;
        InsertListRowWithText(kResolutionPopup, kPositionLast, -1, std::to_string(set->resolution).c_str());
        const std::int32_t data = set->resolution;
        SetListRowData(kResolutionPopup, row, sizeof data, &data);
        if (set->resolution == static_cast<std::int16_t>(S().resolution)) selected = row;
        row++;
    }
    if (selected < 0 && row > 0) {
        selected = 0;
        S().resolution = static_cast<std::uint16_t>(sets.front()->resolution);
    }
    SelectListRow(kResolutionPopup, selected);
}

// ---- Output pane: the plates list ---------------------------------------------------------

// Columns of the plates list.
constexpr std::int32_t kColumnPrint = 0, kColumnPlate = 1, kColumnHalftone = 2, kColumnFrequency = 3, kColumnAngle = 4,
                       kColumnFunction = 5;
constexpr std::int32_t kColumnHeaders[] = {kPrintHeader, kPlateHeader, kHalftoneHeader, kFrequencyHeader, kAngleHeader,
                                           kFunctionHeader};
constexpr std::int32_t kColumnCells[] = {kPrintCells, 0, kHalftoneCells, kFrequencyCells, kAngleCells, kFunctionCells};
constexpr std::int16_t kPrintStateRows = 4044, kInkRows = 4045, kScreenModeRows = 4046, kFunctionRows = 4047;
constexpr std::int16_t kTextNotApplicable = 34, kTextProcessCyan = 59, kTextPrinter = 63, kTextFrequencyPrompt = 64,
                       kTextLpi = 65, kTextAnglePrompt = 66, kTextProcessMark = 67;
constexpr std::int16_t kPrintYesIcon = 8582, kPrintNotApplicableIcon = 8585;
constexpr const char* kUserValueMark = "*";
constexpr std::int16_t kMaskAll = kPlateSetHalftone | kPlateSetFrequency | kPlateSetAngle | kPlateSetFunction |
                                  kPlateSetPrintState;
constexpr std::uint8_t kStateYes = 0, kStateNo = 1, kStateNotApplicable = 2;
constexpr std::uint8_t kModeDefault = 0, kModePrinter = 1, kModeUser = 2;
constexpr Fixed kLeastAngle = -360 << 16, kMostAngle = 360 << 16;
constexpr std::int32_t kValuePrecision = 27;

// The texts of the dot functions (the full Function rows) and of the inks,
// kept when the pop-ups are filled.
std::vector<std::string> gFunctionNames;
std::vector<std::string> gInkLetters;
// The last click on a Print cell: the second on the same cell soon after is a double click.
struct PrintCellClick {
    std::int32_t row = -1;
    std::uint32_t time = 0;
} gPrintClick;

// The header buttons' widths in the template: the columns' own widths. The
// list gives the last shown column the rest of its width, header included,
// so the widths are put back before the columns are laid out again.
std::int32_t gHeaderWidths[6] = {};

std::int16_t PlateSet() { return Separations() ? 1 : 0; }
bool CompositeWithoutColour() { return !Separations() && !(S().blockFlags & kBlockCompositeColour); }

// A spot plate: a further plate after the process model's plates.
bool SpotPlate(std::int16_t plate) {
    return plate >= 4 && NextPlate(static_cast<std::int16_t>(plate - 1), 0, 2, nullptr) != plate;
}

PlateRecord ReadPlate(std::int16_t plate) {
    PlateRecord record{};
    PlateScreenSettings(plate, kPlateGetEffective, PlateSet(), &record);
    return record;
}

std::int16_t RowPlate(std::int32_t row) {
    std::int16_t plate = -1;
    std::int32_t length = 0;
    if (GetListRowData(kPlates, row, sizeof plate, &plate, &length) != kFrameworkOk || length != sizeof plate) return -1;
    return plate;
}

std::vector<std::int32_t> SelectedPlateRows() {
    std::vector<std::int32_t> rows;
    std::int32_t row = -1;
    while (GetNextSelectedRow(kPlates, row, &row) == kFrameworkOk && row >= 0) rows.push_back(row);
    return rows;
}

// The pop-up row of a stored mode or function: the "Printer" row is missing
// with separations; -1 for a value no row shows.
std::int32_t RowOfMode(std::uint8_t mode) {
    if (!Separations()) return mode;
    if (mode == kModePrinter) return -1;
    return mode == 0 ? 0 : mode - 1;
}
std::uint8_t ModeOfRow(std::int32_t row) {
    return static_cast<std::uint8_t>(Separations() && row >= 1 ? row + 1 : row);
}

std::string ValueText(std::int16_t unit, Fixed value) {
    char text[kMeasurementTextSize] = {};
    MeasurementToText(unit, value, text);
    return text;
}

CellList IconCell(std::int16_t icon) {
    CellList cells = kNoHandle;
    if (NewControlList(&cells) != kFrameworkOk) return kNoHandle;
    if (icon != 0) {
        // The marks are the program's own, whatever file is current.
        const std::int16_t current = GetCurrentResourceFile();
        SetCurrentResourceFile(GetProgramResourceFile());
        if (Handle image = LoadIconGroupImage(icon); image != kNoHandle) AddIconHandleCell(cells, kPositionLast, 0, image, 16, 16);
        SetCurrentResourceFile(current);
    }
    return cells;
}

}  // namespace

void GetScreenInkLetter(std::int16_t ink, char* out) {
    out[0] = 0;
    if (ink >= 0 && ink < static_cast<std::int16_t>(gInkLetters.size()))
        std::strncpy(out, gInkLetters[static_cast<std::size_t>(ink)].c_str(), 7);
    out[7] = 0;
}

namespace {

std::string InkLetter(std::int16_t ink) {
    char letter[8] = {};
    GetScreenInkLetter(ink, letter);
    return letter;
}

// The function's text: its row of the full Function rows ("Default" for 0).
std::string FunctionText(std::uint8_t function) {
    return function < gFunctionNames.size() ? gFunctionNames[function] : std::string();
}

void FillCellPopup(std::int32_t popup, std::int16_t menuId, bool dropPrinter) {
    FillRows(popup, menuId);
    if (dropPrinter) DeleteListRow(popup, kModePrinter);
}

}  // namespace

void FillPlateCellPopups() {
    const bool separations = Separations();
    FillCellPopup(kPrintCells, kPrintStateRows, false);
    FillCellPopup(kHalftoneCells, kInkRows, false);
    FillCellPopup(kFrequencyCells, kScreenModeRows, separations);
    FillCellPopup(kAngleCells, kScreenModeRows, separations);
    FillCellPopup(kFunctionCells, kFunctionRows, separations);
    // The inks' letters and the functions' texts, whatever rows are shown.
    gInkLetters.clear();
    std::int32_t count = 0;
    GetListRowCount(kHalftoneCells, &count);
    for (std::int32_t row = 0; row < count; row++) {
        char text[32] = {};
        GetListRowText(kHalftoneCells, row, sizeof text, text, nullptr);
        gInkLetters.emplace_back(text);
    }
    gFunctionNames.clear();
    if (sys::MenuHandle menu = LoadMenuResource(kFunctionRows)) {
        const sys::MenuHandle rows = sys::GetSubMenu(menu, 0) ? sys::GetSubMenu(menu, 0) : menu;
        for (int i = 0; i < sys::GetMenuItemCount(rows); i++)
            gFunctionNames.push_back(sys::GetMenuString(rows, static_cast<std::uint32_t>(i), sys::kMenuByPosition));
        sys::DestroyMenu(menu);
    }
}

void UpdatePlateRow(std::int16_t plate, std::int16_t mask, const PlateRecord* values, bool insert, std::int32_t row) {
    if (CompositeWithoutColour()) plate = 3;
    const std::int16_t set = PlateSet();
    if (values) {
        PlateRecord written = *values;
        PlateScreenSettings(plate, mask, set, &written);
    }
    if (insert) {
        if (InsertListRow(kPlates, kPositionLast, &row) != kFrameworkOk) return;
        SetListRowData(kPlates, row, sizeof plate, &plate);
        std::string name;
        if (plate < 4) {
            name = GetIndexedString(kPrintTexts, static_cast<std::int16_t>(kTextProcessCyan + plate));
        } else {
            char text[256] = {};
            const PlateRecord p = ReadPlate(plate);
            if (CurrentDocument) GetColorName(CurrentDocument->colorList, static_cast<ColorId>(p.colour), 0, sizeof text, text);
            name = text;
        }
        SetListColumnText(kPlates, row, kColumnPlate, -1, name.c_str());
        mask = kMaskAll;
    }
    if (mask & kPlateSetHalftone) mask |= kPlateSetFrequency | kPlateSetAngle | kPlateSetFunction;
    const PlateRecord p = ReadPlate(plate);
    const bool spot = SpotPlate(plate);
    if (mask & kPlateSetHalftone)
        SetListColumnText(kPlates, row, kColumnHalftone, -1,
                          spot ? InkLetter(p.halftone).c_str() : GetIndexedString(kPrintTexts, kTextProcessMark).c_str());
    const std::uint32_t halftoning = Halftoning();
    auto screenText = [&](std::uint8_t mode, std::int16_t unit, Fixed value) {
        if (halftoning == 1) return GetIndexedString(kPrintTexts, kTextPrinter);
        if (halftoning != 0) return GetIndexedString(kPrintTexts, kTextNotApplicable);
        if (mode == kModePrinter) return GetIndexedString(kPrintTexts, kTextPrinter);
        if (spot && mode == kModeDefault) return InkLetter(p.halftone);
        return ValueText(unit, value) + (mode == kModeUser ? kUserValueMark : "");
    };
    if (mask & kPlateSetFrequency)
        SetListColumnText(kPlates, row, kColumnFrequency, -1, screenText(p.frequencySet, kUnitNumber, p.frequency).c_str());
    if (mask & kPlateSetAngle)
        SetListColumnText(kPlates, row, kColumnAngle, -1, screenText(p.angleSet, kUnitDegrees, p.angle).c_str());
    if (mask & kPlateSetFunction) {
        std::string text;
        if (halftoning == 1) text = GetIndexedString(kPrintTexts, kTextPrinter);
        else if (halftoning != 0) text = GetIndexedString(kPrintTexts, kTextNotApplicable);
        else if (spot && p.function == 0) text = InkLetter(p.halftone);
        else text = FunctionText(p.function);
        SetListColumnText(kPlates, row, kColumnFunction, -1, text.c_str());
    }
    if (mask & kPlateSetPrintState) {
        const std::int16_t icon = p.printState == kStateYes             ? kPrintYesIcon
                                  : p.printState == kStateNotApplicable ? kPrintNotApplicableIcon
                                                                        : 0;
        if (CellList cells = IconCell(icon); cells != kNoHandle) SetListColumnCellList(kPlates, row, kColumnPrint, cells);
    }
}

namespace {

void LayoutPlateColumns() {
    for (std::int32_t column = 0; column < 6; column++) {
        sys::Rect r{};
        if (gHeaderWidths[column] <= 0 || GetItemRectInWindow(kColumnHeaders[column], &r) != kFrameworkOk) continue;
        if (r.Width() != gHeaderWidths[column])
            SetControlBounds(kColumnHeaders[column], sys::Rect{r.left, r.top, r.left + gHeaderWidths[column], r.bottom}, false);
    }
    LayoutListColumns(kPlates);
}

}  // namespace

void UpdatePlateColumnStates() {
    // Each state set lays the columns out at once: from the template's widths.
    auto state = [](std::int32_t column, std::int16_t s) {
        LayoutPlateColumns();
        SetListColumnState(kPlates, column, s);
    };
    if (!PostScriptPrinter()) {
        for (std::int32_t column : {kColumnPrint, kColumnHalftone, kColumnFrequency, kColumnAngle, kColumnFunction})
            state(column, kControlHidden);
        LayoutPlateColumns();
        return;
    }
    bool any = false, applicable = false, spot = false;
    for (std::int32_t row : SelectedPlateRows()) {
        const std::int16_t plate = RowPlate(row);
        if (plate < 0) continue;
        any = true;
        if (ReadPlate(plate).printState != kStateNotApplicable) applicable = true;
        if (SpotPlate(plate)) spot = true;
    }
    const bool separations = Separations();
    if (!separations || EditingPrintStyle()) state(kColumnPrint, kControlHidden);
    else state(kColumnPrint, applicable ? kControlEnabled : kControlDisabled);
    if (Halftoning() == 0) {
        if (!separations) state(kColumnHalftone, kControlHidden);
        else state(kColumnHalftone, spot ? kControlEnabled : kControlDisabled);
        for (std::int32_t column : {kColumnFrequency, kColumnAngle, kColumnFunction})
            state(column, any ? kControlEnabled : kControlDisabled);
    } else {
        for (std::int32_t column : {kColumnHalftone, kColumnFrequency, kColumnAngle, kColumnFunction})
            state(column, kControlHidden);
    }
    LayoutPlateColumns();
}

void RebuildPlateList(bool rebuild, bool resetProcess, bool resetSpots) {
    SelectListRow(kPlates, -1);
    SetListRedraw(kPlates, false);
    if (rebuild) DeleteAllListRows(kPlates);
    if (resetProcess) ResetPlateScreens(3);
    if (resetSpots) ResetPlateScreens(4);
    UpdatePlateColumnStates();
    if (!PostScriptPrinter()) {
        Enable(kPlates, false);
    } else if (!rebuild) {
        std::int32_t count = 0;
        GetListRowCount(kPlates, &count);
        for (std::int32_t row = 0; row < count; row++)
            if (const std::int16_t plate = RowPlate(row); plate >= 0) UpdatePlateRow(plate, kMaskAll, nullptr, false, row);
    } else {
        Enable(kPlates, true);
        if (CompositeWithoutColour()) {
            UpdatePlateRow(3, kMaskAll, nullptr, true, -1);
        } else {
            const std::int16_t mode = !Separations() ? 0 : (S().jobFlags & kJobModelPlates) ? 2 : 1;
            for (std::int16_t plate = NextPlate(-1, 0, mode, nullptr); plate >= 0; plate = NextPlate(plate, 0, mode, nullptr))
                UpdatePlateRow(plate, kMaskAll, nullptr, true, -1);
        }
    }
    SetListRedraw(kPlates, true);
    InvalidateControl(kPlates, true);
}

void PresetPlateColumnPopup(std::int32_t column) {
    const std::int32_t popup = column >= 0 && column < 6 ? kColumnCells[column] : 0;
    if (popup == 0) return;
    std::int32_t shared = -2;  // -2 none seen yet, -1 they differ
    for (std::int32_t row : SelectedPlateRows()) {
        const std::int16_t plate = RowPlate(row);
        if (plate < 0) continue;
        const PlateRecord p = ReadPlate(plate);
        std::int32_t value;
        switch (column) {
            case kColumnPrint: value = p.printState == kStateNotApplicable ? -1 : p.printState; break;
            case kColumnHalftone:
                if (!SpotPlate(plate)) continue;
                value = p.halftone;
                break;
            case kColumnFrequency: value = RowOfMode(p.frequencySet); break;
            case kColumnAngle: value = RowOfMode(p.angleSet); break;
            default: value = RowOfMode(p.function); break;
        }
        shared = shared == -2 ? value : (shared == value ? shared : -1);
    }
    SelectListRow(popup, shared >= 0 ? shared : -1);
}

namespace {

// The value the selected plates share for the "Other" dialog to start with:
// none when they differ or one of them follows the printer.
Fixed SharedScreenValue(bool angle) {
    Fixed shared = kNoDialogValue;
    bool first = true;
    for (std::int32_t row : SelectedPlateRows()) {
        const std::int16_t plate = RowPlate(row);
        if (plate < 0) continue;
        const PlateRecord p = ReadPlate(plate);
        if ((angle ? p.angleSet : p.frequencySet) == kModePrinter) return kNoDialogValue;
        const Fixed value = angle ? p.angle : p.frequency;
        if (first) shared = value;
        else if (shared != value) return kNoDialogValue;
        first = false;
    }
    return shared;
}

// Asks the value for "Other..."; false when cancelled.
bool AskScreenValue(bool angle, Fixed* value) {
    const std::string label = GetIndexedString(kPrintTexts, angle ? kTextAnglePrompt : kTextFrequencyPrompt);
    const std::string unit = angle ? std::string() : GetIndexedString(kPrintTexts, kTextLpi);
    ValueDialogRequest request{0,
                               angle ? static_cast<std::int16_t>(kUnitDegrees) : static_cast<std::int16_t>(kUnitNumber),
                               kValuePrecision,
                               0,
                               angle ? kLeastAngle : kLeastFrequency,
                               angle ? kMostAngle : kMostFrequency,
                               SharedScreenValue(angle),
                               label.c_str(),
                               angle ? nullptr : unit.c_str()};
    RunValueDialog(&request);
    if (request.value == kNoDialogValue) return false;
    *value = std::clamp(request.value, request.minimum, request.maximum);
    return true;
}

}  // namespace

void ApplyPlateColumnChoice(std::int32_t column, std::int32_t row) {
    if (row < 0) return;
    PlateRecord values{};
    std::int16_t mask = 0;
    switch (column) {
        case kColumnPrint:
            values.printState = row == 0 ? kStateYes : kStateNo;
            mask = kPlateSetPrintState;
            break;
        case kColumnHalftone:
            values.halftone = static_cast<std::uint8_t>(std::min(row, 3));
            mask = kPlateSetHalftone;
            break;
        case kColumnFrequency:
        case kColumnAngle: {
            const bool angle = column == kColumnAngle;
            const std::uint8_t mode = ModeOfRow(row);
            Fixed value = 0;
            if (mode == kModeUser && !AskScreenValue(angle, &value)) return;
            if (angle) {
                values.angleSet = mode;
                values.angle = value;
                mask = kPlateSetAngle;
            } else {
                values.frequencySet = mode;
                values.frequency = value;
                mask = kPlateSetFrequency;
            }
            break;
        }
        case kColumnFunction:
            values.function = ModeOfRow(row);
            mask = kPlateSetFunction;
            break;
        default: return;
    }
    SetListRedraw(kPlates, false);
    for (std::int32_t listRow : SelectedPlateRows()) {
        const std::int16_t plate = RowPlate(listRow);
        if (plate < 0) continue;
        // A plate another model replaces keeps its state; inks are the spot plates'.
        if (column == kColumnPrint && ReadPlate(plate).printState == kStateNotApplicable) continue;
        if (column == kColumnHalftone && !SpotPlate(plate)) continue;
        UpdatePlateRow(plate, mask, &values, false, listRow);
    }
    SetListRedraw(kPlates, true);
    InvalidateControl(kPlates, true);
    UpdatePlateColumnStates();
    NotifyPrintSettingsChanged();
}

namespace {

void OpenPlateColumnPopup(std::int32_t column, const sys::Point* at) {
    const std::int32_t popup = kColumnCells[column];
    if (popup == 0 || SelectedPlateRows().empty()) return;
    std::int16_t state = kControlHidden;
    GetControlState(kColumnHeaders[column], &state);
    if (state != kControlEnabled) return;
    PresetPlateColumnPopup(column);
    sys::Point point{};
    if (at) {
        point = *at;
    } else {
        sys::WindowHandle header = 0;
        if (GetControlWindow(kColumnHeaders[column], &header) != kFrameworkOk || !header) return;
        const sys::Rect r = sys::GetWindowRect(header);
        point = sys::Point{r.left, r.bottom};
    }
    std::int32_t chosen = -1;
    ShowPopupMenuControl(popup, point, &chosen);
}

// A double click on a Print cell flips the plate between Yes and No.
void FlipPrintState(std::int32_t row) {
    if (!Separations() || EditingPrintStyle()) return;
    const std::int16_t plate = RowPlate(row);
    if (plate < 0) return;
    const PlateRecord p = ReadPlate(plate);
    if (p.printState == kStateNotApplicable) return;
    PlateRecord values{};
    values.printState = p.printState == kStateYes ? kStateNo : kStateYes;
    UpdatePlateRow(plate, kPlateSetPrintState, &values, false, row);
    InvalidateControl(kPlates, true);
    NotifyPrintSettingsChanged();
}

void PlateCellClicked(const ListCellClick& click) {
    if (click.column == kColumnPrint) {
        const std::uint32_t now = sys::GetMessageTime();
        const bool twice = gPrintClick.row == click.row && now - gPrintClick.time <= sys::GetDoubleClickTime();
        gPrintClick = twice ? PrintCellClick{} : PrintCellClick{click.row, now};
        if (twice) FlipPrintState(click.row);
        return;
    }
    if (click.column < 0 || click.column >= 6 || kColumnCells[click.column] == 0) return;
    // The column's pop-up comes up under the cell clicked.
    sys::WindowHandle list = 0;
    sys::Rect cell{};
    if (GetControlWindow(kPlates, &list) != kFrameworkOk || !list ||
        GetListRowRect(kPlates, click.row, &cell) != kFrameworkOk)
        return;
    sys::Rect column{};
    GetListColumnRect(kPlates, click.column, &column);
    const sys::Point point = sys::ClientToScreen(list, sys::Point{column.left, cell.bottom});
    OpenPlateColumnPopup(click.column, &point);
}

bool PlatesItemHit(std::int32_t item, std::intptr_t data1, std::intptr_t data2) {
    if (item == kPlates) {
        if (data1 == kHitSelectionChanged) UpdatePlateColumnStates();
        else if (data1 == kHitCellClick && data2 != 0) PlateCellClicked(*reinterpret_cast<const ListCellClick*>(data2));
        return true;
    }
    for (std::int32_t column = 0; column < 6; column++) {
        if (item == kColumnHeaders[column]) {
            OpenPlateColumnPopup(column, nullptr);
            return true;
        }
        if (kColumnCells[column] != 0 && item == kColumnCells[column]) {
            if (data1 == kHitPopupMenuChoice) ApplyPlateColumnChoice(column, static_cast<std::int32_t>(data2));
            return true;
        }
    }
    return false;
}

void CreatePlatesList() {
    for (std::int32_t column = 0; column < 6; column++) {
        sys::Rect r{};
        gHeaderWidths[column] = GetItemRectInWindow(kColumnHeaders[column], &r) == kFrameworkOk ? r.Width() : 0;
    }
    CreateListControl(kPlates, kListMultipleSelection);
    for (std::int32_t header : kColumnHeaders) CreatePushButton(header, 0, 0);
    for (std::int32_t column = 0; column < 6; column++) {
        std::int32_t popup = kColumnCells[column];
        if (popup != 0) CreatePopupMenuControl(&popup, 0, nullptr);
        if (column == 0) {
            SetListColumnHeader(kPlates, 0, kColumnHeaders[0], popup);
        } else {
            std::int32_t made = 0;
            AddListColumn(kPlates, 0, kColumnHeaders[column], popup, nullptr, &made);
        }
    }
    LayoutListColumns(kPlates);
}

void RefreshOutputPane(std::uint32_t event, std::intptr_t data1) {
    if (event == kPrintEventPlatesChanged) {
        SyncJobPlateList(kSyncSpotPlates | kSyncModelPlates);
        RebuildPlateList(true, false, false);
        return;
    }
    const bool colourChanged = data1 != 0;
    const bool description = event == kPrintEventDescriptionChanged;
    // Settings that never had a resolution or frequency (a new default
    // style) take the description's.
    if (S().resolution == 0) S().resolution = S().descriptionResolution;
    if (S().frequency == 0) S().frequency = S().defaultFrequency;
    if (!description || (!Separations() && colourChanged)) FillPrintColorsPopup();
    // Separations print Conventional halftoning: the switch refills the
    // halftoning too, so that a Printer or named screen chosen before is
    // not kept under separations.
    const bool halftoningChanged = FillHalftoningPopup();
    if (event != kPrintEventSeparations) FillResolutionControls();
    FillFrequencyField(description, description);
    if (event != kPrintEventPrinterChanged && !description) FillPlateCellPopups();
    RebuildPlateList(!(description && !colourChanged), description,
                     description || event == kPrintEventStyleChosen);
    if (halftoningChanged) Tell(kPrintEventHalftoning);
}

void OutputItemHit(std::int32_t item, std::intptr_t data1, std::intptr_t data2) {
    if (gShowing) return;
    if (PlatesItemHit(item, data1, data2)) return;
    const std::int32_t row = Row(item);
    switch (item) {
        case kColors: {
            if (row < 0) return;
            const bool wasColour = (S().blockFlags & kBlockCompositeColour) != 0;
            if (Separations()) {
                SetFlag(kJobModelPlates, row == 1);
            } else {
                const bool colour = row == 2;
                S().blockFlags = colour ? S().blockFlags | kBlockCompositeColour : S().blockFlags & ~kBlockCompositeColour;
                if (!colour) SetFlag(kJobGreyConversion, row == 1);
            }
            if (Separations() || wasColour != ((S().blockFlags & kBlockCompositeColour) != 0))
                RebuildPlateList(true, false, false);
            break;
        }
        case kHalftoning: {
            if (row < 0) return;
            SetBits(kJobHalftoningMask, static_cast<std::uint32_t>(row < 2 ? row : 2) << kHalftoningShift);
            if (row >= 2) {
                DescriptionSettingsRecord description = LoadDescriptionSettings();
                char name[sizeof description.halftoneName] = {};
                GetListRowText(kHalftoning, row, sizeof name, name, nullptr);
                std::memcpy(description.halftoneName, name, sizeof name);
                StoreDescriptionSettings(description);
            }
            FillFrequencyField(false);
            RebuildPlateList(false, false, false);
            Tell(kPrintEventHalftoning);
            break;
        }
        case kResolutionPopup: {
            if (row < 0) return;
            std::int32_t dpi = 0, length = 0;
            GetListRowData(kResolutionPopup, row, sizeof dpi, &dpi, &length);
            if (dpi <= 0 || dpi == S().resolution) return;
            S().resolution = static_cast<std::uint16_t>(dpi);
            FillFrequencyField(true);
            RebuildPlateList(false, true, true);
            break;
        }
        default: return;
    }
    NotifyPrintSettingsChanged();
}

void OutputFieldChanged(std::int32_t item) {
    if (gShowing || (item != kResolutionField && item != kFrequency)) return;
    std::int32_t value = 0, row = -1;
    std::int16_t invalid = 0;
    if (ReadComboFieldValue(item, nullptr, &value, &invalid, &row) != kFrameworkOk || invalid) return;
    if (item == kResolutionField) {
        if (value <= 0 || value == S().resolution) return;
        S().resolution = static_cast<std::uint16_t>(value);
        FillFrequencyField(true);
    } else {
        if (value == S().frequency) return;
        S().frequency = value;
    }
    // A new resolution or frequency gives every plate the new default screens.
    RebuildPlateList(false, true, true);
    NotifyPrintSettingsChanged();
}

bool IsRefresh(std::uint32_t event) {
    return event == kEventInitialise || event == kPrintEventPrinterChanged || event == kPrintEventStyleChosen ||
           event == kPrintEventCopiesChanged || event == kPrintEventPrinterSettings;
}

}  // namespace

bool EditingPrintStyle() {
    const PrintSettingsRecord* settings = PrintSettings();
    return settings != nullptr && (settings->jobOptions & kOptionCollateSingleCopy) != 0;
}

void NotifyPrintSettingsChanged() {
    if (!EditingPrintStyle()) Tell(kPrintEventUserChange);
}

void PrintDocumentPaneProc(DialogEventRecord* event) {
    event->result = kEventHandled;
    if (event->event == kEventTemplateQuery) {
        reinterpret_cast<TemplateQueryAnswer*>(event->data1)->templateId = kPrintDocumentPaneTemplate;
        return;
    }
    if (PrintSettings() == nullptr) {
        event->result = kEventNotHandled;
        return;
    }
    switch (event->event) {
        case kEventCreateControls:
            for (std::int32_t item : {kSeparations, kBlankPages, kSpreads, kThumbnails, kCollate, kBackToFront,
                                      kAbsoluteOverlap})
                CreateCheckBox(item, 0);
            CreatePopupControl(kSequence, kSequence - 1, 0, nullptr);
            CreatePopupControl(kRegistration, kRegistration - 1, 0, nullptr);
            CreatePopupControl(kTiling, kTiling - 1, 0, nullptr);
            CreateEditField(kBleed, 0, 0, kUnitDocument, 0, kMostBleed, 0);
            CreateEditField(kOverlap, 0, 0, kUnitDocument, 0, kMostBleed, 0);
            return;
        case kEventInitialise:
            FillRows(kSequence, kSequenceRows);
            FillRows(kRegistration, kRegistrationRows);
            FillRows(kTiling, kTilingRows);
            RefreshDocumentPane(kEventInitialise);
            return;
        case kEventItemHit: DocumentItemHit(event->item); return;
        case kEventItemChanged:
        case kEventFieldLeft: DocumentFieldChanged(event->item); return;
        default:
            if (IsRefresh(event->event)) RefreshDocumentPane(event->event);
            else event->result = kEventNotHandled;
            return;
    }
}

void PrintSetupPaneProc(DialogEventRecord* event) {
    event->result = kEventHandled;
    if (event->event == kEventTemplateQuery) {
        reinterpret_cast<TemplateQueryAnswer*>(event->data1)->templateId = kPrintSetupPaneTemplate;
        return;
    }
    if (PrintSettings() == nullptr) {
        event->result = kEventNotHandled;
        return;
    }
    switch (event->event) {
        case kEventCreateControls: {
            CreatePopupControl(kDescriptionPopup, kDescriptionPopup - 1, 0, nullptr);
            CreatePopupControl(kPaperSize, kPaperSize - 1, 0, nullptr);
            CreatePopupControl(kPositioning, kPositioning - 1, 0, nullptr);
            CreateEditField(kPaperWidth, 0, 0, kUnitDocument, kLeastPaper, kMostPaper, 0);
            Fixed most = S().maxMediaHeight != 0 ? static_cast<Fixed>(S().maxMediaHeight * 0x10000) : kMostPaper;
            CreateComboField(0, 0, 0, kUnitDocument, kLeastPaper, most, 0, kPaperHeight, kPaperHeight - 1, 0, nullptr);
            CreateEditField(kScale, 0, 0, kUnitPercent, kLeastScale, kMostScale, 0);
            CreateEditField(kPaperOffset, 0, 0, kUnitDocument, 0, kMostPaper, 0);
            CreateEditField(kPageGap, 0, 0, kUnitDocument, 0, kMostGap, 0);
            CreateCheckBox(kFit, 0);
            CreateRadioGroup(kPortrait, kLandscape, 0);
            return;
        }
        case kEventInitialise:
            FillRows(kPositioning, kPositioningRows);
            AddComboFieldRow(kPaperHeight, GetIndexedString(kPrintTexts, kTextAutomatic).c_str(), 0);
            RefreshSetupPane(kEventInitialise);
            return;
        case kEventItemHit: SetupItemHit(event->item); return;
        case kEventItemChanged:
        case kEventFieldLeft: SetupFieldChanged(event->item); return;
        case kPrintEventSpreads:
        case kPrintEventThumbnails:
        case kPrintEventTiling:
        case kPrintEventRegistration:
        case kPrintEventBleed:
            UpdateScaleField();
            UpdatePagePositioning();
            return;
        default:
            if (IsRefresh(event->event)) RefreshSetupPane(event->event);
            else event->result = kEventNotHandled;
            return;
    }
}

void PrintOutputPaneProc(DialogEventRecord* event) {
    event->result = kEventHandled;
    if (event->event == kEventTemplateQuery) {
        reinterpret_cast<TemplateQueryAnswer*>(event->data1)->templateId = kPrintOutputPaneTemplate;
        return;
    }
    if (PrintSettings() == nullptr) {
        event->result = kEventNotHandled;
        return;
    }
    switch (event->event) {
        case kEventCreateControls:
            CreatePopupControl(kColors, kColorsLabel, 0, nullptr);
            CreatePopupControl(kHalftoning, kHalftoning - 1, 0, nullptr);
            CreatePopupControl(kResolutionPopup, kResolutionLabel, 0, nullptr);
            CreateComboField(0, 0, 0, kUnitInteger, 72, 5000, 0, kResolutionField, kResolutionFieldLabel, 0, nullptr);
            CreateComboField(0, 0, 0, kUnitNumber, kLeastFrequency, kMostFrequency, 0, kFrequency, kFrequencyLabel, 0,
                             nullptr);
            CreatePlatesList();
            return;
        case kEventInitialise: {
            char label[64] = {};
            GetDialogItemText(kResolutionLabel, label, sizeof label);
            SetControlText(kResolutionFieldLabel, label);
            RefreshOutputPane(kEventInitialise, 0);
            return;
        }
        case kEventItemHit: OutputItemHit(event->item, event->data1, event->data2); return;
        case kEventItemChanged:
        case kEventFieldLeft: OutputFieldChanged(event->item); return;
        case kPrintEventDescriptionChanged:
        case kPrintEventSeparations: RefreshOutputPane(event->event, event->data1); return;
        case kPrintEventPlatesChanged:
            if (event->data1 != 0 && event->data2 != 0) RefreshOutputPane(event->event, 0);
            return;
        // Another printer of the same kind leaves the output as it was.
        case kPrintEventPrinterChanged:
            if (event->data1 != 0) RefreshOutputPane(event->event, 0);
            return;
        case kPrintEventStyleChosen: RefreshOutputPane(event->event, 0); return;
        default: event->result = kEventNotHandled; return;
    }
}

void PrintOptionsPaneProc(DialogEventRecord* event) {
    event->result = kEventHandled;
    if (event->event == kEventTemplateQuery) {
        reinterpret_cast<TemplateQueryAnswer*>(event->data1)->templateId = kPrintOptionsPaneTemplate;
        return;
    }
    if (PrintSettings() == nullptr) {
        event->result = kEventNotHandled;
        return;
    }
    switch (event->event) {
        case kEventCreateControls:
            for (std::int32_t item : {kErrorHandler, kPrepress, kNegative, kOverprintBlack, kFullResolution})
                CreateCheckBox(item, 0);
            CreatePopupControl(kPageFlip, kPageFlip - 1, 0, nullptr);
            CreatePopupControl(kPictureOutput, kPictureOutput - 1, 0, nullptr);
            CreatePopupControl(kDataFormat, kDataFormat - 1, 0, nullptr);
            CreatePopupControl(kOpi, kOpi - 1, 0, nullptr);
            return;
        case kEventInitialise:
            FillRows(kPageFlip, kFlipRows);
            FillRows(kPictureOutput, kPictureOutputRows);
            FillRows(kDataFormat, kDataRows);
            FillRows(kOpi, kOpiRows);
            RefreshOptionsPane(kEventInitialise);
            return;
        case kEventItemHit: OptionsItemHit(event->item); return;
        case kPrintEventHalftoning: ShowOptionsValues(); return;
        default:
            if (IsRefresh(event->event)) RefreshOptionsPane(event->event);
            else event->result = kEventNotHandled;
            return;
    }
}
