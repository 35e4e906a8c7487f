// Helpers shared by the geometry sources; not part of the subsystem's interface.
#pragma once

#include <cstdint>
#include <cstring>

#include "geometry/curves/bezier.h"
#include "platform/fixed.h"
#include "platform/memory.h"

namespace geometry_internal {

// The current document's file format version decides which arithmetic an
// older document keeps using, so that its geometry comes out as it was saved.
inline int FileVersion() { return GetGeometrySettings().fileVersion; }

inline int32_t Abs32(int32_t x) { return x == INT32_MIN ? INT32_MAX : (x < 0 ? -x : x); }

inline int32_t Clamp32(int64_t x) {
  return x > INT32_MAX ? INT32_MAX : (x < INT32_MIN ? INT32_MIN : static_cast<int32_t>(x));
}

// Within 64 units in both coordinates: the coincidence rule for anchors and controls.
inline bool Near64(const FixedPoint& a, const FixedPoint& b) {
  int64_t dv = static_cast<int64_t>(a.v) - b.v, dh = static_cast<int64_t>(a.h) - b.h;
  return dv >= -64 && dv <= 64 && dh >= -64 && dh <= 64;
}

// Records with 2-byte alignment (the 18-byte polygon header) are read and
// written through these so that no misaligned access is made.
template <typename T>
inline T Load(const void* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <typename T>
inline void Store(void* p, const T& v) {
  std::memcpy(p, &v, sizeof v);
}

// Bounds grown on every side, and the meeting of two bounds (edges included).
inline FixedRect GrownRect(const FixedRect& r, Fixed by) {
  FixedRect g = r;
  InsetFixedRect(g, -by, -by);
  return g;
}
inline bool RectsMeet(const FixedRect& a, const FixedRect& b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// All four points of the curve lie beyond one side of the box.
inline bool CurveLiesBeyond(const BezierCurve& c, const FixedRect& box) {
  const FixedPoint* q[4] = {&c.p0, &c.p1, &c.p2, &c.p3};
  auto all = [&](auto test) {
    for (const FixedPoint* p : q)
      if (!test(*p)) return false;
    return true;
  };
  return all([&](const FixedPoint& p) { return p.v < box.top; }) ||
         all([&](const FixedPoint& p) { return p.v > box.bottom; }) ||
         all([&](const FixedPoint& p) { return p.h < box.left; }) ||
         all([&](const FixedPoint& p) { return p.h > box.right; });
}

// Some end anchor of one curve lies within 64 units of an end anchor of the other.
inline bool CurveEndsMeet(const BezierCurve& a, const BezierCurve& b) {
  return Near64(a.p0, b.p0) || Near64(a.p0, b.p3) || Near64(a.p3, b.p0) || Near64(a.p3, b.p3);
}

// The error word behind GetPathError, for the path operations of every file.
void SetPathError(int32_t error);
inline void ClearPathError() { SetPathError(0); }

// Resizes a handle whatever its lock state; true when it got exactly the size.
bool ResizeHandleExactly(Handle handle, int32_t size);

}  // namespace geometry_internal
