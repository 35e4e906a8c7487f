// An item a module asks to have anchored goes before the text box and is
// anchored at the offset; what cannot be anchored is refused untouched.
#include "../text/composition_fixture.h"

#include "model/item_list.h"
#include "plugins/anchored_item_copies.h"
#include "plugins/item_copy_records.h"
#include "text/anchored_items.h"
#include "text/special_text.h"

namespace {

using AnchoredItemCopies = CompositionTest;

TEST_F(AnchoredItemCopies, TheItemIsAnchoredAtTheOffsetOrRefused) {
    TextBoxRecord* box = Box(60, 100, "aaaaa bbbbb");
    TextBoxRecord* holder = Box(60, 100, "ccccc");
    AddAnchored(holder, 9);
    auto plain = [] {
        ItemRecord* item = AllocItemRecord(kItemPlain, true);
        item->kind = kItemPlain;
        item->shape = kShapeRectangle;
        item->geometry.box = {0, 0, Pt(20), Pt(20)};
        return item;
    };
    struct Case {
        const char* what;
        ItemRecord* item;
        TextBoxRecord* target;
        std::int32_t offset;
    };
    ItemRecord* anchoredCopy = plain();
    anchoredCopy->anchorId = 4;
    ItemRecord* group = plain();
    group->kind = kItemGroup;
    TextBoxRecord* anchoredBox = Box(60, 100, "ddddd");
    anchoredBox->anchorId = 5;
    const Case refusals[] = {
        {"a group", group, box, 0},
        {"a text box holding anchored items", holder, box, 0},
        {"a copy already anchored", anchoredCopy, box, 0},
        {"an anchored target", plain(), anchoredBox, 0},
        {"an offset beyond the text", plain(), box, 40},
    };
    for (const Case& c : refusals) {
        EXPECT_EQ(CreateAnchoredItemFromCopy(c.item, c.target, c.offset), nullptr) << c.what;
        EXPECT_EQ(box->anchoredCount, 0) << c.what;
        EXPECT_EQ(GetAnchorIdAt(box->content, 0), 0) << c.what;
    }
    ItemRecord* item = plain();
    ASSERT_EQ(CreateAnchoredItemFromCopy(item, box, 6), item);
    EXPECT_EQ(GetPreviousItem(box, false), item);
    EXPECT_EQ(item->spread, box->spread);
    EXPECT_EQ(box->anchoredCount, 1);
    EXPECT_EQ(FindAnchoredItemAt(box->content, 6, box), item);
    EXPECT_EQ(item->runaroundType, 1);
    anchoredBox->anchorId = 0;
}

// A module's copy record is made an item first, then anchored; a copy that
// cannot be anchored leaves no item behind.
TEST_F(AnchoredItemCopies, ACopyRecordBecomesAnAnchoredItem) {
    TextBoxRecord* box = Box(60, 100, "aaaaa bbbbb");
    ItemRecord* source = AllocItemRecord(kItemPlain, true);
    source->kind = kItemPlain;
    source->shape = kShapeRectangle;
    source->geometry.box = {Pt(80), Pt(80), Pt(100), Pt(100)};
    source->spread = box->spread;
    std::uint8_t* copy = MakeItemCopy(nullptr, source, 0);
    FreeItemRecord(source);
    ASSERT_NE(copy, nullptr);
    const auto count = [&] {
        int n = 0;
        for (ItemRecord* at = ItemAt(ItemAt(box->spread)->next); at; at = ItemAt(at->next)) n++;
        return n;
    };
    const int before = count();
    CopiedItem(copy)->anchorId = 3;
    EXPECT_EQ(CreateAnchoredItemFromCopyEntry(copy, box, 0), nullptr) << "a copy already anchored";
    CopiedItem(copy)->anchorId = 0;
    EXPECT_EQ(CreateAnchoredItemFromCopyEntry(copy, box, 40), nullptr) << "an offset beyond the text";
    EXPECT_EQ(count(), before);
    ItemRecord* made = CreateAnchoredItemFromCopyEntry(copy, box, 6);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(count(), before + 1);
    EXPECT_EQ(box->anchoredCount, 1);
    EXPECT_EQ(FindAnchoredItemAt(box->content, 6, box), made);
    DisposeItemCopyRecord(copy, 1);
}

}  // namespace
