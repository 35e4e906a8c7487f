// Printing with traps against printing without them: a letter page of 300
// items (framed boxes with solid, dashed and striped frames, dashed and
// striped lines with coloured gaps, some with arrowheads, over a column of
// text) is written as the four process plates with trapping at its defaults,
// and as one composite page with trapping off (Knockout All), alternating in
// one run. The counter "ratio" is the four plates' median time over the
// composite page's ("best_ratio" the same of their best times), and should
// stay at 2.5 or below. Only the writing of the PostScript is timed; each
// job keeps the spread's trap cache from its first plate to its end, as the
// print job does: "first_plate_ms" is the plate that fills it, and
// "later_plates_ratio" one of the other plates over the composite page.
// With VENNAR_OUTPUT_HASH set it also prints a hash of one run's output.
#include <benchmark/benchmark.h>

#include "bench_program.h"
#include "bench_story.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <cstring>
#include <string>
#include <vector>

#include "colour/colour_helpers.h"
#include "colour/default_colours.h"
#include "colour/item_trap.h"
#include "geometry/stroke/dash_stripe.h"
#include "model/document.h"
#include "model/item_caches.h"
#include "model/item_list.h"
#include "model/item_operations.h"
#include "model/line_drawing.h"
#include "model/spread.h"
#include "platform/graphics_device.h"
#include "platform/graphics_port.h"
#include "print/item_drawing.h"
#include "print/postscript_drawing.h"
#include "print/postscript_job_header.h"
#include "print/postscript_stream.h"
#include "print/print_records.h"
#include "shell/startup_tables.h"
#include "text/reflow.h"
#include "text/story.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr std::uint32_t kPortrait = 1u << 31;
constexpr std::uint16_t kKnockoutAllFlags = 0x0010 | 0x0003;
constexpr std::uint16_t kDefaultTrapFlags = 0x000F;

using bench::Median;
using bench::Pt;
using bench::ThreadSeconds;

std::size_t gBytes = 0;
// With VENNAR_OUTPUT_HASH set, the bytes written are hashed as well (which
// takes time of its own, so not while timing for the counters).
bool gHashing = false;
std::uint64_t gHash = 14695981039346656037ull;
void Count(std::int16_t, std::int16_t size, Handle data) {
    gBytes += static_cast<std::size_t>(size);
    if (!gHashing) return;
    const std::uint8_t* bytes = DerefHandleAs<std::uint8_t>(data);
    for (std::int16_t i = 0; i < size; ++i) gHash = (gHash ^ bytes[i]) * 1099511628211ull;
}

std::uint8_t* Settings() { return DerefHandleAs<std::uint8_t>(GetPrintSettingsRecord()); }

void SetTrapFlags(std::uint16_t flags) {
    std::memcpy(reinterpret_cast<std::uint8_t*>(&CurrentDocument->settings) + 244, &flags, 2);
}

struct Program {
    sys::WindowHandle window = 0;
    std::vector<ItemRecord*> items;
    DrawingProcs procs{};
    bool ready = false;

    Program() {
        const std::int16_t slot = bench::StartWithNewDocument(false, true);
        if (slot < 0) return;
        window = bench::OpenDocumentWindow(slot, "VennarTrapBench", kWidth, kHeight);
        if (!window) return;
        if (GetPsVocabularyTable() == kNoHandle) BuildPsVocabularyTable();
        if (GetPrintSettingsRecord() == kNoHandle) AllocatePrintRecords();
        std::memset(DerefHandle(GetPrintSettingsRecord()), 0, kPrintSettingsRecordSize);
        const std::int16_t paper[4] = {0, 0, 612, 792};
        std::memcpy(Settings() + 560, paper, sizeof paper);
        const Fixed scale = kFixedOne;
        std::memcpy(Settings() + 48, &scale, 4);
        SavedStandardProcs().comment = Count;
        FreePsBuffers();
        if (!AllocatePsBuffer()) return;
        InstallPostScriptColorHooks();

        // One dash style and one stripe style of the default list.
        std::uint16_t dash = 0, stripe = 0;
        Handle list = kNoHandle;
        const bool borrowed = AcquireDashStyleList(&list);
        for (std::int16_t i = 0; i < CountDashStyles(list); ++i) {
            DashStyleRecord style{};
            if (!GetDashStyleAt(i, &style, list) || style.count < 2) continue;
            if (style.kind == kDashKind && !dash && !IsDotPattern(&style, Pt(4))) dash = style.id;
            if (style.kind == kStripeKind && !stripe) stripe = style.id;
        }
        if (borrowed) ReleaseDashStyleList(list);
        if (!dash || !stripe) return;

        SpreadRecord* spread = GetSpreadByIndex(1);
        const FixedRect page = GetPageEntry(spread, 0)->rect;
        // The page's automatic text box holds a column of text under the items.
        TextBoxRecord* text = bench::PrepareStoryDocument(CurrentDocument);
        if (!text) return;
        std::string words;
        for (int i = 0; i < 400; ++i) words += i % 13 == 12 ? "trapping\r" : "plates and traps ";
        bench::FillStory(slot, text->content, words, FontNumberOfName("Liberation Serif"));
        ReflowChangedText(0);
        // `items` runs from the back to the front, the order the page is
        // painted in; the spread's list runs from the front, so each new item
        // goes to the front of it, in front of the text.
        items.push_back(text);
        const std::uint16_t colours[] = {kColorCyan, kColorMagenta, kColorYellow, kColorBlack};
        const auto link = [&](ItemRecord* item) {
            item->itemNumber = ++CurrentDocument->settings.itemCounter;
            RelinkItemAfter(item, spread);
            items.push_back(item);
        };
        // 150 boxes in a grid: a background, a frame of each kind.
        for (int i = 0; i < 150; ++i) {
            const int column = i % 10, row = i / 10;
            ItemRecord* box = AllocItemRecord(kItemPlain, true);
            box->kind = kItemPlain;
            box->shape = kShapeRectangle;
            const Fixed left = page.left + Pt(36 + column * 54), top = page.top + Pt(36 + row * 46);
            box->geometry.box = {top, left, top + Pt(40), left + Pt(48)};
            box->backgroundColor = colours[i % 4];
            box->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
            box->frameWidth = Pt(4);
            box->frameColor = colours[(i + 1) % 4];
            box->frameShade = static_cast<std::uint32_t>(kFixedOne);
            box->frameStyle = i % 3 == 0 ? 0 : i % 3 == 1 ? dash : stripe;
            box->lineFlags = 0;  // gaps in a colour
            link(box);
            SetLineGapColor(box, colours[(i + 2) % 4], kFixedOne);
            InvalidateItemCaches(box, kChangeAll);
        }
        // 149 lines across the grid, dashed and striped, some with heads.
        for (int i = 0; i < 149; ++i) {
            ItemRecord* line = AllocItemRecord(kItemPlain, true);
            line->kind = kItemPlain;
            line->shape = kShapeLine;
            const Fixed v = page.top + Pt(40 + (i % 75) * 9), h = page.left + Pt(30 + (i / 75) * 270);
            line->geometry.ends[0] = {v, h};
            line->geometry.ends[1] = {v + Pt(6), h + Pt(250)};
            line->frameWidth = Pt(3);
            line->frameColor = colours[i % 4];
            line->frameShade = static_cast<std::uint32_t>(kFixedOne);
            line->frameStyle = i % 2 == 0 ? dash : stripe;
            line->lineFlags = static_cast<std::uint8_t>(i % 5 == 0 ? 1 << 2 : 0);  // an arrowhead at the start
            link(line);
            SetLineGapColor(line, colours[(i + 3) % 4], kFixedOne);
            InvalidateItemCaches(line, kChangeAll);
        }
        InitDrawingProcs(&procs);
        InstallPsDrawingProcs(&procs);
        // Painted as the printer paints a spread: from its last item forwards.
        std::size_t painted = 0;
        for (ItemRecord* item = GetSpreadLastItem(spread, 1); item && item != spread;
             item = GetPreviousItem(item, false))
            if (painted >= items.size() || item != items[painted++]) return;
        ready = items.size() == 300 && painted == items.size();
    }

    // The page written once: composite, or separated onto the plate.
    void Print(std::int16_t plate) {
        std::uint32_t flags = kPortrait | (plate >= 0 ? kPsOutputSeparations : 0);
        std::memcpy(Settings() + kPsOutputFlagsOffset, &flags, 4);
        GetColorPrintState().plate = plate;
        GetColorPrintState().printFlags = plate >= 0 ? 4u : 0u;
        SetTrapFlags(plate >= 0 ? kDefaultTrapFlags : kKnockoutAllFlags);
        GraphicsPort* port = CurrentPort();
        DrawingProcs* saved = port->drawingProcs;
        port->drawingProcs = &procs;
        ResetPsDrawingState(port);
        InvalidatePsColorCache();
        WritePsText("ZovakVennar_4.0 begin\r\nvpbpg\r\n");
        // As the print job does: the spread's trap cache serves every plate.
        AllocSpreadTrapCache(1);
        PrintDeviceKind() = kDevicePostScript;
        for (ItemRecord* item : items) DrawItemForOutput(item, false, 0);
        PrintDeviceKind() = kDeviceScreen;
        TrimSpreadTrapCache(1);
        WritePsText("end\r\nshowpage\r\n");
        FinishPsOutput();
        port->drawingProcs = saved;
        GetColorPrintState() = ColorPrintState{};
    }
};

Program& TheProgram() {
    static Program program;
    return program;
}

void BM_FourPlatesWithTrapsBesideCompositeWithout(benchmark::State& state) {
    Program& program = TheProgram();
    if (!program.ready) {
        state.SkipWithError("document, items or PostScript set-up failed");
        return;
    }
    std::vector<double> plates, composite, firstPlate;
    std::size_t plateBytes = 0, compositeBytes = 0;
    std::vector<std::uint64_t> hashes;
    gHashing = std::getenv("VENNAR_OUTPUT_HASH") != nullptr;
    for (auto _ : state) {
        gBytes = 0;
        gHash = 14695981039346656037ull;
        double start = ThreadSeconds();
        double first = 0;
        for (const std::int16_t plate : {kColorCyan, kColorMagenta, kColorYellow, kColorBlack}) {
            program.Print(plate);
            if (first == 0) first = ThreadSeconds() - start;
        }
        FreeTrapCaches();  // the job ends
        plates.push_back(ThreadSeconds() - start);
        firstPlate.push_back(first);
        plateBytes = gBytes;
        gBytes = 0;
        start = ThreadSeconds();
        program.Print(-1);
        FreeTrapCaches();
        composite.push_back(ThreadSeconds() - start);
        compositeBytes = gBytes;
        hashes.push_back(gHash);
    }
    // A hash of the bytes of one run's plates and composite page: a change
    // meant only to make printing faster leaves it as it was.
    if (gHashing && !hashes.empty())
        std::fprintf(stderr, "output hash %016llx%s\n", static_cast<unsigned long long>(hashes.front()),
                     std::adjacent_find(hashes.begin(), hashes.end(), std::not_equal_to<>()) != hashes.end()
                         ? " (runs differ)"
                         : "");
    if (plates.empty() || Median(composite) <= 0) return;
    state.counters["plates_ms"] = Median(plates) * 1000;
    state.counters["composite_ms"] = Median(composite) * 1000;
    // The first plate fills the spread's trap cache; the other three read it.
    state.counters["first_plate_ms"] = Median(firstPlate) * 1000;
    state.counters["later_plates_ratio"] = (Median(plates) - Median(firstPlate)) / 3 / Median(composite);
    state.counters["ratio"] = Median(plates) / Median(composite);
    state.counters["best_ratio"] =
        *std::min_element(plates.begin(), plates.end()) / *std::min_element(composite.begin(), composite.end());
    state.counters["plates_kb"] = static_cast<double>(plateBytes) / 1024;
    state.counters["composite_kb"] = static_cast<double>(compositeBytes) / 1024;
}
BENCHMARK(BM_FourPlatesWithTrapsBesideCompositeWithout)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
