// Joining contours: every other contour is spliced into the first through a
// pair of straight bridges out and back along one segment, whose ends are
// drawn at random among the anchors until the bridge crosses no contour.
#include "geometry/paths/path_join.h"

#include <cstdlib>
#include <vector>

#include "geometry/curves/bezier.h"
#include "geometry/curves/curve_intersection.h"
#include "geometry/paths/path_builder.h"
#include "geometry/paths/path_conversions.h"
#include "geometry/paths/path_segments.h"

namespace {

uint32_t g_seed = 0;

// Random draws per join before every pair of anchors is tried in turn; the
// draws alone might never end for contours that few bridges can reach.
constexpr int kRandomDrawsPerJoin = 200;

struct Contour {
  bool bezier;
  std::vector<FixedPoint> points;
  int32_t Anchors() const { return bezier ? static_cast<int32_t>(points.size()) / 3 : static_cast<int32_t>(points.size()); }
  int32_t Per() const { return bezier ? 3 : 1; }
  const FixedPoint& Anchor(int32_t k) const { return points[bezier ? 3 * k + 1 : k]; }
};

// W becomes A0 ... Ak1, Bk2 ... Blast (= B0), B1 ... Bk2, Ak1, ... Alast.
void SpliceSubPathAtAnchors(Contour& w, int32_t k1, const Contour& s, int32_t k2) {
  const int32_t e = w.Per(), aW = w.Anchors(), aS = s.Anchors();
  if (k1 == aW - 1) k1 = 0;
  if (k2 == aS - 1) k2 = 0;
  std::vector<FixedPoint> tail(w.points.begin() + (k1 + 1) * e, w.points.end());
  std::vector<FixedPoint> out(w.points.begin(), w.points.begin() + (k1 + 1) * e);
  size_t firstInserted = out.size();
  out.insert(out.end(), s.points.begin() + k2 * e, s.points.begin() + aS * e);
  if (k2 > 0) out.insert(out.end(), s.points.begin() + e, s.points.begin() + (k2 + 1) * e);
  size_t lastInserted = out.size() - e;
  size_t repeated = out.size();
  out.insert(out.end(), w.points.begin() + k1 * e, w.points.begin() + (k1 + 1) * e);
  out.insert(out.end(), tail.begin(), tail.end());
  if (w.bezier) {
    // Both bridges are straight: the controls at their ends lie on their anchors.
    out[k1 * 3 + 2] = out[k1 * 3 + 1];
    out[firstInserted] = out[firstInserted + 1];
    out[lastInserted + 2] = out[lastInserted + 1];
    out[repeated] = out[repeated + 1];
  }
  w.points = std::move(out);
}

}  // namespace

int32_t RandomUpTo(int32_t k) {
  g_seed = g_seed * 1103515245u + 12345u;
  int32_t r = static_cast<int16_t>(g_seed >> 16);
  if (r == -32768) r = 0;
  return std::abs(r) % (k + 1);
}

bool BridgeCrossesPath(Handle path, const FixedPoint& p1, const FixedPoint& p2) {
  PathRecord* record = PathData(path);
  bool curves = PathHasCurves(path);
  BezierCurve bridge = {p1, p1, p2, p2};
  for (int16_t c = 0; c < record->subPathCount; ++c) {
    SubPathRecord* sp = PathSubPath(path, c);
    const FixedPoint* p = SubPathPoints(sp);
    int32_t n = sp->pointCount;
    if (!curves) {
      for (int32_t i = 0; i + 1 < n; ++i) {
        const FixedPoint &a = p[i], &b = p[i + 1];
        if (a == p1 || a == p2 || b == p1 || b == p2) continue;
        FixedPoint at;
        if (IntersectSegments(p1.v, p1.h, p2.v, p2.h, a.v, a.h, b.v, b.h, &at) != 0) return true;
      }
    } else {
      for (int32_t i = 1; i < n - 3; i += 3) {
        if (p[i] == p1 || p[i] == p2 || p[i + 3] == p1 || p[i + 3] == p2) continue;
        BezierCurve seg = {p[i], p[i + 1], p[i + 2], p[i + 3]};
        int16_t count = 0;
        if (IntersectCurves(bridge, nullptr, seg, nullptr, IntToFixed(1024), &count) == 0 && count > 0) return true;
      }
    }
  }
  return false;
}

bool JoinSubPathsIntoOne(Handle path) {
  if (!path || ValidatePathRecord(path) != 0) return false;
  int16_t contours = PathData(path)->subPathCount;
  if (contours < 2) return false;
  const int32_t m = contours - 1;

  // The work is done on a copy so that a join that cannot be completed
  // leaves the caller's path exactly as it was.
  Handle work = path;
  PathReplaceWithCopy(&work);
  if (!work) return false;
  bool curves = PathHasCurves(work);
  if (curves && ConvertPathToBezier(work, true) != 0) {
    FreeHandle(work);
    return false;
  }
  std::vector<Contour> all(contours);
  for (int16_t c = 0; c < contours; ++c) {
    SubPathRecord* sp = PathSubPath(work, c);
    const FixedPoint* p = SubPathPoints(sp);
    all[c] = {curves, std::vector<FixedPoint>(p, p + sp->pointCount)};
    if (all[c].Anchors() == 0) {
      // A contour without anchors cannot be bridged to.
      FreeHandle(work);
      return false;
    }
  }
  Contour joined = all[0];
  std::vector<bool> isJoined(contours, false);
  isJoined[0] = true;
  for (int32_t remaining = m; remaining > 0; --remaining) {
    int32_t j = -1, k1 = 0, k2 = 0;
    for (int draw = 0; draw < kRandomDrawsPerJoin && j < 0; ++draw) {
      int32_t cj;
      do cj = RandomUpTo(m);
      while (isJoined[cj]);
      int32_t a1 = RandomUpTo(joined.Anchors() - 1), a2 = RandomUpTo(all[cj].Anchors() - 1);
      if (!BridgeCrossesPath(work, joined.Anchor(a1), all[cj].Anchor(a2))) j = cj, k1 = a1, k2 = a2;
    }
    for (int32_t cj = 1; cj <= m && j < 0; ++cj) {
      if (isJoined[cj]) continue;
      for (int32_t a1 = 0; a1 < joined.Anchors() && j < 0; ++a1)
        for (int32_t a2 = 0; a2 < all[cj].Anchors() && j < 0; ++a2)
          if (!BridgeCrossesPath(work, joined.Anchor(a1), all[cj].Anchor(a2))) j = cj, k1 = a1, k2 = a2;
    }
    if (j < 0 || joined.points.size() + all[j].points.size() + 3 > 0x7FFF) {
      FreeHandle(work);
      return false;
    }
    isJoined[j] = true;
    SpliceSubPathAtAnchors(joined, k1, all[j], k2);
  }

  Handle single = NewEmptyPath();
  int16_t total = static_cast<int16_t>(joined.points.size());
  uint16_t flags = curves ? kSubPathBezier : 0;
  if (!single || PathAddSubPathWithPoints(single, joined.points.data(), total, total, 0, flags) != 0) {
    if (single) FreeHandle(single);
    FreeHandle(work);
    return false;
  }
  PathData(single)->flags = PathData(path)->flags;
  PathCopyInto(single, path);
  FreeHandle(single);
  FreeHandle(work);
  InvalidatePathCache(path, -1);
  return false;
}
