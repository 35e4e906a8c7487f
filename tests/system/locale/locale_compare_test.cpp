// The system's locale-aware text comparison (word order) of code page 1252
// texts, as lists of named styles are sorted by it.
#include <gtest/gtest.h>

#include "system/locale/locale.h"

namespace {

int Sign(int v) { return (v > 0) - (v < 0); }

TEST(LocaleCompare, WordOrder) {
    struct Case {
        const char* a;
        const char* b;
        int order;
    } cases[] = {
        {"Dotted", "Dotted 2", -1},
        {"alpha", "Beta", -1},         // letters before their case
        {"abc", "ABC", -1},            // lower case first when all else is equal
        {"Thin", "thin", 1},
        {"coop", "co-op", -1},         // a hyphen counts only at the end
        {"co-op", "cop", -1},
        {"O'Neil", "Oneil", 1},
        {"#1", "1", -1},               // signs before digits
        {"9 Lines", "Awning", -1},     // digits before letters
        {"_under", "apple", -1},
        {"ete", "\xE9t\xE9", -1},      // "ete" before "été" before "etf"
        {"\xE9t\xE9", "etf", -1},
        {"\xC9T\xC9", "\xE9t\xE9", 1},
        {"Solid", "Solid", 0},
        {"", "a", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Sign(sys::CompareLocaleText(c.a, c.b)), c.order) << c.a << " / " << c.b;
        EXPECT_EQ(Sign(sys::CompareLocaleText(c.b, c.a)), -c.order) << c.b << " / " << c.a;
    }
}

}  // namespace
