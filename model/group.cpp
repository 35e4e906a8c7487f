#include "model/group.h"

#include <vector>

#include "geometry/model_services_geometry.h"
#include "model/document.h"
#include "model/item_operations.h"
#include "model/master_links.h"
#include "model/spread.h"
#include "model/spread_layout.h"

namespace {

ItemRef* MemberTable(GroupRecord* group) { return DerefHandleAs<ItemRef>(group->content); }

void MoveItemAndMembersFor(ItemRecord* item, Fixed dh);

}  // namespace

void SetCurrentItem(ItemRecord* item) {
    CurrentItem = item;
    if (CurrentDocument) CurrentDocument->currentItem = RefOf(item);
}

GroupRecord* NewGroupItem(SpreadRecord* spread) {
    ItemRecord* record = AllocItemRecord(kItemGroup, true);
    if (!record) return nullptr;
    record->kind = kItemGroup;
    auto* group = AsGroup(record);
    group->content = AllocateHandle(0);
    if (group->content == kNoHandle) {
        FreeItemRecord(group);
        return nullptr;
    }
    group->kind = kItemGroup;
    group->shape = kShapeRectangle;
    group->groupFlags = kGroupTemporary;
    if (CurrentDocument) group->itemNumber = ++CurrentDocument->settings.itemCounter;
    if (spread) {
        group->spread = RefOf(spread);
        group->next = spread->firstGroup;
        spread->firstGroup = RefOf(group);
    }
    SetCurrentItem(group);
    return group;
}

bool AddItemToGroup(ItemRecord* item, bool update) {
    GroupRecord* group = AsGroup(CurrentItem);
    if (!item || !group || item == group) return false;
    const std::int32_t size = (group->memberCount + 1) * static_cast<std::int32_t>(sizeof(ItemRef));
    if (!ResizeHandle(group->content, size)) return false;
    MemberTable(group)[group->memberCount++] = RefOf(item);
    item->group = RefOf(group);
    if (item->flags & kItemFlagLocked) group->flags |= kItemFlagLocked;
    if (update) UpdateGroupGeometry(group);
    return true;
}

void RemoveItemFromGroup(ItemRecord* item, bool update) {
    if (!item) return;
    GroupRecord* group = GroupAt(item->group);
    item->group = kNoItem;
    if (!group) return;
    ItemRef* members = MemberTable(group);
    const ItemRef target = RefOf(item);
    for (std::int16_t i = 0; members && i < group->memberCount; i++) {
        if (members[i] != target) continue;
        for (std::int16_t j = i; j + 1 < group->memberCount; j++) members[j] = members[j + 1];
        group->memberCount--;
        ResizeHandle(group->content, group->memberCount * static_cast<std::int32_t>(sizeof(ItemRef)));
        break;
    }
    if (group->memberCount > 1) {
        bool locked = false;
        for (std::int16_t i = 0; i < group->memberCount; i++) {
            if (ItemRecord* member = GetGroupMember(group, i)) locked = locked || (member->flags & kItemFlagLocked);
        }
        group->flags = static_cast<std::uint16_t>(locked ? group->flags | kItemFlagLocked
                                                         : group->flags & ~kItemFlagLocked);
        if (update) UpdateGroupGeometry(group);
        return;
    }
    if (group->memberCount == 1 && group->group == kNoItem) {
        // A group of one does not survive: its last member stands alone.
        const bool wasCurrent = CurrentItem == group;
        ItemRecord* last = GetGroupMember(group, 0);
        DissolveGroup(group);
        if (wasCurrent) SetCurrentItem(last);
    } else if (group->memberCount == 1) {
        MergeGroupIntoParent(group);
    } else if (group->memberCount == 0 && update) {
        UpdateGroupGeometry(group);
    }
}

void DissolveGroup(GroupRecord* group) {
    if (!group) return;
    for (std::int16_t i = 0; i < group->memberCount; i++) {
        if (ItemRecord* member = GetGroupMember(group, i)) member->group = kNoItem;
    }
    group->memberCount = 0;
    if (GroupRecord* parent = GroupAt(group->group)) {
        // Detach quietly: the parent is being rebuilt by the caller.
        ItemRef* members = MemberTable(parent);
        for (std::int16_t i = 0; members && i < parent->memberCount; i++) {
            if (members[i] != RefOf(group)) continue;
            for (std::int16_t j = i; j + 1 < parent->memberCount; j++) members[j] = members[j + 1];
            parent->memberCount--;
            break;
        }
        group->group = kNoItem;
    }
    if (CurrentItem == group) SetCurrentItem(nullptr);
    DisposeItem(group, true);
}

void DissolveCurrentSelection() {
    GroupRecord* group = AsGroup(CurrentItem);
    if (!group) return;
    SetCurrentItem(nullptr);
    DissolveGroup(group);
}

void MergeGroupIntoParent(GroupRecord* group) {
    GroupRecord* parent = group ? GroupAt(group->group) : nullptr;
    if (!parent) {
        DissolveGroup(group);
        return;
    }
    std::vector<ItemRecord*> moving;
    for (std::int16_t i = 0; i < group->memberCount; i++) {
        if (ItemRecord* member = GetGroupMember(group, i)) moving.push_back(member);
    }
    ItemRecord* saved = CurrentItem;
    SetCurrentItem(parent);
    for (ItemRecord* member : moving) {
        member->group = kNoItem;
        AddItemToGroup(member, false);
    }
    SetCurrentItem(saved == group ? parent : saved);
    group->memberCount = 0;
    DissolveGroup(group);
    UpdateGroupGeometry(parent);
}

ItemRecord* GetConstrainingBox(ItemRecord* item) {
    for (ItemRecord* cursor = item; cursor;) {
        GroupRecord* parent = GroupAt(cursor->group);
        if (!parent) return nullptr;
        if ((parent->groupFlags & kGroupConstrained) && GetGroupMember(parent, 0) != cursor) {
            return GetGroupMember(parent, 0);
        }
        cursor = parent;
    }
    return nullptr;
}

ItemRecord* FindLastDirectMember(GroupRecord* group) {
    SpreadRecord* spread = group ? SpreadAt(group->spread) : nullptr;
    if (!spread) return nullptr;
    ItemRecord* last = nullptr;
    for (ItemRecord* cursor = ItemAt(spread->next); cursor; cursor = ItemAt(cursor->next)) {
        if (cursor->group == RefOf(group)) last = cursor;
    }
    return last;
}

bool CanConstrainGroup(GroupRecord* group) {
    if (!group || (group->groupFlags & kGroupTemporary)) return false;
    ItemRecord* box = FindLastDirectMember(group);
    if (!box || ShapeInMask(box->shape, kLineShapeMask) || box->kind == kItemGroup) return false;
    // No member, at any depth, may stand behind the box.
    for (ItemRecord* cursor = ItemAt(box->next); cursor; cursor = ItemAt(cursor->next)) {
        if (IsItemInGroup(cursor, group)) return false;
    }
    FixedRect inside;
    GetItemShapeRect(box, &inside, false);
    for (std::int16_t i = 0; i < group->memberCount; i++) {
        ItemRecord* member = GetGroupMember(group, i);
        if (!member || member == box) continue;
        FixedRect bounds;
        GetItemBounds(member, &bounds, true, 0);
        if (bounds.left < inside.left || bounds.right > inside.right || bounds.top < inside.top ||
            bounds.bottom > inside.bottom) {
            return false;
        }
    }
    return true;
}

void ToggleGroupConstraint(GroupRecord* group) {
    if (!group) return;
    if (group->groupFlags & kGroupConstrained) {
        group->groupFlags &= static_cast<std::uint16_t>(~kGroupConstrained);
        group->itemFlags &= static_cast<std::uint16_t>(~kItemTableFlag);
    } else {
        ItemRecord* box = FindLastDirectMember(group);
        ItemRef* members = MemberTable(group);
        if (!box || !members) return;
        std::int16_t at = 0;
        while (at < group->memberCount && members[at] != RefOf(box)) at++;
        if (at == group->memberCount) return;
        for (std::int16_t j = at; j > 0; j--) members[j] = members[j - 1];
        members[0] = RefOf(box);
        group->groupFlags |= kGroupConstrained;
        group->itemFlags = static_cast<std::uint16_t>((group->itemFlags & ~kItemTableFlag) |
                                                      (box->itemFlags & kItemTableFlag));
    }
    MarkDocumentChangedNoPrompt();
}

void GroupSelection() {
    GroupRecord* group = AsGroup(CurrentItem);
    if (!group || !(group->groupFlags & kGroupTemporary)) return;
    if (!CurrentDocument->masterView) {
        for (std::int16_t i = 0; i < group->memberCount; i++) ClearMasterItemLink(GetGroupMember(group, i));
    }
    group->groupFlags &= static_cast<std::uint16_t>(~kGroupTemporary);
    MarkDocumentChangedNoPrompt();
}

void UngroupSelection() {
    GroupRecord* group = AsGroup(CurrentItem);
    if (!group || (group->groupFlags & kGroupTemporary)) return;
    SpreadRecord* spread = SpreadAt(group->spread);
    if (!spread) return;
    const Fixed ten = IntToFixed(10);
    const FixedRect edge = spread->geometry.box;
    const Fixed narrowLeft = edge.left + ten;
    const Fixed narrowRight = edge.right - ten;
    bool moved = false;
    for (std::int16_t i = 0; i < group->memberCount; i++) {
        ItemRecord* member = GetGroupMember(group, i);
        if (!member) continue;
        FixedRect bounds;
        GetItemBounds(member, &bounds, true, 0);
        Fixed dh = 0;
        if (bounds.left > narrowRight && bounds.right > edge.right) dh = narrowRight - bounds.left;
        else if (bounds.right < narrowLeft && bounds.left < edge.left) dh = narrowLeft - bounds.right;
        if (dh != 0) {
            MoveItemAndMembersFor(member, dh);
            moved = true;
        }
        if (!CurrentDocument->masterView && member->masterItemNumber != 0) ClearMasterItemLink(member);
    }
    if (moved) UpdateGroupGeometry(group);
    group->groupFlags = static_cast<std::uint16_t>((group->groupFlags & ~kGroupConstrained) | kGroupTemporary);
    group->itemFlags &= static_cast<std::uint16_t>(~kItemTableFlag);
    group->masterItemNumber = 0;
    MarkDocumentChangedNoPrompt();
}

ItemRecord* GetOtherMember(GroupRecord* group, ItemRecord* item) {
    if (!group) return nullptr;
    for (std::int16_t i = 0; i < group->memberCount; i++) {
        if (ItemRecord* member = GetGroupMember(group, i); member && member != item) return member;
    }
    return GetGroupMember(group, 0);
}

bool IsItemInGroup(const ItemRecord* item, const ItemRecord* group) {
    if (!item || !group) return false;
    for (ItemRecord* parent = ItemAt(item->group); parent; parent = ItemAt(parent->group)) {
        if (parent == group) return true;
    }
    return false;
}

void UpdateGroupGeometry(GroupRecord* group) {
    if (!group) return;
    FixedRect bounds{0, 0, 0, 0};
    bool any = false;
    for (std::int16_t i = 0; i < group->memberCount; i++) {
        ItemRecord* member = GetGroupMember(group, i);
        if (!member) continue;
        if (GroupRecord* inner = AsGroup(member)) UpdateGroupGeometry(inner);
        FixedRect memberBounds;
        GetItemBounds(member, &memberBounds, false, 0);
        if (any) {
            UnionFixedRects(bounds, memberBounds, bounds);
        } else {
            bounds = memberBounds;
            any = true;
        }
    }
    group->geometry.box = bounds;
    InvalidateItemCaches(group, 0x0180);
}

void OffsetItem(ItemRecord* item, Fixed dh, Fixed dv, bool spreadItems) {
    if (!item) return;
    SpreadRecord* spread = AsSpread(item);
    if (spread) {
        for (std::int32_t i = 0; i < CountSpreadPages(spread); i++) {
            PageEntry* page = GetPageEntry(spread, i);
            OffsetFixedRect(page->rect, dh, dv);
            OffsetGuideList(page->guides, dh);
        }
    }
    OffsetItemGeometry(item, dh, dv, false);
    InvalidateItemCaches(item, 0x0190);
    if (spread && spreadItems) {
        for (ItemRecord* cursor = ItemAt(spread->next); cursor; cursor = ItemAt(cursor->next)) {
            OffsetItem(cursor, dh, dv, false);
        }
        for (ItemRecord* cursor = ItemAt(spread->firstGroup); cursor; cursor = ItemAt(cursor->next)) {
            OffsetItem(cursor, dh, dv, false);
        }
    }
}

namespace {

// Members move while the group moves as one, so their parents are not
// refitted one member at a time.
void MoveItemAndMembers(ItemRecord* item, Fixed dh, Fixed dv, bool withMembers) {
    if (GroupRecord* group = AsGroup(item); group && withMembers) {
        for (std::int16_t i = 0; i < group->memberCount; i++) {
            if (ItemRecord* member = GetGroupMember(group, i)) MoveItemAndMembers(member, dh, dv, true);
        }
    }
    OffsetItem(item, dh, dv, false);
}

}  // namespace

void MoveItemWithGroup(ItemRecord* item, Fixed dh, Fixed dv, bool withMembers) {
    if (!item) return;
    MoveItemAndMembers(item, dh, dv, withMembers);
    if (GroupRecord* parent = GroupAt(item->group)) UpdateGroupGeometry(parent);
}

namespace {

void MoveItemAndMembersFor(ItemRecord* item, Fixed dh) { MoveItemAndMembers(item, dh, 0, true); }

}  // namespace
