// Composition of a long story: 301,742 generated words (fixed seed) set
// 10/12 Liberation Serif, justified and hyphenated, in 26 x 43 pica columns,
// one column a page; and plain TeX setting the same words in the same
// measure in the same run. Counters: our pages and pages per second, TeX's,
// and "ratio" = our pages per second over TeX's (target >= 1). TeX is
// skipped with a message when it is not installed. The same story is then
// set with an item's runaround on every page (a 13 x 12 pica rectangle
// against the column's right edge): "runaround_time_ratio" is its time over
// the plain time (target <= 2).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "geometry/items/wrap_spans.h"
#include "geometry/regions/shape_region.h"
#include "model/document.h"
#include "platform/font_table.h"
#include "platform/resource_manager.h"
#include "shell/resource_tables.h"
#include "shell/startup_records.h"
#include "system/module/module.h"
#include "text/current_format.h"
#include "text/font_measure.h"
#include "text/line_composer.h"
#include "text/scratch_file.h"
#include "text/story.h"
#include "text/text_formats.h"
#include "text/text_pages.h"
#include "typography/document_hyphenation.h"
#include "typography/hyphenation_word.h"
#include "typography/style_records.h"

namespace {

constexpr int kWordCount = 301742;
constexpr Fixed kColumnWidth = 312 << 16;   // 26 pc
constexpr Fixed kColumnDepth = 516 << 16;   // 43 pc

// Paragraphs of words built from English-like syllables.
std::vector<std::string> Paragraphs() {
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
            wordsLeft = 40 + static_cast<int>(random() % 160);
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

// Pages of our composition of the story.
int ComposePages(TextBoxRecord* box, Handle story, const HJRecord& hj, int* hyphenated, int* loose,
                 const ShapeRegion* runaround = nullptr) {
    const std::int32_t length = DerefStory(story)->length;
    ShortRect bounds{};
    if (runaround) GetShapeRegionBounds(*runaround, &bounds);
    auto column = [&] {
        CompositionState s{};
        if (runaround) {
            s.runaround = *runaround;
            s.runaroundBounds = bounds;
        }
        s.frameDepth = s.columnBottom = kColumnDepth;
        s.columnRight = s.columnWidth = kColumnWidth;
        s.flags = kComposeFull | kComposeFirstLineOfColumn;
        s.wrapEdgeColumn = -1;
        s.story = story;
        s.storyLength = length;
        s.nestingLevel = kNestingNotComputed;
        s.hyphenAllowance = hj.hyphensInRow;
        return s;
    };
    CompositionState s = column();
    int pages = 1;
    bool emptyColumn = true;
    for (std::int32_t offset = 0; offset < length;) {
        LineBuffers buffers{};
        const std::int32_t next = ComposeLine(box, offset, &s, &buffers);
        if (next < 0) return -1;
        if (LineEndCode != kLineStoryEnd) {
            if (emptyColumn) return -1;  // a line that fits no column
            pages++;
            s = column();
            emptyColumn = true;
            continue;
        }
        const bool hyphen = (buffers.text.flags & kLineHyphenMask) != 0;
        *hyphenated += hyphen;
        *loose += (buffers.text.flags & kLineLoose) != 0;
        if (hyphen && s.hyphenAllowance > 0) s.hyphenAllowance--;
        if (!hyphen) s.hyphenAllowance = hj.hyphensInRow;
        emptyColumn = false;
        offset = next;
    }
    return pages;
}

// Plain TeX on the same words: its page count and wall time; false when absent.
bool RunTex(const std::vector<std::string>& paragraphs, int* pages, double* seconds) {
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
    }
    const std::string command = "cd " + dir.string() + " && tex -interaction=batchmode words.tex > /dev/null 2>&1";
    const auto start = std::chrono::steady_clock::now();
    const int rc = std::system(command.c_str());
    *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    *pages = 0;
    std::ifstream log(dir / "words.log");
    std::string line;
    while (std::getline(log, line)) {
        const auto at = line.find("Output written on words.dvi (");
        if (at != std::string::npos) *pages = std::atoi(line.c_str() + at + 29);
    }
    std::filesystem::remove_all(dir);
    return rc == 0 && *pages > 0;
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
    const std::int16_t slot = kClipboardDocumentSlot;
    DocumentRecord* document = GetDocumentRecord(slot);
    CurrentDocument = document;
    CurrentDocumentSlot = slot;
    document->settings.autoLeading = 0x3333;
    document->settings.viewScale = kFixedOne;
    document->settings.defaultTabInterval = 36 << 16;
    const std::uint32_t enhanced[4] = {1, 0, 0, 0};  // language 0 on its Enhanced patterns
    SetEnhancedSet(document->settings, enhanced);
    SetExpandedFlag(document->settings, false);
    document->settings.documentVersion = 10;

    // Standard spacing with automatic hyphenation, at most three hyphens in a row.
    HJRecord hj{};
    hj.smallestWord = 6;
    hj.minBefore = 3;
    hj.minAfter = 2;
    hj.hyphensInRow = 3;
    hj.autoHyphenate = 1;
    hj.spaceMinimum = -0x2666;
    hj.spaceOptimum = 0x199A;
    hj.spaceMaximum = 0x18000;
    hj.charMaximum = 0x0A3D;
    document->hjList = AllocateHandle(sizeof hj);
    *DerefHandleAs<HJRecord>(document->hjList) = hj;

    const std::vector<std::string> paragraphs = Paragraphs();
    std::string text;
    for (const std::string& p : paragraphs) text += p + "\r";
    text.pop_back();
    Handle story = NewStory(slot);
    for (std::size_t at = 0; at < text.size(); at += 4096) {
        const std::size_t n = std::min<std::size_t>(4096, text.size() - at);
        InsertStoryBytes(story, static_cast<std::int32_t>(at), text.data() + at, static_cast<std::int32_t>(n));
    }
    const std::int32_t length = DerefStory(story)->length;
    {
        CharFormatRecord character{};
        GetCharFormatRecord(slot, GetCharRuns(story)[0].format, &character);
        character.attributes.font = font;
        character.attributes.size = 10 << 16;
        character.attributes.scale = kFixedOne;
        bool added = false;
        const std::int32_t c = FindOrAddCharFormatIn(slot, character, &added);
        SetCharRunFormat(story, 0, length, c);
        ReleaseCharFormatIn(slot, c, false);
        ParaFormatRecord para{};
        GetParaFormatRecord(slot, GetParaRuns(story)[0].format, &para);
        para.attributes.alignment = 3;
        para.attributes.leading = 12 << 16;
        para.attributes.hjIndex = 0;
        para.attributes.tabList = -1;
        para.attributes.dropCapLines = para.attributes.dropCapChars = 0;
        para.attributes.leftIndent = para.attributes.firstIndent = para.attributes.rightIndent = 0;
        const std::int32_t p = FindOrAddParaFormatIn(slot, para, &added);
        SetParaRunFormat(story, 0, length, p);
        ReleaseParaFormatIn(slot, p, false);
    }
    TextBoxRecord box{};
    box.content = story;

    int texPages = 0;
    double texSeconds = 0;
    const bool tex = RunTex(paragraphs, &texPages, &texSeconds);
    for (auto _ : state) {
        ResetCurrentFormats();
        const auto start = std::chrono::steady_clock::now();
        int hyphenated = 0, loose = 0;
        const int pages = ComposePages(&box, story, hj, &hyphenated, &loose);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (pages <= 0) {
            state.SkipWithError("composition failed");
            break;
        }
        state.counters["pages"] = pages;
        state.counters["hyphenated_lines"] = hyphenated;
        state.counters["loose_lines"] = loose;
        state.counters["pages_per_second"] = pages / seconds;
        if (tex) {
            state.counters["tex_pages"] = texPages;
            state.counters["tex_pages_per_second"] = texPages / texSeconds;
            state.counters["ratio"] = (pages / seconds) / (texPages / texSeconds);
        }
    }
    if (!tex) std::fprintf(stderr, "plain TeX is not installed (texlive-binaries, texlive-base): no comparison\n");

    // The same story beside an item on every page.
    ShapeRegion item = NewFixedRectShapeRegion({180 << 16, 156 << 16, 324 << 16, 330 << 16}, kWantPath);
    if (ShapeRegionKind(item) == kShapeRegionPath) {
        ResetCurrentFormats();
        int hyphenated = 0, loose = 0;
        auto start = std::chrono::steady_clock::now();
        const int plainPages = ComposePages(&box, story, hj, &hyphenated, &loose);
        const double plain = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ResetCurrentFormats();
        start = std::chrono::steady_clock::now();
        const int pages = ComposePages(&box, story, hj, &hyphenated, &loose, &item);
        const double around = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        DisposeWrapEdges();
        if (plainPages > 0 && pages > 0) {
            state.counters["runaround_pages"] = pages;
            state.counters["runaround_time_ratio"] = around / plain;
            state.counters["runaround_page_time_ratio"] = (around / pages) / (plain / plainPages);
        }
    }
    DisposeShapeRegion(&item);
    DisposeStory(story);
    DisposeComposerBuffer();
    ResetTextPageCache(false);
    CloseScratchFiles();
    ShutDownDocumentTable();
    FreeFontTable();
}
BENCHMARK(BM_ComposeJustifiedHyphenatedColumns)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
