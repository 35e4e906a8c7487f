#include <vector>

#include "geometry/geometry_work.h"
#include "tests/ui/lists/window_fixture.h"
#include "ui/event_polling.h"
#include "ui/progress.h"

namespace {

class EventPollingTest : public HeadlessWindowTest {
protected:
    void SetUp() override {
        HeadlessWindowTest::SetUp();
        Drain();
        InstallProgressHooks();
        ClearUserInterrupt();
        UpdateProgressBar(100, -1);
    }
    void TearDown() override {
        RemoveProgressHooks();
        ClearUserInterrupt();
        HeadlessWindowTest::TearDown();
    }
};

TEST_F(EventPollingTest, PollLooksTakeRemovesAndMasksFilter) {
    QueueEventRecord e{};
    EXPECT_FALSE(PollEventQueue(kMaskAll, &e));
    EXPECT_EQ(e.message, 0);  // the null event
    sys::InjectMouseButton(sys::MouseButton::kLeft, true, {50, 40});
    sys::InjectMouseButton(sys::MouseButton::kLeft, false, {50, 40});
    EXPECT_FALSE(PollEventQueue(kMaskKeyDown, &e));
    ASSERT_TRUE(PollEventQueue(kMaskLeftDown | kMaskLeftUp, &e));
    EXPECT_EQ(e.message, 513);
    EXPECT_EQ(e.h, 50);
    EXPECT_EQ(e.v, 40);
    ASSERT_TRUE(PollEventQueue(kMaskLeftDown, &e));  // still waiting
    EXPECT_FALSE(TakeQueuedEvent(kMaskKeyUp, &e));
    ASSERT_TRUE(TakeQueuedEvent(kMaskLeftUp, &e));  // a tracking loop's release
    EXPECT_EQ(e.message, 514);
    ASSERT_TRUE(TakeQueuedEvent(kMaskLeftDown, &e));
    EXPECT_FALSE(TakeQueuedEvent(kMaskAll, &e));
}

TEST_F(EventPollingTest, EventTimesAreTicksAfterALongUptime) {
    // Past 2^32 / 60 milliseconds a 32-bit product of the message time overflows.
    sys::AdvanceManualClock(80u * 1000u * 1000u);
    sys::InjectMouseButton(sys::MouseButton::kLeft, true, {10, 10});
    QueueEventRecord e{};
    ASSERT_TRUE(PollEventQueue(kMaskLeftDown, &e));
    EXPECT_EQ(e.time, TicksNow());
    ASSERT_TRUE(TakeQueuedEvent(kMaskLeftDown, &e));
    EXPECT_EQ(e.time, TicksNow());
}

TEST_F(EventPollingTest, WaitForEventDispatchesOthersAndGivesCharacters) {
    sys::InjectMouseButton(sys::MouseButton::kLeft, true, {30, 30});
    sys::InjectMouseButton(sys::MouseButton::kLeft, false, {30, 30});
    sys::InjectKey('A', true);
    QueueEventRecord e{};
    ASSERT_TRUE(WaitForEvent(kMaskKeyDown, &e));
    EXPECT_EQ(e.message, sys::kMessageKeyDown);
    EXPECT_EQ(e.wParam, static_cast<std::uint32_t>('a'));
    EXPECT_FALSE(PollEventQueue(kMaskLeftDown | kMaskLeftUp, &e));  // dispatched on the way
    EXPECT_EQ(GetMessageBeingDispatched(), 0u);
}

TEST_F(EventPollingTest, InterruptPendingLooksWithoutRemoving) {
    EXPECT_EQ(IsUserInterruptPending(), 0);
    sys::InjectMouseButton(sys::MouseButton::kLeft, true, {30, 30});
    EXPECT_EQ(IsUserInterruptPending(), 2);
    sys::InjectKey('X', true);
    EXPECT_EQ(IsUserInterruptPending(), 1);
    EXPECT_EQ(IsUserInterruptPending(), 1);
}

TEST_F(EventPollingTest, EscapeInterruptsUntilCleared) {
    sys::InjectKey('B', true);
    EXPECT_EQ(CheckUserInterrupt(-1, 0), 0);
    QueueEventRecord e{};
    EXPECT_TRUE(PollEventQueue(kMaskKeyDown, &e));  // other keys stay queued
    sys::InjectKeyStroke(sys::kKeyEscape);
    EXPECT_EQ(CheckUserInterrupt(-1, 0), kUserInterrupt);
    EXPECT_EQ(CheckUserInterrupt(5, 10), kUserInterrupt);  // stays set
    EXPECT_EQ(GeometryCheckInterrupt(0, 0), kUserInterrupt) << "geometry reaches the same check";
    ASSERT_TRUE(TakeQueuedEvent(kMaskKeyDown, &e));
    EXPECT_EQ(e.wParam, static_cast<std::uint32_t>('B'));
    ClearUserInterrupt();
    EXPECT_EQ(CheckUserInterrupt(-1, 0), 0);

    sys::InjectKey(sys::kKeyControl, true);
    sys::InjectKey('C', true);
    EXPECT_EQ(CheckUserInterrupt(-1, 0), kUserInterrupt);
    sys::InjectKey('C', false);
    sys::InjectKey(sys::kKeyControl, false);
    ClearUserInterrupt();
}

TEST_F(EventPollingTest, ClicksInterruptOnlyWhenAllowed) {
    sys::InjectMouseButton(sys::MouseButton::kLeft, true, {30, 30});
    EXPECT_EQ(CheckUserInterrupt(-1, 0), 0);
    SetUserInterruptFlags(kInterruptOnClick);
    EXPECT_EQ(CheckUserInterrupt(-1, 0), kUserInterrupt);
    SetUserInterruptFlags(0);
    ClearUserInterrupt();
}

std::vector<ProgressDisplay> gPaints;

TEST_F(EventPollingTest, ProgressUpdatesWithinTheTickRules) {
    gPaints.clear();
    SetProgressPaintProc([](const ProgressDisplay& d) { gPaints.push_back({d.shown, d.percent, nullptr}); });
    UpdateProgressBar(0, 200);
    ASSERT_TRUE(IsProgressShown());
    EXPECT_EQ(gPaints.size(), 1u);  // appearing paints at once
    EXPECT_EQ(CheckUserInterrupt(50, 200), 0);
    EXPECT_EQ(GetProgressPercent(), 25);
    EXPECT_EQ(CheckUserInterrupt(100, 200), 0);
    EXPECT_EQ(GetProgressPercent(), 25) << "within 15 ticks of the last update";
    sys::AdvanceManualClock(300);
    EXPECT_EQ(CheckUserInterrupt(100, 200), 0);
    EXPECT_EQ(GetProgressPercent(), 50);
    EXPECT_EQ(gPaints.size(), 1u) << "the bar repaints at most once a second";
    sys::AdvanceManualClock(1000);
    UpdateProgressBar(150, 200);
    EXPECT_EQ(gPaints.size(), 2u);
    EXPECT_EQ(gPaints.back().percent, 75);

    // Ranges: the second half of the bar, and half of that.
    PushProgressRange(1, 2, 2);
    UpdateProgressBar(1, 2);
    EXPECT_EQ(GetProgressPercent(), 75);
    PopProgressRange(true);
    EXPECT_EQ(GetProgressPercent(), 100);

    UpdateProgressBar(100, -1);
    EXPECT_FALSE(IsProgressShown());
    EXPECT_FALSE(gPaints.back().shown);
    SetProgressPaintProc(nullptr);
}

}  // namespace
