// The Print dialog's preview: where the page lands on the paper for each
// placement, orientation, scale, mark and tiling setting, the values of a
// custom paper, the thumbnail cells, and the drawing fitted into its control.
#include "print/print_preview.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "colour/print_settings.h"
#include "model/document.h"
#include "model/page_operations.h"
#include "model/preference_records.h"
#include "print/print_records.h"
#include "print/printer_description.h"
#include "print/printer_setup.h"
#include "platform/printer_access.h"
#include "system/print/print.h"
#include "system/display/png_writer.h"
#include "system/draw/draw.h"
#include "tests/model/model_fixture.h"
#include "tests/program_resources.h"
#include "ui/application_preferences.h"

namespace {

constexpr std::uint32_t kCentered = 1u << 9, kOffCenter = 2u << 9;
constexpr std::uint32_t kAutomaticTiles = 2u << 11;

std::int16_t Clamp(int v) { return static_cast<std::int16_t>(v); }
std::string Text(const ShortRect16& r) {
    return "{" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + "}";
}

class PrintPreviewLayoutTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        if (GetPrintSettingsRecord() == kNoHandle) AllocatePrintRecords();
        std::memset(DerefHandle(GetPrintSettingsRecord()), 0, kPrintSettingsRecordSize);
        ASSERT_TRUE(LoadApplicationPreferences());
        ApplicationPreferences* prefs = GetApplicationPreferences();
        std::memcpy(savedMarks_, prefs->printValues, sizeof savedMarks_);
        prefs->printValues[0] = 6;   // crop-mark offset
        prefs->printValues[1] = 24;  // crop-mark length
        ASSERT_EQ(NewDocument(false, false, nullptr, Pt(288), Pt(360)), 0);
        // A printer of its own paper: US letter with 18 points round it.
        PrintSettingsRecord& s = *PrintSettings();
        s.printerState = kStatePortrait;
        s.userPaperRect = {-18, -18, 594, 774};
        s.userPrintableRect = {0, 0, 576, 756};
        s.scale = kFixedOne;
        layout_ = AllocateHandleClear(sizeof(PrintPreviewLayout));
    }
    void TearDown() override {
        FreeHandle(layout_);
        if (ApplicationPreferences* prefs = GetApplicationPreferences())
            std::memcpy(prefs->printValues, savedMarks_, sizeof savedMarks_);
        ModelTest::TearDown();
    }
    PrintPreviewLayout Compute() {
        ComputePrintPreviewLayout(layout_);
        return *PreviewLayoutOf(layout_);
    }
    Handle layout_ = kNoHandle;
    std::int16_t savedMarks_[2] = {};
};

TEST_F(PrintPreviewLayoutTest, PlacesThePageOnThePaperAsTheSettingsSay) {
    struct Case {
        const char* what;
        std::uint32_t job;
        std::uint32_t positioning;
        Fixed scale, bleed, overlap;
        int pageWidth, pageHeight;
        ShortRect16 page;
        int paperWidth, paperHeight, across, down, overlapAcross, overlapDown;
    };
    const Case cases[] = {
        {"Left Edge without marks: at the paper's corner", kJobPortrait, 0, kFixedOne, 0, 0, 288, 360,
         {0, 0, 288, 360}, 612, 792, 1, 1, 0, 0},
        {"Center Vertical: down the printable area, not across", kJobPortrait, 3, kFixedOne, 0, 0, 288, 360,
         {0, 216, 288, 576}, 612, 792, 1, 1, 0, 0},
        {"Center Horizontal", kJobPortrait, 2, kFixedOne, 0, 0, 288, 360, {162, 0, 450, 360}, 612, 792, 1, 1, 0, 0},
        {"Center", kJobPortrait, 1, kFixedOne, 0, 0, 288, 360, {162, 216, 450, 576}, 612, 792, 1, 1, 0, 0},
        {"Landscape turns the paper", 0, 1, kFixedOne, 0, 0, 288, 360, {252, 126, 540, 486}, 792, 612, 1, 1, 0, 0},
        {"200 % doubles the page", kJobPortrait, 0, 0x8000, 0, 0, 288, 360, {0, 0, 576, 720}, 612, 792, 1, 1, 0, 0},
        {"marks lead the page in by their space", kJobPortrait | kCentered, 0, kFixedOne, 0, 0, 288, 360,
         {48, 48, 336, 408}, 612, 792, 1, 1, 0, 0},
        {"marks and a bleed", kJobPortrait | kCentered, 0, kFixedOne, Pt(9), 0, 288, 360, {48, 48, 354, 426}, 612,
         792, 1, 1, 0, 0},
        {"automatic tiles of a page larger than the paper", kJobPortrait | kAutomaticTiles, 0, kFixedOne, 0, Pt(18),
         1224, 792, {30, 30, 1254, 822}, 612, 792, 3, 2, 216, 672},
        {"absolute overlap keeps the overlap asked for", kJobPortrait | kAutomaticTiles | kJobAbsoluteOverlap, 0,
         kFixedOne, 0, Pt(18), 1224, 792, {30, 30, 1254, 822}, 612, 792, 3, 2, 18, 18},
        {"automatic tiling of a page that fits: one tile", kJobPortrait | kAutomaticTiles, 0, kFixedOne, 0, Pt(18),
         288, 360, {30, 30, 318, 390}, 612, 792, 1, 1, 0, 0},
        {"an overlap no tile across can give: one sheet, as it prints, and no endless search",
         kJobPortrait | kAutomaticTiles, 0, kFixedOne, 0, Pt(600), 1224, 792, {30, 30, 1254, 822}, 612, 792, 1, 1, 0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PrintSettingsRecord& s = *PrintSettings();
        s.jobFlags = c.job;
        s.positioning = c.positioning;
        s.scale = c.scale;
        s.bleed = c.bleed;
        s.tileOverlap = c.overlap;
        CurrentDocument->settings.pageSize[0] = Pt(c.pageWidth);
        CurrentDocument->settings.pageSize[1] = Pt(c.pageHeight);
        const PrintPreviewLayout L = Compute();
        EXPECT_EQ(Text(L.page), Text(c.page));
        EXPECT_EQ(L.paperWidth, c.paperWidth);
        EXPECT_EQ(L.paperHeight, c.paperHeight);
        EXPECT_EQ(L.marginLeft + L.marginTop + L.marginRight + L.marginBottom, 72);
        EXPECT_EQ(L.tilesAcross, c.across);
        EXPECT_EQ(L.tilesDown, c.down);
        EXPECT_EQ(L.overlapAcross, c.overlapAcross);
        EXPECT_EQ(L.overlapDown, c.overlapDown);
        EXPECT_EQ(L.documentWidth, c.pageWidth);
        EXPECT_FALSE(L.flags & kPreviewCustomPaper);
        if (c.job & kCentered) {
            EXPECT_EQ(Text(L.markArea), Text(ShortRect16{Clamp(L.page.left - 30), Clamp(L.page.top - 30),
                                                         Clamp(L.page.right + 30), Clamp(L.page.bottom + 30)}));
            EXPECT_EQ(L.markSpace, 30);
            EXPECT_EQ(L.cropMarkLength, 24);
        } else {
            EXPECT_EQ(Text(L.markArea), Text(ShortRect16{}));
        }
    }
}

// A printer set to landscape measures its page turned; the printer set-up
// turns its rectangles back to their portrait form, and the job's
// orientation turns them for the preview.
TEST_F(PrintPreviewLayoutTest, ALandscapePrintersOwnPaperShowsLandscape) {
    PrintSettingsRecord& s = *PrintSettings();
    s.printerFlags = 0;
    s.printerRecord = AllocateHandle(0);
    SetPrintRecordDefaults(s.printerRecord);
    ValidatePrintRecord(s.printerRecord);
    sys::DeviceMode mode{};
    ASSERT_TRUE(GetRecordDevMode(s.printerRecord, &mode));
    mode.orientation = sys::kOrientationLandscape;
    mode.fields |= sys::kDeviceModeOrientation;
    SetRecordDevMode(s.printerRecord, &mode);
    s.printerState = 0;
    ComputePrinterPageMetrics();
    for (std::uint32_t job : {0u, kJobPortrait}) {
        SCOPED_TRACE(job ? "portrait" : "landscape");
        s.jobFlags = job;
        const PrintPreviewLayout L = Compute();
        EXPECT_EQ(L.paperWidth > L.paperHeight, job == 0) << L.paperWidth << " x " << L.paperHeight;
        std::int32_t w = 0, h = 0;
        GetPrintPageSize(&w, &h);
        EXPECT_EQ(w > h, job == 0) << "the printable area turns alike";
    }
    FreeHandle(s.printerRecord);
    s.printerRecord = kNoHandle;
}

TEST_F(PrintPreviewLayoutTest, ACustomPaperTakesItsHeightFromThePageAndShowsOffsetAndGap) {
    PrintSettingsRecord& s = *PrintSettings();
    s.printerFlags = kPrinterPostScript;
    s.descriptionFlags = kDescCustomSize;
    s.paperSizeIndex = 0;
    s.paperWidth = Pt(1000);
    s.paperHeight = 0;
    s.positioning = kPaperHeightAutomatic;
    s.paperOffset = Pt(20);
    s.pageGap = Pt(10);
    s.bleed = Pt(9);
    s.maxMediaHeight = 0;
    s.jobFlags = kJobPortrait;
    PrintPreviewLayout L = Compute();
    EXPECT_TRUE(L.flags & kPreviewCustomPaper);
    EXPECT_EQ(L.paperWidth, 1000);
    EXPECT_EQ(L.paperHeight, 360 + 18) << "the page and its bleed at both ends";
    EXPECT_EQ(L.paperOffset, 20);
    EXPECT_EQ(L.pageGap, 10);
    EXPECT_EQ(Text(L.page), Text({-9, 0, 297, 378})) << "the bleed leads in along the feed only";

    s.maxMediaHeight = 300;
    EXPECT_EQ(Compute().paperHeight, 300) << "no longer than the device takes";
    s.maxMediaHeight = 0;
    s.jobFlags |= kCentered;
    EXPECT_EQ(Compute().paperHeight, 360 + 18 + 60) << "and room for the marks";

    // A listed paper of the same description has no offset and gap.
    s.descriptionFlags = 0;
    s.paperSizeIndex = 1;
    L = Compute();
    EXPECT_FALSE(L.flags & kPreviewCustomPaper);
    EXPECT_EQ(L.paperOffset, 0);
}

TEST_F(PrintPreviewLayoutTest, ThumbnailsFillTheFirstSheetWithCellsOfEachSpread) {
    ASSERT_TRUE(InsertPages(1, 3, kInsertNoRepair, nullptr));
    PrintSettingsRecord& s = *PrintSettings();
    s.jobFlags = kJobPortrait | kJobThumbnails;
    const PrintPreviewLayout L = Compute();
    ASSERT_EQ(L.cellCount, 4) << "one cell per page of four single-page spreads";
    // Pages 288 x 360 at an eighth: 36 x 45, framed 4 larger, 36 points apart.
    const ShortRect16 first = PreviewLayoutCell(layout_, 0), second = PreviewLayoutCell(layout_, 1);
    EXPECT_EQ(Text(first), Text({58, 58, 58 + 38 + 2, 58 + 49}));
    EXPECT_EQ(second.left, first.right + 36);
    EXPECT_EQ(second.top, first.top);

    // A printable area narrower than its two 40-point borders holds no cell
    // (and divides by nothing).
    for (const ShortRect16 printable : {ShortRect16{0, 0, 60, 756}, ShortRect16{0, 0, 0, 0}}) {
        s.userPrintableRect = printable;
        EXPECT_EQ(Compute().cellCount, 0);
    }
}

class PrintPreviewDrawingTest : public PrintPreviewLayoutTest {
protected:
    struct Drawn {
        PrintPreviewDrawing d{};
        std::vector<ShortRect16> cells;
    };
    Drawn Build(std::int32_t width = 200, std::int32_t height = 200) {
        ComputePrintPreviewLayout(layout_);
        const Handle h = BuildPrintPreviewDrawing(layout_, width, height);
        Drawn out;
        if (h == kNoHandle) return out;
        std::memcpy(&out.d, DerefHandle(h), sizeof out.d);
        for (std::int32_t i = 0; i < out.d.layout.cellCount; i++) {
            ShortRect16 c{};
            std::memcpy(&c, DerefHandleAs<std::uint8_t>(h) + sizeof out.d + 8 * i, 8);
            out.cells.push_back(c);
        }
        FreeHandle(h);
        return out;
    }
};

TEST_F(PrintPreviewDrawingTest, TheSheetIsFittedAndCentredInTheControl) {
    PrintSettingsRecord& s = *PrintSettings();
    s.jobFlags = kJobPortrait;
    const Drawn one = Build();
    const PrintPreviewDrawing& d = one.d;
    // 612 x 792 into 188 x 188: the height fills it.
    EXPECT_NEAR(d.sheet.bottom - d.sheet.top, 188, 1);
    EXPECT_NEAR(d.sheet.left - 6, 194 - d.sheet.right, 1) << "centred across";
    EXPECT_EQ(d.page.left, d.sheet.left) << "the page at the paper's corner";
    EXPECT_EQ(d.page.top, d.sheet.top);
    EXPECT_EQ(Text(d.tiledArea), Text(d.sheet)) << "one tile";
    EXPECT_GT(d.printable.left, d.sheet.left);
    EXPECT_EQ(d.penWidth, 1) << "at least a pixel without a bleed";

    // Tiles: the tiled area holds all three across and both down.
    s.jobFlags = kJobPortrait | kAutomaticTiles;
    s.tileOverlap = Pt(18);
    CurrentDocument->settings.pageSize[0] = Pt(1224);
    CurrentDocument->settings.pageSize[1] = Pt(792);
    const PrintPreviewDrawing tiled = Build().d;
    EXPECT_GT(tiled.tiledArea.right - tiled.tiledArea.left, 2 * (tiled.sheet.right - tiled.sheet.left));
    EXPECT_LE(tiled.tiledArea.right, 194);
    EXPECT_GE(tiled.tiledArea.left, 6);
    EXPECT_GE(tiled.overlapAcross, 1);
    EXPECT_GE(tiled.overlapDown, 1);
}

TEST_F(PrintPreviewDrawingTest, APageLeftOfThePaperMovesTheSheetSoThePageStartsInside) {
    PrintSettingsRecord& s = *PrintSettings();
    s.printerFlags = kPrinterPostScript;
    s.descriptionFlags = kDescCustomSize;
    s.paperWidth = Pt(1000);
    s.positioning = kPaperHeightAutomatic;
    s.bleed = Pt(9);
    s.jobFlags = kJobPortrait;
    const PrintPreviewDrawing d = Build().d;
    EXPECT_LT(d.page.left, d.sheet.left) << "the bleed hangs over the paper's left edge";
    EXPECT_GE(d.page.left, 6);
}

TEST_F(PrintPreviewDrawingTest, OffCenterRegistrationMovesTheTargetsCenteredLeavesThem) {
    PrintSettingsRecord& s = *PrintSettings();
    s.jobFlags = kJobPortrait | kCentered;
    const PrintPreviewDrawing centred = Build(400, 400).d;
    EXPECT_TRUE(centred.layout.flags & kPreviewTargetsDrawn);
    EXPECT_EQ(centred.registrationOffset, 0);
    EXPECT_GE(centred.cropMarkLength, 7);
    EXPECT_EQ(centred.cropMarkLength % 2, 1) << "odd, so that a target has a middle pixel";
    s.jobFlags = kJobPortrait | kOffCenter;
    const PrintPreviewDrawing off = Build(400, 400).d;
    EXPECT_EQ(off.layout.registrationOffset, 18);
    EXPECT_GE(off.registrationOffset, 5);

    // Drawn: the target on the top edge sits in the middle; the bottom one
    // is moved right by the offset.
    const int w = 400, h = 400;
    auto draw = [&](const PrintPreviewDrawing& d) {
        std::vector<std::uint32_t> pixels(w * h, 0);
        const sys::DeviceContext dc =
            sys::NewSurfaceContext(sys::PixelSurface{reinterpret_cast<std::uint8_t*>(pixels.data()), w, h, w * 4});
        DrawPrintPreviewRecord(d, nullptr, dc);
        std::vector<sys::ColorRef> at(static_cast<std::size_t>(w * h));
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) at[static_cast<std::size_t>(y * w + x)] = sys::GetPixelColor(dc, x, y);
        sys::DeleteContext(dc);
        return at;
    };
    // The vertical stroke of a target: a column of registration ink below
    // (or above) the mark area's edge.
    auto strokeAt = [&](const std::vector<sys::ColorRef>& at, int x, int y0, int y1) {
        int inked = 0;
        for (int y = y0; y < y1; y++) {
            const sys::ColorRef c = at[static_cast<std::size_t>(y * w + x)];
            inked += c != 0xFFFFFF && c != 0x808080;
        }
        return inked;
    };
    const int mid = (centred.markArea.left + centred.markArea.right) / 2;
    const int L = centred.cropMarkLength;
    const std::vector<sys::ColorRef> a = draw(centred);
    EXPECT_GE(strokeAt(a, mid, centred.markArea.top, centred.markArea.top + L), L - 2);
    EXPECT_GE(strokeAt(a, mid, centred.markArea.bottom - L, centred.markArea.bottom), L - 2);
    const std::vector<sys::ColorRef> b = draw(off);
    const int shifted = (off.markArea.left + off.markArea.right) / 2 + off.registrationOffset;
    EXPECT_GE(strokeAt(b, mid, off.markArea.top, off.markArea.top + L), L - 2) << "the top target stays";
    EXPECT_GE(strokeAt(b, shifted, off.markArea.bottom - L, off.markArea.bottom), L - 2) << "the bottom one moves";
    EXPECT_LT(strokeAt(b, mid, off.markArea.bottom - L / 2 - 1, off.markArea.bottom - L / 2 + 2), 3)
        << "nothing left in the middle of the bottom edge but the crossbar";
    // The paper is white and round it the 50 % grey.
    EXPECT_EQ(a[static_cast<std::size_t>(((off.sheet.top + off.sheet.bottom) / 2) * w + off.sheet.left + 3)],
              0xFFFFFFu);
    EXPECT_EQ(a[static_cast<std::size_t>(3 * w + 3)], 0x808080u);
    EXPECT_EQ(a[0], 0u) << "the control framed in black";
}

// The drawing of three settings, saved as PNG for people to look at and
// compared exactly with the golden images kept with the fixtures as runs of
// equal pixels, one "count rrggbb" line each (VENNAR_UPDATE_GOLDENS=1 writes
// them anew after a deliberate change): a custom paper whose height follows
// the page, the page at the paper's corner with Left Edge and no marks, and
// Off Center registration targets.
TEST_F(PrintPreviewDrawingTest, GoldenDrawingsOfCustomPaperLeftEdgeAndOffCenterMarks) {
    struct Case {
        const char* name;
        bool custom;
        std::uint32_t job;
    };
    const Case cases[] = {
        {"preview_custom_paper", true, kJobPortrait},
        {"preview_left_edge", false, kJobPortrait},
        {"preview_off_center", false, kJobPortrait | kOffCenter},
    };
    constexpr int w = 200, h = 200;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrintSettingsRecord& s = *PrintSettings();
        s.printerFlags = c.custom ? kPrinterPostScript : 0;
        s.descriptionFlags = c.custom ? kDescCustomSize : 0;
        s.paperSizeIndex = 0;
        s.paperWidth = Pt(400);
        s.paperHeight = 0;
        s.positioning = c.custom ? kPaperHeightAutomatic : 0;
        s.paperOffset = Pt(20);
        s.pageGap = Pt(10);
        s.bleed = c.custom ? Pt(9) : 0;
        s.jobFlags = c.job;
        const PrintPreviewDrawing d = Build(w, h).d;
        std::vector<std::uint32_t> pixels(w * h, 0);
        const sys::DeviceContext dc =
            sys::NewSurfaceContext(sys::PixelSurface{reinterpret_cast<std::uint8_t*>(pixels.data()), w, h, w * 4});
        DrawPrintPreviewRecord(d, nullptr, dc);
        std::vector<std::uint32_t> rgb(static_cast<std::size_t>(w * h));
        std::vector<std::uint8_t> bytes;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                const sys::ColorRef colour = sys::GetPixelColor(dc, x, y);
                const std::uint32_t r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
                rgb[static_cast<std::size_t>(y * w + x)] = r << 16 | g << 8 | b;
                bytes.insert(bytes.end(), {std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)});
            }
        sys::DeleteContext(dc);
        const std::filesystem::path out = std::filesystem::path(VENNAR_TEST_OUTPUT_DIR) / "print_preview";
        std::filesystem::create_directories(out);
        EXPECT_TRUE(sys::WritePngRgb((out / (std::string(c.name) + ".png")).string(), bytes.data(), w, h));

        std::vector<std::pair<int, std::uint32_t>> runs;
        for (std::uint32_t p : rgb) {
            if (!runs.empty() && runs.back().second == p) runs.back().first++;
            else runs.push_back({1, p});
        }
        const std::filesystem::path golden =
            std::filesystem::path(VENNAR_TEST_FIXTURES_DIR) / (std::string(c.name) + ".runs");
        if (std::getenv("VENNAR_UPDATE_GOLDENS")) {
            std::ofstream file(golden);
            char line[32];
            for (const auto& [count, p] : runs) {
                std::snprintf(line, sizeof line, "%d %06x\n", count, p);
                file << line;
            }
            continue;
        }
        std::ifstream file(golden);
        ASSERT_TRUE(file) << "no golden image " << golden;
        std::vector<std::uint32_t> expected;
        int count = 0;
        std::string colour;
        while (file >> count >> colour) expected.insert(expected.end(), count, std::stoul(colour, nullptr, 16));
        ASSERT_EQ(expected.size(), rgb.size());
        int differing = 0, first = -1;
        for (std::size_t i = 0; i < rgb.size(); ++i)
            if (rgb[i] != expected[i]) {
                if (first < 0) first = static_cast<int>(i);
                ++differing;
            }
        EXPECT_EQ(differing, 0) << "first difference at x " << first % w << ", y " << first / w;
    }
}

}  // namespace
