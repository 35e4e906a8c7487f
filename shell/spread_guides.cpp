#include "shell/spread_guides.h"

#include <cstring>

#include "editing/ruler_guides.h"
#include "editing/selection_marks.h"
#include "geometry/paths/path_hit_test.h"
#include "model/document.h"
#include "model/item_services.h"
#include "model/marching_outline.h"
#include "model/preference_records.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/view_state.h"
#include "platform/control_resources.h"
#include "platform/graphics_device.h"
#include "platform/graphics_port.h"
#include "platform/memory.h"
#include "system/draw/draw.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "ui/document_windows.h"
#include "ui/event_polling.h"

namespace {

constexpr int kMarginGuideColour = 6;
constexpr int kBaselineGridColour = 7;
constexpr int kRulerGuideColour = 8;
// The document's path editing modes.
constexpr std::uint16_t kEditingRunaround = 0x40;
constexpr std::uint16_t kEditingClipping = 0x80;

Handle gOverrides = kNoHandle;
ZoomViewRoutine gZoom = nullptr;

DocumentSettings& Settings() { return CurrentDocument->settings; }

bool ColourScreen() { return GetScreenDepth() >= 4; }

RGBColor PreferenceRGB(int index, RGBColor fallback) {
    const ApplicationPreferences* preferences = GetApplicationPreferences();
    if (!preferences) return fallback;
    const PreferenceColour& c = preferences->colours[index];
    return {c.red, c.green, c.blue};
}
bool IsWhite(const RGBColor& c) { return c.red == 0xFFFF && c.green == 0xFFFF && c.blue == 0xFFFF; }
bool IsBlack(const RGBColor& c) { return c.red == 0 && c.green == 0 && c.blue == 0; }

std::int16_t Px(Fixed c) { return std::int16_t(FixedRoundToInt(FixedMultiply(c, Settings().viewScale))); }

void Line(std::int16_t h0, std::int16_t v0, std::int16_t h1, std::int16_t v1) {
    MovePenTo(h0, v0);
    DrawLineTo(h1, v1);
}

void DrawBaselineGrid(SpreadRecord* spread, const FixedRect& bounds) {
    const DocumentSettings& s = Settings();
    if (s.baselineGridIncrement <= 0) return;
    ResetPen();
    if (ColourScreen()) {
        SetForeColorRGB(PreferenceRGB(kBaselineGridColour, RGBColor{0xFFFF, 0, 0xFFFF}));
        SetPenPattern(StandardPatternBits(StandardPattern::Black));
    } else {
        SetPenPattern(StandardPatternBits(StandardPattern::Grey));
    }
    (void)spread;
    const Fixed height = bounds.bottom - bounds.top, width = bounds.right - bounds.left;
    const Fixed half = kFixedOne / 2;
    for (Fixed y = s.baselineGridStart - kFixedOne + (height - s.pageSize[1] + half) / 2; y < height;
         y += s.baselineGridIncrement) {
        const std::int16_t v = Px(bounds.top + y - half);
        Line(Px(bounds.left), v, Px(bounds.left + width - half), v);
    }
}

void DrawMarginAndColumnGuides(SpreadRecord* spread, std::int32_t index) {
    const PageEntry* page = GetPageEntry(spread, index);
    if (!page) return;
    const RGBColor colour = PreferenceRGB(kMarginGuideColour, RGBColor{0, 0, 0xFFFF});
    const bool plain = ColourScreen() && !IsBlack(colour) && !IsWhite(colour);
    ResetPen();
    SetForeColorRGB(plain ? colour : RGBColor{0, 0, 0});
    SetPenPattern(StandardPatternBits(plain ? StandardPattern::Black : StandardPattern::Grey));
    PageLocation location{std::uint16_t(GetItemSpreadIndex(spread)), std::uint16_t(PageColumn(page->rect.left)),
                          std::uint16_t(index), std::uint16_t(spread->firstPageNumber + index), 0};
    FixedRect margin;
    GetPageMarginRect(spread, &margin, location);
    const std::int16_t pageLeft = Px(page->rect.left), pageRight = Px(page->rect.right);
    const std::int16_t pageTop = Px(page->rect.top), pageBottom = Px(page->rect.bottom);
    const std::int16_t left = std::int16_t(Px(margin.left) + 1), right = std::int16_t(Px(margin.right) + 1);
    const std::int16_t top = std::int16_t(Px(margin.top) + 1), bottom = std::int16_t(Px(margin.bottom) + 1);
    for (std::int16_t v : {top, bottom}) Line(std::int16_t(pageLeft + 1), v, pageRight, v);
    for (std::int16_t h : {left, right}) Line(h, std::int16_t(pageTop + 1), h, pageBottom);
    // Each gutter a line at either side, the second only when the gutter
    // is wider than 3 points at the view scale.
    const std::int32_t columns = page->columns;
    if (columns < 2) return;
    const Fixed column =
        Fixed((std::int64_t(1 - columns) * page->gutter - margin.left + margin.right) / columns);
    const bool twoLines = FixedMultiply(page->gutter, Settings().viewScale) > IntToFixed(3);
    Fixed x = margin.left;
    for (std::int32_t c = 1; c < columns; c++) {
        x += column;
        std::int16_t h = std::int16_t(Px(x) + 1);
        Line(h, std::int16_t(pageTop + 1), h, pageBottom);
        x += page->gutter;
        if (twoLines) {
            h = std::int16_t(Px(x) + 1);
            Line(h, std::int16_t(pageTop + 1), h, pageBottom);
        }
    }
}

// The ruler guides of a page (or of the pasteboard: across the view).
void DrawRulerGuides(SpreadRecord* spread, const PageEntry* page, const FixedRect& spreadBounds) {
    const Handle list = page ? page->guides : spread->spreadGuides;
    const std::uint8_t* bytes = DerefHandleAs<const std::uint8_t>(list);
    if (!bytes || GetHandleSize(list) < std::int32_t(sizeof(GuideListHeader))) return;
    GuideListHeader header;
    std::memcpy(&header, bytes, sizeof header);
    const std::int32_t room = (GetHandleSize(list) - std::int32_t(sizeof header)) / std::int32_t(sizeof(GuideEntry));
    const std::int32_t vertical = std::clamp<std::int32_t>(header.verticalCount, 0, room);
    const std::int32_t horizontal = std::clamp<std::int32_t>(header.horizontalCount, 0, room - vertical);
    const Fixed scale = Settings().viewScale;
    ShortRect view{};
    if (const GraphicsPort* port = CurrentPort()) view = port->portRect;
    for (std::int32_t i = 0; i < vertical + horizontal; ++i) {
        GuideEntry guide;
        std::memcpy(&guide, DerefHandleAs<const std::uint8_t>(list) + sizeof header + i * sizeof guide, sizeof guide);
        Fixed threshold = 0;
        std::memcpy(&threshold, &guide.viewWords[1], 4);
        if (threshold > scale) continue;
        SetGuidePenColor(&guide);
        // Where the ruler guide tools find it: one pixel past the scaled position less one point.
        const std::int16_t at = std::int16_t(Px(guide.position - kFixedOne) + 1);
        if (i < vertical) {
            if (page) {
                const std::int16_t top = std::int16_t(Px(page->rect.top) + 1);
                Line(at, top, at, std::int16_t(top + Px(page->rect.bottom - page->rect.top) - 2));
            } else {
                Line(at, view.top, at, std::int16_t(view.bottom - 2));
            }
        } else if (page) {
            const std::int16_t left = std::int16_t(Px(page->rect.left) + 1);
            Line(left, at, std::int16_t(left + Px(page->rect.right - page->rect.left) - 2), at);
        } else {
            Line(view.left, at, Px(spreadBounds.right - spreadBounds.left - 0x28000), at);
        }
    }
}

// The automatic text link icon of a master page in master page view: the
// chain when the page has an automatic text box, else the broken chain.
// While the Linking tool's marching outline is on this icon, a repaint
// frames it again in the outline's current pattern, so that the outline
// does not vanish until its next step.
constexpr std::int16_t kIconInset = 5, kIconSize = 32;
constexpr std::int16_t kLinkedIconBitmap = 1000, kUnlinkedIconBitmap = 1001;

void DrawMasterPageIcon(SpreadRecord* spread, std::int32_t index) {
    GraphicsPort* port = CurrentPort();
    const PageEntry* page = GetPageEntry(spread, index);
    if (!port || !port->dc || !page) return;
    const DocumentSettings& s = Settings();
    const std::int32_t slot = spread->firstPageNumber + index - 1;
    const bool linked = slot >= 0 && slot < GetHandleSize(CurrentDocument->masterTextBoxes) / 4 &&
                        DerefHandleAs<ItemRef>(CurrentDocument->masterTextBoxes)[slot] != kNoItem;
    // Whole points: the page's column across, the spread's offsets.
    const Fixed left = IntToFixed(FixedRoundToInt(s.pageSize[0] * PageColumn(page->rect.left) + s.pageOffset[0]));
    const Fixed top = IntToFixed(FixedRoundToInt(s.pageOffset[1]));
    const std::int16_t x0 = Px(left + IntToFixed(kIconInset)), y0 = Px(top + IntToFixed(kIconInset));
    const std::int16_t x1 = Px(left + IntToFixed(kIconInset + kIconSize)), y1 = Px(top + IntToFixed(kIconInset + kIconSize));
    if (x1 <= x0 || y1 <= y0) return;
    sys::DrawObject bitmap = LoadBitmapFromResource(linked ? kLinkedIconBitmap : kUnlinkedIconBitmap);
    if (bitmap == 0) return;
    sys::BitmapInfo info;
    sys::GetBitmapInfo(bitmap, &info);
    sys::DeviceContext memory = sys::NewMemoryContext(port->dc);
    sys::DrawObject old = sys::SelectDrawingObject(memory, bitmap);
    sys::StretchBlock(port->dc, x0, y0, x1 - x0, y1 - y0, memory, 0, 0, info.width, info.height, sys::kRopSourceCopy);
    sys::SelectDrawingObject(memory, old);
    sys::DeleteContext(memory);
    sys::DeleteDrawingObject(bitmap);
    if ((CurrentDocument->documentFlags & kWindowFlagMarchingOutline) && !GetMarchingOutlineItem() &&
        GetMarchingOutlinePage() == index && GetSpreadByIndex(GetMarchingOutlineSpread()) == spread) {
        PenState pen;
        GetPenState(&pen);
        ResetPen();
        SetPenPatternResource(static_cast<std::int16_t>(kMarchingPatternBase + GetMarchingPhase()));
        FrameShortRect(ShortRect{x0, y0, x1, y1});
        SetPenState(&pen);
    }
}

// Whether the item shows the points of a path: a Bezier or polygon shape
// always; a line's or box's runaround path while runarounds are edited; a
// picture box's clipping path while clipping paths are edited (the paths
// the handle test then tries).
bool ShowsPathHandles(ItemRecord* item) {
    if (ShapeInMask(item->shape, kOwnPathShapeMask)) return true;
    const std::uint16_t editing = DocumentEditingModeBits();
    const bool lineOrBox = item->kind != kItemGroup && item->kind != kItemSpread;
    if ((editing & kEditingRunaround) && lineOrBox && item->runaroundType > 1 && item->runaroundType != 7 &&
        (item->runaroundPath != kNoHandle || item->runaroundReference != 0))
        return true;
    const PictureBoxRecord* box = AsPictureBox(item);
    return box && (editing & kEditingClipping) && box->clippingType >= 2 &&
           (box->clippingPath != kNoHandle || box->clippingReference != 0) && item->runaroundType != 8;
}
}  // namespace

void SetGuideColourOverrides(Handle overrides) { gOverrides = overrides; }

bool SetGuideColourOverride(std::uint32_t key, const RGBColor* colour) {
    constexpr std::int32_t kEntry = 10;
    const std::int32_t count = gOverrides != kNoHandle ? GetHandleSize(gOverrides) / kEntry : 0;
    std::int32_t found = -1;
    for (std::int32_t i = 0; i < count && found < 0; ++i) {
        std::uint32_t entryKey;
        std::memcpy(&entryKey, DerefHandleAs<const std::uint8_t>(gOverrides) + i * kEntry, 4);
        if (entryKey == key) found = i;
    }
    if (colour == nullptr) {
        if (found < 0) return false;
        auto* bytes = DerefHandleAs<std::uint8_t>(gOverrides);
        std::memmove(bytes + found * kEntry, bytes + (found + 1) * kEntry,
                     static_cast<std::size_t>((count - found - 1) * kEntry));
        if (count == 1) {
            FreeHandle(gOverrides);
            gOverrides = kNoHandle;
        } else {
            ResizeHandle(gOverrides, (count - 1) * kEntry);
        }
        return true;
    }
    if (found < 0) {
        if (gOverrides == kNoHandle) gOverrides = AllocateHandle(0);
        if (gOverrides == kNoHandle || !ResizeHandle(gOverrides, (count + 1) * kEntry)) return false;
        found = count;
        std::memcpy(DerefHandleAs<std::uint8_t>(gOverrides) + found * kEntry, &key, 4);
    }
    std::memcpy(DerefHandleAs<std::uint8_t>(gOverrides) + found * kEntry + 4, colour, 6);
    return true;
}
void SetZoomViewRoutine(ZoomViewRoutine routine) { gZoom = routine; }

void SetGuidePenColor(const GuideEntry* guide) {
    if (!ColourScreen()) {
        SetPenPattern(StandardPatternBits(StandardPattern::Grey));
        return;
    }
    RGBColor colour = PreferenceRGB(kRulerGuideColour, RGBColor{0, 0xFFFF, 0});
    std::uint32_t key = 0;
    std::memcpy(&key, &guide->viewWords[0], 4);
    if (key != 0 && gOverrides != kNoHandle) {
        const std::int32_t count = GetHandleSize(gOverrides) / 10;
        for (std::int32_t i = 0; i < count; ++i) {
            const std::uint8_t* entry = DerefHandleAs<const std::uint8_t>(gOverrides) + i * 10;
            std::uint32_t entryKey;
            std::memcpy(&entryKey, entry, 4);
            if (entryKey != key) continue;
            std::memcpy(&colour, entry + 4, 6);
            break;
        }
    }
    SetPenPattern(StandardPatternBits(StandardPattern::Black));
    if (IsWhite(colour)) {
        const std::uint32_t system = sys::GetSystemColor(sys::kColorHighlight);
        colour = RGBColor{std::uint16_t((system & 0xFF) * 257), std::uint16_t(((system >> 8) & 0xFF) * 257),
                          std::uint16_t(((system >> 16) & 0xFF) * 257)};
    } else if (IsBlack(colour)) {
        SetPenPattern(StandardPatternBits(StandardPattern::Grey));
    }
    SetForeColorRGB(colour);
}

void DrawSpreadGuides(SpreadRecord* spread, std::int16_t page) {
    if (!spread || !CurrentDocument) return;
    const bool colour = ColourScreen();
    GraphicsPort* port = CurrentPort();
    const RGBColor savedFore = port ? port->foreColor : RGBColor{0, 0, 0};
    const FixedRect bounds = spread->geometry.box;
    const DocumentSettings& s = Settings();
    const PageEntry* entry = nullptr;
    std::int32_t index = -1;
    if (page != 0) {
        index = page - spread->firstPageNumber;
        entry = GetPageEntry(spread, index);
        if (!entry) return;
    }
    if (entry && CurrentDocument->masterView) DrawMasterPageIcon(spread, index);
    if (s.displayFlags & kViewBaselineGrid) DrawBaselineGrid(spread, bounds);
    if (s.displayFlags & kViewGuidesShown) {
        if (entry) DrawMarginAndColumnGuides(spread, index);
        DrawRulerGuides(spread, entry, bounds);
    }
    ResetPen();
    if (colour && port) SetForeColorRGB(savedFore);
}

void DrawSpreadRulerGuides(SpreadRecord* spread) {
    if (!spread || !CurrentDocument) return;
    GraphicsPort* port = CurrentPort();
    const RGBColor savedFore = port ? port->foreColor : RGBColor{0, 0, 0};
    DrawRulerGuides(spread, nullptr, spread->geometry.box);
    for (std::int32_t i = 0; i < CountSpreadPages(spread); i++)
        if (const PageEntry* entry = GetPageEntry(spread, i)) DrawRulerGuides(spread, entry, spread->geometry.box);
    ResetPen();
    if (port) SetForeColorRGB(savedFore);
}

void DrawSpreadMarginGuides(SpreadRecord* spread) {
    if (!spread || !CurrentDocument) return;
    GraphicsPort* port = CurrentPort();
    const RGBColor savedFore = port ? port->foreColor : RGBColor{0, 0, 0};
    for (std::int32_t i = 0; i < CountSpreadPages(spread); i++) DrawMarginAndColumnGuides(spread, i);
    ResetPen();
    if (port) SetForeColorRGB(savedFore);
}

bool ToggleZoomOnClick() {
    if (!CurrentDocument) return false;
    std::uint16_t keys = 0;
    GetModifierKeys(&keys);
    if (!(keys & kModifierAlt) || (keys & kModifierShift)) return false;
    if (CurrentItem && ShowsPathHandles(CurrentItem)) {
        HandleHitRecord hit{};
        if (HitTestSelectionHandles(CurrentItem, &hit)) return false;
    }
    const Fixed ratio = GetScreenRatio() ? GetScreenRatio() : kFixedOne;
    const Fixed current = FixedDivide(Settings().viewScale, ratio);
    const auto near = [current](Fixed zoom) { return current > zoom - 0x100 && current < zoom + 0x100; };
    Fixed zoom;
    bool request = false;
    if (keys & kModifierControl) {
        zoom = near(2 * kFixedOne) ? kFixedOne : 2 * kFixedOne;
    } else if (!near(kFixedOne)) {
        zoom = kFixedOne;
    } else {
        zoom = 0;
        request = true;
    }
    CurrentDocument->pixelScale = std::uint32_t(zoom);
    const Fixed scaled = FixedMultiply(zoom, ratio);
    if (gZoom) {
        gZoom(scaled, request);
    } else if (!request) {
        SetDocViewScale(scaled);
        if (sys::WindowHandle window = GetDocumentWindowHandle(CurrentDocumentSlot)) sys::InvalidateWindowRect(window, nullptr, true);
    }
    return true;
}

namespace {

// A ruler guide added in front of the items is drawn at once with this pen.
const bool gGuidePenInstalled = [] {
    SetGuidePenHooks({SetGuidePenColor});
    return true;
}();

}  // namespace
