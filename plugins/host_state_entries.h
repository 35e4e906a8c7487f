// Host state entries that modules reach by number: one-line accessors of the
// program's own state (a null result pointer is refused with 0x5A00040D).
#pragma once

#include <cstdint>

#include "callbacks/host_api_table.h"

constexpr std::uint32_t kHostGetWindowListChanged = 518;
constexpr std::uint32_t kHostSetWindowListChanged = 519;

std::uint32_t GetWindowListChangedEntry(std::uint8_t* value);
// Any value other than 0 stores 1.
std::uint32_t SetWindowListChangedEntry(std::uint32_t value);

void RegisterHostStateEntries();
