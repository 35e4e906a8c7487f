// The splash window: sized to its picture, a status line that a shorter
// text clears completely, and the first key closing it through the frame.
#include <gtest/gtest.h>

#include "platform/resource_manager.h"
#include "shell/application.h"
#include "shell/splash_window.h"
#include "system/controls/controls.h"
#include "ui/interface_resources.h"
#include <filesystem>
#include <vector>

#include "system/display/display.h"
#include "system/display/png_writer.h"
#include "system/draw/draw.h"
#include "system/module/module.h"
#include "system/window/input.h"
#include "system/window/messages.h"
#include "tests/program_resources.h"
#include "ui/framework.h"

namespace {

class SplashTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sys::SelectDisplay("headless"));
        sys::ResetWindowSystem();
        ASSERT_TRUE(sys::RegisterStandardControls());
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        ASSERT_EQ(InitWindowDataTable(), 0u);
        ASSERT_EQ(StartDialogFramework(), 0u);
        CreateInterfaceResources(false);
        ASSERT_NE(CreateFrameWindow("Splash Test Frame"), 0u);
        SetSplashScreenDepth(32);
    }
    void TearDown() override {
        CloseSplashWindow();
        StopDialogFramework();
        DisposeWindowDataTable();
        CreateInterfaceResources(true);
        sys::ResetWindowSystem();
    }
    static void Pump() {
        sys::QueuedMessage m;
        while (sys::PeekWindowMessage(&m, 0, 0, 0, sys::kPeekRemove)) {
            if (RouteFrameworkWindowMessage(m)) continue;
            sys::TranslateWindowMessage(m);
            sys::DispatchWindowMessage(m);
        }
    }
    // Pixels of the window's status area that differ from its picture.
    static int StatusPixelsOverPicture(sys::WindowHandle splash, int left, int right) {
        sys::DeviceContext window = static_cast<sys::DeviceContext>(sys::GetWindowDeviceContext(splash));
        sys::DeviceContext picture = sys::NewMemoryContext(window);
        sys::DrawObject old = sys::SelectDrawingObject(picture, GetSplashPicture(splash));
        int differing = 0;
        for (int y = 260; y < 275; ++y)
            for (int x = left; x < right; ++x)
                if (sys::GetPixelColor(window, x, y) != sys::GetPixelColor(picture, x, y)) ++differing;
        sys::SelectDrawingObject(picture, old);
        sys::DeleteContext(picture);
        sys::ReleaseWindowDeviceContext(splash, window);
        return differing;
    }
};

TEST_F(SplashTest, OpensAtThePicturesSizeAndAShorterStatusClearsTheLongerOne) {
    ASSERT_TRUE(OpenSplashWindow());
    Pump();
    sys::WindowHandle splash = GetSplashWindow();
    ASSERT_NE(splash, 0u);
    EXPECT_TRUE(sys::IsWindowVisible(splash));
    sys::BitmapInfo info;
    ASSERT_TRUE(sys::GetBitmapInfo(GetSplashPicture(splash), &info));
    EXPECT_EQ(info.width, 475);
    EXPECT_EQ(info.height, 297);
    const sys::Rect outer = sys::GetWindowRect(splash);
    EXPECT_EQ(outer.right - outer.left, 475 + 2 * sys::GetSystemMetric(sys::kMetricDialogFrameWidth) + 1);

    // For people to look at: the splash as it paints.
    {
        sys::DeviceContext window = static_cast<sys::DeviceContext>(sys::GetWindowDeviceContext(splash));
        std::vector<std::uint8_t> rgb;
        for (int y = 0; y < 297; ++y)
            for (int x = 0; x < 475; ++x) {
                sys::ColorRef c = sys::GetPixelColor(window, x, y);
                rgb.insert(rgb.end(), {sys::ColorRed(c), sys::ColorGreen(c), sys::ColorBlue(c)});
            }
        sys::ReleaseWindowDeviceContext(splash, window);
        const std::filesystem::path out = std::filesystem::path(VENNAR_TEST_OUTPUT_DIR) / "splash";
        std::filesystem::create_directories(out);
        sys::WritePngRgb((out / "splash.png").string(), rgb.data(), 475, 297);
    }
    SetSplashStatus("Reading the installed fonts of this machine");
    EXPECT_GT(StatusPixelsOverPicture(splash, 100, 200), 0) << "the long text reaches past x = 100";
    SetSplashStatus("Ok");
    EXPECT_EQ(StatusPixelsOverPicture(splash, 60, 300), 0) << "nothing of the long text is left";
    EXPECT_EQ(sys::GetWindowText(splash), "Ok");
}

TEST_F(SplashTest, AKeyClosesItThroughTheFrame) {
    ASSERT_TRUE(OpenSplashWindow());
    Pump();
    sys::WindowHandle splash = GetSplashWindow();
    ASSERT_NE(splash, 0u);
    sys::SetFocusWindow(splash);
    sys::InjectKeyStroke('A', 0);
    Pump();
    EXPECT_EQ(GetSplashWindow(), 0u);
}

TEST(SplashPicture, ByScreenDepth) {
    EXPECT_EQ(SplashPictureId(1), 150);
    EXPECT_EQ(SplashPictureId(4), 151);
    EXPECT_EQ(SplashPictureId(8), 149);
    EXPECT_EQ(SplashPictureId(32), 149);
}

}  // namespace
