// Colour conversion: a million RGB pixels separated into CMYK by a pixel
// job's fast path (8-bit pixels, black generation) against its general path
// (the same pixels at 16 bits, every value through the separation lattice),
// beside lcms2 turning the same 8-bit pixels from sRGB into LAB.
// Targets: the fast path at least 4 times the general path, and at least as
// fast as lcms2. Screen colours of a list's colours, cached against asked
// anew every time: the cache at least 10 times faster.
#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <cstring>
#include <vector>

#include "colour/builtin_models.h"
#include "colour/colour_entries.h"
#include "colour/colour_list.h"
#include "colour/colour_output.h"
#include "colour/colour_conversion.h"
#include "colour/context_stack.h"
#include "colour/pixel_jobs.h"
#include "platform/resource_manager.h"
#include "system/module/module.h"

namespace {

constexpr std::uint32_t kWidth = 1000, kRows = 1000;

void Start() {
    static bool started = false;
    if (started) return;
    started = true;
    InitResourceManager(sys::GetProgramModulePath().c_str());
    LoadColorCurves();
    InitColorModelRegistry();
    InitColorContextStack();
}

std::vector<std::uint8_t> Pixels() {
    std::vector<std::uint8_t> pixels(kWidth * kRows * 3);
    std::uint32_t seed = 12345;
    for (auto& p : pixels) {
        seed = seed * 1103515245 + 12345;
        p = static_cast<std::uint8_t>(seed >> 16);
    }
    return pixels;
}

void RunJob(benchmark::State& state, std::uint8_t bits) {
    Start();
    const std::vector<std::uint8_t> pixels = Pixels();
    std::vector<std::uint8_t> data;
    if (bits == 8) {
        data = pixels;
    } else {
        data.resize(pixels.size() * 2);
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            const std::uint16_t v = static_cast<std::uint16_t>(pixels[i] * 257);
            std::memcpy(&data[i * 2], &v, 2);
        }
    }
    for (auto _ : state) {
        state.PauseTiming();
        PixelJob job{};
        job.size = sizeof(job);
        job.model = kModelRgb;
        job.current.width = kWidth;
        job.current.rows = kRows;
        job.current.model = kModelRgb;
        job.current.bits = bits;
        ComputePixelLayout(&job.current);
        job.target = job.current;
        job.target.model = kModelCmyk;
        job.target.bits = 8;
        job.target.inverted = 1;
        CopyBytesToNewHandle(data.data(), &job.buffer, static_cast<std::int32_t>(data.size()));
        PixelStep step{};
        step.kind = 1;
        step.model = kModelCmyk;
        step.purpose = 1;
        AddPixelStep(&job, step);
        state.ResumeTiming();
        RunPixelJob(&job);
        benchmark::DoNotOptimize(DerefHandle(job.buffer));
        state.PauseTiming();
        DisposeHandleAndClear(&job.buffer);
        DisposeHandleAndClear(&job.secondBuffer);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kRows);
}

void BM_PixelJobFastPath(benchmark::State& state) { RunJob(state, 8); }
void BM_PixelJobGeneralPath(benchmark::State& state) { RunJob(state, 16); }

void BM_LcmsSrgbToLab(benchmark::State& state) {
    const std::vector<std::uint8_t> pixels = Pixels();
    std::vector<std::uint16_t> lab(pixels.size());
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE labProfile = cmsCreateLab4Profile(cmsD50_xyY());
    cmsHTRANSFORM transform = cmsCreateTransform(srgb, TYPE_RGB_8, labProfile, TYPE_Lab_16, INTENT_PERCEPTUAL, 0);
    for (auto _ : state) {
        cmsDoTransform(transform, pixels.data(), lab.data(), kWidth * kRows);
        benchmark::DoNotOptimize(lab.data());
    }
    cmsDeleteTransform(transform);
    cmsCloseProfile(srgb);
    cmsCloseProfile(labProfile);
    state.SetItemsProcessed(state.iterations() * kWidth * kRows);
}

// The nine default colours' screen values at a shade, over and over.
void DisplayColours(benchmark::State& state, bool cached) {
    Start();
    Handle list = BuildDefaultColorList();
    std::uint16_t rgb[3];
    for (auto _ : state) {
        for (ColorId id = 0; id < 9; ++id) {
            if (!cached) IncrementColorListChangeCount(list);  // every cache goes stale
            GetColorDisplayRgb(list, id, 40000, rgb);
            benchmark::DoNotOptimize(rgb);
        }
    }
    DisposeColorList(list);
    state.SetItemsProcessed(state.iterations() * 9);
}
void BM_DisplayColourCached(benchmark::State& state) { DisplayColours(state, true); }
void BM_DisplayColourUncached(benchmark::State& state) { DisplayColours(state, false); }

BENCHMARK(BM_PixelJobFastPath)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixelJobGeneralPath)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_LcmsSrgbToLab)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DisplayColourCached);
BENCHMARK(BM_DisplayColourUncached);

}  // namespace
