#include "model/item_regions.h"

#include <algorithm>

#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_outline.h"
#include "model/item_regions_internal.h"
#include "model/item_services.h"

using namespace item_regions;

bool IsItemOpaque(ItemRecord* item) {
    if (!item) return false;
    if (IsLineShape(item))
        return ShapeInMask(item->shape, kStraightLineMask) && item->kind != kItemTextBox &&
               !Services().isFrameComplex(item);
    if (item->kind == kItemModule) return true;
    if (HasBackground(item)) return true;
    return HasPicture(item) && (PictureCovers(item) || PictureMasked(item));
}

bool AffectsTextWrap(ItemRecord* item) {
    if (!item) return false;
    if (GroupRecord* group = AsGroup(item)) {
        const GroupMembers members(group);
        for (std::int16_t i = 0; i < members.Count(); ++i)
            if (AffectsTextWrap(members[i])) return true;
        return false;
    }
    if (ShapeInMask(item->shape, kOwnPathShapeMask) && (item->itemFlags & kItemAsDrawn)) return false;
    if (item->runaroundType == 0) return false;
    SpreadRecord* spread = SpreadAt(item->spread);
    for (ItemRecord* f = spread ? ItemAt(spread->next) : nullptr; f; f = NextInFront(f))
        if (f != item && f->kind == kItemTextBox) return true;
    return false;
}

