// The tab ruler: a framework control over a static dialog item that draws a
// paragraph's tab stops and indent markers along a range of points and
// reports the mouse and the keys to its window's callback as item hits of
// its own item (data1 the code, data2 the position in pixels from the
// ruler's origin, that is from 0 points, the scroll offset included). It
// keeps the alternate-pick flag of the last press (Alt held) and scrolls by
// a pixel offset when its range is wider than the item. What the stops mean
// is the caller's: the ruler only shows what it is given.
//
// Used by the Formats and Tabs panes of the paragraph attribute dialogs.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/fixed.h"
#include "system/draw/draw.h"
#include "system/window/window.h"

// Item-hit codes of the ruler (data1 of event 2).
constexpr std::int32_t kRulerMouseDown = 40;
constexpr std::int32_t kRulerDragged = 41;
constexpr std::int32_t kRulerDropped = 42;
constexpr std::int32_t kRulerKey = 43;  // data2 the virtual key code
// The scroll arrows of a ruler: a press (data1) starts the repeat, the
// ordinary click that follows it is not a second scroll.
constexpr std::int32_t kRulerArrowPressed = 44;

// A button made a drag source of the ruler (MakeTabRulerDragSource) reports
// kRulerSourceDragged on itself once the mouse moves away from it with the
// button down; then the ruler's item hears kRulerDragged and kRulerDropped as
// for its own drags, with kRulerOffRuler pixels while the mouse is not over it.
constexpr std::int32_t kRulerSourceDragged = 45;
constexpr std::int32_t kRulerOffRuler = -20000;

// Markers the ruler can show for the item being dragged, beside the stop kinds 0-3.
constexpr std::uint8_t kRulerLeftIndent = 100;
constexpr std::uint8_t kRulerFirstLine = 101;
constexpr std::uint8_t kRulerRightIndent = 102;
constexpr std::uint8_t kRulerNothing = 0xFF;

// Pixels left blank at either end so that a marker at the range's ends shows whole.
constexpr std::int32_t kTabRulerMargin = 5;
// The scroll arrows move the ruler by this many pixels, and again every kTabRulerRepeatMs.
constexpr std::int32_t kTabRulerArrowStep = 27;
constexpr std::uint32_t kTabRulerRepeatMs = 83;

struct TabRulerStop {
    Fixed position;
    std::uint8_t kind;  // 0 left, 1 centre, 2 right, 3 aligned on a character
};

// The divisions of the ruler in its measurement unit at its scale, as the
// view rulers compute them (their setup record): a labelled division every
// `division` pixels from the ruler's 0, its pattern.size() ticks
// tickSpacing pixels apart, the tick of length code c running from c/15 of
// the ruler's height below its top to two pixels above its bottom. The
// label of a division grows by labelStep from 0 (a half shows as ".5"); it
// ends at its division, on the line 8/15 of the height down.
struct TabRulerTicks {
    Fixed division = 0;  // 0: no divisions
    Fixed tickSpacing = 0;
    Fixed labelStep = 0;
    std::vector<std::uint8_t> pattern;
};

struct TabRulerMarks {
    std::vector<TabRulerStop> stops;
    TabRulerTicks ticks;
    Fixed range = 0;       // the ruler runs from 0 to this many points
    Fixed scale = 0x10000;  // pixels per point
    bool indents = false;  // show the three indent markers
    Fixed leftIndent = 0;   // marker positions, in points from 0
    Fixed firstLine = 0;
    Fixed rightIndent = 0;
    // The stop or marker being dragged (kRulerNothing none), drawn at its
    // place with an inverted line across the ruler; not drawn outside the range.
    std::uint8_t dragKind = kRulerNothing;
    Fixed dragPosition = 0;
};

// ---- Geometry and drawing (no window needed) ------------------------------------
// Pixels from the ruler's origin of a position in points.
std::int32_t TabRulerPixels(const TabRulerMarks& marks, Fixed position);
// The client x of a position in an item scrolled by offset pixels.
std::int32_t TabRulerClientX(const TabRulerMarks& marks, std::int32_t offset, Fixed position);
// How far the ruler scrolls at most in an item of the width.
std::int32_t TabRulerMaxOffset(const TabRulerMarks& marks, std::int32_t itemWidth);
// Draws the whole ruler into the rectangle (its left edge the item's), scrolled by offset.
void DrawTabRuler(sys::DeviceContext dc, const TabRulerMarks& marks, std::int32_t offset, const sys::DrawRect& area,
                  bool focused);

// ---- The control (items of the current framework window) ---------------------------
// Makes a static item the ruler. It becomes a tab stop for the keys.
std::uint32_t CreateTabRuler(std::int32_t item);
// Shows new marks (the scroll offset is kept within the new range).
std::uint32_t SetTabRulerMarks(std::int32_t item, const TabRulerMarks& marks);
std::uint32_t GetTabRulerMarks(std::int32_t item, TabRulerMarks* out);
// Scrolls by delta pixels within 0 and the largest offset; *outMoved the pixels it moved.
std::uint32_t ScrollTabRuler(std::int32_t item, std::int32_t delta, std::int32_t* outMoved);
std::uint32_t GetTabRulerScroll(std::int32_t item, std::int32_t* outOffset, std::int32_t* outMaxOffset);
// Whether Alt was held at the last press on the ruler.
std::uint32_t GetTabRulerAlternatePick(std::int32_t item, bool* outAlternate);
// Makes a push button one of a ruler's scroll arrows: its press reports
// kRulerArrowPressed at once (the ordinary click still follows on release).
std::uint32_t MakeTabRulerArrow(std::int32_t item);
// Makes a button a drag source of the ruler item (below the press, a
// drag starts after 3 pixels of movement).
std::uint32_t MakeTabRulerDragSource(std::int32_t item, std::int32_t ruler);
// Whether the left button is still down over the item (the arrow's repeat goes on only then).
bool IsMouseDownOverItem(std::int32_t item, bool* outButtonDown);
bool IsMouseOverItem(std::int32_t item);

// ---- The ruler window: the ruler as a window of its own over a document window ---------
// A borderless strip holding one ruler (its item 1) that lies just above a
// text column of the document window, drawn at the view scale. It places
// itself through toScreen and turns every mouse position on its ruler into
// document points through convert, so that the pixels it reports (to its
// current page, as item hits of that page's item 1) count from the ruler's
// origin at the marks' scale. Its owner is the document window's top-level
// window.
constexpr std::int16_t kTabRulerWindowTemplate = 249;

struct TabRulerWindowSetup {
    sys::WindowHandle over = 0;  // the document window
    FixedPoint origin{};         // document coordinates of the ruler's 0: the column's top left
    TabRulerMarks marks;         // marks.scale is the view scale
    // direction 1: screen to document coordinates, 0: back (screen points in whole Fixed pixels).
    bool (*convert)(int direction, FixedPoint point, FixedPoint* out) = nullptr;
    bool (*toScreen)(FixedPoint point, sys::Point* out) = nullptr;
};
// Opens the window (shown). *outId its framework window id.
std::uint32_t OpenTabRulerWindow(const TabRulerWindowSetup& setup, std::uint32_t* outId);
// The page window that hears the ruler's item hits (0: none).
std::uint32_t SetTabRulerWindowPage(std::uint32_t windowId, std::uint32_t page);
std::uint32_t GetTabRulerWindowPage(std::uint32_t windowId);  // 0: none, or no such window
std::uint32_t ShowTabRulerWindow(std::uint32_t windowId, bool show);
std::uint32_t CloseTabRulerWindow(std::uint32_t windowId);
// The pixels from the ruler's origin of a screen point on the ruler window,
// through the window's convert; false for another window or a failed conversion.
bool TabRulerWindowPixels(std::uint32_t windowId, sys::Point screen, std::int32_t* outPixels);

// Where a window goes to leave another's rectangle free: by the shorter of
// the horizontal and vertical ways out of the overlap, among those that
// keep it on the desktop (else the shortest, kept on the desktop). The
// window's new top left; unchanged when they do not overlap.
sys::Point MoveOutOfTheWay(const sys::Rect& window, const sys::Rect& keepFree, const sys::Rect& desktop);
