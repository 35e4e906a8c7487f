// Scrolling and zooming a document window of 1920 x 1080 on the headless
// display, rulers shown, over a facing spread of 2,000 items (boxes of six
// colours and lines): a line scroll, a page scroll, a live thumb step, a
// Zoom tool step and Fit in Window, each timed against a full repaint of
// the same view in the same run (this thread's processor time). The
// counter "ratio" is the operation's median over the repaint's; targets:
// at most 0.2 for a line scroll, 0.6 for a thumb step and 1.5 for a zoom
// step. "repaint_frame_share" is the repaint's share of a 16.7 ms frame.
#include <benchmark/benchmark.h>

#include "bench_program.h"

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <vector>

#include "colour/colour_conversion.h"
#include "colour/colour_list.h"
#include "colour/colour_models.h"
#include "model/document.h"
#include "model/item_list.h"
#include "model/new_document.h"
#include "model/page_operations.h"
#include "model/preference_records.h"
#include "model/spread.h"
#include "model/view_state.h"
#include "platform/graphics_device.h"
#include "platform/graphics_port.h"
#include "platform/resource_manager.h"
#include "shell/document_paint.h"
#include "shell/scroll_bars.h"
#include "shell/view_scrolling.h"
#include "shell/view_zoom.h"
#include "system/display/display.h"
#include "system/module/module.h"
#include "system/window/messages.h"
#include "system/window/window.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

using bench::Median;
using bench::Pt;
using bench::ThreadSeconds;

struct Program {
    sys::WindowHandle window = 0;
    bool ready = false;

    Program() {
        const std::int16_t slot = bench::StartWithNewDocument(true);
        if (slot < 0 || !InsertPages(1, 2, kInsertApplyMaster, nullptr)) return;
        CurrentDocument->settings.displayFlags |= kViewGuidesShown | kViewRulersShown;
        window = bench::OpenDocumentWindow(slot, "VennarScrollBench", kWidth, kHeight);
        if (!window) return;
        AddItems();
        ready = true;
    }

    // 2,000 items over the second spread's two pages: boxes and lines.
    void AddItems() {
        SpreadRecord* spread = GetSpreadByIndex(2);
        if (!spread) return;
        const FixedRect left = GetPageEntry(spread, 0)->rect;
        ItemRecord* after = spread;
        for (int i = 0; i < 2000; i++) {
            const int column = i % 40, row = (i / 40) % 50;
            const bool line = i % 5 == 4;
            ItemRecord* item = AllocItemRecord(kItemPlain, true);
            item->kind = kItemPlain;
            item->shape = line ? kShapeLine : kShapeRectangle;
            const Fixed x = left.left + Pt(20 + column * 29), y = left.top + Pt(20 + row * 15);
            item->geometry.box = {y, x, y + Pt(line ? 1 : 12), x + Pt(24)};
            item->itemNumber = ++CurrentDocument->settings.itemCounter;
            item->backgroundColor = static_cast<std::uint16_t>(2 + i % 6);
            item->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
            RelinkItemAfter(item, after);
            after = item;
        }
    }
};

Program& TheProgram() {
    static Program program;
    return program;
}

void Repaint(sys::WindowHandle window) {
    sys::InvalidateWindowRect(window, nullptr, false);
    sys::UpdateWindow(window);
}

// The view over the second spread at 100 %.
void StartView(sys::WindowHandle window) {
    SetDocViewScale(kFixedOne);
    CurrentDocument->settings.displayFlags &= static_cast<std::uint16_t>(~(kViewFitInWindow | kViewThumbnails));
    UseCurrentDocumentPort();
    ResetViewOrigin();
    CurrentDocument->scrollH = 0;
    CurrentDocument->scrollV = GetDocumentViewState(CurrentDocument).spreadRowHeight;
    UpdateDocScrollBars();
    Repaint(window);
}

enum class Operation { kLine, kPage, kThumb, kZoom, kFit };

void Measure(benchmark::State& state, Operation operation) {
    Program& program = TheProgram();
    if (!program.ready) {
        state.SkipWithError("the program could not be set up");
        return;
    }
    StartView(program.window);
    std::vector<double> ops, repaints;
    bool down = true;
    for (auto _ : state) {
        // Each operation goes there and back, so that every run sees the same view.
        const double a = ThreadSeconds();
        switch (operation) {
            case Operation::kLine: ScrollByArrow(true, down ? 1 : 0); break;
            case Operation::kPage: ScrollByArrow(true, down ? 3 : 2); break;
            case Operation::kThumb: {
                const std::uint8_t shift = GetDocumentViewState(CurrentDocument).verticalScrollShift;
                TrackScrollThumb(true, (CurrentDocument->scrollV + (down ? 40 : -40)) >> shift);
                break;
            }
            case Operation::kZoom: {
                ShortRect view;
                GetDocViewRect(&view);
                ZoomStep({static_cast<std::int16_t>((view.left + view.right) / 2),
                          static_cast<std::int16_t>((view.top + view.bottom) / 2)},
                         !down);
                sys::UpdateWindow(program.window);
                break;
            }
            case Operation::kFit:
                ZoomDocumentView(down ? kZoomFitInWindow : kFixedOne, kZoomCentreCurrent, nullptr);
                sys::UpdateWindow(program.window);
                break;
        }
        const double b = ThreadSeconds();
        Repaint(program.window);
        const double c = ThreadSeconds();
        ops.push_back(b - a);
        repaints.push_back(c - b);
        state.SetIterationTime(b - a);
        down = !down;
        ResetScrollSteps();
    }
    const double op = Median(ops), repaint = Median(repaints);
    state.counters["ratio"] = repaint > 0 ? op / repaint : 0;
    state.counters["op_us"] = op * 1e6;
    state.counters["repaint_us"] = repaint * 1e6;
    state.counters["repaint_frame_share"] = repaint / (1.0 / 60.0);
}

void BM_LineScroll(benchmark::State& state) { Measure(state, Operation::kLine); }
void BM_PageScroll(benchmark::State& state) { Measure(state, Operation::kPage); }
void BM_LiveThumbStep(benchmark::State& state) {
    ApplicationPreferences* prefs = GetApplicationPreferences();
    const std::uint16_t kept = prefs ? prefs->flags26 : 0;
    if (prefs) prefs->flags26 |= 1;  // Live Scroll
    Measure(state, Operation::kThumb);
    if (prefs) prefs->flags26 = kept;
}
void BM_ZoomStep(benchmark::State& state) { Measure(state, Operation::kZoom); }
void BM_FitInWindow(benchmark::State& state) { Measure(state, Operation::kFit); }
BENCHMARK(BM_LineScroll)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageScroll)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LiveThumbStep)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ZoomStep)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FitInWindow)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
