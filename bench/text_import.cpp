// Get Text of a 300,000-word RTF file: the RTF reader's text, character
// formats, paragraphs and style numbers into a story of a document, beside
// `unrtf --text` over the same file in the same run when unrtf is
// installed (ratio = unrtf's time / ours).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "colour/builtin_models.h"
#include "colour/colour_models.h"
#include "files/text/get_text.h"
#include "files/text/rtf_reader.h"
#include "model/document.h"
#include "model/item.h"
#include "model/item_list.h"
#include "model/new_document.h"
#include "model/preference_records.h"
#include "model/scratch_file.h"
#include "model/spread.h"
#include "platform/font_table.h"
#include "platform/resource_manager.h"
#include "system/module/module.h"
#include "text/story.h"
#include "ui/alert_answers.h"
#include "ui/filter_registry.h"

namespace {

constexpr int kWords = 300000;

std::int16_t AnswerOk(const AlertQuestion&) { return 1; }

std::string TripRtf() {
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0\\froman Liberation Serif;}{\\f1\\fswiss Liberation Sans;}}"
                      "{\\colortbl;\\red255\\green0\\blue0;}{\\stylesheet{\\s1\\fs24 Body;}}\\pard\\s1\\f0\\fs24 ";
    static const char* kWordList[] = {"the", "coast", "road", "ran", "north", "past", "caf\\'e9s", "and", "cliffs"};
    for (int i = 0; i < kWords; ++i) {
        if (i % 97 == 0) rtf += "{\\b ";
        rtf += kWordList[i % 9];
        if (i % 97 == 0) rtf += "}";
        rtf += (i % 60 == 59) ? "\\par\r\n" : " ";
        if (i % 211 == 0) rtf += "{\\cf1\\i red} ";
    }
    return rtf + "}";
}

void BM_GetTextOfAnRtfFile(benchmark::State& state) {
    InitResourceManager(sys::GetProgramModulePath().c_str());
    LoadApplicationPreferences();
    SetAlertAnswerHook(&AnswerOk);
    InitColorModelRegistry();
    RegisterColorModels();
    BuildFontTable(0, false, "Liberation Sans");
    ResetFilterLists("ASCII Text;TXT;txt", "Rich Text Format;RTF;rtf");
    InitDocumentTable();
    CreateScratchFiles();
    const Fixed margins[4] = {36 << 16, 36 << 16, 36 << 16, 36 << 16};
    MasterGuidesMode = true;
    const std::int16_t slot = ApplyDocumentSetup(true, nullptr, 792 << 16, 612 << 16, margins, false, 1, 12 << 16, false, 1);
    MasterGuidesMode = false;
    CurrentDocument = GetDocumentRecord(slot);
    CurrentDocumentSlot = slot;
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "vennar-bench-trip.rtf";
    std::ofstream(path, std::ios::binary) << TripRtf();
    const bool haveUnrtf = std::system("command -v unrtf >/dev/null 2>&1") == 0;
    for (auto _ : state) {
        ItemRecord* item = AllocItemRecord(kItemTextBox, true);
        item->kind = kItemTextBox;
        item->shape = kShapeRectangle;
        item->geometry.box = {72 << 16, 72 << 16, 700 << 16, 540 << 16};
        RelinkItemAfter(item, GetSpreadByIndex(1));
        TextBoxRecord* box = AsTextBox(item);
        box->content = NewStory(slot);
        CurrentItem = box;
        CurrentTextBox = box;
        const auto start = std::chrono::steady_clock::now();
        const std::int16_t result = ImportTextIntoBox(path.c_str(), kTextFlagNoProgress | kTextFlagNoMissingFonts);
        const auto ours = std::chrono::steady_clock::now();
        double theirs = 0;
        if (haveUnrtf) {
            const auto before = std::chrono::steady_clock::now();
            const std::string command = "unrtf --text '" + path.string() + "' >/dev/null 2>&1";
            if (std::system(command.c_str()) != 0) state.SkipWithError("unrtf failed");
            theirs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before).count();
        }
        const double mine = std::chrono::duration<double, std::milli>(ours - start).count();
        state.counters["ms_ours"] = mine;
        state.counters["characters"] = DerefStory(box->content)->length;
        if (haveUnrtf) {
            state.counters["ms_unrtf"] = theirs;
            state.counters["ratio"] = theirs / mine;
        }
        if (result != 0) state.SkipWithError("Get Text failed");
        CurrentItem = nullptr;
        CurrentTextBox = nullptr;
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_GetTextOfAnRtfFile)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
