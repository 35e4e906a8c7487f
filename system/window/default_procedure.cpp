// What a window does with a message its own procedure leaves alone.
#include <algorithm>
#include <cstring>

#include "system/display/display.h"
#include "system/window/cursor.h"
#include "system/window/window_internal.h"

namespace sys {
using namespace detail;

static int DefaultHitTest(WindowRecord& w, Point screen) {
    Rect wr = GetWindowRect(w.handle);
    if (!wr.Contains(screen)) return kHitNowhere;
    Point co = ClientOriginOnScreen(w);
    Rect cr = GetClientRect(w.handle);
    if (OffsetRect(cr, co.x, co.y).Contains(screen)) return kHitClient;
    Insets in = NonClientInsets(w);
    int x = screen.x - wr.left, y = screen.y - wr.top;
    int width = wr.Width(), height = wr.Height();
    if (IsChild(w) && (w.style & kStyleThickFrame) && !(w.style & kStyleMaximize)) {
        int f = GetSystemMetric(kMetricFrameWidth);
        bool left = x < f, right = x >= width - f, top = y < f, bottom = y >= height - f;
        if (top && left) return kHitTopLeft;
        if (top && right) return kHitTopRight;
        if (bottom && left) return kHitBottomLeft;
        if (bottom && right) return kHitBottomRight;
        if (left) return kHitLeft;
        if (right) return kHitRight;
        if (top) return kHitTop;
        if (bottom) return kHitBottom;
    }
    int clientRight = width - in.right, clientBottom = height - in.bottom;
    if ((w.style & kStyleVScroll) && x >= clientRight - 0 && x < clientRight + GetSystemMetric(kMetricVScrollWidth) &&
        y >= in.top && y < clientBottom)
        return kHitVScroll;
    if ((w.style & kStyleHScroll) && y >= clientBottom && y < clientBottom + GetSystemMetric(kMetricHScrollHeight) &&
        x >= in.left && x < clientRight)
        return kHitHScroll;
    if (!IsChild(w) && w.menu && y >= MenuBarTop(w) && y < in.top) return kHitMenu;
    if (HasOwnCaption(w) && y < in.top) return kHitCaption;
    return kHitBorder;
}

// A press on a floating window's caption: the window goes to where the
// button is released (Escape leaves it in place). It moves once, at the
// release: the mouse positions of a window that moved while they were on
// their way would be read against its new place.
static void TrackCaptionDrag(WindowHandle window, Point press) {
    const Rect start = GetWindowRect(window);
    SetCaptureWindow(window);
    QueuedMessage m;
    bool cancelled = false;
    Point release = press;
    while (GetCaptureWindow() == window) {
        const int got = GetWindowMessage(&m);
        if (got <= 0) {
            if (got == 0) PostQuitMessage(static_cast<int>(m.wParam));
            cancelled = true;
            break;
        }
        if (m.message == kMessageLeftButtonUp) {
            // Outside its window a drag's positions may stop where the
            // pointer left it: the desktop tells where it is.
            if (!CurrentDisplay().PointerOnScreen(&release)) release = m.point;
            break;
        }
        if (m.message == kMessageMouseMove) continue;
        if (m.message == kMessageKeyDown && m.wParam == kKeyEscape) {
            cancelled = true;
            break;
        }
        TranslateWindowMessage(m);
        DispatchWindowMessage(m);
    }
    if (GetCaptureWindow() == window) ReleaseCaptureWindow();
    if (cancelled || !IsWindow(window) || (release.x == press.x && release.y == press.y)) return;
    MoveWindow(window, start.left + release.x - press.x, start.top + release.y - press.y, start.Width(),
               start.Height(), true);
}

static CursorHandle CursorForHit(int hit) {
    switch (hit) {
        case kHitLeft:
        case kHitRight: return LoadStandardCursor(kCursorSizeWe);
        case kHitTop:
        case kHitBottom: return LoadStandardCursor(kCursorSizeNs);
        case kHitTopLeft:
        case kHitBottomRight: return LoadStandardCursor(kCursorSizeNwse);
        case kHitTopRight:
        case kHitBottomLeft: return LoadStandardCursor(kCursorSizeNesw);
    }
    return LoadStandardCursor(kCursorArrow);
}

LResult DefaultWindowProcedure(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
    auto& s = State();
    WindowRecord* w = Find(window);
    if (!w) return 0;
    switch (message) {
        case kMessageNcCreate: {
            auto* cp = reinterpret_cast<const CreateParameters*>(lParam);
            if (cp && cp->name) w->title = cp->name;
            return 1;
        }
        case kMessageSetText: {
            const char* text = reinterpret_cast<const char*>(lParam);
            w->title = text ? text : "";
            // Captions we draw ourselves show the new title at the next paint.
            if (IsChild(*w) || HasOwnCaption(*w)) w->frameDirty = true;
            if (!IsChild(*w)) CurrentDisplay().WindowChanged(window);
            return 1;
        }
        case kMessageGetText: {
            char* buffer = reinterpret_cast<char*>(lParam);
            if (!buffer || wParam == 0) return 0;
            size_t n = std::min<size_t>(w->title.size(), wParam - 1);
            std::memcpy(buffer, w->title.data(), n);
            buffer[n] = 0;
            return static_cast<LResult>(n);
        }
        case kMessageGetTextLength: return static_cast<LResult>(w->title.size());
        case kMessagePaint: {
            PaintInfo info;
            BeginPaint(window, &info);
            EndPaint(window, info);
            return 0;
        }
        case kMessageEraseBackground: {
            if (w->windowClass->info.background.kind == ClassBackground::kNone) return 0;
            RectList rects = w->inPaint ? w->painting : w->update;
            FillRectsWithBackground(*w, rects);
            return 1;
        }
        case kMessageClose: DestroyWindow(window); return 0;
        case kMessageQueryEndSession: return 1;
        case kMessageNcHitTest: return DefaultHitTest(*w, Point{PointXOf(lParam), PointYOf(lParam)});
        case kMessageNcActivate: {
            w->frameDirty = true;
            return 1;
        }
        case kMessageActivate:
            if (LowWord(wParam) != kActivateInactive && !(w->style & kStyleMinimize)) {
                if (!(s.focus == window || IsChildWindow(window, s.focus))) SetFocusWindow(window);
            }
            return 0;
        case kMessageMouseActivate:
            if (IsChild(*w)) {
                LResult r = SendWindowMessage(w->parent, kMessageMouseActivate, wParam, lParam);
                if (r) return r;
            }
            return kMouseActivate;
        case kMessageSetCursor: {
            if (IsChild(*w) && SendWindowMessage(w->parent, kMessageSetCursor, wParam, lParam)) return 1;
            int hit = static_cast<int16_t>(LowWord(lParam));
            if (hit == kHitClient) {
                if (CursorHandle c = w->windowClass->info.cursor) {
                    SetCursorShape(c);
                    return 1;
                }
                return 0;
            }
            if (hit == kHitError) {
                if (HighWord(lParam) == LowWord(kMessageLeftButtonDown)) MessageBeep(0);
                return 0;
            }
            SetCursorShape(CursorForHit(hit));
            return 0;
        }
        case kMessageSysKeyDown:
            // Alt pressed and released alone, or F10, opens the menu bar.
            s.loneAlt = wParam == kKeyMenu && !(lParam & kKeyDataPreviousDown);
            if (wParam == kKeyF1 + 3 && (lParam & kKeyDataAltDown)) {  // Alt+F4
                SendWindowMessage(GetTopLevelWindow(window), kMessageSysCommand, kSysCommandClose, 0);
                return 0;
            }
            if (wParam == kKeyF10 && !(lParam & kKeyDataAltDown))
                SendWindowMessage(GetTopLevelWindow(window), kMessageSysCommand, kSysCommandKeyMenu, 0);
            return 0;
        case kMessageSysKeyUp:
            if (wParam == kKeyMenu && s.loneAlt) {
                s.loneAlt = false;
                SendWindowMessage(GetTopLevelWindow(window), kMessageSysCommand, kSysCommandKeyMenu, 0);
            }
            return 0;
        case kMessageNcLeftButtonDown: {
            const NonClientHooks& hooks = GetNonClientHooks();
            Point screen{PointXOf(lParam), PointYOf(lParam)};
            if (wParam == kHitMenu && hooks.trackMenuBar) hooks.trackMenuBar(window, 0, screen, 0);
            if (wParam == kHitCaption && !IsChild(*w)) TrackCaptionDrag(window, screen);
            if ((wParam == kHitVScroll || wParam == kHitHScroll) && hooks.clickScrollBar)
                hooks.clickScrollBar(window, wParam == kHitVScroll, screen);
            return 0;
        }
        case kMessageSysChar:
            if (lParam & kKeyDataAltDown)
                SendWindowMessage(GetTopLevelWindow(window), kMessageSysCommand, kSysCommandKeyMenu, static_cast<LParam>(wParam));
            return 0;
        case kMessageSysCommand:
            switch (wParam & 0xFFF0) {
                case kSysCommandClose: SendWindowMessage(window, kMessageClose, 0, 0); return 0;
                case kSysCommandMinimize: ShowWindow(window, kShowMinimize); return 0;
                case kSysCommandMaximize: ShowWindow(window, kShowMaximized); return 0;
                case kSysCommandRestore: ShowWindow(window, kShowRestore); return 0;
                case kSysCommandKeyMenu:
                    if (auto track = GetNonClientHooks().trackMenuBar)
                        track(window, 1, Point{}, static_cast<uint32_t>(lParam));
                    return 0;
            }
            return 0;
        case kMessageMouseWheel:
            if (IsChild(*w)) return SendWindowMessage(w->parent, message, wParam, lParam);
            return 0;
        case kMessageContextMenu:
            if (IsChild(*w)) return SendWindowMessage(w->parent, message, wParam, lParam);
            return 0;
        case kMessageRightButtonUp: {
            Point p = ClientToScreen(window, Point{PointXOf(lParam), PointYOf(lParam)});
            SendWindowMessage(window, kMessageContextMenu, window, PackPoint(p.x, p.y));
            return 0;
        }
        case kMessageGetFont: return 0;
        case kMessageShowWindow: return 0;
    }
    return 0;
}

}  // namespace sys
