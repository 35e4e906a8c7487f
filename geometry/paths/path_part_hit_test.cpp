// The search of a path's anchors and control points under the mouse, for
// point editing; the segment half lives in path_hit_test.cpp.
#include <cstdint>

#include "geometry/items/fixed_geometry.h"
#include "geometry/paths/path_hit_test.h"
#include "geometry/tool_state.h"
#include "ui/event_polling.h"

namespace {

constexpr Fixed kHalfPoint = 0x8000;
constexpr Fixed kFallbackReach = 10 * 0x10000;  // a direction when a lone anchor has no other

bool IsClosed(Handle path) { return PathData(path)->flags & kPathClosed; }
bool IsSelected(uint8_t flags) { return flags & kSelectedPointFlag; }
bool IsStraight(uint8_t flags) { return flags & kStraightSegmentFlag; }

Fixed Clamp(int64_t value) {
  return static_cast<Fixed>(value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : value);
}

// The reflection of p through a.
FixedPoint Mirror(FixedPoint a, FixedPoint p) {
  return {Clamp(2 * int64_t{a.v} - p.v), Clamp(2 * int64_t{a.h} - p.h)};
}

// The point tol away from a in the direction of r.
FixedPoint TowardsAtTolerance(FixedPoint a, FixedPoint r, Fixed tol) {
  const Fixed length = ComputePointDistance(r, a);
  if (length == 0) return {a.v, a.h + tol};
  return {a.v + FixedMultiply(tol, FixedDivide(r.v - a.v, length)),
          a.h + FixedMultiply(tol, FixedDivide(r.h - a.h, length))};
}

PathBeingDrawnReader gPathBeingDrawn = nullptr;

bool SearchAllowed() {
  if (CurrentTool == 0 || CurrentTool == 1) return true;
  return gPathBeingDrawn && gPathBeingDrawn();
}

void Include(FixedRect* r, FixedPoint p) {
  if (p.v < r->top) r->top = p.v;
  if (p.v > r->bottom) r->bottom = p.v;
  if (p.h < r->left) r->left = p.h;
  if (p.h > r->right) r->right = p.h;
}

// One Bezier anchor and its control points: candidates in order anchor,
// control after, control before, then the pull-out conversion.
void SearchBezierAnchor(HandleHitRecord* record, Handle path, int16_t s, int16_t k, int32_t tested, FixedPoint mouse,
                        Fixed tol, bool pullOut) {
  const bool closed = IsClosed(path);
  const FixedPoint a = PathGetPoint(path, s, k);
  const FixedPoint cb = PathGetControlBefore(path, s, k);
  const FixedPoint ca = PathGetControlAfter(path, s, k);
  const uint8_t flags = PathGetPointFlags(path, s, k);
  TestHitCandidate(2, a, mouse, path, s, k, record);
  const bool selected = IsSelected(flags);
  if (!selected && !pullOut) return;
  const Fixed lb = ApproximateDistance(cb.v, cb.h, a.v, a.h, false);
  const Fixed la = ApproximateDistance(ca.v, ca.h, a.v, a.h, false);
  const bool thisAnchorHit =
      pullOut && record->subPath == s && record->pointIndex == k && record->distance <= tol;
  const bool first = k == 0 && !closed, last = k == tested - 1 && !closed;

  FixedPoint after = ca;
  if (!IsStraight(flags)) {
    if (la <= tol || thisAnchorHit) {
      FixedPoint r = ca;
      if (la < kHalfPoint) {
        if (!last) r = PathGetControlBefore(path, s, static_cast<int16_t>(k + 1));
        else if (lb >= kHalfPoint) r = Mirror(a, cb);
        else if (tested < 2) r = {a.v, a.h + kFallbackReach};
        else r = Mirror(a, PathGetControlAfter(path, s, static_cast<int16_t>(k - 1)));
      }
      after = TowardsAtTolerance(a, r, tol);
    }
    if (selected) TestHitCandidate(1, after, mouse, path, s, k, record);
  }

  FixedPoint before = cb;
  const bool straightInto = !first && IsStraight(PathGetPointFlags(path, s, static_cast<int16_t>(k - 1)));
  if (!straightInto) {
    if (lb <= tol || thisAnchorHit) {
      FixedPoint r = cb;
      if (lb < kHalfPoint) {
        if (!first) r = PathGetControlAfter(path, s, static_cast<int16_t>(k - 1));
        else if (la >= kHalfPoint) r = Mirror(a, ca);
        else if (tested < 2) r = {a.v, a.h - kFallbackReach};
        else r = Mirror(a, PathGetControlBefore(path, s, 1));
      }
      before = TowardsAtTolerance(a, r, tol);
    }
    if (selected) TestHitCandidate(0, before, mouse, path, s, k, record);
  }

  // A press on the anchor itself grabs the nearer of its control points.
  if (pullOut && record->part == 2 && record->subPath == s && record->pointIndex == k && record->distance <= tol)
    record->part = ComputePointDistance(mouse, after) <= ComputePointDistance(mouse, before) ? 1 : 0;
}

}  // namespace

void SetPathBeingDrawnReader(PathBeingDrawnReader reader) { gPathBeingDrawn = reader; }

void TestHitCandidate(uint8_t part, FixedPoint point, FixedPoint mouse, Handle path, int16_t subPath, int16_t anchor,
                      HandleHitRecord* record) {
  if (part == 1) {
    const uint8_t flags = PathGetPointFlags(path, subPath, anchor);
    if (IsStraight(flags)) return;
    if (!IsSelected(flags)) {
      const SubPathRecord* sp = PathSubPath(path, subPath);
      const bool lastOfOpen = !IsClosed(path) && sp && anchor == SubPathAnchorCount(sp) - 1;
      if (!lastOfOpen && !IsSelected(PathGetPointFlags(path, subPath, static_cast<int16_t>(anchor + 1)))) return;
    }
  } else if (part == 0) {
    const bool hasPrevious = anchor > 0 || IsClosed(path);
    const uint8_t previous = hasPrevious ? PathGetPointFlags(path, subPath, static_cast<int16_t>(anchor - 1)) : 0;
    if (!IsSelected(PathGetPointFlags(path, subPath, anchor)) && !IsSelected(previous)) return;
    if (IsStraight(previous)) return;
  }
  RecordHitIfNearer(record, path, subPath, anchor, part, kNoHitParameter,
                    ApproximateDistance(point.v, point.h, mouse.v, mouse.h, false));
}

void GetSubPathEditBounds(Handle path, int16_t subPath, FixedRect* out) {
  SubPathRecord* sp = PathSubPath(path, subPath);
  if (!sp) {
    *out = {0, 0, 0, 0};
    return;
  }
  ComputeSubPathPointBounds(sp, out);
  if (!(PathData(path)->flags & kPathHasSelection) || !IsBezierSubPath(sp) || !(sp->flags & kSubPathHasFlags)) return;
  const int32_t anchors = CountDistinctAnchors(path, subPath);
  for (int32_t k = 0; k < anchors; ++k) {
    const int16_t anchor = static_cast<int16_t>(k);
    if (!IsSelected(PathGetPointFlags(path, subPath, anchor))) continue;
    Include(out, PathGetControlBefore(path, subPath, anchor));
    Include(out, PathGetControlAfter(path, subPath, anchor));
  }
}

void GetPathEditBounds(Handle path, FixedRect* out) {
  GetPathHullBounds(path, out);
  if (!(PathData(path)->flags & kPathHasSelection)) return;
  for (int16_t s = 0; s < PathData(path)->subPathCount; ++s) {
    FixedRect r;
    GetSubPathEditBounds(path, s, &r);
    UnionFixedRects(*out, r, *out);
  }
}

void HitTestPathPart(HandleHitRecord* record, Fixed v, Fixed h, Fixed tol) {
  record->subPath = -1;
  record->pointIndex = -1;
  record->parameter = kNoHitParameter;
  record->part = 2;
  record->distance = tol * 3 / 2;
  const Handle path = record->path;
  if (!path || !PathData(path) || PathData(path)->subPathCount <= 0 || !SearchAllowed()) return;
  FixedRect box;
  SetFixedRect(box, h - tol, v - tol, h + tol, v + tol);
  FixedRect bounds;
  GetPathEditBounds(path, &bounds);
  if (!IntersectFixedRects(box, bounds, nullptr)) return;
  const bool pullOut = (EventModifiers & kModifierControl) && (EventModifiers & kModifierShift);
  const FixedPoint mouse{v, h};
  for (int16_t s = 0; s < PathData(path)->subPathCount; ++s) {
    GetSubPathEditBounds(path, s, &bounds);
    if (!IntersectFixedRects(box, bounds, nullptr)) continue;
    const SubPathRecord* sp = PathSubPath(path, s);
    if (!IsBezierSubPath(sp)) {
      for (int32_t k = 0; k < sp->pointCount; ++k) {
        const int16_t anchor = static_cast<int16_t>(k);
        TestHitCandidate(2, PathGetPoint(path, s, anchor), mouse, path, s, anchor, record);
      }
      continue;
    }
    const int32_t tested = CountDistinctAnchors(path, s);
    for (int32_t k = 0; k < tested; ++k)
      SearchBezierAnchor(record, path, s, static_cast<int16_t>(k), tested, mouse, tol, pullOut);
  }
  if (record->distance > tol && !pullOut) {
    record->path = path;
    HitTestPathSegments(record, v, h, tol);
  }
}
