// Where a printed page lands on the paper: bleed, room for printer marks,
// centring, the origin the page set-up translates to and, for tiling, how
// many tiles a page needs and how far each steps; and the cell grid of
// thumbnail sheets and module sheets. The job loop computes both once per
// job (the geometry again per spread with Spreads); the page output and the
// printer marks read them.
#pragma once

#include <cstdint>

#include "platform/fixed.h"
#include "platform/graphics_port.h"

// All values in device units; rectangles are left, top, right, bottom.
struct PrintPageGeometry {
    std::int16_t markOffset;
    std::int16_t markLength;
    std::int16_t markZone;
    std::int16_t mark18;
    std::int16_t mark12;  // tile margin and tile mark length
    std::int16_t mark6;   // tile mark offset
    ShortRect pageRect;
    ShortRect outerMarkRect;  // where the registration marks end
    ShortRect innerMarkRect;  // where the crop marks start
    std::int16_t originH, originV;
    std::int16_t columns, rows;
    std::int16_t overlapH, overlapV;
    std::int16_t stepH, stepV;
};

struct CellLayout {
    std::int16_t cellSpacing;
    std::int16_t rowCount;
    std::int32_t usableWidth;
    std::int32_t rowGap;       // 36 x the scale divisor
    std::int32_t cellWidth;
    std::int32_t cellHeight;
    std::int32_t sheetCursor;  // byte offset of the next module sheet entry
    ShortRect cellRect;
    ShortRect framedRect;
};

// What the geometry is computed from: the job's settings, the document and
// the application preferences, gathered by ComputePrintPageGeometry.
struct PageGeometryInputs {
    Fixed scale = 0x10000;       // stored scale s: the reciprocal of Reduce or Enlarge
    Fixed viewScale = 0x10000;   // V
    Fixed bleed = 0;             // points
    Fixed overlap = 0;           // requested tile overlap, points
    Fixed pageWidth = 0, pageHeight = 0;  // points
    ShortRect paper{};           // device units
    ShortRect printable{};       // device units, relative to the paper
    std::int16_t positioning = 0;   // 0 Left Edge, 1 Center, 2 Center Horizontal, 3 Center Vertical
    std::int16_t registration = 0;  // 0 Off, 1 Centered, 2 Off Center
    std::int16_t tiling = 0;        // 0 Off, 1 Manual, 2 Automatic
    bool absoluteOverlap = false;
    bool postScript = false;
    bool portrait = true;
    bool rollFed = false;            // custom page size on a roll: the bleed runs in the feed
    Fixed zeroH = 0, zeroV = 0;      // the ruler zero point relative to the page, points
    std::int16_t markOffsetPoints = 0, markLengthPoints = 0;  // application preferences
};

// Fills the geometry for n pages side by side. False when the paper cannot
// take automatic tiles (it is not wider than its two tile margins, or the
// requested overlap leaves no step): the geometry then holds one tile.
bool ComputePageGeometry(const PageGeometryInputs& in, PrintPageGeometry* g, std::int16_t n);

// The inputs of the current document and print settings.
PageGeometryInputs GatherPageGeometryInputs();
// The same over the current job, also writing the tile count into the
// settings record.
bool ComputePrintPageGeometry(PrintPageGeometry* g, std::int16_t n);

// What the thumbnail layout needs beside the cell sizes.
struct ThumbnailInputs {
    Fixed scale = 0x10000, viewScale = 0x10000;
    Fixed pageWidth = 0, pageHeight = 0;  // points
    std::int16_t paperWidth = 0, paperHeight = 0;
    std::int32_t widestRow = 1;  // most pages of one spread printed in a row
    bool moduleSheet = false;
};
// The cell layout and its scale divisor (8 unless the pages need more
// room). False, with the divisor 8 and one row, when the paper has no size.
bool ComputeCellLayout(const ThumbnailInputs& in, CellLayout* layout, std::int32_t* divisor);
// Fills the layout for a job over first..last; does nothing unless
// Thumbnails is on or module sheets print.
void ComputeThumbnailLayout(std::int16_t first, std::int16_t last, CellLayout* layout);
// The divisor of the last thumbnail layout.
std::int32_t ThumbnailScaleDivisor();
