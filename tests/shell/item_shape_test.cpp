// Item > Shape: the item takes another shape and stays the same item; a
// refused shape or a cancelled question leaves it as it was.
#include "item_command_fixture.h"

#include "editing/track_record.h"
#include "model/geometry_snapshot.h"
#include "model/group.h"
#include "model/preference_records.h"
#include "shell/command_dispatch.h"
#include "shell/item_shape.h"
#include "shell/new_items.h"
#include "typography/warning_dialog.h"

namespace {

class ShapeTest : public ItemCommandTest {
protected:
    void SetUp() override {
        ItemCommandTest::SetUp();
        ASSERT_TRUE(LoadApplicationPreferences());
        GetApplicationPreferences()->flags30 &= static_cast<std::uint16_t>(~kAppFlagsNoHollowBoxWarning);
        warnings_ = 0;
        tick_ = false;
        previous_ = SetAlertAnswerHook(AnswerWarning);
    }
    void TearDown() override {
        SetAlertAnswerHook(previous_);
        ForgetPreferenceRecords();
        ItemCommandTest::TearDown();
    }
    // The hollow-box warning, counted and ticked when asked; other alerts as the fixture answers them.
    static std::int16_t AnswerWarning(const AlertQuestion& question) {
        if (question.alertId == kWarningDialog) {
            warnings_++;
            return tick_ ? kWarningCheckBoxItem : 1;
        }
        return AnswerQuestion(question);
    }
    void Convert(ItemRecord* item, std::int16_t command) {
        SetCurrentItem(item);
        DoShapeCommand(command);
    }
    static std::int16_t LastAlert() { return Alerts().empty() ? std::int16_t{-1} : Alerts().back(); }
    double PageV(Fixed v) const { return D(v - PagePoint(0, 0).v); }
    double PageH(Fixed h) const { return D(h - PagePoint(0, 0).h); }
    static inline int warnings_ = 0;
    static inline bool tick_ = false;
    AlertAnswerHook previous_ = nullptr;
};

TEST_F(ShapeTest, CommandsMapToTheirShapes) {
    const std::uint8_t expected[] = {5, 6, 8, 7, 9, 11, 1, 2, 4};
    for (int i = 0; i < 9; i++) EXPECT_EQ(ShapeForCommand(static_cast<std::int16_t>(1301 + i)), expected[i]);
    EXPECT_EQ(ShapeForCommand(kCommandShapeBezierBoxFromPath), kShapePathBox);
    EXPECT_EQ(ShapeForCommand(1310), kShapeEmpty);
}

TEST_F(ShapeTest, RectangleBecomesDiagonalOrOrthogonalLine) {
    // A box from (v 10, h 20) to (v 110, h 220), wider than tall.
    ItemRecord* box = Box(20, 10, 200, 100);
    FixedRect outline{};
    Handle path = MakeItemOutlinePath(box, 0, kOutlineUntransformed, GetOutlineParameter(), false);
    GetPathBounds(path, &outline);
    DisposeHandleAndClear(&path);
    Convert(box, 1307);
    ASSERT_EQ(CurrentItem, box);
    ASSERT_EQ(box->shape, kShapeLine);
    EXPECT_EQ(box->geometry.ends[0].v, outline.top);
    EXPECT_EQ(box->geometry.ends[0].h, outline.left);
    EXPECT_EQ(box->geometry.ends[1].v, outline.bottom);
    EXPECT_EQ(box->geometry.ends[1].h, outline.right);
    EXPECT_NEAR(PageV(box->geometry.ends[0].v), 10, 1.01);
    EXPECT_NEAR(PageH(box->geometry.ends[1].h), 220, 1.01);

    ItemRecord* other = Box(20, 10, 200, 100);
    Convert(other, 1308);
    ASSERT_EQ(other->shape, kShapeOrthogonalLine);
    EXPECT_NEAR(PageV(other->geometry.ends[0].v), 60, 0.01);
    EXPECT_NEAR(PageV(other->geometry.ends[1].v), 60, 0.01);
    EXPECT_EQ(other->geometry.ends[0].h, outline.left);
    EXPECT_EQ(other->geometry.ends[1].h, outline.right);

    // Taller than wide: vertical through the horizontal centre.
    ItemRecord* tall = Box(20, 10, 50, 200);
    Convert(tall, 1308);
    EXPECT_NEAR(PageH(tall->geometry.ends[0].h), 45, 0.01);
    EXPECT_LT(tall->geometry.ends[0].v, tall->geometry.ends[1].v);
}

TEST_F(ShapeTest, PathLineBecomesStraightBetweenItsEndsOrAcrossItsBounds) {
    // Ends 200 pt apart are kept; ends 2 pt apart (under the 5 pt tolerance)
    // give the corners of the outline's bounds.
    ItemRecord* apart = PathLine({{100, 100}, {200, 150}, {300, 100}});
    Convert(apart, 1307);
    ASSERT_EQ(apart->shape, kShapeLine);
    EXPECT_NEAR(PageH(apart->geometry.ends[0].h), 100, 0.01);
    EXPECT_NEAR(PageH(apart->geometry.ends[1].h), 300, 0.01);
    EXPECT_NEAR(PageV(apart->geometry.ends[1].v), 100, 0.01);

    ItemRecord* close = PathLine({{100, 300}, {200, 350}, {102, 300}});
    FixedRect outline{};
    Handle path = MakeItemOutlinePath(close, 0, kOutlineUntransformed, GetOutlineParameter(), false);
    GetPathBounds(path, &outline);
    DisposeHandleAndClear(&path);
    Convert(close, 1307);
    ASSERT_EQ(close->shape, kShapeLine);
    EXPECT_EQ(close->geometry.ends[0].v, outline.top);
    EXPECT_EQ(close->geometry.ends[0].h, outline.left);
    EXPECT_EQ(close->geometry.ends[1].v, outline.bottom);
    EXPECT_EQ(close->geometry.ends[1].h, outline.right);
}

TEST_F(ShapeTest, OwnShapeDoesNothing) {
    ItemRecord* box = Box(20, 10, 200, 100);
    Convert(box, 1301);
    EXPECT_EQ(UndoState.recorded, kUndoNothing);
    EXPECT_EQ(box->shape, kShapeRectangle);
}

TEST_F(ShapeTest, BezierLineClosedWithAlt) {
    struct Case {
        double gap;
        std::int32_t anchors;  // of the closed path, the closing repeat included
        double joinV;          // page v of the closing point
    };
    for (const Case c : {Case{3, 4, 1.5 + 100}, Case{20, 5, 100}}) {
        SCOPED_TRACE(c.gap);
        ItemRecord* line = PathLine({{100, 100}, {200, 100}, {200, 200}, {100, 100 + c.gap}}, 2);
        Convert(line, kCommandShapeBezierBoxFromPath);
        ASSERT_EQ(line->shape, kShapePathBox);
        EXPECT_EQ(warnings_, 0);
        Handle path = GetItemPath(line);
        EXPECT_TRUE(PathData(path)->flags & kPathClosed);
        ASSERT_EQ(SubPathAnchorCount(PathSubPath(path, 0)), c.anchors);
        EXPECT_NEAR(PageV(Anchor(path, 0).v), c.joinV, 0.01);
        EXPECT_EQ(Anchor(path, 0).v, Anchor(path, -1).v);
        EXPECT_EQ(Anchor(path, 0).h, Anchor(path, -1).h);
        if (c.gap > 5) {
            EXPECT_NEAR(PageV(Anchor(path, -2).v), 100 + c.gap, 0.01);
        }
        // Kept as the line's own path, not its stroke: the line's frame stays.
        EXPECT_EQ(line->frameWidth, Pt(2));
        EXPECT_EQ(UndoState.recorded, kUndoItemChange);
    }
}

TEST_F(ShapeTest, BezierBoxChosenWithAltKeepsTheLinesPath) {
    ItemRecord* line = PathLine({{100, 100}, {200, 100}, {200, 200}}, 0.5);
    SetCurrentItem(line);
    EventModifiers = kModifierAlt;
    DispatchMenuCommand(kCommandShapeBezierBox);
    EventModifiers = 0;
    ASSERT_EQ(line->shape, kShapePathBox);
    EXPECT_EQ(warnings_, 0);
    EXPECT_EQ(line->frameWidth, Pt(0.5));
    EXPECT_EQ(SubPathAnchorCount(PathSubPath(GetItemPath(line), 0)), 4);
}

TEST_F(ShapeTest, HollowBoxWarningUntilTickedOff) {
    std::vector<ItemRecord*> lines;
    for (int i = 0; i < 3; i++) lines.push_back(PathLine({{100, 100.0 + 40 * i}, {200, 100.0 + 40 * i}}, 0.5));
    Convert(lines[0], kCommandShapeBezierBox);
    EXPECT_EQ(warnings_, 1);
    ASSERT_EQ(lines[0]->shape, kShapePathBox);
    // Made from the stroke: filled with the line's colour.
    EXPECT_EQ(lines[0]->backgroundColor, 2);
    EXPECT_EQ(lines[0]->backgroundShade, static_cast<std::uint32_t>(Pt(40)));
    EXPECT_EQ(lines[0]->frameWidth, 0);
    tick_ = true;
    Convert(lines[1], kCommandShapeBezierBox);
    EXPECT_EQ(warnings_, 2);
    EXPECT_TRUE(GetApplicationPreferences()->flags30 & kAppFlagsNoHollowBoxWarning);
    Convert(lines[2], kCommandShapeBezierBox);
    EXPECT_EQ(warnings_, 2);
    EXPECT_EQ(lines[2]->shape, kShapePathBox);
}

TEST_F(ShapeTest, LineToOvalHasNoBackgroundAndNoFrame) {
    ItemRecord* line = Line(100, 100, 200, 150, 4);
    Convert(line, 1305);
    ASSERT_EQ(line->shape, kShapeOval);
    EXPECT_TRUE(line->flags & 0x0001);
    EXPECT_EQ(line->backgroundColor, 1);
    EXPECT_EQ(line->backgroundShade, 0u);
    EXPECT_EQ(line->frameWidth, 0);
    EXPECT_EQ(warnings_, 0);
}

TEST_F(ShapeTest, PictureBoxToLineAsksFirstAndCannotBeUndone) {
    auto* picture = AsPictureBox(AddBox(spread_, kItemPictureBox, OnPage(100, 100, 80, 60)));
    const Handle content = AllocateHandleClear(16);
    picture->content = content;
    QuestionAnswer() = false;
    Convert(picture, 1307);
    EXPECT_EQ(Questions(), std::vector<std::int16_t>{8});
    EXPECT_EQ(CurrentItem, picture);
    EXPECT_EQ(picture->kind, kItemPictureBox);
    EXPECT_EQ(picture->shape, kShapeRectangle);
    EXPECT_EQ(picture->content, content);

    QuestionAnswer() = true;
    Convert(picture, 1307);
    ItemRecord* line = CurrentItem;
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->kind, kItemPlain);
    EXPECT_EQ(line->shape, kShapeLine);
    EXPECT_FALSE(CanUndoOrRedo());
    ExpectConsistent();
}

// A pasted picture (no file record) whose data is on disk only, purged or
// not yet read from the document file, is a picture all the same.
TEST_F(ShapeTest, PictureBoxWhoseDataIsOnDiskAsksBeforeItBecomesALine) {
    auto* picture = AsPictureBox(AddBox(spread_, kItemPictureBox, OnPage(100, 100, 80, 60)));
    ASSERT_EQ(picture->pictureRecord, kNoHandle);
    picture->contentReference = 5;
    QuestionAnswer() = false;
    Convert(picture, 1307);
    EXPECT_EQ(Questions(), std::vector<std::int16_t>{8});
    EXPECT_EQ(CurrentItem, picture);
    EXPECT_EQ(picture->kind, kItemPictureBox);
    EXPECT_EQ(picture->contentReference, 5);
    picture->contentReference = 0;
}

TEST_F(ShapeTest, CornerRadiusKeptOrFromTheRoundedBoxTool) {
    ItemRecord* rounded = Box(100, 100, 80, 60);
    rounded->shape = kShapeRoundedRect;
    rounded->cornerRadius = Pt(12);
    Convert(rounded, 1303);
    EXPECT_EQ(rounded->shape, kShapeBevelledRect);
    EXPECT_EQ(rounded->cornerRadius, Pt(12));

    ItemRecord defaults{};
    InitItemFromToolDefaults(&defaults, 0, 0, 39);
    ItemRecord* plain = Box(200, 100, 80, 60);
    plain->cornerRadius = Pt(7);
    Convert(plain, 1302);
    EXPECT_EQ(plain->shape, kShapeRoundedRect);
    EXPECT_EQ(plain->cornerRadius, defaults.cornerRadius);
}

TEST_F(ShapeTest, RefusedShapesLeaveTheItem) {
    // Off the pasteboard: a thick line along the spread's top edge made a box of its stroke.
    ItemRecord* top = Line(100, 0, 300, 0, 20);
    top->geometry.ends[0].v = top->geometry.ends[1].v = spread_->geometry.box.top + Pt(2);
    InvalidateItemCaches(top, kChangeAll);
    Convert(top, kCommandShapeBezierBox);
    EXPECT_EQ(top->shape, kShapeLine);
    EXPECT_EQ(LastAlert(), 38);

    // Out of its constraining box.
    ItemRecord* frame = Box(100, 300, 200, 200);
    ItemRecord* inside = Line(150, 495, 250, 495, 1);
    GroupRecord* group = MakePermanentGroup(spread_, {frame, inside});
    ASSERT_TRUE(CanConstrainGroup(group));
    ToggleGroupConstraint(group);
    inside->frameWidth = Pt(30);
    InvalidateItemCaches(inside, kChangeAll);
    Convert(inside, kCommandShapeBezierBox);
    EXPECT_EQ(inside->shape, kShapeLine);
    EXPECT_EQ(LastAlert(), 39);

    // A box from a straight path has no area.
    ItemRecord* flat = PathLine({{100, 600}, {200, 600}, {300, 600}}, 2);
    CurrentDocument->settings.documentVersion = 10;
    Convert(flat, kCommandShapeBezierBoxFromPath);
    EXPECT_EQ(flat->shape, kShapePathLine);
    EXPECT_EQ(LastAlert(), 43);
    EXPECT_NE(UndoState.recorded, kUndoItemChange);
    EXPECT_EQ(ToolScratchItem, nullptr);
}

TEST_F(ShapeTest, ShapeThatCannotBeBuiltFreesNothingElse) {
    // A box's rectangle and a path handle share the item's geometry bytes: a
    // Bezier line whose path cannot be made must not free a handle whose id
    // equals the box's top.
    Handle bystander = AllocateHandleClear(16);
    ASSERT_NE(bystander, kNoHandle);
    ItemRecord* box = Box(100, 100, 80, 60);
    const FixedRect was = box->geometry.box;
    box->geometry.box.top = static_cast<Fixed>(bystander);
    InvalidateItemCaches(box, kChangeAll);
    SetCurrentItem(box);
    FailAllocationsAfter(0);
    DoShapeCommand(1309);
    StopFailingAllocations();
    EXPECT_EQ(GetHandleSize(bystander), 16);
    EXPECT_EQ(box->shape, kShapeRectangle);
    EXPECT_EQ(ToolScratchItem, nullptr);
    box->geometry.box = was;
    DisposeHandleAndClear(&bystander);
}

TEST_F(ShapeTest, UndoGivesTheOldShapeBack) {
    ItemRecord* box = Box(20, 10, 200, 100);
    const FixedRect was = box->geometry.box;
    Convert(box, 1309);
    ASSERT_EQ(box->shape, kShapePathLine);
    // The box's outline, opened.
    Handle line = GetItemPath(box);
    EXPECT_EQ(PathData(line)->subPathCount, 1);
    EXPECT_FALSE(PathData(line)->flags & kPathClosed);
    EXPECT_FALSE(PathSubPath(line, 0)->flags & kSubPathRectangle);
    UndoLastOperation();
    EXPECT_EQ(box->shape, kShapeRectangle);
    EXPECT_EQ(std::memcmp(&box->geometry.box, &was, sizeof was), 0);
    RedoLastOperation();
    EXPECT_EQ(box->shape, kShapePathLine);
}

}  // namespace
