// Graphics devices, colour tables, inverse tables and the program palette.
//
// The screen is described as a GraphicsDevice with a pixel map and a colour
// table. The real screen is a direct-colour device; an indexed screen (with
// or without a system palette) exists only as a simulated format set with
// SetSimulatedScreenFormat, so that the palette and dithering paths can be
// exercised. InitGraphics / ShutdownGraphics are the graphics layer's
// start-up and shut-down (platform start-up calls them); everything here is
// also offered to plug-in modules.
#pragma once

#include <cstdint>

#include "platform/fixed.h"
#include "platform/memory.h"
#include "platform/pixel_map.h"
#include "platform/startup.h"
#include "system/draw/draw.h"

#pragma pack(push, 2)
struct GraphicsDevice {
    std::uint16_t reference;
    std::uint16_t id;
    std::uint16_t type;  // kIndexedWithPalette, kIndexedDevice, kDirectDevice
    Handle inverseTable;
    std::uint16_t inverseResolution;
    std::uint16_t attributes;
    Handle pixelMap;
    std::uint32_t reserved[2];
    ShortRect rect;
    std::uint32_t depth;
    std::uint16_t useCount;  // devices made for offscreen formats
};
#pragma pack(pop)
static_assert(sizeof(GraphicsDevice) == 40);

constexpr std::uint16_t kIndexedWithPalette = 0;
constexpr std::uint16_t kIndexedDevice = 1;
constexpr std::uint16_t kDirectDevice = 2;
constexpr std::uint16_t kDeviceAttributesAtSetUp = 0xA801;
// Brush raster operations are not available (printers with the compatibility setting).
constexpr int kPrinterDeviceAttribute = 9;
// A screen: set for the screen's device, clear for offscreen devices and
// printers.
constexpr int kScreenDeviceAttribute = 13;

// The inverse table: seed, resolution, then 4096 indexes (r << 8 | g << 4 | b
// for 4-bit component levels).
#pragma pack(push, 2)
struct InverseColorTable {
    std::uint32_t seed;
    std::uint16_t resolution;
    std::uint8_t indexes[4096];
};
#pragma pack(pop)
static_assert(sizeof(InverseColorTable) == 4102);
inline int InverseKey(int red8, int green8, int blue8) { return (red8 >> 4) << 8 | (green8 >> 4) << 4 | (blue8 >> 4); }

// Start-up and shut-down of the graphics layer (idempotent: the first use of
// a port starts it when platform start-up has not).
void InitGraphics();
void ShutdownGraphics();
bool IsGraphicsStarted();

// The screen format the devices describe. Depth 32 direct colour is the real
// screen; depths 1 to 8 simulate an indexed screen, with a system palette
// when paletteDevice is set. Takes effect through RefreshDevices.
void SetSimulatedScreenFormat(int depth, bool paletteDevice);

Handle NewGraphicsDevice(std::uint16_t reference, std::int32_t mode);  // reference < 0 (0x8000 up): not filled
void InitGraphicsDevice(std::uint16_t reference, std::int32_t mode, Handle device);
void DisposeGraphicsDevice(Handle device);
Handle GetCurrentDevice();
void SetCurrentDevice(Handle device);
Handle GetMainDevice();
void SetDeviceAttribute(Handle device, int bit, bool on);
bool TestDeviceAttribute(Handle device, int bit);
GraphicsDevice* DeviceRecord(Handle device);
PixelMapRecord* DevicePixelMap(Handle device);
bool RefreshDevices(std::int32_t* depth, std::int32_t* resolution, bool* paletteFlag, sys::DrawObject* palette,
                    Handle* inverseTable);
bool BuildProgramPalette();
sys::DrawObject GetProgramPalette();
// The program palette's inverse table (4096 indexes), or null.
const std::uint8_t* GetProgramInverseTable();
// The palette source (system logical palette layout: version, count, entries).
Handle GetPaletteSource();

// RGBQUAD tables: depth 8 the program palette (256), 4 sixteen static
// colours, up to 8 otherwise black and white; deeper: null. With `out` the
// table is copied there.
const sys::RgbQuad* GetStandardColorTable(int depth, sys::RgbQuad* out);
int StandardColorCount(int depth);

Handle NewPixelMapRecord();
void CopyPixelMapRecord(Handle from, Handle to);
void DisposePixelMapRecord(Handle map);

Handle NewColorTable(int depth);
void DisposeColorTable(Handle table);
std::uint32_t NextColorTableSeed();
// Accessors of a colour table handle (null / 0 for an empty handle).
PixelColorTable* ColorTableRecord(Handle table);
int ColorTableCount(Handle table);
Handle NewColorTableFromQuads(const sys::RgbQuad* quads, int count, std::uint32_t seed, std::uint16_t flags);

void ColorSpecsToRGBQuads(const ColorSpec* specs, sys::RgbQuad* out, int count);
void RGBQuadsToColorSpecs(const sys::RgbQuad* quads, ColorSpec* out, int count);
void MakeInverseColorTable(Handle table, Handle inverse, int resolution);
int FindNearestColorIndex(const ColorSpec* specs, int count, std::uint16_t red, std::uint16_t green,
                          std::uint16_t blue);
void AnimatePaletteEntries(int start, int last, const ColorSpec* specs);
Handle NewPaletteFromColorTable(Handle table);
void DisposePaletteHandle(Handle palette);

int GetScreenDepth();
int GetScreenResolution();

// Window palettes: a window port's own colour table becomes the palette
// source of the program palette (flags 0xE000 with background, else 0x8000).
struct GraphicsPort;
void SetWindowPalette(GraphicsPort* port, Handle table, bool background);
Handle GetWindowPaletteTable(GraphicsPort* port);
void RealizePortPalette(GraphicsPort* port);

// The standard pattern bits (black, dark grey, grey, light grey, white).
enum class StandardPattern { Black, DarkGrey, Grey, LightGrey, White };
const std::uint8_t* StandardPatternBits(StandardPattern which);
// The three shared pattern records (black, white, grey).
Handle SharedPatternRecord(StandardPattern which);
