#include "editing/live_reshape.h"

#include "callbacks/callback_registry.h"
#include "editing/chain_link_arrows.h"
#include "editing/content_scaling.h"
#include "editing/current_tool.h"
#include "editing/drag_feedback.h"
#include "editing/item_drag.h"
#include "editing/item_redraw.h"
#include "editing/item_undo.h"
#include "editing/measurements.h"
#include "editing/path_point_editing.h"
#include "editing/selection_marks.h"
#include "editing/text_undo.h"
#include "editing/track_record.h"
#include "model/document.h"
#include "model/geometry_snapshot.h"
#include "model/group.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_regions.h"
#include "model/item_handles.h"
#include "model/item_invalidation.h"
#include "model/item_list.h"
#include "model/item_rewrap.h"
#include "model/master_links.h"
#include "model/measurements_requests.h"
#include "model/path_point_marks.h"
#include "model/ruler_marks.h"
#include "model/spread.h"
#include "model/undo_recording.h"
#include "model/view_state.h"
#include "pictures/picture_box.h"
#include "platform/graphics_port.h"
#include "platform/transform.h"
#include "text/anchored_items.h"
#include "text/special_text.h"
#include "text/story.h"
#include "text/story_copy.h"
#include "ui/event_polling.h"

bool LiveRedrawing = false;

namespace {

constexpr std::int32_t kCallbackModuleItemReshaped = 152;
constexpr std::int32_t kCallbackModuleItemRotated = 176;
constexpr std::uint8_t kArrowheadBits = 0x3C;
constexpr std::uint16_t kPictureGeometryChange = 0x44;
constexpr std::uint16_t kPictureContentChange = 0x4C;

// The start rectangle of a box-handle drag and the rectangle the content is
// scaled to now, both in the item's untransformed coordinates.
FixedRect gStartRect{};
FixedRect gContentRect{};

FixedRect ShapeRectOf(const ItemRecord* item) {
    FixedRect r{};
    GetModelItemShapeRect(item, &r, false);
    return r;
}

// The port's clip, kept on entry and put back on every return.
class ClipKeeper {
public:
    ClipKeeper() {
        if (!CurrentPort()) return;
        kept_ = sys::NewRectRegion(0, 0, 0, 0);
        GetClipRegion(kept_);
    }
    ~ClipKeeper() {
        if (!kept_) return;
        SetClipRegion(kept_);
        sys::DeleteDrawingObject(kept_);
    }
    ClipKeeper(const ClipKeeper&) = delete;
    ClipKeeper& operator=(const ClipKeeper&) = delete;
    void ClipToRulers(sys::DrawObject rulerClip) const {
        if (kept_ && rulerClip) SetClipRegion(rulerClip);
    }
    // The kept clip cut to the area clip.
    void ClipToArea(sys::DrawObject areaClip) const {
        if (!kept_) return;
        if (!areaClip) {
            SetClipRegion(kept_);
            return;
        }
        sys::DrawObject both = sys::NewRectRegion(0, 0, 0, 0);
        sys::CombineRegions(both, kept_, areaClip, sys::kCombineAnd);
        SetClipRegion(both);
        sys::DeleteDrawingObject(both);
    }

private:
    sys::DrawObject kept_ = 0;
};

void DrawScratchRulerMarks(const ClipKeeper& clip, sys::DrawObject rulerClip) {
    clip.ClipToRulers(rulerClip);
    if (!ViewScrolling) DrawRulerItemMarks();
}

ShapeRegion TakeOldArea(ItemRecord* item) {
    // The text wrapped round the item is redrawn from the area it had; with
    // no text box that could wrap round it there is none to take.
    ShapeRegion area{};
    if (AffectsTextWrap(item)) GetItemUpdateRegion(item, &area);
    return area;
}

// The picture's origin, (0, 0) of picture space placed by the reference's
// picture transform without flips, in the box's untransformed coordinates.
FixedPoint PictureOriginIn(ItemRecord* reference, ItemRecord* box) {
    TransformRecord placement;
    SetIdentityTransform(&placement);
    ComputePictureTransform(reference, &placement, false);
    const FixedPoint page = TransformPoint(0, 0, &placement);
    TransformRecord inverse;
    InvertTransform(GetItemTransform(box), &inverse);
    return TransformPoint(page.v, page.h, &inverse);
}

void ReshapeLine(ItemRecord* item, ItemRecord* scratch) {
    FixedPoint first{}, second{};
    GetItemBoundPoints(scratch, &first, &second);
    // The arrowheads stay at the ends the scratch item has them at.
    item->lineFlags = static_cast<std::uint8_t>((item->lineFlags & ~kArrowheadBits) | (scratch->lineFlags & kArrowheadBits));
    SetItemBoundPoints(item, first, second, true);
    if (GroupRecord* group = GroupAt(item->group)) UpdateGroupGeometry(group);
}

void ReshapeBox(ItemRecord* item, ItemRecord* scratch, bool control, bool first) {
    ItemRecord* undo = GetUndoItemCopy();
    if (first) gStartRect = gContentRect = ShapeRectOf(item);
    const FixedRect fresh = ShapeRectOf(scratch), current = ShapeRectOf(item);
    const FixedRect reference = control ? fresh : gStartRect;
    const bool changed = reference != gContentRect;
    const bool restore = changed && reference == gStartRect;
    // The corners of the item as it stands onto the scratch item's.
    const TransformRecord* now = GetItemTransform(item);
    FixedPoint from[3] = {TransformPoint(current.top, current.left, now),
                          TransformPoint(current.bottom, current.right, now),
                          TransformPoint(current.bottom, current.left, now)};
    const TransformRecord* wanted = GetItemTransform(scratch);
    FixedPoint to[3] = {TransformPoint(fresh.top, fresh.left, wanted), TransformPoint(fresh.bottom, fresh.right, wanted),
                        TransformPoint(fresh.bottom, fresh.left, wanted)};
    TransformRecord mapping;
    MakeThreePointTransform(from, to, &mapping);
    // The content scales from the undo copy; without one only the frame follows.
    const std::int16_t mode = changed && !restore ? (undo ? 2 : 1) : 0;
    TransformItemGeometry(item, &mapping, mode, nullptr, undo);
    if (restore && undo) RestoreItemContent(undo, item);
    InvalidateItemCaches(item, 0x8080);
    if (!changed && !restore && undo && AsPictureBox(item)) KeepPictureInPlace(undo, item);
    gContentRect = reference;
}

}  // namespace

void KeepPictureInPlace(ItemRecord* reference, ItemRecord* box) {
    PictureBoxRecord* picture = AsPictureBox(box);
    if (!picture || !AsPictureBox(reference) || reference == box) return;
    const FixedPoint was = PictureOriginIn(reference, box), is = PictureOriginIn(box, box);
    OffsetPictureInBox(picture, was.h - is.h, was.v - is.v);
    box->cacheFlags = static_cast<std::uint16_t>(box->cacheFlags & ~kCacheContentTransform);
    InvalidatePictureCaches(picture, kPictureGeometryChange);
}

void RestoreItemContent(ItemRecord* source, ItemRecord* target) {
    if (!source || !target || source == target || source->kind != target->kind) return;
    if (GroupRecord* from = AsGroup(source)) {
        GroupRecord* to = AsGroup(target);
        for (std::int16_t i = 0; i < from->memberCount && i < to->memberCount; i++)
            RestoreItemContent(GetGroupMember(from, i), GetGroupMember(to, i));
        return;
    }
    if (TextBoxRecord* to = AsTextBox(target)) {
        TextBoxRecord* from = AsTextBox(source);
        if (to->previousBox != kNoItem || to->nextBox != kNoItem) {
            // The story is the chain's: the text takes the source's values
            // back instead of being replaced.
            ScaleContentWithBox(source, target);
            return;
        }
        // Its anchored items are not counted while the text goes, so they stay.
        const std::uint16_t anchored = to->anchoredCount;
        to->anchoredCount = 0;
        ClearStoryText(to);
        to->anchoredCount = anchored;
        CopyStoryIntoBox(CurrentDocumentSlot, from, CurrentDocumentSlot, to);
        to->textAngle = from->textAngle;
        to->textSkew = from->textSkew;
        target->cacheFlags = static_cast<std::uint16_t>(target->cacheFlags & ~kCacheContentTransform);
        return;
    }
    if (PictureBoxRecord* to = AsPictureBox(target)) {
        const PictureBoxRecord* from = AsPictureBox(source);
        for (int field : {picture_fields::kAngle, picture_fields::kSkew, picture_fields::kScaleH, picture_fields::kScaleV,
                          picture_fields::kOffsetH, picture_fields::kOffsetV})
            SetPictureField(to, field, GetPictureField(from, field));
        target->cacheFlags = static_cast<std::uint16_t>(target->cacheFlags & ~kCacheContentTransform);
        KeepPictureInPlace(source, target);
        target->cacheFlags = static_cast<std::uint16_t>(target->cacheFlags & ~kCacheContentTransform);
        InvalidatePictureCaches(to, kPictureContentChange);
    }
}

void PrepareGeometryUndo(bool keepText) {
    ItemRecord* item = CurrentItem;
    if (!item) return;
    ToggleChainLinksOf(item);
    // The caller's snapshot list is set aside while the undo state takes
    // its own, and the chain arrows stay away until the track ends.
    const Handle working = GeometrySnapshot;
    const std::int32_t cursor = GeometrySnapshotCursor;
    GeometrySnapshot = kNoHandle;
    ChainLinksSuppressed = true;
    SetItemDragMark(item, 0);
    SaveItemGeometry(item, true);
    if (keepText) ItemChangeSubKind = -3;
    PrepareUndo(kUndoItemChange);
    KeepGeometrySnapshotForUndo(true);
    FreeItemGeometrySnapshot();
    GeometrySnapshot = working;
    GeometrySnapshotCursor = cursor;
}

void RefreshAfterGeometryChange(ShapeRegion* oldArea, std::int32_t moduleCallback, std::int16_t mode) {
    ItemRecord* item = CurrentItem;
    if (!item) return;
    ClipKeeper clip;
    if (mode == 0) {
        GraphicsPort* previous = CurrentPort();
        if (GraphicsPort* port = GetDocumentPort(CurrentDocumentSlot)) SetCurrentPort(port);
        LiveRedrawing = true;
        UpdateDocumentWindowNow();
        LiveRedrawing = false;
        MarkDocumentModified();
        SetSpreadOrigin(GetItemSpreadIndex(item));
        SetCurrentPort(previous);
    } else {
        RedrawChangedItem(item, 1, oldArea, true);
    }
    if (moduleCallback != 0 && item->kind == kItemModule) {
        struct {
            std::uint32_t words[2];
            ItemRecord* item;
            std::uint32_t rest[2];
        } record{};
        record.item = item;
        DispatchModuleCallback(kTargetEveryone, moduleCallback, &record);
    }
}

void LiveReshapeStep(const HandleHitRecord* hit, sys::DrawObject areaClip, sys::DrawObject rulerClip, bool textUndo,
                     std::uint8_t* firstStep) {
    ItemRecord* item = CurrentItem;
    ItemRecord* scratch = ToolScratchItem;
    if (!item || !scratch) return;
    const bool first = firstStep && *firstStep;
    ClipKeeper clip;
    DrawScratchRulerMarks(clip, rulerClip);
    clip.ClipToArea(areaClip);
    const bool control = (HeldModifiers() & kModifierControl) != 0;
    if (first) PrepareGeometryUndo(textUndo);
    ShapeRegion oldArea = TakeOldArea(item);
    const std::uint8_t kind = hit ? hit->kind : kTrackHitBox;
    if (kind == kTrackHitBox) {
        InvalidateItem(item, 1, false);
        FreeRunaroundCache(item);
        FreePictureRenderCache(item);
        if (ShapeInMask(item->shape, kStraightLineMask)) ReshapeLine(item, scratch);
        else if (item->shape >= 3 && item->shape <= 11) ReshapeBox(item, scratch, control, first);
        RefreshAfterGeometryChange(&oldArea, kCallbackModuleItemReshaped, 1);
    } else {
        const FixedRect shapeBefore = ShapeRectOf(item);
        if (kind == kTrackHitOwnPath) {
            InvalidateItem(item, 1, false);
        } else {
            // The marks of the runaround or clipping path go before the path changes.
            HandleHitRecord marks = *hit;
            marks.path = kind == kTrackHitRunaround ? item->runaroundPath
                                                     : (AsPictureBox(item) ? AsPictureBox(item)->clippingPath : kNoHandle);
            DrawPathPointMarks(&marks, true, false);
        }
        CommitEditedPath(true);
        // The caches go, so that the shape, its wrap and its text follow.
        InvalidateItemCaches(item, kChangeReachMembers | kChangeAll);
        // A picture stays on the page when its box's own path moved the box.
        if (ItemRecord* undo = GetUndoItemCopy();
            undo && kind == kTrackHitOwnPath && AsPictureBox(item) && ShapeRectOf(item) != shapeBefore)
            KeepPictureInPlace(undo, item);
        const bool clippingAlone = kind == kTrackHitClipping && item->runaroundType != 7;
        RefreshAfterGeometryChange(&oldArea, kCallbackModuleItemReshaped, clippingAlone ? 0 : 1);
        if (kind != kTrackHitOwnPath && !clippingAlone) {
            LiveRedrawing = true;
            DrawSelectionMarks(hit, 1);
            LiveRedrawing = false;
        }
    }
    if (IsMeasurementsPaletteShown()) UpdateMeasurements(-2);
    DisposeShapeRegion(&oldArea);
    if (firstStep) *firstStep = 0;
}

void ApplyItemRotation(ItemRecord* item, Fixed angle, Fixed centreV, Fixed centreH, bool saveUndo) {
    if (!item) return;
    PageLocation before{};
    LocateItemPage(&before, item, true);
    RotateItemAboutPoint(item, angle, centreV, centreH, saveUndo);
    if (item->kind == kItemTextBox || item->kind == kItemGroup) ClearAnchoredItemCaches(item);
    if (GroupRecord* group = AsGroup(item)) UpdateGroupGeometry(group);
    else if (GroupRecord* parent = GroupAt(item->group)) UpdateGroupGeometry(parent);
    PageLocation after{};
    LocateItemPage(&after, item, true);
    ItemRecord* outermost = GetOutermostGroup(item);
    if (!outermost) outermost = item;
    if (after.pageNumber != before.pageNumber && IsItemOffPage(outermost, before.pageNumber))
        ClearMasterItemLink(outermost);
    else
        UpdateMasterItemEdgeFlag(outermost, before.pageNumber);
}

void LiveRotateStep(ItemRecord* item, Fixed angle, Fixed centreV, Fixed centreH, sys::DrawObject areaClip,
                    sys::DrawObject rulerClip, std::uint8_t* firstStep) {
    if (!item) return;
    ClipKeeper clip;
    DrawScratchRulerMarks(clip, rulerClip);
    clip.ClipToArea(areaClip);
    if (firstStep && *firstStep) PrepareGeometryUndo(false);
    ShapeRegion oldArea = TakeOldArea(item);
    InvalidateItem(item, 1, false);
    ApplyItemRotation(item, angle, centreV, centreH, false);
    RefreshAfterGeometryChange(&oldArea, kCallbackModuleItemRotated, 1);
    DisposeShapeRegion(&oldArea);
    if (firstStep) *firstStep = 0;
}
