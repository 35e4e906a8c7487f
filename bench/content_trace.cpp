// Tracing the outline of a 4,000 x 4,000 one-bit mask for a clipping path,
// beside the potrace library on the same bitmap in the same run. The
// target: potrace's time over ours at least 1 (the vs_potrace counter, the
// trace as a runaround with an outset makes it); vs_potrace_classified
// times the trace that also classifies and bounds its sub-paths (option
// 2, a clipping without outset).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include <potracelib.h>

#include "geometry/paths/path_record.h"
#include "pictures/content_trace.h"

namespace {

constexpr int kSize = 4000;

// A large ellipse with a hole, a grid of discs and scattered specks, one bit
// a pixel, rows of whole 32-bit words.
std::vector<std::uint8_t> MakeMask(std::int32_t* rowBytes) {
    *rowBytes = (kSize + 31) / 32 * 4;
    std::vector<std::uint8_t> bits(std::size_t(*rowBytes) * kSize, 0);
    std::mt19937 random(11);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const double ex = (x - 1500) / 1300.0, ey = (y - 2000) / 1800.0;
            const double hx = (x - 1500) / 500.0, hy = (y - 2000) / 700.0;
            bool inside = ex * ex + ey * ey <= 1.0 && hx * hx + hy * hy > 1.0;
            if (!inside && x > 3000) {
                const int cx = 3000 + 250 * ((x - 3000) / 250) + 125, cy = 250 * (y / 250) + 125;
                inside = (x - cx) * (x - cx) + (y - cy) * (y - cy) <= 90 * 90;
            }
            if (!inside) inside = random() % 2000 == 0;
            if (inside) bits[std::size_t(y) * *rowBytes + std::size_t(x >> 3)] |= std::uint8_t(0x80 >> (x & 7));
        }
    return bits;
}

// The same pixels as potrace's bitmap: words of the machine's size, first
// pixel in the most significant bit.
potrace_bitmap_t* PotraceBitmap(const std::vector<std::uint8_t>& bits, std::int32_t rowBytes) {
    constexpr int kWordBits = 8 * sizeof(potrace_word);
    auto* bm = new potrace_bitmap_t;
    bm->w = kSize, bm->h = kSize;
    bm->dy = (kSize + kWordBits - 1) / kWordBits;
    bm->map = new potrace_word[std::size_t(bm->dy) * kSize]();
    for (int y = 0; y < kSize; ++y) {
        // potrace's rows run bottom-up.
        potrace_word* row = bm->map + std::size_t(kSize - 1 - y) * bm->dy;
        const std::uint8_t* source = bits.data() + std::size_t(y) * rowBytes;
        for (int k = 0; k < (kSize + 7) / 8; ++k)
            row[k / sizeof(potrace_word)] |= potrace_word(source[k]) << (kWordBits - 8 - 8 * (k % sizeof(potrace_word)));
    }
    return bm;
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void BM_ContentTraceAgainstPotrace(benchmark::State& state) {
    std::int32_t rowBytes = 0;
    const std::vector<std::uint8_t> bits = MakeMask(&rowBytes);
    potrace_bitmap_t* bm = PotraceBitmap(bits, rowBytes);
    potrace_param_t* param = potrace_param_default();
    param->turdsize = 0;  // keeps the specks, as the trace does
    double potrace = 1e30, ours = 1e30, classified = 1e30;
    std::int32_t loops = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        potrace_state_t* traced = potrace_trace(param, bm);
        potrace = std::min(potrace, Seconds(start));
        if (!traced || traced->status != POTRACE_STATUS_OK) {
            state.SkipWithError("potrace failed");
            break;
        }
        potrace_state_free(traced);

        for (const std::uint16_t options : {std::uint16_t(0), kTraceFinishPath}) {
            start = std::chrono::steady_clock::now();
            TraceSettings settings;
            settings.options = options;
            std::int16_t error = 0;
            const MaskRows rows{bits.data(), rowBytes, kSize, kSize};
            Handle path = TraceContentPath(rows, &settings, &error);
            double& best = options ? classified : ours;
            best = std::min(best, Seconds(start));
            if (!path) {
                state.SkipWithError("trace failed");
                break;
            }
            loops = PathData(path)->subPathCount;
            FreeHandle(path);
        }
    }
    state.counters["potrace_ms"] = potrace * 1000;
    state.counters["ours_ms"] = ours * 1000;
    state.counters["loops"] = loops;
    state.counters["vs_potrace"] = potrace / ours;
    state.counters["vs_potrace_classified"] = potrace / classified;
    std::printf("content trace %.1f ms (classified %.1f ms), potrace %.1f ms, ratio %.2f (target >= 1), classified %.2f\n",
                ours * 1000, classified * 1000, potrace * 1000, potrace / ours, potrace / classified);
    potrace_param_free(param);
    delete[] bm->map;
    delete bm;
    ReleaseTraceStores();
}
BENCHMARK(BM_ContentTraceAgainstPotrace)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
