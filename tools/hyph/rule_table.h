// Special spelling rule tables (the spelling changes and break corrections
// some languages make at a hyphen), written from a small text form:
//
//   # comment
//   KIND CONDITIONS PATTERN [COUNT] [CHARACTER]
//
// KIND 0 to 15; CONDITIONS "-" or any of e (only near the word's end),
// l (only in words of more than 9 letters), s (only in words of fewer than
// 9 letters); PATTERN the letters to match, C standing for any consonant and
// V for any vowel; COUNT (kinds 1, 4, 7, 10 and 13) the letters the action
// consumes; CHARACTER (kinds 0, 1, 2, 6, 7 and 8) the letter added or put
// in, "-" for the word's own letter.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hyph {

bool RuleKindHasCount(int kind);
bool RuleKindHasCharacter(int kind);
// The table: a little-endian 16-bit rule count, then the rules. Empty with
// the line and the reason in *error when a line cannot be read.
std::vector<std::uint8_t> BuildRuleTable(const std::vector<std::string>& lines, std::string* error);
bool ReadRuleFile(const std::string& path, std::vector<std::string>* lines);

}  // namespace hyph
