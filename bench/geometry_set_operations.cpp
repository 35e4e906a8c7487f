// Set operations against an independent polygon clipper on the same inputs in
// the same run: union and intersection of two circles and of two rippled
// rings at 10, 200 and 5,000 vertices. Both sides start each operation from
// the raw contours, built once outside the timing: the clipper takes them
// into its own tables under the even-odd rule, Vennar copies them and
// normalises both operands (even-odd) before the operation, as its set
// operations need simple operands. Each Vennar benchmark also times the
// clipper and reports clipper_ratio (Vennar's operations per second over the
// clipper's; 1.0 or more is as fast). The last entry prints the growth
// exponents fitted over the sizes. Also: the normalisation of two crossing
// 5,000-point contours and a polygon outset.
#include <benchmark/benchmark.h>

#include <polyclipping/clipper.hpp>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "geometry/clip/path_normalize.h"
#include "geometry/paths/path_conversions.h"
#include "geometry/paths/path_set_operations.h"
#include "geometry_set_operations_inputs.h"
#include "geometry/stroke/path_offset.h"

namespace {

using namespace set_operation_inputs;

// Seconds per operation of the clipper on the same operands.
double ClipperSecondsPerOperation(const Operands& in, ClipperLib::ClipType type) {
  ClipperLib::Paths a = ToClipper(in.a), b = ToClipper(in.b), solution;
  auto run = [&] {
    ClipperLib::Clipper c;
    c.AddPaths(a, ClipperLib::ptSubject, true);
    c.AddPaths(b, ClipperLib::ptClip, true);
    c.Execute(type, solution, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
    benchmark::DoNotOptimize(solution.size());
  };
  int64_t n = 0;
  auto start = std::chrono::steady_clock::now();
  double elapsed = 0;
  while (elapsed < 0.2 || n < 5) {
    run();
    ++n;
    elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  return elapsed / static_cast<double>(n);
}

struct Timing {
  double vennar, clipper;  // seconds per operation
};
std::map<std::string, std::map<int, Timing>>& Timings() {
  static std::map<std::string, std::map<int, Timing>> timings;
  return timings;
}

void Compare(benchmark::State& state, Operands (*make)(int), bool (*operation)(Handle, Handle, Handle),
             ClipperLib::ClipType type, const char* name) {
  int vertices = static_cast<int>(state.range(0));
  Operands in = make(vertices);
  Handle a = ToPath(in.a, false), b = ToPath(in.b, false), result = NewEmptyPath();
  auto start = std::chrono::steady_clock::now();
  int64_t n = 0;
  for (auto _ : state) {
    Handle simpleA = NewEmptyPath(), simpleB = NewEmptyPath();
    PathCopyInto(a, simpleA);
    PathCopyInto(b, simpleB);
    PathData(simpleA)->flags &= ~(kPathSimple | kPathSimplicityValid);
    PathData(simpleB)->flags &= ~(kPathSimple | kPathSimplicityValid);
    NormalizePath(&simpleA, kNormalizeEvenOdd, false, true);
    NormalizePath(&simpleB, kNormalizeEvenOdd, false, true);
    operation(simpleA, simpleB, result);
    benchmark::DoNotOptimize(PathData(result)->subPathCount);
    FreeHandle(simpleA);
    FreeHandle(simpleB);
    ++n;
  }
  double vennar = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / std::max<int64_t>(n, 1);
  double clipper = ClipperSecondsPerOperation(in, type);
  state.counters["clipper_ratio"] = clipper / vennar;
  state.counters["vertices"] = vertices;
  Timings()[name][vertices] = {vennar, clipper};
  FreeHandle(a);
  FreeHandle(b);
  FreeHandle(result);
}

void BM_UnionOfCircles(benchmark::State& s) { Compare(s, Circles, PathUnion, ClipperLib::ctUnion, "union of circles"); }
void BM_IntersectionOfCircles(benchmark::State& s) {
  Compare(s, Circles, PathIntersect, ClipperLib::ctIntersection, "intersection of circles");
}
void BM_UnionOfRippledRings(benchmark::State& s) { Compare(s, Rings, PathUnion, ClipperLib::ctUnion, "union of rings"); }
void BM_IntersectionOfRippledRings(benchmark::State& s) {
  Compare(s, Rings, PathIntersect, ClipperLib::ctIntersection, "intersection of rings");
}

// Least-squares slope of log(time) over log(vertices).
double GrowthExponent(const std::map<int, Timing>& t, bool clipper) {
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  int n = 0;
  for (const auto& [vertices, timing] : t) {
    double x = std::log(vertices), y = std::log(clipper ? timing.clipper : timing.vennar);
    sx += x, sy += y, sxx += x * x, sxy += x * y, ++n;
  }
  if (n < 2) return 0;
  return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

void BM_GrowthSummary(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Timings().size());
  for (const auto& [name, t] : Timings()) {
    std::printf("%-24s", name.c_str());
    for (const auto& [vertices, timing] : t) std::printf("  n=%d ratio %.2f", vertices, timing.clipper / timing.vennar);
    std::printf("  growth exponent: Vennar %.2f, clipper %.2f\n", GrowthExponent(t, false), GrowthExponent(t, true));
  }
}

BENCHMARK(BM_UnionOfCircles)->Arg(10)->Arg(200)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IntersectionOfCircles)->Arg(10)->Arg(200)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UnionOfRippledRings)->Arg(10)->Arg(200)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IntersectionOfRippledRings)->Arg(10)->Arg(200)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GrowthSummary)->Iterations(1);

// Both ripples as one self-crossing path of two sub-paths, under the
// non-zero rule.
Handle RawRipple(int points, double v, double h, double phase) {
  Contour c = RippledContour(points - 1, v, h, 200, 20, phase, true);
  Handle path = NewEmptyPath();
  PathData(path)->flags &= ~kPathClosed;
  int16_t index = PathAddSubPath(path, 0);
  for (const FixedPoint& q : c) PathInsertPoint(path, index, -1, 0, 0, 0, q.v, q.h, 0, 0);
  PathInsertPoint(path, index, -1, 0, 0, 0, c[0].v, c[0].h, 0, 0);
  PathData(path)->flags |= kPathClosed;
  return path;
}

void BM_NormalizeTwoCrossing5000PointContours(benchmark::State& state) {
  Handle a = RawRipple(5000, 400, 400, 0), b = RawRipple(5000, 420, 450, 1.3);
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
  Handle a = RawRipple(5000, 400, 400, 0);
  for (auto _ : state) {
    Handle path = NewEmptyPath();
    PathCopyInto(a, path);
    benchmark::DoNotOptimize(PathOffset(path, -5 * 65536, false, 0, false));
    FreeHandle(path);
  }
  FreeHandle(a);
}

BENCHMARK(BM_NormalizeTwoCrossing5000PointContours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OutsetOf5000PointPolygon)->Unit(benchmark::kMillisecond);

}  // namespace
