#include "model/group.h"

#include "geometry/model_services_geometry.h"
#include "model/document.h"
#include "model/spread.h"
#include "model/spread_layout.h"

namespace {

ItemRef* MemberTable(GroupRecord* group) { return DerefHandleAs<ItemRef>(group->content); }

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
    if (update) UpdateGroupGeometry(group);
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
