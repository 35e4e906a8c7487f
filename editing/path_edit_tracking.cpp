#include "editing/path_edit_tracking.h"

#include <cstdlib>
#include <optional>

#include "colour/colour_helpers.h"
#include "editing/bezier_drawing.h"
#include "editing/chain_link_arrows.h"
#include "editing/current_tool.h"
#include "editing/drag_feedback.h"
#include "editing/live_reshape.h"
#include "editing/path_point_editing.h"
#include "editing/snap_hooks.h"
#include "editing/track_record.h"
#include "geometry/items/fixed_geometry.h"
#include "geometry/paths/path_conversions.h"
#include "geometry/paths/path_record.h"
#include "geometry/paths/path_segments.h"
#include "geometry/paths/path_services.h"
#include "geometry/regions/path_regions.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/document_view_hooks.h"
#include "model/drag_state.h"
#include "model/geometry_snapshot.h"
#include "model/item_caches.h"
#include "model/item_handles.h"
#include "model/item_invalidation.h"
#include "model/item_outline.h"
#include "model/item_painting.h"
#include "model/item_rewrap.h"
#include "model/item_services.h"
#include "model/item_shapes.h"
#include "model/master_links.h"
#include "model/measurements_requests.h"
#include "model/mouse_drag.h"
#include "model/path_point_marks.h"
#include "model/ruler_marks.h"
#include "model/spread.h"
#include "model/undo_recording.h"
#include "model/view_state.h"
#include "pictures/picture_box.h"
#include "pictures/picture_clip.h"
#include "pictures/picture_display.h"
#include "pictures/picture_render.h"
#include "platform/graphics_port.h"
#include "platform/offscreen.h"
#include "platform/pixel_map.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "ui/application_preferences.h"
#include "ui/busy_cursor.h"
#include "ui/current_event.h"
#include "ui/event_polling.h"
#include "ui/pending_error.h"

namespace {

constexpr std::int16_t kCursorDragging = 4, kCursorLiveReshaping = 0x2C, kCursorArrow = 0;
constexpr int kHalvingsBeforeMouseCheck = 7;
constexpr int kMouseSlackPixels = 3;
// Application preferences, word at byte 24: the Measurements palette is shown.
constexpr std::uint16_t kPreferenceMeasurementsShown = 0x0020;

bool IsDrawn(const ItemRecord* item) { return item && (item->itemFlags & kItemAsDrawn); }
bool IsLine(const ItemRecord* item) { return item && ShapeInMask(item->shape, kLineShapeMask); }
bool Held(std::uint16_t keys) { return (EventModifiers & keys) == keys; }

bool Same(FixedPoint a, FixedPoint b) { return a.v == b.v && a.h == b.h; }

bool LinkingToolCurrent() { return CurrentTool == kToolLinking || CurrentTool == kToolUnlinking; }

Handle PathOfKind(ItemRecord* item, std::uint8_t kind) {
    switch (kind) {
        case kTrackHitOwnPath: return GetItemPath(item);
        case kTrackHitRunaround: return item->runaroundPath;
        case kTrackHitClipping: return AsPictureBox(item) ? AsPictureBox(item)->clippingPath : kNoHandle;
        default: return kNoHandle;
    }
}

// Page points are carried into the path's own coordinates by the inverse
// transform taken at the press, so that the item's transform changing with
// its shape during the drag does not make the point drift.
FixedPoint IntoPath(FixedPoint page, const TransformRecord& inverse) { return TransformPoint(page.v, page.h, &inverse); }

// Where what the record names stands in its path's own coordinates, the
// coordinates the drag works in (the handle's page position is this point
// under the path's transform).
FixedPoint PathHandlePoint(const HandleHitRecord* record) {
    const Handle path = record->path;
    if (!PathData(path)) return {0, 0};
    const std::int16_t s = record->subPath, k = record->pointIndex;
    if (record->part == 0) return PathGetControlBefore(path, s, k);
    if (record->part == 1) return PathGetControlAfter(path, s, k);
    return PathGetPoint(path, s, k);
}

// Moves one anchor (with its control points) by the distance.
void OffsetAnchor(Handle path, std::int16_t s, std::int16_t k, Fixed dv, Fixed dh) {
    const FixedPoint a = PathGetPoint(path, s, k), before = PathGetControlBefore(path, s, k),
                     after = PathGetControlAfter(path, s, k);
    PathSetPoint(path, s, k, a.v + dv, a.h + dh);
    PathSetControlBefore(path, s, k, before.v + dv, before.h + dh);
    PathSetControlAfter(path, s, k, after.v + dv, after.h + dh);
}

// Smooth neighbours of a moved anchor turn their control points with it.
void AdjustNeighbours(Handle path, std::int16_t s, std::int32_t k) {
    const std::int32_t anchors = CountDistinctAnchors(path, s);
    if (anchors <= 0) return;
    const bool closed = PathData(path)->flags & kPathClosed;
    for (std::int32_t j : {k - 1, k + 1}) {
        if (closed) j = (j + anchors) % anchors;
        if (j < 0 || j >= anchors) continue;
        AdjustControlBefore(path, s, static_cast<std::int16_t>(j));
        AdjustControlAfter(path, s, static_cast<std::int16_t>(j));
    }
}

// What the record names follows to the point: an anchor takes every
// selected anchor along when it is selected itself; a control point keeps
// its anchor's type.
void MoveEditedHandle(const HandleHitRecord* record, FixedPoint to) {
    const Handle path = record->path;
    const std::int16_t s = record->subPath, k = record->pointIndex;
    if (!PathData(path)) return;
    if (record->part == 2) {
        const FixedPoint from = PathGetPoint(path, s, k);
        const Fixed dv = to.v - from.v, dh = to.h - from.h;
        if (!(PathGetPointFlags(path, s, k) & kSelectedPointFlag)) {
            OffsetAnchor(path, s, k, dv, dh);
            AdjustNeighbours(path, s, k);
        } else {
            for (std::int16_t sub = 0; sub < PathData(path)->subPathCount; ++sub) {
                const std::int32_t anchors = CountDistinctAnchors(path, sub);
                for (std::int32_t a = 0; a < anchors; ++a) {
                    if (!(PathGetPointFlags(path, sub, static_cast<std::int16_t>(a)) & kSelectedPointFlag)) continue;
                    OffsetAnchor(path, sub, static_cast<std::int16_t>(a), dv, dh);
                }
                for (std::int32_t a = 0; a < anchors; ++a) {
                    if (PathGetPointFlags(path, sub, static_cast<std::int16_t>(a)) & kSelectedPointFlag)
                        AdjustNeighbours(path, sub, a);
                }
            }
        }
    } else if (record->part == 0) {
        SetControlBeforeSmooth(path, s, k, to.v, to.h);
    } else {
        SetControlAfterSmooth(path, s, k, to.v, to.h);
    }
    InvalidatePathCache(path, -1);
    InvalidateItemCaches(ItemAt(record->item), kChangeReachMembers | kChangePoints);
}

bool Placeable(const HandleHitRecord* record, PlacementCheck* placement) {
    return record->kind != kTrackHitOwnPath || CheckItemPlacement(ItemAt(record->item), placement, true) == 0;
}

// The edit reference redirected to the real item after the commit, for the
// marks' area there.
HandleHitRecord OnItem(const HandleHitRecord& record, ItemRecord* item) {
    HandleHitRecord real = record;
    real.item = RefOf(item);
    real.path = PathOfKind(item, record.kind);
    return real;
}

// The mouse in the port's coordinates as the view's rectangle has them
// (the window's client area starts at the port rectangle's top left).
ShortPoint ToViewPort(ShortPoint screen) {
    const GraphicsPort* port = CurrentPort();
    if (!port) return screen;
    sys::Point client{screen.h, screen.v};
    if (port->window) client = sys::ScreenToClient(port->window, client);
    return {static_cast<std::int16_t>(client.x + port->portRect.left),
            static_cast<std::int16_t>(client.y + port->portRect.top)};
}

// The page point of the press, taken to a guide within the snap distance
// when Snap to Guides is on (a point added while an item is drawn lands on
// the guide).
FixedPoint SnappedPressPoint(ShortPoint screen) {
    const FixedPoint page = ScreenPointToPage(screen);
    if (!CurrentDocument || !(CurrentDocument->settings.displayFlags & kViewSnapToGuides)) return page;
    ViewStateRecord state;
    SaveViewState(&state);
    ResetViewOrigin();
    FixedPoint snapped{};
    const bool moved = SnapCornerToGuides(screen, true, true, 0, 0, 0, 0, &snapped, nullptr) != 0;
    RestoreViewState(state);
    return moved ? snapped : page;
}

// A clipping path that may reach past its box.
constexpr std::uint8_t kClipMayExtend = 0x04;

bool HoldsPicture(const PictureBoxRecord* box) { return box->content != kNoHandle || box->contentReference != 0; }

// Whether the box shows its picture only through its shape or its
// clipping path, so that reshaping either changes what is seen.
bool ClipsItsPicture(PictureBoxRecord* box) {
    if (box->clippingType == 1) return true;
    return box->clippingType > 1 &&
           (box->clippingPath != kNoHandle || box->clippingReference != 0 || HasScreenPreview(box)) &&
           !(box->clipOptions & kClipMayExtend);
}

// The transform the marks of the record's path are drawn under: a picture
// box's runaround and clipping paths lie in the picture's coordinates.
const TransformRecord* PathTransform(const HandleHitRecord& record) {
    ItemRecord* item = ItemAt(record.item);
    if (AsPictureBox(item) && (record.kind == kTrackHitRunaround || record.kind == kTrackHitClipping))
        return GetPictureTransform(item);
    return GetItemTransform(item);
}

// The one-bit form of a live picture's image (that of the content preview's
// coloured pictures).
constexpr PixelFormat kOneBitImageFormat = kFormatMarked | kFormatDirect | 1;

// The picture shown inside the moving outline. It is rendered once at the
// press and copied onto the screen in the inverting mode (where the image is
// white the screen stays, elsewhere it is inverted) wherever the inside of
// the outline differs from the step before: over the white the box shows
// outside its clip, the area the outline takes in shows the picture and the
// area it gives up turns white again.
class LivePicture {
public:
    // frame: the inside of the box's frame the picture is held to, or none;
    // it is the object's from then on, as is the image.
    // colored: the box whose colours a one-bit image of a coloured picture
    // takes when it is copied; null for an image in its own colours.
    LivePicture(Handle image, const ShortRect& where, sys::DrawObject frame, PictureBoxRecord* colored)
        : image_(image), where_(where), frame_(frame), colored_(colored) {}
    ~LivePicture() {
        if (shown_) sys::DeleteDrawingObject(shown_);
        if (frame_) sys::DeleteDrawingObject(frame_);
        if (image_) DisposeOffscreenBuffer(image_);
    }
    LivePicture(const LivePicture&) = delete;
    LivePicture& operator=(const LivePicture&) = delete;

    // The inside as the screen shows it at the press.
    void Start(const HandleHitRecord& record) { shown_ = Inside(record); }
    // The outline moved: the picture follows it inside the view.
    void Step(const HandleHitRecord& record, sys::DrawObject view) {
        sys::DrawObject now = Inside(record);
        if (!now || !shown_) {
            if (now) sys::DeleteDrawingObject(now);
            return;
        }
        sys::DrawObject changed = sys::NewRectRegion(0, 0, 0, 0);
        if (changed) {
            sys::CombineRegions(changed, now, shown_, sys::kCombineXor);
            if (view) sys::CombineRegions(changed, changed, view, sys::kCombineAnd);
            Copy(changed);
            sys::DeleteDrawingObject(changed);
        }
        sys::DeleteDrawingObject(shown_);
        shown_ = now;
    }

private:
    sys::DrawObject Inside(const HandleHitRecord& record) const {
        if (!record.path) return 0;
        sys::DrawObject region = CreatePathRegion(record.path, PathTransform(record), true);
        if (region && frame_) sys::CombineRegions(region, region, frame_, sys::kCombineAnd);
        return region;
    }
    void Copy(sys::DrawObject area) const {
        GraphicsPort* port = CurrentPort();
        if (!port || !port->pixelMap || !image_) return;
        // A coloured picture's ink takes the picture colour, its white the
        // box's background (none on a one-bit display).
        const bool background = colored_ && !GetOneBitTargetFlag();
        if (colored_) {
            SetDrawingColor(0, GetPictureColor(colored_), kFixedOne);
            if (background) SetDrawingColor(1, colored_->backgroundColor, static_cast<Fixed>(colored_->backgroundShade));
        }
        PixelMapRecord* map = LockOffscreenBuffer(image_);
        if (map) CopyPixelRect(map, port->pixelMap, map->bounds, where_, kXorMode, area);
        UnlockOffscreenBuffer(image_);
        if (colored_) {
            ResetDrawingColor(0);
            if (background) ResetDrawingColor(1);
        }
    }

    Handle image_ = kNoHandle;
    ShortRect where_{};
    sys::DrawObject frame_ = 0;
    sys::DrawObject shown_ = 0;
    PictureBoxRecord* colored_ = nullptr;
};

sys::DrawObject MarksRegion(const HandleHitRecord& record) {
    return CurrentPort() && record.path ? MakePathEditMarksRegion(&record) : 0;
}

// Choosing a polygon tool readies the copy of the view its drawing is
// traced over, and draws from the view's window origin.
void PrepareDrawingBuffer() {
    if (!CurrentPort()) return;
    PrepareEditOffscreen();
    ResetViewOrigin();
}

const bool gBufferInstalled = [] {
    GetToolDisplayServices().prepareDrawingBuffer = PrepareDrawingBuffer;
    return true;
}();

}  // namespace

void InitHandleHitRecord(HandleHitRecord* out, ItemRecord* item, std::int16_t subPath, std::int16_t index,
                         std::uint8_t part, std::uint8_t kind) {
    if (!out) return;
    out->item = RefOf(item);
    if (item && (kind == kTrackHitOwnPath || kind == kTrackHitRunaround || kind == kTrackHitClipping))
        out->path = PathOfKind(item, kind);
    out->subPath = subPath;
    out->pointIndex = index;
    out->part = part;
    out->kind = kind;
    out->parameter = kNoHitParameter;
    out->distance = kNoHitDistance;
}

void SetCurrentEditReference(const HandleHitRecord& record) {
    HandleHitRecord& current = CurrentTrackRecord();
    current = record;
    ItemRecord* scratch = ToolScratchItem;
    current.item = RefOf(scratch);
    if (scratch && (record.kind == kTrackHitOwnPath || record.kind == kTrackHitRunaround || record.kind == kTrackHitClipping))
        current.path = PathOfKind(scratch, record.kind);
}

void WaitForPointDrag(Handle* image, ShortRect* imageRect, bool* colouredPicture, bool* livePicture,
                      bool* liveReshaping) {
    *image = kNoHandle;
    *imageRect = ShortRect{0, 0, 0, 0};
    *colouredPicture = false;
    *livePicture = false;
    *liveReshaping = false;
    if (RunHoldTest(CurrentPressPoint()) != HoldResult::kHeld) return;
    *liveReshaping = IsLiveRefreshPreferred();
    if (*liveReshaping) return;
    const HandleHitRecord& record = CurrentTrackRecord();
    PictureBoxRecord* box = AsPictureBox(CurrentItem);
    if (!box || !HoldsPicture(box) || record.kind == kTrackHitRunaround) return;
    if (record.kind != kTrackHitClipping && !ClipsItsPicture(box)) return;
    SetCursorById(-1);
    const Fixed scale = ItemViewScale() > 0 ? ItemViewScale() : kFixedOne;
    // One bit per pixel for a one-bit display and for a picture drawn in the
    // box's colours, which the copies give it.
    *colouredPicture = IsColoredPicture(box);
    const bool oneBit = CurrentPort() && CurrentPort()->pixelMap && CurrentPort()->pixelMap->pixelSize == 1;
    const PixelFormat format = *colouredPicture || oneBit ? ToDibPixelFormat(kOneBitImageFormat)
                                                          : ToDibPixelFormat(GetScreenPixelFormat());
    *image = RenderPictureForView(box, format, scale, imageRect);
    *livePicture = *image != kNoHandle;
    if (!*livePicture) *colouredPicture = false;
}

void KeepPointPlaceable(FixedPoint* point, FixedPoint /*reference: read by no mover here*/, const HandleHitRecord* record,
                        PlacementCheck* placement) {
    const sys::Point mouse = sys::GetCursorPosition();
    FixedPoint good = PathHandlePoint(record);
    MoveEditedHandle(record, *point);
    if (!Placeable(record, placement)) {
        FixedPoint bad = *point;
        for (int halvings = 1;; ++halvings) {
            const FixedPoint middle = {static_cast<Fixed>((std::int64_t{bad.v} + good.v) >> 1),
                                       static_cast<Fixed>((std::int64_t{bad.h} + good.h) >> 1)};
            MoveEditedHandle(record, middle);
            if (!Same(middle, good) && Placeable(record, placement)) good = middle;
            else bad = middle;
            if (halvings < kHalvingsBeforeMouseCheck) continue;
            // Further halving stops once the mouse moves on or the search
            // can narrow no more.
            const sys::Point now = sys::GetCursorPosition();
            const bool mouseMoved = std::abs(now.x - mouse.x) > kMouseSlackPixels || std::abs(now.y - mouse.y) > kMouseSlackPixels;
            const bool narrowest = std::abs(std::int64_t{bad.v} - good.v) <= 1 && std::abs(std::int64_t{bad.h} - good.h) <= 1;
            if (mouseMoved || narrowest) break;
        }
        MoveEditedHandle(record, good);
    }
    *point = PathHandlePoint(record);
}

void TrackPathEdit(const HandleHitRecord& hit) {
    ItemRecord* item = ItemAt(hit.item);
    if (!item || item != CurrentItem || !CurrentDocument) return;
    const bool drawn = IsDrawn(item);
    if (drawn && Held(kModifierControl) && hit.distance == kNewPointDistance) {
        SystemBeep();
        return;
    }
    ApplicationPreferences* prefs = GetApplicationPreferences();
    const std::uint16_t savedQuickRedraw = prefs ? (prefs->flags26 & kAppFlagsOffscreenDrawing) : 0;
    const std::uint16_t pressModifiers = EventModifiers;
    const bool controlShift = !drawn && Held(kModifierControl | kModifierShift);
    const ShortPoint pressScreen = CurrentPressPoint();

    if (!CopyItemRecord(item)) {
        SystemBeep();
        return;
    }
    ItemRecord* scratch = ToolScratchItem;
    SetCurrentEditReference(hit);
    HandleHitRecord& record = CurrentTrackRecord();
    if (record.path == kNoHandle || ConvertPathToBezier(record.path, true) != 0) {
        DisposeItemCopy();
        InitTrackRecord(&record);
        return;
    }
    // The chain's arrows (XOR) go while the box changes shape and come back
    // from its new shape at the end; the copy of the view is taken without them.
    const bool chainShown = LinkingToolCurrent() && AsTextBox(item) && !ChainLinksSuppressed;
    if (chainShown) {
        DrawTextChainLinks(item);
        ChainLinksSuppressed = true;
    }
    // The area the text around the item wraps in, and the marks shown, before the edit.
    ShapeRegion wrapArea{};
    if (!drawn && (hit.kind != kTrackHitClipping || item->runaroundType == 7)) GetItemUpdateRegion(item, &wrapArea);
    sys::DrawObject marksBefore = MarksRegion(OnItem(record, item));
    PageLocation pageBefore;
    LocateItemPage(&pageBefore, item, true);
    const TransformRecord inverse = *GetItemInverseTransform(scratch);
    TransformRecord pathInverse = inverse;
    TransformRecord pathForward = *GetItemTransform(scratch);
    if ((hit.kind == kTrackHitRunaround || hit.kind == kTrackHitClipping) && AsPictureBox(scratch)) {
        pathInverse = *GetPictureInverseTransform(scratch);
        pathForward = *GetPictureTransform(scratch);
    }
    // Shift constrains on the page through the same transforms as the drag.
    SetPathEditPlacement(&pathForward, &pathInverse);
    struct PlacementReset {
        ~PlacementReset() { SetPathEditPlacement(nullptr, nullptr); }
    } placementReset;

    Handle image = kNoHandle;
    ShortRect imageRect{0, 0, 0, 0};
    bool colouredPicture = false, livePicture = false, liveReshaping = false;
    if (!drawn) WaitForPointDrag(&image, &imageRect, &colouredPicture, &livePicture, &liveReshaping);
    std::optional<LivePicture> live;
    if (livePicture) {
        // A clipping path held to the box shows the picture only inside the
        // box's frame.
        sys::DrawObject frame = 0;
        if (hit.kind == kTrackHitClipping && IsClippingRestrictedToBox(AsPictureBox(item))) {
            ShapeRegion inside = MakeItemInsideFrameShape(item, kShapeWantRegion);
            if (ShapeRegionKind(inside) == kShapeRegionSystem) frame = inside.handle;
            else DisposeShapeRegion(&inside);
        }
        live.emplace(image, imageRect, frame, colouredPicture ? AsPictureBox(item) : nullptr);
        image = kNoHandle;
        live->Start(record);
    }
    FixedRect shapeRect = {0, 0, 0, 0};
    if (PictureBoxRecord* picture = AsPictureBox(scratch);
        picture && (picture->pictureRecord || picture->content) && hit.kind == kTrackHitOwnPath)
        GetItemShapeRect(scratch, &shapeRect, false);
    RenewPathEditSnapshot(&record);
    FixedRect pressArea = kEmptyFixedRect;
    if (!IsDrawn(scratch) || (drawn && Held(kModifierControl))) AddPathEditArea(&record, &pressArea, true, true);
    // Unless the item itself (or its picture) follows the drag, the feedback
    // is composed over a copy of the view, without flicker; with no copy
    // (none could be made, or a one-bit display) it is traced in XOR.
    const bool oneBit = CurrentPort() && CurrentPort()->pixelMap && CurrentPort()->pixelMap->pixelSize == 1;
    Handle buffer = kNoHandle;
    if (!liveReshaping && !livePicture && !oneBit) buffer = CaptureEditOffscreen(&record, false);
    else ReleaseEditOffscreen();
    PlacementCheck placement;
    BeginPlacementCheck(scratch, kPlacementReshape, &placement, nullptr);

    const FixedPoint pressPoint = IntoPath(SnappedPressPoint(pressScreen), pathInverse);
    bool drag = false, finished = false;
    std::int16_t action = kPathActionNone;
    PressOnPathPart(pressPoint, &record, &placement, &drag, &action, &finished, &pressArea);

    bool moved = false;
    bool shown = false;
    if (CurrentItem) {
        const FixedPoint start = drag ? PathHandlePoint(&record) : pressPoint;
        const Fixed offsetV = start.v - pressPoint.v, offsetH = start.h - pressPoint.h;
        if (drag) {
            // The marks of the selected points go (over the copy their area
            // is only gathered, to be composed again below).
            if (buffer) GatherPathPointMarks(&record);
            if (drawn && !Held(kModifierControl)) pressArea = PathEditBounds();
            UpdatePointSelectionOnPress(&record, &drag);
            if (buffer && !liveReshaping) DrawPathPointMarks(&record, false, false);
        }
        RememberPathPress();
        RenewPathEditSnapshot(&record);
        if (IsLine(scratch) && !drawn) InvalidatePathEditMarks(&record);
        SetCursorById(!drag ? kCursorArrow : liveReshaping ? kCursorLiveReshaping : kCursorDragging);
        const sys::WindowHandle view = GetCurrentEvent().window;
        if (view) sys::SetCaptureWindow(view);

        const Fixed scale = ItemViewScale() > 0 ? ItemViewScale() : kFixedOne;
        const Fixed threshold = prefs ? FixedDivide(prefs->pathDragThreshold, scale) : 0;
        const std::uint32_t thresholdTicks = prefs ? static_cast<std::uint32_t>(prefs->pathDragHoldDelay) : 0;
        // On the clock that does not wrap, so that a drag across the wrap of
        // the millisecond count is held as long as any other.
        const std::uint64_t loopStart = TicksNow64();
        FixedPoint last = start;
        bool lastShift = Held(kModifierShift);
        bool liveStepped = false;
        bool closingDragDone = false;
        FixedPoint dragStart = start;
        Fixed dragOffsetV = offsetV, dragOffsetH = offsetH;
        const Fixed handleSize = FixedDivide(IntToFixed(CurrentDocument->settings.hitBytes[0]), scale);
        TrackClip clip;
        // Everything is traced in XOR, so the same calls take it away: the
        // moved points' segments and marks (under live reshaping the item
        // itself shows the shape) and the item's extent in the rulers.
        auto traceFeedback = [&] {
            if (!liveReshaping) DrawPathPointMarks(&record, true, false);
            DrawRulerItemMarks();
        };
        auto eraseFeedback = [&] {
            // Over the copy, the marks' present area is gathered and composed
            // again from the copy with the next trace.
            if (buffer && !liveReshaping) GatherPathPointMarks(&record);
            if (!shown) return;
            if (buffer) DrawRulerItemMarks();
            else traceFeedback();
            DragFeedbackState = 0;
            shown = false;
        };
        // The handle's position for the mouse: shifted by the drag offset
        // and, with Snap to Guides on, taken to a guide within the snap
        // distance (the guides lie on the page, so the snap is made there).
        auto dragPoint = [&](ShortPoint screen) {
            const FixedPoint page = ScreenPointToPage(screen);
            const FixedPoint mouse = IntoPath(page, pathInverse);
            const FixedPoint p = {mouse.v + dragOffsetV, mouse.h + dragOffsetH};
            if (!(CurrentDocument->settings.displayFlags & kViewSnapToGuides)) return p;
            const FixedPoint onPage = TransformPoint(p.v, p.h, &pathForward);
            QueueEventRecord at{};
            at.h = screen.h;
            at.v = screen.v;
            const FixedPoint snapped =
                SnapMouseCorner(0, &at, true, true, onPage.v - page.v, onPage.h - page.h, 0, 0);
            return IntoPath(snapped, pathInverse);
        };
        auto step = [&](ShortPoint screen, bool releasing) {
            if (!drag) return;
            FixedPoint p = dragPoint(screen);
            if (ApproximateDistance(p.v, p.h, dragStart.v, dragStart.h, false) < threshold &&
                TicksNow64() - loopStart < thresholdTicks)
                p = dragStart;
            // Dragging away from the anchor that closed a box curves both
            // segments that meet there: the drag pulls out anchor 0's
            // symmetrical control points.
            if (finished && !closingDragDone && !IsLine(scratch) && record.path &&
                ComputePointDistance(p, dragStart) >= handleSize) {
                closingDragDone = true;
                const Handle path = record.path;
                const std::int16_t sub = record.subPath;
                const FixedPoint anchor0 = PathGetPoint(path, sub, 0);
                p = {p.v - dragStart.v + anchor0.v, p.h - dragStart.h + anchor0.h};
                dragOffsetV += anchor0.v - dragStart.v;
                dragOffsetH += anchor0.h - dragStart.h;
                dragStart = anchor0;
                PathSetPointFlags(path, sub, 0, kSelectedPointFlag, kPointFlagsSet);
                PathSetPointFlags(path, sub, 0, kSymmetricalPointFlag, kPointFlagsSet);
                PathSetPointFlags(path, sub, 0, kStraightSegmentFlag, kPointFlagsClear);
                PathSetPointFlags(path, sub, -1, kStraightSegmentFlag, kPointFlagsClear);
                PathSetControlAfter(path, sub, 0, anchor0.v, anchor0.h);
                record.pointIndex = 0;
                record.part = 1;
                RenewPathEditSnapshot(&record);
            }
            // The Shift constraint follows the key as it is now.
            EventModifiers = static_cast<std::uint16_t>((EventModifiers & ~kModifierShift) | (HeldModifiers() & kModifierShift));
            const bool shift = Held(kModifierShift) && !controlShift;
            if (Same(p, last) && shift == lastShift) return;
            lastShift = shift;
            eraseFeedback();
            FixedPoint reference = start;
            if (record.kind != kTrackHitOwnPath) {
                reference = last;
                ConstrainToAngle(&record, &reference, start);
            }
            ConstrainToAngle(&record, &p, dragStart);
            KeepPointPlaceable(&p, reference, &record, &placement);
            GetPointEditBounds(&record, &PathEditBounds());
            // Beyond the view's edge the view scrolls and the handle follows
            // the mouse over the moved page. The copy of the view no longer
            // matches it: the view is copied again, the area the feedback
            // covered (gathered above) painted afresh first.
            const ShortPoint port = ToViewPort(screen);
            if (!releasing && CanAutoScrollAt(port) &&
                ViewAutoScroll(4, port, clip.ViewRegion(), clip.RulerRegion(), 0)) {
                if (buffer) buffer = CaptureEditOffscreen(&record, true);
                p = dragPoint(screen);
                ConstrainToAngle(&record, &p, dragStart);
                KeepPointPlaceable(&p, reference, &record, &placement);
                GetPointEditBounds(&record, &PathEditBounds());
            }
            if (live) live->Step(record, clip.ViewRegion());
            if (liveReshaping) {
                // The item itself shows the shape at every step.
                if (record.kind == kTrackHitOwnPath) {
                    std::uint8_t first = liveStepped ? 0 : 1;
                    LiveReshapeStep(&record, clip.ViewRegion(), clip.RulerRegion(), false, &first);
                    // The step put the ruler marks up; the trace below does it here.
                    SetClipRegion(clip.RulerRegion());
                    DrawRulerItemMarks();
                    SetClipRegion(clip.ViewRegion());
                } else {
                    InvalidateItem(item, 3, false);
                    CommitEditedPath(true);
                    InvalidateItemCaches(item, kChangeReachMembers | kChangeAll);
                    InvalidateItem(item, 3, false);
                }
                liveStepped = true;
            }
            traceFeedback();
            DragFeedbackState = 1;
            shown = true;
            last = p;
            moved = moved || !Same(p, dragStart);
            if (prefs && (prefs->flags24 & kPreferenceMeasurementsShown)) UpdateMeasurements(kMeasureScratchItem);
        };
        TrackEvent event{};
        while (NextTrackEvent(&event)) {
            step(event.point, event.release);
            if (event.release) break;
        }
        // While an item is drawn its last feedback stays on the screen: the
        // segment into the new anchor and the marks of both, which the
        // redraw of the view does not show. It is composed once more below,
        // after the release settles the point's type (a click drew none).
        const bool keepFeedback = drawn && !finished && !Held(kModifierControl) && buffer && !liveReshaping && !live;
        eraseFeedback();
        if (buffer && !liveReshaping && !keepFeedback) RestorePathEditArea();
        if (live) {
            // The item is drawn again as it now stands.
            live.reset();
            InvalidateItem(item, 0, false);
        }
        if (view) sys::ReleaseCaptureWindow();
        // The next drag moves the cursor onto a guide again, even the same one.
        SnapCursor(false);
        EventModifiers = pressModifiers;

        // A point made symmetrical by the press comes out of its drag smooth.
        if ((record.distance == kNewPointDistance || controlShift) && drag && record.path &&
            (PathGetPointFlags(record.path, record.subPath, record.pointIndex) & kSymmetricalPointFlag))
            PathSetPointFlags(record.path, record.subPath, record.pointIndex, kSmoothPointFlag, kPointFlagsSet);
        // A new point clicked without pulling out its handles is a corner,
        // joined straight to a previous point that has no outgoing handle.
        if (record.distance == kNewPointDistance && !finished && record.pointIndex > 0 && record.path) {
            const Handle path = record.path;
            const std::int16_t sub = record.subPath, k = record.pointIndex;
            const FixedPoint a = PathGetPoint(path, sub, k);
            if (ComputePointDistance(PathGetControlBefore(path, sub, k), a) <= kFixedOne) {
                // A corner, still selected: its marks show until the next press.
                const std::uint8_t own = PathGetPointFlags(path, sub, k) & kSelectedPointFlag;
                PathSetPointFlags(path, sub, k, own, kPointFlagsAssign);
                PathSetControlBefore(path, sub, k, a.v, a.h);
                PathSetControlAfter(path, sub, k, a.v, a.h);
                const std::int16_t previous = static_cast<std::int16_t>(k - 1);
                const FixedPoint b = PathGetPoint(path, sub, previous);
                if (ComputePointDistance(PathGetControlAfter(path, sub, previous), b) <= kFixedOne) {
                    const std::uint8_t selected = PathGetPointFlags(path, sub, previous) & kSelectedPointFlag;
                    PathSetPointFlags(path, sub, previous, static_cast<std::uint8_t>(kStraightSegmentFlag | selected),
                                      kPointFlagsAssign);
                }
            }
        }
        if (keepFeedback && CurrentPort() && record.path) DrawPathPointMarks(&record, true, false);
        if (!IsLine(scratch) && !drawn && IsPathAreaNegligible(record.path)) {
            SystemBeep();
            InvalidatePathEditMarks(&record);
            RestorePathEditSnapshot(&record);
            moved = false;
        }
        const bool changed = moved || action != kPathActionNone;
        if (!liveReshaping) {
            if (changed && record.kind == kTrackHitOwnPath) {
                // The item's shape before the edit becomes the undo state.
                PrepareUndo(kUndoItemChange);
                KeepUndoGeometryOf(item);
            }
            if (changed && !keepFeedback) InvalidateItem(item, 3, false);
            CommitEditedPath(false);
            FinishPathEdit(&record, &wrapArea, shapeRect, livePicture, drag && moved, action);
        } else {
            DisposeShapeRegion(&wrapArea);
            if (changed) MarkDocumentModified();
        }
        FollowMasterLinkAfterChange(item, pageBefore.pageNumber);
        if ((record.kind == kTrackHitRunaround || record.kind == kTrackHitClipping) &&
            (moved || action != kPathActionNone || livePicture || liveReshaping)) {
            // A traced runaround or clipping path that the user changed is
            // no longer recomputed from the picture.
            if (record.kind == kTrackHitRunaround) item->runaroundFlags |= 0x01;
            else if (PictureBoxRecord* picture = AsPictureBox(item)) picture->clipOptions |= 0x01;
        }
        // The marks are drawn again where the points stood and stand now
        // (the selection may have changed even when nothing moved).
        const HandleHitRecord real = OnItem(record, item);
        if (!keepFeedback) {
            if (marksBefore) InvalidatePortRegion(marksBefore);
            if (CurrentPort() && real.path) InvalidatePathEditMarks(&real);
        }
        if (!liveReshaping && !(drawn && !Held(kModifierControl)) && (finished || moved) && drag) {
            PathEditBounds() = kEmptyFixedRect;
        } else {
            PathEditBounds() = pressArea;
        }
        // The press that finished the drawing finishes the item once its
        // path is the item's; too few points delete it.
        if (finished) {
            FinishBezierDrawing(false, true, false);
            if (!CurrentItem) SetCurrentTool(ReturnTool, 0);
        }
    } else {
        DisposeShapeRegion(&wrapArea);
    }

    EndPlacementCheck(&placement);
    DisposeItemCopy();
    InitTrackRecord(&record);
    if (chainShown) {
        ChainLinksSuppressed = false;
        if (CurrentItem == item) DrawTextChainLinks(item);
    }
    if (marksBefore) sys::DeleteDrawingObject(marksBefore);
    FreePathEditSnapshot();
    // While an item is drawn the copy serves the next press too.
    if (!IsDrawn(CurrentItem)) ReleaseEditOffscreen();
    if (image != kNoHandle) FreeHandle(image);
    if (prefs) prefs->flags26 = static_cast<std::uint16_t>((prefs->flags26 & ~kAppFlagsOffscreenDrawing) | savedQuickRedraw);
}
