// Trap records travelling with colours into another colour list.
// A trap record is a tagged record of the object colour (creator ZVKI,
// type TRPD, or TRPX when it also names a third colour): item 0 the object
// colour, item 1 the background colour (none for an indeterminate
// background), item 2 the third colour of a TRPX, and 14 bytes of data:
// object id, background id (0xFFFC indeterminate), third id (0xFFFC none),
// the signed 32-bit trap value and 32 bits of flags. Called when items,
// text or colours are brought from one document into another.
#pragma once

#include <cstdint>

#include "colour/colour_list.h"
#include "colour/trap_specs.h"

// One colour brought over: its id in the source list and in the target.
struct TrapColorPair {
    std::uint16_t sourceId;
    std::uint16_t targetId;
    std::uint16_t kind;  // 4
};

// For each pair, every trap record the source holds on the source colour
// (as the object, the background or the third colour) is set in the target
// with the target colour in its place and the record's other colours: each
// found among the pairs, else by name in the target; an indeterminate
// background stays indeterminate; a trap record with a colour the target
// lacks is left behind. The target's trap record of the same colours is
// replaced. The number of trap records set.
std::int32_t CopyTrapSpecsForColors(const TrapColorPair* pairs, std::int32_t count, Handle source, Handle target);

// The trap settings of an older document: its old colour table (a 34-byte
// header, then one entry per colour of the list: its id at byte 0, the index
// of its first trap entry at bytes 48-49, negative for none, and its
// NUL-terminated name from byte 50, padded to even) and its table of 10-byte
// trap entries (16-bit flags, bit 1 overprint; the 32-bit trap value; the
// background colour id, 255 indeterminate; a spare byte; the 16-bit index of
// the colour's next entry, negative at the end). Every entry of a colour's
// chain becomes a new independent trap record of the pair, a pair named
// twice getting two; an entry the list cannot hold (an unknown colour, a
// value that is no trap) is left out. A table running past its bytes ends
// the walk there, and a chain ends at an entry already read.
// 1, or 0 when there are no trap entries.
std::int16_t ImportOldTrapSpecs(Handle list, Handle colourTable, Handle trapEntries);
