// The real program saves a page as EPS: the header's comments, a TIFF
// preview in a binary header, DCS plates in files of their own or in the
// one file, and exports that are cancelled or fail leaving no file. Each
// file is rendered by Ghostscript with the EPS bounding box as its page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fstream>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "colour/colour_list.h"
#include "colour/item_trap.h"
#include "colour/print_settings.h"
#include "model/document.h"
#include "model/group.h"
#include "model/item.h"
#include "model/item_caches.h"
#include "model/item_list.h"
#include "model/item_services.h"
#include "model/page_operations.h"
#include "model/spread.h"
#include "pictures/eps_header.h"
#include "pictures/get_picture.h"
#include "pictures/mask_procs.h"
#include "pictures/picture_box.h"
#include "pictures/picture_import.h"
#include "pictures/picture_file.h"
#include "platform/file_manager.h"
#include "print/eps_export.h"
#include "print/eps_preview.h"
#include "print/postscript_drawing.h"
#include "print/print_records.h"
#include "page_points.h"
#include "scripted_program.h"
#include "text/story.h"
#include "text/text_chain.h"
#include "ui/application_preferences.h"
#include "tests/callback_subscriber.h"
#include "tests/platform/metafile_builder.h"
#include "ui/alert_answers.h"

namespace e2e {
namespace {

std::int16_t gAnswer = 1;
std::vector<std::string> gAsked;
std::int16_t Answer(const AlertQuestion& q) {
    gAsked.push_back(q.text ? q.text : "");
    return gAnswer;
}

std::uint32_t Le32(const std::string& s, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | std::uint8_t(s.at(at + std::size_t(i)));
    return v;
}

class EpsExportProgramTest : public ScriptedProgramTest {
protected:
    void SetUp() override {
        ScriptedProgramTest::SetUp();
        out = root / "exported";
        fs::create_directories(out);
        gAnswer = 1;
        gAsked.clear();
        previous = SetAlertAnswerHook(&Answer);
    }
    void TearDown() override {
        SetAlertAnswerHook(previous);
        ScriptedProgramTest::TearDown();
    }
    // A box of a colour 72 points from the page's left edge and 90 from its
    // top, 100 wide and 80 high.
    static void AddBox(std::uint16_t colour, std::int16_t spreadIndex = 1, int left = 72) {
        SpreadRecord* spread = GetSpreadByIndex(spreadIndex);
        ASSERT_NE(spread, nullptr);
        const FixedRect page = GetPageEntry(spread, 0)->rect;
        ItemRecord* item = AllocItemRecord(kItemPlain, true);
        ASSERT_NE(item, nullptr);
        item->kind = kItemPlain;
        item->shape = kShapeRectangle;
        const Fixed l = page.left + IntToFixed(1 + left), t = page.top + IntToFixed(1 + 90);
        SetItemBoxRect(item, {t, l, t + IntToFixed(80), l + IntToFixed(100)}, false);
        item->backgroundColor = colour;
        item->backgroundShade = 0x10000;
        item->itemNumber = ++CurrentDocument->settings.itemCounter;
        RelinkItemAfter(item, spread);
    }
    // The print settings of the export: composite colour or black only,
    // separations, data form ASCII, scale 100 %, no bleed.
    static void Settings(bool colour, bool separations, Fixed scale = kFixedOne, Fixed bleed = 0) {
        PrintSettingsRecord& s = *PrintSettings();
        s.blockFlags = colour ? s.blockFlags | kBlockCompositeColour : s.blockFlags & ~kBlockCompositeColour;
        s.jobFlags &= ~(kJobSeparations | kJobSpreads | kJobDataMask | kJobTilingMask | kJobRegistrationMask);
        if (separations) s.jobFlags |= kJobSeparations;
        s.jobFlags |= 1u << 22;  // normal output
        s.scale = scale;
        s.bleed = bleed;
    }
    // Ghostscript's rendering at 72 dpi with the bounding box as the page:
    // grey pixels of the first page; its status.
    struct Image {
        int status = -1, width = 0, height = 0;
        std::string messages;
        std::vector<unsigned char> pixels;
        int At(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
    };
    Image Render(const fs::path& eps) const {
        fs::copy_file(eps, fs::path(VENNAR_TEST_OUTPUT_DIR) / ("eps_export_" + eps.filename().string()),
                      fs::copy_options::overwrite_existing);
        Image image;
        const fs::path pgm = root / "eps.pgm", log = root / "gs.log";
        const std::string command = "gs -q -dSAFER -dNOPAUSE -dBATCH -dEPSCrop -dGraphicsAlphaBits=1 -sDEVICE=pgmraw "
                                    "-r72 -sOutputFile=" + pgm.string() + " " + eps.string() + " > " + log.string() + " 2>&1";
        image.status = std::system(command.c_str());
        image.messages = ReadAll(log);
        std::string data = ReadAll(pgm);
        if (data.compare(0, 4, "P5\n#") == 0) data.erase(3, data.find('\n', 3) - 2);
        int max = 0, consumed = 0;
        if (std::sscanf(data.c_str(), "P5 %d %d %d%n", &image.width, &image.height, &max, &consumed) == 3)
            image.pixels.assign(data.begin() + consumed + 1, data.end());
        return image;
    }
    // Runs the export of page 1 in the mode at the end of the steps.
    void Export(const fs::path& file, std::int16_t mode, std::uint16_t preview, std::int16_t* result,
                std::function<void()> before = nullptr, std::int16_t page = 1, bool spread = false) {
        std::vector<std::function<void()>> steps;
        NewDocumentSteps(steps);
        steps.push_back([=] {
            if (before) before();
            ASSERT_TRUE(SetEpsExportPage(page, spread, file.string()));
            GetPageOutputRecord()->previewKind = preview;
            *result = RunEpsExport(mode);
            CurrentDocument->changeFlags = 0;
        });
        RunScript(steps);
    }
    // A page edge rounded to whole points.
    static int Points(Fixed edge) { return (edge + 0x8000) >> 16; }
    // The program's own EPS reader on the file: its plate entries.
    static std::vector<EpsPlateEntry> PlatesRead(const std::string& bytes, EpsInfoRecord* record) {
        MemoryPictureStream stream(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        *record = EpsInfoRecord{};
        EXPECT_EQ(ParseEpsHeader(stream, kEpsCollectPlates, record), 0);
        return EpsPlateEntries(*record);
    }
    static std::string Line(const std::string& text, const std::string& start) {
        const std::size_t at = text.find("\r\n" + start);
        if (at == std::string::npos) return {};
        return text.substr(at + 2, text.find("\r\n", at + 2) - at - 2);
    }
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(out)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    fs::path out;
    AlertAnswerHook previous = nullptr;
};

TEST_F(EpsExportProgramTest, ACompositePageRendersWithItsComments) {
    if (std::system("gs --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no Ghostscript";
    const fs::path eps = out / "page.eps";
    std::int16_t result = -1;
    FixedRect page{};
    Export(eps, kEpsModeSingleFile, kPreviewNone, &result, [&] {
        AddBox(1);
        Settings(false, false);
        page = GetPageEntry(GetSpreadByIndex(1), 0)->rect;
    });
    ASSERT_EQ(result, 0);
    const std::string text = ReadAll(eps);
    const int width = Points(page.right) - Points(page.left), height = Points(page.bottom) - Points(page.top);
    EXPECT_EQ(text.substr(0, 25), "%!PS-Adobe-2.0 EPSF-1.2\r\n");
    EXPECT_EQ(Line(text, "%%Creator:").substr(0, 38), "%%Creator: ZovakVennar(R) for Windows ");
    EXPECT_EQ(Line(text, "%%Title:").substr(Line(text, "%%Title:").size() - 9), " (Page 1)");
    EXPECT_EQ(Line(text, "%%BoundingBox:"), "%%BoundingBox: 0 0 " + std::to_string(width) + " " +
                                                    std::to_string(height) + " ");
    EXPECT_EQ(Line(text, "%%DocumentData:"), "%%DocumentData: Clean7Bit");
    EXPECT_EQ(text.find("%%DocumentProcessColors"), std::string::npos) << "black-only output names no colours";
    EXPECT_EQ(text.find("%%DocumentCustomColors"), std::string::npos);
    EXPECT_LT(text.find("%%EndComments"), text.find("showpage"));
    EXPECT_NE(text.find("showpage\r\n%%Trailer\r\n"), std::string::npos);
    const Image image = Render(eps);
    ASSERT_EQ(image.status, 0) << image.messages;
    EXPECT_TRUE(image.messages.empty()) << image.messages;
    ASSERT_EQ(image.width, width);
    ASSERT_EQ(image.height, height);
    EXPECT_LT(image.At(72 + 50, 90 + 40), 40) << "the box, black, where the page has it";
    EXPECT_GT(image.At(72 + 50, 90 + 100), 215) << "below it the page is white";
    EXPECT_GT(image.At(20, 20), 215);
    EXPECT_EQ(Files(), std::vector<std::string>{"page.eps"});
}

// Text on the page: its font is named in the header, and the file renders
// with the words dark where the box holds them.
TEST_F(EpsExportProgramTest, APageOfTextNamesItsFonts) {
    if (std::system("gs --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no Ghostscript";
    const fs::path eps = out / "text.eps";
    std::int16_t result = -1;
    bool haveBox = false;
    Export(eps, kEpsModeSingleFile, kPreviewNone, &result, [&] {
        Settings(false, false);
        TextBoxRecord* box = FirstAutomaticBox();
        haveBox = box != nullptr;
        if (!box) {
            box = AsTextBox(AllocItemRecord(kItemTextBox, true));
            ASSERT_NE(box, nullptr);
            box->kind = kItemTextBox;
            box->shape = kShapeRectangle;
            const FixedRect page = GetPageEntry(GetSpreadByIndex(1), 0)->rect;
            SetItemBoxRect(box, {page.top + IntToFixed(37), page.left + IntToFixed(37), page.top + IntToFixed(200),
                                 page.left + IntToFixed(400)}, false);
            box->itemNumber = ++CurrentDocument->settings.itemCounter;
            RelinkItemAfter(box, GetSpreadByIndex(1));
            ASSERT_EQ(CreateBoxStory(box, 0), 0);
        }
        const std::string words = "Harbour lights at dusk";
        ASSERT_EQ(InsertStoryBytes(box->content, 0, words.c_str(), std::int32_t(words.size())), 0);
    });
    ASSERT_EQ(result, 0);
    const std::string text = ReadAll(eps);
    const std::string fonts = Line(text, "%%DocumentFonts:");
    ASSERT_FALSE(fonts.empty()) << text.substr(0, 1200);
    EXPECT_GT(fonts.size(), std::string("%%DocumentFonts: ").size()) << "a font is named";
    const Image image = Render(eps);
    ASSERT_EQ(image.status, 0) << image.messages;
    int dark = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) dark += image.At(x, y) < 128;
    EXPECT_GT(dark, 50) << "the words are drawn" << (haveBox ? "" : " (in a box of the test's own)");
}

TEST_F(EpsExportProgramTest, ColourOutputNamesTheInksUsedAndTheBoxGrowsByTheBleed) {
    if (std::system("gs --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no Ghostscript";
    const fs::path eps = out / "colour.eps";
    std::int16_t result = -1;
    FixedRect page{};
    Export(eps, kEpsModeSingleFile, kPreviewNone, &result, [&] {
        AddBox(5);  // cyan
        Settings(true, false, kFixedOne / 2, IntToFixed(9));
        page = GetPageEntry(GetSpreadByIndex(1), 0)->rect;
    });
    ASSERT_EQ(result, 0);
    const std::string text = ReadAll(eps);
    EXPECT_EQ(Line(text, "%%DocumentProcessColors:"), "%%DocumentProcessColors: Cyan");
    const int width = Points(page.right) - Points(page.left), height = Points(page.bottom) - Points(page.top);
    const auto half = [](int v) { return std::to_string(int(std::lround(v / 2.0))); };
    EXPECT_EQ(Line(text, "%%BoundingBox:"),
              "%%BoundingBox: " + half(-9) + " " + half(-9) + " " + half(width + 9) + " " + half(height + 9) + " ");
    const Image image = Render(eps);
    ASSERT_EQ(image.status, 0) << image.messages;
    EXPECT_LT(image.At(5 + (72 + 50) / 2, 5 + (90 + 40) / 2), 230) << "the cyan box at half size, inside the bleed";
}

TEST_F(EpsExportProgramTest, APreviewSitsInTheBinaryHeader) {
    if (std::system("gs --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no Ghostscript";
    const fs::path eps = out / "preview.eps";
    std::int16_t result = -1;
    Export(eps, kEpsModeSingleFile, kPreviewTiff, &result, [] {
        AddBox(1);
        Settings(true, false);
    });
    ASSERT_EQ(result, 0);
    const std::string file = ReadAll(eps);
    ASSERT_GT(file.size(), 30u);
    EXPECT_EQ(file.substr(0, 4), "\xC5\xD0\xD3\xC6");
    const std::uint32_t psStart = Le32(file, 4), psLength = Le32(file, 8);
    const std::uint32_t tiffStart = Le32(file, 20), tiffLength = Le32(file, 24);
    EXPECT_EQ(tiffStart, 30u);
    EXPECT_GT(tiffLength, 0u);
    EXPECT_EQ(psStart, 30 + tiffLength);
    EXPECT_EQ(psStart + psLength, file.size());
    EXPECT_EQ(file.substr(psStart, 23), "%!PS-Adobe-2.0 EPSF-1.2");
    EXPECT_EQ(std::uint8_t(file[28]) | std::uint8_t(file[29]) << 8, 0xFFFF);
    const fs::path tiff = root / "preview.tif";
    {
        std::FILE* f = std::fopen(tiff.c_str(), "wb");
        std::fwrite(file.data() + tiffStart, 1, tiffLength, f);
        std::fclose(f);
    }
    const fs::path info = root / "tiffinfo.txt";
    EXPECT_EQ(std::system(("tiffinfo " + tiff.string() + " > " + info.string() + " 2>&1").c_str()), 0);
    EXPECT_NE(ReadAll(info).find("palette color"), std::string::npos) << ReadAll(info);
    // ImageMagick reads the preview: the box dark where the page has it.
    const fs::path pgm = root / "preview.pgm";
    if (std::system(("convert " + tiff.string() + " " + pgm.string() + " > /dev/null 2>&1").c_str()) == 0) {
        std::string data = ReadAll(pgm);
        int w = 0, h = 0, max = 0, consumed = 0;
        ASSERT_EQ(std::sscanf(data.c_str(), "P5 %d %d %d%n", &w, &h, &max, &consumed), 3);
        const auto at = [&](int x, int y) { return std::uint8_t(data[std::size_t(consumed + 1 + y * w + x)]); };
        EXPECT_LT(at(72 + 50, 90 + 40), 40) << "the box in the preview";
        EXPECT_GT(at(300, 400), 215);
    }
    if (std::system("which epstool > /dev/null 2>&1") == 0) {
        const fs::path dump = root / "epstool.txt";
        EXPECT_EQ(std::system(("epstool --dump " + eps.string() + " > " + dump.string() + " 2>&1").c_str()), 0)
            << ReadAll(dump);
    }
    const Image image = Render(eps);
    ASSERT_EQ(image.status, 0) << image.messages;
    EXPECT_LT(image.At(72 + 50, 90 + 40), 40);
}

TEST_F(EpsExportProgramTest, DcsOneWritesAFilePerPlateNamedInTheComposite) {
    if (std::system("gs --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no Ghostscript";
    const fs::path eps = out / "page.eps";
    std::int16_t result = -1;
    Export(eps, kEpsModeDcs1, kPreviewNone, &result, [] {
        AddBox(5);
        AddBox(1, 1, 300);
        Settings(true, true);
    });
    ASSERT_EQ(result, 0);
    const std::string text = ReadAll(eps);
    EXPECT_NE(text.find("\r\n%%CyanPlate: page_C.eps\r\n"), std::string::npos) << text.substr(0, 1500);
    EXPECT_NE(text.find("\r\n%%BlackPlate: page_K.eps\r\n"), std::string::npos);
    EXPECT_LT(text.find("%%CyanPlate:"), text.find("%%EndComments"));
    EpsInfoRecord record{};
    const std::vector<EpsPlateEntry> read = PlatesRead(text, &record);
    std::vector<std::string> names;
    for (const EpsPlateEntry& e : read) names.push_back(e.fileName);
    EXPECT_NE(std::find(names.begin(), names.end(), "page_C.eps"), names.end()) << "the reader finds the plates";
    EXPECT_NE(std::find(names.begin(), names.end(), "page_K.eps"), names.end());
    FreeEpsInfoRecord(&record);
    for (const char* plate : {"page_C.eps", "page_K.eps"}) {
        ASSERT_TRUE(fs::exists(out / plate)) << plate;
        const Image image = Render(out / plate);
        EXPECT_EQ(image.status, 0) << plate << image.messages;
    }
    const Image cyan = Render(out / "page_C.eps");
    ASSERT_GT(cyan.width, 400);
    EXPECT_LT(cyan.At(72 + 50, 90 + 40), 40) << "the cyan box on the cyan plate";
    EXPECT_GT(cyan.At(300 + 50, 90 + 40), 215) << "the black box is not";
}

TEST_F(EpsExportProgramTest, SingleFileDcsTwoHoldsEachPlatesOffsetAndLength) {
    const fs::path eps = out / "one.eps";
    std::int16_t result = -1;
    Export(eps, kEpsModeSingleFile, kPreviewNone, &result, [] {
        AddBox(5);
        AddBox(1, 1, 300);
        Settings(true, true);
    });
    ASSERT_EQ(result, 0);
    const std::string text = ReadAll(eps);
    int plates = 0;
    for (std::size_t at = text.find("%%PlateFile: "); at != std::string::npos && at < text.find("%%EndComments");
         at = text.find("%%PlateFile: ", at + 1)) {
        ++plates;
        const std::size_t hash = text.find('#', at);
        unsigned long offset = 0, length = 0;
        ASSERT_EQ(std::sscanf(text.c_str() + hash + 1, "%lu %lu", &offset, &length), 2) << text.substr(at, 60);
        ASSERT_LE(offset + length, text.size());
        EXPECT_EQ(text.substr(offset, 23), "%!PS-Adobe-2.0 EPSF-1.2");
        EXPECT_EQ(text.substr(offset + length - 11, 11), "%%Trailer\r\n") << "the plate ends where its length says";
    }
    EXPECT_GE(plates, 2);
    EpsInfoRecord record{};
    const std::vector<EpsPlateEntry> read = PlatesRead(text, &record);
    ASSERT_EQ(int(read.size()), plates) << "the reader takes every plate";
    for (const EpsPlateEntry& e : read) {
        EXPECT_GT(e.end, e.start) << e.plateName;
        EXPECT_EQ(text.substr(e.start, 23), "%!PS-Adobe-2.0 EPSF-1.2") << e.plateName;
    }
    FreeEpsInfoRecord(&record);
    EXPECT_EQ(Files(), std::vector<std::string>{"one.eps"});
}

TEST_F(EpsExportProgramTest, DcsTwoInSeparateFilesNamesThemLocal) {
    const fs::path eps = out / "page.eps";
    std::int16_t result = -1;
    Export(eps, kEpsModeDcs2Files, kPreviewNone, &result, [] {
        AddBox(5);
        AddBox(1, 1, 300);
        Settings(true, true);
    });
    ASSERT_EQ(result, 0);
    const std::string text = ReadAll(eps);
    EXPECT_NE(text.find("\r\n%%PlateFile: (Cyan) EPS Local page_C.eps\r\n"), std::string::npos) << text.substr(0, 1500);
    EXPECT_NE(text.find("\r\n%%PlateFile: (Black) EPS Local page_K.eps\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\n%%DocumentProcSets: ZovakVennar_EPS_"), std::string::npos);
    for (const char* plate : {"page_C.eps", "page_K.eps"}) {
        ASSERT_TRUE(fs::exists(out / plate)) << plate;
        EXPECT_EQ(ReadAll(out / plate).substr(0, 23), "%!PS-Adobe-2.0 EPSF-1.2") << plate;
    }
    EpsInfoRecord record{};
    EXPECT_GE(PlatesRead(text, &record).size(), 2u);
    FreeEpsInfoRecord(&record);
}

// A spot colour (the default red): composite output prints it in process
// inks; the composite of a separated export names it with its CMYK
// equivalent; DCS 1.0 writes its plate to page_2.eps, named by a comment
// line of its own; single-file DCS 2.0 gives it an offset and a length.
TEST_F(EpsExportProgramTest, ASpotColourIsNamedAndGetsItsPlate) {
    if (std::system("gs --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no Ghostscript";
    const fs::path eps = out / "page.eps";
    std::int16_t result = -1;
    const auto page = [] {
        AddBox(kColorRed);
        AddBox(5, 1, 300);
    };
    Export(eps, kEpsModeSingleFile, kPreviewNone, &result, [&] {
        page();
        Settings(true, false);
    });
    ASSERT_EQ(result, 0);
    std::string text = ReadAll(eps);
    EXPECT_EQ(Line(text, "%%DocumentProcessColors:"), "%%DocumentProcessColors: Cyan Magenta Yellow")
        << "composite output prints the spot colour in process inks";
    EXPECT_EQ(Line(text, "%%DocumentCustomColors:"), "");
    EXPECT_EQ(Render(eps).status, 0);

    fs::remove(eps);
    Export(eps, kEpsModeDcs1, kPreviewNone, &result, [&] {
        page();
        Settings(true, true);
    });
    ASSERT_EQ(result, 0);
    text = ReadAll(eps);
    EXPECT_EQ(Line(text, "%%DocumentProcessColors:"), "%%DocumentProcessColors: Cyan");
    EXPECT_EQ(Line(text, "%%DocumentCustomColors:"), "%%DocumentCustomColors: (Red)") << text.substr(0, 900);
    // The colour's CMYK as colour separation converts it: red's magenta and
    // yellow, no cyan or black.
    float cmyk[4] = {};
    char name[16] = {};
    EXPECT_EQ(std::sscanf(Line(text, "%%CMYKCustomColor:").c_str(), "%%%%CMYKCustomColor: %f %f %f %f %15s", &cmyk[0],
                          &cmyk[1], &cmyk[2], &cmyk[3], name),
              5)
        << Line(text, "%%CMYKCustomColor:");
    EXPECT_EQ(std::string(name), "(Red)");
    EXPECT_EQ(cmyk[0] + cmyk[3], 0.0f);
    EXPECT_GT(cmyk[1], 0.95f);
    EXPECT_GT(cmyk[2], 0.95f);
    const std::string spot = "page_" + std::to_string(kColorRed) + ".eps";
    EXPECT_NE(text.find("\r\n%%CyanPlate: page_C.eps\r\n"), std::string::npos) << text.substr(0, 1200);
    const std::size_t named = text.find(" " + spot + "\r\n");
    ASSERT_NE(named, std::string::npos) << text.substr(0, 1200);
    EXPECT_LT(named, text.find("%%EndComments"));
    EXPECT_EQ(text.substr(text.rfind("\r\n", named) + 2, 2), "%%") << "a comment line names it";
    ASSERT_TRUE(fs::exists(out / spot));
    const Image red = Render(out / spot);
    ASSERT_EQ(red.status, 0) << red.messages;
    EXPECT_LT(red.At(72 + 50, 90 + 40), 40) << "the red box on its plate";
    EXPECT_GT(red.At(300 + 50, 90 + 40), 215) << "the cyan box is not";
    for (const auto& f : fs::directory_iterator(out)) fs::remove(f.path());

    Export(eps, kEpsModeSingleFile, kPreviewNone, &result, [&] {
        page();
        Settings(true, true);
    });
    ASSERT_EQ(result, 0);
    text = ReadAll(eps);
    const std::string plate = Line(text, "%%PlateFile: (Red)");
    unsigned long offset = 0, length = 0;
    ASSERT_EQ(std::sscanf(plate.c_str(), "%%%%PlateFile: (Red) EPS #%lu %lu", &offset, &length), 2) << plate;
    ASSERT_LE(offset + length, text.size());
    EXPECT_EQ(text.substr(offset, 23), "%!PS-Adobe-2.0 EPSF-1.2");
    EXPECT_EQ(text.substr(offset + length - 11, 11), "%%Trailer\r\n");
}

// The spread's trap cache, made for the passes, goes with the export, so
// that a later one traps the page as it is then.
TEST_F(EpsExportProgramTest, AnExportLeavesNoTrapCache) {
    const fs::path eps = out / "page.eps";
    std::int16_t result = -1;
    bool cached = false;
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        AddBox(5);
        AddBox(1, 1, 300);
        Settings(true, true);
        static bool* during;
        during = &cached;
        test_callbacks::Subscribe(194, [](void*) -> std::uint32_t {
            *during = *during || GetSpreadTrapCache(1) != kNoHandle;
            return 0;
        });
        ASSERT_TRUE(SetEpsExportPage(1, false, eps.string()));
        GetPageOutputRecord()->previewKind = kPreviewNone;
        result = RunEpsExport(kEpsModeDcs1);
        EXPECT_EQ(GetSpreadTrapCache(1), kNoHandle);
        CurrentDocument->changeFlags = 0;
    });
    RunScript(steps);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(cached) << "the passes trap through the cache";
}

// A drawn picture on the page: the survey draws it through the port the
// page is written through (the export's own), which marks the plates the
// drawing needs, and no port is left named in the job record afterwards.
TEST_F(EpsExportProgramTest, TheSurveyDrawsThroughTheExportsPort) {
    const fs::path eps = out / "page.eps";
    std::int16_t result = -1;
    static std::vector<GraphicsPort*> surveyed, written;
    surveyed.clear();
    written.clear();
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        SpreadRecord* spread = GetSpreadByIndex(1);
        const FixedRect page = GetPageEntry(spread, 0)->rect;
        MetafileBuilder m;
        m.objects = 2;
        m.Brush(sys::MakeColorRef(0, 0, 0)).Select(0).Pen(sys::MakeColorRef(0, 0, 0)).Select(1);
        m.Record(sys::kMetaPolygon, {3, 0, 16, 8, 0, 16, 16});
        auto* box = static_cast<PictureBoxRecord*>(AllocItemRecord(kItemPictureBox, true));
        ASSERT_NE(box, nullptr);
        box->kind = kItemPictureBox;
        box->shape = kShapeRectangle;
        const Fixed l = page.left + IntToFixed(73), t = page.top + IntToFixed(91);
        SetItemBoxRect(box, {t, l, t + IntToFixed(16), l + IntToFixed(16)}, false);
        box->flags |= 0x0001;
        box->content = MakeMetafilePicture(m.Bytes(), ShortRect{0, 0, 16, 16});
        PictureFileRecordHead head{};
        head.fileType = kPictureTypeWmf;
        head.boundsBottom = head.boundsRight = IntToFixed(16);
        box->pictureRecord = NewPictureFileRecord(head, "/p/drawn.wmf");
        ResetPictureFieldsForImport(box);
        box->pictureContentType = 0;
        box->itemNumber = ++CurrentDocument->settings.itemCounter;
        RelinkItemAfter(box, spread);
        Settings(true, false);
        test_callbacks::Subscribe(kCallbackPictureDrawing, [](void* record) -> std::uint32_t {
            if (static_cast<PictureDrawingCallbackRecord*>(record)->value == 1)
                (PsSurveyDrawing() ? surveyed : written).push_back(CurrentPort());
            return 0;
        });
        ASSERT_TRUE(SetEpsExportPage(1, false, eps.string()));
        GetPageOutputRecord()->previewKind = kPreviewNone;
        result = RunEpsExport(kEpsModeSingleFile);
        EXPECT_EQ(GetSurveyPort(), nullptr);
        EXPECT_EQ(+GetPrintJobRecord()->surveyPort, 0u);
        CurrentDocument->changeFlags = 0;
    });
    RunScript(steps);
    EXPECT_EQ(result, 0);
    ASSERT_EQ(surveyed.size(), 1u) << "the survey draws the picture once";
    ASSERT_EQ(written.size(), 1u) << "and the page once";
    EXPECT_EQ(surveyed[0], written[0]);
    EXPECT_EQ(Line(ReadAll(eps), "%%DocumentProcessColors:"), "%%DocumentProcessColors: Black")
        << "the drawing marks its plates through the port";
}

// Cancel at the question before an existing plate file is replaced, and a
// disk that fills during the plates: no file of the export is left, and
// the files of those names from before stay as they were.
TEST_F(EpsExportProgramTest, ACancelledOrFailedExportLeavesNoFile) {
    const fs::path eps = out / "page.eps";
    std::int16_t result = -1;
    std::ofstream(out / "page_K.eps") << "kept";
    gAnswer = 2;
    Export(eps, kEpsModeDcs1, kPreviewNone, &result, [] {
        AddBox(5);
        AddBox(1, 1, 300);
        Settings(true, true);
    });
    EXPECT_EQ(result, kEpsCancelled);
    ASSERT_FALSE(gAsked.empty());
    EXPECT_NE(gAsked.back().find("\"page_K.eps\" already exists"), std::string::npos) << gAsked.back();
    EXPECT_EQ(Files(), std::vector<std::string>{"page_K.eps"});
    EXPECT_EQ(ReadAll(out / "page_K.eps"), "kept");

    fs::remove(out / "page_K.eps");
    std::ofstream(eps) << "an earlier export";
    gAnswer = 1;
    static int pagesEnded;
    pagesEnded = 0;
    Export(eps, kEpsModeDcs1, kPreviewNone, &result, [] {
        AddBox(5);
        AddBox(1, 1, 300);
        Settings(true, true);
        // The composite is written; the disk is full when the first
        // plate's page ends.
        test_callbacks::Subscribe(194, [](void*) -> std::uint32_t {
            if (++pagesEnded == 2) FailFileTransfersAfter(0, 100000, ENOSPC);
            return 0;
        });
    });
    FailFileTransfersAfter(0, 0, 0);
    EXPECT_EQ(pagesEnded, 2) << "the export stopped at the first plate";
    EXPECT_NE(result, 0);
    EXPECT_EQ(Files(), std::vector<std::string>{"page.eps"}) << "only the file from before";
    EXPECT_EQ(ReadAll(eps), "an earlier export") << "back as it was";
}

TEST_F(EpsExportProgramTest, ASpreadExportNamesItsPages) {
    const fs::path eps = out / "spread.eps";
    std::int16_t result = -1;
    std::string title;
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps, [](sys::WindowHandle dialog) {
        sys::CheckDialogButton(dialog, 11, sys::kCheckChecked);  // facing pages
        sys::SendWindowMessage(dialog, sys::kMessageCommand, sys::MakeLong(11, sys::kButtonClicked),
                               sys::GetDialogItem(dialog, 11));
    });
    steps.push_back([&] {
        ASSERT_TRUE(InsertPages(1, 4, 0, nullptr));
        Settings(false, false);
        PrintSettings()->jobFlags |= kJobSpreads;
        for (const std::int16_t page : {1, 5}) {
            ASSERT_TRUE(SetEpsExportPage(page, true, eps.string()));
            GetPageOutputRecord()->previewKind = kPreviewNone;
            result = RunEpsExport(kEpsModeSingleFile);
            EXPECT_EQ(result, 0);
            title += Line(ReadAll(eps), "%%Title:") + "\n";
        }
        // Without Spread the same page is named alone.
        PrintSettings()->jobFlags &= ~kJobSpreads;
        ASSERT_TRUE(SetEpsExportPage(5, true, eps.string()));
        GetPageOutputRecord()->previewKind = kPreviewNone;
        EXPECT_EQ(RunEpsExport(kEpsModeSingleFile), 0);
        title += Line(ReadAll(eps), "%%Title:") + "\n";
        CurrentDocument->changeFlags = 0;
    });
    RunScript(steps);
    EXPECT_NE(title.find(" (Page 1)\n"), std::string::npos) << title;
    EXPECT_NE(title.find(" (Page 4 - 5)\n"), std::string::npos) << title;
    EXPECT_NE(title.find(" (Page 5)\n"), std::string::npos) << title;
}


// OPI comments in an exported page place the picture in the EPS file's own
// coordinates, at its scale: with the OPI-in-EPS preference the comments
// and the image are both written, and the corners the comments give are
// where the image renders; "Omit TIFF" gives the same comments and leaves
// the image out. The file is never flipped, so neither are the comments
// when the print settings ask for Page Flip.
TEST_F(EpsExportProgramTest, OpiCommentsPlaceThePictureWhereTheFileDrawsIt) {
    if (std::system("gs --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no Ghostscript";
    if (std::system("convert -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no ImageMagick";
    // 400 x 320 black pixels at 288 dpi: 100 x 80 points.
    const fs::path tiff = root / "black.tif";
    ASSERT_EQ(std::system(("convert -size 400x320 xc:black -colorspace Gray -depth 8 -density 288 -units PixelsPerInch "
                           "-compress None '" + tiff.string() + "'").c_str()),
              0);
    const struct Case {
        const char* name;
        std::uint32_t opi;
        bool preference, image;
        std::uint32_t flips = 0;
    } cases[] = {{"Include Images, OPI in EPS", 0, true, true},
                 {"Omit TIFF", 1, false, false},
                 {"Page Flip both ways", 0, true, true, kJobFlipHorizontal | kJobFlipVertical}};
    std::string positions[3];
    for (std::size_t i = 0; i < 3; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const fs::path eps = out / ("opi" + std::to_string(i) + ".eps");
        std::int16_t result = -1;
        std::vector<std::function<void()>> steps;
        NewDocumentSteps(steps);
        steps.push_back([&] {
            SpreadRecord* spread = GetSpreadByIndex(1);
            const FixedRect page = GetPageEntry(spread, 0)->rect;
            ItemRecord* item = AllocItemRecord(kItemPictureBox, true);
            ASSERT_NE(item, nullptr);
            item->kind = kItemPictureBox;
            item->shape = kShapeRectangle;
            const Fixed l = page.left + IntToFixed(1 + 72), t = page.top + IntToFixed(1 + 90);
            SetItemBoxRect(item, {t, l, t + IntToFixed(80), l + IntToFixed(100)}, false);
            item->flags |= 0x0001;  // no background
            item->itemNumber = ++CurrentDocument->settings.itemCounter;
            RelinkItemAfter(item, spread);
            ItemRecord* previous = CurrentItem;
            SetCurrentItem(item);
            EXPECT_EQ(GetPictureCommand(tiff.c_str()), 0);
            SetCurrentItem(previous);
            Settings(false, false, 0x8000);
            PrintSettings()->jobFlags |= c.opi << kJobOpiShift | c.flips;
            ApplicationPreferences* preferences = GetApplicationPreferences();
            ASSERT_NE(preferences, nullptr);
            if (c.preference) preferences->flags26 |= kAppFlagsOpiInEps;
            ASSERT_TRUE(SetEpsExportPage(1, false, eps.string()));
            GetPageOutputRecord()->previewKind = kPreviewNone;
            result = RunEpsExport(kEpsModeSingleFile);
            preferences->flags26 &= ~kAppFlagsOpiInEps;
            CurrentDocument->changeFlags = 0;
        });
        RunScript(steps);
        ASSERT_EQ(result, 0);
        const std::string text = ReadAll(eps);
        positions[i] = Line(text, "%ALDImagePosition:");
        ASSERT_FALSE(positions[i].empty());
        EXPECT_EQ(text.find("%%BeginBinary") != std::string::npos, c.image);
        const Image image = Render(eps);
        ASSERT_EQ(image.status, 0) << image.messages;
        EXPECT_TRUE(image.messages.empty()) << image.messages;
        int left = image.width, right = -1, top = image.height, bottom = -1;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                if (image.At(x, y) < 128) {
                    left = std::min(left, x), right = std::max(right, x + 1);
                    top = std::min(top, y), bottom = std::max(bottom, y + 1);
                }
        if (!c.image) {
            EXPECT_EQ(right, -1) << "the image is left to the OPI server";
            continue;
        }
        // Half size: 50 x 40 points, 36 from the file's left edge and 45
        // from its top.
        EXPECT_NEAR(right - left, 50, 1);
        EXPECT_NEAR(bottom - top, 40, 1);
        EXPECT_NEAR(left, 36, 1);
        EXPECT_NEAR(top, 45, 1);
        // Lower left, upper left, upper right, lower right, from the
        // file's lower left.
        std::vector<double> corners;
        std::istringstream numbers(positions[i].substr(std::strlen("%ALDImagePosition:")));
        for (double v; numbers >> v;) corners.push_back(v);
        ASSERT_EQ(corners.size(), 8u) << positions[i];
        const double expected[8] = {double(left), double(image.height - bottom), double(left), double(image.height - top),
                                    double(right), double(image.height - top), double(right), double(image.height - bottom)};
        for (int k = 0; k < 8; ++k) EXPECT_NEAR(corners[std::size_t(k)], expected[k], 1.0) << positions[i];
    }
    EXPECT_EQ(positions[0], positions[1]) << "Omit TIFF places it alike";
    EXPECT_EQ(positions[0], positions[2]) << "Page Flip leaves an EPS file as it is";
}

}  // namespace
}  // namespace e2e
