// The queue: sent and posted messages, peeking, ranges, status, timers, quit.
#include "window_test_support.h"

using namespace sys;

namespace {
LResult PostThenSendProc(WindowHandle w, uint32_t m, WParam wp, LParam lp) {
    if (m == kMessageUser) {
        PostWindowMessage(w, kMessageUser + 1);
        SendWindowMessage(w, kMessageUser + 2);
    }
    return RecordingProc(w, m, wp, lp);
}
}  // namespace

TEST_F(WindowTest, PostedMessagesComeAfterSentOnes) {
    WindowHandle w = MakeTop();
    SetWindowProcedure(w, PostThenSendProc);
    PostWindowMessage(w, kMessageUser + 3);
    Log().clear();
    SendWindowMessage(w, kMessageUser);
    EXPECT_EQ(Messages(w), (std::vector<uint32_t>{kMessageUser + 2, kMessageUser}));
    Pump();
    EXPECT_EQ(Messages(w, {kMessageUser, kMessageUser + 1, kMessageUser + 2, kMessageUser + 3}),
              (std::vector<uint32_t>{kMessageUser + 2, kMessageUser, kMessageUser + 3, kMessageUser + 1}));
}

TEST_F(WindowTest, PeekWithoutRemovalAndByRange) {
    WindowHandle a = MakeTop("a");
    WindowHandle b = MakeTop("b");
    Pump();
    PostWindowMessage(a, kMessageUser + 5);
    PostWindowMessage(b, kMessageCommand, 7);
    PostWindowMessage(0, kMessageUser + 9);  // a thread message
    QueuedMessage m;
    ASSERT_TRUE(PeekWindowMessage(&m, 0, 0, 0, kPeekNoRemove));
    EXPECT_EQ(m.message, kMessageUser + 5);
    ASSERT_TRUE(PeekWindowMessage(&m, 0, kMessageCommand, kMessageCommand, kPeekRemove));
    EXPECT_EQ(m.window, b);
    EXPECT_FALSE(PeekWindowMessage(&m, b, 0, 0, kPeekRemove));
    ASSERT_TRUE(PeekWindowMessage(&m, 0xFFFFFFFF, 0, 0, kPeekRemove));
    EXPECT_EQ(m.window, 0u);
    EXPECT_EQ(m.message, kMessageUser + 9);
    ASSERT_TRUE(PeekWindowMessage(&m, a, 0, 0, kPeekRemove));
    EXPECT_EQ(m.message, kMessageUser + 5);
    EXPECT_FALSE(PeekWindowMessage(&m, 0, 0, 0, kPeekRemove));
}

TEST_F(WindowTest, QueueStatusReportsWaitingAndNewKinds) {
    WindowHandle w = MakeTop();
    Pump();
    GetQueueStatus(kQueueAllEvents);
    EXPECT_EQ(GetQueueStatus(kQueueAllEvents), 0u);
    InjectMouseMove(ClientToScreen(w, Point{5, 5}));
    uint32_t s = GetQueueStatus(kQueueMouse);
    EXPECT_EQ(HighWord(s) & kQueueMouseMove, kQueueMouseMove);
    EXPECT_EQ(LowWord(s) & kQueueMouseMove, kQueueMouseMove);
    s = GetQueueStatus(kQueueMouse);
    EXPECT_EQ(HighWord(s) & kQueueMouseMove, kQueueMouseMove) << "still waiting";
    EXPECT_EQ(LowWord(s), 0u) << "but not new";
    InjectMouseButton(MouseButton::kLeft, true, ClientToScreen(w, Point{5, 5}));
    EXPECT_TRUE(HighWord(GetQueueStatus(kQueueMouseButton)) & kQueueMouseButton);
}

TEST_F(WindowTest, TimerFiresAtItsPeriod) {
    WindowHandle w = MakeTop();
    Pump();
    uint32_t start = GetTickCount();
    SetWindowTimer(w, 333, 200);
    std::vector<uint32_t> times;
    QueuedMessage m;
    while (times.size() < 3 && GetWindowMessage(&m) > 0) {
        if (m.message == kMessageTimer) {
            EXPECT_EQ(m.wParam, 333u);
            times.push_back(m.time - start);
        }
        DispatchWindowMessage(m);
    }
    EXPECT_EQ(times, (std::vector<uint32_t>{200, 400, 600}));
    // A timer message is not queued twice when the loop falls behind.
    AdvanceManualClock(1000);
    int timers = 0;
    while (PeekWindowMessage(&m, 0, kMessageTimer, kMessageTimer, kPeekRemove)) ++timers;
    EXPECT_EQ(timers, 1);
    EXPECT_TRUE(KillWindowTimer(w, 333));
    EXPECT_FALSE(KillWindowTimer(w, 333));
}

TEST_F(WindowTest, TimerProcedureAndWaitWithTimeout) {
    static int calls = 0;
    calls = 0;
    uint64_t id = SetWindowTimer(0, 0, 50, [](WindowHandle, uint32_t, uint64_t, uint32_t) { ++calls; });
    EXPECT_NE(id, 0u);
    EXPECT_FALSE(WaitForQueueEvent(kQueueTimer, 20)) << "nothing due within 20 ms";
    EXPECT_TRUE(WaitForQueueEvent(kQueueTimer, 100));
    QueuedMessage m;
    ASSERT_TRUE(PeekWindowMessage(&m, 0, 0, 0, kPeekRemove));
    DispatchWindowMessage(m);
    EXPECT_EQ(calls, 1);
}

TEST_F(WindowTest, QuitComesAfterPostedMessages) {
    WindowHandle w = MakeTop();
    Pump();
    PostQuitMessage(3);
    PostWindowMessage(w, kMessageUser);
    QueuedMessage m;
    EXPECT_EQ(GetWindowMessage(&m), 1);
    EXPECT_EQ(m.message, kMessageUser);
    EXPECT_EQ(GetWindowMessage(&m), 0);
    EXPECT_EQ(m.wParam, 3u);
}

TEST_F(WindowTest, RegisteredMessagesAndIdleHook) {
    uint32_t a = RegisterWindowMessage("MSWHEEL_ROLLMSG");
    EXPECT_GE(a, kMessageRegisteredFirst);
    EXPECT_EQ(RegisterWindowMessage("mswheel_rollmsg"), a);
    EXPECT_NE(RegisterWindowMessage("Other"), a);
    static int idle = 0;
    idle = 0;
    SetIdleHook([](void*) { ++idle; PostWindowMessage(0, kMessageUser); }, nullptr);
    QueuedMessage m;
    EXPECT_EQ(GetWindowMessage(&m), 1);
    EXPECT_EQ(idle, 1);
    EXPECT_EQ(m.message, kMessageUser);
}

// A message's 32-bit time lands on the 64-bit clock also when the 32-bit
// count wrapped between the message and now.
TEST_F(WindowTest, MessageTimesWidenAcrossTheMillisecondWrap) {
    AdvanceManualClock(0xFFFFFFFFu - GetTickCount() - 50);  // 50 ms before the wrap
    const uint32_t before = GetTickCount();
    const uint64_t before64 = GetTickCount64();
    EXPECT_EQ(WidenTickCount(before), before64);
    AdvanceManualClock(120);
    EXPECT_EQ(GetTickCount(), 69u) << "the 32-bit count wrapped";
    EXPECT_EQ(GetTickCount64(), before64 + 120);
    EXPECT_EQ(WidenTickCount(before), before64) << "a time from before the wrap";
    EXPECT_EQ(WidenTickCount(GetTickCount()), before64 + 120);
}

TEST_F(WindowTest, MessageTimeAndPositionFollowTheMessage) {
    WindowHandle w = MakeTop();
    Pump();
    AdvanceManualClock(1234);
    Point p = ClientToScreen(w, Point{3, 4});
    InjectMouseButton(MouseButton::kLeft, true, p);
    QueuedMessage m;
    while (PeekWindowMessage(&m, 0, 0, 0, kPeekRemove) && m.message != kMessageLeftButtonDown) {
    }
    EXPECT_EQ(GetMessageTime(), GetTickCount());
    EXPECT_EQ(GetMessagePosition(), p);
    EXPECT_EQ(GetKeyState(kKeyLeftButton) < 0, true);
}
