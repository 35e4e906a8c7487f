// Keyed tables: binary search over sorted records in one handle.
#include "platform/keyed_table.h"

#include <cstddef>
#include <cstring>

#include "platform/sort.h"

namespace {

constexpr std::int32_t kHeader = sizeof(KeyedTableHeader);

// The header is sound and the records it counts lie within the handle.
KeyedTableHeader* Table(Handle table) {
    std::int32_t size = GetHandleSize(table);
    if (size < kHeader) return nullptr;
    auto* header = DerefHandleAs<KeyedTableHeader>(table);
    if (header->recordSize < 4 ||
        kHeader + static_cast<std::int64_t>(header->count) * header->recordSize > size)
        return nullptr;
    return header;
}

std::uint8_t* Records(Handle table) { return DerefHandleAs<std::uint8_t>(table) + kHeader; }

int CompareKey(const void* key, const void* record) {
    std::uint32_t a, b;
    std::memcpy(&a, key, 4);
    std::memcpy(&b, record, 4);
    return (a > b) - (a < b);
}

std::int32_t Capacity(Handle table, const KeyedTableHeader* header) {
    return static_cast<std::int32_t>((GetHandleSize(table) - kHeader) / header->recordSize);
}

std::uint8_t* FindRecord(Handle table, std::uint32_t key, std::int32_t* index) {
    KeyedTableHeader* header = Table(table);
    if (!header) return nullptr;
    std::int32_t at = 0;
    void* found = BinarySearchElements(&key, Records(table), static_cast<std::int32_t>(header->count),
                                       static_cast<std::int32_t>(header->recordSize), CompareKey, &at);
    if (index) *index = at;
    return static_cast<std::uint8_t*>(found);
}

bool ChangeCount(Handle table, std::uint32_t key, std::int32_t delta, std::int32_t* count) {
    KeyedTableHeader* header = Table(table);
    if (!header || !(header->flags & kKeyedTableCounted) || header->recordSize < 8) return false;
    std::uint8_t* record = FindRecord(table, key, nullptr);
    if (!record) return false;
    std::int32_t value;
    std::memcpy(&value, record + 4, 4);
    value += delta;
    std::memcpy(record + 4, &value, 4);
    if (count) *count = value;
    return true;
}

}  // namespace

Handle CreateKeyedTable(std::int32_t dataSize, std::uint32_t flags) {
    if (dataSize < 0) return kNoHandle;
    Handle table = AllocateHandleClear(kHeader);
    if (table == kNoHandle) return kNoHandle;
    auto* header = DerefHandleAs<KeyedTableHeader>(table);
    header->recordSize = static_cast<std::uint32_t>(dataSize) + 4;
    header->flags = flags;
    return table;
}

void DisposeKeyedTable(Handle table) { FreeHandle(table); }

std::int32_t FindKeyedRecord(Handle table, std::uint32_t key, bool* found) {
    std::int32_t index = 0;
    std::uint8_t* record = FindRecord(table, key, &index);
    if (found) *found = record != nullptr;
    KeyedTableHeader* header = Table(table);
    return header ? index * static_cast<std::int32_t>(header->recordSize) : 0;
}

bool LookupKeyedRecord(Handle table, std::uint32_t key, void* buffer) {
    std::uint8_t* record = FindRecord(table, key, nullptr);
    if (!record) return false;
    if (buffer) std::memcpy(buffer, record + 4, Table(table)->recordSize - 4);
    return true;
}

void* GetKeyedRecordData(Handle table, std::uint32_t key) {
    std::uint8_t* record = FindRecord(table, key, nullptr);
    return record ? record + 4 : nullptr;
}

bool StoreKeyedRecord(Handle table, std::uint32_t key, const void* data, bool mayInsert, bool mayOverwrite) {
    KeyedTableHeader* header = Table(table);
    if (!header) return false;
    std::int32_t index = 0;
    std::uint8_t* record = FindRecord(table, key, &index);
    std::size_t dataSize = header->recordSize - 4;
    if (record) {
        if (!mayOverwrite) return false;
        if (data) std::memcpy(record + 4, data, dataSize);
        return true;
    }
    if (!mayInsert) return false;
    std::int32_t recordSize = static_cast<std::int32_t>(header->recordSize);
    std::int32_t count = static_cast<std::int32_t>(header->count);
    if (count >= Capacity(table, header)) {
        std::int64_t grown = GetHandleSize(table) + static_cast<std::int64_t>(kKeyedTableStep) * recordSize;
        if (grown > 0x7FFFFFFF || !ResizeHandle(table, static_cast<std::int32_t>(grown))) return false;
        header = Table(table);
    }
    std::uint8_t* at = Records(table) + static_cast<std::ptrdiff_t>(index) * recordSize;
    std::memmove(at + recordSize, at, static_cast<std::size_t>(count - index) * recordSize);
    std::memcpy(at, &key, 4);
    if (data)
        std::memcpy(at + 4, data, dataSize);
    else
        std::memset(at + 4, 0, dataSize);
    header->count++;
    return true;
}

bool RemoveKeyedRecord(Handle table, std::uint32_t key) {
    std::int32_t index = 0;
    std::uint8_t* record = FindRecord(table, key, &index);
    if (!record) return false;
    KeyedTableHeader* header = Table(table);
    std::int32_t recordSize = static_cast<std::int32_t>(header->recordSize);
    std::int32_t count = static_cast<std::int32_t>(header->count);
    std::memmove(record, record + recordSize, static_cast<std::size_t>(count - index - 1) * recordSize);
    header->count--;
    if (Capacity(table, header) - static_cast<std::int32_t>(header->count) > kKeyedTableStep)
        ResizeHandle(table, GetHandleSize(table) - kKeyedTableStep * recordSize);  // shrinking never fails
    return true;
}

bool RetainKeyedRecord(Handle table, std::uint32_t key, std::int32_t* count) {
    return ChangeCount(table, key, 1, count);
}

bool ReleaseKeyedRecord(Handle table, std::uint32_t key, std::int32_t* count) {
    return ChangeCount(table, key, -1, count);
}

std::int32_t CountKeyedRecords(Handle table) {
    KeyedTableHeader* header = Table(table);
    return header ? static_cast<std::int32_t>(header->count) : 0;
}

std::uint32_t ForEachKeyedRecord(Handle table, KeyedRecordVisitor visit, std::intptr_t user, void* buffer,
                                 bool backwards) {
    if (!visit || !Table(table)) return 0;
    const auto total = static_cast<std::int32_t>(Table(table)->count);
    for (std::int32_t n = 0; n < total; ++n) {
        const KeyedTableHeader* header = Table(table);
        if (!header) return 0;
        const auto count = static_cast<std::int32_t>(header->count);
        const std::int32_t index = backwards ? total - 1 - n : n;
        if (index < 0 || index >= count) break;  // the visits removed records ahead
        const std::uint8_t* record = Records(table) + static_cast<std::ptrdiff_t>(index) * header->recordSize;
        std::uint32_t key;
        std::memcpy(&key, record, sizeof key);
        if (buffer) std::memcpy(buffer, record + sizeof key, header->recordSize - sizeof key);
        if (!visit(table, key, buffer, user)) return key;
    }
    return 0;
}
