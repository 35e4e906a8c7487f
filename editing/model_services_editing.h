// The least of the item-editing services that the document model needs
// until the editing subsystem provides them: the kept copies of the current
// item in the clipboard document's spreads (spread 1 the clipboard, 5 the
// undo copy of a deletion, 6 a scratch copy), and the scaling of a box's
// content with the box.
#pragma once

#include <cstdint>

#include "model/item.h"

// Deletes the items of that spread of that document, copies the current
// item there and moves the copy's bounds to (0, 0); false when the copy
// check refuses the item or the copy cannot be made.
bool CopyCurrentItemToScratchSpread(std::int16_t slot, std::int16_t spreadIndex);
// The copy kept in that spread (its front item), or nullptr.
ItemRecord* GetScratchSpreadItem(std::int16_t slot, std::int16_t spreadIndex);

// Scaling a box with its content: a copy of the content's settings (the
// sizes of a text box's text; kNoHandle for an item without content to
// scale), taken before the box changes, and the content scaled from that
// copy by numerator / denominator (text sizes kept within 2 to 720 pt).
Handle CopyItemContentSettings(ItemRecord* item);
void ScaleItemContentSettings(ItemRecord* item, Handle copy, Fixed numerator, Fixed denominator);
void DisposeItemContentSettings(Handle copy);
