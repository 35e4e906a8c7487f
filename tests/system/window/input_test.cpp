// Mouse routing, capture, double clicks, keys and characters.
#include <cstdlib>
#include <string>

#include "system/display/display.h"
#include "system/keyboard/keyboard_layout.h"
#include "window_test_support.h"

using namespace sys;

namespace {
LResult CapturingProc(WindowHandle w, uint32_t m, WParam wp, LParam lp) {
    if (m == kMessageLeftButtonDown) SetCaptureWindow(w);
    if (m == kMessageLeftButtonUp) ReleaseCaptureWindow();
    return RecordingProc(w, m, wp, lp);
}
}  // namespace

TEST_F(WindowTest, MouseMessagesCarryClientPointsAndKeys) {
    WindowHandle top = MakeTop();
    WindowHandle child = MakeChild(top, 20, 30, 50, 50);
    Pump();
    Log().clear();
    InjectKey(kKeyShift, true);
    InjectMouseButton(MouseButton::kLeft, true, ClientToScreen(child, Point{7, 9}));
    Pump();
    std::vector<Logged> downs;
    for (const Logged& l : Log())
        if (l.message == kMessageLeftButtonDown) downs.push_back(l);
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].window, child);
    EXPECT_EQ(PointXOf(downs[0].lParam), 7);
    EXPECT_EQ(PointYOf(downs[0].lParam), 9);
    EXPECT_EQ(downs[0].wParam, kMouseKeyLeft | kMouseKeyShift);
}

TEST_F(WindowTest, CaptureRoutesMouseOutsideTheWindow) {
    WindowHandle top = MakeTop();
    WindowHandle left = MakeChild(top, 0, 0, 50, 50, 1);
    WindowHandle right = MakeChild(top, 100, 0, 50, 50, 2);
    SetWindowProcedure(left, CapturingProc);
    Pump();
    Log().clear();
    InjectMouseButton(MouseButton::kLeft, true, ClientToScreen(left, Point{10, 10}));
    InjectMouseMove(ClientToScreen(right, Point{10, 10}));
    InjectMouseButton(MouseButton::kLeft, false, ClientToScreen(right, Point{10, 10}));
    InjectMouseMove(ClientToScreen(right, Point{1, 1}));
    Pump();
    std::vector<std::pair<WindowHandle, uint32_t>> mouse;
    for (const Logged& l : Log())
        if (l.message >= kMessageMouseMove && l.message <= kMessageMiddleButtonDoubleClick)
            mouse.push_back({l.window, l.message});
    std::vector<std::pair<WindowHandle, uint32_t>> expected = {
        {left, kMessageMouseMove}, {left, kMessageLeftButtonDown}, {left, kMessageMouseMove},
        {left, kMessageLeftButtonUp}, {right, kMessageMouseMove}};
    EXPECT_EQ(mouse, expected);
    // The moves outside arrive in the captured window's coordinates.
    for (const Logged& l : Log())
        if (l.window == left && l.message == kMessageMouseMove && PointXOf(l.lParam) > 50) {
            EXPECT_EQ(PointXOf(l.lParam), 110);
            break;
        }
    EXPECT_EQ(GetCaptureWindow(), 0u);
    EXPECT_EQ(Messages(left, {kMessageCaptureChanged}).size(), 1u);
}

struct ClickCase {
    uint32_t gapMs;
    int dx, dy;
    const char* className;
    bool doubleClick;
};

TEST_F(WindowTest, DoubleClicksByTimeAndDistance) {
    const ClickCase cases[] = {
        {100, 0, 0, "Recorder", true},      {499, 2, 2, "Recorder", true},    {501, 0, 0, "Recorder", false},
        {100, 3, 0, "Recorder", false},     {100, 0, -3, "Recorder", false},  {100, 0, 0, "PlainRecorder", false},
    };
    for (const ClickCase& c : cases) {
        ResetWindowSystem();
        SetUp();
        WindowHandle w = CreateWindowWithClass(0, c.className, "", kStyleOverlapped | kStyleVisible, 0, 0, 100, 100, 0, 0,
                                               0, nullptr);
        Pump();
        Log().clear();
        Point p = ClientToScreen(w, Point{40, 40});
        InjectMouseButton(MouseButton::kLeft, true, p);
        InjectMouseButton(MouseButton::kLeft, false, p);
        Pump();
        AdvanceManualClock(c.gapMs);
        Point q{p.x + c.dx, p.y + c.dy};
        InjectMouseButton(MouseButton::kLeft, true, q);
        InjectMouseButton(MouseButton::kLeft, false, q);
        // A third press right after a double click is a plain press again.
        InjectMouseButton(MouseButton::kLeft, true, q);
        Pump();
        std::vector<uint32_t> presses =
            Messages(w, {kMessageLeftButtonDown, kMessageLeftButtonDoubleClick});
        std::vector<uint32_t> expected = {kMessageLeftButtonDown,
                                          c.doubleClick ? kMessageLeftButtonDoubleClick : kMessageLeftButtonDown,
                                          c.doubleClick ? kMessageLeftButtonDown : kMessageLeftButtonDoubleClick};
        if (std::string(c.className) == "PlainRecorder") expected[2] = kMessageLeftButtonDown;
        EXPECT_EQ(presses, expected) << "gap " << c.gapMs << " dx " << c.dx << " dy " << c.dy << " " << c.className;
    }
}

struct KeyCase {
    int key;
    int modifiers;  // 1 Shift, 2 Control, 4 Alt
    uint32_t downMessage;
    int character;  // -1 none
    uint32_t charMessage;
};

TEST_F(WindowTest, KeysGiveMessagesAndCharacters) {
    const KeyCase cases[] = {
        {'A', 0, kMessageKeyDown, 'a', kMessageChar},
        {'A', 1, kMessageKeyDown, 'A', kMessageChar},
        {'A', 2, kMessageKeyDown, 1, kMessageChar},
        {'A', 4, kMessageSysKeyDown, 'a', kMessageSysChar},
        {'1', 1, kMessageKeyDown, '!', kMessageChar},
        {kKeyOem2, 1, kMessageKeyDown, '?', kMessageChar},
        {kKeyReturn, 0, kMessageKeyDown, '\r', kMessageChar},
        {kKeyReturn, 2, kMessageKeyDown, '\n', kMessageChar},
        {kKeyBack, 0, kMessageKeyDown, '\b', kMessageChar},
        {kKeyLeft, 0, kMessageKeyDown, -1, 0},
        {kKeyF10, 0, kMessageSysKeyDown, -1, 0},
        {'1', 2, kMessageKeyDown, -1, 0},
        {kKeyOem4, 2, kMessageKeyDown, 0x1B, kMessageChar},
        {'Z', 3, kMessageKeyDown, 26, kMessageChar},
        {kKeyDelete, 0, kMessageKeyDown, -1, 0},
    };
    WindowHandle w = MakeTop();
    Pump();
    for (const KeyCase& c : cases) {
        Log().clear();
        InjectKeyStroke(c.key, c.modifiers);
        Pump();
        std::vector<Logged> got;
        for (const Logged& l : Log())
            if (l.window == w && l.wParam == static_cast<WParam>(c.key) &&
                (l.message == kMessageKeyDown || l.message == kMessageSysKeyDown))
                got.push_back(l);
        ASSERT_EQ(got.size(), 1u) << "key " << c.key << " modifiers " << c.modifiers;
        EXPECT_EQ(got[0].message, c.downMessage) << "key " << c.key << " modifiers " << c.modifiers;
        std::vector<Logged> chars;
        for (const Logged& l : Log())
            if (l.message == kMessageChar || l.message == kMessageSysChar) chars.push_back(l);
        if (c.character < 0) {
            EXPECT_TRUE(chars.empty()) << "key " << c.key << " modifiers " << c.modifiers;
        } else {
            ASSERT_EQ(chars.size(), 1u) << "key " << c.key << " modifiers " << c.modifiers;
            EXPECT_EQ(chars[0].message, c.charMessage);
            EXPECT_EQ(chars[0].wParam, static_cast<WParam>(c.character)) << "key " << c.key;
        }
    }
}

TEST_F(WindowTest, KeyDataCarriesScanCodeExtendedBitAndAlt) {
    WindowHandle w = MakeTop();
    Pump();
    Log().clear();
    InjectKey(kKeyMenu, true);
    InjectKey(kKeyDelete, true);
    InjectKey(kKeyDelete, true);  // auto-repeat
    InjectKey(kKeyDelete, false);
    InjectKey(kKeyMenu, false);
    Pump();
    std::vector<Logged> del;
    for (const Logged& l : Log())
        if (l.window == w && l.wParam == kKeyDelete) del.push_back(l);
    ASSERT_EQ(del.size(), 3u);
    uint32_t first = static_cast<uint32_t>(del[0].lParam);
    EXPECT_EQ(del[0].message, kMessageSysKeyDown);
    EXPECT_EQ((first >> 16) & 0xFF, 0x53u);
    EXPECT_TRUE(first & kKeyDataExtended);
    EXPECT_TRUE(first & kKeyDataAltDown);
    EXPECT_FALSE(first & kKeyDataPreviousDown);
    EXPECT_TRUE(static_cast<uint32_t>(del[1].lParam) & kKeyDataPreviousDown);
    EXPECT_EQ(del[2].message, kMessageSysKeyUp);
    EXPECT_TRUE(static_cast<uint32_t>(del[2].lParam) & kKeyDataReleased);
}

TEST_F(WindowTest, KeyStateFollowsTheMessageAsyncStateTheHardware) {
    WindowHandle w = MakeTop();
    Pump();
    InjectKey(kKeyControl, true);
    EXPECT_LT(GetAsyncKeyState(kKeyControl), 0);
    EXPECT_GE(GetKeyState(kKeyControl), 0) << "not yet taken from the queue";
    Pump();
    EXPECT_LT(GetKeyState(kKeyControl), 0);
    EXPECT_LT(GetKeyState(kKeyLeftControl), 0);
    InjectKey(kKeyControl, false);
    Pump();
    EXPECT_GE(GetKeyState(kKeyControl), 0);
    // Caps Lock toggles; letters follow it, Shift reverses it.
    InjectKeyStroke(kKeyCapital);
    Pump();
    EXPECT_EQ(GetKeyState(kKeyCapital) & 1, 1);
    Log().clear();
    InjectKeyStroke('B');
    InjectKeyStroke('B', 1);
    Pump();
    EXPECT_EQ(Messages(w, {kMessageChar}).size(), 2u);
    std::vector<WParam> chars;
    for (const Logged& l : Log())
        if (l.message == kMessageChar) chars.push_back(l.wParam);
    EXPECT_EQ(chars, (std::vector<WParam>{'B', 'b'}));
}

TEST_F(WindowTest, KeyTableLookupsMatchTheLayout) {
    EXPECT_EQ(KeyScanForCharacter(u'a'), 'A');
    EXPECT_EQ(KeyScanForCharacter(u'A'), 'A' | 0x100);
    EXPECT_EQ(KeyScanForCharacter(u'!'), '1' | 0x100);
    EXPECT_EQ(KeyScanForCharacter(u'\u00e9'), -1);
    SetKeyboardLayoutKey(kKeyOem102, u'<', u'>');
    EXPECT_EQ(CharacterForKey(kKeyOem102, 1, false), '>');
    ResetKeyboardLayout();
    EXPECT_EQ(CharacterForKey(kKeyOem102, 0, false), -1);
}

TEST_F(WindowTest, ClickActivatesAnInactiveWindow) {
    WindowHandle a = MakeTop("a");
    WindowHandle b = MakeTop("b");
    MoveWindow(a, 500, 500, 100, 100, true);
    Pump();
    ASSERT_EQ(GetActiveWindow(), b);
    InjectMouseButton(MouseButton::kLeft, true, ClientToScreen(a, Point{10, 10}));
    Pump();
    EXPECT_EQ(GetActiveWindow(), a);
    EXPECT_EQ(GetFocusWindow(), a);
}

// Without a desktop the key state comes from the key events taken so far,
// even when DISPLAY names a server: a held space bar counts only once its
// event has come in.
TEST_F(WindowTest, KeyHeldNowWithoutADesktopFollowsTheKeyEvents) {
    ASSERT_EQ(CurrentDisplayName(), "headless");
    const char* before = std::getenv("DISPLAY");
    const std::string kept = before ? before : "";
    setenv("DISPLAY", ":0", 1);
    EXPECT_FALSE(IsKeyHeldNow(kKeySpace));
    InjectKey(kKeySpace, true);
    EXPECT_TRUE(IsKeyHeldNow(kKeySpace));
    EXPECT_FALSE(IsKeyHeldNow('A'));
    InjectKey(kKeySpace, false);
    EXPECT_FALSE(IsKeyHeldNow(kKeySpace));
    if (before) setenv("DISPLAY", kept.c_str(), 1);
    else unsetenv("DISPLAY");
}
