#include "shell/item_shape.h"
#include "shell/new_items.h"

#include <cstring>

#include "editing/chain_link_arrows.h"
#include "editing/item_redraw.h"
#include "editing/selection_marks.h"
#include "editing/track_record.h"
#include "editing/undo_state.h"
#include "geometry/items/fixed_geometry.h"
#include "geometry/paths/path_conversions.h"
#include "geometry/paths/path_record.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/item_caches.h"
#include "model/item_delete.h"
#include "model/item_invalidation.h"
#include "model/item_operations.h"
#include "model/item_outline.h"
#include "model/item_placement.h"
#include "model/item_regions.h"
#include "model/preference_records.h"
#include "model/runaround.h"
#include "model/undo_recording.h"
#include "model/view_state.h"
#include "shell/item_menu_mask.h"
#include "shell/item_merge.h"
#include "shell/spread_painting.h"
#include "text/reflow.h"
#include "typography/warning_dialog.h"
#include "ui/palette.h"
#include "ui/pending_error.h"

namespace {

constexpr std::int16_t kQuestionContentLost = 8;

// The caution question before a picture's content goes; true for OK.
bool AskWhetherContentMayGo() {
    SetAlertTextsFromList(0, kQuestionContentLost, 0, 0);
    return AlertWithWarningIcon(kAlertCaution, nullptr) == kAlertButtonOk;
}

constexpr std::int16_t kWarningHollowBox = 72;
constexpr std::uint8_t kPlacementTrial = 3;
constexpr std::uint8_t kMessageFrameTooLarge = 28;
constexpr std::uint8_t kMessageFrameOrBoxSize = 65;
constexpr std::uint8_t kRoundedBoxTool = 39;
// Ends nearer than this are joined where they meet instead of by a segment.
constexpr Fixed kCloseDistance = 0x50000;
constexpr std::uint16_t kCurveSubPathFlags = kSubPathBoundsValid;

constexpr std::uint8_t kShapeOfCommand[9] = {kShapeRectangle,  kShapeRoundedRect, kShapeBevelledRect,
                                             kShapeConcaveRect, kShapeOval,        kShapePathBox,
                                             kShapeLine,        kShapeOrthogonalLine, kShapePathLine};

bool IsLineShape(std::uint8_t shape) { return ShapeInMask(shape, kLineShapeMask); }
bool IsOwnPath(std::uint8_t shape) { return ShapeInMask(shape, kOwnPathShapeMask); }
bool IsCornered(std::uint8_t shape) { return shape >= kShapeRoundedRect && shape <= kShapeBevelledRect; }

// Data purged or not yet read from the document file counts as held.
bool HoldsPicture(ItemRecord* item) {
    PictureBoxRecord* box = AsPictureBox(item);
    return box && (box->content != kNoHandle || box->contentReference != 0 || box->pictureRecord != kNoHandle);
}

Handle Outline(ItemRecord* item, bool cached) {
    return MakeItemOutlinePath(item, 0, kOutlineUntransformed, GetOutlineParameter(), cached);
}

bool OutlineBounds(ItemRecord* item, FixedRect* out) {
    Handle outline = Outline(item, true);
    if (outline == kNoHandle) return false;
    GetPathBounds(outline, out);
    DisposePathAndClear(&outline);
    return true;
}

// The corner radius of the rounded-corner box tool's default item.
Fixed DefaultCornerRadius() {
    ItemRecord record{};
    InitItemFromToolDefaults(&record, 0, 0, kRoundedBoxTool);
    return record.cornerRadius;
}

// Bitmap frames are drawn only on plain rectangles; dash and stripe styles
// on any shape; a module's frame is the module's to draw.
bool IsFrameValidForShape(const ItemRecord* item) {
    return item->frameKind != 1 || item->shape == kShapeRectangle;
}

FixedPoint Moved(FixedPoint p, Fixed dv, Fixed dh) { return {p.v + dv, p.h + dh}; }

// The line's own path closed into a box: ends close together meet at their
// midpoint, others are joined by a straight segment back to the start.
Handle ClosedLinePath(ItemRecord* item) {
    Handle path = GetItemPath(item);
    PathReplaceWithCopy(&path);
    if (path == kNoHandle) return kNoHandle;
    DerivePointTypes(path, false);
    SubPathRecord* sub = PathSubPath(path, 0);
    const std::int32_t count = sub ? SubPathAnchorCount(sub) : 0;
    if (count < 1) return path;
    const auto last = static_cast<std::int16_t>(count - 1);
    const FixedPoint first = PathGetPoint(path, 0, 0), end = PathGetPoint(path, 0, last);
    if (ComputePointDistance(first, end) < kCloseDistance) {
        const FixedPoint mid = {first.v / 2 + end.v / 2, first.h / 2 + end.h / 2};
        const Fixed fv = mid.v - first.v, fh = mid.h - first.h, ev = mid.v - end.v, eh = mid.h - end.h;
        const FixedPoint firstAfter = Moved(PathGetControlAfter(path, 0, 0), fv, fh);
        const FixedPoint endBefore = Moved(PathGetControlBefore(path, 0, last), ev, eh);
        PathSetPoint(path, 0, 0, mid.v, mid.h);
        PathSetControlAfter(path, 0, 0, firstAfter.v, firstAfter.h);
        PathSetControlBefore(path, 0, 0, endBefore.v, endBefore.h);
        PathSetPoint(path, 0, last, mid.v, mid.h);
        PathSetControlBefore(path, 0, last, endBefore.v, endBefore.h);
        PathSetControlAfter(path, 0, last, firstAfter.v, firstAfter.h);
        PathSubPath(path, 0)->flags &= static_cast<std::uint16_t>(~kCurveSubPathFlags);
        PathData(path)->flags |= kPathClosed;
        PathSetPointFlags(path, 0, last, 0, kPointFlagsAssign);
    } else {
        PathSetControlAfter(path, 0, last, end.v, end.h);
        const FixedPoint after = PathGetControlAfter(path, 0, 0);
        PathInsertPoint(path, 0, -1, PathGetPointFlags(path, 0, 0), first.v, first.h, first.v, first.h, after.v,
                        after.h);
        PathData(path)->flags |= kPathClosed;
    }
    InvalidatePathCache(path, -1);
    ConvertPathToBezier(path, true);
    return path;
}

// The open Bezier line along a line, or along a box's first outline.
Handle BezierLinePath(ItemRecord* item) {
    Handle path = kNoHandle;
    if (IsLineShape(item->shape)) {
        path = GetLineSpinePath(item);
        if (path == kNoHandle) return kNoHandle;
        ConvertPathToBezier(path, true);
        PathSetPointFlags(path, 0, 0, kStraightSegmentFlag, kPointFlagsClear);
        return path;
    }
    path = Outline(item, false);
    if (path == kNoHandle) return kNoHandle;
    for (std::int16_t i = static_cast<std::int16_t>(PathData(path)->subPathCount - 1); i > 0; i--)
        PathRemoveSubPath(path, i);
    PathData(path)->flags &= static_cast<std::uint16_t>(~(kPathClosed | kPathIsRectangle));
    if (SubPathRecord* sub = PathSubPath(path, 0)) sub->flags &= static_cast<std::uint16_t>(~kSubPathRectangle);
    InvalidatePathCache(path, -1);
    ConvertPathToBezier(path, true);
    return path;
}

// Step 4: the new geometry on the copy. False when it could not be made.
bool BuildGeometry(ItemRecord* item, ItemRecord* copy, std::uint8_t shape, bool* keepPath) {
    FixedRect bounds{};
    switch (shape) {
        case kShapeLine: {
            if (ShapeInMask(item->shape, kStraightLineMask)) return true;
            if (IsOwnPath(item->shape) && IsLineShape(item->shape)) {
                Handle path = GetItemPath(item);
                const SubPathRecord* sub = path ? PathSubPath(path, 0) : nullptr;
                const std::int32_t count = sub ? SubPathAnchorCount(sub) : 0;
                if (count > 0) {
                    const FixedPoint a = PathGetPoint(path, 0, 0);
                    const FixedPoint b = PathGetPoint(path, 0, static_cast<std::int16_t>(count - 1));
                    if (ComputePointDistance(a, b) >= IntToFixed(GetEndPointTolerance())) {
                        copy->geometry.ends[0] = a;
                        copy->geometry.ends[1] = b;
                        return true;
                    }
                }
            }
            if (!OutlineBounds(item, &bounds)) return false;
            copy->geometry.ends[0] = {bounds.top, bounds.left};
            copy->geometry.ends[1] = {bounds.bottom, bounds.right};
            return true;
        }
        case kShapeOrthogonalLine:
            if (!OutlineBounds(item, &bounds)) return false;
            if (bounds.right - bounds.left < bounds.bottom - bounds.top) {
                const Fixed h = bounds.left / 2 + bounds.right / 2;
                copy->geometry.ends[0] = {bounds.top, h};
                copy->geometry.ends[1] = {bounds.bottom, h};
            } else {
                const Fixed v = bounds.top / 2 + bounds.bottom / 2;
                copy->geometry.ends[0] = {v, bounds.left};
                copy->geometry.ends[1] = {v, bounds.right};
            }
            return true;
        case kShapePathLine: {
            Handle path = BezierLinePath(item);
            if (path == kNoHandle) return false;
            copy->geometry.path = path;
            return true;
        }
        case kShapeRoundedRect:
        case kShapeConcaveRect:
        case kShapeBevelledRect:
            if (!IsCornered(item->shape)) copy->cornerRadius = DefaultCornerRadius();
            [[fallthrough]];
        case kShapeRectangle:
        case kShapeOval:
            if (!OutlineBounds(item, &bounds)) return false;
            SetItemBoxRect(copy, bounds, false);
            return true;
        case kShapePathBox: {
            const bool pathLine = IsOwnPath(item->shape) && IsLineShape(item->shape);
            if (!pathLine) *keepPath = false;
            Handle path = kNoHandle;
            if (*keepPath) path = ClosedLinePath(item);
            else if (IsLineShape(item->shape)) path = MakeItemFramePath(item, kOutlineUntransformed, kNoHandle);
            else path = Outline(item, true);
            if (path == kNoHandle) return false;
            copy->geometry.path = path;
            return true;
        }
        default: return false;
    }
}

bool LinkingTool() { return CurrentTool == kToolLinking || CurrentTool == kToolUnlinking; }

}  // namespace

std::uint8_t ShapeForCommand(std::int16_t command) {
    if (command == kCommandShapeBezierBoxFromPath) return kShapePathBox;
    if (command < kCommandShapeFirst || command > kCommandShapeLast) return kShapeEmpty;
    return kShapeOfCommand[command - kCommandShapeFirst];
}

void DoShapeCommand(std::int16_t command) {
    ItemRecord* item = CurrentItem;
    // A group or a spread has no shape of its own to change.
    if (!item || item->kind == kItemGroup || item->kind == kItemSpread) return;
    const std::uint8_t shape = ShapeForCommand(command);
    bool keepPath = command == kCommandShapeBezierBoxFromPath;
    if (shape == item->shape) return;
    const bool wasLine = IsLineShape(item->shape);

    ApplicationPreferences* preferences = GetApplicationPreferences();
    if (wasLine && shape == kShapePathBox && item->frameWidth <= kFixedOne && !keepPath &&
        !(preferences && (preferences->flags30 & kAppFlagsNoHollowBoxWarning))) {
        const bool ticked = ShowAlertMessage(kWarningHollowBox, -1, -1, -1) != 0;
        if (preferences && ticked) preferences->flags30 |= kAppFlagsNoHollowBoxWarning;
    }

    ItemRecord* copy = CopyItemRecord(item);
    if (!copy) return;
    if (IsOwnPath(copy->shape)) {
        FixedRect bounds{};
        GetPathBounds(copy->geometry.path, &bounds);
        DisposeItemPath(copy);
        copy->geometry.box = bounds;
    }
    copy->shape = shape;
    if (!BuildGeometry(item, copy, shape, &keepPath)) {
        // Nothing of the new shape could be made. A path shape's handle
        // shares its bytes with the box rectangle left there, so the copy
        // must not be freed as if it owned a path.
        if (IsOwnPath(shape)) copy->shape = kShapeRectangle;
        DisposeItemCopy();
        return;
    }
    const bool lineToBox = wasLine && !IsLineShape(shape) && !keepPath;
    if (lineToBox) copy->frameWidth = 0;
    if (IsLineShape(shape)) copy->skew = 0;

    InvalidateItemCaches(copy, 0x81FF);
    PlacementCheck check;
    BeginPlacementCheck(copy, kPlacementTrial, &check, nullptr);
    const std::uint8_t message = PlacementMessage(CheckItemPlacement(copy, &check, true));
    EndPlacementCheck(&check);
    if (message != 0) {
        AlertErrorCode(message == kMessageFrameTooLarge ? kMessageFrameOrBoxSize : message);
        DisposeItemCopy();
        QueueUpdateBroadcast(1);
        ComputeItemMenuState();
        return;
    }
    const bool pictureToLine = IsLineShape(shape) && item->kind == kItemPictureBox;
    if (pictureToLine && HoldsPicture(item) && !AskWhetherContentMayGo()) {
        DisposeItemCopy();
        return;
    }

    ItemChangeSubKind = -kItemChangePlain;
    PrepareUndo(kUndoItemChange);
    if (pictureToLine) {
        // A line holds no picture: the box becomes a plain item, and the
        // picture it loses cannot come back with Undo.
        item = ChangeItemKind(item, kItemPlain);
        PrepareUndo(kUndoNothing);
        if (item->kind == kItemPictureBox) {  // a module kept the box as it is
            DisposeItemCopy();
            return;
        }
    }

    SetCurrentSpreadOrigin();
    DrawSelectionMarks(nullptr, 0);
    const bool textBox = item->kind == kItemTextBox;
    if (LinkingTool() && textBox) DrawTextChainLinks(item);
    InvalidateItem(item, 0, false);
    ShapeRegion keptArea{};
    if (AffectsTextWrap(item)) keptArea = MakeRunaroundShape(item, false, 0, kWantPath);

    if (IsOwnPath(item->shape)) DisposeItemPath(item);
    InvalidateItemCaches(item, 0x81FF);
    item->shape = shape;
    item->geometry = copy->geometry;
    item->cornerRadius = copy->cornerRadius;
    if (IsLineShape(shape)) item->skew = 0;
    if (IsOwnPath(shape)) {
        PathReplaceWithCopy(&item->geometry.path);
        if (item->geometry.path != kNoHandle) ConvertPathToBezier(item->geometry.path, false);
    }
    if (lineToBox) {
        item->frameWidth = 0;
        if (shape == kShapePathBox) {
            item->backgroundColor = item->frameColor;
            item->backgroundShade = item->frameShade;
            item->flags = static_cast<std::uint16_t>((item->flags & ~0x0001) | (item->lineFlags & 0x01));
        } else {
            item->backgroundColor = 1;
            item->backgroundShade = 0;
            item->flags |= 0x0001;
        }
    }
    if (!IsFrameValidForShape(item)) {
        item->frameStyle = 0;
        item->frameKind = 0;
    }
    DisposeItemCopy();

    InvalidateItem(item, 0, true);
    ReflowChangedText(0);
    RedrawChangedItem(item, 2, keptArea.kind ? &keptArea : nullptr, true);
    if (LinkingTool() && textBox) DrawTextChainLinks(item);
    DisposeShapeRegion(&keptArea);
    DrawSelectionMarks(nullptr, 1);
    QueueUpdateBroadcast(1);
    ComputeItemMenuState();
}
