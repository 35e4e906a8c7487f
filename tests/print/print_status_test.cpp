// The detailed Print Status window while a document prints on the file
// printer: the page line names a spread by its first and last pages and a
// master page by its name and side, the plate line follows the plate of a
// separated page, the tile line counts the tiles of a page, the bars fill,
// and without the detailed window nothing is updated.
#include "print/print_status.h"

#include <filesystem>
#include <tuple>

#include "colour/print_settings.h"
#include "model/item.h"
#include "model/item_operations.h"
#include "model/master_apply.h"
#include "model/master_pages.h"
#include "model/page_numbering.h"
#include "model/page_operations.h"
#include "model/spread.h"
#include "pictures/clipboard_pictures.h"
#include "pictures/picture_box.h"
#include "pictures/picture_display.h"
#include "platform/file_manager.h"
#include "platform/printer_access.h"
#include "print/page_output.h"
#include "print/picture_output.h"
#include "print/item_drawing.h"
#include "print/print_document.h"
#include "system/controls/dialog.h"
#include "system/display/display.h"
#include "system/print/print.h"
#include "system/window/window.h"
#include "tests/model/model_fixture.h"
#include "tests/platform/metafile_builder.h"
#include "tests/print/ps_job_fixture.h"

namespace {

class PrintStatus : public psjob::PsJobOn<ModelTest> {
protected:
    void SetUp() override {
        psjob::PsJobOn<ModelTest>::SetUp();
        ASSERT_TRUE(sys::SelectDisplay("headless"));
        sys::ResetWindowSystem();
        folder = std::filesystem::path(VENNAR_TEST_OUTPUT_DIR) / ("print_status_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        sys::SetFilePrinterFolder(folder.string());
        GetPrintDocumentState() = PrintDocumentState{};
        GetPrintDocumentState().printer =
            sys::CreatePrinterContext(sys::kFilePrinterName, sys::kFilePrinterDriver, sys::kFilePrinterPort, nullptr, false);
        ASSERT_NE(GetPrintDocumentState().printer, 0u);
    }
    void TearDown() override {
        if (port) ClosePrintDocument(port);
        sys::DeletePrinterContext(GetPrintDocumentState().printer);
        GetPrintDocumentState() = PrintDocumentState{};
        SetPrintError(0);
        SetPsStreamError(0);
        std::filesystem::remove_all(folder);
        sys::ResetWindowSystem();
        psjob::PsJobOn<ModelTest>::TearDown();
    }
    sys::WindowHandle Open(bool detailed) {
        PrintSettings()->jobOptions = detailed ? kOptionDetailedStatus : 0;
        port = OpenPrintDocument(nullptr, nullptr);
        EXPECT_NE(port, nullptr);
        UpdatePrintStatus(nullptr, -2);
        return GetPrintDocumentState().statusWindow;
    }
    GraphicsPort* port = nullptr;
    ItemRecord item{};
    std::filesystem::path folder;
};

TEST_F(PrintStatus, TheTileLineCountsTheTilesOfAPageRowByRow) {
    const sys::WindowHandle window = Open(true);
    ASSERT_NE(window, 0u);
    PrintSettingsRecord& s = *PrintSettings();
    s.jobFlags = 2u << kJobTilingShift;  // automatic
    s.tileCount = 4;
    const std::pair<int, int> tiles[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    const char* expected[] = {"1,1  (1/4)", "2,1  (2/4)", "1,2  (3/4)", "2,2  (4/4)"};
    for (int i = 0; i < 4; ++i) {
        s.tileColumn = std::int16_t(tiles[i].first);
        s.tileRow = std::int16_t(tiles[i].second);
        UpdatePrintStatus(&item, 1);
        EXPECT_EQ(sys::GetDialogItemText(window, kStatusTileText), expected[i]);
    }
    EXPECT_TRUE(sys::IsWindowVisible(sys::GetDialogItem(window, kStatusTileLabel)));
    EXPECT_EQ(sys::GetDialogItemText(window, kStatusPageText), GetPageNumberText(1));
}

TEST_F(PrintStatus, ThePageLineNamesSpreadsByTheirEndsAndMasterPagesByTheirSides) {
    ASSERT_GE(NewDocument(true), 0);
    ASSERT_TRUE(InsertPages(1, 2, 0, nullptr));  // page 1 alone, pages 2 and 3 facing
    const sys::WindowHandle window = Open(true);
    ASSERT_NE(window, 0u);
    PrintSettingsRecord& s = *PrintSettings();
    const struct {
        std::uint32_t jobFlags;
        std::int16_t page;
        std::string shown;
    } cases[] = {  // each page differs from the one before, so its line is set again
        {kJobSpreads, 2, GetPageNumberText(2) + "..." + GetPageNumberText(3)},
        {kJobSpreads, 3, GetPageNumberText(2) + "..." + GetPageNumberText(3)},
        {kJobSpreads, 1, GetPageNumberText(1)},  // a spread of one page
        {0, 2, GetPageNumberText(2)},
    };
    for (const auto& c : cases) {
        s.jobFlags = c.jobFlags;
        UpdatePrintStatus(&item, c.page);
        EXPECT_EQ(sys::GetDialogItemText(window, kStatusPageText), c.shown) << c.page;
    }
    // In master page view a facing master's pages are named by their sides.
    std::uint16_t single = 0, facing = 0;
    for (std::uint16_t m = 1; m <= CurrentDocument->settings.masterSpreadCount; ++m)
        (IsFacingMasterSpread(m) ? facing : single) = m;
    ASSERT_NE(single, 0);
    ASSERT_NE(facing, 0);
    const std::string name = GetMasterPageName(facing);
    for (auto [master, flags, page, shown] :
         {std::tuple<std::uint16_t, std::uint32_t, std::int16_t, std::string>{facing, 0, 0, "L-" + name},
          {facing, 0, 1, "R-" + name},
          {facing, kJobSpreads, 0, "L-" + name + "...R-" + name},
          {single, kJobSpreads, 0, GetMasterPageName(single)}}) {
        ASSERT_TRUE(EnterMasterView(master));
        // The view's pages are the masters' pages: this master's first page and the one beside it.
        const SpreadRecord* spread = GetSpreadByIndex(std::int16_t(master));
        ASSERT_NE(spread, nullptr);
        page = std::int16_t(spread->firstPageNumber + page);
        s.jobFlags = flags;
        UpdatePrintStatus(nullptr, -2);
        InitPrintStatusWindow(window);  // forgets the page last shown
        UpdatePrintStatus(&item, page);
        EXPECT_EQ(sys::GetDialogItemText(window, kStatusPageText), shown) << page;
        LeaveMasterView();
    }
}

TEST_F(PrintStatus, ThePlateLineFollowsThePlateOfASeparatedPage) {
    const sys::WindowHandle window = Open(true);
    ASSERT_NE(window, 0u);
    PrintSettingsRecord& s = *PrintSettings();
    const std::int16_t savedPlate = CurrentPrintPlate();
    CurrentPrintPlate() = 6;
    UpdatePrintStatus(&item, 1);
    EXPECT_EQ(sys::GetDialogItemText(window, kStatusPlateText), "") << "a composite job has no plate line";
    EXPECT_FALSE(sys::IsWindowVisible(sys::GetDialogItem(window, kStatusPlateLabel)));
    s.jobFlags = kJobSeparations;
    for (const auto& [plate, name] : {std::pair<std::int16_t, const char*>{5, "Cyan"}, {6, "Magenta"},
                                      {7, "Yellow"}, {1, "Black"}}) {
        CurrentPrintPlate() = plate;
        UpdatePrintStatus(&item, 1);
        EXPECT_EQ(sys::GetDialogItemText(window, kStatusPlateText), name);
    }
    EXPECT_TRUE(sys::IsWindowVisible(sys::GetDialogItem(window, kStatusPlateLabel)));
    CurrentPrintPlate() = savedPlate;
    s.jobFlags = 0;
}

TEST_F(PrintStatus, TheBarsFillWithTheItemsAndThePictureData) {
    const sys::WindowHandle window = Open(true);
    ASSERT_NE(window, 0u);
    PrintStatusItemTotal() = 4;
    UpdatePrintStatus(&item, 1);
    UpdatePrintStatus(&item, 1);
    UpdatePrintStatus(&item, 1);
    const PrintStatusBars bars = GetPrintStatusBars();
    const sys::Rect bar = sys::GetWindowRect(sys::GetDialogItem(window, kStatusItemBar));
    const sys::Point left = sys::ScreenToClient(window, {bar.left, bar.top});
    const int inner = (bar.right - bar.left) - 2;
    EXPECT_EQ(bars.itemFill, left.x + 1 + inner * 2 / 4) << "the third item fills two quarters";
    UpdatePictureProgress(10, 10);
    EXPECT_TRUE(GetPrintStatusBars().pictureDrawn);
    UpdatePrintStatus(&item, 1);
    EXPECT_FALSE(GetPrintStatusBars().pictureDrawn) << "the next item erases the picture bar";
    PrintStatusItemTotal() = 0;
}

// The picture bar's fill is the Fixed ratio of done to total times the
// inner width, rounded: a ratio whose Fixed value lies just below an exact
// half makes the fill end below it.
TEST_F(PrintStatus, ThePictureBarFillsByTheFixedRatioOfItsData) {
    const sys::WindowHandle window = Open(true);
    ASSERT_NE(window, 0u);
    const sys::Rect bar = sys::GetWindowRect(sys::GetDialogItem(window, kStatusPictureBar));
    const sys::Point left = sys::ScreenToClient(window, {bar.left, bar.top});
    const std::int32_t inner = (bar.right - bar.left) - 2;
    // done of total is exactly q/2 of the width (q odd), and done/total as a
    // Fixed number is rounded down.
    std::int64_t done = 0, total = 0, q = 0;
    for (std::int64_t t = 2; t <= 2000 && total == 0; ++t)
        for (std::int64_t d = 1; d < t && total == 0; ++d) {
            const std::int64_t twice = 2 * inner * d;
            const std::int64_t rest = (d * 65536) % t;
            if (twice % t == 0 && (twice / t) % 2 == 1 && rest != 0 && 2 * rest < t) {
                done = d;
                total = t;
                q = twice / t;
            }
        }
    ASSERT_NE(total, 0) << "no such ratio for an inner width of " << inner;
    UpdatePictureProgress(std::int32_t(done), std::int32_t(total));
    EXPECT_EQ(GetPrintStatusBars().pictureFill, left.x + 1 + (q - 1) / 2);
}

TEST_F(PrintStatus, APicturesLongPathIsAbbreviatedToItsLineWhenThePictureIsSent) {
    const sys::WindowHandle window = Open(true);
    ASSERT_NE(window, 0u);
    PrintSettings()->jobFlags = 1u << 22;  // Normal output
    std::string path = "/home/studio";
    for (int i = 0; i < 12; ++i) path += "/a-rather-long-folder-name";
    path += "/harbour.tif";
    PictureBoxRecord box{};
    box.kind = kItemPictureBox;
    box.pictureRecord = NewPictureFileRecord(PictureFileRecordHead{}, path.c_str());
    ASSERT_NE(box.pictureRecord, kNoHandle);
    UpdatePrintStatus(&box, 1);
    const std::string shown = sys::GetDialogItemText(window, kStatusPicturePath);
    EXPECT_LT(shown.size(), path.size());
    EXPECT_NE(shown.find("harbour.tif"), std::string::npos) << shown;
    EXPECT_TRUE(sys::IsWindowVisible(sys::GetDialogItem(window, kStatusPictureLabel)));
    box.pictureFlags = kPictureNoPrint;  // a picture not to print is not sent
    UpdatePrintStatus(&box, 1);
    EXPECT_EQ(sys::GetDialogItemText(window, kStatusPicturePath), "");
    EXPECT_FALSE(sys::IsWindowVisible(sys::GetDialogItem(window, kStatusPictureLabel)));
    box.pictureFlags = 0;
    // On a printer that is not PostScript the program's picture status option decides.
    const std::int16_t device = PrintDeviceKind();
    for (const auto& [kind, option, line] : {std::tuple<std::int16_t, bool, bool>{kDeviceOtherPrinter, false, false},
                                             {kDeviceOtherPrinter, true, true},
                                             {kDevicePostScript, false, true}}) {
        PrintDeviceKind() = kind;
        PrintStatusPictureOption() = option;
        UpdatePrintStatus(&box, 1);
        EXPECT_EQ(sys::GetDialogItemText(window, kStatusPicturePath).empty(), !line) << kind << " " << option;
    }
    PrintDeviceKind() = device;
    PrintStatusPictureOption() = true;
    UpdatePrintStatus(&box, 1);
    PrintSettings()->jobFlags = 0;  // Rough: no pictures are sent
    UpdatePrintStatus(&box, 1);
    EXPECT_EQ(sys::GetDialogItemText(window, kStatusPicturePath), "");
    FreeHandle(box.pictureRecord);
}

// A picture record that keeps its file by folder and name shows the full
// path; when the folder is not known, the name it keeps.
TEST_F(PrintStatus, APictureKeptByFolderAndNameShowsItsFullPathOrElseItsName) {
    const sys::WindowHandle window = Open(true);
    ASSERT_NE(window, 0u);
    PrintSettings()->jobFlags = 1u << 22;  // Normal output
    std::int16_t volume = 0;
    const std::int16_t folder = RegisterPath("/srv/studio/pictures", -1, &volume, false);
    ASSERT_GT(folder, 0);
    struct Case {
        const char* what;
        std::int32_t directory;
        std::string shown;
    } cases[] = {
        {"a known folder", folder, "/srv/studio/pictures/harbour.tif"},
        {"a folder not known", 31000, "harbour.tif"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PictureFileRecordHead head{};
        head.volume = volume;
        head.directory = c.directory;
        PictureBoxRecord box{};
        box.kind = kItemPictureBox;
        box.pictureRecord = NewPictureFileRecord(head, "harbour.tif");
        ASSERT_NE(box.pictureRecord, kNoHandle);
        UpdatePrintStatus(&box, 1);
        EXPECT_EQ(sys::GetDialogItemText(window, kStatusPicturePath), c.shown);
        FreeHandle(box.pictureRecord);
    }
    PrintSettings()->jobFlags = 0;
}

// The picture bar follows a picture's data as it is sent, to its end.
TEST_F(PrintStatus, ThePictureBarFollowsThePictureSent) {
    ASSERT_GE(NewDocument(true), 0);
    InstallPictureDisplay();
    const sys::WindowHandle window = Open(true);
    ASSERT_NE(window, 0u);
    PrintSettings()->jobFlags = 1u << 22;  // Normal output
    // A 24-bit picture of 20 x 20 black pixels.
    std::vector<std::uint8_t> dib(40 + 60 * 20, 0);
    const std::int32_t fields[] = {40, 20, 20};
    std::memcpy(dib.data(), fields, sizeof fields);
    const std::uint16_t planesBits[] = {1, 24};
    std::memcpy(dib.data() + 12, planesBits, sizeof planesBits);
    auto* box = AsPictureBox(AddBox(GetSpreadByIndex(0), kItemPictureBox, FixedRect{IntToFixed(10), IntToFixed(10),
                                                                                   IntToFixed(110), IntToFixed(110)}));
    ASSERT_NE(box, nullptr);
    box->content = MakePictureDataFromPackedDib(dib.data(), dib.size());
    PictureFileRecordHead head{};
    head.fileType = kPictureTypeBmp;
    head.boundsBottom = IntToFixed(20);
    head.boundsRight = IntToFixed(20);
    box->pictureRecord = NewPictureFileRecord(head, "/p/print.bmp");
    ResetPictureFieldsForImport(box);
    UpdatePrintStatus(box, 1);
    EXPECT_FALSE(GetPrintStatusBars().pictureDrawn);
    WritePictureToPostScript(box);
    EXPECT_NE(Take().find("image"), std::string::npos);
    const sys::Rect bar = sys::GetWindowRect(sys::GetDialogItem(window, kStatusPictureBar));
    const sys::Point right = sys::ScreenToClient(window, {bar.right, bar.top});
    EXPECT_TRUE(GetPrintStatusBars().pictureDrawn);
    EXPECT_EQ(GetPrintStatusBars().pictureFill, right.x - 1) << "filled to its end";
    UpdatePrintStatus(box, 1);  // the next item clears the bar
    PrintSettings()->jobFlags = 0;
    DisposeItem(box, false);
}

// A drawing pasted into a box has no file, but its bar moves all the same.
TEST_F(PrintStatus, APastedDrawingMovesThePictureBarToo) {
    ASSERT_GE(NewDocument(true), 0);
    InstallPictureDisplay();
    const sys::WindowHandle window = Open(true);
    ASSERT_NE(window, 0u);
    PrintSettings()->jobFlags = 1u << 22;  // Normal output
    auto* box = AsPictureBox(AddBox(GetSpreadByIndex(0), kItemPictureBox, FixedRect{IntToFixed(10), IntToFixed(10),
                                                                                   IntToFixed(110), IntToFixed(110)}));
    ASSERT_NE(box, nullptr);
    MetafileBuilder m;
    m.objects = 1;
    m.Brush(sys::MakeColorRef(0, 0, 0)).Select(0);
    m.Rectangle(0, 0, 40, 30);
    box->content = MakeMetafilePicture(m.Bytes(), ShortRect{0, 0, 40, 30});
    ResetPictureFieldsForImport(box);
    ASSERT_EQ(box->pictureRecord, kNoHandle);
    UpdatePrintStatus(box, 1);
    WritePictureToPostScript(box);
    Take();
    const sys::Rect bar = sys::GetWindowRect(sys::GetDialogItem(window, kStatusPictureBar));
    const sys::Point right = sys::ScreenToClient(window, {bar.right, bar.top});
    EXPECT_TRUE(GetPrintStatusBars().pictureDrawn);
    EXPECT_EQ(GetPrintStatusBars().pictureFill, right.x - 1);
    UpdatePrintStatus(box, 1);
    PrintSettings()->jobFlags = 0;
    DisposeItem(box, false);
}

TEST_F(PrintStatus, WithoutTheDetailedWindowNothingIsUpdated) {
    const sys::WindowHandle window = Open(false);
    ASSERT_NE(window, 0u) << "the plain window";
    EXPECT_EQ(sys::GetDialogItem(window, kStatusItemBar), 0u);
    const PrintStatusBars before = GetPrintStatusBars();
    UpdatePrintStatus(&item, 3);
    UpdatePictureProgress(5, 10);
    EXPECT_EQ(GetPrintStatusBars().itemFill, before.itemFill);
    EXPECT_FALSE(GetPrintStatusBars().pictureDrawn);
}

}  // namespace
