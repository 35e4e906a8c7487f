#include "model/tool_defaults_directory.h"

#include <cstring>

std::int32_t CountToolDefaultEntries(Handle directory) {
    if (directory == kNoHandle) return -1;
    const std::int32_t size = GetHandleSize(directory);
    if (size < 4) return -1;
    std::int32_t count = 0;
    std::memcpy(&count, DerefHandle(directory), 4);
    if (count < 0 || count > (size - 4) / 8) return -1;
    return count;
}

ToolDefaultsEntry* ToolDefaultsEntries(Handle directory) {
    return reinterpret_cast<ToolDefaultsEntry*>(DerefHandleAs<std::uint8_t>(directory) + 4);
}

void FreeToolDefaultsDirectory(Handle directory) {
    if (directory == kNoHandle) return;
    const std::int32_t count = CountToolDefaultEntries(directory);
    const ToolDefaultsEntry* entries = ToolDefaultsEntries(directory);
    for (std::int32_t i = 0; i < count; i++)
        if (Handle stored = static_cast<Handle>(entries[i].handle); stored != kNoHandle) FreeHandle(stored);
    FreeHandle(directory);
}
