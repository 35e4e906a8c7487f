// Window classes, the window tree, attributes, geometry, show state and z-order.
#include <algorithm>
#include <cstring>
#include <strings.h>
#include <unistd.h>

#include "system/display/display.h"
#include "system/window/window_internal.h"

namespace sys {
namespace detail {

WindowState& State() {
    static WindowState* state = [] {
        auto* s = new WindowState();
        return s;
    }();
    return *state;
}

WindowRecord* Find(WindowHandle window) {
    auto& s = State();
    auto it = s.windows.find(window);
    return it == s.windows.end() ? nullptr : it->second.get();
}

bool IsChild(const WindowRecord& w) { return (w.style & kStyleChild) != 0 && w.parent != 0; }

bool HasOwnCaption(const WindowRecord& w) {
    if ((w.style & kStyleCaption) != kStyleCaption) return false;
    return IsChild(w) || ((w.style & kStylePopup) && (w.exStyle & (kExStyleToolWindow | kExStyleDialogModalFrame)));
}

bool HasOwnDialogFrame(const WindowRecord& w) {
    return !IsChild(w) && (w.style & kStylePopup) && (w.exStyle & kExStyleDialogModalFrame) && HasOwnCaption(w);
}

int OwnCaptionHeight(const WindowRecord& w) {
    return (w.exStyle & kExStyleToolWindow) ? 14 : GetSystemMetric(kMetricCaptionHeight);
}

Insets NonClientInsets(const WindowRecord& w) {
    Insets in;
    if (IsChild(w) || (w.style & kStylePopup)) {
        int border = 0;
        if (w.style & kStyleThickFrame)
            border = GetSystemMetric(kMetricFrameWidth);
        else if (w.style & kStyleDialogFrame)
            border = GetSystemMetric(kMetricDialogFrameWidth);
        else if (w.style & kStyleBorder)
            border = 1;
        // Top-level popups get their frame from the desktop's window
        // manager, but for a dialog standing over another, which draws its own.
        if (!IsChild(w) && !HasOwnDialogFrame(w)) border = 0;
        in = {border, border, border, border};
        if (HasOwnCaption(w)) in.top += OwnCaptionHeight(w);
    }
    if (w.exStyle & kExStyleClientEdge) {
        in.left += 2;
        in.top += 2;
        in.right += 2;
        in.bottom += 2;
    }
    if (!IsChild(w) && w.menu != 0) in.top += GetSystemMetric(kMetricMenuHeight);
    if (w.style & kStyleVScroll) in.right += GetSystemMetric(kMetricVScrollWidth);
    if (w.style & kStyleHScroll) in.bottom += GetSystemMetric(kMetricHScrollHeight);
    return in;
}

int MenuBarTop(const WindowRecord& w) {
    if (IsChild(w) || w.menu == 0 || !HasOwnCaption(w)) return 0;
    const Insets in = NonClientInsets(w);
    return in.top - GetSystemMetric(kMetricMenuHeight);
}

Point WindowOriginOnScreen(const WindowRecord& w) {
    if (!IsChild(w)) return Point{w.rect.left, w.rect.top};
    WindowRecord* p = Find(w.parent);
    Point o = p ? ClientOriginOnScreen(*p) : Point{};
    return Point{o.x + w.rect.left, o.y + w.rect.top};
}

Point ClientOriginOnScreen(const WindowRecord& w) {
    Point o = WindowOriginOnScreen(w);
    Insets in = NonClientInsets(w);
    return Point{o.x + in.left, o.y + in.top};
}

Rect ClientRectOf(const WindowRecord& w) {
    Insets in = NonClientInsets(w);
    Rect r{w.rect.left + in.left, w.rect.top + in.top, w.rect.right - in.right, w.rect.bottom - in.bottom};
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

WindowRecord* TopLevelOf(WindowRecord* w) {
    while (w && IsChild(*w)) w = Find(w->parent);
    return w;
}

void ResizeSurface(WindowRecord& w) {
    if (IsChild(w)) return;
    int32_t nw = std::max(0, w.rect.Width()), nh = std::max(0, w.rect.Height());
    if (nw == w.surfaceWidth && nh == w.surfaceHeight) return;
    // Rows are a whole, odd number of 64-byte cache lines apart: at a
    // power-of-two distance (1024 pixels wide, say) the rows of a column
    // would all fall in the same few cache sets, and a vertical line or a
    // narrow box would miss the cache on every row.
    const int32_t lines = (nw * 4 + 63) / 64;
    const int32_t stride = nw > 0 ? (lines | 1) * 64 : 0;
    std::vector<uint8_t> pixels(static_cast<size_t>(stride) * nh, 0);
    for (int32_t y = 0; y < std::min(nh, w.surfaceHeight); ++y)
        std::memcpy(&pixels[static_cast<size_t>(y) * stride], &w.pixels[static_cast<size_t>(y) * w.surfaceStride],
                    static_cast<size_t>(std::min(nw, w.surfaceWidth)) * 4);
    w.pixels.swap(pixels);
    w.surfaceWidth = nw;
    w.surfaceHeight = nh;
    w.surfaceStride = stride;
}

// Marks what a window covers, and what it uncovers, for repainting: the area
// is in the parent's client coordinates (screen coordinates for top-level).
void InvalidateArea(WindowRecord* parent, const Rect& area) {
    if (!parent) return;  // top-level windows have surfaces of their own
    Invalidate(*parent, &area, true, true);
}

void SetGeometry(WindowRecord& w, const Rect& rect, bool sendMessages) {
    Rect old = w.rect;
    Rect oldClient = ClientRectOf(w);
    w.rect = rect;
    Rect client = ClientRectOf(w);
    ResizeSurface(w);
    bool moved = client.left != oldClient.left || client.top != oldClient.top;
    bool sized = client.Width() != oldClient.Width() || client.Height() != oldClient.Height();
    if (old != rect && IsWindowVisible(w.handle)) {
        if (IsChild(w)) {
            InvalidateArea(Find(w.parent), old);
            InvalidateArea(Find(w.parent), rect);
        }
        Invalidate(w, nullptr, true, true);
        w.frameDirty = true;
    }
    if (!IsChild(w)) CurrentDisplay().WindowChanged(w.handle);
    if (!sendMessages) return;
    WindowHandle h = w.handle;
    if (sized) {
        uint32_t kind = (w.style & kStyleMinimize) ? kSizeMinimized : (w.style & kStyleMaximize) ? kSizeMaximized : kSizeRestored;
        SendWindowMessage(h, kMessageSize, kind, PackPoint(client.Width(), client.Height()));
    }
    WindowRecord* again = Find(h);
    if (moved && again) {
        Point p{client.left, client.top};
        if (IsChild(*again) == false) p = Point{client.left, client.top};
        SendWindowMessage(h, kMessageMove, 0, PackPoint(p.x, p.y));
    }
}

uint16_t RegisterClassRecord(const WindowClass& windowClass) {
    auto& s = State();
    if (windowClass.name.empty()) return 0;
    for (auto& c : s.classes)
        if (strcasecmp(c->info.name.c_str(), windowClass.name.c_str()) == 0) return 0;
    auto rec = std::make_shared<ClassRecord>();
    rec->info = windowClass;
    rec->atom = s.nextAtom++;
    rec->extra.assign(static_cast<size_t>(std::max(0, windowClass.classExtraBytes)), 0);
    s.classes.push_back(rec);
    return rec->atom;
}

static std::shared_ptr<ClassRecord> FindClass(std::string_view name) {
    for (auto& c : State().classes)
        if (c->info.name.size() == name.size() && strncasecmp(c->info.name.c_str(), name.data(), name.size()) == 0)
            return c;
    return nullptr;
}

bool ClassExists(std::string_view name) { return FindClass(name) != nullptr; }

static void RemoveFromParentList(WindowRecord& w) {
    auto& s = State();
    std::vector<WindowHandle>* list = &s.topLevels;
    if (IsChild(w)) {
        WindowRecord* p = Find(w.parent);
        if (!p) return;
        list = &p->children;
    }
    list->erase(std::remove(list->begin(), list->end(), w.handle), list->end());
}


}  // namespace detail

using namespace detail;

uint16_t RegisterWindowClass(const WindowClass& windowClass) {
    RegisterSystemClasses();
    return RegisterClassRecord(windowClass);
}

bool UnregisterWindowClass(std::string_view name, uintptr_t) {
    auto& s = State();
    auto c = FindClass(name);
    if (!c) return false;
    for (auto& [h, w] : s.windows)
        if (w->windowClass == c) return false;  // still in use
    s.classes.erase(std::remove(s.classes.begin(), s.classes.end(), c), s.classes.end());
    return true;
}

bool GetWindowClassInfo(std::string_view name, WindowClass* out) {
    RegisterSystemClasses();
    auto c = FindClass(name);
    if (!c) return false;
    if (out) *out = c->info;
    return true;
}

std::string GetWindowClassName(WindowHandle window) {
    WindowRecord* w = Find(window);
    return w ? w->windowClass->info.name : std::string();
}

uint16_t GetClassAtom(WindowHandle window) {
    WindowRecord* w = Find(window);
    return w ? w->windowClass->atom : 0;
}

uint32_t GetClassLongValue(WindowHandle window, int offset) {
    WindowRecord* w = Find(window);
    if (!w || offset < 0 || static_cast<size_t>(offset) + 4 > w->windowClass->extra.size()) return 0;
    uint32_t v;
    std::memcpy(&v, &w->windowClass->extra[offset], 4);
    return v;
}

void SetClassLongValue(WindowHandle window, int offset, uint32_t value) {
    WindowRecord* w = Find(window);
    if (!w || offset < 0 || static_cast<size_t>(offset) + 4 > w->windowClass->extra.size()) return;
    std::memcpy(&w->windowClass->extra[offset], &value, 4);
}

void SetClassCursor(WindowHandle window, CursorHandle cursor) {
    if (WindowRecord* w = Find(window)) w->windowClass->info.cursor = cursor;
}

CursorHandle GetClassCursor(WindowHandle window) {
    WindowRecord* w = Find(window);
    return w ? w->windowClass->info.cursor : 0;
}

WindowHandle CreateWindowWithClass(uint32_t exStyle, std::string_view className, std::string_view title,
                                   uint32_t style, int32_t x, int32_t y, int32_t width, int32_t height,
                                   WindowHandle parent, uint32_t menuOrId, uintptr_t instance, void* createParams) {
    RegisterSystemClasses();
    auto& s = State();
    auto cls = FindClass(className);
    if (!cls || !cls->info.procedure) return 0;
    bool child = (style & kStyleChild) != 0;
    if (child && !Find(parent)) return 0;
    if (!child && parent && !Find(parent)) return 0;

    auto rec = std::make_unique<WindowRecord>();
    WindowRecord& w = *rec;
    w.handle = s.nextHandle;
    s.nextHandle += 2;
    w.windowClass = cls;
    w.title = std::string(title);
    w.style = style & ~(kStyleVisible | kStyleMinimize | kStyleMaximize);
    w.exStyle = exStyle;
    w.instance = instance;
    w.procedure = cls->info.procedure;
    w.extra.assign(static_cast<size_t>(std::max(0, cls->info.windowExtraBytes)), 0);
    if (child) {
        w.parent = parent;
        w.id = menuOrId;
    } else {
        w.owner = parent ? GetTopLevelWindow(parent) : 0;
        w.menu = menuOrId ? menuOrId : cls->info.menuId;
    }
    Rect screen = CurrentDisplay().ScreenRect();
    if (x == kUseDefault) {
        int n = static_cast<int>(s.topLevels.size() % 8) * 24;
        x = child ? 0 : screen.left + n;
        y = (y == kUseDefault || !child) ? (child ? 0 : screen.top + n) : y;
    }
    if (width == kUseDefault) {
        width = child ? 200 : screen.Width() * 3 / 4;
        height = (height == kUseDefault || !child) ? (child ? 150 : screen.Height() * 3 / 4) : height;
    }
    w.rect = Rect{x, y, x + std::max(0, width), y + std::max(0, height)};
    w.normalRect = w.rect;
    WindowHandle h = w.handle;
    s.windows[h] = std::move(rec);
    // A new child goes below its siblings, so that children made one after
    // another (a dialog's controls) keep the order they were made in, the
    // tab order; a new top-level window goes on top.
    if (child)
        Find(parent)->children.push_back(h);
    else
        s.topLevels.insert(s.topLevels.begin(), h);
    ResizeSurface(*Find(h));
    if (!child) CurrentDisplay().WindowCreated(h);

    std::string nameCopy(title), classCopy(className);
    CreateParameters cp;
    cp.createParams = createParams;
    cp.instance = instance;
    cp.menuOrId = menuOrId;
    cp.parent = parent;
    cp.x = x;
    cp.y = y;
    cp.width = width;
    cp.height = height;
    cp.style = style;
    cp.exStyle = exStyle;
    cp.name = nameCopy.c_str();
    cp.className = classCopy.c_str();
    LParam cpParam = reinterpret_cast<LParam>(&cp);

    if (!child || (style & kStyleThickFrame)) {
        MinMaxInfo mmi;
        mmi.maxSize = Point{screen.Width(), screen.Height()};
        mmi.maxTrackSize = mmi.maxSize;
        mmi.minTrackSize = Point{GetSystemMetric(kMetricMinTrackWidth), GetSystemMetric(kMetricMinTrackHeight)};
        SendWindowMessage(h, kMessageGetMinMaxInfo, 0, reinterpret_cast<LParam>(&mmi));
    }
    if (!Find(h) || SendWindowMessage(h, kMessageNcCreate, 0, cpParam) == 0 || !Find(h)) {
        DestroyWindow(h);
        return 0;
    }
    if (SendWindowMessage(h, kMessageCreate, 0, cpParam) == -1 || !Find(h)) {
        DestroyWindow(h);
        return 0;
    }
    WindowRecord* made = Find(h);
    made->created = true;
    if (child && !(exStyle & kExStyleNoParentNotify))
        SendWindowMessage(parent, kMessageParentNotify, MakeLong(kMessageCreate, menuOrId), h);
    if (!(made = Find(h))) return 0;
    Rect client = ClientRectOf(*made);
    SendWindowMessage(h, kMessageSize, kSizeRestored, PackPoint(client.Width(), client.Height()));
    if (Find(h)) SendWindowMessage(h, kMessageMove, 0, PackPoint(client.left, client.top));
    if (!Find(h)) return 0;
    if (style & kStyleMinimize)
        ShowWindow(h, child ? kShowMinNoActive : kShowMinimized);
    else if (style & kStyleMaximize)
        ShowWindow(h, kShowMaximized);
    else if (style & kStyleVisible)
        ShowWindow(h, child ? kShow : kShowNormal);
    return Find(h) ? h : 0;
}

namespace detail {

static void SendDestroyMessages(WindowHandle h) {
    WindowRecord* w = Find(h);
    if (!w) return;
    SendWindowMessage(h, kMessageDestroy, 0, 0);
    w = Find(h);
    if (!w) return;
    std::vector<WindowHandle> kids = w->children;
    for (WindowHandle c : kids) SendDestroyMessages(c);
}

static void SendNcDestroyAndFree(WindowHandle h) {
    auto& s = State();
    WindowRecord* w = Find(h);
    if (!w) return;
    std::vector<WindowHandle> kids = w->children;
    for (WindowHandle c : kids) SendNcDestroyAndFree(c);
    SendWindowMessage(h, kMessageNcDestroy, 0, 0);
    w = Find(h);
    if (!w) return;
    s.timers.erase(std::remove_if(s.timers.begin(), s.timers.end(), [h](const TimerRecord& t) { return t.window == h; }),
                   s.timers.end());
    ForgetWindowInQueue(h);
    ForgetWindowInInput(h);
    ForgetWindowInMdi(h);
    ForgetWindowInClipboard(h);
    bool top = !IsChild(*w);
    RemoveFromParentList(*w);
    if (top) CurrentDisplay().WindowDestroyed(h);
    s.windows.erase(h);
}

}  // namespace detail

bool DestroyWindow(WindowHandle window) {
    auto& s = State();
    WindowRecord* w = Find(window);
    if (!w || w->destroying) return false;
    // Owned windows go first.
    std::vector<WindowHandle> owned;
    for (WindowHandle t : s.topLevels)
        if (Find(t) && Find(t)->owner == window) owned.push_back(t);
    for (WindowHandle t : owned) DestroyWindow(t);
    w = Find(window);
    if (!w) return false;
    w->destroying = true;
    if (IsChild(*w) && !(w->exStyle & kExStyleNoParentNotify) && w->created)
        SendWindowMessage(w->parent, kMessageParentNotify, MakeLong(kMessageDestroy, w->id), window);
    w = Find(window);
    if (!w) return false;
    if (w->style & kStyleVisible) {
        if (IsChild(*w)) {
            // Hidden as ShowWindow hides it: told so, its place repainted,
            // the focus it held passed to its parent.
            ShowWindow(window, kShowHide);
            if (!(w = Find(window))) return true;
        } else {
            w->style &= ~kStyleVisible;
            CurrentDisplay().WindowChanged(window);
        }
    }
    if (s.capture && (s.capture == window || IsChildWindow(window, s.capture))) ReleaseCaptureWindow();
    if (s.focus && (s.focus == window || IsChildWindow(window, s.focus))) {
        WindowHandle lost = s.focus;
        s.focus = 0;
        SendWindowMessage(lost, kMessageKillFocus, 0, 0);
    }
    if (s.active == window) ActivateAfterLoss(window);
    if (s.lastActive == window) s.lastActive = 0;
    SendDestroyMessages(window);
    SendNcDestroyAndFree(window);
    return true;
}

bool IsWindow(WindowHandle window) { return Find(window) != nullptr; }

bool IsChildWindow(WindowHandle parent, WindowHandle window) {
    WindowRecord* w = Find(window);
    while (w && IsChild(*w)) {
        if (w->parent == parent) return true;
        w = Find(w->parent);
    }
    return false;
}

WindowHandle GetParentWindow(WindowHandle window) {
    WindowRecord* w = Find(window);
    if (!w) return 0;
    return IsChild(*w) ? w->parent : w->owner;
}

WindowHandle GetOwnerWindow(WindowHandle window) {
    WindowRecord* w = Find(window);
    return w && !IsChild(*w) ? w->owner : 0;
}

WindowHandle GetTopLevelWindow(WindowHandle window) {
    WindowRecord* t = TopLevelOf(Find(window));
    return t ? t->handle : 0;
}

std::vector<WindowHandle> GetChildWindows(WindowHandle parent) {
    WindowRecord* w = Find(parent);
    return w ? w->children : std::vector<WindowHandle>{};
}

std::vector<WindowHandle> GetTopLevelWindows() { return State().topLevels; }

WindowHandle GetRelatedWindow(WindowHandle window, int relation) {
    WindowRecord* w = Find(window);
    if (!w) return 0;
    if (relation == kRelationOwner) return IsChild(*w) ? 0 : w->owner;
    if (relation == kRelationChild) return w->children.empty() ? 0 : w->children.front();
    const std::vector<WindowHandle>& list = IsChild(*w) ? Find(w->parent)->children : State().topLevels;
    auto it = std::find(list.begin(), list.end(), window);
    if (it == list.end() || list.empty()) return 0;
    switch (relation) {
        case kRelationFirst: return list.front();
        case kRelationLast: return list.back();
        case kRelationNext: return (it + 1) == list.end() ? 0 : *(it + 1);
        case kRelationPrevious: return it == list.begin() ? 0 : *(it - 1);
    }
    return 0;
}

WindowHandle GetDialogItemWindow(WindowHandle parent, uint32_t childId) {
    WindowRecord* w = Find(parent);
    if (!w) return 0;
    for (WindowHandle c : w->children)
        if (Find(c)->id == childId) return c;
    return 0;
}

WindowHandle SetParentWindow(WindowHandle window, WindowHandle newParent) {
    WindowRecord* w = Find(window);
    WindowRecord* p = Find(newParent);
    if (!w || !IsChild(*w) || !p || newParent == window || IsChildWindow(window, newParent)) return 0;
    WindowHandle old = w->parent;
    bool visible = IsWindowVisible(window);
    if (visible) InvalidateArea(Find(old), w->rect);
    RemoveFromParentList(*w);
    w->parent = newParent;
    p->children.insert(p->children.begin(), window);
    if (visible) Invalidate(*w, nullptr, true, true);
    return old;
}

WindowHandle GetDesktopWindowHandle() { return State().desktop; }

WindowHandle FindWindowByClass(std::string_view className, std::string_view title) {
    for (WindowHandle t : State().topLevels) {
        WindowRecord* w = Find(t);
        const std::string& n = w->windowClass->info.name;
        if (!className.empty() &&
            (n.size() != className.size() || strncasecmp(n.c_str(), className.data(), className.size()) != 0))
            continue;
        if (!title.empty() && w->title != title) continue;
        return t;
    }
    return 0;
}

uint32_t GetWindowThreadProcess(WindowHandle window, uint32_t* processId) {
    if (!Find(window)) return 0;
    if (processId) *processId = static_cast<uint32_t>(getpid());
    return static_cast<uint32_t>(gettid());
}

int64_t GetWindowLongValue(WindowHandle window, int index) {
    WindowRecord* w = Find(window);
    if (!w) return 0;
    switch (index) {
        case kLongProcedure: return reinterpret_cast<int64_t>(w->procedure);
        case kLongInstance: return static_cast<int64_t>(w->instance);
        case kLongParent: return IsChild(*w) ? w->parent : w->owner;
        case kLongId: return w->id;
        case kLongStyle: return w->style;
        case kLongExStyle: return w->exStyle;
        case kLongUserData: return w->userData;
    }
    return GetWindowExtraLong(window, index);
}

int64_t SetWindowLongValue(WindowHandle window, int index, int64_t value) {
    WindowRecord* w = Find(window);
    if (!w) return 0;
    int64_t old = GetWindowLongValue(window, index);
    switch (index) {
        case kLongProcedure: w->procedure = reinterpret_cast<WindowProcedure>(value); break;
        case kLongInstance: w->instance = static_cast<uintptr_t>(value); break;
        case kLongParent:
            if (!IsChild(*w)) w->owner = static_cast<WindowHandle>(value);
            break;
        case kLongId: w->id = static_cast<uint32_t>(value); break;
        case kLongStyle: {
            // Visibility, minimised and maximised state change only through ShowWindow.
            uint32_t keep = kStyleVisible | kStyleMinimize | kStyleMaximize | kStyleChild;
            w->style = (w->style & keep) | (static_cast<uint32_t>(value) & ~keep);
            break;
        }
        case kLongExStyle: w->exStyle = static_cast<uint32_t>(value); break;
        case kLongUserData: w->userData = value; break;
        default: SetWindowExtraLong(window, index, static_cast<uint32_t>(value)); break;
    }
    return old;
}

uint16_t GetWindowWordValue(WindowHandle window, int offset) {
    WindowRecord* w = Find(window);
    if (!w || offset < 0 || static_cast<size_t>(offset) + 2 > w->extra.size()) return 0;
    uint16_t v;
    std::memcpy(&v, &w->extra[offset], 2);
    return v;
}

uint16_t SetWindowWordValue(WindowHandle window, int offset, uint16_t value) {
    WindowRecord* w = Find(window);
    if (!w || offset < 0 || static_cast<size_t>(offset) + 2 > w->extra.size()) return 0;
    uint16_t old = GetWindowWordValue(window, offset);
    std::memcpy(&w->extra[offset], &value, 2);
    return old;
}

uint32_t GetWindowExtraLong(WindowHandle window, int offset) {
    WindowRecord* w = Find(window);
    if (!w || offset < 0 || static_cast<size_t>(offset) + 4 > w->extra.size()) return 0;
    uint32_t v;
    std::memcpy(&v, &w->extra[offset], 4);
    return v;
}

uint32_t SetWindowExtraLong(WindowHandle window, int offset, uint32_t value) {
    WindowRecord* w = Find(window);
    if (!w || offset < 0 || static_cast<size_t>(offset) + 4 > w->extra.size()) return 0;
    uint32_t old = GetWindowExtraLong(window, offset);
    std::memcpy(&w->extra[offset], &value, 4);
    return old;
}

WindowProcedure GetWindowProcedure(WindowHandle window) {
    WindowRecord* w = Find(window);
    return w ? w->procedure : nullptr;
}

WindowProcedure SetWindowProcedure(WindowHandle window, WindowProcedure procedure) {
    WindowRecord* w = Find(window);
    if (!w || !procedure) return nullptr;
    WindowProcedure old = w->procedure;
    w->procedure = procedure;
    return old;
}

uint32_t GetWindowStyle(WindowHandle window) {
    WindowRecord* w = Find(window);
    return w ? w->style : 0;
}
uint32_t GetWindowExStyle(WindowHandle window) {
    WindowRecord* w = Find(window);
    return w ? w->exStyle : 0;
}
uint32_t GetWindowId(WindowHandle window) {
    WindowRecord* w = Find(window);
    return w ? w->id : 0;
}

bool SetWindowText(WindowHandle window, std::string_view text) {
    if (!Find(window)) return false;
    std::string copy(text);
    return SendWindowMessage(window, kMessageSetText, 0, reinterpret_cast<LParam>(copy.c_str())) != 0;
}

std::string GetWindowText(WindowHandle window) {
    WindowRecord* w = Find(window);
    return w ? w->title : std::string();
}

bool SetWindowProperty(WindowHandle window, std::string_view name, uintptr_t value) {
    WindowRecord* w = Find(window);
    if (!w) return false;
    w->properties[std::string(name)] = value;
    return true;
}

uintptr_t GetWindowProperty(WindowHandle window, std::string_view name) {
    WindowRecord* w = Find(window);
    if (!w) return 0;
    auto it = w->properties.find(std::string(name));
    return it == w->properties.end() ? 0 : it->second;
}

uintptr_t RemoveWindowProperty(WindowHandle window, std::string_view name) {
    WindowRecord* w = Find(window);
    if (!w) return 0;
    auto it = w->properties.find(std::string(name));
    if (it == w->properties.end()) return 0;
    uintptr_t v = it->second;
    w->properties.erase(it);
    return v;
}

uint32_t GetWindowMenu(WindowHandle window) {
    WindowRecord* w = Find(window);
    return w && !IsChild(*w) ? w->menu : 0;
}

int GetMenuBarTop(WindowHandle window) {
    WindowRecord* w = Find(window);
    return w ? MenuBarTop(*w) : 0;
}

bool SetWindowMenu(WindowHandle window, uint32_t menu) {
    WindowRecord* w = Find(window);
    if (!w || IsChild(*w)) return false;
    Rect before = ClientRectOf(*w);
    w->menu = menu;
    w->frameDirty = true;
    Rect after = ClientRectOf(*w);
    if (before != after) {
        Invalidate(*w, nullptr, true, true);
        SendWindowMessage(window, kMessageSize, kSizeRestored, PackPoint(after.Width(), after.Height()));
    }
    return true;
}

// ---- Show state and geometry ---------------------------------------------

static Rect MaximizedRect(WindowRecord& w) {
    if (!IsChild(w)) return CurrentDisplay().ScreenRect();
    WindowRecord* p = Find(w.parent);
    Rect pc = p ? ClientRectOf(*p) : Rect{};
    Insets in = NonClientInsets(w);
    return Rect{-in.left, -in.top, pc.Width() + in.right, pc.Height() + in.bottom};
}

static Rect MinimizedRect(WindowRecord& w) {
    if (!IsChild(w)) return w.rect;  // the desktop shows its icon; keep the size
    WindowRecord* p = Find(w.parent);
    Rect pc = p ? ClientRectOf(*p) : Rect{};
    int width = 160, height = GetSystemMetric(kMetricCaptionHeight) + 2 * GetSystemMetric(kMetricFrameWidth);
    int index = 0;
    if (p)
        for (WindowHandle c : p->children)
            if (c != w.handle && (Find(c)->style & kStyleMinimize)) ++index;
    int perRow = std::max(1, pc.Width() / width);
    int x = (index % perRow) * width, y = pc.Height() - height * (1 + index / perRow);
    return Rect{x, y, x + width, y + height};
}

bool ShowWindow(WindowHandle window, int command) {
    auto& s = State();
    WindowRecord* w = Find(window);
    if (!w) return false;
    bool wasVisible = (w->style & kStyleVisible) != 0;
    bool child = IsChild(*w);
    if (command == kShowHide) {
        if (!wasVisible) return false;
        SendWindowMessage(window, kMessageShowWindow, 0, 0);
        if (!(w = Find(window))) return true;
        w->style &= ~kStyleVisible;
        if (child)
            InvalidateArea(Find(w->parent), w->rect);
        else
            CurrentDisplay().WindowChanged(window);
        if (s.capture && (s.capture == window || IsChildWindow(window, s.capture))) ReleaseCaptureWindow();
        if (s.focus && (s.focus == window || IsChildWindow(window, s.focus))) {
            WindowHandle to = child ? GetParentWindow(window) : 0;
            if (child)
                SetFocusWindow(to);
            else {
                WindowHandle lost = s.focus;
                s.focus = 0;
                SendWindowMessage(lost, kMessageKillFocus, 0, 0);
            }
        }
        if (s.active == window) ActivateAfterLoss(window);
        return true;
    }
    bool activate = !child && (command == kShowNormal || command == kShow || command == kShowMaximized ||
                               command == kShowRestore || command == kShowMinimized || command == kShowDefault);
    bool minimize = command == kShowMinimized || command == kShowMinimize || command == kShowMinNoActive;
    bool maximize = command == kShowMaximized;
    bool restore = command == kShowNormal || command == kShowRestore || command == kShowDefault ||
                   command == kShowNoActivate;
    if (!wasVisible) {
        SendWindowMessage(window, kMessageShowWindow, 1, 0);
        if (!(w = Find(window))) return false;
    }
    bool isMin = (w->style & kStyleMinimize) != 0, isMax = (w->style & kStyleMaximize) != 0;
    w->style |= kStyleVisible;
    if (!child) CurrentDisplay().WindowChanged(window);
    if (!wasVisible) {
        Invalidate(*w, nullptr, true, true);
        w->frameDirty = true;
    }
    if (minimize && !isMin) {
        if (!isMax) w->normalRect = w->rect;
        w->restoreToMaximized = isMax;
        w->style = (w->style | kStyleMinimize) & ~kStyleMaximize;
        SetGeometry(*w, MinimizedRect(*w), false);
        SendWindowMessage(window, kMessageSize, kSizeMinimized, 0);
    } else if (maximize && !isMax) {
        if (!isMin) w->normalRect = w->rect;
        w->style = (w->style | kStyleMaximize) & ~kStyleMinimize;
        MinMaxInfo mmi;
        Rect r = MaximizedRect(*w);
        mmi.maxSize = Point{r.Width(), r.Height()};
        mmi.maxPosition = Point{r.left, r.top};
        mmi.maxTrackSize = mmi.maxSize;
        SendWindowMessage(window, kMessageGetMinMaxInfo, 0, reinterpret_cast<LParam>(&mmi));
        if ((w = Find(window))) SetGeometry(*w, r, true);
    } else if (restore && (isMin || isMax)) {
        bool toMax = isMin && w->restoreToMaximized;
        w->style &= ~(kStyleMinimize | kStyleMaximize);
        if (toMax) {
            w->style |= kStyleMaximize;
            SetGeometry(*w, MaximizedRect(*w), true);
        } else {
            SetGeometry(*w, w->normalRect, true);
        }
    }
    if (activate && Find(window) && IsWindowEnabled(window)) SetActiveWindow(window);
    return wasVisible;
}

bool IsWindowVisible(WindowHandle window) {
    WindowRecord* w = Find(window);
    while (w) {
        if (!(w->style & kStyleVisible)) return false;
        if (!IsChild(*w)) return true;
        w = Find(w->parent);
    }
    return false;
}

bool IsIconic(WindowHandle window) {
    WindowRecord* w = Find(window);
    return w && (w->style & kStyleMinimize);
}

bool IsZoomed(WindowHandle window) {
    WindowRecord* w = Find(window);
    return w && (w->style & kStyleMaximize);
}

bool EnableWindow(WindowHandle window, bool enable) {
    auto& s = State();
    WindowRecord* w = Find(window);
    if (!w) return false;
    bool wasDisabled = (w->style & kStyleDisabled) != 0;
    if (wasDisabled == !enable) return wasDisabled;
    if (enable)
        w->style &= ~kStyleDisabled;
    else
        w->style |= kStyleDisabled;
    if (!enable && s.focus && (s.focus == window || IsChildWindow(window, s.focus))) {
        WindowHandle lost = s.focus;
        s.focus = 0;
        SendWindowMessage(lost, kMessageKillFocus, 0, 0);
    }
    if (!enable && s.capture && (s.capture == window || IsChildWindow(window, s.capture))) ReleaseCaptureWindow();
    SendWindowMessage(window, kMessageEnable, enable ? 1 : 0, 0);
    return wasDisabled;
}

bool IsWindowEnabled(WindowHandle window) {
    WindowRecord* w = Find(window);
    return w && !(w->style & kStyleDisabled);
}

bool MoveWindow(WindowHandle window, int32_t x, int32_t y, int32_t width, int32_t height, bool repaint) {
    return SetWindowPosition(window, 0, x, y, width, height, kPosNoZOrder | kPosNoActivate | (repaint ? 0 : kPosNoRedraw));
}

static void PlaceInZOrder(WindowHandle window, WindowHandle insertAfter) {
    auto& s = State();
    WindowRecord* w = Find(window);
    std::vector<WindowHandle>& list = IsChild(*w) ? Find(w->parent)->children : s.topLevels;
    list.erase(std::remove(list.begin(), list.end(), window), list.end());
    if (insertAfter == kInsertTop || insertAfter == kInsertTopmost || insertAfter == kInsertNoTopmost) {
        list.insert(list.begin(), window);
    } else if (insertAfter == kInsertBottom) {
        list.push_back(window);
    } else {
        auto it = std::find(list.begin(), list.end(), insertAfter);
        list.insert(it == list.end() ? list.begin() : it + 1, window);
    }
    if (!IsChild(*w)) {
        // Owned windows stay above their owner, in the order they had among
        // themselves (the topmost first, each put in just above the owner).
        std::vector<WindowHandle> owned;
        for (WindowHandle t : list)
            if (t != window && Find(t)->owner == window) owned.push_back(t);
        for (WindowHandle t : owned) {
            list.erase(std::remove(list.begin(), list.end(), t), list.end());
            auto pos = std::find(list.begin(), list.end(), window);
            list.insert(pos, t);
        }
    } else if (IsWindowVisible(window)) {
        Invalidate(*w, nullptr, true, true);
    }
}

bool SetWindowPosition(WindowHandle window, WindowHandle insertAfter, int32_t x, int32_t y, int32_t width,
                       int32_t height, uint32_t flags) {
    WindowRecord* w = Find(window);
    if (!w) return false;
    Rect r = w->rect;
    if (!(flags & kPosNoMove)) r = OffsetRect(r, x - r.left, y - r.top);
    if (!(flags & kPosNoSize)) {
        r.right = r.left + std::max(0, width);
        r.bottom = r.top + std::max(0, height);
    }
    if (!(flags & kPosNoZOrder)) PlaceInZOrder(window, insertAfter);
    if (r != w->rect) {
        // A window moved while minimised or maximised keeps its restored size.
        if (!(w->style & (kStyleMinimize | kStyleMaximize))) w->normalRect = r;
        SetGeometry(*w, r, true);
    }
    if (flags & kPosFrameChanged) {
        if ((w = Find(window))) {
            w->frameDirty = true;
            Invalidate(*w, nullptr, true, true);
        }
    }
    if (flags & kPosShowWindow) ShowWindow(window, (flags & kPosNoActivate) ? kShowNa : kShow);
    if (flags & kPosHideWindow) ShowWindow(window, kShowHide);
    if (!(flags & kPosNoActivate) && Find(window) && !IsChild(*Find(window)) && IsWindowVisible(window))
        SetActiveWindow(window);
    return true;
}

bool BringWindowToTop(WindowHandle window) {
    WindowRecord* w = Find(window);
    if (!w) return false;
    PlaceInZOrder(window, kInsertTop);
    return true;
}

Rect GetWindowRect(WindowHandle window) {
    WindowRecord* w = Find(window);
    if (!w) return window == State().desktop ? CurrentDisplay().ScreenRect() : Rect{};
    Point o = WindowOriginOnScreen(*w);
    return Rect{o.x, o.y, o.x + w->rect.Width(), o.y + w->rect.Height()};
}

Rect GetClientRect(WindowHandle window) {
    WindowRecord* w = Find(window);
    if (!w) {
        if (window == State().desktop) {
            Rect s = CurrentDisplay().ScreenRect();
            return Rect{0, 0, s.Width(), s.Height()};
        }
        return Rect{};
    }
    Rect c = ClientRectOf(*w);
    return Rect{0, 0, c.Width(), c.Height()};
}

Point ClientToScreen(WindowHandle window, Point p) {
    WindowRecord* w = Find(window);
    if (!w) return p;
    Point o = ClientOriginOnScreen(*w);
    return Point{p.x + o.x, p.y + o.y};
}

Point ScreenToClient(WindowHandle window, Point p) {
    WindowRecord* w = Find(window);
    if (!w) return p;
    Point o = ClientOriginOnScreen(*w);
    return Point{p.x - o.x, p.y - o.y};
}

Point MapWindowPoint(WindowHandle from, WindowHandle to, Point p) {
    Point screen = from ? ClientToScreen(from, p) : p;
    return to ? ScreenToClient(to, screen) : screen;
}

static WindowHandle DeepestAt(WindowHandle h, Point screen) {
    WindowRecord* w = Find(h);
    Point o = ClientOriginOnScreen(*w);
    Rect c = ClientRectOf(*w);
    Rect clientScreen{o.x, o.y, o.x + c.Width(), o.y + c.Height()};
    if (!clientScreen.Contains(screen)) return h;
    const std::vector<WindowHandle> kids = w->children;  // the hit-test questions may change the tree
    WindowHandle seeThrough = 0;
    for (WindowHandle k : kids) {
        WindowRecord* cw = Find(k);
        if (!cw || !(cw->style & kStyleVisible) || (cw->exStyle & kExStyleTransparent)) continue;
        Rect r = GetWindowRect(k);
        if (!r.Contains(screen)) continue;
        // A window that calls itself transparent (a group box) lets the mouse
        // through to a sibling below it; over nothing else it takes it.
        if (SendWindowMessage(k, kMessageNcHitTest, 0, PackPoint(screen.x, screen.y)) == kHitTransparent) {
            if (!seeThrough) seeThrough = k;
            continue;
        }
        if (Find(k)) return DeepestAt(k, screen);
    }
    if (seeThrough && Find(seeThrough)) return DeepestAt(seeThrough, screen);
    return h;
}

WindowHandle WindowFromPoint(Point screen) {
    const std::vector<WindowHandle> tops = State().topLevels;  // the hit-test questions may change the list
    for (WindowHandle t : tops) {
        WindowRecord* w = Find(t);
        if (!w) continue;
        if (!(w->style & kStyleVisible) || (w->style & kStyleMinimize)) continue;
        if (!GetWindowRect(t).Contains(screen)) continue;
        // A window that lets the mouse through (a tool tip) leaves it to the
        // windows below it.
        if (SendWindowMessage(t, kMessageNcHitTest, 0, PackPoint(screen.x, screen.y)) == kHitTransparent) continue;
        if (Find(t)) return DeepestAt(t, screen);
    }
    return 0;
}

WindowHandle ChildWindowFromPoint(WindowHandle parent, Point client) {
    WindowRecord* w = Find(parent);
    if (!w) return 0;
    Rect c = GetClientRect(parent);
    if (!c.Contains(client)) return 0;
    for (WindowHandle k : w->children)
        if (Find(k)->rect.Contains(client)) return k;
    return parent;
}

bool GetWindowPlacementInfo(WindowHandle window, WindowPlacementInfo* out) {
    WindowRecord* w = Find(window);
    if (!w || !out) return false;
    out->showCommand = !(w->style & kStyleVisible) ? kShowHide
                       : (w->style & kStyleMinimize) ? kShowMinimized
                       : (w->style & kStyleMaximize) ? kShowMaximized
                                                     : kShowNormal;
    out->restoreToMaximized = w->restoreToMaximized;
    out->normalRect = (w->style & (kStyleMinimize | kStyleMaximize)) ? w->normalRect : w->rect;
    return true;
}

bool SetWindowPlacementInfo(WindowHandle window, const WindowPlacementInfo& placement) {
    WindowRecord* w = Find(window);
    if (!w) return false;
    w->normalRect = placement.normalRect;
    w->restoreToMaximized = placement.restoreToMaximized;
    if (!(w->style & (kStyleMinimize | kStyleMaximize))) SetGeometry(*w, placement.normalRect, true);
    if (!Find(window)) return false;
    if (placement.showCommand == kShowMinimized && placement.restoreToMaximized) {
        ShowWindow(window, kShowMinimized);
        if ((w = Find(window))) w->restoreToMaximized = true;
        return true;
    }
    ShowWindow(window, placement.showCommand);
    return true;
}

void ResetWindowSystem() {
    auto& s = State();
    std::vector<WindowHandle> tops = s.topLevels;
    for (WindowHandle t : tops) DestroyWindow(t);
    s.windows.clear();
    s.topLevels.clear();
    s.classes.clear();
    {
        std::lock_guard<std::mutex> lock(s.postLock);
        s.posted.clear();
    }
    s.input.clear();
    s.timers.clear();
    s.quitPending = false;
    s.quitCode = 0;
    s.active = s.lastActive = s.focus = s.capture = 0;
    s.appActive = false;
    s.current = QueuedMessage{};
    s.idleHook = nullptr;
    s.idleData = nullptr;
    s.statusSinceLastCall = 0;
    s.manualClock = false;
    s.manualNow = 1000;
    s.doubleClickTime = 500;
    s.wheelScrollLines = 3;
    s.beeps = 0;
    s.lastClick = ClickRecord{};
    s.waitSources.clear();
    ResetInputState();
    ResetMdiState();
    ResetCursorState();
    ResetClipboardState();
    ResetDropState();
}

}  // namespace sys
