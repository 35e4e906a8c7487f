// The pixel copy: CopyPixelRect, the masked variants and their core,
// TransferPixels.
#include <algorithm>
#include <cstring>
#include <numeric>
#include <vector>

#include "platform/dib.h"
#include "platform/graphics_device.h"
#include "platform/graphics_port.h"
#include "platform/pixel_map.h"

namespace {

std::int64_t& WorkLimit() {
    static std::int64_t limit = 0;
    return limit;
}

constexpr std::uint32_t kModeRops[8] = {
    sys::kRopSourceCopy,    sys::kRopSourceAnd,     sys::kRopNotSourceXorDest, sys::kRopMergePaint,
    sys::kRopNotSourceCopy, sys::kRopNotSourceAndDest, sys::kRopSourceInvert,  sys::kRopSourcePaint,
};

int Width(const ShortRect& r) { return r.right - r.left; }
int Height(const ShortRect& r) { return r.bottom - r.top; }

bool Intersect(ShortRect& a, const ShortRect& b) { return IntersectShortRects(a, b, &a); }

ShortRect FromDrawRect(const sys::DrawRect& r) {
    auto c = [](std::int32_t v) { return std::int16_t(std::clamp<std::int32_t>(v, -32768, 32767)); };
    return ShortRect{c(r.left), c(r.top), c(r.right), c(r.bottom)};
}

// One direction of AlignStretchRects; false when the alignment must stop
// (vertical direction fell back to the whole rectangle).
bool AlignAxis(int srcStart, int s, int dstStart, int d, int clipStart, int clipEnd, int& outSrcStart,
               int& outSrcExtent, int& outDstStart, int& outDstEnd) {
    outSrcStart = srcStart, outSrcExtent = s, outDstStart = clipStart, outDstEnd = clipEnd;
    if (s == 1 || d == 1) return true;
    if (s == d) {
        outSrcStart = srcStart + (clipStart - dstStart);
        outSrcExtent = clipEnd - clipStart;
        return true;
    }
    int unitD, unitS;
    if (d % s == 0) {
        unitD = d / s, unitS = 1;
    } else if (s % d == 0) {
        const int f = s / d;
        outSrcStart = srcStart + (clipStart - dstStart) * f;
        outSrcExtent = (clipEnd - clipStart) * f;
        return true;
    } else {
        const int g = std::gcd(s, d);
        if (g < 2) {
            outDstStart = dstStart, outDstEnd = dstStart + d;
            return false;
        }
        unitD = d / g, unitS = s / g;
    }
    const int first = (clipStart - dstStart) / unitD;
    const int last = (clipEnd - dstStart + unitD - 1) / unitD;
    outDstStart = dstStart + first * unitD;
    outDstEnd = dstStart + last * unitD;
    outSrcStart = srcStart + first * unitS;
    outSrcExtent = (last - first) * unitS;
    return true;
}

bool IsOneBitSource(const PixelMapRecord* source) {
    if (!source || source->pixelSize != 1) return false;
    if (IsPlainBitmap(*source)) return true;
    if (!source->baseAddress) return true;
    const sys::BitmapInfoHeader* h = source->bitmapDescription;
    if (!h) return false;
    const auto* c = reinterpret_cast<const sys::RgbQuad*>(reinterpret_cast<const std::uint8_t*>(h) + h->size);
    const bool black0 = c[0] == sys::RgbQuad{0, 0, 0, 0} && c[1] == sys::RgbQuad{255, 255, 255, 0};
    const bool white0 = c[1] == sys::RgbQuad{0, 0, 0, 0} && c[0] == sys::RgbQuad{255, 255, 255, 0};
    return black0 || white0;
}

// A memory context holding a map's system bitmap, its window origin at the
// map's top-left corner.
struct MapContext {
    sys::DeviceContext dc = 0;
    sys::DrawObject previous = 0;
    bool Open(const PixelMapRecord* map, sys::DeviceContext compatible) {
        if (!map || !map->systemBitmap) return false;
        dc = sys::NewMemoryContext(compatible);
        if (!dc) return false;
        previous = sys::SelectDrawingObject(dc, map->systemBitmap);
        if (!previous) {
            sys::DeleteContext(dc);
            dc = 0;
            return false;
        }
        sys::SetWindowOrigin(dc, map->bounds.left, map->bounds.top);
        sys::SetBrushOrigin(dc, -map->bounds.left & 7, -map->bounds.top & 7);
        return true;
    }
    ~MapContext() {
        if (!dc) return;
        sys::SelectDrawingObject(dc, previous);
        sys::DeleteContext(dc);
    }
};

struct TempBitmap {
    sys::DeviceContext dc = 0;
    sys::DrawObject bitmap = 0;
    sys::DrawObject previous = 0;
    bool Make(sys::DeviceContext compatible, int w, int h, bool oneBit) {
        bitmap = oneBit ? sys::NewBitmap(w, h, 1, 1, nullptr) : sys::NewCompatibleBitmap(compatible, w, h);
        if (!bitmap) return false;
        dc = sys::NewMemoryContext(compatible);
        if (!dc) return false;
        previous = sys::SelectDrawingObject(dc, bitmap);
        return previous != 0;
    }
    ~TempBitmap() {
        if (dc) {
            sys::SelectDrawingObject(dc, previous);
            sys::DeleteContext(dc);
        }
        if (bitmap) sys::DeleteDrawingObject(bitmap);
    }
};

// Replaces the first two colours of a one-bit source in memory by the port's
// colours for the duration of a copy.
struct SourceColors {
    sys::RgbQuad* colors = nullptr;
    sys::RgbQuad saved[2] = {};
    void Replace(const PixelMapRecord* source, const GraphicsPort* port) {
        sys::BitmapInfoHeader* h = source->bitmapDescription;
        if (!h) return;
        colors = reinterpret_cast<sys::RgbQuad*>(reinterpret_cast<std::uint8_t*>(h) + h->size);
        saved[0] = colors[0], saved[1] = colors[1];
        const sys::RgbQuad fore{std::uint8_t(port->foreColor.blue >> 8), std::uint8_t(port->foreColor.green >> 8),
                                std::uint8_t(port->foreColor.red >> 8), 0};
        const sys::RgbQuad back{std::uint8_t(port->backColor.blue >> 8), std::uint8_t(port->backColor.green >> 8),
                                std::uint8_t(port->backColor.red >> 8), 0};
        const bool blackFirst = saved[0] == sys::RgbQuad{0, 0, 0, 0} || IsPlainBitmap(*source);
        colors[0] = blackFirst ? fore : back;
        colors[1] = blackFirst ? back : fore;
    }
    ~SourceColors() {
        if (colors) colors[0] = saved[0], colors[1] = saved[1];
    }
};

}  // namespace

void SetWorkBitmapByteLimit(std::int64_t bytes) { WorkLimit() = bytes; }

std::uint32_t TransferModeRop(std::uint16_t mode) {
    if (mode & kModeRawRop) return sys::RopFromIndex(std::uint8_t(mode));
    if ((mode & ~kModeDither) == kTransparentMode) mode = std::uint16_t(mode & kModeDither);
    return kModeRops[mode & 7];
}

void AlignStretchRects(const ShortRect& source, const ShortRect& destination, const ShortRect& clip,
                       ShortRect& adjustedSource, ShortRect& adjustedDestination) {
    adjustedSource = source;
    adjustedDestination = clip;
    if (clip == destination) {
        adjustedDestination = destination;
        return;
    }
    int ss, se, ds, de;
    AlignAxis(source.left, Width(source), destination.left, Width(destination), clip.left, clip.right, ss, se, ds, de);
    adjustedSource.left = std::int16_t(ss), adjustedSource.right = std::int16_t(ss + se);
    adjustedDestination.left = std::int16_t(ds), adjustedDestination.right = std::int16_t(de);
    AlignAxis(source.top, Height(source), destination.top, Height(destination), clip.top, clip.bottom, ss, se, ds, de);
    adjustedSource.top = std::int16_t(ss), adjustedSource.bottom = std::int16_t(ss + se);
    adjustedDestination.top = std::int16_t(ds), adjustedDestination.bottom = std::int16_t(de);
}

void CopyPixelRect(const PixelMapRecord* source, const PixelMapRecord* destination, const ShortRect& sourceRect,
                   const ShortRect& destinationRect, std::int16_t mode, sys::DrawObject maskRegion) {
    GraphicsPort* port = CurrentPort();
    if (port && port->drawingProcs && port->drawingProcs->bits && destination && destination == port->pixelMap) {
        const sys::BitmapInfoHeader* h = source ? source->bitmapDescription : nullptr;
        if (source && source->baseAddress && h && h->compression != sys::kCompressionRgb &&
            h->compression != sys::kCompressionBitFields) {
            // Recording and printing procedures get plain pixels.
            PixelMapRecord expanded;
            std::vector<std::uint8_t> storage;
            if (!ExpandRlePixelMap(*source, expanded, storage)) return;
            port->drawingProcs->bits(&expanded, &sourceRect, &destinationRect, mode, maskRegion);
            return;
        }
        port->drawingProcs->bits(source, &sourceRect, &destinationRect, mode, maskRegion);
        return;
    }
    TransferPixels(source, destination, sourceRect, destinationRect, nullptr, nullptr, 0, std::uint16_t(mode), nullptr,
                   maskRegion);
}

void CopyMaskedPixels(const PixelMapRecord* source, const PixelMapRecord* mask, const PixelMapRecord* destination,
                      const ShortRect& sourceRect, const ShortRect& maskRect, const ShortRect& destinationRect) {
    TransferPixels(source, destination, sourceRect, destinationRect, mask, &maskRect, 0, 0, nullptr, 0);
}

void CopyMaskedPixelsWithMode(const PixelMapRecord* source, const PixelMapRecord* mask,
                              const PixelMapRecord* destination, const ShortRect& sourceRect,
                              const ShortRect& maskRect, const ShortRect& destinationRect, std::int16_t mode,
                              sys::DrawObject clipRegion) {
    TransferPixels(source, destination, sourceRect, destinationRect, mask, &maskRect, 0, std::uint16_t(mode), nullptr,
                   clipRegion);
}

void TransferPixels(const PixelMapRecord* source, const PixelMapRecord* destination, const ShortRect& sourceRect,
                    const ShortRect& destinationRect, const PixelMapRecord* maskMap, const ShortRect* maskRect,
                    sys::DrawObject maskRegion, std::uint16_t mode, const PixelMapRecord* destinationMask,
                    sys::DrawObject clipRegion) {
    GraphicsPort* port = CurrentPort();
    if (!port || !port->dc) return;
    // 1. Where the copy draws.
    const bool toPort = !destination || destination == port->pixelMap || PixelMapRowBytes(*destination) == 0;
    // 2. Early exits.
    if (source && PixelMapRowBytes(*source)) {
        ShortRect meet;
        if (!IntersectShortRects(sourceRect, source->bounds, &meet)) return;
    }
    if (maskMap && (!maskRect || Width(*maskRect) != Width(sourceRect) || Height(*maskRect) != Height(sourceRect)))
        return;
    if (Width(sourceRect) <= 0 || Height(sourceRect) <= 0 || Width(destinationRect) <= 0 ||
        Height(destinationRect) <= 0)
        return;
    // 3, 4. Scaling and the clip.
    const bool scaled =
        Width(destinationRect) != Width(sourceRect) || Height(destinationRect) != Height(sourceRect);
    ShortRect clip = destinationRect;
    if (!toPort && !Intersect(clip, destination->bounds)) return;
    sys::DrawPoint portOrigin{};
    if (toPort) {
        sys::GetWindowOrigin(port->dc, &portOrigin);
        sys::DrawRect box;
        if (sys::GetClipBox(port->dc, &box) == sys::kRegionNull) return;
        if (!Intersect(clip, FromDrawRect(box))) return;
    }
    if (maskRegion) {
        sys::DrawRect box;
        if (sys::GetRegionBounds(maskRegion, &box) == sys::kRegionNull) return;
        if (scaled) box = {box.left - 1, box.top - 1, box.right + 1, box.bottom + 1};
        auto mapH = [&](int h) {
            return destinationRect.left + (h - sourceRect.left) * Width(destinationRect) / Width(sourceRect);
        };
        auto mapV = [&](int v) {
            return destinationRect.top + (v - sourceRect.top) * Height(destinationRect) / Height(sourceRect);
        };
        if (!Intersect(clip, FromDrawRect({mapH(box.left), mapV(box.top), mapH(box.right), mapV(box.bottom)}))) return;
    }
    if (clipRegion) {
        sys::DrawRect box;
        if (sys::GetRegionBounds(clipRegion, &box) == sys::kRegionNull) return;
        if (!Intersect(clip, FromDrawRect(box))) return;
    }
    if (destinationMask && !Intersect(clip, destinationMask->bounds)) return;
    // 5. Align to the clip.
    ShortRect adjSrc, adjDst;
    AlignStretchRects(sourceRect, destinationRect, clip, adjSrc, adjDst);
    // 6. The mode.
    if (!(mode & kModeRawRop) && (mode & ~kModeDither) == kTransparentMode) mode = std::uint16_t(mode & kModeDither);
    const std::uint16_t op = (mode & kModeRawRop) ? 0xFFFF : (mode & 7);
    const bool oneBit = IsOneBitSource(source);
    const bool inMemory = source && source->baseAddress;
    // 7. The destination context.
    MapContext destinationMap;
    sys::DeviceContext dest = port->dc;
    if (!toPort) {
        if (!destinationMap.Open(destination, port->dc)) return;
        dest = destinationMap.dc;
        sys::SetTextColor(dest, port->foreSystemColor);
        sys::SetBackgroundColor(dest, port->backSystemColor);
    }
    // 8. Masks.
    const bool masking = maskMap || (maskRegion && scaled) || destinationMask;
    const int clipW = Width(clip), clipH = Height(clip);
    TempBitmap mask;
    if (masking) {
        if (!mask.Make(0, clipW, clipH, true)) return;
        sys::SetWindowOrigin(mask.dc, clip.left, clip.top);
        sys::PatternFill(mask.dc, clip.left, clip.top, clipW, clipH, sys::kRopWhiteness);
        if (destinationMask) {
            MapContext m;
            if (m.Open(destinationMask, 0))
                sys::TransferBlock(mask.dc, destinationMask->bounds.left, destinationMask->bounds.top,
                                   Width(destinationMask->bounds), Height(destinationMask->bounds), m.dc,
                                   destinationMask->bounds.left, destinationMask->bounds.top, sys::kRopSourceAnd);
        }
        if (maskMap) {
            MapContext m;
            if (m.Open(maskMap, 0)) {
                const int mx = adjSrc.left + (maskRect->left - sourceRect.left);
                const int my = adjSrc.top + (maskRect->top - sourceRect.top);
                sys::StretchBlock(mask.dc, adjDst.left, adjDst.top, Width(adjDst), Height(adjDst), m.dc, mx, my,
                                  Width(adjSrc), Height(adjSrc), sys::kRopSourceAnd);
            }
        }
        if (maskRegion && scaled) {
            TempBitmap r;
            if (r.Make(0, std::max(1, Width(adjSrc)), std::max(1, Height(adjSrc)), true)) {
                sys::SetWindowOrigin(r.dc, adjSrc.left, adjSrc.top);
                sys::PatternFill(r.dc, adjSrc.left, adjSrc.top, 32000, 32000, sys::kRopBlackness);
                sys::FillRegionWithBrush(r.dc, maskRegion, sys::GetStockDrawingObject(sys::kStockWhiteBrush));
                sys::StretchBlock(mask.dc, adjDst.left, adjDst.top, Width(adjDst), Height(adjDst), r.dc, adjSrc.left,
                                  adjSrc.top, Width(adjSrc), Height(adjSrc), sys::kRopSourceAnd);
            }
        }
    }
    // 10. Region clips on the destination context.
    const bool regionClip = (maskRegion && !scaled) || clipRegion;
    sys::DrawObject savedClip = 0;
    bool hadClip = false;
    if (regionClip) {
        sys::DrawPoint o;
        sys::GetWindowOrigin(dest, &o);
        savedClip = sys::NewRectRegion(0, 0, 0, 0);
        hadClip = sys::GetClipRegion(dest, savedClip) == 1;
        if (maskRegion && !scaled) {
            const int dx = destinationRect.left - sourceRect.left - o.x, dy = destinationRect.top - sourceRect.top - o.y;
            sys::OffsetRegion(maskRegion, dx, dy);
            sys::ExtSelectClipRegion(dest, maskRegion, sys::kCombineAnd);
            sys::OffsetRegion(maskRegion, -dx, -dy);
        }
        if (clipRegion) {
            sys::OffsetRegion(clipRegion, -o.x, -o.y);
            sys::ExtSelectClipRegion(dest, clipRegion, sys::kCombineAnd);
            sys::OffsetRegion(clipRegion, o.x, o.y);
        }
    }
    // 11. The raster operation.
    std::uint32_t rop = 0;
    sys::DrawObject solid = 0, replacedBrush = 0;
    bool invertPasses = false;
    const sys::ColorRef savedText = sys::GetTextColor(dest), savedBack = sys::GetBackgroundColor(dest);
    if (oneBit && (op == 1 || op == 5)) {
        sys::SetTextColor(dest, 0);
        sys::SetBackgroundColor(dest, 0xFFFFFF);
        const PixelMapRecord* deviceMap = DevicePixelMap(GetCurrentDevice());
        const bool mono = deviceMap && deviceMap->pixelSize == 1;
        const bool black = mono ? port->penPattern == SharedPatternRecord(StandardPattern::Black)
                                : (port->foreSystemColor & 0xFFFFFF) == 0;
        const bool white = mono ? port->penPattern == SharedPatternRecord(StandardPattern::White)
                                : (port->foreSystemColor & 0xFFFFFF) == 0xFFFFFF;
        if (black || (destination && !toPort && IsPlainBitmap(*destination) && destination->pixelSize == 1)) {
            rop = kModeRops[op];
        } else if (white) {
            rop = kModeRops[op + 2];
        } else {
            solid = sys::NewSolidBrush(port->foreSystemColor);
            if (TestDeviceAttribute(GetCurrentDevice(), kPrinterDeviceAttribute)) {
                rop = kModeRops[op];
                invertPasses = true;
            } else {
                rop = op == 1 ? sys::kRopPatternWhereSourceBlack : sys::kRopPatternWhereSourceWhite;
            }
        }
    } else if (op == 2) {
        const bool negative = source && source->hResolution < 0;
        rop = negative ? (masking ? sys::kRopSourceCopy : sys::kRopSourceInvert)
                       : (masking ? sys::kRopNotSourceCopy : sys::kRopNotSourceXorDest);
    } else {
        rop = TransferModeRop(mode);
    }
    // 12. The source surface.
    MapContext sourceMap;
    sys::DeviceContext src = 0;
    SourceColors sourceColors;
    std::uint32_t dibRop = rop;
    if (source && !inMemory) {
        if (!PixelMapRowBytes(*source) || !source->systemBitmap) {
            src = (port->ownDC && source != port->pixelMap) ? port->ownDC : port->dc;
        } else {
            if (!sourceMap.Open(source, port->dc)) return;
            src = sourceMap.dc;
        }
    } else if (inMemory) {
        if (mode & kModeDither) dibRop |= 0x80000000u;
        if (mode & kModeDirectRle) dibRop |= 0x40000000u;
        if (oneBit && op != 1 && op != 5) sourceColors.Replace(source, port);
    }
    // 13. Drawing, in bands from the bottom of the clip upwards.
    auto drawSource = [&](sys::DeviceContext target, const ShortRect& bandClip) {
        if (solid) replacedBrush = sys::SelectDrawingObject(target, solid);
        if (invertPasses)
            sys::PatternFill(target, adjDst.left, adjDst.top, Width(adjDst), Height(adjDst), sys::kRopPatternInvert);
        if (inMemory) {
            ShortRect rel = adjSrc;
            OffsetShortRect(&rel, std::int16_t(-source->bounds.left), std::int16_t(-source->bounds.top));
            StretchDibToDevice(target, source, toPort ? nullptr : destination, rel, adjDst, bandClip, dibRop);
        } else if (src) {
            sys::StretchBlock(target, adjDst.left, adjDst.top, Width(adjDst), Height(adjDst), src, adjSrc.left,
                              adjSrc.top, Width(adjSrc), Height(adjSrc), rop & 0x0FFFFFFF);
        } else {
            sys::PatternFill(target, adjDst.left, adjDst.top, Width(adjDst), Height(adjDst), rop & 0x0FFFFFFF);
        }
        if (invertPasses)
            sys::PatternFill(target, adjDst.left, adjDst.top, Width(adjDst), Height(adjDst), sys::kRopPatternInvert);
        if (solid) sys::SelectDrawingObject(target, replacedBrush);
    };
    if (!masking) {
        drawSource(dest, clip);
    } else {
        // A work bitmap of the clip, or bands of it when the system refuses one that large.
        int band = clipH;
        const std::int64_t limit = WorkLimit();
        auto fits = [&](int h) { return limit <= 0 || std::int64_t(clipW) * h * 4 <= limit; };
        if (!fits(band)) {
            band = (clipH + 1) & ~1;
            while (band >= 2 && !fits(band)) band /= 2;
            if (band < 2) band = 0;
        }
        if (band > 0) {
            TempBitmap work;
            if (work.Make(dest, clipW, band, false)) {
                for (int bottom = clip.bottom; bottom > clip.top; bottom -= band) {
                    const int top = std::max<int>(clip.top, bottom - band);
                    const ShortRect bandClip{clip.left, std::int16_t(top), clip.right, std::int16_t(bottom)};
                    sys::SetWindowOrigin(work.dc, clip.left, top);
                    sys::SetBrushOrigin(work.dc, -clip.left & 7, -top & 7);
                    sys::SetTextColor(work.dc, sys::GetTextColor(dest));
                    sys::SetBackgroundColor(work.dc, sys::GetBackgroundColor(dest));
                    if (op != 0 && op != 2)
                        sys::TransferBlock(work.dc, clip.left, top, clipW, bottom - top, dest, clip.left, top,
                                           sys::kRopSourceCopy);
                    drawSource(work.dc, bandClip);
                    sys::SetTextColor(work.dc, 0);
                    sys::SetBackgroundColor(work.dc, 0xFFFFFF);
                    sys::TransferBlock(work.dc, clip.left, top, clipW, bottom - top, mask.dc, clip.left, top,
                                       sys::kRopSourceAnd);
                    const sys::ColorRef t = sys::SetTextColor(dest, 0), b = sys::SetBackgroundColor(dest, 0xFFFFFF);
                    if (op == 2) {
                        sys::TransferBlock(dest, clip.left, top, clipW, bottom - top, work.dc, clip.left, top,
                                           sys::kRopSourceInvert);
                    } else {
                        sys::TransferBlock(dest, clip.left, top, clipW, bottom - top, mask.dc, clip.left, top,
                                           sys::kRopNotSourceAndDest);
                        sys::TransferBlock(dest, clip.left, top, clipW, bottom - top, work.dc, clip.left, top,
                                           sys::kRopSourcePaint);
                    }
                    sys::SetTextColor(dest, t);
                    sys::SetBackgroundColor(dest, b);
                }
            }
        }
    }
    // 14. Clean-up.
    if (regionClip) {
        sys::SelectClipRegion(dest, hadClip ? savedClip : 0);
        sys::DeleteDrawingObject(savedClip);
    }
    if (oneBit && (op == 1 || op == 5)) {
        sys::SetTextColor(dest, savedText);
        sys::SetBackgroundColor(dest, savedBack);
    }
    if (solid) sys::DeleteDrawingObject(solid);
}
