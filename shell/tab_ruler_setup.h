// The view rulers' setup record for the tab ruler of the paragraph dialogs:
// the divisions of a mode's unit at a scale, as the document window's rulers
// divide it. Mode 0 takes the horizontal unit, 1 the vertical one, 2 the
// program-wide ruler unit, which becomes unit (the unit style sheets are
// edited in).
#pragma once

#include <cstdint>

#include "platform/fixed.h"
#include "ui/tab_ruler.h"

void SetupTabRulerDivisions(std::int16_t mode, Fixed scale, std::uint8_t unit, TabRulerTicks* out);
