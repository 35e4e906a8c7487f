// The menu bar and standard scroll bars are drawn and opened through the
// hooks of the code that owns them.
#include "window_test_support.h"

#include "system/menu/menu.h"
#include "system/menu/menu_tracking.h"

using namespace sys;

namespace {

struct HookCall {
    std::string what;
    WindowHandle window;
    int how;
    uint32_t key;
    Rect rect;
};

std::vector<HookCall>& Calls() {
    static std::vector<HookCall> calls;
    return calls;
}

void InstallRecordingHooks() {
    NonClientHooks hooks;
    hooks.paintMenuBar = [](WindowHandle w, const Rect& bar) { Calls().push_back({"paint menu", w, 0, 0, bar}); };
    hooks.trackMenuBar = [](WindowHandle w, int how, Point, uint32_t key) {
        Calls().push_back({"track menu", w, how, key, {}});
    };
    hooks.paintScrollBar = [](WindowHandle w, bool vertical, const Rect& bar) {
        Calls().push_back({vertical ? "paint vertical" : "paint horizontal", w, 0, 0, bar});
    };
    hooks.clickScrollBar = [](WindowHandle w, bool vertical, Point) {
        Calls().push_back({vertical ? "click vertical" : "click horizontal", w, 0, 0, {}});
    };
    hooks.paintCaption = [](WindowHandle w, const Rect& caption, bool) {
        Calls().push_back({"paint caption " + GetWindowText(w), w, 0, 0, caption});
    };
    SetNonClientHooks(hooks);
}

class NonClientHooksTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        Calls().clear();
        InstallRecordingHooks();
    }
    void TearDown() override {
        SetNonClientHooks(NonClientHooks{});
        WindowTest::TearDown();
    }
    std::vector<std::string> Seen() {
        std::vector<std::string> out;
        for (const auto& c : Calls()) out.push_back(c.what + (c.what == "track menu" ? " " + std::to_string(c.how) + ":" + std::to_string(c.key) : ""));
        return out;
    }
};

TEST_F(NonClientHooksTest, MenuBarAndScrollBarsArePaintedByTheirOwners) {
    WindowHandle top = MakeTop();
    ASSERT_TRUE(SetWindowMenu(top, 1));
    WindowHandle doc = CreateWindowWithClass(0, "Recorder", "doc",
                                             kStyleChild | kStyleVisible | kStyleVScroll | kStyleHScroll, 10, 10, 120, 90,
                                             top, 1, 0, nullptr);
    ASSERT_NE(doc, 0u);
    Pump();
    bool menu = false, vertical = false, horizontal = false;
    for (const auto& c : Calls()) {
        if (c.what == "paint menu" && c.window == top) {
            menu = true;
            EXPECT_EQ(c.rect.top, 0);
            EXPECT_EQ(c.rect.Height(), GetSystemMetric(kMetricMenuHeight));
            EXPECT_EQ(c.rect.Width(), GetWindowRect(top).Width());
        }
        if (c.what == "paint vertical" && c.window == doc) vertical = true;
        if (c.what == "paint horizontal" && c.window == doc) horizontal = true;
    }
    EXPECT_TRUE(menu);
    EXPECT_TRUE(vertical);
    EXPECT_TRUE(horizontal);
}

// A dialog that draws its own frame and caption (one over another window)
// shows a title given after it opened.
TEST_F(NonClientHooksTest, ARetitledDialogRedrawsItsOwnCaption) {
    WindowHandle dialog = CreateWindowWithClass(kExStyleDialogModalFrame, "Recorder", "Before",
                                                kStylePopup | kStyleCaption | kStyleVisible, 40, 40, 200, 120, 0, 0, 0,
                                                nullptr);
    ASSERT_NE(dialog, 0u);
    Pump();
    Calls().clear();
    ASSERT_TRUE(SetWindowText(dialog, "After"));
    Pump();
    EXPECT_EQ(Seen(), std::vector<std::string>{"paint caption After"});
}

// A floating tool window with a caption of its own and a menu bar: the bar
// stands below the caption, which stays there to be dragged by.
TEST_F(NonClientHooksTest, AToolWindowsMenuBarStandsBelowItsCaption) {
    WindowHandle frame = MakeTop("frame");
    WindowHandle palette = CreateWindowWithClass(kExStyleToolWindow, "Recorder", "palette",
                                                 kStylePopup | kStyleCaption | kStyleVisible, 0, 0, 120, 120, frame, 0, 0,
                                                 nullptr);
    ASSERT_TRUE(SetWindowMenu(palette, 1));
    const int top = GetMenuBarTop(palette);
    EXPECT_GT(top, 0);
    EXPECT_EQ(GetMenuBarTop(frame), 0) << "a window without a caption of its own";
    Calls().clear();
    InvalidateWindowRect(palette, nullptr, true);
    Pump();
    bool painted = false;
    for (const auto& c : Calls())
        if (c.what == "paint menu" && c.window == palette) {
            painted = true;
            EXPECT_EQ(c.rect.top, top);
        }
    EXPECT_TRUE(painted);
    const Rect r = GetWindowRect(palette);
    const Point origin = ClientToScreen(palette, {0, 0});
    EXPECT_EQ(origin.y - r.top, top + GetSystemMetric(kMetricMenuHeight)) << "the client area starts below the bar";
    auto hit = [&](int y) {
        return SendWindowMessage(palette, kMessageNcHitTest, 0, PackPoint(r.left + 40, r.top + y));
    };
    EXPECT_EQ(hit(top / 2), kHitCaption);
    EXPECT_EQ(hit(top + 3), kHitMenu);
}

// The system menu follows the window's boxes; only top-level windows with
// a system menu have one.
TEST_F(NonClientHooksTest, TheSystemMenuHoldsTheCommandsTheWindowsBoxesAllow) {
    WindowHandle frame = MakeTop("frame");
    WindowHandle palette = CreateWindowWithClass(kExStyleToolWindow, "Recorder", "palette",
                                                 kStylePopup | kStyleCaption | kStyleSysMenu | kStyleMaximizeBox | kStyleVisible,
                                                 0, 0, 120, 120, frame, 0, 0, nullptr);
    const MenuHandle menu = GetSystemMenu(palette);
    ASSERT_NE(menu, 0u);
    EXPECT_EQ(GetSystemMenu(palette), menu) << "one menu per window";
    std::vector<int32_t> ids;
    for (int i = 0; i < GetMenuItemCount(menu); i++) ids.push_back(GetMenuItemId(menu, i));
    EXPECT_EQ(ids, (std::vector<int32_t>{static_cast<int32_t>(kSysCommandRestore), static_cast<int32_t>(kSysCommandMaximize),
                                         0, static_cast<int32_t>(kSysCommandClose)}));
    WindowHandle plain = CreateWindowWithClass(kExStyleToolWindow, "Recorder", "plain", kStylePopup | kStyleCaption | kStyleVisible,
                                               0, 0, 50, 50, frame, 0, 0, nullptr);
    EXPECT_EQ(GetSystemMenu(plain), 0u);
}

TEST_F(NonClientHooksTest, ClicksAndKeysOpenTheMenuBar) {
    WindowHandle top = MakeTop();
    ASSERT_TRUE(SetWindowMenu(top, 1));
    Pump();
    Rect r = GetWindowRect(top);
    Point onMenu{r.left + 10, r.top + 3};
    ASSERT_EQ(SendWindowMessage(top, kMessageNcHitTest, 0, PackPoint(onMenu.x, onMenu.y)), kHitMenu);

    struct Case {
        const char* what;
        std::vector<std::pair<uint8_t, bool>> keys;  // key, down
        bool click;
        std::vector<std::string> expect;
    } cases[] = {
        {"click on the bar", {}, true, {"track menu 0:0"}},
        {"F10", {{kKeyF10, true}, {kKeyF10, false}}, false, {"track menu 1:0"}},
        {"Alt alone", {{kKeyMenu, true}, {kKeyMenu, false}}, false, {"track menu 1:0"}},
        // A keyboard reports which Alt key it was.
        {"left Alt alone", {{kKeyLeftMenu, true}, {kKeyLeftMenu, false}}, false, {"track menu 1:0"}},
        {"right Alt and a mnemonic", {{kKeyRightMenu, true}, {'F', true}, {'F', false}, {kKeyRightMenu, false}}, false,
         {"track menu 1:102"}},
        {"Alt and a mnemonic", {{kKeyMenu, true}, {'F', true}, {'F', false}, {kKeyMenu, false}}, false,
         {"track menu 1:102"}},
        {"Alt with a click between is not alone", {{kKeyMenu, true}, {'X', true}, {'X', false}, {kKeyMenu, false}},
         false, {"track menu 1:120"}},
    };
    for (const auto& c : cases) {
        Calls().clear();
        if (c.click) {
            InjectMouseButton(MouseButton::kLeft, true, onMenu);
            InjectMouseButton(MouseButton::kLeft, false, onMenu);
        }
        for (auto [key, down] : c.keys) InjectKey(key, down);
        Pump();
        EXPECT_EQ(Seen(), c.expect) << c.what;
    }
}

// Alt held for a click (as tools use Alt-click) does not open the menu bar
// when it is released.
TEST_F(NonClientHooksTest, AnAltClickLeavesTheMenuBarClosed) {
    WindowHandle top = MakeTop();
    ASSERT_TRUE(SetWindowMenu(top, 1));
    Pump();
    Rect r = GetWindowRect(top);
    Point inside{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ASSERT_EQ(SendWindowMessage(top, kMessageNcHitTest, 0, PackPoint(inside.x, inside.y)), kHitClient);
    Calls().clear();
    InjectKey(kKeyMenu, true);
    InjectMouseButton(MouseButton::kLeft, true, inside);
    InjectMouseButton(MouseButton::kLeft, false, inside);
    InjectKey(kKeyMenu, false);
    Pump();
    EXPECT_EQ(Seen(), std::vector<std::string>{});
    // Alt alone afterwards still opens it.
    InjectKey(kKeyMenu, true);
    InjectKey(kKeyMenu, false);
    Pump();
    EXPECT_EQ(Seen(), std::vector<std::string>{"track menu 1:0"});
}

TEST_F(NonClientHooksTest, ScrollBarClicksReachTheirOwner) {
    WindowHandle top = MakeTop();
    WindowHandle doc = CreateWindowWithClass(0, "Recorder", "doc", kStyleChild | kStyleVisible | kStyleVScroll, 10, 10,
                                             120, 90, top, 1, 0, nullptr);
    Pump();
    Calls().clear();
    Rect r = GetWindowRect(doc);
    Point onBar{r.right - 3, r.top + 40};
    ASSERT_EQ(SendWindowMessage(doc, kMessageNcHitTest, 0, PackPoint(onBar.x, onBar.y)), kHitVScroll);
    InjectMouseButton(MouseButton::kLeft, true, onBar);
    InjectMouseButton(MouseButton::kLeft, false, onBar);
    Pump();
    bool clicked = false;
    for (const auto& c : Calls()) clicked |= c.what == "click vertical" && c.window == doc;
    EXPECT_TRUE(clicked);
}

}  // namespace
