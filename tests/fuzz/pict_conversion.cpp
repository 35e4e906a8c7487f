// Converts arbitrary bytes as a PICT picture: as a file (with its 512-byte
// file header) and as picture data held in a handle.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz_support.h"
#include "pictures/pict_conversion.h"
#include "ui/alert_answers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        SetAlertAnswerHook([](const AlertQuestion&) -> std::int16_t { return 1; });
        return fuzz::OpenProgramResources();
    }();
    if (!ready || size > (1u << 20)) return 0;
    MemoryPictureStream stream(data, size);
    Handle out = kNoHandle;
    if (ConvertPictStream(stream, kPictProgressFlag, &out) == 0) FreeHandle(out);
    if (size > 512) {
        Handle source = AllocateHandle(std::int32_t(size - 512));
        if (source == kNoHandle) return 0;
        std::memcpy(DerefHandle(source), data + 512, size - 512);
        Handle converted = ConvertPictHandle(source, 1, data[0] & 1 ? 256 : 0);
        if (converted != kNoHandle) FreeHandle(converted);
    }
    return 0;
}
