// Affine transforms: classification, builders, composition, inversion, application.
#include "platform/transform.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>

#include "platform/fixed_polygon.h"

namespace {

constexpr Fixed kMinusOne = -kFixedOne;
constexpr Fixed kHalfTurnRadians = 2 * kFixedQuarterTurn;  // 205888

bool HasTranslation(const TransformRecord& t) { return t.tx != 0 || t.ty != 0; }

TransformRecord Identity() { return TransformRecord{kTransformIdentity, kFixedOne, 0, 0, kFixedOne, 0, 0}; }

Fixed DegreesToRadians(Fixed degrees) { return FixedMultiply(degrees, kHalfTurnRadians) / 180; }

Fixed Sum3(Fixed x, Fixed y, Fixed z) { return WrapAdd(WrapAdd(x, y), z); }

bool ValidPolygon(Handle polygon, std::int32_t& count) {
    std::int32_t size = GetHandleSize(polygon);
    if (size < static_cast<std::int32_t>(sizeof(FixedPolygonHeader))) return false;
    FixedPolygonHeader header;
    std::memcpy(&header, DerefHandle(polygon), sizeof header);
    // The recorded size may not claim more than the handle holds.
    if (header.byteSize < sizeof header || header.byteSize > size) return false;
    count = (header.byteSize - static_cast<std::int32_t>(sizeof header)) / 8;
    return true;
}

}  // namespace

std::int16_t ClassifyTransform(const TransformRecord& t) {
    if (t.b == 0 && t.c == 0) {
        if (t.a == kFixedOne) {
            if (t.d == kMinusOne) return kTransformFlipVertical;
            if (t.d == kFixedOne) return HasTranslation(t) ? kTransformTranslate : kTransformIdentity;
        } else if (t.a == kMinusOne) {
            if (t.d == kFixedOne) return kTransformFlipHorizontal;
            if (t.d == kMinusOne) return kTransformHalfTurn;
        }
        return HasTranslation(t) ? kTransformScaleTranslate : kTransformScale;
    }
    if (t.a != 0 || t.d != 0) return kTransformGeneral;
    if (t.b == kFixedOne) {
        if (t.c == kFixedOne) return kTransformSwapAxes;
        if (t.c == kMinusOne) return kTransformThreeQuarterTurn;
    } else if (t.b == kMinusOne) {
        if (t.c == kFixedOne) return kTransformQuarterTurn;
        if (t.c == kMinusOne) return kTransformSwapNegated;
    }
    return kTransformSwapScale;
}

TransformRecord* SetIdentityTransform(TransformRecord* out) {
    if (out) *out = Identity();
    return out;
}

TransformRecord* MakeTranslateTransform(Fixed dh, Fixed dv, TransformRecord* out) {
    if (!SetIdentityTransform(out)) return nullptr;
    if (dh == 0 && dv == 0) return out;
    out->kind = kTransformTranslate;
    out->tx = dh;
    out->ty = dv;
    return out;
}

TransformRecord* MakeRotateTransform(Fixed degrees, TransformRecord* out) {
    if (!SetIdentityTransform(out)) return nullptr;
    switch (degrees) {
        case 0:
            return out;
        case 0x5A0000:
            *out = TransformRecord{kTransformQuarterTurn, 0, kMinusOne, kFixedOne, 0, 0, 0};
            return out;
        case 0xB40000:
            *out = TransformRecord{kTransformHalfTurn, kMinusOne, 0, 0, kMinusOne, 0, 0};
            return out;
        case 0x10E0000:
            *out = TransformRecord{kTransformThreeQuarterTurn, 0, kFixedOne, kMinusOne, 0, 0, 0};
            return out;
        default:
            break;
    }
    Fixed radians = DegreesToRadians(degrees);
    Fixed cosine = FixedCosine(radians);
    Fixed sine = FixedSine(radians);
    out->kind = kTransformGeneral;  // not classified: -90 degrees stays general
    out->a = cosine;
    out->d = cosine;
    out->c = sine;
    out->b = WrapNegate(sine);
    return out;
}

TransformRecord* MakeScaleTransform(Fixed sx, Fixed sy, TransformRecord* out) {
    if (!SetIdentityTransform(out)) return nullptr;
    if (sx == kFixedOne && sy == kFixedOne) return out;
    out->a = sx;
    out->d = sy;
    if (sx == kMinusOne && sy == kFixedOne)
        out->kind = kTransformFlipHorizontal;
    else if (sx == kFixedOne && sy == kMinusOne)
        out->kind = kTransformFlipVertical;
    else if (sx == kMinusOne && sy == kMinusOne)
        out->kind = kTransformHalfTurn;
    else
        out->kind = kTransformScale;
    return out;
}

TransformRecord* MakeViewScaleTransform(Fixed scale, TransformRecord* out) {
    if (!SetIdentityTransform(out)) return nullptr;
    if (scale == kFixedOne) return out;
    out->kind = kTransformScaleTranslate;
    out->a = scale;
    out->d = scale;
    out->tx = WrapSubtract(kFixedOne, scale);
    out->ty = out->tx;
    return out;
}

TransformRecord* MakeSkewTransform(Fixed degrees1, Fixed degrees2, TransformRecord* out) {
    if (!SetIdentityTransform(out)) return nullptr;
    if (degrees1 != 0) {
        Fixed r = DegreesToRadians(degrees1);
        out->kind = kTransformGeneral;
        out->b = FixedDivide(FixedSine(r), FixedCosine(r));
    }
    if (degrees2 != 0) {
        Fixed r = DegreesToRadians(degrees2);
        out->kind = kTransformGeneral;
        out->c = WrapNegate(FixedDivide(FixedSine(r), FixedCosine(r)));
    }
    return out;
}

void SolveLinearSystem(std::int32_t rows, std::int32_t columns, double* m) {
    auto at = [m, columns](std::int32_t r, std::int32_t c) -> double& { return m[r * columns + c]; };
    for (std::int32_t i = 0; i < rows && i < columns; ++i) {
        std::int32_t pivotRow = i;
        for (std::int32_t r = i + 1; r < rows; ++r)
            if (std::fabs(at(r, i)) > std::fabs(at(pivotRow, i))) pivotRow = r;
        if (pivotRow != i)
            for (std::int32_t c = 0; c < columns; ++c) std::swap(at(i, c), at(pivotRow, c));
        double pivot = at(i, i);
        for (std::int32_t c = 0; c < columns; ++c) at(i, c) /= pivot;
        for (std::int32_t r = 0; r < rows; ++r) {
            if (r == i || at(r, i) == 0) continue;
            double factor = at(r, i);
            for (std::int32_t c = 0; c < columns; ++c) at(r, c) -= factor * at(i, c);
        }
    }
}

TransformRecord* MakeThreePointTransform(const FixedPoint source[3], const FixedPoint destination[3],
                                         TransformRecord* out) {
    if (!SetIdentityTransform(out)) return nullptr;
    double m[6][7] = {};
    for (int i = 0; i < 3; ++i) {
        double h = FixedToDouble(source[i].h), v = FixedToDouble(source[i].v);
        double row1[7] = {h, v, 1, 0, 0, 0, FixedToDouble(destination[i].h)};
        double row2[7] = {0, 0, 0, h, v, 1, FixedToDouble(destination[i].v)};
        std::memcpy(m[2 * i], row1, sizeof row1);
        std::memcpy(m[2 * i + 1], row2, sizeof row2);
    }
    SolveLinearSystem(6, 7, &m[0][0]);
    auto toFixed = [](double value) -> Fixed {
        double scaled = std::trunc(value * 65536.0);
        // Collinear source points leave no solution; keep the values finite.
        if (!(scaled == scaled)) return 0;
        if (scaled >= 2147483647.0) return kFixedMax;
        if (scaled <= -2147483648.0) return kFixedMin;
        return static_cast<Fixed>(scaled);
    };
    out->a = toFixed(m[0][6]);
    out->c = toFixed(m[1][6]);
    out->tx = toFixed(m[2][6]);
    out->b = toFixed(m[3][6]);
    out->d = toFixed(m[4][6]);
    out->ty = toFixed(m[5][6]);
    out->kind = ClassifyTransform(*out);
    return out;
}

TransformRecord* MakeRectMappingTransform(const FixedRect& source, const FixedRect& destination,
                                          TransformRecord* out) {
    if (!SetIdentityTransform(out)) return nullptr;
    TransformRecord toOrigin, scale, toDestination;
    MakeTranslateTransform(WrapNegate(source.left), WrapNegate(source.top), &toOrigin);
    MakeScaleTransform(FixedDivide(WrapSubtract(destination.right, destination.left),
                                   WrapSubtract(source.right, source.left)),
                       FixedDivide(WrapSubtract(destination.bottom, destination.top),
                                   WrapSubtract(source.bottom, source.top)),
                       &scale);
    MakeTranslateTransform(destination.left, destination.top, &toDestination);
    ConcatTransforms(&toOrigin, &scale, out);
    ConcatTransforms(out, &toDestination, out);
    return out;
}

TransformRecord* ConcatTransforms(const TransformRecord* first, const TransformRecord* second,
                                  TransformRecord* out) {
    if (!first || !second || !out) return out;
    if (first->kind == kTransformIdentity) {
        *out = *second;
        return out;
    }
    if (second->kind == kTransformIdentity) {
        *out = *first;
        return out;
    }
    const TransformRecord f = *first, s = *second;
    // FixedMultiply returns the other operand exactly for 0 and 1.0, so the
    // general products give the values of every special case.
    TransformRecord r;
    r.a = WrapAdd(FixedMultiply(f.a, s.a), FixedMultiply(f.b, s.c));
    r.b = WrapAdd(FixedMultiply(f.a, s.b), FixedMultiply(f.b, s.d));
    r.c = WrapAdd(FixedMultiply(f.c, s.a), FixedMultiply(f.d, s.c));
    r.d = WrapAdd(FixedMultiply(f.c, s.b), FixedMultiply(f.d, s.d));
    r.tx = Sum3(FixedMultiply(f.tx, s.a), FixedMultiply(f.ty, s.c), s.tx);
    r.ty = Sum3(FixedMultiply(f.tx, s.b), FixedMultiply(f.ty, s.d), s.ty);
    r.kind = ClassifyTransform(r);
    *out = r;
    return out;
}

TransformRecord* InvertTransform(const TransformRecord* record, TransformRecord* out) {
    if (!out) return nullptr;
    if (!record) return SetIdentityTransform(out);
    const TransformRecord m = *record;
    auto fail = [out]() -> TransformRecord* {
        SetIdentityTransform(out);
        return nullptr;
    };
    TransformRecord r = m;
    switch (m.kind) {
        case kTransformIdentity:
        case kTransformHalfTurn:
            break;
        case kTransformTranslate:
            r.tx = WrapNegate(m.tx);
            r.ty = WrapNegate(m.ty);
            break;
        case kTransformScale:
            if (m.a == 0 || m.d == 0) return fail();
            r.a = FixedDivide(kFixedOne, m.a);
            r.d = FixedDivide(kFixedOne, m.d);
            break;
        case kTransformScaleTranslate:
            if (m.a == 0 || m.d == 0) return fail();
            r.a = FixedDivide(kFixedOne, m.a);
            r.d = FixedDivide(kFixedOne, m.d);
            r.b = r.c = 0;
            r.tx = FixedDivide(WrapNegate(m.tx), m.a);
            r.ty = FixedDivide(WrapNegate(m.ty), m.d);
            break;
        case kTransformSwapScale:
            if (m.b == 0 || m.c == 0) return fail();
            r.a = r.d = 0;
            r.b = FixedDivide(kFixedOne, m.c);
            r.c = FixedDivide(kFixedOne, m.b);
            r.tx = FixedDivide(WrapNegate(m.ty), m.b);
            r.ty = FixedDivide(WrapNegate(m.tx), m.c);
            break;
        case kTransformQuarterTurn:
            r = TransformRecord{kTransformThreeQuarterTurn, 0, kFixedOne, kMinusOne, 0, m.ty, WrapNegate(m.tx)};
            break;
        case kTransformThreeQuarterTurn:
            r = TransformRecord{kTransformQuarterTurn, 0, kMinusOne, kFixedOne, 0, WrapNegate(m.ty), m.tx};
            break;
        case kTransformFlipHorizontal:
            r = TransformRecord{m.kind, kMinusOne, 0, 0, kFixedOne, m.tx, WrapNegate(m.ty)};
            break;
        case kTransformFlipVertical:
            r = TransformRecord{m.kind, kFixedOne, 0, 0, kMinusOne, WrapNegate(m.tx), m.ty};
            break;
        case kTransformSwapAxes:
            r = TransformRecord{m.kind, 0, kFixedOne, kFixedOne, 0, WrapNegate(m.ty), WrapNegate(m.tx)};
            break;
        case kTransformSwapNegated:
            r = TransformRecord{m.kind, 0, kMinusOne, kMinusOne, 0, m.ty, m.tx};
            break;
        case kTransformGeneral: {
            Fixed det = WrapSubtract(FixedMultiply(m.a, m.d), FixedMultiply(m.b, m.c));
            if (det == 0) return fail();
            if (det == kFixedOne) {
                r.a = m.d;
                r.b = WrapNegate(m.b);
                r.c = WrapNegate(m.c);
                r.d = m.a;
                r.tx = WrapSubtract(FixedMultiply(m.c, m.ty), FixedMultiply(m.d, m.tx));
                r.ty = WrapSubtract(FixedMultiply(m.b, m.tx), FixedMultiply(m.a, m.ty));
                break;
            }
            r.a = FixedDivide(m.d, det);
            r.b = WrapNegate(FixedDivide(m.b, det));
            r.c = WrapNegate(FixedDivide(m.c, det));
            r.d = FixedDivide(m.a, det);
            std::int16_t version = GetGeometrySettings().fileVersion;
            if (version < 5) {
                r.tx = FixedDivide(WrapSubtract(FixedMultiply(m.c, m.ty), FixedMultiply(m.d, m.tx)), det);
                r.ty = FixedDivide(WrapSubtract(FixedMultiply(m.b, m.tx), FixedMultiply(m.a, m.ty)), det);
            } else if (version == 5) {
                auto quotient = [det](double numerator) -> Fixed {
                    double value = std::trunc(numerator / det);
                    if (value >= 2147483647.0) return kFixedMax;
                    if (value <= -2147483648.0) return kFixedMin;
                    return static_cast<Fixed>(value);
                };
                r.tx = quotient(static_cast<double>(m.ty) * m.c - static_cast<double>(m.tx) * m.d);
                r.ty = quotient(static_cast<double>(m.b) * m.tx - static_cast<double>(m.a) * m.ty);
            } else {
                std::int64_t nx = static_cast<std::int64_t>(m.ty) * m.c - static_cast<std::int64_t>(m.tx) * m.d;
                std::int64_t ny = static_cast<std::int64_t>(m.b) * m.tx - static_cast<std::int64_t>(m.a) * m.ty;
                r.tx = DivideInt64Saturated(nx, det);
                r.ty = DivideInt64Saturated(ny, det);
            }
            break;
        }
        default:
            out->kind = m.kind;
            return out;
    }
    *out = r;
    return out;
}

FixedPoint TransformPoint(Fixed v, Fixed h, const TransformRecord* t) {
    if (!t) return FixedPoint{v, h};
    switch (t->kind) {
        case kTransformIdentity:
            return FixedPoint{v, h};
        case kTransformTranslate:
            return FixedPoint{WrapAdd(v, t->ty), WrapAdd(h, t->tx)};
        case kTransformScale:
        case kTransformScaleTranslate:
        case kTransformGeneral:
        case kTransformSwapScale:
            return FixedPoint{Sum3(FixedMultiply(t->b, h), FixedMultiply(t->d, v), t->ty),
                              Sum3(FixedMultiply(t->a, h), FixedMultiply(t->c, v), t->tx)};
        case kTransformQuarterTurn:
            return FixedPoint{WrapSubtract(t->ty, h), WrapAdd(v, t->tx)};
        case kTransformHalfTurn:
            return FixedPoint{WrapSubtract(t->ty, v), WrapSubtract(t->tx, h)};
        case kTransformThreeQuarterTurn:
            return FixedPoint{WrapAdd(h, t->ty), WrapSubtract(t->tx, v)};
        case kTransformFlipHorizontal:
            return FixedPoint{WrapAdd(v, t->ty), WrapSubtract(t->tx, h)};
        case kTransformFlipVertical:
            return FixedPoint{WrapSubtract(t->ty, v), WrapAdd(h, t->tx)};
        case kTransformSwapAxes:
            return FixedPoint{WrapAdd(h, t->ty), WrapAdd(v, t->tx)};
        case kTransformSwapNegated:
            return FixedPoint{WrapSubtract(t->ty, h), WrapSubtract(t->tx, v)};
        default:
            return FixedPoint{0, 0};
    }
}

void TransformPolygon(Handle polygon, const TransformRecord* transform) {
    if (!transform || transform->kind == kTransformIdentity) return;
    std::int32_t count;
    if (!ValidPolygon(polygon, count)) return;
    auto* data = DerefHandleAs<std::uint8_t>(polygon);
    for (std::int32_t i = 0; i < count; ++i) {
        std::uint8_t* at = data + sizeof(FixedPolygonHeader) + i * 8;
        FixedPoint p;
        std::memcpy(&p, at, 8);
        p = TransformPoint(p.v, p.h, transform);
        std::memcpy(at, &p, 8);
    }
    if (count > 0) ComputeFixedPolygonBounds(polygon);
}

Handle MakeRectPolygon(Fixed top, Fixed left, Fixed bottom, Fixed right, const TransformRecord* transform) {
    if (top > bottom) std::swap(top, bottom);
    if (left > right) std::swap(left, right);
    constexpr std::uint16_t kSize = sizeof(FixedPolygonHeader) + 5 * sizeof(FixedPoint);
    static_assert(kSize == 58);
    Handle polygon = AllocateHandle(kSize);
    if (polygon == kNoHandle) return kNoHandle;
    auto* data = DerefHandleAs<std::uint8_t>(polygon);
    FixedPolygonHeader header{kSize, FixedRect{top, left, bottom, right}};
    std::memcpy(data, &header, sizeof header);
    const FixedPoint points[5] = {{top, left}, {top, right}, {bottom, right}, {bottom, left}, {top, left}};
    std::memcpy(data + sizeof header, points, sizeof points);
    if (transform) TransformPolygon(polygon, transform);
    return polygon;
}

FixedRect* GetTransformedRectBounds(FixedRect* out, Fixed top, Fixed left, Fixed bottom, Fixed right,
                                    const TransformRecord* t) {
    if (!out) return nullptr;
    std::int16_t kind = t ? t->kind : std::int16_t{kTransformIdentity};
    if (kind == kTransformIdentity) {
        *out = FixedRect{top, left, bottom, right};
        return out;
    }
    if (kind == kTransformTranslate) {
        *out = FixedRect{WrapAdd(top, t->ty), WrapAdd(left, t->tx), WrapAdd(bottom, t->ty), WrapAdd(right, t->tx)};
        return out;
    }
    FixedPoint corners[4] = {TransformPoint(top, left, t), TransformPoint(bottom, right, t),
                             TransformPoint(top, right, t), TransformPoint(bottom, left, t)};
    int used = kind == kTransformScale ? 2 : 4;
    FixedRect bounds{corners[0].v, corners[0].h, corners[0].v, corners[0].h};
    for (int i = 1; i < used; ++i) {
        if (corners[i].v < bounds.top) bounds.top = corners[i].v;
        if (corners[i].v > bounds.bottom) bounds.bottom = corners[i].v;
        if (corners[i].h < bounds.left) bounds.left = corners[i].h;
        if (corners[i].h > bounds.right) bounds.right = corners[i].h;
    }
    *out = bounds;
    return out;
}

sys::DrawObject MakeTransformedRectRegion(const FixedRect& rect, const TransformRecord* transform, bool withViewScale,
                                          sys::DrawObject region) {
    TransformRecord combined;
    SetIdentityTransform(&combined);
    if (transform) combined = *transform;
    Fixed scale = GetGeometrySettings().viewScale;
    if (withViewScale && scale != kFixedOne) {
        TransformRecord view;
        MakeViewScaleTransform(scale, &view);
        ConcatTransforms(&combined, &view, &combined);
    }
    auto floorOf = [](Fixed value) { return static_cast<std::int32_t>(value >> 16); };
    auto roundOf = [](Fixed value) { return static_cast<std::int32_t>((static_cast<std::int64_t>(value) + 0x8000) >> 16); };
    FixedPoint topLeft = TransformPoint(rect.top, rect.left, &combined);
    FixedPoint topRight = TransformPoint(rect.top, rect.right, &combined);
    FixedPoint bottomRight = TransformPoint(rect.bottom, rect.right, &combined);
    FixedPoint bottomLeft = TransformPoint(rect.bottom, rect.left, &combined);
    const sys::DrawPoint corners[4] = {
        {floorOf(topLeft.h), floorOf(topLeft.v)},
        {roundOf(topRight.h), floorOf(topRight.v)},
        {roundOf(bottomRight.h), roundOf(bottomRight.v)},
        {floorOf(bottomLeft.h), roundOf(bottomLeft.v)},
    };
    sys::DrawObject made = sys::NewPolygonRegion(corners, 4, sys::kFillAlternate);
    if (!made) return region;
    if (!region) return made;
    sys::CombineRegions(region, made, made, sys::kCombineCopy);
    sys::DeleteDrawingObject(made);
    return region;
}
