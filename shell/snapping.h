// Snapping to guides while items are drawn or dragged: page margins,
// column guides, ruler guides shown at the view scale and the baseline
// grid, each taken when it lies within the snap distance of the moved
// extent's edges; the mouse cursor moves onto the guide on the axis that
// snapped, once per target.
//
// Called by the editing tracks (handle drags, line drags, item drags) on
// each step, with the spread of the drag as origin, through
// editing/snap_hooks.h.
#pragma once

#include <cstdint>

#include "editing/snap_hooks.h"
#include "model/spread.h"
#include "platform/fixed.h"
#include "ui/event_polling.h"

// No target on an axis of the last cursor target.
constexpr std::int16_t kNoCursorTarget = static_cast<std::int16_t>(0x8000);

// Snaps the reference corner of an extent: the mouse at the screen point,
// (dh, dv) points from it to the corner, height and width (when nonzero)
// make the far edges candidates too. The corner in spread points goes to
// out; the page location is found (or refound) and updated when given.
// Bits kSnappedHorizontally and kSnappedVertically say which axes snapped.
std::uint16_t SnapToGuides(ShortPoint screen, bool snapH, bool snapV, Fixed dv, Fixed dh, Fixed height, Fixed width,
                           FixedPoint* out, PageLocation* location);

// The mouse point (port pixels at the spread's origin) moved so that the
// point (dh, dv) points from it lies exactly on a tick of the rulers, on
// each axis where that point falls on a tick's pixel; the page location
// names the spread and the page column whose ruler segment counts.
FixedPoint SnapToRulerTicks(const PageLocation& location, FixedPoint pixel, Fixed dh, Fixed dv);

// Application preference: ruler ticks do not snap (flags30).
constexpr std::uint16_t kPreferenceNoRulerTickSnap = 0x0008;

// Snaps the mouse position and moves the system cursor onto what it
// snapped to; with an event record its point is snapped too (the mouse
// that puts the corner there, as a screen point). Answers the corner.
FixedPoint SnapMouseToGuides(std::uint16_t mask, QueueEventRecord* event, bool snapH, bool snapV, Fixed dv, Fixed dh,
                             Fixed height, Fixed width);
void SnapCursorToGuides(bool snap);
// Snaps the point of an event record alone (the system cursor stays): the
// record gets the screen point that puts the corner where it snapped.
FixedPoint SnapEventPointToGuides(QueueEventRecord* event, bool snapH, bool snapV, Fixed dv, Fixed dh, Fixed height,
                                  Fixed width);

// The position the cursor was last moved to (kNoCursorTarget per axis);
// tests reset it.
ShortPoint GetLastCursorTarget();
void ResetCursorTarget();

// Gives the editing tracks (editing/snap_hooks.h) this snapping.
void InstallSnapHooks();
