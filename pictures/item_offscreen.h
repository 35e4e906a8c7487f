// Items drawn into an offscreen image: the picture of page items that
// follows the mouse or previews a box's content, drawn once and copied from
// then on. Called by the editing tracks.
#pragma once

#include <cstdint>

#include "model/item.h"
#include "platform/fixed.h"
#include "platform/offscreen.h"

// Which items of a rendering are drawn: 0 leaves the item out.
using RenderItemFilter = std::uint8_t (*)(ItemRecord* item);

// Draws the item (a group with its members) into a new offscreen buffer
// placed at the item's window position, or at the window rectangle when
// one is given, at the view scale (0 the document's); the area, when given,
// limits what is drawn (window pixels). Items marked as dragged are left
// out. The drawing procedures (none: the defaults) are the offscreen port's
// while it draws; the filter is offered every item first (0: the filter drew
// it or leaves it out). The options are the renderer's. The buffer, or
// kNoHandle when it cannot be made.
Handle RenderItemsOffscreen(ItemRecord* item, const ShortRect* area, Fixed viewScale, const ShortRect* windowRect,
                            std::uint32_t options, PixelFormat format, const void* drawingProcs,
                            RenderItemFilter filter);
