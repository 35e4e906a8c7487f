// An item a module asks to have anchored goes before the text box and is
// anchored at the offset; what cannot be anchored is refused untouched.
#include "../text/composition_fixture.h"

#include "model/item_list.h"
#include "plugins/anchored_item_copies.h"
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

}  // namespace
