// What lies under the mouse in a document window: the spread and page under
// the current event's point, and the item a press there hits, walked front
// to back on that spread with the document's hit tolerance, see-through
// pictures, Shift-Control-Alt selection of items behind, the Content tool's
// preference for the current text box and the group rules. Also the exact
// and the quick shape tests of one item that the walk uses.
//
// Called by mouse presses and the cursor choice of document windows, by
// selection by the mouse (installed as its click-selection services) and by
// the linking tools; the code below the window reaches the searches through
// model/mouse_hits.h. The event point is read in screen pixels; the point of
// an item search is taken in the current port, whose origin the caller has
// set to the spread under the mouse.
#pragma once

#include <cstdint>

#include "model/item.h"
#include "model/mouse_hits.h"
#include "model/spread.h"
#include "platform/fixed.h"

// The spread and page under the event point; the spread from the point's
// row of spreads alone. Page fields are kOnNoPage where no page is hit.
void LocatePageAtMouse(PageLocation* out);
// The same, but a point outside the row's spread gives spread index =
// spread count + 1 (and no page).
void LocatePageInSpreadAtMouse(PageLocation* out);
// Fills MousePageLocation (the whole row, or only the spread itself); true
// when the located spread exists.
bool LocateSpreadUnderMouse(bool wholeRow);

// With select, the item a press at the event point selects; without, only
// another text box of the current item's story (linking). The walk starts
// after start when given.
ItemRecord* FindItemAtPoint(ItemRecord* start, bool select);

// The exact test of one item at a page point; tolerance in points.
bool HitTestItemShape(ItemRecord* item, FixedPoint point, Fixed tolerance);
// The cheap test of the item's shape at a point in the item's own
// (untransformed) coordinates.
constexpr std::int16_t kQuickMiss = 0;
constexpr std::int16_t kQuickHit = 1;
constexpr std::int16_t kQuickUndecided = 2;
std::int16_t HitTestShapeQuick(ItemRecord* item, FixedPoint point, Fixed tolerance);
// The rectangle a horizontal or vertical segment covers drawn with the
// width, outset on every side.
void MakeLineBandRect(FixedPoint first, FixedPoint second, Fixed width, Fixed outset, FixedRect* out);
// Whether the item's box outline is drawn, so that a press on it counts a
// point outside the frame.
bool IsItemOutlineShown(ItemRecord* item);

// Callback 319: a module hears of a press on a line that a box constrains
// (such a line is never hit itself).
constexpr std::int16_t kCallbackConstrainedLineHit = 319;
struct ConstrainedLineCallbackRecord {
    std::int32_t callback;
    std::int32_t result;
    ItemRecord* item;
};
static_assert(sizeof(ConstrainedLineCallbackRecord) == 16);

// Gives the code below the document window (model/mouse_hits.h) these searches.
void InstallMouseHitHooks();
