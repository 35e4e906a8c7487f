// The names and entries the Edit List dialog makes for a definition.
#include "typography/lists_dialog.h"
#include "typography/lists_palette.h"

#include "typography_fixture.h"

namespace {

using ListNames = TypographyTest;

TEST_F(ListNames, NewAndDuplicateNamesAreNumberedUntilFreeWithoutRegardToCase) {
    const std::string longName(62, 'x');
    struct {
        std::int16_t mode;
        const char* base;
        std::vector<std::string> names;
        std::string expected;
    } cases[] = {
        {kEditListNew, "", {}, "New List"},
        {kEditListNew, "", {"new list"}, "New List 2"},
        {kEditListNew, "", {"New List", "NEW LIST 2"}, "New List 3"},
        {kEditListDuplicate, "Contents", {"Contents"}, "Copy of Contents"},
        {kEditListDuplicate, "Contents", {"Contents", "copy of contents"}, "Copy (2) of Contents"},
        {kEditListDuplicate, longName.c_str(), {}, ("Copy of " + longName).substr(0, 63)},
    };
    for (const auto& c : cases) EXPECT_EQ(UniqueListName(c.mode, c.base, c.names), c.expected) << c.expected;
}

TEST_F(ListNames, TypedNamesLoseOuterSpacesAndNonBreakingSpacesAndStopAt63) {
    struct {
        std::string typed, expected;
    } cases[] = {
        {"  Contents  ", "Contents"},
        {"\xA0" "Figures\xA0 ", "Figures"},
        {"Two  words", "Two  words"},
        {"   ", ""},
        {std::string(70, 'n'), std::string(63, 'n')},
    };
    for (const auto& c : cases) EXPECT_EQ(StripListName(c.typed), c.expected) << c.typed;
}

TEST_F(ListNames, TheEntriesFollowTheRowsAndTheRestAreEndMarked) {
    ListDefinition definition{};
    StoreStyleEntries({{3, 1, 2, 4}, {2, 0, 0, 1}}, &definition);
    EXPECT_EQ(definition.entries[0].style, 3);
    EXPECT_EQ(definition.entries[0].level, 1);
    EXPECT_EQ(definition.entries[0].numbering, 2);
    EXPECT_EQ(definition.entries[0].formatAs, 4);
    EXPECT_EQ(definition.entries[1].style, 2);
    for (std::int32_t i = 2; i < kListEntryCount; i++) {
        EXPECT_EQ(definition.entries[i].style, -1);
        EXPECT_EQ(definition.entries[i].formatAs, -1);
    }
}

// The palette's entries list takes whole rows of the room below its top.
TEST(ListsPaletteSize, TheEntriesListSnapsToWholeRows) {
    struct {
        std::int32_t available, rowHeight, expected;
    } cases[] = {{100, 16, 100}, {99, 16, 84}, {10, 16, 20}, {300, 0, 300}};
    for (const auto& c : cases) EXPECT_EQ(SnapEntriesHeight(c.available, c.rowHeight), c.expected) << c.available;
}

}  // namespace
