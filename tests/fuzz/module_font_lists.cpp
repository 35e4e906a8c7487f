// Font name lists and font record lists that modules keep: every walker
// reads, searches and appends only within the handles and the 256-byte
// name buffers. The first byte picks the lookup mode; the rest is split
// into a font list and a record list.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/memory.h"
#include "plugins/older_service_slots.h"

namespace {

Handle HandleOf(const uint8_t* data, size_t size) {
    const Handle h = AllocateHandle(static_cast<std::int32_t>(size));
    if (h != kNoHandle && size > 0) std::memcpy(DerefHandle(h), data, size);
    return h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 8192) return 0;
    const std::int32_t mode = data[0] % 9;
    const size_t split = 1 + (size - 1) * data[1] / 256;
    const Handle list = HandleOf(data + 2, split > 2 ? split - 2 : 0);
    const Handle records = HandleOf(data + split, size - split);

    // Every entry in order, as the list's count says.
    std::int16_t id = 0;
    char first[kFontListNameBuffer], second[kFontListNameBuffer];
    std::int32_t offset = 2;
    while (CopyFontListEntry(list, &id, first, second, &offset, 1))
        if (offset > GetHandleSize(list) || std::strlen(first) > 255 || std::strlen(second) > 255) __builtin_trap();

    char name[kFontListNameBuffer] = "Times";
    id = 3;
    LookupFontInList(&id, name, mode, list);
    if (std::memchr(name, 0, sizeof name) == nullptr) __builtin_trap();

    // Records read from the start, then one appended.
    char strings[3][kFontListNameBuffer];
    std::uint8_t record[kFontRecordSize] = {};
    for (int i = 0; i < 3; i++) {
        char* p = strings[i];
        std::memcpy(record + kFontRecordHeadSize + 8 * i, &p, sizeof p);
    }
    offset = 0;
    for (int n = 0; n < 64 && CopyFontListRecord(list, records, record, first, second, &offset, 1); n++)
        if (offset > GetHandleSize(records)) __builtin_trap();
    std::strcpy(strings[0], "a");
    std::strcpy(strings[1], "");
    std::strcpy(strings[2], "b");
    std::strcpy(first, "First");
    std::strcpy(second, "Second");
    const std::int32_t listSize = GetHandleSize(list);
    if (CopyFontListRecord(list, records, record, first, second, &offset, 2) &&
        GetHandleSize(list) != listSize + 5 + 6 + 6)
        __builtin_trap();
    FreeHandle(records);
    FreeHandle(list);
    return 0;
}
