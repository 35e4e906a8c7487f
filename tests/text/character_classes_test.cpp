// The character tables of the story's character set, and word finding
// through the tables in force.
#include "text/character_classes.h"
#include "text/special_text.h"
#include "text_fixture.h"

namespace {

using CharacterClassTest = TextTest;

TEST_F(CharacterClassTest, ClassesFollowTheCaseOfTheCharacterSet) {
    struct Case {
        std::uint8_t c;
        std::uint8_t bits;
        std::uint8_t lower, upper;
    };
    const std::uint8_t wordLower = kClassLetter | kClassWordChar | kClassLowerSelf;
    const std::uint8_t wordUpper = kClassLetter | kClassWordChar | kClassUpperSelf;
    const Case cases[] = {
        {'a', wordLower, 'a', 'A'},   {'Z', wordUpper, 'z', 'Z'},   {'7', kClassDigit | kClassWordChar, '7', '7'},
        {0xC9, wordUpper, 0xE9, 0xC9}, {0xFF, wordLower, 0xFF, 0x9F}, {0x8A, wordUpper, 0x9A, 0x8A},
        {0xDF, wordLower, 0xDF, 0xDF}, {0xD7, 0, 0xD7, 0xD7},         {' ', 0, ' ', ' '},
        {'\'', 0, '\'', '\''},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetCharacterClassTable()[c.c], c.bits) << int(c.c);
        EXPECT_EQ(GetLowerCaseTable()[c.c], c.lower) << int(c.c);
        EXPECT_EQ(GetUpperCaseTable()[c.c], c.upper) << int(c.c);
    }
    EXPECT_TRUE(IsCharClass('q', 4));
    EXPECT_FALSE(IsCharClass('q', 32));
    EXPECT_TRUE(IsCharClass(0xC0, 32));
    EXPECT_FALSE(IsCharClass('q', 1)) << "class 1 is never asked";
    EXPECT_FALSE(IsCharClass('q', 12));
}

TEST_F(CharacterClassTest, WordsGoByTheTablesInForce) {
    Handle story = MakeStory("rock'n'roll x");
    std::int32_t offset = 2, length = 255;
    GetWordAt(story, &offset, &length, nullptr);
    EXPECT_EQ(length, 11) << "apostrophes between letters stay in the word";
    // A language's delimiter table that ends words at the apostrophe.
    std::uint8_t delimiters[256];
    std::copy(GetWordDelimiterTable(), GetWordDelimiterTable() + 256, delimiters);
    delimiters[static_cast<std::uint8_t>('\'')] = 1;
    SetCharacterTables(nullptr, nullptr, nullptr, delimiters);
    offset = 2;
    length = 255;
    GetWordAt(story, &offset, &length, nullptr);
    EXPECT_EQ(length, 4);
    // A class table built from other case tables: only 'x' is a letter.
    std::uint8_t lower[256] = {}, upper[256] = {}, classes[256];
    lower['x'] = upper['x'] = 'x';
    BuildCharacterClassTable(lower, upper, classes);
    SetCharacterTables(classes, nullptr, nullptr, nullptr);
    offset = 0;
    length = 255;
    GetWordAt(story, &offset, &length, nullptr);
    EXPECT_EQ(offset, 12);
    EXPECT_EQ(length, 1);
    ResetCharacterTables();
    offset = 0;
    GetWordAt(story, &offset, &length, nullptr);
    EXPECT_EQ(length, 11);
}

}  // namespace
