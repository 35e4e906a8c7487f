#include "editing/point_types.h"

#include <algorithm>

#include "colour/blends.h"
#include "editing/item_redraw.h"
#include "editing/path_point_editing.h"
#include "editing/point_editing.h"
#include "editing/text_undo.h"
#include "editing/track_record.h"
#include "geometry/items/fixed_geometry.h"
#include "geometry/paths/path_record.h"
#include "geometry/paths/path_segments.h"
#include "geometry/regions/shape_region.h"
#include "model/document.h"
#include "model/geometry_snapshot.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_operations.h"
#include "model/item_outline.h"
#include "model/item_placement.h"
#include "model/item_rewrap.h"
#include "model/memory_purge.h"
#include "model/path_point_marks.h"
#include "model/spread.h"
#include "model/thin_paths.h"
#include "model/undo_recording.h"
#include "model/view_state.h"
#include "pictures/picture_clip.h"
#include "platform/graphics_port.h"
#include "platform/transform.h"
#include "ui/command_handlers.h"
#include "ui/pending_error.h"

namespace {

constexpr std::uint8_t kMessageOffPasteboard = 38;
constexpr std::uint8_t kMessageOutsideConstrainingBox = 39;
constexpr std::uint16_t kItemDrawingInProgress = 0x0800;

bool IsLine(const ItemRecord* item) { return ShapeInMask(item->shape, kLineShapeMask); }
bool IsClosed(Handle path) { return (PathData(path)->flags & kPathClosed) != 0; }
std::uint8_t Flags(Handle path, std::int16_t s, std::int32_t i) {
    return PathGetPointFlags(path, s, static_cast<std::int16_t>(i));
}
bool Straight(Handle path, std::int16_t s, std::int32_t i) { return Flags(path, s, i) & kStraightSegmentFlag; }
bool Selected(Handle path, std::int16_t s, std::int32_t i) { return Flags(path, s, i) & kSelectedPointFlag; }
FixedPoint Anchor(Handle path, std::int16_t s, std::int32_t i) {
    return PathGetPoint(path, s, static_cast<std::int16_t>(i));
}
FixedPoint Before(Handle path, std::int16_t s, std::int32_t i) {
    return PathGetControlBefore(path, s, static_cast<std::int16_t>(i));
}
FixedPoint After(Handle path, std::int16_t s, std::int32_t i) {
    return PathGetControlAfter(path, s, static_cast<std::int16_t>(i));
}
void SetBefore(Handle path, std::int16_t s, std::int32_t i, FixedPoint p) {
    PathSetControlBefore(path, s, static_cast<std::int16_t>(i), p.v, p.h);
}
void SetAfter(Handle path, std::int16_t s, std::int32_t i, FixedPoint p) {
    PathSetControlAfter(path, s, static_cast<std::int16_t>(i), p.v, p.h);
}
void SetFlag(Handle path, std::int16_t s, std::int32_t i, std::uint8_t value, std::int16_t mode) {
    PathSetPointFlags(path, s, static_cast<std::int16_t>(i), value, mode);
}
Fixed Distance(FixedPoint a, FixedPoint b) { return ComputePointDistance(a, b); }
// a - (a - b) / 2, halved by a shift as the stored paths were made.
FixedPoint Midpoint(FixedPoint a, FixedPoint b) { return {a.v - ((a.v - b.v) >> 1), a.h - ((a.h - b.h) >> 1)}; }
bool Editable(const SubPathRecord* sub) { return IsBezierSubPath(sub) && (sub->flags & kSubPathHasFlags); }

// Handles of a smooth or symmetrical point between curves, or at an end of
// an open sub-path: on one tangent through the anchor.
void PlaceTangentHandles(Handle path, std::int16_t s, std::int32_t i, std::int32_t n, std::int16_t type) {
    const bool closed = IsClosed(path);
    const FixedPoint a = Anchor(path, s, i);
    FixedPoint cin = Before(path, s, i), cout = After(path, s, i);
    Fixed lenIn = Distance(cin, a), lenOut = Distance(cout, a);
    if (!closed && (i == 0 || i == n - 1)) {
        lenIn = lenOut = lenIn / 2 + lenOut / 2;
    } else {
        // A handle that has collapsed onto its anchor gets a third of the way
        // to the neighbouring anchor, so that the point can turn smoothly.
        if (ApproximateDistance(cin.v, cin.h, a.v, a.h, false) < kFixedOne) {
            const FixedPoint b = Anchor(path, s, i - 1);
            lenIn = ApproximateDistance(a.v, a.h, b.v, b.h, true) / 3;
        }
        if (ApproximateDistance(cout.v, cout.h, a.v, a.h, false) < kFixedOne) {
            const FixedPoint b = Anchor(path, s, i + 1);
            lenOut = ApproximateDistance(a.v, a.h, b.v, b.h, true) / 3;
        }
    }
    if (type == kPointTypeSymmetrical) lenIn = lenOut = lenIn / 2 + lenOut / 2;
    FixedPoint dIn, dOut;
    if (lenIn == 0 && lenOut == 0) {
        dIn = dOut = {0x7FFFFFFF, 0x7FFFFFFF};
    } else if (lenIn == 0) {
        dOut = {FixedDivide(a.v - cout.v, lenOut), FixedDivide(a.h - cout.h, lenOut)};
        dIn = {-dOut.v, -dOut.h};
    } else if (lenOut == 0) {
        dIn = {FixedDivide(a.v - cin.v, lenIn), FixedDivide(a.h - cin.h, lenIn)};
        dOut = {-dIn.v, -dIn.h};
    } else {
        dIn = {FixedDivide(a.v - cin.v, lenIn), FixedDivide(a.h - cin.h, lenIn)};
        dOut = {FixedDivide(a.v - cout.v, lenOut), FixedDivide(a.h - cout.h, lenOut)};
    }
    FixedPoint t = {static_cast<Fixed>(static_cast<std::uint32_t>(dIn.v) - static_cast<std::uint32_t>(dOut.v)),
                    static_cast<Fixed>(static_cast<std::uint32_t>(dIn.h) - static_cast<std::uint32_t>(dOut.h))};
    if (t.v == 0 && t.h == 0) t = lenIn > lenOut ? dIn : dOut;
    const Fixed length = ComputeVectorLength(t.h, t.v);
    if (length == 0) return;
    const FixedPoint u = {FixedDivide(t.v, length), FixedDivide(t.h, length)};
    cin = {a.v - FixedMultiply(u.v, lenIn), a.h - FixedMultiply(u.h, lenIn)};
    cout = {a.v + FixedMultiply(u.v, lenOut), a.h + FixedMultiply(u.h, lenOut)};
    SetBefore(path, s, i, cin);
    SetAfter(path, s, i, cout);
}

void Grow(ShortRect* r) {
    const Fixed scale = CurrentDocument ? CurrentDocument->settings.viewScale : kFixedOne;
    const std::int16_t by = static_cast<std::int16_t>(scale > kFixedOne ? FixedRoundToInt(5 * scale) : 5);
    InsetShortRect(r, static_cast<std::int16_t>(-by), static_cast<std::int16_t>(-by));
}

ShortRect ScreenArea(const HandleHitRecord& hit) {
    FixedRect area = kEmptyFixedRect;
    AddSelectedPointsArea(hit, &area, false, true);
    ShortRect screen{0, 0, 0, 0};
    if (area.top > area.bottom || area.left > area.right) return screen;
    MapFixedRectToView(area, screen);
    Grow(&screen);
    return screen;
}

void PointTypeCommand(std::uint16_t command, CommandOutcome*) {
    switch (command) {
        case kCommandCornerPoint: ApplyPointTypeCommand(kPointTypeCorner); break;
        case kCommandSmoothPoint: ApplyPointTypeCommand(kPointTypeSmooth); break;
        case kCommandSymmetricalPoint: ApplyPointTypeCommand(kPointTypeSymmetrical); break;
        case kCommandStraightSegment: ApplyPointTypeCommand(kSegmentTypeStraight); break;
        case kCommandCurvedSegment: ApplyPointTypeCommand(kSegmentTypeCurved); break;
        default: break;
    }
}

}  // namespace

Handle GetEditablePath(ItemRecord* item, std::uint8_t* kind) {
    *kind = kTrackHitNone;
    if (!item || !CurrentDocument) return kNoHandle;
    const std::uint16_t mode = CurrentDocument->settings.editFlags;
    const bool outlined = IsLine(item) || item->kind == kItemPlain || item->kind == kItemTextBox ||
                          item->kind == kItemPictureBox || item->kind == kItemModule;
    if ((mode & kEditModeRunaround) && outlined && item->runaroundType >= 2 &&
        (item->runaroundPath != kNoHandle || item->runaroundReference != 0)) {
        const Handle path = item->runaroundPath != kNoHandle ? item->runaroundPath
                                                             : ReloadItemDataForChange(item, kItemRunaroundPath);
        if (path != kNoHandle) {
            *kind = kTrackHitRunaround;
            return path;
        }
    }
    if (PictureBoxRecord* box = AsPictureBox(item);
        box && (mode & kEditModeClipping) && box->clippingType >= 2 &&
        (box->clippingPath != kNoHandle || box->clippingReference != 0)) {
        if (const Handle path = GetClippingPath(box); path != kNoHandle) {
            *kind = kTrackHitClipping;
            return path;
        }
    }
    if ((mode & kEditModeShape) && ShapeInMask(item->shape, kOwnPathShapeMask) && item->geometry.path != kNoHandle) {
        *kind = kTrackHitOwnPath;
        return item->geometry.path;
    }
    return kNoHandle;
}

void SetSelectedPointType(Handle path, std::int16_t type) {
    if (path == kNoHandle || !PathData(path)) return;
    const bool closed = IsClosed(path);
    for (std::int16_t s = 0; s < PathData(path)->subPathCount; s++) {
        if (!Editable(PathSubPath(path, s))) continue;
        const std::int32_t n = CountDistinctAnchors(path, s);
        if (n == 0) continue;
        if (type == kPointTypeSmooth || type == kPointTypeSymmetrical) {
            // A point that turns smooth at a straight segment first gets its
            // handles at the midpoints of the segments beside it.
            bool state = closed ? Straight(path, s, n - 1) : true;
            for (std::int32_t i = closed ? 0 : 1; i < n; i++) {
                const FixedPoint a = Anchor(path, s, i);
                const bool inStraight = state || Distance(Before(path, s, i), a) < kFixedOne;
                const bool outStraight = Straight(path, s, i) || Distance(After(path, s, i), a) < kFixedOne;
                const bool straightSide = type == kPointTypeSmooth ? inStraight && outStraight : inStraight || outStraight;
                if (Selected(path, s, i) && straightSide) {
                    SetFlag(path, s, i - 1, kStraightSegmentFlag, kPointFlagsClear);
                    SetFlag(path, s, i, kStraightSegmentFlag, kPointFlagsClear);
                    if (closed || i != n - 1) {
                        if (type == kPointTypeSymmetrical) SetFlag(path, s, i + 1, kStraightSegmentFlag, kPointFlagsClear);
                        SetBefore(path, s, i, Midpoint(a, Anchor(path, s, i - 1)));
                        SetAfter(path, s, i, Midpoint(a, Anchor(path, s, i + 1)));
                    }
                }
                state = outStraight;
            }
        }
        for (std::int32_t i = 0; i < n; i++) {
            if (!Selected(path, s, i)) continue;
            const bool inStraight = (closed || i > 0) && Straight(path, s, i - 1);
            const bool outStraight = (closed || i < n - 1) && Straight(path, s, i);
            SetFlag(path, s, i, static_cast<std::uint8_t>(type), kPointFlagsSet);
            if (type == kPointTypeSmooth && (inStraight || outStraight)) {
                if (outStraight) AdjustControlBefore(path, s, static_cast<std::int16_t>(i));
                if (inStraight) AdjustControlAfter(path, s, static_cast<std::int16_t>(i));
                continue;
            }
            if (type == kPointTypeCorner) continue;
            PlaceTangentHandles(path, s, i, n, type);
        }
    }
    UpdatePathBounds(path);
}

void SetSelectedSegmentType(Handle path, std::int16_t type) {
    if (path == kNoHandle || !PathData(path)) return;
    if (type != kSegmentTypeStraight && type != kSegmentTypeCurved) return;
    const bool closed = IsClosed(path);
    for (std::int16_t s = 0; s < PathData(path)->subPathCount; s++) {
        const SubPathRecord* sub = PathSubPath(path, s);
        if (!Editable(sub)) continue;
        const std::int32_t stored = SubPathAnchorCount(sub);
        for (std::int32_t i = 0; i + 1 < stored; i++) {
            const bool straight = Straight(path, s, i);
            if (straight == (type == kSegmentTypeStraight)) continue;
            if (!Selected(path, s, i) || !Selected(path, s, i + 1)) continue;
            const FixedPoint a = Anchor(path, s, i), b = Anchor(path, s, i + 1);
            if (type == kSegmentTypeCurved) {
                SetFlag(path, s, i, kStraightSegmentFlag, kPointFlagsClear);
                const FixedPoint third = {FixedDivide(b.v - a.v, 3 * kFixedOne), FixedDivide(b.h - a.h, 3 * kFixedOne)};
                if (Distance(After(path, s, i), a) < kFixedOne) SetAfter(path, s, i, {a.v + third.v, a.h + third.h});
                if (Distance(Before(path, s, i + 1), b) < kFixedOne) SetBefore(path, s, i + 1, {b.v - third.v, b.h - third.h});
                continue;
            }
            SetFlag(path, s, i, kStraightSegmentFlag, kPointFlagsSet);
            if (Flags(path, s, i) & kSymmetricalPointFlag) SetFlag(path, s, i, 0, kPointFlagsSet);
            if (Flags(path, s, i + 1) & kSymmetricalPointFlag) SetFlag(path, s, i + 1, 0, kPointFlagsSet);
            SetAfter(path, s, i, a);
            SetBefore(path, s, i + 1, b);
            if ((Flags(path, s, i) & kSmoothPointFlag) && (closed || i != 0)) {
                if (Straight(path, s, i - 1)) SetFlag(path, s, i, 0, kPointFlagsSet);
                else AdjustControlBefore(path, s, static_cast<std::int16_t>(i));
            }
            if ((Flags(path, s, i + 1) & kSmoothPointFlag) && (closed || i + 1 != stored - 1)) {
                if (Straight(path, s, i + 1)) SetFlag(path, s, i + 1, 0, kPointFlagsSet);
                else AdjustControlAfter(path, s, static_cast<std::int16_t>(i + 1));
            }
        }
    }
}

void AddSelectedPointsArea(HandleHitRecord hit, FixedRect* rect, bool addHitPoint, bool addSelected) {
    ItemRecord* item = ItemAt(hit.item);
    if (!item || hit.path == kNoHandle || !PathData(hit.path)) return;
    const bool drawing = (item->itemFlags & kItemDrawingInProgress) != 0;
    if (hit.kind == kTrackHitOwnPath && !drawing) {
        if (IsLine(item)) {
            if (TextBoxRecord* box = AsTextBox(item); box && GetStoryLength(box->content) > 0) {
                FixedRect bounds;
                GetItemBounds(item, &bounds, false, 2);
                UnionFixedRects(*rect, bounds, *rect);
            }
        } else {
            const TransformRecord* transform = GetItemTransform(item);
            const bool untransformed = !transform || transform->kind == 0;
            PictureBoxRecord* picture = AsPictureBox(item);
            const bool emptyPictureBox = picture && picture->pictureRecord == kNoHandle && picture->content == kNoHandle;
            TextBoxRecord* box = AsTextBox(item);
            const bool textBoxWithText = box && GetStoryLength(box->content) > 0;
            BlendAttachment blend{};
            const bool blended = GetBlendAttachment(item, &blend);
            if (!(untransformed && !emptyPictureBox && !textBoxWithText && !blended)) {
                FixedRect bounds;
                GetPathBoundsTransformed(&bounds, hit.path, transform);
                UnionFixedRects(*rect, bounds, *rect);
            }
        }
    }
    if (addHitPoint) GetPointEditBounds(&hit, rect);
    if (!addSelected) return;
    const bool thickLine = hit.kind == kTrackHitOwnPath && !drawing && IsLine(item) && item->frameWidth >= kFixedOne;
    for (std::int16_t s = 0; s < PathData(hit.path)->subPathCount; s++) {
        if (!(PathSubPath(hit.path, s)->flags & kSubPathHasFlags)) continue;
        const std::int32_t n = CountDistinctAnchors(hit.path, s);
        for (std::int32_t i = 0; i < n; i++) {
            if (!Selected(hit.path, s, i)) continue;
            HandleHitRecord point = hit;
            point.subPath = s;
            point.pointIndex = static_cast<std::int16_t>(i);
            GetPointEditBounds(&point, rect);
            if (thickLine) {
                const FixedPoint a = Anchor(hit.path, s, i);
                const Fixed half = 4 * item->frameWidth;
                const TransformRecord* transform = GetItemTransform(item);
                const FixedPoint corners[4] = {{a.v - half, a.h - half}, {a.v - half, a.h + half},
                                               {a.v + half, a.h + half}, {a.v + half, a.h - half}};
                for (const FixedPoint& c : corners) {
                    const FixedPoint p = transform && transform->kind != 0 ? TransformPoint(c.v, c.h, transform) : c;
                    UnionFixedRects(*rect, {p.v, p.h, p.v, p.h}, *rect);
                }
            }
        }
    }
}

void ApplyPointTypeCommand(std::int16_t command) {
    ItemRecord* item = CurrentItem;
    std::uint8_t kind = 0;
    const Handle path = GetEditablePath(item, &kind);
    if (path == kNoHandle) return;
    SetSpreadOrigin(GetItemSpreadIndex(item));
    SaveItemGeometry(item, true);
    PlacementCheck check;
    BeginPlacementCheck(item, kPlacementResize, &check, nullptr);

    HandleHitRecord hit = PathHit(item, path, kind);
    FixedRect shapeRect = kEmptyFixedRect;
    if (command != kPointTypeCorner && command != kSegmentTypeCurved) GetItemShapeRect(item, &shapeRect, false);

    const ShortRect before = ScreenArea(hit);
    ShapeRegion oldArea{};
    GetItemUpdateRegion(item, &oldArea);
    // Tried first and taken back, so that a refusal changes nothing and the
    // undo state, recorded before the change is made for good, only follows
    // an accepted one.
    Handle kept = kind == kTrackHitOwnPath ? kNoHandle : path;
    if (kept != kNoHandle && CloneHandleInPlace(&kept) != 0) kept = kNoHandle;
    auto change = [&] {
        if (command == kPointTypeCorner || command == kPointTypeSmooth || command == kPointTypeSymmetrical)
            SetSelectedPointType(path, command);
        else if (command == kSegmentTypeStraight || command == kSegmentTypeCurved)
            SetSelectedSegmentType(path, command);
        InvalidatePathCache(path, -1);
        InvalidateItemCaches(item, 0x81FF);
    };
    change();
    const std::uint8_t message = PlacementMessage(CheckItemPlacement(item, &check, true));
    RestoreItemGeometry();
    if (kept != kNoHandle) PathCopyInto(kept, path);
    InvalidatePathCache(path, -1);
    InvalidateItemCaches(item, 0x81FF);
    if (message == kMessageOffPasteboard || message == kMessageOutsideConstrainingBox) {
        DisposeShapeRegion(&oldArea);
        AlertErrorCode(message);
    } else {
        PrepareUndo(kUndoItemChange);
        KeepGeometrySnapshotForUndo(true);
        change();
        FinishPathEdit(&hit, &oldArea, shapeRect, false, true, 0);
        const ShortRect after = ScreenArea(hit);
        ShortRect both = before;
        if (after.right > after.left && after.bottom > after.top) {
            if (both.right > both.left && both.bottom > both.top) UnionShortRects(before, after, &both);
            else both = after;
        }
        if (both.right > both.left && both.bottom > both.top && CurrentPort()) InvalidatePortRect(both);
    }
    DisposePathAndClear(&kept);
    EndPlacementCheck(&check);
    FreeItemGeometrySnapshot();
}

void RegisterPointTypeCommands() {
    RegisterCommandHandler(kCommandCornerPoint, kCommandCurvedSegment, PointTypeCommand, false, true);
}
