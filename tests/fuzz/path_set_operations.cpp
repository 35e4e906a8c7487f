// Two polygons made from the input go through normalisation in every mode
// and through the four set operations: nothing may crash, every result must
// be a well-formed record, and the clipping engine must end idle.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "geometry/clip/clip_engine.h"
#include "geometry/clip/path_normalize.h"
#include "geometry/paths/path_set_operations.h"
#include "platform/memory.h"

namespace {

// Points of 4 bytes each (v, h as signed 16-bit multiples of 1/16 point).
Handle PolygonFrom(const uint8_t* data, size_t count) {
  Handle path = NewEmptyPath();
  if (!path || count < 3) return path;
  PathData(path)->flags &= ~kPathClosed;
  int16_t index = PathAddSubPath(path, 0);
  std::vector<FixedPoint> points;
  for (size_t i = 0; i < count; ++i) {
    int16_t v = static_cast<int16_t>(data[4 * i] | (data[4 * i + 1] << 8));
    int16_t h = static_cast<int16_t>(data[4 * i + 2] | (data[4 * i + 3] << 8));
    points.push_back({v * 4096, h * 4096});
  }
  points.push_back(points.front());
  for (const FixedPoint& p : points) PathInsertPoint(path, index, -1, 0, 0, 0, p.v, p.h, 0, 0);
  PathData(path)->flags |= kPathClosed;
  return path;
}

void Check(Handle path) {
  if (ValidatePathRecord(path) != 0 || ClipEngine().busy) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 4 * 64 + 1) return 0;
  size_t first = data[0] % 32;
  size_t points = (size - 1) / 4;
  if (first > points) first = points;
  const uint8_t* body = data + 1;
  for (int16_t mode = 0; mode < 4; ++mode) {
    Handle path = PolygonFrom(body, points);
    if (NormalizePath(&path, mode, mode == 1, true) == 0) Check(path);
    FreeHandle(path);
  }
  Handle a = PolygonFrom(body, first), b = PolygonFrom(body + 4 * first, points - first);
  NormalizePath(&a, kNormalizeEvenOdd, false, true);
  NormalizePath(&b, kNormalizeEvenOdd, false, true);
  Handle result = NewEmptyPath();
  for (bool (*operation)(Handle, Handle, Handle) : {PathSubtract, PathIntersect, PathUnion, PathExclusiveOr}) {
    operation(a, b, result);
    Check(result);
    operation(a, b, kNoHandle);
  }
  FreeHandle(a);
  FreeHandle(b);
  FreeHandle(result);
  return 0;
}
