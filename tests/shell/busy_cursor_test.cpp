// The busy cursor shows only when the work outlasts the timer.
#include <gtest/gtest.h>

#include "shell/busy_cursor.h"
#include "system/display/display.h"
#include "system/window/messages.h"
#include "system/window/window.h"

namespace {

int gStarts = 0;
std::uint32_t gDelay = 0;
void (*gFire)() = nullptr;

class BusyCursorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sys::SelectDisplay("headless"));
        sys::ResetWindowSystem();
        gStarts = 0;
        gFire = nullptr;
        SetBusyTimer({[](std::uint32_t delay, void (*fire)()) { ++gStarts; gDelay = delay; gFire = fire; },
                      [] { gFire = nullptr; }});
        arrow = sys::LoadStandardCursor(sys::kCursorArrow);
        SetCursorHandle(arrow);
    }
    void TearDown() override {
        SetBusyTimer({});
        StopBusyTimer();
    }
    bool WaitShows() const {
        const sys::CursorImage* image = sys::GetCursorImage(sys::GetCursorShape());
        return image != nullptr && image->standardId == sys::kCursorWait;
    }
    sys::CursorHandle arrow = 0;
};

TEST_F(BusyCursorTest, ShortWorkNeverShowsTheWaitCursor) {
    SetCursorHandle(0);
    EXPECT_EQ(gDelay, 2000u);
    EXPECT_FALSE(WaitShows());
    SetCursorHandle(arrow);  // the work ends before the timer
    EXPECT_EQ(gFire, nullptr);
    EXPECT_FALSE(IsBusyTimerPending());
    EXPECT_FALSE(WaitShows());
}

TEST_F(BusyCursorTest, LongWorkShowsItOnceTheTimerFires) {
    SetCursorHandle(0);
    SetCursorHandle(0);  // a second request starts no second timer
    EXPECT_EQ(gStarts, 1);
    ASSERT_NE(gFire, nullptr);
    gFire();
    EXPECT_TRUE(WaitShows());
    SetCursorHandle(0);
    EXPECT_EQ(gStarts, 1);
    SetCursorHandle(arrow);
    EXPECT_FALSE(WaitShows());
}

TEST(BusyCursorThread, TheDefaultTimerIsCancelledByAnyCursor) {
    ASSERT_TRUE(sys::SelectDisplay("headless"));
    sys::ResetWindowSystem();
    SetBusyTimer({});
    SetCursorHandle(0);
    EXPECT_TRUE(IsBusyTimerPending());
    SetCursorHandle(sys::LoadStandardCursor(sys::kCursorArrow));  // joins the waiting thread at once
    EXPECT_FALSE(IsBusyTimerPending());
    StopBusyTimer();
}

}  // namespace
