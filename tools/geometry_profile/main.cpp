// The training run behind the profile-guided build of the polygon engine:
// the set operations, normalisations and outsets that merging items, text
// runaround and clipping make, on the shapes they make them on (rectangles,
// ovals, rounded boxes, polygons of a few to thousands of corners, rings with
// holes), each repeated so that its branches weigh as they do in use. Its
// counts, not its output, are what the build keeps.
#include <cmath>
#include <cstdio>

#include "geometry/clip/path_normalize.h"
#include "geometry/paths/path_conversions.h"
#include "geometry/paths/path_record.h"
#include "geometry/paths/path_set_operations.h"
#include "geometry/stroke/path_offset.h"
#include "model/item_outline.h"

namespace {

Fixed F(double points) { return static_cast<Fixed>(std::lround(points * 65536)); }

// A closed polygon of `corners` corners about a centre, rippled when `ripple`
// is not 0; clockwise on the page unless `hole`.
void AddPolygon(Handle path, int corners, double v, double h, double radius, double ripple, double phase, bool hole) {
  int16_t index = PathAddSubPath(path, 0);
  auto at = [&](int i) {
    double a = 2 * M_PI * i / corners * (hole ? -1 : 1);
    double r = radius + ripple * std::sin(37 * a + phase);
    return FixedPoint{F(v + r * std::sin(a)), F(h + r * std::cos(a))};
  };
  for (int i = 0; i < corners; ++i) {
    FixedPoint p = at(i);
    PathInsertPoint(path, index, -1, 0, 0, 0, p.v, p.h, 0, 0);
  }
  FixedPoint first = at(0);
  PathInsertPoint(path, index, -1, 0, 0, 0, first.v, first.h, 0, 0);
}

Handle Polygon(int corners, double v, double h, double radius, double ripple, double phase) {
  Handle path = NewEmptyPath();
  PathData(path)->flags &= ~kPathClosed;
  AddPolygon(path, corners, v, h, radius, ripple, phase, false);
  PathData(path)->flags |= kPathClosed;
  NormalizePath(&path, kNormalizeEvenOdd, false, true);
  return path;
}

Handle Ring(int corners, double v, double h, double phase) {
  Handle path = NewEmptyPath();
  PathData(path)->flags &= ~kPathClosed;
  int outer = corners / 2 < 3 ? 3 : corners / 2, inner = corners - outer < 3 ? 3 : corners - outer;
  AddPolygon(path, outer, v, h, 200, corners >= 100 ? 20 : 0, phase, false);
  AddPolygon(path, inner, v, h, 120, corners >= 100 ? 12 : 0, phase + 0.5, true);
  PathData(path)->flags |= kPathClosed;
  NormalizePath(&path, kNormalizeEvenOdd, false, true);
  return path;
}

// Every set operation on a and b, `times` times over.
void Combine(Handle a, Handle b, int times) {
  Handle result = NewEmptyPath();
  for (int i = 0; i < times; ++i) {
    PathUnion(a, b, result);
    PathIntersect(a, b, result);
    PathSubtract(a, b, result);
    PathExclusiveOr(a, b, result);
  }
  FreeHandle(result);
}

void Consume(Handle a, Handle b, int times) {
  if (a && b) Combine(a, b, times);
  if (a) FreeHandle(a);
  if (b) FreeHandle(b);
}

}  // namespace

int main() {
  // Polygons and rings from a few corners to thousands: the few-corner
  // shapes are run most, as items are.
  for (int corners : {4, 6, 10, 16, 40, 200, 1000, 5000}) {
    int times = corners <= 16 ? 400 : corners <= 200 ? 20 : 2;
    Consume(Polygon(corners, 400, 400, 200, 0, 0), Polygon(corners, 420, 500, 200, 0, 0.7), times);
    Consume(Ring(corners, 400, 400, 0), Ring(corners, 430, 470, 1.3), times);
    Consume(Polygon(corners, 400, 400, 200, corners >= 100 ? 20 : 0, 0), Polygon(corners, 400, 400, 120, 0, 0.3),
            times);
  }
  // Rectangles overlapping, sharing edges and touching at corners.
  struct Box {
    double top, left, bottom, right;
  };
  const Box boxes[] = {{0, 0, 100, 100}, {50, 50, 150, 150}, {0, 100, 100, 200}, {100, 100, 200, 200},
                       {20, 20, 80, 80}, {0, 0, 100, 300}};
  for (const Box& x : boxes)
    for (const Box& y : boxes)
      Consume(NewRectPath({F(x.top), F(x.left), F(x.bottom), F(x.right)}),
              NewRectPath({F(y.top), F(y.left), F(y.bottom), F(y.right)}), 40);
  // Ovals and rounded boxes, as curves, against each other and boxes.
  for (int i = 0; i < 4; ++i) {
    double d = 30.0 * i;
    Consume(MakeOvalPath(F(0), F(0), F(100), F(160), 0, 0, 0),
            MakeOvalPath(F(d), F(40 + d), F(120 + d), F(140), 0, 0, 0), 40);
    Consume(MakeOvalPath(F(0), F(0), F(100), F(160), 0, 0, 0), NewRectPath({F(d), F(d), F(80 + d), F(120)}), 40);
    Consume(MakeRoundedCornerPath(F(0), F(0), F(100), F(100), 0, F(12), 0, 0),
            MakeRoundedCornerPath(F(d), F(50), F(90 + d), F(170), 0, F(20), 0, 0), 40);
  }
  // Runaround outsets and the normalisation of self-crossing outlines.
  for (int corners : {10, 200, 2000}) {
    for (int i = 0; i < (corners <= 10 ? 100 : 4); ++i) {
      Handle a = Polygon(corners, 400, 400, 200, corners >= 100 ? 20 : 0, 0);
      PathOffset(a, F(-5), false, 0, false);
      FreeHandle(a);
      Handle b = Ring(corners, 400, 400, 0), c = Ring(corners, 430, 470, 1.3), both = NewEmptyPath();
      ConcatenatePaths(b, c, both);
      PathData(both)->flags &= ~kPathSimplicityValid;
      NormalizePath(&both, kNormalizeNonZero, false, true);
      FreeHandle(b);
      FreeHandle(c);
      FreeHandle(both);
    }
  }
  std::puts("geometry profile run done");
  return 0;
}
