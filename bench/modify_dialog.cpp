// Space/Align's ordering and spacing of the members along an axis: 2,000
// boxes distributed evenly against 200. The members are ordered by a sort,
// so ten times the boxes should cost little more than ten times the time.
// Target: at most 15 times the 200-box run.
// Not built: the Box page's load, validation and apply on a 1,000-member
// selection against a 100-member one.
#include <benchmark/benchmark.h>

#include <vector>

#include "editing/space_align.h"

namespace {

void Distribute(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    std::vector<AxisExtent> along(count), across(count);
    std::uint32_t seed = 12345;
    for (std::size_t i = 0; i < count; ++i) {
        seed = seed * 1103515245 + 12345;
        const Fixed left = static_cast<Fixed>((seed >> 8) % (3000 << 16));
        along[i] = {left, left + (20 << 16)};
        across[i] = {static_cast<Fixed>((seed >> 4) % (700 << 16)), 0};
    }
    for (auto _ : state) {
        const std::vector<std::size_t> order = SpacingOrder(along, across);
        std::vector<AxisExtent> sorted;
        sorted.reserve(count);
        std::size_t end = 0;
        for (std::size_t i = 0; i < count; ++i)
            if (along[i].hi > along[end].hi) end = i;
        for (std::size_t i : order) sorted.push_back(along[i]);
        benchmark::DoNotOptimize(SpacingMoves(sorted, along[end], kSpaceBetweenItems, SpacingMode::kDistribute, 0));
    }
}
BENCHMARK(Distribute)->Arg(200)->Arg(2000);

}  // namespace
