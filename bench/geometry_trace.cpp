// Tracing a 2000 x 2000 one-bit picture into a clipping path and fitting it
// with curves, beside potrace on the same picture in the same run. The
// target: at most twice potrace's time (see the vs_potrace counter).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "geometry/curves/curve_fit.h"
#include "geometry/paths/path_record.h"
#include "pictures/picture_trace.h"
#include "platform/offscreen.h"
#include "system/draw/draw.h"

namespace {

constexpr int kSize = 2000;

// Rows of the picture, top-down, one bit a pixel, 1 for black: a large
// ellipse and a column of discs beside it.
std::vector<uint8_t> MakePicture() {
  const int rowBytes = (kSize + 7) / 8;
  std::vector<uint8_t> rows(size_t(rowBytes) * kSize, 0);
  auto set = [&](int x, int y) { rows[size_t(y) * rowBytes + (x >> 3)] |= uint8_t(0x80 >> (x & 7)); };
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      double ex = (x - 800) / 700.0, ey = (y - 1000) / 900.0;
      bool inside = ex * ex + ey * ey <= 1.0;
      for (int k = 0; k < 5 && !inside; ++k) {
        double dx = x - 1750, dy = y - (200 + 400 * k);
        inside = dx * dx + dy * dy <= 150.0 * 150.0;
      }
      if (inside) set(x, y);
    }
  return rows;
}

std::string WritePbm(const std::vector<uint8_t>& rows) {
  std::string name = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/vennar_trace_bench.pbm";
  FILE* f = std::fopen(name.c_str(), "wb");
  if (!f) return "";
  std::fprintf(f, "P4\n%d %d\n", kSize, kSize);
  std::fwrite(rows.data(), 1, rows.size(), f);
  std::fclose(f);
  return name;
}

Handle MakeMask(const std::vector<uint8_t>& pbmRows) {
  Handle buffer = NewOffscreenBuffer(0x1441, PackPoint(0, 0), PackPoint(kSize, kSize), 0, kNoHandle, true, -1, nullptr);
  if (!buffer) return kNoHandle;
  PixelMapRecord* map = LockOffscreenBuffer(buffer);
  const uint32_t rowBytes = sys::DibRowBytes(kSize, 1);
  const size_t pbmRow = (kSize + 7) / 8;
  std::vector<uint8_t> rows(size_t(rowBytes) * kSize, 0xFF);
  for (int y = 0; y < kSize; ++y)
    for (size_t x = 0; x < pbmRow; ++x) rows[y * rowBytes + x] = uint8_t(~pbmRows[y * pbmRow + x]);
  sys::DibDescription dib = sys::OneBitTopDownDib(kSize, kSize);
  sys::DeviceContext dc = sys::NewMemoryContext(0);
  sys::SetDibPixels(dc, map->systemBitmap, 0, kSize, rows.data(), rows.size(), dib, sys::kDibRgbColors);
  sys::DeleteContext(dc);
  UnlockOffscreenBuffer(buffer);
  return buffer;
}

double PotraceSeconds(const std::string& pbm) {
  std::string command = "potrace -b svg -o /dev/null '" + pbm + "' 2>/dev/null";
  auto start = std::chrono::steady_clock::now();
  int status = std::system(command.c_str());
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return status == 0 ? seconds : -1;
}

void TraceAndFit(Handle mask) {
  Handle list = ScanRowSpans(mask, nullptr, true, false);
  Handle path = RowSpansToPath(list);
  Handle fitted = NewEmptyPath();
  FitPathCurves(path, fitted, IntToFixed(1));
  benchmark::DoNotOptimize(PathData(fitted)->subPathCount);
  FreeHandle(fitted);
  FreeHandle(path);
  FreeHandle(list);
}

void BM_TraceAndFitAgainstPotrace(benchmark::State& state) {
  std::vector<uint8_t> rows = MakePicture();
  std::string pbm = WritePbm(rows);
  Handle mask = MakeMask(rows);
  if (!mask || pbm.empty()) {
    state.SkipWithError("no picture");
    return;
  }
  double potrace = 0;
  for (int i = 0; i < 3; ++i) {
    double s = PotraceSeconds(pbm);
    if (s < 0) {
      state.SkipWithError("potrace is needed (scripts/packages.txt)");
      DisposeOffscreenBuffer(mask);
      return;
    }
    potrace = i == 0 ? s : std::min(potrace, s);
  }
  double best = 1e30;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    TraceAndFit(mask);
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.counters["potrace_ms"] = potrace * 1000;
  state.counters["vs_potrace"] = best / potrace;
  DisposeOffscreenBuffer(mask);
  std::remove(pbm.c_str());
}
BENCHMARK(BM_TraceAndFitAgainstPotrace)->Unit(benchmark::kMillisecond);

}  // namespace
