// Drawing items into an offscreen buffer: drag images, library previews
// and other previews. NewRenderBuffer makes the buffer (on a device of its
// own pixel format when that differs from the screen's); DrawItemsInArea
// draws a spread, a group or one item into the current port.
#pragma once

#include <cstdint>

#include "model/item.h"
#include "platform/fixed.h"
#include "platform/memory.h"
#include "platform/offscreen.h"

// Option bits of the offscreen render.
constexpr std::uint32_t kRenderCurrentItemLook = 0x200;
constexpr std::uint32_t kRenderAnchoredOfDragged = 0x1000;
constexpr std::uint16_t kCacheDragMark = 0x20;
constexpr std::int32_t kRenderReserveBytes = 24576;

using RenderFilter = std::uint8_t (*)(ItemRecord* item);

// A white-filled buffer, or 0 with the previous device current again.
Handle NewRenderBuffer(const ShortRect& bounds, PixelFormat pixelFormat, std::uint8_t kind);
// The caller's end of a render: the device that was current before
// NewRenderBuffer is current again.
void EndRenderBuffer();
// The device NewRenderBuffer made current (0 for none).
Handle GetRenderTempDevice();

void DrawItemsInArea(ItemRecord* object, const ShortRect& area, std::uint32_t options, RenderFilter filter);
void DrawItemIfInArea(ItemRecord* item, const ShortRect& area, std::uint32_t options, RenderFilter filter);
