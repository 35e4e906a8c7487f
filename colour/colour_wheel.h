// The HSB colour wheel of the colour editor: a control that shows hue around
// the circle (0 to the right, counter-clockwise) and saturation from the
// centre out, drawn at the current brightness, with a marker at the current
// colour; a click or drag picks hue and saturation. The per-pixel hue and
// saturation are computed once per control size into a cache (true colour)
// or a palette-index image (palette displays), so that a brightness change
// only rescales colours.
#pragma once

#include <cstdint>

#include "platform/memory.h"
#include "system/draw/draw.h"

struct HsbValue {
    std::uint16_t hue;         // a full turn is 0x10000
    std::uint16_t saturation;  // 0 at the centre, 0xFFFF at the rim
    std::uint16_t brightness;
};
static_assert(sizeof(HsbValue) == 6);

constexpr std::int32_t kWheelPaletteSize = 146;  // 4 rings of 36 hues, white, button face
constexpr std::uint8_t kWheelWhiteIndex = 144;
constexpr std::uint8_t kWheelFaceIndex = 145;

// The wheel image: cached pixel colours (true colour), the image bits and
// the bitmap header with its 146 palette indices (palette display).
struct WheelImage {
    std::uint16_t lockCount;
    Handle cache;  // 3 x 16-bit per pixel, true colour only
    Handle bits;
    sys::BitmapInfoHeader header;
    std::uint16_t colourTable[kWheelPaletteSize];
    std::uint8_t paletteMode;
};

// The wheel's radius for a control of this size, and whether one is drawn.
std::int32_t ColorWheelRadius(std::int32_t width, std::int32_t height);
// Hue and saturation for a pointer at (dx, dy) from the centre (rows down),
// brightness kept; false when the control is too small to track.
bool ColorWheelPointColor(std::int32_t dx, std::int32_t dy, std::int32_t radius, std::uint16_t brightness,
                          HsbValue* out);

// The 146 base colours of the palette display (16-bit RGB each).
const std::uint16_t* GetWheelBaseColors();
// The swatch palette (kWheelPaletteSize entries) the colour editor made for
// the wheel (kNoHandle: none); the wheel is drawn through it while it is
// installed in the palette edit.
void SetWheelPalette(Handle palette);
Handle GetWheelPalette();
bool IsWheelPaletteActive();
// The base colours at the brightness into the palette (button face
// unscaled), animated into the program palette.
void ScaleWheelPalette(Handle palette, std::uint16_t brightness);

// Builds or updates the image for the size and colour; kNoHandle when the
// control is too small. The handle passed in may be disposed of and replaced.
Handle DrawColorWheel(std::int32_t item, Handle image, std::int32_t width, std::int32_t height, const HsbValue& colour);
void DisposeWheelImage(Handle image);
// A pixel of the image (0x00RRGGBB, or the palette index), rows top-down.
std::uint32_t GetWheelImagePixel(Handle image, std::int32_t x, std::int32_t y);

// The control, on an item of the current window.
std::uint32_t CreateColorWheelControl(std::int32_t item);
bool GetColorWheelColor(std::int32_t item, HsbValue* out);
// Null repaints the marker only. Notifies the dialog: an item hit when the
// user picked the colour, an item change when the dialog set it.
void SetColorWheelColor(std::int32_t item, const HsbValue* colour);
void PaintColorWheel(std::int32_t item, sys::DeviceContext dc);
