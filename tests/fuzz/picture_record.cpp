// Reads arbitrary bytes as the program's picture record from the system
// clipboard; a record that reads back must write out byte for byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "editing/system_clipboard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PictureClipboardRecord record;
    if (!ReadPictureRecord(data, size, &record)) return 0;
    const std::vector<std::uint8_t> again = WritePictureRecord(record);
    if (again.size() != size || std::memcmp(again.data(), data, size) != 0) std::abort();
    return 0;
}
