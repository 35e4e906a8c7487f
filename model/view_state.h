// The view of a document in its window: a column of spreads, one spread row
// each, seen at a view scale and scrolled to a position. This file owns the
// view fields of the document record (DocumentViewState), the rectangles the
// rest of the program asks for (the view rectangle and its drawable part),
// the drawing origins (the window's and one spread's), the visible spreads,
// the current page and the small saved view state that lets code draw in
// another origin and come back. Everything works on CurrentDocument and on
// the current graphics port, which is the document window's port.
//
// Called by the document window (painting, sizing), scrolling and zooming,
// the rulers, hit-testing, item drawing and every tracking loop.
#pragma once

#include <cstdint>

#include "geometry/items/view_flags.h"
#include "geometry/regions/shape_region.h"
#include "model/document.h"
#include "platform/fixed.h"
#include "platform/graphics_port.h"
#include "system/window/window.h"

// A spread whose origin would lie further away than this gets it as its
// vertical origin: far above the window.
constexpr std::int16_t kFarSpreadOrigin = -29988;

// The view fields of a document record that it does not name itself. The
// record keeps them at fixed places (its layout is what files and plug-in
// modules see); this binds names to them. The record's own fields hold the
// rest: currentSpread, shownMasterPage (the master spread of master view),
// scrollH and scrollHMax, scrollV and scrollVMax, masterView.
struct DocumentViewState {
    std::int16_t& firstVisibleSpread;
    std::int16_t& lastVisibleSpread;
    std::int16_t& spreadRowHeight;        // pixels; follows the scale
    std::uint16_t (&savedDrawRect)[4];    // left, top, right, bottom while a spread is drawn
    std::uint8_t& verticalScrollShift;
    std::int16_t& topInset;               // pixels taken off the top of the content area
};
DocumentViewState GetDocumentViewState(DocumentRecord* document);
// A new window starts from a fresh view: its slot may have held another
// document.
void ResetDocumentViewState();
// The scale as the user sees it: view scale / screen ratio, 1.0 is 100 %.
Fixed GetDisplayScale(const DocumentRecord* document);

// A view state saved on the caller's stack (SaveViewState, RestoreViewState).
#pragma pack(push, 2)
struct ViewStateRecord {
    std::int16_t originH;
    std::int16_t originV;       // port rectangle top plus the top inset
    std::uint8_t thumbnails;
    std::uint8_t fitInWindow;
    Fixed viewScale;
};
#pragma pack(pop)
static_assert(sizeof(ViewStateRecord) == 10);

// --- Program-wide view values -------------------------------------------------

// The negated origin (h, v) of the spread whose coordinates the port uses;
// (0, 0) after ResetViewOrigin.
extern ShortPoint SpreadOriginPair;
// Set while DrawSpread runs: GetDocDrawRect then answers the saved rectangle.
extern bool DrawingSpread;
// When set, IsSpreadInView answers from the stored visible range.
extern bool UseVisibleSpreadRange;

// The screen's pixels per point: the view scale that shows a page at 100 %.
Fixed GetScreenRatio();
// Both rulers are as wide as the menu bar is high.
std::int16_t GetRulerWidth();
bool AreRulersShown();

// --- The document window's port --------------------------------------------------

// One graphics port per document slot, opened on the document's window when
// the window is made and closed with it.
GraphicsPort* OpenDocumentPort(std::int16_t slot, sys::WindowHandle window);
void CloseDocumentPort(std::int16_t slot);
GraphicsPort* GetDocumentPort(std::int16_t slot);  // null when none is open
// Makes the current document's port the current port; false without one.
bool UseCurrentDocumentPort();

// --- Rectangles ----------------------------------------------------------------

// The content area in port coordinates: without the scroll bars, the top
// inset and the rulers. While printing or exporting, and for the clipboard
// document, the whole port rectangle.
void GetDocViewRect(ShortRect* out);
// The part of the view rectangle that holds pasteboard, in the coordinates
// of the current spread origin.
void GetDocDrawRect(ShortRect* out);
bool ClipRectToDocView(ShortRect* rect);
bool ClipRectToDrawRect(ShortRect* rect);
ShapeRegion MakeViewRectShape(std::uint16_t kindFlags);
ShapeRegion MakeDrawRectShape(std::uint16_t kindFlags);

// --- Spreads and pages in view ------------------------------------------------------

void UpdateVisibleSpreads();
bool IsSpreadInView(std::int16_t spread);
bool IsItemVisible(ItemRecord* item);
bool IsPageInView(std::int16_t spread, std::int16_t pageColumn, std::int16_t pageNumber);
// The absolute page number that counts as current; 0 without a document.
std::int16_t GetCurrentPageIndex();

// --- Origins ---------------------------------------------------------------------

void GetSpreadOrigin(std::int16_t spread, ShortPoint* out);
// After it, spread coordinates times the scale are port coordinates.
void SetSpreadOrigin(std::int16_t spread);
void SetCurrentSpreadOrigin();
// Port coordinates become window coordinates shifted by the top inset.
void ResetViewOrigin();
// The spread origin pair packed: h low, v high.
std::uint32_t GetCurrentSpreadOrigin();
void SaveViewState(ViewStateRecord* out);
void RestoreViewState(const ViewStateRecord& state);

// --- Scale -----------------------------------------------------------------------

// Stores the view scale, the display scale and the spread row height;
// nothing when the scale is unchanged.
void SetDocViewScale(Fixed scale);
FixedPoint InterpolateFixedPoint(FixedPoint a, FixedPoint b, Fixed t);
