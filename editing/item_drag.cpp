#include "editing/item_drag.h"

#include <cstdlib>
#include <optional>

#include "callbacks/callback_registry.h"
#include "editing/chain_link_arrows.h"
#include "editing/current_tool.h"
#include "editing/drag_feedback.h"
#include "editing/handle_search.h"
#include "editing/item_drag_state.h"
#include "editing/item_redraw.h"
#include "editing/moved_text.h"
#include "editing/selection_marks.h"
#include "editing/snap_hooks.h"
#include "editing/text_undo.h"
#include "editing/track_record.h"
#include "editing/window_drop.h"
#include "geometry/regions/shape_region.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "model/document_view_hooks.h"
#include "model/drag_state.h"
#include "model/geometry_snapshot.h"
#include "model/group.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_checks.h"
#include "model/item_delete.h"
#include "model/item_handles.h"
#include "model/item_invalidation.h"
#include "model/item_list.h"
#include "model/item_outline.h"
#include "model/item_painting.h"
#include "model/item_regions.h"
#include "model/item_rewrap.h"
#include "model/item_services.h"
#include "model/master_links.h"
#include "model/measurements_requests.h"
#include "model/mouse_drag.h"
#include "model/mouse_hits.h"
#include "model/preference_records.h"
#include "model/ruler_marks.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/undo_recording.h"
#include "model/view_state.h"
#include "pictures/item_offscreen.h"
#include "platform/graphics_port.h"
#include "platform/message_parameters.h"
#include "platform/offscreen.h"
#include "system/window/cursor.h"
#include "system/window/input.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "text/text_selection_display.h"
#include "text/undo_record.h"
#include "ui/busy_cursor.h"
#include "ui/current_event.h"
#include "ui/cursor_ids.h"
#include "ui/document_windows.h"
#include "ui/event_polling.h"
#include "ui/program_frame.h"

namespace {

constexpr std::int16_t kCursorBusy = -1;
constexpr std::int16_t kCursorLiveDrag = 45;
constexpr std::int16_t kCursorLibraryDocument = 32;
constexpr std::int32_t kCallbackItemMoved = 176;
// Bit 9 of the view flags: the document shows thumbnails.
constexpr std::uint16_t kThumbnailsShown = 0x0200;

bool Held(int key) { return (sys::GetAsyncKeyState(key) & 0x8000) != 0; }

// The rectangle the handles of the item stand on (the outer form with the
// frame).
FixedRect ShapeRect(const ItemRecord* item, bool outer = false) {
    FixedRect r{};
    GetModelItemShapeRect(item, &r, outer);
    return r;
}

FixedPoint TopLeft(const FixedRect& r) { return {r.top, r.left}; }

ShortPoint ToPort(ShortPoint screen) {
    if (CurrentPort()) ScreenPointToPort(&screen);
    return screen;
}

bool IsTableCell(const ItemRecord* item) { return item && (item->itemFlags & kItemTableFlag) && item->kind != kItemGroup; }

// The constrained group whose box the item is, or none.
GroupRecord* ConstrainedGroupOfBox(ItemRecord* item) {
    GroupRecord* group = item ? GroupAt(item->group) : nullptr;
    if (group && (group->groupFlags & kGroupConstrained) && GetGroupMember(group, 0) == item) return group;
    return nullptr;
}

// Brings the window up to date at once, without the selection marks that
// a paint draws over the current item: the drag draws and removes those
// itself, in XOR.
void UpdateWindowNow() {
    if (GraphicsPort* port = CurrentPort(); port && port->window) {
        const bool marks = SelectionMarksOnPaint;
        SelectionMarksOnPaint = false;
        sys::UpdateWindow(port->window);
        SelectionMarksOnPaint = marks;
    }
}

// The moved item's wrap area before the change, when text can wrap round
// it: the text it leaves is rewrapped as well as the text it reaches.
ShapeRegion OldAreaOf(ItemRecord* item) {
    ShapeRegion area{};
    if (AffectsTextWrap(item)) GetItemUpdateRegion(item, &area);
    return area;
}

bool LinkingToolCurrent() { return CurrentTool == kToolLinking || CurrentTool == kToolUnlinking; }

void ToggleChainLinksOfCurrent() {
    if (LinkingToolCurrent() && AsTextBox(CurrentItem)) DrawTextChainLinks(CurrentItem);
}

void SetCursorForCurrentItem() {
    std::int16_t id = kCursorMove;
    if (CurrentItem && IsItemLocked(CurrentItem)) id = kCursorLocked;
    else if (!CurrentItem || CurrentItem->anchorId != 0 || (CurrentDocument && (CurrentDocument->settings.displayFlags & kThumbnailsShown)))
        id = kCursorArrow;
    SetCursorById(id);
}

// After the window was painted without the selection's look: the
// highlighted outline and the marks of the current item come back.
void ShowSelectionAgain() {
    if (CurrentItem) MarkSelectedItem(CurrentItem, true);
}

void EndLiveDrag() {
    LiveDragFlag = 0;
    SetCursorLock(false);
}

void ShowFeedbackImage(sys::DrawObject view, sys::DrawObject ruler) {
    DragFeedbackImage = FeedbackImage;
    DrawDragFeedback(view, ruler, FeedbackImage);
}

void DisposeFeedbackImage() {
    if (FeedbackImage != kNoHandle && FeedbackImage != 1) DisposeOffscreenBuffer(FeedbackImage);
    FeedbackImage = kNoHandle;
    DragFeedbackImage = kNoHandle;
}

std::uint16_t DragDelay() {
    const ApplicationPreferences* preferences = GetApplicationPreferences();
    return preferences ? static_cast<std::uint16_t>(preferences->dragDelay) : 0xFFFF;
}

void SendItemMovedCallback(ItemRecord* item) {
    if (!item || item->kind != kItemModule) return;
    std::uint32_t record[6] = {};
    record[2] = RefOf(item);
    DispatchModuleCallback(-1, kCallbackItemMoved, record);
}

// The live start position: where the moved item stood at the first live
// step; the Shift constraint of Live Refresh measures from the start place.
FixedPoint gLiveStart{0, 0};
FixedPoint gLiveReference{0, 0};

}  // namespace

// --- Marks and targets ---------------------------------------------------------------

void SetItemDragMark(ItemRecord* item, std::int16_t on) {
    if (!item) return;
    auto mark = [on](ItemRecord* it) {
        if (on & 1) it->cacheFlags |= kCacheHiddenWhileDragged;
        else it->cacheFlags &= static_cast<std::uint16_t>(~kCacheHiddenWhileDragged);
    };
    if (item->kind != kItemGroup) {
        mark(item);
        return;
    }
    const std::int16_t spread = GetItemSpreadIndex(item);
    for (ItemRecord* it = GetSpreadFirstItem(spread, false); it; it = GetNextItem(it, false))
        if (it != item && IsItemInGroup(it, item)) mark(it);
}

ItemRecord* DragReportedItem(ItemRecord* current) {
    if (IsTableCell(current)) {
        if (GroupRecord* grid = GroupAt(current->group)) return grid;
    }
    return current;
}

ItemRecord* DragMovedItem(ItemRecord* reported) {
    if (GroupRecord* group = ConstrainedGroupOfBox(reported)) return group;
    return reported;
}

// --- The wait ------------------------------------------------------------------------

namespace {

// The caret of the current text box under the Content tool would blink
// through the moving image and be left behind where the box was.
void HideCaretOfCurrentTextBox() {
    if (CurrentTool == kToolContent && AsTextBox(CurrentItem) && TextCaretVisible) SetTextCaretShown(false);
}

}  // namespace

bool WaitForDragStart(std::int16_t snap, std::int16_t allowDelayed) {
    const QueueEventRecord pressEvent = GetCurrentEvent();
    const ShortPoint press = ToPort({pressEvent.h, pressEvent.v});
    ItemRecord* const held = DragReportedItem(CurrentItem);
    bool delayed = allowDelayed != 0 && held && held->anchorId == 0;
    ItemRecord* const image = DragMovedItem(held);
    const bool livePreferred = IsLiveRefreshPreferred();

    FeedbackImage = kNoHandle;
    const std::uint32_t start = TicksNow();
    const std::uint16_t delay = DragDelay();
    std::optional<TrackCapture> capture(std::in_place);
    std::optional<TrackClip> clip;
    bool scratchMade = false, liveEntered = false;
    // The wait cursor stands only while the image is made.
    sys::CursorHandle pressCursor{};
    const int width = sys::GetSystemMetric(sys::kMetricDoubleClickWidth);
    const int height = sys::GetSystemMetric(sys::kMetricDoubleClickHeight);

    bool result = false;
    for (;;) {
        if (delayed && FeedbackImage == kNoHandle && TicksNow() - start >= delay) {
            if (livePreferred) {
                SetCursorById(kCursorLiveDrag);
                LiveDragFlag = 1;
                SetCursorLock(true);
                liveEntered = true;
            } else {
                pressCursor = sys::GetCursorShape();
                SetCursorById(kCursorBusy);
            }
            FeedbackImage = 1;
            ItemImageRendering = true;
            // Not inverted: the feedback is copied in XOR, which inverts
            // the window under the image's black.
            const Handle made = RenderItemsOffscreen(image, nullptr, ItemViewScale(), nullptr, 0x61C & ~kRenderInvert,
                                                     kFormatMarked, nullptr, nullptr);
            ItemImageRendering = false;
            FeedbackImage = made;
            if (made != kNoHandle) {
                HideCaretOfCurrentTextBox();
                scratchMade = CopyItemRecord(held) != nullptr;
                clip.emplace();
                DrawSelectionMarks(nullptr, 0);
                InvalidateItem(image, 0, false);
                if (!livePreferred) SetItemDragMark(image, 1);
                UpdateWindowNow();
                if (!livePreferred) {
                    ShowFeedbackImage(clip->ViewRegion(), clip->RulerRegion());
                } else {
                    SetClipRegion(clip->RulerRegion());
                    if (!ViewScrolling) DrawRulerItemMarks();
                    SetClipRegion(clip->ViewRegion());
                }
                ToggleChainLinksOfCurrent();
                ChainLinksSuppressed = true;
            }
            delayed = false;
            // A handle of 0 would ask for the busy cursor again.
            if (!livePreferred) {
                if (pressCursor) SetCursorHandle(pressCursor);
                else SetCursorForCurrentItem();
            }
        }
        SnapCursor(snap != 0);
        sys::QueuedMessage m;
        if (sys::PeekWindowMessage(&m, 0, sys::kMessageMouseMove, sys::kMessageLeftButtonUp, sys::kPeekNoRemove)) {
            const bool release = m.message == sys::kMessageLeftButtonUp;
            const ShortPoint at = ToPort({static_cast<std::int16_t>(m.point.x), static_cast<std::int16_t>(m.point.y)});
            const bool far = std::abs(at.h - press.h) >= width || std::abs(at.v - press.v) >= height;
            // A release far from the press is the drag's own last event: it
            // stays queued for the drag.
            if (!(release && far)) sys::PeekWindowMessage(&m, 0, m.message, m.message, sys::kPeekRemove);
            if (far) {
                result = true;
                break;
            }
            if (release) break;
            continue;
        }
        if (!Held(sys::kKeyLeftButton)) break;
        // Wake for the next mouse message, or when the delay runs out.
        int wait = 50;
        if (delayed) {
            const std::uint32_t elapsed = TicksNow() - start;
            const std::uint32_t left = elapsed >= delay ? 0 : delay - elapsed;
            wait = std::min<int>(wait, static_cast<int>(TicksToMilliseconds(left)) + 1);
        }
        sys::WaitForQueueEvent(sys::kQueueMouse, wait);
    }
    capture.reset();

    const bool imageMade = FeedbackImage != kNoHandle;
    if (imageMade) {
        if (!livePreferred) {
            DrawDragFeedback(clip->ViewRegion(), clip->RulerRegion(), FeedbackImage);
        } else {
            SetClipRegion(clip->RulerRegion());
            if (!ViewScrolling) DrawRulerItemMarks();
        }
        DragFeedbackImage = kNoHandle;
        if (scratchMade) DisposeItemCopy();
        clip.reset();
    }
    if (!result && imageMade) {
        SetItemDragMark(image, 0);
        InvalidateItem(image, 0, false);
        UpdateWindowNow();
        ShowSelectionAgain();
        DisposeFeedbackImage();
        ChainLinksSuppressed = false;
        ToggleChainLinksOfCurrent();
    }
    if (!result && liveEntered) {
        EndLiveDrag();
        SetCursorForCurrentItem();
    }
    return result;
}

// --- Shared steps -------------------------------------------------------------------

void PutScratchBackAtLast(ItemDragState& drag) {
    MoveItemHandle(ToHandleHit(drag.record), drag.last.v, drag.last.h, drag.lastMode);
}

void EraseDragFeedback(ItemDragState& drag) {
    if (drag.live) {
        if (!ViewScrolling) {
            SetClipRegion(drag.clip->RulerRegion());
            DrawRulerItemMarks();
            SetClipRegion(drag.clip->ViewRegion());
        }
    } else {
        DrawDragFeedback(drag.clip->ViewRegion(), drag.clip->RulerRegion(), FeedbackImage);
    }
    DragFeedbackState = 0;
}

void LeaveLiveRefresh(ItemDragState& drag) {
    if (!drag.live) return;
    drag.liveMode = 2;
    LiveRefreshDragStep(drag.moved, drag.clip->ViewRegion(), drag.clip->RulerRegion(), &drag.liveMode);
    drag.live = false;
    DragFeedbackImage = FeedbackImage;
    DragFeedbackState = 1;
    FreeItemGeometrySnapshot();
    GeometrySnapshot = drag.asideSnapshot;
    GeometrySnapshotCursor = drag.asideCursor;
    drag.asideSnapshot = kNoHandle;
}

namespace {

// The live snapshot starts again from the moved item, so that the restore
// of the next step leaves it where it now stands.
void RestartLiveSnapshot(ItemDragState& drag) {
    FreeItemGeometrySnapshot();
    SaveItemGeometry(drag.moved, true);
}

}  // namespace

void ReleaseDragClip(ItemDragState& drag) {
    if (drag.clipSlot) drag.clipSlot->reset();
    drag.clip = nullptr;
}

void RebuildDragClip(ItemDragState& drag) {
    if (!drag.clipSlot) return;
    drag.clipSlot->emplace();
    drag.clip = &**drag.clipSlot;
}

void RestartFromKeptSnapshot(ItemDragState& drag) {
    if (drag.keptSnapshot == kNoHandle) return;
    FreeItemGeometrySnapshot();
    Handle copy = drag.keptSnapshot;
    if (CloneHandleInPlace(&copy) != 0 || copy == kNoHandle) return;
    // The paths of path entries belong to each list: the copy gets its own.
    const std::int32_t count = CountSnapshotEntries(copy);
    for (std::int32_t i = 0; i < count; ++i) {
        GeometrySnapshotEntry& e = DerefHandleAs<GeometrySnapshotEntry>(copy)[i];
        if (!ShapeInMask(e.shape, kOwnPathShapeMask) || e.geometry.path == kNoHandle) continue;
        Handle path = e.geometry.path;
        if (CloneHandleInPlace(&path) != 0) path = kNoHandle;
        DerefHandleAs<GeometrySnapshotEntry>(copy)[i].geometry.path = path;
    }
    LockHandle(copy);
    GeometrySnapshot = copy;
    GeometrySnapshotCursor = drag.keptCursor;
}

void LiveRefreshDragStep(ItemRecord* target, sys::DrawObject viewRegion, sys::DrawObject rulerRegion, std::uint8_t* mode) {
    ItemRecord* scratch = ToolScratchItem;
    if (!target || !scratch || !mode) return;
    SetClipRegion(rulerRegion);
    if (!ViewScrolling) DrawRulerItemMarks();
    SetClipRegion(viewRegion);
    FixedPoint p = TopLeft(ShapeRect(scratch, true));
    if (*mode == 1) {
        // Where the item stood before its first live step: leaving Live
        // Refresh puts it back there.
        gLiveStart = TopLeft(ShapeRect(target, true));
        SetItemDragMark(target, 0);
        *mode = 0;
    } else if (*mode == 2) {
        p = gLiveStart;
        EndLiveDrag();
        SetCursorForCurrentItem();
    }
    ShapeRegion oldArea = OldAreaOf(target);
    InvalidateItem(target, 1, true);
    const FixedPoint c = TopLeft(ShapeRect(target, true));
    if (GetCurrentEvent().modifiers & kModifierShift) {
        // The move keeps to the axis along which it went farther.
        const FixedPoint r = gLiveReference;
        if (std::abs(p.h - r.h) < std::abs(p.v - r.v)) p.h = r.h;
        else p.v = r.v;
    }
    MoveItemWithGroup(target, p.h - c.h, p.v - c.v, true);
    RedrawChangedItem(target, 1, &oldArea, true);
    DisposeShapeRegion(&oldArea);
    SendItemMovedCallback(target);
    if (*mode == 2) {
        DrawDragFeedback(viewRegion, rulerRegion, FeedbackImage);
    } else {
        SetClipRegion(rulerRegion);
    }
}

// --- The drag ------------------------------------------------------------------------

namespace {

// Moves the drag onto another spread of the current document.
void ChangeDragSpread(ItemDragState& drag, const PageLocation& location) {
    if (drag.drawn) {
        PutScratchBackAtLast(drag);
        LeaveLiveRefresh(drag);
        EraseDragFeedback(drag);
        drag.drawn = false;
    }
    drag.dragSpread = static_cast<std::int16_t>(location.spreadIndex);
    CurrentDocument->currentSpread = drag.dragSpread;
    SetSpreadOrigin(drag.dragSpread);
    DragFeedbackSpread = drag.dragSpread;
    if (SpreadRecord* spread = GetSpreadByIndex(drag.dragSpread)) drag.scratch->spread = RefOf(spread);
    EndPlacementCheck(&drag.check);
    BeginPlacementCheck(drag.scratch, kPlacementMove, &drag.check, nullptr);
    ReleaseDragClip(drag);
    if (GraphicsPort* port = CurrentPort()) ClipToShortRect(port->portRect);
    RebuildDragClip(drag);
}

void WaitForButtonUp() {
    while (Held(sys::kKeyLeftButton)) sys::WaitForQueueEvent(sys::kQueueMouse, 20);
    sys::QueuedMessage m;
    while (sys::PeekWindowMessage(&m, 0, sys::kMessageMouseMove, sys::kMessageLeftButtonUp, sys::kPeekRemove)) {
    }
}

}  // namespace

void DragSelectedItems(std::uint8_t memberDrag) {
    ItemRecord* const current = CurrentItem;
    if (!current || !CurrentDocument) return;
    if (IsItemLocked(current) || current->anchorId != 0) {
        // Held fast: the press is absorbed until the button comes up.
        WaitForButtonUp();
        return;
    }
    const QueueEventRecord pressEvent = GetCurrentEvent();
    const ShortPoint pressScreen{pressEvent.h, pressEvent.v};
    // The steps lend the current event their points; the press comes back.
    struct KeepEvent {
        QueueEventRecord saved;
        ~KeepEvent() { GetCurrentEvent() = saved; }
    } keepEvent{pressEvent};

    ItemDragState drag;
    drag.memberDrag = memberDrag != 0;
    drag.reported = DragReportedItem(current);
    drag.moved = DragMovedItem(drag.reported);
    drag.dragSpread = StartTrackView();
    drag.startSpread = drag.dragSpread;
    drag.scratch = CopyItemRecord(drag.reported);
    if (!drag.scratch) return;
    DragFeedbackSpread = drag.dragSpread;
    PageLocation startPage{};
    startPage.pageNumber = 0xFFFF;
    LocateItemPage(&startPage, drag.reported, true);
    drag.startPage = startPage.pageNumber;

    // Every other document gets its scroll position back at the end.
    std::int32_t savedScroll[25][2] = {};
    for (std::int16_t slot = 24; slot >= 0; --slot) {
        const DocumentRecord* record = IsDocumentSlotInUse(slot) ? GetDocumentRecord(slot) : nullptr;
        if (!record) continue;
        savedScroll[slot][0] = record->scrollH;
        savedScroll[slot][1] = record->scrollV;
    }
    drag.sourceSlot = CurrentDocumentSlot;

    // The kept snapshot holds the start geometry for the way back.
    SaveItemGeometry(drag.scratch, true);
    drag.keptSnapshot = GeometrySnapshot;
    drag.keptCursor = GeometrySnapshotCursor;
    GeometrySnapshot = kNoHandle;
    SaveItemGeometry(drag.scratch, true);

    BeginPlacementCheck(drag.scratch, kPlacementMove, &drag.check, nullptr);
    const FixedPoint grab = ScreenPointToPage(pressScreen);
    MakeBoxHandleHit(&drag.record, drag.scratch, 0);
    drag.last = GetItemHandlePoint(ToHandleHit(drag.record));
    FixedPoint offset{drag.last.v - grab.v, drag.last.h - grab.h};
    drag.startRect = ShapeRect(drag.scratch);
    drag.lastRect = drag.startRect;
    Fixed sizeV = drag.startRect.bottom - drag.startRect.top, sizeH = drag.startRect.right - drag.startRect.left;
    drag.transformed = IsItemTransformed(drag.scratch);
    if (drag.transformed) {
        FixedRect bounds;
        GetItemBounds(drag.scratch, &bounds, false, 0);
        drag.boundsOffset = {bounds.top - drag.startRect.top, bounds.left - drag.startRect.left};
        offset.v += drag.boundsOffset.v;
        offset.h += drag.boundsOffset.h;
        sizeV = bounds.bottom - bounds.top;
        sizeH = bounds.right - bounds.left;
    }

    std::optional<TrackClip> clip(std::in_place);
    // Undo brings the view back to where the item was picked up, however far
    // the drag scrolled it.
    const std::int16_t startScrollH = CurrentDocument->scrollH;
    const std::int32_t startScrollV = CurrentDocument->scrollV;
    drag.clipSlot = &clip;
    drag.clip = &*clip;
    WindowDropState drop;
    std::optional<TrackCapture> capture(std::in_place);

    drag.live = LiveDragFlag != 0;
    const bool liveAtStart = drag.live;
    const FixedPoint movedStart = TopLeft(ShapeRect(drag.moved, true));
    const std::uint8_t changesAtStart = CurrentDocument->changeFlags;
    drag.scratchKind = drag.scratch->kind;
    if (drag.live) {
        if (drag.scratch->kind == kItemGroup || ConstrainedGroupOfBox(drag.reported)) drag.scratch->kind = kItemPlain;
        drag.asideSnapshot = GeometrySnapshot;
        drag.asideCursor = GeometrySnapshotCursor;
        GeometrySnapshot = kNoHandle;
        SaveItemGeometry(drag.moved, true);
        ItemRecord* const saved = CurrentItem;
        if (drag.memberDrag) CurrentItem = GetOutermostGroup(CurrentItem);
        PrepareUndo(kUndoItemChange);
        CurrentItem = saved;
        KeepUndoGeometryOf(drag.moved);
        UndoState.recordView.scrollH = CurrentDocument->scrollH;
        UndoState.recordView.scrollV = CurrentDocument->scrollV;
        gLiveReference = TopLeft(ShapeRect(drag.moved, true));
        drag.liveMode = 1;
    }

    TrackEvent event{};
    event.point = pressScreen;
    ShortPoint releaseScreen = pressScreen;
    while (NextTrackEvent(&event)) {
        drag.inDoc = true;
        QueueEventRecord& record = GetCurrentEvent();
        record.h = event.point.h;
        record.v = event.point.v;
        record.modifiers = HeldModifiers();
        const sys::WindowHandle under = sys::WindowFromPoint({event.point.h, event.point.v});
        if (under && IsWindowOrDescendant(GetFrameWindow(), under)) drag.exportCancelled = false;
        GraphicsPort* port = CurrentPort();
        const sys::WindowHandle own = port ? port->window : 0;
        // Outside every window of the program lies the desktop or another
        // program's window, where a picture can go.
        const bool otherProgram = !under && IsPictureLeavingProgram(drag.moved, {event.point.h, event.point.v});
        if ((!under && !otherProgram) || under == own || under == GetMdiClientWindow() || IsClipboardDocumentWindow(under)) {
            PageLocation location{};
            MouseLocatePage(&location);
            if (location.spreadIndex != 0 && location.spreadIndex != static_cast<std::uint16_t>(drag.dragSpread) &&
                drag.scratch->group == kNoItem && GetSpreadByIndex(static_cast<std::int16_t>(location.spreadIndex)))
                ChangeDragSpread(drag, location);
        } else if (RunWindowTargetStage(drag, drop, under, &event.point)) {
            if (drag.exported) break;
        }
        // Over a library's cells the pointer is not snapped to guides.
        const bool snap = drag.inDoc;
        if (!drag.drawn && drag.inDoc) {
            if (IsLibraryDocumentSlot(CurrentDocumentSlot)) {
                SetCursorById(kCursorLibraryDocument);
                drag.inDoc = false;
            } else if (!drag.live) {
                SetCursorForCurrentItem();
            }
            EraseLibrarySquare(drop);
        }
        QueueEventRecord snapped = record;
        FixedPoint p = SnapMouseCorner(0, &snapped, snap, snap, offset.v, offset.h, sizeV, sizeH);
        if (drag.transformed) {
            p.v -= drag.boundsOffset.v;
            p.h -= drag.boundsOffset.h;
        }
        const std::int16_t mode = drag.live ? kConstrainNone : ConstrainModeFor(record.modifiers);
        if (drag.drawn) PutScratchBackAtLast(drag);
        SearchHandlePosition(&p, drag.record, &drag.check, mode, false);
        const FixedRect n = ShapeRect(drag.scratch);
        const ShortPoint portPoint = ToPort(event.point);
        const bool atEdge = !event.release && CanAutoScrollAt(portPoint);
        if (drag.drawn && (!drag.inDoc || atEdge || !(n == drag.lastRect))) {
            PutScratchBackAtLast(drag);
            EraseDragFeedback(drag);
            drag.drawn = false;
        }
        if (!event.release && drag.inDoc) {
            RestoreItemGeometry();
            if (atEdge) {
                if (drag.live) {
                    InvalidateItem(CurrentItem, 0, true);
                    SetItemDragMark(CurrentItem, 1);
                    UpdateWindowNow();
                }
                ViewAutoScroll(4, portPoint, drag.clip->ViewRegion(), drag.clip->RulerRegion(), 0);
                if (drag.live) SetItemDragMark(CurrentItem, 0);
            }
        }
        if (drag.drawn == drag.inDoc && n == drag.lastRect) {
            // Nothing to redraw; the palette reads the box of the scratch
            // item, which the search may have left at another place. n is
            // the box itself: it is put back as it is, not outset, or the
            // feedback drawn at the last size would be taken away at
            // another.
            if (drag.inDoc && IsMeasurementsPaletteShown() && !ShapeInMask(drag.scratch->shape, kLineShapeMask | kOwnPathShapeMask))
                SetItemBoxRect(drag.scratch, n, true);
        } else if (drag.inDoc) {
            MoveItemHandle(ToHandleHit(drag.record), p.v, p.h, mode);
            if (drag.live) {
                LiveRefreshDragStep(drag.moved, drag.clip->ViewRegion(), drag.clip->RulerRegion(), &drag.liveMode);
                RestartLiveSnapshot(drag);
            } else {
                DragFeedbackImage = FeedbackImage;
                DrawDragFeedback(drag.clip->ViewRegion(), drag.clip->RulerRegion(), FeedbackImage);
                DragFeedbackState = 1;
            }
            drag.lastMode = mode;
            drag.last = p;
            drag.lastRect = n;
            // The palette's refresh paces the steps when it is shown.
            if (!IsMeasurementsPaletteShown()) PaceTrackStep(false);
        }
        drag.drawn = drag.inDoc;
        if (IsMeasurementsPaletteShown()) {
            const bool library = IsLibraryDocumentSlot(CurrentDocumentSlot);
            const std::int16_t tool = CurrentTool;
            if (CurrentDocumentSlot != drag.sourceSlot) CurrentTool = kToolItem;
            UpdateMeasurements(drag.inDoc && !library ? kMeasureScratchItem : kMeasureNothing);
            CurrentTool = tool;
        }
        if (event.release) {
            releaseScreen = event.point;
            break;
        }
    }

    // --- Release ---
    capture.reset();
    if (drag.inDoc && drag.drawn && !drag.exported) {
        EraseDragFeedback(drag);
        drag.drawn = false;
        // A release beyond an edge goes on scrolling the view to its end.
        const ShortPoint at = ToPort(releaseScreen);
        for (int guard = 0; guard < 10000 && CanAutoScrollAt(at); ++guard) {
            if (drag.live) {
                InvalidateItem(CurrentItem, 0, true);
                SetItemDragMark(CurrentItem, 1);
                UpdateWindowNow();
            }
            const bool scrolled = ViewAutoScroll(4, at, drag.clip->ViewRegion(), drag.clip->RulerRegion(), 0);
            if (drag.live) SetItemDragMark(CurrentItem, 0);
            if (!scrolled) break;
        }
    }
    DragFeedbackState = 0;
    SnapCursor(false);
    EndPlacementCheck(&drag.check);
    ReleaseDragClip(drag);
    const FixedRect finalRect = ShapeRect(drag.scratch);
    drag.finalRect = finalRect;
    RestoreItemGeometry();
    const bool imageExists = FeedbackImage != kNoHandle;
    if (imageExists) SetItemDragMark(drag.moved, 0);
    const bool inSource = CurrentDocumentSlot == drag.sourceSlot;
    const bool leftBehind = imageExists && (!inSource || drop.squareShown || drag.exported);
    ItemRecord* const reported = drag.reported;
    ItemRecord* const moved = drag.moved;

    if (drag.exported) {
        // The picture went to another program; the box stays where it was,
        // also when Live Refresh had moved it on the way out.
        const FixedPoint now = TopLeft(ShapeRect(moved, true));
        if (now.h != movedStart.h || now.v != movedStart.v) {
            ShapeRegion oldArea = OldAreaOf(moved);
            MoveItemWithGroup(moved, movedStart.h - now.h, movedStart.v - now.v, true);
            RedrawChangedItem(moved, 1, &oldArea, DoesMoveAffectText(moved));
            DisposeShapeRegion(&oldArea);
            SendItemMovedCallback(moved);
        }
        // Nothing moved: there is nothing to undo, and the document is as
        // it was.
        if (liveAtStart) {
            PrepareUndo(0);
            CurrentDocument->changeFlags = changesAtStart;
        }
    } else if (!drop.squareShown && inSource && drag.inDoc && !IsLibraryDocumentSlot(CurrentDocumentSlot)) {
        const bool sameSpread = CurrentDocument->currentSpread == drag.startSpread;
        const bool still = (releaseScreen.h == pressScreen.h && releaseScreen.v == pressScreen.v) || finalRect == drag.startRect;
        if (still && !imageExists && sameSpread && !drag.live) {
            // Released where it started: nothing moves.
        } else {
            SetCursorById(kCursorBusy);
            ToggleChainLinksOfCurrent();
            ChainLinksSuppressed = true;
            // A grid moved with another tool than the Item tool is recorded
            // for its first cell, which Undo takes back to the Content tool.
            ItemRecord* const beforeCell = CurrentItem;
            bool cellMadeCurrent = false;
            if (moved->itemFlags & kItemTableFlag) {
                const bool otherTool = CurrentTool != kToolItem;
                NoteTableChangeTool(otherTool);
                GroupRecord* grid = CurrentItem ? (CurrentItem->kind == kItemGroup ? AsGroup(CurrentItem) : GroupAt(CurrentItem->group)) : nullptr;
                ItemRecord* firstCell = grid ? GetGroupMember(grid, 0) : nullptr;
                if (otherTool && firstCell) {
                    SetCurrentItem(firstCell);
                    cellMadeCurrent = true;
                }
            }
            if (!drag.live) {
                ItemRecord* const saved = CurrentItem;
                if (drag.memberDrag) CurrentItem = GetOutermostGroup(CurrentItem);
                PrepareUndo(kUndoItemChange);
                CurrentItem = saved;
            }
            if (cellMadeCurrent) SetCurrentItem(beforeCell);
            if (!drag.live) KeepUndoGeometryOf(moved);
            UndoState.recordView.scrollH = startScrollH;
            UndoState.recordView.scrollV = startScrollV;
            SetCurrentSpreadOrigin();
            if (!imageExists && !drag.imageGone) DrawSelectionMarks(nullptr, 1);
            // Leaving Live Refresh showed the item at its start again.
            if (!imageExists || drag.liveLeft) InvalidateItem(reported, 1, false);
            HideCaretOfCurrentTextBox();
            ShapeRegion oldArea = OldAreaOf(moved);
            if (!drag.live) {
                MoveItemWithGroup(moved, finalRect.left - drag.startRect.left, finalRect.top - drag.startRect.top, true);
            } else {
                FreeRunaroundCache(moved);
                FreePictureRenderCache(moved);
            }
            if (drag.memberDrag && CurrentTool == kToolItem) {
                if (GroupRecord* parent = GroupAt(reported->group)) UpdateGroupGeometry(parent);
            }
            const bool spreadChanged = !sameSpread;
            if (spreadChanged) {
                // A move to another spread cannot be undone.
                PrepareUndo(0);
                SpreadRecord* from = SpreadAt(reported->spread);
                SpreadRecord* to = GetSpreadByIndex(CurrentDocument->currentSpread);
                SetCurrentSpreadOrigin();
                if (to) RelinkItemAfter(reported, to);
                // The text on the old spread rewraps where the item was.
                if (from) InvalidateItemAndWrap(from, &oldArea, false);
                DisposeShapeRegion(&oldArea);
                ClearMasterItemLink(GetOutermostGroup(reported));
            } else {
                FollowMasterLinkAfterChange(reported, drag.startPage);
            }
            SendItemMovedCallback(reported);
            RedrawChangedItem(moved, 1, &oldArea, DoesMoveAffectText(moved));
            DisposeShapeRegion(&oldArea);
            MarkDocumentModified();
            UpdateWindowNow();
            ShowSelectionAgain();
            ChainLinksSuppressed = false;
            ToggleChainLinksOfCurrent();
        }
    } else if (drop.squareShown) {
        DropOnLibrary(drag, drop);
    } else if (!inSource) {
        DropOnOtherDocument(drag);
    } else {
        DeactivateModelessTextControl();
    }

    // --- End steps ---
    for (std::int16_t slot = 24; slot >= 0; --slot) {
        const DocumentRecord* record = IsDocumentSlotInUse(slot) ? GetDocumentRecord(slot) : nullptr;
        if (slot == CurrentDocumentSlot || !record) continue;
        if (record->scrollH == savedScroll[slot][0] && record->scrollV == savedScroll[slot][1]) continue;
        const std::int16_t back = CurrentDocumentSlot;
        SetCurrentDocument(static_cast<std::int16_t>(slot | 0x100));
        if (UseCurrentDocumentPort()) ViewScrollTo(savedScroll[slot][0], savedScroll[slot][1]);
        if (back >= 0) SetCurrentDocument(static_cast<std::int16_t>(back | 0x100));
    }
    if (CurrentDocumentSlot != drag.sourceSlot) {
        SetCurrentDocument(static_cast<std::int16_t>(drag.sourceSlot | 0x100));
        UseCurrentDocumentPort();
    }
    if (drag.pasted) PrepareUndo(0);
    if (leftBehind) {
        SetCurrentSpreadOrigin();
        InvalidateItem(reported, 1, false);
        UpdateWindowNow();
        ShowSelectionAgain();
    }
    drag.scratch->kind = drag.scratchKind;
    DisposeItemCopy();
    FreeItemGeometrySnapshot();
    if (drag.asideSnapshot != kNoHandle) {
        GeometrySnapshot = drag.asideSnapshot;
        GeometrySnapshotCursor = drag.asideCursor;
        FreeItemGeometrySnapshot();
    }
    if (drag.keptSnapshot != kNoHandle) {
        GeometrySnapshot = drag.keptSnapshot;
        GeometrySnapshotCursor = drag.keptCursor;
        FreeItemGeometrySnapshot();
    }
    DisposeFeedbackImage();
    EndLiveDrag();
    SetCursorForCurrentItem();
}
