// The Print dialog's Preview pane (template 406): the paper, document and
// margin sizes, bleed, paper offset, page gap, tiles and scale as values, a
// line of explanation, and a drawing of the sheet (or of all its tiles) with
// the page placed on it, the tile overlaps, crop marks and registration
// targets. It reads the print settings, the printer description, the
// application preferences and the current document, and changes none of them.
//
// The Print dialog adds the pane; the pane recomputes itself whenever it is
// shown and when the printer's own settings change.
#pragma once

#include <cstdint>

#include "colour/print_settings.h"
#include "platform/memory.h"
#include "ui/cell_list.h"
#include "ui/framework.h"

constexpr std::int16_t kPrintPreviewPaneTemplate = 406;

// Flags of the layout.
constexpr std::uint32_t kPreviewCustomPaper = 1u << 0;
constexpr std::uint32_t kPreviewMarks = 1u << 1;
constexpr std::uint32_t kPreviewTargetsDrawn = 1u << 2;
constexpr std::uint32_t kPreviewTilingShift = 3;  // bits 3-4: 1 manual, 2 automatic
constexpr std::uint32_t kPreviewTilingMask = 3u << kPreviewTilingShift;
constexpr std::uint32_t kPreviewThumbnails = 1u << 5;
constexpr std::uint32_t kPreviewSpreads = 1u << 6;
constexpr std::uint32_t kPreviewFacingPages = 1u << 7;
constexpr std::uint32_t kPreviewMarksPulledIn = 1u << 8;

// Whole points in paper coordinates (origin at the paper's top-left corner),
// in a relocatable handle followed by one rectangle per thumbnail cell.
#pragma pack(push, 2)
struct PrintPreviewLayout {
    ShortRect16 page;      // the page (or spread) at print scale, placed and grown by the bleed
    ShortRect16 markArea;  // the page grown by the mark space; 0 without marks
    std::int16_t paperWidth, paperHeight;
    std::int16_t marginLeft, marginTop, marginRight, marginBottom;
    std::int16_t paperOffset, pageGap;          // custom paper only
    std::int16_t documentWidth, documentHeight;  // one page
    std::int16_t tilesAcross, tilesDown;
    std::int16_t overlapAcross, overlapDown;
    std::int16_t markSpace, cropMarkLength, registrationOffset;
    std::int16_t bleed;
    std::int16_t cellCount, reserved;
    std::uint32_t flags;
};
#pragma pack(pop)
static_assert(sizeof(PrintPreviewLayout) == 60);

// What the drawing reads, in pixels of the drawing control, followed by a
// copy of the layout with its cells in pixels.
#pragma pack(push, 2)
struct PrintPreviewDrawing {
    ShortRect16 tiledArea;  // the sheet extended to hold every tile
    ShortRect16 sheet;
    ShortRect16 printable;
    ShortRect16 page;
    ShortRect16 markArea;
    std::int16_t overlapAcross, overlapDown;
    std::int16_t markSpace, cropMarkLength, registrationOffset;
    std::int16_t penWidth;  // the bleed
    ShortRect16 control;    // the control's own rectangle
    PrintPreviewLayout layout;
};
#pragma pack(pop)
static_assert(sizeof(PrintPreviewDrawing) == 120);

// The pane's framework callback.
void PrintPreviewPaneProc(DialogEventRecord* event);

// Fills the layout (resized to hold its cells) from the print settings, the
// printer description and the current document.
void ComputePrintPreviewLayout(Handle layout);
// The layout of a handle (null for none) and its cell i.
const PrintPreviewLayout* PreviewLayoutOf(Handle layout);
ShortRect16 PreviewLayoutCell(Handle layout, std::int32_t i);

// The drawing record of a layout fitted into a control of the given size:
// a new handle of the record and its cells (kNoHandle when short of memory).
Handle BuildPrintPreviewDrawing(Handle layout, std::int32_t width, std::int32_t height);

// Draws a drawing record into the context.
void DrawPrintPreviewRecord(const PrintPreviewDrawing& drawing, const ShortRect16* cells, std::uintptr_t dc);
// A cross of the given width and height round the centre and a circle of the
// radius, its box 1 pixel larger on the right and bottom; in the selected pen.
void DrawRegistrationMark(std::uintptr_t dc, std::int32_t h, std::int32_t v, std::int32_t crossWidth,
                          std::int32_t crossHeight, std::int32_t radius);
