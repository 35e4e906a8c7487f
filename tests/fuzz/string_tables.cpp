// String resources as an interface language module or a resource file holds
// them: a string-table block (16 counted UTF-16 strings) and a STRZ list (a
// count, then NUL-terminated strings). The first byte says which.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::OverlayResources overlay;
    if (size < 1 || size > (1u << 16)) return 0;
    constexpr std::int16_t kList = 30000, kBlock = 1;  // ids of no resource of the program
    if (data[0] & 1) {
        if (!overlay.Set(kStringListType, kList, data + 1, size - 1)) return 0;
        const std::int16_t count = CountIndexedStrings(kList);
        char buffer[40];
        for (std::int16_t i = -1; i <= count + 1 && i < 600; ++i) {
            GetIndexedString(buffer, sizeof buffer, kList, i);
            const std::string text = GetIndexedString(kList, i);
            if (text.size() > size) __builtin_trap();
        }
    } else {
        if (!overlay.Set(6, kBlock, data + 1, size - 1)) return 0;
        std::string text;
        for (std::uint16_t id = 0; id < 16; ++id) LoadStringTableText(overlay.Reference(), id, text);
    }
    return 0;
}
