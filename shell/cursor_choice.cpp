#include "shell/cursor_choice.h"

#include "callbacks/callback_registry.h"
#include "editing/measurements.h"
#include "editing/point_types.h"
#include "editing/track_record.h"
#include "geometry/items/fixed_geometry.h"
#include "geometry/paths/path_record.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/group.h"
#include "model/item.h"
#include "model/item_list.h"
#include "model/item_region_services.h"
#include "model/item_regions.h"
#include "model/item_services.h"
#include "model/measurements_requests.h"
#include "model/preference_records.h"
#include "model/ruler_marks.h"
#include "model/selection.h"
#include "model/view_state.h"
#include "platform/graphics_port.h"
#include "shell/document_window.h"
#include "shell/mouse_location.h"
#include "shell/snapping.h"
#include "system/draw/draw.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "ui/busy_cursor.h"
#include "ui/current_event.h"
#include "ui/event_polling.h"

ItemRecord* PictureReferenceBox = nullptr;
FixedPoint LastSnappedCreationPoint{0, 0};

namespace {

constexpr std::uint16_t kModifierCommandKey = 0x40;
constexpr std::uint16_t kToolZoomId = 3;

std::uint16_t InteractionWord() {
    const ApplicationPreferences* preferences = GetApplicationPreferences();
    return preferences ? preferences->flags28 : 0;
}

bool HasPathShape(const ItemRecord* item) {
    return item->shape == kShapePathLineHidden || item->shape == kShapePathLine ||
           item->shape == kShapePathBoxHidden || item->shape == kShapePathBox;
}

// The temporary tool applies unless the mouse rests on an editable point
// of the current item, whose press the keys would otherwise take.
// The handle hit tests read the point of the event being handled, in the
// port's pixels as its origin stands, and its modifier keys.
std::uint32_t EventPointInPort() {
    const QueueEventRecord& event = GetCurrentEvent();
    ShortPoint point{event.h, event.v};
    if (CurrentPort()) ScreenPointToPort(&point);
    return PackShortPoint(point.h, point.v);
}

class EventPointScope {
public:
    EventPointScope() : point_(GetItemRegionServices().currentEventPoint), modifiers_(EventModifiers) {
        GetItemRegionServices().currentEventPoint = EventPointInPort;
        EventModifiers = GetCurrentEvent().modifiers & (kModifierShift | kModifierControl | kModifierAlt);
    }
    ~EventPointScope() {
        GetItemRegionServices().currentEventPoint = point_;
        EventModifiers = modifiers_;
    }
    EventPointScope(const EventPointScope&) = delete;
    EventPointScope& operator=(const EventPointScope&) = delete;

private:
    std::uint32_t (*point_)();
    std::uint16_t modifiers_;
};

// Whether the current item shows points the keys could edit: its own path,
// or the runaround or clipping path the document's edit mode is on.
bool EditsAPath(ItemRecord* item) {
    if (HasPathShape(item)) return true;
    // The mode the handle hit tests themselves read.
    const std::uint16_t mode = DocumentEditingModeBits();
    if ((mode & kEditModeRunaround) && item->runaroundType >= 2 && item->runaroundPath != kNoHandle) return true;
    const PictureBoxRecord* box = AsPictureBox(item);
    return box && (mode & kEditModeClipping) && box->clippingType >= 2 && box->clippingPath != kNoHandle;
}

// The next point of a path being drawn is hit wherever the mouse is; it
// has no position of its own yet.
bool HasRealPosition(const HandleHitRecord& hit) { return hit.pointIndex >= 0 && hit.distance != kNoPointCoordinate; }

bool AwayFromEditablePoint(const QueueEventRecord* event, bool snap) {
    if (!CurrentItem || !EditsAPath(CurrentItem)) return true;
    QueueEventRecord& current = GetCurrentEvent();
    const QueueEventRecord saved = current;
    if (event) {
        current.h = event->h;
        current.v = event->v;
    }
    if (snap) SnapEventPointToGuides(&current, true, true, 0, 0, 0, 0);
    ViewStateRecord state;
    SaveViewState(&state);
    SetSpreadOrigin(CurrentDocument->currentSpread);
    HandleHitRecord hit{};
    bool onPoint;
    {
        const EventPointScope scope;
        onPoint = HitTestItemHandles(CurrentItem, &hit) && hit.kind >= 2 && HasRealPosition(hit) && hit.parameter < 0;
    }
    RestoreViewState(state);
    current = saved;
    return !onPoint;
}

bool TemporaryToolAllowed(const QueueEventRecord* event, bool snap) {
    if (CurrentTool == kToolZoomId) return false;
    if ((InteractionWord() & kPreferencePictureReferenceGuard) && PictureReferenceBox) return false;
    return AwayFromEditablePoint(event, snap);
}

}  // namespace

bool WantsAltGrabber(const QueueEventRecord* event, bool snap) {
    if (InteractionWord() & kPreferenceNoAltGrabber) return false;
    const std::uint16_t modifiers = event ? event->modifiers : ModifierWord();
    const std::uint16_t held = modifiers & (kModifierShift | kModifierControl | kModifierAlt | kModifierCommandKey);
    if (held != kModifierAlt) return false;
    return TemporaryToolAllowed(event, snap);
}

bool WantsSpaceZoom(const QueueEventRecord* event, bool snap) {
    const std::uint16_t modifiers = event ? event->modifiers : ModifierWord();
    if (!(modifiers & kModifierControl) || (modifiers & kModifierShift)) return false;
    if (!(sys::GetAsyncKeyState(sys::kKeySpace) & 0x8000)) return false;
    return TemporaryToolAllowed(event, snap);
}

namespace {

constexpr std::int16_t kToolRotationId = 2;
constexpr std::int16_t kToolLinkingId = 30;
constexpr std::int16_t kToolUnlinkingId = 31;
TextBoxCursorSetter gTextBoxCursor = nullptr;

bool IsSelectionTool(std::int16_t tool) {
    return (tool >= 0 && tool <= 3) || tool == kToolLinkingId || tool == kToolUnlinkingId;
}

}  // namespace

void SetTextBoxCursorSetter(TextBoxCursorSetter setter) { gTextBoxCursor = setter; }

std::int16_t ChooseCursorId(const CursorSituation& s) {
    if (!s.inView) return kCursorArrow;
    const std::uint16_t keys = s.modifiers & (kModifierShift | kModifierControl | kModifierAlt);
    if (s.tool == kToolZoomId || s.spaceZoom) {
        if (s.thumbnails) return kCursorArrow;
        return (keys & kModifierAlt) ? kCursorZoomOut : kCursorZoomIn;
    }
    if (s.altGrabber) return kCursorGrabber;
    const bool controlAlone = (keys & kModifierControl) && !(keys & kModifierAlt);
    const std::int16_t crosshair = s.thumbnails ? kCursorArrow : kCursorCrosshair;
    const std::int16_t move = s.locked ? kCursorLocked : (s.anchored || s.thumbnails) ? kCursorArrow : kCursorMove;
    bool handle = s.handleHit;
    // Control alone moves, not edits, the points of an item whose points
    // are not being edited (a point taken with Shift still edits).
    if (handle && controlAlone && s.handleKind >= 2 && !s.pointEditing && !(s.onPoint && (keys & kModifierShift)))
        handle = false;
    if (handle) {
        if (s.locked) return kCursorLocked;
        if (s.handleKind <= 1) return kCursorResize;
        // Away from the ends of a path being drawn the press adds a point.
        if (s.pointWithoutPosition && s.inWindowRegion) return controlAlone ? kCursorArrow : crosshair;
        if (controlAlone || !s.pointEditing) {
            // Alt without Control (Shift may be held) shows the point cursors.
            const bool altWithoutControl = (keys & kModifierAlt) && !(keys & kModifierControl);
            if (!s.underConstruction && altWithoutControl) {
                if (s.handleKind == 4 && s.pathRunaround && (keys & kModifierShift)) return kCursorRunaroundPointAdd;
                return s.onPoint ? kCursorPointAdd : kCursorPoint;
            }
            if (!s.isLine || s.underConstruction || !controlAlone) {
                if (!s.onPoint) return kCursorHandSegment;
                static constexpr std::int16_t kByKind[3] = {40, 42, 41};
                return kByKind[s.pointKind < 3 ? s.pointKind : 2];
            }
            return move;
        }
        if ((keys & kModifierControl) && (keys & kModifierAlt)) return s.onPoint ? kCursorPointAdd : kCursorPoint;
        // A point of a box that its sub-path can spare.
        if (s.onPoint && !s.isLine && s.pointRemovable) return kCursorPoint;
        return crosshair;
    }
    if (IsSelectionTool(s.tool)) {
        if (!s.hasCurrentItem) return kCursorArrow;
        if (s.tool == kToolRotationId) {
            if (s.locked) return kCursorLocked;
            if (controlAlone) return s.onCurrentItem ? move : kCursorArrow;
            return s.anchored ? kCursorArrow : kCursorRotation;
        }
        if (!s.onCurrentItem) return kCursorArrow;
        const std::int16_t tool = controlAlone || s.groupUnderMouse ? 0 : s.tool;
        switch (tool) {
            case 0: return move;
            case 1:
                switch (s.currentKind) {
                    case kItemPlain: case kItemGroup: return move;
                    case kItemTextBox: return kCursorFromText;
                    case kItemModule: return s.moduleContent ? kCursorFromModules : kCursorArrow;
                    case kItemPictureBox:
                        if (!s.hasPicture) return kCursorArrow;
                        if (s.locked) return kCursorLocked;
                        return s.pictureReference || (keys & kModifierControl) ? crosshair : kCursorGrabber;
                    default: return kCursorArrow;
                }
            case kToolLinkingId:
                if (s.currentKind != kItemTextBox || s.constrainedMember) return kCursorArrow;
                return s.anchored ? kCursorArrow : kCursorLinkBox;
            case kToolUnlinkingId:
                if (s.currentKind != kItemTextBox || !s.linked) return kCursorArrow;
                return s.anchored ? kCursorArrow : kCursorUnlinkBox;
            default: return kCursorArrow;
        }
    }
    if (controlAlone) return s.onCurrentItem ? move : kCursorArrow;
    return crosshair;
}

namespace {

constexpr std::uint32_t kEditingLockMask = 0x0880;  // of the option word at offset 6 of the document settings

// While modules lock the document they may choose the cursor over it.
bool LockedViewCursorTaken(bool inView, bool onSpread) {
    if (!(CurrentDocument->settings.optionFlags & kEditingLockMask)) return false;
    if (IsCallbackSubscribed(kCallbackLockedViewCursor) <= 0) return false;
    LockedViewCursorRecord record{};
    record.inView = inView;
    record.onSpread = onSpread;
    record.answer = 1;
    DispatchModuleCallback(kTargetFirstEligible, kCallbackLockedViewCursor, &record);
    return record.answer == 0;
}

bool InWindowRegion(ShortPoint port) {
    const GraphicsPort* graphics = CurrentPort();
    return graphics && graphics->visibleRegion && sys::PointInRegion(graphics->visibleRegion, port.h, port.v);
}

// The kind of the hit point: 0 corner, 1 smooth, 2 symmetrical.
std::uint8_t HitPointKind(const HandleHitRecord& hit) {
    if (!hit.path || hit.subPath < 0 || hit.pointIndex < 0) return 0;
    const std::uint8_t flags = PathGetPointFlags(hit.path, hit.subPath, hit.pointIndex);
    return (flags & kSymmetricalPointFlag) ? 2 : (flags & kSmoothPointFlag) ? 1 : 0;
}

// Whether the hit point's sub-path keeps more than one point without it.
bool HitPointRemovable(const HandleHitRecord& hit) {
    return hit.path && hit.subPath >= 0 && CountDistinctAnchors(hit.path, hit.subPath) > 2;
}

}  // namespace

void ChooseDocumentCursor(sys::WindowHandle window) {
    if (!CurrentDocument) return;
    // A module may choose the cursor of the window itself.
    if (!SendDocumentWindowEvent(kWindowEventCursor, window, 0)) return;
    ViewStateRecord state;
    SaveViewState(&state);
    ResetViewOrigin();
    QueueEventRecord& event = GetCurrentEvent();
    const QueueEventRecord saved = event;
    CopyModifiersToEvent(&event);
    CursorSituation s{};
    s.tool = CurrentTool;
    s.modifiers = event.modifiers;
    ShortPoint port{event.h, event.v};
    ScreenPointToPort(&port);
    ShortRect view;
    GetDocViewRect(&view);
    const bool inRect = IsPointInShortRect(PackShortPoint(port.h, port.v), view);
    const bool onSpread = LocateSpreadUnderMouse(false);
    if (LockedViewCursorTaken(inRect, onSpread)) {
        event = saved;
        RestoreViewState(state);
        return;
    }
    s.inView = inRect && onSpread;
    s.thumbnails = CurrentDocument->settings.displayFlags & 0x0200;
    if (s.inView) {
        s.spaceZoom = WantsSpaceZoom(&event, false);
        s.altGrabber = !s.spaceZoom && CurrentTool != kToolZoomId && WantsAltGrabber(&event, true);
        ItemRecord* item = CurrentItem;
        s.hasCurrentItem = item != nullptr;
        if (item && !s.spaceZoom && !s.altGrabber && CurrentTool != kToolZoomId) {
            // What follows looks at the snapped mouse.
            SnapEventPointToGuides(&event, true, true, 0, 0, 0, 0);
            ShortPoint snapped{event.h, event.v};
            ScreenPointToPort(&snapped);
            s.inWindowRegion = InWindowRegion(snapped);
            SetSpreadOrigin(CurrentDocument->currentSpread);
            HandleHitRecord hit{};
            {
                const EventPointScope scope;
                s.handleHit = HitTestItemHandles(item, &hit);
            }
            s.handleKind = hit.kind;
            s.onPoint = hit.parameter < 0;
            s.pointWithoutPosition = s.handleHit && hit.kind >= 2 && !HasRealPosition(hit);
            if (s.handleHit && hit.kind >= 2 && !s.pointWithoutPosition) {
                s.pointKind = HitPointKind(hit);
                s.pointRemovable = HitPointRemovable(hit);
            }
            s.currentKind = item->kind;
            s.locked = item->flags & 0x0004;
            s.anchored = FindAnchorOwnerBox(item) != item;
            s.pathShape = HasPathShape(item);
            s.underConstruction = item->itemFlags & kItemBusy;
            s.pointEditing = s.pathShape && s.underConstruction;
            s.pathRunaround = item->runaroundType >= 2 && item->runaroundPath != kNoHandle;
            s.isLine = item->shape >= kShapeLine && item->shape <= kShapePathLine;
            s.pictureReference = PictureReferenceBox == item;
            // Data purged or not yet read from the document file is the box's picture all the same.
            if (const PictureBoxRecord* box = AsPictureBox(item))
                s.hasPicture = box->content != kNoHandle || box->contentReference != 0;
            if (const GroupRecord* group = GroupAt(item->group)) s.constrainedMember = group->groupFlags & kGroupConstrained;
            if (const TextBoxRecord* box = AsTextBox(item)) s.linked = box->previousBox != kNoItem || box->nextBox != kNoItem;
            if (const ModuleItemRecord* module = AsModuleItem(item)) s.moduleContent = module->moduleIndex >= 0;
            if (MousePageLocation.spreadIndex == static_cast<std::uint16_t>(CurrentDocument->currentSpread)) {
                SetSpreadOrigin(static_cast<std::int16_t>(MousePageLocation.spreadIndex));
                ItemRecord* found = FindItemAtPoint(nullptr, true);
                if (found && found->kind != kItemSpread) {
                    if (CurrentTool == 0 || (CurrentTool == 1 && item->kind == kItemGroup)) found = GetOutermostGroup(found);
                    s.groupUnderMouse = found->kind == kItemGroup;
                    s.onCurrentItem = found == item || (CurrentTool == 1 && found->kind == kItemTextBox &&
                                                        item->kind == kItemTextBox && found->content == item->content &&
                                                        found->content != kNoHandle);
                }
            }
        }
    }
    const std::int16_t id = ChooseCursorId(s);
    if (id == kCursorFromText) {
        if (gTextBoxCursor)
            gTextBoxCursor(CurrentItem);
        else
            SetCursorById(kCursorArrow);
    } else if (id == kCursorFromModules) {
        ModuleItemCursorRecord record{};
        record.item = CurrentItem;
        DispatchModuleCallback(kTargetEveryone, kCallbackModuleItemCursor, &record);
    } else {
        SetCursorById(id);
    }
    event = saved;
    RestoreViewState(state);
}

void TrackMouseFeedback() {
    if (!CurrentDocument) return;
    ViewStateRecord state;
    SaveViewState(&state);
    ResetViewOrigin();
    QueueEventRecord& event = GetCurrentEvent();
    const QueueEventRecord saved = event;
    if (CurrentTool != kToolZoomId && !WantsSpaceZoom(&event, false)) {
        ShortPoint port{event.h, event.v};
        ScreenPointToPort(&port);
        ShortRect view;
        GetDocViewRect(&view);
        const bool creation = CurrentTool >= 4 && CurrentTool != kToolLinkingId && CurrentTool != kToolUnlinkingId;
        if (!IsPointInShortRect(PackShortPoint(port.h, port.v), view) || !LocateSpreadUnderMouse(false)) {
            DrawRulerMouseMarks(kRulerMarksRemove, FixedPoint{0, 0});
            if (creation && IsMeasurementsPaletteShown()) UpdateMeasurements(0);
        } else if (creation && !WantsAltGrabber(&event, false)) {
            const FixedPoint snapped = SnapMouseToGuides(0, nullptr, true, true, 0, 0, 0, 0);
            DrawRulerMouseMarks(kRulerMarksMove, snapped);
            LastSnappedCreationPoint = snapped;
            MeasurementsTrackingPoint = snapped;
            if (IsMeasurementsPaletteShown()) UpdateMeasurements(kMeasureTrackingPoint);
        }
    }
    event = saved;
    RestoreViewState(state);
}
