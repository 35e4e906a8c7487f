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

// The reduction factor of one direction, a multiple of `cell`: the one whose
// resolution (resolution / factor) is nearest the target, the smaller on a
// tie; with keepTarget the largest that keeps at least the target. At least
// one cell; 1 for a target of 0 or less.
std::uint32_t ChooseReductionFactor(Fixed resolution, Fixed target, std::uint32_t cell, bool keepTarget);

// Picture kinds of a pipeline destination.
constexpr std::int16_t kPipelineLineArt = 1;
constexpr std::int16_t kPipelineGrey = 2;
// 3 to 5: colour destinations.

// A request to the picture pipeline: the target resolutions and the form of
// the rows it hands out. Only screen previews and masks are built: rows of
// line art (one bit a pixel), of grey (a byte a pixel) or of RGB (a leading
// alpha or pad byte, red, green, blue).
struct PipelineRequest {
    Fixed resolutionH = 0, resolutionV = 0;  // 16.16 pixels per inch
    std::uint32_t options = 0;
    std::int16_t destination = 0;            // 3 the screen
    std::uint32_t model = 0;                 // ZGRY or ZRGB
    std::uint16_t bitsPerComponent = 8;      // 1 for line art
    bool inverted = false;                   // grey rows: 255 and a set bit are white
    bool alphaIn = false, alphaOut = false;  // the picture's alpha kept in the rows
    bool leadingPad = false;                 // a pad byte before red when there is no alpha
    bool sixteenBit = false;
    std::int16_t kind = 0;
};
constexpr std::int16_t kPipelineDestinationScreen = 3;

// Prepares the open read for the request: the factors are chosen, kept in
// the CellWidth and CellLength tags, the strips reset and the row source set
// up. Line art gives rows of one bit a pixel, 1 for light cells (the cell's
// dark count below half); greyscale one byte a pixel, 255 for white, then
// the cell's alpha when kept; RGB four bytes a pixel: the alpha (or 0), red,
// green, blue. CMYK and CIELab pictures are shown through a plain conversion
// to RGB. -108 without an open read or for a model of neither kind.
std::int16_t PicturePipeline(const PipelineRequest& request);
// The same for a kind: line art and grey as ZGRY, the others as ZRGB.
std::int16_t SetupRasterPipeline(Fixed resolutionH, Fixed resolutionV, std::int16_t kind, bool sixteenBit);
// One processed row into dest (the reduced width's bits or bytes); with
// dest null the row is skipped. The row source's errors.
std::int16_t FetchPipelineRow(std::uint8_t* dest);
struct RasterPipelineSize {
    std::uint32_t width = 0, height = 0;  // reduced pixels
    std::int16_t kind = 0;
    std::uint32_t bytesPerPixel = 0;      // 0 for rows of bits
};
RasterPipelineSize GetRasterPipelineSize();
