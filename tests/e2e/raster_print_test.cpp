// The real program prints to a printer that takes no PostScript: File >
// Print of a page with text, a coloured box and a placed picture to the
// Raster File printer writes the page as a PNG file, and that page matches
// Ghostscript's rendering of the same job printed to the PostScript File
// printer.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "colour/print_settings.h"
#include "model/document.h"
#include "model/group.h"
#include "model/item.h"
#include "model/item_caches.h"
#include "model/item_list.h"
#include "model/page_operations.h"
#include "model/spread.h"
#include "pictures/get_picture.h"
#include "pictures/picture_box.h"
#include "platform/font_table.h"
#include "platform/printer_access.h"
#include "print/print_job.h"
#include "print/raster_printing.h"
#include "scripted_program.h"
#include "shell/frame_window.h"
#include "shell/menu_commands.h"
#include "system/print/print.h"
#include "system/window/window.h"
#include "text/story.h"
#include "text/text_attributes.h"
#include "text/text_chain.h"
#include "ui/alert_answers.h"

namespace e2e {
namespace {

std::vector<std::int16_t> gMessages;
std::int16_t AnswerAlert(const AlertQuestion& question) {
    if (question.alertId == 0) gMessages.push_back(question.code);
    return 1;
}

constexpr int kDpi = 100;

// What a shell command prints.
std::string Output(const std::string& command) {
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return "";
    std::string text;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe)) text += buffer;
    pclose(pipe);
    return text;
}

class RasterPrintProgramTest : public ScriptedProgramTest {
protected:
    void SetUp() override {
        ScriptedProgramTest::SetUp();
        folder = root / "printed";
        fs::create_directories(folder);
        sys::SetFilePrinterFolder(folder.string());
        gMessages.clear();
        previous = SetAlertAnswerHook(&AnswerAlert);
        SetPrintJobServices({});
    }
    void TearDown() override {
        SetAlertAnswerHook(previous);
        SetPrintJobServices({});
        sys::SetFilePrinterFolder("");
        ScriptedProgramTest::TearDown();
    }
    // An item of the kind, its top left corner the given points from the
    // page's top left corner.
    static ItemRecord* AddItemAt(std::uint8_t kind, int left, int top, int width, int height) {
        SpreadRecord* spread = GetSpreadByIndex(1);
        const FixedRect page = GetPageEntry(spread, 0)->rect;
        ItemRecord* item = AllocItemRecord(kind, true);
        item->kind = kind;
        item->shape = kShapeRectangle;
        const Fixed l = page.left + IntToFixed(1 + left), t = page.top + IntToFixed(1 + top);
        SetItemBoxRect(item, {t, l, t + IntToFixed(height), l + IntToFixed(width)}, false);
        item->itemNumber = ++CurrentDocument->settings.itemCounter;
        RelinkItemAfter(item, spread);
        return item;
    }
    // The document's printer: a built-in one at kDpi, in colour.
    static void UsePrinter(const char* name, const char* driver) {
        const Handle record = CurrentDocument->printHandle;
        if (GetHandleSize(record) < kPrintRecordFixedSize) SetPrintRecordDefaults(record);
        SetRecordPrinterNames(record, name, driver, sys::kFilePrinterPort);
        ValidatePrintRecord(record);
        sys::DeviceMode mode{};
        ASSERT_TRUE(GetRecordDevMode(record, &mode));
        mode.fields |= sys::kDeviceModePrintQuality | sys::kDeviceModeYResolution | sys::kDeviceModeColor |
                       sys::kDeviceModePaperSize;
        mode.printQuality = mode.yResolution = kDpi;
        mode.color = sys::kColorColor;
        mode.paperSize = sys::kPaperLetter;
        SetRecordDevMode(record, &mode);
    }
    std::vector<fs::path> FilesEnding(const std::string& end) const {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0)
                files.push_back(entry.path());
        }
        std::sort(files.begin(), files.end());
        return files;
    }
    fs::path folder;
    AlertAnswerHook previous = nullptr;
};

TEST_F(RasterPrintProgramTest, APageOfTextAndAPictureMatchesGhostscriptsRenderingOfThePostScriptJob) {
    if (std::system("gs --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no Ghostscript";
    if (std::system("compare -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no ImageMagick";
    // 200 x 160 pixels at 144 dpi (100 x 80 points): a red left half and a
    // blue right half.
    const fs::path tiff = root / "halves.tif";
    ASSERT_EQ(std::system(("convert -size 100x160 xc:red -size 100x160 xc:blue +append -depth 8 -density 144 "
                           "-units PixelsPerInch -compress None '" + tiff.string() + "'").c_str()),
              0);
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        // Text in a box 72 points from the left and top.
        ItemRecord* text = AddItemAt(kItemTextBox, 72, 72, 300, 100);
        ASSERT_EQ(CreateBoxStory(AsTextBox(text), 0), 0);
        const std::string words = "Printed without PostScript";
        const Handle story = GetBoxStory(text);
        ASSERT_EQ(InsertStoryBytes(story, 0, words.data(), std::int32_t(words.size())), 0);
        const std::int16_t font = FontNumberOfName("Nimbus Sans");
        ASSERT_GT(font, 0);
        SetStorySelection(story, 0, std::int32_t(words.size()));
        SetCharAttribute(story, 1, font, nullptr, true);
        // A black box and the picture beside it.
        ItemRecord* box = AddItemAt(kItemPlain, 72, 200, 60, 40);
        box->backgroundColor = 1;
        box->backgroundShade = 0x10000;
        ItemRecord* picture = AddItemAt(kItemPictureBox, 200, 200, 100, 80);
        ItemRecord* before = CurrentItem;
        SetCurrentItem(picture);
        EXPECT_EQ(GetPictureCommand(tiff.c_str()), 0);
        SetCurrentItem(before);
        ASSERT_NE(AsPictureBox(picture)->content, kNoHandle);
        // Both jobs print in colour. The PostScript one is printed first and
        // at once, past the Print dialog, whose printer description would
        // give the file printer's black and white; the raster printer is a
        // colour device, so its job, through the dialog, keeps the colour.
        DerefHandleAs<PrintSettingsRecord>(CurrentDocument->printSettings)->blockFlags |= kBlockCompositeColour;
        UsePrinter(sys::kFilePrinterName, sys::kFilePrinterDriver);
        CurrentDocument->changeFlags = 0;
        EXPECT_TRUE(RunPrintCommand(kPrintAtOnce, kNoHandle, nullptr));
    });
    steps.push_back([] {
        UsePrinter(sys::kRasterFilePrinterName, sys::kRasterFilePrinterDriver);
        CurrentDocument->changeFlags = 0;
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandPrint, 0);
    });
    steps.push_back([] { EXPECT_FALSE(RasterPrintingActive()) << "the raster job's state ends with the job"; });
    steps.push_back([] { CurrentDocument->changeFlags = 0; });
    RunScript(steps);
    EXPECT_TRUE(gMessages.empty());

    const std::vector<fs::path> pages = FilesEnding("-1.png"), jobs = FilesEnding(".ps");
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_TRUE(FilesEnding("-2.png").empty()) << "one page";
    EXPECT_TRUE(FilesEnding(".part").empty());
    const fs::path out = VENNAR_TEST_OUTPUT_DIR;
    fs::copy_file(pages[0], out / "raster_print_page.png", fs::copy_options::overwrite_existing);
    fs::copy_file(jobs[0], out / "raster_print_job.ps", fs::copy_options::overwrite_existing);
    const fs::path rendered = root / "gs_page.png";
    // Process inks become RGB as they are on the raster page: without a
    // colour profile between them.
    ASSERT_EQ(std::system(("gs -q -dSAFER -dNOPAUSE -dBATCH -dUseFastColor -dTextAlphaBits=4 -sDEVICE=png16m -r" +
                           std::to_string(kDpi) + " -sOutputFile='" + rendered.string() + "' '" + jobs[0].string() +
                           "' > /dev/null 2>&1").c_str()),
              0);
    fs::copy_file(rendered, out / "raster_print_ghostscript.png", fs::copy_options::overwrite_existing);
    EXPECT_EQ(Output("identify -format '%wx%h' '" + pages[0].string() + "'"), "850x1100") << "Letter at 100 dpi";
    EXPECT_EQ(Output("identify -format '%wx%h' '" + rendered.string() + "'"), "850x1100");
    // Where things are: the picture's red and blue halves, the black box.
    const auto pixel = [&](int x, int y) {
        return Output("convert '" + pages[0].string() + "' -crop 1x1+" + std::to_string(x) + "+" + std::to_string(y) +
                      " -depth 8 -format '%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]' info:-");
    };
    const auto at = [](int points) { return points * kDpi / 72; };
    EXPECT_EQ(pixel(at(200 + 25), at(200 + 40)), "255,0,0") << "the picture's left half";
    EXPECT_EQ(pixel(at(200 + 75), at(200 + 40)), "0,0,255") << "its right half";
    EXPECT_EQ(pixel(at(72 + 30), at(200 + 20)), "0,0,0") << "the black box";
    EXPECT_EQ(pixel(at(400), at(400)), "255,255,255") << "the paper";
    // The whole page against Ghostscript's.
    const std::string psnr = Output("compare -metric PSNR '" + pages[0].string() + "' '" + rendered.string() +
                                    "' null: 2>&1");
    EXPECT_GE(std::atof(psnr.c_str()), 30.0) << psnr;
}

// The overflow mark of a box too small for its text is the screen's: the
// printed page holds the box's black text and nothing coloured.
TEST_F(RasterPrintProgramTest, ABoxTooSmallForItsTextPrintsNoOverflowMark) {
    if (std::system("convert -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no ImageMagick";
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        ItemRecord* small = AddItemAt(kItemTextBox, 72, 72, 60, 20);
        ASSERT_EQ(CreateBoxStory(AsTextBox(small), 0), 0);
        const std::string more = "Far more text than this little box can hold";
        ASSERT_EQ(InsertStoryBytes(GetBoxStory(small), 0, more.data(), std::int32_t(more.size())), 0);
        UsePrinter(sys::kRasterFilePrinterName, sys::kRasterFilePrinterDriver);
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandPrint, 0);
    });
    steps.push_back([] { CurrentDocument->changeFlags = 0; });
    RunScript(steps);
    const std::vector<fs::path> pages = FilesEnding("-1.png");
    ASSERT_EQ(pages.size(), 1u);
    const auto at = [](int points) { return std::to_string(points * kDpi / 72); };
    const std::string box = " -crop " + at(64) + "x" + at(24) + "+" + at(71) + "+" + at(71);
    const std::string darkest =
        Output("convert '" + pages[0].string() + "'" + box + " -colorspace Gray -format '%[fx:minima]' info:-");
    EXPECT_LT(std::atof(darkest.c_str()), 0.3) << "the box's text prints";
    const std::string saturation = Output("convert '" + pages[0].string() + "'" + box +
                                          " -colorspace HSL -channel G -separate -format '%[fx:maxima]' info:-");
    EXPECT_LT(std::atof(saturation.c_str()), 0.2) << "no coloured mark";
}

}  // namespace
}  // namespace e2e
