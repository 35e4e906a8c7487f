#include "model/group.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/paths/path_record.h"
#include "geometry/regions/shape_region.h"
#include "model/document.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_list.h"
#include "model/item_operations.h"
#include "model/item_outline.h"
#include "model/item_placement.h"
#include "model/item_services.h"
#include "model/master_links.h"
#include "model/memory_purge.h"
#include "model/spread.h"
#include "model/spread_layout.h"
#include "model/undo_recording.h"

namespace {

ItemRef* MemberTable(GroupRecord* group) { return DerefHandleAs<ItemRef>(group->content); }

void MoveItemAndMembersFor(ItemRecord* item, Fixed dh);

// A member of a group is handled whole: none of its path points stays selected.
void DeselectPathPoints(ItemRecord* item) {
    if (GroupRecord* group = AsGroup(item)) {
        for (std::int16_t i = 0; i < group->memberCount; i++) DeselectPathPoints(GetGroupMember(group, i));
        return;
    }
    if (!item || !ShapeInMask(item->shape, kOwnPathShapeMask) || item->geometry.path == kNoHandle) return;
    Handle path = item->geometry.path;
    const PathRecord* record = PathData(path);
    if (!record || !(record->flags & kPathHasSelection)) return;
    for (std::int16_t s = 0; s < PathData(path)->subPathCount; s++) {
        const SubPathRecord* sub = PathSubPath(path, s);
        if (!sub || !(sub->flags & kSubPathHasFlags)) continue;
        const std::int32_t anchors = SubPathAnchorCount(sub);
        for (std::int32_t a = 0; a < anchors; a++) {
            PathSetPointFlags(path, s, static_cast<std::int16_t>(a), kSelectedPointFlag, kPointFlagsClear);
        }
    }
}

}  // namespace

void SetCurrentItem(ItemRecord* item) {
    CurrentItem = item;
    if (CurrentDocument) CurrentDocument->currentItem = RefOf(item);
}

GroupRecord* NewGroupItem(SpreadRecord* spread) {
    ItemRecord* record = AllocItemRecord(kItemGroup, true);
    if (!record) return nullptr;
    record->kind = kItemGroup;
    auto* group = AsGroup(record);
    group->content = AllocateHandle(0);
    if (group->content == kNoHandle) {
        FreeItemRecord(group);
        return nullptr;
    }
    group->kind = kItemGroup;
    group->shape = kShapeRectangle;
    group->groupFlags = kGroupTemporary;
    if (CurrentDocument) group->itemNumber = ++CurrentDocument->settings.itemCounter;
    if (spread) {
        group->spread = RefOf(spread);
        group->next = spread->firstGroup;
        spread->firstGroup = RefOf(group);
    }
    SetCurrentItem(group);
    return group;
}

bool AddItemToGroup(ItemRecord* item, bool update) {
    GroupRecord* group = AsGroup(CurrentItem);
    if (!item || !group || item == group) return false;
    const std::int32_t size = (group->memberCount + 1) * static_cast<std::int32_t>(sizeof(ItemRef));
    if (!ResizeHandle(group->content, size)) return false;
    DeselectPathPoints(item);
    MemberTable(group)[group->memberCount++] = RefOf(item);
    item->group = RefOf(group);
    if (item->flags & kItemFlagLocked) group->flags |= kItemFlagLocked;
    if (update) UpdateGroupGeometry(group);
    return true;
}

void RemoveItemFromGroup(ItemRecord* item, bool update) {
    if (!item) return;
    GroupRecord* group = GroupAt(item->group);
    item->group = kNoItem;
    if (!group) return;
    ItemRef* members = MemberTable(group);
    const ItemRef target = RefOf(item);
    for (std::int16_t i = 0; members && i < group->memberCount; i++) {
        if (members[i] != target) continue;
        for (std::int16_t j = i; j + 1 < group->memberCount; j++) members[j] = members[j + 1];
        group->memberCount--;
        ResizeHandle(group->content, group->memberCount * static_cast<std::int32_t>(sizeof(ItemRef)));
        break;
    }
    if (group->memberCount > 1) {
        bool locked = false;
        for (std::int16_t i = 0; i < group->memberCount; i++) {
            if (ItemRecord* member = GetGroupMember(group, i)) locked = locked || (member->flags & kItemFlagLocked);
        }
        group->flags = static_cast<std::uint16_t>(locked ? group->flags | kItemFlagLocked
                                                         : group->flags & ~kItemFlagLocked);
        if (update) UpdateGroupGeometry(group);
        return;
    }
    if (group->memberCount == 1 && group->group == kNoItem) {
        // A group of one does not survive: its last member stands alone.
        const bool wasCurrent = CurrentItem == group;
        ItemRecord* last = GetGroupMember(group, 0);
        DissolveGroup(group);
        if (wasCurrent) SetCurrentItem(last);
    } else if (group->memberCount == 1) {
        MergeGroupIntoParent(group);
    } else if (group->memberCount == 0 && update) {
        UpdateGroupGeometry(group);
    }
}

void DissolveGroup(GroupRecord* group) {
    if (!group) return;
    for (std::int16_t i = 0; i < group->memberCount; i++) {
        if (ItemRecord* member = GetGroupMember(group, i)) member->group = kNoItem;
    }
    group->memberCount = 0;
    if (GroupRecord* parent = GroupAt(group->group)) {
        // Detach quietly: the parent is being rebuilt by the caller.
        ItemRef* members = MemberTable(parent);
        for (std::int16_t i = 0; members && i < parent->memberCount; i++) {
            if (members[i] != RefOf(group)) continue;
            for (std::int16_t j = i; j + 1 < parent->memberCount; j++) members[j] = members[j + 1];
            parent->memberCount--;
            break;
        }
        group->group = kNoItem;
    }
    if (CurrentItem == group) SetCurrentItem(nullptr);
    DisposeItem(group, true);
}

void DissolveCurrentSelection() {
    GroupRecord* group = AsGroup(CurrentItem);
    if (!group) return;
    SetCurrentItem(nullptr);
    DissolveGroup(group);
}

void MergeGroupIntoParent(GroupRecord* group) {
    GroupRecord* parent = group ? GroupAt(group->group) : nullptr;
    if (!parent) {
        DissolveGroup(group);
        return;
    }
    std::vector<ItemRecord*> moving;
    for (std::int16_t i = 0; i < group->memberCount; i++) {
        if (ItemRecord* member = GetGroupMember(group, i)) moving.push_back(member);
    }
    ItemRecord* saved = CurrentItem;
    SetCurrentItem(parent);
    for (ItemRecord* member : moving) {
        member->group = kNoItem;
        AddItemToGroup(member, false);
    }
    SetCurrentItem(saved == group ? parent : saved);
    group->memberCount = 0;
    DissolveGroup(group);
    UpdateGroupGeometry(parent);
}

ItemRecord* GetConstrainingBox(ItemRecord* item) {
    for (ItemRecord* cursor = item; cursor;) {
        GroupRecord* parent = GroupAt(cursor->group);
        if (!parent) return nullptr;
        if ((parent->groupFlags & kGroupConstrained) && GetGroupMember(parent, 0) != cursor) {
            return GetGroupMember(parent, 0);
        }
        cursor = parent;
    }
    return nullptr;
}

ItemRecord* FindLastDirectMember(GroupRecord* group) {
    SpreadRecord* spread = group ? SpreadAt(group->spread) : nullptr;
    if (!spread) return nullptr;
    ItemRecord* last = nullptr;
    for (ItemRecord* cursor = ItemAt(spread->next); cursor; cursor = ItemAt(cursor->next)) {
        if (cursor->group == RefOf(group)) last = cursor;
    }
    return last;
}

bool CanConstrainGroup(GroupRecord* group) {
    if (!group || (group->groupFlags & kGroupTemporary)) return false;
    ItemRecord* box = FindLastDirectMember(group);
    if (!box || ShapeInMask(box->shape, kLineShapeMask) || box->kind == kItemGroup) return false;
    // No member, at any depth, may stand behind the box.
    for (ItemRecord* cursor = ItemAt(box->next); cursor; cursor = ItemAt(cursor->next)) {
        if (IsItemInGroup(cursor, group)) return false;
    }
    FixedRect inside;
    GetModelItemShapeRect(box, &inside, false);
    const bool plainBox = IsSimpleLineOrRect(box);
    ShapeRegion outside{};
    if (!plainBox) {
        // What lies outside a box that is no plain rectangle: the coordinate
        // square with the box's shape cut out.
        constexpr Fixed kLimit = 3276 * kFixedOne;
        ShapeRegion square = NewFixedRectShapeRegion({-kLimit, -kLimit, kLimit, kLimit}, kWantPath);
        Handle shape = MakeItemOutlinePath(box, 0, kOutlineTransformed, 0, false);
        ShapeRegion boxShape = shape != kNoHandle ? ShapeRegion{kShapeRegionPath, 0, shape} : ShapeRegion{};
        outside = NewShapeRegion(kWantPath);
        const bool made = ShapeRegionKind(square) && ShapeRegionKind(boxShape) && ShapeRegionKind(outside);
        if (made) ShapeRegionSubtract(&square, &boxShape, &outside);
        DisposeShapeRegion(&square);
        DisposeShapeRegion(&boxShape);
        if (!made) {
            DisposeShapeRegion(&outside);
            return false;
        }
    }
    bool inBox = true;
    for (std::int16_t i = 0; inBox && i < group->memberCount; i++) {
        ItemRecord* member = GetGroupMember(group, i);
        if (!member || member == box) continue;
        if (plainBox) {
            FixedRect bounds;
            GetItemGeometryBounds(member, &bounds);
            inBox = bounds.left >= inside.left && bounds.right <= inside.right && bounds.top >= inside.top &&
                    bounds.bottom <= inside.bottom;
            continue;
        }
        Handle outline = member->kind == kItemGroup ? MakeItemOutlineWithMembers(member, 0, 0)
                                                    : MakeItemOutlinePath(member, 0, kOutlineTransformed, 0, false);
        ShapeRegion memberShape = outline != kNoHandle ? ShapeRegion{kShapeRegionPath, 0, outline} : ShapeRegion{};
        inBox = ShapeRegionKind(memberShape) && !ShapeRegionIntersect(&memberShape, &outside, nullptr);
        DisposeShapeRegion(&memberShape);
    }
    DisposeShapeRegion(&outside);
    return inBox;
}

void ToggleGroupConstraint(GroupRecord* group) {
    if (!group) return;
    if (group->groupFlags & kGroupConstrained) {
        group->groupFlags &= static_cast<std::uint16_t>(~kGroupConstrained);
        group->itemFlags &= static_cast<std::uint16_t>(~kItemTableFlag);
    } else {
        ItemRecord* box = FindLastDirectMember(group);
        ItemRef* members = MemberTable(group);
        if (!box || !members) return;
        std::int16_t at = 0;
        while (at < group->memberCount && members[at] != RefOf(box)) at++;
        if (at == group->memberCount) return;
        for (std::int16_t j = at; j > 0; j--) members[j] = members[j - 1];
        members[0] = RefOf(box);
        group->groupFlags |= kGroupConstrained;
        group->itemFlags = static_cast<std::uint16_t>((group->itemFlags & ~kItemTableFlag) |
                                                      (box->itemFlags & kItemTableFlag));
    }
    MarkDocumentChangedNoPrompt();
}

void GroupSelection() {
    GroupRecord* group = AsGroup(CurrentItem);
    if (!group || !(group->groupFlags & kGroupTemporary)) return;
    // Group itself cannot be undone: the state of the last operation goes.
    PrepareUndo(kUndoNothing);
    if (!CurrentDocument->masterView) {
        for (std::int16_t i = 0; i < group->memberCount; i++) ClearMasterItemLink(GetGroupMember(group, i));
    }
    DeselectPathPoints(group);
    group->groupFlags &= static_cast<std::uint16_t>(~kGroupTemporary);
    MarkDocumentChangedNoPrompt();
}

void UngroupSelection() {
    GroupRecord* group = AsGroup(CurrentItem);
    if (!group || (group->groupFlags & kGroupTemporary)) return;
    SpreadRecord* spread = SpreadAt(group->spread);
    if (!spread) return;
    const Fixed ten = IntToFixed(10);
    const FixedRect edge = spread->geometry.box;
    const Fixed narrowLeft = edge.left + ten;
    const Fixed narrowRight = edge.right - ten;
    bool moved = false;
    for (std::int16_t i = 0; i < group->memberCount; i++) {
        ItemRecord* member = GetGroupMember(group, i);
        if (!member) continue;
        FixedRect bounds;
        GetItemGeometryBounds(member, &bounds);
        Fixed dh = 0;
        if (bounds.left > narrowRight && bounds.right > edge.right) dh = narrowRight - bounds.left;
        else if (bounds.right < narrowLeft && bounds.left < edge.left) dh = narrowLeft - bounds.right;
        if (dh != 0) {
            MoveItemAndMembersFor(member, dh);
            moved = true;
        }
        if (!CurrentDocument->masterView && member->masterItemNumber != 0) ClearMasterItemLink(member);
    }
    if (moved) UpdateGroupGeometry(group);
    group->groupFlags = static_cast<std::uint16_t>((group->groupFlags & ~kGroupConstrained) | kGroupTemporary);
    group->itemFlags &= static_cast<std::uint16_t>(~kItemTableFlag);
    group->masterItemNumber = 0;
    MarkDocumentChangedNoPrompt();
}

ItemRecord* GetOtherMember(GroupRecord* group, ItemRecord* item) {
    if (!group) return nullptr;
    for (std::int16_t i = 0; i < group->memberCount; i++) {
        if (ItemRecord* member = GetGroupMember(group, i); member && member != item) return member;
    }
    return GetGroupMember(group, 0);
}

bool IsItemInGroup(const ItemRecord* item, const ItemRecord* group) {
    if (!item || !group) return false;
    for (ItemRecord* parent = ItemAt(item->group); parent; parent = ItemAt(parent->group)) {
        if (parent == group) return true;
    }
    return false;
}

namespace {

struct Point2 {
    double v;
    double h;
};

Point2 Turn(Point2 p, Point2 centre, double degrees) {
    const double radians = degrees * 3.14159265358979323846 / 180.0;
    const double c = std::cos(radians), s = std::sin(radians);
    const double dh = p.h - centre.h, dv = p.v - centre.v;
    return {centre.v - dh * s + dv * c, centre.h + dh * c + dv * s};
}

double Degrees(Fixed angle) { return angle / 65536.0; }

// The corners of an item's outline in spread coordinates.
std::vector<Point2> OutlineOf(ItemRecord* item) {
    std::vector<Point2> corners;
    if (ShapeInMask(item->shape, kStraightLineMask)) {
        // A turned line turns about the middle of its ends.
        const FixedPoint* ends = item->geometry.ends;
        const Point2 middle = {(ends[0].v + ends[1].v) / 131072.0, (ends[0].h + ends[1].h) / 131072.0};
        for (const FixedPoint& end : item->geometry.ends) {
            const Point2 p = {end.v / 65536.0, end.h / 65536.0};
            corners.push_back(item->angle != 0 ? Turn(p, middle, Degrees(item->angle)) : p);
        }
        return corners;
    }
    FixedRect box;
    GetModelItemShapeRect(item, &box, false);
    const Point2 centre = {(box.top + box.bottom) / 131072.0, (box.left + box.right) / 131072.0};
    // As the item is drawn: slanted (its top edge to the right for a positive
    // skew), then turned about its centre; a turned group's box is kept
    // unturned about its centre like any other box.
    const double slant = std::tan(Degrees(item->skew) * 3.14159265358979323846 / 180.0);
    for (Point2 p : {Point2{box.top / 65536.0, box.left / 65536.0}, Point2{box.top / 65536.0, box.right / 65536.0},
                     Point2{box.bottom / 65536.0, box.right / 65536.0}, Point2{box.bottom / 65536.0, box.left / 65536.0}}) {
        if (item->skew != 0) p.h -= slant * (p.v - centre.v);
        corners.push_back(item->angle != 0 ? Turn(p, centre, Degrees(item->angle)) : p);
    }
    return corners;
}

// The angle a group takes from its members: the angle most of its boxes
// share (0 winning a tie), or failing boxes the one most of its lines share.
Fixed ChooseGroupAngle(GroupRecord* group) {
    if (group->groupFlags & kGroupConstrained) {
        ItemRecord* box = GetGroupMember(group, 0);
        return box ? box->angle : 0;
    }
    std::int32_t bestBoxCount = 0, bestLineCount = 0;
    Fixed bestBox = 0, bestLine = 0;
    for (std::int16_t i = 0; i < group->memberCount; i++) {
        ItemRecord* proposer = GetGroupMember(group, i);
        if (!proposer) continue;
        const bool line = proposer->shape == kShapeLine || proposer->shape == kShapeOrthogonalLine;
        const Fixed a = proposer->shape == kShapeLine ? 0 : proposer->angle;
        if (line && (bestBoxCount > 0 || (a == bestLine && bestLineCount != 0))) continue;
        if (!line && a == bestBox && bestBoxCount > 0) continue;
        std::int32_t boxes = 0, lines = 0;
        for (std::int16_t j = 0; j < group->memberCount; j++) {
            ItemRecord* member = GetGroupMember(group, j);
            if (!member) continue;
            if (member->shape != kShapeLine && member->shape != kShapeOrthogonalLine) {
                if (member->angle == a) boxes++;
            } else if (member->shape == kShapeLine) {
                if (a == 0) lines++;
            } else if (line) {
                const Fixed difference = member->angle - a;
                if (difference == 0 || difference == -(90 << 16) || difference == -(180 << 16) ||
                    difference == -(270 << 16)) {
                    lines++;
                }
            }
        }
        if (boxes > bestBoxCount || (boxes == bestBoxCount && boxes > 0 && a == 0)) {
            bestBoxCount = boxes;
            bestBox = a;
        }
        if (lines > bestLineCount || (lines == bestLineCount && lines > 0 && a == 0)) {
            bestLineCount = lines;
            bestLine = a;
        }
    }
    return bestBoxCount == 0 ? bestLine : bestBox;
}

// Fits the group's box and angle to its members (member groups first).
void RefitGroup(GroupRecord* group, bool members) {
    if (members) {
        for (std::int16_t i = 0; i < group->memberCount; i++) {
            if (GroupRecord* inner = AsGroup(GetGroupMember(group, i))) RefitGroup(inner, true);
        }
    }
    const Fixed angle = ChooseGroupAngle(group);
    const std::int16_t counted = (group->groupFlags & kGroupConstrained) ? 1 : group->memberCount;
    FixedRect bounds{0, 0, 0, 0};
    if (angle == 0) {
        bool any = false;
        for (std::int16_t i = 0; i < counted; i++) {
            ItemRecord* member = GetGroupMember(group, i);
            if (!member) continue;
            FixedRect memberBounds;
            GetItemGeometryBounds(member, &memberBounds);
            if (any) UnionFixedRects(bounds, memberBounds, bounds);
            else bounds = memberBounds;
            any = true;
        }
        group->skew = 0;
    } else {
        // The members' outlines turned back by the angle give the group's
        // unrotated box, which then turns about its own centre.
        double top = 1e18, left = 1e18, bottom = -1e18, right = -1e18;
        const Point2 origin = {0, 0};
        for (std::int16_t i = 0; i < counted; i++) {
            ItemRecord* member = GetGroupMember(group, i);
            if (!member) continue;
            for (const Point2& corner : OutlineOf(member)) {
                const Point2 p = Turn(corner, origin, -Degrees(angle));
                top = std::min(top, p.v);
                bottom = std::max(bottom, p.v);
                left = std::min(left, p.h);
                right = std::max(right, p.h);
            }
        }
        if (top <= bottom) {
            const Point2 centre = {(top + bottom) / 2, (left + right) / 2};
            const Point2 turned = Turn(centre, origin, Degrees(angle));
            const double dv = turned.v - centre.v, dh = turned.h - centre.h;
            auto toFixed = [](double x) { return static_cast<Fixed>(std::lround(x * 65536.0)); };
            bounds = {toFixed(top + dv), toFixed(left + dh), toFixed(bottom + dv), toFixed(right + dh)};
        }
    }
    group->angle = angle;
    group->geometry.box = bounds;
    InvalidateItemCaches(group, 0x0180);
}

}  // namespace

void UpdateGroupGeometry(GroupRecord* group) {
    if (!group) return;
    RefitGroup(group, true);
    // Each enclosing group outwards, then the outermost's master edge flag.
    GroupRecord* outer = group;
    for (GroupRecord* parent = GroupAt(group->group); parent; parent = GroupAt(parent->group)) {
        RefitGroup(parent, false);
        outer = parent;
    }
    PageLocation location;
    LocateItemPage(&location, outer, false);
    UpdateMasterItemEdgeFlag(outer, location.pageNumber);
}

void OffsetItem(ItemRecord* item, Fixed dh, Fixed dv, bool spreadItems) {
    if (!item) return;
    SpreadRecord* spread = AsSpread(item);
    if (spread) {
        for (std::int32_t i = 0; i < CountSpreadPages(spread); i++) {
            PageEntry* page = GetPageEntry(spread, i);
            OffsetFixedRect(page->rect, dh, dv);
            OffsetGuideList(page->guides, dh);
        }
    }
    OffsetItemGeometry(item, dh, dv, false);
    // The runaround cache moves along when the distance is whole points at
    // full size (its region is in whole points); otherwise it is rebuilt.
    ItemHandleCaches* caches = HandleCachesOf(item);
    const Handle cachedPath = caches->runaroundPath;
    const std::uint32_t cachedRegion = caches->runaroundRegion;
    const bool wholePoints = (dh & 0xFFFF) == 0 && (dv & 0xFFFF) == 0 && ItemViewScale() == kFixedOne;
    if (wholePoints) {
        caches->runaroundPath = kNoHandle;
        caches->runaroundRegion = 0;
    }
    if (item->runaroundType > 1 && item->kind != kItemSpread && item->kind != kItemGroup &&
        ReloadItemDataForChange(item, kItemRunaroundPath) != kNoHandle) {
        PathTranslate(item->runaroundPath, dh, dv);
    }
    InvalidateItemCaches(item, 0x0190);
    FreeRunaroundCache(item);
    if (wholePoints) {
        if (cachedPath != kNoHandle) PathTranslate(cachedPath, dh, dv);
        if (cachedRegion != 0) {
            ShapeRegionOffset(ShapeRegion{kShapeRegionSystem, 0, cachedRegion}, static_cast<std::int16_t>(dh >> 16),
                              static_cast<std::int16_t>(dv >> 16));
        }
        caches->runaroundPath = cachedPath;
        caches->runaroundRegion = cachedRegion;
    }
    if (spread && spreadItems) {
        for (ItemRecord* cursor = ItemAt(spread->next); cursor; cursor = ItemAt(cursor->next)) {
            OffsetItem(cursor, dh, dv, false);
        }
        for (ItemRecord* cursor = ItemAt(spread->firstGroup); cursor; cursor = ItemAt(cursor->next)) {
            OffsetItem(cursor, dh, dv, false);
        }
    }
}

namespace {

// Members move while the group moves as one, so their parents are not
// refitted one member at a time.
void MoveItemAndMembers(ItemRecord* item, Fixed dh, Fixed dv, bool withMembers) {
    if (GroupRecord* group = AsGroup(item); group && withMembers) {
        const GroupMembers members(group);
        for (std::int16_t i = 0; i < members.Count(); i++) {
            if (ItemRecord* member = members[i]) MoveItemAndMembers(member, dh, dv, true);
        }
    }
    OffsetItem(item, dh, dv, false);
}

}  // namespace

void MoveItemWithGroup(ItemRecord* item, Fixed dh, Fixed dv, bool withMembers) {
    if (!item) return;
    MoveItemAndMembers(item, dh, dv, withMembers);
    if (GroupRecord* parent = GroupAt(item->group)) UpdateGroupGeometry(parent);
}

namespace {

void MoveItemAndMembersFor(ItemRecord* item, Fixed dh) { MoveItemAndMembers(item, dh, 0, true); }

}  // namespace

bool RebuildGroupMembers(GroupRecord* group) {
    SpreadRecord* spread = group ? SpreadAt(group->spread) : nullptr;
    if (!spread) return false;
    const ItemRef self = RefOf(group);
    // Front to back: each item stands for itself or for the member group that holds it.
    std::vector<ItemRef> frontToBack;
    for (ItemRecord* item = ItemAt(spread->next); item; item = ItemAt(item->next)) {
        ItemRecord* member = item;
        while (member && member->group != self) member = ItemAt(member->group);
        if (!member) continue;
        const ItemRef ref = RefOf(member);
        if (std::find(frontToBack.begin(), frontToBack.end(), ref) == frontToBack.end()) frontToBack.push_back(ref);
    }
    // Members that no item of the stacking list stands for keep their place before the others.
    std::vector<ItemRef> members;
    for (std::int16_t i = 0; i < group->memberCount; i++) {
        const ItemRef ref = MemberTable(group)[i];
        if (std::find(frontToBack.begin(), frontToBack.end(), ref) == frontToBack.end()) members.push_back(ref);
    }
    members.insert(members.end(), frontToBack.rbegin(), frontToBack.rend());
    if (members.size() > 32767) return false;
    const auto count = static_cast<std::int32_t>(members.size());
    if (count > group->memberCount && !ResizeHandle(group->content, count * static_cast<std::int32_t>(sizeof(ItemRef))))
        return false;
    std::copy(members.begin(), members.end(), MemberTable(group));
    if (count < group->memberCount) ResizeHandle(group->content, count * static_cast<std::int32_t>(sizeof(ItemRef)));
    group->memberCount = static_cast<std::int16_t>(count);
    return true;
}

void MoveAllAnchoredItemsBy(TextBoxRecord* box, Fixed dh, Fixed dv) {
    if (!box) return;
    ItemRecord* cursor = GetPreviousItem(box, false);
    for (int i = 0; i < box->anchoredCount && cursor; i++) {
        ItemRecord* before = GetPreviousItem(cursor, true);
        if (cursor->anchorId != 0) {
            MoveItemWithGroup(cursor, dh, dv, true);
            if (TextBoxRecord* inner = AsTextBox(cursor)) MoveAllAnchoredItemsBy(inner, dh, dv);
        }
        cursor = before;
    }
}
