#include "shell/content_click.h"

#include <cstdlib>

#include "callbacks/callback_registry.h"
#include "editing/bezier_drawing.h"
#include "editing/click_selection.h"
#include "editing/item_drag.h"
#include "editing/picture_move.h"
#include "editing/point_types.h"
#include "editing/rotation_tool.h"
#include "editing/ruler_guides.h"
#include "editing/selection_marks.h"
#include "editing/track_record.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/group.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_checks.h"
#include "model/item_list.h"
#include "model/item_region_services.h"
#include "model/item_regions.h"
#include "model/marching_outline.h"
#include "model/mouse_drag.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/view_state.h"
#include "platform/graphics_port.h"
#include "plugins/include/vennar_plugin.h"
#include "shell/auto_save.h"
#include "shell/command_dispatch.h"
#include "shell/cursor_choice.h"
#include "shell/document_window.h"
#include "shell/mouse_location.h"
#include "shell/new_items.h"
#include "shell/spread_guides.h"
#include "shell/spread_painting.h"
#include "shell/text_linking.h"
#include "shell/tools.h"
#include "shell/view_zoom.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "text/story.h"
#include "text/text_selection.h"
#include "ui/busy_cursor.h"
#include "ui/current_event.h"
#include "ui/event_polling.h"
#include "ui/menu_utilities.h"
#include "ui/pending_error.h"

namespace {

constexpr std::uint32_t kEditingLockBit = 0x0080;

// The press is routed as the tool says while it runs, so that the choice
// of group and the drags follow the routing tool, not the palette's.
class RoutingToolScope {
public:
    explicit RoutingToolScope(std::int16_t tool) : saved_(CurrentTool) { CurrentTool = tool; }
    ~RoutingToolScope() { CurrentTool = saved_; }
    RoutingToolScope(const RoutingToolScope&) = delete;
    RoutingToolScope& operator=(const RoutingToolScope&) = delete;

private:
    std::int16_t saved_;
};

// While it lives, a press that changes the selection is the content
// click's.
class NewSelectionPressScope {
public:
    explicit NewSelectionPressScope(const NewSelectionPress* press) { SetNewSelectionPress(press); }
    ~NewSelectionPressScope() { SetNewSelectionPress(nullptr); }
    NewSelectionPressScope(const NewSelectionPressScope&) = delete;
    NewSelectionPressScope& operator=(const NewSelectionPressScope&) = delete;
};

bool SelectsByMouse(std::int16_t tool) { return tool == kToolItem || tool == kToolContent || tool == kToolRotation; }

// The previous Item-tool press, for double clicks; time 0 is none. Its
// time is kept on the 64-bit clock so that a double click across the 32-bit
// millisecond wrap is still measured right.
std::uint64_t gPreviousPressTime = 0;
ShortPoint gPreviousPressPoint{0, 0};

void RememberPress(const QueueEventRecord& event) {
    gPreviousPressTime = GetCurrentEventTicks64();
    gPreviousPressPoint = {event.h, event.v};
}

constexpr std::uint16_t kAllModifiers = kModifierShift | kModifierControl | kModifierAlt;

// A press that keeps the selection as it is: on the current item (or a
// member of the selection) on the current spread, without Shift and
// without all three modifiers held.
bool PressKeepsSelection(std::uint16_t keys) {
    if (!CurrentItem || (keys & kModifierShift) || keys == kAllModifiers) return false;
    if (MousePageLocation.spreadIndex != CurrentDocument->currentSpread) return false;
    ItemRecord* hit = GetClickSelectionServices().findItemAtPoint(nullptr, true);
    return hit && hit->kind != kItemSpread && GetOutermostGroup(hit) == CurrentItem;
}

// The handle hit tests read the point they test from the item region
// services; while this answers, that is the press's point in the port.
std::uint32_t PressPointInPort() {
    const QueueEventRecord& event = GetCurrentEvent();
    ShortPoint point{event.h, event.v};
    if (CurrentPort()) ScreenPointToPort(&point);
    return PackShortPoint(point.h, point.v);
}

// While it lives, the handle hit tests read the press's point.
class PressPointScope {
public:
    PressPointScope() : saved_(GetItemRegionServices().currentEventPoint) {
        GetItemRegionServices().currentEventPoint = PressPointInPort;
    }
    ~PressPointScope() { GetItemRegionServices().currentEventPoint = saved_; }
    PressPointScope(const PressPointScope&) = delete;
    PressPointScope& operator=(const PressPointScope&) = delete;

private:
    std::uint32_t (*saved_)();
};

// True when the press lies on a handle of the current item (of a member of
// the selection), as the selection by the mouse will find it.
bool PressHitsSelectionHandle(HandleHitRecord* hit) {
    if (!CurrentItem) return false;
    const PressPointScope press;
    return HitTestSelectionHandles(CurrentItem, hit);
}

// A press that made an item current on one of its handles is the handle's
// once the mouse is dragged; on a locked item it only ends. True when the
// press lay on such a handle.
bool HandleOfNewSelectionTakesPress() {
    HandleHitRecord handle{};
    if (!PressHitsSelectionHandle(&handle)) return false;
    if (!IsItemLocked(CurrentItem) && WaitForDragStart(0, 0)) TrackCurrentItemHandleAtPress();
    return true;
}

// A path, runaround or clipping point of the current item (of a member of
// the selection) under the press.
bool HitsPathPoint() {
    if (!CurrentItem) return false;
    const PressPointScope press;
    const std::uint16_t savedModifiers = EventModifiers;
    EventModifiers = GetCurrentEvent().modifiers & kAllModifiers;
    HandleHitRecord handle{};
    const bool hit = HitTestSelectionHandles(CurrentItem, &handle) && handle.kind > kTrackHitBox;
    EventModifiers = savedModifiers;
    return hit;
}

// Shift with the Content tool on a box of the current text box's story
// extends the text, not the selection of items.
bool ShiftStaysInStory(std::int16_t routing) {
    if (routing != kToolContent || !CurrentItem || CurrentItem->kind != kItemTextBox) return false;
    const ItemRecord* hit = GetClickSelectionServices().findItemAtPoint(nullptr, true);
    return hit && hit->kind == kItemTextBox && hit->content != kNoHandle && hit->content == CurrentItem->content;
}

void UpdateCurrentDocumentWindow() {
    if (sys::WindowHandle window = GetDocumentWindowHandle(CurrentDocumentSlot)) sys::UpdateWindow(window);
}

// A ruler guide under the press takes it when it is dragged. When none
// does, the guide's search has left the view's origin: the press goes on
// in the spread under the mouse.
bool GuideTakesPress() {
    if (TrackGuideClick()) {
        UpdateCurrentDocumentWindow();
        return true;
    }
    if (MousePageLocation.spreadIndex != 0) SetSpreadOrigin(static_cast<std::int16_t>(MousePageLocation.spreadIndex));
    return false;
}

// The Linking and Unlinking tools: a press selects the box under it (its
// chain arrows show), and goes to linking or unlinking by the tool. With
// the outline on, a press on another text box links first.
void LinkingToolPress(std::int16_t tool) {
    ItemRecord* hit = GetClickSelectionServices().findItemAtPoint(nullptr, true);
    if (hit && hit->kind == kItemSpread) hit = nullptr;
    TextBoxRecord* box = AsTextBox(hit);
    // A table's cells keep the text flow of their table: none is linked.
    TextBoxRecord* linkable = box && !(box->itemFlags & kItemTableFlag) ? box : nullptr;
    const bool outlined = (CurrentDocument->documentFlags & kWindowFlagMarchingOutline) != 0;
    bool linked = false;
    // The ends of the arrows lie outside their boxes, often over another
    // item: a press there keeps the box whose link it cuts.
    const bool keepsForUnlink = tool == kToolUnlinking && CurrentItem && IsPressOnUnlinkSquare();
    const bool changes = !CurrentItem || (hit != CurrentItem && !keepsForUnlink) ||
                         MousePageLocation.spreadIndex != CurrentDocument->currentSpread;
    // In master-page view a press in a page's automatic text link icon works
    // on that page's automatic text box.
    const bool onIcon = !box && CurrentDocument->masterView && IsPressOnMasterIcon();
    if (changes) {
        if ((tool == kToolLinking || tool == kToolUnlinking) && outlined && (linkable || onIcon)) {
            linked = true;
            if (!LinkTextBoxAtMouse(linkable)) return;
            // A link made with the tool of one use leaves a selected group
            // to the Item tool it gave back.
            if (CurrentItem && CurrentItem->kind == kItemGroup && CurrentTool == kToolItem) return;
        }
        // A press on nothing beside the selected box may move a guide; the
        // box stays selected.
        if (CurrentItem && !hit && !onIcon && GuideTakesPress()) return;
        // The outline of the box a link starts from stays while the press
        // stays in its story (a link just made moved it to this box).
        ItemRecord* outline = (CurrentDocument->documentFlags & kWindowFlagMarchingOutline) ? GetMarchingOutlineItem() : nullptr;
        const bool keepOutline = outline && box && outline->content != kNoHandle && outline->content == box->content;
        SelectItem(hit);
        if (keepOutline && !(CurrentDocument->documentFlags & kWindowFlagMarchingOutline)) {
            SetMarchingOutlineTarget(outline, 0, GetItemSpreadIndex(outline), ShortRect{0, 0, 0, 0});
            DrawMarchingOutline(true, false, outline);
            CurrentDocument->documentFlags |= kWindowFlagMarchingOutline;
        }
        CurrentDocument->currentSpread = static_cast<std::int16_t>(MousePageLocation.spreadIndex);
        if (!hit) {
            if (onIcon) {
                // Linking outlines the icon (or takes its outline off), Unlinking cuts its link.
                if (tool == kToolLinking && !linked) LinkTextBoxAtMouse(nullptr);
                else if (tool == kToolUnlinking) UnlinkTextBoxAtMouse();
                return;
            }
            if (CurrentDocument->masterView && (CurrentDocument->documentFlags & kWindowFlagMarchingOutline) &&
                !GetMarchingOutlineItem())
                DrawMarchingOutline(false, false, nullptr);
            CurrentDocument->documentFlags =
                static_cast<std::uint16_t>(CurrentDocument->documentFlags & ~kWindowFlagMarchingOutline);
            return;
        }
    }
    if (tool == kToolLinking) {
        if (linkable && !linked) LinkTextBoxAtMouse(linkable);
    } else if (TextBoxRecord* current = AsTextBox(CurrentItem);
               current && (current->previousBox != kNoItem || current->nextBox != kNoItem ||
                           (CurrentDocument->masterView && IsMasterAutomaticBox(current)))) {
        UnlinkTextBoxAtMouse();
    }
}

// The press goes to the text selection of the box that was hit in the
// current story.
void TrackTextPress(bool placeOnly) {
    ItemRecord* hit = GetClickSelectionServices().findItemAtPoint(nullptr, true);
    CurrentTextBox = AsTextBox(hit && hit->kind == kItemTextBox ? hit : CurrentItem);
    CurrentTextMouseEvent = GetCurrentEvent();
    TrackTextSelection(placeOnly);
}

TextPressHandler gTextPress = TrackTextPress;

// A Content-tool press that stays in the current text box's story goes to
// the text selection.
bool PressGoesToText(std::int16_t routing, std::uint16_t keys) {
    if (!gTextPress || routing != kToolContent || !CurrentItem || CurrentItem->kind != kItemTextBox) return false;
    if (MousePageLocation.spreadIndex != CurrentDocument->currentSpread || keys == kAllModifiers) return false;
    const ItemRecord* hit = GetClickSelectionServices().findItemAtPoint(nullptr, true);
    return hit && hit->kind == kItemTextBox && hit->content != kNoHandle && hit->content == CurrentItem->content;
}

// Guides in front take a press on them from the Item tool; otherwise they
// lie behind the items and take only a press that finds none.
bool GuideMayTakePress(std::int16_t routing) {
    if (routing == kToolItem && (CurrentDocument->settings.preferenceFlags & kPreferenceGuidesInFront)) return true;
    const ItemRecord* hit = GetClickSelectionServices().findItemAtPoint(nullptr, true);
    return !hit || hit->kind == kItemSpread;
}

// An item's shape rectangle in view pixels, pulled in by its frame's
// width at the view scale when it is a box (a line's frame is its stroke).
void GetItemInsideFrameScreenRect(ItemRecord* item, ShortRect* out) {
    if (HasBoxFrame(item)) GetBoxContentShapeScreenRect(item, out, false);
    else GetItemShapeScreenRect(item, out, false);
}

// A module's item takes a Content-tool press itself: it is told the view
// scale and where the item lies inside its frame.
void OfferContentPressToModule() {
    if (IsCallbackSubscribed(kCallbackModuleItemContentPress) == 0) return;
    ShortRect inside{};
    GetItemInsideFrameScreenRect(CurrentItem, &inside);
    const std::int16_t rect[4] = {inside.left, inside.top, inside.right, inside.bottom};
    ModuleItemContentPressRecord record{};
    record.item = CurrentItem;
    record.viewScale = CurrentDocument->settings.viewScale;
    record.insideFrameRect = rect;
    DispatchModuleCallback(kTargetEveryone, kCallbackModuleItemContentPress, &record);
}

// The Content tool's work on the item the press left current. A press that
// made it current goes on to the text of a text box, and on an unlocked
// line once the mouse is dragged; on other items it only selects. The first press on a picture box starts
// its double-click time.
void ContentToolPress(bool keptSelection) {
    ItemRecord* item = CurrentItem;
    bool dragWaited = false;
    if (!keptSelection) {
        // A text box needs no wait: the press that selects it places the
        // caret there, unless it lay on one of its handles, which had it.
        const bool textBox = item->kind == kItemTextBox;
        HandleHitRecord handle{};
        if (textBox && PressHitsSelectionHandle(&handle)) return;
        if (!textBox) {
            if (item->kind == kItemPictureBox) PictureLastClickTime = GetCurrentEventTicks64();
            if (!ShapeInMask(item->shape, kLineShapeMask) || IsItemLocked(item)) return;
            // The wait of a press about to move what it selected, as the
            // Item tool's.
            if (!WaitForDragStart(0, 1)) return;
            dragWaited = true;
            // A press that dragged is no first click of a double click.
            HandleItemDoubleClick(true);
        }
    }
    switch (item->kind) {
        case kItemTextBox:
            CurrentTextBox = AsTextBox(item);
            CurrentTextMouseEvent = GetCurrentEvent();
            TrackTextSelection(false);
            break;
        case kItemPictureBox:
            if (AsPictureBox(item)->pictureRecord != kNoHandle) TrackItemDrag();
            break;
        case kItemModule: OfferContentPressToModule(); break;
        case kItemPlain: {
            // Nothing inside to work on: moved as the Item tool moves it.
            const RoutingToolScope itemTool(kToolItem);
            if (dragWaited || WaitForDragStart(0, 1)) DragSelectedItems(0);
            break;
        }
        default: break;
    }
}

// A creating tool's press under auto-constrain selects as the selecting
// tools do: the item under the press (none on nothing) becomes current
// unless the press is on the current item of the current spread. True when
// the press lay on a handle of the item it selected, which took it.
bool SelectForConstrainedCreation(std::uint16_t keys) {
    ItemRecord* hit = GetClickSelectionServices().findItemAtPoint(nullptr, true);
    if (hit && hit->kind == kItemSpread) hit = nullptr;
    const bool changes = !CurrentItem || MousePageLocation.spreadIndex != CurrentDocument->currentSpread ||
                         hit != CurrentItem || keys == kAllModifiers;
    if (!changes) return false;
    SelectItem(nullptr);
    CurrentDocument->currentSpread = static_cast<std::int16_t>(MousePageLocation.spreadIndex);
    if (!hit) return false;
    SelectItem(hit);
    return CurrentItem == hit && HandleOfNewSelectionTakesPress();
}

// The creating tool's item begins at the press: the polygon and polyline
// tools start an item drawn point by point, the others track the new item
// to its size. A module's tool makes nothing of the program's: a press no
// module took is refused audibly.
void CreateItemAtPress(std::int16_t tool) {
    if (IsBezierDrawingTool(tool)) BeginBezierItem(tool);
    else if (IsModuleTool(tool)) SystemBeep();
    // The new item's track ends with the tool to return to current.
    else StartItemCreation();
}

}  // namespace

bool HandleItemDoubleClick(bool reset) {
    if (reset) {
        gPreviousPressTime = 0;
        return false;
    }
    const std::uint64_t start = TicksNow64();
    QueueEventRecord& event = GetCurrentEvent();
    CopyModifiersToEvent(&event);
    const std::uint64_t limit = MillisecondsToTicks(sys::GetDoubleClickTime());
    const ShortPoint at{event.h, event.v};
    const std::uint64_t pressed = GetCurrentEventTicks64();
    const bool completes =
        gPreviousPressTime != 0 && pressed >= gPreviousPressTime && pressed - gPreviousPressTime < limit &&
        !WaitForDragStart(at) && (event.modifiers & kAllModifiers) != kAllModifiers && TicksNow64() - start < limit &&
        std::abs(at.h - gPreviousPressPoint.h) < sys::GetSystemMetric(sys::kMetricDoubleClickWidth) &&
        std::abs(at.v - gPreviousPressPoint.v) < sys::GetSystemMetric(sys::kMetricDoubleClickHeight) &&
        IsMenuEntryAvailable(GetMenuEntryFlags(GetMainMenuBar(), kCommandModifyItem, false));
    if (completes) {
        DispatchMenuCommand(kCommandModifyItem);
        return true;
    }
    RememberPress(event);
    return false;
}

void SetTextPressHandler(TextPressHandler handler) { gTextPress = handler; }
TextPressHandler GetTextPressHandler() { return gTextPress; }

// A module's editing lock, or a file that could be opened only for reading.
bool IsDocumentEditingLocked() {
    return CurrentDocument &&
           ((CurrentDocument->settings.optionFlags & kEditingLockBit) || IsOpenedReadOnly(CurrentDocumentSlot));
}

void HandleContentClick(std::int16_t tool) {
    if (!CurrentDocument) return;
    QueueEventRecord& event = GetCurrentEvent();
    CopyModifiersToEvent(&event);
    const std::uint16_t keys = event.modifiers & (kModifierShift | kModifierControl | kModifierAlt);
    const bool shiftAlone = keys == kModifierShift;
    const bool controlAlone = (keys & kModifierControl) && !(keys & kModifierAlt);
    if (tool != kToolZoom) {
        // An Alt press zooms, not selects, unless it takes a path point of
        // the current item; a locked document takes no press.
        if ((keys & kModifierAlt) && !(keys & kModifierShift) && !HitsPathPoint()) {
            // The zoom asks the current item's handles about the press too.
            const PressPointScope press;
            ToggleZoomOnClick();
            return;
        }
        if (IsDocumentEditingLocked()) return;
    }
    std::int16_t routing = controlAlone && tool != kToolZoom ? kToolItem : tool;
    // Guides in front take presses routed to the Item tool only.
    const std::int16_t pressRouting = routing;
    // The Content tool moves a selected box that has no content to work on,
    // as the Item tool would.
    if (routing == kToolContent && PressKeepsSelection(keys) && CurrentItem->kind == kItemPlain) routing = kToolItem;
    const bool onCurrentSpread = MousePageLocation.spreadIndex == CurrentDocument->currentSpread;
    // A handle of the current item takes the press before the item's
    // rotation or its text does (the Rotation tool reaches handles only
    // with Control).
    if (routing == kToolRotation || PressGoesToText(routing, keys)) {
        const RoutingToolScope scope(routing);
        if (TrackCurrentItemHandleAtPress()) {
            UpdateCurrentDocumentWindow();
            return;
        }
    }
    if (routing == kToolRotation) {
        // The Rotation tool turns the selection about the press (with Shift
        // in 45-degree steps); a press with nothing selected, on another
        // spread than the selection's, or with Shift, Control and Alt all
        // held (which reach behind the selection) first selects what lies
        // under it.
        if (!CurrentItem || !onCurrentSpread || keys == kAllModifiers) {
            ItemRecord* hit = GetClickSelectionServices().findItemAtPoint(nullptr, true);
            if (hit && hit->kind == kItemSpread) hit = nullptr;
            // A press on nothing there may move a guide; the selection stays.
            if (CurrentItem && !hit && GuideTakesPress()) return;
            const RoutingToolScope scope(routing);
            if (CurrentItem) SelectItem(nullptr);
            if (MousePageLocation.spreadIndex != 0)
                CurrentDocument->currentSpread = static_cast<std::int16_t>(MousePageLocation.spreadIndex);
            if (hit) SelectItem(hit);
        }
        if (CurrentItem && (IsItemLocked(CurrentItem) || CurrentItem->anchorId != 0)) {
            // Held fast: the press is absorbed until the button comes up.
            FollowMouseUntilRelease(CurrentPressPoint(), [](ShortPoint) {});
        } else if (CurrentItem) {
            TrackRotationTool();
        }
    } else if (PressGoesToText(routing, keys)) {
        // Another box of the story becomes the current one first; a press
        // on one of its handles is the handle's, not the text's.
        ItemRecord* hit = GetClickSelectionServices().findItemAtPoint(nullptr, true);
        if (hit && hit != CurrentItem) {
            SelectItem(hit);
            if (CurrentItem == hit && HandleOfNewSelectionTakesPress()) {
                UpdateCurrentDocumentWindow();
                return;
            }
        }
        gTextPress(false);
    } else if (CurrentItem && CurrentItem->kind == kItemGroup && !shiftAlone &&
               (routing == kToolItem || routing == kToolContent)) {
        // A selected group is the selection by the mouse's to work on,
        // after its chance at a double click.
        const RoutingToolScope scope(routing);
        if (!HandleItemDoubleClick(false)) ClickSelect(false);
    } else if (SelectsByMouse(routing)) {
        const RoutingToolScope scope(routing);
        // A handle of the current item takes the press first, then a ruler
        // guide (one in front crosses the items), and only then may a second
        // press on the selection open Item > Modify. Shift alone extends
        // the selection, which asks the handles itself, before any guide.
        HandleHitRecord handle{};
        const bool extending = shiftAlone && CurrentItem != nullptr && !ShiftStaysInStory(routing);
        if (!extending && TrackCurrentItemHandleAtPress()) {
            UpdateCurrentDocumentWindow();
            return;
        }
        if (!extending && GuideMayTakePress(pressRouting) && GuideTakesPress()) return;
        const bool second = routing == kToolItem && PressKeepsSelection(keys) && !PressHitsSelectionHandle(&handle);
        if (second && HandleItemDoubleClick(false)) {
            UpdateCurrentDocumentWindow();
            return;
        }
        // Whether the press keeps the selection and whether a handle of the
        // current item takes it are known only before it selects.
        const bool keeps = PressKeepsSelection(keys);
        const bool onHandle = PressHitsSelectionHandle(&handle) && HandleTakesPress(handle);
        const bool extends = shiftAlone && CurrentItem != nullptr && !ShiftStaysInStory(routing);
        {
            // A press that selects with the Item tool may complete a double
            // click begun on a neighbour.
            static constexpr NewSelectionPress kNewSelection{HandleItemDoubleClick, true};
            static constexpr NewSelectionPress kLinkingToolSelection{HandleItemDoubleClick, false};
            const bool linkingTool = tool == kToolLinking || tool == kToolUnlinking;
            const NewSelectionPressScope newSelection(linkingTool ? &kLinkingToolSelection : &kNewSelection);
            ClickSelect(extends);
        }
        // A press on one of the box's handles has been the handle's, one
        // with Shift has added to the selection or taken from it.
        if (routing == kToolContent && CurrentItem && !onHandle && !extends) ContentToolPress(keeps);
    } else if (IsBezierDrawingTool(routing) && CurrentItem && (CurrentItem->itemFlags & kItemAsDrawn)) {
        // The polygon and polyline tools draw point by point: a press on an
        // item being drawn adds to it (its hit test always answers).
        {
            const RoutingToolScope scope(kToolItem);
            ClickSelect(false);
        }
        // A press that finished the item ends with the tool to return to
        // (the Content tool, ready to type into a new text box), unless
        // the drawing tool was chosen to stay.
        if (CurrentItem && !(CurrentItem->itemFlags & kItemAsDrawn) && ReturnTool != CurrentTool)
            SetCurrentTool(ReturnTool, 0);
    } else if (routing == kToolZoom) {
        TrackZoomMarquee();
    } else if (routing == kToolLinking || routing == kToolUnlinking) {
        // A handle of the current box is reshaped before any link is made or cut.
        if (!TrackCurrentItemHandleAtPress()) LinkingToolPress(routing);
    } else if (IsItemCreatingTool(routing) && TrackCurrentItemHandleAtPress()) {
        // A handle of the current item is reshaped whatever tool is chosen.
    } else if (IsItemCreatingTool(routing) && (CurrentDocument->settings.layoutFlags & kLayoutAutoConstrain)) {
        // The box under the press takes the new item in: it is selected
        // first, and a press on nothing leaves nothing selected.
        if (!SelectForConstrainedCreation(keys)) {
            SetCursorById((CurrentDocument->settings.displayFlags & kViewThumbnails) ? kCursorArrow : kCursorCrosshair);
            CreateItemAtPress(routing);
        }
    } else if (IsItemCreatingTool(routing)) {
        // Modules may take a creation press first; an item whose path is
        // being drawn keeps the press from making another.
        CreationPressRecord offer{};
        DispatchModuleCallback(kTargetEveryone, kCallbackCreationPress, &offer);
        if (offer.taken) {
            // a module made what the press asked for
        } else if (CurrentItem && (CurrentItem->itemFlags & kItemAsDrawn)) {
            // Points are being edited only while a path is being drawn; the
            // document's shape editing leaves a finished path current and
            // lets the press create.
            SystemBeep();
        } else {
            CreateItemAtPress(routing);
        }
    } else {
        // The other tools make nothing by a press: it is refused audibly.
        SystemBeep();
    }
    UpdateCurrentDocumentWindow();
}
