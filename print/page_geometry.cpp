#include "colour/print_settings.h"
#include "print/page_geometry.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "model/document.h"
#include "model/preference_records.h"
#include "print/raster_printing.h"
#include "model/spread.h"
#include "platform/memory.h"
#include "print/print_job.h"
#include "print/print_records.h"
#include "print/printer_setup.h"

namespace {

// Print settings fields this file reads.
constexpr std::int32_t kJobFlags = 8;
constexpr std::int32_t kPositioning = 12;
constexpr std::int32_t kPaperSizeIndex = 16;
constexpr std::int32_t kBleed = 24;
constexpr std::int32_t kOverlap = 28;
constexpr std::int32_t kStoredScale = 48;
constexpr std::int32_t kDescriptionFlags = 372;
constexpr std::int32_t kTileCount = 408;
constexpr std::int32_t kPrinterFlags = 504;
constexpr std::int32_t kPrintableArea = 552;
constexpr std::int32_t kPaperRect = 560;

constexpr std::uint32_t kPositionPaperHeightAutomatic = 1u << 3;
constexpr std::uint32_t kDescriptionCustomSizes = 1u << 1;

constexpr std::int16_t kTilingManual = 1;
constexpr std::int16_t kTilingAutomatic = 2;
// Tiles beyond this are not a sensible job and would overflow the counts.
constexpr std::int32_t kMostTiles = 1000;

std::int32_t gThumbnailDivisor = 8;

std::uint8_t* Settings() { return DerefHandleAs<std::uint8_t>(GetPrintSettingsRecord()); }

template <typename T>
T Field(std::int32_t offset) {
    T value{};
    if (const std::uint8_t* r = Settings()) std::memcpy(&value, r + offset, sizeof value);
    return value;
}

std::int16_t Clamp16(std::int32_t v) { return std::int16_t(std::clamp<std::int32_t>(v, -32768, 32767)); }

std::int32_t RoundFixed(Fixed v) { return FixedRoundToInt(v); }

// A length in points that keeps its size on paper: times s, whole points,
// then times the view scale.
std::int32_t Scaled(const PageGeometryInputs& in, Fixed points) {
    const std::int32_t onPaper = RoundFixed(FixedMultiply(points, in.scale));
    return RoundFixed(FixedMultiply(IntToFixed(onPaper), in.viewScale));
}

ShortRect Grown(ShortRect r, std::int32_t by) {
    return ShortRect{Clamp16(r.left - by), Clamp16(r.top - by), Clamp16(r.right + by), Clamp16(r.bottom + by)};
}
ShortRect Moved(ShortRect r, std::int32_t h, std::int32_t v) {
    return ShortRect{Clamp16(r.left + h), Clamp16(r.top + v), Clamp16(r.right + h), Clamp16(r.bottom + v)};
}

struct Tiles {
    std::int32_t count = 1, overlap = 0, step = 0;
};

// One direction of automatic tiling: as few tiles as give neighbours at
// least the requested overlap, the overlap spread evenly over them.
bool AutomaticTiles(std::int32_t extent, std::int32_t paper, std::int32_t mark12, std::int32_t requested,
                    bool absolute, Tiles* out) {
    *out = Tiles{};
    if (extent <= paper) return true;
    std::int32_t ov = extent <= requested ? 0 : requested;
    // Each tile shows at most the paper less its two margins; no overlap
    // reaching that can ever be met, however many tiles are taken.
    const std::int32_t room = paper - 2 * mark12;
    if (room <= 0 || ov >= room) return false;
    std::int32_t n = 1, actual = 0;
    do {
        ++n;
        actual = (paper * n - (n - 1) * 2 * mark12 - extent) / (n - 1);
    } while (actual < ov && n < kMostTiles);
    if (actual < ov) return false;
    out->count = n;
    out->overlap = (absolute && ov != 0) ? ov : actual;
    out->step = room - out->overlap;
    return true;
}

}  // namespace

std::int32_t ThumbnailScaleDivisor() { return gThumbnailDivisor; }

bool ComputePageGeometry(const PageGeometryInputs& in, PrintPageGeometry* g, std::int16_t n) {
    *g = PrintPageGeometry{};
    const bool marks = in.registration != 0;
    g->markOffset = Clamp16(Scaled(in, IntToFixed(in.markOffsetPoints)));
    g->markLength = Clamp16(Scaled(in, IntToFixed(in.markLengthPoints)));
    g->markZone = Clamp16(Scaled(in, IntToFixed(in.markOffsetPoints + in.markLengthPoints)));
    g->mark18 = Clamp16(Scaled(in, IntToFixed(18)));
    g->mark12 = Clamp16(Scaled(in, IntToFixed(12)));
    g->mark6 = Clamp16(Scaled(in, IntToFixed(6)));
    const std::int32_t m12 = g->mark12, zone = g->markZone;

    const std::int32_t b = Scaled(in, in.bleed);
    const std::int32_t W = RoundFixed(FixedMultiply(in.pageWidth * std::max<std::int16_t>(n, 1), in.viewScale));
    const std::int32_t H = RoundFixed(FixedMultiply(in.pageHeight, in.viewScale));
    const std::int32_t PW = in.paper.right - in.paper.left, PH = in.paper.bottom - in.paper.top;
    // Tiles divide the page as Reduce or Enlarge scales it: the paper in
    // page units (the job header scales the page by 1 / s).
    const std::int32_t tilePW = RoundFixed(FixedMultiply(IntToFixed(PW), in.scale));
    const std::int32_t tilePH = RoundFixed(FixedMultiply(IntToFixed(PH), in.scale));

    const bool centreH = in.positioning == 1 || in.positioning == 2;
    const bool centreV = in.positioning == 1 || in.positioning == 3;
    const std::int32_t cH = centreH && PW > W ? (PW - W) / 2 : 0;
    const std::int32_t cV = centreV && PH > H ? (PH - H) / 2 : 0;

    // Centring is relative to the paper, so take back what the printable
    // offset adds below.
    std::int32_t corrH = 0, corrV = 0;
    if (!marks && in.tiling == 0) {
        if (centreH) corrH = -in.printable.left;
        if (centreV) corrV = -in.printable.top;
    }

    std::int32_t mH = 0, mV = 0;
    if (marks) mH = mV = zone + b;
    else if (in.tiling == kTilingAutomatic) mH = mV = m12 + b;
    else if (in.tiling == kTilingManual) mH = mV = b;
    else if (in.rollFed) (in.portrait ? mV : mH) = b;
    if (centreH) mH = 0;
    if (centreV) mV = 0;

    std::int32_t tH = 0, tV = 0;
    Tiles across, down;
    bool ok = true;
    if (in.tiling == kTilingManual) {
        tH = -RoundFixed(FixedMultiply(in.zeroH, in.viewScale));
        tV = -RoundFixed(FixedMultiply(in.zeroV, in.viewScale));
    } else if (in.tiling == kTilingAutomatic) {
        const std::int32_t ov = RoundFixed(FixedMultiply(FixedMultiply(in.overlap, in.scale), in.viewScale));
        const std::int32_t margin = 2 * (marks ? zone : m12) + 2 * b;
        ok = AutomaticTiles(W + margin, tilePW, m12, ov, in.absoluteOverlap, &across) &&
             AutomaticTiles(H + margin, tilePH, m12, ov, in.absoluteOverlap, &down);
        if (!ok) across = down = Tiles{};
    }
    g->columns = Clamp16(across.count);
    g->rows = Clamp16(down.count);
    g->overlapH = Clamp16(across.overlap);
    g->overlapV = Clamp16(down.overlap);
    g->stepH = Clamp16(across.step);
    g->stepV = Clamp16(down.step);

    std::int32_t originH = tH + corrH + cH + mH + in.printable.left;
    std::int32_t originV = tV + corrV + cV + mV + in.printable.top;

    const bool oneTile = g->columns == 1 && g->rows == 1;
    const ShortRect page{0, 0, Clamp16(W), Clamp16(H)};
    g->pageRect = oneTile ? Grown(page, b) : Grown(ShortRect{0, 0, Clamp16(tilePW), Clamp16(tilePH)}, -m12);

    if (marks) {
        ShortRect outer = Grown(Moved(Grown(page, b), originH, originV), zone);
        ShortRect inner;
        const bool centred = in.positioning != 0;
        if (!centred || (outer.top >= 0 && outer.left >= 0)) {
            if (in.tiling == kTilingManual) {
                outer.top = std::max<std::int16_t>(outer.top, 0);
                outer.left = std::max<std::int16_t>(outer.left, 0);
            }
            inner = Grown(outer, -b);
        } else {
            outer = Grown(outer, -b);
            inner = outer;
        }
        g->outerMarkRect = outer;
        g->innerMarkRect = Grown(inner, -zone);
    }

    // The page entry's rectangle starts a point before the rulers' zero: a
    // PostScript page is moved back by that point, and so is a raster job's
    // page, so that it holds its items where the PostScript page does.
    const std::int32_t onePoint = RoundFixed(in.viewScale);
    if (in.postScript || RasterPrintingActive()) {
        originH -= onePoint;
        originV -= onePoint;
    }
    if (marks) {
        const Fixed v = in.viewScale ? in.viewScale : kFixedOne;
        const std::int32_t dh = RoundFixed(FixedDivide(IntToFixed(originH), v));
        const std::int32_t dv = RoundFixed(FixedDivide(IntToFixed(originV), v));
        g->outerMarkRect = Moved(g->outerMarkRect, -dh, -dv);
        g->innerMarkRect = Moved(g->innerMarkRect, -dh, -dv);
    }
    g->originH = Clamp16(originH);
    g->originV = Clamp16(originV);

    if (oneTile) {
        if (b == 0) g->pageRect = Grown(g->pageRect, Scaled(in, kFixedOne));
        g->pageRect = Moved(g->pageRect, onePoint, onePoint);
    }
    return ok;
}

PageGeometryInputs GatherPageGeometryInputs() {
    PageGeometryInputs in;
    const std::uint32_t job = Field<std::uint32_t>(kJobFlags);
    const std::uint32_t position = Field<std::uint32_t>(kPositioning);
    in.scale = Field<Fixed>(kStoredScale);
    if (in.scale == 0) in.scale = kFixedOne;
    in.bleed = Field<Fixed>(kBleed);
    in.overlap = Field<Fixed>(kOverlap);
    in.paper = Field<ShortRect>(kPaperRect);
    in.printable = Field<ShortRect>(kPrintableArea);
    in.positioning = std::int16_t(position & 7);
    in.registration = std::int16_t((job >> 9) & 3);
    in.tiling = std::int16_t((job >> 11) & 3);
    in.absoluteOverlap = job & kJobAbsoluteOverlap;
    in.portrait = job & kJobPortrait;
    in.postScript = Field<std::uint32_t>(kPrinterFlags) & kPrinterPostScript;
    in.rollFed = (Field<std::uint32_t>(kDescriptionFlags) & kDescriptionCustomSizes) &&
                 Field<std::uint16_t>(kPaperSizeIndex) == 0 && (position & kPositionPaperHeightAutomatic);
    if (CurrentDocument) {
        const DocumentSettings& s = CurrentDocument->settings;
        in.viewScale = s.viewScale ? s.viewScale : kFixedOne;
        in.pageWidth = s.pageSize[0];
        in.pageHeight = s.pageSize[1];
        if (s.displayFlags & kDisplaySpreadRulers) {
            in.zeroH = s.zeroPoint[1] - s.pageOffset[0];
            in.zeroV = s.zeroPoint[0] - s.pageOffset[1];
        } else {
            in.zeroH = s.pageZeroPoint[1];
            in.zeroV = s.pageZeroPoint[0];
        }
    }
    if (const ApplicationPreferences* prefs = GetApplicationPreferences()) {
        in.markOffsetPoints = prefs->printValues[0];
        in.markLengthPoints = prefs->printValues[1];
    }
    return in;
}

bool ComputePrintPageGeometry(PrintPageGeometry* g, std::int16_t n) {
    const bool ok = ComputePageGeometry(GatherPageGeometryInputs(), g, n);
    if (std::uint8_t* r = Settings()) {
        const std::int16_t tiles = Clamp16(std::int32_t(g->columns) * g->rows);
        std::memcpy(r + kTileCount, &tiles, sizeof tiles);
    }
    return ok;
}

bool ComputeCellLayout(const ThumbnailInputs& in, CellLayout* L, std::int32_t* divisor) {
    *L = CellLayout{};
    *divisor = 8;
    const std::int32_t pw = RoundFixed(in.pageWidth), ph = RoundFixed(in.pageHeight);
    const auto times = [&](std::int32_t v) { return Clamp16(RoundFixed(FixedMultiply(IntToFixed(v), in.viewScale))); };
    L->cellRect = ShortRect{0, 0, times(pw), times(ph)};
    L->rowCount = 1;
    if (in.moduleSheet) {
        L->cellWidth = pw;
        L->cellHeight = ph;
        return true;
    }
    L->cellSpacing = Clamp16(RoundFixed(FixedMultiply(IntToFixed(2), in.scale)));
    L->framedRect = ShortRect{0, 0, times(pw + 4), times(ph + 4)};
    L->cellWidth = pw + 4;
    L->cellHeight = ph + 4;
    const std::int32_t PW = in.paperWidth, PH = in.paperHeight;
    L->rowGap = 36 * 8;
    L->usableWidth = PW * 8 - 80;
    if (PW <= 0 || PH <= 0) return false;

    const std::int32_t R = L->cellWidth * std::max<std::int32_t>(in.widestRow, 1);
    std::int32_t d = 8, dH = 8, dV = 8;
    std::int32_t U = PW * d - 80, UH = PH * d - 80;
    if (R > U) {
        dH = (R + PW - 1) / PW;
        if (dH * PW - 80 < R) ++dH;
    }
    if (L->cellHeight > UH) {
        dV = (L->cellHeight + PH - 1) / PH;
        if (dV * PH - 80 < L->cellHeight) ++dV;
    }
    if (dH != 8 || dV != 8) {
        d = std::max(dH, dV);
        U = PW * d - 80;
        UH = PH * d - 80;
    }
    *divisor = d;
    L->usableWidth = U;
    L->rowGap = 36 * d;
    const std::int32_t cellV = RoundFixed(FixedMultiply(IntToFixed(L->cellHeight), in.viewScale));
    const std::int32_t pitchV = RoundFixed(FixedMultiply(IntToFixed(L->rowGap + L->cellHeight), in.viewScale));
    UH -= cellV;
    while (UH >= 0 && UH - pitchV > 0 && L->rowCount < 32767) {
        UH -= pitchV;
        ++L->rowCount;
    }
    return true;
}

void ComputeThumbnailLayout(std::int16_t first, std::int16_t last, CellLayout* layout) {
    const std::uint32_t job = Field<std::uint32_t>(kJobFlags);
    if (!(job & kJobThumbnails) && !ModuleSheetMode()) return;
    ThumbnailInputs in;
    in.moduleSheet = ModuleSheetMode();
    in.scale = Field<Fixed>(kStoredScale) ? Field<Fixed>(kStoredScale) : kFixedOne;
    const ShortRect paper = Field<ShortRect>(kPaperRect);
    in.paperWidth = Clamp16(paper.right - paper.left);
    in.paperHeight = Clamp16(paper.bottom - paper.top);
    if (CurrentDocument) {
        in.viewScale = CurrentDocument->settings.viewScale ? CurrentDocument->settings.viewScale : kFixedOne;
        in.pageWidth = CurrentDocument->settings.pageSize[0];
        in.pageHeight = CurrentDocument->settings.pageSize[1];
    }
    // The widest row: most pages of one spread from the first page visited
    // in it to its end or its range's last page, over the ranges of the
    // job's page list or the single range.
    std::int32_t widest = 1;
    if (!ModuleSheetMode() && CurrentDocument) {
        const std::int32_t lastPage = GetViewLastPageNumber();
        std::vector<std::pair<std::int16_t, std::int16_t>> ranges;
        const PrintSettingsRecord* settings = PrintSettings();
        if (settings && settings->pageRanges != kNoHandle) {
            std::int16_t cursor = 0, from = 0, to = 0;
            for (StepPageRange(settings->pageRanges, &from, &to, false, &cursor); cursor >= 0;
                 StepPageRange(settings->pageRanges, &from, &to, false, &cursor))
                ranges.emplace_back(from, to);
        } else {
            std::int16_t lo = first, hi = last;
            if (lo <= 0 || hi < lo || hi > lastPage) { lo = 1; hi = std::int16_t(lastPage); }
            ranges.emplace_back(lo, hi);
        }
        for (const auto& [lo, hi] : ranges) {
            for (std::int16_t page = lo; page <= hi && page > 0;) {
                PageLocation at{};
                LocatePage(&at, page, false);
                SpreadRecord* spread = GetSpreadByIndex(std::int16_t(at.spreadIndex));
                if (!spread || at.pageNumber >= kOnNoPage) break;
                const std::int32_t inSpread = CountSpreadPages(spread) - at.pageIndex;
                const std::int32_t counted = std::max<std::int32_t>(1, std::min<std::int32_t>(inSpread, hi - page + 1));
                widest = std::max(widest, counted);
                page = std::int16_t(page + counted);
            }
        }
    }
    in.widestRow = widest;
    std::int32_t d = 8;
    ComputeCellLayout(in, layout, &d);
    gThumbnailDivisor = d;
}
