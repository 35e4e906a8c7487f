// A path point dragged past the edge of a real document window's view: the
// view scrolls under the drag and the point follows the mouse.
#include <gtest/gtest.h>

#include <cstdint>

#include "../model/model_fixture.h"
#include "editing/mouse_drag.h"
#include "editing/track_record.h"
#include "geometry/items/fixed_geometry.h"
#include "model/item_bounds.h"
#include "geometry/paths/path_conversions.h"
#include "editing/path_edit_tracking.h"
#include "geometry/paths/path_record.h"
#include "model/path_point_marks.h"
#include "model/new_document.h"
#include "model/page_operations.h"
#include "platform/graphics_device.h"
#include "platform/resource_manager.h"
#include "shell/document_paint.h"
#include "shell/message_loop.h"
#include "shell/model_services_shell.h"
#include "shell/preference_records.h"
#include "shell/scroll_bars.h"
#include "shell/view_state.h"
#include "system/display/display.h"
#include "system/module/module.h"
#include "system/window/input.h"
#include "system/window/messages.h"
#include "system/window/window.h"

namespace {

constexpr int kWidth = 500, kHeight = 400;

sys::LResult PaintingProcedure(sys::WindowHandle window, std::uint32_t message, sys::WParam w, sys::LParam l) {
    if (message == sys::kMessagePaint) return PaintDocumentWindow(window);
    if (message == sys::kMessageEraseBackground) return 1;
    return sys::DefaultWindowProcedure(window, message, w, l);
}

class PathEditScrollTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        ASSERT_TRUE(sys::SelectDisplay("headless"));
        sys::ResetWindowSystem();
        sys::UseManualClock(true);
        SetSimulatedScreenFormat(32, false);
        RefreshDevices(nullptr, nullptr, nullptr, nullptr, nullptr);
        CloseAllResourceFiles();
        ASSERT_GT(InitResourceManager(sys::GetProgramModulePath().c_str()), 0);
        ASSERT_TRUE(LoadApplicationPreferences());
        ApplicationPreferences* prefs = GetApplicationPreferences();
        prefs->bezierValue244 = 0;  // no hysteresis, no hold delay
        prefs->bezierValue248 = 0;
        prefs->flags30 &= static_cast<std::uint16_t>(~0x0020);
        sys::WindowClass wc;
        wc.name = "VennarPathScrollTest";
        wc.procedure = PaintingProcedure;
        wc.background = sys::ClassBackground::Color(0x00FFFFFF);
        sys::RegisterWindowClass(wc);
        const Fixed margins[4] = {Pt(36), Pt(36), Pt(36), Pt(36)};
        slot = ApplyDocumentSetup(true, nullptr, Pt(612), Pt(792), margins, true, 1, Pt(12), false, 1);
        ASSERT_EQ(slot, 0);
        ASSERT_TRUE(InsertPages(1, 2, kInsertApplyMaster, nullptr));
        CurrentDocument->settings.editFlags |= 0x0020;  // editing shapes
        CurrentDocument->settings.hitBytes[0] = 3;
        window = sys::CreateWindowWithClass(0, "VennarPathScrollTest", "Document1", sys::kStyleVisible, 0, 0, kWidth,
                                            kHeight, 0, 0, 0, nullptr);
        ASSERT_NE(window, 0u);
        ASSERT_NE(OpenDocumentPort(slot, window), nullptr);
        ASSERT_TRUE(UseCurrentDocumentPort());
        SetDocViewScale(kFixedOne);
        UpdateDocScrollBars();
    }
    void TearDown() override {
        EXPECT_EQ(CurrentTrackRecord().item, kNoItem);
        GetCurrentEvent() = QueueEventRecord{};
        CloseDocumentPort(slot);
        sys::DestroyWindow(window);
        sys::ResetWindowSystem();
        ForgetPreferenceRecords();
        CloseAllResourceFiles();
        ModelTest::TearDown();
    }
    void Paint() {
        sys::InvalidateWindowRect(window, nullptr, false);
        sys::UpdateWindow(window);
    }

    std::int16_t slot = -1;
    sys::WindowHandle window = 0;
};

TEST_F(PathEditScrollTest, APointDraggedPastTheViewsBottomScrollsTheViewAndFollowsTheMouse) {
    ItemRecord* box = AddPathBox(GetSpreadByIndex(1), {Pt(100), Pt(100), Pt(200), Pt(220)});
    ASSERT_EQ(ConvertPathToBezier(box->geometry.path, true), 0);
    HandleHitRecord hit{};
    std::int16_t corner = -1;
    for (std::int16_t k = 0; k < CountDistinctAnchors(box->geometry.path, 0); ++k) {
        const FixedPoint a = PathGetPoint(box->geometry.path, 0, k);
        if (a.v == Pt(200) && a.h == Pt(220)) corner = k;
    }
    ASSERT_GE(corner, 0);
    InitHandleHitRecord(&hit, box, 0, corner, 2, 2);
    SetCurrentItem(box);
    CurrentDocument->currentSpread = 1;
    Paint();
    ASSERT_LT(CurrentDocument->scrollV, CurrentDocument->scrollVMax) << "the view can scroll down";
    const std::int32_t scrollBefore = CurrentDocument->scrollV;

    // The press on the corner, in the window's pixels.
    SetSpreadOrigin(1);
    ShortPoint press = {0, 0};
    {
        ShortRect r;
        GetItemScreenRect(box, &r, false, 0);
        ShortPoint origin;
        GetSpreadOrigin(1, &origin);
        press = {static_cast<std::int16_t>(r.right - 1 + origin.h), static_cast<std::int16_t>(r.bottom - 1 + origin.v)};
    }
    ASSERT_EQ(ComputePointDistance(ScreenPointToPage(press), {Pt(200), Pt(220)}) < Pt(2), true);
    QueueEventRecord& event = GetCurrentEvent();
    event = QueueEventRecord{};
    event.message = 513;
    event.window = window;
    event.h = press.h;
    event.v = press.v;
    event.time = 1000;
    // The window holds the mouse from the press on, as the drag's capture
    // does, so that the moves below it reach it.
    sys::SetCaptureWindow(window);
    sys::InjectMouseButton(sys::MouseButton::kLeft, true, {press.h, press.v});
    const sys::Point below{press.h, kHeight + 30};
    sys::InjectMouseMove({press.h, press.v + 20});
    sys::InjectMouseMove(below);
    sys::InjectMouseButton(sys::MouseButton::kLeft, false, below);
    TrackPathEdit(hit);
    sys::ReleaseCaptureWindow();

    EXPECT_GT(CurrentDocument->scrollV, scrollBefore) << "the view scrolled down";
    const FixedPoint expected = ScreenPointToPage({std::int16_t(below.x), std::int16_t(below.y)});
    const FixedPoint now = PathGetPoint(box->geometry.path, 0, corner);
    EXPECT_LT(ComputePointDistance(now, expected), Pt(2)) << "the point is where the mouse is over the scrolled page";
    EXPECT_EQ(GetEditOffscreen(), kNoHandle) << "the copy goes with the press";
    Paint();
}

}  // namespace
