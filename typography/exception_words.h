// The words of the Hyphenation Exceptions dialog: cleaning what is typed
// into the letters it looks up, and checking a word with its breaks ("-")
// before it is stored, with the characters to select when it is refused.
#pragma once

#include <cstdint>
#include <string>

// Keeps the word characters and the apostrophes (0x27, 0x92) of the text,
// dropping the rest (hyphens too), in place. True when 5 to 32 characters remain.
bool CleanExceptionWord(std::string& text);

// Why a word with breaks is refused, and what to select.
enum class ExceptionWordError : std::uint8_t {
    kNone = 0,
    kBadCharacter = 1,       // not a word character, an apostrophe or "-"
    kEdge = 2,               // begins or ends with "-" or an apostrophe
    kOneLetterBreak = 3,     // "-" as the second or second-to-last character
    kRepeated = 4,           // two "-" or two apostrophes in a row
    kLength = 5,             // fewer than 5 or more than 32 letters
    kPossessive = 6,         // ends in an apostrophe and "s"
};
struct ExceptionWordCheck {
    ExceptionWordError error = ExceptionWordError::kNone;
    std::int32_t selectStart = 0;  // the characters to select (end exclusive)
    std::int32_t selectEnd = 0;
};
ExceptionWordCheck ValidateExceptionWord(const std::string& word);
