// Not a timing: one line per case with a hash of the result of each set
// operation (and of normalisation) over some 3,500 random and awkward inputs,
// written to the file named by VENNAR_RESULT_HASHES (else
// set_operation_hashes.txt). Two builds that should compute the same results
// give the same file; compare them before and after a change meant only to
// make the engine faster.
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>
#include "geometry/clip/path_normalize.h"
#include "geometry/paths/path_conversions.h"
#include "geometry/paths/path_set_operations.h"
#include "platform/memory.h"

namespace {
using Contour = std::vector<FixedPoint>;
FixedPoint At(double v, double h) { return {static_cast<Fixed>(std::lround(v * 65536)), static_cast<Fixed>(std::lround(h * 65536))}; }
Contour Rippled(int points, double cv, double ch, double radius, double ripple, double phase, bool cw, double rot = 0, int freq = 37) {
  Contour p;
  for (int i = 0; i < points; ++i) {
    double a = 2 * M_PI * i / points * (cw ? 1 : -1) + rot;
    double r = radius + ripple * std::sin(freq * a + phase);
    p.push_back(At(cv + r * std::sin(a), ch + r * std::cos(a)));
  }
  return p;
}
Handle ToPath(const std::vector<Contour>& cs, bool normalize) {
  Handle path = NewEmptyPath();
  PathData(path)->flags &= ~kPathClosed;
  for (const Contour& c : cs) {
    int16_t index = PathAddSubPath(path, 0);
    for (const FixedPoint& q : c) PathInsertPoint(path, index, -1, 0, 0, 0, q.v, q.h, 0, 0);
    PathInsertPoint(path, index, -1, 0, 0, 0, c[0].v, c[0].h, 0, 0);
  }
  PathData(path)->flags |= kPathClosed;
  if (normalize) NormalizePath(&path, kNormalizeEvenOdd, false, true);
  return path;
}
Handle Circle(double v, double h, double r) {
  const double k = 0.5522847498 * r;
  auto P = [](double pv, double ph) { return At(pv, ph); };
  FixedPoint t[5][3] = {{P(v - k, h + r), P(v, h + r), P(v + k, h + r)}, {P(v + r, h + k), P(v + r, h), P(v + r, h - k)},
                        {P(v + k, h - r), P(v, h - r), P(v - k, h - r)}, {P(v - r, h - k), P(v - r, h), P(v - r, h + k)},
                        {P(v - k, h + r), P(v, h + r), P(v + k, h + r)}};
  Handle path = NewEmptyPath();
  int16_t index = PathAddSubPath(path, kSubPathBezier);
  PathData(path)->flags &= ~kPathClosed;
  for (auto& q : t) PathInsertPoint(path, index, -1, 0, q[0].v, q[0].h, q[1].v, q[1].h, q[2].v, q[2].h);
  PathData(path)->flags |= kPathClosed;
  return path;
}
uint64_t Mix(uint64_t x, const void* d, size_t n) {
  const uint8_t* p = static_cast<const uint8_t*>(d);
  for (size_t i = 0; i < n; ++i) x = (x ^ p[i]) * 1099511628211ull;
  return x;
}
uint64_t Hash(Handle h, uint64_t x) {
  PathRecord* r = PathData(h);
  int32_t flags = r->flags, count = r->subPathCount;
  x = Mix(x, &flags, 4);
  x = Mix(x, &count, 4);
  for (int16_t i = 0; i < count; ++i) {
    SubPathRecord* sp = PathSubPath(h, i);
    int32_t f = sp->flags, n = sp->pointCount;
    x = Mix(x, &f, 4);
    x = Mix(x, &n, 4);
    x = Mix(x, SubPathPoints(sp), 8 * n);
  }
  return x;
}
FILE* out;
int cases = 0;
void Run(Handle a, Handle b, const char* tag) {
  bool (*ops[4])(Handle, Handle, Handle) = {PathIntersect, PathUnion, PathSubtract, PathExclusiveOr};
  for (int m = 0; m < 4; ++m) {
    Handle r = NewEmptyPath();
    bool ok = ops[m](a, b, r);
    uint64_t x = Hash(r, 1469598103934665603ull ^ ok);
    bool q = ops[m](a, b, kNoHandle);
    std::fprintf(out, "%s %d %d %016llx\n", tag, m, q, (unsigned long long)x);
    FreeHandle(r);
    ++cases;
  }
}
void BM_ResultHashes(benchmark::State& state) {
  for (auto _ : state) {
    const char* name = std::getenv("VENNAR_RESULT_HASHES");
    out = std::fopen(name ? name : "set_operation_hashes.txt", "w");
    if (!out) {
      state.SkipWithError("cannot write the hash file");
      return;
    }
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> u(0, 1);
    char tag[64];
    for (int i = 0; i < 400; ++i) {
      int n = i < 100 ? 3 + i % 12 : (i < 250 ? 10 + (i % 60) : 60 + (i % 5) * 150);
      if (i >= 390) n = 3000;
      double ripple = u(rng) * 30, r1 = 100 + u(rng) * 100, r2 = 50 + u(rng) * 150;
      int freq = 3 + static_cast<int>(u(rng) * 40);
      Contour ca = Rippled(n, 400, 400, r1, ripple, u(rng) * 6, true, 0, freq);
      Contour cb = Rippled(std::max(3, n + static_cast<int>(u(rng) * 10) - 5), 400 + u(rng) * 150, 400 + u(rng) * 150, r2,
                           u(rng) * 30, u(rng) * 6, u(rng) < 0.8, u(rng), freq);
      bool norm = i % 3 != 0;
      std::vector<Contour> A{ca}, B{cb};
      if (i % 4 == 1) A.push_back(Rippled(std::max(3, n / 2), 400, 400, r1 * 0.5, ripple * 0.3, 1, false, 0, freq));
      if (i % 5 == 2) B.push_back(Rippled(std::max(3, n / 3), 700, 700, 30, 5, 1, true));
      Handle a = ToPath(A, norm), b = ToPath(B, norm);
      std::snprintf(tag, sizeof tag, "rand%d", i);
      Run(a, b, tag);
      FreeHandle(a);
      FreeHandle(b);
    }
    // Near-coincident copies: shifts and rotations.
    for (int i = 0; i < 120; ++i) {
      int n = 4 + (i % 8) * (i % 3 == 0 ? 40 : 3);
      double shift = (i % 6) * 0.0004 * (1 + u(rng)), rot = (i % 5) * 3e-4 * u(rng);
      Contour ca = Rippled(n, 300, 300, 120, (i % 2) * 10, 0.3, true, 0, 7);
      Contour cb = Rippled(n, 300 + shift, 300 - shift * 0.5, 120, (i % 2) * 10, 0.3, true, rot, 7);
      Handle a = ToPath({ca}, true), b = ToPath({cb}, true);
      std::snprintf(tag, sizeof tag, "near%d", i);
      Run(a, b, tag);
      FreeHandle(a);
      FreeHandle(b);
    }
    // Grid-aligned rectangles and squares sharing edges.
    for (int i = 0; i < 150; ++i) {
      auto rect = [&](int t, int l, int w, int h) { return Contour{At(t, l), At(t, l + w), At(t + h, l + w), At(t + h, l)}; };
      int q = 1 + static_cast<int>(u(rng) * 4);
      std::vector<Contour> A, B;
      for (int k = 0; k < q; ++k) A.push_back(rect(static_cast<int>(u(rng) * 8) * 10, static_cast<int>(u(rng) * 8) * 10, 10 + static_cast<int>(u(rng) * 4) * 10, 10 + static_cast<int>(u(rng) * 4) * 10));
      for (int k = 0; k < q; ++k) B.push_back(rect(static_cast<int>(u(rng) * 8) * 10, static_cast<int>(u(rng) * 8) * 10, 10 + static_cast<int>(u(rng) * 4) * 10, 10 + static_cast<int>(u(rng) * 4) * 10));
      Handle a = ToPath(A, true), b = ToPath(B, true);
      std::snprintf(tag, sizeof tag, "rect%d", i);
      Run(a, b, tag);
      FreeHandle(a);
      FreeHandle(b);
    }
    // Bezier circles, and a circle against a polygon.
    for (int i = 0; i < 80; ++i) {
      Handle a = Circle(200, 200, 50 + u(rng) * 50), b = Circle(200 + u(rng) * 120 - 60, 200 + u(rng) * 120 - 60, 20 + u(rng) * 80);
      std::snprintf(tag, sizeof tag, "curve%d", i);
      Run(a, b, tag);
      Handle c = ToPath({Rippled(5 + i * 3, 220, 210, 60, 8, 0.1, true, 0, 5)}, true);
      std::snprintf(tag, sizeof tag, "mixed%d", i);
      Run(a, c, tag);
      FreeHandle(a);
      FreeHandle(b);
      FreeHandle(c);
    }
    // Normalisation of self-crossing paths.
    for (int i = 0; i < 120; ++i) {
      int n = 5 + (i % 10) * (i % 4 == 0 ? 60 : 4);
      std::vector<Contour> cs{Rippled(n, 400, 400, 150, 40, u(rng) * 6, true, 0, 3 + i % 11)};
      if (i % 2) cs.push_back(Rippled(n, 430, 420, 150, 40, u(rng) * 6, i % 4 == 1, 0, 5));
      for (int mode : {kNormalizeNonZero, kNormalizeEvenOdd}) {
        Handle p = ToPath(cs, false);
        NormalizePath(&p, mode, false, true);
        std::fprintf(out, "norm%d %d %016llx\n", i, mode, (unsigned long long)Hash(p, 1469598103934665603ull));
        FreeHandle(p);
        ++cases;
      }
    }
    std::fclose(out);
  }
  state.counters["cases"] = cases;
}
BENCHMARK(BM_ResultHashes)->Iterations(1)->Unit(benchmark::kSecond);
}  // namespace
