// The real program on an X server of its own (Xvfb) through the SDL display,
// driven by XTEST input as a user drives it, its screen read back and kept
// as PNGs. A test is a list of steps: each acts once, then waits until what
// it should show holds (ticks and time both count on a loaded machine).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "model/document.h"
#include "program_fixture.h"
#include "shell/frame_window.h"
#include "system/controls/control_messages.h"
#include "system/controls/dialog.h"
#include "system/display/display.h"
#include "system/display/png_writer.h"
#include "system/menu/menu_tracking.h"
#include "system/window/window.h"
#include "ui/document_windows.h"
#include "x_server.h"

// X's headers last: their macros clash with ordinary names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace e2e {

constexpr int kXtestWidth = 1280, kXtestHeight = 1024;

// The screen as read back: 0x00RRGGBB, rows top first.
struct ScreenPixels {
    std::vector<std::uint32_t> rgb;
    std::uint32_t At(int x, int y) const {
        if (x < 0 || y < 0 || x >= kXtestWidth || y >= kXtestHeight || rgb.empty()) return 0xFFFFFFFF;
        return rgb[static_cast<std::size_t>(y) * kXtestWidth + x];
    }
    // The pixels of r that differ from the other screen, less the pairs
    // `alike` lets pass; where they lie, when asked.
    int Differences(const ScreenPixels& other, const sys::Rect& r, sys::Rect* where = nullptr,
                    bool (*alike)(std::uint32_t, std::uint32_t) = nullptr) const {
        int n = 0;
        sys::Rect w{r.right, r.bottom, r.left, r.top};
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const std::uint32_t a = At(x, y), b = other.At(x, y);
                if (a == b || (alike && alike(a, b))) continue;
                ++n;
                w = {std::min(w.left, x), std::min(w.top, y), std::max(w.right, x + 1), std::max(w.bottom, y + 1)};
            }
        if (where) *where = w;
        return n;
    }
};

struct XtestStep {
    std::string what;
    std::function<void()> act;
    std::function<bool()> shows;  // asked at every tick until it holds
};

inline bool IsActiveDialogTitled(const char* title) {
    const sys::WindowHandle active = sys::GetActiveWindow();
    return active && sys::IsDialogWindow(active) && sys::GetWindowText(active) == title;
}

class XtestProgramTest : public ProgramTest {
protected:
    // The screens go to this folder of the test output.
    explicit XtestProgramTest(std::string screens, bool sdlAtOnce = true)
        : screens_(std::move(screens)), sdlAtOnce_(sdlAtOnce) {}

    void SetUp() override {
        ProgramTest::SetUp();
        if (FindProgramOnPath("Xvfb").empty()) GTEST_SKIP() << "Xvfb is missing: the screen is not tested here";
        const std::string display = server_.Start(kXtestWidth, kXtestHeight);
        ASSERT_FALSE(display.empty()) << "Xvfb did not start";
        x_ = XOpenDisplay(display.c_str());
        ASSERT_NE(x_, nullptr);
        int eventBase, errorBase, major, minor;
        ASSERT_TRUE(XTestQueryExtension(x_, &eventBase, &errorBase, &major, &minor)) << "no XTEST on the server";
        if (sdlAtOnce_) StartSdl();
    }
    void TearDown() override {
        sys::SelectDisplay("headless");
        if (x_) XCloseDisplay(x_);
        x_ = nullptr;
        server_.Stop();
        ProgramTest::TearDown();
    }
    // The SDL display on the test's server, the mouse parked in a corner.
    void StartSdl() {
        ASSERT_TRUE(sys::SelectDisplay("sdl")) << "SDL cannot reach the X server";
        Move({kXtestWidth - 2, kXtestHeight - 2});
    }

    void Move(sys::Point p) {
        XTestFakeMotionEvent(x_, -1, p.x, p.y, CurrentTime);
        XSync(x_, False);
    }
    void Click(sys::Point p) {
        Move(p);
        XTestFakeButtonEvent(x_, 1, True, CurrentTime);
        XTestFakeButtonEvent(x_, 1, False, CurrentTime);
        XSync(x_, False);
    }
    // A key with the modifier keys held around it.
    void Key(KeySym key, std::initializer_list<KeySym> held = {}) {
        for (KeySym m : held) XTestFakeKeyEvent(x_, XKeysymToKeycode(x_, m), True, CurrentTime);
        const KeyCode code = XKeysymToKeycode(x_, key);
        XTestFakeKeyEvent(x_, code, True, CurrentTime);
        XTestFakeKeyEvent(x_, code, False, CurrentTime);
        for (KeySym m : held) XTestFakeKeyEvent(x_, XKeysymToKeycode(x_, m), False, CurrentTime);
        XSync(x_, False);
    }
    // Text as a US keyboard types it: letters, digits, space, quotes, full
    // stop and Return.
    void Type(const std::string& text) {
        for (char c : text) {
            if (c >= 'a' && c <= 'z') Key(XK_a + (c - 'a'));
            else if (c >= 'A' && c <= 'Z') Key(XK_a + (c - 'A'), {XK_Shift_L});
            else if (c >= '0' && c <= '9') Key(XK_0 + (c - '0'));
            else if (c == ' ') Key(XK_space);
            else if (c == '"') Key(XK_apostrophe, {XK_Shift_L});
            else if (c == '\'') Key(XK_apostrophe);
            else if (c == '.') Key(XK_period);
            else if (c == '\r') Key(XK_Return);
        }
    }

    // What the X server shows: the display presents what was drawn when it
    // next polls, so it polls first.
    ScreenPixels Look() {
        sys::CurrentDisplay().PollInput();
        usleep(20000);
        ScreenPixels s;
        XImage* image = XGetImage(x_, DefaultRootWindow(x_), 0, 0, kXtestWidth, kXtestHeight, AllPlanes, ZPixmap);
        if (!image) return s;
        s.rgb.assign(static_cast<std::size_t>(kXtestWidth) * kXtestHeight, 0);
        for (int y = 0; y < kXtestHeight; ++y)
            for (int x = 0; x < kXtestWidth; ++x)
                s.rgb[static_cast<std::size_t>(y) * kXtestWidth + x] =
                    static_cast<std::uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF);
        XDestroyImage(image);
        return s;
    }
    void Keep(const ScreenPixels& s, const std::string& name, sys::Rect r = {0, 0, kXtestWidth, kXtestHeight}) {
        r = sys::IntersectRects(r, sys::Rect{0, 0, kXtestWidth, kXtestHeight});
        std::vector<std::uint8_t> rgb;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const std::uint32_t p = s.At(x, y);
                rgb.push_back(static_cast<std::uint8_t>(p >> 16));
                rgb.push_back(static_cast<std::uint8_t>(p >> 8));
                rgb.push_back(static_cast<std::uint8_t>(p));
            }
        const std::filesystem::path folder = std::filesystem::path(VENNAR_TEST_OUTPUT_DIR) / screens_;
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(sys::WritePngRgb((folder / name).string(), rgb.data(), r.Width(), r.Height()));
    }
    void KeepScreen(const std::string& name) { Keep(Look(), name, sys::Rect{0, 0, kXtestWidth, kXtestHeight}); }

    // Runs the program through the steps, then closes it without a save
    // question and with any dialog left up cancelled.
    void Play(std::vector<XtestStep> steps) {
        std::size_t at = 0;
        bool acted = false, closing = false;
        int waited = 0;
        std::chrono::steady_clock::time_point since{};
        Rec().onTick = [&](int) {
            if (closing) return;
            usleep(4000);  // what XTEST sent reaches SDL a moment later
            if (at < steps.size()) {
                XtestStep& step = steps[at];
                if (!acted) {
                    acted = true;
                    waited = 0;
                    since = std::chrono::steady_clock::now();
                    if (step.act) step.act();
                    return;
                }
                if (step.shows && !step.shows()) {
                    if (++waited < 600 || std::chrono::steady_clock::now() - since < std::chrono::seconds(30)) return;
                    ADD_FAILURE() << "after \"" << step.what << "\" the program did not show what it should";
                    KeepScreen("failed.png");
                    at = steps.size();
                } else {
                    ++at;
                    acted = false;
                    return;
                }
            }
            closing = true;
            sys::EndMenuTracking();
            if (CurrentDocument) CurrentDocument->changeFlags = 0;
            const sys::WindowHandle active = sys::GetActiveWindow();
            if (active && sys::IsDialogWindow(active))
                sys::PostWindowMessage(active, sys::kMessageCommand, sys::MakeLong(sys::kIdCancel, sys::kButtonClicked), 0);
            sys::PostWindowMessage(GetFrameWindow(), sys::kMessageClose, 0, 0);
        };
        EXPECT_EQ(Run(), 0);
        Rec().onTick = nullptr;
    }
    // File > New > Document by the menu keys, Return in its dialog.
    std::vector<XtestStep> NewDocumentByKeys() {
        return {
            {"Alt+F", [this] { Key(XK_f, {XK_Alt_L}); }, [] { return sys::IsTrackingMenu(); }},
            {"N", [this] { Key(XK_n); }, nullptr},
            {"D", [this] { Key(XK_d); }, [] { return IsActiveDialogTitled("New Document"); }},
            {"Return", [this] { Key(XK_Return); }, [] { return GetActiveDocumentWindow() != 0; }},
        };
    }

    XServer server_;
    Display* x_ = nullptr;

private:
    std::string screens_;
    bool sdlAtOnce_;
};

}  // namespace e2e
