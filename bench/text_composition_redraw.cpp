// A keystroke as the user sees it: one character typed through the
// keystroke handler (inserted, the chain reflowed, the changed lines
// redrawn) on page 500 of a story of about 1000 pages, beside a full
// repaint of the same page's text in the same run, and beside the same
// keystroke in a story of one page that holds the same page's text. Counters: the keystroke against the
// repaint (at most 0.25), against the one-page keystroke (at most 1.5), and
// its share of a 16.7 ms frame. Many keystrokes and repaints are timed in
// this thread's processor time and their medians compared, so that other
// work on the machine and the odd slow key move the figures least.
#include <benchmark/benchmark.h>

#include "bench_program.h"

#include <random>
#include <string>
#include <vector>

#include "colour/colour_conversion.h"
#include "colour/colour_models.h"
#include "model/document.h"
#include "model/item_list.h"
#include "model/item_services.h"
#include "model/new_document.h"
#include "model/scratch_file.h"
#include "model/spread.h"
#include "model/view_state.h"
#include "platform/font_table.h"
#include "platform/graphics_device.h"
#include "platform/graphics_port.h"
#include "platform/resource_manager.h"
#include "shell/main_initialisation.h"
#include "system/display/display.h"
#include "system/module/module.h"
#include "system/window/window.h"
#include "text/composed_lines.h"
#include "text/reflow.h"
#include "text/story.h"
#include "text/text_chain.h"
#include "text/text_drawing.h"
#include "text/text_keys.h"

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

// A new document whose automatic text box holds the text, composed; its first box.
TextBoxRecord* NewDocumentWithText(const std::string& text) {
    const Fixed margins[4] = {36 << 16, 36 << 16, 36 << 16, 36 << 16};
    if (ApplyDocumentSetup(true, nullptr, 792 << 16, 612 << 16, margins, false, 1, 12 << 16, true, 1) < 0) return nullptr;
    CurrentDocument->settings.autoPageInsertion = 1;
    CurrentDocument->settings.viewScale = 1 << 16;
    TextBoxRecord* head = nullptr;
    for (ItemRecord* item = GetNextItem(GetSpreadByIndex(1), false); item && item->kind != kItemSpread;
         item = GetNextItem(item, false))
        if (TextBoxRecord* box = AsTextBox(item); box && (box->boxFlags & kBoxAutomatic)) head = box;
    if (!head) return nullptr;
    for (std::size_t at = 0; at < text.size(); at += 4096) {
        const std::size_t n = std::min<std::size_t>(4096, text.size() - at);
        InsertStoryBytes(head->content, static_cast<std::int32_t>(at), text.data() + at, static_cast<std::int32_t>(n));
    }
    ReflowChangedText(0);
    return head;
}

TextBoxRecord* BoxOfPage(TextBoxRecord* head, std::int32_t page) {
    TextBoxRecord* box = head;
    for (std::int32_t i = 1; i < page && box && box->nextBox != kNoItem; ++i) box = TextBoxAt(box->nextBox);
    return box;
}

// Scrolls the view so that the spread stands at the top of the port.
void ScrollSpreadToTop(std::int16_t spread) {
    const std::int16_t row = GetDocumentViewState(CurrentDocument).spreadRowHeight;
    CurrentDocument->scrollV = (spread - 1) * std::max<std::int32_t>(row, 1);
    CurrentDocument->scrollH = 0;
}

using bench::Median;
using bench::ThreadSeconds;

constexpr int kKeysPerRun = 10;

void TypeKey(std::uint32_t code) {
    CurrentTextKeyEvent.wParam = code;
    HandleTextKey();
}

// Characters typed in the middle of the box's third line, the story shown,
// each timed, after a first one that starts the typing run (its undo state
// and scratch check come once a run, not with every key). Each is taken
// back by a Backspace that is not timed, so that every key meets the same
// text and the runs do not lengthen the paragraph.
void Keystrokes(TextBoxRecord* box, std::vector<double>& times) {
    const LineRecord* lines = GetBoxLines(box);
    const std::int32_t at = box->firstCharOffset + (lines && box->lineCount > 3 ? lines[2].start + 5 : 5);
    CurrentTextBox = box;
    SetStorySelection(box->content, at, at);
    DerefStory(box->content)->selectionDisplayCount = 1;
    ScrollSpreadToTop(GetItemSpreadIndex(box));
    SetSpreadOrigin(GetItemSpreadIndex(box));
    CurrentTextKeyEvent = QueueEventRecord{};
    CurrentTextKeyEvent.message = kMessageChar;
    TypeKey('x');
    for (int k = 0; k < kKeysPerRun; ++k) {
        const double start = ThreadSeconds();
        TypeKey('x');
        times.push_back(ThreadSeconds() - start);
        TypeKey(8);
    }
    TypeKey(8);
}

void Repaints(TextBoxRecord* box, std::vector<double>& times) {
    ScrollSpreadToTop(GetItemSpreadIndex(box));
    SetSpreadOrigin(GetItemSpreadIndex(box));
    for (int k = 0; k < kKeysPerRun; ++k) {
        const double start = ThreadSeconds();
        DrawTextBoxContent(box);
        times.push_back(ThreadSeconds() - start);
    }
}

void BM_KeystrokeAgainstRepaint(benchmark::State& state) {
    if (GetProgramResourceFile() == 0) InitResourceManager(sys::GetProgramModulePath().c_str());
    SetCurrentResourceFile(GetProgramResourceFile());
    AllocateStartupRecords();
    InitDocumentTable();
    CreateScratchFiles();
    LoadColorCurves();
    InitColorModelRegistry();
    SetOutputMode(kOutputScreen);
    BuildFontTable(0, false, "Liberation Serif");
    sys::SelectDisplay("headless");
    sys::ResetWindowSystem();
    SetSimulatedScreenFormat(32, false);
    RefreshDevices(nullptr, nullptr, nullptr, nullptr, nullptr);
    sys::WindowClass wc;
    wc.name = "VennarBench";
    wc.procedure = sys::DefaultWindowProcedure;
    wc.background = sys::ClassBackground::Color(0x00FFFFFF);
    sys::RegisterWindowClass(wc);
    const sys::WindowHandle window =
        sys::CreateWindowWithClass(0, "VennarBench", "", sys::kStyleVisible, 0, 0, 700, 900, 0, 0, 0, nullptr);
    GraphicsPort port{};
    OpenWindowPort(&port, window);
    SetCurrentPort(&port);

    TextBoxRecord* head = NewDocumentWithText(Text(4200u * 1000));
    if (!head) {
        state.SkipWithError("no automatic text box");
        return;
    }
    const std::int32_t pages = GetLastPageNumber();
    TextBoxRecord* box = BoxOfPage(head, pages / 2);
    const std::int16_t bigSlot = CurrentDocumentSlot;
    // The one-page story holds the text of that page, so that both
    // keystrokes compose and draw the same lines.
    std::string pageText(2000, ' ');
    pageText.resize(static_cast<std::size_t>(
        ReadStoryText(box->content, box->firstCharOffset, static_cast<std::int32_t>(pageText.size()), pageText.data())));
    TextBoxRecord* small = NewDocumentWithText(pageText);
    const std::int16_t smallSlot = CurrentDocumentSlot;
    if (!small) {
        state.SkipWithError("no second document");
        return;
    }
    std::vector<double> keystrokes, repaints, onePages;
    for (auto _ : state) {
        CurrentDocument = GetDocumentRecord(bigSlot);
        CurrentDocumentSlot = bigSlot;
        Keystrokes(box, keystrokes);
        Repaints(box, repaints);
        ShortPoint origin{};
        GetSpreadOrigin(GetItemSpreadIndex(box), &origin);
        state.counters["page_origin_v"] = origin.v;  // in the port: the page is in view
        CurrentDocument = GetDocumentRecord(smallSlot);
        CurrentDocumentSlot = smallSlot;
        Keystrokes(small, onePages);
    }
    const double keystroke = Median(keystrokes), repaint = Median(repaints), onePage = Median(onePages);
    state.counters["keystroke_ms"] = keystroke * 1000;
    state.counters["repaint_ms"] = repaint * 1000;
    state.counters["one_page_keystroke_ms"] = onePage * 1000;
    state.counters["keystroke_per_repaint"] = repaint > 0 ? keystroke / repaint : 0;   // at most 0.25
    state.counters["keystroke_per_one_page"] = onePage > 0 ? keystroke / onePage : 0;  // at most 1.5
    state.counters["frame_share"] = keystroke / 0.0167;                                // of a 16.7 ms frame
    state.counters["keystrokes_timed"] = static_cast<double>(keystrokes.size());
    state.counters["pages"] = pages;
    CurrentTextBox = nullptr;
    CloseGraphicsPort(&port);
    sys::DestroyWindow(window);
}
BENCHMARK(BM_KeystrokeAgainstRepaint)->Iterations(24)->Unit(benchmark::kMillisecond);

}  // namespace
