// The stacking commands: Send Backward (517), Send to Back (518), Bring
// Forward (519) and Bring to Front (520) on the current item, and the moves
// of one item they are built from. A table cell stands for its table, a
// constrained group's box for its group, and a group moves its members
// keeping their order.
#pragma once

#include "model/item.h"

// Moves the item (with the items anchored before it) to stand behind
// `after`, repainting it and rewrapping the text whose wrap around it, or
// its own wrap, changes with the move.
void RestackItemAfter(ItemRecord* item, ItemRecord* after);
void BringItemForward(ItemRecord* item);
void SendItemBackward(ItemRecord* item);
void BringItemToFront(ItemRecord* item);
// Just in front of the constraining box of its nearest constrained group,
// or at the tail of the list.
void SendItemToBack(ItemRecord* item);
void BringForwardOrToFront(bool oneStep);
void SendBackwardOrToBack(bool oneStep);
