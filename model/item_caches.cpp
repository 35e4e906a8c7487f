#include "model/item_caches.h"

#include <cstddef>
#include <cstring>

#include "geometry/paths/path_record.h"
#include "geometry/regions/path_regions.h"
#include "geometry/regions/shape_region.h"
#include "model/item_bounds.h"
#include "model/item_invalidation.h"
#include "model/item_list.h"
#include "model/item_outline.h"
#include "model/item_services.h"
#include "model/memory_purge.h"
#include "platform/offscreen.h"
#include "system/draw/draw.h"

namespace {

constexpr Fixed kFullTurn = 360 * kFixedOne;

TransformRecord gNullItemTransform;
TransformRecord gInverseItem;
TransformRecord gInverseText;
TransformRecord gInversePicture;

void DeleteRegionAndClear(std::uint32_t* region) {
  if (*region) sys::DeleteDrawingObject(*region);
  *region = 0;
}

bool IsLineOrPlainKind(const ItemRecord* item) {
  return ShapeInMask(item->shape, kLineShapeMask) || item->kind == kItemPlain || item->kind == kItemTextBox ||
         item->kind == kItemPictureBox || item->kind == kItemModule;
}

FixedPoint RectCentre(const FixedRect& r) {
  return {(r.top + r.bottom) >> 1, (r.left + r.right) >> 1};
}

// translate(-c), middle, translate(c), then after (when given).
void AboutCentre(const FixedPoint& c, const TransformRecord* const* middle, int count, const TransformRecord* after,
                 TransformRecord* out) {
  MakeTranslateTransform(-c.h, -c.v, out);
  for (int i = 0; i < count; ++i) ConcatTransforms(out, middle[i], out);
  TransformRecord back;
  MakeTranslateTransform(c.h, c.v, &back);
  ConcatTransforms(out, &back, out);
  if (after) ConcatTransforms(out, after, out);
}

// The own rotation and skew about the centre of the reference rectangle;
// false when the rectangle could not be made.
bool ComputeOwnTransform(ItemRecord* item, TransformRecord* out) {
  SetIdentityTransform(out);
  if (!item || (item->angle == 0 && item->skew == 0)) return true;
  FixedRect r{};
  if (ShapeInMask(item->shape, kStraightLineMask)) {
    GetItemShapeRect(item, &r, false);
  } else if (ShapeInMask(item->shape, kOwnPathShapeMask)) {
    if (item->itemFlags & kItemAsDrawn) {
      Handle path = GetItemPath(item);
      if (path) GetPathBounds(path, &r);
    } else {
      Handle outline = MakeItemOutlinePath(item, 0, kOutlineUntransformed, 0, false);
      if (!outline) return false;
      GetPathBounds(outline, &r);
      DisposeHandleAndClear(&outline);
    }
  } else {
    GetItemShapeRect(item, &r, false);
  }
  TransformRecord skew, rotate;
  MakeSkewTransform(0, item->skew, &skew);
  MakeRotateTransform(item->angle, &rotate);
  const TransformRecord* middle[] = {&skew, &rotate};
  AboutCentre(RectCentre(r), middle, 2, nullptr, out);
  return true;
}

// The placement fields of a picture box, in its settings block.
struct PicturePlacement {
  Fixed angle, skew, offsetH, offsetV, scaleH, scaleV, resolutionH, resolutionV;
};
PicturePlacement ReadPlacement(const PictureBoxRecord* box) {
  PicturePlacement p;
  std::memcpy(&p, box->pictureSettings, sizeof p);
  // A zero-filled record is one whose placement was never set: full size.
  if (p.scaleH == 0) p.scaleH = kFixedOne;
  if (p.scaleV == 0) p.scaleV = kFixedOne;
  if (p.resolutionH == 0) p.resolutionH = kFixedOne;
  if (p.resolutionV == 0) p.resolutionV = kFixedOne;
  return p;
}

}  // namespace

void OffsetPictureInBox(PictureBoxRecord* box, Fixed dh, Fixed dv) {
  if (!box) return;
  Fixed h, v;
  std::memcpy(&h, box->pictureSettings + offsetof(PicturePlacement, offsetH), sizeof h);
  std::memcpy(&v, box->pictureSettings + offsetof(PicturePlacement, offsetV), sizeof v);
  h += dh;
  v += dv;
  std::memcpy(box->pictureSettings + offsetof(PicturePlacement, offsetH), &h, sizeof h);
  std::memcpy(box->pictureSettings + offsetof(PicturePlacement, offsetV), &v, sizeof v);
}

namespace {

void InvalidateAnchoredItems(ItemRecord* box) {
  for (ItemRecord* current = GetPreviousItem(box, false); current && current->anchorId != 0;) {
    ItemRecord* before = GetPreviousItem(current, false);
    if (FindAnchorOwnerBox(current) == box) InvalidateItemCaches(current, kChangeReachMembers | kChangeShape);
    current = before;
  }
}

}  // namespace

void FreeRunaroundCache(ItemRecord* item) {
  if (!item || !IsLineOrPlainKind(item)) return;
  ItemHandleCaches* c = HandleCachesOf(item);
  DisposeHandleAndClear(&c->runaroundPath);
  DeleteRegionAndClear(&c->runaroundRegion);
}

void FreeItemClipCaches(ItemRecord* item) {
  if (!item) return;
  ItemHandleCaches* c = HandleCachesOf(item);
  DisposeRegionList(&c->framePolygons);
  ShapeRegion frame{c->frameRegionKind, 0, c->frameRegion};
  DisposeShapeRegion(&frame);
  c->frameRegion = 0;
  c->frameRegionKind = 0;
  DisposeHandleAndClear(&c->dashFramePath);
  // A styled line's drawing follows its outline.
  DisposeRegionList(&c->styledLineRegions);
  DisposeHandleAndClear(&c->hairlinePath);
  DeleteRegionAndClear(&c->lineRegion);
  c->lineRegionCached = 0;
}

void FreeItemShapeCaches(ItemRecord* item) {
  if (!item) return;
  ItemHandleCaches* c = HandleCachesOf(item);
  // Moves and copies of many items come here for items that never drew:
  // with nothing held there is nothing to free.
  if (!c->outlinePath && !c->innerOutlinePath && !c->linePolygon && !c->framePolygons && !c->frameRegion &&
      !c->frameRegionKind && !c->dashFramePath && !c->styledLineRegions && !c->hairlinePath && !c->lineRegion &&
      !c->lineRegionCached)
    return;
  DisposeHandleAndClear(&c->linePolygon);
  DisposeHandleAndClear(&c->innerOutlinePath);
  DisposeHandleAndClear(&c->outlinePath);
  FreeItemClipCaches(item);
}

void FreePictureRenderCache(ItemRecord* item) {
  if (!item) return;
  item->cacheFlags &= static_cast<std::uint16_t>(~kCachePicture);
  if (PictureBoxRecord* box = AsPictureBox(item)) {
    DisposeHandleAndClear(&box->visibleCaches[0]);
    DeleteRegionAndClear(&box->visibleCaches[1]);
    if (box->visibleCaches[2]) DisposeOffscreenBuffer(box->visibleCaches[2]);
    box->visibleCaches[2] = 0;
  }
}

void InvalidateItemCaches(ItemRecord* item, std::uint16_t flags) {
  if (!item) return;
  GetItemGeometryHooks().releaseTextLineOffscreen();
  TextBoxRecord* text = AsTextBox(item);
  const bool textPath = text && ShapeInMask(item->shape, kLineShapeMask);
  if (flags & kCacheGroupContent) {
    item->cacheFlags &= static_cast<std::uint16_t>(~(kCacheContentTransform | kCachePicture));
    if (item->runaroundType >= 2) FreeRunaroundCache(item);
    if (text) {
      if (text->wrapAreaFlags[kWrapAreaComputed]) {
        text->wrapAreaFlags[kWrapAreaComputed] = 0;
        DisposeHandleAndClear(&text->wrapAreaPath);
      }
      if (textPath) {
        DisposeHandleAndClear(&HandleCachesOf(item)->innerOutlinePath);
        DisposeHandleAndClear(&text->cachedTextPath);
        text->glyphPlacementCount = 0;
      }
    }
    if (item->kind == kItemPictureBox) GetItemGeometryHooks().invalidatePictureCaches(item, flags);
  }
  if (flags & kCacheGroupGeometry) {
    item->cacheFlags &= static_cast<std::uint16_t>(~(kCacheContentTransform | kCacheTransform | kCacheBounds));
    if (item->runaroundType == 1) FreeRunaroundCache(item);
    FreeItemShapeCaches(item);
    if (textPath) DisposeHandleAndClear(&text->cachedTextPath);
    if ((flags & kChangeReachMembers) && item->kind == kItemGroup) {
      GroupRecord* group = AsGroup(item);
      for (std::int16_t i = static_cast<std::int16_t>(CountGroupMembers(group) - 1); i >= 0; --i)
        InvalidateItemCaches(GetGroupMember(group, i), flags);
    }
    if (!(flags & kChangeReachMembers)) return;
  }
  if ((flags & kChangeReachMembers) && text) InvalidateAnchoredItems(item);
}

void ComputeItemTransform(ItemRecord* item, TransformRecord* out) { ComputeOwnTransform(item, out); }

const TransformRecord* GetItemTransform(ItemRecord* item) {
  if (!item) return SetIdentityTransform(&gNullItemTransform);
  if (item->cacheFlags & kCacheTransform) return &ValueCachesOf(item)->itemTransform;
  TransformRecord result, anchor;
  bool ok = true;
  bool anchored = false;
  if (item->anchorId != 0) {
    ItemRecord* owner = FindAnchorOwnerBox(item);
    if (owner && owner != item) {
      anchored = true;
      if (ShapeInMask(owner->shape, kLineShapeMask)) {
        FixedRect outer;
        GetItemShapeRect(item, &outer, true);
        GetItemGeometryHooks().textPathTransform(owner, (outer.left + outer.right) >> 1, &anchor);
      } else if (const TransformRecord* t = GetTextContentTransform(owner)) {
        anchor = *t;
      } else {
        SetIdentityTransform(&anchor);
      }
    }
  }
  if (item->angle != 0 || item->skew != 0) {
    ok = ComputeOwnTransform(item, &result);
    if (anchored) ConcatTransforms(&result, &anchor, &result);
  } else if (anchored) {
    result = anchor;
  } else {
    SetIdentityTransform(&result);
  }
  ValueCachesOf(item)->itemTransform = result;
  // A transform whose reference outline could not be made is not kept as
  // valid: the next call tries again.
  if (ok) item->cacheFlags |= kCacheTransform;
  return &ValueCachesOf(item)->itemTransform;
}

const TransformRecord* GetItemInverseTransform(ItemRecord* item) {
  InvertTransform(GetItemTransform(item), &gInverseItem);
  return &gInverseItem;
}

bool IsItemTransformed(const ItemRecord* item) {
  if (!item) return false;
  auto* record = const_cast<ItemRecord*>(item);
  return GetItemTransform(record)->kind != kTransformIdentity;
}

void ComputeTextContentTransform(ItemRecord* box, TransformRecord* out, bool withFlips) {
  TextBoxRecord* text = AsTextBox(box);
  if (!text || ShapeInMask(box->shape, kLineShapeMask)) return;
  const TransformRecord* itemTransform = GetItemTransform(box);
  const bool flipH = withFlips && (box->itemFlags & kItemFlipHorizontal);
  const bool flipV = withFlips && (box->itemFlags & kItemFlipVertical);
  if (text->textAngle == 0 && text->textSkew == 0 && !flipH && !flipV) {
    *out = *itemTransform;
    return;
  }
  FixedRect r;
  GetItemShapeRect(box, &r, false);
  TransformRecord scale, skew, rotate;
  MakeScaleTransform(flipH ? -kFixedOne : kFixedOne, flipV ? -kFixedOne : kFixedOne, &scale);
  MakeSkewTransform(0, text->textSkew, &skew);
  MakeRotateTransform(text->textAngle, &rotate);
  const TransformRecord* middle[] = {&scale, &skew, &rotate};
  TransformRecord after = *itemTransform;
  AboutCentre(RectCentre(r), middle, 3, &after, out);
}

const TransformRecord* GetTextContentTransform(ItemRecord* item) {
  if (!AsTextBox(item) || ShapeInMask(item->shape, kLineShapeMask)) return nullptr;
  if (!(item->cacheFlags & kCacheContentTransform)) {
    ComputeTextContentTransform(item, &ValueCachesOf(item)->contentTransform, true);
    item->cacheFlags |= kCacheContentTransform;
  }
  return &ValueCachesOf(item)->contentTransform;
}

const TransformRecord* GetTextContentInverseTransform(ItemRecord* item) {
  const TransformRecord* t = GetTextContentTransform(item);
  if (!t) return nullptr;
  InvertTransform(t, &gInverseText);
  return &gInverseText;
}

namespace {

// The picture's transform into the box's own coordinates, then, with
// onSpread, through the item's transform onto the spread.
void ComputePictureTransformTo(ItemRecord* item, TransformRecord* out, bool withFlips, bool onSpread) {
  PictureBoxRecord* box = AsPictureBox(item);
  if (!box) return;
  FixedRect r;
  GetBoxContentRect(item, &r, false);
  const PicturePlacement p = ReadPlacement(box);
  // A box without a picture that keeps a clipping path of its own places
  // that path by the offsets alone.
  const bool noPicture = !box->pictureRecord && !box->content;
  const bool optionOne = (item->runaroundFlags & 0x01) != 0;
  const bool ownPath = item->runaroundType > 1 && (item->runaroundPath || item->runaroundReference) &&
                       IsLineOrPlainKind(item) && optionOne;
  const bool olderOwnPath = ItemFileVersion() < 10 && item->runaroundType == 5 && optionOne;
  if (noPicture && (ownPath || olderOwnPath) && GetOutputMode() != kOutputSystemPrinting) {
    MakeTranslateTransform(p.offsetH + r.left, p.offsetV + r.top, out);
    if (onSpread) ConcatTransforms(out, GetItemTransform(item), out);
    return;
  }
  FixedRect frame{};
  if (GetItemGeometryHooks().pictureDataFrame(item, &frame)) {
    if (ItemFileVersion() >= 8 && box->pictureRecord) {
      frame.right = frame.left + FixedMultiply(frame.right - frame.left, p.resolutionH);
      frame.bottom = frame.top + FixedMultiply(frame.bottom - frame.top, p.resolutionV);
    }
  }
  const Fixed w = frame.right - frame.left, h = frame.bottom - frame.top;
  Fixed sx = p.scaleH, sy = p.scaleV;
  if (withFlips && (item->itemFlags & kItemFlipHorizontal)) sx = -sx;
  if (withFlips && (item->itemFlags & kItemFlipVertical)) sy = -sy;
  TransformRecord step;
  MakeTranslateTransform(-(w / 2), -(h / 2), out);
  ConcatTransforms(out, MakeScaleTransform(sx, sy, &step), out);
  ConcatTransforms(out, MakeSkewTransform(0, p.skew, &step), out);
  ConcatTransforms(out, MakeRotateTransform(p.angle, &step), out);
  const Fixed absX = sx < 0 ? -sx : sx, absY = sy < 0 ? -sy : sy;
  MakeTranslateTransform(p.offsetH + r.left + FixedMultiply(absX, w / 2), p.offsetV + r.top + FixedMultiply(absY, h / 2),
                         &step);
  ConcatTransforms(out, &step, out);
  if (onSpread && IsItemTransformed(item)) ConcatTransforms(out, GetItemTransform(item), out);
}

}  // namespace

void ComputePictureTransform(ItemRecord* item, TransformRecord* out, bool withFlips) {
  ComputePictureTransformTo(item, out, withFlips, true);
}

void ComputePictureTransformInBox(ItemRecord* item, TransformRecord* out) {
  ComputePictureTransformTo(item, out, true, false);
}

const TransformRecord* GetPictureTransform(ItemRecord* item) {
  if (!AsPictureBox(item)) return nullptr;
  if (!(item->cacheFlags & kCacheContentTransform)) {
    // The visible area of the picture follows its transform.
    item->cacheFlags &= static_cast<std::uint16_t>(~kCachePicture);
    ComputePictureTransform(item, &ValueCachesOf(item)->contentTransform, true);
    item->cacheFlags |= kCacheContentTransform;
  }
  return &ValueCachesOf(item)->contentTransform;
}

const TransformRecord* GetPictureInverseTransform(ItemRecord* item) {
  const TransformRecord* t = GetPictureTransform(item);
  if (!t) return nullptr;
  InvertTransform(t, &gInversePicture);
  return &gInversePicture;
}

Fixed NormalizeItemAngle(Fixed a) {
  if (a <= -kFullTurn) {
    const std::uint32_t k = static_cast<std::uint32_t>(-static_cast<std::int64_t>(a)) / static_cast<std::uint32_t>(kFullTurn);
    a = static_cast<Fixed>(a + static_cast<std::int64_t>(k) * kFullTurn);
  }
  if (a >= kFullTurn) a %= kFullTurn;
  return a;
}

Fixed GetItemEffectiveAngle(ItemRecord* item) {
  if (!item) return 0;
  std::int64_t sum = item->angle;
  for (ItemRecord* current = item; current && current->anchorId != 0;) {
    ItemRecord* owner = FindAnchorOwnerBox(current);
    if (!owner || owner == current) break;
    sum += owner->angle;
    current = owner;
  }
  return NormalizeItemAngle(static_cast<Fixed>(sum));
}

void SetItemAngle(ItemRecord* item, Fixed pageAngle) {
  if (!item) return;
  std::int64_t angle = pageAngle;
  if (item->anchorId != 0) {
    ItemRecord* owner = FindAnchorOwnerBox(item);
    if (owner && owner != item) angle -= GetItemEffectiveAngle(owner);
  }
  item->angle = NormalizeItemAngle(static_cast<Fixed>(angle));
  InvalidateItemCaches(item, kChangeShape);
}

void GetItemBoundPoints(const ItemRecord* item, FixedPoint* first, FixedPoint* second) {
  if (ShapeInMask(item->shape, kStraightLineMask)) {
    *first = item->geometry.ends[0];
    *second = item->geometry.ends[1];
  } else {
    *first = {item->geometry.box.top, item->geometry.box.left};
    *second = {item->geometry.box.bottom, item->geometry.box.right};
  }
}

void SetItemBoundPoints(ItemRecord* item, FixedPoint first, FixedPoint second, bool rebuild) {
  if (!item) return;
  if (ShapeInMask(item->shape, kStraightLineMask)) {
    item->geometry.ends[0] = first;
    item->geometry.ends[1] = second;
  } else if (!ShapeInMask(item->shape, kOwnPathShapeMask)) {
    item->geometry.box = {first.v, first.h, second.v, second.h};
  }
  InvalidateItemCaches(item, kChangePoints);
  if (rebuild) BuildLinePolygon(item);
}

void SetItemBoxRect(ItemRecord* item, const FixedRect& rect, bool exact) {
  if (!item) return;
  FixedRect stored = rect;
  if (!exact) InsetFixedRect(stored, -kFixedOne, -kFixedOne);
  item->geometry.box = stored;
  InvalidateItemCaches(item, kChangeReachMembers | kCacheGroupGeometry);
}

void MoveItemGeometry(ItemRecord* item, Fixed dh, Fixed dv, bool withMembers) {
  if (!item || (dh == 0 && dv == 0)) return;
  if (ShapeInMask(item->shape, kStraightLineMask)) {
    for (FixedPoint& end : item->geometry.ends) end.h += dh, end.v += dv;
    InvalidateItemCaches(item, kChangeShape);
  } else if (ShapeInMask(item->shape, kOwnPathShapeMask)) {
    if (Handle path = GetItemPath(item)) PathTranslate(path, dh, dv);
    InvalidateItemCaches(item, kChangeShape);
  } else {
    FixedRect outer = item->geometry.box;
    OffsetFixedRect(outer, dh, dv);
    SetItemBoxRect(item, outer, true);
  }
  if (withMembers && item->kind == kItemGroup) {
    GroupRecord* group = AsGroup(item);
    const std::uint8_t state = GetHandleState(group->content);
    LockHandle(group->content);
    for (std::int16_t i = 0; i < CountGroupMembers(group); ++i)
      MoveItemGeometry(GetGroupMember(group, i), dh, dv, true);
    SetHandleState(group->content, state);
  }
}

void SetRunaroundOutsets(ItemRecord* item, Fixed top, Fixed left, Fixed bottom, Fixed right) {
  if (!item) return;
  const bool rectangleBox = item->shape == kShapeRectangle && item->kind != kItemSpread && item->kind != kItemGroup;
  if (item->runaroundType == 1 && !rectangleBox) left = bottom = right = top;
  item->runaroundOutsets[0] = top;
  item->runaroundOutsets[1] = left;
  item->runaroundOutsets[2] = bottom;
  item->runaroundOutsets[3] = right;
}

FixedPoint ScalePointFromView(Fixed v, Fixed h) {
  const Fixed scale = ItemViewScale();
  return {WrapAdd(FixedDivide(WrapSubtract(v, kFixedOne), scale), kFixedOne),
          WrapAdd(FixedDivide(WrapSubtract(h, kFixedOne), scale), kFixedOne)};
}

void DiscardRunaroundPath(ItemRecord* item) {
    if (!item) return;
    const bool line = ShapeInMask(item->shape, kLineShapeMask);
    if (!line && item->kind != kItemPlain && item->kind != kItemTextBox && item->kind != kItemPictureBox &&
        item->kind != kItemModule)
        return;
    if (item->runaroundType > 1 && (item->runaroundPath != kNoHandle || item->runaroundReference != 0)) {
        // The path's points are on screen while the runaround is edited.
        constexpr std::uint16_t kShowRunaroundHandles = 0x0040;
        if (item == CurrentItem && (DocumentEditingModeBits() & kShowRunaroundHandles) && ReloadItemData(item, kItemRunaroundPath)) {
            if (const std::int16_t spread = VisibleSpreadOf(item)) {
                ShortRect area;
                GetItemScreenRect(item, &area, true, kBoundsWithRunaround | kBoundsWithEditedPath);
                InvalidateSpreadArea(spread, area);
            }
        }
        DisposePathAndClear(&item->runaroundPath);
        FreeItemDiskCopy(item, kItemRunaroundPath);
    }
    if (item->runaroundType != 0 && item->runaroundType != 7) item->runaroundType = 1;
    FreeRunaroundCache(item);
}
