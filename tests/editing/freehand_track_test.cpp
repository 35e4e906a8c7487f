// The freehand track with the real mouse loop on the headless display: a
// drawn loop becomes a new closed item, a click makes none and reports
// message 82, and the tool to return to comes back.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "../model/view_window_fixture.h"
#include "../platform/port_fixture.h"
#include "editing/current_tool.h"
#include "editing/freehand.h"
#include "editing/track_record.h"
#include "geometry/tool_state.h"
#include "model/geometry_snapshot.h"
#include "model/group.h"
#include "model/selection.h"
#include "model/view_state.h"
#include "path_edit_fixture.h"
#include "platform/graphics_device.h"
#include "system/display/display.h"
#include "system/window/input.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "ui/current_event.h"
#include "ui/event_polling.h"

namespace {

class FreehandTrackTest : public ViewWindowTest {
protected:
    void SetUp() override {
        OpenView("FreehandTrackWindow", 320, 240);
        if (HasFatalFailure()) return;
        CurrentDocument->settings.snapDistance = 6;
        SetSpreadOrigin(1);
        CurrentTool = ReturnTool = kToolItem;
        Drain();
    }
    void TearDown() override {
        DisposeItemCopy();
        GetCurrentEvent() = QueueEventRecord{};
        CurrentTool = ReturnTool = kToolItem;
        CloseView();
    }
    // The scratch item of a freehand box, as the creation dispatcher makes it.
    void NewScratchBox() {
        ItemRecord* item = AllocItemRecord(kItemPlain, true);
        item->kind = kItemPlain;
        item->shape = kShapePathBox;
        item->spread = RefOf(spread);
        item->itemFlags |= kItemBusy;
        ToolScratchItem = item;
    }
    // Presses at the first point and moves on to the next one each time the
    // track draws a piece of the stroke, as a hand would; then releases.
    void Draw(const std::vector<std::pair<int, int>>& points) {
        static std::vector<std::pair<int, int>> pending;
        static std::size_t next;
        pending = points;
        next = 1;
        static auto injectNext = [] {
            if (next < pending.size()) sys::InjectMouseMove({pending[next].first, pending[next].second});
            else if (next == pending.size())
                sys::InjectMouseButton(sys::MouseButton::kLeft, false, {pending.back().first, pending.back().second});
            next++;
        };
        DrawingProcs procs;
        InitDrawingProcs(&procs);
        procs.line = [](std::uint32_t point) {
            DefaultLineProc(point);
            injectNext();
        };
        port.drawingProcs = &procs;
        const auto [h, v] = points.front();
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, {h, v});
        Drain();
        injectNext();
        TrackFreehandTool(Pt(v), pageLeft + Pt(h));
        port.drawingProcs = nullptr;
        Drain();
    }
};

TEST_F(FreehandTrackTest, ALoopDrawnWithTheMouseBecomesAClosedItem) {
    std::vector<std::pair<int, int>> points;
    for (int i = 0; i <= 200; i++) {
        const double a = (-5 + 370.0 * i / 200) * M_PI / 180;
        points.push_back({static_cast<int>(std::lround(200 + 80 * std::cos(a))),
                          static_cast<int>(std::lround(250 + 80 * std::sin(a)))});
    }
    NewScratchBox();
    AlertRecorder alerts;
    Draw(points);
    EXPECT_TRUE(AlertRecorder::Codes().empty()) << (AlertRecorder::Codes().empty() ? 0 : AlertRecorder::Codes()[0]);
    ASSERT_NE(CurrentItem, nullptr);
    ASSERT_NE(CurrentItem->geometry.path, kNoHandle);
    EXPECT_EQ(CurrentItem->shape, kShapePathBox);
    EXPECT_TRUE(PathData(CurrentItem->geometry.path)->flags & kPathClosed);
    EXPECT_FALSE(CurrentItem->itemFlags & kItemBusy);
    EXPECT_EQ(ToolScratchItem, nullptr) << "the scratch item became the item";
    ExpectConsistent();
}

TEST_F(FreehandTrackTest, AClickReportsTooFewPointsAndMakesNothing) {
    NewScratchBox();
    ReturnTool = kToolContent;
    CurrentTool = 20;  // a freehand box tool
    AlertRecorder alerts;
    Draw({{200, 250}});
    EXPECT_EQ(AlertRecorder::Codes(), std::vector<std::int16_t>{kMessageTooFewPoints});
    EXPECT_EQ(CurrentItem, nullptr);
    EXPECT_EQ(ToolScratchItem, nullptr);
    EXPECT_EQ(CurrentTool, kToolContent) << "the tool to return to is current again";
}

}  // namespace
