// Shared fixture of the window tests: a fresh window system on the headless
// display with a manual clock, and a procedure that records what it gets.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "system/display/display.h"
#include "system/window/input.h"
#include "system/window/window.h"

struct Logged {
    sys::WindowHandle window;
    uint32_t message;
    sys::WParam wParam;
    sys::LParam lParam;
};

inline std::vector<Logged>& Log() {
    static std::vector<Logged> log;
    return log;
}

// Messages too frequent or too incidental to show in order tests.
inline bool IsNoise(uint32_t m) {
    return m == sys::kMessageGetMinMaxInfo || m == sys::kMessageNcHitTest || m == sys::kMessageSetCursor ||
           m == sys::kMessageEraseBackground || m == sys::kMessageWindowPosChanging ||
           m == sys::kMessageWindowPosChanged || m == sys::kMessageMouseActivate;
}

inline sys::LResult RecordingProc(sys::WindowHandle w, uint32_t m, sys::WParam wp, sys::LParam lp) {
    if (!IsNoise(m)) Log().push_back({w, m, wp, lp});
    return sys::DefaultWindowProcedure(w, m, wp, lp);
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sys::SelectDisplay("headless"));
        sys::ResetWindowSystem();
        sys::UseManualClock(true);
        Log().clear();
        sys::WindowClass c;
        c.name = "Recorder";
        c.procedure = RecordingProc;
        c.background = sys::ClassBackground::Color(0x000000FF);  // red
        c.style = sys::kClassStyleDoubleClicks;
        ASSERT_NE(sys::RegisterWindowClass(c), 0);
        c.name = "PlainRecorder";
        c.style = 0;
        ASSERT_NE(sys::RegisterWindowClass(c), 0);
    }
    void TearDown() override {
        sys::ResetWindowSystem();
        Log().clear();
    }

    sys::WindowHandle MakeTop(const char* title = "top", uint32_t style = sys::kStyleOverlappedWindow | sys::kStyleVisible,
                              sys::WindowHandle owner = 0) {
        return sys::CreateWindowWithClass(0, "Recorder", title, style, 100, 100, 300, 200, owner, 0, 0, nullptr);
    }
    sys::WindowHandle MakeChild(sys::WindowHandle parent, int x, int y, int w, int h, uint32_t id = 1,
                                const char* cls = "Recorder") {
        return sys::CreateWindowWithClass(0, cls, "", sys::kStyleChild | sys::kStyleVisible, x, y, w, h, parent, id, 0,
                                          nullptr);
    }

    // Takes and dispatches everything waiting, translating keys.
    void Pump() {
        sys::QueuedMessage m;
        while (sys::PeekWindowMessage(&m, 0, 0, 0, sys::kPeekRemove)) {
            if (m.message == sys::kMessageQuit) break;
            sys::TranslateWindowMessage(m);
            sys::DispatchWindowMessage(m);
        }
    }

    // The logged messages (of one window, or all) as their numbers.
    static std::vector<uint32_t> Messages(sys::WindowHandle w = 0, const std::set<uint32_t>& only = {}) {
        std::vector<uint32_t> out;
        for (const Logged& l : Log())
            if ((w == 0 || l.window == w) && (only.empty() || only.count(l.message))) out.push_back(l.message);
        return out;
    }
};
