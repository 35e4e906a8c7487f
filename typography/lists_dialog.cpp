#include "typography/lists_dialog.h"

#include <algorithm>
#include <cstring>

#include "model/document.h"
#include "model/document_slots.h"
#include "platform/four_char_code.h"
#include "platform/menus.h"
#include "platform/resource_manager.h"
#include "platform/string_utils.h"
#include "system/window/window.h"
#include "text/style_records.h"
#include "typography/default_para_styles.h"
#include "typography/lists_palette.h"
#include "typography/style_sheets_dialog.h"
#include "typography/style_tables.h"
#include "ui/cell_list.h"
#include "ui/command_handlers.h"
#include "ui/control_handlers.h"
#include "ui/document_windows.h"
#include "ui/event_polling.h"
#include "ui/framework.h"
#include "ui/list_control.h"
#include "ui/pending_error.h"
#include "ui/preferences_store.h"

namespace {

constexpr std::int16_t kTexts = 500;
constexpr std::int16_t kNames = 545;
constexpr std::int16_t kDefaultsTitle = 137;
constexpr std::int16_t kDocumentTitle = 138;
constexpr std::int16_t kListsWord = 232;
constexpr std::int16_t kListWord = 240;
constexpr std::int16_t kAppendText = 447;
constexpr std::int16_t kCompareText = 449;
constexpr std::int16_t kCopyName = 1, kCopyNumberedName = 2, kNewListName = 8;
constexpr std::int16_t kMessageNoName = 150;
constexpr std::int16_t kMessageNameTaken = 151;
constexpr std::int16_t kLevelMenu = 46, kNumberingMenu = 47;
constexpr std::int32_t kDataBytes = kListDefinitionSize - 66;  // flags and entries
constexpr std::int32_t kNameLimit = 63;
constexpr std::uint32_t kButtonTimerMs = 200;
constexpr std::int32_t kDescriptionBytes = 2048;
constexpr FourCharCode kListType = MakeFourCharCode("LIST");
// Pop-up menus of Edit List's columns (items of no template).
constexpr std::int32_t kLevelPopup = 20, kNumberingPopup = 21, kFormatPopup = 22;
constexpr std::int32_t kAvailableHeader = 16, kNameHeader = 12;

struct ListsState {
    std::uint32_t windowId = 0;
    Handle table = kNoHandle;  // the document's, or LIST 1
    bool defaults = false;
    Handle styles = kNoHandle;  // the working paragraph style table (a plain copy)
    bool stylesLoaded = false;
    void* append = nullptr;    // a pending Append request
    bool saved = false;
};
ListsState gLists;
ListsAppendHooks gHooks;

struct EditSession {
    std::int16_t mode = kEditListNew;
    ListDefinition definition{};
    std::vector<std::string> names;  // of the Lists dialog's rows
    std::int32_t editedRow = -1;
    bool accepted = false;
    std::vector<std::pair<std::string, std::int16_t>> formatRows;  // the Format As menu: name, number
};
EditSession gEdit;

bool HasDocument() {
    return CurrentDocumentSlot >= 0 && CurrentDocumentSlot != kClipboardDocumentSlot && CurrentDocument != nullptr;
}

std::string Text(std::int16_t index) { return GetIndexedString(kTexts, index); }
void SetButton(std::int32_t item, bool enabled) { SetControlState(item, enabled ? kControlEnabled : kControlDisabled); }
std::string Replace(std::string text, const char* marker, const std::string& value) {
    const std::size_t at = text.find(marker);
    if (at != std::string::npos) text.replace(at, std::strlen(marker), value);
    return text;
}

std::int32_t RowCount(std::int32_t list) {
    std::int32_t count = 0;
    GetListRowCount(list, &count);
    return count;
}

std::vector<std::int32_t> SelectedRows(std::int32_t list) {
    std::vector<std::int32_t> rows;
    std::int32_t row = -1;
    while (GetNextSelectedRow(list, row, &row) == kFrameworkOk && row >= 0) {
        if (!rows.empty() && row <= rows.back()) break;
        rows.push_back(row);
    }
    return rows;
}

std::string RowName(std::int32_t list, std::int32_t row) {
    char text[256] = {};
    GetListRowText(list, row, sizeof text, text, nullptr);
    return text;
}

// The row a name goes to in a list sorted by name without regard to case.
std::int32_t NamePosition(std::int32_t list, const std::string& name) {
    std::int32_t low = 0, high = RowCount(list);
    while (low < high) {
        const std::int32_t middle = (low + high) / 2;
        if (CompareSystemTextNoCase(RowName(list, middle).c_str(), name.c_str()) <= 0) low = middle + 1;
        else high = middle;
    }
    return low;
}

std::string DefinitionName(const ListDefinition& definition) {
    return std::string(definition.name, strnlen(definition.name, kNameLimit));
}

std::int32_t CountParaStyles(Handle styles) { return GetHandleSize(styles) > 0 ? GetHandleSize(styles) / kParaStyleBytes : 0; }

std::string ParaStyleName(Handle styles, std::int16_t number) {
    if (number < 1 || number > CountParaStyles(styles)) return {};
    const char* name = DerefHandleAs<char>(styles) + (number - 1) * kParaStyleBytes;
    return std::string(name, strnlen(name, kNameLimit));
}

Handle PlainCopy(Handle source) {
    const std::int32_t size = source != kNoHandle ? GetHandleSize(source) : 0;
    Handle copy = AllocateHandle(std::max(size, 0));
    if (copy != kNoHandle && size > 0) std::memcpy(DerefHandle(copy), DerefHandle(source), static_cast<std::size_t>(size));
    return copy;
}

std::string MenuEntryText(std::int16_t menuId, std::int32_t entry) {
    const sys::MenuHandle loaded = LoadMenuResource(menuId);
    if (loaded == 0) return {};
    sys::MenuHandle menu = sys::GetSubMenu(loaded, 0);
    if (menu == 0) menu = loaded;
    char text[kMenuEntryTextSize] = {};
    GetMenuEntryText(menu, entry, text, true);
    sys::DestroyMenu(loaded);
    return text;
}

// ---- The Lists dialog ------------------------------------------------------------------

void ShowDescription(std::int32_t row) {
    Handle text = AllocateHandleClear(kDescriptionBytes);
    if (text == kNoHandle) return;
    std::string shown;
    if (DescribeSelectedList(row, text))
        shown.assign(DerefHandleAs<char>(text), strnlen(DerefHandleAs<char>(text), static_cast<std::size_t>(GetHandleSize(text))));
    FreeHandle(text);
    SetDialogItemText(kListsDescription, shown.c_str());
}

void SelectionChanged() {
    const std::vector<std::int32_t> rows = SelectedRows(kListsRows);
    SetButton(kListsEdit, rows.size() == 1);
    SetButton(kListsDuplicate, rows.size() == 1 && RowCount(kListsRows) < kMostListDefinitions);
    SetButton(kListsDelete, !rows.empty());
    if (rows.size() == 1) ShowDescription(rows[0]);
    else SetDialogItemText(kListsDescription, "");
}

void SetTitle() {
    if (!HasDocument()) {
        SetTopWindowTitle(Text(kDefaultsTitle).c_str());
        return;
    }
    std::string title;
    if (sys::WindowHandle window = GetDocumentWindowHandle(CurrentDocumentSlot)) title = sys::GetWindowText(window);
    if (title.empty() && GetDocumentWindowName(CurrentDocumentSlot)) title = GetDocumentWindowName(CurrentDocumentSlot);
    SetTopWindowTitle(Replace(Text(kDocumentTitle), "^1", title).c_str());
}

bool CompareCondition() {
    std::uint16_t keys = 0;
    GetModifierKeys(&keys);
    std::int32_t first = -1, second = -1;
    return (keys & kModifierAlt) != 0 && SelectedRows(kListsRows).size() == 2 &&
           GetCompareSelection(kListsRows, &first, &second);
}

void UpdateAppendButton() {
    const std::string wanted = Text(CompareCondition() ? kCompareText : kAppendText);
    char shown[64] = {};
    GetControlText(kListsAppend, shown, sizeof shown);
    if (wanted != shown) SetControlText(kListsAppend, wanted.c_str());
}

Handle OpenDefaultTable() {
    Handle table = LoadResourceByType(kListType, 1);
    if (table != kNoHandle) return table;
    // No default lists yet: an empty LIST 1 in the preferences file.
    Handle empty = AllocateEmptyHandle();
    if (empty == kNoHandle) return kNoHandle;
    const std::int16_t current = GetCurrentResourceFile();
    SetCurrentResourceFile(GetPreferencesFileReference());
    AddResource(empty, kListType, 1, "");
    SetCurrentResourceFile(current);
    if (GetResourceError() != kResourceOk) {
        FreeHandle(empty);
        return kNoHandle;
    }
    return empty;
}

void Created(std::uint32_t id) {
    gLists = ListsState{};
    gLists.windowId = id;
    if (HasDocument()) {
        gLists.table = CurrentDocument->listStyles;
        gLists.styles = PlainCopy(CurrentDocument->paragraphStyles);
    } else {
        gLists.defaults = true;
        gLists.table = OpenDefaultTable();
        const Handle defaults = LoadDefaultParaStyles(false, false);
        gLists.styles = PlainCopy(defaults);
        if (defaults != kNoHandle) ReleaseDefaultParaStyles(defaults, false, false);
    }
}

void Initialise() {
    MoveCurrentWindowToStoredPlace(kListsDialogTemplate);
    SetTitle();
    FillListRows(kListsRows, gLists.table);
    if (RowCount(kListsRows) > 0) SelectListRow(kListsRows, 0);
    SelectionChanged();
    SetButton(kListsNew, RowCount(kListsRows) < kMostListDefinitions);
    std::uint32_t timer = 0;
    StartWindowTimer(kButtonTimerMs, 0, &timer);
}

void OpenEditList(std::int16_t mode);

void DeleteSelected() {
    const std::vector<std::int32_t> rows = SelectedRows(kListsRows);
    for (std::size_t k = rows.size(); k-- > 0;) DeleteListRow(kListsRows, rows[k]);
    SetButton(kListsEdit, false);
    SetButton(kListsDuplicate, false);
    SetButton(kListsDelete, false);
    SetButton(kListsNew, RowCount(kListsRows) < kMostListDefinitions);
    SetDialogItemText(kListsDescription, "");
}

void Compare() {
    const std::vector<std::int32_t> rows = SelectedRows(kListsRows);
    if (rows.size() != 2 || !gHooks.compare) {
        SystemBeep();
        return;
    }
    Handle descriptions[2] = {AllocateHandleClear(kDescriptionBytes), AllocateHandleClear(kDescriptionBytes)};
    std::string names[2];
    for (int k = 0; k < 2; k++) {
        ListDefinition definition{};
        ListRowDefinition(kListsRows, rows[k], &definition);
        names[k] = DefinitionName(definition);
        if (descriptions[k]) DescribeListDefinition(definition, gLists.styles, false, descriptions[k]);
    }
    if (descriptions[0] && descriptions[1])
        gHooks.compare(names[0].c_str(), names[1].c_str(), descriptions[0], descriptions[1], Text(kListWord).c_str(),
                       Text(kListsWord).c_str());
    for (Handle h : descriptions)
        if (h) FreeHandle(h);
}

void Append() {
    if (!gHooks.append) {
        SystemBeep();
        return;
    }
    Handle rows = kNoHandle;
    if (StoreListRows(kListsRows, &rows, true) != 0 || rows == kNoHandle) return;
    Handle lists = kNoHandle, styles = kNoHandle;
    if (!gHooks.append(&gLists.append, rows, &lists, &styles)) return;
    FillListRows(kListsRows, lists);
    if (lists != kNoHandle) FreeHandle(lists);
    if (styles != kNoHandle) {
        if (gLists.styles != kNoHandle) FreeHandle(gLists.styles);
        gLists.styles = styles;
    }
    if (RowCount(kListsRows) > 0) SelectListRow(kListsRows, 0);
    SelectionChanged();
    SetButton(kListsEdit, RowCount(kListsRows) > 0);
    SetButton(kListsNew, RowCount(kListsRows) < kMostListDefinitions);
}

void AppendOrCompare() {
    if (CompareCondition()) Compare();
    else Append();
}

// LIST 1 of the preferences file takes the stored rows.
void WriteDefaultLists(Handle stored) {
    const std::int16_t preferences = GetPreferencesFileReference();
    if (preferences == 0) return;
    Handle resource = gLists.table;
    const std::int32_t size = GetHandleSize(stored);
    if (resource != kNoHandle && GetResourceHomeFile(resource) == preferences) {
        if (!ResizeHandle(resource, size)) return;
        if (size > 0) std::memcpy(DerefHandle(resource), DerefHandle(stored), static_cast<std::size_t>(size));
        MarkResourceChanged(resource);
        SavePreferencesFile(resource);
        return;
    }
    Handle copy = PlainCopy(stored);
    if (copy == kNoHandle) return;
    const std::int16_t previous = GetCurrentResourceFile();
    SetCurrentResourceFile(preferences);
    AddResource(copy, kListType, 1, "");
    SetCurrentResourceFile(previous);
    if (GetResourceError() == kResourceOk) SavePreferencesFile(copy);
    else FreeHandle(copy);
}

void PressedSave() {
    Handle stored = kNoHandle;
    if (StoreListRows(kListsRows, &stored, true) != 0 || stored == kNoHandle) {
        AlertErrorCode(-108);
        return;
    }
    if (HasDocument()) {
        if (CurrentDocument->listStyles != kNoHandle) FreeHandle(CurrentDocument->listStyles);
        CurrentDocument->listStyles = stored;
        gLists.table = stored;
        MarkDocumentModified();
    } else {
        WriteDefaultLists(stored);
        FreeHandle(stored);
    }
    // Style sheets that came with an Append are installed with it.
    if (gLists.append && gHooks.commit) gHooks.commit(gLists.append);
    gLists.append = nullptr;
    gLists.saved = true;
    RefreshListsPaletteNames();
    bool closed = false;
    CloseCurrentDialog(kCloseAccept, 1, &closed);
}

void Ended() {
    StoreWindowData(static_cast<std::uint32_t>(kListsDialogTemplate), PackedCurrentWindowPlace());
    if (gLists.append && gHooks.discard) gHooks.discard(gLists.append);
    gLists.append = nullptr;
    if (gLists.styles != kNoHandle) FreeHandle(gLists.styles);
    if (gLists.defaults && gLists.table != kNoHandle) ReleaseResourceHandle(gLists.table);
    gLists = ListsState{};
}

// The Edit List dialog's OK: the definition's row takes its place in list 8.
void EditAccepted() {
    const ListDefinition& definition = gEdit.definition;
    if (gEdit.mode == kEditListEdit && gEdit.editedRow >= 0) DeleteListRow(kListsRows, gEdit.editedRow);
    const std::string name = DefinitionName(definition);
    const std::int32_t at = NamePosition(kListsRows, name);
    std::int32_t row = 0;
    if (InsertListRow(kListsRows, at, &row) != kFrameworkOk) return;
    SetListRowText(kListsRows, row, -1, name.c_str());
    SetListRowData(kListsRows, row, kDataBytes, &definition.flags);
    SelectListRow(kListsRows, -1);
    SelectListRow(kListsRows, row);
    SelectionChanged();
    const bool room = RowCount(kListsRows) < kMostListDefinitions;
    SetButton(kListsNew, room);
    SetButton(kListsDuplicate, room);
    SetButton(kListsSave, true);
    ScrollListToSelection(kListsRows);
}

void OpenEditList(std::int16_t mode) {
    if (mode != kEditListEdit && RowCount(kListsRows) >= kMostListDefinitions) return;
    gEdit = EditSession{};
    gEdit.mode = mode;
    for (std::int32_t row = 0; row < RowCount(kListsRows); row++) gEdit.names.push_back(RowName(kListsRows, row));
    if (mode == kEditListNew) {
        gEdit.definition = ListDefinition{};
        for (ListEntry& entry : gEdit.definition.entries) entry = {-1, 0, 0, 0, -1};
        const std::string name = UniqueListName(mode, {}, gEdit.names);
        std::memcpy(gEdit.definition.name, name.data(), name.size());
    } else {
        const std::vector<std::int32_t> rows = SelectedRows(kListsRows);
        if (rows.size() != 1 || !ListRowDefinition(kListsRows, rows[0], &gEdit.definition)) return;
        gEdit.editedRow = rows[0];
        if (mode == kEditListDuplicate) {
            const std::string name = UniqueListName(mode, DefinitionName(gEdit.definition), gEdit.names);
            std::memset(gEdit.definition.name, 0, sizeof gEdit.definition.name);
            std::memcpy(gEdit.definition.name, name.data(), name.size());
        }
    }
    std::uint32_t id = 0;
    OpenDialogFromCallback(EditListDialogProc, 0, &id);
    if (!gEdit.accepted) return;
    if (PushCurrentWindow(gLists.windowId) != kFrameworkOk) return;
    EditAccepted();
    PopCurrentWindow();
}

// ---- The Edit List dialog --------------------------------------------------------------

ListStyleRowData StyleRow(std::int32_t list, std::int32_t row) {
    ListStyleRowData data{};
    std::int32_t length = 0;
    GetListRowData(list, row, sizeof data, &data, &length);
    return data;
}

void ShowStyleColumns(std::int32_t row) {
    const ListStyleRowData data = StyleRow(kEditListChosen, row);
    const std::string level = std::to_string(data.level + 1);
    const std::string numbering = MenuEntryText(kNumberingMenu, data.numbering + 1);
    const std::string format = ParaStyleName(gLists.styles, data.formatAs);
    SetListColumnText(kEditListChosen, row, 1, -1, level.c_str());
    SetListColumnText(kEditListChosen, row, 2, -1, numbering.c_str());
    SetListColumnText(kEditListChosen, row, 3, -1, format.c_str());
}

// A style row in name order; the row it took.
std::int32_t InsertStyleRow(std::int32_t list, const std::string& name, const ListStyleRowData& data) {
    const std::int32_t at = NamePosition(list, name);
    std::int32_t row = 0;
    if (InsertListRow(list, at, &row) != kFrameworkOk) return -1;
    SetListRowText(list, row, -1, name.c_str());
    CellList cells = kNoHandle;
    if (MakeStyleRowCells(0, 0, name.c_str(), &cells) == kFrameworkOk && cells != kNoHandle) {
        if (list == kEditListChosen) SetListColumnCellList(list, row, 0, cells);
        else SetListRowCellList(list, row, cells);
    }
    SetListRowData(list, row, sizeof data, &data);
    if (list == kEditListChosen) ShowStyleColumns(row);
    return row;
}

void UpdateEditButtons() {
    const bool available = !SelectedRows(kEditListAvailable).empty();
    SetButton(kEditListMoveIn, available && RowCount(kEditListChosen) < kListEntryCount);
    const bool chosen = !SelectedRows(kEditListChosen).empty();
    for (std::int32_t item : {kEditListMoveOut, kEditListLevelHeader, kEditListNumberingHeader, kEditListFormatHeader})
        SetButton(item, chosen);
}

void FillEditList() {
    MoveCurrentWindowToStoredPlace(kEditListTemplate);
    for (const auto& [popup, menuId] : {std::pair{kLevelPopup, kLevelMenu}, std::pair{kNumberingPopup, kNumberingMenu}}) {
        if (sys::MenuHandle menu = LoadMenuResource(menuId)) {
            const sys::MenuHandle rows = sys::GetSubMenu(menu, 0) ? sys::GetSubMenu(menu, 0) : menu;
            FillPopupFromMenu(popup, rows, 0);
            sys::DestroyMenu(menu);
        }
    }
    SetFieldMaxLength(kEditListName, kNameLimit);
    const ListDefinition& definition = gEdit.definition;
    SetFieldValue(kEditListName, DefinitionName(definition).c_str(), 0);
    SelectFieldText(kEditListName, 0, -1);
    SetCheckBoxValue(kEditListAlphabetical, (definition.flags & kListAlphabetical) ? 1 : 0);
    SetListRedraw(kEditListAvailable, false);
    SetListRedraw(kEditListChosen, false);
    gEdit.formatRows.clear();
    for (std::int32_t i = 0; i < CountParaStyles(gLists.styles); i++) {
        const std::int16_t number = static_cast<std::int16_t>(i + 1);
        const std::string name = ParaStyleName(gLists.styles, number);
        const ListEntry* named = nullptr;
        for (const ListEntry& entry : definition.entries) {
            if (entry.style == -1) break;
            if (entry.style == number) named = &entry;
        }
        if (named) InsertStyleRow(kEditListChosen, name, {number, named->level, named->numbering, named->formatAs});
        else InsertStyleRow(kEditListAvailable, name, {number, 0, 0, 1});
        gEdit.formatRows.emplace_back(name, number);
    }
    std::stable_sort(gEdit.formatRows.begin(), gEdit.formatRows.end(), [](const auto& a, const auto& b) {
        return CompareSystemTextNoCase(a.first.c_str(), b.first.c_str()) < 0;
    });
    for (const auto& [name, number] : gEdit.formatRows) {
        std::int32_t row = 0;
        InsertListRow(kFormatPopup, kPositionLast, &row);
        SetListRowText(kFormatPopup, row, -1, name.c_str());
        SetListRowValue(kFormatPopup, row, number);
    }
    SetListRedraw(kEditListAvailable, true);
    SetListRedraw(kEditListChosen, true);
    UpdateEditButtons();
}

void Move(std::int32_t from, std::int32_t to) {
    const std::vector<std::int32_t> rows = SelectedRows(from);
    if (rows.empty()) return;
    std::vector<std::pair<std::string, ListStyleRowData>> moving;
    for (std::int32_t row : rows) {
        if (to == kEditListChosen && RowCount(kEditListChosen) + static_cast<std::int32_t>(moving.size()) >= kListEntryCount)
            break;
        moving.emplace_back(RowName(from, row), StyleRow(from, row));
    }
    SetListRedraw(from, false);
    SetListRedraw(to, false);
    for (std::size_t k = moving.size(); k-- > 0;) DeleteListRow(from, rows[k]);
    SelectListRow(to, -1);
    std::vector<std::int32_t> placed;
    for (const auto& [name, data] : moving) {
        const std::int32_t row = InsertStyleRow(to, name, data);
        for (std::int32_t& p : placed)
            if (p >= row) p++;
        placed.push_back(row);
    }
    for (std::int32_t row : placed) SelectListRowRange(to, row, 1, true);
    SelectListRow(from, -1);
    const std::int32_t left = RowCount(from);
    if (left > 0) SelectListRow(from, std::min(rows[0], left - 1));
    SetListRedraw(from, true);
    SetListRedraw(to, true);
    ScrollListToSelection(to);
    UpdateEditButtons();
}

// The value of the column all selected rows share, or -1.
std::int32_t SharedValue(std::int32_t header) {
    std::int32_t shared = -2;
    for (std::int32_t row : SelectedRows(kEditListChosen)) {
        const ListStyleRowData data = StyleRow(kEditListChosen, row);
        const std::int32_t value = header == kEditListLevelHeader ? data.level
                                   : header == kEditListNumberingHeader ? data.numbering
                                                                        : data.formatAs;
        if (shared == -2) shared = value;
        else if (shared != value) return -1;
    }
    return shared < 0 ? -1 : shared;
}

std::int32_t PopupOf(std::int32_t header) {
    return header == kEditListLevelHeader ? kLevelPopup : header == kEditListNumberingHeader ? kNumberingPopup : kFormatPopup;
}

void OpenColumnMenu(std::int32_t header) {
    if (SelectedRows(kEditListChosen).empty()) return;
    const std::int32_t popup = PopupOf(header);
    const std::int32_t value = SharedValue(header);
    std::int32_t shown = -1;
    if (value >= 0) {
        if (header == kEditListFormatHeader) {
            for (std::size_t k = 0; k < gEdit.formatRows.size(); k++)
                if (gEdit.formatRows[k].second == value) shown = static_cast<std::int32_t>(k);
        } else {
            shown = value;
        }
    }
    SelectListRow(popup, shown);
    sys::WindowHandle window = 0;
    if (GetControlWindow(header, &window) != kFrameworkOk || !window) return;
    const sys::Rect r = sys::GetWindowRect(window);
    std::int32_t chosen = -1;
    ShowPopupMenuControl(popup, sys::Point{r.left, r.bottom}, &chosen);
}

void ColumnChosen(std::int32_t popup, std::int32_t menuRow) {
    if (menuRow < 0) return;
    for (std::int32_t row : SelectedRows(kEditListChosen)) {
        ListStyleRowData data = StyleRow(kEditListChosen, row);
        if (popup == kLevelPopup) data.level = static_cast<std::uint8_t>(std::min(menuRow, 7));
        else if (popup == kNumberingPopup) data.numbering = static_cast<std::uint8_t>(std::min(menuRow, 2));
        else if (menuRow < static_cast<std::int32_t>(gEdit.formatRows.size())) data.formatAs = gEdit.formatRows[menuRow].second;
        SetListRowData(kEditListChosen, row, sizeof data, &data);
        ShowStyleColumns(row);
    }
}

void EditOk() {
    char typed[256] = {};
    std::int32_t value = 0;
    std::int16_t invalid = 0;
    ReadFieldValue(kEditListName, typed, &value, &invalid);
    const std::string name = StripListName(typed);
    if (name.empty()) {
        AlertErrorCode(kMessageNoName);
        SetControlFocus(kEditListName, 0);
        SelectFieldText(kEditListName, 0, -1);
        return;
    }
    for (std::size_t row = 0; row < gEdit.names.size(); row++) {
        if (gEdit.mode == kEditListEdit && static_cast<std::int32_t>(row) == gEdit.editedRow) continue;
        if (!SameTableName(gEdit.names[row].c_str(), name.c_str())) continue;
        const std::string kind = Text(kListWord);
        SetMessageParams(kUnitText, 0, reinterpret_cast<std::intptr_t>(kind.c_str()), 0, 0);
        AlertErrorCode(kMessageNameTaken);
        SetControlFocus(kEditListName, 0);
        SelectFieldText(kEditListName, 0, -1);
        return;
    }
    ListDefinition definition{};
    std::memcpy(definition.name, name.data(), name.size());
    std::int16_t alphabetical = 0;
    GetCheckBoxValue(kEditListAlphabetical, &alphabetical);
    definition.flags = alphabetical ? kListAlphabetical : 0;
    std::vector<ListStyleRowData> rows;
    for (std::int32_t row = 0; row < RowCount(kEditListChosen); row++) rows.push_back(StyleRow(kEditListChosen, row));
    StoreStyleEntries(rows, &definition);
    gEdit.definition = definition;
    gEdit.accepted = true;
    bool closed = false;
    CloseCurrentDialog(kCloseAtOnce, 1, &closed);
}

void ListsCommand(std::uint16_t, CommandOutcome*) { RunListsDialog(); }

}  // namespace

void FillListRows(std::int32_t list, Handle table) {
    SetListRedraw(list, false);
    DeleteAllListRows(list);
    const std::int32_t count = GetHandleSize(table) > 0 ? GetHandleSize(table) / kListDefinitionSize : 0;
    for (std::int32_t i = 0; i < count; i++) {
        ListDefinition definition = DerefHandleAs<ListDefinition>(table)[i];
        definition.workingNumber = static_cast<std::uint16_t>(i + 1);
        DerefHandleAs<ListDefinition>(table)[i].workingNumber = definition.workingNumber;
        const std::string name = DefinitionName(definition);
        std::int32_t row = 0;
        if (InsertListRow(list, NamePosition(list, name), &row) != kFrameworkOk) break;
        SetListRowText(list, row, -1, name.c_str());
        SetListRowData(list, row, kDataBytes, &definition.flags);
    }
    SetListRedraw(list, true);
}

bool ListRowDefinition(std::int32_t list, std::int32_t row, ListDefinition* out) {
    *out = ListDefinition{};
    std::int32_t length = 0;
    if (row < 0 || row >= RowCount(list) || GetListRowData(list, row, kDataBytes, &out->flags, &length) != kFrameworkOk ||
        length != kDataBytes)
        return false;
    const std::string name = RowName(list, row);
    std::memcpy(out->name, name.data(), std::min<std::size_t>(name.size(), kNameLimit));
    return true;
}

std::int16_t StoreListRows(std::int32_t list, Handle* table, bool allocate) {
    const std::int32_t count = RowCount(list);
    std::vector<ListDefinition> rows;
    for (std::int32_t row = 0; row < count; row++) {
        ListDefinition definition{};
        if (!ListRowDefinition(list, row, &definition)) continue;
        definition.workingNumber = 0;
        rows.push_back(definition);
    }
    bool made = false;
    if (*table == kNoHandle) {
        if (!allocate) return -108;
        // With a data block even when empty: the tables it goes to grow in place.
        *table = AllocateHandle(0);
        if (*table == kNoHandle) return -108;
        made = true;
    }
    const std::int32_t size = static_cast<std::int32_t>(rows.size()) * kListDefinitionSize;
    if (!SetTableSize(table, size)) {
        if (made) {
            FreeHandle(*table);
            *table = kNoHandle;
        }
        return -108;
    }
    if (size > 0) std::memcpy(DerefHandle(*table), rows.data(), static_cast<std::size_t>(size));
    return 0;
}

bool DescribeSelectedList(std::int32_t row, Handle text) {
    if (row < 0) {
        const std::vector<std::int32_t> rows = SelectedRows(kListsRows);
        if (rows.size() != 1) return false;
        row = rows[0];
    }
    ListDefinition definition{};
    if (!ListRowDefinition(kListsRows, row, &definition)) return false;
    DescribeListDefinition(definition, gLists.styles, false, text);
    return true;
}

std::string UniqueListName(std::int16_t mode, const std::string& base, const std::vector<std::string>& names) {
    auto taken = [&](const std::string& name) {
        return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return SameTableName(n.c_str(), name.c_str()); });
    };
    for (std::int32_t n = 1;; n++) {
        std::string name;
        if (mode == kEditListDuplicate) {
            name = Replace(GetIndexedString(kNames, n == 1 ? kCopyName : kCopyNumberedName), "^1", base);
            name = Replace(name, "^2", std::to_string(n));
        } else {
            name = GetIndexedString(kNames, kNewListName);
            if (n > 1) name += " " + std::to_string(n);
        }
        if (name.size() > static_cast<std::size_t>(kNameLimit)) name.resize(kNameLimit);
        if (!taken(name) || n > kMostListDefinitions + 1) return name;
    }
}

std::string StripListName(const std::string& typed) {
    std::string name = typed.substr(0, std::min<std::size_t>(typed.size(), kNameLimit));
    auto blank = [](char c) { return c == ' ' || static_cast<unsigned char>(c) == 160; };
    while (!name.empty() && blank(name.back())) name.pop_back();
    std::size_t first = 0;
    while (first < name.size() && blank(name[first])) first++;
    return name.substr(first);
}

void StoreStyleEntries(const std::vector<ListStyleRowData>& rows, ListDefinition* definition) {
    for (std::int32_t i = 0; i < kListEntryCount; i++) {
        ListEntry& entry = definition->entries[i];
        if (i < static_cast<std::int32_t>(rows.size())) {
            const ListStyleRowData& row = rows[static_cast<std::size_t>(i)];
            entry = {row.style, row.level, row.numbering, 0, row.formatAs};
        } else {
            entry = {-1, 0, 0, 0, -1};
        }
    }
}

void ListsDialogProc(DialogEventRecord* event) {
    event->result = kEventHandled;
    switch (event->event) {
        case kEventTemplateQuery: {
            auto* answer = reinterpret_cast<TemplateQueryAnswer*>(event->data1);
            answer->templateId = kListsDialogTemplate;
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
            CreateListBoxControl(kListsRows, kListMultipleSelection, nullptr);
            CreatePushButton(kListsEdit, 0, kPushButtonDefault);
            for (std::int32_t item : {2, kListsSave, kListsNew, kListsDuplicate, kListsDelete, kListsAppend})
                CreatePushButton(item, 0, 0);
            CreateEditField(kListsDescription, 0, 0, kUnitText, 0, 0, 0);
            return;
        case kEventInitialise: Initialise(); return;
        case kEventItemHit:
            switch (event->item) {
                case kListsRows:
                    if (event->data1 == kHitSelectionChanged) {
                        SelectionChanged();
                    } else if (event->data1 == kHitDoubleClick) {
                        std::uint16_t keys = 0;
                        GetModifierKeys(&keys);
                        std::int16_t state = 0;
                        GetControlState(kListsEdit, &state);
                        if ((keys & (kModifierShift | kModifierControl | kModifierAlt)) == 0 && state == kControlEnabled)
                            OpenEditList(kEditListEdit);
                    } else {
                        event->result = kEventNotHandled;
                    }
                    return;
                case kListsNew: OpenEditList(kEditListNew); return;
                case kListsEdit: OpenEditList(kEditListEdit); return;
                case kListsDuplicate: OpenEditList(kEditListDuplicate); return;
                case kListsDelete: DeleteSelected(); return;
                case kListsAppend: AppendOrCompare(); return;
                case kListsSave: PressedSave(); return;
                default: event->result = kEventNotHandled; return;
            }
        case kEventModifiersChanged: UpdateAppendButton(); return;
        case kEventTimer: {
            sys::WindowHandle window = 0;
            GetCurrentWindowHandle(&window);
            if (window && sys::GetActiveWindow() == window) UpdateAppendButton();
            return;
        }
        case kEventAccept: return;
        case kEventCancel: return;
        case kEventWindowEnds: Ended(); return;
        default: event->result = kEventNotHandled; return;
    }
}

void EditListDialogProc(DialogEventRecord* event) {
    event->result = kEventHandled;
    switch (event->event) {
        case kEventTemplateQuery: {
            auto* answer = reinterpret_cast<TemplateQueryAnswer*>(event->data1);
            answer->templateId = kEditListTemplate;
            answer->kind = kWindowModal;
            return;
        }
        case kEventCreateControls: {
            CreatePushButton(1, 0, kPushButtonDefault);
            CreatePushButton(2, 0, 0);
            CreateEditField(kEditListName, 0, 0, kUnitText, 0, 0, 0);
            CreateListBoxControl(kEditListAvailable, kListMultipleSelection, nullptr);
            CreateListControl(kEditListChosen, kListMultipleSelection);
            for (std::int32_t item : {kEditListMoveIn, kEditListMoveOut, kAvailableHeader, kNameHeader, kEditListLevelHeader,
                                      kEditListNumberingHeader, kEditListFormatHeader})
                CreatePushButton(item, 0, 0);
            CreateCheckBox(kEditListAlphabetical, 0);
            SetListColumnHeader(kEditListChosen, 0, kNameHeader, 0);
            for (std::int32_t header : {kEditListLevelHeader, kEditListNumberingHeader, kEditListFormatHeader}) {
                std::int32_t popup = PopupOf(header), column = 0;
                CreatePopupMenuControl(&popup, 0, nullptr);
                AddListColumn(kEditListChosen, 0, header, popup, nullptr, &column);
            }
            LayoutListColumns(kEditListChosen);
            return;
        }
        case kEventInitialise: FillEditList(); return;
        case kEventItemHit:
            switch (event->item) {
                case 1: EditOk(); return;
                case kEditListAvailable:
                case kEditListChosen:
                    if (event->data1 == kHitSelectionChanged) {
                        UpdateEditButtons();
                    } else if (event->data1 == kHitCellClick && event->item == kEditListChosen) {
                        // A click on a Level, Numbering or Format As cell opens that column's menu.
                        const auto* click = reinterpret_cast<const ListCellClick*>(event->data2);
                        constexpr std::int32_t kHeaders[] = {kEditListLevelHeader, kEditListNumberingHeader,
                                                             kEditListFormatHeader};
                        if (click && click->column >= 1 && click->column <= 3) OpenColumnMenu(kHeaders[click->column - 1]);
                    } else if (event->data1 == kHitDoubleClick) {
                        std::uint16_t keys = 0;
                        GetModifierKeys(&keys);
                        const std::int32_t button = event->item == kEditListAvailable ? kEditListMoveIn : kEditListMoveOut;
                        std::int16_t state = 0;
                        GetControlState(button, &state);
                        if ((keys & (kModifierShift | kModifierControl | kModifierAlt)) == 0 && state == kControlEnabled)
                            Move(event->item, event->item == kEditListAvailable ? kEditListChosen : kEditListAvailable);
                    } else {
                        event->result = kEventNotHandled;
                    }
                    return;
                case kEditListMoveIn: Move(kEditListAvailable, kEditListChosen); return;
                case kEditListMoveOut: Move(kEditListChosen, kEditListAvailable); return;
                case kEditListLevelHeader:
                case kEditListNumberingHeader:
                case kEditListFormatHeader: OpenColumnMenu(event->item); return;
                case kLevelPopup:
                case kNumberingPopup:
                case kFormatPopup:
                    if (event->data1 == kHitPopupMenuChoice) ColumnChosen(event->item, static_cast<std::int32_t>(event->data2));
                    return;
                default: event->result = kEventNotHandled; return;
            }
        case kEventWindowEnds:
            StoreWindowData(static_cast<std::uint32_t>(kEditListTemplate), PackedCurrentWindowPlace());
            return;
        default: event->result = kEventNotHandled; return;
    }
}

bool RunListsDialog() {
    std::uint32_t id = 0;
    return OpenDialogFromCallback(ListsDialogProc, 0, &id) == kFrameworkOk;
}

void RegisterListsCommand() { RegisterCommandHandler(kCommandLists, kCommandLists, &ListsCommand, true, true); }

void SetListsAppendHooks(const ListsAppendHooks& hooks) { gHooks = hooks; }
