// The text keystroke handler on composed stories in an installed font:
// typing, the characters of the key commands, deleting, the caret moves by
// character, word, line and paragraph with and without Shift, the keyboard
// function table as the language module carries it, and the refusals.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "editing/undo_state.h"
#include "model/preference_records.h"
#include "model/table_grid.h"
#include "model/scratch_file.h"
#include "platform/resource_manager.h"
#include "platform/startup.h"
#include "system/display/display.h"
#include "system/module/module.h"
#include "system/window/cursor.h"
#include "system/window/input.h"
#include "system/window/window.h"
#include "tests/program_resources.h"
#include "text/composed_lines.h"
#include "text/line_composer.h"
#include "text/special_text.h"
#include "text/style_records.h"
#include "text/text_formats.h"
#include "text/text_keys.h"
#include "text/text_selection.h"
#include "text_editing_fixture.h"
#include "typography/apply_style_sheet.h"
#include "ui/alert_answers.h"
#include "ui/event_polling.h"
#include "ui/key_function_tables.h"

namespace {

constexpr std::uint16_t S = kModifierShift, C = kModifierControl, A = kModifierAlt;

class TextKeysTest : public EditingTest {
protected:
    void SetUp() override {
        EditingTest::SetUp();
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        ASSERT_TRUE(LoadApplicationPreferences());
        // The language module's tables win over the program's.
        const std::string lexopak = std::string(VENNAR_PROGRAM_DIR) + "/Lexopak.so";
        lexopak_ = OpenResourceFileOnVolume(lexopak.c_str(), 0, kPermissionRead);
        ASSERT_GT(lexopak_, 0);
        LoadKeyFunctionTables();
        Preferences().flags28 |= 0x0010;  // typographer's quotes
        Preferences().quotesFormat = 0;
        TypedCharacterCount = 0;
        NextCharFontCountdown = -1;
    }
    void TearDown() override {
        FreeKeyFunctionTables();
        if (lexopak_ > 0) CloseResourceFile(lexopak_);
        SetScratchFreeSpaceSource(nullptr);
        EditingTest::TearDown();
    }
    static ApplicationPreferences& Preferences() { return *GetApplicationPreferences(); }

    void Send(std::uint16_t message, std::uint32_t code, std::uint16_t modifiers, std::uint32_t keyData = 0) {
        CurrentTextKeyEvent = QueueEventRecord{};
        CurrentTextKeyEvent.message = message;
        CurrentTextKeyEvent.wParam = code;
        CurrentTextKeyEvent.lParam = keyData;
        CurrentTextKeyEvent.modifiers = modifiers;
        HandleTextKey();
    }
    void Key(std::uint32_t virtualKey, std::uint16_t modifiers = 0) { Send(kMessageKeyDown, virtualKey, modifiers); }
    void Char(std::uint8_t c, std::uint16_t modifiers = 0, std::uint32_t keyData = 0) {
        Send(kMessageChar, c, modifiers, keyData);
    }
    void Type(const std::string& text) {
        for (char c : text) Char(static_cast<std::uint8_t>(c));
    }
    // A selection made as the mouse makes it, which ends the typing run.
    void Select(std::int32_t start, std::int32_t end) {
        EndTextToolState();
        SetStorySelection(story_, start, end);
        SetFlag(kStoryActiveEndIsEnd, true);
    }
    void SetFlag(std::uint16_t flag, bool on) {
        if (on) Rec()->flagsWord |= flag;
        else Rec()->flagsWord &= static_cast<std::uint16_t>(~flag);
    }
    std::pair<std::int32_t, std::int32_t> Selection() const { return {Rec()->selectionStart, Rec()->selectionEnd}; }
    bool NonBreakingAt(std::int32_t offset) {
        std::int32_t index = 0, start = 0;
        CharFormatRecord record{};
        EXPECT_TRUE(GetCharFormatRecord(slot_, FindCharRunAt(story_, offset, &index, &start, true), &record));
        return record.attributes.style & kStyleInternal;
    }
    std::int16_t lexopak_ = 0;
};

// Every row of the text table, found by its key as the first match.
TEST_F(TextKeysTest, TheKeyFunctionTableAnswersEveryRow) {
    struct Row {
        std::uint16_t command;
        std::uint32_t key;
        std::uint16_t modifiers;
    };
    const std::vector<Row> rows = {
        {0, 0x25, 0}, {0, 0x26, C | A | S}, {0, 0x27, S}, {0, 0x28, C}, {1, 0xDB, C | S}, {2, 0xDD, C | S},
        {3, 0xDB, C | A | S}, {4, 0xDD, C | A | S}, {5, 0xBC, C | S}, {6, 0xBE, C | S}, {7, 0xBC, C | A | S},
        {8, 0xBE, C | A | S}, {9, 0xDB, C}, {10, 0xDD, C}, {13, 0xDB, C | A}, {14, 0xDD, C | A}, {11, 0x30, C | A | S},
        {12, 0x39, C | A | S}, {21, 0xBA, C | S}, {22, 0xDE, C | S}, {23, 0xBA, C | A | S}, {24, 0xDE, C | A | S},
        {25, 0xDE, C}, {26, 0xDE, C | A}, {27, 0x35, C}, {28, 0x35, C | A}, {34, 0x32, C}, {35, 0x33, C},
        {36, 0x34, C}, {37, 0xBB, C}, {38, 0xBB, C | A | S}, {39, 0xBB, C | S}, {40, 0xBD, C}, {41, 0xBD, C | A | S},
        {42, 0x36, C | S}, {44, 0x35, C | A | S}, {45, 0x20, C | S}, {45, 0x36, C | A}, {47, 0x36, C | A | S},
        {48, 0x20, S}, {48, 0x36, C}, {49, 0x35, C | S}, {50, 0x0D, C}, {51, 0xDC, C}, {97, 0x4B, C | A},
        {98, 0x4B, C}, {0, 0x4B, 0},
    };
    for (const Row& row : rows) {
        QueueEventRecord e{};
        e.message = kMessageKeyDown;
        e.wParam = row.key;
        e.lParam = 0x00280000;  // a scan code, which no row compares
        e.modifiers = row.modifiers;
        EXPECT_EQ(LookupKeyFunction(e, kTextKeyFunctions), row.command)
            << "key 0x" << std::hex << row.key << " modifiers 0x" << row.modifiers;
    }
}

TEST_F(TextKeysTest, TypingInsertsWithTheInsertionFormatAndMovesTheCaret) {
    EditBox("");
    Type("Hello, world");
    EXPECT_EQ(StoryText(), "Hello, world");
    EXPECT_EQ(Selection(), std::make_pair(12, 12));
    EXPECT_EQ(TypedCharacterCount, 12u);
    // Typing over a range replaces it.
    Select(0, 5);
    Type("Howdy");
    EXPECT_EQ(StoryText(), "Howdy, world");
    ExpectSound(story_);
}

// What one keystroke types at the end of "ab" (or at the story's start).
TEST_F(TextKeysTest, KeysTypeTheirCharacters) {
    struct Case {
        const char* name;
        std::string before;
        std::uint16_t message;
        std::uint32_t code;
        std::uint16_t modifiers;
        std::uint32_t keyData;
        std::string typed;       // empty: refused with a beep, nothing changed
        bool nonBreaking;
        int quotes = 0;
        bool smart = true;
    };
    const std::uint32_t extended = 0x01000000;
    const std::vector<Case> cases = {
        {"double quote after a space", "a ", kMessageChar, '"', 0, 0, "\x93", false},
        {"double quote after a letter", "ab", kMessageChar, '"', 0, 0, "\x94", false},
        {"single quote after a letter", "ab", kMessageChar, '\'', 0, 0, "\x92", false},
        {"Ctrl+' types a straight quote", "ab", kMessageKeyDown, 0xDE, C, 0, "'", false},
        {"Ctrl+' with quotes off types a curly one at the start", "", kMessageKeyDown, 0xDE, C, 0, "\x91", false, 0,
         false},
        {"quotes style 2 after a space", "a ", kMessageChar, '"', 0, 0, "\x84", false, 2},
        {"quotes style 2 after a letter", "ab", kMessageChar, '"', 0, 0, "\x93", false, 2},
        {"Return", "ab", kMessageChar, 13, 0, 0, "\r", false},
        {"Shift+Return", "ab", kMessageChar, 13, S, 0, "\x07", false},
        {"keypad Enter", "ab", kMessageChar, 13, 0, extended, "\x0B", false},
        {"Shift+keypad Enter", "ab", kMessageChar, 13, S, extended, "\x0C", false},
        {"Tab", "ab", kMessageChar, 9, 0, 0, "\t", false},
        {"Shift+Tab, a right-indent tab", "ab", kMessageChar, 9, S, 0, "\t", true},
        {"Shift+Space", "ab", kMessageChar, ' ', S, 0, "\x10", false},
        {"Ctrl+Shift+Space", "ab", kMessageKeyDown, 0x20, C | S, 0, "\x10", true},
        {"Ctrl+5", "ab", kMessageKeyDown, 0x35, C, 0, " ", true},
        {"Ctrl+Alt+5", "ab", kMessageKeyDown, 0x35, C | A, 0, "\xA0", true},
        {"Ctrl+Shift+6", "ab", kMessageKeyDown, 0x36, C | S, 0, "\xA0", false},
        {"Ctrl+=", "ab", kMessageKeyDown, 0xBB, C, 0, "-", true},
        {"Ctrl+Shift+=", "ab", kMessageKeyDown, 0xBB, C | S, 0, "\x97", false},
        {"Ctrl+Alt+Shift+-", "ab", kMessageKeyDown, 0xBD, C | A | S, 0, "\x96", false},
        {"Ctrl+-", "ab", kMessageKeyDown, 0xBD, C, 0, "\x1F", false},
        {"Ctrl+Return", "ab", kMessageKeyDown, 0x0D, C, 0, "\x1D", false},
        {"Ctrl+\\", "ab", kMessageKeyDown, 0xDC, C, 0, "\x1E", false},
        {"Ctrl+6 has no character", "ab", kMessageKeyDown, 0x36, C, 0, "", false},
        {"Ctrl with another key", "ab", kMessageKeyDown, 'K', C, 0, "", false},
        {"Escape with a caret", "ab", kMessageChar, 27, 0, 0, "", false},
        {"another control character", "ab", kMessageChar, 2, 0, 0, "", false},
        {"Ctrl+Alt types a character plainly", "ab", kMessageChar, '@', C | A, 0, "@", false},
        {"Ctrl+Alt+' types a straight double quote", "a ", kMessageKeyDown, 0xDE, C | A, 0, "\"", false},
        {"Ctrl+Alt+Shift+=", "ab", kMessageKeyDown, 0xBB, C | A | S, 0, "\x97", true},
        {"Ctrl+Alt+Shift+5", "ab", kMessageKeyDown, 0x35, C | A | S, 0, "\x0F", true},
        {"Ctrl+Alt+6", "ab", kMessageKeyDown, 0x36, C | A, 0, "\x10", true},
        {"Ctrl+Alt+Shift+6", "ab", kMessageKeyDown, 0x36, C | A | S, 0, "\xA0", true},
        {"Ctrl+Shift+5", "ab", kMessageKeyDown, 0x35, C | S, 0, "\x0F", false},
        {"Insert has no action", "ab", kMessageKeyDown, 0x2D, 0, 0, "", false},
        {"Select has no action", "ab", kMessageKeyDown, 0x29, 0, 0, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Preferences().quotesFormat = static_cast<std::uint8_t>(c.quotes);
        if (c.smart) Preferences().flags28 |= 0x0010;
        else Preferences().flags28 &= static_cast<std::uint16_t>(~0x0010);
        EditBox(c.before);
        const std::int32_t at = static_cast<std::int32_t>(c.before.size());
        Select(at, at);
        const std::int32_t beeps = CountSystemBeeps();
        Send(c.message, c.code, c.modifiers, c.keyData);
        EXPECT_EQ(StoryText(), c.before + c.typed);
        EXPECT_EQ(CountSystemBeeps() - beeps, c.typed.empty() ? 1 : 0);
        if (!c.typed.empty()) {
            EXPECT_EQ(NonBreakingAt(at), c.nonBreaking);
            EXPECT_EQ(Selection(), std::make_pair(at + 1, at + 1));
        }
        ExpectSound(story_);
    }
}

// The 14 navigation keys' key-downs and their internal codes; the keys
// around them are no navigation keys.
TEST(TextKeyTranslation, NavigationKeysTakeTheirInternalCodes) {
    const std::int32_t expected[] = {11, 12, 4, 1, 28, 30, 29, 31, 0, 0, 0, 0, 0, 127};
    for (std::uint32_t vk = 0x21; vk <= 0x2E; vk++) EXPECT_EQ(TranslateNavigationKey(vk), expected[vk - 0x21]) << vk;
    EXPECT_EQ(TranslateNavigationKey(0x20), -1);
    EXPECT_EQ(TranslateNavigationKey(0x2F), -1);
}

// A Ctrl+Alt key-down is left to its character message: nothing, no beep.
TEST_F(TextKeysTest, ACtrlAltKeyDownDoesNothing) {
    EditBox("ab");
    Select(2, 2);
    const std::int32_t beeps = CountSystemBeeps();
    Key('Q', C | A);
    EXPECT_EQ(StoryText(), "ab");
    EXPECT_EQ(CountSystemBeeps(), beeps);
}

TEST_F(TextKeysTest, PageNumberCommandsInsertTheirSpecialCharacter) {
    EditBox("ab");
    Select(2, 2);
    Key(0x33, C);  // Ctrl+3: the current page number
    ASSERT_EQ(StoryText().size(), 3u);
    EXPECT_EQ(StoryText()[2], '\x04');
    EXPECT_EQ(GetSpecialKindAt(story_, 2), 6u);
    // The next character is ordinary text again.
    Type("c");
    EXPECT_EQ(GetSpecialKindAt(story_, 3), 0u);
}

TEST_F(TextKeysTest, DeletingRemovesCharactersWordsAndRanges) {
    struct Case {
        const char* name;
        std::string text;
        std::int32_t start, end;
        std::uint16_t message;
        std::uint32_t code;
        std::uint16_t modifiers;
        std::string after;  // == text: refused with a beep
        std::int32_t caret;
    };
    const std::vector<Case> cases = {
        {"Backspace", "one two", 3, 3, kMessageChar, 8, 0, "on two", 2},
        {"Delete", "one two", 3, 3, kMessageKeyDown, 0x2E, 0, "onetwo", 3},
        {"Backspace at the start", "one", 0, 0, kMessageChar, 8, 0, "one", 0},
        {"Delete at the end", "one", 3, 3, kMessageKeyDown, 0x2E, 0, "one", 3},
        {"Shift+Delete is refused", "one", 1, 1, kMessageKeyDown, 0x2E, S, "one", 1},
        {"Alt+Backspace is refused", "one", 1, 1, kMessageChar, 8, A, "one", 1},
        {"a range", "one two three", 4, 8, kMessageChar, 8, 0, "one three", 4},
        {"Escape with a range", "one two three", 4, 8, kMessageChar, 27, 0, "one three", 4},
        {"Ctrl+Backspace with a range is refused", "one two", 0, 3, kMessageKeyDown, 8, C, "one two", 0},
        {"Ctrl+Backspace after a word", "one two three", 7, 7, kMessageKeyDown, 8, C, "one  three", 4},
        {"Ctrl+Backspace inside a word", "one two three", 6, 6, kMessageKeyDown, 8, C, "one o three", 4},
        {"Ctrl+Backspace after spaces takes the space before the caret", "one two  three", 9, 9, kMessageKeyDown, 8,
         C, "one two three", 8},
        {"Ctrl+Delete before a word", "one two three", 4, 4, kMessageKeyDown, 0x2E, C, "one  three", 4},
        {"Ctrl+Delete at spaces", "one two  three", 7, 7, kMessageKeyDown, 0x2E, C, "one two", 7},
        {"Ctrl+Delete inside a word takes the whole word", "one two three", 5, 5, kMessageKeyDown, 0x2E, C,
         "one  three", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditBox(c.text);
        Select(c.start, c.end);
        const std::int32_t beeps = CountSystemBeeps();
        Send(c.message, c.code, c.modifiers);
        EXPECT_EQ(StoryText(), c.after);
        if (c.after == c.text) {
            EXPECT_EQ(Selection(), std::make_pair(c.start, c.end));
            EXPECT_EQ(CountSystemBeeps() - beeps, 1);
        } else {
            EXPECT_EQ(Selection(), std::make_pair(c.caret, c.caret));
            EXPECT_EQ(CountSystemBeeps() - beeps, 0);
        }
        ExpectSound(story_);
    }
}

// Deleting a double-clicked word takes the spaces after it and remembers
// them, so that Undo brings word and spaces back with the word picked; the
// next caret deletion ends that state and begins a typing run of its own.
TEST_F(TextKeysTest, DeletingADoubleClickedWordRemembersItsSpaces) {
    MakeHolders();
    for (bool thenBackspace : {false, true}) {
        SCOPED_TRACE(thenBackspace);
        EditBox("alpha beta  gamma");
        Select(6, 10);
        SetFlag(kStoryWordSelection, true);
        Char(8);
        EXPECT_EQ(StoryText(), "alpha gamma");
        EXPECT_EQ(UndoState.smartSpaceMode, kSmartSpaceRemoved);
        std::string undone = "alpha beta  gamma";
        if (thenBackspace) {
            Char(8);
            EXPECT_EQ(StoryText(), "alphagamma");
            EXPECT_EQ(UndoState.smartSpaceMode, kSmartSpaceNone);
            undone = "alpha gamma";
        }
        UndoLastOperation();
        EXPECT_EQ(StoryText(), undone);
        if (!thenBackspace) {
            EXPECT_EQ(Selection(), std::make_pair(6, 10)) << "the word is picked again";
            EXPECT_TRUE(Rec()->flagsWord & kStoryWordSelection);
        }
        SetFlag(kStoryWordSelection, false);
        ExpectSound(story_);
    }
}

// The character messages of Ctrl+Backspace and Ctrl+H come after key-downs
// that did the work (or refused): they change nothing and make no sound.
TEST_F(TextKeysTest, CharactersOfCtrlKeysAreIgnored) {
    EditBox("one two");
    Select(7, 7);
    const std::int32_t beeps = CountSystemBeeps();
    Char(0x7F, C);
    Char(8, C);
    EXPECT_EQ(StoryText(), "one two");
    EXPECT_EQ(CountSystemBeeps(), beeps);
}

TEST_F(TextKeysTest, BackspaceAfterAnAnchoredItemDeletesItsWholeGroup) {
    TextBoxRecord* box = EditBox("ab");
    std::uint16_t id = 0;
    ASSERT_EQ(InsertAnchorGroup(story_, 1, &id), 0);
    AddAnchored(box, id);
    ASSERT_EQ(StoryText().size(), 5u);
    Select(4, 4);
    Char(8);
    EXPECT_EQ(StoryText(), "ab");
    EXPECT_EQ(Selection(), std::make_pair(1, 1));
}

TEST_F(TextKeysTest, TypingOverARangeEndingAfterABreakKeepsTheBreak) {
    EditBox("one\rtwo");
    Select(1, 4);
    Type("x");
    EXPECT_EQ(StoryText(), "ox\rtwo");
}

// The break kept out of the typed-over range is part of what Undo selects
// again: the selection comes back as it was, break and all.
TEST_F(TextKeysTest, UndoOfTypingOverARangeEndingAfterABreakSelectsTheBreakToo) {
    MakeHolders();
    EditBox("one\rtwo");
    Select(0, 4);
    Type("xy");
    ASSERT_EQ(StoryText(), "xy\rtwo");
    ASSERT_EQ(UndoState.recorded, kUndoTyping);
    UndoLastOperation();
    EXPECT_EQ(StoryText(), "one\rtwo");
    EXPECT_EQ(Selection(), std::make_pair(0, 4));
    RedoLastOperation();
    EXPECT_EQ(StoryText(), "xy\rtwo");
    UndoLastOperation();
    EXPECT_EQ(Selection(), std::make_pair(0, 4)) << "the flag comes back with Redo";
}

// Caret moves on "The quick brown fox jumps over the lazy dog." and
// "Second paragraph here." composed 100 pt wide (several lines).
TEST_F(TextKeysTest, ArrowsMoveByCharacterWordLineAndParagraph) {
    const std::string text = "The quick brown fox jumps over the lazy dog.\rSecond paragraph here.";
    const std::int32_t length = static_cast<std::int32_t>(text.size());
    struct Case {
        const char* name;
        std::int32_t start, end;
        std::uint32_t key;
        std::uint16_t modifiers;
        std::int32_t newStart, newEnd;  // -1: refused
    };
    const std::vector<Case> cases = {
        {"Left", 5, 5, 0x25, 0, 4, 4},
        {"Right", 5, 5, 0x27, 0, 6, 6},
        {"Left at the start", 0, 0, 0x25, 0, -1, -1},
        {"Right at the end", length, length, 0x27, 0, -1, -1},
        {"Left collapses a range", 4, 9, 0x25, 0, 4, 4},
        {"Right collapses a range", 4, 9, 0x27, 0, 9, 9},
        {"Shift+Right extends", 4, 4, 0x27, S, 4, 5},
        {"Shift+Left extends back", 4, 4, 0x25, S, 3, 4},
        {"Ctrl+Left to the word's start", 7, 7, 0x25, C, 4, 4},
        {"Ctrl+Left from a word start to the one before", 4, 4, 0x25, C, 0, 0},
        {"Ctrl+Right to the next word", 4, 4, 0x27, C, 10, 10},
        {"Ctrl+Right from a space to the next word", 3, 3, 0x27, C, 4, 4},
        {"Ctrl+Left from a word's end to its start", 9, 9, 0x25, C, 4, 4},
        {"Ctrl+Right from the last word to the dot", 40, 40, 0x27, C, 43, 43},
        {"Ctrl+Shift+Right selects the word", 4, 4, 0x27, C | S, 4, 10},
        {"Alt+Left is refused", 4, 4, 0x25, A, -1, -1},
        {"Ctrl+Down to the next paragraph", 5, 5, 0x28, C, 45, 45},
        {"Ctrl+Up to the paragraph's start", 50, 50, 0x26, C, 45, 45},
        {"Ctrl+Up at a paragraph's start to the one before", 45, 45, 0x26, C, 0, 0},
        {"Ctrl+Home", 50, 50, 0x24, C, 0, 0},
        {"Ctrl+End", 5, 5, 0x23, C, length, length},
        {"Home", 50, 50, 0x24, 0, 45, 45},
        {"End stops before the break", 40, 40, 0x23, 0, 44, 44},
        {"Up on the first line is refused", 2, 2, 0x26, 0, -1, -1},
        {"Down on the last line is refused", length, length, 0x28, 0, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditBox(text, 100);
        Select(c.start, c.end);
        const std::int32_t beeps = CountSystemBeeps();
        Key(c.key, c.modifiers);
        if (c.newStart < 0) {
            EXPECT_EQ(Selection(), std::make_pair(c.start, c.end));
            EXPECT_EQ(CountSystemBeeps() - beeps, 1);
        } else {
            EXPECT_EQ(Selection(), std::make_pair(c.newStart, c.newEnd));
            EXPECT_EQ(CountSystemBeeps() - beeps, 0);
        }
        EXPECT_EQ(StoryText(), text);
    }
}

// A second arrow within two ticks of the first keeps the caret up for the
// rest of them: the wait must let the clock move, even the tests' own clock.
TEST_F(TextKeysTest, ARepeatedArrowWaitsOutTheCaretOnAStoppedClock) {
    sys::UseManualClock(true);
    EditBox("abcdef", 100);
    Select(4, 4);
    if (!TextCaretShown) ToggleTextCaret(story_);
    const std::uint32_t before = TicksNow();
    Key(0x25);
    Key(0x25);
    EXPECT_EQ(Selection(), std::make_pair(2, 2));
    EXPECT_GE(TicksNow() - before, 2u);
    sys::UseManualClock(false);
}

TEST_F(TextKeysTest, UpAndDownKeepTheColumnAcrossLinesAndBoxes) {
    // Two lines in the first box, the rest in the second: the caret passes a
    // short line and the box boundary and comes back to where it started.
    const std::string text = "aaaaaaaaaaaaaaaaaaaaaaaa\rb\raaaaaaaaaaaaaaaaaaaaaaaa\r";
    TextBoxRecord* first = EditBox(text, 300, 30);
    TextBoxRecord* second = Box(300, 200, "", first);
    Recompose(first);
    ASSERT_EQ(second->firstCharOffset, 27);
    Select(10, 10);
    Key(0x28);  // Down: the short line's end, before its break
    EXPECT_EQ(Selection(), std::make_pair(26, 26));
    Key(0x28);  // Down into the next box, at the remembered position
    EXPECT_EQ(Selection(), std::make_pair(37, 37));
    Key(0x26);
    Key(0x26);
    EXPECT_EQ(Selection(), std::make_pair(10, 10));
    Key(0x28, S);  // Shift+Down extends
    EXPECT_EQ(Selection(), std::make_pair(10, 26));
    // From the last line of the last box Down is refused.
    const std::int32_t end = static_cast<std::int32_t>(text.size());
    Select(end, end);
    const std::int32_t beeps = CountSystemBeeps();
    Key(0x28);
    EXPECT_EQ(CountSystemBeeps() - beeps, 1);
    EXPECT_EQ(Selection(), std::make_pair(end, end));
}

namespace {
int gComposedLines = 0;
std::int32_t CountedComposeLine(TextBoxRecord* box, std::int32_t offset, CompositionState* state, LineBuffers* buffers) {
    gComposedLines++;
    return ComposeLine(box, offset, state, buffers);
}
}  // namespace

// Keys already waiting when one is handled (a held key's repeats among them)
// are inserted before the box is composed once.
TEST_F(TextKeysTest, WaitingAndRepeatedKeysAreInsertedBeforeOneReflow) {
    EditBox("ab", 200);
    Select(2, 2);
    SetLineComposer(CountedComposeLine);
    gComposedLines = 0;
    Char('c');
    const int oneKey = gComposedLines;
    ASSERT_GT(oneKey, 0);
    // The keys go to a window of their own that has the focus.
    ASSERT_TRUE(sys::SelectDisplay("headless"));
    sys::ResetWindowSystem();
    sys::WindowClass wc;
    wc.name = "VennarTyping";
    wc.procedure = sys::DefaultWindowProcedure;
    sys::RegisterWindowClass(wc);
    const sys::WindowHandle window =
        sys::CreateWindowWithClass(0, "VennarTyping", "", sys::kStyleVisible, 0, 0, 100, 100, 0, 0, 0, nullptr);
    ASSERT_NE(window, 0u);
    sys::SetActiveWindow(window);
    sys::SetFocusWindow(window);
    QueueEventRecord e{};
    while (TakeQueuedEvent(kMaskAll, &e)) {}
    sys::InjectKey('D', true);
    sys::InjectKey('D', true);  // auto-repeat
    sys::InjectKey('D', false);
    sys::InjectKey('E', true);
    sys::InjectKey('E', false);
    gComposedLines = 0;
    Char('c');
    SetLineComposer(nullptr);
    EXPECT_EQ(StoryText(), "abccdde");
    EXPECT_EQ(gComposedLines, oneKey) << "one reflow for all of them";
    EXPECT_FALSE(PollEventQueue(kMaskKeyDown | kMaskAutoKey, &e));
    sys::DestroyWindow(window);
    sys::ResetWindowSystem();
}

// Return at the end of a paragraph whose style sheet names another Next
// Style gives the new paragraph that style; inside a paragraph it changes none.
TEST_F(TextKeysTest, ReturnAtAParagraphsEndTakesItsNextStyle) {
    EditBox("Heading", 200);
    DocumentRecord* d = GetDocumentRecord(slot_);
    auto add = [&](const char* name) {
        const std::int32_t count = d->paragraphStyles ? GetHandleSize(d->paragraphStyles) / kParaStyleBytes : 0;
        ParaStyleRecord record{};
        std::memset(record.header.name, 0, sizeof record.header.name);
        std::strcpy(record.header.name, name);
        record.header.basedOn = 0;
        record.header.nextStyle = static_cast<std::int16_t>(count + 1);
        record.tabs = kNoHandle;
        EXPECT_TRUE(SetTableSize(&d->paragraphStyles, (count + 1) * kParaStyleBytes));
        DerefHandleAs<ParaStyleRecord>(d->paragraphStyles)[count] = record;
        return static_cast<std::uint16_t>(count + 1);
    };
    const std::uint16_t heading = add("Heading"), body = add("Body");
    DerefHandleAs<ParaStyleRecord>(d->paragraphStyles)[heading - 1].header.nextStyle = static_cast<std::int16_t>(body);
    Select(0, 0);
    ASSERT_TRUE(ApplyParaStyleSheet(heading, false, true));
    auto styleAt = [&](std::int32_t offset) {
        std::int32_t index = 0, start = 0;
        ParaFormatRecord record{};
        EXPECT_TRUE(GetParaFormatRecord(slot_, FindParaRunAt(story_, offset, &index, &start), &record));
        return record.styleSheet;
    };
    ASSERT_EQ(styleAt(0), heading);
    Select(3, 3);
    Char(13);
    EXPECT_EQ(styleAt(4), heading) << "a break typed inside a paragraph";
    const std::int32_t end = static_cast<std::int32_t>(StoryText().size());
    Select(end, end);
    Char(13);
    EXPECT_EQ(StoryText(), "Hea\rding\r");
    EXPECT_EQ(styleAt(end + 1), body);
    EXPECT_EQ(styleAt(end - 1), heading) << "the paragraph typed in keeps its style";
}

std::vector<std::int16_t> gStorageAlerts;
std::int64_t gScratchFree = 0;
int gScratchAsked = 0;
bool ScratchVolume(std::int64_t* free) {
    ++gScratchAsked;
    *free = gScratchFree;
    return true;
}
std::int16_t NoteAlert(const AlertQuestion& q) {
    gStorageAlerts.push_back(q.code);
    return 1;
}

// Without room on the scratch volume a key inserts nothing and deletes
// nothing, whether it types at a caret or over a selection or deletes one;
// message 15 says why.
TEST_F(TextKeysTest, AFullScratchVolumeInsertsNothingAndLosesNothing) {
    struct Case {
        const char* name;
        std::int32_t start, end;
        bool backspace;
    };
    const Case cases[] = {
        {"typing at a caret", 9, 9, false},
        {"typing over a selection", 5, 9, false},
        {"typing over a selection ending in a break", 5, 10, false},
        {"deleting a selection", 5, 9, true},
        {"deleting a character", 9, 9, true},
    };
    const AlertAnswerHook before = SetAlertAnswerHook(NoteAlert);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditBox("keep this\rline");
        Select(c.start, c.end);
        gScratchFree = 0;
        gStorageAlerts.clear();
        SetScratchFreeSpaceSource(ScratchVolume);
        if (c.backspace) Char(8);
        else Type("x");
        SetScratchFreeSpaceSource(nullptr);
        EXPECT_EQ(StoryText(), "keep this\rline");
        EXPECT_EQ(Selection(), std::make_pair(c.start, c.end));
        EXPECT_EQ(gStorageAlerts, std::vector<std::int16_t>{kErrorScratchSpace}) << "message 15 shown once";
        EXPECT_EQ(TakeTextStorageError(), 0) << "the error was taken for the message";
    }
    SetAlertAnswerHook(before);
}

// The scratch volume is asked for room every 256th typed character of a
// typing run; a refused character can be typed again once there is room.
TEST_F(TextKeysTest, EveryTwoHundredFiftySixthTypedCharacterTestsTheScratchVolume) {
    EditBox("ab");
    Select(2, 2);
    Type("c");  // the typing run starts
    ASSERT_EQ(StoryText(), "abc");
    const AlertAnswerHook before = SetAlertAnswerHook(NoteAlert);
    gStorageAlerts.clear();
    gScratchFree = 0;
    gScratchAsked = 0;
    SetScratchFreeSpaceSource(ScratchVolume);
    TypedCharacterCount = 254;
    Type("de");
    EXPECT_EQ(StoryText(), "abcde") << "no test with the count at 254 and 255";
    EXPECT_EQ(gScratchAsked, 0);
    EXPECT_EQ(TypedCharacterCount, 256u);
    Type("f");
    EXPECT_EQ(StoryText(), "abcde") << "the test at a count of 256 finds no room";
    EXPECT_EQ(gScratchAsked, 1);
    EXPECT_EQ(Selection(), std::make_pair(5, 5));
    EXPECT_EQ(gStorageAlerts, std::vector<std::int16_t>{kErrorScratchSpace});
    gScratchFree = std::int64_t{1} << 40;
    Type("fg");
    EXPECT_EQ(StoryText(), "abcdefg");
    EXPECT_EQ(gScratchAsked, 2) << "tested again, then not until a count of 512";
    EXPECT_EQ(gStorageAlerts.size(), 1u);
    SetScratchFreeSpaceSource(nullptr);
    SetAlertAnswerHook(before);
}

// In master page view the automatic text box takes no text: the key is
// dropped with message 40, whatever it is.
std::vector<std::int16_t> gAlertCodes;
TEST_F(TextKeysTest, TheMasterPagesAutomaticTextBoxRefusesKeysWithMessage40) {
    TextBoxRecord* box = EditBox("ab");
    box->boxFlags |= 0x0004;
    CurrentDocument->masterView = 1;
    gAlertCodes.clear();
    const AlertAnswerHook before = SetAlertAnswerHook([](const AlertQuestion& q) -> std::int16_t {
        gAlertCodes.push_back(q.code);
        return 1;
    });
    Select(2, 2);
    Char('x');
    Key(0x25);
    Key(0x2E);
    SetAlertAnswerHook(before);
    EXPECT_EQ(StoryText(), "ab");
    EXPECT_EQ(Selection(), std::make_pair(2, 2));
    EXPECT_EQ(gAlertCodes, (std::vector<std::int16_t>{40, 40, 40}));
    // Outside master page view the same box is typed into.
    CurrentDocument->masterView = 0;
    Char('x');
    EXPECT_EQ(StoryText(), "abx");
}

// A keystroke hides the pointer while it lies over the window typed in.
TEST_F(TextKeysTest, TypingHidesThePointerOverTheWindow) {
    EditBox("ab");
    Select(2, 2);
    ASSERT_TRUE(sys::SelectDisplay("headless"));
    sys::ResetWindowSystem();
    sys::WindowClass wc;
    wc.name = "VennarTypingPointer";
    wc.procedure = sys::DefaultWindowProcedure;
    sys::RegisterWindowClass(wc);
    const sys::WindowHandle window =
        sys::CreateWindowWithClass(0, "VennarTypingPointer", "", sys::kStyleVisible, 0, 0, 100, 100, 0, 0, 0, nullptr);
    ASSERT_NE(window, 0u);
    SetCursorHidden(false);
    auto shown = [] {
        const int count = sys::ShowCursorCount(false);
        sys::ShowCursorCount(true);
        return count + 1;
    };
    auto type = [&](char c) {
        CurrentTextKeyEvent = QueueEventRecord{};
        CurrentTextKeyEvent.window = static_cast<std::uint32_t>(window);
        CurrentTextKeyEvent.message = kMessageChar;
        CurrentTextKeyEvent.wParam = static_cast<std::uint8_t>(c);
        HandleTextKey();
    };
    const int before = shown();
    sys::SetCursorPosition(sys::Point{300, 300});
    type('c');
    EXPECT_EQ(shown(), before) << "the pointer lies elsewhere";
    sys::SetCursorPosition(sys::Point{50, 50});
    type('d');
    EXPECT_EQ(shown(), before - 1);
    EXPECT_EQ(StoryText(), "abcd");
    SetCursorHidden(false);
    sys::DestroyWindow(window);
    sys::ResetWindowSystem();
}

// Up and Down pass a drop cap as it stands: Up from below it, left of the
// indent beside it, reaches the drop cap's line; Down from the drop cap
// passes the lines beside it.
TEST_F(TextKeysTest, UpAndDownPassADropCapAsItStands) {
    std::string text;
    for (int i = 0; i < 30; i++) text += "word ";
    TextBoxRecord* box = EditBox(text, 120, 300);
    Paras([](ParaAttributeSet& p) {
        p.dropCapLines = 2;
        p.dropCapChars = 1;
        p.leftIndent = Pt(10);
        p.leading = Pt(14);
    });
    Recompose(box);
    const LineRecord* lines = GetBoxLines(box);
    ASSERT_GE(box->lineCount, 4);
    ASSERT_EQ(lines[0].dropCapChars, 1);
    ASSERT_NE(lines[1].indent, 0);
    ASSERT_EQ(lines[2].indent, 0);
    const std::int32_t line1 = lines[1].start, line2 = lines[2].start, line3 = lines[3].start;
    Select(line2, line2);
    Key(0x26);
    EXPECT_LT(Rec()->selectionStart, line1) << "Up reaches the drop cap's line";
    Select(0, 0);
    Key(0x28);
    EXPECT_GE(Rec()->selectionStart, line2) << "Down passes the line beside the drop cap";
    EXPECT_LT(Rec()->selectionStart, line3);
}

// A row of two segments (text on both sides of an item in front): Up from
// the second segment leaves the row for the one above.
TEST_F(TextKeysTest, UpFromARowsSecondSegmentGoesToTheRowAbove) {
    TextBoxRecord* box = EditBox("The quick brown fox jumps over the lazy dog.\rSecond paragraph here.", 100);
    ASSERT_GE(box->lineCount, 4);
    LineRecord* lines = GetBoxLines(box);
    ASSERT_FALSE(IsLineSentinel(lines[2].kind));
    // The third line continues the second line's row.
    lines[2].flags |= kLineContinuation;
    const std::int32_t in = box->firstCharOffset + lines[2].start + 2;
    Select(in, in);
    Key(0x26);
    EXPECT_LT(Rec()->selectionStart, box->firstCharOffset + lines[1].start) << "the caret stayed on its row";
}

// A key that arrives while the reflow draws, when the drawing put lines off
// for it, is typed in the same call before the put-off lines are drawn.
bool gInjected = false;
std::int32_t InjectingComposeLine(TextBoxRecord* box, std::int32_t offset, CompositionState* state, LineBuffers* buffers) {
    if (!gInjected && TypingRedrawMode == 1) {
        gInjected = true;
        sys::InjectKey('D', true);
        sys::InjectKey('D', false);
        TypingRedrawMode = 2;  // as the drawing does when it puts lines off
    }
    return ComposeLine(box, offset, state, buffers);
}
TEST_F(TextKeysTest, AKeyArrivingWhileLinesWerePutOffIsTypedBeforeTheyAreDrawn) {
    EditBox("ab", 200);
    Select(2, 2);
    ASSERT_TRUE(sys::SelectDisplay("headless"));
    sys::ResetWindowSystem();
    sys::WindowClass wc;
    wc.name = "VennarTypingAhead";
    wc.procedure = sys::DefaultWindowProcedure;
    sys::RegisterWindowClass(wc);
    const sys::WindowHandle window =
        sys::CreateWindowWithClass(0, "VennarTypingAhead", "", sys::kStyleVisible, 0, 0, 100, 100, 0, 0, 0, nullptr);
    ASSERT_NE(window, 0u);
    sys::SetActiveWindow(window);
    sys::SetFocusWindow(window);
    QueueEventRecord e{};
    while (TakeQueuedEvent(kMaskAll, &e)) {}
    gInjected = false;
    SetLineComposer(InjectingComposeLine);
    Char('c');
    SetLineComposer(nullptr);
    EXPECT_TRUE(gInjected);
    EXPECT_EQ(StoryText(), "abcd");
    EXPECT_EQ(TypingRedrawMode, 0);
    EXPECT_FALSE(PollEventQueue(kMaskKeyDown | kMaskAutoKey, &e));
    while (TakeQueuedEvent(kMaskAll, &e)) {}
    sys::DestroyWindow(window);
    sys::ResetWindowSystem();
}

}  // namespace

// A Tab waiting behind a key typed into a table cell is left in the queue:
// the document window moves it to the next cell.
TEST_F(TextKeysTest, AWaitingTabInATableCellIsLeftToTheWindow) {
    TextBoxRecord* cellTemplate = EditBox("", 120, 40);
    ItemRecord* plain = AllocItemRecord(kItemPlain, true);
    plain->kind = kItemPlain;
    plain->shape = kShapeRectangle;
    plain->geometry.box = {Pt(200), Pt(72), Pt(260), Pt(392)};
    plain->itemNumber = ++CurrentDocument->settings.itemCounter;
    RelinkItemAfter(plain, GetSpreadByIndex(1));
    std::int16_t error = 0;
    const GridLineLook look{Pt(1), 0, 1, 0};
    GroupRecord* table = CreateTable(plain, cellTemplate, 2, 1, look, look, nullptr, &error);
    ASSERT_NE(table, nullptr) << error;
    TextBoxRecord* cell = AsTextBox(GetTableCell(table, 0, 0));
    ASSERT_TRUE(cell && IsTableCell(cell));
    CurrentItem = cell;
    CurrentTextBox = cell;
    story_ = cell->content;
    Select(0, 0);
    ASSERT_TRUE(sys::SelectDisplay("headless"));
    sys::ResetWindowSystem();
    sys::WindowClass wc;
    wc.name = "VennarCellTyping";
    wc.procedure = sys::DefaultWindowProcedure;
    sys::RegisterWindowClass(wc);
    const sys::WindowHandle window =
        sys::CreateWindowWithClass(0, "VennarCellTyping", "", sys::kStyleVisible, 0, 0, 100, 100, 0, 0, 0, nullptr);
    ASSERT_NE(window, 0u);
    sys::SetActiveWindow(window);
    sys::SetFocusWindow(window);
    QueueEventRecord e{};
    while (TakeQueuedEvent(kMaskAll, &e)) {}
    sys::InjectKey(0x09, true);
    Char('c');
    EXPECT_EQ(StoryText(), "c");
    ASSERT_TRUE(PollEventQueue(kMaskKeyDown | kMaskAutoKey, &e));
    EXPECT_EQ(e.wParam, 0x09u);
    while (TakeQueuedEvent(kMaskAll, &e)) {}
    sys::DestroyWindow(window);
    sys::ResetWindowSystem();
}
