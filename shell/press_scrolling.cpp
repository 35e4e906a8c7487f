#include "shell/press_scrolling.h"

#include <algorithm>

#include "editing/rulers.h"
#include "model/document.h"
#include "model/mouse_drag.h"
#include "model/ruler_marks.h"
#include "model/view_state.h"
#include "shell/content_click.h"
#include "shell/mouse_location.h"
#include "shell/scroll_bars.h"
#include "shell/view_scrolling.h"
#include "system/window/messages.h"
#include "ui/busy_cursor.h"
#include "ui/current_event.h"
#include "ui/event_polling.h"

namespace {

constexpr std::int16_t kCursorIdGrabber = 3;

// The last Alt press's event time in ticks, on the clock that does not
// wrap; 0 none.
std::uint64_t gAltPressTicks = 0;

// The next mouse position of the drag; false once the button is up or the
// window has lost the mouse (a focus change sends the release elsewhere).
bool NextGrabberPoint(sys::WindowHandle window, ShortPoint* point) {
    sys::QueuedMessage m;
    for (;;) {
        if (sys::PeekWindowMessage(&m, 0, sys::kMessageMouseMove, sys::kMessageLeftButtonUp, sys::kPeekRemove)) {
            if (m.message == sys::kMessageLeftButtonUp) return false;
            if (m.message != sys::kMessageMouseMove) continue;
            *point = {static_cast<std::int16_t>(m.point.x), static_cast<std::int16_t>(m.point.y)};
            return true;
        }
        if (sys::GetCaptureWindow() != window) return false;
        if ((sys::GetAsyncKeyState(sys::kKeyLeftButton) & 0x8000) == 0) return false;
        sys::WaitForQueueEvent(sys::kQueueMouse, 50);
    }
}

}  // namespace

bool TrackGrabberPress(sys::WindowHandle window, ShortPoint pressScreen) {
    if (!CurrentDocument) return false;
    // A second Alt press on the selected picture box is its own double
    // click, not a scroll.
    const std::uint64_t now = GetCurrentEventTicks64();
    if (CurrentItem && CurrentItem->kind == kItemPictureBox && gAltPressTicks != 0 &&
        now - gAltPressTicks < MillisecondsToTicks(sys::GetDoubleClickTime()) && LocateSpreadUnderMouse(false)) {
        gAltPressTicks = 0;
        SetSpreadOrigin(static_cast<std::int16_t>(MousePageLocation.spreadIndex));
        ItemRecord* hit = FindItemAtPoint(nullptr, true);
        ResetViewOrigin();
        if (hit == CurrentItem) {
            sys::MessageBeep(0);
            return true;
        }
    } else {
        gAltPressTicks = now;
    }
    if (!WaitForDragStart(pressScreen)) return true;
    SetCursorById(kCursorIdGrabber);
    const std::int32_t startH = CurrentDocument->scrollH, startV = CurrentDocument->scrollV;
    const bool speed = GetScrollPreferences().speedScroll;
    if (speed) {
        if (SpeedScrollRegion != 0) sys::DeleteDrawingObject(SpeedScrollRegion);
        SpeedScrollRegion = sys::NewRectRegion(0, 0, 0, 0);
        SpeedScrollState = 3;
    }
    DrawRulerMouseMarks(kRulerMarksRemove, {0, 0});
    sys::SetCaptureWindow(window);
    // The drag starts where the mouse is now: the moves that made it a drag
    // are already taken.
    const sys::Point cursor = sys::GetCursorPosition();
    ShortPoint point{static_cast<std::int16_t>(cursor.x), static_cast<std::int16_t>(cursor.y)};
    do {
        const std::int32_t h = std::clamp<std::int32_t>(startH + pressScreen.h - point.h, 0,
                                                        std::max<std::int32_t>(0, CurrentDocument->scrollHMax));
        const std::int32_t v = std::clamp<std::int32_t>(startV + pressScreen.v - point.v, 0,
                                                        std::max<std::int32_t>(0, CurrentDocument->scrollVMax));
        if (h != CurrentDocument->scrollH || v != CurrentDocument->scrollV)
            ScrollDocView(CurrentDocument->scrollH - h, CurrentDocument->scrollV - v);
    } while (NextGrabberPoint(window, &point));
    if (sys::GetCaptureWindow() == window) sys::ReleaseCaptureWindow();
    if (speed) EndLiveScroll();
    return true;
}

std::int16_t ClassifyRulerPress(ShortPoint window, std::int16_t rulerWidth, std::int16_t viewRight) {
    if (window.h <= rulerWidth && window.v <= rulerWidth) return kRulerPressCorner;
    if (window.v <= rulerWidth && window.h <= viewRight) return kRulerPressHorizontal;
    if (window.h <= rulerWidth) return kRulerPressVertical;
    return kRulerPressNone;
}

void HandleRulerPress(ShortPoint window) {
    if (!CurrentDocument || !AreRulersShown() || IsDocumentEditingLocked()) return;
    ShortRect view;
    GetDocViewRect(&view);
    const std::int16_t what = ClassifyRulerPress(window, GetRulerWidth(), view.right);
    if (what == kRulerPressCorner) TrackRulerZeroPoint();
    else if (what != kRulerPressNone) RulerMouseDown(what);
}
