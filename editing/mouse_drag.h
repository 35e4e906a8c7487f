// The least of the editing tools' mouse tracking that selection by the
// mouse needs until the editing subsystem provides it: waiting for a press
// to become a drag, following the mouse until the button comes up, and the
// drag of the selection (with an XOR outline as feedback). Handles have
// tracks of their own (box_tracking.h, line_tracking.h and the path edit
// tracking).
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

// Pixels the mouse must move from the press before a press is a drag.
constexpr std::int16_t kDragDistance = 3;

// True once the mouse moves kDragDistance pixels from the press (screen
// pixels) while the button is down; false when the button comes up first.
bool WaitForDragStart(ShortPoint press);
// Hands every mouse position (screen pixels) to step until the button comes
// up; answers the position of the release.
ShortPoint FollowMouseUntilRelease(ShortPoint press, const std::function<void(ShortPoint)>& step);

// A screen point as a page point of the current port's spread (the port's
// origin is the spread's, its scale the view's).
FixedPoint ScreenPointToPage(ShortPoint screen);

// Drags the current item (with its members) by the mouse's distance from
// the press; a move the placement check refuses beeps and changes nothing.
// True when it moved.
bool DragSelectedItems(ItemRecord* item, ShortPoint press);
