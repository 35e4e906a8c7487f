// Describes arbitrary bytes as converted picture data through the raster
// source with every operation, then reads every row the description gives.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "pictures/bitmap_rows.h"
#include "pictures/raster_source.h"
#include "platform/memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    Handle picture = AllocateHandleClear(std::int32_t(size ? size : 1));
    if (!picture) return 0;
    if (size) std::memcpy(DerefHandle(picture), data, size);
    for (std::int16_t operation = 0; operation <= 6; ++operation) {
        std::uint32_t offset = 0;
        SetupRasterSource(picture, operation, operation == 3 ? 0x40 : 0, &offset);
        offset = 1;
        SetupRasterSource(picture, operation, 1, &offset);
    }
    BitmapRowLayout layout;
    if (GetBitmapRowLayout(picture, &layout) && layout.width <= 4096 && layout.height <= 4096) {
        std::vector<std::uint8_t> row(std::size_t(layout.width) * 3 + 8);
        std::int32_t position = FirstBitmapRowPosition(layout);
        for (std::int32_t y = 0; y < layout.height; ++y) ReadBitmapRow(picture, &position, 0, -1, row.data());
    }
    FreeHandle(picture);
    return 0;
}
