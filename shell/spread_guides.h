// Guides of a spread on screen: the baseline grid, the margin and column
// guides and the ruler guides, each in its preference colour; and the zoom
// toggle of a modified click. The screen's spread drawing calls
// DrawSpreadGuides once for the pasteboard and once for each page; the
// content click handling asks ToggleZoomOnClick first.
#pragma once

#include <cstdint>

#include "model/item.h"
#include "model/spread.h"
#include "platform/fixed.h"
#include "platform/pixel_map.h"

// page: the page's absolute number, or 0 for the spread's pasteboard.
void DrawSpreadGuides(SpreadRecord* spread, std::int16_t page);
// Of an offscreen rendering of the spread: its ruler guides (the
// pasteboard's, then each page's) and its pages' margin and column guides,
// whether or not the view shows guides.
void DrawSpreadRulerGuides(SpreadRecord* spread);
void DrawSpreadMarginGuides(SpreadRecord* spread);
// The pen of one ruler guide: the ruler guide colour, or the override of
// the guide's colour key.
void SetGuidePenColor(const GuideEntry* guide);

// Alt (without Shift) toggles the zoom: with Control between 100 % and
// 200 %, else to 100 % and from there to the zoom routine's choice. True
// when the view changed (the click is consumed); false for other clicks and
// for a click on a path handle of the current item.
bool ToggleZoomOnClick();

// Guide colour overrides: 10-byte entries {32-bit colour key, RGB}.
void SetGuideColourOverrides(Handle overrides);
// Gives guides of the colour key the colour (the entry updated, or one
// appended), or with no colour takes the key's entry away; false when there
// is no entry to take away or the table cannot grow. White stands for the
// system's highlight colour. The table is the program's own from then on.
bool SetGuideColourOverride(std::uint32_t key, const RGBColor* colour);

// How the view is zoomed: zoom is the document's zoom (1.0 = 100 %) times
// the screen's scale factor; 0 with the request flag asks the routine to
// choose. Without a routine set, the view scale is set and the window drawn
// again; a request keeps the view.
// Not built: the hand-over of the shell's zoom (ZoomDocumentView) through
// SetZoomViewRoutine; nothing sets a routine yet.
using ZoomViewRoutine = void (*)(Fixed zoom, bool request);
void SetZoomViewRoutine(ZoomViewRoutine routine);
