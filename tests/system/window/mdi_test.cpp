// Document windows inside the MDI client.
#include "system/window/mdi.h"
#include "window_test_support.h"

using namespace sys;

namespace {
WindowHandle gClient = 0;

LResult FrameProc(WindowHandle w, uint32_t m, WParam wp, LParam lp) {
    if (!IsNoise(m)) Log().push_back({w, m, wp, lp});
    if (m == kMessageCreate) {
        ClientCreateInfo info{77, 2706};
        gClient = CreateWindowWithClass(kExStyleClientEdge, kMdiClientClassName, "",
                                        kStyleChild | kStyleVisible | kStyleClipChildren | kStyleVScroll | kStyleHScroll,
                                        0, 0, 0, 0, w, 1, 0, &info);
        return gClient ? 0 : -1;
    }
    return DefaultFrameProcedure(w, gClient, m, wp, lp);
}

LResult DocumentProc(WindowHandle w, uint32_t m, WParam wp, LParam lp) {
    if (!IsNoise(m)) Log().push_back({w, m, wp, lp});
    return DefaultMdiChildProcedure(w, m, wp, lp);
}

class MdiTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        WindowClass frame;
        frame.name = "Frame";
        frame.procedure = FrameProc;
        ASSERT_NE(RegisterWindowClass(frame), 0);
        WindowClass doc;
        doc.name = "Document";
        doc.procedure = DocumentProc;
        doc.windowExtraBytes = 2;
        doc.background = ClassBackground::System(kColorWindow);
        ASSERT_NE(RegisterWindowClass(doc), 0);
        frameWindow = CreateWindowWithClass(0, "Frame", "App", kStyleOverlappedWindow | kStyleClipChildren | kStyleVisible,
                                            0, 0, 800, 600, 0, 0, 0, nullptr);
        ASSERT_NE(frameWindow, 0u);
        client = gClient;
        Pump();
    }
    WindowHandle NewDocument(const char* title) {
        MdiCreateInfo info;
        info.className = "Document";
        info.title = title;
        return static_cast<WindowHandle>(SendWindowMessage(client, kMessageMdiCreate, 0, reinterpret_cast<LParam>(&info)));
    }
    WindowHandle Active(bool* maximized = nullptr) {
        int32_t m = 0;
        WindowHandle a = static_cast<WindowHandle>(SendWindowMessage(client, kMessageMdiGetActive, 0, reinterpret_cast<LParam>(&m)));
        if (maximized) *maximized = m != 0;
        return a;
    }
    WindowHandle frameWindow = 0, client = 0;
};
}  // namespace

TEST_F(MdiTest, ClientFillsTheFrameAndDocumentsGetIdsInOrder) {
    EXPECT_EQ(GetClientRect(client).Width(), GetClientRect(frameWindow).Width() - 4 - 16);
    WindowHandle a = NewDocument("A");
    WindowHandle b = NewDocument("B");
    EXPECT_EQ(GetWindowId(a), 2706u);
    EXPECT_EQ(GetWindowId(b), 2707u);
    EXPECT_EQ(GetParentWindow(a), client);
    EXPECT_EQ(Active(), b);
    EXPECT_EQ(GetFocusWindow(), b);
    auto entries = GetMdiWindowMenuEntries(client);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].text, "&1 A");
    EXPECT_TRUE(entries[1].checked);
    // Closing the first renumbers the rest.
    SendWindowMessage(a, kMessageClose);
    EXPECT_FALSE(IsWindow(a));
    EXPECT_EQ(GetWindowId(b), 2706u);
}

TEST_F(MdiTest, ActivationOrderOfMessages) {
    WindowHandle a = NewDocument("A");
    WindowHandle b = NewDocument("B");
    Log().clear();
    SendWindowMessage(client, kMessageMdiActivate, a);
    std::vector<std::pair<WindowHandle, uint32_t>> seen;
    for (const Logged& l : Log())
        if (l.message == kMessageNcActivate || l.message == kMessageMdiActivate || l.message == kMessageSetFocus ||
            l.message == kMessageKillFocus)
            seen.push_back({l.window, l.message});
    // The focus is in the new document window before it hears of its activation.
    std::vector<std::pair<WindowHandle, uint32_t>> expected = {{b, kMessageNcActivate}, {b, kMessageMdiActivate},
                                                               {a, kMessageNcActivate}, {b, kMessageKillFocus},
                                                               {a, kMessageSetFocus},   {a, kMessageMdiActivate}};
    EXPECT_EQ(seen, expected);
    // WM_MDIACTIVATE: wParam the window losing activation, lParam the one gaining it.
    for (const Logged& l : Log())
        if (l.message == kMessageMdiActivate) {
            EXPECT_EQ(l.wParam, b);
            EXPECT_EQ(static_cast<WindowHandle>(l.lParam), a);
        }
    EXPECT_EQ(GetChildWindows(client).front(), a);
}

TEST_F(MdiTest, NextCyclesAndClickActivates) {
    WindowHandle a = NewDocument("A");
    WindowHandle b = NewDocument("B");
    WindowHandle c = NewDocument("C");
    ASSERT_EQ(Active(), c);
    SendWindowMessage(client, kMessageMdiNext, 0, 0);
    EXPECT_EQ(Active(), b);
    SendWindowMessage(client, kMessageMdiNext, 0, 0);
    EXPECT_EQ(Active(), a);
    SendWindowMessage(client, kMessageMdiNext, 0, 1);
    EXPECT_EQ(Active(), b) << "previous: back to the one just left, now at the bottom";
    // Ctrl+F6 through the MDI system keys.
    InjectKey(kKeyControl, true);
    InjectKey(kKeyF1 + 5, true);
    QueuedMessage m;
    int taken = 0;
    while (PeekWindowMessage(&m, 0, 0, 0, kPeekRemove)) {
        if (TranslateMdiSystemKey(client, m)) {
            ++taken;
            continue;
        }
        DispatchWindowMessage(m);
    }
    EXPECT_EQ(taken, 1);
    EXPECT_NE(Active(), c);
    // A click in an inactive document activates it.
    WindowHandle target = a == Active() ? b : a;
    Rect r = GetWindowRect(target);
    Point inside{r.left + r.Width() / 2, r.bottom - 10};
    if (WindowFromPoint(inside) != target) {
        SendWindowMessage(client, kMessageMdiTile, 0);  // make sure it shows
        r = GetWindowRect(target);
        inside = Point{r.left + r.Width() / 2, r.top + r.Height() / 2};
    }
    ASSERT_EQ(WindowFromPoint(inside), target);
    InjectMouseButton(MouseButton::kLeft, true, inside);
    Pump();
    EXPECT_EQ(Active(), target);
}

TEST_F(MdiTest, MaximisedChildStaysMaximisedAcrossActivation) {
    WindowHandle a = NewDocument("A");
    WindowHandle b = NewDocument("B");
    SendWindowMessage(client, kMessageMdiMaximize, b);
    bool maximized = false;
    EXPECT_EQ(Active(&maximized), b);
    EXPECT_TRUE(maximized);
    EXPECT_EQ(GetClientRect(b), GetClientRect(client)) << "a maximised document's client fills the MDI client";
    EXPECT_EQ(GetWindowText(frameWindow), "App - [B]");
    SendWindowMessage(client, kMessageMdiActivate, a);
    EXPECT_TRUE(IsZoomed(a));
    EXPECT_FALSE(IsZoomed(b));
    EXPECT_EQ(GetWindowText(frameWindow), "App - [A]");
    WindowHandle c = NewDocument("C");
    EXPECT_TRUE(IsZoomed(c)) << "new documents open maximised while one is";
    EXPECT_FALSE(IsZoomed(a));
    SendWindowMessage(client, kMessageMdiRestore, c);
    EXPECT_FALSE(IsZoomed(c));
    EXPECT_EQ(GetWindowText(frameWindow), "App");
    // Resizing the frame keeps a maximised document filling the client.
    SendWindowMessage(client, kMessageMdiMaximize, c);
    MoveWindow(frameWindow, 0, 0, 600, 500, true);
    EXPECT_EQ(GetClientRect(c), GetClientRect(client));
}

TEST_F(MdiTest, TileAndCascadePlaceEveryDocument) {
    WindowHandle a = NewDocument("A");
    WindowHandle b = NewDocument("B");
    SendWindowMessage(client, kMessageMdiTile, 0);
    Rect ra = GetWindowRect(a), rb = GetWindowRect(b);
    EXPECT_EQ(IntersectRects(ra, rb), Rect{}) << "tiled documents do not overlap";
    EXPECT_EQ(ra.Height(), GetClientRect(client).Height());
    SendWindowMessage(client, kMessageMdiCascade, 0);
    ra = GetWindowRect(a);
    rb = GetWindowRect(b);
    EXPECT_NE(ra.left, rb.left);
    EXPECT_EQ(ra.Width(), rb.Width());
    EXPECT_EQ(Active(), b);
}

TEST_F(MdiTest, WindowMenuCommandActivatesItsDocument) {
    WindowHandle a = NewDocument("A");
    NewDocument("B");
    SendWindowMessage(frameWindow, kMessageCommand, 2706);
    EXPECT_EQ(Active(), a);
}
