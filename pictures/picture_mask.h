// One-bit masks of raster pictures for tracing clipping and runaround
// paths: the picture read at a reduced resolution as greyscale or line art,
// a bit set wherever a pixel (or the value of an extra channel) lies below a
// threshold.
//
// Called by the content-path code on an open raster read; the caller ends
// the read afterwards.
#pragma once

#include <cstdint>

#include "platform/fixed.h"
#include "platform/memory.h"

// Called per row with the file rows read so far and their total; nonzero
// cancels the build.
using MaskProgress = int (*)(std::int32_t done, std::int32_t total);

// The byte threshold of a 16.16 fraction from 0 to 1.0: 255.5 - 255 x f,
// truncated and limited to 0..255. A value below it counts as set.
std::int32_t MaskByteThreshold(Fixed threshold);

// A one-bit offscreen buffer of the reduced picture, top row first: for
// channel 0 a set bit (shown black) where the pixel is darker than the
// threshold allows; for channel n >= 1 where extra channel n is below it
// (shown white). kind is the picture kind (3 and above read as greyscale);
// both resolutions are divided by divisor (16.16). None when a channel is
// asked of a picture without extra samples (no error), when the progress
// callback cancels (no error), or on an error, given in *error.
Handle BuildPictureMask(Fixed threshold, std::int16_t channel, std::int16_t kind, Fixed divisor,
                        MaskProgress progress, std::int16_t* error);
