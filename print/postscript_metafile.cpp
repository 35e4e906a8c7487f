#include "print/postscript_metafile.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "print/postscript_bits.h"
#include "print/postscript_drawing.h"
#include "print/postscript_text.h"
#include "system/draw/draw.h"
#include "system/draw/metafile.h"

namespace {

constexpr std::uint32_t kBlackness = 0x00000042;
constexpr std::uint32_t kWhiteness = 0x00FF0062;
constexpr std::uint32_t kDstInvert = 0x00550009;
constexpr Fixed kPi = 0x32440;

// The parameters of one record, read by byte offset; a read past the
// record marks it as damaged.
struct Params {
    const sys::MetafileRecord* record;
    bool damaged = false;
    std::int16_t At(std::uint32_t offset) {
        if (offset / 2 >= record->paramCount) {
            damaged = true;
            return 0;
        }
        return std::int16_t(record->params[offset / 2]);
    }
    std::uint32_t Long(std::uint32_t offset) {
        return std::uint32_t(std::uint16_t(At(offset))) | std::uint32_t(std::uint16_t(At(offset + 2))) << 16;
    }
    // Sizes a record claims are added in 64 bits, so that none wraps.
    bool Holds(std::uint64_t offset, std::uint64_t bytes) {
        if (offset + bytes > 2ull * record->paramCount) damaged = true;
        return !damaged;
    }
    const std::uint8_t* Bytes(std::uint32_t offset) {
        return reinterpret_cast<const std::uint8_t*>(record->params) + offset;
    }
};

ShortRect DeviceRect(sys::DeviceContext dc, std::int32_t left, std::int32_t top, std::int32_t right,
                     std::int32_t bottom) {
    sys::DrawPoint corners[2] = {{left, top}, {right, bottom}};
    sys::LogicalToDevice(dc, corners, 2);
    return ShortRect{std::int16_t(corners[0].x), std::int16_t(corners[0].y), std::int16_t(corners[1].x),
                     std::int16_t(corners[1].y)};
}

ShortPoint DevicePoint(sys::DeviceContext dc, std::int32_t h, std::int32_t v) {
    sys::DrawPoint p{h, v};
    sys::LogicalToDevice(dc, &p, 1);
    return ShortPoint{std::int16_t(p.x), std::int16_t(p.y)};
}

std::uint32_t Packed(ShortPoint p) { return std::uint32_t(std::uint16_t(p.h)) | std::uint32_t(std::uint16_t(p.v)) << 16; }

ShortRect Ordered(ShortRect r) {
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    return r;
}

// Paint, then frame: the metafile's brush fills, its pen outlines.
template <typename Shape>
void PaintAndFrame(Shape shape) {
    shape(kPaintVerb);
    shape(kFrameVerb);
}

// A pixel map over a record's bitmap (header, colours, pixels); a
// compressed bitmap is expanded into `rows`.
struct DibMap {
    PixelMapRecord map{};
    std::vector<std::uint8_t> header;  // header and colour table, uncompressed
    std::vector<std::uint8_t> rows;
};

bool MakePixelMapFromDib(Params& p, std::uint32_t offset, DibMap* out) {
    if (!p.Holds(offset, sizeof(sys::BitmapInfoHeader))) return false;
    sys::BitmapInfoHeader h;
    std::memcpy(&h, p.Bytes(offset), sizeof h);
    if (h.size < 40 || h.size > 124 || h.width <= 0 || h.height == 0 || std::abs(h.height) > 32767 || h.width > 32767) {
        p.damaged = true;
        return false;
    }
    if (h.bitCount != 1 && h.bitCount != 4 && h.bitCount != 8 && h.bitCount != 16 && h.bitCount != 24 &&
        h.bitCount != 32) {
        p.damaged = true;
        return false;
    }
    // The pixels follow the whole colour table, however long it says it is;
    // a table longer than the record is caught with the pixels.
    std::uint32_t colours = h.clrUsed;
    if (colours == 0 && h.bitCount <= 8) colours = 1u << h.bitCount;
    if (colours > 0x10000) {
        p.damaged = true;
        return false;
    }
    const std::uint32_t tableBytes = 4 * colours + (h.compression == sys::kCompressionBitFields ? 12 : 0);
    const std::uint64_t pixelsAt = std::uint64_t(offset) + h.size + tableBytes;
    const std::uint64_t rowBytes = ((std::uint64_t(h.width) * h.bitCount + 31) / 32) * 4;
    const std::uint64_t height = std::uint64_t(std::abs(h.height));
    if (!p.Holds(offset, h.size + tableBytes)) return false;
    out->header.assign(40 + 4 * 256, 0);
    std::memcpy(out->header.data(), &h, 40);
    std::memcpy(out->header.data() + 40, p.Bytes(offset + h.size), 4 * std::min<std::uint32_t>(colours, 256));
    auto* copy = reinterpret_cast<sys::BitmapInfoHeader*>(out->header.data());
    copy->size = 40;
    if (h.compression == sys::kCompressionRle8 || h.compression == sys::kCompressionRle4) {
        const std::uint64_t available = 2ull * p.record->paramCount > pixelsAt ? 2ull * p.record->paramCount - pixelsAt : 0;
        if (!sys::DecodeDibRle(h, p.Bytes(pixelsAt), available, out->rows)) return false;
        copy->compression = sys::kCompressionRgb;
        if (out->rows.size() < std::size_t(rowBytes) * height) return false;
        out->map.baseAddress = out->rows.data();
    } else {
        if (!p.Holds(pixelsAt, rowBytes * height)) return false;
        out->map.baseAddress = const_cast<std::uint8_t*>(p.Bytes(pixelsAt));
    }
    out->map.rowBytes = std::uint16_t(std::min<std::uint64_t>(rowBytes, 0x7FFF) | kPixelMapFlag);
    out->map.bounds = ShortRect{0, 0, std::int16_t(h.width), std::int16_t(height)};
    out->map.pixelSize = h.bitCount;
    out->map.hResolution = out->map.vResolution = 72 << 16;
    out->map.bitmapDescription = copy;
    return out->map.baseAddress != nullptr;
}

void DrawDib(sys::DeviceContext dc, Params& p, std::uint32_t dibAt, ShortRect source, std::int32_t destLeft,
             std::int32_t destTop, std::int32_t destWidth, std::int32_t destHeight) {
    const ShortRect dest = DeviceRect(dc, destLeft, destTop, destLeft + destWidth, destTop + destHeight);
    const ShortRect visible = Ordered(dest);
    if (!IsVisibleInDeviceClip(dc, &visible)) return;
    DibMap dib;
    if (!MakePixelMapFromDib(p, dibAt, &dib)) return;
    PsBitsProc(&dib.map, &source, &dest, 0, 0);
}

void PlayArc(sys::DeviceContext dc, Params& p, bool pie) {
    const ShortRect rect = DeviceRect(dc, p.At(14), p.At(12), p.At(10), p.At(8));
    const ShortPoint start = DevicePoint(dc, p.At(6), p.At(4)), end = DevicePoint(dc, p.At(2), p.At(0));
    if (p.damaged) return;
    const ShortRect ordered = Ordered(rect);
    if (!IsVisibleInDeviceClip(dc, &ordered)) return;
    std::int16_t a1 = 0, a2 = 0;
    PointToAngle(ordered, Packed(start), &a1);
    PointToAngle(ordered, Packed(end), &a2);
    if ((rect.right < rect.left) != (rect.bottom < rect.top)) std::swap(a1, a2);
    if (a2 > a1) a2 = std::int16_t(a2 - 360);
    PsArcProc(pie ? kPaintVerb : kFrameVerb, &ordered, a1, std::int16_t(a2 - a1));
    if (!pie) return;
    PsArcProc(kFrameVerb, &ordered, a1, std::int16_t(a2 - a1));
    GraphicsPort* port = CurrentPort();
    if (!port) return;
    const ShortPoint saved = port->penLocation;
    const std::int32_t ch = (ordered.left + ordered.right) / 2, cv = (ordered.top + ordered.bottom) / 2;
    const Fixed rh = Fixed(ordered.right - ordered.left) << 15, rv = Fixed(ordered.bottom - ordered.top) << 15;
    // The end point of a rectangle spanning the whole coordinate range lies outside 16.16: sum it
    // in 64 bits and keep the rounded coordinate in range.
    const auto toCoordinate = [](std::int64_t fixed) {
        return std::int16_t(std::clamp<std::int64_t>((fixed + 0x8000) >> 16, INT16_MIN, INT16_MAX));
    };
    for (const std::int16_t angle : {a1, a2}) {
        port->penLocation = ShortPoint{std::int16_t(ch), std::int16_t(cv)};
        const std::int32_t degrees = ((angle + 270) % 360 + 360) % 360;
        const Fixed radians = FixedDivide(FixedMultiply(Fixed(degrees) << 16, kPi), Fixed(180) << 16);
        const std::int64_t h = (std::int64_t(ch) << 16) + FixedMultiply(rh, FixedCosine(radians));
        const std::int64_t v = (std::int64_t(cv) << 16) + FixedMultiply(rv, FixedSine(radians));
        PsLineProc(Packed(ShortPoint{toCoordinate(h), toCoordinate(v)}));
    }
    port->penLocation = saved;
}

}  // namespace

bool IsVisibleInDeviceClip(sys::DeviceContext dc, const ShortRect* rect) {
    if (PsSurveyDrawing()) return true;
    const sys::DrawObject region = sys::NewRectRegion(0, 0, 0, 0);
    const int clipped = sys::GetClipRegion(dc, region);
    bool visible = true;
    if (clipped == 1) {
        sys::DrawRect box{};
        sys::GetRegionBounds(region, &box);
        if (box.left >= box.right || box.top >= box.bottom) visible = false;
        else if (rect) visible = sys::RectInRegion(region, sys::DrawRect{rect->left, rect->top, rect->right, rect->bottom});
    }
    sys::DeleteDrawingObject(region);
    return visible;
}

Handle MakeDevicePolygon(sys::DeviceContext dc, std::int32_t count, const std::int16_t* points, bool close) {
    if (count <= 0 || !points) return kNoHandle;
    std::vector<ShortPoint> kept;
    for (std::int32_t i = 0; i < count; ++i) {
        const ShortPoint p = DevicePoint(dc, points[2 * i], points[2 * i + 1]);
        if (!kept.empty() && kept.back().h == p.h && kept.back().v == p.v) continue;
        kept.push_back(p);
    }
    if (close && (points[0] != points[2 * (count - 1)] || points[1] != points[2 * (count - 1) + 1]))
        kept.push_back(kept.front());
    if (kept.size() > 8000) kept.resize(8000);
    std::int32_t left = 35000, top = 35000, right = -35000, bottom = -35000;
    for (const ShortPoint& p : kept) {
        left = std::min<std::int32_t>(left, p.h), right = std::max<std::int32_t>(right, p.h + 1);
        top = std::min<std::int32_t>(top, p.v), bottom = std::max<std::int32_t>(bottom, p.v + 1);
    }
    const std::int32_t size = 10 + 4 * std::int32_t(kept.size());
    const Handle polygon = AllocateHandle(size);
    if (polygon == kNoHandle) return kNoHandle;
    auto* bytes = DerefHandleAs<std::uint8_t>(polygon);
    const std::int16_t header[5] = {std::int16_t(size), std::int16_t(left), std::int16_t(top), std::int16_t(right),
                                    std::int16_t(bottom)};
    std::memcpy(bytes, header, 10);
    std::memcpy(bytes + 10, kept.data(), 4 * kept.size());
    return polygon;
}

namespace {
PsMetafileInHand gInHand;
// Keeps the playback's values while one record is handled.
struct InHand {
    InHand(sys::DrawObject* handles, std::uint32_t count, MetafilePlayback* context) {
        gInHand = PsMetafileInHand{handles, count, context};
    }
    ~InHand() { gInHand = PsMetafileInHand{}; }
};
}  // namespace

const PsMetafileInHand& PsMetafileRecordInHand() { return gInHand; }

bool PsMetafileRecordProc(sys::DrawObject* handles, const sys::MetafileRecord* record, std::uint32_t objectCount,
                          MetafilePlayback* context) {
    if (!record || !context) return true;
    const InHand inHand(handles, objectCount, context);
    const sys::DeviceContext dc = context->dc;
    GraphicsPort* port = CurrentPort();
    Params p{record};
    switch (record->function) {
        case sys::kMetaMoveTo: {
            const ShortPoint at = DevicePoint(dc, p.At(2), p.At(0));
            if (!p.damaged && port) port->penLocation = at;
            return true;
        }
        case sys::kMetaLineTo: {
            const ShortPoint to = DevicePoint(dc, p.At(2), p.At(0));
            if (p.damaged || !port) return true;
            const ShortPoint from = port->penLocation;
            if (to.h == from.h && to.v == from.v) return true;
            const ShortRect box{std::min(from.h, to.h), std::min(from.v, to.v), std::int16_t(std::max(from.h, to.h) + 1),
                                std::int16_t(std::max(from.v, to.v) + 1)};
            if (IsVisibleInDeviceClip(dc, &box)) PsLineProc(Packed(to));
            else port->penLocation = to;
            return true;
        }
        case sys::kMetaRectangle:
        case sys::kMetaEllipse: {
            const ShortRect r = Ordered(DeviceRect(dc, p.At(6), p.At(4), p.At(2), p.At(0)));
            if (p.damaged || !IsVisibleInDeviceClip(dc, &r)) return true;
            const bool oval = record->function == sys::kMetaEllipse;
            PaintAndFrame([&](std::int16_t verb) { oval ? PsOvalProc(verb, &r) : PsRectProc(verb, &r); });
            return true;
        }
        case sys::kMetaRoundRect: {
            const ShortRect r = Ordered(DeviceRect(dc, p.At(10), p.At(8), p.At(6), p.At(4)));
            const std::int16_t w = std::int16_t(LogicalToDeviceWidth(dc, p.At(2)));
            const std::int16_t h = std::int16_t(LogicalToDeviceHeight(dc, p.At(0)));
            if (p.damaged || !IsVisibleInDeviceClip(dc, &r)) return true;
            PaintAndFrame([&](std::int16_t verb) { PsRoundRectProc(verb, &r, w, h); });
            return true;
        }
        case sys::kMetaPolygon:
        case sys::kMetaPolyline: {
            const std::int16_t count = p.At(0);
            if (p.damaged || count <= 0 || !p.Holds(2, 4u * std::uint32_t(count))) return true;
            const auto* points = reinterpret_cast<const std::int16_t*>(p.Bytes(2));
            const bool closed = record->function == sys::kMetaPolygon;
            const Handle polygon = MakeDevicePolygon(dc, count, points, closed);
            if (polygon == kNoHandle) return true;
            const auto* bounds = DerefHandleAs<const std::int16_t>(polygon) + 1;
            const ShortRect box{bounds[0], bounds[1], bounds[2], bounds[3]};
            if (IsVisibleInDeviceClip(dc, &box)) {
                if (closed) {
                    PsPolygonProc(kPaintVerb, polygon);
                    PsPolygonProc(kFrameVerb, polygon);
                } else if (port) {
                    const std::int32_t n = (GetHandleSize(polygon) - 10) / 4;
                    const auto* kept = DerefHandleAs<const std::int16_t>(polygon) + 5;
                    const ShortPoint saved = port->penLocation;
                    port->penLocation = ShortPoint{kept[0], kept[1]};
                    for (std::int32_t i = 1; i < n; ++i) PsLineProc(Packed(ShortPoint{kept[2 * i], kept[2 * i + 1]}));
                    port->penLocation = saved;
                }
            }
            FreeHandle(polygon);
            return true;
        }
        case sys::kMetaPolyPolygon: {
            const std::int16_t polygons = p.At(0);
            if (p.damaged || polygons <= 0 || !p.Holds(2, 2u * std::uint32_t(polygons))) return true;
            std::uint32_t total = 0;
            for (std::int16_t i = 0; i < polygons; ++i) {
                const std::int16_t n = p.At(2 + 2 * i);
                if (n <= 0) return true;
                total += std::uint32_t(n);
            }
            const std::uint32_t pointsAt = 2 + 2u * std::uint32_t(polygons);
            if (!p.Holds(pointsAt, 4 * total) || !IsVisibleInDeviceClip(dc, nullptr)) return true;
            const auto* points = reinterpret_cast<const std::int16_t*>(p.Bytes(pointsAt));
            for (std::int16_t i = 0; i < polygons; ++i) {
                const std::int16_t n = p.At(2 + 2 * i);
                const Handle polygon = MakeDevicePolygon(dc, n, points, true);
                points += 2 * n;
                std::uint16_t flags = kPaintVerb;
                if (i > 0) flags |= kPsPolygonContinue;
                if (i + 1 < polygons) flags |= kPsPolygonMore;
                PsPolygonProc(std::int16_t(flags), polygon);
                if (polygon != kNoHandle) FreeHandle(polygon);
            }
            return true;
        }
        case sys::kMetaArc:
        case sys::kMetaPie:
            PlayArc(dc, p, record->function == sys::kMetaPie);
            return true;
        case sys::kMetaPatBlt: {
            const std::uint32_t rop = p.Long(0);
            const std::int32_t left = p.At(10), top = p.At(8), width = p.At(6), height = p.At(4);
            const ShortRect r = Ordered(DeviceRect(dc, left, top, left + width, top + height));
            if (p.damaged || !IsVisibleInDeviceClip(dc, &r)) return true;
            if (rop == kDstInvert) {
                PsRectProc(kInvertVerb, &r);
            } else if (rop == kBlackness || rop == kWhiteness) {
                const sys::DrawObject stock =
                    sys::GetStockDrawingObject(rop == kBlackness ? sys::kStockBlackBrush : sys::kStockWhiteBrush);
                const sys::DrawObject previous = sys::SelectDrawingObject(dc, stock);
                PsRectProc(kPaintVerb, &r);
                sys::SelectDrawingObject(dc, previous);
            } else {
                PsRectProc(kPaintVerb, &r);
            }
            return true;
        }
        case sys::kMetaTextOut: {
            const std::int16_t count = p.At(0);
            if (p.damaged || count <= 0) return true;
            const std::uint32_t padded = (std::uint32_t(count) + 1) & ~1u;
            const std::int16_t v = p.At(2 + padded), h = p.At(4 + padded);
            if (p.damaged) return true;
            PsExtTextOutProc(h, v, 0, nullptr, reinterpret_cast<const char*>(p.Bytes(2)), count, nullptr);
            return true;
        }
        case sys::kMetaExtTextOut: {
            const std::int16_t v = p.At(0), h = p.At(2), count = p.At(4);
            const std::uint16_t options = std::uint16_t(p.At(6));
            if (p.damaged || count < 0) return true;
            std::uint32_t at = 8;
            ShortRect rect{};
            const bool withRect = options & (sys::kTextOpaque | sys::kTextClipped);
            if (withRect) {
                rect = ShortRect{p.At(8), p.At(10), p.At(12), p.At(14)};
                at = 16;
            }
            const std::uint32_t padded = (std::uint32_t(count) + 1) & ~1u;
            if (!p.Holds(at, padded)) return true;
            std::vector<std::int32_t> advances;
            if (2 * record->paramCount >= at + padded + 2u * std::uint32_t(count) && count > 0) {
                for (std::int16_t i = 0; i < count; ++i) advances.push_back(p.At(at + padded + 2 * i));
            }
            PsExtTextOutProc(h, v, options, withRect ? &rect : nullptr, reinterpret_cast<const char*>(p.Bytes(at)), count,
                             advances.empty() ? nullptr : advances.data());
            return true;
        }
        case sys::kMetaDibBitBlt: {
            const std::int16_t sy = p.At(4), sx = p.At(6), height = p.At(8), width = p.At(10);
            const std::int16_t dy = p.At(12), dx = p.At(14);
            if (p.damaged) return true;
            DrawDib(dc, p, 16, ShortRect{sx, sy, std::int16_t(sx + width), std::int16_t(sy + height)}, dx, dy, width,
                    height);
            return true;
        }
        case sys::kMetaDibStretchBlt: {
            const std::int16_t sh = p.At(4), sw = p.At(6), sy = p.At(8), sx = p.At(10);
            const std::int16_t dh = p.At(12), dw = p.At(14), dy = p.At(16), dx = p.At(18);
            if (p.damaged) return true;
            DrawDib(dc, p, 20, ShortRect{sx, sy, std::int16_t(sx + sw), std::int16_t(sy + sh)}, dx, dy, dw, dh);
            return true;
        }
        case sys::kMetaSetDibToDev: {
            // Bits set on the device unscaled: colour use, scan count and
            // first scan, source corner, size, destination corner, bitmap;
            // drawn, as stretched bits are, only with RGB colours.
            const std::int16_t use = p.At(0);
            const std::int16_t sy = p.At(6), sx = p.At(8), height = p.At(10), width = p.At(12);
            const std::int16_t dy = p.At(14), dx = p.At(16);
            if (p.damaged || use != 0) return true;
            DrawDib(dc, p, 18, ShortRect{sx, sy, std::int16_t(sx + width), std::int16_t(sy + height)}, dx, dy, width,
                    height);
            return true;
        }
        case sys::kMetaStretchDib: {
            const std::int16_t use = p.At(4);
            const std::int16_t sh = p.At(6), sw = p.At(8), sy = p.At(10), sx = p.At(12);
            const std::int16_t dh = p.At(14), dw = p.At(16), dy = p.At(18), dx = p.At(20);
            if (p.damaged || use != 0) return true;
            DrawDib(dc, p, 22, ShortRect{sx, sy, std::int16_t(sx + sw), std::int16_t(sy + sh)}, dx, dy, dw, dh);
            return true;
        }
        case sys::kMetaSetPixel:
        case sys::kMetaFloodFill:
        case sys::kMetaEscape:
        case sys::kMetaBitBlt:
        case sys::kMetaStretchBlt:
        case sys::kMetaChord:
            return true;
        default:
            return DefaultMetafileRecordProc(handles, record, objectCount, context) || true;
    }
}
