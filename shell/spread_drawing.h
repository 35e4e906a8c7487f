// The view of a document window and its drawing: the column of spreads at
// the view scale, scrolled to a position, the rectangles the rest of the
// system asks for, the spread origins, and the drawing of each visible
// spread (pasteboard outline, page edges, items back to front with opaque
// boxes hiding what lies behind them, margin and column guides, and the
// page shadows: every page a bottom shadow, the right-most page a right one).
// Also the XOR marks the rulers show at the mouse position.
//
// The document window paints through PaintDocumentWindow; scrolling,
// zooming, the rulers and hit-testing use the view geometry.
#pragma once

#include <cstdint>

#include "platform/fixed.h"
#include "system/draw/draw.h"
#include "system/window/window.h"

// View flags of the document preferences (the word at offset 2).
constexpr std::uint16_t kViewRulersShown = 0x0004;
constexpr std::uint16_t kViewGuidesShown = 0x0040;
constexpr std::uint16_t kViewThumbnails = 0x0200;

// The far-away origin given to spreads that lie too far from the window.
constexpr std::int32_t kFarSpreadOrigin = -29988;

// The view of the current document, in its window (pixels).
struct DocumentViewState {
    std::int16_t firstVisibleSpread = 1;
    std::int16_t lastVisibleSpread = 0;
    std::int32_t rowHeight = 0;     // pixels of one spread row
    Fixed viewScale = 0;            // pixels per point
    Fixed displayScale = 0;         // the scale the user sees (1.0 = 100 %)
    std::int16_t topInset = 0;
    sys::Point spreadOrigin{};      // pixel origin of the spread being drawn
};
DocumentViewState& GetDocumentViewState();  // the current document's
// A new window starts from a fresh view (its slot may have held another document).
void ResetDocumentViewState();

// The screen's pixels per point at 100 %.
Fixed GetScreenRatio();
// Sets the scale (and the row height); nothing when it is unchanged.
void SetDocViewScale(Fixed scale);
// The content area of the window (client coordinates) without the scroll
// bars, and below and right of the rulers when they are shown.
sys::Rect GetDocViewRect(sys::WindowHandle window);
void UpdateVisibleSpreads(sys::WindowHandle window);
// The pixel origin of a spread of the current view (kFarSpreadOrigin
// vertically when it lies too far away).
sys::Point GetSpreadOrigin(sys::WindowHandle window, std::int16_t spread);

// Draws one spread of the current document at its origin, clipped to clip.
void DrawSpread(sys::DeviceContext dc, sys::WindowHandle window, std::int16_t spread);
// The whole paint of a document window: discarded and painted again when
// the user interrupts it; answers whether parts remain to be painted.
sys::LResult PaintDocumentWindow(sys::WindowHandle window);
// True, and DrawingInterrupted set, when a key or button press waits.
bool CheckDrawingInterrupt();

struct ItemRecord;
// Presses and keystrokes do not move or resize a locked item.
bool IsItemLocked(const ItemRecord* item);
// Both are text boxes and other is box itself or lies on box's chain,
// following the links forwards or backwards.
bool IsInSameTextChain(const ItemRecord* box, const ItemRecord* other);

// The ruler marks at the mouse: mode 0 removes them, 1 draws them at the
// stored position, 2 moves them to a window point. They are XOR marks:
// drawing twice leaves the rulers as they were.
void DrawRulerMouseMarks(sys::WindowHandle window, std::int16_t mode, sys::Point point);
