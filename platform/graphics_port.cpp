// Graphics ports: lifecycle, colours, patterns, the pen, coordinates and
// clipping.
#include "platform/graphics_port.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/graphics_device.h"
#include "platform/resource_manager.h"
#include "system/draw/text.h"
#include "system/window/window.h"

namespace {

struct PortGlobals {
    GraphicsPort* current = nullptr;
    std::vector<GraphicsPort*> open;  // newest first
    bool dithering = false;
    PortFontChooser fontChooser = nullptr;
};

PortGlobals& P() {
    static PortGlobals g;
    return g;
}

// What a port's pen was made of, and the few pens it had before, kept
// unselected, the latest first: drawing switches between an item's colour
// and black, and among the few colours of a page's items, far more often
// than among many, and making a pen each time costs more than the drawing.
struct PenMake {
    std::uint32_t style = 0xFFFFFFFFu;
    int width = 0;
    sys::ColorRef color = 0;
    bool operator==(const PenMake&) const = default;
};
struct SparePen {
    PenMake make;
    sys::DrawObject pen = 0;
};
constexpr std::size_t kSparePens = 8;
struct PortPens {
    PenMake current;
    SparePen spares[kSparePens];
};

std::vector<std::pair<const GraphicsPort*, PortPens>>& PenTable() {
    static std::vector<std::pair<const GraphicsPort*, PortPens>> table;
    return table;
}

PortPens& PensOf(const GraphicsPort* port) {
    auto& table = PenTable();
    for (auto& entry : table)
        if (entry.first == port) return entry.second;
    table.emplace_back(port, PortPens{});
    return table.back().second;
}

void ForgetPens(const GraphicsPort* port) {
    auto& table = PenTable();
    for (auto it = table.begin(); it != table.end(); ++it)
        if (it->first == port) {
            for (SparePen& spare : it->second.spares)
                if (spare.pen) sys::DeleteDrawingObject(spare.pen);
            table.erase(it);
            return;
        }
}

const PenModeEntry kPenModes[8] = {
    {0xF00021, sys::kRop2CopyPen, sys::kBackgroundTransparent},     // 8 copy
    {0xA000C9, sys::kRop2MaskPen, sys::kBackgroundTransparent},     // 9 or
    {0xA50065, sys::kRop2NotXorPen, sys::kBackgroundTransparent},   // 10 xor
    {0xF50225, sys::kRop2MergePenNot, sys::kBackgroundTransparent}, // 11 clear
    {0x0F0001, sys::kRop2CopyPen, sys::kBackgroundOpaque},          // 12 not copy
    {0x0500A9, sys::kRop2NotMergePen, sys::kBackgroundTransparent}, // 13 not or
    {0x5A0049, sys::kRop2XorPen, sys::kBackgroundTransparent},      // 14 not xor
    {0x0500A9, sys::kRop2NotMergePen, sys::kBackgroundTransparent}, // 15 not clear
};

bool SameBits(const std::uint8_t* a, StandardPattern b) { return std::memcmp(a, StandardPatternBits(b), 8) == 0; }

sys::DrawPoint WindowOrigin(const GraphicsPort* port) {
    sys::DrawPoint o;
    sys::GetWindowOrigin(port->dc, &o);
    return o;
}

// A pattern brush of the inverted pattern bytes: set bits come out in the
// context's text colour (the foreground).
sys::DrawObject OneBitPatternBrush(const std::uint8_t bits[8]) {
    std::uint8_t rows[16] = {};
    for (int i = 0; i < 8; ++i) rows[2 * i] = std::uint8_t(~bits[i]);
    sys::DrawObject bitmap = sys::NewBitmap(8, 8, 1, 1, rows);
    sys::DrawObject brush = sys::NewPatternBrush(bitmap);
    sys::DeleteDrawingObject(bitmap);
    return brush;
}

void DeleteRecordBrush(PatternRecord* p) {
    if (p->brush && !(p->flags & kPatternStockBrush)) sys::DeleteDrawingObject(p->brush);
    p->brush = 0;
}

void DisposeIfOwned(Handle record) {
    PatternRecord* p = PatternRecordOf(record);
    if (p && (p->flags & kPatternOwned)) DisposePatternRecord(record);
}

}  // namespace

const PenModeEntry& PenModeInfo(std::uint16_t mode) {
    if (mode == 32) mode = 8;
    return kPenModes[(mode - 8) & 7];
}

// ---------------------------------------------------------------------------
// Lifecycle

void OpenGraphicsPort(GraphicsPort* port) {
    if (!port) return;
    InitGraphics();
    std::memset(static_cast<void*>(port), 0, sizeof *port);
    port->ownPixelMap = NewPixelMapRecord();
    port->colorState = AllocateHandleClear(kColorStateSize);
    InitGraphicsPort(port);
}

void InitGraphicsPort(GraphicsPort* port) {
    if (!port) return;
    InitGraphics();
    port->dc = sys::NewMemoryContext(0);
    Handle device = GetCurrentDevice();
    const GraphicsDevice* d = DeviceRecord(device);
    if (d && d->type == kIndexedWithPalette) {
        sys::SelectContextPalette(port->dc, GetProgramPalette(), false);
        sys::RealizeContextPalette(port->dc);
    }
    if (!port->ownPixelMap) port->ownPixelMap = NewPixelMapRecord();
    if (port->ownPixelMap) {
        if (const PixelMapRecord* dm = DevicePixelMap(device)) {
            auto* own = DerefHandleAs<PixelMapRecord>(port->ownPixelMap);
            const Handle table = own->colorTable;
            *own = *dm;
            own->colorTable = table;
        }
        port->pixelMap = DerefHandleAs<PixelMapRecord>(port->ownPixelMap);
    }
    port->version = kPortVersion;
    port->portRect = d ? d->rect : ShortRect{0, 0, 0, 0};
    port->visibleRegion = sys::NewRectRegion(ToDrawRect(port->portRect));
    port->foreColor = RGBColor{0, 0, 0};
    port->backColor = RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
    port->foreSystemColor = 0;
    port->backSystemColor = 0xFFFFFF;
    sys::SetTextColor(port->dc, 0);
    sys::SetBackgroundColor(port->dc, 0xFFFFFF);
    port->penLocation = ShortPoint{0, 0};
    port->penSize = ShortPoint{1, 1};
    port->penMode = 8;
    port->penVisibility = 0;
    sys::SetBackgroundMode(port->dc, sys::kBackgroundTransparent);
    sys::SetRop2(port->dc, sys::kRop2CopyPen);
    sys::SetStretchMode(port->dc, sys::kStretchDeleteScans);
    port->flags = kMemoryPort | kPortOwnsDC | kPortZeroOrigin | kPortRectClip | kPortForeExact | kPortBackExact;
    const Handle black = SharedPatternRecord(StandardPattern::Black);
    if (port->penPattern != black) DisposeIfOwned(port->penPattern);
    if (port->fillPattern != black) DisposeIfOwned(port->fillPattern);
    port->penPattern = kNoHandle;
    port->fillPattern = black;
    SetPortPenPattern(port, black);
    SetPortBackPattern(port, SharedPatternRecord(StandardPattern::White));
    RebuildPortPen(port);
    port->textFont = 0;
    port->textFace = 0;
    port->textMode = 1;
    port->textSize = 12;
    sys::SetTextAlign(port->dc, sys::kAlignBaseline | sys::kAlignLeft);
    if (port->colorState) std::memset(DerefHandle(port->colorState), 0, kColorStateSize);
    port->commentsOff = 0;
    port->regionRecording = kNoHandle;
    port->polygonRecording = kNoHandle;
    port->drawingProcs = nullptr;
    port->ownDC = 0;
    auto& open = P().open;
    open.erase(std::remove(open.begin(), open.end(), port), open.end());
    open.insert(open.begin(), port);
    P().current = port;
}

void CloseGraphicsPort(GraphicsPort* port) {
    if (!port) return;
    if (port->ownDC) SetCurrentPort(port), SetPortPixelMap(nullptr);
    sys::DeleteDrawingObject(port->visibleRegion);
    port->visibleRegion = 0;
    if (port->flags & kPortPenSelected) {
        sys::SelectDrawingObject(port->dc, sys::GetStockDrawingObject(sys::kStockNullPen));
        sys::DeleteDrawingObject(port->pen);
        port->pen = 0;
    }
    ForgetPens(port);
    if (port->flags & kPortBrushSelected)
        sys::SelectDrawingObject(port->dc, sys::GetStockDrawingObject(sys::kStockBlackBrush));
    if (port->savedBitmap) {
        sys::SelectDrawingObject(port->dc, port->savedBitmap);
        port->savedBitmap = 0;
    }
    FreeHandle(port->colorState);
    port->colorState = kNoHandle;
    for (Handle* h : {&port->penPattern, &port->backPattern, &port->fillPattern}) {
        DisposeIfOwned(*h);
        *h = kNoHandle;
    }
    if (port->ownPixelMap) DisposePixelMapRecord(port->ownPixelMap);
    port->ownPixelMap = kNoHandle;
    port->pixelMap = nullptr;
    if (port->flags & kPortOwnsDC) sys::DeleteContext(port->dc);
    else if (port->flags & kPortWindowDC) sys::ReleaseWindowDeviceContext(port->window, port->dc);
    port->dc = 0;
    auto& open = P().open;
    open.erase(std::remove(open.begin(), open.end(), port), open.end());
    if (P().current == port) P().current = nullptr;
}

void GetCurrentPort(GraphicsPort** out) {
    if (out) *out = P().current;
}
GraphicsPort* CurrentPort() { return P().current; }

void SetCurrentPort(GraphicsPort* port) {
    GraphicsPort* old = P().current;
    if (old && old != port && (old->flags & kPortKindMask) == kWorldPort && old->swappedBitmap) {
        sys::SelectDrawingObject(old->dc, old->swappedBitmap);
        old->swappedBitmap = 0;
    }
    P().current = port;
}

void ForEachGraphicsPort(bool (*callback)(GraphicsPort*, void*), void* data) {
    const std::vector<GraphicsPort*> ports = P().open;
    for (GraphicsPort* p : ports)
        if (!callback(p, data)) break;
}

bool RefreshScreenPortMap(GraphicsPort* port, void*) {
    const PixelMapRecord* device = DevicePixelMap(GetMainDevice());
    if (!device || !port->pixelMap || port->pixelMap->systemBitmap) return true;
    if (port->pixelMap->baseAddress != device->baseAddress) return true;
    const Handle table = port->pixelMap->colorTable;
    *port->pixelMap = *device;
    port->pixelMap->colorTable = table;
    return true;
}

void CopyDCState(sys::DeviceContext from, sys::DeviceContext to) {
    if (!from || !to) return;
    sys::DrawPoint p;
    sys::GetWindowOrigin(from, &p);
    sys::SetWindowOrigin(to, p.x, p.y);
    sys::GetBrushOrigin(from, &p);
    sys::SetBrushOrigin(to, p.x, p.y);
    sys::GetCurrentPosition(from, &p);
    sys::MoveTo(to, p.x, p.y);
    sys::SetBackgroundColor(to, sys::GetBackgroundColor(from));
    sys::SetBackgroundMode(to, sys::GetBackgroundMode(from));
    sys::SetRop2(to, sys::GetRop2(from));
    sys::SetTextAlign(to, sys::GetTextAlign(from));
    sys::SetTextColor(to, sys::GetTextColor(from));
    sys::SetStretchMode(to, sys::GetStretchMode(from));
    sys::SetPolyFillMode(to, sys::GetPolyFillMode(from));
}

namespace {

// Gives the port a new context with its state, pen and brush: an own memory
// context is deleted, a window's context given back.
void MovePortToContext(GraphicsPort* port, sys::DeviceContext dc) {
    CopyDCState(port->dc, dc);
    const sys::DrawObject pen = sys::GetCurrentDrawingObject(port->dc, sys::kObjectPen);
    const sys::DrawObject brush = sys::GetCurrentDrawingObject(port->dc, sys::kObjectBrush);
    if (port->flags & kPortOwnsDC) {
        sys::SelectDrawingObject(port->dc, sys::GetStockDrawingObject(sys::kStockBlackPen));
        sys::SelectDrawingObject(port->dc, sys::GetStockDrawingObject(sys::kStockBlackBrush));
        sys::DeleteContext(port->dc);
    } else if (port->flags & kPortWindowDC) {
        sys::ReleaseWindowDeviceContext(port->window, port->dc);
    }
    port->dc = dc;
    sys::SelectDrawingObject(dc, pen);
    sys::SelectDrawingObject(dc, brush);
}

}  // namespace

void AttachPortToWindow(GraphicsPort* port, sys::WindowHandle window) {
    if (!port) return;
    const sys::WindowHandle target = window ? window : sys::GetDesktopWindowHandle();
    const auto dc = static_cast<sys::DeviceContext>(
        window ? sys::GetWindowDeviceContext(target) : sys::GetWholeWindowDeviceContext(target));
    if (!dc) return;
    MovePortToContext(port, dc);
    port->window = target;
    const sys::Rect client = sys::GetClientRect(target);
    const sys::DrawPoint o = WindowOrigin(port);
    port->portRect = ShortRect{std::int16_t(o.x), std::int16_t(o.y), std::int16_t(o.x + client.Width()),
                               std::int16_t(o.y + client.Height())};
    sys::DeleteDrawingObject(port->visibleRegion);
    port->visibleRegion = sys::NewRectRegion(ToDrawRect(port->portRect));
    if (sys::DrawObject clip = sys::NewRectRegion(0, 0, 0, 0); sys::GetClipRegion(dc, clip) == 1) {
        sys::OffsetRegion(clip, o.x, o.y);
        sys::DeleteDrawingObject(port->visibleRegion);
        port->visibleRegion = clip;
    } else {
        sys::DeleteDrawingObject(clip);
    }
    sys::SetBrushOrigin(dc, -o.x & 7, -o.y & 7);
    port->flags = (port->flags & ~(kPortKindMask | kPortOwnsDC)) | kWindowPort | kPortWindowDC;
}

void OpenWindowPort(GraphicsPort* port, sys::WindowHandle window) {
    OpenGraphicsPort(port);
    AttachPortToWindow(port, window);
}

void AttachPortToDeviceContext(GraphicsPort* port, sys::DeviceContext dc) {
    if (!port || !dc) return;
    CopyDCState(port->dc, dc);
    const int technology = sys::QueryDeviceCaps(dc, sys::kCapsTechnology);
    ShortRect rect{0, 0, 32000, 32000};
    std::uint32_t kind = port->flags & kPortKindMask;
    if (technology == sys::kTechnologyRasterDisplay) {
        sys::DrawPoint o;
        sys::GetWindowOrigin(dc, &o);
        sys::SetBrushOrigin(dc, -o.x & 7, -o.y & 7);
        sys::DrawRect box;
        if (sys::GetClipBox(dc, &box) != sys::kRegionError && !box.IsEmpty())
            rect = ShortRect{std::int16_t(box.left), std::int16_t(box.top), std::int16_t(box.right),
                             std::int16_t(box.bottom)};
        else
            rect = ShortRect{std::int16_t(o.x), std::int16_t(o.y), std::int16_t(o.x + 32000), std::int16_t(o.y + 32000)};
    } else if (technology == sys::kTechnologyRasterPrinter || technology == sys::kTechnologyPlotter) {
        Handle map = NewPixelMapRecord();
        if (map) {
            auto* m = DerefHandleAs<PixelMapRecord>(map);
            int depth = sys::QueryDeviceCaps(dc, sys::kCapsBitsPixel) * sys::QueryDeviceCaps(dc, sys::kCapsPlanes);
            if (depth == 2 || depth == 3) depth = 4;
            m->pixelSize = std::uint16_t(depth);
            m->rowBytes = kPixelMapFlag;
            const int w = std::min(sys::QueryDeviceCaps(dc, sys::kCapsPhysicalWidth), 32767);
            const int h = std::min(sys::QueryDeviceCaps(dc, sys::kCapsPhysicalHeight), 32767);
            const int ox = sys::QueryDeviceCaps(dc, sys::kCapsPhysicalOffsetX);
            const int oy = sys::QueryDeviceCaps(dc, sys::kCapsPhysicalOffsetY);
            m->bounds = ShortRect{std::int16_t(-ox), std::int16_t(-oy), std::int16_t(w - ox), std::int16_t(h - oy)};
            m->hResolution = Fixed(sys::QueryDeviceCaps(dc, sys::kCapsLogPixelsX)) << 16;
            m->vResolution = Fixed(sys::QueryDeviceCaps(dc, sys::kCapsLogPixelsY)) << 16;
            if (port->ownPixelMap) DisposePixelMapRecord(port->ownPixelMap);
            port->ownPixelMap = map;
            port->pixelMap = m;
        }
        rect = ShortRect{0, 0, std::int16_t(sys::QueryDeviceCaps(dc, sys::kCapsHorzRes)),
                         std::int16_t(sys::QueryDeviceCaps(dc, sys::kCapsVertRes))};
        kind = kPrinterPort;
    }
    port->portRect = rect;
    sys::DeleteDrawingObject(port->visibleRegion);
    port->visibleRegion = sys::NewRectRegion(ToDrawRect(rect));
    port->flags |= kPortRectClip;
    sys::IntersectClipRect(dc, rect.left, rect.top, rect.right, rect.bottom);
    MovePortToContext(port, dc);
    port->flags = (port->flags & ~(kPortKindMask | kPortOwnsDC | kPortWindowDC)) | kind;
}

void SetPortPixelMap(PixelMapRecord* map) {
    GraphicsPort* port = CurrentPort();
    if (!port) return;
    auto ownMap = [&] { return port->ownPixelMap ? DerefHandleAs<PixelMapRecord>(port->ownPixelMap) : nullptr; };
    if (map && PixelMapRowBytes(*map) && map->systemBitmap) {
        const sys::DrawObject previous = sys::SelectDrawingObject(port->dc, map->systemBitmap);
        if (previous) {
            if (!port->savedBitmap) port->savedBitmap = previous;
        } else if (!port->ownDC) {
            // A window context cannot take a bitmap: draw through a memory
            // context that carries its state.
            sys::DeviceContext sub = sys::NewMemoryContext(port->dc);
            if (!sub) return;
            CopyDCState(port->dc, sub);
            const sys::DrawPoint o = WindowOrigin(port);
            if (port->visibleRegion) {
                sys::DrawObject clip = sys::NewRectRegion(0, 0, 0, 0);
                sys::CombineRegions(clip, port->visibleRegion, 0, sys::kCombineCopy);
                sys::OffsetRegion(clip, -o.x, -o.y);
                sys::SelectClipRegion(sub, clip);
                sys::DeleteDrawingObject(clip);
            }
            const sys::DrawObject pen = sys::GetCurrentDrawingObject(port->dc, sys::kObjectPen);
            const sys::DrawObject brush = sys::GetCurrentDrawingObject(port->dc, sys::kObjectBrush);
            sys::SelectDrawingObject(port->dc, sys::GetStockDrawingObject(sys::kStockBlackPen));
            sys::SelectDrawingObject(port->dc, sys::GetStockDrawingObject(sys::kStockBlackBrush));
            sys::SelectDrawingObject(sub, pen);
            sys::SelectDrawingObject(sub, brush);
            // A device bitmap on a palette screen holds palette indexes: the
            // substitute maps colours through the program palette.
            const GraphicsDevice* device = DeviceRecord(GetCurrentDevice());
            if (!map->baseAddress && device && device->type == kIndexedWithPalette) {
                sys::SelectContextPalette(sub, GetProgramPalette(), true);
                sys::RealizeContextPalette(sub);
            }
            port->ownDC = port->dc;
            port->dc = sub;
            port->savedBitmap = sys::SelectDrawingObject(sub, map->systemBitmap);
        } else {
            sys::SelectDrawingObject(port->dc, map->systemBitmap);
        }
        sys::SetWindowOrigin(port->dc, map->bounds.left, map->bounds.top);
        sys::SetBrushOrigin(port->dc, -map->bounds.left & 7, -map->bounds.top & 7);
        port->pixelMap = map;
        return;
    }
    if (port->ownDC) {
        const sys::DrawObject pen = sys::GetCurrentDrawingObject(port->dc, sys::kObjectPen);
        const sys::DrawObject brush = sys::GetCurrentDrawingObject(port->dc, sys::kObjectBrush);
        sys::SelectDrawingObject(port->dc, sys::GetStockDrawingObject(sys::kStockBlackPen));
        sys::SelectDrawingObject(port->dc, sys::GetStockDrawingObject(sys::kStockBlackBrush));
        if (port->savedBitmap) sys::SelectDrawingObject(port->dc, port->savedBitmap);
        sys::DeleteContext(port->dc);
        port->dc = port->ownDC;
        port->ownDC = 0;
        port->savedBitmap = 0;
        sys::SelectDrawingObject(port->dc, pen);
        sys::SelectDrawingObject(port->dc, brush);
    } else if (port->savedBitmap) {
        sys::SelectDrawingObject(port->dc, port->savedBitmap);
        port->savedBitmap = 0;
    }
    sys::SetWindowOrigin(port->dc, port->portRect.left, port->portRect.top);
    sys::SetBrushOrigin(port->dc, -port->portRect.left & 7, -port->portRect.top & 7);
    port->pixelMap = map ? map : ownMap();
}

// ---------------------------------------------------------------------------
// Colours

bool SetColorDithering(bool on) {
    const bool old = P().dithering;
    P().dithering = on;
    return old;
}
bool GetColorDithering() { return P().dithering; }

sys::ColorRef RGBToSystemColor(const RGBColor& color, bool* exact) {
    const sys::ColorRef value =
        sys::MakeColorRef(std::uint8_t(color.red >> 8), std::uint8_t(color.green >> 8), std::uint8_t(color.blue >> 8));
    if (exact) *exact = true;
    const GraphicsDevice* d = DeviceRecord(GetCurrentDevice());
    if (!d || d->type == kDirectDevice || value == 0 || value == 0xFFFFFF) return value;
    if (!P().dithering) return 0x02000000 | value;
    sys::DrawObject palette = GetProgramPalette();
    if (GraphicsPort* port = CurrentPort())
        if (sys::DrawObject selected = sys::GetCurrentDrawingObject(port->dc, sys::kObjectPalette)) palette = selected;
    const int index = sys::GetNearestPaletteIndex(palette, value);
    sys::PaletteEntry e{};
    if (index >= 0 && sys::GetPaletteEntries(palette, index, 1, &e) == 1 &&
        sys::MakeColorRef(e.red, e.green, e.blue) == value)
        return 0x02000000 | value;
    if (exact) *exact = false;
    return value;
}

void SetForeColorRGB(const RGBColor& color) {
    GraphicsPort* port = CurrentPort();
    if (!port) return;
    bool exact = true;
    const sys::ColorRef value = RGBToSystemColor(color, &exact);
    // Unchanged, and still the context's text colour (it can be set there
    // directly): nothing to do.
    if (value == port->foreSystemColor && color == port->foreColor && sys::GetTextColor(port->dc) == value) return;
    port->foreColor = color;
    port->foreSystemColor = value;
    port->flags = exact ? port->flags | kPortForeExact : port->flags & ~kPortForeExact;
    sys::SetTextColor(port->dc, value);
    PatternRecord* pen = PatternRecordOf(port->penPattern);
    if (P().dithering && pen) {
        if (!exact && (pen->flags & kPatternSolid)) {
            Handle record = port->penPattern;
            if (pen->kind == kOneBitPattern) {
                record = NewPatternRecord();
                if (PatternRecord* r = PatternRecordOf(record)) r->flags = kPatternOwned | kPatternSolid;
            }
            if (record) {
                MakeSolidPatternRecord(record, color);
                SetPortPenPattern(port, record);
            }
        } else if (pen->kind == kSolidColorPattern) {
            SetPortPenPattern(port, SharedPatternRecord(StandardPattern::Black));
        }
    }
    RebuildPortPen(port);
}

void SetBackColorRGB(const RGBColor& color) {
    GraphicsPort* port = CurrentPort();
    if (!port) return;
    bool exact = true;
    const sys::ColorRef value = RGBToSystemColor(color, &exact);
    port->backColor = color;
    port->backSystemColor = value;
    port->flags = exact ? port->flags | kPortBackExact : port->flags & ~kPortBackExact;
    sys::SetBackgroundColor(port->dc, value);
    PatternRecord* back = PatternRecordOf(port->backPattern);
    if (back && back->kind == kOneBitPattern && (back->flags & (kPatternOwned | kPatternSolid)) ==
                                                    (kPatternOwned | kPatternSolid)) {
        DeleteRecordBrush(back);
        back->flags &= std::uint8_t(~kPatternStockBrush);
        back->brush = sys::NewSolidBrush(value);
        back->brushStale = 0;
    }
}

RGBColor ColorFromCode(std::int32_t code) {
    if (code & 32) return RGBColor{0, 0, 0};
    RGBColor c{0xFFFF, 0xFFFF, 0xFFFF};
    if (!(code & 2)) {
        if (code & 16) c.red = 0;
        if (code & 8) c.green = 0;
        if (code & 4) c.blue = 0;
    }
    return c;
}
void SetForeColorFromCode(std::int32_t code) { SetForeColorRGB(ColorFromCode(code)); }
void SetBackColorFromCode(std::int32_t code) { SetBackColorRGB(ColorFromCode(code)); }

void SetForeColorFromPaletteIndex(int index) {
    sys::PaletteEntry e{};
    if (index < 0 || index > 255 || sys::GetPaletteEntries(GetProgramPalette(), index, 1, &e) != 1) return;
    SetForeColorRGB(RGBColor{std::uint16_t(e.red * 257), std::uint16_t(e.green * 257), std::uint16_t(e.blue * 257)});
}

void SetOperationColor(const RGBColor& color) {
    GraphicsPort* port = CurrentPort();
    if (port && port->colorState) std::memcpy(DerefHandle(port->colorState), &color, sizeof color);
}

// ---------------------------------------------------------------------------
// Patterns

PatternRecord* PatternRecordOf(Handle record) {
    if (!record || GetHandleSize(record) < std::int32_t(sizeof(PatternRecord))) return nullptr;
    return DerefHandleAs<PatternRecord>(record);
}

Handle NewPatternRecord() {
    Handle h = AllocateHandleClear(sizeof(PatternRecord));
    if (PatternRecord* p = PatternRecordOf(h)) p->brushStale = kBrushStale;
    return h;
}

void CopyPatternRecord(Handle from, Handle to) {
    PatternRecord* a = PatternRecordOf(from);
    PatternRecord* b = PatternRecordOf(to);
    if (!a || !b || a == b) return;
    DeleteRecordBrush(b);
    const std::uint8_t owned = b->flags & kPatternOwned;
    *b = *a;
    b->brush = 0;
    b->brushStale = kBrushStale;
    b->flags = std::uint8_t((a->flags & ~(kPatternOwned | kPatternStockBrush)) | owned);
}

void MakeSolidPatternRecord(Handle record, const RGBColor& color) {
    PatternRecord* p = PatternRecordOf(record);
    if (!p) return;
    DeleteRecordBrush(p);
    p->flags &= std::uint8_t(~kPatternStockBrush);
    p->kind = kSolidColorPattern;
    p->systemColor =
        sys::MakeColorRef(std::uint8_t(color.red >> 8), std::uint8_t(color.green >> 8), std::uint8_t(color.blue >> 8));
    std::memset(p->bits, 0xFF, 8);
    p->brushStale = kBrushStale;
}

void DisposePatternRecord(Handle record) {
    PatternRecord* p = PatternRecordOf(record);
    if (!p) return;
    // A brush still selected somewhere is deleted once it is deselected.
    for (GraphicsPort* port : P().open)
        if (p->brush && sys::GetCurrentDrawingObject(port->dc, sys::kObjectBrush) == p->brush)
            sys::SelectDrawingObject(port->dc, sys::GetStockDrawingObject(sys::kStockBlackBrush));
    DeleteRecordBrush(p);
    FreeHandle(record);
}

namespace {

// Makes a record's brush anew when it is stale; true when a brush exists.
bool RealisePenBrush(GraphicsPort* port, PatternRecord* p) {
    if (p->brushStale != kBrushStale && p->brush) return true;
    DeleteRecordBrush(p);
    switch (p->kind) {
        case kPixelPattern: {
            const PixelMapRecord* map = p->pixelMap ? DerefHandleAs<PixelMapRecord>(p->pixelMap) : nullptr;
            if (map && map->systemBitmap) p->brush = sys::NewPatternBrush(map->systemBitmap);
            break;
        }
        case kSolidColorPattern: p->brush = sys::NewSolidBrush(p->systemColor); break;
        default:
            if (P().dithering && !(port->flags & kPortForeExact) &&
                (p->flags & (kPatternOwned | kPatternSolid)) == (kPatternOwned | kPatternSolid))
                p->brush = sys::NewSolidBrush(port->foreSystemColor);
            else
                p->brush = OneBitPatternBrush(p->bits);
    }
    p->brushStale = 0;
    return p->brush != 0;
}

}  // namespace

void SetPortPenPattern(GraphicsPort* port, Handle record) {
    PatternRecord* p = PatternRecordOf(record);
    if (!port || !p) return;
    const sys::DrawObject oldBrush = p->brush;
    const bool rebuilt = p->brushStale == kBrushStale || !p->brush;
    if (rebuilt) {
        RealisePenBrush(port, p);
        p = PatternRecordOf(record);
    }
    // A brush the context still holds is not selected again; the context is
    // asked, so a brush selected into it directly is replaced.
    const sys::DrawObject replaced =
        !rebuilt && sys::GetCurrentDrawingObject(port->dc, sys::kObjectBrush) == p->brush
            ? p->brush
            : sys::SelectDrawingObject(port->dc, p->brush);
    if (rebuilt && replaced && replaced == oldBrush && replaced != p->brush) sys::DeleteDrawingObject(replaced);
    if (record != port->penPattern) {
        if (port->penPattern && port->penPattern != port->fillPattern && port->penPattern != port->backPattern)
            DisposeIfOwned(port->penPattern);
        port->penPattern = record;
    }
    port->flags |= kPortBrushSelected;
}

void SetCurrentPenPattern(Handle record) {
    GraphicsPort* port = CurrentPort();
    if (!port) return;
    SetPortPenPattern(port, record);
    RebuildPortPen(port);
}

void SetPortBackPattern(GraphicsPort* port, Handle record) {
    PatternRecord* p = PatternRecordOf(record);
    if (!port || !p) return;
    if (p->brushStale == kBrushStale || !p->brush) {
        DeleteRecordBrush(p);
        if (p->kind == kOneBitPattern && (p->flags & kPatternSolid)) {
            p->brush = sys::GetStockDrawingObject(p->bits[0] ? sys::kStockBlackBrush : sys::kStockWhiteBrush);
            p->flags |= kPatternStockBrush;
        } else if (p->kind == kSolidColorPattern) {
            p->brush = sys::NewSolidBrush(p->systemColor);
        } else if (p->kind == kPixelPattern) {
            const PixelMapRecord* map = p->pixelMap ? DerefHandleAs<PixelMapRecord>(p->pixelMap) : nullptr;
            if (map && map->systemBitmap) p->brush = sys::NewPatternBrush(map->systemBitmap);
        } else {
            p->brush = OneBitPatternBrush(p->bits);
        }
        p->brushStale = 0;
    }
    if (record != port->backPattern) {
        if (port->backPattern != port->penPattern && port->backPattern != port->fillPattern)
            DisposeIfOwned(port->backPattern);
        port->backPattern = record;
    }
}

void SetCurrentBackPattern(Handle record) { SetPortBackPattern(CurrentPort(), record); }

void SetPenPattern(const std::uint8_t bits[8]) {
    GraphicsPort* port = CurrentPort();
    if (!port) return;
    Handle record = kNoHandle;
    if (SameBits(bits, StandardPattern::Black)) record = SharedPatternRecord(StandardPattern::Black);
    else if (SameBits(bits, StandardPattern::White)) record = SharedPatternRecord(StandardPattern::White);
    else if (SameBits(bits, StandardPattern::Grey)) record = SharedPatternRecord(StandardPattern::Grey);
    if (record) {
        // The shared record already in use is kept while the context still
        // holds its brush.
        if (record == port->penPattern) {
            // A shared record is whole: its size need not be checked.
            const auto* p = static_cast<const PatternRecord*>(DerefHandle(record));
            if (p && p->brush && p->brushStale != kBrushStale &&
                sys::GetCurrentDrawingObject(port->dc, sys::kObjectBrush) == p->brush)
                return;
        }
    } else {
        record = NewPatternRecord();
        PatternRecord* p = PatternRecordOf(record);
        if (!p) return;
        std::memcpy(p->bits, bits, 8);
        const bool grey = SameBits(bits, StandardPattern::LightGrey) || SameBits(bits, StandardPattern::DarkGrey);
        p->flags = std::uint8_t(kPatternOwned | (grey ? kPatternStandardGrey : kPatternIrregular));
    }
    SetCurrentPenPattern(record);
}

void SetBackPattern(const std::uint8_t bits[8]) {
    Handle record = NewPatternRecord();
    PatternRecord* p = PatternRecordOf(record);
    if (!p) return;
    std::memcpy(p->bits, bits, 8);
    p->flags = kPatternOwned;
    if (SameBits(bits, StandardPattern::Black) || SameBits(bits, StandardPattern::White))
        p->flags |= kPatternStandardGrey | kPatternSolid;
    else if (SameBits(bits, StandardPattern::Grey) || SameBits(bits, StandardPattern::LightGrey) ||
             SameBits(bits, StandardPattern::DarkGrey))
        p->flags |= kPatternStandardGrey;
    SetCurrentBackPattern(record);
}

// ---------------------------------------------------------------------------
// The pen

void RebuildPortPen(GraphicsPort* port) {
    if (!port) return;
    const PatternRecord* p = PatternRecordOf(port->penPattern);
    PenMake make;
    if (p && (p->flags & kPatternIrregular)) {
        make = {sys::kPenDot, port->penSize.h, 0};
        port->flags &= ~kPortSolidPen;
    } else {
        make = {sys::kPenInsideFrame, port->penSize.h, port->foreSystemColor};
        if (p && (p->flags & kPatternSolid)) port->flags |= kPortSolidPen;
        else port->flags &= ~kPortSolidPen;
    }
    PortPens& pens = PensOf(port);
    const bool selected = (port->flags & kPortPenSelected) != 0 && port->pen;
    if (selected && pens.current == make) {
        // The same pen: selected again only when the context was given
        // another one directly.
        if (sys::GetCurrentDrawingObject(port->dc, sys::kObjectPen) != port->pen)
            sys::SelectDrawingObject(port->dc, port->pen);
        return;
    }
    sys::DrawObject pen = 0;
    SparePen* const spares = pens.spares;
    for (std::size_t i = 0; i < kSparePens && spares[i].pen; ++i)
        if (spares[i].make == make) {
            pen = spares[i].pen;
            // The spares close up behind the one taken.
            std::move(spares + i + 1, spares + kSparePens, spares + i);
            spares[kSparePens - 1] = SparePen{};
            break;
        }
    if (!pen) pen = sys::NewPen(make.style, make.width, make.color);
    sys::SelectDrawingObject(port->dc, pen);
    if (selected) {
        // The pen given up goes first; the oldest spare makes room.
        if (spares[kSparePens - 1].pen) sys::DeleteDrawingObject(spares[kSparePens - 1].pen);
        std::move_backward(spares, spares + kSparePens - 1, spares + kSparePens);
        spares[0] = SparePen{pens.current, port->pen};
    }
    pens.current = make;
    port->pen = pen;
    port->flags |= kPortPenSelected;
}

void SetPenMode(std::uint16_t mode) {
    GraphicsPort* port = CurrentPort();
    if (!port) return;
    if (mode == 32) mode = 8;
    port->penMode = mode;
    // The modes are compared with what the context holds, not with the
    // port's own record of them: many places set them on the context directly.
    const PenModeEntry& e = PenModeInfo(mode);
    if (sys::GetRop2(port->dc) != e.rop2) sys::SetRop2(port->dc, e.rop2);
    if (sys::GetBackgroundMode(port->dc) != e.background) sys::SetBackgroundMode(port->dc, e.background);
}

void SetPenSize(std::int16_t h, std::int16_t v) {
    GraphicsPort* port = CurrentPort();
    if (!port) return;
    const std::int16_t size = std::max(h, v);
    // The same size keeps the pen, unless the context was given another.
    if (port->penSize.h == size && port->penSize.v == size &&
        (!(port->flags & kPortPenSelected) || sys::GetCurrentDrawingObject(port->dc, sys::kObjectPen) == port->pen))
        return;
    port->penSize = ShortPoint{size, size};
    RebuildPortPen(port);
}

void ResetPen() {
    SetPenMode(8);
    SetPenSize(1, 1);
    SetPenPattern(StandardPatternBits(StandardPattern::Black));
}

void GetPenState(PenState* out) {
    GraphicsPort* port = CurrentPort();
    if (!port || !out) return;
    out->location = port->penLocation;
    out->size = port->penSize;
    out->mode = port->penMode;
    if (const PatternRecord* p = PatternRecordOf(port->penPattern)) std::memcpy(out->bits, p->bits, 8);
}

void SetPenState(const PenState* in) {
    GraphicsPort* port = CurrentPort();
    if (!port || !in) return;
    port->penLocation = in->location;
    SetPenMode(in->mode);
    SetPenSize(in->size.h, in->size.v);
    SetPenPattern(in->bits);
}

// ---------------------------------------------------------------------------
// Text settings

void SetPortTextFont(std::uint16_t fontNumber) {
    if (GraphicsPort* port = CurrentPort()) port->textFont = fontNumber;
}

void SetPortFontChooser(PortFontChooser chooser) { P().fontChooser = chooser; }

sys::DrawObject SelectPortFont(GraphicsPort* port) {
    sys::DrawObject font = 0;
    if (P().fontChooser) font = P().fontChooser(port->textFont, port->textFace, port->textSize);
    if (!font) {
        sys::LogicalFont lf;
        lf.height = -std::int32_t(port->textSize ? port->textSize : 12);
        lf.weight = (port->textFace & 1) ? 700 : 400;
        lf.italic = (port->textFace & 2) ? 1 : 0;
        std::strncpy(lf.faceName, "Arial", sizeof lf.faceName - 1);
        font = sys::NewFontFromRecord(lf);
    }
    const sys::DrawObject old = sys::SelectDrawingObject(port->dc, font);
    return old;
}

namespace {
void RestorePortFont(GraphicsPort* port, sys::DrawObject old) {
    const sys::DrawObject font = sys::SelectDrawingObject(port->dc, old);
    if (font && font != old) sys::DeleteDrawingObject(font);
}
}  // namespace

void GetFontInfo(std::int16_t* ascent, std::int16_t* descent, std::int16_t* widest, std::int16_t* leading) {
    GraphicsPort* port = CurrentPort();
    if (!port) return;
    const sys::DrawObject old = SelectPortFont(port);
    sys::TextMetrics tm;
    sys::GetContextTextMetrics(port->dc, &tm);
    RestorePortFont(port, old);
    if (ascent) *ascent = std::int16_t(tm.ascent - tm.internalLeading);
    if (descent) *descent = std::int16_t(tm.descent);
    if (widest) *widest = std::int16_t((tm.pitchAndFamily & 1) ? tm.maxCharWidth : tm.aveCharWidth);
    if (leading) *leading = std::int16_t(tm.externalLeading);
}

std::int16_t GetDrawingError() { return 0; }

// ---------------------------------------------------------------------------
// Coordinates, clipping and repainting

void SetPortOrigin(std::int16_t h, std::int16_t v) {
    GraphicsPort* port = CurrentPort();
    if (!port) return;
    const int dh = h - port->portRect.left, dv = v - port->portRect.top;
    if (!dh && !dv) return;
    sys::OffsetWindowOrigin(port->dc, dh, dv);
    sys::OffsetRegion(port->visibleRegion, dh, dv);
    OffsetShortRect(&port->portRect, std::int16_t(dh), std::int16_t(dv));
    if (h == 0 && v == 0) port->flags |= kPortZeroOrigin;
    else port->flags &= ~kPortZeroOrigin;
    // Patterns keep to the port's coordinates: the brush follows the origin
    // the device really has, which for an offscreen buffer standing for part
    // of a window is not the port origin itself.
    sys::DrawPoint o;
    sys::GetWindowOrigin(port->dc, &o);
    sys::SetBrushOrigin(port->dc, -o.x & 7, -o.y & 7);
}

void SetPortSize(std::int16_t width, std::int16_t height) {
    if (GraphicsPort* port = CurrentPort()) {
        port->portRect.right = std::int16_t(port->portRect.left + width);
        port->portRect.bottom = std::int16_t(port->portRect.top + height);
    }
}

void PortPointToScreen(ShortPoint* point) {
    GraphicsPort* port = CurrentPort();
    if (!port || !point) return;
    sys::DrawPoint p{point->h, point->v};
    sys::LogicalToDevice(port->dc, &p, 1);
    sys::Point s{p.x, p.y};
    if (port->window) s = sys::ClientToScreen(port->window, s);
    *point = ShortPoint{std::int16_t(s.x), std::int16_t(s.y)};
}

void ScreenPointToPort(ShortPoint* point) {
    GraphicsPort* port = CurrentPort();
    if (!port || !point) return;
    sys::Point s{point->h, point->v};
    if (port->window) s = sys::ScreenToClient(port->window, s);
    sys::DrawPoint p{s.x, s.y};
    sys::DeviceToLogical(port->dc, &p, 1);
    *point = ShortPoint{std::int16_t(p.x), std::int16_t(p.y)};
}

namespace {
// `selected` is what selecting the clip answered: the kind of the clip the
// context draws through, which is the clip box's kind unless it is empty
// (a context that draws nothing answers an empty clip).
void NoteClipShape(GraphicsPort* port, int selected = sys::kRegionNull) {
    int kind = selected;
    if (kind != sys::kRegionSimple && kind != sys::kRegionComplex) {
        sys::DrawRect box;
        kind = sys::GetClipBox(port->dc, &box);
    }
    if (kind == sys::kRegionSimple || kind == sys::kRegionNull) port->flags |= kPortRectClip;
    else port->flags &= ~kPortRectClip;
}
}  // namespace

void ClipToShortRect(const ShortRect& rect) {
    GraphicsPort* port = CurrentPort();
    if (!port) return;
    const sys::DrawPoint o = WindowOrigin(port);
    sys::DrawObject r = sys::NewRectRegion(rect.left - o.x, rect.top - o.y, rect.right - o.x, rect.bottom - o.y);
    sys::SelectClipRegion(port->dc, r);
    sys::DeleteDrawingObject(r);
    NoteClipShape(port);
}

void SetClipRegion(sys::DrawObject region) {
    GraphicsPort* port = CurrentPort();
    if (!port || !region) return;
    const sys::DrawPoint o = WindowOrigin(port);
    const bool moved = o.x != 0 || o.y != 0;
    if (moved) sys::OffsetRegion(region, -o.x, -o.y);
    const int kind = sys::SelectClipRegion(port->dc, region);
    if (moved) sys::OffsetRegion(region, o.x, o.y);
    NoteClipShape(port, kind);
}

void GetClipRegion(sys::DrawObject region) {
    GraphicsPort* port = CurrentPort();
    if (!port || !region) return;
    if (sys::GetClipRegion(port->dc, region) != 1) {
        // No clip: everything of the port is drawable.
        sys::CombineRegions(region, port->visibleRegion, 0, sys::kCombineCopy);
        return;
    }
    // The context's origin is the port's, or a pixel map's top-left while one
    // is drawn into (the port's own origin may then be zero).
    const sys::DrawPoint o = WindowOrigin(port);
    if (o.x != 0 || o.y != 0) sys::OffsetRegion(region, o.x, o.y);
}

void ClipToPortRect(GraphicsPort* port) {
    if (!port) return;
    sys::SetRectRegion(port->visibleRegion, port->portRect.left, port->portRect.top, port->portRect.right,
                       port->portRect.bottom);
    GraphicsPort* saved = CurrentPort();
    P().current = port;
    ClipToShortRect(port->portRect);
    P().current = saved;
}

bool ScrollPortRect(const ShortRect& rect, std::int16_t dh, std::int16_t dv, sys::DrawObject updateRegion) {
    GraphicsPort* port = CurrentPort();
    if (!port) return false;
    sys::DrawRect update;
    const sys::DrawRect r = ToDrawRect(rect);
    if (!sys::ScrollContextRect(port->dc, dh, dv, r, &r, updateRegion, &update)) return false;
    if (updateRegion && !(port->flags & kPortZeroOrigin)) {
        const sys::DrawPoint o = WindowOrigin(port);
        sys::OffsetRegion(updateRegion, o.x, o.y);
    }
    return true;
}

namespace {
sys::DrawPoint PortOffset(const GraphicsPort* port) {
    if (port->flags & kPortZeroOrigin) return {0, 0};
    return {port->portRect.left, port->portRect.top};
}
std::vector<sys::Rect> RegionToWindowRects(GraphicsPort* port, sys::DrawObject region) {
    const sys::DrawPoint o = PortOffset(port);
    sys::OffsetRegion(region, -o.x, -o.y);
    std::vector<sys::Rect> rects;
    for (const sys::DrawRect& r : sys::RegionRectangles(region)) rects.push_back({r.left, r.top, r.right, r.bottom});
    sys::OffsetRegion(region, o.x, o.y);
    return rects;
}
}  // namespace

void InvalidatePortRect(const ShortRect& rect) {
    GraphicsPort* port = CurrentPort();
    if (!port || !port->window) return;
    const sys::DrawPoint o = PortOffset(port);
    const sys::Rect r{rect.left - o.x, rect.top - o.y, rect.right - o.x, rect.bottom - o.y};
    sys::InvalidateWindowRect(port->window, &r, false);
}

void ValidatePortRect(const ShortRect* rect) {
    GraphicsPort* port = CurrentPort();
    if (!port || !port->window) return;
    if (!rect) {
        sys::ValidateWindowRect(port->window, nullptr);
        return;
    }
    const sys::DrawPoint o = PortOffset(port);
    const sys::Rect r{rect->left - o.x, rect->top - o.y, rect->right - o.x, rect->bottom - o.y};
    sys::ValidateWindowRect(port->window, &r);
}

void InvalidatePortRegion(sys::DrawObject region) {
    GraphicsPort* port = CurrentPort();
    if (!port || !port->window || !region) return;
    sys::InvalidateWindowRects(port->window, RegionToWindowRects(port, region), false);
}

void ValidatePortRegion(sys::DrawObject region) {
    GraphicsPort* port = CurrentPort();
    if (!port || !port->window || !region) return;
    for (const sys::Rect& r : RegionToWindowRects(port, region)) sys::ValidateWindowRect(port->window, &r);
}

void UpdateDocumentWindowNow() {
    if (GraphicsPort* port = CurrentPort(); port && port->window) sys::UpdateWindow(port->window);
}

void SetPenPatternResource(std::int16_t id, bool blackWhenMissing) {
    Handle resource = LoadResourceByType(MakeFourCharCode("PAT "), id);
    if (resource != kNoHandle && GetHandleSize(resource) >= 8)
        SetPenPattern(DerefHandleAs<std::uint8_t>(resource));
    else
        SetPenPattern(StandardPatternBits(blackWhenMissing ? StandardPattern::Black : StandardPattern::Grey));
}
