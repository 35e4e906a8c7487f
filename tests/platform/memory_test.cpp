#include "platform/memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

class MemoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        StopFailingAllocations();
        handles_ = CountLiveHandles();
        pointers_ = CountLivePointers();
    }
    void TearDown() override {
        StopFailingAllocations();
        EXPECT_EQ(CountLiveHandles(), handles_) << "handles leaked";
        EXPECT_EQ(CountLivePointers(), pointers_) << "pointer blocks leaked";
    }
    std::int32_t handles_ = 0, pointers_ = 0;
};

TEST_F(MemoryTest, BlockRoundingIsSizePlusEightToMultipleOf128) {
    struct Case {
        std::int32_t size, block;
    } cases[] = {{0, 128}, {1, 128}, {120, 128}, {121, 256}, {248, 256}, {249, 384}, {1000, 1024}};
    for (auto c : cases) EXPECT_EQ(HandleBlockSize(c.size), c.block) << c.size;
}

TEST_F(MemoryTest, LockedHandleGrowsWithinItsBlockAndFailsPastIt) {
    Handle h = AllocateHandle(100);
    ASSERT_NE(h, kNoHandle);
    std::memset(DerefHandle(h), 0x5A, 100);
    LockHandle(h);
    void* address = DerefHandle(h);
    ASSERT_TRUE(ResizeHandle(h, 120));  // 128-byte block holds 120 + 8
    EXPECT_EQ(GetHandleSize(h), 120);
    EXPECT_EQ(DerefHandle(h), address);

    EXPECT_FALSE(ResizeHandle(h, 121));
    EXPECT_EQ(GetMemoryError(), kMemoryFull);
    EXPECT_EQ(GetHandleSize(h), 120);
    EXPECT_EQ(DerefHandle(h), address);
    EXPECT_EQ(static_cast<std::uint8_t*>(address)[99], 0x5A);

    // A smaller block shrinks in place; growing back past the new block then fails.
    ASSERT_TRUE(ResizeHandle(h, 10));
    EXPECT_EQ(DerefHandle(h), address);
    EXPECT_FALSE(ResizeHandle(h, 200));
    EXPECT_EQ(GetMemoryError(), kMemoryFull);
    EXPECT_TRUE(FreeHandle(h));
}

TEST_F(MemoryTest, UnlockedHandleGrowsKeepingDataAndShrinksInPlace) {
    Handle h = AllocateHandle(16);
    for (int i = 0; i < 16; ++i) DerefHandleAs<std::uint8_t>(h)[i] = static_cast<std::uint8_t>(i);
    ASSERT_TRUE(ResizeHandle(h, 100000));
    EXPECT_EQ(GetHandleSize(h), 100000);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(DerefHandleAs<std::uint8_t>(h)[i], i);
    void* address = DerefHandle(h);
    ASSERT_TRUE(ResizeHandle(h, 5));
    EXPECT_EQ(DerefHandle(h), address);
    EXPECT_EQ(GetHandleSize(h), 5);
    EXPECT_TRUE(FreeHandle(h));
}

TEST_F(MemoryTest, EmptyHandlesReportNilHandle) {
    Handle h = AllocateEmptyHandle();
    ASSERT_NE(h, kNoHandle);
    EXPECT_EQ(GetMemoryError(), kMemoryOk);
    EXPECT_EQ(GetHandleSize(h), 0);
    EXPECT_EQ(GetMemoryError(), kNilHandle);
    EXPECT_EQ(GetHandleState(h), 0);
    EXPECT_EQ(GetMemoryError(), kNilHandle);
    EXPECT_FALSE(ResizeHandle(h, 10));
    EXPECT_EQ(GetMemoryError(), kNilHandle);
    ReallocateHandleData(h, 10);
    EXPECT_EQ(GetMemoryError(), kMemoryOk);
    EXPECT_EQ(GetHandleSize(h), 10);
    EXPECT_TRUE(FreeHandle(h));
}

TEST_F(MemoryTest, EmptyingALockedHandleIsRefusedButFreeingUnlocksIt) {
    Handle h = AllocateHandleClear(40);
    LockHandle(h);
    LockHandle(h);
    EmptyHandleData(h);
    EXPECT_EQ(GetMemoryError(), kHandleLocked);
    EXPECT_EQ(GetHandleSize(h), 40);
    UnlockHandle(h);  // not counted: one unlock clears it
    EXPECT_FALSE(IsHandleLocked(h));
    LockHandle(h);
    EXPECT_TRUE(FreeHandle(h));
    EXPECT_EQ(GetMemoryError(), kMemoryOk);
    // The freed id is dead even if its slot is reused.
    Handle other = AllocateHandle(8);
    EXPECT_EQ(DerefHandle(h), nullptr);
    EXPECT_EQ(GetHandleSize(h), 0);
    EXPECT_EQ(GetMemoryError(), kNilHandle);
    EXPECT_FALSE(FreeHandle(h));
    EXPECT_TRUE(FreeHandle(other));
}

TEST_F(MemoryTest, StateByteIsStoredSignExtended) {
    Handle h = AllocateHandle(4);
    EXPECT_EQ(SetHandleState(h, 0xA0), -96);
    EXPECT_EQ(GetHandleState(h), 0xA0);
    EXPECT_TRUE(IsHandleLocked(h));
    MakeHandlePurgeable(h);
    EXPECT_EQ(GetHandleState(h), 0xE0);
    MakeHandleUnpurgeable(h);
    UnlockHandle(h);
    EXPECT_EQ(GetHandleState(h), kHandleResourceBit);
    ReallocateHandleData(h, 8);  // a new block resets the state
    EXPECT_EQ(GetHandleState(h), 0);
    EXPECT_TRUE(FreeHandle(h));
}

TEST_F(MemoryTest, CloneLeavesTheOriginalAllocatedAndUnchanged) {
    Handle original = AllocateHandle(3);
    std::memcpy(DerefHandle(original), "abc", 3);
    Handle variable = original;
    ASSERT_EQ(CloneHandleInPlace(&variable), kMemoryOk);
    EXPECT_NE(variable, original);
    EXPECT_EQ(GetHandleSize(variable), 3);
    EXPECT_EQ(std::memcmp(DerefHandle(variable), "abc", 3), 0);
    std::memcpy(DerefHandle(variable), "xyz", 3);
    EXPECT_EQ(std::memcmp(DerefHandle(original), "abc", 3), 0);
    Handle empty = AllocateEmptyHandle();
    Handle emptyVariable = empty;
    EXPECT_EQ(CloneHandleInPlace(&emptyVariable), kNilHandle);
    EXPECT_EQ(emptyVariable, empty);
    EXPECT_EQ(CloneHandleInPlace(nullptr), kNilHandle);
    EXPECT_TRUE(DisposeHandleAndClear(&variable));
    EXPECT_EQ(variable, kNoHandle);
    EXPECT_FALSE(DisposeHandleAndClear(&variable));
    FreeHandle(original);
    FreeHandle(empty);
}

TEST_F(MemoryTest, CopiesIntoNewAndExistingHandles) {
    Handle h = kNoHandle;
    EXPECT_EQ(CopyBytesToNewHandle("hello", nullptr, 5), kNilHandle);
    ASSERT_EQ(CopyBytesToNewHandle("hello", &h, 5), kMemoryOk);
    Handle destination = AllocateHandle(1);
    Handle emptyDestination = AllocateEmptyHandle();
    EXPECT_EQ(CopyHandleData(h, destination), kMemoryOk);
    EXPECT_EQ(CopyHandleData(h, emptyDestination), kMemoryOk);
    for (Handle d : {destination, emptyDestination}) {
        EXPECT_EQ(GetHandleSize(d), 5);
        EXPECT_EQ(std::memcmp(DerefHandle(d), "hello", 5), 0);
    }
    // A locked destination that would need a larger block is left alone.
    Handle big = AllocateHandleClear(1000);
    LockHandle(destination);
    EXPECT_EQ(CopyHandleData(big, destination), kMemoryFull);
    EXPECT_EQ(GetHandleSize(destination), 5);
    for (Handle x : {h, destination, emptyDestination, big}) FreeHandle(x);
}

TEST_F(MemoryTest, PointerBlocksShrinkInPlaceAndRefuseToGrow) {
    void* p = AllocatePointerClear(10);
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(static_cast<std::uint8_t*>(p)[i], 0);
    EXPECT_EQ(GetPointerSize(p), 10);
    SetPointerSize(p, 11);
    EXPECT_EQ(GetMemoryError(), kMemoryFull);
    EXPECT_EQ(GetPointerSize(p), 10);
    SetPointerSize(p, 3);
    EXPECT_EQ(GetMemoryError(), kMemoryOk);
    EXPECT_EQ(GetPointerSize(p), 3);
    EXPECT_TRUE(FreePointer(p));
    EXPECT_FALSE(FreePointer(nullptr));
    EXPECT_EQ(GetMemoryError(), kFreeFailed);
}

TEST_F(MemoryTest, MoveBytesHandlesOverlap) {
    char buffer[] = "abcdefgh";
    MoveBytes(buffer, buffer + 2, 5);
    EXPECT_STREQ(buffer, "ababcdeh");
    MoveBytes(buffer + 2, buffer, 5);
    EXPECT_STREQ(buffer, "abcdedeh");
}

TEST_F(MemoryTest, InjectedFailuresLeaveEverythingAsItWas) {
    // Each allocation in turn fails; the operation reports -108 and nothing changes.
    for (int step = 0; step < 2; ++step) {
        FailAllocationsAfter(step, 1);
        Handle h = AllocateHandle(10);
        EXPECT_EQ(h, kNoHandle);
        EXPECT_EQ(GetMemoryError(), kMemoryFull);
    }
    StopFailingAllocations();

    Handle h = AllocateHandle(10);
    std::memcpy(DerefHandle(h), "0123456789", 10);
    Handle variable = h;
    FailAllocationsAfter(0);
    EXPECT_FALSE(ResizeHandle(h, 5000));
    EXPECT_EQ(GetMemoryError(), kMemoryFull);
    EXPECT_EQ(GetHandleSize(h), 10);
    EXPECT_EQ(CloneHandleInPlace(&variable), kMemoryFull);
    EXPECT_EQ(variable, h);
    ReallocateHandleData(h, 20);
    EXPECT_EQ(GetMemoryError(), kMemoryFull);
    EXPECT_EQ(GetHandleSize(h), 10);
    EXPECT_EQ(std::memcmp(DerefHandle(h), "0123456789", 10), 0);
    EXPECT_EQ(AllocatePointer(4), nullptr);
    EXPECT_EQ(AllocateEmptyHandle(), kNoHandle);
    Handle out = 77;
    EXPECT_EQ(CopyBytesToNewHandle("x", &out, 1), kMemoryFull);
    EXPECT_EQ(out, kNoHandle);
    // Growing within the block needs no allocation and still works.
    EXPECT_TRUE(ResizeHandle(h, 100));
    StopFailingAllocations();
    FreeHandle(h);
}

TEST_F(MemoryTest, PeriodicFailuresHitEveryNthAllocationUntilStopped) {
    std::vector<void*> made;
    FailEveryNthAllocation(3);
    std::string pattern;
    for (int i = 0; i < 7; ++i) {
        void* block = AllocatePointer(4);
        pattern += block ? 'o' : 'x';
        if (block) made.push_back(block);
    }
    StopFailingAllocations();
    EXPECT_EQ(pattern, "ooxooxo");
    made.push_back(AllocatePointer(4));
    EXPECT_NE(made.back(), nullptr);
    for (void* block : made) FreePointer(block);
}

TEST_F(MemoryTest, HandlesInEveryChunkOfRecordsReachTheirOwnData) {
    // Enough live handles to fill several chunks of master records, so new
    // chunks are added while earlier handles are held; a freed id then stays
    // dead when its record is given out again.
    std::vector<Handle> held;
    for (std::uint32_t i = 0; i < 9000; ++i) {
        const Handle h = AllocateHandle(4 + static_cast<std::int32_t>(i % 7));
        ASSERT_NE(h, kNoHandle);
        std::memcpy(DerefHandle(h), &i, sizeof i);
        held.push_back(h);
    }
    for (std::uint32_t i = 0; i < held.size(); ++i) {
        std::uint32_t value = 0;
        std::memcpy(&value, DerefHandle(held[i]), sizeof value);
        ASSERT_EQ(value, i);
        ASSERT_EQ(GetHandleSize(held[i]), 4 + static_cast<std::int32_t>(i % 7));
    }
    const Handle last = held.back();
    for (Handle h : held) FreeHandle(h);
    EXPECT_EQ(DerefHandle(last), nullptr);
    const Handle again = AllocateHandle(4);
    EXPECT_EQ(DerefHandle(last), nullptr);
    EXPECT_NE(DerefHandle(again), nullptr);
    FreeHandle(again);
}

TEST_F(MemoryTest, ForeignIdsAreEmptyHandles) {
    for (Handle bogus : {Handle{0}, Handle{0xFFFFFFFF}, Handle{0x01000000}, Handle{12345}}) {
        EXPECT_EQ(DerefHandle(bogus), nullptr);
        EXPECT_EQ(GetHandleSize(bogus), 0);
        EXPECT_EQ(GetMemoryError(), kNilHandle);
        EXPECT_FALSE(ResizeHandle(bogus, 4));
        EXPECT_FALSE(FreeHandle(bogus));
    }
}

TEST(MemoryHeaps, IdsHeldAcrossShutDownStayDead) {
    Handle before = AllocateHandle(8);
    ASSERT_NE(before, kNoHandle);
    EXPECT_EQ(DestroyMemoryHeaps(), 0);
    EXPECT_EQ(CountLiveHandles(), 0);
    EXPECT_EQ(CreateMemoryHeaps(), 0);
    EXPECT_EQ(DerefHandle(before), nullptr);
    for (int i = 0; i < 200; ++i) {
        Handle after = AllocateHandle(4);
        EXPECT_NE(after, before);
        FreeHandle(after);
    }
}

TEST_F(MemoryTest, MemoryLayerWordAndPurgeProcedureAreKept) {
    std::uint32_t before = GetMemoryLayerWord();
    EXPECT_EQ(SetMemoryLayerWord(0xCAFE), before);
    EXPECT_EQ(SetMemoryLayerWord(before), 0xCAFEu);
    PurgeProcedure purge = [](std::int32_t) { return std::int32_t{0}; };
    SetPurgeProcedure(purge);
    EXPECT_EQ(GetPurgeProcedure(), purge);
    SetPurgeProcedure(nullptr);
}

}  // namespace
