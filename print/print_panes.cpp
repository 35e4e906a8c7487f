#include "print/print_panes.h"

#include <cstring>

#include "colour/print_settings.h"
#include "platform/fixed.h"
#include "platform/measurement.h"
#include "platform/menus.h"
#include "system/menu/menu.h"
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
    for (int i = 0; i < sys::GetMenuItemCount(rows); i++)
        InsertListRowWithText(item, kPositionLast, -1, sys::GetMenuString(rows, static_cast<std::uint32_t>(i), sys::kMenuByPosition).c_str());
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
