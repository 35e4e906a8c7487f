// Groups: creating them, adding and removing members, their geometry, and
// moving items with their members. Also the current item of the document.
#pragma once

#include <cstdint>

#include "model/item.h"
#include "platform/fixed.h"

// Makes the item current in the current document (nullptr: none).
void SetCurrentItem(ItemRecord* item);

// An empty temporary selection group at the head of the spread's group list,
// made the current item; nullptr when memory is out.
GroupRecord* NewGroupItem(SpreadRecord* spread);
// Appends the item to the current item, which must be a group.
bool AddItemToGroup(ItemRecord* item, bool update);
void RemoveItemFromGroup(ItemRecord* item, bool update);
bool IsItemInGroup(const ItemRecord* item, const ItemRecord* group);
void UpdateGroupGeometry(GroupRecord* group);

// Moves an item's geometry and caches by (dh, dv); a spread moves its pages
// with their vertical guides and, with spreadItems, all its items and groups.
void OffsetItem(ItemRecord* item, Fixed dh, Fixed dv, bool spreadItems);
void MoveItemWithGroup(ItemRecord* item, Fixed dh, Fixed dv, bool withMembers);
