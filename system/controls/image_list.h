// Icons and image lists: small pictures with transparent parts that the
// controls, menus and message boxes draw. Both are 32-bit handles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "system/draw/draw.h"

namespace sys {

using IconHandle = uint32_t;       // 0 is none
using ImageListHandle = uint32_t;  // 0 is none

// The standard icons of message boxes.
constexpr uint32_t kIconApplication = 32512;
constexpr uint32_t kIconHand = 32513;  // stop
constexpr uint32_t kIconQuestion = 32514;
constexpr uint32_t kIconExclamation = 32515;
constexpr uint32_t kIconAsterisk = 32516;  // information

// An icon from pixels 0x00RRGGBB, rows top first; mask bits (one byte per
// pixel, nonzero = transparent) may be empty for an opaque icon.
IconHandle NewIcon(int32_t width, int32_t height, const std::vector<uint32_t>& pixels,
                   const std::vector<uint8_t>& transparent);
// An icon from a resource's image (a device-independent bitmap with its AND
// mask below, as icon resources hold them); 0 when malformed.
IconHandle NewIconFromResource(const uint8_t* data, size_t size);
IconHandle LoadStandardIcon(uint32_t id);  // drawn once, kept for the run
bool DestroyIcon(IconHandle icon);         // standard icons stay
bool GetIconSize(IconHandle icon, int32_t* width, int32_t* height);
bool DrawIconHandle(DeviceContext dc, IconHandle icon, int32_t x, int32_t y);

// Image lists: images of one size, drawn with their masks.
constexpr uint32_t kImageListMask = 0x0001;
constexpr uint32_t kImageDrawNormal = 0x0000;
constexpr uint32_t kImageDrawTransparent = 0x0001;
constexpr uint32_t kImageDrawSelected = 0x0004;  // blended with the highlight colour

ImageListHandle NewImageList(int32_t width, int32_t height, uint32_t flags);
bool DestroyImageList(ImageListHandle list);
// Adds the images of a bitmap strip (its width a multiple of the image
// width); pixels of maskColor are transparent. Answers the first new index, -1 on failure.
int AddImagesMasked(ImageListHandle list, DrawObject bitmap, ColorRef maskColor);
int AddIconToImageList(ImageListHandle list, IconHandle icon);
int GetImageCount(ImageListHandle list);
bool RemoveImage(ImageListHandle list, int index);  // -1 removes all
bool GetImageSize(ImageListHandle list, int32_t* width, int32_t* height);
bool DrawImageListImage(ImageListHandle list, int index, DeviceContext dc, int32_t x, int32_t y, uint32_t style);

size_t CountIconsAndImageLists();

}  // namespace sys
