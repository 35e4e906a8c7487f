// The operands of the set-operation benchmarks: two circles, or two rippled
// rings, of a given number of vertices, as Vennar paths and as clipper paths.
#pragma once

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/clip/path_normalize.h"
#include "geometry/paths/path_conversions.h"

namespace set_operation_inputs {

using Contour = std::vector<FixedPoint>;

inline FixedPoint At(double v, double h) { return {static_cast<Fixed>(v * 65536), static_cast<Fixed>(h * 65536)}; }

// Clockwise on the page (v grows downwards); ripples give many crossings.
inline Contour RippledContour(int points, double centreV, double centreH, double radius, double ripple, double phase,
                       bool clockwise) {
  Contour p;
  for (int i = 0; i < points; ++i) {
    double a = 2 * M_PI * i / points * (clockwise ? 1 : -1);
    double r = radius + ripple * std::sin(37 * a + phase);
    p.push_back(At(centreV + r * std::sin(a), centreH + r * std::cos(a)));
  }
  return p;
}

// Two operands of `vertices` corners each.
struct Operands {
  std::vector<Contour> a, b;
};

inline Operands Circles(int vertices) {
  return {{RippledContour(vertices, 400, 400, 200, 0, 0, true)}, {RippledContour(vertices, 420, 500, 200, 0, 0.7, true)}};
}

// A ring: a rippled outline around a rippled hole, half the corners each.
inline std::vector<Contour> Ring(int vertices, double v, double h, double phase) {
  int outer = std::max(3, vertices / 2), inner = std::max(3, vertices - outer);
  return {RippledContour(outer, v, h, 200, vertices >= 100 ? 20 : 0, phase, true),
          RippledContour(inner, v, h, 120, vertices >= 100 ? 12 : 0, phase + 0.5, false)};
}

inline Operands Rings(int vertices) { return {Ring(vertices, 400, 400, 0), Ring(vertices, 430, 470, 1.3)}; }

// With `normalize`, made simple under the even-odd rule, as the set
// operations are given their operands; without, the contours as they are.
inline Handle ToPath(const std::vector<Contour>& contours, bool normalize = true) {
  Handle path = NewEmptyPath();
  PathData(path)->flags &= ~kPathClosed;
  for (const Contour& c : contours) {
    int16_t index = PathAddSubPath(path, 0);
    for (const FixedPoint& q : c) PathInsertPoint(path, index, -1, 0, 0, 0, q.v, q.h, 0, 0);
    PathInsertPoint(path, index, -1, 0, 0, 0, c[0].v, c[0].h, 0, 0);
  }
  PathData(path)->flags |= kPathClosed;
  if (normalize) NormalizePath(&path, kNormalizeEvenOdd, false, true);
  return path;
}

inline ClipperLib::Paths ToClipper(const std::vector<Contour>& contours) {
  ClipperLib::Paths out;
  for (const Contour& c : contours) {
    ClipperLib::Path p;
    for (const FixedPoint& q : c) p.push_back({q.h, q.v});
    out.push_back(p);
  }
  return out;
}

}  // namespace set_operation_inputs
