#include "platform/attention.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

TEST_F(Attention, TheCaptionAlternatesWithEachFlashAndIsPlainAfterTheNotice) {
    AttentionNotice notice{window_, 0, 0, 0, 0, nullptr, 0, 0};
    StartAttentionNotice(&notice);
    std::vector<bool> states;
    for (int i = 0; i < 4; ++i) {
        Run(530);
        states.push_back(sys::IsWindowCaptionFlashed(window_));
    }
    EXPECT_EQ(states, (std::vector<bool>{true, false, true, false}));
    Run(10000);
    EXPECT_TRUE(sys::IsWindowCaptionFlashed(window_)) << "the seventh flash leaves the caption flashed";
    StopAttentionNotice(&notice);
    EXPECT_FALSE(sys::IsWindowCaptionFlashed(window_)) << "stopping turns the flash off";
}

TEST_F(Attention, NamedSoundsBeepAndTheNotificationIconFollowsThePreference) {
    std::uint32_t beeps = sys::GetMessageBeepCount();
    const std::string longTip(80, 't');
    AttentionNotice notice{window_, 0x8123, 0, kAttentionDefault, reinterpret_cast<std::uintptr_t>("JobDone"),
                           longTip.c_str(), 0, 9};
    SetAttentionNotificationIcons(false);
    StartAttentionNotice(&notice);
    EXPECT_EQ(sys::GetMessageBeepCount(), beeps + 1) << "a named sound is heard";
    EXPECT_EQ(GetAttentionNotificationIcon(), nullptr) << "the preference is off";
    StopAttentionNotice(&notice);

    SetAttentionNotificationIcons(true);
    StartAttentionNotice(&notice);
    const NotificationIcon* icon = GetAttentionNotificationIcon();
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->window, window_);
    EXPECT_EQ(icon->iconId, 9u);
    EXPECT_EQ(icon->notifyMessage, 0x8123u);
    EXPECT_EQ(std::string(icon->tip), longTip.substr(0, 64)) << "the tip is cut at 64 characters";
    StopAttentionNotice(&notice);
    EXPECT_EQ(GetAttentionNotificationIcon(), nullptr) << "stopping removes the icon";

    notice.tip = nullptr;
    StartAttentionNotice(&notice);
    ASSERT_NE(GetAttentionNotificationIcon(), nullptr);
    EXPECT_STREQ(GetAttentionNotificationIcon()->tip, "Job") << "without a tip the window's title";
    StopAttentionNotice(&notice);
    notice.icon = 0;
    StartAttentionNotice(&notice);
    EXPECT_EQ(GetAttentionNotificationIcon(), nullptr) << "a notice without an icon shows none";
    StopAttentionNotice(&notice);
    SetAttentionNotificationIcons(false);
}

}  // namespace
