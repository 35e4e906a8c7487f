#include "platform/keyed_table.h"

#include <gtest/gtest.h>

namespace {

TEST(KeyedTable, StoresSortedAndLooksUp) {
    Handle table = CreateKeyedTable(4, 0);
    for (std::uint32_t key : {50u, 10u, 0xFFFFFFF0u, 30u}) {
        std::uint32_t value = key * 2;
        EXPECT_TRUE(StoreKeyedRecord(table, key, &value, true, false));
    }
    EXPECT_EQ(CountKeyedRecords(table), 4);
    bool found = false;
    EXPECT_EQ(FindKeyedRecord(table, 30, &found), 8);  // second record
    EXPECT_TRUE(found);
    EXPECT_EQ(FindKeyedRecord(table, 40, &found), 16);
    EXPECT_FALSE(found);
    EXPECT_EQ(FindKeyedRecord(table, 0xFFFFFFFFu, &found), 32);  // keys compare unsigned
    std::uint32_t value = 0;
    EXPECT_TRUE(LookupKeyedRecord(table, 50, &value));
    EXPECT_EQ(value, 100u);

    std::uint32_t other = 7;
    EXPECT_FALSE(StoreKeyedRecord(table, 50, &other, true, false));  // overwrite not allowed
    EXPECT_TRUE(LookupKeyedRecord(table, 50, &value));
    EXPECT_EQ(value, 100u);
    EXPECT_FALSE(StoreKeyedRecord(table, 60, &other, false, true));  // insert not allowed
    EXPECT_TRUE(StoreKeyedRecord(table, 50, &other, false, true));
    EXPECT_TRUE(LookupKeyedRecord(table, 50, &value));
    EXPECT_EQ(value, 7u);
    EXPECT_TRUE(RemoveKeyedRecord(table, 10));
    EXPECT_FALSE(RemoveKeyedRecord(table, 10));
    EXPECT_FALSE(LookupKeyedRecord(table, 10, nullptr));
    EXPECT_EQ(CountKeyedRecords(table), 3);
    DisposeKeyedTable(table);
}

TEST(KeyedTable, GrowsAndShrinksByTwentyRecords) {
    Handle table = CreateKeyedTable(4, 0);
    const std::int32_t recordSize = 8;
    for (std::uint32_t key = 0; key < 41; ++key) ASSERT_TRUE(StoreKeyedRecord(table, key, &key, true, true));
    EXPECT_EQ(GetHandleSize(table), 12 + 60 * recordSize);
    // 60 slots: removing down to 40 records leaves 20 spare, no shrink.
    RemoveKeyedRecord(table, 40);
    EXPECT_EQ(GetHandleSize(table), 12 + 60 * recordSize);
    RemoveKeyedRecord(table, 39);  // 21 spare
    EXPECT_EQ(GetHandleSize(table), 12 + 40 * recordSize);
    for (std::uint32_t key = 0; key < 39; ++key) {
        std::uint32_t value = 0;
        ASSERT_TRUE(LookupKeyedRecord(table, key, &value));
        EXPECT_EQ(value, key);
    }
    DisposeKeyedTable(table);
}

TEST(KeyedTable, UseCounts) {
    Handle counted = CreateKeyedTable(8, kKeyedTableCounted);
    Handle plain = CreateKeyedTable(8, 0);
    StoreKeyedRecord(counted, 5, nullptr, true, false);
    StoreKeyedRecord(plain, 5, nullptr, true, false);
    std::int32_t count = -1;
    EXPECT_TRUE(RetainKeyedRecord(counted, 5, &count));
    EXPECT_TRUE(RetainKeyedRecord(counted, 5, &count));
    EXPECT_EQ(count, 2);
    EXPECT_TRUE(ReleaseKeyedRecord(counted, 5, &count));
    EXPECT_EQ(count, 1);
    EXPECT_FALSE(RetainKeyedRecord(counted, 6, &count));
    EXPECT_FALSE(RetainKeyedRecord(plain, 5, &count));
    DisposeKeyedTable(counted);
    DisposeKeyedTable(plain);
}

TEST(KeyedTable, DamagedHeaderIsRefused) {
    Handle table = CreateKeyedTable(4, 0);
    DerefHandleAs<KeyedTableHeader>(table)->count = 1000000;
    EXPECT_EQ(CountKeyedRecords(table), 0);
    EXPECT_FALSE(LookupKeyedRecord(table, 1, nullptr));
    EXPECT_FALSE(StoreKeyedRecord(table, 1, nullptr, true, true));
    DisposeKeyedTable(table);
}

}  // namespace
