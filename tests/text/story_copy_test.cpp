// Copying stories into boxes of another document with their formats
// re-pooled and their anchored items duplicated; the clipboard holders.
#include "geometry/paths/path_record.h"
#include "model/memory_purge.h"
#include "model/scratch_file.h"
#include "model/item_list.h"
#include "text/anchored_items.h"
#include "text/special_text.h"
#include "text/story_copy.h"
#include "text/text_attributes.h"
#include "text/text_formats.h"

#include <cstring>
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

// An anchored item whose runaround path was purged to the scratch file is
// copied with a path of its own: the source's disk copy can go, and its
// blocks be reused, without changing the copy.
TEST_F(StoryCopyTest, ACopiedAnchoredItemOwnsItsPurgedRunaroundPath) {
    if (StoryScratchFile == 0) { ASSERT_EQ(CreateScratchFiles(), 0); }
    TextBoxRecord* source = AddTextBox(slot_);
    source->content = NewStory(slot_);
    ASSERT_EQ(InsertStoryBytes(source->content, 0, "Anchor", 6), 0);
    std::uint16_t id = 0;
    ASSERT_EQ(InsertAnchorGroup(source->content, 2, &id), 0);
    ItemRecord* a = AddAnchored(source, id);
    a->runaroundType = 3;
    a->runaroundPath = NewRectPath({0, 0, Pt(20), Pt(30)});
    const std::int32_t size = GetHandleSize(a->runaroundPath);
    const std::vector<std::uint8_t> path(DerefHandleAs<std::uint8_t>(a->runaroundPath),
                                         DerefHandleAs<std::uint8_t>(a->runaroundPath) + size);
    ASSERT_EQ(PurgeItemData(a, kItemRunaroundPath), 0);
    DisposeHandleAndClear(&a->runaroundPath);

    TextBoxRecord* target = AddTextBox(slot_);
    target->content = NewStory(slot_);
    ASSERT_EQ(CopyStoryIntoBox(slot_, source, slot_, target), 0);
    ItemRecord* copy = FindAnchoredItemAt(target->content, 2, target);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->runaroundReference, 0);
    FreeItemDiskCopy(a, kItemRunaroundPath);
    ItemRecord* other = AddAnchored(source, 99);
    other->runaroundType = 3;
    other->runaroundPath = NewRectPath({Pt(50), Pt(50), Pt(90), Pt(70)});
    ASSERT_EQ(PurgeItemData(other, kItemRunaroundPath), 0);
    ASSERT_NE(copy->runaroundPath, kNoHandle);
    ASSERT_EQ(GetHandleSize(copy->runaroundPath), size);
    EXPECT_EQ(std::memcmp(DerefHandle(copy->runaroundPath), path.data(), static_cast<std::size_t>(size)), 0);
}

// A style sheet table of named records: {name, based on, next, character style}.
struct StyleRow {
    const char* name;
    std::int16_t basedOn, next, charStyle;
};
void SetStyleTable(Handle* table, std::int32_t size, std::initializer_list<StyleRow> rows) {
    std::vector<std::uint8_t> bytes(rows.size() * static_cast<std::size_t>(size), 0);
    std::size_t i = 0;
    for (const StyleRow& row : rows) {
        std::uint8_t* record = bytes.data() + i++ * static_cast<std::size_t>(size);
        std::strncpy(reinterpret_cast<char*>(record), row.name, kStyleNameLength - 1);
        std::memcpy(record + kStyleBasedOn, &row.basedOn, 2);
        std::memcpy(record + kStyleNextStyle, &row.next, 2);
        if (size == kParaStyleRecordSize) std::memcpy(record + kParaStyleCharStyle, &row.charStyle, 2);
    }
    DisposeHandleAndClear(table);
    ASSERT_EQ(CopyBytesToNewHandle(bytes.data(), table, static_cast<std::int32_t>(bytes.size())), 0);
}

std::string StyleName(Handle table, std::int32_t size, std::uint16_t number) {
    if (number == 0 || number * size > GetHandleSize(table)) return "?";
    return reinterpret_cast<const char*>(DerefHandleAs<std::uint8_t>(table) + (number - 1) * size);
}

std::int16_t StyleWord(Handle table, std::int32_t size, std::uint16_t number, std::int32_t at) {
    std::int16_t value = 0;
    std::memcpy(&value, DerefHandleAs<std::uint8_t>(table) + (number - 1) * size + at, 2);
    return value;
}

TEST_F(StoryCopyTest, CopiedTextKeepsItsStyleSheetsByName) {
    const std::int16_t other = NewDocument();
    ASSERT_GE(other, 0);
    DocumentRecord* source = GetDocumentRecord(slot_);
    DocumentRecord* target = GetDocumentRecord(other);
    SetStyleTable(&source->paragraphStyles, kParaStyleRecordSize,
                  {{"Normal", 0, 1, 0}, {"Quote", 1, 3, 2}, {"Body", 1, 3, 0}});
    SetStyleTable(&source->characterStyles, kCharStyleRecordSize, {{"Normal", 0, 1, 0}, {"Emphasis", 1, 2, 0}});
    SetStyleTable(&target->paragraphStyles, kParaStyleRecordSize, {{"Normal", 0, 1, 0}, {"BODY", 1, 2, 0}});
    SetStyleTable(&target->characterStyles, kCharStyleRecordSize, {{"Normal", 0, 1, 0}});
    // H&Js by their names too: the source's second is "Tight", which the target lacks.
    auto hjTable = [](Handle* table, std::initializer_list<const char*> names) {
        std::vector<std::uint8_t> bytes(names.size() * 112, 0);
        std::size_t i = 0;
        for (const char* name : names) std::strncpy(reinterpret_cast<char*>(bytes.data() + i++ * 112 + 48), name, 63);
        DisposeHandleAndClear(table);
        CopyBytesToNewHandle(bytes.data(), table, static_cast<std::int32_t>(bytes.size()));
    };
    hjTable(&source->hjList, {"Standard", "Tight"});
    hjTable(&target->hjList, {"Standard", "Loose"});
    TextBoxRecord* from = AddTextBox(slot_);
    from->content = NewStory(slot_);
    Handle story = from->content;
    ASSERT_EQ(InsertStoryBytes(story, 0, "quoted\rplain", 12), 0);
    SetStorySelection(story, 0, 3);
    SetParaAttribute(story, 55, 2, nullptr);  // "Quote"
    SetParaAttribute(story, 24, 1, nullptr);  // "Tight"
    SetCharAttribute(story, 20, 2, nullptr, false);  // "Emphasis"
    TextBoxRecord* to = AddTextBox(other);
    ASSERT_EQ(CopyStoryIntoBox(slot_, from, other, to), 0);
    const Handle copy = to->content;
    ParaFormatRecord para;
    ASSERT_TRUE(GetParaFormatRecord(other, GetParaRuns(copy)[0].format, &para));
    CharFormatRecord chars;
    ASSERT_TRUE(GetCharFormatRecord(other, GetCharRuns(copy)[0].format, &chars));
    const Handle paraTable = target->paragraphStyles, charTable = target->characterStyles;
    EXPECT_EQ(StyleName(paraTable, kParaStyleRecordSize, para.styleSheet), "Quote");
    EXPECT_EQ(StyleName(charTable, kCharStyleRecordSize, chars.styleSheet), "Emphasis");
    // The added style sheet refers to the target's own records: based on
    // Normal, next "BODY" (found by its name), its character style the added one.
    EXPECT_EQ(StyleWord(paraTable, kParaStyleRecordSize, para.styleSheet, kStyleBasedOn), 1);
    EXPECT_EQ(StyleWord(paraTable, kParaStyleRecordSize, para.styleSheet, kStyleNextStyle), 2);
    EXPECT_EQ(StyleWord(paraTable, kParaStyleRecordSize, para.styleSheet, kParaStyleCharStyle), chars.styleSheet);
    EXPECT_EQ(GetHandleSize(paraTable), 3 * kParaStyleRecordSize) << "Body was matched, not added";
    EXPECT_EQ(para.attributes.hjIndex, 2);
    EXPECT_STREQ(reinterpret_cast<const char*>(DerefHandleAs<std::uint8_t>(target->hjList) + 2 * 112 + 48), "Tight");
    // A second copy finds what the first added.
    TextBoxRecord* again = AddTextBox(other);
    ASSERT_EQ(CopyStoryIntoBox(slot_, from, other, again), 0);
    EXPECT_EQ(GetHandleSize(target->paragraphStyles), 3 * kParaStyleRecordSize);
    EXPECT_EQ(GetHandleSize(target->characterStyles), 2 * kCharStyleRecordSize);
    ExpectSound(copy);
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

// A copy made for a box that already holds an anchored item joins the front
// of the box's anchored run, not shown until composition places it.
TEST_F(StoryCopyTest, AnAnchoredCopyJoinsTheFrontOfTheRunHidden) {
    TextBoxRecord* source = AddTextBox(slot_);
    source->content = NewStory(slot_);
    ASSERT_EQ(InsertStoryBytes(source->content, 0, "Anchor", 6), 0);
    std::uint16_t id = 0;
    ASSERT_EQ(InsertAnchorGroup(source->content, 2, &id), 0);
    ItemRecord* a = AddAnchored(source, id);

    TextBoxRecord* target = AddTextBox(slot_);
    target->content = NewStory(slot_);
    ASSERT_EQ(InsertAnchorGroup(target->content, 0, &id), 0);
    ItemRecord* held = AddAnchored(target, id);
    const std::uint16_t counter = DerefStory(target->content)->anchorCounter;

    ItemRecord* copy = CreateAnchoredItemFrom(slot_, a, slot_, target);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->anchorId, counter + 1);
    EXPECT_EQ(DerefStory(target->content)->anchorCounter, counter + 1);
    EXPECT_EQ(target->anchoredCount, 2);
    EXPECT_EQ(GetPreviousItem(target, false), held) << "the item the box held stays next to it";
    EXPECT_EQ(GetPreviousItem(held, false), copy);
    EXPECT_EQ(FindAnchorOwnerBox(copy), target);
    EXPECT_TRUE(copy->itemFlags & kAnchorHidden);
    EXPECT_FALSE(a->itemFlags & kAnchorHidden) << "the source stays shown";
}

}  // namespace
