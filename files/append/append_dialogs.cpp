#include "files/append/append_dialogs.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "colour/colour_entries.h"
#include "colour/colour_list.h"
#include "colour/default_colours.h"
#include "colour/colour_swatches.h"
#include "files/append/append_commit.h"
#include "files/append/append_compare.h"
#include "files/append/append_dependencies.h"
#include "files/append/append_merge.h"
#include "model/document.h"
#include "platform/memory.h"
#include "platform/resource_manager.h"
#include "system/window/window.h"
#include "typography/hjs_dialog.h"
#include "typography/lists_dialog.h"
#include "typography/style_tables.h"
#include "typography/style_sheets_dialog.h"
#include "ui/control_handlers.h"
#include "ui/document_windows.h"
#include "ui/event_polling.h"
#include "ui/framework.h"
#include "ui/list_control.h"
#include "ui/pending_error.h"
#include "ui/scroll_pane.h"
#include "ui/tab_control.h"

namespace {

constexpr std::int16_t kStrings = 500;
constexpr std::int16_t kAppendTemplate = 278, kPaneTemplate = 279, kConflictTemplate = 280, kRenameTemplate = 281,
                       kSingleAppendTemplate = 282, kCompareTemplate = 303;
constexpr std::int16_t kConflictTitle = 223, kRenameTitle = 224, kDefaultDocumentText = 225, kCompareTitle = 450;

// The Append dialog.
constexpr std::int32_t kTabs = 3;
// Its panes.
constexpr std::int32_t kAvailable = 4, kIncludeAll = 5, kToInclude = 6, kToAvailable = 7, kInclude = 9,
                       kRemoveAll = 10, kAvailableText = 11, kIncludeText = 12;
// The Append Conflict dialog.
constexpr std::int32_t kConflictRename = 3, kConflictAutoRename = 4, kConflictUseNew = 5, kConflictUseExisting = 6,
                       kConflictText = 7, kExistingPane = 8, kNewPane = 9, kConflictRepeat = 12;
// The Rename dialog.
constexpr std::int32_t kRenameText = 3, kRenameField = 5, kRenameDescription = 7;
// Compare Items.
constexpr std::int32_t kFirstPane = 2, kSecondPane = 3, kFirstLabel = 4, kSecondLabel = 5;

constexpr std::int32_t kCancelItem = 2;
constexpr std::int32_t kSwatchEntries = 10;  // palette entries the colour rows take in turn

std::string Text(std::int16_t index) { return GetIndexedString(kStrings, index); }

std::string Replace(std::string text, const std::string& mark, const std::string& with) {
    const std::size_t at = text.find(mark);
    if (at != std::string::npos) text.replace(at, mark.size(), with);
    return text;
}

// "&" doubled, so that a name shows its ampersands.
std::string Doubled(const std::string& text) {
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '&') out += '&';
    }
    return out;
}

std::string HandleText(Handle h) {
    const std::int32_t size = h ? GetHandleSize(h) : 0;
    if (size <= 0) return {};
    const char* p = DerefHandleAs<char>(h);
    return std::string(p, p + size).c_str();  // up to a NUL, if any
}

std::string ItemText(std::int32_t item) {
    char text[512] = {};
    GetDialogItemText(item, text, sizeof text);
    return text;
}

void RememberPlace(std::int16_t templateId) {
    StoreWindowData(static_cast<std::uint32_t>(templateId), PackedCurrentWindowPlace());
}

void SetEnabled(std::int32_t item, bool on) { SetControlState(item, on ? kControlEnabled : kControlDisabled); }

// Both panes of a comparison filled in order, the unmatched parts highlighted.
void FillComparePanes(std::int32_t firstPane, std::int32_t secondPane, const std::string& first,
                      const std::string& second, const std::string& other) {
    std::vector<ComparePiece> a, b;
    CompareDescriptions(first, second, other, &a, &b);
    ClearScrollPane(firstPane);
    ClearScrollPane(secondPane);
    for (const ComparePiece& p : a)
        AddScrollPaneText(firstPane, p.text.c_str(), static_cast<std::int32_t>(p.text.size()),
                          p.highlighted ? kPaneTextHighlighted : kPaneTextPlain);
    for (const ComparePiece& p : b)
        AddScrollPaneText(secondPane, p.text.c_str(), static_cast<std::int32_t>(p.text.size()),
                          p.highlighted ? kPaneTextHighlighted : kPaneTextPlain);
}

// ---- The Append dialog ----------------------------------------------------------------

// The record of the running Append, for the pane procedures.
TableEditRecord* gRecord = nullptr;

struct PaneState {
    std::uint32_t window = 0;
    std::vector<AppendRow> available;  // in list order; the Include list is the record's
};
PaneState gPanes[kAppendPaneCount];
AppendDashRowDrawer gDashDrawer = nullptr;

bool CallingDialog() { return gRecord && (gRecord->flags & kAppendCallingDialog); }

std::int16_t DialogTemplate() { return CallingDialog() ? kSingleAppendTemplate : kAppendTemplate; }

std::string ColourName(Handle list, std::int16_t id) {
    char name[256] = {};
    GetColorName(list, static_cast<ColorId>(id), 0, sizeof name, name);
    return name;
}

const char* RecordName(Handle table, std::int32_t size, std::int32_t index, std::int32_t at) {
    return DerefHandleAs<const char>(table) + static_cast<std::size_t>(index) * size + at;
}

std::string RowName(int pane, const AppendRow& row) {
    const AppendTableSet& s = gRecord->source;
    switch (pane) {
    case kAppendStyleSheets:
        return row.styleKind == 0 ? RecordName(s.paraStyles, 244, row.index, 0) : RecordName(s.charStyles, 140, row.index, 0);
    case kAppendColours: return ColourName(s.colours, row.index);
    case kAppendHJs: return RecordName(s.hjs, 112, row.index, 48);
    case kAppendLists: return RecordName(s.lists, 324, row.index, 0);
    case kAppendDashes: return RecordName(s.dashes, 252, row.index, 176);
    default: return {};
    }
}

// Where a moved row goes: colours by name without regard to case, the
// others in their row order.
bool MovedBefore(int pane, const AppendRow& a, const AppendRow& b) {
    if (pane == kAppendColours) return strcasecmp(RowName(pane, a).c_str(), RowName(pane, b).c_str()) < 0;
    return AppendRowBefore(*gRecord, pane, a, b);
}

void InsertInOrder(int pane, std::vector<AppendRow>* rows, const AppendRow& row) {
    const auto at = std::find_if(rows->begin(), rows->end(), [&](const AppendRow& r) { return MovedBefore(pane, row, r); });
    rows->insert(at, row);
}

bool SameRow(const AppendRow& a, const AppendRow& b) { return a.index == b.index && a.styleKind == b.styleKind; }

bool IsIncluded(int pane, const AppendRow& row) {
    const std::vector<AppendRow>& rows = gRecord->included[pane];
    return std::any_of(rows.begin(), rows.end(), [&](const AppendRow& r) { return SameRow(r, row); });
}

// Every source entry of the pane's kind, in the order the pane fills.
std::vector<AppendRow> SourceRows(int pane) {
    const AppendTableSet& s = gRecord->source;
    std::vector<AppendRow> rows;
    const auto count = [](Handle h, std::int32_t size) { return h ? GetHandleSize(h) / size : 0; };
    switch (pane) {
    case kAppendStyleSheets:
        for (std::int32_t i = 0; i < count(s.paraStyles, 244); i++) rows.push_back({0, static_cast<std::int16_t>(i)});
        for (std::int32_t i = 0; i < count(s.charStyles, 140); i++) rows.push_back({1, static_cast<std::int16_t>(i)});
        std::stable_sort(rows.begin(), rows.end(),
                         [](const AppendRow& a, const AppendRow& b) { return AppendRowBefore(*gRecord, kAppendStyleSheets, a, b); });
        break;
    case kAppendColours:
        if (s.colours)
            for (ColorId id = GetFirstColorId(s.colours, 0); (id & kColorIdEndBit) == 0; id = GetNextColorId(s.colours, 0, id))
                rows.push_back({0, static_cast<std::int16_t>(id)});
        break;
    case kAppendHJs:
    case kAppendLists: {
        const bool hjs = pane == kAppendHJs;
        for (std::int32_t i = 0; i < count(hjs ? s.hjs : s.lists, hjs ? 112 : 324); i++)
            rows.push_back({0, static_cast<std::int16_t>(i)});
        // Filled by name with regard to case.
        std::stable_sort(rows.begin(), rows.end(), [pane](const AppendRow& a, const AppendRow& b) {
            return std::strncmp(RowName(pane, a).c_str(), RowName(pane, b).c_str(), 64) < 0;
        });
        break;
    }
    case kAppendDashes:
        for (std::int32_t i = 0; i < count(s.dashes, 252); i++) rows.push_back({0, static_cast<std::int16_t>(i)});
        std::stable_sort(rows.begin(), rows.end(),
                         [](const AppendRow& a, const AppendRow& b) { return AppendRowBefore(*gRecord, kAppendDashes, a, b); });
        break;
    default: break;
    }
    return rows;
}

std::vector<std::int32_t> SelectedRows(std::int32_t list) {
    std::vector<std::int32_t> rows;
    std::int32_t row = -1;
    while (GetNextSelectedRow(list, row, &row) == kFrameworkOk && row >= 0) rows.push_back(row);
    return rows;
}

// The list's rows made the model's (the pane's window is current).
void ShowRows(int pane, std::int32_t list, const std::vector<AppendRow>& rows) {
    DeleteAllListRows(list);
    Handle colours = gRecord->source.colours;
    for (std::size_t i = 0; i < rows.size(); i++) {
        const std::string name = RowName(pane, rows[i]);
        InsertListRowWithText(list, kPositionLast, static_cast<std::int32_t>(name.size()), name.c_str());
        const std::int32_t row = static_cast<std::int32_t>(i);
        if (pane == kAppendColours) {
            ColorRowKey key{};
            CellList cells = kNoHandle;
            if (UpdateColorEntryRow(colours, static_cast<ColorId>(rows[i].index), 0,
                                    static_cast<std::uint16_t>(row % kSwatchEntries), &key, &cells)) {
                SetListRowData(list, row, sizeof key, &key);
                if (cells != kNoHandle) SetListRowCellList(list, row, cells);
            }
        } else {
            SetListRowData(list, row, sizeof rows[i], &rows[i]);
            CellList cells = kNoHandle;
            if (pane == kAppendStyleSheets &&
                MakeStyleRowCells(rows[i].styleKind == 0 ? kIconParagraph : kIconCharacter, 0, name.c_str(), &cells) ==
                    kFrameworkOk)
                SetListRowCellList(list, row, cells);
        }
    }
}

template <typename F>
void InPane(int pane, F fn) {
    const std::uint32_t window = gPanes[pane].window;
    if (window == 0 || PushCurrentWindow(window) != kFrameworkOk) return;
    fn();
    PopCurrentWindow();
}

// A dash or stripe row as its sample.
void DrawDashRow(std::int32_t item, std::int32_t row, std::uintptr_t deviceContext, const sys::Rect* rect) {
    const std::vector<AppendRow>& rows = item == kAvailable ? gPanes[kAppendDashes].available : gRecord->included[kAppendDashes];
    const Handle dashes = gRecord ? gRecord->source.dashes : kNoHandle;
    if (!gDashDrawer || !rect || row < 0 || row >= static_cast<std::int32_t>(rows.size()) || dashes == kNoHandle) return;
    const std::int16_t index = rows[static_cast<std::size_t>(row)].index;
    if (index < 0 || index >= GetHandleSize(dashes) / 252) return;
    const std::vector<std::int32_t> selected = SelectedRows(item);
    gDashDrawer(DerefHandleAs<std::uint8_t>(dashes) + index * 252, deviceContext, *rect,
                std::find(selected.begin(), selected.end(), row) != selected.end());
}

void UpdatePaneButtons() {
    std::int32_t available = 0, included = 0, row = -1;
    GetListRowCount(kAvailable, &available);
    GetListRowCount(kInclude, &included);
    SetEnabled(kIncludeAll, available > 0);
    SetEnabled(kToInclude, GetListSelection(kAvailable, &row) == kFrameworkOk && row >= 0);
    row = -1;
    SetEnabled(kRemoveAll, included > 0);
    SetEnabled(kToAvailable, GetListSelection(kInclude, &row) == kFrameworkOk && row >= 0);
}

const std::vector<AppendRow>& RowsOf(int pane, std::int32_t list) {
    return list == kAvailable ? gPanes[pane].available : gRecord->included[pane];
}

// The field under a list: the description of its one selected row.
void ShowDescription(int pane, std::int32_t list) {
    const std::int32_t field = list == kAvailable ? kAvailableText : kIncludeText;
    const std::vector<std::int32_t> selected = SelectedRows(list);
    const std::vector<AppendRow>& rows = RowsOf(pane, list);
    if (selected.size() == 1 && selected[0] < static_cast<std::int32_t>(rows.size())) {
        Handle text = DescribeAppendRow(gRecord, pane, rows[static_cast<std::size_t>(selected[0])]);
        if (text) {
            SetFieldTextFromHandle(field, text);
            FreeHandle(text);
            return;
        }
    }
    SetFieldValue(field, "", 0);
}

// Both lists shown again from the model, selecting the given rows.
void RefreshPane(int pane, const std::vector<AppendRow>& selectAvailable, const std::vector<AppendRow>& selectIncluded) {
    PaneState& p = gPanes[pane];
    std::vector<AppendRow> all = SourceRows(pane);
    p.available.clear();
    for (const AppendRow& row : all)
        if (!IsIncluded(pane, row)) p.available.push_back(row);
    for (const std::int32_t list : {kAvailable, kInclude}) {
        const std::vector<AppendRow>& rows = RowsOf(pane, list);
        const std::vector<AppendRow>& select = list == kAvailable ? selectAvailable : selectIncluded;
        SetListRedraw(list, false);
        ShowRows(pane, list, rows);
        SelectListRow(list, -1);
        for (std::size_t i = 0; i < rows.size(); i++)
            if (std::any_of(select.begin(), select.end(), [&](const AppendRow& r) { return SameRow(r, rows[i]); }))
                SelectListRowRange(list, static_cast<std::int32_t>(i), 1, true);
        SetListRedraw(list, true);
        ScrollListToSelection(list);
        ShowDescription(pane, list);
    }
    UpdatePaneButtons();
}

// The selected rows of one list moved into the other at their places; they
// stay selected there, and the row now at the first one's place (or the
// last) is selected in the list they left.
void MoveSelected(int pane, std::int32_t from) {
    const std::vector<std::int32_t> selected = SelectedRows(from);
    if (selected.empty()) {
        SystemBeep();
        return;
    }
    std::vector<AppendRow>& source = from == kAvailable ? gPanes[pane].available : gRecord->included[pane];
    std::vector<AppendRow>& target = from == kAvailable ? gRecord->included[pane] : gPanes[pane].available;
    std::vector<AppendRow> moved;
    for (auto it = selected.rbegin(); it != selected.rend(); ++it)
        if (*it < static_cast<std::int32_t>(source.size())) {
            moved.insert(moved.begin(), source[static_cast<std::size_t>(*it)]);
            source.erase(source.begin() + *it);
        }
    for (const AppendRow& row : moved) InsertInOrder(pane, &target, row);
    std::vector<AppendRow> left;
    if (!source.empty()) left.push_back(source[std::min<std::size_t>(static_cast<std::size_t>(selected[0]), source.size() - 1)]);
    if (from == kAvailable) RefreshPane(pane, left, moved);
    else RefreshPane(pane, moved, left);
}

void MoveAll(int pane, std::int32_t from) {
    std::int32_t count = 0;
    GetListRowCount(from, &count);
    if (count == 0) {
        SystemBeep();
        return;
    }
    SelectListRowRange(from, 0, count, true);
    MoveSelected(pane, from);
}

void PaneEvent(int pane, DialogEventRecord* event) {
    event->result = kEventHandled;
    switch (event->event) {
    case kEventTemplateQuery: {
        auto* answer = reinterpret_cast<TemplateQueryAnswer*>(event->data1);
        answer->templateId = kPaneTemplate;
        return;
    }
    case kEventCreateControls: {
        const std::uint32_t flags = pane == kAppendColours        ? kListRowsWithSwatches
                                    : pane == kAppendStyleSheets ? kListRowsWithCells
                                                                 : kListMultipleSelection;
        const ListDrawProc draw = pane == kAppendDashes && gDashDrawer ? &DrawDashRow : nullptr;
        CreateListBoxControl(kAvailable, flags, draw);
        CreateListBoxControl(kInclude, flags, draw);
        for (std::int32_t item : {kIncludeAll, kToInclude, kToAvailable, kRemoveAll}) CreatePushButton(item, 0, 0);
        CreateEditField(kAvailableText, 0, 0, kUnitText, 0, 0, 0);
        CreateEditField(kIncludeText, 0, 0, kUnitText, 0, 0, 0);
        return;
    }
    case kEventInitialise:
        GetCurrentWindowId(&gPanes[pane].window);
        RefreshPane(pane, {}, {});
        return;
    case kEventItemHit:
        switch (event->item) {
        case kAvailable:
        case kInclude:
            if (event->data1 == kHitSelectionChanged) {
                UpdatePaneButtons();
                ShowDescription(pane, event->item);
            } else if (event->data1 == kHitDoubleClick) {
                std::uint16_t keys = 0;
                GetModifierKeys(&keys);
                const std::int32_t arrow = event->item == kAvailable ? kToInclude : kToAvailable;
                std::int16_t state = 0;
                GetControlState(arrow, &state);
                if ((keys & (kModifierShift | kModifierControl | kModifierAlt)) == 0 && state == kControlEnabled) {
                    FlashButton(arrow);
                    MoveSelected(pane, event->item);
                }
            } else {
                event->result = kEventNotHandled;
            }
            return;
        case kToInclude: MoveSelected(pane, kAvailable); return;
        case kToAvailable: MoveSelected(pane, kInclude); return;
        case kIncludeAll: MoveAll(pane, kAvailable); return;
        case kRemoveAll: MoveAll(pane, kInclude); return;
        default: event->result = kEventNotHandled; return;
        }
    case kEventWindowEnds: gPanes[pane].window = 0; return;
    default: event->result = kEventNotHandled; return;
    }
}

template <int Pane>
void PaneProc(DialogEventRecord* event) {
    PaneEvent(Pane, event);
}

constexpr DialogEventCallback kPaneProcs[kAppendPaneCount] = {
    &PaneProc<kAppendStyleSheets>, &PaneProc<kAppendColours>, &PaneProc<kAppendHJs>, &PaneProc<kAppendLists>,
    &PaneProc<kAppendDashes>};

std::string DialogTitle() {
    static constexpr std::int16_t kTitles[kAppendPaneCount] = {219, 218, 220, 222, 221};
    const std::int16_t kind = CallingDialog() ? AppendRequestKind(*gRecord) : kAppendAllKinds;
    std::string title = Text(kind >= 0 && kind < kAppendPaneCount ? kTitles[kind] : 217);
    const sys::WindowHandle window = AppendDocumentOpen() ? GetDocumentWindowHandle(CurrentDocumentSlot) : 0;
    return title + (window ? sys::GetWindowText(window) : Text(kDefaultDocumentText));
}

void AddPanes() {
    const AppendTableSet& s = gRecord->source;
    const bool module = (gRecord->flags & kAppendModuleSupplied) != 0;
    struct Wanted {
        int pane;
        std::int16_t title;
        bool shown;
    };
    const Wanted panes[] = {{kAppendStyleSheets, 227, true},
                            {kAppendColours, 226, !module || s.colours != kNoHandle},
                            {kAppendHJs, 230, !module || s.hjs != kNoHandle},
                            {kAppendLists, 232, s.lists != kNoHandle},
                            {kAppendDashes, 231, s.dashes != kNoHandle}};
    const std::int16_t kind = CallingDialog() ? AppendRequestKind(*gRecord) : kAppendAllKinds;
    std::int32_t select = 0, page = 0;
    for (const Wanted& w : panes) {
        if (!w.shown) continue;
        if (AddTabPage(kTabs, kPaneProcs[w.pane], kPositionLast, kPaneTemplate, 0) != kFrameworkOk) continue;
        SetTabPageTitle(kTabs, page, Doubled(Text(w.title)).c_str());
        if (w.pane == kind) select = page;
        page++;
    }
    if (page > 0) SelectTabPage(kTabs, select);
}

void RefreshShownPanes() {
    for (int pane = 0; pane < kAppendPaneCount; pane++) {
        if (gPanes[pane].window == 0) continue;
        InPane(pane, [&] {
            RefreshPane(pane, {}, {});
        });
    }
}

// The source set freed, and the maps; the File menu command's target set
// too. A calling dialog's target holds that dialog's own tables, which
// stay with it.
void CancelAppend() {
    FreeTableSet(&gRecord->source, false);
    if (!CallingDialog()) FreeTableSet(&gRecord->target, !AppendDocumentOpen());
    FreeAppendMaps(gRecord);
}

void AppendDialogProc(DialogEventRecord* event) {
    event->result = kEventHandled;
    switch (event->event) {
    case kEventTemplateQuery: {
        auto* answer = reinterpret_cast<TemplateQueryAnswer*>(event->data1);
        answer->templateId = DialogTemplate();
        answer->kind = kWindowModal;
        return;
    }
    case kEventCreateControls:
        CreateTabControl(kTabs, 0);
        CreatePushButton(1, 0, kPushButtonDefault);
        CreatePushButton(kCancelItem, 0, 0);
        return;
    case kEventInitialise:
        MoveCurrentWindowToStoredPlace(kAppendTemplate);  // both templates keep one place
        SetTopWindowTitle(DialogTitle().c_str());
        AddPanes();
        return;
    case kEventValidate:
        if (!ValidateAppendDialog(gRecord)) {
            RefreshShownPanes();
            event->result = kEventRefused;
        }
        return;
    case kEventAccept:
        gRecord->flags = static_cast<std::uint16_t>(gRecord->flags | kAppendClosedWithOk);
        if (!CallingDialog()) CommitTableEdits(gRecord, true);
        return;
    case kEventCancel: CancelAppend(); return;
    case kEventWindowEnds: RememberPlace(kAppendTemplate); return;
    default: event->result = kEventNotHandled; return;
    }
}

// ---- Append Conflict ------------------------------------------------------------------

struct ConflictState {
    const char* kindName = "";
    const char* entryName = "";
    std::string existing, fresh, other;
    std::int16_t answer = kChoiceCancel;
    bool repeat = false;
} gConflict;

void EndConflict(std::int16_t answer) {
    gConflict.answer = answer;
    std::int16_t ticked = 0;
    GetCheckBoxValue(kConflictRepeat, &ticked);
    gConflict.repeat = ticked == 1 && answer != kChoiceCancel;
    CloseCurrentDialog(kCloseAtOnce, answer, nullptr);
}

void ConflictDialogProc(DialogEventRecord* event) {
    event->result = kEventHandled;
    switch (event->event) {
    case kEventTemplateQuery: {
        auto* answer = reinterpret_cast<TemplateQueryAnswer*>(event->data1);
        answer->templateId = kConflictTemplate;
        answer->kind = kWindowModal;
        return;
    }
    case kEventCreateControls:
        CreatePushButton(kConflictRename, 0, kPushButtonDefault);
        for (std::int32_t item : {kConflictAutoRename, kConflictUseNew, kConflictUseExisting, kCancelItem})
            CreatePushButton(item, 0, 0);
        CreateCheckBox(kConflictRepeat, 0);
        CreateScrollPaneItem(kExistingPane, 0, 0, 0);
        CreateScrollPaneItem(kNewPane, 0, 0, 0);
        return;
    case kEventInitialise:
        MoveCurrentWindowToStoredPlace(kConflictTemplate);
        SetTopWindowTitle(Replace(Text(kConflictTitle), "^", gConflict.entryName).c_str());
        SetDialogItemText(kConflictText, Replace(ItemText(kConflictText), "^", Doubled(gConflict.kindName)).c_str());
        FillComparePanes(kExistingPane, kNewPane, gConflict.existing, gConflict.fresh, gConflict.other);
        return;
    case kEventItemHit:
        switch (event->item) {
        case kConflictRename: EndConflict(kChoiceRename); return;
        case kConflictAutoRename: EndConflict(kChoiceAutoRename); return;
        case kConflictUseNew: EndConflict(kChoiceUseNew); return;
        case kConflictUseExisting: EndConflict(kChoiceUseExisting); return;
        case kCancelItem: EndConflict(kChoiceCancel); return;
        default: event->result = kEventNotHandled; return;
        }
    case kEventCancel: gConflict.answer = kChoiceCancel; return;
    case kEventWindowEnds: RememberPlace(kConflictTemplate); return;
    default: event->result = kEventNotHandled; return;
    }
}

// ---- Rename ---------------------------------------------------------------------------

struct RenameState {
    TableEditRecord* record = nullptr;
    const char* kindName = "";
    char* name = nullptr;
    std::string description;
    std::int16_t answer = kChoiceCancel;
} gRename;

void UpdateRenameOk() { SetEnabled(1, !ItemText(kRenameField).empty()); }

void RenameOk() {
    std::string typed = ItemText(kRenameField);
    const AppendConflictBlock& block = gRename.record->conflict;
    const std::size_t longest = static_cast<std::size_t>(std::max<std::int16_t>(block.maxNameLength, 2) - 1);
    if (typed.size() > longest) typed.resize(longest);
    if (typed.empty()) return;
    if (block.isNameFree && !block.isNameFree(block.table, typed.c_str())) {
        SetMessageParams(1000, 0, reinterpret_cast<std::intptr_t>(gRename.kindName), 0, 0);
        AlertErrorCode(kMessageNameInUse);
        SetControlFocus(kRenameField, 0);
        SelectFieldText(kRenameField, 0, 0x7FFF);
        return;
    }
    std::strcpy(gRename.name, typed.c_str());
    gRename.answer = kChoiceRename;
    CloseCurrentDialog(kCloseAtOnce, kChoiceRename, nullptr);
}

void RenameDialogProc(DialogEventRecord* event) {
    event->result = kEventHandled;
    switch (event->event) {
    case kEventTemplateQuery: {
        auto* answer = reinterpret_cast<TemplateQueryAnswer*>(event->data1);
        answer->templateId = kRenameTemplate;
        answer->kind = kWindowModal;
        return;
    }
    case kEventCreateControls:
        CreatePushButton(1, 0, kPushButtonDefault);
        CreatePushButton(kCancelItem, 0, 0);
        CreateEditField(kRenameField, 0, 0, kUnitText, 0, 0, 0);
        CreateEditField(kRenameDescription, 0, 0, kUnitText, 0, 0, 0);
        return;
    case kEventInitialise: {
        MoveCurrentWindowToStoredPlace(kRenameTemplate);
        SetTopWindowTitle(Replace(Replace(Text(kRenameTitle), "^0", gRename.kindName), "^1", gRename.name).c_str());
        SetDialogItemText(kRenameText, Replace(ItemText(kRenameText), "^", Doubled(gRename.kindName)).c_str());
        SetFieldValue(kRenameField, gRename.name, 0);
        SetFieldValue(kRenameDescription, gRename.description.c_str(), 0);
        SetControlFocus(kRenameField, 0);
        SelectFieldText(kRenameField, 0, 0x7FFF);
        UpdateRenameOk();
        return;
    }
    case 4:  // the field's text changed
    case kEventItemChanged:
        if (event->item == kRenameField) UpdateRenameOk();
        else event->result = kEventNotHandled;
        return;
    case kEventItemHit:
        if (event->item == 1) RenameOk();
        else if (event->item == kCancelItem) {
            gRename.answer = kChoiceCancel;
            CloseCurrentDialog(kCloseAtOnce, kChoiceCancel, nullptr);
        } else {
            event->result = kEventNotHandled;
        }
        return;
    case kEventCancel: gRename.answer = kChoiceCancel; return;
    case kEventWindowEnds: RememberPlace(kRenameTemplate); return;
    default: event->result = kEventNotHandled; return;
    }
}

// ---- Compare Items --------------------------------------------------------------------

struct CompareState {
    std::string name1, name2, first, second, singular, plural, other;
} gCompare;

void CompareDialogProc(DialogEventRecord* event) {
    event->result = kEventHandled;
    switch (event->event) {
    case kEventTemplateQuery: {
        auto* answer = reinterpret_cast<TemplateQueryAnswer*>(event->data1);
        answer->templateId = kCompareTemplate;
        answer->kind = kWindowModal;
        return;
    }
    case kEventCreateControls:
        CreatePushButton(1, 0, kPushButtonDefault);
        CreateScrollPaneItem(kFirstPane, 0, 0, 0);
        CreateScrollPaneItem(kSecondPane, 0, 0, 0);
        return;
    case kEventInitialise: {
        MoveCurrentWindowToStoredPlace(kCompareTemplate);
        SetTopWindowTitle(Replace(Text(kCompareTitle), "^", gCompare.plural).c_str());
        // The labels show their text as it is ("&" is no mnemonic there).
        const std::string label = ItemText(kFirstLabel);
        const std::string& singular = gCompare.singular;
        SetDialogItemText(kFirstLabel, Replace(Replace(label, "^0", singular), "^1", gCompare.name1).c_str());
        SetDialogItemText(kSecondLabel, Replace(Replace(ItemText(kSecondLabel), "^0", singular), "^1", gCompare.name2).c_str());
        FillComparePanes(kFirstPane, kSecondPane, gCompare.first, gCompare.second, gCompare.other);
        return;
    }
    case kEventWindowEnds: RememberPlace(kCompareTemplate); return;
    default: event->result = kEventNotHandled; return;
    }
}

// ---- The Style Sheets dialog's Append -------------------------------------------------

Handle CopyOf(Handle h) {
    Handle copy = kNoHandle;
    if (h != kNoHandle && CopyBytesToNewHandle(DerefHandle(h), &copy, GetHandleSize(h)) != 0) return kNoHandle;
    return copy;
}

// A copy of a dialog's edit table that the request may grow, replace or
// free; a paragraph table with tab lists of its own.
Handle CopyEditTable(Handle table, bool paragraph) {
    Handle copy = CopyOf(table);
    if (copy != kNoHandle && paragraph && CloneParaStyleTabLists(copy) != 0) {
        FreeHandle(copy);
        return kNoHandle;
    }
    return copy;
}

// The request's table put into the dialog's own handle, which keeps its
// identity; a paragraph table's old tab lists are freed and the new ones
// move along. False (the dialog's table as it was) without the memory.
bool TakeTableInto(Handle into, Handle from, bool paragraph) {
    Handle oldTabs = paragraph ? CopyOf(into) : kNoHandle;
    if ((paragraph && oldTabs == kNoHandle) || !ResizeHandle(into, GetHandleSize(from))) {
        if (oldTabs) FreeHandle(oldTabs);
        if (paragraph) DisposeParaStyleList(from);
        else FreeHandle(from);
        return false;
    }
    if (oldTabs) DisposeParaStyleList(oldTabs);
    if (GetHandleSize(from) > 0)
        std::memcpy(DerefHandle(into), DerefHandle(from), static_cast<std::size_t>(GetHandleSize(from)));
    FreeHandle(from);
    return true;
}

// The tables an Append of the Style Sheets dialog installs at once, as they
// are now: both font lists, the H&Js, an edit copy of the colour list and
// the dashes & stripes, in their slots of a table set.
AppendTableSet* SaveInstalledTables() {
    auto* undo = new AppendTableSet;
    const DocumentRecord* d = AppendDocumentOpen() ? CurrentDocument : nullptr;
    const auto current = [&](Handle field, const char* type, std::int16_t id) {
        FourCharCode code;
        std::memcpy(&code, type, 4);
        return CopyOf(d ? field : LoadResourceByType(code, id));
    };
    undo->fontList1 = current(d ? d->fontNameTables[0] : kNoHandle, "FHDL", 1);
    undo->fontList2 = current(d ? d->fontNameTables[1] : kNoHandle, "FHDL", 2);
    undo->hjs = current(d ? d->hjList : kNoHandle, "HJHL", 1);
    undo->dashes = current(d ? d->dashStyles : kNoHandle, "LNDF", 1);
    undo->colours = BeginColorListEdit(GetCurrentColorList());
    undo->colourEditCopy = undo->colours != kNoHandle ? 1 : 0;
    return undo;
}

void InstallSavedTables(AppendTableSet* saved) {
    DocumentRecord* d = AppendDocumentOpen() ? CurrentDocument : nullptr;
    Handle unused = kNoHandle;
    InstallAppendedTable(saved->dashes, d ? &d->dashStyles : &unused, "LNDF", 1);
    InstallAppendedTable(saved->hjs, d ? &d->hjList : &unused, "HJHL", 1);
    InstallAppendedTable(saved->fontList1, d ? &d->fontNameTables[0] : &unused, "FHDL", 1);
    InstallAppendedTable(saved->fontList2, d ? &d->fontNameTables[1] : &unused, "FHDL", 2);
    if (saved->colours != kNoHandle) {
        // The saved copy goes back over the list it was taken from.
        CommitColorListEdit(saved->colours);
        saved->colours = kNoHandle;
        saved->colourEditCopy = 0;
    }
}

}  // namespace

// Style sheets appended into the dialog's two edit tables, which it keeps;
// on OK the tables they use (dashes & stripes, H&Js, colours and the font
// lists) are installed at once, the first time with what they replace
// saved for the dialog's Cancel.
bool AppendStyleSheetsInto(Handle* paraTable, Handle* charTable, void** appendUndo) {
    // Without a document the dialog's tables are the defaults' own
    // handles: the request works on copies, so that a cancel at a clash,
    // which replaces the request's tables, leaves them alone.
    const bool copies = !AppendDocumentOpen();
    TableEditRecord record;
    record.target.paraStyles = copies ? CopyEditTable(*paraTable, true) : *paraTable;
    record.target.charStyles = copies ? CopyEditTable(*charTable, false) : *charTable;
    if (copies && (record.target.paraStyles == kNoHandle || record.target.charStyles == kNoHandle)) {
        if (record.target.paraStyles) DisposeParaStyleList(record.target.paraStyles);
        if (record.target.charStyles) FreeHandle(record.target.charStyles);
        AlertErrorCode(-108);
        return false;
    }
    InitAppendRequest(&record, kAppendStyleSheets);
    RunAppendCommand(&record);
    const bool ok = (record.flags & kAppendClosedWithOk) != 0;
    if (!copies) {
        *paraTable = record.target.paraStyles;
        *charTable = record.target.charStyles;
    } else if (ok) {
        TakeTableInto(*paraTable, record.target.paraStyles, true);
        TakeTableInto(*charTable, record.target.charStyles, false);
    } else {
        DisposeParaStyleList(record.target.paraStyles);
        FreeHandle(record.target.charStyles);
    }
    record.target.paraStyles = record.target.charStyles = kNoHandle;
    if (ok) {
        // The style sheets themselves wait for the dialog's Save, which also
        // marks the document changed: the tables they use are installed
        // here without a mark, so that Cancel leaves the document as it was.
        if (appendUndo && *appendUndo == nullptr) *appendUndo = SaveInstalledTables();
        DocumentRecord* d = AppendDocumentOpen() ? CurrentDocument : nullptr;
        AppendTableSet& t = record.target;
        Handle unused = kNoHandle;
        InstallAppendedTable(t.dashes, d ? &d->dashStyles : &unused, "LNDF", 1);
        InstallAppendedTable(t.hjs, d ? &d->hjList : &unused, "HJHL", 1);
        InstallAppendedTable(t.fontList1, d ? &d->fontNameTables[0] : &unused, "FHDL", 1);
        InstallAppendedTable(t.fontList2, d ? &d->fontNameTables[1] : &unused, "FHDL", 2);
        if (t.colours != kNoHandle && t.colourEditCopy) {
            CommitColorListEdit(t.colours);
            t.colours = kNoHandle;
            t.colourEditCopy = 0;
        }
        RebuildLineStyleAndColorMenus();
    }
    // The request's own tables, its source and its maps go.
    CommitTableEdits(&record, false);
    return ok;
}

// The Style Sheets dialog's Cancel: what its Appends installed is
// installed again as it was before the first of them.
void UndoStyleSheetsAppend(void* appendUndo) {
    auto* saved = static_cast<AppendTableSet*>(appendUndo);
    if (!saved) return;
    InstallSavedTables(saved);
    RebuildLineStyleAndColorMenus();
}

void DisposeStyleSheetsAppendUndo(void* appendUndo) {
    auto* saved = static_cast<AppendTableSet*>(appendUndo);
    if (!saved) return;
    FreeTableSet(saved, false);
    delete saved;
}

namespace {

void CompareStyleSheets(const char* name1, const char* name2, Handle description1, Handle description2,
                        const char* kindSingular, const char* kindPlural) {
    ShowCompareItemsDialog(name1, name2, description1, description2, kindSingular, kindPlural, "");
}

}  // namespace

// ---- The Lists dialog's Append --------------------------------------------------------

static constexpr std::uint16_t kAppendedKinds =
    kAppendedColours | kAppendedCharStyles | kAppendedParaStyles | kAppendedDashes | kAppendedLists | kAppendedHJs;

// Lists appended into the dialog's rows; the request stays pending with the
// tables the lists need until the dialog's Save or Cancel. A second Append
// goes on in the same request, so that the style sheets of both arrive.
bool AppendListsInto(void** pending, Handle table, Handle* lists, Handle* styles) {
    auto* record = static_cast<TableEditRecord*>(*pending);
    const bool fresh = record == nullptr;
    if (fresh) {
        record = new TableEditRecord;
    } else {
        FreeAppendMaps(record);
        FreeTableSet(&record->source, false);
        if (record->target.lists) FreeHandle(record->target.lists);
    }
    record->target.lists = table;
    if (fresh) InitAppendRequest(record, kAppendLists);
    const std::uint16_t before = record->flags & kAppendedKinds;
    record->flags = static_cast<std::uint16_t>(record->flags & ~(kAppendedKinds | kAppendClosedWithOk));
    RunAppendCommand(record);
    const bool appended = (record->flags & kAppendedLists) != 0 && (record->flags & kAppendClosedWithOk) != 0;
    record->flags = static_cast<std::uint16_t>(record->flags | before);
    if (!appended) {
        if (fresh) {
            CommitTableEdits(record, false);
            delete record;
        }
        return false;
    }
    *pending = record;
    const auto copy = [](Handle h) {
        const std::int32_t size = h ? GetHandleSize(h) : 0;
        Handle out = AllocateHandle(size > 0 ? size : 0);
        if (out && size > 0) std::memcpy(DerefHandle(out), DerefHandle(h), static_cast<std::size_t>(size));
        return out;
    };
    *lists = copy(record->target.lists);
    *styles = copy(record->target.paraStyles);
    return true;
}

// Save: what came with the lists is installed; the lists are the dialog's.
void CommitListsAppend(void* pending) {
    auto* record = static_cast<TableEditRecord*>(pending);
    if (!record) return;
    record->flags = static_cast<std::uint16_t>(record->flags & ~kAppendedLists);
    CommitTableEdits(record, true);
    delete record;
}

void DiscardListsAppend(void* pending) {
    auto* record = static_cast<TableEditRecord*>(pending);
    if (!record) return;
    CommitTableEdits(record, false);
    delete record;
}

void RunAppendDialog(TableEditRecord* record) {
    TableEditRecord* outer = gRecord;
    gRecord = record;
    for (PaneState& p : gPanes) p = PaneState{};
    std::uint32_t id = 0;
    if (OpenDialogFromCallback(AppendDialogProc, 0, &id) != kFrameworkOk) CancelAppend();
    for (PaneState& p : gPanes) p = PaneState{};
    gRecord = outer;
}

std::int16_t RunAppendConflictDialog(TableEditRecord*, const char* kindName, const char* entryName,
                                     Handle existingDescription, Handle newDescription, const char* otherDifferences,
                                     bool* repeat) {
    gConflict = ConflictState{};
    gConflict.kindName = kindName ? kindName : "";
    gConflict.entryName = entryName ? entryName : "";
    gConflict.existing = HandleText(existingDescription);
    gConflict.fresh = HandleText(newDescription);
    gConflict.other = otherDifferences ? otherDifferences : "";
    std::uint32_t id = 0;
    if (OpenDialogFromCallback(ConflictDialogProc, 0, &id) != kFrameworkOk) gConflict.answer = kChoiceCancel;
    if (repeat) *repeat = gConflict.repeat;
    return gConflict.answer;
}

std::int16_t RunAppendRenameDialog(TableEditRecord* record, const char* kindName, char* nameInOut, Handle description) {
    gRename = RenameState{};
    gRename.record = record;
    gRename.kindName = kindName ? kindName : "";
    gRename.name = nameInOut;
    gRename.description = HandleText(description);
    std::uint32_t id = 0;
    if (OpenDialogFromCallback(RenameDialogProc, 0, &id) != kFrameworkOk) gRename.answer = kChoiceCancel;
    return gRename.answer;
}

void ShowCompareItemsDialog(const char* name1, const char* name2, Handle description1, Handle description2,
                            const char* kindSingular, const char* kindPlural, const char* otherDifferences) {
    gCompare = CompareState{name1 ? name1 : "",       name2 ? name2 : "",
                            HandleText(description1), HandleText(description2),
                            kindSingular ? kindSingular : "", kindPlural ? kindPlural : "",
                            otherDifferences ? otherDifferences : ""};
    std::uint32_t id = 0;
    OpenDialogFromCallback(CompareDialogProc, 0, &id);
}

void SetAppendDashRowDrawer(AppendDashRowDrawer drawer) { gDashDrawer = drawer; }

void InstallAppendDialogs() {
    SetAppendDialogRunner(&RunAppendDialog);
    SetAppendConflictDialogs({&RunAppendConflictDialog, &RunAppendRenameDialog});
    SetStyleSheetsAppendHooks({&AppendStyleSheetsInto, &UndoStyleSheetsAppend, &DisposeStyleSheetsAppendUndo, &CompareStyleSheets});
    SetListsAppendHooks({&AppendListsInto, &CommitListsAppend, &DiscardListsAppend, &CompareStyleSheets});
    SetHjCompareHook(&CompareStyleSheets);
}
