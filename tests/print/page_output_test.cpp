// Page output over plates and tiles on the file printer, with the marks and
// the label, read back by Ghostscript.
#include "colour/colour_helpers.h"
#include "colour/colour_list.h"
#include "colour/default_colours.h"
#include "colour/item_trap.h"
#include "colour/print_settings.h"
#include "print/page_output.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "model/item_caches.h"
#include "model/preference_records.h"
#include "pictures/eps_export.h"
#include "model/spread.h"
#include "platform/printer_access.h"
#include "print/item_drawing.h"
#include "print/postscript_framing.h"
#include "print/print_document.h"
#include "print/print_job.h"
#include "print/printer_marks.h"
#include "system/display/display.h"
#include "system/print/print.h"
#include "system/window/window.h"
#include "tests/callback_subscriber.h"
#include "tests/model/model_fixture.h"
#include "tests/print/dsc_checker.h"
#include "tests/print/ps_drawing_port.h"
#include "tests/print/ps_job_fixture.h"
#include "tests/text_dumps.h"

namespace {

constexpr std::uint32_t kSeparations = 1u << 1;
constexpr std::uint32_t kRegistrationCentered = 1u << 9;
constexpr std::uint32_t kTilingAutomatic = 2u << 11;

std::vector<std::int16_t> gPlatesHeard;
std::vector<std::int16_t> gInkPlates;  // the colour helpers' plate as each page's items begin
std::int16_t gStopAtPlate = 0;
std::int16_t gStopWith = -1;  // the plate a module answers to stop
std::string gLabelReplacement;
bool gReplaceLabel = false;

// The colour layer's answers for the two colours marks use: White takes no
// ink, Registration every ink in full.
bool DescribeColour(std::int16_t id, PsColorInfo* info) {
    info->registration = id == 8;
    return true;
}
bool ConvertColour(std::int16_t id, Fixed, std::uint32_t, std::int16_t, std::uint16_t components[4], FourCharCode* model) {
    for (int i = 0; i < 4; ++i) components[i] = id == 8 ? 0xFFFF : 0;
    *model = MakeFourCharCode("ZCMK");
    return true;
}

// The file printer's pass-through, captured: what the print port's comment
// procedure hands the printer.
int CaptureEscape(sys::DeviceContext, int escape, int count, const void* data) {
    const char* bytes = static_cast<const char*>(data);
    if (escape == 4115 && count >= 2) psjob::gSent.append(bytes + 2, std::size_t(count - 2));
    if (escape == 37) psjob::gSent.append(bytes + 2, std::size_t(count));
    return count;
}

class PageOutput : public psjob::PsJobOn<ModelTest> {
protected:
    void SetUp() override {
        psjob::PsJobOn<ModelTest>::SetUp();
        ASSERT_TRUE(sys::SelectDisplay("headless"));
        sys::ResetWindowSystem();
        folder_ = std::filesystem::path(VENNAR_TEST_OUTPUT_DIR) / ("page_output_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_);
        sys::SetFilePrinterFolder(folder_.string());
        GetPrintDocumentState() = PrintDocumentState{};
        GetPrintDocumentState().printer =
            sys::CreatePrinterContext(sys::kFilePrinterName, sys::kFilePrinterDriver, sys::kFilePrinterPort, nullptr, false);
        ASSERT_NE(GetPrintDocumentState().printer, 0u);
        if (!GetApplicationPreferences()) {
            ASSERT_TRUE(LoadApplicationPreferences());
        }
        const std::int16_t paper[4] = {0, 0, 612, 792};
        std::memcpy(Settings() + 560, paper, sizeof paper);
        Store<std::uint32_t>(504, 1u << 4);  // a PostScript printer
        SetPsColorHooks({DescribeColour, ConvertColour, nullptr});
        previousEscape_ = SetPrinterEscapeProc(CaptureEscape);
        gPlatesHeard.clear();
        gStopAtPlate = 0;
        gStopWith = -1;
        gReplaceLabel = false;
        CurrentPrintPlate() = kPlateBeforeFirst;
    }
    void TearDown() override {
        test_callbacks::StopHost();
        FreeTrapCaches();
        SetPsColorHooks({});
        SetPrinterEscapeProc(previousEscape_);
        sys::DeletePrinterContext(GetPrintDocumentState().printer);
        GetPrintDocumentState() = PrintDocumentState{};
        SetPrintError(0);
        SetPsStreamError(0);
        PrintDeviceKind() = kDeviceScreen;
        // Whatever the file printer delivered is structured as spoolers read it.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_))
            if (entry.path().extension() == ".ps") {
                std::ifstream in(entry.path(), std::ios::binary);
                const std::string job((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                const dsc::Report report = dsc::Check(job);
                EXPECT_TRUE(report.Ok()) << entry.path() << ":\n" << report.Text();
            }
        std::filesystem::remove_all(folder_);
        sys::ResetWindowSystem();
        psjob::PsJobOn<ModelTest>::TearDown();
    }

    void Document(std::int32_t width, std::int32_t height) { ASSERT_GE(NewDocument(false, false, nullptr, Pt(width), Pt(height)), 0); }

    // The page's plate usage: flags and the spot plates, each an index into
    // the job's plate colour ids.
    void SetUsage(std::uint32_t flags, const std::vector<std::int16_t>& spotColours,
                  const std::vector<std::int16_t>& skipped = {}, FourCharCode model = MakeFourCharCode("ZCMK")) {
        const std::int32_t n = std::int32_t(spotColours.size());
        const Handle usage = AllocateHandle(kPlateUsageHeaderSize + 4 * n);
        std::uint32_t header[5] = {flags, 0, 0, std::uint32_t(n), 0};
        std::memcpy(DerefHandle(usage), header, sizeof header);
        const Handle ids = AllocateHandle(std::max<std::int32_t>(2 * n, 2));
        for (std::int32_t i = 0; i < n; ++i) {
            const std::uint32_t index = std::uint32_t(i);
            std::memcpy(DerefHandleAs<std::uint8_t>(usage) + kPlateUsageHeaderSize + 4 * i, &index, 4);
            std::memcpy(DerefHandleAs<std::uint8_t>(ids) + 2 * i, &spotColours[std::size_t(i)], 2);
        }
        FindPageEntry(1, false)->reserved2 = flags == 0xFFFFFFFF ? kNoHandle : usage;
        Store<Handle>(492, ids);
        // The job's plate records of the spot colours: print state 0 prints.
        const Handle plates = AllocateHandle(4 + 20 * n);
        std::memset(DerefHandle(plates), 0, std::size_t(4 + 20 * n));
        std::memcpy(DerefHandle(plates), &n, 4);
        for (std::int32_t i = 0; i < n; ++i) {
            std::uint8_t* record = DerefHandleAs<std::uint8_t>(plates) + 4 + 20 * i;
            std::memcpy(record, &spotColours[std::size_t(i)], 2);
            record[4] = std::find(skipped.begin(), skipped.end(), spotColours[std::size_t(i)]) != skipped.end() ? 1 : 0;
        }
        Store<Handle>(472, plates);
        std::memcpy(DerefHandleAs<std::uint8_t>(GetEpsJobRecord()) + 772, &model, 4);
    }

    // Prints page 1 as the job loop does and answers what the file printer
    // received.
    std::string PrintFirstPage(PrintPageGeometry* g, std::int16_t last = 1, std::int16_t* next = nullptr) {
        PrintDeviceKind() = kDevicePostScript;
        EXPECT_EQ(BeginPsJob(0), 0);
        GraphicsPort port{};
        EXPECT_NE(OpenPrintDocument(nullptr, &port), nullptr);
        ComputePrintPageGeometry(g, 1);
        std::uint8_t first = 1;
        std::int16_t page = 1;
        CellLayout layout{};
        ComputeThumbnailLayout(1, last, &layout);
        PrintPage(&first, &page, last, &layout, g);
        if (next) *next = page;
        FinishPsOutput();
        ClosePrintDocument(&port);
        EndPsJob();
        PrintDeviceKind() = kDeviceScreen;
        const std::string job = Take();
        return job;
    }
    static std::size_t Count(const std::string& text, const std::string& what) {
        std::size_t n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
    static void HearPlates() {
        gInkPlates.clear();
        test_callbacks::Listen({67, 199}, [](std::int16_t id, void* record) {
            if (id == 199) {
                gInkPlates.push_back(GetColorPrintState().plate);
                return;
            }
            struct Record {
                std::uint32_t header[2];
                std::int16_t* plate;
            };
            std::int16_t* plate = static_cast<Record*>(record)->plate;
            gPlatesHeard.push_back(*plate);
            if (gStopAtPlate && *plate == gStopAtPlate) *plate = gStopWith;
        });
    }
    std::filesystem::path folder_;
    PrinterEscapeProc previousEscape_ = nullptr;
};

TEST_F(PageOutput, CompositeTilesPrintRowByRowWithoutAPlate) {
    Document(1000, 1700);
    Store<std::uint32_t>(8, kPortrait | kTilingAutomatic);
    HearPlates();
    PrintPageGeometry g;
    const std::string job = PrintFirstPage(&g);
    ASSERT_EQ(g.columns, 2);
    ASSERT_EQ(g.rows, 3);
    EXPECT_EQ(Count(job, "%%ZVKPageBegin: "), 6u);
    EXPECT_TRUE(gPlatesHeard.empty()) << "a composite job asks no module for plates";
    EXPECT_EQ(CurrentPrintPlate(), kPlateBeforeFirst);
    // Each tile names itself in its label, left to right within a row.
    std::size_t at = 0;
    for (const char* tile : {"\\(1,1\\)", "\\(2,1\\)", "\\(1,2\\)", "\\(2,2\\)", "\\(1,3\\)", "\\(2,3\\)"}) {
        at = job.find(tile, at);
        ASSERT_NE(at, std::string::npos) << tile;
    }
    psjob::ExpectRefereed(job, 612, 792);
}

TEST_F(PageOutput, SeparatedPagesPrintThePlatesTheyUse) {
    struct {
        const char* what;
        std::uint32_t flags;  // all bits: the page has no plate usage
        std::vector<std::int16_t> spots, skipped;
        std::int16_t stopAt;
        std::vector<std::int16_t> plates;  // as callback 67 heard them
        std::size_t pages;
        FourCharCode model = MakeFourCharCode("ZCMK");
        bool onHexachrome = false;  // the user's answer for CMYK pictures
        std::int16_t stopWith = -1;
    } cases[] = {
        {"spot colours only", 0, {12, 13}, {}, 0, {12, 13, std::int16_t(0x8000)}, 2},
        {"process and spot", 0x0F << 7, {12}, {}, 0, {5, 6, 7, 1, 12, std::int16_t(0x8000)}, 5},
        {"cyan and black", (1u << 7) | (1u << 10), {}, {}, 0, {5, 1, std::int16_t(0x8000)}, 2},
        {"a spot plate not to print", 0, {12, 13}, {12}, 0, {13, std::int16_t(0x8000)}, 1},
        {"a module stops at magenta", 0x0F << 7, {}, {}, 6, {5, 6}, 1},
        // The composite's "no plate" is negative too: no composite page follows.
        {"a module answers no plate at magenta", 0x0F << 7, {}, {}, 6, {5, 6}, 1, MakeFourCharCode("ZCMK"), false,
         std::int16_t(0xFFFC)},
        {"plates not collected", 0xFFFFFFFF, {12, 13}, {13}, 0, {5, 6, 7, 1, 12, std::int16_t(0x8000)}, 5},
        // CMYK pictures on a six-ink job: their own plates first, unless the
        // user put them on the six-ink plates.
        {"CMYK pictures, extra plates", 0x5, {12}, {}, 0, {5, 7, 12, std::int16_t(0x8000)}, 3, MakeFourCharCode("PnHx")},
        {"CMYK pictures on six inks", 0x5, {12}, {}, 0, {12, std::int16_t(0x8000)}, 1, MakeFourCharCode("PnHx"), true},
    };
    Document(400, 600);
    for (const auto& c : cases) {
        Store<std::uint32_t>(8, kPortrait | kSeparations);
        SetOutputFlags(kPortrait | kSeparations);
        SetUsage(c.flags, c.spots, c.skipped, c.model);
        Store<std::uint32_t>(400, c.onHexachrome ? 1u << 8 : 0u);
        HearPlates();
        gStopAtPlate = c.stopAt;
        gStopWith = c.stopWith;
        PrintPageGeometry g;
        const std::string job = PrintFirstPage(&g);
        EXPECT_EQ(gPlatesHeard, c.plates) << c.what;
        // Each plate's items were drawn with the colour helpers on that plate.
        std::vector<std::int16_t> drawn(c.plates.begin(), c.plates.end());
        while (!drawn.empty() && (drawn.back() < 0 || drawn.back() == c.stopAt)) drawn.pop_back();
        EXPECT_EQ(gInkPlates, drawn) << c.what;
        EXPECT_EQ(GetColorPrintState().plate, -1) << c.what << ": the composite again after the page";
        gInkPlates.clear();
        EXPECT_EQ(Count(job, "%%ZVKPageBegin: "), c.pages) << c.what;
        test_callbacks::StopHost();
        gPlatesHeard.clear();
        ASSERT_TRUE(AllocatePsBuffer());
    }
}

TEST_F(PageOutput, MarksAndTilesLandWhereTheGeometrySays) {
    Document(400, 600);
    Store<std::uint32_t>(8, kPortrait | kRegistrationCentered);
    Store<std::uint32_t>(12, 1);  // Center
    PrintPageGeometry g;
    const std::string job = PrintFirstPage(&g);
    EXPECT_NE(job.find("regmarkdict begin"), std::string::npos);
    psjob::ExpectRefereed(job, 612, 792);
    const psjob::Rendered r = psjob::RunGhostscript(job, "pgmraw", 612, 792, "page_output_marks");
    ASSERT_EQ(r.status, 0) << r.messages;
    // For a person to look at.
    const std::string out = VENNAR_TEST_OUTPUT_DIR;
    std::system(("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=png16m -r72 -o " + out + "/page_output_marks.png " + out +
                 "/page_output_marks.ps > /dev/null 2>&1").c_str());
    // The page sits centred; crop marks stand out from its corners, on its
    // edges continued, and nothing is drawn on the empty page itself.
    const int left = 106, top = 96, right = left + 400, bottom = top + 600;
    const auto dark = [&r](int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (r.At(x + dx, y + dy) < 200) return true;
        return false;
    };
    EXPECT_TRUE(dark(left, top - 18)) << "top left, vertical";
    EXPECT_TRUE(dark(left - 18, top)) << "top left, horizontal";
    EXPECT_TRUE(dark(right, bottom + 18)) << "bottom right, vertical";
    EXPECT_TRUE(dark(right + 18, bottom)) << "bottom right, horizontal";
    EXPECT_FALSE(dark(left + 200, top + 300)) << "the page";
    EXPECT_FALSE(dark(left - 18, top - 18)) << "beyond the corner";
}

TEST_F(PageOutput, SeparatedMarksCarryColourBarsAndThePlateName) {
    Document(400, 600);
    Store<std::uint32_t>(8, kPortrait | kSeparations | kRegistrationCentered);
    SetOutputFlags(kPortrait | kSeparations | kRegistrationCentered);
    SetUsage((1u << 7) | (1u << 10), {});
    PrintPageGeometry g;
    const std::string job = PrintFirstPage(&g);
    EXPECT_EQ(Count(job, " sepatch\r\n"), 2u) << "one patch bar per plate";
    EXPECT_EQ(Count(job, " grpatch\r\n"), 2u);
    // The Black plate's patches are the black column of the bar's values.
    EXPECT_NE(job.find("[64 0 0 0 0 0 0 0 0 0 0 50 ]"), std::string::npos);
    EXPECT_NE(job.find("[0 0 0 0 100 100 100 100 50 0 0 0 ]"), std::string::npos) << "cyan";
    EXPECT_NE(job.find("\\(Black plate\\)"), std::string::npos);
    psjob::ExpectRefereed(job, 612, 792);
}

TEST_F(PageOutput, ThumbnailsPutTheRangeOnOneSheet) {
    Document(612, 792);
    for (int i = 0; i < 4; ++i) ASSERT_NE(AppendDocumentSpread(), nullptr);
    Store<std::uint32_t>(8, kPortrait | (1u << 4));
    PrintPageGeometry g;
    std::int16_t next = 0;
    const std::string job = PrintFirstPage(&g, 5, &next);
    EXPECT_EQ(next, 6) << "the sheet took the whole range";
    EXPECT_EQ(Count(job, "%%ZVKPageBegin: "), 1u);
    EXPECT_NE(job.find(".125 dup S 42 dup t"), std::string::npos) << "the sheet at 1/8";
    EXPECT_EQ(Count(job, "\n618 0 t\r\n"), 4u) << "four steps of a framed cell and the spacing";
    psjob::ExpectRefereed(job, 612, 792);
}

TEST_F(PageOutput, TileMarksStandInTheTileMargins) {
    Document(612, 792);
    Store<std::uint32_t>(8, kPortrait | kTilingAutomatic);
    PrintPageGeometry g;
    const std::string job = PrintFirstPage(&g);
    ASSERT_EQ(g.columns, 2);
    const psjob::Rendered r = psjob::RunGhostscript(job, "pgmraw", 612, 792, "page_output_tiles");
    ASSERT_EQ(r.status, 0) << r.messages;
    const std::string out = VENNAR_TEST_OUTPUT_DIR;
    std::system(("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=png16m -r72 -o " + out + "/page_output_tiles_%d.png " + out +
                 "/page_output_tiles.ps > /dev/null 2>&1").c_str());
    EXPECT_EQ(r.messages, "");
    // Corner marks of length 12 along the margins of the first tile.
    EXPECT_LT(r.At(6, 12), 200);
    EXPECT_LT(r.At(12, 6), 200);
    EXPECT_LT(r.At(605, 780), 200);
    EXPECT_EQ(r.At(306, 396), 255) << "the tile's middle";
}

TEST_F(PageOutput, AModuleThatEmptiesTheLabelKeepsTheMarks) {
    Document(400, 600);
    Store<std::uint32_t>(8, kPortrait | kRegistrationCentered);
    test_callbacks::Listen({130}, [](std::int16_t, void* record) {
        struct Record {
            std::uint32_t header[2];
            char* text;
        };
        static_cast<Record*>(record)->text[0] = '\0';
    });
    PrintPageGeometry g;
    const std::string job = PrintFirstPage(&g);
    EXPECT_EQ(job.find(") vpsh"), std::string::npos) << "no label";
    EXPECT_NE(job.find("cutm"), std::string::npos);
    EXPECT_NE(job.find("cirm"), std::string::npos);
}

TEST_F(PageOutput, TheLabelNamesDocumentPageTileAndPlate) {
    Document(400, 600);
    struct { const char* what; std::uint32_t flags; bool tile; std::int16_t plate; bool masterView; const char* ends; } cases[] = {
        {"a page", 0, false, kPlateBeforeFirst, false, "  Page 1"},
        {"a tile", 0, true, kPlateBeforeFirst, false, "  Page 1 (2,3)"},
        {"a plate", kSeparations, false, 6, false, "  Page 1    (Magenta plate)"},
        {"a master page", 0, false, kPlateBeforeFirst, true, "  Page A-Master A"},
    };
    for (const auto& c : cases) {
        Store<std::uint32_t>(8, kPortrait | c.flags);
        CurrentPrintPlate() = c.plate;
        CurrentDocument->masterView = c.masterView ? 1 : 0;
        CurrentDocument->shownMasterPage = 3;
        const std::string text = PageInfoLabelText(1, 1, 2, c.tile);
        EXPECT_EQ(text.substr(0, 11), "Document1  ") << c.what;
        EXPECT_EQ(text.substr(text.size() - std::strlen(c.ends)), c.ends) << c.what << ": " << text;
    }
    CurrentDocument->masterView = 0;
}

// Whole pages as the job loop prints them, compared as text with
// tests/print/dumps/<name>.expected (see tests/text_dumps.h). The date and
// time of printing are left out, in the label too: a module takes them out
// of the label before it is measured, so that its backing is as wide on any
// day. VENNAR_REWRITE_DUMPS=1 (or tests/scripts/rewrite_dumps.sh) writes the
// expected files anew when a change of output is meant.
TEST_F(PageOutput, PrintedPagesMatchTheirDumps) {
    test_callbacks::Listen({130}, [](std::int16_t, void* record) {
        struct Record {
            std::uint32_t header[2];
            char* text;
        };
        char* text = static_cast<Record*>(record)->text;
        const std::uint32_t now = GetCurrentDateSeconds();
        const std::string label = psjob::WithoutPrintingTime(text, now - 2, now);
        std::snprintf(text, 1024, "%s", label.c_str());
    });
    struct Case {
        const char* name;
        std::uint32_t flags;
    };
    const Case cases[] = {
        {"marked_page", kPortrait | kRegistrationCentered},
        {"separated_marked_page", kPortrait | kSeparations | kRegistrationCentered},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document(400, 600);
        Store<std::uint32_t>(8, c.flags);
        Store<std::uint32_t>(12, 1);  // Center
        SetOutputFlags(c.flags);
        if (c.flags & kSeparations) SetUsage((1u << 7) | (1u << 10), {});
        PrintPageGeometry g;
        const std::uint32_t from = GetCurrentDateSeconds();
        const std::string job = PrintFirstPage(&g);
        const std::uint32_t to = GetCurrentDateSeconds();
        EXPECT_TRUE(test_dumps::MatchesDump("print", c.name, psjob::JobDump(job, from, to)));
        ShutDownDocumentTable();
        InitDocumentTable();
        CurrentPrintPlate() = kPlateBeforeFirst;
    }
}

// A page whose items could not all be drawn for want of memory is not
// printed as if they were, whichever allocation fails: the job ends with
// the memory error, or it draws every shape it draws with every allocation.
TEST_F(PageOutput, APageShortOfMemoryEndsTheJobWithTheError) {
    Document(400, 600);
    SpreadRecord* spread = GetSpreadByIndex(1);
    ASSERT_NE(spread, nullptr);
    const FixedRect page = GetPageEntry(spread, 0)->rect;
    for (int i = 0; i < 6; i++) {
        const Fixed left = page.left + Pt(20 + 60 * (i % 3)), top = page.top + Pt(20 + 60 * (i / 3));
        ItemRecord* box = AddBox(spread, kItemPlain, FixedRect{top, left, top + Pt(50), left + Pt(50)});
        ASSERT_NE(box, nullptr);
        box->shape = i % 2 ? kShapeOval : kShapeRoundedRect;
        box->backgroundColor = 2;
        box->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
    }
    Store<std::uint32_t>(8, kPortrait);
    PrintPageGeometry g;
    // Page 1 as PrintFirstPage prints it, without expecting the job to start.
    const auto print = [&] {
        const std::uint32_t from = GetCurrentDateSeconds();
        PrintDeviceKind() = kDevicePostScript;
        if (const std::int16_t error = BeginPsJob(0)) SetPsStreamError(error);
        GraphicsPort port{};
        if (OpenPrintDocument(nullptr, &port)) {
            ComputePrintPageGeometry(&g, 1);
            std::uint8_t first = 1;
            std::int16_t page = 1;
            CellLayout layout{};
            ComputeThumbnailLayout(1, 1, &layout);
            PrintPage(&first, &page, 1, &layout, &g);
            FinishPsOutput();
            ClosePrintDocument(&port);
        }
        EndPsJob();
        PrintDeviceKind() = kDeviceScreen;
        // The shapes drawn and filled: a job may set its colour again where
        // a cache of the colour last set could not be made.
        std::string shapes;
        std::istringstream lines(psjob::JobDump(Take(), from, GetCurrentDateSeconds()));
        for (std::string line; std::getline(lines, line);)
            if (line.ends_with(" m") || line.ends_with(" l") || line.ends_with(" O") || line == "cp" || line == "V G")
                shapes += line + "\n";
        return shapes;
    };
    print();  // the job's caches made
    const std::int64_t before = GetAllocationCount();
    const std::string whole = print();
    const std::int64_t allocations = GetAllocationCount() - before;
    ASSERT_EQ(GetPsStreamError(), 0);
    int failed = 0;
    for (std::int64_t n = 0; n < allocations; n++) {
        FailAllocationsAfter(n, 1);
        const std::string job = print();
        StopFailingAllocations();
        const std::int16_t error = GetPsStreamError() ? GetPsStreamError() : GetPrintError();
        if (error != 0) {
            EXPECT_EQ(error, kMemoryFull) << n;
            failed++;
        } else {
            EXPECT_EQ(job, whole) << n;
        }
        SetPrintError(0);
        SetPsStreamError(0);
    }
    EXPECT_GT(failed, 0);
}

// The walk keeps to the bounding box of the port's clip region: an item
// outside it is not drawn, though it lies on the page and in the port.
TEST_F(PageOutput, TheItemWalkKeepsToThePortsClip) {
    Document(400, 600);
    SpreadRecord* spread = GetSpreadByIndex(1);
    ASSERT_NE(spread, nullptr);
    const FixedRect page = GetPageEntry(spread, 0)->rect;
    const auto at = [&](int left, int top) {
        return FixedRect{page.top + Pt(top), page.left + Pt(left), page.top + Pt(top + 40), page.left + Pt(left + 40)};
    };
    ItemRecord* inside = AddBox(spread, kItemPlain, at(10, 10));
    ItemRecord* outside = AddBox(spread, kItemPlain, at(300, 10));
    ASSERT_TRUE(inside && outside);
    static std::vector<ItemRecord*> drawn;
    drawn.clear();
    test_callbacks::Listen({97}, [](std::int16_t, void* record) {
        struct Record {
            std::uint32_t header[2];
            ItemRecord* item;
            std::int16_t phase;
        };
        const auto* r = static_cast<Record*>(record);
        if (r->phase == 1) drawn.push_back(r->item);
    });
    PsDrawingPort drawing;
    drawing.Open(1000, 1000);
    drawing.port.drawingProcs = nullptr;
    ClipToShortRect(ShortRect{0, 0, std::int16_t((page.left >> 16) + 200), 1000});
    PrintDeviceKind() = kDeviceScreen;
    DrawPageItemsForPrint(1, 0);
    EXPECT_EQ(drawn, std::vector<ItemRecord*>{inside});
    // A printing-layer error stops the walk of a print job, not an export's.
    SetPrintError(-1);
    for (const std::int16_t mode : {0, 1}) {
        drawn.clear();
        EpsOutputMode = mode;
        DrawPageItemsForPrint(1, 0);
        EXPECT_EQ(drawn.size(), mode == 0 ? 0u : 1u) << mode;
    }
    EpsOutputMode = 0;
    SetPrintError(0);
    drawing.Close();
}

// What the trap search found behind an item while a page printed serves the
// rest of the job (further pages of the spread): the page keeps the spread's
// cache, the job's end frees it.
TEST_F(PageOutput, TheTrapsFoundOnAPageLastUntilTheJobEnds) {
    Document(400, 600);
    if (CurrentDocument->colorList == kNoHandle) CurrentDocument->colorList = NewDocumentColorList();
    SpreadRecord* spread = GetSpreadByIndex(1);
    ASSERT_NE(spread, nullptr);
    const FixedRect page = GetPageEntry(spread, 0)->rect;
    const auto at = [&](int left, int top, int size) {
        return FixedRect{page.top + Pt(top), page.left + Pt(left), page.top + Pt(top + size), page.left + Pt(left + size)};
    };
    ItemRecord* magenta = AddBox(spread, kItemPlain, at(10, 10, 90));
    ItemRecord* cyan = AddBox(spread, kItemPlain, at(40, 40, 100));
    ASSERT_TRUE(magenta && cyan);
    magenta->backgroundColor = kColorMagenta, cyan->backgroundColor = kColorCyan;
    magenta->backgroundShade = cyan->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
    const TrapValue alone = [&] {
        const FixedRect kept = magenta->geometry.box;
        magenta->geometry.box = at(300, 500, 50);
        InvalidateItemCaches(magenta, kChangeAll);
        const TrapValue v = ComputeItemTrap(cyan, kTrapPartBackground, kTrapModeQuery, nullptr);
        magenta->geometry.box = kept;
        InvalidateItemCaches(magenta, kChangeAll);
        return v;
    }();
    PrintPageGeometry g{};
    PrintFirstPage(&g);
    const TrapValue found = ComputeItemTrap(cyan, kTrapPartBackground, kTrapModeQuery, nullptr);
    ASSERT_NE(found, alone) << "the magenta box lies behind";
    magenta->geometry.box = at(300, 500, 50);
    InvalidateItemCaches(magenta, kChangeAll);
    EXPECT_EQ(ComputeItemTrap(cyan, kTrapPartBackground, kTrapModeQuery, nullptr), found) << "kept past the page";
    EndPrintJob(false);
    EXPECT_EQ(ComputeItemTrap(cyan, kTrapPartBackground, kTrapModeQuery, nullptr), alone) << "searched again";
}

TEST(OverlapList, TheNinthRectangleMergesIntoTheClosest) {
    OverlapList list;
    const auto box = [](int left, int top, int size) {
        return FixedRect{IntToFixed(top), IntToFixed(left), IntToFixed(top + size), IntToFixed(left + size)};
    };
    for (int i = 0; i < 8; ++i) AddToOverlapList(&list, box(i * 100, 0, 10));
    ASSERT_EQ(list.count, 8);
    AddToOverlapList(&list, box(305, 0, 10));
    EXPECT_EQ(list.count, 8);
    EXPECT_EQ(list.rects[3], (FixedRect{0, IntToFixed(300), IntToFixed(10), IntToFixed(315)}));
    // A rectangle inside a held one changes nothing; one around it replaces it.
    AddToOverlapList(&list, box(702, 2, 4));
    EXPECT_EQ(list.rects[7], box(700, 0, 10));
    AddToOverlapList(&list, box(690, -10, 30));
    EXPECT_EQ(list.rects[7], box(690, -10, 30));
    EXPECT_TRUE(MeetsOverlapList(list, box(695, 5, 2)));
    EXPECT_FALSE(MeetsOverlapList(list, box(250, 0, 10)));
}

}  // namespace
