#include "editing/dash_dialog.h"

#include <algorithm>
#include <cstring>

#include "editing/colour_cycling.h"
#include "editing/dash_editor.h"
#include "editing/dash_styles.h"
#include "editing/frame_styles.h"
#include "files/append/append_commit.h"
#include "files/append/append_dialogs.h"
#include "model/document.h"
#include "model/item.h"
#include "model/item_caches.h"
#include "model/item_invalidation.h"
#include "model/spread.h"
#include "model/text_records.h"
#include "model/undo_recording.h"
#include "platform/menus.h"
#include "platform/resource_manager.h"
#include "system/controls/control_messages.h"
#include "system/controls/dialog.h"
#include "system/menu/menu.h"
#include "system/menu/menu_tracking.h"
#include "text/style_records.h"
#include "typography/default_para_styles.h"
#include "ui/command_handlers.h"
#include "ui/document_windows.h"
#include "ui/menu_utilities.h"
#include "ui/owner_drawn_menus.h"
#include "ui/pending_error.h"
#include "ui/plain_dialogs.h"

namespace {

constexpr std::int32_t kRecordSize = sizeof(DashStyleRecord);
constexpr std::int16_t kNamesList = 545;
constexpr std::int16_t kNameCopyOf = 1, kNameCopyNumberedOf = 2, kNameNewDash = 9, kNameNewStripe = 10,
                       kNameNewDashNumbered = 18, kNameNewStripeNumbered = 19;
constexpr std::int16_t kWordsList = 500;
constexpr std::int16_t kWordDefaultTitle = 135, kWordDocumentTitle = 136, kWordDashesStripes = 231,
                       kWordAppend = 447, kWordCompare = 449, kWordDashStripe = 239;
constexpr std::int16_t kMessageListFull = 152;
constexpr std::int16_t kFilterMenu = 501, kNewMenu = 505;
constexpr std::int32_t kGrowBy = 5;

// Dialog items.
constexpr std::int32_t kEditButton = 1, kSaveButton = 3, kNewButton = 4, kDuplicateButton = 5, kDeleteButton = 6,
                       kAppendButton = 7, kStyleList = 8, kFilterPopup = 10, kDescription = 11;
constexpr std::uint32_t kNewDashCommand = 1, kNewStripeCommand = 2;
constexpr std::int32_t kReplacementPopup = 4;
constexpr std::uint32_t kQuestionIcon = 32514;  // the system's question icon

// The filter shown last, preselected the next time.
std::int16_t gLastFilter = kShowAllDashes;

std::string NameOf(const DashStyleRecord& r) {
    char name[sizeof r.name];
    std::memcpy(name, r.name, sizeof name);
    name[sizeof name - 1] = 0;
    return name;
}

void SetName(DashStyleRecord* r, const std::string& name) {
    std::memset(r->name, 0, sizeof r->name);
    std::memcpy(r->name, name.data(), std::min<std::size_t>(name.size(), sizeof r->name - 1));
}

std::string Expand(std::string text, const std::string& first, const std::string& second = "") {
    for (const auto& [mark, value] : {std::pair<std::string, std::string>{"^1", first}, {"^2", second}})
        if (const std::size_t at = text.find(mark); at != std::string::npos) text.replace(at, 2, value);
    return text;
}

bool NameTaken(const DashDialogRecord& record, const std::string& name, std::int32_t except = -1) {
    for (std::int32_t i = 0; i < record.workingCount; ++i) {
        if (i == except) continue;
        const std::string other = NameOf(*WorkingDashStyle(record, i));
        if (other.size() == name.size() &&
            std::equal(other.begin(), other.end(), name.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
            }))
            return true;
    }
    return false;
}

bool InBatch(const std::vector<std::int32_t>& batch, std::int32_t index) {
    return std::find(batch.begin(), batch.end(), index) != batch.end();
}

// Whether the stored style is in use, also where an earlier deletion of
// this run will put it.
bool StyleWillBeInUse(const DashDialogRecord& record, std::uint16_t id, std::vector<std::uint16_t>& seen) {
    if (std::find(seen.begin(), seen.end(), id) != seen.end()) return false;
    seen.push_back(id);
    if (IsDashStyleInUse(id)) return true;
    for (std::size_t i = 0; i < record.deletedIds.size(); ++i)
        if (record.replacementIds[i] == id && StyleWillBeInUse(record, record.deletedIds[i], seen)) return true;
    return false;
}

void ReplaceInRules(ParaAttributeSet& a, std::uint16_t from, std::uint16_t to) {
    if (a.ruleAbove.style == from) a.ruleAbove.style = to;
    if (a.ruleBelow.style == from) a.ruleBelow.style = to;
}

bool InstallEditedDashStyles(DashDialogRecord* record) {
    if (!ResizeHandle(record->workingList, record->workingCount * kRecordSize)) return false;
    for (std::int32_t i = 0; i < record->workingCount; ++i) {
        DashStyleRecord* r = WorkingDashStyle(*record, i);
        if (r->id == kUnsavedDashStyleId || r->id == kFreshDashStyleId) {
            r->id = kUnsavedDashStyleId;  // not taken by the id search below
            DashStyleRecord assigned = *r;
            AssignNewDashStyleId(record->workingList, &assigned);
            r->id = assigned.id;
        }
    }
    if (CurrentDocument) {
        if (CurrentDocument->dashStyles != kNoHandle) FreeHandle(CurrentDocument->dashStyles);
        CurrentDocument->dashStyles = record->workingList;
        record->workingList = kNoHandle;
        PrepareUndo(kUndoNothing);  // the change cannot be undone
        return true;
    }
    Handle defaults = kNoHandle;
    const bool borrowed = AcquireDashStyleList(&defaults);
    bool done = false;
    if (defaults && ResizeHandle(defaults, record->workingCount * kRecordSize)) {
        std::memcpy(DerefHandle(defaults), DerefHandle(record->workingList),
                    static_cast<std::size_t>(record->workingCount) * kRecordSize);
        done = true;
        // Written back while it is still borrowed: given back, it would be
        // read again from its file.
        NotifyDashStylesChanged(defaults);
    }
    if (borrowed) ReleaseDashStyleList(defaults);
    return done;
}

void ApplyDashStyleReplacements(const DashDialogRecord& record) {
    const auto replace = [&](auto change) {
        for (std::size_t i = 0; i < record.deletedIds.size(); ++i) {
            const std::uint16_t from = record.deletedIds[i], to = record.replacementIds[i];
            if (to != kUnsavedDashStyleId && to != from) change(from, to);
        }
    };
    // The line tools' defaults, the document's or the application's.
    replace(ReplaceDashStyleInToolDefaults);
    if (CurrentDocument) {
        ForEachDocumentItem([&](ItemRecord* item) {
            if (item->frameKind != kFrameKindDash) return;
            const bool edited =
                std::find(record.editedIds.begin(), record.editedIds.end(), item->frameStyle) != record.editedIds.end();
            bool replaced = false;
            replace([&](std::uint16_t from, std::uint16_t to) {
                if (item->frameStyle == from) item->frameStyle = to, replaced = true;
            });
            if (edited || replaced) {
                InvalidateItemCaches(item, kChangeShape);
                InvalidateItem(item, 0, false);
            }
        });
        if (Handle sheets = CurrentDocument->paragraphStyles) {
            const std::int32_t n = GetHandleSize(sheets) / static_cast<std::int32_t>(sizeof(ParaStyleRecord));
            replace([&](std::uint16_t from, std::uint16_t to) {
                for (std::int32_t i = 0; i < n; ++i) ReplaceInRules(DerefHandleAs<ParaStyleRecord>(sheets)[i].paragraph, from, to);
            });
        }
        if (Handle pool = CurrentDocument->paraFormatPool) {
            const std::int32_t n = GetHandleSize(pool) / static_cast<std::int32_t>(sizeof(ParaFormatRecord));
            replace([&](std::uint16_t from, std::uint16_t to) {
                for (std::int32_t i = 0; i < n; ++i)
                    if (DerefHandleAs<ParaFormatRecord>(pool)[i].useCount != 0)
                        ReplaceInRules(DerefHandleAs<ParaFormatRecord>(pool)[i].attributes, from, to);
            });
        }
    } else if (!record.deletedIds.empty()) {
        if (Handle defaults = LoadDefaultParaStyles(false, false); defaults != kNoHandle) {
            const std::int32_t n = GetHandleSize(defaults) / static_cast<std::int32_t>(sizeof(ParaStyleRecord));
            bool changed = false;
            replace([&](std::uint16_t from, std::uint16_t to) {
                for (std::int32_t i = 0; i < n; ++i) {
                    ParaAttributeSet& a = DerefHandleAs<ParaStyleRecord>(defaults)[i].paragraph;
                    changed |= a.ruleAbove.style == from || a.ruleBelow.style == from;
                    ReplaceInRules(a, from, to);
                }
            });
            ReleaseDefaultParaStyles(defaults, changed, false);
        }
    }
}

}  // namespace

bool OpenDashDialogRecord(DashDialogRecord* record) {
    *record = DashDialogRecord{};
    record->filter = gLastFilter;
    Handle current = kNoHandle;
    const bool borrowed = AcquireDashStyleList(&current);
    const std::int32_t count = CountDashStyles(current);
    if (current && count > 0)
        CopyBytesToNewHandle(DerefHandle(current), &record->workingList, count * kRecordSize);
    if (borrowed) ReleaseDashStyleList(current);
    if (record->workingList == kNoHandle) return false;
    record->workingCount = static_cast<std::int16_t>(count);
    SortDashStyles(record->workingList);
    return true;
}

void CloseDashDialogRecord(DashDialogRecord* record) {
    if (record->workingList != kNoHandle) FreeHandle(record->workingList);
    *record = DashDialogRecord{};
}

DashStyleRecord* WorkingDashStyle(const DashDialogRecord& record, std::int32_t index) {
    if (index < 0 || index >= record.workingCount || record.workingList == kNoHandle) return nullptr;
    return DerefHandleAs<DashStyleRecord>(record.workingList) + index;
}

bool DashPassesFilter(const DashDialogRecord& record, std::int32_t index, std::int16_t filter) {
    const DashStyleRecord* r = WorkingDashStyle(record, index);
    if (!r) return false;
    const bool stored = r->id != kUnsavedDashStyleId && r->id != kFreshDashStyleId;
    switch (filter) {
        case kShowDashes: return r->kind == kDashKind;
        case kShowStripes: return r->kind == kStripeKind;
        case kShowDashesInUse: return stored && IsDashStyleInUse(r->id);
        case kShowDashesNotUsed: return !stored || !IsDashStyleInUse(r->id);
        default: return true;
    }
}

DashStyleRecord NewDialogDashStyle(DashDialogRecord* record, std::uint8_t kind) {
    DashStyleRecord r{};
    r.id = kFreshDashStyleId;
    r.kind = kind;
    r.proportional = 1;
    r.patternLength = kFixedOne;
    std::int16_t& number = kind == kStripeKind ? record->nextStripeNumber : record->nextDashNumber;
    for (;; ++number) {
        const std::string name =
            number <= 1 ? GetIndexedString(kNamesList, kind == kStripeKind ? kNameNewStripe : kNameNewDash)
                        : Expand(GetIndexedString(kNamesList, kind == kStripeKind ? kNameNewStripeNumbered
                                                                                  : kNameNewDashNumbered),
                                 std::to_string(number));
        if (!NameTaken(*record, name)) {
            SetName(&r, name);
            break;
        }
    }
    ++number;
    return r;
}

void GiveBackDashNumber(DashDialogRecord* record, std::uint8_t kind) {
    std::int16_t& number = kind == kStripeKind ? record->nextStripeNumber : record->nextDashNumber;
    if (number > 1) --number;
}

std::string DuplicateDashStyleName(const DashDialogRecord& record, const char* name) {
    const std::string original = name ? std::string(name, strnlen(name, sizeof(DashStyleRecord::name) - 1)) : "";
    for (int n = 1;; ++n) {
        std::string copy = n == 1 ? Expand(GetIndexedString(kNamesList, kNameCopyOf), original)
                                  : Expand(GetIndexedString(kNamesList, kNameCopyNumberedOf), original, std::to_string(n));
        copy.resize(std::min<std::size_t>(copy.size(), sizeof(DashStyleRecord::name) - 5));
        if (!NameTaken(record, copy) || n > kDashStyleListLimit) return copy;
    }
}

std::int32_t StoreDialogDashStyle(DashDialogRecord* record, const DashStyleRecord& style, std::int32_t oldIndex) {
    DashStyleRecord stored = style;
    if (oldIndex < 0) {
        if (record->workingCount >= kDashStyleListLimit) return -1;
        stored.id = kUnsavedDashStyleId;
        ++record->newCount;
        const std::int16_t at = InsertDashStyleSorted(record->workingList, stored, 0xFFFF, record->workingCount, kGrowBy);
        if (at < 0) return -1;
        ++record->workingCount;
        return at;
    }
    const DashStyleRecord* old = WorkingDashStyle(*record, oldIndex);
    if (!old) return -1;
    stored.id = old->id;
    const bool changed = std::memcmp(old, &stored, sizeof stored) != 0;
    if (changed && stored.id != kUnsavedDashStyleId &&
        std::find(record->editedIds.begin(), record->editedIds.end(), stored.id) == record->editedIds.end()) {
        record->editedIds.push_back(stored.id);
        ++record->editedCount;
    }
    *WorkingDashStyle(*record, oldIndex) = stored;
    return InsertDashStyleSorted(record->workingList, stored, static_cast<std::uint16_t>(oldIndex), record->workingCount, 0);
}

bool DeleteDialogDashStyles(DashDialogRecord* record, std::vector<std::int32_t> indexes,
                            const ReplacementChooser& chooseReplacement) {
    std::vector<std::int32_t> batch;
    for (std::int32_t index : indexes) {
        const DashStyleRecord* r = WorkingDashStyle(*record, index);
        if (r && r->id != kSolidDashStyleId && !InBatch(batch, index)) batch.push_back(index);
    }
    if (batch.empty()) return false;
    bool inUse = false;
    for (std::int32_t index : batch) {
        const std::uint16_t id = WorkingDashStyle(*record, index)->id;
        std::vector<std::uint16_t> seen;
        if (id != kUnsavedDashStyleId && StyleWillBeInUse(*record, id, seen)) inUse = true;
    }
    std::uint16_t replacement = kUnsavedDashStyleId;
    if (inUse) {
        const std::int32_t chosen = chooseReplacement ? chooseReplacement(batch) : -1;
        DashStyleRecord* with = InBatch(batch, chosen) ? nullptr : WorkingDashStyle(*record, chosen);
        if (!with) return false;
        if (with->id == kUnsavedDashStyleId) {
            // A new style takes over the first stored style's id: its items keep their id.
            for (std::int32_t index : batch)
                if (const std::uint16_t id = WorkingDashStyle(*record, index)->id; id != kUnsavedDashStyleId) {
                    with->id = id;
                    --record->newCount;
                    break;
                }
        }
        replacement = with->id;
    }
    for (std::int32_t index : batch) {
        const std::uint16_t id = WorkingDashStyle(*record, index)->id;
        if (id == kUnsavedDashStyleId) continue;
        record->deletedIds.push_back(id);
        record->replacementIds.push_back(replacement);
    }
    std::sort(batch.begin(), batch.end(), std::greater<>());
    for (std::int32_t index : batch) {
        const std::uint16_t id = WorkingDashStyle(*record, index)->id;
        if (id == kUnsavedDashStyleId) --record->newCount;
        record->editedIds.erase(std::remove(record->editedIds.begin(), record->editedIds.end(), id), record->editedIds.end());
        auto* records = DerefHandleAs<DashStyleRecord>(record->workingList);
        std::memmove(&records[index], &records[index + 1],
                     static_cast<std::size_t>(record->workingCount - index - 1) * kRecordSize);
        --record->workingCount;
    }
    return true;
}

bool SaveDashDialog(DashDialogRecord* record) {
    const bool changed = record->editedCount > 0 || !record->deletedIds.empty() || record->newCount > 0;
    const bool redraw = record->editedCount > 0 || !record->deletedIds.empty();
    Handle shown = record->workingList;
    // The names are checked on the list as saved; the document takes the list itself.
    Handle names = kNoHandle;
    CopyBytesToNewHandle(DerefHandle(shown), &names, record->workingCount * kRecordSize);
    if (!InstallEditedDashStyles(record)) {
        if (names) FreeHandle(names);
        return false;
    }
    ApplyDashStyleReplacements(*record);
    // Without a document the installation announced the defaults itself.
    if (CurrentDocument) NotifyDashStylesChanged(CurrentDocument->dashStyles);
    if (names) {
        SwitchColorCycling(names);
        FreeHandle(names);
    }
    if (CurrentDocument) {
        if (redraw) InvalidateDocumentViewForStyles();
        if (changed) MarkDocumentModified();
    }
    return changed;
}

namespace {

constexpr std::uint32_t kListSelectionChanged = 1, kListDoubleClicked = 2;
constexpr std::uint64_t kCaptionTimer = 1;
constexpr std::uint32_t kCaptionPeriod = 200;  // ms
constexpr int kVirtualAlt = 0x12;              // the compare modifier of the list dialogs

struct DialogState {
    DashDialogRecord record;
    sys::WindowHandle window = 0;
    std::vector<std::int32_t> batch;  // the delete confirmation's styles
} gDialog;

sys::LResult Send(std::int32_t item, std::uint32_t message, sys::WParam w = 0, sys::LParam l = 0) {
    return sys::SendDialogItemMessage(gDialog.window, static_cast<std::uint32_t>(item), message, w, l);
}

std::vector<std::int32_t> SelectedIndexes() {
    std::vector<std::int32_t> indexes;
    const auto rows = static_cast<std::int32_t>(Send(kStyleList, sys::kListGetCount));
    for (std::int32_t row = 0; row < rows; ++row)
        if (Send(kStyleList, sys::kListGetSel, static_cast<sys::WParam>(row)) > 0)
            indexes.push_back(static_cast<std::int32_t>(Send(kStyleList, sys::kListGetItemData, static_cast<sys::WParam>(row))));
    return indexes;
}

void UpdateButtons() {
    const std::vector<std::int32_t> selected = SelectedIndexes();
    const DashStyleRecord* one = selected.size() == 1 ? WorkingDashStyle(gDialog.record, selected[0]) : nullptr;
    const bool solid = one && one->id == kSolidDashStyleId;
    sys::EnableWindow(sys::GetDialogItem(gDialog.window, kEditButton), one && !solid);
    sys::EnableWindow(sys::GetDialogItem(gDialog.window, kDuplicateButton), one != nullptr);
    const bool deletable = std::any_of(selected.begin(), selected.end(), [](std::int32_t i) {
        const DashStyleRecord* r = WorkingDashStyle(gDialog.record, i);
        return r && r->id != kSolidDashStyleId;
    });
    sys::EnableWindow(sys::GetDialogItem(gDialog.window, kDeleteButton), deletable);
    std::string description;
    if (one) DescribeDashStripe(*one, false, &description);
    sys::SetDialogItemText(gDialog.window, kDescription, description.c_str());
}

// The rows of the styles the filter shows; keep selects that record.
void RefillList(std::int32_t keep) {
    Send(kStyleList, sys::kListResetContent);
    std::int32_t selectRow = -1;
    for (std::int32_t i = 0; i < gDialog.record.workingCount; ++i) {
        if (!DashPassesFilter(gDialog.record, i, gDialog.record.filter)) continue;
        const auto row = static_cast<std::int32_t>(Send(kStyleList, sys::kListAddString, 0, static_cast<sys::LParam>(i)));
        if (i == keep) selectRow = row;
    }
    const auto rows = static_cast<std::int32_t>(Send(kStyleList, sys::kListGetCount));
    if (selectRow < 0 && rows > 0) selectRow = 0;
    if (selectRow >= 0) {
        Send(kStyleList, sys::kListSetSel, 1, selectRow);
        Send(kStyleList, sys::kListSetCaretIndex, static_cast<sys::WParam>(selectRow));
    }
    UpdateButtons();
}

void DrawStyleRow(const sys::DrawItemRecord& d) {
    const DashStyleRecord* r = d.itemId == static_cast<std::uint32_t>(-1)
                                   ? nullptr
                                   : WorkingDashStyle(gDialog.record, static_cast<std::int32_t>(d.itemData));
    const sys::DrawRect cell{d.rect.left, d.rect.top, d.rect.right, d.rect.bottom};
    const bool selected = (d.itemState & sys::kOwnerDrawStateSelected) != 0;
    const bool focused = (d.itemState & sys::kOwnerDrawStateFocus) != 0;
    if (r) {
        DashStyleRecord drawn = *r;
        MakeDashStyleDrawable(&drawn);
        DrawDashStyleCell(d.dc, drawn, cell, true, selected, focused);
    } else {
        const sys::DrawObject brush = sys::NewSolidBrush(sys::GetSystemColor(sys::kColorWindow));
        sys::FillRectWithBrush(d.dc, cell, brush);
        sys::DeleteDrawingObject(brush);
    }
}

bool OpenEditDashDialog(DashStyleRecord* style) { return RunEditDashDialog(style, gDialog.record.workingList); }

void EditStyle(std::int32_t button, std::uint8_t newKind) {
    const std::vector<std::int32_t> selected = SelectedIndexes();
    if ((button == kNewButton || button == kDuplicateButton) && gDialog.record.workingCount >= kDashStyleListLimit) {
        const std::string what = GetIndexedString(kWordsList, kWordDashesStripes);
        SetMessageParams(1000, 0, reinterpret_cast<std::intptr_t>(what.c_str()), reinterpret_cast<std::intptr_t>(what.c_str()), 0);
        AlertErrorCode(kMessageListFull);
        return;
    }
    DashStyleRecord style{};
    std::int32_t oldIndex = -1;
    if (button == kNewButton) {
        style = NewDialogDashStyle(&gDialog.record, newKind);
    } else {
        const DashStyleRecord* one = selected.size() == 1 ? WorkingDashStyle(gDialog.record, selected[0]) : nullptr;
        if (!one) {
            sys::MessageBeep(0);
            return;
        }
        style = *one;
        if (button == kEditButton) {
            if (one->id == kSolidDashStyleId) return;
            oldIndex = selected[0];
        } else {
            SetName(&style, DuplicateDashStyleName(gDialog.record, one->name));
        }
    }
    if (!OpenEditDashDialog(&style)) {
        if (button == kNewButton) GiveBackDashNumber(&gDialog.record, newKind);
        return;
    }
    const std::int32_t at = StoreDialogDashStyle(&gDialog.record, style, oldIndex);
    RefillList(at);
}

intptr_t ConfirmDeleteReplace(sys::WindowHandle dialog, std::uint32_t message, sys::WParam wParam, sys::LParam lParam) {
    switch (message) {
        case sys::kMessageInitDialog: {
            if (gDialog.batch.size() > 1) {
                SetAlertTextsFromList(0, 0, 0, 0);
                std::string text = GetIndexedString(507, 46);
                const std::string many = GetIndexedString(kWordsList, 250), one = GetIndexedString(kWordsList, 256);
                text = Expand(text, many, one);
                if (!text.empty()) sys::SetDialogItemText(dialog, 3, text.c_str());
            }
            for (std::int32_t i = 0; i < gDialog.record.workingCount; ++i)
                if (!InBatch(gDialog.batch, i))
                    sys::SendDialogItemMessage(dialog, kReplacementPopup, sys::kComboAddString, 0, static_cast<sys::LParam>(i));
            sys::SendDialogItemMessage(dialog, kReplacementPopup, sys::kComboSetCurSel, 0, 0);
            if (const sys::WindowHandle icon = sys::GetDialogItem(dialog, 0))
                sys::SendWindowMessage(icon, sys::kStaticSetIcon, sys::LoadStandardIcon(kQuestionIcon), 0);
            PlaceDialogAsRemembered(dialog, kConfirmDeleteReplaceTemplate);
            return 1;
        }
        case sys::kMessageMeasureItem:
            static_cast<sys::MeasureItemRecord*>(reinterpret_cast<void*>(lParam))->itemHeight = kFrameStyleCellHeight;
            return 1;
        case sys::kMessageDrawItem:
            DrawStyleRow(*static_cast<sys::DrawItemRecord*>(reinterpret_cast<void*>(lParam)));
            return 1;
        case sys::kMessageCommand: {
            const std::int32_t id = sys::LowWord(wParam);
            if (id == sys::kIdOk) {
                const auto row = sys::SendDialogItemMessage(dialog, kReplacementPopup, sys::kComboGetCurSel, 0, 0);
                const auto index = row < 0 ? -1
                                           : sys::SendDialogItemMessage(dialog, kReplacementPopup, sys::kComboGetItemData,
                                                                        static_cast<sys::WParam>(row), 0);
                RememberDialogPlace(dialog, kConfirmDeleteReplaceTemplate);
                sys::EndDialog(dialog, 100 + index);
            } else if (id == sys::kIdCancel) {
                RememberDialogPlace(dialog, kConfirmDeleteReplaceTemplate);
                sys::EndDialog(dialog, sys::kIdCancel);
            }
            return 1;
        }
        default: return 0;
    }
}

void DeleteStyles() {
    const std::vector<std::int32_t> selected = SelectedIndexes();
    const bool deleted = DeleteDialogDashStyles(&gDialog.record, selected, [](const std::vector<std::int32_t>& batch) {
        gDialog.batch = batch;
        const intptr_t answer = RunModalDialog(0, gDialog.window, ConfirmDeleteReplace, kConfirmDeleteReplaceTemplate, 0);
        gDialog.batch.clear();
        return answer >= 100 ? static_cast<std::int32_t>(answer - 100) : -1;
    });
    if (deleted) RefillList(-1);
}

bool ModifierKeyHeld() {
    for (int key : {0x10, 0x11, kVirtualAlt})  // Shift, Control, Alt
        if (sys::GetKeyState(key) & 0x8000) return true;
    return false;
}

// Two styles selected with the compare modifier held.
bool ComparisonPossible() {
    return (sys::GetAsyncKeyState(kVirtualAlt) & 0x8000) != 0 && SelectedIndexes().size() == 2;
}

// Item 7 reads "Compare" while a comparison is possible, else "&Append...";
// the text is set only when it differs.
void UpdateAppendCaption() {
    const std::string caption = GetIndexedString(kWordsList, ComparisonPossible() ? kWordCompare : kWordAppend);
    if (sys::GetDialogItemText(gDialog.window, kAppendButton) != caption)
        sys::SetDialogItemText(gDialog.window, kAppendButton, caption.c_str());
}

// Two styles selected with Alt: the Compare Items dialog; else Append
// into the working list from another file, the selection kept.
void AppendOrCompare() {
    UpdateAppendCaption();
    DashDialogRecord& record = gDialog.record;
    const std::vector<std::int32_t> selected = SelectedIndexes();
    if (ComparisonPossible()) {
        const DashStyleRecord* a = WorkingDashStyle(record, selected[0]);
        const DashStyleRecord* b = WorkingDashStyle(record, selected[1]);
        if (!a || !b) return;
        Handle first = AllocateHandle(0), second = AllocateHandle(0);
        DescribeDashStripe(*a, true, first);
        DescribeDashStripe(*b, true, second);
        ShowCompareItemsDialog(NameOf(*a).c_str(), NameOf(*b).c_str(), first, second,
                               GetIndexedString(kWordsList, kWordDashStripe).c_str(),
                               GetIndexedString(kWordsList, kWordDashesStripes).c_str(), "");
        if (first) FreeHandle(first);
        if (second) FreeHandle(second);
        return;
    }
    const DashStyleRecord* shown = selected.empty() ? nullptr : WorkingDashStyle(record, selected[0]);
    const std::uint16_t keepId = shown ? shown->id : 0xFFFF;
    const std::string keepName = shown ? NameOf(*shown) : std::string();
    if (!ResizeHandle(record.workingList, record.workingCount * kRecordSize)) return;
    TableEditRecord table;
    table.target.dashes = record.workingList;
    InitAppendRequest(&table, kAppendDashes);
    RunAppendCommand(&table);
    // The merge may have put a table of its own in the slot.
    record.workingList = table.target.dashes;
    table.target.dashes = kNoHandle;
    if ((table.flags & kAppendClosedWithOk) && (table.flags & kAppendedDashes)) ++record.editedCount;
    CommitTableEdits(&table, false);
    record.workingCount = static_cast<std::int16_t>(GetHandleSize(record.workingList) / kRecordSize);
    SortDashStyles(record.workingList);
    std::int32_t keep = -1;
    for (std::int32_t i = 0; i < record.workingCount && shown; ++i) {
        const DashStyleRecord* r = WorkingDashStyle(record, i);
        if (r->id == keepId && NameOf(*r) == keepName) keep = i;
    }
    RefillList(keep);
}

void ChooseNew() {
    const sys::MenuHandle menu = LoadMenuResource(kNewMenu);
    const sys::MenuHandle entries = menu ? sys::GetSubMenu(menu, 0) : 0;
    const sys::Rect button = sys::GetWindowRect(sys::GetDialogItem(gDialog.window, kNewButton));
    const std::int32_t chosen =
        entries ? sys::TrackPopupMenu(entries, sys::kTrackReturnCommand, button.left, button.bottom, gDialog.window) : 0;
    if (menu) sys::DestroyMenu(menu);
    if (chosen == static_cast<std::int32_t>(kNewDashCommand)) EditStyle(kNewButton, kDashKind);
    else if (chosen == static_cast<std::int32_t>(kNewStripeCommand)) EditStyle(kNewButton, kStripeKind);
}

void OpenDialog(sys::WindowHandle dialog) {
    gDialog.window = dialog;
    std::string title = GetIndexedString(kWordsList, kWordDefaultTitle);
    if (CurrentDocument && CurrentDocumentSlot >= 0)
        if (const sys::WindowHandle w = GetDocumentWindowHandle(CurrentDocumentSlot))
            title = Expand(GetIndexedString(kWordsList, kWordDocumentTitle), sys::GetWindowText(w));
    sys::SetWindowText(dialog, title.c_str());
    if (const sys::MenuHandle menu = LoadMenuResource(kFilterMenu)) {
        const sys::MenuHandle entries = sys::GetSubMenu(menu, 0);
        FillComboBoxFromMenu(dialog, kFilterPopup, entries ? entries : menu, 0, 0, true);
        sys::DestroyMenu(menu);
    }
    Send(kFilterPopup, sys::kComboSetCurSel, static_cast<sys::WParam>(gDialog.record.filter));
    sys::SetDialogItemText(dialog, kAppendButton, GetIndexedString(kWordsList, kWordAppend).c_str());
    RefillList(-1);
    PlaceDialogAsRemembered(dialog, kDashesStripesTemplate);
    sys::SetWindowTimer(dialog, kCaptionTimer, kCaptionPeriod);
}

}  // namespace

intptr_t DashesStripesDialog(sys::WindowHandle dialog, std::uint32_t message, sys::WParam wParam, sys::LParam lParam) {
    switch (message) {
        case sys::kMessageInitDialog: OpenDialog(dialog); return 1;
        case sys::kMessageTimer:
            if (wParam == kCaptionTimer && sys::GetActiveWindow() == dialog) UpdateAppendCaption();
            return 1;
        case sys::kMessageMeasureItem:
            static_cast<sys::MeasureItemRecord*>(reinterpret_cast<void*>(lParam))->itemHeight = kFrameStyleCellHeight;
            return 1;
        case sys::kMessageDrawItem:
            DrawStyleRow(*static_cast<sys::DrawItemRecord*>(reinterpret_cast<void*>(lParam)));
            return 1;
        case sys::kMessageCommand: {
            const std::int32_t id = sys::LowWord(wParam);
            const std::uint32_t note = sys::HighWord(wParam);
            switch (id) {
                case kStyleList:
                    if (note == kListSelectionChanged) UpdateButtons();
                    if (note == kListDoubleClicked && !ModifierKeyHeld() &&
                        sys::IsWindowEnabled(sys::GetDialogItem(dialog, kEditButton)))
                        EditStyle(kEditButton, 0);
                    return 1;
                case kFilterPopup:
                    if (note == sys::kComboSelChange) {
                        const auto row = static_cast<std::int16_t>(Send(kFilterPopup, sys::kComboGetCurSel));
                        gDialog.record.filter = gLastFilter = std::clamp<std::int16_t>(row, 0, kShowDashesNotUsed);
                        const std::vector<std::int32_t> selected = SelectedIndexes();
                        RefillList(selected.empty() ? -1 : selected[0]);
                    }
                    return 1;
                case kNewButton: ChooseNew(); return 1;
                case kEditButton: EditStyle(kEditButton, 0); return 1;
                case kDuplicateButton: EditStyle(kDuplicateButton, 0); return 1;
                case kDeleteButton: DeleteStyles(); return 1;
                case kAppendButton: AppendOrCompare(); return 1;
                case kSaveButton:
                    SaveDashDialog(&gDialog.record);
                    sys::KillWindowTimer(dialog, kCaptionTimer);
                    RememberDialogPlace(dialog, kDashesStripesTemplate);
                    sys::EndDialog(dialog, sys::kIdOk);
                    return 1;
                case sys::kIdCancel:
                    sys::KillWindowTimer(dialog, kCaptionTimer);
                    RememberDialogPlace(dialog, kDashesStripesTemplate);
                    sys::EndDialog(dialog, sys::kIdCancel);
                    return 1;
                default: return 0;
            }
        }
        default: return 0;
    }
}

bool RunDashesStripesDialog() {
    if (!OpenDashDialogRecord(&gDialog.record)) return false;
    const intptr_t answer = RunModalDialog(0, 0, DashesStripesDialog, kDashesStripesTemplate, 0);
    CloseDashDialogRecord(&gDialog.record);
    gDialog.window = 0;
    return answer == sys::kIdOk;
}

namespace {
void DashesStripesCommand(std::uint16_t, CommandOutcome*) { RunDashesStripesDialog(); }
}  // namespace

void InstallDashStripeCommands() {
    RegisterCommandHandler(kCommandDashesStripes, kCommandDashesStripes, &DashesStripesCommand, false, true);
}
