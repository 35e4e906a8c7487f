// Page-range texts from modules: a length byte, then the characters to the
// end of the handle. The parser must build only ranges whose pages parse,
// never reading past the bytes it is given.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/memory.h"
#include "plugins/older_service_slots.h"
#include "print/printer_setup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    const Handle text = AllocateHandle(static_cast<std::int32_t>(size));
    if (text == kNoHandle) return 0;
    if (size > 0) std::memcpy(DerefHandle(text), data, size);
    const Handle list = ParseModulePageRangeText(text);
    if (list != kNoHandle) {
        if (size < 2) __builtin_trap();
        std::int16_t first = 0, last = 0, cursor = 0;
        for (StepPageRange(list, &first, &last, false, &cursor); cursor >= 0;
             StepPageRange(list, &first, &last, false, &cursor))
            if (first < 1 || last < 1) __builtin_trap();
        FreeHandle(list);
    }
    FreeHandle(text);
    return 0;
}
