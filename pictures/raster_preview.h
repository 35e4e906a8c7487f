// The converted picture data a raster (TIFF) picture is shown from: the rows
// of the open raster read, reduced by the picture pipeline to a resolution,
// in a Windows bitmap of 1, 4, 8 or 24 bits, or in a placeable metafile that
// draws that bitmap through a one-bit mask when the read keeps its alpha.
//
// Called by the import road after the raster reader has opened the file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pictures/picture_file.h"
#include "pictures/raster_row_source.h"

// Picture kinds: 1 line art, 2 greyscale, 3 indexed colour, 4 and 5 direct
// colour.
constexpr std::int16_t kPreviewLineArt = 1;
constexpr std::int16_t kPreviewGrey = 2;
constexpr std::int16_t kPreviewIndexed = 3;

constexpr std::int16_t kPreviewCancelled = 1;

// A placed picture is previewed at its own resolution unless that would
// take more pixels than this: then at a whole-number reduction within it.
constexpr std::int64_t kLargestRasterPreviewPixels = 16 * 1024 * 1024;

// Builds the preview of the open read at `resolution` (16.16 pixels per
// inch; negative: the same resolution built silently, no progress bar, and a
// key press or click waiting in the queue interrupts). Grey pictures keep
// 256 levels with fullGrey, else 16. Indexed previews of a palette picture
// with no extra samples keep its own colour map as their colour table;
// other indexed previews take the screen's 256 colours, diffused on the
// screen when the picture is deeper. On success *data is the new converted
// picture data and the scales are the resolution reached over the one
// asked for. The read is ended in every case. 0, the pipeline's or reader's
// error, -108, or kPreviewCancelled; nothing is left behind on failure.
std::int16_t BuildRasterPreview(Fixed resolution, Fixed* horizontalScale, Fixed* verticalScale, Handle* data,
                                std::int16_t kind, bool noPageFieldRedraw, bool fullGrey);

// The pipeline request of a preview of the kind at the resolution.
void FillPreviewRequest(std::int16_t kind, Fixed resolution, PipelineRequest* request);

// Converted picture data holding a placeable metafile at `dpi` units per
// inch: window origin and extent, a StretchDIBits of a one-bit mask that
// ORs white where the picture is opaque, then one of the image that ANDs it
// in, then the end record. The two bitmap information headers are at the
// offsets given back, for the caller to fill their palettes and rows.
// kNoHandle when the sizes do not fit or memory is short.
Handle BuildMaskedPreviewData(std::int32_t width, std::int32_t height, int depth, std::int32_t dpi,
                              std::int32_t* maskInfoOffset, std::int32_t* imageInfoOffset);

// Callback 326: a module that builds previews itself; the first that takes
// the record (handled nonzero) gives the scales, data and error.
constexpr std::int32_t kCallbackBuildRasterPreview = 326;
#pragma pack(push, 2)
struct RasterPreviewCallbackRecord {
    std::uint32_t callbackId;
    std::uint32_t result;
    Fixed resolution;
    Fixed horizontalScale;  // out
    Fixed verticalScale;    // out
    Handle data;            // out
    std::int16_t kind;
    std::uint8_t noPageFieldRedraw;
    std::uint8_t fullGrey;
    std::int16_t error;     // out
    std::uint8_t handled;   // out
    std::uint8_t zero;
};
#pragma pack(pop)
static_assert(sizeof(RasterPreviewCallbackRecord) == 32);

// Callback 382, to every module before the rows are written: the data, the
// screen's inverse colour table (4096 indexes by 12-bit RGB), the kind and
// the dither table (null when none). A module may put the callback id of its
// own colour reduction in reductionCallback; indexed previews then hand it
// each row's pixels that error diffusion would reduce.
constexpr std::int32_t kCallbackPreviewReduction = 382;
struct PreviewReductionCallbackRecord {
    std::uint32_t callbackId;
    std::uint32_t result;
    Handle data;
    std::int16_t kind;
    std::int16_t zero;
    const std::uint8_t* inverseTable;
    const std::uint8_t* ditherTable;
    std::int32_t reductionCallback;  // out
    std::int32_t reserved;
};
static_assert(sizeof(PreviewReductionCallbackRecord) == 40);

// The record of a module's own colour reduction: `count` pixels of four
// bytes (pad, red, green, blue) at source become palette indexes at
// destination; handled nonzero when done.
struct PreviewRowReductionRecord {
    std::uint32_t callbackId;
    std::uint32_t result;
    std::uint8_t* destination;
    const std::uint8_t* source;
    std::uint32_t count;
    std::uint8_t handled;
    std::uint8_t reserved[3];
};
static_assert(sizeof(PreviewRowReductionRecord) == 32);
