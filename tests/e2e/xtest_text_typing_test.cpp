// A person types into the real program on an X server of its own (Xvfb)
// with the SDL backend: File > New by the menu keys, one click with the
// Content tool into the automatic text box, two paragraphs with quotes typed
// key by key through XTEST, a double click on a word and its size stepped
// with Ctrl+Shift+. (the keyboard attribute step). Each stage is checked in
// the story and on the server's screen, and kept as a picture for a person
// to look at (test output folder e2e_text). Skipped where Xvfb is missing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "editing/current_tool.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/item.h"
#include "model/selection.h"
#include "page_points.h"
#include "program_fixture.h"
#include "shell/frame_window.h"
#include "system/controls/control_messages.h"
#include "system/controls/dialog.h"
#include "system/display/display.h"
#include "system/display/png_writer.h"
#include "system/menu/menu_tracking.h"
#include "system/window/window.h"
#include "text/story.h"
#include "text/text_formats.h"
#include "text_steps.h"
#include "x_server.h"

// X's headers last: their macros clash with ordinary names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

extern char** environ;

namespace e2e {
namespace {

constexpr int kWidth = 1280, kHeight = 1024;

struct Pixels {
    std::vector<std::uint32_t> rgb;  // 0x00RRGGBB, rows top first
    std::uint32_t At(int x, int y) const {
        if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return 0xFFFFFFFF;
        return rgb[static_cast<std::size_t>(y) * kWidth + x];
    }
    int Differences(const Pixels& other, const sys::Rect& r) const {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) n += At(x, y) != other.At(x, y);
        return n;
    }
};

struct Step {
    std::string what;
    std::function<void()> act;
    std::function<bool()> shows;  // asked at every tick until it holds
};

std::string StoryText(Handle story) {
    const StoryRecord* s = DerefStory(story);
    if (!s) return {};
    std::string text(static_cast<std::size_t>(s->length), '\0');
    ReadStoryText(story, 0, s->length, text.data());
    return text;
}

Fixed SizeAt(Handle story, std::int32_t offset) {
    std::int32_t index = 0, runStart = 0;
    CharFormatRecord format{};
    if (!GetCharFormatRecord(CurrentDocumentSlot, FindCharRunAt(story, offset, &index, &runStart, true), &format))
        return 0;
    return format.attributes.size;
}

class XtestTyping : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        if (FindProgramOnPath("Xvfb").empty()) GTEST_SKIP() << "Xvfb is missing: the screen is not tested here";
        const std::string display = server_.Start(kWidth, kHeight);
        ASSERT_FALSE(display.empty()) << "Xvfb did not start";
        x_ = XOpenDisplay(display.c_str());
        ASSERT_NE(x_, nullptr);
        int eventBase, errorBase, major, minor;
        ASSERT_TRUE(XTestQueryExtension(x_, &eventBase, &errorBase, &major, &minor)) << "no XTEST on the server";
        ASSERT_TRUE(sys::SelectDisplay("sdl")) << "SDL cannot reach the X server";
        Move({kWidth - 2, kHeight - 2});
    }
    void TearDown() override {
        sys::SelectDisplay("headless");
        if (x_) XCloseDisplay(x_);
        server_.Stop();
        ProgramTest::TearDown();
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
    // Text as a US keyboard types it: letters, space, quotes, full stop and Return.
    void Type(const std::string& text) {
        for (char c : text) {
            if (c >= 'a' && c <= 'z') Key(XK_a + (c - 'a'));
            else if (c >= 'A' && c <= 'Z') Key(XK_a + (c - 'A'), {XK_Shift_L});
            else if (c == ' ') Key(XK_space);
            else if (c == '"') Key(XK_apostrophe, {XK_Shift_L});
            else if (c == '\'') Key(XK_apostrophe);
            else if (c == '.') Key(XK_period);
            else if (c == '\r') Key(XK_Return);
        }
    }

    Pixels Look() {
        Pixels s;
        s.rgb.assign(static_cast<std::size_t>(kWidth) * kHeight, 0);
        XImage* image = XGetImage(x_, DefaultRootWindow(x_), 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
        if (!image) return s;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                s.rgb[static_cast<std::size_t>(y) * kWidth + x] = static_cast<std::uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF);
        XDestroyImage(image);
        return s;
    }
    void Keep(const Pixels& s, const std::string& name, sys::Rect r) {
        r = sys::IntersectRects(r, sys::Rect{0, 0, kWidth, kHeight});
        std::vector<std::uint8_t> rgb;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const std::uint32_t p = s.At(x, y);
                rgb.push_back(static_cast<std::uint8_t>(p >> 16));
                rgb.push_back(static_cast<std::uint8_t>(p >> 8));
                rgb.push_back(static_cast<std::uint8_t>(p));
            }
        const fs::path folder = fs::path(VENNAR_TEST_OUTPUT_DIR) / "e2e_text";
        fs::create_directories(folder);
        EXPECT_TRUE(sys::WritePngRgb((folder / name).string(), rgb.data(), r.Width(), r.Height()));
    }

    void Play(std::vector<Step> steps) {
        std::size_t at = 0;
        bool acted = false, closing = false;
        int waited = 0;
        std::chrono::steady_clock::time_point since{};
        Rec().onTick = [&](int) {
            if (closing) return;
            usleep(4000);  // what XTEST typed reaches SDL a moment later
            if (at < steps.size()) {
                Step& step = steps[at];
                if (!acted) {
                    acted = true;
                    waited = 0;
                    since = std::chrono::steady_clock::now();
                    if (step.act) step.act();
                    return;
                }
                if (step.shows && !step.shows()) {
                    // A loaded machine can take seconds for a step: ticks and time both count.
                    if (++waited < 600 || std::chrono::steady_clock::now() - since < std::chrono::seconds(30)) return;
                    ADD_FAILURE() << "after \"" << step.what << "\" the program did not show what it should";
                    Keep(Look(), "failed.png", sys::Rect{0, 0, kWidth, kHeight});
                    at = steps.size();
                } else {
                    ++at;
                    acted = false;
                    return;
                }
            }
            closing = true;
            sys::EndMenuTracking();
            if (CurrentDocument) CurrentDocument->changeFlags = 0;  // no save question on closing
            const sys::WindowHandle active = sys::GetActiveWindow();
            if (active && sys::IsDialogWindow(active))
                sys::PostWindowMessage(active, sys::kMessageCommand, sys::MakeLong(sys::kIdCancel, sys::kButtonClicked), 0);
            sys::PostWindowMessage(GetFrameWindow(), sys::kMessageClose, 0, 0);
        };
        EXPECT_EQ(Run(), 0);
        Rec().onTick = nullptr;
    }

    XServer server_;
    Display* x_ = nullptr;
};

bool IsDialogTitled(const char* title) {
    const sys::WindowHandle active = sys::GetActiveWindow();
    return active && sys::IsDialogWindow(active) && sys::GetWindowText(active) == title;
}

TEST_F(XtestTyping, TwoParagraphsTypedAWordDoubleClickedAndItsSizeStepped) {
    const std::string first = "He said \"it's done\" today.";
    const std::string second = "A second paragraph follows.";
    const std::string expected = "He said \x93it\x92s done\x94 today.\rA second paragraph follows.";
    const std::int32_t word = static_cast<std::int32_t>(first.size()) + 3;  // "second"
    TextBoxRecord* box = nullptr;
    Pixels typed, selected;
    sys::Rect window{};
    std::vector<Step> steps = {
        {"Alt+F", [&] { Key(XK_f, {XK_Alt_L}); }, [] { return sys::IsTrackingMenu(); }},
        {"N", [&] { Key(XK_n); }, nullptr},
        {"D", [&] { Key(XK_d); }, [] { return IsDialogTitled("New Document"); }},
        {"Return", [&] { Key(XK_Return); }, [] { return GetActiveDocumentWindow() != 0; }},
        // One click selects the box and places the caret in it.
        {"click into the automatic text box",
         [&] {
             CurrentTool = kToolContent;
             box = FirstAutomaticBox();
             ASSERT_NE(box, nullptr);
             window = sys::GetWindowRect(GetActiveDocumentWindow());
             const FixedRect& r = box->geometry.box;
             Click(ScreenOfPage(box, {r.top + IntToFixed(20), r.left + IntToFixed(20)}));
         },
         [&] { return CurrentItem == box && CurrentTextBox == box; }},
        {"type two paragraphs", [&] { Type(first + "\r" + second); },
         [&] { return StoryText(box->content).size() >= expected.size(); }},
        {"the story holds them with typographer's quotes, and the screen shows them",
         [&] { EXPECT_EQ(StoryText(box->content), expected); },
         [&] {
             typed = Look();
             Keep(typed, "typed.png", window);
             return true;
         }},
        {"double-click \"second\"",
         [&] {
             const sys::Point at = ScreenOfOffset(box, word + 2);
             Click(at);
             Click(at);
         },
         [&] {
             const StoryRecord* s = DerefStory(box->content);
             return s->selectionStart == word && s->selectionEnd == word + 6;
         }},
        {"the highlight is on the screen", nullptr,
         [&] {
             selected = Look();
             const sys::Point at = ScreenOfOffset(box, word + 2);
             // The highlight inverts the word's cell: far more than a caret changes.
             if (selected.Differences(typed, sys::Rect{at.x - 40, at.y - 12, at.x + 40, at.y + 6}) < 200) return false;
             Keep(selected, "word_selected.png", window);
             return true;
         }},
        {"Ctrl+Shift+. steps its size up", [&] { Key(XK_period, {XK_Control_L, XK_Shift_L}); },
         [&] { return SizeAt(box->content, word) > SizeAt(box->content, 0); }},
        {"only the word changed size, and the screen shows it", nullptr,
         [&] {
             EXPECT_EQ(SizeAt(box->content, 0), IntToFixed(12));
             EXPECT_EQ(SizeAt(box->content, word), IntToFixed(14)) << "the next preset size";
             EXPECT_EQ(SizeAt(box->content, word + 6), IntToFixed(12));
             const StoryRecord* s = DerefStory(box->content);
             EXPECT_EQ(s->selectionStart, word);
             EXPECT_EQ(s->selectionEnd, word + 6) << "the word stays selected";
             const Pixels now = Look();
             const sys::Point at = ScreenOfOffset(box, word + 2);
             if (now.Differences(selected, sys::Rect{at.x - 60, at.y - 20, at.x + 120, at.y + 8}) < 50) return false;
             Keep(now, "size_stepped.png", window);
             return true;
         }},
    };
    Play(std::move(steps));
}

}  // namespace
}  // namespace e2e
