// The Runaround and Clipping panes on a 3,000 x 2,400 pixel picture (a black
// ring and a row of small specks on white), each timed beside what it saves
// in the same run, in this thread's processor time (medians of alternating
// rounds):
// - a noise raise (the specks are pruned from the traced outline) and an
//   outset change from 0 (the traced outline is offset by the change)
//   against a full-resolution trace of the same picture, which is what
//   either change would cost without the kept outline; counters
//   "noise_ratio" and "outset_ratio" are the change's time over the
//   trace's (target: 0.1 or less);
// - a paint of the preview from its kept image against a rebuild, in which
//   the picture is rendered and the outline and the box's shape are mapped;
//   "ratio" is the kept paint's time over the rebuild's (target: 0.05 or
//   less).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench_program.h"
#include "editing/outline_panes.h"
#include "editing/outline_preview.h"
#include "geometry/paths/path_record.h"
#include "model/geometry_snapshot.h"
#include "model/item_list.h"
#include "model/outline_settings.h"
#include "model/spread.h"
#include "pictures/clipboard_pictures.h"
#include "pictures/picture_box.h"
#include "pictures/picture_trace_mask.h"
#include "pictures/trace_panes.h"
#include "platform/offscreen.h"
#include "system/draw/draw.h"

namespace {

constexpr ShortRect kPreview{0, 0, 190, 115};  // the pane's preview at 100 %
constexpr int kRounds = 7;

using bench::Median;
using bench::Pt;
using bench::ThreadSeconds;

// A white picture with a black disc (with a hole) and a row of 6 x 6 pixel
// specks above it, as the Modify dialog's scratch item.
PictureBoxRecord* LargePictureBox() {
    static PictureBoxRecord* box = nullptr;
    if (box) return box;
    if (bench::StartWithNewDocument(false) < 0) return nullptr;
    // The traces render the placed picture as the program does.
    InstallPictureTraceRenderer();
    constexpr int kWidth = 3000, kHeight = 2400;
    sys::BitmapInfoHeader header;
    header.width = kWidth;
    header.height = kHeight;
    header.bitCount = 24;
    const std::uint32_t row = sys::DibRowBytes(kWidth, 24);
    std::vector<std::uint8_t> dib(sizeof header + std::size_t(row) * kHeight, 0xFF);
    std::memcpy(dib.data(), &header, sizeof header);
    const auto black = [&](int x, int y) { std::memset(dib.data() + sizeof header + y * row + x * 3, 0, 3); };
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const int dx = x - kWidth / 2, dy = y - kHeight / 2;
            const int r2 = dx * dx + dy * dy;
            if (r2 <= 900 * 900 && r2 > 300 * 300) black(x, y);
        }
    // Bottom-up rows: these lie near the picture's top.
    for (int speck = 0; speck < 40; ++speck)
        for (int y = kHeight - 100; y < kHeight - 94; ++y)
            for (int x = 100 + speck * 70; x < 106 + speck * 70; ++x) black(x, y);
    SpreadRecord* spread = GetSpreadByIndex(1);
    const FixedRect page = GetPageEntry(spread, 0)->rect;
    ItemRecord* item = AllocItemRecord(kItemPictureBox, true);
    item->kind = kItemPictureBox;
    item->shape = kShapeRectangle;
    item->geometry.box = {page.top + Pt(36), page.left + Pt(36), page.top + Pt(2436), page.left + Pt(3036)};
    item->itemNumber = ++CurrentDocument->settings.itemCounter;
    RelinkItemAfter(item, spread);
    box = static_cast<PictureBoxRecord*>(item);
    if (!PlaceClipboardPicture(box, kPastedBitmapFormat, dib.data(), dib.size(), false)) return nullptr;
    OutlineSettings clip = GetClippingSettings(box);
    clip.type = kOutlineItem;
    SetClippingSettings(box, clip);
    ToolScratchItem = box;
    return box;
}

// The preview's surface, kept for the run.
struct Surface {
    Surface() {
        buffer = NewOffscreenBuffer(0x1400 | kFormatDirect | 32, PackPoint(0, 0), PackPoint(kPreview.right, kPreview.bottom),
                                    0, kNoHandle, true, -1, nullptr);
        map = buffer ? LockOffscreenBuffer(buffer) : nullptr;
        dc = sys::NewMemoryContext(0);
        if (map) previous = sys::SelectDrawingObject(dc, map->systemBitmap);
    }
    ~Surface() {
        if (map) sys::SelectDrawingObject(dc, previous);
        sys::DeleteContext(dc);
        if (map) UnlockOffscreenBuffer(buffer);
        if (buffer) DisposeOffscreenBuffer(buffer);
    }
    Handle buffer = kNoHandle;
    PixelMapRecord* map = nullptr;
    sys::DeviceContext dc = 0;
    sys::DrawObject previous = 0;
};

std::int32_t SubPaths(Handle path) { return path ? PathData(path)->subPathCount : 0; }

// The Runaround pane on Non-White Areas: a full-resolution trace from no
// outline (what confirming the dialog or Rescan does), then, from the
// traced outline, the noise raised past the specks and the outset moved
// from 0 to 4 points, each as the pane recomputes after the change.
void NoiseAndOutsetAgainstTrace(benchmark::State& state) {
    if (!LargePictureBox()) {
        state.SkipWithError("no picture box");
        return;
    }
    OutlineClippingMode() = 0;
    SelectRunaroundScan();
    OutlinePaneState& pane = RunaroundPaneState();
    OutlineSettings& last = LastAppliedSettings(false);
    pane = {};
    pane.settings = GetRunaroundSettings(ToolScratchItem);
    pane.settings.type = kOutlineNonWhiteAreas;
    pane.settings.threshold = kFixedOne / 2;
    pane.settings.innerEdges = 1;  // the hole stays
    pane.settings.noise = 0;
    pane.settings.outset = 0;
    // A trace from nothing: the last applied settings had no outline.
    const auto trace = [&] {
        DisposePathAndClear(&pane.settings.path);
        pane.settings.noise = 0;
        pane.settings.outset = 0;
        last = pane.settings;
        last.type = kOutlineNone;
        const double a = ThreadSeconds();
        RecomputeOutline(&pane, &last, 1, 0);
        return ThreadSeconds() - a;
    };
    std::vector<double> traces, noises, outsets;
    std::int32_t tracedSubPaths = 0, prunedSubPaths = 0;
    for (auto _ : state) {
        for (int r = 0; r < kRounds; ++r) {
            traces.push_back(trace());
            tracedSubPaths = SubPaths(pane.settings.path);
            pane.settings.noise = Pt(8);
            double a = ThreadSeconds();
            RecomputeOutline(&pane, &last, 0, 0);
            noises.push_back(ThreadSeconds() - a);
            prunedSubPaths = SubPaths(pane.settings.path);

            traces.push_back(trace());
            pane.settings.outset = Pt(4);
            a = ThreadSeconds();
            RecomputeOutline(&pane, &last, 0, 0);
            outsets.push_back(ThreadSeconds() - a);
            if (!pane.settings.path) {
                state.SkipWithError("the outset change lost the outline");
                return;
            }
        }
    }
    DisposePathAndClear(&pane.settings.path);
    SetRunaroundSettings(ToolScratchItem, pane.settings);
    pane = {};
    const double t = Median(traces), n = Median(noises), o = Median(outsets);
    state.counters["traced_subpaths"] = tracedSubPaths;
    state.counters["pruned_subpaths"] = prunedSubPaths;
    state.counters["trace_ms"] = t * 1e3;
    state.counters["noise_ms"] = n * 1e3;
    state.counters["outset_ms"] = o * 1e3;
    state.counters["noise_ratio"] = t > 0 ? n / t : 0;
    state.counters["outset_ratio"] = t > 0 ? o / t : 0;
}

// A paint of the preview from its kept image against a rebuild of it.
void PreviewKeptAgainstRebuild(benchmark::State& state) {
    if (!LargePictureBox()) {
        state.SkipWithError("no picture box");
        return;
    }
    Surface surface;
    std::vector<double> rebuilds, kept;
    for (auto _ : state) {
        for (int r = 0; r < kRounds; ++r) {
            DiscardPreviewImages();
            double a = ThreadSeconds();
            PaintOutlinePreview(kPreview, surface.dc, true);
            rebuilds.push_back(ThreadSeconds() - a);
            a = ThreadSeconds();
            PaintOutlinePreview(kPreview, surface.dc, true);
            kept.push_back(ThreadSeconds() - a);
        }
    }
    DiscardPreviewImages();
    const double rebuild = Median(rebuilds), paint = Median(kept);
    state.counters["rebuild_ms"] = rebuild * 1e3;
    state.counters["kept_ms"] = paint * 1e3;
    state.counters["ratio"] = rebuild > 0 ? paint / rebuild : 0;
}

BENCHMARK(NoiseAndOutsetAgainstTrace)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(PreviewKeptAgainstRebuild)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
