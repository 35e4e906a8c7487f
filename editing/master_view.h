// Switching a document window between its pages and a master spread. The
// view as it was before a master was shown (scale, scroll position,
// selection, fit and thumbnails) comes back when the user returns to the
// pages; leaving a master carries its changes to the pages based on it.
//
// Called by the document window's page field, the Document Layout palette,
// master page deletion, the commands that work on the document pages and
// the programming interface.
#pragma once

#include <cstdint>

#include "platform/memory.h"

// Results of SetMasterPageView besides the messages 49 and 50 of a master
// that breaks a rule (it then stays shown with the culprit selected).
constexpr std::int16_t kMasterViewDone = 0;
constexpr std::int16_t kMasterViewNoReferenceCopy = 1;
// The view went back to the pages, but scratch room ran out while the
// master's changes were carried over: some pages lack them (the user is told).
constexpr std::int16_t kMasterViewPagesNotUpdated = -108;

// master: 1-based spread index of a master, 0 for the document pages.
// With redraw the window is updated at once (and, back on the pages, the
// item selected before is selected again).
std::int16_t SetMasterPageView(std::int16_t master, bool redraw);

// The page numbers (16-bit) of every document page based on the master, in
// spread order and page order within a spread; the caller frees the handle.
// kNoHandle when memory runs out.
Handle ListPagesUsingMaster(std::int16_t master);
