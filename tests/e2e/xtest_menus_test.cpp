// A person uses the menus of the real program on an X server of its own
// (Xvfb) with the SDL backend, through XTEST: a sub-menu opens as the mouse
// rests on its entry, and a menu entry that cannot run yet beeps, with a
// tone on the sound device (SDL's file-writing sound driver stands in for
// one) or, without a sound device, with the X server's bell. The screens
// are kept as pictures (test output folder e2e_menus). Skipped where Xvfb
// is missing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "program_fixture.h"
#include "shell/document_window.h"
#include "shell/frame_window.h"
#include "system/display/display.h"
#include "system/display/png_writer.h"
#include "system/menu/menu_tracking.h"
#include "system/window/window.h"
#include "ui/program_frame.h"
#include "xtest_session.h"

// X's headers last: their macros clash with ordinary names.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace e2e {
namespace {


using Step = XtestStep;

// The visible pop-up menus on the screen.
int OpenMenuLevels() {
    int n = 0;
    for (sys::WindowHandle w : sys::GetTopLevelWindows())
        n += sys::IsWindowVisible(w) && sys::GetWindowClassName(w) == sys::kMenuWindowClass;
    return n;
}

class XtestMenus : public XtestProgramTest {
protected:
    // The SDL display starts in the test, after its sound settings.
    XtestMenus() : XtestProgramTest("e2e_menus", false) {}
    void TearDown() override {
        XtestProgramTest::TearDown();
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
    }

    // The screen point of a bar entry of the frame.
    static sys::Point BarEntry(int position) {
        sys::Rect r{};
        EXPECT_TRUE(sys::GetMenuBarItemRect(GetFrameWindow(), position, &r));
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // The middle of a text entry of the first open pop-up menu (the one
    // farthest left), after that many text entries and separators (8 pixels
    // each).
    static sys::Point PopupEntry(int entriesBefore, int separatorsBefore = 0) {
        sys::Rect first{};
        bool found = false;
        for (sys::WindowHandle w : sys::GetTopLevelWindows())
            if (sys::IsWindowVisible(w) && sys::GetWindowClassName(w) == sys::kMenuWindowClass) {
                const sys::Rect r = sys::GetWindowRect(w);
                if (!found || r.left < first.left) first = r;
                found = true;
            }
        const int h = sys::MenuItemHeight();
        return {first.left + 30, first.top + 2 + h * entriesBefore + 8 * separatorsBefore + h / 2};
    }
    // The same in the last open sub-menu (the one farthest right).
    static sys::Point SubMenuEntry(int entriesBefore) {
        sys::Rect last{};
        bool found = false;
        for (sys::WindowHandle w : sys::GetTopLevelWindows())
            if (sys::IsWindowVisible(w) && sys::GetWindowClassName(w) == sys::kMenuWindowClass) {
                const sys::Rect r = sys::GetWindowRect(w);
                if (!found || r.left > last.left) last = r;
                found = true;
            }
        const int h = sys::MenuItemHeight();
        return {last.left + 30, last.top + 2 + h * entriesBefore + h / 2};
    }

};

TEST_F(XtestMenus, ASubMenuOpensAsTheMouseRestsOnItsEntry) {
    StartSdl();
    std::vector<Step> steps = {
        {"click File", [&] { Click(BarEntry(0)); }, [] { return OpenMenuLevels() == 1; }},
        // File > New is the first entry: resting on it opens its sub-menu.
        {"rest on New", [&] { Move(PopupEntry(0)); }, [] { return OpenMenuLevels() == 2; }},
        {"the sub-menu is on the screen", [&] { KeepScreen("new_submenu_on_hover.png"); }, nullptr},
        {"rest on Open: the sub-menu closes", [&] { Move(PopupEntry(1)); }, [] { return OpenMenuLevels() == 1; }},
    };
    Play(std::move(steps));
}

TEST_F(XtestMenus, AnEntryThatCannotRunYetBeepsWithAToneOnTheSoundDevice) {
    const fs::path tone = root / "tone.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", tone.c_str(), 1);
    StartSdl();
    std::chrono::steady_clock::time_point chosen{};
    auto loud = [&] {
        std::ifstream in(tone, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
            const auto sample = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                                          static_cast<std::uint8_t>(bytes[i + 1]) << 8);
            if (sample > 4000 || sample < -4000) return true;
        }
        return false;
    };
    // File > Page Setup... has no dialog yet: with a document open, the
    // thirteenth entry, after three separators.
    std::vector<Step> steps = NewDocumentByKeys();
    steps.insert(steps.end(), {
        {"click File", [&] { Click(BarEntry(0)); }, [] { return OpenMenuLevels() == 1; }},
        {"rest on Page Setup...", [&] { Move(PopupEntry(12, 3)); }, nullptr},
        {"the entry is highlighted", [&] { KeepScreen("file_page_setup_highlighted.png"); }, nullptr},
        {"choose Page Setup...",
         [&] {
             chosen = std::chrono::steady_clock::now();
             Click(PopupEntry(12, 3));
         },
         [] { return OpenMenuLevels() == 0; }},
        {"the program went on at once", nullptr,
         [&] {
             EXPECT_LT(std::chrono::steady_clock::now() - chosen, std::chrono::seconds(2));
             return true;
         }},
        {"the tone reaches the sound device", nullptr, loud},
    });
    Play(std::move(steps));
    EXPECT_GE(sys::GetMessageBeepCount(), 1u);
}

TEST_F(XtestMenus, WithoutASoundDeviceTheBeepRingsTheXBell) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    int opcode, event, error, major = XkbMajorVersion, minor = XkbMinorVersion;
    ASSERT_TRUE(XkbQueryExtension(x_, &opcode, &event, &error, &major, &minor)) << "no XKB on the server";
    ASSERT_TRUE(XkbSelectEvents(x_, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask));
    XSync(x_, False);
    StartSdl();
    auto rang = [&] {
        while (XPending(x_) > 0) {
            XEvent e;
            XNextEvent(x_, &e);
            if (e.type == event && reinterpret_cast<XkbAnyEvent*>(&e)->xkb_type == XkbBellNotify) return true;
        }
        return false;
    };
    std::vector<Step> steps = NewDocumentByKeys();
    steps.insert(steps.end(), {
        {"click File", [&] { Click(BarEntry(0)); }, [] { return OpenMenuLevels() == 1; }},
        {"choose Page Setup...", [&] { Click(PopupEntry(12, 3)); }, [] { return OpenMenuLevels() == 0; }},
        {"the X server's bell rings", nullptr, rang},
    });
    Play(std::move(steps));
}

// The program presents its own pixels: SDL is asked for a plain surface and
// keeps the OpenGL libraries out of the process (unless the environment
// asks for them).
TEST_F(XtestMenus, TheDisplayLoadsNoOpenGl) {
    if (std::getenv("SDL_FRAMEBUFFER_ACCELERATION")) GTEST_SKIP() << "the environment chooses the surface";
    StartSdl();
    bool opengl = true;
    std::vector<Step> steps = {
        {"click Edit", [&] { Click(BarEntry(1)); }, [] { return OpenMenuLevels() == 1; }},
        {"the maps hold no OpenGL", nullptr,
         [&] {
             std::ifstream maps("/proc/self/maps");
             const std::string text((std::istreambuf_iterator<char>(maps)), {});
             opengl = text.find("libGL") != std::string::npos || text.find("libLLVM") != std::string::npos;
             return true;
         }},
    };
    Play(std::move(steps));
    EXPECT_FALSE(opengl);
}

}  // namespace
}  // namespace e2e
