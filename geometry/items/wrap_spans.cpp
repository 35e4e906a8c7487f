#include "geometry/items/wrap_spans.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "geometry/paths/path_builder.h"
#include "geometry/paths/path_conversions.h"
#include "geometry/paths/path_record.h"
#include "geometry/paths/path_set_operations.h"

namespace {

constexpr Fixed kFlatRise = 256;  // edges rising less than 1/256 pt have no slope

struct WrapEdge {
  FixedPoint top;
  FixedPoint bottom;
  Fixed slope;  // horizontal change per unit of vertical change
  std::int8_t direction;
};

struct WrapState {
  bool built = false;
  Handle runaround = kNoHandle;
  Handle shape = kNoHandle;
  Fixed left = 0, right = 0, depth = 0, leftIndent = 0, rightIndent = 0;
  Handle obstacles = kNoHandle;
  FixedRect obstacleBounds{};
  bool rectangle = false;
  std::vector<WrapEdge> edges;
  std::size_t cursor = 0;
  Fixed lastTop = 0;
  Handle spans = kNoHandle;
};

WrapState gWrap;

Handle CopyOf(Handle path) {
  if (!path) return kNoHandle;
  Handle copy = NewEmptyPath();
  if (copy) PathCopyInto(path, copy);
  return copy;
}

bool SameArea(Handle a, Handle b) {
  if (!a || !b) return a == b;
  return PathsCoverSameArea(a, b);
}

void FreeState() {
  DisposeHandleAndClear(&gWrap.runaround);
  DisposeHandleAndClear(&gWrap.shape);
  DisposeHandleAndClear(&gWrap.obstacles);
  gWrap.edges.clear();
  gWrap.built = false;
}

// Comb sort by top point, vertical first, then horizontal.
void SortEdges(std::vector<WrapEdge>& edges) {
  auto before = [](const WrapEdge& a, const WrapEdge& b) {
    return a.top.v != b.top.v ? a.top.v < b.top.v : a.top.h < b.top.h;
  };
  std::size_t gap = edges.size();
  bool swapped = true;
  while (gap >= 2 || swapped) {
    gap = gap * 100 / 130;
    if (gap == 9 || gap == 10) gap = 11;
    if (gap < 3) gap = 1;
    swapped = false;
    for (std::size_t i = 0; i + gap < edges.size(); ++i) {
      if (before(edges[i + gap], edges[i])) {
        std::swap(edges[i], edges[i + gap]);
        swapped = true;
      }
    }
    if (gap == 1 && !swapped) break;
  }
}

void BuildEdgeTable() {
  gWrap.edges.clear();
  gWrap.cursor = 0;
  Handle path = gWrap.obstacles;
  if (!path) return;
  const GeometrySettings settings = GetGeometrySettings();
  const bool keepHorizontal = settings.fileVersion > 8 || settings.keepsHorizontalWrapEdges;
  for (std::int16_t s = 0; s < PathData(path)->subPathCount; ++s) {
    SubPathRecord* sub = PathSubPath(path, s);
    const FixedPoint* p = SubPathPoints(sub);
    for (std::int16_t k = 0; k + 1 < sub->pointCount; ++k) {
      const FixedPoint a = p[k], b = p[k + 1];
      WrapEdge edge;
      edge.direction = static_cast<std::int8_t>(b.v > a.v ? 1 : b.v < a.v ? -1 : 0);
      if (edge.direction == 0 && !keepHorizontal) continue;
      if (edge.direction == 0 && a.h == b.h) continue;
      edge.top = edge.direction >= 0 ? a : b;
      edge.bottom = edge.direction >= 0 ? b : a;
      const Fixed rise = edge.bottom.v - edge.top.v;
      edge.slope = rise >= kFlatRise ? FixedDivide(edge.bottom.h - edge.top.h, rise) : 0;
      gWrap.edges.push_back(edge);
    }
  }
  SortEdges(gWrap.edges);
}

Fixed EdgeHAt(const WrapEdge& e, Fixed v) {
  if (e.slope == 0) return v >= e.bottom.v ? e.bottom.h : e.top.h;
  return e.top.h + FixedMultiply(e.slope, v - e.top.v);
}

struct Stretch {
  Fixed from, to;
};

// The stretches of a line across the obstacles where it lies inside them
// (even-odd rule).
void InsideStretches(Fixed v, std::vector<Stretch>* out) {
  std::vector<Fixed> crossings;
  for (const WrapEdge& e : gWrap.edges) {
    if (e.direction == 0) continue;
    // Half-open in v so that a vertex shared by two edges counts once.
    if (e.top.v <= v && v < e.bottom.v) crossings.push_back(EdgeHAt(e, v));
  }
  std::sort(crossings.begin(), crossings.end());
  for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) out->push_back({crossings[i], crossings[i + 1]});
}

struct BandResult {
  std::vector<Stretch> free;
  Fixed nextTop;  // where to look next, or kFixedMax
};

void ScanBand(Fixed t, Fixed h, Fixed effLeft, Fixed effRight, Fixed w, BandResult* result) {
  const Fixed bottom = t + h;
  while (gWrap.cursor + 1 < gWrap.edges.size() && gWrap.edges[gWrap.cursor].bottom.v < t &&
         gWrap.edges[gWrap.cursor].top.v < t)
    ++gWrap.cursor;
  std::vector<Stretch> blocked;
  std::vector<const WrapEdge*> inBand;
  for (std::size_t i = 0; i < gWrap.edges.size(); ++i) {
    const WrapEdge& e = gWrap.edges[i];
    if (e.top.v >= bottom || e.bottom.v <= t) {
      if (!(e.direction == 0 && e.top.v >= t && e.top.v <= bottom)) continue;
    }
    const Fixed v0 = std::max(t, e.top.v), v1 = std::min(bottom, e.bottom.v);
    Fixed h0 = e.direction == 0 ? e.top.h : EdgeHAt(e, v0);
    Fixed h1 = e.direction == 0 ? e.bottom.h : EdgeHAt(e, v1);
    if (h0 > h1) std::swap(h0, h1);
    blocked.push_back({h0, h1});
    if (e.direction != 0) inBand.push_back(&e);
  }
  InsideStretches(t, &blocked);
  InsideStretches(bottom, &blocked);
  std::sort(blocked.begin(), blocked.end(), [](const Stretch& a, const Stretch& b) { return a.from < b.from; });
  // The free stretches between the blocked ones, inside the effective width.
  Fixed cursor = effLeft;
  std::vector<Stretch> gaps;
  for (const Stretch& s : blocked) {
    if (s.to < cursor) continue;
    if (s.from > cursor) gaps.push_back({cursor, std::min(s.from, effRight)});
    cursor = std::max(cursor, s.to);
    if (cursor >= effRight) break;
  }
  if (cursor < effRight) gaps.push_back({cursor, effRight});
  for (const Stretch& g : gaps)
    if (g.to > g.from) result->free.push_back(g);

  // Where the band goes next: the earliest top at which a too-narrow gap,
  // widening downwards along its two side edges, reaches the minimum width;
  // otherwise the next edge event below t.
  Fixed next = kFixedMax;
  for (const WrapEdge& e : gWrap.edges) {
    if (e.top.v > t) next = std::min(next, e.top.v);
    if (e.bottom.v > t) next = std::min(next, e.bottom.v);
  }
  auto sideAt = [&](Fixed h, bool leftSide, Fixed* slope, Fixed* lowerEnd) {
    // The edge (or the column side) that bounds a gap at h on the band's top.
    for (const WrapEdge* e : inBand) {
      if (EdgeHAt(*e, t) == h || EdgeHAt(*e, bottom) == h) {
        *slope = e->slope;
        *lowerEnd = e->bottom.v;
        return true;
      }
    }
    if ((leftSide && h == effLeft) || (!leftSide && h == effRight)) {
      *slope = 0;
      *lowerEnd = kFixedMax;
      return true;
    }
    return false;
  };
  Fixed estimate = kFixedMax;
  for (const Stretch& g : result->free) {
    if (g.to - g.from >= w) continue;
    Fixed sl, sr, endL, endR;
    if (!sideAt(g.from, true, &sl, &endL) || !sideAt(g.to, false, &sr, &endR)) continue;
    const Fixed widening = sr - sl;
    if (widening <= 0) continue;
    // The gap on the band's top line, where a widening gap is narrowest.
    const Fixed topGap = g.to - g.from;
    Fixed depth = FixedDivide(w - topGap, widening);
    depth = std::clamp<Fixed>(depth, 1, gWrap.depth);
    const Fixed candidate = t + depth;
    if (candidate < std::min(endL, endR)) estimate = std::min(estimate, candidate);
  }
  result->nextTop = estimate < next ? estimate : next;
  if (result->nextTop == kFixedMax) result->nextTop = gWrap.obstacleBounds.bottom > t ? gWrap.obstacleBounds.bottom : kFixedMax;
}

// Indents follow the box's shape: each run of the shape's contours that
// keeps its vertical direction gets a band of the indent's width inside it,
// on the left side for the left indent and the right side for the right one.
void AddIndentBands(Handle inside, Fixed leftIndent, Fixed rightIndent, Handle obstacles) {
  for (std::int16_t s = 0; s < PathData(inside)->subPathCount; ++s) {
    SubPathRecord* sub = PathSubPath(inside, s);
    std::vector<FixedPoint> points;
    const FixedPoint* p = SubPathPoints(sub);
    for (std::int16_t k = 0; k < sub->pointCount; ++k)
      if (points.empty() || !(points.back() == p[k])) points.push_back(p[k]);
    if (points.size() > 1 && points.back() == points.front()) points.pop_back();
    if (points.size() < 2) continue;
    // Clockwise outer contours go down their right side; holes the other way.
    const bool clockwise = SubPathHoleTest(PathSubPath(inside, s)) <= 0;
    const std::size_t n = points.size();
    std::size_t start = 0;
    while (start < n) {
      int direction = 0;
      std::size_t end = start;
      while (end + 1 <= n) {
        const FixedPoint& a = points[end % n];
        const FixedPoint& b = points[(end + 1) % n];
        const int d = b.v > a.v ? 1 : b.v < a.v ? -1 : 0;
        if (direction != 0 && d != 0 && d != direction) break;
        if (d != 0) direction = d;
        ++end;
        if (end == n) break;
      }
      if (direction != 0 && end > start) {
        const bool rightSide = (direction > 0) == clockwise;
        const Fixed shift = rightSide ? -rightIndent : leftIndent;
        if (shift != 0) {
          std::vector<FixedPoint> band;
          for (std::size_t k = start; k <= end; ++k) band.push_back(points[k % n]);
          for (std::size_t k = end + 1; k-- > start;) band.push_back({points[k % n].v, points[k % n].h + shift});
          band.push_back(band.front());
          if (band.size() > 4) {
            Handle piece = NewEmptyPath();
            if (piece && PathAddSubPathWithPoints(piece, band.data(), static_cast<std::int16_t>(band.size()),
                                                  static_cast<std::int16_t>(band.size()), 0, 0) == 0) {
              PathData(piece)->flags = kPathCreated | kPathClosed;
              UpdatePathBounds(piece);
              if (PathData(obstacles)->subPathCount == 0) PathCopyInto(piece, obstacles);
              else PathUnion(obstacles, piece, obstacles);
            }
            DisposeHandleAndClear(&piece);
          }
        }
      }
      start = end > start ? end : start + 1;
    }
  }
}

void RecordSpans(const std::vector<Stretch>& free, Fixed t, Fixed h) {
  if (!gWrap.spans) return;
  for (const Stretch& s : free) {
    if (s.to - s.from < kWrapMinimumSpan) continue;
    auto* header = DerefHandleAs<WrapSpanListHeader>(gWrap.spans);
    if (header->count >= header->capacity) {
      const std::uint16_t capacity = static_cast<std::uint16_t>(header->capacity + 10);
      if (!ResizeHandle(gWrap.spans, sizeof(WrapSpanListHeader) + capacity * sizeof(WrapSpanEntry))) return;
      header = DerefHandleAs<WrapSpanListHeader>(gWrap.spans);
      header->capacity = capacity;
    }
    WrapSpanEntry entry{s.from, s.to - s.from};
    std::memcpy(reinterpret_cast<std::uint8_t*>(header) + sizeof(WrapSpanListHeader) +
                    header->count * sizeof(WrapSpanEntry),
                &entry, sizeof entry);
    header->count++;
    header->bandHeight = h;
    header->bandTop = t;
  }
}

}  // namespace

void BuildWrapEdges(std::uint16_t runaroundKind, Handle runaround, Fixed columnLeft, Fixed columnRight,
                    Fixed columnDepth, Handle shape, Fixed leftIndent, Fixed rightIndent, bool multiSpan) {
  Handle area = runaroundKind == 2 ? runaround : kNoHandle;
  const bool same = gWrap.built && gWrap.left == columnLeft && gWrap.right == columnRight &&
                    gWrap.depth == columnDepth && (gWrap.shape != kNoHandle) == (shape != kNoHandle) &&
                    (!shape || (gWrap.leftIndent == leftIndent && gWrap.rightIndent == rightIndent &&
                                SameArea(gWrap.shape, shape))) &&
                    SameArea(gWrap.runaround, area);
  if (multiSpan) {
    DisposeWrapSpanList();
    gWrap.spans = AllocateHandleClear(sizeof(WrapSpanListHeader) + 10 * sizeof(WrapSpanEntry));
    if (gWrap.spans) DerefHandleAs<WrapSpanListHeader>(gWrap.spans)->capacity = 10;
  }
  if (same) return;
  FreeState();
  gWrap.left = columnLeft, gWrap.right = columnRight, gWrap.depth = columnDepth;
  gWrap.leftIndent = leftIndent, gWrap.rightIndent = rightIndent;
  gWrap.runaround = CopyOf(area);
  gWrap.shape = CopyOf(shape);
  gWrap.built = true;
  Handle column = NewRectPath({0, columnLeft, columnDepth, columnRight});
  Handle obstacles = NewEmptyPath();
  if (!column || !obstacles) {
    DisposeHandleAndClear(&column);
    DisposeHandleAndClear(&obstacles);
    gWrap.built = false;
    return;
  }
  if (area) PathIntersect(column, area, obstacles);
  if (shape) {
    // The parts of the column outside the box's shape are obstacles too.
    Handle outside = NewEmptyPath();
    Handle inside = NewEmptyPath();
    if (outside && inside) {
      PathSubtract(column, shape, outside);
      if (PathData(obstacles)->subPathCount == 0) PathCopyInto(outside, obstacles);
      else if (PathData(outside)->subPathCount > 0) PathUnion(obstacles, outside, obstacles);
      PathIntersect(column, shape, inside);
      FlattenPathInPlace(inside);
      if (leftIndent != 0 || rightIndent != 0) AddIndentBands(inside, leftIndent, rightIndent, obstacles);
    }
    DisposeHandleAndClear(&outside);
    DisposeHandleAndClear(&inside);
  }
  DisposeHandleAndClear(&column);
  FlattenPathInPlace(obstacles);
  gWrap.obstacles = obstacles;
  GetPathBounds(obstacles, &gWrap.obstacleBounds);
  gWrap.rectangle = PathData(obstacles)->subPathCount == 1 && IsPathRectangle(obstacles);
  BuildEdgeTable();
  gWrap.lastTop = 0;
}

void DisposeWrapEdges() { FreeState(); }

std::int32_t WrapCacheSize() {
  if (!gWrap.built) return 0;
  std::int32_t bytes = 0;
  for (Handle h : {gWrap.runaround, gWrap.shape, gWrap.obstacles})
    if (h) bytes += GetHandleSize(h) + 8;
  return bytes;
}

void DisposeWrapSpanList() { DisposeHandleAndClear(&gWrap.spans); }

Handle GetWrapSpanList() { return gWrap.spans; }

Fixed FindFreeSpan(Fixed top, Fixed* heightInTopOut, Fixed* minWidthInLeftOut, Fixed leftInset, Fixed rightInset,
                   bool insetFlag) {
  const Fixed h = *heightInTopOut, w = *minWidthInLeftOut;
  if (gWrap.spans) {
    auto* header = DerefHandleAs<WrapSpanListHeader>(gWrap.spans);
    header->count = 0, header->nextSpan = 0;
  }
  if (gWrap.shape) {
    rightInset = 0;
    if (!insetFlag) leftInset = 0;
  }
  const Fixed effLeft = gWrap.left + leftInset, effRight = gWrap.right - rightInset;
  if (top < gWrap.lastTop) gWrap.cursor = 0;
  gWrap.lastTop = top;
  Fixed t = top;
  if (t > gWrap.depth - h || effRight - effLeft < w) return 0;
  const FixedRect& b = gWrap.obstacleBounds;
  const bool empty = !gWrap.obstacles || PathData(gWrap.obstacles)->subPathCount == 0;
  auto whole = [&](Fixed at) {
    *heightInTopOut = at;
    *minWidthInLeftOut = effLeft;
    RecordSpans({{effLeft, effRight}}, at, h);
    return effRight - effLeft;
  };
  if (empty || t + h <= b.top || t >= b.bottom || b.right <= gWrap.left || b.left >= gWrap.right) return whole(t);
  if (gWrap.rectangle) {
    const Fixed leftWidth = b.left - effLeft, rightWidth = effRight - b.right;
    if (std::max(leftWidth, rightWidth) >= w) {
      *heightInTopOut = t;
      if (leftWidth >= rightWidth) {
        *minWidthInLeftOut = effLeft;
        return leftWidth;
      }
      *minWidthInLeftOut = b.right;
      return rightWidth;
    }
    if (b.bottom > gWrap.depth - h) return 0;
    return whole(b.bottom);
  }
  for (int guard = 0; guard < 100000; ++guard) {
    if (t > gWrap.depth - h) return 0;
    BandResult band;
    ScanBand(t, h, effLeft, effRight, w, &band);
    const Stretch* best = nullptr;
    for (const Stretch& s : band.free)
      if (s.to - s.from >= w && (!best || s.to - s.from > best->to - best->from)) best = &s;
    if (best) {
      RecordSpans(band.free, t, h);
      *heightInTopOut = t;
      *minWidthInLeftOut = best->from;
      return best->to - best->from;
    }
    if (band.nextTop == kFixedMax || band.nextTop <= t) {
      if (b.bottom > t) t = b.bottom;
      else return 0;
      if (t > gWrap.depth - h) return 0;
      return whole(t);
    }
    t = band.nextTop;
  }
  return 0;
}
