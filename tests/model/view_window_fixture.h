// A model test with a headless view the mouse loops can run in: a popup
// window that takes the pointer, a graphics port drawing into a white test
// surface, and a new document at 100 % scrolled so that its first page's
// left edge is at the port's left, rulers off.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "../platform/port_fixture.h"
#include "geometry/tool_state.h"
#include "model/document_slots.h"
#include "model/view_state.h"
#include "model_fixture.h"
#include "platform/graphics_device.h"
#include "system/display/display.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "ui/event_polling.h"
#include "ui/pending_error.h"

class ViewWindowTest : public ModelTest {
protected:
    // Everything before the test's own set-up: the window of the class
    // named, the model, the port on a surface of the size given, the
    // document. A failed step is a fatal failure of the test.
    void OpenView(const char* windowClass, int surfaceWidth, int surfaceHeight) {
        ASSERT_TRUE(sys::SelectDisplay("headless"));
        sys::ResetWindowSystem();
        sys::UseManualClock(true);
        sys::WindowClass c;
        c.name = windowClass;
        c.procedure = sys::DefaultWindowProcedure;
        ASSERT_NE(sys::RegisterWindowClass(c), 0);
        window = sys::CreateWindowWithClass(0, windowClass, "view", sys::kStylePopup | sys::kStyleVisible, 0, 0, 700, 500,
                                            0, 0, 0, nullptr);
        ASSERT_NE(window, 0u);
        ModelTest::SetUp();
        SetSimulatedScreenFormat(32, false);
        RefreshDevices(nullptr, nullptr, nullptr, nullptr, nullptr);
        OpenGraphicsPort(&port);
        surface = std::make_unique<TestMap>(surfaceWidth, surfaceHeight, 32);
        surface->Fill(0xFFFFFF);
        SetPortPixelMap(&surface->map);
        ASSERT_EQ(NewDocument(false), 0);
        CurrentDocument->settings.viewScale = kFixedOne;
        spread = GetSpreadByIndex(1);
        pageLeft = GetPageEntry(spread, 0)->rect.left;
        pageTop = GetPageEntry(spread, 0)->rect.top;
        CurrentDocument->settings.displayFlags &= ~kViewRulersShown;
        CurrentDocument->scrollH = std::int16_t(FixedRoundToInt(pageLeft));
        CurrentDocument->scrollV = 0;
    }
    // Everything after the test's own tear-down.
    void CloseView() {
        SetCurrentPort(&port);
        SetPortPixelMap(nullptr);
        CloseGraphicsPort(&port);
        surface.reset();
        ModelTest::TearDown();
        sys::ResetWindowSystem();
    }
    // Dispatches what the window has queued.
    static void Drain() {
        sys::QueuedMessage m;
        while (sys::PeekWindowMessage(&m, 0, 0, 0, sys::kPeekRemove | sys::kPeekNoYield)) sys::DispatchWindowMessage(m);
    }

    sys::WindowHandle window = 0;
    GraphicsPort port{};
    std::unique_ptr<TestMap> surface;
    SpreadRecord* spread = nullptr;
    Fixed pageLeft = 0, pageTop = 0;
};
