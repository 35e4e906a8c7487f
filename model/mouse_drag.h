// The mouse tracking that presses share: waiting for a press to become a
// drag, following the mouse until the button comes up, the press point in
// page coordinates, the mouse capture of a track and whether the view can
// still scroll towards the mouse. The tools' tracks are the editing code's:
// the drag of the selection is in editing/item_drag.h, and handles have
// tracks of their own (box_tracking.h, line_tracking.h and the path edit
// tracking there).
// The mouse is read from the system's queue, so that synthetic input drives
// it exactly as the hardware does.
#pragma once

#include <cstdint>
#include <functional>

#include "geometry/paths/path_hit_test.h"
#include "model/item.h"
#include "platform/fixed.h"

// The press being handled: the current event's point (screen pixels) and
// its modifier keys.
ShortPoint CurrentPressPoint();
std::uint16_t CurrentPressModifiers();

// True once the mouse moves the system's double-click distance from the
// press (screen pixels) while the button is down; false when the button
// comes up first. The plain move-or-release test; the item drag's wait with
// its delayed modes is in editing/item_drag.h.
bool WaitForDragStart(ShortPoint press);
// Hands every mouse position (screen pixels) to step until the button comes
// up; answers the position of the release.
ShortPoint FollowMouseUntilRelease(ShortPoint press, const std::function<void(ShortPoint)>& step);

// A screen point as a page point of the current port's spread (the port's
// origin is the spread's, its scale the view's).
FixedPoint ScreenPointToPage(ShortPoint screen);

// True when the view can still scroll towards a window point (port
// pixels) that lies beyond an edge of the document view.
bool CanAutoScrollAt(ShortPoint point);

// The mouse captured for the document window while a track runs, so that
// the track follows it beyond the window.
class TrackCapture {
public:
    TrackCapture();
    ~TrackCapture();
    TrackCapture(const TrackCapture&) = delete;
    TrackCapture& operator=(const TrackCapture&) = delete;

private:
    bool captured_ = false;
};
