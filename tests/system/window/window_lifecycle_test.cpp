// Creation, activation, destruction and the tree.
#include "window_test_support.h"

using namespace sys;

TEST_F(WindowTest, CreationSendsMessagesInOrder) {
    WindowHandle w = MakeTop();
    ASSERT_NE(w, 0u);
    std::vector<uint32_t> expected = {kMessageNcCreate, kMessageCreate,     kMessageSize,     kMessageMove,
                                      kMessageShowWindow, kMessageActivateApp, kMessageNcActivate, kMessageActivate,
                                      kMessageSetFocus};
    EXPECT_EQ(Messages(w), expected);
    EXPECT_EQ(GetActiveWindow(), w);
    EXPECT_EQ(GetFocusWindow(), w);
    EXPECT_TRUE(IsWindowVisible(w));
}

TEST_F(WindowTest, CreationFailsWhenCreateAnswersMinusOne) {
    WindowClass c;
    c.name = "Refuses";
    c.procedure = [](WindowHandle w, uint32_t m, WParam wp, LParam lp) -> LResult {
        if (m == kMessageCreate) return -1;
        return RecordingProc(w, m, wp, lp);
    };
    ASSERT_NE(RegisterWindowClass(c), 0);
    WindowHandle w = CreateWindowWithClass(0, "Refuses", "", kStyleVisible, 0, 0, 10, 10, 0, 0, 0, nullptr);
    EXPECT_EQ(w, 0u);
    EXPECT_TRUE(GetTopLevelWindows().empty());
    // It was destroyed properly: the destroy messages came.
    EXPECT_EQ(Log().back().message, kMessageNcDestroy);
}

TEST_F(WindowTest, ChildCreationNotifiesParentAndKeepsId) {
    WindowHandle top = MakeTop();
    Log().clear();
    WindowHandle child = MakeChild(top, 10, 10, 50, 50, 42);
    EXPECT_EQ(GetWindowId(child), 42u);
    EXPECT_EQ(GetDialogItemWindow(top, 42), child);
    EXPECT_EQ(GetParentWindow(child), top);
    EXPECT_TRUE(IsChildWindow(top, child));
    std::vector<uint32_t> parentSees = Messages(top);
    ASSERT_EQ(parentSees.size(), 1u);
    EXPECT_EQ(parentSees[0], kMessageParentNotify);
    EXPECT_EQ(LowWord(Log()[2].wParam), kMessageCreate);  // after the child's NCCREATE and CREATE
    // Children are not activated.
    EXPECT_EQ(GetActiveWindow(), top);
}

TEST_F(WindowTest, ActivationMovesBetweenTopLevelWindows) {
    WindowHandle a = MakeTop("a");
    WindowHandle b = MakeTop("b", kStyleOverlappedWindow);
    Log().clear();
    SetActiveWindow(b);
    std::vector<std::pair<WindowHandle, uint32_t>> seen;
    for (const Logged& l : Log()) seen.push_back({l.window, l.message});
    std::vector<std::pair<WindowHandle, uint32_t>> expected = {
        {a, kMessageNcActivate}, {a, kMessageActivate},  {b, kMessageNcActivate},
        {b, kMessageActivate},   {a, kMessageKillFocus}, {b, kMessageSetFocus}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(Log()[1].wParam, kActivateInactive);
    EXPECT_EQ(static_cast<WindowHandle>(Log()[1].lParam), b);
    EXPECT_EQ(LowWord(Log()[3].wParam), kActivateActive);
    EXPECT_EQ(GetTopLevelWindows().front(), b);
}

TEST_F(WindowTest, OwnedPaletteStaysAboveOwnerAndOwnerLosesActivation) {
    WindowHandle frame = MakeTop("frame");
    WindowHandle palette = CreateWindowWithClass(kExStyleToolWindow, "Recorder", "palette",
                                                 kStylePopup | kStyleCaption | kStyleVisible, 0, 0, 50, 50, frame, 0, 0,
                                                 nullptr);
    EXPECT_EQ(GetOwnerWindow(palette), frame);
    EXPECT_EQ(GetActiveWindow(), palette);
    Log().clear();
    SetActiveWindow(frame);
    // The frame comes to the top of its group, its palette stays above it.
    EXPECT_EQ(GetTopLevelWindows()[0], palette);
    EXPECT_EQ(GetTopLevelWindows()[1], frame);
    std::vector<uint32_t> paletteSees = Messages(palette, {kMessageNcActivate, kMessageActivate});
    EXPECT_EQ(paletteSees, (std::vector<uint32_t>{kMessageNcActivate, kMessageActivate}));
    EXPECT_EQ(Log()[0].wParam, 0u);  // the palette's caption goes inactive

    // A second palette over the first: bringing the frame up again and again
    // keeps the two palettes in their order.
    WindowHandle second = CreateWindowWithClass(kExStyleToolWindow, "Recorder", "second",
                                                kStylePopup | kStyleCaption | kStyleVisible, 0, 0, 50, 50, frame, 0, 0,
                                                nullptr);
    for (int i = 0; i < 3; ++i) {
        SetActiveWindow(frame);
        EXPECT_EQ(GetTopLevelWindows()[0], second) << i;
        EXPECT_EQ(GetTopLevelWindows()[1], palette) << i;
        EXPECT_EQ(GetTopLevelWindows()[2], frame) << i;
        SetActiveWindow(second);
    }
}

TEST_F(WindowTest, ApplicationDeactivationAndReturn) {
    WindowHandle a = MakeTop("a");
    Log().clear();
    SetApplicationActive(false);
    EXPECT_EQ(Messages(a), (std::vector<uint32_t>{kMessageNcActivate, kMessageActivate, kMessageActivateApp,
                                                  kMessageKillFocus}));
    EXPECT_EQ(GetActiveWindow(), 0u);
    Log().clear();
    SetApplicationActive(true);
    EXPECT_EQ(GetActiveWindow(), a);
    EXPECT_EQ(GetFocusWindow(), a);
    EXPECT_EQ(Messages(a, {kMessageActivateApp})[0], kMessageActivateApp);
}

TEST_F(WindowTest, DestructionOrderAndActivationPassesOn) {
    WindowHandle other = MakeTop("other");
    WindowHandle top = MakeTop("top");
    WindowHandle child = MakeChild(top, 0, 0, 20, 20, 7);
    WindowHandle grandChild = MakeChild(child, 0, 0, 5, 5, 8);
    WindowHandle owned = CreateWindowWithClass(0, "Recorder", "owned", kStylePopup, 0, 0, 10, 10, top, 0, 0, nullptr);
    SetFocusWindow(grandChild);
    Log().clear();
    ASSERT_TRUE(DestroyWindow(top));
    std::vector<std::pair<WindowHandle, uint32_t>> seen;
    for (const Logged& l : Log())
        if (l.message == kMessageDestroy || l.message == kMessageNcDestroy) seen.push_back({l.window, l.message});
    std::vector<std::pair<WindowHandle, uint32_t>> expected = {
        {owned, kMessageDestroy},      {owned, kMessageNcDestroy},     {top, kMessageDestroy},
        {child, kMessageDestroy},      {grandChild, kMessageDestroy},  {grandChild, kMessageNcDestroy},
        {child, kMessageNcDestroy},    {top, kMessageNcDestroy}};
    EXPECT_EQ(seen, expected);
    // The focused grandchild lost the focus before its window's destroy message.
    size_t kill = 0, destroy = 0;
    for (size_t i = 0; i < Log().size(); ++i) {
        if (Log()[i].message == kMessageKillFocus && Log()[i].window == grandChild) kill = i;
        if (Log()[i].message == kMessageDestroy && Log()[i].window == top) destroy = i;
    }
    EXPECT_LT(kill, destroy);
    EXPECT_FALSE(IsWindow(top));
    EXPECT_FALSE(IsWindow(grandChild));
    EXPECT_EQ(GetActiveWindow(), other);
    EXPECT_EQ(GetFocusWindow(), other);
}

TEST_F(WindowTest, DestroyedWindowsPostedMessagesAndTimersAreDropped) {
    WindowHandle w = MakeTop();
    PostWindowMessage(w, kMessageUser + 1);
    SetWindowTimer(w, 5, 10);
    DestroyWindow(w);
    AdvanceManualClock(100);
    QueuedMessage m;
    EXPECT_FALSE(PeekWindowMessage(&m, 0, 0, 0, kPeekRemove));
    EXPECT_FALSE(PostWindowMessage(w, kMessageUser));
}

TEST_F(WindowTest, ExtraBytesStylesTextAndProperties) {
    WindowClass c;
    c.name = "Extra";
    c.procedure = DefaultWindowProcedure;
    c.windowExtraBytes = 2;
    c.classExtraBytes = 4;
    ASSERT_NE(RegisterWindowClass(c), 0);
    EXPECT_EQ(RegisterWindowClass(c), 0) << "a class name is registered once";
    WindowHandle w = CreateWindowWithClass(kExStyleClientEdge, "extra", "Title", kStyleOverlapped, 0, 0, 10, 10, 0, 0,
                                           0, nullptr);
    ASSERT_NE(w, 0u) << "class names ignore case";
    EXPECT_EQ(SetWindowWordValue(w, 0, 0x0105), 0);
    EXPECT_EQ(GetWindowWordValue(w, 0), 0x0105);
    EXPECT_EQ(GetWindowWordValue(w, 1), 0) << "out of range";
    SetClassLongValue(w, 0, 77);
    EXPECT_EQ(GetClassLongValue(w, 0), 77u);
    EXPECT_EQ(GetWindowText(w), "Title");
    SetWindowText(w, "Renamed");
    EXPECT_EQ(GetWindowText(w), "Renamed");
    EXPECT_EQ(GetWindowExStyle(w), kExStyleClientEdge);
    SetWindowLongValue(w, kLongUserData, 1234);
    EXPECT_EQ(GetWindowLongValue(w, kLongUserData), 1234);
    SetWindowProperty(w, "atom", 9);
    EXPECT_EQ(GetWindowProperty(w, "atom"), 9u);
    EXPECT_EQ(FindWindowByClass("EXTRA"), w);
    EXPECT_EQ(FindWindowByClass("Extra", "Other"), 0u);
    EXPECT_FALSE(UnregisterWindowClass("Extra", 0)) << "still in use";
    DestroyWindow(w);
    EXPECT_TRUE(UnregisterWindowClass("Extra", 0));
}

TEST_F(WindowTest, GeometryAndCoordinates) {
    WindowHandle top = CreateWindowWithClass(0, "Recorder", "", kStyleOverlapped, 50, 60, 400, 300, 0, 0, 0, nullptr);
    WindowHandle child = CreateWindowWithClass(kExStyleClientEdge, "Recorder", "", kStyleChild | kStyleVisible | kStyleVScroll,
                                               10, 20, 100, 80, top, 1, 0, nullptr);
    EXPECT_EQ(GetWindowRect(child), (Rect{60, 80, 160, 160}));
    // Client edge 2 on each side, vertical scroll bar 16.
    EXPECT_EQ(GetClientRect(child), (Rect{0, 0, 100 - 4 - 16, 80 - 4}));
    EXPECT_EQ(ClientToScreen(child, Point{0, 0}), (Point{62, 82}));
    EXPECT_EQ(ScreenToClient(child, Point{62, 82}), (Point{0, 0}));
    ShowWindow(top, kShowNormal);
    EXPECT_EQ(WindowFromPoint(Point{70, 90}), child);
    EXPECT_EQ(WindowFromPoint(Point{55, 65}), top);
    Log().clear();
    MoveWindow(child, 0, 0, 50, 40, true);
    EXPECT_EQ(Messages(child), (std::vector<uint32_t>{kMessageSize, kMessageMove}));
}

TEST_F(WindowTest, MaximiseMinimiseAndRestore) {
    WindowHandle w = MakeTop();
    Rect normal = GetWindowRect(w);
    ShowWindow(w, kShowMaximized);
    EXPECT_TRUE(IsZoomed(w));
    EXPECT_EQ(GetWindowRect(w), CurrentDisplay().ScreenRect());
    ShowWindow(w, kShowMinimized);
    EXPECT_TRUE(IsIconic(w));
    EXPECT_FALSE(IsZoomed(w));
    ShowWindow(w, kShowRestore);
    EXPECT_TRUE(IsZoomed(w)) << "a window minimised from maximised comes back maximised";
    ShowWindow(w, kShowRestore);
    EXPECT_EQ(GetWindowRect(w), normal);
    WindowPlacementInfo p;
    ASSERT_TRUE(GetWindowPlacementInfo(w, &p));
    EXPECT_EQ(p.showCommand, kShowNormal);
}

TEST_F(WindowTest, DisabledWindowLosesFocusAndTakesNoMouse) {
    WindowHandle top = MakeTop();
    WindowHandle child = MakeChild(top, 0, 0, 50, 50);
    SetFocusWindow(child);
    EnableWindow(child, false);
    EXPECT_EQ(GetFocusWindow(), 0u);
    Log().clear();
    Point inside = ClientToScreen(child, Point{5, 5});
    InjectMouseButton(MouseButton::kLeft, true, inside);
    Pump();
    EXPECT_TRUE(Messages(child, {kMessageLeftButtonDown}).empty());
    EXPECT_EQ(Messages(top, {kMessageLeftButtonDown}).size(), 1u) << "the enabled parent takes it";
}

TEST_F(WindowTest, NewChildrenGoBelowTheirSiblingsAndAVisibleChildIsHiddenBeforeItGoes) {
    WindowHandle top = MakeTop();
    WindowHandle first = MakeChild(top, 10, 10, 60, 60, 1);
    WindowHandle second = MakeChild(top, 40, 40, 60, 60, 2);
    EXPECT_EQ(GetChildWindows(top), (std::vector<WindowHandle>{first, second}));
    EXPECT_EQ(GetRelatedWindow(top, kRelationChild), first);
    EXPECT_EQ(WindowFromPoint(ClientToScreen(top, Point{50, 50})), first) << "the older child lies on top";

    SetFocusWindow(second);
    Log().clear();
    ASSERT_TRUE(DestroyWindow(second));
    std::vector<std::pair<uint32_t, WParam>> seen;
    for (const Logged& l : Log())
        if (l.window == second && (l.message == kMessageShowWindow || l.message == kMessageKillFocus ||
                                   l.message == kMessageDestroy || l.message == kMessageNcDestroy))
            seen.push_back({l.message, l.message == kMessageShowWindow ? l.wParam : 0});
    std::vector<std::pair<uint32_t, WParam>> expected = {
        {kMessageShowWindow, 0}, {kMessageKillFocus, 0}, {kMessageDestroy, 0}, {kMessageNcDestroy, 0}};
    EXPECT_EQ(seen, expected);
    // The focus it had goes to its parent, as when a focused child is hidden.
    EXPECT_EQ(GetFocusWindow(), top);
    EXPECT_EQ(GetChildWindows(top), (std::vector<WindowHandle>{first}));
}
