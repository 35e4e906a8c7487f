// The hyphenator's story call: the word around the line's last character is
// found in the story text and its breaks come back as offsets from that
// character, the same breaks the single-word call gives.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../text/text_fixture.h"
#include "platform/four_char_code.h"
#include "platform/resource_manager.h"
#include "shell/main_initialisation.h"
#include "shell/quit_cleanup.h"
#include "shell/resource_tables.h"
#include "system/controls/dialog.h"
#include "system/controls/dialog_template.h"
#include "system/display/display.h"
#include "system/module/module.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "tests/program_resources.h"
#include "tests/typography/hyphenation_document.h"
#include "text/character_classes.h"
#include "text/special_text.h"
#include "text/story.h"
#include "text/text_formats.h"
#include "typography/hyphenation_methods.h"
#include "typography/hyphenation_word.h"
#include "typography/suggested_hyphenation.h"

namespace {

class StoryHyphenation : public TextTest {
protected:
    void SetUp() override {
        TextTest::SetUp();
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        SetCurrentResourceFile(GetProgramResourceFile());
        AllocateStartupRecords();
        TakeHyphenationResourceTables();
        const Handle map = LoadResourceByType(MakeFourCharCode("LANG"), 2);
        ASSERT_NE(map, kNoHandle);
        SetHyphenationLanguageMap(DerefHandle(map), GetHandleSize(map));
        CurrentHyphenationSettings() = HyphenationSettings{};
        ResetDocumentHyphenation();
        CurrentHyphenationSettings().minimumBefore = 2;
        CurrentHyphenationSettings().minimumAfter = 2;
        CurrentHyphenationSettings().smallestWord = 3;
    }
    void TearDown() override {
        ForgetResourceTables();
        FreeStartupRecords();
        TextTest::TearDown();
    }
    // The story's text with "-" before every character the story call's mask
    // allows a break at, for a line whose last character is at last.
    static std::string Breaks(Handle story, const std::string& text, std::int32_t first, std::int32_t last,
                              std::uint32_t* maskOut = nullptr) {
        std::uint32_t mask = 0, special = 0;
        LookupHyphenationWord(story, first, last, &mask, &special);
        if (maskOut) *maskOut = mask;
        std::string out;
        for (std::int32_t o = 0; o < static_cast<std::int32_t>(text.size()); ++o) {
            const std::int32_t k = last + 1 - o;
            if (k >= 0 && k < 32 && (mask >> k) & 1u) out.push_back('-');
            out.push_back(text[static_cast<std::size_t>(o)]);
        }
        return out;
    }
};

TEST_F(StoryHyphenation, TheWordAtTheLineEndBreaksAsItsOwnWord) {
    const std::string text = "The hyphenation of computer words.";
    Handle story = MakeStory(text);
    const std::int32_t h = 4, c = 19;  // "hyphenation", "computer"
    struct Case {
        std::int32_t first, last;
        const char* expected;
    } cases[] = {
        // The last character that fits anywhere in the word: the same breaks.
        {0, h + 9, "The hy-phen-ation of computer words."},
        // Breaks past the line end are left out.
        {0, h + 3, "The hy-phenation of computer words."},
        {0, c + 6, "The hyphenation of com-put-er words."},
        // The space after a word: the word before it.
        {0, h + 11, "The hy-phen-ation of computer words."},
        // Fewer letters before the line end than Minimum Before: no break.
        {0, h, "The hyphenation of computer words."},
        // The examined text starts at the line's start.
        {h + 2, h + 9, "The hyphen-ation of computer words."},
    };
    for (const Case& k : cases) EXPECT_EQ(Breaks(story, text, k.first, k.last), k.expected) << k.last;

    // The mask is the single-word call's, moved to the line end.
    std::uint32_t storyMask = 0;
    Breaks(story, text, 0, h + 9, &storyMask);
    std::uint8_t* b = GetHyphenationBuffer();
    std::memset(b, 0, kHyphenationBufferSize);
    b[0] = 11;
    std::memcpy(b + 1, "hyphenation", 11);
    std::uint32_t wordMask = 0, special = 0;
    LookupHyphenationWord(kNoHandle, 0, 0, &wordMask, &special);
    // Single word: bit 16 - i before letter i; story: bit (h + 9) + 1 - (h + i - 1).
    EXPECT_EQ(storyMask, wordMask >> 5);
}

TEST_F(StoryHyphenation, NoWordOrANeverBreakWordGivesNoMask) {
    const std::string text = "   .. hyph\x1F" "enation";
    Handle story = MakeStory(text);
    std::uint32_t mask = 1;
    EXPECT_EQ(Breaks(story, text, 0, 4, &mask), text) << "no word character before the line end";
    EXPECT_EQ(mask, 0u);
    EXPECT_EQ(Breaks(story, text, 0, 14, &mask), text) << "0x1F in the word";
    EXPECT_EQ(mask, 0u);
    EXPECT_EQ(Breaks(story, text, 0, 8, &mask), text) << "0x1F after the line end";
    EXPECT_EQ(mask, 0u);
}

TEST_F(StoryHyphenation, CapitalsAndPossessivesFollowTheSettings) {
    const std::string text = "Computer COMPUTER printer's";
    Handle story = MakeStory(text);
    CurrentHyphenationSettings().breakCapitalized = false;
    EXPECT_EQ(Breaks(story, text, 0, 5), text) << "a capitalised word";
    EXPECT_EQ(Breaks(story, text, 9, 14), "Computer COM-PUT-ER printer's") << "a word in capitals";
    EXPECT_EQ(Breaks(story, text, 18, 24), "Computer COMPUTER print-er's");
}

// Up to version 2 a word that runs into the end of the examined text ends
// on its last letter: that letter counts as the position after the word.
TEST_F(StoryHyphenation, OldVersionsEndAWordCutByTheTextOnItsLastLetter) {
    const std::string cut = "The ruin", followed = "The ruin is";
    Handle atEnd = MakeStory(cut);
    Handle inside = MakeStory(followed);
    for (int version : {9, 3}) {
        SetDocumentVersion(version);
        EXPECT_EQ(Breaks(atEnd, cut, 0, 6), "The ru-in") << version;
    }
    SetDocumentVersion(2);
    EXPECT_EQ(Breaks(atEnd, cut, 0, 6), "The ruin");
    EXPECT_EQ(Breaks(inside, followed, 0, 6), "The ru-in is");
}

}  // namespace

// Special text in the examined window: versions 8 and 9 see the text as
// extraction gives it (a previous-box page number byte 1, a page number
// byte 2, a next-box page number nothing, a module's character its byte),
// version 10 only the ordinary text, earlier versions the raw text.
TEST_F(StoryHyphenation, SpecialTextInTheWindowFollowsTheVersion) {
    const std::string text = "ab  hyphenation";
    Handle story = MakeStory(text);
    ASSERT_EQ(InsertSpecialRun(story, 3, 0x41424300 | kSpecialAnchor, 0, nullptr, nullptr), 0);
    ASSERT_EQ(InsertSpecialRun(story, 3, kSpecialNextBoxPage, 0, nullptr, nullptr), 0);
    ASSERT_EQ(InsertSpecialRun(story, 3, kSpecialPageNumber, 0, nullptr, nullptr), 0);
    ASSERT_EQ(InsertSpecialRun(story, 0, kSpecialPrevBoxPage, 0, nullptr, nullptr), 0);
    // Offsets: [5]0 a1 b2 space3 [6]4 [7]5 [module]6 space7 h8 ... n18.
    ASSERT_EQ(DerefStory(story)->length, 19);
    std::uint8_t raw[19];
    ASSERT_EQ(ReadStoryText(story, 0, 19, raw), 19);
    struct Case {
        int version;
        std::string start;  // the buffer from position 1
    };
    const Case cases[] = {
        {9, "\x01" "ab \x02\x04 hyphenation"},
        {8, "\x01" "ab \x02\x04 hyphenation"},
        {10, std::string(reinterpret_cast<const char*>(raw), 6) + " hyphenation"},
        {7, std::string(reinterpret_cast<const char*>(raw), 19)},
    };
    for (const Case& c : cases) {
        SetDocumentVersion(c.version);
        std::uint32_t mask = 0, special = 0;
        LookupHyphenationWord(story, 0, 16, &mask, &special);
        const std::uint8_t* b = GetHyphenationBuffer();
        std::string seen;
        for (std::size_t i = 0; i < c.start.size(); ++i) seen.push_back(static_cast<char>(b[1 + i]));
        // From the space before the word on the buffer holds break flags:
        // the text before it shows what the window was made of.
        const std::size_t before = c.start.find(" h");
        EXPECT_EQ(seen.substr(0, before), c.start.substr(0, before)) << c.version;
        EXPECT_NE(mask, 0u) << c.version;
    }
}

// In versions 8 and 9 a special character that carries data is one byte of
// the extracted text (its data gives none), and only the program's own
// next-box page number drops out: a module's character of the same kind
// number takes its byte.
TEST_F(StoryHyphenation, SpecialTextDataAndModuleKindsInVersionsEightAndNine) {
    const std::string text = "ab  hyphenation";
    Handle story = MakeStory(text);
    ASSERT_EQ(InsertSpecialRun(story, 3, 0x41424300 | kSpecialAnchor, 2, "xy", nullptr), 0);
    ASSERT_EQ(InsertSpecialRun(story, 0, 0x41424300 | kSpecialNextBoxPage, 0, nullptr, nullptr), 0);
    // Offsets: [module 7]0 a1 b2 space3 [module 1]4 x5 y6 space7 h8 ... n18.
    ASSERT_EQ(DerefStory(story)->length, 19);
    for (int version : {8, 9}) {
        SetDocumentVersion(version);
        std::uint32_t mask = 0, special = 0;
        LookupHyphenationWord(story, 0, 16, &mask, &special);
        const std::uint8_t* b = GetHyphenationBuffer();
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 1), 5), "\x04" "ab \x04") << version;
        EXPECT_NE(b[6], 4) << "the data gives no byte of its own, version " << version;
        EXPECT_NE(mask, 0u) << version;
    }
}

// Suggested Hyphenation takes the word with the paragraph language's own
// character tables, and puts the tables in force back afterwards.
TEST_F(StoryHyphenation, SuggestionUsesTheLanguagesOwnCharacterTables) {
    Handle story = MakeStory("abc+def more");
    Forget(story);
    TextBoxRecord* box = AddTextBox(slot_);
    box->content = story;
    CurrentTextBox = box;
    SetStorySelection(story, 0, 0);
    ParaFormatRecord f;
    ASSERT_TRUE(GetParaFormatRecord(slot_, GetParaRuns(story)[0].format, &f));
    f.useCount = 0;
    f.attributes.language = 3;
    const std::int32_t index = FindOrAddParaFormatIn(slot_, f, nullptr);
    ASSERT_EQ(SetParaRunFormat(story, 0, 0, index), 0);
    ReleaseParaFormatIn(slot_, index, false);

    auto letters = [](const std::string& shown) {
        std::string out;
        for (char c : shown)
            if (c != '-') out.push_back(c);
        return out;
    };
    HyphenationSuggestion shown;
    ASSERT_TRUE(TakeSuggestedHyphenation(&shown));
    EXPECT_EQ(letters(shown.text), "abc") << "a plus sign ends the word";

    // German's own class table makes the plus sign a letter.
    std::uint8_t classes[256];
    std::memcpy(classes, GetCharacterClassTable(), 256);
    classes['+'] = classes['a'];
    std::uint8_t before[256];
    std::memcpy(before, GetCharacterClassTable(), 256);
    SetLanguageCharacterTables(3, classes, nullptr);
    ASSERT_TRUE(TakeSuggestedHyphenation(&shown));
    EXPECT_EQ(letters(shown.text), "abc+def");
    EXPECT_EQ(std::memcmp(GetCharacterClassTable(), before, 256), 0) << "the tables in force come back";
    // Another language's tables stay out.
    SetLanguageCharacterTables(3, nullptr, nullptr);
    SetLanguageCharacterTables(1, classes, nullptr);
    ASSERT_TRUE(TakeSuggestedHyphenation(&shown));
    EXPECT_EQ(letters(shown.text), "abc");
    SetLanguageCharacterTables(1, nullptr, nullptr);
    CurrentTextBox = nullptr;
}

namespace {

// The dialog's word asks for its colours whenever it paints; the dialog
// then draws the change marks over it again, through its private message.
TEST(SuggestedHyphenationDialog, TheWordsColourQueryBringsTheMarksBack) {
    ASSERT_TRUE(sys::SelectDisplay("headless"));
    sys::DialogTemplate t;
    t.style = sys::kStylePopup;
    t.cx = 200;
    t.cy = 60;
    for (std::uint32_t id : {static_cast<std::uint32_t>(kSuggestedHyphenationText), 5u}) {
        sys::DialogItemTemplate text;
        text.id = id;
        text.style = sys::kStyleChild | sys::kStyleVisible;
        text.cx = 100;
        text.cy = 12;
        text.windowClass.kind = sys::NameOrOrdinal::kOrdinal;
        text.windowClass.ordinal = sys::kClassAtomStatic;
        t.items.push_back(text);
    }
    const sys::WindowHandle dialog = sys::CreateDialogFromTemplate(t, 0, SuggestedHyphenationProc, 0);
    ASSERT_NE(dialog, 0u);
    sys::QueuedMessage pending;
    while (sys::PeekWindowMessage(&pending, dialog, kSuggestedHyphenationRepaint, kSuggestedHyphenationRepaint,
                                  sys::kPeekRemove)) {
    }
    auto query = [&](std::uint32_t id) {
        SuggestedHyphenationProc(dialog, sys::kMessageControlColorStatic, 0,
                                 static_cast<sys::LParam>(sys::GetDialogItem(dialog, id)));
        return sys::PeekWindowMessage(&pending, dialog, kSuggestedHyphenationRepaint, kSuggestedHyphenationRepaint,
                                      sys::kPeekRemove);
    };
    EXPECT_TRUE(query(kSuggestedHyphenationText));
    EXPECT_FALSE(query(5)) << "another static control";
    sys::DestroyWindow(dialog);
}

}  // namespace
