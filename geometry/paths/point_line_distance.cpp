#include "geometry/paths/point_line_distance.h"

#include "geometry/items/fixed_geometry.h"

Fixed PointToLineDistance(Fixed va, Fixed ha, Fixed vb, Fixed hb, Fixed v, Fixed h) {
  Fixed d = ComputePointDistance(va, ha, vb, hb);
  if (d == 0) return ComputePointDistance(va, ha, v, h);
  Fixed across = WrapSubtract(FixedMultiply(WrapSubtract(h, ha), FixedDivide(WrapSubtract(vb, va), d)),
                              FixedMultiply(WrapSubtract(v, va), FixedDivide(WrapSubtract(hb, ha), d)));
  return across < 0 ? WrapNegate(across) : across;
}
