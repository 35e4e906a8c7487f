// Hyphenation services for modules, reached by number: hyphenating one word
// and editing a private copy of one language's exception list (the current
// exception list), which is stored back only when it changed.
#pragma once

#include <cstdint>

// Replaces the NUL-terminated word with the word holding "-" before each
// letter where a break is allowed (language -1: the current hyphenation
// language). False for an empty word, a word of more than 255 characters or
// when no break is found; the word is then left as it was. The buffer must
// hold the word with a hyphen between any two letters.
std::uint32_t HyphenateWord(char* word, std::int32_t language);

// True when the language has a list; the copy's changed flag starts clear.
// A list opened before is released unsaved.
std::uint32_t OpenExceptionList(std::int32_t language);
// Stores a changed copy back as the language's list, then releases it.
void CloseExceptionList();
// A word of letters and hyphens: false for another character, for a list
// that would reach 32,768 bytes, or without a current list; a word of fewer
// than 5 or more than 32 letters is not added (true). A word the list holds
// already takes the new breaks.
std::uint32_t AddException(const char* word);
void RemoveException(const char* word);
// -1 without a current list.
std::int32_t CountExceptions();
// The index-th word (from 0, by first letter, then length, then list order)
// with its hyphens, NUL-terminated in at most 64 bytes; false past the last.
std::uint32_t GetException(std::int32_t index, char* out);

void RegisterHyphenationServices();
