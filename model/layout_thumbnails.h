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
// The drag outline of the current document's pages with the pointer at
// `pointer` and grabbed at `grab` from the outline's top left: the page
// size at the view scale, to the nearest pixel.
sys::Rect ThumbnailDragOutline(sys::Point pointer, sys::Point grab);
// The page whose rectangle holds the screen point (0 none), with its
// rectangle and spread.
std::int32_t HitTestThumbnailPage(sys::Point screen, sys::Rect* rect, std::int32_t* spread);
// From the first page in view to the last page of the first spread after
// it that is out of view (or the last page).
void GetVisiblePageSpan(std::int32_t* first, std::int32_t* last);
// The nearest run of marked pages before *page: *page becomes the run's
// last page and *first its first; false when no page before it is marked.
bool PreviousMarkedPageRun(std::int32_t* page, std::int32_t* first);
// False when the page is not marked; otherwise *page becomes the last page
// of its run of marked pages.
bool ExtendToMarkedRun(std::int32_t* page);
// Moves the current document's marked runs, from the last, after target
// (before target + 1 with flag 0x02); the moved pages are marked after the
// target afterwards. False when no run moved.
bool MoveMarkedPageRuns(std::int32_t target, std::uint16_t flags);
