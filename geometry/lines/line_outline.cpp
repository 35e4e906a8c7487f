#include "geometry/lines/line_outline.h"

#include <algorithm>
#include <cmath>

#include "geometry/items/fixed_geometry.h"

namespace {

constexpr Fixed kOne = 0x10000;

struct TemplatePoint {
  int16_t along, across;
};
struct LineTemplate {
  int16_t count;
  TemplatePoint points[16];
};

// Units of 1/48 of the scaled width; along from A towards B, across to the
// right of that direction. Ids 1 to 6 serve widths up to 4 points, 7 to 12
// wider lines.
const LineTemplate kTemplates[12] = {
    {6, {{0, 0}, {0, -24}, {0, -24}, {0, 24}, {0, 24}, {0, 0}}},
    {10, {{0, 0}, {0, -24}, {0, -24}, {-16, -66}, {211, 0}, {211, 0}, {-16, 66}, {0, 24}, {0, 24}, {0, 0}}},
    {9, {{0, 0}, {228, -66}, {211, -24}, {211, -24}, {211, 24}, {211, 24}, {228, 66}, {0, 0}, {0, 0}}},
    {16, {{22, 0}, {0, -53}, {0, -53}, {158, -53}, {211, -24}, {211, -24}, {195, -66}, {422, 0}, {422, 0},
          {195, 66}, {211, 24}, {211, 24}, {147, 53}, {0, 53}, {0, 53}, {22, 0}}},
    {16, {{0, 0}, {228, -66}, {211, -24}, {211, -24}, {264, -53}, {422, -53}, {422, -53}, {400, 0}, {422, 53},
          {422, 53}, {264, 53}, {211, 24}, {211, 24}, {228, 66}, {0, 0}, {0, 0}}},
    {13, {{0, 0}, {228, -66}, {211, -24}, {211, -24}, {195, -66}, {422, 0}, {422, 0}, {195, 66}, {211, 24},
          {211, 24}, {228, 66}, {0, 0}, {0, 0}}},
    {6, {{0, 0}, {0, -24}, {0, -24}, {0, 24}, {0, 24}, {0, 0}}},
    {10, {{0, 0}, {0, -24}, {0, -24}, {-15, -60}, {192, 0}, {192, 0}, {-15, 60}, {0, 24}, {0, 24}, {0, 0}}},
    {9, {{0, 0}, {207, -60}, {192, -24}, {192, -24}, {192, 24}, {192, 24}, {207, 60}, {0, 0}, {0, 0}}},
    {16, {{20, 0}, {0, -48}, {0, -48}, {144, -48}, {192, -24}, {192, -24}, {177, -60}, {384, 0}, {384, 0},
          {177, 60}, {192, 24}, {192, 24}, {144, 48}, {0, 48}, {0, 48}, {20, 0}}},
    {16, {{0, 0}, {207, -60}, {192, -24}, {192, -24}, {240, -48}, {384, -48}, {384, -48}, {364, 0}, {384, 48},
          {384, 48}, {240, 48}, {192, 24}, {192, 24}, {207, 60}, {0, 0}, {0, 0}}},
    {13, {{0, 0}, {207, -60}, {192, -24}, {192, -24}, {177, -60}, {384, 0}, {384, 0}, {177, 60}, {192, 24},
          {192, 24}, {207, 60}, {0, 0}, {0, 0}}},
};

// How each style stretches its template to the line: the points that move
// along to the real length (first to last, by L minus the along value of
// the reference point, or set to L when reference is -1), and the shaft
// edges that take the inset.
struct StyleFit {
  int16_t moveFirst, moveLast, reference;
  int16_t leftEdge;   // this point and the one before it take across(leftEdge) + inset
  int16_t rightEdge;  // this point and the one before it take across(rightEdge) - inset
};
const StyleFit kFits[6] = {
    {2, 3, -1, 2, 4}, {2, 7, 4, 2, 8}, {3, 4, -1, 3, 5}, {5, 10, 7, 5, 11}, {3, 11, 5, 3, 12}, {3, 8, 5, 3, 9},
};

struct PixelNudge {
  int16_t point;
  int8_t sign;   // +1 plus, -1 minus
  int8_t which;  // 0 the minimum widening g, 1 half a pixel, 2 a whole pixel
};
// Per style: the widening of the shaft's two edges, blunt tips one pixel wide
// and feather corners one pixel towards the centre line.
const PixelNudge kNudges[6][9] = {
    {{1, -1, 0}, {2, -1, 0}, {3, 1, 0}, {4, 1, 0}},
    {{1, -1, 0}, {2, -1, 0}, {7, 1, 0}, {8, 1, 0}, {4, -1, 1}, {5, 1, 1}},
    {{2, -1, 0}, {3, -1, 0}, {4, 1, 0}, {5, 1, 0}, {0, -1, 1}, {8, -1, 1}, {7, 1, 1}},
    {{4, -1, 0}, {5, -1, 0}, {10, 1, 0}, {11, 1, 0}, {7, -1, 1}, {8, 1, 1}, {1, 1, 2}, {14, -1, 2}},
    {{2, -1, 0}, {3, -1, 0}, {11, 1, 0}, {12, 1, 0}, {0, -1, 1}, {15, -1, 1}, {14, 1, 1}, {6, 1, 2}, {8, -1, 2}},
    {{2, -1, 0}, {3, -1, 0}, {8, 1, 0}, {9, 1, 0}, {0, -1, 1}, {12, -1, 1}, {11, 1, 1}, {5, -1, 1}, {6, 1, 1}},
};
constexpr int kNudgeCounts[6] = {4, 6, 7, 8, 9, 9};

Fixed Sign(Fixed v) { return v > 0 ? kOne : (v < 0 ? -kOne : 0); }

// value × unit, exact when the unit is ±1.0 or 0.
Fixed Scale(Fixed value, Fixed unit) {
  if (unit == kOne) return value;
  if (unit == -kOne) return -value;
  if (unit == 0) return 0;
  return FixedMultiply(value, unit);
}

}  // namespace

int16_t LineTemplateId(int16_t style, Fixed width) {
  return static_cast<int16_t>(style + (width <= 4 * kOne ? 1 : 7));
}

int16_t LineOutlinePolygon(const LineOutlineInput& line, FixedPoint* out) {
  if (line.style < 0 || line.style > 5) return 0;
  const FixedPoint a = line.start, b = line.end;
  Fixed dv = a.v - b.v, dh = b.h - a.h;
  if (dv == 0 && dh == 0) dh = 1;
  Fixed length, uv, uh;
  if (dh == 0) {
    length = std::abs(dv), uv = Sign(dv), uh = 0;
  } else if (dv == 0) {
    length = std::abs(dh), uv = 0, uh = Sign(dh);
  } else {
    if (GetGeometrySettings().fileVersion < 7)
      length = static_cast<Fixed>(std::sqrt(static_cast<double>(dv) * dv + static_cast<double>(dh) * dh));
    else
      length = ComputeVectorLength(dh, dv);
    uv = FixedDivide(dv, length), uh = FixedDivide(dh, length);
  }
  Fixed w = line.width;
  Fixed s = w > 2 * kOne ? w : 2 * kOne;
  Fixed inset = w <= 2 * kOne ? (2 * kOne - std::max(w, kOne / 4)) / 2 : 0;
  const LineTemplate& t = kTemplates[LineTemplateId(line.style, w) - 1];
  int32_t n = t.count;
  Fixed along[16], across[16];
  int32_t unit = s >> 4;
  for (int32_t k = 0; k < n; ++k) {
    along[k] = static_cast<Fixed>(int32_t{t.points[k].along} * unit / 3);
    across[k] = static_cast<Fixed>(int32_t{t.points[k].across} * unit / 3);
  }
  const StyleFit& fit = kFits[line.style];
  Fixed shift = fit.reference < 0 ? 0 : length - along[fit.reference];
  for (int32_t k = fit.moveFirst; k <= fit.moveLast; ++k) along[k] = fit.reference < 0 ? length : along[k] + shift;
  Fixed left = across[fit.leftEdge] + inset, right = across[fit.rightEdge] - inset;
  across[fit.leftEdge - 1] = across[fit.leftEdge] = left;
  across[fit.rightEdge - 1] = across[fit.rightEdge] = right;

  for (int32_t k = 0; k + 1 < n; ++k) {
    out[k].v = a.v + Scale(across[k], uh) - Scale(along[k], uv);
    out[k].h = a.h + Scale(across[k], uv) + Scale(along[k], uh);
  }

  // A line thinner than the base number of device pixels each side is drawn
  // that wide; tips become blunt and feather corners move in by a pixel.
  Fixed scale = line.viewScale > 0 ? line.viewScale : kOne;
  FixedPoint pixel{uh ? FixedDivide(uh, scale) : 0, uv ? FixedDivide(uv, scale) : 0};
  FixedPoint half{pixel.v / 2, pixel.h / 2};
  bool axisParallel = uv == 0 || uh == 0;
  Fixed base = axisParallel && !line.transform ? kOne / 2 : kOne;
  Fixed drawn = w <= 2 * kOne ? std::max(w, kOne / 4) : w;
  Fixed m = base - FixedMultiply(drawn, scale) / 2;
  FixedPoint g{0, 0};
  if (m > 0 && line.outputMode <= 0) g = {FixedMultiply(m, pixel.v), FixedMultiply(m, pixel.h)};
  for (int i = 0; i < kNudgeCounts[line.style]; ++i) {
    const PixelNudge& nudge = kNudges[line.style][i];
    const FixedPoint& d = nudge.which == 0 ? g : (nudge.which == 1 ? half : pixel);
    out[nudge.point].v += nudge.sign * d.v;
    out[nudge.point].h += nudge.sign * d.h;
  }
  if (line.transform)
    for (int32_t k = 0; k + 1 < n; ++k) out[k] = TransformPoint(out[k].v, out[k].h, line.transform);
  out[n - 1] = out[0];
  return static_cast<int16_t>(n);
}
