// A keystroke with its redraw in a long chain: a new document whose
// automatic text box holds about 1000 pages of generated text, drawn in a
// headless window scrolled to page 500; one character typed there (insert,
// reflow, redraw of the changed lines) against a full repaint of the same
// page, and against a keystroke in a one-page story, in the same run.
// Counters: keystroke_ms, repaint_ms, ratio_to_repaint (target at most
// 0.25), one_page_ms, ratio_to_one_page (target at most 1.5) and the
// keystroke's share of a 16.7 ms frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "colour/colour_conversion.h"
#include "colour/colour_models.h"
#include "model/document.h"
#include "model/item_list.h"
#include "model/new_document.h"
#include "model/spread.h"
#include "platform/font_table.h"
#include "platform/graphics_device.h"
#include "platform/graphics_port.h"
#include "platform/resource_manager.h"
#include "shell/spread_painting.h"
#include "shell/startup_records.h"
#include "shell/view_state.h"
#include "system/display/display.h"
#include "system/module/module.h"
#include "system/window/window.h"
#include "text/composed_lines.h"
#include "text/reflow.h"
#include "text/scratch_file.h"
#include "text/story.h"
#include "text/text_chain.h"

namespace {

std::string Text(std::size_t bytes) {
    static const char* const syllables[] = {"con", "ter", "ing", "ment", "ble", "pro", "tion", "ex", "pen", "dis",
                                            "com", "mar", "ly", "sta", "ver", "un", "der", "tra", "al", "ry"};
    std::mt19937 random(500);
    std::string text;
    int wordsLeft = 0;
    while (text.size() < bytes) {
        if (wordsLeft == 0) {
            if (!text.empty()) text.back() = '\r';
            wordsLeft = 40 + static_cast<int>(random() % 160);
        }
        const int count = 1 + static_cast<int>(random() % 4);
        for (int s = 0; s < count; s++) text += syllables[random() % (sizeof syllables / sizeof *syllables)];
        text += ' ';
        wordsLeft--;
    }
    return text;
}

TextBoxRecord* BoxOfPage(TextBoxRecord* head, std::int32_t page) {
    TextBoxRecord* box = head;
    for (std::int32_t i = 1; i < page && box && box->nextBox != kNoItem; ++i) box = TextBoxAt(box->nextBox);
    return box;
}

// The document scrolled so that the spread's origin is near the window's top.
void ScrollToSpread(std::int16_t spread) {
    CurrentDocument->scrollV = 0;
    ShortPoint first, second;
    GetSpreadOrigin(1, &first);
    GetSpreadOrigin(2, &second);
    CurrentDocument->scrollV = (spread - 1) * (second.v - first.v);
}

// Every item of the spread drawn from the back, as a repaint of the view does.
void RepaintSpread(std::int16_t index) {
    SetSpreadOrigin(index);
    SpreadRecord* spread = GetSpreadByIndex(index);
    std::vector<ItemRecord*> items;
    for (ItemRecord* item = GetNextItem(spread, false); item && item->kind != kItemSpread; item = GetNextItem(item, false))
        items.push_back(item);
    EraseShortRect(ShortRect{-1000, -1000, 3000, 3000});
    DrawItem(spread, false, 0);
    for (auto it = items.rbegin(); it != items.rend(); ++it) DrawItem(*it, false, 0);
}

double Keystroke(TextBoxRecord* head, TextBoxRecord* box) {
    const LineRecord* lines = GetBoxLines(box);
    const std::int32_t at = box->firstCharOffset + (lines && box->lineCount > 3 ? lines[2].start + 5 : 5);
    EditedStory = head->content;
    const auto start = std::chrono::steady_clock::now();
    InsertStoryBytes(head->content, at, "x", 1);
    ReflowChangedText(1);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EditedStory = kNoHandle;
    return seconds * 1000;
}

void BM_KeystrokeRedrawOnPage500(benchmark::State& state) {
    if (GetProgramResourceFile() == 0) InitResourceManager(sys::GetProgramModulePath().c_str());
    SetCurrentResourceFile(GetProgramResourceFile());
    LoadColorCurves();
    InitColorModelRegistry();
    AllocateStartupRecords();
    InitDocumentTable();
    CreateScratchFiles();
    BuildFontTable(0, false, "Liberation Serif");
    if (!sys::SelectDisplay("headless")) {
        state.SkipWithError("no headless display");
        return;
    }
    SetSimulatedScreenFormat(32, false);
    RefreshDevices(nullptr, nullptr, nullptr, nullptr, nullptr);
    sys::WindowClass wc;
    wc.name = "VennarBench";
    wc.procedure = sys::DefaultWindowProcedure;
    wc.background = sys::ClassBackground::Color(0x00FFFFFF);
    sys::RegisterWindowClass(wc);
    const sys::WindowHandle window =
        sys::CreateWindowWithClass(0, "VennarBench", "", sys::kStyleVisible, 0, 0, 1000, 1000, 0, 0, 0, nullptr);
    GraphicsPort port{};
    OpenWindowPort(&port, window);
    const Fixed margins[4] = {36 << 16, 36 << 16, 36 << 16, 36 << 16};
    if (ApplyDocumentSetup(true, nullptr, 792 << 16, 612 << 16, margins, false, 1, 12 << 16, true, 1) < 0) {
        state.SkipWithError("no document");
        return;
    }
    CurrentDocument->settings.autoPageInsertion = 1;
    TextBoxRecord* head = nullptr;
    for (ItemRecord* item = GetNextItem(GetSpreadByIndex(1), false); item && item->kind != kItemSpread;
         item = GetNextItem(item, false))
        if (TextBoxRecord* box = AsTextBox(item); box && (box->boxFlags & kBoxAutomatic)) head = box;
    if (!head) {
        state.SkipWithError("no automatic text box");
        return;
    }
    const std::string text = Text(4200u * 1000);
    for (std::size_t at = 0; at < text.size(); at += 4096) {
        const std::size_t n = std::min<std::size_t>(4096, text.size() - at);
        InsertStoryBytes(head->content, static_cast<std::int32_t>(at), text.data() + at, static_cast<std::int32_t>(n));
    }
    ReflowChangedText(0);
    const std::int32_t pages = GetLastPageNumber();
    TextBoxRecord* box = BoxOfPage(head, pages / 2);
    const std::int16_t spread = GetItemSpreadIndex(box);
    SetCurrentPort(&port);
    for (auto _ : state) {
        ScrollToSpread(spread);
        RepaintSpread(spread);
        const double keystroke = Keystroke(head, box);
        const auto start = std::chrono::steady_clock::now();
        RepaintSpread(spread);
        const double repaint = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() * 1000;
        state.counters["keystroke_ms"] = keystroke;
        state.counters["repaint_ms"] = repaint;
        state.counters["ratio_to_repaint"] = keystroke / repaint;
        state.counters["frame_share"] = keystroke / 16.7;
    }
    // A one-page story: the first box cut from the rest of the chain, typed into the same way.
    TextBoxRecord* onePage = head;
    UnlinkTextBox(onePage, 2, true);
    ReflowChangedText(0);
    ScrollToSpread(1);
    RepaintSpread(1);
    const double onePageMs = Keystroke(onePage, onePage);
    state.counters["one_page_ms"] = onePageMs;
    state.counters["ratio_to_one_page"] = state.counters["keystroke_ms"] / onePageMs;
    state.counters["pages"] = pages;
    CloseGraphicsPort(&port);
    sys::DestroyWindow(window);
}
BENCHMARK(BM_KeystrokeRedrawOnPage500)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
