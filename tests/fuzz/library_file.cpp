// Reads arbitrary bytes as a library entry's preview and as the list of
// open libraries: a preview that passes the check is read end to end
// (colour table and every row), and a decoded list encodes to bytes that
// decode to the same records.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "files/library/library_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1 << 22)) return 0;
    const std::uint8_t mode = data[0];
    const std::uint8_t* rest = data + 1;
    const std::int32_t length = static_cast<std::int32_t>(size - 1);
    if (mode & 1) {
        const auto records = DecodeLibraryList(rest, length);
        const auto bytes = EncodeLibraryList(records);
        const auto again = DecodeLibraryList(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        if (again.size() != records.size()) std::abort();
        for (std::size_t i = 0; i < records.size(); i++)
            if (again[i].name != records[i].name || again[i].folderRef != records[i].folderRef ||
                again[i].directoryId != records[i].directoryId)
                std::abort();
        return 0;
    }
    LibraryPreview preview;
    if (!ReadLibraryPreview(rest, length, &preview)) return 0;
    unsigned sum = 0;
    for (std::int32_t i = 0; i < preview.colourCount * 4; i++) sum += rest[preview.colourOffset + i];
    for (std::int32_t row = 0; row < preview.height; row++)
        for (std::int32_t b = 0; b < preview.rowBytes; b++) sum += rest[preview.rowsOffset + row * preview.rowBytes + b];
    return static_cast<int>(sum & 0);
}
