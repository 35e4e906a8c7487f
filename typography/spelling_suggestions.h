// Spelling suggestions: the dictionary words that differ from a suspect
// word by one typing error (a character too many, one too few, one wrong,
// two neighbours swapped), written with the suspect word's capitalisation;
// and the capitalisation a replacement takes from the word it replaces.
// Called by the Check Word and Check Story dialogs and the replace scan.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Kinds of TestSuggestion.
constexpr std::int16_t kSuggestionNone = 0;
constexpr std::int16_t kSuggestionExtraChar = 1;    // the word has one character too many
constexpr std::int16_t kSuggestionMissingChar = 2;  // the word lacks one character
constexpr std::int16_t kSuggestionChangedChar = 3;  // at most one character differs
constexpr std::int16_t kSuggestionSwapped = 4;      // two neighbouring characters swapped

// The list the dialog shows (its list control is filled through the
// inserter the dialog installs), the count, and the list position of a
// suggestion equal to the word (-1 for none). Program-wide; set at each
// search.
struct SuggestionListState {
    void* dialog = nullptr;
    std::vector<std::string> entries;
    std::int16_t count = 0;
    std::int16_t exactMatch = -1;
    // The application's typographer's quotes preference, as the caller reads it.
    bool typographerQuotes = false;
};
extern SuggestionListState Suggestions;
using SuggestionListInserter = void (*)(void* dialog, std::int16_t position, const char* text);
void SetSuggestionListInserter(SuggestionListInserter inserter);

// Lists the suggestions for a length-prefixed word as written in the text:
// the main dictionary's block of its first letter (for a word beginning
// with "a" to "z"), then the auxiliary dictionary of the current document.
// The main dictionary must be open (it is opened when it is not). 0, or a
// file or memory error (the list keeps what was added).
std::int16_t FindSuggestions(const std::uint8_t* word, void* dialog);
std::int16_t FindAuxiliarySuggestions(const std::uint8_t* word);

// The kind of a candidate (length-prefixed, folded in place) against the
// word as written and folded; for kinds 1 to 4 out (length-prefixed, 256
// bytes) gets the candidate with the written word's capitalisation and
// apostrophes.
std::int16_t TestSuggestion(const std::uint8_t* written, const std::uint8_t* folded, std::uint8_t* candidate,
                            std::uint8_t* out);

// out holds a copy of the replacement and receives it with the
// capitalisation of the text word.
void TransferCapitalization(const std::uint8_t* textWord, const std::uint8_t* foldedTextWord,
                            const std::uint8_t* replacement, std::uint8_t* out);
