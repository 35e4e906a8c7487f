// The cutting and re-walking step of normalisation: the crossing sub-paths of
// one path enter the clipping engine one after another with coincidence
// counts, and the arrangement is walked into new closed contours, each
// started at its leftmost point so that its orientation is known.
#include <algorithm>
#include <vector>

#include "geometry/clip/clip_engine.h"
#include "geometry/clip/normalize_internal.h"
#include "geometry/curves/curve_intersection.h"
#include "geometry/geometry_internal.h"
#include "geometry/geometry_work.h"
#include "geometry/paths/path_orientation.h"
#include "geometry/paths/path_set_operations.h"
#include "ui/progress.h"

using namespace geometry_internal;

namespace {

constexpr Fixed kOne = 0x10000;

ClipEdge& E(uint16_t i) { return ClipEdges()[i]; }
ClipVertex& V(uint16_t i) { return ClipVertices()[i]; }

int16_t EnteringProgress(int32_t edge) {
  NormalizeProgress& p = CurrentNormalizeProgress();
  if (!p.shown) return 0;
  int32_t count = ClipEngine().edgeCount;
  int32_t percent = 25 + (count ? static_cast<int32_t>(40LL * edge / count) : 0);
  if (percent <= p.last) return 0;
  p.last = percent;
  return GeometryCheckInterrupt(percent, 100) ? kUserInterrupted : 0;
}

void AddBounds(FixedRect* acc, const FixedRect& r) {
  if (acc) UnionFixedRects(*acc, r, *acc);
}

int16_t Vertex(bool large, const FixedPoint& p, uint16_t* out) {
  int32_t v = FindOrAddVertex(large, p);
  if (v == -1) return kMemoryFull;
  *out = static_cast<uint16_t>(v & 0xFFFF);
  return 0;
}

int16_t AddSubPathEdges(Handle path, int16_t index, uint16_t set, bool large, FixedRect* acc) {
  SubPathRecord* sp = PathSubPath(path, index);
  FixedRect bounds;
  ComputeSubPathPointBounds(sp, &bounds);
  AddBounds(acc, bounds);
  bool bezier = IsBezierSubPath(sp);
  int32_t anchors = SubPathAnchorCount(sp);
  if (anchors == 0) return 0;
  const FixedPoint* p = SubPathPoints(sp);
  uint16_t prev, cur, out;
  if (int16_t err = Vertex(large, bezier ? p[1] : p[0], &prev)) return err;
  for (int32_t k = 1; k < anchors; ++k) {
    p = SubPathPoints(PathSubPath(path, index));
    if (!bezier) {
      if (int16_t err = Vertex(large, p[k], &cur)) return err;
      if (int16_t err = AddLineEdge(set, prev, cur, true, &out)) return err;
      prev = cur;
      continue;
    }
    BezierCurve c{p[3 * k - 2], p[3 * k - 1], p[3 * k], p[3 * k + 1]};
    if (int16_t err = Vertex(large, c.p3, &cur)) return err;
    FixedPoint pieces[10];
    if (!IsCurveStraight(c) && SplitCurveAtLoop(c, pieces)) {
      uint16_t loop;
      if (int16_t err = Vertex(large, pieces[3], &loop)) return err;
      if (int16_t err = AddCurveEdge(set | kEdgeCurve, prev, loop, pieces[1], pieces[2], true, &out)) return err;
      if (int16_t err = AddCurveEdge(set | kEdgeCurve, loop, loop, pieces[4], pieces[5], true, &out)) return err;
      if (int16_t err = AddCurveEdge(set | kEdgeCurve, loop, cur, pieces[7], pieces[8], true, &out)) return err;
    } else if (int16_t err = AddCurveEdge(set | kEdgeCurve, prev, cur, c.p1, c.p2, true, &out)) {
      return err;
    }
    prev = cur;
  }
  return 0;
}

int16_t AddSubPathEdgesSelfCrossing(Handle path, int16_t index, uint16_t set, FixedRect* acc, bool large) {
  int32_t first = ClipEngine().edgeCount;
  if (int16_t err = AddSubPathEdges(path, index, set, large, acc)) return err;
  return IntersectEdgesForNormalize(large, EnteringProgress, true, set, first);
}

// Every live edge joins set 1: a piece shared the same way counts one copy
// more, one shared opposite ways cancels.
void JoinSetOne() {
  for (int16_t i = 0; i < ClipEngine().edgeCount; ++i) {
    uint16_t e = static_cast<uint16_t>(i);
    uint16_t f = E(e).flags;
    if (f == 0) continue;
    if ((f & 7) == 7) {
      DeleteEdge(e);
    } else if ((f & 7) == 3) {
      E(e).flags = static_cast<uint16_t>(((f & ~7) | kEdgeOfA) + kEdgeCountUnit);
    } else {
      E(e).flags = static_cast<uint16_t>((f & ~7) | kEdgeOfA);
    }
  }
}

// ---------------------------------------------------------------------------
// Tracing

BezierCurve SideFrom(uint16_t edge, int end) {
  BezierCurve c;
  ClipEdgeCurve(edge, &c);
  if (end == 1) c = {c.p3, c.p2, c.p1, c.p0};
  return c;
}

// The live edge leaving the vertex at (edge, end) that rises most steeply.
void OrientationAtVertex(uint16_t edge, int end, uint16_t* startEdge, int8_t* orientation) {
  const FixedPoint at = V(E(edge).end[end].vertex).point;
  uint16_t best = edge;
  int bestEnd = end;
  bool undecided = false;
  uint16_t ce = E(edge).end[end].next;
  int cn = E(edge).end[end].nextEnd;
  while (ce != kNoClipIndex && !(ce == edge && cn == end)) {
    bool bc = E(best).flags & kEdgeCurve, cc = E(ce).flags & kEdgeCurve;
    int8_t r = CompareSideSlopes(at, SideFrom(best, bestEnd), bc, SideFrom(ce, cn), cc);
    if (r > 0) best = ce, bestEnd = cn;
    if (r == 0) undecided = true;
    const ClipEdgeEnd& x = E(ce).end[cn];
    ce = x.next;
    cn = x.nextEnd;
  }
  *startEdge = best;
  *orientation = undecided ? 0 : (bestEnd == 0 ? 1 : -1);
}

// The leftmost point of an edge (ties: topmost): the end it lies on, or -1
// with its parameter when it lies inside a curve.
FixedPoint LeftmostPointOf(uint16_t edge, int* end, Fixed* t) {
  BezierCurve c;
  ClipEdgeCurve(edge, &c);
  auto before = [](const FixedPoint& a, const FixedPoint& b) { return a.h < b.h || (a.h == b.h && a.v < b.v); };
  FixedPoint best = c.p0;
  *end = 0;
  *t = 0;
  if (before(c.p3, best)) best = c.p3, *end = 1, *t = kOne;
  if (!(E(edge).flags & kEdgeCurve)) return best;
  Fixed t1 = kOne / 2, t2 = kOne / 2;
  int n = FindCurveExtremaParams(c.p0.h, c.p1.h, c.p2.h, c.p3.h, &t1, &t2);
  for (int k = 0; k < n; ++k) {
    Fixed at = k == 0 ? t1 : t2;
    FixedPoint p = GetCurvePointAt(c, at);
    if (before(p, best)) best = p, *end = -1, *t = at;
  }
  return best;
}

// The contour to trace next starts at the leftmost point of the live edges
// (ties: topmost), where its orientation shows.
bool PickStartEdge(uint16_t* edge, int8_t* orientation, FixedPoint* start) {
  int32_t found = -1;
  FixedPoint best{};
  int bestEnd = 0;
  Fixed bestT = 0;
  for (int16_t i = 0; i < ClipEngine().edgeCount; ++i) {
    const ClipEdge& e = E(static_cast<uint16_t>(i));
    if (e.flags == 0 || (found >= 0 && e.bounds.left > best.h)) continue;
    int end;
    Fixed t;
    FixedPoint p = LeftmostPointOf(static_cast<uint16_t>(i), &end, &t);
    if (found < 0 || p.h < best.h || (p.h == best.h && p.v < best.v)) {
      found = i;
      best = p;
      bestEnd = end;
      bestT = t;
    }
  }
  if (found < 0) return false;
  uint16_t l = static_cast<uint16_t>(found);
  *start = best;
  if (bestEnd >= 0) {
    OrientationAtVertex(l, bestEnd, edge, orientation);
    return true;
  }
  BezierCurve c;
  ClipEdgeCurve(l, &c);
  *edge = l;
  *orientation = static_cast<int8_t>(-CurveTurnAt(c, bestT));
  return true;
}

// The edge to leave by after arriving at (edge, end).
void NextEdgeAtVertex(uint16_t edge, int end, int16_t mode, int8_t orientation, uint16_t* next, int* nextEnd) {
  auto search = [&](bool counterClockwise, uint16_t* ne, int* nn) {
    const ClipEdgeEnd& start = E(edge).end[end];
    uint16_t ce = counterClockwise ? start.prev : start.next;
    int cn = counterClockwise ? start.prevEnd : start.nextEnd;
    while (ce != kNoClipIndex && !(ce == edge && cn == end)) {
      if (E(ce).flags != 0) {
        *ne = ce, *nn = cn;
        return;
      }
      const ClipEdgeEnd& x = E(ce).end[cn];
      ce = counterClockwise ? x.prev : x.next;
      cn = counterClockwise ? x.prevEnd : x.nextEnd;
    }
    *ne = edge, *nn = end;
  };
  search(mode == 3 && orientation == 1, next, nextEnd);
  if (mode <= 2 && *nextEnd == 1 && !(*next == edge && *nextEnd == end)) search(true, next, nextEnd);
}

// Under the non-zero rules an edge traced more than once is taken as that
// many parallel lanes, numbered from the side the clockwise ring meets first
// at the edge's start (so in the opposite order at its end). Each arrival is
// paired with a departure so that no two pairings at a vertex cross, and the
// lanes keep the contours that share an edge nested instead of overlapping.
struct EdgeLanes {
  std::vector<int32_t> base;   // per edge: its first lane's index in used
  std::vector<uint8_t> used;
  int Copies(uint16_t edge) const { return base[edge + 1] - base[edge]; }
  bool Used(uint16_t edge, int lane) const { return used[static_cast<size_t>(base[edge] + lane)] != 0; }
  void Use(uint16_t edge, int lane) { used[static_cast<size_t>(base[edge] + lane)] = 1; }
};

EdgeLanes LanesOfLiveEdges() {
  EdgeLanes lanes;
  int32_t count = ClipEngine().edgeCount;
  lanes.base.resize(static_cast<size_t>(count) + 1);
  int32_t total = 0;
  for (int32_t i = 0; i < count; ++i) {
    lanes.base[static_cast<size_t>(i)] = total;
    uint16_t f = E(static_cast<uint16_t>(i)).flags;
    if (f != 0) total += EdgeCount(f) + 1;
  }
  lanes.base[static_cast<size_t>(count)] = total;
  lanes.used.assign(static_cast<size_t>(total), 0);
  return lanes;
}

struct LaneEnd {
  uint16_t edge;
  uint8_t end;  // 0: leaves the vertex, 1: arrives at it
  uint8_t lane;
  bool operator==(const LaneEnd&) const = default;
};

// The departure paired with the arrival at `in`, the lane `open` counting as
// unused at the vertex it leaves. False when the vertex does not balance.
bool PairedDeparture(const LaneEnd& in, const EdgeLanes& lanes, const LaneEnd& open, LaneEnd* out) {
  std::vector<LaneEnd> ring;
  uint16_t ce = in.edge;
  int cn = in.end;
  do {
    if (E(ce).flags != 0) {
      int copies = lanes.Copies(ce);
      for (int i = 0; i < copies; ++i) {
        LaneEnd x{ce, static_cast<uint8_t>(cn), static_cast<uint8_t>(cn == 0 ? i : copies - 1 - i)};
        if (!lanes.Used(ce, x.lane) || x == open) ring.push_back(x);
      }
    }
    const ClipEdgeEnd& x = E(ce).end[cn];
    ce = x.next;
    cn = x.nextEnd;
  } while (ce != kNoClipIndex && !(ce == in.edge && cn == in.end));
  // Arrivals open, departures close; starting after the lowest running sum
  // every departure finds its arrival on the stack.
  int32_t sum = 0, lowest = 0;
  size_t from = 0;
  for (size_t i = 0; i < ring.size(); ++i) {
    sum += ring[i].end == 1 ? 1 : -1;
    if (sum < lowest) lowest = sum, from = i + 1;
  }
  if (sum != 0) return false;
  std::vector<size_t> open_;
  for (size_t k = 0; k < ring.size(); ++k) {
    size_t i = (from + k) % ring.size();
    if (ring[i].end == 1) {
      open_.push_back(i);
    } else if (!open_.empty()) {
      size_t j = open_.back();
      open_.pop_back();
      if (ring[j] == in) {
        *out = ring[i];
        return true;
      }
    }
  }
  return false;
}

SubPathRecord* Current(PathBuilder& b) { return reinterpret_cast<SubPathRecord*>(b.current); }

void CutBackTo(PathBuilder& b, int32_t points) {
  Current(b)->pointCount = static_cast<int16_t>(points);
  b.write = b.current + kSubPathHeaderSize + 8 * points;
}

// The contour revisits the point it leaves from: the loop in between is cut
// out of it and kept as a closed contour of its own (the area it bounds is
// part of the fill).
struct CutLoop {
  std::vector<FixedPoint> points;
  std::vector<bool> clean;  // per segment: its edge was consumed at its only traversal
};

void CutOutRevisitedLoop(PathBuilder& b, bool bezier, std::vector<bool>* clean, std::vector<CutLoop>* loops) {
  SubPathRecord* sp = Current(b);
  FixedPoint* p = SubPathPoints(sp);
  int32_t n = sp->pointCount;
  const FixedPoint last = p[n - 1];
  int32_t step = bezier ? 3 : 1, from = bezier ? n - 4 : n - 3, first = bezier ? 1 : 0;
  for (int32_t k = from; k > first; k -= step)
    if (p[k] == last) {
      CutLoop loop;
      if (bezier) loop.points.push_back(p[n - 2]);
      loop.points.insert(loop.points.end(), p + k, p + n);
      if (bezier) loop.points.push_back(p[k + 1]);
      size_t segment = static_cast<size_t>(bezier ? (k - 1) / 3 : k);
      if (segment < clean->size()) {
        loop.clean.assign(clean->begin() + static_cast<std::ptrdiff_t>(segment), clean->end());
        clean->resize(segment);
      }
      loops->push_back(std::move(loop));
      CutBackTo(b, k + 1);
      return;
    }
}

bool ContourClosed(const SubPathRecord* sp, bool bezier) {
  const FixedPoint* p = SubPathPoints(sp);
  int32_t n = sp->pointCount;
  if (bezier) return n >= 6 && p[n - 2] == p[1];
  return n >= 4 && p[n - 1] == p[0];
}

DoubledPoint SegmentMidpointDoubled(const SubPathRecord* sp, int32_t segment, bool bezier) {
  const FixedPoint* p = SubPathPoints(sp);
  if (!bezier) return {int64_t{p[segment].v} + p[segment + 1].v, int64_t{p[segment].h} + p[segment + 1].h};
  DoubledPoint m;
  BezierCurve c{p[3 * segment + 1], p[3 * segment + 2], p[3 * segment + 3], p[3 * segment + 4]};
  GetCurveMidpointDoubled64(c, &m.v, &m.h);
  return m;
}

}  // namespace

NormalizeProgress& CurrentNormalizeProgress() {
  static NormalizeProgress progress{false, 0};
  return progress;
}

int16_t BuildNormalizeArrangement(Handle path, bool /*dropOverlaps*/, int32_t anchors, bool large, bool* allIn) {
  ClipEngineState& engine = ClipEngine();
  NormalizeProgress& progress = CurrentNormalizeProgress();
  if (progress.shown) progress.last = 25;
  engine.vertexCount = 0;
  engine.edgeCount = 0;
  if (!AllocateClipTables(anchors)) return kMemoryFull;
  FixedRect setOne = kEmptyFixedRect;
  *allIn = true;
  auto fail = [&](int16_t err) {
    engine.busy = 0;
    return err;
  };
  for (int16_t i = 0; i < PathData(path)->subPathCount; ++i) {
    SubPathRecord* sp = PathSubPath(path, i);
    if (!(sp->flags & kSubPathCrossesSomething)) {
      *allIn = false;
      continue;
    }
    bool first = engine.edgeCount == 0;
    uint16_t set = first ? kEdgeOfA : kEdgeOfB;
    FixedRect entered = kEmptyFixedRect;
    FixedRect* acc = first ? &setOne : &entered;
    bool selfCrossing = SubPathSelfIntersects(sp);
    int16_t err = selfCrossing ? AddSubPathEdgesSelfCrossing(path, i, set, acc, large)
                               : AddSubPathEdges(path, i, set, large, acc);
    if (err) return fail(err);
    if (first) continue;
    FixedRect grown = setOne;
    InsetFixedRect(grown, -16, -16);
    if (RectsMeet(entered, grown))
      if ((err = IntersectEdgesForNormalize(large, EnteringProgress, false, 0, 0))) return fail(err);
    JoinSetOne();
    UnionFixedRects(setOne, entered, setOne);
  }
  if (int16_t err = LinkAllEdges(true)) return fail(err);
  return 0;
}

int16_t TraceNormalizedContours(bool hasCurves, bool keepOuterOnly, int16_t mode, Handle* outPath, Handle* outTable) {
  ClipEngineState& engine = ClipEngine();
  NormalizeProgress& progress = CurrentNormalizeProgress();
  PathBuilder b;
  if (!PathBuilderCreate(&b, 20, engine.edgeCount + 20)) {
    engine.busy = 0;
    return kMemoryFull;
  }
  PathData(b.path)->flags = static_cast<uint16_t>(0x80A0 | (hasCurves ? 0x0404 : 0));
  if (progress.shown) progress.last = 65;
  Handle table = AllocateHandle(0);
  auto fail = [&](int16_t err) {
    FreeHandle(b.path);
    if (table) FreeHandle(table);
    engine.busy = 0;
    return err;
  };
  if (!table) return fail(kMemoryFull);
  if (mode >= 2)
    for (int16_t i = 0; i < engine.edgeCount; ++i)
      if (E(static_cast<uint16_t>(i)).flags & kEdgeCountUnit) DeleteEdge(static_cast<uint16_t>(i));
  int32_t total = std::max<int32_t>(engine.edgeCount, 1), consumed = 0;
  std::vector<int16_t> keptIndexes;
  EdgeLanes lanes = LanesOfLiveEdges();
  std::vector<uint8_t> visitedMark(engine.vertexCount, 0);
  std::vector<uint16_t> visited;
  for (;;) {
    if (progress.shown) {
      int32_t percent = 65 + static_cast<int32_t>(25LL * consumed / total);
      if (percent > progress.last) {
        progress.last = percent;
        if (GeometryCheckInterrupt(percent, 100)) return fail(kUserInterrupted);
      }
    }
    uint16_t edge;
    int8_t orientation;
    FixedPoint start;
    if (!PickStartEdge(&edge, &orientation, &start)) break;
    if (int16_t err = PathBuilderBeginSubPath(&b, 500)) return fail(err);
    Current(b)->flags = hasCurves ? kSubPathBezier : 0;
    Current(b)->bounds = kEmptyFixedRect;
    SubPathOrderEntry entry{static_cast<uint16_t>(PathData(b.path)->subPathCount - 1), kNoTestSegment, start,
                            orientation, 0};
    auto emit = [&](const FixedPoint& p) { return PathBuilderAddPoint(&b, p) == 0; };
    uint16_t startVertex = E(edge).end[0].vertex;
    FixedPoint remembered = E(edge).end[0].control;
    if (!emit(V(startVertex).point) || (hasCurves && !emit(V(startVertex).point))) return fail(kMemoryFull);
    bool copiesUsed = false;
    std::vector<CutLoop> loops;
    std::vector<bool> clean;
    uint16_t cur = edge;
    int depart = 0;
    // Non-zero rules: the contour starts on the outermost lane of its first
    // edge, which stays open until the contour closes on it.
    const bool paired = mode <= 1;
    const LaneEnd first{edge, 0, static_cast<uint8_t>(orientation < 0 ? lanes.Copies(edge) - 1 : 0)};
    int lane = first.lane;
    visited.clear();
    if (paired) {
      visitedMark[startVertex] = 1;
      visited.push_back(startVertex);
    }
    auto consume = [&](uint16_t e, uint16_t flags) {
      if (EdgeCount(flags) > 0) {
        E(e).flags = static_cast<uint16_t>((flags - kEdgeCountUnit) | kEdgeSelected | kEdgeDone);
        copiesUsed = true;
      } else {
        DeleteEdge(e);
        ++consumed;
      }
    };
    for (;;) {
      uint16_t f = E(cur).flags;
      if (!paired && (f & kEdgeSelected)) CutOutRevisitedLoop(b, hasCurves, &clean, &loops);
      int arrive = 1 - depart;
      if (hasCurves && (!emit(E(cur).end[depart].control) || !emit(E(cur).end[arrive].control)))
        return fail(kMemoryFull);
      uint16_t arrival = E(cur).end[arrive].vertex;
      if (!emit(V(arrival).point)) return fail(kMemoryFull);
      bool closed = arrival == startVertex;
      uint16_t next = cur;
      int nextEnd = arrive;
      int nextLane = 0;
      if (paired) {
        LaneEnd out;
        if (PairedDeparture({cur, static_cast<uint8_t>(arrive), static_cast<uint8_t>(lane)}, lanes, first, &out)) {
          closed = out == first;
          next = out.edge, nextEnd = out.end, nextLane = out.lane;
        } else if (!closed) {
          NextEdgeAtVertex(cur, arrive, mode, orientation, &next, &nextEnd);
          while (nextLane + 1 < lanes.Copies(next) && lanes.Used(next, nextLane)) ++nextLane;
        }
      } else if (!closed) {
        NextEdgeAtVertex(cur, arrive, mode, orientation, &next, &nextEnd);
      }
      // The first segment whose edge is consumed at its only traversal tests
      // the inside: its midpoint lies on no other contour.
      clean.push_back(EdgeCount(f) == 0 && !(f & kEdgeDone));
      if (paired) {
        lanes.Use(cur, lane);
        // The first edge is consumed when the contour ends.
        if (cur != first.edge || depart != 0 || lane != first.lane) consume(cur, f);
        // A vertex met again closes a loop of its own, cut out so that
        // the contour stays simple.
        if (visitedMark[arrival]) {
          CutOutRevisitedLoop(b, hasCurves, &clean, &loops);
        } else {
          visitedMark[arrival] = 1;
          visited.push_back(arrival);
        }
      } else {
        consume(cur, f);
      }
      if (closed && hasCurves) {
        if (!emit(remembered)) return fail(kMemoryFull);
        SubPathRecord* sp = Current(b);
        SubPathPoints(sp)[0] = SubPathPoints(sp)[sp->pointCount - 3];
      }
      if (closed) break;
      bool deadEnd = next == cur && nextEnd == arrive;
      if (deadEnd || E(next).flags == 0 || (mode <= 1 && nextEnd == 1)) break;
      cur = next;
      depart = nextEnd;
      lane = nextLane;
    }
    if (paired) {
      if (E(first.edge).flags != 0) consume(first.edge, E(first.edge).flags);
      for (uint16_t v : visited) visitedMark[v] = 0;
    }
    auto firstClean = [](const std::vector<bool>& flags) {
      auto at = std::find(flags.begin(), flags.end(), true);
      return at == flags.end() ? kNoTestSegment : static_cast<uint16_t>(at - flags.begin());
    };
    entry.testSegment = firstClean(clean);
    SubPathRecord* sp = Current(b);
    DoubledPoint testPoint{};
    if (entry.testSegment != kNoTestSegment) testPoint = SegmentMidpointDoubled(sp, entry.testSegment, hasCurves);
    bool keep = ContourClosed(sp, hasCurves);
    if (keep) {
      ComputeSubPathBounds(sp);
      sp->flags |= 0x0300;
      PathData(b.path)->flags &= ~kPathBoundsValid;
    }
    if (keep && keepOuterOnly && entry.testSegment != kNoTestSegment) {
      for (int16_t k : keptIndexes)
        if (SubPathContainsDoubledPoint(testPoint.v, testPoint.h, b.path, k)) keep = false;
    }
    if (!keep) {
      PathBuilderForgetSubPath(&b);
    } else {
      keptIndexes.push_back(static_cast<int16_t>(entry.subPath));
      if (!InsertOrderEntry(table, entry)) return fail(kMemoryFull);
    }
    for (const CutLoop& loop : loops) {
      size_t minimum = hasCurves ? 6 : 4;
      if (loop.points.size() < minimum) continue;
      int32_t size = static_cast<int32_t>(loop.points.size());
      if (int16_t err = PathBuilderBeginSubPath(&b, size)) return fail(err);
      if (PathBuilderAppendPoints(&b, loop.points.data(), size)) return fail(kMemoryFull);
      SubPathRecord* piece = Current(b);
      piece->flags = static_cast<uint16_t>((hasCurves ? kSubPathBezier : 0) | 0x0300);
      ComputeSubPathBounds(piece);
      SubPathOrderEntry e{static_cast<uint16_t>(PathData(b.path)->subPathCount - 1), firstClean(loop.clean), {}, 0, 0};
      e.orientation = SubPathOrientation(SubPathPoints(piece), piece->pointCount, hasCurves, &e.extreme);
      if (!InsertOrderEntry(table, e)) return fail(kMemoryFull);
      keptIndexes.push_back(static_cast<int16_t>(e.subPath));
    }
    if (copiesUsed)
      for (int16_t i = 0; i < engine.edgeCount; ++i) E(static_cast<uint16_t>(i)).flags &= ~kEdgeSelected;
  }
  PathData(b.path)->flags &= ~kPathClassValid;
  PathBuilderFinish(&b);
  engine.busy = 0;
  *outPath = b.path;
  *outTable = table;
  return 0;
}

namespace {

void DiscardBuilt(PathBuilder* b) { PathBuilderForgetSubPath(b); }

}  // namespace

int16_t FinishBuilderSubPath(PathBuilder* b, int16_t directionA, int16_t directionB) {
  PathRecord* record = PathData(b->path);
  if (record->subPathCount == 0) return 0;
  int16_t index = static_cast<int16_t>(record->subPathCount - 1);
  bool differ = (directionA != 0) != (directionB != 0);
  SubPathRecord* sp = Current(*b);
  bool bezier = IsBezierSubPath(sp);
  if (differ) ReverseSubPath(b->path, index);
  sp = Current(*b);
  if (!SubPathSelfIntersects(sp)) {
    bool clockwise = SubPathOrientation(SubPathPoints(sp), sp->pointCount, bezier, nullptr) == 1;
    if (differ) ReverseSubPath(b->path, index);
    if (!clockwise) DiscardBuilt(b);
    return 0;
  }
  if (differ) ReverseSubPath(b->path, index);
  // Normalised alone, in a path of its own.
  Handle alone = NewEmptyPath();
  if (!alone || PathAppendSubPathCopy(alone, b->path, index) != 0) {
    if (alone) FreeHandle(alone);
    return kMemoryFull;
  }
  if (differ) ReverseSubPath(alone, 0);
  ClipEngineState& engine = ClipEngine();
  SubPathRecord* only = PathSubPath(alone, 0);
  FixedRect bounds;
  ComputeSubPathPointBounds(only, &bounds);
  InsetFixedRect(bounds, -16, -16);
  engine.workBounds = bounds;
  engine.vertexCount = 0;
  engine.edgeCount = 0;
  CurrentNormalizeProgress() = {false, 0};
  if (!AllocateClipTables(SubPathAnchorCount(only))) {
    FreeHandle(alone);
    return kMemoryFull;
  }
  int16_t err = AddSubPathEdgesSelfCrossing(alone, 0, kEdgeOfA, nullptr, bezier);
  if (!err) err = LinkAllEdges(true);
  Handle traced = kNoHandle, table = kNoHandle;
  if (!err) err = TraceNormalizedContours(bezier, false, kNormalizePositive, &traced, &table);
  engine.busy = 0;
  FreeHandle(alone);
  if (err) return err;
  if (PathData(traced)->subPathCount > 0) OrientSubPathsNonZero(&traced, table, false, false);
  FreeHandle(table);
  DiscardBuilt(b);
  for (int16_t i = 0; !err && i < PathData(traced)->subPathCount; ++i) {
    SubPathRecord* piece = PathSubPath(traced, i);
    if ((err = PathBuilderBeginSubPath(b, std::max<int32_t>(500, piece->pointCount)))) break;
    piece = PathSubPath(traced, i);
    uint16_t flags = piece->flags & ~kSubPathHasFlags;
    err = PathBuilderAppendPoints(b, SubPathPoints(piece), piece->pointCount);
    if (err) break;
    Current(*b)->flags = flags;
    Current(*b)->bounds = piece->bounds;
    if (differ) {
      ReverseSubPath(b->path, static_cast<int16_t>(PathData(b->path)->subPathCount - 1));
      Current(*b)->flags |= kSubPathHole;
    }
  }
  FreeHandle(traced);
  return err;
}
