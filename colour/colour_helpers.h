// Colour services shared by drawing, printing, pictures and the colour
// dialogs: the current port's colours from a colour id and shade (grey
// patterns on monochrome printers, PostScript colours when writing
// PostScript), plates, process-ink ids, lookup by plate or library name, and
// the display's colour mode.
#pragma once

#include <cstdint>

#include "platform/fixed.h"

// Called at start-up and when the display settings change.
void RefreshScreenColorMode();
