// Style sheets for modules, reached by number: records in the internal
// layouts (244-byte paragraph, 140-byte character style sheets) passed in a
// handle or copied out into the caller's buffer, indexes 0-based in the
// current document's lists or, with no document open, in the default style
// sheets, which a change writes back to the preferences file (a change is
// refused when none is open). A paragraph style's copy carries its own copy
// of the tab list handle, which the caller owns.
#pragma once

#include <cstdint>

#include "platform/memory.h"

// False for a handle smaller than the record, a name the list holds
// already (without regard to case) or no memory; *outIndex: the new index.
std::uint32_t AddStyleSheetEntry(std::int16_t* outIndex, Handle record, std::uint32_t isParagraph);
std::uint32_t GetStyleSheetEntry(std::int32_t index, void* out, std::uint32_t isParagraph);
// The style sheet of a 1-based style-sheet number (as the text holds it),
// copied out like GetStyleSheetEntry: the caller gets a copy, never a
// pointer into the list. False for No Style (0) or a number past the list.
std::uint32_t GetStyleSheetReferenceEntry(std::int32_t number, void* out, std::uint32_t isParagraph);
// The number of style sheets of the kind (of the defaults without a
// document).
std::int32_t CountStyleSheetEntries(bool isParagraph);
// *outIndex receives the count when no style has the name.
std::uint32_t FindStyleSheetEntry(const char* name, void* out, std::int16_t* outIndex, std::uint32_t isParagraph);
// Removes the style sheet at the index: its text keeps its formatting under
// No Style, the later styles' numbers follow them down (text, Based On, Next
// Style, list definitions, the character style of paragraph styles; a
// default paragraph style's PTAB goes with it). False for an index the
// list does not hold.
std::uint32_t DeleteStyleSheetEntry(std::int32_t index, std::uint32_t isParagraph);
// Replaces the record at the index with a copy of the caller's (a paragraph
// style takes its own copy of the tab list and keeps its tab resource id);
// with update set, the text of a paragraph style takes the new attributes.
// False for a missing index or record, another style's name or no memory.
std::uint32_t ReplaceStyleSheetEntry(std::int32_t index, const void* record, std::uint32_t isParagraph,
                                     std::uint32_t update);
// Applies style sheet index + 1 to the current selection; false without a
// current item.
std::uint32_t ApplyStyleSheetEntry(std::int32_t index, std::uint32_t isParagraph, std::uint32_t redraw);

void RegisterStyleSheetEntries();
