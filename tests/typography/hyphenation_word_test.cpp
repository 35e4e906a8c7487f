// The single-word hyphenator over the program's language-0 tables: the
// H&J limits, the version behaviours, the sources' order, the masks of long
// words, method routines found by id, and Suggested Hyphenation's text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/four_char_code.h"
#include "platform/memory.h"
#include "platform/resource_manager.h"
#include "shell/main_initialisation.h"
#include "shell/quit_cleanup.h"
#include "shell/resource_tables.h"
#include "system/module/module.h"
#include "tests/program_resources.h"
#include "tests/typography/hyphenation_document.h"
#include "tools/hyph/word_dictionary.h"
#include "typography/hyphenation_dictionary.h"
#include "typography/hyphenation_exceptions.h"
#include "typography/hyphenation_methods.h"
#include "typography/hyphenation_suggestion.h"
#include "typography/hyphenation_word.h"

namespace {

class WordHyphenation : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        SetCurrentResourceFile(GetProgramResourceFile());
        AllocateStartupRecords();
        TakeHyphenationResourceTables();
        const Handle map = LoadResourceByType(MakeFourCharCode("LANG"), 2);
        ASSERT_NE(map, kNoHandle);
        SetHyphenationLanguageMap(DerefHandle(map), GetHandleSize(map));
        InitDocumentTable();
        CurrentHyphenationSettings() = HyphenationSettings{};
        ResetDocumentHyphenation();
        CurrentHyphenationSettings().minimumBefore = 2;
        CurrentHyphenationSettings().minimumAfter = 2;
        CurrentHyphenationSettings().smallestWord = 3;
    }
    void TearDown() override {
        for (int n = 0; n < kHyphenationLanguageCount; ++n) SetHyphenationExceptions(n, kNoHandle);
        ForgetHyphenationRoutines();
        ForgetHyphenationDictionary();
        ForgetResourceTables();
        FreeStartupRecords();
        ShutDownDocumentTable();
    }
    // The word with "-" where the hyphen mask allows a break.
    static std::string Breaks(const std::string& word, std::uint32_t* maskOut = nullptr) {
        std::uint8_t* b = GetHyphenationBuffer();
        std::memset(b, 0, kHyphenationBufferSize);
        b[0] = static_cast<std::uint8_t>(word.size());
        std::memcpy(b + 1, word.data(), word.size());
        std::uint32_t mask = 0, special = 0;
        LookupHyphenationWord(kNoHandle, 0, 0, &mask, &special);
        if (maskOut) *maskOut = mask;
        const int n = static_cast<int>(word.size());
        std::string out;
        for (int i = 1; i <= n; ++i) {
            const int bit = n + 5 - i;
            if (i > 1 && bit < 32 && (mask >> bit) & 1u) out.push_back('-');
            out.push_back(word[static_cast<std::size_t>(i - 1)]);
        }
        return out;
    }
};

TEST_F(WordHyphenation, PatternsWithinTheLimits) {
    EXPECT_EQ(Breaks("computer"), "com-put-er");
    EXPECT_EQ(Breaks("hyphenation"), "hy-phen-ation");
    CurrentHyphenationSettings().minimumBefore = 0;  // still two letters
    EXPECT_EQ(Breaks("hyphenation"), "hy-phen-ation");
    CurrentHyphenationSettings().minimumBefore = 3;
    CurrentHyphenationSettings().minimumAfter = 4;
    EXPECT_EQ(Breaks("hyphenation"), "hyphen-ation");
    CurrentHyphenationSettings().minimumAfter = 6;
    EXPECT_EQ(Breaks("hyphenation"), "hyphenation");
    CurrentHyphenationSettings().smallestWord = 12;
    CurrentHyphenationSettings().minimumAfter = 2;
    EXPECT_EQ(Breaks("hyphenation"), "hyphenation");
    // International English hyphenates as U.S. English.
    CurrentHyphenationSettings().smallestWord = 3;
    CurrentHyphenationSettings().language = 2;
    EXPECT_EQ(Breaks("computer"), "com-put-er");
}

// An apostrophe inside a word is one of its letters: the patterns run over
// the whole word and the limits count from its two ends, not from the
// apostrophe. Accented letters reach the patterns through the conversion
// table as the plain letters the language-0 patterns are written in.
TEST_F(WordHyphenation, ApostrophesAndAccentsStayInTheWord) {
    CurrentHyphenationSettings().minimumAfter = 3;  // plain words keep their last three letters
    const struct {
        const char* word;
        const char* breaks;
    } kCases[] = {
        {"couldn't", "could-n't"},
        {"couldn\x92t", "could-n\x92t"},  // the typographic apostrophe matches as the plain one
        {"O'Connell", "O'-Con-nell"},
        {"Bart\xF3k", "Bar-t\xF3k"},
        {"BART\xD3K", "BAR-T\xD3K"},
        {"bartok", "bar-tok"},
        {"computer", "com-puter"},
        {"hyphenation", "hy-phen-ation"},
        {"printer's", "printer's"},
    };
    for (const auto& c : kCases) EXPECT_EQ(Breaks(c.word), c.breaks) << c.word;
}

TEST_F(WordHyphenation, NeverBreakCharacterAndCapitals) {
    EXPECT_EQ(Breaks("comput\x1F" "er"), "comput\x1F" "er");
    CurrentHyphenationSettings().breakCapitalized = false;
    EXPECT_EQ(Breaks("Computer"), "Computer");
    EXPECT_EQ(Breaks("COMPUTER"), "COM-PUT-ER");
    CurrentHyphenationSettings().breakCapitalized = true;
    EXPECT_EQ(Breaks("Computer"), "Com-put-er");
}

TEST_F(WordHyphenation, VersionBehaviours) {
    struct Case {
        int version;
        const char* word;
        const char* expected;
    } cases[] = {
        // Possessives lose their ending before the patterns from version 8,
        // and Minimum After grows by two.
        {10, "printer's", "print-er's"},
        {8, "printer's", "print-er's"},
        {10, "printer\x92s", "print-er\x92s"},
        // Before version 6 the curly apostrophe is no apostrophe.
        {5, "printer\x92s", "print-er\x92s"},
        // Up to version 2 Minimum After is always the last two positions,
        // and words of fewer than 5 letters are never hyphenated.
        {2, "hyphenation", "hy-phen-ation"},
        {3, "ruin", "ruin"},
        {9, "ruin", "ru-in"},
    };
    for (const Case& c : cases) {
        SetDocumentVersion(c.version);
        EXPECT_EQ(Breaks(c.word), c.expected) << c.version << " " << c.word;
    }
}

TEST_F(WordHyphenation, ExceptionsBeatPatternsWithinTheLimits) {
    Handle list = AllocateHandleClear(kEmptyExceptionListSize);
    ASSERT_TRUE(InsertExceptionWord(list, "compu-ter"));
    ASSERT_TRUE(InsertExceptionWord(list, "p-rinter"));
    SetHyphenationExceptions(0, list);
    EXPECT_EQ(Breaks("computer"), "compu-ter");
    EXPECT_EQ(Breaks("Computer"), "Compu-ter");
    // Minimum Before still applies to a listed break.
    EXPECT_EQ(Breaks("printer"), "printer");
    EXPECT_EQ(Breaks("hyphenation"), "hy-phen-ation");
    // A damaged list is not followed: the patterns decide.
    std::uint32_t bad = 0x7FFFFFF0u;
    std::memcpy(DerefHandleAs<std::uint8_t>(list) + 4 * (8 - 4), &bad, 4);
    EXPECT_EQ(Breaks("computer"), "com-put-er");
    FreeHandle(list);
}

TEST_F(WordHyphenation, LongWordMasksKeepToThirtyTwoBits) {
    // 70 letters: the breaks of the first letters would need bits past 31.
    std::string word;
    while (word.size() < 70) word += "hyphenation";
    word.resize(70);
    std::uint32_t mask = 0;
    const std::string shown = Breaks(word, &mask);
    // Every reported bit is a break the buffer holds, and the last letters'
    // breaks are there.
    const std::uint8_t* b = GetHyphenationBuffer();
    for (int bit = 0; bit < 32; ++bit) {
        const int i = 70 + 5 - bit;
        if (i < 1 || i > 70) {
            EXPECT_EQ((mask >> bit) & 1u, 0u) << bit;
            continue;
        }
        EXPECT_EQ((mask >> bit) & 1u, b[i] & 1u) << "letter " << i;
    }
    EXPECT_NE(mask, 0u);
    // Cut to 70 letters.
    std::string longer = word + "hyphenation";
    std::uint32_t longerMask = 0;
    Breaks(longer, &longerMask);
    EXPECT_EQ(longerMask, mask);
}

int gRoutineCalls = 0;
void EveryOtherLetter(std::uint8_t* buffer, int first, int count, int, int version) {
    ++gRoutineCalls;
    EXPECT_EQ(version, 20);
    for (int i = 0; i < count; ++i) buffer[first + i] = (i % 2 == 0) ? 1 : 0;
}

TEST_F(WordHyphenation, MethodRecordsFindTheirRoutineByIdNotByTheStoredField) {
    // A record as a file holds it, with a stored routine value at +40 that
    // must never be called.
    std::uint8_t record[44] = {};
    const std::uint32_t id = 0x5A535335;
    std::memcpy(record, &id, 4);
    const std::int16_t language = 0;
    const std::uint16_t version = 20;
    std::memcpy(record + 4, &language, 2);
    std::memcpy(record + 6, &version, 2);
    const std::uint32_t stored = 0xDEADBEEF;
    std::memcpy(record + 40, &stored, 4);
    Handle records = AllocateHandleClear(44);
    std::memcpy(DerefHandle(records), record, 44);
    CurrentDocument->hyphenationMethods = records;
    // No routine registered under the id: the patterns serve the language.
    EXPECT_EQ(Breaks("computer"), "com-put-er");
    RegisterHyphenationRoutine(id, EveryOtherLetter);
    gRoutineCalls = 0;
    EXPECT_EQ(Breaks("computer"), "co-mp-ut-er");
    EXPECT_EQ(gRoutineCalls, 1);
    CurrentDocument->hyphenationMethods = kNoHandle;
    FreeHandle(records);
}

TEST_F(WordHyphenation, DictionaryFromVersionTenWithExpanded) {
    // One bucket of 8-letter words: "computer" in the "c" range with a break
    // after "compute" only.
    const int length = 8;
    const int bitBytes = (length - 2) / 8 + 1;
    std::vector<std::uint8_t> bucket(4 + 8 * 26, 0);
    auto header = [&](int j, std::uint32_t start, std::uint32_t count) {
        const std::uint32_t a = start ^ kDictionaryHeaderScramble, c = count ^ kDictionaryHeaderScramble;
        std::memcpy(bucket.data() + 4 + 8 * j, &a, 4);
        std::memcpy(bucket.data() + 8 + 8 * j, &c, 4);
    };
    for (int j = 0; j < 26; ++j) header(j, static_cast<std::uint32_t>(bucket.size()), 0);
    header(2, static_cast<std::uint32_t>(bucket.size()), 1);
    for (char c : std::string("omputer")) bucket.push_back(static_cast<std::uint8_t>(c) ^ kDictionaryByteScramble);
    // Bit j = a break before letter j + 2: before "e" (letter 7) is bit 5.
    std::uint8_t bits[1] = {static_cast<std::uint8_t>(0x80 >> 5)};
    for (int i = 0; i < bitBytes; ++i) bucket.push_back(bits[i] ^ kDictionaryByteScramble);
    Handle h = AllocateHandleClear(static_cast<std::int32_t>(bucket.size()));
    std::memcpy(DerefHandle(h), bucket.data(), bucket.size());
    SetDictionaryBucket(length, h);
    SetDocumentExpanded(true);
    CurrentHyphenationSettings().minimumAfter = 1;
    EXPECT_EQ(Breaks("computer"), "comput-er");
    // A capitalised word is looked up whole in the catch-all range: absent.
    EXPECT_EQ(Breaks("Computer"), "Com-put-er");
    SetDocumentVersion(9);
    EXPECT_EQ(Breaks("computer"), "com-put-er");
    // A range reaching past its bucket finds nothing.
    SetDocumentVersion(10);
    const std::uint32_t far = 0x7FFFFFFFu ^ kDictionaryHeaderScramble;
    std::memcpy(DerefHandleAs<std::uint8_t>(h) + 8 + 8 * 2, &far, 4);
    EXPECT_EQ(Breaks("computer"), "com-put-er");
    SetDictionaryBucket(length, kNoHandle);
    FreeHandle(h);
}

TEST_F(WordHyphenation, SuggestionShowsTheBreaksAfterMinimumBefore) {
    CurrentHyphenationSettings().minimumBefore = 3;
    for (int after : {2, 3}) {
        CurrentHyphenationSettings().minimumAfter = static_cast<std::uint8_t>(after);
        EXPECT_EQ(SuggestHyphenation("hyphenation").text, "hyphen-ation");
    }
    EXPECT_EQ(SuggestHyphenation("zzzzz").text, "zzzzz");
    EXPECT_EQ(SuggestHyphenation("Computer").text, "Com-puter");
}

TEST_F(WordHyphenation, SpecialChangePairsStopAtTheEightBitIndex) {
    Handle& table = CurrentSpecialChangeTable();
    table = kNoHandle;
    EXPECT_EQ(RegisterSpecialHyphenChange(1, 'k', false), 0);
    EXPECT_EQ(RegisterSpecialHyphenChange(1, 'k', true), 1);
    EXPECT_EQ(RegisterSpecialHyphenChange(3, 'c', true), 2);
    EXPECT_EQ(RegisterSpecialHyphenChange(1, 'k', true), 1);
    for (int i = 3; i <= 255; ++i)
        ASSERT_EQ(RegisterSpecialHyphenChange(static_cast<std::uint8_t>(2 + i / 256), static_cast<std::uint8_t>(i), true),
                  i);
    // The 256th pair would alias index 0 in a line's 8-bit field.
    EXPECT_EQ(RegisterSpecialHyphenChange(3, 'z', true), 0);
    EXPECT_EQ(GetHandleSize(table), 255 * 2);
    FreeHandle(table);
    table = kNoHandle;
}

// The program's own word dictionary (made at build time from a hyphenated
// word list) in front of the patterns.
TEST_F(WordHyphenation, TheProgramsDictionaryServesTheExpandedMethod) {
    EXPECT_TRUE(LoadHyphenationDictionary());
    for (int length : {5, 7, 8, 9, 11})
        EXPECT_NE(GetDictionaryBucket(length), kNoHandle) << length;
    CurrentHyphenationSettings().smallestWord = 5;
    struct Case {
        const char* word;
        const char* patterns;  // Standard
        const char* expanded;  // the dictionary
    } cases[] = {
        {"project", "project", "project"},
        {"declination", "dec-li-na-tion", "dec-li-na-tion"},
        {"reciprocity", "rec-i-proc-i-ty", "reci-procity"},
        {"English", "Eng-lish", "Eng-lish"},  // a capital: the catch-all range
        {"english", "eng-lish", "eng-lish"},  // not listed in lower case: the patterns
        {"quantity", "quan-ti-ty", "quan-ti-ty"},
    };
    for (const Case& c : cases) {
        SetDocumentExpanded(false);
        const std::string standard = Breaks(c.word);
        EXPECT_EQ(standard, c.patterns) << c.word;
        SetDocumentExpanded(true);
        EXPECT_EQ(Breaks(c.word), c.expanded) << c.word << " (patterns: " << standard << ")";
        // Documents before version 10 never ask the dictionary.
        SetDocumentVersion(9);
        EXPECT_EQ(Breaks(c.word), standard) << c.word;
        SetDocumentVersion(10);
    }
}

// A 32-letter dictionary word: the break before letter 31 is the lowest bit
// of the dictionary's answer and must reach the word; nothing is read for
// letter 32.
TEST_F(WordHyphenation, DictionaryBreaksReachLetterThirtyOne) {
    const std::string letters = "abcdefghijklmnopqrstuvwxyzabcdef";
    ASSERT_EQ(letters.size(), 32u);
    const std::string hyphenated = letters.substr(0, 29) + "-" + letters.substr(29, 1) + "-" + letters.substr(30);
    std::vector<std::string> refused;
    std::map<int, std::vector<std::uint8_t>> buckets = hyph::BuildDictionaryBuckets({hyphenated}, 32, 32, &refused);
    ASSERT_TRUE(refused.empty());
    ASSERT_EQ(buckets.count(32), 1u);
    const std::vector<std::uint8_t>& bytes = buckets[32];
    Handle h = AllocateHandleClear(static_cast<std::int32_t>(bytes.size()));
    std::memcpy(DerefHandle(h), bytes.data(), bytes.size());
    SetDictionaryBucket(32, h);
    SetDocumentExpanded(true);
    std::uint32_t mask = 0;
    EXPECT_EQ(Breaks(letters, &mask), hyphenated);
    const std::uint8_t* b = GetHyphenationBuffer();
    EXPECT_EQ(b[30] & 1, 1);
    EXPECT_EQ(b[31] & 1, 1);
    EXPECT_EQ(b[32] & 1, 0);
    SetDictionaryBucket(32, kNoHandle);
    FreeHandle(h);
}

// The list a word is looked up in is marked in use: a preference list can no
// longer be purged.
TEST_F(WordHyphenation, TheExceptionListIsMarkedInUse) {
    Handle list = AllocateHandleClear(kEmptyExceptionListSize);
    ASSERT_TRUE(InsertExceptionWord(list, "compu-ter"));
    SetHyphenationExceptions(0, list);
    MakeHandlePurgeable(list);
    ASSERT_NE(GetHandleState(list) & kHandlePurgeableBit, 0);
    EXPECT_EQ(Breaks("computer"), "compu-ter");
    EXPECT_EQ(GetHandleState(list) & kHandlePurgeableBit, 0);
    // Also when the word is not listed.
    MakeHandlePurgeable(list);
    EXPECT_EQ(Breaks("hyphenation"), "hy-phen-ation");
    EXPECT_EQ(GetHandleState(list) & kHandlePurgeableBit, 0);
    SetHyphenationExceptions(0, kNoHandle);
    FreeHandle(list);
}

}  // namespace
