// The main spelling dictionary writer of the build tools: turns a word list
// into the dictionary file format the spelling checker reads (both byte
// orders), and says which words the format cannot carry and why. The tests
// use it for small fixture dictionaries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace spelldict {

struct Refused {
    std::string word;    // as given (UTF-8 or bytes)
    std::string reason;
};

struct DictionaryOptions {
    bool bigEndian = false;
    // Words per block are front-coded; the tests turn the packing off to
    // make large blocks.
    bool pairCodes = true;
    bool suffixes = true;
};

// Folds one word of a UTF-8 list into the program's character set (code
// page 1252) in lower case. False (with the reason) for a word the file
// cannot carry.
bool FoldWord(const std::string& utf8, std::string* out, std::string* reason);

// The file for the words (already folded; duplicates and order do not
// matter). Words that cannot be carried are left out and listed.
std::vector<std::uint8_t> WriteDictionary(const std::vector<std::string>& words, const DictionaryOptions& options,
                                          std::vector<Refused>* refused);

// Reads a UTF-8 word list (one word a line) and folds it; false when the
// file cannot be read.
bool ReadWordList(const std::string& path, std::vector<std::string>* words, std::vector<Refused>* refused);

}  // namespace spelldict
