// The Lists palette (View > Show Lists): the entries of a list definition
// of the current document or of an open book's chapters with their page numbers, a search by the start
// of their text, a jump to an entry's text, Update and Build. The shell
// installs ListsPaletteProc as the palette toggles' window at start-up;
// the Lists dialog refills it after Save.
#pragma once

#include <cstdint>

struct DialogEventRecord;

constexpr std::int16_t kListsPaletteTemplate = 262;

// Items of template 262.
constexpr std::int32_t kListsPaletteNames = 1;
constexpr std::int32_t kListsPaletteEntries = 2;
constexpr std::int32_t kListsPaletteUpdate = 3;
constexpr std::int32_t kListsPaletteBuild = 4;
constexpr std::int32_t kListsPaletteSource = 8;
constexpr std::int32_t kListsPaletteFind = 9;

// The palette's least and greatest size in pixels.
constexpr std::int32_t kListsPaletteMinWidth = 284, kListsPaletteMinHeight = 260;
constexpr std::int32_t kListsPaletteMaxWidth = 600, kListsPaletteMaxHeight = 900;

void ListsPaletteProc(DialogEventRecord* event);

// The sources pop-up follows the open books: a book opened gets a row
// named by its file (a palette with nothing to show takes it as its
// source); a book closing loses its row, and the palette shows what is
// left when it was the source.
struct BookRecord;
void ListsPaletteBookOpened(BookRecord* book);
void ListsPaletteBookClosed(BookRecord* book);

// After the Lists dialog saved: when the palette is open and shows the
// current document, its list pop-up is refilled and its former list
// selected again (else the first, with its entries cleared).
void RefreshListsPaletteNames();

// The height the entries list takes in a client area of that height: whole
// rows below its top, and the list's border.
std::int32_t SnapEntriesHeight(std::int32_t available, std::int32_t rowHeight);
