#include "typography/hjs_dialog.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "callbacks/callback_registry.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "model/page_dialogs.h"
#include "model/text_records.h"
#include "platform/folders.h"
#include "platform/four_char_code.h"
#include "platform/measurement.h"
#include "platform/resource_manager.h"
#include "platform/string_utils.h"
#include "system/window/window.h"
#include "text/reflow.h"
#include "text/text_formats.h"
#include "typography/default_para_styles.h"
#include "typography/style_tables.h"
#include "ui/command_handlers.h"
#include "ui/control_handlers.h"
#include "ui/document_windows.h"
#include "ui/event_polling.h"
#include "ui/framework.h"
#include "ui/framework_errors.h"
#include "ui/list_control.h"
#include "ui/pending_error.h"
#include "ui/preferences_store.h"

namespace {

constexpr std::int16_t kInterfaceTexts = 500;
constexpr std::int16_t kWords = 504;
constexpr std::int16_t kMessageTexts = 507;
constexpr std::int16_t kUnlimitedText = 93;
constexpr std::int16_t kDefaultsCaption = 133;
constexpr std::int16_t kDocumentCaption = 134;
constexpr std::int16_t kHjsText = 230;
constexpr std::int16_t kHjText = 238;
constexpr std::int16_t kStandardText = 304;
constexpr std::int16_t kProgramName = 397;
constexpr std::int16_t kAppendText = 447;
constexpr std::int16_t kCompareText = 449;
constexpr std::int16_t kPluralQuestion = 46;
constexpr std::int16_t kHjNameKind = 3;
constexpr std::int16_t kCallbackHjEditStart = 54;
constexpr std::int16_t kCallbackHjEditCommit = 73;
constexpr std::int32_t kSettingsBytes = 48;
constexpr std::int32_t kRecordBytes = static_cast<std::int32_t>(sizeof(HJRecord));
constexpr std::uint32_t kButtonTimerMs = 200;
constexpr std::int32_t kDescriptionBytes = 1024;  // room for every item of a record
// The framework error a description whose row names no record reports.
constexpr std::uint32_t kDescriptionLookupFailed = 2;

// Items of dialog 211.
constexpr std::int32_t kEdit = 1;
constexpr std::int32_t kSave = 3;
constexpr std::int32_t kDuplicate = 4;
constexpr std::int32_t kDelete = 5;
constexpr std::int32_t kNew = 6;
constexpr std::int32_t kAppend = 7;
constexpr std::int32_t kList = 8;
constexpr std::int32_t kDescription = 9;

// Items of dialog 232.
constexpr std::int32_t kQuestion = 3;
constexpr std::int32_t kReplacementLabel = 4;
constexpr std::int32_t kReplacementPopup = 5;

// The parameter record of callbacks 54 and 73.
struct HjEditCallbackRecord {
    std::uint32_t header[2];  // filled by the module dispatcher
    std::uint32_t kind;       // 2: H&Js
    std::uint32_t reserved;
    std::uint8_t lockMarked;  // byte 16: a module asks that marked records stay unedited
    std::uint8_t spare[3];
};
static_assert(sizeof(HjEditCallbackRecord) == 20);

struct HjsDialogState {
    Handle resourceCopy = kNoHandle;  // HJHL 1 loaded only for the dialog
    std::vector<std::uint16_t> deletedIds;
    std::vector<std::uint16_t> replacements;  // 1-based positions in the working table
    bool lockMarked = false;
    char lastName[kStyleNameBytes] = {};
};

HjEditSession gSession;
HjsDialogState gDialog;

// The replace dialog's request and answer.
std::vector<std::int16_t> gReplaceExcluded;
std::vector<std::int16_t> gReplaceRows;  // the 0-based position behind each pop-up row
std::int16_t gReplaceChoice = 0;

std::string Text(std::int16_t index) { return GetIndexedString(kInterfaceTexts, index); }
std::string Word(std::int16_t index) { return GetIndexedString(kWords, index); }

bool HasDocument() {
    return CurrentDocumentSlot >= 0 && CurrentDocumentSlot != kClipboardDocumentSlot && CurrentDocument != nullptr;
}

std::int32_t Count(Handle table) { return table != kNoHandle ? GetHandleSize(table) / kRecordBytes : 0; }

HJRecord* RecordAt(Handle table, std::int32_t position) {
    if (position < 0 || position >= Count(table)) return nullptr;
    return DerefHandleAs<HJRecord>(table) + position;
}

std::string NameOf(const HJRecord& record) { return std::string(record.name, strnlen(record.name, kStyleNameBytes - 1)); }

std::string Measure(std::int16_t unit, Fixed value) {
    char buffer[kMeasurementTextSize] = {};
    MeasurementToText(unit, value, buffer);
    return buffer;
}

std::string Percent(Fixed value) { return Measure(kUnitPercent, value); }

void SetButton(std::int32_t item, bool enabled) { SetControlState(item, enabled ? kControlEnabled : kControlDisabled); }

std::vector<std::int32_t> SelectedRows(std::int32_t list) {
    std::vector<std::int32_t> rows;
    std::int32_t row = -1;
    while (GetNextSelectedRow(list, row, &row) == kFrameworkOk && row >= 0) {
        if (!rows.empty() && row <= rows.back()) break;
        rows.push_back(row);
    }
    return rows;
}

std::uint16_t RowMarks(std::int32_t list, std::int32_t row) {
    std::uint16_t marks = 0;
    std::int32_t length = 0;
    if (GetListRowData(list, row, 2, &marks, &length) != kFrameworkOk || length < 2) return 0;
    return marks;
}

std::string RowName(std::int32_t list, std::int32_t row) {
    char text[kStyleNameBytes + 1] = {};
    GetListRowText(list, row, sizeof text, text, nullptr);
    return text;
}

// The working table's position of a row, by its name.
std::int16_t PositionOfRow(std::int32_t list, std::int32_t row) {
    std::string name = RowName(list, row);
    std::int16_t index = -1;
    if (!LookupHJRecord(gSession.table, name.data(), &index, kLookupByName)) return -1;
    return index;
}

std::uint16_t MarksOf(const HJRecord& record) {
    std::uint16_t marks = 0;
    if ((record.flags & kSheetNotEditable) || (gDialog.lockMarked && (record.flags & kSheetMarkedForModule)))
        marks |= kHjRowNotEditable;
    if (record.flags & kSheetNotDeletable) marks |= kHjRowNotDeletable;
    if (record.flags & kSheetNameFixed) marks |= kHjRowNameLocked;
    if (record.workingNumber == 1) marks |= kHjRowFirst;
    return marks;
}

bool Addable() { return gSession.count < kMostTableEntries; }

// The button rule of the style sheet and H&J lists.
void UpdateEditButtons(std::int32_t list, std::int32_t editId, std::int32_t duplicateId, std::int32_t deleteId,
                       bool duplicateAllowed) {
    const std::vector<std::int32_t> rows = SelectedRows(list);
    if (rows.empty()) {
        for (std::int32_t item : {editId, duplicateId, deleteId}) SetButton(item, false);
        return;
    }
    if (rows.size() == 1) {
        const std::uint16_t marks = RowMarks(list, rows[0]);
        SetButton(editId, !(marks & kHjRowNotEditable));
        SetButton(deleteId, !(marks & (kHjRowNotEditable | kHjRowNotDeletable)));
        SetButton(duplicateId, duplicateAllowed);
        return;
    }
    SetButton(editId, false);
    SetButton(duplicateId, false);
    bool deletable = false;
    for (std::int32_t row : rows)
        if (!(RowMarks(list, row) & kHjRowNotDeletable)) deletable = true;
    SetButton(deleteId, deletable);
}

void UpdateButtons() { UpdateEditButtons(kList, kEdit, kDuplicate, kDelete, Addable()); }

void SelectionChanged() {
    UpdateButtons();
    const std::vector<std::int32_t> rows = SelectedRows(kList);
    if (rows.size() == 1) {
        const std::string name = RowName(kList, rows[0]);
        std::strncpy(gDialog.lastName, name.c_str(), kStyleNameBytes - 1);
        ShowHjDescription(kList, rows[0], kDescription);
    } else {
        SetFieldValue(kDescription, "", 0);
    }
}

void SetCaption() {
    if (!HasDocument()) {
        SetTopWindowTitle(Text(kDefaultsCaption).c_str());
        return;
    }
    std::string title;
    if (sys::WindowHandle window = GetDocumentWindowHandle(CurrentDocumentSlot)) title = sys::GetWindowText(window);
    if (title.empty() && GetDocumentWindowName(CurrentDocumentSlot)) title = GetDocumentWindowName(CurrentDocumentSlot);
    std::string caption = Text(kDocumentCaption);
    const std::size_t at = caption.find("^1");
    const std::size_t room = 127 - (caption.size() - (at == std::string::npos ? 0 : 2));
    if (title.size() > room) title = title.substr(0, room > 3 ? room - 3 : 0) + "...";
    if (at != std::string::npos) caption.replace(at, 2, title);
    SetTopWindowTitle(caption.c_str());
}

bool CompareCondition() {
    std::uint16_t keys = 0;
    GetModifierKeys(&keys);
    std::int32_t first = -1, second = -1;
    return (keys & kModifierAlt) != 0 && GetCompareSelection(kList, &first, &second);
}

void UpdateAppendButton() {
    const std::string wanted = Text(CompareCondition() ? kCompareText : kAppendText);
    char shown[64] = {};
    GetControlText(kAppend, shown, sizeof shown);
    if (wanted != shown) SetControlText(kAppend, wanted.c_str());
}

// ---- Creation and the end ------------------------------------------------------------

Handle CopyOf(Handle source) {
    const std::int32_t size = source != kNoHandle ? GetHandleSize(source) : 0;
    Handle copy = AllocateHandle(size > 0 ? size : 0);
    if (copy != kNoHandle && size > 0) std::memcpy(DerefHandle(copy), DerefHandle(source), static_cast<std::size_t>(size));
    return copy;
}

void Created(std::uint32_t windowId) {
    gDialog = HjsDialogState{};
    gSession = HjEditSession{};
    gSession.ownerWindow = windowId;
    if (HasDocument()) {
        gSession.table = CopyOf(CurrentDocument->hjList);
    } else {
        // The defaults are edited in a copy so that Cancel leaves the loaded resource as it was.
        gDialog.resourceCopy = LoadResourceByType(MakeFourCharCode("HJHL"), 1);
        gSession.table = CopyOf(gDialog.resourceCopy);
    }
    gSession.count = Count(gSession.table);
    for (std::int32_t i = 0; i < gSession.count; i++)
        RecordAt(gSession.table, i)->workingNumber = static_cast<std::uint16_t>(i + 1);
    if (IsCallbackSubscribed(kCallbackHjEditStart) != 0) {
        HjEditCallbackRecord record{};
        record.kind = 2;
        DispatchModuleCallback(kTargetEveryone, kCallbackHjEditStart, &record);
        gDialog.lockMarked = record.lockMarked != 0;
    }
}

void Ended() {
    StoreWindowData(static_cast<std::uint32_t>(kHjsTemplate), PackedCurrentWindowPlace());
    if (gSession.table != kNoHandle) FreeHandle(gSession.table);
    gSession = HjEditSession{};
    gDialog = HjsDialogState{};
}

void WriteDefaultHjs() { StoreDefaultHjs(gDialog.resourceCopy, gSession.table); }

void Initialise() {
    MoveCurrentWindowToStoredPlace(kHjsTemplate);
    SetCaption();
    FillHjList(kList, {}, "");
    SelectListRow(kList, 0);
    UpdateButtons();
    SetButton(kNew, Addable());
    SetButton(kAppend, Addable());
    ShowHjDescription(kList, 0, kDescription);
    if (GetListRowCount(kList, nullptr) == kFrameworkOk) {
        const std::string name = RowName(kList, 0);
        std::strncpy(gDialog.lastName, name.c_str(), kStyleNameBytes - 1);
    }
    std::uint32_t timer = 0;
    StartWindowTimer(kButtonTimerMs, 0, &timer);
}

// ---- Edit, New, Duplicate -------------------------------------------------------------

void RunEdit(std::int16_t mode) {
    if (!PrepareHjForEdit(kList, mode)) return;
    std::uint32_t id = 0;
    OpenDialogFromCallback(EditHjProc, 0, &id);
}

void Saved(const char* name) {
    if (gSession.position < 0) {
        gSession.count++;
        if (!Addable()) {
            SetButton(kNew, false);
            SetButton(kAppend, false);
        }
    }
    FillHjList(kList, {}, name);
    SelectionChanged();
}

// ---- Delete ---------------------------------------------------------------------------

bool IsReplacement(std::int16_t position) {
    for (std::uint16_t r : gDialog.replacements)
        if (r == position + 1) return true;
    return false;
}

// 1-based position of the replacement, or 0 when cancelled.
std::int16_t AskReplacement(const std::vector<std::int16_t>& positions) {
    gReplaceExcluded = positions;
    gReplaceChoice = 0;
    std::uint32_t id = 0;
    if (OpenDialogFromCallback(ReplaceHjProc, 0, &id) != kFrameworkOk) return 0;
    return gReplaceChoice;
}

void DeleteSelected() {
    std::vector<std::int16_t> positions;
    std::vector<std::int32_t> deletedRows;
    for (std::int32_t row : SelectedRows(kList)) {
        if (RowMarks(kList, row) & kHjRowNotDeletable) continue;
        const std::int16_t position = PositionOfRow(kList, row);
        if (position < 0) continue;
        positions.push_back(position);
        deletedRows.push_back(row);
    }
    if (positions.empty()) return;
    std::sort(positions.begin(), positions.end());
    std::vector<bool> inUse(positions.size(), false);
    bool anyInUse = false;
    for (std::size_t k = 0; k < positions.size(); k++) {
        const HJRecord* record = RecordAt(gSession.table, positions[k]);
        inUse[k] = record && ((record->workingNumber != 0 && IsHjInUse(static_cast<std::int16_t>(record->workingNumber - 1))) ||
                              IsReplacement(positions[k]));
        anyInUse = anyInUse || inUse[k];
    }
    std::int16_t replacement = 0;
    if (anyInUse) {
        replacement = AskReplacement(positions);
        if (replacement <= 0) return;
    }
    for (std::size_t k = positions.size(); k-- > 0;) {
        const std::int16_t position = positions[k];
        const std::uint16_t id = RecordAt(gSession.table, position)->workingNumber;
        // Every position after the removed record moves down one.
        if (replacement > position + 1) replacement--;
        for (std::uint16_t& r : gDialog.replacements) {
            if (r == position + 1) r = static_cast<std::uint16_t>(replacement);
            else if (r > position + 1) r--;
        }
        if (inUse[k] && id != 0) {
            gDialog.deletedIds.push_back(id);
            gDialog.replacements.push_back(static_cast<std::uint16_t>(replacement));
        }
        const std::int32_t size = GetHandleSize(gSession.table);
        auto* bytes = DerefHandleAs<std::uint8_t>(gSession.table);
        std::memmove(bytes + position * kRecordBytes, bytes + (position + 1) * kRecordBytes,
                     static_cast<std::size_t>(size - (position + 1) * kRecordBytes));
        ResizeHandle(gSession.table, size - kRecordBytes);
        gSession.count--;
    }
    // Only the deleted rows go: a row that could not be deleted stays selected.
    for (std::size_t k = deletedRows.size(); k-- > 0;) DeleteListRow(kList, deletedRows[k]);
    SetButton(kNew, Addable());
    SetButton(kAppend, Addable());
    SelectionChanged();
}

// ---- Append and Compare ---------------------------------------------------------------

HjAppendHook gAppendHook = nullptr;
HjCompareHook gCompareHook = nullptr;

void AppendHjs(std::int32_t list) {
    if (!gAppendHook) {
        SystemBeep();
        return;
    }
    // With a document the working table itself is appended into (its handle
    // may change); without one, a copy that replaces it only when H&Js came.
    const bool document = HasDocument();
    Handle table = document ? gSession.table : CopyOf(gSession.table);
    if (table == kNoHandle) return;
    const bool appended = gAppendHook(&table);
    if (document) {
        gSession.table = table;
    } else if (appended && table != kNoHandle) {
        FreeHandle(gSession.table);
        gSession.table = table;
    } else if (table != kNoHandle) {
        FreeHandle(table);
    }
    if (!appended) return;
    gSession.count = Count(gSession.table);
    const std::string keep = gDialog.lastName;
    FillHjList(list, {}, keep.c_str());
    SelectionChanged();
    SetButton(kNew, Addable());
    SetButton(kAppend, Addable());
}

// The two rows of the compare selection, each with its description.
void CompareHjs() {
    std::int32_t first = -1, second = -1;
    if (!GetCompareSelection(kList, &first, &second)) return;
    const HJRecord* records[2] = {RecordAt(gSession.table, PositionOfRow(kList, first)),
                                  RecordAt(gSession.table, PositionOfRow(kList, second))};
    if (!gCompareHook || !records[0] || !records[1]) {
        SystemBeep();
        return;
    }
    // Copies: the descriptions are built from records of a table that the
    // dialog may move.
    const HJRecord one = *records[0], two = *records[1];
    Handle descriptions[2] = {AllocateHandleClear(kDescriptionBytes), AllocateHandleClear(kDescriptionBytes)};
    if (descriptions[0] && descriptions[1]) {
        BuildHjDescription(one, false, descriptions[0]);
        BuildHjDescription(two, false, descriptions[1]);
        gCompareHook(NameOf(one).c_str(), NameOf(two).c_str(), descriptions[0], descriptions[1], Text(kHjText).c_str(),
                     Text(kHjsText).c_str());
    }
    for (Handle h : descriptions)
        if (h) FreeHandle(h);
}

void AppendOrCompare() {
    if (CompareCondition()) {
        UpdateAppendButton();
        CompareHjs();
        // The modifier keys may have changed while the comparison was up.
        UpdateAppendButton();
        return;
    }
    AppendHjs(kList);
}

// ---- Save -----------------------------------------------------------------------------

void Accepted() {
    const bool recompose = CommitHjEdits(gDialog.deletedIds, gDialog.replacements);
    if (!HasDocument()) {
        WriteDefaultHjs();
    } else {
        for (std::int32_t i = 0; i < Count(gSession.table); i++) RecordAt(gSession.table, i)->workingNumber = 0;
        // The document takes a copy; the dialog frees its own at the end.
        if (Handle installed = CopyOf(gSession.table); installed != kNoHandle) {
            if (CurrentDocument->hjList != kNoHandle) FreeHandle(CurrentDocument->hjList);
            CurrentDocument->hjList = installed;
        }
        MarkDocumentModified();
        UpdateHjUseFlag(CurrentDocument);
    }
    EndToolState();
    if (IsCallbackSubscribed(kCallbackHjEditCommit) != 0) {
        HjEditCallbackRecord record{};
        record.kind = 2;
        DispatchModuleCallback(kTargetEveryone, kCallbackHjEditCommit, &record);
    }
    if (recompose) ReflowChangedText(0);
}

void PressedSave() {
    bool closed = false;
    CloseCurrentDialog(kCloseAccept, 1, &closed);
}

void HjsCommand(std::uint16_t, CommandOutcome*) { RunHjsDialog(); }

// ---- References -----------------------------------------------------------------------

// Calls visit on every H&J reference of the document's paragraph formats
// (with a document) and of the paragraph style sheets; answers whether any
// visit answered true (it stops there when stopAtTrue).
template <typename Visit>
bool VisitReferences(Handle styles, Visit visit, bool stopAtTrue) {
    bool any = false;
    if (HasDocument()) {
        const Handle pool = CurrentDocument->paraFormatPool;
        const std::int32_t count = GetHandleSize(pool) / static_cast<std::int32_t>(sizeof(ParaFormatRecord));
        for (std::int32_t i = 0; i < count; i++) {
            auto& format = DerefHandleAs<ParaFormatRecord>(pool)[i];
            if (format.useCount == 0) continue;
            if (visit(format.attributes.hjIndex)) {
                any = true;
                if (stopAtTrue) return true;
            }
        }
    }
    const std::int32_t count = styles != kNoHandle ? GetHandleSize(styles) / kParaStyleBytes : 0;
    for (std::int32_t i = 0; i < count; i++) {
        auto* record = reinterpret_cast<ParaStyleRecord*>(DerefHandleAs<std::uint8_t>(styles) + i * kParaStyleBytes);
        if (visit(record->paragraph.hjIndex)) {
            any = true;
            if (stopAtTrue) return true;
        }
    }
    return any;
}

Handle StylesForReferences(bool* loaded) {
    *loaded = false;
    if (HasDocument()) return CurrentDocument->paragraphStyles;
    const Handle defaults = LoadDefaultParaStyles(false, false);
    *loaded = defaults != kNoHandle;
    return defaults;
}

// Every paragraph format and style sheet that refers to old refers to new;
// with closeGap references above old drop by one. True when one changed.
bool Remap(Handle styles, std::int16_t oldIndex, std::int16_t newIndex, bool closeGap) {
    return VisitReferences(
        styles,
        [&](std::int16_t& hj) {
            if (hj == oldIndex) {
                hj = newIndex;
                return true;
            }
            if (closeGap && hj > oldIndex) {
                hj--;
                return true;
            }
            return false;
        },
        false);
}

}  // namespace

HjEditSession& GetHjEditSession() { return gSession; }

bool BuildHjDescription(const HJRecord& record, bool withName, Handle text) {
    std::int32_t length = 0;
    if (DerefHandle(text) && GetHandleSize(text) > 0) {
        length = static_cast<std::int32_t>(strnlen(DerefHandleAs<char>(text), static_cast<std::size_t>(GetHandleSize(text))));
    }
    auto item = [&](std::int16_t label, const std::string& value) {
        return AppendDescriptionItem(text, &length, Word(label).c_str(), value.empty() ? nullptr : value.c_str(), false,
                                     false);
    };
    if (withName && !item(80, NameOf(record))) return false;
    if (record.autoHyphenate) {
        if (!item(52, "") || !item(54, std::to_string(record.smallestWord)) ||
            !item(55, std::to_string(record.minBefore)) || !item(56, std::to_string(record.minAfter)) ||
            !item(record.noCapitals ? 58 : 57, ""))
            return false;
    } else if (!item(53, "")) {
        return false;
    }
    const std::string inRow = record.hyphensInRow == 0 ? Text(kUnlimitedText) : std::to_string(record.hyphensInRow);
    return item(59, inRow) && item(60, Measure(kUnitDocumentHorizontal, record.zone)) &&
           item(61, Percent(record.spaceMinimum + 0x10000)) && item(62, Percent(record.spaceOptimum + 0x10000)) &&
           item(63, Percent(record.spaceMaximum + 0x10000)) && item(64, Percent(record.charMinimum)) &&
           item(62, Percent(record.charOptimum)) && item(63, Percent(record.charMaximum)) &&
           item(65, Measure(kUnitDocument, record.flushZone)) && item((record.singleWord & 0x0080) ? 67 : 66, "");
}

std::int32_t FillHjList(std::int32_t list, const std::vector<std::int16_t>& excludedPositions, const char* selectName) {
    SetListRedraw(list, false);
    DeleteAllListRows(list);
    for (std::int32_t i = 0; i < Count(gSession.table); i++) {
        if (std::find(excludedPositions.begin(), excludedPositions.end(), i) != excludedPositions.end()) continue;
        const HJRecord record = *RecordAt(gSession.table, i);
        const std::string name = NameOf(record);
        std::int32_t count = 0;
        GetListRowCount(list, &count);
        std::int32_t low = 0, high = count;
        while (low < high) {
            const std::int32_t middle = (low + high) / 2;
            if (CompareSystemTextNoCase(RowName(list, middle).c_str(), name.c_str()) <= 0) low = middle + 1;
            else high = middle;
        }
        std::int32_t row = 0;
        if (InsertListRow(list, low, &row) != kFrameworkOk) continue;
        SetListRowText(list, row, -1, name.c_str());
        const std::uint16_t marks = MarksOf(record);
        SetListRowData(list, row, 2, &marks);
    }
    std::int32_t selected = -1;
    if (selectName && selectName[0]) {
        std::int32_t count = 0;
        GetListRowCount(list, &count);
        for (std::int32_t row = 0; row < count && selected < 0; row++)
            if (SameTableName(RowName(list, row).c_str(), selectName)) selected = row;
        if (selected < 0 && count > 0) selected = 0;
    }
    SelectListRow(list, selected);
    SetListRedraw(list, true);
    if (selected >= 0) ScrollListToSelection(list);
    return selected;
}

bool PrepareHjForEdit(std::int32_t list, std::int16_t mode) {
    char name[kStyleNameBytes] = {};
    if (mode == 3) {
        const HJRecord* first = RecordAt(gSession.table, 0);
        if (!first) return false;
        gSession.record = HJRecord{};
        std::memcpy(&gSession.record, first, kSettingsBytes);
        for (std::int32_t n = 1;; n++) {
            MakeNewItemName(kHjNameKind, n, name, sizeof name);
            std::int16_t index = -1;
            if (!LookupHJRecord(gSession.table, name, &index, kLookupByName)) break;
        }
        gSession.position = kEditNewHj;
    } else {
        const std::vector<std::int32_t> rows = SelectedRows(list);
        if (rows.size() != 1) return false;
        const std::int16_t position = PositionOfRow(list, rows[0]);
        const HJRecord* source = RecordAt(gSession.table, position);
        if (!source) return false;
        gSession.record = *source;
        if (mode == 1) {
            gSession.position = position;
            gSession.nameLocked = (RowMarks(list, rows[0]) & kHjRowNameLocked) != 0;
            return true;
        }
        const std::string base = NameOf(*source);
        for (std::int32_t n = 1;; n++) {
            MakeCopyName(base.c_str(), n, name, sizeof name);
            name[kStyleNameBytes - 1] = 0;
            std::int16_t index = -1;
            if (!LookupHJRecord(gSession.table, name, &index, kLookupByName)) break;
        }
        gSession.position = kEditDuplicateHj;
    }
    gSession.record.workingNumber = 0;
    gSession.record.flags = 0;
    std::memset(gSession.record.name, 0, sizeof gSession.record.name);
    std::memcpy(gSession.record.name, name, strnlen(name, kStyleNameBytes - 1));
    gSession.nameLocked = false;
    return true;
}

bool ShowHjDescription(std::int32_t list, std::int32_t row, std::int32_t field) {
    const HJRecord* record = RecordAt(gSession.table, PositionOfRow(list, row));
    if (!record) {
        SetFieldValue(field, "", 0);
        SetFrameworkError(kDescriptionLookupFailed);
        return false;
    }
    Handle text = AllocateHandleClear(kDescriptionBytes);
    if (text == kNoHandle) return false;
    BuildHjDescription(*record, false, text);
    const std::string wanted(DerefHandleAs<char>(text), strnlen(DerefHandleAs<char>(text), GetHandleSize(text)));
    FreeHandle(text);
    char shown[512] = {};
    GetDialogItemText(field, shown, sizeof shown);
    if (wanted != shown) SetDialogItemText(field, wanted.c_str());
    return true;
}

bool IsHjInUse(std::int16_t position) {
    bool loaded = false;
    const Handle styles = StylesForReferences(&loaded);
    const bool used = VisitReferences(styles, [&](std::int16_t& hj) { return hj == position; }, true);
    if (loaded) ReleaseDefaultParaStyles(styles, false, false);
    return used;
}

void RemapHjIndexes(std::int16_t oldIndex, std::int16_t newIndex, bool closeGap) {
    bool loaded = false;
    const Handle styles = StylesForReferences(&loaded);
    Remap(styles, oldIndex, newIndex, closeGap);
    if (loaded) ReleaseDefaultParaStyles(styles, true, false);
}

void NoteHjChangeInSpread(ItemRecord* spread, std::int16_t position) {
    if (!spread || !HasDocument()) return;
    for (ItemRecord* item = ItemAt(spread->next); item && item != spread; item = ItemAt(item->next)) {
        TextBoxRecord* box = AsTextBox(item);
        if (!box || box->previousBox != kNoItem || box->content == kNoHandle) continue;
        const Handle story = box->content;
        const StoryRecord* s = DerefStory(story);
        if (!s || s->paraRuns == kNoHandle) continue;
        std::vector<std::pair<std::int32_t, std::int32_t>> changed;
        std::int32_t start = 0;
        for (std::int32_t r = 0; r < s->paraRunCount; r++) {
            const TextRunEntry run = DerefHandleAs<TextRunEntry>(s->paraRuns)[r];
            ParaFormatRecord format{};
            if (GetParaFormatRecord(CurrentDocumentSlot, run.format, &format) && format.attributes.hjIndex == position)
                changed.emplace_back(start, run.length);
            start += run.length;
        }
        for (const auto& [at, length] : changed) NoteStoryTextChange(story, at, std::max(1, length), kChangeRestyle);
    }
}

bool CommitHjEdits(const std::vector<std::uint16_t>& deletedIds, const std::vector<std::uint16_t>& replacements) {
    bool loaded = false;
    const Handle styles = StylesForReferences(&loaded);
    bool stylesChanged = false;
    bool recompose = false;
    const Handle table = gSession.table;
    std::int32_t largest = 0;
    for (std::int32_t i = 0; i < Count(table); i++) largest = std::max<std::int32_t>(largest, RecordAt(table, i)->workingNumber);
    for (std::uint16_t d : deletedIds) largest = std::max<std::int32_t>(largest, d);
    std::int32_t nextFresh = largest + 2;
    auto noteEverySpread = [](std::int16_t position) {
        for (std::int32_t k = CountSpreadListEntries() - 1; k >= 0; k--)
            if (SpreadRecord* spread = GetSpreadListEntry(k)) NoteHjChangeInSpread(spread, position);
    };
    for (std::size_t k = 0; k < deletedIds.size() && k < replacements.size(); k++) {
        const std::int16_t d = static_cast<std::int16_t>(deletedIds[k]);
        HJRecord* replacement = RecordAt(table, replacements[k] - 1);
        if (!replacement) continue;
        if (HasDocument()) {
            noteEverySpread(static_cast<std::int16_t>(d - 1));
            recompose = true;
        }
        if (replacement->workingNumber == 0) replacement->workingNumber = static_cast<std::uint16_t>(nextFresh++);
        stylesChanged |= Remap(styles, static_cast<std::int16_t>(d - 1),
                               static_cast<std::int16_t>(replacement->workingNumber - 1), false);
    }
    for (std::int32_t i = 0; i < Count(table); i++) {
        HJRecord* record = RecordAt(table, i);
        const std::int32_t id = record->workingNumber;
        const std::int32_t p = i + 1;
        if (record->flags & kSheetChangedInEdit) {
            record->flags &= static_cast<std::uint16_t>(~kSheetChangedInEdit);
            if (HasDocument() && id >= 1 && id <= largest) {
                noteEverySpread(static_cast<std::int16_t>(id - 1));
                recompose = true;
            }
        }
        if (id != 0 && id != p)
            stylesChanged |= Remap(styles, static_cast<std::int16_t>(id - 1), static_cast<std::int16_t>(p - 1), false);
    }
    if (loaded) ReleaseDefaultParaStyles(styles, stylesChanged, false);
    return recompose;
}

void ReplaceHjProc(DialogEventRecord* event) {
    event->result = kEventHandled;
    switch (event->event) {
        case kEventTemplateQuery: {
            auto* answer = reinterpret_cast<TemplateQueryAnswer*>(event->data1);
            answer->templateId = kReplaceHjTemplate;
            answer->kind = kWindowModal;
            return;
        }
        case kEventCreateControls:
            CreatePushButton(1, 0, kPushButtonDefault);
            CreatePushButton(2, 0, 0);
            CreatePopupControl(kReplacementPopup, kReplacementLabel, 0, nullptr);
            return;
        case kEventInitialise: {
            MoveCurrentWindowToStoredPlace(kReplaceHjTemplate);
            SetTopWindowTitle(Text(kProgramName).c_str());
            if (gReplaceExcluded.size() > 1) {
                std::string question = GetIndexedString(kMessageTexts, kPluralQuestion);
                for (const auto& [mark, word] : {std::pair{"^1", kHjsText}, std::pair{"^2", kHjText}})
                    if (const std::size_t at = question.find(mark); at != std::string::npos)
                        question.replace(at, 2, Text(word));
                SetDialogItemText(kQuestion, question.c_str());
            }
            std::vector<std::pair<std::string, std::int16_t>> named;
            for (std::int32_t i = 0; i < Count(gSession.table); i++) {
                if (std::find(gReplaceExcluded.begin(), gReplaceExcluded.end(), i) != gReplaceExcluded.end()) continue;
                named.emplace_back(NameOf(*RecordAt(gSession.table, i)), static_cast<std::int16_t>(i));
            }
            std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) {
                return CompareSystemTextNoCase(a.first.c_str(), b.first.c_str()) < 0;
            });
            gReplaceRows.clear();
            std::int32_t preselected = 0;
            const std::string standard = Text(kStandardText);
            for (const auto& [name, position] : named) {
                if (SameTableName(name.c_str(), standard.c_str())) preselected = static_cast<std::int32_t>(gReplaceRows.size());
                InsertListRowWithText(kReplacementPopup, kPositionLast, -1, name.c_str());
                gReplaceRows.push_back(position);
            }
            SelectListRow(kReplacementPopup, gReplaceRows.empty() ? -1 : preselected);
            return;
        }
        case kEventAccept: {
            std::int32_t row = -1;
            GetListSelection(kReplacementPopup, &row);
            gReplaceChoice = row >= 0 && row < static_cast<std::int32_t>(gReplaceRows.size())
                                 ? static_cast<std::int16_t>(gReplaceRows[row] + 1)
                                 : 0;
            return;
        }
        case kEventCancel: gReplaceChoice = 0; return;
        case kEventWindowEnds:
            StoreWindowData(static_cast<std::uint32_t>(kReplaceHjTemplate), PackedCurrentWindowPlace());
            return;
        default: event->result = kEventNotHandled; return;
    }
}

void HjsDialogProc(DialogEventRecord* event) {
    event->result = kEventHandled;
    switch (event->event) {
        case kEventTemplateQuery: {
            auto* answer = reinterpret_cast<TemplateQueryAnswer*>(event->data1);
            answer->templateId = kHjsTemplate;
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
            CreatePushButton(kSave, 0, 0);
            CreatePushButton(kEdit, 0, kPushButtonDefault);
            for (std::int32_t item : {2, kNew, kDuplicate, kDelete, kAppend}) CreatePushButton(item, 0, 0);
            CreateEditField(kDescription, 0, 0, kUnitText, 0, 0, 0);
            return;
        case kEventInitialise: Initialise(); return;
        case kEventItemHit:
            switch (event->item) {
                case kList:
                    if (event->data1 == kHitSelectionChanged) {
                        SelectionChanged();
                    } else if (event->data1 == kHitDoubleClick) {
                        std::uint16_t keys = 0;
                        GetModifierKeys(&keys);
                        std::int16_t state = 0;
                        GetControlState(kEdit, &state);
                        if ((keys & (kModifierShift | kModifierControl | kModifierAlt)) == 0 && state == kControlEnabled)
                            RunEdit(1);
                    } else {
                        event->result = kEventNotHandled;
                    }
                    return;
                case kNew: RunEdit(3); return;
                case kEdit: RunEdit(1); return;
                case kDuplicate: RunEdit(2); return;
                case kDelete: DeleteSelected(); return;
                case kAppend: AppendOrCompare(); return;
                case kSave: PressedSave(); return;
                default: event->result = kEventNotHandled; return;
            }
        case kEventHjSaved: Saved(reinterpret_cast<const char*>(event->data1)); return;
        case kEventModifiersChanged: UpdateAppendButton(); return;
        case kEventTimer: {
            sys::WindowHandle window = 0;
            GetCurrentWindowHandle(&window);
            if (window && sys::GetActiveWindow() == window) UpdateAppendButton();
            return;
        }
        case kEventAccept: Accepted(); return;
        case kEventCancel: return;
        case kEventWindowEnds: Ended(); return;
        default: event->result = kEventNotHandled; return;
    }
}

bool RunHjsDialog() {
    std::uint32_t id = 0;
    return OpenDialogFromCallback(HjsDialogProc, 0, &id) == kFrameworkOk;
}

void SetHjAppendHook(HjAppendHook hook) { gAppendHook = hook; }

void SetHjCompareHook(HjCompareHook hook) { gCompareHook = hook; }

void RegisterHjCommands() { RegisterCommandHandler(kCommandHjs, kCommandHjs, &HjsCommand, true, true); }

bool StoreDefaultHjs(Handle loaded, Handle table) {
    const std::int16_t preferences = GetPreferencesFileReference();
    if (preferences == 0) return false;
    const std::int32_t size = GetHandleSize(table);
    if (size < 0) return false;
    if (loaded != kNoHandle && GetResourceHomeFile(loaded) == preferences) {
        if (loaded != table) {
            if (!ResizeHandle(loaded, size)) return false;
            if (size > 0) std::memcpy(DerefHandle(loaded), DerefHandle(table), static_cast<std::size_t>(size));
        }
        for (std::int32_t i = 0; i < Count(loaded); i++) RecordAt(loaded, i)->workingNumber = 0;
        return SavePreferencesFile(loaded) == 0;
    }
    Handle copy = CopyOf(table);
    if (copy == kNoHandle) return false;
    for (std::int32_t i = 0; i < Count(copy); i++) RecordAt(copy, i)->workingNumber = 0;
    const std::int16_t previous = GetCurrentResourceFile();
    SetCurrentResourceFile(preferences);
    AddResource(copy, MakeFourCharCode("HJHL"), 1, "");
    SetCurrentResourceFile(previous);
    if (GetResourceError() != kResourceOk) {
        FreeHandle(copy);
        return false;
    }
    return SavePreferencesFile(copy) == 0;
}
