// A rotating checksum over a counted list of groups of 32-bit words, offered
// to plug-in modules.
#pragma once

#include <cstdint>

// The block: a signed 16-bit count (count + 1 groups follow; negative: none),
// then the groups back to back in the machine's byte order, not necessarily
// aligned. A group's first word carries in its upper half the number of words
// that follow it. The caller supplies a block that holds every group read.
std::uint32_t ChecksumWordGroups(const void* list);

// Its number in the modules' host-function table.
constexpr std::uint32_t kHostChecksumWordGroups = 975;
