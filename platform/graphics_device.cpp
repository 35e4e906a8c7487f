// Graphics devices, colour tables, inverse tables and the program palette.
#include "platform/graphics_device.h"

#include <algorithm>
#include <cstring>

#include "platform/graphics_port.h"
#include "platform/offscreen.h"
#include "platform/resource_manager.h"
#include "system/window/messages.h"
#include "system/window/window.h"

namespace {

struct ScreenFormat {
    int depth = 32;
    bool paletteDevice = false;
};

struct GraphicsState {
    bool started = false;
    ScreenFormat screen;
    Handle mainDevice = kNoHandle;
    Handle currentDevice = kNoHandle;
    sys::DrawObject programPalette = 0;
    sys::PaletteEntry paletteEntries[256] = {};
    std::uint8_t inverse[4096] = {};
    bool inverseValid = false;
    Handle paletteSource = kNoHandle;
    sys::RgbQuad standard[256 + 16 + 2] = {};
    bool standardValid = false;
    std::uint8_t patterns[5][8] = {};
    Handle shared[3] = {kNoHandle, kNoHandle, kNoHandle};  // black, white, grey
    void* workBlock = nullptr;
    std::uint32_t seed = 1025;
};

GraphicsState& G() {
    static GraphicsState g;
    return g;
}

constexpr FourCharCode kPatternType = MakeFourCharCode("PAT ");
constexpr FourCharCode kPaletteSourceType = MakeFourCharCode("CLUT");

constexpr std::uint8_t kPatternBits[5][8] = {
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},  // black
    {0xBB, 0xEE, 0xBB, 0xEE, 0xBB, 0xEE, 0xBB, 0xEE},  // dark grey
    {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55},  // grey
    {0x44, 0x11, 0x44, 0x11, 0x44, 0x11, 0x44, 0x11},  // light grey
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // white
};

// The default palette source: a logical palette of the 216 colours of the
// six-level cube (red slowest) and ten levels each of grey, red, green, blue.
Handle BuildDefaultPaletteSource() {
    Handle h = AllocateHandleClear(4 + 256 * 4);
    if (!h) return kNoHandle;
    auto* p = static_cast<std::uint8_t*>(DerefHandle(h));
    p[0] = 0x00, p[1] = 0x03, p[2] = 0x00, p[3] = 0x01;  // version 0x300, 256 entries
    std::uint8_t* e = p + 4;
    static const std::uint8_t cube[6] = {255, 204, 153, 102, 51, 0};
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b) e[0] = cube[r], e[1] = cube[g], e[2] = cube[b], e[3] = 0, e += 4;
    static const std::uint8_t ramp[10] = {238, 221, 187, 170, 136, 119, 85, 68, 34, 17};
    for (int kind = 0; kind < 4; ++kind)
        for (std::uint8_t level : ramp) {
            e[0] = (kind == 0 || kind == 1) ? level : 0;
            e[1] = (kind == 0 || kind == 2) ? level : 0;
            e[2] = (kind == 0 || kind == 3) ? level : 0;
            e[3] = 0;
            e += 4;
        }
    return h;
}

void StaticColors(sys::PaletteEntry out[20]) {
    sys::GetPaletteEntries(sys::GetStockDrawingObject(sys::kStockDefaultPalette), 0, 20, out);
}

void BuildStandardTables() {
    GraphicsState& g = G();
    for (int i = 0; i < 256; ++i) {
        const auto& e = g.paletteEntries[i];
        g.standard[i] = sys::RgbQuad{e.blue, e.green, e.red, 0};
    }
    sys::PaletteEntry stat[20];
    StaticColors(stat);
    for (int i = 0; i < 16; ++i) {
        const auto& e = stat[i < 8 ? i : i + 4];
        g.standard[256 + i] = sys::RgbQuad{e.blue, e.green, e.red, 0};
    }
    g.standard[272] = sys::RgbQuad{0, 0, 0, 0};
    g.standard[273] = sys::RgbQuad{255, 255, 255, 0};
    g.standardValid = true;
}

Handle NewDevicePixelMap() {
    Handle h = AllocateHandleClear(sizeof(PixelMapRecord));
    if (!h) return kNoHandle;
    auto* map = DerefHandleAs<PixelMapRecord>(h);
    map->colorTable = AllocateHandleClear(ColorTableSize(1));
    map->bitmapDescription =
        static_cast<sys::BitmapInfoHeader*>(AllocatePointerClear(sizeof(sys::BitmapInfoHeader) + 256 * 4));
    if (!map->colorTable || !map->bitmapDescription) {
        FreeHandle(map->colorTable);
        FreePointer(map->bitmapDescription);
        FreeHandle(h);
        return kNoHandle;
    }
    return h;
}

}  // namespace

bool IsGraphicsStarted() { return G().started; }

void SetSimulatedScreenFormat(int depth, bool paletteDevice) {
    G().screen.depth = depth;
    G().screen.paletteDevice = paletteDevice && depth <= 8;
    SetPlatformFlag(kPlatformPaletteScreen, G().screen.paletteDevice);
}

int GetScreenDepth() { return G().screen.depth; }
int GetScreenResolution() {
    sys::DeviceContext ic = sys::NewScreenInformationContext();
    int dpi = sys::QueryDeviceCaps(ic, sys::kCapsLogPixelsX);
    sys::DeleteContext(ic);
    return dpi > 0 ? dpi : 96;
}

const std::uint8_t* StandardPatternBits(StandardPattern which) {
    InitGraphics();
    return G().patterns[int(which)];
}

Handle SharedPatternRecord(StandardPattern which) {
    InitGraphics();
    switch (which) {
        case StandardPattern::Black: return G().shared[0];
        case StandardPattern::White: return G().shared[1];
        case StandardPattern::Grey: return G().shared[2];
        default: return kNoHandle;
    }
}

void InitGraphics() {
    GraphicsState& g = G();
    if (g.started) return;
    g.started = true;
    // The standard patterns and the palette source come from the resource
    // chain (a language module may replace them); the built-in tables stand
    // in while no resource file holds them.
    for (int i = 4; i >= 0; --i) {
        std::memcpy(g.patterns[i], kPatternBits[i], 8);
        Handle pattern = LoadResourceByType(kPatternType, std::int16_t(i + 1));
        if (pattern && GetHandleSize(pattern) >= 8) std::memcpy(g.patterns[i], DerefHandle(pattern), 8);
        if (pattern) ReleaseResourceHandle(pattern);
    }
    g.paletteSource = LoadResourceByType(kPaletteSourceType, 256);
    if (g.paletteSource && GetHandleSize(g.paletteSource) >= 4) {
        DetachResourceHandle(g.paletteSource);
    } else {
        if (g.paletteSource) ReleaseResourceHandle(g.paletteSource);
        g.paletteSource = BuildDefaultPaletteSource();
    }
    BuildProgramPalette();
    BuildStandardTables();
    g.mainDevice = NewGraphicsDevice(0, 0);
    g.currentDevice = g.mainDevice;
    struct {
        int slot;
        StandardPattern bits;
        std::uint8_t flags;
    } shared[3] = {{0, StandardPattern::Black, kPatternStandardGrey | kPatternSolid},
                   {1, StandardPattern::White, kPatternStandardGrey | kPatternSolid},
                   {2, StandardPattern::Grey, kPatternStandardGrey | kPatternIrregular}};
    for (const auto& s : shared) {
        Handle h = NewPatternRecord();
        if (!h) continue;
        PatternRecord* p = PatternRecordOf(h);
        std::memcpy(p->bits, g.patterns[int(s.bits)], 8);
        p->flags = s.flags;
        g.shared[s.slot] = h;
    }
    g.workBlock = AllocatePointerClear(2088);
}

void ShutdownGraphics() {
    GraphicsState& g = G();
    if (!g.started) return;
    CloseOffscreenDrawing();
    FreePointer(g.workBlock);
    g.workBlock = nullptr;
    for (Handle& h : g.shared) {
        if (PatternRecord* p = PatternRecordOf(h); p && p->brush) sys::DeleteDrawingObject(p->brush);
        FreeHandle(h);
        h = kNoHandle;
    }
    DisposeGraphicsDevice(g.mainDevice);
    g.mainDevice = g.currentDevice = kNoHandle;
    g.standardValid = false;
    if (g.programPalette) sys::DeleteDrawingObject(g.programPalette);
    g.programPalette = 0;
    FreeHandle(g.paletteSource);
    g.paletteSource = kNoHandle;
    g.inverseValid = false;
    DefaultPolygonProc(0, kNoHandle);
    g.started = false;
}

Handle GetPaletteSource() { return G().paletteSource; }
sys::DrawObject GetProgramPalette() {
    InitGraphics();
    return G().programPalette;
}
const std::uint8_t* GetProgramInverseTable() {
    InitGraphics();
    return G().inverseValid ? G().inverse : nullptr;
}

bool BuildProgramPalette() {
    GraphicsState& g = G();
    sys::PaletteEntry entries[256] = {};
    sys::PaletteEntry stat[20];
    StaticColors(stat);
    for (int i = 0; i < 10; ++i) entries[i] = stat[i], entries[246 + i] = stat[10 + i];
    int place = 10;
    if (Handle src = g.paletteSource) {
        const auto* p = static_cast<const std::uint8_t*>(DerefHandle(src));
        const int count = std::min<int>(p[2] | p[3] << 8, (GetHandleSize(src) - 4) / 4);
        for (int i = 0; i < count && place < 246; ++i) {
            const std::uint8_t* e = p + 4 + 4 * i;
            bool isStatic = false;
            for (const auto& s : stat)
                if (s.red == e[0] && s.green == e[1] && s.blue == e[2]) isStatic = true;
            if (isStatic) continue;
            entries[place++] = sys::PaletteEntry{e[0], e[1], e[2], 4};
        }
    }
    if (g.programPalette && std::memcmp(entries, g.paletteEntries, sizeof entries) == 0) return false;
    if (g.programPalette) sys::DeleteDrawingObject(g.programPalette);
    std::memcpy(g.paletteEntries, entries, sizeof entries);
    g.programPalette = sys::NewPalette(entries, 256);
    if (!g.programPalette) return true;
    for (int r = 255; r >= 0; r -= 17)
        for (int gr = 255; gr >= 0; gr -= 17)
            for (int b = 255; b >= 0; b -= 17)
                g.inverse[(r / 17) << 8 | (gr / 17) << 4 | (b / 17)] = std::uint8_t(
                    sys::GetNearestPaletteIndex(g.programPalette, sys::MakeColorRef(std::uint8_t(r), std::uint8_t(gr), std::uint8_t(b))));
    g.inverseValid = true;
    return true;
}

int StandardColorCount(int depth) { return depth == 8 ? 256 : depth == 4 ? 16 : (depth >= 1 && depth < 8) ? 2 : 0; }

const sys::RgbQuad* GetStandardColorTable(int depth, sys::RgbQuad* out) {
    InitGraphics();
    GraphicsState& g = G();
    if (!g.standardValid) BuildStandardTables();
    const sys::RgbQuad* table = nullptr;
    if (depth == 8) table = g.standard;
    else if (depth == 4) table = g.standard + 256;
    else if (depth >= 1 && depth < 8) table = g.standard + 272;
    if (table && out) std::memcpy(out, table, sizeof(sys::RgbQuad) * StandardColorCount(depth));
    return table;
}

// ---------------------------------------------------------------------------
// Devices

GraphicsDevice* DeviceRecord(Handle device) { return device ? DerefHandleAs<GraphicsDevice>(device) : nullptr; }
PixelMapRecord* DevicePixelMap(Handle device) {
    GraphicsDevice* d = DeviceRecord(device);
    return d && d->pixelMap ? DerefHandleAs<PixelMapRecord>(d->pixelMap) : nullptr;
}

Handle NewGraphicsDevice(std::uint16_t reference, std::int32_t mode) {
    Handle h = AllocateHandleClear(sizeof(GraphicsDevice));
    if (!h) return kNoHandle;
    Handle map = NewDevicePixelMap();
    Handle inverse = AllocateHandleClear(sizeof(InverseColorTable));
    if (!map || !inverse) {
        if (map) {
            auto* m = DerefHandleAs<PixelMapRecord>(map);
            FreeHandle(m->colorTable);
            FreePointer(m->bitmapDescription);
            FreeHandle(map);
        }
        FreeHandle(inverse);
        FreeHandle(h);
        return kNoHandle;
    }
    GraphicsDevice* d = DeviceRecord(h);
    d->pixelMap = map;
    d->inverseTable = inverse;
    d->useCount = 1;
    if (!(reference & 0x8000)) InitGraphicsDevice(reference, mode, h);
    return h;
}

void InitGraphicsDevice(std::uint16_t reference, std::int32_t mode, Handle device) {
    if (mode < 0 || !device) return;
    GraphicsState& g = G();
    GraphicsDevice* d = DeviceRecord(device);
    d->reference = reference;
    d->id = 0;
    d->reserved[0] = d->reserved[1] = 0;
    d->inverseResolution = 4;
    d->attributes = kDeviceAttributesAtSetUp;
    sys::DeviceContext ic = sys::NewScreenInformationContext();
    const int width = std::clamp(sys::QueryDeviceCaps(ic, sys::kCapsHorzRes), 1, 32767);
    const int height = std::clamp(sys::QueryDeviceCaps(ic, sys::kCapsVertRes), 1, 32767);
    const int dpi = std::max(1, sys::QueryDeviceCaps(ic, sys::kCapsLogPixelsX));
    sys::DeleteContext(ic);
    const int depth = g.screen.depth;
    PixelMapRecord* map = DerefHandleAs<PixelMapRecord>(d->pixelMap);
    map->bitmapDescription->size = 40;
    map->bitmapDescription->width = width;
    map->bitmapDescription->height = height;
    map->bitmapDescription->planes = 1;
    map->bitmapDescription->bitCount = std::uint16_t(depth);
    map->hResolution = map->vResolution = Fixed(dpi) << 16;
    map->pixelSize = std::uint16_t(depth);
    d->depth = std::uint32_t(depth);
    d->type = g.screen.paletteDevice ? kIndexedWithPalette : depth <= 8 ? kIndexedDevice : kDirectDevice;
    d->rect = ShortRect{0, 0, std::int16_t(width), std::int16_t(height)};
    map->bounds = d->rect;
    map->rowBytes = depth > 1 ? kPixelMapFlag : 0;
    map->baseAddress = nullptr;
    map->systemBitmap = 0;
    if (d->type == kDirectDevice) {
        ResizeHandle(map->colorTable, ColorTableSize(1));
        std::memset(DerefHandle(map->colorTable), 0, ColorTableSize(1));
        ColorTableRecord(map->colorTable)->flags = kDeviceColorTable;
        ResizeHandle(d->inverseTable, 6);
        std::memset(DerefHandle(d->inverseTable), 0, 6);
        return;
    }
    const int count = 1 << depth;
    sys::RgbQuad quads[256];
    const sys::RgbQuad* standard = GetStandardColorTable(depth, nullptr);
    const int standardCount = StandardColorCount(depth);
    for (int i = 0; i < count; ++i) quads[i] = i < standardCount ? standard[i] : sys::RgbQuad{};
    ResizeHandle(map->colorTable, ColorTableSize(count));
    PixelColorTable* table = ColorTableRecord(map->colorTable);
    table->seed = 0;
    table->flags = kDeviceColorTable;
    table->count = std::uint16_t(count - 1);
    RGBQuadsToColorSpecs(quads, table->entries, count);
    std::memcpy(reinterpret_cast<std::uint8_t*>(map->bitmapDescription) + 40, quads, 4 * count);
    if (depth == 8 && g.inverseValid) {
        ResizeHandle(d->inverseTable, sizeof(InverseColorTable));
        auto* inv = DerefHandleAs<InverseColorTable>(d->inverseTable);
        inv->seed = 0;
        inv->resolution = 4;
        std::memcpy(inv->indexes, g.inverse, 4096);
    } else {
        MakeInverseColorTable(map->colorTable, d->inverseTable, 4);
    }
}

void DisposeGraphicsDevice(Handle device) {
    GraphicsDevice* d = DeviceRecord(device);
    if (!d) return;
    if (PixelMapRecord* map = DevicePixelMap(device)) {
        FreeHandle(map->colorTable);
        FreePointer(map->bitmapDescription);
        if (map->systemBitmap) sys::DeleteDrawingObject(map->systemBitmap);
        FreeHandle(d->pixelMap);
    }
    FreeHandle(d->inverseTable);
    if (G().currentDevice == device) G().currentDevice = G().mainDevice == device ? kNoHandle : G().mainDevice;
    FreeHandle(device);
}

Handle GetCurrentDevice() {
    InitGraphics();
    return G().currentDevice;
}
void SetCurrentDevice(Handle device) {
    InitGraphics();
    G().currentDevice = device;
}
Handle GetMainDevice() {
    InitGraphics();
    return G().mainDevice;
}

void SetDeviceAttribute(Handle device, int bit, bool on) {
    if (GraphicsDevice* d = DeviceRecord(device)) {
        if (on) d->attributes |= std::uint16_t(1u << bit);
        else d->attributes &= std::uint16_t(~(1u << bit));
    }
}
bool TestDeviceAttribute(Handle device, int bit) {
    GraphicsDevice* d = DeviceRecord(device);
    return d && (d->attributes >> bit) & 1;
}

bool RefreshDevices(std::int32_t* depth, std::int32_t* resolution, bool* paletteFlag, sys::DrawObject* palette,
                    Handle* inverseTable) {
    InitGraphics();
    GraphicsState& g = G();
    if (BuildProgramPalette()) BuildStandardTables();
    InitGraphicsDevice(0, 0, g.mainDevice);
    if (depth) *depth = g.screen.depth;
    if (resolution) *resolution = GetScreenResolution();
    if (paletteFlag) *paletteFlag = g.screen.paletteDevice;
    if (palette) *palette = g.programPalette;
    if (inverseTable) *inverseTable = DeviceRecord(g.mainDevice)->inverseTable;
    ForEachGraphicsPort(RefreshScreenPortMap, nullptr);
    return true;
}

// ---------------------------------------------------------------------------
// Pixel map records and colour tables

Handle NewPixelMapRecord() {
    InitGraphics();
    Handle h = AllocateHandleClear(sizeof(PixelMapRecord));
    if (!h) return kNoHandle;
    if (const PixelMapRecord* device = DevicePixelMap(GetCurrentDevice()))
        *DerefHandleAs<PixelMapRecord>(h) = *device;
    Handle table = AllocateHandleClear(ColorTableSize(1));
    DerefHandleAs<PixelMapRecord>(h)->colorTable = table;
    return h;
}

void CopyPixelMapRecord(Handle from, Handle to) {
    if (!from || !to) return;
    auto* dst = DerefHandleAs<PixelMapRecord>(to);
    if (PixelColorTable* old = ColorTableRecord(dst->colorTable); old && !(old->flags & kDeviceColorTable))
        FreeHandle(dst->colorTable);
    *dst = *DerefHandleAs<PixelMapRecord>(from);
    Handle table = dst->colorTable;
    if (table && CloneHandleInPlace(&table) == kMemoryOk) {
        dst = DerefHandleAs<PixelMapRecord>(to);
        dst->colorTable = table;
        ColorTableRecord(table)->flags &= std::uint16_t(~kDeviceColorTable);
    } else {
        DerefHandleAs<PixelMapRecord>(to)->colorTable = kNoHandle;
    }
}

void DisposePixelMapRecord(Handle map) {
    if (!map) return;
    auto* m = DerefHandleAs<PixelMapRecord>(map);
    if (PixelColorTable* t = ColorTableRecord(m->colorTable); t && !(t->flags & kDeviceColorTable))
        FreeHandle(m->colorTable);
    FreeHandle(map);
}

PixelColorTable* ColorTableRecord(Handle table) {
    if (!table || GetHandleSize(table) < kColorTableHeaderSize) return nullptr;
    return DerefHandleAs<PixelColorTable>(table);
}
int ColorTableCount(Handle table) {
    PixelColorTable* t = ColorTableRecord(table);
    if (!t) return 0;
    const int room = (GetHandleSize(table) - kColorTableHeaderSize) / 8;
    return std::min<int>(t->count + 1, room);
}

Handle NewColorTableFromQuads(const sys::RgbQuad* quads, int count, std::uint32_t seed, std::uint16_t flags) {
    Handle h = AllocateHandleClear(ColorTableSize(std::max(count, 1)));
    if (!h) return kNoHandle;
    PixelColorTable* t = ColorTableRecord(h);
    t->seed = seed;
    t->flags = flags;
    t->count = std::uint16_t(count - 1);
    RGBQuadsToColorSpecs(quads, t->entries, count);
    return h;
}

Handle NewColorTable(int depth) {
    if (depth > 64) depth -= 64;
    if (depth >= 33 && depth <= 40) {
        const int n = depth - 32, count = 1 << n;
        Handle h = AllocateHandleClear(ColorTableSize(count));
        if (!h) return kNoHandle;
        PixelColorTable* t = ColorTableRecord(h);
        t->seed = std::uint32_t(depth);
        t->count = std::uint16_t(count - 1);
        const std::uint32_t step = 65792u >> n;
        for (int i = 0; i < count; ++i) {
            // Two levels are black and white; other ramps stop short of white.
            const std::uint32_t level = n == 1 ? std::uint32_t(i) * 65535 : std::uint32_t(i) * step;
            t->entries[i] = ColorSpec{std::uint16_t(i), std::uint16_t(level), std::uint16_t(level), std::uint16_t(level)};
        }
        return h;
    }
    if (depth < 1 || depth > 8) return kNoHandle;
    const int count = 1 << depth;
    sys::RgbQuad quads[256] = {};
    const sys::RgbQuad* standard = GetStandardColorTable(depth, nullptr);
    const int have = StandardColorCount(depth);
    for (int i = 0; i < count && i < have; ++i) quads[i] = standard[i];
    return NewColorTableFromQuads(quads, count, std::uint32_t(depth), 0);
}

void DisposeColorTable(Handle table) { FreeHandle(table); }
std::uint32_t NextColorTableSeed() { return G().seed++; }

void ColorSpecsToRGBQuads(const ColorSpec* specs, sys::RgbQuad* out, int count) {
    for (int i = 0; i < count; ++i)
        out[i] = sys::RgbQuad{std::uint8_t(specs[i].blue >> 8), std::uint8_t(specs[i].green >> 8),
                              std::uint8_t(specs[i].red >> 8), 0};
}

void RGBQuadsToColorSpecs(const sys::RgbQuad* quads, ColorSpec* out, int count) {
    for (int i = 0; i < count; ++i)
        out[i] = ColorSpec{std::uint16_t(i), std::uint16_t(quads[i].red * 257), std::uint16_t(quads[i].green * 257),
                           std::uint16_t(quads[i].blue * 257)};
}

int FindNearestColorIndex(const ColorSpec* specs, int count, std::uint16_t red, std::uint16_t green,
                          std::uint16_t blue) {
    if (count <= 0) return 0;
    for (int i = count - 1; i >= 0; --i)
        if (specs[i].red == red && specs[i].green == green && specs[i].blue == blue) return i;
    int best = -1;
    if (red == green && green == blue) {
        std::int32_t bestDistance = 0;
        for (int i = 0; i < count; ++i) {
            const ColorSpec& s = specs[i];
            if (s.red != s.green || s.green != s.blue) continue;
            const std::int32_t d = std::abs(std::int32_t(s.red) - red);
            if (best < 0 || d < bestDistance) best = i, bestDistance = d;
        }
        return best < 0 ? count - 1 : best;
    }
    std::uint32_t bestDistance = 0;
    for (int i = 0; i < count; ++i) {
        const ColorSpec& s = specs[i];
        auto sq = [](std::int32_t a, std::int32_t b) { return std::uint32_t(std::int64_t(a - b) * (a - b) >> 16); };
        const std::uint32_t d = sq(s.red, red) + sq(s.green, green) + sq(s.blue, blue);
        if (best < 0 || d < bestDistance) best = i, bestDistance = d;
    }
    return best;
}

void MakeInverseColorTable(Handle table, Handle inverse, int resolution) {
    PixelColorTable* t = ColorTableRecord(table);
    if (!t || !inverse) return;
    if (!ResizeHandle(inverse, sizeof(InverseColorTable))) return;
    t = ColorTableRecord(table);
    const int count = ColorTableCount(table);
    auto* inv = DerefHandleAs<InverseColorTable>(inverse);
    inv->seed = t->seed;
    inv->resolution = std::uint16_t(resolution);
    for (int r = 65535; r >= 0; r -= 4369)
        for (int g = 65535; g >= 0; g -= 4369)
            for (int b = 65535; b >= 0; b -= 4369)
                inv->indexes[(r / 4369) << 8 | (g / 4369) << 4 | (b / 4369)] = std::uint8_t(FindNearestColorIndex(
                    t->entries, count, std::uint16_t(r), std::uint16_t(g), std::uint16_t(b)));
}

void AnimatePaletteEntries(int start, int last, const ColorSpec* specs) {
    GraphicsPort* port = CurrentPort();
    if (!port || !specs) return;
    sys::DrawObject palette = sys::GetCurrentDrawingObject(port->dc, sys::kObjectPalette);
    if (!palette) return;
    if (start >= 0) {
        for (int i = 0; i <= last; ++i) {
            sys::PaletteEntry e{std::uint8_t(specs[i].red >> 8), std::uint8_t(specs[i].green >> 8),
                                std::uint8_t(specs[i].blue >> 8), 1};
            sys::SetPaletteEntries(palette, start + i, 1, &e);
        }
    } else {
        for (int i = 0; i <= last; ++i) {
            sys::PaletteEntry e{std::uint8_t(specs[i].red >> 8), std::uint8_t(specs[i].green >> 8),
                                std::uint8_t(specs[i].blue >> 8), 1};
            sys::SetPaletteEntries(palette, specs[i].value, 1, &e);
        }
    }
}

Handle NewPaletteFromColorTable(Handle table) {
    const int count = ColorTableCount(table);
    if (count > 256) return kNoHandle;
    Handle h = AllocateHandleClear(4 + 256 * 4);
    if (!h) return kNoHandle;
    auto* p = static_cast<std::uint8_t*>(DerefHandle(h));
    p[0] = 0x00, p[1] = 0x03;
    p[2] = std::uint8_t(count), p[3] = std::uint8_t(count >> 8);
    const PixelColorTable* t = ColorTableRecord(table);
    for (int i = 0; i < count; ++i) {
        p[4 + 4 * i] = std::uint8_t(t->entries[i].red >> 8);
        p[5 + 4 * i] = std::uint8_t(t->entries[i].green >> 8);
        p[6 + 4 * i] = std::uint8_t(t->entries[i].blue >> 8);
    }
    return h;
}

void DisposePaletteHandle(Handle palette) { FreeHandle(palette); }

// ---------------------------------------------------------------------------
// Window palettes

void SetWindowPalette(GraphicsPort* port, Handle table, bool background) {
    if (!port || !table) return;
    Handle source = NewPaletteFromColorTable(table);
    if (!source) return;
    port->paletteTable = table;
    port->paletteFlags = background ? 0xE000 : 0x8000;
    FreeHandle(G().paletteSource);
    G().paletteSource = source;
    RefreshDevices(nullptr, nullptr, nullptr, nullptr, nullptr);
    if (background && port->window) sys::SendWindowMessage(port->window, sys::kMessageQueryNewPalette);
}

Handle GetWindowPaletteTable(GraphicsPort* port) { return port ? port->paletteTable : kNoHandle; }

void RealizePortPalette(GraphicsPort* port) {
    if (!port || !port->dc) return;
    sys::SelectContextPalette(port->dc, GetProgramPalette(), false);
    if (sys::RealizeContextPalette(port->dc) > 0 && port->window) sys::InvalidateWindowRect(port->window, nullptr, true);
}
