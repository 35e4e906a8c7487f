#include "model/item_transfer.h"

#include <map>
#include <vector>

#include "model/document.h"
#include "model/document_slots.h"
#include "model/group.h"
#include "model/item_list.h"
#include "model/item_operations.h"
#include "model/master_links.h"
#include "model/page_operations.h"
#include "model/scratch_file.h"
#include "model/story_copy_hooks.h"
#include "text/story.h"

namespace {

ItemTransferHooks gTransferHooks{};

ItemRecord* CopyGroup(std::int16_t sourceSlot, GroupRecord* root, std::int16_t targetSlot, SpreadRecord* spread,
                      ItemRecord* after) {
    SpreadRecord* source = SpreadAt(root->spread);
    std::map<ItemRecord*, ItemRecord*> copies;
    std::vector<ItemRecord*> made;
    std::vector<ItemRecord*> groups;
    for (ItemRecord* g = ItemAt(source->firstGroup); g; g = ItemAt(g->next)) {
        if (g == root || IsItemInGroup(g, root)) groups.push_back(g);
    }
    for (ItemRecord* group : groups) {
        ItemRecord* copy = nullptr;
        if (DuplicateItemRecord(sourceSlot, targetSlot, group, &copy) != 0) {
            DiscardItemCopies(made);
            return nullptr;
        }
        copy->spread = RefOf(spread);
        RelinkItemAfter(copy, spread);
        made.push_back(copy);
        copies[group] = copy;
    }
    ItemRecord* behind = after;
    for (ItemRecord* item = ItemAt(source->next); item; item = ItemAt(item->next)) {
        if (!IsItemInGroup(item, root) || item->anchorId != 0) continue;
        ItemRecord* copy = nullptr;
        if (DuplicateItemRecord(sourceSlot, targetSlot, item, &copy) != 0) {
            DiscardItemCopies(made);
            return nullptr;
        }
        copy->spread = RefOf(spread);
        RelinkItemAfter(copy, behind);
        behind = copy;
        made.push_back(copy);
        copies[item] = copy;
    }
    // Members in their sources' order: a constrained group's box stays member 0.
    for (ItemRecord* group : groups) {
        GroupRecord* from = AsGroup(group);
        ItemRecord* saved = CurrentItem;
        SetCurrentItem(copies[group]);
        for (std::int16_t i = 0; i < from->memberCount; i++) {
            auto found = copies.find(GetGroupMember(from, i));
            if (found != copies.end()) AddItemToGroup(found->second, false);
        }
        SetCurrentItem(saved);
    }
    LinkCopiesAsTheirSources(copies, targetSlot);
    // The items anchored in a chain's text travel with the copy of its first box.
    for (const auto& [item, copy] : copies) {
        if (AsTextBox(item) && AsTextBox(item)->anchoredCount > 0) CopyAnchoredItemsInto(AsTextBox(copy), AsTextBox(item));
    }
    for (ItemRecord* group : groups) UpdateGroupGeometry(AsGroup(copies[group]));
    return copies[root];
}

}  // namespace

ItemRecord* CopyItemToDocument(std::int16_t sourceSlot, ItemRecord* item, std::int16_t targetSlot, ItemRecord* target) {
    if (!item || !target) return nullptr;
    const std::int16_t savedSlot = CurrentDocumentSlot;
    SetCurrentDocument(static_cast<std::int16_t>(sourceSlot | 0x100));
    const bool group = item->kind == kItemGroup;
    if (!CheckScratchSpace(EstimateItemDataSize(item, true, group, group))) {
        SetCurrentDocument(savedSlot);
        return nullptr;
    }
    SpreadRecord* spread = target->kind == kItemSpread ? AsSpread(target) : SpreadAt(target->spread);
    ItemRecord* copy = nullptr;
    if (group) {
        copy = CopyGroup(sourceSlot, AsGroup(item), targetSlot, spread, target);
    } else {
        TextBoxRecord* box = AsTextBox(item);
        // A box copied out of a chain stands alone: its links and anchored
        // items are held off while its record is copied.
        ItemRef previous = kNoItem, next = kNoItem;
        std::uint16_t anchored = 0;
        Handle shared = kNoHandle;
        std::int32_t offset = 0;
        if (box) {
            previous = box->previousBox;
            next = box->nextBox;
            anchored = box->anchoredCount;
            offset = box->firstCharOffset;
            shared = box->content;
            box->previousBox = box->nextBox = kNoItem;
            box->anchoredCount = 0;
        }
        const std::int16_t error = DuplicateItemRecord(sourceSlot, targetSlot, item, &copy);
        if (box) {
            box->previousBox = previous;
            box->nextBox = next;
            box->anchoredCount = anchored;
        }
        if (error == 0) {
            copy->spread = RefOf(spread);
            RelinkItemAfter(copy, target);
            TextBoxRecord* copyBox = AsTextBox(copy);
            if (copyBox && previous == kNoItem && anchored > 0) {
                // Its text comes again with copies of the items anchored in it.
                GetStoryCopyHooks().copyStoryIntoBox(sourceSlot, box, targetSlot, copyBox);
            }
            if (copyBox && previous != kNoItem && offset > 0) {
                // Its story starts where its part of the text did.
                SetCurrentDocument(static_cast<std::int16_t>(targetSlot | 0x100));
                DeleteStoryRange(copyBox->content, 0, offset);
                copyBox->firstCharOffset = 0;
            }
            (void)shared;
        } else {
            copy = nullptr;
        }
    }
    SetCurrentDocument(savedSlot);
    return copy;
}

void SetItemTransferHooks(const ItemTransferHooks& hooks) { gTransferHooks = hooks; }

ItemRecord* TransferItemThroughHooks(std::int16_t sourceSlot, ItemRecord* item, std::int16_t targetSlot,
                                     ItemRecord* insertAfter, bool withDefaults, bool keepChain, bool textAlone) {
    if (!gTransferHooks.transferItemToDocument) return nullptr;
    TextBoxRecord* box = textAlone ? AsTextBox(item) : nullptr;
    const std::uint16_t anchored = box ? box->anchoredCount : 0;
    if (box) box->anchoredCount = 0;
    ItemRecord* copy =
        gTransferHooks.transferItemToDocument(sourceSlot, item, targetSlot, insertAfter, withDefaults, keepChain);
    if (box) box->anchoredCount = anchored;
    return copy;
}
