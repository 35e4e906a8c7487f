#include "platform/record_pool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr FourCharCode kTag = MakeFourCharCode("CLST");

struct PoolTest : ::testing::Test {
    void SetUp() override { pool = PoolCreate(kTag); }
    void TearDown() override { PoolDispose(pool); }
    std::uint8_t* Data(std::int32_t offset) { return DerefHandleAs<std::uint8_t>(pool) + offset; }
    PoolHeader& Header() { return *DerefHandleAs<PoolHeader>(pool); }
    std::uint32_t& SlotOf(std::uint16_t id) { return reinterpret_cast<std::uint32_t*>(Data(36))[id - 1]; }
    Handle pool = kNoHandle;
};

TEST_F(PoolTest, NewPoolLayout) {
    ASSERT_NE(pool, kNoHandle);
    EXPECT_EQ(GetHandleSize(pool), 4644);
    EXPECT_EQ(Header().ownerTag, kTag);
    EXPECT_EQ(Header().capacity, 128);
    EXPECT_EQ(Header().usedSize, 548u);
    EXPECT_EQ(PoolFirstRecordId(pool), 0);
}

TEST_F(PoolTest, RecordsArePaddedAndIdsReused) {
    std::int32_t offset = 0;
    std::uint16_t id = PoolAddTypedRecord(pool, 5, 7, &offset);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(offset, 548 + 4);
    std::memcpy(Data(offset), "abcde", 5);
    EXPECT_EQ(PoolGetRecordSize(pool, 1, &offset), 5);
    EXPECT_EQ(Header().usedSize, 548u + 12);  // 4 header + 8 data
    EXPECT_EQ(PoolGetRecordType(pool, 1), 7);
    EXPECT_EQ(PoolGetTypedRecordOffset(pool, 1, 8), 0);
    EXPECT_EQ(PoolGetTypedRecordOffset(pool, 1, 7), offset);

    std::int32_t second = 0;
    EXPECT_EQ(PoolAddRecord(pool, 3, &second), 2);
    PoolDeleteRecord(pool, 1);
    EXPECT_EQ(PoolGetRecordOffset(pool, 1), 0);
    EXPECT_EQ(PoolGetRecordSize(pool, 1, &offset), -1);
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(PoolGetRecordType(pool, 1), -1);
    EXPECT_EQ(PoolFirstRecordId(pool), 2);
    std::int32_t again = 0;
    EXPECT_EQ(PoolAddTypedRecord(pool, 5, 9, &again), 1);  // same id, same place
    EXPECT_EQ(again, 548 + 4);
    EXPECT_EQ(PoolGetRecordType(pool, 1), 9);
    EXPECT_EQ(PoolGetRecordSize(pool, 2, &second), 3);
    EXPECT_EQ(PoolNextRecordId(pool, 1), 2);
    EXPECT_EQ(PoolNextRecordId(pool, 2), 0);
    for (std::uint16_t bad : {0, 3, 500})
        EXPECT_EQ(PoolGetRecordOffset(pool, bad), 0) << bad;
    EXPECT_EQ(PoolGetRecordType(pool, 0), 0);
}

TEST_F(PoolTest, ResizingMovesLaterRecordsOnly) {
    std::int32_t offsets[3];
    for (int i = 0; i < 3; ++i) {
        PoolAddRecord(pool, 4, &offsets[i]);
        std::memset(Data(offsets[i]), 'a' + i, 4);
    }
    std::int32_t grown = PoolResizeRecord(pool, 2, 100);
    EXPECT_EQ(grown, offsets[1]);
    EXPECT_EQ(PoolGetRecordSize(pool, 2, nullptr), 100);
    for (int i = 4; i < 100; ++i) ASSERT_EQ(*Data(grown + i), 0) << i;  // new bytes are zero
    std::int32_t third = PoolGetRecordOffset(pool, 3);
    EXPECT_EQ(third, offsets[2] + 96);
    EXPECT_EQ(*Data(third), 'c');
    EXPECT_EQ(*Data(PoolGetRecordOffset(pool, 1)), 'a');
    PoolResizeRecord(pool, 2, 1);
    EXPECT_EQ(PoolGetRecordOffset(pool, 3), offsets[2]);
    EXPECT_EQ(PoolGetRecordSize(pool, 2, nullptr), 1);
    EXPECT_EQ(*Data(offsets[1]), 'b');
}

TEST_F(PoolTest, The129thRecordInsertsSlots) {
    std::vector<std::int32_t> offsets;
    for (int i = 1; i <= 128; ++i) {
        std::int32_t offset;
        ASSERT_EQ(PoolAddRecord(pool, 4, &offset), i);
        std::memcpy(Data(offset), &i, 4);
        offsets.push_back(offset);
    }
    std::int32_t offset;
    ASSERT_EQ(PoolAddRecord(pool, 4, &offset), 129);
    EXPECT_EQ(Header().capacity, 256);
    for (int i = 1; i <= 128; ++i) {
        std::int32_t now = PoolGetRecordOffset(pool, static_cast<std::uint16_t>(i));
        EXPECT_EQ(now, offsets[i - 1] + 512);
        int value;
        std::memcpy(&value, Data(now), 4);
        EXPECT_EQ(value, i);
    }
}

TEST_F(PoolTest, StringsAreStoredWithoutTerminator) {
    std::uint16_t id = PoolAddString(pool, "Blue Sky 1");
    EXPECT_EQ(PoolGetRecordType(pool, id), kPoolStringType);
    EXPECT_EQ(PoolGetRecordSize(pool, id, nullptr), 10);
    char buffer[4];
    EXPECT_EQ(PoolGetString(pool, id, 0, sizeof buffer, buffer), 10);
    EXPECT_STREQ(buffer, "Blu");
    EXPECT_EQ(PoolStoreString(pool, id, "Red"), id);
    char full[32];
    EXPECT_EQ(PoolGetString(pool, id, 0, sizeof full, full), 3);
    EXPECT_STREQ(full, "Red");
    EXPECT_EQ(PoolGetString(pool, 99, 0, sizeof full, full), -1);
    EXPECT_STREQ(full, "");
    std::uint16_t other = PoolAddString(pool, "RED");
    EXPECT_EQ(PoolCompareStringNoCase(pool, id, "rEd"), 0);
    EXPECT_EQ(PoolCompareRecordsNoCase(pool, id, other), 0);
    EXPECT_NE(PoolCompareString(pool, id, "RED", 0), 0);
    EXPECT_LT(PoolCompareString(pool, id, "Rex", 0), 0);
}

TEST_F(PoolTest, CompactAndLock) {
    PoolAddRecord(pool, 8, nullptr);
    PoolCompact(pool);
    EXPECT_EQ(Header().capacity, 1);
    EXPECT_EQ(GetHandleSize(pool), static_cast<std::int32_t>(Header().usedSize));
    EXPECT_EQ(Header().usedSize, 36u + 4 + 12);
    std::int32_t offset;
    EXPECT_EQ(PoolAddRecord(pool, 2, &offset), 2);
    EXPECT_EQ(PoolGetRecordSize(pool, 1, nullptr), 8);
    EXPECT_EQ(PoolLock(pool), 1);
    EXPECT_EQ(PoolLock(pool), 2);
    EXPECT_TRUE(IsHandleLocked(pool));
    EXPECT_EQ(PoolUnlock(pool), 1);
    EXPECT_TRUE(IsHandleLocked(pool));
    EXPECT_EQ(PoolUnlock(pool), 0);
    EXPECT_FALSE(IsHandleLocked(pool));
    EXPECT_EQ(PoolLock(kNoHandle), 65535);
}

TEST_F(PoolTest, FailedGrowthLeavesThePoolAsItWas) {
    for (int i = 0; i < 3; ++i) PoolAddString(pool, "x");
    std::vector<std::uint8_t> before(DerefHandleAs<std::uint8_t>(pool),
                                     DerefHandleAs<std::uint8_t>(pool) + GetHandleSize(pool));
    FailAllocationsAfter(0);
    EXPECT_EQ(PoolAddRecord(pool, 10000, nullptr), 0);
    EXPECT_EQ(PoolResizeRecord(pool, 2, 10000), 0);
    StopFailingAllocations();
    ASSERT_EQ(GetHandleSize(pool), static_cast<std::int32_t>(before.size()));
    EXPECT_EQ(std::memcmp(DerefHandle(pool), before.data(), before.size()), 0);
}

std::uint32_t Swap32(std::uint32_t v) { return __builtin_bswap32(v); }
std::uint16_t Swap16(std::uint16_t v) { return __builtin_bswap16(v); }

int gConverted = 0;
std::int32_t CountingConverter(const PoolRecordConversion& record) {
    EXPECT_EQ(record.version, 1);
    EXPECT_NE(record.type, kPoolStringType);
    ++gConverted;
    return 0;
}

TEST_F(PoolTest, AfterReadConvertsTheOtherByteOrder) {
    std::int32_t offset;
    PoolAddTypedRecord(pool, 4, 3, &offset);
    PoolAddString(pool, "ab");
    PoolAddTypedRecord(pool, 2, 5, nullptr);
    PoolDeleteRecord(pool, 3);
    std::vector<std::uint8_t> native(DerefHandleAs<std::uint8_t>(pool),
                                     DerefHandleAs<std::uint8_t>(pool) + GetHandleSize(pool));
    // Build the big-endian form of the same block by hand.
    PoolHeader& h = Header();
    for (std::uint16_t id = 1; id <= h.highestId; ++id) {
        std::uint32_t slot = SlotOf(id);
        std::uint8_t* record = Data(static_cast<std::int32_t>(slot & kPoolSlotOffsetMask));
        std::uint16_t first, type;
        std::memcpy(&first, record, 2);
        std::memcpy(&type, record + 2, 2);
        first = Swap16(first);
        std::memcpy(record, &first, 2);
        if (!(slot & kPoolSlotFreeBit)) {
            type = Swap16(type);
            std::memcpy(record + 2, &type, 2);
        }
        SlotOf(id) = Swap32(slot);
    }
    h.allocatedSize = Swap32(h.allocatedSize);
    h.usedSize = Swap32(h.usedSize);
    h.highestId = Swap16(h.highestId);
    h.capacity = Swap16(h.capacity);
    h.firstFreeId = Swap16(h.firstFreeId);
    h.conversionFlags = kPoolOtherByteOrder;

    EXPECT_EQ(PoolAfterRead(pool, kTag, nullptr, nullptr), 0);  // a converter is needed
    gConverted = 0;
    EXPECT_EQ(PoolAfterRead(pool, kTag, CountingConverter, nullptr), 1);
    EXPECT_EQ(gConverted, 1);  // the live record that is not a string
    EXPECT_EQ(std::memcmp(DerefHandle(pool), native.data(), native.size()), 0);
}

TEST_F(PoolTest, AfterReadChecksTagsAndRepairsTheFreeList) {
    PoolAddRecord(pool, 4, nullptr);
    PoolAddRecord(pool, 4, nullptr);
    PoolAddRecord(pool, 4, nullptr);
    PoolDeleteRecord(pool, 1);
    PoolDeleteRecord(pool, 3);
    EXPECT_EQ(PoolAfterRead(pool, MakeFourCharCode("XXXX"), nullptr, nullptr), 0);
    EXPECT_EQ(PoolAfterRead(pool, ReverseFourCharCode(kTag), nullptr, nullptr), 1);
    EXPECT_EQ(PoolAfterRead(pool, 0, nullptr, nullptr), 1);
    EXPECT_EQ(Header().firstFreeId, 3);
    Header().firstFreeId = 2;  // an id in use
    EXPECT_EQ(PoolAfterRead(pool, kTag, nullptr, nullptr), 1);
    EXPECT_EQ(Header().firstFreeId, 3);
    EXPECT_EQ(PoolAddRecord(pool, 4, nullptr), 3);
    EXPECT_EQ(PoolAddRecord(pool, 4, nullptr), 1);
    EXPECT_EQ(PoolAddRecord(pool, 4, nullptr), 4);
}

TEST_F(PoolTest, AfterReadRefusesDamagedBlocks) {
    PoolAddRecord(pool, 4, nullptr);
    PoolAddRecord(pool, 4, nullptr);
    std::vector<std::uint8_t> good(DerefHandleAs<std::uint8_t>(pool),
                                   DerefHandleAs<std::uint8_t>(pool) + GetHandleSize(pool));
    struct Damage {
        const char* what;
        void (*apply)(PoolTest&);
    } damages[] = {
        {"used size beyond the block", [](PoolTest& t) { t.Header().usedSize = 1u << 30; }},
        {"capacity beyond the used size", [](PoolTest& t) { t.Header().capacity = 60000; }},
        {"highest id above the capacity", [](PoolTest& t) { t.Header().highestId = 129; }},
        {"record offset beyond the data", [](PoolTest& t) { t.SlotOf(2) = 0x00FFFFFF; }},
        {"records out of order", [](PoolTest& t) { std::swap(t.SlotOf(1), t.SlotOf(2)); }},
        {"slot above the highest id", [](PoolTest& t) { t.SlotOf(5) = 600; }},
        {"bad record header", [](PoolTest& t) { *t.Data(548) = 9; }},
        {"swapped sizes out of range", [](PoolTest& t) { t.Header().conversionFlags = kPoolOtherByteOrder; }},
    };
    for (const auto& damage : damages) {
        std::memcpy(DerefHandle(pool), good.data(), good.size());
        damage.apply(*this);
        EXPECT_EQ(PoolAfterRead(pool, kTag, CountingConverter, nullptr), 0) << damage.what;
    }
    Handle tiny = AllocateHandleClear(10);
    EXPECT_EQ(PoolAfterRead(tiny, 0, nullptr, nullptr), 0);
    FreeHandle(tiny);
    EXPECT_EQ(PoolAfterRead(kNoHandle, 0, nullptr, nullptr), 0);
}

// A pool written in one go holds the bytes of the same records added one by
// one and compacted: sizes of every padding, string records, an empty
// string, and enough records for the slots to grow twice (their growth
// moves the records, the compaction moves them back). The builder is used
// again after each pool, its room first filled with other bytes, which must
// not show through a record's padding.
TEST_F(PoolTest, APoolBuiltInOneGoHoldsTheBytesOfOneBuiltRecordByRecord) {
    PoolBuilder builder;
    for (const int count : {1, 5, 128, 129, 300}) {
        for (int i = 0; i < 400; ++i) std::memset(builder.Data(builder.Add(20)), 0xFF, 20);
        builder.Clear();
        Handle grown = PoolCreate(kTag);
        for (int i = 0; i < count; ++i) {
            const std::int32_t size = (i * 7) % 23;
            const std::uint16_t type = static_cast<std::uint16_t>(i % 3);
            if (i % 4 == 3) {
                const std::string text(static_cast<std::size_t>(size), static_cast<char>('a' + i % 26));
                const std::uint16_t a = PoolAddString(grown, text.c_str());
                const std::uint16_t b = text.empty() ? builder.Add(0, kPoolStringType) : builder.AddString(text.c_str());
                ASSERT_EQ(a, b);
                continue;
            }
            std::int32_t offset = 0;
            const std::uint16_t a = PoolAddTypedRecord(grown, size, type, &offset);
            for (std::int32_t k = 0; k < size; ++k) DerefHandleAs<std::uint8_t>(grown)[offset + k] = std::uint8_t(i + k);
            const std::uint16_t b = builder.Add(size, type);
            ASSERT_EQ(a, b);
            for (std::int32_t k = 0; k < size; ++k) builder.Data(b)[k] = std::uint8_t(i + k);
        }
        EXPECT_EQ(builder.AddString(""), 0);
        PoolCompact(grown);
        const Handle built = builder.Finish(kTag);
        ASSERT_NE(built, kNoHandle);
        ASSERT_EQ(GetHandleSize(built), GetHandleSize(grown)) << count;
        EXPECT_EQ(std::memcmp(DerefHandle(built), DerefHandle(grown), static_cast<std::size_t>(GetHandleSize(grown))), 0)
            << count;
        PoolDispose(built);
        PoolDispose(grown);
    }
}

// Past the most ids a pool reaches, the builder fails as adding would.
TEST_F(PoolTest, APoolBuilderStopsWhereAPoolRunsOutOfIds) {
    PoolBuilder builder;
    std::uint16_t last = 0;
    for (int i = 0; i < 70000 && !builder.Failed(); ++i) {
        const std::uint16_t id = builder.Add(0);
        if (id) last = id;
    }
    EXPECT_TRUE(builder.Failed());
    EXPECT_EQ(builder.Finish(kTag), kNoHandle);
    Handle grown = PoolCreate(kTag);
    std::uint16_t most = 0;
    for (int i = 0; i < 70000; ++i) {
        std::int32_t offset = 0;
        const std::uint16_t id = PoolAddRecord(grown, 0, &offset);
        if (!id) break;
        most = id;
    }
    EXPECT_EQ(last, most);
    PoolDispose(grown);
}

}  // namespace
