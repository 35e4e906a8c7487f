// A module's walk over every item of a 100,000-item document through the
// numbered host function (2545, live items) beside the host's own walk of
// the same items in the same run. Target: the module's walk at most 1.5
// times the host's.
#include <benchmark/benchmark.h>

#include <vector>

#include "colour/colour_conversion.h"
#include "colour/colour_list.h"
#include "colour/colour_models.h"
#include "files/host_function_tables.h"
#include "model/document.h"
#include "model/item_list.h"
#include "model/new_document.h"
#include "model/spread.h"
#include "plugins/item_entries.h"
#include "plugins/program_host_functions.h"

namespace {

constexpr int kItems = 100000;

std::int64_t gSeen = 0;

// What a module does with each item: look at it.
std::int16_t CountItem(void* item) {
    gSeen += static_cast<ItemRecord*>(item)->kind;
    benchmark::DoNotOptimize(gSeen);
    return 0;
}

void MakeDocument() {
    static bool made = false;
    if (made) return;
    made = true;
    InitColorModelRegistry();
    LoadColorCurves();
    GetDefaultColorList();
    InitDocumentTable();
    InstallProgramHostFunctions();
    const Fixed margins[4] = {36 << 16, 36 << 16, 36 << 16, 36 << 16};
    ApplyDocumentSetup(true, nullptr, 792 << 16, 612 << 16, margins, false, 1, 12 << 16, false, 1);
    SpreadRecord* spread = GetSpreadByIndex(1);
    ItemRecord* after = spread;
    for (int i = 0; i < kItems; i++) {
        ItemRecord* item = AllocItemRecord(kItemPlain, true);
        item->kind = kItemPlain;
        item->shape = kShapeRectangle;
        item->geometry.box = {0, 0, 10 << 16, 10 << 16};
        item->itemNumber = ++CurrentDocument->settings.itemCounter;
        RelinkItemAfter(item, after);
        after = item;
    }
}

void BM_HostWalksTheItems(benchmark::State& state) {
    MakeDocument();
    SpreadRecord* spread = GetSpreadByIndex(1);
    for (auto _ : state) {
        // The host's own walk: the top-level items, collected, then visited.
        std::vector<ItemRecord*> items;
        for (ItemRecord* item = ItemAt(spread->next); item; item = ItemAt(item->next))
            if (item->group == kNoItem) items.push_back(item);
        for (auto it = items.rbegin(); it != items.rend(); ++it) CountItem(*it);
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}

void BM_ModuleWalksTheItems(benchmark::State& state) {
    MakeDocument();
    HostFunctionAddress word = 2545;
    ResolveHostFunctions(0, &word, 1);
    auto forEachItem = reinterpret_cast<decltype(&ForEachItem)>(word);
    for (auto _ : state) forEachItem(1, 1, &CountItem, 0x3);
    state.SetItemsProcessed(state.iterations() * kItems);
}

}  // namespace

BENCHMARK(BM_HostWalksTheItems)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModuleWalksTheItems)->Unit(benchmark::kMillisecond);
