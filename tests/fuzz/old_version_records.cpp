// Style sheet lists, H&J lists and hyphenation exception tables of older
// versions come from files: whatever the bytes, a conversion either gives
// records of the current sizes with offsets inside the table, or fails and
// leaves its input as it was; no handle is left behind.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "files/old_version_records.h"
#include "model/published_text_records.h"
#include "platform/memory.h"

namespace {

bool Same(Handle handle, const uint8_t* data, size_t size) {
    return GetHandleSize(handle) == static_cast<std::int32_t>(size) &&
           (size == 0 || std::memcmp(DerefHandle(handle), data, size) == 0);
}

void CheckExceptionTable(Handle table) {
    const std::int32_t size = GetHandleSize(table);
    if (size < kEmptyExceptionTableSize) __builtin_trap();
    const auto* bytes = DerefHandleAs<const std::uint8_t>(table);
    for (int length = 0; length < 28; ++length) {
        std::uint32_t bucket = 0;
        std::memcpy(&bucket, bytes + 4 + 4 * length, 4);
        if (bucket != 0 && (bucket < kEmptyExceptionTableSize || bucket + 104 > static_cast<std::uint32_t>(size)))
            __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 65536) return 0;
    const uint8_t kind = data[0] % 3;
    ++data;
    --size;
    const std::int32_t before = CountLiveHandles();
    Handle list = kNoHandle;
    if (CopyBytesToNewHandle(data, &list, static_cast<std::int32_t>(size)) != 0) return 0;
    if (kind == 0) {
        Handle characters = kNoHandle;
        if (ConvertOldStyleSheets(&list, &characters) == 0) {
            const std::int32_t paragraphs = GetHandleSize(list);
            if (paragraphs % kParaStyleRecordSize != 0) __builtin_trap();
            if (GetHandleSize(characters) != (paragraphs == 0 ? 0 : kCharStyleRecordSize)) __builtin_trap();
            for (std::int32_t at = 0; at < paragraphs; at += kParaStyleRecordSize) {
                const Handle tabs = ReadRecordField<Handle>(DerefHandleAs<std::uint8_t>(list) + at, kStyleTabList);
                const std::uint16_t count = ReadRecordField<std::uint16_t>(DerefHandleAs<std::uint8_t>(list) + at, kStyleTabCount);
                if (count > kPublishedTabStops || (tabs != kNoHandle && GetHandleSize(tabs) != count * 8)) __builtin_trap();
                if (tabs != kNoHandle) FreeHandle(tabs);
            }
            FreeHandle(characters);
        } else if (!Same(list, data, size) || characters != kNoHandle) {
            __builtin_trap();
        }
    } else if (kind == 1) {
        if (ConvertOldHJs(&list) == 0) {
            if (GetHandleSize(list) % kHJRecordSize != 0) __builtin_trap();
        } else if (!Same(list, data, size)) {
            __builtin_trap();
        }
    } else if (WidenExceptionOffsets(&list) == 0) {
        CheckExceptionTable(list);
    } else if (!Same(list, data, size)) {
        __builtin_trap();
    }
    FreeHandle(list);
    if (CountLiveHandles() != before) __builtin_trap();
    return 0;
}
