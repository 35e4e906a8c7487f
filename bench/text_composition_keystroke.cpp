// A keystroke in a long chain: a new document whose automatic text box holds
// about 1000 pages of generated text (pages added as the text flows), then
// one character typed in the middle of a paragraph on page 500. Counters:
// the lines composed for the keystroke (at most the paragraph's remaining
// lines + 1), the boxes composed (1), and its time beside the time of
// composing one page from its top.
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <set>
#include <string>

#include "model/document.h"
#include "model/item_list.h"
#include "model/new_document.h"
#include "model/scratch_file.h"
#include "model/spread.h"
#include "platform/font_table.h"
#include "platform/resource_manager.h"
#include "shell/main_initialisation.h"
#include "system/module/module.h"
#include "text/composed_lines.h"
#include "text/line_composer.h"
#include "text/reflow.h"
#include "text/story.h"
#include "text/text_chain.h"

namespace {

std::int32_t gLines = 0;
std::set<TextBoxRecord*> gBoxes;
std::int32_t CountingComposer(TextBoxRecord* box, std::int32_t offset, CompositionState* state, LineBuffers* buffers) {
    ++gLines;
    gBoxes.insert(box);
    return ComposeLine(box, offset, state, buffers);
}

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

void BM_KeystrokeOnPage500(benchmark::State& state) {
    if (GetProgramResourceFile() == 0) InitResourceManager(sys::GetProgramModulePath().c_str());
    SetCurrentResourceFile(GetProgramResourceFile());
    AllocateStartupRecords();
    InitDocumentTable();
    CreateScratchFiles();
    BuildFontTable(0, false, "Liberation Serif");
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
    TextBoxRecord* next = BoxOfPage(head, pages / 2 + 1);
    SetLineComposer(CountingComposer);
    EditedStory = head->content;
    for (auto _ : state) {
        // In the middle of the page's third line.
        const LineRecord* lines = GetBoxLines(box);
        const std::int32_t at = box->firstCharOffset + (lines && box->lineCount > 3 ? lines[2].start + 5 : 5);
        gLines = 0;
        gBoxes.clear();
        const auto start = std::chrono::steady_clock::now();
        InsertStoryBytes(head->content, at, "x", 1);
        ReflowChangedText(1);
        const double keystroke = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.counters["keystroke_lines"] = gLines;
        state.counters["keystroke_boxes"] = static_cast<double>(gBoxes.size());
        state.counters["keystroke_ms"] = keystroke * 1000;
        // One page composed from its top, for comparison.
        next->compositionFlags &= static_cast<std::uint16_t>(~kLinesValid);
        gLines = 0;
        const auto pageStart = std::chrono::steady_clock::now();
        ComposeLines(next, true, 0, nullptr, 0, kNoChangeEnd, nullptr);
        const double page = std::chrono::duration<double>(std::chrono::steady_clock::now() - pageStart).count();
        state.counters["page_lines"] = gLines;
        state.counters["page_ms"] = page * 1000;
    }
    state.counters["pages"] = pages;
    SetLineComposer(nullptr);
    EditedStory = kNoHandle;
}
BENCHMARK(BM_KeystrokeOnPage500)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
