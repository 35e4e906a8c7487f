// Decodes arbitrary bytes as the strip of a fax-coded TIFF file: the first
// bytes choose the coding, its options and the width.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pictures/raster_reader.h"
#include "platform/resource_manager.h"
#include "system/module/module.h"
#include "tests/program_resources.h"

namespace {

void Entry(std::vector<std::uint8_t>& b, std::uint16_t tag, std::uint16_t type, std::uint32_t value) {
    const std::uint8_t e[12] = {std::uint8_t(tag), std::uint8_t(tag >> 8), std::uint8_t(type), 0, 1, 0, 0, 0,
                                std::uint8_t(value), std::uint8_t(value >> 8), std::uint8_t(value >> 16),
                                std::uint8_t(value >> 24)};
    b.insert(b.end(), e, e + 12);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The fax code tables are the program's resources.
    static const bool ready = test_resources::OpenProgramResources();
    if (!ready) return 0;
    if (size < 4) return 0;
    const std::uint32_t compression = 2 + data[0] % 3;
    const std::uint32_t options = data[1] & 5;
    const std::uint32_t width = 1 + (data[2] | (data[3] & 0x0F) << 8);
    const std::uint32_t rows = 1 + (data[3] >> 4) * 4;
    const std::uint32_t fillOrder = 1 + (data[1] >> 7);
    std::vector<std::uint8_t> file = {'I', 'I', 42, 0, 8, 0, 0, 0, 10, 0};
    const std::uint32_t strip = 8 + 2 + 10 * 12 + 4;
    Entry(file, 256, 4, width);
    Entry(file, 257, 4, rows);
    Entry(file, 259, 3, compression);
    Entry(file, 262, 3, data[1] >> 6 & 1);
    Entry(file, 266, 3, fillOrder);
    Entry(file, 273, 4, strip);
    Entry(file, 278, 4, rows);
    Entry(file, 279, 4, std::uint32_t(size - 4));
    Entry(file, 292, 4, options);
    Entry(file, 296, 3, 2);
    file.insert(file.end(), 4, 0);
    file.insert(file.end(), data + 4, data + size);
    MemoryPictureStream stream(file.data(), file.size());
    if (ReadRasterPicture(stream, 0, 0, kPictureTypeTiff) != 0) return 0;
    std::vector<std::uint8_t> row(std::size_t(GetRasterReadSummary().totalRowBytes) + 16);
    for (std::uint32_t y = 0; y < rows; ++y)
        if (ReadRasterFileRow(row.data(), true) != 0) break;
    EndRasterRead();
    return 0;
}
