// The least of the Measurements palette that the rulers' tracks call: the
// palette's own refresh replaces it when it is built (its definition takes
// the place of this one at link time).
#pragma once

#include <cstdint>

// Requests the tracks make: 0 the current item, 8 a horizontal guide, 9 a
// vertical guide, 10 the zero point being dragged.
void UpdateMeasurements(std::int16_t request);
