// The type style check boxes of the Character Attributes dialog: how a
// click changes them, with the pairs that exclude each other.
#include "typography/character_dialog.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// States as text, Plain first: '-' off, 'x' on, '?' mixed.
std::string Shown(const std::uint8_t s[kTypeStyleCount]) {
    std::string text;
    for (std::int32_t i = 0; i < kTypeStyleCount; i++) text += s[i] == 0 ? '-' : s[i] == 1 ? 'x' : '?';
    return text;
}
void Load(const char* text, std::uint8_t s[kTypeStyleCount]) {
    for (std::int32_t i = 0; i < kTypeStyleCount; i++) s[i] = text[i] == '-' ? 0 : text[i] == 'x' ? 1 : 2;
}

constexpr std::int32_t kPlain = 0, kBold = 1, kUnderline = 3, kWordUnderline = 4, kSuperscript = 10;

TEST(TypeStyleBoxes, ClicksFollowTheStatesFoundAndThePairs) {
    struct {
        const char* found;
        const char* before;
        std::int32_t clicked;
        const char* after;
    } cases[] = {
        // Bold mixed in the selection cycles on, off, mixed.
        {"??-----------", "??-----------", kBold, "-x-----------"},
        {"??-----------", "-x-----------", kBold, "x------------"},
        {"??-----------", "x------------", kBold, "??-----------"},
        // A style that was not mixed goes on and off.
        {"x------------", "x------------", kBold, "-x-----------"},
        {"x------------", "-x-----------", kBold, "x------------"},
        // Superscript on turns Subscript off; Word Underline turns Underline off.
        {"-----------x-", "-----------x-", kSuperscript, "----------x--"},
        {"---x---------", "---x---------", kWordUnderline, "----x--------"},
        {"----x--------", "----x--------", kUnderline, "---x---------"},
        // On, the partner goes off even when it was mixed; mixed, only an
        // on partner goes off.
        {"?---------??-", "?---------??-", kSuperscript, "----------x--"},
        {"?---------?--", "-----------x-", kSuperscript, "?---------?--"},
        // Plain turns every other style off.
        {"-xx----------", "-xx----------", kPlain, "x------------"},
        // Plain found mixed with styles on: Plain mixed, the styles off.
        {"??-----------", "-x-----------", kPlain, "?------------"},
    };
    for (const auto& c : cases) {
        std::uint8_t found[kTypeStyleCount], states[kTypeStyleCount];
        Load(c.found, found);
        Load(c.before, states);
        ClickTypeStyle(states, found, c.clicked);
        EXPECT_EQ(Shown(states), c.after) << c.before << " click " << c.clicked;
    }
}

TEST(TypeStyleBoxes, WordsAndLimits) {
    std::uint8_t states[kTypeStyleCount];
    TypeStyleStates(0x0001 | 0x0020, states);
    EXPECT_EQ(Shown(states), "-x--------x--");
    EXPECT_EQ(TypeStyleWord(states), 0x0021);
    TypeStyleStates(0, states);
    EXPECT_EQ(Shown(states), "x------------");
    states[kBold] = 2;
    EXPECT_EQ(TypeStyleWord(states), 0xFFFF);
    // 12-point text: at most 36 points either way.
    EXPECT_EQ(LargestBaselineShift(12 << 16), 36 << 16);
}

}  // namespace
