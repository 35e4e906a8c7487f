// Device contexts: creation, the drawing state callers set and read back,
// coordinate mapping, clipping, save and restore, and device capabilities.
#include <algorithm>
#include <cmath>

#include "system/draw/draw_internal.h"

namespace sys::draw {
namespace {

struct ContextTable {
    std::vector<std::unique_ptr<Context>> slots{1};
    std::vector<uint32_t> free;
};

// Looked up for every call on a context: inlined.
[[gnu::always_inline]] inline ContextTable& Contexts() {
    static ContextTable t;
    return t;
}

constexpr uint32_t kContextTag = 0x5C000000u;

struct Screen {
    int32_t width = 1024;
    int32_t height = 768;
    int32_t dpi = 96;
};
Screen& ScreenProps() {
    static Screen s;
    return s;
}

void Retain(const ContextState& s) {
    AddSelection(s.pen);
    AddSelection(s.brush);
    AddSelection(s.font);
    AddSelection(s.palette);
}
void Release(const ContextState& s) {
    ReleaseSelection(s.pen);
    ReleaseSelection(s.brush);
    ReleaseSelection(s.font);
    ReleaseSelection(s.palette);
}

DeviceContext AddContext(std::unique_ptr<Context> c) {
    auto& t = Contexts();
    c->state.pen = GetStockDrawingObject(kStockBlackPen);
    c->state.brush = GetStockDrawingObject(kStockWhiteBrush);
    c->state.font = GetStockDrawingObject(kStockSystemFont);
    c->state.palette = GetStockDrawingObject(kStockDefaultPalette);
    Retain(c->state);
    uint32_t index;
    if (!t.free.empty()) {
        index = t.free.back();
        t.free.pop_back();
        t.slots[index] = std::move(c);
    } else {
        index = uint32_t(t.slots.size());
        t.slots.push_back(std::move(c));
    }
    return kContextTag | index;
}

void WrapSurface(Context& c, const PixelSurface& s) {
    c.surface = s;
    auto bm = std::make_unique<Bitmap>();
    bm->width = std::max(s.width, 0);
    bm->height = std::max(s.height, 0);
    bm->bpp = 32;
    bm->stride = s.stride;
    bm->bits = s.pixels;
    bm->alpha = 0xFF;
    SetupMasks(*bm, nullptr);
    if (!s.pixels || s.stride < s.width * 4) {
        bm->width = bm->height = 0;
    }
    c.surfaceBitmap = std::move(bm);
}

int64_t RoundDiv(int64_t num, int64_t den) {
    if (den < 0) {
        num = -num;
        den = -den;
    }
    if (num >= 0) return (num + den / 2) / den;
    return -((-num + den / 2) / den);
}

}  // namespace

Context* FindContext(DeviceContext dc) {
    if ((dc & 0xFF000000u) != kContextTag) return nullptr;
    auto& t = Contexts();
    const uint32_t i = dc & 0x00FFFFFF;
    if (i == 0 || i >= t.slots.size()) return nullptr;
    return t.slots[i].get();
}

Bitmap* Target(Context& c) {
    if (c.drawsNothing) return nullptr;
    if (c.kind == ContextKind::Memory) return FindBitmap(c.bitmap);
    Bitmap* b = c.surfaceBitmap.get();
    if (!b || b->width <= 0 || b->height <= 0) return nullptr;
    c.surfaceTouched = true;
    return b;
}

DrawPoint TargetOffset(const Context& c) { return c.kind == ContextKind::Surface ? c.origin : DrawPoint{}; }

double WorldScaleX(const Context& c) { return std::fabs(c.state.world.m11); }
double WorldScaleY(const Context& c) { return std::fabs(c.state.world.m22); }

namespace {
int32_t ClampRound(double v) { return int32_t(std::clamp<double>(std::round(v), INT32_MIN / 2, INT32_MAX / 2)); }
bool HasWorld(const ContextState& s) { return !(s.world == WorldTransform{}); }
}  // namespace

DrawPoint ToDevice(const Context& c, DrawPoint p) {
    const auto& s = c.state;
    if (HasWorld(s)) p = {ClampRound(p.x * double(s.world.m11) + s.world.dx), ClampRound(p.y * double(s.world.m22) + s.world.dy)};
    if (s.mapMode == kMapText)
        return {p.x - s.windowOrg.x + s.viewportOrg.x, p.y - s.windowOrg.y + s.viewportOrg.y};
    const int64_t x = RoundDiv((int64_t(p.x) - s.windowOrg.x) * s.viewportExt.cx, s.windowExt.cx) + s.viewportOrg.x;
    const int64_t y = RoundDiv((int64_t(p.y) - s.windowOrg.y) * s.viewportExt.cy, s.windowExt.cy) + s.viewportOrg.y;
    return {int32_t(std::clamp<int64_t>(x, INT32_MIN / 2, INT32_MAX / 2)),
            int32_t(std::clamp<int64_t>(y, INT32_MIN / 2, INT32_MAX / 2))};
}

DrawPoint ToLogical(const Context& c, DrawPoint p) {
    const auto& s = c.state;
    DrawPoint page;
    if (s.mapMode == kMapText) {
        page = {p.x - s.viewportOrg.x + s.windowOrg.x, p.y - s.viewportOrg.y + s.windowOrg.y};
    } else {
        const int64_t x = RoundDiv((int64_t(p.x) - s.viewportOrg.x) * s.windowExt.cx, s.viewportExt.cx) + s.windowOrg.x;
        const int64_t y = RoundDiv((int64_t(p.y) - s.viewportOrg.y) * s.windowExt.cy, s.viewportExt.cy) + s.windowOrg.y;
        page = {int32_t(x), int32_t(y)};
    }
    if (!HasWorld(s)) return page;
    return {ClampRound((page.x - double(s.world.dx)) / s.world.m11), ClampRound((page.y - double(s.world.dy)) / s.world.m22)};
}

int32_t ScaleWidth(const Context& c, int32_t width) {
    const auto& s = c.state;
    if (HasWorld(s)) width = ClampRound(width * WorldScaleX(c));
    if (s.mapMode == kMapText) return width;
    return int32_t(std::llabs(RoundDiv(int64_t(width) * s.viewportExt.cx, s.windowExt.cx)));
}

void InvalidateClip(Context& c) {
    c.clipValid = false;
    c.clipShared = nullptr;
}

const RegionData& EffectiveClip(Context& c) {
    if (c.clipValid) return c.clipShared ? *c.clipShared : c.clipCache;
    c.clipValid = true;
    c.clipShared = nullptr;
    Bitmap* t = Target(c);
    if (!t) {
        c.clipCache = RegionData();
        return c.clipCache;
    }
    // The target's bounds, cut to the visible area: a rectangle as a rule.
    DrawRect rect{0, 0, t->width, t->height};
    std::optional<RegionData> area;
    if (c.kind == ContextKind::Surface && c.visible) {
        const RegionData& v = *c.visible;
        if (v.bands.size() == 1 && v.bands[0].xs.size() == 2) {
            const DrawRect vb = v.Bounds();
            rect = {std::max(rect.left, vb.left), std::max(rect.top, vb.top), std::min(rect.right, vb.right),
                    std::min(rect.bottom, vb.bottom)};
        } else {
            area = RegionData::Combine(RegionData::FromRect(rect), v, kCombineAnd);
        }
    }
    if (!c.state.clip) {
        c.clipCache = area ? std::move(*area) : RegionData::FromRect(rect);
        return c.clipCache;
    }
    // The clip in target pixels (the copy keeps the cache's storage), cut
    // to that area unless it lies inside it. A clip already in target
    // pixels and inside is its own effective clip, and is not copied.
    const DrawPoint o = TargetOffset(c);
    if (!area && o.x == 0 && o.y == 0) {
        const DrawRect b = c.state.clip->Bounds();
        if (c.state.clip->IsEmpty() ||
            (b.left >= rect.left && b.right <= rect.right && b.top >= rect.top && b.bottom <= rect.bottom)) {
            c.clipShared = &*c.state.clip;
            return *c.clipShared;
        }
    }
    c.clipCache = *c.state.clip;
    c.clipCache.Offset(o.x, o.y);
    if (area) {
        c.clipCache = RegionData::Combine(*area, c.clipCache, kCombineAnd);
    } else {
        const DrawRect b = c.clipCache.Bounds();
        const bool inside = b.left >= rect.left && b.right <= rect.right && b.top >= rect.top && b.bottom <= rect.bottom;
        if (!inside) c.clipCache = RegionData::Combine(RegionData::FromRect(rect), c.clipCache, kCombineAnd);
    }
    return c.clipCache;
}

// The device area of a context, in device coordinates.
DrawRect DeviceBounds(Context& c) {
    if (c.kind == ContextKind::Information || c.drawsNothing) {
        if (c.printer) return {0, 0, c.surface.width, c.surface.height};
        return {0, 0, ScreenProps().width, ScreenProps().height};
    }
    Bitmap* t = Target(c);
    if (!t) return {};
    const DrawPoint o = TargetOffset(c);
    return {-o.x, -o.y, t->width - o.x, t->height - o.y};
}

}  // namespace sys::draw

namespace sys {
using namespace draw;

bool TakeSurfaceTouched(DeviceContext dc) {
    Context* c = FindContext(dc);
    if (!c || c->kind != ContextKind::Surface) return false;
    const bool touched = c->surfaceTouched;
    c->surfaceTouched = false;
    return touched;
}

void SetScreenProperties(int32_t width, int32_t height, int32_t dpi) {
    if (width > 0) ScreenProps().width = width;
    if (height > 0) ScreenProps().height = height;
    if (dpi > 0) ScreenProps().dpi = dpi;
}

DeviceContext NewSurfaceContext(const PixelSurface& surface, DrawPoint origin, DrawObject visible) {
    auto c = std::make_unique<Context>();
    c->kind = ContextKind::Surface;
    WrapSurface(*c, surface);
    c->origin = origin;
    if (RegionData* v = FindRegion(visible)) c->visible = *v;
    return AddContext(std::move(c));
}

bool SetSurfaceContextPlacement(DeviceContext dc, DrawPoint origin, DrawObject visible) {
    Context* c = FindContext(dc);
    if (!c || c->kind != ContextKind::Surface) return false;
    c->origin = origin;
    if (RegionData* v = FindRegion(visible)) c->visible = *v;
    else c->visible.reset();
    InvalidateClip(*c);
    return true;
}

DeviceContext NewPrinterContext(const PixelSurface& surface, const PrinterPage& page, bool information) {
    auto c = std::make_unique<Context>();
    c->kind = information ? ContextKind::Information : ContextKind::Printer;
    c->printer = true;
    c->page = page;
    WrapSurface(*c, surface);
    c->drawsNothing = information;
    return AddContext(std::move(c));
}

DeviceContext NewScreenInformationContext() {
    auto c = std::make_unique<Context>();
    c->kind = ContextKind::Information;
    c->drawsNothing = true;
    return AddContext(std::move(c));
}

DeviceContext NewMemoryContext(DeviceContext dc) {
    Context* like = FindContext(dc);
    if (dc && !like) return 0;
    auto c = std::make_unique<Context>();
    c->kind = ContextKind::Memory;
    if (like) {
        c->printer = like->printer;
        c->page = like->page;
    }
    const DrawObject bm = NewBitmap(1, 1, 1, 1, nullptr);
    if (!bm) return 0;
    c->defaultBitmap = bm;
    c->bitmap = bm;
    const DeviceContext h = AddContext(std::move(c));
    FindBitmap(bm)->selectedInto = h;
    AddSelection(bm);
    return h;
}

bool DeleteContext(DeviceContext dc) {
    Context* c = FindContext(dc);
    if (!c) return false;
    MetaForget(*c);
    for (auto& s : c->saved) Release(s);
    Release(c->state);
    if (c->kind == ContextKind::Memory) {
        if (Bitmap* b = FindBitmap(c->bitmap)) b->selectedInto = 0;
        ReleaseSelection(c->bitmap);
        if (c->defaultBitmap) {
            if (Object* o = Find(c->defaultBitmap)) o->selections = 0;
            DeleteDrawingObject(c->defaultBitmap);
        }
    }
    auto& t = Contexts();
    const uint32_t i = dc & 0x00FFFFFF;
    t.slots[i].reset();
    t.free.push_back(i);
    return true;
}

int QueryDeviceCaps(DeviceContext dc, int index) {
    Context* c = FindContext(dc);
    if (!c) return 0;
    const bool printer = c->printer;
    const Screen& sc = ScreenProps();
    const int32_t dpiX = printer ? c->page.dpiX : sc.dpi;
    const int32_t dpiY = printer ? c->page.dpiY : sc.dpi;
    const int32_t resX = printer ? c->surface.width : sc.width;
    const int32_t resY = printer ? c->surface.height : sc.height;
    switch (index) {
        case kCapsDriverVersion: return 0x400;
        case kCapsTechnology: return printer ? kTechnologyRasterPrinter : kTechnologyRasterDisplay;
        case kCapsHorzSize: return int(int64_t(resX) * 254 / (dpiX * 10));
        case kCapsVertSize: return int(int64_t(resY) * 254 / (dpiY * 10));
        case kCapsHorzRes: return resX;
        case kCapsVertRes: return resY;
        case kCapsBitsPixel: return printer ? c->page.bitsPerPixel : 32;
        case kCapsPlanes: return 1;
        case kCapsNumBrushes:
        case kCapsNumPens:
        case kCapsNumColors: return -1;
        case kCapsNumFonts: return 0;
        case kCapsRasterCaps:
            return kRasterBitBlt | kRasterBitmap64 | 0x80 /* device-independent bitmaps */ | kRasterDibToDev |
                   kRasterStretchBlt | (printer && !c->page.stretchesDibs ? 0 : kRasterStretchDib) |
                   (printer ? kRasterBanding | kRasterScaling : 0);
        case kCapsAspectX:
        case kCapsAspectY: return 36;
        case kCapsAspectXY: return 51;
        case kCapsLogPixelsX: return dpiX;
        case kCapsLogPixelsY: return dpiY;
        case kCapsSizePalette: return 0;
        case kCapsNumReserved: return 20;
        case kCapsColorRes: return printer ? c->page.bitsPerPixel : 24;
        case kCapsPhysicalWidth: return printer ? (c->page.physicalWidth ? c->page.physicalWidth : resX) : 0;
        case kCapsPhysicalHeight: return printer ? (c->page.physicalHeight ? c->page.physicalHeight : resY) : 0;
        case kCapsPhysicalOffsetX: return printer ? c->page.offsetX : 0;
        case kCapsPhysicalOffsetY: return printer ? c->page.offsetY : 0;
        default: return 0;
    }
}

DrawObject SelectDrawingObject(DeviceContext dc, DrawObject object) {
    Context* c = FindContext(dc);
    Object* o = Find(object);
    if (!c || !o) return 0;
    DrawObject* slot = nullptr;
    switch (o->kind) {
        case Kind::Pen: slot = &c->state.pen; break;
        case Kind::Brush: slot = &c->state.brush; break;
        case Kind::Font: slot = &c->state.font; break;
        case Kind::Region: {
            // Selecting a region sets the clip; the answer is the region kind.
            return DrawObject(SelectClipRegion(dc, object));
        }
        case Kind::Bitmap: {
            if (c->kind != ContextKind::Memory) return 0;
            Bitmap* b = o->bitmap.get();
            if (b->selectedInto && b->selectedInto != dc) return 0;
            const DrawObject old = c->bitmap;
            if (old == object) return old;
            if (Bitmap* ob = FindBitmap(old)) ob->selectedInto = 0;
            b->selectedInto = dc;
            AddSelection(object);
            c->bitmap = object;
            InvalidateClip(*c);
            ReleaseSelection(old);
            return old;
        }
        case Kind::Palette: return SelectContextPalette(dc, object, false);
        default: return 0;
    }
    const DrawObject old = *slot;
    if (old == object) return old;
    MetaRecordSelect(*c, object);
    AddSelection(object);
    *slot = object;
    ReleaseSelection(old);
    return old ? old : object;
}

DrawObject GetCurrentDrawingObject(DeviceContext dc, int kind) {
    Context* c = FindContext(dc);
    if (!c) return 0;
    switch (kind) {
        case kObjectPen: return c->state.pen;
        case kObjectBrush: return c->state.brush;
        case kObjectFont: return c->state.font;
        case kObjectPalette: return c->state.palette;
        case kObjectBitmap: return c->kind == ContextKind::Memory ? c->bitmap : 0;
        default: return 0;
    }
}

DrawObject GetContextBitmap(DeviceContext dc) { return GetCurrentDrawingObject(dc, kObjectBitmap); }

DrawObject SelectContextPalette(DeviceContext dc, DrawObject palette, bool background) {
    (void)background;
    Context* c = FindContext(dc);
    if (!c || !FindPalette(palette)) return 0;
    const DrawObject old = c->state.palette;
    if (old == palette) return old;
    MetaRecordPalette(*c, palette);
    AddSelection(palette);
    c->state.palette = palette;
    ReleaseSelection(old);
    return old;
}

int RealizeContextPalette(DeviceContext dc) {
    // Every target holds true colours, so realising maps no entries.
    if (!FindContext(dc)) return -1;
    MetaRecord(dc, 0x0035, {});
    return 0;
}

int GetSystemPaletteEntries(DeviceContext dc, int start, int count, PaletteEntry* out) {
    Context* c = FindContext(dc);
    if (!c) return 0;
    DrawObject palette = c->state.palette ? c->state.palette : GetStockDrawingObject(kStockDefaultPalette);
    return GetPaletteEntries(palette, start, count, out);
}

int SaveContext(DeviceContext dc) {
    Context* c = FindContext(dc);
    if (!c) return 0;
    Retain(c->state);
    c->saved.push_back(c->state);
    MetaRecord(dc, 0x001E, {});
    return int(c->saved.size());
}

bool RestoreContext(DeviceContext dc, int level) {
    Context* c = FindContext(dc);
    if (!c || c->saved.empty() || level == 0) return false;
    MetaRecord(dc, 0x0127, {level});
    const int depth = int(c->saved.size());
    const int target = level < 0 ? depth + level + 1 : level;
    if (target < 1 || target > depth) return false;
    while (int(c->saved.size()) > target) {
        Release(c->saved.back());
        c->saved.pop_back();
    }
    Release(c->state);
    c->state = std::move(c->saved.back());  // the saved state's references pass to the current state
    c->saved.pop_back();
    InvalidateClip(*c);
    return true;
}

ColorRef SetTextColor(DeviceContext dc, ColorRef color) {
    Context* c = FindContext(dc);
    if (!c) return kInvalidColor;
    const ColorRef old = c->state.textColor;
    c->state.textColor = color;
    if (c->recorder) MetaRecord(dc, 0x0209, {int32_t(color & 0xFFFF), int32_t(color >> 16)});
    return old;
}
ColorRef GetTextColor(DeviceContext dc) {
    Context* c = FindContext(dc);
    return c ? c->state.textColor : kInvalidColor;
}
ColorRef SetBackgroundColor(DeviceContext dc, ColorRef color) {
    Context* c = FindContext(dc);
    if (!c) return kInvalidColor;
    const ColorRef old = c->state.backColor;
    c->state.backColor = color;
    if (c->recorder) MetaRecord(dc, 0x0201, {int32_t(color & 0xFFFF), int32_t(color >> 16)});
    return old;
}
ColorRef GetBackgroundColor(DeviceContext dc) {
    Context* c = FindContext(dc);
    return c ? c->state.backColor : kInvalidColor;
}

namespace {
// A mode of the state: set when valid (answering the old mode, 0 when
// refused) and recorded by metafile contexts.
int SetMode(DeviceContext dc, int ContextState::*field, int value, int lowest, int highest, uint16_t record) {
    Context* c = FindContext(dc);
    if (!c || value < lowest || value > highest) return 0;
    const int old = c->state.*field;
    c->state.*field = value;
    if (c->recorder) MetaRecord(dc, record, {value});
    return old;
}
int GetMode(DeviceContext dc, int ContextState::*field) {
    Context* c = FindContext(dc);
    return c ? c->state.*field : 0;
}
}  // namespace

int SetBackgroundMode(DeviceContext dc, int mode) {
    return SetMode(dc, &ContextState::backMode, mode, kBackgroundTransparent, kBackgroundOpaque, 0x0102);
}
int GetBackgroundMode(DeviceContext dc) { return GetMode(dc, &ContextState::backMode); }
int SetRop2(DeviceContext dc, int rop2) { return SetMode(dc, &ContextState::rop2, rop2, kRop2Black, kRop2White, 0x0104); }
int GetRop2(DeviceContext dc) { return GetMode(dc, &ContextState::rop2); }
int SetPolyFillMode(DeviceContext dc, int mode) {
    return SetMode(dc, &ContextState::fillMode, mode, kFillAlternate, kFillWinding, 0x0106);
}
int GetPolyFillMode(DeviceContext dc) { return GetMode(dc, &ContextState::fillMode); }
int SetStretchMode(DeviceContext dc, int mode) {
    return SetMode(dc, &ContextState::stretchMode, mode, kStretchAndScans, kStretchHalftone, 0x0107);
}
int GetStretchMode(DeviceContext dc) { return GetMode(dc, &ContextState::stretchMode); }
uint32_t SetTextAlign(DeviceContext dc, uint32_t align) {
    Context* c = FindContext(dc);
    if (!c) return 0xFFFFFFFF;
    const uint32_t old = c->state.textAlign;
    c->state.textAlign = align;
    MetaRecord(dc, 0x012E, {int32_t(align & 0xFFFF), 0});
    return old;
}
uint32_t GetTextAlign(DeviceContext dc) {
    Context* c = FindContext(dc);
    return c ? c->state.textAlign : 0xFFFFFFFF;
}
int SetTextCharacterExtra(DeviceContext dc, int extra) {
    Context* c = FindContext(dc);
    if (!c) return 0x80000000;
    const int old = c->state.charExtra;
    c->state.charExtra = extra;
    MetaRecord(dc, 0x0108, {extra});
    return old;
}
int GetTextCharacterExtra(DeviceContext dc) {
    Context* c = FindContext(dc);
    return c ? c->state.charExtra : 0x80000000;
}

namespace {

DrawSize ContextDpi(const Context& c) {
    if (c.printer) return {std::max(c.page.dpiX, 1), std::max(c.page.dpiY, 1)};
    return {ScreenProps().dpi, ScreenProps().dpi};
}

// Units per inch of the fixed-scale modes (0 for the others).
int32_t UnitsPerInch(int mode) {
    switch (mode) {
        case kMapLowMetric: return 254;
        case kMapHighMetric: return 2540;
        case kMapLowEnglish: return 100;
        case kMapHighEnglish: return 1000;
        case kMapTwips: return 1440;
        default: return 0;
    }
}

// The extents of a fixed-scale mode: one inch of logical units is the
// device's pixels per inch, with y upward.
void SetFixedExtents(Context& c, int32_t unitsPerInch) {
    const DrawSize dpi = ContextDpi(c);
    c.state.windowExt = {unitsPerInch, unitsPerInch};
    c.state.viewportExt = {dpi.cx, -dpi.cy};
}

// Isotropic mapping: the viewport extent shrinks along the axis where a
// logical unit would be longer, so a unit is as long across as down (on
// the device, measured in inches). Signs are kept.
void AdjustIsotropic(Context& c) {
    auto& s = c.state;
    if (s.mapMode != kMapIsotropic || c.recorder) return;
    const DrawSize dpi = ContextDpi(c);
    const int64_t wx = std::llabs(s.windowExt.cx), wy = std::llabs(s.windowExt.cy);
    const int64_t vx = std::llabs(s.viewportExt.cx), vy = std::llabs(s.viewportExt.cy);
    // Unit lengths compared as vx / (wx · dpiX) against vy / (wy · dpiY).
    const int64_t lx = vx * wy * dpi.cy, ly = vy * wx * dpi.cx;
    if (lx > ly) {
        const int32_t nx = int32_t(std::max<int64_t>(1, RoundDiv(vy * wx * dpi.cx, wy * dpi.cy)));
        s.viewportExt.cx = s.viewportExt.cx < 0 ? -nx : nx;
    } else if (ly > lx) {
        const int32_t ny = int32_t(std::max<int64_t>(1, RoundDiv(vx * wy * dpi.cy, wx * dpi.cx)));
        s.viewportExt.cy = s.viewportExt.cy < 0 ? -ny : ny;
    }
}

bool ExtentsFixed(const Context& c) { return c.state.mapMode < kMapIsotropic && !c.recorder; }

}  // namespace

int SetMapMode(DeviceContext dc, int mode) {
    Context* c = FindContext(dc);
    if (!c || mode < kMapText || mode > kMapAnisotropic) return 0;
    const int old = c->state.mapMode;
    c->state.mapMode = mode;
    if (mode == kMapText) {
        c->state.windowExt = {1, 1};
        c->state.viewportExt = {1, 1};
    } else if (UnitsPerInch(mode)) {
        SetFixedExtents(*c, UnitsPerInch(mode));
    } else if (mode == kMapIsotropic && old != kMapIsotropic) {
        // Isotropic starts at the low-metric scale until extents are set.
        SetFixedExtents(*c, UnitsPerInch(kMapLowMetric));
    }
    // Anisotropic keeps the extents in force.
    MetaRecord(dc, 0x0103, {mode});
    return old;
}
int GetMapMode(DeviceContext dc) {
    Context* c = FindContext(dc);
    return c ? c->state.mapMode : 0;
}

namespace {
// Copies one field of a context's state out; false without a context or place.
template <typename T>
bool ReadState(DeviceContext dc, T ContextState::*field, T* out) {
    Context* c = FindContext(dc);
    if (!c || !out) return false;
    *out = c->state.*field;
    return true;
}
}  // namespace

int SetGraphicsMode(DeviceContext dc, int mode) {
    Context* c = FindContext(dc);
    if (!c || (mode != kGraphicsCompatible && mode != kGraphicsAdvanced)) return 0;
    if (mode == kGraphicsCompatible && !(c->state.world == WorldTransform{})) return 0;
    const int old = c->state.graphicsMode;
    c->state.graphicsMode = mode;
    return old;
}
int GetGraphicsMode(DeviceContext dc) {
    Context* c = FindContext(dc);
    return c ? c->state.graphicsMode : 0;
}
bool SetWorldTransform(DeviceContext dc, const WorldTransform& t) {
    Context* c = FindContext(dc);
    if (!c || c->recorder || c->state.graphicsMode != kGraphicsAdvanced) return false;
    if (t.m12 != 0 || t.m21 != 0 || !std::isfinite(t.m11) || !std::isfinite(t.m22) || !std::isfinite(t.dx) ||
        !std::isfinite(t.dy) || std::fabs(t.m11) < 1e-6f || std::fabs(t.m22) < 1e-6f)
        return false;
    c->state.world = t;
    InvalidateClip(*c);
    return true;
}
bool GetWorldTransform(DeviceContext dc, WorldTransform* out) { return ReadState(dc, &ContextState::world, out); }

bool SetWindowOrigin(DeviceContext dc, int32_t x, int32_t y, DrawPoint* old) {
    Context* c = FindContext(dc);
    if (!c) return false;
    if (old) *old = c->state.windowOrg;
    c->state.windowOrg = {x, y};
    MetaRecord(dc, 0x020B, {y, x});
    return true;
}
bool GetWindowOrigin(DeviceContext dc, DrawPoint* out) { return ReadState(dc, &ContextState::windowOrg, out); }
bool SetWindowExtent(DeviceContext dc, int32_t cx, int32_t cy, DrawSize* old) {
    Context* c = FindContext(dc);
    if (!c) return false;
    if (old) *old = c->state.windowExt;
    if (ExtentsFixed(*c)) return true;  // the mode decides the extents
    if (cx == 0 || cy == 0) return false;
    c->state.windowExt = {cx, cy};
    MetaRecord(dc, 0x020C, {cy, cx});
    AdjustIsotropic(*c);
    return true;
}
bool GetWindowExtent(DeviceContext dc, DrawSize* out) { return ReadState(dc, &ContextState::windowExt, out); }
bool SetViewportOrigin(DeviceContext dc, int32_t x, int32_t y, DrawPoint* old) {
    Context* c = FindContext(dc);
    if (!c) return false;
    if (old) *old = c->state.viewportOrg;
    c->state.viewportOrg = {x, y};
    MetaRecord(dc, 0x020D, {y, x});
    return true;
}
bool GetViewportOrigin(DeviceContext dc, DrawPoint* out) { return ReadState(dc, &ContextState::viewportOrg, out); }
bool SetViewportExtent(DeviceContext dc, int32_t cx, int32_t cy, DrawSize* old) {
    Context* c = FindContext(dc);
    if (!c) return false;
    if (old) *old = c->state.viewportExt;
    if (ExtentsFixed(*c)) return true;
    if (cx == 0 || cy == 0) return false;
    c->state.viewportExt = {cx, cy};
    MetaRecord(dc, 0x020E, {cy, cx});
    AdjustIsotropic(*c);
    return true;
}
bool GetViewportExtent(DeviceContext dc, DrawSize* out) { return ReadState(dc, &ContextState::viewportExt, out); }
bool OffsetWindowOrigin(DeviceContext dc, int32_t dx, int32_t dy) {
    Context* c = FindContext(dc);
    if (!c) return false;
    c->state.windowOrg.x += dx;
    c->state.windowOrg.y += dy;
    MetaRecord(dc, 0x020F, {dy, dx});
    return true;
}
bool OffsetViewportOrigin(DeviceContext dc, int32_t dx, int32_t dy) {
    Context* c = FindContext(dc);
    if (!c) return false;
    c->state.viewportOrg.x += dx;
    c->state.viewportOrg.y += dy;
    MetaRecord(dc, 0x0211, {dy, dx});
    return true;
}
bool SetBrushOrigin(DeviceContext dc, int32_t x, int32_t y, DrawPoint* old) {
    Context* c = FindContext(dc);
    if (!c) return false;
    if (old) *old = c->state.brushOrg;
    c->state.brushOrg = {x, y};
    return true;
}
bool GetBrushOrigin(DeviceContext dc, DrawPoint* out) { return ReadState(dc, &ContextState::brushOrg, out); }
bool LogicalToDevice(DeviceContext dc, DrawPoint* points, int count) {
    Context* c = FindContext(dc);
    if (!c || (!points && count)) return false;
    for (int i = 0; i < count; ++i) points[i] = ToDevice(*c, points[i]);
    return true;
}
bool DeviceToLogical(DeviceContext dc, DrawPoint* points, int count) {
    Context* c = FindContext(dc);
    if (!c || (!points && count)) return false;
    for (int i = 0; i < count; ++i) points[i] = ToLogical(*c, points[i]);
    return true;
}
bool GetCurrentPosition(DeviceContext dc, DrawPoint* out) { return ReadState(dc, &ContextState::position, out); }

// ---------------------------------------------------------------------------
// Clipping

namespace {
int ClipKind(Context& c) {
    return EffectiveClip(c).KindCode();
}
DrawRect LogicalRectToDevice(Context& c, int32_t l, int32_t t, int32_t r, int32_t b) {
    DrawPoint a = ToDevice(c, {l, t}), z = ToDevice(c, {r, b});
    return {std::min(a.x, z.x), std::min(a.y, z.y), std::max(a.x, z.x), std::max(a.y, z.y)};
}
}  // namespace

int SelectClipRegion(DeviceContext dc, DrawObject region) { return ExtSelectClipRegion(dc, region, kCombineCopy); }

int ExtSelectClipRegion(DeviceContext dc, DrawObject region, int mode) {
    Context* c = FindContext(dc);
    if (!c || mode < kCombineAnd || mode > kCombineCopy) return kRegionError;
    RegionData* r = FindRegion(region);
    if (!r) {
        if (mode != kCombineCopy) return kRegionError;
        c->state.clip.reset();
    } else if (mode == kCombineCopy) {
        c->state.clip = *r;
    } else {
        const RegionData current = c->state.clip ? *c->state.clip : RegionData::FromRect(DeviceBounds(*c));
        c->state.clip = RegionData::Combine(current, *r, mode);
    }
    MetaRecordClip(*c);
    InvalidateClip(*c);
    return ClipKind(*c);
}

int GetClipRegion(DeviceContext dc, DrawObject region) {
    Context* c = FindContext(dc);
    RegionData* r = FindRegion(region);
    if (!c || !r) return -1;
    if (!c->state.clip) return 0;
    *r = *c->state.clip;
    return 1;
}

int IntersectClipRect(DeviceContext dc, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    Context* c = FindContext(dc);
    if (!c) return kRegionError;
    MetaRecord(dc, 0x0416, {bottom, right, top, left});
    const RegionData rect = RegionData::FromRect(LogicalRectToDevice(*c, left, top, right, bottom));
    c->state.clip = c->state.clip ? RegionData::Combine(*c->state.clip, rect, kCombineAnd) : rect;
    InvalidateClip(*c);
    return ClipKind(*c);
}

int ExcludeClipRect(DeviceContext dc, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    Context* c = FindContext(dc);
    if (!c) return kRegionError;
    MetaRecord(dc, 0x0415, {bottom, right, top, left});
    const RegionData rect = RegionData::FromRect(LogicalRectToDevice(*c, left, top, right, bottom));
    const RegionData current = c->state.clip ? *c->state.clip : RegionData::FromRect(DeviceBounds(*c));
    c->state.clip = RegionData::Combine(current, rect, kCombineDiff);
    InvalidateClip(*c);
    return ClipKind(*c);
}

int OffsetClipRegion(DeviceContext dc, int32_t dx, int32_t dy) {
    Context* c = FindContext(dc);
    if (!c) return kRegionError;
    MetaRecord(dc, 0x0220, {dy, dx});
    if (c->state.clip) {
        // Logical amounts, converted to device units.
        const DrawPoint a = ToDevice(*c, {0, 0}), b = ToDevice(*c, {dx, dy});
        c->state.clip->Offset(b.x - a.x, b.y - a.y);
        InvalidateClip(*c);
    }
    return ClipKind(*c);
}

int GetClipBox(DeviceContext dc, DrawRect* out) {
    Context* c = FindContext(dc);
    if (!c || !out) return kRegionError;
    RegionData r;
    if (c->drawsNothing) {
        r = RegionData::FromRect(DeviceBounds(*c));
        if (c->state.clip) r = RegionData::Combine(r, *c->state.clip, kCombineAnd);
    } else {
        const RegionData& clip = EffectiveClip(*c);
        if (clip.IsEmpty()) {
            *out = {};
            return kRegionNull;
        }
        const DrawPoint o = TargetOffset(*c);
        DrawRect b = clip.Bounds();
        b = {b.left - o.x, b.top - o.y, b.right - o.x, b.bottom - o.y};
        DrawPoint a = ToLogical(*c, {b.left, b.top}), z = ToLogical(*c, {b.right, b.bottom});
        *out = {std::min(a.x, z.x), std::min(a.y, z.y), std::max(a.x, z.x), std::max(a.y, z.y)};
        return clip.KindCode();
    }
    if (r.IsEmpty()) {
        *out = {};
        return kRegionNull;
    }
    const DrawRect b = r.Bounds();
    DrawPoint a = ToLogical(*c, {b.left, b.top}), z = ToLogical(*c, {b.right, b.bottom});
    *out = {std::min(a.x, z.x), std::min(a.y, z.y), std::max(a.x, z.x), std::max(a.y, z.y)};
    return r.KindCode();
}

bool IsRectVisible(DeviceContext dc, const DrawRect& rect) {
    Context* c = FindContext(dc);
    if (!c) return false;
    DrawRect d = LogicalRectToDevice(*c, rect.left, rect.top, rect.right, rect.bottom);
    const DrawPoint o = TargetOffset(*c);
    d = {d.left + o.x, d.top + o.y, d.right + o.x, d.bottom + o.y};
    return EffectiveClip(*c).Intersects(d);
}

bool IsPointVisible(DeviceContext dc, int32_t x, int32_t y) {
    Context* c = FindContext(dc);
    if (!c) return false;
    const DrawPoint d = ToDevice(*c, {x, y});
    const DrawPoint o = TargetOffset(*c);
    return EffectiveClip(*c).Contains(d.x + o.x, d.y + o.y);
}

}  // namespace sys
