#include "editing/freehand.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "editing/current_tool.h"
#include "editing/item_redraw.h"
#include "editing/measurements.h"
#include "editing/snap_hooks.h"
#include "editing/track_record.h"
#include "geometry/clip/path_normalize.h"
#include "geometry/curves/curve_fit.h"
#include "geometry/items/fixed_geometry.h"
#include "geometry/paths/path_builder.h"
#include "geometry/paths/path_record.h"
#include "geometry/paths/path_segments.h"
#include "geometry/paths/path_set_operations.h"
#include "geometry/regions/shape_region.h"
#include "geometry/stroke/path_offset.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/document_view_hooks.h"
#include "model/geometry_snapshot.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_outline.h"
#include "model/item_shapes.h"
#include "model/measurements_requests.h"
#include "model/mouse_drag.h"
#include "model/new_item_hooks.h"
#include "model/path_point_marks.h"
#include "model/preference_records.h"
#include "model/ruler_marks.h"
#include "model/spread.h"
#include "model/view_state.h"
#include "platform/graphics_port.h"
#include "platform/message_parameters.h"
#include "system/window/window.h"
#include "ui/busy_cursor.h"
#include "ui/event_polling.h"
#include "ui/pending_error.h"

namespace {

constexpr std::int16_t kCursorClosesLoop = 14;
constexpr std::int16_t kCursorFreehand = 5;
constexpr std::uint16_t kThumbnailsViewFlag = 0x0200;
constexpr std::uint8_t kContainerIsCurrentItem = 0x40;  // byte 5 of the document preferences
constexpr std::int32_t kLoopSearchLimit = 25;

bool IsLine(const ItemRecord* item) { return ShapeInMask(item->shape, kLineShapeMask); }

FixedPoint PointAt(Handle path, std::int32_t i) { return PathGetPoint(path, 0, static_cast<std::int16_t>(i)); }

bool Cross(Handle path, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) {
    const FixedPoint pa = PointAt(path, a), pb = PointAt(path, b), pc = PointAt(path, c), pd = PointAt(path, d);
    FixedPoint at;
    return IntersectSegments(pa.v, pa.h, pb.v, pb.h, pc.v, pc.h, pd.v, pd.h, &at) != 0;
}

bool Farther(FixedPoint a, FixedPoint b, Fixed tolerance) { return ComputePointDistance(a, b) > tolerance; }

std::uint8_t DocumentPreferenceByte(int at) {
    return CurrentDocument ? reinterpret_cast<const std::uint8_t*>(&CurrentDocument->settings)[at] : 0;
}
std::uint16_t DocumentViewFlags() {
    if (!CurrentDocument) return 0;
    std::uint16_t flags;
    std::memcpy(&flags, reinterpret_cast<const std::uint8_t*>(&CurrentDocument->settings) + 2, sizeof flags);
    return flags;
}

Fixed ViewScale() {
    const Fixed scale = CurrentDocument ? CurrentDocument->settings.viewScale : kFixedOne;
    return scale > 0 ? scale : kFixedOne;
}

void UseAsItemPath(ItemRecord* item, Handle path) {
    if (item->geometry.path != path) DisposePathAndClear(&item->geometry.path);
    item->geometry.path = path;
    InvalidateItemCaches(item, 0x1FF);
    FixedRect bounds;
    GetItemBounds(item, &bounds, false, 0);
}

bool Passes(ItemRecord* item, PlacementCheck* check) {
    InvalidatePathCache(item->geometry.path, -1);
    InvalidateItemCaches(item, 0x1FF);
    return CheckItemPlacement(item, check, true) == 0;
}

struct Triple {
    FixedPoint before, anchor, after;
};

std::vector<Triple> Triples(Handle path) {
    std::vector<Triple> out;
    if (path == kNoHandle || PathData(path)->subPathCount < 1) return out;
    const std::int32_t n = SubPathAnchorCount(PathSubPath(path, 0));
    for (std::int32_t i = 0; i < n; i++) {
        const auto k = static_cast<std::int16_t>(i);
        out.push_back({PathGetControlBefore(path, 0, k), PathGetPoint(path, 0, k), PathGetControlAfter(path, 0, k)});
    }
    return out;
}

// An open Bezier path of the anchors.
Handle PathOfTriples(const std::vector<Triple>& triples) {
    Handle path = NewEmptyPath();
    if (path == kNoHandle) return kNoHandle;
    PathData(path)->flags &= static_cast<std::uint16_t>(~kPathClosed);
    const std::int16_t s = PathAddSubPath(path, kSubPathBezier | kSubPathHasFlags);
    for (const Triple& t : triples)
        PathInsertPoint(path, s, -1, 0, t.before.v, t.before.h, t.anchor.v, t.anchor.h, t.after.v, t.after.h);
    UpdatePathBounds(path);
    return path;
}

FixedPoint Lerp(FixedPoint a, FixedPoint b, Fixed t) {
    return {a.v + FixedMultiply(b.v - a.v, t), a.h + FixedMultiply(b.h - a.h, t)};
}

// The anchors up to segment `segments`, and the first part of the next
// segment up to parameter t when t > 0 (de Casteljau).
std::vector<Triple> CutAt(const std::vector<Triple>& all, std::size_t segments, Fixed t) {
    std::vector<Triple> out(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(segments + 1));
    if (t > 0 && segments + 1 < all.size()) {
        const FixedPoint p0 = all[segments].anchor, p1 = all[segments].after, p2 = all[segments + 1].before,
                         p3 = all[segments + 1].anchor;
        const FixedPoint a = Lerp(p0, p1, t), b = Lerp(p1, p2, t), c = Lerp(p2, p3, t);
        const FixedPoint d = Lerp(a, b, t), e = Lerp(b, c, t), f = Lerp(d, e, t);
        out.back().after = a;
        out.push_back({d, f, f});
    }
    out.back().after = out.back().anchor;
    return out;
}

bool SegmentCrosses(const std::vector<Triple>& all, std::size_t i, Handle container) {
    const FixedPoint run[4] = {all[i].anchor, all[i].after, all[i + 1].before, all[i + 1].anchor};
    return BezierRunCrossesPath(run, 4, container);
}

// A line keeps the part of it that lies in the container: its first
// segment and those after it that stay inside, less any at the end that the
// placement check refuses, and then as much of the next segment as may stand.
void CutLineAtContainer(ItemRecord* item, PlacementCheck* check, Handle container) {
    const std::vector<Triple> all = Triples(item->geometry.path);
    if (all.size() < 2) return;
    const std::size_t total = all.size() - 1;
    std::size_t segments = 1;
    while (segments < total && !SegmentCrosses(all, segments, container)) segments++;
    auto trial = [&](std::size_t count, Fixed t) {
        UseAsItemPath(item, PathOfTriples(CutAt(all, count, t)));
        return Passes(item, check);
    };
    while (segments > 0 && !trial(segments, 0)) segments--;
    if (segments == total) return;
    Fixed lo = 0, hi = kFixedOne;
    for (int i = 0; i < 8; i++) {
        const Fixed mid = (lo + hi) / 2;
        if (trial(segments, mid)) lo = mid;
        else hi = mid;
    }
    UseAsItemPath(item, PathOfTriples(CutAt(all, segments, lo)));
}

void FitIntoContainer(ItemRecord* item, PlacementCheck* check, ItemRecord* current) {
    ItemRecord* container = current && (DocumentPreferenceByte(5) & kContainerIsCurrentItem)
                                ? current
                                : static_cast<ItemRecord*>(ItemAt(item->spread));
    if (!container) return;
    ShapeRegion inner = GetItemInnerShape(container, kShapeWantPath);
    Handle outline = ShapeRegionKind(inner) == kShapeRegionPath ? static_cast<Handle>(inner.handle) : kNoHandle;
    if (outline == kNoHandle) {
        DisposeShapeRegion(&inner);
        return;
    }
    if (IsLine(item)) {
        CutLineAtContainer(item, check, outline);
    } else {
        PathOffset(outline, -0x80, false, 0, false);
        Handle path = item->geometry.path;
        item->geometry.path = kNoHandle;
        NormalizePath(&path, 2, false, false);
        Handle result = NewEmptyPath();
        if (result != kNoHandle && PathIntersect(path, outline, result)) {
            DisposePathAndClear(&path);
            UseAsItemPath(item, result);
        } else {
            DisposePathAndClear(&result);
            UseAsItemPath(item, path);
        }
    }
    DisposeShapeRegion(&inner);
}

void DrawStrokeSegment(FixedPoint from, FixedPoint to) {
    // Drawn a point up and to the left, where the pointer's tip is.
    MovePenToFixed(from.h - kFixedOne, from.v - kFixedOne);
    DrawLineToFixed(to.h - kFixedOne, to.v - kFixedOne);
}

void RedrawStroke(Handle path) {
    const std::int32_t n = SubPathAnchorCount(PathSubPath(path, 0));
    for (std::int32_t i = 1; i < n; i++) DrawStrokeSegment(PointAt(path, i - 1), PointAt(path, i));
}

}  // namespace

bool BeginFreehandStroke(FreehandStroke* stroke, FixedPoint press) {
    *stroke = FreehandStroke{};
    stroke->path = NewEmptyPath();
    if (stroke->path == kNoHandle) return false;
    PathData(stroke->path)->flags &= static_cast<std::uint16_t>(~kPathClosed);
    if (PathAddSubPathWithRoom(stroke->path, 0, 8 * kFreehandMaxPoints) < 0 ||
        PathInsertPoint(stroke->path, 0, -1, 0, 0, 0, press.v, press.h, 0, 0) < 0) {
        DisposePathAndClear(&stroke->path);
        return false;
    }
    stroke->count = 1;
    stroke->last = press;
    stroke->bounds = {press.v, press.h, press.v, press.h};
    return true;
}

std::int16_t AddFreehandPoint(FreehandStroke* stroke, FixedPoint p) {
    const Fixed step = ComputePointDistance(stroke->last, p);
    if (step <= kFixedOne) return 0;
    if (PathInsertPoint(stroke->path, 0, -1, 0, 0, 0, p.v, p.h, 0, 0) < 0) return kMessageTooManyPoints;
    stroke->length += step;
    stroke->count++;
    stroke->bounds.top = std::min(stroke->bounds.top, p.v);
    stroke->bounds.bottom = std::max(stroke->bounds.bottom, p.v);
    stroke->bounds.left = std::min(stroke->bounds.left, p.h);
    stroke->bounds.right = std::max(stroke->bounds.right, p.h);
    stroke->last = p;
    const Fixed extent = (stroke->bounds.right - stroke->bounds.left) + (stroke->bounds.bottom - stroke->bounds.top);
    if (stroke->count > kFreehandMaxPoints || extent < stroke->length / 10) return kMessageTooManyPoints;
    return 1;
}

void CloseFreehandLoop(Handle path, Fixed tolerance) {
    if (path == kNoHandle || PathData(path)->subPathCount < 1) return;
    std::int32_t n = SubPathAnchorCount(PathSubPath(path, 0));
    if (n < 2) return;
    const std::int32_t k = std::min<std::int32_t>((n - 1) / 2, kLoopSearchLimit);
    const FixedPoint first = PointAt(path, 0), last = PointAt(path, n - 1);
    bool crossed = false;
    std::int32_t i = 1, j = n - 2;
    for (; i < k; i++, j--) {
        if (Cross(path, 0, i, n - 1, j)) {
            crossed = true;
            break;
        }
        if (Farther(PointAt(path, i), first, tolerance) && Farther(PointAt(path, j), last, tolerance)) break;
    }
    if (crossed) {
        std::int32_t a = 0, b = i, c = n - 1, d = j;
        for (bool changed = true; changed;) {
            changed = false;
            while (a < b - 1 && Cross(path, a + 1, b, c, d)) a++, changed = true;
            while (c > d + 1 && Cross(path, a, b, c - 1, d)) c--, changed = true;
            while (b - 1 > a && Cross(path, a, b - 1, c, d)) b--, changed = true;
            while (d + 1 < c && Cross(path, a, b, c, d + 1)) d++, changed = true;
        }
        // Only the points between the crossing segments stay.
        for (std::int32_t at = n - 1; at > d; at--) PathRemovePoint(path, 0, static_cast<std::int16_t>(at));
        for (std::int32_t at = b - 1; at >= 0; at--) PathRemovePoint(path, 0, static_cast<std::int16_t>(at));
        n = d - b + 1;
    }
    const FixedPoint head = PointAt(path, 0), tail = PointAt(path, n - 1);
    if (head.v != tail.v || head.h != tail.h) PathInsertPoint(path, 0, -1, 0, 0, 0, head.v, head.h, 0, 0);
    PathData(path)->flags |= kPathClosed;
    InvalidatePathCache(path, -1);
    UpdatePathBounds(path);
}

std::int16_t FinishFreehandItem(ItemRecord* scratch, PlacementCheck* check, ItemRecord* current, Fixed tolerance) {
    Handle stroke = scratch->geometry.path;
    const std::int32_t count =
        stroke != kNoHandle && PathData(stroke)->subPathCount > 0 ? SubPathAnchorCount(PathSubPath(stroke, 0)) : 0;
    if (count < 3) {
        if (stroke != kNoHandle) MakePathEmpty(stroke);
        return kMessageTooFewPoints;
    }
    if (IsLine(scratch)) PathData(stroke)->flags &= static_cast<std::uint16_t>(~kPathClosed);
    else CloseFreehandLoop(stroke, tolerance);
    InvalidatePathCache(stroke, -1);
    ClassifyPath(stroke);
    Handle fitted = NewEmptyPath();
    if (fitted == kNoHandle) return -108;
    if (IsLine(scratch)) PathData(fitted)->flags &= static_cast<std::uint16_t>(~kPathClosed);
    const std::int16_t error = FitPathCurves(stroke, fitted, FixedDivide(5 * kFixedOne, ViewScale()));
    if (error != 0 || PathData(fitted)->subPathCount < 1) {
        DisposePathAndClear(&fitted);
        return error != 0 ? error : kMessageTooFewPoints;
    }
    ClassifyPath(fitted);
    scratch->geometry.path = kNoHandle;  // the stroke stays the caller's
    UseAsItemPath(scratch, fitted);
    if (CheckItemPlacement(scratch, check, true) != 0) FitIntoContainer(scratch, check, current);
    std::int16_t result = static_cast<std::int16_t>(PlacementMessage(CheckItemPlacement(scratch, check, true)));
    FixedRect bounds;
    GetItemBounds(scratch, &bounds, false, 0);
    if (result == 0 && !IsLine(scratch) && (bounds.right <= bounds.left || bounds.bottom <= bounds.top))
        result = kMessageBoxTooSmall;
    if (IsMeasurementsPaletteShown()) UpdateMeasurements(kMeasureScratchItem);
    // The stroke path is handed back through the scratch item's slot no more.
    if (stroke != scratch->geometry.path) DisposePathAndClear(&stroke);
    return result;
}

void TrackFreehandTool(Fixed v, Fixed h) {
    ItemRecord* scratch = ToolScratchItem;
    if (!scratch || !CurrentDocument) return;
    ItemRecord* current = CurrentItem;
    RGBColor strokeColour{0, 0, 0};
    if (const ApplicationPreferences* prefs = GetApplicationPreferences())
        strokeColour = {prefs->colours[6].red, prefs->colours[6].green, prefs->colours[6].blue};
    const Fixed tolerance = FixedDivide(static_cast<Fixed>(CurrentDocument->settings.snapDistance) * kFixedOne, ViewScale());
    const std::int16_t dragSpread = StartTrackView();
    if (SpreadRecord* spread = GetSpreadByIndex(dragSpread)) scratch->spread = RefOf(spread);
    PlacementCheck check;
    BeginPlacementCheck(scratch, kPlacementReshape, &check, current);
    HandleHitRecord& hit = CurrentTrackRecord();
    InitTrackRecord(&hit);
    hit.item = RefOf(scratch);
    hit.kind = kTrackHitOwnPath;

    FreehandStroke stroke;
    if (!BeginFreehandStroke(&stroke, {v, h})) {
        EndPlacementCheck(&check);
        return;
    }
    DisposePathAndClear(&scratch->geometry.path);
    scratch->geometry.path = stroke.path;
    hit.path = stroke.path;
    hit.subPath = 0;
    hit.pointIndex = 0;
    std::int16_t result = 0;
    {
        TrackClip clip;
        SetClipRegion(clip.RulerRegion());
        DrawRulerItemMarks();
        SetClipRegion(clip.ViewRegion());
        SnapCursor(false);
        PenState pen;
        GetPenState(&pen);
        ResetPen();
        GraphicsPort* port = CurrentPort();
        const RGBColor fore = port ? port->foreColor : RGBColor{}, back = port ? port->backColor : RGBColor{};
        SetForeColorRGB(strokeColour);
        SetBackColorRGB({0xFFFF, 0xFFFF, 0xFFFF});
        std::optional<TrackCapture> capture(std::in_place);
        TrackEvent event{};
        while (NextTrackEvent(&event) && !event.release) {
            QueueEventRecord record{};
            record.h = event.point.h;
            record.v = event.point.v;
            const FixedPoint p = SnapMouseCorner(14, &record, true, true, 0, 0, 0, 0);
            if (IsMeasurementsPaletteShown()) {
                MeasurementsTrackingPoint = p;
                UpdateMeasurements(kMeasureTrackingPoint);
            }
            ShortPoint at = event.point;
            if (CurrentPort()) ScreenPointToPort(&at);
            if (CanAutoScrollAt(at) && ViewAutoScroll(4, at, clip.ViewRegion(), clip.RulerRegion(), 0)) {
                SetForeColorRGB(strokeColour);
                SetBackColorRGB({0xFFFF, 0xFFFF, 0xFFFF});
                RedrawStroke(stroke.path);
            }
            const FixedPoint from = stroke.last;
            const std::int16_t added = AddFreehandPoint(&stroke, p);
            if (added == 0) continue;
            DrawRulerItemMarks();
            if (added == kMessageTooManyPoints) {
                result = kMessageTooManyPoints;
                break;
            }
            hit.pointIndex++;
            DrawStrokeSegment(from, p);
            DrawRulerItemMarks();
            if (!IsLine(scratch)) {
                const bool nearStart = std::abs(p.v - v) <= tolerance && std::abs(p.h - h) <= tolerance;
                SetCursorById(nearStart ? kCursorClosesLoop
                                        : (DocumentViewFlags() & kThumbnailsViewFlag) ? kCursorIdArrow : kCursorFreehand);
            }
            // Not a paced step: the next point is taken as soon as the mouse moves.
            sys::WaitForQueueEvent(sys::kQueueMouse, static_cast<int>(TicksToMilliseconds(2)));
        }
        capture.reset();
        SnapCursor(false);
        // The marks leave the rulers (a stop for too many points took them already).
        if (result != kMessageTooManyPoints) DrawRulerItemMarks();
        SetForeColorRGB(fore);
        SetBackColorRGB(back);
        SetPenState(&pen);
    }
    if (result == kMessageTooManyPoints) AlertErrorCode(kMessageTooManyPoints);
    scratch->itemFlags &= static_cast<std::uint16_t>(~kItemBusy);
    scratch->geometry.path = stroke.path;
    result = FinishFreehandItem(scratch, &check, current, tolerance);
    InitTrackRecord(&hit);
    EndPlacementCheck(&check);
    if (result == 0 && AddScratchItemToDocument(scratch, current)) {
        SetCursorById(kCursorIdArrow);
        return;
    }
    if (CurrentTool != ReturnTool) SetCurrentTool(ReturnTool, 0);
    if (result != 0) AlertErrorCode(result);
    DisposeItemCopy();
    SetCursorById(kCursorIdArrow);
}
