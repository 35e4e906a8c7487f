// The Measurements palette's refresh, as the tracking loops call it after
// every step, against a forced refresh (998) of the same picture box in the
// same run, on the headless display: an unchanged refresh compares the slots
// with the values shown last and writes nothing. Both in this thread's
// processor time; the counter "ratio" is the unchanged refresh's median time
// over the forced one's, and should stay at 0.2 or below.
#include <benchmark/benchmark.h>

#include "bench_program.h"

#include <algorithm>
#include <ctime>
#include <vector>

#include "colour/colour_conversion.h"
#include "colour/colour_list.h"
#include "colour/colour_models.h"
#include "editing/measurements.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/group.h"
#include "model/item_list.h"
#include "model/measurements_requests.h"
#include "model/new_document.h"
#include "model/preference_records.h"
#include "model/selection.h"
#include "model/spread.h"
#include "platform/graphics_device.h"
#include "platform/resource_manager.h"
#include "system/display/display.h"
#include "system/module/module.h"
#include "system/window/window.h"

namespace {

using bench::Median;
using bench::Pt;
using bench::ThreadSeconds;

struct Program {
    bool ready = false;
    Program() {
        if (bench::StartWithNewDocument(false) < 0) return;
        SpreadRecord* spread = GetSpreadByIndex(1);
        const FixedRect page = GetPageEntry(spread, 0)->rect;
        ItemRecord* box = AllocItemRecord(kItemPictureBox, true);
        box->kind = kItemPictureBox;
        box->shape = kShapeRectangle;
        box->geometry.box = {page.top + Pt(72), page.left + Pt(72), page.top + Pt(216), page.left + Pt(288)};
        box->itemNumber = ++CurrentDocument->settings.itemCounter;
        RelinkItemAfter(box, spread);
        SetCurrentItem(box);
        CurrentTool = kToolItem;
        ToggleMeasurementsPalette();
        ready = IsMeasurementsPaletteShown();
    }
};

void UnchangedRefresh(benchmark::State& state) {
    static Program program;
    if (!program.ready) {
        state.SkipWithError("the palette could not be opened");
        return;
    }
    std::vector<double> unchanged, forced;
    for (auto _ : state) {
        double a = ThreadSeconds();
        UpdateMeasurements(kMeasureForcedCurrentItem);
        double b = ThreadSeconds();
        forced.push_back(b - a);
        a = ThreadSeconds();
        UpdateMeasurements(kMeasureCurrentItem);
        b = ThreadSeconds();
        unchanged.push_back(b - a);
    }
    const double u = Median(unchanged), f = Median(forced);
    state.counters["ratio"] = f > 0 ? u / f : 0;
    state.counters["unchanged_us"] = u * 1e6;
    state.counters["forced_us"] = f * 1e6;
}
BENCHMARK(UnchangedRefresh)->Iterations(200);

}  // namespace
