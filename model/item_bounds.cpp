#include "model/item_bounds.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "geometry/curves/bezier.h"
#include "geometry/items/fixed_geometry.h"
#include "geometry/paths/path_record.h"
#include "geometry/stroke/path_offset.h"
#include "geometry/stroke/stroke_style.h"
#include "model/document.h"
#include "model/item_caches.h"
#include "model/item_list.h"
#include "model/item_outline.h"
#include "model/item_services.h"
#include "model/master_links.h"
#include "model/spread.h"

namespace {

constexpr Fixed kTextPathUncomposedOutset = 36 * kFixedOne;

bool UsesRunaround(const ItemRecord* item) {
  return ShapeInMask(item->shape, kLineShapeMask) || item->kind == kItemPlain || item->kind == kItemTextBox ||
         item->kind == kItemPictureBox || item->kind == kItemModule;
}

// The runaround option byte of an item (bit 0x01 picture clip as runaround,
// 0x04 outline-based runaround kept).
std::uint8_t RunaroundOptions(const ItemRecord* item) { return static_cast<std::uint8_t>(item->runaroundFlags); }

bool HasClippingPath(const ItemRecord* item) {
  const PictureBoxRecord* box = AsPictureBox(const_cast<ItemRecord*>(item));
  return box && box->clippingType >= 2 && (box->clippingPath || box->clippingReference);
}

bool IsTextPath(const ItemRecord* item) {
  return item->kind == kItemTextBox && ShapeInMask(item->shape, kLineShapeMask);
}

void Combine(FixedRect* out, const FixedRect& other) {
  if (IsFixedRectEmpty(*out)) *out = other;
  else if (!IsFixedRectEmpty(other)) UnionFixedRects(*out, other, *out);
}

FixedRect MappedBounds(const FixedRect& r, const TransformRecord* transform) {
  FixedRect out;
  GetTransformedRectBounds(&out, r.top, r.left, r.bottom, r.right, transform);
  return out;
}

FixedRect PathBoundsThrough(Handle path, const TransformRecord* transform) {
  FixedRect r;
  GetPathBounds(path, &r);
  return MappedBounds(r, transform);
}

Fixed TextInset(const ItemRecord* item, int side) {
  const TextBoxRecord* box = AsTextBox(const_cast<ItemRecord*>(item));
  if (!box) return 0;
  return item->shape == kShapeRectangle ? box->textInsets[side] : box->textInsets[0];
}

// Text insets are stored top, left, right, bottom.
constexpr int kInsetTop = 0, kInsetLeft = 1, kInsetRight = 2, kInsetBottom = 3;

std::int16_t RoundPixels(Fixed value) { return static_cast<std::int16_t>((static_cast<std::int64_t>(value) + 0x8000) >> 16); }

std::int16_t ScaledInsetPixels(Fixed inset) {
  const Fixed scale = ItemViewScale();
  return RoundPixels(scale == kFixedOne ? inset : FixedMultiply(inset, scale));
}

// Step 6: the rectangle form of an outset.
bool RectangleForm(ItemRecord* item, const Fixed outsets[4], bool everyShape, FixedRect* out) {
  if (ShapeInMask(item->shape, kLineShapeMask) && !everyShape) {
    if (outsets[0] == 0) return false;
    Handle outline = MakeItemOutlinePath(item, 0, kOutlineUntransformed, 0, true);
    if (!outline) return false;
    const bool ok = PathOffset(outline, -outsets[0], false, 3, true) == 0;
    if (ok) GetPathBounds(outline, out);
    DisposeHandleAndClear(&outline);
    if (!ok) return false;
  } else {
    GetItemShapeRect(item, out, false);
    if (item->shape == kShapeRectangle || everyShape) {
      out->top -= outsets[0], out->left -= outsets[1], out->bottom += outsets[2], out->right += outsets[3];
    } else {
      InsetFixedRect(*out, -outsets[0], -outsets[0]);
    }
  }
  *out = MappedBounds(*out, GetItemTransform(item));
  return true;
}

// The clipping's four edge values (top, left, bottom, right), copied out
// of the packed record.
struct ClipEdges {
  Fixed value[4];
  const Fixed& operator[](int i) const { return value[i]; }
};
ClipEdges ClipOutsets(const PictureBoxRecord* box) {
  ClipEdges edges{};
  std::memcpy(edges.value, reinterpret_cast<const std::uint8_t*>(box) + offsetof(PictureBoxRecord, clipOutsets),
              sizeof edges.value);
  return edges;
}

}  // namespace

bool HasBoxFrame(const ItemRecord* item) {
  return item->shape >= kShapeRectangle && item->kind != kItemSpread && item->kind != kItemGroup;
}

bool ComputeItemBoundsCache(ItemRecord* item) {
  ItemHandleCaches* caches = HandleCachesOf(item);
  FixedRect bounds{};
  bool ok = true;
  const std::uint8_t shape = item->shape;
  const bool straightOld = ShapeInMask(shape, kStraightLineMask) && ItemFileVersion() < 10;
  if (straightOld) {
    ScopedItemViewScale atOne(kFixedOne);
    BuildLinePolygon(item);
    return (item->cacheFlags & kCacheBounds) != 0;
  }
  if (ShapeInMask(shape, kLineShapeMask)) {
    Handle outline = MakeItemOutlinePath(item, 0, kOutlineTransformed, 0, true);
    ok = outline != kNoHandle;
    if (ok) GetPathBounds(outline, &bounds);
    DisposeHandleAndClear(&outline);
  } else if (ShapeInMask(shape, kBoxShapeMask) && !IsItemTransformed(item)) {
    GetItemShapeRect(item, &bounds, true);
  } else if (ShapeInMask(shape, kBoxShapeMask) || ShapeInMask(shape, kOwnPathShapeMask)) {
    Handle path = kNoHandle;
    if (item->itemFlags & kItemAsDrawn) {
      Handle own = GetItemPath(item);
      if (own) {
        path = NewEmptyPath();
        if (path) PathCopyInto(own, path), TransformPath(path, GetItemTransform(item));
      }
    } else {
      path = MakeItemOutlineWithMembers(item, 0, kShapeWantPath);
    }
    ok = path != kNoHandle || (shape == kShapeModuleRect);
    if (path) GetPathBounds(path, &bounds);
    DisposeHandleAndClear(&path);
    if (ok && !IsFixedRectEmpty(bounds)) InsetFixedRect(bounds, -kFixedOne, -kFixedOne);
  } else {
    item->cacheFlags = static_cast<std::uint16_t>((item->cacheFlags | kCacheBounds) & ~kCachePicture);
    return true;
  }
  item->cacheFlags &= static_cast<std::uint16_t>(~kCachePicture);
  if (!ok) return false;  // not kept: the next call tries again
  caches->bounds = bounds;
  item->cacheFlags |= kCacheBounds;
  return true;
}

void GetItemBounds(const ItemRecord* constItem, FixedRect* out, bool outer, std::uint16_t flags) {
  *out = {0, 0, 0, 0};
  if (!constItem) return;
  auto* item = const_cast<ItemRecord*>(constItem);
  if (item->kind == kItemSpread) {
    *out = item->geometry.box;
    return;
  }
  if (GroupRecord* group = AsGroup(item); group && CountGroupMembers(group) > 0) {
    if (item->itemFlags & kItemGroupAsOne) {
      GetItemBounds(GetGroupMember(group, 0), out, outer, flags);
      return;
    }
    const std::uint8_t state = GetHandleState(group->content);
    LockHandle(group->content);
    for (std::int16_t i = 0; i < CountGroupMembers(group); ++i) {
      FixedRect member;
      GetItemBounds(GetGroupMember(group, i), &member, outer, flags);
      Combine(out, member);
    }
    SetHandleState(group->content, state);
    return;
  }
  if (!(item->cacheFlags & kCacheBounds) && !ComputeItemBoundsCache(item)) {
    // Nothing could be computed: the bounds of what is stored.
    GetItemShapeRect(item, out, outer);
    return;
  }
  *out = HandleCachesOf(item)->bounds;
  // An item with nothing to bound yet (a path without points) keeps its empty rectangle.
  if (!ShapeInMask(item->shape, kLineShapeMask) && !outer && out->left <= out->right && out->top <= out->bottom)
    InsetFixedRect(*out, kFixedOne, kFixedOne);
  if (IsTextPath(item) && (flags & kBoundsWithTextOrClip) && !(item->itemFlags & kItemAsDrawn)) {
    FixedRect copy = *out;
    GetItemOutsetBounds(item, &copy, 2);
    Combine(out, copy);
  }
  if ((flags & kBoundsWithRunaround) && UsesRunaround(item)) {
    FixedRect copy = *out;
    GetItemOutsetBounds(item, &copy, 1);
    Combine(out, copy);
  }
  if ((flags & kBoundsWithTextOrClip) && HasClippingPath(item) && (AsPictureBox(item)->clipOptions & 0x04)) {
    FixedRect copy = *out;
    GetItemOutsetBounds(item, &copy, 2);
    Combine(out, copy);
  }
  if (flags & kBoundsWithEditedPath) {
    const std::uint16_t bits = DocumentEditingModeBits();
    PictureBoxRecord* picture = AsPictureBox(item);
    if ((bits & 0x40) && UsesRunaround(item) && item->runaroundType > 1 && item->runaroundPath) {
      if (ShapeInMask(item->shape, kLineShapeMask))
        Combine(out, PathBoundsThrough(item->runaroundPath, GetItemTransform(item)));
      else if (picture)
        Combine(out, PathBoundsThrough(item->runaroundPath, GetPictureTransform(item)));
    } else if ((bits & 0x80) && picture && picture->clippingType >= 2 && picture->clippingPath) {
      Combine(out, PathBoundsThrough(picture->clippingPath, GetPictureTransform(item)));
    } else if ((bits & 0x20) && ShapeInMask(item->shape, kOwnPathShapeMask) && GetItemPath(item)) {
      Combine(out, PathBoundsThrough(GetItemPath(item), GetItemTransform(item)));
    }
  }
}

void GetItemOutsetBounds(ItemRecord* item, FixedRect* inOut, std::int16_t mode) {
  if (!item) return;
  if (!(item->cacheFlags & kCacheBounds)) item->cacheFlags &= static_cast<std::uint16_t>(~kCachePicture);
  ItemHandleCaches* caches = HandleCachesOf(item);
  if (mode == 2 && IsTextPath(item) && !(item->itemFlags & kItemAsDrawn)) {
    const TextBoxRecord* box = AsTextBox(item);
    const bool composed = (box->compositionFlags & 0x0001) && !(box->compositionFlags & 0x0002);
    if (!composed) {
      // Until its text is composed the strip is not known: leave room.
      InsetFixedRect(*inOut, -kTextPathUncomposedOutset, -kTextPathUncomposedOutset);
    } else if (item->cacheFlags & kCachePicture) {
      *inOut = caches->outsetBounds;
    } else if (FixedRect strip; ComposedTextPathBounds(item, &strip)) {
      *inOut = strip;
      caches->outsetBounds = strip;
      item->cacheFlags |= kCachePicture;
    } else {
      InsetFixedRect(*inOut, -kFixedOne, -kFixedOne);  // no text to set
    }
  }
  const bool runaround = mode == 1 && UsesRunaround(item);
  const bool clipping = mode == 2 && HasClippingPath(item);
  if (!runaround && !clipping) return;
  PictureBoxRecord* picture = AsPictureBox(item);
  if (clipping && (item->cacheFlags & kCachePicture) && (picture->clipOptions & 0x04)) {
    *inOut = caches->outsetBounds;
    return;
  }
  int t;
  if (mode == 2) t = picture->clippingType;
  else if (ItemFileVersion() >= 10) t = item->runaroundType;
  else t = (item->runaroundType == 5 && (RunaroundOptions(item) & 0x01)) ? 6 : 1;
  const ClipEdges clipEdges = picture ? ClipOutsets(picture) : ClipEdges{};
  const Fixed* outsets = mode == 1 ? item->runaroundOutsets : clipEdges.value;
  FixedRect result;
  bool computed = false;
  bool pathForm = false;
  Handle path = kNoHandle;
  if (t == 1) {
    computed = RectangleForm(item, outsets, false, &result);
  } else if (t == 7) {
    if (picture && picture->clippingType == 1) {
      GetItemShapeRect(item, &result, false);
      const Fixed top = item->runaroundOutsets[0];
      if (item->shape == kShapeRectangle) {
        const ClipEdges clip = ClipOutsets(picture);
        result.top -= clip[0] + top, result.left -= clip[1] + top;
        result.bottom += clip[2] + top, result.right += clip[3] + top;
      } else {
        InsetFixedRect(result, top, top);
      }
      result = MappedBounds(result, GetItemTransform(item));
      computed = true;
    } else if (picture) {
      path = picture->clippingPath;
      pathForm = true;
    }
  } else if ((t >= 2 && t <= 5) || t == 8) {
    if (ItemFileVersion() < 10 && t == 5 && mode == 1) {
      computed = RectangleForm(item, item->runaroundOutsets, true, &result);
    } else {
      const bool current = DocumentCurrentItem() == item;
      const std::uint16_t bits = DocumentEditingModeBits();
      if (mode == 1)
        pathForm = ((RunaroundOptions(item) & 0x04) && item->runaroundType > 1) || (current && (bits & 0x40));
      else
        pathForm = (picture->clipOptions & 0x04) || (current && (bits & 0x80));
    }
  } else if (t == 6 || t == 9) {
    pathForm = true;
  }
  if (pathForm) {
    if (!path) path = mode == 1 ? item->runaroundPath : picture->clippingPath;
    if (path) {
      GetPathBounds(path, &result);
      if (t == 7 && item->runaroundOutsets[0] != 0)
        InsetFixedRect(result, -item->runaroundOutsets[0], -item->runaroundOutsets[0]);
      result = MappedBounds(result, picture ? GetPictureTransform(item) : GetItemTransform(item));
      computed = true;
    }
  }
  if (!computed) return;
  *inOut = result;
  if (mode == 2) {
    caches->outsetBounds = result;
    item->cacheFlags |= kCachePicture;
  }
}

void GetItemBoundsRounded(const ItemRecord* item, ShortRect* out, bool outer, std::uint16_t flags) {
  FixedRect r;
  GetItemBounds(item, &r, outer, flags);
  RoundFixedRectToShort(r, *out);
}

void GetItemShapeRectRounded(const ItemRecord* item, ShortRect* out, bool outer) {
  FixedRect r;
  GetItemShapeRect(item, &r, outer);
  RoundFixedRectToShort(r, *out);
}

namespace {

ItemRecord* DefaultSpread() {
  // In master view the current master spread; otherwise the first spread.
  if (CurrentDocument && CurrentDocument->masterView)
    return GetSpreadByIndex(static_cast<std::int16_t>(CurrentDocument->shownMasterPage));
  return GetSpreadByIndex(1);
}

}  // namespace

void GetItemScreenRect(ItemRecord* item, ShortRect* out, bool outset, std::uint16_t flags) {
  if (!item) item = DefaultSpread();
  FixedRect r{};
  GetItemBounds(item, &r, false, flags);
  ItemRectToView(r, out);
  if (outset) {
    const std::int16_t by = (flags & kBoundsWithEditedPath) ? 5 : 1;
    out->left = static_cast<std::int16_t>(out->left - by), out->top = static_cast<std::int16_t>(out->top - by);
    out->right = static_cast<std::int16_t>(out->right + by), out->bottom = static_cast<std::int16_t>(out->bottom + by);
  }
}

void GetItemShapeScreenRect(ItemRecord* item, ShortRect* out, bool outset) {
  if (!item) item = DefaultSpread();
  FixedRect r{};
  GetItemShapeRect(item, &r, false);
  ItemRectToView(r, out);
  if (outset) {
    out->left--, out->top--;
    out->right++, out->bottom++;
  }
}

void GetFirstSpreadScreenRect(ShortRect* out) {
  FixedRect r{};
  if (ItemRecord* spread = DefaultSpread()) GetItemBounds(spread, &r, true, 0);
  const Fixed scale = ItemViewScale();
  auto low = [scale](Fixed c) {
    return static_cast<std::int16_t>((static_cast<std::int64_t>(FixedMultiply(scale, c)) + kFixedHalf) >> 16);
  };
  auto high = [scale](Fixed c) {
    return static_cast<std::int16_t>(
        (static_cast<std::int64_t>(FixedMultiply(scale, c - 2 * kFixedOne)) + 2 * kFixedOne + kFixedHalf) >> 16);
  };
  *out = {low(r.left), low(r.top), high(r.right), high(r.bottom)};
}

void GetBoxContentRect(ItemRecord* item, FixedRect* out, bool withTextInset) {
  if (ShapeInMask(item->shape, kLineShapeMask)) {
    GetTextPathContentRect(item, out);
    return;
  }
  GetItemShapeRect(item, out, true);
  const bool framed = HasBoxFrame(item);
  const Fixed frame = framed ? item->frameWidth : 0;
  if (withTextInset) {
    // Taken in 64 bits and held to a Fixed: the shape rectangle of a box
    // whose path is empty is the empty bounds, at the extremes.
    const auto moved = [&](Fixed edge, int side, int sign) {
      const std::int64_t by = std::int64_t{frame} + kFixedOne + TextInset(item, side);
      return static_cast<Fixed>(std::clamp<std::int64_t>(edge + sign * by, INT32_MIN, INT32_MAX));
    };
    out->top = moved(out->top, kInsetTop, 1);
    out->left = moved(out->left, kInsetLeft, 1);
    out->right = moved(out->right, kInsetRight, -1);
    out->bottom = moved(out->bottom, kInsetBottom, -1);
  } else {
    InsetFixedRect(*out, frame + kFixedOne, frame + kFixedOne);
  }
}

void GetItemContentBounds(ItemRecord* item, FixedRect* out, bool withTextInset) {
  GetItemBounds(item, out, false, 0);
  if (!HasBoxFrame(item)) return;
  Fixed i = item->frameWidth;
  if (withTextInset && AsTextBox(item)) {
    if (IsItemTransformed(item)) {
      i += item->shape == kShapeRectangle ? std::min({TextInset(item, 0), TextInset(item, 1), TextInset(item, 2),
                                                      TextInset(item, 3)})
                                          : TextInset(item, kInsetTop);
    } else {
      out->top += TextInset(item, kInsetTop), out->left += TextInset(item, kInsetLeft);
      out->right -= TextInset(item, kInsetRight), out->bottom -= TextInset(item, kInsetBottom);
    }
  }
  InsetFixedRect(*out, i, i);
}

void GetBoxContentShortRect(ItemRecord* item, ShortRect* out, bool withTextInset) {
  if (ItemFileVersion() >= 5) {
    FixedRect r;
    GetBoxContentRect(item, &r, withTextInset);
    RoundFixedRectToShort(r, *out);
    return;
  }
  GetItemShapeRectRounded(item, out, false);
  if (!HasBoxFrame(item)) return;
  auto side = [&](int which) {
    return static_cast<std::int16_t>(
        (item->frameWidth + kFixedHalf + (withTextInset ? TextInset(item, which) : 0)) >> 16);
  };
  out->top = static_cast<std::int16_t>(out->top + side(kInsetTop));
  out->left = static_cast<std::int16_t>(out->left + side(kInsetLeft));
  out->right = static_cast<std::int16_t>(out->right - side(kInsetRight));
  out->bottom = static_cast<std::int16_t>(out->bottom - side(kInsetBottom));
}

void GetBoxContentScreenRect(ItemRecord* box, ShortRect* out, bool withTextInset) {
  GetItemScreenRect(box, out, false, 0);
  if (!HasBoxFrame(box)) return;
  std::int16_t f = static_cast<std::int16_t>(GetFramePixelWidth(box));
  if (withTextInset && AsTextBox(box)) {
    if (IsItemTransformed(box)) {
      const Fixed smallest = box->shape == kShapeRectangle ? std::min({TextInset(box, 0), TextInset(box, 1),
                                                                       TextInset(box, 2), TextInset(box, 3)})
                                                           : TextInset(box, kInsetTop);
      f = static_cast<std::int16_t>(f + ScaledInsetPixels(smallest));
    } else {
      out->top = static_cast<std::int16_t>(out->top + ScaledInsetPixels(TextInset(box, kInsetTop)));
      out->left = static_cast<std::int16_t>(out->left + ScaledInsetPixels(TextInset(box, kInsetLeft)));
      out->right = static_cast<std::int16_t>(out->right - ScaledInsetPixels(TextInset(box, kInsetRight)));
      out->bottom = static_cast<std::int16_t>(out->bottom - ScaledInsetPixels(TextInset(box, kInsetBottom)));
    }
  }
  out->left = static_cast<std::int16_t>(out->left + f), out->top = static_cast<std::int16_t>(out->top + f);
  out->right = static_cast<std::int16_t>(out->right - f), out->bottom = static_cast<std::int16_t>(out->bottom - f);
}

void GetBoxContentShapeScreenRect(ItemRecord* box, ShortRect* out, bool withTextInset) {
  GetItemShapeScreenRect(box, out, false);
  const std::int16_t f = static_cast<std::int16_t>(GetFramePixelWidth(box));
  if (withTextInset && AsTextBox(box)) {
    out->top = static_cast<std::int16_t>(out->top + f + ScaledInsetPixels(TextInset(box, kInsetTop)));
    out->left = static_cast<std::int16_t>(out->left + f + ScaledInsetPixels(TextInset(box, kInsetLeft)));
    out->right = static_cast<std::int16_t>(out->right - f - ScaledInsetPixels(TextInset(box, kInsetRight)));
    out->bottom = static_cast<std::int16_t>(out->bottom - f - ScaledInsetPixels(TextInset(box, kInsetBottom)));
    return;
  }
  out->left = static_cast<std::int16_t>(out->left + f), out->top = static_cast<std::int16_t>(out->top + f);
  out->right = static_cast<std::int16_t>(out->right - f), out->bottom = static_cast<std::int16_t>(out->bottom - f);
}

void GetTextPathContentRect(ItemRecord* box, FixedRect* out) {
  Fixed length = kFixedOne;
  if (ShapeInMask(box->shape, kStraightLineMask)) {
    length = ComputePointDistance(box->geometry.ends[0], box->geometry.ends[1]);
  } else if (Handle path = GetItemPath(box)) {
    if (PathData(path)->subPathCount > 0 && PathSubPath(path, 0)->pointCount >= 6) {
      TextBoxRecord* text = AsTextBox(box);
      Handle baseline = text ? text->cachedTextPath : kNoHandle;
      if (!baseline) {
        const Fixed offset = GetTextPathBaselineOffset(box);
        baseline = MakeStretchOffsetPath(path, 0, (box->itemFlags & kItemFlipHorizontal) != 0, offset, 0, offset,
                                         0x7FFFFFFF);
        if (text && baseline) {
          text->textPathBaseline = offset;
          text->cachedTextPath = baseline;
          text->glyphPlacementCount = 0;
        }
      }
      if (baseline) length = GetPathLength(baseline);
      if (!text) DisposeHandleAndClear(&baseline);
    }
  }
  *out = {0, 0, 0x0FFFFFFF, length};
}

Fixed GetTextPathBaselineOffset(ItemRecord* box) {
  const Fixed m = GetItemGeometryHooks().firstLineLargestSize(box);
  const TextBoxRecord* text = AsTextBox(box);
  const std::uint8_t textAlignment = text ? text->textPathTextAlignment : 0;
  const std::uint8_t lineAlignment = text ? text->textPathLineAlignment : 0;
  Fixed offset = textAlignment == 0 ? -(m >> 1) : textAlignment == 1 ? 0 : (m >> 1);
  if (lineAlignment == 0) offset += box->frameWidth >> 1;
  else if (lineAlignment == 2) offset -= box->frameWidth >> 1;
  return offset;
}

bool IsSimpleLineOrRect(ItemRecord* item) {
  if (!item) return false;
  bool shapeOk;
  if (ShapeInMask(item->shape, kStraightLineMask)) {
    const FixedPoint a = item->geometry.ends[0], b = item->geometry.ends[1];
    shapeOk = ((item->lineFlags >> 2) & 0x0F) == 0 && item->frameStyle == 0 &&
              (item->shape == kShapeOrthogonalLine || a.v == b.v || a.h == b.h);
  } else {
    shapeOk = item->shape == kShapeRectangle && item->kind != kItemGroup;
  }
  return shapeOk && GetItemTransform(item)->kind != kTransformGeneral;
}

// --- Item geometry: placing, fitting and hit testing of shapes ----------------
// Boxes are their stored rectangles turned about their centre, lines are
// segments, groups the union of their members; own-path shapes are the
// rectangle of their path's bounds. No stroke or frame is counted.

namespace {

struct Corner {
    double h;
    double v;
};

double ToDouble(Fixed value) { return value / 65536.0; }

bool IsBoxLike(const ItemRecord* item) {
    return item->kind == kItemSpread || item->kind == kItemGroup || ShapeInMask(item->shape, kBoxShapeMask);
}

// The rectangle that stands for an item's own path: its path's bounds.
bool PathBox(const ItemRecord* item, FixedRect* out) {
    if (!ShapeInMask(item->shape, kOwnPathShapeMask) || item->kind == kItemGroup || item->kind == kItemSpread) return false;
    if (item->geometry.path == kNoHandle || ValidatePathRecord(item->geometry.path) != 0) return false;
    GetPathBounds(item->geometry.path, out);
    return out->left <= out->right && out->top <= out->bottom;
}

// Turns the corners about their middle (the first and the one at `far`) by
// the angle, as the item's transform does.
void TurnCorners(Corner* out, int count, int far, Fixed angle) {
    const double radians = ToDouble(angle) * 3.14159265358979323846 / 180.0;
    const double c = std::cos(radians), s = std::sin(radians);
    const double ch = (out[0].h + out[far].h) / 2, cv = (out[0].v + out[far].v) / 2;
    for (int i = 0; i < count; i++) {
        const double dh = out[i].h - ch, dv = out[i].v - cv;
        out[i] = {ch + dh * c + dv * s, cv - dh * s + dv * c};
    }
}

// The outline's corners: four for a box, two for a straight line.
int OutlineCorners(const ItemRecord* item, Corner out[4]) {
    if (ShapeInMask(item->shape, kStraightLineMask)) {
        out[0] = {ToDouble(item->geometry.ends[0].h), ToDouble(item->geometry.ends[0].v)};
        out[1] = {ToDouble(item->geometry.ends[1].h), ToDouble(item->geometry.ends[1].v)};
        if (item->angle != 0) TurnCorners(out, 2, 1, item->angle);
        return 2;
    }
    FixedRect pathBox;
    const bool ownPath = PathBox(item, &pathBox);
    if (!IsBoxLike(item) && !ownPath) return 0;
    const FixedRect& box = ownPath ? pathBox : item->geometry.box;
    out[0] = {ToDouble(box.left), ToDouble(box.top)};
    out[1] = {ToDouble(box.right), ToDouble(box.top)};
    out[2] = {ToDouble(box.right), ToDouble(box.bottom)};
    out[3] = {ToDouble(box.left), ToDouble(box.bottom)};
    if (item->angle != 0 && item->kind != kItemSpread && item->kind != kItemGroup) TurnCorners(out, 4, 2, item->angle);
    return 4;
}

// Separating-axis test of a convex outline (or a segment) against a rectangle.
bool CornersMeetRect(const Corner* corners, int count, const FixedRect& rect) {
    const double left = ToDouble(rect.left), right = ToDouble(rect.right);
    const double top = ToDouble(rect.top), bottom = ToDouble(rect.bottom);
    double minH = corners[0].h, maxH = minH, minV = corners[0].v, maxV = minV;
    for (int i = 1; i < count; i++) {
        minH = std::min(minH, corners[i].h);
        maxH = std::max(maxH, corners[i].h);
        minV = std::min(minV, corners[i].v);
        maxV = std::max(maxV, corners[i].v);
    }
    if (maxH < left || minH > right || maxV < top || minV > bottom) return false;
    const Corner rectCorners[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    const int edges = count == 2 ? 1 : count;
    for (int i = 0; i < edges; i++) {
        const Corner& a = corners[i];
        const Corner& b = corners[(i + 1) % count];
        const double nh = -(b.v - a.v), nv = b.h - a.h;
        double shapeMin = 0, shapeMax = 0, rectMin = 0, rectMax = 0;
        for (int k = 0; k < count; k++) {
            const double p = corners[k].h * nh + corners[k].v * nv;
            if (k == 0 || p < shapeMin) shapeMin = p;
            if (k == 0 || p > shapeMax) shapeMax = p;
        }
        for (int k = 0; k < 4; k++) {
            const double p = rectCorners[k].h * nh + rectCorners[k].v * nv;
            if (k == 0 || p < rectMin) rectMin = p;
            if (k == 0 || p > rectMax) rectMax = p;
        }
        if (shapeMax < rectMin || rectMax < shapeMin) return false;
    }
    return true;
}

}  // namespace

void GetModelItemShapeRect(const ItemRecord* item, FixedRect* out, bool outer) {
    *out = {0, 0, 0, 0};
    if (!item) return;
    if (ShapeInMask(item->shape, kStraightLineMask)) {
        const FixedPoint& a = item->geometry.ends[0];
        const FixedPoint& b = item->geometry.ends[1];
        *out = {std::min(a.v, b.v), std::min(a.h, b.h), std::max(a.v, b.v), std::max(a.h, b.h)};
    } else if (IsBoxLike(item)) {
        *out = item->geometry.box;
    } else if (!PathBox(item, out)) {
        *out = {0, 0, 0, 0};
    }
    if (outer && item->frameWidth > 0 && item->kind != kItemSpread) {
        const Fixed half = item->frameWidth / 2;
        InsetFixedRect(*out, -half, -half);
    }
}

void GetItemGeometryBounds(const ItemRecord* constItem, FixedRect* out) {
    *out = {0, 0, 0, 0};
    if (!constItem) return;
    auto* item = const_cast<ItemRecord*>(constItem);
    if (const GroupRecord* group = AsGroup(item); group && group->memberCount > 0) {
        bool any = false;
        const GroupMembers members(group);
        for (std::int16_t i = 0; i < members.Count(); i++) {
            ItemRecord* member = members[i];
            if (!member) continue;
            FixedRect bounds;
            GetItemGeometryBounds(member, &bounds);
            if (any) UnionFixedRects(*out, bounds, *out);
            else *out = bounds;
            any = true;
        }
        return;
    }
    FixedRect shape;
    if (item->kind == kItemSpread || item->kind == kItemGroup) {
        *out = item->geometry.box;
        return;
    }
    if (ShapeInMask(item->shape, kStraightLineMask)) {
        GetItemShapeRect(item, &shape, false);
    } else if (ShapeInMask(item->shape, kBoxShapeMask)) {
        // The stored rectangle, which the item geometry keeps as the outer one.
        GetItemShapeRect(item, &shape, true);
        shape = {std::min(shape.top, shape.bottom), std::min(shape.left, shape.right), std::max(shape.top, shape.bottom),
                 std::max(shape.left, shape.right)};
    } else if (!PathBox(item, &shape)) {
        return;
    }
    if (item->angle == 0 && item->skew == 0) {
        *out = shape;
        return;
    }
    // The item's own turn and slant about its centre, made afresh: a caller
    // may ask while the geometry is changing and the cached transform is old.
    TransformRecord own;
    ComputeItemTransform(item, &own);
    if (ShapeInMask(item->shape, kStraightLineMask)) {
        // A line turns as a segment, not as the rectangle about its ends.
        const FixedPoint a = TransformPoint(item->geometry.ends[0].v, item->geometry.ends[0].h, &own);
        const FixedPoint b = TransformPoint(item->geometry.ends[1].v, item->geometry.ends[1].h, &own);
        RectFromTwoPoints(a.v, a.h, b.v, b.h, out);
        return;
    }
    *out = MappedBounds(shape, &own);
}

bool ItemShapeMeetsRect(const ItemRecord* item, const FixedRect& rect) {
    if (!item) return false;
    if (const GroupRecord* group = AsGroup(const_cast<ItemRecord*>(item))) {
        for (std::int16_t i = group->memberCount - 1; i >= 0; i--) {
            if (ItemShapeMeetsRect(GetGroupMember(group, i), rect)) return true;
        }
        return false;
    }
    Corner corners[4];
    const int count = OutlineCorners(item, corners);
    return count > 0 && CornersMeetRect(corners, count, rect);
}

void OffsetItemGeometry(ItemRecord* item, Fixed dh, Fixed dv, bool recurse) {
    if (!item || (dh == 0 && dv == 0)) return;
    if (ShapeInMask(item->shape, kStraightLineMask)) {
        for (FixedPoint& end : item->geometry.ends) {
            end.h += dh;
            end.v += dv;
        }
    } else if (IsBoxLike(item)) {
        OffsetFixedRect(item->geometry.box, dh, dv);
    } else if (FixedRect box; PathBox(item, &box)) {
        PathTranslate(item->geometry.path, dh, dv);
    }
    if (recurse) {
        if (GroupRecord* group = AsGroup(item)) {
            for (std::int16_t i = 0; i < group->memberCount; i++) {
                OffsetItemGeometry(GetGroupMember(group, i), dh, dv, true);
            }
        }
    }
}
