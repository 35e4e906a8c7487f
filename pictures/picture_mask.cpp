#include "pictures/picture_mask.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "pictures/raster_reader.h"
#include "pictures/raster_row_source.h"
#include "platform/graphics_device.h"
#include "platform/offscreen.h"

namespace {

constexpr std::int16_t kNoMemory = -108;

std::int16_t SetupMaskPipeline(std::int16_t kind, std::int16_t channel, Fixed divisor) {
    kind = std::min<std::int16_t>(kind, kPipelineGrey);
    // Rows of a picture that its own reader delivers can only be had from
    // its start.
    if (const std::int16_t e = RestartOtherRasterRead(); e != 0) return e;
    const RasterReadSummary s = GetRasterReadSummary();
    const Fixed h = FixedDivide(s.xResolution, divisor), v = FixedDivide(s.yResolution, divisor);
    if (channel == 0) {
        // The picture's own pixels: any alpha is stepped over.
        SetRasterAlphaIndex(0);
        return SetupRasterPipeline(h, v, kind, false);
    }
    const std::uint32_t kept = s.alphaIndex;
    SetRasterAlphaIndex(s.samplesPerPixel + std::uint32_t(channel) - 1);
    const std::int16_t e = SetupRasterPipeline(h, v, kind, false);
    SetRasterAlphaIndex(kept);
    return e;
}

// One mask row, packed from the most significant bit.
std::int16_t ReadMaskRow(std::uint8_t* dest, std::int16_t kind, std::int16_t channel, Fixed threshold,
                         std::vector<std::uint8_t>& work) {
    const RasterPipelineSize size = GetRasterPipelineSize();
    const RasterReadSummary s = GetRasterReadSummary();
    std::int16_t e = 0;
    if (channel > 0) {
        const std::uint32_t kept = s.alphaIndex;
        SetRasterAlphaIndex(s.samplesPerPixel + std::uint32_t(channel) - 1);
        e = ReadRasterChannelRow(work.data());
        SetRasterAlphaIndex(kept);
    } else {
        e = FetchPipelineRow(work.data());
    }
    if (e != 0) return e;
    const std::int32_t t = MaskByteThreshold(threshold);
    if (channel == 0 && kind == kPipelineLineArt) {
        // The pipeline's bits are 1 for light cells.
        const std::size_t bytes = std::size_t(size.width + 31) / 32 * 4;
        for (std::size_t i = 0; i < bytes; ++i) dest[i] = std::uint8_t(~work[i]);
        // Bits past the width stay clear.
        for (std::uint32_t x = size.width; x < bytes * 8; ++x) dest[x / 8] &= std::uint8_t(~(0x80 >> (x & 7)));
        return 0;
    }
    for (std::uint32_t x = 0; x < size.width; ++x)
        if (work[x] < t) dest[x / 8] |= std::uint8_t(0x80 >> (x & 7));
    return 0;
}

}  // namespace

std::int32_t MaskByteThreshold(Fixed threshold) {
    const double t = 255.5 - double(threshold) * 255.0 / 65536.0;
    return std::clamp<std::int32_t>(std::int32_t(t), 0, 255);
}

Handle BuildPictureMask(Fixed threshold, std::int16_t channel, std::int16_t kind, Fixed divisor,
                        MaskProgress progress, std::int16_t* error) {
    std::int16_t failure = 0;
    if (error) *error = 0;
    if (!IsRasterReadOpen() || divisor <= 0 || channel < 0) {
        if (error) *error = kNoMemory;
        return kNoHandle;
    }
    // The pipeline keeps its factors in the cell tags: they are put back.
    const std::uint32_t cellWidth = GetRasterTagValue(kTagCellWidth);
    const std::uint32_t cellLength = GetRasterTagValue(kTagCellLength);
    const std::uint32_t alphaIndex = GetRasterReadSummary().alphaIndex;
    auto restore = [&] {
        SetRasterTag(kTagCellWidth, false, cellWidth);
        SetRasterTag(kTagCellLength, false, cellLength);
        SetRasterAlphaIndex(alphaIndex);
    };
    // A channel the picture does not have gives no mask.
    if (channel > 0 && std::uint32_t(channel) > GetExtraSampleCount()) return kNoHandle;
    const std::int16_t pipelineKind = std::min<std::int16_t>(kind, kPipelineGrey);
    if (const std::int16_t e = SetupMaskPipeline(pipelineKind, channel, divisor); e != 0) {
        restore();
        if (error) *error = e;
        return kNoHandle;
    }
    const RasterPipelineSize size = GetRasterPipelineSize();
    const std::uint32_t cellRows = std::max<std::uint32_t>(GetRasterTagValue(kTagCellLength), 1);
    if (size.width == 0 || size.height == 0 || size.width > 32767 || size.height > 32767) {
        restore();
        if (error) *error = kNoMemory;
        return kNoHandle;
    }
    // The picture's own pixels show set bits black; a channel's show white.
    const sys::RgbQuad exchanged[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
    const PixelFormat format = channel == 0 ? PixelFormat(kFormatSection | 1) : PixelFormat(kFormatSection | kFormatDirect | 1);
    Handle table = channel == 0 ? NewColorTableFromQuads(exchanged, 2, 0, 0) : kNoHandle;
    Handle mask = NewOffscreenBuffer(format, PackPoint(0, 0), PackPoint(std::int16_t(size.width), std::int16_t(size.height)),
                                     0, table, false, -1, nullptr);
    PixelMapRecord* map = mask ? LockOffscreenBuffer(mask) : nullptr;
    if (!map || !map->baseAddress || !map->bitmapDescription) {
        if (mask) DisposeOffscreenBuffer(mask);
        restore();
        if (error) *error = kNoMemory;
        return kNoHandle;
    }
    const std::ptrdiff_t rowBytes = std::ptrdiff_t(sys::DibRowBytes(std::int32_t(size.width), 1));
    const bool bottomUp = map->bitmapDescription->height > 0;
    std::vector<std::uint8_t> work;
    try {
        work.assign(std::size_t(size.width) + 8, 0);
    } catch (const std::bad_alloc&) {
        failure = kNoMemory;
    }
    const std::int32_t total = std::int32_t(std::min<std::uint64_t>(std::uint64_t(cellRows) * size.height, INT32_MAX));
    bool cancelled = false;
    for (std::uint32_t y = 0; y < size.height && failure == 0; ++y) {
        if (progress && progress(std::int32_t(std::min<std::uint64_t>(std::uint64_t(cellRows) * y, INT32_MAX)), total)) {
            cancelled = true;
            break;
        }
        std::uint8_t* row = map->baseAddress + (bottomUp ? rowBytes * std::ptrdiff_t(size.height - 1 - y) : rowBytes * y);
        std::memset(row, 0, std::size_t(rowBytes));
        failure = ReadMaskRow(row, pipelineKind, channel, threshold, work);
    }
    if (!cancelled && failure == 0 && progress && progress(1, 1)) cancelled = true;
    UnlockOffscreenBuffer(mask);
    restore();
    if (cancelled || failure != 0) {
        DisposeOffscreenBuffer(mask);
        if (error) *error = failure;
        return kNoHandle;
    }
    return mask;
}
