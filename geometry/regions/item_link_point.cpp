#include <cstdint>

#include "geometry/items/item_caches.h"
#include "geometry/items/item_outline.h"
#include "geometry/items/item_services.h"
#include "geometry/paths/path_set_operations.h"
#include "geometry/regions/item_regions.h"

namespace {

constexpr Fixed kLinkClearance = 8 * kFixedOne;
constexpr Fixed kFinestClearance = 8192;  // 0.125 pt

// The anchor farthest towards the top-left (start) or bottom-right (end) as
// the flips turn those directions.
bool ExtremeAnchor(Handle path, bool towardsEnd, bool flipH, bool flipV, FixedPoint* out) {
    const std::int64_t sh = (towardsEnd != flipH) ? 1 : -1, sv = (towardsEnd != flipV) ? 1 : -1;
    bool found = false;
    std::int64_t best = 0;
    for (std::int16_t i = 0; i < PathData(path)->subPathCount; ++i) {
        const SubPathRecord* sp = PathSubPath(path, i);
        for (std::int32_t a = 0; a < SubPathAnchorCount(sp); ++a) {
            const FixedPoint p = PathGetPoint(path, i, std::int16_t(a));
            const std::int64_t score = sh * p.h + sv * p.v;
            if (!found || score > best) best = score, *out = p, found = true;
        }
    }
    return found;
}

}  // namespace

void GetItemLinkPoint(ItemRecord* box, bool atEnd, FixedPoint* out) {
    if (!box || !out) return;
    if (box->shape == kShapePathLine || box->shape == kShapePathLineHidden) {
        Handle path = GetItemPath(box);
        const std::int16_t count = path ? PathData(path)->subPathCount : 0;
        if (count == 0) return;
        const std::int16_t index = atEnd ? std::int16_t(count - 1) : 0;
        const std::int32_t anchors = SubPathAnchorCount(PathSubPath(path, index));
        if (anchors > 0) *out = PathGetPoint(path, index, atEnd ? std::int16_t(anchors - 1) : 0);
        return;
    }
    const TransformRecord* itemTransform = GetItemTransform(box);
    if (ShapeInMask(box->shape, kStraightLineMask)) {
        FixedPoint first, second;
        GetItemBoundPoints(box, &first, &second);
        const FixedPoint p = atEnd ? second : first;
        *out = TransformPoint(p.v, p.h, itemTransform);
        return;
    }
    const TransformRecord* text = GetTextContentTransform(box);
    FixedRect r;
    GetItemShapeRect(box, &r, true);
    InsetFixedRect(r, -(box->frameWidth + kLinkClearance), -(box->frameWidth + kLinkClearance));
    const FixedPoint corner = atEnd ? FixedPoint{r.bottom, r.right} : FixedPoint{r.top, r.left};
    TransformRecord identity;
    SetIdentityTransform(&identity);
    const TransformRecord& textOrIdentity = text ? *text : identity;
    if (box->shape == kShapeRectangle && !IsItemTransformed(box) &&
        textOrIdentity == (itemTransform ? *itemTransform : identity)) {
        *out = TransformPoint(corner.v, corner.h, text);
        return;
    }
    // The outline in text coordinates, grown until its extreme anchor clears it.
    Handle outline = MakeItemOutlinePath(box, 0, kOutlineUntransformed, 0, false);
    if (!outline) {
        *out = TransformPoint(corner.v, corner.h, itemTransform);
        return;
    }
    TransformPath(outline, itemTransform);
    if (text) {
        TransformRecord inverse;
        if (InvertTransform(text, &inverse)) TransformPath(outline, &inverse);
    }
    const bool flipH = box->itemFlags & kItemFlipHorizontal, flipV = box->itemFlags & kItemFlipVertical;
    FixedPoint best = corner;
    bool found = false;
    for (Fixed d = kLinkClearance; d >= kFinestClearance && !found; d /= 2) {
        Handle grown = outline;
        if (CloneHandleInPlace(&grown) != kMemoryOk) break;
        FixedPoint p;
        if (OffsetItemPath(grown, -d, 0) && ExtremeAnchor(grown, atEnd, flipH, flipV, &p) &&
            !PathContainsPoint(p.v, p.h, outline, nullptr, nullptr, false)) {
            best = p;
            found = true;
        }
        FreeHandle(grown);
    }
    if (!found) ExtremeAnchor(outline, atEnd, flipH, flipV, &best);
    FreeHandle(outline);
    *out = TransformPoint(best.v, best.h, text);
}
