#include "print/print_preview.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "model/document.h"
#include "model/spread.h"
#include "platform/fixed.h"
#include "platform/four_char_code.h"
#include "platform/measurement.h"
#include "platform/resource_manager.h"
#include "print/print_panes.h"
#include "print/printer_description.h"
#include "print/printer_setup.h"
#include "system/controls/dialog.h"
#include "system/draw/draw.h"
#include "system/window/window.h"
#include "ui/application_preferences.h"
#include "ui/control_handlers.h"
#include "ui/data_container.h"
#include "ui/framework_errors.h"

namespace {

// Items of template 406.
constexpr std::int32_t kPaperWidthValue = 3, kPaperHeightValue = 5, kDocumentWidthValue = 8,
                       kDocumentHeightValue = 10, kMarginLeftValue = 13, kMarginTopValue = 15,
                       kMarginRightValue = 17, kMarginBottomValue = 19, kBleedValue = 21, kDrawing = 22,
                       kPaperOffsetValue = 24, kPageGapValue = 26, kTilesValue = 28, kExplanation = 29,
                       kScaleValue = 31;
// Headings, labels and values (owner-drawn statics of three styles).
constexpr std::int32_t kHeadings[] = {1, 6, 11, 20, 23, 25, 27, 30};
constexpr std::int32_t kLabels[] = {2, 4, 7, 9, 12, 14, 16, 18};
constexpr std::int32_t kValues[] = {3, 5, 8, 10, 13, 15, 17, 19, 21, 24, 26, 28, 31, 29};
constexpr std::uint32_t kHeadingStyle = 8, kLabelStyle = 12, kValueStyle = 1;
// Where the drawing stands in the pane, in dialog units.
constexpr sys::Rect kDrawingUnits{150, 6, 314, 178};

constexpr std::int16_t kPrintTexts = 519;
constexpr std::int16_t kTextNotApplicable = 34, kTextThumbnails = 44, kTextSinglePages = 45, kTextSpreads = 46,
                       kTextFitted = 55;
constexpr std::int16_t kWidthFormat = 4115, kHeightFormat = 4116, kCountFormat = kUnitNumber, kScaleFormat = 4101;

// The event a tab page hears when it is shown.
constexpr std::uint32_t kEventPageShown = 22;

constexpr FourCharCode kPreviewCell = MakeFourCharCode("prvw");
constexpr std::int16_t kSheetPattern = 201;
// Automatic tiling keeps 12 points at each end of a tile.
constexpr std::int32_t kTileRoom = 24;
constexpr std::int32_t kMostTiles = 1000;
constexpr std::int32_t kOffCenterOffset = 18;
constexpr std::int32_t kCellsPerStep = 10;
// The preference colours of margin guides and of registration marks.
constexpr int kMarginGuideColour = 6, kRegistrationColour = 9;

PrintSettingsRecord& S() { return *PrintSettings(); }

std::int16_t Clamp16(std::int64_t v) { return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, -32768, 32767)); }
std::int32_t Whole(Fixed v) { return v >> 16; }
std::int32_t Round(double v) { return static_cast<std::int32_t>(std::floor(v + 0.5)); }

ShortRect16 Rect16(std::int64_t l, std::int64_t t, std::int64_t r, std::int64_t b) {
    return {Clamp16(l), Clamp16(t), Clamp16(r), Clamp16(b)};
}
ShortRect16 Grown(const ShortRect16& r, std::int32_t by) {
    return Rect16(r.left - by, r.top - by, r.right + by, r.bottom + by);
}
ShortRect16 Moved(const ShortRect16& r, std::int32_t h, std::int32_t v) {
    return Rect16(r.left + h, r.top + v, r.right + h, r.bottom + v);
}
ShortRect16 Turned(const ShortRect16& r) { return {r.top, r.left, r.bottom, r.right}; }

// The ruler zero point relative to the page, in points (as printing takes it).
void ZeroPoint(Fixed* h, Fixed* v) {
    *h = *v = 0;
    if (!CurrentDocument) return;
    const DocumentSettings& d = CurrentDocument->settings;
    if (d.displayFlags & kDisplaySpreadRulers) {
        *h = d.zeroPoint[1] - d.pageOffset[0];
        *v = d.zeroPoint[0] - d.pageOffset[1];
    } else {
        *h = d.pageZeroPoint[1];
        *v = d.pageZeroPoint[0];
    }
}

// The crop-mark offset and length of the application preferences.
void MarkSizes(std::int32_t* offset, std::int32_t* length) {
    *offset = 6;
    *length = 24;
    if (const ApplicationPreferences* prefs = GetApplicationPreferences()) {
        *offset = prefs->printValues[0];
        *length = prefs->printValues[1];
    }
}

// The walk over the document's pages: from page 1, each step takes the
// pages from the current one to the end of its spread, not past the last.
template <typename Visit>
void WalkSpreadRuns(Visit visit) {
    if (!CurrentDocument) return;
    const std::int32_t last = GetViewLastPageNumber();
    for (std::int32_t page = 1; page <= last;) {
        PageLocation at{};
        LocatePage(&at, Clamp16(page), false);
        SpreadRecord* spread = GetSpreadByIndex(static_cast<std::int16_t>(at.spreadIndex));
        if (!spread || at.pageNumber >= kOnNoPage) return;
        const std::int32_t run =
            std::max<std::int32_t>(1, std::min<std::int32_t>(CountSpreadPages(spread) - at.pageIndex, last - page + 1));
        if (!visit(run)) return;
        page += run;
    }
}

// Tiles of one direction of automatic tiling: the count and the overlap
// used. False when the overlap asked for can never be reached.
bool AutomaticTiles(std::int32_t extent, std::int32_t edge, std::int32_t requested, bool absolute,
                    std::int16_t* count, std::int16_t* overlap) {
    *count = 1;
    *overlap = 0;
    if (extent <= edge) return true;
    const std::int32_t v = extent > requested ? requested : 0;
    // Each tile shows at most the printable edge less its two tile margins:
    // an overlap of that much is never reached, however many tiles.
    if (edge - kTileRoom <= 0 || v >= edge - kTileRoom) return false;
    std::int32_t n = 1, u = 0;
    do {
        ++n;
        u = ((edge - kTileRoom) * n - extent + kTileRoom) / (n - 1);
    } while (u < v && n < kMostTiles);
    if (u < v) return false;
    *count = Clamp16(n);
    *overlap = Clamp16(absolute && v != 0 ? requested : u);
    return true;
}

// Thumbnail cells of the first sheet.
std::vector<ShortRect16> ThumbnailCells(const PrintPreviewLayout& L, std::int32_t w, std::int32_t h,
                                        std::int32_t R, std::int32_t B) {
    std::vector<ShortRect16> cells;
    if (R <= 0 || B <= 0 || w <= 0 || h <= 0) return cells;
    std::int32_t widest = 1;
    WalkSpreadRuns([&](std::int32_t run) {
        widest = std::max(widest, run);
        return true;
    });
    auto divisor = [](std::int64_t need, std::int64_t edge) -> std::int64_t {
        if (need <= 8 * edge - 80) return 8;
        std::int64_t d = (need + edge - 1) / edge;
        if (edge * d - 80 < need) d++;
        return std::max<std::int64_t>(d, 8);
    };
    const std::int64_t d = std::max(divisor(std::int64_t(w + 2) * widest + 2, R), divisor(h + 4, B));
    const std::int32_t cellWidth = static_cast<std::int32_t>(w / d), cellHeight = static_cast<std::int32_t>(h / d);
    const std::int32_t step = cellWidth + 2;
    const std::int32_t height = cellHeight + 4;
    const std::int32_t firstLeft = L.marginLeft + 40;
    const std::int32_t rightLimit = L.marginLeft + R - 40, bottomLimit = L.marginTop + B - 40;
    std::int32_t left = firstLeft, top = L.marginTop + 40;
    WalkSpreadRuns([&](std::int32_t n) {
        std::int32_t right = left + n * step + 2;
        if (right > rightLimit) {
            left = firstLeft;
            top += height + 36;
            right = left + n * step + 2;
        }
        if (right > rightLimit || top + height > bottomLimit) return false;
        cells.push_back(Rect16(left, top, right, top + height));
        left = right + 36;
        return true;
    });
    return cells;
}

}  // namespace

const PrintPreviewLayout* PreviewLayoutOf(Handle layout) {
    if (layout == kNoHandle || GetHandleSize(layout) < static_cast<std::int32_t>(sizeof(PrintPreviewLayout)))
        return nullptr;
    return DerefHandleAs<const PrintPreviewLayout>(layout);
}

ShortRect16 PreviewLayoutCell(Handle layout, std::int32_t i) {
    ShortRect16 cell{};
    const PrintPreviewLayout* L = PreviewLayoutOf(layout);
    if (!L || i < 0 || i >= L->cellCount) return cell;
    std::memcpy(&cell, DerefHandleAs<const std::uint8_t>(layout) + sizeof(PrintPreviewLayout) + 8 * i, sizeof cell);
    return cell;
}

void ComputePrintPreviewLayout(Handle layout) {
    if (layout == kNoHandle || PrintSettings() == nullptr) return;
    const PrintSettingsRecord& s = S();
    PrintPreviewLayout L{};
    const std::uint32_t job = s.jobFlags;
    const std::uint32_t registration = (job & kJobRegistrationMask) >> 9;
    const std::uint32_t tiling = (job & kJobTilingMask) >> kJobTilingShift;
    const bool marks = registration != 0;
    const bool facing = CurrentDocument && (CurrentDocument->settings.layoutFlags & kLayoutFacingPages);
    const bool postScript = (s.printerFlags & kPrinterPostScript) != 0;
    const bool portrait = (job & kJobPortrait) != 0;
    if (marks) L.flags |= kPreviewMarks;
    L.flags |= (tiling << kPreviewTilingShift) & kPreviewTilingMask;
    if (job & kJobThumbnails) L.flags |= kPreviewThumbnails;
    if (job & kJobSpreads) L.flags |= kPreviewSpreads;
    if (facing) L.flags |= kPreviewFacingPages;

    // The page (or spread) at print scale.
    double scale = 1.0 / FixedToDouble(s.scale != 0 ? s.scale : kFixedOne);
    const Fixed pageWidth = CurrentDocument ? CurrentDocument->settings.pageSize[0] : IntToFixed(612);
    const Fixed pageHeight = CurrentDocument ? CurrentDocument->settings.pageSize[1] : IntToFixed(792);
    double width = FixedToDouble(pageWidth);
    if ((job & kJobSpreads) && facing) {
        width += FixedToDouble(pageWidth);
        if (postScript && (job & kJobFitInPrintArea)) scale = std::max(scale / 2, 0.25);
    }
    const std::int32_t w = Round(width * scale), h = Round(FixedToDouble(pageHeight) * scale);
    L.documentWidth = Clamp16(Round(FixedToDouble(pageWidth)));
    L.documentHeight = Clamp16(Round(FixedToDouble(pageHeight)));

    const std::int32_t bleed = Whole(s.bleed);
    std::int32_t markOffset = 0, markLength = 0;
    MarkSizes(&markOffset, &markLength);
    const std::int32_t markSpace = markOffset + markLength;
    Fixed zeroH = 0, zeroV = 0;
    ZeroPoint(&zeroH, &zeroV);

    // The paper and its printable rectangle.
    ShortRect16 paper{}, printable{};
    bool automaticHeight = false;
    if (!postScript || (s.descriptionFlags & kDescNoPageSetup)) {
        // The printer's own, in points: the printer set-up keeps them in
        // their portrait form whatever the printer's orientation, so that
        // the orientation below turns them.
        paper = s.userPaperRect;
        printable = s.userPrintableRect;
    } else if (!(s.descriptionFlags & kDescCustomSize) || s.paperSizeIndex != 0) {
        std::int16_t index = static_cast<std::int16_t>(s.paperSizeIndex), p[4] = {}, i[4] = {};
        if (PageSizeInfo(0, &index, nullptr, p, i) == 0) {
            paper = {p[0], p[1], p[2], p[3]};
            printable = {i[0], i[1], i[2], i[3]};
        }
    } else {
        L.flags |= kPreviewCustomPaper;
        L.paperOffset = Clamp16(Whole(s.paperOffset));
        L.pageGap = Clamp16(Whole(s.pageGap));
        std::int64_t height = Whole(s.paperHeight);
        automaticHeight = (s.positioning & kPaperHeightAutomatic) || s.paperHeight == 0;
        if (automaticHeight) {
            height = portrait ? h : w;
            if (tiling == 1 && !(job & kJobSpreads))
                height -= Round(FixedToDouble(portrait ? zeroV : zeroH) * scale);
            height += 2 * bleed;
            if (marks) height += 2 * markSpace;
            else if (tiling == 2) height += kTileRoom;
            if (s.maxMediaHeight != 0 && height > s.maxMediaHeight) height = s.maxMediaHeight;
        }
        paper = printable = Rect16(0, 0, Whole(s.paperWidth), height);
    }
    if (!portrait) {
        paper = Turned(paper);
        printable = Turned(printable);
    }
    L.paperWidth = Clamp16(paper.right - paper.left);
    L.paperHeight = Clamp16(paper.bottom - paper.top);
    L.marginLeft = Clamp16(std::abs(paper.left - printable.left));
    L.marginTop = Clamp16(std::abs(paper.top - printable.top));
    L.marginRight = Clamp16(std::abs(paper.right - printable.right));
    L.marginBottom = Clamp16(std::abs(paper.bottom - printable.bottom));
    const std::int32_t printableWidth = printable.right - printable.left;
    const std::int32_t printableHeight = printable.bottom - printable.top;

    // Centring.
    const std::uint32_t positioning = s.positioning & 7;
    std::int32_t cx = 0, cy = 0;
    if (positioning != 0) {
        if (printableWidth > w) cx = (printableWidth - w) / 2;
        if (printableHeight > h) cy = (printableHeight - h) / 2;
        if (positioning == 2) cy = 0;
        if (positioning == 3) cx = 0;
    }
    // The shift by the margins.
    std::int32_t mx = 0, my = 0;
    if (marks || tiling != 0) {
        mx = L.marginLeft;
        my = L.marginTop;
    } else {
        if (cx != 0) mx = L.marginLeft;
        if (cy != 0) my = L.marginTop;
    }
    // The lead-in before the page.
    std::int32_t lx = 0, ly = 0;
    if (marks || tiling != 0) {
        lx = ly = marks ? markSpace + bleed : tiling == 2 ? 12 + bleed : bleed;
        if (cx != 0) lx = 0;
        if (cy != 0) ly = 0;
    } else if ((L.flags & kPreviewCustomPaper) && automaticHeight) {
        (portrait ? ly : lx) = bleed;
    }
    // Tiling.
    std::int32_t tx = 0, ty = 0;
    L.tilesAcross = L.tilesDown = 1;
    if (tiling == 1) {
        tx = -Round(FixedToDouble(zeroH) * scale);
        ty = -Round(FixedToDouble(zeroV) * scale);
    } else if (tiling == 2) {
        const std::int32_t room = (marks ? 2 * markSpace : kTileRoom) + 2 * bleed;
        const std::int32_t requested = Whole(s.tileOverlap);
        const bool absolute = (job & kJobAbsoluteOverlap) != 0;
        // As printing tiles: when either direction cannot be tiled the page
        // prints on one sheet.
        if (!AutomaticTiles(w + room, printable.right, requested, absolute, &L.tilesAcross, &L.overlapAcross) ||
            !AutomaticTiles(h + room, printable.bottom, requested, absolute, &L.tilesDown, &L.overlapDown)) {
            L.tilesAcross = L.tilesDown = 1;
            L.overlapAcross = L.overlapDown = 0;
        }
    }
    L.page = Grown(Moved(Rect16(0, 0, w, h), tx + cx + lx + mx, ty + cy + ly + my), bleed);
    L.bleed = Clamp16(bleed);

    if (marks) {
        L.markSpace = Clamp16(markSpace);
        L.cropMarkLength = Clamp16(markLength);
        L.registrationOffset = registration == 2 ? kOffCenterOffset : 0;
        L.markArea = Grown(L.page, markSpace);
        if ((cx != 0 || cy != 0) && (L.markArea.left < L.marginLeft || L.markArea.top < L.marginTop)) {
            L.flags |= kPreviewMarksPulledIn;
            L.markArea = Grown(L.markArea, -bleed);
        }
        if (tiling == 1) {
            L.markArea.left = std::max(L.markArea.left, L.marginLeft);
            L.markArea.top = std::max(L.markArea.top, L.marginTop);
        }
    }

    std::vector<ShortRect16> cells;
    if (L.flags & kPreviewThumbnails) cells = ThumbnailCells(L, w, h, printable.right, printable.bottom);
    L.cellCount = Clamp16(static_cast<std::int64_t>(cells.size()));
    const std::int32_t capacity = (L.cellCount + kCellsPerStep - 1) / kCellsPerStep * kCellsPerStep;
    if (!ResizeHandle(layout, static_cast<std::int32_t>(sizeof L) + 8 * capacity)) {
        L.cellCount = 0;
        if (GetHandleSize(layout) < static_cast<std::int32_t>(sizeof L)) return;
    }
    auto* bytes = DerefHandleAs<std::uint8_t>(layout);
    std::memcpy(bytes, &L, sizeof L);
    if (L.cellCount > 0) std::memcpy(bytes + sizeof L, cells.data(), 8 * static_cast<std::size_t>(L.cellCount));
}

Handle BuildPrintPreviewDrawing(Handle layout, std::int32_t width, std::int32_t height) {
    const PrintPreviewLayout* source = PreviewLayoutOf(layout);
    if (!source) return kNoHandle;
    const PrintPreviewLayout L = *source;
    std::vector<ShortRect16> cells;
    for (std::int32_t i = 0; i < L.cellCount; i++) cells.push_back(PreviewLayoutCell(layout, i));

    // In points: the sheet, moved so that the page starts inside it.
    ShortRect16 sheet = Rect16(0, 0, L.paperWidth, L.paperHeight);
    ShortRect16 page = L.page, markArea = L.markArea;
    const std::int32_t dx = std::max(0, -static_cast<std::int32_t>(L.page.left));
    const std::int32_t dy = std::max(0, -static_cast<std::int32_t>(L.page.top));
    if (dx || dy) {
        sheet = Moved(sheet, dx, dy);
        page = Moved(page, dx, dy);
        if (L.flags & kPreviewMarks) markArea = Moved(markArea, dx, dy);
        for (ShortRect16& c : cells) c = Moved(c, dx, dy);
    }
    ShortRect16 printable = Rect16(sheet.left + L.marginLeft, sheet.top + L.marginTop, sheet.right - L.marginRight,
                                   sheet.bottom - L.marginBottom);
    const std::int32_t printableWidth = printable.right - printable.left;
    const std::int32_t printableHeight = printable.bottom - printable.top;
    ShortRect16 tiled = sheet;
    tiled.right = Clamp16(tiled.right + std::int64_t(L.tilesAcross - 1) * (printableWidth - L.overlapAcross));
    tiled.bottom = Clamp16(tiled.bottom + std::int64_t(L.tilesDown - 1) * (printableHeight - L.overlapDown));

    // The factor that fits the page and every tile into the control, less 6 pixels all round.
    const ShortRect frame{6, 6, Clamp16(width - 6), Clamp16(height - 6)};
    ShortRect both{std::min(page.left, tiled.left), std::min(page.top, tiled.top), std::max(page.right, tiled.right),
                   std::max(page.bottom, tiled.bottom)};
    const ShortRect unscaled = both;
    const double f = FixedToDouble(ScaleRectToFit(frame, both, true));
    const double offsetH = (frame.left + frame.right) / 2.0 - (unscaled.left + unscaled.right) * f / 2.0;
    const double offsetV = (frame.top + frame.bottom) / 2.0 - (unscaled.top + unscaled.bottom) * f / 2.0;
    auto px = [&](const ShortRect16& r) {
        return Rect16(Round(r.left * f + offsetH), Round(r.top * f + offsetV), Round(r.right * f + offsetH),
                      Round(r.bottom * f + offsetV));
    };
    auto length = [&](std::int32_t points) { return Round(points * f); };

    PrintPreviewDrawing d{};
    d.tiledArea = px(tiled);
    d.sheet = px(sheet);
    d.printable = px(printable);
    d.page = px(page);
    d.markArea = (L.flags & kPreviewMarks) ? px(markArea) : ShortRect16{};
    d.control = Rect16(0, 0, width, height);
    d.penWidth = Clamp16(std::max(1, length(L.bleed)));
    if (L.tilesAcross > 1) {
        d.overlapAcross = Clamp16(length(L.overlapAcross));
        if (d.overlapAcross < 1) {
            d.overlapAcross = 1;
            d.printable.right++;
        }
    }
    if (L.tilesDown > 1) {
        d.overlapDown = Clamp16(length(L.overlapDown));
        if (d.overlapDown < 1) {
            d.overlapDown = 1;
            d.printable.bottom++;
        }
    }
    d.layout = L;
    if (L.flags & kPreviewMarks) {
        std::int32_t crop = length(L.cropMarkLength), added = 0;
        if (crop < 7) {
            added = 7 - crop;
            crop = 7;
        }
        if (crop % 2 == 0) {
            crop++;
            added++;
        }
        std::int32_t space = length(L.markSpace);
        if (added == 0) space = std::max(space, 1);
        space += added;
        d.page = Grown(d.page, -added);
        std::int32_t offset = 0;
        if (L.registrationOffset != 0) offset = std::max(length(L.registrationOffset), 5);
        d.cropMarkLength = Clamp16(crop);
        d.markSpace = Clamp16(space);
        d.registrationOffset = Clamp16(offset);
        const std::int32_t pens = (L.flags & kPreviewMarksPulledIn) ? 0 : 2 * d.penWidth;
        const std::int32_t across = d.markArea.right - d.markArea.left - 2 * space - pens;
        const std::int32_t down = d.markArea.bottom - d.markArea.top - 2 * space - pens;
        if (across > 0 && across > space + offset && down > 0 && down > space + offset)
            d.layout.flags |= kPreviewTargetsDrawn;
    }

    const std::int32_t size = static_cast<std::int32_t>(sizeof d + 8 * cells.size());
    Handle out = AllocateHandleClear(size);
    if (out == kNoHandle) return kNoHandle;
    auto* bytes = DerefHandleAs<std::uint8_t>(out);
    std::memcpy(bytes, &d, sizeof d);
    for (std::size_t i = 0; i < cells.size(); i++) {
        const ShortRect16 c = px(cells[i]);
        std::memcpy(bytes + sizeof d + 8 * i, &c, sizeof c);
    }
    return out;
}

// ---- Drawing ----------------------------------------------------------------------------

namespace {

sys::ColorRef PreferenceColourRef(int index, bool* blackOrWhite) {
    sys::ColorRef colour = sys::MakeColorRef(0, 0, 0xFF);
    *blackOrWhite = false;
    if (const ApplicationPreferences* prefs = GetApplicationPreferences()) {
        const PreferenceColour c = prefs->colours[index];
        colour = sys::MakeColorRef(static_cast<std::uint8_t>(c.red >> 8), static_cast<std::uint8_t>(c.green >> 8),
                                   static_cast<std::uint8_t>(c.blue >> 8));
        const bool white = c.red > 0xFF00 && c.green > 0xFF00 && c.blue > 0xFF00;
        const bool black = c.red == 0 && c.green == 0 && c.blue == 0;
        *blackOrWhite = white || black;
        if (white) colour = sys::MakeColorRef(0, 0, 0);
    }
    return colour;
}

sys::DrawRect DR(const ShortRect16& r) { return {r.left, r.top, r.right, r.bottom}; }

// A grey fill: a solid grey, or on a one-bit display the pattern of that grey.
void FillGrey(sys::DeviceContext dc, const sys::DrawRect& r, std::uint8_t level, const std::uint8_t pattern[8]) {
    if (r.IsEmpty()) return;
    sys::DrawObject brush = 0, bitmap = 0;
    if (sys::QueryDeviceCaps(dc, sys::kCapsBitsPixel) == 1) {
        std::uint16_t rows[8];
        for (int i = 0; i < 8; i++) rows[i] = static_cast<std::uint16_t>(pattern[i] ^ 0xFF);
        bitmap = sys::NewBitmap(8, 8, 1, 1, rows);
        brush = bitmap ? sys::NewPatternBrush(bitmap) : 0;
    }
    if (!brush) brush = sys::NewSolidBrush(sys::MakeColorRef(level, level, level));
    sys::FillRectWithBrush(dc, r, brush);
    sys::DeleteDrawingObject(brush);
    if (bitmap) sys::DeleteDrawingObject(bitmap);
}

// A 1-pixel frame in black through the pattern: its set bits are painted,
// the pixels under its clear bits are left as they are.
void FramePatterned(sys::DeviceContext dc, const sys::DrawRect& r, const std::uint8_t pattern[8]) {
    if (r.IsEmpty()) return;
    auto dot = [&](std::int32_t x, std::int32_t y) {
        if ((pattern[y & 7] >> (7 - (x & 7))) & 1) sys::SetPixelColor(dc, x, y, sys::MakeColorRef(0, 0, 0));
    };
    for (std::int32_t x = r.left; x < r.right; x++) {
        dot(x, r.top);
        dot(x, r.bottom - 1);
    }
    for (std::int32_t y = r.top; y < r.bottom; y++) {
        dot(r.left, y);
        dot(r.right - 1, y);
    }
}

void FrameWithPen(sys::DeviceContext dc, const sys::DrawRect& r, std::int32_t width, sys::ColorRef colour) {
    const sys::DrawObject brush = sys::NewSolidBrush(colour);
    for (std::int32_t i = 0; i < width; i++) {
        const sys::DrawRect ring{r.left + i, r.top + i, r.right - i, r.bottom - i};
        if (ring.IsEmpty()) break;
        sys::FrameRectWithBrush(dc, ring, brush);
    }
    sys::DeleteDrawingObject(brush);
}

void Line(sys::DeviceContext dc, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    sys::MoveTo(dc, x1, y1);
    sys::LineTo(dc, x2, y2);
}

}  // namespace

void DrawRegistrationMark(std::uintptr_t context, std::int32_t h, std::int32_t v, std::int32_t crossWidth,
                          std::int32_t crossHeight, std::int32_t radius) {
    const auto dc = static_cast<sys::DeviceContext>(context);
    Line(dc, h - crossWidth / 2, v, h + crossWidth / 2 + 1, v);
    Line(dc, h, v - crossHeight / 2, h, v + crossHeight / 2 + 1);
    const sys::DrawObject hollow = sys::SelectDrawingObject(dc, sys::GetStockDrawingObject(sys::kStockNullBrush));
    sys::DrawEllipse(dc, h - radius, v - radius, h + radius + 1, v + radius + 1);
    sys::SelectDrawingObject(dc, hollow);
}

void DrawPrintPreviewRecord(const PrintPreviewDrawing& d, const ShortRect16* cells, std::uintptr_t context) {
    const auto dc = static_cast<sys::DeviceContext>(context);
    const PrintPreviewLayout& L = d.layout;
    const int level = sys::SaveContext(dc);
    const sys::DrawRect control = DR(d.control);
    sys::IntersectClipRect(dc, control.left, control.top, control.right, control.bottom);
    const sys::DrawObject black = sys::NewSolidBrush(sys::MakeColorRef(0, 0, 0));
    sys::FrameRectWithBrush(dc, control, black);
    static constexpr std::uint8_t kGrey50[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
    static constexpr std::uint8_t kGrey25[8] = {0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22};
    FillGrey(dc, {control.left + 2, control.top + 2, control.right - 2, control.bottom - 2}, 0x80, kGrey50);
    const sys::DrawObject white = sys::NewSolidBrush(sys::MakeColorRef(0xFF, 0xFF, 0xFF));
    sys::FillRectWithBrush(dc, DR(d.tiledArea), white);
    sys::DeleteDrawingObject(white);

    // The overlap bands of the tiles.
    const std::int32_t printableWidth = d.printable.right - d.printable.left;
    const std::int32_t printableHeight = d.printable.bottom - d.printable.top;
    const std::int32_t marginLeft = d.printable.left - d.sheet.left, marginTop = d.printable.top - d.sheet.top;
    const std::int32_t stepAcross = printableWidth - d.overlapAcross, stepDown = printableHeight - d.overlapDown;
    for (std::int32_t i = 1; i < L.tilesAcross; i++) {
        const std::int32_t x = d.tiledArea.left + marginLeft + i * stepAcross;
        FillGrey(dc, {x, d.tiledArea.top, x + d.overlapAcross, d.tiledArea.bottom}, 0xC0, kGrey25);
    }
    for (std::int32_t i = 1; i < L.tilesDown; i++) {
        const std::int32_t y = d.tiledArea.top + marginTop + i * stepDown;
        FillGrey(dc, {d.tiledArea.left, y, d.tiledArea.right, y + d.overlapDown}, 0xC0, kGrey25);
    }

    // The page, or the thumbnail cells.
    bool plain = false;
    sys::ColorRef guide = PreferenceColourRef(kMarginGuideColour, &plain);
    if (plain || sys::QueryDeviceCaps(dc, sys::kCapsBitsPixel) == 1) guide = sys::MakeColorRef(0, 0, 0);
    if (!(L.flags & kPreviewThumbnails)) {
        FrameWithPen(dc, DR(d.page), d.penWidth, guide);
        if ((L.flags & kPreviewSpreads) && (L.flags & kPreviewFacingPages)) {
            const sys::DrawObject pen = sys::NewPen(sys::kPenDot, 1, guide);
            const sys::DrawObject old = sys::SelectDrawingObject(dc, pen);
            const std::int32_t x = (d.page.left + d.page.right) / 2;
            Line(dc, x, d.page.top + d.penWidth, x, d.page.bottom - d.penWidth - 1);
            sys::SelectDrawingObject(dc, old);
            sys::DeleteDrawingObject(pen);
        }
    } else {
        for (std::int32_t i = 0; i < L.cellCount; i++) FrameWithPen(dc, DR(cells[i]), 1, guide);
    }

    // The sheet through its pattern; every tile framed plainly.
    std::uint8_t pattern[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const Handle resource = LoadResourceByType(MakeFourCharCode("PAT "), kSheetPattern);
    if (resource != kNoHandle && GetHandleSize(resource) >= 8) std::memcpy(pattern, DerefHandle(resource), 8);
    FramePatterned(dc, DR(d.sheet), pattern);
    if (L.tilesAcross * L.tilesDown > 1) sys::FrameRectWithBrush(dc, DR(d.tiledArea), black);
    sys::DeleteDrawingObject(black);

    // Crop marks and registration targets.
    if (L.flags & kPreviewMarks) {
        sys::IntersectClipRect(dc, d.tiledArea.left + 1, d.tiledArea.top + 1, d.tiledArea.right - 1,
                               d.tiledArea.bottom - 1);
        bool unused = false;
        const sys::DrawObject pen = sys::NewPen(sys::kPenSolid, 1, PreferenceColourRef(kRegistrationColour, &unused));
        const sys::DrawObject old = sys::SelectDrawingObject(dc, pen);
        const ShortRect16 m = d.markArea;
        const std::int32_t length = d.cropMarkLength;
        const std::int32_t k = d.markSpace + ((L.flags & kPreviewMarksPulledIn) ? 0 : d.penWidth);
        for (std::int32_t x : {m.left + k, m.right - 1 - k}) {
            Line(dc, x, m.top, x, m.top + length - 1);
            Line(dc, x, m.bottom - 1, x, m.bottom - length);
        }
        for (std::int32_t y : {m.top + k, m.bottom - 1 - k}) {
            Line(dc, m.left, y, m.left + length - 1, y);
            Line(dc, m.right - 1, y, m.right - length, y);
        }
        if (L.flags & kPreviewTargetsDrawn) {
            const std::int32_t half = length / 2, offset = d.registrationOffset;
            const std::int32_t midH = (m.left + m.right) / 2, midV = (m.top + m.bottom) / 2;
            DrawRegistrationMark(context, midH, m.top + half, 2 * length, length - 1, half);
            DrawRegistrationMark(context, midH + offset, m.bottom - 1 - half, 2 * length, length - 1, half);
            DrawRegistrationMark(context, m.left + half, midV + offset, length - 1, 2 * length, half);
            DrawRegistrationMark(context, m.right - 1 - half, midV, length - 1, 2 * length, half);
        }
        sys::SelectDrawingObject(dc, old);
        sys::DeleteDrawingObject(pen);
    }
    sys::RestoreContext(dc, level);
}

// ---- The pane ---------------------------------------------------------------------------

namespace {

// Control 22's cell: the container entry that holds its drawing record.
struct PreviewCellData {
    DataContainer container;
    std::uint32_t entry;
    std::int16_t width, height;
    std::int16_t reserved[2];
};

struct PreviewPane {
    CellList cells = kNoHandle;
    DataContainer container = kNoHandle;
    std::uint32_t entry = 0;
    Handle layout = kNoHandle;
    std::int32_t width = 0, height = 0;
};
PreviewPane gPane;

std::int32_t DrawPrintPreview(CellDrawRequest* request) {
    PreviewCellData data{};
    std::memcpy(&data, request->data, sizeof data);
    if (request->event == kCellEventMeasure) {
        request->width = data.width;
        request->height = data.height;
        return 1;
    }
    if (request->event != kCellEventDraw || data.container == kNoHandle) return 0;
    std::int32_t size = 0;
    if (GetContainerEntrySize(data.container, data.entry, &size) != kFrameworkOk ||
        size < static_cast<std::int32_t>(sizeof(PrintPreviewDrawing)))
        return 0;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (EditContainerEntryBytes(data.container, data.entry, 0, kEntryRead, size, bytes.data()) != kFrameworkOk) return 0;
    PrintPreviewDrawing drawing{};
    std::memcpy(&drawing, bytes.data(), sizeof drawing);
    std::int32_t cells = std::min<std::int32_t>(drawing.layout.cellCount,
                                                (size - static_cast<std::int32_t>(sizeof drawing)) / 8);
    drawing.layout.cellCount = static_cast<std::int16_t>(std::max(0, cells));
    std::vector<ShortRect16> rects(static_cast<std::size_t>(drawing.layout.cellCount));
    if (!rects.empty()) std::memcpy(rects.data(), bytes.data() + sizeof drawing, rects.size() * 8);
    // The drawing is placed where the cell list puts the cell.
    const auto dc = static_cast<sys::DeviceContext>(request->deviceContext);
    const int level = sys::SaveContext(dc);
    sys::OffsetViewportOrigin(dc, request->left, request->top);
    DrawPrintPreviewRecord(drawing, rects.data(), request->deviceContext);
    sys::RestoreContext(dc, level);
    return 1;
}

void DisposePane() {
    if (gPane.cells != kNoHandle) DisposeCellList(gPane.cells);
    if (gPane.container != kNoHandle) DisposeDataContainer(gPane.container);
    if (gPane.layout != kNoHandle) FreeHandle(gPane.layout);
    gPane = PreviewPane{};
}

std::uint32_t CreatePrintPreviewControls() {
    DisposePane();
    if (!FindCellKind(kPreviewCell))
        if (std::uint32_t e = RegisterCellKind(kPreviewCell, DrawPrintPreview)) return e;
    sys::WindowHandle pane = 0;
    GetCurrentWindowHandle(&pane);
    const sys::Rect rect = sys::MapDialogRect(pane, kDrawingUnits);
    gPane.width = rect.Width();
    gPane.height = rect.Height();
    if (std::uint32_t e = NewDataContainer(0, &gPane.container)) return e;
    void* address = nullptr;
    if (std::uint32_t e = AllocContainerEntry(gPane.container, sizeof(PrintPreviewDrawing), &gPane.entry, &address))
        return e;
    std::memset(address, 0, sizeof(PrintPreviewDrawing));
    if (std::uint32_t e = NewControlList(&gPane.cells)) return e;
    const PreviewCellData data{gPane.container, gPane.entry, Clamp16(gPane.width), Clamp16(gPane.height), {0, 0}};
    if (std::uint32_t e = AddCustomCell(gPane.cells, kPositionLast, kPreviewCell, 0, &data, sizeof data)) return e;
    if (std::uint32_t e = CreateCustomControl(kDrawing, gPane.cells, 0, 0, &rect)) return e;
    for (std::int32_t item : kHeadings) CreateOwnerDrawStatic(item, kHeadingStyle);
    for (std::int32_t item : kLabels) CreateOwnerDrawStatic(item, kLabelStyle);
    for (std::int32_t item : kValues) CreateOwnerDrawStatic(item, kValueStyle);
    gPane.layout = AllocateHandleClear(sizeof(PrintPreviewLayout));
    return gPane.layout == kNoHandle ? static_cast<std::uint32_t>(kFrameworkMemoryShort) : 0u;
}

void ShowValue(std::int32_t item, std::int16_t format, std::int32_t value) {
    char text[kMeasurementTextSize] = {};
    MeasurementToText(format, IntToFixed(value), text);
    SetControlText(item, text);
}

void UpdatePrintPreview() {
    if (gPane.layout == kNoHandle || PrintSettings() == nullptr) return;
    ComputePrintPreviewLayout(gPane.layout);
    const PrintPreviewLayout* current = PreviewLayoutOf(gPane.layout);
    if (!current) return;
    const PrintPreviewLayout L = *current;
    ShowValue(kPaperWidthValue, kWidthFormat, L.paperWidth);
    ShowValue(kPaperHeightValue, kHeightFormat, L.paperHeight);
    ShowValue(kDocumentWidthValue, kWidthFormat, L.documentWidth);
    ShowValue(kDocumentHeightValue, kHeightFormat, L.documentHeight);
    ShowValue(kMarginLeftValue, kWidthFormat, L.marginLeft);
    ShowValue(kMarginTopValue, kWidthFormat, L.marginTop);
    ShowValue(kMarginRightValue, kWidthFormat, L.marginRight);
    ShowValue(kMarginBottomValue, kWidthFormat, L.marginBottom);
    ShowValue(kBleedValue, kHeightFormat, L.bleed);
    if (L.flags & kPreviewCustomPaper) {
        ShowValue(kPaperOffsetValue, kHeightFormat, L.paperOffset);
        ShowValue(kPageGapValue, kHeightFormat, L.pageGap);
    } else {
        const std::string na = GetIndexedString(kPrintTexts, kTextNotApplicable);
        SetControlText(kPaperOffsetValue, na.c_str());
        SetControlText(kPageGapValue, na.c_str());
    }
    ShowValue(kTilesValue, kCountFormat, std::int32_t(L.tilesAcross) * L.tilesDown);
    const std::uint32_t job = S().jobFlags;
    if ((job & kJobFitInPrintArea) && (job & kJobSpreads)) {
        SetControlText(kScaleValue, GetIndexedString(kPrintTexts, kTextFitted).c_str());
    } else {
        char text[kMeasurementTextSize] = {};
        MeasurementToText(kScaleFormat, FixedDivide(kFixedOne, S().scale != 0 ? S().scale : kFixedOne), text);
        SetControlText(kScaleValue, text);
    }
    std::int16_t explanation = 0;
    if (job & kJobThumbnails) explanation = kTextThumbnails;
    else if (job & kJobSpreads) explanation = (L.flags & kPreviewFacingPages) ? kTextSpreads : kTextSinglePages;
    SetControlText(kExplanation, explanation ? GetIndexedString(kPrintTexts, explanation).c_str() : "");

    const Handle drawing = BuildPrintPreviewDrawing(gPane.layout, gPane.width, gPane.height);
    if (drawing == kNoHandle) return;
    const std::int32_t size = GetHandleSize(drawing);
    std::int32_t entrySize = 0;
    GetContainerEntrySize(gPane.container, gPane.entry, &entrySize);
    // The entry grows by a cell's 8 bytes for each thumbnail cell.
    if (entrySize != size) {
        void* address = nullptr;
        std::uint32_t grown = 0;
        if (AllocContainerEntry(gPane.container, size, &grown, &address) == kFrameworkOk) {
            FreeContainerEntry(gPane.container, gPane.entry);
            gPane.entry = grown;
            const PreviewCellData data{gPane.container, gPane.entry, Clamp16(gPane.width), Clamp16(gPane.height),
                                       {0, 0}};
            SetCustomCellData(gPane.cells, 0, &data, sizeof data);
        } else {
            FreeHandle(drawing);
            return;
        }
    }
    EditContainerEntryBytes(gPane.container, gPane.entry, 0, kEntryWrite, size, DerefHandle(drawing));
    FreeHandle(drawing);
    InvalidateControl(kDrawing, true);
}

}  // namespace

void PrintPreviewPaneProc(DialogEventRecord* event) {
    event->result = kEventHandled;
    switch (event->event) {
        case kEventTemplateQuery:
            reinterpret_cast<TemplateQueryAnswer*>(event->data1)->templateId = kPrintPreviewPaneTemplate;
            return;
        case kEventCreateControls:
            if (CreatePrintPreviewControls() != 0) event->result = kEventRefused;
            return;
        case kEventInitialise:
        case kEventPageShown:
        case kPrintPanesRefreshEvent:
        // The printer and the print style are chosen in the dialog itself,
        // while the pane may be shown: it follows them at once.
        case kPrintEventPrinterChanged:
        case kPrintEventStyleChosen: UpdatePrintPreview(); return;
        case kEventWindowEnds: DisposePane(); return;
        default: event->result = kEventNotHandled; return;
    }
}
