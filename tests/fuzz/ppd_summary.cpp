// PPD files come from printer packages and print servers: the reader must
// take any text without reading past it, and keep only sound page sizes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "system/print/ppd.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    sys::PpdSummary ppd;
    if (!sys::ParsePpd(text, ppd)) return 0;
    // Also as a PPD whatever its first line says.
    sys::ParsePpd("*PPD-Adobe: \"4.3\"\n" + text, ppd);
    for (const sys::PpdPageSize& p : ppd.pageSizes)
        if (!(p.width > 0 && p.height > 0)) __builtin_trap();
    if (ppd.inputSlots.size() != ppd.inputSlotTexts.size()) __builtin_trap();
    return 0;
}
