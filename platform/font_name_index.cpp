// Name indexes: bucketed packed names, walked from the bucket's start or from
// the last name found when the next one lies after it in the same bucket.
#include "platform/font_name_index.h"

#include <cstring>
#include <strings.h>

#include "platform/resource_manager.h"
#include "platform/unaligned.h"

namespace {

struct Position {
    Handle table = kNoHandle;
    std::int32_t bucket = -1;
    std::int32_t index = 0;
    std::int32_t offset = 0;
};
Position gLast;

using unaligned::Get;
using unaligned::Put;

std::int32_t BucketOf(const char* name) {
    const auto b = static_cast<std::uint8_t>(static_cast<std::uint8_t>(name[0]) - 'A');
    return b > 25 ? 25 : b;
}

std::uint32_t BucketOffset(const std::uint8_t* bytes, std::int32_t b) { return Get<std::uint32_t>(bytes, 4 * b); }
std::uint16_t FirstIndex(const std::uint8_t* bytes, std::int32_t b) {
    return Get<std::uint16_t>(bytes, kNameIndexFirstIndexes + 2 * b);
}

// The end (index) of a bucket: the next bucket's first index, or the count.
std::int32_t BucketEnd(const std::uint8_t* bytes, std::int32_t b) {
    return b < 25 ? FirstIndex(bytes, b + 1) : Get<std::uint16_t>(bytes, kNameIndexCount);
}

void MarkChanged(Handle index) {
    if (GetResourceHomeFile(index) >= 0) MarkResourceChanged(index);
}

}  // namespace

Handle NewNameIndex() {
    Handle index = AllocateHandleClear(kNameIndexHeaderSize);
    if (index == kNoHandle) return kNoHandle;
    auto* bytes = DerefHandleAs<std::uint8_t>(index);
    for (std::int32_t b = 0; b < kNameIndexBuckets; ++b) Put<std::uint32_t>(bytes, 4 * b, kNameIndexHeaderSize);
    return index;
}

bool IsValidNameIndex(Handle index) {
    const std::int32_t size = GetHandleSize(index);
    if (size < kNameIndexHeaderSize) return false;
    const auto* bytes = DerefHandleAs<const std::uint8_t>(index);
    const std::int32_t count = Get<std::uint16_t>(bytes, kNameIndexCount);
    // Walk every name once: the bucket starts must fall on the names they
    // say, in order, and the names must end inside the handle.
    std::int32_t offset = kNameIndexHeaderSize;
    std::int32_t name = 0;
    for (std::int32_t b = 0; b < kNameIndexBuckets; ++b) {
        if (FirstIndex(bytes, b) != name || BucketOffset(bytes, b) != static_cast<std::uint32_t>(offset)) return false;
        const std::int32_t end = BucketEnd(bytes, b);
        if (end < name || end > count) return false;
        for (; name < end; ++name) {
            const void* nul = std::memchr(bytes + offset, 0, static_cast<std::size_t>(size - offset));
            if (!nul || offset >= size) return false;
            offset = static_cast<std::int32_t>(static_cast<const std::uint8_t*>(nul) - bytes) + 1;
        }
    }
    return name == count && offset == size;
}

std::int16_t CountNameIndexEntries(Handle index) {
    if (GetHandleSize(index) < kNameIndexHeaderSize) return 0;
    return static_cast<std::int16_t>(Get<std::uint16_t>(DerefHandleAs<const std::uint8_t>(index), kNameIndexCount));
}

std::int16_t LookUpNameIndex(Handle index, const char* name, bool add, bool* added) {
    if (added) *added = false;
    if (!name || !name[0]) return -1;
    const std::int32_t size = GetHandleSize(index);
    if (size < kNameIndexHeaderSize) return -1;
    const auto* bytes = DerefHandleAs<const std::uint8_t>(index);
    const std::int32_t b = BucketOf(name);
    std::int32_t at = FirstIndex(bytes, b);
    std::int32_t offset = static_cast<std::int32_t>(BucketOffset(bytes, b));
    const std::int32_t end = BucketEnd(bytes, b);
    if (gLast.table == index && gLast.bucket == b && gLast.offset < size && gLast.index >= at && gLast.index < end &&
        gLast.offset >= offset && bytes[gLast.offset - 1] == 0) {
        const char* last = reinterpret_cast<const char*>(bytes + gLast.offset);
        if (strncasecmp(last, name, static_cast<std::size_t>(size - gLast.offset)) <= 0) {
            at = gLast.index;
            offset = gLast.offset;
        }
    }
    if (offset < kNameIndexHeaderSize || offset > size || end > Get<std::uint16_t>(bytes, kNameIndexCount)) return -1;
    for (; at < end; ++at) {
        const void* nul = std::memchr(bytes + offset, 0, static_cast<std::size_t>(size - offset));
        if (!nul) return -1;  // damaged: the names run past the handle
        const char* here = reinterpret_cast<const char*>(bytes + offset);
        const int order = strcasecmp(here, name);
        if (order == 0) {
            gLast = {index, b, at, offset};
            return static_cast<std::int16_t>(at);
        }
        if (order > 0) break;
        offset = static_cast<std::int32_t>(static_cast<const std::uint8_t*>(nul) - bytes) + 1;
    }
    if (!add) return -1;
    const std::int32_t count = Get<std::uint16_t>(bytes, kNameIndexCount);
    if (count >= 0x7FFF) return -1;
    const std::int32_t length = static_cast<std::int32_t>(std::strlen(name)) + 1;
    if (!ResizeHandle(index, size + length)) return -1;
    auto* out = DerefHandleAs<std::uint8_t>(index);
    std::memmove(out + offset + length, out + offset, static_cast<std::size_t>(size - offset));
    std::memcpy(out + offset, name, static_cast<std::size_t>(length));
    for (std::int32_t later = b + 1; later < kNameIndexBuckets; ++later) {
        Put<std::uint32_t>(out, 4 * later, BucketOffset(out, later) + static_cast<std::uint32_t>(length));
        Put<std::uint16_t>(out, kNameIndexFirstIndexes + 2 * later, static_cast<std::uint16_t>(FirstIndex(out, later) + 1));
    }
    Put<std::uint16_t>(out, kNameIndexCount, static_cast<std::uint16_t>(count + 1));
    gLast = {};
    MarkChanged(index);
    if (added) *added = true;
    return static_cast<std::int16_t>(at);
}

bool RemoveNameIndexEntry(Handle index, std::int16_t entry) {
    const std::int32_t size = GetHandleSize(index);
    if (size < kNameIndexHeaderSize || entry < 0) return false;
    auto* bytes = DerefHandleAs<std::uint8_t>(index);
    const std::int32_t count = Get<std::uint16_t>(bytes, kNameIndexCount);
    if (entry >= count) return false;
    std::int32_t offset = kNameIndexHeaderSize;
    for (std::int32_t i = 0; i < entry; ++i) {
        const void* nul = std::memchr(bytes + offset, 0, static_cast<std::size_t>(size - offset));
        if (!nul) return false;
        offset = static_cast<std::int32_t>(static_cast<const std::uint8_t*>(nul) - bytes) + 1;
    }
    if (offset >= size) return false;
    const void* nul = std::memchr(bytes + offset, 0, static_cast<std::size_t>(size - offset));
    if (!nul) return false;
    const std::int32_t length = static_cast<std::int32_t>(static_cast<const std::uint8_t*>(nul) - (bytes + offset)) + 1;
    std::memmove(bytes + offset, bytes + offset + length, static_cast<std::size_t>(size - offset - length));
    for (std::int32_t b = 0; b < kNameIndexBuckets; ++b) {
        if (BucketOffset(bytes, b) > static_cast<std::uint32_t>(offset))
            Put<std::uint32_t>(bytes, 4 * b, BucketOffset(bytes, b) - static_cast<std::uint32_t>(length));
        if (FirstIndex(bytes, b) > entry)
            Put<std::uint16_t>(bytes, kNameIndexFirstIndexes + 2 * b, static_cast<std::uint16_t>(FirstIndex(bytes, b) - 1));
    }
    Put<std::uint16_t>(bytes, kNameIndexCount, static_cast<std::uint16_t>(count - 1));
    ResizeHandle(index, size - length);
    gLast = {};
    MarkChanged(index);
    return true;
}

std::int16_t FindSortedPairIndex(std::int16_t key, Handle pairs) {
    if (pairs == kNoHandle) return -1;
    const std::int32_t count = GetHandleSize(pairs) / 4;
    const auto* bytes = DerefHandleAs<const std::uint8_t>(pairs);
    std::int32_t low = 0, high = count - 1;
    while (low <= high) {
        const std::int32_t mid = (low + high) / 2;
        const std::int16_t k = Get<std::int16_t>(bytes, mid * 4);
        if (k == key) return static_cast<std::int16_t>(mid);
        if (k < key) low = mid + 1;
        else high = mid - 1;
    }
    return -1;
}
