#include "ui/document_windows.h"

#include "system/window/messages.h"

bool DrawingInterrupted = false;

namespace {

sys::WindowHandle gMdiClient = 0;
sys::WindowHandle gWindows[kDocumentWindowSlots] = {};

}  // namespace

void SetMdiClientWindow(sys::WindowHandle client) { gMdiClient = client; }

sys::WindowHandle GetMdiClientWindow() { return gMdiClient; }

sys::WindowHandle GetActiveDocumentWindow() {
    if (gMdiClient == 0) return 0;
    return static_cast<sys::WindowHandle>(sys::SendWindowMessage(gMdiClient, sys::kMessageMdiGetActive));
}

void SetDocumentWindowHandle(std::int16_t slot, sys::WindowHandle window) {
    if (slot >= 0 && slot < kDocumentWindowSlots) gWindows[slot] = window;
}

sys::WindowHandle GetDocumentWindowHandle(std::int16_t slot) {
    if (slot < 0 || slot >= kDocumentWindowSlots) return 0;
    return gWindows[slot] != 0 && sys::IsWindow(gWindows[slot]) ? gWindows[slot] : 0;
}

sys::WindowHandle GetViewPercentField(sys::WindowHandle window) {
    const sys::WindowHandle bar = window != 0 ? sys::GetDialogItemWindow(window, kBottomBarId) : 0;
    return bar != 0 ? sys::GetDialogItemWindow(bar, kViewFieldId) : 0;
}

sys::WindowHandle GetPageField(sys::WindowHandle window) {
    const sys::WindowHandle bar = window != 0 ? sys::GetDialogItemWindow(window, kBottomBarId) : 0;
    return bar != 0 ? sys::GetDialogItemWindow(bar, kPageFieldId) : 0;
}
