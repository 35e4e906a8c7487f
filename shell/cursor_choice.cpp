#include "shell/cursor_choice.h"

#include "geometry/regions/item_regions.h"
#include "model/document.h"
#include "model/item.h"
#include "shell/message_loop.h"
#include "shell/model_services_shell.h"
#include "shell/preference_records.h"
#include "system/window/messages.h"
#include "system/window/window.h"

ItemRecord* PictureReferenceBox = nullptr;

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
bool AwayFromEditablePoint(const QueueEventRecord* event) {
    if (!CurrentItem || !HasPathShape(CurrentItem)) return true;
    QueueEventRecord& current = GetCurrentEvent();
    const QueueEventRecord saved = current;
    if (event) {
        current.h = event->h;
        current.v = event->v;
    }
    HandleHitRecord hit{};
    const bool onPoint =
        HitTestItemHandles(CurrentItem, &hit) && hit.kind >= 2 && hit.pointIndex >= 0 && hit.parameter < 0;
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
