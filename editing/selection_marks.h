// The selection marks of the current document's selected item: its handles
// or editable path points, the marks of every member of a selection of
// several items, and the dashed outline of a group; the hit test of those
// marks, which decides whether a press grabs a handle; Item > Lock; and the
// upkeep of a selected item anchored in text.
//
// The marks are drawn with the XOR pen: every removal (show 0) pairs with a
// drawing (show 1). Called by the document window's paint, the content
// click, the selection changes and every operation that changes the
// selected item (remove the marks before, draw them again after).
#pragma once

#include <cstdint>

#include "geometry/paths/path_hit_test.h"
#include "model/item.h"

// The patterns of a group's dashed outline: diagonal stripes when the
// group stands near an axis, vertical stripes near a diagonal.
constexpr std::int16_t kGroupOutlinePatternAxis = 104;
constexpr std::int16_t kGroupOutlinePatternDiagonal = 105;
// Which of the two a group at that angle (Fixed degrees) is outlined with.
std::int16_t GroupOutlinePatternForAngle(Fixed angle);

// show 1 draws the marks, 0 removes them (and then deselects the item's
// path points). With a hit record only the mark it names is drawn; for a
// selection of several items, that of the member hit last.
void DrawSelectionMarks(const HandleHitRecord* hit, std::int16_t show);
// Whether the press (the current event's point) is on a mark of the item;
// fills the record. With the Rotation tool a press grabs no handle unless
// Control is held.
bool HitTestSelectionHandles(ItemRecord* item, HandleHitRecord* hit);
// The member of a selection of several items whose handle was hit last.
ItemRecord* GetActiveMember(const GroupRecord* selection);

// Item > Lock (command 513) on the item: a cell of a table grid locks its
// grid. lock is 1 to lock, 0 to unlock.
void ToggleItemLock(ItemRecord* item, std::int16_t lock);
// Locks or unlocks the item with its members; under the Content tool its
// groups are locked while any direct member is.
void SetItemLocked(ItemRecord* item, std::int16_t lock);

// After a change to a current item anchored in text: brings its anchor into
// view (scroll non-zero) and deselects the item when its anchor could not be
// placed (overset text).
void FollowAnchoredItem(std::int16_t scroll);

// The awaiting-placement flag of an anchored item (item flags word): set
// while its anchor's line waits to be composed.
constexpr std::uint16_t kItemAwaitingPlacement = 0x0002;
