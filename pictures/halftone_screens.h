// Halftone screens for screen display: a picture that carries its own
// screen (frequency, angle, dot shape) is shown on one-bit targets as it
// will print. A threshold tile (a brick of W x H pixels, each band of H rows
// shifted S columns) is built for the screen at the device resolution, with
// one one-bit pattern per ink level; every pixel's grey picks its level's
// pattern, and the tile bit at the pixel's place decides it. Built screens
// are cached, most recently used first, for the program's run.
#pragma once

#include <cstdint>

#include "platform/fixed.h"
#include "platform/memory.h"
#include "platform/offscreen.h"
#include "platform/pixel_map.h"

struct PictureBoxRecord;

// Dot shapes.
constexpr std::int16_t kScreenDot = 0;
constexpr std::int16_t kScreenLine = 1;
constexpr std::int16_t kScreenEllipse = 2;
constexpr std::int16_t kScreenSquare = 3;
constexpr std::int16_t kScreenOrderedDither = 4;

// The screen a picture is shown with at the resolution: the picture's own
// where its flags say so while printing (output mode 3, or -2 which first
// takes resolution / 5 lines and dots), else the default screen (ordered
// dither, angle 0, resolution / 8 lines halved while above 80). The flag
// byte (1 frequency, 2 angle, 4 shape given), or 7 for the default screen.
std::uint8_t GetPictureScreenSettings(const PictureBoxRecord* box, std::int16_t resolution, Fixed* frequency,
                                      Fixed* angle, std::int16_t* shape);

// The tile of a screen.
struct HalftoneGeometry {
    std::int32_t a = 0, b = 0;
    std::int32_t width = 0, height = 0, shift = 0, levels = 0;
};
HalftoneGeometry ComputeHalftoneGeometry(Fixed angle, Fixed frequency, std::int16_t resolution, std::int16_t shape);

// Finds or builds the picture's screen and fills the level pointers from the
// colour table (bits 0: from the picture's converted data). False when no
// screen could be built.
bool PrepareHalftoneScreen(const PictureBoxRecord* box, Handle colorTable, std::int16_t bits, std::int16_t resolution);
void ReleaseHalftoneScreen();
bool IsHalftoneScreenPrepared();
// At quit: the cache and the grey table.
void FreeHalftoneScreens();
// The screens cached (for checks of the cache).
std::int32_t CountHalftoneScreens();

// What the prepared screen is.
struct PreparedScreen {
    Fixed angle = 0, frequency = 0;
    std::int16_t resolution = 0, shape = 0;
    HalftoneGeometry tile;  // width doubled when the patterns are
};
PreparedScreen GetPreparedHalftoneScreen();
// Whether the prepared tile's pixel (x, y) is ink at the level.
bool HalftoneTileInk(std::int32_t level, std::int32_t x, std::int32_t y);

// A new one-bit buffer of the size holding the screened source (4-, 8-bit
// indexed or direct pixels), the tile aligned by the phase point; none
// without memory.
Handle ScreenOffscreenBuffer(const PictureBoxRecord* box, Handle source, ShortPoint size, std::int16_t resolution,
                             const ShortPoint* phase);
// The same into a one-bit destination map, limited to the rectangles given.
void ScreenPixelMap(const PictureBoxRecord* box, const PixelMapRecord* source, PixelMapRecord* destination,
                    std::int16_t resolution, const ShortRect* sourceRect, const ShortRect* destinationRect,
                    const ShortRect* clipRect);
// Screens the picture data's rows from topRow on (of the picture drawn over
// rect) into the one-bit destination, which is as wide as rect.
void ScreenPictureData(PictureBoxRecord* box, Handle data, PixelMapRecord* destination, const ShortRect& rect,
                       std::int32_t topRow, std::int16_t resolution);
