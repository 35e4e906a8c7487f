// Union and intersection of two wavy polygons of 5,000 points each, the
// normalisation of one that crosses itself, and a polygon outset.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "geometry/clip/path_normalize.h"
#include "geometry/paths/path_conversions.h"
#include "geometry/paths/path_set_operations.h"
#include "geometry/stroke/path_offset.h"

namespace {

// A closed star-like contour, clockwise on the page, with a ripple so that
// the two operands cross many times.
Handle Ripple(int points, double centreV, double centreH, double phase) {
  Handle path = NewEmptyPath();
  int16_t index = PathAddSubPath(path, 0);
  PathData(path)->flags &= ~kPathClosed;
  std::vector<FixedPoint> p;
  for (int i = 0; i < points - 1; ++i) {
    double a = 2 * M_PI * i / (points - 1);
    double r = 200 + 20 * std::sin(37 * a + phase);
    p.push_back({static_cast<Fixed>((centreV + r * std::sin(a)) * 65536), static_cast<Fixed>((centreH + r * std::cos(a)) * 65536)});
  }
  p.push_back(p.front());
  for (const FixedPoint& q : p) PathInsertPoint(path, index, -1, 0, 0, 0, q.v, q.h, 0, 0);
  PathData(path)->flags |= kPathClosed;
  return path;
}

void Run(benchmark::State& state, bool (*operation)(Handle, Handle, Handle)) {
  Handle a = Ripple(5000, 400, 400, 0), b = Ripple(5000, 420, 450, 1.3);
  Handle result = NewEmptyPath();
  for (auto _ : state) {
    operation(a, b, result);
    benchmark::DoNotOptimize(PathData(result)->subPathCount);
  }
  FreeHandle(a);
  FreeHandle(b);
  FreeHandle(result);
}

void BM_UnionOfTwo5000PointPaths(benchmark::State& state) { Run(state, PathUnion); }
void BM_IntersectionOfTwo5000PointPaths(benchmark::State& state) { Run(state, PathIntersect); }

// Both ripples as one self-crossing path of two sub-paths, under the
// non-zero rule.
void BM_NormalizeTwoCrossing5000PointContours(benchmark::State& state) {
  Handle a = Ripple(5000, 400, 400, 0), b = Ripple(5000, 420, 450, 1.3);
  Handle both = NewEmptyPath();
  ConcatenatePaths(a, b, both);
  for (auto _ : state) {
    Handle path = NewEmptyPath();
    PathCopyInto(both, path);
    PathData(path)->flags &= ~kPathSimplicityValid;
    benchmark::DoNotOptimize(NormalizePath(&path, kNormalizeNonZero, false, true));
    FreeHandle(path);
  }
  FreeHandle(a);
  FreeHandle(b);
  FreeHandle(both);
}

void BM_OutsetOf5000PointPolygon(benchmark::State& state) {
  Handle a = Ripple(5000, 400, 400, 0);
  for (auto _ : state) {
    Handle path = NewEmptyPath();
    PathCopyInto(a, path);
    benchmark::DoNotOptimize(PathOffset(path, -5 * 65536, false, 0, false));
    FreeHandle(path);
  }
  FreeHandle(a);
}

BENCHMARK(BM_UnionOfTwo5000PointPaths)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NormalizeTwoCrossing5000PointContours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OutsetOf5000PointPolygon)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntersectionOfTwo5000PointPaths)->Unit(benchmark::kMillisecond);

}  // namespace
