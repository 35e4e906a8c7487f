// Snapping in the real program: a box dragged by its top lands with its
// bottom on the page's bottom margin when that comes within the snap
// distance, a ruler guide snaps only from its view-scale threshold up, and
// nothing snaps with Snap to Guides off.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "geometry/items/view_scale.h"
#include "model/document.h"
#include "model/group.h"
#include "model/item.h"
#include "model/item_list.h"
#include "model/selection.h"
#include "model/spread.h"
#include "platform/graphics_port.h"
#include "platform/memory.h"
#include "scripted_program.h"
#include "shell/frame_window.h"
#include "shell/model_services_shell.h"
#include "shell/snapping.h"
#include "shell/view_state.h"
#include "system/window/input.h"

namespace e2e {
namespace {

class SnappingTest : public ScriptedProgramTest {
protected:
    ItemRecord* AddBox(Fixed top) {
        SpreadRecord* spread = GetSpreadByIndex(1);
        const FixedRect page = GetPageEntry(spread, 0)->rect;
        ItemRecord* item = AllocItemRecord(kItemPlain, true);
        item->kind = kItemPlain;
        item->shape = kShapeRectangle;
        const Fixed left = page.left + IntToFixed(150);
        item->geometry.box = {top, left, top + IntToFixed(100), left + IntToFixed(100)};
        item->itemNumber = ++CurrentDocument->settings.itemCounter;
        RelinkItemAfter(item, spread);
        return item;
    }
    static sys::Point ScreenOf(FixedPoint page) {
        EXPECT_TRUE(UseCurrentDocumentPort());
        SetSpreadOrigin(1);
        const FixedPoint p = ScalePointToView(page.v, page.h);
        ShortPoint q{static_cast<std::int16_t>(FixedRoundToInt(p.h)), static_cast<std::int16_t>(FixedRoundToInt(p.v))};
        PortPointToScreen(&q);
        ResetViewOrigin();
        return {q.h, q.v};
    }
    // Presses 5 points below the box's top and drags it down by dv points.
    static void DragDown(ItemRecord* box, Fixed dv) {
        SetCurrentItem(nullptr);
        const FixedRect& r = box->geometry.box;
        const sys::Point from = ScreenOf({r.top + IntToFixed(5), r.left + IntToFixed(25)});
        const sys::Point to = ScreenOf({r.top + IntToFixed(5) + dv, r.left + IntToFixed(25)});
        sys::InjectMouseMove(from);
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, from);
        sys::InjectMouseMove({from.x, from.y + 8});
        sys::InjectMouseMove({to.x, (from.y + to.y) / 2});
        sys::InjectMouseMove(to);
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, to);
    }
    static Fixed BottomMargin() {
        SpreadRecord* spread = GetSpreadByIndex(1);
        PageLocation location{1, static_cast<std::uint16_t>(PageColumn(GetPageEntry(spread, 0)->rect.left)), 0, 0, 0};
        FixedRect margins;
        GetPageMarginRect(spread, &margins, location);
        return margins.bottom + kFixedOne;
    }
    // One horizontal guide on the first page at v, shown from the threshold up.
    static void AddHorizontalGuide(Fixed v, Fixed threshold) {
        PageEntry* page = GetPageEntry(GetSpreadByIndex(1), 0);
        if (page->guides == kNoHandle) page->guides = NewGuideList();
        GuideListHeader header{0, 1};
        GuideEntry entry{};
        entry.position = v;
        entry.viewWords[1] = static_cast<std::uint32_t>(threshold);
        ASSERT_TRUE(ResizeHandle(page->guides, sizeof header + sizeof entry));
        std::memcpy(DerefHandleAs<std::uint8_t>(page->guides), &header, sizeof header);
        std::memcpy(DerefHandleAs<std::uint8_t>(page->guides) + sizeof header, &entry, sizeof entry);
    }
};

TEST_F(SnappingTest, ABoxHeldByItsTopSnapsItsBottomToTheMargin) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    ItemRecord* box = nullptr;
    Fixed margin = 0;
    steps.push_back([&] {
        CurrentDocument->settings.displayFlags |= kViewSnapToGuides;
        margin = BottomMargin();
        // The bottom ends 40 points above the margin; the drag brings it to 2 points off.
        box = AddBox(margin - IntToFixed(140));
        CurrentTool = kToolItem;
        SetCurrentItem(box);
        DragDown(box, IntToFixed(38));
    });
    steps.push_back([&] {
        EXPECT_EQ(box->geometry.box.bottom, margin) << "the far edge lands on the margin";
        EXPECT_EQ(box->geometry.box.bottom - box->geometry.box.top, IntToFixed(100));
        // Far from every guide the drag is as the mouse went.
        const Fixed before = box->geometry.box.top;
        DragDown(box, -IntToFixed(60));
        (void)before;
    });
    steps.push_back([&] {
        EXPECT_NEAR(box->geometry.box.bottom, margin - IntToFixed(60), kFixedOne);
        CurrentDocument->settings.displayFlags &= static_cast<std::uint16_t>(~kViewSnapToGuides);
        DragDown(box, IntToFixed(58));
    });
    steps.push_back([&] {
        EXPECT_NE(box->geometry.box.bottom, margin) << "nothing snaps with Snap to Guides off";
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

TEST_F(SnappingTest, AGuideSnapsOnlyFromItsThreshold) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    ItemRecord* box = nullptr;
    Fixed guide = 0;
    steps.push_back([&] {
        CurrentDocument->settings.displayFlags |= kViewSnapToGuides;
        const FixedRect page = GetPageEntry(GetSpreadByIndex(1), 0)->rect;
        guide = page.top + IntToFixed(300);
        // Above the current scale: not shown, no snap.
        AddHorizontalGuide(guide, CurrentDocument->settings.viewScale + kFixedOne);
        box = AddBox(guide - IntToFixed(140));
        CurrentTool = kToolItem;
        SetCurrentItem(box);
        DragDown(box, IntToFixed(38));
    });
    steps.push_back([&] {
        EXPECT_NE(box->geometry.box.bottom, guide) << "a guide above its threshold does not snap";
        AddHorizontalGuide(guide, CurrentDocument->settings.viewScale);
        DragDown(box, -IntToFixed(20));
    });
    steps.push_back([&] { DragDown(box, IntToFixed(19)); });
    steps.push_back([&] {
        EXPECT_EQ(box->geometry.box.bottom, guide) << "at its threshold it does";
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// The cursor is moved onto the margin it snapped to on that axis alone, and
// only when the target changes: moving along the margin leaves it alone.
TEST_F(SnappingTest, TheCursorJumpsOntoAGuideOnTheSnappedAxisOnce) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        CurrentDocument->settings.displayFlags |= kViewSnapToGuides;
        CurrentDocument->settings.displayFlags &= static_cast<std::uint16_t>(~kViewRulersShown);
        SpreadRecord* spread = GetSpreadByIndex(1);
        const FixedRect page = GetPageEntry(spread, 0)->rect;
        PageLocation location{1, static_cast<std::uint16_t>(PageColumn(page.left)), 0, 0, 0};
        FixedRect margins;
        GetPageMarginRect(spread, &margins, location);
        const Fixed guide = margins.top + kFixedOne;
        const Fixed h = (margins.left + margins.right) / 2 + IntToFixed(7);
        const sys::Point near = ScreenOf({guide + IntToFixed(3), h});
        const sys::Point onGuide = ScreenOf({guide, h});
        ASSERT_TRUE(UseCurrentDocumentPort());
        ResetCursorTarget();
        ASSERT_TRUE(sys::SetCursorPosition(near));
        SnapCursorToGuides(true);
        EXPECT_EQ(sys::GetCursorPosition().x, near.x) << "the unsnapped axis stays";
        EXPECT_EQ(sys::GetCursorPosition().y, onGuide.y);
        EXPECT_EQ(GetLastCursorTarget().h, kNoCursorTarget);
        EXPECT_EQ(GetLastCursorTarget().v, onGuide.y);
        // Along the guide and near it again: the same target, no jump.
        ASSERT_TRUE(sys::SetCursorPosition({near.x + 20, near.y}));
        SnapCursorToGuides(true);
        EXPECT_EQ(sys::GetCursorPosition().y, near.y);
        // No snapping asked for: the cursor stays and the target is forgotten.
        SnapCursorToGuides(false);
        EXPECT_EQ(GetLastCursorTarget().v, kNoCursorTarget);
        SnapCursorToGuides(true);
        EXPECT_EQ(sys::GetCursorPosition().y, onGuide.y) << "a new target after none";
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// The cursor choice snaps the event's point alone: the record's point goes
// onto the margin on the snapped axis and the system cursor stays.
TEST_F(SnappingTest, AnEventPointSnapsWithoutMovingTheCursor) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        CurrentDocument->settings.displayFlags |= kViewSnapToGuides;
        CurrentDocument->settings.displayFlags &= static_cast<std::uint16_t>(~kViewRulersShown);
        SpreadRecord* spread = GetSpreadByIndex(1);
        const FixedRect page = GetPageEntry(spread, 0)->rect;
        PageLocation location{1, static_cast<std::uint16_t>(PageColumn(page.left)), 0, 0, 0};
        FixedRect margins;
        GetPageMarginRect(spread, &margins, location);
        const Fixed guide = margins.top + kFixedOne;
        const Fixed h = (margins.left + margins.right) / 2 + IntToFixed(7);
        const sys::Point near = ScreenOf({guide + IntToFixed(3), h});
        const sys::Point onGuide = ScreenOf({guide, h});
        ASSERT_TRUE(UseCurrentDocumentPort());
        ResetCursorTarget();
        ASSERT_TRUE(sys::SetCursorPosition(near));
        QueueEventRecord event{};
        event.h = static_cast<std::int16_t>(near.x);
        event.v = static_cast<std::int16_t>(near.y);
        const FixedPoint corner = SnapEventPointToGuides(&event, true, true, 0, 0, 0, 0);
        EXPECT_EQ(corner.v, guide);
        EXPECT_EQ(event.v, onGuide.y);
        EXPECT_EQ(event.h, near.x) << "the unsnapped axis stays";
        EXPECT_EQ(sys::GetCursorPosition().y, near.y) << "the system cursor is not moved";
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

}  // namespace
}  // namespace e2e
