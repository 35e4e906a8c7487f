// A document at the program's limits, made through the model's own
// operations: 2,000 pages, 100,000 items across them, a 10 MB story running
// through the linked automatic text boxes, 1,000 colours and 1,000 paragraph
// style sheets. Each step is timed and its peak memory taken: the document
// made and saved, opened again, every story composed again, every page
// scrolled to and painted in a window of the headless display, saved over
// its file, opened again and printed to a PostScript file. The same steps
// run at 1/100 and 1/10 of the document first; "exponent" is
// log(time ratio) / log(10) between neighbouring sizes (1.0 grows as the
// document does).
//
// Then the full document again with every 1,000th allocation of the memory
// layer failing: each step must work or report that memory ran out, and the
// file saved over must stay the old whole file or become the new whole one.
// A step that fails is done again without failures, so that the next has
// its document. The printed bytes are compared with the run without
// failures: a print that works must print the same.
//
// Peak memory: the process's high-water mark (getrusage) and each step's
// own, from the resident peak reset before the step (/proc/self/clear_refs).
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "bench_program.h"
#include "bench_story.h"
#include "colour/colour_entries.h"
#include "colour/print_settings.h"
#include "files/document/document_file.h"
#include "files/document_saving.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "model/item.h"
#include "model/item_list.h"
#include "model/page_operations.h"
#include "model/scratch_file.h"
#include "model/spread.h"
#include "model/text_pages.h"
#include "platform/file_manager.h"
#include "platform/memory.h"
#include "platform/printer_access.h"
#include "print/page_output.h"
#include "print/print_job.h"
#include "print/print_records.h"
#include "shell/main_initialisation.h"
#include "shell/resource_tables.h"
#include "shell/view_scrolling.h"
#include "system/print/print.h"
#include "text/composed_lines.h"
#include "text/current_format.h"
#include "text/line_composer.h"
#include "text/reflow.h"
#include "text/story.h"
#include "text/style_records.h"
#include "text/text_chain.h"
#include "text/text_formats.h"
#include "typography/document_hyphenation.h"
#include "ui/alert_answers.h"

namespace {

using bench::Pt;

struct Size {
    int pages, items, colours, styles;
    std::int64_t storyBytes;
};
constexpr Size kFull = {2000, 100000, 1000, 1000, 10'000'000};
constexpr int kDivisors[] = {100, 10, 1};
constexpr const char* kSteps[] = {"make+save", "open", "reflow", "scroll", "save", "reopen", "print", "close"};
constexpr int kStepCount = sizeof kSteps / sizeof *kSteps;

Size Scaled(int divisor) {
    return {kFull.pages / divisor, kFull.items / divisor, kFull.colours / divisor, kFull.styles / divisor,
            kFull.storyBytes / divisor};
}

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The resident high-water mark starts again from what is resident now.
void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }
long PeakMemoryKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}
long ProcessPeakKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Paragraphs of 20 to 120 words built from English-like syllables, joined by returns.
std::string StoryText(std::int64_t bytes) {
    static const char* const syllables[] = {"con", "ter", "ing", "ment", "ble", "pro", "tion", "ex", "pen", "dis",
                                            "com", "mar", "ly", "sta", "ver", "un", "der", "tra", "al", "ry",
                                            "to", "an", "the", "of", "in", "is", "per", "na", "lo", "ca"};
    std::mt19937 random(17);
    std::string text;
    text.reserve(static_cast<std::size_t>(bytes) + 64);
    int wordsLeft = 0;
    while (static_cast<std::int64_t>(text.size()) < bytes) {
        if (wordsLeft == 0) {
            if (!text.empty()) text += '\r';
            wordsLeft = 20 + static_cast<int>(random() % 101);
        } else {
            text += ' ';
        }
        const int count = 1 + static_cast<int>(random() % 4);
        for (int s = 0; s < count; s++) text += syllables[random() % (sizeof syllables / sizeof *syllables)];
        wordsLeft--;
    }
    text.resize(static_cast<std::size_t>(bytes));
    return text;
}

// Colours and paragraph style sheets added to the document's tables, each
// with a name of its own; a copied style sheet gets its own tab list.
bool AddColoursAndStyles(DocumentRecord* d, const Size& size, std::vector<std::uint16_t>* colours) {
    char name[64];
    for (int i = 0; i < size.colours; i++) {
        const ColorId id = AddNewColor(d->colorList);
        std::snprintf(name, sizeof name, "Limit colour %d", i + 1);
        if (id == 0 || SetColorName(d->colorList, id, 0, name) != 1) return false;
        colours->push_back(static_cast<std::uint16_t>(id));
    }
    for (int i = 0; i < size.styles; i++) {
        const std::int32_t at = GetHandleSize(d->paragraphStyles);
        if (at < kParaStyleBytes || !ResizeHandle(d->paragraphStyles, at + kParaStyleBytes)) return false;
        auto* bytes = DerefHandleAs<std::uint8_t>(d->paragraphStyles);
        std::memcpy(bytes + at, bytes, kParaStyleBytes);
        auto* copy = reinterpret_cast<ParaStyleRecord*>(bytes + at);
        if (copy->tabs != kNoHandle) {
            Handle tabs = kNoHandle;
            if (CopyBytesToNewHandle(DerefHandle(copy->tabs), &tabs, GetHandleSize(copy->tabs)) != 0) return false;
            reinterpret_cast<ParaStyleRecord*>(DerefHandleAs<std::uint8_t>(d->paragraphStyles) + at)->tabs = tabs;
        }
        std::snprintf(name, sizeof name, "Limit style %d", i + 1);
        char* stored = DerefHandleAs<char>(d->paragraphStyles) + at;
        std::memset(stored, 0, 64);
        std::memcpy(stored, name, std::strlen(name));
    }
    return true;
}

std::int32_t CountItems(DocumentRecord* d);

// Boxes on every page up to the item count, in rows over the page, framed
// and filled with the added colours in turn.
int AddItems(DocumentRecord* d, const Size& size, const std::vector<std::uint16_t>& colours) {
    const int needed = size.items - CountItems(d);
    if (needed <= 0) return 0;
    const int perPage = needed / size.pages, extra = needed % size.pages;
    int made = 0, colour = 0, pageIndex = 0;
    for (std::int32_t index = d->settings.masterSpreadCount; index < CountSpreadListEntries(); index++) {
        SpreadRecord* spread = GetSpreadListEntry(index);
        if (!spread) continue;
        for (std::int32_t p = 0; p < CountSpreadPages(spread); p++, pageIndex++) {
            const FixedRect page = GetPageEntry(spread, p)->rect;
            ItemRecord* after = spread;
            for (int i = 0; i < perPage + (pageIndex < extra ? 1 : 0) && i < 64; i++) {
                ItemRecord* item = AllocItemRecord(kItemPlain, true);
                if (!item) return made;
                item->kind = kItemPlain;
                item->shape = i % 3 == 0 ? kShapeOval : i % 3 == 1 ? kShapeRectangle : kShapeRoundedRect;
                const int column = i % 8, row = i / 8;
                const Fixed left = page.left + Pt(40 + column * 66), top = page.top + Pt(40 + row * 90);
                item->geometry.box = {top, left, top + Pt(80), left + Pt(60)};
                item->itemNumber = ++d->settings.itemCounter;
                item->runaroundType = 0;
                item->frameWidth = Pt(1);
                item->frameColor = 2;
                item->frameShade = static_cast<std::uint32_t>(kFixedOne);
                item->backgroundColor = colours.empty() ? 3 : colours[static_cast<std::size_t>(colour++) % colours.size()];
                item->backgroundShade = static_cast<std::uint32_t>(kFixedOne / 2);
                RelinkItemAfter(item, after);
                after = item;
                made++;
            }
        }
    }
    return made;
}

std::int32_t CountItems(DocumentRecord* d) {
    std::int32_t items = 0;
    for (std::int32_t index = d->settings.masterSpreadCount; index < CountSpreadListEntries(); index++)
        if (SpreadRecord* spread = GetSpreadListEntry(index))
            for (ItemRecord* item = GetNextItem(spread, false); item && item->kind != kItemSpread;
                 item = GetNextItem(item, false))
                items++;
    return items;
}

struct Open {
    std::int16_t slot = -1;
    sys::WindowHandle window = 0;
};

void CloseOpenDocument(Open& open) {
    if (open.slot < 0) return;
    DocumentRecord* d = GetDocumentRecord(open.slot);
    if (open.window) {
        CloseDocumentPort(open.slot);
        sys::DestroyWindow(open.window);
    }
    if (d && d->self) {
        d->changeFlags = 0;
        const std::int16_t file = static_cast<std::int16_t>(d->documentFileRef);
        DisposeDocument(d);
        if (file) CloseFileReference(file);
        ReleaseDocumentBlockState(open.slot);
    }
    DisposeComposerBuffer();
    ResetTextPageCache(false);
    open = Open{};
}

// The document made as the size says; its slot, or -1.
std::int16_t MakeDocument(const Size& size, std::int16_t font, const std::string& text) {
    const Fixed margins[4] = {Pt(36), Pt(36), Pt(36), Pt(36)};
    MasterGuidesMode = true;
    const std::int16_t slot = ApplyDocumentSetup(true, nullptr, Pt(792), Pt(612), margins, false, 1, Pt(12), true, 1);
    MasterGuidesMode = false;
    if (slot < 0) return -1;
    DocumentRecord* d = GetDocumentRecord(slot);
    d->settings.autoPageInsertion = 1;
    std::vector<std::uint16_t> colours;
    if (!AddColoursAndStyles(d, size, &colours)) return -1;
    TextBoxRecord* head = nullptr;
    for (ItemRecord* item = GetNextItem(GetSpreadByIndex(1), false); item && item->kind != kItemSpread;
         item = GetNextItem(item, false))
        if (TextBoxRecord* box = AsTextBox(item); box && (box->boxFlags & kBoxAutomatic)) head = box;
    if (!head) return -1;
    for (std::size_t at = 0; at < text.size(); at += 4096) {
        const std::size_t n = std::min<std::size_t>(4096, text.size() - at);
        if (InsertStoryBytes(head->content, static_cast<std::int32_t>(at), text.data() + at,
                             static_cast<std::int32_t>(n)) != 0)
            return -1;
    }
    bench::FormatStory(slot, head->content, font, 6 << 16, 7 << 16, 0);  // 6 on 7 points, flush left
    ResetCurrentFormats();
    ReflowChangedText(0);
    const std::int32_t flowed = GetLastPageNumber();
    if (flowed < size.pages && !InsertPages(static_cast<std::int16_t>(flowed),
                                            static_cast<std::int16_t>(size.pages - flowed), 0, nullptr))
        return -1;
    AddItems(d, size, colours);
    return slot;
}

std::int16_t SaveTo(std::int16_t slot, const std::string& path) { return WriteDocumentToPath(slot, path, true, false); }

std::int16_t OpenFrom(const std::string& path, Open* open) {
    const std::int16_t error = DocumentOpen(path.c_str(), 0, 0, MakeFourCharCode("ZVD\0"));
    if (error == 0) open->slot = CurrentDocumentSlot;
    return error;
}

void ComposeEverything(DocumentRecord* d) {
    for (std::int32_t i = 0; i < GetHandleSize(d->spreadList) / 4; i++)
        if (SpreadRecord* spread = SpreadAt(DerefHandleAs<ItemRef>(d->spreadList)[i])) MarkTextForRecompose(spread, 1);
    ReflowChangedText(0);
}

// Whether the story of the first page's automatic box ends in its chain
// (no text left over) and every character of it is in a line.
bool StoryWhole(std::int64_t length) {
    TextBoxRecord* head = nullptr;
    for (ItemRecord* item = GetNextItem(GetSpreadByIndex(1), false); item && item->kind != kItemSpread && !head;
         item = GetNextItem(item, false))
        if (TextBoxRecord* box = AsTextBox(item); box && (box->boxFlags & kBoxAutomatic)) head = box;
    if (!head || !DerefStory(head->content) || DerefStory(head->content)->length != length) return false;
    for (TextBoxRecord* box = head; box; box = TextBoxAt(box->nextBox)) {
        const LineRecord* lines = GetBoxLines(box);
        if (lines && box->lineCount > 0 && lines[box->lineCount - 1].kind == kLineStoryEnd) return true;
    }
    return false;
}

void Paint(sys::WindowHandle window) {
    sys::InvalidateWindowRect(window, nullptr, false);
    sys::UpdateWindow(window);
}

// Every page brought to the view's corner and the window painted; the
// number of pages shown.
int ScrollThrough(Open& open) {
    if (!open.window) open.window = bench::OpenDocumentWindow(open.slot, "VennarLimitsBench", 1024, 768);
    if (!open.window) return 0;
    SetDocViewScale(kFixedOne);
    int shown = 0;
    for (std::int32_t page = 1; page <= GetLastPageNumber(); page++) {
        if (!ScrollToPage(static_cast<std::int16_t>(page))) continue;
        Paint(open.window);
        shown++;
    }
    return shown;
}

// What the program told the user last, as an alert or an error message.
std::string gLastMessage;
std::int16_t AnswerFirstButton(const AlertQuestion& question) {
    gLastMessage = (question.alertId ? "alert " + std::to_string(question.alertId) : "error " + std::to_string(question.code)) +
                   (question.text && *question.text ? std::string(": \"") + question.text + "\"" : std::string());
    return 1;
}

// The document printed at once to the file printer; the bytes printed.
std::uintmax_t Print(DocumentRecord* d, const std::string& folder) {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) std::filesystem::remove_all(entry.path(), ignored);
    if (d->printSettings != kNoHandle && GetHandleSize(d->printSettings) >= kPrintSettingsBlockSize) {
        std::uint8_t* block = DerefHandleAs<std::uint8_t>(d->printSettings) + offsetof(PrintSettingsRecord, jobFlags);
        std::uint32_t flags;
        std::memcpy(&flags, block, 4);
        flags |= kJobIncludeBlankPages;
        std::memcpy(block, &flags, 4);
    }
    InitPrintState();
    RunPrintCommand(kPrintAtOnce, kNoHandle, nullptr);
    std::uintmax_t bytes = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ignored))
        if (entry.is_regular_file(ignored)) bytes += entry.file_size(ignored);
    return bytes;
}

// The pages the printed files begin.
int PrintedPages(const std::string& folder) {
    int pages = 0;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ignored)) {
        if (!entry.is_regular_file(ignored)) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("%%Page: ", 0) == 0) pages++;
    }
    return pages;
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

struct Step {
    double seconds = 0;
    long peakKb = 0;
    int result = 0;  // the step's error, 0 when it worked
};

// Runs one step, timed and with its own peak memory; with a failure
// period, every period-th allocation in it fails.
template <typename F>
Step Measure(std::int64_t period, F&& work) {
    ResetPeakMemory();
    if (period > 0) FailEveryNthAllocation(period);
    const auto start = std::chrono::steady_clock::now();
    Step step;
    step.result = work();
    step.seconds = Seconds(start);
    StopFailingAllocations();
    step.peakKb = PeakMemoryKb();
    return step;
}

struct Run {
    Step steps[kStepCount];
    int pages = 0, items = 0, shown = 0, printedPages = 0;
    bool storyWhole = false, reflowRecovered = false;
    std::int32_t handlesLeft = 0, itemsLeft = 0;  // after the document is closed, beyond those before
    std::uintmax_t fileBytes = 0, printedBytes = 0;
    std::string fileAfterSave;  // under failures: what the saved-over file was
    std::string printMessage;   // what the print told the user, if anything
};

// The whole sequence on a document of the size; with a period, under
// injected allocation failures.
Run RunSteps(const Size& size, std::int16_t font, const std::string& folder, std::int64_t period) {
    Run run;
    const std::int32_t handles = CountLiveHandles(), liveItems = CountLiveItems();
    const std::string path = folder + "/limits.zvd";
    const std::string text = StoryText(size.storyBytes);
    Open open;
    // The document is made and first saved without failures: it is what the
    // later steps start from.
    run.steps[0] = Measure(0, [&] {
        const std::int16_t slot = MakeDocument(size, font, text);
        if (slot < 0) return -1;
        open.slot = slot;
        return static_cast<int>(SaveTo(slot, path));
    });
    CloseOpenDocument(open);
    const auto again = [&](int step, auto&& work) {
        run.steps[step] = Measure(period, work);
        if (run.steps[step].result != 0 && period > 0) work();  // done again so that the next step has its input
    };
    again(1, [&] {
        CloseOpenDocument(open);
        return static_cast<int>(OpenFrom(path, &open));
    });
    if (open.slot < 0) return run;
    DocumentRecord* d = GetDocumentRecord(open.slot);
    run.pages = GetLastPageNumber();
    run.items = CountItems(d);
    run.steps[2] = Measure(period, [&] {
        ComposeEverything(GetDocumentRecord(open.slot));
        return GetLastPageNumber() == run.pages && StoryWhole(size.storyBytes) ? 0 : -1;
    });
    // A pass that ran out of memory leaves its boxes waiting: the next pass
    // composes what it could not.
    if (run.steps[2].result != 0) {
        ReflowChangedText(0);
        run.reflowRecovered = GetLastPageNumber() == run.pages && StoryWhole(size.storyBytes);
        if (!run.reflowRecovered) ComposeEverything(GetDocumentRecord(open.slot));
    }
    run.storyWhole = StoryWhole(size.storyBytes);
    again(3, [&] {
        run.shown = ScrollThrough(open);
        return run.shown == run.pages ? 0 : -1;
    });
    const std::string before = Slurp(path);
    run.steps[4] = Measure(period, [&] {
        GetDocumentRecord(open.slot)->changeFlags |= 1;
        return static_cast<int>(SaveTo(open.slot, path));
    });
    const std::string after = Slurp(path);
    run.fileBytes = after.size();
    CloseOpenDocument(open);
    if (period > 0) {
        // The file saved over: the old one byte for byte, or a new one that opens whole.
        if (after == before) run.fileAfterSave = "the old file";
        else if (OpenFrom(path, &open) == 0 && GetLastPageNumber() == run.pages &&
                 CountItems(GetDocumentRecord(open.slot)) == run.items)
            run.fileAfterSave = "the new file, whole";
        else run.fileAfterSave = "LOST: neither the old file nor a whole new one";
        CloseOpenDocument(open);
    }
    again(5, [&] {
        CloseOpenDocument(open);
        return static_cast<int>(OpenFrom(path, &open));
    });
    if (open.slot < 0) return run;
    gLastMessage.clear();
    again(6, [&] {
        run.printedBytes = Print(GetDocumentRecord(open.slot), folder + "/printed");
        run.printedPages = PrintedPages(folder + "/printed");
        return run.printedPages == run.pages ? 0 : GetPrintError() ? GetPrintError() : -1;
    });
    run.printMessage = gLastMessage;
    run.steps[7] = Measure(period, [&] {
        CloseOpenDocument(open);
        return 0;
    });
    run.handlesLeft = CountLiveHandles() - handles;
    run.itemsLeft = CountLiveItems() - liveItems;
    return run;
}

void BM_DocumentAtItsLimits(benchmark::State& state) {
    const std::string folder = bench::MakeRunFolder("vennar-limits");
    if (folder.empty() || !sys::SelectDisplay("headless")) {
        state.SkipWithError("no run folder or display");
        return;
    }
    sys::ResetWindowSystem();
    SetSimulatedScreenFormat(32, false);
    RefreshDevices(nullptr, nullptr, nullptr, nullptr, nullptr);
    if (InitResourceManager(sys::GetProgramModulePath().c_str()) <= 0 || !LoadApplicationPreferences()) {
        state.SkipWithError("no resources");
        return;
    }
    SetCurrentResourceFile(GetProgramResourceFile());
    AllocateStartupRecords();
    TakeHyphenationResourceTables();
    InitColorModelRegistry();
    LoadColorCurves();
    GetDefaultColorList();
    InitDocumentTable();
    if (!BuildFontTable(0, false, "Liberation Serif") || CreateScratchFiles() != 0) {
        state.SkipWithError("no fonts or scratch files");
        return;
    }
    const std::int16_t font = FontNumberOfName("Liberation Serif");
    std::filesystem::create_directories(folder + "/printed");
    sys::SetFilePrinterFolder(folder + "/printed");
    SetAlertAnswerHook(&AnswerFirstButton);
    AllocatePrintRecords();
    InstallPageOutput();

    RunSteps(Scaled(100), font, folder, 0);  // the fonts, caches and pools warmed
    for (auto _ : state) {
        Run runs[3];
        for (int s = 0; s < 3; s++) {
            const Size size = Scaled(kDivisors[s]);
            runs[s] = RunSteps(size, font, folder, 0);
            const Run& run = runs[s];
            std::printf("1/%-3d %5d pages %7d items, %9lld story bytes, %4d colours, %4d styles: file %ju bytes, "
                        "story %s, %d pages shown, %d pages and %ju bytes printed; left after closing: %d handles, "
                        "%d items\n",
                        kDivisors[s], run.pages, run.items, static_cast<long long>(size.storyBytes), size.colours,
                        size.styles, run.fileBytes, run.storyWhole ? "whole" : "NOT WHOLE", run.shown,
                        run.printedPages, run.printedBytes, run.handlesLeft, run.itemsLeft);
            for (int k = 0; k < kStepCount; k++) {
                const Step& step = run.steps[k];
                std::printf("  %-10s %9.3f s  peak %8ld kB%s", kSteps[k], step.seconds, step.peakKb,
                            step.result ? "  FAILED" : "");
                if (s > 0 && runs[s - 1].steps[k].seconds > 0)
                    std::printf("  exponent %.2f", std::log(step.seconds / runs[s - 1].steps[k].seconds) / std::log(10.0));
                std::printf("\n");
                state.counters[std::string(kSteps[k]) + "_1/" + std::to_string(kDivisors[s]) + "_s"] = step.seconds;
            }
            std::printf("  process peak %ld kB\n", ProcessPeakKb());
            std::fflush(stdout);
        }
        const Run injected = RunSteps(kFull, font, folder, 1000);
        std::printf("every 1,000th allocation failing: %d pages %d items; story %s, %s; %d pages shown, %d pages "
                    "and %ju bytes printed (%s); "
                    "the file saved over is %s; left after closing: %d handles, %d items\n",
                    injected.pages, injected.items, injected.storyWhole ? "whole" : "NOT WHOLE",
                    injected.steps[2].result == 0     ? "composed in the failing pass"
                    : injected.reflowRecovered ? "completed by the next reflow pass"
                                               : "NOT completed by the next reflow pass",
                    injected.shown, injected.printedPages, injected.printedBytes,
                    injected.printedBytes == runs[2].printedBytes ? "as without failures"
                                                                  : "NOT the bytes printed without failures",
                    injected.fileAfterSave.c_str(), injected.handlesLeft,
                    injected.itemsLeft);
        for (int k = 0; k < kStepCount; k++)
            std::printf("  %-10s %9.3f s  peak %8ld kB  result %d\n", kSteps[k], injected.steps[k].seconds,
                        injected.steps[k].peakKb, injected.steps[k].result);
        if (!injected.printMessage.empty()) std::printf("  the print told the user: %s\n", injected.printMessage.c_str());
        std::printf("  process peak %ld kB\n", ProcessPeakKb());
        std::fflush(stdout);
    }
    FreeFontTable();
}

}  // namespace

BENCHMARK(BM_DocumentAtItsLimits)->Iterations(1)->Unit(benchmark::kSecond);
