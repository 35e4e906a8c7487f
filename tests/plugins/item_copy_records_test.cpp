// Item copy records: made from live items and default items, turned into
// new items and into the items they replace, with refusals that leave the
// document as it was.
#include <gtest/gtest.h>

#include <cstring>

#include "../model/model_fixture.h"
#include "files/host_function_tables.h"
#include "geometry/paths/path_record.h"
#include "model/item_list.h"
#include "model/item_operations.h"
#include "model/picture_fields.h"
#include "model/selection.h"
#include "model/view_state.h"
#include "plugins/item_copy_records.h"
#include "plugins/item_entries.h"
#include "plugins/program_host_functions.h"
#include "vennar_published_records.h"

namespace {

template <typename F>
F Entry(std::uint32_t number) {
    HostFunctionAddress word = number;
    EXPECT_EQ(ResolveHostFunctions(0, &word, 1), 0) << number;
    return reinterpret_cast<F>(word);
}

template <typename T>
T At(const void* base, int offset) {
    T value;
    std::memcpy(&value, static_cast<const std::uint8_t*>(base) + offset, sizeof value);
    return value;
}

std::int32_t CountSpreadItems(SpreadRecord* spread) {
    std::int32_t count = 0;
    for (ItemRecord* item = ItemAt(spread->next); item; item = ItemAt(item->next)) count++;
    return count;
}

class ItemCopyRecords : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        InstallProgramHostFunctions();
        ASSERT_GE(NewDocument(false), 0);
        spread = GetSpreadByIndex(1);
    }
    SpreadRecord* spread = nullptr;
};

TEST_F(ItemCopyRecords, ABoxCopiesInsetAndComesBackAsANewItem) {
    ItemRecord* box = AddBox(spread, kItemPlain, {Pt(100), Pt(100), Pt(200), Pt(300)});
    box->angle = Pt(15);
    std::uint8_t* copy = Entry<decltype(&MakeItemCopy)>(2491)(nullptr, box, 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(GetPointerSize(copy), 300);
    std::uint32_t version = 0;
    std::memcpy(&version, copy, 4);
    EXPECT_EQ(version, 40u);
    FixedRect rect;
    std::memcpy(&rect, copy + 116, sizeof rect);
    EXPECT_EQ(rect.top, Pt(100));
    EXPECT_EQ(rect.left, Pt(100));
    EXPECT_EQ(rect.bottom, Pt(198));
    EXPECT_EQ(rect.right, Pt(298));

    const std::int32_t before = CountSpreadItems(spread);
    ItemRecord* made = Entry<decltype(&CreateItemFromCopy)>(221)(copy, 0, spread, 1);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, box);
    EXPECT_EQ(CountSpreadItems(spread), before + 1);
    EXPECT_EQ(made->geometry.box.bottom, Pt(200));
    EXPECT_EQ(made->geometry.box.right, Pt(300));
    EXPECT_EQ(made->angle, Pt(15));
    EXPECT_NE(made->itemNumber, box->itemNumber) << "the new item has an id of its own";
    EXPECT_EQ(CurrentItem, made);
    Entry<decltype(&DisposeItemCopyRecord)>(2489)(copy, 1);
    ExpectConsistent();
}

TEST_F(ItemCopyRecords, EachKindThatStandsAloneIsMadeWhole) {
    struct Case {
        std::uint8_t kind;
        std::uint8_t shape;
    } cases[] = {{kItemTextBox, kShapeRectangle}, {kItemPictureBox, kShapeOval}, {kItemModule, kShapeRectangle},
                 {kItemPlain, kShapeBevelledRect}};
    for (const Case& c : cases) {
        ItemRecord* source = AddBox(spread, c.kind, {Pt(100), Pt(100), Pt(200), Pt(300)});
        source->shape = c.shape;
        std::uint8_t* copy = MakeItemCopy(nullptr, source, 0);
        ItemRecord* made = CreateItemFromCopy(copy, 0, spread, 0);
        ASSERT_NE(made, nullptr) << int(c.kind);
        EXPECT_EQ(made->kind, c.kind);
        EXPECT_EQ(made->shape, c.shape);
        EXPECT_NE(made->content, source->content == kNoHandle ? 1u : source->content) << "no content is shared";
        if (TextBoxRecord* text = AsTextBox(made)) {
            EXPECT_NE(text->content, kNoHandle) << "a text box gets a story of its own";
            EXPECT_EQ(text->nextBox, kNoItem);
            EXPECT_EQ(text->lineTable, kNoHandle);
        }
        DisposeItemCopyRecord(copy, 1);
    }
    ExpectConsistent();
}

TEST_F(ItemCopyRecords, APictureCopyShowsItsScalesTimesTheResolutionFactors) {
    auto* box = static_cast<PictureBoxRecord*>(AddBox(spread, kItemPictureBox, {Pt(100), Pt(100), Pt(200), Pt(300)}));
    SetPictureField(box, picture_fields::kScaleH, kFixedOne / 2);
    SetPictureField(box, picture_fields::kResolutionH, 3 * kFixedOne);
    SetPictureField(box, picture_fields::kScaleV, 0x5555);
    SetPictureField(box, picture_fields::kResolutionV, 0x4AAB);  // not exact in 16.16
    std::uint8_t* copy = MakeItemCopy(nullptr, box, 0);
    auto* copied = reinterpret_cast<PictureBoxRecord*>(copy + 4);
    EXPECT_EQ(GetPictureField(copied, picture_fields::kScaleH), 3 * kFixedOne / 2);
    // Unchanged, the scales come back exactly; changed, divided again.
    ASSERT_EQ(ReplaceItemFromCopy(copy, box, 0, 0), 0);
    EXPECT_EQ(GetPictureField(box, picture_fields::kScaleV), 0x5555);
    SetPictureField(copied, picture_fields::kScaleH, 3 * kFixedOne);
    ASSERT_EQ(ReplaceItemFromCopy(copy, box, 0, 0), 0);
    EXPECT_EQ(GetPictureField(box, picture_fields::kScaleH), kFixedOne);
    DisposeItemCopyRecord(copy, 1);
}

TEST_F(ItemCopyRecords, LineEndsMoveOnePointInTheCopyAndBack) {
    ItemRecord* line = AddBox(spread, kItemPlain, {});
    line->shape = kShapeLine;
    line->geometry.ends[0] = {Pt(101), Pt(101)};
    line->geometry.ends[1] = {Pt(101), Pt(201)};
    std::uint8_t* copy = MakeItemCopy(nullptr, line, 0);
    ASSERT_NE(copy, nullptr);
    FixedPoint ends[2];
    std::memcpy(ends, copy + 116, sizeof ends);
    EXPECT_EQ(ends[0].v, Pt(100));
    EXPECT_EQ(ends[1].h, Pt(200));
    ends[1].h = Pt(250);
    std::memcpy(copy + 116, ends, sizeof ends);
    ASSERT_EQ(ReplaceItemFromCopy(copy, line, 0, 0), 0);
    EXPECT_EQ(line->geometry.ends[0].v, Pt(101));
    EXPECT_EQ(line->geometry.ends[1].h, Pt(251));
    DisposeItemCopyRecord(copy, 1);
}

TEST_F(ItemCopyRecords, AReplacedItemTakesTheCopyButKeepsItsPlace) {
    ItemRecord* under = AddBox(spread, kItemPlain, {Pt(50), Pt(50), Pt(80), Pt(80)});
    ItemRecord* box = AddBox(spread, kItemPlain, {Pt(100), Pt(100), Pt(200), Pt(300)});
    const ItemRef next = box->next;
    const std::uint32_t id = box->itemNumber;
    std::uint8_t* copy = MakeItemCopy(nullptr, box, 0);
    CopiedItem(copy)->angle = Pt(30);
    CopiedItem(copy)->next = RefOf(under);  // links in the copy are not taken
    CopiedItem(copy)->flags |= 0x0008;
    FixedRect rect{Pt(120), Pt(100), Pt(198), Pt(298)};
    std::memcpy(copy + 116, &rect, sizeof rect);
    ASSERT_EQ(Entry<decltype(&ReplaceItemFromCopy)>(2492)(copy, box, 0, 1), 0);
    EXPECT_EQ(box->angle, Pt(30));
    EXPECT_EQ(box->geometry.box.top, Pt(120));
    EXPECT_EQ(box->geometry.box.bottom, Pt(200));
    EXPECT_EQ(box->next, next);
    EXPECT_EQ(box->itemNumber, id);
    EXPECT_NE(box->flags & 0x0008, 0);
    DisposeItemCopyRecord(copy, 1);
    ExpectConsistent();
}

TEST_F(ItemCopyRecords, ATextBoxTakesItsSettingsButKeepsItsStoryAndChain) {
    TextBoxRecord* first = AddStoryBox(spread, {Pt(100), Pt(100), Pt(200), Pt(300)});
    TextBoxRecord* second = AsTextBox(AddBox(spread, kItemTextBox, {Pt(300), Pt(100), Pt(400), Pt(300)}));
    second->content = first->content;
    first->nextBox = RefOf(second);
    second->previousBox = RefOf(first);
    std::uint8_t* copy = MakeItemCopy(nullptr, first, 0);
    auto* copied = reinterpret_cast<TextBoxRecord*>(copy + 4);
    copied->textInsets[1] = Pt(6);
    copied->columnCount = 2;
    copied->nextBox = kNoItem;  // a module cannot unlink the chain through a copy
    copied->anchoredCount = 9;
    const Handle story = first->content;
    ASSERT_EQ(ReplaceItemFromCopy(copy, first, 0, 0), 0);
    EXPECT_EQ(first->textInsets[1], Pt(6));
    EXPECT_EQ(first->columnCount, 2);
    EXPECT_EQ(first->content, story);
    EXPECT_EQ(first->nextBox, RefOf(second));
    EXPECT_EQ(first->anchoredCount, 0);
    EXPECT_NE(first->recomposeState, 0) << "marked for recomposition";
    DisposeItemCopyRecord(copy, 1);
    ExpectConsistent();
}

TEST_F(ItemCopyRecords, RefusedReplacementsLeaveTheItemAsItWas) {
    TextBoxRecord* text = AsTextBox(AddBox(spread, kItemTextBox, {Pt(100), Pt(100), Pt(200), Pt(300)}));
    ItemRecord* picture = AddBox(spread, kItemPictureBox, {Pt(300), Pt(100), Pt(400), Pt(300)});
    ItemRecord* pathBox = AddPathBox(spread, {Pt(10), Pt(10), Pt(40), Pt(40)});
    std::uint8_t* pictureCopy = MakeItemCopy(nullptr, picture, 0);
    std::uint8_t* pathCopy = MakeItemCopy(nullptr, pathBox, 0);
    std::uint8_t* farCopy = MakeItemCopy(nullptr, text, 0);
    ASSERT_TRUE(pictureCopy && pathCopy && farCopy);
    // A path copy without its path.
    Handle path = kNoHandle;
    std::memcpy(&path, pathCopy + 116, sizeof path);
    FreeHandle(path);
    path = kNoHandle;
    std::memcpy(pathCopy + 116, &path, sizeof path);
    // A text box moved far off the pasteboard.
    const FixedRect far{Pt(30000), Pt(30000), Pt(30100), Pt(30100)};
    std::memcpy(farCopy + 116, &far, sizeof far);

    std::uint8_t before[sizeof(TextBoxRecord)];
    std::memcpy(before, text, sizeof before);
    EXPECT_EQ(ReplaceItemFromCopy(pictureCopy, text, 0, 0), kCopyRefused) << "a picture box copy on a text box";
    EXPECT_EQ(ReplaceItemFromCopy(pathCopy, pathBox, 0, 0), kCopyRefused) << "a path shape without a path";
    EXPECT_GT(ReplaceItemFromCopy(farCopy, text, 0, 0), 0) << "the placement message";
    // Every field but the caches (160 to 295), which the placement check may fill.
    for (std::size_t at = 0; at < sizeof before; at++)
        if ((at < 160 || at >= 296) && before[at] != reinterpret_cast<std::uint8_t*>(text)[at]) ADD_FAILURE() << "byte " << at;
    EXPECT_NE(GetItemPath(pathBox), kNoHandle);

    // Pointers that name no item or no spread.
    ItemRecord notAnItem{};
    EXPECT_EQ(ReplaceItemFromCopy(farCopy, &notAnItem, 0, 0), kCopyRefused);
    EXPECT_EQ(MakeItemCopy(nullptr, &notAnItem, 0), nullptr);
    EXPECT_EQ(CreateItemFromCopy(pictureCopy, 0, reinterpret_cast<SpreadRecord*>(picture), 0), nullptr);

    const std::int32_t items = CountSpreadItems(spread);
    EXPECT_EQ(CreateItemFromCopy(pathCopy, 0, spread, 0), nullptr);
    EXPECT_EQ(CreateItemFromCopy(farCopy, 0, spread, 0), nullptr);
    EXPECT_EQ(CountSpreadItems(spread), items);
    for (std::uint8_t* copy : {pictureCopy, pathCopy, farCopy}) DisposeItemCopyRecord(copy, 1);
    ExpectConsistent();
}

TEST_F(ItemCopyRecords, APathCopyOwnsItsPath) {
    ItemRecord* pathBox = AddPathBox(spread, {Pt(10), Pt(10), Pt(40), Pt(40)});
    const std::int32_t handles = CountLiveHandles();
    std::uint8_t* copy = MakeItemCopy(nullptr, pathBox, 0);
    Handle path = kNoHandle;
    std::memcpy(&path, copy + 116, sizeof path);
    EXPECT_NE(path, GetItemPath(pathBox));
    ItemRecord* made = CreateItemFromCopy(copy, 0, spread, 0);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(GetItemPath(made), path);
    EXPECT_TRUE(PathsHaveEqualPoints(GetItemPath(made), GetItemPath(pathBox)));
    DisposeItemCopyRecord(copy, 1);
    DisposeItem(made, false);
    EXPECT_EQ(CountLiveHandles(), handles);
}

TEST_F(ItemCopyRecords, DefaultCopiesByKindAndModuleType) {
    struct Case {
        std::uint32_t kind;
        std::uint32_t shape;
        std::int32_t size;
        std::uint8_t copiedKind;
    } cases[] = {
        {kItemPlain, kShapeOval, 300, kItemPlain},
        {kItemTextBox, kShapeRectangle, 412, kItemTextBox},
        {kItemPictureBox, kShapeRectangle, 456, kItemPictureBox},
        {0x00010003, kShapeRectangle, 312, kItemModule},
    };
    for (const Case& c : cases) {
        std::uint8_t* copy = Entry<decltype(&NewItemCopy)>(2490)(c.kind, c.shape, 0);
        ASSERT_NE(copy, nullptr) << c.kind;
        EXPECT_EQ(GetPointerSize(copy), c.size);
        EXPECT_EQ(CopiedItem(copy)->kind, c.copiedKind);
        EXPECT_EQ(CopiedItem(copy)->shape, c.shape);
        DisposeItemCopyRecord(copy, 1);
    }
    std::uint8_t* module = NewItemCopy(0x00010003, kShapeRectangle, 0);
    std::uint32_t type = 0;
    std::memcpy(&type, module + 300, 4);
    EXPECT_EQ(type, 0x00010003u);
    DisposeItemCopyRecord(module, 1);
    EXPECT_EQ(NewItemCopy(kItemSpread, kShapeRectangle, 0), nullptr);
    EXPECT_EQ(NewItemCopy(7, kShapeRectangle, 0), nullptr);
}

TEST_F(ItemCopyRecords, PlacementIsTestedAgainstTheReferenceItem) {
    ItemRecord* box = AddBox(spread, kItemPlain, {Pt(100), Pt(100), Pt(200), Pt(300)});
    auto test = Entry<decltype(&TestItemPlacement)>(230);
    EXPECT_EQ(test(nullptr, box, 0), 0u);
    box->geometry.box = {Pt(30000), Pt(30000), Pt(30100), Pt(30100)};
    EXPECT_EQ(test(nullptr, box, 0), 1u) << "off the pasteboard, with a message";
}

TEST_F(ItemCopyRecords, AReplacementTakesWhatItsRecordLacksFromTheLiveItem) {
    ItemRecord* box = AddBox(spread, kItemPlain, {Pt(100), Pt(100), Pt(200), Pt(300)});
    box->runaroundType = 1;       // the record says this
    box->runaroundBytes[0] = 1;   // inner edges: the record lacks it
    box->runaroundWord2 = Pt(7);  // smoothness: likewise
    box->flags |= 0x0004;
    std::uint8_t copy[kLargestItemCopySize] = {};
    FillCopyFromItem(copy, kItemPlain, box);
    EXPECT_EQ(CopiedItem(copy)->itemNumber, box->itemNumber);
    EXPECT_EQ(CopiedItem(copy)->runaroundType, 0);
    EXPECT_EQ(CopiedItem(copy)->runaroundBytes[0], 1);
    EXPECT_EQ(CopiedItem(copy)->runaroundWord2, Pt(7));
    EXPECT_EQ(CopiedItem(copy)->flags & 0x0004, 0x0004);
    // A kind other than the item's takes only the common fields.
    TextBoxRecord* text = AsTextBox(AddBox(spread, kItemTextBox, {Pt(300), Pt(100), Pt(400), Pt(300)}));
    text->textInsets[0] = Pt(3);
    std::uint8_t other[kLargestItemCopySize] = {};
    FillCopyFromItem(other, kItemPictureBox, text);
    EXPECT_EQ(CopiedItem(other)->itemNumber, text->itemNumber);
    EXPECT_EQ(At<std::uint32_t>(other, 368), 0u);
}

}  // namespace

// The live item's shape replaces the copy's: the geometry bytes the copy
// held are freed only when they were a path of its own, whatever they name.
TEST_F(ItemCopyRecords, TakingTheLiveShapeFreesOnlyTheCopysOwnPath) {
    const FixedRect rect{Pt(10), Pt(10), Pt(40), Pt(60)};
    Handle victim = AllocateHandleClear(32);
    struct Case {
        const char* name;
        std::uint8_t kind, copyShape, liveShape;
        std::int32_t fillKind;
    } cases[] = {
        {"rectangle text box onto a path text box", kItemTextBox, kShapeRectangle, kShapePathBox, kItemTextBox},
        {"straight line onto a path line", kItemPlain, kShapeLine, kShapePathLine, -1},
        {"path text box onto an oval text box", kItemTextBox, kShapePathBox, kShapeOval, kItemTextBox},
        {"path line onto a straight line", kItemPlain, kShapePathLine, kShapeLine, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ItemRecord* live = AddBox(spread, c.kind, rect);
        live->shape = c.liveShape;
        if (ShapeInMask(c.liveShape, kOwnPathShapeMask)) live->geometry.path = NewRectPath(rect);
        const std::int32_t handles = CountLiveHandles();
        std::uint8_t copy[kLargestItemCopySize] = {};
        copy[46] = c.kind;
        copy[47] = c.copyShape;
        const bool copyPath = ShapeInMask(c.copyShape, kOwnPathShapeMask);
        const Handle held = copyPath ? NewRectPath({Pt(0), Pt(0), Pt(20), Pt(30)}) : victim;
        std::memcpy(copy + 116, &held, sizeof held);
        FillCopyFromItem(copy, c.fillKind, live);
        EXPECT_EQ(copy[47], c.liveShape);
        EXPECT_EQ(GetHandleSize(victim), 32);
        const Handle now = At<Handle>(copy, 116);
        if (ShapeInMask(c.liveShape, kOwnPathShapeMask)) {
            ASSERT_NE(now, held);
            EXPECT_TRUE(PathsHaveEqualPoints(now, GetItemPath(live)));
        } else {
            // The figure's bounds stand in its place.
            EXPECT_EQ(At<Fixed>(copy, 124), Pt(20));
            EXPECT_EQ(At<Fixed>(copy, 128), Pt(30));
        }
        DisposeItemCopyRecord(copy, 0);
        EXPECT_EQ(CountLiveHandles(), handles);
    }
    FreeHandle(victim);
}

// Given no page and no spread, the new item goes on the page in view, not
// on the spread of whatever item is current.
TEST_F(ItemCopyRecords, NoPageMeansTheCurrentPage) {
    SpreadRecord* second = AppendDocumentSpread();
    ASSERT_NE(second, nullptr);
    ItemRecord* box = AddBox(second, kItemPlain, {Pt(100), Pt(100), Pt(200), Pt(300)});
    SetCurrentItem(box);
    ASSERT_EQ(GetCurrentPageIndex(), 1);
    std::uint8_t* copy = MakeItemCopy(nullptr, box, 0);
    ItemRecord* made = CreateItemFromCopy(copy, 0, nullptr, 0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->spread, RefOf(spread));
    DisposeItemCopyRecord(copy, 1);
    ExpectConsistent();
}
