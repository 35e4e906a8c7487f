// Copying one item, or a group with everything inside it, from one open
// document into a spread of another (or the same) document: the clipboard,
// the undo copy of a deletion, dragging between windows and Duplicate use it.
#pragma once

#include <cstdint>

#include "model/item.h"

// target: a spread (the copy goes to its front) or an item of the target
// spread behind which the copy goes. The copy, or nullptr when there was no
// scratch room or memory (nothing is copied then).
ItemRecord* CopyItemToDocument(std::int16_t sourceSlot, ItemRecord* item, std::int16_t targetSlot, ItemRecord* target);
