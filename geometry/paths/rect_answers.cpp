#include "geometry/paths/rect_answers.h"

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "geometry/paths/path_set_operations.h"

namespace {

// The set operations' own reach: bounds grown by 16 and compared.
constexpr std::int64_t kReach = 17;

bool Meet(const FixedRect& a, const FixedRect& b, std::int64_t grow) {
  return std::int64_t{a.left} - grow <= b.right && std::int64_t{a.right} + grow >= b.left &&
         std::int64_t{a.top} - grow <= b.bottom && std::int64_t{a.bottom} + grow >= b.top;
}

// Whether the segment from p to q meets the rectangle [l, r] x [t, b]
// (closed): the segment clipped to it, in doubles.
bool SegmentMeets(double pv, double ph, double qv, double qh, double l, double t, double r, double b) {
  double lo = 0, hi = 1;
  const double dh = qh - ph, dv = qv - pv;
  const auto clip = [&](double p, double q) {
    if (p == 0) return q >= 0;
    const double u = q / p;
    if (p < 0) {
      if (u > hi) return false;
      if (u > lo) lo = u;
    } else {
      if (u < lo) return false;
      if (u < hi) hi = u;
    }
    return true;
  };
  return clip(-dh, ph - l) && clip(dh, r - ph) && clip(-dv, pv - t) && clip(dv, b - pv) && lo <= hi;
}

// Twice a polygon sub-path's signed area, in square units.
double DoubledArea(const FixedPoint* p, int32_t n) {
  double sum = 0;
  for (int32_t i = 0; i < n; ++i) {
    const FixedPoint& a = p[i];
    const FixedPoint& c = p[(i + 1) % n];
    sum += static_cast<double>(a.h) * c.v - static_cast<double>(c.h) * a.v;
  }
  return sum;
}

}  // namespace

int RectMeetsPathClearly(const FixedRect& rect, Handle b) {
  if (rect.right <= rect.left || rect.bottom <= rect.top) return -1;
  PathRecord* record = PathData(b);
  if (!record) return -1;
  const double m = kClearRectMargin;
  // Inside by the margin (evidence of meeting), and out to the margin
  // (what must stay clear for the middle to decide).
  const double il = rect.left + m, it = rect.top + m, ir = rect.right - m, ib = rect.bottom - m;
  const double ol = rect.left - m, ot = rect.top - m, orr = rect.right + m, ob = rect.bottom + m;
  const bool inner = il < ir && it < ib;
  bool near = false;
  std::vector<FixedPoint> anchors;
  std::vector<uint8_t> curved;
  for (int16_t s = 0; s < record->subPathCount; ++s) {
    const SubPathRecord* sp = reinterpret_cast<const SubPathRecord*>(reinterpret_cast<const uint8_t*>(record) +
                                                                     PathOffsets(record)[s]);
    const int32_t count = sp->pointCount;
    if (count <= 0) continue;
    const FixedPoint* p = SubPathPoints(sp);
    // A Bezier sub-path's anchors, each segment straight where its control
    // points lie on its ends.
    anchors.clear();
    curved.clear();
    bool anyCurve = false;
    if (IsBezierSubPath(sp)) {
      const int32_t n = count / 3;
      for (int32_t k = 0; k < n; ++k) {
        anchors.push_back(p[3 * k + 1]);
        const int32_t next = (k + 1) % n;
        const bool bent = !(p[3 * k + 2] == p[3 * k + 1]) || !(p[3 * next] == p[3 * next + 1]);
        curved.push_back(bent);
        anyCurve |= bent;
      }
    } else {
      anchors.assign(p, p + count);
      curved.assign(anchors.size(), 0);
    }
    const int32_t n = static_cast<int32_t>(anchors.size());
    // A piece too thin to hold the margin's square, or bounded by curves,
    // says nothing of meeting.
    const bool solid = !anyCurve && n >= 3 && std::abs(DoubledArea(anchors.data(), n)) >= 2 * m * m;
    for (int32_t i = 0; i < n; ++i) {
      const int32_t next = (i + 1) % n;
      const FixedPoint& a = anchors[i];
      const FixedPoint& c = anchors[next];
      if (curved[i]) {
        // The curve lies within its four points' bounds.
        const FixedPoint& c1 = p[3 * i + 2];
        const FixedPoint& c2 = p[3 * next];
        const double l = std::min({a.h, c.h, c1.h, c2.h}), r = std::max({a.h, c.h, c1.h, c2.h});
        const double t = std::min({a.v, c.v, c1.v, c2.v}), b2 = std::max({a.v, c.v, c1.v, c2.v});
        if (r >= ol && l <= orr && b2 >= ot && t <= ob) near = true;
        continue;
      }
      if (!SegmentMeets(a.v, a.h, c.v, c.h, ol, ot, orr, ob)) continue;
      if (solid && inner && SegmentMeets(a.v, a.h, c.v, c.h, il, it, ir, ib)) return 1;
      near = true;
    }
  }
  if (near) return -1;
  // No edge within the margin: the rectangle lies wholly inside b or
  // wholly outside it, as its middle does.
  const Fixed v = static_cast<Fixed>((int64_t{rect.top} + rect.bottom) / 2);
  const Fixed h = static_cast<Fixed>((int64_t{rect.left} + rect.right) / 2);
  return PathContainsPoint(v, h, b, nullptr, nullptr, false) ? 1 : 0;
}

bool RectsClearlyLeave(const std::vector<FixedRect>& inside, const FixedRect& other) {
  if (other.right < other.left || other.bottom < other.top) return false;
  const std::int64_t m = kClearRectMargin;
  for (const FixedRect& r : inside) {
    const std::int64_t left = std::int64_t{r.left} + m, right = std::int64_t{r.right} - m;
    const std::int64_t top = std::int64_t{r.top} + m, bottom = std::int64_t{r.bottom} - m;
    if (right <= left || bottom <= top) continue;
    if (left < other.left - m || right > other.right + m || top < other.top - m || bottom > other.bottom + m)
      return true;
  }
  return false;
}

int RectUnionMeetsPathClearly(const std::vector<FixedRect>& rects, Handle b) {
  if (IsPathEmpty(&b)) return 0;
  FixedRect bounds{};
  GetPathBounds(b, &bounds);
  bool unsure = false;
  for (const FixedRect& r : rects) {
    if (r.right <= r.left || r.bottom <= r.top) continue;
    if (!Meet(r, bounds, kReach)) continue;  // beyond the operations' reach
    const int clear = RectMeetsPathClearly(r, b);
    if (clear == 1) return 1;
    if (clear < 0) unsure = true;
  }
  return unsure ? -1 : 0;
}
