// Stroking long curved lines: the solid outline, a dash style and a stripe
// style of a wandering 60-cubic line, as drawing a frame or a line item does.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "geometry/paths/path_builder.h"
#include "geometry/stroke/dash_stripe.h"
#include "geometry/stroke/stroke_style.h"

namespace {

Handle MakeLine(unsigned seed, int cubics) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int32_t> step(-30 * 65536, 30 * 65536);
  std::vector<FixedPoint> stored;
  FixedPoint at{300 * 65536, 300 * 65536};
  stored.push_back(at);
  stored.push_back(at);
  for (int i = 0; i < cubics; ++i) {
    stored.push_back({at.v + step(random), at.h + step(random)});
    at = {at.v + step(random), at.h + 40 * 65536};
    stored.push_back({at.v + step(random), at.h + step(random)});
    stored.push_back(at);
  }
  stored.push_back(at);
  Handle path = NewEmptyPath();
  PathData(path)->flags &= ~kPathClosed;
  PathAddSubPathWithPoints(path, stored.data(), static_cast<int16_t>(stored.size()),
                           static_cast<int16_t>(stored.size()), 0, kSubPathBezier);
  return path;
}

// Solid, "Dotted" and "Double" as the default list holds them.
DashStyleRecord BenchStyle(uint16_t styleId) {
  DashStyleRecord style{};
  style.id = styleId;
  style.patternLength = 65536;
  if (styleId == 1) {
    style.count = 2, style.segments[0] = 0x999A, style.segments[1] = 0x6666;
    style.patternLength = 5 * 65536, style.proportional = 1;
  } else if (styleId == 5) {
    style.kind = kStripeKind, style.count = 3;
    style.segments[0] = style.segments[1] = style.segments[2] = 0x5553;
  }
  return style;
}

void StrokeWithStyle(benchmark::State& state, uint16_t styleId) {
  Handle line = MakeLine(7, 60);
  DashStyleRecord style = BenchStyle(styleId);
  for (auto _ : state) {
    Handle out = NewEmptyPath();
    benchmark::DoNotOptimize(StrokePathWithStyle(line, 0, 4 * 65536, style, kRoundCap, 1, 0, out, 0, false, false));
    FreeHandle(out);
  }
  FreeHandle(line);
}

void BM_StrokeSolid(benchmark::State& state) { StrokeWithStyle(state, 0); }
void BM_StrokeDotted(benchmark::State& state) { StrokeWithStyle(state, 1); }
void BM_StrokeDouble(benchmark::State& state) { StrokeWithStyle(state, 5); }

}  // namespace

BENCHMARK(BM_StrokeSolid);
BENCHMARK(BM_StrokeDotted);
BENCHMARK(BM_StrokeDouble);
