// The suggestion list of the spelling dialogs follows the text typed into
// the Replace with field.
#include "typography/check_word_dialog.h"

#include <gtest/gtest.h>

namespace {

TEST(SpellingDialogs, TheListFollowsTheTypedText) {
    const std::vector<std::string> list{"race", "Receive", "recite", "relieve"};
    struct Case {
        const char* typed;
        std::int32_t row;
        const char* why;
    } cases[] = {
        {"rec", 1, "the first entry that begins with it"},
        {"REC", 1, "in lower case both"},
        {"", 0, "every entry begins with nothing"},
        {"reb", 1, "the entry after shares the longer beginning"},
        {"rad", 0, "the entry before shares the longer beginning"},
        {"recx", 2, "before the first entry that sorts after"},
        {"a", 0, "the first entry sorts after it"},
        {"zz", 3, "none sorts after: the last"},
    };
    for (const Case& c : cases) EXPECT_EQ(SuggestionFollowingText(list, c.typed), c.row) << c.typed << ": " << c.why;
    // An entry is padded with spaces: one that the typed text continues sorts before it.
    EXPECT_EQ(SuggestionFollowingText({"rec", "red"}, "recx"), 0);
    EXPECT_EQ(SuggestionFollowingText({}, "rec"), -1);
}

}  // namespace
