#include "editing/path_point_editing.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "callbacks/callback_registry.h"
#include "editing/track_record.h"
#include "geometry/items/fixed_geometry.h"
#include "geometry/paths/path_record.h"
#include "geometry/paths/path_segments.h"
#include "geometry/paths/path_services.h"
#include "geometry/regions/shape_region.h"
#include "model/document.h"
#include "model/geometry_snapshot.h"
#include "model/item_caches.h"
#include "model/item_invalidation.h"
#include "model/item_operations.h"
#include "model/item_outline.h"
#include "model/item_regions.h"
#include "model/item_rewrap.h"
#include "model/item_services.h"
#include "model/memory_purge.h"
#include "model/path_point_marks.h"
#include "pictures/picture_clip.h"
#include "platform/transform.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "text/reflow.h"
#include "ui/busy_cursor.h"
#include "ui/current_event.h"
#include "ui/event_polling.h"
#include "ui/pending_error.h"

namespace {

QueueEventRecord gPreviousPress{};
// Its time on the clock that does not wrap: the record's 32-bit time jumps
// back at the millisecond count's wrap.
std::uint64_t gPreviousPressTicks = 0;
Handle gPathBackup = kNoHandle;  // the record's path for runaround and clipping edits

constexpr std::uint16_t kModifierKeys = kModifierShift | kModifierControl | kModifierAlt;

std::uint16_t Modifiers() { return EventModifiers & kModifierKeys; }
bool Held(std::uint16_t keys) { return (Modifiers() & keys) == keys; }
bool HeldAlone(std::uint16_t keys) { return Modifiers() == keys; }

ItemRecord* ItemOf(const HandleHitRecord* record) { return record ? ItemAt(record->item) : nullptr; }
bool IsDrawn(const ItemRecord* item) { return item && (item->itemFlags & kItemAsDrawn); }
bool IsBox(const ItemRecord* item) { return item && !ShapeInMask(item->shape, kLineShapeMask); }
bool IsClosed(Handle path) { return PathData(path) && (PathData(path)->flags & kPathClosed); }

HandleHitRecord AtAnchor(const HandleHitRecord* record, std::int16_t subPath, std::int32_t anchor) {
    HandleHitRecord at = *record;
    at.subPath = subPath;
    at.pointIndex = static_cast<std::int16_t>(anchor);
    at.part = 2;
    at.parameter = kNoHitParameter;
    return at;
}

// The marks' transform: the picture's for the runaround and clipping paths
// of picture boxes, else the item's.
const TransformRecord* PathTransform(const HandleHitRecord* record) {
    ItemRecord* item = ItemOf(record);
    if ((record->kind == kTrackHitRunaround || record->kind == kTrackHitClipping) && AsPictureBox(item))
        return GetPictureTransform(item);
    return GetItemTransform(item);
}

FixedPoint PagePosition(const HandleHitRecord* record, std::int16_t anchor) {
    const FixedPoint p = PathGetPoint(record->path, record->subPath, anchor);
    return TransformPoint(p.v, p.h, PathTransform(record));
}

bool IsSelected(Handle path, std::int16_t subPath, std::int32_t anchor) {
    return PathGetPointFlags(path, subPath, static_cast<std::int16_t>(anchor)) & kSelectedPointFlag;
}

// Selects or deselects one anchor, gathering its area for the redraw.
void SelectAnchor(const HandleHitRecord* record, std::int16_t subPath, std::int32_t anchor, bool on) {
    PathSetPointFlags(record->path, subPath, static_cast<std::int16_t>(anchor), kSelectedPointFlag,
                      on ? kPointFlagsSet : kPointFlagsClear);
    const HandleHitRecord at = AtAnchor(record, subPath, anchor);
    GetPointEditBounds(&at, &PathEditBounds());
}

// Selects every distinct anchor of the sub-path that is not yet selected;
// true when one changed.
bool SelectSubPath(const HandleHitRecord* record, std::int16_t subPath) {
    bool changed = false;
    const std::int32_t anchors = CountDistinctAnchors(record->path, subPath);
    for (std::int32_t k = 0; k < anchors; ++k) {
        if (IsSelected(record->path, subPath, k)) continue;
        SelectAnchor(record, subPath, k, true);
        changed = true;
    }
    return changed;
}

// A point between a and b at t.
FixedPoint Between(FixedPoint a, FixedPoint b, Fixed t) {
    return {FixedMultiply(b.v, t) + FixedMultiply(a.v, kFixedOne - t), FixedMultiply(b.h, t) + FixedMultiply(a.h, kFixedOne - t)};
}

// The segment leaving the record's anchor is cut at the record's parameter:
// a curve into two curves meeting at a smooth anchor on it, a straight
// segment at a corner that keeps both halves straight.
bool SplitSegment(HandleHitRecord* record) {
    const Handle path = record->path;
    const std::int16_t s = record->subPath, k = record->pointIndex;
    const FixedPoint* segment = PathGetSegment(path, s, k);
    if (!segment) return false;
    const FixedPoint p0 = segment[0], p1 = segment[1], p2 = segment[2], p3 = segment[3];
    const Fixed t = record->parameter;
    const FixedPoint p01 = Between(p0, p1, t), p12 = Between(p1, p2, t), p23 = Between(p2, p3, t);
    const FixedPoint p012 = Between(p01, p12, t), p123 = Between(p12, p23, t);
    const FixedPoint p = Between(p012, p123, t);
    const std::int16_t at = static_cast<std::int16_t>(k + 1);
    if (!(PathGetPointFlags(path, s, k) & kStraightSegmentFlag)) {
        PathSetControlAfter(path, s, k, p01.v, p01.h);
        PathSetControlBefore(path, s, at, p23.v, p23.h);
        if (PathInsertPoint(path, s, at, kSmoothPointFlag, p012.v, p012.h, p.v, p.h, p123.v, p123.h) < 0) return false;
    } else {
        if (PathInsertPoint(path, s, at, 0, p.v, p.h, p.v, p.h, p.v, p.h) < 0) return false;
        PathSetPointFlags(path, s, at, kStraightSegmentFlag, kPointFlagsSet);
    }
    record->pointIndex = at;
    record->parameter = kNoHitParameter;
    record->part = 2;
    return true;
}

// Removes the record's anchor, or its whole sub-path when fewer than three
// distinct anchors would be left of it. A transformed item keeps the anchor
// opposite the removed one where it stood on the page.
void RemoveAnchor(HandleHitRecord* record) {
    const Handle path = record->path;
    const std::int16_t s = record->subPath, k = record->pointIndex;
    const std::int32_t n = CountDistinctAnchors(path, s);
    if (n < 3) {
        PathRemoveSubPath(path, s);
        if (record->subPath >= PathData(path)->subPathCount && record->subPath > 0) record->subPath--;
        record->pointIndex = 0;
        return;
    }
    ItemRecord* item = ItemOf(record);
    const bool keepOpposite = record->kind == kTrackHitOwnPath && IsItemTransformed(item);
    std::int16_t opposite = static_cast<std::int16_t>((n / 2 + k) % n);
    const FixedPoint before = keepOpposite ? PagePosition(record, opposite) : FixedPoint{0, 0};
    PathRemovePoint(path, s, k);
    if (record->pointIndex >= n - 1) record->pointIndex--;
    if (opposite > k) opposite--;
    if (keepOpposite) {
        InvalidateItemCaches(item, kChangeReachMembers | kChangePoints);
        const FixedPoint after = PagePosition(record, opposite);
        MoveItemGeometry(item, before.h - after.h, before.v - after.v, false);
    }
}

// Ctrl+Shift on a control point: away from its anchor a corner becomes
// symmetrical and a smooth or symmetrical point a corner; on the anchor
// both control points are put on it and the point becomes symmetrical, so
// that the drag pulls them out.
void ChangePointType(HandleHitRecord* record, FixedPoint point) {
    const Handle path = record->path;
    const std::int16_t s = record->subPath, k = record->pointIndex;
    DeselectAllPathPoints(path);
    PathSetPointFlags(path, s, k, kSelectedPointFlag, kPointFlagsSet);
    const FixedPoint anchor = PathGetPoint(path, s, k);
    const Fixed scale = ItemViewScale() > 0 ? ItemViewScale() : kFixedOne;
    const std::int16_t handle = CurrentDocument ? CurrentDocument->settings.hitBytes[0] : 0;
    const Fixed reach = FixedDivide(IntToFixed(handle), scale);
    const bool touchPrevious = k != 0 || IsClosed(path);
    auto makeSymmetrical = [&] {
        PathSetPointFlags(path, s, k, kSymmetricalPointFlag, kPointFlagsSet);
        PathSetPointFlags(path, s, k, kStraightSegmentFlag, kPointFlagsClear);
        if (touchPrevious) PathSetPointFlags(path, s, static_cast<std::int16_t>(k - 1 < 0 ? CountDistinctAnchors(path, s) - 1 : k - 1),
                                             kStraightSegmentFlag, kPointFlagsClear);
    };
    if (ComputePointDistance(point, anchor) > reach) {
        const std::uint8_t flags = PathGetPointFlags(path, s, k);
        if (flags & (kSmoothPointFlag | kSymmetricalPointFlag)) PathSetPointFlags(path, s, k, 0, kPointFlagsSet);
        else makeSymmetrical();
    } else {
        PathSetControlBefore(path, s, k, anchor.v, anchor.h);
        PathSetControlAfter(path, s, k, anchor.v, anchor.h);
        makeSymmetrical();
    }
}

// The record's path of the scratch item checked after a change: a refused
// placement or a box left without area beeps and goes back to the snapshot.
bool KeepEditIfPlaceable(HandleHitRecord* record, const HandleHitRecord& before, PlacementCheck* placement,
                         std::int16_t* action) {
    ItemRecord* scratch = ItemOf(record);
    const bool refused = record->kind == kTrackHitOwnPath && CheckItemPlacement(scratch, placement, true) != 0;
    const bool negligible = !refused && IsBox(scratch) && !IsDrawn(scratch) && IsPathAreaNegligible(record->path);
    if (refused || negligible) {
        SystemBeep();
        if (refused) *action = kPathActionNone;
        if (negligible) InvalidatePathEditMarks(record);
        RestorePathEditSnapshot(record);
        *record = before;
        InvalidateItemCaches(scratch, kChangeReachMembers | kChangeAll);
        return false;
    }
    InvalidatePathCache(record->path, -1);
    InvalidateItemCaches(scratch, kChangeReachMembers | kChangeAll);
    RenewPathEditSnapshot(record);
    if (ShapeInMask(scratch->shape, kLineShapeMask) && record->kind == kTrackHitOwnPath) InvalidateItem(CurrentItem, 0, false);
    else InvalidatePathEditMarks(record);
    return true;
}

// A module's own item hears that its path was edited: a 24-byte record,
// zero but for the item at byte 8.
constexpr std::int32_t kCallbackModuleItemReshaped = 152;
void NotifyModuleOfPathEdit(ItemRecord* item) {
    struct {
        std::uint32_t words[2];
        ItemRecord* item;
        std::uint32_t rest[2];
    } notice{};
    static_assert(sizeof(notice) == 24 && offsetof(decltype(notice), item) == 8);
    notice.item = item;
    DispatchModuleCallback(kTargetEveryone, kCallbackModuleItemReshaped, &notice);
}

// After an edit that changed the item: its text is composed again (a text
// box's or a text path's own, and the text that wraps round it), a picture
// stays where it stood on the page, and the caches of the old shape go.
void UpdateAfterPathEdit(ItemRecord* item, const HandleHitRecord* record, const ShapeRegion* wrapArea,
                         const FixedRect& shapeRect, bool livePicture) {
    TextBoxRecord* text = AsTextBox(item);
    const bool holdsText = text && GetStoryLength(text->content) > 0;
    InvalidateItem(item, 3, holdsText);
    // An empty box still gets its (empty) line table for the new shape.
    if (text && !holdsText) MarkBoxForReflow(text);
    if (livePicture) InvalidateItemAndWrap(item, nullptr, false);
    PictureBoxRecord* picture = AsPictureBox(item);
    if (picture && (picture->pictureRecord || picture->content) && record && record->kind == kTrackHitOwnPath &&
        shapeRect.right > shapeRect.left && shapeRect.bottom > shapeRect.top) {
        // The picture stays where it stood on the page while the box's shape
        // rectangle moves.
        FixedRect now;
        GetItemShapeRect(item, &now, false);
        OffsetPictureInBox(picture, shapeRect.left - now.left, shapeRect.top - now.top);
        InvalidateItemCaches(item, kChangeContent);
    }
    // A picture box's runaround, taken from its picture and paths, is made
    // again for the new shape.
    InvalidatePictureRunarounds(item);
    // Back to the plain cursor (a negative id here would ask for the busy one).
    SetCursorById(kCursorIdArrow);
    FreeRunaroundCache(item);
    if (picture) FreePictureRenderCache(item);
    if (item->kind == kItemModule) NotifyModuleOfPathEdit(item);
    const bool clippingOnly = record && record->kind == kTrackHitClipping && item->runaroundType != 7;
    if (AffectsTextWrap(item) && !IsDrawn(item) && !clippingOnly) InvalidateItemAndWrap(item, wrapArea, true);
    else if (text) ReflowChangedText(0);
}

}  // namespace

void RememberPathPress() {
    gPreviousPress = GetCurrentEvent();
    gPreviousPressTicks = GetCurrentEventTicks64();
}

bool IsDoubleClickOfPreviousPress(bool atMost) {
    const QueueEventRecord& press = GetCurrentEvent();
    if (gPreviousPress.message == 0) return false;
    const std::uint64_t limit = MillisecondsToTicks(sys::GetDoubleClickTime());
    const std::uint64_t since = GetCurrentEventTicks64() - gPreviousPressTicks;
    if (atMost ? since > limit : since >= limit) return false;
    return std::abs(press.h - gPreviousPress.h) < sys::GetSystemMetric(sys::kMetricDoubleClickWidth) &&
           std::abs(press.v - gPreviousPress.v) < sys::GetSystemMetric(sys::kMetricDoubleClickHeight);
}

void AddPointWhileDrawing(FixedPoint point, HandleHitRecord* record, PlacementCheck* placement, bool* drag,
                          bool* finished) {
    *drag = false;
    *finished = false;
    ItemRecord* scratch = ItemOf(record);
    const Handle path = record->path;
    if (!scratch || !PathData(path) || PathData(path)->subPathCount < 1) return;
    const std::int16_t s = record->subPath;
    const std::int32_t anchors = SubPathAnchorCount(PathSubPath(path, s));
    const bool namesAnchor = record->distance != kNewPointDistance;
    const bool constrained = Held(kModifierShift) && record->pointIndex >= 1;
    const bool doubleClick = namesAnchor && record->pointIndex >= 1 && record->pointIndex == anchors - 1 &&
                             IsDoubleClickOfPreviousPress();
    // A third click does not make a second double click.
    if (doubleClick) gPreviousPress.time = 0, gPreviousPress.message = 0;
    const bool closesBox = IsBox(scratch) && namesAnchor && record->pointIndex == 0 && record->parameter <= 0 &&
                           anchors >= 2;
    if (doubleClick || closesBox) {
        *finished = true;
        if (IsBox(scratch)) {
            const FixedPoint before = PathGetControlBefore(path, s, 0), a = PathGetPoint(path, s, 0),
                             after = PathGetControlAfter(path, s, 0);
            if (doubleClick && anchors >= 2 &&
                (PathGetPointFlags(path, s, static_cast<std::int16_t>(anchors - 2)) & kStraightSegmentFlag))
                PathSetPointFlags(path, s, static_cast<std::int16_t>(anchors - 1), kStraightSegmentFlag, kPointFlagsSet);
            if (PathInsertPoint(path, s, -1, kSmoothPointFlag, before.v, before.h, a.v, a.h, after.v, after.h) < 0) {
                SystemBeep();
                *finished = false;
                return;
            }
            PathData(path)->flags |= kPathClosed;
            record->pointIndex = 0;
        }
        record->parameter = kNoHitParameter;
        record->part = 1;
        record->distance = kNewPointDistance;
        *drag = true;
        InvalidatePathCache(path, -1);
        InvalidateItemCaches(scratch, kChangeReachMembers | kChangeAll);
        return;
    }
    if (namesAnchor) {
        record->parameter = kNoHitParameter;
        record->part = 1;
        record->distance = kNewPointDistance;
        record->pointIndex = static_cast<std::int16_t>(anchors);
    }
    if (constrained) ConstrainToAngle(record, &point, point);
    RenewPathEditSnapshot(record);
    if (PathInsertPoint(path, s, record->pointIndex, kSymmetricalPointFlag, point.v, point.h, point.v, point.h, point.v,
                        point.h) < 0) {
        SystemBeep();
        return;
    }
    InvalidatePathCache(path, -1);
    InvalidateItemCaches(scratch, kChangeReachMembers | kChangeAll);
    if (CheckItemPlacement(scratch, placement, true) != 0) {
        SystemBeep();
        RestorePathEditSnapshot(record);
        return;
    }
    *drag = true;
}

void DeselectAllPathPoints(Handle path) {
    if (!PathData(path)) return;
    for (std::int16_t s = 0; s < PathData(path)->subPathCount; ++s) {
        const std::int32_t anchors = CountDistinctAnchors(path, s);
        for (std::int32_t k = 0; k < anchors; ++k)
            PathSetPointFlags(path, s, static_cast<std::int16_t>(k), kSelectedPointFlag, kPointFlagsClear);
    }
}

void AddPathEditArea(const HandleHitRecord* record, FixedRect* area, bool withPoint, bool withSelected) {
    if (!record || !PathData(record->path)) return;
    if (withPoint) {
        const HandleHitRecord at = AtAnchor(record, record->subPath, record->pointIndex);
        GetPointEditBounds(&at, area);
    }
    if (!withSelected) return;
    for (std::int16_t s = 0; s < PathData(record->path)->subPathCount; ++s) {
        const std::int32_t anchors = CountDistinctAnchors(record->path, s);
        for (std::int32_t k = 0; k < anchors; ++k) {
            if (!IsSelected(record->path, s, k)) continue;
            const HandleHitRecord at = AtAnchor(record, s, k);
            GetPointEditBounds(&at, area);
        }
    }
}

void RenewPathEditSnapshot(const HandleHitRecord* record) {
    FreeItemGeometrySnapshot();
    SaveItemGeometry(ItemOf(record), true);
    if (record->kind == kTrackHitOwnPath) return;
    // The geometry snapshot keeps an item's own path only.
    if (gPathBackup == kNoHandle) gPathBackup = NewEmptyPath();
    if (gPathBackup != kNoHandle && record->path != kNoHandle) PathCopyInto(record->path, gPathBackup);
}

void RestorePathEditSnapshot(const HandleHitRecord* record) {
    RestoreItemGeometry();
    if (record->kind != kTrackHitOwnPath && gPathBackup != kNoHandle && record->path != kNoHandle)
        PathCopyInto(gPathBackup, record->path);
}

void FreePathEditSnapshot() {
    FreeItemGeometrySnapshot();
    DisposeHandleAndClear(&gPathBackup);
}

void PressOnPathPart(FixedPoint point, HandleHitRecord* record, PlacementCheck* placement, bool* drag,
                     std::int16_t* action, bool* finished, FixedRect* area) {
    *drag = false;
    *action = kPathActionNone;
    *finished = false;
    ItemRecord* scratch = ItemOf(record);
    if (!scratch || !PathData(record->path)) return;
    const bool drawn = IsDrawn(CurrentItem);
    if (IsDrawn(scratch) && (!drawn || !Held(kModifierControl))) {
        AddPointWhileDrawing(point, record, placement, drag, finished);
        return;
    }
    const bool pointHit = record->parameter < 0;
    const bool controlShift = !drawn && Held(kModifierControl | kModifierShift) && pointHit;
    const bool edits = (HeldAlone(kModifierAlt) && !drawn) || (drawn && Held(kModifierControl | kModifierAlt)) || controlShift;
    if (!edits) {
        *drag = true;
        return;
    }
    const HandleHitRecord before = *record;
    const bool moveBack = controlShift && IsItemTransformed(scratch);
    const FixedPoint noted = moveBack ? PagePosition(record, record->pointIndex) : FixedPoint{0, 0};
    if (!pointHit) {
        if (!SplitSegment(record)) return;
        *action = kPathActionSplit;
        *drag = true;
    } else {
        if (record->part == 2 && CountDistinctAnchors(record->path, record->subPath) < 3 &&
            PathData(record->path)->subPathCount < 2) {
            SystemBeep();
            return;
        }
        *action = kPathActionPointChanged;
        PathSetPointFlags(record->path, record->subPath, record->pointIndex, kSelectedPointFlag, kPointFlagsSet);
        InvalidatePathEditMarks(record);
        AddPathEditArea(record, area, true, false);
        RenewPathEditSnapshot(record);
        const std::int16_t s = record->subPath, k = record->pointIndex;
        const FixedPoint anchor = PathGetPoint(record->path, s, k);
        if (record->part != 2 && !controlShift) {
            // The anchor becomes a corner and the pressed control point goes onto it.
            PathSetPointFlags(record->path, s, k, 0, kPointFlagsSet);
            if (record->part == 0) SetControlBeforeSmooth(record->path, s, k, anchor.v, anchor.h);
            else SetControlAfterSmooth(record->path, s, k, anchor.v, anchor.h);
        } else if (record->part != 2) {
            ChangePointType(record, point);
            *drag = true;
        } else {
            RemoveAnchor(record);
        }
    }
    if (!KeepEditIfPlaceable(record, before, placement, action)) *drag = false;
    if (moveBack) {
        InvalidateItemCaches(scratch, kChangeReachMembers | kChangePoints);
        const FixedPoint now = PagePosition(record, record->pointIndex);
        MoveItemGeometry(scratch, noted.h - now.h, noted.v - now.v, false);
    }
}

void UpdatePointSelectionOnPress(HandleHitRecord* record, bool* drag) {
    ItemRecord* scratch = ItemOf(record);
    const Handle path = record->path;
    if (!scratch || !PathData(path)) return;
    const std::int16_t s = record->subPath, k = record->pointIndex;
    if (!IsDrawn(scratch) && IsDoubleClickOfPreviousPress(true)) {
        // Each double click takes in more: the sub-path, then every
        // sub-path, then lets the sub-path go.
        if (SelectSubPath(record, s)) return;
        bool changed = false;
        for (std::int16_t other = 0; other < PathData(path)->subPathCount; ++other) {
            if (other != s && SelectSubPath(record, other)) changed = true;
        }
        if (changed) {
            InvalidatePathEditMarks(record);
            return;
        }
        const std::int32_t anchors = CountDistinctAnchors(path, s);
        for (std::int32_t a = 0; a < anchors; ++a) SelectAnchor(record, s, a, false);
        return;
    }
    if (record->parameter < 0) {
        if (record->part != 2 && record->distance != kNewPointDistance) return;  // a control point
        const bool selected = IsSelected(path, s, k);
        if (HeldAlone(kModifierShift) && !IsDrawn(scratch)) {
            SelectAnchor(record, s, k, !selected);
            if (selected && drag) *drag = false;
            return;
        }
        if (selected) return;  // all selected anchors move together
        for (std::int16_t sub = 0; sub < PathData(path)->subPathCount; ++sub) {
            const std::int32_t anchors = CountDistinctAnchors(path, sub);
            for (std::int32_t a = 0; a < anchors; ++a) {
                if (IsSelected(path, sub, a)) SelectAnchor(record, sub, a, false);
            }
        }
        SelectAnchor(record, s, k, true);
        return;
    }
    // A segment: its two anchors.
    for (std::int16_t sub = 0; sub < PathData(path)->subPathCount; ++sub) {
        const std::int32_t anchors = CountDistinctAnchors(path, sub);
        for (std::int32_t a = 0; a < anchors; ++a) {
            if (IsSelected(path, sub, a)) SelectAnchor(record, sub, a, false);
        }
    }
    const std::int32_t anchors = CountDistinctAnchors(path, s);
    SelectAnchor(record, s, k, true);
    if (anchors > 0) SelectAnchor(record, s, IsClosed(path) ? (k + 1) % anchors : k + 1, true);
}

namespace {

struct PathEditPlacement {
    bool set = false;
    TransformRecord forward{}, inverse{};
};

PathEditPlacement& EditPlacement() {
    static PathEditPlacement placement;
    return placement;
}

}  // namespace

void SetPathEditPlacement(const TransformRecord* forward, const TransformRecord* inverse) {
    PathEditPlacement& p = EditPlacement();
    p.set = forward && inverse;
    if (p.set) {
        p.forward = *forward;
        p.inverse = *inverse;
    }
}

void ConstrainToAngle(const HandleHitRecord* record, FixedPoint* point, FixedPoint reference) {
    ItemRecord* scratch = ItemOf(record);
    if (!scratch || !Held(kModifierShift)) return;
    const bool drawn = IsDrawn(scratch);
    const bool controlShift = Held(kModifierControl | kModifierShift);
    if (controlShift && !drawn) return;
    if (drawn && record->pointIndex == 0 && record->part == 2) return;
    FixedPoint r = reference;
    if (!((!drawn || controlShift) && record->part == 2)) {
        // Against the record's anchor; a new point against the last one.
        std::int16_t anchor = record->pointIndex;
        if (anchor >= CountDistinctAnchors(record->path, record->subPath)) anchor--;
        r = PathGetPoint(record->path, record->subPath, anchor);
    }
    // The points are in the path's own coordinates, but Shift keeps the
    // point horizontal, vertical or diagonal on the page, as the user sees
    // it: a turned item's own axes are not the page's.
    TransformRecord ahead{}, back{};
    bool turned = false;
    if (EditPlacement().set) {
        ahead = EditPlacement().forward;
        back = EditPlacement().inverse;
        turned = ahead.kind != kTransformIdentity;
    } else {
        const bool ownPath = record->kind == kTrackHitOwnPath || !AsPictureBox(scratch);
        turned = ownPath ? IsItemTransformed(scratch) : true;
        if (turned) {
            ahead = *(ownPath ? GetItemTransform(scratch) : GetPictureTransform(scratch));
            back = *(ownPath ? GetItemInverseTransform(scratch) : GetPictureInverseTransform(scratch));
        }
    }
    const TransformRecord* forward = &ahead;
    if (turned) r = TransformPoint(r.v, r.h, forward);
    const FixedPoint p = turned ? TransformPoint(point->v, point->h, forward) : *point;
    const Fixed d = ComputePointDistance(r, p);
    const Fixed e = FixedMultiply(d, 0xB505);
    const FixedPoint horizontal = {r.v, p.h};
    const FixedPoint vertical = {p.v, r.h};
    const FixedPoint diagonal = {p.v <= r.v ? r.v - e : r.v + e, p.h <= r.h ? r.h - e : r.h + e};
    const Fixed dh = ComputePointDistance(horizontal, p), dv = ComputePointDistance(vertical, p),
                dd = ComputePointDistance(diagonal, p);
    FixedPoint chosen = diagonal;
    if (dh < dv && dh < dd) chosen = horizontal;
    else if (dv < dh && dv < dd) chosen = vertical;
    *point = turned ? TransformPoint(chosen.v, chosen.h, &back) : chosen;
}

void CommitEditedPath(bool copyOnly) {
    ItemRecord* scratch = ToolScratchItem;
    ItemRecord* item = CurrentItem;
    const HandleHitRecord& record = CurrentTrackRecord();
    if (!scratch || !item) return;
    auto hand = [&](Handle* from, Handle* to) {
        if (*from == kNoHandle) return;
        if (copyOnly) {
            if (*to == kNoHandle) *to = NewEmptyPath();
            if (*to != kNoHandle) PathCopyInto(*from, *to);
            return;
        }
        DisposeHandleAndClear(to);
        *to = *from;
        *from = kNoHandle;
    };
    switch (record.kind) {
        case kTrackHitOwnPath:
            if (ShapeInMask(item->shape, kOwnPathShapeMask)) hand(&scratch->geometry.path, &item->geometry.path);
            break;
        case kTrackHitRunaround:
            // The copy on disk is the path as it was: it ends (a purged path
            // is read back first), so that a purge writes the edited path.
            if (scratch->runaroundPath != kNoHandle) ReloadItemDataForChange(item, kItemRunaroundPath);
            hand(&scratch->runaroundPath, &item->runaroundPath);
            break;
        case kTrackHitClipping:
            if (PictureBoxRecord* box = AsPictureBox(item)) {
                // A runaround that follows the clipping path is made again
                // from the edited one.
                if (item->runaroundType == 7) {
                    DiscardRunaroundPath(item);
                    FreeItemDiskCopy(item, kItemRunaroundPath);
                }
                if (AsPictureBox(scratch)->clippingPath != kNoHandle) ReloadItemDataForChange(item, kItemClippingPath);
                hand(&AsPictureBox(scratch)->clippingPath, &box->clippingPath);
            }
            break;
        default: break;
    }
    if (!copyOnly) CurrentTrackRecord().path = kNoHandle;
}

void FinishPathEdit(const HandleHitRecord* record, ShapeRegion* wrapArea, const FixedRect& shapeRect, bool livePicture,
                    bool drag, std::int16_t action) {
    ItemRecord* item = CurrentItem;
    if (!item) {
        if (wrapArea) DisposeShapeRegion(wrapArea);
        return;
    }
    if (record && record->path != kNoHandle) InvalidatePathCache(record->path, -1);
    if (record && record->kind == kTrackHitOwnPath && ShapeInMask(item->shape, kOwnPathShapeMask))
        InvalidatePathCache(item->geometry.path, -1);
    InvalidateItemCaches(item, kChangeReachMembers | kChangeAll);
    const bool drawn = IsDrawn(item);
    const bool unchanged = (!drag && action != kPathActionPointChanged) || drawn;
    if (!unchanged || livePicture) UpdateAfterPathEdit(item, record, wrapArea, shapeRect, livePicture);
    if (wrapArea) DisposeShapeRegion(wrapArea);
    // While an item is drawn the copy of the view serves the next press: it
    // takes the segment just finished, so that the next drag, composed over
    // the copy, shows the part already drawn.
    if (drawn && record && record->pointIndex > 0 && record->kind == kTrackHitOwnPath && GetEditOffscreen()) {
        HandleHitRecord onItem = *record;
        onItem.item = RefOf(item);
        onItem.path = item->geometry.path;
        DrawSegmentIntoEditOffscreen(&onItem);
    }
    MarkDocumentModified();
}
