// Live reshaping: each step carries the scratch item's geometry over to the
// current item. Content follows with Control from the undo copy, comes back
// when Control is let go or the box returns to its start size, and a
// picture otherwise keeps its place on the page; line ends keep their
// arrowheads; rotation keeps a master item's link while it stays on its page.
#include <gtest/gtest.h>

#include "../callback_subscriber.h"
#include "../text/text_editing_fixture.h"
#include "editing/item_undo.h"
#include "editing/live_reshape.h"
#include "editing/track_record.h"
#include "editing/undo_state.h"
#include "geometry/paths/path_builder.h"
#include "geometry/paths/path_record.h"
#include "model/geometry_snapshot.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_regions.h"
#include "model/item_rewrap.h"
#include "model/runaround.h"
#include "model/spread.h"
#include "model/undo_recording.h"
#include "pictures/picture_box.h"
#include "platform/transform.h"
#include "system/display/display.h"
#include "system/window/input.h"
#include "system/window/window.h"
#include "text/text_attributes.h"

namespace {

class LiveReshapeTest : public EditingTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(sys::SelectDisplay("headless"));
        sys::ResetWindowSystem();
        EditingTest::SetUp();
    }
    void TearDown() override {
        Control(false);
        DisposeItemCopy();
        PrepareUndo(kUndoNothing);
        CurrentItem = nullptr;
        EditingTest::TearDown();
        sys::ResetWindowSystem();
    }
    static void Control(bool down) { sys::InjectKey(sys::kKeyControl, down); }
    // The item becomes current with a scratch copy to reshape.
    ItemRecord* Track(ItemRecord* item) {
        CurrentItem = item;
        first_ = 1;
        return CopyItemRecord(item);
    }
    // One step to the scratch rectangle grown about its top-left corner.
    void Step(ItemRecord* scratch, const FixedRect& start, double across, double down) {
        scratch->geometry.box = {start.top, start.left, start.top + Fixed((start.bottom - start.top) * down),
                                 start.left + Fixed((start.right - start.left) * across)};
        InvalidateItemCaches(scratch, 0x8080);
        LiveReshapeStep(nullptr, 0, 0, true, &first_);
    }
    Fixed SizeAt(ItemRecord* box, std::int32_t offset) {
        std::int32_t index = 0, start = 0;
        CharFormatRecord record{};
        const Handle story = GetBoxStory(box);
        EXPECT_TRUE(GetCharFormatRecord(slot_, FindCharRunAt(story, offset, &index, &start, true), &record));
        return record.attributes.size;
    }
    std::uint8_t first_ = 1;
};

TEST_F(LiveReshapeTest, ControlScalesTheTextFromTheUndoCopyAndLettingGoRestoresIt) {
    TextBoxRecord* box = EditBox("Live text");
    const FixedRect start = box->geometry.box;
    ItemRecord* scratch = Track(box);
    ASSERT_NE(scratch, nullptr);
    FixedRect content{};
    GetBoxContentRect(box, &content, false);
    const double height = content.bottom - content.top;
    Control(true);
    Step(scratch, start, 2, 2);
    EXPECT_EQ(first_, 0);
    ASSERT_NE(GetUndoItemCopy(), nullptr);
    GetBoxContentRect(box, &content, false);
    const Fixed twice = SizeAt(box, 0);
    EXPECT_NEAR(twice, Pt(12) * ((content.bottom - content.top) / height), 128);
    // A further step scales from the undo copy again, not from the last step.
    Step(scratch, start, 2, 2.0001);
    EXPECT_NEAR(SizeAt(box, 0), twice, 256);
    // Control let go: the text is back as it was, in the larger box.
    Control(false);
    Step(scratch, start, 2.5, 2.5);
    EXPECT_EQ(SizeAt(box, 0), Pt(12));
    EXPECT_EQ(box->geometry.box.right - box->geometry.box.left, Fixed((start.right - start.left) * 2.5));
    // With Control again, back to exactly the start size: the text of the
    // undo copy, not the text multiplied by 1.
    Control(true);
    Step(scratch, start, 3, 3);
    EXPECT_GT(SizeAt(box, 0), Pt(30));
    Step(scratch, start, 1, 1);
    EXPECT_EQ(SizeAt(box, 0), Pt(12));
    EXPECT_EQ(DerefStory(GetBoxStory(box))->length, 9);
}

TEST_F(LiveReshapeTest, WithoutControlAPictureKeepsItsPlaceOnThePage) {
    ItemRecord* item = AllocItemRecord(kItemPictureBox, true);
    ASSERT_NE(item, nullptr);
    item->kind = kItemPictureBox;
    item->shape = kShapeRectangle;
    item->geometry.box = {Pt(100), Pt(100), Pt(200), Pt(300)};
    RelinkItemAfter(item, GetSpreadByIndex(1));
    auto* box = AsPictureBox(item);
    SetPictureField(box, picture_fields::kScaleH, kFixedOne);
    SetPictureField(box, picture_fields::kScaleV, kFixedOne);
    auto origin = [&] { return TransformPoint(0, 0, GetPictureTransform(item)); };
    const FixedPoint before = origin();
    ItemRecord* scratch = Track(item);
    // The top-left handle pulled up and left by 30 and 20 points.
    scratch->geometry.box = {Pt(80), Pt(70), Pt(200), Pt(300)};
    InvalidateItemCaches(scratch, 0x8080);
    LiveReshapeStep(nullptr, 0, 0, false, &first_);
    EXPECT_NEAR(item->geometry.box.top, scratch->geometry.box.top, 64);
    EXPECT_NEAR(item->geometry.box.left, scratch->geometry.box.left, 64);
    EXPECT_NEAR(FixedToDouble(origin().h), FixedToDouble(before.h), 0.01);
    EXPECT_NEAR(FixedToDouble(origin().v), FixedToDouble(before.v), 0.01);
    EXPECT_EQ(GetPictureField(box, picture_fields::kScaleH), kFixedOne);
    // With Control the picture follows the stretched interior instead.
    Control(true);
    scratch->geometry.box = {Pt(100), Pt(100), Pt(300), Pt(500)};
    InvalidateItemCaches(scratch, 0x8080);
    LiveReshapeStep(nullptr, 0, 0, false, &first_);
    EXPECT_GT(GetPictureField(box, picture_fields::kScaleH), kFixedOne);
}

TEST_F(LiveReshapeTest, ALineEndDraggedPastTheOtherKeepsTheScratchArrowheads) {
    ItemRecord* line = AllocItemRecord(kItemPlain, true);
    ASSERT_NE(line, nullptr);
    line->kind = kItemPlain;
    line->shape = kShapeLine;
    line->frameWidth = Pt(1);
    line->geometry.ends[0] = {Pt(100), Pt(100)};
    line->geometry.ends[1] = {Pt(100), Pt(200)};
    line->lineFlags = 0x04;  // an arrowhead at the first end
    RelinkItemAfter(line, GetSpreadByIndex(1));
    ItemRecord* scratch = Track(line);
    scratch->geometry.ends[0] = {Pt(100), Pt(300)};
    scratch->lineFlags = 0x08;
    HandleHitRecord hit{};
    InitTrackRecord(&hit);
    hit.kind = kTrackHitBox;
    LiveReshapeStep(&hit, 0, 0, false, &first_);
    FixedPoint a{}, b{};
    GetItemBoundPoints(line, &a, &b);
    EXPECT_EQ(a.h, Pt(300));
    EXPECT_EQ(b.h, Pt(200));
    EXPECT_EQ(line->lineFlags & 0x3C, 0x08);
}

}  // namespace

namespace {

TEST_F(LiveReshapeTest, RotationKeepsAMasterLinkWhileTheItemStaysOnItsPage) {
    SpreadRecord* spread = GetSpreadByIndex(1);
    PageLocation page{};
    struct Case {
        const char* name;
        double centreH, centreV;  // the pivot, in points from the box's top-left corner
        bool linked;
    };
    const Case cases[] = {
        {"about its centre", 25, 15, true},
        {"about a point far off the page", 2000, 15, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ItemRecord* item = AllocItemRecord(kItemPlain, true);
        ASSERT_NE(item, nullptr);
        item->kind = kItemPlain;
        item->shape = kShapeRectangle;
        RelinkItemAfter(item, spread);
        // A box in the middle of the first page.
        item->geometry.box = {Pt(300), Pt(300), Pt(330), Pt(350)};
        InvalidateItemCaches(item, 0x8080);
        LocateItemPage(&page, item, true);
        ASSERT_GE(page.pageNumber, 1);
        item->masterItemNumber = 7;
        ApplyItemRotation(item, Pt(90), Pt(300 + c.centreV), Pt(300 + c.centreH), false);
        EXPECT_EQ(item->angle, Pt(90));
        EXPECT_EQ(item->masterItemNumber != 0, c.linked);
    }
}

}  // namespace


namespace {

// A live step hands the item's old wrap area to the redraw only when text
// could run round the item.
std::vector<bool> RewrapsWithOldArea;
void RecordRewrap(ItemRecord*, const ShapeRegion* oldArea, bool) {
    RewrapsWithOldArea.push_back(oldArea && ShapeRegionKind(*oldArea) != kShapeRegionNone);
}

TEST_F(LiveReshapeTest, ALiveStepKeepsTheOldWrapAreaOnlyWhenTextCanWrapRoundTheItem) {
    const ItemRewrapHooks kept = GetItemRewrapHooks();
    SetItemRewrapHooks({RecordRewrap});
    SpreadRecord* spread = GetSpreadByIndex(1);
    ItemRecord* item = AllocItemRecord(kItemPlain, true);
    ASSERT_NE(item, nullptr);
    item->kind = kItemPlain;
    item->shape = kShapeRectangle;
    item->geometry.box = {Pt(100), Pt(100), Pt(140), Pt(180)};
    RelinkItemAfter(item, spread);
    InvalidateItemCaches(item, 0x8080);
    // A text box behind it, which its runaround would reach.
    ItemRecord* text = AllocItemRecord(kItemTextBox, true);
    ASSERT_NE(text, nullptr);
    text->kind = kItemTextBox;
    text->shape = kShapeRectangle;
    text->geometry.box = {Pt(90), Pt(90), Pt(200), Pt(200)};
    RelinkItemAfter(text, item);
    CurrentItem = item;
    for (const bool wraps : {false, true}) {
        SCOPED_TRACE(wraps ? "runaround" : "no runaround");
        item->runaroundType = wraps ? kRunaroundItem : kRunaroundNone;
        ASSERT_EQ(AffectsTextWrap(item), wraps);
        RewrapsWithOldArea.clear();
        std::uint8_t first = 1;
        LiveRotateStep(item, Pt(wraps ? 30 : 20), Pt(120), Pt(140), 0, 0, &first);
        EXPECT_EQ(RewrapsWithOldArea, wraps ? std::vector<bool>{true} : std::vector<bool>{});
    }
    SetItemRewrapHooks(kept);
}

TEST_F(LiveReshapeTest, AModulesItemHearsOfEveryReshapeAndRotationStep) {
    static std::vector<std::pair<std::int16_t, ItemRecord*>> heard;
    heard.clear();
    test_callbacks::Listen({152, 176}, [](std::int16_t callback, void* record) {
        if (callback == 152 || callback == 176) heard.push_back({callback, static_cast<ItemRecord**>(record)[1]});
    });
    ItemRecord* item = AllocItemRecord(kItemModule, true);
    ASSERT_NE(item, nullptr);
    item->kind = kItemModule;
    item->shape = kShapeRectangle;
    item->geometry.box = {Pt(100), Pt(100), Pt(140), Pt(180)};
    RelinkItemAfter(item, GetSpreadByIndex(1));
    ItemRecord* scratch = Track(item);
    const FixedRect start = scratch->geometry.box;
    Step(scratch, start, 1.5, 1);
    Step(scratch, start, 2, 1);
    std::uint8_t first = 1;
    LiveRotateStep(item, Pt(30), Pt(120), Pt(140), 0, 0, &first);
    EXPECT_EQ(first, 0);
    test_callbacks::StopHost();
    const std::vector<std::pair<std::int16_t, ItemRecord*>> expected = {{152, item}, {152, item}, {176, item}};
    EXPECT_EQ(heard, expected);
}

}  // namespace

namespace {

TEST_F(LiveReshapeTest, APictureStaysOnThePageWhenItsBoxsOwnPathMovesTheBox) {
    ItemRecord* item = AllocItemRecord(kItemPictureBox, true);
    ASSERT_NE(item, nullptr);
    item->kind = kItemPictureBox;
    item->shape = kShapePathBox;
    Handle path = NewEmptyPath();
    // A closed square of four corners, stored as Bezier triples.
    const FixedPoint corner[] = {{Pt(100), Pt(100)}, {Pt(100), Pt(200)}, {Pt(200), Pt(200)}, {Pt(200), Pt(100)}};
    std::vector<FixedPoint> stored;
    for (int i = 0; i <= 4; i++) {
        const FixedPoint c = corner[i % 4];
        stored.insert(stored.end(), {c, c, c});
    }
    ASSERT_EQ(PathAddSubPathWithPoints(path, stored.data(), std::int16_t(stored.size()), std::int16_t(stored.size()), 0,
                                       kSubPathBezier),
              0);
    PathData(path)->flags |= kPathClosed;
    UpdatePathBounds(path);
    SetItemPath(item, path);
    RelinkItemAfter(item, GetSpreadByIndex(1));
    auto* box = AsPictureBox(item);
    SetPictureField(box, picture_fields::kScaleH, kFixedOne);
    SetPictureField(box, picture_fields::kScaleV, kFixedOne);
    InvalidateItemCaches(item, 0x8080);
    auto origin = [&] { return TransformPoint(0, 0, GetPictureTransform(item)); };
    const FixedPoint before = origin();
    ItemRecord* scratch = Track(item);
    // The top-left corner pulled 30 points left: the box's rectangle moves.
    Handle edited = scratch->geometry.path;
    PathSetPoint(edited, 0, 0, Pt(100), Pt(70));
    if (PathData(edited)->flags & kPathClosed) PathSetPoint(edited, 0, 4, Pt(100), Pt(70));
    UpdatePathBounds(edited);
    HandleHitRecord hit{};
    InitTrackRecord(&hit);
    hit.item = RefOf(item);
    hit.path = item->geometry.path;
    hit.subPath = 0;
    hit.pointIndex = 0;
    hit.kind = kTrackHitOwnPath;
    CurrentTrackRecord() = hit;
    LiveReshapeStep(&hit, 0, 0, false, &first_);
    FixedRect shape{};
    GetModelItemShapeRect(item, &shape, false);
    ASSERT_EQ(shape.left, Pt(70));
    EXPECT_NEAR(FixedToDouble(origin().h), FixedToDouble(before.h), 0.01);
    EXPECT_NEAR(FixedToDouble(origin().v), FixedToDouble(before.v), 0.01);
    InitTrackRecord(&CurrentTrackRecord());
}

}  // namespace
