#include "editing/outline_panes.h"

// Not built: the fields pages of the outline panes; nothing is read.
std::uint16_t ReadOutlineFields(OutlinePaneState*) { return 0; }
