// Dragging box handles and line ends with synthetic mouse events on the
// headless display: the shapes the drags give, the limits that stop them,
// and what they leave behind (undo state, master links, no feedback).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "../platform/port_fixture.h"
#include "editing/click_selection.h"
#include "editing/drag_feedback.h"
#include "editing/handle_search.h"
#include "editing/selection_marks.h"
#include "editing/rotation_tool.h"
#include "editing/track_record.h"
#include "geometry/tool_state.h"
#include "model/geometry_snapshot.h"
#include "model/group.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_handles.h"
#include "model/item_invalidation.h"
#include "model/item_operations.h"
#include "model/item_rewrap.h"
#include "model/measurements_requests.h"
#include "model/mouse_drag.h"
#include "model/preference_records.h"
#include "model/ruler_marks.h"
#include "model/selection.h"
#include "model/view_state.h"
#include "model_fixture.h"
#include "platform/resource_manager.h"
#include "platform/transform.h"
#include "system/display/display.h"
#include "system/module/module.h"
#include "system/window/input.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "tests/callback_subscriber.h"
#include "tests/program_resources.h"
#include "text/story.h"
#include "text/text_formats.h"
#include "ui/current_event.h"
#include "ui/event_polling.h"

namespace {

constexpr int kWidth = 320, kHeight = 240;

class HandleTrackingTest : public ModelTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(sys::SelectDisplay("headless"));
        sys::ResetWindowSystem();
        sys::UseManualClock(true);
        sys::WindowClass c;
        c.name = "HandleTrackingWindow";
        c.procedure = sys::DefaultWindowProcedure;
        ASSERT_NE(sys::RegisterWindowClass(c), 0);
        window = sys::CreateWindowWithClass(0, "HandleTrackingWindow", "view", sys::kStylePopup | sys::kStyleVisible, 0,
                                            0, 700, 500, 0, 0, 0, nullptr);
        ASSERT_NE(window, 0u);
        ModelTest::SetUp();
        SetSimulatedScreenFormat(32, false);
        RefreshDevices(nullptr, nullptr, nullptr, nullptr, nullptr);
        OpenGraphicsPort(&port);
        surface = std::make_unique<TestMap>(kWidth, kHeight, 32);
        surface->Fill(0xFFFFFF);
        SetPortPixelMap(&surface->map);
        ASSERT_EQ(NewDocument(false), 0);
        CurrentDocument->settings.viewScale = kFixedOne;
        CurrentDocument->settings.hitBytes[0] = 3;  // handles 10 pixels square
        spread = GetSpreadByIndex(1);
        pageLeft = GetPageEntry(spread, 0)->rect.left;
        // The view is scrolled so that the port shows the page's top-left
        // corner at (0, 0) of the screen.
        CurrentDocument->settings.displayFlags &= ~kViewRulersShown;
        CurrentDocument->scrollH = std::int16_t(FixedRoundToInt(pageLeft));
        CurrentDocument->scrollV = 0;
        SetSpreadOrigin(1);
        CurrentTool = kToolItem;
        Drain();
    }
    void TearDown() override {
        FreeItemGeometrySnapshot();
        KeepGeometrySnapshotForUndo(false);
        GetCurrentEvent() = QueueEventRecord{};
        CurrentTool = kToolItem;
        SetCurrentPort(&port);
        SetPortPixelMap(nullptr);
        CloseGraphicsPort(&port);
        surface.reset();
        ModelTest::TearDown();
        sys::ResetWindowSystem();
    }
    void Drain() {
        sys::QueuedMessage m;
        while (sys::PeekWindowMessage(&m, 0, 0, 0, sys::kPeekRemove | sys::kPeekNoYield)) sys::DispatchWindowMessage(m);
    }
    FixedRect OnPage(double left, double top, double width, double height) const {
        return {Pt(top), pageLeft + Pt(left), Pt(top + height), pageLeft + Pt(left + width)};
    }
    FixedPoint PagePoint(double h, double v) const { return {Pt(v), pageLeft + Pt(h)}; }
    ItemRecord* Box(FixedRect rect) { return AddBox(spread, kItemPlain, rect); }
    ItemRecord* Line(double h1, double v1, double h2, double v2, std::uint8_t shape = kShapeLine) {
        ItemRecord* line = Box(OnPage(0, 0, 1, 1));
        line->shape = shape;
        line->frameWidth = Pt(1);
        line->geometry.ends[0] = PagePoint(h1, v1);
        line->geometry.ends[1] = PagePoint(h2, v2);
        return line;
    }
    // A press on the current item at (h, v) of the page (pixels at 100 %),
    // dragged to `to` with the keys held (kModifierShift, kModifierAlt,
    // kModifierControl);
    // itemsMade counts the items it leaves (a selection group).
    void Drag(int h, int v, std::pair<int, int> to, std::uint16_t keys = 0, std::int32_t itemsMade = 0) {
        const std::int32_t live = CountLiveItems();
        const std::vector<std::uint8_t> unmarked = CanvasWithoutMarks();
        const bool selectedBefore = CurrentItem != nullptr;
        if (keys & kModifierShift) sys::InjectKey(sys::kKeyShift, true);
        if (keys & kModifierAlt) sys::InjectKey(sys::kKeyMenu, true);
        if (keys & kModifierControl) sys::InjectKey(sys::kKeyControl, true);
        QueueEventRecord& event = GetCurrentEvent();
        event = QueueEventRecord{};
        event.message = 513;
        event.h = std::int16_t(h);
        event.v = std::int16_t(v);
        // Control is pressed once the drag is under way (held at the
        // press it would take the press past the handles).
        event.modifiers = keys & ~kModifierControl;
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, {h, v});
        if (to.first != h || to.second != v) sys::InjectMouseMove({to.first, to.second});
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, {to.first, to.second});
        ClickSelect(false);
        if (keys & kModifierControl) sys::InjectKey(sys::kKeyControl, false);
        if (keys & kModifierAlt) sys::InjectKey(sys::kKeyMenu, false);
        if (keys & kModifierShift) sys::InjectKey(sys::kKeyShift, false);
        Drain();
        ExpectConsistent();
        // Every track ends with no scratch item, no handle in the record
        // and no feedback on the screen: only the selection marks, once.
        EXPECT_EQ(ToolScratchItem, nullptr);
        EXPECT_EQ(CountLiveItems(), live + itemsMade);
        EXPECT_EQ(DragHandleHit.kind, 0);
        EXPECT_EQ(DragHandleHit.pointIndex, -1);
        if (!selectedBefore && CurrentItem) {
            // A marquee from nothing: the new selection's highlight and marks show.
            const std::vector<std::uint8_t> now = Canvas();
            PutCanvas(unmarked);
            GroupRecord* selection = AsGroup(CurrentItem);
            if (selection && (selection->groupFlags & kGroupTemporary)) {
                for (std::int16_t i = 0; i < selection->memberCount; i++) MarkSelectedItem(GetGroupMember(selection, i), true);
            } else {
                MarkSelectedItem(CurrentItem, true);
            }
            EXPECT_TRUE(Canvas() == now);
            PutCanvas(now);
        } else {
            EXPECT_TRUE(CanvasWithoutMarks() == unmarked);
        }
    }
    std::vector<std::uint8_t> Canvas() const { return {surface->bits, surface->bits + surface->stride * kHeight}; }
    void PutCanvas(const std::vector<std::uint8_t>& canvas) { std::copy(canvas.begin(), canvas.end(), surface->bits); }
    // The canvas with the selection marks taken away (they are put back).
    std::vector<std::uint8_t> CanvasWithoutMarks() {
        DrawSelectionMarks(nullptr, 0);
        std::vector<std::uint8_t> canvas = Canvas();
        DrawSelectionMarks(nullptr, 1);
        return canvas;
    }
    int Marked() const {
        int n = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) n += surface->Pixel(x, y) != 0xFFFFFF;
        return n;
    }
    static FixedPoint HandlePoint(ItemRecord* item, std::int16_t handle) {
        return GetItemHandlePoint({item, kNoHandle, -1, handle, 2, 1});
    }
    GraphicsPort port{};
    std::unique_ptr<TestMap> surface;
    sys::WindowHandle window = 0;
    SpreadRecord* spread = nullptr;
    Fixed pageLeft = 0;
};

// left, top, right, bottom in page points
struct Rect {
    double left, top, right, bottom;
};

TEST_F(HandleTrackingTest, EachBoxHandleMovesItsEdgesAndShiftSquaresOrKeepsTheProportions) {
    // The box spans (100, 100) to (180, 140); every handle is pulled 20
    // right and 10 down, or to the given point.
    const struct {
        std::int16_t handle;
        std::uint16_t keys;
        std::pair<int, int> to;
        Rect expected;
    } cases[] = {
        {1, 0, {120, 110}, {120, 110, 180, 140}},
        {2, 0, {160, 110}, {100, 110, 180, 140}},
        {3, 0, {200, 110}, {100, 110, 200, 140}},
        {4, 0, {120, 130}, {120, 100, 180, 140}},
        {5, 0, {200, 130}, {100, 100, 200, 140}},
        {6, 0, {120, 150}, {120, 100, 180, 150}},
        {7, 0, {160, 150}, {100, 100, 180, 150}},
        {8, 0, {200, 150}, {100, 100, 200, 150}},
        // Shift: corners along the 45-degree diagonal from the opposite
        // corner; sides give the other side the same length, centred.
        {1, kModifierShift, {120, 110}, {135, 95, 180, 140}},
        {2, kModifierShift, {160, 110}, {125, 110, 155, 140}},
        {3, kModifierShift, {200, 110}, {100, 75, 165, 140}},
        {4, kModifierShift, {120, 130}, {120, 90, 180, 150}},
        {5, kModifierShift, {200, 130}, {100, 70, 200, 170}},
        {6, kModifierShift, {120, 150}, {125, 100, 180, 155}},
        {7, kModifierShift, {160, 150}, {115, 100, 165, 150}},
        {8, kModifierShift, {200, 150}, {100, 100, 175, 175}},
        // Shift with Alt: the box keeps its 2:1 proportions.
        {8, kModifierShift | kModifierAlt, {200, 140}, {100, 100, 196, 148}},
        {5, kModifierShift | kModifierAlt, {200, 130}, {100, 95, 200, 145}},
    };
    for (const auto& c : cases) {
        ItemRecord* box = Box(OnPage(100, 100, 80, 40));
        SelectItem(box);
        const FixedPoint at = HandlePoint(box, c.handle);
        const int h = FixedRoundToInt(at.h - pageLeft), v = FixedRoundToInt(at.v);
        Drag(h, v, c.to, c.keys);
        const FixedRect r = box->geometry.box;
        const FixedRect want = OnPage(c.expected.left, c.expected.top, c.expected.right - c.expected.left,
                                      c.expected.bottom - c.expected.top);
        const Fixed tolerance = 2;
        EXPECT_NEAR(r.left, want.left, tolerance) << "handle " << c.handle << " keys " << c.keys;
        EXPECT_NEAR(r.top, want.top, tolerance) << "handle " << c.handle << " keys " << c.keys;
        EXPECT_NEAR(r.right, want.right, tolerance) << "handle " << c.handle << " keys " << c.keys;
        EXPECT_NEAR(r.bottom, want.bottom, tolerance) << "handle " << c.handle << " keys " << c.keys;
        EXPECT_EQ(CurrentItem, box);
        SelectItem(nullptr);
        DisposeItem(box, false);
    }
}

TEST_F(HandleTrackingTest, ATurnedBoxKeepsItsOppositeCornerWhereItStood) {
    ItemRecord* box = Box(OnPage(100, 100, 80, 40));
    box->angle = 30 << 16;
    SelectItem(box);
    const FixedPoint opposite = HandlePoint(box, 1);
    const FixedPoint corner = HandlePoint(box, 8);
    const int h = FixedRoundToInt(corner.h - pageLeft), v = FixedRoundToInt(corner.v);
    Drag(h, v, {h + 12, v + 20});
    const FixedPoint movedOpposite = HandlePoint(box, 1);
    const FixedPoint movedCorner = HandlePoint(box, 8);
    EXPECT_NEAR(movedOpposite.h, opposite.h, 4);
    EXPECT_NEAR(movedOpposite.v, opposite.v, 4);
    EXPECT_NEAR(movedCorner.h, corner.h + Pt(12), 4);
    EXPECT_NEAR(movedCorner.v, corner.v + Pt(20), 4);
    EXPECT_EQ(box->angle, 30 << 16);
}

TEST_F(HandleTrackingTest, AResizeStopsAtTheLimitThePlacementCheckSets) {
    // A text box is no narrower than its insets; a box inside a
    // constraining box reaches no farther than the box's inside.
    TextBoxRecord* text = AddStoryBox(spread, OnPage(20, 20, 80, 40));
    text->textInsets[1] = text->textInsets[2] = Pt(10);
    SelectItem(text);
    Drag(100, 40, {5, 40});  // handle 5 dragged across the left edge
    EXPECT_NEAR(text->geometry.box.right - text->geometry.box.left, Pt(20), 2);
    EXPECT_EQ(text->geometry.box.left, OnPage(20, 20, 80, 40).left);

    ItemRecord* frame = Box(OnPage(150, 20, 100, 100));
    frame->frameWidth = Pt(2);
    ItemRecord* inner = Box(OnPage(170, 40, 40, 40));
    GroupRecord* group = MakePermanentGroup(spread, {inner, frame});
    ASSERT_TRUE(CanConstrainGroup(group));
    ToggleGroupConstraint(group);
    CurrentTool = kToolContent;
    SelectItem(inner);
    ASSERT_EQ(CurrentItem, inner);
    Drag(210, 80, {300, 200});  // handle 8 far beyond the frame's inside
    EXPECT_NEAR(inner->geometry.box.right, OnPage(150, 20, 98, 98).right, 2);
    EXPECT_NEAR(inner->geometry.box.bottom, OnPage(150, 20, 98, 98).bottom, 2);
    EXPECT_EQ(inner->geometry.box.left, OnPage(170, 40, 40, 40).left);
}

TEST_F(HandleTrackingTest, AClickChangesNothingAShiftClickSquaresAndAResizeKeepsItsUndoState) {
    ItemRecord* box = Box(OnPage(100, 100, 80, 40));
    SelectItem(box);
    Drag(180, 140, {180, 140});
    EXPECT_EQ(box->geometry.box, OnPage(100, 100, 80, 40));
    EXPECT_EQ(UndoGeometrySnapshot, kNoHandle);
    Drag(180, 140, {180, 140}, kModifierShift);
    EXPECT_EQ(box->geometry.box, OnPage(100, 100, 60, 60));
    UndoItemGeometryChange();
    EXPECT_EQ(box->geometry.box, OnPage(100, 100, 80, 40));
}

TEST_F(HandleTrackingTest, AMasterItemsCopyKeepsItsLinkWhileItTouchesItsPage) {
    // The page ends at 612 pt; the box reaches over its right edge.
    ItemRecord* box = Box(OnPage(580, 100, 60, 40));
    box->masterItemNumber = 7;
    SelectItem(box);
    Drag(640, 140, {660, 150});
    EXPECT_EQ(box->masterItemNumber, 7);
    Drag(580, 120, {630, 120});  // its left edge leaves the page
    EXPECT_EQ(box->geometry.box.left, OnPage(630, 0, 1, 1).left);
    EXPECT_EQ(box->masterItemNumber, 0);
}

TEST_F(HandleTrackingTest, ALineEndFollowsTheMouseInFortyFiveDegreeStepsOrKeepsItsAngle) {
    const struct {
        std::uint8_t shape;
        std::uint16_t keys;
        std::pair<int, int> to;
        double h, v;  // where the second end ends
    } cases[] = {
        {kShapeLine, 0, {180, 160}, 180, 160},
        {kShapeLine, kModifierShift, {180, 160}, 170, 170},
        {kShapeLine, kModifierShift, {240, 110}, 240, 100},
        {kShapeLine, kModifierShift | kModifierAlt, {250, 140}, 250, 100},
        {kShapeOrthogonalLine, 0, {150, 180}, 100, 180},
        // Onto the other end: it stops where the line is still long enough.
        {kShapeLine, 0, {100, 100}, 101, 100},
    };
    for (const auto& c : cases) {
        ItemRecord* line = Line(100, 100, 200, 100, c.shape);
        SelectItem(line);
        Drag(200, 100, c.to, c.keys);
        EXPECT_NEAR(line->geometry.ends[1].h, pageLeft + Pt(c.h), Pt(0.02)) << c.to.first << "," << c.to.second;
        EXPECT_NEAR(line->geometry.ends[1].v, Pt(c.v), Pt(0.02)) << c.to.first << "," << c.to.second;
        EXPECT_EQ(line->geometry.ends[0], PagePoint(100, 100));
        UndoItemGeometryChange();
        EXPECT_EQ(line->geometry.ends[1], PagePoint(200, 100));
        SelectItem(nullptr);
        DisposeItem(line, false);
    }
}

TEST_F(HandleTrackingTest, AGroupsMembersFollowItsHandleAndComeBackWithUndo) {
    ItemRecord* a = Box(OnPage(100, 100, 40, 40));
    ItemRecord* b = Box(OnPage(160, 100, 40, 40));
    GroupRecord* group = MakePermanentGroup(spread, {a, b});
    SelectItem(group);
    ASSERT_EQ(CurrentItem, group);
    const FixedPoint corner = HandlePoint(group, 8);
    const int h = FixedRoundToInt(corner.h - pageLeft), v = FixedRoundToInt(corner.v);
    Drag(h, v, {h + 100, v + 40});  // twice as wide, twice as high
    EXPECT_NEAR(a->geometry.box.right - a->geometry.box.left, Pt(80), Pt(3));
    EXPECT_NEAR(b->geometry.box.bottom - b->geometry.box.top, Pt(80), Pt(3));
    EXPECT_GT(b->geometry.box.left, Pt(200) + pageLeft);
    UndoItemGeometryChange();
    EXPECT_EQ(a->geometry.box, OnPage(100, 100, 40, 40));
    EXPECT_EQ(b->geometry.box, OnPage(160, 100, 40, 40));
}

TEST_F(HandleTrackingTest, AMarqueeDrawnUpAndLeftSelectsWhatItCovers) {
    ItemRecord* a = Box(OnPage(20, 20, 20, 20));
    ItemRecord* b = Box(OnPage(60, 20, 20, 20));
    Box(OnPage(150, 150, 20, 20));
    Drag(100, 60, {10, 10}, 0, 1);  // the selection group
    ASSERT_NE(AsGroup(CurrentItem), nullptr);
    GroupRecord* selection = AsGroup(CurrentItem);
    ASSERT_EQ(selection->memberCount, 2);
    EXPECT_TRUE((GetGroupMember(selection, 0) == a && GetGroupMember(selection, 1) == b) ||
                (GetGroupMember(selection, 0) == b && GetGroupMember(selection, 1) == a));
}

// --- The conventions and the searches the tracks share ------------------------

TEST_F(HandleTrackingTest, TheHoldTestTellsAHoldFromAMoveAndARelease) {
    const struct {
        std::uint32_t delay;
        std::pair<int, int> to;  // the mouse after the press
        bool release;
        HoldResult expected;
    } cases[] = {
        {0, {50, 50}, false, HoldResult::kHeld},
        {45, {50, 50}, false, HoldResult::kHeld},
        {45, {51, 50}, true, HoldResult::kReleased},
        {45, {70, 50}, false, HoldResult::kMoved},
    };
    for (const auto& c : cases) {
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, {50, 50});
        if (c.to.first != 50 || c.to.second != 50) sys::InjectMouseMove({c.to.first, c.to.second});
        if (c.release) sys::InjectMouseButton(sys::MouseButton::kLeft, false, {c.to.first, c.to.second});
        EXPECT_EQ(RunHoldTestFor({50, 50}, c.delay), c.expected) << c.delay << " to " << c.to.first;
        if (!c.release) sys::InjectMouseButton(sys::MouseButton::kLeft, false, {c.to.first, c.to.second});
        Drain();
    }
}

// The wait holds the mouse for the window the track draws in, and lets it
// go again whatever the result.
int CaptureLosses = 0;
sys::LResult CountCaptureLosses(sys::WindowHandle window, std::uint32_t message, sys::WParam w, sys::LParam l) {
    if (message == sys::kMessageCaptureChanged) CaptureLosses++;
    return sys::DefaultWindowProcedure(window, message, w, l);
}

TEST_F(HandleTrackingTest, TheHoldTestCapturesTheMouseForItsWait) {
    const sys::WindowProcedure kept = sys::SetWindowProcedure(window, CountCaptureLosses);
    port.window = window;
    for (const bool release : {false, true}) {
        CaptureLosses = 0;
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, {50, 50});
        if (release) sys::InjectMouseButton(sys::MouseButton::kLeft, false, {50, 50});
        RunHoldTestFor({50, 50}, 45);
        EXPECT_EQ(CaptureLosses, 1) << "captured, then released; release " << release;
        EXPECT_EQ(sys::GetCaptureWindow(), 0u);
        if (!release) sys::InjectMouseButton(sys::MouseButton::kLeft, false, {50, 50});
        Drain();
    }
    port.window = 0;
    sys::SetWindowProcedure(window, kept);
}

// Without the palette a step waits its two ticks, also while the mouse moves.
TEST_F(HandleTrackingTest, AStepWaitsTwoTicksThoughTheMouseMoves) {
    sys::InjectMouseMove({60, 60});
    const std::uint32_t start = sys::GetTickCount();
    PaceTrackStep(false);
    EXPECT_GE(sys::GetTickCount() - start, 33u) << "two ticks of 1/60 s";
    Drain();
}

// The Rotation tool refreshes the palette at every step of an active
// lever, also when the angle stays; the turned item is redrawn without an
// old wrap area when no text can wrap round it.
std::vector<std::int16_t> PaletteRequests;
std::vector<bool> RotationRewraps;

TEST_F(HandleTrackingTest, TheRotationToolRefreshesThePaletteAtEveryActiveStep) {
    ItemRecord* box = Box(OnPage(100, 100, 60, 40));
    box->runaroundType = 0;
    SetCurrentItem(box);
    const MeasurementsRequestHooks keptPalette = GetMeasurementsRequestHooks();
    SetMeasurementsRequestHooks({[](std::int16_t request) { PaletteRequests.push_back(request); }, [] { return true; }});
    const ItemRewrapHooks keptRewrap = GetItemRewrapHooks();
    SetItemRewrapHooks({[](ItemRecord*, const ShapeRegion* old, bool) {
        RotationRewraps.push_back(old && ShapeRegionKind(*old) != kShapeRegionNone);
    }});
    PaletteRequests.clear();
    RotationRewraps.clear();
    CurrentTool = kToolRotation;
    ReturnTool = kToolRotation;
    QueueEventRecord& event = GetCurrentEvent();
    event = QueueEventRecord{};
    event.message = 513;
    event.h = 130;
    event.v = 120;
    // Up and right at 45 degrees, then further out along the same line.
    sys::InjectMouseButton(sys::MouseButton::kLeft, true, {130, 120});
    sys::InjectMouseMove({170, 80});
    sys::InjectMouseMove({210, 40});
    sys::InjectMouseButton(sys::MouseButton::kLeft, false, {210, 40});
    TrackRotationTool();
    Drain();
    SetMeasurementsRequestHooks(keptPalette);
    SetItemRewrapHooks(keptRewrap);
    EXPECT_NEAR(FixedToDouble(box->angle), 45.0, 0.5);
    const auto scratchRequests = std::count(PaletteRequests.begin(), PaletteRequests.end(), kMeasureScratchItem);
    EXPECT_GE(scratchRequests, 2) << "every active step, not only those that turned the item";
    EXPECT_TRUE(RotationRewraps.empty()) << "no text can wrap round it: no old wrap area";
    CurrentTool = kToolItem;
    ReturnTool = kToolItem;
}

TEST_F(HandleTrackingTest, AutoScrollIsOfferedOnlyTowardsWhereTheViewCanStillGo) {
    ShortRect view;
    GetDocViewRect(&view);
    CurrentDocument->scrollHMax = 500;
    CurrentDocument->scrollVMax = 500;
    const std::int16_t midH = std::int16_t((view.left + view.right) / 2), midV = std::int16_t((view.top + view.bottom) / 2);
    const struct {
        std::int16_t scrollH, scrollV;
        ShortPoint at;
        bool expected;
    } cases[] = {
        {0, 0, {std::int16_t(view.left - 1), midV}, false},
        {1, 0, {std::int16_t(view.left - 1), midV}, true},
        {500, 0, {view.right, midV}, false},
        {499, 0, {view.right, midV}, true},
        {0, 0, {midH, std::int16_t(view.top - 1)}, false},
        {0, 500, {midH, view.bottom}, false},
        {0, 20, {midH, view.bottom}, true},
        {20, 20, {midH, midV}, false},
    };
    for (const auto& c : cases) {
        CurrentDocument->scrollH = c.scrollH;
        CurrentDocument->scrollV = c.scrollV;
        EXPECT_EQ(CanAutoScrollAt(c.at), c.expected) << c.at.h << "," << c.at.v << " at " << c.scrollH << "," << c.scrollV;
    }
}

TEST_F(HandleTrackingTest, TheHandleSearchKeepsValidPositionsSlidesWholeItemsAndGivesUpOnLostCauses) {
    ItemRecord* frame = Box(OnPage(100, 100, 100, 100));
    ItemRecord* inner = Box(OnPage(120, 120, 40, 40));
    GroupRecord* group = MakePermanentGroup(spread, {inner, frame});
    ToggleGroupConstraint(group);
    HandleHitRecord hit{};
    PlacementCheck check;

    // A valid request is taken as it stands.
    MakeBoxHandleHit(&hit, inner, 8);
    SaveItemGeometry(inner, true);
    BeginPlacementCheck(inner, kPlacementResize, &check, nullptr);
    FixedPoint at = PagePoint(170, 175);
    SearchHandlePosition(&at, hit, &check, kConstrainNone, false);
    EXPECT_EQ(at, PagePoint(170, 175));
    EXPECT_EQ(inner->geometry.box, OnPage(120, 120, 50, 55));
    EndPlacementCheck(&check);
    RestoreItemGeometry();

    // The whole item pushed past the right edge slides along it.
    MakeBoxHandleHit(&hit, inner, 0);
    BeginPlacementCheck(inner, kPlacementMove, &check, nullptr);
    at = PagePoint(190, 130);
    SearchHandlePosition(&at, hit, &check, kConstrainNone, false);
    EXPECT_EQ(inner->geometry.box, OnPage(160, 130, 40, 40));
    EndPlacementCheck(&check);
    RestoreItemGeometry();
    FreeItemGeometrySnapshot();

    // A text box already narrower than its insets cannot be mended by a
    // little: its start geometry comes back.
    TextBoxRecord* text = AddStoryBox(spread, OnPage(300, 100, 10, 40));
    text->textInsets[1] = text->textInsets[2] = Pt(15);
    MakeBoxHandleHit(&hit, text, 5);
    SaveItemGeometry(text, true);
    BeginPlacementCheck(text, kPlacementResize, &check, nullptr);
    at = PagePoint(305, 120);
    SearchHandlePosition(&at, hit, &check, kConstrainNone, false);
    EXPECT_EQ(text->geometry.box, OnPage(300, 100, 10, 40));
    EndPlacementCheck(&check);
    FreeItemGeometrySnapshot();
}

TEST_F(HandleTrackingTest, ALineEndDraggedOffThePasteboardStopsOnItsEdge) {
    ItemRecord* line = Line(100, 100, 200, 100);
    HandleHitRecord hit{};
    MakeBoxHandleHit(&hit, line, 2);
    PlacementCheck check;
    SaveItemGeometry(line, true);
    BeginPlacementCheck(line, kPlacementResize, &check, nullptr);
    const FixedRect edge = spread->geometry.box;
    FixedPoint at = {Pt(100), edge.right + Pt(500)};
    const FixedPoint result = SearchLineEndPosition(&at, hit, &check, 0);
    EXPECT_EQ(result, at);
    EXPECT_EQ(line->geometry.ends[1].v, Pt(100));
    EXPECT_NEAR(line->geometry.ends[1].h, check.limitRect.right, 1);
    EXPECT_EQ(CheckItemPlacement(line, &check, true), 0);
    EndPlacementCheck(&check);
    FreeItemGeometrySnapshot();
}

TEST_F(HandleTrackingTest, AHeldPressReshapesLiveOrShowsTheLineByItsFeedbackAlone) {
    ASSERT_TRUE(test_resources::ReopenProgramResources());
    ASSERT_TRUE(LoadApplicationPreferences());
    ApplicationPreferences* preferences = GetApplicationPreferences();
    preferences->dragDelay = 0;  // every press is held at once
    preferences->flags30 |= kAppFlagsLiveRefresh;
    ItemRecord* box = Box(OnPage(100, 100, 80, 40));
    SelectItem(box);
    Drag(180, 140, {200, 150});
    EXPECT_EQ(box->geometry.box, OnPage(100, 100, 100, 50));
    UndoItemGeometryChange();
    EXPECT_EQ(box->geometry.box, OnPage(100, 100, 80, 40));

    preferences->flags30 &= static_cast<std::uint16_t>(~kAppFlagsLiveRefresh);
    ItemRecord* line = Line(100, 200, 200, 200);
    SelectItem(line);
    Drag(200, 200, {220, 210});
    EXPECT_EQ(line->geometry.ends[1], PagePoint(220, 210));
    EXPECT_FALSE(ShowContentsTracking);
    ForgetPreferenceRecords();
    CloseAllResourceFiles();
}

TEST_F(HandleTrackingTest, WithControlATextBoxsTypeSizesFollowItsHeight) {
    TextBoxRecord* box = AddStoryBox(spread, OnPage(100, 100, 100, 50));
    ASSERT_EQ(InsertStoryBytes(box->content, 0, "hello", 5), 0);
    auto size = [&] {
        CharFormatRecord record{};
        GetCharFormatRecord(GetStoryDocument(box->content), GetCharRuns(box->content)[0].format, &record);
        return record.attributes.size;
    };
    const Fixed before = size();
    SelectItem(box);
    Drag(200, 150, {250, 150}, kModifierControl);  // wider only
    EXPECT_EQ(box->geometry.box, OnPage(100, 100, 150, 50));
    EXPECT_EQ(size(), before);
    // The sizes follow the height of the content rectangle inside the box.
    auto contentHeight = [&] {
        FixedRect r{};
        GetBoxContentRect(box, &r, false);
        return double(r.bottom - r.top);
    };
    const double height = contentHeight();
    Drag(250, 150, {250, 200}, kModifierControl);  // twice as high
    const double grown = before * contentHeight() / height;
    EXPECT_GT(size(), 2 * before);
    EXPECT_NEAR(size(), grown, 8);
    Drag(250, 200, {250, 250});  // without Control the text keeps its size
    EXPECT_NEAR(size(), grown, 8);
}

TEST_F(HandleTrackingTest, AModulesItemHearsOfItsResize) {
    static std::vector<std::pair<std::int16_t, ItemRecord*>> heard;
    heard.clear();
    test_callbacks::Listen({152, 328}, [](std::int16_t callback, void* record) {
        if (callback == 152 || callback == 328) heard.push_back({callback, static_cast<ItemRecord**>(record)[1]});
    });
    ItemRecord* item = AddBox(spread, kItemModule, OnPage(100, 100, 80, 40));
    SelectItem(item);
    Drag(180, 140, {200, 150});
    test_callbacks::StopHost();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].first, 152);
    EXPECT_EQ(heard[0].second, item);
}

TEST_F(HandleTrackingTest, TextBehindAResizedItemIsRewrapped) {
    TextBoxRecord* behind = AddStoryBox(spread, OnPage(20, 20, 200, 200));
    ItemRecord* box = Box(OnPage(40, 40, 40, 40));
    box->runaroundType = 1;  // the text runs around the item
    ASSERT_EQ(GetNextItem(spread, false), box);
    // A stale cache that says nothing stands in front.
    behind->wrapAreaFlags[kWrapAreaComputed] = 1;
    behind->wrapAreaFlags[kWrapAreaNotEmpty] = 0;
    SelectItem(box);
    Drag(80, 80, {120, 100});
    EXPECT_EQ(box->geometry.box, OnPage(40, 40, 80, 60));
    // Dropped, or made again (with the item) by the composition that followed.
    EXPECT_TRUE(!behind->wrapAreaFlags[kWrapAreaComputed] || behind->wrapAreaFlags[kWrapAreaNotEmpty]);
}

TEST_F(HandleTrackingTest, ACellsHandleResizesItsTablesBoxAndTheTableFollows) {
    ItemRecord* table = Box(OnPage(100, 100, 100, 60));
    ItemRecord* cell = Box(OnPage(100, 100, 50, 30));
    table->itemFlags |= kItemTableFlag;
    cell->itemFlags |= kItemTableFlag;
    GroupRecord* grid = MakePermanentGroup(spread, {cell, table});
    ASSERT_TRUE(CanConstrainGroup(grid));
    ToggleGroupConstraint(grid);
    ASSERT_EQ(GetGroupMember(grid, 0), table);
    CurrentTool = kToolContent;
    SelectItem(cell);
    ASSERT_EQ(CurrentItem, cell);
    // A cell shows the table's handles; its corner is pulled 30 right, 20 down.
    const FixedPoint corner = HandlePoint(grid, 8);
    const int h = FixedRoundToInt(corner.h - pageLeft), v = FixedRoundToInt(corner.v);
    Drag(h, v, {h + 30, v + 20});
    EXPECT_EQ(table->geometry.box, OnPage(100, 100, 130, 80));
    EXPECT_EQ(cell->geometry.box, OnPage(100, 100, 50, 30));
    EXPECT_EQ(grid->geometry.box, table->geometry.box);
}

TEST_F(HandleTrackingTest, ShiftKeepsATurnedLinesEndToFortyFiveDegreeStepsOnThePage) {
    ItemRecord* line = Line(100, 100, 200, 100);
    line->angle = 30 << 16;
    InvalidateItemCaches(line, 0x0180);
    SelectItem(line);
    auto shown = [&](int end) {
        const FixedPoint p = line->geometry.ends[end];
        return TransformPoint(p.v, p.h, GetItemTransform(line));
    };
    const FixedPoint first = shown(0), second = HandlePoint(line, 2);
    ASSERT_EQ(second, shown(1));
    const int h = FixedRoundToInt(second.h - pageLeft), v = FixedRoundToInt(second.v);
    // Towards 40 degrees below the level from the first end: Shift takes 45.
    const int toH = int(std::lround(FixedToDouble(first.h - pageLeft) + 120 * std::cos(40 * M_PI / 180)));
    const int toV = int(std::lround(FixedToDouble(first.v) + 120 * std::sin(40 * M_PI / 180)));
    Drag(h, v, {toH, toV}, kModifierShift);
    const FixedPoint start = shown(0), end = shown(1);
    EXPECT_NEAR(start.h, first.h, 4);
    EXPECT_NEAR(start.v, first.v, 4);
    const double angle = std::atan2(FixedToDouble(end.v - start.v), FixedToDouble(end.h - start.h)) * 180 / M_PI;
    EXPECT_NEAR(angle, 45.0, 0.05);
    // The first end follows the mouse from where it shows, the second stays.
    const int fromH = FixedRoundToInt(start.h - pageLeft), fromV = FixedRoundToInt(start.v);
    Drag(fromH, fromV, {fromH - 20, fromV + 10});
    EXPECT_NEAR(shown(0).h, start.h - Pt(20), Pt(0.01));
    EXPECT_NEAR(shown(0).v, start.v + Pt(10), Pt(0.01));
    EXPECT_NEAR(shown(1).h, end.h, Pt(0.01));
    EXPECT_NEAR(shown(1).v, end.v, Pt(0.01));
}

TEST_F(HandleTrackingTest, APictureStaysWhereItIsOnThePageWhileItsBoxIsResized) {
    auto* box = AsPictureBox(AddBox(spread, kItemPictureBox, OnPage(100, 100, 80, 60)));
    ASSERT_NE(box, nullptr);
    box->pictureRecord = AllocateHandleClear(16);  // the box holds a picture
    auto offsets = [&] {
        Fixed o[2];
        std::memcpy(o, box->pictureSettings + 8, sizeof o);
        return std::pair<Fixed, Fixed>{o[0], o[1]};
    };
    SelectItem(box);
    Drag(100, 130, {120, 130});  // handle 4: the left edge 20 points right
    EXPECT_EQ(box->geometry.box, OnPage(120, 100, 60, 60));
    EXPECT_EQ(offsets(), (std::pair<Fixed, Fixed>{-Pt(20), 0}));
    Drag(180, 160, {200, 180});  // handle 8 moves no edge the picture hangs from
    EXPECT_EQ(box->geometry.box, OnPage(120, 100, 80, 80));
    EXPECT_EQ(offsets(), (std::pair<Fixed, Fixed>{-Pt(20), 0}));
    FreeHandle(box->pictureRecord);
    box->pictureRecord = kNoHandle;
}

}  // namespace
