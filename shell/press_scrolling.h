// The presses of a document window that move the view or reach the
// rulers rather than the items: the grabber hand that drags the view with
// Alt held, and the presses in the rulers' corner box and strips.
//
// Called by the document window's press handling with the document current
// and its port current.
#pragma once

#include <cstdint>

#include "platform/graphics_port.h"
#include "system/window/window.h"

// The grabber hand: an Alt press on the current picture box that follows
// the previous one within the double-click time beeps and scrolls nothing;
// otherwise, once the press becomes a drag, the view follows the mouse
// (within the scroll limits) until the button comes up or the window loses
// the mouse. False when the press was not taken.
bool TrackGrabberPress(sys::WindowHandle window, ShortPoint pressScreen);

// What a ruler press drags: the ruler origin from the corner box, a guide
// out of the vertical (1) or horizontal (2) ruler.
constexpr std::int16_t kRulerPressCorner = 0;
constexpr std::int16_t kRulerPressVertical = 1;
constexpr std::int16_t kRulerPressHorizontal = 2;
constexpr std::int16_t kRulerPressNone = -1;
// Where a window point (client pixels) lies among the rulers, given the
// ruler width and the view rectangle's right edge.
std::int16_t ClassifyRulerPress(ShortPoint window, std::int16_t rulerWidth, std::int16_t viewRight);
// A press outside the view (rulers shown and the document editable): the
// corner box drags the zero point, a ruler pulls out a guide.
void HandleRulerPress(ShortPoint window);
