// The tab ruler as a window of its own over a text column of a document
// window, and the move that keeps a dialog out of its way.
#include <algorithm>
#include <cstdlib>
#include <map>

#include "system/window/messages.h"
#include "system/window/window.h"
#include "ui/control_handlers.h"
#include "ui/framework.h"
#include "ui/framework_internal.h"
#include "ui/tab_ruler.h"

namespace {

constexpr std::int32_t kRulerItem = 1;
// The ruler's height in pixels.
constexpr std::int32_t kRulerHeight = 22;

struct RulerWindow {
    TabRulerWindowSetup setup;
    std::uint32_t page = 0;
};

std::map<std::uint32_t, RulerWindow> gWindows;
const TabRulerWindowSetup* gOpening = nullptr;

std::uint32_t Fail(std::uint32_t code) { return SetFrameworkError(code); }

// The window's outer rectangle: the ruler's 0 under the column's left edge,
// its bottom on the column's top (or at the document window's top when the
// column's top is scrolled out of sight). The ruler fills the client area,
// which lies inside the frame of the window w.
bool PlaceOf(const RulerWindow& r, sys::WindowHandle w, sys::Rect* out) {
    sys::Point origin{};
    if (!r.setup.toScreen || !r.setup.toScreen(r.setup.origin, &origin)) return false;
    const sys::Rect outer = sys::GetWindowRect(w), client = sys::GetClientRect(w);
    const sys::Point clientAt = sys::ClientToScreen(w, {0, 0});
    const std::int32_t frameLeft = clientAt.x - outer.left;
    const std::int32_t frameWidth = outer.Width() - client.Width(), frameHeight = outer.Height() - client.Height();
    const std::int32_t width = TabRulerPixels(r.setup.marks, r.setup.marks.range) + 1 + 2 * kTabRulerMargin + frameWidth;
    const std::int32_t height = kRulerHeight + frameHeight;
    sys::Rect place{origin.x - kTabRulerMargin - frameLeft, origin.y - height, 0, 0};
    if (r.setup.over) {
        const sys::Point top = sys::ClientToScreen(r.setup.over, {0, 0});
        if (place.top < top.y) place.top = top.y;
    }
    place.right = place.left + width;
    place.bottom = place.top + height;
    *out = place;
    return true;
}

void Callback(DialogEventRecord* event) {
    event->result = kEventHandled;
    std::uint32_t id = 0;
    GetCurrentWindowId(&id);
    switch (event->event) {
        case kEventTemplateQuery: {
            auto* answer = reinterpret_cast<TemplateQueryAnswer*>(event->data1);
            answer->templateId = kTabRulerWindowTemplate;
            answer->kind = kWindowModeless;
            return;
        }
        case kEventAfterCreation: {
            if (!gOpening) return;
            gWindows[id].setup = *gOpening;
            // It belongs to the document window's frame, not to the window that opened it.
            sys::WindowHandle w = 0;
            GetCurrentWindowHandle(&w);
            if (w && gOpening->over) sys::SetWindowLongValue(w, sys::kLongParent, static_cast<std::int64_t>(sys::GetTopLevelWindow(gOpening->over)));
            return;
        }
        case kEventCreateControls: CreateTabRuler(kRulerItem); return;
        case kEventInitialise: {
            auto it = gWindows.find(id);
            if (it == gWindows.end()) return;
            auto* initial = reinterpret_cast<InitialRectangle*>(event->data1);
            sys::Rect place{};
            sys::WindowHandle w = 0;
            GetCurrentWindowHandle(&w);
            if (initial && w && PlaceOf(it->second, w, &place)) {
                initial->left = place.left, initial->top = place.top;
                initial->width = place.Width(), initial->height = place.Height();
                const std::int32_t width = TabRulerPixels(it->second.setup.marks, it->second.setup.marks.range) + 1 + 2 * kTabRulerMargin;
                SetControlBounds(kRulerItem, sys::Rect{0, 0, width, kRulerHeight}, false);
            }
            SetTabRulerMarks(kRulerItem, it->second.setup.marks);
            return;
        }
        case kEventItemHit: {
            auto it = gWindows.find(id);
            if (event->item != kRulerItem || it == gWindows.end() || it->second.page == 0) {
                event->result = kEventNotHandled;
                return;
            }
            std::intptr_t value = event->data2;
            const bool position = event->data1 == kRulerMouseDown || event->data1 == kRulerDragged || event->data1 == kRulerDropped;
            if (position && value != kRulerOffRuler) {
                // The pixel the ruler saw, as a screen point, through document coordinates.
                sys::Rect bounds{};
                std::int32_t offset = 0;
                GetControlBounds(kRulerItem, &bounds);
                GetTabRulerScroll(kRulerItem, &offset, nullptr);
                sys::WindowHandle w = 0;
                GetCurrentWindowHandle(&w);
                const sys::Point screen = sys::ClientToScreen(
                    w, {bounds.left + kTabRulerMargin + static_cast<std::int32_t>(value) - offset, (bounds.top + bounds.bottom) / 2});
                std::int32_t pixels = 0;
                if (TabRulerWindowPixels(id, screen, &pixels)) value = pixels;
            }
            std::int32_t result = kEventNotHandled;
            SendDialogEvent(it->second.page, kEventItemHit, kRulerItem, event->data1, value, &result);
            event->result = result;
            return;
        }
        case kEventWindowEnds: gWindows.erase(id); return;
        default: event->result = kEventNotHandled; return;
    }
}

}  // namespace

bool TabRulerWindowPixels(std::uint32_t windowId, sys::Point screen, std::int32_t* outPixels) {
    auto it = gWindows.find(windowId);
    if (it == gWindows.end() || !outPixels || !it->second.setup.convert) return false;
    const TabRulerWindowSetup& s = it->second.setup;
    FixedPoint document{};
    if (!s.convert(1, FixedPoint{IntToFixed(screen.y), IntToFixed(screen.x)}, &document)) return false;
    *outPixels = FixedRoundToInt(FixedMultiply(document.h - s.origin.h, s.marks.scale));
    return true;
}

std::uint32_t OpenTabRulerWindow(const TabRulerWindowSetup& setup, std::uint32_t* outId) {
    ClearFrameworkError();
    if (outId) *outId = 0;
    if (!setup.convert || !setup.toScreen || setup.marks.scale <= 0) return Fail(kFrameworkBadArgument);
    gOpening = &setup;
    std::uint32_t id = 0;
    const std::uint32_t error = OpenDialogFromCallback(Callback, 0, &id);
    gOpening = nullptr;
    if (error) return error;
    if (gWindows.find(id) == gWindows.end()) return Fail(kFrameworkNoWindow);
    if (outId) *outId = id;
    return 0;
}

std::uint32_t SetTabRulerWindowPage(std::uint32_t windowId, std::uint32_t page) {
    ClearFrameworkError();
    auto it = gWindows.find(windowId);
    if (it == gWindows.end()) return Fail(kFrameworkNoWindow);
    it->second.page = page;
    return 0;
}

std::uint32_t GetTabRulerWindowPage(std::uint32_t windowId) {
    auto it = gWindows.find(windowId);
    return it == gWindows.end() ? 0 : it->second.page;
}

std::uint32_t ShowTabRulerWindow(std::uint32_t windowId, bool show) {
    ClearFrameworkError();
    if (gWindows.find(windowId) == gWindows.end()) return Fail(kFrameworkNoWindow);
    const sys::WindowHandle w = GetFrameworkSystemWindow(windowId);
    if (!w) return Fail(kFrameworkNoWindow);
    // Shown without taking the activation from the dialog.
    sys::ShowWindow(w, show ? sys::kShowNa : sys::kShowHide);
    return 0;
}

std::uint32_t CloseTabRulerWindow(std::uint32_t windowId) {
    ClearFrameworkError();
    if (gWindows.find(windowId) == gWindows.end()) return Fail(kFrameworkNoWindow);
    if (std::uint32_t error = PushCurrentWindow(windowId)) return error;
    const std::uint32_t error = EndCurrentDialog(0);
    PopCurrentWindow();
    gWindows.erase(windowId);
    return error;
}

sys::Point MoveOutOfTheWay(const sys::Rect& window, const sys::Rect& keepFree, const sys::Rect& desktop) {
    const sys::Point at{window.left, window.top};
    if (sys::IntersectRects(window, keepFree).IsEmpty()) return at;
    struct Way {
        std::int32_t dx, dy;
    };
    const Way ways[] = {{keepFree.left - window.right, 0},
                        {keepFree.right - window.left, 0},
                        {0, keepFree.top - window.bottom},
                        {0, keepFree.bottom - window.top}};
    auto fits = [&](const Way& w) {
        return window.left + w.dx >= desktop.left && window.right + w.dx <= desktop.right &&
               window.top + w.dy >= desktop.top && window.bottom + w.dy <= desktop.bottom;
    };
    auto length = [](const Way& w) { return std::abs(w.dx) + std::abs(w.dy); };
    const Way* best = nullptr;
    for (const Way& w : ways)
        if (fits(w) && (!best || length(w) < length(*best))) best = &w;
    if (best) return {at.x + best->dx, at.y + best->dy};
    // No way out stays on the desktop: the shortest, kept on it.
    best = &ways[0];
    for (const Way& w : ways)
        if (length(w) < length(*best)) best = &w;
    const std::int32_t x = std::clamp(at.x + best->dx, desktop.left, std::max(desktop.left, desktop.right - window.Width()));
    const std::int32_t y = std::clamp(at.y + best->dy, desktop.top, std::max(desktop.top, desktop.bottom - window.Height()));
    return {x, y};
}
