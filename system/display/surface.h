// The pixels of top-level windows. Each top-level window owns one surface:
// 32-bit pixels, bytes in the order blue, green, red, alpha, rows top first.
// Child windows draw into their top-level window's surface at their offset.
// The drawing library makes a window's device context from this; the display
// backend shows it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "system/window/window.h"

namespace sys {

struct WindowSurface {
    uint8_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;  // bytes from one row to the next
};

// The surface of the window's top-level window and where the window's client
// area (or, with wholeWindow, its window rectangle) starts in it.
bool GetWindowSurface(WindowHandle window, WindowSurface* out, Point* origin = nullptr, bool wholeWindow = false);
// Tells the backend that pixels changed (surface coordinates).
void MarkSurfaceChanged(WindowHandle topLevel, const Rect& rect);
// The pixel at a point of a top-level window's surface, 0x00RRGGBB; for tests.
uint32_t GetSurfacePixel(WindowHandle topLevel, int32_t x, int32_t y);
// Fills the rectangles (client coordinates of window, clipped to what is
// visible of it) with a colour 0x00BBGGRR.
void FillWindowRects(WindowHandle window, const std::vector<Rect>& rects, uint32_t color, bool wholeWindow = false);
// Saves a top-level window's pixels as a PNG file (no alpha).
bool SaveWindowAsPng(WindowHandle topLevel, const std::string& path);

}  // namespace sys
