// Item transforms and the geometry caches every item carries.
//
// An item's transform, content transform, bounds and outline paths are
// computed lazily and kept in the record: a getter tests the valid bit (or
// the handle), recomputes and marks it; a change to an item only clears bits
// and frees cached data through InvalidateItemCaches. Called by every part of
// the program that draws, hit-tests, wraps or edits items.
#pragma once

#include <cstdint>

#include "model/item.h"
#include "platform/fixed.h"
#include "platform/memory.h"
#include "platform/transform.h"

// Where the caches live inside the record: the handles in the block that a
// copied item has cleared, the transforms in the words beside it.
#pragma pack(push, 2)
struct ItemHandleCaches {
  Handle outlinePath;         // 0
  Handle innerOutlinePath;    // 4
  Handle linePolygon;         // 8: a straight line's screen PolygonRecord
  Handle runaroundPath;       // 12: the runaround area as a path
  std::uint32_t runaroundRegion;  // 16: and as a system region
  Handle framePolygons;       // 20: the flattened frame polygons (a region list)
  std::uint32_t frameRegion;  // 24: the frame's area (a ShapeRegion's handle)
  Handle dashFramePath;       // 28: hairline strokes of a frame drawn with a style
  Handle styledLineRegions;   // 32: a styled line's region list
  Handle hairlinePath;        // 36: a styled line's hairline bands
  std::uint32_t lineRegion;   // 40
  std::uint16_t frameRegionKind;   // 44
  std::uint16_t lineRegionCached;  // 46
  FixedRect bounds;           // 48: valid with kCacheBounds
  FixedRect outsetBounds;     // 64: valid with kCachePicture
};
struct ItemValueCaches {
  TransformRecord itemTransform;     // valid with kCacheTransform
  TransformRecord contentTransform;  // valid with kCacheContentTransform
};
#pragma pack(pop)
static_assert(sizeof(ItemHandleCaches) == sizeof(ItemRecord::caches));
static_assert(sizeof(ItemValueCaches) <= sizeof(ItemRecord::cacheWords));

inline ItemHandleCaches* HandleCachesOf(ItemRecord* item) {
  return reinterpret_cast<ItemHandleCaches*>(item->caches);
}
inline ItemValueCaches* ValueCachesOf(ItemRecord* item) {
  return reinterpret_cast<ItemValueCaches*>(item->cacheWords);
}

// Change flags of InvalidateItemCaches.
constexpr std::uint16_t kChangeContent = 0x0001;
constexpr std::uint16_t kChangeRunaround = 0x0020;
constexpr std::uint16_t kChangePoints = 0x0080;
constexpr std::uint16_t kChangeShape = 0x0100;
constexpr std::uint16_t kChangeAll = 0x01FF;
constexpr std::uint16_t kChangeReachMembers = 0x8000;
constexpr std::uint16_t kCacheGroupContent = 0x0109;
constexpr std::uint16_t kCacheGroupGeometry = 0x0180;

// The as-drawn flag of path items: the path is neither normalised nor offset.
constexpr std::uint16_t kItemAsDrawn = 0x0800;
// A group that stands for its first member.
constexpr std::uint16_t kItemGroupAsOne = 0x2000;
// A text box's wrap area keeps its two flags beside its cache, apart from the
// box flag word, whose bit 2 marks an automatic text box.
constexpr int kWrapAreaComputed = 0;  // wrapAreaFlags index: the cached area is valid
constexpr int kWrapAreaNotEmpty = 1;  // wrapAreaFlags index: the cached area has something in it

void InvalidateItemCaches(ItemRecord* item, std::uint16_t flags);
void FreeRunaroundCache(ItemRecord* item);
// Drops the item's runaround path so that it is made again from the
// clipping path it follows.
void DiscardRunaroundPath(ItemRecord* item);
void FreeItemShapeCaches(ItemRecord* item);
void FreeItemClipCaches(ItemRecord* item);
void FreePictureRenderCache(ItemRecord* item);

// Transforms. The getters answer pointers into the item record (or a shared
// record for a null item); the inverse getters share one static record each,
// overwritten by the next call.
const TransformRecord* GetItemTransform(ItemRecord* item);
const TransformRecord* GetItemInverseTransform(ItemRecord* item);
bool IsItemTransformed(const ItemRecord* item);
void ComputeItemTransform(ItemRecord* item, TransformRecord* out);
const TransformRecord* GetTextContentTransform(ItemRecord* item);
const TransformRecord* GetTextContentInverseTransform(ItemRecord* item);
void ComputeTextContentTransform(ItemRecord* box, TransformRecord* out, bool withFlips);
const TransformRecord* GetPictureTransform(ItemRecord* item);
const TransformRecord* GetPictureInverseTransform(ItemRecord* item);
void ComputePictureTransform(ItemRecord* box, TransformRecord* out, bool withFlips);
// The same (with flips) into the box's untransformed coordinates, without the
// round trip through the item's transform and its inverse, whose rounding
// would show as offsets the user never set.
void ComputePictureTransformInBox(ItemRecord* box, TransformRecord* out);
// Moves the picture within its box by (dh, dv): its placement offsets
// change, its caches are the caller's to invalidate.
void OffsetPictureInBox(PictureBoxRecord* box, Fixed dh, Fixed dv);

// Angles in (-360, 360): the item's own angle plus those of the boxes it is
// anchored in.
Fixed NormalizeItemAngle(Fixed angle);
Fixed GetItemEffectiveAngle(ItemRecord* item);
void SetItemAngle(ItemRecord* item, Fixed pageAngle);

// The defining geometry.
void GetItemBoundPoints(const ItemRecord* item, FixedPoint* first, FixedPoint* second);
void SetItemBoundPoints(ItemRecord* item, FixedPoint first, FixedPoint second, bool rebuild);
// Stores the box rectangle, grown by 1 pt on every side unless exact.
void SetItemBoxRect(ItemRecord* item, const FixedRect& rect, bool exact);
void MoveItemGeometry(ItemRecord* item, Fixed dh, Fixed dv, bool withMembers);
void SetRunaroundOutsets(ItemRecord* item, Fixed top, Fixed left, Fixed bottom, Fixed right);

// Single points between document and view coordinates about (1.0, 1.0).
FixedPoint ScalePointFromView(Fixed v, Fixed h);
