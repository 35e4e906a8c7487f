// The paper height a job needs on a roll-fed device printing a custom page
// size with the automatic height: as long as the pages it places along the
// roll, at the job's scale, with the bleed and the room its marks take.
#pragma once

#include <cstdint>

#include "platform/fixed.h"

// The most pages the job prints side by side: with Spreads in landscape,
// the pages of one spread from the first one printed to the spread's end or
// the end of its range, over the job's page list (all pages without one);
// otherwise 1.
std::int16_t CountRollPagesAcross();

// The custom paper height (points) for the current document and print
// settings, at most the description's largest media height when it gives one.
Fixed ComputeRollHeight();
