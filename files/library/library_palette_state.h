// What a library palette keeps and how it lays its cells out: the window
// record of each library slot, the one selection of all libraries, the
// geometry of cells, hit testing, the scroll range, where a palette opens
// and what a resize must repaint, and the moving of an entry to another
// place in its library.
//
// Cells are (cell size + 8) pixels square, laid out left to right, then top
// to bottom, from 3 pixels inside the control; only shown entries take
// cells. The scroll position counts quarter rows. Cell positions are
// computed in 32 bits: a long library in one column passes 32,767 pixels.
//
// Used by the library palette and the library labels.
#pragma once

#include <cstdint>
#include <vector>

#include "system/menu/menu.h"
#include "system/window/window.h"

struct LibraryWindowRecord {
    sys::WindowHandle palette = 0;  // the palette (its entries control is child 1)
    sys::WindowHandle control = 0;
    sys::WindowHandle scrollBar = 0;  // child 2 of the control; its position counts quarter rows
    bool open = false;
    std::uint16_t stateWord = 0;  // bit 0 All, bit 1 Unlabeled, bit 2 maximised, bits 3-15 shown count
    sys::MenuHandle labelsMenu = 0;
    sys::MenuHandle editMenu = 0;
    std::int16_t cellSize = 72;
    sys::Point controlSize{};  // the control's client size at its last move
};
constexpr std::uint16_t kStateAllChecked = 0x0001;
constexpr std::uint16_t kStateUnlabeledChecked = 0x0002;
constexpr std::uint16_t kStateMaximised = 0x0004;
inline std::int16_t ShownCountOf(std::uint16_t stateWord) { return static_cast<std::int16_t>(stateWord >> 3); }

// The record of library slot 0 to 24 (null out of range).
LibraryWindowRecord* GetLibraryWindowRecord(std::int16_t slot);

// The selection of all libraries: its library slot (-1 none) and position
// (n > 0 entry n, -n the insertion mark before entry n, 0 nothing).
struct LibrarySelection {
    std::int16_t library = -1;
    std::int16_t position = 0;
};
LibrarySelection& GetLibrarySelection();
// Set while a palette closes, its label dialog runs or the focus moves.
extern bool LibraryPaletteBusy;

// The layout of a control: its size without the scroll bar, the cell size,
// the scroll position and whether one column is laid out.
struct LibraryGeometry {
    std::int32_t width = 0;   // control width less the scroll bar
    std::int32_t height = 0;
    std::int32_t cellSize = 72;
    std::int32_t scrollPosition = 0;
};
constexpr std::int32_t kLibraryCellMargin = 8;
constexpr std::int32_t kLibraryInset = 3;
inline std::int32_t CellPitch(const LibraryGeometry& g) { return g.cellSize + kLibraryCellMargin; }
inline std::int32_t QuarterRow(const LibraryGeometry& g) { return CellPitch(g) / 4; }
// (width - 3) / pitch, at least 1.
std::int32_t LibraryColumns(const LibraryGeometry& g);
// One column: the width less 3 is below two pitches (marks go across cells).
bool IsOneColumnLayout(const LibraryGeometry& g);
// The cell of the shown entry at index k (0-based, in shown order).
sys::Rect ShownCellRect(const LibraryGeometry& g, std::int32_t k);
// The shown index of the first cell in view.
std::int32_t FirstVisibleShownIndex(const LibraryGeometry& g);
// The largest scroll position: 4 x rows - (height - 3) / quarter row, at least 0.
std::int32_t LibraryScrollMaximum(const LibraryGeometry& g, std::int32_t shownEntries);
// The shown indexes whose cells meet the area, from the first in view,
// stopping at the first cell below the control.
std::vector<std::int32_t> CellsToPaint(const LibraryGeometry& g, std::int32_t shownEntries, const sys::Rect& area);

// The selection position under a point: entry n (not with insertOnly),
// -n before entry n, -(n + 1) after it, -(count + 1) in no cell. shown
// lists the entry numbers that take cells, in order; count is the entries
// of the library.
std::int16_t HitTestCells(const LibraryGeometry& g, const std::vector<std::int16_t>& shown, std::int16_t count,
                          sys::Point point, bool insertOnly);

// Where a palette opens: screen width and height, the scroll-bar width and
// the number of palettes of lower slots open.
struct PalettePlacement {
    std::int32_t left, top;
    std::int32_t clientWidth, clientHeight;
    std::int32_t rows;
};
PalettePlacement PlaceLibraryPalette(std::int32_t screenWidth, std::int32_t screenHeight, std::int32_t scrollBar,
                                     std::int32_t cellSize, std::int32_t lowerPalettes, bool newShell);
// The least client size: (scroll bar + cell + 14) by (cell + 14), one less
// wide without the new shell.
sys::Point LibraryMinimumClient(std::int32_t scrollBar, std::int32_t cellSize, bool newShell);

// What a resize from oldWidth to the geometry's width must invalidate
// (widths without the scroll bar); empty when the system's own repaint of
// an uncovered area suffices. oldPosition is the scroll position before.
std::vector<sys::Rect> ResizeInvalidation(const LibraryGeometry& g, std::int32_t oldWidth, std::int32_t oldPosition);

// Moves entry from of the current library so that it follows entry to
// (0: first) with two reversals of spread ranges, renumbers the pages and
// marks the library changed; nothing moves when to is from or from - 1.
// Answers the entry's new number.
std::int16_t MoveLibraryEntry(std::int16_t from, std::int16_t to);
