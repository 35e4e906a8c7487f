#include "model/mouse_drag.h"

#include <cstdlib>

#include "model/document.h"
#include "model/item_caches.h"
#include "model/view_state.h"
#include "platform/graphics_port.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "ui/current_event.h"

namespace {

ShortPoint PointOf(const sys::QueuedMessage& m) { return {std::int16_t(m.point.x), std::int16_t(m.point.y)}; }

bool Held(int key) { return (sys::GetAsyncKeyState(key) & 0x8000) != 0; }

// The next mouse move or button message; false when the button went up
// without one (the release was taken elsewhere).
bool NextMouseMessage(sys::QueuedMessage* m) {
    for (;;) {
        if (sys::PeekWindowMessage(m, 0, sys::kMessageMouseMove, sys::kMessageLeftButtonUp, sys::kPeekRemove)) return true;
        if (!Held(sys::kKeyLeftButton)) return false;
        sys::WaitForQueueEvent(sys::kQueueMouse, 50);
    }
}

}  // namespace

bool WaitForDragStart(ShortPoint press) {
    const int width = sys::GetSystemMetric(sys::kMetricDoubleClickWidth);
    const int height = sys::GetSystemMetric(sys::kMetricDoubleClickHeight);
    sys::QueuedMessage m;
    while (NextMouseMessage(&m)) {
        const ShortPoint at = PointOf(m);
        if (std::abs(at.h - press.h) >= width || std::abs(at.v - press.v) >= height) return true;
        if (m.message == sys::kMessageLeftButtonUp) return false;
    }
    return false;
}

ShortPoint FollowMouseUntilRelease(ShortPoint press, const std::function<void(ShortPoint)>& step) {
    ShortPoint last = press;
    sys::QueuedMessage m;
    while (NextMouseMessage(&m)) {
        last = PointOf(m);
        if (m.message == sys::kMessageLeftButtonUp) break;
        step(last);
    }
    return last;
}

FixedPoint ScreenPointToPage(ShortPoint screen) {
    if (CurrentPort()) ScreenPointToPort(&screen);
    return ScalePointFromView(IntToFixed(screen.v), IntToFixed(screen.h));
}

ShortPoint CurrentPressPoint() {
    const QueueEventRecord& event = GetCurrentEvent();
    return {event.h, event.v};
}

std::uint16_t CurrentPressModifiers() { return GetCurrentEvent().modifiers; }

bool CanAutoScrollAt(ShortPoint point) {
    if (!CurrentDocument) return false;
    ShortRect view;
    GetDocViewRect(&view);
    const DocumentRecord& d = *CurrentDocument;
    return (point.h < view.left && d.scrollH >= 1) || (point.h >= view.right && d.scrollH < d.scrollHMax) ||
           (point.v < view.top && d.scrollV >= 1) || (point.v >= view.bottom && d.scrollV < d.scrollVMax);
}

TrackCapture::TrackCapture() {
    if (GraphicsPort* port = CurrentPort(); port && port->window) {
        sys::SetCaptureWindow(port->window);
        captured_ = true;
    }
}

TrackCapture::~TrackCapture() {
    if (captured_) sys::ReleaseCaptureWindow();
}
