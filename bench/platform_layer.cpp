// Hot paths of the platform layer: fixed-point arithmetic and transforms
// (every geometry computation), handle growth (text pages, lists, pools),
// resource look-ups down the chain, and measurement parsing (every field).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "platform/file_manager.h"
#include "platform/fixed.h"
#include "platform/measurement.h"
#include "platform/memory.h"
#include "platform/record_pool.h"
#include "platform/resource_manager.h"
#include "platform/transform.h"

namespace {

void FixedArithmetic(benchmark::State& state) {
    Fixed a = 0x123456, b = 0x2345;
    for (auto _ : state) {
        a = FixedMultiply(a, 0x10001) ^ FixedDivide(a | 1, b);
        benchmark::DoNotOptimize(a);
    }
}
BENCHMARK(FixedArithmetic);

void TransformGeneralPoint(benchmark::State& state) {
    TransformRecord rotate;
    MakeRotateTransform(30 << 16, &rotate);
    FixedPoint p{0x10000, 0x20000};
    for (auto _ : state) {
        p = TransformPoint(p.v, p.h, &rotate);
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(TransformGeneralPoint);

void HandleGrowsByteByByte(benchmark::State& state) {
    for (auto _ : state) {
        Handle h = AllocateHandle(0);
        for (std::int32_t size = 1; size <= 4096; ++size) ResizeHandle(h, size);
        FreeHandle(h);
    }
}
BENCHMARK(HandleGrowsByteByByte);

void PoolAddsStrings(benchmark::State& state) {
    for (auto _ : state) {
        Handle pool = PoolCreate(MakeFourCharCode("BNCH"));
        for (int i = 0; i < 1000; ++i) PoolAddString(pool, "a colour name");
        PoolDispose(pool);
    }
}
BENCHMARK(PoolAddsStrings);

void ResourceLookUpDownTheChain(benchmark::State& state) {
    char pattern[] = "/tmp/vennar-bench-XXXXXX";
    std::string dir = mkdtemp(pattern);
    std::int16_t files[4];
    for (int f = 0; f < 4; ++f) {
        std::string path = dir + "/file" + std::to_string(f);
        CreateResourceFileByName(path.c_str());
        OpenResourceFileWithRef(0, 0, path.c_str(), kPermissionReadWrite, &files[f]);
        for (std::int16_t id = 0; id < 250; ++id) {
            Handle h = AllocateHandleClear(16);
            AddResource(h, MakeFourCharCode("BNCH"), static_cast<std::int16_t>(id + 1000 * f), nullptr);
        }
    }
    std::int16_t id = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(LoadResourceByType(MakeFourCharCode("BNCH"), id));  // in the oldest file
        id = static_cast<std::int16_t>((id + 1) % 250);
    }
    CloseAllResourceFiles();
    std::system(("rm -rf '" + dir + "'").c_str());
}
BENCHMARK(ResourceLookUpDownTheChain);

void MeasurementFormula(benchmark::State& state) {
    Fixed value = 0;
    for (auto _ : state) benchmark::DoNotOptimize(TextToMeasurement(kUnitPicas, 0, &value, "1p6 + 3 * 12pt"));
}
BENCHMARK(MeasurementFormula);

}  // namespace
