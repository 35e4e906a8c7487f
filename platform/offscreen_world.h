// Offscreen graphics worlds: graphics ports whose drawing surface is a bitmap
// section of a chosen depth, with a graphics device that describes that depth
// and its colours. Plug-in modules create one, make it current to draw into
// it with the ordinary port operations, copy its pixels out with
// CopyPixelRect, change its depth or size keeping its picture, and dispose of
// it. Every operation here is a host function of the plug-in interface.
#pragma once

#include <cstdint>

#include "platform/graphics_device.h"
#include "platform/graphics_port.h"

using OffscreenWorld = GraphicsPort;

constexpr std::int16_t kWorldBadArgument = -50;
constexpr std::int16_t kWorldBadDepth = -157;
constexpr std::int16_t kWorldNoPixels = -108;
constexpr std::int16_t kWorldNoSection = -18;
constexpr std::uint32_t kWorldUseDevice = 2;
constexpr std::uint32_t kWorldKeepPositions = 0x10000000;  // update: the picture keeps its pixel positions
constexpr std::uint32_t kWorldScalePicture = 0x20000000;   // update: the picture is scaled to the new bounds
constexpr std::uint32_t kWorldUpdateFailed = 0x80000000;
// The second flag word of a world's port.
constexpr std::uint16_t kWorldDeviceNotOwned = 2;
constexpr std::uint16_t kWorldOwnDescription = 4;

std::int16_t NewOffscreenWorld(OffscreenWorld** out, int depth, const ShortRect& bounds, Handle colorTable,
                               Handle device, std::uint32_t flags);
void DisposeOffscreenWorld(OffscreenWorld* world);
std::int32_t UpdateOffscreenWorld(OffscreenWorld** world, int depth, const ShortRect* bounds, Handle colorTable,
                                  Handle device, std::uint32_t flags);
void SetOffscreenWorld(GraphicsPort* port, Handle device);
void GetOffscreenWorld(GraphicsPort** port, Handle* device);
Handle GetWorldDevice(GraphicsPort* world);
Handle GetWorldPixelMap(GraphicsPort* world);
bool LockWorldPixels(Handle pixelMap);
void UnlockWorldPixels(Handle pixelMap);
std::uint8_t GetWorldPixelsState(Handle pixelMap);
void SetWorldPixelsState(Handle pixelMap, std::uint8_t state);

// A device for a world of its own depth; null on failure.
Handle NewWorldDevice(int depth, const ShortRect& bounds, Handle colorTable);
// A 256-colour table: the twenty static colours at 0-9 and 246-255, the
// source's other colours from 10 on. False with no destination.
bool MergeWithStaticColors(Handle source, Handle destination);
