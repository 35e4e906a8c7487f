#include "shell/colors_dialog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "colour/colour_entries.h"
#include "colour/colour_models.h"
#include "colour/colour_output.h"
#include "colour/colour_swatches.h"
#include "colour/colour_tagged.h"
#include "colour/value_conversion.h"
#include "colour/default_colours.h"
#include "files/append/append_commit.h"
#include "files/append/append_dialogs.h"
#include "model/document.h"
#include "model/page_dialogs.h"
#include "model/view_state.h"
#include "pictures/picture_box.h"
#include "platform/menus.h"
#include "platform/message_parameters.h"
#include "platform/resource_manager.h"
#include "platform/string_utils.h"
#include "shell/colors_palette.h"
#include "shell/colour_library_pane.h"
#include "shell/colour_space_pane.h"
#include "shell/multi_ink_pane.h"
#include "shell/pair_traps_dialog.h"
#include "shell/colour_usage.h"
#include "shell/command_dispatch.h"
#include "shell/document_menus.h"
#include "system/controls/control_messages.h"
#include "system/controls/dialog.h"
#include "system/controls/image_list.h"
#include "system/menu/menu.h"
#include "system/window/window.h"
#include "ui/command_handlers.h"
#include "ui/control_handlers.h"
#include "ui/document_windows.h"
#include "ui/event_polling.h"
#include "ui/list_control.h"
#include "ui/palette.h"
#include "ui/tab_control.h"
#include "callbacks/callback_registry.h"
#include "ui/pending_error.h"

namespace {

constexpr std::int16_t kStrings = 500, kAlerts = 507, kNames = 545, kReplaceTexts = 530;
constexpr std::int16_t kDefaultColorsTitle = 129, kColorsForTitle = 130, kAppendText = 447, kCompareText = 449;
constexpr std::int16_t kColorWord = 234, kColorsWord = 226;
constexpr std::int16_t kNewColorName = 4, kNewColorNumbered = 13;
constexpr std::int16_t kEpsWarning = 73, kMultiInkWarning = 69, kEpsUnknownWarning = 74;
constexpr std::int16_t kReplaceSeveralText = 16;
constexpr std::int16_t kAlertNumbered = 513;
constexpr std::uint32_t kTimerMs = 200;
constexpr std::int32_t kSwatchEntries = 10;
constexpr std::int32_t kReplaceText = 2, kReplacePopup = 4;
constexpr std::uint32_t kWalkIncludingDeleted = 0x10;
constexpr std::uint32_t kQuestionIcon = 32514;

Handle gState = kNoHandle;
// The colours the replacement question is asked for.
std::vector<ColorId> gDeleting;
// The last selected row of the list, kept between openings.
std::int32_t gLastRow = 0;

ColorsDialogState* State() { return gState != kNoHandle ? DerefHandleAs<ColorsDialogState>(gState) : nullptr; }

std::string Text(std::int16_t list, std::int16_t index) { return GetIndexedString(list, index); }

std::string Expand(std::string text, const std::string& value) {
    const std::size_t at = text.find("^1");
    if (at != std::string::npos) text.replace(at, 2, value);
    return text;
}

std::string NameOf(Handle list, ColorId id) {
    char name[256] = {};
    GetColorName(list, id, 0, sizeof name, name);
    return name;
}

bool NameTaken(Handle list, const std::string& name) {
    return (FindColorByName(list, name.c_str(), 0) & 0x8000) == 0;
}

std::vector<std::int32_t> SelectedRows(std::int32_t item) {
    std::vector<std::int32_t> rows;
    std::int32_t row = -1;
    while (GetNextSelectedRow(item, row, &row) == kFrameworkOk && row >= 0) rows.push_back(row);
    return rows;
}

ColorId RowColor(std::int32_t item, std::int32_t row) {
    ColorRowKey key{};
    if (GetListRowData(item, row, sizeof key, &key, nullptr) != kFrameworkOk) return 0xFFFC;
    return static_cast<ColorId>(key.colorId);
}

std::vector<ColorId> SelectedColors(std::int32_t item) {
    std::vector<ColorId> ids;
    for (std::int32_t row : SelectedRows(item)) ids.push_back(RowColor(item, row));
    return ids;
}

bool Passes(ColorsDialogState* s, ColorId id, std::int32_t filter, ColorId except) {
    const Handle list = s->editList;
    switch (filter) {
        case kFilterSpot: return GetColorAttribute(list, id, 1) != 0;
        case kFilterProcess: return GetColorAttribute(list, id, 2) != 0 && GetColorKind(list, id) != kColorKindMultiInk;
        case kFilterMultiInk: return GetColorKind(list, id) == kColorKindMultiInk;
        case kFilterInUse:
        case kFilterNotUsed: {
            if (s->usage == kNoHandle) s->usage = CollectColorUsage();
            const bool used = GetColorUsage(s->usage, id) != 0;
            return filter == kFilterInUse ? used : !used;
        }
        case kFilterAllBut: return id != except;
        default: return true;
    }
}

// The Edit Colour dialog on the state's colour, in a nested edit copy.
bool RunEditColorDialog(ColorsDialogState*) {
    std::uint32_t opened = 0;
    OpenDialogFromCallback(EditColorDialogProc, 0, &opened);
    return State() && State()->accepted != 0;
}

// A sub-dialog's nested edit copy of the edit list: committed into it when
// accepted, else discarded.
template <typename Work>
bool InNestedEdit(Work work) {
    ColorsDialogState* s = State();
    if (!s) return false;
    // The lists this edit replaces come back when it ends: a work that
    // nests an edit of its own (Duplicate) leaves its parent list behind.
    const Handle outer = s->editList;
    const std::uint32_t outerParent = s->parentList;
    const Handle nested = BeginColorListEdit(outer);
    if (nested == kNoHandle) return false;
    s->parentList = static_cast<std::uint32_t>(outer);
    s->editList = nested;
    s->accepted = 0;
    const bool accepted = work(State());
    s = State();
    // A revert in the dialog may have made the nested copy anew.
    if (accepted) CommitColorListEdit(s->editList);
    else CancelColorListEdit(s->editList);
    s = State();  // the commit may have moved the state's block
    if (!s) return accepted;
    s->editList = outer;
    s->parentList = outerParent;
    return accepted;
}

void Refill(ColorId select) {
    ColorsDialogState* s = State();
    if (!s) return;
    FillColorsList(kColorsListItem, select, s->filter, 0);
    UpdateColorsButtons(kColorsListItem);
}

void UpdateAppendButton() {
    std::int32_t first = -1, second = -1;
    const std::string want = Text(kStrings, GetCompareSelection(kColorsListItem, &first, &second) ? kCompareText : kAppendText);
    char shown[64] = {};
    GetControlText(kColorsAppendButton, shown, sizeof shown);
    if (want != shown) SetControlText(kColorsAppendButton, want.c_str());
}

std::string WindowTitle() {
    if (!CurrentDocument || CurrentDocumentSlot < 0 || CurrentDocumentSlot >= kClipboardDocumentSlot)
        return Text(kStrings, kDefaultColorsTitle);
    const sys::WindowHandle window = GetDocumentWindowHandle(CurrentDocumentSlot);
    return Expand(Text(kStrings, kColorsForTitle), window ? sys::GetWindowText(window) : std::string());
}

bool Confirm(std::int16_t message) {
    return ShowErrorAlert(kAlertNumbered, kIconCaution, Text(kAlerts, message).c_str(), message) == kAlertButtonOk;
}

// Whether another colour of the list is made of the ink.
bool IsMultiInkComponent(Handle list, ColorId id) { return FirstColorUsingInk(list, id) != 0; }

}  // namespace

ColorsDialogState* GetColorsDialogState() { return State(); }

bool InitColorsDialogState() {
    if (gState != kNoHandle) EndColorsDialogState(false);
    Handle state = AllocateHandle(static_cast<std::int32_t>(sizeof(ColorsDialogState)));
    if (state == kNoHandle) return false;
    std::memset(DerefHandle(state), 0, sizeof(ColorsDialogState));
    const Handle original = GetCurrentColorList();
    const Handle edit = BeginColorListEdit(original);
    if (edit == kNoHandle) {
        FreeHandle(state);
        return false;
    }
    auto* s = DerefHandleAs<ColorsDialogState>(state);
    s->originalList = original;
    s->editList = edit;
    s->colorId = 0xFFFC;
    s->lastKind = 1;
    s->lastSpot = 1;
    s->lastModel = MakeFourCharCode("ZRGB");
    s->sliderStyle = 1;
    s->customTrap = s->customReverseTrap = static_cast<std::int32_t>(0x80000000u);
    gState = state;
    return true;
}

void EndColorsDialogState(bool accepted) {
    ColorsDialogState* s = State();
    if (!s) return;
    if (accepted) CommitColorListEdit(s->editList);
    else CancelColorListEdit(s->editList);
    FreeColorUsage(State()->usage);
    FreeHandle(gState);
    gState = kNoHandle;
}

std::uint32_t FillColorsList(std::int32_t itemId, ColorId selectId, std::int32_t filter, std::uint32_t flags) {
    ColorsDialogState* s = State();
    if (!s) return 4;
    SetListRedraw(itemId, false);
    std::int32_t rows = 0;
    GetListRowCount(itemId, &rows);
    std::int32_t row = 0;
    SelectListRow(itemId, -1);
    const Handle list = s->editList;
    for (ColorId id = GetFirstColorId(list, 0); (id & 0x8000) == 0; id = GetNextColorId(list, 0, id)) {
        if (!Passes(State(), id, filter, selectId)) continue;
        s = State();
        if (row >= rows) {
            std::int32_t made = -1;
            if (InsertListRow(itemId, row, &made) != kFrameworkOk) break;
            ++rows;
        }
        ColorRowKey key{};
        GetListRowData(itemId, row, sizeof key, &key, nullptr);
        CellList cells = kNoHandle;
        GetListRowCellList(itemId, row, &cells);
        const bool hadCells = cells != kNoHandle;
        if (UpdateColorEntryRow(list, id, 0, static_cast<std::uint16_t>(row % kSwatchEntries), &key, &cells)) {
            SetListRowData(itemId, row, sizeof key, &key);
            if (!hadCells || cells != kNoHandle) SetListRowCellList(itemId, row, cells);
        }
        if (id == selectId && filter != kFilterAllBut) SelectListRowRange(itemId, row, 1, true);
        ++row;
    }
    while (rows > row) DeleteListRow(itemId, --rows);
    SetListRedraw(itemId, true);
    if ((flags & 1) == 0) ScrollListToSelection(itemId);
    InvalidateControl(itemId, true);
    return kFrameworkOk;
}

void UpdateColorsButtons(std::int32_t itemId) {
    ColorsDialogState* s = State();
    if (!s) return;
    const std::vector<ColorId> ids = SelectedColors(itemId);
    const Handle list = s->editList;
    auto enable = [](std::int32_t item, bool on) { SetControlState(item, on ? kControlEnabled : kControlDisabled); };
    std::string description;
    if (ids.size() == 1) {
        enable(kColorsEditButton, GetColorAttribute(list, ids[0], 100) != 0);
        enable(kColorsDeleteButton, GetColorAttribute(list, ids[0], 101) != 0);
        enable(kColorsDuplicateButton, GetColorAttribute(list, ids[0], 102) != 0);
        enable(kColorsEditTrapButton, GetColorAttribute(list, ids[0], 103) != 0);
        Handle text = kNoHandle;
        const std::int32_t length = DescribeColor(list, ids[0], &text);
        if (text != kNoHandle) {
            description.assign(DerefHandleAs<char>(text), static_cast<std::size_t>(std::max(length, 0)));
            FreeHandle(text);
        }
    } else {
        bool deletable = false;
        for (ColorId id : ids) deletable |= GetColorAttribute(list, id, 101) != 0;
        for (std::int32_t item : {kColorsEditButton, kColorsDuplicateButton, kColorsEditTrapButton}) enable(item, false);
        enable(kColorsDeleteButton, deletable);
    }
    SetFieldValue(kColorsDescription, description.c_str(), 0);
    std::int32_t first = -1;
    if (GetListSelection(itemId, &first) == kFrameworkOk && first >= 0) gLastRow = first;
}

bool AddColorReplacement(Handle list, ColorId deleted, ColorId replacement) {
    const std::uint16_t record = AddColorTaggedRecord(list, kColorCreatorProgram, kColorReplacementType, 1);
    if (record == 0) return false;
    SetTaggedRecordItem(list, record, 0, deleted, 0);
    SetTaggedRecordData(list, record, sizeof replacement, &replacement);
    return true;
}

namespace {

// The replacement a deleted colour's record names; false without one.
bool ReplacementOf(Handle list, ColorId id, ColorId* out) {
    std::int16_t index = 0;
    const std::uint16_t record = FirstTaggedRecordOfColor(list, id, kColorCreatorProgram, kColorReplacementType, 0, &index);
    if (record == 0) return false;
    ColorId replacement = kColorBlack;
    if (GetTaggedRecordData(list, record, sizeof replacement, &replacement) < 0) return false;
    *out = replacement;
    return true;
}

}  // namespace

std::int32_t SaveColorReplacements() {
    ColorsDialogState* s = State();
    if (!s) return 0;
    const Handle list = s->editList;
    std::vector<ColorId> from, to;
    ColorId highest = 0;
    std::vector<ColorId> all;
    for (ColorId id = GetFirstColorId(list, kWalkIncludingDeleted); (id & 0x8000) == 0;
         id = GetNextColorId(list, kWalkIncludingDeleted, id))
        all.push_back(id);
    for (ColorId id : all) {
        highest = std::max(highest, id);
        if (GetColorAttribute(list, id, 108) == 0) continue;
        ColorId target = 0;
        if (!ReplacementOf(list, id, &target)) continue;
        // Follow the chain while the replacement is itself deleted; a
        // deleted colour without a record ends it with Black. Each colour
        // is passed once, so a chain that comes back ends too.
        std::vector<ColorId> seen{id};
        while ((target & 0x8000) == 0 && GetColorAttribute(list, target, 108) != 0) {
            if (std::find(seen.begin(), seen.end(), target) != seen.end()) {
                target = kColorBlack;
                break;
            }
            seen.push_back(target);
            ColorId next = 0;
            if (!ReplacementOf(list, target, &next)) {
                target = kColorBlack;
                break;
            }
            target = next;
        }
        from.push_back(id);
        to.push_back(target);
    }
    if (!from.empty()) {
        Handle oldIds = AllocateHandle(static_cast<std::int32_t>(from.size() * 2));
        Handle newIds = AllocateHandle(static_cast<std::int32_t>(to.size() * 2));
        if (oldIds != kNoHandle && newIds != kNoHandle) {
            std::memcpy(DerefHandle(oldIds), from.data(), from.size() * 2);
            std::memcpy(DerefHandle(newIds), to.data(), to.size() * 2);
            ReplaceColorIds(oldIds, newIds, highest);
        }
        if (oldIds != kNoHandle) FreeHandle(oldIds);
        if (newIds != kNoHandle) FreeHandle(newIds);
    }
    PurgeDeletedColors(list);
    return static_cast<std::int32_t>(from.size());
}

void DeleteColorsWithReplacement(const ColorId* ids, std::int32_t count, bool replace, ColorId replacement) {
    ColorsDialogState* s = State();
    if (!s) return;
    for (std::int32_t i = count - 1; i >= 0; --i) {
        DeleteColor(s->editList, ids[i]);
        if (replace) AddColorReplacement(s->editList, ids[i], replacement);
    }
}

bool NewColorCommand() {
    ColorsDialogState* s = State();
    if (!s) return false;
    const Handle list = s->editList;
    const ColorId id = AddNewColor(list);
    if (id & 0x8000) return false;
    std::string name = Text(kNames, kNewColorName);
    for (std::int32_t n = 2; NameTaken(list, name) && n < 10000; ++n) {
        char buffer[256] = {};
        MakeNewItemName(1, n, buffer, sizeof buffer);
        name = buffer;
    }
    SetColorName(list, id, 0, name.c_str());
    SetColorAttribute(list, id, 1, s->lastSpot);
    if (s->lastKind == kColorKindMultiInk) {
        SetColorKind(list, id, kColorKindMultiInk);
        s->startModel = 0;
    } else {
        // White in the model the last accepted colour was given in.
        const FourCharCode model = IsColorModelRegistered(s->lastModel) ? s->lastModel : MakeFourCharCode("ZRGB");
        char value[kColorValueSize] = {};
        if (ConvertColorValue(MakeFourCharCode("ZRGB"), nullptr, 0, 65535, 0, model, 0, value) == 1)
            SetColorValue(list, id, 1, model, value);
        s = State();
        s->startModel = s->lastModel;
    }
    s->colorId = id;
    const bool accepted = InNestedEdit([](ColorsDialogState* state) { return RunEditColorDialog(state); });
    s = State();
    s->startModel = 0;
    if (!accepted) {
        DeleteColor(s->editList, id);
        PurgeColor(s->editList, id);
        return false;
    }
    Refill(id);
    return true;
}

bool EditColorCommand() {
    ColorsDialogState* s = State();
    if (!s) return false;
    const std::vector<ColorId> ids = SelectedColors(kColorsListItem);
    if (ids.empty() || GetColorAttribute(s->editList, ids[0], 100) == 0) return false;
    s->colorId = ids[0];
    const bool accepted = InNestedEdit([](ColorsDialogState* state) { return RunEditColorDialog(state); });
    if (accepted) Refill(ids[0]);
    return accepted;
}

bool DuplicateColorCommand() {
    ColorsDialogState* s = State();
    if (!s) return false;
    const std::vector<ColorId> ids = SelectedColors(kColorsListItem);
    if (ids.size() != 1 || GetColorAttribute(s->editList, ids[0], 102) == 0) return false;
    const ColorId source = ids[0];
    const std::string sourceName = NameOf(s->editList, source);
    char base[256] = {};
    const std::int32_t start = GetCopyNameBase(sourceName.c_str(), base, sizeof base);
    std::string name;
    for (std::int32_t n = std::max(start, 1); n < 10000; ++n) {
        char buffer[256] = {};
        MakeCopyName(base, n, buffer, sizeof buffer);
        name = buffer;
        if (name.size() >= 64) name.resize(63);
        if (!NameTaken(s->editList, name)) break;
    }
    ColorId copy = 0xFFFC;
    const bool accepted = InNestedEdit([&](ColorsDialogState* state) {
        const Handle list = state->editList;
        copy = AddNewColor(list);
        if (copy & 0x8000) return false;
        SetColorName(list, copy, 0, name.c_str());
        const std::int32_t kind = GetColorKind(list, source);
        SetColorKind(list, copy, kind);
        if (kind == kColorKindMultiInk) {
            for (std::uint16_t c = FirstMultiInkComponent(list, source); c != 0; c = NextMultiInkComponent(list, c)) {
                MultiInkComponent component{};
                if (GetMultiInkComponent(list, c, &component) != 1) continue;
                const std::uint16_t record = AddColorTaggedRecord(list, kColorCreatorProgram, kMultiInkType, 2);
                if (record == 0) continue;
                component.color = copy;
                SetTaggedRecordItem(list, record, 0, copy, 0);
                SetTaggedRecordItem(list, record, 1, component.ink, 0);
                SetTaggedRecordData(list, record, sizeof component, &component);
            }
        } else {
            for (std::int32_t slot : {1, 2}) {
                FourCharCode model = 0;
                char value[kColorValueSize] = {};
                if (GetColorValue(list, source, slot, &model, value) == 1 && model != 0)
                    SetColorValue(list, copy, slot, model, value);
            }
        }
        ColorTrapRecord trap{};
        if (GetColorTrapRecord(list, source, &trap) == 1) SetColorTrapRecord(list, copy, &trap);
        ColorHalftoneRecord screen{};
        if (GetColorHalftoneRecord(list, source, &screen) == 1) SetColorHalftoneRecord(list, copy, &screen);
        SetColorAttribute(list, copy, 1, GetColorAttribute(list, source, 1));
        state->colorId = copy;
        return InNestedEdit([](ColorsDialogState* inner) { return RunEditColorDialog(inner); });
    });
    if (accepted) Refill(copy);
    return accepted;
}

bool DeleteColorsCommand() {
    ColorsDialogState* s = State();
    if (!s) return false;
    const std::vector<ColorId> selected = SelectedColors(kColorsListItem);
    if (selected.empty()) return false;
    if (s->usage == kNoHandle) s->usage = CollectColorUsage();
    s = State();
    std::vector<ColorId> ids;
    bool eps = false, inUse = false, component = false;
    for (ColorId id : selected) {
        if (GetColorAttribute(s->editList, id, 101) == 0) continue;
        ids.push_back(id);
        const std::uint16_t usage = GetColorUsage(s->usage, id);
        if (usage & kUsedByEps) eps = true;
        if (usage & ~kUsedByEps) inUse = true;
        if (IsMultiInkComponent(s->editList, id)) component = true;
    }
    if (ids.empty()) return false;
    if (eps && !Confirm(kEpsWarning)) return false;
    if (component && !Confirm(kMultiInkWarning)) return false;
    if (!eps && (GetColorUsageFlags(State()->usage) & kUsageEpsUnknown) && !Confirm(kEpsUnknownWarning)) return false;
    s = State();
    if (!inUse && !eps) {
        DeleteColorsWithReplacement(ids.data(), static_cast<std::int32_t>(ids.size()), false, 0);
    } else {
        s->replacement = kColorBlack;
        s->accepted = 0;
        gDeleting = ids;
        std::uint32_t opened = 0;
        OpenDialogFromCallback(ReplaceColorDialogProc, static_cast<std::intptr_t>(ids.size()), &opened);
        gDeleting.clear();
        s = State();
        if (!s->accepted) return false;
        DeleteColorsWithReplacement(ids.data(), static_cast<std::int32_t>(ids.size()), true, s->replacement);
    }
    s = State();
    s->accepted = 0;
    Refill(0xFFFC);
    return true;
}

// Append into the edit list from another file; the list refilled keeping
// the selection when colours came in.
bool AppendColorsCommand() {
    ColorsDialogState* s = State();
    if (!s) return false;
    const std::vector<ColorId> selected = SelectedColors(kColorsListItem);
    TableEditRecord table;
    table.target.colours = s->editList;
    InitAppendRequest(&table, kAppendColours);
    RunAppendCommand(&table);
    const bool appended = (table.flags & kAppendClosedWithOk) && (table.flags & kAppendedColours);
    table.target.colours = kNoHandle;  // the edit list stays the dialog's
    CommitTableEdits(&table, false);
    if (appended) Refill(selected.empty() ? kNoColorId : selected[0]);
    return appended;
}
bool CompareColorsCommand() {
    std::int32_t first = -1, second = -1;
    if (!GetCompareSelection(kColorsListItem, &first, &second)) return AppendColorsCommand();
    ColorsDialogState* s = State();
    if (!s) return false;
    ColorRowKey a{}, b{};
    GetListRowData(kColorsListItem, first, sizeof a, &a, nullptr);
    GetListRowData(kColorsListItem, second, sizeof b, &b, nullptr);
    char one[256] = {}, two[256] = {};
    GetColorName(s->editList, static_cast<ColorId>(a.colorId), 0, sizeof one, one);
    GetColorName(s->editList, static_cast<ColorId>(b.colorId), 0, sizeof two, two);
    Handle textOne = kNoHandle, textTwo = kNoHandle;
    DescribeColor(s->editList, static_cast<ColorId>(a.colorId), &textOne);
    DescribeColor(s->editList, static_cast<ColorId>(b.colorId), &textTwo);
    ShowCompareItemsDialog(one, two, textOne, textTwo, Text(kStrings, kColorWord).c_str(),
                           Text(kStrings, kColorsWord).c_str(), "");
    if (textOne) FreeHandle(textOne);
    if (textTwo) FreeHandle(textTwo);
    return true;
}
bool EditTrapCommand() {
    ColorsDialogState* s = State();
    if (!s) return false;
    const std::vector<ColorId> ids = SelectedColors(kColorsListItem);
    if (ids.size() != 1 || GetColorAttribute(s->editList, ids[0], 103) == 0) return false;
    s->colorId = ids[0];
    s->customTrap = s->customReverseTrap = static_cast<std::int32_t>(0x80000000u);
    return InNestedEdit([](ColorsDialogState*) { return RunTrapSpecDialog(); });
}

void ReplaceColorDialogProc(DialogEventRecord* event) {
    event->result = kEventNotHandled;
    ColorsDialogState* s = State();
    switch (event->event) {
        case kEventTemplateQuery: {
            auto* answer = reinterpret_cast<TemplateQueryAnswer*>(event->data1);
            answer->templateId = kReplaceColorTemplate;
            answer->kind = kWindowModal;
            event->result = kEventHandled;
            return;
        }
        case kEventCreateControls:
            CreateListBoxControl(kReplacePopup, kListRowsWithSwatches & ~kListMultipleSelection, nullptr);
            CreatePushButton(1, 0, kPushButtonDefault);
            event->result = kEventHandled;
            return;
        case kEventInitialise: {
            MoveCurrentWindowToStoredPlace(kReplaceColorTemplate);
            if (!s) return;
            sys::WindowHandle dialog = 0;
            GetCurrentWindowHandle(&dialog);
            if (const sys::WindowHandle icon = sys::GetDialogItem(dialog, 0))
                sys::SendWindowMessage(icon, sys::kStaticSetIcon, sys::LoadStandardIcon(kQuestionIcon), 0);
            // The colours that stay: those not being deleted.
            const std::vector<ColorId>& deleting = gDeleting;
            std::int32_t row = 0;
            for (ColorId id = GetFirstColorId(s->editList, 0); (id & 0x8000) == 0; id = GetNextColorId(s->editList, 0, id)) {
                if (std::find(deleting.begin(), deleting.end(), id) != deleting.end()) continue;
                std::int32_t made = -1;
                if (InsertListRow(kReplacePopup, row, &made) != kFrameworkOk) break;
                ColorRowKey key{};
                CellList cells = kNoHandle;
                UpdateColorEntryRow(s->editList, id, 1, kNoPaletteEntry, &key, &cells);
                SetListRowData(kReplacePopup, row, sizeof key, &key);
                SetListRowCellList(kReplacePopup, row, cells);
                if (id == kColorBlack) SelectListRow(kReplacePopup, row);
                ++row;
            }
            s->replacement = kColorBlack;
            if (event->data2 >= 2) SetDialogItemText(kReplaceText, Text(kReplaceTexts, kReplaceSeveralText).c_str());
            event->result = kEventHandled;
            return;
        }
        case kEventItemHit:
            if (event->item == kReplacePopup && s) {
                std::int32_t row = -1;
                if (GetListSelection(kReplacePopup, &row) == kFrameworkOk && row >= 0) s->replacement = RowColor(kReplacePopup, row);
                event->result = kEventHandled;
            }
            return;
        case kEventAccept:
            if (s) s->accepted = 1;
            event->result = kEventHandled;
            return;
        case kEventWindowEnds:
            StoreWindowData(static_cast<std::uint32_t>(kReplaceColorTemplate), PackedCurrentWindowPlace());
            return;
        default: return;
    }
}

void ColorsDialogProc(DialogEventRecord* event) {
    event->result = kEventNotHandled;
    switch (event->event) {
        case kEventTemplateQuery: {
            auto* answer = reinterpret_cast<TemplateQueryAnswer*>(event->data1);
            answer->templateId = kColorsDialogTemplate;
            answer->kind = kWindowModal;
            event->result = kEventHandled;
            return;
        }
        case kEventAfterCreation: {
            BeginPaletteEdit();
            if (!InitColorsDialogState()) {
                // Without its state the dialog can do nothing: the palette
                // is given back and the dialog closes with the memory error.
                EndPaletteEdit();
                AlertErrorCode(kMemoryFull);
                bool closed = false;
                CloseCurrentDialog(kCloseAtOnce, 0, &closed);
                return;
            }
            ColorsDialogState* s = State();
            s->swatchPalette = NewSwatchPalette(kSwatchEntries);
            if (s->swatchPalette != kNoHandle) InstallSwatchPalette(s->swatchPalette);
            GetCurrentWindowId(&s->dialogWindow);
            return;
        }
        case kEventCreateControls:
            CreateListBoxControl(kColorsListItem, kListRowsWithSwatches, nullptr);
            CreatePopupControl(kColorsFilterPopup, 7, 0, nullptr);
            // Every push button is a framework control, so that each press
            // reaches this callback.
            for (std::int32_t item : {kColorsNewButton, kColorsSaveButton, kColorsDuplicateButton, kColorsDeleteButton,
                                      kColorsAppendButton, kColorsEditTrapButton, kColorsCancelButton})
                CreatePushButton(item, 0, 0);
            CreateEditField(kColorsDescription, 0, 0, kUnitText, 0, 0, 0);
            CreatePushButton(kColorsEditButton, 0, kPushButtonDefault);
            event->result = kEventHandled;
            return;
        case kEventInitialise: {
            MoveCurrentWindowToStoredPlace(kColorsDialogTemplate);
            ColorsDialogState* s = State();
            if (!s) return;
            sys::Rect bounds{};
            GetControlBounds(kColorsListItem, &bounds);
            SetColorListSwatchPalette(s->swatchPalette, bounds.bottom - bounds.top);
            if (sys::MenuHandle menu = LoadMenuResource(kColorsFilterMenu)) {
                const sys::MenuHandle rows = sys::GetSubMenu(menu, 0) ? sys::GetSubMenu(menu, 0) : menu;
                FillPopupFromMenu(kColorsFilterPopup, rows, 0);
                sys::DestroyMenu(menu);
            }
            SelectListRow(kColorsFilterPopup, 0);
            s->filter = kFilterAll;
            // The palette's Control-click names the colour to start on.
            const ColorId start = TakeColorsDialogStartColor();
            FillColorsList(kColorsListItem, start, kFilterAll, 1);
            if (start == 0xFFFF) {
                std::int32_t count = 0;
                GetListRowCount(kColorsListItem, &count);
                SelectListRow(kColorsListItem, std::max(0, std::min(gLastRow, count - 1)));
            }
            ScrollListToSelection(kColorsListItem);
            UpdateColorsButtons(kColorsListItem);
            SetTopWindowTitle(WindowTitle().c_str());
            std::uint32_t timer = 0;
            StartWindowTimer(kTimerMs, 0, &timer);
            UpdateAppendButton();
            event->result = kEventHandled;
            return;
        }
        case kEventTimer: {
            // The tick follows the modifier keys only while the keyboard is
            // the dialog's (not while Edit Colour or an alert has it).
            std::uint32_t id = 0;
            GetCurrentWindowId(&id);
            const sys::WindowHandle window = GetFrameworkSystemWindow(id), focus = sys::GetFocusWindow();
            if (window && focus && (focus == window || sys::IsChildWindow(window, focus))) UpdateAppendButton();
            return;
        }
        case kEventModifiersChanged:
            UpdateAppendButton();
            return;
        case kEventItemChanged:
        case kEventItemHit: {
            ColorsDialogState* s = State();
            if (!s) return;
            switch (event->item) {
                case kColorsFilterPopup: {
                    std::int32_t row = 0;
                    GetListSelection(kColorsFilterPopup, &row);
                    const std::vector<ColorId> selected = SelectedColors(kColorsListItem);
                    s->filter = std::max(0, row);
                    FillColorsList(kColorsListItem, selected.empty() ? 0xFFFC : selected[0], s->filter, 0);
                    UpdateColorsButtons(kColorsListItem);
                    break;
                }
                case kColorsListItem:
                    if (event->data1 == kHitDoubleClick) {
                        std::int16_t state = 0;
                        GetControlState(kColorsEditButton, &state);
                        if ((ModifierWord() & (kModifierAlt | kModifierShift | kModifierControl)) == 0 &&
                            state == kControlEnabled)
                            EditColorCommand();
                    } else {
                        UpdateColorsButtons(kColorsListItem);
                        UpdateAppendButton();
                    }
                    break;
                case kColorsNewButton: NewColorCommand(); break;
                case kColorsEditButton: EditColorCommand(); break;
                case kColorsDuplicateButton: DuplicateColorCommand(); break;
                case kColorsDeleteButton: DeleteColorsCommand(); break;
                case kColorsEditTrapButton: EditTrapCommand(); break;
                case kColorsAppendButton: CompareColorsCommand(); break;
                case kColorsSaveButton: {
                    SaveColorReplacements();
                    State()->accepted = 1;
                    bool closed = false;
                    CloseCurrentDialog(kCloseAtOnce, 1, &closed);
                    break;
                }
                case kColorsCancelButton: {
                    State()->accepted = 0;
                    bool closed = false;
                    CloseCurrentDialog(kCloseAtOnce, 2, &closed);
                    break;
                }
                default: return;
            }
            event->result = kEventHandled;
            return;
        }
        case kEventAccept:
            // Return presses the default button, Edit.
            EditColorCommand();
            event->result = kEventRefused;
            return;
        case kEventWindowEnds: {
            ColorsDialogState* s = State();
            if (!s) {
                EndPaletteEdit();
                return;
            }
            const bool accepted = s->accepted != 0;
            if (s->swatchPalette != kNoHandle) {
                RemoveSwatchPalette(s->swatchPalette);
                DisposeSwatchPalette(s->swatchPalette);
            }
            SetColorListSwatchPalette(kNoHandle, 0);
            EndPaletteEdit();
            EndColorsDialogState(accepted);
            if (accepted && CurrentDocument && CurrentDocumentSlot >= 0 && CurrentDocumentSlot < kClipboardDocumentSlot) {
                MarkDocumentModified();
                if (const sys::WindowHandle window = GetDocumentWindowHandle(CurrentDocumentSlot))
                    sys::InvalidateWindowRect(window, nullptr, true);
                InvalidatePictureCaches(nullptr, kPictureChangeDocumentColors);
                RebuildColorMenu(CurrentDocumentSlot);
                EndToolState();
            }
            QueueUpdateBroadcast(kUpdateGeneral);
            StoreWindowData(static_cast<std::uint32_t>(kColorsDialogTemplate), PackedCurrentWindowPlace());
            return;
        }
        default: return;
    }
}


// ---- The Edit Colour dialog ----------------------------------------------------

namespace {

constexpr std::int16_t kEditColorTemplate = 295, kHalftoneMenu = 513, kEditTexts = 530;
constexpr std::int32_t kEditName = 3, kEditModel = 4, kEditSpot = 5, kEditSwatch = 6, kEditHalftone = 12;
constexpr std::int16_t kMultiInkRowText = 1, kLoseMultiInkText = 14, kOneUserText = 11, kSeveralUsersText = 12;
constexpr std::int16_t kMessageNoName = 150, kMessageNameInUse = 151, kColorWordText = 234;
constexpr std::int32_t kMaxNameLength = 63;
constexpr FourCharCode kSpacePane = MakeFourCharCode("Spac");
constexpr std::int32_t kEditPanes = 14, kEditInfo = 15, kEditFixedText = 13, kEditWarning = 16;
constexpr std::int16_t kWarningText = 18;
constexpr std::int32_t kCallbackAddColorPanes = 372;
constexpr std::uint32_t kPaneShowModel = 0x20000001, kPaneReload = 0x30000002, kPaneCodeQuery = 0xA0000002;
constexpr std::uint32_t kRedrawEvent = 0x30000001;
constexpr std::int32_t kRedrawFromRevert = 8;

#pragma pack(push, 1)
struct PaneContextRecord {
    std::uint32_t reserved[2];
    std::uint32_t creating;
    std::uint32_t colorsWindow;
    std::uint32_t editWindow;
    std::int32_t container;
    std::uint32_t list;
    std::uint16_t colorId;
    std::uint8_t rest[32];
};
#pragma pack(pop)
static_assert(sizeof(PaneContextRecord) == 62);

std::uint32_t ModelOperation(FourCharCode model, std::uint32_t operation, const char* value) {
    return static_cast<std::uint32_t>(
        SendModelOperation(model, operation, 0, ColorRequestPointer(value)));
}
FourCharCode PaneCodeOf(FourCharCode model) { return ModelOperation(model, 6, nullptr); }
bool ValueValid(FourCharCode model, const char* value) {
    return IsColorModelRegistered(model) && ModelOperation(model, 7, value) != 0;
}

void ShowSwatch(ColorsDialogState* s, bool both) {
    std::uint16_t rgb[3] = {65535, 65535, 65535};
    GetColorDisplayRgb(s->editList, s->colorId, kFixedOne, rgb);
    static std::uint16_t original[3] = {65535, 65535, 65535};
    if (both) std::copy(rgb, rgb + 3, original);
    SetTwoColorSwatchColors(kEditSwatch, rgb, original);
}

std::string FieldText(std::int32_t item) {
    char text[256] = {};
    std::int32_t value = 0;
    std::int16_t invalid = 0;
    ReadFieldValue(item, text, &value, &invalid);
    return text;
}

}  // namespace


bool SetSpotChecked(bool spot) {
    ColorsDialogState* s = State();
    if (!s) return false;
    const Handle list = s->editList;
    const ColorId id = s->colorId;
    if (!spot && GetColorAttribute(list, id, 1) != 0) {
        std::vector<std::uint16_t> users;
        for (std::uint16_t c = FirstColorUsingInk(list, id); c != 0; c = NextColorUsingInk(list, c)) users.push_back(c);
        if (!users.empty()) {
            MultiInkComponent first{};
            GetMultiInkComponent(list, users[0], &first);
            const std::string text = Text(kEditTexts, users.size() == 1 ? kOneUserText : kSeveralUsersText);
            // The alert puts the colour's name for "^1" and the first user's for "^2".
            SetMessageParameters(nullptr, NameOf(list, id).c_str(), NameOf(list, first.color).c_str(), nullptr);
            if (ShowErrorAlert(kAlertNumbered, kIconCaution, text.c_str(), 0) != kAlertButtonOk) {
                SetCheckBoxValue(kEditSpot, 1);
                return false;
            }
            for (std::uint16_t c : users) DeleteTaggedRecord(State()->editList, c);
        }
    }
    s = State();
    SetColorAttribute(s->editList, id, 1, spot ? 1 : 0);
    SetCheckBoxValue(kEditSpot, spot ? 1 : 0);
    SetControlState(kEditHalftone, spot ? kControlEnabled : kControlDisabled);
    return true;
}

bool SetColorKindChecked(std::uint32_t kind) {
    ColorsDialogState* s = State();
    if (!s) return false;
    const Handle list = s->editList;
    const ColorId id = s->colorId;
    const std::uint32_t now = static_cast<std::uint32_t>(GetColorKind(list, id));
    if (now == kind) return true;
    if (kind == kColorKindModel) {
        if (now == kColorKindMultiInk && CountMultiInkComponents(list, id) > 0 &&
            ShowErrorAlert(kAlertNumbered, kIconCaution, Text(kEditTexts, kLoseMultiInkText).c_str(), 0) != kAlertButtonOk)
            return false;
        SetControlState(kEditSpot, kControlEnabled);
    } else if (kind == kColorKindMultiInk) {
        if (!SetSpotChecked(false)) return false;
        SetControlState(kEditSpot, kControlDisabled);
    }
    SetColorKind(State()->editList, id, static_cast<std::int32_t>(kind));
    return true;
}

std::int32_t SetPaneValue(FourCharCode model, const char* text, bool commit) {
    ColorsDialogState* s = State();
    if (!s) return 0;
    s->paneModel = model;
    std::snprintf(s->paneValue, sizeof s->paneValue, "%s", text ? text : "");
    if (commit) {
        s->committedModel = model;
        std::snprintf(s->committedValue, sizeof s->committedValue, "%s", text ? text : "");
    }
    if (!SetColorKindChecked(kColorKindModel)) return 0;
    s = State();
    return SetColorValue(s->editList, s->colorId, 1, model, s->paneValue);
}

namespace {

std::int32_t PopupRows() {
    std::int32_t count = 0;
    GetListRowCount(kEditModel, &count);
    return count;
}

void AddModelRow(FourCharCode model) {
    char name[256] = {};
    SendModelOperation(model, 3, 0, 0, {0, sizeof name, ColorRequestPointer(name)});
    const std::int32_t row = PopupRows();
    const std::string text = name[0] != 0 ? std::string(name) : FourCharCodeToString(model);
    InsertListRowWithText(kEditModel, row, static_cast<std::int32_t>(text.size()), text.c_str());
    SetListRowValue(kEditModel, row, static_cast<std::int32_t>(model));
}

FourCharCode RowModel(std::int32_t row) {
    std::int32_t value = 0;
    GetListRowValue(kEditModel, row, &value);
    return static_cast<FourCharCode>(value);
}

// The colour's value as the dialog shows it: slot 1, else slot 2 or 3
// written back into slot 1.
void TakeValue(ColorsDialogState* s) {
    const Handle list = s->editList;
    const ColorId id = s->colorId;
    FourCharCode model = 0;
    char value[kColorValueSize] = {};
    if (GetColorKind(list, id) == kColorKindMultiInk) {
        GetMultiInkDisplayModel();
        return;
    } else {
        GetColorValue(list, id, 1, &model, value);
        if (!ValueValid(model, value)) {
            FourCharCode second = 0;
            char other[kColorValueSize] = {};
            GetColorValue(list, id, 2, &second, other);
            if (!ValueValid(second, other)) GetColorValue(list, id, 3, &second, other);
            model = second;
            std::memcpy(value, other, sizeof value);
            SetColorValue(list, id, 1, model, value);
        }
    }
    s = State();
    s->committedModel = s->paneModel = model;
    std::snprintf(s->committedValue, sizeof s->committedValue, "%s", value);
    std::snprintf(s->paneValue, sizeof s->paneValue, "%s", value);
}


PaneContextRecord PaneContext(bool creating) {
    PaneContextRecord record{};
    ColorsDialogState* s = State();
    record.creating = creating ? 1 : 0;
    record.container = creating ? kEditPanes : -1;
    if (s) {
        record.colorsWindow = s->dialogWindow;
        record.editWindow = s->editWindow;
        record.list = s->editList;
        record.colorId = s->colorId;
    }
    return record;
}

std::int32_t PageCount() {
    std::int32_t count = 0;
    GetTabPageCount(kEditPanes, &count);
    return count;
}

// The pane code a page answers (0 for Multi-Ink).
std::int32_t PagePaneCode(std::int32_t page) {
    std::uint32_t window = 0;
    GetTabPageWindow(kEditPanes, page, &window);
    if (window == 0) {
        // Pages are made on first use: asking needs the window.
        std::int32_t current = -1;
        GetCurrentTabPage(kEditPanes, &current, nullptr);
        SelectTabPage(kEditPanes, page);
        GetTabPageWindow(kEditPanes, page, &window);
        if (current >= 0) SelectTabPage(kEditPanes, current);
    }
    std::int32_t answer = 0;
    if (window) SendDialogEvent(window, kPaneCodeQuery, 0, 0, 0, &answer);
    return answer == kEventNotHandled ? 0 : answer;
}

// The Edit Colour dialog's own swatch palette (new and original halves) and
// the dialog palette it stands in for while open.
Handle gEditPalette = kNoHandle;
Handle gOuterDialogPalette = kNoHandle;

void ShowWarning(ColorsDialogState* s) {
    const bool warn = GetColorAttribute(s->editList, s->colorId, 109) != 0;
    SetControlText(kEditWarning, warn ? Text(kEditTexts, kWarningText).c_str() : "");
}

// Shows the page that edits the model, tells it the model, and shows the
// model's information text.
void ShowPaneOfModel(FourCharCode model) {
    // The page of the new row: Multi-Ink's, else the last that edits its pane code.
    const FourCharCode code = model == 0 ? 0 : PaneCodeOf(model);
    std::int32_t page = model == 0 ? 0 : -1;
    for (std::int32_t p = PageCount() - 1; model != 0 && p >= 0; --p)
        if (static_cast<FourCharCode>(PagePaneCode(p)) == code) {
            page = p;
            break;
        }
    if (page >= 0) {
        std::int32_t current = -1;
        GetCurrentTabPage(kEditPanes, &current, nullptr);
        if (current != page) SelectTabPage(kEditPanes, page);
        std::uint32_t window = 0;
        GetTabPageWindow(kEditPanes, page, &window);
        if (window) SendDialogEvent(window, kPaneShowModel, 0, static_cast<std::intptr_t>(model), 0, nullptr);
    }
    char info[256] = {};
    if (model != 0)
        SendModelOperation(model, 3, 0, 0, {1, static_cast<std::uint32_t>(sizeof info), ColorRequestPointer(info)});
    SetControlText(kEditInfo, info);
}

}  // namespace

void GetMultiInkDisplayModel() {
    ColorsDialogState* s = State();
    if (!s) return;
    const Handle list = s->editList;
    const ColorId id = s->colorId;
    FourCharCode model = 0;
    char value[kColorValueSize] = {};
    ColorOutputDescription out{};
    bool found = false;
    if (ResolveColorForOutput(list, id, &out) == 1) {
        if ((out.effective & 0x8000) == 0) {
            found = GetColorValue(list, out.effective, 1, &model, value) == 1;
        } else if (out.model != 0) {
            model = out.model;
            std::memcpy(value, out.value, std::min(sizeof value, sizeof out.value));
            value[sizeof value - 1] = 0;
            found = true;
        }
    }
    if (!found) {
        model = 0;
        std::memset(value, 0, sizeof value);
        GetColorValue(list, id, 1, &model, value);
    }
    s = State();
    s->committedModel = s->paneModel = model;
    std::snprintf(s->committedValue, sizeof s->committedValue, "%s", value);
    std::snprintf(s->paneValue, sizeof s->paneValue, "%s", value);
    // A library colour's entry shows in the library page's field too.
    if (model == 0 || !s->editWindow || PaneCodeOf(model) != kLibraryPaneCode) return;
    if (PushCurrentWindow(s->editWindow) != kFrameworkOk) return;
    std::uint32_t page = 0;
    for (std::int32_t p = PageCount() - 1; p >= 0 && page == 0; --p) {
        std::uint32_t window = 0;
        if (GetTabPageWindow(kEditPanes, p, &window) == kFrameworkOk && window &&
            static_cast<FourCharCode>(PagePaneCode(p)) == kLibraryPaneCode)
            page = window;
    }
    PopCurrentWindow();
    if (page != 0 && PushCurrentWindow(page) == kFrameworkOk) {
        ShowLibraryEntryName(model, value);
        PopCurrentWindow();
    }
}

void RedrawEditColorSwatch(std::int32_t source, std::intptr_t detail) {
    ColorsDialogState* s = State();
    if (!s || !s->editWindow) return;
    SendDialogEvent(s->editWindow, kRedrawEvent, 0, source, detail, nullptr);
}

void InitEditColorPanes(Handle, ColorId, bool first, std::intptr_t) {
    ColorsDialogState* s = State();
    if (!s) return;
    TakeValue(s);
    if (first) {
        AddTabPage(kEditPanes, MultiInkPaneProc, kPositionLast, kMultiInkPaneTemplate, 0);
        AddTabPage(kEditPanes, ColorSpacePaneProc, kPositionLast, kColorSpacePaneTemplate, 0);
        AddTabPage(kEditPanes, LibraryPaneProc, kPositionLast, kLibraryPaneTemplate, 0);
        PaneContextRecord record = PaneContext(true);
        DispatchModuleCallback(-1, kCallbackAddColorPanes, &record);
    } else {
        SendEventToTabPages(kEditPanes, kAllTabPages, kPaneReload, 0, 0, 0, nullptr);
    }
    s = State();
    const Handle list = s->editList;
    const ColorId id = s->colorId;
    SetFieldValue(kEditName, NameOf(list, id).c_str(), 0);
    SetFieldMaxLength(kEditName, kMaxNameLength);
    const bool multiInk = GetColorKind(list, id) == kColorKindMultiInk;
    if (first) {
        DeleteAllListRows(kEditModel);
        for (FourCharCode m = GetFirstColorModel(); m != 0; m = GetNextColorModel(m))
            if (PaneCodeOf(m) == kSpacePane) AddModelRow(m);
        const std::string multi = Text(kEditTexts, kMultiInkRowText);
        const std::int32_t row = PopupRows();
        InsertListRowWithText(kEditModel, row, static_cast<std::int32_t>(multi.size()), multi.c_str());
        SetListRowValue(kEditModel, row, 0);
        for (std::int32_t page = 0; page < PageCount(); ++page) {
            const auto code = static_cast<FourCharCode>(PagePaneCode(page));
            if (code == 0 || code == kSpacePane) continue;
            for (FourCharCode m = GetFirstColorModel(); m != 0; m = GetNextColorModel(m))
                if (PaneCodeOf(m) == code) AddModelRow(m);
        }
    }
    const FourCharCode wanted = multiInk ? 0 : s->startModel != 0 ? s->startModel : s->committedModel;
    std::int32_t chosen = 0;
    for (std::int32_t r = 0; r < PopupRows(); ++r)
        if (RowModel(r) == wanted) {
            chosen = r;
            break;
        }
    SelectListRow(kEditModel, chosen);
    s->modelRow = static_cast<std::uint32_t>(chosen);
    SetCheckBoxValue(kEditSpot, GetColorAttribute(list, id, 1) ? 1 : 0);
    SetControlState(kEditSpot, multiInk ? kControlDisabled : kControlEnabled);
    if (first) {
        if (sys::MenuHandle menu = LoadMenuResource(kHalftoneMenu)) {
            const sys::MenuHandle rows = sys::GetSubMenu(menu, 0) ? sys::GetSubMenu(menu, 0) : menu;
            FillPopupFromMenu(kEditHalftone, rows, 0);
            sys::DestroyMenu(menu);
        }
    }
    ColorHalftoneRecord screen{};
    GetColorHalftoneRecord(list, id, &screen);
    std::uint16_t value = 0;
    std::memcpy(&value, &screen, sizeof value);
    SelectListRow(kEditHalftone, value == 0 ? 3 : std::min<std::int32_t>(value, 4) - 1);
    SetControlState(kEditHalftone, GetColorAttribute(list, id, 1) ? kControlEnabled : kControlDisabled);
    ShowSwatch(s, true);
    if (GetColorAttribute(list, id, 104)) {
        for (std::int32_t item : {kEditName, kEditModel, kEditSpot, kEditHalftone}) SetControlState(item, kControlDisabled);
    } else {
        SetControlFocus(kEditName, 0);
    }
}

void ModelPopupChanged(DialogEventRecord*, std::int32_t) {
    ColorsDialogState* s = State();
    if (!s) return;
    std::int32_t row = 0;
    GetListSelection(kEditModel, &row);
    const FourCharCode model = RowModel(row), previous = RowModel(static_cast<std::int32_t>(s->modelRow));
    if (model == 0 && previous != 0) {
        if (!SetColorKindChecked(kColorKindMultiInk)) {
            SelectListRow(kEditModel, static_cast<std::int32_t>(State()->modelRow));
            return;
        }
    } else if (model != 0 && previous == 0) {
        const std::string committed = s->committedValue;
        if (!SetColorKindChecked(kColorKindModel)) {
            SelectListRow(kEditModel, static_cast<std::int32_t>(State()->modelRow));
            return;
        }
        SetPaneValue(State()->committedModel, committed.c_str(), false);
    }
    State()->modelRow = static_cast<std::uint32_t>(row);
    ShowPaneOfModel(model);
    ShowSwatch(State(), false);
}

void EditColorDialogProc(DialogEventRecord* event) {
    event->result = kEventNotHandled;
    ColorsDialogState* s = State();
    switch (event->event) {
        case kEventTemplateQuery: {
            auto* answer = reinterpret_cast<TemplateQueryAnswer*>(event->data1);
            answer->templateId = kEditColorTemplate;
            answer->kind = kWindowModal;
            event->result = kEventHandled;
            return;
        }
        case kEventAfterCreation:
            if (!s) return;
            GetCurrentWindowId(&s->editWindow);
            s->accepted = 0;
            gOuterDialogPalette = GetDialogSwatchPalette();
            gEditPalette = NewSwatchPalette(2);
            if (gEditPalette != kNoHandle) {
                SetDialogSwatchPalette(gEditPalette);
                InstallSwatchPalette(gEditPalette);
            }
            return;
        case kEventCreateControls:
            CreatePopupControl(kEditHalftone, 11, 0, nullptr);
            CreatePopupControl(kEditModel, 8, 0, nullptr);
            for (std::int32_t item : {kEditInfo, kEditFixedText, kEditWarning}) CreateOwnerDrawStatic(item, 8);
            CreateEditField(kEditName, 0, 0, kUnitText, 0, 0, 0);
            CreateCheckBox(kEditSpot, 0);
            CreateTwoColorSwatch(kEditSwatch);
            CreateTabControl(kEditPanes, kTabsHidden);
            event->result = kEventHandled;
            return;
        case kEventInitialise:
            MoveCurrentWindowToStoredPlace(kEditColorTemplate);
            if (!s) return;
            InitEditColorPanes(s->editList, s->colorId, true, 0);
            ShowPaneOfModel(RowModel(static_cast<std::int32_t>(State()->modelRow)));
            ShowWarning(State());
            s = State();
            s->revertModelRow = s->modelRow;
            s->revertModel = s->committedModel;
            std::snprintf(s->revertValue, sizeof s->revertValue, "%s", s->committedValue);
            event->result = kEventHandled;
            return;
        case kEventValidate: {
            if (!s) return;
            const std::string name = FieldText(kEditName);
            if (name.find_first_not_of(' ') == std::string::npos) {
                PostControlError(kMessageNoName, 0, kEditName, nullptr);
                event->result = kEventRefused;
                return;
            }
            const ColorId other = FindColorByName(s->editList, name.c_str(), 0);
            if ((other & 0x8000) == 0 && other != s->colorId) {
                SetMessageParams(1000, 0, reinterpret_cast<std::intptr_t>(Text(kStrings, kColorWordText).c_str()), 0, 0);
                PostControlError(kMessageNameInUse, 0, kEditName, nullptr);
                event->result = kEventRefused;
            }
            return;
        }
        case kEventAccept: {
            if (!s) return;
            const Handle list = s->editList;
            const ColorId id = s->colorId;
            std::string name = FieldText(kEditName).substr(0, kMaxNameLength);
            if (name != NameOf(list, id)) {
                SetColorAttribute(list, id, 3, 0);
                SetColorName(list, id, 0, name.c_str());
            }
            s = State();
            s->accepted = 1;
            if (GetColorKind(list, id) == kColorKindModel) {
                if (ValueValid(s->paneModel, s->paneValue)) {
                    // Slot 2 keeps what the model gives as the value's other form.
                    FourCharCode secondModel = 0;
                    char second[kColorValueSize] = {};
                    SendModelOperation(s->paneModel, 16, 0, ColorRequestPointer(s->paneValue),
                                       {ColorRequestPointer(&secondModel), ColorRequestPointer(second)});
                    SetColorValue(list, id, 2, second[0] ? secondModel : 0, second[0] ? second : "");
                } else {
                    char white[kColorValueSize] = {};
                    ConvertColorValue(MakeFourCharCode("ZRGB"), nullptr, 0, 65535, 0, MakeFourCharCode("ZRGB"), 0, white);
                    SetColorValue(list, id, 1, MakeFourCharCode("ZRGB"), white);
                    SetColorValue(list, id, 2, 0, "");
                }
            } else {
                SetColorValue(list, id, 2, 0, "");
            }
            std::int32_t row = 0;
            GetListSelection(kEditHalftone, &row);
            ColorHalftoneRecord screen{};
            const std::uint16_t value = static_cast<std::uint16_t>(std::max(row, 0) + 1);
            std::memcpy(&screen, &value, sizeof value);
            SetColorHalftoneRecord(list, id, &screen);
            s = State();
            s->lastKind = static_cast<std::uint32_t>(GetColorKind(list, id));
            if (s->lastKind == kColorKindModel) {
                FourCharCode model = 0;
                char value1[kColorValueSize] = {};
                GetColorValue(list, id, 1, &model, value1);
                s->lastModel = model;
            }
            s->lastSpot = GetColorAttribute(list, id, 1);
            event->result = kEventHandled;
            return;
        }
        case kEventItemChanged:
        case kEventItemHit:
            if (!s) return;
            if (event->item == kEditModel) {
                ModelPopupChanged(event, kEditModel);
            } else if (event->item == kEditSpot) {
                std::int16_t value = 0;
                GetCheckBoxValue(kEditSpot, &value);
                SetSpotChecked(value != 0);
            } else if (event->item == kEditSwatch && event->data1 == 1) {
                // The original half: every edit since the dialog opened is undone.
                SetControlFocus(kEditName, 0);
                CancelColorListEdit(s->editList);
                s = State();
                const Handle fresh = BeginColorListEdit(static_cast<Handle>(s->parentList));
                s = State();
                s->editList = fresh;
                s->modelRow = s->revertModelRow;
                s->committedModel = s->paneModel = s->revertModel;
                std::snprintf(s->committedValue, sizeof s->committedValue, "%s", s->revertValue);
                InitEditColorPanes(s->editList, s->colorId, false, 0);
                ShowPaneOfModel(RowModel(static_cast<std::int32_t>(State()->modelRow)));
                ShowSwatch(State(), true);
                RedrawEditColorSwatch(kRedrawFromRevert, 0);
            } else {
                return;
            }
            event->result = kEventHandled;
            return;
        case kEventWindowEnds:
            if (gEditPalette != kNoHandle) {
                RemoveSwatchPalette(gEditPalette);
                DisposeSwatchPalette(gEditPalette);
                gEditPalette = kNoHandle;
                SetDialogSwatchPalette(gOuterDialogPalette);
            }
            if (s) s->editWindow = 0;
            StoreWindowData(static_cast<std::uint32_t>(kEditColorTemplate), PackedCurrentWindowPlace());
            return;
        // What the panes ask of the dialog.
        case 0x20000002:
            SetFieldValue(kEditName, reinterpret_cast<const char*>(event->data1), 0);
            event->result = kEventHandled;
            return;
        case 0x20000003: {
            const auto n = static_cast<std::int32_t>(event->data1);
            if (n != 0) SetSpotChecked(n > 0);
            SetControlState(kEditSpot, n == -2 || n == 2 ? kControlDisabled : kControlEnabled);
            event->result = kEventHandled;
            return;
        }
        case 0x20000004:
            event->result = SetPaneValue(static_cast<FourCharCode>(event->data1),
                                         reinterpret_cast<const char*>(event->data2), event->item != 0);
            return;
        case 0x20000005:
            if (auto* record = reinterpret_cast<PaneContextRecord*>(event->data1)) *record = PaneContext(false);
            event->result = kEventHandled;
            return;
        case 0x20000006:
        case 0x20000007: {
            if (!s) return;
            const bool committed = event->event == 0x20000006;
            if (auto* model = reinterpret_cast<FourCharCode*>(event->data1))
                *model = committed ? s->committedModel : s->paneModel;
            if (auto* text = reinterpret_cast<char*>(event->data2))
                std::memcpy(text, committed ? s->committedValue : s->paneValue, sizeof s->paneValue);
            event->result = kEventHandled;
            return;
        }
        case 0x20000008:
            event->result = SetColorKindChecked(static_cast<std::uint32_t>(event->data1)) ? 1 : 0;
            return;
        case kRedrawEvent:
            if (!s) return;
            if (event->data1 != kRedrawFromRevert) ShowSwatch(s, false);
            ShowWarning(State());
            SendEventToTabPages(kEditPanes, kAllTabPages, kRedrawEvent, 0, event->data1, event->data2, nullptr);
            event->result = kEventHandled;
            return;
        default: return;
    }
}

namespace {

void ColorsDialogCommand(std::uint16_t, CommandOutcome*) {
    std::uint32_t opened = 0;
    OpenDialogFromCallback(ColorsDialogProc, 0, &opened);
}

}  // namespace

void InstallColorsDialog() {
    RegisterCommandHandler(kCommandColorsDialog, kCommandColorsDialog, ColorsDialogCommand, false, true);
}
