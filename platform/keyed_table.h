// Keyed tables: fixed-size records sorted by a 32-bit key (compared
// unsigned) in one relocatable handle, optionally with a use count as the
// first data word of each record. The block holds a KeyedTableHeader and the
// records {32-bit key, data}; it grows by 20 records when full and shrinks by
// 20 when more than 20 are spare.
#pragma once

#include <cstdint>

#include "platform/memory.h"

struct KeyedTableHeader {
    std::uint32_t count;
    std::uint32_t recordSize;  // data size + 4
    std::uint32_t flags;
};
static_assert(sizeof(KeyedTableHeader) == 12);

constexpr std::uint32_t kKeyedTableCounted = 0x1;  // first data word is a use count
constexpr std::int32_t kKeyedTableStep = 20;

Handle CreateKeyedTable(std::int32_t dataSize, std::uint32_t flags);
void DisposeKeyedTable(Handle table);
// Byte offset (from the first record) of the record with key, or of the place
// where it would be inserted.
std::int32_t FindKeyedRecord(Handle table, std::uint32_t key, bool* found);
// Copies the data (record size - 4 bytes) into buffer when found.
bool LookupKeyedRecord(Handle table, std::uint32_t key, void* buffer);
bool StoreKeyedRecord(Handle table, std::uint32_t key, const void* data, bool mayInsert, bool mayOverwrite);
bool RemoveKeyedRecord(Handle table, std::uint32_t key);
// False unless the table is counted and the key exists; *count gets the new count.
bool RetainKeyedRecord(Handle table, std::uint32_t key, std::int32_t* count);
bool ReleaseKeyedRecord(Handle table, std::uint32_t key, std::int32_t* count);
std::int32_t CountKeyedRecords(Handle table);
// The data address of the record with key, or null (valid until the table changes).
void* GetKeyedRecordData(Handle table, std::uint32_t key);

// Visits the records first to last (last to first when backwards), copying
// each one's data into buffer when one is given, and calls visit (table,
// key, buffer, user value); a false answer stops the walk and answers that
// record's key. 0 when every record was visited. A visit may remove the
// record it was handed when the walk runs backwards.
using KeyedRecordVisitor = bool (*)(Handle table, std::uint32_t key, void* buffer, std::intptr_t user);
std::uint32_t ForEachKeyedRecord(Handle table, KeyedRecordVisitor visit, std::intptr_t user, void* buffer,
                                 bool backwards);
