// The paint of a document window holding 200 boxes framed with a bitmap
// frame ("Yearbook" at 12 points) against the same boxes with a plain
// 12-point frame, alternating in one run, at 100 %. The counter "ratio" is
// the bitmap paint's median time over the plain paint's ("best_ratio" the
// same of their best times), and should stay at 3 or below.
#include <benchmark/benchmark.h>

#include "bench_program.h"

#include <algorithm>
#include <vector>

#include "editing/bitmap_frames.h"
#include "model/document.h"
#include "model/item_caches.h"
#include "model/item_list.h"
#include "model/item_operations.h"
#include "model/preference_records.h"
#include "model/spread.h"
#include "model/view_state.h"
#include "shell/view_scrolling.h"
#include "system/window/window.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;

using bench::Median;
using bench::Pt;
using bench::ThreadSeconds;

struct Program {
    sys::WindowHandle window = 0;
    std::vector<ItemRecord*> boxes;
    bool ready = false;

    Program() {
        const std::int16_t slot = bench::StartWithNewDocument(false);
        if (slot < 0) return;
        InstallBitmapFrameDrawing();
        window = bench::OpenDocumentWindow(slot, "VennarFrameBench", kWidth, kHeight);
        if (!window) return;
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
            item->flags |= 0x0001;  // transparent: the frame alone
            item->frameWidth = Pt(12);
            item->frameColor = 1;
            item->frameShade = static_cast<std::uint32_t>(kFixedOne);
            RelinkItemAfter(item, after);
            after = item;
            boxes.push_back(item);
        }
        ready = true;
    }
    void Frame(bool bitmap) {
        for (ItemRecord* item : boxes) {
            item->frameKind = bitmap ? 1 : 0;
            item->frameStyle = bitmap ? 5 : 0;
            InvalidateItemCaches(item, kChangeShape);
        }
    }
};

Program& TheProgram() {
    static Program program;
    return program;
}

double TimedPaint(sys::WindowHandle window) {
    const double a = ThreadSeconds();
    sys::InvalidateWindowRect(window, nullptr, false);
    sys::UpdateWindow(window);
    return ThreadSeconds() - a;
}

void BM_BitmapFramesAgainstPlainFrames(benchmark::State& state) {
    Program& program = TheProgram();
    if (!program.ready) {
        state.SkipWithError("the program could not be set up");
        return;
    }
    SetDocViewScale(kFixedOne);
    CurrentDocument->scrollH = CurrentDocument->scrollV = 0;
    if (!ScrollToPage(1)) {
        state.SkipWithError("page 1 could not be brought into view");
        return;
    }
    std::vector<double> bitmaps, plains;
    for (bool bitmap : {true, false}) {
        program.Frame(bitmap);
        TimedPaint(program.window);  // warms the caches
    }
    for (auto _ : state) {
        program.Frame(true);
        const double b = TimedPaint(program.window);
        program.Frame(false);
        const double p = TimedPaint(program.window);
        bitmaps.push_back(b);
        plains.push_back(p);
        state.SetIterationTime(b);
    }
    const double bitmap = Median(bitmaps), plain = Median(plains);
    state.counters["ratio"] = plain > 0 ? bitmap / plain : 0;
    state.counters["bitmap_us"] = bitmap * 1e6;
    state.counters["plain_us"] = plain * 1e6;
    const double bestBitmap = bitmaps.empty() ? 0 : *std::min_element(bitmaps.begin(), bitmaps.end());
    const double bestPlain = plains.empty() ? 0 : *std::min_element(plains.begin(), plains.end());
    state.counters["best_ratio"] = bestPlain > 0 ? bestBitmap / bestPlain : 0;
}
BENCHMARK(BM_BitmapFramesAgainstPlainFrames)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
