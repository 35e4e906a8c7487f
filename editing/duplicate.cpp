#include "editing/duplicate.h"

#include <cstdlib>

#include "callbacks/callback_registry.h"
#include "editing/item_redraw.h"
#include "editing/step_repeat_dialog.h"
#include "editing/track_record.h"
#include "editing/undo_state.h"
#include "model/document.h"
#include "model/group.h"
#include "model/item_invalidation.h"
#include "model/item_list.h"
#include "model/item_placement.h"
#include "model/item_rewrap.h"
#include "model/item_transfer.h"
#include "model/master_links.h"
#include "model/model_strings.h"
#include "model/page_operations.h"
#include "model/scratch_file.h"
#include "model/undo_recording.h"
#include "system/window/window.h"
#include "text/reflow.h"
#include "text/undo_record.h"
#include "ui/busy_cursor.h"
#include "ui/command_handlers.h"
#include "ui/document_windows.h"
#include "ui/pending_error.h"

FixedPoint DuplicateOffsets{IntToFixed(18), IntToFixed(18)};
std::int16_t DuplicateRepeatCount = 0;
std::int16_t DuplicateCopyCount = 0;

namespace {

// What modules get with callbacks 122, 123, 136 and 171.
struct DuplicateCallbackRecord {
    std::int32_t callback;
    std::int32_t result;
    ItemRecord* item;
    std::int16_t count;
    std::uint8_t handled;
    std::uint8_t spare;
    Fixed horizontal;
    Fixed vertical;
};

bool OfferToModules(std::int16_t callback, ItemRecord* item, std::int16_t count) {
    DuplicateCallbackRecord record{callback, 0, item, count, 0, 0, DuplicateOffsets.h, DuplicateOffsets.v};
    DispatchModuleCallback(kTargetEveryone, callback, &record);
    return record.handled != 0;
}

// The item in front of the duplicated item (of a group: of its front-most
// member), items anchored in text passed over; the spread when none.
ItemRecord* InsertionPoint(ItemRecord* item) {
    ItemRecord* front = item;
    if (GroupRecord* group = AsGroup(item)) {
        // The front-most member is the one nearest the head of the list.
        SpreadRecord* spread = SpreadAt(item->spread);
        for (ItemRecord* at = spread ? GetNextItem(spread, false) : nullptr; at; at = GetNextItem(at, false)) {
            if (IsItemInGroup(at, group)) {
                front = at;
                break;
            }
        }
        if (front == item) return spread;
    }
    ItemRecord* before = GetPreviousItem(front, true);
    while (before && before->kind != kItemSpread && before->anchorId != 0) before = GetPreviousItem(before, true);
    return before ? before : SpreadAt(item->spread);
}

// Whether the item, moved by the offsets times the count, may stand there.
bool PlacementAllows(ItemRecord* item, std::int16_t count) {
    return CheckMovedCopyPlacement(item, DuplicateOffsets.h * count, DuplicateOffsets.v * count) == 0;
}

void DuplicateCommand(std::uint16_t command, CommandOutcome*) {
    ItemRecord* item = CurrentItem;
    if (!item) return;
    // The check reports its own refusal (45).
    if (!CheckGroupLinksCopyable(item, item)) return;
    if (command == kCommandDuplicate) {
        DuplicateSelectedItems(item, 0);
        return;
    }
    RunStepAndRepeatDialog();
}

}  // namespace

ItemRecord* MakeRepeatedCopies(ItemRecord* item, std::int16_t count) {
    const std::int16_t slot = CurrentDocumentSlot;
    ItemRecord* after = InsertionPoint(item);
    ItemRecord* source = item;
    ItemRecord* last = nullptr;
    GroupRecord* constraining = nullptr;
    if (ItemRecord* parent = ItemAt(item->group); parent && (AsGroup(parent)->groupFlags & kGroupConstrained))
        constraining = AsGroup(parent);
    for (std::int16_t round = 0; round < count; ++round) {
        ItemRecord* copy = CopyItemToDocument(slot, source, slot, after);
        if (!copy) break;
        copy->anchorId = 0;
        MoveItemWithGroup(copy, DuplicateOffsets.h, DuplicateOffsets.v, true);
        ClearMasterItemLink(copy);
        copy->group = kNoItem;
        InvalidateItemAndWrap(copy, nullptr, false);
        InvalidateItem(copy, 0, false);
        if (constraining) {
            if (ItemRecord* box = GetGroupMember(constraining, 0)) ConstrainItemInBox(copy, box);
        }
        // Only the last copy of a selection stays a selection.
        if (source != item) {
            if (GroupRecord* group = AsGroup(source); group && (group->groupFlags & kGroupTemporary))
                DissolveGroup(group);
        }
        source = copy;
        last = copy;
    }
    return last;
}

void DuplicateSelectedItems(ItemRecord* item, std::int16_t count) {
    if (!item || !CurrentDocument) return;
    // A member bound to its group (a table grid's cell) is duplicated as its group.
    const bool member = (item->itemFlags & kItemTableFlag) != 0 && item->group != kNoItem && item->kind != kItemGroup;
    if (member) {
        OfferToModules(kCallbackDuplicateMember, item, count);
        if (ItemRecord* group = ItemAt(item->group)) item = group;
    }
    if (OfferToModules(kCallbackDuplicate, item, count)) return;
    if (item->kind == kItemModule && OfferToModules(kCallbackDuplicateModuleItem, item, count)) return;
    if (!CheckGroupLinksCopyable(item, item)) return;
    if (count == 0) {
        if (!PlacementAllows(item, 1)) {
            AlertErrorCode(kMessageDuplicateOffsets);
            return;
        }
        count = 1;
    }
    const bool group = item->kind == kItemGroup;
    const std::int32_t bytes = EstimateItemDataSize(item, true, group, !group);
    if (!CheckScratchSpace(static_cast<std::int32_t>(static_cast<std::int64_t>(bytes) * count))) {
        AlertErrorCode(TakeTextStorageError());
        return;
    }
    SetCursorById(-1);
    PrepareUndo(group ? kUndoNothing : kUndoDuplication);
    DuplicateRepeatCount = count;
    DuplicateCopyCount = count;
    if (!group) UndoState.copyCount = count;
    ItemRecord* last = MakeRepeatedCopies(item, count);
    if (CurrentItem && CurrentItem->anchorId != 0) SetCurrentItem(nullptr);
    ReflowChangedText(0);
    MarkDocumentModified();
    if (const sys::WindowHandle window = GetDocumentWindowHandle(CurrentDocumentSlot)) sys::UpdateWindow(window);
    if (!last) return;
    if (member) OfferToModules(kCallbackDuplicatedMember, last, count);
    else SetCurrentItem(last);
}

void InstallDuplicateCommands() {
    RegisterCommandHandler(kCommandDuplicate, kCommandDuplicate, &DuplicateCommand, true, true);
    RegisterCommandHandler(kCommandStepAndRepeat, kCommandStepAndRepeat, &DuplicateCommand, false, true);
}

std::uint16_t CheckMovedCopyPlacement(ItemRecord* item, Fixed dh, Fixed dv) {
    ItemRecord* trial = item ? CopyItemRecord(item) : nullptr;
    if (!trial) return kNoTrialCopy;
    MoveItemWithGroup(trial, dh, dv, true);
    PlacementCheck check{};
    BeginPlacementCheck(trial, kPlacementMove, &check, nullptr);
    const std::uint16_t result = CheckItemPlacement(trial, &check, true);
    EndPlacementCheck(&check);
    // A group's trial moved its real members along.
    if (item->kind == kItemGroup) MoveItemWithGroup(trial, -dh, -dv, true);
    DisposeItemCopy();
    return result;
}
