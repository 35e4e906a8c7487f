#include "shell/message_loop.h"
#include "ui/current_event.h"

#include <vector>

#include "callbacks/callback_registry.h"
#include "geometry/geometry_work.h"
#include "model/document.h"
#include "system/window/mdi.h"
#include "system/window/messages.h"
#include "ui/framework.h"
#include "ui/framework_errors.h"

namespace {

MessageLoopTables gTables;
StyleSheetKeySource gStyleSheetKeys = nullptr;

bool KeyDown(int key) { return (sys::GetKeyState(key) & 0x8000) != 0; }

// The old wheel driver's message goes to the focus and up its parents as a
// standard wheel message until one answers.
void ForwardWheel(const sys::QueuedMessage& message) {
    std::uint32_t keys = 0;
    if (KeyDown(sys::kKeyLeftButton)) keys |= 0x01;
    if (KeyDown(sys::kKeyRightButton)) keys |= 0x02;
    if (KeyDown(sys::kKeyShift)) keys |= 0x04;
    if (KeyDown(sys::kKeyControl)) keys |= 0x08;
    if (KeyDown(sys::kKeyMiddleButton)) keys |= 0x10;
    sys::WParam wParam = ((static_cast<std::uint32_t>(message.wParam) & 0xFFFF) << 16) | keys;
    for (sys::WindowHandle window = sys::GetFocusWindow(); window != 0; window = sys::GetParentWindow(window)) {
        if (sys::SendWindowMessage(window, sys::kMessageMouseWheel, wParam, message.lParam) != 0) break;
    }
}

// The main command table applies only to the frame, the MDI client, the
// document windows and messages without a window.
bool TakesMainTable(sys::WindowHandle window) {
    if (window == 0 || window == gTables.frame) return true;
    if (gTables.mdiClient == 0) return false;
    return window == gTables.mdiClient || sys::GetParentWindow(window) == gTables.mdiClient;
}

bool Translate(sys::AcceleratorHandle table, const sys::QueuedMessage& message) {
    return table != 0 && gTables.frame != 0 && sys::TranslateAcceleratorMessage(gTables.frame, table, message);
}

}  // namespace

// Presses share the edit buffer's recapture counter: each press raises it
// and each capture of the view lowers it, so only the events that raise it
// besides a press make the next capture copy the whole view again.
std::uint16_t GetMousePressCount() { return static_cast<std::uint16_t>(EditRecaptureCounter()); }

void SetMessageLoopTables(const MessageLoopTables& tables) { gTables = tables; }
const MessageLoopTables& GetMessageLoopTables() { return gTables; }

void SetStyleSheetKeySource(StyleSheetKeySource source) { gStyleSheetKeys = source; }

bool IsStyleSheetShortcut(const QueueEventRecord& event) {
    // The no-document window counts, so a real document makes two.
    if (OpenDocumentWindowCount < 2 || CurrentDocumentSlot < 0 || gStyleSheetKeys == nullptr) return false;
    // Character messages carry character codes, which are no key codes.
    if (event.message != sys::kMessageKeyDown) return false;
    std::vector<StyleSheetKey> keys(512);
    int count = gStyleSheetKeys(keys.data(), static_cast<int>(keys.size()));
    if (count > static_cast<int>(keys.size())) count = static_cast<int>(keys.size());
    std::uint8_t scan = static_cast<std::uint8_t>(event.lParam >> 16);
    std::uint8_t modifiers = static_cast<std::uint8_t>(event.modifiers & (kModifierShift | kModifierControl));
    for (int i = 0; i < count; ++i) {
        const StyleSheetKey& key = keys[i];
        // The set must be equal: a Shift equivalent does not answer Shift+Control.
        if ((key.keyCode == event.wParam || key.scanCode == scan) && key.modifiers == modifiers) return true;
    }
    return false;
}

MessageRoute RouteQueuedMessage(const sys::QueuedMessage& message) {
    if (message.message == sys::kMessageLeftButtonDown) ++EditRecaptureCounter();
    if (gTables.wheelMessage != 0 && message.message == gTables.wheelMessage) {
        ForwardWheel(message);
        return MessageRoute::kWheel;
    }
    FillCurrentEvent(message);
    ModuleEventRecord record{kCallbackEvent, 0, &GetCurrentEvent()};
    DispatchModuleCallback(kTargetEveryone, kCallbackEvent, &record);
    if (record.event->message == 0) return MessageRoute::kModule;
    if (RouteFrameworkWindowMessage(message)) return MessageRoute::kModelessWindow;
    if (!IsStyleSheetShortcut(GetCurrentEvent())) {
        if (TakesMainTable(message.window) && Translate(gTables.main, message)) return MessageRoute::kMainTable;
        if (gTables.mdiClient != 0 && sys::TranslateMdiSystemKey(gTables.mdiClient, message))
            return MessageRoute::kMdiSystemKey;
        if (Translate(gTables.style, message)) return MessageRoute::kStyleTable;
        if (Translate(gTables.functionKeys, message)) return MessageRoute::kFunctionKeyTable;
    }
    sys::TranslateWindowMessage(message);
    sys::DispatchWindowMessage(message);
    return MessageRoute::kDispatched;
}

int RunMessageLoop() {
    sys::QueuedMessage message;
    int result;
    while ((result = sys::GetWindowMessage(&message)) == 1) RouteQueuedMessage(message);
    return result == 0 ? static_cast<int>(message.wParam) : -1;
}
