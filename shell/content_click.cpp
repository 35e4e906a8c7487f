#include "shell/content_click.h"

#include "model/click_selection.h"
#include "model/document.h"
#include "model/selection.h"
#include "shell/document_window.h"
#include "shell/message_loop.h"
#include "shell/model_services_shell.h"
#include "system/window/window.h"
#include "ui/event_polling.h"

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

bool SelectsByMouse(std::int16_t tool) { return tool == kToolItem || tool == kToolContent || tool == kToolRotation; }

void UpdateCurrentDocumentWindow() {
    if (sys::WindowHandle window = GetDocumentWindowHandle(CurrentDocumentSlot)) sys::UpdateWindow(window);
}

}  // namespace

bool IsDocumentEditingLocked() { return CurrentDocument && (CurrentDocument->settings.optionFlags & kEditingLockBit); }

void HandleContentClick(std::int16_t tool) {
    if (!CurrentDocument) return;
    QueueEventRecord& event = GetCurrentEvent();
    CopyModifiersToEvent(&event);
    const std::uint16_t keys = event.modifiers & (kModifierShift | kModifierControl | kModifierAlt);
    const bool shiftAlone = keys == kModifierShift;
    const bool controlAlone = (keys & kModifierControl) && !(keys & kModifierAlt);
    if (tool != kToolZoom) {
        // An Alt press zooms, not selects; a locked document takes no press.
        if ((keys & kModifierAlt) && !(keys & kModifierShift)) return;
        if (IsDocumentEditingLocked()) return;
    }
    const std::int16_t routing = controlAlone && tool != kToolZoom ? kToolItem : tool;
    if (SelectsByMouse(routing)) {
        const RoutingToolScope scope(routing);
        ClickSelect(shiftAlone && CurrentItem != nullptr);
    } else {
        // Zooming by marquee, item creation and the linking tools are not
        // available here: the press is refused audibly.
        SystemBeep();
    }
    UpdateCurrentDocumentWindow();
}
