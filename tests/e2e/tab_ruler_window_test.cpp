// The tab ruler over the text box in the real program (headless): at 75 %
// Style > Tabs... puts the ruler in a window of its own along the edited
// box's column at the view scale, the dialog clear of it; a press on it sets
// a stop where the text has that point, a drag moves the stop, the Rules
// page hides the window and the Formats page shows it again with its indent
// markers, which follow a drag and a typed indent, and OK applies what was
// done there and closes the window.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "geometry/items/view_scale.h"
#include "model/document.h"
#include "model/view_state.h"
#include "page_points.h"
#include "platform/resource_manager.h"
#include "platform/string_utils.h"
#include "scripted_program.h"
#include "shell/frame_window.h"
#include "shell/rulers.h"
#include "text/story.h"
#include "typography/paragraph_dialog.h"
#include "typography/style_edit.h"
#include "system/controls/dialog.h"
#include "system/draw/draw.h"
#include "system/window/input.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "text/text_attributes.h"
#include "text/text_chain.h"
#include "text/text_formats.h"
#include "text_steps.h"
#include "typography/paragraph_panes.h"
#include "ui/alert_answers.h"
#include "ui/framework.h"
#include "ui/list_control.h"
#include "ui/tab_control.h"
#include "ui/tab_ruler.h"

namespace e2e {
namespace {

constexpr Fixed Pt(int points) { return IntToFixed(points); }
constexpr std::uint32_t kViewSeventyFive = 703, kStyleFormats = 315, kStyleTabs = 316;
constexpr std::int32_t kTabControl = 4;

// Within the point and a third that one pixel at 75 % stands for.
bool Near(Fixed a, Fixed b) { return std::abs(a - b) <= Pt(1) + 0x5600; }

sys::WindowHandle RulerWindow() { return GetFrameworkSystemWindow(GetParagraphRulerWindow()); }
sys::WindowHandle RulerItem() { return RulerWindow() ? sys::GetDialogItem(RulerWindow(), 1) : 0; }

// An item of the dialog's page that holds the other item too (Tabs: 25, Formats: 30).
sys::WindowHandle PageItem(sys::WindowHandle dialog, std::uint32_t item, std::uint32_t alsoThere) {
    for (sys::WindowHandle page : sys::GetChildWindows(dialog))
        if (sys::GetDialogItem(page, item) && sys::GetDialogItem(page, alsoThere)) return sys::GetDialogItem(page, item);
    return 0;
}

class TabRulerWindowTest : public ScriptedProgramTest {
protected:
    TextBoxRecord* box = nullptr;
    sys::WindowHandle dialog = 0;
    TextColumns columns{};
    Fixed typed = 0;

    // The screen point over the ruler where the column has the point (points from its left edge).
    sys::Point OnRuler(Fixed points) {
        const sys::Rect r = sys::GetWindowRect(RulerItem());
        const sys::Point at = ScreenOfPage(box, {columns.frame.top, columns.frame.left + points});
        return {at.x, (r.top + r.bottom) / 2};
    }
    void Drag(Fixed from, Fixed to) {
        const sys::Point a = OnRuler(from), b = OnRuler(to);
        sys::InjectMouseMove(a);
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, a);
        sys::InjectMouseMove({(a.x + b.x) / 2, a.y});
        sys::InjectMouseMove(b);
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, b);
    }
    void ShowPage(std::int32_t page) {
        ASSERT_EQ(PushCurrentWindow(FindWindowIdForSystemWindow(dialog)), 0u);
        SelectTabPage(kTabControl, page);
        PopCurrentWindow();
    }
    static std::vector<TabStop> Stops() {
        std::vector<TabStop> stops;
        const ParaDialogWork* work = GetParagraphDialogWork();
        for (int i = 0; work && work->record.tabs && i < work->record.tabCount; i++)
            stops.push_back(DerefHandleAs<TabStop>(work->record.tabs)[i]);
        return stops;
    }
};

TEST_F(TabRulerWindowTest, TheRulerLiesOverTheBoxAtTheViewScaleAndEditsItsParagraph) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] { PressIntoAutomaticBox(&box); });
    steps.push_back([&] {
        ASSERT_EQ(CurrentTextBox, box);
        TypeKeys("One two");
    });
    steps.push_back([] { sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kViewSeventyFive, 0); });
    steps.push_back([&] {
        ASSERT_EQ(GetDisplayScale(CurrentDocument), 0xC000) << "75 %";
        SetupTextColumns(box, &columns);
        CurrentDocument->changeFlags = 0;
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kStyleTabs, 0);
    });
    steps.push_back([&] {
        dialog = sys::GetActiveWindow();
        ASSERT_EQ(sys::GetWindowText(dialog), "Paragraph Attributes");
        ASSERT_NE(RulerItem(), sys::WindowHandle{0}) << "the ruler has a window of its own";
        EXPECT_TRUE(sys::IsWindowVisible(RulerWindow()));
        for (std::uint32_t item : {1u, 2u, 3u})
            EXPECT_FALSE(sys::IsWindowVisible(PageItem(dialog, item, 25))) << "the pane's own ruler item " << item;
        // The ruler's 0 under the column's left edge, its bottom on the column's top.
        const sys::Point origin = ScreenOfPage(box, {columns.frame.top, columns.frame.left});
        const sys::Rect ruler = sys::GetWindowRect(RulerItem()), window = sys::GetWindowRect(RulerWindow());
        EXPECT_EQ(ruler.left + kTabRulerMargin, origin.x);
        EXPECT_EQ(window.bottom, origin.y);
        EXPECT_TRUE(sys::IntersectRects(sys::GetWindowRect(dialog), window).IsEmpty()) << "the dialog is clear of it";
        EXPECT_EQ(sys::GetOwnerWindow(dialog), RulerWindow()) << "the dialog stays in front of it";
        ASSERT_EQ(PushCurrentWindow(GetParagraphRulerWindow()), 0u);
        TabRulerMarks marks;
        EXPECT_EQ(GetTabRulerMarks(1, &marks), 0u);
        PopCurrentWindow();
        EXPECT_EQ(marks.scale, ItemViewScale()) << "drawn at the view scale";
        EXPECT_EQ(marks.range, columns.width);
        EXPECT_EQ(ruler.Width(), TabRulerPixels(marks, marks.range) + 1 + 2 * kTabRulerMargin) << "the whole column";
        Press(OnRuler(Pt(72)));
    });
    steps.push_back([&] {
        const std::vector<TabStop> stops = Stops();
        ASSERT_EQ(stops.size(), 1u) << "a press set a stop";
        EXPECT_TRUE(Near(stops[0].position, Pt(72))) << (stops[0].position / 65536.0);
        Drag(Pt(72), Pt(144));
    });
    steps.push_back([&] {
        const std::vector<TabStop> stops = Stops();
        ASSERT_EQ(stops.size(), 1u) << "the stop moved";
        EXPECT_TRUE(Near(stops[0].position, Pt(144))) << (stops[0].position / 65536.0);
        ShowPage(2);
    });
    steps.push_back([&] {
        EXPECT_FALSE(sys::IsWindowVisible(RulerWindow())) << "hidden for the Rules page";
        ShowPage(0);
    });
    steps.push_back([&] {
        EXPECT_TRUE(sys::IsWindowVisible(RulerWindow())) << "shown for the Formats page";
        EXPECT_FALSE(sys::IsWindowVisible(PageItem(dialog, 1, 30)));
        Drag(0, Pt(18));
    });
    steps.push_back([&] {
        const ParaDialogWork* work = GetParagraphDialogWork();
        ASSERT_NE(work, nullptr);
        EXPECT_TRUE(Near(work->record.paragraph.leftIndent, Pt(18))) << (work->record.paragraph.leftIndent / 65536.0);
        EXPECT_EQ(work->record.paragraph.firstIndent, 0);
        // A left indent typed over it moves the marker at once.
        const sys::WindowHandle field = PageItem(dialog, 4, 30);
        ASSERT_NE(field, sys::WindowHandle{0});
        sys::SetFocusWindow(field);
        sys::SendWindowMessage(field, sys::kEditSetSel, 0, -1);
        sys::InjectKeyStroke('5');
    });
    steps.push_back([&] {
        const ParaDialogWork* work = GetParagraphDialogWork();
        ASSERT_NE(work, nullptr);
        typed = work->record.paragraph.leftIndent;
        EXPECT_GT(typed, 0);
        EXPECT_FALSE(Near(typed, Pt(18))) << "5 in the document's unit";
        ASSERT_EQ(PushCurrentWindow(GetParagraphRulerWindow()), 0u);
        TabRulerMarks marks;
        EXPECT_EQ(GetTabRulerMarks(1, &marks), 0u);
        PopCurrentWindow();
        EXPECT_EQ(marks.leftIndent, typed) << "the marker is where the typed indent is";
        sys::PostWindowMessage(dialog, sys::kMessageCommand, 1, 0);  // OK
    });
    steps.push_back([&] {
        EXPECT_FALSE(sys::IsWindow(dialog));
        EXPECT_EQ(GetParagraphRulerWindow(), 0u);
        for (sys::WindowHandle w : sys::GetTopLevelWindows())
            EXPECT_NE(GetFrameworkWindowKind(w), kWindowModeless) << "no ruler window is left";
        const Handle story = box->content;
        EXPECT_EQ(GetParaAttribute(story, 26, nullptr), typed);
        const std::int32_t list = GetParaAttribute(story, 54, nullptr);
        const TabListEntry* entry = list >= 0 ? GetTabListEntry(CurrentDocumentSlot, static_cast<std::int16_t>(list)) : nullptr;
        ASSERT_NE(entry, nullptr);
        ASSERT_EQ(entry->stopCount, 1);
        EXPECT_TRUE(Near(DerefHandleAs<TabStop>(entry->stops)[0].position, Pt(144)));
        EXPECT_NE(CurrentDocument->changeFlags, 0) << "marked changed";
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}


// The ruler's divisions are the view rulers' in the unit of its mode at its
// scale: the horizontal unit over a horizontal story, the vertical one over a
// story set vertically.
TEST_F(TabRulerWindowTest, TheDivisionsAreThoseOfTheUnitOfTheStorysDirection) {
    struct Case {
        bool vertical;
        std::int16_t mode;
        std::int16_t ruler;  // the view ruler whose unit it takes
    };
    for (const Case c : {Case{false, kRulerSetupHorizontal, kHorizontalRuler}, Case{true, kRulerSetupVertical, kVerticalRuler}}) {
        std::vector<std::function<void()>> steps;
        NewDocumentSteps(steps);
        steps.push_back([&] { PressIntoAutomaticBox(&box); });
        steps.push_back([&] {
            TypeKeys("One");
            sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kViewSeventyFive, 0);
        });
        steps.push_back([&] {
            // Points across, centimetres down: the two rulers divide differently.
            CurrentDocument->settings.measures[0] = kUnitPoints;
            CurrentDocument->settings.measures[1] = kUnitCentimetres;
            if (c.vertical) DerefStory(box->content)->flagByte |= kStoryVertical;
            sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kStyleTabs, 0);
        });
        steps.push_back([&] {
            dialog = sys::GetActiveWindow();
            ASSERT_NE(RulerItem(), sys::WindowHandle{0});
            std::int16_t mode = -1;
            Fixed scale = 0;
            ASSERT_TRUE(GetParagraphRulerSetup(&mode, &scale, nullptr));
            EXPECT_EQ(mode, c.mode) << c.vertical;
            EXPECT_EQ(scale, 0xC000);
            RulerScale expected{};
            ComputeRulerScale(c.ruler, 0xC000, &expected);
            ASSERT_EQ(PushCurrentWindow(GetParagraphRulerWindow()), 0u);
            TabRulerMarks marks;
            EXPECT_EQ(GetTabRulerMarks(1, &marks), 0u);
            PopCurrentWindow();
            EXPECT_EQ(marks.ticks.division, expected.division) << c.vertical;
            EXPECT_EQ(marks.ticks.labelStep, expected.labelStep) << c.vertical;
            EXPECT_EQ(marks.ticks.tickSpacing, expected.tickSpacing) << c.vertical;
            ASSERT_EQ(marks.ticks.pattern.size(), static_cast<std::size_t>(expected.tickCount));
            EXPECT_EQ(marks.ticks.pattern[0], 0) << "a division's own tick runs the whole height";
            sys::PostWindowMessage(dialog, sys::kMessageCommand, 2, 0);  // Cancel
        });
        steps.push_back([&] {
            EXPECT_FALSE(sys::IsWindow(dialog));
            CurrentDocument->changeFlags = 0;
        });
        RunScript(std::move(steps));
    }
}


// While style sheets are edited the ruler is in the pane at 100 %, divided in
// the unit the edit transaction took, which the program-wide ruler unit
// becomes.
TEST_F(TabRulerWindowTest, AStyleSheetsRulerIsDividedInTheTransactionsUnit) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        CurrentDocument->settings.measures[0] = kUnitPoints;
        ProgramRulerUnit = kUnitInches;
        BeginStyleEdit();
        ASSERT_EQ(GetStyleEditState().rulerUnit, kUnitPoints) << "the document's horizontal unit";
        PrepareStyleWorkRecord(kPrepareEdit, "Normal", false);
    });
    steps.push_back([] { RunEditParagraphStyleDialog(); });  // modal: the steps go on inside it
    steps.push_back([&] {
        dialog = sys::GetActiveWindow();
        ASSERT_EQ(sys::GetWindowText(dialog), "Edit Paragraph Style Sheet");
        std::int16_t mode = -1;
        Fixed scale = 0;
        TabRulerTicks ticks;
        ASSERT_TRUE(GetParagraphRulerSetup(&mode, &scale, &ticks));
        EXPECT_EQ(mode, kRulerSetupStyleSheets);
        EXPECT_EQ(scale, kFixedOne);
        EXPECT_EQ(ProgramRulerUnit, kUnitPoints);
        RulerScale expected{};
        ComputeRulerScale(kProgramUnitRuler, kFixedOne, &expected);
        EXPECT_EQ(ticks.labelStep, IntToFixed(72)) << "points: 72 to a division";
        EXPECT_EQ(ticks.division, expected.division);
        ShowPage(2);  // Tabs, behind the General pane
    });
    steps.push_back([&] {
        ASSERT_EQ(PushCurrentWindow(FindWindowIdForSystemWindow(dialog)), 0u);
        std::int32_t page = -1;
        std::uint32_t pane = 0;
        EXPECT_EQ(GetCurrentTabPage(kTabControl, &page, &pane), 0u);
        PopCurrentWindow();
        EXPECT_EQ(page, 2);
        ASSERT_EQ(PushCurrentWindow(pane), 0u);
        TabRulerMarks marks;
        EXPECT_EQ(GetTabRulerMarks(1, &marks), 0u);
        PopCurrentWindow();
        EXPECT_EQ(marks.ticks.labelStep, IntToFixed(72)) << "the pane's ruler shows them";
        sys::PostWindowMessage(dialog, sys::kMessageCommand, 2, 0);  // Cancel
    });
    steps.push_back([&] {
        EXPECT_FALSE(sys::IsWindow(dialog));
        EndStyleEdit();
        ProgramRulerUnit = kUnitInches;
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}


// An indent marker dragged while the Tabs page is shown is applied by OK: the
// Formats page, opened first, does not put its fields' older indents back.
TEST_F(TabRulerWindowTest, AnIndentDraggedOnTheTabsPageIsApplied) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] { PressIntoAutomaticBox(&box); });
    steps.push_back([&] {
        TypeKeys("One");
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kViewSeventyFive, 0);
    });
    steps.push_back([&] {
        SetupTextColumns(box, &columns);
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kStyleFormats, 0);
    });
    steps.push_back([&] {
        dialog = sys::GetActiveWindow();
        ASSERT_NE(RulerItem(), sys::WindowHandle{0});
        ShowPage(1);
    });
    steps.push_back([&] { Drag(0, Pt(36)); });  // the left-indent marker
    steps.push_back([&] {
        const ParaDialogWork* work = GetParagraphDialogWork();
        ASSERT_NE(work, nullptr);
        typed = work->record.paragraph.leftIndent;
        EXPECT_TRUE(Near(typed, Pt(36))) << (typed / 65536.0);
        sys::PostWindowMessage(dialog, sys::kMessageCommand, 1, 0);  // OK
    });
    steps.push_back([&] {
        EXPECT_FALSE(sys::IsWindow(dialog));
        EXPECT_EQ(GetParaAttribute(box->content, 26, nullptr), typed);
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}


// Opened on the Tabs page (the Formats page not made), an indent dragged and
// applied is taken back by Control+Shift+Z and brought back by it again: the
// snapshots hold the indents.
TEST_F(TabRulerWindowTest, TheUndoToggleTakesBackAnIndentDraggedOnTheTabsPage) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] { PressIntoAutomaticBox(&box); });
    steps.push_back([&] {
        TypeKeys("One");
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kViewSeventyFive, 0);
    });
    steps.push_back([&] {
        SetupTextColumns(box, &columns);
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kStyleTabs, 0);
    });
    steps.push_back([&] {
        dialog = sys::GetActiveWindow();
        ASSERT_NE(RulerItem(), sys::WindowHandle{0});
        Drag(0, Pt(36));  // the left-indent marker
    });
    steps.push_back([&] { sys::PostWindowMessage(dialog, sys::kMessageCommand, 3, 0); });  // Apply
    steps.push_back([&] {
        typed = GetParaAttribute(box->content, 26, nullptr);
        EXPECT_TRUE(Near(typed, Pt(36))) << (typed / 65536.0);
        sys::SetFocusWindow(dialog);
        sys::InjectKeyStroke('Z', 3);  // Control+Shift+Z
    });
    steps.push_back([&] {
        EXPECT_EQ(GetParaAttribute(box->content, 26, nullptr), 0) << "the values from before the Apply";
        const ParaDialogWork* work = GetParagraphDialogWork();
        ASSERT_NE(work, nullptr);
        EXPECT_EQ(work->record.paragraph.leftIndent, 0);
        sys::InjectKeyStroke('Z', 3);
    });
    steps.push_back([&] {
        EXPECT_EQ(GetParaAttribute(box->content, 26, nullptr), typed) << "and the edited ones again";
        sys::PostWindowMessage(dialog, sys::kMessageCommand, 1, 0);  // OK
    });
    steps.push_back([&] {
        EXPECT_FALSE(sys::IsWindow(dialog));
        EXPECT_EQ(GetParaAttribute(box->content, 26, nullptr), typed);
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}


// New stops align on the decimal comma where the document records it (bit 0
// of its layout word), whatever its leading mode (bit 0 of its first word).
TEST_F(TabRulerWindowTest, TheDefaultAlignOnCharacterIsTheDocumentsDecimalSeparator) {
    struct Case {
        std::uint16_t layoutBit, typesettingBit;
        char expected;
    };
    for (const Case c : {Case{0, 1, '.'}, Case{1, 0, ','}}) {
        std::vector<std::function<void()>> steps;
        NewDocumentSteps(steps);
        steps.push_back([&] { PressIntoAutomaticBox(&box); });
        steps.push_back([&] { TypeKeys("One"); });
        steps.push_back([&] {
            DocumentSettings& settings = CurrentDocument->settings;
            settings.layoutFlags = static_cast<std::uint16_t>((settings.layoutFlags & ~1) | c.layoutBit);
            settings.preferenceFlags = static_cast<std::uint16_t>((settings.preferenceFlags & ~1) | c.typesettingBit);
            sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kStyleTabs, 0);
        });
        steps.push_back([&] {
            dialog = sys::GetActiveWindow();
            EXPECT_EQ(GetRulerPendingTab().alignOn, c.expected) << c.layoutBit;
            sys::PostWindowMessage(dialog, sys::kMessageCommand, 2, 0);  // Cancel
        });
        steps.push_back([&] {
            EXPECT_FALSE(sys::IsWindow(dialog));
            CurrentDocument->changeFlags = 0;
        });
        RunScript(std::move(steps));
    }
}


std::vector<std::string> gAlerts;
std::int16_t NoteAlert(const AlertQuestion& question) {
    gAlerts.emplace_back(question.text ? question.text : "");
    return 1;
}

// A leading emptied over paragraphs that share one is refused ahead of every
// other message (its priority is -249): with a first-line indent out of range
// too, OK says "Improper number or measurement." and leaves the focus in the
// leading; the dialog stays open and the text keeps its leading.
TEST_F(TabRulerWindowTest, AnEmptiedCommonLeadingIsTheFirstMessage) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] { PressIntoAutomaticBox(&box); });
    steps.push_back([&] { TypeKeys("One"); });
    steps.push_back([&] {
        SetParaAttribute(box->content, 29, Pt(14), nullptr);
        gAlerts.clear();
        SetAlertAnswerHook(&NoteAlert);
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kStyleFormats, 0);
    });
    steps.push_back([&] {
        dialog = sys::GetActiveWindow();
        const sys::WindowHandle leading = PageItem(dialog, 7, 30), first = PageItem(dialog, 5, 30);
        ASSERT_NE(leading, sys::WindowHandle{0});
        ASSERT_NE(first, sys::WindowHandle{0});
        sys::SetWindowText(first, "-7 mm");
        sys::SetWindowText(leading, "");
        sys::PostWindowMessage(dialog, sys::kMessageCommand, 1, 0);  // OK
    });
    steps.push_back([&] {
        EXPECT_TRUE(sys::IsWindow(dialog)) << "refused";
        ASSERT_FALSE(gAlerts.empty());
        EXPECT_EQ(gAlerts[0], "Improper number or measurement.");
        const sys::WindowHandle focus = sys::GetFocusWindow(), leading = PageItem(dialog, 7, 30);
        EXPECT_TRUE(focus == leading || sys::GetParentWindow(focus) == leading)
            << "the leading has the focus, not " << sys::GetWindowId(focus) << " in " << sys::GetWindowId(sys::GetParentWindow(focus));
        EXPECT_EQ(GetParaAttribute(box->content, 29, nullptr), Pt(14));
        SetAlertAnswerHook(nullptr);
        sys::PostWindowMessage(dialog, sys::kMessageCommand, 2, 0);  // Cancel
    });
    steps.push_back([&] {
        EXPECT_FALSE(sys::IsWindow(dialog));
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}


// The Fill Characters field shows its characters in the system font at the
// dialog font's height.
TEST_F(TabRulerWindowTest, FillCharactersAreShownInTheSystemFont) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] { PressIntoAutomaticBox(&box); });
    steps.push_back([&] { sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kStyleTabs, 0); });
    steps.push_back([&] {
        dialog = sys::GetActiveWindow();
        const sys::WindowHandle fill = PageItem(dialog, 9, 25);
        ASSERT_NE(fill, sys::WindowHandle{0});
        sys::LogicalFont shown{}, system{}, page{};
        ASSERT_TRUE(sys::GetFontRecord(static_cast<sys::DrawObject>(sys::SendWindowMessage(fill, sys::kMessageGetFont, 0, 0)), &shown));
        ASSERT_TRUE(sys::GetFontRecord(sys::GetStockDrawingObject(sys::kStockSystemFont), &system));
        ASSERT_TRUE(sys::GetFontRecord(sys::GetDialogFont(sys::GetParentWindow(fill)), &page));
        ASSERT_STRNE(system.faceName, page.faceName) << "the two faces differ here";
        EXPECT_STREQ(shown.faceName, system.faceName);
        EXPECT_EQ(shown.weight, system.weight);
        EXPECT_EQ(shown.height, page.height);
        sys::PostWindowMessage(dialog, sys::kMessageCommand, 2, 0);  // Cancel
    });
    steps.push_back([&] {
        EXPECT_FALSE(sys::IsWindow(dialog));
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}


// A paragraph language that the Language pop-up does not list is shown in a
// row of its own, in alphabetical place and chosen, while the dialog is open;
// the next dialog over a listed language has no such row.
TEST_F(TabRulerWindowTest, AnUnlistedLanguageHasARowOfItsOwnWhileTheDialogIsOpen) {
    struct Row {
        std::string text;
        std::int32_t code;
    };
    auto rows = [&](std::int32_t* chosen) {
        std::vector<Row> out;
        const sys::WindowHandle popup = PageItem(dialog, 24, 30);
        if (!popup || PushCurrentWindow(FindWindowIdForSystemWindow(sys::GetParentWindow(popup))) != kFrameworkOk) return out;
        std::int32_t count = 0;
        GetListRowCount(24, &count);
        for (std::int32_t row = 0; row < count; row++) {
            char text[256] = {};
            std::int32_t code = -1;
            GetListRowText(24, row, sizeof text, text, nullptr);
            GetListRowValue(24, row, &code);
            out.push_back({text, code});
        }
        if (chosen) GetListSelection(24, chosen);
        PopCurrentWindow();
        return out;
    };
    std::int32_t unlisted = -1, listed = -1;
    std::vector<Row> before;
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] { PressIntoAutomaticBox(&box); });
    steps.push_back([&] { TypeKeys("One"); });
    steps.push_back([&] { sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kStyleFormats, 0); });
    steps.push_back([&] {
        dialog = sys::GetActiveWindow();
        before = rows(nullptr);
        ASSERT_GE(before.size(), 2u);
        listed = before[0].code;
        // A language with a name that the pop-up does not list.
        for (std::int32_t code = 0; code < 100 && unlisted < 0; code++) {
            bool shown = false;
            for (const Row& r : before) shown = shown || r.code == code;
            if (!shown && !GetIndexedString(499, static_cast<std::int16_t>(code + 1)).empty()) unlisted = code;
        }
        ASSERT_GE(unlisted, 0);
        sys::PostWindowMessage(dialog, sys::kMessageCommand, 2, 0);  // Cancel
    });
    steps.push_back([&] {
        SetParaAttribute(box->content, 25, unlisted, nullptr);
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kStyleFormats, 0);
    });
    steps.push_back([&] {
        dialog = sys::GetActiveWindow();
        std::int32_t chosen = -1;
        const std::vector<Row> now = rows(&chosen);
        ASSERT_EQ(now.size(), before.size() + 1);
        ASSERT_GE(chosen, 0);
        const std::string name = GetIndexedString(499, static_cast<std::int16_t>(unlisted + 1));
        EXPECT_EQ(now[chosen].text, name);
        EXPECT_EQ(now[chosen].code, unlisted);
        if (chosen > 0) EXPECT_LE(CompareSystemTextNoCase(now[chosen - 1].text.c_str(), name.c_str()), 0);
        if (chosen + 1 < static_cast<std::int32_t>(now.size()))
            EXPECT_GT(CompareSystemTextNoCase(now[chosen + 1].text.c_str(), name.c_str()), 0) << "in alphabetical place";
        sys::PostWindowMessage(dialog, sys::kMessageCommand, 1, 0);  // OK
    });
    steps.push_back([&] {
        EXPECT_EQ(GetParaAttribute(box->content, 25, nullptr), unlisted) << "OK keeps the language";
        SetParaAttribute(box->content, 25, listed, nullptr);
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kStyleFormats, 0);
    });
    steps.push_back([&] {
        dialog = sys::GetActiveWindow();
        EXPECT_EQ(rows(nullptr).size(), before.size()) << "the row went with its dialog";
        sys::PostWindowMessage(dialog, sys::kMessageCommand, 2, 0);
    });
    steps.push_back([&] {
        EXPECT_FALSE(sys::IsWindow(dialog));
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

}  // namespace
}  // namespace e2e
