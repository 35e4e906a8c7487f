#include "tools/spelldict/dct_writer.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <cstring>
#include <map>

#include "typography/spelling_dictionary.h"

namespace spelldict {

namespace {

// The common second character of the short pair codes: codes 1 to 26 stand
// for a letter followed by it.
constexpr std::uint8_t kCommon = 'e';
constexpr int kShortPairs = 27;
constexpr int kTablePairs = kDictionaryCodeLimit - kShortPairs;
const char* const kSuffixes[kDictionarySuffixCount] = {"'s", "s", "ed", "ing", "es", "ly", "er"};

std::uint8_t Lower1252(std::uint8_t c) {
    if (c >= 'A' && c <= 'Z') return static_cast<std::uint8_t>(c + 32);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<std::uint8_t>(c + 32);
    switch (c) {
    case 0x8A: return 0x9A;
    case 0x8C: return 0x9C;
    case 0x8E: return 0x9E;
    case 0x9F: return 0xFF;
    case 0x92: return '\'';
    default: return c;
    }
}

bool Carried(std::uint8_t c) { return c >= 39 && c < 128 && c != kDictionaryCodeMask; }

void Put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t v, bool big) {
    out[at] = static_cast<std::uint8_t>(big ? v >> 8 : v);
    out[at + 1] = static_cast<std::uint8_t>(big ? v : v >> 8);
}
void Put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v, bool big) {
    for (int i = 0; i < 4; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (big ? 24 - 8 * i : 8 * i));
}
std::uint16_t Get16(const std::vector<std::uint8_t>& in, std::size_t at, bool big) {
    return big ? static_cast<std::uint16_t>(in[at] << 8 | in[at + 1]) : static_cast<std::uint16_t>(in[at + 1] << 8 | in[at]);
}

}  // namespace

bool FoldWord(const std::string& utf8, std::string* out, std::string* reason) {
    out->clear();
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<std::uint8_t>(utf8[i]);
        std::uint32_t cp = b;
        int extra = 0;
        if (b >= 0xF0) cp = b & 0x07, extra = 3;
        else if (b >= 0xE0) cp = b & 0x0F, extra = 2;
        else if (b >= 0xC0) cp = b & 0x1F, extra = 1;
        else if (b >= 0x80) { *reason = "not UTF-8"; return false; }
        if (extra > 0 && i + static_cast<std::size_t>(extra) >= utf8.size()) {
            *reason = "not UTF-8";
            return false;
        }
        for (int k = 1; k <= extra; ++k) cp = cp << 6 | (static_cast<std::uint8_t>(utf8[i + static_cast<std::size_t>(k)]) & 0x3F);
        i += static_cast<std::size_t>(extra) + 1;
        std::uint8_t c;
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) c = static_cast<std::uint8_t>(cp);
        else if (cp == 0x2019) c = 0x92;
        else if (cp == 0x152) c = 0x8C;
        else if (cp == 0x153) c = 0x9C;
        else if (cp == 0x160) c = 0x8A;
        else if (cp == 0x161) c = 0x9A;
        else if (cp == 0x17D) c = 0x8E;
        else if (cp == 0x17E) c = 0x9E;
        else if (cp == 0x178) c = 0x9F;
        else { *reason = "character outside code page 1252"; return false; }
        out->push_back(static_cast<char>(Lower1252(c)));
    }
    if (out->empty()) { *reason = "empty"; return false; }
    return true;
}

std::vector<std::uint8_t> WriteDictionary(const std::vector<std::string>& given, const DictionaryOptions& options,
                                          std::vector<Refused>* refused) {
    const bool big = options.bigEndian;
    std::vector<std::string> words;
    for (const std::string& w : given) {
        const char* reason = nullptr;
        const auto first = static_cast<std::uint8_t>(w.empty() ? 0 : w[0]);
        if (w.empty()) reason = "empty";
        else if (first < 'a' || first > 'z') reason = "does not begin with a letter a to z";
        else if (w.size() > static_cast<std::size_t>(kDictionaryLongestWord)) reason = "longer than 127 characters";
        else if (!std::all_of(w.begin(), w.end(), [](char c) { return Carried(static_cast<std::uint8_t>(c)); }))
            reason = "holds a character the word data cannot carry (codes 39 to 127 only)";
        else if (std::any_of(w.begin(), w.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
            reason = "not in lower case";
        if (reason) {
            if (refused) refused->push_back({w, reason});
            continue;
        }
        words.push_back(w);
    }
    std::sort(words.begin(), words.end(), [](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return static_cast<std::uint8_t>(x) < static_cast<std::uint8_t>(y);
        });
    });
    words.erase(std::unique(words.begin(), words.end()), words.end());

    // The most frequent letter pairs that the short codes do not already cover.
    std::array<std::string, kTablePairs> table;
    {
        std::map<std::string, long> counts;
        for (const std::string& w : words)
            for (std::size_t i = 0; i + 1 < w.size(); ++i)
                if (w[i + 1] != static_cast<char>(kCommon) || w[i] < 'a' || w[i] > 'z') counts[w.substr(i, 2)]++;
        std::vector<std::pair<long, std::string>> ranked;
        for (const auto& [pair, n] : counts) ranked.emplace_back(-n, pair);
        std::sort(ranked.begin(), ranked.end());
        for (int k = 0; k < kTablePairs; ++k)
            table[static_cast<std::size_t>(k)] = k < static_cast<int>(ranked.size()) && options.pairCodes
                                                      ? ranked[static_cast<std::size_t>(k)].second
                                                      : std::string("\x7F\x7F");
    }

    std::vector<std::uint8_t> out(kDictionaryHeaderArea, 0);
    std::memcpy(out.data(), big ? "VDCT" : "DCT\0", 4);
    out[4] = kDictionaryVersion;
    out[14] = kCommon;
    out[15] = kShortPairs;
    std::size_t at = kDictionaryHeaderSize;
    const std::size_t pairTable = at;
    for (int k = 0; k < kTablePairs; ++k) {
        out[at++] = static_cast<std::uint8_t>(table[static_cast<std::size_t>(k)][0]);
        out[at++] = static_cast<std::uint8_t>(table[static_cast<std::size_t>(k)][1]);
    }
    const std::size_t suffixIndex = at;
    at += kDictionarySuffixCount;
    const std::size_t suffixStrings = at;
    for (int k = 0; k < kDictionarySuffixCount; ++k) {
        out[suffixIndex + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(at - suffixStrings);
        const std::string s = kSuffixes[k];
        for (std::size_t i = 0; i < s.size(); ++i)
            out[at++] = static_cast<std::uint8_t>(s[i] | (i + 1 == s.size() ? 0x80 : 0));
    }
    const std::size_t wordChars = at;
    for (int c = 0; c < 256; ++c) {
        const auto u = static_cast<std::uint8_t>(c);
        const bool letter = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= 0xC0 && u != 0xD7 && u != 0xF7) ||
                            u == 0x8A || u == 0x8C || u == 0x8E || u == 0x9A || u == 0x9C || u == 0x9E || u == 0x9F ||
                            u == '\'' || u == 0x92;
        out[at++] = letter ? 1 : 0;
    }
    const std::size_t letterIndex = at;
    at += 27 * 4;
    Put16(out, 16, static_cast<std::uint16_t>(pairTable), big);
    Put16(out, 18, static_cast<std::uint16_t>(suffixIndex), big);
    Put16(out, 20, static_cast<std::uint16_t>(suffixStrings), big);
    Put16(out, 22, static_cast<std::uint16_t>(wordChars), big);
    Put16(out, 24, static_cast<std::uint16_t>(letterIndex), big);
    out.resize(at);

    auto shared = [](const std::string& a, const std::string& b) {
        std::size_t n = 0;
        while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
        return std::min<std::size_t>(n, 15);
    };
    std::size_t w = 0;
    for (int letter = 0; letter < 26; ++letter) {
        Put32(out, letterIndex + 4 * static_cast<std::size_t>(letter), static_cast<std::uint32_t>(out.size()), big);
        std::size_t s = 0;  // carried into this entry
        while (w < words.size() && words[w][0] == 'a' + letter) {
            const std::string& word = words[w];
            const bool lastOfBlock = w + 1 == words.size() || words[w + 1][0] != word[0];
            const std::size_t next = lastOfBlock ? 0 : shared(word, words[w + 1]);
            int suffix = 0;
            std::size_t end = word.size();
            if (options.suffixes) {
                std::size_t best = 0;
                for (int k = 0; k < kDictionarySuffixCount; ++k) {
                    const std::string sx = kSuffixes[k];
                    if (sx.size() > best && word.size() >= s + sx.size() && word.ends_with(sx)) {
                        best = sx.size();
                        suffix = k + 1;
                    }
                }
                end -= best;
            }
            for (std::size_t i = s; i < end;) {
                std::uint8_t code = static_cast<std::uint8_t>(word[i]);
                std::size_t used = 1;
                if (options.pairCodes && i + 1 < end) {
                    const char a = word[i], b = word[i + 1];
                    if (b == static_cast<char>(kCommon) && a >= 'a' && a <= 'z') {
                        code = static_cast<std::uint8_t>(a ^ 0x60);
                        used = 2;
                    } else {
                        for (int k = 0; k < kTablePairs; ++k)
                            if (table[static_cast<std::size_t>(k)][0] == a && table[static_cast<std::size_t>(k)][1] == b) {
                                code = static_cast<std::uint8_t>(kShortPairs + k);
                                used = 2;
                                break;
                            }
                    }
                }
                out.push_back(code ^ kDictionaryCodeMask);
                i += used;
            }
            out.push_back(static_cast<std::uint8_t>(0x80 | suffix << 4 | next));
            s = next;
            ++w;
        }
    }
    Put32(out, letterIndex + 26 * 4, static_cast<std::uint32_t>(out.size()), big);
    out.resize(std::max<std::size_t>(out.size() + kDictionaryTrailingZeros, kDictionaryHeaderArea), 0);
    std::uint16_t sum = 0;
    for (std::size_t i = 0; i < 12; i += 2) sum = static_cast<std::uint16_t>(sum + Get16(out, i, big));
    Put16(out, 12, static_cast<std::uint16_t>(0x10000 - sum), big);
    return out;
}

bool ReadWordList(const std::string& path, std::vector<std::string>* words, std::vector<Refused>* refused) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        std::string folded, reason;
        if (FoldWord(line, &folded, &reason)) words->push_back(folded);
        else if (refused) refused->push_back({line, reason});
    }
    return true;
}

}  // namespace spelldict
