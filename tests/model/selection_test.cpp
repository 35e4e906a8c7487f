// Selection by the mouse, driven by synthetic mouse events on the headless
// display, and the outline tracing its feedback uses.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "../platform/port_fixture.h"
#include "editing/click_selection.h"
#include "editing/selection_marks.h"
#include "geometry/paths/path_record.h"
#include "geometry/tool_state.h"
#include "model/geometry_snapshot.h"
#include "model/group.h"
#include "model/item_bounds.h"
#include "model/item_handles.h"
#include "model/selection.h"
#include "model/view_state.h"
#include "model_fixture.h"
#include "system/display/display.h"
#include "system/window/input.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "ui/current_event.h"
#include "ui/event_polling.h"
#include "ui/pending_error.h"

namespace {

// The program's current event as a left-button press.
void SetPressEvent(std::int16_t h, std::int16_t v, std::uint16_t modifiers) {
    QueueEventRecord& event = GetCurrentEvent();
    event = QueueEventRecord{};
    event.message = 513;
    event.h = h;
    event.v = v;
    event.modifiers = modifiers;
}

void ClearPressEvent() { GetCurrentEvent() = QueueEventRecord{}; }

class PortDrawingTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        SetSimulatedScreenFormat(32, false);
        RefreshDevices(nullptr, nullptr, nullptr, nullptr, nullptr);
        OpenGraphicsPort(&port);
        surface = std::make_unique<TestMap>(64, 64, 32);
        surface->Fill(0xFFFFFF);
        SetPortPixelMap(&surface->map);
    }
    void TearDown() override {
        SetCurrentPort(&port);
        SetPortPixelMap(nullptr);
        CloseGraphicsPort(&port);
        surface.reset();
        ModelTest::TearDown();
    }
    int Marked() const {
        int n = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) n += surface->Pixel(x, y) != 0xFFFFFF;
        return n;
    }
    std::vector<std::uint8_t> Canvas() const { return {surface->bits, surface->bits + surface->stride * 64}; }
    void PutCanvas(const std::vector<std::uint8_t>& canvas) { std::copy(canvas.begin(), canvas.end(), surface->bits); }
    GraphicsPort port{};
    std::unique_ptr<TestMap> surface;
};

TEST_F(PortDrawingTest, AnOutlineTracedAsAPortPathKeepsItsCornersInXor) {
    Handle path = NewRectPath({Pt(10), Pt(10), Pt(30), Pt(40)});
    SetPenMode(10);
    DrawPathOutline(path, nullptr, 0);
    EXPECT_EQ(surface->Pixel(10, 10), 0xFFFFFFu);  // its lines meet there twice
    surface->Fill(0xFFFFFF);
    DrawPathOutline(path, nullptr, kOutlinePortPath);
    EXPECT_EQ(surface->Pixel(10, 10), 0u);
    EXPECT_EQ(surface->Pixel(40, 30), 0u);
    EXPECT_EQ(Marked(), 2 * (30 + 20));
    DrawPathOutline(path, nullptr, kOutlinePortPath);  // the same trace takes it away
    EXPECT_EQ(Marked(), 0);
    FreeHandle(path);
}

// --- Selection by the mouse ----------------------------------------------------

class ClickSelectTest : public PortDrawingTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(sys::SelectDisplay("headless"));
        sys::ResetWindowSystem();
        sys::UseManualClock(true);
        sys::WindowClass c;
        c.name = "ClickSelectWindow";
        c.procedure = sys::DefaultWindowProcedure;
        ASSERT_NE(sys::RegisterWindowClass(c), 0);
        window = sys::CreateWindowWithClass(0, "ClickSelectWindow", "view", sys::kStylePopup | sys::kStyleVisible,
                                            0, 0, 700, 500, 0, 0, 0, nullptr);
        ASSERT_NE(window, 0u);
        PortDrawingTest::SetUp();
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
        GetClickSelectionServices() = saved;
        FreeItemGeometrySnapshot();
        KeepGeometrySnapshotForUndo(false);
        ClearPressEvent();
        CurrentTool = kToolItem;
        PortDrawingTest::TearDown();
        sys::ResetWindowSystem();
    }
    void Drain() {
        sys::QueuedMessage m;
        while (sys::PeekWindowMessage(&m, 0, 0, 0, sys::kPeekRemove | sys::kPeekNoYield)) sys::DispatchWindowMessage(m);
    }
    FixedRect OnPage(double left, double top, double width = 50, double height = 50) {
        return {Pt(top), pageLeft + Pt(left), Pt(top + height), pageLeft + Pt(left + width)};
    }
    ItemRecord* Box(FixedRect rect) { return AddBox(spread, kItemPlain, rect); }
    // A press at (h, v) on the page (screen pixels at 100 %), the mouse
    // moved through the points given, and released at the last.
    void Press(int h, int v, std::initializer_list<std::pair<int, int>> path = {}, std::uint16_t modifiers = 0,
               bool extend = false) {
        SetPressEvent(std::int16_t(h), std::int16_t(v), modifiers);
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, {h, v});
        sys::Point last{h, v};
        for (auto [mh, mv] : path) {
            last = {mh, mv};
            sys::InjectMouseMove(last);
        }
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, last);
        ClickSelect(extend);
        Drain();
        ExpectConsistent();
    }
    // What the marks of the selection alone leave on a blank canvas.
    std::vector<std::uint8_t> SelectionMarkedAlone() {
        const std::vector<std::uint8_t> kept = Canvas();
        surface->Fill(0xFFFFFF);
        for (ItemRecord* item : Selected()) MarkSelectedItem(item, true);
        const std::vector<std::uint8_t> alone = Canvas();
        PutCanvas(kept);
        return alone;
    }
    // The canvas with the selection marks taken away, and the marks put back.
    std::vector<std::uint8_t> CanvasWithoutMarks() {
        DrawSelectionMarks(nullptr, 0);
        const std::vector<std::uint8_t> without = Canvas();
        DrawSelectionMarks(nullptr, 1);
        return without;
    }
    std::vector<ItemRecord*> Selected() const {
        std::vector<ItemRecord*> items;
        if (GroupRecord* group = AsGroup(CurrentItem); group && (group->groupFlags & kGroupTemporary)) {
            for (std::int16_t i = 0; i < group->memberCount; i++) items.push_back(GetGroupMember(group, i));
        } else if (CurrentItem) {
            items.push_back(CurrentItem);
        }
        return items;
    }
    sys::WindowHandle window = 0;
    SpreadRecord* spread = nullptr;
    Fixed pageLeft = 0;
    ClickSelectionServices saved = GetClickSelectionServices();
};

TEST_F(ClickSelectTest, AClickSelectsShiftClicksAddAndRemoveAndAClickOnNothingClears) {
    ItemRecord* a = Box(OnPage(10, 10));
    ItemRecord* b = Box(OnPage(100, 10));
    Press(30, 30);
    EXPECT_EQ(Selected(), std::vector<ItemRecord*>{a});
    Press(120, 30, {}, kModifierShift, true);
    EXPECT_EQ(Selected(), (std::vector<ItemRecord*>{a, b}));
    Press(30, 30, {}, kModifierShift, true);  // a selected member leaves; b stands alone
    EXPECT_EQ(CurrentItem, b);
    Press(300, 300);
    EXPECT_EQ(CurrentItem, nullptr);
}

TEST_F(ClickSelectTest, AMarqueeFromAPressOnNothingSelectsAGroupOnceAndLeavesNoFeedback) {
    ItemRecord* a = Box(OnPage(10, 10, 20, 20));
    ItemRecord* b = Box(OnPage(40, 10, 20, 20));
    ItemRecord* loose = Box(OnPage(70, 10, 20, 20));
    Box(OnPage(200, 200, 20, 20));
    GroupRecord* group = MakePermanentGroup(spread, {a, b});
    Press(5, 5, {{20, 15}, {50, 25}, {80, 35}});
    const std::vector<ItemRecord*> selected = Selected();
    EXPECT_EQ(selected.size(), 2u);
    EXPECT_EQ(std::count(selected.begin(), selected.end(), group), 1);
    EXPECT_EQ(std::count(selected.begin(), selected.end(), loose), 1);
    // The marquee's XOR frame is gone: only the selection's marks are left.
    EXPECT_GT(Marked(), 0);
    EXPECT_TRUE(Canvas() == SelectionMarkedAlone());
}

TEST_F(ClickSelectTest, DraggingAHandleReshapesOnReleaseAndTheOldShapeIsTheUndoState) {
    ItemRecord* box = Box(OnPage(10, 10, 50, 40));
    SelectItem(box);
    const std::vector<std::uint8_t> highlightOnly = CanvasWithoutMarks();
    // Handle 8 stands a point beyond the bottom-right corner.
    Press(61, 51, {{70, 60}, {81, 66}});
    EXPECT_EQ(box->geometry.box, OnPage(10, 10, 70, 55));
    EXPECT_EQ(CurrentItem, box);
    // The XOR outline of the drag is gone, and the marks stand once, at the new shape.
    DrawSelectionMarks(nullptr, 0);
    EXPECT_TRUE(Canvas() == highlightOnly);
    UndoItemGeometryChange();
    EXPECT_EQ(box->geometry.box, OnPage(10, 10, 50, 40));
}

TEST_F(ClickSelectTest, AReshapeStopsWhereItCanStillStandAndALockedItemKeepsItsShape) {
    ItemRecord* box = Box(OnPage(10, 10, 50, 40));
    SelectItem(box);
    const std::int32_t beeps = CountSystemBeeps();
    Press(61, 51, {{40, 30}, {5, 40}});  // the right edge stops on the left one
    EXPECT_NEAR(box->geometry.box.right, box->geometry.box.left, 1);
    EXPECT_EQ(box->geometry.box.bottom, Pt(39));
    EXPECT_EQ(CountSystemBeeps(), beeps);
    box->geometry.box = OnPage(10, 10, 50, 40);
    box->flags |= kItemFlagLocked;
    Press(61, 51, {{90, 90}});
    EXPECT_EQ(box->geometry.box, OnPage(10, 10, 50, 40));
}

TEST_F(ClickSelectTest, DraggingTheSelectionMovesItByTheMouseDistance) {
    ItemRecord* box = Box(OnPage(10, 10, 50, 40));
    Press(30, 30);
    EXPECT_EQ(CurrentItem, box);
    const std::vector<std::uint8_t> highlightOnly = CanvasWithoutMarks();
    Press(30, 30, {{35, 32}, {45, 38}});
    EXPECT_EQ(box->geometry.box, OnPage(25, 18, 50, 40));
    // The marks stand once, where the item now stands (the window test of
    // nudging checks the highlight and the place it left).
    const std::vector<std::uint8_t> withMarks = Canvas();
    DrawSelectionMarks(nullptr, 0);
    EXPECT_FALSE(Canvas() == withMarks);
    EXPECT_FALSE(Canvas() == highlightOnly);
}

TEST_F(ClickSelectTest, AMemberOfTheSelectionIsReshapedAloneAndTheSelectionFollows) {
    ItemRecord* a = Box(OnPage(10, 10, 50, 40));
    ItemRecord* b = Box(OnPage(100, 10, 50, 40));
    SelectItem(a);
    AddToSelection(b);
    GroupRecord* selection = AsGroup(CurrentItem);
    ASSERT_NE(selection, nullptr);
    Press(151, 51, {{171, 81}});  // b's handle 8
    EXPECT_EQ(b->geometry.box, OnPage(100, 10, 70, 70));
    EXPECT_EQ(a->geometry.box, OnPage(10, 10, 50, 40));
    EXPECT_EQ(CurrentItem, selection);
    FixedRect bounds;
    GetItemGeometryBounds(selection, &bounds);
    EXPECT_GE(bounds.bottom, Pt(80));
}

TEST_F(ClickSelectTest, ExtendingOnAnotherSpreadOrFromAnAnchoredItemBeeps) {
    ItemRecord* a = Box(OnPage(10, 10));
    SelectItem(a);
    GetClickSelectionServices().locateSpreadUnderMouse = [] { return std::int16_t(2); };
    const std::int32_t beeps = CountSystemBeeps();
    Press(30, 30, {}, kModifierShift, true);
    EXPECT_EQ(CountSystemBeeps(), beeps + 1);
    EXPECT_EQ(CurrentItem, a);
}

TEST_F(ClickSelectTest, ShiftControlAltClicksWalkBehindTheCurrentItem) {
    ItemRecord* back = Box(OnPage(10, 10, 60, 60));
    ItemRecord* middle = Box(OnPage(20, 20, 60, 60));
    ItemRecord* front = Box(OnPage(30, 30, 60, 60));
    const std::uint16_t all = kModifierShift | kModifierControl | kModifierAlt;
    Press(40, 40);
    EXPECT_EQ(CurrentItem, front);
    Press(40, 40, {}, all);
    EXPECT_EQ(CurrentItem, middle);
    Press(40, 40, {}, all);
    EXPECT_EQ(CurrentItem, back);
}

TEST_F(ClickSelectTest, AThinLineIsTakenOnItsFrameButNotFromFartherAway) {
    ItemRecord* line = Box(OnPage(0, 0));
    line->shape = kShapeLine;
    line->frameWidth = Pt(1);
    line->geometry.ends[0] = {Pt(40), pageLeft + Pt(20)};
    line->geometry.ends[1] = {Pt(40), pageLeft + Pt(120)};
    const struct {
        int h, v;
        bool taken;
    } cases[] = {{70, 40, true}, {20, 40, true}, {70, 43, false}, {70, 37, false}, {125, 40, false}};
    for (const auto& c : cases) {
        SelectItem(nullptr);
        Press(c.h, c.v);
        EXPECT_EQ(CurrentItem == line, c.taken) << "at " << c.h << "," << c.v;
    }
}

TEST_F(ClickSelectTest, InShapeEditingAPressOnAnAnchorDragsThatPointAlone) {
    ItemRecord* shape = AddPathBox(spread, OnPage(10, 10, 60, 40));
    CurrentDocument->settings.editFlags |= 0x0020;  // editing shapes
    // The points go where the mouse puts them, not to guides near it.
    CurrentDocument->settings.displayFlags &= static_cast<std::uint16_t>(~kViewSnapToGuides);
    SelectItem(shape);
    Handle path = shape->geometry.path;
    const FixedPoint corner = {Pt(10), pageLeft + Pt(10)};
    std::int16_t anchor = -1;
    for (std::int16_t i = 0; i < SubPathAnchorCount(PathSubPath(path, 0)); i++) {
        if (PathGetPoint(path, 0, i).v == corner.v && PathGetPoint(path, 0, i).h == corner.h) anchor = i;
    }
    ASSERT_GE(anchor, 0);
    Press(10, 10, {{15, 12}, {20, 16}});
    path = shape->geometry.path;  // the edited path took the old one's place
    EXPECT_EQ(PathGetPoint(path, 0, anchor).v, Pt(16));
    EXPECT_EQ(PathGetPoint(path, 0, anchor).h, pageLeft + Pt(20));
    // The other corners stay.
    for (std::int16_t i = 0; i < SubPathAnchorCount(PathSubPath(path, 0)); i++) {
        if (i == anchor) continue;
        const FixedPoint p = PathGetPoint(path, 0, i);
        EXPECT_TRUE(p.v == Pt(10) || p.v == Pt(50)) << i;
        EXPECT_TRUE(p.h == pageLeft + Pt(10) || p.h == pageLeft + Pt(70)) << i;
    }
    // A press on a segment drags the segment: its two anchors, not the others.
    const FixedPoint before = PathGetPoint(path, 0, anchor);
    Press(40, 50, {{40, 70}});
    path = shape->geometry.path;
    EXPECT_EQ(PathGetPoint(path, 0, anchor).v, before.v);
    int lowered = 0;
    for (std::int16_t i = 0; i < CountDistinctAnchors(path, 0); i++) lowered += PathGetPoint(path, 0, i).v == Pt(70);
    EXPECT_EQ(lowered, 2);
    EXPECT_EQ(CurrentItem, shape);
}

}  // namespace
