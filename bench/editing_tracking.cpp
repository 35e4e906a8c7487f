// The tracking steps of item editing against a full paint of the same view
// in the same run, on the headless display, in a document window opened as
// the program opens one (so that the items' invalidations reach it), with
// 100 boxes with runaround in front of a text box full of text (so that the
// text wraps round them and is redrawn where its wrap changes): an outline
// handle-drag step (the scratch item reshaped, its old outline erased and
// the new one drawn) and a Live Refresh drag step (the real item moved and
// the window brought up to date). Both in this thread's processor time; the
// counter "ratio" is the step's median time over the paint's, and should stay
// at 0.1 or below for the outline step and 1.0 or below for Live Refresh.
#include <benchmark/benchmark.h>

#include "bench_program.h"

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "colour/colour_conversion.h"
#include "colour/colour_list.h"
#include "colour/colour_models.h"
#include "editing/drag_feedback.h"
#include "editing/item_drag.h"
#include "editing/track_record.h"
#include "model/document.h"
#include "model/geometry_snapshot.h"
#include "model/group.h"
#include "model/item_handles.h"
#include "model/item_invalidation.h"
#include "model/item_list.h"
#include "model/item_operations.h"
#include "model/new_document.h"
#include "model/preference_records.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/view_state.h"
#include "platform/graphics_device.h"
#include "platform/graphics_port.h"
#include "platform/resource_manager.h"
#include "shell/document_paint.h"
#include "system/display/display.h"
#include "system/draw/draw.h"
#include "system/module/module.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "text/composed_lines.h"
#include "text/reflow.h"
#include "text/story.h"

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
        slot = bench::StartWithNewDocument(false, true);
        if (slot < 0) return;
        CurrentDocument->settings.displayFlags |= kViewGuidesShown;
        window = bench::OpenProgramDocumentWindow(slot, kWidth, kHeight);
        ready = window != 0;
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

ItemRecord* AddItem(std::uint8_t kind, FixedRect rect, ItemRecord* after) {
    ItemRecord* item = AllocItemRecord(kind, true);
    item->kind = kind;
    item->shape = kShapeRectangle;
    item->geometry.box = rect;
    item->itemNumber = ++CurrentDocument->settings.itemCounter;
    RelinkItemAfter(item, after);
    return item;
}

// The page's automatic text box, full of text, behind 100 boxes with item
// runaround; the first box is the one tracked.
ItemRecord* SetUpPage() {
    SpreadRecord* spread = GetSpreadByIndex(1);
    const FixedRect page = GetPageEntry(spread, 0)->rect;
    TextBoxRecord* box = nullptr;
    for (ItemRecord* item = GetNextItem(spread, false); item && item->kind != kItemSpread; item = GetNextItem(item, false))
        if (TextBoxRecord* text = AsTextBox(item); text && (text->boxFlags & kBoxAutomatic)) box = text;
    if (!box) return nullptr;
    ItemRecord* first = nullptr;
    for (int i = 0; i < 100; i++) {
        const int column = i % 10, row = i / 10;
        const Fixed left = page.left + Pt(40 + column * 54), top = page.top + Pt(40 + row * 70);
        ItemRecord* item = AddItem(kItemPlain, {top, left, top + Pt(30), left + Pt(40)}, spread);
        item->runaroundType = 1;
        item->backgroundColor = static_cast<std::uint16_t>(2 + i % 6);
        item->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
        if (!first) first = item;
    }
    // More text than the box holds, wrapped round the boxes; the rest stays
    // over, so that the box is the story's only one, as a box drawn on the
    // page would be.
    CurrentDocument->settings.autoPageInsertion = 0;
    std::string words;
    for (int word = 0; word < 1200; ++word) words += "lorem ipsum ";
    CurrentTextBox = box;
    for (std::size_t at = 0; at < words.size(); at += 4096) {
        const std::size_t n = std::min<std::size_t>(4096, words.size() - at);
        InsertStoryBytes(box->content, static_cast<std::int32_t>(at), words.data() + at, static_cast<std::int32_t>(n));
    }
    MarkTextBoxForRecompose(box);
    ReflowChangedText(1);
    CurrentTextBox = nullptr;
    return first;
}

void Report(benchmark::State& state, const std::vector<double>& steps, const std::vector<double>& paints) {
    const double step = Median(steps), paint = Median(paints);
    state.counters["ratio"] = paint > 0 ? step / paint : 0;
    state.counters["step_us"] = step * 1e6;
    state.counters["paint_us"] = paint * 1e6;
}

enum class Step { kOutlineHandle, kLiveRefresh };

void MeasureStep(benchmark::State& state, Step kind) {
    Program& program = TheProgram();
    if (!program.ready) {
        state.SkipWithError("the program could not be set up");
        return;
    }
    static ItemRecord* tracked = SetUpPage();
    if (!tracked) {
        state.SkipWithError("the page has no automatic text box");
        return;
    }
    SetDocViewScale(kFixedOne);
    CurrentDocument->scrollH = 0;
    CurrentDocument->scrollV = 0;
    {
        // Scrolled across so that the page, not the pasteboard, fills the view.
        UseCurrentDocumentPort();
        ResetViewOrigin();
        ShortPoint origin{};
        GetSpreadOrigin(1, &origin);
        const int pageLeft = origin.h + (GetPageEntry(GetSpreadByIndex(1), 0)->rect.left >> 16);
        CurrentDocument->scrollH = static_cast<decltype(CurrentDocument->scrollH)>(std::max(0, pageLeft - 24));
    }
    SetCurrentItem(tracked);
    Paint(program.window);  // warms caches of item shapes, regions and text
    UseCurrentDocumentPort();
    SetCurrentSpreadOrigin();
    ItemRecord* scratch = CopyItemRecord(tracked);
    SaveItemGeometry(scratch, true);
    HandleHitRecord hit{};
    InitTrackRecord(&hit);
    MakeBoxHandleHit(&hit, scratch, kind == Step::kOutlineHandle ? 8 : 0);
    const FixedRect start = scratch->geometry.box;
    std::vector<double> steps, paints;
    std::optional<TrackClip> clip(std::in_place);
    std::uint8_t mode = 1;
    int n = 0;
    bool drawn = false;
    for (auto _ : state) {
        const Fixed d = Pt(1 + n++ % 20);
        const double a = ThreadSeconds();
        if (kind == Step::kOutlineHandle) {
            if (drawn) DrawDragFeedback(clip->ViewRegion(), clip->RulerRegion(), kNoHandle);
            RestoreItemGeometry();
            MoveItemHandle(ToHandleHit(hit), start.bottom + d, start.right + d, 0);
            DrawDragFeedback(clip->ViewRegion(), clip->RulerRegion(), kNoHandle);
            drawn = true;
        } else {
            MoveItemHandle(ToHandleHit(hit), start.top + d, start.left + d, 0);
            LiveRefreshDragStep(tracked, clip->ViewRegion(), clip->RulerRegion(), &mode);
            SetClipRegion(clip->ViewRegion());
            sys::UpdateWindow(program.window);
            UseCurrentDocumentPort();
            SetCurrentSpreadOrigin();
        }
        const double b = ThreadSeconds();
        clip.reset();
        Paint(program.window);
        const double c = ThreadSeconds();
        UseCurrentDocumentPort();
        SetCurrentSpreadOrigin();
        clip.emplace();
        if (kind == Step::kOutlineHandle && drawn) {
            // The paint covered the outline: it is drawn again to keep the pairs.
            DrawDragFeedback(clip->ViewRegion(), clip->RulerRegion(), kNoHandle);
        }
        steps.push_back(b - a);
        paints.push_back(c - b);
        state.SetIterationTime(b - a);
    }
    if (kind == Step::kOutlineHandle && drawn) DrawDragFeedback(clip->ViewRegion(), clip->RulerRegion(), kNoHandle);
    clip.reset();
    FreeItemGeometrySnapshot();
    DisposeItemCopy();
    Report(state, steps, paints);
}

void BM_OutlineHandleDragStep(benchmark::State& state) { MeasureStep(state, Step::kOutlineHandle); }
void BM_LiveRefreshDragStep(benchmark::State& state) { MeasureStep(state, Step::kLiveRefresh); }
BENCHMARK(BM_OutlineHandleDragStep)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LiveRefreshDragStep)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
