// The built-in file printer: its settings, page geometry, escapes and jobs.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "print_test_support.h"
#include "system/print/print.h"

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
    ASSERT_EQ(printers.size(), 1u);
    EXPECT_EQ(printers[0].name, sys::kFilePrinterName);
    EXPECT_EQ(printers[0].port, sys::kFilePrinterPort);
    EXPECT_TRUE(printers[0].isFilePrinter);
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

TEST_F(FilePrinter, JobWritesPostScriptThatGhostscriptAccepts) {
    sys::DeviceContext dc = Open();
    ASSERT_NE(dc, 0u);
    gAbortCalled = false;
    gAbortCountdown = 1000000;
    ASSERT_GT(sys::SetPrintAbortProc(dc, CountingAbortProc), 0);
    std::string program = TwoPageProgram();
    ASSERT_GT(program.size(), 3u * sys::kMaxPassThroughPiece);
    ASSERT_GT(sys::StartPrintDocument(dc, {"Folder/Brochure.zvd", ""}), 0);
    EXPECT_TRUE(SendPostScript(dc, program.substr(0, 40)));  // the job header, before the first page
    for (int page = 0; page < 2; ++page) {
        ASSERT_GT(sys::StartPrintPage(dc), 0);
        size_t half = program.size() / 2;
        std::string part = page == 0 ? program.substr(40, half - 40) : program.substr(half);
        EXPECT_TRUE(SendPostScript(dc, part));
        ASSERT_GT(sys::EndPrintPage(dc), 0);
    }
    std::string expected = folder_ + "/Brochure.ps";
    EXPECT_FALSE(std::filesystem::exists(expected)) << "the file appears only when the document ends";
    ASSERT_GT(sys::EndPrintDocument(dc), 0);
    EXPECT_TRUE(gAbortCalled);
    EXPECT_EQ(sys::GetLastPrintDestination(dc), expected);
    EXPECT_EQ(ReadText(expected), program);
    std::string log;
    EXPECT_TRUE(GhostscriptAccepts(expected, &log)) << log;
    EXPECT_FALSE(std::filesystem::exists(expected + ".part"));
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
    EXPECT_EQ(ReadText(output), "%!PS-Adobe-3.0\n" + std::string(sys::kMaxPassThroughPiece, '%'));
}

// A file that viewers and spoolers take for PostScript begins with "%!":
// a job whose data begins otherwise (the program's starts with its driver
// block) gets the line in front; one that begins with it is kept as sent.
TEST_F(FilePrinter, TheFileBeginsAsPostScriptWhateverTheJobSendsFirst) {
    struct Case {
        const char* first;
        const char* file;
    } cases[] = {{"%%ZVKDriverSpecificBegin:\r\n", "%!PS-Adobe-3.0\n%%ZVKDriverSpecificBegin:\r\n"},
                 {"%!PS-Adobe-3.0\n", "%!PS-Adobe-3.0\n"},
                 {"%!PS\n", "%!PS\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        sys::DeviceContext dc = Open();
        std::string output = folder_ + "/first.ps";
        ASSERT_GT(sys::StartPrintDocument(dc, {"First", output}), 0);
        ASSERT_TRUE(SendPostScript(dc, c.first));
        ASSERT_TRUE(SendPostScript(dc, "showpage\n"));
        ASSERT_GT(sys::EndPrintDocument(dc), 0);
        EXPECT_EQ(ReadText(output), std::string(c.file) + "showpage\n");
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
    EXPECT_NE(text.find("%%BeginResource: font LiberationSans-Bold"), std::string::npos);
    EXPECT_NE(text.find("/FontType 42 def"), std::string::npos);
    // Kept for people to look at.
    std::string keep = std::string(VENNAR_TEST_OUTPUT_DIR) + "/system_print";
    std::filesystem::create_directories(keep);
    std::filesystem::copy_file(path, keep + "/downloaded_fonts.ps", std::filesystem::copy_options::overwrite_existing);
}

}  // namespace
