// Pixel layouts and pixel conversion jobs: how pixels lie in a buffer, and a
// short list of steps (convert to a model, colourise, per-component curves,
// invert) run over a whole buffer before it is repacked into a target
// layout. The raster pipeline builds jobs band by band; printing and
// previews use them too; modules see the records as they are.
#pragma once

#include <cstdint>

#include "platform/four_char_code.h"
#include "platform/memory.h"

struct PixelLayout {
    std::uint32_t width;
    std::uint32_t rows;
    FourCharCode model;  // 0 is taken as grey
    std::uint8_t bits;   // 1, 8 or 16
    std::uint8_t components;
    std::uint8_t extraChannels;
    std::uint8_t extraPlacement;  // 0 before the components, 1 after, 2 a plane after the image
    std::uint8_t maskChannel;     // 1-based extra channel whose 0 marks pixels outside, 0 none
    std::uint8_t leadingPad;
    std::uint8_t trailingPad;
    std::uint8_t alignment;
    std::uint8_t tableKind;  // 0 none, 1 bytes, 2 16-bit values
    std::uint8_t valueShift;
    std::uint8_t inverted;
    std::uint8_t fill;  // as a target: 1 paper white, 2 solid black, 0 none
    std::uint8_t unused1[8];
    std::uint8_t extraKinds[8];
    Handle valueTable;
    std::uint8_t unused2[8];
    std::uint8_t componentKinds[8];  // 0 repeat the byte, 1 shift left 8, 2 bilevel
    std::uint32_t bytesPerPixel;
    std::uint32_t rowBytes;
    std::uint32_t firstComponentOffset;
    std::uint32_t totalSize;
    std::uint32_t extraPlaneOffset;
    std::uint32_t extraPlaneSize;
    std::uint8_t fastClass;  // 1 plain 8-bit, 2 plain 16-bit, 0 other
    std::uint8_t uniformComponents;
    std::uint8_t uniformExtras;
    std::uint8_t unused3[5];
};
static_assert(sizeof(PixelLayout) == 92);

struct PixelStep {
    std::uint32_t kind;  // 1 convert, 2 colourise, 3 component curves, 4 invert
    std::uint32_t purpose;
    FourCharCode model;
    std::uint8_t unused1[4];
    std::uint8_t bits;
    std::uint8_t unused2[23];
    Handle table;
};
static_assert(sizeof(PixelStep) == 44);

constexpr std::int16_t kMaxPixelSteps = 8;

struct PixelJob {
    std::uint32_t header[2];  // filled by the module dispatcher
    std::uint32_t size;       // 608, or 300 for a job of one step
    FourCharCode model;
    std::uint32_t purpose;
    Handle buffer;
    Handle secondBuffer;
    PixelLayout current;
    PixelLayout target;
    std::int16_t stepCount;
    std::int16_t stepIndex;
    std::uint8_t unused[40];
    PixelStep steps[kMaxPixelSteps];
};
static_assert(sizeof(PixelJob) == 608);

constexpr std::int16_t kCallbackPixelJob = 290;

// The black-generation table (entry i is 255 - f(i)); built at start-up.
std::int16_t BuildBlackGenerationTable();
void FreeBlackGenerationTable();
const std::uint8_t* GetBlackGenerationTable();  // null before start-up
// f of the black generation, for i from 0 to 255.
std::uint8_t BlackGeneration(std::uint8_t i);

// Normalises the fields and computes the derived ones: 1, or 0 when the
// model was 0 (then taken as grey).
std::int32_t ComputePixelLayout(PixelLayout* layout);
bool LayoutsDiffer(const PixelLayout& a, const PixelLayout& b);
// 1, or 0 when the target buffer could not be grown.
std::int32_t RepackPixels(PixelLayout* source, Handle sourceBuffer, PixelLayout* target, Handle targetBuffer);
// Adds a step; false when eight are already stored.
bool AddPixelStep(PixelJob* job, const PixelStep& step);
// Runs the steps and repacks into the target layout: 0, a memory error, or
// -108 for a colourise, curves or invert step on data that is neither 8 nor
// 16 bits.
std::int32_t RunPixelJob(PixelJob* job);
void SwapPixelBuffers(PixelJob* job);
