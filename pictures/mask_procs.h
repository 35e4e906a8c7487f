// The mask drawing procedures: a drawing-procedure table that renders items
// into a one-bit coverage mask. Every call goes on to the platform's default
// procedure in black and in a covering mode, so that each pixel any item
// would touch, whatever its colour, pattern, transfer mode or image, comes
// out black. A port that records a picture, region or polygon is left alone.
//
// Also two picture drawing utilities shared with the picture code, printing,
// the bitmap frames, text drawing and the plug-in host: a recorded picture
// drawn with the drawing callback around it, and pixels copied in plain
// black and white.
//
// User-interface thread only: the procedures share one saved pen.
#pragma once

#include <cstdint>

#include "model/item.h"
#include "platform/graphics_port.h"
#include "platform/pixel_map.h"

// The module callback sent around picture drawing (value 1 before, 0 after).
constexpr std::int32_t kCallbackPictureDrawing = 324;
struct PictureDrawingCallbackRecord {
    std::int32_t callback;
    std::int32_t result;
    std::uintptr_t item;  // the item, or 0 or 1 for drawing without one
    std::uint32_t value;
    std::uint32_t reserved;
};

// A table of the defaults with the mask procedures in the text, line, shape,
// region, bits, metafile record and extended text slots; for one rendering.
DrawingProcs* NewMaskDrawingProcs();
void DisposeMaskDrawingProcs(DrawingProcs* procs);
// Fills a table the caller owns the same way.
void InitMaskDrawingProcs(DrawingProcs* table);
// Whether the port draws through such a table (its bits procedure is the
// mask one), as the drawing of what hides a dragged picture does.
bool CarriesMaskDrawingProcs(const GraphicsPort* port);

// Keeps the pen in saved and makes it cover: erase and invert become paint,
// copy modes a solid black copy, the OR, XOR and BIC pattern modes OR, the
// inverted ones not-pattern OR.
void BeginMaskPen(PenState* saved, std::int16_t* verb);
// Puts the kept pen back where the pen now stands.
void EndMaskPen();

// Draws the recorded picture into the rectangle, telling subscribed modules
// before and after; item is the picture box drawn, or 0 or 1.
void DrawPictureWithCallback(ItemRecord* item, Handle picture, const ShortRect& destination);
// CopyPixelRect with the port's colours black and white for the call.
void CopyPixelsBlackWhite(const PixelMapRecord* source, const PixelMapRecord* destination, const ShortRect& sourceRect,
                          const ShortRect& destinationRect, std::int16_t mode, sys::DrawObject maskRegion);
