// The raster processing pipeline: the samples of the raster picture being
// read (ReadRasterPicture) become rows in the model, depth and size a caller
// asks for. The picture is reduced by whole-pixel block factors, the block
// sums are mapped through a reduction table, and each band of rows goes to a
// pixel conversion job.
//
// The pipeline is a fixed sequence of numbered steps; the numbers belong to
// the module interface. Each step is announced to modules (callback 355)
// before it runs, and a module may perform it itself; after it ran it is
// reported (callback 356). There is one raster read at a time: PicturePipeline
// once, then any number of band reads, then EndRasterRead.
#pragma once

#include <cstdint>

#include "colour/pixel_jobs.h"
#include "platform/fixed.h"
#include "platform/four_char_code.h"
#include "platform/memory.h"

// Step numbers.
enum PipelineStep : std::uint32_t {
    kStepResetBuffers = 2,
    kStepSetUp = 3,
    kStepDestinationModel = 4,
    kStepNewJob = 5,
    kStepThresholding = 6,
    kStepReductionFactors = 7,
    kStepResponseCurve = 8,
    kStepSampleMaximum = 9,
    kStepRowBuffers = 10,
    kStepReducedSize = 11,
    kStepReductionTable = 12,
    kStepBandBuffers = 13,
    kStepBeginConversion = 14,
    kStepInsertConversion = 15,
    kStepReadWindow = 16,
    kStepFinishChain = 17,
    kStepExtractChannel = 18,
    kStepConvertBand = 19,
    kStepReadBand = 20,
    kStepEndRead = 21,
};

constexpr std::int32_t kCallbackPipelineStepBefore = 355;
constexpr std::int32_t kCallbackPipelineStepAfter = 356;
constexpr std::int32_t kCallbackPreviewColourRow = 321;

// Picture kinds of a pipeline destination.
constexpr std::int16_t kPipelineLineArt = 1;
constexpr std::int16_t kPipelineGrey = 2;
// 3 and above: colour destinations.

// Option bits of a request.
constexpr std::uint32_t kPipelineKeepTarget = 0x01;      // factors keep at least the target resolution
constexpr std::uint32_t kPipelineScratchRow = 0x02;      // a scratch row for horizontal cropping at once
constexpr std::uint32_t kPipelineOneChannel = 0x04;      // keep one channel of each band
constexpr std::uint32_t kPipelineNoFastPaths = 0x80000000u;  // always the conversion engine

constexpr std::uint32_t kPipelineDestinationScreen = 3;
constexpr std::uint32_t kPipelineDestinationOwnSpace = 5;

// Pipeline flags.
constexpr std::uint8_t kPipelineRowsSummed = 0x01;
constexpr std::uint8_t kPipelineStraightBytes = 0x04;
constexpr std::uint8_t kPipelineSkipping = 0x10;
constexpr std::uint8_t kPipelineChainFinished = 0x20;
constexpr std::uint8_t kPipelineInvert = 0x40;

#pragma pack(push, 2)
// The record of callbacks 355 and 356. The argument is the step's record:
// the request for step 3, the conversion step for 15, the window for 16,
// the band request for 20 (callback 355 only).
struct PipelineStepRecord {
    std::uint32_t callbackId;  // filled by the dispatcher
    std::uint32_t zero1;
    std::uint32_t step;
    std::uint32_t zero2;
    void* argument;
    std::uint8_t handled;  // a module that performed the step sets it (355)
    std::uint8_t zero3;
    std::int16_t result;   // 0 or the module's error
    std::uint8_t zero4[8];
};

// A request to the pipeline, copied whole into the read by step 3.
struct PipelineRequest {
    Fixed resolutionH;          // target, 16.16 pixels per inch
    Fixed resolutionV;
    std::uint32_t options;      // kPipeline... option bits
    std::uint32_t destination;  // the colour destination code (3 the screen, 5 the picture's own space)
    FourCharCode model;         // 0: the registry's model for the destination code
    PixelLayout layout;         // the destination layout
    std::int8_t channel;        // the channel kept by step 18
    std::uint8_t zero1;
    std::int16_t kind;          // 1 line art, 2 greyscale, 3 and above colour
    std::int16_t sixteenBit;    // 16-bit components for output
    std::uint32_t budget;       // bytes for the two band buffers; 0 one row
    std::uint8_t zero2[48];
};

// The read window of step 16, in reduced pixels.
struct RasterReadWindow {
    std::int32_t left, top, width, height;
};

// The request of step 20.
struct RasterBandRequest {
    std::uint32_t flags;  // bit 0: skip one row instead of reading a band
    std::uint8_t zero1[24];
    Handle band;          // out: the band (0 when nothing was read, or skipping)
    std::uint32_t rows;   // out: rows in the band (1 when skipping)
    std::uint8_t zero2[16];
};

// The record of callback 321: one row of colour pixels for a module to
// bring into the screen's form in place.
struct PreviewColourRowRecord {
    std::uint32_t callbackId;
    std::uint32_t zero;
    std::uint32_t pixels;
    std::uint8_t* row;
    std::uint16_t form;  // 0 CMYK, 1 RGB after a pad or alpha byte; four bytes a pixel
};
#pragma pack(pop)
static_assert(sizeof(PipelineRequest) == 170);
static_assert(sizeof(RasterReadWindow) == 16);
static_assert(sizeof(RasterBandRequest) == 52);

constexpr std::uint32_t kBandSkipRow = 0x01;

// Announces a step: true when a module performed it, with its result. When
// a module says it performed the step and reports no error, the step's
// after-callback is sent here and its result taken.
bool NotifyBeforePipelineStep(std::uint32_t step, void* argument, std::int16_t* result);
// Reports a step: the result a module gave (0 when nobody listens).
std::int16_t NotifyAfterPipelineStep(std::uint32_t step);

// Sets the open read up for the request (steps 3, and 2, 4 to 14): 0 when
// ready; -108 without an open read; the first step's error.
std::int16_t PicturePipeline(const PipelineRequest& request);

// Steps 15 to 20.
std::int16_t InsertConversionStep(const PixelStep& step);
std::int16_t SetReadWindow(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height);
std::int16_t FinishConversionChain();
std::int16_t ExtractRasterChannel();
std::int16_t ConvertRasterBand();
std::int16_t ReadRasterBand(RasterBandRequest* request);

// Step 2 alone: frees what the pipeline holds of the read. The end of a raster
// read (EndRasterRead) runs it.
std::int16_t ResetPipelineBuffers();
// The colour contexts the pipeline pushed for the read; the end pops them.
std::uint32_t TakePipelineContexts();

// The colour model of the picture being read; 0 when no read is open.
FourCharCode GetPipelineSourceModel();

// What the pipeline decided for the open read, for the readers and tests.
struct RasterPipelineState {
    bool ready = false;
    PipelineRequest request{};
    PixelJob* job = nullptr;
    Handle table = kNoHandle;     // the reduction table
    std::uint32_t threshold = 0;  // the line-art threshold
    std::uint8_t* rowBuffer = nullptr;
    std::uint8_t* referenceRow = nullptr;
    Handle band = kNoHandle, secondBand = kNoHandle;
    std::uint32_t capacity = 0, rowsInBand = 0, rowsDelivered = 0;
    std::uint16_t* scratch = nullptr;
    std::uint32_t left = 0, top = 0, width = 0, bottom = 0;
    std::uint32_t reducedWidth = 0, reducedHeight = 0;
    std::uint32_t samplesPerPixel = 0, valuesPerRow = 0;
    std::uint32_t factorH = 1, factorV = 1;
    PixelLayout source{};
    std::uint8_t flags = 0;
    std::uint32_t contextsPushed = 0;
    // What modules read through the host functions.
    std::uint16_t sampleMaximum = 0, inversionMask = 0, shift = 0;
    std::uint32_t chunkSize = 0, trimmedWidth = 0;
};
const RasterPipelineState& GetRasterPipelineState();

// The size and form of the rows the pipeline hands out.
struct RasterPipelineSize {
    std::uint32_t width = 0, height = 0;  // reduced pixels of the window
    std::int16_t kind = 0;
    std::uint32_t bytesPerPixel = 0;      // 0 for rows of bits
};
RasterPipelineSize GetRasterPipelineSize();

// The reduction factor of one direction, a multiple of `cell`: the one whose
// resolution (resolution / factor) is nearest the target, the smaller on a
// tie; with keepTarget the largest that keeps at least the target. At least
// one cell; 1 for a target of 0 or less.
std::uint32_t ChooseReductionFactor(Fixed resolution, Fixed target, std::uint32_t cell, bool keepTarget);
// Step 7's limit: the factors lowered, the larger first, until the largest
// block sum of samples up to `largest` fits in 16 bits.
void LimitReductionFactors(std::uint32_t largest, std::uint32_t* h, std::uint32_t* v);
// Step 8's level of one density (in units of 10^-unit) for largest level m.
std::uint32_t DensityToLevel(std::uint32_t density, std::uint32_t unit, std::uint32_t m);
