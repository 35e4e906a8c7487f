#include "pictures/picture_display.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "callbacks/callback_registry.h"
#include "colour/blends.h"
#include "colour/colour_helpers.h"
#include "colour/print_settings.h"
#include "model/document.h"
#include "model/drag_state.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_outline.h"
#include "model/item_painting.h"
#include "model/item_services.h"
#include "model/item_shapes.h"
#include "model/master_links.h"
#include "model/view_state.h"
#include "pictures/bitmap_rows.h"
#include "pictures/halftone_screens.h"
#include "pictures/eps_export.h"
#include "pictures/mask_procs.h"
#include "pictures/picture_clip.h"
#include "pictures/picture_placement.h"
#include "pictures/picture_render.h"
#include "pictures/transformed_drawing.h"
#include "pictures/picture_trace_mask.h"
#include "pictures/preview_colour.h"
#include "pictures/raster_source.h"
#include "platform/control_resources.h"
#include "platform/graphics_device.h"
#include "platform/graphics_port.h"
#include "platform/metafile_playback.h"
#include "system/window/window.h"
#include "ui/text_utilities.h"

namespace {

constexpr std::uint32_t kTypeMaps = MakeFourCharCode("MAPS");
constexpr std::uint16_t kItemNoCross = 0x0020;
constexpr std::uint16_t kItemAlwaysCross = 0x2000;
constexpr std::uint16_t kItemNoBackground = 0x0001;  // its background colour is None
constexpr std::uint16_t kRegistrationColor = 8;
// The shade of a light cross off the screen: next to white, yet on every plate.
constexpr Fixed kFaintRegistration = 0x28F;
constexpr std::uint16_t kPenPatternCopy = 8;
// A band of a grey or colour picture screened for a one-bit target.
constexpr PixelFormat kBandFormat = 0x1441;
constexpr std::int32_t kBandBytes = 0x8000;
// Past this many pixels a transformed drawing is not drawn through one buffer.
constexpr std::int64_t kLargestPreviewPixels = 4 * 1024 * 1024;
// Screen previews above this size are built coarser, unless the picture
// data is larger still.
constexpr std::int64_t kLargestScreenPreviewBytes = 0x8000;
constexpr std::int32_t kCoarsestPreviewLevel = 7;
// A transformed picture that cannot be rendered is tried at this many reductions.
constexpr std::int32_t kRenderReductions = 19;

Fixed ViewScale() { return GetGeometrySettings().viewScale; }

std::int16_t Round16(double value) {
    return static_cast<std::int16_t>(std::clamp(std::lround(value), -32767L, 32767L));
}

bool IsPrinting() {
    const std::int16_t mode = GetOutputMode();
    return mode > 0 || mode == kOutputSystemPrinting;
}

// The print settings' picture output (Normal or Low Resolution); Rough
// output, both bits clear, outputs no pictures.
bool PictureOutputBitsSet() {
    const PrintSettingsRecord* settings = PrintSettings();
    return !settings || (settings->jobFlags & kJobOutputMask) != 0;
}

// A clipping path of one of the path types (the picture's own paths, not
// its frame or the item), held in memory or on disk.
bool HasPathClipping(PictureBoxRecord* box) {
    const std::uint8_t type = box->clippingType;
    return type >= 2 && type != 6 && type != 7 && (box->clippingPath != kNoHandle || box->clippingReference != 0);
}

bool IsPictureTransformed(PictureBoxRecord* box) {
    return IsItemTransformed(box) || (box->itemFlags & (kItemFlipHorizontal | kItemFlipVertical)) ||
           GetPictureField(box, picture_fields::kAngle) != 0 || GetPictureField(box, picture_fields::kSkew) != 0;
}

bool IsGreeked(PictureBoxRecord* box);

// A DIB description of 32-bit pixels, rows top down.
sys::DibDescription PixelsDescription(std::int32_t width, std::int32_t height) {
    sys::DibDescription dib;
    dib.header.width = width;
    dib.header.height = -height;
    dib.header.bitCount = 32;
    return dib;
}

// The colour a one-bit picture is drawn in: the picture colour at its
// shade, for its black; its white shows what lies below.
struct LineArtColors {
    bool set = false;
    std::uint32_t fore = 0;  // 0x00RRGGBB
};

std::uint32_t PackedRgb(std::uint16_t colorId, std::int32_t shade) {
    std::uint16_t rgb[3] = {0xFFFF, 0xFFFF, 0xFFFF};
    GetColorRgbById(rgb, colorId, shade);
    return std::uint32_t(rgb[0] >> 8) << 16 | std::uint32_t(rgb[1] >> 8) << 8 | (rgb[2] >> 8);
}

// The picture's pixel class: the box's, else its data's.
std::uint16_t PixelClassOfBox(PictureBoxRecord* box) {
    const std::uint16_t pixelClass = GetPictureColorClass(box);
    return pixelClass != 0 || box->content == kNoHandle ? pixelClass : GetDataColorClass(box->content);
}

LineArtColors ColoursOfLineArt(PictureBoxRecord* box) {
    LineArtColors c;
    const std::uint16_t pixelClass = PixelClassOfBox(box);
    if (pixelClass != 1) return c;
    c.set = true;
    c.fore = PackedRgb(GetPictureColor(box), GetPictureField(box, picture_fields::kShade));
    return c;
}

// The foreground a pixel of black and white paints: the colour in full
// where the picture is black, nothing (0) where it is white, greys between.
std::uint32_t LineArtPaint(std::uint32_t pixel, std::uint32_t fore) {
    const std::uint32_t r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    const std::uint32_t ink = 255 - (2 * r + 5 * g + b) / 8;
    std::uint32_t out = 0;
    for (int shift : {16, 8, 0}) out |= ((((fore >> shift) & 0xFF) * ink + 127) / 255) << shift;
    return out;
}

// Black-and-white pixels transferred as a one-bit picture is: its black
// takes the foreground colour and its white leaves what is below, stretched
// from the pixels' size over the rectangle.
void TransferLineArt(const std::vector<std::uint32_t>& pixels, std::int32_t width, std::int32_t height,
                     const ShortRect& rect, const LineArtColors& colours) {
    GraphicsPort* port = CurrentPort();
    if (!port || width <= 0 || height <= 0) return;
    const sys::DibDescription dib = PixelsDescription(width, height);
    const std::size_t bytes = pixels.size() * 4;
    // Where the picture is black the destination goes black first ...
    sys::StretchDibPixels(port->dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, 0, 0, width,
                          height, reinterpret_cast<const std::uint8_t*>(pixels.data()), bytes, dib, sys::kDibRgbColors,
                          sys::kRopSourceAnd);
    // ... and then takes the colour.
    std::vector<std::uint32_t> paint(pixels.size());
    for (std::size_t i = 0; i < pixels.size(); ++i) paint[i] = LineArtPaint(pixels[i], colours.fore);
    sys::StretchDibPixels(port->dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, 0, 0, width,
                          height, reinterpret_cast<const std::uint8_t*>(paint.data()), bytes, dib, sys::kDibRgbColors,
                          sys::kRopSourcePaint);
}

// The port's clip narrowed to a region (in port coordinates) for the
// drawing of one box; no region clips everything away.
class ClipScope {
public:
    explicit ClipScope(sys::DrawObject region) {
        if (!CurrentPort()) return;
        saved_ = sys::NewRectRegion(0, 0, 0, 0);
        sys::DrawObject narrowed = sys::NewRectRegion(0, 0, 0, 0);
        if (!saved_ || !narrowed) {
            if (narrowed) sys::DeleteDrawingObject(narrowed);
            return;
        }
        ::GetClipRegion(saved_);
        if (region) sys::CombineRegions(narrowed, saved_, region, sys::kCombineAnd);
        ::SetClipRegion(narrowed);
        sys::DeleteDrawingObject(narrowed);
    }
    ~ClipScope() {
        if (!saved_) return;
        ::SetClipRegion(saved_);
        sys::DeleteDrawingObject(saved_);
    }
    ClipScope(const ClipScope&) = delete;
    ClipScope& operator=(const ClipScope&) = delete;

private:
    sys::DrawObject saved_ = 0;
};

// The region a box's picture is drawn through: its clip area, or the box's
// inner shape; 0 when neither can be made. The caller owns the result.
sys::DrawObject MakeDrawingClip(PictureBoxRecord* box, bool noClip) {
    sys::DrawObject out = sys::NewRectRegion(0, 0, 0, 0);
    if (!out) return 0;
    if (!noClip) {
        const ShapeRegion area = GetPictureClipArea(box, kWantSystemRegion);
        if (ShapeRegionKind(area) == kShapeRegionSystem) {
            sys::CombineRegions(out, area.handle, area.handle, sys::kCombineCopy);
            return out;
        }
    }
    ShapeRegion inner = MakeItemInsideFrameShape(box, kShapeWantRegion);
    if (ShapeRegionKind(inner) == kShapeRegionSystem) sys::CombineRegions(out, inner.handle, inner.handle, sys::kCombineCopy);
    DisposeShapeRegion(&inner);
    return out;
}

}  // namespace

bool IsExactScreenColor(std::uint16_t colorId, Fixed shade) {
    // A direct-colour screen shows every colour as it is.
    if ((GetScreenPixelFormat() & kFormatDepthMask) > 8) return true;
    std::uint16_t rgb[3] = {0xFFFF, 0xFFFF, 0xFFFF};
    GetColorRgbById(rgb, colorId, shade);
    const sys::ColorRef value =
        sys::MakeColorRef(std::uint8_t(rgb[0] >> 8), std::uint8_t(rgb[1] >> 8), std::uint8_t(rgb[2] >> 8));
    const sys::DrawObject palette = GetProgramPalette();
    // Without a palette the device offers black and white only.
    if (!palette) return value == 0 || value == 0xFFFFFF;
    const int index = sys::GetNearestPaletteIndex(palette, value);
    sys::PaletteEntry e{};
    return index >= 0 && sys::GetPaletteEntries(palette, index, 1, &e) == 1 &&
           sys::MakeColorRef(e.red, e.green, e.blue) == value;
}

bool IsBackgroundInPicturePalette(PictureBoxRecord* box, std::uint16_t pixelClass) {
    if (!box || !IsExactScreenColor(box->backgroundColor, Fixed(box->backgroundShade))) return false;
    if (pixelClass > 3) return true;
    if (box->pictureSettings[picture_fields::kContrastKind] != 0 || box->content == kNoHandle) return false;
    std::uint16_t sought[3] = {0xFFFF, 0xFFFF, 0xFFFF};
    if (pixelClass != 2) GetColorRgbById(sought, box->backgroundColor, Fixed(box->backgroundShade));
    // A negative picture shows its table inverted.
    if (box->pictureFlags & kPictureNegative)
        for (std::uint16_t& c : sought) c = std::uint16_t(~c);
    SetupRasterSource(box->content, kRasterSourceDescribe, 0, nullptr);
    if (GetRasterSourceState().bitsPerPixel > 8) return true;
    return PictureTableContains(box->content, sought);
}

// The format of the preview to build: the screen's, with a transparency
// mask where the picture must let what lies below show through. Line art,
// and on a screen without bitmap sections a picture coloured from its greys
// or anything drawn for a one-bit target, is previewed in one bit.
PixelFormat GetPreviewFormat(PictureBoxRecord* box) {
    if (const Handle h = static_cast<Handle>(box->renderOffscreen);
        h != kNoHandle && GetHandleSize(h) >= std::int32_t(sizeof(OffscreenBuffer)))
        return DerefHandleAs<OffscreenBuffer>(h)->format;
    const PixelFormat screenFormat = GetScreenPixelFormat();
    const bool sections = (screenFormat & kFormatSection) != 0;
    const PixelFormat screen = sections ? ToDibPixelFormat(screenFormat) : screenFormat;
    // One bit, a section when the screen's buffers are.
    const PixelFormat kOneBit = PixelFormat(kFormatMarked | kFormatDirect | 1 | (screenFormat & kFormatSection));
    const std::uint16_t pixelClass = PixelClassOfBox(box);
    if (pixelClass == 1) return kOneBit;
    const bool copy = GetPictureDrawingFlags().pictureCopy;
    BlendAttachment blend{};
    const bool blended = GetItemBlend(box, &blend);
    const bool background = !(box->flags & kItemNoBackground);
    bool mask = true;
    if (pixelClass == 0) {
        // A picture drawn from records leaves holes that show the box's
        // background, unless that background is exactly what the screen shows.
        if (background && IsClippingRestrictedToBox(box) && !blended &&
            IsExactScreenColor(box->backgroundColor, Fixed(box->backgroundShade)))
            mask = false;
    } else {
        // A raster picture covers its rectangle: only a turn that is not a
        // quarter turn leaves corners, and a clipping path hides them anyway.
        const TransformRecord* t = GetPictureTransform(box);
        if (!t || t->kind != kTransformGeneral || HasPathClipping(box))
            mask = false;
        else if (!blended && !copy && background && box->clippingType == 1 && IsBackgroundInPicturePalette(box, pixelClass))
            mask = false;
    }
    const PixelFormat withMask = mask ? kFormatMaskSlot : 0;
    if (!sections) {
        if ((box->pictureFlags & kPictureColorizeGrey) || GetOneBitTargetFlag()) return PixelFormat(kOneBit | withMask);
        if (copy) return pixelClass < 4 ? 0x1408 : 0x1488;
    }
    return PixelFormat(screen | withMask);
}

namespace {

// The box's screen preview, an offscreen buffer; null without one.
OffscreenBuffer* Preview(PictureBoxRecord* box) {
    const Handle h = static_cast<Handle>(box->renderOffscreen);
    if (h == kNoHandle || GetHandleSize(h) < std::int32_t(sizeof(OffscreenBuffer))) return nullptr;
    return DerefHandleAs<OffscreenBuffer>(h);
}

// The preview level kept in the preview flags (1 to 7).
std::int32_t PreviewLevel(PictureBoxRecord* box) {
    const std::int32_t level = (PreviewFlags(box) & kPreviewLevelMask) >> 7;
    return level < 1 ? 1 : level;
}

// The transfer mode a rendering of the box's picture (its preview, or a
// transformed rendering) is copied to the port with. A grey or colour
// picture is dithered where the screen has fewer colours when the raster
// display preference asks or its pixels are direct colour. A masked
// rendering of a picture drawn from records or of line art goes through its
// mask. Line art paints its black in the port's foreground and leaves its
// white clear, and without colours of its own a picture coloured white (or
// at no shade) clears where it is black. A one-bit rendering of records
// into a box without background paints only its black.
std::int16_t PictureBufferTransferMode(PictureBoxRecord* box, Handle buffer, bool colourised) {
    const OffscreenBuffer* b = DerefHandleAs<const OffscreenBuffer>(buffer);
    const std::uint16_t pixelClass = PixelClassOfBox(box);
    if (pixelClass >= 2) return RasterDisplayPreferred() || IsDirectBuffer(buffer) ? kDitherCopyMode : kCopyMode;
    if ((b->format & kFormatMaskSlot) && b->maskPointer) return kTransparentMode;
    if (pixelClass == 1)
        return !colourised && (GetPictureColor(box) == 0 || GetPictureField(box, picture_fields::kShade) == 0) ? kBicMode
                                                                                                               : kOrMode;
    return b->map.pixelSize == 1 && (box->flags & kItemNoBackground) ? kOrMode : kCopyMode;
}

// Copies the preview stretched over the rectangle; a one-bit picture's
// preview shows in the line-art colours, and a one-bit preview of a grey
// picture coloured from its greys in the picture colour on the box's
// background. A masked preview is transferred through its mask, scaled
// with the preview when the preview is coarser than the screen.
void DrawPreview(PictureBoxRecord* box, const ShortRect& rect) {
    GraphicsPort* port = CurrentPort();
    OffscreenBuffer* preview = Preview(box);
    if (!port || !preview || !preview->map.systemBitmap) return;
    if (const LineArtColors colours = ColoursOfLineArt(box); colours.set) {
        std::vector<std::uint32_t> pixels;
        std::int32_t width = 0, height = 0;
        if (!ReadOffscreenPixels(static_cast<Handle>(box->renderOffscreen), &width, &height, &pixels)) return;
        TransferLineArt(pixels, width, height, rect, colours);
        return;
    }
    const Handle h = static_cast<Handle>(box->renderOffscreen);
    PixelMapRecord* map = LockOffscreenBuffer(h);
    if (!map) return;
    preview = Preview(box);
    const std::uint16_t pixelClass = PixelClassOfBox(box);
    // The mask, in the preview's pixels, mapped onto the rectangle.
    sys::DrawObject mask = 0;
    if ((preview->format & kFormatMaskSlot) && preview->maskPointer) {
        ShapeRegion region;
        std::memcpy(&region, preview->maskSlot, sizeof region);
        if (ShapeRegionKind(region) == kShapeRegionSystem && (mask = sys::NewRectRegion(0, 0, 0, 0)) != 0) {
            sys::CombineRegions(mask, region.handle, region.handle, sys::kCombineCopy);
            MapRegionToRect(mask, map->bounds, rect);
        }
    }
    // Drawn for the coverage of what hides a dragged picture, a masked
    // preview covers exactly its mask.
    if (mask && CarriesMaskDrawingProcs(port)) {
        EraseRegion(mask);
        sys::DeleteDrawingObject(mask);
        UnlockOffscreenBuffer(h);
        return;
    }
    const std::int16_t mode = PictureBufferTransferMode(box, h, ColouriseColoursApply(box));
    // One-bit pixels take the port's colours: black and white, or for a
    // picture coloured from its greys the picture colour on the background.
    const RGBColor fore = port->foreColor, back = port->backColor;
    const std::uint32_t exact = port->flags & (kPortForeExact | kPortBackExact);
    RGBColor ink{0, 0, 0}, paper{0xFFFF, 0xFFFF, 0xFFFF};
    if (pixelClass == 2 && (box->pictureFlags & kPictureColorizeGrey) && !GetOneBitTargetFlag()) {
        std::uint16_t rgb[3] = {0, 0, 0};
        GetColorRgbById(rgb, GetPictureColor(box), GetPictureField(box, picture_fields::kShade));
        ink = RGBColor{rgb[0], rgb[1], rgb[2]};
        std::uint16_t ground[3] = {0xFFFF, 0xFFFF, 0xFFFF};
        GetColorRgbById(ground, box->backgroundColor, Fixed(box->backgroundShade));
        paper = RGBColor{ground[0], ground[1], ground[2]};
    }
    SetForeColorRGB(ink);
    SetBackColorRGB(paper);
    {
        CopyPixelRect(map, port->pixelMap, map->bounds, rect, mode, mask);
    }
    if (mask) sys::DeleteDrawingObject(mask);
    SetForeColorRGB(fore);
    SetBackColorRGB(back);
    port->flags = (port->flags & ~(kPortForeExact | kPortBackExact)) | exact;
    UnlockOffscreenBuffer(h);
}

// The corners of the picture on screen, and the affine map back from screen
// pixels to picture coordinates.
struct ScreenMapping {
    sys::DrawPoint corners[4];
    double h0, v0, hh, hv, vh, vv;  // local = (h0 + hh*x + hv*y, v0 + vh*x + vv*y)
    double x0, y0, ax, ay, bx, by;  // screen = (x0 + ax*h + bx*v, y0 + ay*h + by*v)
    bool valid = false;
};

ScreenMapping MapPictureToScreen(PictureBoxRecord* box, const FixedRect& local) {
    ScreenMapping m;
    const TransformRecord* t = GetPictureTransform(box);
    const double s = FixedToDouble(ViewScale());
    auto screen = [&](Fixed v, Fixed h, double* x, double* y) {
        const FixedPoint p = TransformPoint(v, h, t);
        *x = s * (FixedToDouble(p.h) - 1.0) + 1.0;
        *y = s * (FixedToDouble(p.v) - 1.0) + 1.0;
    };
    double x0, y0, x1, y1, x2, y2;
    const Fixed unit = IntToFixed(256);
    screen(0, 0, &x0, &y0);
    screen(0, unit, &x1, &y1);
    screen(unit, 0, &x2, &y2);
    // Screen = origin + (h/256) * e1 + (v/256) * e2; invert the 2 x 2 part.
    const double ax = (x1 - x0) / 256, ay = (y1 - y0) / 256, bx = (x2 - x0) / 256, by = (y2 - y0) / 256;
    const double det = ax * by - bx * ay;
    if (std::fabs(det) < 1e-12) return m;
    m.x0 = x0, m.y0 = y0, m.ax = ax, m.ay = ay, m.bx = bx, m.by = by;
    m.hh = by / det, m.hv = -bx / det, m.vh = -ay / det, m.vv = ax / det;
    m.h0 = -(m.hh * x0 + m.hv * y0);
    m.v0 = -(m.vh * x0 + m.vv * y0);
    const FixedPoint c[4] = {{local.top, local.left}, {local.top, local.right}, {local.bottom, local.right},
                             {local.bottom, local.left}};
    for (int i = 0; i < 4; ++i) {
        double x, y;
        screen(c[i].v, c[i].h, &x, &y);
        m.corners[i] = {static_cast<std::int32_t>(std::lround(x)), static_cast<std::int32_t>(std::lround(y))};
    }
    m.valid = true;
    return m;
}

// Whether the part of the mapped corners' rectangle that the clip's bounds
// leave visible can be drawn through one pixel buffer: false when it is
// empty or too large. Only that part is ever turned, however large the
// picture is on the page.
bool VisibleCornersFit(const ScreenMapping& m, const sys::DrawRect& clip) {
    std::int32_t l = m.corners[0].x, r = l, t = m.corners[0].y, b = t;
    for (const auto& c : m.corners) {
        l = std::min(l, c.x), r = std::max(r, c.x);
        t = std::min(t, c.y), b = std::max(b, c.y);
    }
    l = std::max<std::int32_t>(l, clip.left), r = std::min<std::int32_t>(r, clip.right);
    t = std::max<std::int32_t>(t, clip.top), b = std::min<std::int32_t>(b, clip.bottom);
    return r > l && b > t && static_cast<std::int64_t>(r - l) * (b - t) <= kLargestPreviewPixels * 4;
}

// A one-bit picture drawn straight into the rectangle in its colour: only
// the part the port's clip leaves visible is rendered.
void DrawLineArtDirectly(PictureBoxRecord* box, const ShortRect& rect, const LineArtColors& colours) {
    sys::DrawObject clip = sys::NewRectRegion(0, 0, 0, 0);
    if (!clip) return;
    ::GetClipRegion(clip);
    sys::DrawRect bounds{};
    sys::GetRegionBounds(clip, &bounds);
    sys::DeleteDrawingObject(clip);
    const std::int32_t l = std::max<std::int32_t>(rect.left, bounds.left), r = std::min<std::int32_t>(rect.right, bounds.right);
    const std::int32_t t = std::max<std::int32_t>(rect.top, bounds.top), b = std::min<std::int32_t>(rect.bottom, bounds.bottom);
    if (r <= l || b <= t) return;
    std::vector<std::uint32_t> pixels;
    if (!RenderPictureToPixels(box->content, ShortRect{std::int16_t(rect.left - l), std::int16_t(rect.top - t),
                                                       std::int16_t(rect.right - l), std::int16_t(rect.bottom - t)},
                               r - l, b - t, &pixels))
        return;
    TransferLineArt(pixels, r - l, b - t, ShortRect{std::int16_t(l), std::int16_t(t), std::int16_t(r), std::int16_t(b)},
                    colours);
}

// Draws a rendering of the picture (its pixels covering the picture frame)
// under the picture transform, nearest neighbour, as far as the port's clip
// lets it show, with the transfer mode. Only the pixels the picture covers
// are drawn; of a masked rendering only what its mask covers. Screened, the
// turned pixels are reduced to black and white by the ordered dither, its
// tile fixed to the port.
void DrawTransformedBuffer(PictureBoxRecord* box, Handle buffer, const FixedRect& local, std::int16_t mode,
                           bool screened) {
    GraphicsPort* port = CurrentPort();
    const ScreenMapping m = MapPictureToScreen(box, local);
    if (!port || !m.valid) return;
    struct Region {
        sys::DrawObject handle = sys::NewRectRegion(0, 0, 0, 0);
        ~Region() {
            if (handle) sys::DeleteDrawingObject(handle);
        }
    } visible;
    if (!visible.handle) return;
    ::GetClipRegion(visible.handle);
    sys::DrawRect clip{};
    sys::GetRegionBounds(visible.handle, &clip);
    if (!VisibleCornersFit(m, clip)) return;
    const OffscreenBuffer* rendered = DerefHandleAs<const OffscreenBuffer>(buffer);
    const std::int32_t sw = rendered->map.bounds.right - rendered->map.bounds.left;
    const std::int32_t sh = rendered->map.bounds.bottom - rendered->map.bounds.top;
    if (sw <= 0 || sh <= 0) return;
    // Buffer pixels to picture coordinates to the port.
    const double lw = FixedToDouble(local.right - local.left), lh = FixedToDouble(local.bottom - local.top);
    const double l0 = FixedToDouble(local.left), t0 = FixedToDouble(local.top);
    PixelAffine t;
    t.a = m.ax * lw / sw, t.b = m.ay * lw / sw;
    t.c = m.bx * lh / sh, t.d = m.by * lh / sh;
    t.tx = m.x0 + m.ax * l0 + m.bx * t0, t.ty = m.y0 + m.ay * l0 + m.by * t0;
    // The turn keeps a mask of the pixels it draws: the rendering's own
    // mask turned, or else the whole rendering's, for the time of the turn.
    OffscreenBuffer* source = DerefHandleAs<OffscreenBuffer>(buffer);
    const bool masked = (source->format & kFormatMaskSlot) && source->maskPointer;
    if (!masked) {
        ShapeRegion whole{};
        whole.kind = kShapeRegionSystem;
        whole.handle = sys::NewRectRegion(0, 0, sw, sh);
        if (!whole.handle) return;
        sys::OffsetRegion(whole.handle, source->map.bounds.left, source->map.bounds.top);
        std::memcpy(source->maskSlot, &whole, sizeof whole);
        source->maskPointer = source->maskSlot;
        source->format = PixelFormat(source->format | kFormatMaskSlot);
    }
    // One-bit pixels stay one bit, so that the port colours them; deeper
    // ones are turned in the working form.
    PixelFormat turnedFormat = PixelFormat(kFormatMarked | kFormatSection | kFormatDirect | 32 | kFormatMaskSlot);
    if (source->map.pixelSize == 1 && !screened) turnedFormat = PixelFormat(source->format | kFormatMaskSlot);
    const bool direct = IsDirectBuffer(buffer);
    // A deeper rendering is turned as a working copy that shares its mask,
    // so that its colours are read once, exactly, whatever the device.
    Handle from = buffer;
    if (source->map.pixelSize > 1 || screened) {
        from = ConvertToWorkingForm(buffer);
        if (from) {
            OffscreenBuffer* w = DerefHandleAs<OffscreenBuffer>(from);
            source = DerefHandleAs<OffscreenBuffer>(buffer);
            std::memcpy(w->maskSlot, source->maskSlot, sizeof w->maskSlot);
            w->maskPointer = w->maskSlot;
            w->format = PixelFormat(w->format | kFormatMaskSlot);
        }
    }
    Handle turned = kNoHandle;
    if (from) {
        source = DerefHandleAs<OffscreenBuffer>(from);
        turned = TransformRasterBufferInRegion(from, PixelAffineRecord(t, source->map.bounds), true, turnedFormat, nullptr,
                                               visible.handle, false, 2);
    }
    if (from && from != buffer) {
        OffscreenBuffer* w = DerefHandleAs<OffscreenBuffer>(from);
        w->maskPointer = nullptr;
        w->format = PixelFormat(w->format & ~kFormatMaskSlot);
        DisposeOffscreenBuffer(from);
    }
    if (!masked) {
        source = DerefHandleAs<OffscreenBuffer>(buffer);
        ShapeRegion whole{};
        std::memcpy(&whole, source->maskSlot, sizeof whole);
        sys::DeleteDrawingObject(whole.handle);
        std::memset(source->maskSlot, 0, sizeof source->maskSlot);
        source->maskPointer = nullptr;
        source->format = PixelFormat(source->format & ~kFormatMaskSlot);
    }
    if (!turned) return;
    if (screened) {
        Handle reduced = ReduceToOneBit(turned, PixelFormat(kFormatMarked | kFormatSection | kFormatDirect | 1));
        DisposeOffscreenBuffer(turned);
        if (!reduced) return;
        turned = reduced;
    }
    DerefHandleAs<OffscreenBuffer>(turned)->carried = direct ? 1 : 0;
    sys::DrawObject covered = 0;
    if (const OffscreenBuffer* tb = DerefHandleAs<const OffscreenBuffer>(turned);
        (tb->format & kFormatMaskSlot) && tb->maskPointer) {
        ShapeRegion region{};
        std::memcpy(&region, tb->maskSlot, sizeof region);
        if (ShapeRegionKind(region) == kShapeRegionSystem) covered = region.handle;
    }
    // Without a mask left, nothing of the picture is visible.
    if (covered) {
        PixelMapRecord* map = LockOffscreenBuffer(turned);
        if (map) CopyPixelRect(map, port->pixelMap, map->bounds, map->bounds, mode, covered);
        UnlockOffscreenBuffer(turned);
    }
    DisposeOffscreenBuffer(turned);
}

// Renders the picture at the scales its transform asks for (on screen a raster
// picture never above its own pixels), dividing them until a buffer can be
// made; false when none could be, true with the notice wanted when the
// rendering is coarser than asked.
bool DrawTransformed(PictureBoxRecord* box, bool* coarser) {
    FixedRect local = GetPictureLocalRect(box);
    // A print proxy holds the part of the picture that shows, from its
    // origin on, in the pixels that are the units of the picture's own
    // coordinates while it stands in.
    if (IsPictureProxyPrinting()) {
        std::int32_t originH = 0, originV = 0;
        GetPictureProxyOrigin(&originH, &originV);
        const ShortRect part = GetPictureFrameField(box);
        local = {IntToFixed(originV), IntToFixed(originH), IntToFixed(originV + part.bottom - part.top),
                 IntToFixed(originH + part.right - part.left)};
    }
    if (local.right <= local.left || local.bottom <= local.top) return true;
    Fixed h, v;
    ComputePictureRenderScale(box, ViewScale(), false, false, &h, &v);
    // On screen a bitmap never gets more pixels than it has: the screen
    // stretches it. Printing and offscreen drawing keep the page's scale.
    const auto* head = DerefHandleAs<const ConvertedPictureHeader>(box->content);
    const bool raster = head->kind == kPictureKindBitmap;
    const PictureDrawingFlags& flags = GetPictureDrawingFlags();
    if (raster && GetOutputMode() == kOutputScreen && !flags.pictureCopy)
        h = std::min(h, kFixedOne), v = std::min(v, kFixedOne);
    // A picture drawn from records that must let what lies below show
    // through carries a mask; a raster picture covers its frame.
    PixelFormat format = GetPreviewFormat(box);
    if (raster) format = PixelFormat(format & ~kFormatMaskSlot);
    // The picture in its own pixels (or the screen's, drawn from records).
    const PixelFormat asked = PixelFormat(kFormatMarked | kFormatSection | (format & kFormatMaskSlot));
    Handle buffer = kNoHandle;
    std::int32_t n = 1;
    for (; n <= kRenderReductions && !buffer; ++n)
        buffer = RenderRasterPicture(box, asked, 0x48, h / n, v / n, kRenderAsShown, kRequestTransformedDrawing, 2,
                                     nullptr, 0);
    if (!buffer) return false;
    *coarser = n - 1 > 1;
    const bool colourise = ColouriseColoursApply(box);
    // A grey or colour picture for a one-bit target is screened.
    const bool screened = PixelClassOfBox(box) >= 2 && (format & 1);
    // A fitted copy dithers only direct colour, and only under direct drawing.
    std::int16_t mode = screened           ? kCopyMode
                        : flags.pictureCopy ? (flags.directDrawing && IsDirectBuffer(buffer) ? kDitherCopyMode : kCopyMode)
                                            : PictureBufferTransferMode(box, buffer, colourise);
    if (format & kFormatMaskSlot) mode = std::int16_t(kTransparentMode | (mode & kDitherCopyMode));
    if (colourise) SetColouriseColours(box);
    // A screened picture shows through its own halftone screen.
    bool prepared = false;
    if (screened && !IsHalftoneScreenPrepared()) {
        const GraphicsPort* port = CurrentPort();
        const std::int32_t dpi = port && port->pixelMap && port->pixelMap->hResolution > 0 ? port->pixelMap->hResolution >> 16 : 72;
        prepared = PrepareHalftoneScreen(box, kNoHandle, 0, std::int16_t(std::clamp(dpi, 1, 32767)));
    }
    DrawTransformedBuffer(box, buffer, local, mode, screened);
    if (prepared) ReleaseHalftoneScreen();
    if (colourise) ResetColouriseColours();
    DisposeOffscreenBuffer(buffer);
    return true;
}

}  // namespace

// Whether the picture shows in its picture colour on the box's background
// colour: a one-bit picture, or a greyscale one asked to be colourised
// unless the target is one-bit.
bool ColouriseColoursApply(PictureBoxRecord* box) {
    const std::uint16_t pixelClass = PixelClassOfBox(box);
    return pixelClass == 1 ||
           (pixelClass == 2 && (box->pictureFlags & kPictureColorizeGrey) && !GetOneBitTargetFlag());
}

void SetColouriseColours(PictureBoxRecord* box) {
    SetDrawingColor(0, GetPictureColor(box), GetPictureField(box, picture_fields::kShade));
    SetDrawingColor(1, box->backgroundColor, Fixed(box->backgroundShade));
}

void ResetColouriseColours() {
    ResetDrawingColor(0);
    ResetDrawingColor(1);
}

namespace {

// Draws the data straight into the rectangle. Direct-colour raster data
// is drawn without the dithering its display mode asks for, which is put
// back afterwards.
void DrawDataUndithered(PictureBoxRecord* box, const ShortRect& rect) {
    const std::uint16_t pixelClass = PixelClassOfBox(box);
    std::optional<std::uint16_t> saved;
    if (pixelClass >= 2) {
        SetupRasterSource(box->content, kRasterSourceDescribe, 0, nullptr);
        const RasterSourceState& source = GetRasterSourceState();
        // The raster display preference dithers any grey or colour data;
        // direct-colour data is otherwise drawn plainly unless direct
        // drawing asks for its own mode.
        std::optional<std::uint16_t> mode;
        if (!source.directFlag && RasterDisplayPreferred()) mode = kLineArtDirect;
        else if (source.directFlag && !GetPictureDrawingFlags().directDrawing) mode = 0;
        if (mode) {
            saved = source.lineArtMode;
            SetupRasterSource(box->content, kRasterSourceSetLineArt, *mode, nullptr);
        }
    }
    DrawPictureWithCallback(box, box->content, rect);
    if (saved) SetupRasterSource(box->content, kRasterSourceSetLineArt, *saved, nullptr);
}

// Whether the box moves with a Live Refresh drag: the current item, or a
// member of the current group. Only its own drawing leaves the notice out.
bool IsDraggedLive(PictureBoxRecord* box) {
    if (!LiveDragFlag || !CurrentItem) return false;
    return box == CurrentItem || (box->group != 0 && ItemAt(box->group) == CurrentItem);
}

// Offers the drawing of the box's picture to plug-in modules; true when one
// has drawn it.
bool ModuleDrewPicture(PictureBoxRecord* box, const ShortRect& rect) {
    if (IsCallbackSubscribed(kCallbackDrawPicture) <= 0) return false;
    DrawPictureCallbackRecord record{};
    record.callbackId = kCallbackDrawPicture;
    record.box = RefOf(box);
    record.content = box->content;
    record.rect = rect;
    record.viewScale = ViewScale();
    const OffscreenBuffer* preview = Preview(box);
    record.format = preview ? preview->format : GetPreviewFormat(box);
    const std::uint16_t pixelClass = GetPictureColorClass(box);
    record.colorize = pixelClass == 1 ||
                      (pixelClass == 2 && (box->pictureFlags & kPictureColorizeGrey) && !GetOneBitTargetFlag());
    DispatchModuleCallback(kTargetEveryone, kCallbackDrawPicture, &record);
    return record.handled != 0;
}

std::uint32_t RgbSum(std::uint16_t colorId, Fixed shade) {
    std::uint16_t rgb[3] = {0xFFFF, 0xFFFF, 0xFFFF};
    GetColorRgbById(rgb, colorId, shade);
    return static_cast<std::uint32_t>(rgb[0]) + rgb[1] + rgb[2];
}

}  // namespace

bool RenderPictureToPixels(Handle data, std::int32_t width, std::int32_t height, std::vector<std::uint32_t>* out) {
    return RenderPictureToPixels(data, ShortRect{0, 0, std::int16_t(std::clamp(width, 0, 32767)),
                                                 std::int16_t(std::clamp(height, 0, 32767))},
                                 width, height, out);
}

bool RenderPictureToPixels(Handle data, const ShortRect& place, std::int32_t width, std::int32_t height,
                           std::vector<std::uint32_t>* out) {
    if (data == kNoHandle || width <= 0 || height <= 0 || width > 32767 || height > 32767) return false;
    sys::BitmapInfoHeader header{};
    header.width = width;
    header.height = -height;
    header.bitCount = 32;
    std::uint8_t* bits = nullptr;
    PixelMapRecord map{};
    map.systemBitmap = sys::NewDibSection(header, nullptr, sys::kDibRgbColors, nullptr, &bits);
    if (!map.systemBitmap || !bits) return false;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::memset(bits, 0xFF, count * 4);
    map.baseAddress = bits;
    map.rowBytes = static_cast<std::uint16_t>((width * 4) | kPixelMapFlag);
    map.bounds = {0, 0, static_cast<std::int16_t>(width), static_cast<std::int16_t>(height)};
    map.hResolution = map.vResolution = 72 << 16;
    map.pixelSize = 32;
    map.bitmapDescription = &header;
    GraphicsPort* saved = CurrentPort();
    GraphicsPort port{};
    OpenGraphicsPort(&port);
    SetPortPixelMap(&map);
    DrawPictureData(data, place);
    SetPortPixelMap(nullptr);
    CloseGraphicsPort(&port);
    SetCurrentPort(saved);
    out->resize(count);
    const auto* source = reinterpret_cast<const std::uint32_t*>(bits);
    for (std::size_t i = 0; i < count; ++i) (*out)[i] = source[i] & 0x00FFFFFF;
    sys::DeleteDrawingObject(map.systemBitmap);
    return true;
}

bool PictureHidesBoxBackground(PictureBoxRecord* box) {
    if (!box || box->content == kNoHandle) return false;
    const std::uint16_t state = PreviewFlags(box);
    if (!(state & kPreviewClassValid) || ((state & kPreviewClassMask) >> 4) <= 1) return false;
    if ((box->pictureFlags & kPictureNotDrawn) || box->clippingType > 1) return false;
    // A picture left off the paper, or one whose data cannot be had, hides
    // nothing.
    if ((box->pictureFlags & kPictureNoPrint) && (IsPrinting() || PrintDeviceKind() != kOutputScreen)) return false;
    if (LoadPictureData(box, 0) != 0 || box->content == kNoHandle) return false;
    // Only a picture whose edges stay upright can be measured by its corners.
    if (IsItemTransformed(box) && GetItemTransform(box)->kind == kTransformGeneral) return false;
    const TransformRecord* placed = GetPictureTransform(box);
    if (placed && placed->kind == kTransformGeneral) return false;
    const ScreenMapping m = MapPictureToScreen(box, GetPictureLocalRect(box));
    if (!m.valid) return false;
    sys::DrawRect picture{m.corners[0].x, m.corners[0].y, m.corners[0].x, m.corners[0].y};
    for (const auto& c : m.corners) {
        picture.left = std::min(picture.left, c.x), picture.right = std::max(picture.right, c.x);
        picture.top = std::min(picture.top, c.y), picture.bottom = std::max(picture.bottom, c.y);
    }
    // The content rectangle where the screen shows it, through the box's turn.
    FixedRect content{};
    GetBoxContentRect(box, &content, false);
    const TransformRecord* turn = IsItemTransformed(box) ? GetItemTransform(box) : nullptr;
    const double s = FixedToDouble(ViewScale());
    sys::DrawRect inside{};
    const FixedPoint corners[4] = {{content.top, content.left}, {content.top, content.right},
                                   {content.bottom, content.right}, {content.bottom, content.left}};
    for (int i = 0; i < 4; ++i) {
        const FixedPoint p = turn ? TransformPoint(corners[i].v, corners[i].h, turn) : corners[i];
        const auto x = static_cast<std::int32_t>(std::lround(s * (FixedToDouble(p.h) - 1.0) + 1.0));
        const auto y = static_cast<std::int32_t>(std::lround(s * (FixedToDouble(p.v) - 1.0) + 1.0));
        if (i == 0) inside = {x, y, x, y};
        inside.left = std::min(inside.left, x), inside.right = std::max(inside.right, x);
        inside.top = std::min(inside.top, y), inside.bottom = std::max(inside.bottom, y);
    }
    // Both only as far as the port lets anything show.
    sys::DrawRect clip{};
    if (const sys::DrawObject region = sys::NewRectRegion(0, 0, 0, 0)) {
        GetClipRegion(region);
        const int kind = sys::GetRegionBounds(region, &clip);
        sys::DeleteDrawingObject(region);
        if (kind == sys::kRegionError || kind == sys::kRegionNull) return false;
    } else {
        return false;
    }
    const auto limit = [&clip](sys::DrawRect r) {
        r.left = std::max(r.left, clip.left), r.top = std::max(r.top, clip.top);
        r.right = std::min(r.right, clip.right), r.bottom = std::min(r.bottom, clip.bottom);
        return r;
    };
    inside = limit(inside);
    picture = limit(picture);
    if (inside.right <= inside.left || inside.bottom <= inside.top) return false;
    return picture.left <= inside.left && picture.top <= inside.top && picture.right >= inside.right &&
           picture.bottom >= inside.bottom;
}

void ComputePictureScreenRect(PictureBoxRecord* box, ShortRect* out, Fixed scale) {
    FixedRect c;
    GetBoxContentRect(box, &c, false);
    const double s = FixedToDouble(scale);
    auto edge = [s](Fixed e) { return Round16(s * (FixedToDouble(e) - 1.0)) + 1; };
    ShortRect frame;
    if (!GetPicturePixelFrame(box, &frame) || frame == kUnknownPictureFrame) {
        // Nothing says where the pixels are: the content area stands in.
        out->left = static_cast<std::int16_t>(std::clamp(edge(c.left), -32767, 32767));
        out->top = static_cast<std::int16_t>(std::clamp(edge(c.top), -32767, 32767));
        out->right = static_cast<std::int16_t>(std::clamp(edge(c.right), -32767, 32767));
        out->bottom = static_cast<std::int16_t>(std::clamp(edge(c.bottom), -32767, 32767));
        return;
    }
    // While a low-resolution proxy prints, its pixels start at its origin.
    Fixed offsetH = 0, offsetV = 0;
    GetPicturePixelOffsets(box, &offsetH, &offsetV);
    const std::int32_t left = edge(c.left) + Round16(s * FixedToDouble(offsetH));
    const std::int32_t top = edge(c.top) + Round16(s * FixedToDouble(offsetV));
    const std::int32_t right =
        left + Round16(s * (frame.right - frame.left) * FixedToDouble(GetPictureScale(box, false)));
    const std::int32_t bottom =
        top + Round16(s * (frame.bottom - frame.top) * FixedToDouble(GetPictureScale(box, true)));
    out->left = static_cast<std::int16_t>(std::clamp(left, -32767, 32767));
    out->top = static_cast<std::int16_t>(std::clamp(top, -32767, 32767));
    out->right = right < left ? 32767 : static_cast<std::int16_t>(std::clamp(right, -32767, 32767));
    out->bottom = bottom < top ? 32767 : static_cast<std::int16_t>(std::clamp(bottom, -32767, 32767));
}

namespace {

// Greeked on screen by the box's own flag or the document's preference,
// and, while a fast redraw runs, a picture slow to draw again once the
// mouse button is found down (from then on for the rest of that redraw).
// The selected box always shows its picture.
bool IsGreeked(PictureBoxRecord* box) {
    if (GetOutputMode() != kOutputScreen || box == CurrentItem) return false;
    if ((box->pictureFlags & kPictureGreeked) || (box->pictureDisplay[0] & kPictureDisplayGreekedByte)) return true;
    if (CurrentDocument && (CurrentDocument->settings.displayFlags & kViewGreekPictures)) return true;
    if (!InFastRedraw() || !GetPictureRedrawFlag(box)) return false;
    if (!FastRedrawGreeking && (sys::GetAsyncKeyState(sys::kKeyLeftButton) & 0x8000)) FastRedrawGreeking = true;
    return FastRedrawGreeking;
}

}  // namespace

void GetPictureScreenBounds(PictureBoxRecord* box, ShortRect* out, Fixed scale) {
    const TransformRecord* t = GetPictureTransform(box);
    const std::int16_t kind = t ? t->kind : std::int16_t(kTransformIdentity);
    // Scales, moves, half turns and flips keep the picture's rectangle.
    if (kind < kTransformGeneral || kind == kTransformHalfTurn || kind == kTransformFlipHorizontal ||
        kind == kTransformFlipVertical) {
        ComputePictureScreenRect(box, out, scale);
        return;
    }
    ShapeRegion area = GetPictureAreaShape(box, scale, kWantSystemRegion);
    sys::DrawRect r{};
    if (ShapeRegionKind(area) == kShapeRegionSystem && sys::GetRegionBounds(area.handle, &r) != sys::kRegionError) {
        out->left = std::int16_t(std::clamp(r.left, -32767, 32767));
        out->top = std::int16_t(std::clamp(r.top, -32767, 32767));
        out->right = std::int16_t(std::clamp(r.right, -32767, 32767));
        out->bottom = std::int16_t(std::clamp(r.bottom, -32767, 32767));
    } else {
        ComputePictureScreenRect(box, out, scale);
    }
    DisposeShapeRegion(&area);
}

void GetPreviewScreenRect(PictureBoxRecord* box, ShortRect* out) {
    const OffscreenBuffer* preview = Preview(box);
    if (!preview || !IsPictureTransformed(box)) {
        ComputePictureScreenRect(box, out, ViewScale());
        return;
    }
    // A turned preview holds the turned picture at the view scale divided by
    // its level, placed from the picture's transformed origin.
    const std::int32_t level = PreviewLevel(box);
    const TransformRecord* t = GetPictureTransform(box);
    const FixedPoint origin = t ? TransformPoint(0, 0, t) : FixedPoint{0, 0};
    const std::int32_t dh = MapFixedToView(origin.h - kFixedOne), dv = MapFixedToView(origin.v - kFixedOne);
    const ShortRect b = preview->map.bounds;
    auto at = [](std::int32_t v) { return std::int16_t(std::clamp(v, -32767, 32767)); };
    out->left = at(b.left * level + dh);
    out->top = at(b.top * level + dv);
    out->right = at(b.right * level + dh);
    out->bottom = at(b.bottom * level + dv);
}

bool GetPictureRedrawFlag(PictureBoxRecord* box) {
    // The preview's direct byte: a preview of direct-colour data is drawn
    // dithered, no quicker than the picture itself. It is the preview's own
    // (black and white reduced from the data has none), and stays known
    // while the data is purged.
    if (Preview(box)) return IsDirectBuffer(static_cast<Handle>(box->renderOffscreen));
    if (box->content != kNoHandle && !IsPictureTransformed(box)) {
        const std::uint16_t pixelClass = PixelClassOfBox(box);
        return pixelClass == 0;
    }
    return true;
}

bool HasScreenPreview(PictureBoxRecord* box) { return box->renderOffscreen != 0; }

bool IsPicturePreviewIncomplete(PictureBoxRecord* box) {
    const OffscreenBuffer* preview = Preview(box);
    if (!preview) return true;
    if (IsPictureTransformed(box)) {
        // A turned preview has the bounds of the turned frame at its scale
        // (within the rounding of its corners).
        ShortRect want;
        if (!GetTransformedRenderingBounds(box, ViewScale() / PreviewLevel(box), &want)) return true;
        const ShortRect& b = preview->map.bounds;
        return std::abs(b.left - want.left) > 1 || std::abs(b.top - want.top) > 1 || std::abs(b.right - want.right) > 1 ||
               std::abs(b.bottom - want.bottom) > 1;
    }
    ShortRect rect;
    ComputePictureScreenRect(box, &rect, ViewScale() / PreviewLevel(box));
    Fixed h, v;
    ComputePictureRenderScale(box, ViewScale() / PreviewLevel(box), false, false, &h, &v);
    const ShortRect frame = GetPictureFrameField(box);
    const std::int32_t width = std::int32_t(std::lround((frame.right - frame.left) * FixedToDouble(h)));
    const std::int32_t height = std::int32_t(std::lround((frame.bottom - frame.top) * FixedToDouble(v)));
    return preview->map.bounds.right - preview->map.bounds.left != width ||
           preview->map.bounds.bottom - preview->map.bounds.top != height;
}

namespace {

// The coarsest whole reduction of the view at which the preview's pixels
// are still no coarser than the picture's own: as many screen pixels as one
// picture pixel covers across its narrower side, from 1 to 7. Records have
// no pixels of their own and are previewed at the screen's, and so is a
// picture drawn at its own size.
std::int32_t ScreenPreviewLevel(PictureBoxRecord* box) {
    if (PicturesDrawnAtOwnSize() || PixelClassOfBox(box) == 0) return 1;
    Fixed h, v;
    ComputePictureRenderScale(box, ViewScale(), true, false, &h, &v);
    // A scale that misses a whole number by the rounding of 16.16 values
    // still counts as that number.
    const double covered = std::min(FixedToDouble(h), FixedToDouble(v)) + 1.0 / 1024;
    return std::int32_t(std::clamp(std::floor(covered), 1.0, double(kCoarsestPreviewLevel)));
}

}  // namespace

bool BuildScreenPreview(PictureBoxRecord* box, PixelFormat format, std::int32_t level, std::int32_t maximumLevel,
                        std::int16_t request, std::int16_t quality) {
    const bool levelGiven = level > 0;
    // Whether the pixel class was known before the level was worked out
    // from it: working it out does not by itself let a masked preview grow.
    const bool classKnown = (PreviewFlags(box) & kPreviewClassValid) != 0;
    if (!levelGiven) level = ScreenPreviewLevel(box);
    level = std::min(level, kCoarsestPreviewLevel);
    if (maximumLevel < 1) maximumLevel = level;
    if (const OffscreenBuffer* preview = Preview(box)) {
        if (((PreviewFlags(box) & kPreviewKept) || PreviewLevel(box) <= level) && preview->format == format &&
            !IsPicturePreviewIncomplete(box)) {
            // What is drawn from the preview has the preview's colours: a
            // pixel map's, else greys.
            SetRasterSourceColorClass((preview->map.rowBytes & kPixelMapFlag) ? 3 : 2);
            return true;
        }
        if (PreviewFlags(box) & kPreviewKept) return false;
        DisposeScreenPreview(box);
    } else if (box->renderOffscreen != 0) {
        DisposeScreenPreview(box);
    }
    if (LoadPictureData(box, 0) != 0 || box->content == kNoHandle) return false;
    GraphicsPort* port = CurrentPort();
    const std::int16_t resolution =
        std::int16_t(port && port->pixelMap ? port->pixelMap->hResolution >> 16 : 72);
    // Small previews, and previews no larger than the picture data, are
    // built at once; others only at a coarser level.
    const bool anySize = levelGiven || quality != 1 || IsPictureTransformed(box) ||
                         ((format & kFormatMaskSlot) && classKnown) || box->anchorId != 0;
    const std::int64_t depth = (format & kFormatDepthMask) ? (format & kFormatDepthMask) : 32;
    const ShortRect frame = GetPictureFrameField(box);
    for (std::int32_t n = level; n <= kCoarsestPreviewLevel && n <= maximumLevel; ++n) {
        const Fixed scale = ViewScale() / n;
        if (!anySize) {
            Fixed h, v;
            ComputePictureRenderScale(box, scale, false, false, &h, &v);
            const std::int64_t width = std::llround((frame.right - frame.left) * FixedToDouble(h));
            const std::int64_t height = std::llround((frame.bottom - frame.top) * FixedToDouble(v));
            const std::int64_t bytes = (((width * depth + 7) / 8 + 3) & ~std::int64_t(3)) * height;
            if (bytes > kLargestScreenPreviewBytes && bytes > GetHandleSize(box->content)) continue;
        }
        Handle preview = BuildPreviewAtScale(box, format, scale, resolution, kRenderAsShown, request, 0, 0, quality);
        if (preview == kNoHandle) continue;
        box->renderOffscreen = preview;
        PreviewFlags(box) = static_cast<std::uint16_t>(
            (PreviewFlags(box) & ~(kPreviewLevelMask | kPreviewCoarser | kPreviewKept)) | (n << 7) |
            (n != level ? kPreviewCoarser : 0));
        MarkPictureRecentlyUsed(box);
        ClearRecentPictureMark();
        return true;
    }
    return false;
}

bool BuildScreenPreview(PictureBoxRecord* box) {
    if (const OffscreenBuffer* preview = Preview(box))
        return BuildScreenPreview(box, preview->format, -1, -1, kRequestScreenPreview, 1);
    return BuildScreenPreview(box, GetPreviewFormat(box), -1, -1, kRequestScreenPreview, 1);
}

void DrawEmptyPictureBoxCross(PictureBoxRecord* box) {
    ShapeRegion inner = MakeItemInsideFrameShape(box, kShapeWantRegion);
    if (ShapeRegionKind(inner) != kShapeRegionSystem) {
        DisposeShapeRegion(&inner);
        return;
    }
    {
        ClipScope clip(inner.handle);
        if (!IsItemTransformed(box)) {
            ShortRect r;
            GetBoxContentScreenRect(box, &r, false);
            MovePenTo(r.left, r.top);
            DrawLineTo(static_cast<std::int16_t>(r.right - 1), static_cast<std::int16_t>(r.bottom - 1));
            MovePenTo(static_cast<std::int16_t>(r.right - 1), r.top);
            DrawLineTo(r.left, static_cast<std::int16_t>(r.bottom - 1));
        } else {
            FixedRect shape;
            GetItemShapeRect(box, &shape, false);
            const Fixed inset = HasBoxFrame(box) ? box->frameWidth : 0;
            InsetFixedRect(shape, inset, inset);
            const TransformRecord* t = GetItemTransform(box);
            MovePenToFixedXform(shape.left, shape.top, t);
            DrawLineToFixedXform(shape.right, shape.bottom, t);
            MovePenToFixedXform(shape.right, shape.top, t);
            DrawLineToFixedXform(shape.left, shape.bottom, t);
        }
    }
    DisposeShapeRegion(&inner);
}

void DrawGreekedPicture(PictureBoxRecord* box, const ShortRect& rect) {
    PenState pen;
    GetPenState(&pen);
    SetPenPattern(StandardPatternBits(StandardPattern::Grey));
    SetPenMode(kPenPatternCopy);
    const OffscreenBuffer* preview = Preview(box);
    ShapeRegion mask{};
    if (preview && (preview->format & kFormatMaskSlot) && preview->maskPointer)
        std::memcpy(&mask, preview->maskSlot, sizeof mask);
    if (ShapeRegionKind(mask) == kShapeRegionSystem) {
        // What the picture covers, where the preview is drawn.
        if (const sys::DrawObject covered = sys::NewRectRegion(0, 0, 0, 0)) {
            sys::CombineRegions(covered, mask.handle, mask.handle, sys::kCombineCopy);
            MapRegionToRect(covered, preview->map.bounds, rect);
            PaintRegion(covered);
            sys::DeleteDrawingObject(covered);
        }
    } else if (HasPathClipping(box)) {
        // The clip already is the clipping path's area.
        if (const sys::DrawObject clip = sys::NewRectRegion(0, 0, 0, 0)) {
            ::GetClipRegion(clip);
            PaintRegion(clip);
            sys::DeleteDrawingObject(clip);
        }
    } else {
        ShapeRegion frame = GetPictureAreaShape(box, ViewScale(), kWantSystemRegion);
        if (ShapeRegionKind(frame) == kShapeRegionSystem) PaintRegion(frame.handle);
        DisposeShapeRegion(&frame);
    }
    SetPenState(&pen);
}

void DrawPictureInBands(std::int32_t bandBytes, PictureBoxRecord* box) {
    GraphicsPort* port = CurrentPort();
    if (!port || !box || box->content == kNoHandle) return;
    ShortRect rect;
    ComputePictureScreenRect(box, &rect, ViewScale());
    sys::DrawRect clip{};
    if (const sys::DrawObject region = sys::NewRectRegion(0, 0, 0, 0)) {
        ::GetClipRegion(region);
        sys::GetRegionBounds(region, &clip);
        sys::DeleteDrawingObject(region);
    }
    // Only the rows and columns the clip can show are screened.
    const std::int32_t top = std::max<std::int32_t>(rect.top, clip.top);
    const std::int32_t bottom = std::min<std::int32_t>(rect.bottom, clip.bottom);
    const std::int32_t right = std::min<std::int32_t>(rect.right, clip.right);
    const std::int32_t width = right - rect.left, rows = bottom - top;
    if (width <= 0 || rows <= 0) return;
    const std::int32_t rowBytes = ((width + 31) / 8) & ~3;
    std::int32_t bandRows = bandBytes / rowBytes;
    if (bandRows == 0) bandRows = 10;
    bandRows = std::min(bandRows, rows);
    const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
    // A port without a pixel map of its own (a printer) takes the picture directly.
    const Handle band = !port->pixelMap ? kNoHandle
                                        : NewOffscreenBuffer(kBandFormat, PackPoint(0, 0),
                                                             PackPoint(std::int16_t(width), std::int16_t(bandRows)), 0,
                                                             kNoHandle, true, 0, &white);
    if (!band) {
        DrawPictureData(box->content, rect);
        return;
    }
    const std::int16_t resolution = std::int16_t(port->pixelMap ? port->pixelMap->hResolution >> 16 : 72);
    for (std::int32_t y = top; y < bottom; y += bandRows) {
        const std::int32_t n = std::min(bandRows, bottom - y);
        PixelMapRecord* map = LockOffscreenBuffer(band);
        if (!map) break;
        ScreenPictureData(box, box->content, map, rect, y - rect.top, resolution);
        const ShortRect from{0, 0, std::int16_t(width), std::int16_t(n)};
        const ShortRect to{rect.left, std::int16_t(y), std::int16_t(right), std::int16_t(y + n)};
        CopyPixelRect(map, port->pixelMap, from, to, kCopyMode, 0);
        UnlockOffscreenBuffer(band);
    }
    DisposeOffscreenBuffer(band);
}

std::uint8_t MaskItemCallback(ItemRecord* item) {
    if (!item) return 0;
    const bool line = ShapeInMask(item->shape, kLineShapeMask);
    const bool background = !(item->flags & kItemNoBackground);
    PictureBoxRecord* box = AsPictureBox(item);
    PenState pen;
    GetPenState(&pen);
    if (item == CurrentItem) {
        // The box and its frame stay clear; everything outside goes black.
        ResetPen();
        DrawItemShape(kPaintVerb, item, IntToFixed(GetFramePixelWidth(item)));
        if (const sys::DrawObject clip = sys::NewRectRegion(0, 0, 0, 0)) {
            ::GetClipRegion(clip);
            InvertRegion(clip);
            sys::DeleteDrawingObject(clip);
        }
    } else if (!line && background && (!box || IsClippingRestrictedToBox(box))) {
        // An opaque box hides the picture wherever it stands.
        ResetPen();
        DrawItemShape(kPaintVerb, item, -kFixedOne);
    } else {
        PaintItem(item, false, !line && background ? 1 : 0);
    }
    SetPenState(&pen);
    return 0;
}

void DrawLowMemoryNotice(PictureBoxRecord* box) {
    if (GetOutputMode() != kOutputScreen) return;
    const sys::DrawObject notice = LoadBitmapFromResource(kLowMemoryNoticeBitmap);
    if (!notice) return;
    ShortRect r;
    GetItemShapeScreenRect(box, &r, false);
    DrawBitmapInRect(sys::Rect{r.left, r.top, r.right, r.bottom}, notice, kTransferOr);
    sys::DeleteDrawingObject(notice);
}

namespace {

void (*gPostScriptPictureWriter)(PictureBoxRecord*) = nullptr;

// Whether the box is drawn from its screen preview. A box moving with a
// Live Refresh drag takes the preview it has, whatever its size or level:
// building one at every step would stall the drag. Otherwise a preview is
// made (or found still fitting) only for the screen itself, not for a
// fitted copy nor for a drawing into an offscreen or printer device.
bool UsePreview(PictureBoxRecord* box, std::int16_t mode) {
    if (IsDraggedLive(box)) return (PreviewFlags(box) & kPreviewLevelMask) != 0 && Preview(box) != nullptr;
    return mode == kOutputScreen && !GetPictureDrawingFlags().pictureCopy &&
           TestDeviceAttribute(GetCurrentDevice(), kScreenDeviceAttribute) && BuildScreenPreview(box);
}

// What stands for a box without a picture (or for any picture when the
// print settings output none): on PostScript the picture output's own
// placeholder; elsewhere the cross, in registration so that it shows on
// every plate, black on a light background and white (off the screen 1 %,
// which still reaches every plate) on a dark one, with the box's outline when
// its frame would not show. On screen the cross follows the document's
// Show Guides unless the box asks otherwise; off the screen it is always
// drawn. Output to a printer or an export draws only a box with a
// background, and only in rough output.
void DrawEmptyBox(PictureBoxRecord* box, std::int16_t mode) {
    const bool anything = mode == kOutputScreen || (mode < 0 && mode != kOutputSystemPrinting && EpsOutputMode == 0) ||
                          (!PictureOutputBitsSet() && !(box->flags & kItemNoBackground));
    if (!anything) return;
    if (mode == kOutputPostScript) {
        if (gPostScriptPictureWriter) gPostScriptPictureWriter(box);
        return;
    }
    if (EmptyPictureBoxesSuppressed()) return;
    // An empty box of an older document that keeps a path of its own
    // is a shape, not a place for a picture.
    const bool olderShape = ItemFileVersion() < 10 && box->runaroundType == 5 && (box->runaroundFlags & 1) != 0;
    if (olderShape) return;
    const bool guides = (DocumentViewFlags() & kViewGuidesShown) != 0;
    const bool cross = mode != kOutputScreen || (guides && !(box->itemFlags & kItemNoCross)) ||
                       (box->itemFlags & kItemAlwaysCross);
    if (!cross) return;
    PenState pen;
    GetPenState(&pen);
    ResetPen();
    const bool light = (box->flags & kItemNoBackground) ||
                       RgbSum(box->backgroundColor, static_cast<Fixed>(box->backgroundShade)) > 0x17FFD;
    SetItemDrawingColor(kRegistrationColor, light ? kFixedOne : mode == kOutputScreen ? 0 : kFaintRegistration);
    // The box being dragged shows its own outline.
    const bool dragged = (LiveDragFlag || DragFeedbackState != 0) && CurrentItem &&
                         (box == CurrentItem || (box->group != 0 && ItemAt(box->group) == CurrentItem));
    if (mode != kOutputScreen && GetFramePixelWidth(box) == 0 && !dragged) DrawItemShape(kFrameVerb, box, 0);
    DrawEmptyPictureBoxCross(box);
    ResetItemDrawingColor();
    SetPenState(&pen);
}

}  // namespace

void SetPostScriptPictureWriter(void (*writer)(PictureBoxRecord*)) { gPostScriptPictureWriter = writer; }

bool& EmptyPictureBoxesSuppressed() {
    static bool suppressed = false;
    return suppressed;
}

void DrawPictureBoxContent(PictureBoxRecord* box, std::int32_t, bool noClip) {
    if (!box) return;
    // Whatever is drawn, or nothing, no picture data stays marked as just
    // used once the box is done: the mark must not keep some other data
    // from being purged.
    struct ClearMarkAtEnd {
        ~ClearMarkAtEnd() { ClearRecentPictureMark(); }
    } clearMark;
    // A blend drawn as a picture: its picture is already in memory and
    // belongs to the blend, never to the picture list.
    if (IsBlendPictureBox(box)) {
        if (!BlendDrawnOnPostScript()) PaintBlendPictureBox(box);
        else if (gPostScriptPictureWriter) gPostScriptPictureWriter(box);
        return;
    }
    const PictureFileRecordHead record = GetPictureFileRecordHead(box->pictureRecord);
    if (box->pictureRecord != kNoHandle && record.fileType == kTypeMaps) return;
    if (box->pictureFlags & kPictureNotDrawn) return;
    // Kept out of print, and so out of exports too.
    if ((IsPrinting() || EpsOutputMode != 0) && (box->pictureFlags & kPictureNoPrint)) return;
    const std::int16_t mode = GetOutputMode();
    // Rough output prints every picture as an empty box.
    const bool picturesOutput = !IsPrinting() || PictureOutputBitsSet();
    if ((box->content == kNoHandle && box->contentReference == 0) || !picturesOutput) {
        DrawEmptyBox(box, mode);
        return;
    }
    // PostScript gets the picture from the print's picture output, never
    // from the screen's drawing.
    if (mode == kOutputPostScript) {
        if (gPostScriptPictureWriter) gPostScriptPictureWriter(box);
        return;
    }
    sys::DrawObject region = MakeDrawingClip(box, noClip);
    bool notice = false;
    // A preview in use is kept from purging until the drawing is done.
    const std::uint16_t keptBefore = PreviewFlags(box) & kPreviewKept;
    {
        ClipScope clip(region);
        if (IsGreeked(box)) {
            ShortRect rect;
            GetPreviewScreenRect(box, &rect);
            const bool colourise = ColouriseColoursApply(box);
            if (colourise) SetColouriseColours(box);
            DrawGreekedPicture(box, rect);
            if (colourise) ResetColouriseColours();
        } else if (UsePreview(box, mode)) {
            // On screen the picture is drawn from its preview, turned or not
            // (a fitted copy is drawn from the data at full resolution). A
            // preview that fits is drawn without the picture data, which
            // need not be in memory (nor readable) for it.
            PreviewFlags(box) |= kPreviewKept;
            ShortRect rect;
            GetPreviewScreenRect(box, &rect);
            DrawPreview(box, rect);
            // A preview coarser than the screen says so.
            if (PreviewFlags(box) & kPreviewCoarser) notice = true;
        } else if (LoadPictureData(box, 0) == 0 && box->content != kNoHandle) {
            const bool transformed = IsPictureTransformed(box);
            ShortRect rect;
            ComputePictureScreenRect(box, &rect, ViewScale());
            const std::uint16_t pixelClass = PixelClassOfBox(box);
            const PixelFormat format = GetPreviewFormat(box);
            if (ModuleDrewPicture(box, rect)) {
                // A plug-in module has drawn it.
            } else if (transformed) {
                bool coarser = false;
                if (!DrawTransformed(box, &coarser) || coarser) notice = true;
            } else if ((format & 1) && pixelClass >= 2) {
                // A grey or colour picture on a one-bit target: screened in bands.
                SetupRasterSource(box->content, kRasterSourceDescribe, 0, nullptr);
                ApplyPreviewColorProcessing(box, 0);
                const bool colours = !GetOneBitTargetFlag();
                if (colours) SetColouriseColours(box);
                DrawPictureInBands(kBandBytes, box);
                if (colours) ResetColouriseColours();
                RestorePreviewColors();
            } else {
                ApplyPreviewColorProcessing(box, kPreviewLineArtMayBePlain);
                if (const LineArtColors colours = ColoursOfLineArt(box); colours.set)
                    DrawLineArtDirectly(box, rect, colours);
                else
                    DrawDataUndithered(box, rect);
                RestorePreviewColors();
            }
        } else {
            // The data could not be loaded: the box says so.
            notice = true;
        }
        if (notice && !IsDraggedLive(box)) DrawLowMemoryNotice(box);
    }
    PreviewFlags(box) = std::uint16_t((PreviewFlags(box) & ~kPreviewKept) | keptBefore);
    if (region) sys::DeleteDrawingObject(region);
}

void InstallPictureDisplay() {
    InstallPictureBoxHooks();
    InstallPictureClipServices();
    InstallPictureTraceRenderer();
}

PictureDrawingFlags& GetPictureDrawingFlags() {
    static PictureDrawingFlags flags;
    return flags;
}
