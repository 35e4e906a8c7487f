// After changes to the pages of a document (a section with a prefix, a
// page deleted) the screen shows what a whole
// repaint shows, in the real program on an X server of its own (Xvfb)
// with the SDL backend, through XTEST. The screens are kept (test output
// folder e2e_page_changes). Skipped where Xvfb is missing.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editing/current_tool.h"
#include "model/document.h"
#include "model/group.h"
#include "model/item_list.h"
#include "model/page_dialogs.h"
#include "model/page_numbering.h"
#include "model/page_operations.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/view_state.h"
#include "shell/command_dispatch.h"
#include "shell/frame_window.h"
#include "shell/view_scrolling.h"
#include "shell/view_zoom.h"
#include "system/controls/dialog.h"
#include "system/window/window.h"
#include "text/composed_lines.h"
#include "text/reflow.h"
#include "text/special_text.h"
#include "text/story.h"
#include "text/text_chain.h"
#include "text_steps.h"
#include "xtest_session.h"

// X's headers last: their macros clash with ordinary names.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace e2e {
namespace {

using Step = XtestStep;

std::function<bool()> After(int ticks) {
    auto left = std::make_shared<int>(ticks);
    return [left] { return --*left <= 0; };
}

// The box of the chain on the page, or null.
TextBoxRecord* ChainBoxOnPage(TextBoxRecord* head, std::int32_t page) {
    for (TextBoxRecord* b = head; b; b = TextBoxAt(b->nextBox)) {
        PageLocation location{};
        LocateItemPage(&location, b, true);
        if (location.pageNumber == page) return b;
        if (b->nextBox == kNoItem) break;
    }
    return nullptr;
}

class XtestPageChanges : public XtestProgramTest {
protected:
    XtestPageChanges() : XtestProgramTest("e2e_page_changes") {}

    // The document window as shown, then as a whole repaint draws it; both
    // kept. The number of pixels that differ.
    int DiffersFromWholeRepaint(const std::string& name) {
        const sys::WindowHandle window = GetActiveDocumentWindow();
        const sys::Rect r = sys::GetWindowRect(window);
        const ScreenPixels shown = Look();
        Keep(shown, name + ".png", r);
        sys::InvalidateWindowRect(window, nullptr, true);
        sys::UpdateWindow(window);
        const ScreenPixels whole = Look();
        Keep(whole, name + "_repainted.png", r);
        sys::Rect where{};
        const int n = shown.Differences(whole, r, &where);
        if (n)
            std::fprintf(stderr, "%s: %d pixels differ within %d,%d to %d,%d\n", name.c_str(), n, where.left, where.top,
                         where.right, where.bottom);
        return n;
    }
};

// A box on page 5 shows the page's number; Page > Section makes page 5 a
// section start with a prefix, and the box shows the new number at once.
TEST_F(XtestPageChanges, ASectionStartShowsItsNewNumberAtOnce) {
    TextBoxRecord* head = nullptr;
    TextBoxRecord* numbered = nullptr;
    std::vector<int> differing;
    std::string body;
    for (int i = 0; body.size() < 15000; i++) body += "Line " + std::to_string(i) + " of a text of several pages.\r";
    std::vector<Step> steps = NewDocumentByKeys();
    std::vector<Step> more = {
        {"click into the automatic text box", [&] { PressIntoAutomaticBox(&head); },
         [&] { return head && CurrentTextBox == head; }},
        {"a text of six pages",
         [&] {
             InsertStoryText(0, static_cast<std::int32_t>(body.size()), body.c_str());
             ReflowChangedText(0);
         },
         [&] { return GetLastPageNumber() >= 6; }},
        {"page 5 in view", [&] { ScrollToPage(-5); }, After(10)},
        {"a text box drawn on page 5",
         [&] {
             TextBoxRecord* five = ChainBoxOnPage(head, 5);
             ASSERT_NE(five, nullptr);
             SetCurrentTool(kToolRectangleTextBox, 0);
             const FixedRect& r = five->geometry.box;
             const sys::Point from = ScreenOfPage(five, {r.top + IntToFixed(40), r.left + IntToFixed(200)});
             Move(from);
             XTestFakeButtonEvent(x_, 1, True, CurrentTime);
             XSync(x_, False);
             Move({from.x + 60, from.y + 20});
             Move({from.x + 200, from.y + 40});
             XTestFakeButtonEvent(x_, 1, False, CurrentTime);
             XSync(x_, False);
         },
         [&] {
             numbered = AsTextBox(CurrentItem);
             return numbered && numbered != ChainBoxOnPage(head, 5);
         }},
        {"the page's number in it",
         [&] {
             SetCurrentTool(kToolContent, 0);
             SetCurrentItem(numbered);
             InsertSpecialRun(numbered->content, 0, kSpecialPageNumber, 0, nullptr, nullptr);
             ReflowChangedText(0);
             SetCurrentItem(nullptr);
             sys::InvalidateWindowRect(GetActiveDocumentWindow(), nullptr, true);
         },
         After(10)},
    };
    // A number of the same width first (its lines alike in every byte),
    // then one with a prefix.
    struct Case {
        const char *prefix, *start, *shown;
    };
    static const Case cases[] = {{"", "7", "7"}, {"A-", "1", "A-1"}};
    for (const Case& c : cases) {
        std::vector<Step> section = {
            {"Page > Section", [] { DispatchMenuCommand(kCommandSection); }, [] { return IsActiveDialogTitled("Section"); }},
            {"Section Start, the prefix and number, Return",
             [this, c] {
                 const sys::WindowHandle dialog = sys::GetActiveWindow();
                 if (sys::IsDialogButtonChecked(dialog, 3) != sys::kCheckChecked) {
                     sys::CheckDialogButton(dialog, 3, sys::kCheckChecked);
                     sys::SendWindowMessage(dialog, sys::kMessageCommand, sys::MakeLong(3, sys::kButtonClicked),
                                            sys::GetDialogItem(dialog, 3));
                 }
                 sys::SetDialogItemText(dialog, 4, c.prefix);
                 sys::SetDialogItemText(dialog, 5, c.start);
                 Key(XK_Return);
             },
             [] { return GetActiveDocumentWindow() != 0 && !sys::IsDialogWindow(sys::GetActiveWindow()); }},
            {"a moment for the redraw", nullptr, After(20)},
            {"the box shows the new number", nullptr,
             [&, c] {
                 EXPECT_EQ(GetPageNumberText(5), c.shown);
                 differing.push_back(DiffersFromWholeRepaint(std::string("section_start_") + c.shown));
                 return true;
             }},
        };
        more.insert(more.end(), section.begin(), section.end());
    }
    steps.insert(steps.end(), more.begin(), more.end());
    Play(std::move(steps));
    ASSERT_EQ(differing.size(), 2u);
    for (int n : differing) EXPECT_LT(n, 5) << "the page number is drawn anew";
}

// The last page deleted by Page > Delete at 50 % leaves nothing of itself
// (its guides, its frame) on the screen.
TEST_F(XtestPageChanges, ADeletedPageLeavesNothingOnTheScreen) {
    int differing = -1;
    std::vector<Step> steps = NewDocumentByKeys();
    std::vector<Step> more = {
        {"three pages", [] { ASSERT_TRUE(InsertPages(1, 2, 0, nullptr)); }, [] { return GetLastPageNumber() == 3; }},
        {"View > 50 %", [] { DispatchMenuCommand(702); }, After(10)},
        {"page 2 in view", [] { ScrollToPage(-2); }, After(10)},
        {"the pages shown", nullptr, [this] {
             KeepScreen("before_delete.png");
             return true;
         }},
        {"Alt+P", [this] { Key(XK_p, {XK_Alt_L}); }, [] { return sys::IsTrackingMenu(); }},
        {"D for Delete", [this] { Key(XK_d); }, [] { return IsActiveDialogTitled("Delete Pages"); }},
        {"page 3, Return",
         [this] {
             Type("3");
             Key(XK_Return);
         },
         [] { return GetLastPageNumber() == 2; }},
        {"a moment for the redraw", nullptr, After(20)},
        {"nothing of page 3 is left", nullptr,
         [&] {
             differing = DiffersFromWholeRepaint("page_deleted");
             return true;
         }},
    };
    steps.insert(steps.end(), more.begin(), more.end());
    Play(std::move(steps));
    EXPECT_LT(differing, 5) << "the window shows what a whole repaint shows";
}

}  // namespace
}  // namespace e2e
