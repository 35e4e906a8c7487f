// Page dragging in a document window's Thumbnails view: clicks mark pages
// (Shift extends, Control toggles), and marked pages dragged elsewhere in
// the view move there or shift across the spine.
#pragma once

#include <cstdint>

#include "system/window/window.h"

// A left-button press inside the view of a Thumbnails window (the current
// document's); point in screen pixels.
void TrackThumbnailPageDrag(sys::WindowHandle window, sys::Point point, std::uint16_t modifiers);
// Clears every mark of the current document (with unhighlight, the marked
// pages' inversion is taken away).
void ClearPageMarks(bool unhighlight);
void ExtendPageMarks(std::int32_t page);
bool IsPageMarked(std::int32_t page);
// The page's rectangle in the view, in screen pixels, inset by 1.
sys::Rect GetThumbnailPageRect(std::int32_t page);
