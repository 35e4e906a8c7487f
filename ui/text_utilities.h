// Drawing and text utilities of the dialogs and palettes: fitting texts and
// paths to a width, the inverting focus frame of drag outlines, the
// zoom-back animation, and bitmaps drawn in transfer modes.
//
// Used by list cells, pop-ups, the Document Layout palette, the Font menu
// and, through the host interface, by modules.
#pragma once

#include <cstdint>

#include "system/draw/draw.h"
#include "system/window/window.h"

// Shortens text in place, ending it with "...", until it fits width in the
// context's font; nothing is left when not even "..." fits. Answers the width
// of what is left.
std::int32_t TruncateTextToWidth(char* text, std::int32_t width, sys::DeviceContext dc);
// The same for a path: leading folders give way to ".../" first; when the
// file name alone does not fit, it is truncated.
std::int32_t AbbreviatePathToWidth(char* path, std::int32_t width, sys::DeviceContext dc);
// The width of a text in the context's font.
std::int32_t MeasureTextWidth(const char* text, sys::DeviceContext dc);

// An inverting dotted frame drawn with black text and white background
// colours (restored afterwards); drawing it twice removes it.
void DrawXorFocusRect(sys::DeviceContext dc, const sys::Rect& rect);
// Frames moving from one screen rectangle to the other on the desktop, each
// drawn and removed with an inverting grey pen.
void ZoomRectangle(const sys::Rect& from, const sys::Rect& to, std::int32_t steps);

// Draws a bitmap stretched into a rectangle of the current graphics port in
// a transfer mode: 0 copy, 1 OR (its black pixels drawn), 2 XOR (its black
// pixels invert what is there, so drawing again removes it), 3 BIC (its
// black pixels clear to white). Answers the bitmap, still the caller's.
constexpr std::int16_t kTransferCopy = 0;
constexpr std::int16_t kTransferOr = 1;
constexpr std::int16_t kTransferXor = 2;
constexpr std::int16_t kTransferBic = 3;
sys::DrawObject DrawBitmapInRect(const sys::Rect& rect, sys::DrawObject bitmap, std::int16_t mode);

// A four-field 16-bit rectangle: dh goes to the first and third field, dv to the second and fourth.
std::uint32_t OffsetRectangle(std::int16_t* rect, std::int16_t dh, std::int16_t dv);
void InsetRectBy(sys::Rect* rect, std::int32_t dx, std::int32_t dy);
