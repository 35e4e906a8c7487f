#include "colour/swatch_grid.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct MoveCase {
    const char* what;
    std::int32_t pages, perPage, page, entry, first, code, lastEntry;
    std::int32_t wantPage, wantEntry, wantFirst;
};

TEST(SwatchGridKeys, NavigationMovesTheSelectionAndTheFirstPage) {
    const MoveCase cases[] = {
        {"Home", 8, 7, 5, 3, 4, kGridKeyHome, 6, 0, 0, 0},
        {"End", 8, 7, 1, 1, 0, kGridKeyEnd, 5, 7, 5, 5},
        {"End under three pages keeps the first page 0", 2, 7, 0, 0, 0, kGridKeyEnd, 4, 1, 4, 0},
        {"Page Down under three pages keeps the first page 0", 2, 7, 0, 2, 0, kGridKeyPageDown, 6, 1, 6, 0},
        {"Page Down", 8, 7, 1, 2, 0, kGridKeyPageDown, 6, 4, 2, 3},
        {"Page Down stops the first page at n - 3", 8, 7, 4, 2, 4, kGridKeyPageDown, 6, 7, 2, 5},
        {"Page Down on the last three pages: the last entry", 8, 7, 6, 0, 5, kGridKeyPageDown, 5, 7, 5, 5},
        {"Page Up below page 3", 8, 7, 2, 4, 1, kGridKeyPageUp, 6, 0, 0, 0},
        {"Page Up", 8, 7, 6, 4, 5, kGridKeyPageUp, 6, 3, 4, 2},
        {"Left from the first visible page", 8, 7, 3, 1, 3, kGridKeyLeft, 6, 2, 1, 2},
        {"Left on page 0", 8, 7, 0, 1, 0, kGridKeyLeft, 6, 0, 1, 0},
        {"Right from the third visible page", 8, 7, 2, 1, 0, kGridKeyRight, 6, 3, 1, 1},
        {"Right on the last page", 8, 7, 7, 1, 5, kGridKeyRight, 6, 7, 1, 5},
        {"Up from entry 0 to the previous page", 8, 7, 3, 0, 3, kGridKeyUp, 6, 2, 6, 2},
        {"Up at the very first entry", 8, 7, 0, 0, 0, kGridKeyUp, 6, 0, 0, 0},
        {"Down from the last entry to the next page", 8, 7, 2, 6, 0, kGridKeyDown, 6, 3, 0, 1},
        {"Down at the end", 8, 7, 7, 6, 5, kGridKeyDown, 6, 7, 6, 5},
        {"an arrow without a selection selects the first visible page's first entry", 8, 7, -1, -1, 2, kGridKeyDown, 6, 2, 0, 2},
        {"Page Down without a selection: three pages on from the first visible, still in view", 8, 7, -1, -1, 0, kGridKeyPageDown, 6, 3, 0, 3},
        {"Page Down without a selection on the last three pages", 8, 7, -1, -1, 5, kGridKeyPageDown, 6, 7, 6, 5},
    };
    for (const MoveCase& c : cases) {
        GridSelection s{0, c.pages, c.perPage, c.page, c.entry, c.first};
        EXPECT_TRUE(MoveGridSelection(&s, c.code, c.lastEntry)) << c.what;
        EXPECT_EQ(s.page, c.wantPage) << c.what;
        EXPECT_EQ(s.entry, c.wantEntry) << c.what;
        EXPECT_EQ(s.first, c.wantFirst) << c.what;
    }
    GridSelection s{0, 8, 7, 1, 1, 0};
    EXPECT_FALSE(MoveGridSelection(&s, '5', 6)) << "a character is type-ahead";
    GridSelection empty{0, 0, 0, -1, -1, 0};
    EXPECT_FALSE(MoveGridSelection(&empty, kGridKeyEnd, 0)) << "a grid without a library has nowhere to go";
}

TEST(SwatchGridKeys, TypeAheadCollectsWithinTwoSecondsAndBackspaceRemoves) {
    char text[256] = {};
    std::uint32_t last = 0;
    GridTypeAhead(text, &last, '1', 1000);
    GridTypeAhead(text, &last, '8', 1030);
    GridTypeAhead(text, &last, '5', 1030 + 120);
    EXPECT_STREQ(text, "185") << "120 ticks is still within 2 seconds";
    GridTypeAhead(text, &last, kGridKeyBackspace, 1200);
    EXPECT_STREQ(text, "18");
    GridTypeAhead(text, &last, '5', 1200 + 180);
    EXPECT_STREQ(text, "5") << "after 3 seconds the text starts again";
    GridTypeAhead(text, &last, kGridKeyBackspace, 1400);
    GridTypeAhead(text, &last, kGridKeyBackspace, 1400);
    EXPECT_STREQ(text, "");
    for (int i = 0; i < 300; ++i) GridTypeAhead(text, &last, 'a', 1500);
    EXPECT_EQ(std::strlen(text), 255u) << "at most 255 characters";
}

TEST(SwatchGridKeys, NavigationKeysNeverBecomeTypeAhead) {
    SwatchGridState state{};
    state.selection = GridSelection{0, 0, 0, -1, -1, 0};  // no library yet
    for (std::int32_t key : {kGridKeyPageDown, kGridKeyEnd, kGridKeyDown, kGridKeyHome})
        EXPECT_FALSE(SwatchGridKey(&state, key, -1, 0)) << key;
    EXPECT_STREQ(state.typed, "") << "a key with nowhere to go types nothing";
}

}  // namespace
