// The page icons pop-up of the page field in the real program: its button
// opens a row of the document's masters and then its pages, the icon of
// what the field names is chosen while the button is held, a click on an
// icon shows that page or master, and a click elsewhere chooses nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "model/document.h"
#include "model/master_apply.h"
#include "model/master_pages.h"
#include "model/page_operations.h"
#include "model/spread.h"
#include "model/view_state.h"
#include "scripted_program.h"
#include "shell/frame_window.h"
#include "shell/page_field.h"
#include "shell/page_icons.h"
#include "shell/view_scrolling.h"
#include "system/controls/control_messages.h"
#include "system/window/input.h"
#include "system/window/messages.h"

namespace e2e {
namespace {

constexpr std::uint32_t kFacingBox = 11;

sys::WindowHandle Popup() {
    for (sys::WindowHandle w : sys::GetTopLevelWindows())
        if (sys::GetWindowClassName(w) == "VennarPageIcons" && sys::IsWindowVisible(w)) return w;
    return 0;
}
sys::WindowHandle IconList() {
    const sys::WindowHandle popup = Popup();
    return popup ? sys::GetDialogItemWindow(popup, kPageIconsListId) : 0;
}
sys::WindowHandle Field() { return GetPageField(GetActiveDocumentWindow()); }
sys::WindowHandle IconsButton() { return sys::GetDialogItemWindow(Field(), kPageIconsButtonId); }

sys::Point Centre(const sys::Rect& r) { return sys::Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

void Press(sys::Point at, bool down) {
    sys::InjectMouseMove(at);
    sys::InjectMouseButton(sys::MouseButton::kLeft, down, at);
}
// The screen point of an icon of the open pop-up.
sys::Point IconPoint(std::int32_t index) {
    sys::Rect r{};
    sys::SendWindowMessage(IconList(), sys::kListGetItemRect, static_cast<sys::WParam>(index),
                           reinterpret_cast<sys::LParam>(&r));
    return sys::ClientToScreen(IconList(), Centre(r));
}
// Opens the pop-up with a whole click on the page field's button.
void ClickButton(std::vector<std::function<void()>>& steps) {
    steps.push_back([] { Press(Centre(sys::GetWindowRect(IconsButton())), true); });
    steps.push_back([] { Press(Centre(sys::GetWindowRect(IconsButton())), false); });
}
// The document's real masters, icons 0 up; its pages follow.
std::int32_t gMasters = 0;
// A click on a master's icon (0 the first) or, with page set, a page's (1 the first).
void ClickIcon(std::vector<std::function<void()>>& steps, std::int32_t number, bool page) {
    steps.push_back([number, page] {
        const std::int32_t index = page ? gMasters + number - 1 : number;
        ASSERT_NE(IconList(), 0u) << "the pop-up is not open";
        Press(IconPoint(index), true);
        Press(IconPoint(index), false);
    });
}

class PageIconsTest : public ScriptedProgramTest {};

TEST_F(PageIconsTest, ThePopUpListsMastersThenPagesAndAClickShowsThePageOrMaster) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps, [](sys::WindowHandle dialog) {
        sys::CheckDialogButton(dialog, kFacingBox, 1);
        sys::SendWindowMessage(dialog, sys::kMessageCommand, sys::MakeLong(kFacingBox, sys::kButtonClicked),
                               sys::GetDialogItem(dialog, kFacingBox));
    });
    steps.push_back([] {
        ASSERT_TRUE(InsertPages(1, 3, 0, nullptr));
        gMasters = CurrentDocument->settings.masterSpreadCount - 2;
        ASSERT_GE(gMasters, 1);
        ASSERT_NE(IconsButton(), 0u) << "the page field has no pop-up button";
        // A new document's fields show its page and scale at once.
        EXPECT_EQ(sys::GetWindowText(Field()), "1");
        const std::string percent = sys::GetWindowText(GetViewPercentField(GetActiveDocumentWindow()));
        const long shown = (static_cast<long>(GetDisplayScale(CurrentDocument)) * 100) >> 16;
        EXPECT_EQ(percent, std::to_string(shown) + "%");
        // The button stands square at the field's right end.
        const sys::Rect field = sys::GetClientRect(Field());
        const sys::Rect button = sys::GetWindowRect(IconsButton());
        EXPECT_EQ(sys::ClientToScreen(Field(), sys::Point{field.right, 0}).x, button.right);
        EXPECT_NEAR(button.Width(), button.Height(), 3);
    });
    // While the button is held the icon of the page shown is chosen.
    steps.push_back([] { Press(Centre(sys::GetWindowRect(IconsButton())), true); });
    steps.push_back([] {
        const sys::WindowHandle popup = Popup();
        ASSERT_NE(popup, 0u) << "the button opened no pop-up";
        const sys::WindowHandle list = IconList();
        ASSERT_NE(list, 0u);
        EXPECT_EQ(sys::SendWindowMessage(list, sys::kListGetCount, 0, 0), gMasters + 4);
        EXPECT_EQ(CountPageIcons(), gMasters + 4);
        EXPECT_EQ(sys::SendWindowMessage(list, sys::kListGetCurSel, 0, 0), gMasters) << "page 1's icon";
        // Above the field, from its left edge, one icon width per icon.
        const sys::Rect r = sys::GetWindowRect(popup), field = sys::GetWindowRect(Field());
        EXPECT_EQ(r.left, field.left);
        EXPECT_EQ(r.bottom, field.top);
        EXPECT_EQ(sys::GetClientRect(list).Width(), kPageIconWidth * (gMasters + 4));
        // A facing master, then page 1 right of the spine, page 2 left of it, and so on.
        EXPECT_EQ(PageIconBitmap(0), kBitmapFacingMaster);
        const std::int16_t sides[] = {kBitmapFacingRightPage, kBitmapFacingLeftPage, kBitmapFacingRightPage,
                                      kBitmapFacingLeftPage};
        for (std::int32_t page = 0; page < 4; ++page) EXPECT_EQ(PageIconBitmap(gMasters + page), sides[page]) << page + 1;
    });
    steps.push_back([] { Press(Centre(sys::GetWindowRect(IconsButton())), false); });
    ClickIcon(steps, 4, true);
    steps.push_back([] {
        EXPECT_EQ(Popup(), 0u);
        EXPECT_EQ(CurrentDocument->masterView, 0);
        EXPECT_EQ(GetCurrentPageIndex(), 4);
        EXPECT_EQ(sys::GetWindowText(Field()), "4");
        EXPECT_EQ(sys::GetFocusWindow(), GetActiveDocumentWindow());
    });
    ClickButton(steps);
    ClickIcon(steps, 0, false);
    steps.push_back([] {
        EXPECT_EQ(Popup(), 0u);
        EXPECT_EQ(CurrentDocument->masterView, 1);
        EXPECT_EQ(CurrentDocument->shownMasterPage, 3);
        EXPECT_EQ(sys::GetWindowText(Field()), GetMasterPageName(3));
    });
    // In master view the shown master's icon is the one chosen while held.
    steps.push_back([] { Press(Centre(sys::GetWindowRect(IconsButton())), true); });
    steps.push_back([] {
        ASSERT_NE(IconList(), 0u);
        EXPECT_EQ(sys::SendWindowMessage(IconList(), sys::kListGetCurSel, 0, 0), 0);
    });
    steps.push_back([] { Press(Centre(sys::GetWindowRect(IconsButton())), false); });
    // A click on the document closes the pop-up, chooses nothing and is not passed on.
    static sys::Point inside{};
    static sys::WindowProcedure documentProcedure = nullptr;
    static int documentPresses = 0;
    steps.push_back([] {
        ASSERT_NE(Popup(), 0u);
        const sys::WindowHandle window = GetActiveDocumentWindow();
        const sys::Rect w = sys::GetWindowRect(window);
        inside = sys::Point{(w.left + w.right) / 2, w.top + 80};
        ASSERT_EQ(sys::WindowFromPoint(inside), window);
        // The document window counts the presses it is handed.
        documentPresses = 0;
        documentProcedure = reinterpret_cast<sys::WindowProcedure>(sys::GetWindowLongValue(window, sys::kLongProcedure));
        sys::SetWindowLongValue(window, sys::kLongProcedure,
                                reinterpret_cast<std::int64_t>(+[](sys::WindowHandle w, std::uint32_t m, sys::WParam wp,
                                                                   sys::LParam lp) -> sys::LResult {
                                    if (m == sys::kMessageLeftButtonDown) ++documentPresses;
                                    return sys::CallWindowProcedure(documentProcedure, w, m, wp, lp);
                                }));
        Press(inside, true);
    });
    steps.push_back([] {
        EXPECT_EQ(Popup(), 0u);
        EXPECT_EQ(CurrentDocument->masterView, 1);
        EXPECT_EQ(sys::GetFocusWindow(), Field()) << "no choice: the page field keeps the focus";
        EXPECT_EQ(documentPresses, 0) << "the press that closed the pop-up reached the document";
        sys::SetWindowLongValue(GetActiveDocumentWindow(), sys::kLongProcedure,
                                reinterpret_cast<std::int64_t>(documentProcedure));
        Press(inside, false);
    });
    // Leaving master view by an icon shows the page.
    ClickButton(steps);
    ClickIcon(steps, 2, true);
    steps.push_back([] {
        EXPECT_EQ(CurrentDocument->masterView, 0);
        EXPECT_EQ(GetCurrentPageIndex(), 2);
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// Single-sided masters and their pages have icons of their own; the
// button let go over an icon chooses nothing; a second click on the button
// while the pop-up is open closes it, and so does another window becoming
// active.
TEST_F(PageIconsTest, SingleSidedIconsAndTheButtonClosesAnOpenPopUp) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        ASSERT_TRUE(InsertPages(1, 1, 0, nullptr));
        gMasters = CurrentDocument->settings.masterSpreadCount - 2;
        EXPECT_EQ(PageIconBitmap(0), kBitmapSingleMaster);
        EXPECT_EQ(PageIconBitmap(gMasters), kBitmapSinglePage);
        EXPECT_EQ(PageIconBitmap(gMasters + 1), kBitmapSinglePage);
    });
    // The button held and let go over an icon chooses nothing: only a click on it does.
    steps.push_back([] { Press(Centre(sys::GetWindowRect(IconsButton())), true); });
    steps.push_back([] {
        ASSERT_NE(IconList(), 0u);
        Press(IconPoint(gMasters + 1), false);
    });
    steps.push_back([] {
        EXPECT_NE(Popup(), 0u);
        EXPECT_EQ(GetCurrentPageIndex(), 1);
    });
    ClickIcon(steps, 2, true);
    steps.push_back([] {
        EXPECT_EQ(Popup(), 0u);
        EXPECT_EQ(GetCurrentPageIndex(), 2);
    });
    ClickButton(steps);
    steps.push_back([] { ASSERT_NE(Popup(), 0u); });
    ClickButton(steps);
    steps.push_back([] {
        EXPECT_EQ(Popup(), 0u);
        EXPECT_EQ(GetCurrentPageIndex(), 2);
    });
    // Another window made active closes it too, choosing nothing.
    ClickButton(steps);
    steps.push_back([] {
        ASSERT_NE(Popup(), 0u);
        sys::SetActiveWindow(GetFrameWindow());
    });
    steps.push_back([] {
        EXPECT_EQ(Popup(), 0u);
        EXPECT_EQ(GetCurrentPageIndex(), 2);
        EXPECT_EQ(CurrentDocument->masterView, 0);
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// With more icons than the window is wide the pop-up takes whole icons up
// to the window's right edge, scrolls, and starts at the page shown.
TEST_F(PageIconsTest, ManyPagesScrollAndTheShownPageComesFirst) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        ASSERT_TRUE(InsertPages(1, 79, 0, nullptr));
        gMasters = CurrentDocument->settings.masterSpreadCount - 2;
        ASSERT_TRUE(ScrollToPage(-20));
        PageFieldUpdate(0);
        ASSERT_EQ(sys::GetWindowText(Field()), "20");
    });
    steps.push_back([] { Press(Centre(sys::GetWindowRect(IconsButton())), true); });
    steps.push_back([] {
        const sys::WindowHandle popup = Popup(), list = IconList();
        ASSERT_NE(list, 0u);
        const sys::Rect r = sys::GetWindowRect(popup), field = sys::GetWindowRect(Field());
        const int room = sys::GetWindowRect(GetActiveDocumentWindow()).right - field.left;
        const int across = room / kPageIconWidth;
        ASSERT_LT(across, gMasters + 80) << "the window is wide enough for every icon";
        EXPECT_EQ(r.Width(), across * kPageIconWidth);
        EXPECT_EQ(r.Height(), kPageIconHeight + sys::GetSystemMetric(sys::kMetricHScrollHeight));
        EXPECT_EQ(r.bottom, field.top);
        EXPECT_TRUE(sys::GetWindowLongValue(list, sys::kLongStyle) & sys::kStyleHScroll);
        const std::int32_t shown = gMasters + 19;
        EXPECT_EQ(sys::SendWindowMessage(list, sys::kListGetCurSel, 0, 0), shown);
        EXPECT_EQ(sys::SendWindowMessage(list, sys::kListGetTopIndex, 0, 0),
                  std::min(shown, gMasters + 80 - across));
    });
    steps.push_back([] { Press(Centre(sys::GetWindowRect(IconsButton())), false); });
    ClickIcon(steps, 25, true);  // visible without scrolling when page 20 comes first
    steps.push_back([] {
        EXPECT_EQ(GetCurrentPageIndex(), 25);
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// The program asked to quit while the pop-up is open still quits.
TEST_F(PageIconsTest, AQuitWhileThePopUpIsOpenEndsTheProgram) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    ClickButton(steps);
    static bool ranAfterQuit = false;
    ranAfterQuit = false;
    steps.push_back([] {
        ASSERT_NE(Popup(), 0u);
        CurrentDocument->changeFlags = 0;
        sys::PostQuitMessage(0);
    });
    steps.push_back([] { ranAfterQuit = true; });
    RunScript(std::move(steps));
    EXPECT_FALSE(ranAfterQuit) << "the quit message was lost in the pop-up's loop";
}

}  // namespace
}  // namespace e2e
