#include "model/line_drawing.h"

#include <cstring>
#include <optional>

#include "geometry/clip/path_normalize.h"
#include "geometry/items/view_flags.h"
#include "geometry/lines/line_arrowheads.h"
#include "geometry/paths/path_builder.h"
#include "geometry/paths/path_conversions.h"
#include "geometry/paths/path_record.h"
#include "geometry/paths/path_set_operations.h"
#include "geometry/regions/path_regions.h"
#include "geometry/stroke/dash_pattern.h"
#include "geometry/stroke/stroke_style.h"
#include "model/document.h"
#include "model/group.h"
#include "model/item_caches.h"
#include "model/item_handles.h"
#include "model/item_invalidation.h"
#include "model/item_outline.h"
#include "model/item_rewrap.h"
#include "model/item_services.h"
#include "model/item_shapes.h"
#include "platform/graphics_port.h"

namespace {

LineOutputHooks LineOutput;

constexpr Fixed kHairlineWidth = 16384;
constexpr Fixed kGreyShade = 0x4CCC;  // 30 %
constexpr std::uint16_t kGreyColor = 1;
constexpr std::uint16_t kStyledLineColor = 1;  // what a styled line without colour gets

Fixed LineWidth(const ItemRecord* item) { return item->frameWidth < 1 ? kHairlineWidth : item->frameWidth; }

std::int16_t Arrowheads(const ItemRecord* item) { return static_cast<std::int16_t>((item->lineFlags >> 2) & 0x0F); }

bool IsPlain(const ItemRecord* item) {
  if (item->lineFlags & kGapColorNone) return true;
  if (GetLineCustomStyle(item) != 0) return false;
  DashStyleRecord style{};
  GetItemStyleRecord(item, &style);
  return style.count < 2;
}

bool IsCurrent(ItemRecord* item) {
  ItemRecord* current = DocumentCurrentItem();
  return current && (current == item || (current->kind == kItemGroup && IsItemInGroup(item, current)));
}

// The record the centre path is dashed with: stripes are drawn solid here.
DashStyleRecord CentreStyle(ItemRecord* item) {
  DashStyleRecord style{};
  GetItemStyleRecord(item, &style);
  if (style.kind == kStripeKind) {
    style = DashStyleRecord{};
    style.kind = kDashKind;
  }
  AdjustDashesForCaps(&style, LineWidth(item));
  const std::uint8_t corners = style.stretchToCorners;
  style.stretchToCorners = 0;
  FitDashStyleToPixels(&style, LineWidth(item), ItemViewScale());
  style.stretchToCorners = corners;
  return style;
}

// The gaps of a dash pattern along a Bezier sub-path: the pattern turned by
// one segment, so that its inks are the gaps, walked from the first dash.
Handle DashGaps(Handle centre, const DashStyleRecord& style, Fixed width) {
  DashStyleRecord turned = style;
  for (int i = 0; i + 1 < style.count; ++i) turned.segments[i] = style.segments[i + 1];
  turned.segments[style.count - 1] = style.segments[0];
  WidePoint* chain = nullptr;
  const std::int16_t count = WidenSubPathPoints(centre, 0, &chain);
  if (count <= 0) return kNoHandle;
  Handle gaps = NewEmptyPath();
  if (gaps) {
    PathBuilder builder;
    PathBuilderAttach(&builder, gaps);
    DashCurveChain(chain, count, turned, width, static_cast<std::int16_t>(turned.count - 1), &builder, false);
    PathBuilderFinish(&builder);
  }
  FreePointer(chain);
  return gaps;
}

void DrawWithColor(Handle path, const TransformRecord* transform, std::uint16_t color, Fixed shade) {
  SetItemDrawingColor(color, shade);
  DrawPathOutline(path, transform, 0);
}

}  // namespace

std::uint16_t GetLineGapColor(const ItemRecord* item) {
  std::uint16_t color;
  std::memcpy(&color, item->frameExtra, 2);
  return color;
}

Fixed GetLineGapShade(const ItemRecord* item) {
  Fixed shade;
  std::memcpy(&shade, item->frameExtra + 2, 4);
  return shade;
}

void SetLineGapColor(ItemRecord* item, std::uint16_t color, Fixed shade) {
  std::memcpy(item->frameExtra, &color, 2);
  std::memcpy(item->frameExtra + 2, &shade, 4);
}

std::uint8_t GetLineCustomStyle(const ItemRecord* item) { return static_cast<std::uint8_t>(item->frameWord & 0xFF); }

void AdjustDashesForCaps(DashStyleRecord* r, Fixed width) {
  if (r->kind == kStripeKind || r->endcapStyle == kButtedCap || r->count < 2) return;
  r->endcapStyle = kButtedCap;
  const Fixed delta = r->proportional && r->patternLength != 0 ? FixedDivide(width, r->patternLength) : width;
  auto remove = [r](int at, int n) {
    std::memmove(&r->segments[at], &r->segments[at + n], sizeof(Fixed) * (kDashStyleMaxSegments - at - n));
    std::memset(&r->segments[kDashStyleMaxSegments - n], 0, sizeof(Fixed) * n);
    r->count = static_cast<std::int16_t>(r->count - n);
  };
  for (int i = 0; i < r->count - 1; i += 2) {
    r->segments[i] += delta;
    const Fixed gap = r->segments[i + 1];
    if (delta < gap) {
      r->segments[i + 1] -= delta;
      continue;
    }
    const Fixed e = delta - gap;
    if (i + 1 == r->count - 1) {
      r->segments[i] -= e;
      return;
    }
    // The grown dash swallows the gap and the next dash: what the gap could not
    // take of the growth comes off the next dash.
    r->segments[i] = r->segments[i] + r->segments[i + 2] - e;
    remove(i + 1, 2);
  }
  if (r->count % 2 == 1 && r->count >= 3) {
    const int last = r->count - 1;
    if (delta < r->segments[last - 1]) {
      r->segments[last] += delta;
      r->segments[last - 1] -= delta;
    } else {
      r->segments[last - 2] += r->segments[last - 1] + r->segments[last];
      remove(last - 1, 2);
    }
  }
}

std::int16_t DrawLineAsPath(ItemRecord* item, bool withStyle) {
  TransformRecord transform;
  MakeViewScaleTransform(ItemViewScale(), &transform);
  ConcatTransforms(GetItemTransform(item), &transform, &transform);
  const bool plain = IsPlain(item);
  const bool gapOnly = withStyle && (item->lineFlags & kLineColorNone) && !plain;
  const bool gapUnder = withStyle && !plain;
  Handle centre = GetLineSpinePath(item);
  if (!centre) return -108;
  const Fixed width = LineWidth(item);
  if (!gapOnly && Arrowheads(item) != 0) {
    Handle arrows = NewEmptyPath();
    Handle trimmed = arrows ? TrimLineEndsForArrowheads(centre, 0, Arrowheads(item), width, arrows) : kNoHandle;
    // Two heads are merged into one shape first, so that where they meet
    // nothing is painted twice or left out.
    if (arrows && PathData(arrows)->subPathCount > 1) NormalizePath(&arrows, 1, false, false);
    if (arrows && PathData(arrows)->subPathCount > 0) {
      if (sys::DrawObject region = CreatePathRegion(arrows, &transform, false)) {
        PaintRegion(region);
        sys::DeleteDrawingObject(region);
      }
    }
    DisposeHandleAndClear(&arrows);
    if (trimmed) {
      DisposeHandleAndClear(&centre);
      centre = trimmed;
    }
    if (PathData(centre)->subPathCount == 0) {
      DisposeHandleAndClear(&centre);
      return 0;
    }
  }
  Handle dashes = kNoHandle;
  if (withStyle) {
    const DashStyleRecord style = CentreStyle(item);
    if (gapOnly && style.count >= 2) {
      // Only the gaps are painted: what lies under the dashes shows through.
      Handle gaps = DashGaps(centre, style, width);
      if (gaps) DrawWithColor(gaps, &transform, GetLineGapColor(item), GetLineGapShade(item));
      DisposeHandleAndClear(&gaps);
      DisposeHandleAndClear(&centre);
      return 0;
    }
    if (style.count >= 2) {
      dashes = NewEmptyPath();
      if (dashes) {
        PathBuilder builder;
        PathBuilderAttach(&builder, dashes);
        if (style.stretchToCorners) {
          // Dashes centred on the corners need the corners found anew on
          // the (possibly trimmed) centre path.
          DerivePointTypes(centre, true);
          DashSubPathAtCorners(centre, 0, style, width, false, &builder, false);
        } else {
          DashSubPath(centre, 0, width, style, &builder);
        }
        PathBuilderFinish(&builder);
      }
    }
  }
  if (gapOnly || gapUnder) {
    // The gap colour along the whole centre line, the dashes over it.
    DrawWithColor(centre, &transform, GetLineGapColor(item), GetLineGapShade(item));
    if (!gapOnly && dashes) DrawWithColor(dashes, &transform, item->frameColor, static_cast<Fixed>(item->frameShade));
  } else {
    DrawPathOutline(dashes ? dashes : centre, &transform, 0);
  }
  DisposeHandleAndClear(&dashes);
  DisposeHandleAndClear(&centre);
  return 0;
}

namespace {

// The region a wide line is painted from: the item's cached one, or a fresh
// one that lasts for this drawing only. While a fresh region is used the port
// clip (when there is one) is narrowed to it, and put back at the end.
class LineRegion {
 public:
  explicit LineRegion(ItemRecord* item) {
    ItemHandleCaches* caches = HandleCachesOf(item);
    if (caches->lineRegionCached) {
      region_ = caches->lineRegion;
      return;
    }
    bool lasting = false;
    region_ = MakeItemFrameRegion(item, &lasting);
    if (!region_) return;
    if (lasting) {
      caches->lineRegion = region_;
      caches->lineRegionCached = 1;
      return;
    }
    fresh_ = true;
    GraphicsPort* port = CurrentPort();
    sys::DrawObject probe = port ? sys::NewRectRegion(0, 0, 0, 0) : 0;
    if (probe && sys::GetClipRegion(port->dc, probe) == 1) {
      savedClip_ = sys::NewRectRegion(0, 0, 0, 0);
      sys::DrawObject narrowed = sys::NewRectRegion(0, 0, 0, 0);
      if (savedClip_ && narrowed) {
        GetClipRegion(savedClip_);
        sys::CombineRegions(narrowed, savedClip_, region_, sys::kCombineAnd);
        SetClipRegion(narrowed);
      }
      if (narrowed) sys::DeleteDrawingObject(narrowed);
    }
    if (probe) sys::DeleteDrawingObject(probe);
  }
  ~LineRegion() {
    if (savedClip_) {
      SetClipRegion(savedClip_);
      sys::DeleteDrawingObject(savedClip_);
    }
    if (fresh_) sys::DeleteDrawingObject(region_);
  }
  LineRegion(const LineRegion&) = delete;
  LineRegion& operator=(const LineRegion&) = delete;
  sys::DrawObject get() const { return region_; }

 private:
  sys::DrawObject region_ = 0;
  sys::DrawObject savedClip_ = 0;
  bool fresh_ = false;
};

}  // namespace

void DrawLineItem(ItemRecord* item) {
  if (!item || !ShapeInMask(item->shape, kLineShapeMask)) return;
  const bool current = IsCurrent(item);
  const bool plain = IsPlain(item);
  const bool lineNone = item->lineFlags & kLineColorNone;
  const bool invisible = plain && lineNone;
  const bool onScreen = GetOutputMode() == kOutputScreen;
  const bool postScript = GetOutputMode() == kOutputPostScript;
  // Unselected, an invisible line is outlined in grey while the guides are
  // shown, unless it is kept outside the stacking lists (a scratch copy).
  const bool greyByView = invisible && onScreen && !current && (DocumentViewFlags() & kViewGuidesShown) &&
                          !(item->flags & kItemFlagUnlinked);
  const bool grey = invisible && onScreen && (current || greyByView);
  if (invisible && !grey) return;
  // A PostScript page takes lines as outlines and paths of its own, not
  // as the screen's regions.
  if (postScript) {
    if (LineOutput.drawPostScriptLine) LineOutput.drawPostScriptLine(item);
    return;
  }
  const bool thin = FixedMultiply(item->frameWidth, ItemViewScale()) < 2 * kFixedOne;
  ItemHandleCaches* caches = HandleCachesOf(item);
  std::optional<LineRegion> held;
  if (!thin && !postScript) held.emplace(item);
  const sys::DrawObject region = held ? held->get() : 0;
  // A line in its colour with style id 0 is solid: it has no gaps to paint.
  const bool gapPass = grey || (!postScript && !plain && !(!lineNone && item->frameStyle == 0));
  if (gapPass) {
    if (grey) SetItemDrawingColor(kGreyColor, kGreyShade);
    else SetItemDrawingColor(GetLineGapColor(item), GetLineGapShade(item));
    if (thin) {
      DrawLineAsPath(item, !grey);
    } else if (greyByView) {
      if (region) FrameRegion(region);
    } else if (region) {
      sys::DrawObject gaps = region;
      sys::DrawObject owned = 0;
      if (lineNone && !grey) {
        Handle pieces = MakeItemFramePath(item, kOutlineInView, kNoHandle);
        sys::DrawObject ink = pieces ? CreatePathRegion(pieces, nullptr, false) : 0;
        DisposeHandleAndClear(&pieces);
        if (ink) {
          owned = sys::NewRectRegion(0, 0, 0, 0);
          if (owned) sys::CombineRegions(owned, region, ink, sys::kCombineDiff), gaps = owned;
          sys::DeleteDrawingObject(ink);
        }
      }
      PaintRegion(gaps);
      if (owned) sys::DeleteDrawingObject(owned);
    }
    ResetItemDrawingColor();
  }
  if (lineNone) return;
  SetItemDrawingColor(item->frameColor, static_cast<Fixed>(item->frameShade));
  if (thin) {
    DrawLineAsPath(item, true);
  } else if (region && item->frameStyle == 0) {
    PaintRegion(region);
  } else if (region) {
    if (!caches->styledLineRegions) {
      Handle hairlines = NewEmptyPath();
      Handle styled = MakeItemFramePath(item, kOutlineInView, hairlines);
      // Clipped by the line's own area whether or not the port has a clip:
      // the pieces' caps never show beyond the line.
      if (styled) caches->styledLineRegions = PathToRegionList(styled, nullptr, false, region);
      DisposeHandleAndClear(&styled);
      caches->hairlinePath = hairlines;
    }
    PaintRegionList(caches->styledLineRegions);
    // Bands too thin to fill on this device are traced with the pen.
    if (caches->hairlinePath && PathData(caches->hairlinePath)->subPathCount > 0)
      DrawPathOutline(caches->hairlinePath, nullptr, 0);
  }
  ResetItemDrawingColor();
}

namespace {

void NoToolState(std::int16_t) {}
ShapeRegion TakeUpdateRegion(ItemRecord* item) {
  ShapeRegion area;
  GetItemUpdateRegion(item, &area);
  return area;
}
LineStyleCommandHooks gStyleHooks = {NoToolState, TakeUpdateRegion};

}  // namespace

LineStyleCommandHooks& GetLineStyleCommandHooks() { return gStyleHooks; }
LineOutputHooks& GetLineOutputHooks() { return LineOutput; }

void SetCurrentLineDashStyle(std::uint16_t id) {
  ItemRecord* item = DocumentCurrentItem();
  if (!item || !ShapeInMask(item->shape, kLineShapeMask) || item->frameStyle == id) return;
  gStyleHooks.endToolState(8);
  ShapeRegion before = gStyleHooks.itemUpdateRegion(item);
  InvalidateItem(item, 0, true);
  item->frameStyle = id;
  // A styled line needs a colour to be seen: it gets colour 1 again.
  if (id != 0 && (item->lineFlags & kLineColorNone)) {
    item->lineFlags &= static_cast<std::uint8_t>(~kLineColorNone);
    item->frameColor = kStyledLineColor;
  }
  InvalidateItemCaches(item, 0x81FF);
  InvalidateItem(item, 0, true);
  InvalidateItem(item, 16, true);
  InvalidateItemAndWrap(item, &before, false);
  DisposeShapeRegion(&before);
  ItemHandleCaches* caches = HandleCachesOf(item);
  DisposeRegionList(&caches->styledLineRegions);
  DisposeHandleAndClear(&caches->hairlinePath);
  MarkDocumentModified();
}

namespace {

std::int16_t NoKeyFunction() { return 0; }
std::int16_t MenuWidthPresets(const Fixed** presets) {
  static const Fixed kPresets[] = {0, 1 * kFixedOne, 2 * kFixedOne, 4 * kFixedOne, 6 * kFixedOne, 8 * kFixedOne,
                                   12 * kFixedOne};
  *presets = kPresets;
  return static_cast<std::int16_t>(sizeof kPresets / sizeof kPresets[0]);
}
LineWidthKeyHooks gWidthHooks = {NoKeyFunction, MenuWidthPresets};

}  // namespace

LineWidthKeyHooks& GetLineWidthKeyHooks() { return gWidthHooks; }

bool StepLineWidth(Fixed width, std::int16_t keyFunction, const Fixed* presets, std::int16_t count, Fixed* out) {
  switch (keyFunction) {
    case kWidthKeySmallerPreset: {
      bool found = false;
      for (std::int16_t i = 0; i < count; ++i)
        if (presets[i] < width && (!found || presets[i] > *out)) *out = presets[i], found = true;
      return found;
    }
    case kWidthKeyLargerPreset: {
      bool found = false;
      for (std::int16_t i = 0; i < count; ++i)
        if (presets[i] > width && (!found || presets[i] < *out)) *out = presets[i], found = true;
      return found;
    }
    case kWidthKeyPointLess:
      if (width < kFixedOne) return false;
      *out = (width & ~0xFFFF) == width ? width - kFixedOne : (width & ~0xFFFF) - kFixedOne;
      return true;
    case kWidthKeyPointMore: {
      const Fixed more = (width & ~0xFFFF) + kFixedOne;
      if (more > kLargestLineWidth) return false;
      *out = more;
      return true;
    }
    default:
      return false;
  }
}

bool StepCurrentLineWidth() {
  ItemRecord* item = DocumentCurrentItem();
  if (!item || !ShapeInMask(item->shape, kLineShapeMask)) return false;
  const Fixed* presets = nullptr;
  const std::int16_t count = gWidthHooks.widthPresets(&presets);
  Fixed width = 0;
  if (!StepLineWidth(item->frameWidth, gWidthHooks.currentKeyFunction(), presets, count, &width)) return false;
  if (gWidthHooks.setLineWidth) return gWidthHooks.setLineWidth(width);
  InvalidateItem(item, 0, true);
  item->frameWidth = width;
  InvalidateItemCaches(item, 0x81FF);
  InvalidateItem(item, 0, true);
  MarkDocumentModified();
  return true;
}

bool AreSelectedLinesSolid(ItemRecord* item) {
  if (!item) return true;
  if (GroupRecord* group = AsGroup(item)) {
    for (std::int16_t i = 0; i < CountGroupMembers(group); ++i) {
      ItemRecord* member = GetGroupMember(group, i);
      if (member && ShapeInMask(member->shape, kLineShapeMask) && member->frameStyle != 0) return false;
    }
    return true;
  }
  return !ShapeInMask(item->shape, kLineShapeMask) || item->frameStyle == 0;
}
