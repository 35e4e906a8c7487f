// Lines, polylines, polygons, rectangles, ellipses, arcs, pies, chords,
// rounded rectangles and Bezier curves; pattern and region fills; paths.
//
// A figure is turned into two disjoint pixel sets, its interior (painted
// with the brush) and its outline (painted with the pen), each painted once
// with the context's two-operand raster mode. A one-pixel line covers its
// start point and leaves out its end point, so that joined segments paint
// each pixel once.
#include <algorithm>
#include <cmath>

#include "system/draw/draw_internal.h"

namespace sys::draw {
namespace {

struct PenInfo {
    bool null = true;
    uint32_t style = kPenSolid;
    int32_t width = 1;  // device pixels
    uint32_t value = 0;
    bool styled() const { return width <= 1 && style >= kPenDash && style <= kPenDashDotDot; }
    bool insideFrame() const { return style == kPenInsideFrame; }
};

PenInfo GetPen(Context& c, const Bitmap& t) {
    PenInfo p;
    Pen* pen = FindPen(c.state.pen);
    if (!pen || (pen->record.style & kPenStyleMask) == kPenNull) return p;
    p.null = false;
    p.style = pen->record.style & kPenStyleMask;
    p.width = std::max(1, ScaleWidth(c, pen->record.widthX));
    p.value = ColorValueFor(c, t, pen->record.color);
    return p;
}

// The steps of a one-pixel line from a (included) to b (left out), along its
// longer axis with the error term deciding the steps along the other. Only
// the pixels inside `within` are passed to emit, with their step number; the
// steps before the first column (or row) inside it are skipped in one go, as
// the error term after k steps has a closed form, so a line far longer than
// the target costs what the target holds. Returns the line's step count.
template <typename Emit>
int64_t LineSteps(DrawPoint a, DrawPoint b, const DrawRect& within, Emit emit) {
    const bool xMajor = std::abs(int64_t(b.x) - a.x) >= std::abs(int64_t(b.y) - a.y);
    const int64_t aMaj = xMajor ? a.x : a.y, bMaj = xMajor ? b.x : b.y;
    const int64_t aMin = xMajor ? a.y : a.x, bMin = xMajor ? b.y : b.x;
    const int64_t major = std::abs(bMaj - aMaj), minor = std::abs(bMin - aMin);
    const int64_t sMaj = aMaj < bMaj ? 1 : -1, sMin = aMin < bMin ? 1 : -1;
    // Ties step along the minor axis when the line runs right (or down).
    const bool tieSteps = sMaj > 0;
    const int64_t lo = xMajor ? within.left : within.top, hi = xMajor ? within.right : within.bottom;
    const int64_t minLo = xMajor ? within.top : within.left, minHi = xMajor ? within.bottom : within.right;
    int64_t first = sMaj > 0 ? lo - aMaj : aMaj - (hi - 1);
    int64_t last = sMaj > 0 ? hi - aMaj : aMaj - lo + 1;
    first = std::max<int64_t>(first, 0);
    last = std::min(last, major);
    if (first >= last || minLo >= minHi) return major;
    // After the decisions of steps 0 .. first-1 the error term e0 + 2 minor
    // first - 2 major m lies in [-2 major, 0) (ties stepping) or (-2 major, 0].
    const int64_t e0 = 2 * minor - major;
    int64_t m = 0;
    if (first > 0) {
        const __int128 n = __int128(e0) + __int128(2 * minor) * (first - 1), d = 2 * major;
        __int128 q = n / d;
        if (n % d != 0 && n < 0) --q;  // floor
        m = int64_t(tieSteps ? q + 1 : (n % d != 0 ? q + 1 : q));  // floor + 1, or ceil
    }
    int64_t err = int64_t(__int128(e0) + __int128(2 * minor) * first - __int128(2 * major) * m);
    int64_t maj = aMaj + sMaj * first, min = aMin + sMin * m;
    for (int64_t i = first; i < last; ++i) {
        if (min >= minLo && min < minHi)
            emit(i, xMajor ? DrawPoint{int32_t(maj), int32_t(min)} : DrawPoint{int32_t(min), int32_t(maj)});
        if (err > 0 || (err == 0 && tieSteps)) {
            min += sMin;
            err -= 2 * major;
        }
        err += 2 * minor;
        maj += sMaj;
    }
    return major;
}

void LinePixels(DrawPoint a, DrawPoint b, std::vector<DrawPoint>& out, const DrawRect& within) {
    LineSteps(a, b, within, [&](int64_t, DrawPoint p) { out.push_back(p); });
}

RegionData PointsToRegion(std::vector<DrawPoint> pts) {
    std::sort(pts.begin(), pts.end(), [](DrawPoint a, DrawPoint b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    // Runs of neighbouring pixels of a row go in as one span.
    RegionBuilder builder;
    for (size_t i = 0; i < pts.size();) {
        const int32_t y = pts[i].y, x0 = pts[i].x;
        int32_t x1 = x0 + 1;
        for (++i; i < pts.size() && pts[i].y == y && pts[i].x <= x1; ++i) x1 = std::max(x1, pts[i].x + 1);
        builder.AddSpan(y, x0, x1);
    }
    return builder.Finish();
}

RegionData Union(const RegionData& a, const RegionData& b) { return RegionData::Combine(a, b, kCombineOr); }
RegionData Minus(const RegionData& a, const RegionData& b) { return RegionData::Combine(a, b, kCombineDiff); }
RegionData Intersect(const RegionData& a, const RegionData& b) { return RegionData::Combine(a, b, kCombineAnd); }

// A wide line: the band of the pen's width around the segment with round
// ends, as far as it lies within `within`.
RegionData WideSegment(DrawPoint a, DrawPoint b, int32_t w, const DrawRect& within) {
    const int32_t off = w / 2;
    RegionData caps = Union(ScanEllipse(a.x - off, a.y - off, a.x - off + w, a.y - off + w, &within),
                            ScanEllipse(b.x - off, b.y - off, b.x - off + w, b.y - off + w, &within));
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len = std::sqrt(dx * dx + dy * dy);
    if (len == 0) return caps;
    const double nx = -dy / len * w / 2.0, ny = dx / len * w / 2.0;
    const double ax = a.x + 0.5, ay = a.y + 0.5, bx = b.x + 0.5, by = b.y + 0.5;
    const DrawPoint quad[4] = {{int32_t(std::lround(ax + nx)), int32_t(std::lround(ay + ny))},
                               {int32_t(std::lround(bx + nx)), int32_t(std::lround(by + ny))},
                               {int32_t(std::lround(bx - nx)), int32_t(std::lround(by - ny))},
                               {int32_t(std::lround(ax - nx)), int32_t(std::lround(ay - ny))}};
    // A level or upright band is a rectangle, whose pixels are known
    // without scanning it row by row.
    const bool level = quad[0].x == quad[3].x && quad[1].x == quad[2].x && quad[0].y == quad[1].y && quad[2].y == quad[3].y;
    const bool upright = quad[0].y == quad[3].y && quad[1].y == quad[2].y && quad[0].x == quad[1].x && quad[2].x == quad[3].x;
    if ((level || upright) && !GeneralPaintingOnly()) {
        const DrawRect band{std::min({quad[0].x, quad[1].x, quad[2].x}), std::min({quad[0].y, quad[1].y, quad[2].y}),
                            std::max({quad[0].x, quad[1].x, quad[2].x}), std::max({quad[0].y, quad[1].y, quad[2].y})};
        return Union(caps, RegionData::FromRect(band));
    }
    const int four = 4;
    return Union(caps, ScanPolygons(quad, &four, 1, kFillWinding, &within));
}

// Dash patterns of styled one-pixel pens: lengths on, off, on, off ...
const std::vector<int>& DashPattern(uint32_t style) {
    static const std::vector<int> kDash{18, 6}, kDot{3, 3}, kDashDot{9, 6, 3, 6}, kDashDotDot{9, 3, 3, 3, 3, 3};
    switch (style) {
        case kPenDash: return kDash;
        case kPenDot: return kDot;
        case kPenDashDot: return kDashDot;
        default: return kDashDotDot;
    }
}

// The pixels LinePixels gives a level or upright segment, as one
// rectangle: from the start up to the end, which stays out.
DrawRect AxisRect(DrawPoint a, DrawPoint b) {
    if (a.y == b.y && a.x != b.x)
        return a.x < b.x ? DrawRect{a.x, a.y, b.x, a.y + 1} : DrawRect{b.x + 1, a.y, a.x + 1, a.y + 1};
    if (a.x == b.x && a.y != b.y)
        return a.y < b.y ? DrawRect{a.x, a.y, a.x + 1, b.y} : DrawRect{a.x, b.y + 1, a.x + 1, a.y + 1};
    return {};
}

// Pen pixels of a path of device points (target coordinates), for one call.
struct OutlineBuilder {
    Context& c;
    PenInfo pen;
    std::vector<DrawPoint> on, off;
    RegionData wide;
    size_t dashIndex = 0;
    int dashLeft = -1;
    std::vector<DrawRect> runs;  // level and upright one-pixel segments

    void Segment(DrawPoint a, DrawPoint b) {
        if (pen.null) return;
        if (pen.width > 1) {
            // Only what can be painted is scanned: a pen wider than the
            // target costs no more than the clip.
            wide = Union(wide, WideSegment(a, b, pen.width, EffectiveClip(c).Bounds()));
            return;
        }
        const DrawRect within = EffectiveClip(c).Bounds();
        if (!pen.styled()) {
            if ((a.x == b.x || a.y == b.y) && !GeneralPaintingOnly()) {
                AxisRun(a, b);
                return;
            }
            LinePixels(a, b, on, within);
            return;
        }
        // The dashes run on over the pixels outside the clip as over the others.
        const auto& pattern = DashPattern(pen.style);
        if (dashLeft < 0) dashLeft = pattern[0];
        int64_t counted = 0;
        const int64_t steps = LineSteps(a, b, within, [&](int64_t i, DrawPoint p) {
            AdvanceDash(pattern, i - counted);
            ((dashIndex % 2) == 0 ? on : off).push_back(p);
            AdvanceDash(pattern, 1);
            counted = i + 1;
        });
        AdvanceDash(pattern, steps - counted);
    }
    // The dash state n pixels on; it repeats with the pattern's length.
    void AdvanceDash(const std::vector<int>& pattern, int64_t n) {
        int64_t cycle = 0;
        for (int v : pattern) cycle += v;
        for (n %= cycle; n > 0; --n)
            if (--dashLeft == 0) {
                dashIndex = (dashIndex + 1) % pattern.size();
                dashLeft = pattern[dashIndex];
            }
    }
    void AxisRun(DrawPoint a, DrawPoint b) {
        const DrawRect r = AxisRect(a, b);
        if (!r.IsEmpty()) runs.push_back(r);
    }
    RegionData OnRegion() const {
        if (pen.width > 1) return wide;
        if (runs.empty()) return PointsToRegion(on);
        RegionData r = RegionData::FromRects(runs.data(), runs.size());
        return on.empty() ? r : Union(r, PointsToRegion(on));
    }
    RegionData OffRegion() const { return PointsToRegion(off); }
};

void PaintOutline(Context& c, const OutlineBuilder& ob) {
    if (ob.pen.null) return;
    if (ob.pen.width <= 1 && ob.on.empty() && ob.off.empty() && ob.runs.size() == 1) {
        // One level or upright line, the commonest of all.
        thread_local RegionData line;
        line.SetRect(ob.runs[0]);
        PaintSpansWithRop2(c, line, ob.pen.value, c.state.rop2);
        return;
    }
    PaintSpansWithRop2(c, ob.OnRegion(), ob.pen.value, c.state.rop2);
    if (!ob.off.empty() && c.state.backMode == kBackgroundOpaque) {
        Bitmap* t = Target(c);
        PaintSpansWithRop2(c, ob.OffRegion(), ColorValueFor(c, *t, c.state.backColor), c.state.rop2);
    }
}

// Paints a figure: interior with the brush, outline with the pen.
void PaintFigure(Context& c, const RegionData& interior, const RegionData& outline, const PenInfo& pen) {
    Bitmap* t = Target(c);
    if (!t) return;
    BrushPaint scratch;
    const BrushPaint& brush = RealiseBrushInPlace(c, c.state.brush, *t, scratch);
    if (!brush.null) PaintSpansWithBrush(c, outline.IsEmpty() ? interior : Minus(interior, outline), brush, c.state.rop2);
    if (!pen.null) PaintSpansWithRop2(c, outline, pen.value, c.state.rop2);
}

DrawPoint ToTarget(Context& c, DrawPoint logical) {
    const DrawPoint d = ToDevice(c, logical);
    const DrawPoint o = TargetOffset(c);
    return {d.x + o.x, d.y + o.y};
}

DrawRect TargetRect(Context& c, int32_t l, int32_t t, int32_t r, int32_t b) {
    const ContextState& s = c.state;
    if (s.mapMode == kMapText && s.world == WorldTransform{}) {
        // A plain move, as ToDevice makes it, then the target's offset: the
        // corners worked out without the general mapping's tests.
        const DrawPoint o = TargetOffset(c);
        const int32_t x0 = l - s.windowOrg.x + s.viewportOrg.x + o.x, x1 = r - s.windowOrg.x + s.viewportOrg.x + o.x;
        const int32_t y0 = t - s.windowOrg.y + s.viewportOrg.y + o.y, y1 = b - s.windowOrg.y + s.viewportOrg.y + o.y;
        return {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
    }
    const DrawPoint a = ToTarget(c, {l, t}), z = ToTarget(c, {r, b});
    return {std::min(a.x, z.x), std::min(a.y, z.y), std::max(a.x, z.x), std::max(a.y, z.y)};
}

// The outer and inner boxes of a framed figure for a pen of width w.
void FrameBoxes(const DrawRect& r, const PenInfo& pen, DrawRect& outer, DrawRect& inner) {
    const int32_t w = pen.null ? 0 : pen.width;
    if (pen.null) {
        outer = inner = {r.left, r.top, r.right - 1, r.bottom - 1};
        return;
    }
    if (pen.insideFrame() || w == 1) {
        outer = r;
    } else {
        const int32_t off = w / 2;
        outer = {r.left - off, r.top - off, r.right - 1 - off + w, r.bottom - 1 - off + w};
    }
    inner = {outer.left + w, outer.top + w, outer.right - w, outer.bottom - w};
}

// ---------------------------------------------------------------------------
// Paths

void PathMove(Context& c, DrawPoint device) { c.path.push_back(PathFigure{{device}, false}); }
void PathLine(Context& c, DrawPoint device) {
    if (c.path.empty() || c.path.back().closed) c.path.push_back(PathFigure{{ToDevice(c, c.state.position)}, false});
    c.path.back().points.push_back(device);
}
void PathFigureClosed(Context& c, std::vector<DrawPoint> device) {
    c.path.push_back(PathFigure{std::move(device), true});
}

std::vector<DrawPoint> EllipsePolygon(const DrawRect& r) {
    std::vector<DrawPoint> pts;
    const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
    const double a = (r.right - r.left) / 2.0, b = (r.bottom - r.top) / 2.0;
    const int n = std::clamp(int((a + b) * 2), 8, 720);
    for (int i = 0; i < n; ++i) {
        const double t = 2 * M_PI * i / n;
        pts.push_back({int32_t(std::lround(cx + a * std::cos(t))), int32_t(std::lround(cy - b * std::sin(t)))});
    }
    return pts;
}

void FlattenBezier(DrawPoint p0, DrawPoint p1, DrawPoint p2, DrawPoint p3, std::vector<DrawPoint>& out) {
    const double len = std::hypot(p1.x - p0.x, p1.y - p0.y) + std::hypot(p2.x - p1.x, p2.y - p1.y) +
                       std::hypot(p3.x - p2.x, p3.y - p2.y);
    const int n = std::clamp(int(len / 3) + 1, 1, 1024);
    for (int i = 1; i <= n; ++i) {
        const double t = double(i) / n, u = 1 - t;
        const double x = u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x;
        const double y = u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y;
        out.push_back({int32_t(std::lround(x)), int32_t(std::lround(y))});
    }
}

// ---------------------------------------------------------------------------
// Arcs

double PointAngle(double dx, double dy) {
    double a = std::atan2(-dy, dx);
    if (a < 0) a += 2 * M_PI;
    return a;
}

struct ArcGeometry {
    double cx, cy, a, b;
    double start, sweep;  // counterclockwise on the screen
    DrawPoint startPoint, endPoint;  // on the outline
    bool InSector(int32_t x, int32_t y) const {
        if (sweep >= 2 * M_PI) return true;
        double d = PointAngle(x + 0.5 - cx, y + 0.5 - cy) - start;
        if (d < 0) d += 2 * M_PI;
        return d <= sweep;
    }
};

ArcGeometry MakeArc(const DrawRect& box, DrawPoint s, DrawPoint e) {
    ArcGeometry g;
    g.cx = (box.left + box.right) / 2.0;
    g.cy = (box.top + box.bottom) / 2.0;
    g.a = std::max(0.5, (box.right - box.left) / 2.0);
    g.b = std::max(0.5, (box.bottom - box.top) / 2.0);
    const double sdx = s.x + 0.5 - g.cx, sdy = s.y + 0.5 - g.cy, edx = e.x + 0.5 - g.cx, edy = e.y + 0.5 - g.cy;
    g.start = PointAngle(sdx, sdy);
    const double end = PointAngle(edx, edy);
    g.sweep = end - g.start;
    if (g.sweep <= 0) g.sweep += 2 * M_PI;
    auto onOutline = [&](double dx, double dy) {
        const double k = 1.0 / std::sqrt((dx * dx) / (g.a * g.a) + (dy * dy) / (g.b * g.b) + 1e-12);
        return DrawPoint{int32_t(std::floor(g.cx + dx * k - 0.5 + 0.5)), int32_t(std::floor(g.cy + dy * k - 0.5 + 0.5))};
    };
    g.startPoint = onOutline(sdx, sdy);
    g.endPoint = onOutline(edx, edy);
    g.startPoint.x = std::clamp(g.startPoint.x, box.left, box.right - 1);
    g.startPoint.y = std::clamp(g.startPoint.y, box.top, box.bottom - 1);
    g.endPoint.x = std::clamp(g.endPoint.x, box.left, box.right - 1);
    g.endPoint.y = std::clamp(g.endPoint.y, box.top, box.bottom - 1);
    return g;
}

template <typename Keep>
RegionData FilterPixels(const RegionData& r, Keep keep) {
    RegionBuilder builder;
    for (const auto& band : r.bands)
        for (int32_t y = band.top; y < band.bottom; ++y)
            for (size_t i = 0; i + 1 < band.xs.size(); i += 2) {
                int32_t runStart = INT32_MIN;
                for (int32_t x = band.xs[i]; x < band.xs[i + 1]; ++x) {
                    if (keep(x, y)) {
                        if (runStart == INT32_MIN) runStart = x;
                    } else if (runStart != INT32_MIN) {
                        builder.AddSpan(y, runStart, x);
                        runStart = INT32_MIN;
                    }
                }
                if (runStart != INT32_MIN) builder.AddSpan(y, runStart, band.xs[i + 1]);
            }
    return builder.Finish();
}

enum class ArcKind { Arc, Pie, Chord };

bool RecordPoints(DeviceContext dc, uint16_t fn, const DrawPoint* points, int count) {
    std::vector<uint16_t> p{uint16_t(count)};
    for (int i = 0; i < count; ++i) {
        p.push_back(uint16_t(points[i].x));
        p.push_back(uint16_t(points[i].y));
    }
    return MetaRecordWords(dc, fn, p);
}

bool DrawArcFigure(DeviceContext dc, ArcKind kind, int32_t l, int32_t t, int32_t r, int32_t b, int32_t xs, int32_t ys,
                   int32_t xe, int32_t ye) {
    Context* c = FindContext(dc);
    if (!c) return false;
    const uint16_t fn = kind == ArcKind::Arc ? 0x0817 : kind == ArcKind::Pie ? 0x081A : 0x0830;
    if (MetaRecord(dc, fn, {ye, xe, ys, xs, b, r, t, l})) return true;
    Bitmap* target = Target(*c);
    if (!target) return true;
    const DrawRect box = TargetRect(*c, l, t, r, b);
    if (box.IsEmpty()) return true;
    PenInfo pen = GetPen(*c, *target);
    DrawRect outerBox, innerBox;
    FrameBoxes(box, pen, outerBox, innerBox);
    const ArcGeometry g = MakeArc(outerBox, ToTarget(*c, {xs, ys}), ToTarget(*c, {xe, ye}));
    // Arc sectors are decided pixel by pixel, so only the pixels inside the
    // clip are scanned: a huge figure on a small bitmap stays cheap.
    const DrawRect visible = EffectiveClip(*c).Bounds();
    const RegionData outer = ScanEllipse(outerBox.left, outerBox.top, outerBox.right, outerBox.bottom, &visible);
    const RegionData inner =
        pen.null ? outer : ScanEllipse(innerBox.left, innerBox.top, innerBox.right, innerBox.bottom, &visible);
    const RegionData ring = Minus(outer, inner);
    OutlineBuilder ob{*c, pen, {}, {}, {}, 0, -1, {}};
    if (kind == ArcKind::Arc) {
        if (pen.null) return true;
        PaintSpansWithRop2(*c, FilterPixels(ring, [&](int32_t x, int32_t y) { return g.InSector(x, y); }), pen.value,
                           c->state.rop2);
        return true;
    }
    RegionData interior, outline;
    const DrawPoint centre{int32_t(std::floor(g.cx)), int32_t(std::floor(g.cy))};
    if (kind == ArcKind::Pie) {
        interior = FilterPixels(inner, [&](int32_t x, int32_t y) { return g.InSector(x, y); });
        outline = FilterPixels(ring, [&](int32_t x, int32_t y) { return g.InSector(x, y); });
        ob.Segment(centre, g.startPoint);
        ob.Segment(centre, g.endPoint);
    } else {
        const double mid = g.start + g.sweep / 2;
        const double mx = std::cos(mid), my = -std::sin(mid);
        const double sx = g.startPoint.x + 0.5, sy = g.startPoint.y + 0.5;
        const double ex = g.endPoint.x + 0.5 - sx, ey = g.endPoint.y + 0.5 - sy;
        const double side = ex * (g.cy + my * g.b - sy) - ey * (g.cx + mx * g.a - sx);
        auto keep = [&](int32_t x, int32_t y) {
            const double cr = ex * (y + 0.5 - sy) - ey * (x + 0.5 - sx);
            return (cr >= 0) == (side >= 0);
        };
        interior = FilterPixels(inner, keep);
        outline = FilterPixels(ring, keep);
        ob.Segment(g.startPoint, g.endPoint);
    }
    if (!pen.null) outline = Union(outline, ob.OnRegion());
    PaintFigure(*c, interior, pen.null ? RegionData{} : outline, pen);
    return true;
}

}  // namespace
}  // namespace sys::draw

namespace sys {
using namespace draw;

bool MoveTo(DeviceContext dc, int32_t x, int32_t y, DrawPoint* old) {
    Context* c = FindContext(dc);
    if (!c) return false;
    if (old) *old = c->state.position;
    c->state.position = {x, y};
    MetaRecord(dc, 0x0214, {y, x});
    if (c->pathOpen) PathMove(*c, ToDevice(*c, {x, y}));
    return true;
}

bool LineTo(DeviceContext dc, int32_t x, int32_t y) {
    Context* c = FindContext(dc);
    if (!c) return false;
    const DrawPoint from = c->state.position;
    c->state.position = {x, y};
    if (MetaRecord(dc, 0x0213, {y, x})) return true;
    if (c->pathOpen) {
        PathLine(*c, ToDevice(*c, {x, y}));
        return true;
    }
    Bitmap* t = Target(*c);
    if (!t) return true;
    OutlineBuilder ob{*c, GetPen(*c, *t), {}, {}, {}, 0, -1, {}};
    const DrawPoint a = ToTarget(*c, from), b = ToTarget(*c, {x, y});
    if (!ob.pen.null && ob.pen.width <= 1 && !ob.pen.styled() && (a.x == b.x || a.y == b.y) && !GeneralPaintingOnly()) {
        // A level or upright line of a plain pen: its rectangle, at once.
        thread_local RegionData line;
        line.SetRect(AxisRect(a, b));
        PaintSpansWithRop2(*c, line, ob.pen.value, c->state.rop2);
        return true;
    }
    ob.Segment(a, b);
    PaintOutline(*c, ob);
    return true;
}

bool DrawPolyline(DeviceContext dc, const DrawPoint* points, int count) {
    Context* c = FindContext(dc);
    if (!c || count < 2 || !points) return false;
    if (c->recorder) return RecordPoints(dc, 0x0325, points, count);
    if (c->pathOpen) {
        PathMove(*c, ToDevice(*c, points[0]));
        for (int i = 1; i < count; ++i) PathLine(*c, ToDevice(*c, points[i]));
        return true;
    }
    Bitmap* t = Target(*c);
    if (!t) return true;
    OutlineBuilder ob{*c, GetPen(*c, *t), {}, {}, {}, 0, -1, {}};
    if (ob.pen.null) return true;
    if (ob.pen.width > 1 || ob.pen.styled()) {
        for (int i = 1; i < count; ++i) ob.Segment(ToTarget(*c, points[i - 1]), ToTarget(*c, points[i]));
        PaintOutline(*c, ob);
        return true;
    }
    // Solid one-pixel segments are painted one by one, as joined lines are.
    for (int i = 1; i < count; ++i) {
        OutlineBuilder seg{*c, ob.pen, {}, {}, {}, 0, -1, {}};
        seg.Segment(ToTarget(*c, points[i - 1]), ToTarget(*c, points[i]));
        PaintOutline(*c, seg);
    }
    return true;
}

bool DrawPolyPolygon(DeviceContext dc, const DrawPoint* points, const int* counts, int polygons) {
    Context* c = FindContext(dc);
    if (!c || !points || !counts || polygons <= 0) return false;
    size_t total = 0;
    for (int k = 0; k < polygons; ++k) {
        if (counts[k] < 2) return false;
        total += size_t(counts[k]);
    }
    if (c->recorder) {
        if (polygons == 1) return RecordPoints(dc, 0x0324, points, counts[0]);
        std::vector<uint16_t> p{uint16_t(polygons)};
        for (int k = 0; k < polygons; ++k) p.push_back(uint16_t(counts[k]));
        for (size_t i = 0; i < total; ++i) {
            p.push_back(uint16_t(points[i].x));
            p.push_back(uint16_t(points[i].y));
        }
        return MetaRecordWords(dc, 0x0538, p);
    }
    std::vector<DrawPoint> pts(total);
    for (size_t i = 0; i < total; ++i) pts[i] = ToTarget(*c, points[i]);
    if (c->pathOpen) {
        const DrawPoint o = TargetOffset(*c);
        size_t at = 0;
        for (int k = 0; k < polygons; ++k) {
            std::vector<DrawPoint> fig(pts.begin() + long(at), pts.begin() + long(at) + counts[k]);
            for (auto& p : fig) p = {p.x - o.x, p.y - o.y};
            PathFigureClosed(*c, std::move(fig));
            at += size_t(counts[k]);
        }
        return true;
    }
    Bitmap* t = Target(*c);
    if (!t) return true;
    PenInfo pen = GetPen(*c, *t);
    const DrawRect visible = EffectiveClip(*c).Bounds();
    const RegionData interior = ScanPolygons(pts.data(), counts, polygons, c->state.fillMode, &visible);
    OutlineBuilder ob{*c, pen, {}, {}, {}, 0, -1, {}};
    size_t at = 0;
    for (int k = 0; k < polygons; ++k) {
        const int n = counts[k];
        for (int i = 0; i < n; ++i) ob.Segment(pts[at + size_t(i)], pts[at + size_t((i + 1) % n)]);
        at += size_t(n);
    }
    if (pen.styled()) {
        PaintFigure(*c, interior, RegionData{}, PenInfo{});
        PaintOutline(*c, ob);
        return true;
    }
    PaintFigure(*c, interior, pen.null ? RegionData{} : ob.OnRegion(), pen);
    return true;
}

bool DrawPolygon(DeviceContext dc, const DrawPoint* points, int count) {
    return DrawPolyPolygon(dc, points, &count, 1);
}

bool DrawPolyBezier(DeviceContext dc, const DrawPoint* points, int count) {
    Context* c = FindContext(dc);
    if (!c || !points || count < 4 || (count - 1) % 3 != 0) return false;
    if (c->recorder) {
        // Metafiles hold no curves: the curve goes in as the polyline it is drawn with.
        std::vector<DrawPoint> flat{points[0]};
        for (int i = 0; i + 3 < count; i += 3) FlattenBezier(points[i], points[i + 1], points[i + 2], points[i + 3], flat);
        return RecordPoints(dc, 0x0325, flat.data(), int(flat.size()));
    }
    std::vector<DrawPoint> dev(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) dev[size_t(i)] = ToDevice(*c, points[i]);
    std::vector<DrawPoint> out{dev[0]};
    for (int i = 0; i + 3 < count; i += 3) FlattenBezier(dev[size_t(i)], dev[size_t(i + 1)], dev[size_t(i + 2)], dev[size_t(i + 3)], out);
    if (c->pathOpen) {
        PathMove(*c, out[0]);
        for (size_t i = 1; i < out.size(); ++i) PathLine(*c, out[i]);
        return true;
    }
    Bitmap* t = Target(*c);
    if (!t) return true;
    const DrawPoint o = TargetOffset(*c);
    OutlineBuilder ob{*c, GetPen(*c, *t), {}, {}, {}, 0, -1, {}};
    for (size_t i = 1; i < out.size(); ++i)
        ob.Segment({out[i - 1].x + o.x, out[i - 1].y + o.y}, {out[i].x + o.x, out[i].y + o.y});
    PaintOutline(*c, ob);
    return true;
}

bool DrawRectangle(DeviceContext dc, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    Context* c = FindContext(dc);
    if (!c) return false;
    if (MetaRecord(dc, 0x041B, {bottom, right, top, left})) return true;
    const DrawRect r = TargetRect(*c, left, top, right, bottom);
    if (c->pathOpen) {
        const DrawPoint o = TargetOffset(*c);
        PathFigureClosed(*c, {{r.left - o.x, r.top - o.y}, {r.right - o.x, r.top - o.y},
                              {r.right - o.x, r.bottom - o.y}, {r.left - o.x, r.bottom - o.y}});
        return true;
    }
    Bitmap* t = Target(*c);
    if (!t || r.IsEmpty()) return true;
    PenInfo pen = GetPen(*c, *t);
    DrawRect outer, inner;
    FrameBoxes(r, pen, outer, inner);
    const RegionData interior = RegionData::FromRect(inner);
    if (pen.null) {
        PaintFigure(*c, interior, {}, pen);
        return true;
    }
    if (pen.styled()) {
        PaintFigure(*c, interior, {}, PenInfo{});
        OutlineBuilder ob{*c, pen, {}, {}, {}, 0, -1, {}};
        const DrawPoint a{r.left, r.top}, b{r.right - 1, r.top}, d{r.right - 1, r.bottom - 1}, e{r.left, r.bottom - 1};
        ob.Segment(a, b);
        ob.Segment(b, d);
        ob.Segment(d, e);
        ob.Segment(e, a);
        PaintOutline(*c, ob);
        return true;
    }
    PaintFigure(*c, interior, Minus(RegionData::FromRect(outer), interior), pen);
    return true;
}

bool DrawRoundRect(DeviceContext dc, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t ew,
                   int32_t eh) {
    Context* c = FindContext(dc);
    if (!c) return false;
    if (MetaRecord(dc, 0x061C, {eh, ew, bottom, right, top, left})) return true;
    const DrawRect r = TargetRect(*c, left, top, right, bottom);
    const int32_t dew = ScaleWidth(*c, ew);
    const int32_t deh = std::abs(ToDevice(*c, {0, eh}).y - ToDevice(*c, {0, 0}).y);
    if (c->pathOpen) {
        const DrawPoint o = TargetOffset(*c);
        auto poly = EllipsePolygon({r.left - o.x, r.top - o.y, r.right - o.x, r.bottom - o.y});
        PathFigureClosed(*c, std::move(poly));
        return true;
    }
    Bitmap* t = Target(*c);
    if (!t || r.IsEmpty()) return true;
    PenInfo pen = GetPen(*c, *t);
    DrawRect outer, inner;
    FrameBoxes(r, pen, outer, inner);
    const int32_t w = pen.null ? 0 : pen.width;
    const DrawRect visible = EffectiveClip(*c).Bounds();
    const RegionData o = ScanRoundRect(outer.left, outer.top, outer.right, outer.bottom, dew, deh, &visible);
    const RegionData i = pen.null ? o
                                  : ScanRoundRect(inner.left, inner.top, inner.right, inner.bottom, dew - 2 * w,
                                                  deh - 2 * w, &visible);
    PaintFigure(*c, i, pen.null ? RegionData{} : Minus(o, i), pen);
    return true;
}

bool DrawEllipse(DeviceContext dc, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    Context* c = FindContext(dc);
    if (!c) return false;
    if (MetaRecord(dc, 0x0418, {bottom, right, top, left})) return true;
    const DrawRect r = TargetRect(*c, left, top, right, bottom);
    if (c->pathOpen) {
        const DrawPoint o = TargetOffset(*c);
        PathFigureClosed(*c, EllipsePolygon({r.left - o.x, r.top - o.y, r.right - o.x, r.bottom - o.y}));
        return true;
    }
    Bitmap* t = Target(*c);
    if (!t || r.IsEmpty()) return true;
    PenInfo pen = GetPen(*c, *t);
    DrawRect outer, inner;
    FrameBoxes(r, pen, outer, inner);
    const DrawRect visible = EffectiveClip(*c).Bounds();
    const RegionData o = ScanEllipse(outer.left, outer.top, outer.right, outer.bottom, &visible);
    const RegionData i = pen.null ? o : ScanEllipse(inner.left, inner.top, inner.right, inner.bottom, &visible);
    PaintFigure(*c, i, pen.null ? RegionData{} : Minus(o, i), pen);
    return true;
}

bool DrawArc(DeviceContext dc, int32_t l, int32_t t, int32_t r, int32_t b, int32_t xs, int32_t ys, int32_t xe,
             int32_t ye) {
    return DrawArcFigure(dc, ArcKind::Arc, l, t, r, b, xs, ys, xe, ye);
}
bool DrawPie(DeviceContext dc, int32_t l, int32_t t, int32_t r, int32_t b, int32_t xs, int32_t ys, int32_t xe,
             int32_t ye) {
    return DrawArcFigure(dc, ArcKind::Pie, l, t, r, b, xs, ys, xe, ye);
}
bool DrawChord(DeviceContext dc, int32_t l, int32_t t, int32_t r, int32_t b, int32_t xs, int32_t ys, int32_t xe,
               int32_t ye) {
    return DrawArcFigure(dc, ArcKind::Chord, l, t, r, b, xs, ys, xe, ye);
}

ColorRef SetPixelColor(DeviceContext dc, int32_t x, int32_t y, ColorRef color) {
    Context* c = FindContext(dc);
    if (!c) return kInvalidColor;
    if (MetaRecord(dc, 0x041F, {int32_t(color & 0xFFFF), int32_t(color >> 16), y, x})) return color;
    Bitmap* t = Target(*c);
    if (!t) return kInvalidColor;
    const DrawPoint p = ToTarget(*c, {x, y});
    if (!EffectiveClip(*c).Contains(p.x, p.y)) return kInvalidColor;
    t->Set(p.x, p.y, ColorValueFor(*c, *t, color));
    return t->ValueToColor(t->Get(p.x, p.y));
}

ColorRef GetPixelColor(DeviceContext dc, int32_t x, int32_t y) {
    Context* c = FindContext(dc);
    if (!c) return kInvalidColor;
    Bitmap* t = Target(*c);
    if (!t) return kInvalidColor;
    const DrawPoint p = ToTarget(*c, {x, y});
    if (!EffectiveClip(*c).Contains(p.x, p.y)) return kInvalidColor;
    return t->ValueToColor(t->Get(p.x, p.y));
}

bool GetPixelValue(DeviceContext dc, int32_t x, int32_t y, uint32_t* value) {
    Context* c = FindContext(dc);
    if (!c || !value) return false;
    Bitmap* t = Target(*c);
    if (!t) return false;
    const DrawPoint p = ToTarget(*c, {x, y});
    if (p.x < 0 || p.y < 0 || p.x >= t->width || p.y >= t->height) return false;
    *value = t->Get(p.x, p.y);
    return true;
}

namespace {
// A rectangle as a region in storage kept from call to call (fills of
// rectangles are many and small).
const RegionData& RectRegion(const DrawRect& r) {
    thread_local RegionData scratch;
    scratch.SetRect(r);
    return scratch;
}

bool FillTargetRegion(Context& c, const RegionData& r, DrawObject brush, uint8_t rop) {
    Bitmap* t = Target(c);
    if (!t) return true;
    BrushPaint scratch;
    const BrushPaint& paint = RealiseBrushInPlace(c, brush, *t, scratch);
    if (paint.null && RopUsesPattern(rop)) return true;
    PaintSpansWithRop3(c, r, paint, rop);
    return true;
}

// The same for one rectangle in target pixels.
bool FillTargetRect(Context& c, const DrawRect& r, DrawObject brush, uint8_t rop) {
    Bitmap* t = Target(c);
    if (!t) return true;
    BrushPaint scratch;
    const BrushPaint& paint = RealiseBrushInPlace(c, brush, *t, scratch);
    if (paint.null && RopUsesPattern(rop)) return true;
    PaintRectsWithRop3(c, &r, 1, paint, rop);
    return true;
}

// A region given in logical coordinates, in target pixels.
RegionData LogicalRegionToTarget(Context& c, const RegionData& r) {
    RegionData out = r;
    if (c.state.mapMode == kMapText && c.state.world == WorldTransform{}) {
        const DrawPoint a = ToTarget(c, {0, 0});
        out.Offset(a.x, a.y);
        return out;
    }
    std::vector<DrawRect> rects = r.Rects();
    for (auto& rc : rects) rc = TargetRect(c, rc.left, rc.top, rc.right, rc.bottom);
    return RegionData::FromRects(rects.data(), rects.size());
}

DrawRect Ordered(const DrawRect& r) {
    return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right), std::max(r.top, r.bottom)};
}

RegionData FrameOf(const RegionData& r, int32_t w, int32_t h) {
    RegionData inner = r;
    for (int32_t k = 1; k <= std::max(w, 0); ++k) {
        RegionData a = r, b = r;
        a.Offset(k, 0);
        b.Offset(-k, 0);
        inner = Intersect(Intersect(inner, a), b);
    }
    for (int32_t k = 1; k <= std::max(h, 0); ++k) {
        RegionData a = r, b = r;
        a.Offset(0, k);
        b.Offset(0, -k);
        inner = Intersect(Intersect(inner, a), b);
    }
    return Minus(r, inner);
}
}  // namespace

bool FillRectWithBrush(DeviceContext dc, const DrawRect& rect, DrawObject brush) {
    Context* c = FindContext(dc);
    if (!c || !FindBrush(brush)) return false;
    if (MetaRecordRegionOp(*c, 0x0228, RegionData::FromRect(Ordered(rect)), brush)) return true;
    return FillTargetRect(*c, TargetRect(*c, rect.left, rect.top, rect.right, rect.bottom), brush, 0xF0);
}

bool FrameRectWithBrush(DeviceContext dc, const DrawRect& rect, DrawObject brush) {
    Context* c = FindContext(dc);
    if (!c || !FindBrush(brush)) return false;
    if (MetaRecordRegionOp(*c, 0x0429, RegionData::FromRect(Ordered(rect)), brush, 1, 1)) return true;
    const DrawRect r = TargetRect(*c, rect.left, rect.top, rect.right, rect.bottom);
    if (r.IsEmpty()) return true;
    const int32_t w = std::max(1, ScaleWidth(*c, 1));
    return FillTargetRegion(*c, FrameOf(RegionData::FromRect(r), w, w), brush, 0xF0);
}

bool InvertRectangle(DeviceContext dc, const DrawRect& rect) {
    Context* c = FindContext(dc);
    if (!c) return false;
    if (MetaRecordRegionOp(*c, 0x012A, RegionData::FromRect(Ordered(rect)), 0)) return true;
    return FillTargetRegion(*c, RectRegion(TargetRect(*c, rect.left, rect.top, rect.right, rect.bottom)), 0,
                            0x55);
}

bool FillRegionWithBrush(DeviceContext dc, DrawObject region, DrawObject brush) {
    Context* c = FindContext(dc);
    RegionData* r = FindRegion(region);
    if (!c || !r || !FindBrush(brush)) return false;
    if (MetaRecordRegionOp(*c, 0x0228, *r, brush)) return true;
    Bitmap* t = Target(*c);
    if (!t) return true;
    BrushPaint scratch;
    PaintSpansWithBrush(*c, LogicalRegionToTarget(*c, *r), RealiseBrushInPlace(*c, brush, *t, scratch), kRop2CopyPen);
    return true;
}

bool PaintRegionWithBrush(DeviceContext dc, DrawObject region) {
    Context* c = FindContext(dc);
    RegionData* r = FindRegion(region);
    if (!c || !r) return false;
    if (MetaRecordRegionOp(*c, 0x012B, *r, 0)) return true;
    Bitmap* t = Target(*c);
    if (!t) return true;
    BrushPaint scratch;
    PaintSpansWithBrush(*c, LogicalRegionToTarget(*c, *r), RealiseBrushInPlace(*c, c->state.brush, *t, scratch),
                        c->state.rop2);
    return true;
}

bool FrameRegionWithBrush(DeviceContext dc, DrawObject region, DrawObject brush, int32_t width, int32_t height) {
    Context* c = FindContext(dc);
    RegionData* r = FindRegion(region);
    if (!c || !r || !FindBrush(brush)) return false;
    if (MetaRecordRegionOp(*c, 0x0429, *r, brush, width, height)) return true;
    Bitmap* t = Target(*c);
    if (!t) return true;
    const RegionData target = LogicalRegionToTarget(*c, *r);
    PaintSpansWithBrush(*c, FrameOf(target, ScaleWidth(*c, width), ScaleWidth(*c, height)), RealiseBrush(*c, brush, *t),
                        kRop2CopyPen);
    return true;
}

bool InvertRegionPixels(DeviceContext dc, DrawObject region) {
    Context* c = FindContext(dc);
    RegionData* r = FindRegion(region);
    if (!c || !r) return false;
    if (MetaRecordRegionOp(*c, 0x012A, *r, 0)) return true;
    return FillTargetRegion(*c, LogicalRegionToTarget(*c, *r), 0, 0x55);
}

bool PatternFill(DeviceContext dc, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t rop) {
    Context* c = FindContext(dc);
    if (!c) return false;
    const uint8_t index = RopIndex(rop);
    if (RopUsesSource(index)) return false;  // a pattern fill has no source
    if (c->recorder && MetaRecord(dc, 0x061D, {int32_t(rop & 0xFFFF), int32_t(rop >> 16), height, width, y, x})) return true;
    return FillTargetRect(*c, TargetRect(*c, x, y, x + width, y + height), c->state.brush, index);
}

bool PatternFillRects(DeviceContext dc, const DrawRect* rects, size_t count, uint32_t rop) {
    Context* c = FindContext(dc);
    if (!c) return false;
    const uint8_t index = RopIndex(rop);
    if (RopUsesSource(index)) return false;
    if (c->recorder) {
        for (size_t i = 0; i < count; ++i) {
            const DrawRect& r = rects[i];
            MetaRecord(dc, 0x061D,
                       {int32_t(rop & 0xFFFF), int32_t(rop >> 16), r.bottom - r.top, r.right - r.left, r.top, r.left});
        }
        return true;
    }
    Bitmap* t = Target(*c);
    if (!t) return true;
    BrushPaint scratch;
    const BrushPaint& paint = RealiseBrushInPlace(*c, c->state.brush, *t, scratch);
    if (paint.null && RopUsesPattern(index)) return true;
    DrawRect target[8];
    for (size_t from = 0; from < count; from += std::size(target)) {
        const size_t n = std::min(count - from, std::size(target));
        for (size_t i = 0; i < n; ++i) {
            const DrawRect& r = rects[from + i];
            target[i] = TargetRect(*c, r.left, r.top, r.right, r.bottom);
        }
        PaintRectsWithRop3(*c, target, n, paint, index);
    }
    return true;
}

bool PatternFillFrames(DeviceContext dc, const DrawRect* rects, size_t count, int32_t penWidth, int32_t penHeight,
                       uint32_t rop) {
    Context* c = FindContext(dc);
    if (!c) return false;
    const uint8_t index = RopIndex(rop);
    if (RopUsesSource(index)) return false;
    const ContextState& s = c->state;
    if (c->recorder || s.mapMode != kMapText || !(s.world == WorldTransform{})) {
        // Recorded, or mapped other than by a move: the sides as rectangles.
        std::vector<DrawRect> sides(4 * count);
        size_t n = 0;
        for (size_t i = 0; i < count; ++i) n += FrameSides(rects[i], penWidth, penHeight, sides.data() + n);
        return n == 0 || PatternFillRects(dc, sides.data(), n, rop);
    }
    Bitmap* t = Target(*c);
    if (!t) return true;
    BrushPaint scratch;
    const BrushPaint& paint = RealiseBrushInPlace(*c, c->state.brush, *t, scratch);
    if (paint.null && RopUsesPattern(index)) return true;
    // The move TargetRect makes.
    const DrawPoint o = TargetOffset(*c);
    const DrawPoint by{o.x - s.windowOrg.x + s.viewportOrg.x, o.y - s.windowOrg.y + s.viewportOrg.y};
    PaintFramesWithRop3(*c, rects, count, by, penWidth, penHeight, paint, index);
    return true;
}

// ---------------------------------------------------------------------------
// Paths

bool BeginContextPath(DeviceContext dc) {
    Context* c = FindContext(dc);
    if (!c) return false;
    c->path.clear();
    c->pathOpen = true;
    c->pathDone = false;
    return true;
}

bool EndContextPath(DeviceContext dc) {
    Context* c = FindContext(dc);
    if (!c || !c->pathOpen) return false;
    c->pathOpen = false;
    c->pathDone = true;
    return true;
}

bool CloseContextFigure(DeviceContext dc) {
    Context* c = FindContext(dc);
    if (!c || !c->pathOpen) return false;
    if (!c->path.empty()) c->path.back().closed = true;
    return true;
}

bool AbortContextPath(DeviceContext dc) {
    Context* c = FindContext(dc);
    if (!c) return false;
    c->path.clear();
    c->pathOpen = c->pathDone = false;
    return true;
}

DrawObject PathToRegion(DeviceContext dc) {
    Context* c = FindContext(dc);
    if (!c || !c->pathDone) return 0;
    std::vector<DrawPoint> pts;
    std::vector<int> counts;
    for (const auto& f : c->path) {
        if (f.points.size() < 3) continue;
        pts.insert(pts.end(), f.points.begin(), f.points.end());
        counts.push_back(int(f.points.size()));
    }
    c->path.clear();
    c->pathDone = false;
    RegionData r = counts.empty() ? RegionData{} : ScanPolygons(pts.data(), counts.data(), int(counts.size()), c->state.fillMode);
    return NewRegionObject(std::move(r));
}

bool StrokeContextPath(DeviceContext dc) {
    Context* c = FindContext(dc);
    if (!c || !c->pathDone) return false;
    std::vector<PathFigure> figures = std::move(c->path);
    c->path.clear();
    c->pathDone = false;
    Bitmap* t = Target(*c);
    if (!t) return true;
    // The whole path is one outline, so that every pixel it covers is
    // painted once, joints and crossings included.
    const DrawPoint o = TargetOffset(*c);
    OutlineBuilder ob{*c, GetPen(*c, *t), {}, {}, {}, 0, -1, {}};
    for (const auto& f : figures) {
        const size_t n = f.points.size();
        for (size_t i = 1; i < n; ++i)
            ob.Segment({f.points[i - 1].x + o.x, f.points[i - 1].y + o.y}, {f.points[i].x + o.x, f.points[i].y + o.y});
        if (f.closed && n > 2) ob.Segment({f.points[n - 1].x + o.x, f.points[n - 1].y + o.y}, {f.points[0].x + o.x, f.points[0].y + o.y});
    }
    PaintOutline(*c, ob);
    return true;
}

bool FillContextPath(DeviceContext dc) {
    Context* c = FindContext(dc);
    if (!c || !c->pathDone) return false;
    const DrawPoint o = TargetOffset(*c);
    std::vector<DrawPoint> pts;
    std::vector<int> counts;
    for (const auto& f : c->path) {
        if (f.points.size() < 3) continue;
        for (const auto& p : f.points) pts.push_back({p.x + o.x, p.y + o.y});
        counts.push_back(int(f.points.size()));
    }
    c->path.clear();
    c->pathDone = false;
    if (counts.empty()) return true;
    const DrawRect visible = EffectiveClip(*c).Bounds();
    PaintFigure(*c, ScanPolygons(pts.data(), counts.data(), int(counts.size()), c->state.fillMode, &visible), RegionData{},
                PenInfo{});
    return true;
}

}  // namespace sys
