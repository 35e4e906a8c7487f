// Pasting items from the clipboard document beside its baseline in the same
// run: PasteItemsFromSpread of a group of 500 boxes against
// CopyItemToDocument of the same group (target: at most 1.5 times). Both in
// this thread's processor time; the counter is the ratio of their medians,
// which other work on the machine moves least.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "editing/clipboard_document.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "model/group.h"
#include "model/item_list.h"
#include "model/item_operations.h"
#include "model/item_transfer.h"
#include "model/new_document.h"
#include "model/scratch_file.h"
#include "model/spread.h"

#include "bench_program.h"

namespace {

constexpr Fixed Pt(double points) { return static_cast<Fixed>(points * 65536.0); }
constexpr int kMembers = 500;

using bench::Median;
using bench::ThreadSeconds;

std::int16_t Setup() {
    static std::int16_t slot = -1;
    if (slot < 0) {
        bench::MakeRunFolder("vennar-bench-paste");
        InitDocumentTable();
        CreateScratchFiles();
        BuildClipboardHolders();
        const Fixed margins[4] = {Pt(36), Pt(36), Pt(36), Pt(36)};
        slot = ApplyDocumentSetup(true, "Bench", Pt(792), Pt(612), margins, false, 1, Pt(12), false, 1);
    }
    return slot;
}

ItemRecord* AddItem(SpreadRecord* spread, FixedRect rect) {
    ItemRecord* item = AllocItemRecord(kItemPlain, true);
    item->kind = kItemPlain;
    item->shape = kShapeRectangle;
    item->geometry.box = rect;
    item->itemNumber = ++CurrentDocument->settings.itemCounter;
    RelinkItemAfter(item, spread);
    return item;
}

void DisposeWithMembers(ItemRecord* item) {
    GroupRecord* group = AsGroup(item);
    while (group && group->memberCount > 0) {
        ItemRecord* member = GetGroupMember(group, static_cast<std::int16_t>(group->memberCount - 1));
        RemoveItemFromGroup(member, false);
        DisposeItem(member, false);
    }
    DisposeItem(item, false);
}

void PasteAgainstCopy(benchmark::State& state) {
    const std::int16_t slot = Setup();
    SetCurrentDocument(slot);
    SpreadRecord* spread = GetSpreadByIndex(1);
    SetCurrentItem(nullptr);
    GroupRecord* group = NewGroupItem(spread);
    for (int i = 0; i < kMembers; i++) {
        const double x = 40 + (i % 25) * 20, y = 40 + (i / 25) * 30;
        ItemRecord* member = AddItem(spread, {Pt(y), Pt(x), Pt(y + 20), Pt(x + 15)});
        member->group = RefOf(group);
        AddItemToGroup(member, false);
    }
    UpdateGroupGeometry(group);
    SetCurrentItem(group);
    if (!StoreItemInSpread(kClipboardDocumentSlot, kItemClipboardSpread)) {
        state.SkipWithError("the group could not be stored");
        return;
    }
    SetCurrentItem(nullptr);
    std::vector<double> pasteTimes, copyTimes;
    for (auto _ : state) {
        double start = ThreadSeconds();
        PasteItemsFromSpread(kClipboardDocumentSlot, kItemClipboardSpread, nullptr);
        pasteTimes.push_back(ThreadSeconds() - start);
        ItemRecord* pasted = CurrentItem;
        SetCurrentItem(nullptr);
        if (pasted) DisposeWithMembers(pasted);

        start = ThreadSeconds();
        ItemRecord* copy = CopyItemToDocument(slot, group, slot, spread);
        copyTimes.push_back(ThreadSeconds() - start);
        if (copy) DisposeWithMembers(copy);
    }
    const double paste = Median(pasteTimes), copy = Median(copyTimes);
    state.counters["paste_per_copy"] = copy > 0 ? paste / copy : 0;
    state.counters["paste_ms"] = paste * 1e3;
    state.counters["copy_ms"] = copy * 1e3;
}
BENCHMARK(PasteAgainstCopy)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
