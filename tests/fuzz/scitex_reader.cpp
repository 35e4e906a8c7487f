// Reads arbitrary bytes as a Scitex CT file (first byte even) or a
// linework file (odd), and delivers every row it accepts through the row
// source, as the picture pipeline does.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pictures/raster_reader.h"
#include "pictures/raster_row_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::uint32_t type = size > 0 && (data[0] & 1) ? kPictureTypeLinework : kPictureTypeScitex;
    MemoryPictureStream stream(data, size);
    if (ReadRasterPicture(stream, 0, 0, type) != 0) return 0;
    const RasterReadSummary s = GetRasterReadSummary();
    // Keep the work small: only modest pictures are decoded.
    if (std::uint64_t(s.totalRowBytes) * s.height <= (1u << 22)) {
        SetRasterRowSource(PrepareRasterRowSource(1, 1, false));
        std::vector<std::uint16_t> sums(GetRasterRowSource().valuesPerRow + 1);
        for (std::uint32_t y = 0; y < s.height; ++y)
            if (ReadRasterCellRow(sums.data()) != 0) break;
    }
    EndRasterRead();
    return 0;
}
