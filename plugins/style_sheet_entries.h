// Style sheets for modules, reached by number: records in the internal
// layouts (244-byte paragraph, 140-byte character style sheets) passed in a
// handle or copied out into the caller's buffer, indexes 0-based in the
// current document's lists. A paragraph style's copy carries its own copy of
// the tab list handle, which the caller owns.
#pragma once

#include <cstdint>

#include "platform/memory.h"

// False for a handle smaller than the record, a name the list holds
// already (without regard to case) or no memory; *outIndex: the new index.
std::uint32_t AddStyleSheetEntry(std::int16_t* outIndex, Handle record, std::uint32_t isParagraph);
std::uint32_t GetStyleSheetEntry(std::int32_t index, void* out, std::uint32_t isParagraph);
// *outIndex receives the count when no style has the name.
std::uint32_t FindStyleSheetEntry(const char* name, void* out, std::int16_t* outIndex, std::uint32_t isParagraph);
// Applies style sheet index + 1 to the current selection; false without a
// current item.
std::uint32_t ApplyStyleSheetEntry(std::int32_t index, std::uint32_t isParagraph, std::uint32_t redraw);

void RegisterStyleSheetEntries();
