#include <cmath>
#include <string>
#include "editing/clipboard_document.h"
#include "geometry/paths/path_conversions.h"
#include "geometry/paths/path_record.h"
#include "geometry/regions/shape_region.h"
#include "model/document_slots.h"
#include "model/geometry_snapshot.h"
#include "model/group.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_handles.h"
#include "model/item_list.h"
#include "model/item_operations.h"
#include "model/item_outline.h"
#include "model/item_placement.h"
#include "model/item_transfer.h"
#include "model/master_links.h"
#include "model/model_strings.h"
#include "model/runaround.h"
#include "model_fixture.h"
#include "platform/memory.h"
#include "platform/transform.h"
#include "text/special_text.h"
#include "text/story.h"

namespace {

class ItemGeometryTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        ASSERT_EQ(NewDocument(false), 0);
        spread = GetSpreadByIndex(1);
        pageLeft = GetPageEntry(spread, 0)->rect.left;
    }
    FixedRect OnPage(double left, double top = 100, double width = 50, double height = 50) const {
        return {Pt(top), pageLeft + Pt(left), Pt(top + height), pageLeft + Pt(left + width)};
    }
    ItemRecord* AddLine(std::uint8_t shape, FixedPoint from, FixedPoint to) {
        ItemRecord* line = AddBox(spread, kItemPlain, OnPage(0));
        line->shape = shape;
        line->geometry.ends[0] = from;
        line->geometry.ends[1] = to;
        return line;
    }
    // Where the line's ends stand on the page, through its own transform.
    static void VisibleEnds(ItemRecord* line, FixedPoint* a, FixedPoint* b) {
        const TransformRecord* own = IsItemTransformed(line) ? GetItemTransform(line) : nullptr;
        *a = TransformPoint(line->geometry.ends[0].v, line->geometry.ends[0].h, own);
        *b = TransformPoint(line->geometry.ends[1].v, line->geometry.ends[1].h, own);
    }
    SpreadRecord* spread = nullptr;
    Fixed pageLeft = 0;
};

// --- Placement at the pasteboard's edges -------------------------------------

TEST_F(ItemGeometryTest, AnItemNarrowerThanTenPointsMayStandAnywhereOnThePasteboard) {
    const FixedRect edge = spread->geometry.box;
    struct Case {
        const char* name;
        Fixed left;  // of a 5 pt wide box
        std::uint16_t expected;
    };
    const Case cases[] = {
        {"inside at the right edge", edge.right - Pt(6), 0},
        {"inside at the left edge", edge.left + Pt(1), 0},
        {"over the right edge", edge.right - Pt(3), static_cast<std::uint16_t>(kSideLeft << 8 | kMessageOffPasteboard)},
        {"over the left edge", edge.left - Pt(2), static_cast<std::uint16_t>(kSideRight << 8 | kMessageOffPasteboard)},
    };
    ItemRecord* box = AddBox(spread, kItemPlain, OnPage(0, 100, 5, 5));
    for (const Case& c : cases) {
        box->geometry.box.left = c.left;
        box->geometry.box.right = c.left + Pt(5);
        InvalidateItemCaches(box, 0x0180);
        PlacementCheck check;
        BeginPlacementCheck(box, kPlacementMove, &check, nullptr);
        EXPECT_EQ(CheckItemPlacement(box, &check, false), c.expected) << c.name;
        EndPlacementCheck(&check);
    }
}

TEST_F(ItemGeometryTest, TheLaterFailingTestOfAStepDecidesTheRefusal) {
    // A text box too small both ways is refused at its bottom.
    auto* text = AsTextBox(AddBox(spread, kItemTextBox, OnPage(0, 100, 4, 4)));
    text->textInsets[0] = text->textInsets[1] = text->textInsets[2] = text->textInsets[3] = Pt(4);
    PlacementCheck check;
    BeginPlacementCheck(text, kPlacementResize, &check, nullptr);
    EXPECT_EQ(CheckItemPlacement(text, &check, false), kSideBottom << 8 | kMessageValueAtLeast);
    EndPlacementCheck(&check);
    // A tiny orthogonal line that is also slanted is badly formed.
    ItemRecord* line = AddLine(kShapeOrthogonalLine, {Pt(100), pageLeft}, {Pt(100.5), pageLeft + Pt(0.5)});
    BeginPlacementCheck(line, kPlacementReshape, &check, nullptr);
    EXPECT_EQ(CheckItemPlacement(line, &check, true), kMessageBadOrthogonalLine);
    EndPlacementCheck(&check);
}

// --- Geometry bounds ----------------------------------------------------------

// Placing goes by an item's geometry: neither frame nor line width counts,
// lines turn as segments, slants widen a box, groups unite their members.
TEST_F(ItemGeometryTest, GeometryBoundsLeaveOutStrokesAndFollowTheTurn) {
    ItemRecord* framed = AddBox(spread, kItemPlain, OnPage(100, 100, 40, 20));
    framed->frameWidth = Pt(6);
    ItemRecord* wide = AddLine(kShapeLine, {Pt(100), pageLeft + Pt(100)}, {Pt(200), pageLeft + Pt(200)});
    wide->frameWidth = Pt(8);
    ItemRecord* diagonal = AddLine(kShapeLine, {Pt(100), pageLeft + Pt(100)}, {Pt(200), pageLeft + Pt(200)});
    diagonal->angle = Pt(45);
    ItemRecord* slanted = AddBox(spread, kItemPlain, OnPage(300, 100, 40, 20));
    slanted->skew = Pt(30);
    const Fixed middle = pageLeft + Pt(150);
    const Fixed half = static_cast<Fixed>(std::lround(50 * std::sqrt(2.0) * 65536.0));
    struct Case {
        const char* name;
        ItemRecord* item;
        FixedRect want;
        Fixed within;
    };
    for (const Case& c : {
             Case{"framed box", framed, OnPage(100, 100, 40, 20), 0},
             Case{"wide line", wide, {Pt(100), pageLeft + Pt(100), Pt(200), pageLeft + Pt(200)}, 0},
             Case{"turned diagonal", diagonal, {Pt(150), middle - half, Pt(150), middle + half}, 256},
         }) {
        FixedRect bounds;
        GetItemGeometryBounds(c.item, &bounds);
        EXPECT_NEAR(bounds.top, c.want.top, c.within) << c.name;
        EXPECT_NEAR(bounds.left, c.want.left, c.within) << c.name;
        EXPECT_NEAR(bounds.bottom, c.want.bottom, c.within) << c.name;
        EXPECT_NEAR(bounds.right, c.want.right, c.within) << c.name;
    }
    // What is drawn reaches beyond the wide line's ends.
    FixedRect drawn;
    GetItemBounds(wide, &drawn, true, 0);
    EXPECT_LT(drawn.left, pageLeft + Pt(100));
    EXPECT_GT(drawn.bottom, Pt(200));
    FixedRect slant;
    GetItemGeometryBounds(slanted, &slant);
    EXPECT_GT(slant.right - slant.left, Pt(40) + Pt(5));
    EXPECT_NEAR(slant.bottom - slant.top, Pt(20), 2);
    GroupRecord* group = MakePermanentGroup(spread, {framed, wide});
    FixedRect united;
    GetItemGeometryBounds(group, &united);
    EXPECT_EQ(united.top, Pt(100));
    EXPECT_EQ(united.left, pageLeft + Pt(100));
    EXPECT_EQ(united.bottom, Pt(200));
    EXPECT_EQ(united.right, pageLeft + Pt(200));
}

// --- Turned lines --------------------------------------------------------------

TEST_F(ItemGeometryTest, RotatingALineTurnsItAndItsFarHandleFollows) {
    ItemRecord* line = AddLine(kShapeLine, {Pt(100), pageLeft + Pt(100)}, {Pt(100), pageLeft + Pt(200)});
    RotateItemAboutPoint(line, Pt(90), Pt(100), pageLeft + Pt(150), false);
    EXPECT_EQ(line->angle, Pt(90));
    FixedPoint a, b;
    VisibleEnds(line, &a, &b);
    EXPECT_NEAR(a.h, pageLeft + Pt(150), 2);
    EXPECT_NEAR(b.h, pageLeft + Pt(150), 2);
    EXPECT_NEAR(std::abs(b.v - a.v), Pt(100), 2);
    FixedRect bounds;
    GetItemGeometryBounds(line, &bounds);
    EXPECT_LT(bounds.right - bounds.left, Pt(10));
    EXPECT_GT(bounds.bottom - bounds.top, Pt(90));
    HandleHit hit{line, kNoHandle, 0, 2, 2, 0};
    const FixedPoint handle = GetItemHandlePoint(hit);
    EXPECT_NEAR(handle.v, b.v, 2);
    EXPECT_NEAR(handle.h, b.h, 2);
    // Dragging that handle to where it stands leaves the line as it is.
    MoveItemHandle(hit, handle.v, handle.h, kConstrainNone);
    FixedPoint a2, b2;
    VisibleEnds(line, &a2, &b2);
    EXPECT_NEAR(b2.v, b.v, 2);
    EXPECT_NEAR(b2.h, b.h, 2);
    ExpectConsistent();
}

TEST_F(ItemGeometryTest, TheWholeLineHandleMovesBothEndsInEveryDirection) {
    // A level or upright line dragged whole across its own direction moved
    // only its first end along the line, so it never left its row or column.
    struct Case {
        std::uint8_t shape;
        double toH, toV;  // the second end, from the first at (100, 100)
    } const cases[] = {{kShapeOrthogonalLine, 100, 0}, {kShapeOrthogonalLine, 0, 100}, {kShapeLine, 100, 0},
                       {kShapeLine, 0, 100},           {kShapeLine, 80, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.shape) << " to " << c.toH << "," << c.toV);
        const FixedPoint from{Pt(100), pageLeft + Pt(100)}, to{Pt(100 + c.toV), pageLeft + Pt(100 + c.toH)};
        ItemRecord* line = AddLine(c.shape, from, to);
        const HandleHit whole{line, kNoHandle, 0, 0, 2, 1};
        const FixedPoint origin = GetItemHandlePoint(whole);
        EXPECT_EQ(origin.v, from.v);
        EXPECT_EQ(origin.h, from.h);
        MoveItemHandle(whole, origin.v + Pt(40), origin.h + Pt(25), kConstrainNone);
        EXPECT_EQ(line->geometry.ends[0].v, from.v + Pt(40));
        EXPECT_EQ(line->geometry.ends[0].h, from.h + Pt(25));
        EXPECT_EQ(line->geometry.ends[1].v, to.v + Pt(40));
        EXPECT_EQ(line->geometry.ends[1].h, to.h + Pt(25));
    }
    ExpectConsistent();
}

TEST_F(ItemGeometryTest, TransformingTurnedLinesStartsFromWhereTheyStand) {
    struct Case {
        const char* name;
        std::uint8_t shape;
    };
    for (const Case& c : {Case{"straight", kShapeLine}, Case{"orthogonal", kShapeOrthogonalLine}}) {
        // Stored downwards, turned a quarter: it runs from left to right on the page.
        ItemRecord* line = AddLine(c.shape, {Pt(100), pageLeft + Pt(100)}, {Pt(200), pageLeft + Pt(100)});
        line->angle = Pt(90);
        InvalidateItemCaches(line, 0x0180);
        FixedPoint a, b;
        VisibleEnds(line, &a, &b);
        ASSERT_LT(a.h, b.h) << c.name;
        TransformRecord t;
        MakeScaleTransform(Pt(2), Pt(1), &t);
        const FixedPoint wantA = TransformPoint(a.v, a.h, &t), wantB = TransformPoint(b.v, b.h, &t);
        TransformItemGeometry(line, &t, 0, nullptr);
        FixedPoint gotA, gotB;
        VisibleEnds(line, &gotA, &gotB);
        EXPECT_NEAR(gotA.h, wantA.h, 4) << c.name;
        EXPECT_NEAR(gotA.v, wantA.v, 4) << c.name;
        EXPECT_NEAR(gotB.h, wantB.h, 4) << c.name;
        EXPECT_NEAR(gotB.v, wantB.v, 4) << c.name;
    }
    ExpectConsistent();
}

TEST_F(ItemGeometryTest, ABoxTurnedAboutAPointTakesItsRunaroundPathAlong) {
    ItemRecord* box = AddBox(spread, kItemPlain, OnPage(100, 100, 40, 20));
    box->runaroundType = 6;
    box->runaroundPath = NewRectPath(OnPage(95, 95, 50, 30));
    // A quarter turn about a point 100 pt to the left of the box's centre.
    const FixedPoint pivot = {Pt(110), pageLeft + Pt(20)};
    RotateItemAboutPoint(box, Pt(90), pivot.v, pivot.h, false);
    FixedRect shape, around;
    GetModelItemShapeRect(box, &shape, false);
    GetPathBounds(box->runaroundPath, &around);
    EXPECT_NEAR((around.left + around.right) / 2, (shape.left + shape.right) / 2, 2);
    EXPECT_NEAR((around.top + around.bottom) / 2, (shape.top + shape.bottom) / 2, 2);
    EXPECT_NEAR((shape.left + shape.right) / 2, pivot.h, 2);  // the centre turned onto the pivot's vertical
    ExpectConsistent();
}

TEST_F(ItemGeometryTest, ADeletedItemLeavesNoneOfItsCachedShapesBehind) {
    struct Case {
        const char* name;
        std::uint8_t kind;
    };
    for (const Case& c : {Case{"box", kItemPlain}, Case{"text box", kItemTextBox}, Case{"picture box", kItemPictureBox}}) {
        const std::int32_t before = CountLiveHandles();
        ItemRecord* item = AddBox(spread, c.kind, OnPage(100, 100, 40, 20));
        item->runaroundType = 1;
        ShapeRegion area = MakeRunaroundShape(item, false, 0, kWantPath);
        DisposeShapeRegion(&area);
        FixedRect bounds;
        GetItemGeometryBounds(item, &bounds);
        Handle outline = MakeItemOutlinePath(item, 0, kOutlineTransformed, 0, false);
        if (outline != kNoHandle) FreeHandle(outline);
        DisposeItem(item, true);
        EXPECT_EQ(CountLiveHandles(), before) << c.name;
    }
}

TEST_F(ItemGeometryTest, ThePointsOfATurnedPathAreHandledWhereTheyStand) {
    ItemRecord* shape = AddPathBox(spread, OnPage(100, 100, 60, 30));
    shape->angle = Pt(90);
    InvalidateItemCaches(shape, 0x8080);
    Handle path = shape->geometry.path;
    const FixedPoint stored = PathGetPoint(path, 0, 0);
    const FixedPoint onPage = TransformPoint(stored.v, stored.h, GetItemTransform(shape));
    ASSERT_GT(std::abs(onPage.h - stored.h) + std::abs(onPage.v - stored.v), Pt(5));
    HandleHit hit{shape, path, 0, 0, 2, 2};
    const FixedPoint handle = GetItemHandlePoint(hit);
    EXPECT_NEAR(handle.v, onPage.v, 2);
    EXPECT_NEAR(handle.h, onPage.h, 2);
    // Dragged 10 pt to the right on the page, the point is stored where that
    // place lies in the path's own, unturned coordinates.
    const FixedPoint want = TransformPoint(handle.v, handle.h + Pt(10), GetItemInverseTransform(shape));
    MoveItemHandle(hit, handle.v, handle.h + Pt(10), kConstrainNone);
    const FixedPoint after = PathGetPoint(path, 0, 0);
    EXPECT_NEAR(after.v, want.v, 4);
    EXPECT_NEAR(after.h, want.h, 4);
    EXPECT_NEAR(std::abs(after.v - stored.v) + std::abs(after.h - stored.h), Pt(10), 4);
}

TEST_F(ItemGeometryTest, TheUndoOfAMoveNeverReachesARecordReusedAfterADeletion) {
    ItemRecord* box = AddBox(spread, kItemPlain, OnPage(100, 100, 40, 20));
    SetCurrentItem(box);
    ASSERT_TRUE(NudgeCurrentItem(Pt(5), 0));
    ASSERT_NE(UndoGeometrySnapshot, kNoHandle);
    SetCurrentItem(nullptr);
    DisposeItem(box, true);
    EXPECT_EQ(UndoGeometrySnapshot, kNoHandle);
    // A new item may take the freed record; the undo leaves it where it stands.
    ItemRecord* fresh = AddBox(spread, kItemPlain, OnPage(300, 300, 10, 10));
    const FixedRect placed = fresh->geometry.box;
    UndoItemGeometryChange();
    EXPECT_EQ(fresh->geometry.box.left, placed.left);
    EXPECT_EQ(fresh->geometry.box.top, placed.top);
    ExpectConsistent();
}

TEST_F(ItemGeometryTest, AStorysEstimateCountsItsTextPagesAndItsRuns) {
    auto* text = AddStoryBox(spread, OnPage(0, 100, 100, 100));
    std::string words(300, 'x');
    ASSERT_EQ(InsertStoryBytes(text->content, 0, words.data(), 300), 0);
    const StoryRecord* story = DerefStory(text->content);
    const std::int32_t runs = GetHandleSize(story->charRuns) + GetHandleSize(story->paraRuns);
    ASSERT_GT(runs, 0);
    EXPECT_EQ(EstimateItemDataSize(text, true, false, false), 512 + runs);  // whole 256-byte pages of the file
    EXPECT_EQ(EstimateItemDataSize(text, false, false, false), story->pageCount * 256 + runs);
    EXPECT_GE(story->pageCount * 256, 300);
}

// --- Groups ------------------------------------------------------------------

// The points lie on or inside the group's outline (its box turned by its
// angle), and the outline is no larger than they need.
void ExpectGroupOutlineFits(const GroupRecord* group, std::initializer_list<FixedPoint> points) {
    const FixedRect box = group->geometry.box;
    const double cv = (box.top + box.bottom) / 131072.0, ch = (box.left + box.right) / 131072.0;
    const double radians = -group->angle / 65536.0 * 3.14159265358979323846 / 180.0;
    const double c = std::cos(radians), s = std::sin(radians);
    double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
    for (const FixedPoint& point : points) {
        // Into the group's own, unturned frame.
        const double dh = point.h / 65536.0 - ch, dv = point.v / 65536.0 - cv;
        const double h = ch + dh * c + dv * s, v = cv - dh * s + dv * c;
        left = std::min(left, h), right = std::max(right, h), top = std::min(top, v), bottom = std::max(bottom, v);
    }
    EXPECT_NEAR(left, box.left / 65536.0, 0.05);
    EXPECT_NEAR(right, box.right / 65536.0, 0.05);
    EXPECT_NEAR(top, box.top / 65536.0, 0.05);
    EXPECT_NEAR(bottom, box.bottom / 65536.0, 0.05);
}

TEST_F(ItemGeometryTest, ATurnedGroupHoldsItsTurnedLinesWhereTheyStand) {
    // Two boxes turned a quarter give the group their angle; the line, stored
    // across, stands upright and reaches 100 pt below the boxes.
    ItemRecord* a = AddBox(spread, kItemPlain, OnPage(100, 100, 40, 20));
    ItemRecord* b = AddBox(spread, kItemPlain, OnPage(160, 100, 40, 20));
    a->angle = b->angle = Pt(90);
    ItemRecord* line = AddLine(kShapeLine, {Pt(200), pageLeft + Pt(80)}, {Pt(200), pageLeft + Pt(280)});
    line->angle = Pt(90);
    GroupRecord* group = MakePermanentGroup(spread, {a, b, line});
    UpdateGroupGeometry(group);
    ASSERT_EQ(group->angle, Pt(90));
    FixedPoint ends[2];
    VisibleEnds(line, &ends[0], &ends[1]);
    FixedRect boxes;
    GetItemGeometryBounds(a, &boxes);
    FixedRect other;
    GetItemGeometryBounds(b, &other);
    UnionFixedRects(boxes, other, boxes);
    ExpectGroupOutlineFits(group, {ends[0], ends[1], {boxes.top, boxes.left}, {boxes.bottom, boxes.right}});
    // A group of lines alone, turned by 30 degrees, still holds them.
    ItemRecord* first = AddLine(kShapeLine, {Pt(400), pageLeft + Pt(100)}, {Pt(400), pageLeft + Pt(200)});
    ItemRecord* second = AddLine(kShapeLine, {Pt(450), pageLeft + Pt(100)}, {Pt(450), pageLeft + Pt(200)});
    GroupRecord* lines = MakePermanentGroup(spread, {first, second});
    UpdateGroupGeometry(lines);
    RotateItemAboutPoint(lines, Pt(30), Pt(425), pageLeft + Pt(150), false);
    FixedPoint more[2];
    VisibleEnds(first, &ends[0], &ends[1]);
    VisibleEnds(second, &more[0], &more[1]);
    ExpectGroupOutlineFits(lines, {ends[0], ends[1], more[0], more[1]});
    ExpectConsistent();
}

TEST_F(ItemGeometryTest, ATurnedGroupIsResizedAlongItsOwnSides) {
    ItemRecord* a = AddBox(spread, kItemPlain, OnPage(100, 100, 40, 20));
    ItemRecord* b = AddBox(spread, kItemPlain, OnPage(160, 100, 40, 20));
    GroupRecord* group = MakePermanentGroup(spread, {a, b});
    UpdateGroupGeometry(group);
    FixedRect before;
    GetModelItemShapeRect(group, &before, false);
    RotateItemAboutPoint(group, Pt(90), (before.top + before.bottom) / 2, (before.left + before.right) / 2, false);
    UpdateGroupGeometry(group);
    ASSERT_EQ(group->angle, Pt(90));
    auto handle = [&](std::int16_t n) { return GetItemHandlePoint(HandleHit{group, kNoHandle, 0, n, 2, 0}); };
    auto distance = [](FixedPoint p, FixedPoint q) { return std::hypot((p.h - q.h) / 65536.0, (p.v - q.v) / 65536.0); };
    // The handles stand on the turned outline: the group's width runs upright on the page.
    const FixedPoint left = handle(4), right = handle(5), top = handle(2), bottom = handle(7);
    EXPECT_NEAR(left.h, right.h, 2);
    const double width = distance(left, right), height = distance(top, bottom);
    // The right-hand handle dragged 20 pt further out along the group's width.
    const double ux = (right.h - left.h) / 65536.0 / width, uy = (right.v - left.v) / 65536.0 / width;
    MoveItemHandle(HandleHit{group, kNoHandle, 0, 5, 2, 0}, right.v + Pt(20 * uy), right.h + Pt(20 * ux), kConstrainNone);
    UpdateGroupGeometry(group);
    EXPECT_NEAR(distance(handle(4), handle(5)), width + 20, 0.1);
    EXPECT_NEAR(distance(handle(2), handle(7)), height, 0.1);
    EXPECT_NEAR(handle(4).v, left.v, Pt(0.1));
    EXPECT_NEAR(handle(4).h, left.h, Pt(0.1));
    ExpectConsistent();
}

TEST_F(ItemGeometryTest, AnItemJoiningAGroupKeepsNoSelectedPathPoints) {
    ItemRecord* shape = AddPathBox(spread, OnPage(0, 100, 40, 40));
    ItemRecord* other = AddBox(spread, kItemPlain, OnPage(100));
    Handle path = shape->geometry.path;
    DerivePointTypes(path, true);
    PathSetPointFlags(path, 0, 1, kSelectedPointFlag, kPointFlagsSet);
    ASSERT_TRUE(PathData(path)->flags & kPathHasSelection);
    MakePermanentGroup(spread, {shape, other});
    EXPECT_FALSE(PathGetPointFlags(path, 0, 1) & kSelectedPointFlag);
    EXPECT_FALSE(PathData(path)->flags & kPathHasSelection);
    ExpectConsistent();
}

// --- Copies of boxes with anchored items ---------------------------------------

class AnchoredCopyTest : public ItemGeometryTest {
protected:
    void SetUp() override {
        ItemGeometryTest::SetUp();
        text = AddStoryBox(spread, OnPage(300, 300, 100, 100));
        ASSERT_EQ(InsertStoryBytes(text->content, 0, "abc", 3), 0);
        std::uint16_t id = 0;
        ASSERT_EQ(InsertAnchorGroup(text->content, 1, &id), 0);
        anchored = AddAnchored(text, OnPage(310, 310, 10, 10));
        anchored->anchorId = id;
        ExpectConsistent();
    }
    // The copy holds its own copy of the anchored item at the same place in its text.
    void ExpectOwnAnchoredItem(ItemRecord* copy) const {
        auto* box = AsTextBox(copy);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->anchoredCount, 1);
        const std::int32_t offset = FindAnchorOffset(text->content, anchored);
        ASSERT_GE(offset, 0);
        ItemRecord* twin = FindAnchoredItemAt(box->content, offset, box);
        ASSERT_NE(twin, nullptr);
        EXPECT_NE(twin, anchored);
    }
    TextBoxRecord* text = nullptr;
    ItemRecord* anchored = nullptr;
};

TEST_F(AnchoredCopyTest, ACopiedTextBoxTakesCopiesOfItsAnchoredItems) {
    ItemRecord* copy = CopyItemToDocument(0, text, 0, spread);
    ASSERT_NE(copy, nullptr);
    ExpectOwnAnchoredItem(copy);
    EXPECT_EQ(text->anchoredCount, 1);
    ExpectConsistent();
}

TEST_F(AnchoredCopyTest, AnotherDocumentsCopyTakesItsOwnAnchoredItemsToo) {
    SetCurrentItem(text);
    ASSERT_TRUE(StoreItemInSpread(kClipboardDocumentSlot, 1));
    SetCurrentDocument(static_cast<std::int16_t>(kClipboardDocumentSlot | 0x100));
    ItemRecord* copy = GetScratchSpreadItem(kClipboardDocumentSlot, 1);
    ASSERT_NE(copy, nullptr);
    ExpectOwnAnchoredItem(copy);
    SetCurrentDocument(static_cast<std::int16_t>(0 | 0x100));
    ExpectConsistent();
}

TEST_F(AnchoredCopyTest, ACopiedGroupTakesCopiesOfItsBoxesAnchoredItems) {
    ItemRecord* other = AddBox(spread, kItemPlain, OnPage(450, 300, 20, 20));
    GroupRecord* group = MakePermanentGroup(spread, {text, other});
    auto* copy = AsGroup(CopyItemToDocument(0, group, 0, spread));
    ASSERT_NE(copy, nullptr);
    ItemRecord* copiedText = nullptr;
    for (std::int16_t i = 0; i < copy->memberCount; i++) {
        if (AsTextBox(GetGroupMember(copy, i))) copiedText = GetGroupMember(copy, i);
    }
    ExpectOwnAnchoredItem(copiedText);
    ExpectConsistent();
}

}  // namespace
