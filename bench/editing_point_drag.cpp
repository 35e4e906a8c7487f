// A point-drag step over a Bezier box of 500 anchors against a full paint of
// the same view in the same run, on the headless display: the marks' present
// area gathered, one anchor moved, and the marks composed again over the
// copy of the view. In this thread's processor time; the counter "ratio" is
// the step's median time over the paint's and should stay at 0.1 or below.
#include <benchmark/benchmark.h>

#include "bench_program.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "geometry/paths/path_record.h"
#include "model/document.h"
#include "model/group.h"
#include "model/item_list.h"
#include "model/path_point_marks.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/view_state.h"
#include "platform/graphics_port.h"
#include "system/window/window.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768, kAnchors = 500;

using bench::Median;
using bench::Pt;
using bench::ThreadSeconds;

void Paint(sys::WindowHandle window) {
    sys::InvalidateWindowRect(window, nullptr, false);
    sys::UpdateWindow(window);
}

// A closed star of 500 smooth anchors over page 1, as a Bezier box.
ItemRecord* AddStar(SpreadRecord* spread) {
    const FixedRect page = GetPageEntry(spread, 0)->rect;
    const double cv = 300, ch = 300;
    Handle path = NewEmptyPath();
    const std::int16_t sp = PathAddSubPath(path, kSubPathBezier | kSubPathHasFlags);
    for (int i = 0; i < kAnchors; ++i) {
        const double a = 2 * M_PI * i / kAnchors, r = i % 2 ? 200 : 240, t = 2.0;
        const double v = cv + r * std::sin(a), h = ch + r * std::cos(a);
        const double dv = t * std::cos(a), dh = -t * std::sin(a);
        PathInsertPoint(path, sp, -1, kSmoothPointFlag, page.top + Pt(v - dv), page.left + Pt(h - dh), page.top + Pt(v),
                        page.left + Pt(h), page.top + Pt(v + dv), page.left + Pt(h + dh));
    }
    UpdatePathBounds(path);
    ItemRecord* item = AllocItemRecord(kItemPlain, true);
    item->kind = kItemPlain;
    item->shape = kShapePathBox;
    item->itemNumber = ++CurrentDocument->settings.itemCounter;
    SetItemPath(item, path);
    RelinkItemAfter(item, spread);
    return item;
}

// The program with one document window, made once for every run.
struct Program {
    sys::WindowHandle window = 0;
    ItemRecord* star = nullptr;
    Program() {
        const std::int16_t slot = bench::StartWithNewDocument(false);
        if (slot < 0) return;
        window = bench::OpenDocumentWindow(slot, "VennarPointDragBench", kWidth, kHeight);
        if (window) star = AddStar(GetSpreadByIndex(1));
    }
};

void BM_PointDragStep(benchmark::State& state) {
    static Program program;
    const sys::WindowHandle window = program.window;
    ItemRecord* star = program.star;
    if (!window) {
        state.SkipWithError("the program could not be set up");
        return;
    }
    SetDocViewScale(kFixedOne);
    CurrentDocument->scrollH = 0;
    CurrentDocument->scrollV = 0;
    CurrentDocument->settings.editFlags |= 0x0020;  // editing shapes: the anchors show
    HandleHitRecord hit{};
    hit.item = RefOf(star);
    hit.path = star->geometry.path;
    hit.kind = 2;
    hit.pointIndex = kAnchors / 4;
    hit.parameter = kNoHitParameter;
    PathSetPointFlags(hit.path, 0, hit.pointIndex, kSelectedPointFlag, kPointFlagsSet);
    SetCurrentItem(star);
    CurrentDocument->currentSpread = 1;
    Paint(window);
    UseCurrentDocumentPort();
    SetCurrentSpreadOrigin();
    if (CaptureEditOffscreen(&hit, true) == kNoHandle) {
        state.SkipWithError("no edit buffer");
        return;
    }
    const FixedPoint start = PathGetPoint(hit.path, 0, hit.pointIndex);
    std::vector<double> steps, paints;
    int n = 0;
    for (auto _ : state) {
        const Fixed d = Pt(1 + n++ % 20);
        const double a = ThreadSeconds();
        GatherPathPointMarks(&hit);
        PathSetPoint(hit.path, 0, hit.pointIndex, start.v + d, start.h + d);
        PathSetControlBefore(hit.path, 0, hit.pointIndex, start.v + d, start.h + d - Pt(2));
        PathSetControlAfter(hit.path, 0, hit.pointIndex, start.v + d, start.h + d + Pt(2));
        GetPointEditBounds(&hit, &PathEditBounds());
        DrawPathPointMarks(&hit, true, false);
        const double b = ThreadSeconds();
        Paint(window);
        const double c = ThreadSeconds();
        UseCurrentDocumentPort();
        SetCurrentSpreadOrigin();
        steps.push_back(b - a);
        paints.push_back(c - b);
        state.SetIterationTime(b - a);
    }
    ReleaseEditOffscreen();
    const double step = Median(steps), paint = Median(paints);
    state.counters["ratio"] = paint > 0 ? step / paint : 0;
    state.counters["step_us"] = step * 1e6;
    state.counters["paint_us"] = paint * 1e6;
}
BENCHMARK(BM_PointDragStep)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
