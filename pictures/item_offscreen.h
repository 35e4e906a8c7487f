// Items drawn into an offscreen image: the picture of page items that
// follows the mouse or previews a box's content, drawn once and copied from
// then on. Called by the editing tracks.
#pragma once

#include <cstdint>

#include "model/item.h"
#include "platform/fixed.h"
#include "platform/offscreen.h"

// Which items of a rendering are drawn: 0 leaves the item out.
using RenderItemFilter = std::uint8_t (*)(ItemRecord* item);

// Options.
constexpr std::uint32_t kRenderNeverEnlarge = 0x0002;   // a fitted scale is at most 1.0
constexpr std::uint32_t kRenderReturnBuffer = 0x0004;   // else a packed bitmap handle
constexpr std::uint32_t kRenderGrowPixel = 0x0008;      // the pixel rectangle grown by one pixel on every side
constexpr std::uint32_t kRenderKeepDithering = 0x0010;   // the colour dithering setting left as it is
constexpr std::uint32_t kRenderViewMapping = 0x0020;     // the bounds mapped as the document window maps them
constexpr std::uint32_t kRenderUncheckedBuffer = 0x0040; // the buffer made with palette choice 2, else 3
constexpr std::uint32_t kRenderPage = 0x0080;           // the page frame, the page outlines and ruler guides
constexpr std::uint32_t kRenderMarginGuides = 0x0100;   // the margin guides of the spread's pages
constexpr std::uint32_t kRenderScreenMode = 0x0200;     // output mode 0 instead of -1
constexpr std::uint32_t kRenderInvert = 0x0400;         // the finished pixels inverted, the buffer marked so
constexpr std::uint32_t kRenderSelectionMarks = 0x0800; // the selection marks drawn after the items
constexpr std::uint32_t kRenderDraggedAnchors = 0x1000; // the anchored items of text boxes hidden while dragged

// What a rendering draws besides its items, from the document window's
// drawing, which sets them at start-up; without them nothing is drawn.
struct ItemRenderingHooks {
    // A frame one pixel outside the spread's pages: in the guide colour, or
    // grey on one-bit targets and when that colour is black.
    void (*framePages)(ItemRecord* spread, bool oneBit) = nullptr;
    // The page outlines and the ruler guides (the pasteboard's, then each
    // page's).
    void (*drawPageOutlines)(ItemRecord* spread) = nullptr;
    void (*drawMarginGuides)(ItemRecord* spread) = nullptr;
    void (*drawSelectionMarks)() = nullptr;
};
void SetItemRenderingHooks(const ItemRenderingHooks& hooks);

// Draws the item (a group with its members) into a new offscreen buffer at
// the scale (0: fitted into the window rectangle, centred in it, at most 1.0
// with kRenderNeverEnlarge) over the item's pixel rectangle (each bound c
// at round(scale x (c - 1.0)) + 1, or as the view maps it with
// kRenderViewMapping; the buffer's pixels are the spread's own, whatever
// the window shows), or over the
// window rectangle when one is given with a scale; the area, when given,
// limits what is drawn (window pixels). Items marked as dragged are left
// out, and so are the anchored items of a dragged text box (those not
// dragged themselves are drawn with kRenderDraggedAnchors). The drawing
// procedures (none: the defaults) are the offscreen port's while it draws; the filter is offered every item first (0: the filter drew
// it or leaves it out). A one-bit format draws as for one-bit targets. The
// buffer's bounds start at the origin (a fitted one's at its place in the
// target): the caller places the image. With kRenderReturnBuffer the buffer,
// else a packed bitmap (its header, colour table and rows; 4- and 8-bit rows
// run-length compressed when that is smaller) and the buffer freed;
// kNoHandle when either cannot be made.
Handle RenderItemsOffscreen(ItemRecord* item, const ShortRect* area, Fixed viewScale, const ShortRect* windowRect,
                            std::uint32_t options, PixelFormat format, const void* drawingProcs,
                            RenderItemFilter filter);
// True from the start of RenderItemsOffscreen to its end.
bool ItemRenderingInProgress();
// True while a rendering that leaves the colour dithering setting as it is
// (kRenderKeepDithering) draws.
bool ItemRenderingKeepsDithering();
// Moves an image's bounds to start at (left, top).
void PlaceOffscreenImage(Handle buffer, std::int16_t left, std::int16_t top);
// The scale fitting bounds of the size into the target, the smaller of the
// two ratios; at most 1.0 when asked.
Fixed FitRenderScale(Fixed width, Fixed height, std::int32_t targetWidth, std::int32_t targetHeight, bool neverEnlarge);
