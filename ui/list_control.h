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

#include "system/menu/menu.h"
#include "system/window/window.h"
#include "ui/cell_list.h"
#include "ui/control_handlers.h"
#include "ui/data_container.h"

constexpr std::uint32_t kListMultipleSelection = 0x00000001;
constexpr std::uint32_t kListRowsWithCells = 0x40000003;
constexpr std::uint32_t kListRowsWithSwatches = 0x50000003;
constexpr std::int32_t kListRowHeight = 16;  // pixels

using ListDrawProc = void (*)(std::int32_t item, std::int32_t row, std::uintptr_t deviceContext, const sys::Rect* rect);

std::uint32_t CreateListBoxControl(std::int32_t item, std::uint32_t flags, ListDrawProc draw);
std::uint32_t CreateListControl(std::int32_t item, std::uint32_t flags);
std::uint32_t CreatePopupControl(std::int32_t item, std::int32_t labelItem, std::uint32_t flags, ListDrawProc draw);
// While a pop-up with a drawing procedure is dropped, its menu rows are
// measured and drawn by it: the window that owns the menu hands on its
// measure and draw requests (false when they are not such a row's).
bool MeasurePopupMenuRow(void* measureRecord);
bool DrawPopupMenuRow(const void* drawRecord);
// A letter typed while a pop-up's rows are up as a menu of the window: the
// menu's answer that makes the next row starting with it the menu's place
// (0 when no row does, or the menu is not a pop-up's).
sys::LResult AnswerPopupMenuCharacter(std::uint32_t windowId, std::uint32_t character, sys::MenuHandle menu);
// A free-standing pop-up menu: rows kept by a hidden control of its own.
// *inOutItem names the control: a free item id, or 0 (or a taken one) for a
// new one; it is then set to the control's item id.
std::uint32_t CreatePopupMenuControl(std::int32_t* inOutItem, std::uint32_t flags, ListDrawProc draw);
// Shows the rows of a pop-up menu control (or any list) as a menu at a
// screen point; a choice becomes the selection, and the window hears item
// hit 7 with the row. *outRow is the row chosen, -1 when none.
constexpr std::int32_t kHitPopupMenuChoice = 7;
std::uint32_t ShowPopupMenuControl(std::int32_t item, sys::Point screen, std::int32_t* outRow);
// A click on a row, in a column that has a pop-up, reports item hit 23 once
// the row is selected; data2 points at the row and the column.
constexpr std::int32_t kHitCellClick = 23;
struct ListCellClick {
    std::int32_t row;
    std::int32_t column;
};
std::uint32_t DisposeListControl(std::int32_t item);
bool IsListControl(std::int32_t item);

// Columns (column 0 exists from the start). A column may have a header
// button (headerItem) above the list and a pop-up (popupItem) that sets its
// value; 0 for none.
std::uint32_t AddListColumn(std::int32_t item, std::uint32_t flags, std::int32_t headerItem, std::int32_t popupItem,
                            ListDrawProc draw, std::int32_t* outColumn);
// Gives a column (column 0 too) its header button and pop-up.
std::uint32_t SetListColumnHeader(std::int32_t item, std::int32_t column, std::int32_t headerItem,
                                  std::int32_t popupItem);
std::uint32_t GetListColumnCount(std::int32_t item, std::int32_t* outCount);
// Lays the columns out across the list: a column with a header button is as
// wide as its button, the others share what is left (the last shown column
// takes any rest); hidden columns take no room. The header buttons move onto
// the strip just above the list, each over its column.
std::uint32_t LayoutListColumns(std::int32_t item);
// state: kControlHidden, kControlDisabled or kControlDimmed, kControlEnabled;
// the header button follows, and the columns are laid out again.
std::uint32_t SetListColumnState(std::int32_t item, std::int32_t column, std::int16_t state);
// The column's value: its pop-up's selected row value, else its header
// button's check value, else 0.
std::uint32_t GetListColumnValue(std::int32_t item, std::int32_t column, std::int32_t* outValue);
// Where the column lies, in the list window's client coordinates (empty when hidden).
std::uint32_t GetListColumnRect(std::int32_t item, std::int32_t column, sys::Rect* outRect);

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
// Whether the current event's point (screen pixels) lies on the row as it is shown.
std::uint32_t IsListRowHit(std::int32_t item, std::int32_t row, bool* outHit);

// Paints the rows that meet area (client coordinates of the item's window)
// into deviceContext: each row's background (the highlight colour when
// selected), then its columns side by side, the row's width shared equally,
// each drawn by the column's procedure when it has one, else from its cells
// (grey text for a disabled row). Space below the last row takes the window
// colour.
std::uint32_t DrawListRows(std::int32_t item, std::uintptr_t deviceContext, const sys::Rect& area);

// ---- Column cell procedures ------------------------------------------------------------
// A list's control data lies in its window's container, held by the list's
// control handler (which owns it): a 44-byte header, then one 20-byte entry
// per column whose first field is the column's cell procedure (an index of
// the registry below; 0 is the framework's own, which answers with the text
// of the column's cells). Rows and cells have records in the same container,
// made when first asked for.
struct ListControlHeader {
    std::int32_t item;
    std::uint32_t flags;
    std::int32_t columnCount;
    std::uint32_t kind;  // 0 list box, 1 list with columns, 2 pop-up
    std::uint32_t reserved[7];
};
static_assert(sizeof(ListControlHeader) == 44);
struct ListColumnEntry {
    std::uint32_t cellProcedure;
    std::uint32_t flags;
    std::int32_t headerItem;
    std::int32_t popupItem;
    std::int16_t state;
    std::int16_t width;  // as last laid out, pixels
};
static_assert(sizeof(ListColumnEntry) == 20);
constexpr std::int32_t kListColumnTableOffset = 44;

// What a cell entry holds.
struct ListCellRecord {
    CellList cells;  // the cell's cells, kNoHandle when empty
    std::int32_t row;
    std::int32_t column;
    std::uint32_t rowEntry;
};
static_assert(sizeof(ListCellRecord) == 16);

// The request a cell procedure receives (zero-filled before use).
#pragma pack(push, 2)
struct ListCellRequest {
    std::uint32_t reserved0[2];
    std::int32_t item;  // 8: the list's item id
    std::uint16_t reserved12;
    std::uint16_t request;  // 14
    std::uint32_t field16;  // 16: 0
    std::uint8_t reserved20[32];
    DataContainer container;   // 52: where the cell records live
    std::uint32_t cellEntry;   // 56: the cell's entry
    std::uint32_t textEntry;   // 60: the text; the procedure may replace the entry
    std::uint8_t reserved64[16];
    std::uint32_t field80;  // 80: 0
    std::uint32_t field84;  // 84: 0
    std::uint32_t reserved88[2];
};
#pragma pack(pop)
static_assert(sizeof(ListCellRequest) == 96);
constexpr std::uint16_t kCellRequestText = 5;
using ListCellProc = void (*)(ListCellRequest* request);

// null: the framework's own procedure.
std::uint32_t SetListColumnCellProc(std::int32_t item, std::int32_t column, ListCellProc procedure);
// The procedure a column-table index names (the framework's own for 0, null when unknown).
ListCellProc FindListCellProc(std::uint32_t index);

// A row's data value by list kind: for the framework's lists the row's entry
// in the container (made on first use), with the handler owning the list's
// data; 0x5A000C10 for an editable pop-up, whose rows the system control keeps.
std::uint32_t GetListRowLong(std::int32_t item, std::int32_t row, std::uint32_t* outHandler, std::int32_t reserved,
                             std::uint32_t* outData);
// The entry of a row's cell record for a column, made when missing; error 5
// for a column below 0 or past the list's columns.
std::uint32_t GetListCellEntry(DataContainer container, std::uint32_t rowEntry, std::int32_t column,
                               DataContainer* outContainer, std::uint32_t* outCellEntry);
// The text the column's cell procedure gives for the cell, copied into
// outText: at most kListCellTextSize bytes with the NUL. Errors leave outText alone.
constexpr std::int32_t kListCellTextSize = 256;
std::uint32_t GetListCellText(std::int32_t item, std::int32_t row, std::int32_t column, char* outText);
// The text a row shows in its first column (kListCellTextSize bytes).
std::uint32_t GetListRowDisplayText(std::int32_t item, std::int32_t row, char* outText);
// True when the modifier word holds Alt (the compare modifier) and exactly
// two rows of the list are selected; *outFirst and *outSecond are those rows.
bool GetCompareSelection(std::int32_t item, std::int32_t* outFirst, std::int32_t* outSecond);

// The class procedure of the framework's lists (registered with the pop-up lists).
void ListControlClassProc(ControlEventRecord* event);

// Appends one row per text entry of a menu (the menu given, else the menu
// resource), without mnemonics; each row's value is the entry's command id.
std::uint32_t FillPopupFromMenu(std::int32_t item, std::uint32_t menu, std::int16_t menuResourceId);
