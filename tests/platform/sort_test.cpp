#include "platform/sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

int CompareInts(const void* a, const void* b) {
    int x, y;
    std::memcpy(&x, a, 4);
    std::memcpy(&y, b, 4);
    return (x > y) - (x < y);
}

struct Triple {
    std::uint8_t key, tag, pad;
};
int CompareTriples(const void* a, const void* b) {
    return static_cast<const Triple*>(a)->key - static_cast<const Triple*>(b)->key;
}

TEST(Sort, SortsEveryLengthAroundTheShortRangeLimit) {
    std::uint32_t seed = 7;
    for (int count : {0, 1, 2, 3, 7, 8, 9, 10, 50, 1000}) {
        for (int pattern = 0; pattern < 4; ++pattern) {
            std::vector<int> values(count);
            for (int i = 0; i < count; ++i) {
                seed = seed * 1103515245 + 12345;
                values[i] = pattern == 0   ? static_cast<int>(seed >> 16) % 50
                            : pattern == 1 ? i
                            : pattern == 2 ? count - i
                                           : 5;  // all equal
            }
            std::vector<int> expected = values;
            std::sort(expected.begin(), expected.end());
            SortElements(values.data(), count, 4, nullptr, CompareInts);
            EXPECT_EQ(values, expected) << count << " " << pattern;
        }
    }
}

TEST(Sort, OddSizesNeedATemporaryBuffer) {
    Triple items[4] = {{3, 0, 0}, {1, 1, 0}, {2, 2, 0}, {1, 3, 0}};
    SortElements(items, 4, 3, nullptr, CompareTriples);
    EXPECT_EQ(items[0].key, 3);  // untouched
    Triple temporary;
    SortElements(items, 4, 3, &temporary, CompareTriples);
    EXPECT_EQ(items[0].key, 1);
    EXPECT_EQ(items[0].tag, 1);  // short ranges keep equal elements in order
    EXPECT_EQ(items[1].tag, 3);
    EXPECT_EQ(items[3].key, 3);
}

TEST(Sort, BinarySearchFindsOrGivesTheInsertionIndex) {
    int values[] = {10, 20, 30, 40};
    std::int32_t index = -1;
    int key = 30;
    EXPECT_EQ(BinarySearchElements(&key, values, 4, 4, CompareInts, &index), &values[2]);
    EXPECT_EQ(index, 2);
    struct Case {
        int key, index;
    } misses[] = {{5, 0}, {15, 1}, {35, 3}, {45, 4}};
    for (auto c : misses) {
        EXPECT_EQ(BinarySearchElements(&c.key, values, 4, 4, CompareInts, &index), nullptr);
        EXPECT_EQ(index, c.index) << c.key;
    }
    EXPECT_EQ(BinarySearchElements(&key, values, 0, 4, CompareInts, &index), nullptr);
    EXPECT_EQ(index, 0);
    index = 99;
    EXPECT_EQ(BinarySearchElements(&key, values, -1, 4, CompareInts, &index), nullptr);
    EXPECT_EQ(index, 99);
}

}  // namespace
