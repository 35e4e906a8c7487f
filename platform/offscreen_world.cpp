// Offscreen graphics worlds.
#include "platform/offscreen_world.h"

#include <algorithm>
#include <cstring>

namespace {

bool AllowedDepth(int depth) {
    return depth == 0 || depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16 || depth == 32;
}

bool IsWorld(const GraphicsPort* port) { return port && (port->flags & kPortKindMask) == kWorldPort; }

int Width(const ShortRect& r) { return r.right - r.left; }
int Height(const ShortRect& r) { return r.bottom - r.top; }

sys::RgbQuad* DescriptionColors(sys::BitmapInfoHeader* h) { return reinterpret_cast<sys::RgbQuad*>(h + 1); }

}  // namespace

bool MergeWithStaticColors(Handle source, Handle destination) {
    if (!destination) return false;
    if (!ResizeHandle(destination, ColorTableSize(256))) return false;
    sys::PaletteEntry stat[20];
    sys::GetPaletteEntries(sys::GetStockDrawingObject(sys::kStockDefaultPalette), 0, 20, stat);
    PixelColorTable* d = ColorTableRecord(destination);
    d->count = 255;
    auto entryOf = [](const sys::PaletteEntry& e) {
        return ColorSpec{0, std::uint16_t(e.red << 8), std::uint16_t(e.green << 8), std::uint16_t(e.blue << 8)};
    };
    for (int i = 0; i < 10; ++i) d->entries[i] = entryOf(stat[i]), d->entries[246 + i] = entryOf(stat[10 + i]);
    const int count = ColorTableCount(source);
    const PixelColorTable* s = ColorTableRecord(source);
    int place = 10;
    for (int i = 0; i < count && place < 246; ++i) {
        const ColorSpec c = s->entries[i];
        bool isStatic = false;
        for (const auto& e : stat)
            isStatic |= e.red == (c.red >> 8) && e.green == (c.green >> 8) && e.blue == (c.blue >> 8);
        if (!isStatic) d->entries[place++] = ColorSpec{0, c.red, c.green, c.blue};
    }
    return true;
}

Handle NewWorldDevice(int depth, const ShortRect& bounds, Handle colorTable) {
    Handle device = NewGraphicsDevice(0x8000, 0);
    if (!device) return kNoHandle;
    GraphicsDevice* d = DeviceRecord(device);
    const int width = Width(bounds), height = Height(bounds);
    d->reference = 0xFFFF;
    d->id = 0;
    d->type = depth == 8 ? kIndexedWithPalette : depth <= 4 ? kIndexedDevice : kDirectDevice;
    d->inverseResolution = 4;
    d->attributes = 0;
    d->rect = ShortRect{0, 0, std::int16_t(width), std::int16_t(height)};
    d->depth = std::uint32_t(depth);
    PixelMapRecord* map = DevicePixelMap(device);
    map->pixelSize = std::uint16_t(depth);
    const int rowBytes = ((width * depth + 7) / 8 + 3) & ~3;
    map->rowBytes = std::uint16_t((rowBytes & kRowBytesMask) | (depth >= 2 ? kPixelMapFlag : 0));
    map->bounds = ShortRect{0, 0, std::int16_t((width + 3) & ~3), std::int16_t(height)};
    map->hResolution = map->vResolution = Fixed(GetScreenResolution()) << 16;
    sys::BitmapInfoHeader* h = map->bitmapDescription;
    *h = sys::BitmapInfoHeader{};
    if (d->type == kDirectDevice) {
        ResizeHandle(map->colorTable, 24);
        std::memset(DerefHandle(map->colorTable), 0, 24);
        ColorTableRecord(map->colorTable)->flags = kDeviceColorTable;
        ResizeHandle(d->inverseTable, 9);
        std::memset(DerefHandle(d->inverseTable), 0, 9);
        return device;
    }
    const int count = 1 << depth;
    sys::RgbQuad* quads = DescriptionColors(h);
    if (!colorTable) {
        GetStandardColorTable(depth, quads);
        ResizeHandle(map->colorTable, ColorTableSize(count));
        PixelColorTable* t = ColorTableRecord(DevicePixelMap(device)->colorTable);
        t->seed = 0, t->flags = kDeviceColorTable, t->count = std::uint16_t(count - 1);
        RGBQuadsToColorSpecs(quads, t->entries, count);
    } else {
        // A caller's table is merged with the static colours; depths below 8
        // keep the first 2^depth colours of the merge.
        Handle merged = AllocateHandleClear(ColorTableSize(256));
        if (!merged || !MergeWithStaticColors(colorTable, merged)) {
            FreeHandle(merged);
            DisposeGraphicsDevice(device);
            return kNoHandle;
        }
        map = DevicePixelMap(device);
        ColorSpecsToRGBQuads(ColorTableRecord(merged)->entries, DescriptionColors(map->bitmapDescription), count);
        ResizeHandle(map->colorTable, ColorTableSize(count));
        PixelColorTable* t = ColorTableRecord(DevicePixelMap(device)->colorTable);
        t->seed = 0, t->flags = kDeviceColorTable, t->count = std::uint16_t(count - 1);
        std::memcpy(t->entries, ColorTableRecord(merged)->entries, 8u * count);
        FreeHandle(merged);
    }
    map = DevicePixelMap(device);
    d = DeviceRecord(device);
    const std::uint8_t* programInverse = GetProgramInverseTable();
    const sys::RgbQuad* program = GetStandardColorTable(8, nullptr);
    bool samePalette = programInverse != nullptr;
    for (int i = 0; samePalette && i < count; ++i) {
        const sys::RgbQuad& a = DescriptionColors(map->bitmapDescription)[i];
        samePalette = a.red == program[i].red && a.green == program[i].green && a.blue == program[i].blue;
    }
    if (samePalette) {
        ResizeHandle(d->inverseTable, 4103);
        auto* inv = static_cast<std::uint8_t*>(DerefHandle(DeviceRecord(device)->inverseTable));
        std::memset(inv, 0, 6);
        inv[4] = 4;
        std::memcpy(inv + 6, programInverse, 4096);
    } else {
        MakeInverseColorTable(map->colorTable, d->inverseTable, 4);
    }
    return device;
}

std::int16_t NewOffscreenWorld(OffscreenWorld** out, int depth, const ShortRect& bounds, Handle colorTable,
                               Handle device, std::uint32_t flags) {
    if (!AllowedDepth(depth)) return kWorldBadDepth;
    if (!out) return kWorldBadArgument;
    *out = nullptr;
    if ((flags & kWorldUseDevice) && !device) return kWorldBadArgument;
    InitGraphics();
    GraphicsPort* savedPort = CurrentPort();
    const Handle savedDevice = GetCurrentDevice();
    auto* world = static_cast<OffscreenWorld*>(AllocatePointerClear(sizeof(OffscreenWorld)));
    if (!world) return kWorldNoPixels;
    bool madeDevice = false;
    Handle worldDevice;
    if (flags & kWorldUseDevice) worldDevice = device;
    else if (depth == 0) worldDevice = GetMainDevice();
    else worldDevice = NewWorldDevice(depth, bounds, colorTable), madeDevice = true;
    if (!worldDevice) {
        FreePointer(world);
        return kWorldNoPixels;
    }
    SetCurrentDevice(worldDevice);
    OpenGraphicsPort(world);
    std::int16_t result = 0;
    const int worldDepth = int(DeviceRecord(worldDevice)->depth);
    PixelMapRecord* map = world->pixelMap;
    const PixelMapRecord* deviceMap = DevicePixelMap(worldDevice);
    sys::BitmapInfoHeader* h = deviceMap->bitmapDescription;
    if (!madeDevice) {
        // A device of somebody else keeps its description; the world takes a copy.
        h = static_cast<sys::BitmapInfoHeader*>(AllocatePointerClear(40 + 4 * 256));
        if (h && deviceMap->bitmapDescription) std::memcpy(static_cast<void*>(h), deviceMap->bitmapDescription, 40 + 4 * 256);
        world->flags2 |= kWorldOwnDescription;
    }
    const int width = Width(bounds), height = Height(bounds);
    if (!h) {
        result = kWorldNoPixels;
    } else {
        *h = sys::BitmapInfoHeader{};
        h->width = width;
        h->height = height;
        h->bitCount = std::uint16_t(worldDepth);
        map->bitmapDescription = h;
        map->bounds = ShortRect{0, 0, std::int16_t(width), std::int16_t(height)};
        map->pixelSize = std::uint16_t(worldDepth);
        const int rowBytes = ((width * worldDepth + 7) / 8 + 3) & ~3;
        map->rowBytes = std::uint16_t((rowBytes & kRowBytesMask) | (worldDepth >= 2 ? kPixelMapFlag : 0));
        std::uint8_t* bits = nullptr;
        sys::DrawObject section = 0;
        if (width > 0 && height > 0)
            section = sys::NewDibSection(*h, worldDepth <= 8 ? DescriptionColors(h) : nullptr, sys::kDibRgbColors,
                                         nullptr, &bits);
        if (!section && width > 0 && height > 0) {
            result = kWorldNoSection;
        } else if (section && !bits) {
            sys::DeleteDrawingObject(section);
            result = kWorldNoPixels;
        } else {
            map->baseAddress = bits;
            map->systemBitmap = section;
            if (section && DeviceRecord(worldDevice)->type != kDirectDevice && worldDepth <= 8)
                sys::SetDibSectionColors(section, 0, 1 << worldDepth, DescriptionColors(h));
            if (bits) std::memset(bits, 0xFF, std::size_t(height) * std::size_t(rowBytes));
            world->portRect = map->bounds;
            sys::SetRectRegion(world->visibleRegion, 0, 0, width, height);
        }
    }
    if (result != 0) {
        if (world->flags2 & kWorldOwnDescription) FreePointer(h);
        map->bitmapDescription = nullptr;
        CloseGraphicsPort(world);
        FreePointer(world);
        if (madeDevice) DisposeGraphicsDevice(worldDevice);
    } else {
        world->paletteTable = worldDevice;
        world->swappedBitmap = 0;
        if (!madeDevice) world->flags2 |= kWorldDeviceNotOwned;
        world->flags = (world->flags & ~kPortKindMask) | kWorldPort;
        *out = world;
    }
    SetCurrentPort(savedPort);
    SetCurrentDevice(savedDevice);
    return result;
}

void DisposeOffscreenWorld(OffscreenWorld* world) {
    if (!IsWorld(world)) return;
    if (CurrentPort() == world) SetCurrentPort(nullptr);
    if (world->swappedBitmap) {
        sys::SelectDrawingObject(world->dc, world->swappedBitmap);
        world->swappedBitmap = 0;
    }
    PixelMapRecord* map = world->pixelMap;
    sys::BitmapInfoHeader* description = map ? map->bitmapDescription : nullptr;
    if (map && map->systemBitmap) sys::DeleteDrawingObject(map->systemBitmap), map->systemBitmap = 0;
    const Handle device = world->paletteTable;
    const std::uint16_t flags2 = world->flags2;
    world->paletteTable = kNoHandle;
    CloseGraphicsPort(world);
    if (flags2 & kWorldOwnDescription) FreePointer(description);
    if (!(flags2 & kWorldDeviceNotOwned)) {
        if (GetCurrentDevice() == device) SetCurrentDevice(GetMainDevice());
        DisposeGraphicsDevice(device);
    }
    FreePointer(world);
}

std::int32_t UpdateOffscreenWorld(OffscreenWorld** variable, int depth, const ShortRect* bounds, Handle colorTable,
                                  Handle device, std::uint32_t flags) {
    OffscreenWorld* world = variable ? *variable : nullptr;
    if (!IsWorld(world) || !world->pixelMap) return kWorldBadArgument;
    if ((flags & kWorldKeepPositions) && (flags & kWorldScalePicture)) return kWorldBadArgument;
    if (!(flags & (kWorldKeepPositions | kWorldScalePicture))) return 0;
    if (!AllowedDepth(depth)) return kWorldBadDepth;
    if ((flags & kWorldUseDevice) && !device) return 0;
    const int oldDepth = world->pixelMap->pixelSize;
    const int newDepth = depth == 0 ? GetScreenDepth() : (flags & kWorldUseDevice) ? int(DeviceRecord(device)->depth) : depth;
    const ShortRect oldBounds = world->pixelMap->bounds;
    const ShortRect newBounds = bounds ? *bounds : oldBounds;
    const ShortRect copySource = (flags & kWorldKeepPositions) && bounds ? newBounds : oldBounds;
    if (newDepth == oldDepth && newBounds == oldBounds) {
        if (!device && colorTable) {
            Handle merged = AllocateHandleClear(2056);
            bool same = false;
            if (merged && MergeWithStaticColors(colorTable, merged)) {
                const Handle worldTable = DevicePixelMap(world->paletteTable)->colorTable;
                // The merged table keeps the given table's entry count.
                const int n = std::min(ColorTableCount(worldTable), 256);
                same = n > 0 && ColorTableCount(colorTable) == ColorTableCount(worldTable);
                for (int i = 0; same && i < n; ++i) {
                    const ColorSpec a = ColorTableRecord(merged)->entries[i], b = ColorTableRecord(worldTable)->entries[i];
                    same = a.red == b.red && a.green == b.green && a.blue == b.blue;
                }
            }
            FreeHandle(merged);
            if (same) return 0;
        }
    }
    OffscreenWorld* fresh = nullptr;
    if (NewOffscreenWorld(&fresh, depth, newBounds, colorTable, device, flags) != 0)
        return std::int32_t(kWorldUpdateFailed);
    GraphicsPort* savedPort = nullptr;
    Handle savedDevice = kNoHandle;
    GetOffscreenWorld(&savedPort, &savedDevice);
    SetOffscreenWorld(fresh, kNoHandle);
    CopyPixelRect(world->pixelMap, fresh->pixelMap, copySource, newBounds, kDitherCopyMode, 0);
    SetOffscreenWorld(savedPort == world ? fresh : savedPort, savedDevice);
    std::uint32_t result = 0x00100000;
    if (newDepth != oldDepth) result |= 0x00020000;
    if (newDepth >= 2 && newDepth <= 7) result |= 0x40000000;
    result |= (flags & kWorldScalePicture) && !(copySource == newBounds) ? 0x20000000 : 0x10000000;
    if (PixelMapRowBytes(*fresh->pixelMap) != PixelMapRowBytes(*world->pixelMap)) result |= 0x00080000;
    if (!(world->flags2 & kWorldDeviceNotOwned) && fresh->paletteTable == world->paletteTable)
        world->flags2 |= kWorldDeviceNotOwned;
    DisposeOffscreenWorld(world);
    *variable = fresh;
    return std::int32_t(result);
}

void SetOffscreenWorld(GraphicsPort* port, Handle device) {
    SetCurrentPort(port);
    if (IsWorld(port) && port->pixelMap && port->pixelMap->systemBitmap && !port->swappedBitmap) {
        port->swappedBitmap = sys::SelectDrawingObject(port->dc, port->pixelMap->systemBitmap);
        sys::SelectClipRegion(port->dc, 0);
        sys::SetWindowOrigin(port->dc, 0, 0);
    }
    if (IsWorld(port)) SetCurrentDevice(port->paletteTable);
    else if (device) SetCurrentDevice(device);
}

void GetOffscreenWorld(GraphicsPort** port, Handle* device) {
    if (port) *port = CurrentPort();
    if (device) *device = GetCurrentDevice();
}

Handle GetWorldDevice(GraphicsPort* world) { return IsWorld(world) ? world->paletteTable : GetCurrentDevice(); }
Handle GetWorldPixelMap(GraphicsPort* world) { return IsWorld(world) ? world->ownPixelMap : kNoHandle; }
bool LockWorldPixels(Handle pixelMap) { return pixelMap != kNoHandle; }
void UnlockWorldPixels(Handle) {}
std::uint8_t GetWorldPixelsState(Handle pixelMap) {
    return pixelMap ? std::uint8_t(GetHandleState(pixelMap) & kHandleLockedBit) : 0;
}
void SetWorldPixelsState(Handle pixelMap, std::uint8_t state) {
    if (pixelMap && (state & 0x80)) LockHandle(pixelMap);
}
