// Mapping modes: fixed scales from the device's resolution with y upward,
// and isotropic extents that keep a unit equally long across and down.
#include "draw_fixture.h"
#include "system/draw/metafile.h"

using namespace drawtest;
using namespace sys;

namespace {

DeviceContext PrinterInfo(int32_t dpiX, int32_t dpiY) {
    PrinterPage page;
    page.dpiX = dpiX;
    page.dpiY = dpiY;
    return NewPrinterContext(PixelSurface{nullptr, 2550, 3300, 0}, page, true);
}

struct FixedCase {
    int mode;
    int32_t unitsPerInch;
};

TEST(MappingModes, FixedScalesMapAnInchToTheDeviceResolutionWithYUpward) {
    const FixedCase cases[] = {{kMapLowMetric, 254},
                               {kMapHighMetric, 2540},
                               {kMapLowEnglish, 100},
                               {kMapHighEnglish, 1000},
                               {kMapTwips, 1440}};
    DeviceContext dc = PrinterInfo(300, 600);
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.mode);
        EXPECT_NE(SetMapMode(dc, tc.mode), 0);
        EXPECT_EQ(GetMapMode(dc), tc.mode);
        DrawPoint p[2] = {{tc.unitsPerInch, -tc.unitsPerInch}, {-2 * tc.unitsPerInch, 3 * tc.unitsPerInch}};
        ASSERT_TRUE(LogicalToDevice(dc, p, 2));
        EXPECT_EQ(p[0], (DrawPoint{300, 600}));
        EXPECT_EQ(p[1], (DrawPoint{-600, -1800}));
        // The mode decides the extents; setting them changes nothing.
        EXPECT_TRUE(SetWindowExtent(dc, 7, 7));
        DrawPoint q{tc.unitsPerInch, 0};
        LogicalToDevice(dc, &q, 1);
        EXPECT_EQ(q.x, 300);
        DrawPoint back{300, 600};
        DeviceToLogical(dc, &back, 1);
        EXPECT_EQ(back, (DrawPoint{tc.unitsPerInch, -tc.unitsPerInch}));
    }
    EXPECT_EQ(SetMapMode(dc, 9), 0);
    EXPECT_EQ(GetMapMode(dc), kMapTwips);
    DeleteContext(dc);
}

TEST(MappingModes, IsotropicShrinksTheViewportAlongTheLongerUnit) {
    DeviceContext dc = PrinterInfo(300, 600);
    SetMapMode(dc, kMapIsotropic);
    DrawSize ext;
    SetWindowExtent(dc, 100, 100);
    SetViewportExtent(dc, 300, -300);  // a unit would be twice as long across as down
    GetViewportExtent(dc, &ext);
    EXPECT_EQ(ext, (DrawSize{150, -300}));
    SetViewportExtent(dc, -300, 900);  // now longer down
    GetViewportExtent(dc, &ext);
    EXPECT_EQ(ext, (DrawSize{-300, 600}));
    // Anisotropic keeps the extents as given.
    SetMapMode(dc, kMapAnisotropic);
    SetViewportExtent(dc, 300, -300);
    GetViewportExtent(dc, &ext);
    EXPECT_EQ(ext, (DrawSize{300, -300}));
    DeleteContext(dc);
}

TEST(MappingModes, FiguresInLowEnglishLandWhereTheirInchesAre) {
    Canvas cv(40, 40);
    SetMapMode(cv.dc, kMapLowEnglish);  // the screen: 96 pixels an inch
    SetViewportOrigin(cv.dc, 0, 40);
    DrawObject brush = NewSolidBrush(kBlack);
    FillRectWithBrush(cv.dc, {0, 25, 25, 0}, brush);  // a quarter inch square above the origin
    DeleteDrawingObject(brush);
    SetMapMode(cv.dc, kMapText);
    SetViewportOrigin(cv.dc, 0, 0);
    EXPECT_EQ(cv.At(0, 39), kBlack);
    EXPECT_EQ(cv.At(23, 16), kBlack);
    EXPECT_EQ(cv.At(24, 16), kWhite);
    EXPECT_EQ(cv.At(23, 15), kWhite);
}

}  // namespace

namespace {

TEST(WorldTransforms, ScaleAndMoveInTheAdvancedModeOnly) {
    Canvas cv(40, 30);
    const WorldTransform twice{2, 0, 0, 2, 10, 5};
    EXPECT_FALSE(SetWorldTransform(cv.dc, twice));  // compatible mode
    EXPECT_EQ(SetGraphicsMode(cv.dc, kGraphicsAdvanced), kGraphicsCompatible);
    EXPECT_FALSE(SetWorldTransform(cv.dc, WorldTransform{0, 1, -1, 0, 0, 0}));  // turning
    EXPECT_FALSE(SetWorldTransform(cv.dc, WorldTransform{0, 0, 0, 1, 0, 0}));   // singular
    const int saved = SaveContext(cv.dc);
    ASSERT_TRUE(SetWorldTransform(cv.dc, twice));
    WorldTransform got;
    ASSERT_TRUE(GetWorldTransform(cv.dc, &got));
    EXPECT_EQ(got, twice);
    DrawPoint p{3, 4};
    LogicalToDevice(cv.dc, &p, 1);
    EXPECT_EQ(p, (DrawPoint{16, 13}));
    DeviceToLogical(cv.dc, &p, 1);
    EXPECT_EQ(p, (DrawPoint{3, 4}));
    DrawObject brush = NewSolidBrush(kBlack);
    FillRectWithBrush(cv.dc, {0, 0, 5, 5}, brush);
    DeleteDrawingObject(brush);
    // Back to compatible only once the transform is the identity again.
    EXPECT_EQ(SetGraphicsMode(cv.dc, kGraphicsCompatible), 0);
    RestoreContext(cv.dc, saved);
    EXPECT_EQ(SetGraphicsMode(cv.dc, kGraphicsCompatible), kGraphicsAdvanced);
    EXPECT_EQ(cv.At(10, 5), kBlack);
    EXPECT_EQ(cv.At(19, 14), kBlack);
    EXPECT_EQ(cv.At(20, 14), kWhite);
    EXPECT_EQ(cv.At(9, 5), kWhite);
    // Metafiles cannot hold a world transform.
    DeviceContext mf = NewMetafileContext();
    SetGraphicsMode(mf, kGraphicsAdvanced);
    EXPECT_FALSE(SetWorldTransform(mf, twice));
    CloseMetafileContext(mf);
}

}  // namespace
