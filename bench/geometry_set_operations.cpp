// Union and intersection of two wavy polygons of 5,000 points each.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "geometry/paths/path_set_operations.h"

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

BENCHMARK(BM_UnionOfTwo5000PointPaths)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntersectionOfTwo5000PointPaths)->Unit(benchmark::kMillisecond);

}  // namespace
