// Module images from outside: the section finder and the directory walker
// must refuse anything damaged without reading past the data.
#include <cstddef>
#include <cstdint>

#include "system/module/module.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint64_t offset;
    uint32_t length;
    sys::ModuleResourceTable table;
    if (sys::FindResourceSection(data, size, offset, length) == sys::ModuleError::kNone)
        sys::ParseResourceSection(data + offset, length, offset, table);
    // The same bytes taken as a resource section on their own.
    sys::ParseResourceSection(data, size, 0, table);
    for (const auto& e : table.entries) {
        if (e.sectionOffset > size || e.size > size - e.sectionOffset) __builtin_trap();
    }
    const uint8_t* v;
    uint32_t len;
    sys::QueryVersionValue(data, size, "\\StringFileInfo\\080904e4\\FileVersion", v, len);
    return 0;
}
