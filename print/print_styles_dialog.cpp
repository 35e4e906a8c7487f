#include "print/print_styles_dialog.h"

#include <cstring>
#include <string>
#include <vector>

#include "colour/print_settings.h"
#include "files/append/append_dialogs.h"
#include "model/document.h"
#include "platform/resource_manager.h"
#include "platform/string_utils.h"
#include "print/description_table.h"
#include "print/print_panes.h"
#include "print/print_styles.h"
#include "print/printer_description.h"
#include "system/window/window.h"
#include "ui/command_handlers.h"
#include "ui/control_handlers.h"
#include "ui/event_polling.h"
#include "ui/file_dialogs.h"
#include "ui/file_type_lists.h"
#include "ui/framework_errors.h"
#include "ui/list_control.h"
#include "ui/pending_error.h"
#include "ui/preferences_store.h"
#include "ui/tab_control.h"

namespace {

constexpr std::int16_t kInterfaceTexts = 500;
constexpr std::int16_t kPrintTexts = 519;
constexpr std::int16_t kTextPrintStyles = 233;
constexpr std::int16_t kTextPrintStyle = 241;
constexpr std::int16_t kTextImport = 448;
constexpr std::int16_t kTextCompare = 449;
constexpr std::int16_t kTextReservedName = 16;
constexpr std::int16_t kTextImportPrompt = 19;
constexpr std::int16_t kTextExportOne = 21;
constexpr std::int16_t kTextExportMany = 22;
constexpr std::int16_t kPrintStyleFileTypes = 619;
constexpr std::int16_t kPrintStyleNameKind = 4;
constexpr std::int16_t kMessageNoName = 150;
constexpr std::int16_t kMessageNameTaken = 151;
constexpr std::int32_t kCopyNameRoom = 84;
constexpr std::uint32_t kButtonTimerMs = 200;

// Items of template 276.
constexpr std::int32_t kEdit = 1;
constexpr std::int32_t kCancel = 2;
constexpr std::int32_t kSave = 3;
constexpr std::int32_t kDuplicate = 4;
constexpr std::int32_t kDelete = 5;
constexpr std::int32_t kNew = 6;
constexpr std::int32_t kImport = 7;
constexpr std::int32_t kExport = 8;
constexpr std::int32_t kDescription = 9;
constexpr std::int32_t kList = 10;

// Items of template 277.
constexpr std::int32_t kOk = 1;
constexpr std::int32_t kName = 4;
constexpr std::int32_t kTabs = 5;

struct PrintStylesDialog {
    Handle list = kNoHandle;  // the working copy of PJOB 1
    std::uint32_t windowId = 0;
    std::uint32_t timer = 0;
    bool editLevel = false;  // a printer description edit level is open
};
PrintStylesDialog gDialog;

// The Edit Print Style dialog's record: |p|, new when p < 0.
std::intptr_t gEditParameter = 0;

std::string Text(std::int16_t list, std::int16_t index) { return GetIndexedString(list, index); }

void SetButton(std::int32_t item, bool enabled) { SetControlState(item, enabled ? kControlEnabled : kControlDisabled); }

std::vector<std::int32_t> SelectedRows() {
    std::vector<std::int32_t> rows;
    std::int32_t row = -1;
    while (GetNextSelectedRow(kList, row, &row) == kFrameworkOk && row >= 0) {
        if (!rows.empty() && row <= rows.back()) break;
        rows.push_back(row);
    }
    return rows;
}

std::string RowText(std::int32_t list, std::int32_t row) {
    char text[kPrintStyleNameSize + 1] = {};
    GetListRowText(list, row, sizeof text, text, nullptr);
    return text;
}

std::string FieldText(std::int32_t item) {
    char text[256] = {};
    GetDialogItemText(item, text, sizeof text);
    return text;
}

bool Deletable(const PrintStyleRecord& record) {
    return (record.styleFlags & (kPrintStyleNotEditable | kPrintStyleNotDeletable)) == 0;
}

// ---- Buttons and the Import/Compare label --------------------------------------------

void UpdateImportButton() {
    std::int32_t first = -1, second = -1;
    const std::string wanted =
        Text(kInterfaceTexts, GetCompareSelection(kList, &first, &second) ? kTextCompare : kTextImport);
    char shown[64] = {};
    GetControlText(kImport, shown, sizeof shown);
    if (wanted != shown) SetControlText(kImport, wanted.c_str());
}

// ---- Opening the Edit Print Style dialog ----------------------------------------------

void OpenEditor(std::intptr_t parameter) {
    gEditParameter = parameter;
    std::uint32_t id = 0;
    OpenDialogFromCallback(HandleEditPrintStyleEvent, parameter, &id);
}

void EditFirstSelected() {
    const std::vector<std::int32_t> rows = SelectedRows();
    if (rows.empty() || GetPrintStyle(gDialog.list, rows[0]) == nullptr) return;
    OpenEditor(rows[0]);
}

// A copy of record source appended as an ordinary style named name; the
// editor opens on it.
void AppendAndEdit(const PrintStyleRecord& source, const std::string& name) {
    PrintStyleRecord record = source;
    record.styleFlags = 0;
    record.settings.firstWord = static_cast<std::uint16_t>(record.settings.firstWord & ~kPrintStyleDefault);
    SetPrintStyleName(&record, name);
    if (!AppendPrintStyle(gDialog.list, record)) {
        SystemBeep();
        return;
    }
    OpenEditor(-static_cast<std::intptr_t>(CountPrintStyles(gDialog.list) - 1));
}

void NewStyle() {
    const std::int32_t source = FindDefaultPrintStyle(gDialog.list);
    if (source < 0) return;
    char name[kPrintStyleNameSize] = {};
    for (std::int32_t n = 1;; n++) {
        MakeNewItemName(kPrintStyleNameKind, n, name, sizeof name);
        if (!PrintStyleNameTaken(gDialog.list, name)) break;
    }
    AppendAndEdit(*GetPrintStyle(gDialog.list, source), name);
}

void DuplicateStyle() {
    const std::vector<std::int32_t> rows = SelectedRows();
    const PrintStyleRecord* source = rows.empty() ? nullptr : GetPrintStyle(gDialog.list, rows[0]);
    if (source == nullptr) return;
    const PrintStyleRecord copy = *source;
    char base[kCopyNameRoom] = {};
    GetCopyNameBase(PrintStyleName(copy).c_str(), base, sizeof base);
    // The name is tested as it is stored, cut to the field: a cut name that
    // equals an existing one takes the next number.
    std::string name;
    for (std::int32_t n = 1;; n++) {
        char made[kCopyNameRoom] = {};
        MakeCopyName(base, n, made, sizeof made);
        name.assign(made, strnlen(made, kPrintStyleNameSize - 1));
        if (!PrintStyleNameTaken(gDialog.list, name)) break;
    }
    AppendAndEdit(copy, name);
}

void DeleteSelected() {
    const std::vector<std::int32_t> rows = SelectedRows();
    for (std::size_t k = rows.size(); k-- > 0;) {
        const PrintStyleRecord* record = GetPrintStyle(gDialog.list, rows[k]);
        if (record == nullptr || !Deletable(*record)) continue;
        RemovePrintStyle(gDialog.list, rows[k]);
        DeleteListRow(kList, rows[k]);
    }
    UpdatePrintStyleButtons();
}

// ---- Import and export ----------------------------------------------------------------

FileTypeList* StyleFileTypes(FileTypeList* fallback) {
    if (FileTypeList* list = GetFileTypeList(kPrintStyleFileTypes)) return list;
    AddFileTypeEntries(fallback, {"Print Styles;ZPJ;zpj"});
    return fallback;
}

sys::WindowHandle DialogWindow() {
    sys::WindowHandle window = 0;
    GetCurrentWindowHandle(&window);
    return window;
}

void ExportPrintStyles() {
    const std::vector<std::int32_t> rows = SelectedRows();
    if (rows.empty() || gDialog.list == kNoHandle) return;
    FileTypeList fallback;
    FileDialogReply reply{};
    const std::string prompt = Text(kPrintTexts, rows.size() == 1 ? kTextExportOne : kTextExportMany);
    if (!RunSaveFileDialog(DialogWindow(), 0, prompt.c_str(), StyleFileTypes(&fallback), nullptr, nullptr, &reply,
                           nullptr, "") ||
        reply.good == 0)
        return;
    const FileError error = WritePrintStyleFile(reply.path, gDialog.list, rows);
    if (error != kFileOk) AlertErrorCode(error);
}

void ImportPrintStyles() {
    if (gDialog.list == kNoHandle) return;
    FileTypeList fallback;
    FileDialogReply reply{};
    const std::string prompt = Text(kPrintTexts, kTextImportPrompt);
    if (!RunOpenFileDialog(DialogWindow(), 0, prompt.c_str(), StyleFileTypes(&fallback), nullptr, nullptr, &reply,
                           nullptr, nullptr) ||
        reply.good == 0)
        return;
    std::vector<std::int32_t> added;
    SetListRedraw(kList, false);
    const std::int16_t error = ReadPrintStyleFile(reply.path, gDialog.list, &added);
    if (!added.empty()) SelectListRow(kList, -1);
    for (std::int32_t index : added) {
        const std::int32_t row = InsertPrintStyleRow(kList, index);
        SelectListRowRange(kList, row, 1, true);
    }
    SetListRedraw(kList, true);
    ScrollListToSelection(kList);
    if (error != 0) AlertErrorCode(error);
}

// ---- Save -----------------------------------------------------------------------------

// Every open document's print settings follow no style any more.
void DetachDocumentsFromStyles() {
    for (std::int16_t slot = 0; slot < kClipboardDocumentSlot; slot++) {
        if (!IsDocumentSlotInUse(slot)) continue;
        DocumentRecord* document = GetDocumentRecord(slot);
        const Handle settings = document != nullptr ? document->printSettings : kNoHandle;
        if (settings == kNoHandle || GetHandleSize(settings) < static_cast<std::int32_t>(sizeof(PrintStyleSettings)))
            continue;
        auto* block = DerefHandleAs<PrintStyleSettings>(settings);
        block->styleIndex = kNoPrintStyle;
        block->firstWord = static_cast<std::uint16_t>(block->firstWord & ~kPrintStyleFollowed);
    }
}

void Save() {
    if (gDialog.list != kNoHandle) SavePrintStyleList(gDialog.list);
    bool closed = false;
    CloseCurrentDialog(kCloseAtOnce, 2, &closed);
    DetachDocumentsFromStyles();
}

// ---- Creation and the end -------------------------------------------------------------

void Created(std::uint32_t windowId) {
    gDialog = PrintStylesDialog{};
    gDialog.editLevel = BeginDescriptionEdit() >= 0;
    if (PrintSettingsRecord* settings = PrintSettings()) {
        settings->jobOptions |= kOptionCollateSingleCopy;
        settings->printerFlags |= kPrinterPostScript;
    }
    gDialog.windowId = windowId;
    gDialog.list = LoadPrintStyleList();
}

void Initialise() {
    MoveCurrentWindowToStoredPlace(kPrintStylesTemplate);
    for (std::int32_t i = 0; i < CountPrintStyles(gDialog.list); i++) InsertPrintStyleRow(kList, i);
    SelectListRow(kList, CountPrintStyles(gDialog.list) > 0 ? 0 : -1);
    UpdatePrintStyleButtons();
    StartWindowTimer(kButtonTimerMs, 0, &gDialog.timer);
}

void Ended() {
    StoreWindowData(static_cast<std::uint32_t>(kPrintStylesTemplate), PackedCurrentWindowPlace());
    if (gDialog.timer != 0) StopWindowTimer(gDialog.timer);
    if (PrintSettingsRecord* settings = PrintSettings()) settings->jobOptions &= ~kOptionCollateSingleCopy;
    if (gDialog.editLevel) EndDescriptionEdit(false);
    if (gDialog.list != kNoHandle) FreeHandle(gDialog.list);
    gDialog = PrintStylesDialog{};
}

// ---- The Edit Print Style dialog ------------------------------------------------------

std::int32_t EditedIndex() { return static_cast<std::int32_t>(gEditParameter < 0 ? -gEditParameter : gEditParameter); }

std::string LeadingBlanksRemoved(const std::string& text) {
    std::size_t first = 0;
    while (first < text.size() && (text[first] == ' ' || static_cast<unsigned char>(text[first]) == 0xA0)) first++;
    return text.substr(first);
}

void EditorCreated() {
    const PrintStyleRecord* record = GetPrintStyle(gDialog.list, EditedIndex());
    PrintSettingsRecord* settings = PrintSettings();
    if (record == nullptr || settings == nullptr) return;
    const PrintStyleSettings block = record->settings;
    std::memcpy(settings, &block, sizeof block);
    SyncDescriptionName(0);
    SelectPrinterDescription(settings->descriptionName);
}

void EditorInitialise() {
    MoveCurrentWindowToStoredPlace(kEditPrintStyleTemplate);
    const PrintStyleRecord* record = GetPrintStyle(gDialog.list, EditedIndex());
    if (record == nullptr) return;
    SetFieldMaxLength(kName, kPrintStyleNameSize - 1);
    SetFieldValue(kName, PrintStyleName(*record).c_str(), 0);
    if (record->styleFlags & kPrintStyleNameFixed) {
        SetControlState(kName, kControlDisabled);
    } else {
        SetControlFocus(kName, 0);
        SelectFieldText(kName, 0, -1);
    }
    AddTabPage(kTabs, PrintDocumentPaneProc, kPositionLast, kPrintDocumentPaneTemplate, 0);
    AddTabPage(kTabs, PrintSetupPaneProc, kPositionLast, kPrintSetupPaneTemplate, 0);
    AddTabPage(kTabs, PrintOutputPaneProc, kPositionLast, kPrintOutputPaneTemplate, 0);
    AddTabPage(kTabs, PrintOptionsPaneProc, kPositionLast, kPrintOptionsPaneTemplate, 0);
    // Every pane is built, the last first, ending on Document.
    std::int32_t pages = 0;
    GetTabPageCount(kTabs, &pages);
    for (std::int32_t page = pages; page-- > 0;) SelectTabPage(kTabs, page);
}

void RefuseName() {
    SetControlFocus(kName, 0);
    SelectFieldText(kName, 0, -1);
}

bool EditorValid() {
    const PrintStyleRecord* record = GetPrintStyle(gDialog.list, EditedIndex());
    if (record == nullptr) return true;
    const std::string name = LeadingBlanksRemoved(FieldText(kName));
    if (name.empty()) {
        PostPendingError(kMessageNoName, static_cast<std::int16_t>(kName));
        AlertPendingError();
        RefuseName();
        return false;
    }
    if (gEditParameter >= 0 && name == PrintStyleName(*record)) return true;
    const bool reserved = CompareSystemTextNoCase(name.c_str(), Text(kPrintTexts, kTextReservedName).c_str()) == 0;
    const bool taken = CountPrintStyles(gDialog.list) >= 2 && PrintStyleNameTaken(gDialog.list, name, EditedIndex());
    if (reserved || taken) {
        const std::string kind = Text(kInterfaceTexts, kTextPrintStyle);
        SetMessageParams(kUnitText, 0, reinterpret_cast<std::intptr_t>(kind.c_str()), 0, 0);
        AlertErrorCode(kMessageNameTaken);
        RefuseName();
        return false;
    }
    return true;
}

void EditorAccepted() {
    const std::int32_t index = EditedIndex();
    PrintStyleRecord* record = GetPrintStyle(gDialog.list, index);
    PrintSettingsRecord* settings = PrintSettings();
    if (record == nullptr || settings == nullptr) return;
    std::string name = LeadingBlanksRemoved(FieldText(kName));
    const bool sameName = name == PrintStyleName(*record);
    SetPrintStyleName(record, name);
    SyncDescriptionName(1);
    record = GetPrintStyle(gDialog.list, index);
    std::memcpy(&record->settings, settings, sizeof record->settings);
    const bool existing = gEditParameter >= 0;
    if (PushCurrentWindow(gDialog.windowId) != kFrameworkOk) return;
    if (existing && sameName) {
        UpdatePrintStyleButtons();
    } else {
        if (existing) {
            const std::vector<std::int32_t> rows = SelectedRows();
            if (!rows.empty()) DeleteListRow(kList, rows[0]);
        }
        const std::int32_t row = InsertPrintStyleRow(kList, index);
        SelectListRow(kList, row);
        ScrollListToSelection(kList);
        UpdatePrintStyleButtons();
    }
    PopCurrentWindow();
}

void EditorCancelled() {
    if (gEditParameter < 0) RemovePrintStyle(gDialog.list, EditedIndex());
}

void PrintStylesCommand(std::uint16_t, CommandOutcome*) { RunPrintStylesDialog(); }

}  // namespace

Handle GetPrintStylesWorkingList() { return gDialog.list; }

std::int32_t InsertPrintStyleRow(std::int32_t list, std::int32_t index) {
    const PrintStyleRecord* record = GetPrintStyle(gDialog.list, index);
    if (record == nullptr) return -1;
    const std::string name = PrintStyleName(*record);
    std::int32_t count = 0;
    GetListRowCount(list, &count);
    std::int32_t row = count == 0 ? 0 : 1;
    while (row < count && CompareSystemTextNoCase(RowText(list, row).c_str(), name.c_str()) <= 0) row++;
    std::int32_t inserted = row;
    if (InsertListRow(list, row, &inserted) != kFrameworkOk) return -1;
    SetListRowText(list, inserted, -1, name.c_str());
    if (inserted != index) MovePrintStyleRecord(gDialog.list, index, inserted);
    return inserted;
}

void UpdatePrintStyleButtons() {
    const std::vector<std::int32_t> rows = SelectedRows();
    bool edit = false, remove = false, duplicate = false, exportable = !rows.empty();
    if (rows.size() == 1) {
        if (const PrintStyleRecord* record = GetPrintStyle(gDialog.list, rows[0])) {
            edit = (record->styleFlags & kPrintStyleNotEditable) == 0;
            remove = Deletable(*record);
        }
        duplicate = true;
    } else {
        for (std::int32_t row : rows)
            if (const PrintStyleRecord* record = GetPrintStyle(gDialog.list, row); record && Deletable(*record)) remove = true;
    }
    SetButton(kEdit, edit);
    SetButton(kDelete, remove);
    SetButton(kDuplicate, duplicate);
    SetButton(kExport, exportable);
    const std::string description = DescribePrintStyle(gDialog.list, rows.empty() ? -1 : rows[0]);
    if (FieldText(kDescription) != description) SetFieldValue(kDescription, description.c_str(), 0);
}

bool ComparePrintStyles() {
    std::int32_t a = -1, b = -1;
    if (!GetCompareSelection(kList, &a, &b)) return false;
    const PrintStyleRecord* first = GetPrintStyle(gDialog.list, a);
    const PrintStyleRecord* second = GetPrintStyle(gDialog.list, b);
    if (first == nullptr || second == nullptr) return false;
    UpdateImportButton();
    const std::string names[2] = {PrintStyleName(*first), PrintStyleName(*second)};
    const std::string texts[2] = {DescribePrintStyle(gDialog.list, a), DescribePrintStyle(gDialog.list, b)};
    Handle descriptions[2] = {kNoHandle, kNoHandle};
    for (int i = 0; i < 2; i++)
        CopyBytesToNewHandle(texts[i].c_str(), &descriptions[i], static_cast<std::int32_t>(texts[i].size() + 1));
    if (descriptions[0] != kNoHandle && descriptions[1] != kNoHandle)
        ShowCompareItemsDialog(names[0].c_str(), names[1].c_str(), descriptions[0], descriptions[1],
                               Text(kInterfaceTexts, kTextPrintStyle).c_str(),
                               Text(kInterfaceTexts, kTextPrintStyles).c_str(), nullptr);
    for (Handle h : descriptions)
        if (h != kNoHandle) FreeHandle(h);
    // The modifier keys may have changed while the comparison was up.
    UpdateImportButton();
    return true;
}

void HandlePrintStylesEvent(DialogEventRecord* event) {
    event->result = kEventHandled;
    switch (event->event) {
        case kEventTemplateQuery: {
            auto* answer = reinterpret_cast<TemplateQueryAnswer*>(event->data1);
            answer->templateId = kPrintStylesTemplate;
            answer->kind = kWindowModal;
            return;
        }
        case kEventAfterCreation: {
            std::uint32_t id = 0;
            GetCurrentWindowId(&id);
            Created(id);
            return;
        }
        case kEventCreateControls:
            CreateListBoxControl(kList, kListMultipleSelection, nullptr);
            CreatePushButton(kEdit, 0, kPushButtonDefault);
            CreatePushButton(kSave, 0, 0);
            for (std::int32_t item : {kCancel, kNew, kDuplicate, kDelete, kImport, kExport}) CreatePushButton(item, 0, 0);
            CreateEditField(kDescription, 0, 0, kUnitText, 0, 0, 0);
            return;
        case kEventInitialise: Initialise(); return;
        case kEventItemHit:
            if (gDialog.list == kNoHandle && event->item != kSave && event->item != kCancel) return;
            switch (event->item) {
                case kList:
                    if (event->data1 == kHitSelectionChanged) {
                        UpdatePrintStyleButtons();
                    } else if (event->data1 == kHitDoubleClick) {
                        std::uint16_t keys = 0;
                        GetModifierKeys(&keys);
                        std::int16_t state = 0;
                        GetControlState(kEdit, &state);
                        if ((keys & (kModifierShift | kModifierControl | kModifierAlt)) == 0 && state == kControlEnabled)
                            EditFirstSelected();
                    } else {
                        event->result = kEventNotHandled;
                    }
                    return;
                case kEdit: EditFirstSelected(); return;
                case kSave: Save(); return;
                case kDuplicate: DuplicateStyle(); return;
                case kDelete: DeleteSelected(); return;
                case kNew: NewStyle(); return;
                case kImport:
                    if (!ComparePrintStyles()) {
                        ImportPrintStyles();
                        UpdatePrintStyleButtons();
                    }
                    return;
                case kExport: ExportPrintStyles(); return;
                default: event->result = kEventNotHandled; return;
            }
        case kEventModifiersChanged: UpdateImportButton(); return;
        case kEventTimer: {
            StopWindowTimer(gDialog.timer);
            gDialog.timer = 0;
            if (DialogWindow() && sys::GetActiveWindow() == DialogWindow()) UpdateImportButton();
            return;
        }
        case kEventCancel: return;
        case kEventWindowEnds: Ended(); return;
        default: event->result = kEventNotHandled; return;
    }
}

void HandleEditPrintStyleEvent(DialogEventRecord* event) {
    event->result = kEventHandled;
    switch (event->event) {
        case kEventTemplateQuery: {
            auto* answer = reinterpret_cast<TemplateQueryAnswer*>(event->data1);
            answer->templateId = kEditPrintStyleTemplate;
            answer->kind = kWindowModal;
            return;
        }
        case kEventAfterCreation: EditorCreated(); return;
        case kEventCreateControls:
            CreateEditField(kName, 0, 0, kUnitText, 0, 0, 0);
            CreateTabControl(kTabs, 0);
            CreatePushButton(kOk, 0, kPushButtonDefault);
            CreatePushButton(2, 0, 0);
            return;
        case kEventInitialise: EditorInitialise(); return;
        case kPrintEventDescriptionChanged:
        case kPrintEventSeparations:
        case kPrintEventSpreads:
        case kPrintEventHalftoning:
        case kPrintEventThumbnails:
        case kPrintEventTiling:
        case kPrintEventRegistration:
        case kPrintEventBleed: {
            // A pane's news goes to every pane.
            std::int32_t answer = 0;
            SendEventToTabPages(kTabs, kAllTabPages, event->event, event->item, event->data1, event->data2, &answer);
            return;
        }
        case kEventValidate:
            if (!EditorValid()) event->result = kEventRefused;
            return;
        case kEventAccept: EditorAccepted(); return;
        case kEventCancel: EditorCancelled(); return;
        case kEventWindowEnds:
            StoreWindowData(static_cast<std::uint32_t>(kEditPrintStyleTemplate), PackedCurrentWindowPlace());
            return;
        default: event->result = kEventNotHandled; return;
    }
}

bool RunPrintStylesDialog() {
    std::uint32_t id = 0;
    return OpenDialogFromCallback(HandlePrintStylesEvent, 0, &id) == kFrameworkOk;
}

void RegisterPrintStylesCommand() {
    RegisterCommandHandler(kCommandPrintStyles, kCommandPrintStyles, &PrintStylesCommand, false, true);
}
