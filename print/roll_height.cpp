#include "print/roll_height.h"

#include <algorithm>
#include <cstdint>

#include "colour/print_settings.h"
#include "model/document.h"
#include "model/spread.h"
#include "print/page_geometry.h"
#include "print/printer_setup.h"

namespace {

constexpr std::int16_t kTilingManual = 1;
constexpr std::int16_t kTilingAutomatic = 2;
// Automatic tiling keeps a 12-point tile margin on both ends of the page.
constexpr std::int32_t kAutomaticTileRoom = 24;

// Pages first..last in ascending order, as the job prints them: the pages
// of each spread met from the one met to the spread's end, but not past last.
// Each range starts its spreads anew, as the job loop does.
void WidestRunIn(std::int32_t first, std::int32_t last, std::int32_t* widest) {
    if (first > last) std::swap(first, last);
    first = std::max<std::int32_t>(first, 1);
    last = std::min<std::int32_t>(last, GetViewLastPageNumber());
    for (std::int32_t page = first; page <= last;) {
        PageLocation at{};
        LocatePage(&at, std::int16_t(page), false);
        SpreadRecord* spread = GetSpreadByIndex(std::int16_t(at.spreadIndex));
        if (!spread || at.pageNumber >= kOnNoPage) return;
        const std::int32_t run =
            std::max<std::int32_t>(1, std::min<std::int32_t>(CountSpreadPages(spread) - at.pageIndex, last - page + 1));
        *widest = std::max(*widest, run);
        page += run;
    }
}

}  // namespace

std::int16_t CountRollPagesAcross() {
    const PrintSettingsRecord* s = PrintSettings();
    if (!s || !CurrentDocument) return 1;
    if (!(s->jobFlags & kJobSpreads) || (s->jobFlags & kJobPortrait)) return 1;
    std::int32_t widest = 1;
    if (s->pageRanges != kNoHandle) {
        std::int16_t cursor = 0;
        for (;;) {
            std::int16_t first = 0, last = 0;
            StepPageRange(s->pageRanges, &first, &last, false, &cursor);
            if (cursor < 0) break;
            WidestRunIn(first, last, &widest);
        }
    } else {
        WidestRunIn(1, GetViewLastPageNumber(), &widest);
    }
    return std::int16_t(std::min<std::int32_t>(widest, INT16_MAX));
}

Fixed ComputeRollHeight() {
    const PrintSettingsRecord* s = PrintSettings();
    if (!s) return 0;
    // The settings, the document's page and zero point and the mark sizes,
    // read as the page geometry reads them, so that the paper holds what the
    // geometry places on it.
    const PageGeometryInputs in = GatherPageGeometryInputs();
    std::int64_t height = in.portrait ? std::int64_t(in.pageHeight)
                                      : std::int64_t(in.pageWidth) * CountRollPagesAcross();
    // Manual tiling puts the ruler zero point at the paper's edge: what lies
    // before it along the roll is not printed on this paper.
    if (in.tiling == kTilingManual) height = std::max<std::int64_t>(0, height - (in.portrait ? in.zeroV : in.zeroH));
    height = std::clamp<std::int64_t>(height, 0, INT32_MAX);
    height = FixedDivide(Fixed(height), in.scale ? in.scale : kFixedOne);
    height += 2 * std::int64_t(in.bleed);
    if (in.registration != 0)
        height += 2 * std::int64_t(IntToFixed(std::int32_t(in.markOffsetPoints) + in.markLengthPoints));
    else if (in.tiling == kTilingAutomatic)
        height += std::int64_t(IntToFixed(kAutomaticTileRoom));
    if (s->maxMediaHeight != 0) height = std::min<std::int64_t>(height, std::int64_t(IntToFixed(s->maxMediaHeight)));
    return Fixed(std::clamp<std::int64_t>(height, 0, INT32_MAX));
}
