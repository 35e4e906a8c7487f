// Global memory blocks: movable blocks handed between the program and the
// data objects, the clipboard and the lock-bytes objects of compound files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sys {

struct GlobalBlock {
    std::vector<std::uint8_t> bytes;
    std::uint32_t flags = 0;
    int locks = 0;
};
using GlobalHandle = GlobalBlock*;

constexpr std::uint32_t kGlobalMoveable = 0x2;
constexpr std::uint32_t kGlobalZeroInit = 0x40;
constexpr std::uint32_t kGlobalShare = 0x2000;

GlobalHandle GlobalAlloc(std::uint32_t flags, std::size_t size);  // null without memory
GlobalHandle GlobalReAlloc(GlobalHandle block, std::size_t size, std::uint32_t flags);
std::uint8_t* GlobalLock(GlobalHandle block);  // null for a null block; a block of size 0 gives its (empty) data
bool GlobalUnlock(GlobalHandle block);
std::size_t GlobalSize(GlobalHandle block);
GlobalHandle GlobalFree(GlobalHandle block);  // answers null when freed
GlobalHandle GlobalFromBytes(const void* data, std::size_t size);

}  // namespace sys
