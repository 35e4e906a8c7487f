// Check Document's count and check (the Word Count dialog's work) over a
// document of 500,000 words, beside hunspell -l over the same words as a
// text file, in the same run. The words come from the American English
// word list (fixed seed), every 40th with two letters swapped so that there
// are suspects to find. Neither side's start is timed apart from its run:
// ours opens the main dictionary, hunspell loads its own. The counter
// "ratio" is hunspell's time over ours (target >= 1).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench_story.h"
#include "model/document.h"
#include "model/new_document.h"
#include "model/scratch_file.h"
#include "model/text_pages.h"
#include "platform/font_table.h"
#include "platform/resource_manager.h"
#include "shell/main_initialisation.h"
#include "shell/quit_cleanup.h"
#include "shell/resource_tables.h"
#include "system/module/module.h"
#include "text/composed_lines.h"
#include "text/story.h"
#include "typography/spelling_auxiliary.h"
#include "typography/spelling_check.h"
#include "typography/spelling_dictionary.h"

namespace {

constexpr int kWords = 500000;

std::vector<std::string> ListWords() {
    std::vector<std::string> words;
    std::ifstream in("/usr/share/dict/american-english");
    std::string line;
    while (std::getline(in, line)) {
        bool letters = !line.empty() && line.size() < 30;
        for (char c : line) letters = letters && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
        if (letters) words.push_back(line);
    }
    return words;
}

std::vector<std::string> DocumentWords(const std::vector<std::string>& list) {
    std::mt19937 random(17);
    std::vector<std::string> words;
    words.reserve(kWords);
    for (int i = 0; i < kWords; i++) {
        std::string w = list[random() % list.size()];
        if (i % 40 == 39 && w.size() > 3) std::swap(w[1], w[2]);
        words.push_back(std::move(w));
    }
    return words;
}

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_CheckDocument(benchmark::State& state) {
    if (GetProgramResourceFile() == 0) InitResourceManager(sys::GetProgramModulePath().c_str());
    SetCurrentResourceFile(GetProgramResourceFile());
    AllocateStartupRecords();
    TakeHyphenationResourceTables();
    if (!BuildFontTable(0, false, "Liberation Serif")) {
        state.SkipWithError("no fonts");
        return;
    }
    const std::vector<std::string> list = ListWords();
    if (list.empty()) {
        state.SkipWithError("no word list");
        return;
    }
    const std::vector<std::string> words = DocumentWords(list);
    std::string text;
    const std::string file = "/tmp/vennar_bench_spelling_words.txt";
    {
        std::ofstream out(file);
        for (std::size_t i = 0; i < words.size(); i++) {
            text += words[i];
            text += i % 100 == 99 ? '\r' : ' ';
            out << words[i] << '\n';
        }
    }
    InitDocumentTable();
    CreateScratchFiles();
    const Fixed margins[4] = {36 << 16, 36 << 16, 36 << 16, 36 << 16};
    if (ApplyDocumentSetup(true, nullptr, 792 << 16, 612 << 16, margins, false, 1, 12 << 16, true, 1) < 0) {
        state.SkipWithError("no document");
        return;
    }
    TextBoxRecord* head = bench::PrepareStoryDocument(CurrentDocument);
    if (!head) {
        state.SkipWithError("no text box");
        return;
    }
    bench::FillStory(CurrentDocumentSlot, head->content, text, FontNumberOfName("Liberation Serif"));
    const std::string dictionary = std::string(VENNAR_PROGRAM_DIR) + "/Dictionary-U.S. English.dct";
    const std::string hunspell = "hunspell -d /usr/share/hunspell/en_US -l < " + file + " > /dev/null 2>&1";
    double ours = 0, theirs = 0;
    std::int32_t total = 0, suspect = 0;
    for (auto _ : state) {
        SpellCheck.documentMode = true;
        auto start = std::chrono::steady_clock::now();
        std::int16_t error = OpenMainDictionaryFile(dictionary.c_str());
        if (error == 0) error = ScanAndCheckWords(nullptr);
        ours += Seconds(start);
        total = SpellCheck.counts.total;
        suspect = SpellCheck.counts.suspect;
        ReleaseSpellCheck();
        CloseMainDictionary();
        CloseAuxiliaryDictionary();
        if (error != 0) {
            state.SkipWithError("the check failed");
            break;
        }
        start = std::chrono::steady_clock::now();
        if (std::system(hunspell.c_str()) != 0) {
            state.SkipWithError("hunspell failed");
            break;
        }
        theirs += Seconds(start);
    }
    SpellCheck.documentMode = false;
    const double n = static_cast<double>(state.iterations());
    state.counters["words"] = total;
    state.counters["suspects"] = suspect;
    state.counters["ours_s"] = ours / n;
    state.counters["hunspell_s"] = theirs / n;
    state.counters["ratio"] = ours > 0 ? theirs / ours : 0;
    std::remove(file.c_str());
    if (CurrentDocument) CurrentDocument->changeFlags = 0;
    ResetTextPageCache(false);
    CloseScratchFiles();
    ShutDownDocumentTable();
    FreeFontTable();
    ForgetResourceTables();
    FreeStartupRecords();
}
BENCHMARK(BM_CheckDocument)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
