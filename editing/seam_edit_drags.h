// Least versions of what the item drag needs from neighbouring editing
// work that is not in place yet: the item image shared with the Rotation
// tool and the paste of items from
// another document. Each
// keeps the name and the arguments its owner will give it, so that the
// owner's version replaces it without touching the callers.
#pragma once

#include <cstdint>

#include "model/item.h"
#include "platform/memory.h"

// The program-wide item image (an offscreen buffer): the Rotation tool's
// image of the item it turns and the drag's image of the items it moves.
// 0 none; 1 while it is being rendered.
extern Handle FeedbackImage;
// Set while the item image is rendered.
extern bool ItemImageRendering;

// Copies the item (with its members) of the source document into the
// current one and selects it; with PasteAtDropPoint set (cleared after each
// paste) the copy's bounds take their top-left corner one point in from
// PasteDropPoint. The copy goes in front of the current item, which the
// caller sets to a spread of the current document.
extern bool PasteAtDropPoint;
extern FixedPoint PasteDropPoint;
void PasteItemsFromSpread(std::int16_t sourceSlot, std::int16_t spreadIndex, ItemRecord* item);
