#include "model/item_placement.h"

#include <algorithm>

#include "callbacks/callback_registry.h"
#include "geometry/paths/path_record.h"
#include "model/document.h"
#include "model/geometry_snapshot.h"
#include "model/group.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_operations.h"
#include "model/item_outline.h"
#include "model/model_strings.h"

namespace {

constexpr Fixed kOnePoint = kFixedOne;
constexpr Fixed kTwoPoints = 2 * kFixedOne;
constexpr Fixed kTenPoints = 10 * kFixedOne;

std::uint16_t Refusal(int message, std::uint8_t side) { return static_cast<std::uint16_t>(side << 8 | message); }

// The inside of a box: its rectangle less its frame.
FixedRect InnerRect(const ItemRecord* box) {
    FixedRect rect;
    GetModelItemShapeRect(box, &rect, false);
    InsetFixedRect(rect, box->frameWidth, box->frameWidth);
    return rect;
}

void MinimumInnerSize(ItemRecord* item, Fixed* width, Fixed* height) {
    *width = *height = 0;
    if (TextBoxRecord* box = AsTextBox(item)) {
        // The text needs its insets and, with columns, the gutters between them.
        const std::int32_t columns = std::max<std::int32_t>(1, box->columnCount);
        *width = box->textInsets[1] + box->textInsets[2] + (columns - 1) * box->gutter;
        *height = box->textInsets[0] + box->textInsets[3];
    } else if (item->kind == kItemModule) {
        // A module's own item is as small as its module says.
        ModuleItemCallbackRecord record{};
        record.item = item;
        DispatchModuleCallback(kTargetEveryone, kCallbackModuleMinimumSize, &record);
        *width = record.minimumWidth;
        *height = record.minimumHeight;
    }
    *width = std::max<Fixed>(0, *width - 2 * item->frameWidth);
    *height = std::max<Fixed>(0, *height - 2 * item->frameWidth);
}

constexpr Fixed kCoordinateLimit = 3276 * kFixedOne;

bool OwnPathWithPoints(const ItemRecord* item) {
    return ShapeInMask(item->shape, kOwnPathShapeMask) && item->geometry.path != kNoHandle &&
           PathData(item->geometry.path) != nullptr;
}

// Some point of the path that the test would look at is not selected: only
// the points being moved are tested then.
bool PathHasUnselectedPoints(Handle path) {
    for (std::int16_t s = 0; s < PathData(path)->subPathCount; s++) {
        const SubPathRecord* sub = PathSubPath(path, s);
        if (!(sub->flags & kSubPathHasFlags)) return false;
        std::int32_t anchors = SubPathAnchorCount(sub);
        if (IsSubPathClosed(sub) && anchors > 1) anchors--;
        for (std::int32_t i = 0; i < anchors; i++) {
            if (!(PathGetPointFlags(path, s, static_cast<std::int16_t>(i)) & kSelectedPointFlag)) return true;
        }
    }
    return false;
}

// The item's shape as a path region in page coordinates (inset > 0 inwards).
ShapeRegion OutlineShape(ItemRecord* item, Fixed inset) {
    Handle path = item->kind == kItemGroup ? MakeItemOutlineWithMembers(item, inset, 0)
                                           : MakeItemOutlinePath(item, inset, kOutlineTransformed, 0, false);
    return path != kNoHandle ? ShapeRegion{kShapeRegionPath, 0, path} : ShapeRegion{};
}

bool OutlineHasNoArea(const ShapeRegion& shape) {
    if (ShapeRegionKind(shape) == kShapeRegionNone || IsShapeRegionEmpty(shape)) return true;
    FixedRect bounds;
    GetPathBounds(shape.handle, &bounds);
    return bounds.right <= bounds.left || bounds.bottom <= bounds.top;
}

}  // namespace

bool IsPathPointTested(Handle path, std::int16_t subPath, std::int16_t pointIndex) {
    const SubPathRecord* sub = PathSubPath(path, subPath);
    if (!sub) return false;
    if (PathGetPointFlags(path, subPath, pointIndex) & kSelectedPointFlag) return true;
    const std::int32_t anchors = SubPathAnchorCount(sub);
    const std::int32_t next = pointIndex + 1 < anchors ? pointIndex + 1 : (IsSubPathClosed(sub) ? 0 : -1);
    if (next < 0) return false;
    const std::uint8_t flags = PathGetPointFlags(path, subPath, static_cast<std::int16_t>(next));
    return (flags & kSelectedPointFlag) && (flags & (kSmoothPointFlag | kSymmetricalPointFlag));
}

bool IsSimpleLineOrRect(const ItemRecord* item) {
    if (!item) return false;
    // A spread contains what stands on it as a plain rectangle does.
    if (item->kind == kItemSpread) return true;
    // Lines with arrowheads, styles or a slant are not plain rectangles.
    return ::IsSimpleLineOrRect(const_cast<ItemRecord*>(item));
}

void BeginPlacementCheck(ItemRecord* item, std::uint8_t mode, PlacementCheck* check, ItemRecord* box) {
    *check = {};
    check->mode = mode;
    if (!item) return;
    ItemRecord* base = item;
    if ((item->itemFlags & kItemTableFlag) && item->kind != kItemGroup && item->group != kNoItem) {
        base = ItemAt(item->group);
    }
    if (item == ToolScratchItem) {
        // A copy stands where its original stands; a new item in the current item.
        if (ToolScratchSource) base = ToolScratchSource;
        else if (CurrentItem) base = CurrentItem;
    }
    check->base = base;
    ItemRecord* container = box;
    if (!container && base->group != kNoItem) container = GetConstrainingBox(base);
    if (!container) container = SpreadAt(item->spread);
    check->container = container;
    if (!container) return;
    const bool simpleContainer = IsSimpleLineOrRect(container);
    check->rectTest = simpleContainer ? 1 : 0;
    check->shapeTest = simpleContainer ? 0 : 1;
    check->simpleItem = IsSimpleLineOrRect(item) ? 1 : 0;
    GroupRecord* parent = GroupAt(base->group);
    const bool constrainingBox = !(item->itemFlags & kItemTableFlag) && parent &&
                                 (parent->groupFlags & kGroupConstrained) && GetGroupMember(parent, 0) == base;
    if (mode != kPlacementMove && constrainingBox) {
        check->membersRectTest = check->simpleItem;
        check->membersShapeTest = check->simpleItem ? 0 : 1;
    }
    check->minimumSizeTest = mode == kPlacementResize && !ShapeInMask(item->shape, kLineShapeMask) ? 1 : 0;
    check->pointTest = mode == kPlacementReshape && OwnPathWithPoints(item) &&
                               PathHasUnselectedPoints(item->geometry.path)
                           ? 1
                           : 0;
    if (container->kind == kItemSpread) {
        check->limitRect = container->geometry.box;
        // An item may overhang the pasteboard while 10 pt of it stays on it.
        FixedRect bounds;
        GetItemGeometryBounds(item, &bounds);
        const Fixed width = bounds.right - bounds.left;
        if (width > kTenPoints) {
            const Fixed slack = width - kTenPoints;
            const bool overhangsRight = bounds.right > check->limitRect.right + kTwoPoints;
            const bool overhangsLeft = bounds.left < check->limitRect.left - kTwoPoints;
            if (mode == kPlacementMove || overhangsRight) check->limitRect.right += slack;
            if (mode == kPlacementMove || overhangsLeft) check->limitRect.left -= slack;
        }
    } else {
        check->limitRect = InnerRect(container);
    }
    if (check->membersRectTest || check->membersShapeTest) {
        bool any = false;
        for (std::int16_t i = 1; i < parent->memberCount; i++) {
            ItemRecord* member = GetGroupMember(parent, i);
            if (!member) continue;
            FixedRect bounds;
            GetItemGeometryBounds(member, &bounds);
            if (any) UnionFixedRects(check->membersRect, bounds, check->membersRect);
            else check->membersRect = bounds;
            any = true;
        }
        if (!any) check->membersRectTest = check->membersShapeTest = 0;
    }
    if (check->minimumSizeTest) MinimumInnerSize(item, &check->minimumWidth, &check->minimumHeight);
    if (check->shapeTest) {
        // Everything of the coordinate square that lies outside the
        // container's inner shape.
        ShapeRegion square = NewFixedRectShapeRegion({-kCoordinateLimit, -kCoordinateLimit, kCoordinateLimit, kCoordinateLimit},
                                                     kWantPath);
        ShapeRegion inner = OutlineShape(container, container->frameWidth);
        ShapeRegion outside = NewShapeRegion(kWantPath);
        if (ShapeRegionKind(square) && ShapeRegionKind(inner) && ShapeRegionKind(outside)) {
            ShapeRegionSubtract(&square, &inner, &outside);
            check->outsideRegion = outside;
        } else {
            DisposeShapeRegion(&outside);
            check->shapeTest = 0;
            check->rectTest = 1;  // judged by its rectangle when the shapes cannot be made
        }
        DisposeShapeRegion(&square);
        DisposeShapeRegion(&inner);
    }
    if (check->membersShapeTest) {
        ShapeRegion total{};
        for (std::int16_t i = 1; i < parent->memberCount; i++) {
            ItemRecord* member = GetGroupMember(parent, i);
            if (!member) continue;
            ShapeRegion part = OutlineShape(member, 0);
            if (!ShapeRegionKind(part)) continue;
            if (!ShapeRegionKind(total)) {
                total = part;
                continue;
            }
            ShapeRegion joined = NewShapeRegion(kWantPath);
            ShapeRegionUnion(&total, &part, &joined);
            DisposeShapeRegion(&total);
            DisposeShapeRegion(&part);
            total = joined;
        }
        check->membersShape = total;
        if (!ShapeRegionKind(total)) check->membersShapeTest = 0;
    }
}

std::uint16_t CheckItemPlacement(ItemRecord* item, PlacementCheck* check, bool checkLines) {
    if (!item || !check->container) return 0;
    if (GroupRecord* group = AsGroup(item); group && group->memberCount > 0) {
        for (std::int16_t i = 0; i < group->memberCount; i++) {
            ItemRecord* member = GetGroupMember(group, i);
            if (!member) continue;
            PlacementCheck inner;
            BeginPlacementCheck(member, check->mode, &inner, nullptr);
            std::uint16_t result = CheckItemPlacement(member, &inner, checkLines);
            EndPlacementCheck(&inner);
            if (PlacementMessage(result) == kMessageValueAtLeast) {
                result = Refusal(kMessageGroupItemTooSmall, PlacementSide(result));
            }
            if (result != 0) return result;
        }
    }
    const bool constrained = check->container->kind != kItemSpread;
    const int outside = constrained ? kMessageOutsideConstrainingBox : kMessageOffPasteboard;
    FixedRect bounds;
    GetItemGeometryBounds(item, &bounds);
    std::uint16_t result = 0;
    if (SpreadRecord* spread = SpreadAt(item->spread)) {
        const FixedRect& edge = spread->geometry.box;
        // Less than 10 pt left over the pasteboard, and some of it beyond the
        // edge: an item narrower than that may stand anywhere on the spread.
        if (bounds.left > edge.right - kTenPoints && bounds.right > edge.right) {
            result = Refusal(kMessageOffPasteboard, kSideLeft);
        }
        if (bounds.right < edge.left + kTenPoints && bounds.left < edge.left) {
            result = Refusal(kMessageOffPasteboard, kSideRight);
        }
        if (bounds.right - bounds.left > kMaxSpreadWidth + kTwoPoints ||
            bounds.bottom - bounds.top > kMaxSpreadWidth + kTwoPoints) {
            result = Refusal(kMessageOffPasteboard, 0);
        }
        if (bounds.top < edge.top) result = Refusal(kMessageOffPasteboard, kSideTop);
        if (bounds.bottom > edge.bottom) result = Refusal(kMessageOffPasteboard, kSideBottom);
    }
    if (result == 0 && checkLines && ShapeInMask(item->shape, kStraightLineMask)) {
        const Fixed dh = item->geometry.ends[1].h - item->geometry.ends[0].h;
        const Fixed dv = item->geometry.ends[1].v - item->geometry.ends[0].v;
        if (std::abs(dh) < kOnePoint && std::abs(dv) < kOnePoint) result = Refusal(kMessageLineTooShort, 0);
        if (item->shape == kShapeOrthogonalLine && dh != 0 && dv != 0) result = Refusal(kMessageBadOrthogonalLine, 0);
    }
    if (result == 0 && check->minimumSizeTest) {
        const FixedRect inner = InnerRect(item);
        if (inner.right - inner.left < check->minimumWidth) result = Refusal(kMessageValueAtLeast, kSideRight);
        if (inner.bottom - inner.top < check->minimumHeight) result = Refusal(kMessageValueAtLeast, kSideBottom);
    }
    const bool pointEditing = (item->itemFlags & kItemBusy) != 0;
    if (result == 0 && checkLines && ShapeInMask(item->shape, kOwnPathShapeMask) && !pointEditing &&
        CurrentDocument && CurrentDocument->settings.documentVersion > 9) {
        ShapeRegion outline = OutlineShape(item, 0);
        if (OutlineHasNoArea(outline)) result = Refusal(kMessageBoxTooSmall, 0);
        DisposeShapeRegion(&outline);
    }
    if (result == 0 && check->shapeTest && ShapeRegionKind(check->outsideRegion)) {
        if (pointEditing || ShapeRegionIntersectsFixedRect(bounds, check->outsideRegion)) {
            if (check->simpleItem) {
                result = Refusal(outside, 0);
            } else if ((check->pointTest || pointEditing) && OwnPathWithPoints(item)) {
                // Only the points being moved can have left the container.
                Handle path = item->geometry.path;
                const TransformRecord* transform = IsItemTransformed(item) ? GetItemTransform(item) : nullptr;
                for (std::int16_t sp = 0; result == 0 && sp < PathData(path)->subPathCount; sp++) {
                    const SubPathRecord* sub = PathSubPath(path, sp);
                    for (std::int32_t i = 0; result == 0 && i < SubPathAnchorCount(sub); i++) {
                        if (!IsPathPointTested(path, sp, static_cast<std::int16_t>(i))) continue;
                        FixedPoint point = PathGetPoint(path, sp, static_cast<std::int16_t>(i));
                        if (transform) point = TransformPoint(point.v, point.h, transform);
                        if (ShapeRegionContainsPoint(point.v, point.h, check->outsideRegion)) result = Refusal(outside, 0);
                    }
                }
            } else {
                ShapeRegion shape = OutlineShape(item, 0);
                if (ShapeRegionKind(shape) && ShapeRegionIntersect(&shape, &check->outsideRegion, nullptr)) {
                    result = Refusal(outside, 0);
                }
                DisposeShapeRegion(&shape);
            }
        }
    }
    if (result == 0 && check->rectTest) {
        const FixedRect& limit = check->limitRect;
        if (bounds.left < limit.left) result = Refusal(outside, kSideLeft);
        if (bounds.right > limit.right) result = Refusal(outside, kSideRight);
        if (bounds.top < limit.top) result = Refusal(outside, kSideTop);
        if (bounds.bottom > limit.bottom) result = Refusal(outside, kSideBottom);
    }
    if (result == 0 && check->membersShapeTest) {
        // The constrained items' shapes must lie wholly inside the box's inner shape.
        ShapeRegion inner = OutlineShape(item, item->frameWidth);
        ShapeRegion left = NewShapeRegion(kWantPath);
        if (ShapeRegionKind(inner) && ShapeRegionKind(left) &&
            ShapeRegionSubtract(&check->membersShape, &inner, &left) && !IsShapeRegionEmpty(left)) {
            result = Refusal(kMessageMustContainConstrained, 0);
        }
        DisposeShapeRegion(&inner);
        DisposeShapeRegion(&left);
    }
    if (result == 0 && check->membersRectTest) {
        const FixedRect inner = InnerRect(item);
        const FixedRect& members = check->membersRect;
        if (members.left < inner.left) result = Refusal(kMessageMustContainConstrained, kSideLeft);
        if (members.right > inner.right) result = Refusal(kMessageMustContainConstrained, kSideRight);
        if (members.top < inner.top) result = Refusal(kMessageMustContainConstrained, kSideTop);
        if (members.bottom > inner.bottom) result = Refusal(kMessageMustContainConstrained, kSideBottom);
    }
    return result;
}

void EndPlacementCheck(PlacementCheck* check) {
    if (!check) return;
    DisposeShapeRegion(&check->outsideRegion);
    DisposeShapeRegion(&check->membersShape);
    check->container = nullptr;
}

void GetMinimumBoxSize(ItemRecord* item, std::int32_t columns, Fixed* width, Fixed* height) {
    Fixed horizontal = 0, vertical = 0;
    if (TextBoxRecord* box = AsTextBox(item)) {
        const std::int32_t n = columns > 0 ? columns : box->columnCount;
        // Only a rectangle keeps four insets; other shapes use the first on every side.
        const bool separate = box->shape == kShapeRectangle;
        horizontal = (separate ? box->textInsets[1] + box->textInsets[2] : 2 * box->textInsets[0]) +
                     box->gutter * (n - 1) + n;
        vertical = separate ? box->textInsets[0] + box->textInsets[3] : 2 * box->textInsets[0];
    }
    *width = horizontal + 2 * item->frameWidth + kFixedOne;
    *height = vertical + 2 * item->frameWidth + kFixedOne;
}

FixedPoint GetBoxMinimumContentSize(ItemRecord* box) {
    Fixed width = 0, height = 0;
    if (box) GetMinimumBoxSize(box, 0, &width, &height);
    return {height, width};
}
