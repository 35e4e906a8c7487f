// Spelling suggestions: the four kinds of typing error, the written word's
// capitalisation and apostrophes carried over, the order of the list, and
// the capitalisation a replacement takes.
#include "typography/spelling_suggestions.h"

#include <gtest/gtest.h>

#include <cstring>

#include "spelling_fixture.h"
#include "typography/spelling_auxiliary.h"

namespace {

std::vector<std::uint8_t> Pascal(const std::string& s) {
    std::vector<std::uint8_t> p(256, 0);
    p[0] = static_cast<std::uint8_t>(s.size());
    std::memcpy(p.data() + 1, s.data(), s.size());
    return p;
}
std::string PText(const std::uint8_t* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

class SpellingSuggestionsTest : public SpellingTest {
protected:
    void SetUp() override {
        SpellingTest::SetUp();
        Suggestions = {};
    }
    void TearDown() override {
        CloseAuxiliaryDictionary();
        Suggestions = {};
        SpellingTest::TearDown();
    }
    std::vector<std::string> For(const std::string& word) {
        EXPECT_EQ(FindSuggestions(Pascal(word).data(), nullptr), 0);
        EXPECT_EQ(Suggestions.count, static_cast<std::int16_t>(Suggestions.entries.size()));
        return Suggestions.entries;
    }
    static std::string Transfer(const std::string& text, std::string folded, const std::string& replacement) {
        std::vector<std::uint8_t> out = Pascal(replacement);
        TransferCapitalization(Pascal(text).data(), Pascal(folded).data(), Pascal(replacement).data(), out.data());
        return PText(out.data());
    }
};

TEST_F(SpellingSuggestionsTest, KindsOfTypingError) {
    struct Case {
        const char* word;
        const char* candidate;
        std::int16_t kind;
        const char* out;
    };
    const Case cases[] = {
        {"teh", "the", kSuggestionSwapped, "the"},
        {"teh", "ten", kSuggestionChangedChar, "ten"},
        {"teh", "tech", kSuggestionMissingChar, "tech"},
        {"teh", "te", kSuggestionExtraChar, "te"},
        {"teh", "toe", kSuggestionNone, ""},
        {"teh", "then", kSuggestionNone, ""},
        {"teh", "teh", kSuggestionChangedChar, "teh"},
        {"Teh", "the", kSuggestionSwapped, "The"},
        {"Teh", "tech", kSuggestionMissingChar, "Tech"},
        {"TEH", "the", kSuggestionSwapped, "THE"},
        {"TEH", "tech", kSuggestionMissingChar, "TECH"},
        {"TE", "tea", kSuggestionMissingChar, "TEA"},
        {"TEHE", "the", kSuggestionExtraChar, "THE"},
        {"TEHEE", "the", kSuggestionNone, ""},
        {"THIER", "their", kSuggestionSwapped, "THEIR"},
        {"Helllo", "hello", kSuggestionExtraChar, "Hello"},
        {"HELLLO", "hello", kSuggestionExtraChar, "HELLO"},
        {"dont", "don't", kSuggestionMissingChar, "don't"},
        {"don\x92tt", "don't", kSuggestionExtraChar, "don\x92t"},
    };
    for (const Case& c : cases) {
        std::string folded = c.word;
        for (char& ch : folded) ch = static_cast<char>(ch == '\x92' ? '\'' : std::tolower(static_cast<unsigned char>(ch)));
        std::vector<std::uint8_t> candidate = Pascal(c.candidate), out = Pascal("");
        EXPECT_EQ(TestSuggestion(Pascal(c.word).data(), Pascal(folded).data(), candidate.data(), out.data()), c.kind)
            << c.word << " " << c.candidate;
        if (c.kind != kSuggestionNone) { EXPECT_EQ(PText(out.data()), c.out) << c.word << " " << c.candidate; }
    }
}

TEST_F(SpellingSuggestionsTest, TheListComesInDictionaryOrderMainFirst) {
    ASSERT_EQ(OpenWords({"tea", "tech", "ten", "the", "then", "toe", "zebra", "sea"}), 0);
    const std::string aux = WriteText("aux.zdt", "tex\rteh\r");
    CurrentDocument->auxiliaryDictionary = NewAuxiliaryDictionaryRecord(aux.c_str(), 0, 0);
    EXPECT_EQ(For("teh"), (std::vector<std::string>{"tea", "tech", "ten", "the", "tex", "teh"}));
    EXPECT_EQ(Suggestions.exactMatch, 5);  // from the auxiliary list
    EXPECT_EQ(For("Teh"), (std::vector<std::string>{"Tea", "Tech", "Ten", "The", "Tex", "Teh"}));
    EXPECT_EQ(For("ten"), (std::vector<std::string>{"tea", "ten", "then", "tex", "teh"}));
    EXPECT_EQ(Suggestions.exactMatch, 1);
}

TEST_F(SpellingSuggestionsTest, AccentedFirstLettersAreSuggestedFromTheAuxiliaryListOnly) {
    ASSERT_EQ(OpenWords({"elan", "elam"}), 0);
    const std::string aux = WriteText("aux.zdt", "\xE9lan\r");
    CurrentDocument->auxiliaryDictionary = NewAuxiliaryDictionaryRecord(aux.c_str(), 0, 0);
    EXPECT_EQ(For("\xE9lam"), (std::vector<std::string>{"\xE9lan"}));
    // Only characters below "a" carry their case over: the accented capitals
    // lie above it.
    EXPECT_EQ(For("\xC9lam"), (std::vector<std::string>{"\xE9lan"}));
}

TEST_F(SpellingSuggestionsTest, OtherLineEndsMakeNoEmptyWords) {
    // Between the carriage return and the line feed there is no word: it is
    // no suggestion for a one-letter word.
    ASSERT_EQ(OpenWords({"zebra"}), 0);
    const std::string aux = WriteText("aux.zdt", "be\r\nx\r\n\r\nxy\r\n");
    CurrentDocument->auxiliaryDictionary = NewAuxiliaryDictionaryRecord(aux.c_str(), 0, 0);
    EXPECT_EQ(For("k"), (std::vector<std::string>{"x"}));
    EXPECT_EQ(For("xz"), (std::vector<std::string>{"x", "xy"}));
}

TEST_F(SpellingSuggestionsTest, TypographersQuotesMakeTheApostropheCurly) {
    ASSERT_EQ(OpenWords({"don't", "dona"}), 0);
    Suggestions.typographerQuotes = true;
    EXPECT_EQ(For("dont"), (std::vector<std::string>{"don\x92t", "dona"}));
    Suggestions.typographerQuotes = true;
    EXPECT_EQ(For("do'nt"), (std::vector<std::string>{"don't"}));
    Suggestions.typographerQuotes = false;
    EXPECT_EQ(For("dont"), (std::vector<std::string>{"don't", "dona"}));
}

TEST_F(SpellingSuggestionsTest, DictionaryErrorsEndTheSearchAndKeepTheList) {
    // No dictionary is open: the language's is looked for beside the program.
    EXPECT_EQ(FindSuggestions(Pascal("teh").data(), nullptr), kSpellMessageNotFound);
    EXPECT_TRUE(Suggestions.entries.empty());
    CurrentDocument->auxiliaryDictionary = NewAuxiliaryDictionaryRecord((temp_ + "/none.zdt").c_str(), 0, 0);
    ASSERT_EQ(OpenWords({"the"}), 0);
    EXPECT_EQ(FindSuggestions(Pascal("teh").data(), nullptr), kSpellMessageNoAuxiliary);
    EXPECT_EQ(Suggestions.entries, (std::vector<std::string>{"the"}));
}

TEST_F(SpellingSuggestionsTest, AReplacementTakesTheCapitalisationOfTheWordItReplaces) {
    EXPECT_EQ(Transfer("Teh", "teh", "the"), "The");
    EXPECT_EQ(Transfer("TEH", "teh", "the"), "THE");
    EXPECT_EQ(Transfer("teh", "teh", "the"), "the");
    // Not one typing error away: position by position, then the longer
    // replacement's end from the text word's end.
    EXPECT_EQ(Transfer("Hello", "hello", "goodbye"), "Goodbye");
    EXPECT_EQ(Transfer("HELLO", "hello", "goodbye"), "GOODBYE");
    EXPECT_EQ(Transfer("HELLO", "hello", "hi"), "HI");
    EXPECT_EQ(Transfer("hello", "hello", "goodbye"), "goodbye");
}

}  // namespace
