// The table of drawing objects: pens, brushes, fonts, palettes and the stock
// objects. An object selected into a context is deleted only once no context
// holds it any more.
#include <cstring>

#include "system/draw/draw_internal.h"

namespace sys::draw {
namespace {

struct Table {
    std::vector<std::unique_ptr<Object>> slots{1};  // slot 0 is "none"
    std::vector<uint32_t> free;
    // Region objects come and go by the hundred in a paint: deleted ones
    // are kept for the next, records and all.
    std::vector<std::unique_ptr<Object>> spareRegions;
    DrawObject stock[18] = {};
    size_t live = 0;
};

// Looked up for every object a context selects or draws with: inlined.
[[gnu::always_inline]] inline Table& Objects() {
    static Table table;
    return table;
}

// Handles carry a tag in the top byte so that a stale or foreign number is
// not mistaken for a live object of another slot.
constexpr uint32_t kTag = 0x5D000000u;

DrawObject MakeStock(std::unique_ptr<Object> o) {
    o->stock = true;
    return AddObject(std::move(o));
}

std::unique_ptr<Object> PenObject(const LogicalPen& p) {
    auto o = std::make_unique<Object>();
    o->kind = Kind::Pen;
    o->pen = std::make_unique<Pen>();
    o->pen->record = p;
    return o;
}

std::unique_ptr<Object> BrushObject(const LogicalBrush& b) {
    auto o = std::make_unique<Object>();
    o->kind = Kind::Brush;
    o->brush = std::make_unique<Brush>();
    o->brush->record = b;
    return o;
}

std::unique_ptr<Object> FontObject(const LogicalFont& f) {
    auto o = std::make_unique<Object>();
    o->kind = Kind::Font;
    o->font = std::make_unique<Font>();
    o->font->record = f;
    return o;
}

LogicalFont StockFont(const char* face, int32_t height, int32_t weight, bool fixed) {
    LogicalFont f;
    f.height = height;
    f.weight = weight;
    f.pitchAndFamily = fixed ? 0x31 : 0x22;  // fixed modern / variable swiss
    std::strncpy(f.faceName, face, kFaceNameSize - 1);
    return f;
}

void MakeStockObjects(Table& t) {
    if (t.stock[kStockBlackBrush]) return;
    t.stock[kStockWhiteBrush] = MakeStock(BrushObject({kBrushSolid, MakeColorRef(255, 255, 255), 0}));
    t.stock[kStockLightGrayBrush] = MakeStock(BrushObject({kBrushSolid, MakeColorRef(192, 192, 192), 0}));
    t.stock[kStockGrayBrush] = MakeStock(BrushObject({kBrushSolid, MakeColorRef(128, 128, 128), 0}));
    t.stock[kStockDarkGrayBrush] = MakeStock(BrushObject({kBrushSolid, MakeColorRef(64, 64, 64), 0}));
    t.stock[kStockBlackBrush] = MakeStock(BrushObject({kBrushSolid, 0, 0}));
    t.stock[kStockNullBrush] = MakeStock(BrushObject({kBrushHollow, 0, 0}));
    t.stock[kStockWhitePen] = MakeStock(PenObject({kPenSolid, 0, 0, MakeColorRef(255, 255, 255)}));
    t.stock[kStockBlackPen] = MakeStock(PenObject({kPenSolid, 0, 0, 0}));
    t.stock[kStockNullPen] = MakeStock(PenObject({kPenNull, 0, 0, 0}));
    t.stock[kStockOemFixedFont] = MakeStock(FontObject(StockFont("Courier", 12, 400, true)));
    t.stock[kStockAnsiFixedFont] = MakeStock(FontObject(StockFont("Courier", 12, 400, true)));
    t.stock[kStockAnsiVarFont] = MakeStock(FontObject(StockFont("Arial", 12, 400, false)));
    t.stock[kStockSystemFont] = MakeStock(FontObject(StockFont("Arial", 16, 700, false)));
    t.stock[kStockDeviceDefaultFont] = MakeStock(FontObject(StockFont("Arial", 16, 400, false)));
    t.stock[kStockSystemFixedFont] = MakeStock(FontObject(StockFont("Courier", 16, 400, true)));
    t.stock[kStockDefaultGuiFont] = MakeStock(FontObject(StockFont("Arial", -11, 400, false)));
    // The default palette: the twenty static colours.
    static const uint8_t kStatic[20][3] = {
        {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
        {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
        {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
        {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
    auto o = std::make_unique<Object>();
    o->kind = Kind::Palette;
    o->palette = std::make_unique<Palette>();
    for (const auto& c : kStatic) o->palette->entries.push_back(PaletteEntry{c[0], c[1], c[2], 0});
    t.stock[kStockDefaultPalette] = MakeStock(std::move(o));
}

}  // namespace

DrawObject AddObject(std::unique_ptr<Object> object) {
    auto& t = Objects();
    uint32_t index;
    if (!t.free.empty()) {
        index = t.free.back();
        t.free.pop_back();
        t.slots[index] = std::move(object);
    } else {
        index = uint32_t(t.slots.size());
        if (index >= 0x00FFFFFF) return 0;
        t.slots.push_back(std::move(object));
    }
    ++t.live;
    return kTag | index;
}

Object* Find(DrawObject handle) {
    if ((handle & 0xFF000000u) != kTag) return nullptr;
    auto& t = Objects();
    const uint32_t index = handle & 0x00FFFFFF;
    if (index == 0 || index >= t.slots.size()) return nullptr;
    return t.slots[index].get();
}

Object* Find(DrawObject handle, Kind kind) {
    Object* o = Find(handle);
    return (o && o->kind == kind) ? o : nullptr;
}

Pen* FindPen(DrawObject h) {
    Object* o = Find(h, Kind::Pen);
    return o ? o->pen.get() : nullptr;
}
Brush* FindBrush(DrawObject h) {
    Object* o = Find(h, Kind::Brush);
    return o ? o->brush.get() : nullptr;
}
Font* FindFont(DrawObject h) {
    Object* o = Find(h, Kind::Font);
    return o ? o->font.get() : nullptr;
}
Bitmap* FindBitmap(DrawObject h) {
    Object* o = Find(h, Kind::Bitmap);
    return o ? o->bitmap.get() : nullptr;
}
RegionData* FindRegion(DrawObject h) {
    Object* o = Find(h, Kind::Region);
    return o ? &o->region->data : nullptr;
}
Palette* FindPalette(DrawObject h) {
    Object* o = Find(h, Kind::Palette);
    return o ? o->palette.get() : nullptr;
}

namespace {
std::unique_ptr<Object> TakeRegionObject() {
    auto& spare = Objects().spareRegions;
    std::unique_ptr<Object> o;
    if (!spare.empty()) {
        o = std::move(spare.back());
        spare.pop_back();
    } else {
        o = std::make_unique<Object>();
        o->kind = Kind::Region;
        o->region = std::make_unique<Region>();
    }
    return o;
}
}  // namespace

DrawObject NewRegionObject(RegionData data) {
    std::unique_ptr<Object> o = TakeRegionObject();
    o->region->data = std::move(data);
    return AddObject(std::move(o));
}

DrawObject NewRectRegionObject(const DrawRect& rect) {
    std::unique_ptr<Object> o = TakeRegionObject();
    o->region->data.SetRect(rect);  // in the storage a spare kept
    return AddObject(std::move(o));
}

namespace {
void Destroy(DrawObject handle) {
    auto& t = Objects();
    const uint32_t index = handle & 0x00FFFFFF;
    std::unique_ptr<Object>& o = t.slots[index];
    if (o->kind == Kind::Region && !o->stock && o->region && !o->pen && !o->brush && !o->font && !o->bitmap &&
        !o->palette && t.spareRegions.size() < 64) {
        o->selections = 0;
        o->deletePending = false;
        // A small region's storage stays for the next rectangle; a large
        // one's is given back.
        if (o->region->data.bands.size() <= 4) o->region->data.SetRect({});
        else o->region->data = RegionData();
        t.spareRegions.push_back(std::move(o));
    }
    t.slots[index].reset();
    t.free.push_back(index);
    --t.live;
}
}  // namespace

void AddSelection(DrawObject handle) {
    if (Object* o = Find(handle)) ++o->selections;
}

void ReleaseSelection(DrawObject handle) {
    Object* o = Find(handle);
    if (!o) return;
    if (o->selections > 0) --o->selections;
    if (o->selections == 0 && o->deletePending && !o->stock) Destroy(handle);
}

}  // namespace sys::draw

namespace sys {
using namespace draw;

DrawObject NewPen(uint32_t style, int32_t width, ColorRef color) {
    return NewPenFromRecord(LogicalPen{style, width, 0, color});
}

DrawObject NewPenFromRecord(const LogicalPen& pen) {
    LogicalPen p = pen;
    if ((p.style & kPenStyleMask) > kPenInsideFrame) return 0;
    if (p.widthX < 0) p.widthX = -p.widthX;
    return AddObject(PenObject(p));
}

DrawObject NewSolidBrush(ColorRef color) { return AddObject(BrushObject({kBrushSolid, color, 0})); }

DrawObject NewHatchBrush(uint32_t hatch, ColorRef color) {
    if (hatch > kHatchDiagonalCross) return 0;
    return AddObject(BrushObject({kBrushHatched, color, hatch}));
}

DrawObject NewPatternBrush(DrawObject bitmap) {
    Bitmap* b = FindBitmap(bitmap);
    if (!b || b->width <= 0 || b->height <= 0) return 0;
    auto o = BrushObject({kBrushPattern, 0, bitmap});
    o->brush->pattern = std::make_shared<Bitmap>(*b);
    auto& copy = *o->brush->pattern;
    copy.storage.assign(b->bits, b->bits + size_t(b->stride) * size_t(b->height));
    copy.bits = copy.storage.data();
    copy.selectedInto = 0;
    copy.section = false;
    return AddObject(std::move(o));
}

DrawObject NewDibPatternBrush(const uint8_t* packedDib, size_t size, uint32_t colorUse) {
    DibDescription d;
    size_t used = 0;
    if (!ReadDibDescription(packedDib, size, d, &used)) return 0;
    auto bm = BitmapFromDib(d, packedDib + used, size - used, nullptr, colorUse);
    if (!bm) return 0;
    auto o = BrushObject({kBrushDibPattern, colorUse, 0});
    o->brush->pattern = std::shared_ptr<Bitmap>(std::move(bm));
    return AddObject(std::move(o));
}

DrawObject NewBrushFromRecord(const LogicalBrush& brush) {
    switch (brush.style) {
        case kBrushSolid: return NewSolidBrush(brush.color);
        case kBrushHollow: return AddObject(BrushObject({kBrushHollow, 0, 0}));
        case kBrushHatched: return NewHatchBrush(brush.hatch, brush.color);
        case kBrushPattern: return NewPatternBrush(brush.hatch);
        default: return 0;
    }
}

DrawObject NewFontFromRecord(const LogicalFont& font) {
    LogicalFont f = font;
    f.faceName[kFaceNameSize - 1] = 0;
    return AddObject(FontObject(f));
}

DrawObject NewPalette(const PaletteEntry* entries, int count) {
    if (count <= 0 || count > 4096 || !entries) return 0;
    auto o = std::make_unique<Object>();
    o->kind = Kind::Palette;
    o->palette = std::make_unique<Palette>();
    o->palette->entries.assign(entries, entries + count);
    return AddObject(std::move(o));
}

DrawObject GetStockDrawingObject(int stock) {
    auto& t = Objects();
    MakeStockObjects(t);
    if (stock < 0 || stock >= int(std::size(t.stock))) return 0;
    return t.stock[stock];
}

bool DeleteDrawingObject(DrawObject object) {
    Object* o = Find(object);
    if (!o) return false;
    if (o->stock) return true;  // stock objects are never deleted
    MetaRecordDelete(object);
    if (o->selections > 0) {
        // Still selected: it goes when the last context lets it go.
        o->deletePending = true;
        return true;
    }
    draw::Destroy(object);
    return true;
}

int GetDrawingObjectKind(DrawObject object) {
    Object* o = Find(object);
    if (!o) {
        if (FindContext(object)) {
            Context* c = FindContext(object);
            return c->kind == ContextKind::Memory ? kObjectMemoryContext : kObjectDeviceContext;
        }
        return 0;
    }
    switch (o->kind) {
        case Kind::Pen: return kObjectPen;
        case Kind::Brush: return kObjectBrush;
        case Kind::Font: return kObjectFont;
        case Kind::Bitmap: return kObjectBitmap;
        case Kind::Region: return kObjectRegion;
        case Kind::Palette: return kObjectPalette;
        default: return 0;
    }
}

bool GetPenRecord(DrawObject pen, LogicalPen* out) {
    Pen* p = FindPen(pen);
    if (!p || !out) return false;
    *out = p->record;
    return true;
}

bool GetBrushRecord(DrawObject brush, LogicalBrush* out) {
    Brush* b = FindBrush(brush);
    if (!b || !out) return false;
    *out = b->record;
    return true;
}

bool GetBrushOneBitPattern(DrawObject brush, uint8_t rows[8], ColorRef colors[2]) {
    Brush* b = FindBrush(brush);
    if (!b || !rows || !colors || !b->pattern) return false;
    const Bitmap& bitmap = *b->pattern;
    if (bitmap.bpp != 1 || bitmap.height < 8 || bitmap.width < 1 || bitmap.colors.size() < 2 || !bitmap.bits) return false;
    for (int stored = 0; stored < 8; ++stored) rows[stored] = bitmap.Row(bitmap.height - 1 - stored)[0];
    for (int i = 0; i < 2; ++i) {
        const RgbQuad& q = bitmap.colors[size_t(i)];
        colors[i] = ColorRef(q.red) | ColorRef(q.green) << 8 | ColorRef(q.blue) << 16;
    }
    return true;
}

bool GetFontRecord(DrawObject font, LogicalFont* out) {
    Font* f = FindFont(font);
    if (!f || !out) return false;
    *out = f->record;
    return true;
}

int GetPaletteEntries(DrawObject palette, int start, int count, PaletteEntry* out) {
    Palette* p = FindPalette(palette);
    if (!p) return 0;
    const int n = int(p->entries.size());
    if (!out) return n;
    if (start < 0 || start >= n) return 0;
    count = std::min(count, n - start);
    for (int i = 0; i < count; ++i) out[i] = p->entries[size_t(start + i)];
    return count;
}

int SetPaletteEntries(DrawObject palette, int start, int count, const PaletteEntry* entries) {
    Palette* p = FindPalette(palette);
    if (!p || !entries) return 0;
    const int n = int(p->entries.size());
    if (start < 0 || start >= n) return 0;
    count = std::min(count, n - start);
    for (int i = 0; i < count; ++i) p->entries[size_t(start + i)] = entries[i];
    return count;
}

int AnimatePalette(DrawObject palette, int start, int count, const PaletteEntry* entries) {
    Palette* p = FindPalette(palette);
    if (!p || !entries || start < 0) return 0;
    const int n = int(p->entries.size());
    int replaced = 0;
    for (int i = 0; i < count && start + i < n; ++i) {
        PaletteEntry& entry = p->entries[size_t(start + i)];
        if (!(entry.flags & kPaletteEntryReserved) || !(entries[i].flags & kPaletteEntryReserved)) continue;
        entry = entries[i];
        ++replaced;
    }
    return replaced;
}

int GetNearestPaletteIndex(DrawObject palette, ColorRef color) {
    Palette* p = FindPalette(palette);
    if (!p || p->entries.empty()) return -1;
    int best = 0;
    long bestDistance = -1;
    for (size_t i = 0; i < p->entries.size(); ++i) {
        const auto& e = p->entries[i];
        const long dr = long(e.red) - ColorRed(color), dg = long(e.green) - ColorGreen(color),
                   db = long(e.blue) - ColorBlue(color);
        const long d = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = int(i);
        }
    }
    return best;
}

size_t CountDrawingObjects() { return Objects().live; }

}  // namespace sys
