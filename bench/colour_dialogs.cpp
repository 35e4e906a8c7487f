// Colour editor services, each timed beside its reference in the same run,
// in this thread's processor time (medians of alternating rounds):
// - the RGB and LAB values of every swatch of a 3,000-swatch library block
//   against lcms2 converting the same XYZ colours; counter "ratio" is lcms2's
//   time over ours (target: 1 or more);
// - the Colors palette refreshed with an unchanged 1,000-colour list (the
//   signature only) against the rebuild of the same list; "ratio" is the
//   rebuild's time over the refresh's (target: 20 or more);
// - the colour wheel of 300 x 300 pixels, a brightness step on the cached
//   wheel against building the wheel anew; "ratio" is the rebuild's time
//   over the step's (target: 5 or more).
#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_program.h"

#include <unistd.h>

#include "colour/colour_conversion.h"
#include "colour/colour_entries.h"
#include "colour/colour_list.h"
#include "colour/colour_libraries.h"
#include "colour/colour_models.h"
#include "colour/colour_wheel.h"
#include "colour/context_stack.h"
#include "platform/file_manager.h"
#include "platform/record_pool.h"
#include "platform/resource_manager.h"
#include "shell/colors_palette.h"
#include "system/controls/control_messages.h"
#include "system/controls/dialog.h"
#include "system/module/module.h"

namespace {

constexpr std::int16_t kLibrary = 20;
constexpr std::int32_t kSwatches = 3000;
constexpr std::int32_t kRowLength = 30;
constexpr std::int32_t kPaletteColours = 1000;
constexpr int kRounds = 15;

using bench::Median;
using bench::ThreadSeconds;

std::vector<std::uint16_t> gXyz;  // the swatches' colours, three per swatch
std::vector<std::uint16_t> gSwatchIds;
sys::WindowHandle gPalette = 0;  // the Colors palette listing the document's 1,000 colours

// The document's list grows from the nine default colours to 1,000 named ones.
void MakePalette() {
    const Handle list = CurrentDocument->colorList;
    for (std::int32_t n = CountColors(list, 0); n < kPaletteColours; ++n) {
        const ColorId id = AddNewColor(list);
        if (id & 0x8000) return;
        char name[32];
        std::snprintf(name, sizeof name, "Colour %04d", n);
        SetColorName(list, id, 0, name);
    }
    ToggleColorsPalette();
    gPalette = GetColorsPaletteWindow();
}

void Start() {
    static bool started = false;
    if (started) return;
    started = true;
    if (bench::StartWithNewDocument(false) < 0) return;
    InitColorContextStack();
    MakePalette();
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

// lcms2 with the program's matrix, 1.8 gamma and D50 white, converting the
// swatches' XYZ colours to 16-bit RGB and LAB.
struct LcmsTransforms {
    cmsToneCurve* gamma = nullptr;
    cmsHPROFILE rgbProfile = nullptr, xyzProfile = nullptr, labProfile = nullptr;
    cmsHTRANSFORM toRgb = nullptr, toLab = nullptr;
    LcmsTransforms() {
        gamma = cmsBuildGamma(nullptr, 1.8);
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
        rgbProfile = cmsCreateRGBProfile(&white, &primaries, curves);
        xyzProfile = cmsCreateXYZProfile();
        labProfile = cmsCreateLab4Profile(cmsD50_xyY());
        toRgb = cmsCreateTransform(xyzProfile, TYPE_XYZ_16, rgbProfile, TYPE_RGB_16, INTENT_RELATIVE_COLORIMETRIC, 0);
        toLab = cmsCreateTransform(xyzProfile, TYPE_XYZ_16, labProfile, TYPE_Lab_16, INTENT_RELATIVE_COLORIMETRIC, 0);
    }
    ~LcmsTransforms() {
        cmsDeleteTransform(toRgb);
        cmsDeleteTransform(toLab);
        cmsCloseProfile(rgbProfile);
        cmsCloseProfile(xyzProfile);
        cmsCloseProfile(labProfile);
        cmsFreeToneCurve(gamma);
    }
};

void SwatchValuesAgainstLcms(benchmark::State& state) {
    Start();
    if (gSwatchIds.size() != static_cast<std::size_t>(kSwatches)) {
        state.SkipWithError("the library was not made");
        return;
    }
    LcmsTransforms lcms;
    std::vector<std::uint16_t> rgb(gXyz.size()), lab(gXyz.size());
    std::vector<double> ours, theirs;
    LibrarySwatchValues values{};
    // One untimed pass on each side: lcms2 made its tables with the
    // transforms, ours are made at the first conversion.
    for (std::uint16_t swatch : gSwatchIds) GetSwatchValues(kLibrary, swatch, kSwatchValuesRgb | kSwatchValuesLab, &values);
    cmsDoTransform(lcms.toRgb, gXyz.data(), rgb.data(), kSwatches);
    cmsDoTransform(lcms.toLab, gXyz.data(), lab.data(), kSwatches);
    for (auto _ : state) {
        for (int r = 0; r < kRounds; ++r) {
            double a = ThreadSeconds();
            for (std::uint16_t swatch : gSwatchIds) {
                GetSwatchValues(kLibrary, swatch, kSwatchValuesRgb | kSwatchValuesLab, &values);
                benchmark::DoNotOptimize(values);
            }
            double b = ThreadSeconds();
            ours.push_back(b - a);
            a = ThreadSeconds();
            cmsDoTransform(lcms.toRgb, gXyz.data(), rgb.data(), kSwatches);
            cmsDoTransform(lcms.toLab, gXyz.data(), lab.data(), kSwatches);
            benchmark::DoNotOptimize(rgb.data());
            benchmark::DoNotOptimize(lab.data());
            b = ThreadSeconds();
            theirs.push_back(b - a);
        }
    }
    const double o = Median(ours), t = Median(theirs);
    state.counters["ours_us"] = o * 1e6;
    state.counters["lcms2_us"] = t * 1e6;
    state.counters["ratio"] = o > 0 ? t / o : 0;
}

void PaletteRefreshAgainstRebuild(benchmark::State& state) {
    Start();
    if (!gPalette) {
        state.SkipWithError("the palette could not be opened");
        return;
    }
    // The same list on both sides: a rebuild fills the rows anew (and stores
    // the signature), the refresh that follows finds it unchanged.
    std::vector<double> refreshes, rebuilds;
    for (auto _ : state) {
        for (int r = 0; r < kRounds; ++r) {
            double a = ThreadSeconds();
            FillColorsList(gPalette);
            double b = ThreadSeconds();
            rebuilds.push_back(b - a);
            a = ThreadSeconds();
            const bool rebuilt = RefreshColorsListIfChanged(gPalette);
            b = ThreadSeconds();
            benchmark::DoNotOptimize(rebuilt);
            if (rebuilt) {
                state.SkipWithError("the unchanged list was rebuilt");
                return;
            }
            refreshes.push_back(b - a);
        }
    }
    const double refresh = Median(refreshes), rebuild = Median(rebuilds);
    state.counters["rows"] =
        static_cast<double>(sys::SendDialogItemMessage(gPalette, kColorsList, sys::kListGetCount));
    state.counters["refresh_us"] = refresh * 1e6;
    state.counters["rebuild_us"] = rebuild * 1e6;
    state.counters["ratio"] = refresh > 0 ? rebuild / refresh : 0;
}

void WheelStepAgainstRebuild(benchmark::State& state) {
    Start();
    Handle image = DrawColorWheel(0, kNoHandle, 300, 300, HsbValue{0x2000, 0x8000, 0xFFFF});
    std::uint16_t brightness = 0xFFFF;
    std::vector<double> steps, rebuilds;
    for (auto _ : state) {
        for (int r = 0; r < kRounds; ++r) {
            brightness = static_cast<std::uint16_t>(brightness - 0x400);
            double a = ThreadSeconds();
            image = DrawColorWheel(0, image, 300, 300, HsbValue{0x2000, 0x8000, brightness});
            double b = ThreadSeconds();
            benchmark::DoNotOptimize(image);
            steps.push_back(b - a);
            a = ThreadSeconds();
            Handle fresh = DrawColorWheel(0, kNoHandle, 300, 300, HsbValue{0x2000, 0x8000, brightness});
            b = ThreadSeconds();
            benchmark::DoNotOptimize(fresh);
            DisposeWheelImage(fresh);
            rebuilds.push_back(b - a);
        }
    }
    DisposeWheelImage(image);
    const double step = Median(steps), rebuild = Median(rebuilds);
    state.counters["step_us"] = step * 1e6;
    state.counters["rebuild_us"] = rebuild * 1e6;
    state.counters["ratio"] = step > 0 ? rebuild / step : 0;
}

BENCHMARK(SwatchValuesAgainstLcms)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(PaletteRefreshAgainstRebuild)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(WheelStepAgainstRebuild)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
