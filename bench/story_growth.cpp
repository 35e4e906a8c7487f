// Growth of the first flow of a story: the same kind of generated text
// (fixed seed) at 1x, 10x and 100x its words, set 10/12 Liberation Serif,
// justified and hyphenated, in a new document's automatic 26 x 43 pica text
// box with pages added as the text flows (ReflowChangedText on the freshly
// filled story, every page inserted by the flow itself). Two texts: long
// paragraphs (40-200 words) and short ones (8-30 words, as in licences and
// manuals). Each size is set in a document of its own; the fastest of a few
// passes counts at the small sizes. Printed: seconds, pages and words per
// second at each size, and "exponent" = log(time ratio) / log(word ratio)
// between neighbouring sizes (1.0 is linear; target <= 1.1). Both sides of
// each exponent do the same work per word: the same generator, the same
// formats, only the word count differs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench_story.h"
#include "model/document.h"
#include "model/item_list.h"
#include "model/new_document.h"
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
#include "text/line_composer.h"
#include "text/reflow.h"
#include "text/story.h"
#include "text/style_records.h"
#include "text/text_chain.h"
#include "text/text_formats.h"
#include "typography/document_hyphenation.h"
#include "typography/hyphenation_word.h"

namespace {

constexpr Fixed kColumnWidth = 312 << 16;  // 26 pc
constexpr Fixed kColumnDepth = 516 << 16;  // 43 pc

struct TextKind {
    const char* name;
    int shortest, longest;  // words a paragraph
    int baseWords;          // the 1x size; 100x stays within the document's 2,000 pages
};
constexpr TextKind kKinds[] = {{"long_paragraphs", 40, 200, 8000}, {"short_paragraphs", 8, 30, 5000}};
constexpr int kScales[] = {1, 10, 100};

// Paragraphs of words built from English-like syllables, joined by returns.
std::string StoryText(const TextKind& kind, int words) {
    static const char* const syllables[] = {"con", "ter", "ing", "ment", "ble", "pro", "tion", "ex", "pen", "dis",
                                            "com", "mar", "ly", "sta", "ver", "un", "der", "tra", "al", "ry",
                                            "to", "an", "the", "of", "in", "is", "per", "na", "lo", "ca"};
    std::mt19937 random(31);
    std::string text;
    int wordsLeft = 0;
    bool first = true;
    for (int w = 0; w < words; w++) {
        if (wordsLeft == 0) {
            if (!text.empty()) text += '\r';
            first = true;
            wordsLeft = kind.shortest + static_cast<int>(random() % static_cast<unsigned>(kind.longest - kind.shortest + 1));
        }
        const int count = 1 + static_cast<int>(random() % 4);
        std::string word;
        for (int s = 0; s < count; s++) word += syllables[random() % (sizeof syllables / sizeof *syllables)];
        if (first) word[0] = static_cast<char>(word[0] - 'a' + 'A');
        else text += ' ';
        first = false;
        text += word;
        wordsLeft--;
    }
    return text;
}

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A new document whose automatic text box holds text, formatted as the
// composition benchmark does; the box, or null.
TextBoxRecord* NewStoryDocument(const std::string& text, std::int16_t font) {
    InitDocumentTable();
    CreateScratchFiles();
    const Fixed margins[4] = {36 << 16, 36 << 16, 36 << 16, 36 << 16};
    if (ApplyDocumentSetup(true, nullptr, kColumnDepth + (73 << 16), kColumnWidth + (73 << 16), margins, false, 1,
                           12 << 16, true, 1) < 0)
        return nullptr;
    DocumentRecord* document = CurrentDocument;
    const std::int16_t slot = CurrentDocumentSlot;
    TextBoxRecord* head = bench::PrepareStoryDocument(document);
    if (!head || !bench::UseStandardHyphenation(document)) return nullptr;
    bench::FillStory(slot, head->content, text, font);
    return head;
}

void CloseStoryDocument() {
    if (CurrentDocument) CurrentDocument->changeFlags = 0;
    DisposeComposerBuffer();
    ResetTextPageCache(false);
    CloseScratchFiles();
    ShutDownDocumentTable();
}

// Whether the story's last line is in the chain (no text left over).
bool StoryEndsInChain(TextBoxRecord* head) {
    for (TextBoxRecord* box = head; box; box = TextBoxAt(box->nextBox)) {
        const LineRecord* lines = GetBoxLines(box);
        if (lines && box->lineCount > 0 && lines[box->lineCount - 1].kind == kLineStoryEnd) return true;
    }
    return false;
}

void BM_FirstFlowGrowth(benchmark::State& state) {
    if (GetProgramResourceFile() == 0) InitResourceManager(sys::GetProgramModulePath().c_str());
    SetCurrentResourceFile(GetProgramResourceFile());
    AllocateStartupRecords();
    TakeHyphenationResourceTables();
    CurrentHyphenationSettings() = HyphenationSettings{};
    if (!BuildFontTable(0, false, "Liberation Serif")) {
        state.SkipWithError("no fonts");
        return;
    }
    const std::int16_t font = FontNumberOfName("Liberation Serif");
    for (auto _ : state) {
        for (const TextKind& kind : kKinds) {
            double times[3] = {};
            for (int s = 0; s < 3; s++) {
                const int words = kind.baseWords * kScales[s];
                const std::string text = StoryText(kind, words);
                const int passes = s == 0 ? 5 : s == 1 ? 3 : 1;
                int pages = 0;
                bool whole = false;
                for (int pass = 0; pass < passes; pass++) {
                    TextBoxRecord* head = NewStoryDocument(text, font);
                    if (!head) {
                        state.SkipWithError("no document");
                        CloseStoryDocument();
                        return;
                    }
                    ResetCurrentFormats();
                    const auto start = std::chrono::steady_clock::now();
                    ReflowChangedText(0);
                    const double seconds = Seconds(start);
                    times[s] = pass == 0 ? seconds : std::min(times[s], seconds);
                    pages = GetLastPageNumber();
                    whole = StoryEndsInChain(head);
                    CloseStoryDocument();
                }
                std::printf("%-17s %4dx %8d words %5d pages%s %9.4f s %10.0f words/s", kind.name, kScales[s], words,
                            pages, whole ? "" : " (text left over)", times[s], words / times[s]);
                if (s > 0) std::printf("  exponent %.2f", std::log(times[s] / times[s - 1]) / std::log(10.0));
                std::printf("\n");
                std::fflush(stdout);
                state.counters[std::string(kind.name) + "_" + std::to_string(kScales[s]) + "x_s"] = times[s];
            }
            state.counters[std::string(kind.name) + "_exponent_1_10"] = std::log(times[1] / times[0]) / std::log(10.0);
            state.counters[std::string(kind.name) + "_exponent_10_100"] = std::log(times[2] / times[1]) / std::log(10.0);
        }
    }
    FreeFontTable();
}

}  // namespace

BENCHMARK(BM_FirstFlowGrowth)->Iterations(1)->Unit(benchmark::kSecond);
