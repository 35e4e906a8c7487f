#include "geometry/geometry_work.h"

FixedPoint* GeometryWorkPoints() {
  static FixedPoint points[kWorkPointCapacity];
  return points;
}

uint8_t& GeometryFlags() {
  static uint8_t flags = 0;
  return flags;
}
