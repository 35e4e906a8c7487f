// The swatch grid of a colour library: the library's entries laid out in
// pages of a swatch book, three pages side by side as columns, with a
// horizontal scroll bar, keyboard navigation and type-ahead search. The
// entries, their layout, names and values are asked of the library's colour
// model; an entry is named by its value text.
#pragma once

#include <cstdint>

#include "colour/colour_models.h"
#include "platform/memory.h"
#include "ui/control_handlers.h"

constexpr std::uint32_t kSwatchGridClassId = 105;
constexpr std::int32_t kGridPaletteSize = 30;
constexpr std::int32_t kGridVisiblePages = 3;
constexpr std::int32_t kGridScrollBarHeight = 15;
constexpr std::uint32_t kGridTypeAheadTicks = 120;  // 2 seconds
constexpr std::uint32_t kGridNoHandler = 0x5A000C02;

// Item hit and item changed codes of the grid.
constexpr std::int32_t kGridSelectionChanged = 1, kGridFirstPageChanged = 2, kGridModelSet = 3;

// The codes SwatchGridKey acts on.
constexpr std::int32_t kGridKeyHome = 1, kGridKeyEnd = 4, kGridKeyBackspace = 8, kGridKeyPageUp = 11,
                       kGridKeyPageDown = 12, kGridKeyLeft = 28, kGridKeyRight = 29, kGridKeyUp = 30,
                       kGridKeyDown = 31;

#pragma pack(push, 1)
struct GridSelection {
    std::int32_t model;    // the library model code
    std::int32_t pages;
    std::int32_t perPage;  // entries per page
    std::int32_t page;     // -1 none
    std::int32_t entry;    // within the page, -1 none
    std::int32_t first;    // first visible page
};
static_assert(sizeof(GridSelection) == 24);

struct SwatchGridState {
    GridSelection selection;
    GridSelection drawn;        // as last drawn
    std::uint8_t pendingScroll;  // the next selection change comes from a drag
    std::int32_t scrollBarId;
    std::int32_t gridId;
    sys::WindowHandle window;
    char typed[256];
    std::uint32_t lastTyped;    // ticks of 1/60 s
};
#pragma pack(pop)

// Makes the item a swatch grid with its scroll bar; 0x5A000C02 when the item
// has no window, else the framework's code.
std::uint32_t CreateSwatchGrid(std::int32_t itemId, std::int32_t scrollBarId);
void SwatchGridProc(ControlEventRecord* event);
// Draws the grid; without full only what changed since the last drawing.
void DrawSwatchGrid(std::int32_t itemId, bool full);
// One key (a code above, or a character for type-ahead) on the grid's
// state; true when the selection or the first page changed.
bool SwatchGridKey(SwatchGridState* state, std::int32_t key, std::int32_t itemId, std::uint32_t dataId);

// The navigation of SwatchGridKey on a selection record; lastEntry is the
// last entry of the last page that exists. False for a key it does not move by.
bool MoveGridSelection(GridSelection* selection, std::int32_t code, std::int32_t lastEntry);
// The type-ahead text after a key typed at now: cleared first when more than
// 2 seconds passed since the last one; Backspace removes a character.
void GridTypeAhead(char* text, std::uint32_t* lastTyped, std::int32_t key, std::uint32_t now);

bool GetGridSelection(std::int32_t itemId, GridSelection* out);
void SetGridSelection(std::int32_t itemId, const GridSelection& record, bool updateScrollBar);
void SetGridModel(std::int32_t itemId, FourCharCode model);
FourCharCode GetGridModel(std::int32_t itemId);
// The selected entry's value text (kColorValueSize bytes); true when an entry is selected.
bool GetSelectedEntry(std::int32_t itemId, char* outEntry);
void SelectGridCell(std::int32_t itemId, std::int32_t page, std::int32_t row, bool scroll);
void SetGridFirstPage(std::int32_t itemId, std::int32_t first, bool updateScrollBar);

// The grid's 30-entry swatch palette (the pane that shows the grid owns it).
Handle GetGridPalette();
void SetGridPalette(Handle palette);
bool IsGridPaletteInstalled();
void SetGridPaletteInstalled(bool installed);
