// The main spelling dictionary: the file the build tool writes is read back
// word for word in both byte orders, damaged headers are refused with the
// right message, and blocks larger than the read buffer decode whole.
#include "typography/spelling_dictionary.h"

#include <gtest/gtest.h>

#include "platform/folders.h"
#include "shell/language_modules.h"
#include "shell/main_initialisation.h"
#include "spelling_fixture.h"
#include "ui/pending_error.h"

namespace {

class SpellingDictionaryTest : public SpellingTest {};

const std::vector<std::string> kWords = {"cat", "cats", "cat's", "catalogue", "catering", "cattle", "in", "inn",
                                         "inning", "innings", "don't", "zebra", "zebras", "aardvark", "quickly",
                                         "bee", "beer", "been", "beet", "apple"};

TEST_F(SpellingDictionaryTest, BothByteOrdersReadTheSameWords) {
    for (const bool big : {false, true}) {
        spelldict::DictionaryOptions options;
        options.bigEndian = big;
        ASSERT_EQ(OpenWords(kWords, options), 0) << big;
        EXPECT_EQ(Block('c'), (std::vector<std::string>{"cat", "cat's", "catalogue", "catering", "cats", "cattle"}));
        EXPECT_EQ(Block('i'), (std::vector<std::string>{"in", "inn", "inning", "innings"}));
        EXPECT_EQ(Block('b'), (std::vector<std::string>{"bee", "been", "beer", "beet"}));
        EXPECT_EQ(Block('z'), (std::vector<std::string>{"zebra", "zebras"}));
        EXPECT_TRUE(Block('x').empty());
        ASSERT_NE(GetDictionaryWordCharTable(), nullptr);
        EXPECT_NE(GetDictionaryWordCharTable()['e'], 0);
        EXPECT_EQ(GetDictionaryWordCharTable()[' '], 0);
        CloseMainDictionary();
    }
}

TEST_F(SpellingDictionaryTest, TheLastBlockEndsAtTheZeroBytes) {
    ASSERT_EQ(OpenWords({"zebra", "zoo"}), 0);
    ASSERT_EQ(ReadDictionaryBlock('z', kSuggestionLookAhead), 0);
    std::uint8_t word[130];
    std::int32_t length;
    EXPECT_EQ(DecodeDictionaryEntry(word, &length), 1);
    EXPECT_EQ(DecodeDictionaryEntry(word, &length), 1);
    EXPECT_EQ(DecodeDictionaryEntry(word, &length), 0);
}

TEST_F(SpellingDictionaryTest, ABlockOverTheBufferDecodesAcrossRefills) {
    // Unpacked, about 41,000 bytes of "s" words that share at most three
    // letters: every refill point falls inside some entry.
    std::vector<std::string> words;
    for (int i = 0; i < 1000; ++i) {
        std::string w = "s";
        for (int n = i, k = 0; k < 3; ++k, n /= 26) w += static_cast<char>('a' + n % 26);
        words.push_back(w + "abcdefghijklmnopqrstuvwxyzabcdefghijklm");
    }
    spelldict::DictionaryOptions options;
    options.pairCodes = false;
    options.suffixes = false;
    ASSERT_EQ(OpenWords(words, options), 0);
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    EXPECT_EQ(Block('s'), words);
}

TEST_F(SpellingDictionaryTest, DamagedHeadersAreRefused) {
    const std::vector<std::uint8_t> good = spelldict::WriteDictionary(kWords, {}, nullptr);
    struct Case {
        const char* what;
        void (*damage)(std::vector<std::uint8_t>&);
        std::int16_t result;
    };
    const Case cases[] = {
        {"checksum", [](std::vector<std::uint8_t>& f) { f[12] ^= 1; }, kSpellMessageBadFormat},
        {"magic", [](std::vector<std::uint8_t>& f) { f[0] = 'X'; f[12] -= 'X' - 'D'; }, kSpellMessageBadFormat},
        {"version", [](std::vector<std::uint8_t>& f) { f[4] = 3; f[12] -= 1; }, kSpellMessageBadFormat},
        {"spelling module", [](std::vector<std::uint8_t>& f) { std::fill(f.begin() + 12, f.begin() + 48, 0x18); },
         kSpellMessageNeedsModule},
        {"one byte short of the module mark",
         [](std::vector<std::uint8_t>& f) { std::fill(f.begin() + 12, f.begin() + 47, 0x18); }, kSpellMessageBadFormat},
        // Offsets outside the header area, which the checksum does not cover.
        {"pair table", [](std::vector<std::uint8_t>& f) { f[16] = 0xF0; f[17] = 0x7F; }, kSpellMessageBadFormat},
        {"word-character table", [](std::vector<std::uint8_t>& f) { f[22] = 0x80; f[23] = 0x02; }, kSpellMessageBadFormat},
        {"letter index", [](std::vector<std::uint8_t>& f) { f[24] = 0xFF; f[25] = 0xFF; }, kSpellMessageBadFormat},
        {"pair count", [](std::vector<std::uint8_t>& f) { f[15] = 40; }, kSpellMessageBadFormat},
        {"index past the file", [](std::vector<std::uint8_t>& f) {
             const std::size_t index = f[24] | f[25] << 8;
             f[index + 26 * 4 + 2] = 0x7F;
         }, kSpellMessageBadFormat},
        {"falling index", [](std::vector<std::uint8_t>& f) {
             const std::size_t index = f[24] | f[25] << 8;
             f[index + 3 * 4] = 0;
             f[index + 3 * 4 + 1] = 0;
         }, kSpellMessageBadFormat},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> file = good;
        c.damage(file);
        EXPECT_EQ(OpenMainDictionaryFile(WriteFile("bad.dct", file).c_str()), c.result) << c.what;
        EXPECT_FALSE(IsMainDictionaryOpen()) << c.what;
    }
    std::vector<std::uint8_t> shortFile(good.begin(), good.begin() + 300);
    EXPECT_LT(OpenMainDictionaryFile(WriteFile("short.dct", shortFile).c_str()), 0);
}

TEST_F(SpellingDictionaryTest, EntriesThatRunPastTheDataOrOverlongAreRefused) {
    std::vector<std::uint8_t> file = spelldict::WriteDictionary({"ab", "abc"}, {}, nullptr);
    const std::size_t index = file[24] | file[25] << 8;
    const std::size_t a = file[index] | file[index + 1] << 8;
    // The first entry's terminator becomes a code byte: the entry runs on
    // into the zero bytes without ending.
    std::vector<std::uint8_t> open = file;
    for (std::size_t i = a; i < a + 300 && i < open.size(); ++i) open[i] = 'q' ^ kDictionaryCodeMask;
    ASSERT_EQ(OpenMainDictionaryFile(WriteFile("long.dct", open).c_str()), 0);
    ASSERT_EQ(ReadDictionaryBlock('a', kSuggestionLookAhead), 0);
    std::uint8_t word[130];
    std::int32_t length;
    EXPECT_EQ(DecodeDictionaryEntry(word, &length), kSpellMessageBadFormat);
}

TEST_F(SpellingDictionaryTest, AMissingFileNamesItself) {
    SetMessageParams(1000, 0, 0, 0, 0);
    EXPECT_EQ(OpenMainDictionaryFile((temp_ + "/Nowhere.dct").c_str()), kSpellMessageNotFound);
    EXPECT_STREQ(ExpandMessageParams("\"^\" not found.", false), "\"Nowhere.dct\" not found.");
}

TEST_F(SpellingDictionaryTest, TheFileIsChosenByLanguage) {
    // A language without a module takes the program's own name; one with a
    // module the name in that module's own list, not the module file.
    ResetLanguageModules();
    const std::string lexopak = std::string(VENNAR_PROGRAM_DIR) + "/Lexopak.so";
    std::vector<std::uint8_t> names = {1, 0, 0, 0};
    names.insert(names.end(), lexopak.c_str(), lexopak.c_str() + lexopak.size() + 1);
    Handle list = kNoHandle;
    ASSERT_EQ(CopyBytesToNewHandle(names.data(), &list, static_cast<std::int32_t>(names.size())), 0);
    RegisterLanguageModules(list);
    FreeHandle(list);
    ASSERT_NE(GetLanguageModuleIndex(2), 0);
    char name[256];
    GetMainDictionaryName(0, name, sizeof name);
    EXPECT_STREQ(name, "Dictionary-U.S. English.dct");
    GetMainDictionaryName(2, name, sizeof name);
    EXPECT_STREQ(name, "Dictionary-International English.dct");
    ResetLanguageModules();

    // The program folder of the tests holds no dictionary.
    Handle story = CurrentStory("text");
    DerefStory(story)->insertionPara.language = 0;
    SetMessageParams(1000, 0, 0, 0, 0);
    EXPECT_EQ(OpenMainDictionary(), kSpellMessageNotFound);
    EXPECT_STREQ(ExpandMessageParams("\"^\" not found.", false), "\"Dictionary-U.S. English.dct\" not found.");
    // The dictionaries the build made open, and know their words.
    for (const char* file : {"/Dictionary-U.S. English.dct", "/Dictionary-International English.dct"}) {
        ASSERT_EQ(OpenMainDictionaryFile((std::string(VENNAR_PROGRAM_DIR) + file).c_str()), 0) << file;
        const std::vector<std::string> t = Block('t');
        EXPECT_NE(std::find(t.begin(), t.end(), "the"), t.end()) << file;
        CloseMainDictionary();
    }
}

TEST_F(SpellingDictionaryTest, TextWithoutALanguageTakesTheProgramsOwn) {
    // Language 2 has a module and is the interface language; text whose
    // paragraphs name no language is still checked in the program's own.
    ResetLanguageModules();
    const std::string lexopak = std::string(VENNAR_PROGRAM_DIR) + "/Lexopak.so";
    std::vector<std::uint8_t> names = {1, 0, 0, 0};
    names.insert(names.end(), lexopak.c_str(), lexopak.c_str() + lexopak.size() + 1);
    Handle list = kNoHandle;
    ASSERT_EQ(CopyBytesToNewHandle(names.data(), &list, static_cast<std::int32_t>(names.size())), 0);
    RegisterLanguageModules(list);
    FreeHandle(list);
    const std::int16_t interface = GetInterfaceLanguage();
    SetInterfaceLanguageCode(2);
    const auto opened = [] {
        SetMessageParams(1000, 0, 0, 0, 0);
        EXPECT_EQ(OpenMainDictionary(), kSpellMessageNotFound);
        return std::string(ExpandMessageParams("^", false));
    };
    Handle story = CurrentStory("text");
    DerefStory(story)->insertionPara.language = -1;
    EXPECT_EQ(opened(), "Dictionary-U.S. English.dct");
    DerefStory(story)->insertionPara.language = 2;
    EXPECT_EQ(opened(), "Dictionary-International English.dct");
    CurrentTextBox = nullptr;  // no text: the default language
    EXPECT_EQ(opened(), "Dictionary-International English.dct");
    SetInterfaceLanguageCode(interface);
    ResetLanguageModules();
}

TEST_F(SpellingDictionaryTest, CompareKeyStringsOrdersByBytes) {
    const auto cmp = [](const char* a, const char* b) {
        return CompareKeyStrings(reinterpret_cast<const std::uint8_t*>(a), reinterpret_cast<const std::uint8_t*>(b));
    };
    EXPECT_EQ(cmp("cat", "cat"), 0);
    EXPECT_LT(cmp("cat", "cats"), 0);
    EXPECT_LT(cmp("don't", "dona"), 0);  // the apostrophe sorts before the letters
    EXPECT_GT(cmp("caf\xE9", "cafe"), 0);
}

}  // namespace
