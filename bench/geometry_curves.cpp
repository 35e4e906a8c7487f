// Flattening and intersecting long curved paths.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "geometry/curves/bezier.h"
#include "geometry/paths/path_segments.h"

namespace {

std::vector<BezierCurve> MakeCurves(unsigned seed, int count) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int32_t> step(-20 * 65536, 20 * 65536);
  std::vector<BezierCurve> curves;
  FixedPoint at{300 * 65536, 300 * 65536};
  for (int i = 0; i < count; ++i) {
    BezierCurve c;
    c.p0 = at;
    c.p1 = {at.v + step(random), at.h + step(random)};
    c.p2 = {at.v + step(random), at.h + step(random)};
    at = {at.v + step(random), at.h + step(random)};
    c.p3 = at;
    curves.push_back(c);
  }
  return curves;
}

std::vector<FixedPoint> Flatten(const std::vector<BezierCurve>& curves) {
  std::vector<FixedPoint> points;
  FixedPoint buffer[4096];
  for (const BezierCurve& c : curves) {
    int n = FlattenCurve(c, 0x10000, buffer);
    points.insert(points.end(), buffer + (points.empty() ? 0 : 1), buffer + n);
  }
  return points;
}

void BM_FlattenTenThousandCurves(benchmark::State& state) {
  std::vector<BezierCurve> curves = MakeCurves(1, 10000);
  for (auto _ : state) benchmark::DoNotOptimize(Flatten(curves).size());
}
BENCHMARK(BM_FlattenTenThousandCurves)->Unit(benchmark::kMillisecond);

// Every segment of one flattened path against every segment of the other
// whose box it meets, through the integer segment intersection.
void BM_IntersectTwoFlattenedPaths(benchmark::State& state) {
  std::vector<FixedPoint> a = Flatten(MakeCurves(2, 10000)), b = Flatten(MakeCurves(3, 10000));
  // Buckets of b's segments by a coarse grid, as a sweep would narrow them.
  constexpr int kCell = 16 * 65536;
  std::vector<std::vector<int>> grid(4096);
  auto cell = [](Fixed v, Fixed h) { return ((v / kCell) & 63) * 64 + ((h / kCell) & 63); };
  for (size_t i = 0; i + 1 < b.size(); ++i) grid[cell(b[i].v, b[i].h)].push_back(static_cast<int>(i));
  for (auto _ : state) {
    int64_t hits = 0;
    for (size_t i = 0; i + 1 < a.size(); ++i) {
      for (int dv = -1; dv <= 1; ++dv)
        for (int dh = -1; dh <= 1; ++dh)
          for (int j : grid[cell(a[i].v + dv * kCell, a[i].h + dh * kCell)]) {
            FixedPoint p;
            hits += IntersectSegments(a[i].v, a[i].h, a[i + 1].v, a[i + 1].h, b[j].v, b[j].h, b[j + 1].v,
                                      b[j + 1].h, &p) != 0;
          }
    }
    benchmark::DoNotOptimize(hits);
  }
}
BENCHMARK(BM_IntersectTwoFlattenedPaths)->Unit(benchmark::kMillisecond);

}  // namespace
