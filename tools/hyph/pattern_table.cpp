#include "tools/hyph/pattern_table.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

namespace hyph {
namespace {

// Code page 1252 for a Unicode scalar; -1 when it has none.
int ToCodePage1252(std::uint32_t u) {
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return static_cast<int>(u);
    static const std::uint16_t kHigh[32] = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] != 0 && kHigh[i] == u) return 0x80 + i;
    return -1;
}

// UTF-8 to code page 1252; false when a character has no code there.
bool Utf8To1252(const std::string& in, std::string* out) {
    out->clear();
    for (std::size_t i = 0; i < in.size();) {
        const auto b = static_cast<std::uint8_t>(in[i]);
        std::uint32_t u = b;
        int extra = 0;
        if (b >= 0xF0) u = b & 0x07, extra = 3;
        else if (b >= 0xE0) u = b & 0x0F, extra = 2;
        else if (b >= 0xC0) u = b & 0x1F, extra = 1;
        else if (b >= 0x80) return false;
        if (i + extra >= in.size()) return false;
        for (int k = 1; k <= extra; ++k) u = (u << 6) | (static_cast<std::uint8_t>(in[i + k]) & 0x3F);
        i += 1 + extra;
        // The typographic apostrophe is written as the plain one in the
        // hyphenator's buffer.
        if (u == 0x2019) u = 0x27;
        const int c = ToCodePage1252(u);
        if (c < 0) return false;
        out->push_back(static_cast<char>(c));
    }
    return true;
}

std::string Trim(const std::string& s) {
    std::size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

void TakeLine(const std::string& raw, bool utf8, PatternFile* out) {
    const std::string line = Trim(raw);
    if (line.empty() || line[0] == '%' || line[0] == '#') return;
    if (line.find('/') != std::string::npos) {
        out->refused.push_back(line + "\treplacement pattern");
        return;
    }
    std::string text;
    if (utf8) {
        if (!Utf8To1252(line, &text)) {
            out->refused.push_back(line + "\tcharacter outside code page 1252");
            return;
        }
    } else {
        text = line;
    }
    Pattern p;
    if (!ParsePattern(text, &p)) return;
    // 0xFF is the key of the table's end marker.
    if (static_cast<std::uint8_t>(p.letters[0]) == 0xFF) {
        out->refused.push_back(line + "\tfirst character is the end key 0xFF");
        return;
    }
    out->patterns.push_back(std::move(p));
}

}  // namespace

bool ParsePattern(const std::string& text, Pattern* out) {
    out->letters.clear();
    out->values.assign(1, 0);
    for (char ch : text) {
        if (ch >= '0' && ch <= '9') {
            out->values.back() = static_cast<std::uint8_t>(ch - '0');
        } else {
            out->letters.push_back(ch);
            out->values.push_back(0);
        }
    }
    return !out->letters.empty();
}

PatternFile PatternsFromText(const std::vector<std::string>& lines) {
    PatternFile file;
    for (const std::string& line : lines) TakeLine(line, false, &file);
    return file;
}

bool ReadPatternFile(const std::string& path, PatternFile* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream whole;
    whole << in.rdbuf();
    const std::string text = whole.str();
    *out = PatternFile{};
    const std::size_t tex = text.find("\\patterns{");
    if (tex != std::string::npos) {
        // TeX: whitespace-separated patterns up to the closing brace; "%"
        // starts a comment. TeX sources of this kind are ASCII.
        const std::size_t end = text.find('}', tex);
        std::string body = text.substr(tex + 10, end == std::string::npos ? std::string::npos : end - tex - 10);
        std::istringstream lines(body);
        std::string line;
        while (std::getline(lines, line)) {
            line = line.substr(0, line.find('%'));
            std::istringstream words(line);
            std::string word;
            while (words >> word) TakeLine(word, true, out);
        }
        return true;
    }
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line)) return true;
    const bool utf8 = Trim(line) == "UTF-8";
    // With two levels the first one finds the joints of compound words and
    // the second hyphenates each part: the second is the word patterns the
    // table carries, and the compound level is listed as refused.
    while (std::getline(lines, line)) {
        const std::string t = Trim(line);
        if (t == "NEXTLEVEL") {
            for (const Pattern& p : out->patterns) out->refused.push_back(p.letters + "\tcompound level");
            out->patterns.clear();
            continue;
        }
        // Directives (LEFTHYPHENMIN 2 and the like) are upper-case words.
        if (!t.empty() && std::all_of(t.begin(), t.end(), [](char c) {
                return (c >= 'A' && c <= 'Z') || c == ' ' || c == '_' || (c >= '0' && c <= '9');
            }) && t[0] >= 'A' && t[0] <= 'Z')
            continue;
        TakeLine(line, utf8, out);
    }
    return true;
}

std::vector<std::uint8_t> BuildPatternTable(std::vector<Pattern> patterns, std::string* error) {
    auto byLetters = [](const Pattern& a, const Pattern& b) {
        return std::lexicographical_compare(a.letters.begin(), a.letters.end(), b.letters.begin(), b.letters.end(),
                                            [](char x, char y) {
                                                return static_cast<std::uint8_t>(x) < static_cast<std::uint8_t>(y);
                                            });
    };
    std::sort(patterns.begin(), patterns.end(), byLetters);
    // The same letters twice: the larger number wins at each place.
    std::vector<Pattern> merged;
    for (Pattern& p : patterns) {
        if (!merged.empty() && merged.back().letters == p.letters) {
            for (std::size_t i = 0; i < p.values.size(); ++i)
                merged.back().values[i] = std::max(merged.back().values[i], p.values[i]);
            continue;
        }
        merged.push_back(std::move(p));
    }
    std::map<std::uint8_t, std::vector<const Pattern*>> blocks;
    for (const Pattern& p : merged) {
        if (p.letters.size() > 255) {
            if (error) *error = "pattern longer than 255 characters: " + p.letters;
            return {};
        }
        if (static_cast<std::uint8_t>(p.letters[0]) == 0xFF) {
            if (error) *error = "pattern starting with byte 0xFF (the end key)";
            return {};
        }
        blocks[static_cast<std::uint8_t>(p.letters[0])].push_back(&p);
    }
    const std::size_t headerCount = blocks.size() + 1;
    if (headerCount > 255) {
        if (error) *error = "more than 254 blocks";
        return {};
    }
    std::vector<std::uint8_t> out(1 + 9 * headerCount, 0);
    out[0] = static_cast<std::uint8_t>(headerCount);
    std::vector<std::uint32_t> offsets;  // every header offset, in header order
    std::size_t k = 0;
    for (const auto& [key, list] : blocks) {
        std::uint32_t entry[4];
        entry[0] = static_cast<std::uint32_t>(out.size());
        const char thresholds[3] = {'f', 'n', 's'};
        int next = 0;
        for (const Pattern* p : list) {
            const auto second = p->letters.size() > 1 ? static_cast<std::uint8_t>(p->letters[1]) : 0;
            while (next < 3 && second >= static_cast<std::uint8_t>(thresholds[next]))
                entry[1 + next++] = static_cast<std::uint32_t>(out.size());
            const std::size_t m = p->letters.size();
            out.push_back(static_cast<std::uint8_t>(m));
            out.insert(out.end(), p->letters.begin() + 1, p->letters.end());
            std::vector<std::uint8_t> nibbles = p->values;
            nibbles.resize(m + 1, 0);
            if (nibbles.size() % 2) nibbles.push_back(0);
            for (std::size_t i = 0; i < nibbles.size(); i += 2)
                out.push_back(static_cast<std::uint8_t>((std::min<int>(nibbles[i], 15) << 4) |
                                                        std::min<int>(nibbles[i + 1], 15)));
        }
        while (next < 3) entry[1 + next++] = static_cast<std::uint32_t>(out.size());
        out[1 + 9 * k] = key;
        for (int f = 0; f < 4; ++f) offsets.push_back(entry[f]);
        ++k;
    }
    offsets.push_back(static_cast<std::uint32_t>(out.size()));
    out[1 + 9 * k] = 0xFF;
    // Offsets are 16 bits: a reader restores the high part from their
    // ascending order, which holds only while no step reaches 64 KB.
    std::uint32_t previous = 0;
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        if (offsets[i] - previous >= 0x10000) {
            if (error) *error = "a stretch of 64 KB or more between two header offsets";
            return {};
        }
        previous = offsets[i];
    }
    for (std::size_t b = 0; b < headerCount; ++b)
        for (int f = 0; f < 4; ++f) {
            const std::size_t i = b * 4 + static_cast<std::size_t>(f);
            if (i >= offsets.size()) break;  // the end marker has one offset
            out[2 + 9 * b + 2 * f] = static_cast<std::uint8_t>(offsets[i] >> 8);
            out[3 + 9 * b + 2 * f] = static_cast<std::uint8_t>(offsets[i]);
        }
    return out;
}

}  // namespace hyph
