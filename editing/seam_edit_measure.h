// Least versions of services the Measurements palette calls whose owners
// are not built yet: the ruler's page conversion and the redraw of a
// changed item. Their owners replace them under the same names.
#pragma once

#include "model/item.h"
#include "platform/fixed.h"

// Turns a pasteboard position into one on the page that holds it: the first
// page's position comes off, then whole page widths while h is at least one.
void PasteboardToPagePoint(Fixed* h, Fixed* v);
// Redraws an item after its geometry or attributes changed, with the text
// that runs around it; kind 3 when it moved, 2 resized, 0 or 16 otherwise.
void RedrawChangedItem(ItemRecord* item, std::int16_t changeKind);
