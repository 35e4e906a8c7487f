// Icons of image lists (made by LoadIconImageList: a colour image and, when
// the resource has one, a one-bit variant as the last image) drawn aligned
// in a rectangle, in a normal, selected or disabled look. Dialog controls,
// palettes and plug-in modules draw their icons this way.
#pragma once

#include <cstdint>

#include "platform/fixed.h"
#include "platform/graphics_port.h"
#include "system/controls/image_list.h"

// Alignment: bits 0-1 vertical (1 centred, 3 bottom, else top); bits 2-3
// horizontal (4 centred, else left). Draw flags: 1 disabled, 0x4000 selected.
constexpr std::uint32_t kIconCentreVertically = 1;
constexpr std::uint32_t kIconBottom = 3;
constexpr std::uint32_t kIconCentreHorizontally = 4;
constexpr std::uint32_t kIconDisabled = 1;
constexpr std::uint32_t kIconSelected = 0x4000;

int DrawImageListIcon(sys::DeviceContext dc, const LongRect& rect, std::uint32_t alignment, std::uint32_t drawFlags,
                      sys::ImageListHandle list);
void DrawImageListIconInPort(const ShortRect& rect, std::uint32_t alignment, std::uint32_t drawFlags,
                             sys::ImageListHandle list);
