#include "platform/window_offscreen.h"

#include <gtest/gtest.h>

#include "system/display/display.h"
#include "system/display/surface.h"
#include "system/window/messages.h"
#include "system/window/window.h"

namespace {

class WindowOffscreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sys::SelectDisplay("headless"));
        sys::ResetWindowSystem();
        ShutdownWindowOffscreen();
        ASSERT_EQ(InitWindowOffscreen(), kOffscreenOk);
        sys::WindowClass wc;
        wc.name = "VennarOffscreen";
        wc.procedure = sys::DefaultWindowProcedure;
        wc.background = sys::ClassBackground::Color(0x00FFFFFF);
        sys::RegisterWindowClass(wc);
        for (auto& w : windows) {
            w = sys::CreateWindowWithClass(0, "VennarOffscreen", "", sys::kStyleVisible, 0, 0, 100, 80, 0, 0, 0, nullptr);
            ASSERT_NE(w, 0u);
            sys::UpdateWindow(w);
        }
    }
    void TearDown() override {
        ShutdownWindowOffscreen();
        for (auto w : windows) sys::DestroyWindow(w);
        sys::ResetWindowSystem();
    }
    static void Fill(sys::DeviceContext dc, int l, int t, int r, int b, sys::ColorRef color) {
        sys::DrawObject brush = sys::NewSolidBrush(color);
        sys::FillRectWithBrush(dc, sys::DrawRect{l, t, r, b}, brush);
        sys::DeleteDrawingObject(brush);
    }
    sys::WindowHandle windows[4] = {};
};

TEST_F(WindowOffscreenTest, NestedBracketsShareOneOffscreenAndCopyOnceAtTheEnd) {
    const auto window = static_cast<sys::DeviceContext>(sys::GetWindowDeviceContext(windows[0]));
    sys::DeviceContext dc = window;
    const LongRect r{10, 10, 50, 40};
    ASSERT_EQ(OffscreenBegin(&dc, &r, 0, 0), kOffscreenOk);
    ASSERT_NE(dc, window);
    const sys::DeviceContext memory = dc;
    Fill(dc, 10, 10, 30, 30, sys::MakeColorRef(255, 0, 0));
    ASSERT_EQ(OffscreenBegin(&dc, &r, 0, 0), kOffscreenOk);
    EXPECT_EQ(dc, memory);
    Fill(dc, 30, 10, 50, 30, sys::MakeColorRef(0, 0, 255));
    ASSERT_EQ(OffscreenEnd(&dc), kOffscreenOk);
    EXPECT_EQ(dc, memory);
    EXPECT_EQ(sys::GetSurfacePixel(windows[0], 15, 15), 0xFFFFFFu);  // nothing reached the window yet
    ASSERT_EQ(OffscreenEnd(&dc), kOffscreenOk);
    EXPECT_EQ(dc, window);
    EXPECT_EQ(sys::GetSurfacePixel(windows[0], 15, 15), 0xFF0000u);
    EXPECT_EQ(sys::GetSurfacePixel(windows[0], 45, 15), 0x0000FFu);
    EXPECT_EQ(OffscreenEnd(&dc), kOffscreenNoEntry);
    sys::ReleaseWindowDeviceContext(windows[0], window);
}

TEST_F(WindowOffscreenTest, ARectangleInDeviceCoordinatesUnderAShiftedViewport) {
    const auto window = static_cast<sys::DeviceContext>(sys::GetWindowDeviceContext(windows[0]));
    sys::SetViewportOrigin(window, 20, 10);
    Fill(window, 30, 0, 40, 10, sys::MakeColorRef(0, 0, 255));  // device (50, 10)-(60, 20)
    sys::DeviceContext dc = window;
    const LongRect r{20, 10, 60, 40};  // the caller's logical (0, 0)-(40, 30)
    ASSERT_EQ(OffscreenBegin(&dc, &r, 0, 0), kOffscreenOk);
    ASSERT_NE(dc, window);
    Fill(dc, 0, 0, 10, 10, sys::MakeColorRef(255, 0, 0));
    ASSERT_EQ(OffscreenEnd(&dc), kOffscreenOk);
    EXPECT_EQ(sys::GetSurfacePixel(windows[0], 25, 15), 0xFF0000u);
    EXPECT_EQ(sys::GetSurfacePixel(windows[0], 55, 15), 0x0000FFu);  // copied in and back out
    EXPECT_EQ(sys::GetSurfacePixel(windows[0], 45, 35), 0xFFFFFFu);
    EXPECT_EQ(sys::GetSurfacePixel(windows[0], 70, 50), 0xFFFFFFu);
    sys::SetViewportOrigin(window, 0, 0);
    sys::ReleaseWindowDeviceContext(windows[0], window);
}

TEST_F(WindowOffscreenTest, CopyingAttributesBackKeepsTheCallersClip) {
    const auto window = static_cast<sys::DeviceContext>(sys::GetWindowDeviceContext(windows[0]));
    sys::IntersectClipRect(window, 10, 10, 60, 50);
    sys::DeviceContext dc = window;
    const LongRect r{20, 20, 70, 70};
    ASSERT_EQ(OffscreenBegin(&dc, &r, 0, kOffscreenCopyAttributesBack), kOffscreenOk);
    ASSERT_NE(dc, window);
    ASSERT_EQ(OffscreenEnd(&dc), kOffscreenOk);
    ASSERT_EQ(dc, window);
    sys::DrawRect box{};
    EXPECT_EQ(sys::GetClipBox(window, &box), sys::kRegionSimple);
    EXPECT_EQ(box.left, 10);
    EXPECT_EQ(box.top, 10);
    EXPECT_EQ(box.right, 60);
    EXPECT_EQ(box.bottom, 50);
    sys::SelectClipRegion(window, 0);
    sys::ReleaseWindowDeviceContext(windows[0], window);
}

TEST_F(WindowOffscreenTest, FlagSixteenCopiesNothingBackAndMemoryContextsAreTheirOwn) {
    const auto window = static_cast<sys::DeviceContext>(sys::GetWindowDeviceContext(windows[0]));
    sys::DeviceContext dc = window;
    const LongRect r{0, 0, 20, 20};
    ASSERT_EQ(OffscreenBegin(&dc, &r, 0, kOffscreenNoPixelsOut), kOffscreenOk);
    Fill(dc, 0, 0, 20, 20, 0);
    ASSERT_EQ(OffscreenEnd(&dc), kOffscreenOk);
    EXPECT_EQ(sys::GetSurfacePixel(windows[0], 5, 5), 0xFFFFFFu);
    sys::ReleaseWindowDeviceContext(windows[0], window);

    sys::DeviceContext memory = sys::NewMemoryContext(0);
    sys::DrawObject bitmap = sys::NewCompatibleBitmap(0, 20, 20);
    const sys::DrawObject old = sys::SelectDrawingObject(memory, bitmap);
    dc = memory;
    ASSERT_EQ(OffscreenBegin(&dc, &r, 0, 0), kOffscreenOk);
    EXPECT_EQ(dc, memory);
    ASSERT_EQ(OffscreenEnd(&dc), kOffscreenOk);
    EXPECT_EQ(dc, memory);
    sys::SelectDrawingObject(memory, old);
    sys::DeleteDrawingObject(bitmap);
    sys::DeleteContext(memory);
}

TEST_F(WindowOffscreenTest, CacheGrowsAndReusesTheOldestBitmap) {
    sys::DeviceContext callers[4], dcs[4];
    const LongRect r{0, 0, 10, 10};
    for (int i = 0; i < 4; ++i) {
        callers[i] = dcs[i] = static_cast<sys::DeviceContext>(sys::GetWindowDeviceContext(windows[i]));
        ASSERT_EQ(OffscreenBegin(&dcs[i], &r, 0, 0), kOffscreenOk);
    }
    EXPECT_EQ(CountOffscreenContextSlots(), 4);  // a fourth bracket adds a slot
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(OffscreenEnd(&dcs[i]), kOffscreenOk);
        sys::ReleaseWindowDeviceContext(windows[i], callers[i]);
    }
    EXPECT_EQ(CountOffscreenBitmaps(), 4);
    // Ten idle bitmaps of growing sizes, then a larger one replaces one of them.
    const auto window = static_cast<sys::DeviceContext>(sys::GetWindowDeviceContext(windows[0]));
    for (int size = 11; CountOffscreenBitmaps() < 10; ++size) {
        sys::DeviceContext dc = window;
        const LongRect grow{0, 0, size, size};
        ASSERT_EQ(OffscreenBegin(&dc, &grow, 0, 0), kOffscreenOk);
        ASSERT_EQ(OffscreenEnd(&dc), kOffscreenOk);
    }
    sys::DeviceContext dc = window;
    const LongRect large{0, 0, 60, 60};
    ASSERT_EQ(OffscreenBegin(&dc, &large, 0, 0), kOffscreenOk);
    ASSERT_EQ(OffscreenEnd(&dc), kOffscreenOk);
    EXPECT_EQ(CountOffscreenBitmaps(), 10);
    sys::ReleaseWindowDeviceContext(windows[0], window);
}

TEST_F(WindowOffscreenTest, BadArguments) {
    sys::DeviceContext dc = 0;
    const LongRect empty{5, 5, 5, 9};
    EXPECT_EQ(OffscreenBegin(nullptr, nullptr, 0, 0), kOffscreenNoContext);
    EXPECT_EQ(OffscreenBegin(&dc, &empty, 0, 0), kOffscreenBadRect);
    EXPECT_EQ(OffscreenBegin(&dc, nullptr, -1, 0), kOffscreenBadDepth);
    EXPECT_EQ(OffscreenBegin(&dc, nullptr, 0, 64), kOffscreenBadFlags);
    ShutdownWindowOffscreen();
    const LongRect r{0, 0, 4, 4};
    EXPECT_EQ(OffscreenBegin(&dc, &r, 0, 0), kOffscreenNoResource);
}

TEST_F(WindowOffscreenTest, ClipRectsPushAndPop) {
    sys::DeviceContext memory = sys::NewMemoryContext(0);
    sys::DrawObject bitmap = sys::NewCompatibleBitmap(0, 20, 20);
    const sys::DrawObject old = sys::SelectDrawingObject(memory, bitmap);
    sys::DrawObject saved = 0;
    ASSERT_EQ(PushClipRect(memory, LongRect{0, 0, 5, 5}, 0, &saved), kOffscreenOk);
    EXPECT_EQ(saved, 0u);
    Fill(memory, 0, 0, 20, 20, sys::MakeColorRef(0, 255, 0));
    ASSERT_EQ(PopClipRect(memory, saved), kOffscreenOk);
    EXPECT_EQ(sys::GetPixelColor(memory, 10, 10), 0u);
    EXPECT_EQ(sys::GetPixelColor(memory, 2, 2), sys::MakeColorRef(0, 255, 0));
    // Pushed inside a clip, the new clip is the intersection unless flag 1.
    sys::DrawObject outer = sys::NewRectRegion(0, 0, 3, 20);
    sys::SelectClipRegion(memory, outer);
    ASSERT_EQ(PushClipRect(memory, LongRect{0, 0, 10, 10}, 0, &saved), kOffscreenOk);
    ASSERT_NE(saved, 0u);
    Fill(memory, 0, 0, 20, 20, sys::MakeColorRef(0, 0, 255));
    ASSERT_EQ(PopClipRect(memory, saved), kOffscreenOk);
    sys::SelectClipRegion(memory, 0);
    EXPECT_EQ(sys::GetPixelColor(memory, 2, 2), sys::MakeColorRef(0, 0, 255));
    EXPECT_EQ(sys::GetPixelColor(memory, 4, 4), sys::MakeColorRef(0, 255, 0));
    sys::DeleteDrawingObject(outer);
    sys::SelectDrawingObject(memory, old);
    sys::DeleteDrawingObject(bitmap);
    sys::DeleteContext(memory);
}

}  // namespace
