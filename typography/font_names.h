// Font names for display, including fonts that are not installed, and the
// list of fonts a document uses. Used by the font menus and lists, the
// Usage dialog and printing.
#pragma once

#include <cstdint>

#include "platform/memory.h"

constexpr int kFontDisplayNameSize = 80;

// The installed family's name, or for a number that names no installed
// family "{", the number, ",", the document's stored name or "unknown", "}".
void FontNameForId(std::int16_t fontNumber, char* buffer);
// Walks the current document's character formats and adds every font
// number not yet listed, keeping the list (16-bit numbers) in the order of
// the names, compared in lower case. changed is 0 when the names' checksum
// equals the previous call's. True when fontNumber is used.
bool CollectUsedFonts(Handle* list, std::int32_t* count, std::int16_t fontNumber, std::int16_t* changed);
