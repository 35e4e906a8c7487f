// Painting a window through an off-screen buffer: nothing to paint starts
// no buffer, and what is drawn meanwhile reaches the window only with the copy.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/graphics_device.h"
#include "platform/graphics_port.h"
#include "platform/offscreen_paint.h"
#include "system/display/display.h"
#include "system/display/surface.h"
#include "system/window/messages.h"
#include "system/window/window.h"

namespace {

class OffscreenPaintTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sys::SelectDisplay("headless"));
        sys::ResetWindowSystem();
        SetSimulatedScreenFormat(32, false);
        RefreshDevices(nullptr, nullptr, nullptr, nullptr, nullptr);
        sys::WindowClass wc;
        wc.name = "VennarOffscreenPaintTest";
        wc.procedure = sys::DefaultWindowProcedure;
        wc.background = sys::ClassBackground::Color(0x00FFFFFF);
        sys::RegisterWindowClass(wc);
        window = sys::CreateWindowWithClass(0, "VennarOffscreenPaintTest", "Paint", sys::kStyleVisible, 0, 0, 200, 120,
                                            0, 0, 0, nullptr);
        ASSERT_NE(window, 0u);
        OpenWindowPort(&port, window);
        SetCurrentPort(&port);
    }
    void TearDown() override {
        SetCurrentPort(nullptr);
        CloseGraphicsPort(&port);
        sys::DestroyWindow(window);
        sys::ResetWindowSystem();
    }

    GraphicsPort port{};
    sys::WindowHandle window = 0;
};

TEST_F(OffscreenPaintTest, NeedsSomethingToPaint) {
    ClipToShortRect(ShortRect{0, 0, 0, 0});
    EXPECT_FALSE(BeginOffscreenPaint(0)) << "an empty clip starts no buffer";
    EXPECT_TRUE(BeginOffscreenPaint(2)) << "ending without a buffer";
    ClipToShortRect(ShortRect{10, 10, 60, 40});
    EXPECT_TRUE(BeginOffscreenPaint(0));
    EXPECT_FALSE(BeginOffscreenPaint(0)) << "one buffer at a time";
    EXPECT_TRUE(BeginOffscreenPaint(2));
    ClipToPortRect(CurrentPort());
}

TEST_F(OffscreenPaintTest, TheWindowShowsTheDrawingOnlyWithTheCopy) {
    ClipToShortRect(ShortRect{10, 10, 60, 40});
    SetForeColorRGB(RGBColor{0xFFFF, 0xFFFF, 0xFFFF});
    PaintShortRect(ShortRect{10, 10, 60, 40});
    ASSERT_EQ(sys::GetSurfacePixel(window, 20, 20), 0xFFFFFFu);
    ASSERT_TRUE(BeginOffscreenPaint(0));
    SetForeColorRGB(RGBColor{0, 0, 0});
    PaintShortRect(ShortRect{10, 10, 60, 40});
    EXPECT_EQ(sys::GetSurfacePixel(window, 20, 20), 0xFFFFFFu) << "drawn into the buffer";
    ASSERT_TRUE(BeginOffscreenPaint(1));
    EXPECT_EQ(sys::GetSurfacePixel(window, 20, 20), 0x000000u);
    ClipToPortRect(CurrentPort());
}

}  // namespace
