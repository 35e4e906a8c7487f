// Selecting, deleting and nudging the points of an edited path: what is
// removed, what is refused with a beep (leaving the item and the undo state
// as they were), and the points of an item still being drawn.
#include <gtest/gtest.h>

#include "../model/model_fixture.h"
#include "editing/point_editing.h"
#include "editing/point_types.h"
#include "editing/text_undo.h"
#include "editing/track_record.h"
#include "geometry/geometry_work.h"
#include "model/document.h"
#include "model/geometry_snapshot.h"
#include "model/item_caches.h"
#include "model/item_delete.h"
#include "model/undo_recording.h"
#include "path_edit_fixture.h"
#include "shell/palette_shortcuts.h"
#include "system/window/window.h"
#include "text/undo_record.h"

namespace {

constexpr std::uint8_t kS = kStraightSegmentFlag;
constexpr std::uint8_t kSel = kSelectedPointFlag;

// The corners of a square, the selected ones flagged.
std::vector<TestAnchor> Square(double top, double left, double side, std::initializer_list<int> selected) {
    std::vector<TestAnchor> a = {Corner(top, left, kS), Corner(top, left + side, kS), Corner(top + side, left + side, kS),
                                 Corner(top + side, left, kS)};
    for (int i : selected) a[static_cast<std::size_t>(i)].flags |= kSel;
    return a;
}

void AppendSubPath(Handle path, const std::vector<TestAnchor>& anchors) {
    const std::int16_t s = PathAddSubPath(path, kSubPathBezier | kSubPathHasFlags);
    std::vector<TestAnchor> all = anchors;
    all.push_back(anchors.front());
    for (const TestAnchor& a : all)
        PathInsertPoint(path, s, -1, a.flags, P(a.bv), P(a.bh), P(a.v), P(a.h), P(a.av), P(a.ah));
    for (const TestAnchor& a : anchors)
        if (a.flags & kSel) PathData(path)->flags |= kPathHasSelection;
}

class PointEditingTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        ASSERT_GE(NewDocument(false), 0);
        CurrentDocument->settings.viewScale = kFixedOne;
        CurrentDocument->settings.editFlags = kEditModeShape;
        spread = GetSpreadByIndex(1);
        top = D(spread->geometry.box.top);
        left = D(spread->geometry.box.left);
        PrepareUndo(kUndoTyping);  // the operation a refusal must not lose
    }
    void TearDown() override {
        PrepareUndo(0);
        ModelTest::TearDown();
    }
    // A path box of the sub-paths (positions from the pasteboard's top left).
    ItemRecord* PathBox(std::initializer_list<std::vector<TestAnchor>> subPaths, bool closed = true) {
        ItemRecord* item = AddBox(spread, kItemPlain, spread->geometry.box);
        item->shape = kShapePathBox;
        auto it = subPaths.begin();
        item->geometry.path = NewTestPath(*it, closed);
        for (++it; it != subPaths.end(); ++it) AppendSubPath(item->geometry.path, *it);
        UpdatePathBounds(item->geometry.path);
        InvalidateItemCaches(item, 0x81FF);
        SetCurrentItem(item);
        return item;
    }
    std::int16_t SubPaths(ItemRecord* item) const { return PathData(item->geometry.path)->subPathCount; }
    std::int32_t Anchors(ItemRecord* item, std::int16_t s = 0) const {
        return CountDistinctAnchors(item->geometry.path, s);
    }
    SpreadRecord* spread = nullptr;
    double top = 0, left = 0;
};

TEST_F(PointEditingTest, DeletingSelectedPoints) {
    {
        // One point of five goes.
        std::vector<TestAnchor> five = Square(top + 100, left + 100, 100, {});
        five.insert(five.begin() + 1, Corner(top + 80, left + 150, kS | kSel));
        ItemRecord* item = PathBox({five});
        EXPECT_TRUE(DeleteSelectedPathPoints(item));
        EXPECT_EQ(Anchors(item), 4);
        EXPECT_EQ(UndoState.recorded, kUndoItemChange);
        EXPECT_EQ(ItemChangeSubKind, -kItemChangePointDeletion) << "the undo state takes the asked sub-kind as its own";
        ASSERT_NE(UndoGeometrySnapshot, kNoHandle);
        const GeometrySnapshotEntry& undo = DerefHandleAs<GeometrySnapshotEntry>(UndoGeometrySnapshot)[0];
        EXPECT_EQ(CountDistinctAnchors(undo.geometry.path, 0), 5) << "the undo state holds the path before";
    }
    {
        // Every point of the second sub-path: that sub-path goes.
        PrepareUndo(kUndoTyping);
        ItemRecord* item = PathBox({Square(top + 100, left + 100, 100, {}), Square(top + 300, left + 100, 50, {0, 1, 2, 3})});
        EXPECT_TRUE(DeleteSelectedPathPoints(item));
        EXPECT_EQ(SubPaths(item), 1);
        EXPECT_EQ(Anchors(item), 4);
    }
    {
        // No point selected: the key is not used, so the item goes instead.
        PrepareUndo(kUndoTyping);
        ItemRecord* item = PathBox({Square(top + 100, left + 100, 100, {})});
        EXPECT_FALSE(DeleteSelectedPathPoints(item));
        EXPECT_EQ(UndoState.recorded, kUndoTyping);
    }
}

TEST_F(PointEditingTest, RefusedDeletionsBeepAndKeepTheUndoState) {
    {
        // All but one point of a lone sub-path: a beep and nothing else.
        ItemRecord* item = PathBox({Square(top + 100, left + 100, 100, {0, 1, 2})});
        const std::uint32_t beeps = sys::GetMessageBeepCount();
        EXPECT_TRUE(DeleteSelectedPathPoints(item));
        EXPECT_EQ(sys::GetMessageBeepCount(), beeps + 1);
        EXPECT_EQ(Anchors(item), 4);
        EXPECT_EQ(UndoState.recorded, kUndoTyping);
    }
    {
        // A whole first sub-path removed, then the second refused: the
        // first comes back too.
        ItemRecord* item = PathBox({Square(top + 100, left + 100, 100, {0, 1, 2, 3}), Square(top + 300, left + 100, 50, {0, 1, 2})});
        const std::uint32_t beeps = sys::GetMessageBeepCount();
        EXPECT_TRUE(DeleteSelectedPathPoints(item));
        EXPECT_EQ(sys::GetMessageBeepCount(), beeps + 1);
        EXPECT_EQ(SubPaths(item), 2);
        EXPECT_EQ(UndoState.recorded, kUndoTyping);
    }
    {
        // A box left enclosing nothing: two points of a square leave a sliver.
        std::vector<TestAnchor> sliver = {Corner(top + 100, left + 100, kS), Corner(top + 100, left + 200, kS),
                                          Corner(top + 100.01, left + 200, kS | kSel), Corner(top + 100.01, left + 100, kS),
                                          Corner(top + 100.005, left + 50, kS | kSel)};
        ItemRecord* item = PathBox({sliver});
        const std::uint32_t beeps = sys::GetMessageBeepCount();
        EXPECT_TRUE(DeleteSelectedPathPoints(item));
        EXPECT_EQ(sys::GetMessageBeepCount(), beeps + 1);
        EXPECT_EQ(Anchors(item), 5);
        EXPECT_EQ(UndoState.recorded, kUndoTyping);
    }
}

TEST_F(PointEditingTest, DeletingEveryPointOfALoneSubPathDeletesTheItem) {
    ItemRecord* item = PathBox({Square(top + 100, left + 100, 100, {0, 1, 2, 3})});
    EXPECT_TRUE(DeleteSelectedPathPoints(item));
    EXPECT_FALSE(IsItemRecordInUse(item));
}

TEST_F(PointEditingTest, BackspaceWhileDrawing) {
    // An open path being drawn; its last point the selected one.
    ItemRecord* item = PathBox({{Corner(top + 100, left + 100, 0), Corner(top + 100, left + 150, 0),
                                 Corner(top + 150, left + 150, kSel)}},
                               false);
    item->itemFlags |= kItemBusy;
    const std::int16_t recapture = EditRecaptureCounter();
    // Through the model's Delete, as the key reaches it.
    EXPECT_TRUE(DeleteItem(item));
    ASSERT_EQ(SubPathAnchorCount(PathSubPath(item->geometry.path, 0)), 2);
    EXPECT_TRUE(PathGetPointFlags(item->geometry.path, 0, 1) & kSel) << "the point before is selected";
    // The view changed under the marks: the next capture copies it again.
    EXPECT_EQ(EditRecaptureCounter(), recapture + 1);
    // The last point not selected: a beep, and nothing to copy again.
    PathSetPointFlags(item->geometry.path, 0, 1, kSel, kPointFlagsClear);
    const std::uint32_t beeps = sys::GetMessageBeepCount();
    EXPECT_FALSE(DeleteSelectedPathPoints(item));
    EXPECT_EQ(sys::GetMessageBeepCount(), beeps + 1);
    EXPECT_EQ(EditRecaptureCounter(), recapture + 1);
    // Down to the first point, whose removal takes the item with it.
    PathSetPointFlags(item->geometry.path, 0, 1, kSel, kPointFlagsSet);
    EXPECT_TRUE(DeleteSelectedPathPoints(item));
    EXPECT_TRUE(DeleteSelectedPathPoints(item));
    EXPECT_FALSE(IsItemRecordInUse(item));
}

// Shift+Ctrl+A selects every point of the path being edited, and only
// while the edit mode lets the path be edited.
TEST_F(PointEditingTest, ShiftControlASelectsEveryPointOfTheEditedPath) {
    ItemRecord* item = PathBox({Square(top + 100, left + 100, 100, {})});
    CurrentDocument->settings.editFlags = 0x0010;  // box handles
    EXPECT_EQ(HandlePaletteShortcut(kCommandSelectAllPoints), kShortcutUpdate);
    for (std::int16_t i = 0; i < 4; i++) EXPECT_FALSE(PathGetPointFlags(item->geometry.path, 0, i) & kSel);
    CurrentDocument->settings.editFlags = kEditModeShape;
    EXPECT_EQ(HandlePaletteShortcut(kCommandSelectAllPoints), kShortcutUpdate);
    for (std::int16_t i = 0; i < 4; i++) EXPECT_TRUE(PathGetPointFlags(item->geometry.path, 0, i) & kSel) << i;
}

TEST_F(PointEditingTest, NudgingSelectedPoints) {
    ItemRecord* item = PathBox({Square(top + 100, left + 100, 100, {1})});
    NudgeSelectedPathPoints(Pt(5), Pt(-3));
    const FixedPoint moved = PathGetPoint(item->geometry.path, 0, 1);
    EXPECT_NEAR(D(moved.h), left + 205, 0.001);
    EXPECT_NEAR(D(moved.v), top + 97, 0.001);
    EXPECT_EQ(PathGetControlBefore(item->geometry.path, 0, 1), moved) << "straight segments keep collapsed handles";
    EXPECT_EQ(UndoState.recorded, kUndoItemChange);
    EXPECT_NE(UndoGeometrySnapshot, kNoHandle) << "the geometry before the nudge is kept for Undo";
    // Off the pasteboard: a beep, and the point and undo state stay.
    PrepareUndo(kUndoTyping);
    const std::uint32_t beeps = sys::GetMessageBeepCount();
    NudgeSelectedPathPoints(0, Pt(-(top + 200)) - (spread->geometry.box.top - Pt(top)));
    EXPECT_EQ(sys::GetMessageBeepCount(), beeps + 1);
    EXPECT_EQ(PathGetPoint(item->geometry.path, 0, 1), moved);
    EXPECT_EQ(UndoState.recorded, kUndoTyping);
}

TEST_F(PointEditingTest, SelectingAllPoints) {
    ItemRecord* item = PathBox({Square(top + 100, left + 100, 100, {})});
    EXPECT_FALSE(SetAllPathPointsSelected(item, 0)) << "nothing to deselect";
    EXPECT_TRUE(SetAllPathPointsSelected(item, 1));
    for (std::int16_t i = 0; i < 4; i++) EXPECT_TRUE(PathGetPointFlags(item->geometry.path, 0, i) & kSel);
    EXPECT_FALSE(SetAllPathPointsSelected(item, 1)) << "already selected";
    // A locked item: selecting beeps, deselecting works.
    item->flags |= kItemFlagLocked;
    EXPECT_TRUE(SetAllPathPointsSelected(item, 0));
    const std::uint32_t beeps = sys::GetMessageBeepCount();
    EXPECT_FALSE(SetAllPathPointsSelected(item, 1));
    EXPECT_EQ(sys::GetMessageBeepCount(), beeps + 1);
    item->flags &= static_cast<std::uint16_t>(~kItemFlagLocked);
    // A polygon path turns into Bezier form on the way.
    FreeHandle(item->geometry.path);
    item->geometry.path = NewRectPath({Pt(top + 10), Pt(left + 10), Pt(top + 60), Pt(left + 60)});
    ASSERT_FALSE(IsBezierSubPath(PathSubPath(item->geometry.path, 0)));
    EXPECT_TRUE(SetAllPathPointsSelected(item, 1));
    EXPECT_TRUE(IsBezierSubPath(PathSubPath(item->geometry.path, 0)));
}

}  // namespace
