// The SDL backend on a virtual X server: a window shows its pixels and
// receives key and mouse input as window messages.
#include <gtest/gtest.h>

#include <csignal>
#include <signal.h>
#include <fcntl.h>
#include <cstdlib>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <SDL.h>

#include "system/display/display.h"
#include "system/display/png_writer.h"
#include "system/draw/draw.h"
#include "system/window/window.h"

// X's headers last: their macros clash with ordinary names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

extern char** environ;

using namespace sys;

namespace {

std::vector<QueuedMessage>& Seen() {
    static std::vector<QueuedMessage> seen;
    return seen;
}

LResult FrameProc(WindowHandle w, uint32_t m, WParam wp, LParam lp) {
    if (m == kMessageKeyDown || m == kMessageChar || m == kMessageLeftButtonDown || m == kMessagePaint)
        Seen().push_back(QueuedMessage{w, m, wp, lp, 0, {}});
    return DefaultWindowProcedure(w, m, wp, lp);
}

std::string FindProgram(const char* name) {
    const char* path = std::getenv("PATH");
    std::string all = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find(':', start);
        std::string dir = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::string candidate = dir + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return {};
}

class SdlDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string xvfb = FindProgram("Xvfb");
        if (xvfb.empty()) GTEST_SKIP() << "Xvfb is missing: the SDL backend is not tested here";
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        std::string fd = std::to_string(fds[1]);
        char* argv[] = {xvfb.data(), const_cast<char*>("-displayfd"), fd.data(), const_cast<char*>("-screen"),
                        const_cast<char*>("0"), const_cast<char*>("640x480x24"), const_cast<char*>("-nolisten"),
                        const_cast<char*>("tcp"), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        ASSERT_EQ(posix_spawn(&server, xvfb.c_str(), &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        // The server writes its display number once it accepts clients.
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c;
        while (poll(&p, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        ASSERT_FALSE(number.empty()) << "Xvfb did not start";
        display = ":" + number;
        setenv("DISPLAY", display.c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        setenv("SDL_VIDEODRIVER", "x11", 1);
        ResetWindowSystem();
        ASSERT_TRUE(SelectDisplay("sdl")) << SDL_GetError();
        Seen().clear();
    }
    void TearDown() override {
        ResetWindowSystem();
        SelectDisplay("headless");
        if (server > 0) {
            kill(server, SIGTERM);
            waitpid(server, nullptr, 0);
        }
    }
    void Serve(int rounds) {
        for (int i = 0; i < rounds; ++i) {
            WaitForQueueEvent(kQueueAllEvents, 20);
            QueuedMessage m;
            while (PeekWindowMessage(&m, 0, 0, 0, kPeekRemove)) {
                TranslateWindowMessage(m);
                DispatchWindowMessage(m);
            }
        }
    }
    // The screen's pixel at a point, 0x00RRGGBB.
    uint32_t ScreenPixel(Point p) {
        Display* x = XOpenDisplay(display.c_str());
        if (!x) return 0xFFFFFFFF;
        XImage* image = XGetImage(x, DefaultRootWindow(x), p.x, p.y, 1, 1, AllPlanes, ZPixmap);
        uint32_t px = image ? static_cast<uint32_t>(XGetPixel(image, 0, 0) & 0xFFFFFF) : 0xFFFFFFFF;
        if (image) XDestroyImage(image);
        XCloseDisplay(x);
        return px;
    }
    pid_t server = 0;
    std::string display;
};

}  // namespace

TEST_F(SdlDisplayTest, WindowShowsItsPixelsAndTakesInput) {
    EXPECT_EQ(CurrentDisplayName(), "sdl");
    EXPECT_EQ(CurrentDisplay().ScreenRect(), (Rect{0, 0, 640, 480}));
    WindowClass c;
    c.name = "ZovakVennar";
    c.procedure = FrameProc;
    c.background = ClassBackground::Color(0x0000C000);  // 0x00BBGGRR: green
    ASSERT_NE(RegisterWindowClass(c), 0);
    WindowHandle frame = CreateWindowWithClass(0, "ZovakVennar", "Frame", kStyleOverlappedWindow | kStyleVisible, 40, 30,
                                               200, 150, 0, 0, 0, nullptr);
    ASSERT_NE(frame, 0u);
    Serve(10);

    // A key and a click are typed through the X server itself, as a user's
    // would arrive.
    Display* input = XOpenDisplay(display.c_str());
    ASSERT_NE(input, nullptr);
    int eventBase, errorBase, major, minor;
    ASSERT_TRUE(XTestQueryExtension(input, &eventBase, &errorBase, &major, &minor)) << "no XTEST on the server";
    Rect frameRect = GetWindowRect(frame);
    Point client = ClientToScreen(frame, Point{20, 30});
    XTestFakeMotionEvent(input, -1, client.x, client.y, CurrentTime);
    XSync(input, False);
    Serve(5);
    XTestFakeButtonEvent(input, 1, True, CurrentTime);
    XTestFakeButtonEvent(input, 1, False, CurrentTime);
    XSync(input, False);
    Serve(5);
    KeyCode a = XKeysymToKeycode(input, XK_a);
    XTestFakeKeyEvent(input, a, True, CurrentTime);
    XTestFakeKeyEvent(input, a, False, CurrentTime);
    XSync(input, False);
    XCloseDisplay(input);
    (void)frameRect;
    Serve(10);
    bool keyDown = false, character = false, press = false;
    for (const QueuedMessage& m : Seen()) {
        if (m.message == kMessageKeyDown && m.wParam == 'A') keyDown = true;
        if (m.message == kMessageChar && m.wParam == 'a') character = true;
        if (m.message == kMessageLeftButtonDown && PointXOf(m.lParam) == 20 && PointYOf(m.lParam) == 30) press = true;
    }
    EXPECT_TRUE(keyDown);
    EXPECT_TRUE(character);
    EXPECT_TRUE(press);

    // The screen itself shows the frame's green.
    Display* x = XOpenDisplay(display.c_str());
    ASSERT_NE(x, nullptr);
    Rect r = GetWindowRect(frame);
    XImage* image = XGetImage(x, DefaultRootWindow(x), 0, 0, 640, 480, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    std::vector<uint8_t> rgb(640 * 480 * 3);
    for (int yy = 0; yy < 480; ++yy)
        for (int xx = 0; xx < 640; ++xx) {
            unsigned long px = XGetPixel(image, xx, yy);
            uint8_t* o = &rgb[(yy * 640 + xx) * 3];
            o[0] = static_cast<uint8_t>((px >> 16) & 0xFF);
            o[1] = static_cast<uint8_t>((px >> 8) & 0xFF);
            o[2] = static_cast<uint8_t>(px & 0xFF);
        }
    unsigned long inside = XGetPixel(image, r.left + r.Width() / 2, r.top + r.Height() / 2);
    XDestroyImage(image);
    XCloseDisplay(x);
    std::string dir = std::string(VENNAR_TEST_OUTPUT_DIR) + "/system_display";
    std::string mk = "mkdir -p " + dir;
    ASSERT_EQ(system(mk.c_str()), 0);
    EXPECT_TRUE(WritePngRgb(dir + "/sdl_screenshot.png", rgb.data(), 640, 480));
    EXPECT_EQ(inside & 0xFFFFFF, 0x00C000u) << "screen pixel at the frame's centre";
}

// A context kept open (as a document window's port keeps one) draws outside
// any paint: what it draws reaches the screen when the loop next waits.
TEST_F(SdlDisplayTest, DrawingOutsideAPaintReachesTheScreenWhenTheLoopWaits) {
    WindowClass c;
    c.name = "ZovakVennar";
    c.procedure = FrameProc;
    c.background = ClassBackground::Color(0x0000C000);
    ASSERT_NE(RegisterWindowClass(c), 0);
    WindowHandle frame = CreateWindowWithClass(0, "ZovakVennar", "Frame", kStyleOverlappedWindow | kStyleVisible, 40, 30,
                                               200, 150, 0, 0, 0, nullptr);
    ASSERT_NE(frame, 0u);
    Serve(10);
    const Point spot = ClientToScreen(frame, Point{30, 30});
    ASSERT_EQ(ScreenPixel(spot), 0x00C000u);
    DeviceContext dc = static_cast<DeviceContext>(GetWindowDeviceContext(frame));
    ASSERT_NE(dc, 0u);
    DrawObject red = NewSolidBrush(0x000000FF);
    struct Step {
        const char* what;
        DrawObject brush;
        uint32_t expect;
    } steps[] = {{"drawn", red, 0xFF0000u}, {"drawn over again", 0, 0x00C000u}};
    DrawObject green = NewSolidBrush(0x0000C000);
    steps[1].brush = green;
    for (const Step& step : steps) {
        FillRectWithBrush(dc, DrawRect{20, 20, 60, 60}, step.brush);
        Serve(3);
        EXPECT_EQ(ScreenPixel(spot), step.expect) << step.what;
    }
    ReleaseWindowDeviceContext(frame, dc);
    DeleteDrawingObject(red);
    DeleteDrawingObject(green);
}

// A loop that tracks the mouse polls and never waits: what it draws between
// messages reaches the screen while it polls, whichever flags it peeks with.
TEST_F(SdlDisplayTest, DrawingOutsideAPaintReachesTheScreenWhileALoopPolls) {
    WindowClass c;
    c.name = "ZovakVennar";
    c.procedure = FrameProc;
    c.background = ClassBackground::Color(0x0000C000);
    ASSERT_NE(RegisterWindowClass(c), 0);
    WindowHandle frame = CreateWindowWithClass(0, "ZovakVennar", "Frame", kStyleOverlappedWindow | kStyleVisible, 40, 30,
                                               200, 150, 0, 0, 0, nullptr);
    ASSERT_NE(frame, 0u);
    Serve(10);
    const Point spot = ClientToScreen(frame, Point{30, 30});
    ASSERT_EQ(ScreenPixel(spot), 0x00C000u);
    DeviceContext dc = static_cast<DeviceContext>(GetWindowDeviceContext(frame));
    ASSERT_NE(dc, 0u);
    struct Case {
        const char* what;
        uint32_t flags;
        uint32_t color;   // 0x00BBGGRR
        uint32_t expect;  // the screen's 0x00RRGGBB
    } cases[] = {
        {"peek and remove, no yield", kPeekRemove | kPeekNoYield, 0x000000FF, 0xFF0000u},
        {"peek and leave", kPeekNoRemove, 0x00FF0000, 0x0000FFu},
        {"peek and remove", kPeekRemove, 0x0000C000, 0x00C000u},
    };
    for (const Case& k : cases) {
        DrawObject brush = NewSolidBrush(k.color);
        FillRectWithBrush(dc, DrawRect{20, 20, 60, 60}, brush);
        DeleteDrawingObject(brush);
        // Only polls, a little apart, as a tracking loop does between moves.
        bool shown = false;
        for (int i = 0; i < 100 && !shown; ++i) {
            QueuedMessage m;
            if (PeekWindowMessage(&m, 0, kMessageMouseMove, kMessageLeftButtonUp, k.flags) && (k.flags & kPeekRemove))
                DispatchWindowMessage(m);
            usleep(5000);
            shown = ScreenPixel(spot) == k.expect;
        }
        EXPECT_TRUE(shown) << k.what << ": the screen shows " << std::hex << ScreenPixel(spot);
    }
    ReleaseWindowDeviceContext(frame, dc);
}

// Without a window manager nobody hands the keyboard over: the active window
// takes it, also back from a dialog that closes, wherever the mouse is.
TEST_F(SdlDisplayTest, TheActiveWindowHasTheKeyboardAfterADialogCloses) {
    WindowClass c;
    c.name = "ZovakVennar";
    c.procedure = FrameProc;
    c.background = ClassBackground::Color(0x0000C000);
    ASSERT_NE(RegisterWindowClass(c), 0);
    WindowHandle frame = CreateWindowWithClass(0, "ZovakVennar", "Frame", kStyleOverlappedWindow | kStyleVisible, 40, 30,
                                               200, 150, 0, 0, 0, nullptr);
    ASSERT_NE(frame, 0u);
    Serve(5);
    WindowHandle dialog = CreateWindowWithClass(0, "ZovakVennar", "Dialog", kStylePopup | kStyleCaption | kStyleVisible,
                                                300, 200, 120, 80, frame, 0, 0, nullptr);
    ASSERT_NE(dialog, 0u);
    Serve(5);
    EXPECT_EQ(GetActiveWindow(), dialog);
    DestroyWindow(dialog);
    Serve(5);
    ASSERT_EQ(GetActiveWindow(), frame);
    auto typeReachesFrame = [&](KeySym key, WParam expect) {
        Display* input = XOpenDisplay(display.c_str());
        if (!input) return false;
        XTestFakeMotionEvent(input, -1, 630, 470, CurrentTime);  // over none of the windows
        KeyCode code = XKeysymToKeycode(input, key);
        XTestFakeKeyEvent(input, code, True, CurrentTime);
        XTestFakeKeyEvent(input, code, False, CurrentTime);
        XSync(input, False);
        XCloseDisplay(input);
        Serve(10);
        for (const QueuedMessage& m : Seen())
            if (m.window == frame && m.message == kMessageKeyDown && m.wParam == expect) return true;
        return false;
    };
    EXPECT_TRUE(typeReachesFrame(XK_b, 'B')) << "after the dialog closed";
    // A pop-up shown without activation (a menu) and gone again.
    WindowHandle menu = CreateWindowWithClass(kExStyleTopmost | kExStyleToolWindow, "ZovakVennar", "", kStylePopup, 60, 60,
                                              80, 100, frame, 0, 0, nullptr);
    ASSERT_NE(menu, 0u);
    SetWindowPosition(menu, kInsertTopmost, 0, 0, 0, 0, kPosNoMove | kPosNoSize | kPosNoActivate | kPosShowWindow);
    Serve(5);
    EXPECT_EQ(GetActiveWindow(), frame);
    DestroyWindow(menu);
    Serve(5);
    EXPECT_TRUE(typeReachesFrame(XK_c, 'C')) << "after the pop-up went";
}

// Ctrl+C and kill stop the program under SDL as they do without it.
TEST_F(SdlDisplayTest, InterruptAndTerminateKeepTheirUsualEffect) {
    for (int signal : {SIGINT, SIGTERM}) {
        struct sigaction now {};
        ASSERT_EQ(sigaction(signal, nullptr, &now), 0);
        EXPECT_TRUE(now.sa_handler == SIG_DFL || now.sa_handler == SIG_IGN) << "signal " << signal;
    }
}
