#include "pictures/picture_display.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "colour/colour_helpers.h"
#include "editing/item_drag.h"
#include "geometry/items/item_bounds.h"
#include "geometry/items/item_caches.h"
#include "geometry/items/item_outline.h"
#include "geometry/items/item_services.h"
#include "geometry/items/item_shapes.h"
#include "model/document.h"
#include "pictures/picture_clip.h"
#include "platform/control_resources.h"
#include "platform/graphics_port.h"
#include "platform/metafile_playback.h"
#include "shell/view_state.h"
#include "ui/text_utilities.h"

namespace {

constexpr std::uint32_t kTypeMaps = MakeFourCharCode("MAPS");
constexpr std::uint16_t kItemNoCross = 0x0020;
constexpr std::uint16_t kItemAlwaysCross = 0x2000;
constexpr std::uint16_t kItemNoBackground = 0x0001;  // its background colour is None
constexpr std::uint16_t kRegistrationColor = 8;
// Past this many pixels a preview is not kept and the picture is drawn directly.
constexpr std::int64_t kLargestPreviewPixels = 4 * 1024 * 1024;
// A picture rendered for a transformed drawing has at most this many pixels a side.
constexpr std::int32_t kLargestRenderSide = 4096;

bool gCrossShown = true;

// The preview kept in the box: its head, then 0x00RRGGBB pixels top down.
struct PreviewHead {
    std::int32_t width, height;
    Fixed viewScale;
    ShortRect rect;
};

Fixed ViewScale() { return GetGeometrySettings().viewScale; }

std::int16_t Round16(double value) {
    return static_cast<std::int16_t>(std::clamp(std::lround(value), -32767L, 32767L));
}

bool IsPrinting() {
    const std::int16_t mode = GetOutputMode();
    return mode > 0 || mode == kOutputSystemPrinting;
}

bool IsPictureTransformed(PictureBoxRecord* box) {
    return IsItemTransformed(box) || (box->itemFlags & (kItemFlipHorizontal | kItemFlipVertical)) ||
           GetPictureField(box, picture_fields::kAngle) != 0 || GetPictureField(box, picture_fields::kSkew) != 0;
}

bool IsGreeked(PictureBoxRecord* box) {
    if (GetOutputMode() != kOutputScreen || box == CurrentItem) return false;
    if ((box->pictureFlags & kPictureGreeked) || (box->pictureDisplay[0] & kPictureDisplayGreekedByte)) return true;
    return CurrentDocument && (CurrentDocument->settings.displayFlags & kViewGreekPictures);
}

// A DIB description of 32-bit pixels, rows top down.
sys::DibDescription PixelsDescription(std::int32_t width, std::int32_t height) {
    sys::DibDescription dib;
    dib.header.width = width;
    dib.header.height = -height;
    dib.header.bitCount = 32;
    return dib;
}

void BlitPixels(const std::uint32_t* pixels, std::int32_t width, std::int32_t height, std::int32_t x, std::int32_t y) {
    GraphicsPort* port = CurrentPort();
    if (!port || width <= 0 || height <= 0) return;
    const sys::DibDescription dib = PixelsDescription(width, height);
    sys::StretchDibPixels(port->dc, x, y, width, height, 0, 0, width, height,
                          reinterpret_cast<const std::uint8_t*>(pixels),
                          static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, dib,
                          sys::kDibRgbColors, sys::kRopSourceCopy);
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

PreviewHead* Preview(PictureBoxRecord* box) {
    if (box->renderOffscreen == 0) return nullptr;
    return DerefHandleAs<PreviewHead>(static_cast<Handle>(box->renderOffscreen));
}

// The corners of the picture on screen, and the affine map back from screen
// pixels to picture coordinates.
struct ScreenMapping {
    sys::DrawPoint corners[4];
    double h0, v0, hh, hv, vh, vv;  // local = (h0 + hh*x + hv*y, v0 + vh*x + vv*y)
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

// The screen rectangle the mapped corners span: false when it is empty or
// too large to draw through a pixel buffer.
bool CornersBounds(const ScreenMapping& m, std::int32_t* left, std::int32_t* top, std::int32_t* width,
                   std::int32_t* height) {
    std::int32_t l = m.corners[0].x, r = l, t = m.corners[0].y, b = t;
    for (const auto& c : m.corners) {
        l = std::min(l, c.x), r = std::max(r, c.x);
        t = std::min(t, c.y), b = std::max(b, c.y);
    }
    *left = l, *top = t, *width = r - l, *height = b - t;
    return *width > 0 && *height > 0 && static_cast<std::int64_t>(*width) * *height <= kLargestPreviewPixels * 4;
}

// Nearest-neighbour drawing of rendered pixels under the picture transform.
void DrawTransformedPixels(PictureBoxRecord* box, const std::vector<std::uint32_t>& source, std::int32_t sw,
                           std::int32_t sh, const FixedRect& local) {
    const ScreenMapping m = MapPictureToScreen(box, local);
    if (!m.valid) return;
    std::int32_t left, top, width, height;
    if (!CornersBounds(m, &left, &top, &width, &height)) return;
    const double lw = FixedToDouble(local.right - local.left), lh = FixedToDouble(local.bottom - local.top);
    std::vector<std::uint32_t> out(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0x00FFFFFF);
    for (std::int32_t y = 0; y < height; ++y) {
        const double py = top + y + 0.5;
        for (std::int32_t x = 0; x < width; ++x) {
            const double px = left + x + 0.5;
            const double h = m.h0 + m.hh * px + m.hv * py - FixedToDouble(local.left);
            const double v = m.v0 + m.vh * px + m.vv * py - FixedToDouble(local.top);
            if (h < 0 || v < 0 || h >= lw || v >= lh) continue;
            const auto sx = std::min(static_cast<std::int32_t>(h * sw / lw), sw - 1);
            const auto sy = std::min(static_cast<std::int32_t>(v * sh / lh), sh - 1);
            out[static_cast<std::size_t>(y) * width + x] = source[static_cast<std::size_t>(sy) * sw + sx];
        }
    }
    // Only the picture's own quadrilateral is drawn.
    sys::DrawObject quad = sys::NewPolygonRegion(m.corners, 4, sys::kFillAlternate);
    ClipScope clip(quad);
    BlitPixels(out.data(), width, height, left, top);
    if (quad) sys::DeleteDrawingObject(quad);
}

void DrawTransformed(PictureBoxRecord* box) {
    const FixedRect local = GetPictureLocalRect(box);
    const double lw = FixedToDouble(local.right - local.left), lh = FixedToDouble(local.bottom - local.top);
    if (lw <= 0 || lh <= 0) return;
    // The rendering scale: screen pixels per picture unit along each axis,
    // never more pixels than a bitmap has.
    const TransformRecord* t = GetPictureTransform(box);
    const FixedPoint o = TransformPoint(0, 0, t), e1 = TransformPoint(0, kFixedOne, t), e2 = TransformPoint(kFixedOne, 0, t);
    const double s = FixedToDouble(ViewScale());
    double rh = s * std::hypot(FixedToDouble(e1.h - o.h), FixedToDouble(e1.v - o.v));
    double rv = s * std::hypot(FixedToDouble(e2.h - o.h), FixedToDouble(e2.v - o.v));
    const auto* head = DerefHandleAs<const ConvertedPictureHeader>(box->content);
    if (head->kind == kPictureKindBitmap) rh = std::min(rh, 1.0), rv = std::min(rv, 1.0);
    const auto sw = static_cast<std::int32_t>(std::clamp(std::ceil(lw * rh), 1.0, double(kLargestRenderSide)));
    const auto sh = static_cast<std::int32_t>(std::clamp(std::ceil(lh * rv), 1.0, double(kLargestRenderSide)));
    std::vector<std::uint32_t> pixels;
    if (!RenderPictureToPixels(box->content, sw, sh, &pixels)) return;
    DrawTransformedPixels(box, pixels, sw, sh, local);
}

std::uint32_t RgbSum(std::uint16_t colorId, Fixed shade) {
    std::uint16_t rgb[3] = {0xFFFF, 0xFFFF, 0xFFFF};
    GetColorRgbById(rgb, colorId, shade);
    return static_cast<std::uint32_t>(rgb[0]) + rgb[1] + rgb[2];
}

}  // namespace

void SetEmptyPictureCrossShown(bool shown) { gCrossShown = shown; }

bool RenderPictureToPixels(Handle data, std::int32_t width, std::int32_t height, std::vector<std::uint32_t>* out) {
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
    DrawPictureData(data, ShortRect{0, 0, static_cast<std::int16_t>(width), static_cast<std::int16_t>(height)});
    SetPortPixelMap(nullptr);
    CloseGraphicsPort(&port);
    SetCurrentPort(saved);
    out->resize(count);
    const auto* source = reinterpret_cast<const std::uint32_t*>(bits);
    for (std::size_t i = 0; i < count; ++i) (*out)[i] = source[i] & 0x00FFFFFF;
    sys::DeleteDrawingObject(map.systemBitmap);
    return true;
}

void ComputePictureScreenRect(PictureBoxRecord* box, ShortRect* out, Fixed scale) {
    FixedRect c;
    GetBoxContentRect(box, &c, false);
    const double s = FixedToDouble(scale);
    auto edge = [s](Fixed e) { return Round16(s * (FixedToDouble(e) - 1.0)) + 1; };
    const ShortRect frame = GetPictureFrameField(box);
    const std::int32_t left = edge(c.left) + Round16(s * FixedToDouble(GetPictureField(box, picture_fields::kOffsetH)));
    const std::int32_t top = edge(c.top) + Round16(s * FixedToDouble(GetPictureField(box, picture_fields::kOffsetV)));
    const std::int32_t right =
        left + Round16(s * (frame.right - frame.left) * FixedToDouble(GetPictureScale(box, false)));
    const std::int32_t bottom =
        top + Round16(s * (frame.bottom - frame.top) * FixedToDouble(GetPictureScale(box, true)));
    out->left = static_cast<std::int16_t>(std::clamp(left, -32767, 32767));
    out->top = static_cast<std::int16_t>(std::clamp(top, -32767, 32767));
    out->right = right < left ? 32767 : static_cast<std::int16_t>(std::clamp(right, -32767, 32767));
    out->bottom = bottom < top ? 32767 : static_cast<std::int16_t>(std::clamp(bottom, -32767, 32767));
}

bool HasScreenPreview(PictureBoxRecord* box) { return box->renderOffscreen != 0; }

bool IsPicturePreviewIncomplete(PictureBoxRecord* box) {
    const PreviewHead* head = Preview(box);
    if (!head) return true;
    ShortRect rect;
    ComputePictureScreenRect(box, &rect, ViewScale());
    return head->width != rect.right - rect.left || head->height != rect.bottom - rect.top ||
           head->viewScale != ViewScale();
}

bool BuildScreenPreview(PictureBoxRecord* box) {
    ShortRect rect;
    ComputePictureScreenRect(box, &rect, ViewScale());
    const std::int32_t width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (const PreviewHead* head = Preview(box)) {
        if (head->width == width && head->height == height && head->viewScale == ViewScale()) return true;
        DisposeScreenPreview(box);
    }
    if (width <= 0 || height <= 0 || static_cast<std::int64_t>(width) * height > kLargestPreviewPixels) return false;
    if (LoadPictureData(box, 0) != 0 || box->content == kNoHandle) return false;
    std::vector<std::uint32_t> pixels;
    if (!RenderPictureToPixels(box->content, width, height, &pixels)) return false;
    Handle preview = AllocateHandle(static_cast<std::int32_t>(sizeof(PreviewHead) + pixels.size() * 4));
    if (preview == kNoHandle) return false;
    auto* head = DerefHandleAs<PreviewHead>(preview);
    *head = PreviewHead{width, height, ViewScale(), rect};
    std::memcpy(head + 1, pixels.data(), pixels.size() * 4);
    box->renderOffscreen = preview;
    PreviewFlags(box) = static_cast<std::uint16_t>((PreviewFlags(box) & ~(kPreviewLevelMask | kPreviewCoarser | kPreviewKept)) |
                                                   (1 << 7));
    MarkPictureRecentlyUsed(box);
    ClearRecentPictureMark();
    return true;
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

void DrawGreekedPicture(PictureBoxRecord* box) {
    ShortRect rect;
    ComputePictureScreenRect(box, &rect, ViewScale());
    const FixedRect local = GetPictureLocalRect(box);
    const ScreenMapping m = MapPictureToScreen(box, local);
    if (!m.valid) return;
    std::int32_t left, top, width, height;
    if (!CornersBounds(m, &left, &top, &width, &height)) return;
    // The grey pattern: every other pixel, aligned to the port.
    std::vector<std::uint32_t> grey(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            grey[static_cast<std::size_t>(y) * width + x] = ((left + x + top + y) & 1) ? 0x00FFFFFF : 0;
    sys::DrawObject quad = sys::NewPolygonRegion(m.corners, 4, sys::kFillAlternate);
    ClipScope clip(quad);
    BlitPixels(grey.data(), width, height, left, top);
    if (quad) sys::DeleteDrawingObject(quad);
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

void DrawPictureBoxContent(PictureBoxRecord* box, std::int32_t, bool noClip) {
    if (!box) return;
    const PictureFileRecordHead record = GetPictureFileRecordHead(box->pictureRecord);
    if (box->pictureRecord != kNoHandle && record.fileType == kTypeMaps) return;
    if (box->pictureFlags & kPictureNotDrawn) return;
    if (IsPrinting() && (box->pictureFlags & kPictureNoPrint)) return;
    const std::int16_t mode = GetOutputMode();
    if (box->content == kNoHandle && box->contentReference == 0) {
        if (mode != kOutputScreen) return;
        const bool cross = (gCrossShown && !(box->itemFlags & kItemNoCross)) || (box->itemFlags & kItemAlwaysCross);
        if (!cross) return;
        PenState pen;
        GetPenState(&pen);
        ResetPen();
        // A dark background gets a white cross.
        const bool light = (box->flags & kItemNoBackground) ||
                           RgbSum(box->backgroundColor, static_cast<Fixed>(box->backgroundShade)) > 0x17FFD;
        SetItemDrawingColor(kRegistrationColor, light ? kFixedOne : 0);
        DrawEmptyPictureBoxCross(box);
        ResetItemDrawingColor();
        SetPenState(&pen);
        return;
    }
    if (mode == kOutputPostScript) return;
    sys::DrawObject region = MakeDrawingClip(box, noClip);
    {
        ClipScope clip(region);
        if (IsGreeked(box)) {
            DrawGreekedPicture(box);
        } else if (LoadPictureData(box, 0) == 0 && box->content != kNoHandle) {
            if (IsPictureTransformed(box)) {
                DrawTransformed(box);
            } else {
                ShortRect rect;
                ComputePictureScreenRect(box, &rect, ViewScale());
                if (mode == kOutputScreen && BuildScreenPreview(box)) {
                    const PreviewHead* head = Preview(box);
                    BlitPixels(reinterpret_cast<const std::uint32_t*>(head + 1), head->width, head->height, rect.left,
                               rect.top);
                } else {
                    DrawPictureData(box->content, rect);
                }
            }
        } else if (!LiveDragFlag) {
            // The data could not be loaded: the box says so.
            DrawLowMemoryNotice(box);
        }
    }
    if (region) sys::DeleteDrawingObject(region);
    ClearRecentPictureMark();
}

void InstallPictureDisplay() {
    InstallPictureBoxHooks();
    InstallPictureClipServices();
}
