// Moving the selected items with the mouse: the wait that decides whether a
// press becomes a drag (and, held long enough, switches the coming drag to
// an image of the items or to Live Refresh), the drag itself with its
// feedback, snapping, the Shift constraint, auto-scroll, the placement
// bounds and the drop, and the mark that keeps a dragged item out of the
// page drawing.
//
// Called by the document window's content click and the selection by
// click (item drags), and as a plain move-or-release test by the guide
// clicks, the picture moves and the palettes.
#pragma once

#include <cstdint>

#include "model/item.h"
#include "system/draw/draw.h"

// LiveDragFlag, set while a drag runs in Live Refresh mode, is
// model/drag_state's.

// True when the pointer moved the system's double-click distance from the
// press before the button came up. snap goes to the cursor snapping at
// every poll; allowDelayed 1 lets a press held for the preference delay
// enter Show Contents or Live Refresh for the drag that follows.
bool WaitForDragStart(std::int16_t snap, std::int16_t allowDelayed);

// Drags the current item (a group with its members) until the button comes
// up. memberDrag 1: a Control-drag of one member of a group, which moves
// alone. Call it after WaitForDragStart answered true.
void DragSelectedItems(std::uint8_t memberDrag);

// One step of a Live Refresh drag: the real item takes the scratch item's
// place and the page is redrawn. mode 1 on the first step (reset to 0),
// 0 on others, 2 on the step that leaves Live Refresh.
void LiveRefreshDragStep(ItemRecord* target, sys::DrawObject viewRegion, sys::DrawObject rulerRegion,
                         std::uint8_t* mode);

// Sets (bit 0 of on) or clears the drag mark: of every item inside a
// group, otherwise of the item itself. A marked item is left out of the
// page drawing.
void SetItemDragMark(ItemRecord* item, std::int16_t on);

// The item a drag of the current item moves (D) and the one it reports
// (T): a table cell drags its grid, the box of a constrained group the
// whole group.
ItemRecord* DragReportedItem(ItemRecord* current);
ItemRecord* DragMovedItem(ItemRecord* reported);
