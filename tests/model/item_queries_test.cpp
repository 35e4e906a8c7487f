// Opacity, text-wrap influence, handle rectangles and link points of items
// in a real document.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "../geometry/path_test_support.h"
#include "../platform/port_fixture.h"
#include "geometry/geometry_work.h"
#include "item_document_test.h"
#include "model/group.h"
#include "model/item_caches.h"
#include "model/item_region_services.h"
#include "model/item_regions.h"
#include "model/item_services.h"
#include "model/path_point_marks.h"
#include "shell/message_loop.h"

namespace {

class ItemQueriesTest : public ItemDocumentTest {
protected:
    ItemRecord* Box(std::uint8_t kind, std::uint8_t shape = kShapeRectangle,
                    FixedRect rect = {Pt(100), Pt(100), Pt(150), Pt(200)}) {
        ItemRecord* item = AddBox(spread, kind, rect);
        item->shape = shape;
        return item;
    }
};

TEST_F(ItemQueriesTest, WhatHidesEverythingBehindIt) {
    struct Case {
        const char* what;
        std::uint8_t kind, shape;
        bool noBackground, picture, coversByDisplay;
        Fixed frameWidth;
        std::uint8_t frameKind;
        bool opaque;
    } cases[] = {
        {"box with a background", kItemPlain, kShapeRectangle, false, false, false, 0, 0, true},
        {"box without background", kItemTextBox, kShapeOval, true, false, false, 0, 0, false},
        {"module item", kItemModule, kShapeModuleRect, true, false, false, 0, 0, true},
        {"straight line", kItemPlain, kShapeLine, false, false, false, Pt(1), 0, true},
        {"line with a bitmap frame", kItemPlain, kShapeOrthogonalLine, false, false, false, Pt(1), 1, false},
        {"path line", kItemPlain, kShapePathLine, false, false, false, Pt(1), 0, false},
        {"text path", kItemTextBox, kShapeLine, false, false, false, Pt(1), 0, false},
        {"transparent picture box", kItemPictureBox, kShapeRectangle, true, true, false, 0, 0, false},
        {"transparent box, covering picture", kItemPictureBox, kShapeRectangle, true, true, true, 0, 0, true},
        {"transparent box, no picture", kItemPictureBox, kShapeRectangle, true, false, true, 0, 0, false},
    };
    for (const Case& c : cases) {
        ItemRecord* item = Box(c.kind, c.shape);
        if (c.noBackground) item->flags |= 0x0001;
        item->frameWidth = c.frameWidth;
        item->frameKind = c.frameKind;
        if (PictureBoxRecord* box = AsPictureBox(item)) {
            box->pictureRecord = c.picture ? AllocateHandle(4) : kNoHandle;
            box->pictureDisplay[1] = c.coversByDisplay ? 2 : 0;
        }
        EXPECT_EQ(IsItemOpaque(item), c.opaque) << c.what;
    }
}

TEST_F(ItemQueriesTest, RunaroundMattersOnlyWithTextOnTheSpread) {
    ItemRecord* picture = Box(kItemPictureBox);
    picture->runaroundType = 1;
    EXPECT_FALSE(AffectsTextWrap(picture));
    ItemRecord* text = Box(kItemTextBox, kShapeRectangle, {Pt(300), Pt(100), Pt(400), Pt(200)});
    EXPECT_TRUE(AffectsTextWrap(picture));  // a text box in front counts
    RelinkItemAfter(text, GetSpreadLastItem(spread, 1));
    EXPECT_TRUE(AffectsTextWrap(picture));  // and one behind
    EXPECT_FALSE(AffectsTextWrap(text));    // no text box other than itself
    picture->runaroundType = 0;
    EXPECT_FALSE(AffectsTextWrap(picture));
    ItemRecord* drawn = Box(kItemPlain, kShapePathLine);
    drawn->runaroundType = 1;
    drawn->itemFlags |= kItemAsDrawn;
    EXPECT_FALSE(AffectsTextWrap(drawn));
    drawn->itemFlags &= ~kItemAsDrawn;
    EXPECT_TRUE(AffectsTextWrap(drawn));
}

TEST_F(ItemQueriesTest, HandlesStandOutsideTheBoxAtEightPlaces) {
    // The stored box is 1 pt larger than its shape rectangle {101, 101, 149, 199}.
    ItemRecord* box = Box(kItemPlain);
    struct Case {
        std::int16_t handle;
        std::int16_t h, v;
    } cases[] = {{1, 100, 100}, {2, 150, 100}, {3, 200, 100}, {4, 100, 125},
                 {5, 200, 125}, {6, 100, 150}, {7, 150, 150}, {8, 200, 150}};
    for (const Case& c : cases) {
        HandleHitRecord hit{};
        hit.item = RefOf(box);
        hit.pointIndex = c.handle;
        hit.kind = 1;
        ShortRect r{};
        GetHandleScreenRect(&hit, 3, &r);
        EXPECT_EQ(r, (ShortRect{std::int16_t(c.h - 5), std::int16_t(c.v - 5), std::int16_t(c.h + 5),
                                std::int16_t(c.v + 5)}))
            << "handle " << c.handle;
    }
    // A text box with little room between frame and text keeps its handles 2 pt out.
    ItemRecord* text = Box(kItemTextBox);
    HandleHitRecord hit{};
    hit.item = RefOf(text);
    hit.pointIndex = 1;
    hit.kind = 1;
    ShortRect r{};
    GetHandleScreenRect(&hit, 0, &r);
    EXPECT_EQ(r, (ShortRect{97, 97, 101, 101}));
}

TEST_F(ItemQueriesTest, LinkArrowsMeetBoxesOutsideTheirCorners) {
    ItemRecord* box = Box(kItemTextBox);
    FixedPoint start{}, end{};
    GetItemLinkPoint(box, false, &start);
    GetItemLinkPoint(box, true, &end);
    EXPECT_EQ(start, (FixedPoint{Pt(92), Pt(92)}));
    EXPECT_EQ(end, (FixedPoint{Pt(158), Pt(208)}));

    ItemRecord* line = Box(kItemPlain, kShapeLine);
    line->geometry.ends[0] = {Pt(10), Pt(20)};
    line->geometry.ends[1] = {Pt(30), Pt(40)};
    GetItemLinkPoint(line, true, &end);
    EXPECT_EQ(end, (FixedPoint{Pt(30), Pt(40)}));

    // A rotated box: the points stand 8 pt out from its own corners, turned with it.
    TextBoxRecord* turned = AsTextBox(Box(kItemTextBox, kShapeRectangle, {Pt(300), Pt(100), Pt(400), Pt(400)}));
    turned->angle = IntToFixed(90);
    InvalidateItemCaches(turned, kChangeAll);
    GetItemLinkPoint(turned, true, &end);
    const FixedPoint back = TransformPoint(end.v, end.h, GetItemInverseTransform(turned));
    EXPECT_GT(back.h, Pt(399));
    EXPECT_LT(back.h, Pt(410));
    GetItemLinkPoint(turned, false, &start);
    const FixedPoint startBack = TransformPoint(start.v, start.h, GetItemInverseTransform(turned));
    EXPECT_LT(startBack.h, Pt(101));
    EXPECT_GT(startBack.h, Pt(90));

    // An oval: beyond its top-left, a little more than 8 pt from its outline.
    ItemRecord* oval = Box(kItemTextBox, kShapeOval, {Pt(100), Pt(100), Pt(200), Pt(200)});
    GetItemLinkPoint(oval, false, &start);
    const double dv = start.v / 65536.0 - 150, dh = start.h / 65536.0 - 150;
    const double fromCentre = std::sqrt(dv * dv + dh * dh);
    EXPECT_LT(dv, 0);
    EXPECT_LT(dh, 0);
    EXPECT_GT(fromCentre, 49 + 7.5);
    EXPECT_LT(fromCentre, 49 + 9);
}

TEST_F(ItemQueriesTest, LinkArrowsMeetTheColumnTextEntersOrLeaves) {
    // A turned box {101, 101, 199, 299} of two 89-pt columns with a 10-pt
    // gutter (the content starts 1 pt inside the shape). Points are read back
    // in the box's own coordinates. A flipped box has its first column on the
    // right; a flipped outline is offset outwards like any other.
    struct Case {
        std::uint8_t columns;
        bool flip, atEnd;
        double h, v;
    } cases[] = {{1, false, false, 93, 93},  {1, false, true, 307, 207}, {2, false, false, 93, 93},
                 {2, false, true, 307, 207}, {1, true, false, 93, 93},   {1, true, true, 307, 207},
                 {2, true, false, 197, 93},  {2, true, true, 203, 207}};
    for (const Case& c : cases) {
        TextBoxRecord* box = AsTextBox(Box(kItemTextBox, kShapeRectangle, {Pt(100), Pt(100), Pt(200), Pt(300)}));
        box->columnCount = c.columns;
        box->gutter = Pt(10);
        if (c.flip) box->itemFlags |= kItemFlipHorizontal;
        box->angle = IntToFixed(30);
        InvalidateItemCaches(box, kChangeAll);
        FixedPoint p{};
        GetItemLinkPoint(box, c.atEnd, &p);
        const FixedPoint back = TransformPoint(p.v, p.h, GetItemInverseTransform(box));
        const auto what = ::testing::Message() << int(c.columns) << " columns, flip " << c.flip << ", end " << c.atEnd;
        EXPECT_NEAR(back.h / 65536.0, c.h, 0.05) << what;
        EXPECT_NEAR(back.v / 65536.0, c.v, 0.05) << what;
    }
}

// The mouse where a test puts it.
std::uint32_t gMouse = 0;
std::uint32_t TestMouse() { return gMouse; }

class SelectionMarksTest : public ItemQueriesTest {
protected:
    void SetUp() override {
        ItemQueriesTest::SetUp();
        saved = GetItemRegionServices();
        GetItemRegionServices().currentEventPoint = TestMouse;
        CurrentDocument->settings.hitBytes[0] = 3;  // handles 10 pixels square
        CurrentDocument->settings.hitBytes[1] = 4;
        box = Box(kItemPlain);
    }
    void TearDown() override {
        GetItemRegionServices() = saved;
        ItemQueriesTest::TearDown();
    }
    // The handle the mouse at (h, v) takes, or 0.
    std::int16_t HandleAt(std::int16_t h, std::int16_t v, ItemRecord* item) {
        gMouse = PackShortPoint(h, v);
        HandleHitRecord hit{};
        return HitTestItemHandles(item, &hit) ? hit.pointIndex : 0;
    }
    ItemRegionServices saved{};
    ItemRecord* box = nullptr;
};

TEST_F(SelectionMarksTest, BoxHandlesUnderTheMouse) {
    struct Case {
        std::int16_t h, v, handle;
    } cases[] = {{100, 100, 1}, {96, 96, 1}, {104, 95, 1}, {105, 100, 0}, {150, 150, 7},
                 {204, 125, 5}, {130, 130, 0}, {95, 125, 4}};
    for (const Case& c : cases) EXPECT_EQ(HandleAt(c.h, c.v, box), c.handle) << c.h << "," << c.v;
    box->itemFlags |= 0x0010;  // shows no marks
    EXPECT_EQ(HandleAt(100, 100, box), 0);
}

TEST_F(SelectionMarksTest, APathBeingDrawnTakesOnlyItsEnds) {
    ItemRecord* line = Box(kItemPlain, kShapePathLine);
    Handle path = NewEmptyPath();
    PathData(path)->flags &= std::uint16_t(~kPathClosed);
    const std::int16_t sp = PathAddSubPath(path, kSubPathBezier);
    for (auto [v, h] : {std::pair{Pt(20), Pt(20)}, {Pt(20), Pt(60)}, {Pt(50), Pt(60)}})
        PathInsertPoint(path, sp, -1, 0, v, h, v, h, v, h);
    UpdatePathBounds(path);
    SetItemPath(line, path);
    line->itemFlags |= kItemAsDrawn;
    CurrentDocument->settings.editFlags |= 0x0020;  // editing shapes
    struct Case {
        std::int16_t h, v;
        std::int16_t point;
        std::uint8_t part;
    } cases[] = {{61, 51, 2, 2}, {22, 19, 0, 2}, {60, 20, 3, 1}, {200, 200, 3, 1}};
    for (const Case& c : cases) {
        gMouse = PackShortPoint(c.h, c.v);
        HandleHitRecord hit{};
        ASSERT_TRUE(HitTestItemHandles(line, &hit)) << c.h << "," << c.v;
        EXPECT_EQ(hit.kind, 2);
        EXPECT_EQ(hit.pointIndex, c.point) << c.h << "," << c.v;
        EXPECT_EQ(hit.part, c.part) << c.h << "," << c.v;
    }
}

TEST_F(SelectionMarksTest, NothingIsHitInADocumentThatIsNotActive) {
    EXPECT_EQ(HandleAt(100, 100, box), 1);
    GetItemRegionServices().isCurrentDocumentActive = [] { return false; };
    EXPECT_EQ(HandleAt(100, 100, box), 0);
}

TEST_F(SelectionMarksTest, RunaroundPointsOfFinePicturesAreEasierToTake) {
    // A picture whose data is twice as fine as the page: its runaround points
    // are taken within twice the handle size (3 pt here).
    PictureBoxRecord* picture = AsPictureBox(Box(kItemPictureBox));
    picture->runaroundType = 2;
    Handle path = NewEmptyPath();
    PathData(path)->flags &= std::uint16_t(~kPathClosed);
    AddPolygonSubPath(path, {{Pt(10), Pt(10)}, {Pt(30), Pt(30)}});
    UpdatePathBounds(path);
    picture->runaroundPath = path;
    CurrentDocument->settings.editFlags |= 0x0040;  // editing runaround paths
    const FixedPoint anchor = TransformPoint(Pt(10), Pt(10), GetPictureTransform(picture));
    const std::int16_t h = std::int16_t(FixedRoundToInt(anchor.h) - 5), v = std::int16_t(FixedRoundToInt(anchor.v));
    auto hitsPoint = [&] {
        gMouse = PackShortPoint(h, v);
        HandleHitRecord hit{};
        return HitTestItemHandles(picture, &hit) && hit.kind == 4 && hit.pointIndex == 0;
    };
    EXPECT_FALSE(hitsPoint());
    const Fixed resolution = 2 * kFixedOne;
    std::memcpy(picture->pictureSettings + 24, &resolution, sizeof resolution);
    EXPECT_TRUE(hitsPoint());
}

TEST_F(SelectionMarksTest, TheRunaroundPathOfATurnedBoxTurnsWithIt) {
    // A plain box's runaround path is in the box's own coordinates, not a
    // picture's: its points are found where the item transform puts them.
    ItemRecord* turned = Box(kItemPlain, kShapeRectangle, {Pt(100), Pt(100), Pt(200), Pt(300)});
    turned->angle = IntToFixed(90);
    InvalidateItemCaches(turned, kChangeAll);
    turned->runaroundType = 2;
    Handle path = NewEmptyPath();
    PathData(path)->flags &= std::uint16_t(~kPathClosed);
    AddPolygonSubPath(path, {{Pt(110), Pt(110)}, {Pt(190), Pt(290)}});
    UpdatePathBounds(path);
    turned->runaroundPath = path;
    const FixedPoint page = TransformPoint(Pt(110), Pt(110), GetItemTransform(turned));
    ASSERT_NE(page, (FixedPoint{Pt(110), Pt(110)}));
    gMouse = PackShortPoint(std::int16_t(FixedRoundToInt(page.h)), std::int16_t(FixedRoundToInt(page.v)));
    HandleHitRecord hit{};
    // Automatic picture import lives in the same bits of another word: it
    // edits no runaround path.
    CurrentDocument->settings.preferenceFlags |= 0x0060;
    EXPECT_FALSE(HitTestItemHandles(turned, &hit) && hit.kind == 4);
    CurrentDocument->settings.preferenceFlags &= std::uint16_t(~0x0060);
    CurrentDocument->settings.editFlags |= 0x0040;  // editing runaround paths
    ASSERT_TRUE(HitTestItemHandles(turned, &hit));
    EXPECT_EQ(hit.kind, 4);
    EXPECT_EQ(hit.pointIndex, 0);
}

TEST_F(SelectionMarksTest, RunaroundEditingShowsThePathWithItsPoints) {
    TestMap surface(256, 256, 32);
    surface.Fill(0xFFFFFF);
    GraphicsPort port{};
    OpenGraphicsPort(&port);
    SetPortPixelMap(&surface.map);
    box->runaroundType = 2;
    Handle path = NewEmptyPath();
    PathData(path)->flags &= std::uint16_t(~kPathClosed);
    AddPolygonSubPath(path, {{Pt(60), Pt(20)}, {Pt(60), Pt(220)}});
    UpdatePathBounds(path);
    box->runaroundPath = path;
    CurrentDocument->settings.editFlags |= 0x0040;  // editing runaround paths
    SetCurrentItem(box);
    DrawItemHandles(nullptr, true);
    EXPECT_NE(surface.Pixel(120, 59), 0xFFFFFFu);  // along the path, far from its points
    EXPECT_NE(surface.Pixel(20, 60), 0xFFFFFFu);   // at a point
    EXPECT_EQ(surface.Pixel(100, 100), 0xFFFFFFu);  // no box handles
    DrawItemHandles(nullptr, false);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) ASSERT_EQ(surface.Pixel(x, y), 0xFFFFFFu) << x << "," << y;
    SetPortPixelMap(nullptr);
    CloseGraphicsPort(&port);
}

TEST_F(SelectionMarksTest, RedrawingSaysSoWhileTheMarksAreDrawn) {
    static std::vector<std::pair<std::int16_t, bool>> calls;
    calls.clear();
    GetItemRegionServices().drawSelectionMarks = [](std::int16_t mode, bool) {
        calls.push_back({mode, SelectionMarksRedrawing});
    };
    RedrawSelectionMarks(3);
    EXPECT_EQ(calls, (std::vector<std::pair<std::int16_t, bool>>{{3, true}}));
    EXPECT_FALSE(SelectionMarksRedrawing);
}

TEST_F(SelectionMarksTest, MarksDrawnTwiceLeaveThePortAsItWas) {
    TestMap surface(256, 256, 32);
    surface.Fill(0xFFFFFF);
    GraphicsPort port{};
    OpenGraphicsPort(&port);
    SetPortPixelMap(&surface.map);
    SetCurrentItem(box);
    auto changed = [&] {
        int n = 0;
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) n += surface.Pixel(x, y) != 0xFFFFFF;
        return n;
    };
    DrawItemHandles(nullptr, true);
    EXPECT_EQ(changed(), 8 * 4 * 4);  // eight handles of four pixels square
    EXPECT_NE(surface.Pixel(99, 99), 0xFFFFFFu);
    EXPECT_NE(surface.Pixel(149, 149), 0xFFFFFFu);
    DrawItemHandles(nullptr, false);
    EXPECT_EQ(changed(), 0);
    SetPortPixelMap(nullptr);
    CloseGraphicsPort(&port);
}

// Marks of a path being edited, drawn on a white surface at 100 %: a path
// line of three curved anchors at (h, v) = (40, 40), (100, 40), (160, 40),
// each with controls 20 pt before and after it along v = 40 +- 10.
class PointMarksTest : public SelectionMarksTest {
protected:
    void SetUp() override {
        SelectionMarksTest::SetUp();
        line = Box(kItemPlain, kShapePathLine);
        path = NewEmptyPath();
        PathData(path)->flags &= std::uint16_t(~kPathClosed);
        const std::int16_t sp = PathAddSubPath(path, kSubPathBezier | kSubPathHasFlags);
        for (int h : {40, 100, 160})
            PathInsertPoint(path, sp, -1, 0, Pt(30), Pt(h - 20), Pt(40), Pt(h), Pt(50), Pt(h + 20));
        UpdatePathBounds(path);
        SetItemPath(line, path);
        surface.Fill(0xFFFFFF);
        OpenGraphicsPort(&port);
        SetPortPixelMap(&surface.map);
        savedDirect = PathMarksDirectMode();
    }
    void TearDown() override {
        PathMarksDirectMode() = savedDirect;
        SetPortPixelMap(nullptr);
        CloseGraphicsPort(&port);
        SelectionMarksTest::TearDown();
    }
    HandleHitRecord Anchor(std::int16_t index) {
        HandleHitRecord hit{};
        hit.item = RefOf(line);
        hit.path = path;
        hit.subPath = 0;
        hit.pointIndex = index;
        hit.kind = 2;
        hit.parameter = kNoHitParameter;
        return hit;
    }
    bool Set(int h, int v) { return surface.Pixel(h, v) != 0xFFFFFF; }
    int Changed() {
        int n = 0;
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) n += Set(x, y);
        return n;
    }
    ItemRecord* line = nullptr;
    Handle path = kNoHandle;
    TestMap surface{256, 256, 32};
    GraphicsPort port{};
    bool savedDirect = true;
};

TEST_F(PointMarksTest, EachPointTypeHasItsShape) {
    PathMarksDirectMode() = false;
    struct Case {
        const char* what;
        std::uint8_t type;
        bool rightTip, topRightCorner;  // (h + 3, v) is the diamond's tip; (h + 2, v - 2) a square's corner
    } cases[] = {{"symmetrical: square", kSymmetricalPointFlag, false, true},
                 {"smooth: diamond", kSmoothPointFlag, true, false},
                 {"corner: triangle", 0, false, false}};
    for (const Case& c : cases) {
        surface.Fill(0xFFFFFF);
        PathSetPointFlags(path, 0, 1, std::uint8_t(kSelectedPointFlag | c.type), kPointFlagsAssign);
        const HandleHitRecord hit = Anchor(1);
        DrawPointMarks(&hit);
        EXPECT_EQ(Set(103, 40), c.rightTip) << c.what;
        EXPECT_EQ(Set(102, 38), c.topRightCorner) << c.what;
        EXPECT_FALSE(Set(100, 40)) << c.what << ": outlines on white";
        // Control before (80, 30): a diamond; control after (120, 50): a square; lines to both.
        EXPECT_TRUE(Set(83, 30)) << c.what;
        EXPECT_TRUE(Set(122, 48)) << c.what;
        EXPECT_TRUE(Set(90, 35)) << c.what;
        EXPECT_TRUE(Set(110, 45)) << c.what;
    }
    // An unselected anchor is a filled square and shows no control points.
    surface.Fill(0xFFFFFF);
    const HandleHitRecord plain = Anchor(0);
    DrawPointMark(&plain, kMarkAnchor);
    EXPECT_TRUE(Set(40, 40));
    EXPECT_EQ(Changed(), 4 * 4);  // a polygon's fill leaves its right and bottom edges
}

TEST_F(PointMarksTest, StraightSegmentsAndRetractedControlsShowNoHandle) {
    PathMarksDirectMode() = false;
    PathSetPointFlags(path, 0, 1, std::uint8_t(kSelectedPointFlag | kStraightSegmentFlag), kPointFlagsAssign);
    PathSetControlBefore(path, 0, 1, Pt(40), Pt(100));
    const HandleHitRecord hit = Anchor(1);
    DrawPointMarks(&hit);
    EXPECT_FALSE(Set(122, 48));  // the segment leaving it is straight
    EXPECT_FALSE(Set(90, 40));   // its control before lies on it
    EXPECT_TRUE(Set(103, 43));   // the triangle still shows
}

TEST_F(PointMarksTest, DirectModeDrawsSquaresThatASecondDrawingErases) {
    PathMarksDirectMode() = true;
    PathSetPointFlags(path, 0, 1, std::uint8_t(kSelectedPointFlag | kSmoothPointFlag), kPointFlagsAssign);
    const HandleHitRecord hit = Anchor(1);
    DrawPointMarks(&hit);
    EXPECT_TRUE(Set(102, 38));  // a 5 x 5 square outline whatever the type
    EXPECT_TRUE(Set(82, 28));
    DrawPointMarks(&hit);
    EXPECT_EQ(Changed(), 0);
}

TEST_F(PointMarksTest, SelectedPointsOfTheCurrentItemShowTheirControls) {
    PathMarksDirectMode() = true;
    // Editing shapes, without the box handles.
    CurrentDocument->settings.editFlags = std::uint16_t((CurrentDocument->settings.editFlags | 0x0020) & ~0x0010);
    PathSetPointFlags(path, 0, 1, kSelectedPointFlag, kPointFlagsAssign);
    SetCurrentItem(line);
    DrawItemHandles(nullptr, true);

    EXPECT_TRUE(Set(122, 48));  // the square at the selected anchor's control after
    EXPECT_TRUE(Set(40, 40));   // the other anchors as small squares
    DrawItemHandles(nullptr, false);
    EXPECT_EQ(Changed(), 0);
    // A dragged path is traced instead of its marks.
    HandleHitRecord drag = Anchor(1);
    DrawItemHandles(&drag, true);
    EXPECT_GT(Changed(), 60);
    EXPECT_FALSE(Set(122, 48));
    DrawItemHandles(&drag, false);
    EXPECT_EQ(Changed(), 0);
}

TEST_F(PointMarksTest, AMovedPointRedrawsTheSegmentBeyondASmoothNeighbour) {
    // Anchor 0 leaves by a straight segment into a smooth anchor 1: moving
    // anchor 0 turns anchor 1's other handle, so anchor 2's side counts too.
    PathSetPointFlags(path, 0, 0, kStraightSegmentFlag, kPointFlagsAssign);
    PathSetPointFlags(path, 0, 1, kSmoothPointFlag, kPointFlagsAssign);
    const HandleHitRecord hit = Anchor(0);
    FixedRect area = kEmptyFixedRect;
    GetPointEditBounds(&hit, &area);
    EXPECT_EQ(area.right, Pt(160));
    PathSetPointFlags(path, 0, 1, 0, kPointFlagsAssign);  // a corner turns nothing
    area = kEmptyFixedRect;
    GetPointEditBounds(&hit, &area);
    EXPECT_EQ(area.right, Pt(100));
    EXPECT_EQ(area.left, Pt(20));
}

TEST_F(PointMarksTest, MarksMoveOverTheEditBufferWithoutLeavingTraces) {
    // Something on the page under the marks, kept in the buffer.
    for (int y = 20; y < 80; ++y)
        for (int x = 90; x < 110; ++x) std::memset(surface.bits + y * surface.stride + 4 * x, 0x80, 3);
    PathSetPointFlags(path, 0, 1, kSelectedPointFlag, kPointFlagsAssign);
    HandleHitRecord hit = Anchor(1);
    ASSERT_NE(CaptureEditOffscreen(&hit, true), kNoHandle);
    EXPECT_FALSE(PathMarksDirectMode());
    DrawPathPointMarks(&hit, true, false);
    EXPECT_TRUE(Set(103, 43));  // the corner anchor's triangle, framed on white
    EXPECT_EQ(surface.Pixel(100, 40), 0xFFFFFFu);
    // The point moves 30 pt down: its old area and the new are redrawn.
    GetPointEditBounds(&hit, &PathEditBounds());
    PathSetPoint(path, 0, 1, Pt(70), Pt(100));
    PathSetControlBefore(path, 0, 1, Pt(60), Pt(80));
    PathSetControlAfter(path, 0, 1, Pt(80), Pt(120));
    DrawPathPointMarks(&hit, true, false);
    EXPECT_EQ(surface.Pixel(100, 40), 0x808080u);  // the page again where the mark was
    EXPECT_EQ(surface.Pixel(103, 43), 0x808080u);
    EXPECT_EQ(surface.Pixel(100, 70), 0xFFFFFFu);  // the mark at its new place
    EXPECT_TRUE(PathEditBounds().top > PathEditBounds().bottom);  // gathered areas are used up
    // The last erase of a drag gathers the marks' area and puts the page
    // back there.
    GatherPathPointMarks(&hit);
    EXPECT_EQ(surface.Pixel(100, 70), 0xFFFFFFu) << "gathering alone draws nothing";
    RestorePathEditArea();
    EXPECT_EQ(surface.Pixel(100, 70), 0x808080u);
    EXPECT_EQ(surface.Pixel(103, 73), 0x808080u);
    EXPECT_FALSE(Set(122, 78));  // the square at the control after
    EXPECT_FALSE(Set(110, 75));  // the line to it
    ReleaseEditOffscreen();
    EXPECT_EQ(GetEditOffscreen(), kNoHandle);
    EXPECT_TRUE(PathMarksDirectMode());
}

TEST_F(PointMarksTest, OnlyWhatRaisesTheCounterBesidesAPressCopiesTheViewAgain) {
    auto paint = [&](std::uint8_t grey) {
        for (int y = 20; y < 80; ++y)
            for (int x = 90; x < 110; ++x) std::memset(surface.bits + y * surface.stride + 4 * x, grey, 3);
    };
    PathSetPointFlags(path, 0, 1, kSelectedPointFlag, kPointFlagsAssign);
    HandleHitRecord hit = Anchor(1);
    // What the buffer holds under the marks, put back on the view.
    auto held = [&]() {
        GatherPathPointMarks(&hit);
        RestorePathEditArea();
        return surface.Pixel(100, 40);
    };
    paint(0x80);
    ASSERT_NE(CaptureEditOffscreen(&hit, true), kNoHandle);
    EXPECT_EQ(EditRecaptureCounter(), 0);
    struct Case {
        const char* what;
        int raises;  // a press raises the counter once, Backspace once more
        bool copied;
    } cases[] = {{"a press", 1, false}, {"Backspace and a press", 2, true}, {"another press", 1, false}};
    std::uint8_t grey = 0x80;
    std::uint32_t copy = 0x808080u;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        grey = static_cast<std::uint8_t>(grey - 0x20);
        paint(grey);
        // The press as the message loop takes it; Backspace's raise before it.
        for (int i = 1; i < c.raises; ++i) ++EditRecaptureCounter();
        sys::QueuedMessage press{};
        press.message = sys::kMessageLeftButtonDown;
        RouteQueuedMessage(press);
        ASSERT_NE(CaptureEditOffscreen(&hit, false), kNoHandle);
        EXPECT_EQ(EditRecaptureCounter(), 0);
        if (c.copied) copy = grey * 0x010101u;
        EXPECT_EQ(held(), copy);
    }
    ReleaseEditOffscreen();
}

TEST_F(PointMarksTest, AnEditInvalidatesThePathAndItsMarks) {
    PathSetPointFlags(path, 0, 1, kSelectedPointFlag, kPointFlagsAssign);
    const HandleHitRecord hit = Anchor(1);
    const sys::DrawObject area = MakePathEditMarksRegion(&hit);
    ASSERT_NE(area, 0u);
    struct Case {
        int h, v;
        bool inside;
    } cases[] = {{40, 40, true},  {44, 44, true},   {160, 40, true}, {70, 40, true}, {130, 40, true},  // the path, grown by 5 pixels
                 {70, 56, false},
                 {80, 30, true},  {120, 50, true},  {90, 35, true},   // the selected anchor's controls and line
                 {100, 10, false}, {200, 40, false}, {40, 60, false}};
    for (const Case& c : cases) EXPECT_EQ(sys::PointInRegion(area, c.h, c.v), c.inside) << c.h << "," << c.v;
    sys::DeleteDrawingObject(area);
}

}  // namespace
