#include "print/page_output.h"

#include <algorithm>
#include <cstring>

#include "callbacks/callback_registry.h"
#include "callbacks/host_options.h"
#include "colour/blends.h"
#include "colour/builtin_models.h"
#include "colour/colour_helpers.h"
#include "colour/colour_models.h"
#include "colour/item_trap.h"
#include "colour/print_settings.h"
#include "model/group.h"
#include "model/item_bounds.h"
#include "model/item_list.h"
#include "model/spread.h"
#include "pictures/eps_export.h"
#include "pictures/picture_display.h"
#include "platform/graphics_port.h"
#include "platform/printer_access.h"
#include "print/item_drawing.h"
#include "print/page_survey.h"
#include "print/page_walk.h"
#include "print/picture_output.h"
#include "print/plates.h"
#include "print/postscript_drawing.h"
#include "print/postscript_framing.h"
#include "print/postscript_stream.h"
#include "print/print_document.h"
#include "print/print_job.h"
#include "print/print_records.h"
#include "print/print_status.h"
#include "print/printer_marks.h"

namespace {

// Print settings fields.
constexpr std::int32_t kJobFlags = 8;
constexpr std::int32_t kBleed = 24;
constexpr std::int32_t kJobOptions = 400;
constexpr std::int32_t kTileColumn = 404;
constexpr std::int32_t kTileRow = 406;
constexpr std::int32_t kPlateColourIds = 492;  // handle: 16-bit colour id per plate
constexpr std::int32_t kPrinterFlags = 504;
constexpr std::int32_t kSavedProcs = 592;      // twenty 32-bit slots
// The job record: its process colour model.

constexpr std::uint32_t kOptionHexachromeOnCmyk = 1u << 8;
constexpr std::uint16_t kSuppressPrintout = 0x0010;
constexpr std::uint16_t kTransparentBackground = 0x0001;
constexpr std::uint16_t kSheetLastEntry = 0x0040;

constexpr std::int32_t kCallbackPlate = 67;
constexpr std::int32_t kCallbackPageItemsStart = 199;
constexpr std::int32_t kCallbackPageItemsEnd = 200;

// The process plates in phase order: Cyan, Magenta, Yellow, Black.
constexpr std::int16_t kProcessPlateColour[4] = {5, 6, 7, 1};

std::uint8_t* Settings() { return DerefHandleAs<std::uint8_t>(GetPrintSettingsRecord()); }
template <typename T>
T Field(std::int32_t offset) {
    T value{};
    if (const std::uint8_t* r = Settings()) std::memcpy(&value, r + offset, sizeof value);
    return value;
}
template <typename T>
void Store(std::int32_t offset, T value) {
    if (std::uint8_t* r = Settings()) std::memcpy(r + offset, &value, sizeof value);
}

std::uint32_t JobFlags() { return Field<std::uint32_t>(kJobFlags); }
bool OnPostScript() { return Field<std::uint32_t>(kPrinterFlags) & kPrinterPostScript; }

FourCharCode JobProcessModel() {
    FourCharCode model = 0;
    if (const PrintJobRecord* job = GetPrintJobRecord()) model = job->outputModel;
    return model;
}

// The print state of the job's plate records: a process plate (0 Cyan to
// 3 Black) of set 1, or the plate of a colour; -1 when there is none.
std::int16_t ProcessPlateState(std::int16_t processPlate) {
    PlateRecord record{};
    if (PlateScreenSettings(processPlate, kPlateGetEffective, 1, &record) != 0) return -1;
    return record.printState;
}
std::int16_t ColourPlateState(std::int16_t colourId) {
    PlateRecord record{};
    if (NextPlate(0, colourId, 3, &record) < 0) return -1;
    return record.printState;
}
// The colour of a multi-ink model's component: its plate among the model
// plates that lead the further plates, in ink order.
std::int16_t ModelComponentColour(std::int16_t component) {
    PlateRecord record{};
    if (NextPlate(std::int16_t(3 + component), 0, 2, nullptr) != 4 + component) return -1;
    NextPlate(std::int16_t(4 + component), 0, 2, &record);
    return record.colour;
}

std::int16_t PlateColourId(std::uint32_t index) {
    const Handle ids = Field<Handle>(kPlateColourIds);
    const std::uint8_t* bytes = DerefHandleAs<const std::uint8_t>(ids);
    if (!bytes || std::int64_t(index) * 2 + 2 > GetHandleSize(ids)) return -1;
    std::int16_t id = 0;
    std::memcpy(&id, bytes + index * 2, 2);
    return id;
}

// Usage handles are read with their lengths checked: they come from the
// page collection and, for module sheets, from a module's list.
bool UsageHeader(Handle usage, std::uint32_t counts[5]) {
    const std::uint8_t* bytes = DerefHandleAs<const std::uint8_t>(usage);
    if (!bytes || GetHandleSize(usage) < kPlateUsageHeaderSize) return false;
    std::memcpy(counts, bytes, kPlateUsageHeaderSize);
    return true;
}
std::int32_t ListStart(const std::uint32_t counts[5], int list) {
    std::int64_t at = kPlateUsageHeaderSize;
    for (int i = 0; i < list; ++i) at += std::int64_t(counts[1 + i]) * 4;
    return std::int32_t(std::min<std::int64_t>(at, 0x7FFFFFFF));
}

// Registration-mark and tiling state of the job.
std::int16_t Registration() { return std::int16_t((JobFlags() >> 9) & 3); }
std::int16_t Tiling() { return std::int16_t((JobFlags() >> 11) & 3); }

void SendPlateCallback() {
    if (!IsCallbackSubscribed(kCallbackPlate)) return;
    struct {
        std::uint32_t header[2];
        std::int16_t* plate;
    } record{{0, 0}, &CurrentPrintPlate()};
    DispatchModuleCallback(kTargetEveryone, kCallbackPlate, &record);
}

void SendWordCallback(std::int32_t id, std::uint32_t value) {
    if (!IsCallbackSubscribed(id)) return;
    std::uint32_t record[3] = {0, 0, value};
    DispatchModuleCallback(kTargetEveryone, id, record);
}

SpreadRecord* SpreadOfPage(std::int16_t pageNumber, PageLocation* at) {
    *at = PageLocation{};
    LocatePage(at, pageNumber, false);
    if (at->pageNumber >= kOnNoPage) return nullptr;
    return GetSpreadByIndex(std::int16_t(at->spreadIndex));
}

void MoveSpread(SpreadRecord* spread, Fixed dh, Fixed dv) {
    if (spread && (dh || dv)) OffsetItem(spread, dh, dv, true);
}

Fixed WholePoints(Fixed v) { return IntToFixed(v >> 16); }

// The port's procedures are kept for the page: the stream sends what it
// writes through their comment procedure while the PostScript procedures
// stand in the port's table.
void SavePortProcs(GraphicsPort* port) {
    if (port && port->drawingProcs) SavedStandardProcs() = *port->drawingProcs;
}
void RestorePortProcs(GraphicsPort* port) {
    if (port && port->drawingProcs) *port->drawingProcs = SavedStandardProcs();
}

Handle SheetList() {
    const PrintJobServices& services = GetPrintJobServices();
    return services.moduleSheetList ? services.moduleSheetList() : kNoHandle;
}

GraphicsPort* PrintPort() {
    GraphicsPort* port = GetPrintDocumentState().port;
    return port ? port : CurrentPort();
}

}  // namespace

std::uint32_t PlateUsageFlags(Handle usage) {
    std::uint32_t h[5];
    return UsageHeader(usage, h) ? h[0] : 0;
}

std::int32_t PlateUsageCount(Handle usage, int list) {
    std::uint32_t h[5];
    if (list < 0 || list > 3 || !UsageHeader(usage, h)) return 0;
    const std::int32_t start = ListStart(h, list);
    const std::int64_t room = (std::int64_t(GetHandleSize(usage)) - start) / 4;
    return std::int32_t(std::clamp<std::int64_t>(h[1 + list], 0, std::max<std::int64_t>(room, 0)));
}

std::uint32_t PlateUsageEntry(Handle usage, int list, std::int32_t index) {
    std::uint32_t h[5];
    if (index < 0 || index >= PlateUsageCount(usage, list) || !UsageHeader(usage, h)) return 0;
    std::uint32_t value = 0;
    std::memcpy(&value, DerefHandleAs<const std::uint8_t>(usage) + ListStart(h, list) + index * 4, 4);
    return value;
}

bool AddUniquePlateEntry(Handle usage, int list, std::uint32_t value) {
    std::uint32_t h[5];
    if (list < 0 || list > 3 || !UsageHeader(usage, h)) return false;
    const std::int32_t count = PlateUsageCount(usage, list);
    for (std::int32_t i = 0; i < count; ++i)
        if (PlateUsageEntry(usage, list, i) == value) return false;
    const std::int32_t size = GetHandleSize(usage);
    if (!ResizeHandle(usage, size + 4)) return false;
    std::uint8_t* bytes = DerefHandleAs<std::uint8_t>(usage);
    const std::int32_t at = ListStart(h, list) + count * 4;
    std::memmove(bytes + at + 4, bytes + at, std::size_t(size - at));
    std::memcpy(bytes + at, &value, 4);
    h[1 + list] = std::uint32_t(count + 1);
    std::memcpy(bytes, h, kPlateUsageHeaderSize);
    return true;
}

void NextPrintPlate(Handle usage, std::int16_t* phase, std::int16_t* index, std::int16_t* plate, bool consult) {
    *plate = std::int16_t(0x8000);
    // A page whose plates were not collected takes every process plate and
    // every spot plate of the job; a job without a collected model
    // separates in CMYK.
    const bool collected = usage != kNoHandle;
    const std::uint32_t flags = collected ? PlateUsageFlags(usage) : 0x0Fu << kUsageModelShift;
    const FourCharCode model = JobProcessModel() ? JobProcessModel() : kModelCmyk;
    if (*phase == 0) {
        const bool onHexachrome = Field<std::uint32_t>(kJobOptions) & kOptionHexachromeOnCmyk;
        if (model != kModelCmyk && !onHexachrome) {
            for (std::int16_t p = 0; p < 4; ++p) {
                if (!(flags & (1u << p)) || *index >= p) continue;
                if (consult && ProcessPlateState(p) == 1) continue;
                *plate = kProcessPlateColour[p];
                *index = p;
                return;
            }
        }
        *index = -1;
        *phase = 1;
    }
    if (*phase == 1) {
        const std::int32_t components = model == kModelCmyk ? 4 : std::min<std::int32_t>(GetModelComponentCount(model), 8);
        for (std::int16_t n = 0; n < components; ++n) {
            if (!(flags & (1u << (kUsageModelShift + n))) || *index >= n) continue;
            std::int16_t colour = -1;
            if (model == kModelCmyk) {
                if (consult && ProcessPlateState(n) != 0) continue;
                colour = kProcessPlateColour[n];
            } else {
                colour = ModelComponentColour(n);
                if (colour < 0 || (consult && ColourPlateState(colour) != 0)) continue;
            }
            *plate = colour;
            *index = n;
            return;
        }
        *index = -1;
        *phase = 2;
    }
    if (*phase == 2 && !collected) {
        // The spot plates follow the model plates among the job's further plates.
        for (std::int16_t i = std::int16_t(std::max<std::int16_t>(*index, 3) + 1);; ++i) {
            PlateRecord record{};
            if (NextPlate(std::int16_t(i - 1), 0, 1, nullptr) != i) break;
            NextPlate(i, 0, 1, &record);
            *index = i;
            if (NextPlate(std::int16_t(i - 1), 0, 2, nullptr) == i) continue;
            if (consult && record.printState != 0) continue;
            *plate = record.colour;
            return;
        }
        return;
    }
    if (*phase == 2) {
        const std::int32_t count = PlateUsageCount(usage, kUsageSpotList);
        for (std::int32_t i = std::max<std::int16_t>(*index, 0); i < count; ++i) {
            *index = std::int16_t(i + 1);
            const std::int16_t colour = PlateColourId(PlateUsageEntry(usage, kUsageSpotList, i));
            if (colour < 0) continue;
            if (consult && ColourPlateState(colour) != 0) continue;
            *plate = colour;
            return;
        }
        *index = std::int16_t(count);
    }
}

bool MeetsOverlapList(const OverlapList& list, const FixedRect& b) {
    for (std::int16_t i = list.count - 1; i >= 0; --i) {
        const FixedRect& r = list.rects[i];
        if (b.left < r.right && r.left < b.right && b.top < r.bottom && r.top < b.bottom) return true;
    }
    return false;
}

void AddToOverlapList(OverlapList* list, const FixedRect& b) {
    const auto unite = [](const FixedRect& a, const FixedRect& c) {
        return FixedRect{std::min(a.top, c.top), std::min(a.left, c.left), std::max(a.bottom, c.bottom),
                         std::max(a.right, c.right)};
    };
    for (std::int16_t i = list->count - 1; i >= 0; --i) {
        const FixedRect u = unite(b, list->rects[i]);
        if (u == b) {
            list->rects[i] = b;
            return;
        }
        if (u == list->rects[i]) return;
    }
    if (list->count < 8) {
        list->rects[list->count++] = b;
        return;
    }
    std::int16_t best = 7;
    std::int64_t bestArea = -1;
    for (std::int16_t i = 7; i >= 0; --i) {
        const FixedRect u = unite(b, list->rects[i]);
        const std::int64_t area = std::int64_t((u.right - u.left) >> 16) * ((u.bottom - u.top) >> 16);
        if (bestArea < 0 || area < bestArea) best = i, bestArea = area;
    }
    list->rects[best] = unite(b, list->rects[best]);
}

void DrawPageItemsForPrint(std::int16_t pageNumber, Fixed spreadWidth) {
    PageLocation at;
    SpreadRecord* spread = SpreadOfPage(pageNumber, &at);
    if (!spread) return;
    const PageEntry* page = GetPageEntry(spread, at.pageIndex);
    if (!page) return;
    GraphicsPort* port = CurrentPort();
    // The clip in page units.
    FixedRect clip{IntToFixed(-32768), IntToFixed(-32768), IntToFixed(32767), IntToFixed(32767)};
    if (port) {
        // The bounding box of the port's clip region; a port with nothing
        // to clip to draws over its whole rectangle.
        ShortRect r = port->portRect;
        if (const sys::DrawObject region = sys::NewRectRegion(0, 0, 0, 0)) {
            GetClipRegion(region);
            sys::DrawRect box{};
            if (sys::GetRegionBounds(region, &box) > sys::kRegionNull)
                r = ShortRect{std::int16_t(box.left), std::int16_t(box.top), std::int16_t(box.right), std::int16_t(box.bottom)};
            sys::DeleteDrawingObject(region);
        }
        clip = FixedRect{IntToFixed(r.top), IntToFixed(r.left), IntToFixed(r.bottom), IntToFixed(r.right)};
        const Fixed scale = CurrentDocument && CurrentDocument->settings.viewScale ? CurrentDocument->settings.viewScale
                                                                                   : kFixedOne;
        if (scale != kFixedOne) {
            clip.top = FixedDivide(clip.top, scale), clip.left = FixedDivide(clip.left, scale);
            clip.bottom = FixedDivide(clip.bottom, scale), clip.right = FixedDivide(clip.right, scale);
        }
    }
    FixedRect area = page->rect;
    if (spreadWidth) area.right = area.left + spreadWidth;
    const Fixed bleed = Field<Fixed>(kBleed);
    area = FixedRect{area.top + kFixedOne - bleed, area.left + kFixedOne - bleed, area.bottom + kFixedOne + bleed,
                     area.right + kFixedOne + bleed};
    const auto meets = [](const FixedRect& a, const FixedRect& b) {
        return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    };
    const bool postScript = PrintDeviceKind() > 0;
    const std::int16_t index = std::int16_t(at.spreadIndex);
    const bool detailed = Field<std::uint32_t>(kJobOptions) & kOptionDetailedStatus;
    if (detailed) {
        // The item bar counts the items that will print.
        std::int32_t total = 0;
        for (ItemRecord* item = GetSpreadLastItem(spread, index); item && item != spread;
             item = GetPreviousItem(item, false)) {
            if (item->kind == kItemSpread || (item->flags & kSuppressPrintout)) continue;
            FixedRect bounds{};
            GetItemBounds(item, &bounds, false, 0);
            total += meets(bounds, area) && meets(bounds, clip);
        }
        PrintStatusItemTotal() = total;
    }
    if (postScript) {
        SendWordCallback(kCallbackPageItemsStart, std::uint32_t(std::uint16_t(pageNumber)));
        AllocSpreadTrapCache(index);
    }
    OverlapList overlaps;
    for (ItemRecord* item = GetSpreadLastItem(spread, index); item && item != spread;
         item = GetPreviousItem(item, false)) {
        if (GetPsStreamError() != 0 || (EpsOutputMode == 0 && GetPrintError() != 0)) break;
        if (item->kind == kItemSpread || (item->flags & kSuppressPrintout)) continue;
        FixedRect bounds{};
        GetItemBounds(item, &bounds, false, 0);
        if (!meets(bounds, area) || !meets(bounds, clip)) continue;
        const FixedRect cut{std::max(bounds.top, clip.top), std::max(bounds.left, clip.left),
                            std::min(bounds.bottom, clip.bottom), std::min(bounds.right, clip.right)};
        std::int16_t overlapping = 0;
        const bool whiteOrEmpty = item->runaroundType == 1 ||
                                  (item->backgroundColor == 0 && !GetItemBlend(item, nullptr)) ||
                                  item->backgroundShade == 0;
        if (!ShapeInMask(item->shape, kLineShapeMask) && !(item->flags & kTransparentBackground) && whiteOrEmpty)
            overlapping = MeetsOverlapList(overlaps, cut) ? 1 : 0;
        AddToOverlapList(&overlaps, cut);
        if (detailed) UpdatePrintStatus(item, pageNumber);
        if (!postScript) BeginNonPostScriptItem(item);
        DrawItemForOutput(item, false, overlapping);
        if (!postScript) EndNonPostScriptItem(item);
    }
    if (postScript) {
        TrimSpreadTrapCache(index);
        SendWordCallback(kCallbackPageItemsEnd, 0);
    }
    if (detailed) PrintStatusItemTotal() = 0;
}

void MergeSheetPlateUsage(std::int32_t offset, Handle usage) {
    if (!CurrentDocument) return;
    const Handle sheets = SheetList();
    constexpr std::uint32_t kMergedFlags = 0x0000000Fu | 0x40u | 0x7F80u;
    std::uint32_t merged = PlateUsageFlags(usage);
    for (std::int32_t at = offset ? offset : 26; at + 36 <= GetHandleSize(sheets); at += 36) {
        std::uint16_t flags = 0;
        std::int16_t page = 0;
        const std::uint8_t* list = DerefHandleAs<const std::uint8_t>(sheets);
        std::memcpy(&flags, list + at + 24, 2);
        std::memcpy(&page, list + at + 26, 2);
        if (const PageEntry* entry = FindPageEntry(page, false)) {
            const Handle pageUsage = PageResourceRecordOf(entry);
            merged |= PlateUsageFlags(pageUsage) & kMergedFlags;
            for (int l = 0; l < 4; ++l)
                for (std::int32_t i = 0; i < PlateUsageCount(pageUsage, l); ++i)
                    AddUniquePlateEntry(usage, l, PlateUsageEntry(pageUsage, l, i));
        }
        if (flags & kSheetLastEntry) break;
    }
    if (std::uint8_t* bytes = DerefHandleAs<std::uint8_t>(usage)) std::memcpy(bytes, &merged, 4);
}

void PrintPageCells(std::int16_t mode, std::int16_t* pageNumber, std::int16_t lastPage, CellLayout* layout) {
    const bool postScript = PrintDeviceKind() > 0;
    if (mode == 2) {
        const std::int32_t d = std::max<std::int32_t>(ThumbnailScaleDivisor(), 1);
        if (postScript) {
            WritePsFixed(FixedDivide(kFixedOne, IntToFixed(d)), 4);
            WritePsOperator(801, 44, kPsSpaceAfter);
            WritePsInteger(42);
            WritePsOperator(801, 45, kPsLineAfter);
        }
        const Fixed scale = CurrentDocument && CurrentDocument->settings.viewScale ? CurrentDocument->settings.viewScale
                                                                                   : kFixedOne;
        const std::int32_t pitch = FixedRoundToInt(FixedMultiply(IntToFixed(layout->rowGap + layout->cellHeight), scale));
        const std::int32_t step = layout->cellSpacing + layout->cellWidth;
        const std::int32_t perRow = std::max<std::int32_t>(1, (layout->usableWidth + layout->cellSpacing) / std::max(step, 1));
        for (std::int16_t row = 1; row <= layout->rowCount && *pageNumber <= lastPage; ++row) {
            std::int32_t cells = 0;
            while (*pageNumber <= lastPage && cells < perRow) {
                PageLocation at;
                SpreadRecord* spread = SpreadOfPage(*pageNumber, &at);
                if (!spread) {
                    *pageNumber = std::int16_t(lastPage + 1);
                    break;
                }
                if (cells > 0 && postScript) {
                    WritePsInteger(step);
                    WritePsOperator(801, 46, kPsLineAfter);
                }
                const PageEntry* page = GetPageEntry(spread, at.pageIndex);
                const Fixed dh = page ? -WholePoints(page->rect.left) : 0, dv = page ? -WholePoints(page->rect.top) : 0;
                if (postScript) {
                    const ShortRect& c = layout->cellRect;
                    WritePsOperator(802, 11, 0);
                    WritePsIntegerPair(c.top, c.left);
                    WritePsIntegerPair(c.bottom, c.right);
                    WritePsOperator(800, 90, kPsLineAfter);
                }
                MoveSpread(spread, dh, dv);
                DrawPageItemsForPrint(*pageNumber, 0);
                MoveSpread(spread, -dh, -dv);
                if (postScript) {
                    WritePsOperator(800, 28, kPsLineAfter);
                    WritePsOperator(801, 23, kPsSpaceAfter);
                    WritePsOperator(801, 43, kPsSpaceAfter);
                    WritePsFixed(kFixedOne / 2, 2);
                    WritePsOperator(801, 36, kPsLineAfter);
                    const ShortRect& c = layout->cellRect;
                    WritePsRect(kFrameVerb, IntToFixed(c.top), IntToFixed(c.left), IntToFixed(c.bottom),
                                IntToFixed(c.right));
                    WritePsOperator(801, 24, kPsLineAfter);
                }
                ++*pageNumber;
                ++cells;
            }
            // Back to the row start and down to the next row.
            if (postScript) {
                WritePsIntegerPair(-(cells - 1) * step, pitch);
                WritePsOperator(801, 25, kPsLineAfter);
            }
        }
        return;
    }
    // Module sheets: the entries of one sheet, each its page placed, scaled,
    // turned and clipped on the sheet.
    if (!CurrentDocument) return;
    const Handle sheets = SheetList();
    if (layout->sheetCursor == 0) layout->sheetCursor = 26;
    for (;;) {
        const std::int32_t size = GetHandleSize(sheets);
        const std::uint8_t* list = DerefHandleAs<const std::uint8_t>(sheets);
        const std::int32_t at = layout->sheetCursor;
        if (!list || at + 36 > size) break;
        Fixed origin[2], clip[4], scaleH, scaleV;
        std::uint16_t flags;
        std::int16_t page;
        std::memcpy(origin, list + at, 8);
        std::memcpy(clip, list + at + 8, 16);
        std::memcpy(&flags, list + at + 24, 2);
        std::memcpy(&page, list + at + 26, 2);
        std::memcpy(&scaleH, list + at + 28, 4);
        std::memcpy(&scaleV, list + at + 32, 4);
        layout->sheetCursor += 36;
        const bool rotate = flags & 1, flipH = flags & 2, flipV = flags & 4;
        const int code = int(rotate) + 2 * (int(flipH) + 2 * int(flipV));
        const Fixed W = IntToFixed(layout->cellWidth), H = IntToFixed(layout->cellHeight);
        const Fixed moves[8][2] = {{0, 0}, {H, 0}, {W, 0}, {0, 0}, {0, H}, {H, W}, {W, H}, {0, W}};
        Fixed h = origin[0] + FixedMultiply(moves[code][0], scaleH), v = origin[1] + FixedMultiply(moves[code][1], scaleV);
        if (postScript) {
            WritePsOperator(800, 8, kPsLineAfter);
            WritePsPoint(h, v, 2);
            WritePsOperator(801, 25, kPsSpaceAfter);
            Fixed sh = rotate ? scaleV : scaleH, sv = rotate ? scaleH : scaleV;
            if (flipH) sh = -sh;
            if (flipV) sv = -sv;
            WritePsPoint(sh, sv, 4);
            WritePsOperator(801, 26, kPsSpaceAfter);
            if (rotate) WritePsOperator(801, 59, kPsSpaceAfter);
            WritePsText("\r\n");
            WritePsOperator(802, 11, 0);
            WritePsPoint(clip[0], clip[1], 2);
            WritePsPoint(clip[2], clip[3], 2);
            WritePsOperator(800, 90, kPsLineAfter);
        }
        PageLocation loc;
        if (SpreadRecord* spread = SpreadOfPage(page, &loc)) {
            const PageEntry* entry = GetPageEntry(spread, loc.pageIndex);
            const Fixed dh = entry ? -WholePoints(entry->rect.left) : 0, dv = entry ? -WholePoints(entry->rect.top) : 0;
            MoveSpread(spread, dh, dv);
            // While the entry is drawn, picture positions (the OPI
            // comments) go through its placement onto the sheet.
            JobTilingTransform() = PrintTilingTransform{true, scaleH, scaleV, h, v, std::uint8_t(flags & 7)};
            DrawPageItemsForPrint(page, 0);
            JobTilingTransform() = PrintTilingTransform{};
            MoveSpread(spread, -dh, -dv);
        }
        if (postScript) WritePsOperator(800, 14, kPsLineAfter);
        if (flags & kSheetLastEntry) break;
    }
    ++*pageNumber;
}

void PrintPage(std::uint8_t* firstPage, std::int16_t* pageNumber, std::int16_t lastPage, CellLayout* layout,
               const PrintPageGeometry* g) {
    const std::uint32_t job = JobFlags();
    const bool thumbnails = job & kJobThumbnails;
    const bool sheets = ModuleSheetMode() != 0;
    const bool cells = thumbnails || sheets;
    const bool postScript = OnPostScript();
    const bool separations = job & kJobSeparations;
    GraphicsPort* port = PrintPort();
    if (port) SetCurrentPort(port);

    PageLocation at{};
    SpreadRecord* spread = cells ? nullptr : SpreadOfPage(*pageNumber, &at);
    const PageEntry* page = spread ? GetPageEntry(spread, at.pageIndex) : nullptr;
    Handle usage = kNoHandle;
    bool ownUsage = false;
    if (postScript && page) usage = PageResourceRecordOf(page);
    if (postScript && sheets) {
        usage = AllocateHandle(kPlateUsageHeaderSize);
        if (usage != kNoHandle) {
            std::memset(DerefHandle(usage), 0, kPlateUsageHeaderSize);
            ownUsage = true;
            MergeSheetPlateUsage(layout ? layout->sheetCursor : 0, usage);
        }
    }

    // The page's top-left corner to the origin.
    Fixed pageH = 0, pageV = 0;
    if (page) {
        pageH = WholePoints(page->rect.left);
        pageV = WholePoints(page->rect.top);
        MoveSpread(spread, -pageH, -pageV);
    }
    Fixed spreadWidth = 0;
    if (page && (job & kJobSpreads)) {
        const std::int32_t last = std::min<std::int32_t>(CountSpreadPages(spread) - 1,
                                                         at.pageIndex + std::max<std::int32_t>(lastPage - *pageNumber, 0));
        if (const PageEntry* end = GetPageEntry(spread, last)) spreadWidth = end->rect.right - page->rect.left;
    }

    CurrentPrintPlate() = kPlateBeforeFirst;
    const std::int32_t sheetCursor = layout ? layout->sheetCursor : 0;
    const Fixed viewScale = CurrentDocument && CurrentDocument->settings.viewScale ? CurrentDocument->settings.viewScale
                                                                                   : kFixedOne;
    const bool oneTile = g->columns * g->rows == 1;
    const bool autoTiles = Tiling() == 2 && !oneTile;
    const bool marks = Registration() != 0;
    std::int16_t phase = 0, index = -1, plate = kCompositePlate;
    std::int16_t cellPage = *pageNumber;
    for (;;) {
        if (layout) layout->sheetCursor = sheetCursor;
        plate = kCompositePlate;
        if (separations) {
            NextPrintPlate(usage, &phase, &index, &plate, true);
            CurrentPrintPlate() = plate;
            SendPlateCallback();
            plate = CurrentPrintPlate();
            // Any negative answer ends the plates, the composite's "no
            // plate" too: a separated page never prints a composite pass.
            if (plate < 0) break;
        }
        // The colour helpers choose each colour's ink by the plate.
        ColorPrintState& inks = GetColorPrintState();
        inks.plate = separations && plate != kCompositePlate ? plate : -1;
        inks.printFlags = separations ? inks.printFlags | 4u : inks.printFlags & ~4u;
        std::int32_t tileV = g->originV;
        for (std::int16_t row = 0; row < g->rows; ++row) {
            std::int32_t tileH = g->originH;
            for (std::int16_t column = 0; GetPsStreamError() == 0 && column < g->columns; ++column) {
                Store<std::int16_t>(kTileColumn, column);
                Store<std::int16_t>(kTileRow, row);
                BeginPrintPage(port);
                const bool deviceFailed = GetPrintError() != 0;
                if (deviceFailed && GetPsStreamError() == 0) SetPsStreamError(GetPrintError());
                SavePortProcs(port);
                if (postScript && port && port->drawingProcs) InstallPsDrawingProcs(port->drawingProcs);

                ShortRect placement = g->pageRect;
                std::int16_t dh = 0, dv = 0;
                if (!cells) {
                    dh = std::int16_t(FixedDivide(IntToFixed(tileH), viewScale) >> 16);
                    dv = std::int16_t(FixedDivide(IntToFixed(tileV), viewScale) >> 16);
                    if (oneTile) {
                        placement.left = std::int16_t(placement.left + dh), placement.right = std::int16_t(placement.right + dh);
                        placement.top = std::int16_t(placement.top + dv), placement.bottom = std::int16_t(placement.bottom + dv);
                    }
                }
                if (!deviceFailed) {
                    if (postScript) {
                        const std::int16_t rect[4] = {placement.left, placement.top, placement.right, placement.bottom};
                        BeginPsPage(*pageNumber, *firstPage != 0, cells ? nullptr : rect);
                    } else {
                        BeginPrinterPage(*pageNumber, *firstPage != 0);
                    }
                    *firstPage = 0;
                    if (thumbnails) {
                        cellPage = *pageNumber;
                        PrintPageCells(2, &cellPage, lastPage, layout);
                    } else if (sheets) {
                        cellPage = *pageNumber;
                        PrintPageCells(1, &cellPage, lastPage, layout);
                    } else {
                        MoveSpread(spread, IntToFixed(dh), IntToFixed(dv));
                        const std::int64_t refused = GetRefusedAllocationCount();
                        DrawPageItemsForPrint(*pageNumber, spreadWidth);
                        // An item whose shape or text could not be made for
                        // want of memory would be left off the page: the job
                        // ends with the error rather than print another page.
                        if (GetRefusedAllocationCount() != refused && GetPrintError() == 0) SetPrintError(kMemoryFull);
                        MoveSpread(spread, -IntToFixed(dh), -IntToFixed(dv));
                    }
                    if (postScript && (marks || autoTiles)) WritePsOperator(800, 28, kPsLineAfter);
                    if (autoTiles) {
                        DrawTileMarks(g, column, row);
                        PageInfoLabel(g, *pageNumber, column, row, true);
                    } else if (marks) {
                        PageInfoLabel(g, *pageNumber, column, row, false);
                    }
                    const HostOptionRecord* options = GetHostOptionRecord();
                    if (marks && !(options && options->cell3 && *options->cell3 != 0)) DrawPrinterMarks(g, dh, dv);
                    if (postScript) {
                        EndPsPage();
                        // The printers pass the job through as it is:
                        // nothing of theirs ends the page.
                        WritePsLine("showpage");
                        FinishPsOutput();
                    } else {
                        EndPrinterPage();
                    }
                }
                RestorePortProcs(port);
                EndPrintPage(port);
                if (GetPrintError() != 0 && GetPsStreamError() == 0) SetPsStreamError(GetPrintError());
                tileH -= g->stepH;
            }
            tileV -= g->stepV;
            if (GetPsStreamError() != 0) break;
        }
        if (GetPsStreamError() != 0 || plate < 0) break;
    }
    if (cells) *pageNumber = cellPage;
    GetColorPrintState().plate = -1;

    const std::int16_t kind = PrintDeviceKind();
    PrintDeviceKind() = 0;
    if (page) MoveSpread(spread, pageH, pageV);
    PrintDeviceKind() = kind;
    if (ownUsage) FreeHandle(usage);
}

namespace {

// The job loop's page: the geometry for the pages printed side by side,
// the cell layout once per job (its module sheet cursor runs on).
CellLayout gJobLayout{};

// A page needs a plate when its survey found a process plate, a model
// component or a spot plate it prints on; without a record of this job's
// survey it needs none.
bool PageNeedsPlates(std::int16_t pageNumber) {
    if (!PageResourcesSurveyed()) return true;
    PageLocation at;
    SpreadRecord* spread = SpreadOfPage(pageNumber, &at);
    const Handle usage = spread ? PageResourceRecordOf(GetPageEntry(spread, at.pageIndex)) : kNoHandle;
    if (usage == kNoHandle) return false;
    return (PlateUsageFlags(usage) & 0x7F8Fu) != 0 || PlateUsageCount(usage, kUsageSpotList) != 0;
}

void PrintPageOfJob(bool* firstPage, std::int16_t* pageNumber, std::int16_t lastPage) {
    const std::uint32_t job = JobFlags();
    const bool cells = (job & kJobThumbnails) || ModuleSheetMode();
    std::int16_t n = 1;
    if ((job & kJobSpreads) && !cells) {
        PageLocation at;
        if (SpreadRecord* spread = SpreadOfPage(*pageNumber, &at))
            n = std::int16_t(std::max<std::int32_t>(
                1, std::min<std::int32_t>(CountSpreadPages(spread) - at.pageIndex, std::abs(lastPage - *pageNumber) + 1)));
    }
    PrintPageGeometry geometry;
    ComputePrintPageGeometry(&geometry, n);
    if (cells && *firstPage) {
        gJobLayout = CellLayout{};
        ComputeThumbnailLayout(*pageNumber, lastPage, &gJobLayout);
    }
    std::uint8_t first = *firstPage ? 1 : 0;
    PrintPage(&first, pageNumber, lastPage, &gJobLayout, &geometry);
    *firstPage = first != 0;
}

}  // namespace

PrintTilingTransform& JobTilingTransform() {
    static PrintTilingTransform transform;
    return transform;
}

void InstallPageOutput() {
    PrintJobServices services = GetPrintJobServices();
    services.printPage = PrintPageOfJob;
    services.preparePrintPages = PreparePrintPages;
    services.pageNeedsPlates = PageNeedsPlates;
    SetPrintJobServices(services);
    // Pictures drawn through the display (a blend, an empty box, a picture
    // box drawn outside item drawing) reach PostScript by the picture output.
    SetPostScriptPictureWriter(&WritePictureToPostScript);
}
