// Switching a document window between its pages and a master spread. The
// view as it was before a master was shown (scale, scroll position,
// selection, fit and thumbnails) comes back when the user returns to the
// pages; leaving a master carries its changes to the pages based on it.
//
// Called by the document window's page field, the commands that work on the
// document pages and the programming interface; the Document Layout palette,
// master page deletion and the dialogs below this code reach it through
// model/master_page_view's RequestMasterPageView.
#pragma once

#include <cstdint>

#include "model/master_page_view.h"

// master: 1-based spread index of a master, 0 for the document pages.
// With redraw the window is updated at once (and, back on the pages, the
// item selected before is selected again). The results are
// model/master_page_view's kMasterView codes or a message number.
std::int16_t SetMasterPageView(std::int16_t master, bool redraw);
