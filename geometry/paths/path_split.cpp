// Splitting a path into shapes. The containment order of the contours (each
// after the contours that contain it) lets one walk gather every outer
// contour with what lies inside it.
#include "geometry/paths/path_split.h"

#include <vector>

#include "geometry/clip/path_normalize.h"
#include "geometry/curves/bezier.h"
#include "geometry/paths/path_builder.h"
#include "geometry/paths/path_set_operations.h"
#include "platform/memory.h"

namespace {

// Twice a point on the contour's first segment, for the inside test.
FixedPoint DoubledTestPoint(SubPathRecord* sp) {
  const FixedPoint* p = SubPathPoints(sp);
  if (IsBezierSubPath(sp) && sp->pointCount >= 6) {
    BezierCurve c = {p[1], p[2], p[3], p[4]};
    FixedPoint mid;
    GetCurveMidpoint(c, &mid, true);
    return mid;
  }
  if (sp->pointCount >= 2) return {p[0].v + p[1].v, p[0].h + p[1].h};
  if (sp->pointCount == 1) return {2 * p[0].v, 2 * p[0].h};
  return {0, 0};
}

}  // namespace

void DisposeSplitShapes(Handle* shapes) {
  if (!shapes) return;
  for (Handle* h = shapes; *h; ++h) FreeHandle(*h);
  FreePointer(shapes);
}

Handle* SplitPathIntoShapes(Handle path, bool outsidePaths) {
  if (!path || ValidatePathRecord(path) != 0) return nullptr;
  Handle work = path;
  bool normalised = false;
  if ((PathData(path)->flags & (kPathSimplicityValid | kPathSimple)) != (kPathSimplicityValid | kPathSimple)) {
    PathReplaceWithCopy(&work);
    if (!work) return nullptr;
    normalised = true;
    // A path the normaliser could not make simple has no reliable inside:
    // splitting it would give shapes whose holes and islands are guesses.
    if (NormalizePath(&work, kNormalizeEvenOdd, false, true) != 0) {
      DisposePathAndClear(&work);
      return nullptr;
    }
  }
  auto finish = [&](Handle* block) {
    if (normalised) DisposePathAndClear(&work);
    return block;
  };
  PathRecord* record = PathData(work);
  int16_t count = record->subPathCount;
  if (count == 0 || (count == 1 && PathSubPath(work, 0)->pointCount == 0)) return finish(nullptr);

  Handle* block = static_cast<Handle*>(AllocatePointerClear(static_cast<int32_t>(sizeof(Handle)) * (count + 1)));
  if (!block) return finish(nullptr);
  Handle table = BuildSubPathOrderTable(work);
  if (!table) {
    FreePointer(block);
    return finish(nullptr);
  }
  int32_t entries = SubPathOrderCount(table);
  // The table is copied out: new paths are allocated while it is walked.
  std::vector<SubPathOrderEntry> order(static_cast<SubPathOrderEntry*>(DerefHandle(table)),
                                       static_cast<SubPathOrderEntry*>(DerefHandle(table)) + entries);
  FreeHandle(table);

  int32_t slot = 0;
  auto newShape = [&](int32_t entry) -> Handle {
    Handle shape = NewEmptyPath();
    if (!shape) return kNoHandle;
    if (PathAppendSubPathCopy(shape, work, static_cast<int16_t>(order[entry].subPath)) < 0) {
      FreeHandle(shape);
      return kNoHandle;
    }
    block[slot++] = shape;
    return shape;
  };

  if (outsidePaths) {
    std::vector<bool> nested(entries, false);
    for (int32_t e = 0; e < entries; ++e) {
      if (order[e].dropped) continue;
      order[e].dropped = 1;
      Handle shape = newShape(e);
      if (!shape) break;
      for (int32_t later = e + 1; later < entries; ++later) {
        if (order[later].dropped) continue;
        FixedPoint t = DoubledTestPoint(PathSubPath(work, static_cast<int16_t>(order[later].subPath)));
        nested[later] = PathContainsPoint(t.v, t.h, shape, nullptr, nullptr, true);
      }
      bool full = false;
      for (int32_t later = e + 1; later < entries; ++later) {
        if (!nested[later]) continue;
        nested[later] = false;
        order[later].dropped = 1;
        if (!full && PathAppendSubPathCopy(shape, work, static_cast<int16_t>(order[later].subPath)) < 0) full = true;
      }
      if (full) {
        // A shape without all of its holes would fill them: the list ends before it.
        FreeHandle(shape);
        block[--slot] = kNoHandle;
        break;
      }
      InvalidatePathCache(shape, 0);
    }
  } else {
    for (int32_t e = entries - 1; e >= 0; --e) {
      Handle shape = newShape(e);
      if (!shape) break;
      InvalidatePathCache(shape, 0);
      OrientSubPathClockwise(shape, 0);
    }
  }
  block[slot] = kNoHandle;
  return finish(block);
}
