// Helpers shared by the stroking sources; not part of the subsystem's interface.
#pragma once

#include "geometry/curves/bezier.h"
#include "geometry/paths/path_builder.h"

namespace stroke_internal {

// The sub-path a builder is writing and its points so far.
inline SubPathRecord* Current(PathBuilder* b) { return reinterpret_cast<SubPathRecord*>(b->current); }
inline FixedPoint* Written(PathBuilder* b) { return SubPathPoints(Current(b)); }
inline int32_t WrittenCount(PathBuilder* b) { return Current(b)->pointCount; }
inline void SetWrittenCount(PathBuilder* b, int32_t n) {
  Current(b)->pointCount = static_cast<int16_t>(n);
  b->write = b->current + kSubPathHeaderSize + 8 * n;
}

inline FixedPoint Sub(const FixedPoint& a, const FixedPoint& b) {
  return {WrapSubtract(a.v, b.v), WrapSubtract(a.h, b.h)};
}
inline FixedPoint Add(const FixedPoint& a, const FixedPoint& b) { return {WrapAdd(a.v, b.v), WrapAdd(a.h, b.h)}; }

inline BezierCurve CubicAt(const FixedPoint* p) { return {p[0], p[1], p[2], p[3]}; }

// The view scale strokes are measured at: the document's while more than one
// document window is open, else 1.0.
inline Fixed DocumentScale() {
  GeometrySettings settings = GetGeometrySettings();
  return settings.openWindowCount > 1 && settings.viewScale > 0 ? settings.viewScale : kFixedOne;
}

// Re-reads a builder's positions after other code appended to its path.
inline void Reattach(PathBuilder* b) {
  bool wasLocked = b->wasLocked;
  PathBuilderAttach(b, b->path);
  b->wasLocked = wasLocked;
}

inline int16_t MemoryErrorOr108() {
  MemoryError error = GetMemoryError();
  return error != kMemoryOk ? error : kMemoryFull;
}

}  // namespace stroke_internal
