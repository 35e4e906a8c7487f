// Snapping in the real program: a box dragged by its top lands with its
// bottom on the page's bottom margin when that comes within the snap
// distance, a ruler guide snaps only from its view-scale threshold up, and
// nothing snaps with Snap to Guides off.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "editing/current_tool.h"
#include "geometry/items/view_scale.h"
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
#include "platform/memory.h"
#include "scripted_program.h"
#include "shell/command_dispatch.h"
#include "shell/frame_window.h"
#include "shell/snapping.h"
#include "system/window/input.h"
#include "ui/event_polling.h"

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
    // One vertical guide at h and one horizontal guide at v on the first page, shown at every scale.
    static void AddGuides(Fixed h, Fixed v) {
        PageEntry* page = GetPageEntry(GetSpreadByIndex(1), 0);
        if (page->guides == kNoHandle) page->guides = NewGuideList();
        GuideListHeader header{1, 1};
        GuideEntry entries[2]{};
        entries[0].position = h;
        entries[1].position = v;
        ASSERT_TRUE(ResizeHandle(page->guides, sizeof header + sizeof entries));
        std::memcpy(DerefHandleAs<std::uint8_t>(page->guides), &header, sizeof header);
        std::memcpy(DerefHandleAs<std::uint8_t>(page->guides) + sizeof header, entries, sizeof entries);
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

// With Snap to Guides on, a box drawn with a box tool, a box's corner
// handle, a line drawn with the Line tool and a line's end all come onto a
// ruler guide within the snap distance on both axes; with it off each stays
// where the mouse let go.
TEST_F(SnappingTest, BoxHandlesAndLineEndsSnapToGuidesWhileDrawingAndResizing) {
    constexpr std::int16_t kRectanglePictureBoxTool = 21, kLineTool = 27;
    enum class Track { kNewBox, kBoxHandle, kNewLine, kLineEnd };
    struct Case {
        const char* what;
        Track track;
        bool snap;
    };
    const Case cases[] = {
        {"a new box's corner", Track::kNewBox, true},       {"a new box's corner, no snap", Track::kNewBox, false},
        {"a box's corner handle", Track::kBoxHandle, true}, {"a box's handle, no snap", Track::kBoxHandle, false},
        {"a new line's end", Track::kNewLine, true},        {"a new line's end, no snap", Track::kNewLine, false},
        {"a line's end", Track::kLineEnd, true},            {"a line's end, no snap", Track::kLineEnd, false},
    };
    // Page points, from the page's top-left corner: the guides cross at
    // (300, 300); every release lies 2 or 3 points off it.
    static FixedRect page{};
    auto at = [](int h, int v) { return ScreenOf({page.top + IntToFixed(v), page.left + IntToFixed(h)}); };
    auto drag = [](sys::Point from, sys::Point to) {
        sys::InjectMouseMove(from);
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, from);
        sys::InjectMouseMove({(from.x + to.x) / 2, (from.y + to.y) / 2});
        sys::InjectMouseMove(to);
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, to);
    };
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        DispatchMenuCommand(704);  // Actual Size: a point is a pixel
        page = GetPageEntry(GetSpreadByIndex(1), 0)->rect;
        AddGuides(page.left + IntToFixed(300), page.top + IntToFixed(300));
    });
    ItemRecord* item = nullptr;
    for (const Case& c : cases) {
        steps.push_back([&, c] {
            if (c.snap) CurrentDocument->settings.displayFlags |= kViewSnapToGuides;
            else CurrentDocument->settings.displayFlags &= static_cast<std::uint16_t>(~kViewSnapToGuides);
            // A pause since the last click: no press is a double click.
            sys::AdvanceManualClock(sys::GetDoubleClickTime() + 1);
            ReturnTool = kToolItem;
            SpreadRecord* spread = GetSpreadByIndex(1);
            switch (c.track) {
            case Track::kNewBox:
                SelectItem(nullptr);
                SetCurrentTool(kRectanglePictureBoxTool, 0);
                drag(at(200, 200), at(302, 297));
                break;
            case Track::kBoxHandle:
                item = AddBox(page.top + IntToFixed(200));
                item->geometry.box = {page.top + IntToFixed(200), page.left + IntToFixed(200), page.top + IntToFixed(260),
                                      page.left + IntToFixed(260)};
                SetCurrentTool(kToolItem, 0);
                SelectItem(item);
                drag(at(260, 260), at(298, 303));
                break;
            case Track::kNewLine:
                SelectItem(nullptr);
                SetCurrentTool(kLineTool, 0);
                drag(at(150, 150), at(297, 302));
                break;
            case Track::kLineEnd: {
                item = AllocItemRecord(kItemPlain, true);
                item->kind = kItemPlain;
                item->shape = kShapeLine;
                item->frameWidth = IntToFixed(1);
                item->itemNumber = ++CurrentDocument->settings.itemCounter;
                RelinkItemAfter(item, spread);
                SetItemBoundPoints(item, {page.top + IntToFixed(250), page.left + IntToFixed(150)},
                                   {page.top + IntToFixed(260), page.left + IntToFixed(220)}, true);
                SetCurrentTool(kToolItem, 0);
                SelectItem(item);
                drag(at(220, 260), at(303, 298));
                break;
            }
            }
        });
        steps.push_back([&, c] {
            ItemRecord* drawn = CurrentItem;
            ASSERT_NE(drawn, nullptr) << c.what;
            const bool line = c.track == Track::kNewLine || c.track == Track::kLineEnd;
            const FixedPoint end = line ? drawn->geometry.ends[1]
                                        : FixedPoint{drawn->geometry.box.bottom, drawn->geometry.box.right};
            const int releasedH = c.track == Track::kNewBox ? 302 : c.track == Track::kBoxHandle ? 298
                                  : c.track == Track::kNewLine ? 297 : 303;
            const int releasedV = c.track == Track::kNewBox ? 297 : c.track == Track::kBoxHandle ? 303
                                  : c.track == Track::kNewLine ? 302 : 298;
            if (c.snap) {
                EXPECT_EQ(end.h - page.left, IntToFixed(300)) << c.what;
                EXPECT_EQ(end.v - page.top, IntToFixed(300)) << c.what;
            } else {
                EXPECT_NEAR(FixedToDouble(end.h - page.left), releasedH, 1.0) << c.what;
                EXPECT_NEAR(FixedToDouble(end.v - page.top), releasedV, 1.0) << c.what;
            }
            if (c.track == Track::kBoxHandle) {
                EXPECT_EQ(drawn->geometry.box.left, page.left + IntToFixed(200)) << c.what << ": the other corner stays";
                EXPECT_EQ(drawn->geometry.box.top, page.top + IntToFixed(200)) << c.what;
            }
            if (c.track == Track::kLineEnd) {
                EXPECT_EQ(drawn->geometry.ends[0].h, page.left + IntToFixed(150)) << c.what << ": the other end stays";
            }
        });
    }
    steps.push_back([] { CurrentDocument->changeFlags = 0; });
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
