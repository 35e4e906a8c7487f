// Rectangles and points of the current framework window and its controls:
// client and frame rectangles, moving a window so that its client area
// lies where asked, dialog units, the window and control under a screen
// point, fitting rectangles on the screen, and the cursors of drag feedback.
//
// Used by dialogs that remember or fit their places, the tool palettes, the
// Document Layout palette and the drag code.
#pragma once

#include <cstdint>

#include "platform/fixed.h"
#include "system/window/window.h"

// The current window's client rectangle at the origin.
std::uint32_t GetWindowClientRect(sys::Rect* out);
// The current window's client area on the screen: its position and size.
std::uint32_t GetWindowFrameRect(sys::Rect* out);
// Moves and sizes the current window so that its client area covers rect
// (screen pixels); flags bit 0 keeps the window on the work area. rect
// becomes the client area obtained.
constexpr std::uint32_t kBoundsKeepOnScreen = 1;
std::uint32_t SetCurrentWindowBounds(sys::Rect* rect, std::uint32_t flags);
// The same without the screen check; error 4 for an empty rectangle.
std::uint32_t SetCurrentWindowClientRect(const sys::Rect& rect);
// Dialog units of the window's font to pixels (direction 0) or back (1).
std::uint32_t DialogToScreenRect(std::uint32_t windowId, const sys::Rect& in, sys::Rect* out, std::int32_t direction);
// A point of a framework window's client area (a pane's, say) in its
// top-level window's client coordinates.
std::uint32_t ItemPointToWindow(std::uint32_t windowId, sys::Point point, sys::Point* out);
// A point of the current window's client area on the screen.
std::uint32_t WindowPointToScreen(sys::Point point, sys::Point* out);
// The framework window under a screen point (0 none) and its control there
// (-1 none).
std::uint32_t FindWindowItemAtScreenPoint(sys::Point screen, std::uint32_t* outWindowId, std::int32_t* outItem,
                                          std::uint32_t flags);
// Moves rect inside the work area (the task bar left out); true when it had to.
bool FitRectOnScreen(sys::Rect* rect);

// The rule for document windows in the MDI client: at least 5 pixels of the
// test strip (the window's caption strip; null: the rectangle itself) lie
// inside the client area in each direction. With move 1 a rectangle that
// breaks it is moved (strip and rectangle alike) until it holds; with
// lessScrollBars 1 the area leaves out the system's scroll-bar sizes at the
// right and bottom. Rectangles are in the client area's coordinates. True
// when the rule had to move it (whether or not move was asked).
bool FitRectToClientArea(ShortRect* rect, std::int16_t move, const ShortRect* testStrip, std::int16_t lessScrollBars);
// The client area the rule uses; the frame installs it (without it the
// rectangle is left alone and nothing moved).
using ClientAreaHook = bool (*)(sys::Rect* area);
void SetClientAreaHook(ClientAreaHook hook);

// The cursor of a drop feedback kind (0 to 9); other kinds change nothing.
void SetDropCursor(std::int16_t kind);
// When no window has the mouse captured, asks the window under the mouse for its cursor again.
void RefreshCursorUnderMouse();
