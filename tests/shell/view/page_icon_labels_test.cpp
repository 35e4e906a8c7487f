// The labels under the page icons of the page field's pop-up: a page's
// number text fits one line, or is broken into lines of the icon's width,
// and one wider than three lines is first shortened around a middle "...";
// a master shows the prefix of its name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/page_icons.h"

namespace {

using Lines = std::vector<std::string>;

struct LabelCase {
    const char* text;
    int charWidth;  // every character as wide
    Lines lines;
};

TEST(PageIconLabels, NumberTextsAreKeptShortenedOrBrokenToTheIconWidth) {
    constexpr int kAvailable = kPageIconWidth - 4;  // 26
    const LabelCase cases[] = {
        {"7", 5, {"7"}},
        {"12345", 5, {"12345"}},                   // 25: narrower, one line
        {"ab", 13, {"ab"}},                        // 26 is not narrower, yet fits one line
        {"123456", 5, {"12345", "6"}},             // each line takes as many as fit
        {"1234567890123", 6, {"1234", "5678", "9012", "3"}},  // exactly three widths: not shortened
        // 100 wide: "..." in the middle, then characters go after it, before it, after...
        {"1234567890ABCDEFGHIJ", 5, {"12345", "6...E", "FGHIJ"}},
        {"1234567890ABCDEFGHIJK", 5, {"12345", "6...F", "GHIJK"}},
        {"W", 40, {"W"}},  // one character wider than the icon stays whole
    };
    for (const LabelCase& c : cases) {
        const int w = c.charWidth;
        const Lines lines =
            BreakPageIconLabel(c.text, kAvailable, [w](const std::string& s) { return w * static_cast<int>(s.size()); });
        EXPECT_EQ(lines, c.lines) << c.text;
        for (const std::string& line : lines)
            if (line.size() > 1) { EXPECT_LE(w * static_cast<int>(line.size()), kAvailable) << c.text << ": " << line; }
    }
}

TEST(PageIconLabels, AMasterShowsItsPrefix) {
    const struct {
        const char* name;
        const char* label;
    } cases[] = {
        {"A-Master A", "A"},
        {"ABCD-Cover", "ABCD"},     // the separator within the first five characters
        {"ABCDE-Cover", "ABCDE-Cover"},  // the sixth is too late
        {"B-Left-Hand", "B"},       // the first separator
        {"Plain", "Plain"},
    };
    for (const auto& c : cases) EXPECT_EQ(PageIconMasterPrefix(c.name), c.label) << c.name;
}

}  // namespace
