// Boxes of one text chain and locked items, the tests that presses,
// keystrokes and the Linking tool make.
#include <gtest/gtest.h>

#include "model/document.h"
#include "model/item.h"
#include "model/item_checks.h"

namespace {

TEST(TextChains, BoxesOfOneChainWhicheverWayTheLinksRun) {
    InitDocumentTable();
    auto box = [] {
        auto* b = static_cast<TextBoxRecord*>(AllocItemRecord(kItemTextBox, true));
        b->kind = kItemTextBox;
        return b;
    };
    TextBoxRecord *a = box(), *b = box(), *c = box(), *alone = box();
    a->nextBox = RefOf(b);
    b->previousBox = RefOf(a);
    b->nextBox = RefOf(c);
    c->previousBox = RefOf(b);
    ItemRecord* line = AllocItemRecord(kItemPlain, true);
    EXPECT_TRUE(IsInSameTextChain(a, a));
    EXPECT_TRUE(IsInSameTextChain(a, c));
    EXPECT_TRUE(IsInSameTextChain(c, a));
    EXPECT_TRUE(IsInSameTextChain(b, a));
    EXPECT_FALSE(IsInSameTextChain(a, alone));
    EXPECT_FALSE(IsInSameTextChain(a, line));
    EXPECT_FALSE(IsInSameTextChain(line, line));
    // A damaged chain that loops still gives an answer.
    c->nextBox = RefOf(a);
    EXPECT_FALSE(IsInSameTextChain(a, alone));
    EXPECT_FALSE(IsItemLocked(nullptr));
    line->flags |= kItemFlagLocked;
    EXPECT_TRUE(IsItemLocked(line));
    ShutDownDocumentTable();
}

}  // namespace
