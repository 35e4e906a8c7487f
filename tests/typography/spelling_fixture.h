// Spelling tests: small dictionaries written by the build tool's writer into
// the test's folder, and stories of a current text box.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "typography_fixture.h"
#include "tools/spelldict/dct_writer.h"
#include "typography/spelling_dictionary.h"

class SpellingTest : public TypographyTest {
protected:
    void TearDown() override {
        CloseMainDictionary();
        CurrentTextBox = nullptr;
        TypographyTest::TearDown();
    }

    std::string WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const std::string path = temp_ + "/" + name;
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    std::string WriteText(const std::string& name, const std::string& text) {
        return WriteFile(name, std::vector<std::uint8_t>(text.begin(), text.end()));
    }
    std::string ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // A dictionary of the words, opened as the main dictionary.
    std::int16_t OpenWords(const std::vector<std::string>& words, spelldict::DictionaryOptions options = {}) {
        return OpenMainDictionaryFile(WriteFile("words.dct", spelldict::WriteDictionary(words, options, nullptr)).c_str());
    }
    // Every word of the letter's block, decoded.
    static std::vector<std::string> Block(std::uint8_t letter) {
        std::vector<std::string> words;
        EXPECT_EQ(ReadDictionaryBlock(letter, 0), 0);
        std::uint8_t word[130];
        std::int32_t length = 0;
        std::int16_t r;
        while ((r = DecodeDictionaryEntry(word, &length)) == 1) {
            if (word[0] != letter) break;
            words.emplace_back(reinterpret_cast<char*>(word), static_cast<std::size_t>(length));
        }
        EXPECT_GE(r, 0);
        return words;
    }

    // A text box showing a new story, made the current box.
    Handle CurrentStory(const std::string& text) {
        Handle story = MakeStory(text);
        Forget(story);
        TextBoxRecord* box = AddTextBox(slot_);
        box->content = story;
        CurrentTextBox = box;
        SetStorySelection(story, 0, 0);
        return story;
    }
};
