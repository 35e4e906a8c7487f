// What lies under the mouse in the current document's window, for the code
// below the window that follows a press: the spread and page under the
// current event's point and the item a press there hits. The document
// window's mouse location installs the search; until it does, the mouse is
// over no page and hits nothing. Also the page location last found and the
// spread last clicked, which the page operations keep up to date.
#pragma once

#include <cstdint>

#include "model/item.h"
#include "model/spread.h"
#include "platform/fixed.h"

// The page location last found under the mouse.
extern PageLocation MousePageLocation;
// The spread last found under the mouse while no item was current.
extern std::int16_t LastClickedSpread;

// Whether an item's background is an active two-colour blend. Blends
// belong to the colour code; until it installs its test, none is.
using ItemBlendTest = bool (*)(ItemRecord* item);
void SetItemBlendTest(ItemBlendTest test);
bool IsItemBlendActive(ItemRecord* item);

struct MouseHitHooks {
    // The spread and page under the event point (the whole row of spreads).
    void (*locatePageAtMouse)(PageLocation* out) = nullptr;
    // Fills MousePageLocation; true when the located spread exists.
    bool (*locateSpreadUnderMouse)(bool wholeRow) = nullptr;
    // The item a press at the event point selects (or, without select, links to).
    ItemRecord* (*findItemAtPoint)(ItemRecord* start, bool select) = nullptr;
    // The exact test of one item at a page point; tolerance in points.
    bool (*hitTestItemShape)(ItemRecord* item, FixedPoint point, Fixed tolerance) = nullptr;
};
// An installer takes the hooks, sets its own and puts them back.
MouseHitHooks GetMouseHitHooks();
void SetMouseHitHooks(const MouseHitHooks& hooks);

// The searches, each through its hook.
void MouseLocatePage(PageLocation* out);
bool MouseLocateSpread(bool wholeRow);
ItemRecord* MouseFindItem(ItemRecord* start, bool select);
bool MouseHitsItemShape(ItemRecord* item, FixedPoint point, Fixed tolerance);
