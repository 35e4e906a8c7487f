#include "editing/line_tracking.h"

#include "editing/item_redraw.h"
#include "model/document_view_hooks.h"
#include "model/item_rewrap.h"
#include "platform/graphics_port.h"

#include <optional>

#include "editing/chain_link_arrows.h"
#include "editing/current_tool.h"
#include "editing/drag_feedback.h"
#include "editing/handle_search.h"
#include "editing/item_drag.h"
#include "editing/live_reshape.h"
#include "editing/snap_hooks.h"
#include "editing/text_undo.h"
#include "editing/track_record.h"
#include "editing/undo_state.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/drag_state.h"
#include "model/geometry_snapshot.h"
#include "model/item_caches.h"
#include "model/item_handles.h"
#include "model/item_invalidation.h"
#include "model/item_placement.h"
#include "model/master_links.h"
#include "model/mouse_drag.h"
#include "model/new_item_hooks.h"
#include "model/ruler_marks.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/undo_recording.h"
#include "text/reflow.h"
#include "text/text_selection_display.h"
#include "text/undo_record.h"
#include "ui/busy_cursor.h"
#include "ui/event_polling.h"

namespace {

// The handle's point for the mouse at a screen point, taken to a guide
// within the snap distance; grab is the offset from the mouse to the handle.
FixedPoint SnappedHandlePoint(ShortPoint screen, FixedPoint grab) {
    QueueEventRecord record{};
    record.h = screen.h;
    record.v = screen.v;
    return SnapMouseCorner(0, &record, true, true, grab.v, grab.h, 0, 0);
}

constexpr std::int16_t kCursorLiveReshape = 44;
constexpr std::uint8_t kArrowheadBits = 0x3C;

// With the Content tool, the caret of the current text box goes while its
// line changes; the blink brings it back.
void HideCaretOfCurrentBox() {
    if (CurrentTool == kToolContent && AsTextBox(CurrentItem) && TextCaretVisible) SetTextCaretShown(false);
}

void ApplyLineEnds(ItemRecord* line, const ItemRecord* scratch, const PageLocation& startPage, std::int16_t scrollH,
                   std::int32_t scrollV) {
    HideCaretOfCurrentBox();
    ItemChangeSubKind = 0;
    PrepareUndo(kUndoItemChange);
    // Undo brings the view back to where it stood when the drag began.
    UndoState.recordView.scrollH = scrollH;
    UndoState.recordView.scrollV = scrollV;
    KeepUndoGeometryOf(line);
    ToggleChainLinksOf(line);
    ShapeRegion oldWrap;
    GetItemUpdateRegion(line, &oldWrap);
    InvalidateItem(line, 0, false);
    line->lineFlags = static_cast<std::uint8_t>((line->lineFlags & ~kArrowheadBits) | (scratch->lineFlags & kArrowheadBits));
    SetItemBoundPoints(line, scratch->geometry.ends[0], scratch->geometry.ends[1], true);
    FollowMasterLinkAfterChange(line, startPage.pageNumber);
    InvalidateItem(line, 0, line->kind == kItemTextBox);
    InvalidateItem(line, 16, true);
    InvalidateItemAndWrap(line, &oldWrap, false);
    DisposeShapeRegion(&oldWrap);
    ReflowChangedText(0);
    MarkDocumentModified();
    ToggleChainLinksOf(line);
}

}  // namespace

bool TrackLineEnd(HandleHitRecord* hit, bool creating) {
    ItemRecord* current = CurrentItem;
    if (!creating && (!current || !ShapeInMask(current->shape, kStraightLineMask))) return false;
    const ShortPoint press = CurrentPressPoint();
    const std::int16_t dragSpread = StartTrackView();
    ItemRecord* scratch = creating ? ToolScratchItem : CopyItemRecord(current);
    if (!scratch) return false;
    PageLocation startPage{};
    startPage.pageNumber = 0xFFFF;
    if (!creating) LocateItemPage(&startPage, current, true);
    hit->item = RefOf(scratch);
    SaveItemGeometry(scratch, true);
    PlacementCheck check;
    BeginPlacementCheck(scratch, kPlacementResize, &check, creating ? current : nullptr);
    const FixedPoint start = GetItemHandlePoint(ToHandleHit(*hit));
    FixedPoint grab{0, 0};
    if (!creating) {
        const FixedPoint pressed = ScreenPointToPage(press);
        grab = {start.v - pressed.v, start.h - pressed.h};
    }
    TrackClip clip;
    DragHandleHit = *hit;
    DragFeedbackSpread = dragSpread;

    TrackMode mode = TrackMode::kNormal;
    if (!creating && RunHoldTest(press) == HoldResult::kHeld) {
        mode = IsLiveRefreshPreferred() ? TrackMode::kLiveRefresh : TrackMode::kShowContents;
        if (mode == TrackMode::kLiveRefresh) SetCursorById(kCursorLiveReshape);
    }
    if (!creating) HideCaretOfCurrentBox();
    if (mode == TrackMode::kShowContents) {
        // The page is drawn without the line, which the feedback then shows.
        ShowContentsTracking = true;
        InvalidateItem(current, 0, false);
        SetItemDragMark(current, 1);
        UpdateWindowWithoutMarks();
    }
    const std::int16_t startScrollH = CurrentDocument ? CurrentDocument->scrollH : 0;
    const std::int32_t startScrollV = CurrentDocument ? CurrentDocument->scrollV : 0;

    bool drawn = false, firstLive = true;
    FixedPoint last = start;
    auto eraseFeedback = [&] {
        if (mode == TrackMode::kLiveRefresh) {
            // The live step drew the marks within the rulers.
            SetClipRegion(clip.RulerRegion());
            DrawRulerItemMarks();
            SetClipRegion(clip.ViewRegion());
        } else {
            DrawDragFeedback(clip.ViewRegion(), clip.RulerRegion(), kNoHandle);
        }
        DragFeedbackState = 0;
    };
    const HandleHit onScratch = ToHandleHit(*hit);
    std::optional<TrackCapture> capture(std::in_place);
    TrackEvent event{};
    while (NextTrackEvent(&event)) {
        FixedPoint p = SnappedHandlePoint(event.point, grab);
        std::uint16_t modifiers = HeldModifiers();
        if (creating) modifiers &= static_cast<std::uint16_t>(~kModifierAlt);
        if (scratch->shape == kShapeOrthogonalLine) modifiers |= kModifierShift;
        SearchLineEndPosition(&p, *hit, &check, modifiers);
        ShortPoint port = event.point;
        if (CurrentPort()) ScreenPointToPort(&port);
        if (!event.release && CanAutoScrollAt(port)) {
            if (drawn) {
                MoveItemHandle(onScratch, last.v, last.h, kConstrainNone);
                eraseFeedback();
                drawn = false;
            }
            // The feedback, its ruler marks with it, is already gone: the
            // scroll has no marks of the line to lift off the rulers and put
            // back (which kind 1 would do, drawing them where none are).
            if (ViewAutoScroll(4, port, clip.ViewRegion(), clip.RulerRegion(), 0)) {
                const FixedPoint scrolled = ScreenPointToPage(event.point);
                p = {scrolled.v + grab.v, scrolled.h + grab.h};
                SearchLineEndPosition(&p, *hit, &check, modifiers);
            }
        }
        if (!drawn || p != last) {
            if (drawn) {
                MoveItemHandle(onScratch, last.v, last.h, kConstrainNone);
                eraseFeedback();
            }
            last = p;
            drawn = true;
            MoveItemHandle(onScratch, p.v, p.h, kConstrainNone);
            if (mode == TrackMode::kLiveRefresh) {
                std::uint8_t first = firstLive ? 1 : 0;
                LiveReshapeStep(hit, clip.ViewRegion(), clip.RulerRegion(), false, &first);
                firstLive = false;
            } else {
                DrawDragFeedback(clip.ViewRegion(), clip.RulerRegion(), kNoHandle);
                DragFeedbackState = 1;
            }
            PaceTrackStep(true);
        }
        if (event.release) break;
    }
    capture.reset();
    if (drawn) eraseFeedback();
    if (mode == TrackMode::kShowContents) SetItemDragMark(current, 0);
    SnapCursor(0);
    EndPlacementCheck(&check);
    hit->item = RefOf(current);
    InitTrackRecord(&DragHandleHit);
    bool changed = false;
    if (mode == TrackMode::kLiveRefresh) {
        if (!firstLive) {
            // The first live step took the chain's arrows away for the track.
            ChainLinksSuppressed = false;
            ToggleChainLinksOf(current);
        }
        changed = !firstLive && last != start;
        if (changed) {
            FollowMasterLinkAfterChange(current, startPage.pageNumber);
            MarkDocumentModified();
        }
    } else if (creating) {
        // The ends are the line's; its outline is built when it is drawn.
        SetItemBoundPoints(scratch, scratch->geometry.ends[0], scratch->geometry.ends[1], false);
    } else if (last == start) {
        // Back where it started: nothing to record.
        if (mode == TrackMode::kShowContents) InvalidateItem(current, 0, false);
    } else {
        ApplyLineEnds(current, scratch, startPage, startScrollH, startScrollV);
        changed = true;
    }
    if (!creating) DisposeItemCopy();
    FreeItemGeometrySnapshot();
    ShowContentsTracking = false;
    if (creating) {
        AddScratchItemToDocument(scratch, current);
        changed = true;
    }
    return changed;
}
