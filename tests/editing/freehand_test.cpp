// The freehand tool's stroke: its limits, the loop closed where its ends
// cross, and the item fitted with curves and cut at its container.
#include <gtest/gtest.h>

#include <cmath>

#include "../model/model_fixture.h"
#include "editing/freehand.h"
#include "editing/track_record.h"
#include "geometry/paths/path_record.h"
#include "model/document.h"
#include "model/geometry_snapshot.h"
#include "model/item_bounds.h"
#include "path_edit_fixture.h"

namespace {

// A stroke through the points, as the track gathers it.
Handle Stroke(const std::vector<FixedPoint>& points, std::int16_t* message = nullptr) {
    FreehandStroke stroke;
    EXPECT_TRUE(BeginFreehandStroke(&stroke, points.front()));
    std::int16_t last = 0;
    for (std::size_t i = 1; i < points.size() && last != kMessageTooManyPoints; i++)
        last = AddFreehandPoint(&stroke, points[i]);
    if (message) *message = last;
    return stroke.path;
}

std::vector<FixedPoint> Circle(double cv, double ch, double r, double fromDegrees, double toDegrees, int steps) {
    std::vector<FixedPoint> out;
    for (int i = 0; i <= steps; i++) {
        const double a = (fromDegrees + (toDegrees - fromDegrees) * i / steps) * M_PI / 180;
        out.push_back({P(cv + r * std::sin(a)), P(ch + r * std::cos(a))});
    }
    return out;
}

std::int32_t Count(Handle path) { return SubPathAnchorCount(PathSubPath(path, 0)); }

TEST(FreehandStroke, PointsCloserThanAPointAreSkippedAndAScribbleStops) {
    FreehandStroke stroke;
    ASSERT_TRUE(BeginFreehandStroke(&stroke, {P(100), P(100)}));
    EXPECT_EQ(AddFreehandPoint(&stroke, {P(100.5), P(100.5)}), 0);
    EXPECT_EQ(AddFreehandPoint(&stroke, {P(100), P(110)}), 1);
    EXPECT_EQ(stroke.count, 2);
    // Back and forth over the same 10 points: the length soon passes ten
    // times the extent.
    std::int16_t message = 0;
    for (int i = 0; i < 200 && message != kMessageTooManyPoints; i++)
        message = AddFreehandPoint(&stroke, {P(100), P(i % 2 ? 110 : 100)});
    EXPECT_EQ(message, kMessageTooManyPoints);
    EXPECT_LT(stroke.count, 200);
    DisposePathAndClear(&stroke.path);
}

TEST(FreehandLoop, ClosesWhereTheEndsCrossOrWithASegmentBack) {
    {
        // Round a circle and on past the start (points 1.5 apart): the ends
        // cross near (100, 200), within the snap distance of both ends.
        Handle path = Stroke(Circle(100, 100, 100, -5, 365, 247));
        const std::int32_t before = Count(path);
        CloseFreehandLoop(path, P(20));
        EXPECT_TRUE(PathData(path)->flags & kPathClosed);
        EXPECT_LT(Count(path), before) << "the overlapping tails are cut off";
        const FixedPoint first = PathGetPoint(path, 0, 0), last = PathGetPoint(path, 0, static_cast<std::int16_t>(Count(path) - 1));
        EXPECT_EQ(first, last);
        // What remains starts and ends near the crossing, on the circle.
        EXPECT_NEAR(D(first.h), 200, 6);
        EXPECT_NEAR(D(first.v), 100, 3);
        DisposePathAndClear(&path);
    }
    {
        // Three quarters of a circle never cross: a segment goes back.
        Handle path = Stroke(Circle(100, 100, 100, 0, 270, 180));
        const std::int32_t before = Count(path);
        CloseFreehandLoop(path, P(20));
        EXPECT_EQ(Count(path), before + 1);
        EXPECT_EQ(PathGetPoint(path, 0, 0), PathGetPoint(path, 0, static_cast<std::int16_t>(before)));
        DisposePathAndClear(&path);
    }
}

class FreehandItemTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        ASSERT_GE(NewDocument(false), 0);
        CurrentDocument->settings.viewScale = kFixedOne;
        spread = GetSpreadByIndex(1);
        edge = spread->geometry.box;
    }
    void TearDown() override {
        if (started) EndPlacementCheck(&check);
        DisposeItemCopy();
        ModelTest::TearDown();
    }
    // The scratch item of a freehand box or line holding the stroke.
    ItemRecord* Scratch(bool line, Handle stroke) {
        ItemRecord* item = AllocItemRecord(kItemPlain, true);
        item->kind = kItemPlain;
        item->shape = line ? kShapePathLine : kShapePathBox;
        item->spread = RefOf(spread);
        item->frameWidth = line ? kFixedOne : 0;
        item->geometry.path = stroke;
        ToolScratchItem = item;
        BeginPlacementCheck(item, kPlacementReshape, &check, nullptr);
        started = true;
        return item;
    }
    double Top() const { return D(edge.top); }
    double Left() const { return D(edge.left); }
    SpreadRecord* spread = nullptr;
    FixedRect edge{};
    PlacementCheck check{};
    bool started = false;
};

TEST_F(FreehandItemTest, AClickMakesNoItem) {
    ItemRecord* scratch = Scratch(false, Stroke({{edge.top + Pt(50), edge.left + Pt(50)}}));
    EXPECT_EQ(FinishFreehandItem(scratch, &check, nullptr, P(3)), kMessageTooFewPoints);
    EXPECT_TRUE(IsPathEmpty(&scratch->geometry.path));
}

TEST_F(FreehandItemTest, ALoopBecomesAClosedCurvedBox) {
    ItemRecord* scratch = Scratch(false, Stroke(Circle(Top() + 200, Left() + 200, 80, -5, 365, 200)));
    EXPECT_EQ(FinishFreehandItem(scratch, &check, nullptr, P(20)), 0);
    Handle path = scratch->geometry.path;
    ASSERT_NE(path, kNoHandle);
    EXPECT_TRUE(PathData(path)->flags & kPathClosed);
    EXPECT_TRUE(IsBezierSubPath(PathSubPath(path, 0)));
    EXPECT_LT(Count(path), 40) << "fitted with curves, not kept point by point";
    FixedRect bounds;
    GetItemBounds(scratch, &bounds, false, 0);
    EXPECT_NEAR(D(bounds.right - bounds.left), 160, 8);
}

TEST_F(FreehandItemTest, ALineIsCutWhereItLeavesItsContainer) {
    // From inside the pasteboard up across its top edge.
    std::vector<FixedPoint> points;
    for (int i = 0; i <= 40; i++) points.push_back({edge.top + Pt(100 - 5 * i), edge.left + Pt(100 + 2 * i)});
    ItemRecord* scratch = Scratch(true, Stroke(points));
    EXPECT_EQ(FinishFreehandItem(scratch, &check, nullptr, P(3)), 0);
    Handle path = scratch->geometry.path;
    ASSERT_NE(path, kNoHandle);
    ASSERT_GE(Count(path), 2);
    const FixedPoint end = PathGetPoint(path, 0, static_cast<std::int16_t>(Count(path) - 1));
    EXPECT_GE(end.v, edge.top);
    EXPECT_LT(D(end.v) - Top(), 10) << "the line runs on to near the edge";
    EXPECT_EQ(CheckItemPlacement(scratch, &check, true), 0);
}

TEST_F(FreehandItemTest, ABoxIsIntersectedWithItsContainer) {
    // A loop whose top half lies above the pasteboard.
    ItemRecord* scratch = Scratch(false, Stroke(Circle(Top() + 10, Left() + 200, 60, -5, 365, 200)));
    EXPECT_EQ(FinishFreehandItem(scratch, &check, nullptr, P(20)), 0);
    FixedRect bounds;
    GetPathBounds(scratch->geometry.path, &bounds);
    EXPECT_GE(bounds.top, edge.top);
    EXPECT_NEAR(D(bounds.bottom) - Top(), 70, 3) << "the part inside stays";
    EXPECT_EQ(CheckItemPlacement(scratch, &check, true), 0);
}

}  // namespace
