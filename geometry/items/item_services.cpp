#include "geometry/items/item_services.h"

#include <algorithm>
#include <vector>

#include "geometry/clip/path_normalize.h"
#include "geometry/items/fixed_geometry.h"
#include "geometry/lines/line_arrowheads.h"
#include "geometry/lines/line_outline.h"
#include "geometry/paths/path_builder.h"
#include "geometry/paths/path_conversions.h"
#include "geometry/paths/path_record.h"
#include "geometry/stroke/path_offset.h"
#include "model/document.h"
#include "platform/graphics_port.h"

namespace {

std::int16_t gOutputMode = kOutputScreen;
bool gScaleOverridden = false;
Fixed gScaleOverride = kFixedOne;

void NoTextLineOffscreen() {}
void NoPictureCaches(ItemRecord*, std::uint16_t) {}
void IdentityTextPathTransform(ItemRecord*, Fixed, TransformRecord* out) { SetIdentityTransform(out); }
bool NoPictureFrame(ItemRecord*, FixedRect* out) {
  *out = {0, 0, 0, 0};
  return false;
}
void NoModuleFrame(ItemRecord*) {}
bool NoDrawRect(FixedRect*) { return false; }

// Without the document's colour list: the program's first colours by id,
// tinted by the shade.
void BasicDrawingColor(std::uint16_t id, Fixed shade) {
  static const RGBColor kColors[] = {{0xFFFF, 0xFFFF, 0xFFFF}, {0, 0, 0},      {0xFFFF, 0, 0},
                                     {0, 0xFFFF, 0},           {0, 0, 0xFFFF}, {0, 0xFFFF, 0xFFFF},
                                     {0xFFFF, 0, 0xFFFF},      {0xFFFF, 0xFFFF, 0}};
  RGBColor c = kColors[id < 8 ? id : 1];
  const std::uint32_t s = static_cast<std::uint32_t>(std::clamp<Fixed>(shade, 0, kFixedOne));
  auto tint = [s](std::uint16_t v) { return static_cast<std::uint16_t>(0xFFFF - ((0xFFFF - v) * s >> 16)); };
  SetForeColorRGB(RGBColor{tint(c.red), tint(c.green), tint(c.blue)});
}

ItemGeometryHooks gHooks = {NoTextLineOffscreen, NoPictureCaches, IdentityTextPathTransform, NoPictureFrame,
                            NoModuleFrame, NoDrawRect, BasicDrawingColor};

bool HaveDocument() { return CurrentDocument && CurrentDocumentSlot >= 0; }

// Appends a closed polygon sub-path, turned clockwise so that overlapping
// pieces unite under the positive winding rule.
bool AddClockwisePolygon(Handle path, std::vector<FixedPoint>& points) {
  if (points.size() < 4) return true;
  if (PathAddSubPathWithPoints(path, points.data(), static_cast<int16_t>(points.size()),
                               static_cast<int16_t>(points.size()), 0, 0) != 0)
    return false;
  OrientSubPathClockwise(path, static_cast<int16_t>(PathData(path)->subPathCount - 1));
  return true;
}

// The corners of the band of half width w to the right and left of a -> b.
void SideOffsets(const FixedPoint& a, const FixedPoint& b, Fixed half, FixedPoint* rightA, FixedPoint* rightB,
                 FixedPoint* leftA, FixedPoint* leftB) {
  Fixed dv = b.v - a.v, dh = b.h - a.h;
  Fixed length = ComputeVectorLength(dh, dv);
  Fixed nv = 0, nh = 0;
  if (length != 0) {
    // The normal to the right of travel on the page (v grows downwards).
    nv = FixedMultiply(FixedDivide(dh, length), half);
    nh = FixedMultiply(FixedDivide(-dv, length), half);
  }
  *rightA = {a.v + nv, a.h + nh};
  *rightB = {b.v + nv, b.h + nh};
  *leftA = {a.v - nv, a.h - nh};
  *leftB = {b.v - nv, b.h - nh};
}

// A polyline as bands with bevelled joins (and squared ends for a
// projecting cap); round caps and joins are drawn as bevels here.
bool StrokePolyline(const FixedPoint* p, int32_t n, Fixed width, std::uint16_t cap, Handle out) {
  const Fixed half = width / 2;
  std::vector<FixedPoint> quad;
  FixedPoint lastRight{}, lastLeft{};
  for (int32_t i = 0; i + 1 < n; ++i) {
    FixedPoint a = p[i], b = p[i + 1];
    if (PointsNearlyEqual(a, b)) continue;
    FixedPoint ra, rb, la, lb;
    if (cap == 2) {
      Fixed dv = b.v - a.v, dh = b.h - a.h, length = ComputeVectorLength(dh, dv);
      Fixed ev = FixedMultiply(FixedDivide(dv, length), half), eh = FixedMultiply(FixedDivide(dh, length), half);
      if (i == 0) a = {a.v - ev, a.h - eh};
      if (i + 2 == n) b = {b.v + ev, b.h + eh};
    }
    SideOffsets(a, b, half, &ra, &rb, &la, &lb);
    if (i > 0) {
      std::vector<FixedPoint> wedge = {p[i], lastRight, ra, p[i], lastLeft, la, p[i]};
      std::vector<FixedPoint> first(wedge.begin(), wedge.begin() + 4);
      std::vector<FixedPoint> second(wedge.begin() + 3, wedge.end());
      if (!AddClockwisePolygon(out, first) || !AddClockwisePolygon(out, second)) return false;
    }
    quad = {ra, rb, lb, la, ra};
    if (!AddClockwisePolygon(out, quad)) return false;
    lastRight = rb, lastLeft = lb;
  }
  return true;
}

bool IsStraightSpine(SubPathRecord* sub) {
  if (!IsBezierSubPath(sub)) return sub->pointCount == 2;
  if (sub->pointCount != 6) return false;
  const FixedPoint* q = SubPathPoints(sub);
  return q[0] == q[1] && q[1] == q[2] && q[3] == q[4] && q[4] == q[5];
}

}  // namespace

std::int16_t GetOutputMode() { return gOutputMode; }
void SetOutputMode(std::int16_t mode) { gOutputMode = mode; }

Fixed ItemViewScale() {
  if (gScaleOverridden) return gScaleOverride;
  return GetGeometrySettings().viewScale;
}

ScopedItemViewScale::ScopedItemViewScale(Fixed scale)
    : saved_(gScaleOverride), hadOverride_(gScaleOverridden), savedDocument_(0) {
  if (HaveDocument()) {
    savedDocument_ = CurrentDocument->settings.viewScale;
    CurrentDocument->settings.viewScale = scale;
  }
  gScaleOverride = scale;
  gScaleOverridden = true;
}

ScopedItemViewScale::~ScopedItemViewScale() {
  if (HaveDocument()) CurrentDocument->settings.viewScale = savedDocument_;
  gScaleOverride = saved_;
  gScaleOverridden = hadOverride_;
}

std::int16_t ItemFileVersion() { return GetGeometrySettings().fileVersion; }

ItemRecord* DocumentCurrentItem() { return HaveDocument() ? ItemAt(CurrentDocument->currentItem) : nullptr; }

std::uint16_t DocumentEditingModeBits() {
  return HaveDocument() ? static_cast<std::uint16_t>(CurrentDocument->settings.preferenceFlags & 0xE0) : 0;
}

ItemGeometryHooks& GetItemGeometryHooks() { return gHooks; }

std::int16_t StrokeItemCentrePath(Handle centre, Fixed width, std::uint16_t cap, std::uint16_t /*join*/,
                                  std::int16_t arrowheads, Handle* out) {
  *out = kNoHandle;
  Handle result = NewEmptyPath();
  if (!result) return -108;
  bool ok = true;
  const int16_t count = PathData(centre)->subPathCount;
  for (int16_t s = 0; ok && s < count; ++s) {
    SubPathRecord* sub = PathSubPath(centre, s);
    if (sub->pointCount == 0) continue;
    if (IsStraightSpine(sub)) {
      // Straight lines take their outline, arrowheads included, from the
      // line templates.
      const FixedPoint* q = SubPathPoints(sub);
      // Outlines are geometry, not screen pixels: no device minimum width.
      LineOutlineInput line{q[IsBezierSubPath(sub) ? 1 : 0], q[IsBezierSubPath(sub) ? 4 : 1], width, arrowheads,
                            nullptr, kFixedOne, 1};
      FixedPoint polygon[kLineOutlineCapacity];
      int16_t n = LineOutlinePolygon(line, polygon);
      std::vector<FixedPoint> points(polygon, polygon + n);
      ok = AddClockwisePolygon(result, points);
      continue;
    }
    Handle arrows = arrowheads ? NewEmptyPath() : kNoHandle;
    Handle piece = arrowheads ? TrimLineEndsForArrowheads(centre, s, arrowheads, width, arrows) : kNoHandle;
    if (!piece) {
      piece = NewEmptyPath();
      if (piece && PathAppendSubPathCopy(piece, centre, s) < 0) DisposeHandleAndClear(&piece);
    }
    if (!piece) {
      DisposeHandleAndClear(&arrows);
      ok = false;
      break;
    }
    FlattenPathInPlace(piece);
    for (int16_t k = 0; ok && k < PathData(piece)->subPathCount; ++k) {
      SubPathRecord* flat = PathSubPath(piece, k);
      std::vector<FixedPoint> pts(SubPathPoints(flat), SubPathPoints(flat) + flat->pointCount);
      ok = StrokePolyline(pts.data(), static_cast<int32_t>(pts.size()), width, cap, result);
    }
    if (ok && arrows) {
      FlattenPathInPlace(arrows);
      for (int16_t k = 0; ok && k < PathData(arrows)->subPathCount; ++k) {
        SubPathRecord* head = PathSubPath(arrows, k);
        std::vector<FixedPoint> pts(SubPathPoints(head), SubPathPoints(head) + head->pointCount);
        if (!pts.empty() && !(pts.front() == pts.back())) pts.push_back(pts.front());
        ok = AddClockwisePolygon(result, pts);
      }
    }
    DisposeHandleAndClear(&piece);
    DisposeHandleAndClear(&arrows);
  }
  if (!ok) {
    DisposeHandleAndClear(&result);
    return -108;
  }
  PathData(result)->flags = static_cast<std::uint16_t>(
      (PathData(result)->flags | kPathClosed) & ~(kPathSimple | kPathSimplicityValid | kPathClassValid));
  UpdatePathBounds(result);
  if (PathData(result)->subPathCount > 1 && NormalizePath(&result, kNormalizePositive, false, false) == -108) {
    DisposeHandleAndClear(&result);
    return -108;
  }
  *out = result;
  return 0;
}

bool OffsetItemPath(Handle path, Fixed distance, std::int16_t join) {
  return PathOffset(path, distance, false, join, false) == 0;
}

void SetItemDrawingColor(std::uint16_t colorId, Fixed shade) { gHooks.setDrawingColor(colorId, shade); }

void ResetItemDrawingColor() { SetForeColorRGB(RGBColor{0, 0, 0}); }
