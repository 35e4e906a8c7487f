// Stand-in item geometry for the document model: boxes are rectangles
// rotated about their centre, lines are segments, groups the union of their
// members. Own-path shapes are the rectangle of their path's bounds.
#include "geometry/model_services_geometry.h"

#include <algorithm>
#include <cmath>

#include "geometry/paths/path_record.h"
#include "model/item_list.h"

namespace {

struct Corner {
    double h;
    double v;
};

double ToDouble(Fixed value) { return value / 65536.0; }
Fixed ToFixed(double value) { return static_cast<Fixed>(std::lround(value * 65536.0)); }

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

void GetModelItemBounds(const ItemRecord* item, FixedRect* out, bool, std::uint16_t) {
    *out = {0, 0, 0, 0};
    if (!item) return;
    if (const GroupRecord* group = AsGroup(const_cast<ItemRecord*>(item)); group && group->memberCount > 0) {
        bool any = false;
        const GroupMembers members(group);
        for (std::int16_t i = 0; i < members.Count(); i++) {
            ItemRecord* member = members[i];
            if (!member) continue;
            FixedRect bounds;
            GetModelItemBounds(member, &bounds, false, 0);
            if (any) UnionFixedRects(*out, bounds, *out);
            else *out = bounds;
            any = true;
        }
        return;
    }
    if (item->angle == 0 && item->kind != kItemSpread && ShapeInMask(item->shape, kBoxShapeMask)) {
        // An upright box is its rectangle: the corners would only give it back.
        const FixedRect& box = item->geometry.box;
        *out = {std::min(box.top, box.bottom), std::min(box.left, box.right), std::max(box.top, box.bottom),
                std::max(box.left, box.right)};
        return;
    }
    Corner corners[4];
    const int count = OutlineCorners(item, corners);
    if (count == 0) return;
    double minH = corners[0].h, maxH = minH, minV = corners[0].v, maxV = minV;
    for (int i = 1; i < count; i++) {
        minH = std::min(minH, corners[i].h);
        maxH = std::max(maxH, corners[i].h);
        minV = std::min(minV, corners[i].v);
        maxV = std::max(maxV, corners[i].v);
    }
    *out = {ToFixed(minV), ToFixed(minH), ToFixed(maxV), ToFixed(maxH)};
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
