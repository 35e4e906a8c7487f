// The font lists rebuilt after a font change, against the rebuild of the
// font table that comes before them in the same change (target: the lists
// cost no more than the table), and the composer's set-up of a font (its
// kerning table and tracking, and its font information) against looking a
// font up by name (target: at most twice that).
#include <benchmark/benchmark.h>

#include "platform/font_table.h"
#include "platform/resource_manager.h"
#include "system/module/module.h"
#include "typography/font_info.h"
#include "typography/font_lists.h"
#include "typography/kerning_tables.h"

namespace {

void Start() {
    static const bool started = [] {
        InitResourceManager(sys::GetProgramModulePath().c_str());
        BuildFontTable(0, false, "DejaVu Sans");
        BuildInstalledFontList();
        return true;
    }();
    (void)started;
}

void BM_BuildFontTable(benchmark::State& state) {
    Start();
    for (auto _ : state) benchmark::DoNotOptimize(BuildFontTable(0, false, "DejaVu Sans"));
    state.counters["families"] = CountFontFamilies();
}
BENCHMARK(BM_BuildFontTable)->Unit(benchmark::kMillisecond);

void BM_BuildInstalledFontList(benchmark::State& state) {
    Start();
    for (auto _ : state) benchmark::DoNotOptimize(BuildInstalledFontList());
}
BENCHMARK(BM_BuildInstalledFontList)->Unit(benchmark::kMillisecond);

std::int16_t SetUpFont() {
    Start();
    char name[kFontFamilyNameSize] = {};
    std::int16_t number = CountFontFamilies();
    GetFontNameByNumber(number, name);
    KernTrackRecord record{};
    record.sizes[0] = 6;
    record.sizes[1] = 24;
    record.values[0] = 10;
    SetFontTrackRecord(number, record);
    return number;
}

void BM_FontSetUp(benchmark::State& state) {
    const std::int16_t number = SetUpFont();
    for (auto _ : state) {
        Fixed tracking = 0;
        benchmark::DoNotOptimize(GetKernTableAndTrack(number, 12 << 16, 1, &tracking, nullptr, kNoHandle));
        benchmark::DoNotOptimize(GetFontInfoRecord(number));
        benchmark::DoNotOptimize(tracking);
    }
}
BENCHMARK(BM_FontSetUp);

void BM_FindFontNumberByName(benchmark::State& state) {
    const std::int16_t number = SetUpFont();
    char name[kFontFamilyNameSize] = {};
    GetFontNameByNumber(number, name);
    for (auto _ : state) {
        std::int16_t found = 0;
        FindFontNumberByName(name, &found);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_FindFontNumberByName);

}  // namespace
