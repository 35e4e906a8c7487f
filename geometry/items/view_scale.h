// Document points to view coordinates at the current document's view scale,
// about the point (1.0, 1.0).
#pragma once

#include "platform/fixed.h"

FixedPoint ScalePointToView(Fixed v, Fixed h);

// The view scale items are drawn at: the current document's, or the one put
// in force in its place (ScopedItemViewScale, model/item_services.h, sets
// and restores the override).
Fixed ItemViewScale();
bool& ItemViewScaleOverridden();
Fixed& ItemViewScaleOverride();
