// Document files: a generated 1000-page document (per page two linked text
// boxes of 300 words each, a picture box, a line and a group) opened beside
// `cat` of its file, and saved (the whole atomic save) to a new file plus
// `sync` beside `cat` to a new file plus `sync`. The ratios are reported as counters; the targets are
// at most 100 for opening and at most 10 for saving.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "files/document/document_file.h"
#include "files/document_saving.h"
#include "model/document.h"
#include "model/item_list.h"
#include "model/new_document.h"
#include "platform/file_manager.h"
#include "shell/model_services_shell.h"
#include "text/model_services_text.h"
#include "text/scratch_file.h"
#include "text/story.h"
#include "text/text_pages.h"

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

double TimeCommand(const std::string& command) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) return 0;
    return Seconds(start);
}

void BM_OpenAndSaveAThousandPages(benchmark::State& state) {
    const std::string folder = std::filesystem::temp_directory_path() / "vennar-bench-documents";
    std::filesystem::create_directories(folder);
    setenv("TMPDIR", folder.c_str(), 1);
    InitDocumentTable();
    CreateScratchFiles();
    const std::int16_t source = MakeDocument();
    const std::string path = folder + "/bench.zvd";
    const std::string copy = folder + "/copy.zvd";
    double openRatio = 0, saveRatio = 0;
    for (auto _ : state) {
        // Saving: the atomic save into a new file (written beside it,
        // flushed, renamed into place, its folder flushed), then sync.
        DeleteFileByName(0, kRootDirectoryId, path.c_str());
        auto start = std::chrono::steady_clock::now();
        if (WriteDocumentToPath(source, path, false, false) != 0) state.SkipWithError("the document was not written");
        std::system("sync");
        const double save = Seconds(start);
        const double catSave = TimeCommand("cat '" + path + "' > '" + copy + "' && sync");
        // Opening, beside reading the file with cat.
        start = std::chrono::steady_clock::now();
        if (DocumentOpen(path.c_str(), 0, 0, MakeFourCharCode("ZVD\0")) != 0) state.SkipWithError("not read");
        const double open = Seconds(start);
        const double catOpen = TimeCommand("cat '" + path + "' > /dev/null");
        DocumentRecord* opened = CurrentDocument;
        const std::int16_t file = static_cast<std::int16_t>(opened->documentFileRef);
        const std::int16_t slot = CurrentDocumentSlot;
        DisposeDocument(opened);
        CloseFileReference(file);
        ReleaseDocumentBlockState(slot);
        SetCurrentDocument(source);
        openRatio = catOpen > 0 ? open / catOpen : 0;
        saveRatio = catSave > 0 ? save / catSave : 0;
    }
    state.counters["open_vs_cat"] = openRatio;
    state.counters["save_vs_cat_sync"] = saveRatio;
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_OpenAndSaveAThousandPages)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
