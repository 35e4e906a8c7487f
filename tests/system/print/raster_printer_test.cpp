// The Raster File printer and printers that take no PostScript: what they
// answer, and the pages they deliver as PNG files.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "print_test_support.h"
#include "system/draw/draw.h"
#include "system/print/ppd.h"
#include "system/print/print.h"

namespace {

using namespace printtest;
namespace fs = std::filesystem;

// The colour of one pixel of an image file, as ImageMagick reads it.
std::string PixelOf(const std::string& file, int x, int y) {
    const std::string command = "convert '" + file + "' -crop 1x1+" + std::to_string(x) + "+" + std::to_string(y) +
                                " -depth 8 -format '%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]' info:- 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return "";
    char buffer[64] = {};
    const size_t n = fread(buffer, 1, sizeof buffer - 1, pipe);
    pclose(pipe);
    return std::string(buffer, n);
}

std::string IdentifyOf(const std::string& file) {
    FILE* pipe = popen(("identify -format '%wx%h %[channels]' '" + file + "' 2>/dev/null").c_str(), "r");
    if (!pipe) return "";
    char buffer[128] = {};
    const size_t n = fread(buffer, 1, sizeof buffer - 1, pipe);
    pclose(pipe);
    return std::string(buffer, n);
}

class RasterFilePrinter : public ::testing::Test {
protected:
    void SetUp() override {
        UseCupsServer("/nonexistent/cups.sock");
        folder_ = MakeTempFolder("vennar-raster");
        ASSERT_FALSE(folder_.empty());
        sys::SetFilePrinterFolder(folder_);
    }
    void TearDown() override {
        if (dc_) sys::DeletePrinterContext(dc_);
        sys::SetFilePrinterFolder("");
        fs::remove_all(folder_);
    }
    sys::DeviceContext Open(int16_t dpi, int16_t color, bool information = false) {
        sys::DeviceMode m{};
        m.size = sys::kDeviceModeSize;
        m.specVersion = sys::kDeviceModeSpecVersion;
        m.fields = sys::kDeviceModePaperSize | sys::kDeviceModePrintQuality | sys::kDeviceModeColor;
        m.paperSize = sys::kPaperA5;
        m.printQuality = dpi;
        m.color = color;
        dc_ = sys::CreatePrinterContext(sys::kRasterFilePrinterName, sys::kRasterFilePrinterDriver,
                                        sys::kFilePrinterPort, &m, information);
        return dc_;
    }
    void FillPage(sys::ColorRef color, int32_t left, int32_t top, int32_t right, int32_t bottom) {
        const sys::DrawObject brush = sys::NewSolidBrush(color);
        sys::FillRectWithBrush(dc_, sys::DrawRect{left, top, right, bottom}, brush);
        sys::DeleteDrawingObject(brush);
    }
    std::vector<std::string> FilesInFolder() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string folder_;
    sys::DeviceContext dc_ = 0;
};

TEST_F(RasterFilePrinter, AnswersNoPostScriptEscapesAndTheModesDepth) {
    struct Case {
        int16_t color;
        int bits;
    };
    for (const Case c : {Case{sys::kColorColor, 24}, Case{sys::kColorMonochrome, 8}}) {
        ASSERT_NE(Open(150, c.color, true), 0u);
        for (int32_t escape : {sys::kEscapePostScriptPassThrough, sys::kEscapePostScriptData, sys::kEscapePassThrough,
                               sys::kEscapeDownloadFace}) {
            EXPECT_EQ(sys::PrinterEscape(dc_, sys::kEscapeQuerySupport, 4, &escape, 0, nullptr), 0) << escape;
        }
        int32_t size = sys::kEscapeGetPhysPageSize;
        EXPECT_EQ(sys::PrinterEscape(dc_, sys::kEscapeQuerySupport, 4, &size, 0, nullptr), 1);
        EXPECT_EQ(sys::QueryDeviceCaps(dc_, sys::kCapsBitsPixel), c.bits);
        EXPECT_EQ(sys::QueryDeviceCaps(dc_, sys::kCapsLogPixelsX), 150);
        // A5 at 150 dpi.
        EXPECT_EQ(sys::QueryDeviceCaps(dc_, sys::kCapsPhysicalWidth), 875);
        sys::DeletePrinterContext(dc_);
        dc_ = 0;
    }
}

TEST_F(RasterFilePrinter, EachPageBecomesANumberedPngFileWhenTheDocumentEnds) {
    ASSERT_NE(Open(100, sys::kColorColor), 0u);
    ASSERT_GT(sys::StartPrintDocument(dc_, {"Brochure.vnd", ""}), 0);
    // The data escapes are refused: this printer takes no PostScript.
    const uint8_t data[4] = {2, 0, 'x', 'y'};
    EXPECT_EQ(sys::PrinterEscape(dc_, sys::kEscapePostScriptData, 4, data, 0, nullptr), 0);
    ASSERT_GT(sys::StartPrintPage(dc_), 0);
    FillPage(0x0000FF, 10, 20, 110, 120);  // red
    ASSERT_GT(sys::EndPrintPage(dc_), 0);
    ASSERT_GT(sys::StartPrintPage(dc_), 0);
    FillPage(0xFF0000, 200, 300, 260, 360);  // blue
    ASSERT_GT(sys::EndPrintPage(dc_), 0);
    // Until the document ends only part files exist.
    EXPECT_EQ(FilesInFolder(), (std::vector<std::string>{"Brochure-1.png.part", "Brochure-2.png.part"}));
    ASSERT_GT(sys::EndPrintDocument(dc_), 0);
    const std::string first = folder_ + "/Brochure-1.png", second = folder_ + "/Brochure-2.png";
    EXPECT_EQ(FilesInFolder(), (std::vector<std::string>{"Brochure-1.png", "Brochure-2.png"}));
    EXPECT_EQ(sys::GetLastPrintDestination(dc_), first + "\n" + second);
    EXPECT_EQ(IdentifyOf(first), "583x826 srgb");  // A5 at 100 dpi
    EXPECT_EQ(PixelOf(first, 50, 50), "255,0,0");
    EXPECT_EQ(PixelOf(first, 230, 330), "255,255,255");
    // Each page starts white: the second holds none of the first's red.
    EXPECT_EQ(PixelOf(second, 50, 50), "255,255,255");
    EXPECT_EQ(PixelOf(second, 230, 330), "0,0,255");
}

// What a command prints on its standard output and error.
std::string OutputOf(const std::string& command) {
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return "";
    std::string out;
    char buffer[256];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
    return out;
}

TEST_F(RasterFilePrinter, PageFilesAreDeflatedAndHoldTheDrawnPixels) {
    ASSERT_NE(Open(100, sys::kColorColor), 0u);
    ASSERT_GT(sys::StartPrintDocument(dc_, {"Deflated", ""}), 0);
    ASSERT_GT(sys::StartPrintPage(dc_), 0);
    FillPage(0x0000FF, 10, 20, 110, 120);  // red
    ASSERT_GT(sys::EndPrintPage(dc_), 0);
    ASSERT_GT(sys::EndPrintDocument(dc_), 0);
    const std::string page = folder_ + "/Deflated-1.png";
    // 583 x 826 RGB samples are 1.4 MB; a white page with one box deflates
    // to a few kilobytes.
    EXPECT_LT(fs::file_size(page), 20000u);
    // ImageMagick reads it without a complaint and finds not one pixel
    // different from the same page drawn by itself.
    const std::string reference = folder_ + "/reference.png";
    ASSERT_EQ(OutputOf("convert -size 583x826 xc:white -fill red -draw 'rectangle 10,20 109,119' '" + reference + "'"), "");
    EXPECT_EQ(OutputOf("identify -regard-warnings '" + page + "' >/dev/null"), "");
    EXPECT_EQ(OutputOf("compare -metric AE '" + page + "' '" + reference + "' null:"), "0");
}

// A page whose file cannot be written (the disk is full) fails the page and
// the job, and leaves no page file behind.
TEST_F(RasterFilePrinter, APageOnAFullDiskFailsTheJobAndLeavesNoFile) {
    ASSERT_NE(Open(100, sys::kColorColor), 0u);
    ASSERT_GT(sys::StartPrintDocument(dc_, {"Full", ""}), 0);
    ASSERT_GT(sys::StartPrintPage(dc_), 0);
    FillPage(0x0000FF, 10, 20, 110, 120);
    fs::create_symlink("/dev/full", folder_ + "/Full-1.png.part");
    EXPECT_EQ(sys::EndPrintPage(dc_), sys::kSpoolOutOfDisk);
    EXPECT_LE(sys::EndPrintDocument(dc_), 0);
    EXPECT_EQ(FilesInFolder(), std::vector<std::string>{});
}

TEST_F(RasterFilePrinter, AMonochromeModeWritesGreyPages) {
    ASSERT_NE(Open(72, sys::kColorMonochrome), 0u);
    const std::string file = folder_ + "/grey.png";
    ASSERT_GT(sys::StartPrintDocument(dc_, {"x", file}), 0);
    ASSERT_GT(sys::StartPrintPage(dc_), 0);
    FillPage(0x0000FF, 0, 0, 40, 40);
    ASSERT_GT(sys::EndPrintPage(dc_), 0);
    ASSERT_GT(sys::EndPrintDocument(dc_), 0);
    EXPECT_EQ(IdentifyOf(folder_ + "/grey-1.png"), "420x595 gray");
    EXPECT_EQ(PixelOf(folder_ + "/grey-1.png", 10, 10), "76,76,76");  // red's luminance
}

TEST_F(RasterFilePrinter, AnAbortedJobLeavesNoFile) {
    ASSERT_NE(Open(72, sys::kColorColor), 0u);
    ASSERT_GT(sys::StartPrintDocument(dc_, {"Aborted", ""}), 0);
    ASSERT_GT(sys::StartPrintPage(dc_), 0);
    ASSERT_GT(sys::EndPrintPage(dc_), 0);
    ASSERT_GT(sys::AbortPrintDocument(dc_), 0);
    EXPECT_TRUE(FilesInFolder().empty());
    // So does a context deleted with its job open.
    ASSERT_GT(sys::StartPrintDocument(dc_, {"Deleted", ""}), 0);
    ASSERT_GT(sys::StartPrintPage(dc_), 0);
    ASSERT_GT(sys::EndPrintPage(dc_), 0);
    sys::DeletePrinterContext(dc_);
    dc_ = 0;
    EXPECT_TRUE(FilesInFolder().empty());
}

TEST(PpdKind, RasterFiltersMakeAPrinterThatTakesNoPostScript) {
    struct Case {
        const char* lines;
        bool postScript;
    };
    const Case cases[] = {
        {"", true},
        {"*cupsFilter: \"application/vnd.cups-postscript 0 -\"\n", true},
        {"*cupsFilter2: \"application/postscript application/vnd.cups-postscript 0 -\"\n", true},
        {"*cupsFilter: \"application/vnd.cups-raster 50 rastertolabel\"\n", false},
        {"*cupsFilter2: \"image/pwg-raster application/vnd.cups-raster 0 -\"\n", false},
        // A PostScript queue that also takes PDF, or maintenance commands,
        // still takes PostScript.
        {"*cupsFilter: \"application/vnd.cups-postscript 100 foomatic-rip\"\n"
         "*cupsFilter: \"application/vnd.cups-pdf 0 foomatic-rip\"\n", true},
        {"*cupsFilter2: \"application/vnd.cups-command application/postscript 100 commandtops\"\n"
         "*cupsFilter2: \"application/vnd.cups-postscript application/postscript 0 -\"\n", true},
        {"*cupsFilter: \"application/vnd.cups-pdf 0 -\"\n", false},
    };
    for (const Case& c : cases) {
        sys::PpdSummary ppd;
        ASSERT_TRUE(sys::ParsePpd(std::string("*PPD-Adobe: \"4.3\"\n") + c.lines + "*ColorDevice: True\n", ppd));
        EXPECT_EQ(ppd.postScript, c.postScript) << c.lines;
    }
}

}  // namespace
