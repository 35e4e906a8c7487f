// Item > Merge: the backmost member takes the combined outline, the others
// go with the group, and Undo brings the group back as it was.
#include "item_command_fixture.h"

#include "../callback_subscriber.h"
#include "geometry/paths/path_set_operations.h"
#include "model/item_delete.h"
#include "text/story.h"
#include "text/text_chain.h"

namespace {

class MergeTest : public ItemCommandTest {};

struct OperationCase {
    std::int16_t command;
    ClipperLib::ClipType type;  // ctXor etc.; the two outlines as subject and clip
    bool reversed;              // B's outline the subject
};

TEST_F(MergeTest, EachOperationOfTwoRectanglesGivesTheClippersArea) {
    const OperationCase cases[] = {
        {kCommandMergeIntersection, ClipperLib::ctIntersection, false},
        {kCommandMergeUnion, ClipperLib::ctUnion, false},
        {kCommandMergeDifference, ClipperLib::ctDifference, false},
        {kCommandMergeReverseDifference, ClipperLib::ctDifference, true},
        {kCommandMergeExclusiveOr, ClipperLib::ctXor, false},
    };
    for (const OperationCase& c : cases) {
        SCOPED_TRACE(c.command);
        ItemRecord* a = Box(100, 100, 100, 80);
        ItemRecord* b = Box(150, 140, 100, 80);
        a->backgroundColor = 3;
        const ClipperLib::Paths outlineA = PageOutline(a), outlineB = PageOutline(b);
        const double expected = AreaOf(c.reversed ? Combined(c.type, outlineB, outlineA)
                                                  : Combined(c.type, outlineA, outlineB));
        GroupRecord* group = Group({a, b});
        DoMergeCommand(c.command);
        EXPECT_FALSE(Alive(b));
        EXPECT_FALSE(Alive(group));
        ASSERT_EQ(CurrentItem, a);
        EXPECT_EQ(a->shape, kShapePathBox);
        EXPECT_EQ(a->backgroundColor, 3);
        EXPECT_EQ(a->group, kNoItem);
        EXPECT_NEAR(AreaOf(PageOutline(a)), expected, 1.0);
        DoMergeCommand(kCommandMergeUnion);  // no longer a group: nothing
        EXPECT_EQ(CurrentItem, a);
        DisposeItem(a, false);
    }
    ExpectConsistent();
}

TEST_F(MergeTest, CombineKeepsBothOutlinesAsSubPaths) {
    ItemRecord* a = Box(100, 100, 100, 80);
    ItemRecord* b = Box(150, 140, 100, 80);
    const double areaA = AreaOf(PageOutline(a)), areaB = AreaOf(PageOutline(b));
    Group({a, b});
    DoMergeCommand(kCommandMergeCombine);
    ASSERT_EQ(a->shape, kShapePathBox);
    ASSERT_EQ(PathData(a->geometry.path)->subPathCount, 2);
    Handle first = NewEmptyPath(), second = NewEmptyPath();
    PathAppendSubPathCopy(first, a->geometry.path, 0);
    PathAppendSubPathCopy(second, a->geometry.path, 1);
    EXPECT_NEAR(AreaOf(first), areaA, 1.0);
    EXPECT_NEAR(AreaOf(second), areaB, 1.0);
    DisposeHandleAndClear(&first);
    DisposeHandleAndClear(&second);
}

TEST_F(MergeTest, IntersectionOfThreeIsTheBackmostInsideEitherOther) {
    // B and C do not meet: an intersection of all three would be empty.
    ItemRecord* a = Box(100, 100, 200, 60);
    ItemRecord* b = Box(80, 120, 60, 20);
    ItemRecord* c = Box(260, 120, 60, 20);
    const ClipperLib::Paths others = Combined(ClipperLib::ctUnion, PageOutline(b), PageOutline(c));
    const double expected = AreaOf(Combined(ClipperLib::ctIntersection, PageOutline(a), others));
    ASSERT_GT(expected, 100);
    Group({a, b, c});
    DoMergeCommand(kCommandMergeIntersection);
    ASSERT_EQ(CurrentItem, a);
    EXPECT_EQ(a->shape, kShapePathBox);
    EXPECT_NEAR(AreaOf(PageOutline(a)), expected, 1.0);
    EXPECT_FALSE(Alive(b));
    EXPECT_FALSE(Alive(c));
}

TEST_F(MergeTest, DisjointIntersectionShowsZeroAreaAndChangesNothing) {
    ItemRecord* a = Box(100, 100, 40, 40);
    ItemRecord* b = Box(300, 300, 40, 40);
    const FixedRect was = a->geometry.box;
    GroupRecord* group = Group({a, b});
    DoMergeCommand(kCommandMergeIntersection);
    EXPECT_EQ(Alerts(), std::vector<std::int16_t>{kMessageZeroSizedMerge});
    EXPECT_EQ(CurrentItem, group);
    EXPECT_TRUE(Alive(b));
    EXPECT_EQ(a->shape, kShapeRectangle);
    EXPECT_EQ(std::memcmp(&a->geometry.box, &was, sizeof was), 0);
    EXPECT_EQ(group->memberCount, 2);
    EXPECT_NE(UndoState.recorded, kUndoMerge);
}

// Outlines whose edges do not fit the clipping engine: the operands would
// only be laid side by side, so the merge says why and changes nothing.
TEST_F(MergeTest, OutlinesTooComplexForTheEngineChangeNothing) {
    auto circle = [&](double h, double v) {
        const FixedPoint origin = PagePoint(0, 0);
        Handle path = NewEmptyPath();
        const std::int16_t sub = PathAddSubPath(path, 0);
        for (int i = 0; i <= 16383; i++) {
            const double a = 2 * M_PI * (i % 16383) / 16383;
            PathInsertPoint(path, sub, -1, 0, 0, 0, Pt(v + 100 * std::sin(a)) + origin.v,
                            Pt(h + 100 * std::cos(a)) + origin.h, 0, 0);
        }
        PathData(path)->flags |= kPathClosed;
        UpdatePathBounds(path);
        ItemRecord* box = Box(h - 100, v - 100, 200, 200);
        box->shape = kShapePathBox;
        box->geometry.path = path;
        InvalidateItemCaches(box, kChangeAll);
        return box;
    };
    for (std::int16_t command : {kCommandMergeUnion, kCommandMergeIntersection, kCommandMergeDifference,
                                 kCommandMergeReverseDifference, kCommandMergeExclusiveOr}) {
        SCOPED_TRACE(command);
        Alerts().clear();
        ItemRecord* a = circle(250, 250);
        ItemRecord* b = circle(300, 260);
        GroupRecord* group = Group({a, b});
        DoMergeCommand(command);
        EXPECT_EQ(Alerts(), std::vector<std::int16_t>{-108});
        EXPECT_EQ(CurrentItem, group);
        EXPECT_TRUE(Alive(b));
        EXPECT_EQ(SubPathAnchorCount(PathSubPath(a->geometry.path, 0)), 16384);
        EXPECT_NE(UndoState.recorded, kUndoMerge);
        DisposeItem(group, false);
    }
}

struct JoinCase {
    const char* name;
    double firstFrom, firstTo, secondFrom, secondTo;  // h of each end, all on v = 100
    bool joins;
    double start, end, joint;  // h of the joined line's first and last anchor and of the meeting point
};

TEST_F(MergeTest, JoinEndpointsWithinTheTolerance) {
    const JoinCase cases[] = {
        {"4 pt apart", 100, 200, 204, 300, true, 100, 300, 202},
        {"6 pt apart", 100, 200, 206, 300, false, 0, 0, 0},
        {"second drawn backwards", 100, 200, 300, 204, true, 100, 300, 202},
        {"first drawn backwards", 200, 100, 204, 300, true, 300, 100, 202},
        {"both backwards", 200, 100, 300, 204, true, 300, 100, 202},
    };
    for (const JoinCase& c : cases) {
        SCOPED_TRACE(c.name);
        Alerts().clear();
        ItemRecord* first = Line(c.firstFrom, 100, c.firstTo, 100, 2);
        ItemRecord* second = Line(c.secondFrom, 100, c.secondTo, 100, 2);
        GroupRecord* group = Group({first, second});
        DoMergeCommand(kCommandMergeJoinEndpoints);
        if (!c.joins) {
            EXPECT_EQ(Alerts(), std::vector<std::int16_t>{kMessageEndpointsTooFar});
            EXPECT_EQ(first->shape, kShapeLine);
            EXPECT_TRUE(Alive(second));
            EXPECT_EQ(CurrentItem, group);
            DisposeItem(group, false);
            continue;
        }
        EXPECT_TRUE(Alerts().empty());
        ASSERT_EQ(CurrentItem, first);
        ASSERT_EQ(first->shape, kShapePathLine);
        EXPECT_EQ(first->frameWidth, Pt(2));  // a joined line keeps its width
        EXPECT_FALSE(Alive(second));
        Handle path = GetItemPath(first);
        const FixedPoint origin = PagePoint(0, 0);
        EXPECT_NEAR(D(Anchor(path, 0).h - origin.h), c.start, 0.01);
        EXPECT_NEAR(D(Anchor(path, -1).h - origin.h), c.end, 0.01);
        bool met = false;
        for (std::int32_t i = 1; i + 1 < SubPathAnchorCount(PathSubPath(path, 0)); i++)
            met = met || std::fabs(D(Anchor(path, i).h - origin.h) - c.joint) < 0.01;
        EXPECT_TRUE(met);
        DisposeItem(first, false);
    }
}

TEST_F(MergeTest, RotatedTargetKeepsItsTurnAndTheOtherAreaStays) {
    ItemRecord* a = Box(100, 100, 100, 60);
    a->angle = IntToFixed(30);
    InvalidateItemCaches(a, kChangeAll);
    ItemRecord* b = Box(180, 120, 60, 60);
    const double expected = AreaOf(Combined(ClipperLib::ctUnion, PageOutline(a), PageOutline(b)));
    const FixedRect bBox = b->geometry.box;
    const Fixed centreV = bBox.top / 2 + bBox.bottom / 2, centreH = bBox.left / 2 + bBox.right / 2;
    Group({a, b});
    DoMergeCommand(kCommandMergeUnion);
    ASSERT_EQ(CurrentItem, a);
    EXPECT_EQ(a->angle, IntToFixed(30));
    EXPECT_NEAR(AreaOf(PageOutline(a)), expected, 2.0);
    Handle page = MakeItemOutlinePath(a, 0, kOutlineTransformed, GetOutlineParameter(), false);
    EXPECT_TRUE(PathContainsPoint(centreV, centreH, page, nullptr, nullptr, false));
    DisposeHandleAndClear(&page);
}

TEST_F(MergeTest, LineTargetBecomesAFilledBoxWithoutFrame) {
    ItemRecord* line = Line(100, 100, 200, 100, 6);
    ItemRecord* box = Box(150, 90, 40, 40);
    Group({line, box});
    DoMergeCommand(kCommandMergeUnion);
    ASSERT_EQ(CurrentItem, line);
    EXPECT_EQ(line->shape, kShapePathBox);
    EXPECT_EQ(line->frameWidth, 0);
    EXPECT_EQ(line->backgroundColor, 2);
    EXPECT_EQ(line->backgroundShade, static_cast<std::uint32_t>(Pt(40)));
}

TEST_F(MergeTest, TextOfAnotherStoryIsAskedForOnce) {
    ItemRecord* a = Box(100, 100, 100, 80);
    TextBoxRecord* text = AddStoryBox(spread_, OnPage(150, 140, 100, 80));
    InsertStoryBytes(text->content, 0, "words", 5);
    TextBoxRecord* more = AddStoryBox(spread_, OnPage(120, 120, 50, 50));
    InsertStoryBytes(more->content, 0, "more", 4);
    GroupRecord* group = Group({a, text, more});
    QuestionAnswer() = false;
    DoMergeCommand(kCommandMergeUnion);
    EXPECT_EQ(Questions(), std::vector<std::int16_t>{8});
    EXPECT_EQ(CurrentItem, group);
    EXPECT_EQ(a->shape, kShapeRectangle);
    QuestionAnswer() = true;
    Questions().clear();
    DoMergeCommand(kCommandMergeUnion);
    EXPECT_EQ(Questions(), std::vector<std::int16_t>{8});
    EXPECT_EQ(CurrentItem, a);
    EXPECT_FALSE(Alive(text));
}

// A picture member loses its picture to the merge whether its data is in
// memory or on disk only (purged, or not yet read from the document file).
TEST_F(MergeTest, APictureWhoseDataIsOnDiskIsAskedFor) {
    for (const bool onDisk : {false, true}) {
        SCOPED_TRACE(onDisk ? "on disk" : "in memory");
        ItemRecord* a = Box(100, 100, 100, 80);
        auto* picture = AsPictureBox(AddBox(spread_, kItemPictureBox, OnPage(150, 140, 100, 80)));
        if (onDisk) picture->contentReference = 5;
        else picture->content = AllocateHandleClear(16);
        GroupRecord* group = Group({a, picture});
        QuestionAnswer() = false;
        Questions().clear();
        DoMergeCommand(kCommandMergeUnion);
        EXPECT_EQ(Questions(), std::vector<std::int16_t>{8});
        EXPECT_EQ(CurrentItem, group);
        EXPECT_TRUE(Alive(picture));
        QuestionAnswer() = true;
        picture->contentReference = 0;
        DisposeItem(group, false);
    }
}

TEST_F(MergeTest, CancelledDeletionPutsTheTargetBackLast) {
    ItemRecord* a = Box(100, 100, 100, 80);
    TextBoxRecord* linked = AddStoryBox(spread_, OnPage(150, 140, 60, 60));
    ItemRecord* c = Box(120, 120, 30, 30);
    TextBoxRecord* outside = AddStoryBox(spread_, OnPage(400, 400, 60, 60));
    ASSERT_TRUE(LinkTextBoxes(linked, outside));
    GroupRecord* group = Group({a, linked, c});
    // The deletion asks before it cuts the chain; the merge itself asks nothing.
    QuestionAnswer() = false;
    DoMergeCommand(kCommandMergeUnion);
    EXPECT_FALSE(Questions().empty());
    ASSERT_TRUE(Alive(group));
    ASSERT_EQ(group->memberCount, 3);
    EXPECT_EQ(GetGroupMember(group, 2), a);
    EXPECT_EQ(GetGroupMember(group, 0), linked);
    EXPECT_EQ(a->shape, kShapeRectangle);
    EXPECT_EQ(CurrentItem, group);
    EXPECT_NE(UndoState.recorded, kUndoMerge);
    ExpectConsistent();
}

TEST_F(MergeTest, RefusedDeletionOfAPairGroupsItAgain) {
    // T leaving a group of two dissolves it; when a module refuses the
    // deletion of the other member, both are grouped again, T last.
    struct DeletionVeto {
        std::uint32_t words[2];
        ItemRecord* item;
        std::uint8_t veto;
    };
    test_callbacks::Listen({kCallbackDeleteItemVeto}, [](std::int16_t, void* record) {
        static_cast<DeletionVeto*>(record)->veto = 1;
    });
    ItemRecord* a = Box(100, 100, 100, 80);
    ItemRecord* b = Box(150, 140, 60, 60);
    Group({a, b});
    DoMergeCommand(kCommandMergeUnion);
    test_callbacks::StopHost();
    GroupRecord* again = AsGroup(CurrentItem);
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->memberCount, 2);
    EXPECT_EQ(GetGroupMember(again, 0), b);
    EXPECT_EQ(GetGroupMember(again, 1), a);
    EXPECT_FALSE(again->groupFlags & kGroupTemporary);
    EXPECT_EQ(a->shape, kShapeRectangle);
    EXPECT_NE(UndoState.recorded, kUndoMerge);
    ExpectConsistent();
}

TEST_F(MergeTest, UndoBringsTheGroupBackAndRedoMergesAgain) {
    for (bool pair : {true, false}) {
        SCOPED_TRACE(pair ? "two members" : "three members");
        ItemRecord* a = Box(100, 100, 100, 80);
        ItemRecord* b = Box(150, 140, 100, 80);
        ItemRecord* c = pair ? nullptr : Box(120, 90, 20, 20);
        const FixedRect was = a->geometry.box;
        const double areaA = AreaOf(PageOutline(a));
        GroupRecord* group = pair ? Group({a, b}) : Group({a, b, c});
        DoMergeCommand(kCommandMergeUnion);
        ASSERT_EQ(CurrentItem, a);
        EXPECT_EQ(UndoState.recorded, kUndoMerge);
        EXPECT_EQ(GetUndoMenuText(), "&Undo Merge\tCtrl+Z");

        UndoLastOperation();
        EXPECT_EQ(a->shape, kShapeRectangle);
        EXPECT_EQ(std::memcmp(&a->geometry.box, &was, sizeof was), 0);
        EXPECT_NEAR(AreaOf(PageOutline(a)), areaA, 1.0);
        GroupRecord* back = AsGroup(CurrentItem);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->memberCount, pair ? 2 : 3);
        EXPECT_EQ(ItemAt(a->group), back);
        EXPECT_EQ(FindLastDirectMember(back), a);
        EXPECT_EQ(GetUndoMenuText(), "&Redo Merge\tCtrl+Z");
        ExpectConsistent();

        RedoLastOperation();
        EXPECT_EQ(CurrentItem, a);
        EXPECT_EQ(a->shape, kShapePathBox);
        EXPECT_EQ(a->group, kNoItem);
        (void)group;
        DisposeItem(a, false);
        PrepareUndo(kUndoNothing);
    }
    ExpectConsistent();
}

TEST_F(MergeTest, MergedMultipleSelectionComesBackAsOne) {
    for (bool pair : {true, false}) {
        SCOPED_TRACE(pair ? "two items" : "three items");
        ItemRecord* a = Box(100, 100, 100, 80);
        ItemRecord* b = Box(150, 140, 100, 80);
        ItemRecord* c = pair ? nullptr : Box(120, 90, 20, 20);
        SetCurrentItem(nullptr);
        GroupRecord* selection = NewGroupItem(spread_);
        for (ItemRecord* item : {a, b, c})
            if (item) AddItemToGroup(item, false);
        UpdateGroupGeometry(selection);
        ASSERT_TRUE(selection->groupFlags & kGroupTemporary);
        SetCurrentItem(selection);
        DoMergeCommand(kCommandMergeUnion);
        ASSERT_EQ(CurrentItem, a);
        ASSERT_EQ(UndoState.recorded, kUndoMerge);
        UndoLastOperation();
        GroupRecord* back = AsGroup(CurrentItem);
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(back->groupFlags & kGroupTemporary);
        EXPECT_EQ(back->memberCount, pair ? 2 : 3);
        ExpectConsistent();
        SetCurrentItem(nullptr);
        PrepareUndo(kUndoNothing);
    }
}

}  // namespace

namespace {

TEST_F(MergeTest, PictureTargetKeepsItsPictureWhereItWasOnThePage) {
    for (int angle : {0, 30}) {
        SCOPED_TRACE(angle);
        auto* picture = AsPictureBox(AddBox(spread_, kItemPictureBox, OnPage(150, 150, 100, 80)));
        picture->content = AllocateHandleClear(16);
        picture->angle = IntToFixed(angle);
        OffsetPictureInBox(picture, Pt(10), Pt(5));
        InvalidateItemCaches(picture, kChangeAll);
        ItemRecord* left = Box(100, 120, 80, 60);
        const FixedPoint before = TransformPoint(0, 0, GetPictureTransform(picture));
        const FixedPoint corner = TransformPoint(Pt(50), Pt(40), GetPictureTransform(picture));
        Group({picture, left});
        DoMergeCommand(kCommandMergeUnion);
        ASSERT_EQ(CurrentItem, picture);
        ASSERT_EQ(picture->shape, kShapePathBox);
        const FixedPoint after = TransformPoint(0, 0, GetPictureTransform(picture));
        const FixedPoint cornerAfter = TransformPoint(Pt(50), Pt(40), GetPictureTransform(picture));
        EXPECT_NEAR(D(after.v), D(before.v), 0.02);
        EXPECT_NEAR(D(after.h), D(before.h), 0.02);
        EXPECT_NEAR(D(cornerAfter.v), D(corner.v), 0.02);
        EXPECT_NEAR(D(cornerAfter.h), D(corner.h), 0.02);
        EXPECT_NE(picture->content, kNoHandle);
        DisposeItem(picture, false);
    }
}

}  // namespace
