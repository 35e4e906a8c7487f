// Auxiliary dictionaries: folding, reading word by word across refills,
// checking a picked file, the write-back in memory and through the file,
// and what a location record may open.
#include "typography/spelling_auxiliary.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "platform/file_manager.h"
#include "platform/resource_manager.h"
#include "spelling_fixture.h"

namespace {

class SpellingAuxiliaryTest : public SpellingTest {
protected:
    void TearDown() override {
        CloseAuxiliaryDictionary();
        SpellingTest::TearDown();
    }
    std::string Use(const std::string& text) {
        const std::string path = WriteText("aux.zdt", text);
        CurrentDocument->auxiliaryDictionary = NewAuxiliaryDictionaryRecord(path.c_str(), 0, 0);
        return path;
    }
    std::vector<std::string> Read() {
        std::vector<std::string> words;
        EXPECT_EQ(RewindAuxiliaryWords(), 0);
        std::uint8_t word[140];
        std::int16_t r;
        while ((r = NextAuxiliaryWord(word)) == 1) words.emplace_back(reinterpret_cast<char*>(word));
        EXPECT_EQ(r, 0);
        return words;
    }
    std::string Add(const std::string& text, const std::vector<std::string>& words) {
        const std::string path = Use(text);
        EXPECT_EQ(OpenAuxiliaryDictionary(), 0);
        EXPECT_EQ(AddWordsToAuxiliaryDictionary(GetAuxiliaryDictionaryFile(), words), 0);
        CloseAuxiliaryDictionary();
        return ReadFile(path);
    }
};

TEST_F(SpellingAuxiliaryTest, FoldingAndTheEndMarker) {
    struct Case {
        std::string in;
        bool marker;
        std::string out;
    };
    const Case cases[] = {
        {"Caf\xC9\rDon\x92t\r", false, "caf\xE9\rdon't\r"},
        {"ab\rcd", true, "ab\rcd\r\xFF\xFF\xFF\xFF\r"},
        {"ab\r", true, "ab\r\xFF\xFF\xFF\xFF\r"},
        {"ab\r\xFF\xFF\xFF\xFF\r", true, "ab\r\xFF\xFF\xFF\xFF\r"},
        {"", true, "\xFF\xFF\xFF\xFF\r"},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> buffer(c.in.begin(), c.in.end());
        buffer.resize(buffer.size() + 6);
        std::int32_t length = static_cast<std::int32_t>(c.in.size());
        EXPECT_EQ(PrepareAuxiliaryText(buffer.data(), &length, c.marker), 0);
        EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + length), c.out);
    }
    std::uint8_t zero[10] = {'a', 0, 'B'};
    std::int32_t length = 3;
    EXPECT_EQ(PrepareAuxiliaryText(zero, &length, false), kSpellMessageAuxiliaryDamaged);
}

TEST_F(SpellingAuxiliaryTest, WordsAreReadAcrossRefills) {
    std::string text;
    std::vector<std::string> words;
    for (int i = 0; i < 3000; ++i) {
        std::string w;
        for (int n = i, k = 0; k < 3; ++k, n /= 26) w += static_cast<char>('a' + n % 26);
        words.push_back(w + "abcdefgh");
        text += (i % 7 == 0 ? "X" : "") + words.back() + (i % 2 ? "\r" : "\n");
        if (i % 7 == 0) words.back() = "x" + words.back();
    }
    Use(text);
    ASSERT_EQ(OpenAuxiliaryDictionary(), 0);
    EXPECT_EQ(Read(), words);
}

TEST_F(SpellingAuxiliaryTest, PickedFilesAreChecked) {
    const std::string line(130, 'a');
    EXPECT_EQ(ValidateAuxiliaryDictionary(0, 0, WriteText("ok.zdt", line + "\r" + line + "\r").c_str()), 0);
    EXPECT_EQ(ValidateAuxiliaryDictionary(0, 0, WriteText("long.zdt", line + "a\r").c_str()),
              kSpellMessageAuxiliaryDamaged);
    EXPECT_EQ(ValidateAuxiliaryDictionary(0, 0, WriteText("lf.zdt", line + "\n" + line).c_str()),
              kSpellMessageAuxiliaryDamaged);
    EXPECT_EQ(ValidateAuxiliaryDictionary(0, 0, WriteText("zero.zdt", std::string("ab\0cd\r", 6)).c_str()),
              kSpellMessageAuxiliaryDamaged);
    EXPECT_EQ(ValidateAuxiliaryDictionary(0, 0, (temp_ + "/none.zdt").c_str()), kErrorFileNotFound);
}

TEST_F(SpellingAuxiliaryTest, WhatARecordMayOpen) {
    EXPECT_EQ(OpenAuxiliaryDictionary(), kSpellMessageNoAuxiliary) << "no record";
    CurrentDocument->auxiliaryDictionary = NewAuxiliaryDictionaryRecord((temp_ + "/none.zdt").c_str(), 0, 0);
    EXPECT_EQ(OpenAuxiliaryDictionary(), kSpellMessageNoAuxiliary);
    FreeHandle(CurrentDocument->auxiliaryDictionary);
    // A document names a file that is not a word list: it is not opened
    // for writing, and the file stays as it was.
    const std::string program = WriteText("program", std::string("\x7F" "ELF\2\1\1\0\0\0", 10) + std::string(400, 'x'));
    CurrentDocument->auxiliaryDictionary = NewAuxiliaryDictionaryRecord(program.c_str(), 0, 0);
    EXPECT_EQ(OpenAuxiliaryDictionary(), kSpellMessageAuxiliaryDamaged);
    EXPECT_FALSE(IsAuxiliaryDictionaryOpen());
    FreeHandle(CurrentDocument->auxiliaryDictionary);
    CurrentDocument->auxiliaryDictionary = NewAuxiliaryDictionaryRecord("", 0, 0);
    EXPECT_EQ(OpenAuxiliaryDictionary(), kSpellMessageNoAuxiliary) << "an empty path";

    // Without a current document the default record serves: the program's
    // own is a placeholder naming no file.
    const Handle record = LoadResourceByType(MakeFourCharCode("DAUX"), 2);
    ASSERT_EQ(GetHandleSize(record), 27);
    AuxiliaryDictionaryHeader header;
    std::memcpy(&header, DerefHandle(record), sizeof header);
    EXPECT_EQ(header.volume, -1);
    EXPECT_EQ(header.volumeRef, -1);
    EXPECT_EQ(header.folderId, 0);
    EXPECT_STREQ(DerefHandleAs<const char>(record) + 20, "C:\\xxx");
    const std::int16_t slot = CurrentDocumentSlot;
    CurrentDocumentSlot = -1;
    EXPECT_EQ(OpenAuxiliaryDictionary(), kSpellMessageNoAuxiliary);
    CurrentDocumentSlot = slot;
}

TEST_F(SpellingAuxiliaryTest, WriteBackInMemory) {
    EXPECT_EQ(AddWordsToAuxiliaryDictionary(0, {"word"}), kSpellMessageNoAuxiliary) << "no file to write to";
    EXPECT_EQ(Add("", {"word"}), "word\r");
    EXPECT_EQ(Add("bat\rcat\r", {"ant", "bee", "dog"}), "ant\rbat\rbee\rcat\rdog\r");
    EXPECT_EQ(Add("Bat\rDon\x92t\r", {"cat"}), "bat\rcat\rdon't\r");
    EXPECT_EQ(Add("bat\ncat\n", {"bee"}), "bat\nbee\rcat\n");
    // The file's length and the new words' are written: an unended last
    // word stays unended.
    EXPECT_EQ(Add("bat", {"cat"}), "bat\rcat");
}

TEST_F(SpellingAuxiliaryTest, WriteBackThroughTheFileMatchesTheOneInMemory) {
    std::string big, bigFolded;
    for (int i = 0; i < 2000; ++i) {
        std::string w;
        for (int n = i, k = 0; k < 3; ++k, n /= 26) w = static_cast<char>('a' + n % 26) + w;
        big += "B" + w + "word\r";
    }
    ASSERT_GT(big.size(), 16378u);
    const std::string merged = Add(big, {"aaa", "bbbb", "bbz"});
    // Up to the last new word folded, the rest as it was.
    const std::size_t last = merged.find("bbz\r");
    ASSERT_NE(last, std::string::npos);
    std::string lower = big;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string expected = "aaa\r" + lower;
    expected.insert(expected.find("bbbbword"), "bbbb\r");
    expected.insert(expected.find("bbzaword"), "bbz\r");
    EXPECT_EQ(merged.substr(0, last + 4), expected.substr(0, last + 4));
    EXPECT_EQ(merged.substr(last + 4), big.substr(big.find("Bbzaword")));
}

TEST_F(SpellingAuxiliaryTest, AFailedWriteBackLeavesTheFileAsItWas) {
    const std::string path = Use("bat\rcat\r");
    ASSERT_EQ(OpenAuxiliaryDictionary(), 0);
    FailFileTransfersAfter(1, 10, EIO);
    EXPECT_NE(AddWordsToAuxiliaryDictionary(GetAuxiliaryDictionaryFile(), {"bee"}), 0);
    FailFileTransfersAfter(0, 0, 0);
    EXPECT_EQ(ReadFile(path), "bat\rcat\r");
}

}  // namespace
