// The Modify dialog's Box page on a multiple selection: the dialog opened
// on 1,000 selected boxes against 100, a new shade typed into the Box page
// and OK pressed, so that the page loads every member's fill, validates
// into the scratch copy and applies to every member as one undo step.
// Target: at most 12 times the 100-box run, in processor time (the wall
// time includes the dialog's wait for its next idle turn).
//
// Space/Align's ordering and spacing of the members along an axis: 2,000
// boxes distributed evenly against 200. The members are ordered by a sort,
// so ten times the boxes should cost little more than ten times the time.
// Target: at most 15 times the 200-box run.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_program.h"
#include "editing/modify_dialog.h"
#include "editing/space_align.h"
#include "model/group.h"
#include "model/item_list.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/undo_recording.h"
#include "system/controls/control_messages.h"
#include "system/controls/dialog.h"
#include "ui/control_handlers.h"
#include "ui/framework.h"
#include "ui/tab_control.h"

namespace {

constexpr std::int32_t kBoxShade = 28;

// The shade typed into the next dialog; it alternates, so every run changes the boxes.
const char* gShade = "40%";

// Each time the dialog waits: the shade into the Box page, then OK.
void PressOkWithShade(void*) {
    const sys::WindowHandle dialog = sys::GetActiveWindow();
    if (!dialog || !sys::IsDialogWindow(dialog) || sys::GetDialogItem(dialog, sys::kIdOk) == 0) return;
    if (sys::GetWindowProperty(dialog, "bench.busy")) return;
    sys::SetWindowProperty(dialog, "bench.busy", 1);
    PushCurrentWindow(FindWindowIdForSystemWindow(dialog));
    std::uint32_t page = 0;
    GetTabPageWindow(5, 0, &page);
    PopCurrentWindow();
    if (page) {
        PushCurrentWindow(page);
        sys::WindowHandle field = 0;
        GetControlWindow(kBoxShade, &field);
        if (field) sys::SetWindowText(field, gShade);
        PopCurrentWindow();
    }
    sys::SendWindowMessage(dialog, sys::kMessageCommand, sys::MakeLong(sys::kIdOk, sys::kButtonClicked),
                           sys::GetDialogItem(dialog, sys::kIdOk));
    sys::SetWindowProperty(dialog, "bench.busy", 0);
}

// count new boxes on the first spread of one document, all selected.
ItemRecord* SelectedBoxes(std::int32_t count) {
    static bool started = false;
    if (!started) {
        if (bench::StartWithNewDocument(false) < 0 || InitWindowDataTable() != 0 || StartDialogFramework() != 0)
            return nullptr;
        started = true;
    }
    SelectItem(nullptr);
    SpreadRecord* spread = GetSpreadByIndex(1);
    if (!spread) return nullptr;
    const Fixed left = GetPageEntry(spread, 0)->rect.left;
    for (std::int32_t i = 0; i < count; ++i) {
        ItemRecord* box = AllocItemRecord(kItemPlain, true);
        box->kind = kItemPlain;
        box->shape = kShapeRectangle;
        const Fixed h = left + bench::Pt(40 + (i % 25) * 20), v = bench::Pt(40 + (i / 25) % 40 * 17);
        box->geometry.box = {v, h, v + bench::Pt(12), h + bench::Pt(15)};
        box->backgroundColor = 1;
        box->itemNumber = ++CurrentDocument->settings.itemCounter;
        RelinkItemAfter(box, spread);
        if (i == 0) SelectItem(box);
        else AddToSelection(box);
    }
    return CurrentItem;
}

void BoxPageOnSelection(benchmark::State& state) {
    ItemRecord* selection = SelectedBoxes(static_cast<std::int32_t>(state.range(0)));
    if (!selection || selection->kind != kItemGroup) {
        state.SkipWithError("no selection");
        return;
    }
    sys::SetIdleHook(PressOkWithShade, nullptr);
    ItemRecord* last = GetGroupMember(static_cast<GroupRecord*>(selection), static_cast<std::int16_t>(state.range(0) - 1));
    for (auto _ : state) {
        gShade = gShade[0] == '4' ? "60%" : "40%";
        ModifyDialogRequest request;
        request.item = selection;
        benchmark::DoNotOptimize(RunModifyDialog(request));
        // Every member took the shade: the run did the work it is timed for.
        const Fixed wanted = gShade[0] == '4' ? FixedRatio(40, 100) : FixedRatio(60, 100);
        if (!last || static_cast<Fixed>(last->backgroundShade) != wanted) {
            state.SkipWithError("the shade was not applied");
            break;
        }
    }
    sys::SetIdleHook(nullptr, nullptr);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BoxPageOnSelection)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void Distribute(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    std::vector<AxisExtent> along(count), across(count);
    std::uint32_t seed = 12345;
    for (std::size_t i = 0; i < count; ++i) {
        seed = seed * 1103515245 + 12345;
        const Fixed left = static_cast<Fixed>((seed >> 8) % (3000 << 16));
        along[i] = {left, left + (20 << 16)};
        across[i] = {static_cast<Fixed>((seed >> 4) % (700 << 16)), 0};
    }
    for (auto _ : state) {
        const std::vector<std::size_t> order = SpacingOrder(along, across);
        std::vector<AxisExtent> sorted;
        sorted.reserve(count);
        std::size_t end = 0;
        for (std::size_t i = 0; i < count; ++i)
            if (along[i].hi > along[end].hi) end = i;
        for (std::size_t i : order) sorted.push_back(along[i]);
        benchmark::DoNotOptimize(SpacingMoves(sorted, along[end], kSpaceBetweenItems, SpacingMode::kDistribute, 0));
    }
}
BENCHMARK(Distribute)->Arg(200)->Arg(2000);

}  // namespace
