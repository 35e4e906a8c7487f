// Moving single pages between spreads and removing spreads left empty: the
// part of page insertion and deletion that spread re-pairing needs.
#pragma once

#include <cstdint>

#include "model/spread.h"

// A new spread without pages after document spread `after` (0: first);
// nullptr when memory is out.
SpreadRecord* InsertEmptySpread(std::int16_t after);
// Moves page `from` of the source spread to index `to` of the destination,
// with the items on it. false when memory is out (nothing changes).
bool MovePageToSpread(SpreadRecord* source, SpreadRecord* destination, std::int16_t from, std::int16_t to);
// Removes a page entry (its items must be gone or moved first), closing the
// gap towards the spine; a spread's only page is only emptied.
void RemovePageFromSpread(SpreadRecord* spread, std::int16_t index);
// Disposes of document spreads first..last with everything on them; with
// keep, their pasteboard items first move to the neighbouring spread.
void RehomePasteboardItems(std::int16_t first, std::int16_t last, bool keep);
// Moves the pages right of the located page (keep) or from it (not keep)
// into a new spread after its spread.
bool SplitSpread(const PageLocation& location, SpreadRecord* spread, bool keep);
