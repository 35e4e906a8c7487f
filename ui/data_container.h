// Data containers: numbered entries of private data kept together in one
// data handle, described by a header handle. Each framework window keeps its
// control records and its own records in one; the framework keeps its state
// entries in another. Entry sizes are rounded up to 4 bytes. An entry's
// address stays valid while the container is locked; unlocked, it may move
// when another entry is allocated.
//
// Used by the framework itself, by dialogs for their working records, and by
// modules through the host interface.
#pragma once

#include <cstdint>

#include "platform/memory.h"

using DataContainer = Handle;  // the header handle

// parameters: the initial data size in bytes (0 for none).
std::uint32_t NewDataContainer(std::uint32_t parameters, DataContainer* out);
std::uint32_t DisposeDataContainer(DataContainer container);
std::uint32_t LockDataContainer(DataContainer container);
std::uint32_t UnlockDataContainer(DataContainer container);
std::uint32_t AllocContainerEntry(DataContainer container, std::int32_t size, std::uint32_t* outEntry,
                                  void** outAddress);
std::uint32_t FreeContainerEntry(DataContainer container, std::uint32_t entry);
std::uint32_t GetContainerEntryPtr(DataContainer container, std::uint32_t entry, void** outAddress);
std::uint32_t GetContainerEntrySize(DataContainer container, std::uint32_t entry, std::int32_t* outSize);
// Operations on an entry's bytes: read them into data, write data over them,
// or copy length bytes inside the entry from offset to the offset in *data.
constexpr std::int16_t kEntryRead = 1;
constexpr std::int16_t kEntryCopy = 2;
constexpr std::int16_t kEntryWrite = 3;
std::uint32_t EditContainerEntryBytes(DataContainer container, std::uint32_t entry, std::int32_t offset,
                                      std::int16_t operation, std::int32_t length, void* data);

// A new entry holding a copy of the entry's bytes (its size kept); the new
// entry's id in *outEntry. The source entry may move with the data.
std::uint32_t CopyContainerEntry(DataContainer container, std::uint32_t entry, std::uint32_t* outEntry);
// Gives the entry a new size (rounded up to 4 bytes), keeping its first bytes
// and clearing any added ones; the entry keeps its id but may move. A locked
// container cannot move an entry that outgrows its place (memory short).
std::uint32_t ResizeContainerEntry(DataContainer container, std::uint32_t entry, std::int32_t size);

// Walking a container's entries in use, in id order.
std::uint32_t CountContainerEntries(DataContainer container, std::int32_t* outCount);
// The first entry in use after `after` (0 for the first one); a free entry
// error when there is none.
std::uint32_t GetNextContainerEntry(DataContainer container, std::uint32_t after, std::uint32_t* outEntry);
std::uint32_t GetContainerLockCount(DataContainer container, std::int32_t* outCount);
// The entry in use whose bytes hold the address; a free entry error when
// none does. The address is only compared, never read.
std::uint32_t FindContainerEntryOfAddress(DataContainer container, const void* address, std::uint32_t* outEntry);
