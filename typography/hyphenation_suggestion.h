// Suggested Hyphenation: the word at the insertion point as the hyphenator
// breaks it, with "-" at the allowed breaks and up to 8 marks for the
// spelling changes special rules attach to a break. Called by the dialog.
#pragma once

#include <cstdint>
#include <string>

struct SuggestionMark {
    int position;  // displayed characters before the mark
    std::uint8_t kind;
    std::uint8_t character;
};
constexpr int kMostSuggestionMarks = 8;

struct HyphenationSuggestion {
    std::string text;
    SuggestionMark marks[kMostSuggestionMarks];
    int markCount = 0;
};

// word: at most 70 characters (longer ones are cut), in code page 1252;
// the settings of the current paragraph are CurrentHyphenationSettings().
HyphenationSuggestion SuggestHyphenation(const std::string& word);
