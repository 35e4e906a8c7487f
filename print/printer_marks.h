// Printer marks: crop marks, registration targets and, on separated
// PostScript pages, colour bars outside the page; corner and overlap marks
// on automatic tiles; and the page information label. All in the
// Registration colour so that they print on every plate. Called by the
// page output after a page's items are drawn.
#pragma once

#include <cstdint>
#include <string>

#include "print/page_geometry.h"

// The label: document, date, time, page (and tile, and plate); a module
// may change or empty it (an empty label draws nothing).
void PageInfoLabel(const PrintPageGeometry* g, std::int16_t pageNumber, std::int16_t column, std::int16_t row,
                   bool nameTile);
// The label's text before modules see it.
std::string PageInfoLabelText(std::int16_t pageNumber, std::int16_t column, std::int16_t row, bool nameTile);

// The name a plate goes by on the label and in the status window: the
// process inks by their own names, spot plates by their colour's.
std::string PrintPlateName(std::int16_t plate);

// Crop marks and registration targets around the mark rectangles moved by
// the tile offset (whole points); colour bars when separating.
void DrawPrinterMarks(const PrintPageGeometry* g, std::int16_t dh, std::int16_t dv);
void DrawTileMarks(const PrintPageGeometry* g, std::int16_t column, std::int16_t row);
// A line from start by extent (device units).
void DrawMarkLine(std::int16_t h, std::int16_t v, std::int16_t dh, std::int16_t dv);
void DrawRegistrationTarget(std::int16_t h, std::int16_t v, std::int16_t across, std::int16_t down, bool halo);

// The percentages of the colour bars: PVAL 2 (twelve patches) and PVAL 1
// (the grey steps), four bytes per entry in the order C, M, Y, K.
constexpr std::int16_t kPatchValuesId = 2;
constexpr std::int16_t kGreyValuesId = 1;
