// The pattern matcher against the walk its table layout was made for: the
// blocks in key order and the word's positions sorted by their text, walked
// together. Both must give the same numbers for every word, over the whole
// pattern set of every language the program hyphenates.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <random>
#include <unordered_map>
#include <algorithm>
#include <string>
#include <vector>

#include "platform/memory.h"
#include "platform/resource_manager.h"
#include "shell/main_initialisation.h"
#include "shell/quit_cleanup.h"
#include "shell/resource_tables.h"
#include "system/module/module.h"
#include "tests/program_resources.h"
#include "tools/hyph/pattern_table.h"
#include "typography/hyphenation_patterns.h"

namespace {

struct WalkBlock {
    std::uint8_t key;
    std::uint32_t entry[4];
    std::uint32_t end;
};

// The header's blocks; 16-bit offsets rise through a 64 KB boundary as the
// tables are laid out.
std::vector<WalkBlock> ReadWalkBlocks(const std::uint8_t* t, std::size_t size) {
    std::vector<WalkBlock> blocks;
    const int headers = t[0];
    std::uint32_t previous = 0;
    auto offset = [&](std::size_t at) {
        std::uint32_t v = (previous & ~0xFFFFu) | (static_cast<std::uint32_t>(t[at]) << 8) | t[at + 1];
        if (v < previous) v += 0x10000;
        return previous = v;
    };
    for (int k = 0; k < headers - 1; ++k) {
        WalkBlock b{};
        b.key = t[1 + 9 * k];
        for (int f = 0; f < 4; ++f) b.entry[f] = offset(2 + 9 * static_cast<std::size_t>(k) + 2 * f);
        blocks.push_back(b);
    }
    const std::uint32_t end = offset(2 + 9 * static_cast<std::size_t>(headers - 1));
    EXPECT_EQ(end, size);
    for (std::size_t k = 0; k < blocks.size(); ++k) blocks[k].end = k + 1 < blocks.size() ? blocks[k + 1].entry[0] : end;
    return blocks;
}

// The walk: w is the marked word (full stop, letters, full stop), L its
// length; answers the L + 1 numbers.
std::vector<std::uint8_t> BlockWalk(const std::uint8_t* t, std::size_t size, const std::uint8_t* w, int L) {
    const std::vector<WalkBlock> blocks = ReadWalkBlocks(t, size);
    // Positions 0 to L - 3, each inserted before the first listed position
    // that is greater at the first difference or agrees over all of the new
    // one's characters up to the last letter.
    std::vector<int> next(static_cast<std::size_t>(L), -1);
    int head = -1;
    for (int q = 0; q <= L - 3; ++q) {
        int* link = &head;
        while (*link >= 0) {
            const int r = *link;
            bool before = true;
            for (int k = 0; q + k <= L - 2; ++k) {
                if (w[r + k] != w[q + k]) {
                    before = w[r + k] > w[q + k];
                    break;
                }
            }
            if (before) break;
            link = &next[static_cast<std::size_t>(r)];
        }
        next[static_cast<std::size_t>(q)] = *link;
        *link = q;
    }
    std::vector<std::uint8_t> numbers(static_cast<std::size_t>(L) + 1, 0);
    auto apply = [&](std::uint32_t at, int pos) {
        const int m = t[at];
        const std::uint8_t* values = t + at + m;
        for (int j = 0; j <= m; ++j) {
            const std::uint8_t v = j % 2 == 0 ? values[j / 2] >> 4 : values[j / 2] & 0x0F;
            if (v > numbers[static_cast<std::size_t>(pos + j)]) numbers[static_cast<std::size_t>(pos + j)] = v;
        }
    };
    // 0 the pattern equals the text from pos, -1 it sorts below, 1 the
    // text's character is smaller or the text ends first.
    auto compare = [&](std::uint32_t at, int pos) {
        const int m = t[at];
        const int remain = L - 1 - pos;
        for (int i = 0; i < m - 1 && i < remain; ++i) {
            const std::uint8_t p = t[at + 1 + static_cast<std::uint32_t>(i)], c = w[pos + 1 + i];
            if (p != c) return p < c ? -1 : 1;
        }
        return remain < m - 1 ? 1 : 0;
    };
    int pos = head;
    for (const WalkBlock& b : blocks) {
        while (pos >= 0 && w[pos] < b.key) pos = next[static_cast<std::size_t>(pos)];
        if (pos < 0) break;
        if (w[pos] > b.key) continue;
        std::uint32_t at = b.entry[0];
        if (t[at] != 1) {
            const std::uint8_t second = w[pos + 1];
            at = b.entry[second < 'f' ? 0 : second <= 'm' ? 1 : second <= 'r' ? 2 : 3];
        }
        while (at < b.end && pos >= 0 && w[pos] == b.key) {
            const int m = t[at];
            if (m == 0) {
                ++at;
                continue;
            }
            const int c = compare(at, pos);
            if (c < 0) {
                at += static_cast<std::uint32_t>(m + (m + 2) / 2);
            } else if (c > 0) {
                pos = next[static_cast<std::size_t>(pos)];
            } else {
                apply(at, pos);
                for (int p2 = next[static_cast<std::size_t>(pos)]; p2 >= 0 && w[p2] == b.key && compare(at, p2) == 0;
                     p2 = next[static_cast<std::size_t>(p2)])
                    apply(at, p2);
                at += static_cast<std::uint32_t>(m + (m + 2) / 2);
            }
        }
    }
    return numbers;
}

// Every pattern of a table by its characters, for the plain definition:
// at every position, every pattern that equals the text there.
std::unordered_map<std::string, std::uint32_t> PatternIndex(const std::uint8_t* t, std::size_t size,
                                                            std::size_t* longest) {
    std::unordered_map<std::string, std::uint32_t> index;
    *longest = 0;
    for (const WalkBlock& b : ReadWalkBlocks(t, size)) {
        for (std::uint32_t at = b.entry[0]; at < b.end;) {
            const int m = t[at];
            if (m == 0) {
                ++at;
                continue;
            }
            std::string s(1, static_cast<char>(b.key));
            s.append(reinterpret_cast<const char*>(t + at + 1), static_cast<std::size_t>(m - 1));
            index.emplace(s, at);
            if (s.size() > *longest) *longest = s.size();
            at += static_cast<std::uint32_t>(m + (m + 2) / 2);
        }
    }
    return index;
}

std::vector<std::uint8_t> Plain(const std::uint8_t* t, const std::unordered_map<std::string, std::uint32_t>& index,
                                std::size_t longest, const std::uint8_t* w, int L) {
    std::vector<std::uint8_t> numbers(static_cast<std::size_t>(L) + 1, 0);
    const std::string text(reinterpret_cast<const char*>(w), static_cast<std::size_t>(L));
    for (int p = 0; p <= L - 3; ++p)
        for (std::size_t m = 1; m <= longest && static_cast<std::size_t>(p) + m <= static_cast<std::size_t>(L); ++m) {
            const auto it = index.find(text.substr(static_cast<std::size_t>(p), m));
            if (it == index.end()) continue;
            const std::uint8_t* values = t + it->second + m;
            for (std::size_t j = 0; j <= m; ++j) {
                const std::uint8_t v = j % 2 == 0 ? values[j / 2] >> 4 : values[j / 2] & 0x0F;
                numbers[p + j] = std::max(numbers[p + j], v);
            }
        }
    return numbers;
}

struct Results {
    bool refused = false;
    std::string trie, walk, plain;
};

// The matcher, the walk and the plain definition on one word, as digits.
Results Match(const std::uint8_t* t, std::size_t size, const std::unordered_map<std::string, std::uint32_t>* index,
              std::size_t longest, const std::string& word) {
    Results r;
    std::uint8_t buffer[256] = {};
    const int L = static_cast<int>(word.size()) + 2;
    buffer[2] = '.';
    std::memcpy(buffer + 3, word.data(), word.size());
    buffer[2 + L - 1] = '.';
    const std::vector<std::uint8_t> marked(buffer + 2, buffer + 2 + L);
    auto digits = [](const std::uint8_t* n, int count) {
        std::string s;
        for (int i = 0; i < count; ++i) s.push_back(static_cast<char>('0' + n[i]));
        return s;
    };
    r.walk = digits(BlockWalk(t, size, marked.data(), L).data(), L + 1);
    if (index != nullptr) r.plain = digits(Plain(t, *index, longest, marked.data(), L).data(), L + 1);
    r.refused = !MatchPatternTable(t, size, buffer, 2, L + 1);
    r.trie = digits(buffer + 2, L + 1);
    return r;
}

std::string Difference(const std::uint8_t* t, std::size_t size, const std::string& word) {
    const Results r = Match(t, size, nullptr, 0, word);
    if (r.refused) return "refused";
    return r.trie == r.walk ? std::string() : word + ": trie " + r.trie + ", walk " + r.walk;
}

// The letter strings of a table's patterns (word-boundary marks left out),
// the material of made-up words in the table's own alphabet.
std::vector<std::string> PatternLetters(const std::uint8_t* t, std::size_t size) {
    std::vector<std::string> out;
    for (const WalkBlock& b : ReadWalkBlocks(t, size)) {
        for (std::uint32_t at = b.entry[0]; at < b.end;) {
            const int m = t[at];
            if (m == 0) {
                ++at;
                continue;
            }
            std::string s(1, static_cast<char>(b.key));
            s.append(reinterpret_cast<const char*>(t + at + 1), static_cast<std::size_t>(m - 1));
            std::string letters;
            for (char c : s)
                if (c != '.') letters.push_back(c);
            if (!letters.empty()) out.push_back(letters);
            at += static_cast<std::uint32_t>(m + (m + 2) / 2);
        }
    }
    return out;
}

std::vector<std::string> ListWords(const char* path, const std::uint8_t* map) {
    std::vector<std::string> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::string w;
        bool ascii = true;
        for (char c : line) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        if (!ascii || line.size() < 2 || line.size() > 60) continue;
        for (char c : line) {
            const auto u = static_cast<unsigned char>(c);
            const auto lower = static_cast<unsigned char>(u >= 'A' && u <= 'Z' ? u + 32 : u);
            w.push_back(static_cast<char>(map != nullptr ? map[lower] : lower));
        }
        out.push_back(w);
    }
    return out;
}

TEST(HyphenationBlockWalk, WalkReadsSmallTablesLikeTheMatcher) {
    // The walk itself, on tables small enough to check by hand: the nine
    // patterns, a key-alone block, a pattern the text is too short for.
    std::string error;
    const std::vector<std::uint8_t> nine = hyph::BuildPatternTable(
        hyph::PatternsFromText({"hy3ph", "he2n", "hena4", "hen5at", "1na", "n2at", "1tio", "2io", "o2n"}).patterns, &error);
    ASSERT_FALSE(nine.empty()) << error;
    const std::vector<std::uint8_t> other =
        hyph::BuildPatternTable(hyph::PatternsFromText({"1b", "b1z", "a1c", "ab3cd", "4a.", ".ab5"}).patterns, &error);
    ASSERT_FALSE(other.empty()) << error;
    for (const char* word : {"hyphenation", "nation", "henat", "abzad", "abab", "abcab", "ab", "bab", "aaaaa"}) {
        EXPECT_EQ(Difference(nine.data(), nine.size(), word), "");
        EXPECT_EQ(Difference(other.data(), other.size(), word), "");
    }
}

class ProgramTablesWalk : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        SetCurrentResourceFile(GetProgramResourceFile());
        AllocateStartupRecords();
        TakeHyphenationResourceTables();
    }
    void TearDown() override {
        ForgetResourceTables();
        FreeStartupRecords();
    }
};

TEST_F(ProgramTablesWalk, TrieAndWalkAgreeOverEveryTable) {
    struct Which {
        HyphenationTable table;
        int language;
    };
    std::vector<Which> tables;
    for (int n = 0; n < kHyphenationLanguageCount; ++n)
        for (HyphenationTable t : {HyphenationTable::kStandardPatterns, HyphenationTable::kEnhancedPatterns})
            if (LoadHyphenationTable(t, n) != kNoHandle) tables.push_back({t, n});
    ASSERT_GE(tables.size(), 11u);
    const Handle conversion = LoadHyphenationTable(HyphenationTable::kConversion, 0);
    const std::uint8_t* map = conversion != kNoHandle ? DerefHandleAs<const std::uint8_t>(conversion) : nullptr;
    const std::vector<std::string> english = ListWords("/usr/share/dict/american-english", map);
    const std::vector<std::string> british = ListWords("/usr/share/dict/british-english", map);
    std::mt19937 random(30);
    long compared = 0;
    for (const Which& which : tables) {
        const Handle h = LoadHyphenationTable(which.table, which.language);
        const auto* t = DerefHandleAs<const std::uint8_t>(h);
        const auto size = static_cast<std::size_t>(GetHandleSize(h));
        // Made-up words of the table's own letters: two to five pattern
        // strings one after another, some with an apostrophe inside.
        const std::vector<std::string> letters = PatternLetters(t, size);
        ASSERT_FALSE(letters.empty());
        std::vector<std::string> words;
        for (int i = 0; i < 20000; ++i) {
            std::string w;
            const int parts = 2 + static_cast<int>(random() % 4);
            for (int k = 0; k < parts; ++k) w += letters[random() % letters.size()];
            if (i % 7 == 0 && w.size() > 3) w.insert(1 + random() % (w.size() - 2), 1, '\'');
            if (w.size() > 60) w.resize(60);
            words.push_back(w);
        }
        const bool languageZero = which.language == 0;
        if (languageZero) {
            words.insert(words.end(), english.begin(), english.end());
            words.insert(words.end(), british.begin(), british.end());
        } else {
            for (std::size_t i = 0; i < english.size(); i += 5) words.push_back(english[i]);
        }
        // The matcher gives the plain definition for every word. The walk
        // agrees wherever the word holds no character below the full stop:
        // it sorts the positions without the trailing full stop, so an
        // apostrophe (below the full stop) can put a position after one
        // whose text is greater, and the walk then passes patterns that
        // occur there.
        std::size_t longest = 0;
        const std::unordered_map<std::string, std::uint32_t> index = PatternIndex(t, size, &longest);
        const int name = (which.table == HyphenationTable::kEnhancedPatterns ? 400 : 300) + which.language;
        int wrong = 0, walkMisses = 0, walkMissesWithApostrophe = 0;
        std::string example;
        for (const std::string& w : words) {
            const Results r = Match(t, size, &index, longest, w);
            ++compared;
            if (r.refused || r.trie != r.plain) {
                if (++wrong <= 5) ADD_FAILURE() << "table " << name << ": " << w << " trie " << r.trie << " plain " << r.plain;
                continue;
            }
            if (r.walk == r.trie) continue;
            bool below = false;
            for (char c : w) below = below || static_cast<unsigned char>(c) < '.';
            if (!below && ++walkMisses <= 5)
                ADD_FAILURE() << "table " << name << ": " << w << " trie " << r.trie << " walk " << r.walk;
            if (below) {
                ++walkMissesWithApostrophe;
                if (example.empty()) example = w + " trie " + r.trie + " walk " + r.walk;
            }
        }
        EXPECT_EQ(wrong, 0) << "table " << name;
        EXPECT_EQ(walkMisses, 0) << "table " << name;
        if (walkMissesWithApostrophe > 0)
            std::printf("table %d: the walk passes patterns in %d words with a character below the full stop, e.g. %s\n",
                        name, walkMissesWithApostrophe, example.c_str());
    }
    std::printf("trie and block walk compared on %ld words over %zu tables\n", compared, tables.size());
}

}  // namespace
