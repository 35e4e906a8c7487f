// Marker glyphs: the small arrows with a mark and the half triangles that
// list and pop-up cells show (cell kind "tarr", two data bytes: the glyph
// kind), also drawn by the framework's custom controls for their pop-up
// triangles.
#pragma once

#include <cstdint>

#include "ui/cell_list.h"

// Kinds 0-5: an arrow at the cell's left with a bar right (0), none (1), a
// bar left (2), or a dot/comma/slash (3; variant 1-3, or kinds 3-5 with a
// variant below 1). Kinds 100-102: triangles of horizontal lines. Other kinds
// draw nothing. Drawn with the context's current pen; deviceContext 0 draws
// into the current port's context.
void DrawMarkerGlyph(std::uintptr_t deviceContext, std::int32_t left, std::int32_t top, std::int32_t right,
                     std::int32_t bottom, std::int16_t kind, std::int16_t variant);

// The "tarr" cell procedure: draws the kind in the black pen, measures 10 by 10.
std::int32_t MarkerGlyphCellProc(CellDrawRequest* request);

// Gives the first "tarr" cell of a list row's column a new glyph kind.
std::uint32_t SetMarkerGlyphCell(std::int32_t list, std::int32_t row, std::int32_t column, std::int16_t value);

// Registers the cell kind with the cell-list store.
std::uint32_t RegisterMarkerGlyphCells();
