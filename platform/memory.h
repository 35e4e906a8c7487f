// Memory handles and pointer blocks.
//
// A handle is a 32-bit id into the table of master records; each record
// holds the address of the handle's data block and a state word. Data may
// move when an unlocked handle grows, so callers re-read DerefHandle after
// any call that can resize it. Data blocks are rounded to 128 bytes (with an
// 8-byte header) so that small growth happens in place; a locked handle never
// moves. Pointer blocks never move.
//
// Every operation sets the memory error word (GetMemoryError), 0 on success:
// kMemoryFull (-108), kNilHandle (-109), kFreeFailed (-111), kHandleLocked
// (-112). Allocation failures are final: nothing here purges or retries.
// Used by every subsystem and, unchanged, by plug-in modules.
#pragma once

#include <cstdint>

using Handle = std::uint32_t;
constexpr Handle kNoHandle = 0;

using MemoryError = std::int16_t;
constexpr MemoryError kMemoryOk = 0;
constexpr MemoryError kMemoryFull = -108;
constexpr MemoryError kNilHandle = -109;
constexpr MemoryError kFreeFailed = -111;
constexpr MemoryError kHandleLocked = -112;

// State bits of a handle (the state byte; the state word holds it sign-extended).
constexpr std::uint8_t kHandleLockedBit = 0x80;
constexpr std::uint8_t kHandlePurgeableBit = 0x40;
constexpr std::uint8_t kHandleResourceBit = 0x20;

// Data blocks are (size + kHandleBlockHeader) rounded up to kHandleBlockRounding.
constexpr std::int32_t kHandleBlockHeader = 8;
constexpr std::int32_t kHandleBlockRounding = 128;
constexpr std::int32_t HandleBlockSize(std::int32_t size) {
    return static_cast<std::int32_t>(
        (static_cast<std::int64_t>(size) + kHandleBlockHeader + kHandleBlockRounding - 1) /
        kHandleBlockRounding * kHandleBlockRounding);
}

// Platform start-up and shut-down. The layer also works before CreateMemoryHeaps
// (it starts itself on first use), so static data and tests need no set-up.
std::int16_t CreateMemoryHeaps();   // 0, or -1
// 0, or -112; frees every handle and lets go of every pointer block.
std::int16_t DestroyMemoryHeaps();

MemoryError GetMemoryError();

// Copies count bytes; the ranges may overlap.
void MoveBytes(const void* source, void* destination, std::int32_t count);

// Pointer blocks (non-relocatable).
void* AllocatePointer(std::int32_t size);
void* AllocatePointerClear(std::int32_t size);
std::int32_t GetPointerSize(const void* address);
// Shrinking only: a larger size fails with -108 and changes nothing.
void SetPointerSize(void* address, std::int32_t size);
bool FreePointer(void* address);
// Whether the address is a live block of AllocatePointer: what another
// module hands back is checked before its size is read.
bool IsLivePointer(const void* address);

// Handles.
Handle AllocateEmptyHandle();
Handle AllocateHandle(std::int32_t size);  // contents undefined
Handle AllocateHandleClear(std::int32_t size);
// New handle holding a copy of size bytes; *out is 0 on failure; -109 without out.
MemoryError CopyBytesToNewHandle(const void* source, Handle* out, std::int32_t size);
// Replaces *variable with a new handle holding a copy of its data; the old
// handle is left allocated and unchanged for its other holders.
MemoryError CloneHandleInPlace(Handle* variable);
// Resizes destination to source's size and copies the data.
MemoryError CopyHandleData(Handle source, Handle destination);
// A new data block of size bytes; the state becomes 0 and the old block is
// freed. On failure the handle keeps its old block.
void ReallocateHandleData(Handle handle, std::int32_t size);

// The master records as the data address is read from them: chunks of 4096
// records, indexed by the low 24 bits of a handle id below the limit (the
// first index never given out; 0 before the first handle).
namespace handle_table {
struct Record {
    std::uint8_t* data = nullptr;  // first data byte; null when empty
    std::int32_t state = 0;
    std::uint8_t generation = 0;
    bool inUse = false;
};
inline constexpr int kChunkBits = 12;
extern Record* const* gChunks;
extern std::uint32_t gLimit;
}  // namespace handle_table

// The data address (nullptr for an empty or unknown handle). Does not set the
// error word.
inline void* DerefHandle(Handle handle) {
    const std::uint32_t index = handle & 0x00FFFFFFu;
    if (index == 0 || index >= handle_table::gLimit) return nullptr;
    const handle_table::Record& record =
        handle_table::gChunks[index >> handle_table::kChunkBits][index & ((1u << handle_table::kChunkBits) - 1)];
    return record.inUse && record.generation == (handle >> 24) ? record.data : nullptr;
}
template <typename T>
T* DerefHandleAs(Handle handle) {
    return static_cast<T*>(DerefHandle(handle));
}

std::int32_t GetHandleSize(Handle handle);  // 0 and -109 when empty
// DerefHandle and GetHandleSize in one look-up: the data address, with its
// size in *size (0 for an empty or unknown handle); sets the error word as
// GetHandleSize does.
void* DerefHandleWithSize(Handle handle, std::int32_t* size);
// Grows or shrinks in place where the 128-byte rounding allows; a locked
// handle that would need a larger block fails with -108 and is unchanged.
bool ResizeHandle(Handle handle, std::int32_t size);

std::uint8_t GetHandleState(Handle handle);                      // 0 and -109 when empty
std::int32_t SetHandleState(Handle handle, std::uint8_t state);  // the state word stored
void LockHandle(Handle handle);
void UnlockHandle(Handle handle);  // locking is not counted
void MakeHandlePurgeable(Handle handle);
void MakeHandleUnpurgeable(Handle handle);
bool IsHandleLocked(Handle handle);

// Frees the data and leaves the handle empty; -112 on a locked handle.
void EmptyHandleData(Handle handle);
// Unlocks, empties and frees the handle.
bool FreeHandle(Handle handle);
// Frees *variable when it is not 0 and stores 0 in it.
bool DisposeHandleAndClear(Handle* variable);
bool DisposePathAndClear(Handle* variable);

// The purge procedure is kept for its owners; this layer never calls it.
using PurgeProcedure = std::int32_t (*)(std::int32_t needed);
void SetPurgeProcedure(PurgeProcedure procedure);
PurgeProcedure GetPurgeProcedure();

// One 32-bit word kept for plug-in modules.
std::uint32_t GetMemoryLayerWord();
std::uint32_t SetMemoryLayerWord(std::uint32_t word);  // returns the previous word

// Counts for leak checks and tests.
std::int32_t CountLiveHandles();
std::int32_t CountLivePointers();

// Test hook: after `successes` more allocations succeed, the following
// `failures` allocations fail as if the heap were full (-1: all of them).
// Each pointer block, master record, data block and growing resize counts.
void FailAllocationsAfter(std::int64_t successes, std::int64_t failures = -1);
// Test hook: every period-th allocation from now on fails (0: none), beside
// any plan of FailAllocationsAfter; StopFailingAllocations ends both.
void FailEveryNthAllocation(std::int64_t period);
void StopFailingAllocations();
std::int64_t GetAllocationCount();  // allocations attempted since start
// Allocations refused since start, by a test plan or by the heap: a caller
// that must not go on with part of its work missing compares two readings.
std::int64_t GetRefusedAllocationCount();
