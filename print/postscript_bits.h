// The PostScript bits procedure: 1-bit bitmaps become image masks painted
// in the current colour, pixel maps grey or four-ink images, their samples
// in the job's data form.
#pragma once

#include <cstdint>

#include "platform/graphics_port.h"

void PsBitsProc(const PixelMapRecord* source, const ShortRect* sourceRect, const ShortRect* destRect,
                std::int16_t mode, sys::DrawObject maskRegion);
void WritePsColorImage(const PixelMapRecord* map, const ShortRect* sourceRect, const ShortRect* destRect);

// Orders both rectangles' corners; mirrored when exactly one of them had
// its left (or top) past its right (or bottom). True: nothing to draw.
bool NormaliseBitsRects(ShortRect* source, ShortRect* dest, bool* mirroredH, bool* mirroredV);

// Frames drawn for PostScript compute their bitmaps' rectangles in eighths
// of a unit and set the divisor to 8; other bitmaps expect 0.
std::int16_t& PsImageScaleDivisor();
// Set while a colour image is written with four samples per pixel.
bool& PsFourComponentImage();
