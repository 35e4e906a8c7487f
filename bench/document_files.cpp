// Document files: a generated 1000-page document (per page two linked text
// boxes of 300 words each, a picture box, a line and a group) opened beside
// `cat` of its file, and saved (the whole atomic save) to a new file plus
// `sync` beside `cat` to a new file plus `sync`. Each side is the median of
// several rounds, and the copy is timed in this process (no shell or process
// start). The ratios are reported as counters; the targets are at most 100
// for opening and at most 10 for saving.
//
// The document is composed before it is saved, as showing it composes it,
// so that the file holds what a user's file holds: composed boxes, which
// opening does not compose again (checked before the timed rounds). A
// second line times the same document saved without ever being composed,
// whose every box the open composes; it is held to the same targets.
//
// The read beside the open is the same read of the same file in every
// round, taken right after the open: the file's pages are then mostly out
// of the processor's caches, as they are for a file a user opens; how much
// of it the shared caches still hold varies with the rest of the machine.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_program.h"
#include "files/document/document_file.h"
#include "files/document_saving.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "model/item_list.h"
#include "model/new_document.h"
#include "model/scratch_file.h"
#include "model/text_pages.h"
#include "platform/file_manager.h"
#include "text/composed_lines.h"
#include "text/line_composer.h"
#include "text/reflow.h"
#include "text/story.h"
#include "text/text_chain.h"

namespace {

constexpr std::int16_t kPages = 1000;
constexpr Fixed Pt(double points) { return static_cast<Fixed>(points * 65536.0); }

ItemRecord* AddItem(SpreadRecord* spread, std::uint8_t kind, std::uint8_t shape, Fixed top) {
    ItemRecord* item = AllocItemRecord(kind, true);
    item->kind = kind;
    item->shape = shape;
    item->geometry.box = {top, Pt(72), top + Pt(100), Pt(300)};
    item->itemNumber = ++CurrentDocument->settings.itemCounter;
    if (kind == kItemGroup) {
        item->spread = RefOf(spread);
        item->next = spread->firstGroup;
        spread->firstGroup = RefOf(item);
    } else {
        RelinkItemAfter(item, spread);
    }
    return item;
}

std::int16_t MakeDocument() {
    const Fixed margins[4] = {Pt(36), Pt(36), Pt(36), Pt(36)};
    const std::int16_t slot = ApplyDocumentSetup(true, "Bench", Pt(792), Pt(612), margins, false, 1, Pt(12), false, kPages);
    SetCurrentDocument(slot);
    std::string words;
    for (int w = 0; w < 600; w++) words += (w % 50 == 49) ? "paragraph\r" : "word ";
    DocumentRecord* d = CurrentDocument;
    for (std::int32_t s = d->settings.masterSpreadCount; s < GetHandleSize(d->spreadList) / 4; s++) {
        SpreadRecord* spread = SpreadAt(DerefHandleAs<ItemRef>(d->spreadList)[s]);
        auto* first = AsTextBox(AddItem(spread, kItemTextBox, kShapeRectangle, Pt(72)));
        auto* second = AsTextBox(AddItem(spread, kItemTextBox, kShapeRectangle, Pt(200)));
        CreateBoxStory(first, 0);
        CreateBoxStory(second, 0);
        InsertStoryBytes(first->content, 0, words.data(), static_cast<std::int32_t>(words.size()));
        LinkTextBoxes(first, second);
        ItemRecord* picture = AddItem(spread, kItemPictureBox, kShapeRectangle, Pt(330));
        picture->content = AllocateHandleClear(4096);
        ItemRecord* line = AddItem(spread, kItemPlain, kShapeLine, Pt(450));
        auto* group = AsGroup(AddItem(spread, kItemGroup, kShapeRectangle, Pt(72)));
        group->memberCount = 2;
        group->content = AllocateHandle(8);
        DerefHandleAs<ItemRef>(group->content)[0] = RefOf(picture);
        DerefHandleAs<ItemRef>(group->content)[1] = RefOf(line);
        picture->group = line->group = RefOf(group);
    }
    return slot;
}

double Seconds(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// What `cat` does to the file, without starting a shell or a process: read it
// whole through a 128 KiB buffer, writing each piece to `to` when it is open.
bool CopyLikeCat(const std::string& from, int to) {
    const int in = ::open(from.c_str(), O_RDONLY);
    if (in < 0) return false;
    std::vector<char> buffer(128 * 1024);
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0) ok = false;
        if (n <= 0) break;
        if (to >= 0 && ::write(to, buffer.data(), static_cast<std::size_t>(n)) != n) {
            ok = false;
            break;
        }
    }
    ::close(in);
    return ok;
}

// `cat from > to && sync`.
double TimeCatToNewFileAndSync(const std::string& from, const std::string& to) {
    ::unlink(to.c_str());
    const auto start = std::chrono::steady_clock::now();
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0) return 0;
    const bool ok = CopyLikeCat(from, out);
    ::close(out);
    ::sync();
    return ok ? Seconds(start) : 0;
}

// `cat from > /dev/null`.
double TimeCatToNowhere(const std::string& from) {
    const auto start = std::chrono::steady_clock::now();
    return CopyLikeCat(from, -1) ? Seconds(start) : 0;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// Each side is timed this many times and its median taken: one run of a
// 10 ms copy is mostly noise from the rest of the machine, and the read
// beside the open, a millisecond, the more so.
constexpr int kRounds = 11;

// What showing every page does to its text: the waiting changes composed,
// then every box drawn that has no valid lines composed from its chain.
void ComposeAsShown() {
    ReflowChangedText(0);
    DocumentRecord* d = CurrentDocument;
    for (std::int32_t s = d->settings.masterSpreadCount; s < GetHandleSize(d->spreadList) / 4; s++) {
        SpreadRecord* spread = SpreadAt(DerefHandleAs<ItemRef>(d->spreadList)[s]);
        for (ItemRecord* item = ItemAt(spread->next); item; item = ItemAt(item->next))
            if (TextBoxRecord* box = AsTextBox(item);
                box && (box->recomposeState != kStateComposed || !(box->compositionFlags & kLinesValid)))
                ComposeTextChain(box, 0, kNoChangeEnd, false, false);
    }
}

// The text boxes of the current document still waiting for composition.
std::int32_t BoxesNeedingComposition() {
    std::int32_t waiting = 0;
    DocumentRecord* d = CurrentDocument;
    for (std::int32_t s = d->settings.masterSpreadCount; s < GetHandleSize(d->spreadList) / 4; s++) {
        SpreadRecord* spread = SpreadAt(DerefHandleAs<ItemRef>(d->spreadList)[s]);
        for (ItemRecord* item = ItemAt(spread->next); item; item = ItemAt(item->next))
            if (const TextBoxRecord* box = AsTextBox(item); box && box->recomposeState != kStateComposed) waiting++;
    }
    return waiting;
}

std::int64_t LinesComposed = 0;
std::int32_t CountingComposer(TextBoxRecord* box, std::int32_t offset, CompositionState* state, LineBuffers* buffers) {
    LinesComposed++;
    return ComposeLine(box, offset, state, buffers);
}

void CloseOpenedDocument(std::int16_t source) {
    DocumentRecord* opened = CurrentDocument;
    const std::int16_t file = static_cast<std::int16_t>(opened->documentFileRef);
    const std::int16_t slot = CurrentDocumentSlot;
    DisposeDocument(opened);
    CloseFileReference(file);
    ReleaseDocumentBlockState(slot);
    SetCurrentDocument(source);
}

// One folder for the whole run (the scratch files live there too), so that
// two runs at once do not write over each other's files.
const std::string& RunFolder() {
    static const std::string folder = [] {
        std::string made = bench::MakeRunFolder("vennar-bench-documents");
        if (made.empty()) return made;
        InitDocumentTable();
        CreateScratchFiles();
        return made;
    }();
    return folder;
}

void OpenAndSave(benchmark::State& state, bool composed) {
    const std::string& folder = RunFolder();
    if (folder.empty()) {
        state.SkipWithError("no folder for the documents");
        return;
    }
    const std::int16_t source = MakeDocument();
    if (composed) {
        ComposeAsShown();
        if (BoxesNeedingComposition() != 0) {
            state.SkipWithError("the document is not composed");
            return;
        }
    }
    const std::string path = folder + (composed ? "/bench.zvd" : "/bench-uncomposed.zvd");
    const std::string copy = folder + "/copy.zvd";
    if (composed) {
        // The file holds no box that needs composing: opening it composes no line.
        DeleteFileByName(0, kRootDirectoryId, path.c_str());
        if (WriteDocumentToPath(source, path, false, false) != 0) {
            state.SkipWithError("the document was not written");
            return;
        }
        LinesComposed = 0;
        SetLineComposer(&CountingComposer);
        const std::int16_t error = DocumentOpen(path.c_str(), 0, 0, MakeFourCharCode("ZVD\0"));
        SetLineComposer(nullptr);
        if (error != 0) {
            state.SkipWithError("not read");
            return;
        }
        const std::int32_t waiting = BoxesNeedingComposition();
        CloseOpenedDocument(source);
        if (LinesComposed != 0 || waiting != 0) {
            state.SkipWithError("opening the composed document composed its text again");
            return;
        }
    }
    std::vector<double> saves, catSaves, opens, catOpens;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; round++) {
            // Saving: the atomic save into a new file (written beside it,
            // flushed, renamed into place, its folder flushed), then sync.
            DeleteFileByName(0, kRootDirectoryId, path.c_str());
            auto start = std::chrono::steady_clock::now();
            if (WriteDocumentToPath(source, path, false, false) != 0) {
                state.SkipWithError("the document was not written");
                break;
            }
            ::sync();
            saves.push_back(Seconds(start));
            catSaves.push_back(TimeCatToNewFileAndSync(path, copy));
            // Opening, beside reading the file as cat does.
            start = std::chrono::steady_clock::now();
            if (DocumentOpen(path.c_str(), 0, 0, MakeFourCharCode("ZVD\0")) != 0) {
                state.SkipWithError("not read");
                break;
            }
            opens.push_back(Seconds(start));
            catOpens.push_back(TimeCatToNowhere(path));
            CloseOpenedDocument(source);
        }
    }
    const double open = Median(opens), catOpen = Median(catOpens);
    const double save = Median(saves), catSave = Median(catSaves);
    state.counters["open_ms"] = open * 1000;
    state.counters["cat_ms"] = catOpen * 1000;
    state.counters["save_ms"] = save * 1000;
    state.counters["cat_sync_ms"] = catSave * 1000;
    state.counters["open_vs_cat"] = catOpen > 0 ? open / catOpen : 0;
    state.counters["save_vs_cat_sync"] = catSave > 0 ? save / catSave : 0;
    ::unlink(path.c_str());
    ::unlink(copy.c_str());
}

// The document as a user's file holds it: held to the targets.
void BM_OpenAndSaveAThousandPages(benchmark::State& state) { OpenAndSave(state, true); }
BENCHMARK(BM_OpenAndSaveAThousandPages)->Iterations(1)->Unit(benchmark::kMillisecond);

// Never composed, every box stored as needing composition, which the open
// composes: held to the same targets.
void BM_OpenAndSaveAThousandPages_Uncomposed(benchmark::State& state) { OpenAndSave(state, false); }
BENCHMARK(BM_OpenAndSaveAThousandPages_Uncomposed)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
