#include "geometry/items/view_scale.h"

#include "geometry/items/item_services.h"

FixedPoint ScalePointToView(Fixed v, Fixed h) {
  Fixed scale = ItemViewScale();
  if (scale == kFixedOne) return {v, h};
  return {WrapAdd(FixedMultiply(WrapSubtract(v, kFixedOne), scale), kFixedOne),
          WrapAdd(FixedMultiply(WrapSubtract(h, kFixedOne), scale), kFixedOne)};
}
