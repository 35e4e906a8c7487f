// Text on device contexts through the font service: metrics in the
// context's units, widths, kerning, glyph outlines and one-bit text output.
#include "system/draw/text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <bitset>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <unordered_map>

#include "system/draw/draw_internal.h"
#include "system/font/font.h"

namespace sys::draw {
namespace {

struct RealFont {
    std::shared_ptr<FontFace> face;
    LogicalFont lf;
    double ppem = 16;        // device pixels
    double widthScale = 1;   // horizontal scaling
    double xScale = 1, yScale = 1;  // device units per logical unit
    TextMetrics tm;          // device units
};

double XScale(const Context& c) {
    if (c.state.mapMode == kMapText) return WorldScaleX(c);
    return WorldScaleX(c) * std::fabs(double(c.state.viewportExt.cx) / c.state.windowExt.cx);
}
double YScale(const Context& c) {
    if (c.state.mapMode == kMapText) return WorldScaleY(c);
    return WorldScaleY(c) * std::fabs(double(c.state.viewportExt.cy) / c.state.windowExt.cy);
}

// The cell height of a font asked for at height 0. The small interface face
// is a small face at its default size, so that it fits the fields made for it
// (one dialog line high); every other face takes a 16-pixel cell.
double DefaultCellHeight(const std::string& family) {
    std::string folded(family);
    for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return folded == "small fonts" ? 11 : 16;
}

bool RealiseAnew(const LogicalFont& record, double xScale, double yScale, RealFont& rf) {
    rf.lf = record;
    std::string family(rf.lf.faceName, strnlen(rf.lf.faceName, kFaceNameSize));
    if (family.empty()) family = (rf.lf.pitchAndFamily & 3) == 1 ? "Courier" : "Arial";
    if (rf.lf.charSet == kCharSetSymbol && ResolveFontFamily(family).empty()) family = "Symbol";
    const bool bold = rf.lf.weight >= 600, italic = rf.lf.italic != 0;
    rf.face = OpenFontFace(family, bold, italic);
    if (!rf.face) rf.face = OpenFontFace("Arial", bold, italic);
    if (!rf.face) return false;
    rf.xScale = xScale;
    rf.yScale = yScale;
    const auto& m = rf.face->Metrics();
    const double upem = m.unitsPerEm ? m.unitsPerEm : 1000;
    const double cell = double(m.ascent + m.descent);
    if (rf.lf.height < 0) rf.ppem = -rf.lf.height * rf.yScale;
    else if (rf.lf.height > 0) rf.ppem = rf.lf.height * rf.yScale * upem / (cell > 0 ? cell : upem);
    else rf.ppem = DefaultCellHeight(family) * upem / (cell > 0 ? cell : upem);
    rf.ppem = std::clamp(rf.ppem, 1.0, 4096.0);
    const double s = rf.ppem / upem;
    auto& tm = rf.tm;
    tm.ascent = int32_t(std::lround(m.ascent * s));
    tm.descent = int32_t(std::lround(m.descent * s));
    tm.height = tm.ascent + tm.descent;
    tm.internalLeading = std::max(0, tm.height - int32_t(std::lround(rf.ppem)));
    tm.externalLeading = int32_t(std::lround(m.lineGap * s));
    const double naturalAverage = m.averageWidth * s;
    if (rf.lf.width != 0 && naturalAverage > 0)
        rf.widthScale = std::clamp(std::fabs(rf.lf.width) * rf.xScale / naturalAverage, 0.01, 64.0);
    tm.aveCharWidth = int32_t(std::lround(naturalAverage * rf.widthScale));
    tm.maxCharWidth = int32_t(std::lround(m.maxAdvance * s * rf.widthScale));
    if (m.fixedPitch) tm.maxCharWidth = tm.aveCharWidth;
    tm.weight = bold ? std::max<int32_t>(m.weight, 600) : m.weight;
    tm.italic = italic;
    tm.underlined = rf.lf.underline;
    tm.struckOut = rf.lf.strikeOut;
    tm.pitchAndFamily = uint8_t((m.fixedPitch ? 0 : 1) | 2 |
                                (rf.face->Info().technology == kFontTechnologyTrueType ? 4 : 0) |
                                (rf.lf.pitchAndFamily & 0xF0));
    tm.charSet = m.symbol ? kCharSetSymbol : kCharSetAnsi;
    tm.digitizedAspectX = tm.digitizedAspectY = 96;
    return true;
}

// The font of the context realised: the last few realisations are kept,
// as the same font at the same scale realises the same way every time.
bool Realise(Context& c, RealFont& rf) {
    Font* f = FindFont(c.state.font);
    if (!f) return false;
    const double xScale = XScale(c), yScale = YScale(c);
    struct Kept {
        bool used = false;
        RealFont font;
    };
    static std::array<Kept, 8> kept;
    static size_t next = 0;
    for (const Kept& k : kept)
        if (k.used && k.font.xScale == xScale && k.font.yScale == yScale &&
            std::memcmp(&k.font.lf, &f->record, sizeof f->record) == 0) {
            rf = k.font;
            return true;
        }
    if (!RealiseAnew(f->record, xScale, yScale, rf)) return false;
    kept[next] = {true, rf};
    next = (next + 1) % kept.size();
    return true;
}

// Renderings of glyphs, kept for the run: a face renders a glyph the same
// way at every call with the same size, scaling and transform. The entries
// hold their faces, so a face's address names no other face while its
// glyphs are kept.
struct GlyphKey {
    const FontFace* face;
    uint8_t ch;
    bool transformed;
    double ppem, widthScale;
    int32_t matrix[4];
    bool operator==(const GlyphKey& o) const {
        return face == o.face && ch == o.ch && transformed == o.transformed && ppem == o.ppem &&
               widthScale == o.widthScale && std::equal(matrix, matrix + 4, o.matrix);
    }
};
struct GlyphKeyHash {
    size_t operator()(const GlyphKey& k) const {
        size_t h = std::hash<const void*>()(k.face);
        auto mix = [&h](size_t v) { h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2); };
        mix(k.ch);
        mix(std::hash<double>()(k.ppem));
        mix(std::hash<double>()(k.widthScale));
        for (int32_t v : k.matrix) mix(size_t(uint32_t(v)));
        return h;
    }
};
struct CachedRendering {
    std::shared_ptr<FontFace> face;
    bool rendered = false;
    FontFace::GlyphBitmap glyph;
};

// The glyph's rendering, or null when the face cannot render it.
const FontFace::GlyphBitmap* CachedGlyph(const RealFont& rf, uint8_t ch, const int32_t* matrix) {
    static std::unordered_map<GlyphKey, CachedRendering, GlyphKeyHash> cache;
    constexpr size_t kMostGlyphs = 8192;
    GlyphKey key{rf.face.get(), ch, matrix != nullptr, rf.ppem, rf.widthScale, {0, 0, 0, 0}};
    if (matrix) std::copy(matrix, matrix + 4, key.matrix);
    auto it = cache.find(key);
    if (it == cache.end()) {
        if (cache.size() >= kMostGlyphs) cache.clear();
        CachedRendering entry;
        entry.face = rf.face;
        entry.rendered = rf.face->Render(ch, rf.ppem, rf.widthScale, matrix, entry.glyph);
        it = cache.emplace(key, std::move(entry)).first;
    }
    return it->second.rendered ? &it->second.glyph : nullptr;
}

// A character's advance in font units (the average width for a character
// the face lacks), kept per face for the run like the renderings.
int32_t AdvanceOf(const std::shared_ptr<FontFace>& face, uint8_t ch) {
    struct Advances {
        std::shared_ptr<FontFace> face;
        std::array<int32_t, 256> units;
        std::bitset<256> known;
    };
    static std::unordered_map<const FontFace*, Advances> cache;
    Advances& a = cache[face.get()];
    if (!a.face) a.face = face;
    if (!a.known[ch]) {
        int32_t units = face->AdvanceUnits(ch);
        if (!units && !face->HasChar(ch)) units = face->Metrics().averageWidth;
        a.units[ch] = units;
        a.known[ch] = true;
    }
    return a.units[ch];
}

int32_t DeviceAdvance(RealFont& rf, uint8_t ch) {
    const double upem = rf.face->Metrics().unitsPerEm ? rf.face->Metrics().unitsPerEm : 1000;
    const int32_t units = AdvanceOf(rf.face, ch);
    return int32_t(std::lround(units * rf.ppem / upem * rf.widthScale));
}

// The pen step of a character drawn without given widths, in device units.
// The glyph drawn is the hinted rendering, whose whole-pixel advance may be
// wider than the outline's: stepping by the outline's would let a wide
// letter cover the space after it. The extent answered is the sum of these
// steps, so that text laid out by its extent is drawn at that width. A
// character the face lacks keeps the width the width queries give it.
int32_t PenAdvance(RealFont& rf, uint8_t ch) {
    if (rf.face->HasChar(ch))
        if (const FontFace::GlyphBitmap* g = CachedGlyph(rf, ch, nullptr))
            return int32_t(std::lround(g->advanceX / 65536.0));
    return DeviceAdvance(rf, ch);
}

int32_t ToLogicalX(const RealFont& rf, double v) { return int32_t(std::lround(v / rf.xScale)); }
int32_t ToLogicalY(const RealFont& rf, double v) { return int32_t(std::lround(v / rf.yScale)); }

TextMetrics LogicalMetrics(const RealFont& rf) {
    TextMetrics t = rf.tm;
    if (rf.xScale == 1 && rf.yScale == 1) return t;
    t.ascent = ToLogicalY(rf, t.ascent);
    t.descent = ToLogicalY(rf, t.descent);
    t.height = t.ascent + t.descent;
    t.internalLeading = ToLogicalY(rf, t.internalLeading);
    t.externalLeading = ToLogicalY(rf, t.externalLeading);
    t.aveCharWidth = ToLogicalX(rf, t.aveCharWidth);
    t.maxCharWidth = ToLogicalX(rf, t.maxCharWidth);
    return t;
}

// The glyph transform of the font: escapement rotation, as a 16.16 matrix.
bool EscapementMatrix(const RealFont& rf, int32_t m[4], double* cosA, double* sinA) {
    const double a = rf.lf.escapement / 10.0 * M_PI / 180.0;
    *cosA = std::cos(a);
    *sinA = std::sin(a);
    if (rf.lf.escapement == 0) return false;
    m[0] = int32_t(std::lround(*cosA * 65536));
    m[1] = int32_t(std::lround(*sinA * 65536));
    m[2] = int32_t(std::lround(-*sinA * 65536));
    m[3] = int32_t(std::lround(*cosA * 65536));
    return true;
}

bool DrawText(DeviceContext dc, int32_t x, int32_t y, uint32_t options, const DrawRect* rect, const char* text,
              int count, const int32_t* widths) {
    Context* c = FindContext(dc);
    if (!c || count < 0 || (count && !text)) return false;
    if (c->recorder) {
        std::vector<uint16_t> p{uint16_t(y), uint16_t(x), uint16_t(count), uint16_t(options)};
        if (rect && (options & (kTextOpaque | kTextClipped)))
            for (int32_t v : {rect->left, rect->top, rect->right, rect->bottom}) p.push_back(uint16_t(v));
        for (int i = 0; i < count; i += 2)
            p.push_back(uint16_t(uint8_t(text[i]) | (i + 1 < count ? uint8_t(text[i + 1]) << 8 : 0)));
        if (widths)
            for (int i = 0; i < count; ++i) p.push_back(uint16_t(widths[i]));
        return MetaRecordWords(dc, 0x0A32, p);
    }
    RealFont rf;
    if (!Realise(*c, rf)) return false;
    const uint32_t align = c->state.textAlign;
    DrawPoint start = (align & kAlignUpdateCp) ? c->state.position : DrawPoint{x, y};
    // Advances in device units.
    thread_local std::vector<double> adv;  // these kept from call to call
    adv.assign(static_cast<size_t>(count), 0.0);
    double total = 0;
    const double extra = c->state.charExtra * rf.xScale;
    for (int i = 0; i < count; ++i) {
        adv[size_t(i)] = widths ? widths[i] * rf.xScale : PenAdvance(rf, uint8_t(text[i])) + extra;
        total += adv[size_t(i)];
    }
    if (align & kAlignUpdateCp) {
        const int32_t dx = ToLogicalX(rf, total);
        c->state.position.x += (align & 6) == kAlignRight ? -dx : ((align & 6) == kAlignCenter ? 0 : dx);
    }
    Bitmap* t = Target(*c);
    if (!t) return true;
    const DrawPoint o = TargetOffset(*c);
    DrawPoint ref = ToDevice(*c, start);
    ref = {ref.x + o.x, ref.y + o.y};
    int32_t m[4];
    double cosA, sinA;
    const bool rotated = EscapementMatrix(rf, m, &cosA, &sinA);
    // Reference point to the baseline start.
    double bx = ref.x, by = ref.y;
    double shift = 0;
    if ((align & 6) == kAlignRight) shift = -total;
    else if ((align & 6) == kAlignCenter) shift = -total / 2;
    double lift = 0;  // from the reference to the baseline, downwards
    if ((align & kAlignBaseline) == kAlignBaseline) lift = 0;
    else if (align & kAlignBottom) lift = -rf.tm.descent;
    else lift = rf.tm.ascent;
    bx += shift * cosA + lift * sinA;
    by += -shift * sinA + lift * cosA;
    const bool clipped = (options & kTextClipped) && rect;
    RegionData clipRect;
    if (rect) {
        const DrawPoint a = ToDevice(*c, {rect->left, rect->top}), z = ToDevice(*c, {rect->right, rect->bottom});
        clipRect = RegionData::FromRect({std::min(a.x, z.x) + o.x, std::min(a.y, z.y) + o.y, std::max(a.x, z.x) + o.x,
                                         std::max(a.y, z.y) + o.y});
    }
    // A band along the run, from `along0` to `along1` on the baseline and
    // from `down0` to `down1` across it (down positive), turned with the run.
    auto band = [&](double along0, double along1, double down0, double down1) {
        if (!rotated) {
            const int32_t base = int32_t(std::lround(by));
            return RegionData::FromRect({int32_t(std::lround(bx + along0)), base + int32_t(std::lround(down0)),
                                         int32_t(std::lround(bx + along1)), base + int32_t(std::lround(down1))});
        }
        auto corner = [&](double u, double v) {
            return DrawPoint{int32_t(std::lround(bx + u * cosA + v * sinA)),
                             int32_t(std::lround(by - u * sinA + v * cosA))};
        };
        const DrawPoint quad[4] = {corner(along0, down0), corner(along1, down0), corner(along1, down1),
                                   corner(along0, down1)};
        const int four = 4;
        return ScanPolygons(quad, &four, 1, kFillWinding);
    };
    const uint32_t backValue = ColorValueFor(*c, *t, c->state.backColor);
    if ((options & kTextOpaque) && rect) PaintSpansWithRop2(*c, clipRect, backValue, kRop2CopyPen);
    if (c->state.backMode == kBackgroundOpaque && count > 0) {
        RegionData cell = band(0, total, -rf.tm.ascent, rf.tm.descent);
        if (clipped) cell = RegionData::Combine(cell, clipRect, kCombineAnd);
        PaintSpansWithRop2(*c, cell, backValue, kRop2CopyPen);
    }
    // Glyph ink as one pixel set, painted in the text colour: the runs of
    // set bits of every glyph row, sorted by row and left edge (the builder
    // merges those that overlap or touch).
    struct Run {
        int32_t y, x0, x1;
    };
    thread_local std::vector<Run> ink;
    ink.clear();
    double pen = 0;
    for (int i = 0; i < count; ++i) {
        const uint8_t ch = uint8_t(text[i]);
        const double ox = bx + pen * cosA, oy = by - pen * sinA;
        pen += adv[size_t(i)];
        const FontFace::GlyphBitmap* g = CachedGlyph(rf, ch, rotated ? m : nullptr);
        if (!g) continue;
        const int32_t gx = int32_t(std::lround(ox)) + g->left, gy = int32_t(std::lround(oy)) - g->top;
        for (int32_t r = 0; r < g->height; ++r) {
            const uint8_t* row = g->bits.data() + size_t(r) * size_t(g->pitch);
            for (int32_t col = 0; col < g->width;) {
                if (!(row[col >> 3] & (0x80 >> (col & 7)))) {
                    ++col;
                    continue;
                }
                const int32_t start = col;
                while (col < g->width && (row[col >> 3] & (0x80 >> (col & 7)))) ++col;
                ink.push_back({gy + r, gx + start, gx + col});
            }
        }
    }
    std::sort(ink.begin(), ink.end(), [](const Run& a, const Run& b) { return a.y != b.y ? a.y < b.y : a.x0 < b.x0; });
    thread_local RegionBuilder builder;
    thread_local RegionData inkRegion;
    for (const auto& run : ink) builder.AddSpan(run.y, run.x0, run.x1);
    builder.FinishInto(inkRegion);
    // Underline and strike-out across the run.
    if ((rf.lf.underline || rf.lf.strikeOut) && count > 0) {
        const auto& fm = rf.face->Metrics();
        const double s = rf.ppem / (fm.unitsPerEm ? fm.unitsPerEm : 1000);
        if (rf.lf.underline) {
            const int32_t th = std::max<int32_t>(1, int32_t(std::lround(fm.underlineThickness * s)));
            const int32_t top = -int32_t(std::lround(fm.underlinePosition * s)) - th / 2;
            inkRegion = RegionData::Combine(inkRegion, band(0, total, top, top + th), kCombineOr);
        }
        if (rf.lf.strikeOut) {
            const int32_t th = std::max<int32_t>(1, int32_t(std::lround(fm.strikeoutSize * s)));
            const int32_t top = -int32_t(std::lround(fm.strikeoutPosition * s));
            inkRegion = RegionData::Combine(inkRegion, band(0, total, top, top + th), kCombineOr);
        }
    }
    if (clipped) inkRegion = RegionData::Combine(inkRegion, clipRect, kCombineAnd);
    PaintSpansWithRop2(*c, inkRegion, ColorValueFor(*c, *t, c->state.textColor), kRop2CopyPen);
    return true;
}

void PutPoint(std::vector<uint8_t>& out, int32_t x, int32_t y) {
    PointFx p{FixedToFixed16(x), FixedToFixed16(y)};
    const auto* b = reinterpret_cast<const uint8_t*>(&p);
    out.insert(out.end(), b, b + sizeof p);
}

// Native records of one contour: lines, quadratic splines (control points
// with implied on-curve midpoints) and cubic splines (pairs of controls).
void EncodeContour(const std::vector<FontFace::OutlinePoint>& pts, std::vector<uint8_t>& out) {
    const size_t n = pts.size();
    if (n < 2) return;
    // Start on an on-curve point; a contour of controls only starts at a midpoint.
    size_t first = n;
    for (size_t i = 0; i < n; ++i)
        if (pts[i].on) {
            first = i;
            break;
        }
    std::vector<FontFace::OutlinePoint> ring;
    ring.reserve(n + 2);
    if (first == n) {
        FontFace::OutlinePoint mid{(pts[0].x + pts[n - 1].x) / 2, (pts[0].y + pts[n - 1].y) / 2, true, false};
        ring.push_back(mid);
        ring.insert(ring.end(), pts.begin(), pts.end());
    } else {
        for (size_t k = 0; k < n; ++k) ring.push_back(pts[(first + k) % n]);
    }
    ring.push_back(ring.front());  // back to the start
    const size_t headerAt = out.size();
    GlyphPolygonHeader h;
    h.start = PointFx{FixedToFixed16(ring[0].x), FixedToFixed16(ring[0].y)};
    out.resize(out.size() + sizeof h);
    size_t i = 1;
    while (i < ring.size()) {
        const size_t recordAt = out.size();
        GlyphCurveHeader ch;
        out.resize(out.size() + sizeof ch);
        if (ring[i].on) {
            ch.type = kGlyphPrimLine;
            // Consecutive lines, leaving the closing line implicit.
            while (i < ring.size() && ring[i].on) {
                if (i == ring.size() - 1) break;
                PutPoint(out, ring[i].x, ring[i].y);
                ++ch.count;
                ++i;
            }
            if (ch.count == 0) {
                out.resize(recordAt);
                break;
            }
        } else if (ring[i].cubic) {
            ch.type = kGlyphPrimCSpline;
            while (i + 2 < ring.size() + 0 && !ring[i].on && ring[i].cubic) {
                PutPoint(out, ring[i].x, ring[i].y);
                PutPoint(out, ring[i + 1].x, ring[i + 1].y);
                PutPoint(out, ring[i + 2].x, ring[i + 2].y);
                ch.count = uint16_t(ch.count + 3);
                i += 3;
            }
            if (ch.count == 0) {
                out.resize(recordAt);
                break;
            }
        } else {
            ch.type = kGlyphPrimQSpline;
            while (i < ring.size() && !ring[i].on) {
                PutPoint(out, ring[i].x, ring[i].y);
                ++ch.count;
                ++i;
            }
            if (i < ring.size()) {
                PutPoint(out, ring[i].x, ring[i].y);  // the on-curve end of the spline
                ++ch.count;
                ++i;
            }
        }
        std::memcpy(out.data() + recordAt, &ch, sizeof ch);
    }
    h.cb = uint32_t(out.size() - headerAt);
    std::memcpy(out.data() + headerAt, &h, sizeof h);
}

// Bezier form: every curve as cubic segments (lines as degenerate cubics
// are not used; lines stay line records).
void EncodeContourBezier(const std::vector<FontFace::OutlinePoint>& pts, std::vector<uint8_t>& out) {
    std::vector<uint8_t> native;
    EncodeContour(pts, native);
    if (native.size() < sizeof(GlyphPolygonHeader)) return;
    GlyphPolygonHeader h;
    std::memcpy(&h, native.data(), sizeof h);
    const size_t headerAt = out.size();
    out.resize(out.size() + sizeof h);
    int32_t px = Fixed16ToFixed(h.start.x), py = Fixed16ToFixed(h.start.y);
    size_t at = sizeof h;
    while (at + sizeof(GlyphCurveHeader) <= native.size()) {
        GlyphCurveHeader ch;
        std::memcpy(&ch, native.data() + at, sizeof ch);
        at += sizeof ch;
        std::vector<PointFx> p(ch.count);
        std::memcpy(p.data(), native.data() + at, size_t(ch.count) * sizeof(PointFx));
        at += size_t(ch.count) * sizeof(PointFx);
        if (ch.type != kGlyphPrimQSpline) {
            const auto* b = native.data() + at - sizeof ch - size_t(ch.count) * sizeof(PointFx);
            out.insert(out.end(), b, b + sizeof ch + size_t(ch.count) * sizeof(PointFx));
            if (ch.count) {
                px = Fixed16ToFixed(p.back().x);
                py = Fixed16ToFixed(p.back().y);
            }
            continue;
        }
        GlyphCurveHeader cub{kGlyphPrimCSpline, 0};
        const size_t recordAt = out.size();
        out.resize(out.size() + sizeof cub);
        for (size_t k = 0; k + 1 < p.size(); ++k) {
            const int32_t cx = Fixed16ToFixed(p[k].x), cy = Fixed16ToFixed(p[k].y);
            int32_t ex = Fixed16ToFixed(p[k + 1].x), ey = Fixed16ToFixed(p[k + 1].y);
            if (k + 2 < p.size()) {
                ex = (cx + ex) / 2;
                ey = (cy + ey) / 2;
            }
            PutPoint(out, px + (cx - px) * 2 / 3, py + (cy - py) * 2 / 3);
            PutPoint(out, ex + (cx - ex) * 2 / 3, ey + (cy - ey) * 2 / 3);
            PutPoint(out, ex, ey);
            cub.count = uint16_t(cub.count + 3);
            px = ex;
            py = ey;
        }
        std::memcpy(out.data() + recordAt, &cub, sizeof cub);
    }
    h.cb = uint32_t(out.size() - headerAt);
    std::memcpy(out.data() + headerAt, &h, sizeof h);
}

}  // namespace
}  // namespace sys::draw

namespace sys {
using namespace draw;

bool GetContextTextMetrics(DeviceContext dc, TextMetrics* out) {
    Context* c = FindContext(dc);
    RealFont rf;
    if (!c || !out || !Realise(*c, rf)) return false;
    *out = LogicalMetrics(rf);
    return true;
}

bool GetContextOutlineMetrics(DeviceContext dc, OutlineTextMetrics* out) {
    Context* c = FindContext(dc);
    RealFont rf;
    if (!c || !out || !Realise(*c, rf)) return false;
    const auto& m = rf.face->Metrics();
    const double s = rf.ppem / (m.unitsPerEm ? m.unitsPerEm : 1000) / rf.yScale;
    out->text = LogicalMetrics(rf);
    out->emSquare = m.unitsPerEm;
    out->ascent = int32_t(std::lround(m.ascent * s));
    out->descent = -int32_t(std::lround(m.descent * s));
    out->lineGap = int32_t(std::lround(m.lineGap * s));
    out->fontBox = {int32_t(std::lround(m.box.left * s)), int32_t(std::lround(m.box.top * s)),
                    int32_t(std::lround(m.box.right * s)), int32_t(std::lround(m.box.bottom * s))};
    out->underscoreSize = std::max<int32_t>(1, int32_t(std::lround(m.underlineThickness * s)));
    out->underscorePosition = int32_t(std::lround(m.underlinePosition * s));
    out->strikeoutSize = std::max<int32_t>(1, int32_t(std::lround(m.strikeoutSize * s)));
    out->strikeoutPosition = int32_t(std::lround(m.strikeoutPosition * s));
    return true;
}

int GetContextFaceName(DeviceContext dc, char* buffer, int size) {
    Context* c = FindContext(dc);
    RealFont rf;
    if (!c || !Realise(*c, rf)) return 0;
    const std::string& name = rf.face->Info().family;
    if (!buffer || size <= 0) return int(name.size()) + 1;
    const size_t n = std::min(name.size(), size_t(size - 1));
    std::memcpy(buffer, name.data(), n);
    buffer[n] = 0;
    return int(n);
}

std::shared_ptr<FontFace> GetContextFontFace(DeviceContext dc) {
    Context* c = FindContext(dc);
    RealFont rf;
    if (!c || !Realise(*c, rf)) return nullptr;
    return rf.face;
}

bool GetTextExtentOf(DeviceContext dc, const char* text, int count, DrawSize* out) {
    Context* c = FindContext(dc);
    RealFont rf;
    if (!c || !out || count < 0 || (count && !text) || !Realise(*c, rf)) return false;
    double total = 0;
    for (int i = 0; i < count; ++i) total += PenAdvance(rf, uint8_t(text[i])) + c->state.charExtra * rf.xScale;
    *out = {ToLogicalX(rf, total), ToLogicalY(rf, rf.tm.height)};
    return true;
}

bool GetCharWidthsOf(DeviceContext dc, uint32_t first, uint32_t last, int32_t* widths) {
    Context* c = FindContext(dc);
    RealFont rf;
    if (!c || !widths || last < first || last > 0xFF || !Realise(*c, rf)) return false;
    for (uint32_t ch = first; ch <= last; ++ch) widths[ch - first] = ToLogicalX(rf, DeviceAdvance(rf, uint8_t(ch)));
    return true;
}

int GetContextKerningPairs(DeviceContext dc, int count, KerningPair* out) {
    Context* c = FindContext(dc);
    RealFont rf;
    if (!c || !Realise(*c, rf)) return 0;
    const auto pairs = rf.face->KerningPairs();
    if (!out) return int(pairs.size());
    const double s = rf.ppem / (rf.face->Metrics().unitsPerEm ? rf.face->Metrics().unitsPerEm : 1000);
    const int n = std::min<int>(count, int(pairs.size()));
    for (int i = 0; i < n; ++i)
        out[i] = KerningPair{pairs[size_t(i)].first, pairs[size_t(i)].second,
                             ToLogicalX(rf, pairs[size_t(i)].amount * s * rf.widthScale)};
    return n;
}

uint32_t GetGlyphOutlineOf(DeviceContext dc, uint32_t ch, uint32_t format, GlyphMetrics* metrics, uint32_t size,
                           void* buffer, const Mat2* matrix) {
    Context* c = FindContext(dc);
    RealFont rf;
    if (!c || ch > 0xFF || !Realise(*c, rf)) return kGlyphError;
    int32_t m[4];
    const int32_t* mp = nullptr;
    if (matrix) {
        m[0] = Fixed16ToFixed(matrix->m11);
        m[1] = Fixed16ToFixed(matrix->m12);
        m[2] = Fixed16ToFixed(matrix->m21);
        m[3] = Fixed16ToFixed(matrix->m22);
        mp = m;
    }
    FontFace::GlyphBitmap g;
    if (!rf.face->Render(uint8_t(ch), rf.ppem, rf.widthScale, mp, g)) return kGlyphError;
    if (metrics) {
        metrics->blackBoxX = uint32_t(std::max(g.width, 1));
        metrics->blackBoxY = uint32_t(std::max(g.height, 1));
        metrics->glyphOrigin = {g.left, g.top};
        // The advance is the character's width, as the width queries give it.
        if (!mp) {
            metrics->cellIncX = int16_t(DeviceAdvance(rf, uint8_t(ch)));
            metrics->cellIncY = 0;
        } else {
            metrics->cellIncX = int16_t((g.advanceX + 0x8000) >> 16);
            metrics->cellIncY = int16_t((g.advanceY + 0x8000) >> 16);
        }
    }
    std::vector<uint8_t> data;
    if (format == kGlyphFormatMetrics) return 1;
    if (format == kGlyphFormatBitmap) {
        const size_t row = size_t((g.width + 31) / 32 * 4);
        data.assign(row * size_t(g.height), 0);
        for (int32_t y = 0; y < g.height; ++y)
            std::memcpy(data.data() + size_t(y) * row, g.bits.data() + size_t(y) * size_t(g.pitch),
                        std::min(row, size_t(g.pitch)));
    } else if (format == kGlyphFormatNative || format == kGlyphFormatBezier) {
        std::vector<std::vector<FontFace::OutlinePoint>> contours;
        if (!rf.face->Outline(uint8_t(ch), rf.ppem, mp, contours, nullptr, nullptr)) return kGlyphError;
        for (const auto& contour : contours) {
            if (format == kGlyphFormatNative) EncodeContour(contour, data);
            else EncodeContourBezier(contour, data);
        }
    } else {
        return kGlyphError;
    }
    if (!buffer || size == 0) return uint32_t(data.size());
    if (size < data.size()) return kGlyphError;
    std::memcpy(buffer, data.data(), data.size());
    return uint32_t(data.size());
}

bool DrawTextOut(DeviceContext dc, int32_t x, int32_t y, const char* text, int count) {
    Context* c = FindContext(dc);
    if (c && c->recorder && count >= 0 && (text || !count)) {
        std::vector<uint16_t> p{uint16_t(count)};
        for (int i = 0; i < count; i += 2)
            p.push_back(uint16_t(uint8_t(text[i]) | (i + 1 < count ? uint8_t(text[i + 1]) << 8 : 0)));
        p.push_back(uint16_t(y));
        p.push_back(uint16_t(x));
        return MetaRecordWords(dc, 0x0521, p);
    }
    return DrawText(dc, x, y, 0, nullptr, text, count, nullptr);
}

bool DrawTextExtended(DeviceContext dc, int32_t x, int32_t y, uint32_t options, const DrawRect* rect,
                      const char* text, int count, const int32_t* widths) {
    return DrawText(dc, x, y, options, rect, text, count, widths);
}

}  // namespace sys
