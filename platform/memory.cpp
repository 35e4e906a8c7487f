// Memory handles and pointer blocks over the C heap.
//
// The master records live in a table of fixed-size chunks (so a record never
// moves); a handle id is (generation << 24) | index, index from 1, so that a
// stale id of a freed handle is recognised instead of reaching its slot's
// next owner (until the slot has been reused 255 times). Unknown ids behave
// as empty handles.
#include "platform/memory.h"

#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <unordered_set>
#include <vector>

namespace {

using MasterRecord = handle_table::Record;

// Header of a data block: the logical size and a word this layer keeps for
// itself (the capacity actually allocated, which may exceed the rounding of
// the logical size after an in-place shrink).
struct DataBlockHeader {
    std::uint32_t size;
    std::uint32_t capacity;
};
static_assert(sizeof(DataBlockHeader) == kHandleBlockHeader);

// Header of a pointer block: the requested size and the flags word.
struct PointerHeader {
    std::uint32_t size;
    std::uint32_t flags;
};
static_assert(sizeof(PointerHeader) == 8);
constexpr std::uint32_t kPointerMagic = 0x504D5200u;

constexpr int kChunkBits = handle_table::kChunkBits;
constexpr std::uint32_t kChunkSize = 1u << kChunkBits;
constexpr std::uint32_t kIndexMask = 0x00FFFFFFu;
constexpr std::uint32_t kMaxIndex = kIndexMask;

struct MemoryState {
    std::vector<std::unique_ptr<MasterRecord[]>> chunks;
    std::vector<MasterRecord*> chunkTable;  // the chunks' addresses, for DerefHandle
    std::uint32_t nextIndex = 1;   // first never-used index
    std::deque<std::uint32_t> freeIndexes;  // reused oldest first, so generations wrap slowly
    std::int32_t liveHandles = 0;
    std::unordered_set<void*> pointers;  // live pointer blocks (their headers)
};

// Blocks up to 32 MB (picture data, text pages) come from the heap, not from
// mappings of their own: a block freed by a purge or a close leaves its pages
// to the next block instead of handing them to the kernel, which would zero
// and fault them in again. Only the top of the heap goes back to the system.
const bool gHeapBlocksKept = [] { return mallopt(M_MMAP_THRESHOLD, 32 << 20) == 1; }();

MemoryState* gState = nullptr;
}  // namespace

namespace handle_table {
Record* const* gChunks = nullptr;
std::uint32_t gLimit = 0;
}  // namespace handle_table

namespace {
MemoryError gMemoryError = kMemoryOk;
PurgeProcedure gPurgeProcedure = nullptr;
std::uint32_t gMemoryLayerWord = 0;

std::int64_t gAllocationCount = 0;
std::int64_t gRefusedCount = 0;    // allocations refused, planned or not
std::int64_t gFailAfter = -1;      // successes left before failing; -1: no plan
std::int64_t gFailuresLeft = 0;    // -1: fail forever once started
std::int64_t gFailPeriod = 0;      // >0: every period-th allocation fails
std::int64_t gPeriodCount = 0;     // allocations since the period began

MemoryState& State() {
    if (!gState) gState = new MemoryState;
    return *gState;
}

// Every allocation passes here first so tests can simulate a full heap.
bool AllocationAllowed() {
    ++gAllocationCount;
    if (gFailPeriod > 0 && ++gPeriodCount == gFailPeriod) {
        gPeriodCount = 0;
        ++gRefusedCount;
        return false;
    }
    if (gFailAfter < 0) return true;
    if (gFailAfter > 0) {
        --gFailAfter;
        return true;
    }
    if (gFailuresLeft == 0) {
        gFailAfter = -1;
        return true;
    }
    if (gFailuresLeft > 0) --gFailuresLeft;
    ++gRefusedCount;
    return false;
}

MasterRecord* FindRecord(Handle handle) {
    if (handle == kNoHandle || !gState) return nullptr;
    std::uint32_t index = handle & kIndexMask;
    if (index == 0 || index >= gState->nextIndex) return nullptr;
    MasterRecord& record = gState->chunks[index >> kChunkBits][index & (kChunkSize - 1)];
    if (!record.inUse || record.generation != (handle >> 24)) return nullptr;
    return &record;
}

DataBlockHeader* HeaderOf(const MasterRecord& record) {
    return reinterpret_cast<DataBlockHeader*>(record.data - kHandleBlockHeader);
}

std::uint8_t* NewDataBlock(std::int32_t size) {
    if (size < 0 || !AllocationAllowed()) return nullptr;
    std::int32_t blockSize = HandleBlockSize(size);
    auto* block = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(blockSize)));
    if (!block) {
        ++gRefusedCount;
        return nullptr;
    }
    auto* header = reinterpret_cast<DataBlockHeader*>(block);
    header->size = static_cast<std::uint32_t>(size);
    header->capacity = static_cast<std::uint32_t>(blockSize);
    return block + kHandleBlockHeader;
}

void FreeDataBlock(std::uint8_t* data) {
    if (data) std::free(data - kHandleBlockHeader);
}

Handle NewMasterRecord() {
    MemoryState& state = State();
    if (!AllocationAllowed()) return kNoHandle;
    std::uint32_t index;
    if (!state.freeIndexes.empty()) {
        index = state.freeIndexes.front();
        state.freeIndexes.pop_front();
    } else {
        if (state.nextIndex > kMaxIndex) return kNoHandle;
        index = state.nextIndex;
        if ((index >> kChunkBits) >= state.chunks.size()) {
            state.chunks.emplace_back(new (std::nothrow) MasterRecord[kChunkSize]);
            if (!state.chunks.back()) {
                state.chunks.pop_back();
                return kNoHandle;
            }
            state.chunkTable.push_back(state.chunks.back().get());
            handle_table::gChunks = state.chunkTable.data();
        }
        ++state.nextIndex;
        handle_table::gLimit = state.nextIndex;
    }
    MasterRecord& record = state.chunks[index >> kChunkBits][index & (kChunkSize - 1)];
    // Generation 0 is never used, so a handle id is never 0 and never repeats
    // the id of the slot's previous owner.
    record.generation = static_cast<std::uint8_t>(record.generation % 255 + 1);
    record.inUse = true;
    record.data = nullptr;
    record.state = 0;
    ++state.liveHandles;
    return (static_cast<Handle>(record.generation) << 24) | index;
}

void ReleaseMasterRecord(Handle handle, MasterRecord& record) {
    record.inUse = false;
    record.data = nullptr;
    record.state = 0;
    gState->freeIndexes.push_back(handle & kIndexMask);
    --gState->liveHandles;
}

Handle NewHandleWithData(std::int32_t size, bool clear) {
    Handle handle = NewMasterRecord();
    if (handle == kNoHandle) {
        gMemoryError = kMemoryFull;
        return kNoHandle;
    }
    std::uint8_t* data = NewDataBlock(size);
    MasterRecord* record = FindRecord(handle);
    if (!data) {
        ReleaseMasterRecord(handle, *record);
        gMemoryError = kMemoryFull;
        return kNoHandle;
    }
    if (clear) std::memset(data, 0, static_cast<std::size_t>(size));
    record->data = data;
    gMemoryError = kMemoryOk;
    return handle;
}

PointerHeader* PointerHeaderOf(const void* address) {
    return reinterpret_cast<PointerHeader*>(const_cast<std::uint8_t*>(static_cast<const std::uint8_t*>(address)) -
                                            sizeof(PointerHeader));
}

void* NewPointer(std::int32_t size, bool clear) {
    if (size < 0 || !AllocationAllowed()) {
        gMemoryError = kMemoryFull;
        return nullptr;
    }
    std::size_t rounded = (static_cast<std::size_t>(size) + 3) & ~std::size_t{3};
    auto* block = static_cast<std::uint8_t*>(std::malloc(sizeof(PointerHeader) + rounded));
    if (!block) {
        ++gRefusedCount;
        gMemoryError = kMemoryFull;
        return nullptr;
    }
    auto* header = reinterpret_cast<PointerHeader*>(block);
    header->size = static_cast<std::uint32_t>(size);
    header->flags = kPointerMagic;
    if (clear) std::memset(block + sizeof(PointerHeader), 0, rounded);
    State().pointers.insert(block);
    gMemoryError = kMemoryOk;
    return block + sizeof(PointerHeader);
}

}  // namespace

std::int16_t CreateMemoryHeaps() {
    State();
    gMemoryError = kMemoryOk;
    return 0;
}

std::int16_t DestroyMemoryHeaps() {
    if (gState) {
        // Every handle is freed, but the slots keep their generations, so an id
        // held across the shut-down never names a handle made afterwards.
        gState->freeIndexes.clear();
        for (std::uint32_t index = gState->nextIndex - 1; index >= 1; --index) {
            MasterRecord& record = gState->chunks[index >> kChunkBits][index & (kChunkSize - 1)];
            if (record.inUse) FreeDataBlock(record.data);
            record.inUse = false;
            record.data = nullptr;
            record.state = 0;
            gState->freeIndexes.push_back(index);
        }
        gState->liveHandles = 0;
        // Pointer blocks are let go of rather than freed: records that were
        // allocated once for the whole run (the document table, device
        // records) may still be read by code that runs after a shut-down.
        gState->pointers.clear();
    }
    gMemoryError = kMemoryOk;
    return 0;
}

MemoryError GetMemoryError() { return gMemoryError; }

void MoveBytes(const void* source, void* destination, std::int32_t count) {
    if (count > 0 && source && destination) std::memmove(destination, source, static_cast<std::size_t>(count));
    gMemoryError = kMemoryOk;
}

void* AllocatePointer(std::int32_t size) { return NewPointer(size, false); }
void* AllocatePointerClear(std::int32_t size) { return NewPointer(size, true); }

std::int32_t GetPointerSize(const void* address) {
    gMemoryError = kMemoryOk;
    if (!address) return 0;
    return static_cast<std::int32_t>(PointerHeaderOf(address)->size);
}

void SetPointerSize(void* address, std::int32_t size) {
    if (!address) {
        gMemoryError = kMemoryOk;
        return;
    }
    PointerHeader* header = PointerHeaderOf(address);
    if (size < 0 || static_cast<std::uint32_t>(size) > header->size) {
        gMemoryError = kMemoryFull;
        return;
    }
    // The block is kept where it is; only the recorded size drops.
    header->size = static_cast<std::uint32_t>(size);
    gMemoryError = kMemoryOk;
}

bool IsLivePointer(const void* address) {
    return address != nullptr && State().pointers.count(PointerHeaderOf(address)) != 0;
}

bool FreePointer(void* address) {
    if (!address) {
        gMemoryError = kFreeFailed;
        return false;
    }
    PointerHeader* header = PointerHeaderOf(address);
    // Not one of our blocks, or freed already: refusing beats corrupting the heap.
    if (State().pointers.erase(header) == 0) {
        gMemoryError = kFreeFailed;
        return false;
    }
    header->flags = 0;
    std::free(header);
    gMemoryError = kMemoryOk;
    return true;
}

Handle AllocateEmptyHandle() {
    Handle handle = NewMasterRecord();
    gMemoryError = handle ? kMemoryOk : kMemoryFull;
    return handle;
}

Handle AllocateHandle(std::int32_t size) { return NewHandleWithData(size, false); }
Handle AllocateHandleClear(std::int32_t size) { return NewHandleWithData(size, true); }

MemoryError CopyBytesToNewHandle(const void* source, Handle* out, std::int32_t size) {
    if (!out) return gMemoryError = kNilHandle;
    Handle handle = NewHandleWithData(size, false);
    *out = handle;
    if (handle == kNoHandle) return gMemoryError;
    if (size > 0 && source) std::memcpy(DerefHandle(handle), source, static_cast<std::size_t>(size));
    return gMemoryError = kMemoryOk;
}

MemoryError CloneHandleInPlace(Handle* variable) {
    if (!variable) return gMemoryError = kNilHandle;
    MasterRecord* record = FindRecord(*variable);
    if (!record || !record->data) return gMemoryError = kNilHandle;
    std::int32_t size = static_cast<std::int32_t>(HeaderOf(*record)->size);
    Handle copy = NewHandleWithData(size, false);
    if (copy == kNoHandle) return gMemoryError;
    // The new record may have grown the table; look the source up again.
    record = FindRecord(*variable);
    std::memcpy(DerefHandle(copy), record->data, static_cast<std::size_t>(size));
    *variable = copy;
    return gMemoryError = kMemoryOk;
}

MemoryError CopyHandleData(Handle source, Handle destination) {
    MasterRecord* from = FindRecord(source);
    MasterRecord* to = FindRecord(destination);
    if (!from || !from->data || !to) return gMemoryError = kNilHandle;
    std::int32_t size = static_cast<std::int32_t>(HeaderOf(*from)->size);
    if (source == destination) return gMemoryError = kMemoryOk;
    if (to->data) {
        if (!ResizeHandle(destination, size)) return gMemoryError;
    } else {
        ReallocateHandleData(destination, size);
        if (gMemoryError != kMemoryOk) return gMemoryError;
    }
    std::memcpy(to->data, from->data, static_cast<std::size_t>(size));
    return gMemoryError = kMemoryOk;
}

void ReallocateHandleData(Handle handle, std::int32_t size) {
    MasterRecord* record = FindRecord(handle);
    if (!record) {
        gMemoryError = kNilHandle;
        return;
    }
    std::uint8_t* data = NewDataBlock(size);
    if (!data) {
        gMemoryError = kMemoryFull;
        return;
    }
    FreeDataBlock(record->data);
    record->data = data;
    record->state = 0;
    gMemoryError = kMemoryOk;
}

std::int32_t GetHandleSize(Handle handle) {
    MasterRecord* record = FindRecord(handle);
    if (!record || !record->data) {
        gMemoryError = kNilHandle;
        return 0;
    }
    gMemoryError = kMemoryOk;
    return static_cast<std::int32_t>(HeaderOf(*record)->size);
}

void* DerefHandleWithSize(Handle handle, std::int32_t* size) {
    MasterRecord* record = FindRecord(handle);
    if (!record || !record->data) {
        gMemoryError = kNilHandle;
        *size = 0;
        return record ? record->data : nullptr;
    }
    gMemoryError = kMemoryOk;
    *size = static_cast<std::int32_t>(HeaderOf(*record)->size);
    return record->data;
}

bool ResizeHandle(Handle handle, std::int32_t size) {
    MasterRecord* record = FindRecord(handle);
    if (!record || !record->data) {
        gMemoryError = kNilHandle;
        return false;
    }
    if (size < 0) {
        gMemoryError = kMemoryFull;
        return false;
    }
    DataBlockHeader* header = HeaderOf(*record);
    std::int32_t oldBlock = HandleBlockSize(static_cast<std::int32_t>(header->size));
    std::int32_t newBlock = HandleBlockSize(size);
    if (newBlock > oldBlock) {
        if (record->state & kHandleLockedBit) {
            gMemoryError = kMemoryFull;  // a locked handle never moves
            return false;
        }
        if (static_cast<std::uint32_t>(newBlock) > header->capacity) {
            if (!AllocationAllowed()) {
                gMemoryError = kMemoryFull;
                return false;
            }
            void* grown = std::realloc(header, static_cast<std::size_t>(newBlock));
            if (!grown) {
                ++gRefusedCount;
                gMemoryError = kMemoryFull;
                return false;
            }
            header = static_cast<DataBlockHeader*>(grown);
            header->capacity = static_cast<std::uint32_t>(newBlock);
            record->data = reinterpret_cast<std::uint8_t*>(header) + kHandleBlockHeader;
        }
    }
    // Shrinking keeps the block where it is.
    header->size = static_cast<std::uint32_t>(size);
    gMemoryError = kMemoryOk;
    return true;
}

std::uint8_t GetHandleState(Handle handle) {
    MasterRecord* record = FindRecord(handle);
    if (!record || !record->data) {
        gMemoryError = kNilHandle;
        return 0;
    }
    gMemoryError = kMemoryOk;
    return static_cast<std::uint8_t>(record->state);
}

std::int32_t SetHandleState(Handle handle, std::uint8_t state) {
    MasterRecord* record = FindRecord(handle);
    if (!record || !record->data) {
        gMemoryError = kNilHandle;
        return 0;
    }
    record->state = static_cast<std::int8_t>(state);
    gMemoryError = kMemoryOk;
    return record->state;
}

namespace {
void ChangeStateBits(Handle handle, std::uint8_t set, std::uint8_t clear) {
    MasterRecord* record = FindRecord(handle);
    if (!record) {
        gMemoryError = kNilHandle;
        return;
    }
    std::uint8_t bits = static_cast<std::uint8_t>(record->state);
    bits = static_cast<std::uint8_t>((bits | set) & ~clear);
    record->state = static_cast<std::int8_t>(bits);
    gMemoryError = kMemoryOk;
}
}  // namespace

void LockHandle(Handle handle) { ChangeStateBits(handle, kHandleLockedBit, 0); }
void UnlockHandle(Handle handle) { ChangeStateBits(handle, 0, kHandleLockedBit); }
void MakeHandlePurgeable(Handle handle) { ChangeStateBits(handle, kHandlePurgeableBit, 0); }
void MakeHandleUnpurgeable(Handle handle) { ChangeStateBits(handle, 0, kHandlePurgeableBit); }

bool IsHandleLocked(Handle handle) {
    MasterRecord* record = FindRecord(handle);
    return record && (record->state & kHandleLockedBit);
}

void EmptyHandleData(Handle handle) {
    MasterRecord* record = FindRecord(handle);
    if (!record) {
        gMemoryError = kNilHandle;
        return;
    }
    if (record->state & kHandleLockedBit) {
        gMemoryError = kHandleLocked;
        return;
    }
    FreeDataBlock(record->data);
    record->data = nullptr;
    gMemoryError = kMemoryOk;
}

bool FreeHandle(Handle handle) {
    MasterRecord* record = FindRecord(handle);
    if (!record) {
        gMemoryError = kNilHandle;
        return false;
    }
    if (record->data) {
        record->state &= ~static_cast<std::int32_t>(kHandleLockedBit);
        EmptyHandleData(handle);
        if (gMemoryError != kMemoryOk) return false;
    }
    ReleaseMasterRecord(handle, *record);
    gMemoryError = kMemoryOk;
    return true;
}

bool DisposeHandleAndClear(Handle* variable) {
    if (!variable) return false;
    bool result = false;
    if (*variable != kNoHandle) result = FreeHandle(*variable);
    *variable = kNoHandle;
    return result;
}

bool DisposePathAndClear(Handle* variable) { return DisposeHandleAndClear(variable); }

void SetPurgeProcedure(PurgeProcedure procedure) {
    gPurgeProcedure = procedure;
    gMemoryError = kMemoryOk;
}
PurgeProcedure GetPurgeProcedure() { return gPurgeProcedure; }

std::uint32_t GetMemoryLayerWord() { return gMemoryLayerWord; }
std::uint32_t SetMemoryLayerWord(std::uint32_t word) {
    std::uint32_t previous = gMemoryLayerWord;
    gMemoryLayerWord = word;
    return previous;
}

std::int32_t CountLiveHandles() { return gState ? gState->liveHandles : 0; }
std::int32_t CountLivePointers() { return gState ? static_cast<std::int32_t>(gState->pointers.size()) : 0; }

void FailAllocationsAfter(std::int64_t successes, std::int64_t failures) {
    gFailAfter = successes < 0 ? 0 : successes;
    gFailuresLeft = failures;
}

void FailEveryNthAllocation(std::int64_t period) {
    gFailPeriod = period > 0 ? period : 0;
    gPeriodCount = 0;
}

void StopFailingAllocations() {
    gFailAfter = -1;
    gFailuresLeft = 0;
    gFailPeriod = 0;
    gPeriodCount = 0;
}

std::int64_t GetAllocationCount() { return gAllocationCount; }
std::int64_t GetRefusedAllocationCount() { return gRefusedCount; }
