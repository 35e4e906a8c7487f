// Checking and repairing colour lists read from files, preparing them for
// use, and swapping their records between the two byte orders of files.
#pragma once

#include <cstdint>

#include "colour/colour_list.h"
#include "platform/record_pool.h"

constexpr std::int32_t kColorListRepaired = 0x10000;

// The first failure's code (0 when sound), plus 0x10000 when something was
// repaired; 1 when there is no list.
std::int32_t ValidateColorList(Handle list, bool repair);
// Swaps a stored list's records, checks and repairs it and brings its values
// up to date; false when it is not usable (the repairs it could make remain).
bool PrepareLoadedColorList(Handle list);
// The record converter of colour lists (see PoolAfterRead). Symmetric: it
// turns either byte order into the other.
std::int32_t SwapColorListRecord(const PoolRecordConversion& record);
// Stored form in the other byte order, for writers of such files: every
// record swapped and the pool flagged, so that reading it swaps it back.
bool ConvertColorListToOtherByteOrder(Handle list);
