#include "system/ole/global_memory.h"

#include <cstring>
#include <new>

namespace sys {

GlobalHandle GlobalAlloc(std::uint32_t flags, std::size_t size) {
    auto* block = new (std::nothrow) GlobalBlock;
    if (!block) return nullptr;
    try {
        block->bytes.assign(size, 0);
    } catch (const std::bad_alloc&) {
        delete block;
        return nullptr;
    }
    block->flags = flags;
    return block;
}

GlobalHandle GlobalReAlloc(GlobalHandle block, std::size_t size, std::uint32_t) {
    if (!block) return nullptr;
    try {
        block->bytes.resize(size, 0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return block;
}

std::uint8_t* GlobalLock(GlobalHandle block) {
    if (!block) return nullptr;
    ++block->locks;
    static std::uint8_t empty = 0;
    return block->bytes.empty() ? &empty : block->bytes.data();
}

bool GlobalUnlock(GlobalHandle block) {
    if (!block || block->locks == 0) return false;
    return --block->locks > 0;
}

std::size_t GlobalSize(GlobalHandle block) { return block ? block->bytes.size() : 0; }

GlobalHandle GlobalFree(GlobalHandle block) {
    delete block;
    return nullptr;
}

GlobalHandle GlobalFromBytes(const void* data, std::size_t size) {
    GlobalHandle block = GlobalAlloc(kGlobalMoveable, size);
    if (block && size) std::memcpy(block->bytes.data(), data, size);
    return block;
}

}  // namespace sys
