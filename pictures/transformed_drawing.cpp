#include "pictures/transformed_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "geometry/regions/region_transform.h"
#include "pictures/picture_render.h"
#include "platform/dib.h"
#include "platform/graphics_device.h"
#include "platform/startup.h"

namespace {

TransformedBandInfo gLastBands;

OffscreenBuffer* Record(Handle h) { return h ? DerefHandleAs<OffscreenBuffer>(h) : nullptr; }

ShapeRegion MaskOf(Handle buffer) {
    ShapeRegion m{};
    const OffscreenBuffer* b = Record(buffer);
    if (b && (b->format & kFormatMaskSlot) && b->maskPointer) std::memcpy(&m, b->maskSlot, sizeof m);
    return m;
}

void SetMaskOf(Handle buffer, const ShapeRegion& m) {
    OffscreenBuffer* b = Record(buffer);
    b->format = PixelFormat(b->format | kFormatMaskSlot);
    std::memcpy(b->maskSlot, &m, sizeof m);
    b->maskPointer = b->maskSlot;
}

void FreeShape(const ShapeRegion& m) {
    if (ShapeRegionKind(m) == kShapeRegionSystem && m.handle) sys::DeleteDrawingObject(m.handle);
    if (ShapeRegionKind(m) == kShapeRegionMask && m.handle) DisposeOffscreenBuffer(m.handle);
}

bool ShapeBounds(const ShapeRegion& clip, ShortRect* out) {
    if (ShapeRegionKind(clip) == kShapeRegionSystem && clip.handle) {
        sys::DrawRect r{};
        sys::GetRegionBounds(clip.handle, &r);
        *out = ShortRect{std::int16_t(r.left), std::int16_t(r.top), std::int16_t(r.right), std::int16_t(r.bottom)};
        return true;
    }
    if (ShapeRegionKind(clip) == kShapeRegionMask && clip.handle) {
        *out = Record(clip.handle)->map.bounds;
        return true;
    }
    return false;
}

bool Intersect(const ShortRect& a, const ShortRect& b, ShortRect* out) {
    ShortRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    *out = r;
    return r.left < r.right && r.top < r.bottom;
}

bool PaletteScreen() { return (GetPlatformFlags() & kPlatformPaletteScreen) != 0; }

// The colour the screen shows for a colour: the colour itself on a
// true-colour screen, else the nearest of the standard palette.
RGBColor NearestScreenColor(const RGBColor& colour) {
    if (!PaletteScreen()) return colour;
    sys::RgbQuad standard[256] = {};
    GetStandardColorTable(8, standard);
    const sys::RgbQuad want{std::uint8_t(colour.blue >> 8), std::uint8_t(colour.green >> 8), std::uint8_t(colour.red >> 8), 0};
    const int i = FindNearestColor(standard, 256, want);
    if (i < 0 || i >= 256) return colour;
    return RGBColor{std::uint16_t(standard[i].red * 257), std::uint16_t(standard[i].green * 257),
                    std::uint16_t(standard[i].blue * 257)};
}

// A band buffer like the source of the rectangle given; drawn bands are
// held to the offscreen size limit.
Handle NewBand(Handle source, const ShortRect& r, bool limited) {
    Handle band = CloneOffscreenBuffer(source, PackPoint(r.left, r.top), PackPoint(r.right, r.bottom), limited ? 1 : 0, true);
    // The band's own mask, if any, is set when it is made.
    if (OffscreenBuffer* b = Record(band)) b->format = PixelFormat(b->format & ~kFormatMaskSlot);
    return band;
}

void MoveBuffer(Handle buffer, std::int16_t left, std::int16_t top) {
    OffscreenBuffer* b = Record(buffer);
    const std::int16_t w = std::int16_t(b->map.bounds.right - b->map.bounds.left);
    const std::int16_t h = std::int16_t(b->map.bounds.bottom - b->map.bounds.top);
    b->map.bounds = ShortRect{left, top, std::int16_t(left + w), std::int16_t(top + h)};
}

void FillBand(Handle band, const RGBColor& colour, std::int16_t index) {
    if (PixelMapRecord* map = LockOffscreenBuffer(band)) FillOffscreenBuffer(map, index, colour);
    UnlockOffscreenBuffer(band);
}

// The source's pixels through the transform into the buffer, within the
// rectangle; the covered pixels added to `covered` when given.
void TransformInto(Handle source, Handle into, const ShortRect& rect, const TransformRecord& t,
                   const TransformRecord& inverse, sys::DrawObject covered) {
    PixelMapRecord* from = LockOffscreenBuffer(source);
    PixelMapRecord* to = LockOffscreenBuffer(into);
    if (from && to) {
        const PixelMapRecord s = *from, d = *to;
        TransformPixels(s.baseAddress, s, d.baseAddress, d, &s.bounds, &rect, nullptr, t, inverse, covered);
    }
    UnlockOffscreenBuffer(into);
    UnlockOffscreenBuffer(source);
}

// A one-bit mask buffer of the rectangle, the source's mask turned into it.
Handle TransformMaskBuffer(Handle mask, const ShortRect& rect, const TransformRecord& t, const TransformRecord& inverse) {
    Handle band = CloneOffscreenBuffer(mask, PackPoint(rect.left, rect.top), PackPoint(rect.right, rect.bottom), 0, true);
    if (!band) return kNoHandle;
    if (PixelMapRecord* map = LockOffscreenBuffer(band)) std::memset(map->baseAddress, 0, std::size_t(PixelMapRowBytes(*map)) * (rect.bottom - rect.top));
    UnlockOffscreenBuffer(band);
    TransformInto(mask, band, rect, t, inverse, 0);
    return band;
}

}  // namespace

ShortRect TransformedDestinationRect(const ShortRect& s, const TransformRecord& t) {
    const double xs[4] = {double(s.left), double(s.right), double(s.right), double(s.left)};
    const double ys[4] = {double(s.top), double(s.top), double(s.bottom), double(s.bottom)};
    double l = 1e18, r = -1e18, top = 1e18, bottom = -1e18;
    // In doubles: the corners may lie past what 16.16 values hold.
    const double a = t.a / 65536.0, b = t.b / 65536.0, c = t.c / 65536.0, d = t.d / 65536.0;
    const double tx = t.tx / 65536.0, ty = t.ty / 65536.0;
    const bool linear = t.kind != kTransformIdentity && t.kind != kTransformTranslate;
    for (int i = 0; i < 4; ++i) {
        const double x = linear ? a * xs[i] + c * ys[i] + tx : xs[i] + (t.kind == kTransformTranslate ? tx : 0);
        const double y = linear ? b * xs[i] + d * ys[i] + ty : ys[i] + (t.kind == kTransformTranslate ? ty : 0);
        l = std::min(l, x), r = std::max(r, x), top = std::min(top, y), bottom = std::max(bottom, y);
    }
    // Coordinates past 16 bits would wrap: they are limited first.
    auto limit = [](double v) { return std::int16_t(std::clamp<double>(std::round(v), -32767, 32767)); };
    return ShortRect{limit(l), limit(top), limit(r), limit(bottom)};
}

std::int32_t NextBandHeight(std::int32_t height) { return height > 2 ? (height + 1) / 2 : height / 2; }

const TransformedBandInfo& GetLastTransformedBands() { return gLastBands; }

Handle DrawTransformedPixels(Handle source, GraphicsPort* port, const TransformRecord& transform, bool screen,
                             const RGBColor* fill, const ShapeRegion& clip, std::int16_t mode, bool produce,
                             std::int16_t) {
    gLastBands = {};
    if (!source) return kNoHandle;
    TransformRecord inverse{};
    if (!InvertTransform(&transform, &inverse)) return kNoHandle;
    if (!port) port = CurrentPort();
    const ShortRect sourceBounds = Record(source)->map.bounds;
    ShortRect dest = TransformedDestinationRect(sourceBounds, transform);
    ShortRect clipBounds{};
    const bool clipped = ShapeBounds(clip, &clipBounds);
    if (clipped && !Intersect(dest, clipBounds, &dest)) return kNoHandle;
    const int destDepth = port && port->pixelMap ? port->pixelMap->pixelSize : 32;
    const bool direct = !produce && !((mode & kModeDither) && PaletteScreen() && destDepth <= 8);
    gLastBands.direct = direct;
    if (!produce && !port) return kNoHandle;
    if (direct) {
        ShortRect box = port->portRect;
        if (port->pixelMap) Intersect(box, port->pixelMap->bounds, &box);
        if (port->visibleRegion) {
            sys::DrawRect r{};
            sys::GetRegionBounds(port->visibleRegion, &r);
            Intersect(box, ShortRect{std::int16_t(r.left), std::int16_t(r.top), std::int16_t(r.right), std::int16_t(r.bottom)}, &box);
        }
        if (!Intersect(dest, box, &dest)) return kNoHandle;
    }
    if (dest.left >= dest.right || dest.top >= dest.bottom) return kNoHandle;
    const ShapeRegion sourceMask = MaskOf(source);
    const bool masked = ShapeRegionKind(sourceMask) != kShapeRegionNone && (mode & ~kModeDither) == kTransformedMaskedMode;
    const bool maskBuffer = masked && ShapeRegionKind(sourceMask) == kShapeRegionMask;

    // The band: the whole height first, halved on each failure.
    const std::int64_t normalLimit = GetOffscreenMemoryLimit();
    bool lowered = false;
    if (direct && normalLimit > kTransformedBandLimit) {
        SetOffscreenMemoryLimit(kTransformedBandLimit);
        lowered = true;
    }
    std::int32_t height = dest.bottom - dest.top;
    Handle band = kNoHandle;
    for (;;) {
        band = NewBand(source, ShortRect{dest.left, std::int16_t(dest.bottom - height), dest.right, dest.bottom}, !produce);
        if (band || produce) break;
        if (height > 1) {
            height = NextBandHeight(height);
            continue;
        }
        if (lowered && !gLastBands.limitRestored) {
            SetOffscreenMemoryLimit(normalLimit);
            gLastBands.limitRestored = true;
            continue;
        }
        break;
    }
    if (lowered) SetOffscreenMemoryLimit(normalLimit);
    gLastBands.limitLowered = lowered && !gLastBands.limitRestored;
    if (!band) return kNoHandle;
    gLastBands.bandHeight = height;
    const RGBColor background = Record(source)->fillColor;
    const std::int16_t backgroundIndex = Record(source)->fillIndex;
    if (fill) FillBand(band, *fill, -1);

    if (produce) {
        TransformInto(source, band, dest, transform, inverse, 0);
        if (masked) {
            ShapeRegion turned{};
            if (ShapeRegionKind(sourceMask) == kShapeRegionSystem) {
                turned.kind = kShapeRegionSystem;
                turned.handle = TransformRegion(sourceMask.handle, &sourceBounds, &dest, transform, inverse);
                // What the clip cuts away is not part of the picture.
                if (turned.handle && ShapeRegionKind(clip) == kShapeRegionSystem)
                    sys::CombineRegions(turned.handle, turned.handle, clip.handle, sys::kCombineAnd);
            } else {
                turned.kind = kShapeRegionMask;
                turned.handle = TransformMaskBuffer(sourceMask.handle, dest, transform, inverse);
            }
            if (turned.handle) SetMaskOf(band, turned);
        }
            if (!clipped) return band;
        // Through the clip into a buffer of the band's form.
        Handle result = CloneOffscreenBuffer(band, PackPoint(dest.left, dest.top), PackPoint(dest.right, dest.bottom), 0, true);
        if (!result) {
            DisposeOffscreenBuffer(band);
            return kNoHandle;
        }
        if (fill) FillBand(result, *fill, -1);
        PixelMapRecord* from = LockOffscreenBuffer(band);
        PixelMapRecord* to = LockOffscreenBuffer(result);
        if (from && to) {
            const PixelMapRecord* clipMap = nullptr;
            if (ShapeRegionKind(clip) == kShapeRegionMask) clipMap = LockOffscreenBuffer(clip.handle);
            GraphicsPort* saved = CurrentPort();
            GraphicsPort scratch{};
            OpenGraphicsPort(&scratch);
            TransferPixels(from, to, dest, dest, nullptr, nullptr, 0, kCopyMode, clipMap,
                           ShapeRegionKind(clip) == kShapeRegionSystem ? clip.handle : 0);
            CloseGraphicsPort(&scratch);
            SetCurrentPort(saved);
            if (clipMap) UnlockOffscreenBuffer(clip.handle);
        }
        UnlockOffscreenBuffer(result);
        UnlockOffscreenBuffer(band);
        // The mask moves over.
        const ShapeRegion turned = MaskOf(band);
        if (ShapeRegionKind(turned) != kShapeRegionNone) {
            SetMaskOf(result, turned);
            OffscreenBuffer* b = Record(band);
            b->maskPointer = nullptr;
            b->format = PixelFormat(b->format & ~kFormatMaskSlot);
        }
        DisposeOffscreenBuffer(band);
        return result;
    }

    // Drawing: bands from the bottom up.
    const bool coverage = !clipped && !masked && !PaletteScreen();
    Handle maskBand = kNoHandle;
    if (maskBuffer) {
        maskBand = CloneOffscreenBuffer(sourceMask.handle, PackPoint(dest.left, std::int16_t(dest.bottom - height)),
                                        PackPoint(dest.right, dest.bottom), 0, true);
        if (!maskBand) {
            DisposeOffscreenBuffer(band);
            return kNoHandle;
        }
    }
    for (std::int32_t bottom = dest.bottom; bottom > dest.top; bottom -= height) {
        const std::int16_t top = std::int16_t(std::max<std::int32_t>(bottom - height, dest.top));
        const ShortRect rect{dest.left, top, dest.right, std::int16_t(bottom)};
        // A band the port does not show is not drawn.
        if (port->visibleRegion && !IsShortRectInRegion(rect, port->visibleRegion)) continue;
        MoveBuffer(band, dest.left, std::int16_t(bottom - height));
        sys::DrawObject maskRegion = 0;
        if (masked && !maskBuffer) {
            maskRegion = TransformRegion(sourceMask.handle, &sourceBounds, &rect, transform, inverse);
            sys::DrawRect r{};
            if (!maskRegion || sys::GetRegionBounds(maskRegion, &r) == sys::kRegionNull) {
                if (maskRegion) sys::DeleteDrawingObject(maskRegion);
                continue;
            }
        }
        sys::DrawObject covered = coverage ? sys::NewRectRegion(0, 0, 0, 0) : 0;
        TransformInto(source, band, rect, transform, inverse, covered);
        ++gLastBands.bandsDrawn;
        if (maskBand) {
            MoveBuffer(maskBand, dest.left, std::int16_t(bottom - height));
            if (PixelMapRecord* m = LockOffscreenBuffer(maskBand))
                std::memset(m->baseAddress, 0, std::size_t(PixelMapRowBytes(*m)) * std::size_t(height));
            UnlockOffscreenBuffer(maskBand);
            TransformInto(sourceMask.handle, maskBand, rect, transform, inverse, 0);
        }
        Handle drawn = band;
        Handle screened = kNoHandle;
        if (screen) {
            screened = ReduceToOneBit(band, PixelFormat(kFormatMarked | kFormatSection | kFormatDirect | 1));
            if (screened) drawn = screened;
        }
        PixelMapRecord* from = LockOffscreenBuffer(drawn);
        if (from && port->pixelMap) {
            const PixelMapRecord* maskMap = maskBand ? LockOffscreenBuffer(maskBand) : nullptr;
            const PixelMapRecord* clipMap =
                ShapeRegionKind(clip) == kShapeRegionMask ? LockOffscreenBuffer(clip.handle) : nullptr;
            const std::uint16_t plainMode = std::uint16_t(masked ? kCopyMode | (mode & kModeDither) : mode);
            if (maskMap || clipMap) {
                TransferPixels(from, port->pixelMap, rect, rect, maskMap, maskMap ? &rect : nullptr, 0, plainMode,
                               clipMap, 0);
            } else {
                const sys::DrawObject limit = ShapeRegionKind(clip) == kShapeRegionSystem ? clip.handle
                                              : covered                                    ? covered
                                                                                           : maskRegion;
                TransferPixels(from, port->pixelMap, rect, rect, nullptr, nullptr, 0, plainMode, nullptr, limit);
            }
            if (maskMap) UnlockOffscreenBuffer(maskBand);
            if (clipMap) UnlockOffscreenBuffer(clip.handle);
        }
        UnlockOffscreenBuffer(drawn);
        if (screened) DisposeOffscreenBuffer(screened);
        if (maskRegion) sys::DeleteDrawingObject(maskRegion);
        if (covered) sys::DeleteDrawingObject(covered);
        FillBand(band, fill ? *fill : background, fill ? -1 : backgroundIndex);
    }
    if (maskBand) DisposeOffscreenBuffer(maskBand);
    DisposeOffscreenBuffer(band);
    return kNoHandle;
}

Handle DrawTransformedBuffer(Handle source, GraphicsPort* port, const TransformRecord& transform, bool screen,
                             const RGBColor* fill, sys::DrawObject region, std::int16_t mode, bool produce,
                             std::int16_t formatHint) {
    ShapeRegion clip{};
    if (region) clip.kind = kShapeRegionSystem, clip.handle = region;
    return DrawTransformedPixels(source, port, transform, screen, fill, clip, mode, produce, formatHint);
}

Handle TransformRasterBuffer(Handle source, const TransformRecord& transform, bool screen, PixelFormat format,
                             const RGBColor* fill, const ShapeRegion& clip, bool disposeSource, std::int16_t) {
    if (!source) return kNoHandle;
    const bool maskedMode = (format & kFormatMaskSlot) != 0;
    // The background pass: for turned or skewed pictures whose produced
    // buffer may not hold the background colour.
    bool extraPass = false;
    const OffscreenBuffer* s = Record(source);
    const RGBColor background = s->fillColor;
    const bool exact = IsDirectBuffer(source);
    const bool dithering = GetColorDithering();
    if (ClassifyTransform(transform) == kTransformGeneral && !maskedMode && !(format & 0x400)) {
        auto same = [](const RGBColor& x, const RGBColor& y) {
            return (x.red >> 8) == (y.red >> 8) && (x.green >> 8) == (y.green >> 8) && (x.blue >> 8) == (y.blue >> 8);
        };
        const RGBColor nearest = NearestScreenColor(background);
        // The pass is dropped when the format asks for it, when dithering
        // shows colours that are not exact anyway, or when the screen shows
        // the background as it is; unless the source's own colour table
        // cannot show it (its entries as the screen shows them when its
        // colours are not exact).
        const bool drop = (format & 0x40) || (dithering && !exact) || same(nearest, background);
        extraPass = !drop;
        if (drop && s->map.colorTable != kNoHandle && s->ownsColorTable) {
            const PixelColorTable* table = ColorTableRecord(s->map.colorTable);
            extraPass = table != nullptr;
            for (int i = 0; table && i <= int(table->count); ++i) {
                const ColorSpec& c = table->entries[i];
                const RGBColor entry{c.red, c.green, c.blue};
                if (same(exact ? entry : NearestScreenColor(entry), nearest)) extraPass = false;
            }
        }
    }
    const std::int16_t mode = maskedMode ? kTransformedMaskedMode : kCopyMode;
    const bool matches = (s->format & 0x4BF) == (format & 0x4BF);
    const ShortRect sourceBounds = s->map.bounds;
    Handle result = DrawTransformedPixels(source, nullptr, transform, screen, fill, clip, mode, true, matches ? 1 : 0);
    // The footprint of the picture, for the background pass.
    sys::DrawObject footprint = 0;
    if (extraPass && result) {
        TransformRecord inverse{};
        if (InvertTransform(&transform, &inverse)) {
            sys::DrawObject whole = sys::NewRectRegion(sourceBounds.left, sourceBounds.top, sourceBounds.right, sourceBounds.bottom);
            const ShortRect rb = Record(result)->map.bounds;
            footprint = whole ? TransformRegion(whole, &sourceBounds, &rb, transform, inverse) : 0;
            if (whole) sys::DeleteDrawingObject(whole);
        }
    }
    if (disposeSource) DisposeOffscreenBuffer(source);
    if (!result) {
        if (footprint) sys::DeleteDrawingObject(footprint);
        return kNoHandle;
    }
    if ((format & kFormatDepthMask) != 0 && (Record(result)->format & 0x4BF) != (format & 0x4BF)) {
        const ShortRect rb = Record(result)->map.bounds;
        // The mask, if any, moves over below.
        PixelFormat wanted = PixelFormat(format & ~kFormatMaskSlot);
        if (!(wanted & 0x2C0)) wanted = PixelFormat(wanted | kFormatIndexed);
        const RGBColor ground = fill ? *fill : Record(result)->fillColor;
        Handle converted = NewOffscreenBuffer(wanted, PackPoint(rb.left, rb.top), PackPoint(rb.right, rb.bottom), 0,
                                              kNoHandle, true, -1, &ground);
        if (converted) {
            PixelMapRecord* from = LockOffscreenBuffer(result);
            PixelMapRecord* to = LockOffscreenBuffer(converted);
            if (from && to) {
                // Colours that are not exact are copied as they are, keeping
                // them; exact colours are dithered into the new format,
                // which then holds colours that are not exact.
                const std::int16_t copyMode = IsDirectBuffer(result) ? kDitherCopyMode : kCopyMode;
                GraphicsPort* saved = CurrentPort();
                GraphicsPort scratch{};
                OpenGraphicsPort(&scratch);
                CopyPixelRect(from, to, rb, rb, copyMode, 0);
                CloseGraphicsPort(&scratch);
                SetCurrentPort(saved);
            }
            UnlockOffscreenBuffer(converted);
            UnlockOffscreenBuffer(result);
            const ShapeRegion m = MaskOf(result);
            if (maskedMode && ShapeRegionKind(m) != kShapeRegionNone) {
                SetMaskOf(converted, m);
                OffscreenBuffer* r = Record(result);
                r->maskPointer = nullptr;
                r->format = PixelFormat(r->format & ~kFormatMaskSlot);
            }
            Record(converted)->fillColor = Record(result)->fillColor;
            Record(converted)->carried = 0;
            DisposeOffscreenBuffer(result);
            result = converted;
        }
    }
    if (footprint) {
        // Outside the footprint the background colour is painted.
        const ShortRect rb = Record(result)->map.bounds;
        sys::DrawObject outside = sys::NewRectRegion(rb.left, rb.top, rb.right, rb.bottom);
        if (outside) {
            sys::CombineRegions(outside, outside, footprint, sys::kCombineDiff);
            Handle ground = CloneOffscreenBuffer(result, PackPoint(rb.left, rb.top), PackPoint(rb.right, rb.bottom), 0, false);
            if (ground) {
                // The result's background, as the screen's palette shows it
                // while colour dithering is on.
                const RGBColor brush = Record(result)->fillColor;
                FillBand(ground, dithering ? NearestScreenColor(brush) : brush, -1);
                PixelMapRecord* from = LockOffscreenBuffer(ground);
                PixelMapRecord* to = LockOffscreenBuffer(result);
                if (from && to) {
                    GraphicsPort* saved = CurrentPort();
                    GraphicsPort scratch{};
                    OpenGraphicsPort(&scratch);
                    TransferPixels(from, to, rb, rb, nullptr, nullptr, 0, kCopyMode, nullptr, outside);
                    CloseGraphicsPort(&scratch);
                    SetCurrentPort(saved);
                }
                UnlockOffscreenBuffer(result);
                UnlockOffscreenBuffer(ground);
                DisposeOffscreenBuffer(ground);
            }
            sys::DeleteDrawingObject(outside);
        }
        sys::DeleteDrawingObject(footprint);
    }
    return result;
}

Handle TransformRasterBufferInRegion(Handle source, const TransformRecord& transform, bool screen, PixelFormat format,
                                     const RGBColor* fill, sys::DrawObject region, bool disposeSource,
                                     std::int16_t paletteChoice) {
    ShapeRegion clip{};
    if (region) clip.kind = kShapeRegionSystem, clip.handle = region;
    return TransformRasterBuffer(source, transform, screen, format, fill, clip, disposeSource, paletteChoice);
}

Handle TransformRasterBufferForModule(Handle source, const TransformRecord& transform, bool screen, std::int16_t depth,
                                      const RGBColor* fill, sys::DrawObject region, bool disposeSource,
                                      std::int16_t flag) {
    PixelFormat format = PixelFormat(depth + 0x1400);
    if (depth > 8) format = PixelFormat(format | 0x40);
    return TransformRasterBufferInRegion(source, transform, screen, format, fill, region, disposeSource,
                                         flag == 0 ? 2 : 1);
}
