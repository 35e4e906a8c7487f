// The walk over the pages a job prints, in the job loop's order and with
// its filters, in two modes: the check before the job (count the pages,
// check the pictures on them, offer to list missing ones) and the
// collection during it (fonts, plates and pictures page by page, with the
// warnings a PostScript job owes once). Called by the print command and by
// the job loop.
#pragma once

#include <cstdint>

#include "model/item.h"
#include "model/spread.h"
#include "platform/fixed.h"

constexpr std::int16_t kPageWalkGoOn = 0;
constexpr std::int16_t kPageWalkCancelled = 0x7FFF;

// Device kinds of the walk.
constexpr std::int16_t kWalkOtherPrinter = 0;
constexpr std::int16_t kWalkPostScript = 1;
constexpr std::int16_t kWalkEpsExport = 2;

// first = last = -2 walks the pages of the module sheet list.
std::int16_t PreparePrintPages(std::int16_t first, std::int16_t last, std::int16_t deviceKind, bool check);
void CheckPagePictures(SpreadRecord* spread, const FixedRect* pageRect, std::int16_t deviceKind);
// Points of an item's clipping path (a picture box with one and a picture)
// or of its own path; 0 for other items.
std::int32_t CountItemPathPoints(const ItemRecord* item);

// Pictures found missing or modified by the last check.
std::int16_t MissingPictureCount();

// The pages the walk visits, in order, with the rectangle it checks them
// over (grown by the bleed); the callback answers false to stop.
using PrintPageVisitor = bool (*)(std::int16_t page, SpreadRecord* spread, const FixedRect& rect, void* data);
std::int32_t WalkPrintPages(std::int16_t first, std::int16_t last, PrintPageVisitor visit, void* data);

// What the job's other parts do for the walk: collecting a page's fonts,
// plates and pictures, and opening the Usage dialog on its pictures pane;
// left null, the walk does without the collecting and opens the Usage
// dialog's Pictures page itself on the pictures it counted. The walk sets
// the job loop's request state (1 go on; negative while a module runs the job).
// Not built: the job parts that collect a page's fonts, plates and pictures;
// nothing sets these hooks yet.
struct PageWalkHooks {
    void (*collectResources)(SpreadRecord* spread, const FixedRect* rect, bool composite, bool separations,
                             bool printBlock, bool postScript, std::int16_t output) = nullptr;
    void (*collectPictures)(SpreadRecord* spread, const PageLocation& location) = nullptr;
    void (*openPictureUsage)(bool epsExport) = nullptr;
};
void SetPageWalkHooks(const PageWalkHooks& hooks);
