// Colour editor services: the RGB and LAB values of every swatch of a
// 3,000-swatch library block, beside lcms2 converting the same XYZ colours
// (target: ours at least as fast); and the colour wheel of 300 x 300
// pixels, a brightness step on the cached wheel against building the wheel
// anew (target: the step at least 5 times faster).
#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "colour/colour_conversion.h"
#include "colour/colour_libraries.h"
#include "colour/colour_models.h"
#include "colour/colour_wheel.h"
#include "colour/context_stack.h"
#include "platform/file_manager.h"
#include "platform/record_pool.h"
#include "platform/resource_manager.h"
#include "system/module/module.h"

namespace {

constexpr std::int16_t kLibrary = 20;
constexpr std::int32_t kSwatches = 3000;
constexpr std::int32_t kRowLength = 30;

std::vector<std::uint16_t> gXyz;  // the swatches' colours, three per swatch
std::vector<std::uint16_t> gSwatchIds;

void Start() {
    static bool started = false;
    if (started) return;
    started = true;
    InitResourceManager(sys::GetProgramModulePath().c_str());
    LoadColorCurves();
    InitColorModelRegistry();
    InitColorContextStack();
    char folder[] = "/tmp/vennar-bench-library-XXXXXX";
    if (!mkdtemp(folder)) return;
    const std::string path = std::string(folder) + "/bench.clb";
    CreateResourceFileByName(path.c_str());
    OpenResourceFileOnVolume(path.c_str(), 0, kPermissionReadWrite);
    Handle block = BeginLibraryBuild(kLibrary, kRowLength);
    std::uint32_t seed = 7;
    for (std::int32_t n = 0; n < kSwatches; ++n) {
        std::uint16_t rgb[3], xyz[3];
        for (auto& c : rgb) {
            seed = seed * 1103515245 + 12345;
            c = static_cast<std::uint16_t>(seed >> 8);
        }
        RgbToXyz(rgb, xyz);
        gXyz.insert(gXyz.end(), xyz, xyz + 3);
        char name[16];
        std::snprintf(name, sizeof name, "%04d", n);
        const std::uint16_t process[8] = {};
        AddLibrarySwatch(block, name, name, static_cast<std::uint16_t>(n / kRowLength), xyz, kSwatchXyz, process, 0);
    }
    EndLibraryBuild(block);
    AddResource(block, kLibraryBlockType, kLibrary, nullptr);
    ScanColorLibraries();
    for (std::int32_t n = 0; n < kSwatches; ++n) gSwatchIds.push_back(GetLibrarySwatchByNumber(kLibrary, n));
}

void BM_SwatchValuesRgbAndLab(benchmark::State& state) {
    Start();
    LibrarySwatchValues values{};
    for (auto _ : state) {
        for (std::uint16_t swatch : gSwatchIds) {
            GetSwatchValues(kLibrary, swatch, kSwatchValuesRgb | kSwatchValuesLab, &values);
            benchmark::DoNotOptimize(values);
        }
    }
    state.SetItemsProcessed(state.iterations() * kSwatches);
}

// lcms2 with the program's matrix, 1.8 gamma and D50 white.
void BM_LcmsXyzToRgbAndLab(benchmark::State& state) {
    Start();
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 1.8);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    cmsCIExyY white;
    cmsXYZ2xyY(&white, cmsD50_XYZ());
    const cmsCIEXYZ red = {5921 / 16384.0, 2908 / 16384.0, 175 / 16384.0};
    const cmsCIEXYZ green = {6013 / 16384.0, 11973 / 16384.0, 1581 / 16384.0};
    const cmsCIEXYZ blue = {3863 / 16384.0, 1503 / 16384.0, 11759 / 16384.0};
    cmsCIExyYTRIPLE primaries;
    cmsXYZ2xyY(&primaries.Red, &red);
    cmsXYZ2xyY(&primaries.Green, &green);
    cmsXYZ2xyY(&primaries.Blue, &blue);
    cmsHPROFILE rgbProfile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsHPROFILE xyzProfile = cmsCreateXYZProfile();
    cmsHPROFILE labProfile = cmsCreateLab4Profile(cmsD50_xyY());
    cmsHTRANSFORM toRgb = cmsCreateTransform(xyzProfile, TYPE_XYZ_16, rgbProfile, TYPE_RGB_16, INTENT_RELATIVE_COLORIMETRIC, 0);
    cmsHTRANSFORM toLab = cmsCreateTransform(xyzProfile, TYPE_XYZ_16, labProfile, TYPE_Lab_16, INTENT_RELATIVE_COLORIMETRIC, 0);
    std::vector<std::uint16_t> rgb(gXyz.size()), lab(gXyz.size());
    for (auto _ : state) {
        cmsDoTransform(toRgb, gXyz.data(), rgb.data(), kSwatches);
        cmsDoTransform(toLab, gXyz.data(), lab.data(), kSwatches);
        benchmark::DoNotOptimize(rgb.data());
        benchmark::DoNotOptimize(lab.data());
    }
    cmsDeleteTransform(toRgb);
    cmsDeleteTransform(toLab);
    cmsCloseProfile(rgbProfile);
    cmsCloseProfile(xyzProfile);
    cmsCloseProfile(labProfile);
    cmsFreeToneCurve(gamma);
    state.SetItemsProcessed(state.iterations() * kSwatches);
}

void BM_WheelBrightnessStep(benchmark::State& state) {
    Start();
    Handle image = DrawColorWheel(0, kNoHandle, 300, 300, HsbValue{0, 0, 0xFFFF});
    std::uint16_t brightness = 0xFFFF;
    for (auto _ : state) {
        brightness = static_cast<std::uint16_t>(brightness - 0x400);
        image = DrawColorWheel(0, image, 300, 300, HsbValue{0x2000, 0x8000, brightness});
        benchmark::DoNotOptimize(image);
    }
    DisposeWheelImage(image);
}

void BM_WheelRebuild(benchmark::State& state) {
    Start();
    for (auto _ : state) {
        Handle image = DrawColorWheel(0, kNoHandle, 300, 300, HsbValue{0x2000, 0x8000, 0xC000});
        benchmark::DoNotOptimize(image);
        DisposeWheelImage(image);
    }
}

BENCHMARK(BM_SwatchValuesRgbAndLab)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LcmsXyzToRgbAndLab)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WheelBrightnessStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WheelRebuild)->Unit(benchmark::kMicrosecond);

}  // namespace
