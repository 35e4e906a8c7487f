// Row lists of framework windows: list boxes, list controls with columns and
// pop-ups, named by the item id of a dialog item of the current framework
// window. Each row holds a cell list per column, private data bytes, a
// 32-bit value, an enabled flag and its selection.
//
// The window hears item event 2 with sub-code 21 when the selection changes
// (and only then), also when the selected row is deleted. While drawing is
// suspended, changed rows are remembered and only they are repainted when it
// resumes.
//
// Used by every dialog and palette that shows rows (style sheets, colours,
// fonts, pages, usage lists) and, through the host interface, by modules.
#pragma once

#include <cstdint>

#include "system/window/window.h"
#include "ui/cell_list.h"

constexpr std::uint32_t kListMultipleSelection = 0x00000001;
constexpr std::uint32_t kListRowsWithCells = 0x40000003;
constexpr std::uint32_t kListRowsWithSwatches = 0x50000003;
constexpr std::int32_t kListRowHeight = 16;  // pixels

using ListDrawProc = void (*)(std::int32_t item, std::int32_t row, std::uintptr_t deviceContext, const sys::Rect* rect);

std::uint32_t CreateListBoxControl(std::int32_t item, std::uint32_t flags, ListDrawProc draw);
std::uint32_t CreateListControl(std::int32_t item, std::uint32_t flags);
std::uint32_t CreatePopupControl(std::int32_t item, std::int32_t labelItem, std::uint32_t flags, ListDrawProc draw);
std::uint32_t DisposeListControl(std::int32_t item);
bool IsListControl(std::int32_t item);

// Columns (column 0 exists from the start).
std::uint32_t AddListColumn(std::int32_t item, std::uint32_t flags, std::int32_t headerItem, std::int32_t popupItem,
                            ListDrawProc draw, std::int32_t* outColumn);
std::uint32_t GetListColumnCount(std::int32_t item, std::int32_t* outCount);

// Rows. row: kPositionFirst (-2), kPositionLast (-3) or the index to insert before.
std::uint32_t InsertListRow(std::int32_t item, std::int32_t row, std::int32_t* outRow);
std::uint32_t InsertListRowWithText(std::int32_t item, std::int32_t row, std::int32_t length, const char* text);
std::uint32_t DeleteListRow(std::int32_t item, std::int32_t row);
std::uint32_t DeleteAllListRows(std::int32_t item);
std::uint32_t GetListRowCount(std::int32_t item, std::int32_t* outCount);
// length -1: up to the NUL.
std::uint32_t SetListRowText(std::int32_t item, std::int32_t row, std::int32_t length, const char* text);
std::uint32_t GetListRowText(std::int32_t item, std::int32_t row, std::int32_t size, char* buffer,
                             std::int32_t* outLength);
std::uint32_t SetListColumnText(std::int32_t item, std::int32_t row, std::int32_t column, std::int32_t length,
                                const char* text);
// The list takes the cell list over (disposing the one it replaces).
std::uint32_t SetListRowCellList(std::int32_t item, std::int32_t row, CellList list);
std::uint32_t SetListColumnCellList(std::int32_t item, std::int32_t row, std::int32_t column, CellList list);
std::uint32_t GetListRowCellList(std::int32_t item, std::int32_t row, CellList* outList);
std::uint32_t GetListColumnCellList(std::int32_t item, std::int32_t row, std::int32_t column, CellList* outList);
std::uint32_t SetListRowData(std::int32_t item, std::int32_t row, std::int32_t size, const void* data);
std::uint32_t GetListRowData(std::int32_t item, std::int32_t row, std::int32_t size, void* buffer,
                             std::int32_t* outLength);
std::uint32_t GetListRowDataSize(std::int32_t item, std::int32_t row, std::int32_t* outSize);
std::uint32_t SetListRowValue(std::int32_t item, std::int32_t row, std::int32_t value);
std::uint32_t GetListRowValue(std::int32_t item, std::int32_t row, std::int32_t* outValue);
std::uint32_t EnableListRow(std::int32_t item, std::int32_t row, bool enable);
std::uint32_t IsListRowEnabled(std::int32_t item, std::int32_t row, bool* outEnabled);

// Selection.
std::uint32_t SelectListRow(std::int32_t item, std::int32_t row);  // -1 none
std::uint32_t SelectListRowRange(std::int32_t item, std::int32_t first, std::int32_t count, bool select);
std::uint32_t GetListSelection(std::int32_t item, std::int32_t* outRow);
std::uint32_t GetNextSelectedRow(std::int32_t item, std::int32_t afterRow, std::int32_t* outRow);

// Drawing.
std::uint32_t SetListRedraw(std::int32_t item, bool redraw);
std::uint32_t ScrollListToSelection(std::int32_t item);
std::uint32_t GetListTopRow(std::int32_t item, std::int32_t* outRow);
std::uint32_t GetListRowHeight(std::int32_t item, std::int32_t row, std::int32_t* outHeight);
// The row's rectangle in the item window's client coordinates (empty when scrolled out).
std::uint32_t GetListRowRect(std::int32_t item, std::int32_t row, sys::Rect* outRect);

// Paints the rows that meet area (client coordinates of the item's window)
// into deviceContext: each row's background (the highlight colour when
// selected), then its columns side by side, the row's width shared equally,
// each drawn by the column's procedure when it has one, else from its cells
// (grey text for a disabled row). Space below the last row takes the window
// colour.
std::uint32_t DrawListRows(std::int32_t item, std::uintptr_t deviceContext, const sys::Rect& area);

// Appends one row per text entry of a menu (the menu given, else the menu
// resource), without mnemonics; each row's value is the entry's command id.
std::uint32_t FillPopupFromMenu(std::int32_t item, std::uint32_t menu, std::int16_t menuResourceId);
