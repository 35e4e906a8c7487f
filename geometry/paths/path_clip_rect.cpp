// Clipping a path to a rectangle, one edge at a time: every contour is cut
// where it crosses the edge's line, the runs on the inner side are kept and
// reconnected along the line. Points within 16 units of a line lie on it.
#include "geometry/paths/path_clip_rect.h"

#include <cstdlib>

#include "geometry/geometry_internal.h"
#include "geometry/items/fixed_geometry.h"
#include "geometry/paths/path_builder.h"

using namespace geometry_internal;

namespace {

constexpr int32_t kBand = 16;

struct Contour {
  uint16_t flags;  // kept while the contour is copied whole; 0 once it is cut
  std::vector<FixedPoint> points;
};

Fixed Across(const FixedPoint& p, int side) { return (side & 1) ? p.h : p.v; }
Fixed Along(const FixedPoint& p, int side) { return (side & 1) ? p.v : p.h; }

Fixed LineOf(const FixedRect& r, int side) {
  switch (side) {
    case 0: return r.top;
    case 1: return r.left;
    case 2: return r.bottom;
    default: return r.right;
  }
}

bool InBand(const FixedPoint& p, const FixedRect& r, int side) {
  return std::llabs(int64_t{Across(p, side)} - LineOf(r, side)) <= kBand;
}

// On the kept side of the line, the line itself included.
bool OnKeptSide(const FixedPoint& p, const FixedRect& r, int side) {
  Fixed c = Across(p, side), line = LineOf(r, side);
  return side < 2 ? c >= line : c <= line;
}

FixedRect PointBounds(const std::vector<FixedPoint>& points) {
  FixedRect b = kEmptyFixedRect;
  for (const FixedPoint& p : points) {
    if (p.v < b.top) b.top = p.v;
    if (p.v > b.bottom) b.bottom = p.v;
    if (p.h < b.left) b.left = p.h;
    if (p.h > b.right) b.right = p.h;
  }
  return b;
}

// The crossing of the line on the segment from p to e (e beyond the band).
FixedPoint CrossingPoint(const FixedPoint& p, const FixedPoint& e, Fixed line, int side) {
  bool horizontal = !(side & 1);  // the line is v = line for sides 0 and 2
  Fixed eA = horizontal ? e.v : e.h, pA = horizontal ? p.v : p.h;
  Fixed eB = horizontal ? e.h : e.v, pB = horizontal ? p.h : p.v;
  Fixed along = eB;
  if (pB != eB) {
    if (FileVersion() >= 10) {
      along = Clamp32(int64_t{eB} + MulDivSaturated(pB - eB, line - eA, pA - eA));
    } else {
      double d = static_cast<double>(eB) +
                 (static_cast<double>(pB - eB) / static_cast<double>(pA - eA)) * static_cast<double>(line - eA);
      along = Clamp32(static_cast<int64_t>(d));
    }
  }
  return horizontal ? FixedPoint{line, along} : FixedPoint{along, line};
}

// Drops what the last appended point made redundant: a repeat of the point
// before it, or the middle of three points running along the line.
void TidyTail(std::vector<FixedPoint>& out, int side) {
  size_t c = out.size();
  if (c > 1) {
    const FixedPoint& a = out[c - 2];
    const FixedPoint& b = out[c - 1];
    if (std::llabs(int64_t{a.v} - b.v) < kBand && std::llabs(int64_t{a.h} - b.h) < kBand) {
      out.pop_back();
      c--;
    }
  }
  if (c > 2) {
    int64_t x = Across(out[c - 3], side), y = Across(out[c - 2], side), z = Across(out[c - 1], side);
    if (std::llabs(x - y) < kBand && std::llabs(y - z) < kBand && std::llabs(x - z) < kBand) {
      out[c - 2] = out[c - 1];
      out.pop_back();
    }
  }
}

void Append(std::vector<FixedPoint>& out, const FixedPoint& p, int side) {
  out.push_back(p);
  TidyTail(out, side);
}

struct WorkEntry {
  FixedPoint point;
  int32_t exitOf;  // the crossing this contour leaves through, or -1 for a point
};

// Sorts the first m entries of order by the crossings' places along the line:
// a comb sort whose gap shrinks by 100/130, with 9 and 10 taken as 11.
void SortCrossingsAlongLine(std::vector<int32_t>& order, int32_t m, const std::vector<SideCrossing>& crossings,
                            int side) {
  int32_t gap = m;
  bool swapped = true;
  while (gap > 1 || swapped) {
    gap = gap < 3 ? 1 : gap * 100 / 130;
    if (gap == 9 || gap == 10) gap = 11;
    swapped = false;
    for (int32_t j = 0; j < m - gap; ++j) {
      if (Along(crossings[order[j]].point, side) > Along(crossings[order[j + gap]].point, side)) {
        std::swap(order[j], order[j + gap]);
        swapped = true;
      }
    }
  }
}

// Appends to out the kept parts of one contour for one side.
void ClipContourToSide(const Contour& contour, std::vector<SideCrossing>& crossings, const FixedRect& rect,
                       int side, std::vector<Contour>& out) {
  const std::vector<FixedPoint>& pts = contour.points;
  int32_t k = static_cast<int32_t>(crossings.size());
  if (k == 0) {
    // Without crossings every point beyond the band lies on one side. A
    // contour beyond the line that only reaches into the band is not kept:
    // its bounds meet the rectangle, but its area lies outside.
    for (const FixedPoint& p : pts) {
      if (!InBand(p, rect, side)) {
        if (!OnKeptSide(p, rect, side)) return;
        break;
      }
    }
    FixedRect b = PointBounds(pts);
    if (!pts.empty() && RectsMeet(b, rect)) out.push_back(contour);
    return;
  }
  int32_t n = static_cast<int32_t>(pts.size());
  int32_t f = 0;
  while (f < n && InBand(pts[f], rect, side)) ++f;
  if (f == n) return;
  bool inside = OnKeptSide(pts[f], rect, side);
  const bool startsInside = inside;

  std::vector<WorkEntry> work;
  work.reserve(pts.size() + crossings.size() + 1);
  int32_t met = 0;
  for (int32_t i = f; i <= n - 2; ++i) {
    if (inside) work.push_back({pts[i], -1});
    if (met < k && crossings[met].position == i) {
      crossings[met].position = static_cast<int32_t>(work.size());
      work.push_back(inside ? WorkEntry{crossings[met].point, met} : WorkEntry{crossings[met].point, -1});
      inside = !inside;
      ++met;
    }
  }
  // The crossings along the line: those met in the walk, and the one hidden
  // in the points before f when the contour leaves or re-enters the kept
  // side through them (the walk then met an odd number).
  std::vector<SideCrossing> line(crossings.begin(), crossings.begin() + met);
  if (f > 0) {
    // The points before f lie on the line. When the contour reaches f from
    // the kept side, or comes back to it on the kept side, they are part of
    // the kept outline and all of them are needed: point 0 alone would cut
    // off whatever they span along the line.
    int32_t upTo = (startsInside || inside) ? f : 1;
    int32_t first = static_cast<int32_t>(work.size());
    for (int32_t i = 0; i < upTo; ++i) work.push_back({pts[i], -1});
    if (startsInside && !inside) {
      line.push_back({pts[0], first, 0});
    } else if (!startsInside && inside) {
      line.push_back({pts[f - 1], static_cast<int32_t>(work.size()), 0});
      work.push_back({pts[f - 1], static_cast<int32_t>(line.size()) - 1});
    }
  }
  if (work.empty()) return;
  const int32_t lineCount = static_cast<int32_t>(line.size());

  std::vector<int32_t> order(lineCount), placeOf(lineCount);
  for (int32_t j = 0; j < lineCount; ++j) order[j] = j;
  SortCrossingsAlongLine(order, lineCount, line, side);
  for (int32_t j = 0; j < lineCount; ++j) {
    line[order[j]].order = j;
    placeOf[order[j]] = j;
  }

  const int32_t w = static_cast<int32_t>(work.size());
  std::vector<bool> used(w, false);
  if (k == 2) {
    Contour piece{0, {}};
    for (const WorkEntry& e : work) Append(piece.points, e.point, side);
    if (!piece.points.empty() && !(piece.points.back() == piece.points.front()))
      Append(piece.points, piece.points.front(), side);
    out.push_back(std::move(piece));
    return;
  }
  // Which crossing each work entry stands for: an exit mark names its own;
  // an entry is the crossing whose position it holds.
  std::vector<int32_t> crossingAt(w, -1);
  for (int32_t c = 0; c < lineCount; ++c) {
    int32_t at = line[c].position;
    if (at >= 0 && at < w) crossingAt[at] = c;
  }
  for (int32_t i = 0; i < w; ++i)
    if (work[i].exitOf >= 0) crossingAt[i] = work[i].exitOf;
  auto isExit = [&](int32_t i) { return work[i].exitOf >= 0; };
  for (;;) {
    int32_t i0 = 0;
    while (i0 < w && used[i0]) ++i0;
    if (i0 == w) return;
    Contour piece{0, {}};
    int32_t i = i0, dir = 1;
    // Every entry is visited at most twice on the way back to i0; a contour
    // whose crossings do not pair up is closed where the bound runs out.
    for (int32_t steps = 2 * w + 2; steps > 0; --steps) {
      const WorkEntry& e = work[i];
      int32_t c = crossingAt[i];
      // A kept run ends at its exit when walked forward. A contour that
      // crosses itself can have two exits (or two entries) next to each
      // other along the line; the run reached from an exit is then walked
      // back from its own exit to its entry, which keeps the even-odd area.
      bool runEnds = c >= 0 && (dir > 0 ? isExit(i) : !isExit(i));
      if (runEnds) {
        Append(piece.points, e.point, side);
        used[i] = true;
        int32_t j = placeOf[c];
        int32_t partner = (j % 2 == 0) ? j + 1 : j - 1;
        if (partner < lineCount && line[order[partner]].position >= 0 && line[order[partner]].position < w) {
          i = line[order[partner]].position;
          dir = isExit(i) ? -1 : 1;
        } else {
          // The last crossing has no partner along the line: the run goes
          // on with the entry that follows it in the contour.
          i = (i + dir + w) % w;
        }
      } else {
        if (!used[i]) Append(piece.points, e.point, side);
        used[i] = true;
        i = (i + dir + w) % w;
      }
      if (i == i0) break;
    }
    if (!piece.points.empty()) Append(piece.points, piece.points.front(), side);
    out.push_back(std::move(piece));
  }
}

}  // namespace

int32_t FindNextSideCrossing(const FixedPoint* points, int32_t count, int32_t from, const FixedRect& rect,
                             int side) {
  int32_t i = from;
  while (i < count && InBand(points[i], rect, side)) ++i;
  if (i >= count) return -1;
  int64_t line = LineOf(rect, side);
  bool before = Across(points[i], side) < line - kBand;
  for (int32_t r = i + 1; r < count; ++r) {
    int64_t c = Across(points[r], side);
    if (before ? c >= line + kBand : c <= line - kBand) return r;
  }
  return -1;
}

void FindSideCrossings(const FixedPoint* points, int32_t count, int side, const FixedRect& rect,
                       std::vector<SideCrossing>* crossings) {
  crossings->clear();
  if (count <= 0) return;
  std::vector<FixedPoint> all(points, points + count);
  FixedRect b = GrownRect(PointBounds(all), kBand);
  bool wholeKept = (side == 0 && rect.top < b.top) || (side == 1 && rect.left < b.left) ||
                   (side == 2 && rect.bottom > b.bottom) || (side == 3 && rect.right > b.right);
  if (wholeKept) return;
  Fixed line = LineOf(rect, side);
  for (int32_t e = FindNextSideCrossing(points, count, 0, rect, side); e > 0;
       e = FindNextSideCrossing(points, count, e, rect, side)) {
    crossings->push_back({CrossingPoint(points[e - 1], points[e], line, side), e - 1, 0});
  }
  size_t n = crossings->size();
  if (n == 1 || (n % 2 == 1 && FileVersion() >= 9))
    crossings->push_back({points[count - 1], count - 1, 0});
}

bool PathClipToRect(const FixedRect& rect, Handle path, Handle result) {
  if (!path || ValidatePathRecord(path) != 0) return false;
  ClassifyPath(path);
  FixedRect bounds;
  GetPathBounds(path, &bounds);
  if (PathData(path)->flags & kPathHasCurves) bounds = GrownRect(bounds, kBand);
  FixedRect inter;
  bool meets = IntersectFixedRects(rect, bounds, &inter);
  if (!meets || int64_t{inter.bottom} - inter.top <= kBand || int64_t{inter.right} - inter.left <= kBand) {
    if (result) MakePathEmpty(result);
    return false;
  }
  if (IsPathRectangle(path)) {
    if (result) SetPathToRect(result, inter);
    return true;
  }
  FixedRect within;
  IntersectFixedRects(bounds, GrownRect(rect, 17), &within);
  if (EqualFixedRects(within, bounds)) {
    if (result && result != path) PathCopyInto(path, result);
    return true;
  }

  std::vector<Contour> current;
  PathRecord* record = PathData(path);
  uint16_t headerFlags = record->flags;
  for (int16_t i = 0; i < record->subPathCount; ++i) {
    SubPathRecord* sp = PathSubPath(path, i);
    const FixedPoint* p = SubPathPoints(sp);
    current.push_back({static_cast<uint16_t>(sp->flags & ~kSubPathHasFlags),
                       std::vector<FixedPoint>(p, p + sp->pointCount)});
  }
  std::vector<SideCrossing> crossings;
  for (int side = 0; side < 4; ++side) {
    std::vector<Contour> next;
    for (const Contour& c : current) {
      FindSideCrossings(c.points.data(), static_cast<int32_t>(c.points.size()), side, rect, &crossings);
      ClipContourToSide(c, crossings, rect, side, next);
    }
    current = std::move(next);
  }

  bool content = !current.empty() && !(current.size() == 1 && current[0].points.empty());
  if (!result) return content;

  Handle output = NewEmptyPath();
  if (!output) return false;
  PathData(output)->flags = headerFlags;
  for (const Contour& c : current) {
    int16_t total = static_cast<int16_t>(c.points.size());
    if (c.points.size() > 0x7FFF || PathAddSubPathWithPoints(output, c.points.data(), total, total, 0, c.flags) != 0) {
      // Leaving a piece out would hand back a path that looks clipped but
      // lacks part of its area: give up and keep result as it was.
      FreeHandle(output);
      return false;
    }
  }
  InvalidatePathCache(output, -1);
  // The result is grown first so that the copy itself cannot fail half-way.
  if (GetHandleSize(result) < PathByteSize(output) && !ResizeHandle(result, PathByteSize(output))) {
    FreeHandle(output);
    return false;
  }
  PathCopyInto(output, result);
  FreeHandle(output);
  return content;
}
