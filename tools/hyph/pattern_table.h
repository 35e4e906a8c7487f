// Pattern tables for the hyphenator, made at build time from the pattern
// files of other hyphenators: the libhyphen form (a character-set line, then
// one pattern a line, "1na" or "hen5at") and TeX's \patterns{...} block.
// The table is the block-indexed resource the hyphenator reads: a header of
// 9-byte block entries (key, first pattern, entries for second letters "f",
// "n" and "s"), then the patterns sorted by their letters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hyph {

// One pattern: its characters in code page 1252 and the m + 1 numbers
// between and around them.
struct Pattern {
    std::string letters;
    std::vector<std::uint8_t> values;
};

struct PatternFile {
    std::vector<Pattern> patterns;
    // Lines the table cannot carry (characters outside code page 1252,
    // replacement patterns, second pattern levels), each with the reason.
    std::vector<std::string> refused;
};

// "hen5at" -> {"henat", {0,0,0,5,0,0}}; false when it holds no character.
bool ParsePattern(const std::string& text, Pattern* out);
// Reads a libhyphen .dic or a TeX source holding \patterns{...}; false when
// the file cannot be read.
bool ReadPatternFile(const std::string& path, PatternFile* out);
// Patterns given as text in code page 1252 (tests and small tables).
PatternFile PatternsFromText(const std::vector<std::string>& lines);
// The table; empty (with the reason in *error) when the patterns cannot be
// laid out: a pattern longer than 255 characters, or a stretch of the table
// between two header offsets of 64 KB or more.
std::vector<std::uint8_t> BuildPatternTable(std::vector<Pattern> patterns, std::string* error);

}  // namespace hyph
