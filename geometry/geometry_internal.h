// Helpers shared by the geometry sources; not part of the subsystem's interface.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/fixed.h"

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

// The error word behind GetPathError, for the path operations of every file.
void SetPathError(int32_t error);
inline void ClearPathError() { SetPathError(0); }

}  // namespace geometry_internal
