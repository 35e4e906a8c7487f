// Raster printing beside Ghostscript: an A4 page of text and pictures
// printed to the Raster File printer at 600 dpi (the whole job: the page
// drawn into the printer's bitmap and written as a PNG file), and the same
// page printed as PostScript and rendered by Ghostscript at 600 dpi (png16m,
// one rendering thread), in the same run. Wall-clock times, the median of a
// few rounds; ratio is Ghostscript's time over the raster printer's (target
// at least 1).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_program.h"
#include "colour/print_settings.h"
#include "model/document.h"
#include "model/group.h"
#include "model/item.h"
#include "model/item_caches.h"
#include "model/item_list.h"
#include "model/scratch_file.h"
#include "model/spread.h"
#include "pictures/get_picture.h"
#include "platform/printer_access.h"
#include "print/page_output.h"
#include "print/postscript_vocabulary.h"
#include "print/print_job.h"
#include "print/print_records.h"
#include "shell/main_initialisation.h"
#include "shell/resource_tables.h"
#include "system/print/print.h"
#include "text/story.h"
#include "text/text_chain.h"
#include "ui/alert_answers.h"

namespace {

namespace fs = std::filesystem;

std::int16_t AnswerFirstButton(const AlertQuestion&) { return 1; }

double Seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

ItemRecord* AddItemAt(std::uint8_t kind, int left, int top, int width, int height) {
    SpreadRecord* spread = GetSpreadByIndex(1);
    const FixedRect page = GetPageEntry(spread, 0)->rect;
    ItemRecord* item = AllocItemRecord(kind, true);
    item->kind = kind;
    item->shape = kShapeRectangle;
    const Fixed l = page.left + bench::Pt(1 + left), t = page.top + bench::Pt(1 + top);
    SetItemBoxRect(item, {t, l, t + bench::Pt(height), l + bench::Pt(width)}, false);
    item->itemNumber = ++CurrentDocument->settings.itemCounter;
    RelinkItemAfter(item, spread);
    return item;
}

// Two columns of text and four pictures on the page.
bool FillPage(const std::string& folder) {
    std::string words;
    for (int i = 0; i < 120; ++i) words += "The quick brown fox jumps over the lazy dog. ";
    for (int column = 0; column < 2; ++column) {
        ItemRecord* text = AddItemAt(kItemTextBox, 36 + column * 270, 36, 250, 380);
        if (CreateBoxStory(AsTextBox(text), 0) != 0) return false;
        if (InsertStoryBytes(GetBoxStory(text), 0, words.data(), std::int32_t(words.size())) != 0) return false;
    }
    const std::string tiff = folder + "/photo.tif";
    const std::string make = "convert -size 600x450 plasma:fractal -seed 7 -depth 8 -density 300 -units PixelsPerInch "
                             "-compress None '" + tiff + "' 2>/dev/null";
    if (std::system(make.c_str()) != 0) return false;
    for (int i = 0; i < 4; ++i) {
        ItemRecord* picture = AddItemAt(kItemPictureBox, 36 + (i % 2) * 270, 440 + (i / 2) * 170, 144, 108);
        ItemRecord* before = CurrentItem;
        SetCurrentItem(picture);
        const bool placed = GetPictureCommand(tiff.c_str()) == 0;
        SetCurrentItem(before);
        if (!placed) return false;
    }
    return true;
}

void UsePrinter(const char* name, const char* driver) {
    const Handle record = CurrentDocument->printHandle;
    if (GetHandleSize(record) < kPrintRecordFixedSize) SetPrintRecordDefaults(record);
    SetRecordPrinterNames(record, name, driver, sys::kFilePrinterPort);
    ValidatePrintRecord(record);
    sys::DeviceMode mode{};
    GetRecordDevMode(record, &mode);
    mode.fields |= sys::kDeviceModePrintQuality | sys::kDeviceModeYResolution | sys::kDeviceModeColor |
                   sys::kDeviceModePaperSize;
    mode.printQuality = mode.yResolution = 600;
    mode.color = sys::kColorColor;
    mode.paperSize = sys::kPaperA4;
    SetRecordDevMode(record, &mode);
}

void Clear(const std::string& folder) {
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored)) fs::remove_all(entry.path(), ignored);
}

std::vector<fs::path> Files(const std::string& folder, const std::string& extension) {
    std::vector<fs::path> files;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored))
        if (entry.path().extension() == extension) files.push_back(entry.path());
    return files;
}

void BM_RasterPrintingBesideGhostscript(benchmark::State& state) {
    const std::string folder = bench::MakeRunFolder("vennar-raster-print");
    if (folder.empty() || !sys::SelectDisplay("headless")) {
        state.SkipWithError("no run folder or display");
        return;
    }
    if (std::system("gs --version > /dev/null 2>&1") != 0) {
        state.SkipWithError("no Ghostscript");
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
    InitColorModelRegistry();
    LoadColorCurves();
    GetDefaultColorList();
    InitDocumentTable();
    if (!BuildFontTable(0, false, "Liberation Serif") || CreateScratchFiles() != 0) {
        state.SkipWithError("no fonts or scratch files");
        return;
    }
    const std::string printed = folder + "/printed";
    fs::create_directories(printed);
    sys::SetFilePrinterFolder(printed);
    SetAlertAnswerHook(&AnswerFirstButton);
    AllocatePrintRecords();
    InstallPageOutput();
    if (GetPsVocabularyTable() == kNoHandle) BuildPsVocabularyTable();
    const Fixed margins[4] = {bench::Pt(36), bench::Pt(36), bench::Pt(36), bench::Pt(36)};
    if (ApplyDocumentSetup(true, nullptr, bench::Pt(842), bench::Pt(595), margins, false, 1, bench::Pt(12), false, 1) < 0 ||
        !FillPage(folder)) {
        state.SkipWithError("the page could not be made");
        return;
    }
    DerefHandleAs<PrintSettingsRecord>(CurrentDocument->printSettings)->blockFlags |= kBlockCompositeColour;

    std::vector<double> raster, ghostscript;
    for (auto _ : state) {
        for (int round = 0; round < 3; ++round) {
            Clear(printed);
            UsePrinter(sys::kRasterFilePrinterName, sys::kRasterFilePrinterDriver);
            InitPrintState();
            const double start = Seconds();
            RunPrintCommand(kPrintAtOnce, kNoHandle, nullptr);
            raster.push_back(Seconds() - start);
            if (Files(printed, ".png").size() != 1) {
                state.SkipWithError("the raster printer wrote no page");
                return;
            }
            Clear(printed);
            UsePrinter(sys::kFilePrinterName, sys::kFilePrinterDriver);
            InitPrintState();
            RunPrintCommand(kPrintAtOnce, kNoHandle, nullptr);
            const std::vector<fs::path> jobs = Files(printed, ".ps");
            if (jobs.size() != 1) {
                state.SkipWithError("the PostScript job was not written");
                return;
            }
            const std::string command = "gs -q -dSAFER -dNOPAUSE -dBATCH -dNumRenderingThreads=1 -sDEVICE=png16m -r600 "
                                        "-sOutputFile='" + printed + "/gs.png' '" + jobs[0].string() + "' > '" + printed + "/../gs.log' 2>&1";
            const double gsStart = Seconds();
            if (std::system(command.c_str()) != 0) {
                std::fprintf(stderr, "%s\n", command.c_str());
                std::system(("cat '" + folder + "/gs.log' >&2").c_str());
                state.SkipWithError("Ghostscript failed");
                return;
            }
            ghostscript.push_back(Seconds() - gsStart);
        }
    }
    const double r = bench::Median(raster), g = bench::Median(ghostscript);
    state.counters["raster_s"] = r;
    state.counters["ghostscript_s"] = g;
    state.counters["ratio"] = r > 0 ? g / r : 0;
}
BENCHMARK(BM_RasterPrintingBesideGhostscript)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
