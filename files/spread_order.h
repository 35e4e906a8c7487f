// Reversing a run of document spreads in the current document's spread
// list: the Library palette moves entries with two such reversals, the page
// move command with one. Pages are not renumbered and nothing is redrawn;
// the callers do that.
#pragma once

#include <cstdint>

// first and last count document spreads from 1, after the master spreads.
void ReverseSpreadRange(std::int16_t first, std::int16_t last);
