// The MDI client window and the default frame and document-window procedures.
#include <algorithm>
#include <cmath>
#include <map>

#include "system/window/mdi.h"
#include "system/window/window_internal.h"

namespace sys {
namespace {

struct ClientState {
    uint32_t windowMenu = 0;
    uint32_t firstChildId = 0;
    std::vector<WindowHandle> children;  // in the order they were made (their ids)
    WindowHandle active = 0;
    std::string frameTitle;  // the frame's own title while a child is maximised
    bool frameTitleSaved = false;
};

std::map<WindowHandle, ClientState>& Clients() {
    static std::map<WindowHandle, ClientState> clients;
    return clients;
}

MdiMenuChangedHook& MenuHook() {
    static MdiMenuChangedHook hook = nullptr;
    return hook;
}

ClientState* ClientOf(WindowHandle client) {
    auto it = Clients().find(client);
    return it == Clients().end() ? nullptr : &it->second;
}

void MenuChanged(WindowHandle client) {
    ClientState* c = ClientOf(client);
    if (c && MenuHook()) MenuHook()(client, c->windowMenu);
}

void Renumber(ClientState& c) {
    for (size_t i = 0; i < c.children.size(); ++i)
        SetWindowLongValue(c.children[i], kLongId, static_cast<int64_t>(c.firstChildId + i));
}

// The frame's caption shows the maximised document's name.
void UpdateFrameTitle(WindowHandle client) {
    ClientState* c = ClientOf(client);
    if (!c) return;
    WindowHandle frame = GetTopLevelWindow(client);
    if (!frame || frame == client) return;
    bool maximized = c->active && IsZoomed(c->active);
    if (maximized) {
        if (!c->frameTitleSaved) {
            c->frameTitle = GetWindowText(frame);
            c->frameTitleSaved = true;
        }
        // Straight to the default: the frame's own renaming goes through its procedure.
        std::string title = c->frameTitle + " - [" + GetWindowText(c->active) + "]";
        DefaultWindowProcedure(frame, kMessageSetText, 0, reinterpret_cast<LParam>(title.c_str()));
    } else if (c->frameTitleSaved) {
        c->frameTitleSaved = false;
        std::string title = c->frameTitle;
        DefaultWindowProcedure(frame, kMessageSetText, 0, reinterpret_cast<LParam>(title.c_str()));
    }
}

void Activate(WindowHandle client, WindowHandle child) {
    ClientState* c = ClientOf(client);
    if (!c) return;
    if (child && std::find(c->children.begin(), c->children.end(), child) == c->children.end()) return;
    WindowHandle old = c->active;
    if (old == child) {
        if (child && GetActiveWindow() == GetTopLevelWindow(client) &&
            !(GetFocusWindow() == child || IsChildWindow(child, GetFocusWindow())))
            SetFocusWindow(child);
        return;
    }
    bool wasMaximized = old && IsZoomed(old);
    c->active = child;
    if (child) BringWindowToTop(child);
    if (old && IsWindow(old)) {
        SendWindowMessage(old, kMessageNcActivate, 0, child);
        SendWindowMessage(old, kMessageMdiActivate, old, child);
    }
    if (child && wasMaximized) {
        if (!IsZoomed(child)) ShowWindow(child, kShowMaximized);
        if (IsWindow(old)) ShowWindow(old, kShowRestore);
    }
    if (child) {
        if (IsIconic(child)) ShowWindow(child, kShowRestore);
        SendWindowMessage(child, kMessageNcActivate, 1, old);
        // The focus is in the new document window by the time it hears of
        // its activation.
        WindowHandle frame = GetTopLevelWindow(client);
        if (GetActiveWindow() == frame && !(GetFocusWindow() == child || IsChildWindow(child, GetFocusWindow())))
            SetFocusWindow(child);
        if (IsWindow(child)) SendWindowMessage(child, kMessageMdiActivate, old, child);
    } else if (GetFocusWindow() && IsChildWindow(client, GetFocusWindow())) {
        SetFocusWindow(client);
    }
    UpdateFrameTitle(client);
    MenuChanged(client);
}

WindowHandle CreateChild(WindowHandle client, const MdiCreateInfo& info) {
    ClientState* c = ClientOf(client);
    if (!c || !info.className) return 0;
    bool maximize = (c->active && IsZoomed(c->active)) || (info.style & kStyleMaximize);
    uint32_t style = info.style | kStyleChild | kStyleClipSiblings | kStyleCaption | kStyleSysMenu | kStyleThickFrame |
                     kStyleMinimizeBox | kStyleMaximizeBox;
    style &= ~(kStyleVisible | kStyleMaximize | kStyleMinimize | kStylePopup);
    int32_t x = info.x, y = info.y, width = info.width, height = info.height;
    Rect area = GetClientRect(client);
    if (x == kUseDefault) {
        int step = GetSystemMetric(kMetricCaptionHeight) + GetSystemMetric(kMetricFrameHeight);
        int n = static_cast<int>(c->children.size());
        int slots = std::max(1, (area.Height() / 3) / std::max(step, 1));
        x = y = (n % slots) * step;
    }
    if (width == kUseDefault) {
        width = std::max(area.Width() * 3 / 4, 100);
        height = std::max(area.Height() * 3 / 4, 60);
    }
    uint32_t id = c->firstChildId + static_cast<uint32_t>(c->children.size());
    MdiCreateInfo copy = info;
    WindowHandle child = CreateWindowWithClass(kExStyleMdiChild, info.className, info.title ? info.title : "", style, x,
                                               y, width, height, client, id, info.instance, &copy);
    if (!child) return 0;
    c = ClientOf(client);
    if (!c) return child;
    c->children.push_back(child);
    if (maximize)
        ShowWindow(child, kShowMaximized);
    else if (info.style & kStyleMinimize)
        ShowWindow(child, kShowMinNoActive);
    else
        ShowWindow(child, kShow);
    Activate(client, child);
    MenuChanged(client);
    return child;
}

void DestroyChild(WindowHandle client, WindowHandle child) {
    ClientState* c = ClientOf(client);
    if (!c || std::find(c->children.begin(), c->children.end(), child) == c->children.end()) return;
    if (c->active == child) {
        bool maximized = IsZoomed(child);
        WindowHandle next = 0;
        for (WindowHandle k : GetChildWindows(client))
            if (k != child && std::find(c->children.begin(), c->children.end(), k) != c->children.end()) {
                next = k;
                break;
            }
        if (next && maximized) ShowWindow(next, kShowMaximized);
        Activate(client, next);
        if (!next) {
            c = ClientOf(client);
            if (c) c->active = 0;
            UpdateFrameTitle(client);
        }
    }
    DestroyWindow(child);
}

std::vector<WindowHandle> ZOrderedChildren(WindowHandle client, ClientState& c) {
    std::vector<WindowHandle> out;
    for (WindowHandle k : GetChildWindows(client))
        if (std::find(c.children.begin(), c.children.end(), k) != c.children.end()) out.push_back(k);
    return out;
}

void Cascade(WindowHandle client) {
    ClientState* c = ClientOf(client);
    if (!c) return;
    if (c->active && IsZoomed(c->active)) ShowWindow(c->active, kShowRestore);
    std::vector<WindowHandle> order = ZOrderedChildren(client, *c);
    std::reverse(order.begin(), order.end());  // the active one ends on top
    Rect area = GetClientRect(client);
    int step = GetSystemMetric(kMetricCaptionHeight) + GetSystemMetric(kMetricFrameHeight);
    int width = std::max(area.Width() * 3 / 4, 100), height = std::max(area.Height() * 3 / 4, 60);
    int slots = std::max(1, (area.Height() - height) / std::max(step, 1) + 1);
    int i = 0;
    for (WindowHandle k : order) {
        if (IsIconic(k)) continue;
        int p = (i++ % slots) * step;
        SetWindowPosition(k, kInsertTop, p, p, width, height, kPosNoActivate);
    }
    if (c->active) BringWindowToTop(c->active);
}

void Tile(WindowHandle client, bool horizontal) {
    ClientState* c = ClientOf(client);
    if (!c) return;
    if (c->active && IsZoomed(c->active)) ShowWindow(c->active, kShowRestore);
    std::vector<WindowHandle> order;
    for (WindowHandle k : ZOrderedChildren(client, *c))
        if (!IsIconic(k)) order.push_back(k);
    int n = static_cast<int>(order.size());
    if (n == 0) return;
    Rect area = GetClientRect(client);
    int cols = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
    // Vertical tiling puts documents side by side; horizontal stacks them.
    int lanes = cols, index = 0;
    for (int lane = 0; lane < lanes; ++lane) {
        int inLane = n / lanes + (lane < n % lanes ? 1 : 0);
        for (int j = 0; j < inLane; ++j, ++index) {
            int x, y, w, h;
            if (!horizontal) {
                w = area.Width() / lanes;
                h = area.Height() / inLane;
                x = lane * w;
                y = j * h;
            } else {
                h = area.Height() / lanes;
                w = area.Width() / inLane;
                y = lane * h;
                x = j * w;
            }
            SetWindowPosition(order[index], 0, x, y, w, h, kPosNoZOrder | kPosNoActivate);
        }
    }
}

void ArrangeIcons(WindowHandle client) {
    ClientState* c = ClientOf(client);
    if (!c) return;
    Rect area = GetClientRect(client);
    int width = 160, height = GetSystemMetric(kMetricCaptionHeight) + 2 * GetSystemMetric(kMetricFrameWidth);
    int perRow = std::max(1, area.Width() / width), i = 0;
    for (WindowHandle k : c->children) {
        if (!IsIconic(k)) continue;
        int x = (i % perRow) * width, y = area.Height() - height * (1 + i / perRow);
        ++i;
        SetWindowPosition(k, 0, x, y, width, height, kPosNoZOrder | kPosNoActivate);
    }
}

LResult MdiClientProcedure(WindowHandle client, uint32_t message, WParam wParam, LParam lParam) {
    switch (message) {
        case kMessageCreate: {
            auto* cp = reinterpret_cast<const CreateParameters*>(lParam);
            ClientState state;
            if (cp && cp->createParams) {
                auto* info = static_cast<const ClientCreateInfo*>(cp->createParams);
                state.windowMenu = info->windowMenu;
                state.firstChildId = info->firstChildId;
            }
            Clients()[client] = state;
            return 0;
        }
        case kMessageMdiCreate: {
            auto* info = reinterpret_cast<const MdiCreateInfo*>(lParam);
            return info ? CreateChild(client, *info) : 0;
        }
        case kMessageMdiDestroy: DestroyChild(client, static_cast<WindowHandle>(wParam)); return 0;
        case kMessageMdiActivate: Activate(client, static_cast<WindowHandle>(wParam)); return 0;
        case kMessageMdiGetActive: {
            ClientState* c = ClientOf(client);
            WindowHandle a = c ? c->active : 0;
            if (lParam) *reinterpret_cast<int32_t*>(lParam) = (a && IsZoomed(a)) ? 1 : 0;
            return a;
        }
        case kMessageMdiMaximize: {
            WindowHandle child = static_cast<WindowHandle>(wParam);
            ShowWindow(child, kShowMaximized);
            Activate(client, child);
            UpdateFrameTitle(client);
            return 0;
        }
        case kMessageMdiRestore: {
            ShowWindow(static_cast<WindowHandle>(wParam), kShowRestore);
            UpdateFrameTitle(client);
            return 0;
        }
        case kMessageMdiNext: {
            ClientState* c = ClientOf(client);
            if (!c) return 0;
            std::vector<WindowHandle> order = ZOrderedChildren(client, *c);
            if (order.size() < 2) return 0;
            WindowHandle from = wParam ? static_cast<WindowHandle>(wParam) : c->active;
            if (lParam == 0) {
                auto it = std::find(order.begin(), order.end(), from);
                WindowHandle next = (it == order.end() || it + 1 == order.end()) ? order.front() : *(it + 1);
                Activate(client, next);
                if (IsWindow(from)) SetWindowPosition(from, kInsertBottom, 0, 0, 0, 0, kPosNoMove | kPosNoSize | kPosNoActivate);
            } else {
                Activate(client, order.back());
            }
            return 0;
        }
        case kMessageMdiCascade: Cascade(client); return 1;
        case kMessageMdiTile: Tile(client, (wParam & 1) != 0); return 1;
        case kMessageMdiIconArrange: ArrangeIcons(client); return 0;
        case kMessageMdiSetMenu: {
            ClientState* c = ClientOf(client);
            if (c && lParam) c->windowMenu = static_cast<uint32_t>(lParam);
            MenuChanged(client);
            return 0;
        }
        case kMessageMdiRefreshMenu: MenuChanged(client); return 0;
        case kMessageSize: {
            ClientState* c = ClientOf(client);
            if (c && c->active && IsZoomed(c->active)) {
                Rect area = GetClientRect(client);
                Rect wr = GetWindowRect(c->active);
                Rect cr = GetClientRect(c->active);
                int extraW = wr.Width() - cr.Width(), extraH = wr.Height() - cr.Height();
                Point co = ClientToScreen(c->active, Point{0, 0});
                int left = co.x - wr.left, top = co.y - wr.top;
                SetWindowPosition(c->active, 0, -left, -top, area.Width() + extraW, area.Height() + extraH,
                                  kPosNoZOrder | kPosNoActivate);
            }
            return 0;
        }
        case kMessageSetFocus: {
            ClientState* c = ClientOf(client);
            if (c && c->active && !IsIconic(c->active)) SetFocusWindow(c->active);
            return 0;
        }
        case kMessageNcDestroy: Clients().erase(client); return 0;
    }
    return DefaultWindowProcedure(client, message, wParam, lParam);
}

WindowHandle ClientOfChild(WindowHandle child) {
    WindowHandle p = GetParentWindow(child);
    return ClientOf(p) ? p : 0;
}

}  // namespace

namespace detail {

void RegisterSystemClasses() {
    if (ClassExists(kMdiClientClassName)) return;
    WindowClass mdi;
    mdi.name = kMdiClientClassName;
    mdi.procedure = MdiClientProcedure;
    mdi.background = ClassBackground::System(kColorAppWorkspace);
    mdi.style = kClassStyleGlobalClass;
    RegisterClassRecord(mdi);
}

void ForgetWindowInMdi(WindowHandle window) {
    for (auto& [client, c] : Clients()) {
        auto it = std::find(c.children.begin(), c.children.end(), window);
        if (it == c.children.end()) continue;
        c.children.erase(it);
        if (c.active == window) c.active = 0;
        Renumber(c);
        MenuChanged(client);
        break;
    }
}

void ResetMdiState() { Clients().clear(); }

}  // namespace detail

LResult DefaultFrameProcedure(WindowHandle frame, WindowHandle client, uint32_t message, WParam wParam, LParam lParam) {
    ClientState* c = ClientOf(client);
    switch (message) {
        case kMessageCommand:
            if (c && HighWord(wParam) == 0) {
                uint32_t id = LowWord(wParam);
                if (id >= c->firstChildId && id < c->firstChildId + c->children.size()) {
                    WindowHandle child = c->children[id - c->firstChildId];
                    if (IsIconic(child)) ShowWindow(child, kShowRestore);
                    Activate(client, child);
                    return 0;
                }
            }
            break;
        case kMessageSize:
            if (client && IsWindow(client)) {
                Rect r = GetClientRect(frame);
                MoveWindow(client, 0, 0, r.Width(), r.Height(), true);
            }
            return 0;
        case kMessageSetFocus:
            if (client && IsWindow(client)) SetFocusWindow(client);
            return 0;
        case kMessageSysCommand:
            if (c && c->active && IsZoomed(c->active) && (wParam & 0xFFF0) == kSysCommandNextWindow) {
                SendWindowMessage(client, kMessageMdiNext, 0, 0);
                return 0;
            }
            break;
        case kMessageSetText: {
            if (c && c->frameTitleSaved) {
                // The program renames the frame while a document is maximised.
                const char* text = reinterpret_cast<const char*>(lParam);
                c->frameTitle = text ? text : "";
                std::string title = c->frameTitle + " - [" + GetWindowText(c->active) + "]";
                return DefaultWindowProcedure(frame, message, wParam, reinterpret_cast<LParam>(title.c_str()));
            }
            break;
        }
    }
    return DefaultWindowProcedure(frame, message, wParam, lParam);
}

LResult DefaultMdiChildProcedure(WindowHandle child, uint32_t message, WParam wParam, LParam lParam) {
    WindowHandle client = ClientOfChild(child);
    switch (message) {
        case kMessageClose:
            if (client) SendWindowMessage(client, kMessageMdiDestroy, child, 0);
            return 0;
        case kMessageSysCommand:
            switch (wParam & 0xFFF0) {
                case kSysCommandNextWindow: SendWindowMessage(client, kMessageMdiNext, child, 0); return 0;
                case kSysCommandPrevWindow: SendWindowMessage(client, kMessageMdiNext, child, 1); return 0;
                case kSysCommandMaximize: SendWindowMessage(client, kMessageMdiMaximize, child, 0); return 0;
                case kSysCommandRestore: SendWindowMessage(client, kMessageMdiRestore, child, 0); return 0;
                case kSysCommandMinimize: {
                    ShowWindow(child, kShowMinimize);
                    return 0;
                }
                case kSysCommandClose: SendWindowMessage(child, kMessageClose, 0, 0); return 0;
            }
            break;
        case kMessageMouseActivate:
        case kMessageChildActivate:
            if (client) Activate(client, child);
            if (message == kMessageChildActivate) return 0;
            break;
        case kMessageSetFocus:
            if (client) {
                ClientState* c = ClientOf(client);
                if (c && c->active != child) Activate(client, child);
            }
            return 0;
        case kMessageSetText: {
            LResult r = DefaultWindowProcedure(child, message, wParam, lParam);
            if (client) {
                UpdateFrameTitle(client);
                MenuChanged(client);
            }
            return r;
        }
        case kMessageSize:
            if (client) UpdateFrameTitle(client);
            return DefaultWindowProcedure(child, message, wParam, lParam);
    }
    return DefaultWindowProcedure(child, message, wParam, lParam);
}

bool TranslateMdiSystemKey(WindowHandle client, const QueuedMessage& m) {
    ClientState* c = ClientOf(client);
    if (!c || !c->active) return false;
    if (m.message != kMessageKeyDown && m.message != kMessageSysKeyDown) return false;
    bool ctrl = GetKeyState(kKeyControl) < 0, alt = GetKeyState(kKeyMenu) < 0, shift = GetKeyState(kKeyShift) < 0;
    if (!ctrl || alt) return false;
    uint32_t command = 0;
    if (m.wParam == kKeyF1 + 3)
        command = kSysCommandClose;
    else if (m.wParam == kKeyF1 + 5 || m.wParam == kKeyTab)
        command = shift ? kSysCommandPrevWindow : kSysCommandNextWindow;
    if (!command) return false;
    PostWindowMessage(c->active, kMessageSysCommand, command, 0);
    return true;
}

std::vector<MdiMenuEntry> GetMdiWindowMenuEntries(WindowHandle client) {
    std::vector<MdiMenuEntry> out;
    ClientState* c = ClientOf(client);
    if (!c) return out;
    for (size_t i = 0; i < c->children.size(); ++i) {
        MdiMenuEntry e;
        e.child = c->children[i];
        e.commandId = c->firstChildId + static_cast<uint32_t>(i);
        e.text = (i < 9 ? "&" + std::to_string(i + 1) : std::to_string(i + 1)) + " " + GetWindowText(e.child);
        e.checked = e.child == c->active;
        out.push_back(e);
    }
    return out;
}

void SetMdiMenuChangedHook(MdiMenuChangedHook hook) { MenuHook() = hook; }

}  // namespace sys
