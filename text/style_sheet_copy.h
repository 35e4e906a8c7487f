// Style sheet numbers of text copied into another document. A number names
// a record of its document's table, so copied text is given the number of
// the style sheet of the same name (without regard to case) in the target
// document, which gets a copy of the record when it has none (with the style
// sheets it is based on, its next style and a paragraph style sheet's
// character style sheet); H&J indexes go the same way by the H&J's name.
// Colours, dash styles and fonts inside the copied records stay as they
// are. Called by story copying.
#pragma once

#include <cstdint>

// The target's number for a source number: 0 and the special values (No
// Style and above) stay; a number beyond the source table becomes 0; a
// style sheet that cannot be added (memory, or 1,999 style sheets already)
// gives No Style.
std::uint16_t MapParaStyleSheetForCopy(std::int16_t sourceSlot, std::int16_t targetSlot, std::uint16_t number);
std::uint16_t MapCharStyleSheetForCopy(std::int16_t sourceSlot, std::int16_t targetSlot, std::uint16_t number);
// The target's index for a source H&J index: 0 ("Standard") and negative
// values stay; an H&J that cannot be added gives 0.
std::int16_t MapHJIndexForCopy(std::int16_t sourceSlot, std::int16_t targetSlot, std::int16_t index);
