// The auxiliary dictionary editor without its dialog: what it opens and
// refuses, words fetched from the file a block at a time in any order, the
// checks of a typed word, and additions and deletions written back.
#include "print/aux_dictionary_editor.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

#include "../typography/typography_fixture.h"
#include "platform/file_manager.h"
#include "platform/folders.h"
#include "typography/spelling_auxiliary.h"
#include "ui/alert_answers.h"

namespace {

std::vector<std::int16_t> gAlerts;
std::int16_t Answer(const AlertQuestion& question) {
    gAlerts.push_back(question.code);
    return 1;
}

class AuxDictionaryEditorTest : public TypographyTest {
protected:
    void SetUp() override {
        TypographyTest::SetUp();
        gAlerts.clear();
        previous_ = SetAlertAnswerHook(Answer);
    }
    void TearDown() override {
        CloseAuxDictionaryDialog(0, 0);
        LimitFreeDiskSpace(-1);
        SetAlertAnswerHook(previous_);
        TypographyTest::TearDown();
    }
    std::string Use(const std::string& text) {
        path_ = temp_ + "/aux.zdt";
        std::ofstream(path_, std::ios::binary) << text;
        DisposeHandleAndClear(&CurrentDocument->auxiliaryDictionary);
        CurrentDocument->auxiliaryDictionary = NewAuxiliaryDictionaryRecord(path_.c_str(), 0, 0);
        return path_;
    }
    std::string File() const {
        std::ifstream in(path_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static std::vector<std::string> Words() {
        std::vector<std::string> words;
        char word[kAuxWordBufferSize];
        for (std::int32_t row = 0; row < CountAuxWords(); ++row) {
            EXPECT_TRUE(GetAuxWord(word, row)) << row;
            words.emplace_back(word);
        }
        return words;
    }
    static std::string Lines(const std::vector<std::string>& words) {
        std::string text;
        for (const std::string& w : words) text += w + "\r";
        return text;
    }
    // Words of the given count, in order, of lengths 1 to 12 so that they
    // cross block borders at every place.
    static std::vector<std::string> ManyWords(int count) {
        std::vector<std::string> words;
        for (int i = 0; i < count; ++i) {
            std::string w;
            for (int n = i; w.size() < 3 || n > 0; n /= 26) w.insert(w.begin(), static_cast<char>('a' + n % 26));
            w += std::string(static_cast<std::size_t>(i % 10), 'q');
            words.push_back(w);
        }
        return words;
    }
    std::string path_;
    AlertAnswerHook previous_ = nullptr;
};

TEST_F(AuxDictionaryEditorTest, OpensWordListsAndRefusesWhatIsNotOne) {
    struct Case {
        const char* name;
        std::string text;
        std::int16_t result;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"plain", "apple\rdon't\rpear\r", 0, {"apple", "don't", "pear"}},
        {"upper case lowered", "Apple\rPEAR\r", 0, {"apple", "pear"}},
        {"no return at the end", "apple\rpear", 0, {"apple", "pear"}},
        {"one letter", "a\r", 0, {"a"}},
        {"empty", "", 0, {}},
        {"128 letters", std::string(128, 'x') + "\r", 0, {std::string(128, 'x')}},
        {"129 letters", std::string(129, 'x') + "\r", 56, {}},
        {"a digit", "apple\rpe4r\r", 56, {}},
        {"a line feed", "apple\r\npear\r", 56, {}},
        {"a space", "big apple\r", 56, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Use(c.text);
        ASSERT_EQ(LoadAuxDictionary(), c.result);
        if (c.result == 0) EXPECT_EQ(Words(), c.words);
        CloseAuxDictionaryDialog(0, 0);
        EXPECT_EQ(File(), c.text) << "opening changes nothing";
    }
    DisposeHandleAndClear(&CurrentDocument->auxiliaryDictionary);
    CurrentDocument->auxiliaryDictionary = NewAuxiliaryDictionaryRecord((temp_ + "/none.zdt").c_str(), 0, 0);
    EXPECT_EQ(LoadAuxDictionary(), kSpellMessageNoAuxiliary);
}

TEST_F(AuxDictionaryEditorTest, AtMostSixteenThousandWords) {
    Use(Lines(ManyWords(kAuxMostWords)));
    ASSERT_EQ(LoadAuxDictionary(), 0);
    EXPECT_EQ(CountAuxWords(), kAuxMostWords);
    CloseAuxDictionaryDialog(0, 0);
    Use(Lines(ManyWords(kAuxMostWords + 1)));
    EXPECT_EQ(LoadAuxDictionary(), kMessageAuxTooLarge);
}

TEST_F(AuxDictionaryEditorTest, WordsComeFromTheFileInAnyOrder) {
    const std::vector<std::string> words = ManyWords(900);  // about 30 blocks
    Use(Lines(words));
    ASSERT_EQ(LoadAuxDictionary(), 0);
    ASSERT_EQ(CountAuxWords(), 900);
    char word[kAuxWordBufferSize];
    // Backwards, by leaps both ways, and forward again.
    for (std::int32_t row = 899; row >= 0; row -= 7) {
        ASSERT_TRUE(GetAuxWord(word, row));
        EXPECT_EQ(word, words[static_cast<std::size_t>(row)]);
    }
    for (std::int32_t row : {0, 899, 450, 1, 898, 255, 256, 254}) {
        ASSERT_TRUE(GetAuxWord(word, row));
        EXPECT_EQ(word, words[static_cast<std::size_t>(row)]);
    }
    EXPECT_EQ(Words(), words);
    EXPECT_FALSE(GetAuxWord(word, 900));
    EXPECT_FALSE(GetAuxWord(word, -1));
}

TEST_F(AuxDictionaryEditorTest, TypedWordsAreCheckedAndLowered) {
    Use("apple\r");
    ASSERT_EQ(LoadAuxDictionary(), 0);
    struct Case {
        std::string typed;
        std::int16_t result;
        std::string after;
    };
    const Case cases[] = {
        {"don't", 0, "don't"},   {"Hello", 0, "hello"},  {"'tis", 0, "'tis"},     {"d'on", 1, "d'on"},
        {"do''nt", 1, "do''nt"}, {"pe4r", 1, "pe4r"},    {"", 1, ""},             {std::string(129, 'a'), 1, std::string(129, 'a')},
        {"a", 0, "a"},           {"CAF\xC9", 0, "caf\xE9"},
    };
    for (const Case& c : cases) {
        char word[kAuxWordBufferSize + 2] = {};
        std::snprintf(word, sizeof word, "%s", c.typed.c_str());
        EXPECT_EQ(ValidateAuxWord(word, 0, false), c.result) << c.typed;
        EXPECT_EQ(word, c.after);
    }
}

TEST_F(AuxDictionaryEditorTest, AdditionsAndDeletionsAreWrittenInOrder) {
    Use("bear\rdeer\rgnu\r");
    ASSERT_EQ(LoadAuxDictionary(), 0);
    EXPECT_FALSE(AuxDictionaryChanged());
    AddAuxWord("cat", SelectNearestAuxWord("cat"));
    AddAuxWord("ant", SelectNearestAuxWord("ant"));
    EXPECT_EQ(Words(), (std::vector<std::string>{"ant", "bear", "cat", "deer", "gnu"}));
    EXPECT_EQ(SelectNearestAuxWord("zebra"), 4) << "past the last row stays on it";
    EXPECT_EQ(SelectNearestAuxWord("deer"), 3);
    DeleteAuxWord(3);
    EXPECT_TRUE(AuxDictionaryChanged());
    ASSERT_TRUE(SaveAuxDictionary());
    EXPECT_EQ(File(), "ant\rbear\rcat\rgnu\r");
    EXPECT_FALSE(AuxDictionaryChanged());
    // The saved rows read from the new file.
    DeleteAuxWord(0);
    AddAuxWord("hare", 3);
    ASSERT_TRUE(SaveAuxDictionary());
    EXPECT_EQ(File(), "bear\rcat\rgnu\rhare\r");
    // An added word deleted again leaves nothing to save.
    AddAuxWord("owl", 4);
    DeleteAuxWord(4);
    EXPECT_FALSE(AuxDictionaryChanged());
    while (CountAuxWords() > 0) DeleteAuxWord(0);
    ASSERT_TRUE(SaveAuxDictionary());
    EXPECT_EQ(File(), "") << "every word deleted leaves an empty file";
    EXPECT_TRUE(gAlerts.empty());
}

TEST_F(AuxDictionaryEditorTest, AFailedSaveKeepsTheOldDictionary) {
    Use("bear\rdeer\r");
    ASSERT_EQ(LoadAuxDictionary(), 0);
    AddAuxWord("cat", 1);
    FailFileTransfersAfter(0, 100, ENOSPC);
    EXPECT_FALSE(SaveAuxDictionary());
    FailFileTransfersAfter(-1, 0, 0);
    EXPECT_EQ(File(), "bear\rdeer\r");
    ASSERT_EQ(gAlerts.size(), 1u);
    EXPECT_TRUE(AuxDictionaryChanged()) << "the change is still there to save";
    ASSERT_TRUE(SaveAuxDictionary());
    EXPECT_EQ(File(), "bear\rcat\rdeer\r");
}

// The volume must have room for what the dictionary grows by (added bytes
// less deleted bytes); a save that does not grow it asks for none.
TEST_F(AuxDictionaryEditorTest, TooLittleDiskSpaceRefusesTheSave) {
    Use("bear\rdeer\r");
    ASSERT_EQ(LoadAuxDictionary(), 0);
    AddAuxWord("cat", 1);  // 4 bytes more
    LimitFreeDiskSpace(3);
    EXPECT_FALSE(SaveAuxDictionary());
    EXPECT_EQ(gAlerts, std::vector<std::int16_t>{kMessageNoDiskSpace});
    EXPECT_EQ(File(), "bear\rdeer\r");
    LimitFreeDiskSpace(4);
    EXPECT_TRUE(SaveAuxDictionary());
    EXPECT_EQ(File(), "bear\rcat\rdeer\r");
    LimitFreeDiskSpace(0);
    DeleteAuxWord(2);   // 5 bytes less
    AddAuxWord("ant", 0);  // 4 bytes more
    EXPECT_TRUE(SaveAuxDictionary());
    LimitFreeDiskSpace(-1);
    EXPECT_EQ(File(), "ant\rbear\rcat\r");
    EXPECT_EQ(gAlerts.size(), 1u);
}

TEST_F(AuxDictionaryEditorTest, AFullDictionaryRefusesMoreWords) {
    Use("");
    ASSERT_EQ(LoadAuxDictionary(), 0);
    // 256 words of 127 letters and their returns fill the 32,768 bytes.
    for (int i = 0; i < 256; ++i) {
        std::string w(127, 'a');
        w[0] = static_cast<char>('a' + i / 26 % 26);
        w[1] = static_cast<char>('a' + i % 26);
        AddAuxWord(w.c_str(), i);
    }
    char word[kAuxWordBufferSize] = "zz";
    EXPECT_EQ(ValidateAuxWord(word, 0, true), 1);
    ASSERT_EQ(gAlerts.size(), 1u);
    EXPECT_EQ(gAlerts[0], kMessageAuxFull);
    EXPECT_EQ(ValidateAuxWord(word, 0, false), 0) << "only an addition is refused";
}

// A save leaves the bytes of the file's leading words before the first
// change as they are on disk (capitals included) and writes the rest lowered.
TEST_F(AuxDictionaryEditorTest, WordsBeforeTheFirstChangeKeepTheirBytes) {
    struct Case {
        const char* name;
        std::string text;
        bool add;
        const char* word;
        std::int32_t row;
        std::string saved;
    };
    const Case cases[] = {
        {"added at the end", "Apple\rBear\r", true, "zoo", 2, "Apple\rBear\rzoo\r"},
        {"added at the end, no return", "Apple\rBear", true, "zoo", 2, "Apple\rBear\rzoo\r"},
        {"added between", "Apple\rBear\rCat\r", true, "bee", 2, "Apple\rBear\rbee\rcat\r"},
        {"added first", "Apple\rBear\r", true, "aa", 0, "aa\rapple\rbear\r"},
        {"deleted between", "Apple\rBear\rCat\r", false, "", 1, "Apple\rcat\r"},
        {"deleted last, no return", "Apple\rBear", false, "", 1, "Apple\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Use(c.text);
        ASSERT_EQ(LoadAuxDictionary(), 0);
        if (c.add) AddAuxWord(c.word, c.row);
        else DeleteAuxWord(c.row);
        ASSERT_TRUE(SaveAuxDictionary());
        EXPECT_EQ(File(), c.saved);
        std::vector<std::string> lowered;
        for (std::size_t at = 0, end; (end = c.saved.find('\r', at)) != std::string::npos; at = end + 1) {
            std::string w = c.saved.substr(at, end - at);
            for (char& ch : w) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            lowered.push_back(w);
        }
        EXPECT_EQ(Words(), lowered) << "the rows read from the saved file";
        CloseAuxDictionaryDialog(0, 0);
    }
}

// A letter whose lower case is 0xFF (the end mark's byte) is part of its
// word: the words after it are listed and saved.
TEST_F(AuxDictionaryEditorTest, ALetterLikeTheEndMarkEndsNothing) {
    Use("apple\rna\xFFve\rpear\r");
    ASSERT_EQ(LoadAuxDictionary(), 0);
    EXPECT_EQ(Words(), (std::vector<std::string>{"apple", "na\xFFve", "pear"}));
    DeleteAuxWord(0);
    ASSERT_TRUE(SaveAuxDictionary());
    EXPECT_EQ(File(), "na\xFFve\rpear\r");
}

}  // namespace
