// Outlines of the set pixels of a one-bit mask: each row's runs are matched
// with the runs of the row above into edge chains (one column a row), the
// chains are joined into closed loops, and each loop becomes a polygon
// sub-path, in the mask's pixels, its rows top first.
//
// Called by the content-path builder (content_paths.h) for the Alpha
// Channel, Non-White Areas and Auto Image outlines.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/fixed.h"
#include "platform/memory.h"

// Options of a trace.
constexpr std::uint16_t kTraceOutsideEdgesOnly = 0x01;  // loops inside a kept loop are dropped
constexpr std::uint16_t kTraceFinishPath = 0x02;        // classify the path and compute its bounds
constexpr std::uint16_t kTraceSmoothCorners = 0x04;     // stairs become diagonals, no point reduction

// smoothness: 0 for exact pixel outlines; else small stairs become
// diagonals and edge points within it of a straight line are dropped
// (pixels). noise: loops no wider or no higher than it are dropped
// (pixels, 0 keeps all). keepAllPoints: no point reduction (Auto Image
// runarounds). edgeCount: set by the trace.
struct TraceSettings {
    Fixed smoothness = 0;
    Fixed noise = 0;
    std::uint16_t options = 0;
    bool keepAllPoints = false;
    std::int32_t edgeCount = 0;
};

// A mask's rows: the first row's bytes, the step to the next row (negative
// for bottom-up buffers), the size in pixels; a set bit (most significant
// first) is a traced pixel.
struct MaskRows {
    const std::uint8_t* first = nullptr;
    std::ptrdiff_t stride = 0;
    std::int32_t width = 0, height = 0;
};

// Too complex: more than 65,535 edges, a mask wider than 32,767 pixels, or a
// loop of more points than a sub-path holds.
constexpr std::int16_t kTraceTooComplex = 10000;

// Progress texts of the content paths (interface words list 500).
constexpr std::int16_t kTraceTextList = 500;
constexpr std::int16_t kTextNormalizingPath = 412;
constexpr std::int16_t kTextScanningHighResolution = 421;
constexpr std::int16_t kTextScanningAlphaChannel = 422;
constexpr std::int16_t kTextCreatingMask = 423;
constexpr std::int16_t kTextLocatingEdges = 424;
constexpr std::int16_t kTextSmoothingEdges = 425;

// Builds the edge table of the mask (filtered by the 3 x 3 rule first when
// the smoothness is not 0). 0, kTraceTooComplex, -108, or the resource error
// of a missing DTFT 259.
std::int16_t TraceMaskEdges(const MaskRows& mask, TraceSettings* settings);
// Joins the edges of the last TraceMaskEdges into loops and the kept loops
// into *path (a new path). 0 or -108.
std::int16_t EdgesToPath(Handle* path, const TraceSettings& settings);
// Both, under the progress text "Locating Edges..." (with smoothed corners
// "Locating and Smoothing Edges..."), then a traced path of more than 1,500
// points in one sub-path is simplified once more, and a path that is not
// simple normalised ("Normalizing Path..."). None on an error, given in
// *error; errors other than a cancel (-27) and kTraceTooComplex have been
// shown to the user. While a progress bar is shown each row checks for the
// user's interrupt.
Handle TraceContentPath(const MaskRows& mask, TraceSettings* settings, std::int16_t* error);
// Frees the edge table, the point blocks and the point buffer kept between
// traces.
void ReleaseTraceStores();

// The 3 x 3 rule of resource DTFT 259 applied to every row, in place (rows
// beyond the first and last count as clear). The resource error when it is
// missing.
std::int16_t FilterMaskRows(std::uint8_t* first, std::ptrdiff_t stride, std::int32_t width, std::int32_t height);
// The rows of a one-bit offscreen buffer (locked until UnlockOffscreenBuffer).
bool MaskRowsOfBuffer(Handle buffer, MaskRows* rows);
// Inverts every pixel of a one-bit offscreen buffer and its two palette
// colours, so that it shows as before.
void InvertMaskBuffer(Handle buffer);
