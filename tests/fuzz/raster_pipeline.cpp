// Runs the raster pipeline over arbitrary bytes read as a TIFF file, with a
// request and a read window drawn from the bytes themselves, and reads
// every band it gives.
#include <cstddef>
#include <cstdint>

#include "colour/builtin_models.h"
#include "colour/colour_conversion.h"
#include "colour/colour_models.h"
#include "pictures/raster_pipeline.h"
#include "pictures/raster_reader.h"
#include "platform/resource_manager.h"
#include "system/module/module.h"
#include "tests/program_resources.h"

namespace {

// A hash of the input: the same bytes always make the same request.
std::uint64_t Hash(const uint8_t* data, size_t size) {
    std::uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 1099511628211ull;
    return h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = test_resources::OpenProgramResources() && (LoadColorCurves(), InitColorModelRegistry() == 1);
    if (!ready) return 0;
    MemoryPictureStream stream(data, size);
    if (ReadRasterPicture(stream, 0, 0, kPictureTypeTiff) != 0) return 0;
    const RasterReadSummary s = GetRasterReadSummary();
    // Keep the work small: only modest images are read.
    if (std::uint64_t(s.totalRowBytes) * s.height <= (1u << 22)) {
        std::uint64_t h = Hash(data, size);
        auto take = [&h](std::uint32_t n) {
            const std::uint32_t v = std::uint32_t(h % n);
            h = h / n ^ (h << 17);
            return v;
        };
        static const FourCharCode kModels[] = {0, kModelGray, kModelRgb, kModelCmyk, kModelLab};
        PipelineRequest r{};
        r.resolutionH = Fixed((1 + take(600)) << 16);
        r.resolutionV = Fixed((1 + take(600)) << 16);
        r.options = take(8) | (take(4) == 0 ? kPipelineNoFastPaths : 0);
        r.destination = take(2) ? 3 : 5;
        r.model = kModels[take(5)];
        const std::uint8_t bits[] = {0, 1, 8, 16};
        r.layout.bits = bits[take(4)];
        r.layout.inverted = std::uint8_t(take(2));
        r.layout.leadingPad = std::uint8_t(take(2));
        r.layout.extraChannels = std::uint8_t(take(2));
        r.layout.extraPlacement = std::uint8_t(take(3));
        r.channel = std::int8_t(take(5)) - 1;
        r.kind = std::int16_t(1 + take(5));
        r.sixteenBit = std::int16_t(take(2));
        r.budget = take(3) == 0 ? 0 : take(1 << 16);
        if (PicturePipeline(r) == 0) {
            const std::int32_t w = std::int32_t(GetRasterPipelineState().reducedWidth);
            const std::int32_t hgt = std::int32_t(GetRasterPipelineState().reducedHeight);
            if (take(2)) SetReadWindow(std::int32_t(take(w + 3)) - 1, std::int32_t(take(hgt + 3)) - 1,
                                       std::int32_t(take(w + 3)) - 1, std::int32_t(take(hgt + 3)) - 1);
            for (int bands = 0; bands < 100000; ++bands) {
                RasterBandRequest band{};
                band.flags = take(8) == 0 ? kBandSkipRow : 0;
                if (ReadRasterBand(&band) != 0 || (band.rows == 0 && !(band.flags & kBandSkipRow))) break;
                if ((band.flags & kBandSkipRow) && bands > hgt) break;
            }
        }
    }
    EndRasterRead();
    return 0;
}
