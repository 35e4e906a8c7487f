#include <algorithm>
#include <vector>

#include "model/item.h"
#include "platform/memory.h"
#include "model_fixture.h"

namespace {

class ItemPoolTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (ItemRecord* item : taken) FreeItemRecord(item);
        StopFailingAllocations();
    }
    ItemRecord* Take(std::uint8_t kind) {
        ItemRecord* item = AllocItemRecord(kind, true);
        if (item) taken.push_back(item);
        return item;
    }
    std::vector<ItemRecord*> taken;
};

TEST_F(ItemPoolTest, RecordLayoutsKeepTheirSizesAndOffsets) {
    EXPECT_EQ(sizeof(ItemRecord), 296u);
    EXPECT_EQ(sizeof(SpreadRecord), 324u);
    EXPECT_EQ(sizeof(GroupRecord), 308u);
    EXPECT_EQ(sizeof(TextBoxRecord), 408u);
    EXPECT_EQ(sizeof(PictureBoxRecord), 452u);
    EXPECT_EQ(sizeof(ModuleItemRecord), 308u);
    EXPECT_EQ(sizeof(DocumentRecord), 934u);
    TextBoxRecord box{};
    auto offset = [&](const void* field) { return reinterpret_cast<const char*>(field) - reinterpret_cast<const char*>(&box); };
    EXPECT_EQ(offset(&box.nextBox), 296);
    EXPECT_EQ(offset(&box.boxFlags), 302);
    EXPECT_EQ(offset(&box.interParagraphMax), 344);
    EXPECT_EQ(offset(&box.lineTable), kItemStoredSize[kItemTextBox]);
    SpreadRecord spread{};
    EXPECT_EQ(reinterpret_cast<char*>(&spread.masterItemCounter) - reinterpret_cast<char*>(&spread), 296);
    PictureBoxRecord picture{};
    EXPECT_EQ(reinterpret_cast<char*>(&picture.purgeNext) - reinterpret_cast<char*>(&picture),
              kItemStoredSize[kItemPictureBox]);
}

TEST_F(ItemPoolTest, TheNinthRecordComesFromASecondBlockThatHeadsTheList) {
    const std::int32_t blocks = CountPoolBlocks(kItemPictureBox);
    const std::int32_t listed = CountPoolListBlocks(kItemPictureBox);
    for (int i = 0; i < 8; i++) ASSERT_NE(Take(kItemPictureBox), nullptr);
    EXPECT_EQ(CountPoolBlocks(kItemPictureBox), blocks + 1);
    // A full block leaves the list.
    EXPECT_EQ(CountPoolListBlocks(kItemPictureBox), listed);
    ItemRecord* ninth = Take(kItemPictureBox);
    ASSERT_NE(ninth, nullptr);
    EXPECT_EQ(CountPoolBlocks(kItemPictureBox), blocks + 2);
    EXPECT_EQ(CountPoolListBlocks(kItemPictureBox), listed + 1);
    // The next one comes from the same (head) block.
    ItemRecord* tenth = Take(kItemPictureBox);
    EXPECT_EQ(reinterpret_cast<char*>(tenth) - reinterpret_cast<char*>(ninth),
              static_cast<std::ptrdiff_t>(kItemRecordSize[kItemPictureBox] + 4));
}

// The block goes back to the allocator with its last record; asking about or
// freeing its records again must not read or free that memory a second time.
TEST_F(ItemPoolTest, RecordsOfAReleasedBlockAreNotInUseAndFreeingThemAgainChangesNothing) {
    std::vector<ItemRecord*> block;
    for (int i = 0; i < 8; i++) block.push_back(AllocItemRecord(kItemModule, true));
    const std::int32_t full = CountPoolBlocks(kItemModule);
    for (ItemRecord* record : block) FreeItemRecord(record);
    EXPECT_EQ(CountPoolBlocks(kItemModule), full - 1);
    for (ItemRecord* record : block) EXPECT_FALSE(IsItemRecordInUse(record));
    for (ItemRecord* record : block) FreeItemRecord(record);
    EXPECT_EQ(CountPoolBlocks(kItemModule), full - 1);
    EXPECT_FALSE(IsItemRecordInUse(reinterpret_cast<ItemRecord*>(&block)));
}

TEST_F(ItemPoolTest, SlotsOfAFullBlockAreNotReusedUntilTheBlockIsReleased) {
    ASSERT_EQ(CountPoolListBlocks(kItemModule), 0);
    std::vector<ItemRecord*> block;
    for (int i = 0; i < 8; i++) block.push_back(AllocItemRecord(kItemModule, true));
    const std::int32_t full = CountPoolBlocks(kItemModule);
    FreeItemRecord(block[3]);
    EXPECT_FALSE(IsItemRecordInUse(block[3]));
    ItemRecord* next = AllocItemRecord(kItemModule, true);
    EXPECT_NE(next, block[3]);
    EXPECT_EQ(CountPoolBlocks(kItemModule), full + 1);
    // Freeing a slot twice changes nothing.
    FreeItemRecord(block[3]);
    EXPECT_TRUE(IsItemRecordInUse(block[4]));
    FreeItemRecord(next);
    EXPECT_EQ(CountPoolBlocks(kItemModule), full);
    for (ItemRecord* item : block) FreeItemRecord(item);
    EXPECT_EQ(CountPoolBlocks(kItemModule), full - 1);
}

TEST_F(ItemPoolTest, FreedSlotsOfAListedBlockAreReusedLowestFirstAndKeepTheirContents) {
    ItemRecord* a = Take(kItemGroup);
    ItemRecord* b = Take(kItemGroup);
    a->itemNumber = 77;
    FreeItemRecord(a);
    taken.erase(taken.begin());
    ItemRecord* again = AllocItemRecord(kItemGroup, false);
    taken.push_back(again);
    EXPECT_EQ(again, a);
    EXPECT_EQ(again->itemNumber, 77u);  // not zero-filled
    ItemRecord* cleared = Take(kItemGroup);
    EXPECT_NE(cleared, b);
    EXPECT_EQ(cleared->itemNumber, 0u);
}

TEST_F(ItemPoolTest, ReferencesResolveWhileInUseOnly) {
    ItemRecord* item = Take(kItemTextBox);
    const ItemRef ref = RefOf(item);
    EXPECT_NE(ref, kNoItem);
    EXPECT_EQ(ItemAt(ref), item);
    FreeItemRecord(item);
    taken.clear();
    EXPECT_EQ(ItemAt(ref), nullptr);
    EXPECT_EQ(ItemAt(kNoItem), nullptr);
    EXPECT_EQ(ItemAt(0xFFFFFFF0u), nullptr);
}

TEST_F(ItemPoolTest, AFailedBlockAllocationGivesNull) {
    // Fill the head block so that the next record needs a new block.
    while (CountPoolListBlocks(kItemSpread) > 0) Take(kItemSpread);
    FailAllocationsAfter(0);
    EXPECT_EQ(AllocItemRecord(kItemSpread, true), nullptr);
    EXPECT_EQ(GetMemoryError(), kMemoryFull);
}

}  // namespace
