// Menus on the headless display: pop-ups driven by keys and clicks,
// owner-drawn entries, the menu bar, and accelerators reaching the window.
#include <gtest/gtest.h>

#include <cstdlib>

#include "system/controls/control_messages.h"
#include "system/controls/controls.h"
#include "system/display/display.h"
#include "system/display/surface.h"
#include "system/draw/draw.h"
#include "system/menu/menu_tracking.h"
#include "system/module/module.h"
#include "system/window/input.h"
#include "system/window/window.h"

using namespace sys;

namespace {

struct Heard {
    std::vector<uint32_t> messages;
    std::vector<uint32_t> commands;  // wParam of kMessageCommand
    std::vector<uint32_t> help;      // menu entries F1 asked about
    std::vector<uint32_t> measured;  // item ids
    std::vector<std::pair<uint32_t, uint32_t>> drawn;  // item id, state
    std::vector<uint64_t> drawnData;
    bool enableOnInit = false;
    std::string screenshot;  // saves the open menu at the first idle, then ends it
};
Heard& H() {
    static Heard h;
    return h;
}

LResult OwnerProc(WindowHandle w, uint32_t m, WParam wp, LParam lp) {
    switch (m) {
        case kMessageInitMenu:
        case kMessageInitMenuPopup:
        case kMessageMenuSelect:
            H().messages.push_back(m);
            if (m == kMessageInitMenu && H().enableOnInit) EnableMenuItem(static_cast<MenuHandle>(wp), 104, kMenuEnabled);
            return 0;
        case kMessageCommand: H().commands.push_back(static_cast<uint32_t>(wp)); return 0;
        case kMessageHelp: {
            auto* info = reinterpret_cast<const HelpInfo*>(lp);
            H().help.push_back(info->contextType == kHelpContextMenuItem ? static_cast<uint32_t>(info->controlId) : 0);
            return 1;
        }
        case kMessageMeasureItem: {
            auto* r = reinterpret_cast<MeasureItemRecord*>(lp);
            H().measured.push_back(r->itemId);
            r->itemWidth = 60;
            r->itemHeight = 24;
            return 1;
        }
        case kMessageDrawItem: {
            auto* r = reinterpret_cast<DrawItemRecord*>(lp);
            H().drawn.push_back({r->itemId, r->itemState});
            H().drawnData.push_back(r->itemData);
            // A line across the entry, thicker when it is selected.
            DrawObject b = NewSolidBrush((r->itemState & kOwnerDrawStateSelected) ? MakeColorRef(0, 0, 128) : MakeColorRef(0, 0, 0));
            int mid = (r->rect.top + r->rect.bottom) / 2;
            int half = (r->itemState & kOwnerDrawStateSelected) ? 3 : 1;
            FillRectWithBrush(r->dc, DrawRect{r->rect.left + 20, mid - half, r->rect.right - 8, mid + half}, b);
            DeleteDrawingObject(b);
            return 1;
        }
        case kMessageEnterIdle:
            if (!H().screenshot.empty() && lp) {
                SaveWindowAsPng(static_cast<WindowHandle>(lp), H().screenshot);
                H().screenshot.clear();
                EndMenuTracking();
            }
            return 0;
    }
    return DefaultWindowProcedure(w, m, wp, lp);
}

std::vector<uint8_t> LoadResource(uint16_t type, uint16_t id) {
    ModuleResourceTable table;
    EXPECT_EQ(ReadModuleResources(MENU_FIXTURE, table), ModuleError::kNone);
    const ModuleResourceEntry* e = FindModuleResource(table, ResourceKey::Id(type), ResourceKey::Id(id));
    std::vector<uint8_t> data;
    if (e) {
        EXPECT_TRUE(LoadModuleResource(table, *e, data));
    }
    return data;
}

class MenuTrackingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SelectDisplay("headless"));
        ResetWindowSystem();
        ResetMenus();
        UseManualClock(true);
        H() = Heard{};
        WindowClass c;
        c.name = "MenuOwner";
        c.procedure = OwnerProc;
        c.background = ClassBackground::System(kColorWindow);
        ASSERT_NE(RegisterWindowClass(c), 0);
        std::vector<uint8_t> data = LoadResource(kResourceTypeMenu, 1);
        bar_ = LoadMenuFromTemplate(data.data(), data.size());
        ASSERT_NE(bar_, 0u);
        frame_ = CreateWindowWithClass(0, "MenuOwner", "Frame", kStyleOverlappedWindow | kStyleVisible, 50, 50, 400, 300, 0,
                                       bar_, 0, nullptr);
        ASSERT_NE(frame_, 0u);
        SetActiveWindow(frame_);
        Pump();
        H() = Heard{};
    }
    void TearDown() override {
        ResetWindowSystem();
        ResetMenus();
    }
    void Pump(AcceleratorHandle table = 0) {
        QueuedMessage m;
        while (PeekWindowMessage(&m, 0, 0, 0, kPeekRemove)) {
            if (table && TranslateAcceleratorMessage(frame_, table, m)) continue;
            TranslateWindowMessage(m);
            DispatchWindowMessage(m);
        }
    }
    MenuHandle bar_ = 0;
    WindowHandle frame_ = 0;
};

TEST_F(MenuTrackingTest, KeysChooseAnEntryAndTheMenuAsksItsOwnerFirst) {
    MenuHandle file = GetSubMenu(bar_, 0);
    InjectKeyStroke(kKeyDown);
    InjectKeyStroke(kKeyReturn);
    EXPECT_EQ(TrackPopupMenu(file, kTrackReturnCommand, 100, 100, frame_), 102);
    ASSERT_GE(H().messages.size(), 2u);
    EXPECT_EQ(H().messages[0], kMessageInitMenu);
    EXPECT_EQ(H().messages[1], kMessageInitMenuPopup);
    EXPECT_EQ(H().messages.back(), kMessageMenuSelect);  // the closing notice
    Pump();
    EXPECT_TRUE(H().commands.empty()) << "a returned command is not posted too";
    // Without asking for the command back it arrives as a command message.
    InjectKeyStroke('X');  // E&xit
    EXPECT_EQ(TrackPopupMenu(file, 0, 100, 100, frame_), 1);
    Pump();
    EXPECT_EQ(H().commands, (std::vector<uint32_t>{119}));
}

TEST_F(MenuTrackingTest, AGreyedEntrySendsNothing) {
    MenuHandle file = GetSubMenu(bar_, 0);
    // Second entry "&Close" is greyed: Return on it does nothing, nor does its mnemonic.
    InjectKeyStroke(kKeyDown);
    InjectKeyStroke(kKeyDown);
    InjectKeyStroke(kKeyReturn);
    InjectKeyStroke('C');
    InjectKeyStroke(kKeyEscape);
    EXPECT_EQ(TrackPopupMenu(file, kTrackReturnCommand, 100, 100, frame_), 0);
    // A click on it does nothing either; a click outside closes the menu.
    int h = MenuItemHeight();
    Point on{130, 100 + 2 + h + h / 2};
    InjectMouseMove(on);
    InjectMouseButton(MouseButton::kLeft, true, on);
    InjectMouseButton(MouseButton::kLeft, false, on);
    Point outside{10, 10};
    InjectMouseButton(MouseButton::kLeft, true, outside);
    InjectMouseButton(MouseButton::kLeft, false, outside);
    EXPECT_EQ(TrackPopupMenu(file, 0, 100, 100, frame_), 1);
    Pump();
    EXPECT_TRUE(H().commands.empty());
    // A click on an enabled entry chooses it.
    Point open{130, 100 + 2 + h / 2};
    InjectMouseMove(open);
    InjectMouseButton(MouseButton::kLeft, true, open);
    InjectMouseButton(MouseButton::kLeft, false, open);
    EXPECT_EQ(TrackPopupMenu(file, kTrackReturnCommand, 100, 100, frame_), 102);
}

TEST_F(MenuTrackingTest, OwnerDrawnEntriesAreMeasuredAndDrawn) {
    MenuHandle style = GetSubMenu(bar_, 1);
    ModifyMenuItem(style, 2500, kMenuOwnerDraw, 2500, "", 270);
    ModifyMenuItem(style, 2501, kMenuOwnerDraw, 2501, "", 271);
    std::string dir = std::string(VENNAR_TEST_OUTPUT_DIR) + "/system_menu";
    std::system(("mkdir -p '" + dir + "'").c_str());
    H().screenshot = dir + "/owner_drawn_menu.png";
    InjectKeyStroke(kKeyDown);  // highlight the first entry before the picture
    EXPECT_EQ(TrackPopupMenu(style, kTrackReturnCommand, 120, 80, frame_), 0);
    EXPECT_EQ(H().measured, (std::vector<uint32_t>{2500, 2501}));
    ASSERT_GE(H().drawn.size(), 2u);
    EXPECT_EQ(H().drawn[0].first, 2500u);
    EXPECT_EQ(H().drawnData[0], 270u);
    EXPECT_EQ(H().drawnData[1], 271u);
    // Highlighting the first entry drew it again, selected.
    bool selectedSeen = false;
    for (auto& [id, state] : H().drawn) selectedSeen |= id == 2500 && (state & kOwnerDrawStateSelected);
    EXPECT_TRUE(selectedSeen);
    EXPECT_TRUE(H().screenshot.empty()) << "the owner saw the menu waiting";
}

TEST_F(MenuTrackingTest, F1AsksTheOwnerForHelpAboutTheHighlightedEntry) {
    InjectKeyStroke(kKeyDown);
    InjectKeyStroke(kKeyF1);
    InjectKeyStroke(kKeyEscape);
    EXPECT_EQ(TrackPopupMenu(GetSubMenu(bar_, 0), kTrackReturnCommand, 100, 100, frame_), 0);
    EXPECT_EQ(H().help, (std::vector<uint32_t>{102}));
}

TEST_F(MenuTrackingTest, SubMenusOpenWithTheArrowKeys) {
    MenuHandle file = GetSubMenu(bar_, 0);
    // Down to "&Recent" (the separator is skipped), Right opens it, Down, Return.
    for (int i = 0; i < 3; ++i) InjectKeyStroke(kKeyDown);
    InjectKeyStroke(kKeyRight);
    InjectKeyStroke(kKeyDown);
    InjectKeyStroke(kKeyReturn);
    EXPECT_EQ(TrackPopupMenu(file, kTrackReturnCommand, 100, 100, frame_), 302);
    int popups = 0;
    for (uint32_t m : H().messages) popups += m == kMessageInitMenuPopup;
    EXPECT_EQ(popups, 2);
}

TEST_F(MenuTrackingTest, TheMenuBarOpensByMnemonicAndByClick) {
    InjectKeyStroke(kKeyReturn);  // the first entry of File is highlighted on opening
    EXPECT_TRUE(TrackMenuBarKey(frame_, 'f'));
    Pump();
    EXPECT_EQ(H().commands, (std::vector<uint32_t>{102}));
    // Right moves to the next menu of the bar.
    H().commands.clear();
    InjectKeyStroke(kKeyRight);
    InjectKeyStroke(kKeyUp);  // wraps to the last entry, "Plain", which is disabled
    InjectKeyStroke(kKeyUp);
    InjectKeyStroke(kKeyReturn);
    EXPECT_TRUE(TrackMenuBarKey(frame_, 'F'));
    Pump();
    EXPECT_EQ(H().commands, (std::vector<uint32_t>{2501}));
    // A press on the bar's "Style" entry opens it; Escape twice leaves.
    Rect box;
    ASSERT_TRUE(GetMenuBarItemRect(frame_, 1, &box));
    InjectKeyStroke(kKeyEscape);
    InjectKeyStroke(kKeyEscape);
    EXPECT_FALSE(TrackMenuBar(frame_, Point{box.left + 3, box.top + 3}));
    EXPECT_EQ(MenuBarItemAt(frame_, Point{box.left + 3, box.top + 3}), 1);
    // The help entry stands at the right end of the bar.
    Rect help;
    ASSERT_TRUE(GetMenuBarItemRect(frame_, 2, &help));
    EXPECT_GT(help.left, box.right + 100);
}

TEST_F(MenuTrackingTest, UsersReachTheMenuBarThroughTheWindow) {
    // With the standard controls in place, the window's own frame handling
    // paints the bar and opens it on Alt, a mnemonic and a click.
    ASSERT_TRUE(RegisterStandardControls());
    ASSERT_TRUE(SetWindowMenu(frame_, bar_));  // the frame is drawn again, bar and all
    Rect box;
    ASSERT_TRUE(GetMenuBarItemRect(frame_, 0, &box));
    // Alt+F opens File with its first entry highlighted; the menu's own loop
    // then takes Return.
    InjectKey(kKeyMenu, true);
    InjectKey('F', true);
    InjectKey('F', false);
    InjectKeyStroke(kKeyReturn);
    InjectKey(kKeyMenu, false);
    Pump();
    EXPECT_EQ(H().commands, (std::vector<uint32_t>{102})) << "Alt+F then Return chose File's first entry";
    H().commands.clear();
    Point onFile{box.left + 3, box.top + 3};
    InjectMouseButton(MouseButton::kLeft, true, onFile);
    InjectMouseButton(MouseButton::kLeft, false, onFile);
    InjectKeyStroke(kKeyEscape);
    InjectKeyStroke(kKeyEscape);
    Pump();
    EXPECT_FALSE(H().messages.empty()) << "the click opened the bar's menu";
    EXPECT_TRUE(H().commands.empty());
    // The bar shows its entries' text, not only the menu colour.
    Rect whole = GetWindowRect(frame_);
    bool text = false;
    for (int y = box.top; y < box.bottom && !text; ++y)
        for (int x = box.left; x < box.right && !text; ++x)
            text = GetSurfacePixel(frame_, x - whole.left, y - whole.top) != GetSurfacePixel(frame_, box.right + 150 - whole.left, y - whole.top);
    EXPECT_TRUE(text);
}

TEST_F(MenuTrackingTest, AcceleratorsReachTheWindowAsCommands) {
    std::vector<uint8_t> data = LoadResource(kResourceTypeAccelerator, 100);
    AcceleratorHandle table = LoadAcceleratorTableFromResource(data.data(), data.size());
    ASSERT_NE(table, 0u);
    InjectKeyStroke('O', 2);      // Control+O
    InjectKeyStroke(kKeyF1);      // F1
    InjectKeyStroke('W', 2);      // Control+W: Close is greyed in the menu
    InjectKeyStroke('Z', 0);      // 'z' is a character entry
    Pump(table);
    EXPECT_EQ(H().commands, (std::vector<uint32_t>{MakeLong(102, 1), MakeLong(900, 1), MakeLong(106, 1)}));
    // The menus were prepared first, so a window that enables Close on
    // opening gets the command.
    H().commands.clear();
    H().enableOnInit = true;
    InjectKeyStroke('W', 2);
    Pump(table);
    EXPECT_EQ(H().commands, (std::vector<uint32_t>{MakeLong(104, 1)}));
    EXPECT_EQ(H().messages.front(), kMessageInitMenu);
    DestroyAcceleratorTable(table);
}

}  // namespace

namespace {
WindowHandle& OpenMenuWindow() {
    static WindowHandle w = 0;
    return w;
}
Rect& OpenMenuRect() {
    static Rect r;
    return r;
}
LResult IdleWatcher(WindowHandle w, uint32_t m, WParam wp, LParam lp) {
    if (m == kMessageEnterIdle && lp) {
        OpenMenuWindow() = static_cast<WindowHandle>(lp);
        OpenMenuRect() = GetWindowRect(OpenMenuWindow());
        EndMenuTracking();
        return 0;
    }
    return DefaultWindowProcedure(w, m, wp, lp);
}
}  // namespace

TEST_F(MenuTrackingTest, MenusTallerThanTheScreenGoOnInFurtherColumns) {
    WindowClass c;
    c.name = "IdleWatcher";
    c.procedure = IdleWatcher;
    ASSERT_NE(RegisterWindowClass(c), 0);
    WindowHandle owner = CreateWindowWithClass(0, "IdleWatcher", "", kStylePopup | kStyleVisible, 0, 0, 10, 10, 0, 0, 0, nullptr);
    MenuHandle fonts = NewPopupMenu();
    int screenHeight = GetSystemMetric(kMetricScreenHeight);
    int count = screenHeight / MenuItemHeight() * 2 + 5;  // more than two screens' worth
    for (int i = 0; i < count; ++i) AppendMenuItem(fonts, 0, 11556 + i, "Font " + std::to_string(i));
    OpenMenuWindow() = 0;
    TrackPopupMenu(fonts, kTrackReturnCommand, 0, 0, owner);
    ASSERT_NE(OpenMenuWindow(), 0u);
    Rect r = OpenMenuRect();
    EXPECT_LE(r.Height(), screenHeight);
    // An explicit break starts a column too: two short columns side by side.
    DestroyMenu(fonts);
    MenuHandle two = NewPopupMenu();
    AppendMenuItem(two, 0, 1, "One");
    AppendMenuItem(two, kMenuBreak, 2, "Two");
    OpenMenuWindow() = 0;
    TrackPopupMenu(two, kTrackReturnCommand, 0, 0, owner);
    ASSERT_NE(OpenMenuWindow(), 0u);
    Rect s = OpenMenuRect();
    EXPECT_LT(s.Height(), 2 * MenuItemHeight() + 2);
    EXPECT_GT(r.Width(), s.Width());
}

// A menu opened from the keyboard under a resting mouse keeps its first
// entry highlighted: only a move of the mouse highlights what it is over.
TEST_F(MenuTrackingTest, AMenuOpenedUnderARestingMouseWaitsForItToMove) {
    Rect box;
    ASSERT_TRUE(GetMenuBarItemRect(frame_, 0, &box));
    const int h = MenuItemHeight();
    const Point overExit{box.left + 30, box.bottom + 2 + 3 * h + 8 + h / 2};
    InjectMouseMove(overExit);
    Pump();
    ASSERT_EQ(GetCursorPosition(), overExit);
    // The desktop reports the mouse again where it rests as the menu appears.
    InjectMouseMove(overExit);
    InjectKeyStroke(kKeyReturn);
    EXPECT_TRUE(TrackMenuBarKey(frame_, 'f'));
    Pump();
    EXPECT_EQ(H().commands, (std::vector<uint32_t>{102}));
    // Moved onto Exit, the mouse chooses it.
    H().commands.clear();
    InjectMouseMove(Point{overExit.x + 1, overExit.y});
    InjectKeyStroke(kKeyReturn);
    EXPECT_TRUE(TrackMenuBarKey(frame_, 'f'));
    Pump();
    EXPECT_EQ(H().commands, (std::vector<uint32_t>{119}));
}
