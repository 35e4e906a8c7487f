// The Save of the Style Sheets dialog after Normal's size changed, in a
// document of about 400 pages whose one story uses Normal throughout:
// 95,000 generated words (fixed seed) in paragraphs of 40 to 199 words,
// justified and hyphenated, through a chain of 26 x 43 pica text boxes, one
// a page. Both sides run on the same document in the same run, alternating:
// the commit (BeginStyleEdit, Normal's size set to 10 or 11 points in turn
// in its own character attributes, CommitStyleEdit, which re-formats the
// text that uses Normal and composes it again) and RecomposeAllText of the whole document with the composition
// it asks for (ReflowChangedText). Each side is timed in this thread's
// processor time; "ratio" is the commit's median time over the
// recomposition's ("best_ratio" the same of their best times), and should
// stay at 1.2 or below.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "bench_program.h"
#include "bench_story.h"
#include "model/document.h"
#include "model/item_invalidation.h"
#include "model/new_document.h"
#include "model/scratch_file.h"
#include "model/spread.h"
#include "platform/font_table.h"
#include "platform/resource_manager.h"
#include "shell/main_initialisation.h"
#include "shell/resource_tables.h"
#include "system/module/module.h"
#include "text/reflow.h"
#include "text/story.h"
#include "text/style_records.h"
#include "text/text_attributes.h"
#include "text/text_chain.h"
#include "typography/document_hyphenation.h"
#include "typography/hyphenation_word.h"
#include "typography/style_edit.h"

namespace {

constexpr int kWordCount = 95000;
constexpr Fixed kColumnWidth = 312 << 16;  // 26 pc
constexpr Fixed kColumnDepth = 516 << 16;  // 43 pc

// Paragraphs of 40 to 199 words built from English-like syllables.
std::string StoryText() {
    static const char* const syllables[] = {"con", "ter", "ing", "ment", "ble", "pro", "tion", "ex", "pen", "dis",
                                            "com", "mar", "ly", "sta", "ver", "un", "der", "tra", "al", "ry",
                                            "to", "an", "the", "of", "in", "is", "per", "na", "lo", "ca"};
    std::mt19937 random(31);
    std::string text;
    int wordsLeft = 0;
    for (int w = 0; w < kWordCount; w++) {
        bool first = false;
        if (wordsLeft == 0) {
            if (!text.empty()) text += '\r';
            wordsLeft = 40 + static_cast<int>(random() % 160);
            first = true;
        }
        const int count = 1 + static_cast<int>(random() % 4);
        std::string word;
        for (int s = 0; s < count; s++) word += syllables[random() % (sizeof syllables / sizeof *syllables)];
        if (first) word[0] = static_cast<char>(word[0] - 'a' + 'A');
        else text += ' ';
        text += word;
        wordsLeft--;
    }
    return text;
}

// The Style Sheets dialog's Save after Normal's size was edited; with a
// font, also Normal's font in its own attributes, justified on 12 points.
bool CommitNormalSize(Fixed size, std::int16_t font = 0) {
    BeginStyleEdit();
    bool done = false;
    if (PrepareStyleWorkRecord(kPrepareEdit, "Normal", false), GetStyleEditState().paraWork != kNoHandle) {
        ParaStyleRecord edited = *DerefHandleAs<ParaStyleRecord>(GetStyleEditState().paraWork);
        edited.ownChars.size = size;
        if (font) {
            edited.charStyle = kOwnCharStyle;
            edited.ownChars.font = font;
            edited.paragraph.alignment = 3;
            edited.paragraph.leading = 12 << 16;
            edited.paragraph.hjIndex = 0;
        }
        PropagateParaStyleEdit(&edited);
        StoreParaStyleEdit(&edited);
        CommitStyleEdit();
        done = true;
    }
    if (GetStyleEditState().paraWork != kNoHandle) EndStyleEdit();
    return done;
}

void BM_NormalSizeCommitBesideRecomposeAll(benchmark::State& state) {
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
    const Fixed margins[4] = {36 << 16, 36 << 16, 36 << 16, 36 << 16};
    if (ApplyDocumentSetup(true, nullptr, kColumnDepth + (73 << 16), kColumnWidth + (73 << 16), margins, false, 1,
                           12 << 16, true, 1) < 0) {
        state.SkipWithError("no document");
        return;
    }
    DocumentRecord* document = CurrentDocument;
    TextBoxRecord* head = bench::PrepareStoryDocument(document);
    if (!head || !bench::UseStandardHyphenation(document)) {
        state.SkipWithError("no automatic text box or H&J set");
        return;
    }
    // The text in the story's own formats, which are Normal's; Normal then
    // takes the font, its size and the justification.
    const std::string text = StoryText();
    for (std::size_t at = 0; at < text.size(); at += 4096) {
        const std::size_t n = std::min<std::size_t>(4096, text.size() - at);
        InsertStoryBytes(head->content, static_cast<std::int32_t>(at), text.data() + at, static_cast<std::int32_t>(n));
    }
    ReflowChangedText(0);
    if (!CommitNormalSize(11 << 16, font)) {
        state.SkipWithError("no Normal style sheet");
        return;
    }
    state.counters["pages"] = GetLastPageNumber();  // at 11 points
    const Handle story = head->content;
    const std::int32_t length = DerefStory(story)->length;
    // The size at the story's start and end: the commit reached all of it.
    auto sizeAt = [&](std::int32_t at) {
        SetStorySelection(story, at, at + 1);
        return GetCharAttribute(story, 3, nullptr, false);
    };
    if (sizeAt(0) != (11 << 16) || sizeAt(length - 2) != (11 << 16)) {
        state.SkipWithError("the commit did not re-format the story");
        return;
    }
    std::vector<double> commits, recomposes;
    int turn = 0;
    for (auto _ : state) {
        const Fixed size = (turn++ % 2) ? (11 << 16) : (10 << 16);
        const double a = bench::ThreadSeconds();
        CommitNormalSize(size);
        const double b = bench::ThreadSeconds();
        RecomposeAllText(true);
        ReflowChangedText(0);
        const double c = bench::ThreadSeconds();
        commits.push_back(b - a);
        recomposes.push_back(c - b);
        state.SetIterationTime(b - a);
    }
    const double commit = bench::Median(commits), recompose = bench::Median(recomposes);
    state.counters["ratio"] = recompose > 0 ? commit / recompose : 0;
    state.counters["commit_ms"] = commit * 1000;
    state.counters["recompose_ms"] = recompose * 1000;
    const double bestCommit = commits.empty() ? 0 : *std::min_element(commits.begin(), commits.end());
    const double bestRecompose = recomposes.empty() ? 0 : *std::min_element(recomposes.begin(), recomposes.end());
    state.counters["best_ratio"] = bestRecompose > 0 ? bestCommit / bestRecompose : 0;
    state.counters["pages_after"] = GetLastPageNumber();
    state.counters["last_size"] = sizeAt(length - 2) / 65536.0;
}
BENCHMARK(BM_NormalSizeCommitBesideRecomposeAll)->UseManualTime()->Iterations(6)->Unit(benchmark::kMillisecond);

}  // namespace
