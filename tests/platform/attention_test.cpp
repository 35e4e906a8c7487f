#include "platform/attention.h"

#include <gtest/gtest.h>

#include "system/display/display.h"
#include "system/window/messages.h"
#include "system/window/window.h"

namespace {

class Attention : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sys::SelectDisplay("headless"));
        sys::ResetWindowSystem();
        sys::UseManualClock(true);
        sys::WindowClass c;
        c.name = "VennarAttentionTest";
        c.procedure = sys::DefaultWindowProcedure;
        sys::RegisterWindowClass(c);
        window_ = sys::CreateWindowWithClass(0, "VennarAttentionTest", "Job", sys::kStyleVisible, 0, 0, 200, 100, 0,
                                             0, 0, nullptr);
        ASSERT_NE(window_, 0u);
    }
    void TearDown() override { sys::ResetWindowSystem(); }
    void Run(int ms) {
        for (int t = 0; t < ms; t += 10) {
            sys::AdvanceManualClock(10);
            sys::QueuedMessage m;
            while (sys::PeekWindowMessage(&m, 0, 0, 0, sys::kPeekRemove)) sys::DispatchWindowMessage(m);
        }
    }
    sys::WindowHandle window_ = 0;
};

TEST_F(Attention, FlashesSevenTimesAtMostAndBeeps) {
    AttentionNotice notice{window_, 0, 0, 0, kAttentionDefault, nullptr, 0, 0};
    std::uint32_t beeps = sys::GetMessageBeepCount();
    EXPECT_EQ(StartAttentionNotice(&notice), 0);
    EXPECT_EQ(sys::GetMessageBeepCount(), beeps + 1);
    Run(2000);
    EXPECT_EQ(GetAttentionFlashCount(), 3);
    Run(10000);
    EXPECT_EQ(GetAttentionFlashCount(), kAttentionFlashes);
    // A new notice starts counting again; stopping ends the flashing.
    notice.sound = 0;
    StartAttentionNotice(&notice);
    EXPECT_EQ(sys::GetMessageBeepCount(), beeps + 1) << "no sound asked";
    Run(1100);
    EXPECT_EQ(GetAttentionFlashCount(), 2);
    EXPECT_EQ(StopAttentionNotice(&notice), 0);
    Run(3000);
    EXPECT_EQ(GetAttentionFlashCount(), 2);
}

}  // namespace
