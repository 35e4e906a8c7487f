// Record pools: numbered records of varying size in one relocatable handle,
// addressed by byte offsets from the start of the handle's data, so that a
// pool can be locked, moved, written to a file and read back as one block
// (colour lists are stored this way). Ids are stable for the life of the pool
// and freed ids are reused. Offsets returned here stay valid only until the
// next call that adds, resizes or deletes a record.
//
// Block layout (little-endian): a 36-byte PoolHeader, `capacity` 32-bit
// slots for ids 1 to capacity, then the records in id order, each a 16-bit
// header size (4; for a free record the next free id), a 16-bit type and the
// data padded with zeros to a multiple of 4.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/four_char_code.h"
#include "platform/memory.h"

struct PoolHeader {
    FourCharCode ownerTag;
    std::uint32_t ownerWord1;
    std::uint32_t ownerWord2;  // handed to the record converter of PoolAfterRead
    std::uint8_t conversionFlags;
    std::uint8_t lockCount;
    std::uint16_t highestId;
    std::uint16_t capacity;
    std::uint16_t firstFreeId;
    std::uint32_t allocatedSize;
    std::uint32_t usedSize;
    std::uint32_t ownerWord3;
    std::uint32_t ownerWord4;
};
static_assert(sizeof(PoolHeader) == 36);

constexpr std::uint8_t kPoolOtherByteOrder = 0x01;  // conversion flag bits
constexpr std::uint8_t kPoolConvertRecords = 0x02;
constexpr std::uint16_t kPoolStringType = 0xF001;
constexpr std::int32_t kNewPoolSize = 4644;
constexpr std::int32_t kNewPoolUsedSize = 548;
// Slot word: offset of the record, padding after its data, free bit.
constexpr std::uint32_t kPoolSlotOffsetMask = 0x0FFFFFFFu;
constexpr std::uint32_t kPoolSlotFreeBit = 0x80000000u;
constexpr int kPoolSlotPaddingShift = 28;

Handle PoolCreate(FourCharCode ownerTag);

// A pool written in one go, for a maker that adds all its records at once
// (a description read from a file): the records are put together in plain
// memory and the pool's handle is made once at the end, holding what
// PoolCreate, the same PoolAddTypedRecord calls and PoolCompact would give,
// byte for byte. Data pointers stay valid until the next Add.
class PoolBuilder {
public:
    // Ids: whole growths of 128 slots, as a pool grown record by record allows.
    static constexpr std::size_t kMostIds = (65535 / 128) * 128;
    PoolBuilder() = default;
    PoolBuilder(PoolBuilder&& other) noexcept { *this = std::move(other); }
    PoolBuilder& operator=(PoolBuilder&& other) noexcept;
    PoolBuilder(const PoolBuilder&) = delete;
    PoolBuilder& operator=(const PoolBuilder&) = delete;
    ~PoolBuilder() { delete[] records_; }

    // New id (0 when the pool would have no more), its data zeroed.
    std::uint16_t Add(std::int32_t size, std::uint16_t type = 0) {
        std::uint8_t* record = Reserve(size);
        if (!record) return 0;
        std::memset(record + 4, 0, static_cast<std::size_t>((size + 3) & ~3));
        return Place(record, size, type);
    }
    // A string record of text without its end (0 for an empty text, as
    // the description records store none).
    std::uint16_t AddString(const char* text) { return text ? AddString(std::string_view(text)) : 0; }
    // The same for text of a known length (which holds no zero byte).
    std::uint16_t AddString(std::string_view text) {
        if (text.empty()) return 0;
        if (text.size() > kPoolSlotOffsetMask) {
            failed_ = true;
            return 0;
        }
        const auto size = static_cast<std::int32_t>(text.size());
        std::uint8_t* record = Reserve(size);
        if (!record) return 0;
        // Only the padding after the text is zeroed: the text covers the rest.
        std::memset(record + 4 + ((size + 3) & ~3) - 4, 0, 4);
        std::memcpy(record + 4, text.data(), text.size());
        return Place(record, size, kPoolStringType);
    }
    std::uint8_t* Data(std::uint16_t id) { return records_ + (slots_[id - 1u] & kPoolSlotOffsetMask) + 4; }
    // The pool's handle (kNoHandle when memory is short or an Add failed).
    Handle Finish(FourCharCode ownerTag) const;
    bool Failed() const { return failed_; }
    // Empty again for the next pool, keeping the room of this one unless
    // it grew large.
    void Clear() {
        if (capacity_ > (std::size_t{1} << 20)) {
            delete[] records_;
            records_ = nullptr;
            capacity_ = 0;
        }
        size_ = 0;
        slots_.clear();
        failed_ = false;
    }

private:
    // Room for a record of size data bytes at the end (its header first),
    // or null when the pool would be too large or have too many ids.
    std::uint8_t* Reserve(std::int32_t size) {
        if (failed_ || size < 0 || slots_.size() >= kMostIds ||
            size_ + static_cast<std::size_t>(size) + 8 > kPoolSlotOffsetMask / 2) {
            failed_ = true;
            return nullptr;
        }
        const std::size_t need = size_ + 4 + static_cast<std::size_t>((size + 3) & ~3);
        if (need > capacity_) Grow(need);
        return records_ + size_;
    }
    std::uint16_t Place(std::uint8_t* record, std::int32_t size, std::uint16_t type) {
        const std::uint16_t header = 4;
        std::memcpy(record, &header, 2);
        std::memcpy(record + 2, &type, 2);
        const auto occupied = static_cast<std::uint32_t>((size + 3) & ~3);
        slots_.push_back(static_cast<std::uint32_t>(size_) | ((occupied - static_cast<std::uint32_t>(size)) << kPoolSlotPaddingShift));
        size_ += 4 + occupied;
        return static_cast<std::uint16_t>(slots_.size());
    }
    void Grow(std::size_t need);

    std::uint8_t* records_ = nullptr;  // from the first record on
    std::size_t size_ = 0, capacity_ = 0;
    std::vector<std::uint32_t> slots_;   // offset within records_ and padding
    bool failed_ = false;
};
bool PoolDispose(Handle pool);

// Nesting lock: the handle is locked on the first lock and unlocked when the
// count returns to 0. Both return the new count, 65535 for a null handle.
std::uint16_t PoolLock(Handle pool);
std::uint16_t PoolUnlock(Handle pool);

// New id (0 on failure) and *dataOffset its data's offset.
std::uint16_t PoolAddTypedRecord(Handle pool, std::int32_t size, std::uint16_t type, std::int32_t* dataOffset);
std::uint16_t PoolAddRecord(Handle pool, std::int32_t size, std::int32_t* dataOffset);
// The record's new data offset, 0 on failure.
std::int32_t PoolResizeRecordData(Handle pool, std::uint16_t id, std::int32_t ignored, std::int32_t size);
std::int32_t PoolResizeRecord(Handle pool, std::uint16_t id, std::int32_t size);
void PoolDeleteRecord(Handle pool, std::uint16_t id);

// 0 when the id is 0, above the highest id, never used, free, or (type not 0) of another type.
std::int32_t PoolGetTypedRecordOffset(Handle pool, std::uint16_t id, std::uint16_t type);
std::int32_t PoolGetRecordOffset(Handle pool, std::uint16_t id);
// Data size, -1 when invalid (and *dataOffset 0).
std::int32_t PoolGetTypedRecordSize(Handle pool, std::uint16_t id, std::uint16_t type, std::int32_t* dataOffset);
std::int32_t PoolGetRecordSize(Handle pool, std::uint16_t id, std::int32_t* dataOffset);
// The record's data address when it is a live record of the type at least
// `least` bytes long (its size in *size), else null; valid until the block moves.
std::uint8_t* PoolGetTypedRecordData(Handle pool, std::uint16_t id, std::uint16_t type, std::int32_t least,
                                     std::int32_t* size = nullptr);
std::int32_t PoolGetRecordType(Handle pool, std::uint16_t id);  // 0 for id 0, -1 when invalid
std::int32_t PoolSetRecordType(Handle pool, std::uint16_t id, std::uint16_t type);  // previous, or -1

// The next id above id in use, 0 when none.
std::uint16_t PoolFirstRecordId(Handle pool);
std::uint16_t PoolNextRecordId(Handle pool, std::uint16_t id);

// Id 0 adds a string record; another id is resized to the text and rewritten.
std::uint16_t PoolStoreString(Handle pool, std::uint16_t id, const char* text);
std::uint16_t PoolAddString(Handle pool, const char* text);
// Copies at most bufferSize - 1 characters and terminates; returns the stored
// length, or -1 (and an empty buffer) for an invalid id.
std::int32_t PoolGetString(Handle pool, std::uint16_t id, std::int32_t ignored, std::int32_t bufferSize,
                           char* buffer);
int PoolCompareString(Handle pool, std::uint16_t id, const char* text, std::int32_t ignored);
int PoolCompareStringNoCase(Handle pool, std::uint16_t id, const char* text);
int PoolCompareRecordsNoCase(Handle pool, std::uint16_t id1, std::uint16_t id2);

// Drops the slots above the highest id and cuts the block to its used size.
void PoolCompact(Handle pool);
// Inserts delta zero bytes (or removes -delta bytes) before offset and moves
// the records at or after it; false when the block cannot grow.
bool PoolShiftData(Handle pool, std::int32_t offset, std::int32_t delta);

// What PoolAfterRead hands the converter for each record that is not a string.
struct PoolRecordConversion {
    std::int32_t version;  // 1
    void* context;
    Handle pool;
    std::uint16_t id;
    std::uint16_t type;
    std::int32_t dataOffset;
    std::uint32_t ownerWord;  // the header's ownerWord2
    std::uint8_t flags;       // the conversion flags the pool was read with
};
using PoolRecordConverter = std::int32_t (*)(const PoolRecordConversion& record);  // nonzero: failed

// Run after a pool block is read from a file: checks the owner tag (0 accepts
// any; the byte-reversed tag is accepted too), converts from the other byte
// order, calls the converter, and repairs the free list. Returns 1, or 0 when
// the handle is null, the tag does not match, a needed converter is missing
// or fails, or the block is damaged (sizes, slots or records out of bounds).
std::int32_t PoolAfterRead(Handle pool, FourCharCode expectedTag, PoolRecordConverter converter, void* context);
