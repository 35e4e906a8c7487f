// Small builders and readers shared by the geometry tests.
#pragma once

#include <cstring>
#include <initializer_list>
#include <vector>

#include "geometry/paths/path_record.h"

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
    SetGeometrySettingsReader([] { return GeometrySettings{version_, kFixedOne, 0}; });
  }
  ~FileVersionScope() { SetGeometrySettingsReader(nullptr); }

 private:
  static inline int16_t version_ = 10;
};
