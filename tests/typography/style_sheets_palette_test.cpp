// The Style Sheets palette's row order, its check of changed names and
// the rows its lists keep.
#include "typography/style_sheets_palette.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "text/story.h"
#include "text/style_records.h"
#include "text/text_attributes.h"
#include "typography_fixture.h"

namespace {

Handle CharTable(std::initializer_list<const char*> names) {
    std::vector<CharStyleRecord> records;
    for (const char* name : names) {
        CharStyleRecord r{};
        std::strcpy(r.header.name, name);
        r.header.flags = kSheetIsCharacter;
        records.push_back(r);
    }
    Handle h = kNoHandle;
    CopyBytesToNewHandle(records.data(), &h, static_cast<std::int32_t>(records.size() * sizeof(CharStyleRecord)));
    return h;
}

TEST(StyleSheetsPalette, RowsFollowTheNamesWithNoStyleFirst) {
    Handle table = CharTable({"Quote", "Body", "Note", "Body"});
    Handle order = BuildStyleOrderOf(table);
    ASSERT_EQ(GetHandleSize(order), 10);
    const auto* rows = DerefHandleAs<std::uint16_t>(order);
    EXPECT_EQ(rows[0], 0xFFFF);
    // Equal names stay in table order.
    EXPECT_EQ((std::vector<std::uint16_t>(rows + 1, rows + 5)), (std::vector<std::uint16_t>{1, 3, 2, 0}));
    FreeHandle(order);
    FreeHandle(table);
}

TEST(StyleSheetsPalette, TheChecksumSeesNamesAndKeysOnly) {
    Handle table = CharTable({"Quote", "Body"});
    const std::uint32_t before = StyleNameChecksum(table);
    EXPECT_NE(before, 0u);
    DerefHandleAs<CharStyleRecord>(table)[1].attributes.size = 12 << 16;
    EXPECT_EQ(StyleNameChecksum(table), before) << "attributes do not count";
    DerefHandleAs<CharStyleRecord>(table)[1].header.keyCode = 116;
    const std::uint32_t keyed = StyleNameChecksum(table);
    EXPECT_NE(keyed, before);
    DerefHandleAs<CharStyleRecord>(table)[0].header.name[0] = 'q';
    EXPECT_NE(StyleNameChecksum(table), keyed);
    EXPECT_EQ(StyleNameChecksum(kNoHandle), 0u);
    FreeHandle(table);
}

TEST(StyleSheetsPalette, EachListKeepsThreeRowsWithinTheScreen) {
    struct {
        std::int16_t paragraph, character;
        std::int32_t fitting;
        std::int16_t wantParagraph, wantCharacter;
    } cases[] = {
        {3, 3, 40, 3, 3},
        {0, -5, 40, 3, 3},        // numbers from a damaged file
        {1, 30000, 40, 3, 37},    // no more than the screen holds
        {30000, 30000, 40, 37, 3},
        {8, 12, 40, 8, 12},
    };
    for (const auto& c : cases) {
        std::int16_t p = c.paragraph, ch = c.character;
        LimitPaletteRows(&p, &ch, c.fitting);
        EXPECT_EQ(p, c.wantParagraph) << c.paragraph << "/" << c.character;
        EXPECT_EQ(ch, c.wantCharacter) << c.paragraph << "/" << c.character;
    }
}

TEST(StyleSheetsPalette, TheDividerAndAResizeShareTheRows) {
    struct {
        std::int16_t paragraph, character;
        std::int32_t wanted;
        std::int16_t wantParagraph, wantCharacter;
    } divided[] = {
        {3, 3, 5, 3, 3},   // three and three: nothing to give
        {5, 5, 7, 7, 3},
        {5, 5, 9, 7, 3},   // the second list keeps three
        {5, 5, 1, 3, 7},   // and so does the first
        {5, 5, 4, 4, 6},
    };
    for (const auto& c : divided) {
        std::int16_t p = c.paragraph, ch = c.character;
        DividePaletteRows(&p, &ch, c.wanted);
        EXPECT_EQ(p, c.wantParagraph) << c.paragraph << "/" << c.character << " to " << c.wanted;
        EXPECT_EQ(ch, c.wantCharacter) << c.paragraph << "/" << c.character << " to " << c.wanted;
    }
    struct {
        std::int16_t paragraph, character;
        std::int32_t total;
        std::int16_t wantParagraph, wantCharacter;
    } resized[] = {
        {4, 3, 10, 4, 6},  // growth goes to the character list
        {4, 6, 8, 4, 4},   // and so does a shrink
        {6, 4, 7, 4, 3},   // below three there, the paragraph list gives the rest
        {6, 4, 2, 3, 3},   // never below six rows in all
    };
    for (const auto& c : resized) {
        std::int16_t p = c.paragraph, ch = c.character;
        ResizePaletteRows(&p, &ch, c.total);
        EXPECT_EQ(p, c.wantParagraph) << c.paragraph << "/" << c.character << " in " << c.total;
        EXPECT_EQ(ch, c.wantCharacter) << c.paragraph << "/" << c.character << " in " << c.total;
    }
}

}  // namespace

// The plus sign's check: the insertion format against a style sheet's
// character attributes, and over a range every run's type styles.
namespace {

class PaletteMatch : public TypographyTest {
protected:
    void SetUp() override {
        TypographyTest::SetUp();
        box_ = AddTextBox(slot_);
        box_->content = NewStory(slot_);
        story_ = box_->content;
        CurrentTextBox = box_;
        ASSERT_EQ(InsertStoryBytes(story_, 0, "abcdef", 6), 0);
        // "abc" bold, "def" plain.
        SetStorySelection(story_, 0, 3);
        SetSelectionCharAttribute(2, kStyleBold);
    }
    void TearDown() override {
        CurrentTextBox = nullptr;
        TypographyTest::TearDown();
    }
    // The attributes of a style sheet that is the text's start, bold.
    CharAttributeSet BoldStart() {
        CharAttributeSet a = DerefStory(story_)->insertionChar;
        a.style = kStyleBold;
        return a;
    }
    TextBoxRecord* box_ = nullptr;
    Handle story_ = kNoHandle;
};

TEST_F(PaletteMatch, ARangeWhoseRunsDifferInTheirStylesDoesNotMatch) {
    struct Case {
        const char* what;
        std::int32_t start, end;
        bool matches;
    } cases[] = {
        {"the bold run alone", 0, 3, true},
        {"a caret in it", 1, 1, true},
        {"bold and plain runs", 0, 6, false},
    };
    for (const Case& c : cases) {
        SetStorySelection(story_, c.start, c.end);
        UpdateInsertionCharFormat(story_);
        ASSERT_EQ(DerefStory(story_)->insertionChar.style & kStyleBold, kStyleBold) << c.what;
        EXPECT_EQ(SelectionMatchesCharAttributes(BoldStart()), c.matches) << c.what;
    }
    // A plain style sheet asks nothing of the runs' styles.
    SetStorySelection(story_, 3, 6);
    UpdateInsertionCharFormat(story_);
    CharAttributeSet plain = DerefStory(story_)->insertionChar;
    SetStorySelection(story_, 2, 6);
    DerefStory(story_)->insertionChar = plain;
    EXPECT_TRUE(SelectionMatchesCharAttributes(plain));
}

// The style sheets a mixed selection uses, for the dotted icons: each
// paragraph's, and each character run's but the special characters' of
// modules.
TEST_F(PaletteMatch, TheStyleSheetsOfAMixedSelectionLeaveModulesCharactersOut) {
    // "ab" of character style sheet 1, "cd" module characters (special kind
    // 40) of 2, "ef" of 3; the insertion format is the module characters'.
    const std::int32_t styles[3] = {1, 2, 3};
    for (std::int32_t i = 0; i < 3; i++) {
        SetStorySelection(story_, 2 * i, 2 * i + 2);
        SetCharAttribute(story_, 20, styles[i], nullptr, true);
    }
    SetStorySelection(story_, 2, 4);
    SetCharAttribute(story_, 11, 40, nullptr, true);
    DerefStory(story_)->insertionCharStyle = 2;
    SetStorySelection(story_, 0, 6);
    EXPECT_EQ(StyleSheetsInSelection(story_, false), (std::vector<std::uint16_t>{1, 3}));
    EXPECT_EQ(DerefStory(story_)->selectionStart, 0);
    EXPECT_EQ(DerefStory(story_)->selectionEnd, 6);
    SetStorySelection(story_, 1, 5);
    EXPECT_EQ(StyleSheetsInSelection(story_, false), (std::vector<std::uint16_t>{1, 3}));
    // Ends at run boundaries: the run before the start and the one at the
    // end are not in the selection.
    SetStorySelection(story_, 2, 6);
    EXPECT_EQ(StyleSheetsInSelection(story_, false), (std::vector<std::uint16_t>{3}));
    SetStorySelection(story_, 0, 4);
    EXPECT_EQ(StyleSheetsInSelection(story_, false), (std::vector<std::uint16_t>{1}));
    // Two paragraphs, each of its own style sheet.
    ASSERT_EQ(InsertStoryBytes(story_, 3, "\r", 1), 0);
    SetStorySelection(story_, 0, 0);
    SetParaAttribute(story_, 55, 1, nullptr);
    SetStorySelection(story_, 5, 5);
    SetParaAttribute(story_, 55, 2, nullptr);
    SetStorySelection(story_, 2, 5);
    EXPECT_EQ(StyleSheetsInSelection(story_, true), (std::vector<std::uint16_t>{1, 2}));
}

}  // namespace
