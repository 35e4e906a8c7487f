// Composition of a long story: 301,742 generated words (fixed seed), in
// paragraphs of 40 to 199 words or (the second line) of 8 to 30 words, set
// 10/12 Liberation Serif, justified and hyphenated, through a chain of
// linked 26 x 43 pica text boxes, one a page: a new document's automatic
// text box, with pages added as the text flows; and plain TeX setting the
// same words in the same measure in the same run.
// Timed on our side: the first flow of the story, which composes it and adds
// its pages (the story's text and formats are set up before). On TeX's: its
// run over the same words (the fastest of three), less its start (the median
// of five runs of a job that sets nothing), so that what is left is setting
// the paragraphs and breaking the pages, with the writing of its DVI pages.
// Counters: both sides' pages, words per second, and "ratio" = our words per
// second over TeX's (target >= 1). The chain is then composed again from its
// head (ComposeTextChain, the fastest of the passes: "recompose_ms"), and
// once more with an item's runaround on every page (a 13 x 12 pica
// rectangle against the column's right edge): "runaround_time_ratio" is that
// time over the plain recomposition's (target <= 2).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench_story.h"
#include "model/document.h"
#include "model/item_caches.h"
#include "model/item_list.h"
#include "model/new_document.h"
#include "model/runaround.h"
#include "model/scratch_file.h"
#include "model/spread.h"
#include "model/text_pages.h"
#include "platform/font_table.h"
#include "platform/resource_manager.h"
#include "shell/main_initialisation.h"
#include "shell/resource_tables.h"
#include "system/module/module.h"
#include "text/composed_lines.h"
#include "text/current_format.h"
#include "text/font_measure.h"
#include "text/line_composer.h"
#include "text/reflow.h"
#include "text/story.h"
#include "text/style_records.h"
#include "text/text_chain.h"
#include "text/text_formats.h"
#include "typography/document_hyphenation.h"
#include "typography/hyphenation_word.h"

namespace {

constexpr int kWordCount = 301742;
constexpr Fixed kColumnWidth = 312 << 16;   // 26 pc
constexpr Fixed kColumnDepth = 516 << 16;   // 43 pc
constexpr int kPasses = 3;                  // timed passes; the fastest counts

// Paragraphs of words built from English-like syllables: of 40 to 199 words,
// or with `short` of 8 to 30 words, as in licences and manuals.
std::vector<std::string> Paragraphs(bool shortParagraphs) {
    static const char* const syllables[] = {"con", "ter", "ing", "ment", "ble", "pro", "tion", "ex", "pen", "dis",
                                            "com", "mar", "ly", "sta", "ver", "un", "der", "tra", "al", "ry",
                                            "to", "an", "the", "of", "in", "is", "per", "na", "lo", "ca"};
    std::mt19937 random(31);
    std::vector<std::string> paragraphs;
    std::string paragraph;
    int wordsLeft = 0;
    for (int w = 0; w < kWordCount; w++) {
        if (wordsLeft == 0) {
            if (!paragraph.empty()) paragraphs.push_back(paragraph);
            paragraph.clear();
            wordsLeft = shortParagraphs ? 8 + static_cast<int>(random() % 23) : 40 + static_cast<int>(random() % 160);
        }
        const int count = 1 + static_cast<int>(random() % 4);
        std::string word;
        for (int s = 0; s < count; s++) word += syllables[random() % (sizeof syllables / sizeof *syllables)];
        if (paragraph.empty()) word[0] = static_cast<char>(word[0] - 'a' + 'A');
        else paragraph += ' ';
        paragraph += word;
        wordsLeft--;
    }
    if (!paragraph.empty()) paragraphs.push_back(paragraph);
    return paragraphs;
}

// Every box of the chain waits to be composed from its top, as after a
// change of the whole story's formats.
void MarkChain(TextBoxRecord* head) {
    for (TextBoxRecord* box = head; box; box = TextBoxAt(box->nextBox)) {
        box->recomposeState = box == head ? kStateChainStart : kStateCompose;
        box->compositionFlags &= static_cast<std::uint16_t>(~kLinesValid);
        box->lineCount = 0;
        box->pulledLineCount = 0;
        box->wrapAreaFlags[kWrapAreaComputed] = 0;
    }
}

// Composes the chain from its head; the pages its text fills (0 when the
// story does not end in the chain), with the hyphenated and loose lines.
int ComposeChain(TextBoxRecord* head, int* hyphenated, int* loose) {
    MarkChain(head);
    ResetCurrentFormats();
    if (ComposeTextChain(head, 0, kNoChangeEnd, false, false) != 0 || CompositionError != 0) return 0;
    int pages = 0;
    for (TextBoxRecord* box = head; box; box = TextBoxAt(box->nextBox)) {
        const LineRecord* lines = GetBoxLines(box);
        if (!lines) return 0;
        ++pages;
        for (std::int32_t i = 0; i < box->lineCount; ++i) {
            if (IsLineSentinel(lines[i].kind)) continue;
            *hyphenated += (lines[i].flags & kLineHyphenMask) != 0;
            *loose += (lines[i].flags & kLineLoose) != 0;
        }
        if (lines[box->lineCount - 1].kind == kLineStoryEnd) return pages;
    }
    return 0;
}

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Seconds of one run of plain TeX over the file in the folder; -1 when it fails.
double TexRun(const std::filesystem::path& dir, const char* file) {
    const std::string command = "cd " + dir.string() + " && tex -interaction=batchmode " + file + " > /dev/null 2>&1";
    const auto start = std::chrono::steady_clock::now();
    const int rc = std::system(command.c_str());
    const double seconds = Seconds(start);
    return rc == 0 ? seconds : -1;
}

// Plain TeX on the same words: its page count, its fastest time of three
// and its start (a job of \bye alone, the median of five); false when absent.
bool RunTex(const std::vector<std::string>& paragraphs, int* pages, double* seconds, double* startSeconds) {
    if (std::system("command -v tex > /dev/null 2>&1") != 0) return false;
    char pattern[] = "/tmp/vennar-tex-XXXXXX";
    if (!mkdtemp(pattern)) return false;
    const std::filesystem::path dir = pattern;
    {
        std::ofstream out(dir / "words.tex");
        out << "\\hsize=26pc \\vsize=43pc \\parindent=0pt \\baselineskip=12pt \\tolerance=1000\n"
               "\\nopagenumbers\n";
        for (const std::string& p : paragraphs) out << p << "\n\n";
        out << "\\bye\n";
        std::ofstream(dir / "empty.tex") << "\\bye\n";
    }
    bool ok = true;
    std::vector<double> starts;
    for (int i = 0; i < 5 && ok; ++i) {
        starts.push_back(TexRun(dir, "empty.tex"));
        ok = starts.back() >= 0;
    }
    *seconds = 0;
    for (int i = 0; i < 3 && ok; ++i) {
        const double run = TexRun(dir, "words.tex");
        ok = run >= 0;
        if (i == 0 || run < *seconds) *seconds = run;
    }
    std::sort(starts.begin(), starts.end());
    *startSeconds = starts.empty() ? 0 : starts[starts.size() / 2];
    *pages = 0;
    std::ifstream log(dir / "words.log");
    std::string line;
    while (std::getline(log, line)) {
        const auto at = line.find("Output written on words.dvi (");
        if (at != std::string::npos) *pages = std::atoi(line.c_str() + at + 29);
    }
    std::filesystem::remove_all(dir);
    return ok && *pages > 0 && *seconds > *startSeconds;
}

void BM_ComposeJustifiedHyphenatedColumns(benchmark::State& state) {
    if (GetProgramResourceFile() == 0) InitResourceManager(sys::GetProgramModulePath().c_str());
    SetCurrentResourceFile(GetProgramResourceFile());
    AllocateStartupRecords();
    TakeHyphenationResourceTables();
    CurrentHyphenationSettings() = HyphenationSettings{};
    InitDocumentTable();
    CreateScratchFiles();
    if (!BuildFontTable(0, false, "Liberation Serif")) {
        state.SkipWithError("no fonts");
        return;
    }
    const std::int16_t font = FontNumberOfName("Liberation Serif");
    // A page whose margins hold a 26 x 43 pica text frame (a box's frame
    // lies half a point inside its rectangle on every side).
    const Fixed margins[4] = {36 << 16, 36 << 16, 36 << 16, 36 << 16};
    if (ApplyDocumentSetup(true, nullptr, kColumnDepth + (73 << 16), kColumnWidth + (73 << 16), margins, false, 1,
                           12 << 16, true, 1) < 0) {
        state.SkipWithError("no document");
        return;
    }
    DocumentRecord* document = CurrentDocument;
    const std::int16_t slot = CurrentDocumentSlot;
    TextBoxRecord* head = bench::PrepareStoryDocument(document);
    if (!head) {
        state.SkipWithError("no automatic text box");
        return;
    }
    TextColumns columns{};
    SetupTextColumns(head, &columns);
    if (columns.count != 1 || columns.width != kColumnWidth || columns.frame.bottom - columns.frame.top != kColumnDepth) {
        state.SkipWithError("the automatic text box is not 26 x 43 pc");
        return;
    }

    if (!bench::UseStandardHyphenation(document)) {
        state.SkipWithError("no H&J set");
        return;
    }

    const std::vector<std::string> paragraphs = Paragraphs(state.range(0) == 1);
    std::string text;
    for (const std::string& p : paragraphs) text += p + "\r";
    text.pop_back();
    const Handle story = head->content;
    bench::FillStory(slot, story, text, font);
    // The first flow adds the pages.
    auto start = std::chrono::steady_clock::now();
    ReflowChangedText(0);
    const double firstFlow = Seconds(start);
    const int firstFlowPages = GetLastPageNumber();
    state.counters["words"] = kWordCount;
    state.counters["pages"] = firstFlowPages;
    state.counters["first_flow_ms"] = firstFlow * 1000;
    state.counters["words_per_second"] = kWordCount / firstFlow;

    int texPages = 0;
    double texSeconds = 0, texStart = 0;
    const bool tex = RunTex(paragraphs, &texPages, &texSeconds, &texStart);
    if (tex) {
        const double texNet = texSeconds - texStart;
        state.counters["tex_pages"] = texPages;
        state.counters["tex_ms"] = texNet * 1000;
        state.counters["tex_start_ms"] = texStart * 1000;
        state.counters["tex_words_per_second"] = kWordCount / texNet;
        state.counters["ratio"] = (kWordCount / firstFlow) / (kWordCount / texNet);
    }
    double plain = 0;
    int plainPages = 0;
    for (auto _ : state) {
        int hyphenated = 0, loose = 0;
        start = std::chrono::steady_clock::now();
        const int pages = ComposeChain(head, &hyphenated, &loose);
        const double seconds = Seconds(start);
        if (pages <= 0) {
            state.SkipWithError("composition failed");
            break;
        }
        // The fastest pass counts: the machine may be shared.
        if (plain > 0 && seconds >= plain) continue;
        plain = seconds;
        plainPages = pages;
        state.counters["recompose_pages"] = pages;
        state.counters["recompose_ms"] = seconds * 1000;
        state.counters["hyphenated_lines"] = hyphenated;
        state.counters["loose_lines"] = loose;
    }
    if (!tex) std::fprintf(stderr, "plain TeX is not installed (texlive-binaries, texlive-base): no comparison\n");

    // The same chain beside an item in front of every box.
    if (plainPages > 0) {
        const FixedRect at{180 << 16, 156 << 16, 324 << 16, 330 << 16};
        for (TextBoxRecord* box = head; box; box = TextBoxAt(box->nextBox)) {
            SetupTextColumns(box, &columns);
            ItemRecord* item = AllocItemRecord(kItemPlain, true);
            if (!item) break;
            item->kind = kItemPlain;
            item->shape = kShapeRectangle;
            item->geometry.box = {columns.frame.top + at.top, columns.frame.left + at.left, columns.frame.top + at.bottom,
                                  columns.frame.left + at.right};
            item->runaroundType = kRunaroundItem;
            item->itemNumber = ++document->settings.itemCounter;
            RelinkItemAfter(item, SpreadAt(box->spread));
        }
        // The text beside the items needs more pages: they are added by a
        // first flow, as for the plain chain.
        MarkChain(head);
        start = std::chrono::steady_clock::now();
        ReflowChangedText(0);
        const double aroundFirstFlow = Seconds(start);
        int pages = 0;
        double around = 0;
        for (int pass = 0; pass < kPasses; ++pass) {
            int hyphenated = 0, loose = 0;
            start = std::chrono::steady_clock::now();
            pages = ComposeChain(head, &hyphenated, &loose);
            const double seconds = Seconds(start);
            if (pages <= 0) break;
            around = pass == 0 ? seconds : std::min(around, seconds);
        }
        state.counters["runaround_first_flow_ms"] = aroundFirstFlow * 1000;
        if (pages > 0) {
            state.counters["runaround_pages"] = pages;
            state.counters["runaround_time_ratio"] = around / plain;
            state.counters["runaround_page_time_ratio"] = (around / pages) / (plain / plainPages);
        }
    }
    document->changeFlags = 0;
    DisposeComposerBuffer();
    ResetTextPageCache(false);
    CloseScratchFiles();
    ShutDownDocumentTable();
    FreeFontTable();
}
// Argument 0: the paragraphs of 40 to 199 words; 1: short paragraphs.
BENCHMARK(BM_ComposeJustifiedHyphenatedColumns)->Arg(0)->Arg(1)->Iterations(kPasses)->Unit(benchmark::kMillisecond);

}  // namespace
