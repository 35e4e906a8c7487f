// The least of the item-editing services that the document model needs
// until the editing subsystem provides them: the kept copies of the current
// item in the clipboard document's spreads (spread 1 the clipboard, 5 the
// undo copy of a deletion, 6 a scratch copy).
#pragma once

#include <cstdint>

#include "model/item.h"

// Deletes the items of that spread of that document, copies the current
// item there and moves the copy's bounds to (0, 0); false when the copy
// check refuses the item or the copy cannot be made.
bool CopyCurrentItemToScratchSpread(std::int16_t slot, std::int16_t spreadIndex);
// The copy kept in that spread (its front item), or nullptr.
ItemRecord* GetScratchSpreadItem(std::int16_t slot, std::int16_t spreadIndex);
