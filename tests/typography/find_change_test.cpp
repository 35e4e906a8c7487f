// The Find/Change engine on a story of the current text box: escapes, the
// wildcard, page numbers, whole words, quote and case folding, soft
// characters, replacing in the found capitalisation, and Change All.
#include "typography/find_change.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../text/text_fixture.h"
#include "editing/master_view.h"
#include "editing/undo_state.h"
#include "model/group.h"
#include "model/undo_recording.h"
#include "model/preference_records.h"
#include "model/spread.h"
#include "platform/resource_manager.h"
#include "system/module/module.h"
#include "tests/program_resources.h"
#include "tests/typography/font_fixture.h"
#include "text/style_records.h"
#include "text/text_selection_display.h"
#include "text/undo_record.h"
#include "typography/font_info.h"
#include "typography/font_lists.h"
#include "typography/style_tables.h"
#include "ui/pending_error.h"
#include "ui/quote_style.h"

namespace {

class FindChangeTest : public TextTest {
protected:
    void SetUp() override {
        TextTest::SetUp();
        FindSettings = {};
        FindState = {};
        BuildFoldingTables();
    }
    void TearDown() override {
        FindSettings = {};
        FindState = {};
        TextTest::TearDown();
    }

    // The story of a text box that becomes the current one.
    Handle Current(const std::string& text) {
        Handle story = MakeStory(text);
        Forget(story);
        TextBoxRecord* box = AddTextBox(slot_);
        box->content = story;
        CurrentTextBox = box;
        SetStorySelection(story, 0, 0);
        EXPECT_TRUE(GetCharFormatRecord(slot_, GetCharRuns(story)[0].format, &base_));
        base_.useCount = 0;
        return story;
    }
    void Find(const char* what) { SetFindText(FindSettings.findWhat, what); }
    void ChangeTo(const char* to) { SetFindText(FindSettings.changeTo, to); }

    // Every match, by Find Next from the start of the story.
    std::vector<std::pair<int, int>> AllMatches() {
        std::vector<std::pair<int, int>> matches;
        FindState.changeAll = true;  // no beep at the end
        bool first = true;
        while (FindNextInStory(first)) {
            first = false;
            matches.emplace_back(FindState.foundStart, FindState.foundEnd);
        }
        FindState.changeAll = false;
        return matches;
    }
    // Gives [start, end) a copy of the story's first format, changed.
    void Format(Handle story, std::int32_t start, std::int32_t end, void (*change)(CharFormatRecord&)) {
        CharFormatRecord f = base_;
        change(f);
        const std::int32_t index = FindOrAddCharFormatIn(slot_, f, nullptr);
        ASSERT_EQ(SetCharRunFormat(story, start, end, index), 0);
        ReleaseCharFormatIn(slot_, index, false);  // the runs hold their own uses
    }
    void ParaStyle(Handle story, std::int32_t at, std::uint16_t sheet) {
        ParaFormatRecord f;
        ASSERT_TRUE(GetParaFormatRecord(slot_, GetParaRuns(story)[0].format, &f));
        f.useCount = 0;
        f.styleSheet = sheet;
        const std::int32_t index = FindOrAddParaFormatIn(slot_, f, nullptr);
        ASSERT_EQ(SetParaRunFormat(story, at, at, index), 0);
        ReleaseParaFormatIn(slot_, index, false);
    }
    std::uint16_t StyleAt(Handle story, std::int32_t offset) {
        CharFormatRecord f;
        EXPECT_TRUE(GetCharFormatRecord(slot_, FindCharRunAt(story, offset, nullptr, nullptr, true), &f));
        return f.attributes.style;
    }
    CharFormatRecord base_{};
    static std::string Expanded(const char* in) {
        std::uint8_t source[256], out[256];
        SetFindText(source, in);
        ExpandEscapes(out, source);
        return std::string(reinterpret_cast<char*>(out + 1), out[0]);
    }
};

using Matches = std::vector<std::pair<int, int>>;

TEST_F(FindChangeTest, EscapeSequencesExpandToTheirCodes) {
    struct Case {
        const char* in;
        std::string out;
        bool ignoreCase;
    };
    const Case cases[] = {
        {"\\t\\p\\n\\c\\b\\f\\.", "\x09\x0D\x07\x0B\x0C\x0F\x10", false},
        {"\\?\\/", "\x0E\x0E", false},
        {"\\2\\3\\4", "\x01\x02\x03", false},
        {"a\\\\b", "a\\b", false},
        {"\\x\\q", "xq", false},      // any other character stands for itself
        {"ab\\", "ab\\", false},       // an escape at the end stays
        {"\\P", "P", false},           // exact: P is not the letter p
        {"\\P", "\x0D", true},         // folded first with Ignore Case
    };
    for (const Case& c : cases) {
        FindSettings.ignoreCase = c.ignoreCase;
        EXPECT_EQ(Expanded(c.in), c.out) << c.in;
    }
    std::uint8_t text[256];
    SetFindText(text, "a\\?b");
    EXPECT_TRUE(HasWildcardEscape(text));
    SetFindText(text, "a\\\\?b");
    EXPECT_FALSE(HasWildcardEscape(text)) << "an escaped backslash before ?";
    // Texts are cut to 81 characters.
    SetFindText(text, std::string(100, 'x').c_str());
    EXPECT_EQ(text[0], kFindTextCapacity);
}

// A resource file of the given UTIL resources, opened as the newest of the
// chain (as an interface language module would be).
class FindChangeTablesTest : public FindChangeTest {
protected:
    void TearDown() override {
        if (file_ > 0) {
            SetQuoteStyle(0);
            CloseResourceFile(file_);
        }
        if (ApplicationPreferences* preferences = GetApplicationPreferences()) preferences->quotesFormat = 0;
        FindChangeTest::TearDown();
    }
    void Tables(const std::vector<std::pair<std::int16_t, std::vector<std::uint8_t>>>& resources) {
        const std::string path = temp_ + "/tables.rsrc";
        ASSERT_EQ(CreateResourceFileByName(path.c_str()), kResourceOk);
        ASSERT_EQ(OpenResourceFileWithRef(0, 0, path.c_str(), kPermissionReadWrite, &file_), kResourceOk);
        SetCurrentResourceFile(file_);
        for (const auto& [id, bytes] : resources) {
            Handle h = kNoHandle;
            ASSERT_EQ(CopyBytesToNewHandle(bytes.data(), &h, static_cast<std::int32_t>(bytes.size())), 0);
            AddResource(h, MakeFourCharCode("UTIL"), id, nullptr);
        }
    }
    std::int16_t file_ = 0;
};

TEST_F(FindChangeTablesTest, EscapesComeFromTheTablesOfTheLanguageInForce) {
    // Escape character "#", and "\r" in the place of "\p".
    std::vector<std::uint8_t> format(16, 0);
    format[9] = '?';
    format[10] = '/';
    format[11] = '#';
    const std::string letters = "trncb?/234\\.f";
    Tables({{5, format},
            {8, std::vector<std::uint8_t>(letters.begin(), letters.end())},
            {9, {9, 13, 7, 11, 12, 14, 14, 1, 2, 3, 92, 16, 15}}});
    EXPECT_EQ(Expanded("#r#p#?"), "\rp\x0E");
    EXPECT_EQ(Expanded("\\p"), "\\p") << "the backslash is no escape character here";
    std::uint8_t text[256];
    SetFindText(text, "a#/b");
    EXPECT_TRUE(HasWildcardEscape(text));
    SetFindText(text, "a\\?b");
    EXPECT_FALSE(HasWildcardEscape(text));
}

TEST_F(FindChangeTablesTest, TheQuoteStyleInForceIsFoldedAndTyped) {
    Tables({{17, {0x93, 0x94, 0x91, 0x92, 0x94, 0x94, 0x91, 0x92, 0x84, 0x93, 0x91, 0x92, 0xAB, 0xBB, 0x91, 0x92,
                  0xBB, 0xAB, 0x91, 0x92}}});
    ASSERT_TRUE(SetQuoteStyle(3));  // guillemets
    // Typing follows the preferences' quote style, which start-up gives the
    // tables too.
    ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
    ASSERT_TRUE(LoadApplicationPreferences());
    GetApplicationPreferences()->quotesFormat = 3;
    FindSettings.typographerQuotes = true;
    Handle story = Current("say \xABhi\xBB and \x93hi\x94");
    Find("\"hi\"");
    EXPECT_EQ(AllMatches(), (Matches{{4, 8}})) << "the previous style's quotes are themselves again";
    ChangeTo("\"yo\"");
    ASSERT_TRUE(FindNextInStory(true));
    ASSERT_EQ(ChangeFoundText(), 0);
    EXPECT_EQ(Text(story), "say \xAByo\xBB and \x93hi\x94");
}

TEST_F(FindChangeTest, WildcardParagraphEndsAndPageNumbers) {
    Current("cat hat\rbat at");
    Find("\\?at");
    EXPECT_EQ(AllMatches(), (Matches{{0, 3}, {4, 7}, {8, 11}, {11, 14}}));
    Find("\\p");
    EXPECT_EQ(AllMatches(), (Matches{{7, 8}}));

    // page numbers of the previous box, this box and the next: "a[5]b[6]c[7]"
    Handle story = Current("abc");
    ASSERT_EQ(InsertSpecialRun(story, 1, kSpecialPrevBoxPage, 0, nullptr, nullptr), 0);
    ASSERT_EQ(InsertSpecialRun(story, 3, kSpecialPageNumber, 0, nullptr, nullptr), 0);
    ASSERT_EQ(InsertSpecialRun(story, 5, kSpecialNextBoxPage, 0, nullptr, nullptr), 0);
    ASSERT_EQ(Text(story), "a\x04" "b\x04" "c\x04");
    Find("\\3");
    EXPECT_EQ(AllMatches(), (Matches{{3, 4}}));
    Find("\\2");
    EXPECT_EQ(AllMatches(), (Matches{{1, 2}}));
    Find("b\\3c\\4");
    EXPECT_EQ(AllMatches(), (Matches{{2, 6}}));
}

TEST_F(FindChangeTest, WholeWordRefusesMatchesInsideWords) {
    struct Case {
        const char* text;
        bool wholeWord;
        Matches expected;
    };
    const Case cases[] = {
        {"concatenate", true, {}},
        {"cats", true, {}},
        {"cat.", true, {{0, 3}}},
        {"(cat)", true, {{1, 4}}},
        {"a cat", true, {{2, 5}}},
        {"concatenate", false, {{3, 6}}},
        {"cats", false, {{0, 3}}},
    };
    Find("cat");
    for (const Case& c : cases) {
        FindSettings.wholeWord = c.wholeWord;
        Current(c.text);
        EXPECT_EQ(AllMatches(), c.expected) << c.text << " whole word " << c.wholeWord;
    }
    // A pattern that ends in punctuation may touch the next word.
    FindSettings.wholeWord = true;
    Current("cat.dog");
    Find("cat.");
    EXPECT_EQ(AllMatches(), (Matches{{0, 4}}));
}

TEST_F(FindChangeTest, TypographersQuotesFindCurlyApostrophes) {
    Current("I don\x92t know");
    Find("don't");
    EXPECT_EQ(AllMatches(), Matches{}) << "quotes are not folded without typographer's quotes";
    FindSettings.typographerQuotes = true;
    EXPECT_EQ(AllMatches(), (Matches{{2, 7}}));
    // A new quote style folds its own characters and gives back the old ones.
    const std::uint8_t guillemets[4] = {0x8B, 0x9B, 0xAB, 0xBB};
    SetFoldedQuotes(guillemets);
    EXPECT_EQ(AllMatches(), Matches{});
    Current("say \xABhi\xBB");
    Find("\"hi\"");
    EXPECT_EQ(AllMatches(), (Matches{{4, 8}}));
}

TEST_F(FindChangeTest, SoftCharactersInsideAWordDoNotStopTheMatch) {
    Current("hy\x1Fphen\x1F" "ation");
    Find("hyphenation");
    EXPECT_EQ(AllMatches(), (Matches{{0, 13}}));
    Find("\x1Fphen");
    EXPECT_EQ(AllMatches(), (Matches{{2, 7}})) << "a soft character still matches itself first";
}

TEST_F(FindChangeTest, ModeZeroTestsOnlyTheStartOffset) {
    Current("a cat");
    Find("cat");
    bool found = true;
    std::int32_t start = 2, end = 0;
    EXPECT_TRUE(FindTextInStory(0, nullptr, &found, &start, &end));
    EXPECT_TRUE(found);
    start = 1;
    EXPECT_FALSE(FindTextInStory(0, nullptr, &found, &start, &end));
    EXPECT_FALSE(found);
}

TEST_F(FindChangeTest, NoMatchBeepsAndKeepsTheFoundRange) {
    Handle story = Current("cat dog");
    Find("cat");
    ASSERT_TRUE(FindNextInStory(false));
    const std::int32_t beeps = CountSystemBeeps();
    EXPECT_FALSE(FindNextInStory(false));
    EXPECT_EQ(CountSystemBeeps(), beeps + 1);
    EXPECT_TRUE(FindState.found);
    EXPECT_EQ(FindState.foundStart, 0);
    EXPECT_EQ(FindState.foundEnd, 3);
    EXPECT_EQ(DerefStory(story)->selectionStart, 0);
    EXPECT_EQ(DerefStory(story)->selectionEnd, 3);
    // Find First starts at the story's beginning again.
    EXPECT_TRUE(FindNextInStory(true));
    EXPECT_EQ(FindState.foundStart, 0);
}

TEST_F(FindChangeTest, IgnoreCaseReplacesInTheFoundCapitalisation) {
    Handle story = Current("THE The the tHe");
    FindSettings.ignoreCase = true;
    Find("the");
    ChangeTo("a");
    ASSERT_TRUE(FindNextInStory(false));
    EXPECT_EQ(ChangeAllFound(), 4);
    EXPECT_EQ(Text(story), "A A a a") << "a mixed capitalisation keeps the Change To text as it is";
    ExpectSound(story);
    // Without Ignore Case the Change To text is inserted as typed.
    FindSettings.ignoreCase = false;
    FindState = {};
    story = Current("THE the");
    Find("the");
    ChangeTo("a");
    ASSERT_TRUE(FindNextInStory(false));
    EXPECT_EQ(FindState.foundStart, 4);
    ASSERT_EQ(ChangeFoundText(), 0);
    EXPECT_EQ(Text(story), "THE a");
    EXPECT_EQ(DerefStory(story)->selectionStart, 4);
    EXPECT_EQ(DerefStory(story)->selectionEnd, 5);
}

TEST_F(FindChangeTest, ChangeAllChangesFromTheCurrentMatchToTheEnd) {
    ASSERT_TRUE(test_resources::ReopenProgramResources());
    Handle story = Current("cat cat cat cat cat");
    Find("cat");
    ChangeTo("dog");
    for (int i = 0; i < 3; i++) ASSERT_TRUE(FindNextInStory(false));
    ASSERT_EQ(FindState.foundStart, 8);
    const std::int32_t beeps = CountSystemBeeps();
    const std::int32_t count = ChangeAllFound();
    EXPECT_EQ(count, 3);
    EXPECT_EQ(CountSystemBeeps(), beeps) << "Change All ends without a beep";
    EXPECT_EQ(Text(story), "cat cat dog dog dog");
    EXPECT_EQ(DerefStory(story)->selectionStart, 16);
    EXPECT_EQ(DerefStory(story)->selectionEnd, 19);
    char message[64];
    CountChangedMessage(count, message, sizeof message);
    EXPECT_STREQ(message, "3 instances changed.");
    CountChangedMessage(1, message, sizeof message);
    EXPECT_STREQ(message, "1 instance changed.");
    CountChangedMessage(0, message, sizeof message);
    EXPECT_STREQ(message, "0 instances changed.");
    ExpectSound(story);
    CloseAllResourceFiles();
}

TEST_F(FindChangeTest, ReplacementMakesPageNumbersAndTypographicQuotes) {
    Handle story = Current("page X of Y");
    Find("X");
    ChangeTo("\\3");
    ASSERT_TRUE(FindNextInStory(false));
    ASSERT_EQ(ChangeFoundText(), 0);
    EXPECT_EQ(Text(story), "page \x04 of Y");
    EXPECT_EQ(GetSpecialKindAt(story, 5), kSpecialPageNumber);
    EXPECT_EQ(DerefStory(story)->pageNumberCharCount, 1);
    EXPECT_EQ(FindState.foundEnd - FindState.foundStart, 1);
    // The new page number is found as one.
    Find("\\3 of");
    EXPECT_TRUE(FindNextInStory(true));
    EXPECT_EQ(FindState.foundStart, 5);

    FindSettings.typographerQuotes = true;
    story = Current("he said hi");
    Find("hi");
    ChangeTo("\"hi\" and 'it's'");
    ASSERT_TRUE(FindNextInStory(false));
    ASSERT_EQ(ChangeFoundText(), 0);
    EXPECT_EQ(Text(story), "he said \x93hi\x94 and \x91it\x92s\x92");
    ExpectSound(story);
    // The quotes come as typing makes them: a quote right after its own
    // opening one closes it; one after a no-break space opens.
    story = Current("an X and \xA0Y");
    Find("X");
    ChangeTo("\"\"");
    ASSERT_TRUE(FindNextInStory(false));
    ASSERT_EQ(ChangeFoundText(), 0);
    Find("Y");
    ChangeTo("'y'");
    ASSERT_TRUE(FindNextInStory(false));
    ASSERT_EQ(ChangeFoundText(), 0);
    EXPECT_EQ(Text(story), "an \x93\x94 and \xA0\x91y\x92");
}

// Quotes in the Change To text stay straight where the text goes on in a
// symbol font: its quote codes are characters of its own.
TEST_F(FindChangeTest, ReplacementInASymbolFontKeepsStraightQuotes) {
    struct Folder : font_fixture::FontFolderTest {
        void TestBody() override {}
        void Open() { SetUp(); }
        void Close() { TearDown(); }
    } folder;
    folder.Open();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(BuildInstalledFontList(), 0);
    auto* info = const_cast<FontInfoRecord*>(GetFontInfoRecord(font_fixture::kSingleFace));
    ASSERT_NE(info, nullptr);
    const std::uint16_t kept = info->flags;
    FindSettings.typographerQuotes = true;
    for (const bool symbol : {true, false}) {
        SCOPED_TRACE(symbol ? "symbol font" : "text font");
        info->flags = static_cast<std::uint16_t>(symbol ? kept | kFontInfoSymbol : kept & ~kFontInfoSymbol);
        Handle story = Current("say X");
        Format(story, 0, 5, [](CharFormatRecord& f) { f.attributes.font = font_fixture::kSingleFace; });
        Find("X");
        ChangeTo("'a\"");
        ASSERT_TRUE(FindNextInStory(false));
        ASSERT_EQ(ChangeFoundText(), 0);
        EXPECT_EQ(Text(story), symbol ? "say 'a\"" : "say \x91" "a\x94");
    }
    info->flags = kept;
    folder.Close();
}

// A search and a replacement end the typing under way: its undo state is
// dropped before anything is found or changed. Change All's searches leave
// it to the replacements.
TEST_F(FindChangeTest, SearchAndReplacementEndTheTextEditingState) {
    static std::vector<std::int16_t> kinds;
    kinds.clear();
    const UndoRecordingHooks saved = GetUndoRecordingHooks();
    UndoRecordingHooks hooks = saved;
    hooks.prepareUndo = [](std::int16_t kind) { kinds.push_back(kind); };
    SetUndoRecordingHooks(hooks);
    Handle story = Current("cat cat");
    Find("cat");
    ChangeTo("dog");
    ASSERT_TRUE(FindNextInStory(false));
    EXPECT_EQ(kinds, std::vector<std::int16_t>{kUndoNothing}) << "the search";
    kinds.clear();
    std::int32_t start = FindState.foundStart, end = FindState.foundEnd;
    ASSERT_EQ(ReplaceFoundText(&start, &end), 0);
    ASSERT_FALSE(kinds.empty());
    EXPECT_EQ(kinds.front(), kUndoNothing) << "the replacement, before it deletes";
    kinds.clear();
    FindState.changeAll = true;
    bool found = true;
    std::int32_t from = 0, to = 0;
    EXPECT_TRUE(FindTextInStory(1, nullptr, &found, &from, &to));
    EXPECT_TRUE(kinds.empty()) << "a search of Change All";
    FindState.changeAll = false;
    SetUndoRecordingHooks(saved);
    EXPECT_EQ(Text(story), "dog cat");
}

TEST_F(FindChangeTest, AttributeCriteriaFindRunsThatMeetThemAll) {
    // 0-4 bold, 4-8 bold italic, 8-12 plain in font 3, 12-16 bold at 24 pt;
    // paragraphs "aaaabbbb\r" (style sheet 2) and "ccccddd".
    Handle story = Current("aaaabbb\rccccddd");
    Format(story, 0, 4, [](CharFormatRecord& f) { f.attributes.style = kStyleBold; });
    Format(story, 4, 8, [](CharFormatRecord& f) { f.attributes.style = kStyleBold | kStyleItalic; });
    Format(story, 8, 12, [](CharFormatRecord& f) { f.attributes.font = 3; f.styleSheet = 4; });
    Format(story, 12, 15, [](CharFormatRecord& f) { f.attributes.style = kStyleBold; f.attributes.size = Pt(24); });
    ParaStyle(story, 0, 2);
    struct Case {
        const char* name;
        FindAttributeCriteria criteria;
        Matches expected;
    };
    FindAttributeCriteria boldExactly{.style = kStyleBold, .mask = kCriterionStyle};
    FindAttributeCriteria boldAnyItalic{.style = kStyleBold, .mask = kCriterionStyle,
                                        .styleCare = static_cast<std::uint16_t>(~kStyleItalic)};
    FindAttributeCriteria font3{.font = 3, .mask = kCriterionFont};
    FindAttributeCriteria size24{.size = Pt(24), .mask = kCriterionSize};
    FindAttributeCriteria charSheet4{.styleSheet = 4, .mask = kCriterionStyleSheet};
    FindAttributeCriteria paraSheet2{.styleSheet = 2, .mask = kCriterionStyleSheet, .paragraphStyleSheet = true};
    FindAttributeCriteria paraSheet2Bold = paraSheet2;
    paraSheet2Bold.mask |= kCriterionStyle;
    paraSheet2Bold.style = kStyleBold;
    paraSheet2Bold.styleCare = static_cast<std::uint16_t>(~kStyleItalic);
    const Case cases[] = {
        {"bold exactly", boldExactly, {{0, 4}, {12, 15}}},
        {"bold, italic either", boldAnyItalic, {{0, 8}, {12, 15}}},
        {"font", font3, {{8, 12}}},
        {"size", size24, {{12, 15}}},
        {"character style sheet", charSheet4, {{8, 12}}},
        {"paragraph style sheet", paraSheet2, {{0, 8}}},
        {"paragraph style sheet and bold", paraSheet2Bold, {{0, 8}}},
    };
    FindSettings.ignoreAttributes = false;
    FindSettings.findText = false;
    for (const Case& c : cases) {
        FindSettings.findAttributes = c.criteria;
        EXPECT_EQ(AllMatches(), c.expected) << c.name;
    }
    // A selection reaching into a matching range takes the matching runs
    // before it back, but none before the selection's start.
    FindSettings.findAttributes = boldAnyItalic;
    for (const auto& [selection, expected] : {std::pair{std::pair{0, 6}, std::pair{0, 8}}, {{2, 6}, {4, 8}}}) {
        FindState = {};
        SetStorySelection(story, selection.first, selection.second);
        ASSERT_TRUE(FindNextInStory(false));
        EXPECT_EQ(std::pair(FindState.foundStart, FindState.foundEnd), expected) << selection.first;
    }
    // With text as well, the text must lie within a matching range: "ab" at
    // 3-5 straddles bold and bold italic, so only italic either finds it.
    FindSettings.findText = true;
    Find("ab");
    FindSettings.findAttributes = boldExactly;
    EXPECT_EQ(AllMatches(), Matches{});
    FindSettings.findAttributes = boldAnyItalic;
    EXPECT_EQ(AllMatches(), (Matches{{3, 5}}));
    Find("d");
    FindSettings.findAttributes = boldExactly;
    EXPECT_EQ(AllMatches(), (Matches{{12, 13}, {13, 14}, {14, 15}}));
}

TEST_F(FindChangeTest, TypeStyleChangeSetsDecidesAndKeepsBits) {
    Handle story = Current("one two");
    Format(story, 0, 3, [](CharFormatRecord& f) { f.attributes.style = kStyleItalic | kStyleUnderline; });
    Format(story, 3, 7, [](CharFormatRecord& f) { f.attributes.style = kStyleItalic; });
    // Bold on, Italic off, the rest either.
    std::uint8_t tri[13];
    std::fill(std::begin(tri), std::end(tri), kTriStateEither);
    tri[1] = 1;
    tri[2] = 0;
    std::uint16_t on = 0, either = 0;
    StyleBitsFromTriStates(tri, &on, &either);
    EXPECT_EQ(on, kStyleBold);
    EXPECT_EQ(either & (kStyleBold | kStyleItalic), 0);
    EXPECT_NE(either & kStyleUnderline, 0);

    FindSettings.ignoreAttributes = false;
    FindSettings.changeText = false;
    Find("one two");
    FindSettings.changeAttributes = {.style = on, .mask = kCriterionStyle, .styleCare = static_cast<std::uint16_t>(~either)};
    ASSERT_TRUE(FindNextInStory(false));
    ASSERT_EQ(ChangeFoundText(), 0);
    EXPECT_EQ(Text(story), "one two") << "the text is left alone";
    EXPECT_EQ(StyleAt(story, 0), kStyleBold | kStyleUnderline);
    EXPECT_EQ(StyleAt(story, 5), kStyleBold);
    ExpectSound(story);

    // A style sheet is applied over the match, in its paragraph or
    // character form.
    DocumentRecord* document = GetDocumentRecord(slot_);
    const std::int32_t paraCount =
        document->paragraphStyles == kNoHandle ? 0 : GetHandleSize(document->paragraphStyles) / kParaStyleBytes;
    ParaStyleRecord centred{};
    std::strcpy(centred.header.name, "Centred");
    ParaFormatRecord own;
    ASSERT_TRUE(GetParaFormatRecord(slot_, GetParaRuns(story)[0].format, &own));
    centred.paragraph = own.attributes;
    centred.paragraph.alignment = 1;
    centred.tabs = kNoHandle;
    ASSERT_TRUE(SetTableSize(&document->paragraphStyles, (paraCount + 1) * kParaStyleBytes));
    DerefHandleAs<ParaStyleRecord>(document->paragraphStyles)[paraCount] = centred;
    const std::int32_t charCount =
        document->characterStyles == kNoHandle ? 0 : GetHandleSize(document->characterStyles) / kCharStyleBytes;
    CharStyleRecord italic{};
    std::strcpy(italic.header.name, "Italic");
    italic.header.flags = kSheetIsCharacter;
    italic.attributes = base_.attributes;
    italic.attributes.style = kStyleItalic;
    ASSERT_TRUE(SetTableSize(&document->characterStyles, (charCount + 1) * kCharStyleBytes));
    DerefHandleAs<CharStyleRecord>(document->characterStyles)[charCount] = italic;

    FindSettings.changeAttributes = {.styleSheet = static_cast<std::int16_t>(paraCount + 1),
                                     .mask = kCriterionStyleSheet, .paragraphStyleSheet = true};
    ASSERT_EQ(ChangeFoundText(), 0);
    ParaFormatRecord para;
    ASSERT_TRUE(GetParaFormatRecord(slot_, GetParaRuns(story)[0].format, &para));
    EXPECT_EQ(para.styleSheet, paraCount + 1);
    FindSettings.changeAttributes = {.styleSheet = static_cast<std::int16_t>(charCount + 1),
                                     .mask = kCriterionStyleSheet, .paragraphStyleSheet = false};
    FindState.changeAll = true;
    ASSERT_EQ(ChangeFoundText(), 0);
    FindState.changeAll = false;
    for (const std::int32_t at : {0, 6}) {
        CharFormatRecord f;
        ASSERT_TRUE(GetCharFormatRecord(slot_, FindCharRunAt(story, at, nullptr, nullptr, true), &f));
        EXPECT_EQ(f.styleSheet, charCount + 1) << at;
    }
    ExpectSound(story);
}

TEST_F(FindChangeTest, DocumentScopeWalksTheSpreadsBoxes) {
    // Each new box stands first on the spread, so "second" is searched first.
    Handle first = Current("cat one");
    TextBoxRecord* firstBox = CurrentTextBox;
    Handle second = Current("two cat");
    TextBoxRecord* secondBox = CurrentTextBox;
    CurrentTextBox = firstBox;
    FindSettings.documentScope = true;
    Find("cat");
    ChangeTo("dog");
    ASSERT_TRUE(FindNextInStory(false));
    EXPECT_EQ(FindState.currentBox, firstBox);
    const std::int32_t beeps = CountSystemBeeps();
    EXPECT_FALSE(FindNextInStory(false)) << "the first box is the spread's last";
    EXPECT_EQ(CountSystemBeeps(), beeps + 1);
    // Find First starts at the first spread's first box and moves the
    // current box with the match.
    ASSERT_TRUE(FindNextInStory(true));
    EXPECT_EQ(CurrentTextBox, secondBox);
    EXPECT_EQ(FindState.foundStart, 4);
    EXPECT_EQ(ChangeAllFound(), 2);
    EXPECT_EQ(Text(second), "two dog");
    EXPECT_EQ(Text(first), "dog one");
    EXPECT_EQ(CurrentTextBox, firstBox);
}

// A match in another box takes the shown selection with it: the box left
// hides its selection, the box found shows its own.
TEST_F(FindChangeTest, AMatchInAnotherBoxMovesTheShownSelection) {
    Handle first = Current("cat one");
    TextBoxRecord* firstBox = CurrentTextBox;
    Handle second = Current("two cat");
    TextBoxRecord* secondBox = CurrentTextBox;
    CurrentTextBox = firstBox;
    SetCurrentItem(firstBox);
    ShowTextSelection(firstBox);
    ASSERT_EQ(DerefStory(first)->selectionDisplayCount, 1);
    FindSettings.documentScope = true;
    Find("cat");
    ASSERT_TRUE(FindNextInStory(true));
    EXPECT_EQ(CurrentTextBox, secondBox);
    EXPECT_EQ(CurrentItem, secondBox);
    EXPECT_EQ(DerefStory(first)->selectionDisplayCount, 0);
    EXPECT_EQ(DerefStory(second)->selectionDisplayCount, 1);
    HideTextSelection(secondBox);
}

// The attribute matcher over a spread's items: it passes over the items
// before the current one unless restarting, finds runs or text in the boxes
// that begin chains, and moves the current item with a match.
TEST_F(FindChangeTest, MatchTextAttributesWalksTheSpreadsItems) {
    Handle plain = Current("plain text");
    TextBoxRecord* plainBox = CurrentTextBox;
    Handle bold = Current("some bold words");
    TextBoxRecord* boldBox = CurrentTextBox;
    Format(bold, 5, 9, [](CharFormatRecord& f) { f.attributes.style = kStyleBold; });
    (void)plain;
    // The newest box stands first on the spread.
    ItemRecord* firstItem = ItemAt(GetSpreadByIndex(1)->next);
    ASSERT_EQ(firstItem, boldBox);
    const FindAttributeCriteria boldRuns{.style = kStyleBold, .mask = kCriterionStyle};
    std::int32_t start = 0, end = 0, outStart = -1, outEnd = -1;
    bool restart = true, found = false;
    ItemRecord* currentItem = nullptr;
    EXPECT_EQ(MatchTextAttributes(firstItem, boldRuns, true, &start, &end, &restart, &currentItem, false, &found,
                                  &outStart, &outEnd),
              boldBox);
    EXPECT_TRUE(found);
    EXPECT_EQ(outStart, 5);
    EXPECT_EQ(outEnd, 9);
    EXPECT_EQ(currentItem, boldBox);
    EXPECT_FALSE(restart);
    // From the match on, nothing more is bold.
    start = outStart;
    end = outEnd;
    EXPECT_EQ(MatchTextAttributes(firstItem, boldRuns, true, &start, &end, &restart, &currentItem, false, &found,
                                  &outStart, &outEnd),
              nullptr);
    EXPECT_FALSE(found);
    // Text mode: from the bold box's match on, "text" lies in the next box,
    // whose offsets start again at 0.
    Find("text");
    EXPECT_EQ(MatchTextAttributes(firstItem, boldRuns, true, &start, &end, &restart, &currentItem, true, &found,
                                  &outStart, &outEnd),
              plainBox);
    EXPECT_EQ(outStart, 6);
    EXPECT_EQ(outEnd, 10);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(currentItem, plainBox);
    // Without walking, only the given item is examined.
    currentItem = nullptr;
    EXPECT_EQ(MatchTextAttributes(firstItem, boldRuns, false, &start, &end, &restart, &currentItem, true, &found,
                                  &outStart, &outEnd),
              nullptr);
}

TEST_F(FindChangeTest, PrepareFindStartTakesTheCurrentSelection) {
    Handle story = Current("find me here");
    SetStorySelection(story, 5, 7);
    std::int32_t start = -1, end = -1;
    TextBoxRecord* box = nullptr;
    PrepareFindStart(&start, &end, &box);
    EXPECT_EQ(box, CurrentTextBox);
    EXPECT_EQ(start, 5);
    EXPECT_EQ(end, 7);
    EXPECT_EQ(FindState.currentBox, CurrentTextBox);
    CurrentTextBox = nullptr;
    PrepareFindStart(&start, &end, &box);
    EXPECT_EQ(box, nullptr);
}

// In master view a match on another master shows that master.
TEST_F(FindChangeTest, AMatchOnAnotherMasterShowsThatMaster) {
    ASSERT_EQ(SetMasterPageView(3, false), kMasterViewDone);
    ASSERT_EQ(CurrentDocument->shownMasterPage, 3);
    // The new box stands on the first spread of the view, master 1.
    Handle story = Current("a cat");
    TextBoxRecord* found = CurrentTextBox;
    ASSERT_EQ(SpreadAt(found->spread), GetSpreadByIndex(1));
    CurrentTextBox = nullptr;
    FindSettings.documentScope = true;
    Find("cat");
    ASSERT_TRUE(FindNextInStory(true));
    EXPECT_EQ(CurrentTextBox, found);
    EXPECT_EQ(CurrentDocument->shownMasterPage, 1);
    EXPECT_EQ(CurrentDocument->masterView, 1);
    (void)story;
    SetMasterPageView(0, false);
}

// Change and Change All are taken back by one Undo each, as typing over the
// matches: the text, every character's format and every paragraph's format
// come back as they were, and Redo gives the change back.
class FindChangeUndoTest : public FindChangeTest {
protected:
    // The program's resources first: the new document and the clipboard
    // document take their style tables from them, as at start-up.
    void SetUp() override {
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        FindChangeTest::SetUp();
        MakeHolders();
    }
    void TearDown() override {
        ResetUndoState();
        FindChangeTest::TearDown();
    }
    // The text, then each character's and each paragraph's format record
    // (use counts left out), as bytes.
    std::string Snapshot(Handle story) {
        std::string out = Text(story);
        const StoryRecord* s = DerefStory(story);
        for (std::int32_t i = 0; i < s->length; i++) {
            CharFormatRecord f{};
            std::int32_t run = 0, start = 0;
            FindCharRunAt(story, i, &run, &start, true);
            EXPECT_TRUE(GetCharFormatRecord(slot_, GetCharRuns(story)[run].format, &f));
            f.useCount = 0;
            out.append(reinterpret_cast<const char*>(&f), sizeof f);
        }
        for (std::int32_t r = 0; r < DerefStory(story)->paraRunCount; r++) {
            ParaFormatRecord p{};
            EXPECT_TRUE(GetParaFormatRecord(slot_, GetParaRuns(story)[r].format, &p));
            p.useCount = 0;
            out += std::to_string(GetParaRuns(story)[r].length);
            out.append(reinterpret_cast<const char*>(&p), sizeof p);
        }
        return out;
    }
    // A paragraph style sheet "Centred" added to the document: its number.
    std::int16_t AddCentredSheet(Handle story) {
        DocumentRecord* document = GetDocumentRecord(slot_);
        const std::int32_t count =
            document->paragraphStyles == kNoHandle ? 0 : GetHandleSize(document->paragraphStyles) / kParaStyleBytes;
        ParaStyleRecord centred{};
        std::strcpy(centred.header.name, "Centred");
        ParaFormatRecord own;
        EXPECT_TRUE(GetParaFormatRecord(slot_, GetParaRuns(story)[0].format, &own));
        centred.paragraph = own.attributes;
        centred.paragraph.alignment = 1;
        centred.tabs = kNoHandle;
        EXPECT_TRUE(SetTableSize(&document->paragraphStyles, (count + 1) * kParaStyleBytes));
        DerefHandleAs<ParaStyleRecord>(document->paragraphStyles)[count] = centred;
        return static_cast<std::int16_t>(count + 1);
    }
    // Three paragraphs, the second right-aligned, a bold and an italic word.
    Handle Sample() {
        Handle story = Current("cat one\rbig cat two\rsix cat");
        Format(story, 4, 7, [](CharFormatRecord& f) { f.attributes.style = kStyleBold; });
        Format(story, 12, 15, [](CharFormatRecord& f) { f.attributes.style = kStyleItalic; });
        ParaFormatRecord f;
        EXPECT_TRUE(GetParaFormatRecord(slot_, GetParaRuns(story)[1].format, &f));
        f.useCount = 0;
        f.attributes.alignment = 2;
        const std::int32_t index = FindOrAddParaFormatIn(slot_, f, nullptr);
        EXPECT_EQ(SetParaRunFormat(story, 9, 9, index), 0);
        ReleaseParaFormatIn(slot_, index, false);
        SetStorySelection(story, 0, 0);
        return story;
    }
};

TEST_F(FindChangeUndoTest, UndoTakesBackOneChangeOrAWholeChangeAllAndRedoGivesItBack) {
    struct Case {
        const char* name;
        bool all;
        const char* to;
        void (*settings)(std::int16_t centred);
    };
    const Case cases[] = {
        {"one Change of the text", false, "lion", [](std::int16_t) {}},
        {"Change All to paragraph ends", true, "\\p", [](std::int16_t) {}},
        {"Change All of the size alone", true, "",
         [](std::int16_t) {
             FindSettings.ignoreAttributes = false;
             FindSettings.changeText = false;
             FindSettings.changeAttributes = {.size = Pt(30), .mask = kCriterionSize};
         }},
        {"Change All to a paragraph style sheet and a longer text", true, "tiger",
         [](std::int16_t centred) {
             FindSettings.ignoreAttributes = false;
             FindSettings.changeAttributes = {.styleSheet = centred, .mask = kCriterionStyleSheet,
                                              .paragraphStyleSheet = true};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FindSettings = {};
        FindState = {};
        Handle story = Sample();
        const std::int16_t centred = AddCentredSheet(story);
        Find("cat");
        ChangeTo(c.to);
        c.settings(centred);
        const std::string before = Snapshot(story);
        ASSERT_TRUE(FindNextInStory(false));
        const std::pair<std::int32_t, std::int32_t> match{FindState.foundStart, FindState.foundEnd};
        if (c.all) ASSERT_EQ(ChangeAllFound(), 3);
        else ASSERT_EQ(ChangeFoundText(), 0);
        const std::string after = Snapshot(story);
        ASSERT_NE(after, before);
        EXPECT_EQ(UndoState.recorded, kUndoTyping);
        EXPECT_EQ(GetUndoMenuText(), GetIndexedString(kUndoTextList, kFirstUndoEntry + kUndoTyping - 1));
        for (int round = 0; round < 2; round++) {
            UndoLastOperation();
            EXPECT_EQ(Snapshot(story), before) << "round " << round;
            EXPECT_EQ(Text(story), "cat one\rbig cat two\rsix cat");
            const StoryRecord* s = DerefStory(story);
            EXPECT_EQ((std::pair{s->selectionStart, s->selectionEnd}), match) << "the first match selected again";
            EXPECT_EQ(GetUndoMenuText(), GetIndexedString(kUndoTextList, kFirstRedoEntry + kUndoTyping - 1));
            RedoLastOperation();
            EXPECT_EQ(Snapshot(story), after) << "round " << round;
            EXPECT_EQ(UndoState.recorded, kUndoTyping);
        }
        ExpectSound(story);
        ResetUndoState();
    }
}

TEST_F(FindChangeUndoTest, ADocumentWideChangeAllIsUndoneInEveryStoryAtOnce) {
    Handle first = Current("cat one");
    TextBoxRecord* firstBox = CurrentTextBox;
    Handle second = Current("two cat cat");
    CurrentTextBox = firstBox;
    FindSettings.documentScope = true;
    Find("cat");
    ChangeTo("gnu");
    ASSERT_TRUE(FindNextInStory(true));
    ASSERT_EQ(ChangeAllFound(), 3);
    ASSERT_EQ(Text(first), "gnu one");
    ASSERT_EQ(Text(second), "two gnu gnu");
    UndoLastOperation();
    EXPECT_EQ(Text(first), "cat one");
    EXPECT_EQ(Text(second), "two cat cat");
    RedoLastOperation();
    EXPECT_EQ(Text(first), "gnu one");
    EXPECT_EQ(Text(second), "two gnu gnu");
    ExpectSound(first);
    ExpectSound(second);
}

// A search leaves a change undoable (its ranges do not follow the
// selection); typing after it is a run of its own, undone alone.
TEST_F(FindChangeUndoTest, AChangeStaysUndoableThroughASearchAndTypingAfterItIsUndoneAlone) {
    Handle story = Current("cat and cat");
    Find("cat");
    ChangeTo("dog");
    ASSERT_TRUE(FindNextInStory(false));
    ASSERT_EQ(ChangeFoundText(), 0);
    ASSERT_TRUE(FindNextInStory(false));
    EXPECT_EQ(FindState.foundStart, 8);
    UndoLastOperation();
    EXPECT_EQ(Text(story), "cat and cat") << "Change, then Find";

    RedoLastOperation();
    ASSERT_EQ(Text(story), "dog and cat");
    SetStorySelection(story, 3, 3);
    ASSERT_FALSE(DeleteTextAndPlaceCaret(story, 2, 3, true, false));  // a Backspace
    ASSERT_EQ(Text(story), "do and cat");
    UndoLastOperation();
    EXPECT_EQ(Text(story), "dog and cat") << "only the Backspace comes back";
    ExpectSound(story);
}

}  // namespace
