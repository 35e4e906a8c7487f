// A path point dragged in the real program with Snap to Guides on: the point
// lands on the margin, and each release lets go of the guide the cursor was
// taken to, so that the next drag takes the cursor onto it again.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "geometry/items/view_scale.h"
#include "geometry/paths/path_record.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/group.h"
#include "model/item.h"
#include "model/item_caches.h"
#include "model/item_list.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/view_state.h"
#include "platform/graphics_port.h"
#include "scripted_program.h"
#include "shell/frame_window.h"
#include "shell/snapping.h"
#include "system/window/input.h"

namespace e2e {
namespace {

class PathPointSnappingTest : public ScriptedProgramTest {
protected:
    static sys::Point ScreenOf(FixedPoint page) {
        EXPECT_TRUE(UseCurrentDocumentPort());
        SetSpreadOrigin(1);
        const FixedPoint p = ScalePointToView(page.v, page.h);
        ShortPoint q{static_cast<std::int16_t>(FixedRoundToInt(p.h)), static_cast<std::int16_t>(FixedRoundToInt(p.v))};
        PortPointToScreen(&q);
        ResetViewOrigin();
        return {q.h, q.v};
    }
    static void Drag(sys::Point from, sys::Point to) {
        sys::InjectMouseMove(from);
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, from);
        sys::InjectMouseMove({from.x, (from.y + to.y) / 2});
        sys::InjectMouseMove(to);
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, to);
    }
};

TEST_F(PathPointSnappingTest, EachReleaseLetsGoOfTheGuideTheCursorWentTo) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    ItemRecord* box = nullptr;
    Fixed guide = 0, left = 0;
    steps.push_back([&] {
        DocumentSettings& s = CurrentDocument->settings;
        s.displayFlags |= kViewSnapToGuides;
        s.displayFlags &= static_cast<std::uint16_t>(~kViewRulersShown);
        s.editFlags |= 0x0020;  // editing shapes
        SpreadRecord* spread = GetSpreadByIndex(1);
        const FixedRect page = GetPageEntry(spread, 0)->rect;
        PageLocation location{1, static_cast<std::uint16_t>(PageColumn(page.left)), 0, 0, 0};
        FixedRect margins;
        GetPageMarginRect(spread, &margins, location);
        guide = margins.top + kFixedOne;
        left = page.left + IntToFixed(150);
        // A Bezier box whose top edge lies 40 points below the top margin.
        const FixedRect r{guide + IntToFixed(40), left, guide + IntToFixed(140), left + IntToFixed(100)};
        box = AllocItemRecord(kItemPlain, true);
        box->kind = kItemPlain;
        box->shape = kShapePathBox;
        box->geometry.box = r;
        box->geometry.path = NewRectPath(r);
        box->itemNumber = ++s.itemCounter;
        RelinkItemAfter(box, spread);
        InvalidateItemCaches(box, 0x81FF);
        CurrentTool = kToolItem;
        SetCurrentItem(box);
        ResetCursorTarget();
        // The top left corner taken to 2 points below the margin.
        Drag(ScreenOf({r.top, r.left}), ScreenOf({guide + IntToFixed(2), r.left}));
    });
    auto corner = [&] {
        const Handle path = box->geometry.path;
        for (std::int16_t k = 0; k < CountDistinctAnchors(path, 0); ++k)
            if (PathGetPoint(path, 0, k).h == left && PathGetPoint(path, 0, k).v < guide + IntToFixed(100)) return k;
        return std::int16_t(-1);
    };
    steps.push_back([&] {
        const std::int16_t k = corner();
        ASSERT_GE(k, 0) << "the corner moved";
        EXPECT_EQ(PathGetPoint(box->geometry.path, 0, k).v, guide) << "onto the margin";
        EXPECT_EQ(GetLastCursorTarget().h, kNoCursorTarget);
        EXPECT_EQ(GetLastCursorTarget().v, kNoCursorTarget) << "the release let the guide go";
        // Away and back: the cursor goes onto the margin again at the second drag.
        const FixedPoint at = PathGetPoint(box->geometry.path, 0, k);
        Drag(ScreenOf(at), ScreenOf({guide + IntToFixed(30), left}));
    });
    steps.push_back([&] {
        const std::int16_t k = corner();
        ASSERT_GE(k, 0);
        const FixedPoint at = PathGetPoint(box->geometry.path, 0, k);
        ASSERT_NEAR(at.v, guide + IntToFixed(30), kFixedOne);
        Drag(ScreenOf(at), ScreenOf({guide + IntToFixed(3), left}));
    });
    steps.push_back([&] {
        const std::int16_t k = corner();
        ASSERT_GE(k, 0);
        EXPECT_EQ(PathGetPoint(box->geometry.path, 0, k).v, guide);
        EXPECT_EQ(GetLastCursorTarget().v, kNoCursorTarget);
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

}  // namespace
}  // namespace e2e
