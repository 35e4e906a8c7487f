#include "model/item_placement.h"

#include <algorithm>

#include "geometry/model_services_geometry.h"
#include "model/document.h"
#include "model/geometry_snapshot.h"
#include "model/group.h"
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
    }
    *width = std::max<Fixed>(0, *width - 2 * item->frameWidth);
    *height = std::max<Fixed>(0, *height - 2 * item->frameWidth);
}

}  // namespace

bool IsSimpleLineOrRect(const ItemRecord* item) {
    if (!item) return false;
    if (item->kind == kItemSpread) return true;
    if (ShapeInMask(item->shape, kStraightLineMask)) return true;
    return item->shape == kShapeRectangle && !IsItemTransformed(item);
}

void BeginPlacementCheck(ItemRecord* item, std::uint8_t mode, PlacementCheck* check, ItemRecord* box) {
    *check = {};
    check->mode = mode;
    if (!item) return;
    ItemRecord* base = item;
    if ((item->itemFlags & kItemTableFlag) && item->kind != kItemGroup && item->group != kNoItem) {
        base = ItemAt(item->group);
    }
    if (item == ToolScratchItem && CurrentItem) base = CurrentItem;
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
    if (container->kind == kItemSpread) {
        check->limitRect = container->geometry.box;
        // An item may overhang the pasteboard while 10 pt of it stays on it.
        FixedRect bounds;
        GetModelItemBounds(item, &bounds, true, 0);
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
            GetModelItemBounds(member, &bounds, true, 0);
            if (any) UnionFixedRects(check->membersRect, bounds, check->membersRect);
            else check->membersRect = bounds;
            any = true;
        }
        if (!any) check->membersRectTest = check->membersShapeTest = 0;
    }
    if (check->minimumSizeTest) MinimumInnerSize(item, &check->minimumWidth, &check->minimumHeight);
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
    GetModelItemBounds(item, &bounds, true, 0);
    std::uint16_t result = 0;
    if (SpreadRecord* spread = SpreadAt(item->spread)) {
        const FixedRect& edge = spread->geometry.box;
        if (bounds.left > edge.right - kTenPoints) result = Refusal(kMessageOffPasteboard, kSideLeft);
        if (bounds.right < edge.left + kTenPoints) result = Refusal(kMessageOffPasteboard, kSideRight);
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
        else if (item->shape == kShapeOrthogonalLine && dh != 0 && dv != 0) result = Refusal(kMessageBadOrthogonalLine, 0);
    }
    if (result == 0 && check->minimumSizeTest) {
        const FixedRect inner = InnerRect(item);
        if (inner.right - inner.left < check->minimumWidth) result = Refusal(kMessageValueAtLeast, kSideRight);
        else if (inner.bottom - inner.top < check->minimumHeight) result = Refusal(kMessageValueAtLeast, kSideBottom);
    }
    if (result == 0 && (check->rectTest || check->shapeTest)) {
        // Containers that are not plain rectangles are judged by their
        // rectangle until shape regions exist.
        const FixedRect& limit = check->limitRect;
        if (bounds.left < limit.left) result = Refusal(outside, kSideLeft);
        if (bounds.right > limit.right) result = Refusal(outside, kSideRight);
        if (bounds.top < limit.top) result = Refusal(outside, kSideTop);
        if (bounds.bottom > limit.bottom) result = Refusal(outside, kSideBottom);
    }
    if (result == 0 && (check->membersRectTest || check->membersShapeTest)) {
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
    if (check) check->container = nullptr;
}
