#include "shell/item_merge.h"

#include "editing/chain_link_arrows.h"
#include "editing/item_redraw.h"
#include "editing/item_undo.h"
#include "editing/selection_marks.h"
#include "editing/track_record.h"
#include "editing/undo_state.h"
#include "geometry/items/fixed_geometry.h"
#include "geometry/paths/path_builder.h"
#include "geometry/paths/path_conversions.h"
#include "geometry/paths/path_record.h"
#include "geometry/paths/path_set_operations.h"
#include "geometry/regions/shape_region.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/group.h"
#include "model/item_caches.h"
#include "model/item_delete.h"
#include "model/item_invalidation.h"
#include "model/item_operations.h"
#include "model/item_outline.h"
#include "model/item_placement.h"
#include "model/item_regions.h"
#include "model/item_rewrap.h"
#include "model/preference_records.h"
#include "model/spread.h"
#include "model/view_state.h"
#include "platform/transform.h"
#include "shell/item_menu_mask.h"
#include "shell/spread_painting.h"
#include "text/reflow.h"
#include "ui/busy_cursor.h"
#include "ui/pending_error.h"

namespace {

constexpr std::int16_t kQuestionContentLost = 8;
constexpr std::uint8_t kPlacementTrial = 3;
constexpr std::uint16_t kMessageFrameTooLarge = 28;
constexpr std::uint16_t kMessageColumnsTooNarrow = 42;
constexpr std::uint16_t kMessageBoxTooSmall = 43;
// The classification a set operation leaves behind is not that of a path
// whose sub-paths were simply put together.
constexpr std::uint16_t kCachedClassBits = kPathBoundsValid | kPathClassValid | kPathSimplicityValid;

bool IsLine(const ItemRecord* item) { return ShapeInMask(item->shape, kLineShapeMask); }

// Data purged or not yet read from the document file counts as held.
bool HoldsPicture(ItemRecord* item) {
    PictureBoxRecord* box = AsPictureBox(item);
    return box && (box->content != kNoHandle || box->contentReference != 0 || box->pictureRecord != kNoHandle);
}

// A member whose content the merge would throw away: text of another story
// than the target's, or a picture.
bool LosesContent(ItemRecord* member, const ItemRecord* target) {
    if (TextBoxRecord* box = AsTextBox(member))
        return box->content != target->content && GetStoryLength(box->content) > 0;
    return HoldsPicture(member);
}

// The area an item covers: a box's outline, a line's stroke.
Handle MakeMergeOutline(ItemRecord* item, std::int16_t mode) {
    if (IsLine(item)) return MakeItemFramePath(item, mode, kNoHandle);
    return MakeItemOutlinePath(item, 0, mode, GetOutlineParameter(), true);
}

// The path along a line in Bezier form, in the line's own coordinates.
Handle MakeLinePath(ItemRecord* item) {
    Handle path = GetLineSpinePath(item);
    if (path != kNoHandle && ConvertPathToBezier(path, true) != 0) DisposePathAndClear(&path);
    return path;
}

bool IsPathWithoutArea(Handle path) {
    const PathRecord* record = path ? PathData(path) : nullptr;
    if (!record || record->subPathCount == 0) return true;
    if (record->subPathCount == 1) {
        const SubPathRecord* sub = PathSubPath(path, 0);
        return !sub || sub->pointCount == 0;
    }
    return false;
}

FixedPoint FirstAnchor(Handle path) { return PathGetPoint(path, 0, 0); }
FixedPoint LastAnchor(Handle path) {
    const SubPathRecord* sub = PathSubPath(path, 0);
    const std::int32_t count = sub ? SubPathAnchorCount(sub) : 0;
    return PathGetPoint(path, 0, static_cast<std::int16_t>(count > 0 ? count - 1 : 0));
}

bool Near(FixedPoint a, FixedPoint b, Fixed tolerance) { return ComputePointDistance(a, b) < tolerance; }

// Joins K to R at whichever pair of ends meet, turning the paths so that
// R's last end meets K's first; false when no pair lies within the tolerance.
bool JoinAtNearestEnds(Handle r, Handle k, Fixed tolerance) {
    const FixedPoint rFirst = FirstAnchor(r), rLast = LastAnchor(r);
    const FixedPoint kFirst = FirstAnchor(k), kLast = LastAnchor(k);
    if (Near(rLast, kFirst, tolerance)) {
        JoinLinePaths(r, k);
    } else if (Near(rLast, kLast, tolerance)) {
        ReverseSubPath(k, 0);
        JoinLinePaths(r, k);
    } else if (Near(rFirst, kFirst, tolerance)) {
        ReverseSubPath(r, 0);
        JoinLinePaths(r, k);
        ReverseSubPath(r, 0);
    } else if (Near(rFirst, kLast, tolerance)) {
        ReverseSubPath(r, 0);
        ReverseSubPath(k, 0);
        JoinLinePaths(r, k);
        ReverseSubPath(r, 0);
    } else {
        return false;
    }
    return true;
}

bool LinkingToolWithTextBox(ItemRecord* item) {
    return (CurrentTool == kToolLinking || CurrentTool == kToolUnlinking) && item && item->kind == kItemTextBox;
}

// A cancelled deletion: T goes back into its group as the last member. A
// group of two was dissolved when T left it; it is made again around the
// member that remained.
void PutTargetBack(ItemRecord* target, GroupRecord* group, ItemRecord* remaining, std::uint16_t groupFlags) {
    if (group && IsItemRecordInUse(group) && group->kind == kItemGroup) {
        ItemRecord* saved = CurrentItem;
        CurrentItem = group;
        AddItemToGroup(target, true);
        CurrentItem = saved;
    } else if (remaining && IsItemRecordInUse(remaining)) {
        SetCurrentItem(nullptr);
        GroupRecord* again = NewGroupItem(SpreadAt(target->spread));
        if (!again) return;
        AddItemToGroup(remaining, false);
        AddItemToGroup(target, true);
        again->groupFlags = groupFlags;
        group = again;
    }
    if (group && IsItemRecordInUse(group)) SetCurrentItem(group);
    SetCurrentSpreadOrigin();
    DrawSelectionMarks(nullptr, 1);
}

}  // namespace

std::int16_t GetEndPointTolerance() {
    return CurrentDocument ? static_cast<std::int16_t>(CurrentDocument->settings.hitBytes[1]) : 5;
}

std::int16_t GetOutlineParameter() {
    const ApplicationPreferences* preferences = GetApplicationPreferences();
    return preferences ? preferences->outlineParameter : 40;
}

void JoinLinePaths(Handle r, Handle k) {
    if (!r || !k) return;
    DerivePointTypes(r, false);
    DerivePointTypes(k, false);
    const SubPathRecord* rSub = PathSubPath(r, 0);
    const SubPathRecord* kSub = PathSubPath(k, 0);
    if (!rSub || !kSub) return;
    const std::int32_t rCount = SubPathAnchorCount(rSub);
    const std::int32_t kCount = SubPathAnchorCount(kSub);
    if (rCount < 1 || kCount < 1) return;
    const auto last = static_cast<std::int16_t>(rCount - 1);
    const FixedPoint rEnd = PathGetPoint(r, 0, last);
    const FixedPoint kStart = PathGetPoint(k, 0, 0);
    // Half the gap: R's end moves forward by it, K's start back, so both meet
    // at the midpoint with their controls.
    const Fixed dv = (kStart.v - rEnd.v) / 2, dh = (kStart.h - rEnd.h) / 2;
    const FixedPoint before = PathGetControlBefore(r, 0, last);
    const FixedPoint kAfter = PathGetControlAfter(k, 0, 0);
    PathSetControlBefore(r, 0, last, before.v + dv, before.h + dh);
    PathSetPoint(r, 0, last, rEnd.v + dv, rEnd.h + dh);
    PathSetControlAfter(r, 0, last, kAfter.v - dv, kAfter.h - dh);
    const std::uint8_t joined =
        static_cast<std::uint8_t>(PathGetPointFlags(k, 0, 0) & ~(kSmoothPointFlag | kSymmetricalPointFlag));
    PathSetPointFlags(r, 0, last, joined, kPointFlagsAssign);
    for (std::int32_t i = 1; i < kCount; i++) {
        const auto a = static_cast<std::int16_t>(i);
        const FixedPoint b = PathGetControlBefore(k, 0, a), p = PathGetPoint(k, 0, a), c = PathGetControlAfter(k, 0, a);
        PathInsertPoint(r, 0, -1, PathGetPointFlags(k, 0, a), b.v, b.h, p.v, p.h, c.v, c.h);
    }
    InvalidatePathCache(r, -1);
}

void DoMergeCommand(std::int16_t command) {
    GroupRecord* group = AsGroup(CurrentItem);
    if (!group || command < kCommandMergeIntersection || command > kCommandMergeJoinEndpoints) return;
    SetCursorById(-1);
    ItemRecord* target = FindLastDirectMember(group);
    if (!target) return;
    const bool join = command == kCommandMergeJoinEndpoints;

    for (std::int16_t i = 0; i < group->memberCount; i++) {
        ItemRecord* member = GetGroupMember(group, i);
        if (!member || member == target || !LosesContent(member, target)) continue;
        SetAlertTextsFromList(0, kQuestionContentLost, 0, 0);
        if (AlertWithWarningIcon(kAlertCaution, nullptr) != kAlertButtonOk) return;
        break;
    }

    ShapeRegion groupArea{};
    const bool keepArea = AffectsTextWrap(group);
    if (keepArea) GetItemUpdateRegion(group, &groupArea);

    // The page origin as T's coordinates see it: where the merged geometry
    // must put it again once T's centre has moved.
    TransformRecord inverse = *GetItemInverseTransform(target);
    const FixedPoint origin = TransformPoint(0, 0, &inverse);
    FixedPoint pictureOrigin{};
    if (AsPictureBox(target)) pictureOrigin = TransformPoint(0, 0, GetPictureTransform(target));

    Handle result = join ? MakeLinePath(target) : MakeMergeOutline(target, kOutlineUntransformed);
    Handle accumulator = kNoHandle;
    auto dropAll = [&] {
        DisposePathAndClear(&result);
        DisposePathAndClear(&accumulator);
        DisposeShapeRegion(&groupArea);
    };
    if (result == kNoHandle) {
        DisposeShapeRegion(&groupArea);
        return;
    }
    if (command == kCommandMergeIntersection || command == kCommandMergeReverseDifference) {
        accumulator = NewEmptyPath();
        if (accumulator == kNoHandle) {
            dropAll();
            return;
        }
    }
    const Fixed tolerance = IntToFixed(GetEndPointTolerance());
    for (std::int16_t i = 0; i < group->memberCount; i++) {
        ItemRecord* member = GetGroupMember(group, i);
        if (!member || member == target) continue;
        Handle k = kNoHandle;
        if (join) {
            k = MakeLinePath(member);
            if (k != kNoHandle) {
                TransformPath(k, GetItemTransform(member));
                TransformPath(k, &inverse);
            }
        } else {
            k = MakeMergeOutline(member, kOutlineTransformed);
            if (k != kNoHandle) TransformPath(k, &inverse);
        }
        if (k == kNoHandle) continue;
        if (join) {
            if (!JoinAtNearestEnds(result, k, tolerance)) {
                DisposePathAndClear(&k);
                dropAll();
                AlertErrorCode(kMessageEndpointsTooFar);
                return;
            }
        } else {
            switch (command) {
                case kCommandMergeIntersection:
                case kCommandMergeReverseDifference: PathUnion(k, accumulator, accumulator); break;
                case kCommandMergeUnion: PathUnion(result, k, result); break;
                case kCommandMergeDifference: PathSubtract(result, k, result); break;
                case kCommandMergeExclusiveOr: PathExclusiveOr(result, k, result); break;
                case kCommandMergeCombine: ConcatenatePaths(result, k, result); break;
                default: break;
            }
            if (command == kCommandMergeExclusiveOr || command == kCommandMergeCombine)
                PathData(result)->flags &= static_cast<std::uint16_t>(~kCachedClassBits);
        }
        DisposePathAndClear(&k);
        // Outlines too complex for the clipping engine leave the operands
        // merely side by side: that is no merge, so nothing changes.
        if (command != kCommandMergeCombine && !join && PathSetOperationError() != 0) {
            const std::int16_t error = PathSetOperationError();
            dropAll();
            AlertErrorCode(error);
            return;
        }
    }
    if (command == kCommandMergeReverseDifference) PathSubtract(accumulator, result, result);
    if (command == kCommandMergeIntersection) PathIntersect(accumulator, result, result);
    DisposePathAndClear(&accumulator);
    if ((command == kCommandMergeReverseDifference || command == kCommandMergeIntersection) &&
        PathSetOperationError() != 0) {
        const std::int16_t error = PathSetOperationError();
        dropAll();
        AlertErrorCode(error);
        return;
    }

    if (IsPathWithoutArea(result)) {
        dropAll();
        AlertErrorCode(kMessageZeroSizedMerge);
        return;
    }
    DerivePointTypes(result, false);

    // The result is tried on the scratch item first: T stays as it is until
    // the placement check has passed.
    const std::uint8_t newShape = join ? kShapePathLine : kShapePathBox;
    ItemRecord* copy = CopyItemRecord(target);
    if (!copy) {
        dropAll();
        return;
    }
    if (ShapeInMask(copy->shape, kOwnPathShapeMask)) DisposeItemPath(copy);
    copy->shape = newShape;
    SetItemPath(copy, result);
    if (IsLine(target) && !join) copy->frameWidth = 0;
    InvalidateItemCaches(copy, 0x81FF);
    const FixedPoint moved = TransformPoint(origin.v, origin.h, GetItemTransform(copy));
    MoveItemWithGroup(copy, -moved.h, -moved.v, true);
    PlacementCheck check;
    BeginPlacementCheck(copy, kPlacementTrial, &check, nullptr);
    const std::uint16_t placement = CheckItemPlacement(copy, &check, true);
    EndPlacementCheck(&check);
    if (placement != 0) {
        std::uint16_t message = PlacementMessage(placement);
        if (message == kMessageFrameTooLarge) {
            const TextBoxRecord* box = AsTextBox(copy);
            message = box && box->columnCount > 1 && PlacementSide(placement) == kSideRight ? kMessageColumnsTooNarrow
                                                                                               : kMessageBoxTooSmall;
        }
        DisposeItemCopy();  // R goes with the copy
        result = kNoHandle;
        dropAll();
        AlertErrorCode(static_cast<std::int16_t>(message));
        return;
    }
    SetItemPath(copy, kNoHandle);
    DisposeItemCopy();
    InvalidateItem(group, 0, true);

    // T leaves the group and the group goes with everything else in it. A
    // group of two dissolves as T leaves: its other member is deleted then.
    const bool selectionGroup = (group->groupFlags & kGroupTemporary) != 0;
    const std::uint16_t groupFlags = group->groupFlags;
    ItemRecord* remaining = group->memberCount == 2 ? GetOtherMember(group, target) : nullptr;
    RemoveItemFromGroup(target, true);
    ItemRecord* doomed = IsItemRecordInUse(group) && group->kind == kItemGroup ? group : remaining;
    if (doomed != group) group = nullptr;
    if (!doomed || !DeleteItemWithUndoRecord(doomed)) {
        PutTargetBack(target, group, remaining, groupFlags);
        dropAll();
        return;
    }
    RecordMergedTarget(target, command, selectionGroup);

    if (IsLine(target) && !join) {
        target->frameWidth = 0;
        target->backgroundColor = target->frameColor;
        target->backgroundShade = target->frameShade;
        target->flags = static_cast<std::uint16_t>((target->flags & ~0x0001) | (target->lineFlags & 0x01));
    }
    InvalidateItemCaches(target, 0x81FF);
    SetCurrentSpreadOrigin();
    DrawSelectionMarks(nullptr, 0);
    if (ShapeInMask(target->shape, kOwnPathShapeMask)) DisposeItemPath(target);
    target->shape = newShape;
    SetItemPath(target, result);
    result = kNoHandle;
    InvalidateItemCaches(target, 0x81FF);
    if (PictureBoxRecord* picture = AsPictureBox(target)) {
        // The picture stays where it stood on the page although the box's
        // centre moved.
        // The offsets are in the box's own coordinates, so the gap is measured there.
        const FixedPoint now = TransformPoint(0, 0, GetPictureTransform(target));
        const TransformRecord* boxInverse = GetItemInverseTransform(target);
        const FixedPoint kept = TransformPoint(pictureOrigin.v, pictureOrigin.h, boxInverse);
        const FixedPoint moved = TransformPoint(now.v, now.h, boxInverse);
        OffsetPictureInBox(picture, kept.h - moved.h, kept.v - moved.v);
        InvalidateItemCaches(target, kCacheContentTransform);
    }
    ReflowChangedText(0);
    if (keepArea) RewrapTextInRegion(target, &groupArea, false, true);
    RedrawChangedItem(target, 2, nullptr, true);
    if (LinkingToolWithTextBox(target)) DrawTextChainLinks(target);
    DisposeShapeRegion(&groupArea);
    SetCurrentItem(target);
    ComputeItemMenuState();
}
