// Offscreen pixel buffers, offscreen devices and the offscreen port.
#include "platform/offscreen.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>

#include "platform/graphics_device.h"

namespace {

constexpr std::int32_t kBaseRecordSize = 72;
constexpr std::int32_t kSectionRecordSize = 112;

std::int64_t& MemoryLimit() {
    static std::int64_t limit = 64ll << 20;
    return limit;
}

// The buffers made here and not yet disposed of.
std::unordered_set<Handle>& LiveBuffers() {
    static std::unordered_set<Handle> buffers;
    return buffers;
}

OffscreenBuffer* Record(Handle buffer) {
    if (!buffer || GetHandleSize(buffer) < std::int32_t(sizeof(OffscreenBuffer))) return nullptr;
    return DerefHandleAs<OffscreenBuffer>(buffer);
}

sys::BitmapInfoHeader* DescriptionOf(OffscreenBuffer* b) {
    return reinterpret_cast<sys::BitmapInfoHeader*>(reinterpret_cast<std::uint8_t*>(b) + sizeof(OffscreenBuffer));
}

int RaiseSectionDepth(int depth) {
    if (depth > 24) return 32;
    if (depth > 16) return 24;
    if (depth > 8) return 16;
    if (depth > 4) return 8;
    if (depth > 1) return 4;
    return depth;
}

// The context a device-dependent bitmap of the depth is made compatible
// with: the current port's when it draws at that depth (a window, or a
// memory bitmap of the same format, whose colours the new bitmap shares),
// else the screen's. A port that draws nowhere yet holds only the one-bit
// placeholder bitmap of a fresh memory context; a bitmap compatible with
// that would be one bit deep whatever depth was asked for.
sys::DeviceContext CompatibleContext(int depth) {
    GraphicsPort* port = CurrentPort();
    if (!port || !port->dc) return 0;
    int portDepth = 0;
    if (const sys::DrawObject selected = sys::GetContextBitmap(port->dc)) {
        sys::BitmapInfo info;
        if (sys::GetBitmapInfo(selected, &info)) portDepth = info.planes * info.bitsPixel;
    } else {
        portDepth = sys::QueryDeviceCaps(port->dc, sys::kCapsBitsPixel) * sys::QueryDeviceCaps(port->dc, sys::kCapsPlanes);
    }
    return portDepth == depth ? port->dc : 0;
}

struct PortSave {
    bool active = false;
    Handle device = kNoHandle;
    GraphicsPort* port = nullptr;
    ShortRect portRect{};
    sys::DrawObject clip = 0;
    sys::DrawObject visible = 0;
    sys::DrawObject bounds = 0;
    Handle madeDevice = kNoHandle;
    PixelMapRecord* pixelMap = nullptr;
};

PortSave& Save() {
    static PortSave save;
    return save;
}

struct DeviceCache {
    PixelFormat format;
    Handle device;
};
DeviceCache& CacheSlot(int i) {
    static DeviceCache cache[3] = {{0x1481, kNoHandle}, {0x1488, kNoHandle}, {0x1608, kNoHandle}};
    return cache[i];
}

}  // namespace

void SetOffscreenMemoryLimit(std::int64_t bytes) { MemoryLimit() = bytes; }
std::int64_t GetOffscreenMemoryLimit() { return MemoryLimit(); }

PixelFormat GetScreenPixelFormat() {
    const PixelMapRecord* map = DevicePixelMap(GetCurrentDevice());
    const int depth = map ? map->pixelSize : 32;
    PixelFormat f = PixelFormat(depth & kFormatDepthMask);
    f |= (depth >= 2 && depth <= 8) ? kFormatIndexed : kFormatDirect;
    f |= kFormatMarked;
    if (map && map->baseAddress) f |= kFormatSection;
    return f;
}

PixelFormat ToDibPixelFormat(PixelFormat format) {
    const int depth = format & kFormatDepthMask;
    if (depth == 0) return PixelFormat(format | kFormatSection);
    PixelFormat f = PixelFormat((format & 0xFF80) | kFormatSection | kFormatMarked);
    const int raised = depth == 1 ? 1 : RaiseSectionDepth(depth);
    f |= PixelFormat(raised);
    if (raised == 1 || raised >= 16) f |= kFormatDirect;
    return f;
}

Handle NewOffscreenBuffer(PixelFormat format, std::uint32_t topLeft, std::uint32_t bottomRight, int checkMode,
                          Handle colorTable, bool fill, std::int16_t fillIndex, const RGBColor* fillColor) {
    if ((format & kFormatDepthMask) == 0) {
        const PixelFormat screen = GetScreenPixelFormat();
        format = PixelFormat((format & ~kFormatDepthMask) | screen);
        if (format & kFormatSection) format = ToDibPixelFormat(format);
    }
    if (format & kFormatDirect) {
        fillIndex = -1;
        if (colorTable) DisposeColorTable(colorTable), colorTable = kNoHandle;
    }
    const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
    return BuildOffscreenBuffer(format, topLeft, bottomRight, checkMode, colorTable, fill, fillIndex,
                                fillColor ? *fillColor : white);
}

Handle BuildOffscreenBuffer(PixelFormat format, std::uint32_t topLeft, std::uint32_t bottomRight, int checkMode,
                            Handle colorTable, bool fill, std::int16_t fillIndex, const RGBColor& fillColor) {
    InitGraphics();
    const bool section = format & kFormatSection;
    int depth = format & kFormatDepthMask;
    if (section) depth = RaiseSectionDepth(depth);
    const std::int16_t left = std::int16_t(topLeft & 0xFFFF), top = std::int16_t(topLeft >> 16);
    const std::int16_t right = std::int16_t(bottomRight & 0xFFFF), bottom = std::int16_t(bottomRight >> 16);
    auto refuse = [&]() -> Handle {
        if (colorTable) DisposeColorTable(colorTable);
        return kNoHandle;
    };
    if (left > right || top > bottom || depth == 0) return refuse();
    const std::int64_t width = right - left, height = bottom - top;
    if (checkMode == 1) {
        std::int64_t bytes = width * height;
        if (depth == 32) bytes *= 4;
        else if (depth == 24) bytes *= 3;
        else if (depth == 16) bytes *= 2;
        else if (depth == 4) bytes /= 2;
        else if (depth == 1) bytes /= 8;
        if (bytes > MemoryLimit()) return refuse();
    }
    std::int64_t rowBytes = 0;
    if (section) {
        rowBytes = ((width * depth + 7) / 8 + 3) & ~3;
        if (rowBytes > 32767) return refuse();
    }
    const int colors = section && depth <= 8 ? 1 << depth : 0;
    const std::int32_t descriptionSize = section ? 40 + 4 * colors + (depth == 16 ? 12 : 0) : 0;
    std::int32_t recordSize = section ? kSectionRecordSize + 4 * colors + (depth == 16 ? 12 : 0) : kBaseRecordSize;
    if (format & kFormatMaskSlot) recordSize += 8;
    Handle h = AllocateHandleClear(std::int32_t(sizeof(OffscreenBuffer)) + descriptionSize);
    if (!h) return refuse();
    OffscreenBuffer* b = Record(h);
    b->format = format;
    b->self = h;
    b->memorySize = std::uint32_t(recordSize);
    LiveBuffers().insert(h);
    LockHandle(h);
    b->map.bounds = ShortRect{left, top, right, bottom};
    b->map.rowBytes = std::uint16_t(rowBytes);
    b->unchecked = checkMode == 0 || checkMode == 2 ? 1 : 0;
    b->map.pixelSize = std::uint16_t(depth);
    if (GraphicsPort* port = CurrentPort(); port && port->pixelMap) {
        b->map.hResolution = port->pixelMap->hResolution;
        b->map.vResolution = port->pixelMap->vResolution;
    } else {
        b->map.hResolution = b->map.vResolution = 72 << 16;
    }
    sys::BitmapInfoHeader* description = section ? DescriptionOf(b) : nullptr;
    b->map.bitmapDescription = description;
    auto* quads = description ? reinterpret_cast<sys::RgbQuad*>(description + 1) : nullptr;
    if (section && depth <= 8) {
        if (depth == 1 && (format & (kFormatDirect | kFormatIndexed))) {
            quads[0] = sys::RgbQuad{0, 0, 0, 0};
            quads[1] = sys::RgbQuad{255, 255, 255, 0};
        } else {
            Handle table = colorTable;
            colorTable = kNoHandle;
            if (!table) {
                const PixelMapRecord* device = DevicePixelMap(GetCurrentDevice());
                table = device ? device->colorTable : kNoHandle;
                if (table && CloneHandleInPlace(&table) != kMemoryOk) table = kNoHandle;
                if (table && ColorTableCount(table) < colors) {
                    DisposeColorTable(table);
                    table = NewColorTable(depth);
                }
                b = Record(h);
            }
            if (table) {
                ColorTableRecord(table)->flags &= std::uint16_t(~kDeviceColorTable);
                b->map.colorTable = table;
                b->ownsColorTable = 1;
                ColorSpecsToRGBQuads(ColorTableRecord(table)->entries, quads, std::min(colors, ColorTableCount(table)));
            }
        }
    }
    sys::DrawObject bitmap = 0;
    if (section) {
        *description = sys::BitmapInfoHeader{};
        description->width = std::int32_t(width);
        description->height = std::int32_t(height);
        description->bitCount = std::uint16_t(depth);
        const std::int32_t ppm = std::int32_t(std::lround(double(b->map.hResolution) / 65536.0)) * 3937 / 100;
        description->xPelsPerMeter = description->yPelsPerMeter = ppm;
        std::uint32_t masks[3] = {0xF800, 0x07E0, 0x001F};
        if (depth == 16) {
            description->compression = sys::kCompressionBitFields;
            std::memcpy(reinterpret_cast<std::uint8_t*>(description) + 40, masks, 12);
        }
        std::uint8_t* bits = nullptr;
        if (width > 0 && height > 0)
            bitmap = sys::NewDibSection(*description, quads, sys::kDibRgbColors, depth == 16 ? masks : nullptr, &bits);
        b->map.baseAddress = bits;
        if (bitmap) b->memorySize += std::uint32_t(height * rowBytes);
    } else {
        bitmap = depth == 1 ? sys::NewBitmap(std::int32_t(std::max<std::int64_t>(width, 1)),
                                             std::int32_t(std::max<std::int64_t>(height, 1)), 1, 1, nullptr)
                            : sys::NewCompatibleBitmap(CompatibleContext(depth),
                                                       std::int32_t(std::max<std::int64_t>(width, 1)),
                                                       std::int32_t(std::max<std::int64_t>(height, 1)));
        sys::BitmapInfo info;
        if (bitmap && sys::GetBitmapInfo(bitmap, &info)) {
            b->map.pixelSize = std::uint16_t(info.planes * info.bitsPixel);
            b->map.rowBytes = std::uint16_t(info.widthBytes & kRowBytesMask);
            b->memorySize += std::uint32_t(info.height * info.widthBytes + 24);
        }
    }
    if (colorTable) DisposeColorTable(colorTable);
    b->map.systemBitmap = bitmap;
    if (!bitmap) {
        UnlockHandle(h);
        DisposeOffscreenBuffer(h);
        return kNoHandle;
    }
    if (!(b->map.pixelSize == 1 && !b->map.colorTable && !section)) b->map.rowBytes |= kPixelMapFlag;
    b->fillIndex = fillIndex;
    b->fillColor = fillColor;
    if (fill) FillOffscreenBuffer(&b->map, fillIndex, fillColor);
    UnlockHandle(h);
    return h;
}

void FillOffscreenBuffer(PixelMapRecord* map, std::int16_t fillIndex, const RGBColor& fillColor) {
    if (!map || !map->systemBitmap) return;
    sys::DeviceContext dc = sys::NewMemoryContext(0);
    const sys::DrawObject old = sys::SelectDrawingObject(dc, map->systemBitmap);
    sys::SetWindowOrigin(dc, map->bounds.left, map->bounds.top);
    sys::ColorRef color =
        sys::MakeColorRef(std::uint8_t(fillColor.red >> 8), std::uint8_t(fillColor.green >> 8), std::uint8_t(fillColor.blue >> 8));
    if (fillIndex >= 0) {
        if (const sys::BitmapInfoHeader* h = map->bitmapDescription; h && h->bitCount <= 8) {
            const auto* quads = reinterpret_cast<const sys::RgbQuad*>(h + 1);
            const int index = std::min<int>(fillIndex, (1 << h->bitCount) - 1);
            color = sys::MakeColorRef(quads[index].red, quads[index].green, quads[index].blue);
        } else {
            sys::PaletteEntry e{};
            sys::GetPaletteEntries(GetProgramPalette(), fillIndex, 1, &e);
            color = sys::MakeColorRef(e.red, e.green, e.blue);
        }
    }
    const sys::DrawObject brush = sys::NewSolidBrush(color);
    sys::FillRectWithBrush(dc, ToDrawRect(map->bounds), brush);
    sys::DeleteDrawingObject(brush);
    sys::SelectDrawingObject(dc, old);
    sys::DeleteContext(dc);
}

PixelMapRecord* LockOffscreenBuffer(Handle buffer) {
    OffscreenBuffer* b = Record(buffer);
    if (!b) return nullptr;
    if (!b->locked) {
        LockHandle(buffer);
        b = Record(buffer);
        b->locked = 1;
    }
    b->self = buffer;
    b->maskPointer = (b->format & kFormatMaskSlot) ? b->maskSlot : nullptr;
    if (b->format & kFormatSection) b->map.bitmapDescription = DescriptionOf(b);
    return &b->map;
}

void UnlockOffscreenBuffer(Handle buffer) {
    OffscreenBuffer* b = Record(buffer);
    if (!b || !b->locked) return;
    b->locked = 0;
    UnlockHandle(buffer);
}

bool IsOffscreenBuffer(Handle handle) {
    if (handle == kNoHandle || !LiveBuffers().count(handle)) return false;
    // A buffer freed as a plain handle leaves its id behind: the id must
    // still name a live handle that holds the record the buffer was made with.
    const OffscreenBuffer* b = Record(handle);
    return b && b->self == handle;
}

void DisposeOffscreenBuffer(Handle buffer) {
    OffscreenBuffer* b = Record(buffer);
    if (!b) return;
    LiveBuffers().erase(buffer);
    if (b->ownsColorTable && b->map.colorTable) DisposeColorTable(b->map.colorTable);
    if (b->map.systemBitmap) sys::DeleteDrawingObject(b->map.systemBitmap);
    if (b->format & kFormatMaskSlot) {
        // The mask slot holds the buffer's own mask: a region (kind 1) or a
        // one-bit buffer (kind 3).
        std::uint16_t kind = 0;
        std::uint32_t mask = 0;
        std::memcpy(&kind, b->maskSlot, 2);
        std::memcpy(&mask, b->maskSlot + 4, 4);
        std::memset(b->maskSlot, 0, sizeof b->maskSlot);
        if ((kind & 0xFF) == 1 && mask) sys::DeleteDrawingObject(sys::DrawObject(mask));
        else if ((kind & 0xFF) == 3 && mask && Handle(mask) != buffer) DisposeOffscreenBuffer(Handle(mask));
    }
    FreeHandle(buffer);
}

Handle CloneOffscreenBuffer(Handle model, std::uint32_t topLeft, std::uint32_t bottomRight, int checkMode, bool fill) {
    OffscreenBuffer* m = Record(model);
    if (!m) return kNoHandle;
    Handle table = kNoHandle;
    const int depth = m->map.pixelSize;
    if ((m->format & kFormatSection) && depth <= 8) {
        const auto* quads = reinterpret_cast<const sys::RgbQuad*>(DescriptionOf(m) + 1);
        table = NewColorTableFromQuads(quads, 1 << depth, 0, 0);
    } else if (m->map.colorTable) {
        table = m->map.colorTable;
        if (CloneHandleInPlace(&table) != kMemoryOk) table = kNoHandle;
    }
    m = Record(model);
    const RGBColor fillColor = m->fillColor;
    Handle h = BuildOffscreenBuffer(m->format, topLeft, bottomRight, checkMode, table, fill, m->fillIndex, fillColor);
    if (OffscreenBuffer* b = Record(h)) {
        m = Record(model);
        b->carried = m->carried;
        b->map.hResolution = m->map.hResolution;
        b->map.vResolution = m->map.vResolution;
    }
    return h;
}

void ScaleOffscreenBuffer(Handle buffer, Fixed factor) {
    OffscreenBuffer* b = Record(buffer);
    if (!b) return;
    const ShortRect old = b->map.bounds;
    auto scale = [&](int c) { return std::int16_t(std::lround(double(factor) / 65536.0 * (c - 1) + 1)); };
    const ShortRect bounds{scale(old.left), scale(old.top), scale(old.right), scale(old.bottom)};
    Handle clone = CloneOffscreenBuffer(buffer, PackPoint(bounds.left, bounds.top),
                                        PackPoint(bounds.right, bounds.bottom), 2, false);
    if (!clone) return;
    const std::uint8_t wasLocked = Record(buffer)->locked;
    PixelMapRecord* from = LockOffscreenBuffer(buffer);
    PixelMapRecord* to = LockOffscreenBuffer(clone);
    GraphicsPort* port = CurrentPort();
    GraphicsPort scratch{};
    if (!port) OpenGraphicsPort(&scratch);
    CopyPixelRect(from, to, old, bounds, 0, 0);
    if (!port) CloseGraphicsPort(&scratch), SetCurrentPort(nullptr);
    // The caller's handle keeps its identity and lock state and takes the new pixels.
    OffscreenBuffer* a = Record(buffer);
    OffscreenBuffer* c = Record(clone);
    std::swap(a->map, c->map);
    std::swap(a->memorySize, c->memorySize);
    std::swap(a->ownsColorTable, c->ownsColorTable);
    if (a->format & kFormatSection) {
        // Each description stays inside its own record; the pixel maps point at them.
        const std::int32_t size = std::min(GetHandleSize(buffer), GetHandleSize(clone)) - std::int32_t(sizeof(OffscreenBuffer));
        std::vector<std::uint8_t> tmp(std::size_t(std::max(size, 0)));
        std::memcpy(tmp.data(), DescriptionOf(a), tmp.size());
        std::memcpy(DescriptionOf(a), DescriptionOf(c), tmp.size());
        std::memcpy(DescriptionOf(c), tmp.data(), tmp.size());
        a->map.bitmapDescription = DescriptionOf(a);
        c->map.bitmapDescription = DescriptionOf(c);
    }
    UnlockOffscreenBuffer(clone);
    DisposeOffscreenBuffer(clone);
    if (!wasLocked) UnlockOffscreenBuffer(buffer);
}

// ---------------------------------------------------------------------------
// Devices for offscreen formats

Handle NewDeviceRecord() { return NewGraphicsDevice(0x8000, 0); }

Handle NewOffscreenDevice(PixelFormat format, Handle colorTable) {
    for (int i = 0; i < 3; ++i) {
        DeviceCache& slot = CacheSlot(i);
        if (slot.format == format && slot.device) {
            ++DeviceRecord(slot.device)->useCount;
            if (colorTable) DisposeColorTable(colorTable);
            return slot.device;
        }
    }
    Handle device = NewDeviceRecord();
    if (!device) {
        if (colorTable) DisposeColorTable(colorTable);
        return kNoHandle;
    }
    const int depth = format & kFormatDepthMask;
    GraphicsDevice* d = DeviceRecord(device);
    d->id = 0;
    d->type = depth < 16 ? kIndexedWithPalette : kDirectDevice;
    d->inverseResolution = 4;
    if (const GraphicsDevice* current = DeviceRecord(GetCurrentDevice())) d->rect = current->rect;
    d->attributes = std::uint16_t((1u << 0) | (1u << 14) | (1u << 15));
    d->depth = std::uint32_t(depth);
    d->useCount = 1;
    PixelMapRecord* map = DevicePixelMap(device);
    map->rowBytes = kPixelMapFlag;
    map->hResolution = map->vResolution = 72 << 16;
    map->pixelSize = std::uint16_t(depth);
    map->bounds = d->rect;
    map->baseAddress = (format & kFormatSection) ? reinterpret_cast<std::uint8_t*>(std::uintptr_t(0xFFFFFFFF)) : nullptr;
    if (d->type == kIndexedWithPalette) {
        Handle table = colorTable ? colorTable : NewColorTable((format & kFormatGreyTable) ? depth + 32 : depth);
        FreeHandle(map->colorTable);
        map->colorTable = table;
        if (PixelColorTable* t = ColorTableRecord(table)) t->flags |= kDeviceColorTable;
        sys::BitmapInfoHeader* h = map->bitmapDescription;
        *h = sys::BitmapInfoHeader{};
        h->width = h->height = 32000;
        h->bitCount = std::uint16_t(depth);
        const int count = std::min(ColorTableCount(table), 256);
        if (count) ColorSpecsToRGBQuads(ColorTableRecord(table)->entries, reinterpret_cast<sys::RgbQuad*>(h + 1), count);
    } else {
        if (colorTable) DisposeColorTable(colorTable);
        ColorTableRecord(map->colorTable)->seed = depth == 16 ? 15 : 24;
        ColorTableRecord(map->colorTable)->flags = kDeviceColorTable;
    }
    if ((format & (kFormatDirect | kFormatIndexed | kFormatGreyTable)) && depth <= 8)
        MakeInverseColorTable(DevicePixelMap(device)->colorTable, DeviceRecord(device)->inverseTable, 4);
    for (int i = 0; i < 3; ++i)
        if (CacheSlot(i).format == format && !CacheSlot(i).device) CacheSlot(i).device = device;
    return device;
}

void ReleaseOffscreenDevice(Handle device) {
    if (!device) return;
    for (int i = 0; i < 3; ++i) {
        DeviceCache& slot = CacheSlot(i);
        if (slot.device == device) {
            GraphicsDevice* d = DeviceRecord(device);
            if (d->useCount > 0) --d->useCount;
            if (d->useCount == 0) {
                slot.device = kNoHandle;
                DevicePixelMap(device)->baseAddress = nullptr;
                DisposeGraphicsDevice(device);
            }
            return;
        }
    }
    DevicePixelMap(device)->baseAddress = nullptr;
    DisposeGraphicsDevice(device);
}

// ---------------------------------------------------------------------------
// The offscreen port

GraphicsPort*& OffscreenDrawingPort() {
    static GraphicsPort* port = nullptr;
    return port;
}

GraphicsPort* GetOffscreenDrawingPort() {
    GraphicsPort*& port = OffscreenDrawingPort();
    if (!port) {
        GraphicsPort* saved = CurrentPort();
        port = new GraphicsPort{};
        OpenGraphicsPort(port);
        SetCurrentPort(saved);
    }
    return port;
}

Handle BeginOffscreenPort(PixelFormat format, Handle colorTable, std::uint32_t topLeft, std::uint32_t bottomRight,
                          int checkMode, const RGBColor* fillColor) {
    PortSave& s = Save();
    if (s.active) {
        if (colorTable) DisposeColorTable(colorTable);
        return kNoHandle;
    }
    const PixelFormat screen = GetScreenPixelFormat();
    if ((format & kFormatDepthMask) == 0) {
        format = PixelFormat((format & ~kFormatDepthMask) | screen);
        if (format & kFormatSection) format = ToDibPixelFormat(format);
    }
    s.device = GetCurrentDevice();
    s.madeDevice = kNoHandle;
    if (screen != format) {
        Handle copy = colorTable;
        if (copy && CloneHandleInPlace(&copy) != kMemoryOk) copy = kNoHandle;
        s.madeDevice = NewOffscreenDevice(format, copy);
        if (s.madeDevice) SetCurrentDevice(s.madeDevice);
    }
    Handle buffer = NewOffscreenBuffer(format, topLeft, bottomRight, checkMode, colorTable, fillColor != nullptr, -1,
                                       fillColor);
    if (!buffer) {
        SetCurrentDevice(s.device);
        if (s.madeDevice) ReleaseOffscreenDevice(s.madeDevice);
        s.madeDevice = kNoHandle;
        return kNoHandle;
    }
    s.port = CurrentPort();
    GraphicsPort* port = GetOffscreenDrawingPort();
    SetCurrentPort(port);
    s.pixelMap = port->pixelMap;
    s.portRect = port->portRect;
    s.visible = port->visibleRegion;
    s.clip = sys::NewRectRegion(0, 0, 0, 0);
    GetClipRegion(s.clip);
    const OffscreenBuffer* b = Record(buffer);
    const ShortRect bounds = b->map.bounds;
    port->portRect = bounds;
    sys::SetWindowOrigin(port->dc, bounds.left, bounds.top);
    s.bounds = sys::NewRectRegion(ToDrawRect(bounds));
    port->visibleRegion = sys::NewRectRegion(ToDrawRect(bounds));
    SetClipRegion(s.bounds);
    s.active = true;
    return buffer;
}

PixelMapRecord* SelectOffscreenBuffer(Handle buffer) {
    PixelMapRecord* map = LockOffscreenBuffer(buffer);
    if (!map) return nullptr;
    SetPortPixelMap(map);
    SetForeColorRGB(RGBColor{0, 0, 0});
    SetBackColorRGB(RGBColor{0xFFFF, 0xFFFF, 0xFFFF});
    return map;
}

void EndOffscreenPort() {
    PortSave& s = Save();
    if (!s.active) return;
    GraphicsPort* port = GetOffscreenDrawingPort();
    SetCurrentPort(port);
    sys::DeleteDrawingObject(port->visibleRegion);
    port->visibleRegion = s.visible;
    sys::DeleteDrawingObject(s.bounds);
    s.bounds = 0;
    SetPortPixelMap(s.pixelMap && s.pixelMap != DerefHandleAs<PixelMapRecord>(port->ownPixelMap) ? s.pixelMap : nullptr);
    port->portRect = s.portRect;
    sys::SetWindowOrigin(port->dc, s.portRect.left, s.portRect.top);
    SetClipRegion(s.clip);
    sys::DeleteDrawingObject(s.clip);
    s.clip = 0;
    SetForeColorRGB(RGBColor{0, 0, 0});
    SetBackColorRGB(RGBColor{0xFFFF, 0xFFFF, 0xFFFF});
    SetCurrentPort(s.port);
    if (s.madeDevice) {
        SetCurrentDevice(s.device);
        ReleaseOffscreenDevice(s.madeDevice);
        s.madeDevice = kNoHandle;
    }
    s.active = false;
}

void CloseOffscreenDrawing() {
    if (Save().active) EndOffscreenPort();
    if (GraphicsPort* closing = OffscreenDrawingPort()) {
        GraphicsPort* current = CurrentPort();
        CloseGraphicsPort(closing);
        delete closing;
        OffscreenDrawingPort() = nullptr;
        if (current != closing) SetCurrentPort(current);
    }
    for (int i = 0; i < 3; ++i) {
        DeviceCache& slot = CacheSlot(i);
        if (!slot.device) continue;
        DevicePixelMap(slot.device)->baseAddress = nullptr;
        DisposeGraphicsDevice(slot.device);
        slot.device = kNoHandle;
    }
}
