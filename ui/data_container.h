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
