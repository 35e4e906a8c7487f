// Offscreen drawing for windows: controls and panes bracket their drawing
// with OffscreenBegin / OffscreenEnd. The caller's device context is swapped
// for a memory context that mirrors it and draws into a cached bitmap; at
// the end the result reaches the window in one transfer. Contexts and bitmaps
// live in a small program-wide cache and are reused; nested brackets on one
// context share one offscreen. Codes follow the framework's 32-bit last-error
// convention; also offered to plug-in modules.
#pragma once

#include <cstdint>

#include "platform/graphics_port.h"

constexpr std::uint32_t kOffscreenOk = 0;
constexpr std::uint32_t kOffscreenNoResource = 1;
constexpr std::uint32_t kOffscreenNoContext = 4;
constexpr std::uint32_t kOffscreenBadRect = 5;
constexpr std::uint32_t kOffscreenBadDepth = 6;
constexpr std::uint32_t kOffscreenBadFlags = 7;
constexpr std::uint32_t kOffscreenPaletteUnreadable = 0x5A001000;
constexpr std::uint32_t kOffscreenNoEntry = 0x5A001001;
constexpr std::uint32_t kOffscreenCallFailed = 0x5A001002;
constexpr std::uint32_t kOffscreenDeleteFailed = 0x5A001003;

// Bracket flags.
constexpr std::uint32_t kOffscreenSeparate = 1;
constexpr std::uint32_t kOffscreenCopyAttributesBack = 2;
constexpr std::uint32_t kOffscreenNoAttributes = 4;
constexpr std::uint32_t kOffscreenNoPixelsIn = 8;
constexpr std::uint32_t kOffscreenNoPixelsOut = 16;
constexpr std::uint32_t kOffscreenWithClip = 32;

std::uint32_t OffscreenBegin(sys::DeviceContext* dc, const LongRect* rect, int depth, std::uint32_t flags);
std::uint32_t OffscreenEnd(sys::DeviceContext* dc);
std::uint32_t RealizeDCPalette(sys::DeviceContext dc);
std::uint32_t SetWindowOffscreenEnabled(bool enabled, bool* previous);
std::uint32_t PushClipRect(sys::DeviceContext dc, const LongRect& rect, std::uint32_t flags, sys::DrawObject* saved);
std::uint32_t PopClipRect(sys::DeviceContext dc, sys::DrawObject saved);
std::uint32_t InitWindowOffscreen();
std::uint32_t ShutdownWindowOffscreen();
// The last code and its 16-bit detail (the memory manager's error where there is one).
std::uint32_t GetWindowOffscreenError(std::int16_t* detail);
// For checks: the context and bitmap slots of the cache.
int CountOffscreenContextSlots();
int CountOffscreenBitmaps();
std::uint32_t CopyDcState(sys::DeviceContext target, sys::DeviceContext source, std::uint32_t flags);
