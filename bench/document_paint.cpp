// The paint of a document window on the headless display: a new letter
// document, and the same document with a spread of 200 coloured boxes, at
// 100 % and 400 %. The view is scrolled to page 1 (its top-left corner at the
// view's), and at 400 % further on to the first box, so that the boxes are
// painted: at 100 % all 200 are in view, at 400 % the top-left ones fill it;
// a run whose view shows fewer than four of the box colours is refused.
// Each paint is measured against a plain fill of the same client area in the
// same run, both in this thread's processor time; the counter "ratio" is the
// paint's median time over the fill's ("best_ratio" the same of their best
// times), and should stay at 5 or below.
#include <benchmark/benchmark.h>

#include "bench_program.h"

#include <algorithm>
#include <ctime>
#include <vector>
#include <cstdint>

#include "colour/colour_conversion.h"
#include "colour/colour_list.h"
#include "colour/colour_models.h"
#include "model/document.h"
#include "model/item_list.h"
#include "model/item_operations.h"
#include "model/new_document.h"
#include "model/preference_records.h"
#include "model/spread.h"
#include "model/view_state.h"
#include "platform/graphics_device.h"
#include "platform/graphics_port.h"
#include "platform/resource_manager.h"
#include "shell/document_paint.h"
#include "shell/view_scrolling.h"
#include "system/display/display.h"
#include "system/draw/draw.h"
#include "system/module/module.h"
#include "system/window/messages.h"
#include "system/window/window.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;

using bench::Median;
using bench::Pt;
using bench::ThreadSeconds;

// The program state, one document window and its document, made once.
struct Program {
    sys::WindowHandle window = 0;
    std::int16_t slot = -1;
    bool ready = false;

    Program() {
        slot = bench::StartWithNewDocument(false);
        if (slot < 0) return;
        CurrentDocument->settings.displayFlags |= kViewGuidesShown;
        window = bench::OpenDocumentWindow(slot, "VennarPaintBench", kWidth, kHeight);
        ready = window != 0;
    }

    // 200 opaque boxes in 10 columns and 20 rows over page 1, in six colours.
    void AddBoxes() {
        SpreadRecord* spread = GetSpreadByIndex(1);
        const FixedRect page = GetPageEntry(spread, 0)->rect;
        ItemRecord* after = spread;
        for (int i = 0; i < 200; i++) {
            const int column = i % 10, row = i / 10;
            ItemRecord* item = AllocItemRecord(kItemPlain, true);
            item->kind = kItemPlain;
            item->shape = kShapeRectangle;
            const Fixed left = page.left + Pt(36 + column * 54), top = page.top + Pt(36 + row * 36);
            item->geometry.box = {top, left, top + Pt(30), left + Pt(48)};
            item->itemNumber = ++CurrentDocument->settings.itemCounter;
            item->runaroundType = 1;
            for (Fixed& outset : item->runaroundOutsets) outset = 0;
            item->backgroundColor = static_cast<std::uint16_t>(2 + i % 6);
            item->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
            RelinkItemAfter(item, after);
            after = item;
        }
    }
    void RemoveBoxes() {
        SpreadRecord* spread = GetSpreadByIndex(1);
        while (ItemRecord* item = GetSpreadFirstItem(1, true)) {
            if (item == spread) break;
            DisposeItem(item, false);
        }
    }
};

Program& TheProgram() {
    static Program program;
    return program;
}

void Paint(sys::WindowHandle window) {
    sys::InvalidateWindowRect(window, nullptr, false);
    sys::UpdateWindow(window);
}

// A plain fill of the window's client area with a solid brush.
void PlainFill(sys::WindowHandle window, sys::DrawObject brush) {
    const uintptr_t dc = sys::GetWindowDeviceContext(window);
    const sys::Rect client = sys::GetClientRect(window);
    sys::FillRectWithBrush(dc, {client.left, client.top, client.right, client.bottom}, brush);
    sys::ReleaseWindowDeviceContext(window, dc);
}

// The number of different colours on a coarse grid over the client area.
int ColoursInView(sys::WindowHandle window) {
    const uintptr_t dc = sys::GetWindowDeviceContext(window);
    const sys::Rect client = sys::GetClientRect(window);
    std::vector<sys::ColorRef> seen;
    for (int y = client.top + 4; y < client.bottom; y += 8)
        for (int x = client.left + 4; x < client.right; x += 8) {
            const sys::ColorRef c = sys::GetPixelColor(dc, x, y);
            if (std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
        }
    sys::ReleaseWindowDeviceContext(window, dc);
    return static_cast<int>(seen.size());
}

// Alternates paints and plain fills, timing each; reports the paint time
// per iteration and the ratio of the paint's median time to the fill's.
void MeasurePaint(benchmark::State& state, Fixed scale, bool boxes) {
    Program& program = TheProgram();
    if (!program.ready) {
        state.SkipWithError("the program could not be set up");
        return;
    }
    if (boxes) program.AddBoxes();
    SetDocViewScale(scale);
    CurrentDocument->scrollH = 0;
    CurrentDocument->scrollV = 0;
    if (!ScrollToPage(1)) {
        state.SkipWithError("page 1 could not be brought into view");
        if (boxes) program.RemoveBoxes();
        return;
    }
    // The boxes begin 36 pt in from the page's corner.
    if (scale > kFixedOne) {
        const std::int32_t margin = static_cast<std::int32_t>((std::int64_t(36) * scale) >> 16);
        ScrollDocView(-margin, -margin);
    }
    sys::DrawObject brush = sys::NewSolidBrush(sys::MakeColorRef(0x40, 0x80, 0xC0));
    std::vector<double> paints, fills;
    // Both sides warmed alike before the timing: the paint its caches of
    // item shapes and regions, each the window's pixels and its own code.
    Paint(program.window);
    PlainFill(program.window, brush);
    Paint(program.window);
    if (boxes && ColoursInView(program.window) < 4) {
        state.SkipWithError("the boxes are not in view");
        sys::DeleteDrawingObject(brush);
        program.RemoveBoxes();
        return;
    }
    for (auto _ : state) {
        const double a = ThreadSeconds();
        Paint(program.window);
        const double b = ThreadSeconds();
        PlainFill(program.window, brush);
        const double c = ThreadSeconds();
        paints.push_back(b - a);
        fills.push_back(c - b);
        state.SetIterationTime(b - a);
    }
    sys::DeleteDrawingObject(brush);
    if (boxes) program.RemoveBoxes();
    const double paint = Median(paints), fill = Median(fills);
    state.counters["ratio"] = fill > 0 ? paint / fill : 0;
    state.counters["paint_us"] = paint * 1e6;
    state.counters["fill_us"] = fill * 1e6;
    // The best times of each, which a busy machine spoils least.
    const double bestPaint = paints.empty() ? 0 : *std::min_element(paints.begin(), paints.end());
    const double bestFill = fills.empty() ? 0 : *std::min_element(fills.begin(), fills.end());
    state.counters["best_ratio"] = bestFill > 0 ? bestPaint / bestFill : 0;
}

void BM_NewDocumentPaintAt100(benchmark::State& state) { MeasurePaint(state, kFixedOne, false); }
void BM_NewDocumentPaintAt400(benchmark::State& state) { MeasurePaint(state, 4 * kFixedOne, false); }
void BM_ColouredBoxesPaintAt100(benchmark::State& state) { MeasurePaint(state, kFixedOne, true); }
void BM_ColouredBoxesPaintAt400(benchmark::State& state) { MeasurePaint(state, 4 * kFixedOne, true); }
BENCHMARK(BM_NewDocumentPaintAt100)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NewDocumentPaintAt400)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ColouredBoxesPaintAt100)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ColouredBoxesPaintAt400)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
