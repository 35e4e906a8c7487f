#include "editing/point_editing.h"

#include "editing/current_tool.h"
#include "editing/item_redraw.h"
#include "editing/point_types.h"
#include "editing/selection_marks.h"
#include "editing/text_undo.h"
#include "editing/track_record.h"
#include "geometry/geometry_work.h"
#include "geometry/paths/path_conversions.h"
#include "geometry/paths/path_record.h"
#include "geometry/paths/path_segments.h"
#include "geometry/paths/path_services.h"
#include "geometry/regions/shape_region.h"
#include "model/document.h"
#include "model/geometry_snapshot.h"
#include "model/group.h"
#include "model/item_caches.h"
#include "model/item_checks.h"
#include "model/item_delete.h"
#include "model/item_invalidation.h"
#include "model/item_placement.h"
#include "model/item_rewrap.h"
#include "model/master_links.h"
#include "model/path_point_marks.h"
#include "model/spread.h"
#include "model/undo_recording.h"
#include "model/view_state.h"
#include "platform/graphics_port.h"
#include "system/window/window.h"
#include "text/text_selection.h"
#include "ui/item_key_handlers.h"

namespace {

bool IsLine(const ItemRecord* item) { return ShapeInMask(item->shape, kLineShapeMask); }
bool IsClosed(Handle path) { return (PathData(path)->flags & kPathClosed) != 0; }
bool Selected(Handle path, std::int16_t s, std::int32_t i) {
    return PathGetPointFlags(path, s, static_cast<std::int16_t>(i)) & kSelectedPointFlag;
}

void GrowByFivePixels(ShortRect* r) {
    const Fixed scale = CurrentDocument ? CurrentDocument->settings.viewScale : kFixedOne;
    const std::int16_t by = static_cast<std::int16_t>(scale > kFixedOne ? FixedRoundToInt(5 * scale) : 5);
    InsetShortRect(r, static_cast<std::int16_t>(-by), static_cast<std::int16_t>(-by));
}

// Backspace while a polygon or Bezier item is being drawn: its last point
// goes and the one before becomes the selected last point.
bool DeleteLastDrawnPoint(ItemRecord* item) {
    const Handle path = item->geometry.path;
    if (path == kNoHandle || PathData(path)->subPathCount < 1) return false;
    const std::int32_t count = SubPathAnchorCount(PathSubPath(path, 0));
    if (count < 1) return false;
    const auto last = static_cast<std::int16_t>(count - 1);
    if (!Selected(path, 0, last)) {
        sys::MessageBeep(0);
        return false;
    }
    if (count == 1) {
        // The item goes the way any deleted item goes, not through here again.
        item->itemFlags &= static_cast<std::uint16_t>(~kItemBusy);
        DeleteItem(item);
        return true;
    }
    SaveItemGeometry(item, true);
    ItemChangeSubKind = kItemChangePointDeletion;
    PrepareUndo(kUndoItemChange);
    KeepGeometrySnapshotForUndo(true);
    FreeItemGeometrySnapshot();
    HandleHitRecord hit = PathHit(item, path, kTrackHitOwnPath);
    hit.pointIndex = last;
    FixedRect area = kEmptyFixedRect;
    GetPointEditBounds(&hit, &area);
    PathRemovePoint(path, 0, last);
    InvalidatePathCache(path, -1);
    InvalidateItemCaches(item, 0x81FF);
    hit.pointIndex = static_cast<std::int16_t>(last - 1);
    PathSetPointFlags(path, 0, hit.pointIndex, kSelectedPointFlag, kPointFlagsSet);
    GetPointEditBounds(&hit, &area);
    if (area.top <= area.bottom && area.left <= area.right) {
        ShortRect screen;
        MapFixedRectToView(area, screen);
        GrowByFivePixels(&screen);
        if (CurrentPort()) InvalidatePortRect(screen);
        UpdateDocumentWindowNow();
    }
    // The view under the marks changed: the edit buffer's copy is stale.
    ++EditRecaptureCounter();
    return true;
}

void EndDeletion(PlacementCheck* check, ShapeRegion* oldArea) {
    if (check) EndPlacementCheck(check);
    FreeItemGeometrySnapshot();
    if (oldArea) DisposeShapeRegion(oldArea);
}

bool DeleteKey() { return DeleteSelectedPathPoints(CurrentItem); }
bool NudgeKey(Fixed dh, Fixed dv) {
    NudgeSelectedPathPoints(dh, dv);
    return true;
}

}  // namespace

HandleHitRecord PathHit(ItemRecord* item, Handle path, std::uint8_t kind) {
    HandleHitRecord hit;
    InitTrackRecord(&hit);
    hit.item = RefOf(item);
    hit.path = path;
    hit.subPath = 0;
    hit.pointIndex = 0;
    hit.part = 2;
    hit.kind = kind;
    return hit;
}

bool SetAllPathPointsSelected(ItemRecord* item, std::int16_t select) {
    if (!item) return false;
    if (select == 1 && IsItemLocked(item)) {
        sys::MessageBeep(0);
        return false;
    }
    if (GroupRecord* group = AsGroup(item)) {
        bool changed = false;
        for (std::int16_t i = static_cast<std::int16_t>(group->memberCount - 1); i >= 0; i--)
            if (SetAllPathPointsSelected(GetGroupMember(group, i), select)) changed = true;
        return changed;
    }
    std::uint8_t kind = 0;
    const Handle path = GetEditablePath(item, &kind);
    if (path == kNoHandle) return false;
    if (select == 0 && !(PathData(path)->flags & kPathHasSelection)) return false;
    const HandleHitRecord hit = PathHit(item, path, kind);
    const bool current = item == CurrentItem;
    const bool marked = current || (CurrentItem && CurrentItem->kind == kItemGroup);
    const bool drawable = CurrentPort() != nullptr;
    if (marked && drawable) DrawPathPointMarks(&hit, false, false);
    ConvertPathToBezier(path, 1);
    if (current && drawable) DrawPathPointMarks(&hit, false, false);
    bool changed = false;
    for (std::int16_t s = 0; s < PathData(path)->subPathCount; s++) {
        if (!(PathSubPath(path, s)->flags & kSubPathHasFlags)) continue;
        const std::int32_t n = CountDistinctAnchors(path, s);
        for (std::int32_t i = 0; i < n; i++) {
            if (Selected(path, s, i) == (select != 0)) continue;
            PathSetPointFlags(path, s, static_cast<std::int16_t>(i), kSelectedPointFlag,
                              select ? kPointFlagsSet : kPointFlagsClear);
            changed = true;
        }
    }
    if (marked && drawable) DrawPathPointMarks(&hit, false, false);
    return changed;
}

namespace {

enum class Removal { kNothing, kRemoved, kWholeItem, kRefused };

// Removes the selected points of every sub-path; a sub-path left with
// fewer than two points goes when others remain. Stops at a lone sub-path
// that would be left so: the item goes when all its points are selected,
// otherwise the deletion is refused.
Removal RemoveSelectedPoints(Handle path) {
    bool removed = false;
    for (std::int16_t s = 0; s < PathData(path)->subPathCount;) {
        const std::int32_t n = CountDistinctAnchors(path, s);
        std::int32_t selected = 0;
        for (std::int32_t i = 0; i < n; i++) selected += Selected(path, s, i);
        if (selected == 0) {
            s++;
            continue;
        }
        if (selected > n - 2) {
            if (PathData(path)->subPathCount >= 2) {
                PathRemoveSubPath(path, s);
                removed = true;
                continue;
            }
            return selected == n ? Removal::kWholeItem : Removal::kRefused;
        }
        for (std::int32_t i = n - 1; i >= 0; i--)
            if (Selected(path, s, i)) PathRemovePoint(path, s, static_cast<std::int16_t>(i));
        removed = true;
        s++;
    }
    return removed ? Removal::kRemoved : Removal::kNothing;
}

}  // namespace

bool DeleteSelectedPathPoints(ItemRecord* item) {
    if (!item) return false;
    SetCurrentSpreadOrigin();
    if (item->itemFlags & kItemBusy) return DeleteLastDrawnPoint(item);
    std::uint8_t kind = 0;
    const Handle path = GetEditablePath(item, &kind);
    if (path == kNoHandle) return false;
    SetSpreadOrigin(GetItemSpreadIndex(item));
    ShapeRegion oldArea{};
    GetItemUpdateRegion(item, &oldArea);
    SaveItemGeometry(item, true);
    // The geometry snapshot holds the item's own path only: a runaround or
    // clipping path is kept aside to be put back.
    Handle kept = kind == kTrackHitOwnPath ? kNoHandle : path;
    if (kept != kNoHandle && CloneHandleInPlace(&kept) != 0) kept = kNoHandle;
    auto putBack = [&] {
        RestoreItemGeometry();
        if (kept != kNoHandle) PathCopyInto(kept, path);
        InvalidatePathCache(path, -1);
        InvalidateItemCaches(item, 0x81FF);
    };
    auto finish = [&] {
        EndDeletion(nullptr, &oldArea);
        DisposePathAndClear(&kept);
    };
    PlacementCheck check;
    BeginPlacementCheck(item, kPlacementReshape, &check, nullptr);
    InvalidateItem(item, 3, false);
    DrawSelectionMarks(nullptr, 1);

    // Tried first and taken back: the undo state is recorded before the
    // deletion is made for good, and only when it stands.
    const Removal removal = RemoveSelectedPoints(path);
    if (removal != Removal::kNothing) putBack();
    bool refused = removal == Removal::kRefused;
    if (removal == Removal::kRemoved) {
        RemoveSelectedPoints(path);
        InvalidatePathCache(path, -1);
        InvalidateItemCaches(item, 0x81FF);
        refused = (kind == kTrackHitOwnPath && CheckItemPlacement(item, &check, true) != 0) ||
                  (!IsLine(item) && IsPathNearlyEmpty(path));
        putBack();
    }
    EndPlacementCheck(&check);
    if (removal == Removal::kWholeItem) {
        finish();
        DeleteItem(item);
        return true;
    }
    if (refused) {
        sys::MessageBeep(0);
        // A lone sub-path's refusal leaves the item to be redrawn without
        // its marks; a refused placement shows them again.
        if (removal == Removal::kRemoved) DrawSelectionMarks(nullptr, 1);
        finish();
        return true;
    }
    if (removal == Removal::kNothing) DrawSelectionMarks(nullptr, 1);
    if (removal == Removal::kRemoved) {
        ItemChangeSubKind = kItemChangePointDeletion;
        PrepareUndo(kUndoItemChange);
        KeepGeometrySnapshotForUndo(true);
        RemoveSelectedPoints(path);
        InvalidatePathCache(path, -1);
        InvalidateItemCaches(item, 0x81FF);
        const bool clippingOnly = kind == kTrackHitClipping && item->runaroundType != 7;
        if (clippingOnly) {
            const HandleHitRecord hit = PathHit(item, path, kind);
            if (CurrentPort()) DrawPathPointMarks(&hit, false, false);
            UpdateDocumentWindowNow();
        } else {
            if (kind == kTrackHitClipping) DiscardRunaroundPath(item);
            RedrawChangedItem(item, 3, &oldArea, true);
        }
        DrawSelectionMarks(nullptr, 1);
    }
    finish();
    return removal == Removal::kRemoved;
}

void MoveSelectedPathPoints(Fixed dh, Fixed dv) {
    ItemRecord* item = CurrentItem;
    if (!item || !ShapeInMask(item->shape, kOwnPathShapeMask) || item->geometry.path == kNoHandle) return;
    const Handle path = item->geometry.path;
    const bool closed = IsClosed(path);
    for (std::int16_t s = 0; s < PathData(path)->subPathCount; s++) {
        if (!(PathSubPath(path, s)->flags & kSubPathHasFlags)) continue;
        const std::int32_t n = CountDistinctAnchors(path, s);
        for (std::int32_t i = 0; i < n; i++) {
            if (!Selected(path, s, i)) continue;
            const auto k = static_cast<std::int16_t>(i);
            const FixedPoint a = PathGetPoint(path, s, k);
            const FixedPoint b = PathGetControlBefore(path, s, k), c = PathGetControlAfter(path, s, k);
            PathSetPoint(path, s, k, a.v + dv, a.h + dh);
            PathSetControlBefore(path, s, k, b.v + dv, b.h + dh);
            PathSetControlAfter(path, s, k, c.v + dv, c.h + dh);
            const std::uint8_t flags = PathGetPointFlags(path, s, k);
            if ((flags & kStraightSegmentFlag) && (closed || i != n - 1)) {
                const auto next = static_cast<std::int16_t>(k + 1);
                AdjustControlBefore(path, s, k);
                AdjustControlAfter(path, s, k);
                AdjustControlBefore(path, s, next);
                AdjustControlAfter(path, s, next);
            }
            if ((i != 0 || closed) &&
                (PathGetPointFlags(path, s, static_cast<std::int16_t>(k - 1)) & kStraightSegmentFlag)) {
                const auto previous = static_cast<std::int16_t>(k - 1);
                AdjustControlAfter(path, s, previous);
                AdjustControlBefore(path, s, previous);
            }
        }
    }
}

void NudgeSelectedPathPoints(Fixed dh, Fixed dv) {
    ItemRecord* item = CurrentItem;
    if (!item || !ShapeInMask(item->shape, kOwnPathShapeMask) || item->geometry.path == kNoHandle) return;
    ShapeRegion oldArea{};
    GetItemUpdateRegion(item, &oldArea);
    PageLocation page{};
    LocateItemPage(&page, item, true);
    SaveItemGeometry(item, true);

    // Tried first, and taken back whatever the verdict.
    MoveSelectedPathPoints(dh, dv);
    InvalidatePathCache(item->geometry.path, -1);
    InvalidateItemCaches(item, 0x81FF);
    PlacementCheck check;
    BeginPlacementCheck(item, kPlacementMove, &check, nullptr);
    const std::uint16_t result = CheckItemPlacement(item, &check, true);
    MoveSelectedPathPoints(-dh, -dv);
    EndPlacementCheck(&check);
    RestoreItemGeometry();
    if (result != 0) {
        FreeItemGeometrySnapshot();
        sys::MessageBeep(0);
        DisposeShapeRegion(&oldArea);
        return;
    }
    PrepareUndo(kUndoItemChange);
    KeepGeometrySnapshotForUndo(true);
    FreeItemGeometrySnapshot();
    SetCurrentSpreadOrigin();
    DrawSelectionMarks(nullptr, 1);
    InvalidateItem(item, 3, false);
    MoveSelectedPathPoints(dh, dv);
    InvalidatePathCache(item->geometry.path, -1);
    InvalidateItemCaches(item, 0x81FF);
    RedrawChangedItem(item, 3, &oldArea, true);
    DisposeShapeRegion(&oldArea);
    FollowMasterLinkAfterChange(item, page.pageNumber);
    DrawSelectionMarks(nullptr, 1);
}

void InstallPointEditingKeys() {
    GetItemKeyHandlers().deleteSelectedPathPoints = DeleteKey;
    GetItemKeyHandlers().nudgePathPoints = NudgeKey;
}

namespace {

// The item deletion of the document model deletes the points being edited
// through this, and the text tool deselects a box's outline points.
const bool gInstalled = [] {
    ItemDeleteHooks hooks = GetItemDeleteHooks();
    hooks.deleteSelectedPathPoints = DeleteSelectedPathPoints;
    SetItemDeleteHooks(hooks);
    SetTextPathPointHooks({SetAllPathPointsSelected});
    return true;
}();

}  // namespace
