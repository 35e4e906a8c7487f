#include "shell/screen_invalidation.h"

#include "model/document.h"
#include "model/item_invalidation.h"
#include "model/page_refresh.h"
#include "model/view_state.h"
#include "platform/graphics_port.h"
#include "shell/document_window.h"
#include "system/window/window.h"
#include "ui/busy_cursor.h"

namespace {

sys::WindowHandle CurrentDocumentWindow() {
    if (!CurrentDocument || CurrentDocumentSlot < 0 || CurrentDocumentSlot >= kClipboardDocumentSlot) return 0;
    return GetDocumentWindowHandle(CurrentDocumentSlot);
}

// The view questions are answered in the window's own port; the caller's
// port is put back afterwards.
class WindowPortScope {
public:
    explicit WindowPortScope(sys::WindowHandle window) : saved_(CurrentPort()) {
        // An open port is used as it stands: a drawing in progress may
        // have moved its origin.
        GraphicsPort* port = GetDocumentPort(CurrentDocumentSlot);
        if (!port || port->window != window) port = OpenDocumentPort(CurrentDocumentSlot, window);
        if (port) SetCurrentPort(port);
        ready_ = port != nullptr;
    }
    ~WindowPortScope() { SetCurrentPort(saved_); }
    bool ready() const { return ready_; }

private:
    GraphicsPort* saved_;
    bool ready_ = false;
};

}  // namespace

bool IsSpreadInCurrentWindowView(std::int16_t spreadIndex) {
    const sys::WindowHandle window = CurrentDocumentWindow();
    if (window == 0) return false;
    WindowPortScope scope(window);
    return scope.ready() && IsSpreadInView(spreadIndex);
}

void InvalidateSpreadAreaInWindow(std::int16_t spreadIndex, const ShortRect& area) {
    const sys::WindowHandle window = CurrentDocumentWindow();
    if (window == 0) return;
    ShortPoint origin;
    {
        WindowPortScope scope(window);
        if (!scope.ready()) return;
        GetSpreadOrigin(spreadIndex, &origin);
    }
    // Spread pixels sit below the top inset of the view.
    const int dh = origin.h, dv = origin.v + GetDocumentViewState(CurrentDocument).topInset;
    const sys::Rect rect{area.left + dh, area.top + dv, area.right + dh, area.bottom + dv};
    sys::InvalidateWindowRect(window, &rect, false);
}

void InvalidateCurrentDocumentView() {
    const sys::WindowHandle window = CurrentDocumentWindow();
    if (window != 0) sys::InvalidateWindowRect(window, nullptr, false);
}

void InstallScreenInvalidationHooks() {
    ScreenInvalidationHooks hooks;
    hooks.isSpreadInView = IsSpreadInCurrentWindowView;
    hooks.invalidateArea = InvalidateSpreadAreaInWindow;
    SetScreenInvalidationHooks(hooks);
    PageRefreshHooks pageHooks = GetPageRefreshHooks();
    pageHooks.invalidateView = InvalidateCurrentDocumentView;
    pageHooks.showBusyCursor = [] { SetCursorById(-1); };
    SetPageRefreshHooks(pageHooks);
}
