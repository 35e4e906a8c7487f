// Copying stories into boxes of another document with their formats
// re-pooled and their anchored items duplicated; the clipboard holders.
#include "text/special_text.h"
#include "text/story_copy.h"
#include "text/text_attributes.h"
#include "text_fixture.h"

namespace {

using StoryCopyTest = TextTest;

TEST_F(StoryCopyTest, ACopyIntoAnotherDocumentIsRepooledWithItsAnchoredItems) {
    TextBoxRecord* source = AddTextBox(slot_);
    source->content = NewStory(slot_);
    Handle story = source->content;
    ASSERT_EQ(InsertStoryBytes(story, 0, "First para\rSecond", 17), 0);
    SetStorySelection(story, 6, 10);
    SetCharAttribute(story, 3, Pt(24), nullptr, false);
    SetStorySelection(story, 12, 12);
    SetParaAttribute(story, 18, 1, nullptr);
    std::uint16_t first = 0, second = 0;
    ASSERT_EQ(InsertAnchorGroup(story, 3, &first), 0);
    ASSERT_EQ(InsertAnchorGroup(story, 15, &second), 0);
    ItemRecord* a = AddAnchored(source, first);
    ItemRecord* b = AddAnchored(source, second);
    SetStorySelection(story, 1, 2);
    // The target document already pools formats of its own.
    const std::int16_t other = NewDocument();
    ASSERT_GE(other, 0);
    TextBoxRecord* target = AddTextBox(other);
    target->content = NewStory(other);
    ASSERT_EQ(InsertStoryBytes(target->content, 0, "old", 3), 0);

    ASSERT_EQ(CopyStoryIntoBox(slot_, source, other, target), 0);
    Handle copy = target->content;
    ASSERT_NE(copy, story);
    EXPECT_EQ(GetStoryDocument(copy), other);
    char text[64] = {};
    EXPECT_EQ(ExtractStoryText(copy, 0, 100, text, false), 19);
    EXPECT_EQ(std::string(text, 19), std::string("Fir\x04st para\rS\x04" "econd"));
    EXPECT_EQ(DerefStory(copy)->selectionStart, 1);
    SetStorySelection(copy, 9, 13);
    EXPECT_EQ(GetCharAttribute(copy, 3, nullptr, false), Pt(24));
    SetStorySelection(copy, 15, 15);
    EXPECT_EQ(GetParaAttribute(copy, 18, nullptr), 1);
    SetStorySelection(copy, 0, 0);
    EXPECT_EQ(GetParaAttribute(copy, 18, nullptr), 0);
    ExpectSound(copy);
    ExpectSound(story);
    // Each anchor has an item of its own in the target, before the target box.
    EXPECT_EQ(target->anchoredCount, 2);
    ItemRecord* copyA = FindAnchoredItemAt(copy, 3, target);
    ItemRecord* copyB = FindAnchoredItemAt(copy, 15, target);
    ASSERT_NE(copyA, nullptr);
    ASSERT_NE(copyB, nullptr);
    EXPECT_NE(copyA, a);
    EXPECT_NE(copyB, b);
    EXPECT_NE(copyA->anchorId, copyB->anchorId);
    EXPECT_EQ(copyA->geometry.box, a->geometry.box);
    EXPECT_EQ(copyB->geometry.box, b->geometry.box);
    EXPECT_EQ(copyA->spread, target->spread);
    EXPECT_EQ(FindAnchorOffset(copy, copyB), 15);
    // The source is unchanged.
    EXPECT_EQ(FindAnchoredItemAt(story, 3, source), a);
    EXPECT_EQ(source->anchoredCount, 2);
}

TEST_F(StoryCopyTest, CutAndPasteGoThroughAHolder) {
    TextBoxRecord* box = AddTextBox(slot_);
    box->content = NewStory(slot_);
    Handle story = box->content;
    ASSERT_EQ(InsertStoryBytes(story, 0, "Hello big world", 15), 0);
    SetStorySelection(story, 6, 10);
    SetCharAttribute(story, 1, 7, nullptr, false);
    TextBoxRecord* holder = AddTextBox(kClipboardDocumentSlot);
    CurrentTextBox = box;
    EXPECT_FALSE(CutTextToHolderBox(holder));
    EXPECT_EQ(Text(story), "Hello world");
    EXPECT_EQ(Text(holder->content), "big ");
    SetStorySelection(story, 0, 0);
    EXPECT_FALSE(PasteTextFromHolderBox(holder));
    EXPECT_EQ(Text(story), "big Hello world");
    EXPECT_EQ(DerefStory(story)->selectionStart, 4);
    SetStorySelection(story, 0, 3);
    EXPECT_EQ(GetCharAttribute(story, 1, nullptr, false), 7) << "the pasted text keeps its font";
    // Pasting over a selection replaces it.
    SetStorySelection(story, 4, 9);
    EXPECT_FALSE(PasteTextFromHolderBox(holder));
    EXPECT_EQ(Text(story), "big big  world");
    ExpectSound(story);
    ExpectSound(holder->content);
    // Appending copies add to the holder.
    SetStorySelection(story, 10, 14);
    EXPECT_FALSE(CopyTextToHolderBox(holder, true));
    EXPECT_EQ(Text(holder->content), "big orld");
    CurrentTextBox = nullptr;
}

}  // namespace
