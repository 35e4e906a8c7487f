// Scroll bars: the control, the bars of windows, and what they share.
#include <algorithm>
#include <map>

#include "system/controls/control_classes.h"
#include "system/controls/control_support.h"
#include "system/controls/scroll_bars.h"
#include "system/window/cursor.h"

namespace sys {

using namespace controls;

namespace {

constexpr uint64_t kRepeatTimer = 0x5C01;
constexpr uint32_t kFirstDelayMs = 400;
constexpr uint32_t kRepeatMs = 83;

struct BarState {
    ScrollState state;
    bool enabled = true;
};

// Window bars and control bars, keyed by (window, bar).
std::map<std::pair<WindowHandle, int>, BarState>& Bars() {
    static std::map<std::pair<WindowHandle, int>, BarState> bars;
    return bars;
}

BarState& BarOf(WindowHandle w, int bar) {
    auto& b = Bars()[{w, bar}];
    return b;
}

int ArrowLength(const Rect& r, bool vertical) {
    int along = vertical ? r.Height() : r.Width();
    int across = vertical ? r.Width() : r.Height();
    return std::min(across, along / 2);
}

void DrawArrow(DeviceContext dc, const Rect& r, bool vertical, bool towardsStart, bool enabled) {
    int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    ColorRef c = SystemColor(enabled ? kColorButtonText : kColorGrayText);
    for (int i = 0; i < 4; ++i) {
        int half = towardsStart ? i : 3 - i;
        if (vertical) {
            int y = cy - 2 + i;
            FillSolid(dc, Rect{cx - half, y, cx + half + 1, y + 1}, c);
        } else {
            int x = cx - 2 + i;
            FillSolid(dc, Rect{x, cy - half, x + 1, cy + half + 1}, c);
        }
    }
}

void GeometryOf(const Rect& r, bool vertical, const ScrollState& s, Rect* up, Rect* down, Rect* thumb, Rect* track) {
    int a = ArrowLength(r, vertical);
    if (vertical) {
        *up = Rect{r.left, r.top, r.right, r.top + a};
        *down = Rect{r.left, r.bottom - a, r.right, r.bottom};
        *track = Rect{r.left, r.top + a, r.right, r.bottom - a};
    } else {
        *up = Rect{r.left, r.top, r.left + a, r.bottom};
        *down = Rect{r.right - a, r.top, r.right, r.bottom};
        *track = Rect{r.left + a, r.top, r.right - a, r.bottom};
    }
    int len = vertical ? track->Height() : track->Width();
    int start, tl;
    s.ThumbGeometry(len, &start, &tl);
    if (s.max <= s.min || len < 8) {
        *thumb = Rect{};
        return;
    }
    if (vertical) *thumb = Rect{track->left, track->top + start, track->right, track->top + start + tl};
    else *thumb = Rect{track->left + start, track->top, track->left + start + tl, track->bottom};
}

void SendScroll(WindowHandle target, WindowHandle control, bool vertical, uint32_t code, int32_t pos) {
    SendWindowMessage(target, vertical ? kMessageVScroll : kMessageHScroll,
                      MakeLong(code, static_cast<uint32_t>(pos) & 0xFFFF), static_cast<LParam>(control));
}

uint32_t CodeOf(ScrollPart p) {
    switch (p) {
        case ScrollPart::kLineUp: return kScrollLineUp;
        case ScrollPart::kLineDown: return kScrollLineDown;
        case ScrollPart::kPageUp: return kScrollPageUp;
        case ScrollPart::kPageDown: return kScrollPageDown;
        default: return kScrollEnd;
    }
}

// The tracking loop shared by window bars and the control: r is the bar in
// the coordinates of `coords` (the window whose mouse messages come in).
void TrackBar(WindowHandle capture, WindowHandle target, WindowHandle control, int bar, const Rect& r, bool vertical,
              Point start, bool clientCoords) {
    BarState& b = BarOf(capture, bar);
    ScrollPart part = HitScrollBar(r, vertical, b.state, start);
    if (part == ScrollPart::kNone) return;
    SetCaptureWindow(capture);
    Rect up, down, thumb, track;
    GeometryOf(r, vertical, b.state, &up, &down, &thumb, &track);
    int grab = vertical ? start.y - thumb.top : start.x - thumb.left;
    int32_t trackPos = b.state.pos;
    if (part != ScrollPart::kThumb) SendScroll(target, control, vertical, CodeOf(part), b.state.pos);
    SetWindowTimer(capture, kRepeatTimer, kFirstDelayMs);
    Point mouse = start;
    for (;;) {
        QueuedMessage m;
        if (GetWindowMessage(&m) <= 0) break;
        if (m.message == kMessageTimer && m.window == capture && m.wParam == kRepeatTimer) {
            SetWindowTimer(capture, kRepeatTimer, kRepeatMs);
            if (part != ScrollPart::kThumb) {
                BarState& now = BarOf(capture, bar);
                GeometryOf(r, vertical, now.state, &up, &down, &thumb, &track);
                // Page repeats stop once the thumb reaches the mouse.
                bool keep = HitScrollBar(r, vertical, now.state, mouse) == part;
                if (keep) SendScroll(target, control, vertical, CodeOf(part), now.state.pos);
            }
            continue;
        }
        if (m.message == kMessageMouseMove || m.message == kMessageLeftButtonUp) {
            Point p = m.point;
            if (clientCoords) p = ScreenToClient(capture, p);
            else {
                Rect wr = GetWindowRect(capture);
                p = Point{p.x - wr.left, p.y - wr.top};
            }
            mouse = p;
            if (part == ScrollPart::kThumb) {
                int len = vertical ? track.Height() : track.Width();
                int at = (vertical ? p.y - track.top : p.x - track.left) - grab;
                int32_t pos = BarOf(capture, bar).state.PositionFromThumb(len, at);
                if (pos != trackPos) {
                    trackPos = pos;
                    BarOf(capture, bar).state.trackPos = pos;
                    SendScroll(target, control, vertical, kScrollThumbTrack, pos);
                }
            }
            if (m.message == kMessageLeftButtonUp) {
                if (part == ScrollPart::kThumb) SendScroll(target, control, vertical, kScrollThumbPosition, trackPos);
                break;
            }
            continue;
        }
        if (m.message == kMessageKeyDown && m.wParam == kKeyEscape) break;
        if (m.message == kMessageQuit) {
            PostQuitMessage(static_cast<int>(m.wParam));
            break;
        }
        TranslateWindowMessage(m);
        DispatchWindowMessage(m);
        if (GetCaptureWindow() != capture) break;
    }
    KillWindowTimer(capture, kRepeatTimer);
    if (GetCaptureWindow() == capture) ReleaseCaptureWindow();
    SendScroll(target, control, vertical, kScrollEnd, BarOf(capture, bar).state.pos);
}

// Where a window's bars sit, in whole-window coordinates.
bool WindowBarRect(WindowHandle w, int bar, Rect* out) {
    uint32_t style = GetWindowStyle(w);
    if (bar == kScrollBarVerticalOfWindow && !(style & kStyleVScroll)) return false;
    if (bar == kScrollBarHorizontalOfWindow && !(style & kStyleHScroll)) return false;
    Rect wr = GetWindowRect(w);
    Point co = ClientToScreen(w, Point{0, 0});
    Rect cr = GetClientRect(w);
    Rect client = OffsetRect(cr, co.x - wr.left, co.y - wr.top);
    if (bar == kScrollBarVerticalOfWindow)
        *out = Rect{client.right, client.top, client.right + GetSystemMetric(kMetricVScrollWidth), client.bottom};
    else
        *out = Rect{client.left, client.bottom, client.right, client.bottom + GetSystemMetric(kMetricHScrollHeight)};
    return true;
}

}  // namespace

int32_t ScrollTrackLength(const Rect& r, bool vertical) {
    int a = ArrowLength(r, vertical);
    return (vertical ? r.Height() : r.Width()) - 2 * a;
}

void DrawScrollBarInto(DeviceContext dc, const Rect& r, bool vertical, const ScrollState& s, ScrollPart pressed,
                       bool enabled) {
    Rect up, down, thumb, track;
    GeometryOf(r, vertical, s, &up, &down, &thumb, &track);
    // The track: a checker of face and highlight, darker where pressed.
    ColorRef a = SystemColor(kColorButtonHighlight), b = SystemColor(kColorScrollBar);
    FillSolid(dc, track, b);
    for (int y = track.top; y < track.bottom; ++y)
        for (int x = track.left + ((y + track.left) & 1); x < track.right; x += 2) SetPixelColor(dc, x, y, a);
    if (pressed == ScrollPart::kPageUp || pressed == ScrollPart::kPageDown) {
        Rect pr = track;
        if (!thumb.IsEmpty()) {
            if (vertical) (pressed == ScrollPart::kPageUp ? pr.bottom : pr.top) = pressed == ScrollPart::kPageUp ? thumb.top : thumb.bottom;
            else (pressed == ScrollPart::kPageUp ? pr.right : pr.left) = pressed == ScrollPart::kPageUp ? thumb.left : thumb.right;
        }
        FillSolid(dc, pr, SystemColor(kColor3dDarkShadow));
    }
    bool active = enabled && s.max > s.min;
    DrawButtonFace(dc, up, pressed == ScrollPart::kLineUp, false, SystemColor(kColorButtonFace));
    DrawButtonFace(dc, down, pressed == ScrollPart::kLineDown, false, SystemColor(kColorButtonFace));
    DrawArrow(dc, up, vertical, true, active);
    DrawArrow(dc, down, vertical, false, active);
    if (active && !thumb.IsEmpty()) DrawButtonFace(dc, thumb, false, false, SystemColor(kColorButtonFace));
}

ScrollPart HitScrollBar(const Rect& r, bool vertical, const ScrollState& s, Point p) {
    if (!r.Contains(p)) return ScrollPart::kNone;
    Rect up, down, thumb, track;
    GeometryOf(r, vertical, s, &up, &down, &thumb, &track);
    if (up.Contains(p)) return ScrollPart::kLineUp;
    if (down.Contains(p)) return ScrollPart::kLineDown;
    if (thumb.IsEmpty()) return ScrollPart::kNone;
    if (thumb.Contains(p)) return ScrollPart::kThumb;
    bool before = vertical ? p.y < thumb.top : p.x < thumb.left;
    return before ? ScrollPart::kPageUp : ScrollPart::kPageDown;
}

int32_t SetWindowScrollInfo(WindowHandle window, int bar, const ScrollInfo& info, bool redraw) {
    if (!IsWindow(window)) return 0;
    if (bar == kScrollBarControlItself) {
        SendWindowMessage(window, kScrollBarSetScrollInfo, redraw, reinterpret_cast<LParam>(&info));
        return GetWindowScrollPosition(window, bar);
    }
    BarState& b = BarOf(window, bar);
    if (info.mask & kScrollInfoRange) b.state.SetRange(info.min, info.max);
    if (info.mask & kScrollInfoPage) b.state.SetPage(info.page);
    if (info.mask & kScrollInfoPos) b.state.SetPosition(info.pos);
    if (redraw) PaintWindowScrollBars(window);
    return b.state.pos;
}

bool GetWindowScrollInfo(WindowHandle window, int bar, ScrollInfo* info) {
    if (!IsWindow(window) || !info) return false;
    if (bar == kScrollBarControlItself) return SendWindowMessage(window, kScrollBarGetScrollInfo, 0, reinterpret_cast<LParam>(info)) != 0;
    BarState& b = BarOf(window, bar);
    info->min = b.state.min;
    info->max = b.state.max;
    info->page = b.state.page;
    info->pos = b.state.pos;
    info->trackPos = b.state.trackPos;
    return true;
}

int32_t SetWindowScrollPosition(WindowHandle window, int bar, int32_t pos, bool redraw) {
    ScrollInfo i;
    i.mask = kScrollInfoPos;
    i.pos = pos;
    int32_t old = GetWindowScrollPosition(window, bar);
    SetWindowScrollInfo(window, bar, i, redraw);
    return old;
}

int32_t GetWindowScrollPosition(WindowHandle window, int bar) {
    ScrollInfo i;
    i.mask = kScrollInfoPos;
    return GetWindowScrollInfo(window, bar, &i) ? i.pos : 0;
}

void PaintWindowScrollBars(WindowHandle window) {
    Rect r;
    for (int bar : {kScrollBarHorizontalOfWindow, kScrollBarVerticalOfWindow}) {
        if (!WindowBarRect(window, bar, &r)) continue;
        DeviceContext dc = static_cast<DeviceContext>(GetWholeWindowDeviceContext(window));
        if (!dc) return;
        DrawScrollBarInto(dc, r, bar == kScrollBarVerticalOfWindow, BarOf(window, bar).state, ScrollPart::kNone,
                          IsWindowEnabled(window));
        ReleaseWindowDeviceContext(window, dc);
    }
    // The corner between two bars.
    if ((GetWindowStyle(window) & kStyleVScroll) && (GetWindowStyle(window) & kStyleHScroll)) {
        Rect v, h;
        WindowBarRect(window, kScrollBarVerticalOfWindow, &v);
        WindowBarRect(window, kScrollBarHorizontalOfWindow, &h);
        DeviceContext dc = static_cast<DeviceContext>(GetWholeWindowDeviceContext(window));
        if (dc) {
            FillSolid(dc, Rect{v.left, h.top, v.right, h.bottom}, SystemColor(kColorButtonFace));
            ReleaseWindowDeviceContext(window, dc);
        }
    }
}

bool TrackWindowScrollBar(WindowHandle window, int hit, Point screen) {
    int bar = hit == kHitVScroll ? kScrollBarVerticalOfWindow : hit == kHitHScroll ? kScrollBarHorizontalOfWindow : -1;
    Rect r;
    if (bar < 0 || !WindowBarRect(window, bar, &r)) return false;
    Rect wr = GetWindowRect(window);
    TrackBar(window, window, 0, bar, r, bar == kScrollBarVerticalOfWindow, Point{screen.x - wr.left, screen.y - wr.top},
             false);
    PaintWindowScrollBars(window);
    return true;
}

namespace controls {

namespace {

// A size box: the corner square that resizes the window that holds it.
void PaintSizeBox(WindowHandle w) {
    PaintScope ps(w, 0);
    DeviceContext dc = ps.dc();
    if (!dc) return;
    Rect r = GetClientRect(w);
    FillSolid(dc, r, SystemColor(kColorButtonFace));
    bool grip = GetWindowStyle(w) & kScrollBarSizeGrip;
    if (!grip) return;
    // Three pairs of diagonal lines, light over shadow.
    for (int k = 0; k < 3; ++k) {
        int o = 4 + k * 4;
        DrawLine(dc, r.right - o, r.bottom - 1, r.right, r.bottom - 1 - o, SystemColor(kColorButtonShadow));
        DrawLine(dc, r.right - o + 1, r.bottom - 1, r.right, r.bottom - o, SystemColor(kColorButtonShadow));
        DrawLine(dc, r.right - o - 1, r.bottom - 1, r.right, r.bottom - 2 - o, SystemColor(kColorButtonHighlight));
    }
}

// Drags the holder's bottom-right corner until the button comes up.
// A size box sizes the nearest window around it that has a sizing frame
// (or is top-level), wherever among that window's children it is placed.
void TrackSizeBox(WindowHandle w, Point start) {
    WindowHandle holder = GetParentWindow(w);
    while (holder && (GetWindowStyle(holder) & kStyleChild) && !(GetWindowStyle(holder) & kStyleThickFrame) &&
           GetParentWindow(holder))
        holder = GetParentWindow(holder);
    if (!holder || IsZoomed(holder)) return;
    Rect wr0 = GetWindowRect(holder);
    Point s0 = ClientToScreen(w, start);
    SetCaptureWindow(w);
    for (;;) {
        QueuedMessage m;
        if (GetWindowMessage(&m) <= 0) {
            if (m.message == kMessageQuit) PostQuitMessage(static_cast<int>(m.wParam));
            break;
        }
        if (m.message == kMessageMouseMove || m.message == kMessageLeftButtonUp) {
            int width = std::max(GetSystemMetric(kMetricMinTrackWidth), wr0.Width() + m.point.x - s0.x);
            int height = std::max(GetSystemMetric(kMetricMinTrackHeight), wr0.Height() + m.point.y - s0.y);
            SetWindowPosition(holder, 0, 0, 0, width, height, kPosNoMove | kPosNoZOrder | kPosNoActivate);
            if (m.message == kMessageLeftButtonUp) break;
            continue;
        }
        if (m.message == kMessageKeyDown && m.wParam == kKeyEscape) {
            SetWindowPosition(holder, 0, 0, 0, wr0.Width(), wr0.Height(), kPosNoMove | kPosNoZOrder | kPosNoActivate);
            break;
        }
        TranslateWindowMessage(m);
        DispatchWindowMessage(m);
        if (GetCaptureWindow() != w) break;
    }
    if (GetCaptureWindow() == w) ReleaseCaptureWindow();
}

}  // namespace

LResult ScrollBarProcedure(WindowHandle w, uint32_t m, WParam wp, LParam lp) {
    bool vertical = GetWindowStyle(w) & kScrollBarVertical;
    BarState& b = BarOf(w, kScrollBarControlItself);
    if (GetWindowStyle(w) & (kScrollBarSizeBox | kScrollBarSizeGrip)) {
        switch (m) {
            case kMessagePaint: PaintSizeBox(w); return 0;
            case kMessageEraseBackground: return 1;
            case kMessageLeftButtonDown: TrackSizeBox(w, MousePoint(lp)); return 0;
            case kMessageSetCursor: SetCursorShape(LoadStandardCursor(kCursorSizeNwse)); return 1;
            case kMessageNcDestroy: Bars().erase({w, kScrollBarControlItself}); break;
        }
        return DefaultWindowProcedure(w, m, wp, lp);
    }
    switch (m) {
        case kMessageNcCreate: Bars()[{w, kScrollBarControlItself}] = BarState{}; break;
        case kMessageNcDestroy: Bars().erase({w, kScrollBarControlItself}); break;
        case kMessagePaint: {
            PaintScope ps(w, 0);
            if (ps.dc()) DrawScrollBarInto(ps.dc(), GetClientRect(w), vertical, b.state, ScrollPart::kNone, IsWindowEnabled(w));
            return 0;
        }
        case kMessageEraseBackground: return 1;
        case kMessageEnable: InvalidateWindowRect(w, nullptr, false); return 0;
        case kMessageGetDialogCode: return kDialogCodeWantArrows;
        case kMessageLeftButtonDown:
        case kMessageLeftButtonDoubleClick:
            if (GetWindowStyle(w) & kStyleTabStop) SetFocusWindow(w);
            TrackBar(w, GetParentWindow(w), w, kScrollBarControlItself, GetClientRect(w), vertical, MousePoint(lp), true);
            InvalidateWindowRect(w, nullptr, false);
            return 0;
        case kMessageKeyDown: {
            uint32_t code;
            switch (wp) {
                case kKeyUp:
                case kKeyLeft: code = kScrollLineUp; break;
                case kKeyDown:
                case kKeyRight: code = kScrollLineDown; break;
                case kKeyPrior: code = kScrollPageUp; break;
                case kKeyNext: code = kScrollPageDown; break;
                case kKeyHome: code = kScrollTop; break;
                case kKeyEnd: code = kScrollBottom; break;
                default: return 0;
            }
            SendScroll(GetParentWindow(w), w, vertical, code, b.state.pos);
            SendScroll(GetParentWindow(w), w, vertical, kScrollEnd, b.state.pos);
            return 0;
        }
        case kScrollBarSetPos: {
            int32_t old = b.state.SetPosition(static_cast<int32_t>(wp));
            if (lp) InvalidateWindowRect(w, nullptr, false);
            return old;
        }
        case kScrollBarGetPos: return b.state.pos;
        case kScrollBarSetRange:
        case kScrollBarSetRangeRedraw:
            b.state.SetRange(static_cast<int32_t>(wp), static_cast<int32_t>(lp));
            if (m == kScrollBarSetRangeRedraw) InvalidateWindowRect(w, nullptr, false);
            return b.state.pos;
        case kScrollBarGetRange:
            if (wp) *reinterpret_cast<int32_t*>(wp) = b.state.min;
            if (lp) *reinterpret_cast<int32_t*>(lp) = b.state.max;
            return 0;
        case kScrollBarEnableArrows: b.enabled = wp == 0; InvalidateWindowRect(w, nullptr, false); return 1;
        case kScrollBarSetScrollInfo: {
            const ScrollInfo* info = reinterpret_cast<const ScrollInfo*>(lp);
            if (!info) return b.state.pos;
            if (info->mask & kScrollInfoRange) b.state.SetRange(info->min, info->max);
            if (info->mask & kScrollInfoPage) b.state.SetPage(info->page);
            if (info->mask & kScrollInfoPos) b.state.SetPosition(info->pos);
            if (wp) InvalidateWindowRect(w, nullptr, false);
            return b.state.pos;
        }
        case kScrollBarGetScrollInfo: {
            ScrollInfo* info = reinterpret_cast<ScrollInfo*>(lp);
            if (!info) return 0;
            info->min = b.state.min;
            info->max = b.state.max;
            info->page = b.state.page;
            info->pos = b.state.pos;
            info->trackPos = b.state.trackPos;
            return 1;
        }
    }
    return DefaultWindowProcedure(w, m, wp, lp);
}

}  // namespace controls
}  // namespace sys
