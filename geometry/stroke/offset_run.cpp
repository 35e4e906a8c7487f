#include "geometry/stroke/offset_run.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "geometry/clip/path_normalize.h"
#include "geometry/curves/curve_intersection.h"
#include "geometry/geometry_work.h"
#include "geometry/paths/path_segments.h"
#include "geometry/stroke/stroke_internal.h"

using namespace stroke_internal;

namespace {

constexpr Fixed kWeldDistance = 6000;  // offset ends this close are welded, not bridged
constexpr int16_t kMiterResult = 7;
constexpr size_t kLongestOffsetSubPath = 30000;  // points of the run, controls included

FixedPoint Mid(const FixedPoint& a, const FixedPoint& b) {
  return {static_cast<Fixed>((int64_t{a.v} + b.v) >> 1), static_cast<Fixed>((int64_t{a.h} + b.h) >> 1)};
}
bool Within(const FixedPoint& a, const FixedPoint& b, Fixed tolerance) {
  return std::llabs(int64_t{a.v} - b.v) <= tolerance && std::llabs(int64_t{a.h} - b.h) <= tolerance;
}

// Cubic k in walking order: backwards from the end for a negative distance,
// each cubic then taken in reverse.
BezierCurve WalkCubic(const FixedPoint* points, int cubics, int k, bool backward) {
  BezierCurve c = CubicAt(points + 3 * (backward ? cubics - 1 - k : k));
  if (backward) {
    std::swap(c.p0, c.p3);
    std::swap(c.p1, c.p2);
  }
  return c;
}

// The cubic cleaned of backward controls, with its straight flag.
BezierCurve Cleaned(BezierCurve c, bool* straight) {
  TidyCurveControls(&c);
  *straight = IsStraightCubic(c);
  return c;
}

int16_t CrossingCount(const BezierCurve& a, const BezierCurve& b, int16_t* count) {
  FixedRect ra, rb;
  GetControlPolygonBounds(a, &ra);
  GetControlPolygonBounds(b, &rb);
  return IntersectCurves(a, &ra, b, &rb, IntToFixed(1024), count);
}

// Every append is checked: a builder that cannot grow stops the run with the
// memory error instead of writing past its handle.
struct RunWriter {
  PathBuilder* b;
  int16_t error = 0;
  bool Append(const FixedPoint* points, int32_t n) {
    if (!error && n > 0) error = PathBuilderAppendPoints(b, points, n);
    return error == 0;
  }
  bool Append(const FixedPoint& p) { return Append(&p, 1); }
};

// Cuts loops out of the offset of one cubic, one per pass; a run of k cubics
// cannot hold more than k loops.
int16_t RemoveAllLoops(FixedPoint* points, int16_t* count) {
  for (int pass = *count / 3; pass > 0; --pass) {
    bool found = false;
    int16_t error = RemoveRunLoops(points, count, &found, nullptr);
    if (error || !found) return error;
  }
  return 0;
}

}  // namespace

int16_t RemoveRunLoops(FixedPoint* points, int16_t* count, bool* found, int16_t* remaining) {
  if (found) *found = false;
  const int cubics = (*count - 1) / 3;
  for (int i = 0; i < cubics; ++i) {
    BezierCurve a = CubicAt(points + 3 * i);
    for (int j = i + 1; j < cubics; ++j) {
      int16_t crossings = 0;
      int16_t error = CrossingCount(a, CubicAt(points + 3 * j), &crossings);
      if (error) return error;
      // Neighbours always meet at their shared anchor; only a second
      // crossing makes a loop of them.
      if (crossings != 1 && !(crossings == 2 && j == i + 1)) continue;
      const CurveIntersectionResults& r = CurveIntersectionBuffers();
      std::memcpy(points + 3 * i, r.piecesA, 4 * sizeof(FixedPoint));
      std::memcpy(points + 3 * j, r.piecesB + (crossings == 1 ? 3 : 6), 4 * sizeof(FixedPoint));
      std::memmove(points + 3 * i + 3, points + 3 * j, static_cast<size_t>(*count - 3 * j) * sizeof(FixedPoint));
      if (remaining) *remaining = static_cast<int16_t>(*count - 3 * j);
      *count = static_cast<int16_t>(*count - 3 * (j - i - 1));
      if (found) *found = true;
      return 0;
    }
  }
  return 0;
}

int16_t OffsetCurveRun(PathBuilder* b, const FixedPoint* points, int16_t count, Fixed distance, int16_t join,
                       bool closed, bool reverse) {
  RunWriter out{b};
  const int32_t s = WrittenCount(b);
  if (std::abs(int64_t{distance}) < 16 || count < 4) {
    if (!out.Append(points, count)) return out.error;
    if (reverse) ReversePoints(Written(b) + s, WrittenCount(b) - s);
    return 0;
  }
  const Fixed d = distance < 0 ? -distance : distance;
  const bool backward = distance < 0;
  const int cubics = (count - 1) / 3;
  FixedPoint* work = GeometryWorkPoints();
  FixedPoint joinPoints[13];
  int16_t result = 0;

  bool firstStraight;
  const BezierCurve firstCubic = Cleaned(WalkCubic(points, cubics, 0, backward), &firstStraight);
  BezierCurve cur = firstCubic, previousSource{};
  bool curStraight = firstStraight;
  int16_t corner = kJoinInnerCorner;  // the join result at the corner before cur
  FixedPoint pending{};
  int32_t lastStart = s;  // where the previous offset begins in the sub-path
  int16_t previousCount = 0;

  for (int k = 0; k < cubics; ++k) {
    // The offset of one cubic must fit the work buffer, whatever depth the
    // cubic's size asks for.
    int16_t depth = curStraight ? 0 : CapOffsetDepth(GetCurveSubdivisionDepth(cur, IntToFixed(64)), kWorkPointCapacity);
    int16_t n = static_cast<int16_t>(OffsetBezierCurve(cur, d, work, depth) - work);
    FixedPoint loopPieces[10];
    if (n > 4 && (closed || !SplitCurveAtLoop(cur, loopPieces))) {
      int16_t error = RemoveAllLoops(work, &n);
      if (error) return error;
    }

    if (k == 0) {
      lastStart = WrittenCount(b);
      out.Append(work, n - 1);
    } else if (corner == kMiterResult && (join == kJoinMiter || join == kJoinTightMiter) && curStraight) {
      // After a miter a straight piece runs from the miter point to its own end.
      Written(b)[WrittenCount(b) - 1] = work[n - 1];
      lastStart = WrittenCount(b) - 3;
    } else if (corner == kJoinInnerCorner) {
      if (!out.Append(pending)) return out.error;
      bool found = false;
      int16_t newCountA = 0, remainingB = 0;
      result = TrimRunsAtCrossing(Written(b) + lastStart, work, static_cast<int16_t>(WrittenCount(b) - lastStart), n,
                                  &found, &newCountA, &remainingB);
      if (found) {
        SetWrittenCount(b, lastStart + newCountA);
        lastStart = WrittenCount(b) - 1;
        out.Append(work + n - remainingB + 1, remainingB - 2);
      } else {
        FixedPoint* w = Written(b);
        int32_t last = WrittenCount(b) - 1;
        if (Within(w[last], work[0], kWeldDistance)) {
          FixedPoint m = Mid(w[last], work[0]);
          w[last - 1] = Add(w[last - 1], Sub(m, w[last]));
          w[last] = m;
          work[1] = Add(work[1], Sub(m, work[0]));
          lastStart = last;
          out.Append(work + 1, n - 2);
        } else {
          const FixedPoint bridge[2] = {w[last], work[0]};
          if (!out.Append(bridge, 2)) return out.error;
          lastStart = WrittenCount(b);
          out.Append(work, n - 1);
        }
      }
    } else if (corner == kJoinStraightOn) {
      // A smooth joint: both ends meet at their midpoint, tangents kept.
      FixedPoint m = Mid(pending, work[0]);
      FixedPoint* w = Written(b);
      int32_t last = WrittenCount(b) - 1;
      w[last] = Add(w[last], Sub(m, pending));
      work[1] = Add(work[1], Sub(m, work[0]));
      work[0] = m;
      int32_t newStart = WrittenCount(b);
      if (!out.Append(work, n - 1)) return out.error;
      int16_t crossings = 0;
      if (previousCount > 4 || n > 4) {
        int16_t error = CrossingCount(previousSource, cur, &crossings);
        if (error) return error;
      }
      if ((previousCount > 4 || n > 4) && crossings == 0) {
        // Loops across the joint, with the new offset's end taken in for the test.
        if (!out.Append(work[n - 1])) return out.error;
        int16_t joint = static_cast<int16_t>(WrittenCount(b) - lastStart);
        const int16_t before = joint;
        bool found = false;
        int16_t error = RemoveRunLoops(Written(b) + lastStart, &joint, &found, nullptr);
        if (error) return error;
        if (found) newStart = std::max(lastStart, newStart - (before - joint));
        SetWrittenCount(b, lastStart + joint - 1);
      }
      lastStart = newStart;
    } else {
      lastStart = WrittenCount(b);
      out.Append(work, n - 1);
    }
    if (out.error) return out.error;
    pending = work[n - 1];
    previousCount = n;
    previousSource = cur;

    if (k + 1 < cubics) {
      bool nextStraight;
      BezierCurve next = Cleaned(WalkCubic(points, cubics, k + 1, backward), &nextStraight);
      corner = join == kJoinNone ? kJoinInnerCorner
                                 : JoinOffsetCurves(cur, next, curStraight, nextStraight, d, join, nullptr, joinPoints);
      if (corner > 0) {
        if ((join == kJoinMiter || join == kJoinTightMiter) && corner == kMiterResult && curStraight) {
          // The straight offset ends at the miter point itself.
          Written(b)[WrittenCount(b) - 1] = joinPoints[2];
          out.Append(joinPoints + 3, 3);
        } else {
          out.Append(joinPoints, corner - 1);
        }
        if (out.error) return out.error;
        pending = joinPoints[corner - 1];
      }
      cur = next;
      curStraight = nextStraight;
    }
  }
  if (!out.Append(pending)) return out.error;

  if (closed) {
    FixedPoint first = Written(b)[s];
    int16_t close = join == kJoinNone ? kJoinInnerCorner
                                      : JoinOffsetCurves(cur, firstCubic, curStraight, firstStraight, d, join, &first,
                                                         joinPoints);
    if (close == kJoinInnerCorner) {
      int16_t crossings = 0;
      if (WrittenCount(b) - s >= 8) {
        FixedPoint* w = Written(b);
        result = CrossingCount(CubicAt(w + WrittenCount(b) - 4), CubicAt(w + s), &crossings);
      }
      FixedPoint* w = Written(b);
      int32_t last = WrittenCount(b) - 1;
      if (crossings == 1) {
        const CurveIntersectionResults& r = CurveIntersectionBuffers();
        std::memcpy(w + last - 3, r.piecesA, 4 * sizeof(FixedPoint));
        std::memcpy(w + s, r.piecesB + 3, 4 * sizeof(FixedPoint));
      } else if (Within(w[last], w[s], kWeldDistance)) {
        FixedPoint m = Mid(w[last], w[s]);
        w[last - 1] = Add(w[last - 1], Sub(m, w[last]));
        w[last] = m;
        w[s + 1] = Add(w[s + 1], Sub(m, w[s]));
        w[s] = m;
      } else {
        const FixedPoint bridge[3] = {w[last], w[s], w[s]};
        if (!out.Append(bridge, 3)) return out.error;
      }
    } else if (close > 0) {
      if (!out.Append(joinPoints + 1, close - 1)) return out.error;
    }
    FixedPoint* w = Written(b);
    int32_t last = WrittenCount(b) - 1;
    FixedPoint shift = Sub(w[s], w[last]);
    if (shift.v != 0 || shift.h != 0) {
      w[last] = w[s];
      w[last - 1] = Add(w[last - 1], shift);
    }
  }
  if (backward != reverse) ReversePoints(Written(b) + s, WrittenCount(b) - s);
  return result;
}

int16_t OffsetSubPathInto(PathBuilder* b, const SubPathRecord* subPath, Fixed distance, int16_t join, bool closed,
                          bool reverse) {
  // The source is copied first: it may live in a handle that the builder's
  // growth moves.
  const uint16_t flags = subPath->flags;
  const FixedRect bounds = subPath->bounds;
  const FixedPoint* stored = SubPathPoints(subPath);
  const int32_t storedCount = subPath->pointCount;
  if (distance == 0) {
    std::vector<FixedPoint> copy(stored, stored + storedCount);
    Current(b)->flags = flags;
    Current(b)->bounds = bounds;
    int32_t s = WrittenCount(b);
    int16_t error = PathBuilderAppendPoints(b, copy.data(), storedCount);
    if (error) return error;
    if (reverse) ReversePoints(Written(b) + s, WrittenCount(b) - s);
    return 0;
  }
  // A polygon is offset as the Bezier chain whose controls lie on its anchors.
  std::vector<FixedPoint> source;
  if (flags & kSubPathBezier) {
    source.assign(stored, stored + storedCount);
  } else {
    for (int32_t i = 0; i < storedCount; ++i) source.insert(source.end(), 3, stored[i]);
  }
  if (source.size() < 3) return 0;
  // A run's point count is 16-bit: a longer sub-path cannot be offset, and
  // saying so lets the caller drop the sub-path it began.
  if (source.size() > kLongestOffsetSubPath) return MemoryErrorOr108();
  const int32_t s = WrittenCount(b);
  int16_t error = PathBuilderAddPoint(b, {0, 0});
  if (error) return error;
  Current(b)->flags |= kSubPathBezier;
  error = OffsetCurveRun(b, source.data() + 1, static_cast<int16_t>(source.size() - 2), distance, join, closed, reverse);
  if (error) return error;
  FixedPoint* w = Written(b);
  int32_t last = WrittenCount(b) - 1;
  if (!closed) {
    w[s] = w[s + 1];
    FixedPoint trailing = w[last];
    return PathBuilderAddPoint(b, trailing);
  }
  w[s] = w[last - 1];
  FixedPoint trailing = w[s + 2];
  error = PathBuilderAddPoint(b, trailing);
  if (error) return error;
  return FinishBuilderSubPath(b, (flags & kSubPathHole) ? 1 : 0, reverse ? 1 : 0);
}
