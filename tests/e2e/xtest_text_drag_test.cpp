// A person drags a word in the real program on an X server of its own
// (Xvfb) with the SDL backend: File > New, a click with the Content tool
// into the automatic text box, a line typed key by key through XTEST, a
// double click on a word, and the word dragged behind the next one with the
// mouse held, the screen looked at while the button is still down (the
// highlight, the drop caret, which must be there) and after the release, and
// once more after the window is painted afresh. The pictures are kept for a person to look at
// (test output folder e2e_text_drag). Skipped where Xvfb is missing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "editing/current_tool.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/item.h"
#include "model/preference_records.h"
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
#include "text_steps.h"
#include "x_server.h"

// X's headers last: their macros clash with ordinary names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace e2e {
namespace {

constexpr int kWidth = 1280, kHeight = 1024;

using Screen = std::vector<std::uint32_t>;  // 0x00RRGGBB, rows top first

struct Step {
    std::string what;
    std::function<void()> act;
    std::function<bool()> shows;  // asked at every tick until it holds
};

Screen Look(Display* x) {
    Screen s(static_cast<std::size_t>(kWidth) * kHeight, 0);
    XImage* image = XGetImage(x, DefaultRootWindow(x), 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
    if (!image) return s;
    for (int y = 0; y < kHeight; ++y)
        for (int x0 = 0; x0 < kWidth; ++x0)
            s[static_cast<std::size_t>(y) * kWidth + x0] = static_cast<std::uint32_t>(XGetPixel(image, x0, y) & 0xFFFFFF);
    XDestroyImage(image);
    return s;
}

int Differences(const Screen& a, const Screen& b, sys::Rect r) {
    r = sys::IntersectRects(r, sys::Rect{0, 0, kWidth, kHeight});
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) n += a[y * kWidth + x] != b[y * kWidth + x];
    return n;
}

void Keep(const Screen& s, const std::string& name, sys::Rect r) {
    r = sys::IntersectRects(r, sys::Rect{0, 0, kWidth, kHeight});
    std::vector<std::uint8_t> rgb;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            const std::uint32_t p = s[y * kWidth + x];
            rgb.push_back(static_cast<std::uint8_t>(p >> 16));
            rgb.push_back(static_cast<std::uint8_t>(p >> 8));
            rgb.push_back(static_cast<std::uint8_t>(p));
        }
    const fs::path folder = fs::path(VENNAR_TEST_OUTPUT_DIR) / "e2e_text_drag";
    fs::create_directories(folder);
    EXPECT_TRUE(sys::WritePngRgb((folder / name).string(), rgb.data(), r.Width(), r.Height()));
}

class XtestTextDrag : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        if (FindProgramOnPath("Xvfb").empty()) GTEST_SKIP() << "Xvfb is missing: the screen is not tested here";
        display_ = server_.Start(kWidth, kHeight);
        ASSERT_FALSE(display_.empty()) << "Xvfb did not start";
        x_ = XOpenDisplay(display_.c_str());
        ASSERT_NE(x_, nullptr);
        int eventBase, errorBase, major, minor;
        ASSERT_TRUE(XTestQueryExtension(x_, &eventBase, &errorBase, &major, &minor)) << "no XTEST on the server";
        ASSERT_TRUE(sys::SelectDisplay("sdl")) << "SDL cannot reach the X server";
        Move(x_, {kWidth - 2, kHeight - 2});
    }
    void TearDown() override {
        if (hand_.joinable()) hand_.join();
        sys::SelectDisplay("headless");
        if (x_) XCloseDisplay(x_);
        server_.Stop();
        ProgramTest::TearDown();
    }

    static void Move(Display* x, sys::Point p) {
        XTestFakeMotionEvent(x, -1, p.x, p.y, CurrentTime);
        XSync(x, False);
    }
    static void Button(Display* x, bool down) {
        XTestFakeButtonEvent(x, 1, down ? True : False, CurrentTime);
        XSync(x, False);
    }
    void Click(sys::Point p) {
        Move(x_, p);
        Button(x_, true);
        Button(x_, false);
    }
    void Key(KeySym key, std::initializer_list<KeySym> held = {}) {
        for (KeySym m : held) XTestFakeKeyEvent(x_, XKeysymToKeycode(x_, m), True, CurrentTime);
        const KeyCode code = XKeysymToKeycode(x_, key);
        XTestFakeKeyEvent(x_, code, True, CurrentTime);
        XTestFakeKeyEvent(x_, code, False, CurrentTime);
        for (KeySym m : held) XTestFakeKeyEvent(x_, XKeysymToKeycode(x_, m), False, CurrentTime);
        XSync(x_, False);
    }
    void Type(const std::string& text) {
        for (char c : text) {
            if (c >= 'a' && c <= 'z') Key(XK_a + (c - 'a'));
            else if (c == ' ') Key(XK_space);
        }
    }

    void Play(std::vector<Step> steps) {
        std::size_t at = 0;
        bool acted = false, closing = false;
        int waited = 0;
        std::chrono::steady_clock::time_point since{};
        Rec().onTick = [&](int) {
            if (closing) return;
            usleep(4000);  // what XTEST sent reaches SDL a moment later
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
                    if (++waited < 600 || std::chrono::steady_clock::now() - since < std::chrono::seconds(30)) return;
                    ADD_FAILURE() << "after \"" << step.what << "\" the program did not show what it should";
                    Keep(Look(x_), "failed.png", sys::Rect{0, 0, kWidth, kHeight});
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
    std::string display_;
    Display* x_ = nullptr;
    std::thread hand_;  // the hand that holds the button while the program tracks
    std::chrono::steady_clock::time_point since_{};
};

bool IsDialogTitled(const char* title) {
    const sys::WindowHandle active = sys::GetActiveWindow();
    return active && sys::IsDialogWindow(active) && sys::GetWindowText(active) == title;
}

TEST_F(XtestTextDrag, AWordDoubleClickedAndDraggedBehindTheNextOne) {
    const std::string line = "one two three four";
    TextBoxRecord* box = nullptr;
    sys::Rect around{};  // the typed line and some of the page around it
    sys::Rect dropArea{};  // where the drop caret stands while the button is held
    Screen selected, held, dropped;
    std::atomic<bool> released{false};
    std::vector<Step> steps = {
        {"Alt+F", [&] { Key(XK_f, {XK_Alt_L}); }, [] { return sys::IsTrackingMenu(); }},
        {"N", [&] { Key(XK_n); }, nullptr},
        {"D", [&] { Key(XK_d); }, [] { return IsDialogTitled("New Document"); }},
        {"Return", [&] { Key(XK_Return); }, [] { return GetActiveDocumentWindow() != 0; }},
        {"click on the automatic text box",
         [&] {
             CurrentTool = kToolContent;
             box = FirstAutomaticBox();
             ASSERT_NE(box, nullptr);
             const FixedRect& r = box->geometry.box;
             Click(ScreenOfPage(box, {r.top + IntToFixed(20), r.left + IntToFixed(20)}));
         },
         [&] { return CurrentItem == box; }},
        {"click into it",
         [&] {
             const FixedRect& r = box->geometry.box;
             Click(ScreenOfPage(box, {r.top + IntToFixed(20), r.left + IntToFixed(20)}));
         },
         [&] { return CurrentTextBox == box; }},
        {"type a line", [&] { Type(line); },
         [&] {
             if (StoryText(box->content) != line) return false;
             const sys::Point at = ScreenOfOffset(box, 0);
             around = sys::Rect{at.x - 40, at.y - 40, at.x + 260, at.y + 30};
             return true;
         }},
        {"double-click \"two\"",
         [&] {
             // Dragging text is a preference that a new installation has off.
             if (ApplicationPreferences* prefs = GetApplicationPreferences()) prefs->flags216 |= 0x0020;
             const sys::Point at = ScreenOfOffset(box, 5);
             Click(at);
             Click(at);
         },
         [&] {
             const StoryRecord* s = DerefStory(box->content);
             return s->selectionStart == 4 && s->selectionEnd == 7;
         }},
        {"a pause longer than a double click",
         [&] { since_ = std::chrono::steady_clock::now(); },
         [&] {
             if (std::chrono::steady_clock::now() - since_ < std::chrono::milliseconds(900)) return false;
             selected = Look(x_);
             Keep(selected, "word_selected.png", around);
             return true;
         }},
        {"press on the word and carry it behind \"three\", the button held",
         [&] {
             const sys::Point from = ScreenOfOffset(box, 5);
             const sys::Point to = ScreenOfOffset(box, 14);
             const sys::Point drop{to.x - 3, to.y};
             dropArea = sys::Rect{drop.x - 12, drop.y - 16, drop.x + 8, drop.y + 8};
             Move(x_, from);
             Button(x_, true);
             for (int i = 1; i <= 8; ++i) Move(x_, {from.x + (drop.x - from.x) * i / 8, from.y});
             // The program tracks the drag inside the press: another
             // connection looks at the screen and lets go.
             hand_ = std::thread([this, drop, &held, &released, &selected, &around] {
                 Display* x = XOpenDisplay(display_.c_str());
                 if (!x) return;
                 usleep(1000 * 1000);
                 // The drop caret blinks: of a few looks, the one that
                 // differs most from the screen before the drag.
                 int most = -1;
                 for (int i = 0; i < 8; ++i) {
                     Screen look = Look(x);
                     const int n = Differences(look, selected, around);
                     if (n > most) {
                         most = n;
                         held = std::move(look);
                     }
                     usleep(120 * 1000);
                 }
                 Move(x, {drop.x + 1, drop.y});
                 Move(x, drop);
                 Button(x, false);
                 XCloseDisplay(x);
                 released = true;
             });
         },
         [&] { return released.load() && StoryText(box->content) != line; }},
        {"a moment for the redraw", [&] { since_ = std::chrono::steady_clock::now(); },
         [&] { return std::chrono::steady_clock::now() - since_ > std::chrono::milliseconds(1000); }},
        {"the word moved, with one space on each side, and stays selected", nullptr,
         [&] {
             if (hand_.joinable()) hand_.join();
             EXPECT_EQ(StoryText(box->content), "one three two four");
             const StoryRecord* s = DerefStory(box->content);
             EXPECT_EQ(s->selectionStart, 10);
             EXPECT_EQ(s->selectionEnd, 13);
             Keep(held, "word_carried.png", around);
             // The loop that tracks the drag draws the caret between polls:
             // it is on the screen while the button is still down.
             EXPECT_GE(Differences(held, selected, dropArea), 4) << "no drop caret on the screen with the button held";
             const Screen now = Look(x_);
             const sys::Point at = ScreenOfOffset(box, 11);
             if (Differences(now, selected, sys::Rect{at.x - 80, at.y - 14, at.x + 60, at.y + 6}) < 100) return false;
             dropped = now;
             Keep(now, "word_dropped.png", around);
             return true;
         }},
        {"the window painted afresh",
         [&] {
             sys::InvalidateWindowRect(GetActiveDocumentWindow(), nullptr, true);
             since_ = std::chrono::steady_clock::now();
         },
         [&] {
             if (std::chrono::steady_clock::now() - since_ < std::chrono::milliseconds(500)) return false;
             const Screen repainted = Look(x_);
             Keep(repainted, "word_dropped_repainted.png", around);
             // The drop drew the line as it now stands, the moved word
             // highlighted: a paint of the whole window shows the same.
             // (The box's top edge above the line is left out of it.)
             const sys::Point at = ScreenOfOffset(box, 0);
             EXPECT_EQ(Differences(repainted, dropped, sys::Rect{at.x + 2, at.y - 8, at.x + 240, at.y + 6}), 0)
                 << "the screen after the drop differs from a repaint";
             return true;
         }},
        {"Ctrl+Z takes the move back", [&] { Key(XK_z, {XK_Control_L}); },
         [&] {
             if (StoryText(box->content) != line) return false;
             const StoryRecord* s = DerefStory(box->content);
             EXPECT_EQ(s->selectionStart, 4);
             EXPECT_EQ(s->selectionEnd, 7);
             return true;
         }},
        {"a moment for the undo's redraw", [&] { since_ = std::chrono::steady_clock::now(); },
         [&] {
             if (std::chrono::steady_clock::now() - since_ < std::chrono::milliseconds(500)) return false;
             const Screen undone = Look(x_);
             Keep(undone, "word_move_undone.png", around);
             // The line stands as it did before the drag, the word selected again.
             const sys::Point at = ScreenOfOffset(box, 0);
             EXPECT_EQ(Differences(undone, selected, sys::Rect{at.x + 2, at.y - 8, at.x + 240, at.y + 6}), 0)
                 << "the screen does not show the move taken back";
             return true;
         }},
        {"Ctrl+Z again redoes it", [&] { Key(XK_z, {XK_Control_L}); },
         [&] {
             if (StoryText(box->content) != "one three two four") return false;
             const StoryRecord* s = DerefStory(box->content);
             EXPECT_EQ(s->selectionStart, 10);
             EXPECT_EQ(s->selectionEnd, 13);
             return true;
         }},
        {"a moment for the redo's redraw", [&] { since_ = std::chrono::steady_clock::now(); },
         [&] {
             if (std::chrono::steady_clock::now() - since_ < std::chrono::milliseconds(500)) return false;
             const Screen redone = Look(x_);
             Keep(redone, "word_move_redone.png", around);
             const sys::Point at = ScreenOfOffset(box, 0);
             EXPECT_EQ(Differences(redone, dropped, sys::Rect{at.x + 2, at.y - 8, at.x + 240, at.y + 6}), 0)
                 << "the redone move looks as the drop did";
             return true;
         }},
    };
    Play(std::move(steps));
}

}  // namespace
}  // namespace e2e
