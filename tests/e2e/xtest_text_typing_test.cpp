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
#include "xtest_session.h"

// X's headers last: their macros clash with ordinary names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

extern char** environ;

namespace e2e {
namespace {


using Pixels = ScreenPixels;
using Step = XtestStep;

class XtestTyping : public XtestProgramTest {
protected:
    XtestTyping() : XtestProgramTest("e2e_text") {}
};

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
        {"D", [&] { Key(XK_d); }, [] { return IsActiveDialogTitled("New Document"); }},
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

// Typing undone and redone by the keys: Ctrl+Z takes the whole run back and
// the screen shows the box as it was before the typing; Ctrl+Z once more
// types the run again.
TEST_F(XtestTyping, TypingIsUndoneAndRedoneByTheKeys) {
    const std::string text = "Typed words come and go.";
    TextBoxRecord* box = nullptr;
    Pixels before;
    sys::Rect window{};
    std::vector<Step> steps = NewDocumentByKeys();
    const std::vector<Step> more = {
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
        {"the box before the typing", nullptr,
         [&] {
             before = Look();
             Keep(before, "before_typing.png", window);
             return true;
         }},
        {"type a sentence", [&] { Type(text); }, [&] { return StoryText(box->content) == text; }},
        {"Ctrl+Z undoes the typing", [&] { Key(XK_z, {XK_Control_L}); },
         [&] { return StoryText(box->content).empty(); }},
        {"the screen shows the box as before", nullptr,
         [&] {
             const Pixels now = Look();
             // The caret may blink: a few pixels of it are allowed.
             if (now.Differences(before, window) > 60) return false;
             Keep(now, "typing_undone.png", window);
             return true;
         }},
        {"Ctrl+Z again redoes it", [&] { Key(XK_z, {XK_Control_L}); },
         [&] { return StoryText(box->content) == text; }},
        {"the screen shows the sentence again", nullptr,
         [&] {
             const Pixels now = Look();
             if (now.Differences(before, window) < 100) return false;
             Keep(now, "typing_redone.png", window);
             return true;
         }},
    };
    steps.insert(steps.end(), more.begin(), more.end());
    Play(std::move(steps));
}

}  // namespace
}  // namespace e2e
