#include <cstring>
#include <vector>

#include "colour/colour_list.h"
#include "colour_fixture.h"
#include "platform/record_pool.h"

namespace {

using ColourListTest = ColourTest;

std::vector<std::string> NamesInOrder(Handle list, std::uint32_t filter = 0) {
    std::vector<std::string> names;
    for (ColorId id = GetFirstColorId(list, filter); !(id & kColorIdEndBit); id = GetNextColorId(list, filter, id)) {
        char buffer[256];
        GetColorName(list, id, 0, sizeof buffer, buffer);
        names.push_back(buffer);
    }
    return names;
}

TEST_F(ColourListTest, TheDefaultListHoldsTheNineColoursInItsStoredLayout) {
    ASSERT_EQ(GetHandleSize(list), 1748);
    const PoolHeader pool = *DerefHandleAs<PoolHeader>(list);
    EXPECT_EQ(pool.ownerTag, kColorListTag);
    EXPECT_EQ(pool.ownerWord2, 400u);
    EXPECT_EQ(pool.highestId, 28);
    EXPECT_EQ(pool.capacity, 28);
    EXPECT_EQ(pool.usedSize, 1748u);
    EXPECT_EQ(NamesInOrder(list), (std::vector<std::string>{"Black", "Blue", "Cyan", "Green", "Magenta", "Red",
                                                             "Registration", "White", "Yellow"}));
    struct Expected {
        ColorId id;
        const char* value;
        std::uint32_t flags;
        std::uint32_t halftoneColour;
    };
    const Expected table[] = {{0, "ZRGB###", 0x104, 1},  {1, "ZCMK!!!#", 0x106, 1}, {2, "ZRGB#!!", 0x100, 1},
                              {3, "ZRGB!#!", 0x100, 1},  {4, "ZRGB!!#", 0x100, 1},  {5, "ZCMK#!!!", 0x106, 5},
                              {6, "ZCMK!#!!", 0x106, 6}, {7, "ZCMK!!#!", 0x106, 7}, {8, "ZRGB!!!", 0x10A, 1}};
    for (const Expected& e : table) {
        SCOPED_TRACE(e.id);
        ColorEntry* entry = nullptr;
        std::uint16_t record = LookupColorEntry(list, e.id, &entry);
        ASSERT_NE(entry, nullptr);
        // Each colour takes its name, its entry and its value string in turn.
        EXPECT_EQ(record, 3 + 3 * e.id);
        EXPECT_EQ(entry->nameId, 2 + 3 * e.id);
        EXPECT_EQ(entry->value1Id, 4 + 3 * e.id);
        EXPECT_EQ(Value(e.id), e.value);
        const std::uint32_t flags = entry->flags, state = entry->stateFlags, kind = entry->kind;
        const std::uint32_t halftone = entry->halftone.colorId, selector = entry->halftone.selector;
        const std::int32_t word2 = entry->halftone.word2;
        EXPECT_EQ(flags, e.flags);
        EXPECT_EQ(state, 0x80u);
        EXPECT_EQ(kind, 1u);
        EXPECT_EQ(halftone, e.halftoneColour);
        EXPECT_EQ(selector, 0u);
        EXPECT_EQ(word2, -1);
    }
}

}  // namespace
