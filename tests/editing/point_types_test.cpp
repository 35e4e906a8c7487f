// Point and segment types of edited paths: where the control points go when
// a point turns smooth or symmetrical or a segment straight or curved, which
// segments change, and the Item menu command with its placement refusal.
#include <gtest/gtest.h>

#include "../model/model_fixture.h"
#include "editing/point_types.h"
#include "editing/text_undo.h"
#include "editing/track_record.h"
#include "model/document.h"
#include "model/geometry_snapshot.h"
#include "model/item_caches.h"
#include "model/item_operations.h"
#include "model/undo_recording.h"
#include "path_edit_fixture.h"
#include "shell/command_dispatch.h"
#include "text/undo_record.h"

namespace {

constexpr std::uint8_t kS = kStraightSegmentFlag;
constexpr std::uint8_t kSel = kSelectedPointFlag;

TEST(PointTypes, CornerBetweenStraightSegmentsTurnsSmoothThroughTheMidpoints) {
    // A closed square; anchor 1 at (0, 100) between two straight sides of 100.
    Handle path = NewTestPath({Corner(0, 0, kS), Corner(0, 100, kS | kSel), Corner(100, 100, kS), Corner(100, 0, kS)},
                              true);
    SetSelectedPointType(path, kPointTypeSmooth);
    const FixedPoint a = PathGetPoint(path, 0, 1);
    const FixedPoint cin = PathGetControlBefore(path, 0, 1), cout = PathGetControlAfter(path, 0, 1);
    EXPECT_EQ(PathGetPointFlags(path, 0, 1) & (kSmoothPointFlag | kSymmetricalPointFlag), kSmoothPointFlag);
    EXPECT_EQ(PathGetPointFlags(path, 0, 0) & kS, 0) << "the segment before became curved";
    EXPECT_EQ(PathGetPointFlags(path, 0, 1) & kS, 0) << "the segment after became curved";
    EXPECT_NEAR(DistanceOf(cin, a), 50, 0.01);
    EXPECT_NEAR(DistanceOf(cout, a), 50, 0.01);
    EXPECT_NEAR(Cross(cin, a, cout), 0, 0.05) << "both handles lie on one line through the anchor";
    // Lined up across the corner: the handle before leans back along the
    // way in (up and left of the anchor), the one after forwards (down, right).
    EXPECT_LT(D(cin.v), 0);
    EXPECT_GT(D(cout.v), 0);
    EXPECT_GT(D(cout.h), 100);
    FreeHandle(path);
}

TEST(PointTypes, HandleLengthsBySituation) {
    struct Case {
        const char* what;
        std::vector<TestAnchor> anchors;
        bool closed;
        std::int16_t point, type;
        double lenIn, lenOut;
    };
    const std::vector<Case> cases = {
        // An open end made symmetrical: both handles get the mean (30 + 10) / 2.
        {"open end symmetrical", {{0, 0, 0, -30, 0, 10, kSel}, {0, 100, 0, 90, 0, 110, 0}}, false, 0,
         kPointTypeSymmetrical, 20, 20},
        // A handle shorter than a point gets a third of the corrected
        // approximate distance to its neighbour: 100 * 0.8944 / 3.
        {"short handle smooth", {{0, 0, 0, -20, 0, 20, 0}, {0, 100, 0, 100.5, 0, 130, kSel}, {0, 200, 0, 180, 0, 220, 0}},
         false, 1, kPointTypeSmooth, 100 * 0.8944 / 3, 30},
        // Symmetrical between curves: both the mean of 10 and 30.
        {"symmetrical between curves",
         {{0, 0, 0, -20, 0, 20, 0}, {0, 50, 0, 40, 0, 60, 0}, {0, 100, 0, 90, 0, 130, kSel}, {0, 200, 0, 180, 0, 220, 0}},
         false, 2, kPointTypeSymmetrical, 20, 20},
        // Corner: the handles stay where they are.
        {"corner keeps handles", {{0, 0, 0, -20, 0, 20, 0}, {0, 100, 10, 90, 0, 130, kSel | kSmoothPointFlag}, {0, 200, 0, 180, 0, 220, 0}},
         false, 1, kPointTypeCorner, std::hypot(10, 10), 30},
    };
    for (const Case& c : cases) {
        Handle path = NewTestPath(c.anchors, c.closed);
        SetSelectedPointType(path, c.type);
        const FixedPoint a = PathGetPoint(path, 0, c.point);
        EXPECT_NEAR(DistanceOf(PathGetControlBefore(path, 0, c.point), a), c.lenIn, 0.02) << c.what;
        EXPECT_NEAR(DistanceOf(PathGetControlAfter(path, 0, c.point), a), c.lenOut, 0.02) << c.what;
        EXPECT_EQ(PathGetPointFlags(path, 0, c.point) & (kSmoothPointFlag | kSymmetricalPointFlag), c.type) << c.what;
        if (c.type != kPointTypeCorner) {
            EXPECT_NEAR(Cross(PathGetControlBefore(path, 0, c.point), a, PathGetControlAfter(path, 0, c.point)), 0, 0.05)
                << c.what;
        }
        FreeHandle(path);
    }
}

TEST(SegmentTypes, StraighteningNextToASmoothPoint) {
    // Anchors 0 - 1 - 2 on an open path; anchor 1 smooth. Segment 0-1 curved.
    const TestAnchor a0 = {0, 0, 0, 0, -20, 30, kSel};
    const TestAnchor a2 = {0, 200, 0, 180, 0, 200, 0};
    {
        // The other segment (1-2) curved: the curve turns to stay tangent to
        // the new straight segment.
        Handle path = NewTestPath({a0, {0, 100, -10, 70, 10, 130, kSel | kSmoothPointFlag}, a2}, false);
        SetSelectedSegmentType(path, kSegmentTypeStraight);
        EXPECT_TRUE(PathGetPointFlags(path, 0, 0) & kS);
        EXPECT_EQ(PathGetPointFlags(path, 0, 1) & kSmoothPointFlag, kSmoothPointFlag);
        const FixedPoint p0 = PathGetPoint(path, 0, 0), p1 = PathGetPoint(path, 0, 1);
        EXPECT_EQ(PathGetControlAfter(path, 0, 0), p0) << "the straight segment's controls collapse";
        EXPECT_EQ(PathGetControlBefore(path, 0, 1), p1);
        EXPECT_NEAR(Cross(p0, p1, PathGetControlAfter(path, 0, 1)), 0, 0.05) << "tangent to the straight segment";
        EXPECT_GT(D(PathGetControlAfter(path, 0, 1).h), 100);
        FreeHandle(path);
    }
    {
        // The other segment straight already: the point becomes a corner.
        Handle path = NewTestPath({a0, {0, 100, -10, 70, 0, 100, kSel | kSmoothPointFlag | kS}, a2}, false);
        SetSelectedSegmentType(path, kSegmentTypeStraight);
        EXPECT_EQ(PathGetPointFlags(path, 0, 1) & (kSmoothPointFlag | kSymmetricalPointFlag), 0);
        FreeHandle(path);
    }
}

TEST(SegmentTypes, OnlySegmentsBetweenTwoSelectedPointsChange) {
    // Straight open path 0-1-2-3: 1 and 2 selected, so only segment 1-2 curves.
    Handle path = NewTestPath({Corner(0, 0, kS), Corner(0, 90, kS | kSel), Corner(0, 180, kS | kSel), Corner(0, 270, kS)},
                              false);
    SetSelectedSegmentType(path, kSegmentTypeCurved);
    EXPECT_TRUE(PathGetPointFlags(path, 0, 0) & kS);
    EXPECT_FALSE(PathGetPointFlags(path, 0, 1) & kS);
    EXPECT_TRUE(PathGetPointFlags(path, 0, 2) & kS);
    // Collapsed controls move a third of the way along the segment.
    EXPECT_NEAR(D(PathGetControlAfter(path, 0, 1).h), 120, 0.01);
    EXPECT_NEAR(D(PathGetControlBefore(path, 0, 2).h), 150, 0.01);
    EXPECT_NEAR(D(PathGetControlAfter(path, 0, 0).h), 0, 0.01) << "an unselected segment is left alone";
    // And back: straight again, controls on their anchors.
    SetSelectedSegmentType(path, kSegmentTypeStraight);
    EXPECT_TRUE(PathGetPointFlags(path, 0, 1) & kS);
    EXPECT_EQ(PathGetControlAfter(path, 0, 1), PathGetPoint(path, 0, 1));
    FreeHandle(path);
}

class PointTypeCommandTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        ASSERT_GE(NewDocument(false), 0);
        CurrentDocument->settings.viewScale = kFixedOne;
        CurrentDocument->settings.editFlags = kEditModeShape;
        spread = GetSpreadByIndex(1);
    }
    void TearDown() override {
        PrepareUndo(0);
        ModelTest::TearDown();
    }
    // A path box of the square's corners whose corner 1 is selected.
    ItemRecord* SquareBox(FixedRect r) {
        ItemRecord* item = AddBox(spread, kItemPlain, r);
        item->shape = kShapePathBox;
        const double t = D(r.top), l = D(r.left), b = D(r.bottom), rt = D(r.right);
        item->geometry.path =
            NewTestPath({Corner(t, l, kS | kSel), Corner(t, rt, kS), Corner(b, rt, kS), Corner(b, l, kS)}, true);
        InvalidateItemCaches(item, 0x81FF);
        SetCurrentItem(item);
        return item;
    }
    SpreadRecord* spread = nullptr;
};

TEST_F(PointTypeCommandTest, ARefusalAtThePasteboardEdgeKeepsTheEarlierUndo) {
    // The box's top-left corner on the pasteboard's top edge: a smooth
    // corner would bulge beyond it.
    const FixedRect edge = spread->geometry.box;
    ItemRecord* item = SquareBox({edge.top, edge.left + Pt(50), edge.top + Pt(100), edge.left + Pt(150)});
    PrepareUndo(kUndoTyping);  // the operation before
    const FixedPoint before = PathGetControlBefore(item->geometry.path, 0, 0);
    AlertRecorder alerts;
    ApplyPointTypeCommand(kPointTypeSmooth);
    EXPECT_EQ(UndoState.recorded, kUndoTyping) << "a refusal records no undo state";
    EXPECT_EQ(AlertRecorder::Codes(), std::vector<std::int16_t>{38});
    EXPECT_EQ(PathGetControlBefore(item->geometry.path, 0, 0), before) << "the path is as it was";
    EXPECT_EQ(PathGetPointFlags(item->geometry.path, 0, 0) & kSmoothPointFlag, 0);
}

TEST_F(PointTypeCommandTest, AnAcceptedChangeRecordsAnItemChange) {
    const FixedRect edge = spread->geometry.box;
    ItemRecord* item = SquareBox({edge.top + Pt(200), edge.left + Pt(200), edge.top + Pt(300), edge.left + Pt(300)});
    PrepareUndo(kUndoTyping);
    AlertRecorder alerts;
    ApplyPointTypeCommand(kPointTypeSmooth);
    EXPECT_TRUE(AlertRecorder::Codes().empty());
    EXPECT_EQ(UndoState.recorded, kUndoItemChange);
    EXPECT_NE(UndoGeometrySnapshot, kNoHandle);
    EXPECT_EQ(PathGetPointFlags(item->geometry.path, 0, 0) & kSmoothPointFlag, kSmoothPointFlag);
    // Item > Point/Segment Type > Corner Point reaches it through the dispatcher.
    RegisterPointTypeCommands();
    DispatchMenuCommand(kCommandCornerPoint);
    EXPECT_EQ(PathGetPointFlags(item->geometry.path, 0, 0) & kSmoothPointFlag, 0);
    DispatchMenuCommand(kCommandSmoothPoint);
    EXPECT_EQ(PathGetPointFlags(item->geometry.path, 0, 0) & kSmoothPointFlag, kSmoothPointFlag);
    // Without an editable path (shape editing off) nothing happens.
    CurrentDocument->settings.editFlags = 0;
    PrepareUndo(kUndoTyping);
    ApplyPointTypeCommand(kPointTypeCorner);
    EXPECT_EQ(UndoState.recorded, kUndoTyping);
    EXPECT_EQ(PathGetPointFlags(item->geometry.path, 0, 0) & kSmoothPointFlag, kSmoothPointFlag);
}

}  // namespace
