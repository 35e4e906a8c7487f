// Print records are stored in documents: names and device modes read from
// them must stay inside the record, whatever its bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/printer_access.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    Handle record = AllocateHandle(static_cast<std::int32_t>(size));
    if (record == kNoHandle) return 0;
    if (size) std::memcpy(DerefHandle(record), data, size);
    char device[kPrinterNameSize], driver[kPrinterNameSize], port[kPrinterNameSize];
    GetRecordPrinterNames(record, device, driver, port);
    if (strnlen(device, kPrinterNameSize) == kPrinterNameSize) __builtin_trap();
    sys::DeviceMode mode;
    if (GetRecordDevMode(record, &mode)) {
        Handle copy = CopyRecordDevMode(record);
        FreeHandle(copy);
        SetRecordDevMode(record, &mode);
        if (!GetRecordDevMode(record, &mode)) __builtin_trap();
    }
    RecordToDevMode(record, &mode);
    FreeHandle(record);
    return 0;
}
