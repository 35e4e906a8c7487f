// Hot paths of shape regions: a curved page-sized path turned into a region
// (every item drawn at a new scale does this), and a region of a few hundred
// rectangles rotated and scaled (rotated picture boxes and their masks).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "geometry/paths/path_record.h"
#include "geometry/regions/path_regions.h"
#include "geometry/regions/region_transform.h"

namespace {

Handle CurvedPath() {
    Handle path = NewEmptyPath();
    const std::int16_t sp = PathAddSubPath(path, kSubPathBezier);
    constexpr int kAnchors = 64;
    for (int i = 0; i <= kAnchors; ++i) {
        const double a = 2 * M_PI * (i % kAnchors) / kAnchors, r = 250 + 40 * std::sin(5 * a), k = 0.05 * r;
        auto at = [](double v) { return Fixed(v * 65536); };
        const double v = 400 + r * std::sin(a), h = 300 + r * std::cos(a);
        PathInsertPoint(path, sp, -1, 0, at(v - k * std::cos(a)), at(h + k * std::sin(a)), at(v), at(h),
                        at(v + k * std::cos(a)), at(h - k * std::sin(a)));
    }
    UpdatePathBounds(path);
    return path;
}

void BM_CurvedPathToRegion(benchmark::State& state) {
    Handle path = CurvedPath();
    for (auto _ : state) {
        sys::DrawObject region = ConvertPathToRegion(path, nullptr, false);
        benchmark::DoNotOptimize(region);
        sys::DeleteDrawingObject(region);
    }
    FreeHandle(path);
}
BENCHMARK(BM_CurvedPathToRegion);

void BM_RotateRegionOfRects(benchmark::State& state) {
    std::vector<sys::DrawRect> rects;
    for (int i = 0; i < 300; ++i) rects.push_back({(i * 37) % 500, (i * 53) % 700, (i * 37) % 500 + 40, (i * 53) % 700 + 25});
    sys::DrawObject region = sys::NewRegionFromRects(rects.data(), rects.size());
    TransformRecord t, inverse;
    MakeRotateTransform(30 * kFixedOne, &t);
    TransformRecord scale;
    MakeScaleTransform(kFixedOne + kFixedHalf, kFixedOne + kFixedHalf, &scale);
    ConcatTransforms(&t, &scale, &t);
    InvertTransform(&t, &inverse);
    for (auto _ : state) {
        sys::DrawObject out = TransformRegion(region, nullptr, nullptr, t, inverse);
        benchmark::DoNotOptimize(out);
        sys::DeleteDrawingObject(out);
    }
    sys::DeleteDrawingObject(region);
}
BENCHMARK(BM_RotateRegionOfRects)->Unit(benchmark::kMillisecond);

}  // namespace
