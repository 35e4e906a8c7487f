// The book palette: the floating window "Book" (template 260) of each open
// book, listing its chapters in four columns ("M", Document, Pages, Status)
// with the chapter commands as buttons above them, and File > New > Book.
// The palette reaches the books' model (files/books/books) through the hooks
// it installs.
#pragma once

#include <cstdint>

#include "system/window/window.h"

constexpr std::uint16_t kCommandNewBook = 2303;
constexpr std::int16_t kBookPaletteTemplate = 260;
// Control ids of the palette.
constexpr std::uint32_t kBookList = 1;
constexpr std::uint32_t kBookAddButton = 5, kBookPrintButton = 6, kBookSynchronizeButton = 7, kBookRemoveButton = 8,
                        kBookDownButton = 9, kBookUpButton = 10;

// Registers New Book, the palette's hooks, the command line's book opener
// and the book messages.
void InstallBookPalette();
// The palette window of the open book of the path, 0 when none.
sys::WindowHandle FindBookPalette(const char* path);
// Closes every book palette (at quit); false when one refused.
bool CloseAllBookPalettes();
