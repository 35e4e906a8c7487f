// Writing data to an open file through callback 327: the report writer of
// Collect for Output flushes its buffer this way, so that a module may take
// the writing over; the program's own handler writes to the file.
#pragma once

#include <cstdint>

#include "callbacks/callback_registry.h"

constexpr std::int32_t kCallbackWriteFileData = 327;

// The record of callback 327; count in: bytes to write, out: bytes written.
#pragma pack(push, 2)
struct WriteFileDataRecord {
    CallbackHeader header;
    std::int16_t reference;
    std::int16_t result;  // 0 or a file error
    std::int32_t* count;
    const void* data;
};
#pragma pack(pop)

// The program's own handler (the host subscribes it with order 100).
std::uint32_t WriteFileDataHandler(void* record);
