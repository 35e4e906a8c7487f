// New items from the tools: the scratch item filled from a tool's default,
// turned to the side of the press that the pasteboard leaves room on,
// attached in front of its spread (or in the box it was drawn in), and
// item records copied with the data they own.
#include <gtest/gtest.h>

#include <cstring>

#include "../model/model_fixture.h"
#include "editing/track_record.h"
#include "model/geometry_snapshot.h"
#include "model/group.h"
#include "model/item_caches.h"
#include "model/item_list.h"
#include "model/item_placement.h"
#include "model/master_links.h"
#include "model/selection.h"
#include "pictures/picture_box.h"
#include "platform/memory.h"
#include "platform/resource_manager.h"
#include "shell/new_items.h"
#include "shell/tools.h"
#include "system/module/module.h"
#include "tests/program_resources.h"

namespace {

class NewItemsTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        ASSERT_GE(NewDocument(false), 0);
        spread = GetSpreadByIndex(1);
        page = GetPageEntry(spread, 0)->rect;
    }
    void TearDown() override {
        DisposeItemCopy();
        ModelTest::TearDown();
    }
    // A scratch-style record of the tool's kind, made at the point.
    ItemRecord* NewAt(std::int16_t tool, FixedPoint at) {
        ItemRecord* item = AllocItemRecord(GetToolItemKind(tool), true);
        item->kind = GetToolItemKind(tool);
        InitNewItem(item, tool, spread, at.v, at.h);
        return item;
    }
    FixedRect Limit(ItemRecord* item) {
        PlacementCheck check;
        BeginPlacementCheck(item, kPlacementResize, &check, nullptr);
        const FixedRect limit = check.limitRect;
        EndPlacementCheck(&check);
        return limit;
    }
    static GroupRecord* NewGroupRecord() {
        ItemRecord* record = AllocItemRecord(kItemGroup, true);
        record->kind = kItemGroup;
        return AsGroup(record);
    }
    SpreadRecord* spread = nullptr;
    FixedRect page{};
};

TEST_F(NewItemsTest, ToolDefaultsGiveTheNewItemItsKindShapeAndFirstGeometry) {
    const FixedPoint at{page.top + Pt(100), page.left + Pt(100)};
    ItemRecord* line = NewAt(27, at);
    EXPECT_EQ(line->kind, kItemPlain);
    EXPECT_EQ(line->shape, kShapeLine);
    EXPECT_EQ(line->frameWidth, kFixedOne) << "the Line tool's default";
    EXPECT_EQ(line->geometry.ends[0].h, at.h);
    EXPECT_EQ(line->geometry.ends[1].h, at.h + kFixedOne) << "one point to the right";
    EXPECT_EQ(line->spread, RefOf(spread));
    FreeItemRecord(line);

    auto* box = AsTextBox(NewAt(4, at));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->columnCount, 1);
    EXPECT_NEAR(box->geometry.box.top, at.v, kFixedOne) << "held a point larger";
    EXPECT_NEAR(box->geometry.box.left, at.h, kFixedOne);
    EXPECT_GT(box->geometry.box.right, at.h) << "the box's minimum size";
    FreeItemRecord(box);

    ItemRecord* polygon = NewAt(36, at);
    EXPECT_EQ(polygon->shape, kShapePathBox);
    EXPECT_NE(polygon->itemFlags & kItemAsDrawn, 0) << "a path being drawn";
    ASSERT_NE(polygon->geometry.path, kNoHandle);
    DisposeItemPath(polygon);
    FreeItemRecord(polygon);

    ItemRecord* marquee = NewAt(kToolItem, at);
    EXPECT_EQ(marquee->kind, kItemGroup);
    FreeItemRecord(marquee);

    // A kind-0 record given the tool of its shape, a text-box tool, takes no
    // more of the text box's default than it holds.
    ItemRecord* plain = AllocItemRecord(kItemPlain, true);
    plain->kind = kItemPlain;
    InitItemFromToolDefaults(plain, 0, 0, GetToolForItemShape(kItemPlain, kShapePathBoxHidden));
    EXPECT_EQ(plain->kind, kItemPlain);
    FreeItemRecord(plain);
}

TEST_F(NewItemsTest, AtThePasteboardEdgesTheNewItemTurnsToWhereThereIsRoom) {
    ItemRecord* probe = NewAt(4, {page.top, page.left});
    const FixedRect limit = Limit(probe);
    FreeItemRecord(probe);
    const Fixed inside = Pt(100);
    struct Case {
        std::int16_t tool;
        FixedPoint at;
        std::int16_t handle;
        const char* where;
    };
    const Case cases[] = {
        {4, {page.top + inside, page.left + inside}, 8, "room everywhere: down-right"},
        {4, {limit.bottom, page.left + inside}, 3, "at the bottom: up-right"},
        {4, {limit.bottom, limit.right}, 1, "in the bottom right corner: up-left"},
        {4, {page.top + inside, limit.right}, 1, "at the right: up-left"},
        {4, {limit.top, limit.right}, 6, "in the top right corner: down-left"},
        {21, {limit.bottom, limit.right}, 1, "a picture box the same"},
    };
    for (const Case& c : cases) {
        ItemRecord* item = NewAt(c.tool, c.at);
        EXPECT_EQ(FindNewItemPlacement(item, c.at, nullptr), c.handle) << c.where;
        FreeItemRecord(item);
    }
    // A line's far end: right, else down, else left, else up.
    struct LineCase {
        FixedPoint at;
        FixedPoint end;
        const char* where;
    };
    const Fixed one = kFixedOne;
    const LineCase lines[] = {
        {{page.top + inside, page.left + inside}, {page.top + inside, page.left + inside + one}, "right"},
        {{page.top + inside, limit.right}, {page.top + inside + one, limit.right}, "down"},
        {{limit.bottom, limit.right}, {limit.bottom, limit.right - one}, "left"},
    };
    for (const LineCase& c : lines) {
        ItemRecord* line = NewAt(27, c.at);
        EXPECT_EQ(FindNewItemPlacement(line, c.at, nullptr), 2) << c.where;
        EXPECT_EQ(line->geometry.ends[1].v, c.end.v) << c.where;
        EXPECT_EQ(line->geometry.ends[1].h, c.end.h) << c.where;
        FreeItemRecord(line);
    }
}

TEST_F(NewItemsTest, ANewItemGoesInFrontAndWithAutoConstrainIntoItsBox) {
    ItemRecord* back = AddBox(spread, kItemPlain, {page.top, page.left, page.top + Pt(300), page.left + Pt(300)});
    ItemRecord* first = NewAt(21, {page.top + Pt(10), page.left + Pt(10)});
    ASSERT_TRUE(AddNewItemToDocument(first, nullptr));
    ItemRecord* made = CurrentItem;
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(GetNextItem(spread, false), made) << "frontmost";
    EXPECT_EQ(GetNextItem(made, false), back);
    EXPECT_EQ(made->flags & kItemFlagUnlinked, 0) << "in the stacking order";
    EXPECT_EQ(made->itemNumber, CurrentDocument->settings.itemCounter);
    EXPECT_EQ(GetPictureField(AsPictureBox(made), picture_fields::kScaleH), kFixedOne);
    ExpectConsistent();

    // Auto-constrain on: the item drawn in a box joins its constraint group.
    auto* flags = reinterpret_cast<std::uint8_t*>(&CurrentDocument->settings) + 5;
    *flags |= 0x40;
    ItemRecord* inner = NewAt(4, {page.top + Pt(50), page.left + Pt(50)});
    ASSERT_TRUE(AddNewItemToDocument(inner, back));
    ItemRecord* constrained = GetNextItem(spread, false);
    ASSERT_NE(AsTextBox(constrained), nullptr);
    EXPECT_NE(AsTextBox(constrained)->content, kNoHandle) << "a story of its own";
    EXPECT_EQ(GetConstrainingBox(constrained), back);
    *flags &= static_cast<std::uint8_t>(~0x40);
    ExpectConsistent();

    // Drawn in master view past the page's left edge: marked as reaching it.
    CurrentDocument->masterView = 1;
    ItemRecord* master = NewAt(21, {page.top + Pt(100), page.left + Pt(20)});
    master->geometry.box = {page.top + Pt(100), page.left - Pt(10), page.top + Pt(200), page.left + Pt(100)};
    ASSERT_TRUE(AddNewItemToDocument(master, nullptr));
    ASSERT_TRUE(ItemReachesLeftOfPage(CurrentItem, 0));
    EXPECT_NE(CurrentItem->flags & kItemFlagMasterLeftEdge, 0);
    CurrentDocument->masterView = 0;
}

// A new picture box starts from the empty picture's values whatever the
// tool's default holds: Black at full shade, no colour class, flag bit 0
// (its print proxies at 400 dpi) and the 7-bit value 127. The default's
// other flags stay.
TEST_F(NewItemsTest, ANewPictureBoxStartsWithTheEmptyPicturesValues) {
    ItemRecord* scratch = NewAt(21, {page.top + Pt(10), page.left + Pt(10)});
    auto* drawn = AsPictureBox(scratch);
    ASSERT_NE(drawn, nullptr);
    drawn->pictureFlags = kPictureColorizeGrey;
    drawn->pictureContentType = 2;
    SetPictureColor(drawn, 5);
    SetPictureField(drawn, picture_fields::kShade, kFixedOne / 2);
    ASSERT_TRUE(AddNewItemToDocument(scratch, nullptr));
    PictureBoxRecord* made = AsPictureBox(CurrentItem);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(+made->pictureFlags, 0x00FF | kPictureColorizeGrey);
    EXPECT_EQ(+made->pictureContentType, 0);
    EXPECT_EQ(GetPictureColor(made), 1);
    EXPECT_EQ(GetPictureField(made, picture_fields::kShade), kFixedOne);
}

TEST_F(NewItemsTest, ACopiedGroupHasMembersOfItsOwnAndAPartialCopySharesNone) {
    ItemRecord* a = AddBox(spread, kItemPlain, {Pt(10), Pt(10), Pt(20), Pt(20)});
    ItemRecord* b = AddBox(spread, kItemPictureBox, {Pt(30), Pt(10), Pt(40), Pt(20)});
    ItemRecord* c = AddPathBox(spread, {Pt(50), Pt(10), Pt(60), Pt(20)});
    GroupRecord* group = MakePermanentGroup(spread, {a, b, c});
    const std::int32_t items = CountLiveItems();
    const std::int32_t handles = CountLiveHandles();

    auto* copy = NewGroupRecord();
    ASSERT_EQ(CopyItemRecord(group, copy), copy);
    ASSERT_NE(copy->content, group->content) << "a member table of its own";
    ASSERT_EQ(copy->memberCount, 3);
    for (std::int16_t i = 0; i < 3; i++) {
        ItemRecord* member = GetGroupMember(copy, i);
        ASSERT_NE(member, nullptr);
        EXPECT_NE(member, GetGroupMember(group, i));
        EXPECT_EQ(member->group, RefOf(copy));
        EXPECT_EQ(member->kind, GetGroupMember(group, i)->kind);
    }
    EXPECT_NE(GetGroupMember(copy, 2)->geometry.path, c->geometry.path) << "the path is copied";
    EXPECT_EQ(CountLiveItems(), items + 4);
    DisposeItemCopy(copy);
    FreeItemRecord(copy);
    EXPECT_EQ(CountLiveItems(), items);
    EXPECT_EQ(CountLiveHandles(), handles);

    // Memory runs out after the member table: the members not copied are
    // left out, and disposing the copy leaves the source's alone.
    for (std::int64_t allowed = 1; allowed < 12; allowed++) {
        copy = NewGroupRecord();
        FailAllocationsAfter(allowed);
        CopyItemRecord(group, copy);
        StopFailingAllocations();
        for (std::int16_t i = 0; copy->content != group->content && copy->content != kNoHandle && i < 3; i++) {
            ItemRecord* member = GetGroupMember(copy, i);
            if (member) {
                EXPECT_EQ(member->group, RefOf(copy)) << "after " << allowed;
            }
        }
        if (copy->content == group->content) copy->content = kNoHandle;  // the table itself was not copied
        DisposeItemCopy(copy);
        FreeItemRecord(copy);
        EXPECT_EQ(CountLiveItems(), items) << "after " << allowed;
        for (std::int16_t i = 0; i < 3; i++) EXPECT_TRUE(IsItemRecordInUse(GetGroupMember(group, i))) << allowed;
    }
    ExpectConsistent();
}

}  // namespace
