// Mouse and keyboard input: raw events, routing to windows, capture, double
// clicks, key state, the keyboard layout and character translation.
#include <algorithm>
#include <array>
#include <cstdlib>

#include "system/display/display.h"
#include "system/window/input.h"
#include "system/window/window_internal.h"

namespace sys {
namespace {

struct LayoutKey {
    char16_t normal = 0;
    char16_t shifted = 0;
};

void FillUsLayout(std::array<LayoutKey, 256>& l) {
    l.fill(LayoutKey{});
    const char* shiftedDigits = ")!@#$%^&*(";
    for (int d = 0; d < 10; ++d) l['0' + d] = {static_cast<char16_t>('0' + d), static_cast<char16_t>(shiftedDigits[d])};
    for (int c = 0; c < 26; ++c) l['A' + c] = {static_cast<char16_t>('a' + c), static_cast<char16_t>('A' + c)};
    l[kKeySpace] = {' ', ' '};
    l[kKeyOem1] = {';', ':'};
    l[kKeyOemPlus] = {'=', '+'};
    l[kKeyOemComma] = {',', '<'};
    l[kKeyOemMinus] = {'-', '_'};
    l[kKeyOemPeriod] = {'.', '>'};
    l[kKeyOem2] = {'/', '?'};
    l[kKeyOem3] = {'`', '~'};
    l[kKeyOem4] = {'[', '{'};
    l[kKeyOem5] = {'\\', '|'};
    l[kKeyOem6] = {']', '}'};
    l[kKeyOem7] = {'\'', '"'};
}

// The US layout is in place from the first look-up, so a program that never resets the window
// system still maps characters to keys.
std::array<LayoutKey, 256>& Layout() {
    static std::array<LayoutKey, 256> layout = [] {
        std::array<LayoutKey, 256> l{};
        FillUsLayout(l);
        return l;
    }();
    return layout;
}

void LoadUsLayout() { FillUsLayout(Layout()); }

struct ScanEntry {
    uint8_t key;
    uint8_t scan;
    bool extended;
};

// Scan codes of the usual PC keyboard.
constexpr ScanEntry kScanCodes[] = {
    {kKeyEscape, 0x01, false}, {'1', 0x02, false}, {'2', 0x03, false}, {'3', 0x04, false}, {'4', 0x05, false},
    {'5', 0x06, false}, {'6', 0x07, false}, {'7', 0x08, false}, {'8', 0x09, false}, {'9', 0x0A, false},
    {'0', 0x0B, false}, {kKeyOemMinus, 0x0C, false}, {kKeyOemPlus, 0x0D, false}, {kKeyBack, 0x0E, false},
    {kKeyTab, 0x0F, false}, {'Q', 0x10, false}, {'W', 0x11, false}, {'E', 0x12, false}, {'R', 0x13, false},
    {'T', 0x14, false}, {'Y', 0x15, false}, {'U', 0x16, false}, {'I', 0x17, false}, {'O', 0x18, false},
    {'P', 0x19, false}, {kKeyOem4, 0x1A, false}, {kKeyOem6, 0x1B, false}, {kKeyReturn, 0x1C, false},
    {kKeyControl, 0x1D, false}, {kKeyLeftControl, 0x1D, false}, {kKeyRightControl, 0x1D, true},
    {'A', 0x1E, false}, {'S', 0x1F, false}, {'D', 0x20, false}, {'F', 0x21, false}, {'G', 0x22, false},
    {'H', 0x23, false}, {'J', 0x24, false}, {'K', 0x25, false}, {'L', 0x26, false}, {kKeyOem1, 0x27, false},
    {kKeyOem7, 0x28, false}, {kKeyOem3, 0x29, false}, {kKeyShift, 0x2A, false}, {kKeyLeftShift, 0x2A, false},
    {kKeyOem5, 0x2B, false}, {'Z', 0x2C, false}, {'X', 0x2D, false}, {'C', 0x2E, false}, {'V', 0x2F, false},
    {'B', 0x30, false}, {'N', 0x31, false}, {'M', 0x32, false}, {kKeyOemComma, 0x33, false},
    {kKeyOemPeriod, 0x34, false}, {kKeyOem2, 0x35, false}, {kKeyRightShift, 0x36, false},
    {kKeyMultiply, 0x37, false}, {kKeyMenu, 0x38, false}, {kKeyLeftMenu, 0x38, false}, {kKeyRightMenu, 0x38, true},
    {kKeySpace, 0x39, false}, {kKeyCapital, 0x3A, false}, {kKeyF1, 0x3B, false}, {kKeyF1 + 1, 0x3C, false},
    {kKeyF1 + 2, 0x3D, false}, {kKeyF1 + 3, 0x3E, false}, {kKeyF1 + 4, 0x3F, false}, {kKeyF1 + 5, 0x40, false},
    {kKeyF1 + 6, 0x41, false}, {kKeyF1 + 7, 0x42, false}, {kKeyF1 + 8, 0x43, false}, {kKeyF1 + 9, 0x44, false},
    {kKeyNumLock, 0x45, true}, {kKeyScrollLock, 0x46, false}, {kKeyNumpad0 + 7, 0x47, false},
    {kKeyNumpad0 + 8, 0x48, false}, {kKeyNumpad0 + 9, 0x49, false}, {kKeySubtract, 0x4A, false},
    {kKeyNumpad0 + 4, 0x4B, false}, {kKeyNumpad0 + 5, 0x4C, false}, {kKeyNumpad0 + 6, 0x4D, false},
    {kKeyAdd, 0x4E, false}, {kKeyNumpad0 + 1, 0x4F, false}, {kKeyNumpad0 + 2, 0x50, false},
    {kKeyNumpad0 + 3, 0x51, false}, {kKeyNumpad0, 0x52, false}, {kKeyDecimal, 0x53, false},
    {kKeyOem102, 0x56, false}, {kKeyF1 + 10, 0x57, false}, {kKeyF1 + 11, 0x58, false},
    {kKeyHome, 0x47, true}, {kKeyUp, 0x48, true}, {kKeyPrior, 0x49, true}, {kKeyLeft, 0x4B, true},
    {kKeyRight, 0x4D, true}, {kKeyEnd, 0x4F, true}, {kKeyDown, 0x50, true}, {kKeyNext, 0x51, true},
    {kKeyInsert, 0x52, true}, {kKeyDelete, 0x53, true}, {kKeyDivide, 0x35, true}, {kKeyLeftWindows, 0x5B, true},
    {kKeyRightWindows, 0x5C, true}, {kKeyApps, 0x5D, true}, {kKeySnapshot, 0x37, true}, {kKeyPause, 0x45, false},
};

bool IsDown(const std::array<uint8_t, 256>& keys, int vk) { return (keys[vk & 0xFF] & 0x80) != 0; }

void SetKey(std::array<uint8_t, 256>& keys, int vk, bool down) {
    uint8_t& k = keys[vk & 0xFF];
    if (down) {
        if (!(k & 0x80)) k ^= 0x01;  // toggles on each press
        k |= 0x80;
    } else {
        k &= ~0x80;
    }
}

// A key and the generic code of its left/right pair move together.
void ApplyKey(std::array<uint8_t, 256>& keys, int vk, bool down) {
    SetKey(keys, vk, down);
    auto pair = [&](int left, int right, int generic) {
        if (vk == left || vk == right) {
            bool any = IsDown(keys, left) || IsDown(keys, right);
            if (any != IsDown(keys, generic)) SetKey(keys, generic, any);
        } else if (vk == generic) {
            if (!down) {
                SetKey(keys, left, false);
                SetKey(keys, right, false);
            } else if (!IsDown(keys, left) && !IsDown(keys, right)) {
                keys[left] |= 0x80;
            }
        }
    };
    pair(kKeyLeftShift, kKeyRightShift, kKeyShift);
    pair(kKeyLeftControl, kKeyRightControl, kKeyControl);
    pair(kKeyLeftMenu, kKeyRightMenu, kKeyMenu);
}

int ButtonKey(MouseButton b) {
    return b == MouseButton::kLeft ? kKeyLeftButton : b == MouseButton::kRight ? kKeyRightButton : kKeyMiddleButton;
}

uint32_t MouseKeys(const std::array<uint8_t, 256>& keys) {
    uint32_t k = 0;
    if (IsDown(keys, kKeyLeftButton)) k |= kMouseKeyLeft;
    if (IsDown(keys, kKeyRightButton)) k |= kMouseKeyRight;
    if (IsDown(keys, kKeyMiddleButton)) k |= kMouseKeyMiddle;
    if (IsDown(keys, kKeyShift)) k |= kMouseKeyShift;
    if (IsDown(keys, kKeyControl)) k |= kMouseKeyControl;
    return k;
}

}  // namespace

namespace detail {

void ResetInputState() {
    auto& s = State();
    s.asyncKeys.fill(0);
    s.syncKeys.fill(0);
    s.cursor = Point{0, 0};
    LoadUsLayout();
}

void ForgetWindowInInput(WindowHandle window) {
    auto& s = State();
    if (s.lastClick.window == window) s.lastClick = ClickRecord{};
}

bool InputWaiting(uint32_t kinds) {
    for (const RawInput& r : State().input) {
        if (r.kind == RawKind::kKey && (kinds & kQueueKey)) return true;
        if (r.kind == RawKind::kMove && (kinds & kQueueMouseMove)) return true;
        if ((r.kind == RawKind::kButton || r.kind == RawKind::kWheel) && (kinds & kQueueMouseButton)) return true;
    }
    return false;
}

// The window that takes a mouse event, the hit code, and whether it goes in
// client coordinates.
struct MouseTarget {
    WindowHandle window = 0;
    int hit = kHitNowhere;
};

static MouseTarget FindMouseTarget(Point screen) {
    auto& s = State();
    MouseTarget t;
    if (s.capture && Find(s.capture)) {
        t.window = s.capture;
        t.hit = kHitClient;
        return t;
    }
    WindowHandle h = WindowFromPoint(screen);
    // Disabled windows pass the mouse to their nearest enabled ancestor; a
    // disabled top-level window (a modal dialog is up) takes none.
    while (h && !IsWindowEnabled(h)) {
        WindowRecord* w = Find(h);
        h = IsChild(*w) ? w->parent : 0;
    }
    if (!h) {
        t.hit = kHitError;
        return t;
    }
    t.window = h;
    t.hit = static_cast<int>(SendWindowMessage(h, kMessageNcHitTest, 0, PackPoint(screen.x, screen.y)));
    return t;
}

static uint32_t ButtonMessage(MouseButton b, bool down, bool doubleClick, bool client) {
    uint32_t base = b == MouseButton::kLeft ? kMessageLeftButtonDown
                    : b == MouseButton::kRight ? kMessageRightButtonDown
                                               : kMessageMiddleButtonDown;
    uint32_t m = base + (down ? (doubleClick ? 2 : 0) : 1);
    if (!client) m = m - kMessageMouseMove + kMessageNcMouseMove;
    return m;
}

// Key messages name a modifier by its generic code (Shift, Control, Alt),
// whichever of its two keys it was; the key state keeps the sides apart.
static int MessageKey(int key) {
    switch (key) {
        case kKeyLeftShift:
        case kKeyRightShift: return kKeyShift;
        case kKeyLeftControl:
        case kKeyRightControl: return kKeyControl;
        case kKeyLeftMenu:
        case kKeyRightMenu: return kKeyMenu;
    }
    return key;
}

static bool IsDoubleClick(const ClickRecord& last, WindowHandle window, MouseButton button, uint32_t time, Point p) {
    auto& s = State();
    if (!last.valid || last.window != window || last.button != button) return false;
    if (time - last.time > s.doubleClickTime) return false;
    int cx = GetSystemMetric(kMetricDoubleClickWidth) / 2, cy = GetSystemMetric(kMetricDoubleClickHeight) / 2;
    return std::abs(p.x - last.point.x) <= cx && std::abs(p.y - last.point.y) <= cy;
}

// Turns a raw event into the message it gives now; false when it gives none
// (a disabled window under the mouse).
static bool BuildMessage(const RawInput& r, QueuedMessage* out, MouseTarget* target, bool* doubleClick) {
    auto& s = State();
    *doubleClick = false;
    out->time = r.time;
    out->point = r.kind == RawKind::kKey ? s.cursor : r.point;
    if (r.kind == RawKind::kKey) {
        WindowHandle to = s.focus ? s.focus : s.active;
        if (!to) return false;
        std::array<uint8_t, 256> keys = s.syncKeys;
        ApplyKey(keys, r.key, r.down);
        bool alt = IsDown(keys, kKeyMenu), ctrl = IsDown(keys, kKeyControl);
        // Alt's own release is a system key too, so that Alt alone can open the menu bar.
        bool sys = !s.focus || (alt && !ctrl) || r.key == kKeyF10 || MessageKey(r.key) == kKeyMenu;
        out->window = to;
        out->message = r.down ? (sys ? kMessageSysKeyDown : kMessageKeyDown) : (sys ? kMessageSysKeyUp : kMessageKeyUp);
        out->wParam = static_cast<WParam>(MessageKey(r.key));
        uint32_t data = 1 | ((r.scan & 0xFF) << 16);
        if (r.extended) data |= kKeyDataExtended;
        if (alt) data |= kKeyDataAltDown;
        if (!r.down || r.repeat) data |= kKeyDataPreviousDown;
        if (!r.down) data |= kKeyDataReleased;
        out->lParam = static_cast<LParam>(data);
        // Any other key pressed while Alt is held (Alt+Down in a combo box)
        // makes Alt's release no lone Alt, whoever takes that key.
        if (r.down && MessageKey(r.key) != kKeyMenu) s.loneAlt = false;
        return true;
    }
    MouseTarget t = FindMouseTarget(r.point);
    *target = t;
    if (!t.window) return false;
    bool client = t.hit == kHitClient;
    Point at = client ? ScreenToClient(t.window, r.point) : r.point;
    std::array<uint8_t, 256> keys = s.syncKeys;
    if (r.kind == RawKind::kButton) ApplyKey(keys, ButtonKey(r.button), r.down);
    out->window = t.window;
    switch (r.kind) {
        case RawKind::kMove:
            out->message = client ? kMessageMouseMove : kMessageNcMouseMove;
            break;
        case RawKind::kButton: {
            bool dbl = false;
            if (r.down) {
                // A click while Alt is held (Alt-click) makes Alt's release no lone Alt.
                s.loneAlt = false;
                WindowRecord* w = Find(t.window);
                bool classWants = !client || (w->windowClass->info.style & kClassStyleDoubleClicks);
                dbl = classWants && IsDoubleClick(s.lastClick, t.window, r.button, r.time, r.point);
            }
            *doubleClick = dbl;
            out->message = ButtonMessage(r.button, r.down, dbl, client);
            break;
        }
        case RawKind::kWheel: {
            // The wheel goes to the focus window, with the point on the screen.
            WindowHandle to = s.focus ? s.focus : s.active;
            if (!to) return false;
            out->window = to;
            out->message = kMessageMouseWheel;
            out->wParam = MakeLong(MouseKeys(keys), static_cast<uint32_t>(r.wheel));
            out->lParam = PackPoint(r.point.x, r.point.y);
            return true;
        }
        default: break;
    }
    out->wParam = client ? MouseKeys(keys) : static_cast<WParam>(static_cast<uint32_t>(t.hit));
    out->lParam = PackPoint(at.x, at.y);
    return true;
}

static bool KindInRange(uint32_t message, uint32_t first, uint32_t last) {
    return (first == 0 && last == 0) || (message >= first && message <= last);
}

static bool WindowInFilter(WindowHandle w, WindowHandle filter) {
    if (filter == 0) return true;
    if (filter == 0xFFFFFFFF) return false;
    return w == filter || IsChildWindow(filter, w);
}

// Activation on a press: the window under the mouse is asked, then its
// top-level window is activated. Answers false when the press is eaten.
static bool ActivateForPress(const QueuedMessage& m, int hit) {
    auto& s = State();
    WindowHandle top = GetTopLevelWindow(m.window);
    LResult answer = SendWindowMessage(m.window, kMessageMouseActivate, top, MakeLong(static_cast<uint32_t>(hit), m.message));
    if ((answer == kMouseActivate || answer == kMouseActivateAndEat) && top != s.active && Find(top)) SetActiveWindow(top);
    return !(answer == kMouseActivateAndEat || answer == kMouseNoActivateAndEat);
}

bool TakeInputMessage(QueuedMessage* out, WindowHandle filter, uint32_t first, uint32_t last, bool remove) {
    auto& s = State();
    for (size_t i = 0; i < s.input.size(); ++i) {
        RawInput r = s.input[i];
        QueuedMessage m;
        MouseTarget target;
        bool dbl = false;
        bool gives = BuildMessage(r, &m, &target, &dbl);
        if (gives && (!WindowInFilter(m.window, filter) || !KindInRange(m.message, first, last))) continue;
        if (!remove) {
            if (!gives) continue;
            *out = m;
            return true;
        }
        s.input.erase(s.input.begin() + static_cast<long>(i));
        // Effects of taking it: the key state of the message being handled,
        // the cursor position, the double-click memory.
        if (r.kind == RawKind::kKey) ApplyKey(s.syncKeys, r.key, r.down);
        if (r.kind == RawKind::kButton) ApplyKey(s.syncKeys, ButtonKey(r.button), r.down);
        if (!gives) {
            --i;
            continue;
        }
        if (r.kind == RawKind::kButton && r.down) {
            if (dbl)
                s.lastClick = ClickRecord{};
            else
                s.lastClick = ClickRecord{m.window, r.button, r.time, r.point, true};
        }
        s.current = m;
        if (r.kind != RawKind::kKey && r.kind != RawKind::kWheel && !s.capture) {
            if (r.kind == RawKind::kButton && r.down) {
                if (!ActivateForPress(m, target.hit) || !Find(m.window)) {
                    --i;
                    continue;
                }
            }
            if (Find(m.window))
                SendWindowMessage(m.window, kMessageSetCursor, m.window,
                                  MakeLong(static_cast<uint32_t>(target.hit), r.kind == RawKind::kMove ? kMessageMouseMove : m.message));
            if (!Find(m.window)) {
                --i;
                continue;
            }
        }
        *out = m;
        return true;
    }
    return false;
}

}  // namespace detail

using namespace detail;

void InjectMouseMove(Point screen) {
    auto& s = State();
    s.cursor = screen;
    if (!s.input.empty() && s.input.back().kind == RawKind::kMove) {
        s.input.back().point = screen;
        s.input.back().time = GetTickCount();
    } else {
        RawInput r;
        r.kind = RawKind::kMove;
        r.point = screen;
        r.time = GetTickCount();
        s.input.push_back(r);
    }
    s.statusSinceLastCall |= kQueueMouseMove;
    WakeQueue();
}

void InjectMouseButton(MouseButton button, bool down, Point screen) {
    auto& s = State();
    if (screen != s.cursor) InjectMouseMove(screen);
    ApplyKey(s.asyncKeys, ButtonKey(button), down);
    RawInput r;
    r.kind = RawKind::kButton;
    r.button = button;
    r.down = down;
    r.point = screen;
    r.time = GetTickCount();
    s.input.push_back(r);
    s.statusSinceLastCall |= kQueueMouseButton;
    WakeQueue();
}

void InjectMouseWheel(int delta, Point screen) {
    auto& s = State();
    RawInput r;
    r.kind = RawKind::kWheel;
    r.wheel = delta;
    r.point = screen;
    r.time = GetTickCount();
    s.input.push_back(r);
    s.statusSinceLastCall |= kQueueMouseButton;
    WakeQueue();
}

void InjectKey(int virtualKey, bool down, uint32_t scanCode, bool extended) {
    auto& s = State();
    virtualKey &= 0xFF;
    if (scanCode == 0) scanCode = ScanCodeForKey(virtualKey, &extended);
    RawInput r;
    r.kind = RawKind::kKey;
    r.key = virtualKey;
    r.down = down;
    r.scan = scanCode;
    r.extended = extended;
    r.repeat = down && IsDown(s.asyncKeys, virtualKey);
    r.time = GetTickCount();
    ApplyKey(s.asyncKeys, virtualKey, down);
    s.input.push_back(r);
    s.statusSinceLastCall |= kQueueKey;
    WakeQueue();
}

void InjectKeyStroke(int virtualKey, int modifiers) {
    if (modifiers & 1) InjectKey(kKeyShift, true);
    if (modifiers & 2) InjectKey(kKeyControl, true);
    if (modifiers & 4) InjectKey(kKeyMenu, true);
    InjectKey(virtualKey, true);
    InjectKey(virtualKey, false);
    if (modifiers & 4) InjectKey(kKeyMenu, false);
    if (modifiers & 2) InjectKey(kKeyControl, false);
    if (modifiers & 1) InjectKey(kKeyShift, false);
}

void SetKeyToggled(int virtualKey, bool on) {
    auto& s = State();
    for (auto* keys : {&s.asyncKeys, &s.syncKeys}) {
        uint8_t& k = (*keys)[virtualKey & 0xFF];
        k = static_cast<uint8_t>((k & ~0x01) | (on ? 1 : 0));
    }
}

WindowHandle SetCaptureWindow(WindowHandle window) {
    auto& s = State();
    if (!Find(window)) return s.capture;
    WindowHandle previous = s.capture;
    if (previous == window) return previous;
    s.capture = window;
    if (previous && Find(previous)) SendWindowMessage(previous, kMessageCaptureChanged, 0, window);
    return previous;
}

bool ReleaseCaptureWindow() {
    auto& s = State();
    WindowHandle previous = s.capture;
    s.capture = 0;
    if (previous && Find(previous)) SendWindowMessage(previous, kMessageCaptureChanged, 0, 0);
    return true;
}

WindowHandle GetCaptureWindow() { return State().capture; }
Point GetCursorPosition() { return State().cursor; }

bool SetCursorPosition(Point screen) {
    CurrentDisplay().CursorMoved(screen);
    InjectMouseMove(screen);
    return true;
}

int16_t GetKeyState(int virtualKey) {
    uint8_t k = State().syncKeys[virtualKey & 0xFF];
    return static_cast<int16_t>(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

int16_t GetAsyncKeyState(int virtualKey) {
    uint8_t k = State().asyncKeys[virtualKey & 0xFF];
    return static_cast<int16_t>((k & 0x80) ? 0x8000 : 0);
}

void GetKeyboardStateBytes(uint8_t state[256]) {
    auto& s = State();
    std::copy(s.syncKeys.begin(), s.syncKeys.end(), state);
}

int KeyScanForCharacter(char16_t c) {
    switch (c) {
        case u'\b': return kKeyBack;
        case u'\t': return kKeyTab;
        case u'\r': return kKeyReturn;
        case 0x1B: return kKeyEscape;
    }
    auto& l = Layout();
    for (int vk = 0; vk < 256; ++vk)
        if (l[vk].normal == c) return vk;
    for (int vk = 0; vk < 256; ++vk)
        if (l[vk].shifted == c) return vk | 0x100;
    if (c >= 1 && c <= 26) return ('A' + c - 1) | 0x200;  // control characters
    return -1;
}

int CharacterForKey(int vk, int shiftState, bool capsLock) {
    bool shift = shiftState & 1, ctrl = shiftState & 2, alt = shiftState & 4;
    vk &= 0xFF;
    if (ctrl && !alt) {
        if (vk >= 'A' && vk <= 'Z') return vk - 'A' + 1;
        switch (vk) {
            case kKeyOem4: return 0x1B;
            case kKeyOem5: return 0x1C;
            case kKeyOem6: return 0x1D;
            case kKeyBack: return 0x7F;
            case kKeyReturn: return '\n';
            case kKeySpace: return ' ';
            case kKeyEscape: return 0x1B;
            case kKeyCancel: return 0x03;
        }
        return -1;
    }
    if (ctrl && alt) return -1;  // no third level on this layout
    switch (vk) {
        case kKeyBack: return '\b';
        case kKeyTab: return shift ? -1 : '\t';
        case kKeyReturn: return '\r';
        case kKeyEscape: return 0x1B;
        case kKeyMultiply: return '*';
        case kKeyAdd: return '+';
        case kKeySubtract: return '-';
        case kKeyDivide: return '/';
    }
    bool numLock = (State().syncKeys[kKeyNumLock] & 0x01) != 0;
    if (vk >= kKeyNumpad0 && vk <= kKeyNumpad0 + 9) return numLock ? '0' + (vk - kKeyNumpad0) : -1;
    if (vk == kKeyDecimal) return numLock ? '.' : -1;
    const LayoutKey& k = Layout()[vk];
    bool letter = vk >= 'A' && vk <= 'Z';
    bool upper = letter ? (shift != capsLock) : shift;
    char16_t c = upper ? k.shifted : k.normal;
    return c ? c : -1;
}

uint32_t ScanCodeForKey(int virtualKey, bool* extended) {
    for (const ScanEntry& e : kScanCodes)
        if (e.key == (virtualKey & 0xFF)) {
            if (extended) *extended = e.extended;
            return e.scan;
        }
    if (extended) *extended = false;
    return 0;
}

void SetKeyboardLayoutKey(int virtualKey, char16_t normal, char16_t shifted) {
    Layout()[virtualKey & 0xFF] = LayoutKey{normal, shifted};
}

void ResetKeyboardLayout() { LoadUsLayout(); }

bool TranslateWindowMessage(const QueuedMessage& m) {
    auto& s = State();
    if (m.message != kMessageKeyDown && m.message != kMessageSysKeyDown) return false;
    int shift = (IsDown(s.syncKeys, kKeyShift) ? 1 : 0) | (IsDown(s.syncKeys, kKeyControl) ? 2 : 0) |
                (IsDown(s.syncKeys, kKeyMenu) ? 4 : 0);
    bool caps = (s.syncKeys[kKeyCapital] & 0x01) != 0;
    int c = CharacterForKey(static_cast<int>(m.wParam), shift, caps);
    if (c < 0) return true;
    QueuedMessage ch = m;
    ch.message = m.message == kMessageSysKeyDown ? kMessageSysChar : kMessageChar;
    ch.wParam = static_cast<WParam>(c);
    {
        // The character comes next, before anything posted earlier.
        std::lock_guard<std::mutex> lock(s.postLock);
        s.posted.push_front(ch);
    }
    return true;
}

}  // namespace sys
