#include "editing/picture_move.h"

#include <algorithm>
#include <optional>

#include "colour/colour_helpers.h"
#include "editing/current_tool.h"
#include "editing/item_redraw.h"
#include "editing/measurements.h"
#include "editing/selection_marks.h"
#include "editing/snap_hooks.h"
#include "editing/text_undo.h"
#include "editing/track_record.h"
#include "geometry/regions/shape_region.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "model/group.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_checks.h"
#include "model/item_invalidation.h"
#include "model/item_list.h"
#include "model/item_painting.h"
#include "model/item_rewrap.h"
#include "model/item_shapes.h"
#include "model/measurements_requests.h"
#include "model/mouse_drag.h"
#include "model/spread.h"
#include "model/undo_recording.h"
#include "model/view_state.h"
#include "pictures/mask_procs.h"
#include "pictures/picture_box.h"
#include "pictures/picture_clip.h"
#include "pictures/picture_display.h"
#include "platform/graphics_port.h"
#include "platform/offscreen.h"
#include "platform/transform.h"
#include "system/window/window.h"
#include "ui/busy_cursor.h"
#include "ui/current_event.h"
#include "ui/event_polling.h"
#include "ui/pending_error.h"

std::uint64_t PictureLastClickTime = 0;
PictureBoxRecord* ArmedPictureBox = nullptr;
bool ArmedPictureMovesPreference = false;
Fixed PictureDragViewScale = kFixedOne;
ShortRect PreviousPictureRect = {0, 0, 0, 0};
bool PictureColourised = false;
bool PictureMoveInProgress = false;
bool UpdateSuppression = true;

namespace {

constexpr std::int16_t kCursorGrabber = 3;
constexpr std::uint16_t kNoBackgroundFlag = 0x0001;  // the item's first flag byte
constexpr std::uint16_t kPictureCacheBits = 0x001C;  // transform, content transform and bounds valid
constexpr PixelFormat kMaskFormat = 0x1041;  // one bit

bool Empty(const ShortRect& r) { return r.right <= r.left || r.bottom <= r.top; }

// Where the picture stands on screen: the area it leaves behind when it
// moves is what must be painted over.
ShortRect PictureScreenRect(PictureBoxRecord* box) {
    ShortRect r;
    GetPictureScreenBounds(box, &r, CurrentDocument ? CurrentDocument->settings.viewScale : kFixedOne);
    return r;
}

FixedPoint InBox(PictureBoxRecord* box, ShortPoint screen) {
    const FixedPoint page = ScreenPointToPage(screen);
    const TransformRecord* transform = GetItemTransform(box);
    if (!transform || transform->kind == 0) return page;
    TransformRecord inverse;
    if (!InvertTransform(transform, &inverse)) return page;
    return TransformPoint(page.v, page.h, &inverse);
}

std::uint64_t DoubleClickTicks() { return MillisecondsToTicks(sys::GetDoubleClickTime()); }

// What hides the moving picture inside the area: every shown item in front
// of the box that overlaps it, drawn as a black coverage through the mask
// procedures (an opaque box as its shape, anything else as it draws). A
// region in port coordinates; 0 when none could be made.
sys::DrawObject MaskOfItemsInFront(PictureBoxRecord* box, const ShortRect& area) {
    ItemRecord* spread = ItemAt(box->spread);
    if (!spread || Empty(area)) return 0;
    const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
    const Handle buffer =
        BeginOffscreenPort(kMaskFormat, kNoHandle, PackPoint(area.left, area.top), PackPoint(area.right, area.bottom), 0, &white);
    if (!buffer) return 0;
    SelectOffscreenBuffer(buffer);
    GraphicsPort* port = CurrentPort();
    DrawingProcs* procs = NewMaskDrawingProcs();
    DrawingProcs* const saved = port ? port->drawingProcs : nullptr;
    if (port && procs) port->drawingProcs = procs;
    FixedRect inside;
    GetItemBounds(box, &inside, true, 0);
    for (ItemRecord* item = GetNextItem(spread, false); item && item != box; item = GetNextItem(item, false)) {
        if (IsItemInGroup(box, item) || !IsItemShown(item) || item->kind == kItemGroup) continue;
        FixedRect r;
        GetItemBounds(item, &r, true, 0);
        if (r.left >= inside.right || inside.left >= r.right || r.top >= inside.bottom || inside.top >= r.bottom) continue;
        ClipToShortRect(area);
        DrawPictureDragFeedback(item);
    }
    if (port) port->drawingProcs = saved;
    EndOffscreenPort();
    if (procs) DisposeMaskDrawingProcs(procs);
    sys::DrawObject region = sys::NewRectRegion(0, 0, 0, 0);
    PixelMapRecord* map = LockOffscreenBuffer(buffer);
    if (region && (!map || BitMapToRegion(region, map) != 0)) {
        sys::DeleteDrawingObject(region);
        region = 0;
    }
    UnlockOffscreenBuffer(buffer);
    DisposeOffscreenBuffer(buffer);
    return region;
}

}  // namespace

FixedPoint DraggedPictureOffsets(FixedPoint start, FixedPoint moved, const PictureOffsetLimits& limits) {
    const Fixed h = std::clamp<Fixed>(start.h + moved.h, limits.minimumH, std::max(limits.minimumH, limits.maximumH));
    const Fixed v = std::clamp<Fixed>(start.v + moved.v, limits.minimumV, std::max(limits.minimumV, limits.maximumV));
    return {v, h};
}

bool ItemsInFrontOverlap(ItemRecord* box) {
    ItemRecord* spread = box ? ItemAt(box->spread) : nullptr;
    if (!spread) return false;
    FixedRect area;
    GetItemBounds(box, &area, true, 0);
    for (ItemRecord* item = GetNextItem(spread, false); item && item != box; item = GetNextItem(item, false)) {
        if (IsItemInGroup(box, item)) continue;
        FixedRect r;
        GetItemBounds(item, &r, true, 0);
        if (r.left < area.right && area.left < r.right && r.top < area.bottom && area.top < r.bottom) return true;
    }
    return false;
}

bool InFrontAllPlainOpaque(ItemRecord* box) {
    ItemRecord* spread = box ? ItemAt(box->spread) : nullptr;
    if (!spread) return true;
    FixedRect area;
    GetItemBounds(box, &area, true, 0);
    for (ItemRecord* item = GetNextItem(spread, false); item && item != box; item = GetNextItem(item, false)) {
        if (IsItemInGroup(box, item) || item->kind == kItemGroup || !IsItemShown(item)) continue;
        FixedRect r;
        GetItemBounds(item, &r, true, 0);
        if (!(r.left < area.right && area.left < r.right && r.top < area.bottom && area.top < r.bottom)) continue;
        // A box with a background colour hides all it covers; a line, a
        // transparent box or a picture let out of its box do not.
        if ((item->flags & kNoBackgroundFlag) || ShapeInMask(item->shape, kLineShapeMask)) return false;
        if (PictureBoxRecord* picture = AsPictureBox(item); picture && !IsClippingRestrictedToBox(picture)) return false;
    }
    return true;
}

bool UpdatePictureMoveArea(PictureBoxRecord* box, const ShortRect& newRect, bool invalidate, ShapeRegion* clip) {
    const ShortRect previous = PreviousPictureRect;
    sys::DrawObject area = sys::NewRectRegion(previous.left, previous.top, previous.right, previous.bottom);
    if (clip && ShapeRegionKind(*clip) == kShapeRegionSystem) {
        // The clip shape moved with the picture: what it no longer covers.
        sys::DrawObject moved = sys::NewRectRegion(0, 0, 0, 0);
        sys::CombineRegions(moved, clip->handle, clip->handle, sys::kCombineCopy);
        sys::OffsetRegion(moved, previous.left - newRect.left, previous.top - newRect.top);
        sys::CombineRegions(area, moved, clip->handle, invalidate ? sys::kCombineOr : sys::kCombineDiff);
        sys::DeleteDrawingObject(moved);
    } else {
        // A turned box or picture draws past its rectangle's pixels.
        const bool turned = box->angle != 0 || box->skew != 0 || (box->itemFlags & (kItemFlipHorizontal | kItemFlipVertical)) ||
                            GetPictureField(box, picture_fields::kAngle) != 0 ||
                            GetPictureField(box, picture_fields::kSkew) != 0;
        if (!invalidate && !PictureColourised && !Empty(newRect)) {
            sys::DrawObject next = sys::NewRectRegion(newRect.left, newRect.top, newRect.right, newRect.bottom);
            sys::CombineRegions(area, area, next, sys::kCombineDiff);
            sys::DeleteDrawingObject(next);
        }
        if (turned) InsetRegion(area, -2, -2);
        if (invalidate) {
            sys::DrawObject next = sys::NewRectRegion(newRect.left, newRect.top, newRect.right, newRect.bottom);
            sys::CombineRegions(area, area, next, sys::kCombineOr);
            sys::DeleteDrawingObject(next);
        }
    }
    PreviousPictureRect = newRect;
    bool painted = false;
    if (!invalidate) {
        SetDrawingColor(0, box->backgroundColor, static_cast<Fixed>(box->backgroundShade));
        PaintRegion(area);
        ResetDrawingColor(0);
        painted = true;
    } else {
        sys::DrawObject portClip = sys::NewRectRegion(0, 0, 0, 0);
        GetClipRegion(portClip);
        if (!IsRegionEmpty(portClip)) sys::CombineRegions(area, area, portClip, sys::kCombineAnd);
        sys::DeleteDrawingObject(portClip);
        InvalidatePortRegion(area);
        UpdateDocumentWindowNow();
    }
    sys::DeleteDrawingObject(area);
    return painted;
}

void TrackItemDrag() {
    PictureBoxRecord* box = AsPictureBox(CurrentItem);
    if (!box || IsItemLocked(box)) return;
    SnapCursor(false);
    const QueueEventRecord event = GetCurrentEvent();
    const std::uint64_t pressTicks = GetCurrentEventTicks64();
    if (PictureLastClickTime != 0 && pressTicks - PictureLastClickTime < DoubleClickTicks()) {
        // A double-click would open an embedded object; there are none here.
        ClearPendingError();
        AlertPendingError();
        return;
    }
    PictureLastClickTime = pressTicks;
    UpdateDocumentWindowNow();
    if (ArmedPictureMovesPreference) {
        if (ArmedPictureBox && ArmedPictureBox != box) ArmedPictureBox = nullptr;
        if ((ArmedPictureBox != box || (event.modifiers & kModifierControl)) && (event.modifiers & kModifierAlt)) {
            ArmedPictureBox = box;
            return;
        }
    } else {
        ArmedPictureBox = nullptr;
    }
    const ShortPoint press{event.h, event.v};
    if (ArmedPictureBox != box && !WaitForDragStart(press)) return;
    PictureLastClickTime = 0;
    PictureDragViewScale = CurrentDocument ? CurrentDocument->settings.viewScale : kFixedOne;
    // A preview made only for this drag goes again when it ends.
    const bool hadPreview = HasScreenPreview(box);
    if (!BuildScreenPreview(box) && LoadPictureData(box, 0) != 0) return;
    // The preview is in use while the picture moves: purges leave it alone.
    const bool previewShown = HasScreenPreview(box);
    const std::uint16_t inUseBefore = PreviewFlags(box) & kPreviewKept;
    if (previewShown) PreviewFlags(box) |= kPreviewKept;

    SetSpreadOrigin(GetItemSpreadIndex(box));
    PrepareUndo(kUndoItemChange);
    KeepUndoGeometryOf(box);
    DrawSelectionMarks(nullptr, 0);
    // The picture shows through the box's interior only.
    sys::DrawObject keptClip = sys::NewRectRegion(0, 0, 0, 0);
    GetClipRegion(keptClip);
    ShapeRegion inside = MakeItemInsideFrameShape(box, 0x81);
    if (ShapeRegionKind(inside) == kShapeRegionSystem) {
        sys::DrawObject clip = sys::NewRectRegion(0, 0, 0, 0);
        sys::CombineRegions(clip, keptClip, inside.handle, sys::kCombineAnd);
        SetClipRegion(clip);
        sys::DeleteDrawingObject(clip);
    }
    // Items in front that overlap the picture's place hide it there: it
    // moves behind them, and nothing is painted over them.
    const bool needsBackground = (box->flags & kNoBackgroundFlag) != 0;
    const bool overlapped = ItemsInFrontOverlap(box);
    sys::DrawObject hidden = 0;
    // Without a clipping path of its own the picture keeps to the box's inside.
    const bool insideBox = box->clippingType < 2 || IsClippingRestrictedToBox(box);
    if (overlapped && !needsBackground && insideBox) {
        ShortRect area;
        GetBoxContentScreenRect(box, &area, false);
        if ((hidden = MaskOfItemsInFront(box, area)) != 0) {
            sys::DrawObject clip = sys::NewRectRegion(0, 0, 0, 0);
            GetClipRegion(clip);
            sys::CombineRegions(clip, clip, hidden, sys::kCombineDiff);
            SetClipRegion(clip);
            sys::DeleteDrawingObject(clip);
        }
    }
    ShapeRegion oldArea{};
    GetItemUpdateRegion(box, &oldArea);
    const PictureOffsetLimits limits = GetPictureOffsetLimits(box, true);
    const FixedPoint start = {GetPictureField(box, picture_fields::kOffsetV), GetPictureField(box, picture_fields::kOffsetH)};
    const FixedPoint pressed = InBox(box, press);
    PreviousPictureRect = PictureScreenRect(box);
    SetCursorById(kCursorGrabber);
    PictureMoveInProgress = true;
    UpdateSuppression = false;
    bool changed = false;
    {
        std::optional<TrackCapture> capture(std::in_place);
        TrackEvent step{};
        ShortPoint last = press;
        while (NextTrackEvent(&step)) {
            if (step.point.h != last.h || step.point.v != last.v) {
                last = step.point;
                const FixedPoint at = InBox(box, step.point);
                const FixedPoint offsets = DraggedPictureOffsets(start, {at.v - pressed.v, at.h - pressed.h}, limits);
                if (offsets.h != GetPictureField(box, picture_fields::kOffsetH) ||
                    offsets.v != GetPictureField(box, picture_fields::kOffsetV)) {
                    SetPictureField(box, picture_fields::kOffsetH, offsets.h);
                    SetPictureField(box, picture_fields::kOffsetV, offsets.v);
                    box->cacheFlags &= static_cast<std::uint16_t>(~kCacheContentTransform);
                    FreePictureRenderCache(box);
                    changed = true;
                    if (IsMeasurementsPaletteShown()) UpdateMeasurements(kMeasureCurrentItem);
                    // Redrawn in place at every step.
                    if (UpdatePictureMoveArea(box, PictureScreenRect(box), needsBackground || (overlapped && !hidden),
                                              nullptr))
                        DrawPictureBoxContent(box, 1, false);
                    // Guides in front of the items are drawn over the picture again.
                    RepaintPageOfItemIfNeeded(box);
                }
            }
            if (step.release) break;
        }
    }
    UpdateSuppression = true;
    PictureMoveInProgress = false;
    SetClipRegion(keptClip);
    sys::DeleteDrawingObject(keptClip);
    if (hidden) sys::DeleteDrawingObject(hidden);
    DisposeShapeRegion(&inside);
    if (previewShown)
        PreviewFlags(box) = static_cast<std::uint16_t>((PreviewFlags(box) & ~kPreviewKept) | inUseBefore);
    box->cacheFlags &= static_cast<std::uint16_t>(~kPictureCacheBits);
    if (changed) MarkDocumentModified();
    if (!hadPreview) DisposeScreenPreview(box);
    // The steps drew the picture exactly except under items in front that
    // are not plain opaque boxes: only then is the whole box drawn again.
    if (overlapped && !InFrontAllPlainOpaque(box)) InvalidateItem(box, 0x10, false);
    FreePictureRenderCache(box);
    FreeRunaroundCache(box);
    DrawSelectionMarks(nullptr, 1);
    // Text running around the picture is composed again at once.
    InvalidateItemAndWrap(box, &oldArea, true);
    DisposeShapeRegion(&oldArea);
    SetCursorById(kCursorIdArrow);
}
