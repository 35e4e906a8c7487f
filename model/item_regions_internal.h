// Tests on items shared by the item-region walks, the opacity test and the
// selection handles.
#pragma once

#include <cstdint>

#include "model/group.h"
#include "model/item.h"
#include "model/item_caches.h"
#include "model/item_region_services.h"

namespace item_regions {

constexpr std::uint16_t kHiddenCacheFlag = 0x0020;        // cache flags: not drawn
constexpr std::uint16_t kNoBackgroundFlag = 0x0001;       // flags: the box has no background colour
constexpr std::uint16_t kNoWrapAreaFlag = 0x0040;         // item flags of a text box
constexpr std::uint16_t kNoBackgroundOutsetFlag = 0x0020;  // item flags
constexpr std::uint8_t kShowBackgroundOutset = 0x40;
constexpr std::uint8_t kSimplifiedPictures = 0x02;

inline ItemRegionServices& Services() { return GetItemRegionServices(); }

inline bool IsLineShape(const ItemRecord* item) { return ShapeInMask(item->shape, kLineShapeMask); }
inline bool HasBackground(const ItemRecord* item) { return !(item->flags & kNoBackgroundFlag); }
inline bool IsHidden(const ItemRecord* item) { return item->cacheFlags & kHiddenCacheFlag; }

inline GroupRecord* AsOneGroupOf(const ItemRecord* item) {
    GroupRecord* group = item ? GroupAt(item->group) : nullptr;
    return group && (group->itemFlags & kItemGroupAsOne) ? group : nullptr;
}
// A member of a group standing for its first member, other than that member.
inline bool IsCarriedMember(const ItemRecord* item) {
    GroupRecord* group = AsOneGroupOf(item);
    return group && GetGroupMember(group, 0) != item;
}

// The walk over the items in front of `stop` (all items of the spread when
// `stop` is the spread), from the frontmost; anchored items are passed over.
inline ItemRecord* FirstInFront(ItemRecord* stop) {
    SpreadRecord* spread = SpreadAt(stop->kind == kItemSpread ? RefOf(stop) : stop->spread);
    return spread ? ItemAt(spread->next) : nullptr;
}
inline ItemRecord* NextInFront(ItemRecord* item) { return item ? ItemAt(item->next) : nullptr; }

inline bool IsTextTransformed(ItemRecord* box) {
    const TextBoxRecord* text = AsTextBox(box);
    return IsItemTransformed(box) || (box->itemFlags & (kItemFlipHorizontal | kItemFlipVertical)) ||
           (text && (text->textAngle != 0 || text->textSkew != 0));
}

inline bool ShowsBackgroundOutset(const ItemRecord* item) {
    return (Services().documentViewOptions() & kShowBackgroundOutset) && !(item->itemFlags & kNoBackgroundOutsetFlag);
}

// Picture boxes: whether the picture hides its visible area, whether it is
// drawn through a mask of its cache, and whether its clipping is exact.
inline bool PictureCovers(ItemRecord* item) {
    PictureBoxRecord* box = AsPictureBox(item);
    if (!box) return false;
    if (box->pictureDisplay[1] > 1) return true;
    const bool simplified = (box->pictureDisplay[0] & 0x10) || (Services().documentViewOptions() & kSimplifiedPictures);
    if (!simplified) return false;
    const PictureCacheState cache = Services().getPictureCache(item);
    return !cache.present || !cache.coversWhenSimplified;
}
inline bool PictureMasked(ItemRecord* item) {
    PictureBoxRecord* box = AsPictureBox(item);
    if (!box || (box->pictureFlags & 0x0780) != 0x0080) return false;
    const PictureCacheState cache = Services().getPictureCache(item);
    return cache.present && ShapeRegionKind(cache.mask) != kShapeRegionNone;
}
inline bool ClippingExact(ItemRecord* item) {
    PictureBoxRecord* box = AsPictureBox(item);
    if (!box) return false;
    if (box->clippingType == 1) return true;
    return box->clippingType >= 2 && (box->clippingPath || box->clippingReference) && !(box->clipOptions & 0x04);
}
inline bool HasPicture(ItemRecord* item) {
    PictureBoxRecord* box = AsPictureBox(item);
    return box && box->pictureRecord != kNoHandle;
}

}  // namespace item_regions
