#include "pictures/picture_render.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "callbacks/callback_registry.h"
#include "colour/colour_helpers.h"
#include "geometry/regions/shape_region.h"
#include "pictures/halftone_screens.h"
#include "pictures/transformed_drawing.h"
#include "model/item_caches.h"
#include "model/preference_records.h"
#include "pictures/picture_display.h"
#include "pictures/preview_colour.h"
#include "pictures/raster_source.h"
#include "platform/graphics_device.h"
#include "platform/graphics_port.h"
#include "platform/metafile_playback.h"
#include "platform/transform.h"

namespace {

constexpr RGBColor kWhite{0xFFFF, 0xFFFF, 0xFFFF};
constexpr RGBColor kBlack{0, 0, 0};
// The working form: 32-bit direct pixels in a system bitmap section.
constexpr PixelFormat kWorkingFormat = kFormatMarked | kFormatSection | kFormatDirect | 32;
constexpr PixelFormat kGreyMaskFormat = 0x1608;
constexpr std::int32_t kInfoHeaderOffset = 60;

struct DataFacts {
    bool raster = false;
    int bits = 24;
    bool direct = false;
    int colors = 0;  // colour-table entries behind the info header
};

DataFacts DescribeData(Handle data) {
    DataFacts f;
    if (data == kNoHandle || GetHandleSize(data) < std::int32_t(sizeof(ConvertedPictureHeader))) return f;
    const auto* head = DerefHandleAs<const ConvertedPictureHeader>(data);
    f.direct = (head->flags & kPictureFlagDirect) || (head->lineArtMode & kLineArtDirect);
    if (head->kind != kPictureKindBitmap || GetHandleSize(data) < kInfoHeaderOffset + 40) return f;
    sys::BitmapInfoHeader info;
    std::memcpy(&info, DerefHandleAs<const std::uint8_t>(data) + kInfoHeaderOffset, sizeof info);
    f.raster = true;
    f.bits = info.bitCount;
    if (info.bitCount <= 8) f.colors = info.clrUsed ? std::int32_t(std::min<std::uint32_t>(info.clrUsed, 256)) : 1 << info.bitCount;
    return f;
}

OffscreenBuffer* Buffer(Handle h) { return h ? DerefHandleAs<OffscreenBuffer>(h) : nullptr; }

Handle NewBuffer(PixelFormat format, std::int32_t width, std::int32_t height, int checkMode, Handle table,
                 const RGBColor& fill) {
    if (width <= 0 || height <= 0 || width > 32767 || height > 32767) {
        if (table) DisposeColorTable(table);
        return kNoHandle;
    }
    return NewOffscreenBuffer(format, PackPoint(0, 0), PackPoint(std::int16_t(width), std::int16_t(height)), checkMode,
                              table, true, -1, &fill);
}

// A buffer in the working form, of the buffer's size and with its ground
// (both read before the allocation, which may move the buffer's record).
Handle NewWorkingBufferLike(const OffscreenBuffer* b) {
    const ShortRect bounds = b->map.bounds;
    const RGBColor ground = b->fillColor;
    return NewOffscreenBuffer(kWorkingFormat, PackPoint(0, 0),
                              PackPoint(std::int16_t(bounds.right - bounds.left), std::int16_t(bounds.bottom - bounds.top)),
                              0, kNoHandle, true, -1, &ground);
}

void DrawDataDirectly(Handle buffer, Handle data);
void CopyBuffer(Handle from, Handle to, std::int16_t mode);

// Draws the converted picture data over the whole buffer; buffers of other
// forms than the working one receive it through a working buffer.
// While it lives, a device of the buffer's depth is the current one when the
// current device has another (a one-bit printer's while a page prints):
// the colours drawn and copied into the buffer are then the buffer's, not
// those the current device can show.
class BufferDeviceScope {
public:
    explicit BufferDeviceScope(Handle buffer) {
        const OffscreenBuffer* b = Buffer(buffer);
        const PixelMapRecord* current = DevicePixelMap(GetCurrentDevice());
        if (!current || current->pixelSize == b->map.pixelSize) return;
        Handle table = b->map.colorTable;
        if (table && CloneHandleInPlace(&table) != kMemoryOk) table = kNoHandle;
        made_ = NewOffscreenDevice(PixelFormat(b->format & ~kFormatMaskSlot), table);
        if (!made_) return;
        saved_ = GetCurrentDevice();
        SetCurrentDevice(made_);
    }
    ~BufferDeviceScope() {
        if (!made_) return;
        SetCurrentDevice(saved_);
        ReleaseOffscreenDevice(made_);
    }
    BufferDeviceScope(const BufferDeviceScope&) = delete;
    BufferDeviceScope& operator=(const BufferDeviceScope&) = delete;

private:
    Handle made_ = kNoHandle, saved_ = kNoHandle;
};

void DrawDataInto(Handle buffer, Handle data) {
    const BufferDeviceScope device(buffer);
    OffscreenBuffer* b = Buffer(buffer);
    if ((b->format & 0x4BF) == (kWorkingFormat & 0x4BF) && b->map.baseAddress) return DrawDataDirectly(buffer, data);
    Handle working = NewWorkingBufferLike(b);
    if (!working) return DrawDataDirectly(buffer, data);
    DrawDataDirectly(working, data);
    CopyBuffer(working, buffer, kCopyMode);
    DisposeOffscreenBuffer(working);
}

void DrawDataDirectly(Handle buffer, Handle data) {
    PixelMapRecord* map = LockOffscreenBuffer(buffer);
    if (!map) return;
    GraphicsPort* saved = CurrentPort();
    GraphicsPort port{};
    OpenGraphicsPort(&port);
    SetPortPixelMap(map);
    const ShortRect bounds = map->bounds;
    DrawPictureData(data, ShortRect{0, 0, std::int16_t(bounds.right - bounds.left), std::int16_t(bounds.bottom - bounds.top)});
    SetPortPixelMap(nullptr);
    CloseGraphicsPort(&port);
    SetCurrentPort(saved);
    UnlockOffscreenBuffer(buffer);
}

// Copies one buffer's pixels over another of the same size.
void CopyBuffer(Handle from, Handle to, std::int16_t mode) {
    PixelMapRecord* s = LockOffscreenBuffer(from);
    PixelMapRecord* d = LockOffscreenBuffer(to);
    if (s && d) {
        // The copy runs in a port of its own, whatever port is current.
        GraphicsPort* saved = CurrentPort();
        GraphicsPort port{};
        OpenGraphicsPort(&port);
        CopyPixelRect(s, d, s->bounds, d->bounds, mode, 0);
        CloseGraphicsPort(&port);
        SetCurrentPort(saved);
    }
    UnlockOffscreenBuffer(to);
    UnlockOffscreenBuffer(from);
}

// A buffer deeper than one bit or with a colour table.
bool IsPixelMap(Handle h) { return Buffer(h)->map.pixelSize > 1 || Buffer(h)->map.colorTable != kNoHandle; }

std::int32_t Width(Handle h) { return Buffer(h)->map.bounds.right - Buffer(h)->map.bounds.left; }
std::int32_t Height(Handle h) { return Buffer(h)->map.bounds.bottom - Buffer(h)->map.bounds.top; }

// A new buffer of the format holding the source's pixels; the source stays.
Handle ConvertBuffer(Handle source, PixelFormat format, Handle table) {
    Handle out = NewBuffer(format, Width(source), Height(source), 0, table, Buffer(source)->fillColor);
    if (!out) return kNoHandle;
    CopyBuffer(source, out, kCopyMode);
    return out;
}

// Row y (top down) of a 32-bit section buffer.
std::uint32_t* WorkingRow(Handle h, std::int32_t y) {
    OffscreenBuffer* b = Buffer(h);
    const sys::BitmapInfoHeader* info = b->map.bitmapDescription;
    const std::int32_t height = Height(h);
    const std::int32_t stored = info && info->height > 0 ? height - 1 - y : y;
    return reinterpret_cast<std::uint32_t*>(b->map.baseAddress + std::int64_t(stored) * PixelMapRowBytes(b->map));
}

// A copy of the colour table behind the data's info header.
Handle CopyDataColorTable(Handle data, const DataFacts& f) {
    if (f.colors <= 0 || GetHandleSize(data) < kInfoHeaderOffset + 40 + 4 * f.colors) return kNoHandle;
    const auto* quads = reinterpret_cast<const sys::RgbQuad*>(DerefHandleAs<const std::uint8_t>(data) + kInfoHeaderOffset + 40);
    std::vector<sys::RgbQuad> copy(quads, quads + f.colors);
    return NewColorTableFromQuads(copy.data(), f.colors, 0, 0);
}

Handle GreyTable() {
    std::vector<sys::RgbQuad> quads(256);
    for (int i = 0; i < 256; ++i) quads[std::size_t(i)] = sys::RgbQuad{std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0};
    return NewColorTableFromQuads(quads.data(), 256, 0, 0);
}

std::uint32_t GreyLevel16(const RGBColor& c) {
    return (2u * c.red + 5u * c.green + c.blue) / 8;
}

// The grey window applied to every pixel of a working buffer: white inside
// the window of grey levels around the colour's, black outside.
void ApplyGreyWindowToPixels(Handle working, const RGBColor* color, std::int32_t tolerance) {
    std::uint32_t low = 65535, high = 65535;
    if (color || tolerance != 0) {
        const std::uint32_t c = color ? GreyLevel16(*color) : 65535;
        const auto t = std::uint32_t(std::max(tolerance, 0));
        low = t > c ? 0 : c - t;
        high = std::min<std::uint32_t>(c + t, 65535);
    }
    for (std::int32_t y = 0; y < Height(working); ++y) {
        std::uint32_t* row = WorkingRow(working, y);
        for (std::int32_t x = 0; x < Width(working); ++x) {
            const std::uint32_t p = row[x];
            const std::uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            bool white;
            if (low == 65535 && high == 65535) white = r == 255 && g == 255 && b == 255;
            else {
                const std::uint32_t level = ((2 * r + 5 * g + b) >> 3) * 257;
                white = level >= low && level <= high;
            }
            row[x] = white ? 0x00FFFFFFu : 0;
        }
    }
}

// The selection mask: the grey rendering seen through a 256-entry table
// whose entries within the tolerance of the colour's grey are white.
Handle SelectionMask(Handle grey, PixelFormat format, const RGBColor* color, std::int32_t tolerance) {
    bool table[256] = {};
    const bool whiteColor = !color || (color->red == 0xFFFF && color->green == 0xFFFF && color->blue == 0xFFFF);
    if (!(tolerance == 0 && whiteColor)) {
        // In 64 bits: a tolerance near the 32-bit limit takes every level.
        const std::int64_t g = color ? GreyLevel16(*color) : 65535;
        const std::int64_t from = tolerance > g ? 0 : (g - tolerance) / 256;
        const std::int64_t to = std::min<std::int64_t>((g + tolerance) / 256, 255);
        for (std::int64_t i = from; i <= to; ++i) table[i] = true;
    }
    Handle working = ConvertBuffer(grey, kWorkingFormat, kNoHandle);
    if (!working) return kNoHandle;
    for (std::int32_t y = 0; y < Height(working); ++y) {
        std::uint32_t* row = WorkingRow(working, y);
        for (std::int32_t x = 0; x < Width(working); ++x) {
            // The grey rendering's index is its level.
            const std::uint32_t level = row[x] & 0xFF;
            row[x] = table[level] ? 0x00FFFFFFu : 0;
        }
    }
    if ((format & 0x4BF) == (kWorkingFormat & 0x4BF) || (format & kFormatDepthMask) == 0) return working;
    Handle out = ConvertBuffer(working, format, kNoHandle);
    DisposeOffscreenBuffer(working);
    return out;
}

// Inverts the buffer's pixels in place.
void InvertBuffer(Handle buffer) {
    Handle copy = ConvertBuffer(buffer, Buffer(buffer)->format, kNoHandle);
    if (!copy) return;
    CopyBuffer(copy, buffer, kNotCopyMode);
    DisposeOffscreenBuffer(copy);
}

// Turns every pixel of a working buffer black or white by its grey level
// against the dither matrix, the matrix fixed to the coordinates the
// buffer's top left has on the page so that neighbouring renderings meet
// without a seam. Pure white stays white and pure black black.
void DitherToBlackAndWhite(Handle working, std::int32_t originX, std::int32_t originY) {
    for (std::int32_t y = 0; y < Height(working); ++y) {
        std::uint32_t* row = WorkingRow(working, y);
        const std::uint8_t* order = kDitherOrder[(originY + y) & 7];
        for (std::int32_t x = 0; x < Width(working); ++x) {
            const std::uint32_t p = row[x];
            const std::uint32_t grey = (2 * ((p >> 16) & 0xFF) + 5 * ((p >> 8) & 0xFF) + (p & 0xFF)) / 8;
            row[x] = grey >= 4u * order[(originX + x) & 7] + 2 ? 0x00FFFFFFu : 0;
        }
    }
}

// Hands the source's mask over to the destination, which from then on
// owns it; the source is left without one. Nothing when it has none.
void MoveMask(Handle source, Handle destination) {
    OffscreenBuffer* s = Buffer(source);
    if (!(s->format & kFormatMaskSlot) || !s->maskPointer) return;
    OffscreenBuffer* d = Buffer(destination);
    std::memcpy(d->maskSlot, s->maskSlot, sizeof d->maskSlot);
    d->maskPointer = d->maskSlot;
    d->format = PixelFormat(d->format | kFormatMaskSlot);
    std::memset(s->maskSlot, 0, sizeof s->maskSlot);
    s->maskPointer = nullptr;
    s->format = PixelFormat(s->format & ~kFormatMaskSlot);
}

}  // namespace

// A one-bit buffer of the format holding the pixels reduced to black and
// white, at the source's place; the source stays, its mask moves over.
// None without memory.
Handle ReduceToOneBit(Handle source, PixelFormat format) {
    Handle working = ConvertBuffer(source, kWorkingFormat, kNoHandle);
    if (!working) return kNoHandle;
    const ShortRect bounds = Buffer(source)->map.bounds;
    // The picture's halftone screen when one is prepared for it.
    if (IsHalftoneScreenPrepared()) {
        Buffer(working)->map.bounds = bounds;
        const ShortPoint size{std::int16_t(bounds.right - bounds.left), std::int16_t(bounds.bottom - bounds.top)};
        Handle screened = ScreenOffscreenBuffer(nullptr, working, size, GetPreparedHalftoneScreen().resolution, nullptr);
        DisposeOffscreenBuffer(working);
        if (!screened) return kNoHandle;
        MoveMask(source, screened);
        return screened;
    }
    DitherToBlackAndWhite(working, bounds.left, bounds.top);
    const PixelFormat oneBit =
        PixelFormat((format & ~(kFormatDepthMask | kFormatIndexed | kFormatGreyTable)) | kFormatMarked | kFormatDirect | 1);
    Handle out = ConvertBuffer(working, oneBit, kNoHandle);
    DisposeOffscreenBuffer(working);
    if (!out) return kNoHandle;
    Buffer(out)->map.bounds = bounds;
    MoveMask(source, out);
    return out;
}

namespace {

// Draws the data into a one-bit buffer through its grey levels, reduced
// by the dither matrix.
void DrawDataReducedToOneBit(Handle buffer, Handle data) {
    Handle working = NewWorkingBufferLike(Buffer(buffer));
    if (!working) return DrawDataInto(buffer, data);
    DrawDataDirectly(working, data);
    DitherToBlackAndWhite(working, 0, 0);
    CopyBuffer(working, buffer, kCopyMode);
    DisposeOffscreenBuffer(working);
}

// Draws the data into the buffer through the grey window: the window is
// taken on the picture's own grey levels, before the buffer's format
// reduces them.
void DrawDataThroughGreyWindow(Handle buffer, Handle data, const RGBColor* color, std::int32_t tolerance) {
    Handle working = NewWorkingBufferLike(Buffer(buffer));
    if (!working) {
        // Without room for the picture's own pixels the window is taken on
        // the buffer's.
        DrawDataInto(buffer, data);
        working = ConvertBuffer(buffer, kWorkingFormat, kNoHandle);
        if (!working) return;
    } else {
        DrawDataDirectly(working, data);
    }
    ApplyGreyWindowToPixels(working, color, tolerance);
    CopyBuffer(working, buffer, kCopyMode);
    DisposeOffscreenBuffer(working);
}

// A one-bit picture is drawn into a buffer as its plain black and white:
// the display mode its data keeps for the screen (painting only its
// black, or clearing with it) is set aside for the drawing and put back.
class LineArtCopyScope {
public:
    LineArtCopyScope(Handle data, bool lineArt) : data_(lineArt ? data : kNoHandle) {
        if (!data_) return;
        SetupRasterSource(data_, kRasterSourceDescribe, 0, nullptr);
        saved_ = GetRasterSourceState().lineArtMode;
        SetupRasterSource(data_, kRasterSourceSetLineArt, 0, nullptr);
    }
    ~LineArtCopyScope() {
        if (data_) SetupRasterSource(data_, kRasterSourceSetLineArt, saved_, nullptr);
    }
    LineArtCopyScope(const LineArtCopyScope&) = delete;
    LineArtCopyScope& operator=(const LineArtCopyScope&) = delete;

private:
    Handle data_;
    std::uint16_t saved_ = 0;
};

// The opaque pixels of a non-raster picture: drawn on white and on black,
// what differs from the untouched ground on either is the picture.
sys::DrawObject MetafileCoverage(Handle data, std::int32_t width, std::int32_t height) {
    const PixelFormat oneBit = kFormatMarked | kFormatSection | kFormatDirect | 1;
    Handle white = NewBuffer(oneBit, width, height, 0, kNoHandle, kWhite);
    Handle black = NewBuffer(oneBit, width, height, 0, kNoHandle, kBlack);
    sys::DrawObject region = 0;
    if (white && black) {
        DrawDataInto(black, data);
        InvertBuffer(black);
        DrawDataInto(white, data);
        CopyBuffer(black, white, kOrMode);
        Buffer(white)->fillColor = kBlack;
        region = sys::NewRectRegion(0, 0, 0, 0);
        PixelMapRecord* map = LockOffscreenBuffer(white);
        // A picture that paints nothing keeps its empty mask: all of what
        // lies below shows through it.
        if (region && (!map || BitMapToRegion(region, map) != 0)) {
            sys::DeleteDrawingObject(region);
            region = 0;
        }
        UnlockOffscreenBuffer(white);
    }
    if (white) DisposeOffscreenBuffer(white);
    if (black) DisposeOffscreenBuffer(black);
    return region;
}

void SetMask(Handle buffer, sys::DrawObject region) {
    OffscreenBuffer* b = Buffer(buffer);
    if (!region || !(b->format & kFormatMaskSlot)) {
        if (region) sys::DeleteDrawingObject(region);
        b->format = PixelFormat(b->format & ~kFormatMaskSlot);
        b->maskPointer = nullptr;
        return;
    }
    ShapeRegion mask;
    mask.kind = kShapeRegionSystem;
    mask.handle = region;
    std::memcpy(b->maskSlot, &mask, sizeof mask);
    b->maskPointer = b->maskSlot;
}

// The rendering in the system-bitmap form the caller asked for. A picture
// drawn from records below 9 bits is rendered into a plain bitmap; a caller
// that asked for a section gets one of the rendering's format, read from the
// bitmap (through the screen palette on a palette display), and the other
// way round. The mask moves over and the rendering is freed; none when the
// new buffer cannot be made or filled.
Handle InRequestedSectionForm(Handle rendered, PixelFormat requested, int checkMode) {
    OffscreenBuffer* r = Buffer(rendered);
    if ((r->format & kFormatSection) == (requested & kFormatSection)) return rendered;
    const bool toSection = requested & kFormatSection;
    const PixelFormat target = toSection ? ToDibPixelFormat(PixelFormat(r->format | kFormatSection))
                                         : PixelFormat(r->format & ~kFormatSection);
    Handle table = r->map.colorTable;
    if (table && CloneHandleInPlace(&table) != kMemoryOk) table = kNoHandle;
    const RGBColor ground = Buffer(rendered)->fillColor;
    const std::uint32_t corner = PackPoint(std::int16_t(Width(rendered)), std::int16_t(Height(rendered)));
    Handle out = NewOffscreenBuffer(target, PackPoint(0, 0), corner, checkMode, table, false, -1, &ground);
    bool filled = false;
    if (out) {
        r = Buffer(rendered);
        OffscreenBuffer* o = Buffer(out);
        const OffscreenBuffer* section = toSection ? o : r;
        const sys::BitmapInfoHeader* header = section->map.bitmapDescription;
        sys::DibDescription dib;
        dib.header = *header;
        const auto* quads = reinterpret_cast<const sys::RgbQuad*>(header + 1);
        if (header->bitCount <= 8) dib.colors.assign(quads, quads + (1 << header->bitCount));
        if (header->compression == sys::kCompressionBitFields) std::memcpy(dib.masks, quads, sizeof dib.masks);
        const std::uint32_t rows = std::uint32_t(Height(rendered));
        const sys::DeviceContext dc = sys::NewMemoryContext(0);
        const GraphicsDevice* device = DeviceRecord(GetCurrentDevice());
        const bool palette = device && device->type == kIndexedWithPalette;
        sys::DrawObject old = 0;
        if (palette) old = sys::SelectContextPalette(dc, GetProgramPalette(), true), sys::RealizeContextPalette(dc);
        if (toSection)
            filled = sys::GetDibPixels(dc, r->map.systemBitmap, 0, rows, o->map.baseAddress, dib, sys::kDibRgbColors) ==
                     std::int32_t(rows);
        else
            filled = sys::SetDibPixels(dc, o->map.systemBitmap, 0, rows, r->map.baseAddress,
                                       std::size_t(PixelMapRowBytes(r->map)) * rows, dib, sys::kDibRgbColors) ==
                     std::int32_t(rows);
        if (palette) sys::SelectContextPalette(dc, old, true);
        sys::DeleteContext(dc);
    }
    if (filled) {
        OffscreenBuffer* o = Buffer(out);
        r = Buffer(rendered);
        o->carried = r->carried;
        o->reserved = r->reserved;
        MoveMask(rendered, out);
    } else if (out) {
        DisposeOffscreenBuffer(out);
        out = kNoHandle;
    }
    DisposeOffscreenBuffer(rendered);
    return out;
}

// The picture's pixel class: the box's own when known, else the class of
// the bitmap's header (line art, grey, indexed colour, 16-bit, deeper).
std::uint16_t PixelClassOf(PictureBoxRecord* box, const DataFacts& f) {
    const std::uint16_t known = GetPictureColorClass(box);
    if (known != 0 || !f.raster) return known;
    if (f.bits > 8) return f.bits == 16 ? 4 : 5;
    if (f.colors <= 0 || GetHandleSize(box->content) < kInfoHeaderOffset + 40 + 4 * f.colors) return 0;
    const auto* quads = DerefHandleAs<const std::uint8_t>(box->content) + kInfoHeaderOffset + 40;
    bool lineArt = f.bits == 1;
    for (int i = 0; i < f.colors; ++i) {
        const std::uint8_t b = quads[i * 4], g = quads[i * 4 + 1], r = quads[i * 4 + 2];
        if (r != g || g != b) return 3;
        if (r != 0 && r != 255) lineArt = false;
    }
    return lineArt ? 1 : 2;
}

bool AskModules(RenderPictureCallbackRecord* record) {
    if (IsCallbackSubscribed(kCallbackRenderPicture) <= 0) return false;
    DispatchModuleCallback(kTargetEveryone, kCallbackRenderPicture, record);
    return record->handled != 0;
}

RenderPictureCallbackRecord CallbackRecord(PictureBoxRecord* box, PixelFormat format, std::int16_t extra, Fixed h,
                                           Fixed v, Fixed overall, std::int16_t purpose, std::int16_t request,
                                           std::int16_t quality, const RGBColor* color, std::int32_t tolerance) {
    RenderPictureCallbackRecord r{};
    r.callbackId = kCallbackRenderPicture;
    r.box = RefOf(box);
    r.format = format;
    r.extra = std::uint16_t(extra);
    r.horizontalScale = h;
    r.verticalScale = v;
    r.overallScale = overall;
    r.request = request;
    r.quality = quality;
    r.purpose = purpose;
    r.color = color ? *color : kWhite;
    r.tolerance = tolerance;
    return r;
}

bool IsTransformed(PictureBoxRecord* box) {
    return IsItemTransformed(box) || (box->itemFlags & (kItemFlipHorizontal | kItemFlipVertical)) ||
           GetPictureField(box, picture_fields::kAngle) != 0 || GetPictureField(box, picture_fields::kSkew) != 0;
}

// The box's negative, contrast and colour settings stay on its data while
// the data is drawn into a buffer, unless a caller has put them on already.
class ColorProcessingScope {
public:
    ColorProcessingScope(PictureBoxRecord* box, std::int16_t purpose, PixelFormat format, bool reducedToOneBit) {
        if (IsPreviewColorProcessingApplied()) return;
        started_ = true;
        // A grey picture reduced to one bit is coloured by the display from
        // its black and white, not coloured here as well.
        const bool blackAndWhite = purpose == kRenderGreyWindow || purpose == kRenderWithCoverage || reducedToOneBit;
        ApplyPreviewColorProcessing(box, blackAndWhite ? kPreviewGreyMayBeBlackAndWhite : 0);
        if (format & 1) ClearPreviewColorResultFlag();
    }
    ~ColorProcessingScope() { End(); }
    ColorProcessingScope(const ColorProcessingScope&) = delete;
    ColorProcessingScope& operator=(const ColorProcessingScope&) = delete;
    void End() {
        if (started_) RestorePreviewColors();
        started_ = false;
    }

private:
    bool started_ = false;
};

// The picture as it is shown, asked for in one bit: greys and colours are
// reduced to black and white by the dither. Masks for paths traced from
// the content keep the plain reduction of each pixel to the nearer of
// black and white, so that a traced outline follows the picture's areas
// and not the dots of its dither.
bool OneBitAsShown(PixelFormat format, std::int16_t purpose, std::int16_t request) {
    return (format & 1) && purpose == kRenderAsShown && request != kRequestPathMask;
}

Fixed Scaled(double value) { return Fixed(std::clamp(std::llround(value * 65536.0), -0x7FFFFFFFLL, 0x7FFFFFFFLL)); }

}  // namespace

Handle RenderPictureDataOnWhite(Handle data, std::int32_t width, std::int32_t height) {
    if (data == kNoHandle || GetHandleSize(data) < std::int32_t(sizeof(ConvertedPictureHeader))) return kNoHandle;
    Handle buffer = NewBuffer(kWorkingFormat, width, height, 0, kNoHandle, kWhite);
    if (buffer) DrawDataInto(buffer, data);
    return buffer;
}

bool ReadOffscreenPixels(Handle buffer, std::int32_t* width, std::int32_t* height, std::vector<std::uint32_t>* out) {
    if (!buffer || !Buffer(buffer)->map.systemBitmap) return false;
    const bool working = (Buffer(buffer)->format & 0x4BF) == (kWorkingFormat & 0x4BF) && Buffer(buffer)->map.baseAddress;
    Handle w = working ? buffer : ConvertBuffer(buffer, kWorkingFormat, kNoHandle);
    if (!w) return false;
    *width = Width(w), *height = Height(w);
    out->resize(std::size_t(*width) * std::size_t(*height));
    for (std::int32_t y = 0; y < *height; ++y) {
        const std::uint32_t* row = WorkingRow(w, y);
        for (std::int32_t x = 0; x < *width; ++x) (*out)[std::size_t(y) * std::size_t(*width) + std::size_t(x)] = row[x] & 0x00FFFFFF;
    }
    if (w != buffer) DisposeOffscreenBuffer(w);
    return true;
}

bool IsDirectBuffer(Handle buffer) { return buffer && Buffer(buffer)->carried != 0; }

bool PaletteMatchesScreen(Handle buffer, Handle colorTable) {
    if (GetOneBitTargetFlag()) return true;
    const PixelMapRecord* device = DevicePixelMap(GetCurrentDevice());
    if (!device || IsPlainBitmap(*device) || device->pixelSize > 8) return false;
    if (buffer) {
        const OffscreenBuffer* b = Buffer(buffer);
        if (b->map.pixelSize != device->pixelSize) return false;
        if (IsPlainBitmap(b->map)) return true;
        if (!colorTable) colorTable = b->map.colorTable;
    }
    if (!colorTable || !device->colorTable) return false;
    const int n = ColorTableCount(colorTable);
    if (n != ColorTableCount(device->colorTable)) return false;
    const PixelColorTable* a = ColorTableRecord(colorTable);
    const PixelColorTable* d = ColorTableRecord(device->colorTable);
    for (int i = 0; i < n; ++i)
        if (std::memcmp(&a->entries[i].red, &d->entries[i].red, 6) != 0) return false;
    return true;
}

bool RasterDisplayPreferred() {
    const ApplicationPreferences* preferences = GetApplicationPreferences();
    return preferences && (preferences->flags28 & kAppFlagsRasterDisplay);
}

bool& PicturesDrawnAtOwnSize() {
    static bool drawnAtOwnSize = false;
    return drawnAtOwnSize;
}

std::int16_t ComputePictureRenderScale(PictureBoxRecord* box, Fixed viewScale, bool skipDeviceCheck,
                                       bool applyFactors, Fixed* horizontal, Fixed* vertical) {
    if (PicturesDrawnAtOwnSize()) {
        // One pixel a picture pixel; a picture a pixel thin is widened so
        // that its rendering still has a size.
        ShortRect frame{};
        GetPicturePixelFrame(box, &frame);
        *horizontal = frame.right - frame.left < 2 ? IntToFixed(256) : kFixedOne;
        *vertical = frame.bottom - frame.top < 2 ? IntToFixed(256) : kFixedOne;
        return 1;
    }
    const double s = FixedToDouble(viewScale);
    double h, v;
    if (IsTransformed(box)) {
        const TransformRecord* t = GetPictureTransform(box);
        const FixedPoint o = TransformPoint(0, 0, t), e1 = TransformPoint(0, kFixedOne, t),
                         e2 = TransformPoint(kFixedOne, 0, t);
        h = s * std::hypot(FixedToDouble(e1.h - o.h), FixedToDouble(e1.v - o.v));
        v = s * std::hypot(FixedToDouble(e2.h - o.h), FixedToDouble(e2.v - o.v));
    } else {
        h = s * FixedToDouble(GetPictureScale(box, false));
        v = s * FixedToDouble(GetPictureScale(box, true));
    }
    if (applyFactors) {
        h *= FixedToDouble(GetPictureResolutionFactor(box, false));
        v *= FixedToDouble(GetPictureResolutionFactor(box, true));
    }
    *horizontal = Scaled(h) < 17 ? 16 : Scaled(h);
    *vertical = Scaled(v) < 17 ? 16 : Scaled(v);
    if (skipDeviceCheck) return 1;
    const DataFacts f = DescribeData(box->content);
    const std::uint16_t pixelClass = PixelClassOf(box, f);
    const ApplicationPreferences* preferences = GetApplicationPreferences();
    if (pixelClass == 0 && !(preferences && (preferences->flags30 & kAppFlagsLimitUnclassifiedPreviews))) return 1;
    GraphicsPort* port = CurrentPort();
    const sys::DeviceContext dc = port ? port->dc : 0;
    // Without a port the drawing goes to the screen, which stretches bitmaps.
    const bool printer = dc && sys::QueryDeviceCaps(dc, sys::kCapsTechnology) == sys::kTechnologyRasterPrinter;
    const bool stretches = !dc || (sys::QueryDeviceCaps(dc, sys::kCapsRasterCaps) & sys::kRasterStretchDib);
    // On a display, direct-colour pictures keep the view's scales; a printer
    // is handed no more pixels than the picture has whatever their colours.
    if (!printer && (pixelClass > 3 || f.direct)) return 1;
    // A device that cannot stretch bitmaps gets the pixels it shows.
    if (!stretches) return 1;
    if ((PreviewFlags(box) & kPreviewClassValid) && box->content != kNoHandle) {
        // A picture whose pixels outnumber its frame (a large bitmap in a
        // small metafile) has pixels to give beyond 1.0.
        SetupRasterSource(box->content, kRasterSourceDescribe, 0, nullptr);
        const RasterSourceState& r = GetRasterSourceState();
        ShortRect pixelFrame{};
        GetPicturePixelFrame(box, &pixelFrame);
        const bool larger = r.sourceRect[2] > r.frameRect[2] || r.sourceRect[3] > r.frameRect[3] ||
                            r.sourceRect[2] > pixelFrame.right - pixelFrame.left ||
                            r.sourceRect[3] > pixelFrame.bottom - pixelFrame.top;
        if (larger) return 1;
    }
    *horizontal = std::min(*horizontal, kFixedOne);
    *vertical = std::min(*vertical, kFixedOne);
    return 1;
}

Handle RenderRasterPicture(PictureBoxRecord* box, PixelFormat format, std::int16_t extra, Fixed horizontalScale,
                           Fixed verticalScale, std::int16_t purpose, std::int16_t request, std::int16_t quality,
                           const RGBColor* color, std::int32_t tolerance) {
    if (!box) return kNoHandle;
    const PixelFormat requested = format;
    RenderPictureCallbackRecord record = CallbackRecord(box, format, extra, horizontalScale, verticalScale, kFixedOne,
                                                        purpose, request, quality, color, tolerance);
    if (AskModules(&record)) return record.result;
    if (LoadPictureData(box, 0) != 0 || box->content == kNoHandle) return kNoHandle;
    const DataFacts f = DescribeData(box->content);
    const std::uint16_t pixelClass = PixelClassOf(box, f);
    // A grey or colour raster picture asked for in one bit is reduced to
    // black and white from its grey levels.
    const bool reducedToOneBit = OneBitAsShown(format, purpose, request) && f.raster && pixelClass >= 2;

    // The pixel format.
    if ((format & kFormatDepthMask) == 0) {
        if (f.raster) {
            format = PixelFormat(format | std::min(f.bits, 32) | ((f.bits > 8 || f.bits == 1) ? kFormatDirect : 0));
        } else {
            const PixelFormat screen = PixelFormat(GetScreenPixelFormat() & ~kFormatSection);
            format = PixelFormat(screen | (format & (kFormatMaskSlot | kFormatSection)));
        }
    }
    if (format & kFormatSection) format = ToDibPixelFormat(format);
    if (!f.raster && (format & kFormatDepthMask) < 9) format = PixelFormat(format & ~kFormatSection);
    format |= kFormatMarked;

    // The background.
    RGBColor background = kWhite;
    if (purpose == kRenderAsShown && pixelClass != 1) {
        std::uint16_t rgb[3] = {0xFFFF, 0xFFFF, 0xFFFF};
        GetColorRgbById(rgb, box->backgroundColor, std::int32_t(box->backgroundShade));
        background = RGBColor{rgb[0], rgb[1], rgb[2]};
        if ((format & 1) && (box->backgroundColor == 0 ||
                             ((box->pictureFlags & kPictureColorizeGrey) && !GetOneBitTargetFlag() && pixelClass > 1)))
            background = kWhite;
    }

    // The size: the picture frame times the scales.
    const ShortRect frame = GetPictureFrameField(box);
    std::int32_t width = 1, height = 1;
    if (frame.right > frame.left && frame.bottom > frame.top) {
        width = std::int32_t(std::lround((frame.right - frame.left) * FixedToDouble(horizontalScale)));
        height = std::int32_t(std::lround((frame.bottom - frame.top) * FixedToDouble(verticalScale)));
    }
    if (width <= 0 || height <= 0 || width > 32767 || height > 32767) return kNoHandle;

    // Black areas are made whatever their size: the quality's limit is for
    // renderings of the picture.
    if (purpose == kRenderBlack || (purpose == kRenderWithCoverage && f.raster)) {
        Handle black = NewBuffer(format, width, height, 0, kNoHandle, kBlack);
        if (black) Buffer(black)->fillColor = kWhite;
        return black;
    }
    // Quality 1 keeps within the offscreen size limit, rows counted in
    // whole 32-bit words as the buffer stores them.
    if (quality == 1) {
        const std::int64_t depth = (purpose == kRenderSelectionMask ? kGreyMaskFormat : format) & kFormatDepthMask;
        const std::int64_t rowBytes = ((std::int64_t(width) * depth + 7) / 8 + 3) & ~std::int64_t(3);
        if (rowBytes * height > GetOffscreenMemoryLimit()) return kNoHandle;
    }

    ColorProcessingScope processing(box, purpose, format, reducedToOneBit);
    // The colour table: the picture's own, or the screen's when they agree.
    Handle table = kNoHandle;
    if (purpose != kRenderSelectionMask && !(format & (kFormatDirect | kFormatIndexed | kFormatGreyTable)) && f.raster) {
        table = CopyDataColorTable(box->content, f);
        if (table && PaletteMatchesScreen(kNoHandle, table)) {
            DisposeColorTable(table);
            table = kNoHandle;
            format |= kFormatIndexed;
        }
    }
    const PixelFormat made = purpose == kRenderSelectionMask ? kGreyMaskFormat : format;
    if (purpose == kRenderSelectionMask) table = GreyTable();
    Handle buffer = NewBuffer(made, width, height, quality == 1 ? 1 : 0, table, background);
    if (!buffer) return kNoHandle;
    // Direct-colour data in a buffer without a colour table: the buffer is
    // drawn dithered where the screen has fewer colours. Black and white
    // reduced from the picture's greys is not.
    Buffer(buffer)->carried = f.direct && !(Buffer(buffer)->format & kFormatIndexed) && !reducedToOneBit ? 1 : 0;

    // The coverage buffer of a non-raster picture, made before the mask.
    Handle coverage = kNoHandle;
    if (purpose == kRenderWithCoverage && !f.raster) coverage = NewBuffer(made, width, height, 0, kNoHandle, kBlack);

    if (reducedToOneBit) {
        DrawDataReducedToOneBit(buffer, box->content);
    } else if (purpose == kRenderGreyWindow && pixelClass >= 2) {
        DrawDataThroughGreyWindow(buffer, box->content, color, tolerance);
    } else {
        LineArtCopyScope plain(box->content, f.raster && pixelClass == 1);
        DrawDataInto(buffer, box->content);
    }
    if (made & kFormatMaskSlot) {
        sys::DrawObject region = f.raster ? sys::NewRectRegion(0, 0, width, height) : MetafileCoverage(box->content, width, height);
        SetMask(buffer, region);
    }
    if (coverage) {
        DrawDataInto(coverage, box->content);
        InvertBuffer(coverage);
        CopyBuffer(coverage, buffer, kOrMode);
        DisposeOffscreenBuffer(coverage);
    }
    processing.End();
    if (purpose == kRenderInverted && !(Buffer(buffer)->format & kFormatSection)) {
        InvertBuffer(buffer);
        Buffer(buffer)->reserved |= kBufferInverted;
    } else if (purpose == kRenderInverted) {
        Buffer(buffer)->reserved |= kBufferInverted;
    }
    if (purpose == kRenderSelectionMask) {
        Handle mask = SelectionMask(buffer, format, color, tolerance);
        DisposeOffscreenBuffer(buffer);
        buffer = mask;
        if (!buffer) return kNoHandle;
    }
    return InRequestedSectionForm(buffer, requested, quality == 1 ? 1 : 0);
}

Handle ConvertToWorkingForm(Handle buffer) { return buffer ? ConvertBuffer(buffer, kWorkingFormat, kNoHandle) : kNoHandle; }

TransformRecord PixelAffineRecord(const PixelAffine& t, const ShortRect& bounds) {
    auto fixed = [](double v) { return Fixed(std::clamp(std::llround(v * 65536.0), -0x7FFFFFFFLL, 0x7FFFFFFFLL)); };
    TransformRecord r{};
    const double l = bounds.left, top = bounds.top;
    r.a = fixed(t.a), r.b = fixed(t.b), r.c = fixed(t.c), r.d = fixed(t.d);
    r.tx = fixed(t.tx - t.a * l - t.c * top), r.ty = fixed(t.ty - t.b * l - t.d * top);
    r.kind = ClassifyTransform(r);
    return r;
}

Handle BuildPreviewAtScale(PictureBoxRecord* box, PixelFormat format, Fixed scale, std::int16_t extra,
                           std::int16_t purpose, std::int16_t request, std::int16_t, sys::DrawObject clip,
                           std::int16_t quality) {
    if (!box) return kNoHandle;
    const bool negative = scale < 0;
    scale = negative ? -scale : scale;
    ShortRect rect;
    ComputePictureScreenRect(box, &rect, scale);
    if (rect.right - rect.left <= 1 || rect.bottom - rect.top <= 1) return kNoHandle;
    const bool transformed = IsTransformed(box);
    // Buffer pixels to the picture frame, then the picture transform, moved
    // so that the picture's transformed origin is at {0, 0}, then the scale
    // (TransformedRenderingOrigin places the result).
    const FixedRect local = GetPictureLocalRect(box);
    const double lw = FixedToDouble(local.right - local.left), lh = FixedToDouble(local.bottom - local.top);
    const TransformRecord* pt = GetPictureTransform(box);
    const double s = FixedToDouble(scale);
    const FixedPoint origin = TransformPoint(0, 0, pt);
    auto map = [&](double lx, double ly, double* x, double* y) {
        const FixedPoint p = TransformPoint(Scaled(ly), Scaled(lx), pt);
        *x = s * FixedToDouble(p.h - origin.h);
        *y = s * FixedToDouble(p.v - origin.v);
    };
    if (transformed && quality == 1) {
        // The turned picture's bounds, as far as the clip lets them show,
        // must fit in the largest offscreen buffer.
        double l = 1e18, r = -1e18, t = 1e18, b = -1e18;
        for (const double fx : {0.0, 1.0})
            for (const double fy : {0.0, 1.0}) {
                double x, y;
                map(FixedToDouble(local.left) + fx * lw, FixedToDouble(local.top) + fy * lh, &x, &y);
                l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), b = std::max(b, y);
            }
        if (clip) {
            sys::DrawRect cut{};
            sys::GetRegionBounds(clip, &cut);
            l = std::max(l, double(cut.left)), r = std::min(r, double(cut.right));
            t = std::max(t, double(cut.top)), b = std::min(b, double(cut.bottom));
        }
        const double width = std::max(0.0, std::ceil(r) - std::floor(l)), height = std::max(0.0, std::ceil(b) - std::floor(t));
        const double depth = (format & kFormatDepthMask) ? double(format & kFormatDepthMask) : 32.0;
        const double rowBytes = std::floor((std::floor((width * depth + 7) / 8) + 3) / 4) * 4;
        if (rowBytes * height > double(GetOffscreenMemoryLimit())) return kNoHandle;
    }
    Fixed h, v;
    ComputePictureRenderScale(box, scale, (negative && !transformed) || (format & kFormatDepthMask) == 1, false, &h, &v);
    RenderPictureCallbackRecord record =
        CallbackRecord(box, format, extra, h, v, scale, purpose, request, quality, nullptr, 0);
    record.transformed = transformed ? 1 : 0;
    if (AskModules(&record)) return record.result;

    const bool oneBitAsked = OneBitAsShown(format, purpose, request);
    PixelFormat renderFormat = format;
    // A one-bit preview keeps its mask, so that a picture drawn from records
    // still lets what lies below show through (and the preview is found
    // again by its format).
    if (!transformed && (format & 1) && purpose == kRenderAsShown)
        renderFormat = PixelFormat(0x1041 | (format & (kFormatSection | kFormatMaskSlot)));
    else if (transformed)
        renderFormat = PixelFormat((purpose == kRenderAsShown ? 0x1400 : 0x1481) | (format & kFormatMaskSlot));
    const std::int16_t renderQuality = (!transformed && purpose == kRenderAsShown) ? quality : 2;
    Handle rendered = RenderRasterPicture(box, renderFormat, extra, h, v, purpose, request, renderQuality, &kWhite, 0);
    if (!rendered) return kNoHandle;

    if (transformed) {
        const std::int32_t bw = Width(rendered), bh = Height(rendered);
        double x0, y0, x1, y1, x2, y2;
        map(FixedToDouble(local.left), FixedToDouble(local.top), &x0, &y0);
        map(FixedToDouble(local.left) + lw, FixedToDouble(local.top), &x1, &y1);
        map(FixedToDouble(local.left), FixedToDouble(local.top) + lh, &x2, &y2);
        PixelAffine t;
        t.a = (x1 - x0) / bw, t.b = (y1 - y0) / bw, t.c = (x2 - x0) / bh, t.d = (y2 - y0) / bh;
        t.tx = x0, t.ty = y0;
        const double cx[4] = {0, double(bw), double(bw), 0}, cy[4] = {0, 0, double(bh), double(bh)};
        for (int i = 0; i < 4; ++i) {
            const double x = t.a * cx[i] + t.c * cy[i] + t.tx, y = t.b * cx[i] + t.d * cy[i] + t.ty;
            if (x < -32768 || x > 32767 || y < -32768 || y > 32767) {
                DisposeOffscreenBuffer(rendered);
                return kNoHandle;
            }
        }
        const OffscreenBuffer* rb = Buffer(rendered);
        const RGBColor ground = rb->fillColor;
        const bool direct = rb->carried != 0;
        // A rendering asked for in one bit is turned in its own pixels and
        // reduced afterwards, so that its greys survive the turn.
        PixelFormat turnedFormat = PixelFormat(format | (rb->format & kFormatIndexed));
        std::int16_t paletteChoice = quality;
        if (oneBitAsked && IsPixelMap(rendered)) {
            turnedFormat = PixelFormat(rb->format | (format & kFormatMaskSlot));
            paletteChoice = quality == 1 || quality == 3 ? 2 : 3;
        }
        Handle turned = TransformRasterBufferInRegion(rendered, PixelAffineRecord(t, Buffer(rendered)->map.bounds), false, turnedFormat, &ground, clip, true, paletteChoice);
        if (!turned) return kNoHandle;
        if (oneBitAsked && IsPixelMap(turned)) {
            Handle reduced = ReduceToOneBit(turned, format);
            DisposeOffscreenBuffer(turned);
            return reduced;
        }
        Buffer(turned)->carried = direct && !(Buffer(turned)->format & kFormatIndexed) ? 1 : 0;
        return turned;
    }
    if (clip) {
        sys::DrawRect bounds{};
        sys::GetRegionBounds(clip, &bounds);
        const ShortRect own = Buffer(rendered)->map.bounds;
        const std::int32_t l = std::max<std::int32_t>(own.left, bounds.left), r = std::min<std::int32_t>(own.right, bounds.right);
        const std::int32_t t = std::max<std::int32_t>(own.top, bounds.top), b = std::min<std::int32_t>(own.bottom, bounds.bottom);
        if (r > l && b > t) {
            OffscreenBuffer* rb = Buffer(rendered);
            const PixelFormat cutFormat = PixelFormat(format | (rb->format & kFormatIndexed) | kFormatMarked);
            Handle table = kNoHandle;
            if ((cutFormat & kFormatIndexed) && rb->map.colorTable) {
                table = rb->map.colorTable;
                if (CloneHandleInPlace(&table) != kMemoryOk) table = kNoHandle;
            }
            const RGBColor ground = Buffer(rendered)->fillColor;
            Handle cut = NewOffscreenBuffer(cutFormat, PackPoint(std::int16_t(l), std::int16_t(t)),
                                            PackPoint(std::int16_t(r), std::int16_t(b)), 0, table, true, -1, &ground);
            if (cut) {
                Buffer(cut)->carried = DescribeData(box->content).direct ? 1 : 0;
                PixelMapRecord* s = LockOffscreenBuffer(rendered);
                PixelMapRecord* d = LockOffscreenBuffer(cut);
                const ShortRect part{std::int16_t(l), std::int16_t(t), std::int16_t(r), std::int16_t(b)};
                GraphicsPort* saved = CurrentPort();
                GraphicsPort port{};
                OpenGraphicsPort(&port);
                CopyPixelRect(s, d, part, part, kCopyMode, 0);
                CloseGraphicsPort(&port);
                SetCurrentPort(saved);
                UnlockOffscreenBuffer(cut);
                UnlockOffscreenBuffer(rendered);
            }
            DisposeOffscreenBuffer(rendered);
            return cut;
        }
    }
    return rendered;
}

Handle RenderPictureForView(PictureBoxRecord* box, PixelFormat format, Fixed scale, ShortRect* where) {
    if (!box || !where || scale <= 0) return kNoHandle;
    Handle image = BuildPreviewAtScale(box, format, scale, 72, kRenderAsShown, kRequestScreenPreview, 0, 0, 2);
    if (!image) return kNoHandle;
    // A transformed rendering, measured from the picture's transformed
    // origin, is moved to its port place (its bounds and mask with it); an
    // upright one covers the picture's screen rectangle, stretched to it as
    // the screen preview is.
    if (IsTransformed(box)) {
        const ShortPoint o = TransformedRenderingOrigin(box, scale);
        OffscreenBuffer* b = Buffer(image);
        ShortRect& r = b->map.bounds;
        r = ShortRect{std::int16_t(r.left + o.h), std::int16_t(r.top + o.v), std::int16_t(r.right + o.h),
                      std::int16_t(r.bottom + o.v)};
        ShapeRegion mask{};
        if ((b->format & kFormatMaskSlot) && b->maskPointer) std::memcpy(&mask, b->maskSlot, sizeof mask);
        if (ShapeRegionKind(mask) == kShapeRegionSystem) sys::OffsetRegion(mask.handle, o.h, o.v);
        *where = r;
    } else {
        ComputePictureScreenRect(box, where, scale);
    }
    return image;
}

ShortPoint TransformedRenderingOrigin(PictureBoxRecord* box, Fixed scale) {
    const FixedPoint o = TransformPoint(0, 0, GetPictureTransform(box));
    auto at = [scale](Fixed c) {
        const std::int64_t v = std::int64_t(FixedRoundToInt(FixedMultiply(scale, c - kFixedOne))) + 1;
        return std::int16_t(std::clamp<std::int64_t>(v, -32767, 32767));
    };
    return ShortPoint{at(o.h), at(o.v)};
}

bool GetTransformedRenderingBounds(PictureBoxRecord* box, Fixed scale, ShortRect* out) {
    const FixedRect local = GetPictureLocalRect(box);
    if (!box || !out || local.right <= local.left || local.bottom <= local.top) return false;
    const TransformRecord* pt = GetPictureTransform(box);
    const FixedPoint origin = TransformPoint(0, 0, pt);
    const double s = FixedToDouble(scale);
    double l = 1e18, r = -1e18, t = 1e18, b = -1e18;
    for (const Fixed h : {local.left, local.right})
        for (const Fixed v : {local.top, local.bottom}) {
            const FixedPoint p = TransformPoint(v, h, pt);
            const double x = s * FixedToDouble(p.h - origin.h), y = s * FixedToDouble(p.v - origin.v);
            l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), b = std::max(b, y);
        }
    auto at = [](double v) { return std::int16_t(std::clamp<long>(std::lround(v), -32767L, 32767L)); };
    *out = ShortRect{at(l), at(t), at(r), at(b)};
    return true;
}
