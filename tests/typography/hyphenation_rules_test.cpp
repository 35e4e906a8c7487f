// Special spelling rules on a hand-made rule table over the language-0
// patterns: what each kind does to the breaks, the changes it records, and
// how Suggested Hyphenation shows them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/memory.h"
#include "platform/resource_manager.h"
#include "shell/main_initialisation.h"
#include "shell/quit_cleanup.h"
#include "shell/resource_tables.h"
#include "system/module/module.h"
#include "tests/program_resources.h"
#include "tests/typography/hyphenation_document.h"
#include "tools/hyph/rule_table.h"
#include "typography/hyphenation_suggestion.h"
#include "typography/hyphenation_word.h"

namespace {

class SpecialRules : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        SetCurrentResourceFile(GetProgramResourceFile());
        AllocateStartupRecords();
        TakeHyphenationResourceTables();
        InitDocumentTable();
        CurrentHyphenationSettings() = HyphenationSettings{};
        ResetDocumentHyphenation();
        CurrentHyphenationSettings().minimumBefore = 1;
        CurrentHyphenationSettings().minimumAfter = 2;
        CurrentHyphenationSettings().smallestWord = 3;
        SetDocumentSpecialRules(1);
    }
    void TearDown() override {
        SetHyphenationTable(HyphenationTable::kSpecialRules, 0, kNoHandle);
        if (rules != kNoHandle) FreeHandle(rules);
        ForgetResourceTables();
        FreeStartupRecords();
        ShutDownDocumentTable();
    }
    void Rules(const std::vector<std::vector<std::uint8_t>>& list) {
        std::vector<std::uint8_t> bytes = {static_cast<std::uint8_t>(list.size()), 0};
        for (const auto& r : list) bytes.insert(bytes.end(), r.begin(), r.end());
        if (rules != kNoHandle) FreeHandle(rules);
        rules = AllocateHandleClear(static_cast<std::int32_t>(bytes.size()));
        std::memcpy(DerefHandle(rules), bytes.data(), bytes.size());
        SetHyphenationTable(HyphenationTable::kSpecialRules, 0, rules);
    }
    static std::string Shown(const std::string& word, std::string* marks) {
        const HyphenationSuggestion s = SuggestHyphenation(word);
        marks->clear();
        for (int i = 0; i < s.markCount; ++i) {
            *marks += std::to_string(s.marks[i].position) + ":" + std::to_string(s.marks[i].kind);
            if (s.marks[i].character) *marks += static_cast<char>(s.marks[i].character);
            *marks += " ";
        }
        return s.text;
    }
    Handle rules = kNoHandle;
};

TEST_F(SpecialRules, KindsOnTheirWords) {
    std::string marks;
    // Without rules: the patterns' breaks.
    Rules({});
    EXPECT_EQ(Shown("zucker", &marks), "zuck-er");
    EXPECT_EQ(marks, "");
    struct Case {
        const char* what;
        std::vector<std::uint8_t> rule;
        const char* word;
        const char* shown;
        const char* marks;
    } cases[] = {
        // Kind 6, "ck" replaced: a break before the c, none before the k,
        // the c shown struck and replaced by k.
        {"replace", {0x20, 6, 'c', 'k', 'k'}, "zucker", "zu-ck-er", "2:3k "},
        // Kind 0 adds the rule's letter at a break before the matched one.
        {"add", {0x10, 0, 'k', 'c'}, "zucker", "zuc-k-er", "3:1c "},
        // Kind 3 drops a letter: the change sits two back from the match.
        {"drop", {0x10, 3, 'e'}, "zucker", "zuc-k-er", "3:2 "},
        // Kind 9 takes the break before the matched letter away.
        {"no break", {0x10, 9, 'e'}, "zucker", "zucker", ""},
        // Kind 12 allows one without a change.
        {"break", {0x10, 12, 'u'}, "zucker", "z-uck-er", ""},
        // Kind 15 clears the breaks of the whole stretch and the one after.
        {"clear stretch", {0x30, 15, 'c', 'k', 'e'}, "zucker", "zucker", ""},
        // 0xFF 0xFF: a doubled vowel.
        {"doubled vowel", {0x20, 12, 0xFF, 0xFF}, "bookkeeper", "b-ook-k-eep-er", ""},
        {"not doubled", {0x20, 12, 0xFF, 0xFF}, "bouncer", "bounc-er", ""},
        // The kinds that consume letters: by a count (1, 4, 7, 10, 13) or
        // by the pattern's length (2, 5, 8, 11, 14); their change sits at
        // the position the consumed stretch ends at.
        {"add after a count", {0x20, 1, 1, 'c', 'k', 0}, "zucker", "zuc-k-er", "3:1k "},
        {"add after the pattern", {0x20, 2, 'c', 'k', 'x'}, "zucker", "zuc-k-er", "3:1x "},
        {"drop after a count", {0x20, 4, 1, 'c', 'k'}, "zucker", "zuck-er", "4:2 "},
        {"drop after the pattern", {0x20, 5, 'u', 'c'}, "zucker", "zuc-k-e-r", "7:2 "},
        {"replace after a count", {0x20, 7, 1, 'c', 'k', 0}, "zucker", "zuck-er", "4:3k "},
        {"replace after the pattern", {0x20, 8, 'c', 'k', 'q'}, "zucker", "zuck-e-r", "6:3q "},
        {"no break after a count", {0x20, 10, 1, 'k', 'e'}, "zucker", "zucker", ""},
        {"no break after the pattern", {0x30, 11, 'u', 'c', 'k'}, "zucker", "zucker", ""},
        {"break after a count", {0x20, 13, 1, 'u', 'c'}, "zucker", "zu-ck-er", ""},
        {"break after the pattern", {0x20, 14, 'z', 'u'}, "zucker", "zu-ck-er", ""},
        // A kind above 15 changes no break.
        {"unknown kind", {0x10, 16, 'c'}, "zucker", "zuck-er", ""},
    };
    for (const Case& c : cases) {
        Rules({c.rule});
        EXPECT_EQ(Shown(c.word, &marks), c.shown) << c.what;
        EXPECT_EQ(marks, c.marks) << c.what;
    }
}

TEST_F(SpecialRules, ChangesAnswerFromTheLastHyphenation) {
    Rules({{0x20, 6, 'c', 'k', 'k'}});
    std::uint8_t* b = GetHyphenationBuffer();
    std::memset(b, 0, kHyphenationBufferSize);
    b[0] = 6;
    std::memcpy(b + 1, "zucker", 6);
    std::uint32_t mask = 0, special = 0;
    LookupHyphenationWord(kNoHandle, 0, 0, &mask, &special);
    ASSERT_NE(special, 0u);
    std::uint8_t kind = 9;
    // Shifted so that its set bit is on top: the first change.
    std::uint32_t shifted = special;
    while (!(shifted & 0x80000000u)) shifted <<= 1;
    EXPECT_EQ(GetSpecialHyphenChange(shifted, &kind), 'k');
    EXPECT_EQ(kind, 3);
    EXPECT_EQ(GetSpecialHyphenChange(0x12345678u, &kind), 0);
    EXPECT_EQ(kind, 0);
    // Past 30 letters the special mask is lined up by a shift to the right;
    // the word is shown whole, its changes past the mask's reach unmarked.
    std::string longWord;
    while (longWord.size() < 42) longWord += "zucker";
    const HyphenationSuggestion shown = SuggestHyphenation(longWord);
    std::string letters;
    for (char ch : shown.text)
        if (ch != '-') letters.push_back(ch);
    EXPECT_EQ(letters, longWord);
    EXPECT_LE(shown.markCount, kMostSuggestionMarks);
    // A damaged table (a rule longer than the table) changes nothing.
    Rules({{0x40, 6, 'c'}});
    std::string marks;
    EXPECT_EQ(Shown("zucker", &marks), "zuck-er");
}

// The program's own rule tables, made from their text form at build time.
TEST_F(SpecialRules, TheProgramsTablesServeTheirLanguages) {
    for (int language : {1, 3, 5, 7, 9})
        EXPECT_NE(LoadHyphenationTable(HyphenationTable::kSpecialRules, language), kNoHandle) << language;
    EXPECT_EQ(LoadHyphenationTable(HyphenationTable::kSpecialRules, 0), kNoHandle);
    // German: the c of "ck" at a break gives way to a k.
    CurrentHyphenationSettings().language = 3;
    SetDocumentSpecialRules(1u << 3);
    CurrentHyphenationSettings().minimumBefore = 2;
    std::string marks;
    const std::string shown = Shown("drucker", &marks);
    EXPECT_NE(shown.find("-ck"), std::string::npos) << shown;
    EXPECT_NE(marks.find(":3k"), std::string::npos) << shown << " " << marks;
    // Without the language's bit the rules stay out.
    SetDocumentSpecialRules(0);
    Shown("drucker", &marks);
    EXPECT_EQ(marks, "");
}

TEST(SpecialRuleText, LinesBecomeRulesOrAreRefusedWithTheirReason) {
    std::string error;
    EXPECT_EQ(hyph::BuildRuleTable({"# comment", "6 - ck k", "10 el ij 1", "12 s VV"}, &error),
              (std::vector<std::uint8_t>{3, 0, 0x20, 6, 'c', 'k', 'k', 0x26, 10, 1, 'i', 'j', 0x21, 12, 0xFF, 0xFF}));
    struct Case {
        const char* line;
        const char* reason;
    } cases[] = {
        {"16 - ck", "a kind from 0 to 15"},
        {"6 x ck k", "conditions are e, l and s"},
        {"10 - ij", "a count from 1 to 15"},
        {"6 - ck", "a character"},
        {"9 - ck k", "more fields"},
        {"9 - abcdefghijklmnop", "a pattern of 1 to 15 letters"},
    };
    for (const Case& c : cases) {
        error.clear();
        EXPECT_TRUE(hyph::BuildRuleTable({c.line}, &error).empty()) << c.line;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.line << ": " << error;
    }
}

}  // namespace
