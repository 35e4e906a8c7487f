// Every word of the American English word list hyphenated by the program's
// single-word hyphenator and by libhyphen, in the same run, under the same
// limits: both sides return at once for a word of fewer than six letters
// (the default smallest word), and both leave at least three letters before
// a break and two after it (libhyphen is given them through
// hnj_hyphen_hyphenate3). Neither side's start (loading the patterns) is
// timed. The counter "ratio" is libhyphen's time over ours (target >= 1).
#include <benchmark/benchmark.h>
#include <hyphen.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "model/document.h"
#include "platform/memory.h"
#include "platform/resource_manager.h"
#include "shell/main_initialisation.h"
#include "shell/quit_cleanup.h"
#include "shell/resource_tables.h"
#include "system/module/module.h"
#include "typography/document_hyphenation.h"
#include "typography/hyphenation_word.h"

namespace {

std::vector<std::string> Words() {
    std::vector<std::string> words;
    std::ifstream in("/usr/share/dict/american-english");
    std::string line;
    while (std::getline(in, line)) {
        bool ascii = !line.empty() && line.size() < 60;
        for (char c : line) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        if (ascii) words.push_back(line);
    }
    return words;
}

double OursSeconds(const std::vector<std::string>& words, std::uint32_t* sink) {
    const auto start = std::chrono::steady_clock::now();
    std::uint8_t* b = GetHyphenationBuffer();
    for (const std::string& w : words) {
        b[0] = static_cast<std::uint8_t>(w.size());
        std::memcpy(b + 1, w.data(), w.size());
        std::uint32_t mask = 0, special = 0;
        LookupHyphenationWord(kNoHandle, 0, 0, &mask, &special);
        *sink += mask;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double TheirsSeconds(HyphenDict* dict, const std::vector<std::string>& words, std::uint32_t* sink) {
    const HyphenationSettings limits{};
    const auto start = std::chrono::steady_clock::now();
    std::vector<char> hyphens(80);
    for (const std::string& w : words) {
        // Our hyphenator's early return for a short word, on this side too.
        if (w.size() < limits.smallestWord) continue;
        char** rep = nullptr;
        int* pos = nullptr;
        int* cut = nullptr;
        hnj_hyphen_hyphenate3(dict, w.c_str(), static_cast<int>(w.size()), hyphens.data(), nullptr, &rep, &pos, &cut,
                              limits.minimumBefore, limits.minimumAfter, limits.minimumBefore, limits.minimumAfter);
        *sink += static_cast<std::uint32_t>(hyphens[0]);
        if (rep != nullptr) {
            for (std::size_t i = 0; i < w.size(); ++i) std::free(rep[i]);
            std::free(rep);
            std::free(pos);
            std::free(cut);
        }
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_HyphenateWordList(benchmark::State& state) {
    if (GetProgramResourceFile() == 0) InitResourceManager(sys::GetProgramModulePath().c_str());
    SetCurrentResourceFile(GetProgramResourceFile());
    AllocateStartupRecords();
    TakeHyphenationResourceTables();
    CurrentHyphenationSettings() = HyphenationSettings{};
    InitDocumentTable();
    const std::uint32_t enhanced[4] = {1, 0, 0, 0};  // language 0 on its Enhanced patterns
    SetEnhancedSet(CurrentDocument->settings, enhanced);
    SetExpandedFlag(CurrentDocument->settings, false);
    CurrentDocument->settings.documentVersion = 10;
    HyphenDict* dict = hnj_hyphen_load("/usr/share/hyphen/hyph_en_US.dic");
    const std::vector<std::string> words = Words();
    if (dict == nullptr || words.empty()) {
        state.SkipWithError("no word list or no libhyphen patterns");
        return;
    }
    // libhyphen is given lower-case words, as its patterns need; ours lowers
    // them itself.
    std::vector<std::string> lowered = words;
    for (std::string& w : lowered)
        for (char& c : w) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    std::uint32_t sink = 0;
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        ours += OursSeconds(words, &sink);
        theirs += TheirsSeconds(dict, lowered, &sink);
    }
    benchmark::DoNotOptimize(sink);
    const HyphenationSettings limits{};
    state.counters["words"] = static_cast<double>(words.size());
    state.counters["long_words"] = static_cast<double>(
        std::count_if(words.begin(), words.end(), [&](const std::string& w) { return w.size() >= limits.smallestWord; }));
    state.counters["ours_s"] = ours / static_cast<double>(state.iterations());
    state.counters["libhyphen_s"] = theirs / static_cast<double>(state.iterations());
    state.counters["ratio"] = ours > 0 ? theirs / ours : 0;
    hnj_hyphen_free(dict);
    ForgetResourceTables();
    FreeStartupRecords();
    ShutDownDocumentTable();
}
BENCHMARK(BM_HyphenateWordList)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
