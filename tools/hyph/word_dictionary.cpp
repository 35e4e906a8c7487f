#include "tools/hyph/word_dictionary.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "typography/hyphenation_dictionary.h"

namespace hyph {

namespace {

struct Entry {
    std::string letters;
    std::vector<std::uint8_t> bits;
};

void PutHeaderField(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
    value ^= kDictionaryHeaderScramble;
    for (int i = 0; i < 4; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

std::map<int, std::vector<std::uint8_t>> BuildDictionaryBuckets(const std::vector<std::string>& lines, int shortest,
                                                                int longest, std::vector<std::string>* refused) {
    // length -> range -> entries, kept sorted and without repeats.
    std::map<int, std::map<int, std::map<std::string, Entry>>> words;
    for (const std::string& raw : lines) {
        std::string line = raw;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::string letters;
        std::vector<int> breaks;  // letters before each hyphen
        bool ok = line.front() != '-' && line.back() != '-';
        for (std::size_t i = 0; i < line.size() && ok; ++i) {
            const unsigned char c = static_cast<unsigned char>(line[i]);
            if (c == '-') {
                ok = line[i + 1] != '-';
                breaks.push_back(static_cast<int>(letters.size()));
            } else if (c <= ' ' || c == 0x7F) {
                ok = false;
            } else {
                letters.push_back(static_cast<char>(c));
            }
        }
        const int length = static_cast<int>(letters.size());
        if (!ok) {
            if (refused) refused->push_back(line + "\tnot a hyphenated word");
            continue;
        }
        if (length < shortest || length > longest) {
            if (refused) refused->push_back(line + "\t" + std::to_string(length) + " letters");
            continue;
        }
        const unsigned char first = static_cast<unsigned char>(letters[0]);
        const bool ownRange = first >= 'a' && first <= 'z' && first - 'a' != kCatchAllRange;
        const int range = ownRange ? first - 'a' : kCatchAllRange;
        Entry e;
        e.letters = ownRange ? letters.substr(1) : letters;
        e.bits.assign(static_cast<std::size_t>((length - 2) / 8 + 1), 0);
        for (int b : breaks) {
            const int j = b - 1;  // bit j: a break after letter j + 1
            e.bits[static_cast<std::size_t>(j / 8)] |= static_cast<std::uint8_t>(0x80 >> (j % 8));
        }
        auto& bucket = words[length][range];
        if (!bucket.emplace(e.letters, e).second && refused) refused->push_back(line + "\trepeated");
    }
    std::map<int, std::vector<std::uint8_t>> out;
    for (auto& [length, ranges] : words) {
        std::vector<std::uint8_t> bytes(4 + 8 * 26, 0);
        for (int j = 0; j < 26; ++j) {
            PutHeaderField(bytes, 4 + 8 * static_cast<std::size_t>(j), static_cast<std::uint32_t>(bytes.size()));
            PutHeaderField(bytes, 8 + 8 * static_cast<std::size_t>(j), 0);
        }
        for (int j = 0; j < 26; ++j) {
            const auto found = ranges.find(j);
            if (found == ranges.end()) continue;
            PutHeaderField(bytes, 4 + 8 * static_cast<std::size_t>(j), static_cast<std::uint32_t>(bytes.size()));
            PutHeaderField(bytes, 8 + 8 * static_cast<std::size_t>(j), static_cast<std::uint32_t>(found->second.size()));
            // std::map orders the letters as unsigned bytes would only for
            // ASCII; sort them as the lookup compares them.
            std::vector<const Entry*> sorted;
            for (const auto& [key, entry] : found->second) sorted.push_back(&entry);
            std::sort(sorted.begin(), sorted.end(), [](const Entry* a, const Entry* b) {
                return std::lexicographical_compare(
                    a->letters.begin(), a->letters.end(), b->letters.begin(), b->letters.end(),
                    [](char x, char y) { return static_cast<unsigned char>(x) < static_cast<unsigned char>(y); });
            });
            for (const Entry* e : sorted) {
                for (char c : e->letters) bytes.push_back(static_cast<std::uint8_t>(c) ^ kDictionaryByteScramble);
                for (std::uint8_t b : e->bits) bytes.push_back(b ^ kDictionaryByteScramble);
            }
        }
        out[length] = std::move(bytes);
    }
    return out;
}

}  // namespace hyph
