// Document points to view coordinates at the current document's view scale,
// about the point (1.0, 1.0).
#pragma once

#include "platform/fixed.h"

FixedPoint ScalePointToView(Fixed v, Fixed h);
