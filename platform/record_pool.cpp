// Record pools in one handle.
#include "platform/record_pool.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/string_utils.h"

namespace {

constexpr std::int32_t kSlotsStart = sizeof(PoolHeader);
constexpr std::int32_t kRecordHeader = 4;
constexpr std::int32_t kGrowStep = 4096;
constexpr std::uint16_t kSlotsPerGrowth = 128;

std::int32_t RoundUp4(std::int32_t size) { return (size + 3) & ~3; }

std::uint8_t* Base(Handle pool) { return DerefHandleAs<std::uint8_t>(pool); }
PoolHeader* Header(Handle pool) { return DerefHandleAs<PoolHeader>(pool); }

std::uint32_t& Slot(Handle pool, std::uint16_t id) {
    return reinterpret_cast<std::uint32_t*>(Base(pool) + kSlotsStart)[id - 1];
}
std::int32_t SlotOffset(std::uint32_t slot) { return static_cast<std::int32_t>(slot & kPoolSlotOffsetMask); }
std::int32_t SlotPadding(std::uint32_t slot) { return static_cast<std::int32_t>((slot >> kPoolSlotPaddingShift) & 7); }

std::uint16_t Read16(const std::uint8_t* at) {
    std::uint16_t value;
    std::memcpy(&value, at, 2);
    return value;
}
void Write16(std::uint8_t* at, std::uint16_t value) { std::memcpy(at, &value, 2); }

bool Usable(Handle pool) { return GetHandleSize(pool) >= static_cast<std::int32_t>(sizeof(PoolHeader)); }

// The id names a record in use (not free); *offset gets its record offset.
bool LiveRecord(Handle pool, std::uint16_t id, std::int32_t* offset = nullptr) {
    if (id == 0 || !Usable(pool)) return false;
    PoolHeader* header = Header(pool);
    if (id > header->highestId || id > header->capacity) return false;
    std::uint32_t slot = Slot(pool, id);
    if (slot == 0 || (slot & kPoolSlotFreeBit)) return false;
    if (offset) *offset = SlotOffset(slot);
    return true;
}

// The end of a record: the next id's record, or the used end for the highest id.
std::int32_t RecordEnd(Handle pool, std::uint16_t id) {
    PoolHeader* header = Header(pool);
    if (id >= header->highestId) return static_cast<std::int32_t>(header->usedSize);
    return SlotOffset(Slot(pool, static_cast<std::uint16_t>(id + 1)));
}

std::int32_t DataSize(Handle pool, std::uint16_t id) {
    std::uint32_t slot = Slot(pool, id);
    return RecordEnd(pool, id) - SlotPadding(slot) - (SlotOffset(slot) + kRecordHeader);
}

// Makes sure the block has `needed` spare bytes, growing in steps of 4,096.
bool EnsureSpare(Handle pool, std::int32_t needed) {
    PoolHeader* header = Header(pool);
    std::int64_t spare = static_cast<std::int64_t>(header->allocatedSize) - header->usedSize;
    if (spare >= needed) return true;
    std::int64_t shortfall = needed - spare;
    std::int64_t grow = (shortfall + kGrowStep - 1) / kGrowStep * kGrowStep;
    std::int64_t newSize = static_cast<std::int64_t>(header->allocatedSize) + grow;
    if (newSize > kPoolSlotOffsetMask) return false;  // offsets must fit their 28 bits
    if (!ResizeHandle(pool, static_cast<std::int32_t>(newSize))) return false;
    Header(pool)->allocatedSize = static_cast<std::uint32_t>(newSize);
    return true;
}

// Resizes a live record's data in place; the records after it move.
std::int32_t ResizeData(Handle pool, std::uint16_t id, std::int32_t size) {
    if (size < 0) return 0;
    std::uint32_t slot = Slot(pool, id);
    std::int32_t offset = SlotOffset(slot);
    std::int32_t oldOccupied = DataSize(pool, id) + SlotPadding(slot);
    std::int32_t newOccupied = RoundUp4(size);
    if (newOccupied != oldOccupied &&
        !PoolShiftData(pool, offset + kRecordHeader + oldOccupied, newOccupied - oldOccupied))
        return 0;
    std::uint32_t& newSlot = Slot(pool, id);
    newSlot = (newSlot & (kPoolSlotFreeBit | kPoolSlotOffsetMask)) |
              (static_cast<std::uint32_t>(newOccupied - size) << kPoolSlotPaddingShift);
    std::memset(Base(pool) + offset + kRecordHeader + size, 0, static_cast<std::size_t>(newOccupied - size));
    return offset + kRecordHeader;
}

std::string StoredString(Handle pool, std::uint16_t id) {
    char buffer[256];
    PoolGetString(pool, id, 0, sizeof buffer, buffer);
    return buffer;
}

}  // namespace

Handle PoolCreate(FourCharCode ownerTag) {
    Handle pool = AllocateHandleClear(kNewPoolSize);
    if (pool == kNoHandle) return kNoHandle;
    PoolHeader* header = Header(pool);
    header->ownerTag = ownerTag;
    header->capacity = kSlotsPerGrowth;
    header->allocatedSize = kNewPoolSize;
    header->usedSize = kNewPoolUsedSize;
    return pool;
}

// The most ids a pool reaches: its slots grow in steps while there is
// room for a step below 65,536.
constexpr std::int32_t kMostIds = (65535 / kSlotsPerGrowth) * kSlotsPerGrowth;

static_assert(PoolBuilder::kMostIds == static_cast<std::size_t>(kMostIds));

PoolBuilder& PoolBuilder::operator=(PoolBuilder&& other) noexcept {
    if (this != &other) {
        delete[] records_;
        records_ = std::exchange(other.records_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        slots_ = std::move(other.slots_);
        other.slots_.clear();
        failed_ = std::exchange(other.failed_, false);
    }
    return *this;
}

void PoolBuilder::Grow(std::size_t need) {
    const std::size_t capacity = std::max({need, 2 * capacity_, std::size_t{4096}});
    auto* room = new std::uint8_t[capacity];
    if (size_) std::memcpy(room, records_, size_);
    delete[] records_;
    records_ = room;
    capacity_ = capacity;
}

Handle PoolBuilder::Finish(FourCharCode ownerTag) const {
    if (failed_) return kNoHandle;
    const std::int32_t count = static_cast<std::int32_t>(slots_.size());
    const std::int32_t start = kSlotsStart + 4 * count;
    const std::int32_t used = start + static_cast<std::int32_t>(size_);
    Handle pool = AllocateHandle(used);
    if (pool == kNoHandle) return kNoHandle;
    std::uint8_t* base = Base(pool);
    PoolHeader header{};
    header.ownerTag = ownerTag;
    header.highestId = static_cast<std::uint16_t>(count);
    // Compacted: as many slots as ids.
    header.capacity = static_cast<std::uint16_t>(count);
    header.allocatedSize = static_cast<std::uint32_t>(used);
    header.usedSize = static_cast<std::uint32_t>(used);
    std::memcpy(base, &header, sizeof header);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint32_t slot = slots_[static_cast<std::size_t>(i)] + static_cast<std::uint32_t>(start);
        std::memcpy(base + kSlotsStart + 4 * i, &slot, 4);
    }
    if (size_) std::memcpy(base + start, records_, size_);
    return pool;
}

bool PoolDispose(Handle pool) {
    FreeHandle(pool);
    return GetMemoryError() == kMemoryOk;
}

std::uint16_t PoolLock(Handle pool) {
    if (!Usable(pool)) return 65535;
    PoolHeader* header = Header(pool);
    if (header->lockCount < 255) ++header->lockCount;
    if (header->lockCount == 1) LockHandle(pool);
    return header->lockCount;
}

std::uint16_t PoolUnlock(Handle pool) {
    if (!Usable(pool)) return 65535;
    PoolHeader* header = Header(pool);
    if (header->lockCount > 0 && --header->lockCount == 0) UnlockHandle(pool);
    return header->lockCount;
}

bool PoolShiftData(Handle pool, std::int32_t offset, std::int32_t delta) {
    if (!Usable(pool)) return false;
    PoolHeader* header = Header(pool);
    std::int32_t used = static_cast<std::int32_t>(header->usedSize);
    if (offset < kSlotsStart || offset > used) return false;
    if (delta < 0 && offset + delta < kSlotsStart) return false;
    if (delta == 0) return true;
    if (delta > 0 && !EnsureSpare(pool, delta)) return false;
    header = Header(pool);
    for (std::uint16_t id = header->highestId; id >= 1; --id) {
        std::uint32_t& slot = Slot(pool, id);
        if (slot != 0 && SlotOffset(slot) >= offset)
            slot = (slot & ~kPoolSlotOffsetMask) | static_cast<std::uint32_t>(SlotOffset(slot) + delta);
    }
    std::uint8_t* base = Base(pool);
    std::memmove(base + offset + delta, base + offset, static_cast<std::size_t>(used - offset));
    if (delta > 0) std::memset(base + offset, 0, static_cast<std::size_t>(delta));
    header->usedSize = static_cast<std::uint32_t>(used + delta);
    return true;
}

std::uint16_t PoolAddTypedRecord(Handle pool, std::int32_t size, std::uint16_t type, std::int32_t* dataOffset) {
    if (dataOffset) *dataOffset = 0;
    // The block is looked up again only after something resized it.
    std::int32_t blockSize = 0;
    auto* base = static_cast<std::uint8_t*>(DerefHandleWithSize(pool, &blockSize));
    if (blockSize < static_cast<std::int32_t>(sizeof(PoolHeader)) || size < 0 ||
        size > static_cast<std::int32_t>(kPoolSlotOffsetMask))
        return 0;
    auto* header = reinterpret_cast<PoolHeader*>(base);
    auto slotOf = [&](std::uint16_t n) -> std::uint32_t& {
        return reinterpret_cast<std::uint32_t*>(base + kSlotsStart)[n - 1];
    };
    std::uint16_t id;
    std::int32_t offset;
    if (header->firstFreeId != 0 && header->firstFreeId <= header->highestId && (slotOf(header->firstFreeId) & kPoolSlotFreeBit)) {
        id = header->firstFreeId;
        std::uint32_t& slot = slotOf(id);
        offset = SlotOffset(slot);
        std::uint16_t nextFree = Read16(base + offset);
        slot &= ~kPoolSlotFreeBit;
        if (!ResizeData(pool, id, size)) {
            Slot(pool, id) |= kPoolSlotFreeBit;  // back on the free list, as it was
            return 0;
        }
        base = Base(pool);
        header = reinterpret_cast<PoolHeader*>(base);
        header->firstFreeId = nextFree;
        offset = SlotOffset(slotOf(id));
    } else {
        std::int32_t occupied = RoundUp4(size) + kRecordHeader;
        if (header->highestId == 65535) return 0;
        if (static_cast<std::int64_t>(header->allocatedSize) - header->usedSize < occupied + 512 + 4) {
            if (!EnsureSpare(pool, occupied + 512 + 4)) return 0;
            base = Base(pool);
            header = reinterpret_cast<PoolHeader*>(base);
        }
        if (header->highestId >= header->capacity) {
            if (header->capacity > 65535 - kSlotsPerGrowth) return 0;
            if (!PoolShiftData(pool, kSlotsStart + 4 * header->capacity, 4 * kSlotsPerGrowth)) return 0;
            base = Base(pool);
            header = reinterpret_cast<PoolHeader*>(base);
            header->capacity = static_cast<std::uint16_t>(header->capacity + kSlotsPerGrowth);
        }
        id = ++header->highestId;
        offset = static_cast<std::int32_t>(header->usedSize);
        std::memset(base + offset, 0, static_cast<std::size_t>(occupied));
        header->usedSize += static_cast<std::uint32_t>(occupied);
        slotOf(id) = static_cast<std::uint32_t>(offset) |
                     (static_cast<std::uint32_t>(RoundUp4(size) - size) << kPoolSlotPaddingShift);
    }
    std::uint8_t* record = base + offset;
    Write16(record, kRecordHeader);
    Write16(record + 2, type);
    if (dataOffset) *dataOffset = offset + kRecordHeader;
    return id;
}

std::uint16_t PoolAddRecord(Handle pool, std::int32_t size, std::int32_t* dataOffset) {
    return PoolAddTypedRecord(pool, size, 0, dataOffset);
}

std::int32_t PoolResizeRecordData(Handle pool, std::uint16_t id, std::int32_t, std::int32_t size) {
    if (!LiveRecord(pool, id)) return 0;
    return ResizeData(pool, id, size);
}

std::int32_t PoolResizeRecord(Handle pool, std::uint16_t id, std::int32_t size) {
    return PoolResizeRecordData(pool, id, 0, size);
}

void PoolDeleteRecord(Handle pool, std::uint16_t id) {
    if (!LiveRecord(pool, id)) return;
    ResizeData(pool, id, 0);  // shrinking never fails
    PoolHeader* header = Header(pool);
    std::uint32_t& slot = Slot(pool, id);
    Write16(Base(pool) + SlotOffset(slot), header->firstFreeId);
    header->firstFreeId = id;
    slot |= kPoolSlotFreeBit;
}

namespace {

// The typed look-up on one dereference of the block: the record's data
// offset (0 when the id is no live record of the type) and its data size.
std::int32_t TypedRecord(Handle pool, std::uint16_t id, std::uint16_t type, std::int32_t* dataSize,
                         std::uint8_t** block = nullptr) {
    if (id == 0) return 0;
    std::int32_t blockSize = 0;
    auto* base = static_cast<std::uint8_t*>(DerefHandleWithSize(pool, &blockSize));
    if (blockSize < static_cast<std::int32_t>(sizeof(PoolHeader))) return 0;
    const auto* header = reinterpret_cast<const PoolHeader*>(base);
    if (id > header->highestId || id > header->capacity) return 0;
    const auto* slots = reinterpret_cast<const std::uint32_t*>(base + kSlotsStart);
    const std::uint32_t slot = slots[id - 1];
    if (slot == 0 || (slot & kPoolSlotFreeBit)) return 0;
    const std::int32_t offset = SlotOffset(slot);
    if (type != 0 && Read16(base + offset + 2) != type) return 0;
    if (dataSize) {
        const std::int32_t end =
            id >= header->highestId ? static_cast<std::int32_t>(header->usedSize) : SlotOffset(slots[id]);
        *dataSize = end - SlotPadding(slot) - (offset + kRecordHeader);
    }
    if (block) *block = base;
    return offset + kRecordHeader;
}

}  // namespace

std::int32_t PoolGetTypedRecordOffset(Handle pool, std::uint16_t id, std::uint16_t type) {
    return TypedRecord(pool, id, type, nullptr);
}

std::int32_t PoolGetRecordOffset(Handle pool, std::uint16_t id) { return PoolGetTypedRecordOffset(pool, id, 0); }

std::int32_t PoolGetTypedRecordSize(Handle pool, std::uint16_t id, std::uint16_t type, std::int32_t* dataOffset) {
    std::int32_t size = 0;
    const std::int32_t offset = TypedRecord(pool, id, type, &size);
    if (dataOffset) *dataOffset = offset;
    if (offset == 0) return -1;
    return size;
}

std::uint8_t* PoolGetTypedRecordData(Handle pool, std::uint16_t id, std::uint16_t type, std::int32_t least,
                                     std::int32_t* size) {
    std::int32_t length = 0;
    std::uint8_t* base = nullptr;
    const std::int32_t offset = TypedRecord(pool, id, type, &length, &base);
    if (offset == 0 || length < least) return nullptr;
    if (size) *size = length;
    return base + offset;
}

std::int32_t PoolGetRecordSize(Handle pool, std::uint16_t id, std::int32_t* dataOffset) {
    return PoolGetTypedRecordSize(pool, id, 0, dataOffset);
}

std::int32_t PoolGetRecordType(Handle pool, std::uint16_t id) {
    if (id == 0) return 0;
    std::int32_t offset;
    if (!LiveRecord(pool, id, &offset)) return -1;
    return Read16(Base(pool) + offset + 2);
}

std::int32_t PoolSetRecordType(Handle pool, std::uint16_t id, std::uint16_t type) {
    std::int32_t offset;
    if (!LiveRecord(pool, id, &offset)) return -1;
    std::int32_t previous = Read16(Base(pool) + offset + 2);
    Write16(Base(pool) + offset + 2, type);
    return previous;
}

std::uint16_t PoolFirstRecordId(Handle pool) { return PoolNextRecordId(pool, 0); }

std::uint16_t PoolNextRecordId(Handle pool, std::uint16_t id) {
    if (!Usable(pool)) return 0;
    PoolHeader* header = Header(pool);
    std::uint16_t last = header->highestId < header->capacity ? header->highestId : header->capacity;
    for (std::uint32_t next = id + 1u; next <= last; ++next)
        if (LiveRecord(pool, static_cast<std::uint16_t>(next))) return static_cast<std::uint16_t>(next);
    return 0;
}

std::uint16_t PoolStoreString(Handle pool, std::uint16_t id, const char* text) {
    if (!text) text = "";
    std::int32_t length = static_cast<std::int32_t>(std::strlen(text));
    std::int32_t offset;
    if (id == 0) {
        id = PoolAddTypedRecord(pool, length, kPoolStringType, &offset);
        if (id == 0) return 0;
    } else {
        if (!LiveRecord(pool, id)) return 0;
        offset = ResizeData(pool, id, length);
        if (offset == 0) return 0;
    }
    std::memcpy(Base(pool) + offset, text, static_cast<std::size_t>(length));
    return id;
}

std::uint16_t PoolAddString(Handle pool, const char* text) { return PoolStoreString(pool, 0, text); }

std::int32_t PoolGetString(Handle pool, std::uint16_t id, std::int32_t, std::int32_t bufferSize, char* buffer) {
    std::int32_t offset;
    std::int32_t length = PoolGetRecordSize(pool, id, &offset);
    if (length < 0) {
        if (buffer && bufferSize > 0) buffer[0] = 0;
        return -1;
    }
    if (buffer && bufferSize > 0) {
        std::int32_t copied = length < bufferSize - 1 ? length : bufferSize - 1;
        std::memcpy(buffer, Base(pool) + offset, static_cast<std::size_t>(copied));
        buffer[copied] = 0;
    }
    return length;
}

int PoolCompareString(Handle pool, std::uint16_t id, const char* text, std::int32_t) {
    return CompareSystemText(StoredString(pool, id).c_str(), text ? text : "");
}

int PoolCompareStringNoCase(Handle pool, std::uint16_t id, const char* text) {
    return CompareSystemTextNoCase(StoredString(pool, id).c_str(), text ? text : "");
}

int PoolCompareRecordsNoCase(Handle pool, std::uint16_t id1, std::uint16_t id2) {
    return CompareSystemTextNoCase(StoredString(pool, id1).c_str(), StoredString(pool, id2).c_str());
}

void PoolCompact(Handle pool) {
    if (!Usable(pool)) return;
    PoolHeader* header = Header(pool);
    if (header->capacity > header->highestId) {
        std::int32_t unused = header->capacity - header->highestId;
        if (!PoolShiftData(pool, kSlotsStart + 4 * header->capacity, -4 * unused)) return;
        header = Header(pool);
        header->capacity = header->highestId;
    }
    std::int32_t used = static_cast<std::int32_t>(header->usedSize);
    if (ResizeHandle(pool, used)) Header(pool)->allocatedSize = static_cast<std::uint32_t>(used);
}

namespace {

std::uint32_t Reverse32(std::uint32_t value) { return __builtin_bswap32(value); }
std::uint16_t Reverse16(std::uint16_t value) { return __builtin_bswap16(value); }

// The block's structure holds together: sizes within the handle, slots and
// records in bounds and in id order. Nothing outside the handle is read.
bool CheckStructure(Handle pool) {
    std::int32_t handleSize = GetHandleSize(pool);
    PoolHeader* header = Header(pool);
    std::int64_t slotsEnd = kSlotsStart + 4 * static_cast<std::int64_t>(header->capacity);
    if (header->usedSize > static_cast<std::uint32_t>(handleSize) || slotsEnd > header->usedSize) return false;
    if (header->highestId > header->capacity) return false;
    std::int64_t previousEnd = slotsEnd;
    for (std::uint32_t id = 1; id <= header->capacity; ++id) {
        std::uint32_t slot = Slot(pool, static_cast<std::uint16_t>(id));
        if (id > header->highestId) {
            if (slot != 0) return false;
            continue;
        }
        if (slot == 0 || (slot & 0x70000000u) > (3u << kPoolSlotPaddingShift)) return false;
        std::int64_t offset = SlotOffset(slot);
        if (offset != previousEnd) return false;  // records follow each other in id order
        std::int64_t end = id == header->highestId ? header->usedSize
                                                   : SlotOffset(Slot(pool, static_cast<std::uint16_t>(id + 1)));
        if (end < offset + kRecordHeader + SlotPadding(slot) || end > header->usedSize) return false;
        if (((end - offset) & 3) != 0) return false;
        if (!(slot & kPoolSlotFreeBit) && Read16(Base(pool) + offset) != kRecordHeader) return false;
        previousEnd = end;
    }
    return previousEnd == header->usedSize;
}

bool FreeListSound(Handle pool) {
    PoolHeader* header = Header(pool);
    std::uint16_t id = header->firstFreeId;
    for (std::uint32_t steps = 0; id != 0; ++steps) {
        if (steps >= header->highestId || id > header->highestId) return false;
        std::uint32_t slot = Slot(pool, id);
        if (!(slot & kPoolSlotFreeBit)) return false;
        id = Read16(Base(pool) + SlotOffset(slot));
    }
    return true;
}

void RebuildFreeList(Handle pool) {
    PoolHeader* header = Header(pool);
    std::uint16_t next = 0;
    // Chain from the lowest free id upward so that the highest becomes the first.
    for (std::uint32_t id = 1; id <= header->highestId; ++id) {
        std::uint32_t slot = Slot(pool, static_cast<std::uint16_t>(id));
        if (!(slot & kPoolSlotFreeBit)) continue;
        Write16(Base(pool) + SlotOffset(slot), next);
        next = static_cast<std::uint16_t>(id);
    }
    header->firstFreeId = next;
}

}  // namespace

std::int32_t PoolAfterRead(Handle pool, FourCharCode expectedTag, PoolRecordConverter converter, void* context) {
    if (!Usable(pool)) return 0;
    PoolHeader* header = Header(pool);
    if (expectedTag != 0 && header->ownerTag != expectedTag && header->ownerTag != ReverseFourCharCode(expectedTag))
        return 0;
    std::uint8_t flags = header->conversionFlags & (kPoolOtherByteOrder | kPoolConvertRecords);
    if (flags && !converter) return 0;
    if (flags & kPoolOtherByteOrder) {
        header->ownerWord1 = Reverse32(header->ownerWord1);
        header->ownerWord2 = Reverse32(header->ownerWord2);
        header->ownerWord3 = Reverse32(header->ownerWord3);
        header->ownerWord4 = Reverse32(header->ownerWord4);
        header->allocatedSize = Reverse32(header->allocatedSize);
        header->usedSize = Reverse32(header->usedSize);
        header->highestId = Reverse16(header->highestId);
        header->capacity = Reverse16(header->capacity);
        header->firstFreeId = Reverse16(header->firstFreeId);
    }
    std::int32_t handleSize = GetHandleSize(pool);
    if (header->usedSize > static_cast<std::uint32_t>(handleSize) ||
        kSlotsStart + 4 * static_cast<std::int64_t>(header->capacity) > header->usedSize)
        return 0;
    if (flags & kPoolOtherByteOrder) {
        for (std::uint32_t id = 1; id <= header->capacity; ++id) {
            std::uint32_t& slot = Slot(pool, static_cast<std::uint16_t>(id));
            if (slot == 0) continue;
            slot = Reverse32(slot);
            std::int64_t offset = SlotOffset(slot);
            if (offset < kSlotsStart || offset + kRecordHeader > header->usedSize) return 0;
            std::uint8_t* record = Base(pool) + offset;
            Write16(record, Reverse16(Read16(record)));
            if (!(slot & kPoolSlotFreeBit)) Write16(record + 2, Reverse16(Read16(record + 2)));
        }
    }
    header->conversionFlags = 0;
    // A lock count read from a file describes another run's handle.
    header->lockCount = 0;
    header->allocatedSize = static_cast<std::uint32_t>(handleSize);
    if (!CheckStructure(pool)) return 0;
    if (flags) {
        for (std::uint32_t id = 1; id <= header->highestId; ++id) {
            std::int32_t offset;
            if (!LiveRecord(pool, static_cast<std::uint16_t>(id), &offset)) continue;
            std::uint16_t type = Read16(Base(pool) + offset + 2);
            if (type >= kPoolStringType) continue;
            PoolRecordConversion record{1, context, pool, static_cast<std::uint16_t>(id), type,
                                        offset + kRecordHeader, Header(pool)->ownerWord2, flags};
            if (converter(record) != 0) return 0;
            header = Header(pool);
        }
    }
    if (!FreeListSound(pool)) RebuildFreeList(pool);
    return 1;
}
