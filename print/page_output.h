// Page output: one unit of the job loop (a page, a spread, a sheet of
// thumbnails or a module's sheet) printed over every plate of a separated
// job and every tile of the page. Each device page gets the PostScript
// drawing procedures, the page set-up, the items back to front, the marks
// and the page label. Called by the job loop for each page it prints.
#pragma once

#include <cstdint>

#include "platform/fixed.h"
#include "platform/memory.h"
#include "print/page_geometry.h"
#include "print/plates.h"

// Prints the page (advancing pageNumber when cells consumed several pages);
// errors go to the stream's error word. firstPage is cleared after the
// first device page.
void PrintPage(std::uint8_t* firstPage, std::int16_t* pageNumber, std::int16_t lastPage, CellLayout* layout,
               const PrintPageGeometry* geometry);

// Page plate usage: 32-bit flags (bits 0-3 the CMYK plates pictures need,
// bits 7-14 the process model's components the page uses), four 32-bit
// list counts, then the lists' 32-bit entries one list after another; the
// third list holds the page's spot plates as indexes into the job's plate
// colour ids.
constexpr std::int32_t kPlateUsageHeaderSize = 20;
constexpr std::uint32_t kUsageProcessPlates = 0x0000000F;
constexpr std::int32_t kUsageModelShift = 7;
constexpr int kUsageSpotList = 2;
// Appends value to one list (0-3) unless it holds it; true when appended.
bool AddUniquePlateEntry(Handle usage, int list, std::uint32_t value);
std::uint32_t PlateUsageFlags(Handle usage);
std::int32_t PlateUsageCount(Handle usage, int list);
std::uint32_t PlateUsageEntry(Handle usage, int list, std::int32_t index);
// Merges the plate usage of the pages of one module sheet (entries from
// offset, 0 the first, up to the sheet's last) into a zeroed usage handle.
void MergeSheetPlateUsage(std::int32_t offset, Handle usage);

// The next plate of the page: phase 0 the CMYK plates pictures need, 1 the
// process model's components, 2 the spot plates; a walk starts at phase 0
// with index -1. plate keeps bit 15 set when none remains. consult: skip
// plates whose plate record says not to print them.
void NextPrintPlate(Handle usage, std::int16_t* phase, std::int16_t* index, std::int16_t* plate, bool consult);

// The job's tiling transform: the placement of the module sheet entry
// being drawn, active only while one is. Drawing coordinates reach the
// sheet scaled by the two factors, then with flag 1 (rotate) the axes
// swapped, with flag 2 (flip horizontally) when it differs from flag 1 the
// horizontal axis and with flag 4 (flip vertically) the vertical one
// negated, and moved by the two offsets (the entry's origin as the turn and
// the flips move it). Tiles need none: each moves the spread under the
// page instead. Read by the OPI comments, which give positions on the
// printed sheet.
struct PrintTilingTransform {
    bool active = false;
    Fixed scaleH = 0x10000, scaleV = 0x10000;
    Fixed offsetH = 0, offsetV = 0;
    std::uint8_t flags = 0;
};
PrintTilingTransform& JobTilingTransform();

// Draws the spread of the page back to front into the print port; width:
// the spread range printed with it (0 one page).
void DrawPageItemsForPrint(std::int16_t pageNumber, Fixed spreadWidth);

// Thumbnail (mode 2) and module sheet (mode 1) cells of one device page.
void PrintPageCells(std::int16_t mode, std::int16_t* pageNumber, std::int16_t lastPage, CellLayout* layout);

// The area already covered by opaque items of the page, approximated by
// at most eight rectangles: an item drawn over it is knocked out.
struct OverlapList {
    FixedRect rects[8];
    std::int16_t count = 0;
};
bool MeetsOverlapList(const OverlapList& list, const FixedRect& bounds);
void AddToOverlapList(OverlapList* list, const FixedRect& bounds);

// Makes the job loop print its pages here and walk them with the page walk.
void InstallPageOutput();
