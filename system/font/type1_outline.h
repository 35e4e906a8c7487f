// The Type 1 rasteriser's outline service: the outline of a character of a
// Type 1 (or CFF) font as move, line, curve and close calls, scaled from an
// em of one unit by a 2 × 2 matrix and relative to the character origin.
#pragma once

#include <cstdint>

#include "system/draw/draw.h"
#include "system/draw/text.h"

namespace sys {

// Points are 16.16 values; a callback that answers false ends the walk.
struct OutlineSink {
    bool (*moveTo)(int32_t x, int32_t y, void* context);
    bool (*lineTo)(int32_t x, int32_t y, void* context);
    bool (*curveTo)(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x, int32_t y, void* context);
    bool (*closePath)(void* context);
};

constexpr int kOutlineDone = 0;
constexpr int kOutlineNotType1 = -1;  // the selected font is no Type 1 face
constexpr int kOutlineNoGlyph = -2;   // the face gives no outline for the character
constexpr int kOutlineRefused = 1;    // a callback answered false

// The outline of ch in the font selected into dc, mapped by matrix
// (x' = m11·x + m21·y, y' = m12·x + m22·y, with x and y in ems, y up). A
// character of no contours (a space) makes no calls and answers done.
int GetType1OutlineOf(DeviceContext dc, uint32_t ch, const Mat2& matrix, const OutlineSink& sink, void* context);

}  // namespace sys
