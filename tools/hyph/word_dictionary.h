// The hyphenated-word dictionary of the Expanded method, written from a word
// list with a hyphen at every allowed break ("as-so-ciate"), one word a line
// ("#" starts a comment). One VNHD bucket per word length: a header of 26
// {start, count} ranges (scrambled), then per range the sorted entries:
// the letters after the initial (all letters in the catch-all range of
// letter index 16, which takes capitals, accented initials and "q"), then
// the hyphen bits, every byte scrambled.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace hyph {

// Words of shortest to longest letters go into their buckets; the others,
// and lines that are no word, go to *refused with the reason.
std::map<int, std::vector<std::uint8_t>> BuildDictionaryBuckets(const std::vector<std::string>& lines, int shortest,
                                                                int longest, std::vector<std::string>* refused);

}  // namespace hyph
