#include "typography/style_sheets_dialog.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "callbacks/callback_registry.h"
#include "colour/colour_list.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "model/page_dialogs.h"
#include "platform/four_char_code.h"
#include "platform/menus.h"
#include "platform/resource_manager.h"
#include "platform/string_utils.h"
#include "plugins/include/vennar_plugin.h"
#include "system/menu/menu.h"
#include "system/window/window.h"
#include "text/style_records.h"
#include "typography/default_para_styles.h"
#include "typography/edit_char_style_dialog.h"
#include "typography/paragraph_dialog.h"
#include "typography/style_descriptions.h"
#include "typography/style_edit.h"
#include "typography/style_tables.h"
#include "ui/command_handlers.h"
#include "ui/control_handlers.h"
#include "ui/document_windows.h"
#include "ui/event_polling.h"
#include "ui/framework.h"
#include "ui/list_control.h"
#include "ui/pending_error.h"

namespace {

constexpr std::int16_t kTexts = 500;
constexpr std::int16_t kNoStyleText = 180;
constexpr std::int16_t kDefaultText = 330;
constexpr std::int16_t kDefaultsCaption = 131;
constexpr std::int16_t kDocumentCaption = 132;
constexpr std::int16_t kAppendText = 447;
constexpr std::int16_t kCompareText = 449;
constexpr std::int16_t kParagraphStylesWord = 228, kCharacterStylesWord = 229, kParagraphStyleWord = 236,
                       kCharacterStyleWord = 237;
StyleSheetsAppendHooks gAppendHooks;
constexpr std::int16_t kDescriptionWords = 504;
constexpr std::int16_t kNewMenu = 60;
constexpr std::int16_t kShowMenu = 500;
constexpr std::int32_t kMostEntries = 1999;

constexpr std::int32_t kSave = 1, kCancel = 2, kNew = 3, kEdit = 4, kDuplicate = 5, kDelete = 6, kShowLabel = 7,
                       kShow = 8, kList = 9, kAppend = 10, kDescription = 11, kNewMenuControl = 12;
constexpr std::uint32_t kEventSelectByName = 0x20000001;
constexpr std::int32_t kMarkedEntriesCallback = 54;
constexpr std::int32_t kStyleDialogSavedCallback = 73;

constexpr std::int16_t kIconIds[6] = {600, 606, 604, 610, 614, 612};
constexpr FourCharCode kIconImageType = 3;
constexpr FourCharCode kIconGroupType = 14;

// The image of each style icon, loaded once and kept: the first image of
// the icon group of its id.
Handle StyleIcon(std::int16_t kind) {
    static Handle icons[6] = {};
    if (kind < 0 || kind >= 6) return kNoHandle;
    if (icons[kind] != kNoHandle) return icons[kind];
    const Handle group = LoadResourceByType(kIconGroupType, kIconIds[kind]);
    if (GetHandleSize(group) < 20) return kNoHandle;
    std::uint16_t image = 0;
    std::memcpy(&image, DerefHandleAs<std::uint8_t>(group) + 6 + 12, 2);
    const Handle data = LoadResourceByType(kIconImageType, static_cast<std::int16_t>(image));
    if (GetHandleSize(data) > 0) CopyBytesToNewHandle(DerefHandle(data), &icons[kind], GetHandleSize(data));
    return icons[kind];
}

struct DialogState {
    std::int16_t kindFilter = 0;
    std::int16_t usageFilter = 0;
    char lastName[kStyleNameBytes] = {};
    std::int16_t lastKind = 0;  // 1 paragraph, 2 character
    bool markedEntries = false;
    std::uint32_t windowId = 0;
    bool duplicateAllowed = false;
    std::uint32_t timer = 0;
    // What the first Append of this opening replaced; Cancel puts it back.
    void* appendUndo = nullptr;
};
DialogState gDialog;

struct Opening {
    std::uint8_t isParagraph;
    std::uint8_t spare;
    char name[kStyleNameBytes];
};

const void* (*gParagraphRecordSource)() = nullptr;
const Opening* gOpening = nullptr;

bool HasDocument() {
    return CurrentDocumentSlot >= 0 && CurrentDocumentSlot != kClipboardDocumentSlot && CurrentDocument != nullptr;
}

std::string Text(std::int16_t index) { return GetIndexedString(kTexts, index); }

std::int32_t RowCount(std::int32_t listId) {
    std::int32_t count = 0;
    GetListRowCount(listId, &count);
    return count;
}

std::string RowName(std::int32_t listId, std::int32_t row) {
    char name[kListCellTextSize] = {};
    GetStyleRowInfo(listId, row, name, sizeof name, nullptr);
    return name;
}

// The row's data: its marks, or none (0xFFFF) for a row without data.
bool RowData(std::int32_t listId, std::int32_t row, std::uint16_t* out) {
    std::int32_t length = 0;
    std::uint16_t data = 0;
    if (GetListRowData(listId, row, 2, &data, &length) != kFrameworkOk || length < 2) return false;
    *out = data;
    return true;
}

std::uint16_t MarksOf(const StyleSheetHeader& header, bool isCharacter) {
    std::uint16_t marks = isCharacter ? kRowCharacter : 0;
    if ((header.flags & kSheetNotEditable) || (gDialog.markedEntries && (header.flags & kSheetMarkedForModule)))
        marks |= kRowNotEditable;
    if (header.flags & kSheetNotDeletable) marks |= kRowNotDeletable;
    if (header.flags & kSheetNameFixed) marks |= kRowNameLocked;
    return marks;
}

std::vector<std::int32_t> SelectedRows(std::int32_t listId) {
    std::vector<std::int32_t> rows;
    std::int32_t row = -1;
    while (GetNextSelectedRow(listId, row, &row) == kFrameworkOk && row >= 0) {
        if (!rows.empty() && row <= rows.back()) break;
        rows.push_back(row);
    }
    return rows;
}

Handle EditTable(bool isCharacter) {
    return isCharacter ? GetStyleEditState().charTable : GetStyleEditState().paraTable;
}

std::int16_t PositionInCopy(const std::string& name, bool isCharacter) {
    char buffer[kStyleNameBytes] = {};
    std::strncpy(buffer, name.c_str(), kStyleNameBytes - 1);
    std::int16_t at = 0;
    const Handle table = EditTable(isCharacter);
    if (GetHandleSize(table) <= 0) return -1;
    return LookupStyleSheetOfKind(table, !isCharacter, buffer, &at, kLookupByName) ? at : -1;
}

void NotifySelection() {
    std::int32_t result = 0;
    NotifyItemHit(kList, kHitSelectionChanged, 0, &result);
}

void SetButton(std::int32_t item, bool enabled) { SetControlState(item, enabled ? kControlEnabled : kControlDisabled); }

// The button rule of the style sheet lists.
void UpdateEditButtons(std::int32_t listId, std::int32_t editId, std::int32_t duplicateId, std::int32_t deleteId,
                       bool duplicateAllowed) {
    const std::vector<std::int32_t> rows = SelectedRows(listId);
    if (rows.empty()) {
        for (std::int32_t item : {editId, duplicateId, deleteId}) SetButton(item, false);
        return;
    }
    if (rows.size() == 1) {
        std::uint16_t marks = 0;
        RowData(listId, rows[0], &marks);
        SetButton(editId, !(marks & kRowNotEditable));
        SetButton(deleteId, !(marks & (kRowNotEditable | kRowNotDeletable)));
        SetButton(duplicateId, duplicateAllowed);
        return;
    }
    SetButton(editId, false);
    SetButton(duplicateId, false);
    bool deletable = false;
    for (std::int32_t row : rows) {
        std::uint16_t marks = 0;
        RowData(listId, row, &marks);
        if (!(marks & kRowNotDeletable)) deletable = true;
    }
    SetButton(deleteId, deletable);
}

void ListSelectionChanged() {
    const std::vector<std::int32_t> rows = SelectedRows(kList);
    if (rows.size() == 1) {
        ShowStyleDescription(kList, 0, kDescription);
        bool isCharacter = false;
        char name[kListCellTextSize] = {};
        GetStyleRowInfo(kList, rows[0], name, sizeof name, &isCharacter);
        std::strncpy(gDialog.lastName, name, kStyleNameBytes - 1);
        gDialog.lastKind = isCharacter ? 2 : 1;
        const std::int16_t count = isCharacter ? GetStyleEditState().charCount : GetStyleEditState().paraCount;
        gDialog.duplicateAllowed = count < kMostEntries;
    } else {
        SetFieldValue(kDescription, "", 0);
        gDialog.duplicateAllowed = false;
    }
    UpdateEditButtons(kList, kEdit, kDuplicate, kDelete, gDialog.duplicateAllowed);
}

// The row to select after a refill: the selected row when its kind fits
// the filter, else the last row selected alone when it fits.
void RefillKeepingSelection() {
    std::string name;
    std::int16_t kind = 0;
    const std::vector<std::int32_t> rows = SelectedRows(kList);
    auto fits = [](std::int16_t k) { return gDialog.kindFilter == 0 || gDialog.kindFilter == k; };
    if (!rows.empty()) {
        bool isCharacter = false;
        char buffer[kListCellTextSize] = {};
        GetStyleRowInfo(kList, rows[0], buffer, sizeof buffer, &isCharacter);
        kind = isCharacter ? 2 : 1;
        name = buffer;
        if (!fits(kind)) name.clear();
    }
    if (name.empty() && gDialog.lastName[0] && fits(gDialog.lastKind)) {
        name = gDialog.lastName;
        kind = gDialog.lastKind;
    }
    ShowStyleSheetsBy(gDialog.kindFilter, gDialog.usageFilter, name.c_str(), kind, true);
}

void ShowChanged() {
    std::int32_t row = 0;
    GetListSelection(kShow, &row);
    if (row >= 0 && row <= 2) {
        gDialog.kindFilter = static_cast<std::int16_t>(row);
        gDialog.usageFilter = 0;
    } else if (row == 3) {
        gDialog.kindFilter = 0;
        gDialog.usageFilter = 1;
    } else if (row == 4) {
        gDialog.kindFilter = 0;
        gDialog.usageFilter = -1;
    }
    RefillKeepingSelection();
}

void SelectOnly(const char* name, bool isCharacter) {
    if (PositionInCopy(name, isCharacter) < 0) return;
    const std::int32_t row = FindStyleRow(kList, name, isCharacter);
    if (row < 0) return;
    SetListRedraw(kList, false);
    SelectListRow(kList, -1);
    SelectListRow(kList, row);
    SetListRedraw(kList, true);
    ScrollListToSelection(kList);
    NotifySelection();
}

void RunEditDialog(bool isCharacter) {
    // The dialog that ran leaves another window current.
    const bool confirmed = isCharacter ? RunEditCharStyleDialog() : RunEditParagraphStyleDialog();
    PushCurrentWindow(gDialog.windowId);
    if (!isCharacter) {
        ShowChanged();
    } else if (confirmed) {
        ShowChanged();
        const char* name = DerefHandleAs<char>(GetStyleEditState().charWork);
        Handle handle = kNoHandle;
        if (name) CopyBytesToNewHandle(name, &handle, static_cast<std::int32_t>(strnlen(name, kStyleNameBytes - 1) + 1));
        std::int32_t result = 0;
        SendDialogEvent(gDialog.windowId, kEventSelectByName, kList, static_cast<std::intptr_t>(handle), 1, &result);
        DisposeHandleAndClear(&handle);
    }
    PopCurrentWindow();
}

void EditOrDuplicate(bool duplicate) {
    const std::vector<std::int32_t> rows = SelectedRows(kList);
    if (rows.empty()) return;
    bool isCharacter = false;
    char name[kListCellTextSize] = {};
    GetStyleRowInfo(kList, rows[0], name, sizeof name, &isCharacter);
    std::uint16_t marks = 0;
    RowData(kList, rows[0], &marks);
    SetStyleNameLocked(!duplicate && (marks & kRowNameLocked));
    PrepareStyleWorkRecord(duplicate ? kPrepareDuplicate : kPrepareEdit, name, isCharacter);
    RunEditDialog(isCharacter);
}

void NewStyleSheet() {
    std::int32_t row = -1;
    sys::Rect bounds{};
    GetControlBounds(kNew, &bounds);
    sys::WindowHandle window = 0;
    GetCurrentWindowHandle(&window);
    const sys::Point at = sys::ClientToScreen(window, {bounds.left, bounds.bottom});
    ShowPopupMenuControl(kNewMenuControl, at, &row);
    if (row < 0) return;
    bool enabled = true;
    IsListRowEnabled(kNewMenuControl, row, &enabled);
    if (!enabled) return;
    const bool isCharacter = row == 1;
    SetStyleNameLocked(false);
    PrepareStyleWorkRecord(kPrepareNew, "", isCharacter);
    RunEditDialog(isCharacter);
}

void DeleteSelected() {
    const std::vector<std::int32_t> rows = SelectedRows(kList);
    std::vector<std::int16_t> positions[2];
    std::vector<std::int32_t> rowsOf[2];
    for (std::int32_t row : rows) {
        std::uint16_t marks = 0;
        RowData(kList, row, &marks);
        if (marks & kRowNotDeletable) continue;
        bool isCharacter = false;
        char name[kListCellTextSize] = {};
        GetStyleRowInfo(kList, row, name, sizeof name, &isCharacter);
        const std::int16_t position = PositionInCopy(name, isCharacter);
        if (position < 0) continue;
        positions[isCharacter ? 1 : 0].push_back(position);
        rowsOf[isCharacter ? 1 : 0].push_back(row);
    }
    std::vector<std::int32_t> removed;
    for (int kind = 0; kind < 2; kind++) {
        if (positions[kind].empty()) continue;
        Handle numbers = kNoHandle;
        CopyBytesToNewHandle(positions[kind].data(), &numbers, static_cast<std::int32_t>(positions[kind].size() * 2));
        const bool deleted = DeleteStyleSheets(EditTable(kind == 1), numbers,
                                               static_cast<std::int16_t>(positions[kind].size()), true, true);
        DisposeHandleAndClear(&numbers);
        if (!deleted) continue;
        std::int16_t& count = kind == 1 ? GetStyleEditState().charCount : GetStyleEditState().paraCount;
        count = static_cast<std::int16_t>(count - positions[kind].size());
        removed.insert(removed.end(), rowsOf[kind].begin(), rowsOf[kind].end());
    }
    if (removed.empty()) return;
    std::sort(removed.rbegin(), removed.rend());
    SetListRedraw(kList, false);
    for (std::int32_t row : removed) DeleteListRow(kList, row);
    SetListRedraw(kList, true);
    NotifySelection();
}

void UpdateAppendButton() {
    std::int32_t first = -1, second = -1;
    bool compare = false;
    if (GetCompareSelection(kList, &first, &second)) {
        bool a = false, b = false;
        GetStyleRowInfo(kList, first, nullptr, 0, &a);
        GetStyleRowInfo(kList, second, nullptr, 0, &b);
        compare = a == b;
    }
    const std::string wanted = Text(compare ? kCompareText : kAppendText);
    char shown[256] = {};
    GetControlText(kAppend, shown, sizeof shown);
    if (wanted != shown) SetControlText(kAppend, wanted.c_str());
}

void ApplyLimits();

void Append() {
    if (CompareSelectedStyles()) return;
    if (!gAppendHooks.append) {
        SystemBeep();
        return;
    }
    StyleEditState& state = GetStyleEditState();
    if (!gAppendHooks.append(&state.paraTable, &state.charTable, &gDialog.appendUndo)) return;
    BuildStyleUseCounts(true, true);
    ShowChanged();
    ApplyLimits();
}

void ApplyLimits() {
    const StyleEditState& state = GetStyleEditState();
    const bool full = state.paraCount >= kMostEntries && state.charCount >= kMostEntries;
    SetButton(kNew, !full);
    SetButton(kAppend, !full);
    EnableListRow(kNewMenuControl, 0, state.paraCount <= kMostEntries - 1);
    EnableListRow(kNewMenuControl, 1, state.charCount <= kMostEntries - 1);
}

void SetCaption() {
    if (!HasDocument()) {
        SetTopWindowTitle(Text(kDefaultsCaption).c_str());
        return;
    }
    std::string title;
    if (sys::WindowHandle window = GetDocumentWindowHandle(CurrentDocumentSlot)) title = sys::GetWindowText(window);
    if (title.empty()) title = GetDocumentWindowName(CurrentDocumentSlot) ? GetDocumentWindowName(CurrentDocumentSlot) : "";
    std::string caption = Text(kDocumentCaption);
    const std::size_t at = caption.find("^1");
    const std::size_t room = 127 - (caption.size() - (at == std::string::npos ? 0 : 2));
    if (title.size() > room) title = title.substr(0, room > 3 ? room - 3 : 0) + "...";
    if (at != std::string::npos) caption.replace(at, 2, title);
    SetTopWindowTitle(caption.c_str());
}

void PlaceWindow() {
    std::uint32_t place = 0;
    if (!LookupWindowData(static_cast<std::uint32_t>(kStyleSheetsTemplate), &place)) return;
    sys::WindowHandle window = 0;
    GetCurrentWindowHandle(&window);
    sys::SetWindowPosition(window, 0, static_cast<std::int16_t>(place & 0xFFFF), static_cast<std::int16_t>(place >> 16),
                           0, 0, sys::kPosNoSize | sys::kPosNoZOrder | sys::kPosNoActivate);
}

void RememberWindow() {
    sys::Rect r{};
    if (GetWindowScreenRect(&r) != kFrameworkOk) return;
    StoreWindowData(static_cast<std::uint32_t>(kStyleSheetsTemplate),
                    (static_cast<std::uint32_t>(static_cast<std::uint16_t>(r.top)) << 16) |
                        static_cast<std::uint16_t>(r.left));
}

void SetDescriptionWordsPurgeable(bool purgeable) {
    Handle words = LoadResourceByType(MakeFourCharCode("STRZ"), kDescriptionWords);
    if (words == kNoHandle) return;
    if (purgeable) MakeHandlePurgeable(words);
    else MakeHandleUnpurgeable(words);
}

void Opened() {
    BeginStyleEdit();
    SetDescriptionWordsPurgeable(false);
    gDialog.markedEntries = false;
    if (IsCallbackSubscribed(kMarkedEntriesCallback) != 0) {
        std::uint8_t record[20] = {};
        const std::uint32_t one = 1;
        std::memcpy(record + 8, &one, 4);
        DispatchModuleCallback(kTargetEveryone, kMarkedEntriesCallback, record);
        gDialog.markedEntries = record[16] != 0;
    }
    GetCurrentWindowId(&gDialog.windowId);
}

// The rows of a pop-up menu resource (its entries stand in one sub-menu).
void FillFromMenu(std::int32_t item, std::int16_t menuId) {
    const sys::MenuHandle menu = LoadMenuResource(menuId);
    if (!menu) return;
    const sys::MenuHandle rows = sys::GetSubMenu(menu, 0) ? sys::GetSubMenu(menu, 0) : menu;
    FillPopupFromMenu(item, rows, 0);
    sys::DestroyMenu(menu);
}

void Initialise(const Opening* opening) {
    PlaceWindow();
    SetCaption();
    FillFromMenu(kShow, kShowMenu);
    const std::int32_t showRow = gDialog.usageFilter == -1 ? 4 : gDialog.usageFilter == 1 ? 3 : gDialog.kindFilter;
    SelectListRow(kShow, showRow);
    ScrollListToSelection(kShow);
    FillFromMenu(kNewMenuControl, kNewMenu);
    for (std::int32_t row = 0; row < 2; row++) {
        std::string text;
        char buffer[kListCellTextSize] = {};
        GetListRowDisplayText(kNewMenuControl, row, buffer);
        CellList cells = kNoHandle;
        if (MakeStyleRowCells(row == 0 ? kIconParagraph : kIconCharacter, 0, buffer, &cells) == kFrameworkOk)
            SetListRowCellList(kNewMenuControl, row, cells);
    }
    ShowStyleSheetsBy(gDialog.kindFilter, gDialog.usageFilter, "", gDialog.kindFilter == 0 ? 1 : gDialog.kindFilter,
                      false);
    std::int32_t selected = -1;
    if (opening && opening->name[0]) selected = FindStyleRow(kList, opening->name, opening->isParagraph == 0);
    SelectListRow(kList, selected >= 0 ? selected : 0);
    ScrollListToSelection(kList);
    NotifySelection();
    ApplyLimits();
    StartWindowTimer(200, 0, &gDialog.timer);
}

void Accepted() {
    CommitStyleEdit();
    if (HasDocument()) {
        if (sys::WindowHandle window = GetDocumentWindowHandle(CurrentDocumentSlot))
            sys::InvalidateWindowRect(window, nullptr, false);
    }
    EndToolState();
    if (IsCallbackSubscribed(kStyleDialogSavedCallback) != 0) {
        std::uint32_t record[3] = {0, 0, 1};
        DispatchModuleCallback(kTargetOlderOnly, kStyleDialogSavedCallback, record);
    }
}

void Ended() {
    SetDescriptionWordsPurgeable(true);
    RememberWindow();
    StyleEditState& state = GetStyleEditState();
    if (!HasDocument()) {
        if (state.charTable != kNoHandle) ReleaseResourceHandle(state.charTable);
        if (state.paraTable != kNoHandle) ReleaseDefaultParaStyles(state.paraTable, false, false);
    } else {
        if (state.charTable != kNoHandle) FreeHandle(state.charTable);
        if (state.paraTable != kNoHandle) DisposeParaStyleList(state.paraTable);
    }
    state.charTable = state.paraTable = kNoHandle;
    if (gDialog.appendUndo && gAppendHooks.disposeAppendUndo) gAppendHooks.disposeAppendUndo(gDialog.appendUndo);
    gDialog.appendUndo = nullptr;
    gDialog.windowId = 0;
    gDialog.timer = 0;
    EndStyleEdit();
}

void StyleSheetsCommand(std::uint16_t, CommandOutcome*) { RunStyleSheetsDialog(true, nullptr); }

}  // namespace

Handle GetStyleIconImage(std::int16_t kind) { return StyleIcon(kind); }

std::int16_t StyleIconId(std::int16_t kind) { return kind >= 0 && kind < 6 ? kIconIds[kind] : 0; }

void SetParagraphDialogRecordSource(const void* (*source)()) { gParagraphRecordSource = source; }

std::uint32_t MakeStyleRowCells(std::int16_t iconKind, std::uint16_t tag, const char* text, CellList* outCells) {
    if (!outCells) return 7;
    *outCells = kNoHandle;
    CellList cells = kNoHandle;
    if (std::uint32_t e = NewControlList(&cells)) return e;
    const Handle icon = iconKind >= 0 ? StyleIcon(iconKind) : kNoHandle;
    if (icon == kNoHandle ||
        AddIconHandleCell(cells, kPositionLast, 0, icon, iconKind >= kIconBlank ? 6 : 16, 16) != kFrameworkOk)
        AddSpaceCell(cells, kPositionLast, 0, 16, 16);
    AddSpaceCell(cells, kPositionLast, 0, 4, 1);
    AddTextCell(cells, kPositionLast, 0, tag, 0, text ? text : "");
    *outCells = cells;
    return kFrameworkOk;
}

std::uint32_t GetStyleRowInfo(std::int32_t listId, std::int32_t row, char* nameBuffer, std::int32_t size,
                              bool* outIsCharacter) {
    if (listId == -1) return 4;
    if (row < 0 || row >= RowCount(listId)) return 5;
    CellList cells = kNoHandle;
    std::string name;
    if (GetListRowCellList(listId, row, &cells) == kFrameworkOk && cells != kNoHandle) {
        std::int32_t count = 0;
        GetCellCount(cells, &count);
        for (std::int32_t i = 0; i < count; i++) {
            FourCharCode kind = 0;
            GetCellKind(cells, i, &kind);
            if (kind != kCellText) continue;
            char text[kListCellTextSize] = {};
            GetTextCell(cells, i, sizeof text, nullptr, text);
            name = text;
        }
    } else {
        char text[kListCellTextSize] = {};
        GetListRowDisplayText(listId, row, text);
        name = text;
    }
    if (nameBuffer && size > 0) {
        const std::size_t n = std::min<std::size_t>(name.size(), static_cast<std::size_t>(size - 1));
        std::memcpy(nameBuffer, name.data(), n);
        nameBuffer[n] = 0;
    }
    if (outIsCharacter) {
        std::uint16_t marks = 0;
        *outIsCharacter = RowData(listId, row, &marks) && (marks & kRowCharacter);
    }
    return kFrameworkOk;
}

std::uint16_t GetStyleRowMarks(std::int32_t listId, std::int32_t row) {
    std::uint16_t marks = 0;
    RowData(listId, row, &marks);
    return marks;
}

std::int32_t FindStyleRow(std::int32_t listId, const char* name, bool isCharacter) {
    if (listId == -1 || !name) return -1;
    for (std::int32_t row = RowCount(listId) - 1; row >= 0; row--) {
        std::uint16_t marks = 0;
        const bool hasData = RowData(listId, row, &marks);
        if (hasData && ((marks & kRowCharacter) != 0) != isCharacter) continue;
        if (SameTableName(RowName(listId, row).c_str(), name)) return row;
    }
    return -1;
}

std::int32_t FillStyleSheetList(std::int32_t listId, Handle table, const char* selectName, std::int16_t usageFilter,
                                std::uint32_t flags) {
    if (flags & kFillEmptyFirst) DeleteAllListRows(listId);
    const bool isCharacter = IsCharStyleTable(table);
    const std::int32_t size = isCharacter ? kCharStyleBytes : kParaStyleBytes;
    const std::int32_t count = GetHandleSize(table) > 0 ? GetHandleSize(table) / size : 0;
    for (std::int32_t i = 0; i < count; i++) {
        const StyleSheetHeader header = *reinterpret_cast<const StyleSheetHeader*>(DerefHandleAs<std::uint8_t>(table) + i * size);
        if (HasDocument() && header.workingNumber > 0) {
            const bool used = usageFilter != 0 &&
                              IsStyleSheetUsed(static_cast<std::int16_t>(header.workingNumber), isCharacter);
            if ((usageFilter == -1 && used) || (usageFilter == 1 && !used)) continue;
        } else if (usageFilter == 1) {
            continue;
        }
        char name[kStyleNameBytes] = {};
        std::memcpy(name, header.name, kStyleNameBytes - 1);
        // After every row whose name is less than or equal to this one.
        std::int32_t low = 0, high = RowCount(listId);
        while (low < high) {
            const std::int32_t middle = (low + high) / 2;
            if (CompareSystemTextNoCase(RowName(listId, middle).c_str(), name) <= 0) low = middle + 1;
            else high = middle;
        }
        CellList cells = kNoHandle;
        if (MakeStyleRowCells(isCharacter ? kIconCharacter : kIconParagraph, 0, name, &cells) != kFrameworkOk) continue;
        std::int32_t row = 0;
        if (InsertListRow(listId, low, &row) != kFrameworkOk) {
            DisposeCellList(cells);
            continue;
        }
        SetListRowText(listId, row, -1, name);
        SetListRowCellList(listId, row, cells);
        const std::uint16_t marks = MarksOf(header, isCharacter);
        SetListRowData(listId, row, 2, &marks);
    }
    if (flags & kFillNoStyleRow) {
        CellList cells = kNoHandle;
        const std::string text = Text(kNoStyleText);
        MakeStyleRowCells(isCharacter ? kIconCharacter : kIconParagraph, 1, text.c_str(), &cells);
        std::int32_t row = 0;
        InsertListRow(listId, 0, &row);
        SetListRowText(listId, row, -1, text.c_str());
        SetListRowCellList(listId, row, cells);
        const std::uint16_t marks = isCharacter ? kRowCharacter : 0;
        SetListRowData(listId, row, 2, &marks);
    }
    if (flags & kFillDefaultRow) {
        CellList cells = kNoHandle;
        const std::string text = Text(kDefaultText);
        MakeStyleRowCells(-1, 1, text.c_str(), &cells);
        std::int32_t row = 0;
        InsertListRow(listId, 0, &row);
        SetListRowText(listId, row, -1, text.c_str());
        SetListRowCellList(listId, row, cells);
    }
    std::int32_t selected = -1;
    if (selectName && selectName[0]) {
        selected = FindStyleRow(listId, selectName, isCharacter);
        if (selected >= 0) SelectListRow(listId, selected);
    }
    return selected;
}

Handle BuildStyleDescription(std::int32_t listId, std::int32_t row, std::int16_t source, std::string* nameOut,
                             std::int32_t* positionOut) {
    if (positionOut) *positionOut = -1;
    const StyleEditState& state = GetStyleEditState();
    std::vector<std::uint8_t> record;
    bool isCharacter = source == 2;
    std::int16_t position = -1;
    if (source == 0) {
        if (row < 0) {
            const std::vector<std::int32_t> rows = SelectedRows(listId);
            if (rows.empty()) return kNoHandle;
            row = rows[0];
        }
        char name[kListCellTextSize] = {};
        if (GetStyleRowInfo(listId, row, name, sizeof name, &isCharacter) != kFrameworkOk) return kNoHandle;
        position = PositionInCopy(name, isCharacter);
        if (position < 0) return kNoHandle;
        const std::int32_t size = isCharacter ? kCharStyleBytes : kParaStyleBytes;
        const auto* bytes = DerefHandleAs<std::uint8_t>(EditTable(isCharacter)) + position * size;
        record.assign(bytes, bytes + size);
    } else if (source == 1) {
        const void* work = gParagraphRecordSource ? gParagraphRecordSource() : DerefHandle(state.paraWork);
        if (!work) return kNoHandle;
        const auto* bytes = static_cast<const std::uint8_t*>(work);
        record.assign(bytes, bytes + kParaStyleBytes);
        position = state.paraEditIndex;
    } else {
        const auto* bytes = DerefHandleAs<std::uint8_t>(state.charWork);
        if (!bytes) return kNoHandle;
        record.assign(bytes, bytes + kCharStyleBytes);
        position = state.charEditIndex;
    }
    if (nameOut) *nameOut = std::string(reinterpret_cast<const char*>(record.data()), strnlen(reinterpret_cast<const char*>(record.data()), kStyleNameBytes - 1));
    Handle text = AllocateHandleClear(256);
    if (text == kNoHandle) return kNoHandle;
    std::int16_t length = 0;
    const Handle colours = GetCurrentColorList();
    const Handle fonts = kNoHandle;
    if (isCharacter) {
        DescribeCharStyle(*reinterpret_cast<const CharStyleRecord*>(record.data()), false, text, &length,
                          state.charTable, colours, fonts);
    } else {
        Handle hjs = HasDocument() ? CurrentDocument->hjList : LoadResourceByType(MakeFourCharCode("HJHL"), 1);
        DescribeParaStyle(*reinterpret_cast<const ParaStyleRecord*>(record.data()), false, text, &length,
                          state.paraTable, state.charTable, true, colours, fonts, hjs);
        if (!HasDocument() && hjs != kNoHandle) ReleaseResourceHandle(hjs);
    }
    if (positionOut) *positionOut = position;
    return text;
}

std::int32_t ShowStyleDescription(std::int32_t listId, std::int16_t source, std::int32_t fieldId) {
    std::int32_t position = -1;
    Handle text = BuildStyleDescription(listId, -1, source, nullptr, &position);
    if (text == kNoHandle) return -1;
    const std::string wanted(DerefHandleAs<char>(text), strnlen(DerefHandleAs<char>(text), GetHandleSize(text)));
    char shown[2048] = {};
    GetDialogItemText(fieldId, shown, sizeof shown);
    if (wanted != shown) SetDialogItemText(fieldId, wanted.c_str());
    FreeHandle(text);
    return position;
}

void ShowStyleSheetsBy(std::int16_t kindFilter, std::int16_t usageFilter, const char* selectName,
                       std::int16_t selectKind, bool notify) {
    SetListRedraw(kList, false);
    const char* name = selectName ? selectName : "";
    if (kindFilter == 0) {
        FillStyleSheetList(kList, GetStyleEditState().paraTable, selectKind == 1 ? name : "", usageFilter, kFillEmptyFirst);
        FillStyleSheetList(kList, GetStyleEditState().charTable, selectKind == 2 ? name : "", usageFilter, 0);
        if (name[0]) {
            const std::int32_t row = FindStyleRow(kList, name, selectKind == 2);
            SelectListRow(kList, -1);
            if (row >= 0) SelectListRow(kList, row);
        }
    } else {
        FillStyleSheetList(kList, kindFilter == 1 ? GetStyleEditState().paraTable : GetStyleEditState().charTable,
                           selectKind == kindFilter ? name : "", usageFilter, kFillEmptyFirst);
    }
    if (!name[0]) SetFieldValue(kDescription, "", 0);
    SetListRedraw(kList, true);
    if (notify) NotifySelection();
}

bool CompareSelectedStyles() {
    std::int32_t first = -1, second = -1;
    if (!GetCompareSelection(kList, &first, &second)) return false;
    bool a = false, b = false;
    GetStyleRowInfo(kList, first, nullptr, 0, &a);
    GetStyleRowInfo(kList, second, nullptr, 0, &b);
    if (a != b) return false;
    SetControlText(kAppend, Text(kCompareText).c_str());
    std::string firstName, secondName;
    Handle one = BuildStyleDescription(kList, first, 0, &firstName, nullptr);
    Handle two = BuildStyleDescription(kList, second, 0, &secondName, nullptr);
    if (gAppendHooks.compare)
        gAppendHooks.compare(firstName.c_str(), secondName.c_str(), one, two,
                             Text(a ? kCharacterStyleWord : kParagraphStyleWord).c_str(),
                             Text(a ? kCharacterStylesWord : kParagraphStylesWord).c_str());
    else
        SystemBeep();
    DisposeHandleAndClear(&one);
    DisposeHandleAndClear(&two);
    return true;
}

void StyleSheetsDialog(DialogEventRecord* event) {
    event->result = kEventHandled;
    switch (event->event) {
        case kEventTemplateQuery: {
            auto* answer = reinterpret_cast<TemplateQueryAnswer*>(event->data1);
            answer->templateId = kStyleSheetsTemplate;
            answer->kind = kWindowModal;
            gOpening = reinterpret_cast<const Opening*>(event->data2);
            return;
        }
        case kEventAfterCreation: Opened(); return;
        case kEventCreateControls: {
            CreateListBoxControl(kList, kListMultipleSelection, nullptr);
            CreatePopupControl(kShow, kShowLabel, 0, nullptr);
            CreatePushButton(kEdit, 0, kPushButtonDefault);
            CreatePushButton(kSave, 0, 0);
            for (std::int32_t item : {kCancel, kNew, kDuplicate, kDelete, kAppend}) CreatePushButton(item, 0, 0);
            std::int32_t menu = kNewMenuControl;
            CreatePopupMenuControl(&menu, 0, nullptr);
            CreateEditField(kDescription, 0, 0, kUnitText, 0, 0, 0);
            return;
        }
        case kEventInitialise:
            Initialise(gOpening);
            gOpening = nullptr;
            return;
        case kEventItemHit:
            switch (event->item) {
                case kList:
                    if (event->data1 == kHitSelectionChanged) ListSelectionChanged();
                    else if (event->data1 == kHitDoubleClick) {
                        std::uint16_t keys = 0;
                        GetModifierKeys(&keys);
                        std::int16_t state = 0;
                        GetControlState(kEdit, &state);
                        if ((keys & (kModifierShift | kModifierControl | kModifierAlt)) == 0 && state == kControlEnabled)
                            EditOrDuplicate(false);
                    } else {
                        event->result = kEventNotHandled;
                    }
                    return;
                case kShow:
                    if (event->data1 == kHitSelectionChanged) ShowChanged();
                    return;
                case kNew: NewStyleSheet(); return;
                case kEdit: EditOrDuplicate(false); return;
                case kDuplicate: EditOrDuplicate(true); return;
                case kDelete: DeleteSelected(); return;
                case kAppend: Append(); return;
                case kSave: {
                    bool closed = false;
                    CloseCurrentDialog(kCloseAccept, 1, &closed);
                    return;
                }
                default: event->result = kEventNotHandled; return;
            }
        case kEventSelectByName: {
            const Handle name = static_cast<Handle>(event->data1);
            if (DerefHandle(name)) SelectOnly(DerefHandleAs<char>(name), event->data2 == 1);
            return;
        }
        case kEventModifiersChanged: UpdateAppendButton(); return;
        case kEventTimer: {
            sys::WindowHandle window = 0;
            GetCurrentWindowHandle(&window);
            if (window && sys::GetActiveWindow() == window) UpdateAppendButton();
            // The framework's timers fire once: the next period is asked for.
            StartWindowTimer(200, 0, &gDialog.timer);
            return;
        }
        case kEventAccept: Accepted(); return;
        case kEventCancel:
            // The tables an Append installed at once are given back.
            if (gDialog.appendUndo && gAppendHooks.undoAppend) gAppendHooks.undoAppend(gDialog.appendUndo);
            return;
        case kEventWindowEnds: Ended(); return;
        default: event->result = kEventNotHandled; return;
    }
}

std::uint32_t GetStyleSheetsDialogId() { return gDialog.windowId; }

void SetStyleSheetsAppendHooks(const StyleSheetsAppendHooks& hooks) { gAppendHooks = hooks; }

bool RunStyleSheetsDialog(bool selectParagraph, const char* selectName) {
    Opening opening{};
    opening.isParagraph = selectParagraph ? 1 : 0;
    if (selectName) std::strncpy(opening.name, selectName, kStyleNameBytes - 1);
    std::uint32_t id = 0;
    return OpenDialogFromCallback(StyleSheetsDialog, selectName ? reinterpret_cast<std::intptr_t>(&opening) : 0, &id) ==
           kFrameworkOk;
}

void RegisterStyleSheetCommands() {
    RegisterCommandHandler(kCommandStyleSheets, kCommandStyleSheets, &StyleSheetsCommand, true, true);
}
