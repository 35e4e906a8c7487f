// Fixed-point arithmetic, wide integers, rectangles and view mapping.
#include "platform/fixed.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/graphics_port.h"

namespace {

using Wide = __int128;
using UWide = unsigned __int128;

constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();

GeometrySettingsReader gGeometryReader = nullptr;

Fixed Saturate(std::int64_t value) {
    if (value > kFixedMax) return kFixedMax;
    if (value < kFixedMin) return kFixedMin;
    return static_cast<Fixed>(value);
}

Fixed SaturateBySign(bool negative) { return negative ? kFixedMin : kFixedMax; }

Wide ToWide(const Int128& value) {
    UWide u = 0;
    for (int i = 3; i >= 0; --i) u = (u << 32) | value.word[i];
    return static_cast<Wide>(u);
}

Int128 FromWide(Wide value) {
    Int128 out;
    UWide u = static_cast<UWide>(value);
    for (int i = 0; i < 4; ++i) {
        out.word[i] = static_cast<std::uint32_t>(u);
        u >>= 32;
    }
    return out;
}

std::int32_t RoundToInt(std::int64_t fixed) { return static_cast<std::int32_t>((fixed + 0x8000) >> 16); }

// The two tables: entry i of the root table is sqrt((64 + i) / 256) * 65536;
// entry i of the sine table sin(i / 128) * 65536, the last (65536) stored as 0.
struct Tables {
    std::array<std::uint16_t, 192> squareRoot;
    std::array<std::uint16_t, 202> sine;
    Tables() {
        for (int i = 0; i < 192; ++i)
            squareRoot[i] = static_cast<std::uint16_t>(std::lround(std::sqrt((64.0 + i) / 256.0) * 65536.0));
        for (int i = 0; i < 202; ++i) {
            long value = std::lround(std::sin(i / 128.0) * 65536.0);
            sine[i] = value >= 65536 ? 0 : static_cast<std::uint16_t>(value);
        }
    }
};

const Tables& GetTables() {
    static const Tables tables;
    return tables;
}

std::int32_t SineEntry(int i) {
    std::uint16_t stored = GetTables().sine[i];
    return (stored == 0 && i > 0) ? 65536 : stored;
}

Fixed SineOf(std::int64_t angle) {
    bool negative = angle < 0;
    std::int64_t n = negative ? -angle : angle;
    std::int64_t k = n / kFixedQuarterTurn;
    std::int64_t r = n % kFixedQuarterTurn;
    if (k & 1) r = kFixedQuarterTurn - r;
    if (k & 2) negative = !negative;
    if (r == 0) return 0;
    int i = static_cast<int>(r >> 9);
    std::int32_t e = SineEntry(i);
    bool storedFull = GetTables().sine[i] == 0 && i > 0;
    std::int32_t f = static_cast<std::int32_t>(r & 511);
    if (!storedFull && f != 0) {
        std::int32_t next = SineEntry(i + 1);
        e += ((next - e) * f) >> 9;
    }
    return negative ? -e : e;
}

// Quotient of magnitudes, saturated to the 32-bit range by the sign.
std::int32_t SaturatedQuotient(UWide magnitude, UWide divisor, bool negative) {
    UWide quotient = magnitude / divisor;
    if (negative) {
        if (quotient > UWide{0x80000000u}) return kFixedMin;
        return static_cast<std::int32_t>(-static_cast<std::int64_t>(quotient));
    }
    if (quotient > UWide{0x7FFFFFFFu}) return kFixedMax;
    return static_cast<std::int32_t>(quotient);
}

}  // namespace

void SetGeometrySettingsReader(GeometrySettingsReader reader) { gGeometryReader = reader; }

GeometrySettings GetGeometrySettings() {
    if (gGeometryReader) return gGeometryReader();
    return GeometrySettings{kNewestGeometryVersion, kFixedOne, 0, false};
}

Fixed FixedRatio(std::int16_t numerator, std::int16_t denominator) {
    if (denominator == 0) return numerator < 0 ? static_cast<Fixed>(0x80000001u) : kFixedMax;
    return Saturate((static_cast<std::int64_t>(numerator) * 65536) / denominator);
}

Fixed FixedMultiply(Fixed a, Fixed b) {
    if (a == 0 || b == 0) return 0;
    if (a == kFixedOne) return b;
    if (b == kFixedOne) return a;
    std::int64_t product = static_cast<std::int64_t>(a) * b;
    std::int64_t top = product >> 47;
    if (top != 0 && top != -1) return SaturateBySign(product < 0);
    std::int64_t result;
    if (product >= 0)
        result = (product + 0x8000) >> 16;
    else
        result = (product >> 16) + ((product & 0xFFFF) >= 0x8001 ? 1 : 0);
    return Saturate(result);
}

Fixed FixedDivide(Fixed a, Fixed b) {
    if (a == 0) return 0;
    if (b == 0) return SaturateBySign(a < 0);
    std::int64_t n = a, d = b;
    if (d < 0) {
        n = -n;
        d = -d;
    }
    if (d == kFixedOne) return Saturate(n);
    std::int64_t absN = n < 0 ? -n : n;
    if (d < kFixedOne && absN >= kFixedOne && d <= ((absN >> 15) | 1)) return SaturateBySign(n < 0);
    std::int64_t result = n >= 0 ? (n * 65536 + d / 2) / d : (n * 65536 - d / 2) / d;
    return Saturate(result);
}

std::int32_t FixedRoundToInt(Fixed value) { return (value >> 16) + ((value >> 15) & 1); }

std::int32_t MulDivSaturated(std::int32_t a, std::int32_t b, std::int32_t c) {
    return DivideInt64Saturated(static_cast<std::int64_t>(a) * b, c);
}

std::int32_t DivideInt64Saturated(std::int64_t n, std::int32_t d) {
    if (d == 0) return n < 0 ? kFixedMin : kFixedMax;
    Wide wn = n, wd = d;
    if (wd < 0) {
        wn = -wn;
        wd = -wd;
    }
    bool negative = wn < 0;
    UWide magnitude = static_cast<UWide>(negative ? -wn : wn);
    // Saturate whenever the exact truncated quotient does not fit 32 bits.
    return SaturatedQuotient(magnitude, static_cast<UWide>(wd), negative);
}

Fixed RoundWideToFixed(std::int64_t value) {
    std::int64_t high = value >> 32;
    // The result must keep 16 bits of sign in the high word.
    if (high > 0x7FFF || high < -0x8000) return SaturateBySign(value < 0);
    return Saturate((value >> 16) + ((value >> 15) & 1));
}

std::int64_t HalveInt64(std::int64_t value) { return value >> 1; }
std::int32_t Sign64(std::int64_t value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }
bool IsOutsideShortRange(std::int32_t value) { return value < -32768 || value > 32767; }

std::int16_t PositiveModulo16(std::int16_t a, std::int16_t b) {
    if (b == 0) return 0;  // no remainder exists; 0 rather than a trap
    std::int32_t r = a % b;
    if (r < 0) r += b < 0 ? -b : b;
    return static_cast<std::int16_t>(r);
}

Fixed FixedSine(Fixed angle) { return SineOf(angle); }
Fixed FixedCosine(Fixed angle) { return SineOf(static_cast<std::int64_t>(angle) + kFixedQuarterTurn); }

Fixed FixedArcTangent(Fixed dh, Fixed dv) {
    double angle = std::atan2(dv / 65536.0, dh / 65536.0) * 65536.0;
    return static_cast<Fixed>(std::trunc(angle));
}

std::uint32_t FractSquareRoot(Fract value) {
    return static_cast<std::uint32_t>(std::sqrt(static_cast<double>(value) * 1073741824.0));
}

const std::uint16_t* GetSquareRootTable() { return GetTables().squareRoot.data(); }
const std::uint16_t* GetSineTable() { return GetTables().sine.data(); }

std::uint32_t SquareRoot64(std::int64_t value) {
    if (value <= 0) return 0;
    const auto& root = GetTables().squareRoot;
    std::uint64_t v = static_cast<std::uint64_t>(value);
    auto byteAt = [v](int i) { return static_cast<std::uint32_t>((v >> (8 * i)) & 0xFF); };
    int p = 7;
    while (byteAt(p) == 0) --p;
    std::uint32_t m = byteAt(p) * 256 + (p > 0 ? byteAt(p - 1) : 0);
    int k = 4 * p - 4;
    while ((m & 0xC000) == 0) {
        m *= 4;
        k -= 1;
    }
    k -= 8;
    std::uint64_t e = root[(m >> 8) - 64];
    if ((m & 0xFF) != 0) {
        std::uint64_t e1 = (m >> 8) == 255 ? 65536 : root[(m >> 8) - 63];
        std::uint64_t w = (m & 0xFF) * 128;
        if (v >= 65536) w += byteAt(p - 2) / 2;
        e = (e1 - e) * w + e * 32768;  // e1 >= e: the table rises
        k -= 15;
    }
    std::uint64_t x0 = k >= 0 ? (e << k) : (e >> -k);
    if (x0 == 0) x0 = 1;
    if (x0 > 0xFFFFFFFFu) x0 = 0xFFFFFFFFu;
    // Documents of version 10 and later take a third step; the version is
    // read only when the first two leave the root unsettled.
    for (int step = 0; step < 3; ++step) {
        if (step == 2 && GetGeometrySettings().fileVersion < 10) break;
        // The quotient is taken unsigned so that roots of 2^31 and above stay exact.
        std::uint64_t quotient = v / x0;
        if (quotient > 0xFFFFFFFFu) quotient = 0xFFFFFFFFu;
        std::uint64_t x1 = (quotient + x0) / 2;
        if (x1 == x0) break;
        x0 = x1 == 0 ? 1 : x1;
    }
    return static_cast<std::uint32_t>(x0);
}

void Int128FromInt64Shifted(Int128& out, std::int64_t value) { out = FromWide(static_cast<Wide>(value) << 32); }
Int128 Int128FromInt64(std::int64_t value) { return FromWide(value); }

std::int64_t RoundInt128ToInt64(const Int128& value) {
    Wide v = ToWide(value);
    Wide shifted = v >> 32;
    if (shifted > kInt64Max || shifted < kInt64Min) return v < 0 ? kInt64Min : kInt64Max;
    std::int64_t result = static_cast<std::int64_t>(shifted);
    if (value.word[0] & 0x80000000u) {
        if (result == kInt64Max) return kInt64Max;
        ++result;
    }
    return result;
}

void NegateInt128(Int128& out, const Int128& value) {
    out = FromWide(static_cast<Wide>(-static_cast<UWide>(ToWide(value))));
}

void AddInt128(Int128& out, const Int128& a, const Int128& b) {
    out = FromWide(static_cast<Wide>(static_cast<UWide>(ToWide(a)) + static_cast<UWide>(ToWide(b))));
}

void MultiplyInt64To128(Int128& out, std::int64_t a, std::int64_t b) {
    out = FromWide(static_cast<Wide>(a) * static_cast<Wide>(b));
}

std::int64_t DivideInt128By64(const Int128& n, std::int64_t d) {
    Wide wn = ToWide(n);
    if (wn == 0) return 0;
    bool negative = (wn < 0) != (d < 0);
    if (d == 0) return negative ? kInt64Min : kInt64Max;
    if (d == (std::int64_t{1} << 32)) return RoundInt128ToInt64(n);
    UWide magnitude = wn < 0 ? -static_cast<UWide>(wn) : static_cast<UWide>(wn);
    UWide divisor = d < 0 ? -static_cast<UWide>(static_cast<Wide>(d)) : static_cast<UWide>(d);
    UWide quotient = magnitude / divisor;
    // Saturate whenever the exact truncated quotient does not fit 64 bits.
    if (negative) {
        if (quotient > (UWide{1} << 63)) return kInt64Min;
        return static_cast<std::int64_t>(-quotient);
    }
    if (quotient > static_cast<UWide>(kInt64Max)) return kInt64Max;
    return static_cast<std::int64_t>(quotient);
}

std::int64_t MulDivInt64(std::int64_t a, std::int64_t b, std::int64_t c) {
    Int128 product;
    MultiplyInt64To128(product, a, b);
    return DivideInt128By64(product, c);
}

std::int64_t SquareRoot128(const Int128& value) {
    Wide v = ToWide(value);
    if (v <= 0) return 0;
    const std::uint32_t* w = value.word;
    std::uint64_t window;
    int shift;
    if (w[2] == 0 && w[3] == 0 && w[1] < 0x80000000u) {
        window = (std::uint64_t{w[1]} << 32) | w[0];
        shift = 0;
    } else if (w[3] == 0 && w[2] < 0x80000000u) {
        window = (std::uint64_t{w[2]} << 32) | w[1];
        shift = 16;
    } else {
        window = (std::uint64_t{w[3]} << 32) | w[2];
        shift = 32;
    }
    std::uint64_t root = std::uint64_t{SquareRoot64(static_cast<std::int64_t>(window))} << shift;
    std::int64_t s = root == 0 ? 1 : static_cast<std::int64_t>(root);
    for (int step = 0; step < 3; ++step) {
        std::int64_t t = DivideInt128By64(value, s);
        if (t == s) break;
        s = (t >> 1) + (s >> 1) + ((t & s & 1) ? 1 : 0);
        if (s <= 0) s = 1;
    }
    return s;
}

std::int64_t Distance64(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) {
    std::int64_t dx = static_cast<std::int64_t>(static_cast<std::uint64_t>(x2) - static_cast<std::uint64_t>(x1));
    std::int64_t dy = static_cast<std::int64_t>(static_cast<std::uint64_t>(y2) - static_cast<std::uint64_t>(y1));
    Int128 sx, sy, sum;
    MultiplyInt64To128(sx, dx, dx);
    MultiplyInt64To128(sy, dy, dy);
    AddInt128(sum, sx, sy);
    return SquareRoot128(sum);
}

void SetFixedRect(FixedRect& out, Fixed left, Fixed top, Fixed right, Fixed bottom) {
    out.top = top;
    out.left = left;
    out.bottom = bottom;
    out.right = right;
}

namespace {
// An edge moved by an amount, held at the ends of the Fixed range: a
// rectangle at the edge of the coordinate space stays there instead of
// wrapping round to the other side.
Fixed MovedEdge(Fixed edge, std::int64_t by) {
    return static_cast<Fixed>(std::clamp<std::int64_t>(std::int64_t{edge} + by, INT32_MIN, INT32_MAX));
}
}  // namespace

void InsetFixedRect(FixedRect& rect, Fixed dh, Fixed dv) {
    rect.left = MovedEdge(rect.left, dh);
    rect.right = MovedEdge(rect.right, -std::int64_t{dh});
    rect.top = MovedEdge(rect.top, dv);
    rect.bottom = MovedEdge(rect.bottom, -std::int64_t{dv});
}

void OffsetFixedRect(FixedRect& rect, Fixed dh, Fixed dv) {
    rect.left = MovedEdge(rect.left, dh);
    rect.right = MovedEdge(rect.right, dh);
    rect.top = MovedEdge(rect.top, dv);
    rect.bottom = MovedEdge(rect.bottom, dv);
}

bool EqualFixedRects(const FixedRect& a, const FixedRect& b) { return a == b; }

bool IsFixedRectEmpty(const FixedRect& rect) { return rect.left >= rect.right || rect.bottom <= rect.top; }

void UnionFixedRects(const FixedRect& a, const FixedRect& b, FixedRect& out) {
    if (IsFixedRectEmpty(a)) {
        out = b;
        return;
    }
    if (IsFixedRectEmpty(b)) {
        out = a;
        return;
    }
    FixedRect result;
    result.top = a.top < b.top ? a.top : b.top;
    result.left = a.left < b.left ? a.left : b.left;
    result.bottom = a.bottom > b.bottom ? a.bottom : b.bottom;
    result.right = a.right > b.right ? a.right : b.right;
    out = result;
}

bool IntersectFixedRects(const FixedRect& a, const FixedRect& b, FixedRect* out) {
    if (!out) return b.right > a.left && b.left < a.right && b.bottom > a.top && b.top < a.bottom;
    FixedRect result;
    result.top = a.top > b.top ? a.top : b.top;
    result.left = a.left > b.left ? a.left : b.left;
    result.bottom = a.bottom < b.bottom ? a.bottom : b.bottom;
    result.right = a.right < b.right ? a.right : b.right;
    if (IsFixedRectEmpty(result)) {
        *out = FixedRect{0, 0, 0, 0};
        return false;
    }
    *out = result;
    return true;
}

void RoundFixedRectToShort(const FixedRect& rect, ShortRect& out) {
    auto round = [](Fixed value) { return static_cast<std::int16_t>((static_cast<std::int64_t>(value) + 0x8000) >> 16); };
    out.left = round(rect.left);
    out.top = round(rect.top);
    out.right = round(rect.right);
    out.bottom = round(rect.bottom);
}

void ConvertShortRectToFixed(const ShortRect& rect, FixedRect& out) {
    out.top = IntToFixed(rect.top);
    out.left = IntToFixed(rect.left);
    out.bottom = IntToFixed(rect.bottom);
    out.right = IntToFixed(rect.right);
}

void ScaleFixedRect(FixedRect& rect, Fixed factor) {
    if (factor == kFixedOne) return;
    rect.top = FixedMultiply(rect.top, factor);
    rect.left = FixedMultiply(rect.left, factor);
    rect.bottom = FixedMultiply(rect.bottom, factor);
    rect.right = FixedMultiply(rect.right, factor);
}

void ScaleShortRect(ShortRect& rect, Fixed factor) {
    if (factor == kFixedOne) return;
    FixedRect wide;
    ConvertShortRectToFixed(rect, wide);
    ScaleFixedRect(wide, factor);
    RoundFixedRectToShort(wide, rect);
}

Fixed ScaleRectToFit(const ShortRect& frame, ShortRect& rect, bool allowEnlarge) {
    std::int32_t width = rect.right - rect.left;
    std::int32_t height = rect.bottom - rect.top;
    // A rectangle without area cannot be fitted; leave it and report 1.0.
    if (width == 0 || height == 0) return kFixedOne;
    std::int64_t byWidth = static_cast<std::int64_t>(frame.right - frame.left) * 65536 / width;
    std::int64_t byHeight = static_cast<std::int64_t>(frame.bottom - frame.top) * 65536 / height;
    Fixed factor = Saturate(byWidth < byHeight ? byWidth : byHeight);
    if (!allowEnlarge && factor >= kFixedOne) factor = kFixedOne;
    ScaleShortRect(rect, factor);
    return factor;
}

void AddFixedPoint(const FixedPoint& delta, FixedPoint& point) {
    point.v += delta.v;
    point.h += delta.h;
}

void SubtractFixedPoint(const FixedPoint& delta, FixedPoint& point) {
    point.v -= delta.v;
    point.h -= delta.h;
}

Fixed OffsetFixedPoint(FixedPoint& point, Fixed dh, Fixed dv) {
    point.h += dh;
    point.v += dv;
    return dh;
}

void OffsetFixedPointToScreen(FixedPoint& point) {
    ShortPoint origin{0, 0};
    PortPointToScreen(&origin);
    point.h = WrapAdd(point.h, IntToFixed(origin.h));
    point.v = WrapAdd(point.v, IntToFixed(origin.v));
}

namespace {
Fixed MapCoordinate(Fixed value, Fixed fromLow, Fixed fromHigh, Fixed toLow, Fixed toHigh, bool oldArithmetic) {
    Fixed offset = value - fromLow;
    Fixed toSpan = toHigh - toLow;
    Fixed fromSpan = fromHigh - fromLow;
    if (oldArithmetic) return FixedMultiply(offset, FixedDivide(toSpan, fromSpan)) + toLow;
    return MulDivSaturated(offset, toSpan, fromSpan) + toLow;
}
}  // namespace

void MapFixedPointBetweenRects(FixedPoint& point, const FixedRect& from, const FixedRect& to) {
    bool old = GetGeometrySettings().fileVersion < 7;
    point.h = MapCoordinate(point.h, from.left, from.right, to.left, to.right, old);
    point.v = MapCoordinate(point.v, from.top, from.bottom, to.top, to.bottom, old);
}

void MapFixedRectBetweenRects(FixedPoint rect[2], const FixedRect& from, const FixedRect& to) {
    MapFixedPointBetweenRects(rect[0], from, to);
    MapFixedPointBetweenRects(rect[1], from, to);
}

std::int16_t MapFixedToView(Fixed distance) {
    Fixed scale = GetGeometrySettings().viewScale;
    Fixed scaled = scale == kFixedOne ? distance : FixedMultiply(scale, distance);
    return static_cast<std::int16_t>(RoundToInt(scaled) + 1);
}

std::int16_t MapFixedCoordToView(Fixed coord) {
    Fixed scale = GetGeometrySettings().viewScale;
    if (scale == kFixedOne) return static_cast<std::int16_t>(RoundToInt(coord));
    return static_cast<std::int16_t>(RoundToInt(FixedMultiply(scale, coord - kFixedOne)) + 1);
}

void MapFixedRectToView(const FixedRect& rect, ShortRect& out) {
    GeometrySettings settings = GetGeometrySettings();
    Fixed scale = settings.openWindowCount > 1 ? settings.viewScale : kFixedOne;
    auto map = [scale](Fixed coord) -> std::int16_t {
        if (scale == kFixedOne) return static_cast<std::int16_t>(RoundToInt(coord));
        return static_cast<std::int16_t>((static_cast<std::int64_t>(FixedMultiply(scale, coord - kFixedOne)) + 0x18000) >> 16);
    };
    out.left = map(rect.left);
    out.top = map(rect.top);
    out.right = map(rect.right);
    out.bottom = map(rect.bottom);
}

Handle FixedPolygonToShortPolygon(Handle fixedPolygon) {
    std::int32_t handleSize = GetHandleSize(fixedPolygon);
    if (handleSize < 18) return kNoHandle;
    auto* source = DerefHandleAs<std::uint8_t>(fixedPolygon);
    std::uint16_t byteSize;
    std::memcpy(&byteSize, source, 2);
    // The recorded size may not claim more than the handle holds.
    if (byteSize < 18 || byteSize > handleSize) return kNoHandle;
    std::int32_t count = (byteSize - 18) / 8;
    std::uint16_t newByteSize = static_cast<std::uint16_t>((byteSize - 18) / 2 + 10);
    Handle result = AllocateHandleClear(newByteSize);
    if (result == kNoHandle) return kNoHandle;
    source = DerefHandleAs<std::uint8_t>(fixedPolygon);
    auto* target = DerefHandleAs<std::uint8_t>(result);
    std::memcpy(target, &newByteSize, 2);
    auto readFixed = [source](std::int32_t offset) {
        Fixed value;
        std::memcpy(&value, source + offset, 4);
        return value;
    };
    auto writeShort = [target](std::int32_t offset, std::int16_t value) { std::memcpy(target + offset, &value, 2); };
    auto map = [](Fixed coord) { return MapFixedToView(coord - kFixedOne); };
    // Bounds {top, left, bottom, right} read as two {v, h} points, h first.
    writeShort(2, map(readFixed(6)));   // left
    writeShort(4, map(readFixed(2)));   // top
    writeShort(6, map(readFixed(14)));  // right
    writeShort(8, map(readFixed(10)));  // bottom
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t from = 18 + i * 8;
        std::int32_t to = 10 + i * 4;
        writeShort(to, map(readFixed(from + 4)));  // h
        writeShort(to + 2, map(readFixed(from)));  // v
    }
    return result;
}

std::uint8_t* SetBitInArray(std::uint8_t* array, std::int32_t n) {
    array[n >> 3] = static_cast<std::uint8_t>(array[n >> 3] | (0x80 >> (n & 7)));
    return array;
}

std::uint8_t* ClearBitInArray(std::uint8_t* array, std::int32_t n) {
    array[n >> 3] = static_cast<std::uint8_t>(array[n >> 3] & ~(0x80 >> (n & 7)));
    return array;
}

bool TestBitInArray(const std::uint8_t* array, std::int32_t n) { return (array[n >> 3] & (0x80 >> (n & 7))) != 0; }

std::int32_t FindFirstClearBit(const std::uint32_t* array, std::int32_t count) {
    for (std::int32_t n = 0; n < count; ++n)
        if ((array[n >> 5] & (1u << (n & 31))) == 0) return n;
    return -1;
}
