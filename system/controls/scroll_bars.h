// Scroll bars of windows (the bars that the vertical and horizontal scroll
// styles give a window) and the drawing and hit-testing that those and the
// scroll bar control share.
#pragma once

#include <cstdint>

#include "system/controls/range_models.h"
#include "system/draw/draw.h"
#include "system/window/window.h"

namespace sys {

constexpr int kScrollBarHorizontalOfWindow = 0;  // the bar kinds of the window calls
constexpr int kScrollBarVerticalOfWindow = 1;
constexpr int kScrollBarControlItself = 2;

struct ScrollInfo {
    uint32_t mask = 0;  // kScrollInfo... bits
    int32_t min = 0;
    int32_t max = 0;
    uint32_t page = 0;
    int32_t pos = 0;
    int32_t trackPos = 0;
};

// The range, page and position of a window's bar (or, with
// kScrollBarControlItself, of a scroll bar control). Answers the position.
int32_t SetWindowScrollInfo(WindowHandle window, int bar, const ScrollInfo& info, bool redraw);
bool GetWindowScrollInfo(WindowHandle window, int bar, ScrollInfo* info);
int32_t SetWindowScrollPosition(WindowHandle window, int bar, int32_t pos, bool redraw);
int32_t GetWindowScrollPosition(WindowHandle window, int bar);

// Draws a window's scroll bars into its non-client area (a window's own
// paint handling calls this after the frame is drawn).
void PaintWindowScrollBars(WindowHandle window);
// Handles a press in a window's bar (non-client button down on a scroll bar
// hit): tracks the arrows, the page areas and the thumb with auto-repeat,
// sending the scroll messages to the window. True when it was a bar press.
bool TrackWindowScrollBar(WindowHandle window, int hit, Point screen);

// Parts of a bar, for drawing and hit tests.
enum class ScrollPart { kNone, kLineUp, kPageUp, kThumb, kPageDown, kLineDown };
void DrawScrollBarInto(DeviceContext dc, const Rect& r, bool vertical, const ScrollState& s, ScrollPart pressed,
                       bool enabled);
ScrollPart HitScrollBar(const Rect& r, bool vertical, const ScrollState& s, Point p);
// The track length (between the arrows) of a bar in r.
int32_t ScrollTrackLength(const Rect& r, bool vertical);

}  // namespace sys
