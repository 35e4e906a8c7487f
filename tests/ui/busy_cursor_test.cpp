// The busy cursor shows only when the work outlasts the timer.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/resource_manager.h"
#include "system/display/display.h"
#include "system/module/module.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "tests/callback_subscriber.h"
#include "tests/program_resources.h"
#include "ui/busy_cursor.h"
#include "ui/framework_errors.h"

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

// The default timer's one thread serves request after request: many armed
// and cancelled in a row, then one left to run out, which shows the wait cursor.
TEST(BusyCursorThread, TheDefaultTimerFiresForTheLastOfManyRequests) {
    ASSERT_TRUE(sys::SelectDisplay("headless"));
    sys::ResetWindowSystem();
    SetBusyTimer({});
    const sys::CursorHandle arrow = sys::LoadStandardCursor(sys::kCursorArrow);
    for (int i = 0; i < 50; i++) {
        SetCursorHandle(0);
        SetCursorHandle(arrow);
    }
    auto waitShows = [] {
        const sys::CursorImage* image = sys::GetCursorImage(sys::GetCursorShape());
        return image != nullptr && image->standardId == sys::kCursorWait;
    };
    EXPECT_FALSE(waitShows());
    SetCursorHandle(0);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!waitShows() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(waitShows());
    SetCursorHandle(arrow);
    EXPECT_FALSE(waitShows());
    StopBusyTimer();
}

}  // namespace

// ---- Cursors by id ---------------------------------------------------------------

namespace cursors {

std::int16_t gReplaceWith = -100;  // -100: modules leave the request alone
bool gHandled = false;

bool CursorModules(std::int16_t callback, void* record) {
    if (callback != kCallbackCursorRequest || gReplaceWith == -100) return false;
    auto* request = static_cast<CursorRequestRecord*>(record);
    request->cursorId = gReplaceWith;
    request->handled = gHandled ? 1 : 0;
    return true;
}

// The module host's routing: who was offered the request, and whether any
// module subscribed to it.
std::vector<std::int16_t> gTargets;
std::uint32_t RouteCursorRequest(void* record) {
    gTargets.push_back(test_callbacks::RunningTarget());
    CursorModules(static_cast<std::int16_t>(test_callbacks::CallbackIdOf(record)), record);
    return 0;
}

class CursorTableTest : public BusyCursorTest {
protected:
    void SetUp() override {
        BusyCursorTest::SetUp();
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        LoadCursorTable();
        test_callbacks::StartHost();
        test_callbacks::Subscribe(kCallbackCursorRequest, RouteCursorRequest);
        gReplaceWith = -100;
        gHandled = false;
        gTargets.clear();
    }
    void TearDown() override {
        test_callbacks::StopHost();
        SetCursorLock(false);
        FreeCursorTable();
        BusyCursorTest::TearDown();
    }
    std::uint32_t ShownStandardId() const { return sys::GetCursorImage(sys::GetCursorShape())->standardId; }
};

TEST_F(CursorTableTest, SlotsHoldTheSystemAndTheProgramsCursors) {
    struct { std::int16_t id; std::uint32_t standard; } cases[] = {
        {0, sys::kCursorArrow}, {1, sys::kCursorIBeam}, {2, sys::kCursorCross},
        {kCursorIdWait, sys::kCursorWait}, {kCursorIdHelp, sys::kCursorHelp},
        {3, 0}, {15, 0}, {46, 0},  // program cursors 1001, 1029, 1052
    };
    for (const auto& c : cases) {
        SetCursorById(c.id);
        EXPECT_EQ(ShownStandardId(), c.standard) << c.id;
    }
    EXPECT_NE(GetTableCursor(3), GetTableCursor(4));
    EXPECT_EQ(GetTableCursor(kCursorTableSize), 0u);
}

TEST_F(CursorTableTest, ANegativeIdIsTheBusyCursorAndTheLockStopsRequestsById) {
    SetCursorById(-1);
    EXPECT_TRUE(IsBusyTimerPending());
    SetCursorById(kCursorIdArrow);
    EXPECT_FALSE(IsBusyTimerPending());
    SetCursorLock(true);
    SetCursorById(2);
    EXPECT_EQ(ShownStandardId(), sys::kCursorArrow) << "locked";
    SetCursorHandle(GetTableCursor(1));
    EXPECT_EQ(ShownStandardId(), sys::kCursorIBeam) << "handles still work";
}

TEST_F(CursorTableTest, AModuleMayReplaceOrTakeOverTheRequest) {
    gReplaceWith = 2;
    SetCursorById(0);
    EXPECT_EQ(ShownStandardId(), sys::kCursorCross);
    gReplaceWith = -1;
    SetCursorById(0);
    EXPECT_TRUE(IsBusyTimerPending()) << "even the busy cursor";
    SetCursorHandle(GetTableCursor(0));
    gHandled = true;
    gReplaceWith = 2;
    SetCursorById(1);
    EXPECT_EQ(ShownStandardId(), sys::kCursorArrow) << "a module that handled it set its own";
}

TEST_F(CursorTableTest, OnlyTheFirstModuleThatTakesTheRequestIsAskedAndOnlyWhenOneSubscribed) {
    gReplaceWith = 2;
    SetCursorById(0);
    EXPECT_EQ(gTargets, (std::vector<std::int16_t>{kTargetFirstEligible}));
    gTargets.clear();
    test_callbacks::StartHost();  // no module subscribed
    SetCursorById(1);
    EXPECT_TRUE(gTargets.empty()) << "no module subscribed: none is asked";
    EXPECT_EQ(ShownStandardId(), sys::kCursorIBeam);
}

}  // namespace cursors
