// Invalidation, painting and the pixels a window's background gives.
#include "system/display/surface.h"
#include "system/draw/draw.h"
#include "window_test_support.h"

#include <zlib.h>

using namespace sys;

TEST_F(WindowTest, TwoInvalidationsGiveOnePaint) {
    WindowHandle w = MakeTop();
    Pump();
    Log().clear();
    Rect a{0, 0, 10, 10}, b{20, 20, 30, 40};
    InvalidateWindowRect(w, &a, false);
    InvalidateWindowRect(w, &b, false);
    Rect bounds;
    EXPECT_TRUE(GetUpdateRect(w, &bounds, false));
    EXPECT_EQ(bounds, (Rect{0, 0, 30, 40}));
    Pump();
    EXPECT_EQ(Messages(w, {kMessagePaint}).size(), 1u);
    EXPECT_FALSE(GetUpdateRect(w, nullptr, false));
    Pump();
    EXPECT_EQ(Messages(w, {kMessagePaint}).size(), 1u) << "painted windows get no further paint";
}

TEST_F(WindowTest, PaintComesAfterPostedMessagesAndParentsFirst) {
    WindowHandle top = MakeTop();
    WindowHandle child = MakeChild(top, 10, 10, 40, 40);
    Pump();
    Log().clear();
    InvalidateWindowRect(top, nullptr, true);  // no clip-children: the child is invalidated too
    PostWindowMessage(top, kMessageUser);
    Pump();
    EXPECT_EQ(Messages(0, {kMessageUser, kMessagePaint}), (std::vector<uint32_t>{kMessageUser, kMessagePaint, kMessagePaint}));
    std::vector<WindowHandle> order;
    for (const Logged& l : Log())
        if (l.message == kMessagePaint) order.push_back(l.window);
    EXPECT_EQ(order, (std::vector<WindowHandle>{top, child}));
}

TEST_F(WindowTest, EraseFillsTheClassBackgroundIntoTheTopLevelSurface) {
    WindowClass c;
    c.name = "Blue";
    c.procedure = RecordingProc;
    c.background = ClassBackground::Color(0x00FF0000);  // 0x00BBGGRR: blue
    ASSERT_NE(RegisterWindowClass(c), 0);
    WindowHandle top = CreateWindowWithClass(0, "Recorder", "", kStyleOverlapped | kStyleVisible | kStyleClipChildren, 0,
                                             0, 100, 80, 0, 0, 0, nullptr);
    WindowHandle child = MakeChild(top, 10, 10, 20, 20, 1, "Blue");
    Pump();
    EXPECT_EQ(GetSurfacePixel(top, 5, 5), 0xFF0000u) << "red frame background (0x00RRGGBB)";
    EXPECT_EQ(GetSurfacePixel(top, 15, 15), 0x0000FFu) << "blue child";
    WindowSurface s;
    Point origin;
    ASSERT_TRUE(GetWindowSurface(child, &s, &origin));
    EXPECT_EQ(s.width, 100);
    EXPECT_GE(s.stride, 400);
    EXPECT_EQ(origin, (Point{10, 10}));
    // The surface's rows are read at its stride: the child's first pixel
    // and the frame's pixel just before it on the same row.
    const std::uint8_t* row = s.pixels + std::size_t(origin.y) * std::size_t(s.stride);
    EXPECT_EQ(row[origin.x * 4], 0xFF) << "blue child";
    EXPECT_EQ(row[(origin.x - 1) * 4 + 2], 0xFF) << "red frame";
    // Moving the child uncovers frame background.
    MoveWindow(child, 50, 50, 20, 20, true);
    Pump();
    EXPECT_EQ(GetSurfacePixel(top, 15, 15), 0xFF0000u);
    EXPECT_EQ(GetSurfacePixel(top, 55, 55), 0x0000FFu);
    std::string dir = std::string(VENNAR_TEST_OUTPUT_DIR) + "/system_window";
    std::string mk = "mkdir -p " + dir;
    ASSERT_EQ(system(mk.c_str()), 0);
    EXPECT_TRUE(SaveWindowAsPng(top, dir + "/frame_with_child.png"));
}

TEST_F(WindowTest, VisibleRectsRespectClipSiblingsAndChildren) {
    WindowHandle top = CreateWindowWithClass(0, "Recorder", "", kStyleOverlapped | kStyleVisible | kStyleClipChildren, 0,
                                             0, 100, 100, 0, 0, 0, nullptr);
    // A child made later lies below the ones made before it.
    WindowHandle high = CreateWindowWithClass(0, "Recorder", "", kStyleChild | kStyleVisible | kStyleClipSiblings, 25, 25,
                                              50, 50, top, 2, 0, nullptr);
    WindowHandle low = CreateWindowWithClass(0, "Recorder", "", kStyleChild | kStyleVisible | kStyleClipSiblings, 0, 0,
                                             50, 50, top, 1, 0, nullptr);
    int area = 0;
    for (const Rect& r : GetVisibleRects(low, false)) area += r.Width() * r.Height();
    EXPECT_EQ(area, 50 * 50 - 25 * 25);
    area = 0;
    for (const Rect& r : GetVisibleRects(top, false)) area += r.Width() * r.Height();
    EXPECT_EQ(area, 100 * 100 - (50 * 50 * 2 - 25 * 25));
    ShowWindow(high, kShowHide);
    EXPECT_EQ(GetVisibleRects(high, false).size(), 0u);
}

TEST_F(WindowTest, BeginPaintSendsEraseOnceAndValidates) {
    WindowHandle w = MakeTop();
    Pump();
    Log().clear();
    InvalidateWindowRect(w, nullptr, true);
    PaintInfo info;
    BeginPaint(w, &info);
    EXPECT_FALSE(info.erase) << "the class background erased it";
    EXPECT_EQ(info.paint, GetClientRect(w));
    EXPECT_FALSE(GetUpdateRect(w, nullptr, false));
    EndPaint(w, info);
    InvalidateWindowRect(w, nullptr, false);
    ValidateWindowRect(w, nullptr);
    QueuedMessage m;
    EXPECT_FALSE(PeekWindowMessage(&m, 0, kMessagePaint, kMessagePaint, kPeekNoRemove));
}

TEST_F(WindowTest, PngFileHoldsThePixels) {
    WindowHandle w = CreateWindowWithClass(0, "Recorder", "", kStyleOverlapped | kStyleVisible, 0, 0, 3, 2, 0, 0, 0, nullptr);
    Pump();
    std::string path = std::string(VENNAR_TEST_OUTPUT_DIR) + "/system_window_red.png";
    ASSERT_TRUE(SaveWindowAsPng(w, path));
    FILE* f = fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::vector<uint8_t> bytes(4096);
    bytes.resize(fread(bytes.data(), 1, bytes.size(), f));
    fclose(f);
    ASSERT_GT(bytes.size(), 60u);
    EXPECT_EQ(bytes[1], 'P');
    // IHDR: width 3, height 2, 8-bit RGB.
    EXPECT_EQ(bytes[19], 3);
    EXPECT_EQ(bytes[23], 2);
    EXPECT_EQ(bytes[24], 8);
    EXPECT_EQ(bytes[25], 2);
    // The one IDAT chunk after IHDR inflates to filter 0, then red pixels.
    const size_t idat = 8 + 25;
    ASSERT_EQ(std::string(bytes.begin() + idat + 4, bytes.begin() + idat + 8), "IDAT");
    const uLong length = (uLong(bytes[idat]) << 24) | (bytes[idat + 1] << 16) | (bytes[idat + 2] << 8) | bytes[idat + 3];
    ASSERT_LE(idat + 8 + length, bytes.size());
    uint8_t raw[2 * (1 + 9)] = {};
    uLongf rawSize = sizeof raw;
    ASSERT_EQ(uncompress(raw, &rawSize, &bytes[idat + 8], length), Z_OK);
    ASSERT_EQ(rawSize, sizeof raw);
    EXPECT_EQ(raw[0], 0);
    EXPECT_EQ(raw[1], 0xFF);
    EXPECT_EQ(raw[2], 0);
    EXPECT_EQ(raw[3], 0);
}

TEST_F(WindowTest, PaintingThroughTheDeviceContextLandsInTheWindowOnly) {
    WindowHandle top = CreateWindowWithClass(0, "Recorder", "", kStyleOverlapped | kStyleVisible | kStyleClipChildren, 0,
                                             0, 100, 100, 0, 0, 0, nullptr);
    WindowHandle child = MakeChild(top, 10, 10, 30, 30);
    Pump();
    // Fill the whole child, then part of the frame under the child: the
    // frame's clip-children keeps the child's pixels.
    uintptr_t dc = GetWindowDeviceContext(child);
    ASSERT_NE(dc, 0u);
    DrawObject green = NewSolidBrush(0x0000FF00);
    EXPECT_TRUE(FillRectWithBrush(static_cast<DeviceContext>(dc), DrawRect{-50, -50, 500, 500}, green));
    ReleaseWindowDeviceContext(child, dc);
    EXPECT_EQ(GetSurfacePixel(top, 20, 20), 0x00FF00u);
    EXPECT_EQ(GetSurfacePixel(top, 5, 5), 0xFF0000u) << "outside the child nothing changed";
    dc = GetWindowDeviceContext(top);
    DrawObject blue = NewSolidBrush(0x00FF0000);
    FillRectWithBrush(static_cast<DeviceContext>(dc), DrawRect{0, 0, 100, 100}, blue);
    ReleaseWindowDeviceContext(top, dc);
    EXPECT_EQ(GetSurfacePixel(top, 5, 5), 0x0000FFu);
    EXPECT_EQ(GetSurfacePixel(top, 20, 20), 0x00FF00u) << "the child is clipped out of the frame";
    DeleteDrawingObject(green);
    DeleteDrawingObject(blue);
}

TEST_F(WindowTest, AFlashedCaptionShowsTheOtherStateUntilTheFlashEnds) {
    WindowHandle top = CreateWindowWithClass(0, "Recorder", "", kStyleOverlapped | kStyleVisible | kStyleClipChildren, 0,
                                             0, 200, 150, 0, 0, 0, nullptr);
    WindowHandle doc = CreateWindowWithClass(0, "Recorder", "doc", kStyleChild | kStyleVisible | kStyleCaption, 10, 10,
                                             120, 100, top, 1, 0, nullptr);
    Pump();
    auto captionPixel = [&] { return GetSurfacePixel(top, 60, 16); };
    const uint32_t inactive = captionPixel();
    EXPECT_FALSE(FlashWindowCaption(doc, true)) << "the caption looked inactive";
    EXPECT_TRUE(IsWindowCaptionFlashed(doc));
    const uint32_t flashed = captionPixel();
    EXPECT_NE(flashed, inactive) << "the flashed caption is drawn at once in the other state";
    EXPECT_TRUE(FlashWindowCaption(doc, true)) << "flashing again keeps it flashed";
    EXPECT_EQ(captionPixel(), flashed);
    EXPECT_TRUE(FlashWindowCaption(doc, false));
    EXPECT_FALSE(IsWindowCaptionFlashed(doc));
    EXPECT_EQ(captionPixel(), inactive);
    RedrawWindowNow(top);
    Pump();
    EXPECT_EQ(captionPixel(), inactive) << "a later repaint draws the caption's own state";
    EXPECT_FALSE(FlashWindowCaption(0, true));
}

namespace {

// Paints, and invalidates a strip again in its first paint, as a paint that
// stops early for user input does.
int gPaintsSeen = 0;
LResult ReinvalidatingProc(WindowHandle w, uint32_t m, WParam wp, LParam lp) {
    if (m != kMessagePaint) return DefaultWindowProcedure(w, m, wp, lp);
    PaintInfo info;
    BeginPaint(w, &info);
    if (gPaintsSeen++ == 0) {
        Rect strip{0, 0, 40, 5};
        InvalidateWindowRect(w, &strip, false);
    }
    EndPaint(w, info);
    return 0;
}

}  // namespace

TEST_F(WindowTest, AreaInvalidatedDuringAPaintSurvivesThePaint) {
    WindowClass c;
    c.name = "Reinvalidating";
    c.procedure = ReinvalidatingProc;
    ASSERT_NE(RegisterWindowClass(c), 0);
    for (bool throughUpdateWindow : {true, false}) {
        SCOPED_TRACE(throughUpdateWindow ? "UpdateWindow" : "the queue's paint");
        WindowHandle w = CreateWindowWithClass(0, "Reinvalidating", "", kStyleOverlapped | kStyleVisible, 0, 0, 60, 40,
                                               0, 0, 0, nullptr);
        Pump();
        gPaintsSeen = 0;
        InvalidateWindowRect(w, nullptr, false);
        if (throughUpdateWindow)
            UpdateWindow(w);
        else
            Pump();
        ASSERT_GE(gPaintsSeen, 1);
        if (throughUpdateWindow) {
            EXPECT_EQ(gPaintsSeen, 1);
            EXPECT_EQ(GetUpdateRects(w), (std::vector<Rect>{Rect{0, 0, 40, 5}}));
        }
        Pump();
        EXPECT_EQ(gPaintsSeen, 2) << "the strip is painted by the next paint";
        EXPECT_TRUE(GetUpdateRects(w).empty());
        DestroyWindow(w);
    }
}

TEST_F(WindowTest, APaintMessageLeftUnansweredIsValidated) {
    WindowClass c;
    c.name = "IgnoresPaint";
    c.procedure = [](WindowHandle w, uint32_t m, WParam wp, LParam lp) -> LResult {
        return m == kMessagePaint ? 0 : DefaultWindowProcedure(w, m, wp, lp);
    };
    ASSERT_NE(RegisterWindowClass(c), 0);
    WindowHandle w =
        CreateWindowWithClass(0, "IgnoresPaint", "", kStyleOverlapped | kStyleVisible, 0, 0, 60, 40, 0, 0, 0, nullptr);
    Pump();
    EXPECT_TRUE(GetUpdateRects(w).empty());
    InvalidateWindowRect(w, nullptr, false);
    UpdateWindow(w);
    EXPECT_TRUE(GetUpdateRects(w).empty());
}
