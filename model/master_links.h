// The link of an item to the master item it copies, and the flag of master
// items that reach past the left edge of their page.
#pragma once

#include <cstdint>

#include "model/item.h"
#include "platform/fixed.h"
#include "platform/memory.h"

// True when the page (0: the item's own page) exists and its left edge lies
// right of the item's left edge (bounds moved 1 pt left and up first).
bool ItemReachesLeftOfPage(ItemRecord* item, std::uint16_t pageNumber);
// Master items (and any item in master view): flags bit 1 follows
// ItemReachesLeftOfPage; group members likewise.
void UpdateMasterItemEdgeFlag(ItemRecord* item, std::uint16_t pageNumber);
// Clears the master link and flags bit 1 of the item, the items anchored in
// it and its group members.
void ClearMasterItemLink(ItemRecord* item);

// True for page numbers outside 1 to 2000, a page not on the item's
// spread, or an item whose bounds (moved 1 pt left and up) miss the page.
bool IsItemOffPage(ItemRecord* item, std::uint16_t pageNumber);
// The frame width in whole pixels at the view scale.
std::int32_t GetFramePixelWidth(const ItemRecord* item);
// Moves the current item by the distances when the placement check lets
// it stand there; otherwise beeps and changes nothing. true when it moved.
bool NudgeCurrentItem(Fixed dh, Fixed dv);
// The same move of any item (with its group members and anchored items):
// its master link or edge flag follows the page it lands on, the text round
// it rewraps and the move can be undone. Only the current item has its
// selection marks redrawn.
bool MoveItemOnPage(ItemRecord* item, Fixed dh, Fixed dv);
// After a change of an item that was on the page: its outermost group
// loses its master link when the change took it off that page, else its
// master edge flag follows.
void FollowMasterLinkAfterChange(ItemRecord* item, std::uint16_t pageBefore);
// The bytes the pictures and stories of the items need when written out:
// the item (or, with descend, a spread's items or a group's members).
std::int32_t EstimateItemDataSize(ItemRecord* item, bool wholePages, bool descend, bool continuingBoxes);
void OffsetLineEndPoints(ItemRecord* line, Fixed dh, Fixed dv);
// The line's end points mapped to the view.
void GetLineViewRect(const ItemRecord* line, ShortPoint* topLeft, ShortPoint* bottomRight);

// The master-page and item code's lists: two empty handles and no index.
void InitMasterPageLists();
Handle GetMasterPageList(int which);  // 0 or 1
std::int16_t GetMasterPageListIndex();  // -1 none
void FreeMasterPageLists();
