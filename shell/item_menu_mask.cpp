#include "shell/item_menu_mask.h"

#include "geometry/clip/path_normalize.h"
#include "geometry/paths/path_record.h"
#include "model/document.h"
#include "model/group.h"
#include "model/item_list.h"
#include "system/menu/menu.h"
#include "ui/menu_utilities.h"

std::uint32_t ItemMenuMask = 0;

namespace {

constexpr std::uint32_t Bit(int position) { return ItemMenuBit(position); }

bool UnderConstruction(const ItemRecord* item) { return (item->itemFlags & kItemUnderConstruction) != 0; }
bool BoundMember(const ItemRecord* item) { return (item->itemFlags & kItemBoundMember) != 0; }
bool LineShape(const ItemRecord* item) { return ShapeInMask(item->shape, kLineShapeMask); }
bool OwnPathShape(const ItemRecord* item) { return ShapeInMask(item->shape, kOwnPathShapeMask); }
bool BoxShape(const ItemRecord* item) { return item->shape >= kShapeRectangle; }

void Check(std::uint16_t command, bool checked) {
    sys::CheckMenuItem(GetMainMenuBar(), command,
                       sys::kMenuByCommand | (checked ? sys::kMenuChecked : sys::kMenuUnchecked));
}
void Enable(std::uint16_t command, bool enabled) { EnableMenuEntry(GetMainMenuBar(), command, enabled); }

bool HasOwnPathOf(const ItemRecord* item) { return OwnPathShape(item) && GetItemPath(item) != kNoHandle; }

bool EditableRunaround(const ItemRecord* item) {
    const bool kindFits = LineShape(item) || item->kind == kItemPlain || item->kind == kItemTextBox ||
                          item->kind == kItemPictureBox || item->kind == kItemModule;
    return kindFits && item->runaroundType >= 2 && item->runaroundPath != kNoHandle;
}

bool EditableClipping(ItemRecord* item) {
    const PictureBoxRecord* box = AsPictureBox(item);
    return box && box->clippingType >= 2 && box->clippingPath != kNoHandle;
}

// The group rules: the subject is a group (kind 2).
std::uint32_t GroupRules(ItemRecord* item, GroupRecord* subject, bool* boxesOnly) {
    std::uint32_t mask = 0xFFFFFFFFu;
    *boxesOnly = false;
    const bool multiple = (subject->groupFlags & kGroupTemporary) != 0;
    if (BoundMember(item)) {
        mask &= ~(Bit(kItemMenuGroup) | Bit(kItemMenuUngroup) | Bit(kItemMenuConstrain));
    } else {
        mask &= ~Bit(kItemMenuRunaround);
        bool boxes = true, foreignKind = false;
        const std::int16_t count = CountGroupMembers(subject);
        for (std::int16_t i = 0; i < count; i++) {
            const ItemRecord* member = GetGroupMember(subject, i);
            if (!member) continue;
            if (!BoxShape(member) || member->kind == kItemSpread || member->kind == kItemGroup) boxes = false;
            if (member->kind != kItemPlain && member->kind != kItemTextBox && member->kind != kItemPictureBox)
                foreignKind = true;
        }
        *boxesOnly = boxes;
        if (foreignKind) mask &= ~Bit(kItemMenuModify);
        mask &= ~Bit(multiple ? kItemMenuUngroup : kItemMenuGroup);
        if (multiple || (!(subject->groupFlags & kGroupConstrained) && !CanConstrainGroup(subject)))
            mask &= ~Bit(kItemMenuConstrain);
    }
    // Stacking: is anything behind the members that lead the group's run,
    // and is any member behind the first item that is not one?
    SpreadRecord* spread = SpreadAt(subject->spread);
    if (spread) {
        ItemRecord* walk = GetNextItem(spread, true);
        while (walk && !IsItemInGroup(walk, subject)) walk = GetNextItem(walk, true);
        while (walk && IsItemInGroup(walk, subject)) walk = GetNextItem(walk, true);
        if (!walk) mask &= ~(Bit(kItemMenuSendBackward) | Bit(kItemMenuSendToBack));
        walk = GetNextItem(spread, true);
        while (walk && IsItemInGroup(walk, subject)) walk = GetNextItem(walk, true);
        bool memberBehind = false;
        for (ItemRecord* behind = walk ? GetNextItem(walk, true) : nullptr; behind; behind = GetNextItem(behind, true)) {
            if (IsItemInGroup(behind, subject)) {
                memberBehind = true;
                break;
            }
        }
        if (!memberBehind) mask &= ~(Bit(kItemMenuBringForward) | Bit(kItemMenuBringToFront));
    }
    if (!multiple) mask &= ~Bit(kItemMenuSpaceAlign);
    return mask;
}

// The rules for a single item.
std::uint32_t SingleRules(ItemRecord* item, bool* boxesOnly) {
    std::uint32_t mask = 0xFFFFFFFFu;
    const bool building = UnderConstruction(item);
    if (building) {
        mask &= ~(Bit(kItemMenuDuplicate) | Bit(kItemMenuStepAndRepeat) | Bit(kItemMenuLock));
        mask &= ~Bit(kItemMenuModify);
    }
    if (const ModuleItemRecord* module = AsModuleItem(item); module && module->moduleIndex == -1)
        mask &= ~Bit(kItemMenuModify);
    const bool runaroundFits = item->kind == kItemPictureBox || LineShape(item) || item->kind == kItemTextBox ||
                               (item->kind == kItemPlain && item->shape >= kShapeRectangle && item->shape <= kShapeOval);
    if (building || !runaroundFits) mask &= ~Bit(kItemMenuRunaround);
    mask &= ~(Bit(kItemMenuGroup) | Bit(kItemMenuUngroup) | Bit(kItemMenuConstrain));
    mask &= ~Bit(kItemMenuMerge);
    bool split = false;
    if ((item->shape == kShapePathBoxHidden || item->shape == kShapePathBox) && item->anchorId == 0 && !building) {
        const Handle path = GetItemPath(item);
        if (path != kNoHandle && PathData(path))
            split = !IsPathSimple(path) || PathData(path)->subPathCount > 1;
    }
    if (!split) mask &= ~Bit(kItemMenuSplit);
    ItemRecord* next = GetNextItem(item, true);
    ItemRecord* constraining = GetConstrainingBox(item);
    if (item->next == kNoItem || (constraining && constraining == next))
        mask &= ~(Bit(kItemMenuSendBackward) | Bit(kItemMenuSendToBack));
    SpreadRecord* spread = SpreadAt(item->spread);
    ItemRecord* first = spread ? GetNextItem(spread, true) : nullptr;
    GroupRecord* parent = GroupAt(item->group);
    bool frontmost = false;
    if (parent && (parent->groupFlags & kGroupConstrained) && GetGroupMember(parent, 0) == item) {
        ItemRecord* walk = first;
        while (walk && walk != item && IsItemInGroup(walk, parent)) walk = GetNextItem(walk, true);
        frontmost = walk == item;
    } else {
        frontmost = first == item;
    }
    if (frontmost) mask &= ~(Bit(kItemMenuBringForward) | Bit(kItemMenuBringToFront));
    mask &= ~Bit(kItemMenuSpaceAlign);
    *boxesOnly = BoxShape(item) && item->kind != kItemSpread && item->kind != kItemGroup && !building;
    return mask;
}

}  // namespace

PointSegmentCounts CountSelectedPointTypes(Handle path) {
    PointSegmentCounts counts;
    PathRecord* record = path != kNoHandle ? PathData(path) : nullptr;
    if (!record) return counts;
    const bool closedPath = (record->flags & kPathClosed) != 0;
    for (std::int16_t s = 0; s < record->subPathCount; s++) {
        SubPathRecord* sub = PathSubPath(path, s);
        if (!sub) continue;
        const std::int32_t anchors = CountDistinctAnchors(path, s);
        // Only a closed sub-path of a closed path runs on from its last point
        // to its first; an open one ends at its last point.
        const bool wraps = closedPath && IsSubPathClosed(sub);
        // Read by index: the path's own lookup wraps every index past the
        // last to the start, which would give an open sub-path's last point
        // the flags of its first.
        const std::uint8_t* bytes = SubPathFlagBytes(sub);
        const auto flagsAt = [bytes](std::int32_t i) { return bytes ? bytes[i] : kStraightSegmentFlag; };
        for (std::int32_t i = 0; i < anchors; i++) {
            const std::uint8_t flags = flagsAt(i);
            if (!(flags & kSelectedPointFlag)) continue;
            if (flags & kSymmetricalPointFlag) counts.symmetrical++;
            else if (flags & kSmoothPointFlag) counts.smooth++;
            else counts.corner++;
            std::int32_t following = i + 1;
            if (following >= anchors) {
                if (!wraps) continue;
                following = 0;
            }
            if (following == i) continue;
            if (!(flagsAt(following) & kSelectedPointFlag)) continue;
            if (flags & kStraightSegmentFlag) counts.straight++;
            else counts.curved++;
        }
    }
    return counts;
}

void ApplyPointSegmentCounts(const PointSegmentCounts& c) {
    Check(kCommandCornerPoint, c.corner > 0 && c.smooth == 0 && c.symmetrical == 0);
    Check(kCommandSmoothPoint, c.smooth > 0 && c.corner == 0 && c.symmetrical == 0);
    Check(kCommandSymmetricalPoint, c.symmetrical > 0 && c.corner == 0 && c.smooth == 0);
    const bool segments = c.straight + c.curved > 0;
    Enable(kCommandStraightSegment, segments);
    Enable(kCommandCurvedSegment, segments);
    if (segments) {
        Check(kCommandStraightSegment, c.straight > 0 && c.curved == 0);
        Check(kCommandCurvedSegment, c.curved > 0 && c.straight == 0);
    }
}

std::uint32_t ComputeItemMenuState() {
    ItemRecord* item = CurrentItem;
    if (!item) return ItemMenuMask = 0xFFFFFFFFu;
    ItemRecord* subject = item;
    if (BoundMember(item) && item->kind != kItemGroup) {
        if (ItemRecord* parent = ItemAt(item->group)) subject = parent;
    }
    bool boxesOnly = false;
    GroupRecord* group = AsGroup(subject);
    std::uint32_t mask = group ? GroupRules(item, group, &boxesOnly) : SingleRules(item, &boxesOnly);

    // The Edit sub-menu and the path whose points are counted (the item's own).
    const bool building = UnderConstruction(item);
    const bool ownPath = HasOwnPathOf(item);
    const bool runaround = EditableRunaround(item);
    const bool clipping = EditableClipping(item);
    Handle examined = kNoHandle;
    if (item->kind == kItemGroup || building || !(ownPath || runaround || clipping)) {
        mask &= ~Bit(kItemMenuEdit);
    } else {
        const bool runaroundEntry = runaround && item->runaroundType != 7 && item->runaroundType != 8;
        const bool clippingEntry = clipping && item->runaroundType != 8;
        Enable(kCommandEditShape, ownPath);
        Enable(kCommandEditRunaround, runaroundEntry);
        Enable(kCommandEditClippingPath, clippingEntry);
        Check(kCommandEditShape, false);
        Check(kCommandEditRunaround, false);
        Check(kCommandEditClippingPath, false);
        const std::uint16_t mode = CurrentDocument ? CurrentDocument->settings.editFlags : 0;
        if ((mode & kEditModeRunaround) && runaroundEntry) {
            Check(kCommandEditRunaround, true);
            examined = item->runaroundPath;
        } else if ((mode & kEditModeClippingPath) && clippingEntry) {
            Check(kCommandEditClippingPath, true);
            examined = AsPictureBox(item)->clippingPath;
        } else if ((mode & kEditModeShape) && ownPath) {
            Check(kCommandEditShape, true);
            examined = GetItemPath(item);
        }
    }
    if (examined == kNoHandle) {
        mask &= ~Bit(kItemMenuPointSegmentType);
    } else {
        const PointSegmentCounts counts = CountSelectedPointTypes(examined);
        if (counts.Any()) ApplyPointSegmentCounts(counts);
    }

    if (!boxesOnly || BoundMember(item)) mask &= ~Bit(kItemMenuFrame);
    if ((!boxesOnly && !LineShape(item)) || BoundMember(item) || item->kind == kItemModule)
        mask &= ~Bit(kItemMenuShape);
    if (building || group) mask &= ~Bit(kItemMenuShape);
    if (item->anchorId != 0) mask &= 0xFDC162F7u;
    return ItemMenuMask = mask;
}
