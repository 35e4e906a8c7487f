// The searches that bound every step of a handle drag: a box handle pulled
// far past the inside of its constraining box, and a line end pulled off
// the pasteboard. Each step probes the placement check tens of times, so
// these set how smooth a drag against a limit feels.
#include <benchmark/benchmark.h>

#include "editing/handle_search.h"
#include "editing/track_record.h"
#include "model/document.h"
#include "model/geometry_snapshot.h"
#include "model/group.h"
#include "model/item_list.h"
#include "model/item_placement.h"
#include "model/new_document.h"
#include "model/spread.h"

namespace {

// A document of one letter page, made once for all the benchmarks.
SpreadRecord* Spread() {
    static SpreadRecord* spread = [] {
        InitDocumentTable();
        const Fixed margins[4] = {IntToFixed(36), IntToFixed(36), IntToFixed(36), IntToFixed(36)};
        MasterGuidesMode = true;
        ApplyDocumentSetup(true, nullptr, IntToFixed(792), IntToFixed(612), margins, false, 1, IntToFixed(12), false, 1);
        MasterGuidesMode = false;
        return GetSpreadByIndex(1);
    }();
    return spread;
}

ItemRecord* NewBox(FixedRect rect, ItemRecord* after) {
    ItemRecord* item = AllocItemRecord(kItemPlain, true);
    item->kind = kItemPlain;
    item->shape = kShapeRectangle;
    item->geometry.box = rect;
    item->itemNumber = ++CurrentDocument->settings.itemCounter;
    RelinkItemAfter(item, after);
    return item;
}

// Every step of a track starts from the saved start geometry and judges
// its probes with one prepared check.
struct SearchStep {
    SearchStep(ItemRecord* item, std::int16_t handle) {
        MakeBoxHandleHit(&hit, item, handle);
        SaveItemGeometry(item, true);
        BeginPlacementCheck(item, kPlacementResize, &check, nullptr);
    }
    ~SearchStep() {
        EndPlacementCheck(&check);
        RestoreItemGeometry();
        FreeItemGeometrySnapshot();
    }
    HandleHitRecord hit{};
    PlacementCheck check{};
};

void BM_BoxHandleAgainstItsConstrainingBox(benchmark::State& state) {
    SpreadRecord* spread = Spread();
    const Fixed left = GetPageEntry(spread, 0)->rect.left;
    ItemRecord* frame = NewBox({IntToFixed(100), left + IntToFixed(100), IntToFixed(300), left + IntToFixed(300)}, spread);
    ItemRecord* inner = NewBox({IntToFixed(150), left + IntToFixed(150), IntToFixed(200), left + IntToFixed(200)}, spread);
    GroupRecord* group = NewGroupItem(spread);
    AddItemToGroup(inner, false);
    AddItemToGroup(frame, false);
    ToggleGroupConstraint(group);
    SearchStep step(inner, 8);
    for (auto _ : state) {
        RestoreItemGeometry();
        FixedPoint at = {IntToFixed(500), left + IntToFixed(450)};
        SearchHandlePosition(&at, step.hit, &step.check, 0, false);
        benchmark::DoNotOptimize(at);
    }
}
BENCHMARK(BM_BoxHandleAgainstItsConstrainingBox);

void BM_LineEndOffThePasteboard(benchmark::State& state) {
    SpreadRecord* spread = Spread();
    const Fixed left = GetPageEntry(spread, 0)->rect.left;
    ItemRecord* line = NewBox({0, 0, 0, 0}, spread);
    line->shape = kShapeLine;
    line->frameWidth = IntToFixed(1);
    line->geometry.ends[0] = {IntToFixed(100), left + IntToFixed(100)};
    line->geometry.ends[1] = {IntToFixed(100), left + IntToFixed(200)};
    SearchStep step(line, 2);
    for (auto _ : state) {
        RestoreItemGeometry();
        FixedPoint at = {IntToFixed(-4000), spread->geometry.box.right + IntToFixed(2000)};
        benchmark::DoNotOptimize(SearchLineEndPosition(&at, step.hit, &step.check, 0));
    }
}
BENCHMARK(BM_LineEndOffThePasteboard);

}  // namespace
