#include "shell/cursor_choice.h"

#include "geometry/regions/item_region_services.h"
#include "geometry/regions/item_regions.h"
#include "model/document.h"
#include "model/item.h"
#include "shell/message_loop.h"
#include "shell/model_services_shell.h"
#include "shell/preference_records.h"
#include "shell/busy_cursor.h"
#include "shell/document_window.h"
#include "shell/ruler_marks.h"
#include "shell/snapping.h"
#include "editing/seam_edit_view.h"
#include "editing/track_record.h"
#include "editing/point_types.h"
#include "geometry/items/item_services.h"
#include "shell/mouse_location.h"
#include "shell/view_state.h"
#include "model/group.h"
#include "model/item_list.h"
#include "model/selection.h"
#include "platform/graphics_port.h"
#include "system/window/messages.h"
#include "system/window/window.h"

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

bool AwayFromEditablePoint(const QueueEventRecord* event) {
    if (!CurrentItem || !EditsAPath(CurrentItem)) return true;
    QueueEventRecord& current = GetCurrentEvent();
    const QueueEventRecord saved = current;
    if (event) {
        current.h = event->h;
        current.v = event->v;
    }
    ViewStateRecord state;
    SaveViewState(&state);
    SetSpreadOrigin(CurrentDocument->currentSpread);
    HandleHitRecord hit{};
    bool onPoint;
    {
        const EventPointScope scope;
        onPoint = HitTestItemHandles(CurrentItem, &hit) && hit.kind >= 2 && hit.pointIndex >= 0 && hit.parameter < 0;
    }
    RestoreViewState(state);
    current = saved;
    return !onPoint;
}

bool TemporaryToolAllowed(const QueueEventRecord* event) {
    if (CurrentTool == kToolZoomId) return false;
    if ((InteractionWord() & kPreferencePictureReferenceGuard) && PictureReferenceBox) return false;
    return AwayFromEditablePoint(event);
}

}  // namespace

bool WantsAltGrabber(const QueueEventRecord* event, bool) {
    if (InteractionWord() & kPreferenceNoAltGrabber) return false;
    const std::uint16_t modifiers = event ? event->modifiers : ModifierWord();
    const std::uint16_t held = modifiers & (kModifierShift | kModifierControl | kModifierAlt | kModifierCommandKey);
    if (held != kModifierAlt) return false;
    return TemporaryToolAllowed(event);
}

bool WantsSpaceZoom(const QueueEventRecord* event, bool) {
    const std::uint16_t modifiers = event ? event->modifiers : ModifierWord();
    if (!(modifiers & kModifierControl) || (modifiers & kModifierShift)) return false;
    if (!(sys::GetAsyncKeyState(sys::kKeySpace) & 0x8000)) return false;
    return TemporaryToolAllowed(event);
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
        if (controlAlone || !s.pointEditing) {
            if (keys == kModifierAlt) return s.onPoint ? kCursorPointAdd : kCursorPoint;
            if (controlAlone && s.isLine) return move;
            if (!s.onPoint) return kCursorHandSegment;
            static constexpr std::int16_t kByKind[3] = {40, 42, 41};
            return kByKind[s.pointKind < 3 ? s.pointKind : 2];
        }
        if ((keys & kModifierControl) && (keys & kModifierAlt)) return s.onPoint ? kCursorPointAdd : kCursorPoint;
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
    s.inView = IsPointInShortRect(PackShortPoint(port.h, port.v), view) && LocateSpreadUnderMouse(false);
    s.thumbnails = CurrentDocument->settings.displayFlags & 0x0200;
    if (s.inView) {
        s.spaceZoom = WantsSpaceZoom(&event, false);
        s.altGrabber = WantsAltGrabber(&event, true);
        ItemRecord* item = CurrentItem;
        s.hasCurrentItem = item != nullptr;
        if (item) {
            SetSpreadOrigin(CurrentDocument->currentSpread);
            HandleHitRecord hit{};
            {
                const EventPointScope scope;
                s.handleHit = HitTestItemHandles(item, &hit);
            }
            s.handleKind = hit.kind;
            s.onPoint = hit.parameter < 0;
            s.pointKind = hit.part;
            s.currentKind = item->kind;
            s.locked = item->flags & 0x0004;
            s.anchored = GetAnchorOwner(item) != item;
            s.pathShape = HasPathShape(item);
            s.pointEditing = s.pathShape && (CurrentDocument->settings.editFlags & 0x0020);
            s.isLine = item->shape >= kShapeLine && item->shape <= kShapePathLine;
            s.pictureReference = PictureReferenceBox == item;
            if (const PictureBoxRecord* box = AsPictureBox(item)) s.hasPicture = box->content != kNoHandle;
            if (const GroupRecord* group = GroupAt(item->group)) s.constrainedMember = group->groupFlags & kGroupConstrained;
            if (const TextBoxRecord* box = AsTextBox(item)) s.linked = box->previousBox != kNoItem || box->nextBox != kNoItem;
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
            if (IsMeasurementsPaletteShown()) UpdateMeasurements(10);
        }
    }
    event = saved;
    RestoreViewState(state);
}
