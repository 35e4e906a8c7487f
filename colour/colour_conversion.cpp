#include "colour/colour_conversion.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/memory.h"
#include "platform/resource_manager.h"

namespace {

constexpr FourCharCode kCurveType = MakeFourCharCode("NLFN");
constexpr FourCharCode kSeparationType = MakeFourCharCode("RGBC");
constexpr std::int32_t kLatticeStep = 4369;  // 65535 / 15
constexpr Fixed kWhiteX = 63190;             // D50 white, 0.9642
constexpr Fixed kWhiteZ = 54061;             // 0.8249

CurveTableHeader* gCurves[3] = {};

const CurvePoint* Points(const CurveTableHeader* table) {
    return reinterpret_cast<const CurvePoint*>(table + 1);
}

std::int32_t Clamp(std::int64_t value, std::int32_t low, std::int32_t high) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, low, high));
}

// Both directions of the lookup share the search; `inverse` swaps x and y.
Fixed Lookup(Fixed value, const CurveTableHeader* table, bool inverse) {
    if (table == nullptr || table->pointCount <= 0) return value;
    const CurvePoint* p = Points(table);
    const std::int32_t n = table->pointCount;
    auto in = [&](std::int32_t i) { return inverse ? p[i].y : p[i].x; };
    auto out = [&](std::int32_t i) { return inverse ? p[i].x : p[i].y; };
    if (value <= in(0)) return out(0);
    if (value >= in(n - 1)) return out(n - 1);
    std::int32_t low = 0, high = n - 1;
    while (high - low > 1) {
        const std::int32_t mid = (low + high) / 2;
        if (in(mid) == value) return out(mid);
        if (in(mid) < value)
            low = mid;
        else
            high = mid;
    }
    if (in(low) == value) return out(low);
    const Fixed span = in(high) - in(low);
    if (span == 0) return out(low);
    return out(low) + FixedMultiply(value - in(low), FixedDivide(out(high) - out(low), span));
}

// The loaded curves are looked up through tables made at the first lookup
// of each curve and direction: every point's input, output and answer, the
// slope of the segment to the next point, and for every run of four to
// sixteen inputs the last point at or below the run's first input. An input
// on a point answers what Lookup answers for it; between two points it is
// Lookup's interpolation on the same segment, so the answers are Lookup's to
// the bit. A curve whose inputs go back, or of more points than the runs can
// name, is looked up plainly. Loading or freeing the curves forgets the tables.
constexpr std::int32_t kMostRuns = 16384;

struct SegmentPoint {
    Fixed in, out, exact, slope;
};

struct CurveSegments {
    bool made = false;
    bool usable = false;
    std::int32_t shift = 0;
    Fixed first = 0, last = 0;
    std::vector<SegmentPoint> points;
    std::vector<std::uint8_t> runStart;
};

CurveSegments gSegments[3][2];

// The conversions from XYZ read whole-range tables, one entry for every
// value a component can take, made at the first conversion from the loaded
// curves' lookups (so every entry is the lookup's answer): the encoded RGB
// component of every linear light 0 ... 65535 (the matrix's sum >> 13,
// clamped), the cube roots f(2x / white X), f(2y), f(2z / white Z) and the
// LAB lightness of every Y (1 MB in all; RGB alone 128 KB). Forgotten with
// the curves' tables.
struct XyzTables {
    bool rgbMade = false;
    bool labMade = false;
    std::vector<std::uint16_t> rgb;
    std::vector<Fixed> fx, fy, fz;
    std::vector<std::uint16_t> lightness;
};

XyzTables gXyzTables;

void ForgetLookups() {
    for (auto& pair : gSegments)
        for (CurveSegments& segments : pair) segments = CurveSegments{};
    gXyzTables = XyzTables{};
}

[[gnu::noinline, gnu::cold]] void MakeSegments(CurveSegments& s, const CurveTableHeader* table, bool inverse) {
    s.made = true;
    const CurvePoint* p = Points(table);
    const std::int32_t n = table->pointCount;
    if (n > 256) return;
    s.points.resize(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) {
        SegmentPoint& point = s.points[static_cast<std::size_t>(i)];
        point.in = inverse ? p[i].y : p[i].x;
        point.out = inverse ? p[i].x : p[i].y;
        if (i > 0 && point.in < s.points[static_cast<std::size_t>(i - 1)].in) return;
    }
    s.first = s.points.front().in;
    s.last = s.points.back().in;
    const std::int64_t range = static_cast<std::int64_t>(s.last) - s.first;
    while ((range >> s.shift) >= kMostRuns) ++s.shift;
    for (std::int32_t i = 0; i < n; ++i) {
        SegmentPoint& point = s.points[static_cast<std::size_t>(i)];
        point.exact = Lookup(point.in, table, inverse);
        if (i + 1 < n) {
            const SegmentPoint& next = s.points[static_cast<std::size_t>(i + 1)];
            if (next.in > point.in) point.slope = FixedDivide(next.out - point.out, next.in - point.in);
        }
    }
    const auto runs = static_cast<std::int32_t>(range >> s.shift) + 1;
    s.runStart.resize(static_cast<std::size_t>(runs));
    std::int32_t at = 0;
    for (std::int32_t r = 0; r < runs; ++r) {
        const std::int64_t start = s.first + (static_cast<std::int64_t>(r) << s.shift);
        while (at + 1 < n && s.points[static_cast<std::size_t>(at + 1)].in <= start) ++at;
        s.runStart[static_cast<std::size_t>(r)] = static_cast<std::uint8_t>(at);
    }
    s.usable = true;
}

// FixedMultiply for products that cannot saturate, the same rounding inline.
inline Fixed Multiply(Fixed a, Fixed b) {
    const std::int64_t product = static_cast<std::int64_t>(a) * b;
    const std::int64_t top = product >> 47;
    if (top != 0 && top != -1) return FixedMultiply(a, b);
    if (product >= 0) return static_cast<Fixed>((product + 0x8000) >> 16);
    return static_cast<Fixed>((product >> 16) + ((product & 0xFFFF) >= 0x8001 ? 1 : 0));
}

// The lookup of loaded curve `slot` (0 lightness, 1 cube root, 2 gamma).
[[gnu::always_inline]] inline Fixed Remembered(int slot, bool inverse, Fixed value) {
    CurveSegments& s = gSegments[slot][inverse ? 1 : 0];
    if (!s.usable) {
        const CurveTableHeader* table = gCurves[slot];
        if (table == nullptr || table->pointCount <= 0) return Lookup(value, table, inverse);
        if (!s.made) MakeSegments(s, table, inverse);
        if (!s.usable) return Lookup(value, table, inverse);
    }
    const SegmentPoint* points = s.points.data();
    if (value <= s.first) return points[0].out;
    if (value >= s.last) return points[s.points.size() - 1].out;
    // points[i].in <= value < points[i + 1].in
    const SegmentPoint* at =
        points + s.runStart[static_cast<std::size_t>((static_cast<std::int64_t>(value) - s.first) >> s.shift)];
    while (at[1].in <= value) ++at;
    if (at->in == value) return at->exact;
    return at->out + Multiply(value - at->in, at->slope);
}

Fixed RememberedLookup(Fixed value, const CurveTableHeader* table, bool inverse) {
    int slot = 0;
    while (slot < 3 && gCurves[slot] != table) ++slot;
    if (slot == 3 || table == nullptr) return Lookup(value, table, inverse);
    return Remembered(slot, inverse, value);
}

constexpr int kLightnessSlot = kLightnessCurveId - kLightnessCurveId;
constexpr int kCubeRootSlot = kCubeRootCurveId - kLightnessCurveId;
constexpr int kGammaSlot = kGammaCurveId - kLightnessCurveId;

// FixedDivide of a 17-bit non-negative value by a white point component
// (between 0.5 and 1.0), the same rounding inline.
Fixed DivideByWhite(std::int32_t n, Fixed white) {
    return static_cast<Fixed>((static_cast<std::int64_t>(n) * 65536 + white / 2) / white);
}

// The entries of the tables from XYZ: a component's answer computed through
// the curves' lookups.
[[gnu::noinline, gnu::cold]] void MakeRgbTable() {
    gXyzTables.rgb.resize(65536);
    for (Fixed linear = 0; linear <= 65535; ++linear)
        gXyzTables.rgb[static_cast<std::size_t>(linear)] =
            static_cast<std::uint16_t>(Clamp(Remembered(kGammaSlot, true, linear), 0, 65535));
    gXyzTables.rgbMade = true;
}

[[gnu::noinline, gnu::cold]] void MakeLabTable() {
    gXyzTables.fx.resize(65536);
    gXyzTables.fz.resize(65536);
    gXyzTables.fy.resize(65536);
    gXyzTables.lightness.resize(65536);
    for (std::int32_t v = 0; v <= 65535; ++v) {
        const auto at = static_cast<std::size_t>(v);
        gXyzTables.fx[at] = Remembered(kCubeRootSlot, false, DivideByWhite(2 * v, kWhiteX));
        gXyzTables.fz[at] = Remembered(kCubeRootSlot, false, DivideByWhite(2 * v, kWhiteZ));
        const Fixed l = std::clamp<Fixed>(Remembered(kLightnessSlot, false, 2 * v), 0, kFixedOne);
        gXyzTables.fy[at] = Remembered(kCubeRootSlot, false, 2 * v);
        gXyzTables.lightness[at] = static_cast<std::uint16_t>((static_cast<std::int64_t>(l) * 65535 + 32768) >> 16);
    }
    gXyzTables.labMade = true;
}

const CurveTableHeader* Curve(std::int16_t id) { return GetColorCurve(id); }

bool HaveCurves() { return gCurves[0] != nullptr && gCurves[1] != nullptr && gCurves[2] != nullptr; }

Fixed F(Fixed t) { return CurveLookup(t, Curve(kCubeRootCurveId)); }
Fixed FInverse(Fixed t) { return CurveLookupInverse(t, Curve(kCubeRootCurveId)); }

// The four inks of a lattice point, each 0 to 255.
const std::uint8_t* LatticeEntry(const std::uint8_t* table, int r, int g, int b) {
    return table + 4 * (r * 256 + g * 16 + b);
}

int CellOf(std::uint16_t value) { return std::min(value / kLatticeStep, 14); }

}  // namespace

std::int16_t LoadColorCurves() {
    FreeColorCurves();
    for (std::int16_t i = 0; i < 3; ++i) {
        Handle resource = LoadResourceByType(kCurveType, static_cast<std::int16_t>(kLightnessCurveId + i));
        const std::int32_t size = resource != kNoHandle ? GetHandleSize(resource) : 0;
        const auto* header = DerefHandleAs<CurveTableHeader>(resource);
        const bool whole = header != nullptr && size >= static_cast<std::int32_t>(sizeof(CurveTableHeader)) &&
                           header->pointCount > 0 &&
                           header->pointCount <= (size - static_cast<std::int32_t>(sizeof(CurveTableHeader))) /
                                                     static_cast<std::int32_t>(sizeof(CurvePoint));
        if (!whole) {
            std::int16_t error = GetResourceError();
            if (resource != kNoHandle) ReleaseResourceHandle(resource);
            FreeColorCurves();
            return error != 0 ? error : static_cast<std::int16_t>(-192);  // resource not found
        }
        const std::int32_t bytes = static_cast<std::int32_t>(sizeof(CurveTableHeader)) +
                                   header->pointCount * static_cast<std::int32_t>(sizeof(CurvePoint));
        void* block = AllocatePointer(bytes);
        if (block == nullptr) {
            std::int16_t error = GetMemoryError();
            ReleaseResourceHandle(resource);
            FreeColorCurves();
            return error != 0 ? error : static_cast<std::int16_t>(-108);
        }
        std::memcpy(block, header, static_cast<std::size_t>(bytes));
        ReleaseResourceHandle(resource);
        gCurves[i] = static_cast<CurveTableHeader*>(block);
    }
    ForgetLookups();
    return 0;
}

void FreeColorCurves() {
    ForgetLookups();
    for (auto*& curve : gCurves) {
        if (curve != nullptr) FreePointer(curve);
        curve = nullptr;
    }
}

bool ColorCurvesLoaded() { return HaveCurves(); }

const CurveTableHeader* GetColorCurve(std::int16_t id) {
    if (id < kLightnessCurveId || id > kGammaCurveId) return nullptr;
    return gCurves[id - kLightnessCurveId];
}

Fixed CurveLookup(Fixed value, const CurveTableHeader* table) { return RememberedLookup(value, table, false); }
Fixed CurveLookupInverse(Fixed value, const CurveTableHeader* table) { return RememberedLookup(value, table, true); }
Fixed PlainCurveLookup(Fixed value, const CurveTableHeader* table, bool inverse) { return Lookup(value, table, inverse); }

void CmykToRgb(const std::uint16_t* cmyk, std::uint16_t* rgb) {
    const Fixed c = cmyk[0], m = cmyk[1], y = cmyk[2];
    const Fixed k = cmyk[3] > 32767 ? cmyk[3] + 1 : cmyk[3];  // full black is exactly 1.0
    const Fixed cm = FixedMultiply(c, m), cy = FixedMultiply(c, y), my = FixedMultiply(m, y);
    const Fixed cmy = FixedMultiply(cm, y);
    auto term = [](Fixed product, Fixed coefficient) { return FixedMultiply(product, coefficient); };
    const Fixed a = term(c, 65051) + term(m, 4096) - term(cm, 8539) + term(cy, 161) - term(my, 4096) +
                    term(cmy, 8670);
    const Fixed b = term(c, 24484) + term(m, 64474) - term(cm, 23809) + term(cy, 6239) + term(my, 1114) -
                    term(cmy, 6914);
    const Fixed d = term(c, 14712) + term(m, 33017) + term(y, 65536) - term(cm, 14195) - term(cy, 28941) -
                    term(my, 36949) + term(cmy, 28422);
    const Fixed sums[3] = {a, b, d};
    for (int i = 0; i < 3; ++i)
        rgb[i] = static_cast<std::uint16_t>(
            Clamp(static_cast<std::int64_t>(FixedMultiply(k, sums[i])) - k - sums[i] + 65535, 0, 65535));
}

void RgbToCmykFullBlack(const std::uint16_t* rgb, std::uint16_t* cmyk) {
    const std::uint16_t c = 65535 - rgb[0], m = 65535 - rgb[1], y = 65535 - rgb[2];
    const std::uint16_t k = std::min({c, m, y});
    cmyk[0] = c - k;
    cmyk[1] = m - k;
    cmyk[2] = y - k;
    cmyk[3] = k;
}

void RgbToCmyk(const std::uint16_t* rgb, std::uint16_t* cmyk) {
    std::fill(cmyk, cmyk + 4, 0);
    const std::uint16_t r = rgb[0], g = rgb[1], b = rgb[2];
    if ((r & g & b) > 0xFF00) return;  // paper white
    if ((r | g | b) < 0x80) {
        cmyk[3] = 65535;
        return;
    }
    Handle resource = LoadResourceByType(kSeparationType, kSeparationTableId);
    const auto* table = DerefHandleAs<std::uint8_t>(resource);
    if (table == nullptr || GetHandleSize(resource) < 4096 * 4) {
        RgbToCmykFullBlack(rgb, cmyk);
        return;
    }
    const int cell[3] = {CellOf(r), CellOf(g), CellOf(b)};
    Fixed f[3];
    for (int i = 0; i < 3; ++i)
        f[i] = FixedDivide(IntToFixed(rgb[i] - cell[i] * kLatticeStep), IntToFixed(kLatticeStep));
    // The tetrahedron follows the order of the channel values themselves.
    int order[3];
    if (g <= r && g >= b) {
        order[0] = 0, order[1] = 1, order[2] = 2;
    } else if (g <= r && b <= r) {
        order[0] = 0, order[1] = 2, order[2] = 1;
    } else if (g <= r) {
        order[0] = 2, order[1] = 0, order[2] = 1;
    } else if (g <= b) {
        order[0] = 2, order[1] = 1, order[2] = 0;
    } else if (b < r) {
        order[0] = 1, order[1] = 0, order[2] = 2;
    } else {
        order[0] = 1, order[1] = 2, order[2] = 0;
    }
    int corner[3] = {cell[0], cell[1], cell[2]};
    const std::uint8_t* corners[4];
    corners[0] = LatticeEntry(table, corner[0], corner[1], corner[2]);
    for (int step = 0; step < 3; ++step) {
        ++corner[order[step]];
        corners[step + 1] = LatticeEntry(table, corner[0], corner[1], corner[2]);
    }
    const Fixed f1 = f[order[0]], f2 = f[order[1]], f3 = f[order[2]];
    const std::int64_t weights[4] = {kFixedOne - f1, f1 - f2, f2 - f3, f3};
    for (int ink = 0; ink < 4; ++ink) {
        std::int64_t sum = 0;
        for (int i = 0; i < 4; ++i) sum += corners[i][ink] * weights[i];
        cmyk[ink] = static_cast<std::uint16_t>(Clamp(sum >> 16, 0, 255) * 0x101);
    }
}

void RgbToHsb(const std::uint16_t* rgb, std::uint16_t* hsb) {
    const Fixed r = rgb[0], g = rgb[1], b = rgb[2];
    const Fixed max = std::max({r, g, b}), min = std::min({r, g, b});
    const Fixed s = max != 0 ? FixedDivide(max - min, max) : 0;
    Fixed hue = 0;
    if (s != 0) {
        const Fixed d = max - min;
        const Fixed rc = FixedDivide(max - r, d), gc = FixedDivide(max - g, d), bc = FixedDivide(max - b, d);
        Fixed h;
        if (r == max)
            h = bc - gc;
        else if (g == max)
            h = IntToFixed(2) + rc - bc;
        else
            h = IntToFixed(4) + gc - rc;
        hue = h / 6;
        if (hue < 0) hue += kFixedOne;
        hue = std::min<Fixed>(hue, 65535);
    }
    hsb[0] = static_cast<std::uint16_t>(std::max<Fixed>(hue, 0));
    hsb[1] = static_cast<std::uint16_t>(Clamp(s, 0, 65535));
    hsb[2] = static_cast<std::uint16_t>(Clamp(max, 0, 65535));
}

void HsbToRgb(const std::uint16_t* hsb, std::uint16_t* rgb) {
    const Fixed s = hsb[1], v = hsb[2];
    if (s == 0) {
        rgb[0] = rgb[1] = rgb[2] = hsb[2];
        return;
    }
    Fixed h = 6 * static_cast<Fixed>(hsb[0]);
    if (h >= IntToFixed(6)) h = 0;
    const int sector = h >> 16;
    const Fixed f = h - IntToFixed(sector);
    const Fixed p = FixedMultiply(v, kFixedOne - s);
    const Fixed u = FixedMultiply(v, kFixedOne - FixedMultiply(s, f));
    const Fixed t = FixedMultiply(v, kFixedOne - FixedMultiply(s, kFixedOne - f));
    Fixed out[3];
    switch (sector) {
        case 0: out[0] = v, out[1] = t, out[2] = p; break;
        case 1: out[0] = u, out[1] = v, out[2] = p; break;
        case 2: out[0] = p, out[1] = v, out[2] = t; break;
        case 3: out[0] = p, out[1] = u, out[2] = v; break;
        case 4: out[0] = t, out[1] = p, out[2] = v; break;
        default: out[0] = v, out[1] = p, out[2] = u; break;
    }
    for (int i = 0; i < 3; ++i) rgb[i] = static_cast<std::uint16_t>(Clamp(out[i], 0, 65535));
}

void RgbToXyz(const std::uint16_t* rgb, std::uint16_t* xyz) {
    if (!HaveCurves()) return;
    const CurveTableHeader* gamma = Curve(kGammaCurveId);
    const std::int64_t r = CurveLookup(rgb[0], gamma), g = CurveLookup(rgb[1], gamma), b = CurveLookup(rgb[2], gamma);
    const std::int64_t sums[3] = {5921 * r + 6013 * g + 3863 * b, 2908 * r + 11973 * g + 1503 * b,
                                  175 * r + 1581 * g + 11759 * b};
    for (int i = 0; i < 3; ++i) xyz[i] = static_cast<std::uint16_t>(Clamp(sums[i] >> 14, 0, 0x1FFFF) >> 1);
}

namespace {

[[gnu::always_inline]] inline void RgbFromTables(const std::uint16_t* xyz, std::uint16_t* rgb) {
    const std::uint16_t* table = gXyzTables.rgb.data();
    const std::int64_t x = xyz[0], y = xyz[1], z = xyz[2];
    const std::int64_t r = 59430 * x - 27735 * y - 15982 * z;
    const std::int64_t g = -14569 * x + 29604 * y + 1004 * z;
    const std::int64_t b = 1073 * x - 3567 * y + 22932 * z;
    const std::uint16_t out[3] = {table[Clamp(r >> 13, 0, 65535)], table[Clamp(g >> 13, 0, 65535)],
                                  table[Clamp(b >> 13, 0, 65535)]};
    rgb[0] = out[0], rgb[1] = out[1], rgb[2] = out[2];
}

[[gnu::always_inline]] inline void LabFromTables(const std::uint16_t* xyz, std::uint16_t* lab) {
    const Fixed fx = gXyzTables.fx[xyz[0]];
    const Fixed fy = gXyzTables.fy[xyz[1]];
    const Fixed fz = gXyzTables.fz[xyz[2]];
    // Multiply(IntToFixed(n), d) is n * d exactly, or saturated by the sign
    // of d when that does not fit; either way the clamp gives the same.
    const std::int64_t limit = IntToFixed(120);
    const auto a = static_cast<Fixed>(std::clamp<std::int64_t>(500 * (std::int64_t{fx} - fy), -limit, limit));
    const auto b = static_cast<Fixed>(std::clamp<std::int64_t>(200 * (std::int64_t{fy} - fz), -limit, limit));
    lab[0] = gXyzTables.lightness[xyz[1]];
    lab[1] = static_cast<std::uint16_t>((a >> 8) + 32768);
    lab[2] = static_cast<std::uint16_t>((b >> 8) + 32768);
}

// A made table implies loaded curves: freeing or loading them forgets the tables.
bool RgbTableReady() {
    if (gXyzTables.rgbMade) return true;
    if (!HaveCurves()) return false;
    MakeRgbTable();
    return true;
}

bool LabTablesReady() {
    if (gXyzTables.labMade) return true;
    if (!HaveCurves()) return false;
    MakeLabTable();
    return true;
}

}  // namespace

void XyzToRgb(const std::uint16_t* xyz, std::uint16_t* rgb) {
    if (RgbTableReady()) RgbFromTables(xyz, rgb);
}

void XyzToLab(const std::uint16_t* xyz, std::uint16_t* lab) {
    if (LabTablesReady()) LabFromTables(xyz, lab);
}

void XyzToRgbAndLab(const std::uint16_t* xyz, std::uint16_t* rgb, std::uint16_t* lab) {
    const std::uint16_t in[3] = {xyz[0], xyz[1], xyz[2]};
    if (rgb && RgbTableReady()) RgbFromTables(in, rgb);
    if (lab && LabTablesReady()) LabFromTables(in, lab);
}

void LabToXyz(const std::uint16_t* lab, std::uint16_t* xyz) {
    if (!HaveCurves()) return;
    const Fixed t = static_cast<Fixed>((static_cast<std::int64_t>(lab[0]) << 16) / 65535);
    const Fixed y = CurveLookupInverse(t, Curve(kLightnessCurveId));
    const Fixed fy = F(y);
    const Fixed x = FixedMultiply(kWhiteX, FInverse(fy + (lab[1] - 32768) * 256 / 500));
    const Fixed z = FixedMultiply(kWhiteZ, FInverse(fy - (lab[2] - 32768) * 256 / 200));
    const Fixed out[3] = {x, y, z};
    for (int i = 0; i < 3; ++i) xyz[i] = static_cast<std::uint16_t>(Clamp(out[i], 0, 0x1FFFF) >> 1);
}

void RgbToLab(const std::uint16_t* rgb, std::uint16_t* lab) {
    if (!HaveCurves()) return;
    std::uint16_t xyz[3];
    RgbToXyz(rgb, xyz);
    XyzToLab(xyz, lab);
}

void LabToRgb(const std::uint16_t* lab, std::uint16_t* rgb) {
    if (!HaveCurves()) return;
    std::uint16_t xyz[3];
    LabToXyz(lab, xyz);
    XyzToRgb(xyz, rgb);
}

void TaggedColorToXyz(const TaggedColor& in, std::uint16_t* xyz) {
    if (in.kind == kTaggedLab)
        LabToXyz(in.components, xyz);
    else
        std::copy(in.components, in.components + 3, xyz);
}

void TaggedColorToLab(const TaggedColor& in, std::uint16_t* lab) {
    if (in.kind == kTaggedXyz)
        XyzToLab(in.components, lab);
    else
        std::copy(in.components, in.components + 3, lab);
}

std::int16_t ShadeRgb(std::uint16_t* rgb, std::int32_t shade) {
    if (rgb == nullptr) return 0;
    if (shade >= 65535) return 1;
    const Fixed s = shade > 32767 ? shade - 1 : shade;
    const Fixed w = 65535 - s;
    for (int i = 0; i < 3; ++i)
        if (rgb[i] < 65535) rgb[i] = static_cast<std::uint16_t>(FixedMultiply(s, rgb[i]) + w);
    return 1;
}

std::uint16_t GrayFromRgb(const std::uint16_t* rgb, Fixed scale) {
    const std::int64_t light = (19661LL * rgb[0] + 38666LL * rgb[1] + 7209LL * rgb[2]) >> 16;
    const Fixed gray = static_cast<Fixed>(65535 - light);
    return static_cast<std::uint16_t>(Clamp(FixedMultiply(gray, scale), 0, 65535));
}
