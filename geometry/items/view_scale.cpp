#include "geometry/items/view_scale.h"

namespace {

bool gScaleOverridden = false;
Fixed gScaleOverride = kFixedOne;

}  // namespace

bool& ItemViewScaleOverridden() { return gScaleOverridden; }
Fixed& ItemViewScaleOverride() { return gScaleOverride; }

Fixed ItemViewScale() {
  if (gScaleOverridden) return gScaleOverride;
  return GetGeometrySettings().viewScale;
}

FixedPoint ScalePointToView(Fixed v, Fixed h) {
  Fixed scale = ItemViewScale();
  if (scale == kFixedOne) return {v, h};
  return {WrapAdd(FixedMultiply(WrapSubtract(v, kFixedOne), scale), kFixedOne),
          WrapAdd(FixedMultiply(WrapSubtract(h, kFixedOne), scale), kFixedOne)};
}
