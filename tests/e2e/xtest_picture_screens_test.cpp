// A person gives a grey picture a screen of its own in the real program on an
// X server of its own (Xvfb) with the SDL backend: the picture selected,
// Style > Halftone by Alt+S and H, the Line function chosen in the dialog by
// Alt+U and L, Return; then File > Print by Control+P and
// Return, black only, to the Raster File printer. A second picture beside
// it is turned by 30 degrees. The printed page (test output folder
// e2e_picture_screens) holds only black and white: the first picture in
// lines across the page (the line screen at the default angle, 0), the turned one
// screened with the default screen over its turned footprint, the corners
// of its box open. Skipped where Xvfb or ImageMagick is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "colour/print_settings.h"
#include "model/item_caches.h"
#include "model/item_list.h"
#include "model/picture_fields.h"
#include "model/group.h"
#include "model/spread.h"
#include "pictures/get_picture.h"
#include "pictures/picture_box.h"
#include "platform/printer_access.h"
#include "system/print/print.h"
#include "system/window/window.h"
#include "xtest_session.h"

// The X headers name a macro as the printer's device mode.
#ifdef DeviceMode
#undef DeviceMode
#endif

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr int kDpi = 150;

class XtestPictureScreens : public XtestProgramTest {
protected:
    XtestPictureScreens() : XtestProgramTest("e2e_picture_screens") {}
    void SetUp() override {
        XtestProgramTest::SetUp();
        if (IsSkipped()) return;
        if (std::system("command -v convert >/dev/null") != 0) GTEST_SKIP() << "ImageMagick missing";
        printed = root / "printed";
        fs::create_directories(printed);
        grey = root / "grey.tif";
        ASSERT_EQ(std::system(("convert -size 200x200 xc:gray50 -colorspace Gray -depth 8 -density 144 -units "
                               "PixelsPerInch -compress None '" + grey.string() + "'").c_str()),
                  0);
        sys::SetFilePrinterFolder(printed.string());
        sys::SetIdleHook(nullptr, nullptr);
    }
    void TearDown() override {
        sys::SetFilePrinterFolder("");
        XtestProgramTest::TearDown();
    }
    // A 100-point square box on the first page, in points from the page's
    // corner, holding the grey picture.
    PictureBoxRecord* Place(int left, int top) {
        SpreadRecord* spread = GetSpreadByIndex(1);
        const FixedRect page = GetPageEntry(spread, 0)->rect;
        ItemRecord* item = AllocItemRecord(kItemPictureBox, true);
        item->kind = kItemPictureBox;
        item->shape = kShapeRectangle;
        item->flags |= 0x0001;  // no background
        item->geometry.box = {page.top + IntToFixed(top), page.left + IntToFixed(left), page.top + IntToFixed(top + 100),
                              page.left + IntToFixed(left + 100)};
        item->itemNumber = ++CurrentDocument->settings.itemCounter;
        RelinkItemAfter(item, spread);
        SetCurrentItem(item);
        EXPECT_EQ(GetPictureCommand(grey.c_str()), 0);
        return AsPictureBox(item);
    }
    // The document's printer: the Raster File printer at kDpi, black only.
    static void UseBlackOnlyRasterPrinter() {
        const Handle record = CurrentDocument->printHandle;
        if (GetHandleSize(record) < kPrintRecordFixedSize) SetPrintRecordDefaults(record);
        SetRecordPrinterNames(record, sys::kRasterFilePrinterName, sys::kRasterFilePrinterDriver, sys::kFilePrinterPort);
        ValidatePrintRecord(record);
        sys::DeviceMode mode{};
        ASSERT_TRUE(GetRecordDevMode(record, &mode));
        mode.fields |= sys::kDeviceModePrintQuality | sys::kDeviceModeYResolution | sys::kDeviceModeColor |
                       sys::kDeviceModePaperSize;
        mode.printQuality = mode.yResolution = kDpi;
        mode.color = sys::kColorMonochrome;
        mode.paperSize = sys::kPaperLetter;
        SetRecordDevMode(record, &mode);
        DerefHandleAs<PrintSettingsRecord>(CurrentDocument->printSettings)->blockFlags &= ~kBlockCompositeColour;
    }
    fs::path printed, grey;
    PictureBoxRecord* screened = nullptr;
};

// A square of the printed page's pixels (0 black, 255 white) by rows.
std::vector<std::vector<int>> Square(const fs::path& png, int left, int top, int side) {
    const std::string command = "convert '" + png.string() + "' -crop " + std::to_string(side) + "x" +
                                std::to_string(side) + "+" + std::to_string(left) + "+" + std::to_string(top) +
                                " +repage -colorspace Gray -depth 8 gray:-";
    FILE* pipe = popen(command.c_str(), "r");
    std::vector<std::uint8_t> bytes;
    if (pipe) {
        int c;
        while ((c = std::fgetc(pipe)) != EOF) bytes.push_back(std::uint8_t(c));
        pclose(pipe);
    }
    std::vector<std::vector<int>> rows;
    for (int y = 0; y < side && std::size_t((y + 1) * side) <= bytes.size(); ++y)
        rows.emplace_back(bytes.begin() + y * side, bytes.begin() + (y + 1) * side);
    return rows;
}

TEST_F(XtestPictureScreens, AGreyPictureWithItsOwnScreenAndATurnedOnePrintBlackOnly) {
    std::vector<XtestStep> steps = NewDocumentByKeys();
    steps.push_back({"two grey pictures, the second turned by 30 degrees",
                     [&] {
                         PictureBoxRecord* turned = Place(240, 72);
                         SetPictureField(turned, picture_fields::kAngle, IntToFixed(30));
                         InvalidatePictureCaches(turned, 0x1FF);
                         screened = Place(72, 72);
                     },
                     nullptr});
    steps.push_back({"the page", [this] { KeepScreen("page.png"); }, nullptr});
    steps.push_back({"Alt+S, H: Style > Halftone", [this] {
                         Key(XK_s, {XK_Alt_L});
                         Key(XK_h);
                     },
                     [] { return IsActiveDialogTitled("Picture Halftone"); }});
    steps.push_back({"Alt+U, L: the Line function",
                     [this] {
                         Key(XK_u, {XK_Alt_L});
                         Type("L");
                     },
                     nullptr});
    steps.push_back({"the dialog filled in", [this] { KeepScreen("halftone_dialog.png"); }, nullptr});
    steps.push_back({"Return: OK", [this] { Key(XK_Return); },
                     [] { return !IsActiveDialogTitled("Picture Halftone"); }});
    steps.push_back({"the printer", [] { UseBlackOnlyRasterPrinter(); }, nullptr});
    steps.push_back({"Ctrl+P", [this] { Key(XK_p, {XK_Control_L}); }, [] { return IsActiveDialogTitled("Print"); }});
    steps.push_back({"the Print dialog", [this] { KeepScreen("print_dialog.png"); }, nullptr});
    steps.push_back({"Return prints", [this] { Key(XK_Return); }, [&] {
                         if (sys::GetActiveWindow() && sys::IsDialogWindow(sys::GetActiveWindow())) return false;
                         for (const auto& entry : fs::directory_iterator(printed))
                             if (entry.path().extension() == ".png") return true;
                         return false;
                     }});
    // The settings are read while the document is open: the session closes it.
    int halftoneFlags = -1, halftoneFunction = -1;
    steps.push_back({"the picture's settings", [&] {
                         halftoneFlags = screened->pictureSettings[picture_fields::kHalftoneFlags];
                         halftoneFunction = screened->pictureSettings[picture_fields::kHalftoneFunction];
                     },
                     nullptr});
    Play(std::move(steps));
    ASSERT_NE(screened, nullptr);
    // The dialog's settings are the picture's own.
    EXPECT_EQ(halftoneFlags & 7, 4) << "its own function";
    EXPECT_EQ(halftoneFunction, 1) << "Line";
    fs::path page;
    for (const auto& entry : fs::directory_iterator(printed))
        if (entry.path().extension() == ".png") page = entry.path();
    ASSERT_FALSE(page.empty());
    const fs::path screens = fs::path(VENNAR_TEST_OUTPUT_DIR) / "e2e_picture_screens";
    fs::create_directories(screens);
    fs::copy_file(page, screens / "printed_page.png", fs::copy_options::overwrite_existing);
    const auto at = [](int points) { return points * kDpi / 72; };
    // Inside the first picture: black and white rows, each of one colour.
    const auto own = Square(page, at(72) + 6, at(72) + 6, at(100) - 12);
    ASSERT_FALSE(own.empty());
    std::size_t black = 0, total = 0, grey = 0, uniform = 0;
    for (const auto& row : own) {
        std::size_t rowBlack = 0;
        for (const int v : row) {
            ++total;
            if (v == 0) ++black, ++rowBlack;
            else if (v != 255) ++grey;
        }
        if (rowBlack == 0 || rowBlack == row.size()) ++uniform;
    }
    EXPECT_EQ(grey, 0u) << "screened";
    EXPECT_NEAR(double(black) / double(total), 0.5, 0.15);
    EXPECT_GE(uniform, own.size() * 8 / 10) << "lines across the page";
    // The turned picture's middle: screened too, mixed in its rows; its
    // box's corners outside the turned footprint stay paper.
    const auto middle = Square(page, at(240 + 30), at(72 + 30), at(40));
    ASSERT_FALSE(middle.empty());
    std::size_t turnedBlack = 0, turnedGrey = 0, turnedTotal = 0, mixedRows = 0;
    for (const auto& row : middle) {
        std::size_t rowBlack = 0;
        for (const int v : row) {
            ++turnedTotal;
            if (v == 0) ++turnedBlack, ++rowBlack;
            else if (v != 255) ++turnedGrey;
        }
        if (rowBlack != 0 && rowBlack != row.size()) ++mixedRows;
    }
    EXPECT_EQ(turnedGrey, 0u) << "screened";
    EXPECT_NEAR(double(turnedBlack) / double(turnedTotal), 0.5, 0.15);
    EXPECT_GT(mixedRows, middle.size() * 9 / 10) << "the default screen, not lines";
    // Turned about its middle, the picture leaves all four corners of its
    // box open, as the screen shows them.
    const int near = 1, far = at(100) - at(8) - 1;
    for (const auto& [dx, dy] : {std::pair{near, near}, {far, near}, {far, far}, {near, far}}) {
        const auto corner = Square(page, at(240) + dx, at(72) + dy, at(8));
        ASSERT_FALSE(corner.empty());
        std::size_t cornerInk = 0;
        for (const auto& row : corner)
            for (const int v : row) cornerInk += v != 255;
        EXPECT_EQ(cornerInk, 0u) << "outside the turned picture, at the corner " << dx << ", " << dy;
    }
}

TEST_F(XtestPictureScreens, TheHalftoneFieldsTakeWhatIsTyped) {
    std::vector<XtestStep> steps = NewDocumentByKeys();
    steps.push_back({"a grey picture", [&] { screened = Place(72, 72); }, nullptr});
    steps.push_back({"Alt+S, H: Style > Halftone", [this] {
                         Key(XK_s, {XK_Alt_L});
                         Key(XK_h);
                     },
                     [] { return IsActiveDialogTitled("Picture Halftone"); }});
    steps.push_back({"Alt+F, 90: the frequency", [this] {
                         Key(XK_f, {XK_Alt_L});
                         Type("90");
                     },
                     nullptr});
    steps.push_back({"Alt+N, End, Backspaces, 15: the angle", [this] {
                         Key(XK_n, {XK_Alt_L});
                         Key(XK_End);
                         for (int i = 0; i < 8; ++i) Key(XK_BackSpace);
                         Type("15");
                     },
                     nullptr});
    steps.push_back({"the fields typed in", [this] { KeepScreen("halftone_typed.png"); }, nullptr});
    steps.push_back({"Return: OK", [this] { Key(XK_Return); },
                     [] { return !IsActiveDialogTitled("Picture Halftone"); }});
    // The settings are read while the document is open: the session closes it.
    int halftoneFlags = -1;
    Fixed frequency = -1, angle = -1;
    steps.push_back({"the picture's settings", [&] {
                         halftoneFlags = screened->pictureSettings[picture_fields::kHalftoneFlags];
                         frequency = GetPictureField(screened, picture_fields::kScreenFrequency);
                         angle = GetPictureField(screened, picture_fields::kScreenAngle);
                     },
                     nullptr});
    Play(std::move(steps));
    ASSERT_NE(screened, nullptr);
    EXPECT_EQ(halftoneFlags & 3, 3) << "its own frequency and angle";
    EXPECT_EQ(frequency, IntToFixed(90));
    EXPECT_EQ(angle, IntToFixed(15));
}

}  // namespace
}  // namespace e2e
