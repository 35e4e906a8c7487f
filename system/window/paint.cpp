// Update areas, painting, and what of a window is visible.
#include <algorithm>

#include "system/display/surface.h"
#include "system/window/window_internal.h"

namespace sys {
namespace detail {

void Invalidate(WindowRecord& w, const Rect* clientRect, bool erase, bool children) {
    Rect client = ClientRectOf(w);
    Rect all{0, 0, client.Width(), client.Height()};
    Rect r = clientRect ? IntersectRects(*clientRect, all) : all;
    if (clientRect) {
        // Area in the window's non-client part: its frame needs drawing again.
        Rect whole{-(client.left - w.rect.left), -(client.top - w.rect.top), w.rect.Width() - (client.left - w.rect.left),
                   w.rect.Height() - (client.top - w.rect.top)};
        if (!IntersectRects(*clientRect, whole).IsEmpty() && IntersectRects(*clientRect, all) != IntersectRects(*clientRect, whole))
            w.frameDirty = true;
    }
    if (r.IsEmpty()) return;
    AddRect(w.update, r);
    if (erase) w.erasePending = true;
    State().statusSinceLastCall |= kQueuePaint;
    WakeQueue();
    if (!children) return;
    for (WindowHandle c : w.children) {
        WindowRecord* cw = Find(c);
        if (!cw || !(cw->style & kStyleVisible)) continue;
        Rect inChild = IntersectRects(r, cw->rect);
        if (inChild.IsEmpty()) continue;
        Rect cc = ClientRectOf(*cw);
        Rect local = OffsetRect(inChild, -cc.left, -cc.top);
        if (inChild != IntersectRects(inChild, cc)) cw->frameDirty = true;
        Invalidate(*cw, &local, erase, true);
    }
}

// The window's area in its top-level surface, minus what covers it.
static RectList VisibleInSurface(WindowRecord& w, bool wholeWindow) {
    RectList out;
    if (!IsWindowVisible(w.handle)) return out;
    WindowRecord* top = TopLevelOf(&w);
    if (!top) return out;
    Point topOrigin = WindowOriginOnScreen(*top);
    Point origin = wholeWindow ? WindowOriginOnScreen(w) : ClientOriginOnScreen(w);
    Rect self = wholeWindow ? Rect{0, 0, w.rect.Width(), w.rect.Height()} : GetClientRect(w.handle);
    Rect area = OffsetRect(self, origin.x - topOrigin.x, origin.y - topOrigin.y);
    // Ancestors' client areas bound it.
    for (WindowRecord* a = IsChild(w) ? Find(w.parent) : nullptr; a; a = IsChild(*a) ? Find(a->parent) : nullptr) {
        Point ao = ClientOriginOnScreen(*a);
        Rect ac = OffsetRect(GetClientRect(a->handle), ao.x - topOrigin.x, ao.y - topOrigin.y);
        area = IntersectRects(area, ac);
    }
    if (area.IsEmpty()) return out;
    out.push_back(area);
    auto cutSiblingsAbove = [&](WindowRecord& node) {
        if (!IsChild(node) || !(node.style & kStyleClipSiblings)) return;
        WindowRecord* p = Find(node.parent);
        for (WindowHandle sib : p->children) {
            if (sib == node.handle) break;
            WindowRecord* sw = Find(sib);
            if (!(sw->style & kStyleVisible)) continue;
            Point so = WindowOriginOnScreen(*sw);
            SubtractRect(out, Rect{so.x - topOrigin.x, so.y - topOrigin.y, so.x - topOrigin.x + sw->rect.Width(),
                                   so.y - topOrigin.y + sw->rect.Height()});
        }
    };
    for (WindowRecord* n = &w; n && IsChild(*n); n = Find(n->parent)) cutSiblingsAbove(*n);
    if ((w.style & kStyleClipChildren) || wholeWindow) {
        for (WindowHandle c : w.children) {
            WindowRecord* cw = Find(c);
            if (!(cw->style & kStyleVisible)) continue;
            Point co = WindowOriginOnScreen(*cw);
            SubtractRect(out, Rect{co.x - topOrigin.x, co.y - topOrigin.y, co.x - topOrigin.x + cw->rect.Width(),
                                   co.y - topOrigin.y + cw->rect.Height()});
        }
    }
    return out;
}

void FillRectsWithBackground(WindowRecord& w, const RectList& rects) {
    const ClassBackground& bg = w.windowClass->info.background;
    if (bg.kind == ClassBackground::kNone) return;
    uint32_t color = bg.kind == ClassBackground::kSystemColor ? GetSystemColor(static_cast<int>(bg.value)) : bg.value;
    FillWindowRects(w.handle, rects, color);
}

NonClientHooks& GetNonClientHooks() {
    static NonClientHooks hooks;
    return hooks;
}

bool CaptionLooksActive(const WindowRecord& w) {
    bool active = false;
    if (IsChild(w)) {
        // A document window's caption looks active when it is its client's active child.
        WindowRecord* p = Find(w.parent);
        active = p && !p->children.empty() && p->children.front() == w.handle && (w.exStyle & kExStyleMdiChild);
    } else {
        active = GetActiveWindow() == w.handle;
    }
    return w.captionFlashed ? !active : active;
}

// Our own frames: child windows with a caption or border (document windows).
void DrawWindowFrame(WindowRecord& w) {
    w.frameDirty = false;
    Insets in = NonClientInsets(w);
    if (in.left == 0 && in.top == 0 && in.right == 0 && in.bottom == 0) return;
    Rect whole{0, 0, w.rect.Width(), w.rect.Height()};
    Rect client{in.left, in.top, whole.right - in.right, whole.bottom - in.bottom};
    RectList frame{whole};
    SubtractRect(frame, client);
    const bool active = CaptionLooksActive(w);
    FillWindowRects(w.handle, frame, GetSystemColor(kColorButtonFace), true);
    if (HasOwnDialogFrame(w)) {
        // A dark line round it parts it from the face of the dialog below.
        const RectList ring{{0, 0, whole.right, 1}, {0, whole.bottom - 1, whole.right, whole.bottom},
                            {0, 1, 1, whole.bottom - 1}, {whole.right - 1, 1, whole.right, whole.bottom - 1}};
        FillWindowRects(w.handle, ring, GetSystemColor(kColorWindowFrame), true);
    }
    if (HasOwnCaption(w)) {
        int b = in.left - ((w.exStyle & kExStyleClientEdge) ? 2 : 0);
        int capHeight = OwnCaptionHeight(w);
        Rect caption{b, b, whole.right - b, b + capHeight - 1};
        FillWindowRects(w.handle, {caption}, GetSystemColor(active ? kColorActiveCaption : kColorInactiveCaption), true);
        if (auto paint = GetNonClientHooks().paintCaption) paint(w.handle, caption, active);
    }
    if (!IsChild(w) && w.menu) {
        int mh = GetSystemMetric(kMetricMenuHeight);
        const int top = MenuBarTop(w);
        Rect bar{0, top, whole.right, top + mh};
        FillWindowRects(w.handle, {bar}, GetSystemColor(kColorMenu), true);
        if (auto paint = GetNonClientHooks().paintMenuBar) paint(w.handle, bar);
    }
    if ((w.style & kStyleVScroll) || (w.style & kStyleHScroll)) {
        Rect vertical{client.right, client.top, client.right + GetSystemMetric(kMetricVScrollWidth), client.bottom};
        Rect horizontal{client.left, client.bottom, client.right, client.bottom + GetSystemMetric(kMetricHScrollHeight)};
        RectList bars;
        if (w.style & kStyleVScroll) bars.push_back(vertical);
        if (w.style & kStyleHScroll) bars.push_back(horizontal);
        FillWindowRects(w.handle, bars, GetSystemColor(kColorScrollBar), true);
        if (auto paint = GetNonClientHooks().paintScrollBar) {
            if (w.style & kStyleVScroll) paint(w.handle, true, vertical);
            if (w.style & kStyleHScroll) paint(w.handle, false, horizontal);
        }
    }
}

}  // namespace detail

using namespace detail;

void SetNonClientHooks(const NonClientHooks& hooks) { GetNonClientHooks() = hooks; }

std::vector<Rect> GetVisibleRects(WindowHandle window, bool wholeWindow) {
    WindowRecord* w = Find(window);
    if (!w) return {};
    RectList list = VisibleInSurface(*w, wholeWindow);
    WindowRecord* top = TopLevelOf(w);
    Point topOrigin = WindowOriginOnScreen(*top);
    Point origin = wholeWindow ? WindowOriginOnScreen(*w) : ClientOriginOnScreen(*w);
    OffsetList(list, topOrigin.x - origin.x, topOrigin.y - origin.y);
    return list;
}

bool InvalidateWindowRect(WindowHandle window, const Rect* rect, bool erase) {
    WindowRecord* w = Find(window);
    if (!w) return false;
    Invalidate(*w, rect, erase, !(w->style & kStyleClipChildren));
    return true;
}

bool InvalidateWindowRects(WindowHandle window, const std::vector<Rect>& rects, bool erase) {
    WindowRecord* w = Find(window);
    if (!w) return false;
    for (const Rect& r : rects) Invalidate(*w, &r, erase, !(w->style & kStyleClipChildren));
    return true;
}

bool ValidateWindowRect(WindowHandle window, const Rect* rect) {
    WindowRecord* w = Find(window);
    if (!w) return false;
    if (rect)
        SubtractRect(w->update, *rect);
    else
        w->update.clear();
    if (w->update.empty()) w->erasePending = false;
    return true;
}

bool GetUpdateRect(WindowHandle window, Rect* out, bool erase) {
    WindowRecord* w = Find(window);
    if (!w) return false;
    Rect b = BoundsOf(w->update);
    if (out) *out = b;
    if (erase && w->erasePending && !b.IsEmpty()) {
        w->erasePending = false;
        if (SendWindowMessage(window, kMessageEraseBackground, 0, 0) == 0 && (w = Find(window))) w->erasePending = true;
    }
    return !b.IsEmpty();
}

std::vector<Rect> GetUpdateRects(WindowHandle window) {
    WindowRecord* w = Find(window);
    return w ? w->update : std::vector<Rect>{};
}

bool UpdateWindow(WindowHandle window) {
    WindowRecord* w = Find(window);
    if (!w) return false;
    if (w->frameDirty && IsWindowVisible(window)) DrawWindowFrame(*w);
    bool painted = false;
    if (!w->update.empty() && IsWindowVisible(window)) {
        const uint32_t begunBefore = w->paintsBegun;
        SendWindowMessage(window, kMessagePaint, 0, 0);
        painted = (w = Find(window)) && w->paintsBegun != begunBefore;
    }
    // A procedure that never began a paint leaves its area pending: it counts
    // as painted so the window does not loop. After a real paint, whatever is
    // pending was invalidated during it and must stay for the next paint.
    if (!painted && (w = Find(window)) && !w->update.empty()) {
        w->update.clear();
        w->erasePending = false;
    }
    if (!(w = Find(window))) return true;
    // Bottom of the z-order first: an upper sibling paints over a lower one.
    std::vector<WindowHandle> kids = w->children;
    for (auto c = kids.rbegin(); c != kids.rend(); ++c) UpdateWindow(*c);
    return true;
}

bool FlashWindowCaption(WindowHandle window, bool on) {
    WindowRecord* w = Find(window);
    if (!w) return false;
    const bool before = CaptionLooksActive(*w);
    if (w->captionFlashed != on) {
        w->captionFlashed = on;
        w->frameDirty = true;
        if (IsWindowVisible(window)) DrawWindowFrame(*w);
    }
    return before;
}

bool IsWindowCaptionFlashed(WindowHandle window) {
    WindowRecord* w = Find(window);
    return w && w->captionFlashed;
}

bool RedrawWindowNow(WindowHandle window) {
    if (!InvalidateWindowRect(window, nullptr, true)) return false;
    if (WindowRecord* w = Find(window)) {
        w->frameDirty = true;
        for (WindowHandle c : w->children)
            if (WindowRecord* cw = Find(c)) Invalidate(*cw, nullptr, true, true), cw->frameDirty = true;
    }
    return UpdateWindow(window);
}

uintptr_t BeginPaint(WindowHandle window, PaintInfo* out) {
    auto& s = State();
    WindowRecord* w = Find(window);
    if (!w) return 0;
    PaintInfo info;
    RectList rects = w->update;
    bool erase = w->erasePending;
    w->update.clear();
    w->erasePending = false;
    w->painting = rects;
    w->inPaint = true;
    w->paintsBegun++;
    info.rects = rects;
    info.paint = BoundsOf(rects);
    if (s.drawingHooks.acquire) info.deviceContext = s.drawingHooks.acquire(window, false, rects);
    if (erase && !rects.empty()) {
        if (SendWindowMessage(window, kMessageEraseBackground, info.deviceContext, 0) == 0) info.erase = true;
    }
    if (out) *out = info;
    return info.deviceContext;
}

void EndPaint(WindowHandle window, const PaintInfo& info) {
    auto& s = State();
    WindowRecord* w = Find(window);
    if (!w) return;
    if (info.deviceContext && s.drawingHooks.release) s.drawingHooks.release(window, info.deviceContext);
    w->inPaint = false;
    WindowRecord* top = TopLevelOf(w);
    if (top) {
        Point o = ClientOriginOnScreen(*w), t = WindowOriginOnScreen(*top);
        Rect b = BoundsOf(w->painting);
        if (!b.IsEmpty()) MarkSurfaceChanged(top->handle, OffsetRect(b, o.x - t.x, o.y - t.y));
    }
    w->painting.clear();
}

void SetWindowDrawingHooks(const WindowDrawingHooks& hooks) { State().drawingHooks = hooks; }

uintptr_t GetWindowDeviceContext(WindowHandle window) {
    auto& s = State();
    if (!Find(window) || !s.drawingHooks.acquire) return 0;
    return s.drawingHooks.acquire(window, false, GetVisibleRects(window, false));
}

uintptr_t GetWholeWindowDeviceContext(WindowHandle window) {
    auto& s = State();
    if (!Find(window) || !s.drawingHooks.acquire) return 0;
    return s.drawingHooks.acquire(window, true, GetVisibleRects(window, true));
}

void ReleaseWindowDeviceContext(WindowHandle window, uintptr_t deviceContext) {
    auto& s = State();
    if (deviceContext && s.drawingHooks.release) s.drawingHooks.release(window, deviceContext);
}

}  // namespace sys
