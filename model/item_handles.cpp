#include "model/item_handles.h"

#include <algorithm>
#include <cmath>

#include "geometry/paths/path_conversions.h"
#include "geometry/paths/path_record.h"
#include "model/document.h"
#include "model/geometry_snapshot.h"
#include "model/group.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/master_links.h"
#include "model/memory_purge.h"
#include "platform/graphics_port.h"
#include "platform/transform.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

double ToDouble(Fixed value) { return value / 65536.0; }
Fixed ToFixed(double value) { return static_cast<Fixed>(std::lround(value * 65536.0)); }

// The same rotation about a centre as the item outlines use.
FixedPoint Rotate(FixedPoint point, FixedPoint centre, Fixed angle) {
    const double radians = ToDouble(angle) * kPi / 180.0;
    const double c = std::cos(radians), s = std::sin(radians);
    const double dh = ToDouble(point.h - centre.h), dv = ToDouble(point.v - centre.v);
    return {centre.v + ToFixed(-dh * s + dv * c), centre.h + ToFixed(dh * c + dv * s)};
}

FixedPoint BoxCentre(const FixedRect& box) {
    return {box.top + (box.bottom - box.top) / 2, box.left + (box.right - box.left) / 2};
}

// The item's own transform about its box centre, as its outline is drawn:
// the skew slants the box (its top edge moves right for a positive skew),
// then the angle turns it.
FixedPoint OwnTransform(FixedPoint point, FixedPoint centre, Fixed angle, Fixed skew) {
    if (skew != 0) {
        const double dv = ToDouble(point.v - centre.v);
        point.h -= ToFixed(dv * std::tan(ToDouble(skew) * kPi / 180.0));
    }
    return angle != 0 ? Rotate(point, centre, angle) : point;
}

// Where a point shown through the item's own transform stands on the item.
FixedPoint InverseOwnTransform(FixedPoint point, FixedPoint centre, Fixed angle, Fixed skew) {
    if (angle != 0) point = Rotate(point, centre, -angle);
    if (skew != 0) {
        const double dv = ToDouble(point.v - centre.v);
        point.h += ToFixed(dv * std::tan(ToDouble(skew) * kPi / 180.0));
    }
    return point;
}

// Handle n's column (0 left, 1 centre, 2 right) and row (0 top, 1 middle, 2 bottom).
int HandleColumn(int n) { return (n < 5 ? n - 1 : n) % 3; }
int HandleRow(int n) { return n <= 3 ? 0 : n <= 5 ? 1 : 2; }

// size × numerator / denominator as documents of that version computed it.
Fixed InProportion(Fixed size, Fixed numerator, Fixed denominator) {
    if (CurrentDocument && CurrentDocument->settings.documentVersion < 7) {
        return FixedMultiply(FixedDivide(numerator, denominator), size);
    }
    return MulDivSaturated(size, numerator, denominator);
}

FixedPoint* PathPoint(Handle path, std::int16_t subPath, std::int16_t index, std::int8_t role, std::int32_t* count) {
    SubPathRecord* record = PathSubPath(path, subPath);
    if (!record) return nullptr;
    FixedPoint* points = SubPathPoints(record);
    *count = record->pointCount;
    if (!IsBezierSubPath(record)) return index >= 0 && index < *count ? points + index : nullptr;
    // Curves keep three points per anchor: before, the anchor, after.
    const std::int32_t at = index * 3 + (role == 2 ? 1 : role == 0 ? 0 : 2);
    return at >= 0 && at < *count ? points + at : nullptr;
}

// Where a line end goes for the point: an orthogonal line stays level or
// upright; Shift (constraint 1) keeps to 0, 45, 90 or 135 degrees, Shift
// with Alt (2) to the line's own direction; the end is the point's
// projection on the direction taken.
FixedPoint ConstrainLineEnd(bool orthogonal, FixedPoint other, FixedPoint end, FixedPoint point, std::int16_t constraint) {
    const double dh = ToDouble(point.h - other.h), dv = ToDouble(point.v - other.v);
    double uh = 0, uv = 0;
    if (constraint == kConstrainProportional) {
        uh = ToDouble(end.h - other.h);
        uv = ToDouble(end.v - other.v);
    }
    if (orthogonal || constraint == kConstrainSquare || (constraint == kConstrainProportional && uh == 0 && uv == 0)) {
        const double step = orthogonal ? 90.0 : 45.0;
        const double angle = std::round(std::atan2(dv, dh) * 180.0 / kPi / step) * step * kPi / 180.0;
        uh = std::cos(angle);
        uv = std::sin(angle);
        // Level and upright directions are exact.
        if (std::abs(uh) < 1e-9) uh = 0;
        if (std::abs(uv) < 1e-9) uv = 0;
    } else if (constraint != kConstrainProportional) {
        return point;
    }
    const double t = (dh * uh + dv * uv) / (uh * uh + uv * uv);
    return {other.v + ToFixed(t * uv), other.h + ToFixed(t * uh)};
}

// Where a path's points stand on the page: an item's own path through the
// item's transform; a picture box's clipping and runaround paths through its
// picture's; other runaround paths through the item's. Null when untransformed.
const TransformRecord* PathPointTransform(ItemRecord* item, std::int8_t kind, bool inverse) {
    if (kind != 2 && AsPictureBox(item)) return inverse ? GetPictureInverseTransform(item) : GetPictureTransform(item);
    if (!IsItemTransformed(item)) return nullptr;
    return inverse ? GetItemInverseTransform(item) : GetItemTransform(item);
}

}  // namespace

FixedPoint GetItemHandlePoint(const HandleHit& hit) {
    ItemRecord* item = hit.item;
    if (!item) return {0, 0};
    if (ShapeInMask(item->shape, kStraightLineMask) && hit.kind <= 1) {
        // Handle 0 is the line's own origin; the two ends show where the
        // line's turn takes them.
        if (hit.handle == 0) return item->geometry.ends[0];
        const FixedPoint end = item->geometry.ends[hit.handle == 2 ? 1 : 0];
        return IsItemTransformed(item) ? TransformPoint(end.v, end.h, GetItemTransform(item)) : end;
    }
    if (hit.kind >= 2 && hit.path != kNoHandle) {
        std::int32_t count = 0;
        const FixedPoint* point = PathPoint(hit.path, hit.subPath, hit.handle, hit.role, &count);
        if (!point) return {0, 0};
        const TransformRecord* transform = PathPointTransform(item, hit.kind, false);
        return transform ? TransformPoint(point->v, point->h, transform) : *point;
    }
    FixedRect box;
    GetModelItemShapeRect(item, &box, false);
    if (hit.handle == 0) return {box.top, box.left};
    const Fixed hs[3] = {box.left, box.left + (box.right - box.left) / 2, box.right};
    const Fixed vs[3] = {box.top, box.top + (box.bottom - box.top) / 2, box.bottom};
    const FixedPoint point = {vs[HandleRow(hit.handle)], hs[HandleColumn(hit.handle)]};
    return OwnTransform(point, BoxCentre(box), item->angle, item->skew);
}

void MoveItemHandle(const HandleHit& hit, Fixed v, Fixed h, std::int16_t constraint, std::int16_t scaleMode, ItemRecord* group) {
    ItemRecord* item = hit.item;
    if (!item) return;
    if (ShapeInMask(item->shape, kStraightLineMask) && hit.kind <= 1 && hit.handle == 0) {
        // The whole line: both ends move by the distance from its origin,
        // which is read untransformed as the point is given.
        const FixedPoint origin = item->geometry.ends[0];
        OffsetItemGeometry(item, h - origin.h, v - origin.v, false);
        InvalidateItemCaches(item, 0x0180);
        return;
    }
    if (ShapeInMask(item->shape, kStraightLineMask) && hit.kind <= 1) {
        // A turned line's ends are stored unturned. Shift's steps and the
        // kept angle are the page's, except that an orthogonal line stays
        // level or upright in its own coordinates.
        const int moved = hit.handle == 2 ? 1 : 0;
        const bool orthogonal = item->shape == kShapeOrthogonalLine;
        FixedPoint& end = item->geometry.ends[moved];
        FixedPoint& other = item->geometry.ends[1 - moved];
        if (!IsItemTransformed(item)) {
            end = ConstrainLineEnd(orthogonal, other, end, {v, h}, constraint);
            InvalidateItemCaches(item, 0x0180);
            return;
        }
        const TransformRecord forward = *GetItemTransform(item);
        const FixedPoint anchor = TransformPoint(other.v, other.h, &forward);
        if (orthogonal) {
            end = ConstrainLineEnd(true, other, end, TransformPoint(v, h, GetItemInverseTransform(item)), constraint);
        } else {
            const FixedPoint shown =
                ConstrainLineEnd(false, anchor, TransformPoint(end.v, end.h, &forward), {v, h}, constraint);
            end = TransformPoint(shown.v, shown.h, GetItemInverseTransform(item));
        }
        InvalidateItemCaches(item, 0x0180);
        // The line turns about its new centre: the other end is kept where
        // it stood on the page.
        const FixedPoint now = TransformPoint(other.v, other.h, GetItemTransform(item));
        const Fixed dv = anchor.v - now.v, dh = anchor.h - now.h;
        if (dv != 0 || dh != 0) {
            other = {other.v + dv, other.h + dh};
            end = {end.v + dv, end.h + dh};
            InvalidateItemCaches(item, 0x0180);
        }
        return;
    }
    if (hit.kind >= 2) {
        // The tracked point in the path's own coordinates.
        FixedPoint target = {v, h};
        if (const TransformRecord* inverse = PathPointTransform(item, hit.kind, true)) {
            target = TransformPoint(v, h, inverse);
        }
        MovePathPoint(item, hit.path, hit.subPath, hit.handle, 0, hit.role, target.v, target.h);
        return;
    }
    if (hit.handle == 0) {
        // The whole item: its origin goes to the point, members alike.
        const FixedPoint origin = GetItemHandlePoint(hit);
        OffsetItemGeometry(item, h - origin.h, v - origin.v, true);
        return;
    }
    FixedRect old;
    GetModelItemShapeRect(item, &old, false);
    FixedPoint point = {v, h};
    // The point is followed in the item's own, unturned and unslanted coordinates.
    point = InverseOwnTransform(point, BoxCentre(old), item->angle, item->skew);
    FixedRect box = old;
    const int row = HandleRow(hit.handle), column = HandleColumn(hit.handle);
    if (row == 0) box.top = point.v;
    if (row == 2) box.bottom = point.v;
    if (column == 0) box.left = point.h;
    if (column == 2) box.right = point.h;
    if (constraint != kConstrainNone && row != 1 && column != 1) {
        // A corner moves along the diagonal from the opposite corner: at 45
        // degrees for a square, through the old corner for the proportions.
        const Fixed fixedH = column == 0 ? old.right : old.left, fixedV = row == 0 ? old.bottom : old.top;
        const double signH = column == 0 ? -1.0 : 1.0, signV = row == 0 ? -1.0 : 1.0;
        double uh = signH, uv = signV;
        if (constraint == kConstrainProportional && old.right > old.left && old.bottom > old.top) {
            uh = signH * ToDouble(old.right - old.left);
            uv = signV * ToDouble(old.bottom - old.top);
        }
        const double t = (ToDouble(point.h - fixedH) * uh + ToDouble(point.v - fixedV) * uv) / (uh * uh + uv * uv);
        const Fixed cornerH = fixedH + ToFixed(t * uh), cornerV = fixedV + ToFixed(t * uv);
        if (column == 0) box.left = cornerH;
        else box.right = cornerH;
        if (row == 0) box.top = cornerV;
        else box.bottom = cornerV;
    }
    if (constraint != kConstrainNone && (row == 1 || column == 1)) {
        // A side handle sets the other dimension too, centred.
        if (row == 1) {
            const Fixed width = box.right - box.left;
            const Fixed height = constraint == kConstrainSquare ? width
                                                                : InProportion(width, old.bottom - old.top, old.right - old.left);
            const Fixed centre = old.top + (old.bottom - old.top) / 2;
            box.top = centre - height / 2;
            box.bottom = box.top + height;
        } else {
            const Fixed height = box.bottom - box.top;
            const Fixed width = constraint == kConstrainSquare ? height
                                                               : InProportion(height, old.right - old.left, old.bottom - old.top);
            const Fixed centre = old.left + (old.right - old.left) / 2;
            box.left = centre - width / 2;
            box.right = box.left + width;
        }
    }
    if (AsGroup(item) && AsGroup(item)->memberCount > 0) {
        // Every member follows the mapping of the old rectangle onto the new.
        TransformRecord mapping;
        MakeRectMappingTransform(old, box, &mapping);
        if (IsItemTransformed(item)) {
            // A turned group is resized in its own, unturned frame: its members
            // are turned back, mapped, and turned again.
            const TransformRecord forward = *GetItemTransform(item);
            const TransformRecord inverse = *GetItemInverseTransform(item);
            ConcatTransforms(&inverse, &mapping, &mapping);
            ConcatTransforms(&mapping, &forward, &mapping);
        }
        TransformItemGeometry(item, &mapping, scaleMode, group ? group : item);
        return;
    }
    // A turned box turns about its new centre: the opposite handle is kept
    // where it stood on the page.
    const HandleHit opposite = {item, hit.path, hit.subPath, static_cast<std::int16_t>(9 - hit.handle), hit.role, hit.kind};
    const FixedPoint anchor = GetItemHandlePoint(opposite);
    if (ShapeInMask(item->shape, kOwnPathShapeMask)) {
        if (item->geometry.path != kNoHandle) MapPathRect(item->geometry.path, old, box);
    } else {
        item->geometry.box = box;
    }
    InvalidateItemCaches(item, 0x8080);
    if (item->angle != 0 || item->skew != 0) {
        const FixedPoint moved = GetItemHandlePoint(opposite);
        if (moved.h != anchor.h || moved.v != anchor.v) {
            OffsetItemGeometry(item, anchor.h - moved.h, anchor.v - moved.v, false);
            InvalidateItemCaches(item, 0x8080);
        }
    }
}

void RotateItemAboutPoint(ItemRecord* item, Fixed angle, Fixed centreV, Fixed centreH, bool restoreFirst) {
    if (!item) return;
    if (restoreFirst) RestoreItemGeometry();
    // The angle is absolute: the change is taken from the angle the item
    // shows, its own plus those of the boxes it is anchored in.
    const Fixed change = angle - GetItemEffectiveAngle(item);
    const FixedPoint pivot = {centreV, centreH};
    auto rotateOne = [&](ItemRecord* target, auto& self) -> void {
        if (GroupRecord* group = AsGroup(target)) {
            for (std::int16_t i = 0; i < group->memberCount; i++) self(GetGroupMember(group, i), self);
            UpdateGroupGeometry(group);
            return;
        }
        FixedRect box;
        GetModelItemShapeRect(target, &box, false);
        const FixedPoint centre = ShapeInMask(target->shape, kStraightLineMask)
                                      ? FixedPoint{(target->geometry.ends[0].v + target->geometry.ends[1].v) / 2,
                                                   (target->geometry.ends[0].h + target->geometry.ends[1].h) / 2}
                                      : BoxCentre(box);
        // The centre turns about the pivot as the outline turns about the centre.
        const FixedPoint moved = Rotate(centre, pivot, change);
        OffsetItemGeometry(target, moved.h - centre.h, moved.v - centre.v, false);
        // A custom runaround path goes where its item goes.
        if (target->runaroundType > 1 && ReloadItemDataForChange(target, kItemRunaroundPath) != kNoHandle) {
            PathTranslate(target->runaroundPath, moved.h - centre.h, moved.v - centre.v);
        }
        if (TextBoxRecord* text = AsTextBox(target)) MoveAllAnchoredItemsBy(text, moved.h - centre.h, moved.v - centre.v);
        target->angle += change;
        InvalidateItemCaches(target, 0x0180);
    };
    // A group takes the angle its turned members give it, with the box to match.
    rotateOne(item, rotateOne);
}

void MovePathPoint(ItemRecord* item, Handle path, std::int16_t subPath, std::int16_t pointIndex,
                   std::int16_t multiplePoints, std::int8_t role, Fixed targetV, Fixed targetH) {
    std::int32_t count = 0;
    FixedPoint* point = PathPoint(path, subPath, pointIndex, role, &count);
    if (!point) return;
    const Fixed dv = targetV - point->v, dh = targetH - point->h;
    // Moves one anchor (with its control points on a curve) by the distance.
    auto moveAnchor = [&](std::int16_t s, std::int32_t anchor) {
        SubPathRecord* record = PathSubPath(path, s);
        FixedPoint* points = SubPathPoints(record);
        const bool curve = IsBezierSubPath(record);
        const std::int32_t first = curve ? anchor * 3 : anchor, last = curve ? anchor * 3 + 2 : anchor;
        for (std::int32_t at = first; at <= last && at < record->pointCount; at++) {
            points[at].v += dv;
            points[at].h += dh;
        }
    };
    if (multiplePoints < 0 && role == 2) {
        // Every selected point moves with its control points.
        for (std::int16_t s = 0; s < PathData(path)->subPathCount; s++) {
            const SubPathRecord* record = PathSubPath(path, s);
            if (!(record->flags & kSubPathHasFlags)) continue;
            for (std::int32_t a = 0; a < SubPathAnchorCount(record); a++) {
                if (PathGetPointFlags(path, s, static_cast<std::int16_t>(a)) & kSelectedPointFlag) moveAnchor(s, a);
            }
        }
    } else if (role == 2) {
        moveAnchor(subPath, pointIndex);
    } else {
        point->v = targetV;
        point->h = targetH;
    }
    InvalidatePathCache(path, -1);
    if (item) InvalidateItemCaches(item, 0x8080);
}

namespace {

ContentScalingHooks ContentScaling;

double Degrees(double radians) { return radians * 180.0 / kPi; }

FixedPoint Through(FixedPoint point, const TransformRecord* transform) {
    return transform ? TransformPoint(point.v, point.h, transform) : point;
}

double Length(double dh, double dv) { return std::sqrt(dh * dh + dv * dv); }

Fixed NormaliseAngle(double degrees, double limit) {
    while (degrees > limit) degrees -= 2 * limit;
    while (degrees < -limit) degrees += 2 * limit;
    return ToFixed(degrees);
}

void ScaleFrame(ItemRecord* item, double oldSize, double newSize, std::int16_t scaleMode) {
    if (scaleMode < 1 || oldSize <= 0) return;
    item->frameWidth = MulDivSaturated(item->frameWidth, ToFixed(newSize), ToFixed(oldSize));
}

// The content follows the box from the reference, or from a copy of the
// item taken before the change; the copy then goes.
void ScaleContent(ItemRecord* item, ItemRecord* reference, ItemRecord* own) {
    if (ContentScaling.scaleContentWithBox) ContentScaling.scaleContentWithBox(reference ? reference : own, item);
    if (own && ContentScaling.disposeContentReference) ContentScaling.disposeContentReference(own);
}

}  // namespace

void TransformItemGeometry(ItemRecord* item, const TransformRecord* transform, std::int16_t scaleMode, ItemRecord* group,
                           ItemRecord* reference) {
    if (!item) return;
    if (GroupRecord* g = AsGroup(item)) {
        for (std::int16_t i = 0; i < g->memberCount; i++) {
            TransformItemGeometry(GetGroupMember(g, i), transform, scaleMode, group ? group : item);
        }
        // The group's own link is held off so that only this group is remade.
        const ItemRef parent = g->group;
        g->group = kNoItem;
        UpdateGroupGeometry(g);
        g->group = parent;
        return;
    }
    // Content scales with its box from the item as it was before the change.
    const bool scalesContent = scaleMode == 2 && (item->kind == kItemTextBox || item->kind == kItemPictureBox ||
                                                  item->kind == kItemModule);
    ItemRecord* copy = scalesContent && !reference && ContentScaling.newContentReference
                           ? ContentScaling.newContentReference(item)
                           : nullptr;
    if (scaleMode == 2 && !copy && !reference) scaleMode = 1;
    if (ShapeInMask(item->shape, kStraightLineMask)) {
        // The ends as they stand on the page (a turned line's through its own
        // transform), then through the given one.
        const TransformRecord* own = IsItemTransformed(item) ? GetItemTransform(item) : nullptr;
        const FixedPoint a = Through(Through(item->geometry.ends[0], own), transform);
        const FixedPoint b = Through(Through(item->geometry.ends[1], own), transform);
        const double oldLength = Length(ToDouble(item->geometry.ends[1].h - item->geometry.ends[0].h),
                                        ToDouble(item->geometry.ends[1].v - item->geometry.ends[0].v));
        const double dh = ToDouble(b.h - a.h), dv = ToDouble(b.v - a.v);
        const double length = Length(dh, dv);
        if (item->shape == kShapeOrthogonalLine) {
            // Laid out vertically about the new centre, its direction kept as its angle.
            const FixedPoint centre = {a.v + (b.v - a.v) / 2, a.h + (b.h - a.h) / 2};
            const Fixed half = ToFixed(length / 2);
            item->geometry.ends[0] = {centre.v - half, centre.h};
            item->geometry.ends[1] = {centre.v + half, centre.h};
            // Its ends run downwards, a direction of -90 degrees: the angle
            // turns that into the transformed direction.
            item->angle = NormaliseAngle(Degrees(std::atan2(-dv, dh)) + 90.0, 360.0);
        } else {
            item->geometry.ends[0] = a;
            item->geometry.ends[1] = b;
            item->angle = 0;
        }
        ScaleFrame(item, oldLength, length, scaleMode);
        if (scaleMode == 2) ScaleContent(item, reference, copy);
        InvalidateItemCaches(item, 0x0180);
        return;
    }
    FixedRect box;
    GetModelItemShapeRect(item, &box, false);
    const FixedPoint centre = BoxCentre(box);
    auto corner = [&](Fixed v, Fixed h) { return Through(OwnTransform({v, h}, centre, item->angle, item->skew), transform); };
    const FixedPoint topLeft = corner(box.top, box.left);
    const FixedPoint topRight = corner(box.top, box.right);
    const FixedPoint bottomLeft = corner(box.bottom, box.left);
    const FixedPoint bottomRight = corner(box.bottom, box.right);
    const double th = ToDouble(topRight.h - topLeft.h), tv = ToDouble(topRight.v - topLeft.v);
    const double lh = ToDouble(bottomLeft.h - topLeft.h), lv = ToDouble(bottomLeft.v - topLeft.v);
    const double width = Length(th, tv);
    double height = Length(lh, lv);
    const double angle = Degrees(std::atan2(-tv, th));
    // The skew is the lean of the left edge from the perpendicular of the top
    // edge (a positive skew leans it left, its top to the right); the height
    // is measured along that perpendicular, since the slant leaves it as it is.
    double skew = 0;
    if (width > 0 && height > 0) {
        const double ph = -tv / width, pv = th / width;  // the top edge turned a quarter, downwards
        const double along = (lh * th + lv * tv) / width, across = lh * ph + lv * pv;
        skew = Degrees(std::atan2(-along, across));
        height = std::fabs(across);
    }
    while (skew > 180) skew -= 360;
    while (skew < -180) skew += 360;
    skew = std::clamp(skew, -75.0, 75.0);
    const FixedPoint newCentre = {topLeft.v + (bottomRight.v - topLeft.v) / 2, topLeft.h + (bottomRight.h - topLeft.h) / 2};
    const FixedRect fresh = {newCentre.v - ToFixed(height / 2), newCentre.h - ToFixed(width / 2),
                             newCentre.v + ToFixed(height / 2), newCentre.h + ToFixed(width / 2)};
    const double oldSize = ToDouble(box.right - box.left) + ToDouble(box.bottom - box.top);
    if (ShapeInMask(item->shape, kOwnPathShapeMask) && item->geometry.path != kNoHandle) {
        MapPathRect(item->geometry.path, box, fresh);
        InvalidateItemCaches(item, 0x8080);
    } else {
        item->geometry.box = fresh;
    }
    item->angle = NormaliseAngle(angle, 360.0);
    item->skew = ToFixed(skew);
    ScaleFrame(item, oldSize, width + height, scaleMode);
    if (scaleMode == 2) ScaleContent(item, reference, copy);
    InvalidateItemCaches(item, 0x8080);
}

namespace {

ShortPoint ToPixel(FixedPoint point, const TransformRecord* transform, std::uint16_t flags) {
    point = Through(point, transform);
    if (flags & kOutlineThroughView) {
        // The view's mapping of a page point, less the 1.0 it adds.
        const FixedRect rect = {point.v - kFixedOne, point.h - kFixedOne, point.v - kFixedOne, point.h - kFixedOne};
        ShortRect view;
        MapFixedRectToView(rect, view);
        return {view.left, view.top};
    }
    return {static_cast<std::int16_t>((point.h + 0x8000) >> 16), static_cast<std::int16_t>((point.v + 0x8000) >> 16)};
}

}  // namespace

void DrawPathOutline(Handle path, const TransformRecord* transform, std::uint16_t flags) {
    if (path == kNoHandle || !PathData(path)) return;
    Handle flat = path;
    if (CloneHandleInPlace(&flat) != 0) return;
    FlattenPathInPlace(flat);
    // As one port path the trace paints each pixel once, so an XOR outline
    // keeps its corners.
    const bool asPortPath = flags & kOutlinePortPath;
    if (asPortPath) BeginPortPath();
    for (std::int16_t i = 0; PathData(flat) && i < PathData(flat)->subPathCount; i++) {
        const SubPathRecord* sub = PathSubPath(flat, i);
        const FixedPoint* points = SubPathPoints(sub);
        for (std::int32_t p = 0; p < sub->pointCount; p++) {
            const ShortPoint pixel = ToPixel(points[p], transform, flags);
            if (p == 0) MovePenTo(pixel.h, pixel.v);
            else DrawLineTo(pixel.h, pixel.v);
        }
    }
    if (asPortPath) {
        EndPortPath();
        StrokePortPath();
    }
    FreeHandle(flat);
}

void DrawTransformedLine(Fixed v1, Fixed h1, Fixed v2, Fixed h2, const TransformRecord* transform, bool snap) {
    const std::uint16_t flags = snap ? kOutlineThroughView : 0;
    const ShortPoint a = ToPixel({v1, h1}, transform, flags);
    const ShortPoint b = ToPixel({v2, h2}, transform, flags);
    MovePenTo(a.h, a.v);
    DrawLineTo(b.h, b.v);
}

void SetContentScalingHooks(const ContentScalingHooks& hooks) { ContentScaling = hooks; }
