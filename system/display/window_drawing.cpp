// Device contexts for windows: drawing contexts over the top-level window's
// surface, placed at the window and limited to what of it is visible.
#include <map>

#include "system/display/surface.h"
#include "system/draw/draw.h"
#include "system/window/window.h"

namespace sys {
namespace {

struct Lent {
    WindowHandle topLevel = 0;
    Rect bounds;  // surface coordinates
};

std::map<uintptr_t, Lent>& LentContexts() {
    static std::map<uintptr_t, Lent> lent;
    return lent;
}

uintptr_t Acquire(WindowHandle window, bool wholeWindow, const std::vector<Rect>& clip) {
    WindowSurface s;
    Point origin;
    if (!GetWindowSurface(window, &s, &origin, wholeWindow)) return 0;
    // What may be drawn: the visible part of the window within the clip.
    std::vector<DrawRect> rects;
    Rect bounds;
    for (const Rect& v : GetVisibleRects(window, wholeWindow))
        for (const Rect& c : clip) {
            Rect r = IntersectRects(v, c);
            if (r.IsEmpty()) continue;
            r = OffsetRect(r, origin.x, origin.y);
            rects.push_back(DrawRect{r.left, r.top, r.right, r.bottom});
            bounds = UnionRects(bounds, r);
        }
    DrawObject region = rects.empty() ? NewRectRegion(0, 0, 0, 0) : NewRegionFromRects(rects.data(), rects.size());
    PixelSurface surface{s.pixels, s.width, s.height, s.stride};
    DeviceContext dc = NewSurfaceContext(surface, DrawPoint{origin.x, origin.y}, region);
    DeleteDrawingObject(region);
    if (!dc) return 0;
    LentContexts()[dc] = Lent{GetTopLevelWindow(window), bounds};
    return dc;
}

void Release(WindowHandle, uintptr_t deviceContext) {
    auto it = LentContexts().find(deviceContext);
    if (it == LentContexts().end()) return;
    Lent lent = it->second;
    LentContexts().erase(it);
    DeleteContext(static_cast<DeviceContext>(deviceContext));
    if (!lent.bounds.IsEmpty()) MarkSurfaceChanged(lent.topLevel, lent.bounds);
}

// A context kept open (a window's port) draws outside any paint: what it
// drew is shown when the queue next waits, not when it is given back.
void Flush() {
    for (auto& [dc, lent] : LentContexts())
        if (TakeSurfaceTouched(static_cast<DeviceContext>(dc)) && !lent.bounds.IsEmpty())
            MarkSurfaceChanged(lent.topLevel, lent.bounds);
}

}  // namespace

void InstallWindowDrawing() {
    WindowDrawingHooks hooks;
    hooks.acquire = Acquire;
    hooks.release = Release;
    hooks.flush = Flush;
    SetWindowDrawingHooks(hooks);
}

}  // namespace sys
