// The spelling check engine: how text is cut into words and counted, which
// words the dictionaries leave suspect, document offsets, and the referee
// run of a whole word list against the dictionary made from it.
#include "typography/spelling_check.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>

#include "spelling_fixture.h"
#include "typography/spelling_auxiliary.h"

namespace {

class SpellingCheckTest : public SpellingTest {
protected:
    void SetUp() override {
        SpellingTest::SetUp();
        // The caller's table, so that the walks can read it after the scan.
        SpellCheck.wordTable = AllocateHandleClear(kSpellBucketCount * 4);
    }
    void TearDown() override {
        ReleaseSpellCheck();
        FreeHandle(SpellCheck.wordTable);
        SpellCheck.wordTable = kNoHandle;
        CloseAuxiliaryDictionary();
        SpellCheck.documentMode = false;
        SetStoryBoxWalk(nullptr);
        SpellingTest::TearDown();
    }
    struct Word {
        std::string text;
        std::int32_t offset;
        int count;
        bool suspect;
        bool operator==(const Word&) const = default;
    };
    static std::vector<Word> Words() {
        std::vector<Word> words;
        ResetWordWalk();
        std::uint8_t buffer[140];
        while (NextUniqueWord(buffer)) {
            const UniqueWordNode* node = CurrentWalkNode();
            words.push_back({reinterpret_cast<char*>(buffer), node->offset, node->count, (node->size & kSpellMark) != 0});
        }
        return words;
    }
    static std::vector<std::string> Suspects() {
        std::vector<std::string> words;
        ResetWordWalk();
        std::uint8_t buffer[140];
        while (NextSuspectWord(buffer)) words.emplace_back(reinterpret_cast<char*>(buffer));
        return words;
    }
};

TEST_F(SpellingCheckTest, TextIsCutIntoWordsAndCounted) {
    ASSERT_EQ(OpenWords({"dogs", "don't", "hello", "rock", "twas"}), 0);
    //                   0         1         2         3         4
    //                   0123456789012345678901234567890123456789012345
    CurrentStory(std::string("don't rock''n 'twas dogs' Hello, hello a b \xE9 x2y"));
    ASSERT_EQ(ScanAndCheckWords(nullptr), 0);
    EXPECT_EQ(Words(), (std::vector<Word>{{"dogs", 20, 1, false},
                                          {"don't", 0, 1, false},
                                          {"hello", 26, 2, false},
                                          {"rock", 6, 1, false},
                                          {"twas", 15, 1, false}}));
    // Total: the 7 words, the single letters n, a, b and é, and x, y.
    EXPECT_EQ(SpellCheck.counts.total, 12);
    // Unique: 5 words, and n, a, b, x, y and é as q.
    EXPECT_EQ(SpellCheck.counts.unique, 11);
    EXPECT_EQ(SpellCheck.counts.suspect, 0);
}

TEST_F(SpellingCheckTest, SuspectsAreTheWordsNoDictionaryHolds) {
    const std::string aux = WriteText("aux.zdt", "zoo\r\xE9lan\r");
    CurrentDocument->auxiliaryDictionary = NewAuxiliaryDictionaryRecord(aux.c_str(), 0, 0);
    CurrentStory("in inn the thin things caf\xE9 \xE9lan zebra zebras zoo Zoo qqq");
    for (const bool big : {false, true}) {
        spelldict::DictionaryOptions options;
        options.bigEndian = big;
        ASSERT_EQ(OpenWords({"caf", "cafe", "inn", "the", "thing", "things", "zebra"}, options), 0);
        ASSERT_EQ(ScanAndCheckWords(nullptr), 0);
        // "in" is a prefix of "inn", "thin" of "thing"; "café" is looked up
        // after "cafe" in byte order; "élan" and "zoo" are in the auxiliary list.
        EXPECT_EQ(Suspects(), (std::vector<std::string>{"caf\xE9", "in", "qqq", "thin", "zebras"})) << big;
        EXPECT_EQ(SpellCheck.counts.suspect, 5) << big;
        CloseMainDictionary();
    }
}

TEST_F(SpellingCheckTest, ReadAndMemoryErrorsEndTheCheck) {
    CurrentStory("the quick brown fox");
    TextBoxRecord* current = CurrentTextBox;
    ASSERT_EQ(OpenWords({"brown", "fox", "quick", "the"}), 0);
    FailFileTransfersAfter(0, 100, EIO);
    EXPECT_LT(ScanAndCheckWords(nullptr), 0);
    FailFileTransfersAfter(0, 0, 0);
    EXPECT_EQ(CurrentTextBox, current);
    for (std::int64_t successes = 0; successes < 6; ++successes) {
        ReleaseSpellCheck();
        FailAllocationsAfter(successes);
        const std::int16_t result = ScanAndCheckWords(nullptr);
        StopFailingAllocations();
        EXPECT_TRUE(result == 0 || result == kMemoryFull) << successes;
        EXPECT_EQ(CurrentTextBox, current);
    }
    ReleaseSpellCheck();
    EXPECT_EQ(ScanAndCheckWords(nullptr), 0);
    EXPECT_EQ(SpellCheck.counts.suspect, 0);
}

TEST_F(SpellingCheckTest, OtherBucketWordsAreFoundInTheAuxiliaryListAfterItRanOut) {
    // Words whose second letter lies outside a to z sit in the other bucket,
    // which the walk reaches after the c words, though the list holds them first.
    ASSERT_EQ(OpenWords({"zebra"}), 0);
    const std::string aux = WriteText("aux.zdt", "a\xE9ro\rcab\r");
    CurrentDocument->auxiliaryDictionary = NewAuxiliaryDictionaryRecord(aux.c_str(), 0, 0);
    CurrentStory("cat cab a\xE9ro");
    ASSERT_EQ(ScanAndCheckWords(nullptr), 0);
    EXPECT_EQ(Suspects(), (std::vector<std::string>{"cat"}));
    EXPECT_EQ(SpellCheck.counts.suspect, 1);
}

TEST_F(SpellingCheckTest, AnAccentedLetterLaterInAWordDoesNotPassOverTheNextAuxiliaryWord) {
    // "café" sorts before "cag": looking it up must leave "cag" for the
    // next suspect word.
    ASSERT_EQ(OpenWords({"zebra"}), 0);
    const std::string aux = WriteText("aux.zdt", "cag\r");
    CurrentDocument->auxiliaryDictionary = NewAuxiliaryDictionaryRecord(aux.c_str(), 0, 0);
    CurrentStory("caf\xE9 cag");
    ASSERT_EQ(ScanAndCheckWords(nullptr), 0);
    EXPECT_EQ(Suspects(), (std::vector<std::string>{"caf\xE9"}));
}

TEST_F(SpellingCheckTest, AWordAfterTheLastOfItsBlockMeetsTheNextBlocksLongFirstWord) {
    // The next block is read 32 bytes into: its first word is cut short there.
    spelldict::DictionaryOptions options;
    options.pairCodes = options.suffixes = false;
    ASSERT_EQ(OpenWords({"apple", "b" + std::string(60, 'a'), "bee"}, options), 0);
    CurrentStory("azz apple");
    ASSERT_EQ(ScanAndCheckWords(nullptr), 0);
    EXPECT_EQ(Suspects(), (std::vector<std::string>{"azz"}));
}

TEST_F(SpellingCheckTest, SoftCharactersInsideAWordDoNotSplitIt) {
    ASSERT_EQ(OpenWords({"hyphen"}), 0);
    CurrentStory("a hy\x1Fphen \x1E" "x");
    ASSERT_EQ(ScanAndCheckWords(nullptr), 0);
    EXPECT_EQ(Words(), (std::vector<Word>{{"hyphen", 2, 1, false}}));
}

TEST_F(SpellingCheckTest, SingleLettersAloneEndTheScanAfterCounting) {
    ASSERT_EQ(OpenWords({"zebra"}), 0);
    CurrentStory("a b, c a 1 2");
    ASSERT_EQ(ScanAndCheckWords(nullptr), 0);
    EXPECT_EQ(SpellCheck.counts.total, 4);
    EXPECT_EQ(SpellCheck.counts.unique, 3);
    EXPECT_EQ(SpellCheck.counts.suspect, -1);
}

TEST_F(SpellingCheckTest, LongWords) {
    ASSERT_EQ(OpenWords({"zebra"}), 0);
    const std::string letters127(127, 'k');
    // 128 letters: neither counted nor looked up. 127 letters in the other
    // bucket: its key would need 129 bytes, which the node's 7-bit size
    // cannot say; it is left out rather than stored with a wrong size.
    CurrentStory(std::string(128, 'k') + " " + letters127 + " \xE9" + std::string(126, 'k') + " zebra kk");
    ASSERT_EQ(ScanAndCheckWords(nullptr), 0);
    const std::vector<Word> words = Words();
    ASSERT_EQ(words.size(), 3u);
    EXPECT_EQ(words[0].text, "kk");
    EXPECT_EQ(words[1].text, letters127);
    EXPECT_EQ(words[1].offset, 129);
    EXPECT_EQ(words[2], (Word{"zebra", 129 + 128 + 128, 1, false}));
    EXPECT_EQ(SpellCheck.unstored, 1);
    EXPECT_EQ(SpellCheck.counts.total, 4);
}

TEST_F(SpellingCheckTest, DocumentOffsetsCountThroughTheStories) {
    ASSERT_EQ(OpenWords({"one"}), 0);
    Handle first = CurrentStory("one two");
    TextBoxRecord* firstBox = CurrentTextBox;
    CurrentStory("three one");
    static std::vector<TextBoxRecord*> order;
    order = {firstBox, CurrentTextBox};
    SetStoryBoxWalk([](TextBoxRecord* previous) -> TextBoxRecord* {
        if (previous == nullptr) return order[0];
        return previous == order[0] ? order[1] : nullptr;
    });
    SpellCheck.documentMode = true;
    TextBoxRecord* current = CurrentTextBox;
    ASSERT_EQ(ScanAndCheckWords(nullptr), 0);
    EXPECT_EQ(CurrentTextBox, current);
    EXPECT_EQ(Words(), (std::vector<Word>{{"one", 0, 2, false}, {"three", 7, 1, true}, {"two", 4, 1, true}}));
    // First-occurrence order.
    std::vector<std::int32_t> offsets;
    for (SpellNodeRef n = FirstOccurrenceNode(); n != kNoSpellNode; n = NextOccurrenceNode(n))
        offsets.push_back(std::int32_t{DerefSpellNode(n)->offset});
    EXPECT_EQ(offsets, (std::vector<std::int32_t>{0, 4, 7}));
    (void)first;
}

TEST_F(SpellingCheckTest, ManyWordsFillSeveralNodeBlocksInOrder) {
    ASSERT_EQ(OpenWords({"zebra"}), 0);
    std::string text;
    std::vector<std::int32_t> expected;
    for (int i = 0; i < 2000; ++i) {
        expected.push_back(static_cast<std::int32_t>(text.size()));
        for (int n = i, k = 0; k < 3; ++k, n /= 26) text += static_cast<char>('a' + n % 26);
        text += "word ";
    }
    CurrentStory(text);
    ASSERT_EQ(ScanAndCheckWords(nullptr), 0);
    EXPECT_GT(SpellCheck.blocks.size(), 4u);
    std::vector<std::int32_t> offsets;
    for (SpellNodeRef n = FirstOccurrenceNode(); n != kNoSpellNode; n = NextOccurrenceNode(n))
        offsets.push_back(std::int32_t{DerefSpellNode(n)->offset});
    EXPECT_EQ(offsets, expected);
    EXPECT_EQ(SpellCheck.counts.suspect, 2000);
}

// Words of one bucket arriving in scrambled order, again and again, with
// keys that are prefixes of one another and letters above "z": the walk
// gives each once, in byte order, with its first offset and its count.
TEST_F(SpellingCheckTest, ScrambledWordsOfOneBucketWalkInOrderWithTheirCounts) {
    ASSERT_EQ(OpenWords({"cot"}), 0);
    const std::vector<std::string> stems = {"cot", "cotta", "cott", "co\xE9l", "cob", "coz", "cozz", "coa", "co'd", "coat"};
    std::map<std::string, std::pair<std::int32_t, int>> expected;
    std::string text;
    std::uint32_t mix = 7;
    for (int i = 0; i < 3000; ++i) {
        mix = mix * 1103515245u + 12345u;
        std::string word = stems[(mix >> 16) % stems.size()];
        for (std::uint32_t k = 0, n = mix >> 4; k < (mix >> 24) % 3; ++k, n /= 7) word += static_cast<char>('a' + n % 7);
        const auto [at, fresh] = expected.try_emplace(word, static_cast<std::int32_t>(text.size()), 0);
        at->second.second++;
        text += word + ' ';
    }
    CurrentStory(text);
    ASSERT_EQ(ScanAndCheckWords(nullptr), 0);
    std::vector<Word> want;
    for (const auto& [word, seen] : expected) want.push_back({word, seen.first, seen.second, word != "cot"});
    EXPECT_EQ(Words(), want);
    EXPECT_EQ(SpellCheck.counts.total, 3000);
    EXPECT_EQ(SpellCheck.counts.unique, static_cast<std::int32_t>(expected.size()));
}

// Every word of each list through the dictionary the build made from it:
// the suspects are exactly the words the dictionary could not carry.
// Hunspell's opinion of the U.S. list is listed beside ours.
TEST_F(SpellingCheckTest, RefereeTheWordListsAgainstTheirDictionaries) {
    struct Pair {
        const char* list;
        const char* dictionary;
        const char* hunspell;
    };
    std::ofstream report(std::string(VENNAR_TEST_OUTPUT_DIR) + "/spelling_referee.txt");
    for (const Pair& pair : {Pair{"/usr/share/dict/american-english", "/Dictionary-U.S. English.dct", "en_US"},
                             Pair{"/usr/share/dict/british-english", "/Dictionary-International English.dct", ""}}) {
        std::vector<std::string> folded;
        std::vector<spelldict::Refused> unreadable;
        ASSERT_TRUE(spelldict::ReadWordList(pair.list, &folded, &unreadable));
        std::vector<spelldict::Refused> refused;
        spelldict::WriteDictionary(folded, {}, &refused);
        ASSERT_EQ(OpenMainDictionaryFile((std::string(VENNAR_PROGRAM_DIR) + pair.dictionary).c_str()), 0);
        std::string text;
        for (const std::string& w : folded) text += w + "\r";
        CurrentStory(text);
        ASSERT_EQ(ScanAndCheckWords(nullptr), 0);
        CloseMainDictionary();
        std::set<std::string> expected;
        for (const auto& r : refused) expected.insert(r.word);
        const std::vector<std::string> suspects = Suspects();
        const std::set<std::string> ours(suspects.begin(), suspects.end());
        EXPECT_EQ(ours, expected) << pair.list;
        EXPECT_EQ(static_cast<std::size_t>(SpellCheck.counts.suspect), suspects.size());
        report << "Suspects of " << pair.dictionary + 1 << " over " << folded.size() << " words of " << pair.list
               << ": " << suspects.size() << ", all of them words the file cannot carry\n";
        if (!*pair.hunspell) continue;

        // The second opinion: the words hunspell does not know, against ours.
        FILE* pipe = popen((std::string("hunspell -d /usr/share/hunspell/") + pair.hunspell + " -l < '" + pair.list +
                            "' 2>/dev/null").c_str(), "r");
        if (pipe == nullptr) continue;
        std::set<std::string> hunspell;
        char line[512];
        while (fgets(line, sizeof line, pipe)) {
            std::string w = line;
            while (!w.empty() && (w.back() == '\n' || w.back() == '\r')) w.pop_back();
            std::string f, reason;
            if (spelldict::FoldWord(w, &f, &reason)) hunspell.insert(f);
        }
        pclose(pipe);
        std::vector<std::string> onlyHunspell, onlyOurs;
        for (const std::string& w : hunspell)
            if (!ours.count(w)) onlyHunspell.push_back(w);
        for (const std::string& w : ours)
            if (!hunspell.count(w)) onlyOurs.push_back(w);
        report << "hunspell " << pair.hunspell << " flags " << hunspell.size() << " of the list's words: "
               << onlyHunspell.size() << " only hunspell flags, " << onlyOurs.size() << " only we flag.\n";
        report << "\nOnly hunspell:\n";
        for (const std::string& w : onlyHunspell) report << "  " << w << "\n";
        report << "\nOnly ours:\n";
        for (const std::string& w : onlyOurs) report << "  " << w << "\n";
        report << "\n";
    }
}

}  // namespace
