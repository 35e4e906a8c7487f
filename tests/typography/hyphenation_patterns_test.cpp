// The pattern matcher: the nine patterns of "hyphenation", the program's
// language-0 tables, damaged tables, and libhyphen as referee over every
// word of the system's American English word list.
#include <gtest/gtest.h>
#include <hyphen.h>

#include <cstdio>
#include <cstring>
#include <fstream>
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

std::vector<std::uint8_t> Table(const std::vector<std::string>& patterns) {
    std::string error;
    std::vector<std::uint8_t> table = hyph::BuildPatternTable(hyph::PatternsFromText(patterns).patterns, &error);
    EXPECT_FALSE(table.empty()) << error;
    return table;
}

// The word (already lower case) hyphenated by the table, raw: "-" before
// every letter whose number is odd, from the second letter to the last.
std::string Hyphenate(const std::uint8_t* table, std::size_t size, const std::string& word) {
    std::uint8_t buffer[256] = {};
    buffer[3] = '.';
    std::memcpy(buffer + 4, word.data(), word.size());
    buffer[4 + word.size()] = '.';
    const int count = static_cast<int>(word.size()) + 3;
    if (!MatchPatternTable(table, size, buffer, 3, count)) return "(refused)";
    std::string out;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (i > 0 && (buffer[4 + i] & 1)) out.push_back('-');
        out.push_back(word[i]);
    }
    return out;
}

const std::vector<std::string> kNine = {"hy3ph", "he2n", "hena4", "hen5at", "1na", "n2at", "1tio", "2io", "o2n"};

TEST(HyphenationPatterns, NinePatternsBreakHyphenation) {
    const std::vector<std::uint8_t> t = Table(kNine);
    EXPECT_EQ(Hyphenate(t.data(), t.size(), "hyphenation"), "hy-phen-ation");
    // A word none of them touches keeps all its numbers even.
    EXPECT_EQ(Hyphenate(t.data(), t.size(), "zebra"), "zebra");
}

TEST(HyphenationPatterns, KeyAloneAndFillerBytes) {
    // "1b" is its block's key alone, so the block is scanned from its first
    // pattern whatever the second letter; "b1z" sits in the "s" entry.
    std::vector<std::uint8_t> t = Table({"1b", "b1z", "a1c"});
    EXPECT_EQ(Hyphenate(t.data(), t.size(), "abzad"), "a-b-zad");
    // A filler byte 0 placed before the end of the table is skipped: the
    // block end and the table size move by one.
    std::vector<std::uint8_t> padded = t;
    padded.push_back(0);
    const int headers = padded[0];
    const std::size_t endField = 2 + 9 * static_cast<std::size_t>(headers - 1);
    padded[endField] = static_cast<std::uint8_t>(padded.size() >> 8);
    padded[endField + 1] = static_cast<std::uint8_t>(padded.size());
    EXPECT_EQ(Hyphenate(padded.data(), padded.size(), "abzad"), "a-b-zad");
}

TEST(HyphenationPatterns, DamagedTablesAreRefused) {
    const std::vector<std::uint8_t> good = Table(kNine);
    struct Case {
        const char* what;
        std::size_t at;
        std::uint8_t value;
    } cases[] = {
        {"no end key", 1 + 9u * (good[0] - 1u), 0x7A},
        {"block offset past the end", 3, 0xFF},
        {"header count past the table", 0, 0xF0},
        {"end offset not the size", 3 + 9u * (good[0] - 1u), static_cast<std::uint8_t>(good.size() + 1)},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bad = good;
        bad[c.at] = c.value;
        EXPECT_FALSE(IsPatternTableValid(bad.data(), bad.size())) << c.what;
        EXPECT_EQ(Hyphenate(bad.data(), bad.size(), "hyphenation"), "(refused)") << c.what;
    }
    EXPECT_FALSE(IsPatternTableValid(good.data(), good.size() - 1));
    EXPECT_FALSE(IsPatternTableValid(nullptr, 0));
}

class ProgramPatterns : public ::testing::Test {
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
    static std::string With(HyphenationTable which, const std::string& word) {
        const Handle h = LoadHyphenationTable(which, 0);
        if (h == kNoHandle) return "(no table)";
        return Hyphenate(DerefHandleAs<const std::uint8_t>(h), static_cast<std::size_t>(GetHandleSize(h)), word);
    }
};

TEST_F(ProgramPatterns, LanguageZeroTables) {
    for (HyphenationTable which : {HyphenationTable::kStandardPatterns, HyphenationTable::kEnhancedPatterns}) {
        EXPECT_EQ(With(which, "computer"), "com-put-er");
        EXPECT_EQ(With(which, "printer"), "print-er");
        // The nine patterns are among the table's.
        EXPECT_EQ(With(which, "hyphenation"), "hy-phen-ation");
    }
}

std::string Lower1252(const std::string& w) {
    std::string out = w;
    for (char& c : out) {
        auto u = static_cast<unsigned char>(c);
        if ((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7)) c = static_cast<char>(u + 32);
    }
    return out;
}

// UTF-8 word list to code page 1252 (the list's letters all have codes there).
bool FromUtf8(const std::string& in, std::string* out) {
    out->clear();
    for (std::size_t i = 0; i < in.size(); ++i) {
        const auto b = static_cast<unsigned char>(in[i]);
        if (b < 0x80) {
            out->push_back(static_cast<char>(b));
        } else if ((b & 0xE0) == 0xC0 && i + 1 < in.size()) {
            out->push_back(static_cast<char>(((b & 0x1F) << 6) | (static_cast<unsigned char>(in[++i]) & 0x3F)));
        } else {
            return false;
        }
    }
    return true;
}

std::string ToUtf8(const std::string& in) {
    std::string out;
    for (char c : in) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x80) out.push_back(c);
        else out.push_back(static_cast<char>(0xC0 | (u >> 6))), out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    }
    return out;
}

TEST_F(ProgramPatterns, RefereeLibhyphenOverTheWordList) {
    const char* dictPath = "/usr/share/hyphen/hyph_en_US.dic";
    std::ifstream words("/usr/share/dict/american-english");
    if (!words) GTEST_SKIP() << "no word list";
    HyphenDict* dict = hnj_hyphen_load(dictPath);
    ASSERT_NE(dict, nullptr);
    const Handle enhanced = LoadHyphenationTable(HyphenationTable::kEnhancedPatterns, 0);
    const Handle conversion = LoadHyphenationTable(HyphenationTable::kConversion, 0);
    ASSERT_NE(enhanced, kNoHandle);
    ASSERT_NE(conversion, kNoHandle);
    const auto* table = DerefHandleAs<const std::uint8_t>(enhanced);
    const auto size = static_cast<std::size_t>(GetHandleSize(enhanced));
    const auto* map = DerefHandleAs<const std::uint8_t>(conversion);
    std::string line;
    long compared = 0, agreed = 0;
    std::vector<std::string> disagreements;
    while (std::getline(words, line)) {
        std::string word;
        if (!FromUtf8(line, &word) || word.size() < 2 || word.size() > 250) continue;
        word = Lower1252(word);
        std::string ours;
        for (char c : word) ours.push_back(static_cast<char>(map[static_cast<unsigned char>(c)]));
        std::string mine;
        {
            // libhyphen applies the file's LEFTHYPHENMIN 2 and RIGHTHYPHENMIN 3
            // to its raw breaks; ours get the same.
            // A possessive ending is left out of the patterns, as the
            // hyphenator leaves it out; libhyphen hyphenates the part before
            // the apostrophe as a word of its own.
            const bool possessive = ours.size() > 2 && ours.compare(ours.size() - 2, 2, "'s") == 0;
            const std::string stem = possessive ? ours.substr(0, ours.size() - 2) : ours;
            const std::string raw = Hyphenate(table, size, stem);
            std::size_t letter = 0;
            for (std::size_t i = 0; i < raw.size(); ++i) {
                if (raw[i] == '-') {
                    if (letter >= 2 && stem.size() - letter >= 3) mine.push_back('-');
                    continue;
                }
                mine.push_back(raw[i]);
                ++letter;
            }
            if (possessive) mine += "'s";
        }
        // libhyphen gets the letters our patterns see (accents taken off).
        const std::string utf8 = ToUtf8(ours);
        std::vector<char> hyphens(utf8.size() + 5, 0);
        char** rep = nullptr;
        int* pos = nullptr;
        int* cut = nullptr;
        hnj_hyphen_hyphenate2(dict, utf8.c_str(), static_cast<int>(utf8.size()), hyphens.data(), nullptr, &rep, &pos,
                              &cut);
        if (rep != nullptr) {
            for (std::size_t i = 0; i < utf8.size(); ++i) std::free(rep[i]);
            std::free(rep);
            std::free(pos);
            std::free(cut);
        }
        std::string theirs;
        for (std::size_t i = 0; i < word.size(); ++i) {
            if (i > 0 && (hyphens[i - 1] & 1)) theirs.push_back('-');
            theirs.push_back(ours[i]);
        }
        ++compared;
        if (mine == theirs) {
            ++agreed;
        } else {
            disagreements.push_back(line + "\tours " + mine + "\tlibhyphen " + theirs);
            // libhyphen hyphenates the parts around an apostrophe inside a
            // word as words of their own; that is the only difference allowed.
            const std::string stem = ours.size() > 2 && ours.compare(ours.size() - 2, 2, "'s") == 0
                                         ? ours.substr(0, ours.size() - 2)
                                         : ours;
            EXPECT_NE(stem.find('\''), std::string::npos) << disagreements.back();
        }
    }
    hnj_hyphen_free(dict);
    const double percent = compared ? 100.0 * static_cast<double>(agreed) / static_cast<double>(compared) : 0;
    std::FILE* report = std::fopen(VENNAR_TEST_OUTPUT_DIR "/hyphenation_referee.txt", "w");
    if (report != nullptr) {
        std::fprintf(report, "%ld words, %ld agree (%.3f %%)\n", compared, agreed, percent);
        for (const std::string& d : disagreements) std::fprintf(report, "%s\n", d.c_str());
        std::fclose(report);
    }
    std::printf("libhyphen referee: %ld words, %ld agree (%.3f %%), %zu disagreements\n", compared, agreed, percent,
                disagreements.size());
    for (std::size_t i = 0; i < disagreements.size() && i < 40; ++i) std::printf("  %s\n", disagreements[i].c_str());
    EXPECT_GT(compared, 50000);
}

}  // namespace
