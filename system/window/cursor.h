// Mouse cursors: the standard shapes, cursors made from masks or images
// (the resource loader builds program cursors with these), the shape shown,
// and the show count.
#pragma once

#include <cstdint>
#include <vector>

#include "system/module/module.h"
#include "system/window/window.h"

namespace sys {

struct CursorImage {
    uint32_t standardId = 0;  // kCursorArrow..., 0 for a made cursor
    int32_t width = 0;
    int32_t height = 0;
    Point hotSpot;
    std::vector<uint32_t> pixels;  // 0xAARRGGBB, rows top first; empty for standard ones
};

CursorHandle LoadStandardCursor(uint32_t id);  // 0 for an unknown id
// Monochrome masks, rows padded to 16 bits, as cursor resources hold them:
// AND 0 XOR 0 black, AND 0 XOR 1 white, AND 1 XOR 0 transparent, AND 1 XOR 1 inverted.
CursorHandle CreateCursorFromMasks(Point hotSpot, int32_t width, int32_t height, const uint8_t* andMask,
                                   const uint8_t* xorMask);
CursorHandle CreateCursorFromImage(Point hotSpot, int32_t width, int32_t height, const uint32_t* argb);
// A cursor resource's image: the 16-bit hot spot, then a device-independent
// bitmap whose height counts the colour rows and the mask below them
// (bottom row first). 1-, 4- and 8-bit images; 0 when damaged.
CursorHandle CreateCursorFromResource(const uint8_t* data, size_t size);
// A module's cursor by the id of its group resource (the first image of the
// group is taken); 0 when the module has no such cursor.
CursorHandle LoadCursorFromModule(const ModuleResourceTable& table, uint16_t id);
bool DestroyCursorShape(CursorHandle cursor);  // standard cursors stay
const CursorImage* GetCursorImage(CursorHandle cursor);
CursorHandle SetCursorShape(CursorHandle cursor);  // answers the previous one; 0 hides the pointer
CursorHandle GetCursorShape();
int ShowCursorCount(bool show);  // the pointer shows while the count is 0 or more
bool IsCursorShown();

}  // namespace sys
