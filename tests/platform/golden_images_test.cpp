// Drawings through ports onto a window of the headless display, saved as
// PNG images under the test output for people to look at.
#include <filesystem>

#include "metafile_builder.h"
#include "platform/dib.h"
#include "platform/graphics_device.h"
#include "platform/graphics_port.h"
#include "platform/offscreen.h"
#include "system/display/display.h"
#include "system/display/surface.h"
#include "system/window/messages.h"
#include "system/window/window.h"

#include <gtest/gtest.h>

namespace {

class GoldenImages : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sys::SelectDisplay("headless"));
        sys::ResetWindowSystem();
        SetSimulatedScreenFormat(32, false);
        RefreshDevices(nullptr, nullptr, nullptr, nullptr, nullptr);
        sys::WindowClass wc;
        wc.name = "VennarGolden";
        wc.procedure = sys::DefaultWindowProcedure;
        wc.background = sys::ClassBackground::Color(0x00FFFFFF);
        sys::RegisterWindowClass(wc);
        window = sys::CreateWindowWithClass(0, "VennarGolden", "", sys::kStyleVisible, 0, 0, 240, 160, 0, 0, 0, nullptr);
        ASSERT_NE(window, 0u);
        sys::UpdateWindow(window);
        OpenWindowPort(&port, window);
        EraseShortRect(ShortRect{0, 0, 240, 160});
    }
    void TearDown() override {
        SetCurrentPort(&port);
        CloseGraphicsPort(&port);
        sys::DestroyWindow(window);
        sys::ResetWindowSystem();
    }
    void Save(const char* name) {
        const std::filesystem::path dir = std::filesystem::path(VENNAR_TEST_OUTPUT_DIR) / "platform_ports";
        std::filesystem::create_directories(dir);
        ASSERT_TRUE(sys::SaveWindowAsPng(window, (dir / name).string()));
    }
    std::uint32_t Pixel(int x, int y) { return sys::GetSurfacePixel(window, x, y); }
    sys::WindowHandle window = 0;
    GraphicsPort port{};
};

TEST_F(GoldenImages, ShapesPatternsAndModes) {
    SetForeColorFromCode(205);
    PaintShortRect(ShortRect{10, 10, 60, 50});
    SetForeColorFromCode(409);
    SetPenSize(3, 3);
    FrameOval(ShortRect{70, 10, 130, 50});
    SetPenSize(1, 1);
    SetForeColorFromCode(33);
    SetPenPattern(StandardPatternBits(StandardPattern::Grey));
    PaintRoundRect(ShortRect{140, 10, 230, 50}, 20, 20);
    SetPenPattern(StandardPatternBits(StandardPattern::Black));
    SetForeColorFromCode(341);
    PaintArc(ShortRect{10, 60, 70, 120}, 45, 270);
    SetForeColorFromCode(33);
    FrameArc(ShortRect{80, 60, 140, 120}, -90, 180);
    Handle polygon = BeginPolygon();
    MovePenTo(160, 60);
    DrawLineTo(230, 90), DrawLineTo(160, 120);
    EndPolygon();
    SetForeColorFromCode(137);
    PaintPolygon(polygon);
    InvertShortRect(ShortRect{150, 80, 200, 100});
    FreeHandle(polygon);
    SetForeColorFromCode(33);
    MovePenTo(10, 140);
    DrawCString("Vennar ports");
    Save("shapes.png");
    EXPECT_EQ(Pixel(30, 30), 0xFF0000u);
    EXPECT_EQ(Pixel(5, 5), 0xFFFFFFu);
    EXPECT_EQ(Pixel(100, 10), 0x0000FFu);  // top of the oval's outline
    // The pie runs clockwise from 45 to 315 degrees: the wedge at the top stays open.
    EXPECT_EQ(Pixel(40, 64), 0xFFFFFFu);
    EXPECT_EQ(Pixel(66, 90), 0x00FF00u);
    EXPECT_EQ(Pixel(14, 90), 0x00FF00u);
    EXPECT_EQ(Pixel(40, 116), 0x00FF00u);
}

TEST_F(GoldenImages, DitheredGradientOnASimulatedPaletteScreen) {
    // A 24-bit gradient drawn with dithering onto an 8-bit palette screen
    // (simulated: the port draws into an 8-bit offscreen buffer), then shown.
    SetSimulatedScreenFormat(8, true);
    RefreshDevices(nullptr, nullptr, nullptr, nullptr, nullptr);
    std::int32_t rowBytes = 0;
    Handle dib = NewDibHandle(200, 40, 24, 0, nullptr, nullptr, &rowBytes);
    ASSERT_NE(dib, kNoHandle);
    auto* d = DerefHandleAs<DibRecord>(dib);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x) {
            std::uint8_t* p = d->pixels + y * rowBytes + 3 * x;
            p[0] = std::uint8_t(x * 255 / 199), p[1] = std::uint8_t(y * 6), p[2] = std::uint8_t(255 - x * 255 / 199);
        }
    PixelMapRecord source{};
    source.baseAddress = d->pixels;
    source.rowBytes = std::uint16_t(rowBytes | kPixelMapFlag);
    source.bounds = ShortRect{0, 0, 200, 40};
    source.pixelSize = 24;
    source.bitmapDescription = &d->header;
    Handle indexed = NewOffscreenBuffer(0x1488, PackPoint(0, 0), PackPoint(200, 40), 0, kNoHandle, true, -1, nullptr);
    ASSERT_NE(indexed, kNoHandle);
    PixelMapRecord* map = LockOffscreenBuffer(indexed);
    CopyPixelRect(&source, map, source.bounds, map->bounds, kDitherCopyMode, 0);
    CopyPixelRect(&source, map, source.bounds, map->bounds, kCopyMode, 0);
    SetSimulatedScreenFormat(32, false);
    RefreshDevices(nullptr, nullptr, nullptr, nullptr, nullptr);
    CopyPixelRect(&source, port.pixelMap, source.bounds, ShortRect{20, 10, 220, 50}, kCopyMode, 0);
    CopyPixelRect(map, port.pixelMap, map->bounds, ShortRect{20, 60, 220, 100}, kCopyMode, 0);
    CopyPixelRect(&source, map, source.bounds, map->bounds, kDitherCopyMode, 0);
    CopyPixelRect(map, port.pixelMap, map->bounds, ShortRect{20, 110, 220, 150}, kCopyMode, 0);
    Save("dithered_gradient.png");
    EXPECT_NE(Pixel(120, 30), 0xFFFFFFu);
    UnlockOffscreenBuffer(indexed);
    DisposeOffscreenBuffer(indexed);
    DisposeDibHandle(dib);
}

TEST_F(GoldenImages, MetafilePlayedIntoTwoRectangles) {
    MetafileBuilder m;
    m.objects = 3;
    m.Brush(sys::MakeColorRef(255, 200, 0)).Select(0);
    m.Pen(sys::MakeColorRef(0, 0, 128), 4).Select(1);
    m.Rectangle(10, 10, 90, 90);
    m.Brush(sys::MakeColorRef(0, 160, 0)).Select(2);
    m.Record(sys::kMetaEllipse, {70, 70, 30, 30});
    m.MoveTo(0, 100).LineTo(100, 0);
    Handle picture = MakeMetafilePicture(m.Bytes(), ShortRect{0, 0, 100, 100});
    DrawPictureData(picture, ShortRect{10, 10, 110, 110});
    DrawPictureData(picture, ShortRect{130, 30, 230, 80});
    Save("metafile.png");
    EXPECT_EQ(Pixel(25, 25), 0xFFC800u);
    EXPECT_EQ(Pixel(45, 55), 0x00A000u);
    FreeHandle(picture);
}

}  // namespace
