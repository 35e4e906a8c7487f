// The row source of the picture pipeline: each call reads the stored rows
// of one cell row of the open raster read (CellWidth x CellLength stored
// pixels per reduced pixel) and adds every sample of a cell into one 16-bit
// sum per channel of the reduced pixel, followed by the OR of the cell's
// alpha samples when the picture has an alpha channel. Every call consumes
// exactly CellLength stored rows, so the number of calls is the reduced
// height.
#pragma once

#include <cstdint>
#include <vector>

#include "pictures/raster_pipeline.h"
#include "platform/fixed.h"

// What the row source reads besides the open read's own description: the
// reduction factors and the pipeline's values.
struct RasterRowSource {
    std::uint32_t cellWidth = 1;     // horizontal factor
    std::uint32_t cellLength = 1;    // vertical factor
    std::uint32_t trimmedWidth = 0;  // the width rounded down to a multiple of cellWidth
    std::uint32_t valuesPerRow = 0;  // sums per reduced row
    std::uint32_t sampleMask = 0;    // the largest sample value
    std::uint32_t inversionMask = 0; // XORed into every sample
    std::uint32_t flags = 0;         // kRowsSummed, kStraightBytes
    std::uint32_t rowsDelivered = 0;
    // The decoder row buffer the pipeline allocated (at least the read's
    // total row bytes), or none: each call then allocates its own.
    std::uint8_t* rowBuffer = nullptr;
    // The grey response curve as levels, one per sample value (empty: none).
    std::vector<std::uint16_t> responseCurve;
};

constexpr std::uint32_t kRowsSummed = 0x01;    // every row of a cell counts, not only its first
constexpr std::uint32_t kStraightBytes = 0x04; // 8-bit samples may be copied straight through

// The row source for the open read reduced by the factors: the trimmed
// width, the values per row, the sample mask, and the inversion mask from
// the read's inversion flag. Rows are summed unless asked otherwise.
RasterRowSource PrepareRasterRowSource(std::uint32_t cellWidth, std::uint32_t cellLength, bool sumRows = true);
void SetRasterRowSource(const RasterRowSource& source);
const RasterRowSource& GetRasterRowSource();

// Reads one cell row into `sums` (valuesPerRow entries); with sums null the
// rows are read and dropped. The read's first error, rows of the cell read
// before it lost.
// The record a module reading its own type is sent, under its reading id,
// for each stored row the row source reads (first module that takes it).
struct RasterModuleRowRecord {
    std::uint32_t callbackId;  // the dispatcher's header
    std::uint32_t zero;
    std::uint8_t* row;         // the stored row to fill (the read's total row bytes)
    std::int16_t error;        // 0; the module sets it
};
std::int16_t ReadRasterCellRow(std::uint16_t* sums);
// The same for the channel at the alpha index only: one byte per reduced
// pixel, the OR of the cell's alpha samples (none for one-bit pictures).
std::int16_t ReadRasterChannelRow(std::uint8_t* values);

// Fills a request from the kind and runs PicturePipeline: 16-bit output in
// the picture's own model (grey and RGB stay, others become CMYK), else the
// screen's grey or RGB; one bit a pixel for line art, else 16 or 8 bits; the
// alpha kept for a grey destination when the read keeps it; a leading pad
// byte for 8-bit RGB; grey and line art rows inverted (light values).
std::int16_t SetupRasterPipeline(Fixed resolutionH, Fixed resolutionV, std::int16_t kind, bool sixteenBit);
// One processed row into dest (the destination layout's row), read as a
// band of one row; with dest null the row is skipped. The row source's
// errors; kRasterEmptyStrip past the window's last row.
std::int16_t FetchPipelineRow(std::uint8_t* dest);

