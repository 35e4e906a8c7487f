// Offscreen pixel buffers and the offscreen port.
//
// An OffscreenBuffer is a relocatable handle that is at once a pixel map (it
// starts with a PixelMapRecord) and the owner of that map's bitmap, bitmap
// description and colour table. Buffers hold drag images, cached picture
// renderings, text-line and glyph images, previews and the bitmap masks of
// shape regions. BeginOffscreenPort makes a buffer and redirects the
// program's offscreen drawing port into it, one redirection at a time;
// EndOffscreenPort puts everything back. Also offered to plug-in modules.
#pragma once

#include <cstdint>

#include "platform/graphics_port.h"
#include "platform/pixel_map.h"

using PixelFormat = std::uint16_t;
constexpr PixelFormat kFormatDepthMask = 0x003F;
constexpr PixelFormat kFormatDirect = 0x0040;   // one bit deep or direct colour: no colour table
constexpr PixelFormat kFormatIndexed = 0x0080;  // an indexed format with a colour table
constexpr PixelFormat kFormatMaskSlot = 0x0100;
constexpr PixelFormat kFormatGreyTable = 0x0200;
constexpr PixelFormat kFormatSection = 0x0400;
constexpr PixelFormat kFormatMarked = 0x1000;

struct OffscreenBuffer {
    PixelMapRecord map;
    PixelFormat format;
    Handle self;
    std::uint32_t memorySize;
    RGBColor fillColor;
    std::int16_t fillIndex;
    std::uint8_t locked;
    std::uint8_t unchecked;
    std::uint8_t ownsColorTable;
    std::uint8_t carried;
    std::uint16_t reserved;
    void* maskPointer;
    std::uint8_t maskSlot[8];  // a ShapeRegion with kFormatMaskSlot
    // With kFormatSection the bitmap description follows (header, colours or masks).
};

constexpr std::uint32_t PackPoint(std::int16_t h, std::int16_t v) {
    return std::uint32_t(std::uint16_t(h)) | std::uint32_t(std::uint16_t(v)) << 16;
}

PixelFormat GetScreenPixelFormat();
PixelFormat ToDibPixelFormat(PixelFormat format);

Handle NewOffscreenBuffer(PixelFormat format, std::uint32_t topLeft, std::uint32_t bottomRight, int checkMode,
                          Handle colorTable, bool fill, std::int16_t fillIndex, const RGBColor* fillColor);
Handle BuildOffscreenBuffer(PixelFormat format, std::uint32_t topLeft, std::uint32_t bottomRight, int checkMode,
                            Handle colorTable, bool fill, std::int16_t fillIndex, const RGBColor& fillColor);
Handle CloneOffscreenBuffer(Handle model, std::uint32_t topLeft, std::uint32_t bottomRight, int checkMode, bool fill);
void ScaleOffscreenBuffer(Handle buffer, Fixed factor);
void FillOffscreenBuffer(PixelMapRecord* map, std::int16_t fillIndex, const RGBColor& fillColor);
PixelMapRecord* LockOffscreenBuffer(Handle buffer);
void UnlockOffscreenBuffer(Handle buffer);
void DisposeOffscreenBuffer(Handle buffer);
// Whether the handle is a buffer made here (by NewOffscreenBuffer,
// BuildOffscreenBuffer, CloneOffscreenBuffer or BeginOffscreenPort) and not
// yet disposed of. Handles that come from outside the program (modules) are
// checked with this before they are read or freed as buffers: a handle of
// another kind, whatever its size, is no buffer.
bool IsOffscreenBuffer(Handle handle);
// The byte limit of check mode 1 (set at start-up).
void SetOffscreenMemoryLimit(std::int64_t bytes);
std::int64_t GetOffscreenMemoryLimit();

Handle NewOffscreenDevice(PixelFormat format, Handle colorTable);
void ReleaseOffscreenDevice(Handle device);
Handle NewDeviceRecord();

Handle BeginOffscreenPort(PixelFormat format, Handle colorTable, std::uint32_t topLeft, std::uint32_t bottomRight,
                          int checkMode, const RGBColor* fillColor);
void EndOffscreenPort();
PixelMapRecord* SelectOffscreenBuffer(Handle buffer);
// The program's offscreen drawing port, which BeginOffscreenPort redirects.
GraphicsPort* GetOffscreenDrawingPort();
// Closes that port and releases the cached offscreen devices (graphics shut-down).
void CloseOffscreenDrawing();
