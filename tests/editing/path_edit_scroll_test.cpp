// A path point dragged past the edge of a real document window's view: the
// view scrolls under the drag and the point follows the mouse.
#include <gtest/gtest.h>

#include <cstdint>

#include "../model/model_fixture.h"
#include "editing/path_edit_tracking.h"
#include "editing/track_record.h"
#include "geometry/items/fixed_geometry.h"
#include "geometry/paths/path_conversions.h"
#include "geometry/paths/path_record.h"
#include "model/item_bounds.h"
#include "model/mouse_drag.h"
#include "model/new_document.h"
#include "model/page_operations.h"
#include "model/path_point_marks.h"
#include "model/preference_records.h"
#include "model/view_state.h"
#include "platform/graphics_device.h"
#include "platform/resource_manager.h"
#include "shell/document_paint.h"
#include "shell/scroll_bars.h"
#include "system/display/display.h"
#include "system/module/module.h"
#include "system/window/input.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "tests/document_window_fixture.h"
#include "ui/current_event.h"
#include "ui/event_polling.h"

namespace {

constexpr int kWidth = 500, kHeight = 400;

class PathEditScrollTest : public PaintedDocumentTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartDocumentWindows("VennarPathScrollTest", PaintingProcedure, true));
        ApplicationPreferences* prefs = GetApplicationPreferences();
        prefs->pathDragThreshold = 0;  // no hysteresis, no hold delay
        prefs->pathDragHoldDelay = 0;
        prefs->flags30 &= static_cast<std::uint16_t>(~0x0020);
        ASSERT_NO_FATAL_FAILURE(NewWindowDocument(792, 612, true, 1, false));
        ASSERT_TRUE(InsertPages(1, 2, kInsertApplyMaster, nullptr));
        CurrentDocument->settings.editFlags |= 0x0020;  // editing shapes
        CurrentDocument->settings.hitBytes[0] = 3;
        ASSERT_NO_FATAL_FAILURE(OpenDocumentWindow(kWidth, kHeight, kFixedOne));
        UpdateDocScrollBars();
    }
    void TearDown() override {
        EXPECT_EQ(CurrentTrackRecord().item, kNoItem);
        GetCurrentEvent() = QueueEventRecord{};
        CloseDocumentWindows();
    }
    void Paint() {
        sys::InvalidateWindowRect(window, nullptr, false);
        sys::UpdateWindow(window);
    }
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
