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
#include "pictures/picture_display.h"
#include "pictures/picture_file.h"
#include "model/picture_fields.h"
#include "tests/callback_subscriber.h"
#include "platform/font_table.h"
#include "platform/printer_access.h"
#include "print/print_job.h"
#include "print/raster_printing.h"
#include "scripted_program.h"
#include "shell/frame_window.h"
#include "shell/menu_commands.h"
#include "shell/new_items.h"
#include "shell/tools.h"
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
    static void UsePrinter(const char* name, const char* driver, int dpi = kDpi, bool colour = true) {
        const Handle record = CurrentDocument->printHandle;
        if (GetHandleSize(record) < kPrintRecordFixedSize) SetPrintRecordDefaults(record);
        SetRecordPrinterNames(record, name, driver, sys::kFilePrinterPort);
        ValidatePrintRecord(record);
        sys::DeviceMode mode{};
        ASSERT_TRUE(GetRecordDevMode(record, &mode));
        mode.fields |= sys::kDeviceModePrintQuality | sys::kDeviceModeYResolution | sys::kDeviceModeColor |
                       sys::kDeviceModePaperSize;
        mode.printQuality = mode.yResolution = std::int16_t(dpi);
        mode.color = colour ? sys::kColorColor : sys::kColorMonochrome;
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

// A large TIFF printed without PostScript is printed from a proxy read
// again from its file at the proxy resolution: with picture flag bit 0,
// 400 dpi whatever the printer, else the printer's; the page shows the
// picture's detail, which the box's screen preview has lost.
struct ProxySeen {
    std::vector<std::int32_t> widths, heights;
    std::vector<Fixed> factors;
};
ProxySeen gProxySeen;
std::uint32_t NoteDrawnPicture(void* record) {
    const auto* r = static_cast<const DrawPictureCallbackRecord*>(record);
    auto* box = AsPictureBox(ItemAt(r->box));
    if (!RasterPrintingActive()) return 0;  // the screen's drawings
    if (!box || r->content == kNoHandle || GetHandleSize(r->content) < kBitmapInfoOffset + 40) return 0;
    sys::BitmapInfoHeader header;
    std::memcpy(&header, DerefHandleAs<const std::uint8_t>(r->content) + kBitmapInfoOffset, 40);
    gProxySeen.widths.push_back(header.width);
    gProxySeen.heights.push_back(std::abs(header.height));
    gProxySeen.factors.push_back(GetPictureField(box, picture_fields::kResolutionH));
    return 0;
}

class RasterPrintProxyTest : public RasterPrintProgramTest {
protected:
    static constexpr int kPrinterDpi = 300;
    // Prints a page holding the picture, 144 points square at 72 points
    // from the page's corner, with or without flag bit 0; false without
    // ImageMagick.
    void PrintStripes(bool flagBit0) {
        // 1600 x 1600 pixels at 800 ppi (144 points): vertical stripes of 8
        // black and 8 white pixels (50 lines an inch), the white ones a ramp.
        tiff = root / "stripes.tif";
        ASSERT_EQ(std::system(("convert -size 1600x1600 gradient:gray30-white -rotate 90 \\( -size 16x1600 xc:white "
                               "-size 8x1600 xc:black -geometry +0+0 -composite -write mpr:tile +delete \\) -size "
                               "1600x1600 tile:mpr:tile -compose multiply -composite -colorspace Gray -depth 8 -density 800 "
                               "-units PixelsPerInch -compress None '" + tiff.string() + "'").c_str()),
                  0);
        gProxySeen = {};
        std::vector<std::function<void()>> steps;
        NewDocumentSteps(steps);
        steps.push_back([&] {
            ItemRecord* picture = AddItemAt(kItemPictureBox, 72, 72, 144, 144);
            ItemRecord* before = CurrentItem;
            SetCurrentItem(picture);
            EXPECT_EQ(GetPictureCommand(tiff.c_str()), 0);
            SetCurrentItem(before);
            PictureBoxRecord* box = AsPictureBox(picture);
            ASSERT_NE(box->content, kNoHandle);
            box->pictureFlags = std::uint16_t(flagBit0 ? box->pictureFlags | 1 : box->pictureFlags & ~1);
            screenFactor = GetPictureField(box, picture_fields::kResolutionH);
            DerefHandleAs<PrintSettingsRecord>(CurrentDocument->printSettings)->blockFlags |= kBlockCompositeColour;
            UsePrinter(sys::kRasterFilePrinterName, sys::kRasterFilePrinterDriver, kPrinterDpi);
            test_callbacks::Subscribe(kCallbackDrawPicture, NoteDrawnPicture);
            CurrentDocument->changeFlags = 0;
            sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandPrint, 0);
        });
        steps.push_back([] { CurrentDocument->changeFlags = 0; });
        RunScript(steps);
        EXPECT_TRUE(gMessages.empty());
    }
    // Every drawing of the picture was of a proxy of the size, with the
    // resolution factor of that resolution.
    void ExpectProxy(std::int32_t side, double dpi) const {
        ASSERT_FALSE(gProxySeen.widths.empty()) << "the picture was drawn";
        for (std::size_t i = 0; i < gProxySeen.widths.size(); ++i) {
            EXPECT_EQ(gProxySeen.widths[i], side);
            EXPECT_EQ(gProxySeen.heights[i], side);
            EXPECT_NEAR(gProxySeen.factors[i] / 65536.0, dpi / 72, 1e-3);
            EXPECT_NE(gProxySeen.factors[i], screenFactor) << "not the screen preview";
        }
    }
    // The printed picture (found as the page's ink) against the TIFF reduced
    // to its size: in its place, at its size, its stripes in phase.
    void ExpectPageShowsThePicture(const char* name, double psnrAtLeast) {
        const std::vector<fs::path> pages = FilesEnding("-1.png");
        ASSERT_EQ(pages.size(), 1u);
        const std::string where = Output("convert '" + pages[0].string() + "' -colorspace Gray -fuzz 2% -trim -format "
                                         "'%w %h %X %Y' info:-");
        int w = 0, h = 0, x = 0, y = 0;
        ASSERT_EQ(std::sscanf(where.c_str(), "%d %d %d %d", &w, &h, &x, &y), 4) << where;
        const int side = 144 * kPrinterDpi / 72;
        EXPECT_NEAR(w, side, 3);
        EXPECT_NEAR(h, side, 3);
        EXPECT_NEAR(x, 72 * kPrinterDpi / 72, 4);
        EXPECT_NEAR(y, 72 * kPrinterDpi / 72, 4);
        const fs::path printed = root / "printed.png", expected = root / "expected.png";
        ASSERT_EQ(std::system(("convert '" + pages[0].string() + "' -crop " + std::to_string(w) + "x" + std::to_string(h) +
                               "+" + std::to_string(x) + "+" + std::to_string(y) + " +repage -colorspace Gray '" +
                               printed.string() + "'").c_str()),
                  0);
        ASSERT_EQ(std::system(("convert '" + tiff.string() + "' -scale " + std::to_string(w) + "x" + std::to_string(h) +
                               "! -colorspace Gray '" + expected.string() + "'").c_str()),
                  0);
        fs::copy_file(printed, fs::path(VENNAR_TEST_OUTPUT_DIR) / name, fs::copy_options::overwrite_existing);
        // Blurred alike, a stripe edge a pixel off does not count.
        for (const fs::path& image : {printed, expected})
            ASSERT_EQ(std::system(("convert '" + image.string() + "' -blur 0x1 '" + image.string() + "'").c_str()), 0);
        const std::string psnr = Output("compare -metric PSNR '" + printed.string() + "' '" + expected.string() +
                                        "' null: 2>&1");
        EXPECT_GE(std::atof(psnr.c_str()), psnrAtLeast) << psnr;
    }
    fs::path tiff;
    Fixed screenFactor = 0;
};

TEST_F(RasterPrintProxyTest, APictureWithFlagBit0PrintsFromA400DpiProxy) {
    if (std::system("compare -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no ImageMagick";
    PrintStripes(true);
    // 400 dpi of an 800 ppi picture: half its pixels each way.
    ExpectProxy(800, 400);
    ExpectPageShowsThePicture("raster_print_proxy_400.png", 30);
}

TEST_F(RasterPrintProxyTest, APictureWithoutFlagBit0PrintsFromAProxyAtThePrintersResolution) {
    if (std::system("compare -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no ImageMagick";
    PrintStripes(false);
    // 300 dpi: 800 ppi reduced by 3, to 1600 / 3 pixels at 266.7 ppi.
    ExpectProxy(533, 800.0 / 3);
    // Its stripes are averaged over three pixels, then enlarged: a fainter
    // likeness, but stripes out of phase would give under 10 dB.
    ExpectPageShowsThePicture("raster_print_proxy_300.png", 15);
}

// A black-only print on a printer without PostScript draws a grey picture
// through the one-bit path: the page holds only black and white, screened
// with the default screen, or with the picture's own screen when it has one
// (Style > Halftone: here a line screen at 0 degrees, whose lines run
// across the page).
class BlackOnlyPictureTest : public RasterPrintProgramTest {
protected:
    // Prints a page holding a flat 50 % grey picture, 144 points square at 72
    // points from the page's corner, with or without its own line screen.
    // Returns the printed picture's pixels (0 black, 255 white) by rows.
    // Turned by the angle, at the scale, centred on the box; inset: how far
    // from the box's edges the pixels returned start.
    std::vector<std::vector<int>> PrintGrey(bool ownScreen, int dpi, int angle = 0, int scale = 1, int inset = 4) {
        const fs::path tiff = root / "grey.tif";
        EXPECT_EQ(std::system(("convert -size 288x288 xc:gray50 -colorspace Gray -depth 8 -density 144 -units "
                               "PixelsPerInch -compress None '" + tiff.string() + "'").c_str()),
                  0);
        std::vector<std::function<void()>> steps;
        NewDocumentSteps(steps);
        steps.push_back([&] {
            ItemRecord* picture = AddItemAt(kItemPictureBox, 72, 72, 144, 144);
            ItemRecord* before = CurrentItem;
            SetCurrentItem(picture);
            EXPECT_EQ(GetPictureCommand(tiff.c_str()), 0);
            SetCurrentItem(before);
            PictureBoxRecord* box = AsPictureBox(picture);
            ASSERT_NE(box->content, kNoHandle);
            if (angle || scale != 1) {
                SetPictureField(box, picture_fields::kAngle, IntToFixed(angle));
                SetPictureField(box, picture_fields::kScaleH, IntToFixed(scale));
                SetPictureField(box, picture_fields::kScaleV, IntToFixed(scale));
                SetPictureField(box, picture_fields::kOffsetH, IntToFixed(-72 * (scale - 1)));
                SetPictureField(box, picture_fields::kOffsetV, IntToFixed(-72 * (scale - 1)));
                box->clippingType = 1;  // to the box, as new boxes of the program do
                InvalidatePictureCaches(box, 0x1FF);
            }
            if (ownScreen) {
                // Line screen, 10 lines an inch at 0 degrees.
                box->pictureSettings[picture_fields::kHalftoneFlags] = 7;
                box->pictureSettings[picture_fields::kHalftoneFunction] = 1;
                SetPictureField(box, picture_fields::kScreenFrequency, IntToFixed(10));
                SetPictureField(box, picture_fields::kScreenAngle, 0);
            }
            // The screen has shown it: the box holds a screen preview in the
            // screen's format.
            ASSERT_TRUE(BuildScreenPreview(box, GetPreviewFormat(box), 1, 1, 2, 2));
            ASSERT_NE(box->renderOffscreen, 0u);
            DerefHandleAs<PrintSettingsRecord>(CurrentDocument->printSettings)->blockFlags &= ~kBlockCompositeColour;
            UsePrinter(sys::kRasterFilePrinterName, sys::kRasterFilePrinterDriver, dpi, false);
            CurrentDocument->changeFlags = 0;
            sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandPrint, 0);
        });
        steps.push_back([] { CurrentDocument->changeFlags = 0; });
        RunScript(steps);
        EXPECT_TRUE(gMessages.empty());
        const std::vector<fs::path> pages = FilesEnding("-1.png");
        EXPECT_EQ(pages.size(), 1u);
        if (pages.size() != 1) return {};
        const int side = 144 * dpi / 72, at = 72 * dpi / 72;
        const std::string pixels = Output("convert '" + pages[0].string() + "' -crop " + std::to_string(side - 2 * inset) +
                                          "x" + std::to_string(side - 2 * inset) + "+" + std::to_string(at + inset) + "+" +
                                          std::to_string(at + inset) + " +repage -colorspace Gray -depth 8 gray:- | od -An -v -tu1");
        std::vector<int> values;
        for (std::size_t i = 0; i < pixels.size();) {
            char* end = nullptr;
            const long v = std::strtol(pixels.c_str() + i, &end, 10);
            if (end == pixels.c_str() + i) { ++i; continue; }
            values.push_back(int(v));
            i = std::size_t(end - pixels.c_str());
        }
        const int n = side - 2 * inset;
        std::vector<std::vector<int>> rows;
        for (int y = 0; y < n && std::size_t((y + 1) * n) <= values.size(); ++y)
            rows.emplace_back(values.begin() + y * n, values.begin() + (y + 1) * n);
        return rows;
    }
};

TEST_F(BlackOnlyPictureTest, ATurnedGreyPictureIsScreened) {
    if (std::system("convert -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no ImageMagick";
    const auto rows = PrintGrey(false, 150, 90);
    ASSERT_FALSE(rows.empty());
    std::size_t black = 0, white = 0, other = 0;
    for (const auto& row : rows)
        for (const int v : row) (v == 0 ? black : v == 255 ? white : other)++;
    const double total = double(black + white + other);
    EXPECT_EQ(other, 0u) << "black and white only";
    EXPECT_NEAR(black / total, 0.5, 0.15) << "half the page inked";
}

// A square turned by 30 degrees about its centre leaves a triangle of its
// box open at each corner: there the paper shows, as on screen. Enlarged
// three times, it covers the whole box, though only a part of it is read
// for the print.
TEST_F(BlackOnlyPictureTest, ATurnedPictureLeavesItsBoxCornersOpenAndAnEnlargedOneNone) {
    if (std::system("convert -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no ImageMagick";
    const auto inked = [](const std::vector<std::vector<int>>& rows, int left, int top, int side) {
        std::size_t ink = 0;
        for (int y = top; y < top + side; ++y)
            for (int x = left; x < left + side; ++x) ink += rows[std::size_t(y)][std::size_t(x)] != 255;
        return double(ink) / double(side * side);
    };
    for (const int scale : {1, 3}) {
        SCOPED_TRACE(scale == 1 ? "at its size" : "enlarged");
        const auto rows = PrintGrey(false, 150, 30, scale, 0);
        ASSERT_EQ(rows.size(), 300u);
        // Corner squares of 12 pixels, inside the open triangles (whose
        // sides along the box are about 80 and 46 pixels long).
        const int n = 300, c = 12, far = n - c - 1;
        const int corners[4][2] = {{1, 1}, {far, 1}, {far, far}, {1, far}};
        for (const auto& corner : corners) {
            SCOPED_TRACE(testing::Message() << "corner at " << corner[0] << ", " << corner[1]);
            if (scale == 1) EXPECT_EQ(inked(rows, corner[0], corner[1], c), 0.0) << "paper";
            else EXPECT_NEAR(inked(rows, corner[0], corner[1], c), 0.5, 0.2) << "the picture";
        }
        EXPECT_NEAR(inked(rows, 100, 100, 100), 0.5, 0.15) << "the middle is screened grey";
        for (const auto& entry : fs::directory_iterator(folder)) fs::remove(entry.path());
    }
}

TEST_F(BlackOnlyPictureTest, AGreyPictureIsScreenedWithItsOwnScreenWhenItHasOne) {
    if (std::system("convert -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no ImageMagick";
    for (const bool own : {false, true}) {
        SCOPED_TRACE(own ? "its own line screen" : "the default screen");
        const auto rows = PrintGrey(own, 150);
        ASSERT_FALSE(rows.empty());
        std::size_t black = 0, white = 0, other = 0, uniformRows = 0;
        for (const auto& row : rows) {
            std::size_t rowBlack = 0;
            for (const int v : row) {
                if (v == 0) ++black, ++rowBlack;
                else if (v == 255) ++white;
                else ++other;
            }
            if (rowBlack == 0 || rowBlack == row.size()) ++uniformRows;
        }
        const double total = double(black + white + other);
        EXPECT_EQ(other, 0u) << "black and white only";
        EXPECT_NEAR(black / total, 0.5, 0.15) << "half the page inked";
        // A line screen across the page makes every row one colour; the
        // default screen mixes them in every row.
        if (own) EXPECT_GT(uniformRows, rows.size() * 9 / 10);
        else EXPECT_LT(uniformRows, rows.size() / 10);
        for (const auto& entry : fs::directory_iterator(folder)) fs::remove(entry.path());
    }
}

}  // namespace
}  // namespace e2e
