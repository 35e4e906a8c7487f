// Window and control geometry of framework windows.
#include "ui/window_geometry.h"

#include "system/controls/dialog.h"
#include "system/window/messages.h"
#include "ui/busy_cursor.h"
#include "ui/framework_errors.h"
#include "ui/framework_internal.h"
#include "ui/window_placement.h"

namespace {

std::uint32_t Fail(std::uint32_t code) { return SetFrameworkError(code); }

sys::Point ClientOrigin(sys::WindowHandle w) { return sys::ClientToScreen(w, {0, 0}); }

}  // namespace

std::uint32_t GetWindowClientRect(sys::Rect* out) {
    ClearFrameworkError();
    if (out == nullptr) return Fail(kFrameworkBadArgument);
    FrameworkWindowRecord* record = CurrentRecord();
    if (record == nullptr) return Fail(kFrameworkNoWindow);
    *out = sys::GetClientRect(record->window);
    return kFrameworkOk;
}

std::uint32_t GetWindowFrameRect(sys::Rect* out) {
    ClearFrameworkError();
    if (out == nullptr) return Fail(kFrameworkBadArgument);
    FrameworkWindowRecord* record = CurrentRecord();
    if (record == nullptr) return Fail(kFrameworkNoWindow);
    const sys::Point origin = ClientOrigin(record->window);
    *out = sys::OffsetRect(sys::GetClientRect(record->window), origin.x, origin.y);
    return kFrameworkOk;
}

std::uint32_t SetCurrentWindowBounds(sys::Rect* rect, std::uint32_t flags) {
    ClearFrameworkError();
    if (rect == nullptr) return Fail(kFrameworkBadArgument);
    FrameworkWindowRecord* record = CurrentRecord();
    if (record == nullptr) return Fail(kFrameworkNoWindow);
    const sys::WindowHandle w = record->window;
    // The frame around the client area as the window has it now.
    const sys::Rect frame = sys::GetWindowRect(w);
    const sys::Point origin = ClientOrigin(w);
    const sys::Rect client = sys::GetClientRect(w);
    sys::Rect outer{rect->left - (origin.x - frame.left), rect->top - (origin.y - frame.top),
                    rect->right + (frame.right - origin.x - client.Width()),
                    rect->bottom + (frame.bottom - origin.y - client.Height())};
    if (flags & kBoundsKeepOnScreen) KeepRectInside(&outer, GetWorkArea());
    sys::Rect at = outer;
    if (const sys::WindowHandle parent = sys::GetParentWindow(w); parent && (sys::GetWindowStyle(w) & sys::kStyleChild)) {
        const sys::Point p = sys::ScreenToClient(parent, {outer.left, outer.top});
        at = sys::OffsetRect(outer, p.x - outer.left, p.y - outer.top);
    }
    sys::SetWindowPosition(w, 0, at.left, at.top, at.Width(), at.Height(), sys::kPosNoZOrder | sys::kPosNoActivate);
    const sys::Point now = ClientOrigin(w);
    *rect = sys::OffsetRect(sys::GetClientRect(w), now.x, now.y);
    return kFrameworkOk;
}

std::uint32_t SetCurrentWindowClientRect(const sys::Rect& rect) {
    ClearFrameworkError();
    if (rect.IsEmpty()) return Fail(kFrameworkBadArgument);
    sys::Rect wanted = rect;
    return SetCurrentWindowBounds(&wanted, 0);
}

std::uint32_t DialogToScreenRect(std::uint32_t windowId, const sys::Rect& in, sys::Rect* out, std::int32_t direction) {
    ClearFrameworkError();
    if (out == nullptr) return Fail(kFrameworkBadArgument);
    FrameworkWindowRecord* record = windowId ? FindRecord(windowId) : CurrentRecord();
    if (record == nullptr) return Fail(kFrameworkNoWindow);
    const sys::DialogBaseUnits base = sys::GetDialogBaseUnits(record->window);
    if (direction == 0) {
        *out = sys::DialogUnitsToPixels(in, base);
    } else {
        auto back = [](std::int32_t v, std::int32_t unit, std::int32_t per) {
            return v >= 0 ? (v * per + unit / 2) / unit : -((-v * per + unit / 2) / unit);
        };
        *out = {back(in.left, base.x, 4), back(in.top, base.y, 8), back(in.right, base.x, 4), back(in.bottom, base.y, 8)};
    }
    return kFrameworkOk;
}

std::uint32_t ItemPointToWindow(std::uint32_t windowId, sys::Point point, sys::Point* out) {
    ClearFrameworkError();
    if (out == nullptr) return Fail(kFrameworkBadArgument);
    FrameworkWindowRecord* record = windowId ? FindRecord(windowId) : CurrentRecord();
    if (record == nullptr) return Fail(kFrameworkNoWindow);
    const sys::WindowHandle top = sys::GetTopLevelWindow(record->window);
    *out = sys::ScreenToClient(top, sys::ClientToScreen(record->window, point));
    return kFrameworkOk;
}

std::uint32_t WindowPointToScreen(sys::Point point, sys::Point* out) {
    ClearFrameworkError();
    if (out == nullptr) return Fail(kFrameworkBadArgument);
    FrameworkWindowRecord* record = CurrentRecord();
    if (record == nullptr) return Fail(kFrameworkNoWindow);
    *out = sys::ClientToScreen(record->window, point);
    return kFrameworkOk;
}

std::uint32_t FindWindowItemAtScreenPoint(sys::Point screen, std::uint32_t* outWindowId, std::int32_t* outItem,
                                          std::uint32_t) {
    ClearFrameworkError();
    if (outWindowId == nullptr || outItem == nullptr) return Fail(kFrameworkBadArgument);
    *outWindowId = 0;
    *outItem = -1;
    const sys::WindowHandle under = sys::WindowFromPoint(screen);
    if (under == 0) return kFrameworkOk;
    const std::uint32_t id = FindWindowIdForSystemWindow(under);
    FrameworkWindowRecord* record = id ? FindRecord(id) : nullptr;
    if (record == nullptr) return kFrameworkOk;
    *outWindowId = id;
    // The control is the child of the framework window that holds the point.
    for (sys::WindowHandle w = under; w && w != record->window; w = sys::GetParentWindow(w))
        if (sys::GetParentWindow(w) == record->window) *outItem = static_cast<std::int32_t>(sys::GetWindowId(w));
    return kFrameworkOk;
}

bool FitRectOnScreen(sys::Rect* rect) { return rect != nullptr && KeepRectInside(rect, GetWorkArea()); }

namespace {
ClientAreaHook gClientAreaHook = nullptr;

// The shift that brings [low, high) to overlap [areaLow, areaHigh) by at least `need`.
std::int32_t ShiftToOverlap(std::int32_t low, std::int32_t high, std::int32_t areaLow, std::int32_t areaHigh,
                            std::int32_t need) {
    if (high < areaLow + need) return areaLow + need - high;
    if (low > areaHigh - need) return areaHigh - need - low;
    return 0;
}
}  // namespace

void SetClientAreaHook(ClientAreaHook hook) { gClientAreaHook = hook; }

bool FitRectToClientArea(ShortRect* rect, std::int16_t move, const ShortRect* testStrip, std::int16_t lessScrollBars) {
    constexpr std::int32_t kVisible = 5;
    sys::Rect area;
    if (rect == nullptr || gClientAreaHook == nullptr || !gClientAreaHook(&area)) return false;
    if (lessScrollBars) {
        area.right -= sys::GetSystemMetric(sys::kMetricVScrollWidth);
        area.bottom -= sys::GetSystemMetric(sys::kMetricHScrollHeight);
    }
    const ShortRect strip = testStrip ? *testStrip : *rect;
    const std::int32_t dx = ShiftToOverlap(strip.left, strip.right, area.left, area.right, kVisible);
    const std::int32_t dy = ShiftToOverlap(strip.top, strip.bottom, area.top, area.bottom, kVisible);
    if (dx == 0 && dy == 0) return false;
    if (move) {
        rect->left = static_cast<std::int16_t>(rect->left + dx);
        rect->right = static_cast<std::int16_t>(rect->right + dx);
        rect->top = static_cast<std::int16_t>(rect->top + dy);
        rect->bottom = static_cast<std::int16_t>(rect->bottom + dy);
    }
    return true;
}

void SetDropCursor(std::int16_t kind) {
    static constexpr std::int16_t kCursors[10] = {0, 30, 7, 22, 24, 25, 28, 29, 21, 23};
    if (kind < 0 || kind > 9) return;
    SetCursorById(kCursors[kind]);
}

void RefreshCursorUnderMouse() {
    if (sys::GetCaptureWindow() != 0) return;
    const sys::Point at = sys::GetCursorPosition();
    const sys::WindowHandle w = sys::WindowFromPoint(at);
    if (w == 0) return;
    const sys::LResult hit = sys::SendWindowMessage(w, sys::kMessageNcHitTest, 0, sys::MakeLong(at.x, at.y));
    sys::SendWindowMessage(w, sys::kMessageSetCursor, w, sys::MakeLong(static_cast<std::uint32_t>(hit), sys::kMessageMouseMove));
}
