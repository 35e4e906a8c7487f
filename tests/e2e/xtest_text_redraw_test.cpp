// A person edits text in the real program on an X server of its own (Xvfb)
// with the SDL backend, through XTEST: one click with the Content tool into
// a box of another story places the caret where it lands and typing goes
// there; after a size change, a leading change and zooms the screen shows what a whole
// repaint shows (lines below the change moved, one page image at 50 %), and
// Greek Below greeks 12-point text at 50 % only, not after the visit. Each stage is kept as a picture (test output folder
// e2e_redraw). Skipped where Xvfb is missing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editing/current_tool.h"
#include "editing/measurements.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/item.h"
#include "model/item_invalidation.h"
#include "model/item_list.h"
#include "model/measurements_requests.h"
#include "model/selection.h"
#include "model/spread.h"
#include "page_points.h"
#include "program_fixture.h"
#include "shell/command_dispatch.h"
#include "shell/frame_window.h"
#include "shell/view_zoom.h"
#include "system/controls/control_messages.h"
#include "system/controls/dialog.h"
#include "system/display/display.h"
#include "system/display/png_writer.h"
#include "system/menu/menu_tracking.h"
#include "system/window/window.h"
#include "text/composed_lines.h"
#include "text/composition_records.h"
#include "text/story.h"
#include "text/text_chain.h"
#include "text/text_attributes.h"
#include "text/text_formats.h"
#include "text_steps.h"
#include "xtest_session.h"

// X's headers last: their macros clash with ordinary names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace e2e {
namespace {

constexpr std::uint16_t kCommandFiftyPercent = 702;
constexpr std::uint16_t kGreekBelowFlag = 0x0800;

// A guide in front of a selected line: a paint draws it over the highlight,
// a redraw of the lines inverts it with the highlight. Not counted.
bool GuideUnderHighlight(std::uint32_t a, std::uint32_t b) {
    return (a == 0x0000FF && b == 0xFFFF00) || (a == 0xFFFF00 && b == 0x0000FF);
}

using Pixels = ScreenPixels;
using Step = XtestStep;

bool AnyLineGreeked(TextBoxRecord* box) {
    const LineRecord* lines = GetBoxLines(box);
    if (!lines) return false;
    for (std::int32_t i = 0; i < box->lineCount; ++i)
        if (lines[i].kind < kLineSkip && (lines[i].flags & kLineGreeked)) return true;
    return false;
}

class XtestTextRedraw : public XtestProgramTest {
protected:
    XtestTextRedraw() : XtestProgramTest("e2e_redraw") {}

    // The document window's view as the screen shows it, then as a whole
    // repaint draws it; both kept. The number of pixels that differ.
    int DiffersFromWholeRepaint(const std::string& name) {
        const sys::WindowHandle window = GetActiveDocumentWindow();
        const sys::Rect r = sys::GetWindowRect(window);
        const Pixels shown = Look();
        Keep(shown, name + ".png", r);
        sys::InvalidateWindowRect(window, nullptr, true);
        sys::UpdateWindow(window);
        const Pixels whole = Look();
        Keep(whole, name + "_repainted.png", r);
        sys::Rect where{};
        const int n = shown.Differences(whole, r, &where, GuideUnderHighlight);
        if (n) std::fprintf(stderr, "%s: %d pixels differ within %d,%d to %d,%d (first: %06x shown, %06x repainted)\n",
                            name.c_str(), n, where.left, where.top, where.right, where.bottom,
                            shown.At(where.left, where.top), whole.At(where.left, where.top));
        return n;
    }

    // A few frames later than a change asked for, the screen has settled.
    static std::function<bool()> After(int ticks) {
        auto left = std::make_shared<int>(ticks);
        return [left] { return --*left <= 0; };
    }

};

TEST_F(XtestTextRedraw, OneClickIntoABoxOfAnotherStoryPlacesTheCaretThere) {
    TextBoxRecord* box = nullptr;
    TextBoxRecord* other = nullptr;
    std::vector<Step> steps = NewDocumentByKeys();
    std::vector<Step> more = {
        {"click once into the automatic text box",
         [&] {
             CurrentTool = kToolContent;
             box = FirstAutomaticBox();
             ASSERT_NE(box, nullptr);
             const FixedRect& r = box->geometry.box;
             Click(ScreenOfPage(box, {r.top + IntToFixed(20), r.left + IntToFixed(20)}));
         },
         [&] { return CurrentTextBox == box; }},
        {"type a line", [&] { Type("alpha beta"); }, [&] { return StoryText(box->content) == "alpha beta"; }},
        {"draw a second text box with its tool",
         [&] {
             SetCurrentTool(kToolRectangleTextBox, 0);
             const FixedRect& r = box->geometry.box;
             const sys::Point from = ScreenOfPage(box, {r.top + IntToFixed(200), r.left + IntToFixed(20)});
             Move(from);
             XTestFakeButtonEvent(x_, 1, True, CurrentTime);
             XSync(x_, False);
             Move({from.x + 100, from.y + 40});
             Move({from.x + 300, from.y + 80});
             XTestFakeButtonEvent(x_, 1, False, CurrentTime);
             XSync(x_, False);
         },
         [&] {
             other = AsTextBox(CurrentItem);
             return other && other != box;
         }},
        {"click once into it", [&] {
             SetCurrentTool(kToolContent, 0);
             const FixedRect& r = other->geometry.box;
             Click(ScreenOfPage(other, {r.top + IntToFixed(9), r.left + IntToFixed(20)}));
         },
         [&] { return CurrentTextBox == other; }},
        {"type in it", [&] { Type("gamma delta"); }, [&] { return StoryText(other->content) == "gamma delta"; }},
        {"one click into the first box, on its line right of the text",
         [&] {
             const FixedRect& r = box->geometry.box;
             Click(ScreenOfPage(box, {r.top + IntToFixed(9), r.left + IntToFixed(200)}));
         },
         [&] { return CurrentItem == box; }},
        {"type a word", [&] { Type("X"); },
         [&] { return StoryText(other->content).size() == 12 || StoryText(box->content).size() > 10; }},
        {"the word went where the click was, and the screen shows it", nullptr,
         [&] {
             EXPECT_EQ(StoryText(box->content), "alpha betaX") << "typing lands at the click";
             EXPECT_EQ(StoryText(other->content), "gamma delta") << "the old caret's story is left alone";
             const sys::WindowHandle window = GetActiveDocumentWindow();
             Keep(Look(), "typed_after_one_click.png", sys::GetWindowRect(window));
             return true;
         }},
    };
    steps.insert(steps.end(), more.begin(), more.end());
    Play(std::move(steps));
}

TEST_F(XtestTextRedraw, SizeChangesAndZoomsRedrawAsAWholeRepaintDoes) {
    TextBoxRecord* box = nullptr;
    int sizeDiff = -1, fiftyDiff = -1;
    Pixels before50, after50;
    sys::Rect firstLines{};
    std::vector<Step> steps = NewDocumentByKeys();
    std::vector<Step> more = {
        {"click into the automatic text box",
         [&] {
             CurrentTool = kToolContent;
             box = FirstAutomaticBox();
             ASSERT_NE(box, nullptr);
             const FixedRect& r = box->geometry.box;
             Click(ScreenOfPage(box, {r.top + IntToFixed(20), r.left + IntToFixed(20)}));
         },
         [&] { return CurrentTextBox == box; }},
        {"type five lines", [&] { Type("one two\rthree four\rfive six\rseven eight\rnine ten"); },
         [&] { return StoryText(box->content).size() >= 43; }},
        {"double-click two", [&] {
             const sys::Point at = ScreenOfOffset(box, 5);
             Click(at);
             Click(at);
         },
         [&] {
             const StoryRecord* s = DerefStory(box->content);
             return s->selectionStart == 4 && s->selectionEnd == 7;
         }},
        {"Ctrl+Shift+. three times", [&] {
             for (int i = 0; i < 3; i++) Key(XK_period, {XK_Control_L, XK_Shift_L});
         },
         [&] {
             std::int32_t index = 0, runStart = 0;
             CharFormatRecord format{};
             GetCharFormatRecord(CurrentDocumentSlot, FindCharRunAt(box->content, 5, &index, &runStart, true), &format);
             return format.attributes.size > IntToFixed(20);
         }},
        {"a moment for the redraw", nullptr, After(20)},
        {"the lines below moved on the screen", nullptr,
         [&] {
             sizeDiff = DiffersFromWholeRepaint("size_changed");
             return true;
         }},
        {"Greek Below 7 pt; the page at 100 %", [&] {
             CurrentDocument->settings.displayFlags |= kGreekBelowFlag;
             CurrentDocument->settings.greekBelow = IntToFixed(7);
             DispatchMenuCommand(kCommandActualSize);
             RecomposeAllText(true);
         },
         After(20)},
        {"the text is not greeked at 100 %", nullptr,
         [&] {
             EXPECT_FALSE(AnyLineGreeked(box));
             before50 = Look();
             const sys::Point at = ScreenOfOffset(box, 10);
             firstLines = {at.x - 20, at.y - 40, at.x + 200, at.y + 60};
             Keep(before50, "at_100.png", sys::GetWindowRect(GetActiveDocumentWindow()));
             return true;
         }},
        {"View > 50 %", [&] { DispatchMenuCommand(kCommandFiftyPercent); }, After(20)},
        {"one page image, greeked text", nullptr,
         [&] {
             EXPECT_TRUE(AnyLineGreeked(box)) << "12 points are 6 pixels at 50 %";
             fiftyDiff = DiffersFromWholeRepaint("at_50");
             return true;
         }},
        {"View > Actual Size", [&] { DispatchMenuCommand(kCommandActualSize); }, After(20)},
        {"the text is not greeked at 100 % again", nullptr,
         [&] {
             EXPECT_FALSE(AnyLineGreeked(box)) << "the visit to 50 % leaves no greeking behind";
             after50 = Look();
             Keep(after50, "at_100_again.png", sys::GetWindowRect(GetActiveDocumentWindow()));
             return true;
         }},
    };
    steps.insert(steps.end(), more.begin(), more.end());
    Play(std::move(steps));
    // A caret or a few pixels of an edge may differ; a line left undrawn or
    // a second page image is hundreds.
    EXPECT_LT(sizeDiff, 60) << "after the size change the lines below are drawn where they now are";
    EXPECT_LT(fiftyDiff, 60) << "at 50 % the page is drawn once";
    EXPECT_LT(after50.Differences(before50, firstLines, nullptr, GuideUnderHighlight), 60) << "back at 100 % the text is drawn, not greeked";
}

// The same in the layout where the faults were met: a facing-pages document
// of two columns whose text flows from the first column into the second and
// on to a second page as its size grows.
TEST_F(XtestTextRedraw, SizeChangesInTwoColumnsAndTwoPagesRedrawAsAWholeRepaintDoes) {
    TextBoxRecord* box = nullptr;
    std::vector<std::pair<std::string, int>> diffs;
    std::string lines;
    for (int i = 0; i < 60; i++) lines += std::string("line ") + static_cast<char>('a' + i % 26) + " of the body\r";
    std::vector<Step> steps = {
        {"Alt+F", [this] { Key(XK_f, {XK_Alt_L}); }, [] { return sys::IsTrackingMenu(); }},
        {"N", [this] { Key(XK_n); }, nullptr},
        {"D", [this] { Key(XK_d); }, [] { return IsActiveDialogTitled("New Document"); }},
        {"two columns, facing pages",
         [] {
             const sys::WindowHandle dialog = sys::GetActiveWindow();
             sys::SetDialogItemText(dialog, 12, "2");
             sys::CheckDialogButton(dialog, 11, sys::kCheckChecked);
             sys::SendWindowMessage(dialog, sys::kMessageCommand, sys::MakeLong(11, sys::kButtonClicked),
                                    sys::GetDialogItem(dialog, 11));
         },
         After(3)},
        {"Return", [this] { Key(XK_Return); }, [] { return GetActiveDocumentWindow() != 0; }},
        {"click into the automatic text box",
         [&] {
             CurrentTool = kToolContent;
             box = FirstAutomaticBox();
             ASSERT_NE(box, nullptr);
             EXPECT_EQ(box->columnCount, 2);
             const FixedRect& r = box->geometry.box;
             Click(ScreenOfPage(box, {r.top + IntToFixed(20), r.left + IntToFixed(20)}));
         },
         [&] { return CurrentTextBox == box; }},
        {"type sixty lines", [&] { Type(lines); },
         [&] { return StoryText(box->content).size() >= lines.size(); }},
        {"double-click the second line's first word", [&] {
             const sys::Point at = ScreenOfOffset(box, 21);
             Click(at);
             Click(at);
         },
         [&] {
             const StoryRecord* s = DerefStory(box->content);
             return s->selectionStart == 19 && s->selectionEnd == 23;
         }},
        {"Ctrl+Shift+. three times", [&] {
             for (int i = 0; i < 3; i++) Key(XK_period, {XK_Control_L, XK_Shift_L});
         },
         [&] {
             std::int32_t index = 0, runStart = 0;
             CharFormatRecord format{};
             GetCharFormatRecord(CurrentDocumentSlot, FindCharRunAt(box->content, 19, &index, &runStart, true), &format);
             return format.attributes.size > IntToFixed(20);
         }},
        {"a moment for the redraw", nullptr, After(20)},
        {"the lines below moved in the first column", nullptr,
         [&] {
             diffs.push_back({"one word larger", DiffersFromWholeRepaint("two_columns_word_larger")});
             return true;
         }},
        {"double-click a word in the second column", [&] {
             const sys::Point at = ScreenOfOffset(box, 19 * 55 + 2);
             Click(at);
             Click(at);
         },
         [&] {
             const StoryRecord* s = DerefStory(box->content);
             EXPECT_GT(ScreenOfOffset(box, 19 * 55).x, ScreenOfOffset(box, 0).x + 100) << "the line is in the second column";
             return s->selectionStart == 19 * 55 && s->selectionEnd == 19 * 55 + 4;
         }},
        {"Style > Size > 60 pt by the menu keys", [&] { Key(XK_s, {XK_Alt_L}); },
         [] { return sys::IsTrackingMenu(); }},
        {"S", [&] { Key(XK_s); }, After(3)},
        {"6", [&] { Key(XK_6); },
         [&] {
             std::int32_t index = 0, runStart = 0;
             CharFormatRecord format{};
             GetCharFormatRecord(CurrentDocumentSlot, FindCharRunAt(box->content, 19 * 55 + 2, &index, &runStart, true), &format);
             return format.attributes.size == IntToFixed(60);
         }},
        {"a moment for the redraw", nullptr, After(20)},
        {"the second column's lines below moved", nullptr,
         [&] {
             diffs.push_back({"60 pt from the menu", DiffersFromWholeRepaint("two_columns_60_from_menu")});
             return true;
         }},
        {"Ctrl+A, Ctrl+Shift+. three times: the text flows on", [&] {
             Key(XK_a, {XK_Control_L});
             for (int i = 0; i < 3; i++) Key(XK_period, {XK_Control_L, XK_Shift_L});
         },
         [&] {
             std::int32_t index = 0, runStart = 0;
             CharFormatRecord format{};
             GetCharFormatRecord(CurrentDocumentSlot, FindCharRunAt(box->content, 2, &index, &runStart, true), &format);
             return format.attributes.size > IntToFixed(20);
         }},
        {"the text settles", nullptr, After(20)},
        {"the second column and the next page take the lines", nullptr,
         [&] {
             diffs.push_back({"all larger", DiffersFromWholeRepaint("two_columns_all_larger")});
             EXPECT_GE(GetLastPageNumber(), 2) << "the text that grew asked for a second page";
             return true;
         }},
        {"drag the scroll thumb to the second page at 100 %", [&] {
             const sys::Rect r = sys::GetWindowRect(GetActiveDocumentWindow());
             const sys::Point from{r.right - 12, r.top + 120};
             Move(from);
             XTestFakeButtonEvent(x_, 1, True, CurrentTime);
             XSync(x_, False);
             for (int dy = 20; dy <= 300; dy += 20) Move({from.x, from.y + dy});
             XTestFakeButtonEvent(x_, 1, False, CurrentTime);
             XSync(x_, False);
         },
         After(30)},
        {"the second page at 100 %", nullptr,
         [&] {
             diffs.push_back({"scrolled at 100 %", DiffersFromWholeRepaint("two_pages_scrolled_at_100")});
             return true;
         }},
        {"View > 50 %", [&] { DispatchMenuCommand(kCommandFiftyPercent); }, After(20)},
        {"the two pages at 50 %", nullptr,
         [&] {
             diffs.push_back({"50 %", DiffersFromWholeRepaint("two_pages_at_50")});
             return true;
         }},
        {"drag the scroll thumb down at 50 %", [&] {
             const sys::Rect r = sys::GetWindowRect(GetActiveDocumentWindow());
             const sys::Point from{r.right - 12, r.top + 200};
             Move(from);
             XTestFakeButtonEvent(x_, 1, True, CurrentTime);
             XSync(x_, False);
             for (int dy = 10; dy <= 120; dy += 10) Move({from.x, from.y + dy});
             XTestFakeButtonEvent(x_, 1, False, CurrentTime);
             XSync(x_, False);
         },
         After(30)},
        {"the scrolled pages at 50 %", nullptr,
         [&] {
             diffs.push_back({"scrolled at 50 %", DiffersFromWholeRepaint("two_pages_scrolled_at_50")});
             return true;
         }},
        {"Ctrl+Shift+, twice at 50 %", [&] {
             for (int i = 0; i < 2; i++) Key(XK_comma, {XK_Control_L, XK_Shift_L});
         },
         After(30)},
        {"the smaller text at 50 %", nullptr,
         [&] {
             diffs.push_back({"smaller at 50 %", DiffersFromWholeRepaint("two_pages_smaller_at_50")});
             return true;
         }},
    };
    Play(std::move(steps));
    for (const auto& [what, n] : diffs) EXPECT_LT(n, 60) << what << ": the screen is what a whole repaint draws";
    EXPECT_EQ(diffs.size(), 7u);
}

// A leading changed in two columns, typed into the Measurements palette's
// leading field with a word selected and stepped by the leading keys over
// three lines: the lines move and the highlight follows them, leaving no
// stray highlight line behind.
TEST_F(XtestTextRedraw, LeadingChangesInTwoColumnsRedrawAsAWholeRepaintDoes) {
    TextBoxRecord* box = nullptr;
    std::vector<std::pair<std::string, int>> diffs;
    std::string lines;
    for (int i = 0; i < 60; i++) lines += std::string("line ") + static_cast<char>('a' + i % 26) + " of the body\r";
    const auto leadingAt = [&box](std::int32_t offset) {
        std::int32_t index = 0, runStart = 0;
        ParaFormatRecord format{};
        GetParaFormatRecord(CurrentDocumentSlot, FindParaRunAt(box->content, offset, &index, &runStart), &format);
        return format.attributes.leading;
    };
    const auto field = [](std::uint32_t id) {
        const sys::Rect r = sys::GetWindowRect(sys::GetDialogItem(GetMeasurementsPalette().window, id));
        return sys::Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    };
    std::vector<Step> steps = {
        {"Alt+F", [this] { Key(XK_f, {XK_Alt_L}); }, [] { return sys::IsTrackingMenu(); }},
        {"N", [this] { Key(XK_n); }, nullptr},
        {"D", [this] { Key(XK_d); }, [] { return IsActiveDialogTitled("New Document"); }},
        {"two columns", [] { sys::SetDialogItemText(sys::GetActiveWindow(), 12, "2"); }, After(3)},
        {"Return", [this] { Key(XK_Return); }, [] { return GetActiveDocumentWindow() != 0; }},
        {"click into the automatic text box",
         [&] {
             CurrentTool = kToolContent;
             box = FirstAutomaticBox();
             ASSERT_NE(box, nullptr);
             EXPECT_EQ(box->columnCount, 2);
             const FixedRect& r = box->geometry.box;
             Click(ScreenOfPage(box, {r.top + IntToFixed(20), r.left + IntToFixed(20)}));
         },
         [&] { return CurrentTextBox == box; }},
        {"type sixty lines", [&] { Type(lines); },
         [&] { return StoryText(box->content).size() >= lines.size(); }},
        {"View > Show Measurements",
         [] {
             if (!IsMeasurementsPaletteShown()) DispatchMenuCommand(kCommandMeasurements);
         },
         [] { return GetMeasurementsPalette().window != 0 && sys::IsWindowVisible(GetMeasurementsPalette().window); }},
        {"double-click the second line's first word", [&] {
             const sys::Point at = ScreenOfOffset(box, 21);
             Click(at);
             Click(at);
         },
         [&] {
             const StoryRecord* s = DerefStory(box->content);
             return s->selectionStart == 19 && s->selectionEnd == 23;
         }},
        {"leading 30, Return", [&] {
             Click(field(15));
             Key(XK_Home);
             Key(XK_End, {XK_Shift_L});
             Type("30");
             Key(XK_Return);
         },
         [&] { return leadingAt(19) == IntToFixed(30); }},
        {"a moment for the redraw", nullptr, After(20)},
        {"the lines below moved, the word still highlighted", nullptr,
         [&] {
             diffs.push_back({"leading typed", DiffersFromWholeRepaint("two_columns_leading_typed")});
             return true;
         }},
        {"double-click a word in the second column, Shift+Down twice", [&] {
             const sys::Point at = ScreenOfOffset(box, 19 * 55 + 2);
             Click(at);
             Click(at);
             Key(XK_Down, {XK_Shift_L});
             Key(XK_Down, {XK_Shift_L});
         },
         [&] {
             const StoryRecord* s = DerefStory(box->content);
             return s->selectionStart == 19 * 55 && s->selectionEnd > 19 * 57;
         }},
        {"check", [&] {
             EXPECT_GT(ScreenOfOffset(box, 19 * 55).x, ScreenOfOffset(box, 0).x + 100) << "the lines are in the second column";
         }, nullptr},
        {"Ctrl+Shift+' three times, Ctrl+Alt+Shift+; once", [&] {
             for (int i = 0; i < 3; i++) Key(XK_apostrophe, {XK_Control_L, XK_Shift_L});
             Key(XK_semicolon, {XK_Control_L, XK_Alt_L, XK_Shift_L});
         },
         [&] { return leadingAt(19 * 56) > IntToFixed(16); }},
        {"a moment for the redraw", nullptr, After(20)},
        {"the stepped lines and those below moved", nullptr,
         [&] {
             diffs.push_back({"leading stepped", DiffersFromWholeRepaint("two_columns_leading_stepped")});
             return true;
         }},
        // The palette's alignment buttons reflow the selected paragraphs too.
        {"centred from the palette", [] { ApplyParagraphAlignment(2); }, After(20)},
        {"the centred lines keep their highlight", nullptr,
         [&] {
             diffs.push_back({"centred", DiffersFromWholeRepaint("two_columns_centred")});
             return true;
         }},
    };
    Play(std::move(steps));
    for (const auto& [what, n] : diffs) EXPECT_LT(n, 60) << what << ": the screen is what a whole repaint draws";
    EXPECT_EQ(diffs.size(), 3u);
}

}  // namespace
}  // namespace e2e
