// The Bezier operations that read whole path records.
#include "geometry/curves/bezier.h"

#include "geometry/geometry_internal.h"
#include "geometry/items/fixed_geometry.h"
#include "geometry/paths/path_record.h"

using namespace geometry_internal;

int16_t WidenSubPathPoints(Handle path, int16_t subPath, WidePoint** out) {
  if (!path || !PathData(path) || subPath < 0 || subPath >= PathData(path)->subPathCount) {
    SetPathError(kPathIndexOutOfRange);
    return -1;
  }
  SubPathRecord* sp = PathSubPath(path, subPath);
  int32_t count = sp->pointCount - 2;
  WidePoint* block = static_cast<WidePoint*>(AllocatePointer(count > 0 ? 16 * count : 0));
  if (!block) {
    MemoryError error = GetMemoryError();
    return error != kMemoryOk ? error : kMemoryFull;
  }
  const FixedPoint* p = SubPathPoints(sp);
  for (int32_t i = 0; i < count; ++i) WidenPoint(&block[i], p[i + 1].v, p[i + 1].h);
  *out = block;
  return static_cast<int16_t>(count);
}

Fixed GetPathLength(Handle path) {
  if (!path || !PathData(path) || GetHandleSize(path) < kPathHeaderSize) return 0;
  int64_t total = 0;
  PathRecord* record = PathData(path);
  for (int16_t i = 0; i < record->subPathCount; ++i) {
    const SubPathRecord* sp = PathSubPath(path, i);
    const FixedPoint* p = SubPathPoints(sp);
    if (IsBezierSubPath(sp)) {
      int32_t anchors = sp->pointCount / 3;
      for (int32_t k = 0; k + 1 < anchors; ++k) {
        BezierCurve c = {p[3 * k + 1], p[3 * k + 2], p[3 * k + 3], p[3 * k + 4]};
        total += GetCurveLength(c);
      }
    } else {
      for (int32_t k = 0; k + 1 < sp->pointCount; ++k) total += ComputePointDistance(p[k], p[k + 1]);
    }
  }
  return Clamp32(total);
}
