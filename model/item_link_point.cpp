#include <cstdint>

#include "geometry/paths/path_builder.h"
#include "geometry/paths/path_set_operations.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_outline.h"
#include "model/item_regions.h"
#include "model/item_services.h"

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

// The untransformed rectangle of the column a link meets in a rectangle box
// of several columns: the first (at the left, or at the right when the box
// is flipped) for the start, the last for the end. It keeps the box's outer
// edge on its side and ends at the column's inner edge.
bool ColumnRect(ItemRecord* box, bool atEnd, bool flipH, FixedRect* out) {
    const TextBoxRecord* text = AsTextBox(box);
    if (!text || box->shape != kShapeRectangle || text->columnCount < 2) return false;
    FixedRect content;
    GetBoxContentRect(box, &content, true);
    GetItemShapeRect(box, out, false);
    const std::int64_t n = text->columnCount;
    const std::int64_t width = (std::int64_t{content.right} - content.left - (n - 1) * text->gutter) / n;
    if (width <= 0) return false;
    if (atEnd == flipH) out->right = static_cast<Fixed>(content.left + width);
    else out->left = static_cast<Fixed>(content.right - width);
    return true;
}

// A copy of the outline grown by d on every side. A flip carried into text
// coordinates reverses the outline's direction, which the offset does not
// take, so such a copy is turned back first. Widths are taken in 64 bits: an
// offset that comes back empty has bounds running from the largest
// coordinate down to the smallest, a negative width.
Handle GrownOutline(Handle outline, Fixed d) {
    const auto width = [](const FixedRect& r) { return std::int64_t{r.right} - r.left; };
    FixedRect before;
    GetPathBounds(outline, &before);
    for (const bool reversed : {false, true}) {
        Handle grown = outline;
        if (CloneHandleInPlace(&grown) != kMemoryOk) return kNoHandle;
        if (reversed) ReversePath(grown);
        FixedRect after;
        if (OffsetItemPath(grown, -d, 0)) {
            GetPathBounds(grown, &after);
            if (width(after) > width(before)) return grown;
        }
        FreeHandle(grown);
    }
    return kNoHandle;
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
    const bool flipH = box->itemFlags & kItemFlipHorizontal, flipV = box->itemFlags & kItemFlipVertical;
    // The outline in text coordinates, grown until its extreme anchor clears
    // it. Text of several columns enters its first column and leaves its
    // last, so a link meets that column.
    FixedRect column;
    Handle outline = ColumnRect(box, atEnd, flipH, &column) ? NewRectPath(column)
                                                           : MakeItemOutlinePath(box, 0, kOutlineUntransformed, 0, false);
    if (!outline) {
        *out = TransformPoint(corner.v, corner.h, itemTransform);
        return;
    }
    TransformPath(outline, itemTransform);
    if (text) {
        TransformRecord inverse;
        if (InvertTransform(text, &inverse)) TransformPath(outline, &inverse);
    }
    FixedPoint best = corner;
    bool found = false;
    for (Fixed d = kLinkClearance; d >= kFinestClearance && !found; d /= 2) {
        Handle grown = GrownOutline(outline, d);
        FixedPoint p;
        if (grown && ExtremeAnchor(grown, atEnd, flipH, flipV, &p) &&
            !PathContainsPoint(p.v, p.h, outline, nullptr, nullptr, false)) {
            best = p;
            found = true;
        }
        if (grown) FreeHandle(grown);
    }
    if (!found) ExtremeAnchor(outline, atEnd, flipH, flipV, &best);
    FreeHandle(outline);
    *out = TransformPoint(best.v, best.h, text);
}
