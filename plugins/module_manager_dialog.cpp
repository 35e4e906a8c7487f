// The Vennmods Manager (template 390): every module with its wish and its
// status, the set pop-up and the set buttons; the Save Set dialog (392),
// the import conflict dialog (393) and the load-error dialog (395).
#include <cstring>
#include <string>
#include <vector>

#include "platform/control_resources.h"
#include "platform/memory.h"
#include "platform/menus.h"
#include "platform/resource_manager.h"
#include "plugins/module_manager.h"
#include "plugins/module_sets.h"
#include "plugins/module_status.h"
#include "plugins/module_table.h"
#include "system/controls/control_messages.h"
#include "system/controls/dialog.h"
#include "system/controls/image_list.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "ui/cell_list.h"
#include "ui/control_handlers.h"
#include "ui/file_dialogs.h"
#include "ui/file_type_lists.h"
#include "ui/framework.h"
#include "ui/group_box_class.h"
#include "ui/list_control.h"
#include "ui/pending_error.h"

namespace {

constexpr std::int16_t kManagerTemplate = 390, kSaveSetTemplate = 392, kConflictTemplate = 393,
                       kLoadErrorTemplate = 395;
constexpr std::int16_t kSetMenu = 390;
constexpr std::int16_t kStatusWords = 390, kTexts = 391;
constexpr std::int16_t kSetFileTypes = 640;
constexpr std::int16_t kCheckIcon = 8582;
constexpr std::int16_t kReplaceAlert = 513;

// Items of the manager.
constexpr std::int32_t kOk = 1, kCancel = 2, kSetLabel = 3, kSetPopup = 4, kAbout = 5, kExplanation = 6,
                       kModuleList = 7, kSaveAs = 8, kDelete = 9, kEnableHeader = 10, kNameHeader = 11,
                       kStatusHeader = 12, kImport = 13, kExport = 14, kStatusText = 15, kStatusGroup = 16,
                       kEnablePopup = 20;
constexpr std::int32_t kEnableColumn = 0, kNameColumn = 1, kStatusColumn = 2;

// Texts of list 391.
constexpr std::int16_t kChooseText = 1, kRelaunchText = 2, kYesText = 3, kNoText = 4, kExportTitle = 8,
                       kImportTitle = 9, kReplaceText = 15, kNoSetText = 16, kOneFailedText = 19,
                       kSomeFailedText = 20, kConflictText = 14;
constexpr std::int16_t kNewWord = 6;

struct ManagerState {
    std::uint32_t window = 0;
    std::int16_t current = -1, previous = -1;
    bool enableColumnClick = false;
};
ManagerState gManager;

// An icon of the program's own resources as a cell.
void AddIcon(CellList cells, std::int16_t id) {
    const std::int16_t current = GetCurrentResourceFile();
    SetCurrentResourceFile(GetProgramResourceFile());
    Handle image = LoadIconGroupImage(id);
    SetCurrentResourceFile(current);
    // A program without its own copy finds the icon in the chain.
    if (image == kNoHandle) image = LoadIconGroupImage(id);
    // The image is the resource itself, kept by its file; the cell keeps a copy.
    if (image != kNoHandle) AddIconHandleCell(cells, kPositionLast, 0, image, 16, 16);
}

// The system's standard icon in a template's icon static of the current
// dialog: a question for the import conflict, a warning for load errors.
void ShowStandardIcon(std::int32_t item, std::uint32_t icon) {
    sys::WindowHandle window = 0;
    if (GetCurrentWindowHandle(&window) != 0 || window == 0) return;
    if (const sys::WindowHandle control = sys::GetDialogItem(window, static_cast<std::uint32_t>(item)))
        sys::SendWindowMessage(control, sys::kStaticSetIcon, sys::LoadStandardIcon(icon), 0);
}

bool ShiftHeld() { return (sys::GetAsyncKeyState(sys::kKeyShift) & 0x8000) != 0; }

std::string Text(std::int16_t n) { return GetManagerString(kTexts, n); }

std::string Replaced(std::string text, const std::string& with) {
    const std::size_t at = text.find('^');
    if (at != std::string::npos) text.replace(at, 1, with);
    return text;
}

ModuleRecord* RowModule(std::int32_t list, std::int32_t row) {
    ModuleRecord* module = nullptr;
    std::int32_t size = 0;
    if (GetListRowData(list, row, sizeof module, &module, &size) != 0 || size != sizeof module) return nullptr;
    return module;
}

std::int32_t RowCount(std::int32_t list) {
    std::int32_t count = 0;
    GetListRowCount(list, &count);
    return count;
}

std::vector<std::int32_t> SelectedRows(std::int32_t list) {
    std::vector<std::int32_t> rows;
    std::int32_t row = -1;
    while (GetNextSelectedRow(list, row, &row) == 0 && row >= 0) rows.push_back(row);
    return rows;
}

// The manager's rows, read with the manager as the current window also
// while one of its own dialogs is up.
std::vector<ModuleRecord*> ListModules() {
    std::vector<ModuleRecord*> modules;
    if (gManager.window == 0) return modules;
    PushCurrentWindow(gManager.window);
    for (std::int32_t row = 0; row < RowCount(kModuleList); ++row)
        if (ModuleRecord* module = RowModule(kModuleList, row)) modules.push_back(module);
    PopCurrentWindow();
    return modules;
}

void SetWish(ModuleRecord* module, bool enabled) {
    const std::uint16_t flags = module->flags;
    module->flags =
        static_cast<std::uint16_t>(enabled ? flags | kModuleEnabledNextStart : flags & ~kModuleEnabledNextStart);
}
bool Wished(const ModuleRecord* module) { return (module->flags & kModuleEnabledNextStart) != 0; }

// ---- Module rows ------------------------------------------------------------------

void RefreshModuleRow(std::int32_t list, std::int32_t row) {
    ModuleRecord* module = RowModule(list, row);
    if (!module) return;
    CellList enable = kNoHandle, status = kNoHandle;
    if (NewControlList(&enable) != 0) return;
    if (NewControlList(&status) != 0) {
        DisposeCellList(enable);
        return;
    }
    if (module->flags & kModuleNew)
        AddTextCell(enable, kPositionLast, 0, 0, 0, ("(" + GetManagerString(kStatusWords, kNewWord) + ")").c_str());
    if (module->status == kStatusOutsideModulesFolder) {
        AddTextCell(enable, kPositionLast, 0, 0, 0, " ");
        AddIconCell(enable, kPositionLast, 0, kModuleWarningIcon);
        SetWish(module, true);
    } else if (Wished(module)) {
        AddIcon(enable, kCheckIcon);
    } else {
        AddSpaceCell(enable, kPositionLast, 0, 8, 0);
    }
    AddModuleStatusCells(module, status, false);
    SetListColumnCellList(list, row, kEnableColumn, enable);
    SetListColumnCellList(list, row, kStatusColumn, status);
}

void RefreshAllModuleRows() {
    for (std::int32_t row = 0; row < RowCount(kModuleList); ++row) RefreshModuleRow(kModuleList, row);
}

bool ShowsOnErrorList(const ModuleRecord* module) {
    const std::uint16_t status = module->status;
    return status == kStatusOutsideModulesFolder || status == kStatusNotFound || (status > 1 && Wished(module));
}

void InsertModuleRow(ModuleRecord* module, std::int32_t list, std::int32_t position, bool cells, bool errorsOnly) {
    if (errorsOnly && !ShowsOnErrorList(module)) return;
    std::int32_t row = -1;
    if (InsertListRow(list, position, &row) != 0) return;
    SetListRowData(list, row, sizeof module, &module);
    const char* name = module->name ? module->name : "";
    if (cells) {
        SetListColumnText(list, row, kNameColumn, -1, name);
        RefreshModuleRow(list, row);
    } else {
        SetListRowText(list, row, -1, name);
    }
}

std::string RowName(std::int32_t list, std::int32_t row, bool cells) {
    char text[256] = {};
    if (cells) GetListCellText(list, row, kNameColumn, text);
    else GetListRowText(list, row, sizeof text, text, nullptr);
    return text;
}

void InsertMissingModuleRows(std::int32_t list, bool cells) {
    for (ModuleRecord* missing : GetMissingModuleRecords()) {
        const std::string name = missing->name ? missing->name : "";
        std::int32_t at = 0;
        const std::int32_t count = RowCount(list);
        while (at < count && std::strcmp(RowName(list, at, cells).c_str(), name.c_str()) < 0) ++at;
        InsertModuleRow(missing, list, at < count ? at : kPositionLast, cells, false);
    }
}

void RemoveMissingModuleRows() {
    if (GetMissingModuleRecords().empty()) return;
    for (std::int32_t row = RowCount(kModuleList) - 1; row >= 0; --row)
        if (const ModuleRecord* module = RowModule(kModuleList, row); module && module->status == kStatusNotFound)
            DeleteListRow(kModuleList, row);
    ClearMissingModuleRecords();
}

void FillModuleList(std::int32_t list, bool cells, bool errorsOnly) {
    SelectListRow(list, -1);
    SetListRedraw(list, false);
    DeleteAllListRows(list);
    for (ModuleRecord* module : ModulesInDisplayOrder()) InsertModuleRow(module, list, kPositionLast, cells, errorsOnly);
    InsertMissingModuleRows(list, cells);
    SetListRedraw(list, true);
}

void UpdateStatusBox(std::int32_t list, std::int32_t about, std::int32_t text) {
    const std::vector<std::int32_t> rows = SelectedRows(list);
    const ModuleRecord* module = rows.size() == 1 ? RowModule(list, rows[0]) : nullptr;
    SetControlState(about, module ? kControlEnabled : kControlDisabled);
    char status[256] = {};
    if (module) GetModuleStatusText(status, module, 0, nullptr, nullptr);
    SetDialogItemText(text, status);
}

// ---- Sets ------------------------------------------------------------------------

std::int16_t RowSet(std::int32_t row) {
    std::int32_t value = -1;
    if (GetListRowValue(kSetPopup, row, &value) != 0) return -1;
    return static_cast<std::int16_t>(value);
}

std::int16_t GetSelectedSet() {
    std::int32_t row = -1;
    GetListSelection(kSetPopup, &row);
    return row >= 0 ? RowSet(row) : -1;
}

std::int32_t InsertSetPopupRow(std::int16_t set, std::int32_t position) {
    std::string name;
    if (set == kNoSet) name = Text(kNoSetText);
    else GetSetName(set, &name);
    std::int32_t row = -1;
    if (InsertListRow(kSetPopup, position, &row) != 0) return -1;
    SetListRowText(kSetPopup, row, -1, name.c_str());
    SetListRowValue(kSetPopup, row, set);
    return row;
}

void FillSetPopup() {
    DeleteAllListRows(kSetPopup);
    static constexpr std::int16_t kFixed[] = {kAllEnabledSet, kAllDisabledSet, kCurrentInterfaceSet};
    sys::MenuHandle menu = LoadMenuResource(kSetMenu);
    const sys::MenuHandle rows = menu && sys::GetSubMenu(menu, 0) ? sys::GetSubMenu(menu, 0) : menu;
    for (int i = 0; i < 3; ++i) {
        std::int32_t row = -1;
        if (InsertListRow(kSetPopup, kPositionLast, &row) != 0) break;
        const std::string text = rows ? sys::GetMenuString(rows, static_cast<std::uint32_t>(i), sys::kMenuByPosition) : "";
        SetListRowText(kSetPopup, row, -1, text.c_str());
        SetListRowValue(kSetPopup, row, kFixed[i]);
    }
    if (menu) sys::DestroyMenu(menu);
    for (std::int16_t set = 1; set < CountSets(); ++set)
        if (!IsSetDeleted(set)) InsertSetPopupRow(set, kPositionLast);
}

void NoteCurrentSet(std::int16_t set) {
    gManager.previous = gManager.current;
    gManager.current = set;
}

void SelectSetInPopup(std::int16_t set) {
    if (set == kNoSet) {
        if (RowCount(kSetPopup) > 0 && RowSet(0) == kNoSet) return;
        if (InsertSetPopupRow(kNoSet, 0) < 0) return;
        SelectListRow(kSetPopup, 0);
        NoteCurrentSet(kNoSet);
        return;
    }
    for (std::int32_t row = 0; row < RowCount(kSetPopup); ++row)
        if (RowSet(row) == set) {
            SelectListRow(kSetPopup, row);
            return;
        }
    const std::int32_t row = InsertSetPopupRow(set, kPositionLast);
    if (row >= 0) SelectListRow(kSetPopup, row);
}

bool HasPendingModuleChanges() {
    const ManagerPreferences* preferences = GetManagerPreferences();
    if (preferences && GetSelectedSet() != preferences->set) return true;
    for (std::int16_t i = 1; i < GetModuleCount(); ++i) {
        const ModuleRecord* module = GetModuleRecord(i);
        const std::uint16_t flags = module->flags;
        if (((flags & kModuleEnabledAtOpen) != 0) != ((flags & kModuleEnabledNextStart) != 0)) return true;
    }
    return false;
}

void UpdateManagerExplanation() {
    if (IsManagerStartup()) SetDialogItemText(kExplanation, Text(kChooseText).c_str());
    else SetDialogItemText(kExplanation, HasPendingModuleChanges() ? Text(kRelaunchText).c_str() : "");
}

void UpdateSetButtons() {
    const std::int16_t set = GetSelectedSet();
    const bool named = set >= 1 && set < kNewSet;
    SetControlState(kDelete, named ? kControlEnabled : kControlDisabled);
    SetControlState(kExport, named ? kControlEnabled : kControlDisabled);
}

void SetChanged() {
    const std::int16_t chosen = GetSelectedSet();
    if (chosen != gManager.current) {
        if (chosen != kNoSet) ApplySet(ListModules(), chosen);
        if (gManager.current == kNoSet && RowCount(kSetPopup) > 0 && RowSet(0) == kNoSet) DeleteListRow(kSetPopup, 0);
        RefreshAllModuleRows();
        NoteCurrentSet(chosen);
    }
    UpdateManagerExplanation();
}

void SaveListIntoSelectedSet(bool includeNew) {
    std::int16_t set = GetSelectedSet();
    if (set < 0 || set > kNewSet - 1) return;
    StoreModulesInSet(ListModules(), nullptr, &set, includeNew);
}

bool AreAllModulesAlike(bool* outEnabled) {
    const std::vector<ModuleRecord*> modules = ListModules();
    if (modules.empty()) return false;
    const bool first = Wished(modules[0]);
    for (const ModuleRecord* module : modules)
        if (Wished(module) != first) return false;
    *outEnabled = first;
    return true;
}

void SetSelectedModulesEnabled(bool value) {
    bool allNew = true;
    for (std::int32_t row : SelectedRows(kModuleList)) {
        ModuleRecord* module = RowModule(kModuleList, row);
        if (!module) continue;
        const std::uint16_t flags = module->flags;
        if (!(flags & kModuleNew)) allNew = false;
        module->flags = static_cast<std::uint16_t>(flags & ~kModuleNew);
        SetWish(module, value);
        RefreshModuleRow(kModuleList, row);
    }
    const std::int16_t shown = GetSelectedSet();
    if (!allNew && (shown > kNewSet || !ShiftHeld())) {
        bool enabled = false;
        if (AreAllModulesAlike(&enabled)) {
            SelectSetInPopup(enabled ? kAllEnabledSet : kAllDisabledSet);
        } else if (shown != kNoSet) {
            SelectSetInPopup(kNoSet);
            RemoveMissingModuleRows();
        }
    }
    SaveListIntoSelectedSet(false);
    UpdateManagerExplanation();
}

void UpdateEnableColumn() {
    bool some = false;
    for (std::int32_t row : SelectedRows(kModuleList))
        if (const ModuleRecord* module = RowModule(kModuleList, row);
            module && module->status != kStatusOutsideModulesFolder)
            some = true;
    SetControlState(kEnableHeader, some ? kControlEnabled : kControlDisabled);
}

void PresetEnablePopup() {
    bool all = true, none = true, outside = false;
    for (std::int32_t row : SelectedRows(kModuleList)) {
        const ModuleRecord* module = RowModule(kModuleList, row);
        if (!module) continue;
        if (module->status == kStatusOutsideModulesFolder) outside = true;
        if (Wished(module)) none = false;
        else all = false;
    }
    SelectListRow(kEnablePopup, outside || (!all && !none) ? -1 : all ? 0 : 1);
}

void OpenEnableMenu() {
    sys::WindowHandle window = 0;
    if (GetControlWindow(kEnableHeader, &window) != 0 || !window) return;
    PresetEnablePopup();
    const sys::Rect r = sys::GetWindowRect(window);
    std::int32_t chosen = -1;
    ShowPopupMenuControl(kEnablePopup, sys::Point{r.left, r.bottom}, &chosen);
}

void DeleteSelectedSet(std::int16_t set) {
    if (set < 1 || set >= kNewSet) return;
    std::int32_t at = -1;
    GetListSelection(kSetPopup, &at);
    std::int16_t zero = kNoSet;
    StoreModulesInSet(ListModules(), nullptr, &zero, true);
    SelectSetInPopup(kNoSet);
    if (at >= 0) DeleteListRow(kSetPopup, at + 1);
    MarkSetDeleted(set);
}

sys::WindowHandle ManagerWindow() {
    sys::WindowHandle window = 0;
    GetCurrentWindowHandle(&window);
    return window;
}

FileTypeList* SetFileTypes(FileTypeList* fallback) {
    if (FileTypeList* list = GetFileTypeList(kSetFileTypes)) return list;
    AddFileTypeEntries(fallback, {"Vennmods Set Files;VTS;vts"});
    return fallback;
}

void ImportSet() {
    FileTypeList fallback;
    FileDialogReply reply{};
    const std::string title = Text(kImportTitle);
    if (!RunOpenFileDialog(ManagerWindow(), 0, title.c_str(), SetFileTypes(&fallback), nullptr, nullptr, &reply, nullptr,
                           nullptr) ||
        reply.good == 0)
        return;
    ImportSetFromFile(reply.path);
}

void ExportSet() {
    const std::int16_t set = GetSelectedSet();
    std::string name;
    if (set < 1 || set >= kNewSet || !GetSetName(set, &name)) return;
    FileTypeList fallback;
    FileDialogReply reply{};
    const std::string title = Text(kExportTitle);
    if (!RunSaveFileDialog(ManagerWindow(), 0, title.c_str(), SetFileTypes(&fallback), nullptr, nullptr, &reply, nullptr,
                           name.c_str()) ||
        reply.good == 0)
        return;
    ExportSetToFile(set, reply.path);
}

// ---- The Save Set dialog ------------------------------------------------------------

constexpr std::int32_t kSetNameField = 3;
struct SaveSetState {
    std::int16_t named = -1;  // the set the field starts from
};
SaveSetState gSave;

void UpdateSaveButton() {
    char text[64] = {};
    GetDialogItemText(kSetNameField, text, sizeof text);
    SetControlState(kOk, text[0] ? kControlEnabled : kControlDisabled);
}

void SaveSetDialog(DialogEventRecord* event) {
    event->result = kEventHandled;
    switch (event->event) {
        case kEventTemplateQuery: {
            auto* answer = reinterpret_cast<TemplateQueryAnswer*>(event->data1);
            answer->templateId = kSaveSetTemplate;
            answer->kind = kWindowModal;
            return;
        }
        case kEventAfterCreation:
            // Typing in the field is heard, so that "Save" follows it.
            SetWindowRecordFlags(0, kWindowFocusEvents, kWindowFocusEvents);
            return;
        case kEventCreateControls:
            CreateEditField(kSetNameField, 0, 0, kUnitText, 0, 0, 0);
            SetFieldMaxLength(kSetNameField, kSetNameSize - 1);
            CreatePushButton(kOk, 0, kPushButtonDefault);
            CreatePushButton(kCancel, 0, 0);
            return;
        case kEventInitialise: {
            MoveCurrentWindowToStoredPlace(kSaveSetTemplate);
            std::string name;
            const std::int16_t current = gManager.current;
            if (current >= 1 && current < kNewSet) GetSetName(current, &name);
            else if (current == kNoSet && gManager.previous >= 1 && gManager.previous < kNewSet)
                GetSetName(gManager.previous, &name);
            SetFieldValue(kSetNameField, name.c_str(), 0);
            SetControlFocus(kSetNameField, 0);
            UpdateSaveButton();
            return;
        }
        case kEventItemChanged:
        case kEventControlFocused:
            if (event->item == kSetNameField) UpdateSaveButton();
            else event->result = kEventNotHandled;
            return;
        case kEventValidate: {
            char text[64] = {};
            GetDialogItemText(kSetNameField, text, sizeof text);
            if (!text[0]) {
                event->result = kEventRefused;
                return;
            }
            if (FindSetByName(text) != kNewSet) {
                const std::string question = Replaced(Text(kReplaceText), text);
                if (ShowErrorAlert(kReplaceAlert, kIconInformation, question.c_str(), 0) == 2) event->result = kEventRefused;
            }
            return;
        }
        case kEventAccept: {
            char text[64] = {};
            GetDialogItemText(kSetNameField, text, sizeof text);
            std::int16_t index = FindSetByName(text);
            StoreModulesInSet(ListModules(), text, &index, true);
            gSave.named = index;
            return;
        }
        case kEventWindowEnds:
            StoreWindowData(static_cast<std::uint32_t>(kSaveSetTemplate), PackedCurrentWindowPlace());
            return;
        default: event->result = kEventNotHandled; return;
    }
}

// ---- The conflict dialog of an import ------------------------------------------------

struct ConflictState {
    std::int16_t existing = -1;
    const ModuleSet* imported = nullptr;
    bool rename = true;
};
ConflictState gConflict;

void FillSetModuleList(std::int32_t list, const ModuleSet& set) {
    std::vector<SetModuleEntry> entries;
    ReadSetEntries(set.block, set.count, &entries);
    DeleteAllListRows(list);
    for (const SetModuleEntry& entry : entries) {
        std::int32_t row = -1;
        if (InsertListRow(list, kPositionLast, &row) != 0) return;
        CellList cells = kNoHandle;
        if (NewControlList(&cells) != 0) return;
        if (entry.flags & kSetEntryEnabled) AddIcon(cells, kCheckIcon);
        else AddSpaceCell(cells, kPositionLast, 0, 8, 0);
        AddTextCell(cells, kPositionLast, 0, 0, 0, (" " + entry.name).c_str());
        SetListRowCellList(list, row, cells);
    }
    SelectListRow(list, -1);
}

void SetConflictDialog(DialogEventRecord* event) {
    event->result = kEventHandled;
    switch (event->event) {
        case kEventTemplateQuery: {
            auto* answer = reinterpret_cast<TemplateQueryAnswer*>(event->data1);
            answer->templateId = kConflictTemplate;
            answer->kind = kWindowModal;
            return;
        }
        case kEventCreateControls:
            CreateOwnerDrawStatic(4, 0);
            CreateListControl(7, 0);
            CreateListControl(8, 0);
            CreatePushButton(1, 0, kPushButtonDefault);
            CreatePushButton(2, 0, 0);
            return;
        case kEventInitialise: {
            MoveCurrentWindowToStoredPlace(kConflictTemplate);
            ShowStandardIcon(3, sys::kIconQuestion);
            std::string name;
            GetSetName(gConflict.existing, &name);
            SetDialogItemText(4, Replaced(Text(kConflictText), name).c_str());
            if (const ModuleSet* existing = GetSet(gConflict.existing)) FillSetModuleList(7, *existing);
            if (gConflict.imported) FillSetModuleList(8, *gConflict.imported);
            return;
        }
        case kEventItemHit:
            if (event->item == 1 || event->item == 2) {
                gConflict.rename = event->item == 1;
                bool closed = false;
                CloseCurrentDialog(kCloseAtOnce, event->item, &closed);
                return;
            }
            event->result = kEventNotHandled;
            return;
        case kEventWindowEnds:
            StoreWindowData(static_cast<std::uint32_t>(kConflictTemplate), PackedCurrentWindowPlace());
            return;
        default: event->result = kEventNotHandled; return;
    }
}

bool AskSetConflict(std::int16_t existing, const ModuleSet& imported) {
    gConflict = {existing, &imported, true};
    std::uint32_t id = 0;
    OpenDialogFromCallback(SetConflictDialog, 0, &id);
    const bool rename = gConflict.rename;
    gConflict = ConflictState{};
    return rename;
}

// ---- The manager --------------------------------------------------------------------

void HearSetNotice(std::uint32_t event, std::int16_t set) {
    if (gManager.window == 0) return;
    std::int32_t result = 0;
    SendDialogEvent(gManager.window, event, 0, set, 0, &result);
}

void InitialiseManager() {
    MoveCurrentWindowToStoredPlace(kManagerTemplate);
    DeleteAllListRows(kEnablePopup);
    for (std::int16_t n : {kYesText, kNoText}) InsertListRowWithText(kEnablePopup, kPositionLast, -1, Text(n).c_str());
    SelectListRow(kEnablePopup, -1);
    SetControlState(kEnableHeader, kControlDisabled);
    for (std::int16_t i = 1; i < GetModuleCount(); ++i) {
        ModuleRecord* module = GetModuleRecord(i);
        const std::uint16_t flags = module->flags;
        module->flags = static_cast<std::uint16_t>((flags & kModuleEnabledNextStart) ? flags | kModuleEnabledAtOpen
                                                                                     : flags & ~kModuleEnabledAtOpen);
    }
    FillModuleList(kModuleList, true, false);
    FillSetPopup();
    const ManagerPreferences* preferences = GetManagerPreferences();
    const std::int16_t set = preferences ? preferences->set : kNoSet;
    gManager.current = set;
    SelectSetInPopup(set);
    SelectListRow(kModuleList, -1);
    SetControlState(kImport, kControlEnabled);
    UpdateStatusBox(kModuleList, kAbout, kStatusText);
    gManager.previous = -1;
    gManager.current = set;
    UpdateSetButtons();
    UpdateManagerExplanation();
    if (IsManagerStartup() && IsManagerSpaceHeld()) sys::SetForegroundWindow(ManagerWindow());
}

void AcceptManager() {
    SetListRedraw(kModuleList, false);
    SetListRedraw(kSetPopup, false);
    std::int16_t chosen = GetSelectedSet();
    SaveListIntoSelectedSet(true);
    if (chosen >= 1 && chosen < kNewSet) chosen = static_cast<std::int16_t>(chosen - CountDeletedSetsBelow(chosen));
    if (ManagerPreferences* preferences = GetManagerPreferences()) preferences->set = chosen;
    SaveSets();
    StoreManagerPreferences();
}

// What Cancel leaves: the wishes as they were when the dialog opened, so
// that the quit moves no file the user did not ask for.
void RestoreWishes() {
    for (std::int16_t i = 1; i < GetModuleCount(); ++i) {
        ModuleRecord* module = GetModuleRecord(i);
        const std::uint16_t flags = module->flags;
        module->flags = static_cast<std::uint16_t>((flags & kModuleEnabledAtOpen) ? flags | kModuleEnabledNextStart
                                                                                  : flags & ~kModuleEnabledNextStart);
    }
}

void ModuleListEvent(DialogEventRecord* event) {
    if (event->data1 == kHitCellClick && event->data2 != 0) {
        gManager.enableColumnClick = false;
        const auto* click = reinterpret_cast<const ListCellClick*>(event->data2);
        if (click->column != kEnableColumn) return;
        gManager.enableColumnClick = true;
        SelectListRow(kModuleList, click->row);
        const ModuleRecord* module = RowModule(kModuleList, click->row);
        if (!module) return;
        const bool value = (module->flags & kModuleNew) ? Wished(module) : !Wished(module);
        SetSelectedModulesEnabled(value);
        UpdateStatusBox(kModuleList, kAbout, kStatusText);
    } else if (event->data1 == kHitSelectionChanged) {
        UpdateEnableColumn();
        UpdateStatusBox(kModuleList, kAbout, kStatusText);
    } else if (event->data1 == kHitDoubleClick) {
        std::int16_t state = 0;
        GetControlState(kAbout, &state);
        const std::vector<std::int32_t> rows = SelectedRows(kModuleList);
        if (!gManager.enableColumnClick && state == kControlEnabled && rows.size() == 1)
            ShowModuleAbout(RowModule(kModuleList, rows[0]));
    }
}

void PluginManagerDialog(DialogEventRecord* event) {
    event->result = kEventHandled;
    switch (event->event) {
        case kEventTemplateQuery: {
            auto* answer = reinterpret_cast<TemplateQueryAnswer*>(event->data1);
            answer->templateId = kManagerTemplate;
            answer->kind = kWindowModal;
            return;
        }
        case kEventAfterCreation:
            GetCurrentWindowId(&gManager.window);
            return;
        case kEventCreateControls: {
            SetupDialogItemPair(kStatusGroup, 0, 0);
            CreateOwnerDrawStatic(kStatusText, 0);
            CreateOwnerDrawStatic(kSetLabel, kStaticMnemonic);
            CreateOwnerDrawStatic(kExplanation, 0);
            for (std::int32_t item : {kAbout, kImport, kExport, kSaveAs, kDelete, kEnableHeader, kNameHeader, kStatusHeader,
                                      kCancel})
                CreatePushButton(item, 0, 0);
            CreatePushButton(kOk, 0, kPushButtonDefault);
            CreatePopupControl(kSetPopup, kSetLabel, 0, nullptr);
            CreateListControl(kModuleList, kListMultipleSelection);
            std::int32_t popup = kEnablePopup;
            CreatePopupMenuControl(&popup, 0, nullptr);
            SetListColumnHeader(kModuleList, kEnableColumn, kEnableHeader, popup);
            std::int32_t column = 0;
            AddListColumn(kModuleList, 0, kNameHeader, 0, nullptr, &column);
            AddListColumn(kModuleList, 0, kStatusHeader, 0, nullptr, &column);
            LayoutListColumns(kModuleList);
            return;
        }
        case kEventInitialise: InitialiseManager(); return;
        case kEventItemChanged:
        case kEventItemHit:
            switch (event->item) {
                case kSetPopup:
                    if (event->data1 == kHitSelectionChanged) SetChanged();
                    break;
                case kModuleList: ModuleListEvent(event); break;
                case kEnableHeader:
                    if (event->event == kEventItemHit) OpenEnableMenu();
                    break;
                case kEnablePopup:
                    if (event->event == kEventItemHit && event->data1 == kHitPopupMenuChoice) {
                        SetSelectedModulesEnabled(event->data2 == 0);
                        UpdateStatusBox(kModuleList, kAbout, kStatusText);
                    }
                    break;
                case kAbout:
                    if (event->event == kEventItemHit) {
                        const std::vector<std::int32_t> rows = SelectedRows(kModuleList);
                        if (rows.size() == 1) ShowModuleAbout(RowModule(kModuleList, rows[0]));
                    }
                    break;
                case kSaveAs:
                    if (event->event == kEventItemHit) {
                        std::uint32_t id = 0;
                        OpenDialogFromCallback(SaveSetDialog, 0, &id);
                        if (gSave.named >= 0) HearSetNotice(kSetAdded, gSave.named);
                        gSave = SaveSetState{};
                        UpdateManagerExplanation();
                    }
                    break;
                case kDelete:
                    if (event->event == kEventItemHit) {
                        DeleteSelectedSet(GetSelectedSet());
                        UpdateManagerExplanation();
                    }
                    break;
                case kImport:
                    if (event->event == kEventItemHit) ImportSet();
                    UpdateManagerExplanation();
                    break;
                case kExport:
                    if (event->event == kEventItemHit) ExportSet();
                    UpdateManagerExplanation();
                    break;
                default: event->result = kEventNotHandled; return;
            }
            if (event->item >= kSetPopup && event->item <= kExport) UpdateSetButtons();
            return;
        case kSetAdded:
        case kSetChosen:
            SelectSetInPopup(static_cast<std::int16_t>(event->data1));
            UpdateSetButtons();
            return;
        case kMissingRowsAdd: InsertMissingModuleRows(kModuleList, true); return;
        case kMissingRowsRemove: RemoveMissingModuleRows(); return;
        case kEventAccept: AcceptManager(); return;
        case kEventCancel: RestoreWishes(); return;
        case kEventWindowEnds:
            StoreWindowData(static_cast<std::uint32_t>(kManagerTemplate), PackedCurrentWindowPlace());
            gManager = ManagerState{};
            ReleaseManagerData();
            return;
        default: event->result = kEventNotHandled; return;
    }
}

void RunManager(ModuleActivationRecord*) {
    std::uint32_t id = 0;
    OpenDialogFromCallback(PluginManagerDialog, 0, &id);
}

// ---- The load-error dialog ------------------------------------------------------------

constexpr std::int32_t kErrorManager = 1, kErrorIgnore = 2, kErrorList = 3, kErrorText = 4, kErrorAbout = 6,
                       kErrorStatus = 8, kErrorGroup = 9, kDontShow = 10;
bool gAskedManager = false;

void ModuleLoadErrorDialog(DialogEventRecord* event) {
    event->result = kEventHandled;
    switch (event->event) {
        case kEventTemplateQuery: {
            auto* answer = reinterpret_cast<TemplateQueryAnswer*>(event->data1);
            answer->templateId = kLoadErrorTemplate;
            answer->kind = kWindowModal;
            return;
        }
        case kEventCreateControls:
            SetupDialogItemPair(kErrorGroup, 0, 0);
            CreateOwnerDrawStatic(kErrorText, 0);
            CreateOwnerDrawStatic(kErrorStatus, 0);
            CreateListControl(kErrorList, 0);
            CreatePushButton(kErrorAbout, 0, 0);
            CreateCheckBox(kDontShow, 0);
            CreatePushButton(kErrorIgnore, 0, 0);
            CreatePushButton(kErrorManager, 0, kPushButtonDefault);
            return;
        case kEventInitialise:
            MoveCurrentWindowToStoredPlace(kLoadErrorTemplate);
            ShowStandardIcon(7, sys::kIconExclamation);
            FillModuleList(kErrorList, false, true);
            SetDialogItemText(kErrorText, Text(RowCount(kErrorList) <= 1 ? kOneFailedText : kSomeFailedText).c_str());
            SelectListRow(kErrorList, 0);
            UpdateStatusBox(kErrorList, kErrorAbout, kErrorStatus);
            SetCheckBoxValue(kDontShow, 0);
            SystemBeep();
            return;
        case kEventItemHit:
            switch (event->item) {
                case kErrorList:
                    if (event->data1 == kHitSelectionChanged) {
                        UpdateStatusBox(kErrorList, kErrorAbout, kErrorStatus);
                    } else if (event->data1 == kHitDoubleClick) {
                        std::int32_t row = -1;
                        GetListSelection(kErrorList, &row);
                        if (row >= 0) ShowModuleAbout(RowModule(kErrorList, row));
                    }
                    return;
                case kErrorAbout: {
                    std::int32_t row = -1;
                    GetListSelection(kErrorList, &row);
                    if (row >= 0) ShowModuleAbout(RowModule(kErrorList, row));
                    return;
                }
                case kDontShow:
                    if (ManagerPreferences* preferences = GetManagerPreferences())
                        preferences->options = static_cast<std::uint16_t>(preferences->options ^ kManagerShowOnLoadError);
                    return;
                case kErrorManager:
                case kErrorIgnore: {
                    gAskedManager = event->item == kErrorManager;
                    bool closed = false;
                    CloseCurrentDialog(kCloseAtOnce, event->item, &closed);
                    return;
                }
                default: event->result = kEventNotHandled; return;
            }
        case kEventWindowEnds:
            StoreWindowData(static_cast<std::uint32_t>(kLoadErrorTemplate), PackedCurrentWindowPlace());
            StoreManagerPreferences();
            return;
        default: event->result = kEventNotHandled; return;
    }
}

bool RunLoadErrors() {
    gAskedManager = false;
    std::uint32_t id = 0;
    OpenDialogFromCallback(ModuleLoadErrorDialog, 0, &id);
    return gAskedManager;
}

}  // namespace

std::uint32_t GetModuleManagerWindow() { return gManager.window; }

void InstallModuleManagerDialogs() {
    SetModuleManagerDialogHooks({RunManager, RunLoadErrors});
    SetModuleSetNotifier(HearSetNotice);
    SetSetConflictChooser(AskSetConflict);
}
