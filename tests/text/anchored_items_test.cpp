// Anchored items follow their anchors through a chain: on to the next box,
// hidden while their anchor is in overflow text, shown again when it is
// composed once more; and the lists a reflow keeps of them.
#include <algorithm>

#include "composition_fixture.h"

#include "geometry/paths/path_record.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_invalidation.h"
#include "model/item_list.h"
#include "model/item_painting.h"
#include "model/master_links.h"
#include "model/page_operations.h"
#include "text/anchored_items.h"
#include "text/anchored_runarounds.h"
#include "text/special_text.h"
#include "text/text_chain.h"

namespace {

class AnchoredItemsTest : public CompositionTest {
protected:
    // An anchored text box with a story of its own, standing before the box.
    ItemRecord* AddAnchoredStoryBox(TextBoxRecord* box, std::uint16_t id, std::int32_t length) {
        ItemRecord* item = AddAnchored(box, id);
        ItemRecord* text = AllocItemRecord(kItemTextBox, true);
        std::memcpy(static_cast<void*>(text), item, sizeof(ItemRecord));
        text->kind = kItemTextBox;
        AsTextBox(text)->content = MakeStory(std::string(static_cast<std::size_t>(length), 'x'));
        Forget(AsTextBox(text)->content);  // the document disposes it with the box
        ItemRecord* before = ItemAt(box->spread);
        while (ItemAt(before->next) != item) before = ItemAt(before->next);
        before->next = RefOf(text);
        FreeItemRecord(item);
        return text;
    }
    // The items between `from` (excluded) and the box, in stacking order.
    static std::vector<ItemRecord*> Between(ItemRecord* from, ItemRecord* to) {
        std::vector<ItemRecord*> items;
        for (ItemRecord* at = ItemAt(from->next); at && at != to; at = ItemAt(at->next)) items.push_back(at);
        return items;
    }
    // A story of two one-word lines, then an anchor and a third word; the
    // anchored item starts out in the first box.
    ItemRecord* AnchorAfterTwoLines(TextBoxRecord* box) {
        std::uint16_t id = 0;
        EXPECT_EQ(InsertAnchorGroup(box->content, 12, &id), 0);
        return AddAnchored(box, id);
    }
};

TEST_F(AnchoredItemsTest, AnItemFollowsItsAnchorToTheNextBoxAndHidesInOverflow) {
    std::vector<TextBoxRecord*> boxes = Chain(2, 60, 24, "aaaaa bbbbb ccccc");
    ItemRecord* item = AnchorAfterTwoLines(boxes[0]);
    ReflowChangedText(0);
    EXPECT_EQ(boxes[0]->anchoredCount, 0);
    EXPECT_EQ(boxes[1]->anchoredCount, 1);
    EXPECT_EQ(GetPreviousItem(boxes[1], false), item) << "directly before the box that shows its anchor";
    EXPECT_FALSE(item->itemFlags & kAnchorHidden);

    TextBoxRecord* alone = Box(60, 24, "aaaaa bbbbb ccccc");
    ItemRecord* lost = AnchorAfterTwoLines(alone);
    ReflowChangedText(0);
    EXPECT_EQ(Lines(alone).back().kind, kLineOverflow);
    EXPECT_TRUE(lost->itemFlags & kAnchorHidden) << "its anchor is in overflow text";
    EXPECT_EQ(alone->anchoredCount, 1);

    // Composed once more (the composer places it), it shows again.
    ResetMovedAnchorList();
    const Fixed bottom = PlaceAnchoredItem(alone, lost, lost->geometry.box.left, lost->geometry.box.top + Pt(10));
    EXPECT_FALSE(lost->itemFlags & kAnchorHidden);
    EXPECT_GT(bottom, 0);
    EXPECT_EQ(CountMovedAnchors(), 1);
    ProcessMovedAnchorList(true);
    DisposeMovedAnchorList();
}

TEST_F(AnchoredItemsTest, TheCurrentPageFollowsTheCurrentItemToTheNextBoxsSpread) {
    ASSERT_TRUE(InsertPages(1, 1, 0, nullptr));
    for (const bool isCurrent : {false, true}) {
        // The second box of the chain stands on the second spread.
        std::vector<TextBoxRecord*> boxes = Chain(2, 60, 24, "aaaaa bbbbb ccccc");
        RelinkItemAfter(boxes[1], GetSpreadByIndex(2));
        ASSERT_EQ(GetItemSpreadIndex(boxes[1]), 2);
        ItemRecord* item = AnchorAfterTwoLines(boxes[0]);
        CurrentDocument->currentSpread = 1;
        CurrentItem = isCurrent ? item : nullptr;
        ReflowChangedText(0);
        ASSERT_EQ(GetPreviousItem(boxes[1], false), item);
        EXPECT_EQ(CurrentDocument->currentSpread, isCurrent ? 2 : 1) << (isCurrent ? "the current item" : "another item");
    }
    CurrentItem = nullptr;
}

std::vector<ShortRect> gRepainted;

TEST_F(AnchoredItemsTest, DetachingAClippedPictureRepaintsWhereItStood) {
    CurrentDocument->settings.viewScale = kFixedOne;
    ScreenInvalidationHooks hooks;
    hooks.isSpreadInView = [](std::int16_t) { return true; };
    hooks.invalidateArea = [](std::int16_t, const ShortRect& area) { gRepainted.push_back(area); };
    SetScreenInvalidationHooks(hooks);
    for (const bool clipped : {false, true}) {
        SCOPED_TRACE(clipped ? "clipped picture" : "plain item");
        TextBoxRecord* box = Box(60, 100, "aaaaa bbbbb ccccc");
        std::uint16_t id = 0;
        ASSERT_EQ(InsertAnchorGroup(box->content, 6, &id), 0);
        ItemRecord* item = AddAnchored(box, id);
        if (clipped) {
            ItemRecord* picture = AllocItemRecord(kItemPictureBox, true);
            std::memcpy(static_cast<void*>(picture), item, sizeof(ItemRecord));
            picture->kind = kItemPictureBox;
            ItemRecord* before = ItemAt(box->spread);
            while (ItemAt(before->next) != item) before = ItemAt(before->next);
            before->next = RefOf(picture);
            FreeItemRecord(item);
            item = picture;
            AsPictureBox(item)->clippingType = 2;
            AsPictureBox(item)->clippingPath = NewRectPath(item->geometry.box);
        }
        ShortRect old{};
        GetItemScreenRect(item, &old, true, kBoundsWithTextOrClip);
        gRepainted.clear();
        DetachAnchoredItem(item);
        EXPECT_EQ(box->anchoredCount, 0);
        // The owner box is repainted in any case; the item's own area only
        // when it draws beyond its rectangle.
        const auto itsArea = std::count_if(gRepainted.begin(), gRepainted.end(), [&](const ShortRect& r) {
            return r.left == old.left && r.top == old.top && r.right == old.right && r.bottom == old.bottom;
        });
        EXPECT_EQ(itsArea, clipped ? 1 : 0);
    }
    SetScreenInvalidationHooks({});
}

TEST_F(AnchoredItemsTest, DetachingAllTakesTheItemsOfEveryBoxOfTheChain) {
    std::vector<TextBoxRecord*> boxes = Chain(2, 60, 24, "aaaaa bbbbb ccccc");
    ItemRecord* second = AnchorAfterTwoLines(boxes[0]);
    ReflowChangedText(0);
    std::uint16_t id = 0;
    ASSERT_EQ(InsertAnchorGroup(boxes[0]->content, 0, &id), 0);
    ItemRecord* first = AddAnchored(boxes[0], id);
    ASSERT_EQ(boxes[0]->anchoredCount, 1);
    ASSERT_EQ(boxes[1]->anchoredCount, 1);
    ASSERT_EQ(GetPreviousItem(boxes[0], false), first);
    ASSERT_EQ(GetPreviousItem(boxes[1], false), second);
    DetachAllAnchoredItems(boxes[1]);  // from the chain's last box
    EXPECT_EQ(boxes[0]->anchoredCount, 0);
    EXPECT_EQ(boxes[1]->anchoredCount, 0);
    for (TextBoxRecord* box : boxes) {
        ItemRecord* before = GetPreviousItem(box, false);
        EXPECT_TRUE(before == nullptr || before->anchorId == 0) << "no anchored item stands before a box";
    }
}

TEST_F(AnchoredItemsTest, PlacingAnItemRepaintsWhatShowsBeyondItsRectangleAndRefreshesItsTransformInATurnedBox) {
    CurrentDocument->settings.viewScale = kFixedOne;
    ScreenInvalidationHooks hooks;
    hooks.isSpreadInView = [](std::int16_t) { return true; };
    hooks.invalidateArea = [](std::int16_t, const ShortRect& area) { gRepainted.push_back(area); };
    SetScreenInvalidationHooks(hooks);
    // A clipped picture is repainted where it stood before it moves; a
    // plain item draws within its rectangle and is left to the redraw of
    // the lines.
    for (const bool clipped : {false, true}) {
        SCOPED_TRACE(clipped ? "clipped picture" : "plain item");
        TextBoxRecord* box = Box(60, 100, "aaaaa bbbbb ccccc");
        std::uint16_t id = 0;
        ASSERT_EQ(InsertAnchorGroup(box->content, 6, &id), 0);
        ItemRecord* item = AddAnchored(box, id);
        if (clipped) {
            ItemRecord* picture = AllocItemRecord(kItemPictureBox, true);
            std::memcpy(static_cast<void*>(picture), item, sizeof(ItemRecord));
            picture->kind = kItemPictureBox;
            ItemRecord* before = ItemAt(box->spread);
            while (ItemAt(before->next) != item) before = ItemAt(before->next);
            before->next = RefOf(picture);
            FreeItemRecord(item);
            item = picture;
            AsPictureBox(item)->clippingType = 2;
            AsPictureBox(item)->clippingPath = NewRectPath(item->geometry.box);
        }
        ShortRect old{};
        GetItemScreenRect(item, &old, true, kBoundsWithTextOrClip);
        gRepainted.clear();
        ResetMovedAnchorList();
        PlaceAnchoredItem(box, item, item->geometry.box.left + Pt(30), item->geometry.box.top + Pt(40));
        DisposeMovedAnchorList();
        if (clipped) {
            ASSERT_EQ(gRepainted.size(), 1u);
            EXPECT_EQ(gRepainted[0].top, old.top);
            EXPECT_EQ(gRepainted[0].left, old.left);
        } else {
            EXPECT_TRUE(gRepainted.empty());
        }
    }
    SetScreenInvalidationHooks({});
    // Left in place, an item keeps its cached transform in an upright box
    // and has it worked out again in a turned one.
    for (const Fixed angle : {Fixed{0}, Pt(30)}) {
        SCOPED_TRACE(angle ? "turned box" : "upright box");
        TextBoxRecord* box = Box(60, 100, "aaaaa bbbbb ccccc");
        std::uint16_t id = 0;
        ASSERT_EQ(InsertAnchorGroup(box->content, 6, &id), 0);
        ItemRecord* item = AddAnchored(box, id);
        box->angle = angle;
        InvalidateItemCaches(box, kChangeAll);
        GetItemTransform(item);
        ASSERT_TRUE(item->cacheFlags & kCacheTransform);
        EXPECT_EQ(PlaceAnchoredItem(box, item, item->geometry.box.left, item->geometry.box.top), 0);
        EXPECT_EQ((item->cacheFlags & kCacheTransform) == 0, angle != 0);
    }
}

TEST_F(AnchoredItemsTest, TheListsOfMovedItemsDoNotGrowWithoutMemory) {
    std::vector<ItemRecord*> items;
    for (int i = 0; i < 40; ++i) items.push_back(AllocItemRecord(kItemPlain, true));
    ResetMovedAnchorList();
    ASSERT_TRUE(NoteAnchoredItemMoved(items[0], false));
    ASSERT_TRUE(NoteAnchoredItemMoved(items[0], true)) << "an item is listed once";
    EXPECT_EQ(CountMovedAnchors(), 1);
    EXPECT_EQ(GetMovedAnchors()[0].oldLeft, kOwnerChanged);
    // Until the list needs a larger block, then without memory.
    FailAllocationsAfter(0);
    std::size_t noted = 1;
    while (noted < items.size() && NoteAnchoredItemMoved(items[noted], false)) ++noted;
    StopFailingAllocations();
    ASSERT_LT(noted, items.size()) << "the list came to a size it could not grow to";
    EXPECT_EQ(CountMovedAnchors(), static_cast<std::int32_t>(noted));
    for (std::size_t k = 0; k < noted; ++k) EXPECT_EQ(GetMovedAnchors()[k].item, items[k]);
    DisposeMovedAnchorList();

    Handle list = kNoHandle;
    FailAllocationsAfter(1);  // the list's master record
    std::size_t appended = 0;
    while (appended < items.size() && AppendItemToList(&list, items[appended])) ++appended;
    StopFailingAllocations();
    ASSERT_LT(appended, items.size());
    EXPECT_EQ(GetHandleSize(list), static_cast<std::int32_t>(appended * sizeof(ItemRecord*)));
    for (std::size_t k = 0; k < appended; ++k) EXPECT_EQ(DerefHandleAs<ItemRecord*>(list)[k], items[k]);
    FreeHandle(list);
    for (ItemRecord* item : items) FreeItemRecord(item);
}

TEST_F(AnchoredItemsTest, PastingIntoTextRefusesWhatCannotBeAnchored) {
    TextBoxRecord* box = Box(60, 24, "aaaaa");
    TextBoxRecord* holder = Box(60, 24, "bbbbb");
    ItemRecord* plain = AllocItemRecord(kItemPlain, true);
    plain->kind = kItemPlain;
    EXPECT_EQ(CheckAnchoredPaste(plain, box, false), 0);
    EXPECT_EQ(CheckAnchoredPaste(plain, box, true), kMessageAutomaticMasterBox);
    EXPECT_EQ(CheckAnchoredPaste(nullptr, box, false), kMessageCannotAnchor);
    plain->group = RefOf(box);
    EXPECT_EQ(CheckAnchoredPaste(plain, box, false), kMessageCannotAnchor) << "a member of a group";
    plain->group = kNoItem;
    std::uint16_t id = 0;
    ASSERT_EQ(InsertAnchorGroup(holder->content, 0, &id), 0);
    AddAnchored(holder, id);
    EXPECT_EQ(CheckAnchoredPaste(holder, box, false), kMessageNestedAnchor) << "a text box holding anchored items";
    box->anchorId = 3;
    EXPECT_EQ(CheckAnchoredPaste(plain, box, false), kMessageNestedAnchor) << "into an anchored box";
    box->anchorId = 0;
    FreeItemRecord(plain);
}

TEST_F(AnchoredItemsTest, AnItemIsFoundInAnyBoxOfTheChainAndFollowsItsAnchorBack) {
    std::vector<TextBoxRecord*> boxes = Chain(3, 60, 24, "aaaaa bbbbb ccccc ddddd eeeee fffff");
    const Handle story = boxes[0]->content;
    std::uint16_t id = 0;
    ASSERT_EQ(InsertAnchorGroup(story, 0, &id), 0);
    // Its anchor is in the first box's text, it still stands with the last box.
    ItemRecord* item = AddAnchored(boxes[2], id);
    EXPECT_EQ(GetFirstAnchoredItem(boxes[2]), item);
    EXPECT_EQ(GetFirstAnchoredItem(boxes[0]), nullptr);
    EXPECT_EQ(GetFirstAnchoredItem(item), nullptr) << "not a text box";
    for (TextBoxRecord* from : boxes) {
        EXPECT_EQ(FindAnchoredItemAt(story, 0, from), item);
        EXPECT_EQ(FindAnchoredItemAt(kNoHandle, id, from), item) << "without a story the offset is the id";
        EXPECT_EQ(FindAnchoredItemAt(kNoHandle, id + 1, from), nullptr);
    }
    // The composer of the first box finds it there and places it: it comes
    // back to the first box, shown.
    item->itemFlags |= kAnchorHidden;
    ResetMovedAnchorList();
    ItemRecord* found = FindAnchoredItemAt(story, 0, boxes[0]);
    ASSERT_EQ(found, item);
    EXPECT_GT(PlaceAnchoredItem(boxes[0], found, item->geometry.box.left, item->geometry.box.top), 0);
    DisposeMovedAnchorList();
    EXPECT_EQ(boxes[0]->anchoredCount, 1);
    EXPECT_EQ(boxes[2]->anchoredCount, 0);
    EXPECT_EQ(GetPreviousItem(boxes[0], false), item);
    EXPECT_FALSE(item->itemFlags & kAnchorHidden);
}

TEST_F(AnchoredItemsTest, CopiedAnchoredItemsStandBeforeTheTargetBoxInTheirOrder) {
    struct Case {
        bool numbered, byUnresolvedLinks;
        std::vector<std::uint16_t> ids;  // the nearest to the target box first
    };
    for (const Case& c : {Case{false, false, {3, 2, 1}}, Case{true, false, {2, 1}}, Case{true, true, {3, 2, 1}}}) {
        SCOPED_TRACE(testing::Message() << (c.numbered ? "numbered link" : "resolved link")
                                        << (c.byUnresolvedLinks ? ", followed" : ""));
        std::vector<TextBoxRecord*> boxes = Chain(2, 60, 24, "aaaaa bbbbb ccccc");
        AddAnchored(boxes[0], 1);
        AddAnchored(boxes[0], 2);
        AddAnchored(boxes[1], 3);
        TextBoxRecord* target = Box(60, 24, "ddddd");
        const ItemRef link = boxes[0]->nextBox;
        const std::int32_t reference = boxes[1]->contentReference;
        if (c.numbered) {
            boxes[1]->contentReference = 0x7001;
            boxes[0]->nextBox = static_cast<ItemRef>(0x7001);
        }
        ASSERT_TRUE(CopyAnchoredItems(slot_, boxes[0], slot_, target, c.byUnresolvedLinks));
        boxes[0]->nextBox = link;
        boxes[1]->contentReference = reference;
        EXPECT_EQ(target->anchoredCount, c.ids.size());
        std::vector<std::uint16_t> ids;
        for (ItemRecord* at = GetFirstAnchoredItem(target); at && ids.size() < target->anchoredCount;
             at = GetPreviousItem(at, false)) {
            ids.push_back(at->anchorId);
            EXPECT_EQ(FindAnchorOwnerBox(at), target);
        }
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(boxes[0]->anchoredCount, 2) << "the sources stay";
        EXPECT_EQ(boxes[1]->anchoredCount, 1);
    }
}

TEST_F(AnchoredItemsTest, AnchoringAnItemAtAnOffsetMakesItsRunaroundItsOwnShape) {
    struct Case {
        std::uint8_t type;
        double outsets[4];  // top, left, bottom, right
        std::uint16_t version;
        double anchored[4];
    };
    const Case cases[] = {
        {0, {2, 3, 4, 5}, 10, {1, 1, 1, 1}},    // without a runaround 1 pt all round
        {3, {-1, 2, 3, 4}, 10, {0, 2, 3, 4}},   // its own path goes, no negative outset
        {3, {2, 3, 4, 5}, 9, {2, 2, 2, 2}},     // before version 10 one outset for all
        {1, {-2, 1, 1, 1}, 9, {0, 0, 0, 0}},
    };
    const std::uint16_t version = CurrentDocument->settings.documentVersion;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "runaround " << int(c.type) << ", version " << c.version);
        CurrentDocument->settings.documentVersion = c.version;
        TextBoxRecord* box = Box(60, 100, "aaaaa bbbbb");
        const Handle story = box->content;
        SetStorySelection(story, 1, 2);
        ItemRecord* item = AllocItemRecord(kItemPlain, true);
        item->kind = kItemPlain;
        item->shape = kShapeRectangle;
        item->geometry.box = {0, 0, Pt(20), Pt(20)};
        RelinkItemAfter(item, ItemAt(box->spread));  // in front of the box
        item->runaroundType = c.type;
        for (int i = 0; i < 4; i++) item->runaroundOutsets[i] = Pt(c.outsets[i]);
        if (c.type == 3) item->runaroundPath = NewRectPath({0, 0, Pt(10), Pt(10)});
        const std::uint16_t counter = DerefStory(story)->anchorCounter;
        ASSERT_EQ(AnchorItemInText(box, item, 6, false), 0);
        EXPECT_EQ(item->runaroundType, 1);
        EXPECT_EQ(item->runaroundPath, kNoHandle);
        for (int i = 0; i < 4; i++) EXPECT_EQ(item->runaroundOutsets[i], Pt(c.anchored[i])) << i;
        EXPECT_EQ(item->anchorId, counter + 1);
        EXPECT_EQ(GetAnchorIdAt(story, 6), item->anchorId);
        EXPECT_EQ(box->anchoredCount, 1);
        EXPECT_EQ(FindAnchorOwnerBox(item), box);
        EXPECT_EQ(DerefStory(story)->selectionStart, 1) << "at an offset the selection stays";
    }
    CurrentDocument->settings.documentVersion = version;
}

std::vector<TextBoxRecord*> gTextWork;
std::uint32_t NoteTextWork(void* record) {
    gTextWork.push_back(AsTextBox(static_cast<TextBoxWorkCallbackRecord*>(record)->box));
    return 0;
}

// The ascent of an item hung from the text is measured in work on its owner
// box's text, begun for it when none is under way.
TEST_F(AnchoredItemsTest, TheAscentOfAnItemHungFromTheTextIsMeasuredForItsBox) {
    Listen(kCallbackTextBoxWork, NoteTextWork);
    TextBoxRecord* box = Box(60, 100, "aaaaa bbbbb");
    std::uint16_t id = 0;
    ASSERT_EQ(InsertAnchorGroup(box->content, 6, &id), 0);
    ItemRecord* item = AddAnchored(box, id);
    item->itemFlags |= kAnchorAscent;
    gTextWork.clear();
    const Fixed outside = GetAnchoredItemMetric(item, 2, 6);
    EXPECT_EQ(gTextWork, (std::vector<TextBoxRecord*>{box, nullptr})) << "begun and ended for the owner box";
    EnterTextBoxContext(box);
    gTextWork.clear();
    EXPECT_EQ(GetAnchoredItemMetric(item, 2, 6), outside);
    EXPECT_TRUE(gTextWork.empty()) << "within work already under way";
    LeaveTextBoxContext();
}

TEST_F(AnchoredItemsTest, RelinkingAnchoredItemsMovesTheRunsOfTheBoxOrOfItsChainInOrder) {
    for (const bool wholeChain : {false, true}) {
        SCOPED_TRACE(wholeChain ? "whole chain" : "one box");
        std::vector<TextBoxRecord*> boxes = Chain(2, 60, 24, "aaaaa bbbbb ccccc");
        ItemRecord* a1 = AddAnchored(boxes[0], 1);
        ItemRecord* a2 = AddAnchored(boxes[0], 2);
        ItemRecord* b1 = AddAnchored(boxes[1], 3);
        ItemRecord* mark = AllocItemRecord(kItemPlain, true);
        mark->kind = kItemPlain;
        RelinkItemAfter(mark, ItemAt(boxes[0]->spread));
        // Behind one of the items that move, nothing moves.
        const std::vector<ItemRecord*> before = Between(ItemAt(boxes[0]->spread), nullptr);
        RelinkAnchoredItems(boxes[0], a2, wholeChain);
        EXPECT_EQ(Between(ItemAt(boxes[0]->spread), nullptr), before);
        RelinkAnchoredItems(boxes[0], mark, wholeChain);
        const std::vector<ItemRecord*> expected =
            wholeChain ? std::vector<ItemRecord*>{a1, a2, b1} : std::vector<ItemRecord*>{a1, a2};
        std::vector<ItemRecord*> after = Between(mark, nullptr);
        after.resize(std::min(after.size(), expected.size()));
        EXPECT_EQ(after, expected) << "directly behind the item, in the order they stood";
        EXPECT_EQ(boxes[0]->anchoredCount, 2);
        EXPECT_EQ(boxes[1]->anchoredCount, 1);
        if (!wholeChain) EXPECT_EQ(GetPreviousItem(boxes[1], false), b1) << "the next box keeps its run";
    }
}

TEST_F(AnchoredItemsTest, MeasuringSumsTheStorageOfTheItemsOfARangeOrOfTheChain) {
    std::vector<TextBoxRecord*> boxes = Chain(2, 60, 24, "aaaaa bbbbb ccccc");
    std::uint16_t first = 0, second = 0;
    ASSERT_EQ(InsertAnchorGroup(boxes[0]->content, 0, &first), 0);
    ASSERT_EQ(InsertAnchorGroup(boxes[0]->content, 9, &second), 0);
    ItemRecord* small = AddAnchoredStoryBox(boxes[0], first, 10);
    ItemRecord* large = AddAnchoredStoryBox(boxes[0], second, 300);
    ItemRecord* later = AddAnchoredStoryBox(boxes[1], 77, 600);
    const std::int32_t s = EstimateItemDataSize(small, true, true, false);
    const std::int32_t l = EstimateItemDataSize(large, true, true, false);
    const std::int32_t n = EstimateItemDataSize(later, true, true, false);
    ASSERT_GT(s, 0);
    ASSERT_NE(s, l);
    struct Case {
        std::int32_t from, to, bytes;
    };
    for (const Case& c : {Case{0, 3, s}, Case{0, 23, s + l}, Case{3, 9, 0}, Case{9, 12, l}, Case{1, 9, 0}}) {
        SCOPED_TRACE(testing::Message() << c.from << "-" << c.to);
        EXPECT_EQ(MeasureAnchoredItemsInRange(boxes[0], c.from, c.to), c.bytes);
    }
    EXPECT_EQ(MeasureChainAnchoredItems(boxes[1]), s + l + n) << "every box of the chain";
    // While the chain's links are numbers, the next box is found by its number.
    const ItemRef link = boxes[0]->nextBox;
    const std::int32_t reference = boxes[1]->contentReference;
    boxes[1]->contentReference = 0x7001;
    boxes[0]->nextBox = static_cast<ItemRef>(0x7001);
    ASSERT_EQ(TextBoxAt(boxes[0]->nextBox), nullptr);
    EXPECT_EQ(MeasureChainAnchoredItems(boxes[0]), s + l + n);
    boxes[0]->nextBox = link;
    boxes[1]->contentReference = reference;
}

TEST_F(AnchoredItemsTest, ClearingCachesReachesTheItemsAnchoredInTheBoxOnly) {
    TextBoxRecord* box = Box(60, 100, "aaaaa bbbbb");
    TextBoxRecord* elsewhere = Box(60, 100, "ccccc");
    ItemRecord* plain = AddAnchored(box, 1);
    ItemRecord* picture = AllocItemRecord(kItemPictureBox, true);
    {
        ItemRecord* item = AddAnchored(box, 2);
        std::memcpy(static_cast<void*>(picture), item, sizeof(ItemRecord));
        picture->kind = kItemPictureBox;
        ItemRecord* before = ItemAt(box->spread);
        while (ItemAt(before->next) != item) before = ItemAt(before->next);
        before->next = RefOf(picture);
        FreeItemRecord(item);
    }
    ItemRecord* other = AddAnchored(elsewhere, 3);
    constexpr std::uint16_t kAll =
        kCachePicture | kCacheTransform | kCacheContentTransform | kCacheBounds | kCacheHiddenWhileDragged;
    for (ItemRecord* item : {plain, picture, other}) item->cacheFlags = kAll;
    AsPictureBox(picture)->visibleCaches[0] = AllocateHandle(16);
    ClearAnchoredItemCaches(box);
    for (ItemRecord* item : {plain, picture}) {
        EXPECT_EQ(item->cacheFlags, kCacheHiddenWhileDragged) << "outset bounds, transforms and bounds go";
    }
    EXPECT_EQ(AsPictureBox(picture)->visibleCaches[0], kNoHandle) << "the picture's caches are dropped";
    EXPECT_EQ(other->cacheFlags, kAll) << "another box's item keeps its caches";
}

// The lines' clip keeps out of the anchored items that stand over them, but
// not of one whose anchor is in no composed text (hidden) or one that moved
// and is drawn again over the new lines (marked).
TEST_F(AnchoredItemsTest, TheLinesClipLeavesOutOnlyTheItemsThatStandOverThem) {
    CurrentDocument->settings.viewScale = kFixedOne;
    TextBoxRecord* box = Box(60, 100, "aaaaa bbbbb");
    std::uint16_t id = 0;
    ASSERT_EQ(InsertAnchorGroup(box->content, 6, &id), 0);
    ItemRecord* item = AddAnchored(box, id);
    item->runaroundType = 1;
    const std::int32_t length = DerefStory(box->content)->length;
    const struct {
        std::uint16_t flags;
        bool leftOut;
    } cases[] = {{0, true}, {kAnchorHidden, false}, {kAnchorMarked, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "item flags " << c.flags);
        item->itemFlags = c.flags;
        sys::DrawObject area = sys::NewRectRegion(-10000, -10000, 10000, 10000);
        sys::DrawObject whole = sys::NewRectRegion(-10000, -10000, 10000, 10000);
        SubtractAnchoredRunarounds(box, 0, length, area);
        EXPECT_EQ(!sys::RegionsEqual(area, whole), c.leftOut);
        sys::DeleteDrawingObject(area);
        sys::DeleteDrawingObject(whole);
    }
}

}  // namespace
