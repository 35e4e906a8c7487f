// Reads arbitrary bytes as a TIFF file and delivers every row it accepts.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pictures/raster_reader.h"
#include "platform/resource_manager.h"
#include "system/module/module.h"
#include "tests/program_resources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The fax code tables are the program's resources.
    static const bool ready = test_resources::OpenProgramResources();
    if (!ready) return 0;
    MemoryPictureStream stream(data, size);
    if (ReadRasterPicture(stream, 0, 0, kPictureTypeTiff) != 0) return 0;
    const RasterReadSummary s = GetRasterReadSummary();
    // Keep the work small: only modest images are decoded.
    if (std::uint64_t(s.totalRowBytes) * s.height <= (1u << 22)) {
        std::vector<std::uint8_t> row(std::size_t(s.totalRowBytes) + 16);
        for (std::uint32_t y = 0; y < s.height; ++y)
            if (ReadRasterFileRow(row.data(), (y & 1) == 0) != 0) break;
    }
    EndRasterRead();
    return 0;
}
