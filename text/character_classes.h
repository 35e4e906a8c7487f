// The character tables of the story's character set (code page 1252) that
// word boundaries, spelling, hyphenation and case changes read: the class of
// each character, its lower and upper case, and the word delimiters. Until
// start-up installs the tables of the language resources, the ones made here
// from the character set serve. Called by word finding in text storage, the
// spelling and hyphenation code and the plug-in interface.
#pragma once

#include <cstdint>

// Class bits.
constexpr std::uint8_t kClassDigit = 0x02;       // "0" to "9"
constexpr std::uint8_t kClassLetter = 0x04;      // the lower-case table maps it to a nonzero value
constexpr std::uint8_t kClassWordChar = 0x08;    // letter or digit
constexpr std::uint8_t kClassLowerSelf = 0x10;   // the lower-case table maps it to itself
constexpr std::uint8_t kClassUpperSelf = 0x20;   // the upper-case table maps it to itself

// The class bits of every character made from a lower-case and an upper-case
// table as they stand in the resources (0 for characters without a case).
void BuildCharacterClassTable(const std::uint8_t lower[256], const std::uint8_t upper[256], std::uint8_t out[256]);

// The tables in force (256 entries each). The case tables map characters
// without a case to themselves. A delimiter entry that is not 0 ends a word;
// a character that is neither a word character nor a delimiter belongs to a
// word only between two word characters (an apostrophe, a discretionary
// hyphen).
const std::uint8_t* GetCharacterClassTable();
const std::uint8_t* GetLowerCaseTable();
const std::uint8_t* GetUpperCaseTable();
const std::uint8_t* GetWordDelimiterTable();
// Start-up puts the language-0 tables of the resources in force; null
// arguments keep the table there is.
void SetCharacterTables(const std::uint8_t* classes, const std::uint8_t* lower, const std::uint8_t* upper,
                        const std::uint8_t* delimiters);
// Back to the tables made from the character set.
void ResetCharacterTables();

// A language's own class (word-boundary) and lower-case tables, by
// language code 0 to 99; null where the language has none. The tables are
// the caller's and must outlive their use here.
constexpr int kCharacterTableLanguages = 100;
void SetLanguageCharacterTables(int language, const std::uint8_t* classes, const std::uint8_t* lower);
const std::uint8_t* GetLanguageClassTable(int language);
const std::uint8_t* GetLanguageLowerCaseTable(int language);
// While it lives, the language's own tables (those it has) are in force;
// the tables that were are put back when it goes.
class LanguageCharacterTables {
public:
    explicit LanguageCharacterTables(int language);
    ~LanguageCharacterTables();
    LanguageCharacterTables(const LanguageCharacterTables&) = delete;
    LanguageCharacterTables& operator=(const LanguageCharacterTables&) = delete;

private:
    bool swapped_ = false;
    std::uint8_t classes_[256] = {};
    std::uint8_t lower_[256] = {};
};

// For class 2, 4, 8, 16 or 32: whether the character's class has that bit;
// false for any other class.
bool IsCharClass(std::uint8_t c, std::int32_t classBit);
