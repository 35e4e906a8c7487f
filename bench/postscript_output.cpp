// PostScript output against the interpreter that reads it.
//
// Every Ghostscript time here is net of the interpreter's own start: the
// median time of reading an empty job, measured before the timing, is taken
// off each reading.
// Text runs: 300 pages of text runs are read by Ghostscript (nullpage)
// beside the same text written one string per line, in the same font with
// every glyph at the same place; the ratio of the two net reading times
// should stay at most 1.2. Two figures: runs at their natural widths in
// the plain show form ("M"), beside the reference's show; and runs in the
// width form ("d": fitted in the interpreter to the natural width
// composition gave them, with a 2 pt space extra), beside a reference that
// fits each line the same way in-line (stringwidth, the difference over
// the gaps, awidthshow with the same 2 pt after each space). The width
// form also gives ratio_to_placed, against the same glyphs placed with the
// fit worked out beforehand: what the measuring costs. The ratio is taken
// over the summed times of every iteration, and the median of the
// iterations' own ratios is given beside it.
// Items: writing a page of 5,000 boxes through the drawing procedures
// beside Ghostscript reading that page (net); the ratio should stay at most
// 0.2.
// Pictures: a 10,000 x 8,000 RGB TIFF printed from its file at full
// resolution, in ASCII and in Binary data, beside tiff2ps writing the same
// file as PostScript in the same run; ratio is tiff2ps's time over ours,
// which should be at least 1.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "colour/builtin_models.h"
#include "colour/colour_conversion.h"
#include "colour/colour_models.h"
#include "colour/print_settings.h"
#include "model/item.h"
#include "model/item_operations.h"
#include "pictures/clipboard_pictures.h"
#include "pictures/picture_box.h"
#include "pictures/picture_display.h"
#include "pictures/picture_file.h"
#include "pictures/picture_import.h"
#include "platform/graphics_port.h"
#include "platform/resource_manager.h"
#include "model/picture_fields.h"
#include "print/picture_output.h"
#include "print/postscript_drawing.h"
#include "print/postscript_job_header.h"
#include "print/postscript_stream.h"
#include "print/postscript_text.h"
#include "print/postscript_text_runs.h"
#include "print/print_records.h"
#include "shell/startup_tables.h"
#include "system/module/module.h"

namespace {

std::string gOut;
void Capture(std::int16_t, std::int16_t size, Handle data) {
    gOut.append(DerefHandleAs<const char>(data), static_cast<std::size_t>(size));
}

bool Prepare() {
    if (GetProgramResourceFile() == 0 && InitResourceManager(sys::GetProgramModulePath().c_str()) <= 0) return false;
    if (GetPsVocabularyTable() == kNoHandle) BuildPsVocabularyTable();
    if (GetPrintSettingsRecord() == kNoHandle) AllocatePrintRecords();
    std::memset(DerefHandle(GetPrintSettingsRecord()), 0, kPrintSettingsRecordSize);
    auto* settings = DerefHandleAs<std::uint8_t>(GetPrintSettingsRecord());
    const std::uint32_t portrait = 1u << 31;
    std::memcpy(settings + kPsOutputFlagsOffset, &portrait, 4);
    const Fixed scale = 0x10000;
    std::memcpy(settings + 48, &scale, 4);
    const std::int16_t paper[4] = {0, 0, 612, 792};
    std::memcpy(settings + 560, paper, sizeof paper);
    SetPsStreamError(0);
    SavedStandardProcs().comment = Capture;
    FreePsBuffers();
    return AllocatePsBuffer();
}

std::string Header() {
    gOut.clear();
    PsJobHeader(kPsHeaderDriverBlock, 0, 0);
    PsJobHeader(kPsHeaderProlog | kPsHeaderSetup, 0, 0);
    FinishPsOutput();
    return gOut;
}

// Seconds Ghostscript takes to read the job. With VENNAR_KEEP_PS set, the
// job is left in /tmp under its name, to be read again by hand.
double Read(const std::string& job, const char* name = "job") {
    const bool keep = std::getenv("VENNAR_KEEP_PS");
    const std::string path = "/tmp/vennar_bench_" + (keep ? std::string(name) : std::to_string(getpid())) + ".ps";
    std::ofstream(path, std::ios::binary) << job;
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=nullpage " + path + " > /dev/null 2>&1").c_str());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!keep) std::remove(path.c_str());
    return status == 0 ? seconds : -1;
}

// Seconds Ghostscript takes to start and stop with nothing to read: the
// median of a few runs, or -1.
double StartSeconds() {
    std::vector<double> runs;
    for (int i = 0; i < 5; ++i) {
        const double seconds = Read("%!PS\n");
        if (seconds < 0) return -1;
        runs.push_back(seconds);
    }
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

const char* kWords[] = {"Vennar", "prints", "pages", "of", "text", "runs", "in", "columns", "and", "boxes"};

enum TextRunForm { kPlainForm, kWidthForm };

// The line of text on a page: eight words, seven spaces.
std::string LineText(int page, int line) {
    std::string text;
    for (int w = 0; w < 8; ++w) text += std::string(kWords[(line + w * 3 + page) % 10]) + (w < 7 ? " " : "");
    return text;
}

// The runs print in Courier (font number 0 of a job with no document
// fonts), whose glyphs are all 0.6 em wide: at 10 pt a run's natural width
// is 6 pt a character, known here exactly. A run of the width form is set
// 0.2 pt looser than its glyphs between each two characters (as kerning
// leaves it) and 2 pt more after each space.
constexpr double kAdvance = 6, kLoose = 0.2, kSpaceExtra = 2;

std::string Points(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

void TextRunsBesideOneStringPerLine(benchmark::State& state, TextRunForm form) {
    if (std::system("gs --version > /dev/null 2>&1") != 0 || !Prepare()) {
        state.SkipWithError("no Ghostscript or resources");
        return;
    }
    const std::string header = Header();
    // Both sides carry the same lines of text on 300 pages, in the same
    // font at the same positions.
    gOut.clear();
    ForgetPsFont();
    const Fixed spaceExtra = form == kWidthForm ? Fixed(kSpaceExtra * 65536) : 0;
    const Fixed loose = form == kWidthForm ? Fixed(kLoose * 65536) : 0;
    for (int page = 0; page < 300; ++page) {
        WritePsText((BuildProcSetName(false, false) + " begin\r\nvpbpg\r\n").c_str());
        BeginPsTextBox(nullptr);
        for (int line = 0; line < 60; ++line) {
            const std::string text = LineText(page, line);
            const std::int32_t count = std::int32_t(text.size());
            PsTextRun run;
            run.characters = text.c_str();
            run.count = count;
            run.startH = 36 << 16, run.baseline = (40 + 12 * line) << 16;
            run.penH = run.startH + count * Fixed(kAdvance * 65536) + (count - 1) * loose + 7 * spaceExtra;
            run.hSize = run.vSize = run.effectiveVSize = run.effectiveSize = 10 << 16;
            // Natural widths, as the run drawer marks them, shown plainly;
            // or fitted to the width with the space extra on the spaces.
            run.plainShowForms = form == kPlainForm;
            run.extraPerSpace = spaceExtra;
            WritePsTextRun(run);
        }
        EndPsTextBox();
        WritePsText("end\r\nshowpage\r\n");
        FinishPsOutput();
    }
    const std::string runs = header + gOut;
    if (runs.find(form == kWidthForm ? ")d" : ")M") == std::string::npos ||
        runs.find("/|_____WCourier") == std::string::npos) {
        state.SkipWithError("the runs are not in the form or font measured");
        return;
    }
    // The reference: one string per line. For the plain form it is shown;
    // for the width form the line is fitted to its natural width in the
    // interpreter, as the width form fits it (its width measured, the
    // difference spread over its gaps, the space extra after each space),
    // written out on the line with no procedures. A second reference places
    // the same glyphs with the fit worked out here, which no job can do
    // that must fit to the printer's own font: the difference between the
    // two is what measuring each run costs the interpreter.
    std::string fitted = "%!PS\n/Courier findfont [10 0 0 -10 0 0] makefont setfont\n", placed = fitted;
    for (int page = 0; page < 300; ++page) {
        fitted += "0 792 translate 1 -1 scale\n", placed += "0 792 translate 1 -1 scale\n";
        for (int line = 0; line < 60; ++line) {
            const std::string text = LineText(page, line);
            const std::size_t count = text.size();
            const std::string move = "36 " + std::to_string(40 + 12 * line) + " moveto ";
            if (form == kPlainForm) {
                fitted += move + "(" + text + ") show\n";
                continue;
            }
            const double natural = double(count) * kAdvance + double(count - 1) * kLoose;
            fitted += move + Points(kSpaceExtra) + " 0 32 (" + text + ") dup stringwidth pop " + Points(natural) +
                      " exch sub " + std::to_string(count - 1) + " div 0 3 -1 roll awidthshow\n";
            placed += move + Points(kSpaceExtra) + " 0 32 " + Points(kLoose) + " 0 (" + text + ") awidthshow\n";
        }
        fitted += "showpage\n", placed += "showpage\n";
    }
    const char* prefix = form == kWidthForm ? "width_" : "plain_";
    const double start = StartSeconds();
    double oursTotal = 0, referenceTotal = 0, placedTotal = 0;
    std::vector<double> ratios;
    bool failed = start < 0;
    for (auto _ : state) {
        const double ours = Read(runs, (prefix + std::string("runs")).c_str()) - start;
        const double reference = Read(fitted, (prefix + std::string("reference")).c_str()) - start;
        if (form == kWidthForm) {
            const double place = Read(placed, "width_placed") - start;
            failed = failed || place <= 0;
            placedTotal += place;
        }
        failed = failed || ours <= 0 || reference <= 0;
        oursTotal += ours, referenceTotal += reference;
        if (reference > 0) ratios.push_back(ours / reference);
        state.SetIterationTime(ours > 0 ? ours : 0);
    }
    if (failed || ratios.empty()) {
        state.SkipWithError("Ghostscript failed to read a job");
        return;
    }
    std::sort(ratios.begin(), ratios.end());
    const std::size_t n = ratios.size();
    state.counters["ratio"] = oursTotal / referenceTotal;
    state.counters["median_ratio"] = n % 2 ? ratios[n / 2] : (ratios[n / 2 - 1] + ratios[n / 2]) / 2;
    if (form == kWidthForm) state.counters["ratio_to_placed"] = oursTotal / placedTotal;
    state.counters["gs_start_ms"] = start * 1e3;
    state.counters["target"] = 1.2;
}
void BM_PlainTextRunsBesideOneStringPerLine(benchmark::State& state) {
    TextRunsBesideOneStringPerLine(state, kPlainForm);
}
void BM_WidthFormTextRunsBesideOneStringPerLine(benchmark::State& state) {
    TextRunsBesideOneStringPerLine(state, kWidthForm);
}
BENCHMARK(BM_PlainTextRunsBesideOneStringPerLine)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WidthFormTextRunsBesideOneStringPerLine)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_PageOf5000ItemsBesideReadingIt(benchmark::State& state) {
    if (std::system("gs --version > /dev/null 2>&1") != 0 || !Prepare()) {
        state.SkipWithError("no Ghostscript or resources");
        return;
    }
    const std::string header = Header();
    GraphicsPort port{};
    OpenGraphicsPort(&port);
    SetCurrentPort(&port);
    DrawingProcs procs;
    InitDrawingProcs(&procs);
    InstallPsDrawingProcs(&procs);
    const double gsStart = StartSeconds();
    double writing = 0, ratio = 0;
    for (auto _ : state) {
        gOut.clear();
        const auto start = std::chrono::steady_clock::now();
        WritePsText((BuildProcSetName(false, false) + " begin\r\nvpbpg\r\n").c_str());
        ResetPsDrawingState(&port);
        port.drawingProcs = &procs;
        for (int i = 0; i < 5000; ++i) {
            const std::int16_t h = std::int16_t(20 + (i % 70) * 8), v = std::int16_t(20 + (i / 70) * 10);
            const std::uint16_t grey = std::uint16_t((i % 5) * 0x3000);
            SetForeColorRGB(RGBColor{grey, grey, grey});
            const ShortRect box{h, v, std::int16_t(h + 7), std::int16_t(v + 9)};
            if (i % 3 == 0) FrameOval(box);
            else PaintShortRect(box);
        }
        port.drawingProcs = nullptr;
        WritePsText("end\r\nshowpage\r\n");
        FinishPsOutput();
        writing = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double reading = Read(header + gOut) - gsStart;
        ratio = reading > 0 && gsStart >= 0 ? writing / reading : -1;
        state.SetIterationTime(writing);
    }
    CloseGraphicsPort(&port);
    state.counters["ratio"] = ratio;
    state.counters["target"] = 0.2;
}
BENCHMARK(BM_PageOf5000ItemsBesideReadingIt)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// Bytes the picture benchmark writes are counted, not kept.
std::int64_t gCounted = 0;
void Count(std::int16_t, std::int16_t size, Handle) { gCounted += size; }

// A 10,000 x 8,000 RGB TIFF, uncompressed in strips of 16 rows, of a
// pattern that changes across and down; its path, or empty.
std::string LargeRgbTiff() {
    // Made once for the run and removed when it ends.
    static struct Kept {
        std::string path;
        ~Kept() {
            if (!path.empty()) std::remove(path.c_str());
        }
    } kept;
    std::string& path = kept.path;
    if (!path.empty()) return path;
    const std::string file = "/tmp/vennar_bench_large_" + std::to_string(getpid()) + ".tif";
    const std::uint32_t w = 10000, h = 8000, rowsPerStrip = 16;
    const std::uint32_t strips = h / rowsPerStrip;
    const std::uint32_t stripBytes = w * 3 * rowsPerStrip;
    std::vector<std::uint8_t> head;
    const auto put16 = [&](std::uint32_t v) { head.push_back(std::uint8_t(v)), head.push_back(std::uint8_t(v >> 8)); };
    const auto put32 = [&](std::uint32_t v) { put16(v & 0xFFFF), put16(v >> 16); };
    head = {'I', 'I', 42, 0};
    put32(8);
    const std::uint16_t entries = 11;
    put16(entries);
    const std::uint32_t after = 8 + 2 + entries * 12 + 4;
    const std::uint32_t bitsAt = after, resAt = after + 8, offsetsAt = after + 16, countsAt = offsetsAt + strips * 4;
    const std::uint32_t dataAt = countsAt + strips * 4;
    const auto entry = [&](std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value) {
        put16(tag), put16(type), put32(count), put32(value);
    };
    entry(256, 4, 1, w);
    entry(257, 4, 1, h);
    entry(258, 3, 3, bitsAt);
    entry(259, 3, 1, 1);
    entry(262, 3, 1, 2);
    entry(273, 4, strips, strips == 1 ? dataAt : offsetsAt);
    entry(277, 3, 1, 3);
    entry(278, 4, 1, rowsPerStrip);
    entry(279, 4, strips, strips == 1 ? stripBytes : countsAt);
    entry(282, 5, 1, resAt);
    entry(283, 5, 1, resAt);
    put32(0);
    put16(8), put16(8), put16(8), put16(0);
    put32(300), put32(1);
    for (std::uint32_t i = 0; i < strips; ++i) put32(dataAt + i * stripBytes);
    for (std::uint32_t i = 0; i < strips; ++i) put32(stripBytes);
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(head.data()), std::streamsize(head.size()));
    std::vector<std::uint8_t> strip(stripBytes);
    for (std::uint32_t s = 0; s < strips && out; ++s) {
        for (std::uint32_t y = 0; y < rowsPerStrip; ++y)
            for (std::uint32_t x = 0; x < w; ++x) {
                std::uint8_t* p = strip.data() + (std::size_t(y) * w + x) * 3;
                p[0] = std::uint8_t(x), p[1] = std::uint8_t(s * rowsPerStrip + y), p[2] = std::uint8_t((x + y) / 3);
            }
        out.write(reinterpret_cast<const char*>(strip.data()), std::streamsize(strip.size()));
    }
    if (!out) return {};
    path = file;
    return path;
}

// A picture box showing the whole TIFF in 100 x 80 pt, as placed.
PictureBoxRecord* LargeTiffBox(const std::string& path) {
    InstallPictureDisplay();
    auto* box = static_cast<PictureBoxRecord*>(AllocItemRecord(kItemPictureBox, true));
    if (!box) return nullptr;
    box->kind = kItemPictureBox;
    box->shape = kShapeRectangle;
    box->geometry.box = {IntToFixed(9), IntToFixed(9), IntToFixed(91), IntToFixed(111)};
    std::vector<std::uint8_t> dib(40 + 300 * 80, 0);
    const std::int32_t fields[] = {40, 100, 80};
    std::memcpy(dib.data(), fields, sizeof fields);
    const std::uint16_t planesBits[] = {1, 24};
    std::memcpy(dib.data() + 12, planesBits, sizeof planesBits);
    box->content = MakePictureDataFromPackedDib(dib.data(), dib.size());
    PictureFileRecordHead head{};
    head.fileType = kPictureTypeTiff;
    head.boundsBottom = IntToFixed(80);
    head.boundsRight = IntToFixed(100);
    box->pictureRecord = NewPictureFileRecord(head, path.c_str());
    ResetPictureFieldsForImport(box);
    // The file is 2400 x 1920 pt at its 300 dpi: a unit size of 1/24
    // shows all of it in the 100 x 80 pt preview.
    for (const int field : {picture_fields::kResolutionH, picture_fields::kResolutionV})
        SetPictureField(box, field, kFixedOne / 24);
    LoadPictureData(box, 0);
    box->pictureContentType = 5;
    box->flags |= 0x0001;
    return box;
}

void BM_LargeTiffBesideTiff2ps(benchmark::State& state) {
    const std::string path = std::system("tiff2ps -h > /dev/null 2>&1") >= 0 && Prepare() ? LargeRgbTiff() : "";
    if (path.empty() || std::system("which tiff2ps > /dev/null 2>&1") != 0) {
        state.SkipWithError("no tiff2ps, resources or room for the file");
        return;
    }
    const bool binary = state.range(0) != 0;
    auto* settings = DerefHandleAs<std::uint8_t>(GetPrintSettingsRecord());
    const std::uint32_t flags = (1u << 31) | (1u << 22) | kJobFullResolutionTiff | (binary ? 1u << kPsDataFormatShift : 0);
    std::memcpy(settings + kPsOutputFlagsOffset, &flags, 4);
    SavedStandardProcs().comment = Count;
    GraphicsPort port{};
    OpenGraphicsPort(&port);
    SetCurrentPort(&port);
    if (!IsColorModelRegistered(kModelGray)) {
        LoadColorCurves();
        InitColorModelRegistry();
    }
    PictureBoxRecord* box = LargeTiffBox(path);
    double ours = 0, theirs = 0;
    std::int64_t bytes = 0;
    for (auto _ : state) {
        gCounted = 0;
        auto start = std::chrono::steady_clock::now();
        const std::int16_t result = box ? WriteRasterPictureFromFile(box) : 1;
        FinishPsOutput();
        ours = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        bytes = gCounted;
        if (result != 0) {
            state.SkipWithError(("the picture was not printed from its file: " + std::to_string(result)).c_str());
            break;
        }
        start = std::chrono::steady_clock::now();
        std::system(("tiff2ps -a '" + path + "' > /dev/null 2>&1").c_str());
        theirs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(ours);
    }
    if (box) DisposeItem(box, false);
    CloseGraphicsPort(&port);
    SavedStandardProcs().comment = Capture;
    state.counters["bytes"] = double(bytes);
    state.counters["tiff2ps_seconds"] = theirs;
    state.counters["ratio"] = ours > 0 ? theirs / ours : -1;
    state.counters["target"] = 1;
}
BENCHMARK(BM_LargeTiffBesideTiff2ps)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

