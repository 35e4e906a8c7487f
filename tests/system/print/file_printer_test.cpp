// The built-in file printer: its settings, page geometry, escapes and jobs.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "print_test_support.h"
#include "tests/print/dsc_checker.h"
#include "system/display/display.h"
#include "system/print/print.h"
#include "system/window/input.h"
#include "system/window/window.h"

namespace {

using namespace printtest;

class FilePrinter : public ::testing::Test {
protected:
    void SetUp() override {
        UseCupsServer("/nonexistent/cups.sock");  // no other printers
        folder_ = MakeTempFolder("vennar-print");
        ASSERT_FALSE(folder_.empty());
        sys::SetFilePrinterFolder(folder_);
    }
    void TearDown() override {
        if (dc_) sys::DeletePrinterContext(dc_);
        std::filesystem::remove_all(folder_);
    }
    sys::DeviceContext Open(const sys::DeviceMode* mode = nullptr, bool information = false) {
        dc_ = sys::CreatePrinterContext(sys::kFilePrinterName, sys::kFilePrinterDriver, sys::kFilePrinterPort,
                                        mode, information);
        return dc_;
    }
    sys::DeviceMode Mode(int16_t paper, int16_t orientation, int16_t dpi) {
        sys::DeviceMode m{};
        m.size = sys::kDeviceModeSize;
        m.specVersion = sys::kDeviceModeSpecVersion;
        m.fields = sys::kDeviceModePaperSize | sys::kDeviceModeOrientation | sys::kDeviceModePrintQuality;
        m.paperSize = paper;
        m.orientation = orientation;
        m.printQuality = dpi;
        return m;
    }
    std::string folder_;
    sys::DeviceContext dc_ = 0;
};

TEST_F(FilePrinter, IsAlwaysInstalledAndIsTheDefaultWithoutCups) {
    std::vector<sys::PrinterInfo> printers = sys::EnumeratePrinters();
    ASSERT_EQ(printers.size(), 2u);
    EXPECT_EQ(printers[0].name, sys::kRasterFilePrinterName);
    EXPECT_FALSE(printers[0].takesPostScript);
    EXPECT_EQ(printers[1].name, sys::kFilePrinterName);
    EXPECT_EQ(printers[1].port, sys::kFilePrinterPort);
    EXPECT_TRUE(printers[1].isFilePrinter);
    EXPECT_TRUE(printers[1].takesPostScript);
    EXPECT_EQ(sys::GetDefaultPrinter().name, sys::kFilePrinterName);
    sys::DeviceMode mode{};
    ASSERT_TRUE(sys::GetPrinterDefaultDeviceMode(sys::kFilePrinterName, mode));
    EXPECT_EQ(mode.size, sys::kDeviceModeSize);
    EXPECT_EQ(mode.specVersion, sys::kDeviceModeSpecVersion);
    EXPECT_STREQ(mode.deviceName, sys::kFilePrinterName);
    EXPECT_EQ(mode.orientation, sys::kOrientationPortrait);
    EXPECT_EQ(mode.copies, 1);
    EXPECT_EQ(mode.scale, 100);
    EXPECT_EQ(mode.color, sys::kColorColor);
    EXPECT_NE(sys::FindPaperSize(mode.paperSize), nullptr);
    EXPECT_FALSE(sys::GetPrinterDefaultDeviceMode("No Such Printer", mode));
    EXPECT_EQ(sys::CreatePrinterContext("No Such Printer", "", "", nullptr, false), 0u);
}

TEST_F(FilePrinter, GeometryFollowsPaperOrientationAndResolution) {
    struct Case {
        int16_t paper, orientation, dpi;
        int32_t width, height;  // device pixels
    } cases[] = {
        {sys::kPaperLetter, sys::kOrientationPortrait, 600, 5100, 6600},
        {sys::kPaperLetter, sys::kOrientationLandscape, 600, 6600, 5100},
        {sys::kPaperA4, sys::kOrientationPortrait, 300, 2479, 3508},
        {sys::kPaperLegal, sys::kOrientationPortrait, 72, 612, 1008},
    };
    for (const Case& c : cases) {
        sys::DeviceMode mode = Mode(c.paper, c.orientation, c.dpi);
        sys::DeviceContext dc = Open(&mode, true);
        ASSERT_NE(dc, 0u);
        EXPECT_EQ(sys::QueryDeviceCaps(dc, sys::kCapsLogPixelsX), c.dpi);
        EXPECT_EQ(sys::QueryDeviceCaps(dc, sys::kCapsLogPixelsY), c.dpi);
        EXPECT_EQ(sys::QueryDeviceCaps(dc, sys::kCapsPhysicalWidth), c.width) << c.paper;
        EXPECT_EQ(sys::QueryDeviceCaps(dc, sys::kCapsPhysicalHeight), c.height) << c.paper;
        // A file has no unprintable margins.
        EXPECT_EQ(sys::QueryDeviceCaps(dc, sys::kCapsHorzRes), c.width);
        EXPECT_EQ(sys::QueryDeviceCaps(dc, sys::kCapsVertRes), c.height);
        EXPECT_EQ(sys::QueryDeviceCaps(dc, sys::kCapsPhysicalOffsetX), 0);
        sys::EscapePoint size{}, offset{-1, -1};
        EXPECT_EQ(sys::PrinterEscape(dc, sys::kEscapeGetPhysPageSize, 0, nullptr, sizeof size, &size), 1);
        EXPECT_EQ(sys::PrinterEscape(dc, sys::kEscapeGetPrintingOffset, 0, nullptr, sizeof offset, &offset), 1);
        EXPECT_EQ(size.x, c.width);
        EXPECT_EQ(size.y, c.height);
        EXPECT_EQ(offset.x, 0);
        sys::DeletePrinterContext(dc);
        dc_ = 0;
    }
}

TEST_F(FilePrinter, EscapeSupportAndPaperBins) {
    sys::DeviceContext dc = Open(nullptr, true);
    ASSERT_NE(dc, 0u);
    for (int32_t escape : {sys::kEscapePostScriptPassThrough, sys::kEscapePostScriptData, sys::kEscapePassThrough,
                           sys::kEscapeGetPrintingOffset, sys::kEscapeGetPhysPageSize, sys::kEscapeGetSetPaperBins,
                           sys::kEscapeEnumPaperMetrics})
        EXPECT_EQ(sys::PrinterEscape(dc, sys::kEscapeQuerySupport, 4, &escape, 0, nullptr), 1) << escape;
    int32_t unknown = 9999;
    EXPECT_EQ(sys::PrinterEscape(dc, sys::kEscapeQuerySupport, 4, &unknown, 0, nullptr), 0);
    EXPECT_EQ(sys::PrinterEscape(dc, 9999, 0, nullptr, 0, nullptr), 0);

    sys::PaperBinInfo bins{};
    EXPECT_EQ(sys::PrinterEscape(dc, sys::kEscapeGetSetPaperBins, 0, nullptr, sizeof bins, &bins), 1);
    EXPECT_EQ(bins.binNumber, 1);
    EXPECT_EQ(bins.binCount, 1);
    int32_t modeCount = 0;
    EXPECT_EQ(sys::PrinterEscape(dc, sys::kEscapeEnumPaperMetrics, 4, &modeCount, 0, nullptr), 1);
    int32_t modeRects = 1;
    sys::DrawRect rect{};
    EXPECT_EQ(sys::PrinterEscape(dc, sys::kEscapeEnumPaperMetrics, 4, &modeRects, sizeof rect, &rect), 1);
    EXPECT_EQ(rect.right, sys::QueryDeviceCaps(dc, sys::kCapsHorzRes));
    // Too small an answer buffer is refused rather than overrun.
    sys::EscapePoint point{};
    EXPECT_LT(sys::PrinterEscape(dc, sys::kEscapeGetPhysPageSize, 0, nullptr, 4, &point), 0);
}

bool gAbortCalled = false;
int gAbortCountdown = 0;
bool CountingAbortProc(sys::DeviceContext, int) {
    gAbortCalled = true;
    return --gAbortCountdown > 0;
}

// The program sends its procedure sets and setup inside its first page; the
// file is structured as spoolers read it, and each page, taken with the
// prolog and setup alone, prints what it prints in the whole job.
TEST_F(FilePrinter, JobWritesStructuredPostScriptWhosePagesStandAlone) {
    sys::DeviceContext dc = Open();
    ASSERT_NE(dc, 0u);
    gAbortCalled = false;
    gAbortCountdown = 1000000;
    ASSERT_GT(sys::SetPrintAbortProc(dc, CountingAbortProc), 0);
    const std::string header =
        "%!PS-Adobe-3.0\r\n%%DocumentProcSets: Test 1 0\r\n%%BeginProcSet: Test 1 0\r\n"
        "/Test 10 dict def Test begin/label{72 exch moveto show}def end\r\n%%EndProcSet\r\n"
        "%%BeginSetup\r\nTest begin /Helvetica findfont 30 scalefont setfont\r\n%%EndSetup\r\n";
    ASSERT_GT(sys::StartPrintDocument(dc, {"Folder/Brochure.zvd", ""}), 0);
    for (int page = 1; page <= 2; ++page) {
        ASSERT_GT(sys::StartPrintPage(dc), 0);
        if (page == 1) EXPECT_TRUE(SendPostScript(dc, header));
        EXPECT_TRUE(SendPostScript(dc, "(Sheet" + std::to_string(page) + ") 600 label\r\n" + PageProgram(page)));
        ASSERT_GT(sys::EndPrintPage(dc), 0);
    }
    EXPECT_TRUE(SendPostScript(dc, "end\r\n"));
    std::string expected = folder_ + "/Brochure.ps";
    EXPECT_FALSE(std::filesystem::exists(expected)) << "the file appears only when the document ends";
    ASSERT_GT(sys::EndPrintDocument(dc), 0);
    EXPECT_TRUE(gAbortCalled);
    EXPECT_EQ(sys::GetLastPrintDestination(dc), expected);
    const std::string job = ReadText(expected);
    const dsc::Report report = dsc::Check(job);
    EXPECT_TRUE(report.Ok()) << report.Text();
    EXPECT_EQ(report.pages, 2);
    EXPECT_EQ(report.header.at("%%Title"), "Folder/Brochure.zvd");
    EXPECT_EQ(report.header.at("%%DocumentMedia"), "A4 595 842 0 () ()");
    EXPECT_EQ(report.header.at("%%BoundingBox"), "0 0 595 842");
    EXPECT_TRUE(report.suppliedResources.count("procset Test 1 0"));
    EXPECT_LT(job.find("/label"), job.find("%%EndProlog"));
    EXPECT_LT(job.find("/Helvetica findfont 30"), job.find("%%EndSetup"));
    EXPECT_NE(job.find("%%BeginFeature: *PageSize A4"), std::string::npos);
    std::string log;
    EXPECT_TRUE(GhostscriptAccepts(expected, &log)) << log;
    for (int page = 1; page <= 2; ++page) {
        const std::string alone = folder_ + "/alone.ps";
        std::ofstream(alone, std::ios::binary) << dsc::PageAlone(job, report, page);
        EXPECT_EQ(TextOf(alone), "Page " + std::to_string(page) + "\nSheet" + std::to_string(page)) << page;
    }
    EXPECT_FALSE(std::filesystem::exists(expected + ".part"));
}

// Copies the device is asked for: a file asks for them in its setup, as a
// feature a spooler recognises.
TEST_F(FilePrinter, AFileAsksTheDeviceForTheCopies) {
    sys::DeviceMode mode = Mode(sys::kPaperLetter, sys::kOrientationPortrait, 300);
    mode.fields |= sys::kDeviceModeCopies;
    mode.copies = 3;
    sys::DeviceContext dc = Open(&mode);
    ASSERT_GT(sys::StartPrintDocument(dc, {"Copies", ""}), 0);
    ASSERT_GT(sys::StartPrintPage(dc), 0);
    EXPECT_TRUE(SendPostScript(dc, PageProgram(1)));
    ASSERT_GT(sys::EndPrintPage(dc), 0);
    ASSERT_GT(sys::EndPrintDocument(dc), 0);
    const std::string path = sys::GetLastPrintDestination(dc);
    const std::string job = ReadText(path);
    const dsc::Report report = dsc::Check(job);
    EXPECT_TRUE(report.Ok()) << report.Text();
    EXPECT_EQ(report.header.at("%%DocumentMedia"), "Letter 612 792 0 () ()");
    const std::size_t copies = job.find("%%BeginFeature: *NumCopies 3\n<</NumCopies 3>>setpagedevice");
    ASSERT_NE(copies, std::string::npos);
    EXPECT_LT(copies, job.find("%%EndSetup"));
    const std::string pages = folder_ + "/copies_%d.pgm";
    ASSERT_EQ(std::system(("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pgmraw -r10 -sOutputFile=" + pages + " '" + path +
                           "' > /dev/null 2>&1").c_str()),
              0);
    EXPECT_TRUE(std::filesystem::exists(folder_ + "/copies_3.pgm")) << "three sheets";
    EXPECT_FALSE(std::filesystem::exists(folder_ + "/copies_4.pgm"));
}

TEST_F(FilePrinter, PassThroughIsRefusedOutsideADocumentAndAbovePieceSize) {
    sys::DeviceContext info = Open(nullptr, true);
    EXPECT_LT(sys::StartPrintDocument(info, {"x", ""}), 0) << "an information context cannot print";
    sys::DeletePrinterContext(info);
    sys::DeviceContext dc = Open();
    EXPECT_FALSE(SendPostScript(dc, "%!PS\n")) << "no document started";
    EXPECT_LT(sys::StartPrintPage(dc), 0);
    std::string output = folder_ + "/chosen.ps";
    ASSERT_GT(sys::StartPrintDocument(dc, {"Report", output}), 0);
    EXPECT_LT(sys::StartPrintDocument(dc, {"Again", ""}), 0) << "one job at a time";
    EXPECT_FALSE(SendPostScript(dc, std::string(sys::kMaxPassThroughPiece + 1, ' '), sys::kMaxPassThroughPiece + 1));
    uint8_t lying[4] = {200, 0, 'a', 'b'};  // claims 200 bytes, holds 2
    EXPECT_LT(sys::PrinterEscape(dc, sys::kEscapePostScriptPassThrough, sizeof lying, lying, 0, nullptr), 0);
    EXPECT_TRUE(SendPostScript(dc, std::string(sys::kMaxPassThroughPiece, '%')));
    EXPECT_LT(sys::EndPrintPage(dc), 0) << "no page started";
    ASSERT_GT(sys::EndPrintDocument(dc), 0);
    const std::string job = ReadText(output);
    EXPECT_EQ(job.rfind("%!PS-Adobe-3.0\n", 0), 0u);
    EXPECT_NE(job.find("\n" + std::string(sys::kMaxPassThroughPiece, '%') + "\n"), std::string::npos);
}

// A file that viewers and spoolers take for PostScript begins with "%!":
// whatever the job sends first, the file begins with the driver's line, and
// a first line of the job's own is not repeated.
TEST_F(FilePrinter, TheFileBeginsAsPostScriptWhateverTheJobSendsFirst) {
    for (const char* first : {"%%ZVKDriverSpecificBegin:\r\n", "%!PS-Adobe-3.0\n", "%!PS\n"}) {
        SCOPED_TRACE(first);
        sys::DeviceContext dc = Open();
        std::string output = folder_ + "/first.ps";
        ASSERT_GT(sys::StartPrintDocument(dc, {"First", output}), 0);
        ASSERT_TRUE(SendPostScript(dc, first));
        ASSERT_TRUE(SendPostScript(dc, "showpage\n"));
        ASSERT_GT(sys::EndPrintDocument(dc), 0);
        const std::string job = ReadText(output);
        EXPECT_EQ(job.rfind("%!PS-Adobe-3.0\n", 0), 0u);
        EXPECT_EQ(job.find("%!", 1), std::string::npos);
        EXPECT_NE(job.find("\nshowpage\n"), std::string::npos);
        const dsc::Report report = dsc::Check(job);
        EXPECT_TRUE(report.Ok()) << report.Text();
        sys::DeletePrinterContext(dc);
        dc_ = 0;
    }
}

TEST_F(FilePrinter, AbortProcedureCancelsTheJobAndNothingIsDelivered) {
    sys::DeviceContext dc = Open();
    gAbortCountdown = 3;
    sys::SetPrintAbortProc(dc, CountingAbortProc);
    ASSERT_GT(sys::StartPrintDocument(dc, {"Cancelled", ""}), 0);
    ASSERT_GT(sys::StartPrintPage(dc), 0);
    EXPECT_FALSE(SendPostScript(dc, TwoPageProgram()));
    EXPECT_EQ(sys::EndPrintPage(dc), sys::kSpoolAppAbort);
    EXPECT_EQ(sys::EndPrintDocument(dc), sys::kSpoolAppAbort);
    EXPECT_TRUE(std::filesystem::is_empty(folder_)) << "an aborted job leaves no file";
    // The context prints again afterwards.
    sys::SetPrintAbortProc(dc, nullptr);
    ASSERT_GT(sys::StartPrintDocument(dc, {"Again", ""}), 0);
    EXPECT_GT(sys::EndPrintDocument(dc), 0);
    EXPECT_TRUE(std::filesystem::exists(folder_ + "/Again.ps"));
}

TEST_F(FilePrinter, DocumentNamesStayInsideTheFolder) {
    struct Case {
        const char* title;
        const char* file;
    } cases[] = {
        {"../../etc/passwd", "passwd.ps"},
        {"C:\\Work\\Annual Report.zvd", "Annual Report.ps"},
        {"..", "Untitled.ps"},
        {"", "Untitled.ps"},
        {"a:b*c", "a_b_c.ps"},
    };
    for (const Case& c : cases) {
        sys::DeviceContext dc = Open();
        ASSERT_GT(sys::StartPrintDocument(dc, {c.title, ""}), 0);
        ASSERT_GT(sys::EndPrintDocument(dc), 0);
        EXPECT_EQ(sys::GetLastPrintDestination(dc), folder_ + "/" + c.file) << c.title;
        sys::DeletePrinterContext(dc);
        dc_ = 0;
    }
}

// Without an output folder the file printer asks for the file with the
// Save dialog, offering the document's name in the home folder; the name
// given is where the job goes, and a cancelled question cancels the job.
TEST_F(FilePrinter, WithoutAnOutputFolderTheFileIsAskedFor) {
    const char* savedHome = std::getenv("HOME");
    const std::string home = savedHome ? savedHome : "";
    setenv("HOME", folder_.c_str(), 1);
    sys::SetFilePrinterFolder("");
    ASSERT_TRUE(sys::SelectDisplay("headless"));
    sys::DeviceContext dc = Open();
    sys::InjectKeyStroke(sys::kKeyReturn);  // the name offered
    ASSERT_GT(sys::StartPrintDocument(dc, {"Folder/Flyer.zvd", ""}), 0);
    EXPECT_GT(sys::EndPrintDocument(dc), 0);
    EXPECT_EQ(sys::GetLastPrintDestination(dc), folder_ + "/Flyer.ps");
    EXPECT_TRUE(std::filesystem::exists(folder_ + "/Flyer.ps"));

    for (char c : folder_ + "/proof") {
        const int scan = sys::KeyScanForCharacter(static_cast<char16_t>(c));
        sys::InjectKeyStroke(scan & 0xFF, (scan >> 8) & 7);
    }
    sys::InjectKeyStroke(sys::kKeyReturn);
    ASSERT_GT(sys::StartPrintDocument(dc, {"Flyer", ""}), 0);
    EXPECT_GT(sys::EndPrintDocument(dc), 0);
    EXPECT_TRUE(std::filesystem::exists(folder_ + "/proof.ps")) << "the name typed, with its suffix";

    sys::InjectKeyStroke(sys::kKeyEscape);
    EXPECT_EQ(sys::StartPrintDocument(dc, {"Cancelled", ""}), sys::kSpoolUserAbort);
    EXPECT_FALSE(std::filesystem::exists(folder_ + "/Cancelled.ps"));
    EXPECT_FALSE(std::filesystem::exists(folder_ + "/Cancelled.ps.part"));
    sys::SetFilePrinterFolder(folder_);
    if (savedHome) setenv("HOME", home.c_str(), 1);
    else unsetenv("HOME");
}

TEST_F(FilePrinter, DeletingAContextWithAnOpenJobDeliversNothing) {
    sys::DeviceContext dc = Open();
    ASSERT_GT(sys::StartPrintDocument(dc, {"Half", ""}), 0);
    EXPECT_TRUE(SendPostScript(dc, "%!PS\n"));
    EXPECT_TRUE(sys::DeletePrinterContext(dc));
    dc_ = 0;
    EXPECT_TRUE(std::filesystem::is_empty(folder_));
    EXPECT_FALSE(sys::IsPrinterContext(dc));
}

TEST_F(FilePrinter, DownloadedFontsRenderWithoutSubstitution) {
    sys::DeviceContext dc = Open();
    ASSERT_GT(sys::StartPrintDocument(dc, {"Fonts", ""}), 0);
    std::string program = "%!PS-Adobe-3.0\n";
    ASSERT_TRUE(SendPostScript(dc, program));
    std::vector<std::string> names;
    int downloaded = 0;
    for (const char* family : {"Liberation Sans", "Liberation Serif", "C059", "DejaVu Sans Mono"}) {
        sys::LogicalFont logical;
        std::strncpy(logical.faceName, family, sizeof logical.faceName - 1);
        logical.height = -12;
        logical.weight = 700;
        sys::DrawObject font = sys::NewFontFromRecord(logical);
        sys::DrawObject old = sys::SelectDrawingObject(dc, font);
        char face[256] = "";
        ASSERT_EQ(sys::PrinterEscape(dc, sys::kEscapeGetFaceName, 0, nullptr, sizeof face, face), 1) << family;
        uint16_t one = 1;
        int result = sys::PrinterEscape(dc, sys::kEscapeDownloadFace, 2, &one, 0, nullptr);
        EXPECT_GE(result, 0) << family;
        if (result == 1) {
            ++downloaded;
            names.push_back(face);
            EXPECT_EQ(sys::PrinterEscape(dc, sys::kEscapeDownloadFace, 2, &one, 0, nullptr), 1) << "once per job";
        }
        sys::SelectDrawingObject(dc, old);
        sys::DeleteDrawingObject(font);
    }
    EXPECT_GE(downloaded, 3);
    std::string page;
    int y = 700;
    for (const std::string& name : names) {
        page += "/" + name + " findfont 18 scalefont setfont 72 " + std::to_string(y) + " moveto (Hamburgefonts \\351) show\n";
        y -= 40;
    }
    page += "showpage\n";
    ASSERT_TRUE(SendPostScript(dc, page));
    ASSERT_GT(sys::EndPrintDocument(dc), 0);
    std::string path = sys::GetLastPrintDestination(dc);
    std::string log;
    EXPECT_TRUE(GhostscriptAccepts(path, &log)) << log;
    EXPECT_EQ(log.find("substitut"), std::string::npos) << log;
    EXPECT_EQ(log.find("Can't find"), std::string::npos) << log;
    std::string text = ReadText(path);
    const dsc::Report report = dsc::Check(text);
    EXPECT_TRUE(report.Ok()) << report.Text();
    EXPECT_TRUE(report.suppliedResources.count("font LiberationSans-Bold"));
    EXPECT_LT(text.find("%%BeginResource: font LiberationSans-Bold"), text.find("%%EndSetup")) << "in the setup";
    EXPECT_NE(text.find("/FontType 42 def"), std::string::npos);
    // Kept for people to look at.
    std::string keep = std::string(VENNAR_TEST_OUTPUT_DIR) + "/system_print";
    std::filesystem::create_directories(keep);
    std::filesystem::copy_file(path, keep + "/downloaded_fonts.ps", std::filesystem::copy_options::overwrite_existing);
}

}  // namespace
