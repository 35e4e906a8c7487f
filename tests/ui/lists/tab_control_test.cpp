#include <string>
#include <vector>

#include "tests/ui/lists/framework_fixture.h"
#include "system/controls/control_messages.h"
#include "ui/tab_control.h"

namespace {

constexpr std::int32_t kTabs = 31;

struct PageLog {
    std::vector<std::pair<int, std::uint32_t>> events;  // page, event
    std::int32_t validateAnswer[2] = {0, 0};
    std::int32_t eventAnswer[2] = {0, 0};
};
PageLog gPages;

template <int N>
void PageCallback(DialogEventRecord* e) {
    if (e->event == kEventTemplateQuery) {
        reinterpret_cast<TemplateQueryAnswer*>(e->data1)->templateId = static_cast<std::int16_t>(9102 + N);
        e->result = kEventHandled;
        return;
    }
    gPages.events.push_back({N, e->event});
    if (e->event == kEventValidate) e->result = gPages.validateAnswer[N];
    if (e->event == 0x28000003 || e->event == kEventAccept) e->result = gPages.eventAnswer[N];
}

std::vector<std::pair<int, std::uint32_t>> Seen(std::uint32_t event) {
    std::vector<std::pair<int, std::uint32_t>> seen;
    for (const auto& e : gPages.events)
        if (e.second == event) seen.push_back(e);
    return seen;
}

class TabControlTest : public ListsFrameworkTest {
protected:
    void SetUp() override {
        ListsFrameworkTest::SetUp();
        gPages = PageLog{};
        id_ = Open();
        ASSERT_EQ(PushCurrentWindow(id_), 0u);
        ASSERT_EQ(CreateTabControl(kTabs, 0), 0u);
        ASSERT_EQ(AddTabPage(kTabs, PageCallback<1>, kPositionLast, 9103, 0), 0u);
        ASSERT_EQ(AddTabPage(kTabs, PageCallback<0>, kPositionFirst, 9102, 0), 0u);
    }
    void TearDown() override {
        PopCurrentWindow();
        ListsFrameworkTest::TearDown();
    }
    std::uint32_t id_ = 0;
};

TEST_F(TabControlTest, PagesAreCreatedOnFirstSelection) {
    std::int32_t count = 0;
    GetTabPageCount(kTabs, &count);
    EXPECT_EQ(count, 2);
    char title[32];
    GetTabPageTitle(kTabs, 0, title, sizeof title);
    EXPECT_STREQ(title, "First Page");
    std::uint32_t window = 99;
    GetTabPageWindow(kTabs, 1, &window);
    EXPECT_EQ(window, 0u);

    ASSERT_EQ(SelectTabPage(kTabs, 1), 0u);
    GetTabPageWindow(kTabs, 1, &window);
    EXPECT_NE(window, 0u);
    std::uint32_t parent = 0;
    GetParentWindowId(window, &parent);
    EXPECT_EQ(parent, id_);
    EXPECT_EQ(Seen(22), (std::vector<std::pair<int, std::uint32_t>>{{1, 22}}));
    GetTabPageWindow(kTabs, 0, &window);
    EXPECT_EQ(window, 0u) << "the other page waits";

    ASSERT_EQ(SelectTabPage(kTabs, 0), 0u);
    ASSERT_EQ(SelectTabPage(kTabs, 1), 0u);
    EXPECT_EQ(Seen(22).size(), 3u);
    EXPECT_EQ(Seen(23).size(), 2u);
    EXPECT_EQ(Seen(kEventTemplateQuery).size(), 0u);
    std::int32_t page = -1;
    GetCurrentTabPage(kTabs, &page, &window);
    EXPECT_EQ(page, 1);
}

TEST_F(TabControlTest, ARefusingPageKeepsTheSelection) {
    ASSERT_EQ(SelectTabPage(kTabs, 0), 0u);
    gPages.validateAnswer[0] = kEventRefused;
    ASSERT_EQ(SelectTabPage(kTabs, 1), 0u);
    std::int32_t page = -1;
    GetCurrentTabPage(kTabs, &page, nullptr);
    EXPECT_EQ(page, 0);
    std::uint32_t window = 0;
    GetTabPageWindow(kTabs, 1, &window);
    EXPECT_EQ(window, 0u);
    gPages.validateAnswer[0] = 0;
    ASSERT_EQ(SelectTabPage(kTabs, 1), 0u);
    GetCurrentTabPage(kTabs, &page, nullptr);
    EXPECT_EQ(page, 1);
    EXPECT_EQ(SelectTabPage(kTabs, 2), kFrameworkIndexOutOfRange);
}

TEST_F(TabControlTest, EventsToPagesStopAtTheFirstRefusal) {
    SelectTabPage(kTabs, 0);
    SelectTabPage(kTabs, 1);
    gPages.events.clear();
    gPages.eventAnswer[0] = kEventRefused;
    std::int32_t answer = 0;
    ASSERT_EQ(SendEventToTabPages(kTabs, 0, 0x28000003, -1, 0, 0, &answer), 0u);
    EXPECT_EQ(answer, kEventRefused);
    EXPECT_EQ(Seen(0x28000003), (std::vector<std::pair<int, std::uint32_t>>{{0, 0x28000003}}));
    gPages.eventAnswer[0] = 0;
    SendEventToTabPages(kTabs, 0, 0x28000003, -1, 0, 0, &answer);
    EXPECT_EQ(Seen(0x28000003).size(), 3u);
}

TEST_F(TabControlTest, CreatedPagesAcceptInPageOrder) {
    SelectTabPage(kTabs, 1);
    SelectTabPage(kTabs, 0);
    gPages.events.clear();
    EXPECT_TRUE(ValidateTabPagesOf(id_));
    EXPECT_EQ(Seen(kEventValidate), (std::vector<std::pair<int, std::uint32_t>>{{0, kEventValidate}}))
        << "only the current page is validated";
    EXPECT_TRUE(HandOverToTabPages(id_, kEventAccept));
    EXPECT_EQ(Seen(kEventAccept), (std::vector<std::pair<int, std::uint32_t>>{{0, kEventAccept}, {1, kEventAccept}}));
    gPages.eventAnswer[0] = kEventRefused;
    gPages.events.clear();
    EXPECT_FALSE(HandOverToTabPages(id_, kEventAccept));
    EXPECT_EQ(Seen(kEventAccept).size(), 1u);
}

TEST_F(TabControlTest, StepsWrapAround) {
    SelectTabPage(kTabs, 1);
    EXPECT_TRUE(StepTabPage(id_, true));
    std::int32_t page = -1;
    GetCurrentTabPage(kTabs, &page, nullptr);
    EXPECT_EQ(page, 0);
    EXPECT_TRUE(StepTabPage(id_, false));
    GetCurrentTabPage(kTabs, &page, nullptr);
    EXPECT_EQ(page, 1);
}

TEST_F(TabControlTest, OkValidatesAndAppliesThePagesBeforeTheDialog) {
    SelectTabPage(kTabs, 1);
    SelectTabPage(kTabs, 0);
    Lists().answer = [](DialogEventRecord* e) {
        if (e->event == kEventAccept) gPages.events.push_back({-1, e->event});
        return -1;
    };
    // A page that refuses its accept keeps the dialog open, and the dialog never hears it.
    gPages.events.clear();
    gPages.eventAnswer[0] = kEventRefused;
    bool closed = true;
    ASSERT_EQ(CloseCurrentDialog(kCloseAccept, 0, &closed), 0u);
    EXPECT_FALSE(closed);
    EXPECT_EQ(Seen(kEventAccept), (std::vector<std::pair<int, std::uint32_t>>{{0, kEventAccept}}));
    // A page whose fields are refused stops OK before anything applies.
    gPages.events.clear();
    gPages.eventAnswer[0] = 0;
    gPages.validateAnswer[0] = kEventRefused;
    ASSERT_EQ(CloseCurrentDialog(kCloseAccept, 0, &closed), 0u);
    EXPECT_FALSE(closed);
    EXPECT_TRUE(Seen(kEventAccept).empty());
    // Otherwise the pages apply in order, then the dialog, and it closes.
    gPages.events.clear();
    gPages.validateAnswer[0] = 0;
    ASSERT_EQ(CloseCurrentDialog(kCloseAccept, 0, &closed), 0u);
    EXPECT_TRUE(closed);
    EXPECT_EQ(Seen(kEventAccept),
              (std::vector<std::pair<int, std::uint32_t>>{{0, kEventAccept}, {1, kEventAccept}, {-1, kEventAccept}}));
}

TEST_F(TabControlTest, ControlTabCommandsStepThePages) {
    SelectTabPage(kTabs, 0);
    const sys::WindowHandle window = GetFrameworkSystemWindow(id_);
    ASSERT_NE(window, 0u);
    sys::SendWindowMessage(window, sys::kMessageCommand, kCommandNextTabPage, 0);
    std::int32_t page = -1;
    GetCurrentTabPage(kTabs, &page, nullptr);
    EXPECT_EQ(page, 1);
    sys::SendWindowMessage(window, sys::kMessageCommand, kCommandPreviousTabPage, 0);
    GetCurrentTabPage(kTabs, &page, nullptr);
    EXPECT_EQ(page, 0);
}


// The user's side: the item becomes a row of tabs named by the pages'
// templates; a click asks the page shown, then shows the chosen one below
// the tabs; Control+Tab in a control of a page steps the pages.
TEST_F(TabControlTest, TheRowOfTabsSwitchesPagesOnAClick) {
    const sys::WindowHandle dialog = GetFrameworkSystemWindow(id_);
    const sys::WindowHandle strip = sys::GetDialogItem(dialog, kTabs);
    ASSERT_EQ(sys::GetWindowClassName(strip), sys::kTabControlClass);
    ASSERT_EQ(sys::SendWindowMessage(strip, sys::kTabGetItemCount, 0, 0), 2);
    char title[32] = "";
    sys::TabItemRecord tab;
    tab.mask = sys::kTabItemText;
    tab.text = title;
    tab.textMax = sizeof title;
    sys::SendWindowMessage(strip, sys::kTabGetItem, 1, reinterpret_cast<sys::LParam>(&tab));
    EXPECT_STREQ(title, "Second Page");
    ASSERT_EQ(SelectTabPage(kTabs, 0), 0u);
    EXPECT_EQ(sys::SendWindowMessage(strip, sys::kTabGetCurSel, 0, 0), 0);

    auto click = [&](int index) {
        sys::Rect r;
        ASSERT_TRUE(sys::SendWindowMessage(strip, sys::kTabGetItemRect, static_cast<sys::WParam>(index),
                                           reinterpret_cast<sys::LParam>(&r)));
        const auto x = static_cast<std::uint32_t>((r.left + r.right) / 2), y = static_cast<std::uint32_t>((r.top + r.bottom) / 2);
        sys::SendWindowMessage(strip, sys::kMessageLeftButtonDown, 0, static_cast<sys::LParam>(sys::MakeLong(x, y)));
    };
    auto current = [&] {
        std::int32_t page = -1;
        GetCurrentTabPage(kTabs, &page, nullptr);
        return page;
    };
    // A page that refuses to let go keeps its tab.
    gPages.validateAnswer[0] = kEventRefused;
    click(1);
    EXPECT_EQ(current(), 0);
    EXPECT_EQ(sys::SendWindowMessage(strip, sys::kTabGetCurSel, 0, 0), 0);
    gPages.validateAnswer[0] = 0;
    gPages.events.clear();
    click(1);
    EXPECT_EQ(current(), 1);
    EXPECT_EQ(sys::SendWindowMessage(strip, sys::kTabGetCurSel, 0, 0), 1);
    EXPECT_EQ(Seen(kEventValidate).size(), 1u) << "the page left is asked once";
    std::uint32_t pages[2] = {0, 0};
    GetTabPageWindow(kTabs, 0, &pages[0]);
    GetTabPageWindow(kTabs, 1, &pages[1]);
    const sys::WindowHandle first = GetFrameworkSystemWindow(pages[0]), second = GetFrameworkSystemWindow(pages[1]);
    EXPECT_FALSE(sys::IsWindowVisible(first));
    EXPECT_TRUE(sys::IsWindowVisible(second));
    sys::Rect tabRect;
    sys::SendWindowMessage(strip, sys::kTabGetItemRect, 1, reinterpret_cast<sys::LParam>(&tabRect));
    const sys::Rect pane = sys::GetWindowRect(second), whole = sys::GetWindowRect(strip);
    EXPECT_GE(pane.top, whole.top + tabRect.bottom) << "the page leaves the tabs in sight";
    EXPECT_LE(pane.bottom, whole.bottom);
    EXPECT_EQ(sys::ChildWindowFromPoint(dialog, sys::ScreenToClient(dialog, {pane.left + 2, pane.top + 2})), second);

    // Control+Tab typed in the page's field steps the dialog's pages, and the focus follows.
    const sys::WindowHandle field = sys::GetDialogItem(second, 41);
    sys::SetFocusWindow(field);
    sys::SendWindowMessage(second, sys::kMessageCommand, kCommandNextTabPage, 0);
    EXPECT_EQ(current(), 0);
    EXPECT_EQ(sys::SendWindowMessage(strip, sys::kTabGetCurSel, 0, 0), 0);
    EXPECT_EQ(sys::GetFocusWindow(), sys::GetDialogItem(first, 40));
}

// Control+Shift+Z typed in a page's field: a page that does not take it
// leaves it to the dialog around it, which keeps the undo toggle.
TEST_F(TabControlTest, RevertTypedInAPageReachesTheDialog) {
    ASSERT_EQ(SelectTabPage(kTabs, 1), 0u);
    std::uint32_t page = 0;
    GetTabPageWindow(kTabs, 1, &page);
    const sys::WindowHandle field = sys::GetDialogItem(GetFrameworkSystemWindow(page), 41);
    ASSERT_NE(field, 0u);
    sys::SetFocusWindow(field);
    gPages.events.clear();
    Lists().events.clear();
    sys::InjectKeyStroke('Z', 3);  // Control+Shift+Z
    Pump();
    EXPECT_EQ(Seen(kEventRevert).size(), 1u) << "the page is asked first";
    std::size_t dialogReverts = 0;
    for (const ListsEvent& e : Lists().events) dialogReverts += e.event == kEventRevert;
    EXPECT_EQ(dialogReverts, 1u);
}

TEST_F(TabControlTest, PagesEndWithTheirDialog) {
    SelectTabPage(kTabs, 0);
    SelectTabPage(kTabs, 1);
    std::uint32_t pages[2] = {0, 0};
    GetTabPageWindow(kTabs, 0, &pages[0]);
    GetTabPageWindow(kTabs, 1, &pages[1]);
    gPages.events.clear();
    bool closed = false;
    ASSERT_EQ(CloseCurrentDialog(kCloseAtOnce, 0, &closed), 0u);
    ASSERT_TRUE(closed);
    for (std::uint32_t page : pages) {
        std::int32_t exists = 0;
        WindowExists(page, &exists);
        EXPECT_EQ(exists, -1);
        EXPECT_EQ(SendDialogEvent(page, kEventUpdate, -1, 1, 0, nullptr), kFrameworkNoWindow)
            << "no record is left behind";
    }
    EXPECT_EQ(Seen(kEventWindowEnds).size(), 2u) << "each page hears its end";
    EXPECT_TRUE(Seen(kEventUpdate).empty());
}

TEST_F(TabControlTest, DestroyingTheDialogDestroysItsPages) {
    SelectTabPage(kTabs, 0);
    std::uint32_t page = 0;
    GetTabPageWindow(kTabs, 0, &page);
    ASSERT_NE(page, 0u);
    ASSERT_EQ(DestroyFrameworkWindow(id_), 0u);
    EXPECT_EQ(GetLastFrameworkError().code, 0u);
    gPages.events.clear();
    EXPECT_EQ(SendDialogEvent(page, kEventUpdate, -1, 1, 0, nullptr), kFrameworkNoWindow);
    EXPECT_TRUE(gPages.events.empty());
}

}  // namespace

// A container without tabs keeps its item, lays the pages over all of it and
// leaves switching to the dialog (Control+Tab does not step it).
TEST_F(TabControlTest, HiddenTabsLayThePagesOverTheItem) {
    PopCurrentWindow();
    const std::uint32_t dialogId = Open();
    ASSERT_EQ(PushCurrentWindow(dialogId), 0u);
    ASSERT_EQ(CreateTabControl(kTabs, kTabsHidden), 0u);
    ASSERT_EQ(AddTabPage(kTabs, PageCallback<0>, kPositionLast, 9102, 0), 0u);
    ASSERT_EQ(AddTabPage(kTabs, PageCallback<1>, kPositionLast, 9103, 0), 0u);
    const sys::WindowHandle dialog = GetFrameworkSystemWindow(dialogId);
    const sys::WindowHandle item = sys::GetDialogItem(dialog, kTabs);
    ASSERT_NE(item, 0);
    EXPECT_NE(sys::GetWindowClassName(item), sys::kTabControlClass);
    ASSERT_EQ(SelectTabPage(kTabs, 1), 0u);
    std::uint32_t page = 0;
    GetTabPageWindow(kTabs, 1, &page);
    const sys::Rect pane = sys::GetWindowRect(GetFrameworkSystemWindow(page)), whole = sys::GetWindowRect(item);
    EXPECT_EQ(pane.top, whole.top);
    EXPECT_EQ(pane.left, whole.left);
    EXPECT_FALSE(StepTabPage(dialogId, true));
    std::int32_t current = -1;
    GetCurrentTabPage(kTabs, &current, nullptr);
    EXPECT_EQ(current, 1);
    PopCurrentWindow();
    PushCurrentWindow(id_);
}
