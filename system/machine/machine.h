// Facts about the machine the program runs on.
#pragma once

#include <cstdint>

namespace sys {

// The machine's total physical memory in bytes; 0 when it cannot be told.
std::uint64_t GetPhysicalMemoryBytes();

}  // namespace sys
