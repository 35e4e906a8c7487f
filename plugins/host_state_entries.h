// Host state entries that modules reach by number: one-line accessors of the
// program's own state. A getter writes through its result pointer (null is
// refused with 0x5A00040D and nothing written) and answers 0; addresses and
// the current objects are native-width words, handles 32-bit ids. Entries
// about the calling module answer 0x5A000408 while no module is being
// called.
#pragma once

#include <cstdint>

#include "callbacks/host_api_table.h"

constexpr std::uint32_t kHostGetWindowListChanged = 518;
constexpr std::uint32_t kHostSetWindowListChanged = 519;

std::uint32_t GetWindowListChangedEntry(std::uint8_t* value);
// Any value other than 0 stores 1.
std::uint32_t SetWindowListChangedEntry(std::uint32_t value);

// The number of file types document opening lists (the program's five and
// the modules'). Setting it takes only the program's five (the modules'
// types go) or the count as it stands; other values give 0x5A000412.
std::uint32_t GetFileTypeCount(std::uint16_t* count);
std::uint32_t SetFileTypeCount(std::uint32_t value);

// The flag modules set with entry 2540 (and read with 2539): while it is
// set, the procedure slots' routines take back the host state a module
// changed in the host callback record after each call.
bool GetStateSyncFlag();

// The constants the interface gives out.
constexpr std::uint32_t kHostVersion11 = 11;
constexpr std::uint32_t kHostRecordVersion = 14;

// The program-wide mode that suppresses the drawing of text selections
// (entries 1825 and 1826).
bool IsSelectionSuppressionOn();

void RegisterHostStateEntries();
// The entries over the program's state words, menus and print settings
// (called by RegisterHostStateEntries).
void RegisterHostStateWords();
