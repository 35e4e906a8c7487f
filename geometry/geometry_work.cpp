#include "geometry/geometry_work.h"

FixedPoint* GeometryWorkPoints() {
  static FixedPoint points[kWorkPointCapacity];
  return points;
}

uint8_t& GeometryFlags() {
  static uint8_t flags = 0;
  return flags;
}

int16_t& EditRecaptureCounter() {
  static int16_t counter = 0;
  return counter;
}

StrokeWorkState& StrokeWork() {
  static StrokeWorkState state;
  return state;
}

namespace {
TrapDistanceProvider g_trapDistance = nullptr;
}  // namespace

void SetTrapDistanceProvider(TrapDistanceProvider provider) { g_trapDistance = provider; }

Fixed GetTrapContextDistance(int16_t which) { return g_trapDistance ? g_trapDistance(which) : 0; }
