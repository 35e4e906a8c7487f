// A person works through a text of several pages in the real program on an
// X server of its own (Xvfb) with the SDL backend, through XTEST: text shown
// greeked at 50 % is drawn as letters again after zooming in, wherever in
// the chain its box stands; a paragraph selected by four clicks and deleted
// leaves no gap, also after redo, in a facing document, beside a picture
// the text runs around and in a master's header, and its box keeps its
// handles; a paste that adds pages has composed
// them and drawn its text before the window next paints. The screens are kept (test output folder
// e2e_long_text). Skipped where Xvfb is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editing/current_tool.h"
#include "editing/system_clipboard.h"
#include "editing/undo_state.h"
#include "model/document.h"
#include "model/item_invalidation.h"
#include "model/item.h"
#include "model/item_list.h"
#include "model/item_rewrap.h"
#include "model/master_apply.h"
#include "model/runaround.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/view_state.h"
#include "shell/command_dispatch.h"
#include "shell/frame_window.h"
#include "shell/view_scrolling.h"
#include "shell/view_zoom.h"
#include "system/window/window.h"
#include "text/composed_lines.h"
#include "text/composition_records.h"
#include "text/reflow.h"
#include "text/story.h"
#include "text/story_copy.h"
#include "text/text_chain.h"
#include "text/undo_record.h"
#include "text_steps.h"
#include "xtest_session.h"

// X's headers last: their macros clash with ordinary names.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace e2e {
namespace {

constexpr std::uint16_t kCommandFiftyPercent = 702;
constexpr std::uint16_t kCommandTwoHundredPercent = 705;
constexpr std::uint16_t kGreekBelowFlag = 0x0800;

using Step = XtestStep;

std::function<bool()> After(int ticks) {
    auto left = std::make_shared<int>(ticks);
    return [left] { return --*left <= 0; };
}

// The boxes of the chain that begins with box.
std::vector<TextBoxRecord*> Chain(TextBoxRecord* box) {
    std::vector<TextBoxRecord*> boxes;
    for (TextBoxRecord* b = box; b && boxes.size() < 100; b = TextBoxAt(b->nextBox)) boxes.push_back(b);
    return boxes;
}

// The text lines of a box that are greeked, and those it has at all.
struct Greeking {
    int greeked = 0, lines = 0;
};
Greeking GreekingOf(TextBoxRecord* box) {
    Greeking g;
    const LineRecord* lines = (box->compositionFlags & kLinesValid) ? GetBoxLines(box) : nullptr;
    for (std::int32_t i = 0; lines && i < box->lineCount; ++i) {
        if (lines[i].kind >= kLineSkip) continue;
        ++g.lines;
        if (lines[i].flags & kLineGreeked) ++g.greeked;
    }
    return g;
}

// The box of the chain on the page, or null.
TextBoxRecord* BoxOnPage(TextBoxRecord* head, std::int32_t page) {
    for (TextBoxRecord* b : Chain(head)) {
        SpreadRecord* spread = SpreadAt(b->spread);
        if (!spread) continue;
        const std::int32_t first = spread->firstPageNumber, count = CountSpreadPages(spread);
        if (page < first || page >= first + count) continue;
        const PageEntry* entry = GetPageEntry(spread, page - first);
        if (entry && b->geometry.box.left >= entry->rect.left && b->geometry.box.left < entry->rect.right) return b;
    }
    return nullptr;
}

// Pages the document window's paints added: composing a chain while the
// window paints adds pages under the paint.
sys::WindowProcedure gDocumentProcedure = nullptr;
int gPagesAddedInPaint = 0;
sys::LResult WatchPaints(sys::WindowHandle window, std::uint32_t message, sys::WParam w, sys::LParam l) {
    const std::int32_t before = message == sys::kMessagePaint && CurrentDocument ? GetLastPageNumber() : 0;
    const sys::LResult result = sys::CallWindowProcedure(gDocumentProcedure, window, message, w, l);
    if (message == sys::kMessagePaint && CurrentDocument) gPagesAddedInPaint += GetLastPageNumber() - before;
    return result;
}

class XtestLongText : public XtestProgramTest {
protected:
    XtestLongText() : XtestProgramTest("e2e_long_text") {}
};

TEST_F(XtestLongText, TextGreekedAtFiftyPercentIsLettersAgainAfterZoomingIn) {
    TextBoxRecord* box = nullptr;
    TextBoxRecord* third = nullptr;
    std::string body;
    for (int i = 0; body.size() < 12000; i++)
        body += "Line " + std::to_string(i) + " of a report long enough to run over several pages.\r";
    struct Seen {
        std::string what;
        Greeking greeking;
        int differing;
    };
    std::vector<Seen> seen;
    ScreenPixels shown;
    sys::Rect lines{};
    // After a zoom the window shows page 3 as a fresh composition and a
    // whole repaint draw it.
    auto compare = [&](const std::string& what) {
        third = BoxOnPage(box, 3);
        ASSERT_NE(third, nullptr);
        const Greeking g = GreekingOf(third);
        lines = sys::GetWindowRect(GetActiveDocumentWindow());
        EXPECT_EQ(GetCurrentPageIndex(), 3) << what << ": page 3 stays in view";
        shown = Look();
        Keep(shown, what + ".png", sys::GetWindowRect(GetActiveDocumentWindow()));
        RecomposeAllText(true);
        sys::InvalidateWindowRect(GetActiveDocumentWindow(), nullptr, true);
        sys::UpdateWindow(GetActiveDocumentWindow());
        const ScreenPixels fresh = Look();
        Keep(fresh, what + "_fresh.png", sys::GetWindowRect(GetActiveDocumentWindow()));
        seen.push_back({what, g, shown.Differences(fresh, lines)});
    };
    std::vector<Step> steps = NewDocumentByKeys();
    std::vector<Step> more = {
        {"click into the automatic text box", [&] { PressIntoAutomaticBox(&box); },
         [&] { return box && CurrentTextBox == box; }},
        {"a long text, Greek Below 7 pt",
         [&] {
             CurrentDocument->settings.displayFlags |= kGreekBelowFlag;
             CurrentDocument->settings.greekBelow = IntToFixed(7);
             InsertStoryText(0, static_cast<std::int32_t>(body.size()), body.c_str());
             ReflowChangedText(0);
             SetStorySelection(box->content, 0, 0);
         },
         [&] { return GetLastPageNumber() >= 4; }},
        {"View > 50 %", [&] { DispatchMenuCommand(kCommandFiftyPercent); }, After(20)},
        {"page 3 at 50 %", [&] { ScrollToPage(3); }, After(20)},
        {"page 3 is greeked at 50 %", nullptr,
         [&] {
             sys::UpdateWindow(GetActiveDocumentWindow());
             third = BoxOnPage(box, 3);
             EXPECT_NE(third, nullptr);
             if (third) {
                 EXPECT_GT(GreekingOf(third).greeked, 0) << "12 points are 6 pixels at 50 %";
             }
             KeepScreen("page_3_at_50.png");
             return true;
         }},
        {"View > Fit in Window", [&] { DispatchMenuCommand(kCommandFitInWindow); }, After(20)},
        {"page 3 fitted", nullptr, [&] { compare("fitted"); return true; }},
        {"View > 50 % again", [&] { DispatchMenuCommand(kCommandFiftyPercent); }, After(20)},
        {"View > Actual Size", [&] { DispatchMenuCommand(kCommandActualSize); }, After(20)},
        {"page 3 at 100 %", nullptr, [&] { compare("at_100"); return true; }},
        {"View > 50 % once more", [&] { DispatchMenuCommand(kCommandFiftyPercent); }, After(20)},
        {"View > 200 %", [&] { DispatchMenuCommand(kCommandTwoHundredPercent); }, After(20)},
        {"page 3 at 200 %", nullptr, [&] { compare("at_200"); return true; }},
    };
    steps.insert(steps.end(), more.begin(), more.end());
    Play(std::move(steps));
    ASSERT_EQ(seen.size(), 3u);
    for (const Seen& s : seen) {
        EXPECT_GT(s.greeking.lines, 0) << s.what << ": page 3's box has its lines when drawn";
        EXPECT_EQ(s.greeking.greeked, 0) << s.what << ": no line stays greeked";
        EXPECT_LT(s.differing, 30) << s.what << ": the text is drawn as a fresh composition draws it";
    }
}

// The text lines of a box: where each starts in the story and its baseline.
std::vector<std::pair<std::int32_t, Fixed>> LinePlaces(TextBoxRecord* box) {
    std::vector<std::pair<std::int32_t, Fixed>> places;
    const LineRecord* lines = (box->compositionFlags & kLinesValid) ? GetBoxLines(box) : nullptr;
    for (std::int32_t i = 0; lines && i < box->lineCount; ++i)
        if (lines[i].kind < kLineSkip) places.push_back({box->firstCharOffset + lines[i].start, lines[i].baseline});
    return places;
}

// Where the deleted paragraph stands: in a chain over the pages of a
// single-sided or a facing document, in its second box (beside a picture
// box the lines run around, where asked), or in a header box on a master
// page, whose copy on the document page is what prints.
struct DeletionCase {
    const char* name;
    bool facing;
    bool master;
    bool runaround;
};

class XtestParagraphDeletion : public XtestProgramTest, public testing::WithParamInterface<DeletionCase> {
protected:
    XtestParagraphDeletion() : XtestProgramTest("e2e_long_text") {}
};

// A rectangular item of the kind put in front on the spread.
ItemRecord* AddRectangleItem(std::uint8_t kind, SpreadRecord* spread, const FixedRect& r) {
    ItemRecord* item = AllocItemRecord(kind, true);
    if (!item) return nullptr;
    item->kind = kind;
    item->shape = kShapeRectangle;
    item->geometry.box = r;
    item->itemNumber = ++CurrentDocument->settings.itemCounter;
    RelinkItemAfter(item, spread);
    sys::InvalidateWindowRect(GetActiveDocumentWindow(), nullptr, true);
    return item;
}

// The text box on the spread, other than the automatic one, whose story
// holds the text.
TextBoxRecord* TextBoxHolding(SpreadRecord* spread, const std::string& text) {
    for (ItemRecord* item = spread ? GetNextItem(spread, false) : nullptr; item && item->kind != kItemSpread;
         item = GetNextItem(item, false))
        if (TextBoxRecord* b = AsTextBox(item); b && StoryText(b->content) == text) return b;
    return nullptr;
}

TEST_P(XtestParagraphDeletion, ADeletedParagraphLeavesNoGapAlsoAfterRedo) {
    const DeletionCase& c = GetParam();
    const std::string name = c.name;
    TextBoxRecord* box = nullptr;     // the story's first box
    TextBoxRecord* target = nullptr;  // the box the paragraph stands in
    std::string gone = "The second paragraph goes:";
    while (gone.size() < 200) gone += " words of three lines";
    gone += ".\r";
    // In a chain the paragraph stands on the second page; a header box
    // holds a few lines before it and a dozen after.
    std::string before;
    for (int i = 0; i < (c.master ? 4 : 70); i++) before += "Before " + std::to_string(i) + " stays.\r";
    std::string rest;
    for (int i = 0; rest.size() < (c.master ? 400u : 6000u); i++)
        rest += "Paragraph " + std::to_string(i) + " stays where typed text puts it.\r";
    const std::string kept = before + "The first paragraph stays.\r";
    // The lines of every box of the chain, and the screen at the place
    // where the deletion was seen; for a header, the lines of its copy on
    // the document's first page.
    struct Seen {
        std::vector<std::vector<std::pair<std::int32_t, Fixed>>> boxes;
        std::vector<std::pair<std::int32_t, Fixed>> printed;
        ScreenPixels screen;
    };
    Seen deleted, redone, typed;
    std::vector<std::pair<std::int32_t, Fixed>> unwrapped;  // page 2's lines before the picture
    sys::Rect inside{}, whole{};
    std::int32_t seenH = -1, seenV = -1;
    auto look = [&](const std::string& shot, Seen* into) {
        if (seenH < 0) {
            seenH = CurrentDocument->scrollH;
            seenV = CurrentDocument->scrollV;
        }
        ScrollViewTo(seenH, seenV);
        sys::UpdateWindow(GetActiveDocumentWindow());
        for (TextBoxRecord* b : Chain(box)) into->boxes.push_back(LinePlaces(b));
        into->screen = Look();
        Keep(into->screen, name + "_" + shot, sys::GetWindowRect(GetActiveDocumentWindow()));
    };
    auto fill = [&](const std::string& text) {
        InsertStoryText(0, static_cast<std::int32_t>(text.size()), text.c_str());
        ReflowChangedText(0);
        SetStorySelection(box->content, 0, 0);
        sys::InvalidateWindowRect(GetActiveDocumentWindow(), nullptr, true);
    };
    auto clickAt = [&] { return ScreenOfOffset(box, static_cast<std::int32_t>(kept.size()) + 5); };
    // The document page's copy of the header, the master shown again after.
    auto printedSteps = [&](Seen* into) {
        return std::vector<Step>{
            {"Shift+F4 to the document", [this] { Key(XK_F4, {XK_Shift_L}); }, [] { return !CurrentDocument->masterView; }},
            {"the header's copy on page 1", nullptr,
             [&, into] {
                 TextBoxRecord* copy = TextBoxHolding(GetSpreadByIndex(1), StoryText(box->content));
                 EXPECT_NE(copy, nullptr) << "page 1 has the header";
                 if (copy) {
                     ReflowChangedText(0);
                     into->printed = LinePlaces(copy);
                 }
                 return true;
             }},
            {"Shift+F4 to the master", [this] { Key(XK_F4, {XK_Shift_L}); }, [] { return CurrentDocument->masterView; }},
        };
    };
    std::vector<Step> steps = {
        {"Alt+F", [this] { Key(XK_f, {XK_Alt_L}); }, [] { return sys::IsTrackingMenu(); }},
        {"N", [this] { Key(XK_n); }, nullptr},
        {"D", [this] { Key(XK_d); }, [] { return IsActiveDialogTitled("New Document"); }},
        {"Facing Pages as asked, no automatic text box for a header, Return",
         [&] {
             // The boxes' check marks: Facing Pages and Automatic Text Box.
             for (int id : {c.facing ? 11 : 0, c.master ? 33 : 0}) {
                 if (!id) continue;
                 const sys::Rect r = sys::GetWindowRect(sys::GetDialogItem(sys::GetActiveWindow(), id));
                 Click({r.left + 6, (r.top + r.bottom) / 2});
             }
             Key(XK_Return);
         },
         [&] {
             return GetActiveDocumentWindow() != 0 &&
                    ((CurrentDocument->settings.layoutFlags & kLayoutFacingPages) != 0) == c.facing;
         }},
    };
    if (c.master) {
        steps.push_back({"Shift+F4 shows master A", [this] { Key(XK_F4, {XK_Shift_L}); },
                         [] { return CurrentDocument->masterView; }});
        steps.push_back({"a header box on the master, the Content tool in it",
                         [&] {
                             SpreadRecord* master =
                                 GetSpreadByIndex(static_cast<std::int16_t>(CurrentDocument->shownMasterPage));
                             const FixedRect page = GetPageEntry(master, 0)->rect;
                             box = AsTextBox(AddRectangleItem(kItemTextBox, master,
                                                              {page.top + IntToFixed(20), page.left + IntToFixed(60),
                                                               page.top + IntToFixed(420), page.left + IntToFixed(400)}));
                             ASSERT_NE(box, nullptr);
                             ASSERT_EQ(CreateBoxStory(box, 0), 0);
                             NumberMasterItems(master);
                             CurrentTool = kToolContent;
                             target = box;
                         },
                         [&] { return box != nullptr; }});
        steps.push_back({"a click into the header",
                         [&] {
                             const FixedRect& r = box->geometry.box;
                             Click(ScreenOfPage(box, {r.top + IntToFixed(10), r.left + IntToFixed(10)}));
                         },
                         [&] { return CurrentTextBox == box; }});
        steps.push_back({"the header's text", [&] { fill(kept + gone + rest); },
                         [&] { return StoryText(box->content) == kept + gone + rest; }});
    } else {
        steps.push_back({"click into the automatic text box", [&] { PressIntoAutomaticBox(&box); },
                         [&] { return box && CurrentTextBox == box; }});
        steps.push_back({"a text of three pages",
                         [&] {
                             fill(kept + gone + rest);
                             target = TextBoxAt(box->nextBox);
                         },
                         [&] { return GetLastPageNumber() >= 3; }});
        if (c.runaround)
            steps.push_back({"a picture box on page 2 the lines after the paragraph run around",
                             [&] {
                                 const FixedRect& r = target->geometry.box;
                                 const Fixed top = r.top + IntToFixed(320);
                                 ItemRecord* picture = AddRectangleItem(
                                     kItemPictureBox, SpreadAt(target->spread),
                                     {top, r.left + IntToFixed(120), top + IntToFixed(160), r.right + IntToFixed(20)});
                                 ASSERT_NE(picture, nullptr);
                                 unwrapped = LinePlaces(target);
                                 picture->backgroundColor = 1;
                                 picture->backgroundShade = std::uint32_t(0x10000 / 4);
                                 picture->runaroundType = kRunaroundItem;
                                 // The text behind it is wrapped again, as for a box drawn.
                                 InvalidateItemAndWrap(picture, nullptr, true);
                                 ReflowChangedText(0);
                                 sys::InvalidateWindowRect(GetActiveDocumentWindow(), nullptr, true);
                             },
                             [&] {
                                 // The lines beside the picture wrap around it.
                                 return LinePlaces(target) != unwrapped;
                             }});
    }
    // Page 2 brought into view as a user does, by Page > Go to.
    auto inView = [&]() -> std::vector<Step> {
        if (c.master) return {};
        return {
            {"Ctrl+J opens Go to", [this] { Key(XK_j, {XK_Control_L}); }, [] { return IsActiveDialogTitled("Go to Page"); }},
            {"2, Return", [this] { Type("2\r"); },
             [] { return !sys::IsDialogWindow(sys::GetActiveWindow()) && GetCurrentPageIndex() == 2; }},
            {"a moment for the page", nullptr, After(10)},
        };
    };
    std::vector<Step> more = {
        {"a moment for the lines", nullptr, After(10)},
        {"View > 50 %", [&] { DispatchMenuCommand(kCommandFiftyPercent); }, After(10)},
        {"View > Actual Size", [&] { DispatchMenuCommand(kCommandActualSize); }, After(10)},
    };
    steps.insert(steps.end(), more.begin(), more.end());
    for (const Step& step : inView()) steps.push_back(step);
    more = {
        {"a click into the paragraph's box", [&] { Click(clickAt()); }, [&] { return CurrentItem == target; }},
        {"a moment past the double-click time", nullptr, After(40)},
        {"four clicks on the paragraph",
         [&] {
             const sys::Point at = clickAt();
             for (int i = 0; i < 4; i++) Click(at);
         },
         [&] {
             const StoryRecord* s = DerefStory(box->content);
             return s->selectionStart == static_cast<std::int32_t>(kept.size()) &&
                    s->selectionEnd == static_cast<std::int32_t>(kept.size() + gone.size());
         }},
        {"Backspace", [this] { Key(XK_BackSpace); }, [&] { return StoryText(box->content) == kept + rest; }},
        {"a moment for the redraw", nullptr, After(20)},
        {"the lines after the deletion", nullptr,
         [&] {
             look("deleted.png", &deleted);
             // The text inside the box, clear of its edges and handles; and
             // the box with them.
             const FixedRect& r = target->geometry.box;
             const sys::Point a = ScreenOfPage(target, {r.top, r.left});
             const sys::Point z = ScreenOfPage(target, {r.bottom, r.right});
             const sys::Rect window = sys::GetWindowRect(GetActiveDocumentWindow());
             inside = sys::IntersectRects({a.x + 5, a.y + 5, z.x - 5, z.y - 5}, window);
             whole = sys::IntersectRects({a.x - 5, a.y - 5, z.x + 6, z.y + 6}, window);
             return true;
         }},
        {"Ctrl+Z undoes", [this] { Key(XK_z, {XK_Control_L}); },
         [&] { return StoryText(box->content) == kept + gone + rest; }},
        {"Ctrl+Z redoes", [this] { Key(XK_z, {XK_Control_L}); }, [&] { return StoryText(box->content) == kept + rest; }},
        {"a moment for the redraw after redo", nullptr, After(20)},
        {"the lines after redo", nullptr, [&] { look("redone.png", &redone); return true; }},
    };
    steps.insert(steps.end(), more.begin(), more.end());
    if (c.master) {
        const std::vector<Step> printed = printedSteps(&redone);
        steps.insert(steps.end(), printed.begin(), printed.end());
        steps.push_back({"a click into the header again", [&] { Click(clickAt()); }, [&] { return CurrentTextBox == box; }});
    }
    more = {
        {"Ctrl+A, Backspace, the text without the paragraph",
         [this] {
             Key(XK_a, {XK_Control_L});
             Key(XK_BackSpace);
         },
         [&] { return StoryText(box->content).empty(); }},
        {"filled again", [&] { fill(kept + rest); }, [&] { return StoryText(box->content) == kept + rest; }},
        {"a moment for the text", nullptr, After(10)},
        {"View > 50 % for the same history", [&] { DispatchMenuCommand(kCommandFiftyPercent); }, After(10)},
        {"View > Actual Size again", [&] { DispatchMenuCommand(kCommandActualSize); }, After(20)},
    };
    steps.insert(steps.end(), more.begin(), more.end());
    for (const Step& step : inView()) steps.push_back(step);
    more = {
        {"a click into the box, the caret where the deletion left it", [&] { Click(clickAt()); },
         [&] {
             if (CurrentItem != target) return false;
             SetStorySelection(box->content, static_cast<std::int32_t>(kept.size()), static_cast<std::int32_t>(kept.size()));
             sys::InvalidateWindowRect(GetActiveDocumentWindow(), nullptr, true);
             return true;
         }},
        {"a moment for the caret", nullptr, After(10)},
        {"the lines without it", nullptr, [&] { look("without.png", &typed); return true; }},
    };
    steps.insert(steps.end(), more.begin(), more.end());
    if (c.master) {
        const std::vector<Step> printed = printedSteps(&typed);
        steps.insert(steps.end(), printed.begin(), printed.end());
    }
    Play(std::move(steps));
    ASSERT_GE(typed.boxes.size(), c.master ? 1u : 3u) << "the text runs over three pages";
    for (std::size_t i = 0; i < typed.boxes.size(); i++) {
        ASSERT_LT(i, deleted.boxes.size());
        ASSERT_LT(i, redone.boxes.size());
        EXPECT_EQ(deleted.boxes[i], typed.boxes[i]) << "box " << i + 1 << ": after the deletion the lines stand where the text alone puts them";
        EXPECT_EQ(redone.boxes[i], typed.boxes[i]) << "box " << i + 1 << ": after redo likewise";
    }
    if (c.master) {
        EXPECT_FALSE(typed.printed.empty()) << "the page's header has its lines";
        EXPECT_EQ(redone.printed, typed.printed) << "the page prints the header without a gap";
    }
    // The caret blinks: a few pixels may differ, a line out of place is hundreds.
    EXPECT_LT(deleted.screen.Differences(typed.screen, inside), 40) << "the screen shows no gap";
    EXPECT_LT(redone.screen.Differences(typed.screen, inside), 40) << "nor after redo";
    // The box stays selected: its handles show after the edit as before it.
    EXPECT_LT(deleted.screen.Differences(typed.screen, whole), 40) << "the box's handles show after the deletion";
    EXPECT_LT(redone.screen.Differences(typed.screen, whole), 40) << "and after redo";
}

INSTANTIATE_TEST_SUITE_P(Places, XtestParagraphDeletion,
                         testing::Values(DeletionCase{"single", false, false, false},
                                         DeletionCase{"facing", true, false, false},
                                         DeletionCase{"master_header", false, true, false},
                                         DeletionCase{"runaround", false, false, true}),
                         [](const testing::TestParamInfo<DeletionCase>& info) { return std::string(info.param.name); });

TEST_F(XtestLongText, APasteThatAddsPagesHasThemBeforeTheNextPaint) {
    TextBoxRecord* box = nullptr;
    std::string text;
    for (int i = 0; text.size() < 9000; i++) text += "Line " + std::to_string(i) + " of the long text that is pasted again.\r";
    std::int32_t pagesBefore = 0, pagesAfterPaste = 0;
    bool waitingAfterPaste = true;
    // What the document holds when the copy is pasted at its start.
    std::string other;
    for (int i = 0; other.size() < 9000; i++) other += "Kept " + std::to_string(i) + " of the text the paste goes before.\r";
    const std::string doubled = text + other;
    ScreenPixels pasted, fresh;
    sys::Rect area{};
    std::vector<Step> steps = NewDocumentByKeys();
    std::vector<Step> more = {
        {"click into the automatic text box", [&] { PressIntoAutomaticBox(&box); },
         [&] { return box && CurrentTextBox == box; }},
        {"a text of three pages",
         [&] {
             InsertStoryText(0, static_cast<std::int32_t>(text.size()), text.c_str());
             ReflowChangedText(0);
             sys::InvalidateWindowRect(GetActiveDocumentWindow(), nullptr, true);
         },
         [&] { return GetLastPageNumber() >= 3; }},
        {"a moment for the lines", nullptr, After(10)},
        {"Ctrl+A, Ctrl+C",
         [&] {
             Key(XK_a, {XK_Control_L});
             Key(XK_c, {XK_Control_L});
         },
         [&] { return GetClipboardKind() != kClipboardNothing && StoryText(GetHolderStory(kClipboardTextHolder)) == text; }},
        {"the caret at the start of another text",
         [&] {
             DeleteStoryText(box, 0, static_cast<std::int32_t>(text.size()));
             InsertStoryText(0, static_cast<std::int32_t>(other.size()), other.c_str());
             ReflowChangedText(0);
             SetStorySelection(box->content, 0, 0);
             ScrollToPage(1);
             sys::InvalidateWindowRect(GetActiveDocumentWindow(), nullptr, true);
         },
         [&] { return StoryText(box->content) == other; }},
        {"a moment for the screen", nullptr, After(10)},
        {"Ctrl+V",
         [&] {
             pagesBefore = GetLastPageNumber();
             gPagesAddedInPaint = 0;
             gDocumentProcedure = sys::SetWindowProcedure(GetActiveDocumentWindow(), WatchPaints);
             Key(XK_v, {XK_Control_L});
         },
         [&] {
             if (StoryText(box->content) != doubled) return false;
             // What the paste left, before the window paints again.
             pagesAfterPaste = GetLastPageNumber();
             waitingAfterPaste = false;
             for (TextBoxRecord* b : Chain(box))
                 if (b->recomposeState == kStateChainStart || b->recomposeState == kStateCompose ||
                     !(b->compositionFlags & kLinesValid))
                     waitingAfterPaste = true;
             return true;
         }},
        {"a moment for the redraw", nullptr, After(20)},
        {"page 1 after the paste", nullptr,
         [&] {
             pasted = Look();
             Keep(pasted, "pasted.png", sys::GetWindowRect(GetActiveDocumentWindow()));
             const FixedRect& r = box->geometry.box;
             const sys::Point a = ScreenOfPage(box, {r.top, r.left});
             const sys::Point z = ScreenOfPage(box, {r.bottom, r.right});
             area = sys::IntersectRects({a.x + 5, a.y + 5, z.x - 5, z.y - 5}, sys::GetWindowRect(GetActiveDocumentWindow()));
             return true;
         }},
        {"the window drawn afresh", [&] { sys::InvalidateWindowRect(GetActiveDocumentWindow(), nullptr, true); },
         After(20)},
        {"page 1 drawn afresh", nullptr,
         [&] {
             fresh = Look();
             Keep(fresh, "fresh.png", sys::GetWindowRect(GetActiveDocumentWindow()));
             return true;
         }},
    };
    steps.insert(steps.end(), more.begin(), more.end());
    Play(std::move(steps));
    ASSERT_GE(pagesBefore, 3);
    EXPECT_GE(pagesAfterPaste, 2 * pagesBefore - 1) << "the paste adds the pages its text needs";
    EXPECT_EQ(gPagesAddedInPaint, 0) << "no paint adds pages";
    EXPECT_FALSE(waitingAfterPaste) << "every box of the chain is composed by the paste";
    EXPECT_LT(pasted.Differences(fresh, area), 40) << "page 1 shows the pasted text at once";
}

}  // namespace
}  // namespace e2e
