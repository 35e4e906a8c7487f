// Scrolling a document window's view and bringing a page into it. The view
// keeps its scroll positions in the document record (scrollH, scrollV, in
// pixels of the column of spreads at the current scale).
//
// ScrollDocView is the one place that moves the view; ScrollToPage is used
// when a document is set up or opened and by page navigation. Both work on
// CurrentDocument and its window's port.
#pragma once

#include <cstdint>

// Scrolls by pixel distances: positive dh moves the content right (the
// horizontal position decreases), positive dv moves it down; the positions
// move by the whole distance and never below 0. The view and its rulers are
// repainted.
void ScrollDocView(std::int32_t dh, std::int32_t dv);
// ScrollDocView without its repaint and bar update: the positions and the
// pixels move and only the uncovered area is invalidated, for a caller
// that repaints the view itself.
void MoveDocViewPixels(std::int32_t dh, std::int32_t dv);
// ScrollDocView to the positions given.
void ScrollViewTo(std::int32_t h, std::int32_t v);

// Brings the page's top-left corner to the view's top-left corner; a
// negative number is an absolute page number. False when the page's spread
// is not in the current view.
bool ScrollToPage(std::int16_t page);

// Gives the document model's view requests (model/document_view_hooks.h)
// the document window's scrolling, zooming, bars, fields and rulers.
void InstallDocumentViewHooks();
