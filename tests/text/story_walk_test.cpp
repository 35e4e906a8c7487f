// The story walk of the current view and the item search by tagged data.
#include <gtest/gtest.h>

#include <vector>

#include "model/tagged_data.h"
#include "tests/model/model_fixture.h"
#include "text/special_text.h"
#include "text/story.h"
#include "text/story_walk.h"

namespace {

constexpr Fixed P(int points) { return static_cast<Fixed>(points * 65536); }

class StoryWalk : public ModelTest {};

std::vector<ItemRecord*> WalkAll() {
    std::vector<ItemRecord*> order;
    for (TextBoxRecord* box = NextStoryStartBox(nullptr); box && order.size() < 50; box = NextStoryStartBox(box))
        order.push_back(box);
    return order;
}

// Anchors the item in the box's story at the offset.
void Anchor(TextBoxRecord* box, ItemRecord* item, std::int32_t offset) {
    std::uint16_t id = 0;
    ASSERT_EQ(InsertAnchorGroup(GetBoxStory(box), offset, &id), 0);
    item->anchorId = id;
}

TEST_F(StoryWalk, VisitsAnchoredBoxesBeforeTheirBoxAndChainsOnce) {
    NewDocument(false);
    SpreadRecord* first = GetSpreadByIndex(1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(WalkAll(), std::vector<ItemRecord*>{}) << "a document without text boxes";
    TextBoxRecord* a = AddStoryBox(first, {P(10), P(10), P(100), P(100)});
    TextBoxRecord* b = AddStoryBox(first, {P(110), P(10), P(200), P(100)});
    ItemRecord* anchored = AddAnchored(b, {P(0), P(0), P(10), P(10)}, kItemTextBox);
    Anchor(b, anchored, 0);
    ItemRecord* picture = AddBox(first, kItemPictureBox, {P(210), P(10), P(300), P(100)});
    SpreadRecord* second = AppendDocumentSpread();
    TextBoxRecord* c = AddStoryBox(second, {P(10), P(10), P(100), P(100)});
    TextBoxRecord* cNext = AddStoryBox(second, {P(110), P(10), P(200), P(100)});
    // cNext continues c's chain: it starts no story of its own.
    cNext->previousBox = RefOf(c);
    c->nextBox = RefOf(cNext);

    const std::vector<ItemRecord*> order = WalkAll();
    ASSERT_EQ(order.size(), 4u);
    // Stacking order decides between a and b; b's anchored box comes right before b.
    const auto at = [&](ItemRecord* item) { return std::find(order.begin(), order.end(), item) - order.begin(); };
    EXPECT_EQ(at(anchored) + 1, at(b));
    EXPECT_LT(at(a), 4);
    EXPECT_EQ(order.back(), c) << "the next spread comes after the first";
    EXPECT_EQ(NextStoryStartBox(cNext), nullptr) << "a chain's later box counts from its first";
    EXPECT_EQ(NextStoryStartBox(nullptr), order[0]);
    (void)picture;
    c->nextBox = cNext->previousBox = kNoItem;
}

TEST_F(StoryWalk, AnchoredBoxesComeInTheOrderOfTheirAnchorsDepthFirst) {
    NewDocument(false);
    SpreadRecord* spread = GetSpreadByIndex(1);
    TextBoxRecord* owner = AddStoryBox(spread, {P(10), P(10), P(100), P(100)});
    // Linked in this order, anchored in the text the other way round: y's
    // anchor stands before x's, and x holds z in its own story.
    auto* x = AsTextBox(AddAnchored(owner, {P(0), P(0), P(10), P(10)}, kItemTextBox));
    auto* y = AsTextBox(AddAnchored(owner, {P(0), P(0), P(10), P(10)}, kItemTextBox));
    ASSERT_TRUE(x && y);
    ASSERT_EQ(CreateBoxStory(x, 0), 0);
    ItemRecord* z = AddAnchored(x, {P(0), P(0), P(5), P(5)}, kItemTextBox);
    ItemRecord* line = AddAnchored(owner, {P(0), P(0), P(1), P(10)}, kItemPlain);
    Anchor(owner, x, 0);
    Anchor(owner, y, 0);
    Anchor(owner, line, 0);
    Anchor(x, z, 0);
    EXPECT_EQ(WalkAll(), (std::vector<ItemRecord*>{y, z, x, owner}));
    EXPECT_EQ(NextStoryStartBox(z), x) << "from a nested anchored box";
    EXPECT_EQ(NextStoryStartBox(y), z);
    EXPECT_EQ(NextStoryStartBox(line), y) << "an anchored item that is no text box resumes in its story";
}

TEST_F(StoryWalk, FindsTheFirstItemWhoseTaggedDataBeginsWithTheBytes) {
    NewDocument(false);
    SpreadRecord* spread = GetSpreadByIndex(1);
    ItemRecord* line = AddBox(spread, kItemPlain, {P(10), P(10), P(11), P(100)});
    ItemRecord* picture = AddBox(spread, kItemPictureBox, {P(20), P(10), P(100), P(100)});
    const std::uint32_t tag = MakeTag("TEST");
    auto store = [&](ItemRecord* item, const char* bytes, std::int16_t kind) {
        Handle data = kNoHandle;
        CopyBytesToNewHandle(bytes, &data, static_cast<std::int32_t>(std::strlen(bytes)));
        EXPECT_EQ(SetTaggedData(TaggedItem(item), kind, tag, data), kTaggedDone);
        FreeHandle(data);
    };
    store(line, "key-1234", kTaggedItem);
    store(picture, "key-9", kTaggedContent);
    Handle wanted = kNoHandle;
    CopyBytesToNewHandle("key-", &wanted, 4);
    EXPECT_EQ(FindItemByTaggedData(kTaggedItem, tag, wanted), line);
    EXPECT_EQ(FindItemByTaggedData(kTaggedContent, tag, wanted), picture);
    for (std::int16_t refused : {kTaggedPage, kTaggedItemAlso, kTaggedDocument})
        EXPECT_EQ(FindItemByTaggedData(refused, tag, wanted), nullptr) << refused;
    Handle longer = kNoHandle;
    CopyBytesToNewHandle("key-12345", &longer, 9);
    EXPECT_EQ(FindItemByTaggedData(kTaggedItem, tag, longer), nullptr) << "stored data shorter than the key";
    FreeHandle(wanted);
    FreeHandle(longer);
}

}  // namespace
