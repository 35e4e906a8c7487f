// Selection by the mouse in a document window: a press on a selection
// handle drags it, a press on an item selects it (Shift adds it to or takes
// it from the selection), a press on nothing starts a marquee, and a press
// on the selection drags it. The press is the current event; its point is
// read in the current port, whose origin is the spread's under the mouse.
// Called by the document window for presses of the Item, Content and
// Rotation tools.
#pragma once

#include <cstdint>

#include "geometry/paths/path_hit_test.h"
#include "model/item.h"
#include "platform/fixed.h"

// What selection by the mouse asks of the view: by default the shell's
// location of spreads and items under the mouse (shell/mouse_location.h);
// tests put their own in.
struct ClickSelectionServices {
    // The spread under the current event's point (0 for none), with the
    // current port's origin set to it.
    std::int16_t (*locateSpreadUnderMouse)();
    // The item a press at the current event's point selects, front to back
    // on the spread of the press (with select clear, only another box of
    // the current item's chain), starting after start when given.
    ItemRecord* (*findItemAtPoint)(ItemRecord* start, bool select);
};
ClickSelectionServices& GetClickSelectionServices();

// What the document window's content click asks of a press that changes the
// selection: a handle of the item just selected moves only once the mouse
// is dragged, and the Item tool's press asks whether it completed a double
// click (reset forgets the previous press once the selection is dragged).
struct NewSelectionPress {
    bool (*itemDoubleClick)(bool reset);
    // Whether a handle of the item the press selects may take the press
    // (not while a linking tool is chosen: that press moves the item).
    bool newItemHandles = true;
};
// Null (the default) for the plain selection by the mouse; the press keeps
// the record while it is handled.
void SetNewSelectionPress(const NewSelectionPress* press);

// While the space bar holds points of a path being dragged one after another.
bool IsMultiPointEditing();

void ClickSelect(bool extend);
void ClickSelectItem(bool extend, ItemRecord* hit);
// Whether the press takes the handle it hit: Control alone (which selects
// through the items) leaves all but a box handle, a point of the path whose
// points are being edited and, with Shift too, a point of any other path.
bool HandleTakesPress(const HandleHitRecord& hit);
// A press on a handle of the current item that takes it drags the handle
// (the space bar held, the path's points one after another); a locked
// item's handle only absorbs it. False when the press is on no such handle.
bool TrackCurrentItemHandleAtPress();
// Drags the hit handle of the current item (of a member, when the current
// item is the selection group).
void TrackSelectionHandle(const HandleHitRecord& hit);
// Select All on the spread of the page in view, or a marquee from the press.
void SelectAllOrMarquee(bool selectAll);
