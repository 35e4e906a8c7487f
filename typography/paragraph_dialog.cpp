#include "typography/paragraph_dialog.h"

#include <cstring>
#include <string>

#include "geometry/items/view_scale.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "model/item.h"
#include "model/item_caches.h"
#include "model/measurements_requests.h"
#include "model/page_dialogs.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/undo_recording.h"
#include "model/view_state.h"
#include "platform/graphics_port.h"
#include "platform/resource_manager.h"
#include "system/window/messages.h"
#include "text/reflow.h"
#include "text/story.h"
#include "text/text_attributes.h"
#include "text/text_chain.h"
#include "text/text_formats.h"
#include "typography/character_dialog.h"
#include "typography/edit_char_style_dialog.h"
#include "typography/paragraph_panes.h"
#include "typography/style_edit.h"
#include "typography/style_keys.h"
#include "typography/style_sheets_dialog.h"
#include "typography/style_tables.h"
#include "ui/control_handlers.h"
#include "ui/current_event.h"
#include "ui/event_polling.h"
#include "ui/framework.h"
#include "ui/framework_errors.h"
#include "ui/list_control.h"
#include "ui/pending_error.h"
#include "ui/tab_control.h"
#include "ui/tab_ruler.h"

namespace {

// The dialog.
constexpr std::int32_t kOk = 1, kCancel = 2, kApply = 3, kTabs = 4, kName = 5;
constexpr std::int16_t kNameMissing = 150, kNameInUse = 151, kKeyInUse = 75;
constexpr std::int16_t kParagraphStyleSheetText = 236;
constexpr std::uint32_t kEventReload = 0x20000003;
constexpr std::uint32_t kEventSelectByName = 0x20000001;
constexpr std::int32_t kStyleSheetsShow = 8, kStyleSheetsList = 9;

// The General pane.
constexpr std::int32_t kKey = 4, kStyle = 6, kBasedOn = 8, kNextStyle = 10, kDescription = 11, kNew = 13, kEdit = 14;
constexpr std::int16_t kSelfText = 35;
constexpr std::int16_t kDescriptionWords = 504;
constexpr std::int16_t kTexts = 500;
constexpr std::int16_t kDefaultText = 330;

ParaStyleRecord gCurrent{};
bool gOpen = false;

// The working record that every pane edits, and the snapshots behind the
// undo toggle (before: as the dialog opened; edited: the values the toggle
// put aside).
constexpr Fixed kLargestStyleIndent = 0xD800000;
struct DialogState {
    bool styleMode = true;
    std::uint32_t window = 0;
    std::uint16_t initialPage = 0;
    std::int32_t focusItem = 0;  // 0: none
    bool applied = false;        // text changed since opening: Cancel takes it back
    bool needsReflow = false;
    bool continuousPress = false;  // the Apply that continuous apply pressed
    Fixed largest = kLargestStyleIndent;
    TextBoxRecord* box = nullptr;
    ParaFoundValues found{};
    ParaDialogWork work{};
    ParaDialogWork* snapshots[3] = {};
    std::int16_t undoToggle = 0;
    bool restoring = false;  // the panes' controls change under them
    // The ruler as a window of its own over the text box, at the view scale.
    bool rulerOver = false;
    Fixed rulerScale = 0x10000;  // pixels per point of the ruler
    std::uint32_t rulerWindow = 0;
    sys::WindowHandle formerOwner = 0;  // the dialog's owner before the ruler window took it
    // The ruler setup record: the divisions of the ruler's unit at its scale.
    std::int16_t rulerMode = kRulerSetupHorizontal;
    TabRulerTicks rulerTicks;
};
struct OpenParameters {
    std::uint16_t initialPage = 0;
    std::uint8_t styleMode = 1;
    std::uint8_t focusGiven = 0;
    std::int32_t focusItem = 0;
};
OpenParameters gOpenParameters;
ParagraphDialogHooks gDialogHooks;
// Program-wide: every Paragraph Attributes dialog applies each change at once.
bool gContinuousApply = false;
bool gSavedContinuousApply = false;
constexpr int kSnapshotBefore = 0, kSnapshotApplied = 1, kSnapshotEdited = 2;
DialogState* gDialog = nullptr;
bool gAccepted = false;
std::int16_t gOwnIndex = -2;
Handle gPaneExcluded = kNoHandle;

StyleEditState& State() { return GetStyleEditState(); }
ParaStyleRecord& Work() { return *DerefHandleAs<ParaStyleRecord>(State().paraWork); }

std::string FieldText(std::int32_t item) {
    char text[256] = {};
    GetDialogItemText(item, text, sizeof text);
    return text;
}

Handle CopyTabs(Handle tabs) {
    if (tabs == kNoHandle) return kNoHandle;
    Handle copy = kNoHandle;
    if (GetHandleSize(tabs) > 0) CopyBytesToNewHandle(DerefHandle(tabs), &copy, GetHandleSize(tabs));
    else copy = AllocateEmptyHandle();
    return copy;
}

std::int32_t RowCount(std::int32_t item) {
    std::int32_t n = 0;
    GetListRowCount(item, &n);
    return n;
}

std::string RowName(std::int32_t item, std::int32_t row) {
    char name[kListCellTextSize] = {};
    GetStyleRowInfo(item, row, name, sizeof name, nullptr);
    return name;
}

std::string NameOf(bool isCharacter, std::int16_t number) {
    char name[kStyleNameBytes] = {};
    std::int16_t at = number;
    const Handle table = isCharacter ? State().charTable : State().paraTable;
    if (GetHandleSize(table) <= 0 || !LookupStyleSheetOfKind(table, !isCharacter, name, &at, kLookupByNumber)) return "";
    return name;
}

std::int16_t NumberOf(bool isCharacter, const std::string& name) {
    char buffer[kStyleNameBytes] = {};
    std::strncpy(buffer, name.c_str(), kStyleNameBytes - 1);
    std::int16_t at = 0;
    const Handle table = isCharacter ? State().charTable : State().paraTable;
    if (GetHandleSize(table) <= 0 || !LookupStyleSheetOfKind(table, !isCharacter, buffer, &at, kLookupByName)) return 0;
    return static_cast<std::int16_t>(at + 1);
}

// ---- The General pane ----------------------------------------------------------------

void SetGeneralPaneControls(const ParaStyleRecord& record, bool showDescription) {
    std::string key;
    const std::uint16_t word = StyleModifierWord(record.header);
    if (!(word & kKeyNoEquivalent)) KeyEquivalentText(record.header.keyCode, word, &key);
    SetDialogItemText(kKey, key.c_str());
    std::int32_t row = 0;
    if (record.header.basedOn != 0) {
        row = FindStyleRow(kBasedOn, NameOf(false, record.header.basedOn).c_str(), false);
        if (row < 0) row = 0;
    }
    SelectListRow(kBasedOn, row);
    if (record.header.nextStyle == 0) row = 0;
    else if (record.header.nextStyle == -1) row = RowCount(kNextStyle) - 1;
    else row = std::max<std::int32_t>(0, FindStyleRow(kNextStyle, NameOf(false, record.header.nextStyle).c_str(), false));
    SelectListRow(kNextStyle, row);
    row = 0;
    if (record.charStyle > 0) row = std::max<std::int32_t>(0, FindStyleRow(kStyle, NameOf(true, record.charStyle).c_str(), true));
    SelectListRow(kStyle, row);
    if (showDescription) ShowStyleDescription(kBasedOn, 1, kDescription);
}

void CopyGeneralValues(const ParaStyleRecord& from, ParaStyleRecord* to) {
    to->header.keyCode = from.header.keyCode;
    to->header.keyModifiers = from.header.keyModifiers;
    to->header.keyScanCode = from.header.keyScanCode;
    to->header.basedOn = from.header.basedOn;
    to->header.nextStyle = from.header.nextStyle;
    to->charStyle = from.charStyle;
}

void FillCharacterStyles(const std::string& select) {
    FillStyleSheetList(kStyle, State().charTable, "", 0, kFillDefaultRow | kFillEmptyFirst);
    if (!select.empty()) {
        const std::int32_t row = select == GetIndexedString(kTexts, kDefaultText) ? 0 : FindStyleRow(kStyle, select.c_str(), true);
        if (row >= 0) SelectListRow(kStyle, row);
    }
}

void InitialiseGeneralPane() {
    FillStyleSheetList(kBasedOn, State().paraTable, "", 0, kFillNoStyleRow | kFillEmptyFirst);
    gOwnIndex = State().paraEditIndex < 0 ? -2 : State().paraEditIndex;
    if (gOwnIndex >= 0) PruneBasedOnChoices(gOwnIndex, false, kBasedOn);
    FillStyleSheetList(kNextStyle, State().paraTable, "", 0, kFillNoStyleRow | kFillEmptyFirst);
    if (gOwnIndex == -2) {
        CellList cells = kNoHandle;
        const std::string self = GetIndexedString(kDescriptionWords, kSelfText);
        MakeStyleRowCells(kIconParagraph, 0, self.c_str(), &cells);
        std::int32_t row = 0;
        InsertListRow(kNextStyle, kPositionLast, &row);
        SetListRowText(kNextStyle, row, -1, self.c_str());
        SetListRowCellList(kNextStyle, row, cells);
    }
    FillCharacterStyles("");
    if (gCurrent.header.workingNumber == 1) {
        SetControlState(kStyle, kControlDisabled);
        SetControlState(kNew, kControlDisabled);
    }
    SetGeneralPaneControls(gCurrent, false);
    if (IsStyleNameLocked()) SelectFieldText(kKey, 0, 255);
    AttachKeyEquivalentField(kKey, [] { return &gCurrent.header; }, [] { ShowStyleDescription(kBasedOn, 1, kDescription); });
    ShowStyleDescription(kBasedOn, 1, kDescription);
}

void NextStyleChanged() {
    std::int32_t row = 0;
    GetListSelection(kNextStyle, &row);
    std::int16_t value = 0;
    if (row <= 0) value = 0;
    else if (gOwnIndex == -2 && row == RowCount(kNextStyle) - 1) value = -1;
    else value = NumberOf(false, RowName(kNextStyle, row));
    const std::int16_t old = gCurrent.header.nextStyle;
    if (value == old) return;
    auto counted = [](std::int16_t n) { return n > 0 && n - gOwnIndex != 1; };
    std::int16_t* counters = DerefHandleAs<std::int16_t>(State().paraNextUse);
    const std::int32_t size = GetHandleSize(State().paraNextUse) / 2;
    if (counted(old) && old - 1 < size) counters[old - 1]--;
    if (counted(value) && value - 1 < size) counters[value - 1]++;
    gCurrent.header.nextStyle = value;
    ShowStyleDescription(kBasedOn, 1, kDescription);
}

void CharacterStyleChanged() {
    std::int32_t row = 0;
    GetListSelection(kStyle, &row);
    const std::int16_t value = row <= 0 ? kOwnCharStyle : NumberOf(true, RowName(kStyle, row));
    const std::int16_t old = gCurrent.charStyle;
    if (value == old) return;
    std::int16_t* counters = DerefHandleAs<std::int16_t>(State().charStyleUse);
    const std::int32_t size = GetHandleSize(State().charStyleUse) / 2;
    if (old > 0 && old - 1 < size) counters[old - 1]--;
    if (value > 0 && value - 1 < size) counters[value - 1]++;
    gCurrent.charStyle = value;
    ShowStyleDescription(kBasedOn, 1, kDescription);
}

void NewOrEditCharacter(bool edit) {
    std::uint32_t pane = 0;
    GetCurrentWindowId(&pane);
    std::int32_t row = 0;
    GetListSelection(kStyle, &row);
    const std::uint16_t marks = GetStyleRowMarks(kStyle, row);
    SetStyleNameLocked(edit && (marks & kRowNameLocked));
    std::string select;
    if (edit && row == 0) {
        CharDialogParameters parameters;
        parameters.target = &gCurrent.ownChars;
        parameters.titled = 1;
        std::strncpy(parameters.name, gCurrent.header.name, sizeof parameters.name - 1);
        RunCharacterAttributesDialog(parameters);
        select = GetIndexedString(kTexts, kDefaultText);
    } else {
        PrepareStyleWorkRecord(edit ? kPrepareEdit : kPrepareNew, edit ? RowName(kStyle, row).c_str() : "", true);
        RunEditCharStyleDialog();
        select = DerefHandleAs<char>(State().charWork);
    }
    // The dialog that ran leaves another window current.
    PushCurrentWindow(pane);
    FillCharacterStyles(select);
    if (select != GetIndexedString(kTexts, kDefaultText) && FindStyleRow(kStyle, select.c_str(), true) < 0)
        SelectListRow(kStyle, row);
    CharacterStyleChanged();
    ShowStyleDescription(kBasedOn, 1, kDescription);
    PopCurrentWindow();
}

// ---- The dialog -----------------------------------------------------------------------

bool ValidateName() {
    std::string name = FieldText(kName);
    std::size_t first = 0;
    while (first < name.size() && (name[first] == ' ' || static_cast<unsigned char>(name[first]) == 0xA0)) first++;
    bool posted = false;
    if (first == name.size()) {
        PostControlError(kNameMissing, kName, kName, &posted);
        return false;
    }
    char buffer[512] = {};
    std::strncpy(buffer, name.c_str() + first, sizeof buffer - 1);
    if (!ValidateEditedStyleName(buffer, false)) {
        const std::string kind = GetIndexedString(kTexts, kParagraphStyleSheetText);
        SetMessageParams(kUnitText, 0, reinterpret_cast<std::intptr_t>(kind.c_str()), 0, 0);
        PostControlError(kNameInUse, kName, kName, &posted);
        return false;
    }
    SetDialogItemText(kName, buffer);
    return true;
}

void AcceptStyle() {
    std::strncpy(gCurrent.header.name, FieldText(kName).c_str(), kStyleNameBytes - 1);
    PropagateParaStyleEdit(&gCurrent);
    StoreParaStyleEdit(&gCurrent);
    gAccepted = true;
    const std::uint32_t dialog = GetStyleSheetsDialogId();
    if (dialog == 0) return;
    std::int32_t result = 0;
    PushCurrentWindow(dialog);
    NotifyItemHit(kStyleSheetsShow, kHitSelectionChanged, 0, &result);
    PopCurrentWindow();
    Handle name = kNoHandle;
    CopyBytesToNewHandle(gCurrent.header.name, &name, static_cast<std::int32_t>(strnlen(gCurrent.header.name, 63) + 1));
    SendDialogEvent(dialog, kEventSelectByName, kStyleSheetsList, static_cast<std::intptr_t>(name), 0, &result);
    DisposeHandleAndClear(&name);
}

Handle CopyTabsOrNone(Handle tabs) { return tabs == kNoHandle ? kNoHandle : CopyTabs(tabs); }

void RememberFoundValues(DialogState& d) {
    const ParaAttributeSet& a = d.work.record.paragraph;
    d.found.left = a.leftIndent;
    d.found.first = a.firstIndent;
    d.found.right = a.rightIndent;
    DisposeHandleAndClear(&d.found.tabs);
    d.found.tabs = CopyTabsOrNone(d.work.record.tabs);
    d.found.tabCount = d.work.record.tabCount;
}

std::uint16_t SwitchOf(std::int32_t value) { return value < 0 ? kSwitchMixed : static_cast<std::uint16_t>(value != 0); }

// The paragraphs of the selection: every attribute as GetParaAttribute
// combines them, mixed where they differ.
void LoadSelectionValues(DialogState& d) {
    const Handle story = GetBoxStory(d.box);
    ParaAttributeSet whole{};
    GetParaAttribute(story, 0, &whole);
    d.found.extremes = GetParaIndentExtremes();
    DisposeHandleAndClear(&d.work.record.tabs);
    d.work.record = ParaStyleRecord{};
    d.work.record.paragraph = whole;
    std::uint16_t* s = d.work.switches;
    s[kSwitchKeepWithNext] = SwitchOf(GetParaAttribute(story, 1, nullptr));
    s[kSwitchLockToGrid] = SwitchOf(GetParaAttribute(story, 2, nullptr));
    constexpr int kRest[] = {4, 5, 6, 7, 8, 9, 10, 11};
    for (int i = 0; i < 8; i++) s[kSwitchKeepTogether + i] = SwitchOf(GetParaAttribute(story, static_cast<std::int16_t>(kRest[i]), nullptr));
    if (whole.dropCapChars == kMixedByte && whole.dropCapLines == kMixedByte) s[kSwitchDropCaps] = kSwitchMixed;
    else s[kSwitchDropCaps] = whole.dropCapChars != 0 ? 1 : 0;
    const std::int32_t leading = GetParaAttribute(story, 29, nullptr), incremental = GetParaAttribute(story, 3, nullptr);
    d.work.record.paragraph.leading = leading == kMixedValue || incremental < 0 ? kMixedValue : (leading & ~1) | (incremental & 1);
    // A mixed list is kept as mixed; the first paragraph's list is shown.
    std::int32_t list = GetParaAttribute(story, 54, nullptr);
    d.found.mixedTabs = list < -1;
    d.found.tabsApplied = false;
    if (list < -1) list = -2 - list;
    d.work.record.tabs = AllocateEmptyHandle();
    if (const TabListEntry* entry = list >= 0 ? GetTabListEntry(GetStoryDocument(story), static_cast<std::int16_t>(list)) : nullptr) {
        if (entry->stops != kNoHandle && entry->stopCount > 0) {
            DisposeHandleAndClear(&d.work.record.tabs);
            d.work.record.tabs = CopyTabs(entry->stops);
            d.work.record.tabCount = entry->stopCount;
        }
    }
    TextColumns columns{};
    SetupTextColumns(d.box, &columns);
    d.largest = columns.width;
    // The ruler lies over a box that allows it, drawn at the view scale.
    d.rulerOver = AllowsRulerOverBox(d.box) && ItemViewScale() > 0;
    d.rulerScale = d.rulerOver ? ItemViewScale() : 0x10000;
}

void LoadParagraphDialogValues(DialogState& d) {
    if (!d.styleMode) {
        LoadSelectionValues(d);
    } else {
        // Style sheet mode: the style record's attributes, switches and tabs.
        DisposeHandleAndClear(&d.work.record.tabs);
        d.work.record = gCurrent;
        d.work.record.tabs = CopyTabsOrNone(gCurrent.tabs);
        DeriveParaSwitches(&d.work);
        const ParaAttributeSet& own = gCurrent.paragraph;
        d.found.extremes = {own.leftIndent, own.leftIndent, own.firstIndent, own.firstIndent, own.rightIndent, own.rightIndent};
        d.largest = kLargestStyleIndent;
        d.rulerOver = false;
        d.rulerScale = 0x10000;
    }
    RememberFoundValues(d);
}

void ReleaseParagraphSnapshot(DialogState& d, int which) {
    ParaDialogWork*& slot = d.snapshots[which];
    if (!slot) {
        SetFrameworkError(kFrameworkBadArgument);
        return;
    }
    bool shared = false;
    for (int i = 0; i < 3; i++) shared = shared || (i != which && d.snapshots[i] && d.snapshots[i]->record.tabs == slot->record.tabs);
    if (!shared) DisposeHandleAndClear(&slot->record.tabs);
    delete slot;
    slot = nullptr;
}

ParaDialogWork* TakeParagraphSnapshot(DialogState& d) {
    auto* snapshot = new ParaDialogWork(d.work);
    snapshot->record.tabs = CopyTabsOrNone(d.work.record.tabs);
    if (d.styleMode) std::strncpy(snapshot->record.header.name, FieldText(kName).c_str(), kStyleNameBytes - 1);
    std::int32_t answer = 0;
    SendEventToTabPages(kTabs, kAllTabPages, kEventPageStore, 0, reinterpret_cast<std::intptr_t>(snapshot), 0, &answer);
    return snapshot;
}

TextBoxRecord* SelectedTextBox();

void RestoreParagraphSnapshot(DialogState& d, ParaDialogWork* snapshot) {
    if (!snapshot) {
        SetFrameworkError(kFrameworkBadArgument);
        return;
    }
    d.restoring = true;
    if (d.styleMode) {
        SetDialogItemText(kName, snapshot->record.header.name);
    } else if (d.applied && d.box && SelectedTextBox() == d.box) {
        // The text goes back to what it was before the Apply.
        if (gDialogHooks.undoLastChange) gDialogHooks.undoLastChange();
        EndToolState();
    }
    std::int32_t answer = 0;
    SendEventToTabPages(kTabs, kAllTabPages, kEventPageLoad, 0, reinterpret_cast<std::intptr_t>(snapshot), 0, &answer);
    d.restoring = false;
    if (!d.styleMode) return;
    std::int32_t page = -1;
    std::uint32_t window = 0;
    if (GetCurrentTabPage(kTabs, &page, &window) == kFrameworkOk && page == 0 && window)
        SendDialogEvent(window, kEventPageShown, -1, 0, 0, &answer);
}

// Control+Shift+Z: between the values the dialog opened with and the edited ones.
void ToggleParagraphUndo(DialogState& d) {
    if (d.undoToggle == 0) {
        if (!d.snapshots[kSnapshotEdited]) d.snapshots[kSnapshotEdited] = TakeParagraphSnapshot(d);
        RestoreParagraphSnapshot(d, d.snapshots[kSnapshotBefore]);
        d.undoToggle = 1;
    } else {
        RestoreParagraphSnapshot(d, d.snapshots[kSnapshotEdited]);
        d.undoToggle = 0;
    }
    // The values shown are the text's again.
    if (!d.styleMode && d.applied && d.snapshots[kSnapshotApplied]) AcceptWithoutClosing();
}

// The box whose text the Content tool edits in the current document.
TextBoxRecord* SelectedTextBox() {
    if (!CurrentDocument || CurrentDocumentSlot < 0 || CurrentDocumentSlot >= kClipboardDocumentSlot) return nullptr;
    if (CurrentTool != kToolContent || !CurrentItem || CurrentItem->kind != kItemTextBox) return nullptr;
    TextBoxRecord* box = AsTextBox(CurrentItem);
    return box && GetBoxStory(box) != kNoHandle ? box : nullptr;
}

// Apply: the snapshots shift (before takes the last applied one) and the
// values now applied become the applied snapshot.
void ShiftSnapshotsAfterApply(DialogState& d) {
    if (d.snapshots[kSnapshotApplied]) {
        if (d.snapshots[kSnapshotBefore]) ReleaseParagraphSnapshot(d, kSnapshotBefore);
        d.snapshots[kSnapshotBefore] = d.snapshots[kSnapshotApplied];
        d.snapshots[kSnapshotApplied] = nullptr;
    }
    d.snapshots[kSnapshotApplied] = TakeParagraphSnapshot(d);
}

void FocusGivenItem(const DialogState& d) {
    if (d.focusItem == 0) return;
    std::int32_t page = -1;
    std::uint32_t window = 0;
    if (GetCurrentTabPage(kTabs, &page, &window) != kFrameworkOk || !window) return;
    PushCurrentWindow(window);
    SetControlFocus(d.focusItem, 0);
    PopCurrentWindow();
}

}  // namespace

ParaDialogWork* GetParagraphDialogWork() { return gDialog ? &gDialog->work : nullptr; }
bool IsParagraphDialogStyleMode() { return !gDialog || gDialog->styleMode; }
Fixed GetLargestParagraphIndent() { return gDialog ? gDialog->largest : kLargestStyleIndent; }
void MarkParagraphDialogChanged() {
    if (gDialog) gDialog->needsReflow = true;
}
ParaFoundValues* GetParagraphFoundValues() { return gDialog ? &gDialog->found : nullptr; }
Handle GetParagraphDialogStory() {
    // Only while the box it was opened over is still the one being edited.
    if (!gDialog || gDialog->styleMode || !gDialog->box || SelectedTextBox() != gDialog->box) return kNoHandle;
    return GetBoxStory(gDialog->box);
}
// The document window's port, its origin at the spread of the box that holds
// the selection: screen pixels (whole Fixed values) to document points
// (direction 1) or back (0).
bool ConvertRulerPoint(int direction, FixedPoint point, FixedPoint* out) {
    // Only while the box is still the one being edited (its document may have closed).
    if (!out || !gDialog || !gDialog->box || SelectedTextBox() != gDialog->box) return false;
    GraphicsPort* was = CurrentPort();
    if (!UseCurrentDocumentPort()) return false;
    ViewStateRecord state;
    SaveViewState(&state);
    SetSpreadOrigin(GetItemSpreadIndex(gDialog->box));
    if (direction == 1) {
        ShortPoint p{static_cast<std::int16_t>(FixedRoundToInt(point.h)), static_cast<std::int16_t>(FixedRoundToInt(point.v))};
        ScreenPointToPort(&p);
        *out = ScalePointFromView(IntToFixed(p.v), IntToFixed(p.h));
    } else {
        const FixedPoint view = ScalePointToView(point.v, point.h);
        ShortPoint p{static_cast<std::int16_t>(FixedRoundToInt(view.h)), static_cast<std::int16_t>(FixedRoundToInt(view.v))};
        PortPointToScreen(&p);
        *out = FixedPoint{IntToFixed(p.v), IntToFixed(p.h)};
    }
    RestoreViewState(state);
    if (was) SetCurrentPort(was);
    return true;
}

bool RulerPointToScreen(FixedPoint point, sys::Point* out) {
    FixedPoint screen{};
    if (!out || !ConvertRulerPoint(0, point, &screen)) return false;
    *out = sys::Point{FixedRoundToInt(screen.h), FixedRoundToInt(screen.v)};
    return true;
}

std::uint32_t GetParagraphRulerWindow() { return gDialog ? gDialog->rulerWindow : 0; }
std::uint32_t GetParagraphFormatsPage() {
    if (!gDialog || PushCurrentWindow(gDialog->window) != kFrameworkOk) return 0;
    std::uint32_t page = 0;
    // Behind the General pane in style sheet mode.
    GetTabPageWindow(kTabs, gDialog->styleMode ? 1 : 0, &page);
    PopCurrentWindow();
    return page;
}
Fixed GetParagraphRulerScale() { return gDialog ? gDialog->rulerScale : 0x10000; }
const TabRulerTicks* GetParagraphRulerTicks() { return gDialog ? &gDialog->rulerTicks : nullptr; }
bool GetParagraphRulerSetup(std::int16_t* outMode, Fixed* outScale, TabRulerTicks* outTicks) {
    if (!gDialog) return false;
    if (outMode) *outMode = gDialog->rulerMode;
    if (outScale) *outScale = gDialog->rulerScale;
    if (outTicks) *outTicks = gDialog->rulerTicks;
    return true;
}

void NoteParagraphPaneClosed() {
    if (!gDialog || !gDialog->rulerWindow) return;
    std::uint32_t pane = 0;
    GetCurrentWindowId(&pane);
    if (pane != 0 && GetTabRulerWindowPage(gDialog->rulerWindow) == pane) SetTabRulerWindowPage(gDialog->rulerWindow, 0);
}

void NoteParagraphPageShown(bool rulerPage) {
    if (!gDialog || !gDialog->rulerWindow) return;
    std::uint32_t pane = 0;
    GetCurrentWindowId(&pane);
    SetTabRulerWindowPage(gDialog->rulerWindow, rulerPage ? pane : 0);
    ShowTabRulerWindow(gDialog->rulerWindow, rulerPage);
}

bool PrepareParagraphTextChange() {
    if (!gDialog || gDialog->styleMode || !gDialog->box) return false;
    CurrentTextBox = gDialog->box;
    return PrepareTextUndo(kUndoFormatChange);
}
bool IsCurrentTabPage(std::uint32_t pane) {
    if (!gDialog || !gDialog->window) return false;
    std::int32_t page = -1;
    std::uint32_t current = 0;
    PushCurrentWindow(gDialog->window);
    GetCurrentTabPage(kTabs, &page, &current);
    PopCurrentWindow();
    return current != 0 && current == pane;
}
bool ParagraphPaneApplies() {
    if (!gDialog || !gDialog->continuousPress) return true;
    // The Apply that continuous apply pressed is the current page's alone.
    std::uint32_t pane = 0;
    GetCurrentWindowId(&pane);
    return IsCurrentTabPage(pane);
}
std::int32_t GetParagraphDialogFocusItem() { return gDialog ? gDialog->focusItem : 0; }
bool IsContinuousApplyOn() { return gContinuousApply; }
void SetParagraphDialogHooks(const ParagraphDialogHooks& hooks) { gDialogHooks = hooks; }

void NoteParagraphDialogChange() {
    if (!gDialog || gDialog->restoring) return;
    DialogState& d = *gDialog;
    if (d.snapshots[kSnapshotEdited]) {
        ReleaseParagraphSnapshot(d, kSnapshotEdited);
        if (d.undoToggle && d.snapshots[kSnapshotApplied]) {
            ReleaseParagraphSnapshot(d, kSnapshotBefore);
            d.snapshots[kSnapshotBefore] = d.snapshots[kSnapshotApplied];
            d.snapshots[kSnapshotApplied] = nullptr;
        }
    }
    d.undoToggle = 0;
    if (gContinuousApply && !d.styleMode && d.window) {
        d.continuousPress = true;
        PushCurrentWindow(d.window);
        PressApplyButton();
        PopCurrentWindow();
        if (gDialog) gDialog->continuousPress = false;
    }
}

ParaStyleRecord* GetCurrentStyleRecord() { return gOpen ? &gCurrent : nullptr; }

void GeneralPaneCallback(DialogEventRecord* event) {
    event->result = kEventHandled;
    switch (event->event) {
        case kEventTemplateQuery:
            reinterpret_cast<TemplateQueryAnswer*>(event->data1)->templateId = kGeneralPaneTemplate;
            return;
        case kEventAfterCreation:
            gPaneExcluded = AllocateEmptyHandle();
            SetExcludedBases(gPaneExcluded);
            return;
        case kEventCreateControls:
            CreateEditField(kKey, 0, 0, kUnitText, 0, 0, 0);
            CreatePopupControl(kBasedOn, 7, 0, nullptr);
            CreatePopupControl(kNextStyle, 9, 0, nullptr);
            CreatePopupControl(kStyle, 5, 0, nullptr);
            CreatePushButton(kNew, 0, 0);
            CreatePushButton(kEdit, 0, 0);
            return;
        case kEventInitialise: InitialiseGeneralPane(); return;
        case kEventItemHit:
            if (event->item == kBasedOn && event->data1 == kHitSelectionChanged) {
                std::int32_t row = 0;
                GetListSelection(kBasedOn, &row);
                const std::string name = row > 0 ? RowName(kBasedOn, row) : "";
                ChangeBasedOn(row > 0 ? name.c_str() : nullptr, reinterpret_cast<std::uint8_t*>(&gCurrent));
                std::uint32_t pane = 0, dialog = 0;
                GetCurrentWindowId(&pane);
                GetParentWindowId(pane, &dialog);
                std::int32_t result = 0;
                if (dialog) SendDialogEvent(dialog, kEventReload, -1, 0, 0, &result);
                ShowStyleDescription(kBasedOn, 1, kDescription);
            } else if (event->item == kNextStyle && event->data1 == kHitSelectionChanged) {
                NextStyleChanged();
            } else if (event->item == kStyle && event->data1 == kHitSelectionChanged) {
                CharacterStyleChanged();
            } else if (event->item == kNew || event->item == kEdit) {
                NewOrEditCharacter(event->item == kEdit);
            } else {
                event->result = kEventNotHandled;
            }
            return;
        case kEventPageShown:
        case kEventPageRefresh:
            if (event->event == kEventPageRefresh) {
                std::int32_t row = 0;
                if (gCurrent.charStyle > 0) row = std::max<std::int32_t>(0, FindStyleRow(kStyle, NameOf(true, gCurrent.charStyle).c_str(), true));
                SelectListRow(kStyle, row);
            }
            ShowStyleDescription(kBasedOn, 1, kDescription);
            return;
        case kEventValidate: {
            const StyleSheetHeader& before = Work().header;
            const StyleSheetHeader& now = gCurrent.header;
            const bool changed = before.keyCode != now.keyCode || StyleModifierWord(before) != StyleModifierWord(now);
            if (changed && (now.keyCode != 0 || StyleModifierWord(now) != 0) &&
                IsKeyEquivalentInUse(now.keyCode, StyleModifierWord(now))) {
                bool posted = false;
                PostControlError(kKeyInUse, kKey, kKey, &posted);
                event->result = kEventRefused;
            }
            return;
        }
        case kEventAccept: {
            const StyleSheetHeader& before = Work().header;
            const StyleSheetHeader& now = gCurrent.header;
            if (before.keyCode != now.keyCode || StyleModifierWord(before) != StyleModifierWord(now)) {
                AddKeyEquivalentInUse(now.keyCode, StyleModifierWord(now));
                RemoveKeyEquivalentInUse(before.keyCode, StyleModifierWord(before));
            }
            if (gCurrent.header.nextStyle == -1) gCurrent.header.nextStyle = static_cast<std::int16_t>(RowCount(kNextStyle) - 1);
            return;
        }
        case kEventPageStore:
            if (event->data1) {
                ParaStyleRecord& to = reinterpret_cast<ParaDialogWork*>(event->data1)->record;
                CopyGeneralValues(gCurrent, &to);
            }
            return;
        case kEventPageLoad:
            if (event->data1) {
                const ParaStyleRecord& from = reinterpret_cast<ParaDialogWork*>(event->data1)->record;
                SetGeneralPaneControls(from, false);
                CopyGeneralValues(from, &gCurrent);
            }
            return;
        case kEventCancel: BuildStyleUseCounts(true, true); return;
        case kEventWindowEnds:
            DetachKeyEquivalentField();
            DisposeHandleAndClear(&gPaneExcluded);
            SetExcludedBases(kNoHandle);
            return;
        default: event->result = kEventNotHandled; return;
    }
}

namespace {

// The ruler setup record at the ruler's scale: for style sheets in the unit
// of the edit transaction, for a story set vertically under the ruler over
// its box in the vertical unit, otherwise in the horizontal one.
void SetupParagraphRuler(DialogState& d) {
    d.rulerMode = kRulerSetupHorizontal;
    if (d.styleMode) {
        d.rulerMode = kRulerSetupStyleSheets;
    } else if (d.rulerOver && d.box) {
        const Handle story = GetBoxStory(d.box);
        if (story != kNoHandle && (DerefStory(story)->flagByte & kStoryVertical)) d.rulerMode = kRulerSetupVertical;
    }
    d.rulerTicks = TabRulerTicks{};
    if (gDialogHooks.setupRuler) gDialogHooks.setupRuler(d.rulerMode, d.rulerScale, State().rulerUnit, &d.rulerTicks);
}

void CreateDialogState() {
    gDialog = new DialogState;
    DialogState& d = *gDialog;
    d.styleMode = gOpenParameters.styleMode != 0;
    d.initialPage = gOpenParameters.initialPage;
    d.focusItem = gOpenParameters.focusGiven ? gOpenParameters.focusItem : 0;
    GetCurrentWindowId(&d.window);
    if (d.styleMode) {
        gCurrent = Work();
        gCurrent.tabs = CopyTabs(Work().tabs);
        gOpen = true;
    } else {
        d.box = SelectedTextBox();
    }
    LoadParagraphDialogValues(d);
    SetupParagraphRuler(d);
}

void FreeDialogState() {
    if (!gDialog) return;
    for (int i = 0; i < 3; i++)
        if (gDialog->snapshots[i]) ReleaseParagraphSnapshot(*gDialog, i);
    DisposeHandleAndClear(&gDialog->work.record.tabs);
    DisposeHandleAndClear(&gDialog->found.tabs);
    delete gDialog;
    gDialog = nullptr;
}

// The ruler over the text box: a window of its own along the box's first
// column, which owns the dialog so that the dialog stays in front of it; the
// dialog moves out of its way by the shorter way.
void OpenRulerWindow(DialogState& d) {
    if (!d.rulerOver || !d.box || !UseCurrentDocumentPort() || !CurrentPort()) {
        d.rulerOver = false;
        return;
    }
    TextColumns columns{};
    SetupTextColumns(d.box, &columns);
    TabRulerWindowSetup setup;
    setup.over = CurrentPort()->window;
    setup.origin = FixedPoint{columns.frame.top, columns.frame.left};
    setup.marks.range = d.largest;
    setup.marks.scale = d.rulerScale;
    setup.marks.indents = true;
    setup.marks.ticks = d.rulerTicks;
    setup.convert = ConvertRulerPoint;
    setup.toScreen = RulerPointToScreen;
    std::uint32_t id = 0;
    if (OpenTabRulerWindow(setup, &id) != kFrameworkOk || id == 0) {
        d.rulerOver = false;
        d.rulerScale = 0x10000;
        SetupParagraphRuler(d);
        return;
    }
    d.rulerWindow = id;
    const sys::WindowHandle dialog = GetFrameworkSystemWindow(d.window), ruler = GetFrameworkSystemWindow(id);
    if (!dialog || !ruler) return;
    d.formerOwner = sys::GetOwnerWindow(dialog);
    sys::SetWindowLongValue(dialog, sys::kLongParent, static_cast<std::int64_t>(ruler));
    const sys::Rect at = sys::GetWindowRect(dialog);
    const sys::Rect desktop{0, 0, sys::GetSystemMetric(sys::kMetricScreenWidth), sys::GetSystemMetric(sys::kMetricScreenHeight)};
    const sys::Point to = MoveOutOfTheWay(at, sys::GetWindowRect(ruler), desktop);
    if (to.x != at.left || to.y != at.top) sys::MoveWindow(dialog, to.x, to.y, at.Width(), at.Height(), false);
}

// The frame window owns the dialog again before the ruler window goes.
void CloseRulerWindow(DialogState& d) {
    if (!d.rulerWindow) return;
    if (const sys::WindowHandle dialog = GetFrameworkSystemWindow(d.window))
        sys::SetWindowLongValue(dialog, sys::kLongParent, static_cast<std::int64_t>(d.formerOwner));
    CloseTabRulerWindow(d.rulerWindow);
    d.rulerWindow = 0;
}

void InitialiseDialog() {
    DialogState& d = *gDialog;
    const std::int16_t templateId = d.styleMode ? kEditParagraphStyleTemplate : kParagraphAttributesTemplate;
    MoveCurrentWindowToStoredPlace(templateId);
    OpenRulerWindow(d);
    if (d.styleMode) AddTabPage(kTabs, GeneralPaneCallback, kPositionLast, kGeneralPaneTemplate, 0);
    AddTabPage(kTabs, ParaFormatsPane, kPositionLast, kFormatsPaneTemplate, 0);
    AddTabPage(kTabs, ParaTabsPane, kPositionLast, kTabsPaneTemplate, 0);
    AddTabPage(kTabs, ParaRulesPane, kPositionLast, kRulesPaneTemplate, 0);
    // The Tabs page first, so that it exists whenever the ruler is used.
    const std::int32_t first = d.styleMode ? 1 : 0;
    SelectTabPage(kTabs, first + 1);
    SelectTabPage(kTabs, d.styleMode ? 0 : first + std::min<std::int32_t>(d.initialPage, 2));
    if (d.styleMode) {
        SetFieldMaxLength(kName, kStyleNameBytes - 1);
        SetDialogItemText(kName, gCurrent.header.name);
        if (IsStyleNameLocked()) SetControlState(kName, kControlDisabled);
        else SelectFieldText(kName, 0, 255);
        // The snapshots hold the header and the character style too.
        d.work.record.header = gCurrent.header;
        d.work.record.charStyle = gCurrent.charStyle;
    } else if (gContinuousApply) {
        SetButtonPressedLook(kApply, true);
    }
    d.snapshots[kSnapshotBefore] = TakeParagraphSnapshot(d);
    FocusGivenItem(d);
}

void AcceptSelection(DialogState& d) {
    if (!d.needsReflow || !d.box) return;
    d.needsReflow = false;
    CurrentTextBox = d.box;
    MarkDocumentModified();
    ReflowChangedText(0);
    // The palette shows the paragraph's leading and alignment: it follows the Apply.
    if (IsMeasurementsPaletteShown()) UpdateMeasurements(kMeasureCurrentItem);
}

void DialogClosed() {
    DialogState* d = gDialog;
    if (d) CloseRulerWindow(*d);
    const bool styleMode = !d || d->styleMode;
    sys::Rect r{};
    if (GetWindowScreenRect(&r) == kFrameworkOk)
        StoreWindowData(styleMode ? kEditParagraphStyleTemplate : kParagraphAttributesTemplate,
                        (static_cast<std::uint32_t>(static_cast<std::uint16_t>(r.top)) << 16) | static_cast<std::uint16_t>(r.left));
    if (styleMode) {
        gContinuousApply = gSavedContinuousApply;
        DisposeHandleAndClear(&gCurrent.tabs);
        gCurrent = ParaStyleRecord{};
        gOpen = false;
    } else if (gDialogHooks.resetTextUndoScratch) {
        gDialogHooks.resetTextUndoScratch();
    }
    FreeDialogState();
}

}  // namespace

void ParagraphAttributesDialog(DialogEventRecord* event) {
    event->result = kEventHandled;
    switch (event->event) {
        case kEventTemplateQuery: {
            auto* answer = reinterpret_cast<TemplateQueryAnswer*>(event->data1);
            const bool styleMode = gOpenParameters.styleMode != 0;
            answer->templateId = styleMode ? kEditParagraphStyleTemplate : kParagraphAttributesTemplate;
            answer->kind = styleMode ? kWindowModal : kWindowModeless;
            return;
        }
        case kEventAfterCreation:
            CreateDialogState();
            if (gDialog->styleMode) {
                // Each change of a style sheet waits for OK.
                gSavedContinuousApply = gContinuousApply;
                gContinuousApply = false;
            }
            return;
        case kEventCreateControls:
            if (gDialog && gDialog->styleMode) {
                CreateEditField(kName, 0, 0, kUnitText, 0, 0, 0);
                FilterStyleNameField(kName);
            }
            else CreatePushButton(kApply, 0, 0);
            CreateTabControl(kTabs, 0);
            CreatePushButton(kOk, 0, kPushButtonDefault);
            CreatePushButton(kCancel, 0, 0);
            return;
        case kEventInitialise:
            if (gDialog) InitialiseDialog();
            return;
        case kEventReload: {
            if (gDialog) LoadParagraphDialogValues(*gDialog);
            std::int32_t answer = 0;
            SendEventToTabPages(kTabs, kAllTabPages, kEventPageRefresh, 0, 0, 0, &answer);
            return;
        }
        case kEventRevert:
            if (gDialog) ToggleParagraphUndo(*gDialog);
            return;
        case kEventItemHit:
            if (event->item == kApply && gDialog && !gDialog->styleMode) {
                // With Alt the button turns continuous apply on or off.
                if ((GetCurrentEvent().modifiers | EventModifiers) & kModifierAlt) {
                    gContinuousApply = !gContinuousApply;
                    SetButtonPressedLook(kApply, gContinuousApply);
                    if (!gContinuousApply) return;
                }
                PressApplyButton();
                return;
            }
            event->result = kEventNotHandled;
            return;
        case 4:
            // Typing into the name drops the edited values of the undo toggle.
            if (event->item == kName) {
                NoteParagraphDialogChange();
                return;
            }
            event->result = kEventNotHandled;
            return;
        case kEventValidate:
            if (gDialog && gDialog->styleMode && !ValidateName()) event->result = kEventRefused;
            return;
        case kEventBeforeAccept:
            if (gDialog && !gDialog->styleMode) {
                // The text may have gone (its document closed, another item chosen).
                if (!gDialog->box || SelectedTextBox() != gDialog->box) {
                    event->result = kEventRefused;
                    return;
                }
                // The first change ends what was under way, so that every
                // Apply of this dialog is one step for Undo and Cancel.
                if (!gDialog->applied) EndToolState();
                gDialog->applied = true;
                CurrentTextBox = gDialog->box;
            }
            return;
        case kEventAccept:
        case kEventApply:
            if (!gDialog) return;
            if (gDialog->styleMode) {
                AcceptStyle();
            } else {
                AcceptSelection(*gDialog);
            }
            if (event->event == kEventApply) {
                ShiftSnapshotsAfterApply(*gDialog);
                std::int32_t answer = 0;
                SendEventToTabPages(kTabs, kAllTabPages, kEventPageRefresh, 0, 0, 0, &answer);
            }
            return;
        case kEventCancel:
            if (gDialog && !gDialog->styleMode && gDialog->applied && gDialog->box && SelectedTextBox() == gDialog->box) {
                if (gDialogHooks.undoLastChange) gDialogHooks.undoLastChange();
                EndToolState();
            }
            return;
        case kEventWindowEnds: DialogClosed(); return;
        default: event->result = kEventNotHandled; return;
    }
}

bool OpenParagraphAttributesDialog(std::uint16_t page, std::int32_t focusItem) {
    if (gDialog) {
        // One at a time: the open one shows the page asked for.
        if (gDialog->styleMode) return false;
        PushCurrentWindow(gDialog->window);
        SelectTabPage(kTabs, std::min<std::int32_t>(page, 2));
        gDialog->focusItem = focusItem;
        FocusGivenItem(*gDialog);
        PopCurrentWindow();
        return true;
    }
    if (!SelectedTextBox()) return false;
    gOpenParameters = OpenParameters{page, 0, static_cast<std::uint8_t>(focusItem != 0), focusItem};
    std::uint32_t id = 0;
    const bool opened = OpenDialogFromCallback(ParagraphAttributesDialog, 0, &id) == kFrameworkOk;
    gOpenParameters = OpenParameters{};
    return opened;
}

bool RunEditParagraphStyleDialog() {
    if (GetStyleEditState().paraWork == kNoHandle) return false;
    if (gDialog) return false;
    gAccepted = false;
    gOpenParameters = OpenParameters{};
    SetParagraphDialogRecordSource([]() -> const void* { return GetCurrentStyleRecord(); });
    std::uint32_t id = 0;
    const bool opened = OpenDialogFromCallback(ParagraphAttributesDialog, 0, &id) == kFrameworkOk;
    return opened && gAccepted;
}
