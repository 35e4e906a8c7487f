#include "model/item_list.h"

#include <algorithm>
#include <vector>
#include "model/document.h"
#include "model/group.h"
#include "model/item_caches.h"
#include "model/spread.h"

namespace {

ItemRecord* Next(const ItemRecord* item) { return item ? ItemAt(item->next) : nullptr; }

SpreadRecord* SpreadOf(const ItemRecord* item) { return item ? SpreadAt(item->spread) : nullptr; }

// The item whose next is `item`, the spread record itself when `item` is the
// spread's first, nullptr when it is not in its spread's list.
ItemRecord* RawPredecessor(ItemRecord* item) {
    SpreadRecord* spread = SpreadOf(item);
    if (!spread) return nullptr;
    const ItemRef target = RefOf(item);
    ItemRecord* cursor = spread;
    while (cursor) {
        if (cursor->next == target) return cursor;
        cursor = Next(cursor);
    }
    return nullptr;
}

ItemRecord* AnchorOwnerOf(ItemRecord* item) {
    if (!item || item->anchorId == 0) return item;
    // Walk forward: each text box closes the run of anchored items before it.
    int depth = 1;
    for (ItemRecord* cursor = Next(item); cursor; cursor = Next(cursor)) {
        if (TextBoxRecord* box = AsTextBox(cursor)) depth -= box->anchoredCount;
        if (depth <= 0) return cursor;
        if (cursor->anchorId != 0) depth++;
    }
    return nullptr;
}

Fixed EffectiveAngleOf(ItemRecord* item) {
    std::int64_t angle = item->angle;
    for (ItemRecord* cursor = item; cursor->anchorId != 0;) {
        ItemRecord* owner = AnchorOwnerOf(cursor);
        if (!owner || owner == cursor) break;
        angle += owner->angle;
        cursor = owner;
    }
    const std::int64_t full = 360LL << 16;
    angle %= full;
    if (angle < 0) angle += full;
    return static_cast<Fixed>(angle);
}

void MoveGroupToSpread(GroupRecord* group, ItemRecord* after);

// Unlinks a group from its spread's group list.
void UnlinkGroup(GroupRecord* group) {
    SpreadRecord* spread = SpreadOf(group);
    if (!spread) return;
    const ItemRef target = RefOf(group);
    if (spread->firstGroup == target) {
        spread->firstGroup = group->next;
    } else {
        for (ItemRecord* cursor = ItemAt(spread->firstGroup); cursor; cursor = ItemAt(cursor->next)) {
            if (cursor->next == target) {
                cursor->next = group->next;
                break;
            }
        }
    }
    group->next = kNoItem;
}

void MoveGroupToSpread(GroupRecord* group, ItemRecord* after) {
    SpreadRecord* from = SpreadOf(group);
    SpreadRecord* to = SpreadOf(after);
    if (!to) return;
    if (from) UnlinkGroup(group);
    group->next = to->firstGroup;
    to->firstGroup = RefOf(group);
    group->spread = RefOf(to);
    // It stands in a group list now: disposing of it must take it out again.
    group->flags &= static_cast<std::uint16_t>(~kItemFlagUnlinked);
    if (group->group != kNoItem || !from) return;
    // Members at any depth follow, walked from the back so that their order holds.
    std::vector<ItemRecord*> members;
    for (ItemRecord* cursor = GetNextItem(from, true); cursor; cursor = GetNextItem(cursor, true)) {
        if (IsItemInGroup(cursor, group)) members.push_back(cursor);
    }
    for (auto it = members.rbegin(); it != members.rend(); ++it) RelinkItemAfter(*it, after);
    std::vector<GroupRecord*> innerGroups;
    for (ItemRecord* cursor = ItemAt(from->firstGroup); cursor; cursor = ItemAt(cursor->next)) {
        if (cursor != group && IsItemInGroup(cursor, group)) innerGroups.push_back(AsGroup(cursor));
    }
    for (GroupRecord* inner : innerGroups) {
        UnlinkGroup(inner);
        inner->next = to->firstGroup;
        to->firstGroup = RefOf(inner);
        inner->spread = RefOf(to);
    }
}

template <typename Visit>
void WalkContainer(SpreadRecord* spread, ItemRecord* container, Visit visit) {
    if (!container || container == spread || container->kind == kItemSpread) {
        SpreadRecord* head = container ? AsSpread(container) : spread;
        for (ItemRecord* cursor = Next(head); cursor; cursor = Next(cursor)) visit(cursor);
        return;
    }
    if (GroupRecord* group = AsGroup(container)) {
        for (std::int16_t i = 0; i < group->memberCount; i++) {
            ItemRecord* member = GetGroupMember(group, i);
            if (!member) continue;
            if (member->kind == kItemGroup) {
                WalkContainer(spread, member, visit);
            } else {
                visit(member);
            }
        }
        return;
    }
    visit(container);
}

}  // namespace

ItemRecord* GetNextItem(ItemRecord* item, bool skipAnchored) {
    if (!item) return nullptr;
    if (!skipAnchored) return Next(item);
    const int target = item->anchorId != 0 && item->kind != kItemSpread ? 1 : 0;
    int depth = target;
    ItemRecord* result = nullptr;
    ItemRecord* cursor = item;
    do {
        cursor = Next(cursor);
        if (!cursor) break;
        if (TextBoxRecord* box = AsTextBox(cursor)) depth -= box->anchoredCount;
        if (depth == target) result = cursor;
        if (cursor->anchorId != 0) depth++;
    } while (depth > target);
    return result;
}

namespace {

// GetPreviousItem with the raw predecessor given: a text box with anchored
// items steps over them (they stand before it).
template <typename RawPrevious>
ItemRecord* PreviousItemWith(ItemRecord* item, bool skipAnchored, const RawPrevious& rawPrevious) {
    if (!item || item->kind == kItemSpread) return nullptr;
    ItemRecord* start = item;
    if (TextBoxRecord* box = AsTextBox(item); skipAnchored && box && box->anchoredCount > 0) {
        start = rawPrevious(item);
        if (!start || start->kind == kItemSpread) return nullptr;
        for (int i = 1; i < box->anchoredCount && start; i++) start = PreviousItemWith(start, true, rawPrevious);
        if (!start) return nullptr;
    }
    ItemRecord* before = rawPrevious(start);
    return before && before->kind != kItemSpread ? before : nullptr;
}

}  // namespace

ItemRecord* GetPreviousItem(ItemRecord* item, bool skipAnchored) {
    return PreviousItemWith(item, skipAnchored, RawPredecessor);
}

StackingListIndex::StackingListIndex(SpreadRecord* spread) : spread_(spread) {
    for (ItemRecord* cursor = spread ? Next(spread) : nullptr; cursor; cursor = Next(cursor)) {
        positions_.emplace(cursor, items_.size());
        items_.push_back(cursor);
    }
}

ItemRecord* StackingListIndex::RawPrevious(ItemRecord* item) const {
    if (!item || SpreadOf(item) != spread_) return nullptr;
    const auto found = positions_.find(item);
    if (found == positions_.end()) return nullptr;
    return found->second == 0 ? spread_ : items_[found->second - 1];
}

ItemRecord* StackingListIndex::Previous(ItemRecord* item, bool skipAnchored) const {
    return PreviousItemWith(item, skipAnchored, [this](ItemRecord* x) { return RawPrevious(x); });
}

ItemRecord* GetSpreadFirstItem(std::int16_t spreadIndex, bool skipAnchored) {
    return GetNextItem(GetSpreadByIndex(spreadIndex), skipAnchored);
}

ItemRecord* GetSpreadFirstObject(std::int16_t spreadIndex) {
    SpreadRecord* spread = GetSpreadByIndex(spreadIndex);
    if (!spread) return nullptr;
    if (ItemRecord* group = ItemAt(spread->firstGroup)) return GetOutermostGroup(group);
    return GetNextItem(spread, true);
}

ItemRecord* GetSpreadLastItem(SpreadRecord* spread, std::int16_t spreadIndex) {
    if (!spread) spread = GetSpreadByIndex(spreadIndex);
    if (!spread) return nullptr;
    ItemRecord* last = nullptr;
    for (ItemRecord* cursor = Next(spread); cursor; cursor = Next(cursor)) last = cursor;
    return last;
}

ItemRecord* GetOutermostGroup(ItemRecord* item) {
    while (item && item->group != kNoItem) {
        ItemRecord* parent = ItemAt(item->group);
        if (!parent) break;
        item = parent;
    }
    return item;
}

ItemRecord* GetOutermostGroupBelowSelection(ItemRecord* item) {
    if (!item) return nullptr;
    while (GroupRecord* parent = GroupAt(item->group)) {
        if (parent->groupFlags & kGroupTemporary) break;
        item = parent;
    }
    return item;
}

ItemRecord* FindAnchorOwnerBox(ItemRecord* item) { return AnchorOwnerOf(item); }

void RelinkItemAfter(ItemRecord* item, ItemRecord* after) {
    if (!item || !after || item == after) return;
    if (GroupRecord* group = AsGroup(item)) {
        MoveGroupToSpread(group, after);
        return;
    }
    ItemRecord* runFirst = item;
    ItemRecord* runLinkBefore = nullptr;  // the record whose next is runFirst
    TextBoxRecord* oldOwner = nullptr;
    Fixed oldAngle = 0;
    std::uint16_t oldFlips = 0;
    const bool anchored = item->anchorId != 0;
    if (SpreadOf(item) && !(item->flags & kItemFlagUnlinked)) {
        if (anchored) {
            oldOwner = AsTextBox(AnchorOwnerOf(item));
            oldAngle = EffectiveAngleOf(item);
            if (oldOwner) oldFlips = oldOwner->itemFlags & (kItemFlipHorizontal | kItemFlipVertical);
        }
        ItemRecord* previous = GetPreviousItem(item, true);
        runLinkBefore = previous ? previous : SpreadOf(item);
        runFirst = ItemAt(runLinkBefore->next);
        if (!runFirst) return;
        // `after` must not lie inside the run that moves.
        for (ItemRecord* cursor = runFirst;; cursor = Next(cursor)) {
            if (!cursor || cursor == after) return;  // not in its list, or `after` would move with it
            if (cursor == item) break;
        }
        if (TextBoxRecord* box = AsTextBox(item); box && runFirst != item) {
            // A text box takes its anchored run along: the run goes first,
            // the box behind the run's last item.
            ItemRecord* nearest = RawPredecessor(box);
            RelinkAnchoredItems(box, after, false);
            ItemRecord* before = RawPredecessor(box);
            if (!before) return;
            before->next = box->next;
            box->next = nearest->next;
            nearest->next = RefOf(box);
            box->spread = nearest->kind == kItemSpread ? RefOf(nearest) : nearest->spread;
            box->flags &= static_cast<std::uint16_t>(~kItemFlagUnlinked);
            return;
        }
        runLinkBefore->next = item->next;
        if (oldOwner && oldOwner->anchoredCount > 0) oldOwner->anchoredCount--;
    }
    // The owner of an anchored item at its new place: the text box that
    // closes the anchored run it joins.
    TextBoxRecord* newOwner = nullptr;
    if (anchored) {
        newOwner = after->anchorId != 0 && after->kind != kItemSpread ? AsTextBox(AnchorOwnerOf(after))
                                                                      : AsTextBox(GetNextItem(after, true));
    }
    SpreadRecord* target = after->kind == kItemSpread ? AsSpread(after) : SpreadOf(after);
    item->next = after->next;
    after->next = RefOf(runFirst);
    for (ItemRecord* cursor = runFirst;; cursor = Next(cursor)) {
        cursor->spread = RefOf(target);
        if (cursor == item) break;
    }
    item->flags &= static_cast<std::uint16_t>(~kItemFlagUnlinked);
    if (anchored && newOwner) {
        newOwner->anchoredCount++;
        const std::uint16_t flips = newOwner->itemFlags & (kItemFlipHorizontal | kItemFlipVertical);
        if (EffectiveAngleOf(item) != oldAngle || flips != oldFlips) InvalidateItemCaches(item, 0x81FF);
    }
}

void RelinkAnchoredItems(TextBoxRecord* box, ItemRecord* after, bool wholeChain) {
    if (!box || !after) return;
    std::vector<ItemRecord*> moving;  // in stacking order
    std::vector<TextBoxRecord*> boxes;
    for (TextBoxRecord* b = box; b && std::find(boxes.begin(), boxes.end(), b) == boxes.end();
         b = wholeChain ? TextBoxAt(b->nextBox) : nullptr) {
        boxes.push_back(b);
        std::vector<ItemRecord*> run;  // the nearest to the box first
        ItemRecord* cursor = RawPredecessor(b);
        for (int i = 0; i < b->anchoredCount && cursor && cursor->kind != kItemSpread && cursor->anchorId != 0; i++) {
            run.push_back(cursor);
            cursor = RawPredecessor(cursor);
        }
        moving.insert(moving.end(), run.rbegin(), run.rend());
    }
    // `after` would move with them.
    if (std::find(moving.begin(), moving.end(), after) != moving.end()) return;
    const ItemRef spread = after->kind == kItemSpread ? RefOf(after) : after->spread;
    ItemRecord* at = after;
    for (ItemRecord* item : moving) {
        ItemRecord* before = RawPredecessor(item);
        if (!before) continue;
        before->next = item->next;
        item->next = at->next;
        at->next = RefOf(item);
        item->spread = spread;
        at = item;
    }
}

bool UnlinkItem(ItemRecord* item) {
    if (!item) return false;
    if (GroupRecord* group = AsGroup(item)) {
        SpreadRecord* spread = SpreadOf(group);
        if (!spread) return false;
        bool listed = spread->firstGroup == RefOf(group);
        for (ItemRecord* cursor = ItemAt(spread->firstGroup); cursor && !listed; cursor = ItemAt(cursor->next)) {
            listed = cursor->next == RefOf(group);
        }
        if (listed) UnlinkGroup(group);
        return listed;
    }
    ItemRecord* before = RawPredecessor(item);
    if (!before) return false;
    before->next = item->next;
    item->next = kNoItem;
    return true;
}

void ConstrainItemInBox(ItemRecord* item, ItemRecord* box) {
    if (!item || !box) return;
    ItemRecord* savedCurrent = CurrentItem;
    GroupRecord* existing = GroupAt(box->group);
    if (existing && (existing->groupFlags & kGroupConstrained) && GetGroupMember(existing, 0) == box) {
        SetCurrentItem(existing);
        AddItemToGroup(item, true);
        SetCurrentItem(savedCurrent);
        return;
    }
    GroupRecord* group = NewGroupItem(SpreadOf(box));
    if (!group) return;
    if (existing) {
        SetCurrentItem(existing);
        AddItemToGroup(group, false);
        RemoveItemFromGroup(box, false);
        SetCurrentItem(group);
    }
    AddItemToGroup(box, false);
    AddItemToGroup(item, false);
    group->groupFlags = static_cast<std::uint16_t>((group->groupFlags & ~kGroupTemporary) | kGroupConstrained);
    UpdateGroupGeometry(group);
    SetCurrentItem(savedCurrent);
}

std::int32_t NumberChainBoxes(SpreadRecord* spread, ItemRecord* container, std::int32_t firstNumber) {
    std::int32_t number = firstNumber;
    WalkContainer(spread, container, [&](ItemRecord* item) {
        TextBoxRecord* box = AsTextBox(item);
        if (box && box->previousBox != kNoItem) box->contentReference = number++;
    });
    return number;
}

void ChainLinksToNumbers(SpreadRecord* spread, ItemRecord* container) {
    WalkContainer(spread, container, [&](ItemRecord* item) {
        TextBoxRecord* box = AsTextBox(item);
        if (!box || box->previousBox != kNoItem || box->nextBox == kNoItem) return;
        for (TextBoxRecord* cursor = box; cursor && cursor->nextBox != kNoItem;) {
            TextBoxRecord* next = TextBoxAt(cursor->nextBox);
            if (!next) {
                cursor->nextBox = kNoItem;
                break;
            }
            cursor->nextBox = static_cast<ItemRef>(next->contentReference);
            cursor = next;
        }
    });
}

TextBoxRecord* FindChainBoxByNumber(ItemRecord* container, std::int32_t number) {
    if (!container || number <= 0) return nullptr;
    TextBoxRecord* found = nullptr;
    auto matches = [&](ItemRecord* item) {
        TextBoxRecord* box = AsTextBox(item);
        return box && box->previousBox != kNoItem && box->contentReference == number;
    };
    if (SpreadRecord* spread = AsSpread(container)) {
        for (ItemRecord* cursor = Next(spread); cursor && !found; cursor = Next(cursor)) {
            if (matches(cursor)) found = AsTextBox(cursor);
        }
        for (ItemRecord* g = ItemAt(spread->firstGroup); g && !found; g = ItemAt(g->next)) {
            found = FindChainBoxByNumber(g, number);
        }
        return found;
    }
    if (GroupRecord* group = AsGroup(container)) {
        for (std::int16_t i = 0; i < group->memberCount && !found; i++) {
            ItemRecord* member = GetGroupMember(group, i);
            if (matches(member)) found = AsTextBox(member);
            else if (member && member->kind == kItemGroup) found = FindChainBoxByNumber(member, number);
        }
        return found;
    }
    return matches(container) ? AsTextBox(container) : nullptr;
}

TextBoxRecord* FindNextChainBoxByNumber(TextBoxRecord* box) {
    if (!box || box->nextBox == kNoItem) return nullptr;
    const auto number = static_cast<std::int32_t>(box->nextBox);
    SpreadRecord* own = SpreadOf(box);
    if (TextBoxRecord* found = FindChainBoxByNumber(own, number)) return found;
    for (std::int32_t i = 0; i < CountSpreadListEntries(); i++) {
        SpreadRecord* spread = GetSpreadListEntry(i);
        if (spread == own) continue;
        if (TextBoxRecord* found = FindChainBoxByNumber(spread, number)) return found;
    }
    return nullptr;
}

TextBoxRecord* FindChainStartForStory(Handle story) {
    if (story == kNoHandle) return nullptr;
    for (std::int32_t i = CountSpreadListEntries() - 1; i >= 0; i--) {
        SpreadRecord* spread = GetSpreadListEntry(i);
        for (ItemRecord* cursor = Next(spread); cursor; cursor = Next(cursor)) {
            TextBoxRecord* box = AsTextBox(cursor);
            if (box && box->content == story && box->previousBox == kNoItem) return box;
        }
    }
    return nullptr;
}

void RelinkTextChains(ItemRecord* container, ItemRecord* searchContainer, std::uint16_t pageNumber) {
    if (!container) return;
    std::vector<TextBoxRecord*> index;
    if (!searchContainer) {
        for (std::int16_t s = 1; s <= CountViewSpreads(); s++) {
            for (ItemRecord* cursor = Next(GetSpreadByIndex(s)); cursor; cursor = Next(cursor)) {
                TextBoxRecord* box = AsTextBox(cursor);
                if (!box || box->previousBox == kNoItem || box->contentReference <= 0) continue;
                const auto number = static_cast<std::size_t>(box->contentReference);
                if (number >= index.size()) index.resize(number + 1, nullptr);
                index[number] = box;
            }
        }
    } else if (searchContainer->group != kNoItem) {
        searchContainer = GetOutermostGroup(searchContainer);
    }
    SpreadRecord* spread = container->kind == kItemSpread ? AsSpread(container) : SpreadOf(container);
    std::vector<TextBoxRecord*> starts;
    WalkContainer(spread, container, [&](ItemRecord* item) {
        TextBoxRecord* box = AsTextBox(item);
        if (box && box->previousBox == kNoItem && box->nextBox != kNoItem) starts.push_back(box);
    });
    for (TextBoxRecord* start : starts) {
        TextBoxRecord* cursor = start;
        while (cursor->nextBox != kNoItem) {
            const auto number = static_cast<std::int32_t>(cursor->nextBox);
            TextBoxRecord* next = nullptr;
            if (!searchContainer) {
                if (number > 0 && static_cast<std::size_t>(number) < index.size()) next = index[number];
            } else {
                next = FindChainBoxByNumber(searchContainer, number);
            }
            if (next && pageNumber != 65535) {
                PageLocation location;
                LocateItemPage(&location, next, true);
                if (location.pageNumber != pageNumber) next = nullptr;
            }
            if (!next) {
                // The rest of the chain stays unlinked.
                cursor->nextBox = kNoItem;
                break;
            }
            cursor->nextBox = RefOf(next);
            next->previousBox = RefOf(cursor);
            next->content = start->content;
            next->contentReference = 0;
            cursor = next;
        }
    }
}
