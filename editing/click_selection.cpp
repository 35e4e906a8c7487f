#include "editing/click_selection.h"

#include <algorithm>

#include "editing/box_tracking.h"
#include "editing/item_drag.h"
#include "editing/line_tracking.h"
#include "editing/path_edit_tracking.h"
#include "editing/point_types.h"
#include "editing/selection_marks.h"
#include "editing/track_record.h"
#include "geometry/paths/path_set_operations.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/group.h"
#include "model/item_caches.h"
#include "model/item_invalidation.h"
#include "model/item_list.h"
#include "model/item_outline.h"
#include "model/item_placement.h"
#include "model/item_region_services.h"
#include "model/item_regions.h"
#include "model/mouse_drag.h"
#include "model/mouse_hits.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/view_state.h"
#include "platform/graphics_port.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "ui/busy_cursor.h"
#include "ui/current_event.h"
#include "ui/cursor_ids.h"
#include "ui/event_polling.h"
#include "ui/pending_error.h"

namespace {

// The spread under the press, located on the spread itself (not its whole
// row), with the port's origin set to it.
std::int16_t SpreadUnderPress() {
    if (!MouseLocateSpread(false)) return 0;
    const auto spread = static_cast<std::int16_t>(MousePageLocation.spreadIndex);
    SetSpreadOrigin(spread);
    return spread;
}

ClickSelectionServices gServices = {SpreadUnderPress, MouseFindItem};

// The spread of the press being handled.
std::int16_t gPressSpread = 0;

const NewSelectionPress* gNewSelectionPress = nullptr;

ShortPoint PressPoint() { return CurrentPressPoint(); }
std::uint16_t PressModifiers() { return CurrentPressModifiers() & (kModifierShift | kModifierControl | kModifierAlt); }
bool AllThreeHeld() { return PressModifiers() == (kModifierShift | kModifierControl | kModifierAlt); }
bool ControlAlone() { return PressModifiers() == kModifierControl; }

// The press point in the port's pixels, for the handle hit tests.
ShortPoint PressPortPoint() {
    ShortPoint point = PressPoint();
    if (CurrentPort()) ScreenPointToPort(&point);
    return point;
}
std::uint32_t PressPointForHitTests() {
    const ShortPoint point = PressPortPoint();
    return PackShortPoint(point.h, point.v);
}

// While a press is handled the handle hit tests read its point, and the
// modifier keys are the press's.
class PressScope {
public:
    PressScope() : savedPoint_(GetItemRegionServices().currentEventPoint), savedModifiers_(EventModifiers) {
        GetItemRegionServices().currentEventPoint = PressPointForHitTests;
        EventModifiers = PressModifiers();
    }
    ~PressScope() {
        GetItemRegionServices().currentEventPoint = savedPoint_;
        EventModifiers = savedModifiers_;
    }
    PressScope(const PressScope&) = delete;
    PressScope& operator=(const PressScope&) = delete;

private:
    std::uint32_t (*savedPoint_)();
    std::uint16_t savedModifiers_;
};

bool IsTemporaryGroup(const ItemRecord* item) {
    return item && item->kind == kItemGroup && (static_cast<const GroupRecord*>(item)->groupFlags & kGroupTemporary);
}
bool IsPermanentGroup(const ItemRecord* item) { return item && item->kind == kItemGroup && !IsTemporaryGroup(item); }
bool IsLocked(const ItemRecord* item) { return item && (item->flags & kItemFlagLocked); }

// The member of the selection group that holds the item (itself or one of
// its enclosing groups).
ItemRecord* SelectionMemberOf(ItemRecord* item, GroupRecord* selection) {
    for (ItemRecord* at = item; at; at = GroupAt(at->group)) {
        if (at->group == RefOf(selection)) return at;
    }
    return nullptr;
}

// The handle of the current item under the press: a member's, when the
// current item is the selection group.
bool HitCurrentItemHandles(HandleHitRecord* hit) { return HitTestSelectionHandles(CurrentItem, hit); }

// The highlight and marks of the selection's members but one.
void MarkOtherMembers(GroupRecord* selection, ItemRecord* except, bool show) {
    for (std::int16_t i = 0; i < selection->memberCount; i++) {
        ItemRecord* member = GetGroupMember(selection, i);
        if (member && member != except) MarkSelectedItem(member, show);
    }
}

bool MayDragHandle(const HandleHitRecord& hit) { return !IsLocked(ItemAt(hit.item)); }

// The path points that a held space bar lets the user drag one after another.
bool IsMultiPointHandle(const HandleHitRecord& hit) {
    ItemRecord* item = ItemAt(hit.item);
    if (!item) return false;
    switch (hit.kind) {
        case kTrackHitRunaround: return item->runaroundType > 1;
        case kTrackHitClipping: return item->runaroundType == 7;
        case kTrackHitOwnPath: {
            const bool pathShape = item->shape == 3 || item->shape == 4 || item->shape == 10 || item->shape == 11;
            return pathShape && !(item->kind == kItemTextBox && CurrentTool == kToolContent);
        }
        default: return false;
    }
}

bool SpaceBarDown() { return sys::GetKeyState(sys::kKeySpace) < 0; }

bool gMultiPointEditing = false;

// The points of the current item are dragged one press after another for as
// long as the space bar is held; the item's view is made again once, at the end.
void EditPointsWhileSpaceHeld(const HandleHitRecord& hit) {
    gMultiPointEditing = true;
    ItemRecord* item = ItemAt(hit.item);
    // The editing path (runaround or clipping) the item shows is redrawn at the end.
    const bool showsEditingPath = item && (hit.kind == kTrackHitRunaround || hit.kind == kTrackHitClipping);
    if (item && !IsLocked(item)) TrackSelectionHandle(hit);
    QueueEventRecord event{};
    while (SpaceBarDown() && WaitForEvent(kMaskLeftDown | kMaskKeyUp | kMaskKeyDown | kMaskAutoKey, &event)) {
        if (event.message != sys::kMessageLeftButtonDown) {
            if (!SpaceBarDown()) break;
            continue;
        }
        ShortRect view;
        GetDocViewRect(&view);
        ShortPoint at{event.h, event.v};
        ScreenPointToPort(&at);
        if (at.h < view.left || at.h >= view.right || at.v < view.top || at.v >= view.bottom) continue;
        GetCurrentEvent() = event;
        SpreadUnderPress();
        HandleHitRecord next{};
        if (CurrentItem && !IsLocked(CurrentItem) && HitCurrentItemHandles(&next)) TrackSelectionHandle(next);
        else SystemBeep();
    }
    SetCursorById(-1);
    if (CurrentItem) {
        InvalidateItemCaches(CurrentItem, kChangePoints | kChangeShape);
        if (showsEditingPath) InvalidateItem(CurrentItem, 0x10, false);
        InvalidateItem(CurrentItem, 0, false);
    }
    gMultiPointEditing = false;
}

void ClearSelection() { SelectItem(nullptr); }

// The cursor of a press about to move the selection: held fast, left as
// the arrow for an anchored item or in thumbnails view, else the mover.
void SetDragCursor(const ItemRecord* item) {
    std::int16_t id = kCursorMove;
    if (IsLocked(item)) id = kCursorLocked;
    else if (item->anchorId != 0 || (CurrentDocument->settings.displayFlags & kViewThumbnails)) id = kCursorArrow;
    SetCursorById(id);
}

}  // namespace

ClickSelectionServices& GetClickSelectionServices() { return gServices; }

bool HandleTakesPress(const HandleHitRecord& hit) {
    const std::uint16_t keys = PressModifiers();
    if (!(keys & kModifierControl) || (keys & kModifierAlt) || hit.kind <= kTrackHitBox) return true;
    if (hit.kind == kTrackHitOwnPath) {
        std::uint8_t kind = 0;
        ItemRecord* item = ItemAt(hit.item);
        if (item && GetEditablePath(item, &kind) != kNoHandle && kind == kTrackHitOwnPath) return true;
    }
    return (keys & kModifierShift) && hit.parameter < 0;
}

void SetNewSelectionPress(const NewSelectionPress* press) { gNewSelectionPress = press; }

bool IsMultiPointEditing() { return gMultiPointEditing; }

void TrackSelectionHandle(const HandleHitRecord& hit) {
    ItemRecord* hitItem = ItemAt(hit.item);
    if (!hitItem) return;
    if (GroupRecord* selection = IsTemporaryGroup(CurrentItem) ? AsGroup(CurrentItem) : nullptr) {
        // The member is reshaped alone, its track showing its marks; the
        // others' marks come back after it and the selection takes its new bounds.
        MarkOtherMembers(selection, hitItem, false);
        SetCurrentItem(hitItem);
        TrackSelectionHandle(hit);
        SetCurrentItem(selection);
        MarkOtherMembers(selection, hitItem, true);
        UpdateGroupGeometry(selection);
        return;
    }
    HandleHitRecord tracked = hit;
    const bool lineEnd = CurrentItem && ShapeInMask(CurrentItem->shape, kStraightLineMask) && hit.kind != kTrackHitRunaround;
    if (lineEnd || hit.kind <= kTrackHitBox) {
        // The marks stand aside while the item changes and come back where it ends.
        DrawSelectionMarks(nullptr, 0);
        if (lineEnd) TrackLineEnd(&tracked, false);
        else TrackBoxHandle(&tracked, false);
        DrawSelectionMarks(nullptr, 1);
    } else {
        TrackPathEdit(hit);
    }
    if (CurrentTool != kToolItem) {
        if (GroupRecord* parent = GroupAt(hitItem->group)) UpdateGroupGeometry(parent);
    }
}

void SelectAllOrMarquee(bool selectAll) {
    if (!CurrentDocument) return;
    if (selectAll) {
        PageLocation location{};
        const std::int16_t page = GetCurrentPageIndex();
        std::int16_t spread = CurrentDocument->currentSpread;
        if (page > 0 && LocatePage(&location, page, false)) spread = static_cast<std::int16_t>(location.spreadIndex);
        SelectAllItems(spread);
        return;
    }
    FixedRect rect;
    const std::int16_t spread = gPressSpread ? gPressSpread : CurrentDocument->currentSpread;
    if (!TrackMarqueeRect(spread, &rect)) return;
    SelectItemsInRect(spread, rect);
}

void ClickSelectItem(bool extend, ItemRecord* hit) {
    if (!CurrentDocument) return;
    PressScope scope;
    if (hit && hit->kind == kItemSpread) hit = nullptr;
    if (extend && ((CurrentItem && CurrentItem->anchorId != 0) || (hit && hit->anchorId != 0))) {
        SystemBeep();
        return;
    }
    const std::int16_t pressSpread = gPressSpread ? gPressSpread : CurrentDocument->currentSpread;
    const bool onCurrentSpread = pressSpread == CurrentDocument->currentSpread;
    bool dragSelection = false;
    bool climbed = false;
    if (hit && CurrentItem && GetOutermostGroup(hit) == CurrentItem && onCurrentSpread && !AllThreeHeld()) {
        if (!extend) {
            dragSelection = true;
        } else if (GroupRecord* selection = IsTemporaryGroup(CurrentItem) ? AsGroup(CurrentItem) : nullptr) {
            // A selected member leaves the selection; one left stands alone.
            if (ItemRecord* member = SelectionMemberOf(hit, selection)) RemoveFromSelection(member);
            return;
        } else {
            ClearSelection();
            return;
        }
    }
    if (!dragSelection) {
        if (!extend) {
            ClearSelection();
            CurrentDocument->currentSpread = pressSpread;
        }
        if (!hit) {
            if (WaitForDragStart(PressPoint())) SelectAllOrMarquee(false);
            return;
        }
        ItemRecord* chosen = CurrentTool == kToolItem && ControlAlone() ? GetOutermostGroupBelowSelection(hit) : hit;
        // Control on a member takes its whole group: the press only moves
        // the group, it is never the second click of a double click.
        climbed = chosen != hit;
        if (extend && CurrentItem) {
            AddToSelection(chosen);
        } else if (!SelectItem(chosen)) {
            return;
        }
        HandleHitRecord handle{};
        if ((!gNewSelectionPress || gNewSelectionPress->newItemHandles) && HitCurrentItemHandles(&handle)) {
            // The press that selected the item may be a click on it that
            // only lands on a handle: in the content click the handle
            // moves once the mouse is dragged.
            if (MayDragHandle(handle) && (!gNewSelectionPress || WaitForDragStart(0, 0))) TrackSelectionHandle(handle);
            return;
        }
    }
    ItemRecord* current = CurrentItem;
    if (!current || !(CurrentTool == kToolItem || current->kind == kItemGroup)) return;
    SetDragCursor(current);
    // The press that selected the item may be the second of a double click
    // (the first on a neighbour); the press on the selection has been asked
    // by the content click already.
    const NewSelectionPress* press = dragSelection || climbed ? nullptr : gNewSelectionPress;
    const bool asksDoubleClick = press && press->itemDoubleClick && CurrentTool == kToolItem;
    if (asksDoubleClick && press->itemDoubleClick(false)) return;
    // An anchored item moves with its text: its drag is refused further on,
    // it is not held fast here.
    if (IsLocked(current)) {
        // Held fast: the press is absorbed until the button comes up.
        FollowMouseUntilRelease(PressPoint(), [](ShortPoint) {});
        return;
    }
    if (WaitForDragStart(0, 1)) {
        // A press that dragged is no first click of a double click.
        if (asksDoubleClick) press->itemDoubleClick(true);
        DragSelectedItems(0);
    }
}

bool TrackCurrentItemHandleAtPress() {
    if (!CurrentDocument || !CurrentItem) return false;
    PressScope scope;
    HandleHitRecord handle{};
    if (!HitCurrentItemHandles(&handle) || !HandleTakesPress(handle)) return false;
    if (MayDragHandle(handle)) {
        if (SpaceBarDown() && IsMultiPointHandle(handle)) EditPointsWhileSpaceHeld(handle);
        else TrackSelectionHandle(handle);
    }
    return true;
}

void ClickSelect(bool extend) {
    if (!CurrentDocument) return;
    PressScope scope;
    gPressSpread = gServices.locateSpreadUnderMouse();
    if (TrackCurrentItemHandleAtPress()) {
        gPressSpread = 0;
        return;
    }
    if (extend && gPressSpread != CurrentDocument->currentSpread) {
        SystemBeep();
        gPressSpread = 0;
        return;
    }
    ItemRecord* hit = gServices.findItemAtPoint(nullptr, true);
    if (extend && CurrentTool == kToolContent && hit) {
        hit = GetOutermostGroupBelowSelection(hit);
        if (CurrentItem && IsPermanentGroup(GroupAt(CurrentItem->group))) {
            SelectItem(GroupAt(CurrentItem->group));
            if (CurrentItem == hit) {
                gPressSpread = 0;
                return;
            }
        }
    }
    ClickSelectItem(extend, hit);
    gPressSpread = 0;
}
