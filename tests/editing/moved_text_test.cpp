// Whether a move of an item changes text composition: the text box's own
// reasons (chains, page numbers, anchored items, composition flags,
// paragraphs placed by position) and items with runaround in front of it.
#include <gtest/gtest.h>

#include <functional>

#include "../model/model_fixture.h"
#include "editing/moved_text.h"
#include "model/group.h"
#include "model/spread.h"
#include "model/text_records.h"
#include "text/story.h"

namespace {

class MovedTextTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        ASSERT_GE(NewDocument(false), 0);
        spread = GetSpreadByIndex(1);
        ASSERT_NE(spread, nullptr);
        left = GetPageEntry(spread, 0)->rect.left;
    }
    FixedRect At(double x, double y, double w = 100, double h = 100) const {
        return {Pt(y), left + Pt(x), Pt(y + h), left + Pt(x + w)};
    }
    // A text box that nothing ties to its place (composed and settled).
    TextBoxRecord* PlainTextBox(double x = 100, double y = 100) {
        TextBoxRecord* box = AddStoryBox(spread, At(x, y));
        box->compositionFlags = 0x0004;
        return box;
    }
    // An item in front of everything, with or without runaround.
    ItemRecord* InFront(FixedRect rect, std::uint8_t runaround) {
        ItemRecord* item = AddBox(spread, kItemPictureBox, rect);
        item->runaroundType = runaround;
        return item;
    }
    SpreadRecord* spread = nullptr;
    Fixed left = 0;
};

TEST_F(MovedTextTest, ItemsWithoutTextNeverAffectIt) {
    ItemRecord* picture = AddBox(spread, kItemPictureBox, At(10, 10));
    ItemRecord* line = AddBox(spread, kItemPlain, At(10, 200));
    line->shape = 1;
    EXPECT_FALSE(DoesMoveAffectText(picture));
    EXPECT_FALSE(DoesMoveAffectText(line));
    EXPECT_FALSE(DoesMoveAffectText(nullptr));
    GroupRecord* empty = NewGroupItem(spread);
    empty->groupFlags &= static_cast<std::uint16_t>(~kGroupTemporary);
    EXPECT_FALSE(DoesMoveAffectText(empty));
}

TEST_F(MovedTextTest, EachReasonOfTheBoxItselfCounts) {
    struct Case {
        const char* name;
        std::function<void(TextBoxRecord*)> make;
        bool affects;
    };
    const Case cases[] = {
        {"settled and alone", [](TextBoxRecord*) {}, false},
        {"next box in chain", [](TextBoxRecord* b) { b->nextBox = b->spread; }, true},
        {"previous box in chain", [](TextBoxRecord* b) { b->previousBox = b->spread; }, true},
        {"page number characters", [](TextBoxRecord* b) { DerefStory(b->content)->pageNumberCharCount = 1; }, true},
        {"anchored item", [](TextBoxRecord* b) { b->anchoredCount = 1; }, true},
        {"not settled", [](TextBoxRecord* b) { b->compositionFlags = 0; }, true},
        {"placed by position", [](TextBoxRecord* b) { b->compositionFlags = 0x000C; }, true},
    };
    for (const Case& c : cases) {
        TextBoxRecord* box = PlainTextBox();
        c.make(box);
        EXPECT_EQ(DoesMoveAffectText(box), c.affects) << c.name;
        // Links to nothing must not survive the case.
        box->nextBox = box->previousBox = kNoItem;
        box->anchoredCount = 0;
    }
}

TEST_F(MovedTextTest, GroupAsksItsMembers) {
    ItemRecord* picture = AddBox(spread, kItemPictureBox, At(300, 300));
    TextBoxRecord* box = PlainTextBox(10, 10);
    GroupRecord* group = MakePermanentGroup(spread, {picture, box});
    EXPECT_FALSE(DoesMoveAffectText(group));
    box->compositionFlags = 0;
    EXPECT_TRUE(DoesMoveAffectText(group));
}

TEST_F(MovedTextTest, RunaroundInFrontMattersOnlyWhenItOverlapsAndShows) {
    TextBoxRecord* box = PlainTextBox(100, 100);
    ItemRecord* far = InFront(At(300, 300, 50, 50), 1);
    EXPECT_FALSE(HasRunaroundItemInFront(box)) << "apart";
    ItemRecord* none = InFront(At(120, 120, 50, 50), 0);
    EXPECT_FALSE(HasRunaroundItemInFront(box)) << "overlapping without runaround";
    ItemRecord* touching = InFront(At(200, 100, 50, 50), 1);
    EXPECT_FALSE(HasRunaroundItemInFront(box)) << "only touching the right edge";
    ItemRecord* over = InFront(At(150, 150, 50, 50), 1);
    EXPECT_TRUE(HasRunaroundItemInFront(box));
    EXPECT_TRUE(DoesMoveAffectText(box));
    (void)far, (void)none, (void)touching;
    // Behind the box it covers nothing.
    RelinkItemAfter(over, box);
    EXPECT_FALSE(HasRunaroundItemInFront(box)) << "behind";
}

TEST_F(MovedTextTest, HiddenItemsInFrontAreLeftOut) {
    TextBoxRecord* box = PlainTextBox(100, 100);
    ItemRecord* over = InFront(At(150, 150, 50, 50), 1);
    over->flags |= kItemFlagShowMode;
    CurrentDocument->settings.showMode = 0;  // marked items are hidden
    EXPECT_FALSE(HasRunaroundItemInFront(box));
    CurrentDocument->settings.showMode = 2;  // only marked items show: the box itself is hidden
    EXPECT_FALSE(HasRunaroundItemInFront(box));
    CurrentDocument->settings.showMode = 1;
    EXPECT_TRUE(HasRunaroundItemInFront(box));
}

TEST_F(MovedTextTest, AnchoredRunaroundItemsAreLeftOut) {
    TextBoxRecord* box = PlainTextBox(100, 100);
    TextBoxRecord* host = PlainTextBox(400, 400);
    ItemRecord* anchored = AddAnchored(host, At(150, 150, 50, 50));
    anchored->runaroundType = 1;
    RelinkItemAfter(anchored, spread);
    EXPECT_FALSE(HasRunaroundItemInFront(box));
}

}  // namespace
