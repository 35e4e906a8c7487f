#include "shell/window_commands.h"

#include "shell/command_dispatch.h"
#include "shell/frame_window.h"
#include "shell/menu_commands.h"
#include "shell/view_zoom.h"
#include "system/window/messages.h"
#include "ui/current_event.h"
#include "ui/event_polling.h"

bool QuitWithoutPrompts = false;

namespace {

constexpr std::uint16_t kCloseWithoutPrompts = 2;

bool ControlOrAltHeld() { return (GetCurrentEvent().modifiers & (kModifierControl | kModifierAlt)) != 0; }

void ArrangeWindows(std::uint16_t command, CommandOutcome*) {
    const sys::WindowHandle client = GetMdiClientWindow();
    if (client == 0) return;
    switch (command) {
        case kCommandTileHorizontally: sys::SendWindowMessage(client, sys::kMessageMdiTile, 1, 0); break;
        case kCommandTileVertically: sys::SendWindowMessage(client, sys::kMessageMdiTile, 0, 0); break;
        case kCommandCascade: sys::SendWindowMessage(client, sys::kMessageMdiCascade, 0, 0); break;
        default: sys::SendWindowMessage(client, sys::kMessageMdiIconArrange, 0, 0); return;
    }
    if (ControlOrAltHeld()) RezoomTiledWindows();
}

void CloseAll(std::uint16_t, CommandOutcome*) {
    const sys::WindowHandle client = GetMdiClientWindow();
    if (client == 0) return;
    const std::uint16_t flags = QuitWithoutPrompts ? kCloseWithoutPrompts : 0;
    for (sys::WindowHandle child : sys::GetChildWindows(client))
        if (sys::IsWindow(child) && CloseUnownedChild(child, flags)) break;
}

}  // namespace

bool CloseUnownedChild(sys::WindowHandle window, std::uint16_t flags) {
    if (sys::GetOwnerWindow(window) != 0) return false;
    return sys::SendWindowMessage(window, sys::kMessageClose, static_cast<sys::WParam>(flags) << 16, 0) != 0;
}

void RegisterWindowCommands() {
    RegisterShellCommand(kCommandTileHorizontally, kCommandCascade, ArrangeWindows, false, true);
    RegisterShellCommand(kCommandArrangeIcons, kCommandArrangeIcons, ArrangeWindows, false, false);
    RegisterShellCommand(kCommandCloseAll, kCommandCloseAll, CloseAll, false, true);
}
