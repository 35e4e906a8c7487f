// The Find/Change window's rules: when its buttons may be pressed, how the
// type style buttons step, what its fields make of pasted and copied text,
// and the wildcard refused in the Change To text.
#include "typography/find_change_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "typography/find_change.h"

namespace {

TEST(FindChangeButtons, FindNextNeedsAFindCriterionAndTheChangesAMatch) {
    struct Case {
        const char* what;
        FindChangeButtonInputs in;
        bool findNext, change;
    } cases[] = {
        {"no layout window", {false, true, 0, false, true, true}, false, false},
        {"ignoring attributes, a text", {true, true, 0, false, false, false}, true, false},
        {"ignoring attributes, no text", {true, true, 0, true, false, true}, false, true},
        {"ignoring attributes, the match selected", {true, true, 0, false, true, true}, true, true},
        // The Font box alone: Find Next, and no change until a match is selected.
        {"font alone", {true, false, kMaskFindFont, true, false, false}, true, false},
        {"font alone, a change font, a match", {true, false, kMaskFindFont | kMaskChangeFont, true, false, true}, true, true},
        {"the Text box with an empty text", {true, false, kMaskFindText | kMaskChangeStyle, true, false, true}, false, false},
        {"a text, Change To text without a found match", {true, false, kMaskFindText | kMaskChangeText, false, false, true},
         true, false},
        {"a text, Change To text and found", {true, false, kMaskFindText | kMaskChangeText, false, true, true}, true, true},
        {"a change criterion, the selection elsewhere", {true, false, kMaskFindSize | kMaskChangeSize, true, true, false},
         true, false},
    };
    for (const Case& c : cases) {
        const FindChangeButtonStates s = DecideFindChangeButtons(c.in);
        EXPECT_EQ(s.findNext, c.findNext) << c.what;
        EXPECT_EQ(s.change, c.change) << c.what;
    }
}

// States: 0 clear, 1 set, 2 either. Index 0 Plain, 3 Underline, 4 Word
// Underline, 1 Bold, 2 Italic.
TEST(FindChangeStyleButtons, StylesCycleClearEitherSetAndKeepTheirPartnersApart) {
    std::uint8_t s[kFindStyleCount] = {1};
    ClickFindStyleButton(s, 1);
    EXPECT_EQ(s[1], 2) << "clear goes to either";
    EXPECT_EQ(s[0], 1) << "either leaves Plain as it was";
    ClickFindStyleButton(s, 1);
    EXPECT_EQ(s[1], 1);
    EXPECT_EQ(s[0], 0) << "a set style turns Plain off";
    ClickFindStyleButton(s, 1);
    EXPECT_EQ(s[1], 0);
    EXPECT_EQ(s[0], 1) << "the last style cleared turns Plain on";

    // Underline set; Word Underline going to either clears it.
    std::uint8_t u[kFindStyleCount] = {0, 0, 0, 1};
    ClickFindStyleButton(u, 4);
    EXPECT_EQ(u[4], 2);
    EXPECT_EQ(u[3], 0);
    // Both either; one going to set clears the other.
    ClickFindStyleButton(u, 3);
    ClickFindStyleButton(u, 4);
    EXPECT_EQ(u[4], 1);
    EXPECT_EQ(u[3], 0);
}

TEST(FindChangeStyleButtons, PlainClearsTheGroupOrStepsAside) {
    std::uint8_t s[kFindStyleCount] = {1, 1, 2};
    ClickFindStyleButton(s, 0);
    EXPECT_EQ(s[0], 0) << "Plain on with styles set or either turns off";
    EXPECT_EQ(s[1], 1);
    ClickFindStyleButton(s, 0);
    EXPECT_EQ(s[0], 1);
    for (int i = 1; i < kFindStyleCount; i++) EXPECT_EQ(s[i], 0) << i;
    ClickFindStyleButton(s, 0);
    EXPECT_EQ(s[0], 1) << "Plain alone stays on";
}

TEST(FindChangeStyleButtons, TheEngineHearsSetEitherAndClearUnlessTheGroupIsOff) {
    const std::uint8_t states[kFindStyleCount] = {0, 1, 2, 0};
    std::uint8_t out[kFindStyleCount] = {};
    TriStatesOfGroup(states, true, false, out);
    EXPECT_EQ(out[1], 1);
    EXPECT_EQ(out[2], kTriStateEither);
    EXPECT_EQ(out[3], 0);
    TriStatesOfGroup(states, false, false, out);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], 0);
    TriStatesOfGroup(states, true, true, out);
    EXPECT_EQ(out[2], 0) << "ignored attributes";

    // Bold in every run, italic in some: set, either; Plain off.
    std::uint8_t group[kFindStyleCount] = {};
    StyleStatesFromSelection(0x0001, 0x0003, group);
    EXPECT_EQ(group[1], 1);
    EXPECT_EQ(group[2], 2);
    EXPECT_EQ(group[3], 0);
    EXPECT_EQ(group[0], 0);
    StyleStatesFromSelection(0, 0x0002, group);
    EXPECT_EQ(group[0], 1) << "no style in every run: Plain";
}

TEST(FindChangeFields, PastedCharactersBecomeTheirEscapesAndControlsGo) {
    EXPECT_EQ(EncodeCharForField('\t'), "\\t");
    EXPECT_EQ(EncodeCharForField('\r'), "\\p");
    EXPECT_EQ(EncodeCharForField('\\'), "\\\\");
    EXPECT_EQ(EncodeCharForField(0x05), "");
    EXPECT_EQ(EncodeCharForField('a'), "a");
    EXPECT_EQ(NormalisePastedFindText("one\r\ntwo\tthree\x05"), "one\\ptwo\\tthree");
    EXPECT_EQ(NormalisePastedFindText("a\nb"), "a\\pb");
    // At most 254 characters, never half an escape.
    const std::string tabs(200, '\t');
    const std::string pasted = NormalisePastedFindText(tabs);
    EXPECT_EQ(pasted.size(), 254u);
    EXPECT_EQ(pasted.substr(252), "\\t");
}

TEST(FindChangeFields, CopiedTextHasItsEscapesExpanded) {
    EXPECT_EQ(FieldTextForClipboard("a\\tb"), "a\tb");
    EXPECT_EQ(FieldTextForClipboard("\\?at"), "?at") << "the wildcard as its first letter";
    EXPECT_EQ(FieldTextForClipboard("end\\"), "end\\");
}

TEST(FindChangeFields, TheWildcardIsTakenOutOfTheChangeToText) {
    struct {
        std::string in, out;
        bool removed;
    } cases[] = {
        {"c\\?t", "ct", true},
        {"\\/x\\?", "x", true},
        {"\\\\?", "\\\\?", false},  // an escaped backslash before a question mark
        {"a\\tb", "a\\tb", false},
        {"plain?", "plain?", false},
    };
    for (auto& c : cases) {
        std::string text = c.in;
        EXPECT_EQ(CheckChangeTextForWildcards(&text), c.removed) << c.in;
        EXPECT_EQ(text, c.out) << c.in;
    }
}

}  // namespace
