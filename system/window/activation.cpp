// The active top-level window, the application's activation and the focus.
#include <algorithm>

#include "system/display/display.h"
#include "system/window/window_internal.h"

namespace sys {
namespace detail {

static bool CanActivate(WindowHandle h) {
    WindowRecord* w = Find(h);
    return w && !IsChild(*w) && (w->style & kStyleVisible) && !(w->style & kStyleDisabled) && !w->destroying;
}

// The window that becomes active when the active one goes away: its owner,
// else the topmost other window that can be active.
void ActivateAfterLoss(WindowHandle lost) {
    auto& s = State();
    WindowRecord* w = Find(lost);
    WindowHandle next = 0;
    if (w && w->owner && CanActivate(w->owner)) next = w->owner;
    if (!next)
        for (WindowHandle t : s.topLevels)
            if (t != lost && CanActivate(t)) {
                next = t;
                break;
            }
    if (next) {
        SetActiveWindow(next);
        return;
    }
    // Nothing left to activate: the lost window is told, and nobody is active.
    s.active = 0;
    if (w) {
        SendWindowMessage(lost, kMessageNcActivate, 0, 0);
        SendWindowMessage(lost, kMessageActivate, kActivateInactive, 0);
    }
}

}  // namespace detail

using namespace detail;

WindowHandle SetActiveWindow(WindowHandle window) {
    auto& s = State();
    if (window) window = GetTopLevelWindow(window);
    WindowHandle previous = s.active;
    if (window == previous) return previous;
    if (window && !Find(window)) return 0;
    uint32_t state = kActivateActive;
    if (s.current.message >= kMessageLeftButtonDown && s.current.message <= kMessageMiddleButtonDoubleClick)
        state = kActivateClick;
    if (previous && Find(previous)) {
        SendWindowMessage(previous, kMessageNcActivate, 0, window);
        SendWindowMessage(previous, kMessageActivate, kActivateInactive, window);
    }
    s.active = window;
    if (window) s.lastActive = window;
    if (window && !s.appActive) {
        s.appActive = true;
        std::vector<WindowHandle> tops = s.topLevels;
        for (WindowHandle t : tops) SendWindowMessage(t, kMessageActivateApp, 1, 0);
    }
    if (!window) {
        if (s.focus) {
            WindowHandle lost = s.focus;
            s.focus = 0;
            SendWindowMessage(lost, kMessageKillFocus, 0, 0);
        }
        return previous;
    }
    if (Find(window)) {
        BringWindowToTop(window);
        SendWindowMessage(window, kMessageNcActivate, 1, previous);
        if (s.active == window) SendWindowMessage(window, kMessageActivate, state, previous);
        CurrentDisplay().WindowChanged(window);
    }
    return previous;
}

WindowHandle GetActiveWindow() { return State().active; }

bool SetForegroundWindow(WindowHandle window) {
    if (!Find(window)) return false;
    SetApplicationActive(true);
    SetActiveWindow(window);
    return true;
}

WindowHandle GetForegroundWindow() {
    auto& s = State();
    return s.appActive ? s.active : 0;
}

void SetApplicationActive(bool active) {
    auto& s = State();
    if (active == s.appActive) return;
    if (!active) {
        WindowHandle was = s.active;
        if (was) {
            SendWindowMessage(was, kMessageNcActivate, 0, 0);
            SendWindowMessage(was, kMessageActivate, kActivateInactive, 0);
        }
        s.appActive = false;
        s.active = 0;
        std::vector<WindowHandle> tops = s.topLevels;
        for (WindowHandle t : tops) SendWindowMessage(t, kMessageActivateApp, 0, 0);
        if (s.focus) {
            WindowHandle lost = s.focus;
            s.focus = 0;
            SendWindowMessage(lost, kMessageKillFocus, 0, 0);
        }
        s.lastActive = was ? was : s.lastActive;
        return;
    }
    WindowHandle back = CanActivate(s.lastActive) ? s.lastActive : 0;
    if (!back)
        for (WindowHandle t : s.topLevels)
            if (CanActivate(t)) {
                back = t;
                break;
            }
    if (back) {
        SetActiveWindow(back);  // announces the application's activation too
    } else {
        s.appActive = true;
        std::vector<WindowHandle> tops = s.topLevels;
        for (WindowHandle t : tops) SendWindowMessage(t, kMessageActivateApp, 1, 0);
    }
}

bool IsApplicationActive() { return State().appActive; }

WindowHandle SetFocusWindow(WindowHandle window) {
    auto& s = State();
    WindowHandle previous = s.focus;
    if (window == previous) return previous;
    if (window) {
        WindowRecord* w = Find(window);
        if (!w) return previous;
        WindowHandle top = GetTopLevelWindow(window);
        if (IsIconic(top) && top != window) return previous;
        if (top != s.active) {
            SetActiveWindow(top);
            if (s.focus == window) return previous;
        }
        previous = s.focus;
        s.focus = window;
        if (previous) SendWindowMessage(previous, kMessageKillFocus, window, 0);
        if (s.focus == window) SendWindowMessage(window, kMessageSetFocus, previous, 0);
        if (s.focus == window && s.focusHook) s.focusHook(window, previous);
        return previous;
    }
    s.focus = 0;
    if (previous) SendWindowMessage(previous, kMessageKillFocus, 0, 0);
    return previous;
}

WindowHandle GetFocusWindow() { return State().focus; }

FocusChangeHook SetFocusChangeHook(FocusChangeHook hook) {
    FocusChangeHook previous = State().focusHook;
    State().focusHook = hook;
    return previous;
}

}  // namespace sys
