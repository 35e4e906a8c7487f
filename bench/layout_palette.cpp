// The Document Layout palette's page area on a 2,000-page facing document
// against a 20-page one, in the same run: the work of a paint (the pages in
// view, their icon rectangles and descriptions) and of one drag step (a
// drop resolution at the pointer). Only the pages in view are laid out, so
// the long document should cost at most 1.5 times the short one; the ratios
// are reported as counters.
#include <benchmark/benchmark.h>

#include <vector>

#include "model/document.h"
#include "model/layout_drop.h"
#include "model/layout_palette.h"
#include "model/layout_palette_state.h"
#include "model/new_document.h"
#include "model/page_operations.h"
#include "model/spread.h"
#include "bench_program.h"

namespace {

DocumentRecord* MakeFacingDocument(std::int16_t pages) {
    const Fixed margins[4] = {bench::Pt(36), bench::Pt(36), bench::Pt(36), bench::Pt(36)};
    if (ApplyDocumentSetup(true, nullptr, bench::Pt(792), bench::Pt(612), margins, true, 1, bench::Pt(12), false, 1) < 0) {
        return nullptr;
    }
    if (pages > 1 && !InsertPages(1, static_cast<std::int16_t>(pages - 1), 0, nullptr)) return nullptr;
    return CurrentDocument;
}

struct Documents {
    DocumentRecord* shortOne = nullptr;
    DocumentRecord* longOne = nullptr;
};

Documents& Setup() {
    static Documents documents;
    static bool done = false;
    if (!done) {
        done = true;
        InitDocumentTable();
        documents.shortOne = MakeFacingDocument(20);
        documents.longOne = MakeFacingDocument(2000);
        LayoutPalette.pageArea = {2, 2, 180, 420};
    }
    return documents;
}

// What a paint of the area computes, scrolled to the middle of the document.
std::int64_t PaintWork() {
    std::int32_t first = 0, last = 0;
    GetVisiblePageRange(&first, &last);
    std::int64_t sum = 0;
    for (std::int32_t p = first; p >= 1 && p <= last; p++) {
        const sys::Rect r = GetPageIconRect(p);
        PageIconInfo info;
        DescribePageIcon(p, &info);
        sum += r.left + r.top + info.image + IsPageSelected(p);
    }
    return sum;
}

std::int64_t DragStep(std::int32_t step) {
    std::int32_t first = 0, last = 0;
    GetVisiblePageRange(&first, &last);
    PageIconInfo source;
    DescribePageIcon(first, &source);
    const sys::Rect icon = GetPageIconRect(first + 1);
    DropResult result;
    const sys::Point point{icon.left + (step % 30), icon.top + 60 + (step % 40)};
    return ResolvePaletteDropTarget(point, source, first - 1, icon, false, &result) ? result.targetPage : 0;
}

double TimeOn(DocumentRecord* document, bool paint, int rounds) {
    CurrentDocument = document;
    ResetPageSelection();
    // The middle of the long document in view; the short one fills the
    // area from its top, so that both show as many rows.
    const std::int32_t rows = LayoutPalette.documentRowCount;
    const std::int32_t fit = LayoutPalette.pageArea.Height() / kIconRowPitch;
    SetPageAreaOffsets(0, rows > 2 * fit ? -kIconRowPitch * (rows / 2) : 0);
    std::vector<double> times;
    std::int64_t sink = 0;
    for (int r = 0; r < 7; r++) {
        const double start = bench::ThreadSeconds();
        for (int i = 0; i < rounds; i++) sink += paint ? PaintWork() : DragStep(i);
        times.push_back(bench::ThreadSeconds() - start);
    }
    benchmark::DoNotOptimize(sink);
    return bench::Median(times);
}

void PageAreaPaint(benchmark::State& state) {
    Documents& documents = Setup();
    if (!documents.shortOne || !documents.longOne) {
        state.SkipWithError("the documents were not made");
        return;
    }
    double ratio = 0;
    for (auto _ : state) {
        const double shortTime = TimeOn(documents.shortOne, true, 200);
        const double longTime = TimeOn(documents.longOne, true, 200);
        ratio = shortTime > 0 ? longTime / shortTime : 0;
    }
    state.counters["long_over_short"] = ratio;
}
BENCHMARK(PageAreaPaint)->Iterations(3)->Unit(benchmark::kMillisecond);

void DragStepResolution(benchmark::State& state) {
    Documents& documents = Setup();
    if (!documents.shortOne || !documents.longOne) {
        state.SkipWithError("the documents were not made");
        return;
    }
    double ratio = 0;
    for (auto _ : state) {
        const double shortTime = TimeOn(documents.shortOne, false, 400);
        const double longTime = TimeOn(documents.longOne, false, 400);
        ratio = shortTime > 0 ? longTime / shortTime : 0;
    }
    state.counters["long_over_short"] = ratio;
}
BENCHMARK(DragStepResolution)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
