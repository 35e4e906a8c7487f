#include "print/print_dialog.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "callbacks/callback_registry.h"
#include "colour/print_settings.h"
#include "model/document.h"
#include "model/print_style_records.h"
#include "model/spread.h"
#include "platform/measurement.h"
#include "platform/resource_manager.h"
#include "print/description_table.h"
#include "print/print_job.h"
#include "print/print_panes.h"
#include "print/print_preview.h"
#include "print/print_styles.h"
#include "print/printer_description.h"
#include "print/printer_setup.h"
#include "system/window/window.h"
#include "ui/application_preferences.h"
#include "ui/control_handlers.h"
#include "ui/event_polling.h"
#include "ui/framework_errors.h"
#include "ui/list_control.h"
#include "ui/pending_error.h"
#include "ui/tab_control.h"

namespace {

// Items of template 402.
constexpr std::int32_t kPrint = 1, kStylePopup = 4, kStyleLabel = 3, kCopies = 6, kPages = 8, kPagesLabel = 7,
                       kSeparators = 10, kTabs = 11, kCapture = 12, kPrinterLabel = 13, kPrinterPopup = 14,
                       kProperties = 15;
// Items of template 415.
constexpr std::int32_t kThroughField = 5, kListField = 7;

constexpr std::int16_t kPrintTexts = 519;
constexpr std::int16_t kTextDocument = 16;
constexpr std::int16_t kTextAllPages = 58;
constexpr const char* kModifiedMark = "* ";
// Job options the accepted dialog sets: the printer's changes kept and the job to run.
constexpr std::uint32_t kAcceptedOptions = kOptionDetailedStatus | kOptionKeepPrinterChanges | kOptionPrintChosen;

struct PrintDialogState {
    Handle styles = kNoHandle;  // a copy of PJOB 1
    bool editLevel = false;
    std::int32_t markedRow = -1;  // the style row shown with "* "
    std::uint32_t windowId = 0;
    bool accepted = false;
    std::int32_t firstPane = 0;  // the pane shown when the dialog opens
};
PrintDialogState gPrint;

// The separators the Edit Range Separators dialog works on.
char gThrough = '-', gList = ',';

PrintSettingsRecord& S() { return *PrintSettings(); }

bool PostScriptPrinter() { return (S().printerFlags & kPrinterPostScript) != 0; }

std::string FieldText(std::int32_t item) {
    char text[256] = {};
    GetDialogItemText(item, text, sizeof text);
    return text;
}

std::string RowText(std::int32_t item, std::int32_t row) {
    char text[kPrintStyleNameSize + 4] = {};
    GetListRowText(item, row, sizeof text, text, nullptr);
    return text;
}

std::int32_t RowData(std::int32_t item, std::int32_t row) {
    std::int32_t data = -1, length = 0;
    GetListRowData(item, row, sizeof data, &data, &length);
    return data;
}

// The "* " prefix of a style row, on or off.
void MarkStyleRowModified(std::int32_t row, bool on) {
    if (row <= 0) return;
    std::string text = RowText(kStylePopup, row);
    const bool marked = text.rfind(kModifiedMark, 0) == 0;
    if (on && !marked) text = kModifiedMark + text;
    else if (!on && marked) text = text.substr(2);
    else return;
    SetListRowText(kStylePopup, row, -1, text.c_str());
}

std::int32_t SelectedRow(std::int32_t item) {
    std::int32_t row = -1;
    GetListSelection(item, &row);
    return row;
}

void TellPanes(std::uint32_t event, std::intptr_t data1 = 0, std::intptr_t data2 = 0) {
    std::int32_t answer = 0;
    SendEventToTabPages(kTabs, kAllTabPages, event, 0, data1, data2, &answer);
}

void DropStyle() {
    MarkStyleRowModified(gPrint.markedRow, false);
    gPrint.markedRow = -1;
    S().styleIndex = kNoPrintStyle;
    S().blockFlags &= ~static_cast<std::uint32_t>(kPrintStyleFollowed);
    SelectListRow(kStylePopup, 0);
}

void FillStylePopup() {
    DeleteAllListRows(kStylePopup);
    InsertListRowWithText(kStylePopup, kPositionLast, -1, GetIndexedString(kPrintTexts, kTextDocument).c_str());
    const std::int32_t none = -1;
    SetListRowData(kStylePopup, 0, sizeof none, &none);
    if (!PostScriptPrinter()) {
        S().styleIndex = kNoPrintStyle;
        S().blockFlags &= ~static_cast<std::uint32_t>(kPrintStyleFollowed);
    }
    std::int32_t selected = 0, row = 1;
    for (std::int32_t i = 0; i < CountPrintStyles(gPrint.styles); i++) {
        const PrintStyleRecord* style = GetPrintStyle(gPrint.styles, i);
        // The default style is the document's own settings: it is not offered.
        if (style->settings.firstWord & kPrintStyleDefault) continue;
        InsertListRowWithText(kStylePopup, kPositionLast, -1, PrintStyleName(*style).c_str());
        SetListRowData(kStylePopup, row, sizeof i, &i);
        if (i == S().styleIndex) selected = row;
        row++;
    }
    SelectListRow(kStylePopup, selected);
    if (selected > 0 && (S().blockFlags & kPrintStyleFollowed)) {
        MarkStyleRowModified(selected, true);
        gPrint.markedRow = selected;
    }
    SetControlState(kStylePopup, PostScriptPrinter() ? kControlEnabled : kControlDisabled);
}

void StyleChosen() {
    MarkStyleRowModified(gPrint.markedRow, false);
    gPrint.markedRow = -1;
    S().blockFlags &= ~static_cast<std::uint32_t>(kPrintStyleFollowed);
    const std::int32_t row = SelectedRow(kStylePopup);
    if (row <= 0) {
        S().styleIndex = kNoPrintStyle;
        return;
    }
    const std::int32_t index = RowData(kStylePopup, row);
    const PrintStyleRecord* style = GetPrintStyle(gPrint.styles, index);
    if (style == nullptr || index == S().styleIndex) return;
    const PrintStyleSettings block = style->settings;
    std::memcpy(&S(), &block, sizeof block);
    S().styleIndex = static_cast<std::uint16_t>(index);
    S().blockFlags &= ~static_cast<std::uint32_t>(kPrintStyleDefault | kPrintStyleFollowed);
    SelectPrinterDescription(S().descriptionName);
    TellPanes(kPrintEventStyleChosen);
}

void UserChanged() {
    const std::int32_t row = SelectedRow(kStylePopup);
    if (row <= 0 || gPrint.markedRow == row) return;
    MarkStyleRowModified(row, true);
    gPrint.markedRow = row;
    S().blockFlags |= kPrintStyleFollowed;
}

void CopiesChanged() {
    std::int32_t value = 0;
    std::int16_t invalid = 0;
    ReadFieldValue(kCopies, nullptr, &value, &invalid);
    S().copies = static_cast<std::int16_t>(invalid || value < 1 || value > 999 ? -1 : value);
    TellPanes(kPrintEventCopiesChanged);
}

void PrinterChosen() {
    bool changed = false, kindChanged = false;
    SelectPrinterFromPopup(kPrinterPopup, &changed, &kindChanged);
    if (!changed) return;
    std::int32_t answer = 0;
    SendDialogEvent(gPrint.windowId, kPrintEventPrinterChanged, 0, kindChanged ? 1 : 0, 0, &answer);
}

void RunSeparatorsDialog() {
    const char oldThrough = S().rangeThrough, oldList = S().rangeList;
    gThrough = oldThrough;
    gList = oldList;
    std::uint32_t id = 0;
    OpenDialogFromCallback(EditRangeSeparatorsProc, 0, &id);
    if (S().rangeThrough == oldThrough && S().rangeList == oldList) return;
    const std::string text = ReplaceRangeSeparators(FieldText(kPages), oldThrough, S().rangeThrough, oldList,
                                                    S().rangeList);
    SetComboFieldValue(kPages, text.c_str(), 0, -1);
}

// The pages field: no list for "All"; 0 or the message posted on the field.
std::int16_t ParsePageRangeField(Handle* out) {
    if (out) *out = kNoHandle;
    char text[256] = {};
    std::int32_t value = 0, row = -1;
    std::int16_t invalid = 0;
    ReadComboFieldValue(kPages, text, &value, &invalid, &row);
    if (row == 0) return 0;
    const std::int16_t error = ParsePagesText(text, S().rangeThrough, S().rangeList, out);
    if (error != 0) PostPendingError(error, static_cast<std::int16_t>(kPages));
    return error;
}

void Opened(std::uint32_t windowId) {
    const std::int32_t firstPane = gPrint.firstPane;
    gPrint = PrintDialogState{};
    gPrint.windowId = windowId;
    gPrint.firstPane = firstPane;
    // The printer's own changes (Properties) refresh the dialog and its panes.
    SetPrintDialogPanes(windowId, kTabs);
    gPrint.editLevel = BeginDescriptionEdit() >= 0;
    gPrint.styles = LoadPrintStyleList();
    if (CurrentDocument && CurrentDocument->printSettings != kNoHandle &&
        GetHandleSize(CurrentDocument->printSettings) >= kPrintSettingsBlockSize)
        std::memcpy(&S(), DerefHandle(CurrentDocument->printSettings), kPrintSettingsBlockSize);
    if (!PostScriptPrinter() && S().driverScale != 0) S().scale = S().driverScale;
    // The orientation shown is the printer's; accepting gives it the one chosen.
    S().jobFlags = (S().jobFlags & ~kJobPortrait) | ((S().printerState & kStatePortrait) ? kJobPortrait : 0);
    SyncDescriptionName(0);
    SelectPrinterDescription(S().descriptionName);
    // The Output pane edits the job's plates: the document's spot colours
    // and the plates of its process model.
    NewJobPlates();
    if (PostScriptPrinter() && (S().jobFlags & kJobFitInPrintArea) && CurrentDocument) {
        // The document's page fitted into the printable area.
        const DocumentSettings& d = CurrentDocument->settings;
        S().scale = ComputeFitScale(d.pageSize[0] >> 16, d.pageSize[1] >> 16);
    }
    // The separators are the ones the dialog used last.
    if (const ApplicationPreferences* prefs = GetApplicationPreferences(); prefs && prefs->rangeThrough != 0 &&
                                                                          prefs->rangeList != 0) {
        S().rangeThrough = prefs->rangeThrough;
        S().rangeList = prefs->rangeList;
    }
    if (S().rangeThrough == 0) S().rangeThrough = '-';
    if (S().rangeList == 0) S().rangeList = ',';
}

void Initialise() {
    MoveCurrentWindowToStoredPlace(kPrintDialogTemplate);
    FillPrinterPopup(kPrinterPopup);
    FillStylePopup();
    AddComboFieldRow(kPages, GetIndexedString(kPrintTexts, kTextAllPages).c_str(), 0);
    SetComboFieldValue(kPages, nullptr, 0, 0);
    // Master pages print as the master spread shown: no range to give.
    const bool masters = CurrentDocument && CurrentDocument->masterView != 0;
    bool taken = false;
    if (!masters && IsCallbackSubscribed(kCallbackPrintRangeQuery) != 0) {
        PrintRangeQueryRecord query{kCallbackPrintRangeQuery, 0, GetLastPageNumber(), 0, 0};
        DispatchModuleCallback(kTargetEveryone, kCallbackPrintRangeQuery, &query);
        taken = query.taken != 0;
    }
    SetControlState(kSeparators, masters || taken ? kControlDisabled : kControlEnabled);
    AddTabPage(kTabs, PrintDocumentPaneProc, kPositionLast, kPrintDocumentPaneTemplate, 0);
    AddTabPage(kTabs, PrintSetupPaneProc, kPositionLast, kPrintSetupPaneTemplate, 0);
    AddTabPage(kTabs, PrintOutputPaneProc, kPositionLast, kPrintOutputPaneTemplate, 0);
    AddTabPage(kTabs, PrintOptionsPaneProc, kPositionLast, kPrintOptionsPaneTemplate, 0);
    AddTabPage(kTabs, PrintPreviewPaneProc, kPositionLast, kPrintPreviewPaneTemplate, 0);
    if (IsCallbackSubscribed(kCallbackPrintDialogPanes) != 0) {
        PrintDialogPanesRecord panes{kCallbackPrintDialogPanes, 0, kTabs};
        DispatchModuleCallback(kTargetEveryone, kCallbackPrintDialogPanes, &panes);
    }
    std::int32_t pages = 0;
    GetTabPageCount(kTabs, &pages);
    for (std::int32_t page = pages; page-- > 0;) SelectTabPage(kTabs, page);
    if (gPrint.firstPane > 0 && gPrint.firstPane < pages) SelectTabPage(kTabs, gPrint.firstPane);
    SetFieldValue(kCopies, nullptr, S().copies > 0 ? S().copies : 1);
    SetControlFocus(kCopies, 0);
    SelectFieldText(kCopies, 0, -1);
}

void Accepted() {
    SyncDescriptionName(1);
    S().printerState = (S().jobFlags & kJobPortrait) ? S().printerState | kStatePortrait
                                                      : S().printerState & ~kStatePortrait;
    if (CurrentDocument && CurrentDocument->printSettings != kNoHandle &&
        GetHandleSize(CurrentDocument->printSettings) >= kPrintSettingsBlockSize)
        std::memcpy(DerefHandle(CurrentDocument->printSettings), &S(), kPrintSettingsBlockSize);
    std::int32_t copies = 0;
    std::int16_t invalid = 0;
    ReadFieldValue(kCopies, nullptr, &copies, &invalid);
    if (!invalid && copies >= 1) S().copies = static_cast<std::int16_t>(copies);
    if (ApplicationPreferences* prefs = GetApplicationPreferences()) {
        prefs->rangeThrough = S().rangeThrough;
        prefs->rangeList = S().rangeList;
    }
    Handle ranges = kNoHandle;
    const SpreadRecord* master =
        CurrentDocument && CurrentDocument->masterView ? GetSpreadListEntry(CurrentDocument->shownMasterPage - 1)
                                                       : nullptr;
    if (master) {
        // Master pages print as the master spread shown: its pages.
        const std::int16_t first = static_cast<std::int16_t>(master->firstPageNumber);
        const std::int16_t count = static_cast<std::int16_t>(CountSpreadPages(master));
        ranges = AllocateHandleClear(4 + sizeof(PageRange));
        if (ranges != kNoHandle) {
            auto* bytes = DerefHandleAs<std::uint8_t>(ranges);
            const std::int16_t one = 1;
            const PageRange range{first, static_cast<std::int16_t>(first + (count > 0 ? count : 1) - 1)};
            std::memcpy(bytes, &one, sizeof one);
            std::memcpy(bytes + 4, &range, sizeof range);
        }
    } else {
        ParsePageRangeField(&ranges);
    }
    if (S().pageRanges != kNoHandle) FreeHandle(S().pageRanges);
    S().pageRanges = ranges;
    S().jobOptions |= kAcceptedOptions;
    // The spot plates' screens go back to their colours.
    SyncJobPlateList(kSyncWriteBack);
    if (S().styleIndex == kNoPrintStyle) MarkDocumentModified();
    gPrint.accepted = true;
}

void Ended() {
    SetPrintDialogPanes(0, 0);
    StoreWindowData(static_cast<std::uint32_t>(kPrintDialogTemplate), PackedCurrentWindowPlace());
    if (gPrint.styles != kNoHandle) FreeHandle(gPrint.styles);
    gPrint.styles = kNoHandle;
    if (gPrint.editLevel) EndDescriptionEdit(false);
    gPrint.editLevel = false;
}

bool IsPaneNews(std::uint32_t event) {
    return event == kPrintEventDescriptionChanged || event == kPrintEventSeparations || event == kPrintEventSpreads ||
           event == kPrintEventHalftoning || event == kPrintEventThumbnails || event == kPrintEventTiling ||
           event == kPrintEventRegistration || event == kPrintEventBleed;
}

// ---- Edit Range Separators --------------------------------------------------------------

bool RefusedSeparator(unsigned char c) { return std::isalnum(c) || c == '+' || c == ' '; }

// The field keeps one character: the last typed that differs from the
// separator before; digits, letters, "+" and spaces are refused.
void SeparatorTyped(std::int32_t item) {
    char& kept = item == kThroughField ? gThrough : gList;
    const std::string text = FieldText(item);
    if (text.empty()) return;
    bool refused = false;
    for (char c : text) {
        if (RefusedSeparator(static_cast<unsigned char>(c))) refused = true;
        else if (c != kept) kept = c;
    }
    if (refused) SystemBeep();
    const std::string shown(1, kept);
    if (shown != text) SetFieldValue(item, shown.c_str(), 0);
    SelectFieldText(item, 0, -1);
}

// A separator field left: an empty one, or one whose character a section
// prefix holds, is refused at once.
void SeparatorLeft(std::int32_t item) {
    const std::string text = FieldText(item);
    ClearPendingError();
    if (text.size() != 1) {
        SetMessageParams(kUnitText, 0, reinterpret_cast<std::intptr_t>(text.c_str()), 0, 0);
        PostPendingError(kMessageBadSeparator, static_cast<std::int16_t>(item));
    } else {
        bool throughConflicts = false, listConflicts = false;
        CheckSeparatorsAgainstPrefixes(text[0], text[0], &throughConflicts, &listConflicts);
        if (throughConflicts) PostPendingError(kMessagePrefixConflict, static_cast<std::int16_t>(item));
    }
    AlertPendingError();
}

bool SeparatorsValid() {
    const std::string through = FieldText(kThroughField), list = FieldText(kListField);
    for (const auto& [item, text] : {std::pair{kThroughField, through}, std::pair{kListField, list}}) {
        if (text.size() == 1) continue;
        SetMessageParams(kUnitText, 0, reinterpret_cast<std::intptr_t>(text.c_str()), 0, 0);
        PostPendingError(kMessageBadSeparator, static_cast<std::int16_t>(item));
        return false;
    }
    bool throughConflicts = false, listConflicts = false;
    CheckSeparatorsAgainstPrefixes(through[0], list[0], &throughConflicts, &listConflicts);
    if (throughConflicts || listConflicts) {
        PostPendingError(kMessagePrefixConflict, static_cast<std::int16_t>(throughConflicts ? kThroughField : kListField));
        return false;
    }
    if (through[0] == list[0]) {
        PostPendingError(kMessageSameSeparators, static_cast<std::int16_t>(kThroughField));
        return false;
    }
    return true;
}

}  // namespace

void CheckSeparatorsAgainstPrefixes(char through, char list, bool* throughConflicts, bool* listConflicts) {
    *throughConflicts = *listConflicts = false;
    if (!CurrentDocument) return;
    for (std::int32_t k = 0; k < CountSpreadListEntries(); k++) {
        const SpreadRecord* spread = GetSpreadListEntry(k);
        if (!spread) continue;
        for (std::int32_t p = 0; p < CountSpreadPages(spread); p++) {
            const PageEntry* page = GetPageEntry(spread, p);
            if (!page) continue;
            for (int c = 0; c < 3 && c < 4 && page->sectionPrefix[c] != 0; c++) {
                if (page->sectionPrefix[c] == through) *throughConflicts = true;
                if (page->sectionPrefix[c] == list) *listConflicts = true;
            }
        }
    }
}

std::int16_t ParsePagesText(const std::string& text, char through, char list, Handle* out) {
    if (out) *out = kNoHandle;
    bool throughConflicts = false, listConflicts = false;
    CheckSeparatorsAgainstPrefixes(through, list, &throughConflicts, &listConflicts);
    if (throughConflicts || listConflicts) return kMessagePrefixConflict;
    Handle ranges = NewPageRangeList();
    if (ranges == kNoHandle) return kMessageBadPageRange;
    std::string name;
    bool open = false;  // a continuous separator waits for the range's end
    std::int16_t error = 0;
    auto add = [&](bool continues) {
        if (name.empty() || AddPageRangeEntry(ranges, name.c_str(), continues, 0) != 0) {
            error = kMessageBadPageRange;
            return false;
        }
        name.clear();
        return true;
    };
    for (char c : text) {
        if (c == ' ') continue;
        if (c == through) {
            if (open || !add(false)) {
                error = kMessageBadPageRange;
                break;
            }
            open = true;
        } else if (c == list) {
            if (!add(open)) break;
            open = false;
        } else {
            name += c;
        }
    }
    if (error == 0) add(open);
    ClearPendingError();
    if (error != 0 || !out) {
        FreeHandle(ranges);
        return error;
    }
    *out = ranges;
    return 0;
}

std::string ReplaceRangeSeparators(const std::string& text, char oldThrough, char newThrough, char oldList,
                                   char newList) {
    std::string result = text;
    for (char& c : result) {
        if (c == oldThrough) c = newThrough;
        else if (c == oldList) c = newList;
    }
    return result;
}

void HandlePrintDialogEvent(DialogEventRecord* event) {
    event->result = kEventHandled;
    if (PrintSettings() == nullptr && event->event != kEventTemplateQuery) {
        event->result = kEventNotHandled;
        return;
    }
    switch (event->event) {
        case kEventTemplateQuery: {
            auto* answer = reinterpret_cast<TemplateQueryAnswer*>(event->data1);
            answer->templateId = kPrintDialogTemplate;
            answer->kind = kWindowModal;
            return;
        }
        case kEventAfterCreation: {
            std::uint32_t id = 0;
            GetCurrentWindowId(&id);
            Opened(id);
            return;
        }
        case kEventCreateControls:
            CreatePopupControl(kPrinterPopup, kPrinterLabel, 0, nullptr);
            CreatePushButton(kProperties, 0, 0);
            CreatePopupControl(kStylePopup, kStyleLabel, 0, nullptr);
            CreateEditField(kCopies, 0, 0, kUnitInteger, 1, 999, 0);
            CreateComboField(0, 0, 0, kUnitText, 0, 0, 0, kPages, kPagesLabel, 0, nullptr);
            CreateTabControl(kTabs, 0);
            CreatePushButton(kPrint, 0, kPushButtonDefault);
            for (std::int32_t item : {2, kCapture, kSeparators}) CreatePushButton(item, 0, 0);
            return;
        case kEventInitialise: Initialise(); return;
        case kEventItemHit:
            switch (event->item) {
                case kStylePopup:
                    if (event->data1 == kHitSelectionChanged) StyleChosen();
                    return;
                case kPrinterPopup:
                    if (event->data1 == kHitSelectionChanged) PrinterChosen();
                    return;
                case kProperties: ShowPrinterProperties(); return;
                case kSeparators: RunSeparatorsDialog(); return;
                case kCapture: {
                    bool closed = false;
                    CloseCurrentDialog(kCloseAccept, kPrint, &closed);
                    if (closed) S().jobOptions &= ~kOptionPrintChosen;
                    return;
                }
                default: event->result = kEventNotHandled; return;
            }
        case kEventItemChanged:
        case kEventFieldLeft:
            if (event->item == kCopies) CopiesChanged();
            else event->result = kEventNotHandled;
            return;
        case kPrintEventPrinterChanged:
            if (event->data1 != 0 && SelectedRow(kStylePopup) > 0) DropStyle();
            SetControlState(kStylePopup, PostScriptPrinter() ? kControlEnabled : kControlDisabled);
            TellPanes(kPrintEventPrinterChanged, event->data1);
            return;
        case kPrintEventUserChange: UserChanged(); return;
        case kPrintPanesRefreshEvent:
            // The panes hear it from the printer set-up itself.
            SetFieldValue(kCopies, nullptr, S().copies > 0 ? S().copies : 1);
            SetControlFocus(kCopies, 0);
            UserChanged();
            return;
        case kEventValidate:
            if (ParsePageRangeField(nullptr) != 0) event->result = kEventRefused;
            return;
        case kEventAccept: Accepted(); return;
        case kEventCancel: return;
        case kEventWindowEnds: Ended(); return;
        default:
            if (IsPaneNews(event->event)) TellPanes(event->event, event->data1, event->data2);
            else event->result = kEventNotHandled;
            return;
    }
}

void EditRangeSeparatorsProc(DialogEventRecord* event) {
    event->result = kEventHandled;
    switch (event->event) {
        case kEventTemplateQuery: {
            auto* answer = reinterpret_cast<TemplateQueryAnswer*>(event->data1);
            answer->templateId = kRangeSeparatorsTemplate;
            answer->kind = kWindowModal;
            return;
        }
        case kEventCreateControls:
            CreateEditField(kThroughField, 0, 0, kUnitText, 0, 0, 0);
            CreateEditField(kListField, 0, 0, kUnitText, 0, 0, 0);
            CreatePushButton(1, 0, kPushButtonDefault);
            CreatePushButton(2, 0, 0);
            return;
        case kEventInitialise:
            MoveCurrentWindowToStoredPlace(kRangeSeparatorsTemplate);
            SetFieldValue(kThroughField, std::string(1, gThrough).c_str(), 0);
            SetFieldValue(kListField, std::string(1, gList).c_str(), 0);
            SetControlFocus(kThroughField, 0);
            SelectFieldText(kThroughField, 0, -1);
            return;
        case kEventItemChanged:
            if (event->item == kThroughField || event->item == kListField) SeparatorTyped(event->item);
            else event->result = kEventNotHandled;
            return;
        case kEventFieldLeft:
            if (event->item == kThroughField || event->item == kListField) SeparatorLeft(event->item);
            else event->result = kEventNotHandled;
            return;
        case kEventValidate:
            if (!SeparatorsValid()) event->result = kEventRefused;
            return;
        case kEventAccept:
            S().rangeThrough = FieldText(kThroughField)[0];
            S().rangeList = FieldText(kListField)[0];
            return;
        case kEventWindowEnds:
            StoreWindowData(static_cast<std::uint32_t>(kRangeSeparatorsTemplate), PackedCurrentWindowPlace());
            return;
        default: event->result = kEventNotHandled; return;
    }
}

bool RunProgramPrintDialog(std::int32_t firstPane) {
    if (PrintSettings() == nullptr) return false;
    gPrint.accepted = false;
    gPrint.firstPane = firstPane;
    S().jobOptions &= ~(kOptionKeepPrinterChanges | kOptionPrintChosen);
    std::uint32_t id = 0;
    if (OpenDialogFromCallback(HandlePrintDialogEvent, 0, &id) != kFrameworkOk) return false;
    return gPrint.accepted && (S().jobOptions & kOptionPrintChosen) != 0;
}
