#include "editing/seam_edit_view.h"

// Nothing is shown until the palette exists.
__attribute__((weak)) void UpdateMeasurements(std::int16_t) {}
