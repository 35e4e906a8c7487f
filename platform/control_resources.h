// Dialog, control and image resources: bitmaps, icons and image lists made
// from resources of the program's resource chain (so that an interface
// language module can replace them), dialog templates from that chain, one
// interface for the values of scroll bars and buttons, and text selection in
// edit fields and combo boxes. Used by the dialog framework, the palettes and
// plug-in modules.
#pragma once

#include <cstdint>

#include "platform/fixed.h"
#include "platform/four_char_code.h"
#include "platform/memory.h"
#include "system/controls/image_list.h"
#include "system/draw/draw.h"
#include "system/window/window.h"

sys::DrawObject LoadBitmapFromResource(std::int16_t id);  // 0 when missing
sys::IconHandle LoadIconFromResource(std::int16_t id);    // the system's icon of that id when missing
// An icon kept as a lone image under a type of its own (no group); 0 when
// missing or unreadable.
sys::IconHandle LoadIconOfType(FourCharCode type, std::int16_t id);
// The image resource of an icon group's first entry (as cell lists take
// icons), kNoHandle when the group or its image is missing.
Handle LoadIconGroupImage(std::int16_t id);
// The icon group's deepest entry that the screen (as the graphics devices
// describe it) shows, with its one-bit entry of the same size as a second
// image; 0 when none suits.
sys::ImageListHandle LoadIconImageList(std::int16_t id);
void DestroyImageList(sys::ImageListHandle list);
// Image 0 at the rectangle's top-left.
void DrawImageListImage(sys::DeviceContext dc, const ShortRect& rect, sys::ImageListHandle list);
// A copy of the dialog template (a pointer block the caller frees), or null.
void* LoadDialogTemplate(std::int16_t id);
void GetDialogItemInfo(sys::WindowHandle dialog, std::int16_t item, std::uint32_t* style, sys::WindowHandle* window,
                       ShortRect* rect);
void SetControlHilite(sys::WindowHandle control, std::int16_t value);  // 254 and 255 disable
// 0 the minimum, 1 the maximum; 2 and 3 set them and answer the old value.
std::int32_t AccessScrollBarRange(sys::WindowHandle scrollBar, std::int32_t value, std::int16_t operation);
std::int32_t GetControlValue(sys::WindowHandle control);
void SetControlValue(sys::WindowHandle control, std::int32_t value);
void SelectDialogItemText(sys::WindowHandle dialog, std::int16_t item, std::int32_t start, std::int32_t end);
