// A person prints a page holding an EPS picture, a DCS picture and a CMYK
// TIFF in the real program on an X server of its own (Xvfb) with the SDL
// backend: File > Print by Control+P, Return, to the PostScript File
// printer (a grey printer), OK to the question about binary data. The status window is kept while the TIFF's file is read, and the
// printed file as Ghostscript renders it (test output folder
// e2e_print_pictures): each picture where its box is, in its own inks.
// Skipped where Xvfb, Ghostscript or ImageMagick is missing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "model/group.h"
#include "model/item_list.h"
#include "model/spread.h"
#include "pictures/get_picture.h"
#include "pictures/picture_box.h"
#include "system/print/print.h"
#include "system/window/window.h"
#include "tests/callback_subscriber.h"
#include "xtest_session.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// Set while the picture's file is read for the job: the status window is
// kept then.
std::function<void()> gWhileReading;
std::uint32_t WhileReading(void*) {
    if (gWhileReading) gWhileReading();
    return 0;
}

class XtestPrintPictures : public XtestProgramTest {
protected:
    XtestPrintPictures() : XtestProgramTest("e2e_print_pictures") {}
    void SetUp() override {
        XtestProgramTest::SetUp();
        if (IsSkipped()) return;
        if (std::system("gs --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "Ghostscript missing";
        if (std::system("command -v convert >/dev/null") != 0) GTEST_SKIP() << "ImageMagick missing";
        art = root / "art";
        printed = root / "printed";
        fs::create_directories(art);
        fs::create_directories(printed);
        const auto write = [&](const std::string& name, const std::string& text) {
            std::ofstream(art / name, std::ios::binary) << text;
        };
        // The EPS fills its left half in cyan; the DCS file's composite is
        // a black right half (its plate files are for separations).
        write("cyan.eps", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 80\n%%DocumentProcessColors: Cyan\n"
                          "%%EndComments\n1 0 0 0 setcmykcolor 0 0 50 80 rectfill\n%%EOF\n");
        write("dcs.eps", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 80\n%%CyanPlate: dcs.c\n%%MagentaPlate: dcs.m\n"
                         "%%YellowPlate: dcs.y\n%%BlackPlate: dcs.k\n%%EndComments\n0 0 0 1 setcmykcolor 50 0 50 80 rectfill\n");
        const std::string empty = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 80\n%%EndComments\n";
        for (const char* plate : {"dcs.c", "dcs.m", "dcs.y", "dcs.k"}) write(plate, empty);
        ASSERT_EQ(std::system(("convert -size 100x80 xc:'cmyk(0,0,255,0)' -colorspace CMYK -depth 8 -density 72 "
                               "-units PixelsPerInch -compress None '" + (art / "yellow.tif").string() + "'").c_str()),
                  0);
        sys::SetFilePrinterFolder(printed.string());
        // The dialogs stay up for the person to use: none is answered for them.
        sys::SetIdleHook(nullptr, nullptr);
    }
    void TearDown() override {
        sys::SetFilePrinterFolder("");
        gWhileReading = nullptr;
        XtestProgramTest::TearDown();
    }
    // A box on the first page, in points from the page's corner, holding the
    // file as Get Picture places it.
    void Place(const fs::path& file, int left, int top) {
        SpreadRecord* spread = GetSpreadByIndex(1);
        const FixedRect page = GetPageEntry(spread, 0)->rect;
        ItemRecord* item = AllocItemRecord(kItemPictureBox, true);
        item->kind = kItemPictureBox;
        item->shape = kShapeRectangle;
        item->flags |= 0x0001;  // no background
        item->geometry.box = {page.top + IntToFixed(top), page.left + IntToFixed(left), page.top + IntToFixed(top + 80),
                              page.left + IntToFixed(left + 100)};
        item->itemNumber = ++CurrentDocument->settings.itemCounter;
        RelinkItemAfter(item, spread);
        SetCurrentItem(item);
        EXPECT_EQ(GetPictureCommand(file.c_str()), 0) << file;
        SetCurrentItem(nullptr);
    }
    fs::path art, printed;
};

// The printed page's pixels (RGB), as Ghostscript renders the file at 72 dpi.
struct Rendered {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    const std::uint8_t* At(int x, int y) const { return &rgb[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3]; }
};
Rendered Render(const fs::path& ps, const fs::path& png, const fs::path& ppm) {
    Rendered r;
    std::system(("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=png16m -r72 -sOutputFile='" + png.string() + "' '" +
                 ps.string() + "' > /dev/null 2>&1")
                    .c_str());
    if (std::system(("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=ppmraw -r72 -sOutputFile='" + ppm.string() + "' '" +
                     ps.string() + "' > /dev/null 2>&1")
                        .c_str()) != 0)
        return r;
    std::ifstream in(ppm, std::ios::binary);
    // The header's four words, with comment lines between them.
    std::vector<std::string> words;
    while (in && words.size() < 4) {
        in >> std::ws;
        if (in.peek() == '#') {
            std::string comment;
            std::getline(in, comment);
            continue;
        }
        std::string word;
        in >> word;
        words.push_back(word);
    }
    in.get();
    if (words.size() < 4) return r;
    const std::string magic = words[0];
    r.width = std::atoi(words[1].c_str());
    r.height = std::atoi(words[2].c_str());
    r.rgb.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (magic != "P6" || r.rgb.size() < std::size_t(r.width) * std::size_t(r.height) * 3) r = Rendered{};
    return r;
}

TEST_F(XtestPrintPictures, AnEpsADcsPictureAndACmykTiffPrintToAFile) {
    bool statusKept = false;
    std::vector<XtestStep> steps = NewDocumentByKeys();
    steps.push_back({"three pictures placed",
                     [&] {
                         Place(art / "cyan.eps", 72, 72);
                         Place(art / "dcs.eps", 200, 72);
                         Place(art / "yellow.tif", 72, 200);
                         // Modules hear when the TIFF's file is read: the status
                         // window shows the job then.
                         gWhileReading = [&] {
                             if (statusKept) return;
                             statusKept = true;
                             KeepScreen("status_window.png");
                         };
                         test_callbacks::Subscribe(197, WhileReading);
                     },
                     nullptr});
    steps.push_back({"a click on the pasteboard", [this] { Click({900, 500}); }, nullptr});
    steps.push_back({"the page", [this] { KeepScreen("page.png"); }, nullptr});
    steps.push_back({"Ctrl+P", [this] { Key(XK_p, {XK_Control_L}); }, [] { return IsActiveDialogTitled("Print"); }});
    steps.push_back({"the Print dialog", [this] { KeepScreen("print_dialog.png"); }, nullptr});
    // EPS files that do not say what data they hold may hold binary data,
    // which an ASCII job asks about.
    steps.push_back({"Return: the question about binary data", [this] { Key(XK_Return); }, [] {
                         const sys::WindowHandle active = sys::GetActiveWindow();
                         return active && sys::IsDialogWindow(active) && !IsActiveDialogTitled("Print");
                     }});
    steps.push_back({"the question", [this] { KeepScreen("binary_data_question.png"); }, nullptr});
    steps.push_back({"Return: OK prints", [this] { Key(XK_Return); }, [&] {
                         if (sys::GetActiveWindow() && sys::IsDialogWindow(sys::GetActiveWindow())) return false;
                         for (const auto& entry : fs::directory_iterator(printed))
                             if (entry.path().extension() == ".ps") return true;
                         return false;
                     }});
    Play(std::move(steps));
    EXPECT_TRUE(statusKept) << "the TIFF was read from its file";
    fs::path ps;
    for (const auto& entry : fs::directory_iterator(printed))
        if (entry.path().extension() == ".ps") ps = entry.path();
    ASSERT_FALSE(ps.empty());
    const fs::path screens = fs::path(VENNAR_TEST_OUTPUT_DIR) / "e2e_print_pictures";
    fs::create_directories(screens);
    fs::copy_file(ps, screens / "printed.ps", fs::copy_options::overwrite_existing);
    const Rendered page = Render(ps, screens / "ghostscript_page.png", root / "page.ppm");
    ASSERT_GT(page.width, 300);
    ASSERT_GT(page.height, 300);
    // Inside each box, a few points in from its edges.
    const auto colour = [&](int x, int y) {
        const std::uint8_t* p = page.At(x, y);
        return std::vector<int>{p[0], p[1], p[2]};
    };
    const auto near = [](const std::vector<int>& got, std::vector<int> want) {
        for (int i = 0; i < 3; ++i)
            if (std::abs(got[std::size_t(i)] - want[std::size_t(i)]) > 40) return false;
        return true;
    };
    const std::vector<int> cyan = colour(72 + 25, 72 + 40);
    EXPECT_TRUE(cyan[0] < 100 && cyan[2] > 180) << "the EPS's own cyan half, as the file paints it";
    EXPECT_TRUE(near(colour(72 + 75, 72 + 40), {255, 255, 255})) << "its other half is paper";
    EXPECT_TRUE(near(colour(200 + 25, 72 + 40), {255, 255, 255})) << "the DCS composite's empty half";
    EXPECT_TRUE(near(colour(200 + 75, 72 + 40), {0, 0, 0})) << "the DCS composite's black half";
    // The printer prints grey (its description names no colour): the
    // TIFF's yellow is a light grey, not the paper and not the black preview.
    const std::vector<int> yellow = colour(72 + 50, 200 + 40);
    EXPECT_TRUE(yellow[0] == yellow[1] && yellow[1] == yellow[2] && yellow[0] > 150 && yellow[0] < 250)
        << yellow[0] << " " << yellow[1] << " " << yellow[2];
    EXPECT_TRUE(near(colour(72 + 50, 200 + 100), {255, 255, 255})) << "below the TIFF";
}

}  // namespace
}  // namespace e2e
