// The library pane of the Edit Colour dialog (template 297): a colour
// library shown as a swatch grid, with a field in which an entry's name or
// number is typed. Choosing an entry makes the colour that library colour,
// named after the entry.
#pragma once

#include <cstdint>

#include "colour/colour_list.h"
#include "ui/framework.h"

constexpr std::int16_t kLibraryPaneTemplate = 297;
constexpr FourCharCode kLibraryPaneCode = MakeFourCharCode("Book");

void LibraryPaneProc(DialogEventRecord* event);
// The entry's short name in the field of the library page (the current window).
void ShowLibraryEntryName(FourCharCode model, const char* entry);
