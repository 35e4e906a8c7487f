#include "editing/box_tracking.h"

#include "editing/item_redraw.h"
#include "model/document_view_hooks.h"
#include "model/item_rewrap.h"

#include <cstring>
#include <optional>

#include "callbacks/callback_registry.h"
#include "colour/blends.h"
#include "editing/chain_link_arrows.h"
#include "editing/content_preview.h"
#include "editing/content_scaling.h"
#include "editing/current_tool.h"
#include "editing/drag_feedback.h"
#include "editing/handle_search.h"
#include "editing/item_drag.h"
#include "editing/item_undo.h"
#include "editing/live_reshape.h"
#include "editing/selection_marks.h"
#include "editing/snap_hooks.h"
#include "editing/text_undo.h"
#include "editing/track_record.h"
#include "editing/undo_state.h"
#include "geometry/regions/shape_region.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/drag_state.h"
#include "model/geometry_snapshot.h"
#include "model/group.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_handles.h"
#include "model/item_invalidation.h"
#include "model/item_regions.h"
#include "model/item_shapes.h"
#include "model/master_links.h"
#include "model/measurements_requests.h"
#include "model/mouse_drag.h"
#include "model/new_item_hooks.h"
#include "model/ruler_marks.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/undo_recording.h"
#include "model/view_state.h"
#include "pictures/picture_clip.h"
#include "platform/graphics_port.h"
#include "platform/transform.h"
#include "text/composed_lines.h"
#include "text/composition_records.h"
#include "text/reflow.h"
#include "text/story.h"
#include "text/text_selection_display.h"
#include "text/undo_record.h"
#include "ui/busy_cursor.h"
#include "ui/document_windows.h"
#include "ui/event_polling.h"

namespace {

// The handle's point for the mouse at a screen point, taken to a guide
// within the snap distance; grab is the offset from the mouse to the handle.
FixedPoint SnappedHandlePoint(ShortPoint screen, FixedPoint grab, bool snapH, bool snapV) {
    QueueEventRecord record{};
    record.h = screen.h;
    record.v = screen.v;
    return SnapMouseCorner(0, &record, snapH, snapV, grab.v, grab.h, 0, 0);
}

constexpr std::int16_t kCursorResize = 4;
constexpr std::int16_t kCursorLiveReshape = 44;

FixedRect ShapeRect(const ItemRecord* item) {
    FixedRect r;
    GetModelItemShapeRect(item, &r, false);
    return r;
}

ShortPoint ToPort(ShortPoint screen) {
    if (CurrentPort()) ScreenPointToPort(&screen);
    return screen;
}

// The item a resize changes: a table's cells are resized through the
// grid's constraining box.
ItemRecord* ResizedItem(ItemRecord* current) {
    if (!current || !(current->itemFlags & kItemTableFlag)) return current;
    GroupRecord* grid = current->kind == kItemGroup ? AsGroup(current) : GroupAt(current->group);
    ItemRecord* box = grid ? GetGroupMember(grid, 0) : nullptr;
    return box ? box : current;
}

// A text box with no other box in its chain: its text can scale with it.
bool IsUnlinkedTextBox(ItemRecord* item) {
    TextBoxRecord* box = AsTextBox(item);
    return box && box->previousBox == kNoItem && box->nextBox == kNoItem && !ShapeInMask(item->shape, kLineShapeMask);
}

bool HoldsAnchoredItems(ItemRecord* item) {
    TextBoxRecord* box = AsTextBox(item);
    return box && box->anchoredCount > 0;
}

// Data purged or not yet read from the document file counts as held.
bool HoldsPicture(ItemRecord* item) {
    PictureBoxRecord* box = AsPictureBox(item);
    return box && (box->pictureRecord != kNoHandle || box->content != kNoHandle || box->contentReference != 0);
}

// With the Content tool, the caret of the current text box goes while its
// box changes; the blink brings it back.
void HideCaretOfCurrentBox() {
    if (CurrentTool == kToolContent && AsTextBox(CurrentItem) && TextCaretVisible) SetTextCaretShown(false);
}

constexpr std::int16_t kCallbackModuleItemResized = 152;
constexpr std::int16_t kCallbackModuleCellResized = 328;
struct ModuleResizeRecord {
    std::uint32_t words[2];
    ItemRecord* item;
    std::uint32_t answered;
    std::uint32_t spare;
};
static_assert(sizeof(ModuleResizeRecord) == 24);
}  // namespace

namespace {

DocumentAccessHooks gAccessHooks;

}  // namespace

bool IsTextScalable(ItemRecord* item) {
    if (!IsUnlinkedTextBox(item)) return false;
    // A story whose caret and highlight are not drawn is not shown
    // scaled while its box changes.
    // Nor is the text of a document opened only for reading.
    if (gAccessHooks.isOpenedReadOnly && gAccessHooks.isOpenedReadOnly(CurrentDocumentSlot)) return false;
    const Handle content = AsTextBox(item)->content;
    const StoryRecord* story = content != kNoHandle ? DerefStory(content) : nullptr;
    return !story || !(story->flagsWord & kStoryHiddenBySuppression);
}

void SetDocumentAccessHooks(const DocumentAccessHooks& hooks) { gAccessHooks = hooks; }

// The notice a module's own item gets after it was resized; a table cell
// no module answered for is offered to the first module that takes cells.
void NotifyModuleOfResize(ItemRecord* target) {
    ModuleResizeRecord record{};
    record.item = target;
    DispatchModuleCallback(kTargetEveryone, kCallbackModuleItemResized, &record);
    if (record.answered == 0 && (target->itemFlags & kItemTableFlag)) {
        ModuleResizeRecord cell{};
        cell.item = target;
        DispatchModuleCallback(kTargetFirstEligible, kCallbackModuleCellResized, &cell);
    }
}

// A text box resized only at its bottom handle keeps its lines while all
// its text still fits: nothing moves in a top-aligned single column of a
// plain rectangle whose story ends in it above the new bottom.
bool TextNeedsRecomposition(TextBoxRecord* box, std::int16_t handle, bool shift, bool scalingText,
                            const FixedRect& newRect) {
    if (!box) return false;
    if (handle != 7 || shift || scalingText || (box->itemFlags & kItemFlipVertical)) return true;
    if (box->recomposeState != kStateComposed || box->lineCount <= 0 || box->verticalAlignment != 0 ||
        box->columnCount != 1 || box->shape != kShapeRectangle)
        return true;
    const LineRecord* lines = GetBoxLines(box);
    if (!lines || lines[box->lineCount - 1].kind != kLineStoryEnd) return true;
    const StoryRecord* story = box->content != kNoHandle ? DerefStory(box->content) : nullptr;
    if (!story || story->length <= 1) return true;
    const std::int32_t last = GetLastTextLineBefore(box, 65535);
    if (last < 0) return true;
    // The text frame keeps its distance from the box's edges (frame, insets).
    FixedRect shape, frame;
    GetModelItemShapeRect(box, &shape, false);
    GetBoxContentRect(box, &frame, true);
    const Fixed contentTop = newRect.top + (frame.top - shape.top);
    const Fixed contentBottom = newRect.bottom - (shape.bottom - frame.bottom);
    const Fixed lineBottom = contentTop + lines[last].baseline + lines[last].descent;
    return lineBottom + kFixedOne >= contentBottom;
}

void ApplyBoxResize(ItemRecord* target, const HandleHitRecord& hit, FixedPoint p, std::int16_t mode, bool controlNow,
                    bool textScalable, const PageLocation& startPage, const FixedRect& newRect, bool shift,
                    std::int16_t scrollH, std::int32_t scrollV) {
    ItemRecord* current = CurrentItem;
    const bool group = current && current->kind == kItemGroup;
    HideCaretOfCurrentBox();
    // The chain's arrows stay away until the box has its new shape.
    ToggleChainLinksOf(target);
    ChainLinksSuppressed = true;
    ItemChangeSubKind = group ? -2 : (textScalable && controlNow ? -3 : 0);
    PrepareUndo(kUndoItemChange);
    // Undo brings the view back to where it stood when the drag began.
    UndoState.recordView.scrollH = scrollH;
    UndoState.recordView.scrollV = scrollV;
    ItemRecord* recorded = target;
    if (GroupRecord* parent = GroupAt(target->group);
        parent && (parent->groupFlags & kGroupConstrained) && GetGroupMember(parent, 0) == target) {
        recorded = parent;
    }
    KeepUndoGeometryOf(group ? current : recorded);
    const bool recompose =
        target->kind == kItemTextBox && TextNeedsRecomposition(AsTextBox(target), hit.pointIndex, shift,
                                                               textScalable && controlNow, newRect);
    SetCurrentSpreadOrigin();
    if (ShowContentsTracking) InvalidateItemAndWrap(target, nullptr, false);
    else InvalidateItem(target, target->itemFlags & kItemTableFlag, false);
    // The text that ran round the old shape rewraps where the shape moved.
    ShapeRegion oldWrap{};
    const bool wraps = AffectsTextWrap(target);
    if (wraps) GetItemUpdateRegion(target, &oldWrap);
    // Text that keeps its lines need not be painted again where the box
    // showed it before and shows it still. A picture box is painted whole:
    // when its picture cannot be shown it shows a cross from corner to
    // corner, which moves with the box.
    ShapeRegion keptInside{};
    if (target->kind == kItemTextBox && !recompose && !(target->flags & 1) && !GetItemBlend(target, nullptr)) {
        keptInside = MakeItemInsideFrameShape(target, kWantSystemRegion);
    }
    HandleHit real = ToHandleHit(hit);
    real.item = target;
    MoveItemHandle(real, p.v, p.h, mode, controlNow ? 2 : 0);
    // The scratch item, back at the start, is the box as it was.
    if (HoldsPicture(target)) {
        if (controlNow) ScaleContentWithBox(GetUndoItemCopy(), target);
        else KeepPictureInPlace(ToolScratchItem, target);
    }
    FollowMasterLinkAfterChange(target, startPage.pageNumber);
    SetCursorById(-1);
    if (target->kind == kItemModule) {
        SelectionMarksOnPaint = false;
        NotifyModuleOfResize(target);
        SelectionMarksOnPaint = true;
    }
    InvalidatePictureRunarounds(target);
    if (textScalable && controlNow) {
        ScaleContentWithBox(GetUndoItemCopy(), target);
        // Anchored items cannot follow a scaled text back.
        if (HoldsAnchoredItems(target)) {
            PrepareUndo(kUndoNothing);
            KeepGeometrySnapshotForUndo(false);
        }
        InvalidateItemCaches(target, 0x8180);
    }
    if (group && controlNow) {
        PrepareUndo(kUndoNothing);
        KeepGeometrySnapshotForUndo(false);
    }
    FreeRunaroundCache(target);
    FreePictureRenderCache(target);
    InvalidateItem(target, 0, recompose || target->kind == kItemGroup);
    if (ShapeRegionKind(keptInside) == kShapeRegionSystem) {
        ShapeRegion now = MakeItemInsideFrameShape(target, kWantSystemRegion);
        if (ShapeRegionKind(now) == kShapeRegionSystem) {
            sys::CombineRegions(keptInside.handle, keptInside.handle, now.handle, sys::kCombineAnd);
            sys::DrawRect common{};
            if (sys::GetRegionBounds(keptInside.handle, &common) > sys::kRegionNull) ValidatePortRegion(keptInside.handle);
        }
        DisposeShapeRegion(&now);
    }
    DisposeShapeRegion(&keptInside);
    if (ShapeRegionKind(oldWrap) == kShapeRegionNone && !wraps) ReflowChangedText(0);
    else InvalidateItemAndWrap(target, ShapeRegionKind(oldWrap) != kShapeRegionNone ? &oldWrap : nullptr, true);
    SelectionMarksOnPaint = false;
    if (target->anchorId != 0) {
        FollowAnchoredItem(1);
    } else if (const sys::WindowHandle window = GetDocumentWindowHandle(CurrentDocumentSlot)) {
        sys::UpdateWindow(window);
    }
    MarkDocumentModified();
    SetSpreadOrigin(GetItemSpreadIndex(target));
    SelectionMarksOnPaint = true;
    DisposeShapeRegion(&oldWrap);
    ChainLinksSuppressed = false;
    ToggleChainLinksOf(target);
}

void FlipNewBoxHandle(FixedPoint pointer, HandleHitRecord* hit, PlacementCheck* check) {
    ItemRecord* item = ItemAt(hit->item);
    if (!item) return;
    if (GroupRecord* parent = GroupAt(item->group)) {
        pointer = TransformPoint(pointer.v, pointer.h, GetItemInverseTransform(parent));
    }
    const Fixed minWidth = check->minimumWidth + 2 * item->frameWidth;
    const Fixed minHeight = check->minimumHeight + 2 * item->frameWidth;
    const FixedRect entry = ShapeRect(item);
    FixedRect box = entry;
    std::int16_t handle = hit->pointIndex;
    auto tryBox = [&](const FixedRect& candidate) {
        const FixedRect keep = item->geometry.box;
        item->geometry.box = candidate;
        InvalidateItemCaches(item, 0x0180);
        const bool ok = CheckItemPlacement(item, check, false) == 0;
        item->geometry.box = keep;
        InvalidateItemCaches(item, 0x0180);
        return ok;
    };
    if (pointer.h < box.left && (handle == 3 || handle == 8)) {
        const FixedRect flipped = {box.top, box.left - minWidth, box.bottom, box.left};
        if (tryBox(flipped)) box = flipped, handle = handle == 3 ? 1 : 6;
    } else if (pointer.h > box.right && (handle == 1 || handle == 6)) {
        const FixedRect flipped = {box.top, box.right, box.bottom, box.right + minWidth};
        if (tryBox(flipped)) box = flipped, handle = handle == 1 ? 3 : 8;
    }
    if (pointer.v < box.top && (handle == 6 || handle == 8)) {
        const FixedRect flipped = {box.top - minHeight, box.left, box.top, box.right};
        if (tryBox(flipped)) box = flipped, handle = handle == 6 ? 1 : 3;
    } else if (pointer.v > box.bottom && (handle == 1 || handle == 3)) {
        const FixedRect flipped = {box.bottom, box.left, box.bottom + minHeight, box.right};
        if (tryBox(flipped)) box = flipped, handle = handle == 1 ? 6 : 8;
    }
    hit->pointIndex = handle;
    DragHandleHit.pointIndex = handle;
    if (box == entry) return;
    item->geometry.box = box;
    InvalidateItemCaches(item, 0x0180);
    // The turned box is where every later step starts from.
    SaveItemGeometry(item, true);
}

bool TrackBoxHandle(HandleHitRecord* hit, bool creating) {
    ItemRecord* current = CurrentItem;
    ItemRecord* target = creating ? current : ResizedItem(current);
    ContentPreview preview;
    if (!creating && !target) return false;
    const ShortPoint press = CurrentPressPoint();
    const std::int16_t dragSpread = StartTrackView();
    ItemRecord* scratch = creating ? ToolScratchItem : CopyItemRecord(target);
    if (!scratch) return false;
    const bool marquee = creating && scratch->kind == kItemGroup;
    PageLocation startPage{};
    startPage.pageNumber = 0xFFFF;
    if (!creating) LocateItemPage(&startPage, target, true);
    hit->item = RefOf(scratch);
    SaveItemGeometry(scratch, true);
    const FixedRect startRect = ShapeRect(scratch);

    PlacementCheck check;
    // A marquee is bounded by its spread alone, whatever is selected.
    ItemRecord* container = marquee ? ItemAt(scratch->spread) : creating ? target : nullptr;
    BeginPlacementCheck(scratch, kPlacementResize, &check, container);
    FixedPoint grab{0, 0};
    if (!creating) {
        const FixedPoint handle = GetItemHandlePoint(ToHandleHit(*hit));
        const FixedPoint pressed = ScreenPointToPage(press);
        grab = {handle.v - pressed.v, handle.h - pressed.h};
    }
    // A side handle of an unturned box moves along one axis only, and only
    // that axis snaps; the marquee never snaps.
    const bool untransformed = !IsItemTransformed(scratch);
    const std::int16_t handle = hit->pointIndex;
    const bool snapH = !marquee && !(untransformed && (handle == 2 || handle == 7));
    const bool snapV = !marquee && !(untransformed && (handle == 4 || handle == 5));
    // The marks of the item stand aside while it changes: the press on its
    // handle took them away, and they come back where it ends.
    TrackClip clip;
    DragHandleHit = *hit;
    DragFeedbackSpread = dragSpread;
    const std::int16_t startScrollH = CurrentDocument ? CurrentDocument->scrollH : 0;
    const std::int32_t startScrollV = CurrentDocument ? CurrentDocument->scrollV : 0;

    const bool pictureContent = !creating && HoldsPicture(target);
    const bool textContent = !creating && IsUnlinkedTextBox(target);
    const bool textScalable = textContent && IsTextScalable(target);
    const bool controlAtPress = (CurrentPressModifiers() & kModifierControl) != 0;
    // The scratch picture's values follow the resize while the palette
    // shows them or the picture itself is shown: the frame of the picture
    // in the box and its origin on the page, taken at the start.
    const bool pictureMeasurements = !creating && IsMeasurementsPaletteShown() && AsPictureBox(target);
    FixedPoint pictureFrame[3]{};
    FixedPoint pictureOrigin{0, 0}, pictureTarget{0, 0};
    if (pictureContent || pictureMeasurements) {
        GetPictureReferencePoints(target, startRect, pictureFrame);
        pictureOrigin = pictureTarget = GetPictureOrigin(target);
    }
    TrackMode mode = TrackMode::kNormal;
    if (!creating && IsLiveRefreshPreferred() && current->kind != kItemGroup && target->anchorId == 0 &&
        (!textContent || !HoldsAnchoredItems(current))) {
        if (RunHoldTest(press) == HoldResult::kHeld) mode = TrackMode::kLiveRefresh;
    } else if (!creating && (pictureContent || (textScalable && controlAtPress))) {
        // Held still, the box shows its content while it changes, when an
        // image of the content can be made.
        if (RunHoldTest(press) == HoldResult::kHeld) {
            SetCursorById(-1);
            if (MakeContentPreview(&preview, target, scratch, controlAtPress)) mode = TrackMode::kShowContents;
        }
    }
    if (mode == TrackMode::kShowContents) {
        // The page is drawn without the box, which the feedback then shows.
        ShowContentsTracking = true;
        InvalidateItem(target, 0, false);
        SetItemDragMark(target, 1);
        UpdateWindowWithoutMarks();
    }
    if (!creating) SetCursorById(mode == TrackMode::kLiveRefresh ? kCursorLiveReshape : kCursorResize);
    const bool pictureFollows = pictureMeasurements || (pictureContent && mode == TrackMode::kShowContents);

    bool drawn = false, controlNow = (CurrentPressModifiers() & kModifierControl) != 0, firstLive = true;
    FixedPoint lastP{0, 0};
    FixedRect lastR = startRect;
    std::int16_t lastMode = kConstrainNone;
    std::uint16_t modifiers = 0;
    ShortPoint release = press;
    // With its content shown the box is outlined by its frame.
    auto drawFeedback = [&] {
        if (mode == TrackMode::kShowContents)
            DrawContentPreviewFrame(&preview, scratch, clip.ViewRegion(), clip.RulerRegion());
        else
            DrawDragFeedback(clip.ViewRegion(), clip.RulerRegion(), kNoHandle);
    };
    auto eraseFeedback = [&] {
        if (mode == TrackMode::kLiveRefresh) {
            // The live step drew the marks within the rulers.
            SetClipRegion(clip.RulerRegion());
            DrawRulerItemMarks();
            SetClipRegion(clip.ViewRegion());
        } else {
            drawFeedback();
        }
        DragFeedbackState = 0;
    };
    std::optional<TrackCapture> capture(std::in_place);
    TrackEvent event{};
    while (NextTrackEvent(&event)) {
        const bool controlBefore = controlNow;
        modifiers = HeldModifiers();
        FixedPoint p = SnappedHandlePoint(event.point, grab, snapH, snapV);
        const bool atEdge = !event.release && CanAutoScrollAt(ToPort(event.point));
        controlNow = (modifiers & kModifierControl) != 0;
        RestoreItemGeometry();
        if (creating) {
            FlipNewBoxHandle(p, hit, &check);
            modifiers &= static_cast<std::uint16_t>(~kModifierAlt);
        }
        const std::int16_t constrain = marquee ? kConstrainNone : ConstrainModeFor(modifiers);
        const HandleHit onScratch = ToHandleHit(*hit);
        if (drawn && mode != TrackMode::kLiveRefresh) {
            // The search starts from the last valid geometry.
            MoveItemHandle(onScratch, lastP.v, lastP.h, lastMode, controlBefore ? 1 : 0);
            if (CheckItemPlacement(scratch, &check, true) != 0) RestoreItemGeometry();
        }
        SearchHandlePosition(&p, *hit, &check, constrain, controlNow);
        const FixedRect r = ShapeRect(scratch);
        if (pictureFollows)
            pictureTarget = FollowPictureWhileResizing(scratch, target, pictureFrame, startRect, r,
                                                       controlNow && mode != TrackMode::kLiveRefresh, pictureOrigin);
        if (drawn && (r != lastR || atEdge || controlNow != controlBefore)) {
            RestoreItemGeometry();
            if (lastR != startRect) MoveItemHandle(onScratch, lastP.v, lastP.h, lastMode, controlBefore ? 1 : 0);
            eraseFeedback();
            drawn = false;
        }
        // The image would be scrolled with the window's pixels and cut at
        // the edge: it goes before the view moves and comes back whole
        // where the content lies after it.
        if (atEdge && !event.release && mode == TrackMode::kShowContents) {
            SetClipRegion(clip.ViewRegion());
            HideContentPreview(&preview);
        }
        if (atEdge && ViewAutoScroll(4, ToPort(event.point), clip.ViewRegion(), clip.RulerRegion(), 0)) {
            // The view moved under the mouse: the page point follows it.
            const FixedPoint scrolled = ScreenPointToPage(event.point);
            p = {scrolled.v + grab.v, scrolled.h + grab.h};
            SearchHandlePosition(&p, *hit, &check, constrain, controlNow);
        }
        if (!drawn) {
            RestoreItemGeometry();
            if (r != startRect) MoveItemHandle(onScratch, p.v, p.h, constrain, controlNow ? 1 : 0);
            lastP = p;
            lastR = r;
            lastMode = constrain;
            drawn = true;
            // The picture stays where it was on the page, or with Control
            // follows the stretched frame.
            if (pictureFollows && !marquee) PlaceScratchPictureAt(scratch, pictureTarget);
            if (mode == TrackMode::kLiveRefresh) {
                // The step works on the current item: a table's cell is
                // reshaped through its grid's box.
                std::uint8_t first = firstLive ? 1 : 0;
                ItemRecord* const saved = CurrentItem;
                CurrentItem = target;
                LiveReshapeStep(hit, clip.ViewRegion(), clip.RulerRegion(), textScalable, &first);
                CurrentItem = saved;
                firstLive = false;
            } else {
                if (mode == TrackMode::kShowContents) {
                    SetClipRegion(clip.ViewRegion());
                    DrawContentPreview(&preview, scratch, controlNow);
                }
                drawFeedback();
                DragFeedbackState = 1;
            }
            PaceTrackStep(!marquee && mode != TrackMode::kLiveRefresh);
        }
        if (event.release) {
            release = event.point;
            break;
        }
    }
    capture.reset();
    if (drawn) eraseFeedback();
    if (mode == TrackMode::kShowContents) {
        // The last image goes with the outline; the box is painted again.
        SetClipRegion(clip.ViewRegion());
        EndContentPreview(&preview);
        SetItemDragMark(target, 0);
        InvalidateItem(target, 0, false);
    }
    SnapCursor(0);
    EndPlacementCheck(&check);
    hit->item = RefOf(current);
    InitTrackRecord(&DragHandleHit);
    const FixedRect finalRect = ShapeRect(scratch);
    // A group's members moved with the scratch group: they go back first.
    if (!creating) RestoreItemGeometry();
    if (pictureFollows && mode != TrackMode::kLiveRefresh) {
        // The scratch item stands for the box as it was when the resize is
        // applied: its picture values go back with its geometry.
        std::memcpy(AsPictureBox(scratch)->pictureSettings, AsPictureBox(target)->pictureSettings,
                    sizeof AsPictureBox(scratch)->pictureSettings);
        scratch->cacheFlags = static_cast<std::uint16_t>(scratch->cacheFlags & ~kCacheContentTransform);
    }
    bool changed = false;
    if (mode == TrackMode::kLiveRefresh) {
        if (!firstLive) {
            // The first live step took the chain's arrows away for the track.
            ChainLinksSuppressed = false;
            ToggleChainLinksOf(target);
        }
        changed = !firstLive && finalRect != startRect;
        if (changed) {
            FollowMasterLinkAfterChange(target, startPage.pageNumber);
            MarkDocumentModified();
        }
    } else if (creating) {
        // A new box becomes an item below; the marquee's caller takes its
        // rectangle from the scratch item.
    } else if (!(modifiers & kModifierShift) && ((release.h == press.h && release.v == press.v) || finalRect == startRect)) {
        // A plain click, or a drag back to the start, changes nothing.
    } else {
        ApplyBoxResize(target, *hit, lastP, lastMode, controlNow, textScalable, startPage, finalRect,
                    (modifiers & kModifierShift) != 0, startScrollH, startScrollV);
        changed = true;
    }
    if (!creating) DisposeItemCopy();
    FreeItemGeometrySnapshot();
    ShowContentsTracking = false;
    if (creating && !marquee) {
        AddScratchItemToDocument(scratch, target);
        changed = true;
    }
    if (changed && current && current != target && (current->itemFlags & kItemTableFlag)) {
        GroupRecord* grid = current->kind == kItemGroup ? AsGroup(current) : GroupAt(current->group);
        if (grid) SetItemBoxRect(grid, target->geometry.box, true);
    }
    return changed;
}

bool TrackMarqueeRect(std::int16_t spreadIndex, FixedRect* out) {
    SpreadRecord* spread = CurrentDocument ? GetSpreadByIndex(spreadIndex) : nullptr;
    if (!spread) return false;
    ItemRecord* group = AllocItemRecord(kItemGroup, true);
    if (!group) return false;
    const FixedPoint at = ScreenPointToPage(CurrentPressPoint());
    group->kind = kItemGroup;
    group->shape = kShapeRectangle;
    group->geometry.box = {at.v, at.h, at.v, at.h};
    group->spread = RefOf(spread);
    ItemRecord* savedScratch = ToolScratchItem;
    ToolScratchItem = group;
    HandleHitRecord hit{};
    InitTrackRecord(&hit);
    MakeBoxHandleHit(&hit, group, 8);
    TrackBoxHandle(&hit, true);
    *out = ShapeRect(group);
    ToolScratchItem = savedScratch;
    FreeItemRecord(group);
    return out->right > out->left || out->bottom > out->top;
}
