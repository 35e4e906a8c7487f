// A headless window system on a manual clock with one visible, focused
// top-level window to receive injected input.
#pragma once

#include <gtest/gtest.h>

#include "system/display/display.h"
#include "system/window/input.h"
#include "system/window/messages.h"
#include "system/window/window.h"

class HeadlessWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sys::SelectDisplay("headless"));
        sys::ResetWindowSystem();
        sys::UseManualClock(true);
        sys::WindowClass c;
        c.name = "ListsTestWindow";
        c.procedure = sys::DefaultWindowProcedure;
        ASSERT_NE(sys::RegisterWindowClass(c), 0);
        window_ = sys::CreateWindowWithClass(0, "ListsTestWindow", "test", sys::kStyleOverlapped | sys::kStyleVisible,
                                             10, 10, 300, 200, 0, 0, 0, nullptr);
        ASSERT_NE(window_, 0u);
        sys::SetActiveWindow(window_);
        sys::SetFocusWindow(window_);
    }
    void TearDown() override { sys::ResetWindowSystem(); }
    void Drain() {
        sys::QueuedMessage m;
        while (sys::PeekWindowMessage(&m, 0, 0, 0, sys::kPeekRemove | sys::kPeekNoYield)) sys::DispatchWindowMessage(m);
    }
    sys::WindowHandle window_ = 0;
};
