// Groups: creating them, adding and removing members, dissolving and
// merging them, their geometry, constraint, the Group and Ungroup commands,
// and moving items with their members. Also the current item of the document.
#pragma once

#include <cstdint>

#include "model/item.h"
#include "platform/fixed.h"

// Makes the item current in the current document (nullptr: none), without
// the display side effects of a selection change (those are SelectItem's).
void SetCurrentItem(ItemRecord* item);

// An empty temporary selection group at the head of the spread's group list,
// made the current item; nullptr when memory is out.
GroupRecord* NewGroupItem(SpreadRecord* spread);
// Appends the item to the current item, which must be a group.
bool AddItemToGroup(ItemRecord* item, bool update);
// Removes the item from its group; a group left with one member is
// dissolved (its last member becomes current when the group was).
void RemoveItemFromGroup(ItemRecord* item, bool update);
bool IsItemInGroup(const ItemRecord* item, const ItemRecord* group);
void UpdateGroupGeometry(GroupRecord* group);
// Clears every member's parent and deletes the group item.
void DissolveGroup(GroupRecord* group);
void DissolveCurrentSelection();
// The group's members join its parent group, and the group goes.
void MergeGroupIntoParent(GroupRecord* group);
// Member 0 of the nearest enclosing constrained group of which the item is
// not itself member 0; nullptr when none.
ItemRecord* GetConstrainingBox(ItemRecord* item);
// The rearmost item of the group's spread whose parent is the group.
ItemRecord* FindLastDirectMember(GroupRecord* group);
bool CanConstrainGroup(GroupRecord* group);
void ToggleGroupConstraint(GroupRecord* group);
// Item > Group and Item > Ungroup on the current item.
void GroupSelection();
void UngroupSelection();
ItemRecord* GetOtherMember(GroupRecord* group, ItemRecord* item);
// Refills the group's member list from its spread's stacking order: the
// rearmost member first (so a constrained group's box stays member 0), a
// member group where its front-most item stands. Copies of tables use it,
// whose cell order is their stacking order. false when memory is out (the
// list is then as it was).
bool RebuildGroupMembers(GroupRecord* group);

// Moves an item's geometry and caches by (dh, dv); a spread moves its pages
// with their vertical guides and, with spreadItems, all its items and groups.
void OffsetItem(ItemRecord* item, Fixed dh, Fixed dv, bool spreadItems);
void MoveItemWithGroup(ItemRecord* item, Fixed dh, Fixed dv, bool withMembers);
// Moves the items anchored in a text box's story (they sit just before the
// box in the item list) by (dh, dv), and theirs in turn.
void MoveAllAnchoredItemsBy(TextBoxRecord* box, Fixed dh, Fixed dv);
