#include "typography/exception_words.h"

#include <optional>
#include <vector>

#include "text/character_classes.h"

namespace {

constexpr std::size_t kShortest = 5;
constexpr std::size_t kLongest = 32;

bool IsApostrophe(char c) { return c == '\x27' || c == '\x92'; }
bool IsWordCharacter(char c) { return IsCharClass(static_cast<std::uint8_t>(c), kClassLetter); }

struct Found {
    ExceptionWordError error;
    std::int32_t start;
    std::int32_t end;
};

}  // namespace

bool CleanExceptionWord(std::string& text) {
    std::string kept;
    for (char c : text)
        if (IsWordCharacter(c) || IsApostrophe(c)) kept += c;
    text = kept;
    return text.size() >= kShortest && text.size() <= kLongest;
}

ExceptionWordCheck ValidateExceptionWord(const std::string& word) {
    const auto n = static_cast<std::int32_t>(word.size());
    std::size_t letters = 0;
    for (char c : word)
        if (c != '-') letters++;
    if (letters < kShortest || letters > kLongest) return {ExceptionWordError::kLength, 0, n};

    std::vector<std::optional<Found>> kinds;
    // 1: a character that may not stand in a word.
    std::optional<Found> bad;
    for (std::int32_t i = 0; i < n && !bad; i++)
        if (!IsWordCharacter(word[i]) && !IsApostrophe(word[i]) && word[i] != '-')
            bad = Found{ExceptionWordError::kBadCharacter, i, i + 1};
    kinds.push_back(bad);
    // 2: a break or apostrophe at either end.
    auto edge = [](char c) { return c == '-' || IsApostrophe(c); };
    if (edge(word[0])) kinds.push_back(Found{ExceptionWordError::kEdge, 0, 1});
    else if (edge(word[n - 1])) kinds.push_back(Found{ExceptionWordError::kEdge, n - 1, n});
    // 3: a break that leaves one letter.
    if (word[1] == '-') kinds.push_back(Found{ExceptionWordError::kOneLetterBreak, 1, 2});
    else if (word[n - 2] == '-') kinds.push_back(Found{ExceptionWordError::kOneLetterBreak, n - 2, n - 1});
    // 6: a possessive ending.
    if (IsApostrophe(word[n - 2]) && (word[n - 1] == 's' || word[n - 1] == 'S'))
        kinds.push_back(Found{ExceptionWordError::kPossessive, n - 2, n});
    // 4: two breaks or two apostrophes in a row.
    for (std::int32_t i = 0; i + 1 < n; i++) {
        if ((word[i] == '-' && word[i + 1] == '-') || (IsApostrophe(word[i]) && IsApostrophe(word[i + 1]))) {
            kinds.push_back(Found{ExceptionWordError::kRepeated, i, i + 2});
            break;
        }
    }
    // The kinds in this order; a later one wins only at or before the earlier one's place.
    std::optional<Found> first;
    for (const auto& kind : kinds)
        if (kind && (!first || kind->start <= first->start)) first = kind;
    if (!first) return {};
    return {first->error, first->start, first->end};
}
