// Tool tips: a small pop-up that shows a tool's text when the mouse rests
// over the tool. The tools' windows relay their mouse messages (or are
// subclassed to do so); the tip shows after the initial delay, hides when
// the mouse leaves, a button goes down, or the tips are deactivated.
#include <algorithm>
#include <cstring>

#include "system/controls/control_classes.h"
#include "system/controls/control_support.h"

namespace sys::controls {

namespace {

struct Tool {
    uint32_t flags = 0;
    WindowHandle window = 0;
    uint64_t id = 0;
    Rect rect;
    std::string text;
    bool callback = false;
    int64_t param = 0;
};

struct TipData {
    std::vector<Tool> tools;
    bool active = true;
    int current = -1;    // the tool under the mouse
    bool showing = false;
    uint32_t initialDelay = 500;
    uint32_t popDelay = 5000;
    DrawObject font = 0;
    std::string shown;
};

ControlTable<TipData>& Table() {
    static ControlTable<TipData> t;
    return t;
}

constexpr uint64_t kShowTimer = 0x5C03;
constexpr uint64_t kPopTimer = 0x5C04;
constexpr const char* kTipProperty = "sys.tooltip";
constexpr const char* kTipProcedureProperty = "sys.tooltip.procedure";

int FindTool(const TipData& d, WindowHandle window, uint64_t id) {
    for (size_t i = 0; i < d.tools.size(); ++i)
        if (d.tools[i].window == window && d.tools[i].id == id) return static_cast<int>(i);
    return -1;
}

int ToolAt(const TipData& d, WindowHandle window, Point screen) {
    for (size_t i = 0; i < d.tools.size(); ++i) {
        const Tool& t = d.tools[i];
        if (t.flags & kToolIdIsWindow) {
            WindowHandle tw = static_cast<WindowHandle>(t.id);
            if ((tw == window || IsChildWindow(tw, window)) && GetWindowRect(tw).Contains(screen)) return static_cast<int>(i);
        } else if (t.window == window) {
            Point p = ScreenToClient(window, screen);
            if (t.rect.Contains(p)) return static_cast<int>(i);
        }
    }
    return -1;
}

std::string TextOf(WindowHandle tip, TipData&, const Tool& t) {
    if (!t.callback) return t.text;
    ToolTipDisplayInfo info;
    info.header = NotifyHeader{tip, t.id, kToolTipGetDisplayInfo};
    info.param = t.param;
    SendWindowMessage(t.window, kMessageNotify, t.id, reinterpret_cast<LParam>(&info));
    return info.text;
}

void Hide(WindowHandle w, TipData& d) {
    KillWindowTimer(w, kShowTimer);
    KillWindowTimer(w, kPopTimer);
    if (d.showing) {
        d.showing = false;
        ShowWindow(w, kShowHide);
        if (d.current >= 0 && d.current < static_cast<int>(d.tools.size())) {
            NotifyHeader h{w, d.tools[static_cast<size_t>(d.current)].id, kToolTipPopNote};
            SendWindowMessage(d.tools[static_cast<size_t>(d.current)].window, kMessageNotify, h.idFrom, reinterpret_cast<LParam>(&h));
        }
    }
}

void Show(WindowHandle w, TipData& d) {
    if (d.current < 0 || d.current >= static_cast<int>(d.tools.size()) || !d.active) return;
    const Tool& t = d.tools[static_cast<size_t>(d.current)];
    d.shown = TextOf(w, d, t);
    if (d.shown.empty()) return;
    // A tip not shown yet has no pixels to lend a context: it is measured
    // in a memory context with its font.
    DeviceContext dc = static_cast<DeviceContext>(GetWindowDeviceContext(w));
    const bool own = !dc;
    if (own) dc = NewMemoryContext(0);
    Rect measure{0, 0, 400, 100};
    if (dc) {
        DrawObject old = SelectDrawingObject(dc, d.font ? d.font : DefaultInterfaceFont());
        DrawLabel(dc, d.shown, measure, kLabelCalcRect | ((GetWindowStyle(w) & kToolTipNoPrefix) ? kLabelNoPrefix : 0));
        SelectDrawingObject(dc, old);
        if (own) DeleteContext(dc);
        else ReleaseWindowDeviceContext(w, dc);
    }
    Point cursor = GetCursorPosition();
    int width = measure.Width() + 8, height = measure.Height() + 4;
    int x = cursor.x, y = cursor.y + 20;
    int sw = GetSystemMetric(kMetricScreenWidth), sh = GetSystemMetric(kMetricScreenHeight);
    x = std::clamp(x, 0, std::max(0, sw - width));
    if (y + height > sh) y = cursor.y - height - 2;
    NotifyHeader h{w, t.id, kToolTipShow};
    SendWindowMessage(t.window, kMessageNotify, t.id, reinterpret_cast<LParam>(&h));
    SetWindowPosition(w, kInsertTopmost, x, y, width, height, kPosNoActivate | kPosShowWindow);
    InvalidateWindowRect(w, nullptr, false);
    d.showing = true;
    SetWindowTimer(w, kPopTimer, d.popDelay);
}

void Relay(WindowHandle w, TipData& d, const QueuedMessage& m) {
    if (!d.active) return;
    switch (m.message) {
        case kMessageMouseMove: {
            int at = ToolAt(d, m.window, m.point);
            if (at != d.current) {
                Hide(w, d);
                d.current = at;
                if (at >= 0) SetWindowTimer(w, kShowTimer, d.initialDelay);
            }
            break;
        }
        case kMessageLeftButtonDown:
        case kMessageRightButtonDown:
        case kMessageMiddleButtonDown:
        case kMessageLeftButtonUp:
        case kMessageRightButtonUp:
        case kMessageMiddleButtonUp:
            Hide(w, d);
            d.current = -1;
            break;
    }
}

// The procedure of subclassed tool windows: relays their mouse messages.
LResult SubclassedToolProcedure(WindowHandle w, uint32_t m, WParam wp, LParam lp) {
    auto previous = reinterpret_cast<WindowProcedure>(GetWindowProperty(w, kTipProcedureProperty));
    WindowHandle tip = static_cast<WindowHandle>(GetWindowProperty(w, kTipProperty));
    if (tip && m >= kMessageMouseMove && m <= kMessageMiddleButtonDoubleClick) {
        if (TipData* d = Table().Find(tip)) {
            QueuedMessage q;
            q.window = w;
            q.message = m;
            q.wParam = wp;
            q.lParam = lp;
            q.point = ClientToScreen(w, MousePoint(lp));
            Relay(tip, *d, q);
        }
    }
    return previous ? CallWindowProcedure(previous, w, m, wp, lp) : DefaultWindowProcedure(w, m, wp, lp);
}

void Subclass(WindowHandle tip, WindowHandle window) {
    if (!window || GetWindowProperty(window, kTipProperty)) return;
    SetWindowProperty(window, kTipProperty, tip);
    SetWindowProperty(window, kTipProcedureProperty,
                      reinterpret_cast<uintptr_t>(SetWindowProcedure(window, SubclassedToolProcedure)));
}

Tool FromInfo(const ToolInfo& info) {
    Tool t;
    t.flags = info.flags;
    t.window = info.window;
    t.id = info.id;
    t.rect = info.rect;
    t.callback = info.text == kToolTextCallback;
    if (!t.callback && info.text) t.text = info.text;
    t.param = info.param;
    return t;
}

}  // namespace

LResult ToolTipProcedure(WindowHandle w, uint32_t m, WParam wp, LParam lp) {
    TipData* d = Table().Find(w);
    if (m == kMessageNcCreate) {
        Table().Make(w);
        return DefaultWindowProcedure(w, m, wp, lp);
    }
    if (!d) return DefaultWindowProcedure(w, m, wp, lp);
    switch (m) {
        case kMessageNcDestroy: Table().Drop(w); return DefaultWindowProcedure(w, m, wp, lp);
        case kMessageMouseActivate: return kMouseNoActivate;
        case kMessageNcHitTest: return kHitTransparent;
        case kMessagePaint: {
            PaintScope ps(w, d->font);
            if (!ps.dc()) return 0;
            Rect r = GetClientRect(w);
            FillSolid(ps.dc(), r, SystemColor(kColorInfoBackground));
            DrawObject frame = NewSolidBrush(SystemColor(kColorInfoText));
            FrameRectWithBrush(ps.dc(), DrawRect{r.left, r.top, r.right, r.bottom}, frame);
            DeleteDrawingObject(frame);
            SetTextColor(ps.dc(), SystemColor(kColorInfoText));
            Rect tr{r.left + 4, r.top + 2, r.right - 2, r.bottom - 1};
            DrawLabel(ps.dc(), d->shown, tr, (GetWindowStyle(w) & kToolTipNoPrefix) ? kLabelNoPrefix : 0);
            return 0;
        }
        case kMessageEraseBackground: return 1;
        case kMessageSetFont: d->font = static_cast<DrawObject>(wp); return 0;
        case kMessageGetFont: return d->font;
        case kMessageTimer:
            if (wp == kShowTimer) {
                KillWindowTimer(w, kShowTimer);
                Show(w, *d);
            } else if (wp == kPopTimer) {
                Hide(w, *d);
            }
            return 0;
        case kToolTipActivate:
            d->active = wp != 0;
            if (!d->active) {
                Hide(w, *d);
                d->current = -1;
            }
            return 0;
        case kToolTipAddTool: {
            const ToolInfo* info = reinterpret_cast<const ToolInfo*>(lp);
            if (!info || !info->window) return 0;
            int existing = FindTool(*d, info->window, info->id);
            if (existing >= 0) d->tools[static_cast<size_t>(existing)] = FromInfo(*info);
            else d->tools.push_back(FromInfo(*info));
            if (info->flags & kToolSubclass)
                Subclass(w, (info->flags & kToolIdIsWindow) ? static_cast<WindowHandle>(info->id) : info->window);
            return 1;
        }
        case kToolTipDeleteTool: {
            const ToolInfo* info = reinterpret_cast<const ToolInfo*>(lp);
            if (!info) return 0;
            int i = FindTool(*d, info->window, info->id);
            if (i < 0) return 0;
            if (i == d->current) {
                Hide(w, *d);
                d->current = -1;
            } else if (i < d->current) {
                --d->current;
            }
            d->tools.erase(d->tools.begin() + i);
            return 0;
        }
        case kToolTipNewToolRect: {
            const ToolInfo* info = reinterpret_cast<const ToolInfo*>(lp);
            int i = info ? FindTool(*d, info->window, info->id) : -1;
            if (i >= 0) d->tools[static_cast<size_t>(i)].rect = info->rect;
            return 0;
        }
        case kToolTipUpdateTipText: {
            const ToolInfo* info = reinterpret_cast<const ToolInfo*>(lp);
            int i = info ? FindTool(*d, info->window, info->id) : -1;
            if (i < 0) return 0;
            Tool& t = d->tools[static_cast<size_t>(i)];
            t.callback = info->text == kToolTextCallback;
            t.text = (!t.callback && info->text) ? info->text : "";
            if (i == d->current && d->showing) {
                d->shown = TextOf(w, *d, t);
                InvalidateWindowRect(w, nullptr, false);
            }
            return 0;
        }
        case kToolTipGetText: {
            ToolInfo* info = reinterpret_cast<ToolInfo*>(lp);
            int i = info ? FindTool(*d, info->window, info->id) : -1;
            if (i < 0) return 0;
            // The text is handed back through a buffer the caller gives in
            // param (a std::string), since records here carry no fixed buffers.
            if (info->param) *reinterpret_cast<std::string*>(info->param) = TextOf(w, *d, d->tools[static_cast<size_t>(i)]);
            return 1;
        }
        case kToolTipGetToolCount: return static_cast<LResult>(d->tools.size());
        case kToolTipGetToolInfo: {
            ToolInfo* info = reinterpret_cast<ToolInfo*>(lp);
            int i = info ? FindTool(*d, info->window, info->id) : -1;
            if (i < 0) return 0;
            const Tool& t = d->tools[static_cast<size_t>(i)];
            info->flags = t.flags;
            info->rect = t.rect;
            info->param = t.param;
            return 1;
        }
        case kToolTipRelayEvent: {
            const QueuedMessage* q = reinterpret_cast<const QueuedMessage*>(lp);
            if (q) Relay(w, *d, *q);
            return 0;
        }
        case kToolTipSetDelayTime: {
            // wp: 0 automatic, 1 reshow, 2 pop, 3 initial.
            uint32_t ms = static_cast<uint32_t>(lp & 0xFFFF);
            if (wp == 3 || wp == 0) d->initialDelay = ms;
            if (wp == 2) d->popDelay = ms;
            if (wp == 0) d->popDelay = ms * 10;
            return 0;
        }
        case kToolTipGetDelayTime: return wp == 2 ? d->popDelay : d->initialDelay;
        case kToolTipPop: Hide(w, *d); return 0;
        case kToolTipGetCurrentTool: return d->current >= 0 && d->showing ? 1 : 0;
    }
    return DefaultWindowProcedure(w, m, wp, lp);
}

}  // namespace sys::controls
