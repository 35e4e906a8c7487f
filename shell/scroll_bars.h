// The document window's scroll bars and the scrolling that is not a plain
// move of the view: the bars kept in step with the view (long documents
// mapped onto the bar's 16-bit range by a shift), the arrows and troughs
// with their accelerating line steps, the thumb followed live or on
// release, the speed-scroll repaint at the end, the wheel, and the scroll
// while a drag is held past the view's edge.
//
// The document window procedure hands its scroll bar and wheel messages
// here; zooming and page changes update the bars; the editing tracks and
// the zoom marquee call AutoScrollDuringDrag on each step. Everything works
// on CurrentDocument and its window's port.
#pragma once

#include <cstdint>

#include "model/document.h"
#include "model/item_painting.h"
#include "platform/fixed.h"
#include "system/draw/draw.h"
#include "system/window/window.h"

// --- Program-wide scrolling values ---------------------------------------------

// While it names the current document, ScrollDocView changes the numbers
// only (the caller repaints everything anyway).
extern DocumentRecord* NoPixelScrollDocument;
// Set while the window is repainted after a scroll.
extern bool ScrollRepaintFlag;
// Set by live thumb tracking: the bar under the mouse is not reset.
extern bool SuppressScrollBarUpdate;
// The speed-scroll feedback region, SpeedScrollRegion, and the fast redraw
// it makes are in model/item_painting.h. Its state: 3 while the thumb is
// tracked live, otherwise the scroll steps so far up to 2.
extern std::uint8_t SpeedScrollState;

// The line steps (pixels) and repeat counters, per axis (0 horizontal,
// 1 vertical).
std::int32_t GetLineStep(int axis);
// Both steps back to the preference's initial step, both counters to 0.
void ResetScrollSteps();

// The scrolling preferences, defaults when none are loaded.
struct ScrollPreferences {
    std::int32_t initialStep = 18;
    std::int32_t repeats = 5;
    std::int32_t largestStep = 144;
    bool liveScroll = false;
    bool speedScroll = false;
};
ScrollPreferences GetScrollPreferences();

// --- The scroll bars ----------------------------------------------------------------

// Brings both bars in step with the view: maxima from the first spread's
// size and the spread count, never below the position; a bar whose range
// is shorter than its page is shown disabled.
void UpdateDocScrollBars();
// The smallest shift that brings a vertical maximum to 32766 or less.
std::uint8_t VerticalScrollShiftFor(std::int32_t maximum);

// part 0 line left/up, 1 line right/down, 2 page left/up, 3 page
// right/down; anything else does nothing.
void ScrollByArrow(bool vertical, std::int32_t part);
// Follows the thumb at a position in bar units (vertically shifted).
void TrackScrollThumb(bool vertical, std::int32_t position);
// Ends speed scrolling: what the feedback region collected is repainted.
void EndLiveScroll();

// One auto-scroll step of a drag at a port point: kind 4 items, 1 a new
// line, 6 keeps the caller's view state (text selection, marquees), 2 tests
// the dragged item's edges, 5 uses the current item's spread. The regions
// (any may be 0) are moved with the content. True when the view moved.
bool AutoScrollDuringDrag(std::int16_t kind, ShortPoint point, sys::DrawObject clip, sys::DrawObject region2,
                          sys::DrawObject region3);

// --- Messages of the document window ------------------------------------------------

// A scroll bar message (kMessageHScroll or kMessageVScroll) of the window.
void HandleDocumentScroll(sys::WindowHandle window, bool vertical, sys::WParam wParam, sys::LParam lParam);
// The wheel: false when the default procedure is to handle it (Shift held).
// Without Control the lines are posted as scroll bar messages; with
// Control the view zooms one step about the mouse.
bool HandleDocumentWheel(sys::WindowHandle window, sys::WParam wParam, sys::LParam lParam);
// The scroll bar windows of a document window.
sys::WindowHandle GetDocumentScrollBar(sys::WindowHandle window, bool vertical);
// True when a thumb drag (or any scroll bar scroll) is in progress.
bool IsScrollInProgress();
// Page operations update the bars through the model's refresh hooks.
void InstallScrollBarHooks();
