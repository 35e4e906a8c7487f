// Special characters: units, searches, extraction, anchors, page numbers,
// words and the export forms.
#include "text/special_text.h"
#include "text/text_attributes.h"
#include "text_fixture.h"

namespace {

class SpecialTextTest : public TextTest {
protected:
    // "ab" [anchor 3 bytes] "cd" [page number] "e"
    Handle MixedStory(std::uint16_t* anchorId = nullptr) {
        Handle story = MakeStory("abcde");
        EXPECT_EQ(InsertAnchorGroup(story, 2, anchorId), 0);
        EXPECT_EQ(InsertSpecialRun(story, 7, kSpecialPageNumber, 0, nullptr, nullptr), 0);
        return story;
    }
};

TEST_F(SpecialTextTest, AnAnchorIsOneUnitOfThreeCharacters) {
    std::uint16_t id = 0;
    Handle story = MixedStory(&id);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(DerefStory(story)->length, 9);
    EXPECT_EQ(GetAnchorIdAt(story, 2), 1);
    EXPECT_EQ(GetAnchorIdAt(story, 3), 0);
    struct Case {
        std::int32_t offset, start, end;
    };
    // Offsets: a0 b1 [4 id id]2-4 c5 d6 [page]7 e8.
    const Case cases[] = {{2, 1, 5}, {5, 2, 6}, {7, 6, 8}, {9, 8, 9}, {0, 0, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(GetSpecialGroupStart(story, c.offset), c.start) << c.offset;
        EXPECT_EQ(GetSpecialGroupEnd(story, c.offset), c.end) << c.offset;
    }
    EXPECT_EQ(AdvanceSpecialGroups(story, 0, 3), 5) << "a, b and the anchor";
    EXPECT_EQ(AdvanceSpecialGroups(story, 0, 100), 9);
    EXPECT_EQ(FindGroupEnd(story, 2), 5);
    EXPECT_EQ(FindGroupHead(story, 5), 2);
    EXPECT_EQ(DerefStory(story)->pageNumberCharCount, 1);
    ExpectSound(story);
    // Deleting the page number lowers the count.
    ASSERT_EQ(DeleteStoryRange(story, 7, 8), 0);
    EXPECT_EQ(DerefStory(story)->pageNumberCharCount, 0);
    // A module's kind 6 is not a page number.
    ASSERT_EQ(InsertSpecialRun(story, 0, 0x41424300 | kSpecialPageNumber, 0, nullptr, nullptr), 0);
    EXPECT_EQ(DerefStory(story)->pageNumberCharCount, 0);
    ASSERT_EQ(DeleteStoryRange(story, 0, 1), 0);
    EXPECT_EQ(DerefStory(story)->pageNumberCharCount, 0);
}

TEST_F(SpecialTextTest, CharactersAroundGroupsAndSelectionsOfAnchors) {
    Handle story = MixedStory();  // a0 b1 [anchor]2-4 c5 d6 [page]7 e8
    EXPECT_EQ(GetCharBeforeSpecialGroup(story, 5), kCharSpecial) << "the anchor, not its data";
    EXPECT_EQ(GetCharBeforeSpecialGroup(story, 2), 'b');
    EXPECT_EQ(GetCharAfterSpecialGroup(story, 5), 'c');
    EXPECT_EQ(GetCharAfterSpecialGroup(story, 9), 0);
    struct Case {
        std::int32_t start, end;
        bool only;        // every character is part of an anchor
        bool onlyGroups;  // every special group is an anchor
    };
    const Case cases[] = {{2, 5, true, true},   {2, 3, true, true},   {1, 5, false, true}, {2, 6, false, true},
                          {7, 8, false, false}, {3, 3, false, true},  {0, 2, false, true}, {2, 8, false, false}};
    for (const Case& c : cases) {
        SetStorySelection(story, c.start, c.end);
        EXPECT_EQ(IsSelectionOnlyAnchoredItems(story), c.only) << c.start << "-" << c.end;
        EXPECT_EQ(SelectionIsOnlyAnchors(story), c.onlyGroups) << c.start << "-" << c.end;
    }
}

TEST_F(SpecialTextTest, SearchesFindSpecialRunsInBothDirections) {
    Handle story = MixedStory();
    struct Case {
        std::int32_t from;
        std::int16_t direction;
        std::uint32_t kind;
        std::int32_t limit;
        bool found;
        std::int32_t at;
    };
    const Case cases[] = {
        {0, 1, 0, 9, true, 2},  {3, 1, 0, 9, true, 3},            {5, 1, 0, 9, true, 7},
        {0, 1, kSpecialPageNumber, 9, true, 7}, {0, 1, 0, 2, false, -1}, {9, 0, 0, 0, true, 7},
        {7, 0, kSpecialAnchor, 0, true, 2}, {2, 0, 0, 0, false, -1},
    };
    for (const Case& c : cases) {
        std::int32_t at = c.from;
        std::uint32_t word = 0;
        EXPECT_EQ(FindSpecialRun(story, &at, c.direction, c.kind, &word, c.limit), c.found) << c.from;
        EXPECT_EQ(at, c.at) << c.from << " " << c.kind;
    }
    ItemRecord fake = {};
    fake.anchorId = 1;
    EXPECT_EQ(FindAnchorOffset(story, &fake), 2);
    fake.anchorId = 9;
    EXPECT_EQ(FindAnchorOffset(story, &fake), -1);
}

TEST_F(SpecialTextTest, NestedMarkersPairUpAndCountTheirDepth) {
    constexpr std::uint32_t kOpen = 0x41424340, kClose = 0x41424320;
    Handle story = MakeStory("abcde");
    ASSERT_EQ(InsertSpecialRun(story, 4, kClose, 0, nullptr, nullptr), 0);
    ASSERT_EQ(InsertSpecialRun(story, 3, kClose, 0, nullptr, nullptr), 0);
    ASSERT_EQ(InsertSpecialRun(story, 2, kOpen, 0, nullptr, nullptr), 0);
    ASSERT_EQ(InsertSpecialRun(story, 1, kOpen, 0, nullptr, nullptr), 0);
    // a0 (1 b2 (3 c4 )5 d6 )7 e8
    const std::int16_t depths[] = {0, 0, 1, 1, 2, 2, 1, 1, 0, 0};
    for (std::int32_t offset = 0; offset <= 9; offset++)
        EXPECT_EQ(GetMarkerNestingDepth(story, offset), depths[offset]) << offset;
    std::int32_t at = 2;
    EXPECT_TRUE(FindMatchingMarker(story, &at, 1, kClose, nullptr, 9));
    EXPECT_EQ(at, 7) << "the inner pair is passed over";
    at = 7;
    EXPECT_TRUE(FindMatchingMarker(story, &at, 0, kOpen, nullptr, 0));
    EXPECT_EQ(at, 1);
    at = 8;
    EXPECT_FALSE(FindMatchingMarker(story, &at, 1, kClose, nullptr, 9));
    EXPECT_EQ(at, -1);
    // Plain stretches stop at markers; text search passes over them.
    std::int32_t run = 0, start = 0, end = 0;
    NextPlainRunStretch(story, &run, &start, &end, 0);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 1);
    NextPlainRunStretch(story, &run, &start, &end, 0);
    EXPECT_EQ(start, 2);
    EXPECT_EQ(end, 3);
    run = 0;
    start = 0;
    FindOrdinaryTextStretch(story, &run, &start, &end, 0);
    EXPECT_EQ(end, 1) << "module markers are kinds of 32 and above";
    ExpectSound(story);
}

TEST_F(SpecialTextTest, ExtractionReplacesSpecialCharacters) {
    Handle story = MixedStory();
    std::uint8_t markers[1] = {};
    ASSERT_EQ(InsertSpecialRun(story, 0, 0x41424340, 0, markers, nullptr), 0);  // a module's opening marker
    char out[32] = {};
    EXPECT_EQ(ExtractStoryText(story, 0, 10, out, false), 7);
    EXPECT_EQ(std::string(out, 7), std::string("ab\x04" "cd\x02" "e"));
    EXPECT_EQ(ExtractStoryText(story, 0, 10, out, true), 10);
    // The marker's word comes whole, the spaces after it keep the positions.
    EXPECT_EQ(std::string(out, 10), std::string("ab \x04  cd\x02" "e"));
    EXPECT_EQ(ExtractStoryText(story, 0, 4, out, true), 3) << "the anchor group is cut by the end";
    std::uint8_t exported[] = {'a', 9, 7, 11, 12, 13, 2, 0x0F, 0x10, 1, 5, 'z'};
    std::int32_t count = sizeof exported;
    SpecialCharacters.dropFlags = 0x04;
    ConvertTextForExport(exported, &count);
    SpecialCharacters.dropFlags = 0;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(exported), static_cast<std::size_t>(count)),
              std::string("a\t\r\r\r\r# #z"));
}

TEST_F(SpecialTextTest, MarkersTakeTheFormatOfTheCharacterTheyBelongTo) {
    Handle story = MakeStory("xy");
    DerefStory(story)->insertionChar.size = Pt(30);
    ASSERT_EQ(InsertStoryBytes(story, 2, "Z", 1), 0);
    SetStorySelection(story, 2, 3);
    ASSERT_EQ(InsertSpecialRun(story, 2, 0x41424340, 0, nullptr, nullptr), 0);
    SetStorySelection(story, 2, 3);
    EXPECT_EQ(GetCharAttribute(story, 3, nullptr, true), Pt(30)) << "the opening marker belongs to Z";
    EXPECT_EQ(DerefStory(story)->selectionStart, 2);
    ExpectSound(story);
}

TEST_F(SpecialTextTest, WordsAndPageNumberTexts) {
    Handle story = MakeStory("  l'\xE9t\xE9 vient.");  // in the story's own character set
    struct Case {
        std::int32_t offset, start, length;
    };
    // The word holding the offset, ending at it, or else the next one.
    const Case cases[] = {{0, 2, 5}, {3, 2, 5}, {7, 2, 5}, {8, 8, 5}, {13, 8, 5}, {14, 14, 0}};
    for (const Case& c : cases) {
        std::int32_t offset = c.offset, length = 255;
        std::uint8_t word[256] = {};
        GetWordAt(story, &offset, &length, word);
        EXPECT_EQ(length, c.length) << c.offset;
        if (c.length) {
            EXPECT_EQ(offset, c.start) << c.offset;
        }
        EXPECT_EQ(word[0], c.length) << c.offset;
    }
    // A marker inside a word and a discretionary hyphen stay in it; an anchor ends it.
    Handle marked = MakeStory("hy\x1Fphen de");
    ASSERT_EQ(InsertSpecialRun(marked, 2, 0x41424360, 0, nullptr, nullptr), 0);  // hy [m] ^ phen
    ASSERT_EQ(InsertAnchorGroup(marked, 10, nullptr), 0);                       // ... d [anchor] e
    std::int32_t offset = 6, length = 255;
    std::uint8_t word[256] = {};
    GetWordAt(marked, &offset, &length, word);
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(length, 8) << "the story positions the word covers";
    EXPECT_EQ(std::string(reinterpret_cast<char*>(word + 1), word[0]), "hyphen");
    offset = 10;
    length = 3;
    GetWordAt(marked, &offset, &length, word);
    EXPECT_EQ(offset, 9);
    EXPECT_EQ(length, 1) << "d, up to the anchor";
    EXPECT_EQ(word[0], 1);
    struct Number {
        const char* prefix;
        std::uint32_t number;
        std::int16_t style;
        const char* text;
    };
    const Number numbers[] = {{"", 14, 1, "14"},      {"A-", 14, 2, "A-XIV"}, {"", 1994, 3, "mcmxciv"},
                              {"", 27, 4, "AA"},      {"", 703, 5, "aaa"},    {"ABCDE", 3, -1, "ABCD3"},
                              {"p", 3, 9, "p"}};
    for (const Number& n : numbers) EXPECT_STREQ(FormatPageNumber(n.prefix, n.number, n.style), n.text);
}

}  // namespace
