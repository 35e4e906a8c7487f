// A person works the tab ruler of the Paragraph Attributes dialog in the
// real program on an X server of its own (Xvfb, SDL backend, XTEST input):
// a click sets a stop, a drag moves it, a kind button changes it, a drag off
// the ruler deletes it, Space on the ruler clears every stop, a kind button
// dragged onto the ruler places a stop of its kind, the scroll
// arrows scroll by a click and while held; on the Formats page the indent
// markers are dragged (Alt taking the first-line marker where both lie
// together), and OK sets the indents and the stop on the paragraph. In a
// turned box the ruler stays in the panes; in an upright one it lies over
// the text box in a window of its own, at the view scale, where stops and
// markers are dragged over the text itself. Each stage is kept as a
// picture (test output folder e2e_tab_ruler). Skipped where Xvfb is missing.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/item.h"
#include "model/item_caches.h"
#include "model/selection.h"
#include "model/view_state.h"
#include "page_points.h"
#include "shell/frame_window.h"
#include "system/controls/dialog.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "text/story.h"
#include "text/text_attributes.h"
#include "text/text_formats.h"
#include "text_steps.h"
#include "typography/paragraph_dialog.h"
#include "typography/paragraph_panes.h"
#include "ui/framework.h"
#include "ui/tab_ruler.h"
#include "xtest_session.h"

// X's headers last: their macros clash with ordinary names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace e2e {
namespace {

using Step = XtestStep;

constexpr Fixed Pt(int points) { return IntToFixed(points); }

sys::WindowHandle ActiveDialog() {
    const sys::WindowHandle active = sys::GetActiveWindow();
    return active && sys::IsDialogWindow(active) ? active : 0;
}

std::function<bool()> After(int ticks) {
    auto left = std::make_shared<int>(ticks);
    return [left] { return --*left <= 0; };
}

// An item of the page shown; a second item tells the pages apart.
sys::WindowHandle PageItem(std::uint32_t item, std::uint32_t alsoThere) {
    const sys::WindowHandle dialog = ActiveDialog();
    if (!dialog) return 0;
    for (sys::WindowHandle page : sys::GetChildWindows(dialog))
        if (sys::IsWindowVisible(page) && sys::GetDialogItem(page, item) && sys::GetDialogItem(page, alsoThere))
            return sys::GetDialogItem(page, item);
    return 0;
}
// The ruler of the Tabs page (its Position label is item 25) or of the Formats page (label 30).
sys::WindowHandle TabsRuler() { return PageItem(1, 25); }
sys::WindowHandle FormatsRuler() { return PageItem(1, 30); }

sys::Point Middle(sys::WindowHandle w) {
    const sys::Rect r = sys::GetWindowRect(w);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// The ruler's scroll offset, asked of the page that holds it.
std::int32_t RulerOffset(sys::WindowHandle ruler) {
    std::int32_t offset = -1;
    const std::uint32_t page = FindWindowIdForSystemWindow(sys::GetParentWindow(ruler));
    if (page == 0 || PushCurrentWindow(page) != 0) return -1;
    GetTabRulerScroll(1, &offset, nullptr);
    PopCurrentWindow();
    return offset;
}

// The screen point of a ruler position (points, one pixel each in the pane).
sys::Point OnRuler(sys::WindowHandle ruler, int points, bool top = false) {
    const sys::Rect r = sys::GetWindowRect(ruler);
    return {r.left + kTabRulerMargin + points - RulerOffset(ruler), top ? r.top + 3 : (r.top + r.bottom) / 2};
}

std::string Stops() {
    std::string text;
    const ParaDialogWork* work = GetParagraphDialogWork();
    if (!work) return "no dialog";
    const TabStop* stops = work->record.tabs ? DerefHandleAs<TabStop>(work->record.tabs) : nullptr;
    for (int i = 0; stops && i < work->record.tabCount; i++) {
        const TabStop s = stops[i];
        text += std::to_string(s.kind) + "@" + std::to_string(s.position >> 16) + " ";
    }
    return text;
}

class XtestTabRuler : public XtestProgramTest {
protected:
    XtestTabRuler() : XtestProgramTest("e2e_tab_ruler") {}
    void SetUp() override {
        XtestProgramTest::SetUp();
        sys::SetIdleHook(nullptr, nullptr);
    }
    void Button(bool down) {
        XTestFakeButtonEvent(x_, 1, down ? True : False, CurrentTime);
        XSync(x_, False);
    }
    void Alt(bool down) {
        XTestFakeKeyEvent(x_, XKeysymToKeycode(x_, XK_Alt_L), down ? True : False, CurrentTime);
        XSync(x_, False);
    }
    // Press at one ruler position, move through the others, let go at the last.
    void AddDrag(std::vector<Step>& steps, const std::string& what, std::function<sys::WindowHandle()> ruler,
                 std::vector<int> points, std::function<bool()> done, const char* picture = nullptr) {
        steps.push_back({what + ": pressed", [=, this] {
                             Move(OnRuler(ruler(), points.front()));
                             Button(true);
                         },
                         After(4)});
        for (std::size_t i = 1; i < points.size(); i++)
            steps.push_back({what + ": moved", [=, this] { Move(OnRuler(ruler(), points[i])); }, After(4)});
        if (picture) steps.push_back({what + ": held", nullptr, [=, this] {
                                          KeepScreen(picture);
                                          return true;
                                      }});
        steps.push_back({what + ": let go", [=, this] { Button(false); }, done});
    }
};

TEST_F(XtestTabRuler, StopsAndIndentMarkersByMouseAndKeys) {
    TextBoxRecord* box = nullptr;
    auto story = [&] { return box ? box->content : kNoHandle; };
    std::vector<Step> steps = NewDocumentByKeys();
    steps.push_back({"click into the automatic text box", [&] {
                         CurrentTool = kToolContent;
                         box = FirstAutomaticBox();
                         ASSERT_NE(box, nullptr);
                         const FixedRect& r = box->geometry.box;
                         Click(ScreenOfPage(box, {r.top + IntToFixed(20), r.left + IntToFixed(20)}));
                     },
                     [&] { return CurrentItem == box && CurrentTextBox == box; }});
    steps.push_back({"a paragraph", [&] { Type("One two"); }, [&] { return StoryText(story()).size() >= 7; }});
    // A turned box keeps the ruler in the panes.
    steps.push_back({"the box turned by 3 degrees", [&] {
                         SetItemAngle(box, IntToFixed(3));
                         InvalidateItemCaches(box, kChangeAll);
                         EXPECT_FALSE(AllowsRulerOverBox(box));
                     },
                     After(4)});
    steps.push_back({"Style > Tabs...", [&] {
                         CurrentDocument->changeFlags = 0;
                         sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, 316, 0);
                     },
                     [] { return TabsRuler() != 0; }});
    steps.push_back({"a moment for the paint", nullptr, After(20)});
    steps.push_back({"the Tabs page with its ruler", nullptr, [this] {
                         KeepScreen("tabs.png");
                         EXPECT_TRUE(sys::IsWindowVisible(TabsRuler()));
                         EXPECT_EQ(Stops(), "");
                         // The kind buttons show their stops' pictures, the arrows theirs.
                         for (std::uint32_t item : {2u, 3u, 12u, 13u, 14u, 15u, 16u, 17u})
                             EXPECT_NE(sys::SendWindowMessage(PageItem(item, 25), sys::kButtonGetImage, sys::kImageIcon, 0), 0)
                                 << item;
                         return true;
                     }});
    steps.push_back({"a click at 72 points", [this] { Click(OnRuler(TabsRuler(), 72)); },
                     [] { return Stops() == "0@72 "; }});
    AddDrag(steps, "the stop dragged to 120", TabsRuler, {72, 90, 110, 120}, [] { return Stops() == "0@120 "; },
            "tab_dragging.png");
    steps.push_back({"the Right kind button", [this] { Click(Middle(PageItem(14, 25))); },
                     [] { return Stops() == "2@120 "; }});
    steps.push_back({"the stop moved and changed", nullptr, [this] {
                         KeepScreen("tab_moved.png");
                         return true;
                     }});
    AddDrag(steps, "the stop dragged off the ruler", TabsRuler, {120, 60, 0, -30}, [] { return Stops().empty(); },
            "tab_off.png");
    steps.push_back({"two clicks set two right stops", [this] {
                         Click(OnRuler(TabsRuler(), 50));
                         Click(OnRuler(TabsRuler(), 150));
                     },
                     [] { return Stops() == "2@50 2@150 "; }});
    steps.push_back({"Space on the ruler clears them", [this] { Key(XK_space); }, [] { return Stops().empty(); }});
    steps.push_back({"a stop set again", [this] { Click(OnRuler(TabsRuler(), 72)); }, [] { return Stops() == "2@72 "; }});
    // A kind dragged from its button: onto the ruler it places a stop, elsewhere nothing.
    auto fromButton = [this, &steps](const std::string& what, std::uint32_t button, std::function<sys::Point()> to,
                                     std::function<bool()> done) {
        steps.push_back({what + ": pressed", [=, this] {
                             Move(Middle(PageItem(button, 25)));
                             Button(true);
                         },
                         After(4)});
        steps.push_back({what + ": away from the button", [=, this] {
                             const sys::Point p = Middle(PageItem(button, 25));
                             Move({p.x + 6, p.y - 6});
                         },
                         After(4)});
        steps.push_back({what + ": moved", [=, this] { Move(to()); }, After(4)});
        steps.push_back({what + ": let go", [=, this] { Button(false); }, done});
    };
    fromButton("Center dragged onto the ruler", 13, [] { return OnRuler(TabsRuler(), 200); },
               [] { return Stops() == "2@72 1@200 "; });
    steps.push_back({"the new centred stop", nullptr, [this] {
                         KeepScreen("from_button.png");
                         return true;
                     }});
    fromButton("Decimal dragged elsewhere", 15, [] {
        const sys::Rect r = sys::GetWindowRect(TabsRuler());
        return sys::Point{(r.left + r.right) / 2, r.bottom + 120};
    }, After(10));
    steps.push_back({"nothing placed", nullptr, [] {
                         EXPECT_EQ(Stops(), "2@72 1@200 ");
                         return true;
                     }});
    steps.push_back({"the right arrow", [this] {
                         EXPECT_GT(GetLargestParagraphIndent(), Pt(sys::GetWindowRect(TabsRuler()).Width()))
                             << "the column is wider than the ruler";
                         EXPECT_FALSE(sys::IsWindowEnabled(PageItem(2, 25))) << "nothing to the left yet";
                         Click(Middle(PageItem(3, 25)));
                     },
                     [] { return RulerOffset(TabsRuler()) == kTabRulerArrowStep; }});
    steps.push_back({"scrolled by 27 pixels", nullptr, [this] {
                         EXPECT_TRUE(sys::IsWindowEnabled(PageItem(2, 25)));
                         KeepScreen("scrolled.png");
                         return true;
                     }});
    steps.push_back({"the right arrow held", [this] {
                         Move(Middle(PageItem(3, 25)));
                         Button(true);
                     },
                     [] { return RulerOffset(TabsRuler()) >= 3 * kTabRulerArrowStep; }});
    steps.push_back({"let go: it stops", [this] { Button(false); }, After(15)});
    steps.push_back({"no more scrolling", nullptr, [] {
                         static std::int32_t was = -1;
                         const std::int32_t now = RulerOffset(TabsRuler());
                         if (was < 0) {
                             was = now;
                             return false;
                         }
                         EXPECT_EQ(now, was);
                         return true;
                     }});
    auto before = std::make_shared<std::int32_t>(0);
    steps.push_back({"the left arrow by the keyboard", [this, before] {
                         *before = RulerOffset(TabsRuler());
                         sys::SetFocusWindow(PageItem(2, 25));
                         Key(XK_space);
                     },
                     [before] { return RulerOffset(TabsRuler()) == *before - kTabRulerArrowStep; }});
    // One press at a time: keys sent at once would look like the key's own repeat.
    auto ticks = std::make_shared<int>(0);
    steps.push_back({"pressed until back at the start", nullptr, [this, ticks] {
                         if (RulerOffset(TabsRuler()) == 0) return true;
                         if (++*ticks % 5 == 0) Key(XK_space);
                         return false;
                     }});
    steps.push_back({"the left arrow is off at the start", nullptr, [] {
                         EXPECT_FALSE(sys::IsWindowEnabled(PageItem(2, 25)));
                         EXPECT_EQ(Stops(), "2@72 1@200 ") << "the stops are untouched by the scrolling";
                         return true;
                     }});

    steps.push_back({"Style > Formats...", [] {
                         sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, 315, 0);
                     },
                     [] { return FormatsRuler() != 0 && sys::IsWindowVisible(FormatsRuler()); }});
    steps.push_back({"a moment for the paint", nullptr, After(15)});
    steps.push_back({"the Formats ruler shows the stop and the markers", nullptr, [this] {
                         KeepScreen("formats.png");
                         return true;
                     }});
    steps.push_back({"Alt held", [this] { Alt(true); }, After(4)});
    AddDrag(steps, "the first-line marker dragged to 20", FormatsRuler, {0, 10, 20}, [] {
        const ParaDialogWork* w = GetParagraphDialogWork();
        return w && w->record.paragraph.firstIndent == Pt(20);
    });
    steps.push_back({"Alt let go", [this] { Alt(false); }, After(4)});
    steps.push_back({"the left indent stayed", nullptr, [] {
                         EXPECT_EQ(GetParagraphDialogWork()->record.paragraph.leftIndent, 0);
                         return true;
                     }});
    AddDrag(steps, "the left-indent marker dragged to 10", FormatsRuler, {0, 5, 10}, [] {
        const ParaDialogWork* w = GetParagraphDialogWork();
        return w && w->record.paragraph.leftIndent == Pt(10);
    }, "formats_dragging.png");
    steps.push_back({"the markers moved, the fields follow", nullptr, [this] {
                         KeepScreen("formats_markers.png");
                         EXPECT_EQ(GetParagraphDialogWork()->record.paragraph.firstIndent, Pt(20)) << "relative";
                         EXPECT_NE(sys::GetWindowText(PageItem(4, 30)), "0\"");
                         return true;
                     }});
    steps.push_back({"OK", [this] { Click(Middle(sys::GetDialogItem(ActiveDialog(), 1))); },
                     [] { return !IsActiveDialogTitled("Paragraph Attributes"); }});
    steps.push_back({"the paragraph has the indents and the stop", nullptr, [&] {
                         EXPECT_EQ(GetParaAttribute(story(), 26, nullptr), Pt(10));
                         EXPECT_EQ(GetParaAttribute(story(), 27, nullptr), Pt(20));
                         const std::int32_t list = GetParaAttribute(story(), 54, nullptr);
                         const TabListEntry* entry =
                             list >= 0 ? GetTabListEntry(CurrentDocumentSlot, static_cast<std::int16_t>(list)) : nullptr;
                         EXPECT_NE(entry, nullptr);
                         EXPECT_EQ(entry ? entry->stopCount : 0, 2);
                         if (entry && entry->stopCount == 2) {
                             const TabStop* stops = DerefHandleAs<TabStop>(entry->stops);
                             EXPECT_EQ(stops[0].kind, 2);
                             EXPECT_EQ(stops[0].position, Pt(72));
                             EXPECT_EQ(stops[1].kind, 1);
                             EXPECT_EQ(stops[1].position, Pt(200));
                         }
                         EXPECT_NE(CurrentDocument->changeFlags, 0) << "marked changed";
                         KeepScreen("applied.png");
                         return true;
                     }});
    Play(steps);
}

// The ruler window over the text box and the dialog that it owns.
sys::WindowHandle OverBoxRuler() {
    const sys::WindowHandle w = GetFrameworkSystemWindow(GetParagraphRulerWindow());
    return w ? sys::GetDialogItem(w, 1) : 0;
}
sys::WindowHandle ParagraphDialog() {
    for (sys::WindowHandle w : sys::GetTopLevelWindows())
        if (sys::IsWindowVisible(w) && sys::GetWindowText(w) == "Paragraph Attributes") return w;
    return 0;
}
bool Near(Fixed a, Fixed b) { return (a > b ? a - b : b - a) <= Pt(1) + 0x5600; }  // a pixel at 75 %

TEST_F(XtestTabRuler, OverTheTextBoxAtTheViewScale) {
    TextBoxRecord* box = nullptr;
    TextColumns columns{};
    auto story = [&] { return box ? box->content : kNoHandle; };
    // The screen point over the ruler window where the column has the point.
    auto over = [&](Fixed points) {
        const sys::Rect r = sys::GetWindowRect(OverBoxRuler());
        return sys::Point{ScreenOfPage(box, {columns.frame.top, columns.frame.left + points}).x, (r.top + r.bottom) / 2};
    };
    auto heldDrag = [&](std::vector<Step>& steps, const std::string& what, Fixed from, Fixed to, const char* picture,
                        std::function<bool()> done) {
        steps.push_back({what + ": pressed", [=, this] {
                             Move(over(from));
                             Button(true);
                         },
                         After(4)});
        steps.push_back({what + ": moved", [=, this] { Move(over((from + to) / 2)); }, After(4)});
        steps.push_back({what + ": there", [=, this] { Move(over(to)); }, After(6)});
        steps.push_back({what + ": held", nullptr, [=, this] {
                             KeepScreen(picture);
                             return true;
                         }});
        steps.push_back({what + ": let go", [this] { Button(false); }, done});
    };
    auto stopNear = [](Fixed at) {
        return [at] {
            const ParaDialogWork* work = GetParagraphDialogWork();
            return work && work->record.tabCount == 1 && Near(DerefHandleAs<TabStop>(work->record.tabs)[0].position, at);
        };
    };
    std::vector<Step> steps = NewDocumentByKeys();
    steps.push_back({"click into the automatic text box", [&] {
                         CurrentTool = kToolContent;
                         box = FirstAutomaticBox();
                         ASSERT_NE(box, nullptr);
                         const FixedRect& r = box->geometry.box;
                         Click(ScreenOfPage(box, {r.top + IntToFixed(20), r.left + IntToFixed(20)}));
                     },
                     [&] { return CurrentItem == box && CurrentTextBox == box; }});
    steps.push_back({"a paragraph", [&] { Type("One two three"); }, [&] { return StoryText(story()).size() >= 13; }});
    steps.push_back({"View > 75%", [] { sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, 703, 0); },
                     [] { return GetDisplayScale(CurrentDocument) == 0xC000; }});
    auto origin = std::make_shared<sys::Point>();
    steps.push_back({"Style > Tabs... with the dialog put over the ruler's place", [&, origin] {
                         SetupTextColumns(box, &columns);
                         *origin = ScreenOfPage(box, {columns.frame.top, columns.frame.left});
                         // Its top 12 pixels above the column's top: the ruler's way out is down.
                         StoreWindowData(kParagraphAttributesTemplate,
                                         (static_cast<std::uint32_t>(origin->y - 12) << 16) | static_cast<std::uint32_t>(origin->x + 40));
                         CurrentDocument->changeFlags = 0;
                         sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, 316, 0);
                     },
                     [] { return OverBoxRuler() != 0 && ParagraphDialog() != 0; }});
    steps.push_back({"a moment for the paint", nullptr, After(20)});
    steps.push_back({"the ruler over the box, the dialog below it", nullptr, [&, origin] {
                         KeepScreen("over_box.png");
                         const sys::Rect ruler = sys::GetWindowRect(OverBoxRuler());
                         const sys::Rect window = sys::GetWindowRect(sys::GetParentWindow(OverBoxRuler()));
                         const sys::Rect dialog = sys::GetWindowRect(ParagraphDialog());
                         EXPECT_EQ(ruler.left + kTabRulerMargin, origin->x) << "its 0 at the column's left edge";
                         EXPECT_EQ(window.bottom, origin->y) << "on the column's top";
                         EXPECT_TRUE(sys::IntersectRects(window, dialog).IsEmpty());
                         EXPECT_EQ(dialog.left, origin->x + 40) << "moved the shorter way only: down";
                         EXPECT_EQ(dialog.top, window.bottom);
                         EXPECT_FALSE(sys::IsWindowVisible(TabsRuler())) << "the pane's own ruler is hidden";
                         return true;
                     }});
    steps.push_back({"a click at 72 points", [&, this] { Click(over(Pt(72))); }, stopNear(Pt(72))});
    heldDrag(steps, "the stop dragged to 144", Pt(72), Pt(144), "over_box_dragging.png", stopNear(Pt(144)));
    steps.push_back({"Style > Rules...: the ruler goes", [] {
                         sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, 317, 0);
                     },
                     [] { return !sys::IsWindowVisible(sys::GetParentWindow(OverBoxRuler())); }});
    steps.push_back({"the Rules page", nullptr, [this] {
                         KeepScreen("over_box_rules.png");
                         return true;
                     }});
    steps.push_back({"Style > Formats...: it is back", [] {
                         sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, 315, 0);
                     },
                     [] { return sys::IsWindowVisible(sys::GetParentWindow(OverBoxRuler())); }});
    steps.push_back({"a moment for the paint", nullptr, After(10)});
    heldDrag(steps, "the left-indent marker dragged to 18", 0, Pt(18), "over_box_indent.png", [] {
        const ParaDialogWork* w = GetParagraphDialogWork();
        return w && Near(w->record.paragraph.leftIndent, Pt(18));
    });
    steps.push_back({"the field shows it", nullptr, [this] {
                         sys::WindowHandle field = 0;
                         for (sys::WindowHandle page : sys::GetChildWindows(ParagraphDialog()))
                             if (sys::IsWindowVisible(page) && sys::GetDialogItem(page, 30)) field = sys::GetDialogItem(page, 4);
                         EXPECT_NE(field, sys::WindowHandle{0});
                         EXPECT_NE(sys::GetWindowText(field), "0\"");
                         EXPECT_NE(sys::GetWindowText(field), "");
                         KeepScreen("over_box_formats.png");
                         return true;
                     }});
    steps.push_back({"OK", [this] { Click(Middle(sys::GetDialogItem(ParagraphDialog(), 1))); },
                     [] { return ParagraphDialog() == 0; }});
    steps.push_back({"a moment for the reflow", nullptr, After(15)});
    steps.push_back({"the paragraph indented with its stop, the ruler gone", nullptr, [&, this] {
                         EXPECT_EQ(GetParagraphRulerWindow(), 0u);
                         EXPECT_TRUE(Near(GetParaAttribute(story(), 26, nullptr), Pt(18)));
                         const std::int32_t list = GetParaAttribute(story(), 54, nullptr);
                         const TabListEntry* entry =
                             list >= 0 ? GetTabListEntry(CurrentDocumentSlot, static_cast<std::int16_t>(list)) : nullptr;
                         EXPECT_TRUE(entry && entry->stopCount == 1 && Near(DerefHandleAs<TabStop>(entry->stops)[0].position, Pt(144)));
                         EXPECT_NE(CurrentDocument->changeFlags, 0) << "marked changed";
                         KeepScreen("over_box_applied.png");
                         return true;
                     }});
    Play(steps);
}


// The Tabs page by the keyboard alone: a position typed and set with Alt+S,
// the Align On kind chosen with Space after Shift+Tab, its character and two
// fill characters typed, a second stop set, Control+Tab to the next page and
// Return for OK. The paragraph has both stops.
TEST_F(XtestTabRuler, TheTabsPageByTheKeyboardAlone) {
    TextBoxRecord* box = nullptr;
    auto story = [&] { return box ? box->content : kNoHandle; };
    auto text = [](std::uint32_t item) {
        const sys::WindowHandle w = PageItem(item, 25);
        return w ? sys::GetWindowText(w) : std::string("no field");
    };
    auto stopAt = [](int index) {
        const ParaDialogWork* work = GetParagraphDialogWork();
        if (!work || !work->record.tabs || index >= work->record.tabCount) return TabStop{};
        return DerefHandleAs<TabStop>(work->record.tabs)[index];
    };
    std::vector<Step> steps = NewDocumentByKeys();
    steps.push_back({"click into the automatic text box", [&] {
                         CurrentTool = kToolContent;
                         box = FirstAutomaticBox();
                         ASSERT_NE(box, nullptr);
                         const FixedRect& r = box->geometry.box;
                         Click(ScreenOfPage(box, {r.top + IntToFixed(20), r.left + IntToFixed(20)}));
                     },
                     [&] { return CurrentItem == box && CurrentTextBox == box; }});
    steps.push_back({"a paragraph", [&] { Type("One two"); }, [&] { return StoryText(story()).size() >= 7; }});
    steps.push_back({"Style > Tabs...", [] { sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, 316, 0); },
                     [] { return IsActiveDialogTitled("Paragraph Attributes"); }});
    steps.push_back({"a moment for the paint", nullptr, After(20)});
    steps.push_back({"Alt+P and a position", [this] {
                         Key(XK_p, {XK_Alt_L});
                         Type("36pt");
                     }, [&] { return text(8) == "36pt"; }});
    steps.push_back({"Alt+S sets it", [this] { Key(XK_s, {XK_Alt_L}); }, [] { return Stops() == "0@36 "; }});
    steps.push_back({"Alt+P, Shift+Tab to the Align On kind, Space", [this] {
                         Key(XK_p, {XK_Alt_L});
                         Key(XK_Tab, {XK_Shift_L});
                         Key(XK_space);
                     }, [&] { return sys::IsWindowEnabled(PageItem(7, 25)); }});
    steps.push_back({"the default character is shown", nullptr, [&] {
                         EXPECT_EQ(text(7), ".");
                         return true;
                     }});
    steps.push_back({"Alt+A: x", [this] {
                         Key(XK_a, {XK_Alt_L});
                         Type("x");
                     }, [&] { return text(7) == "x"; }});
    steps.push_back({"Alt+F: three fill characters", [this] {
                         Key(XK_f, {XK_Alt_L});
                         Type("ab-");
                     }, [&] { return text(9) == "ab"; }});
    steps.push_back({"Alt+P", [this] { Key(XK_p, {XK_Alt_L}); },
                     [] { return sys::GetFocusWindow() == PageItem(8, 25); }});
    steps.push_back({"72pt over its text", [this] { Type("72pt"); }, [&] { return text(8) == "72pt"; }});
    steps.push_back({"Alt+S", [this] { Key(XK_s, {XK_Alt_L}); }, [] { return Stops() == "0@36 3@72 "; }});
    steps.push_back({"the second stop aligns on x with two fill characters", nullptr, [&, this] {
                         const TabStop second = stopAt(1);
                         EXPECT_EQ(second.alignOn, 'x');
                         EXPECT_EQ(second.fill, 'a' * 256 + 'b');
                         KeepScreen("keyboard_tabs.png");
                         return true;
                     }});
    steps.push_back({"Control+Tab: the Rules page", [this] { Key(XK_Tab, {XK_Control_L}); },
                     [] { return PageItem(1, 25) == 0 || !sys::IsWindowVisible(PageItem(1, 25)); }});
    steps.push_back({"Return: OK", [this] { Key(XK_Return); }, [] { return !IsActiveDialogTitled("Paragraph Attributes"); }});
    steps.push_back({"the paragraph has both stops", nullptr, [&] {
                         const std::int32_t list = GetParaAttribute(story(), 54, nullptr);
                         const TabListEntry* entry = list >= 0 ? GetTabListEntry(CurrentDocumentSlot, static_cast<std::int16_t>(list)) : nullptr;
                         EXPECT_NE(entry, nullptr);
                         if (entry) EXPECT_EQ(entry->stopCount, 2);
                         EXPECT_NE(CurrentDocument->changeFlags, 0) << "marked changed";
                         return true;
                     }});
    Play(steps);
}

}  // namespace
}  // namespace e2e
