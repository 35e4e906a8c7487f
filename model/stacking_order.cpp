#include "model/stacking_order.h"

#include <vector>

#include "model/document.h"
#include "model/group.h"
#include "model/item_caches.h"
#include "model/item_invalidation.h"
#include "model/item_list.h"
#include "model/item_regions.h"
#include "model/item_rewrap.h"
#include "model/runaround.h"
#include "model/text_reflow_hooks.h"
#include "model/undo_recording.h"

namespace {

bool IsCell(const ItemRecord* item) { return item && (item->itemFlags & kItemTableFlag) && item->kind != kItemGroup; }

ItemRecord* Before(ItemRecord* item) {
    ItemRecord* previous = GetPreviousItem(item, true);
    return previous ? previous : SpreadAt(item->spread);
}

}  // namespace

void RestackItemAfter(ItemRecord* item, ItemRecord* after) {
    if (!item || !after || after == item) return;
    // Text that ran around the item, and text that now must, wraps anew:
    // every box its area meets, in front of it or behind.
    ShapeRegion area = item->runaroundType != 0 ? MakeRunaroundShape(item, false, 0, kWantPath) : ShapeRegion{};
    InvalidateItem(item, 37, false);
    RelinkItemAfter(item, after);
    if (ShapeRegionKind(area) != kShapeRegionNone) {
        if (!IsShapeRegionEmpty(area)) RewrapTextInRegion(item, &area, false, false);
        DisposeShapeRegion(&area);
    }
    // A text box runs around other items now.
    if (TextBoxRecord* box = AsTextBox(item)) {
        box->wrapAreaFlags[kWrapAreaComputed] = 0;
        DisposeHandleAndClear(&box->wrapAreaPath);
        MarkTextBoxForRecompose(box);
    }
}

namespace {

void Move(ItemRecord* item, ItemRecord* after) { RestackItemAfter(item, after); }

// The target of a command: a cell stands for its table; member 0 of a
// constrained group stands for the group.
ItemRecord* CommandTarget() {
    ItemRecord* item = CurrentItem;
    if (IsCell(item)) item = ItemAt(item->group);
    if (!item) return nullptr;
    GroupRecord* parent = GroupAt(item->group);
    if (item->kind != kItemGroup && parent && (parent->groupFlags & kGroupConstrained) && GetGroupMember(parent, 0) == item) {
        return parent;
    }
    return item;
}

std::vector<ItemRecord*> MembersInOrder(ItemRecord* group) {
    std::vector<ItemRecord*> members;
    SpreadRecord* spread = SpreadAt(group->spread);
    for (ItemRecord* item = GetNextItem(spread, true); item; item = GetNextItem(item, true)) {
        if (IsItemInGroup(item, group)) members.push_back(item);
    }
    return members;
}

}  // namespace

void BringItemForward(ItemRecord* item) {
    if (!item) return;
    ItemRecord* previous = GetPreviousItem(item, true);
    if (!previous) return;
    // In front of the whole run of table cells that ends at the predecessor.
    while (IsCell(previous)) {
        ItemRecord* before = GetPreviousItem(previous, true);
        if (!IsCell(before)) break;
        previous = before;
    }
    Move(item, Before(previous));
}

void SendItemBackward(ItemRecord* item) {
    if (!item) return;
    ItemRecord* next = GetNextItem(item, true);
    if (!next) return;
    if (IsCell(next)) {
        if (GroupRecord* table = GroupAt(next->group)) next = GetGroupMember(table, 0);
    }
    Move(item, next);
}

// A move to the head or the tail of the list repaints the item as the items
// in front now hide it, partly opaque and thin ones included, and has a text
// box composed again round what now stands in front of it.
constexpr std::uint16_t kRestackEndFlags = 1 | 4 | 32 | kClipPartlyOpaqueAsOpaque | kClipThinLines;

void BringItemToFront(ItemRecord* item) {
    if (!item || !GetPreviousItem(item, true)) return;
    // The restacking cannot be taken back: what was recorded before no longer applies.
    PrepareUndo(kUndoNothing);
    InvalidateItem(item, kRestackEndFlags, true);
    RelinkItemAfter(item, SpreadAt(item->spread));
    // The boxes it now covers run around it.
    if (AffectsTextWrap(item)) InvalidateItemAndWrap(item, nullptr, false);
}

void SendItemToBack(ItemRecord* item) {
    if (!item || !GetNextItem(item, true)) return;
    PrepareUndo(kUndoNothing);
    ItemRecord* after = nullptr;
    if (ItemRecord* box = GetConstrainingBox(item)) {
        // A constrained item never goes behind its box.
        after = Before(box);
    } else {
        after = GetSpreadLastItem(SpreadAt(item->spread), 0);
    }
    if (!after || after == item) return;
    // The boxes behind it lose the wrap: taken while they are still behind it.
    if (AffectsTextWrap(item)) InvalidateItemAndWrap(item, nullptr, false);
    RelinkItemAfter(item, after);
    InvalidateItem(item, kRestackEndFlags, true);
}

void BringForwardOrToFront(bool oneStep) {
    ItemRecord* target = CommandTarget();
    if (!target) return;
    if (target->kind != kItemGroup) {
        oneStep ? BringItemForward(target) : BringItemToFront(target);
    } else if (oneStep) {
        for (ItemRecord* member : MembersInOrder(target)) {
            ItemRecord* previous = GetPreviousItem(member, true);
            if (previous && !IsItemInGroup(previous, target)) BringItemForward(member);
        }
    } else {
        std::vector<ItemRecord*> members = MembersInOrder(target);
        for (auto it = members.rbegin(); it != members.rend(); ++it) BringItemToFront(*it);
    }
    RequestTextReflow(0);
    MarkDocumentChangedNoPrompt();
}

void SendBackwardOrToBack(bool oneStep) {
    ItemRecord* target = CommandTarget();
    if (!target) return;
    if (target->kind != kItemGroup) {
        oneStep ? SendItemBackward(target) : SendItemToBack(target);
    } else if (oneStep) {
        std::vector<ItemRecord*> members = MembersInOrder(target);
        for (auto it = members.rbegin(); it != members.rend(); ++it) {
            ItemRecord* next = GetNextItem(*it, true);
            if (next && !IsItemInGroup(next, target)) SendItemBackward(*it);
        }
    } else {
        // Each member goes to the tail, past its group's constraining box.
        for (ItemRecord* member : MembersInOrder(target)) {
            ItemRecord* last = GetSpreadLastItem(SpreadAt(member->spread), 0);
            if (last && last != member) Move(member, last);
        }
    }
    RequestTextReflow(0);
    MarkDocumentChangedNoPrompt();
}
