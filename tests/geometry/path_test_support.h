// Small builders and readers shared by the geometry tests.
#pragma once

#include <cstring>
#include <initializer_list>
#include <gtest/gtest.h>
#include <vector>

#include "tests/program_resources.h"
#include "geometry/curves/bezier.h"
#include "geometry/paths/path_builder.h"
#include "geometry/paths/path_record.h"
#include "geometry/stroke/dash_stripe.h"
#include "platform/memory.h"

constexpr Fixed Pt(int points) { return points * 0x10000; }

// Appends a Bezier sub-path of the given triples (before, anchor, after per anchor).
inline int16_t AddBezierSubPath(Handle path, std::initializer_list<FixedPoint> points, bool withFlags) {
  int16_t index = PathAddSubPath(path, static_cast<uint16_t>(kSubPathBezier | (withFlags ? kSubPathHasFlags : 0)));
  std::vector<FixedPoint> p(points);
  for (size_t i = 0; i + 2 < p.size(); i += 3)
    PathInsertPoint(path, index, -1, kStraightSegmentFlag, p[i].v, p[i].h, p[i + 1].v, p[i + 1].h, p[i + 2].v,
                    p[i + 2].h);
  return index;
}

inline int16_t AddPolygonSubPath(Handle path, std::initializer_list<FixedPoint> points) {
  int16_t index = PathAddSubPath(path, 0);
  for (const FixedPoint& q : points) PathInsertPoint(path, index, -1, 0, 0, 0, q.v, q.h, 0, 0);
  return index;
}

// A new empty path whose sub-paths are open (no index wrapping).
inline Handle NewOpenPath() {
  Handle path = NewEmptyPath();
  if (path) PathData(path)->flags &= ~kPathClosed;
  return path;
}

inline std::vector<uint8_t> PathBytes(Handle path) {
  const uint8_t* p = static_cast<const uint8_t*>(DerefHandle(path));
  return std::vector<uint8_t>(p, p + GetHandleSize(path));
}

inline uint32_t OffsetOf(Handle path, int index) { return PathOffsets(PathData(path))[index]; }

// Makes geometry compute as a document of the given file format version
// while it lives.
class FileVersionScope {
 public:
  explicit FileVersionScope(int16_t version) {
    version_ = version;
    SetGeometrySettingsReader([] { return GeometrySettings{version_, kFixedOne, 0, false}; });
  }
  ~FileVersionScope() { SetGeometrySettingsReader(nullptr); }

 private:
  static inline int16_t version_ = 10;
};

// A chain of straight cubics through the corners (controls on their anchors).
inline std::vector<FixedPoint> StraightChain(std::initializer_list<FixedPoint> corners) {
  std::vector<FixedPoint> c(corners), chain;
  for (size_t i = 0; i < c.size(); ++i) {
    if (i > 0) chain.push_back(c[i]);
    chain.push_back(c[i]);
    if (i + 1 < c.size()) chain.push_back(c[i]);
  }
  return chain;
}

// Signed area in square points of a closed chain of cubics, finely
// flattened; positive is clockwise on the page (v grows downwards).
inline double ChainArea(const std::vector<FixedPoint>& chain) {
  double area = 0;
  for (size_t i = 0; i + 3 < chain.size(); i += 3) {
    BezierCurve c = {chain[i], chain[i + 1], chain[i + 2], chain[i + 3]};
    for (int k = 0; k < 64; ++k) {
      FixedPoint a = GetCurvePointAt(c, k * 1024), b = GetCurvePointAt(c, (k + 1) * 1024);
      area += (FixedToDouble(a.h) * FixedToDouble(b.v) - FixedToDouble(b.h) * FixedToDouble(a.v)) / 2;
    }
  }
  return area;
}

// The same for a stored Bezier sub-path (its outer controls left out).
inline double SubPathArea(Handle path, int16_t index) {
  SubPathRecord* sp = PathSubPath(path, index);
  const FixedPoint* p = SubPathPoints(sp);
  return ChainArea(std::vector<FixedPoint>(p + 1, p + sp->pointCount - 1));
}

// Runs attempt once for each allocation it makes, that allocation failing:
// attempt(arm) prepares its input, calls arm() just before the operation,
// checks what the failure left and answers whether the operation failed.
// The first run that succeeds ends it; answers the number of failed runs.
template <typename Attempt>
int CountAllocationFailures(Attempt attempt) {
  int failures = 0;
  for (int64_t step = 0;; ++step) {
    bool failed = attempt([step] { FailAllocationsAfter(step, 1); });
    StopFailingAllocations();
    if (!failed) return failures;
    ++failures;
  }
}

// A new open path of one Bezier sub-path of the chain (anchors and controls
// from its first anchor to its last), its ends their own outer controls.
inline Handle NewOpenChainPath(const std::vector<FixedPoint>& chain) {
  Handle path = NewOpenPath();
  std::vector<FixedPoint> stored = {chain.front()};
  stored.insert(stored.end(), chain.begin(), chain.end());
  stored.push_back(chain.back());
  PathAddSubPathWithPoints(path, stored.data(), static_cast<int16_t>(stored.size()),
                           static_cast<int16_t>(stored.size()), 0, kSubPathBezier);
  return path;
}

// A new closed path of one Bezier sub-path of the closed chain (its last
// anchor repeats its first), the outer controls its neighbours across it.
inline Handle NewClosedChainPath(const std::vector<FixedPoint>& chain) {
  Handle path = NewEmptyPath();
  std::vector<FixedPoint> stored = {chain[chain.size() - 2]};
  stored.insert(stored.end(), chain.begin(), chain.end());
  stored.push_back(chain[1]);
  PathAddSubPathWithPoints(path, stored.data(), static_cast<int16_t>(stored.size()),
                           static_cast<int16_t>(stored.size()), 0, kSubPathBezier);
  return path;
}

// A style of the program's default list.
inline DashStyleRecord DefaultDashStyle(uint16_t id) {
  Handle list = test_resources::DefaultDashStyles();
  DashStyleRecord r{};
  EXPECT_TRUE(GetDashStyle(id, &r, list));
  FreeHandle(list);
  return r;
}
