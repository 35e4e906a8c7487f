// Bitmap frames: decorative frames of rectangular boxes built from small
// one-bit pictures (corners, and tiles along the sides) that exist at a few
// widths; the special frame numbers beside them (plain, two-tone, drawn by
// a module); and the registry of frames that plug-in modules supply.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/item.h"
#include "platform/memory.h"
#include "system/draw/draw.h"

// Frame numbers of frame kind 1.
constexpr std::uint16_t kLastBitmapFrame = 127;
constexpr std::uint16_t kPlainFrame = 128;
constexpr std::uint16_t kFrameWithoutPictures = 129;  // printing without pictures
constexpr std::uint16_t kTwoToneFrame = 254;          // described by the item's ZFRM data
constexpr std::uint16_t kModuleDrawnFrame = 255;      // drawn by a module from the item's ZFR2 data

// "Yearbook" and the others, or "(Bitmap Frame #n)".
std::string GetBitmapFrameName(std::uint16_t number);
// The bitmap frames there are, in resource order.
std::vector<std::uint16_t> ListBitmapFrames();

// One element picture of a set: width and height in pixels, rows of
// rowBytes each (one bit a pixel, 1 is ink).
struct FrameElement {
    std::int32_t width = 0, height = 0, rowBytes = 0;
    const std::uint8_t* rows = nullptr;
    bool Ink(std::int32_t x, std::int32_t y) const { return (rows[y * rowBytes + x / 8] >> (7 - x % 8)) & 1; }
};
// The eight elements of an FRME block (top-left corner, top side, top-right
// corner, right side, then clockwise), each checked to lie within the block
// (size bytes); false for a damaged set, which counts as missing.
bool ParseFrameElements(const std::uint8_t* data, std::int32_t size, FrameElement out[8]);

// The element set used for a frame width in pixels: the width itself when
// the frame exists at it, else twice it, else half it, else the nearer of
// the widths round it (the larger on a tie). False when the frame has no
// widths or the chosen set is missing or damaged.
bool GetBitmapFrameElement(std::uint16_t number, std::int32_t width, std::int32_t* largestElementSize,
                           std::int16_t* elementSetId);

// An item's kind-1 frame into the current port (screen, offscreen or
// PostScript output): the bitmap frame scaled to the frame width, or the
// plain or two-tone frame in its place.
void DrawBitmapFrame(ItemRecord* item);

// A sample of a bitmap frame for cells: the top side and top corners of a
// frame 12 points wide (or its set's width when that is below 13) whose
// rectangle is the area made twice as tall, black, clipped to the area.
bool DrawBitmapFrameSample(sys::DeviceContext dc, std::uint16_t number, const sys::DrawRect& area);
// The same from a parsed set of width setWidth, drawn width pixels wide.
void DrawElementSetSample(sys::DeviceContext dc, const FrameElement elements[8], std::int32_t setWidth,
                          std::int32_t width, const sys::DrawRect& area);

// Whether the frame takes the item drawing's slower path: its colour off,
// its gaps off for a style with gaps, or a box's dash or stripe with
// corners other than mitred.
bool IsFrameComplex(const ItemRecord* item);

// The module frames of the current document (its ZFR3 data): entries
// {owner module code, frame number}. AddModuleFrame gives the owner the
// largest number in 0..count that no entry uses.
bool AddModuleFrame(std::int32_t owner);
bool RemoveModuleFrame(std::uint16_t number);
std::int32_t FindModuleFrameOwner(std::uint16_t number);  // -1 when none
std::vector<std::uint16_t> ListModuleFrames();

// The modules and their frames. A module takes frame number for an item
// (85), draws an item's module frame from its ZFR2 data (93, and 69 when
// none did), or draws the cell of a frame it owns (94); it answers by
// setting answer to 1.
constexpr std::int16_t kCallbackModuleFrameApplies = 85;
constexpr std::int16_t kCallbackDrawModuleFrame = 93;
constexpr std::int16_t kCallbackDrawModuleFrameLate = 69;
constexpr std::int16_t kCallbackDrawModuleFrameCell = 94;
struct ModuleFrameCallbackRecord {
    std::uint32_t header[2];  // filled by the module dispatcher
    ItemRecord* item;
    std::uint16_t number;     // the module frame number (85), else the item's frame style
    Handle frameData;         // the item's ZFR2 data (93, 69)
    std::int16_t answer;
};
constexpr std::uint16_t kModuleCellSelected = 0x0001;
constexpr std::uint16_t kModuleCellFocused = 0x0002;
struct ModuleFrameCellCallbackRecord {
    std::uint32_t header[2];
    std::uint16_t number;
    std::uint16_t state;      // kModuleCellSelected, kModuleCellFocused
    sys::DeviceContext dc;
    sys::DrawRect cell;
    std::int16_t answer;
};
// Whether the item's ZFR2 data lets its module draw on it: on any item
// when the 16-bit value at byte 6 is 2, else on rectangular boxes that are
// not groups.
bool ModuleFrameDataApplies(const ItemRecord* item, Handle data);
// The owner module draws the cell of its frame; false when nobody did.
bool DrawModuleFrameCell(sys::DeviceContext dc, std::uint16_t number, const sys::DrawRect& cell, bool selected,
                         bool focused);

// Installs DrawBitmapFrame as the item drawing's bitmap frame routine.
void InstallBitmapFrameDrawing();
