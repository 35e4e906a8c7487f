// Item pools: per-kind singly linked lists of 8-slot blocks that still have a
// free slot. A block that fills leaves the list and does not come back when
// slots are freed; it is released when its last slot is freed.
#include "model/item.h"

#include <algorithm>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

namespace {

constexpr int kSlotsPerBlock = 8;
constexpr std::uint32_t kNoBlock = 0xFFFFFFFF;

// The tag before each record lets a record find its own block; it is four
// bytes (not two) so that every record stays 4-byte aligned.
struct SlotTag {
    std::uint8_t kind;
    std::uint8_t slot;
    std::uint16_t spare;
};
static_assert(sizeof(SlotTag) == 4);

struct BlockHeader {
    std::uint32_t nextBlock;  // the next block of the kind's list, by id
    std::uint32_t usedSlots;  // bit n set while slot n is in use
    std::uint32_t blockId;
    std::uint32_t kind;
};
static_assert(sizeof(BlockHeader) == 16);

struct PoolState {
    std::uint32_t listHead[kItemKindCount];
    std::int32_t blockCount[kItemKindCount];
    std::vector<BlockHeader*> blocks;  // by id; nullptr for a free id
    std::vector<std::uint32_t> freeIds;
    // The live blocks by address, so that a record finds its block in
    // logarithmic time however many items the documents hold.
    std::map<std::uintptr_t, BlockHeader*> byAddress;
    PoolState() {
        for (auto& head : listHead) head = kNoBlock;
        for (auto& count : blockCount) count = 0;
    }
};

PoolState& Pools() {
    static PoolState state;
    return state;
}

std::int32_t SlotSize(std::uint8_t kind) {
    return static_cast<std::int32_t>(sizeof(SlotTag)) + kItemRecordSize[kind];
}

std::uint8_t* SlotAddress(BlockHeader* block, int slot) {
    return reinterpret_cast<std::uint8_t*>(block) + sizeof(BlockHeader) +
           static_cast<std::size_t>(slot) * SlotSize(static_cast<std::uint8_t>(block->kind));
}

BlockHeader* BlockOf(const ItemRecord* record, int* slotOut) {
    auto* tagAddress = reinterpret_cast<const std::uint8_t*>(record) - sizeof(SlotTag);
    SlotTag tag;
    std::memcpy(&tag, tagAddress, sizeof tag);
    if (tag.kind >= kItemKindCount || tag.slot >= kSlotsPerBlock) return nullptr;
    auto* header = tagAddress - sizeof(BlockHeader) - static_cast<std::size_t>(tag.slot) * SlotSize(tag.kind);
    if (slotOut) *slotOut = tag.slot;
    return reinterpret_cast<BlockHeader*>(const_cast<std::uint8_t*>(header));
}

// Callers may hand in a record that is already freed, and a block goes back
// to the allocator with its last record, so this answers from the live blocks
// alone and never reads the record's own bytes.
BlockHeader* LiveBlockOf(const ItemRecord* record, int* slotOut) {
    if (!record) return nullptr;
    const auto address = reinterpret_cast<std::uintptr_t>(record);
    const auto& byAddress = Pools().byAddress;
    auto after = byAddress.upper_bound(address);
    if (after == byAddress.begin()) return nullptr;
    BlockHeader* block = std::prev(after)->second;
    const auto first = reinterpret_cast<std::uintptr_t>(SlotAddress(block, 0)) + sizeof(SlotTag);
    const auto size = static_cast<std::uintptr_t>(SlotSize(static_cast<std::uint8_t>(block->kind)));
    if (address < first || address >= first + kSlotsPerBlock * size) return nullptr;
    if ((address - first) % size != 0) return nullptr;
    *slotOut = static_cast<int>((address - first) / size);
    return block;
}

void UnlinkBlock(PoolState& pools, BlockHeader* block) {
    std::uint32_t* link = &pools.listHead[block->kind];
    while (*link != kNoBlock) {
        BlockHeader* candidate = pools.blocks[*link];
        if (candidate == block) {
            *link = block->nextBlock;
            block->nextBlock = kNoBlock;
            return;
        }
        link = &candidate->nextBlock;
    }
}

BlockHeader* NewBlock(PoolState& pools, std::uint8_t kind) {
    const std::int32_t size = kSlotsPerBlock * SlotSize(kind) + static_cast<std::int32_t>(sizeof(BlockHeader));
    auto* block = static_cast<BlockHeader*>(AllocatePointer(size));
    if (!block) return nullptr;
    std::uint32_t id;
    if (!pools.freeIds.empty()) {
        id = pools.freeIds.back();
        pools.freeIds.pop_back();
    } else {
        id = static_cast<std::uint32_t>(pools.blocks.size());
        pools.blocks.push_back(nullptr);
    }
    pools.blocks[id] = block;
    pools.byAddress[reinterpret_cast<std::uintptr_t>(block)] = block;
    block->nextBlock = pools.listHead[kind];
    block->usedSlots = 0;
    block->blockId = id;
    block->kind = kind;
    pools.listHead[kind] = id;
    pools.blockCount[kind]++;
    return block;
}

}  // namespace

std::uint16_t StoredItemLayout(const std::uint8_t* head) {
    std::uint16_t value;
    std::memcpy(&value, head + offsetof(ItemRecord, recordLayout), 2);
    return value;
}

void UpgradeStoredItemLayout(std::uint8_t* head) {
    const auto word = [&](int at) {
        std::uint16_t value;
        std::memcpy(&value, head + at, 2);
        return value;
    };
    const auto setWord = [&](int at, std::uint16_t value) { std::memcpy(head + at, &value, 2); };
    // Every marked layout has the head of layout 1.
    if (StoredItemLayout(head) != 0) {
        setWord(offsetof(ItemRecord, recordLayout), kItemRecordLayout);
        return;
    }
    const std::uint16_t trap = word(100), secondTrap = word(102);
    const std::uint8_t bits = head[69];
    setWord(offsetof(ItemRecord, trapWord), trap);
    setWord(offsetof(ItemRecord, secondTrapWord), secondTrap);
    setWord(offsetof(ItemRecord, runaroundFlags), bits & 0x1F);
    setWord(offsetof(ItemRecord, runaroundModuleIndex), 0);
    head[69] = (bits & 0x20) ? 0 : 1;
    setWord(offsetof(ItemRecord, recordLayout), kItemRecordLayout);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
StoredPictureTailExtras UpgradeStoredPictureTail(std::uint8_t* record, std::uint16_t storedLayout) {
    StoredPictureTailExtras extras{};
    if (storedLayout >= 2) return extras;
    // Offsets of the layout before, from the record's start.
    constexpr int kOldSettings = 300, kOldSize = 124;
    std::uint8_t old[kOldSize];
    std::memcpy(old, record + 296, kOldSize);
    const auto at = [&](int offset) { return old + (offset - 296); };
    const auto oldLong = [&](int offset) {
        std::uint32_t value;
        std::memcpy(&value, at(offset), 4);
        return value;
    };
    const auto copy = [&](int to, int from, std::size_t size) { std::memcpy(record + to, at(from), size); };

    std::memset(record + 300, 0, 420 - 300);
    // The picture settings: placement, frame, colour, shade, contrast,
    // halftone and screen.
    copy(300, kOldSettings, 32);
    copy(300 + 32, kOldSettings + 48, 8);
    copy(300 + 40, kOldSettings + 56, 4);
    copy(300 + 44, kOldSettings + 60, 4);
    copy(300 + 48, kOldSettings + 64, 4);
    copy(300 + 52, kOldSettings + 68, 8);
    copy(offsetof(PictureBoxRecord, contentTaggedData), 408, 4);
    // The clipping settings.
    OutlineSettings clip{};
    clip.type = *at(396);
    const std::uint8_t options = *at(397);
    clip.innerEdges = (options & 0x20) ? 0 : 1;
    clip.invert = (options & 0x40) ? 1 : 0;
    clip.flags = options & 0x1F;
    std::memcpy(&clip.outset, at(kOldSettings + 32), 16);
    std::memcpy(&clip.noise, at(kOldSettings + 76), 4);
    std::memcpy(&clip.smoothness, at(kOldSettings + 80), 4);
    std::memcpy(&clip.threshold, at(kOldSettings + 84), 4);
    clip.path = oldLong(400);
    clip.purgeReference = static_cast<std::int32_t>(oldLong(404));
    std::memcpy(record + offsetof(PictureBoxRecord, clipModuleTypeId), &clip, sizeof clip);
    copy(offsetof(PictureBoxRecord, pictureFlags), 412, 4);
    copy(offsetof(PictureBoxRecord, pictureDisplay), 398, 2);
    record[offsetof(PictureBoxRecord, pictureTrapCode)] = static_cast<std::uint8_t>(oldLong(416) & 7);
    extras.fileSize = oldLong(388);
    extras.fileDate = oldLong(392);
    extras.clipExtrasTagged = true;
    return extras;
}
#pragma GCC diagnostic pop

ItemRecord* AllocItemRecord(std::uint8_t kind, bool zeroFill) {
    if (kind >= kItemKindCount) return nullptr;
    PoolState& pools = Pools();
    BlockHeader* block = pools.listHead[kind] == kNoBlock ? NewBlock(pools, kind)
                                                         : pools.blocks[pools.listHead[kind]];
    if (!block) return nullptr;
    int slot = 0;
    std::uint32_t bits = block->usedSlots;
    while ((bits & 1) != 0 && slot < kSlotsPerBlock) {
        bits >>= 1;
        slot++;
    }
    block->usedSlots |= 1u << slot;
    if ((block->usedSlots & 0xFF) == 0xFF) UnlinkBlock(pools, block);
    std::uint8_t* address = SlotAddress(block, slot);
    SlotTag tag{kind, static_cast<std::uint8_t>(slot), 0};
    std::memcpy(address, &tag, sizeof tag);
    auto* record = reinterpret_cast<ItemRecord*>(address + sizeof(SlotTag));
    if (zeroFill) std::memset(static_cast<void*>(record), 0, static_cast<std::size_t>(kItemRecordSize[kind]));
    return record;
}

void FreeItemRecord(ItemRecord* record) {
    if (!record) return;
    int slot = 0;
    BlockHeader* block = LiveBlockOf(record, &slot);
    if (!block || (block->usedSlots & (1u << slot)) == 0) return;
    block->usedSlots &= ~(1u << slot);
    if (block->usedSlots != 0) return;
    PoolState& pools = Pools();
    UnlinkBlock(pools, block);
    pools.blocks[block->blockId] = nullptr;
    pools.byAddress.erase(reinterpret_cast<std::uintptr_t>(block));
    pools.freeIds.push_back(block->blockId);
    pools.blockCount[block->kind]--;
    FreePointer(block);
}

bool IsItemRecordInUse(const ItemRecord* record) {
    int slot = 0;
    BlockHeader* block = LiveBlockOf(record, &slot);
    return block && (block->usedSlots & (1u << slot)) != 0;
}

ItemRecord* ItemAt(ItemRef ref) {
    if (ref == kNoItem) return nullptr;
    PoolState& pools = Pools();
    const std::uint32_t id = (ref - 1) >> 3;
    const int slot = static_cast<int>((ref - 1) & 7);
    if (id >= pools.blocks.size() || !pools.blocks[id]) return nullptr;
    BlockHeader* block = pools.blocks[id];
    if ((block->usedSlots & (1u << slot)) == 0) return nullptr;
    return reinterpret_cast<ItemRecord*>(SlotAddress(block, slot) + sizeof(SlotTag));
}

ItemRef RefOf(const ItemRecord* record) {
    if (!record) return kNoItem;
    int slot = 0;
    BlockHeader* block = BlockOf(record, &slot);
    if (!block) return kNoItem;
    return ((block->blockId << 3) | static_cast<std::uint32_t>(slot)) + 1;
}

std::int32_t CountPoolBlocks(std::uint8_t kind) {
    return kind < kItemKindCount ? Pools().blockCount[kind] : 0;
}

std::int32_t CountPoolListBlocks(std::uint8_t kind) {
    if (kind >= kItemKindCount) return 0;
    PoolState& pools = Pools();
    std::int32_t count = 0;
    for (std::uint32_t id = pools.listHead[kind]; id != kNoBlock; id = pools.blocks[id]->nextBlock) count++;
    return count;
}

std::int32_t CountLiveItems() {
    std::int32_t count = 0;
    for (BlockHeader* block : Pools().blocks) {
        if (!block) continue;
        for (int slot = 0; slot < kSlotsPerBlock; slot++) count += (block->usedSlots >> slot) & 1;
    }
    return count;
}

bool AnyLiveItemRecord(std::uint8_t kind, bool (*test)(const ItemRecord*)) {
    for (BlockHeader* block : Pools().blocks) {
        if (!block || block->kind != kind) continue;
        for (int slot = 0; slot < kSlotsPerBlock; slot++)
            if ((block->usedSlots >> slot) & 1)
                if (test(reinterpret_cast<const ItemRecord*>(SlotAddress(block, slot) + sizeof(SlotTag)))) return true;
    }
    return false;
}

Handle GetItemPath(const ItemRecord* item) { return item ? item->geometry.path : kNoHandle; }

void SetItemPath(ItemRecord* item, Handle path) {
    if (item) item->geometry.path = path;
}

void DisposeItemPath(ItemRecord* item) {
    if (item) DisposePathAndClear(&item->geometry.path);
}

std::int16_t CountGroupMembers(const GroupRecord* group) { return group ? group->memberCount : 0; }

GroupMembers::GroupMembers(const GroupRecord* group) {
    if (!group || group->memberCount <= 0) return;
    refs_ = DerefHandleAs<ItemRef>(group->content);
    if (!refs_) return;
    const std::int32_t entries = GetHandleSize(group->content) / static_cast<std::int32_t>(sizeof(ItemRef));
    count_ = static_cast<std::int16_t>(std::min<std::int32_t>(group->memberCount, entries));
}

ItemRecord* GetGroupMember(const GroupRecord* group, std::int16_t index) {
    if (!group || index < 0 || index >= group->memberCount) return nullptr;
    if (GetHandleSize(group->content) < (index + 1) * 4) return nullptr;
    auto* members = DerefHandleAs<ItemRef>(group->content);
    return members ? ItemAt(members[index]) : nullptr;
}
