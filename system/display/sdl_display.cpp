// The SDL backend: real windows on the desktop, their input mapped to the
// window system's, clipboard text and dropped files.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <vector>
#include <dlfcn.h>
#include <poll.h>

#include "system/clipboard/clipboard.h"
#include "system/controls/dialog_template.h"
#include "system/display/headless_display.h"
#include "system/display/sdl_native.h"
#include "system/display/surface.h"
#include "system/dragdrop/dropped_files.h"
#include "system/window/cursor.h"
#include "system/window/input.h"

namespace sys {
namespace {

// Keys that give no character, by their position on the keyboard.
struct ScanMap {
    SDL_Scancode scan;
    uint8_t key;
};
constexpr ScanMap kKeys[] = {
    {SDL_SCANCODE_RETURN, kKeyReturn}, {SDL_SCANCODE_ESCAPE, kKeyEscape}, {SDL_SCANCODE_BACKSPACE, kKeyBack},
    {SDL_SCANCODE_TAB, kKeyTab}, {SDL_SCANCODE_SPACE, kKeySpace}, {SDL_SCANCODE_CAPSLOCK, kKeyCapital},
    {SDL_SCANCODE_F1, kKeyF1}, {SDL_SCANCODE_F2, kKeyF1 + 1}, {SDL_SCANCODE_F3, kKeyF1 + 2}, {SDL_SCANCODE_F4, kKeyF1 + 3},
    {SDL_SCANCODE_F5, kKeyF1 + 4}, {SDL_SCANCODE_F6, kKeyF1 + 5}, {SDL_SCANCODE_F7, kKeyF1 + 6},
    {SDL_SCANCODE_F8, kKeyF1 + 7}, {SDL_SCANCODE_F9, kKeyF1 + 8}, {SDL_SCANCODE_F10, kKeyF1 + 9},
    {SDL_SCANCODE_F11, kKeyF1 + 10}, {SDL_SCANCODE_F12, kKeyF1 + 11}, {SDL_SCANCODE_PRINTSCREEN, kKeySnapshot},
    {SDL_SCANCODE_SCROLLLOCK, kKeyScrollLock}, {SDL_SCANCODE_PAUSE, kKeyPause}, {SDL_SCANCODE_INSERT, kKeyInsert},
    {SDL_SCANCODE_HOME, kKeyHome}, {SDL_SCANCODE_PAGEUP, kKeyPrior}, {SDL_SCANCODE_DELETE, kKeyDelete},
    {SDL_SCANCODE_END, kKeyEnd}, {SDL_SCANCODE_PAGEDOWN, kKeyNext}, {SDL_SCANCODE_RIGHT, kKeyRight},
    {SDL_SCANCODE_LEFT, kKeyLeft}, {SDL_SCANCODE_DOWN, kKeyDown}, {SDL_SCANCODE_UP, kKeyUp},
    {SDL_SCANCODE_NUMLOCKCLEAR, kKeyNumLock}, {SDL_SCANCODE_KP_DIVIDE, kKeyDivide},
    {SDL_SCANCODE_KP_MULTIPLY, kKeyMultiply}, {SDL_SCANCODE_KP_MINUS, kKeySubtract}, {SDL_SCANCODE_KP_PLUS, kKeyAdd},
    {SDL_SCANCODE_KP_ENTER, kKeyReturn}, {SDL_SCANCODE_KP_1, kKeyNumpad0 + 1}, {SDL_SCANCODE_KP_2, kKeyNumpad0 + 2},
    {SDL_SCANCODE_KP_3, kKeyNumpad0 + 3}, {SDL_SCANCODE_KP_4, kKeyNumpad0 + 4}, {SDL_SCANCODE_KP_5, kKeyNumpad0 + 5},
    {SDL_SCANCODE_KP_6, kKeyNumpad0 + 6}, {SDL_SCANCODE_KP_7, kKeyNumpad0 + 7}, {SDL_SCANCODE_KP_8, kKeyNumpad0 + 8},
    {SDL_SCANCODE_KP_9, kKeyNumpad0 + 9}, {SDL_SCANCODE_KP_0, kKeyNumpad0}, {SDL_SCANCODE_KP_PERIOD, kKeyDecimal},
    {SDL_SCANCODE_APPLICATION, kKeyApps}, {SDL_SCANCODE_LCTRL, kKeyLeftControl}, {SDL_SCANCODE_LSHIFT, kKeyLeftShift},
    {SDL_SCANCODE_LALT, kKeyLeftMenu}, {SDL_SCANCODE_LGUI, kKeyLeftWindows}, {SDL_SCANCODE_RCTRL, kKeyRightControl},
    {SDL_SCANCODE_RSHIFT, kKeyRightShift}, {SDL_SCANCODE_RALT, kKeyRightMenu}, {SDL_SCANCODE_RGUI, kKeyRightWindows},
    {SDL_SCANCODE_NONUSBACKSLASH, kKeyOem102},
};

// Where each character key sits on the US keyboard, for keys whose layout
// character is not plain ASCII.
constexpr ScanMap kCharacterPositions[] = {
    {SDL_SCANCODE_GRAVE, kKeyOem3}, {SDL_SCANCODE_MINUS, kKeyOemMinus}, {SDL_SCANCODE_EQUALS, kKeyOemPlus},
    {SDL_SCANCODE_LEFTBRACKET, kKeyOem4}, {SDL_SCANCODE_RIGHTBRACKET, kKeyOem6}, {SDL_SCANCODE_BACKSLASH, kKeyOem5},
    {SDL_SCANCODE_SEMICOLON, kKeyOem1}, {SDL_SCANCODE_APOSTROPHE, kKeyOem7}, {SDL_SCANCODE_COMMA, kKeyOemComma},
    {SDL_SCANCODE_PERIOD, kKeyOemPeriod}, {SDL_SCANCODE_SLASH, kKeyOem2},
};

// The beep's tone: a short sine at A5, faded in and out so that it does not click.
std::vector<int16_t> MakeBeepTone(int rate) {
    constexpr double kPitch = 880.0, kSeconds = 0.12, kFadeSeconds = 0.01, kLoudness = 0.3 * 32767;
    const int count = static_cast<int>(rate * kSeconds), fade = static_cast<int>(rate * kFadeSeconds);
    std::vector<int16_t> tone(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const double envelope = std::min({1.0, static_cast<double>(i) / fade, static_cast<double>(count - 1 - i) / fade});
        tone[static_cast<std::size_t>(i)] =
            static_cast<int16_t>(kLoudness * envelope * std::sin(2 * M_PI * kPitch * i / rate));
    }
    return tone;
}

// The X server's bell, for a desktop without sound. libX11 is reached at
// run time (SDL's X11 driver has loaded it already), so the program does not
// depend on it where SDL runs on another video driver.
class XBell {
public:
    ~XBell() {
        if (display_ && close_) close_(display_);
        if (library_) dlclose(library_);
    }
    bool Ring() {
        if (!Open()) return false;
        bell_(display_, 0);
        flush_(display_);
        return true;
    }

private:
    bool Open() {
        if (display_) return true;
        if (tried_) return false;
        tried_ = true;
        library_ = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!library_) return false;
        auto open = reinterpret_cast<void* (*)(const char*)>(dlsym(library_, "XOpenDisplay"));
        bell_ = reinterpret_cast<int (*)(void*, int)>(dlsym(library_, "XBell"));
        flush_ = reinterpret_cast<int (*)(void*)>(dlsym(library_, "XFlush"));
        close_ = reinterpret_cast<int (*)(void*)>(dlsym(library_, "XCloseDisplay"));
        if (!open || !bell_ || !flush_ || !close_) return false;
        display_ = open(nullptr);
        return display_ != nullptr;
    }

    bool tried_ = false;
    void* library_ = nullptr;
    void* display_ = nullptr;
    int (*bell_)(void*, int) = nullptr;
    int (*flush_)(void*) = nullptr;
    int (*close_)(void*) = nullptr;
};

class SdlDisplay : public DisplayBackend {
public:
    ~SdlDisplay() override { Shutdown(); }
    bool Start() {
        // Interrupt and terminate end the program as they do without SDL:
        // SDL would turn them into a quit event that nothing here asks for.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // The program draws every pixel itself: a plain surface, without the
        // OpenGL libraries SDL would otherwise load to present it.
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
        // A click that activates a window is that window's click, as the
        // window code expects: SDL would drop one that comes within a few
        // milliseconds of the window's taking the keyboard.
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return false;
        SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
        started_ = true;
        return true;
    }
    const char* Name() const override { return "sdl"; }
    Rect ScreenRect() override {
        SDL_Rect r;
        if (SDL_GetDisplayBounds(0, &r) != 0) return Rect{0, 0, 1280, 1024};
        return Rect{r.x, r.y, r.x + r.w, r.y + r.h};
    }
    void WindowChanged(WindowHandle h) override {
        if (applying_) return;
        bool visible = IsWindow(h) && IsWindowVisible(h);
        auto it = windows_.find(h);
        Rect r = GetWindowRect(h);
        if (!visible) {
            if (it != windows_.end() && (SDL_GetWindowFlags(it->second) & SDL_WINDOW_SHOWN)) {
                SDL_HideWindow(it->second);
                KeyboardBackToActive();
            }
            return;
        }
        SDL_Window* w = it == windows_.end() ? nullptr : it->second;
        if (!w) {
            uint32_t style = GetWindowStyle(h);
            uint32_t flags = SDL_WINDOW_HIDDEN;
            if (style & kStyleThickFrame) flags |= SDL_WINDOW_RESIZABLE;
            // A floating tool window draws its own caption, and a dialog over
            // another its frame and caption.
            if ((style & kStylePopup) && ((style & kStyleCaption) != kStyleCaption ||
                                          (GetWindowExStyle(h) & (kExStyleToolWindow | kExStyleDialogModalFrame))))
                flags |= SDL_WINDOW_BORDERLESS;
            w = SDL_CreateWindow(GetWindowText(h).c_str(), r.left, r.top, std::max(1, r.Width()), std::max(1, r.Height()),
                                 flags);
            if (!w) return;
            windows_[h] = w;
            ids_[SDL_GetWindowID(w)] = h;
        }
        // SDL takes UTF-8; the window keeps the program's code page.
        SDL_SetWindowTitle(w, Utf16ToUtf8(TextToUtf16(GetWindowText(h))).c_str());
        int x, y, cw, ch;
        SDL_GetWindowPosition(w, &x, &y);
        SDL_GetWindowSize(w, &cw, &ch);
        if (!IsIconic(h)) {
            if (x != r.left || y != r.top) SDL_SetWindowPosition(w, r.left, r.top);
            if (cw != r.Width() || ch != r.Height()) SDL_SetWindowSize(w, std::max(1, r.Width()), std::max(1, r.Height()));
        }
        bool shownNow = false;
        if (!(SDL_GetWindowFlags(w) & SDL_WINDOW_SHOWN)) {
            SDL_ShowWindow(w);
            shownNow = true;
        }
        if (IsIconic(h) && !(SDL_GetWindowFlags(w) & SDL_WINDOW_MINIMIZED)) SDL_MinimizeWindow(w);
        if (h == GetActiveWindow()) {
            shownInactive_.erase(h);
            if (SDL_GetKeyboardFocus() != w) GiveKeyboard(w, true);
        } else if (shownNow) {
            // Without a window manager SDL hands every window it shows the
            // keyboard: a window shown inactive (a menu, a palette) that gets
            // it so gives it back and stays inactive.
            shownInactive_.insert(h);
        }
        dirty_[h] = true;
    }
    void WindowDestroyed(WindowHandle h) override {
        auto it = windows_.find(h);
        if (it == windows_.end()) return;
        ids_.erase(SDL_GetWindowID(it->second));
        SDL_DestroyWindow(it->second);
        windows_.erase(it);
        dirty_.erase(h);
        shownInactive_.erase(h);
        askedFocus_.erase(h);
        // The keyboard the window may have had goes back to the active one.
        KeyboardBackToActive();
    }
    void SurfaceChanged(WindowHandle h, const Rect&) override { dirty_[h] = true; }
    void PollInput() override {
        if (!started_ || polling_) return;
        polling_ = true;
        Present();
        SDL_Event e;
        while (SDL_PollEvent(&e)) Handle(e);
        polling_ = false;
    }
    void WaitForInput(int timeoutMs, const std::vector<int>& descriptors) override {
        Present();
        std::vector<pollfd> fds;
        for (int fd : descriptors) fds.push_back(pollfd{fd, POLLIN, 0});
        uint32_t start = SDL_GetTicks();
        for (;;) {
            SDL_Event e;
            int slice = timeoutMs < 0 ? 5 : std::min<int>(5, std::max<int>(0, timeoutMs - static_cast<int>(SDL_GetTicks() - start)));
            if (SDL_WaitEventTimeout(&e, slice)) {
                Handle(e);
                while (SDL_PollEvent(&e)) Handle(e);
                return;
            }
            if (poll(fds.data(), fds.size(), 0) > 0) return;
            if (timeoutMs >= 0 && SDL_GetTicks() - start >= static_cast<uint32_t>(timeoutMs)) return;
        }
    }
    void CursorChanged(CursorHandle cursor, bool visible) override {
        SDL_ShowCursor(visible && cursor ? SDL_ENABLE : SDL_DISABLE);
        if (!cursor) return;
        SDL_Cursor*& made = cursors_[cursor];
        if (!made) made = MakeCursor(cursor);
        if (made) SDL_SetCursor(made);
    }
    void CursorMoved(Point p) override {
        for (auto& [h, w] : windows_) {
            Rect r = GetWindowRect(h);
            if (r.Contains(p)) {
                SDL_WarpMouseInWindow(w, p.x - r.left, p.y - r.top);
                return;
            }
        }
    }
    bool SetClipboardText(const std::string& text) override {
        lastSetText_ = text;
        ownsClipboardText_ = true;
        return SDL_SetClipboardText(text.c_str()) == 0;
    }
    bool GetClipboardText(std::string* out) override {
        char* t = SDL_GetClipboardText();
        if (!t) return false;
        *out = t;
        SDL_free(t);
        return true;
    }
    bool HasClipboardText() override { return SDL_HasClipboardText(); }
    // A tone on the sound device, or the X bell where there is none. Never
    // waits: the tone is queued and plays while the program goes on, and a
    // beep that comes while one still plays replaces it.
    void Beep() override {
        if (!started_) return;
        if (PlayTone()) return;
        if (std::strcmp(SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "", "x11") == 0) {
            if (!bell_) bell_ = std::make_unique<XBell>();
            bell_->Ring();
        }
    }
    void Shutdown() override {
        if (audio_ != 0) {
            SDL_CloseAudioDevice(audio_);
            audio_ = 0;
        }
        if (audioStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        audioStarted_ = false;
        noAudio_ = false;
        bell_.reset();
        for (auto& [h, w] : windows_) SDL_DestroyWindow(w);
        windows_.clear();
        ids_.clear();
        for (auto& [h, c] : cursors_)
            if (c) SDL_FreeCursor(c);
        cursors_.clear();
        if (started_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        started_ = false;
    }

private:
    // The sound device is opened at the first beep; a machine without one
    // is asked once.
    bool PlayTone() {
        if (noAudio_) return false;
        if (audio_ == 0) {
            if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
                noAudio_ = true;
                return false;
            }
            audioStarted_ = true;
            SDL_AudioSpec want{}, have{};
            want.freq = 22050;
            want.format = AUDIO_S16SYS;
            want.channels = 1;
            want.samples = 512;
            audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
            if (audio_ == 0) {
                SDL_QuitSubSystem(SDL_INIT_AUDIO);
                audioStarted_ = false;
                noAudio_ = true;
                return false;
            }
            tone_ = MakeBeepTone(have.freq);
            SDL_PauseAudioDevice(audio_, 0);
        }
        SDL_ClearQueuedAudio(audio_);
        return SDL_QueueAudio(audio_, tone_.data(), static_cast<uint32_t>(tone_.size() * sizeof(int16_t))) == 0;
    }

    // The active window gets the desktop's keyboard while the keyboard is
    // ours, or nobody's while the program is active. Without a window
    // manager nobody else hands it over, and the keys would go nowhere once
    // the window that had them is gone.
    void GiveKeyboard(SDL_Window* w, bool raise) {
        SDL_Window* holder = SDL_GetKeyboardFocus();
        if (holder ? !Owner(SDL_GetWindowID(holder)) : !IsApplicationActive()) return;
        if (IsIconic(Owner(SDL_GetWindowID(w)))) return;
        if (raise) {
            SDL_RaiseWindow(w);
            // The windows that stand above it (its palettes) stay above it,
            // as the program's own order has them.
            const std::vector<WindowHandle> tops = GetTopLevelWindows();
            const auto at = std::find(tops.begin(), tops.end(), Owner(SDL_GetWindowID(w)));
            for (auto it = at; it != tops.begin();) {
                --it;
                auto found = windows_.find(*it);
                if (found != windows_.end() && (SDL_GetWindowFlags(found->second) & SDL_WINDOW_SHOWN))
                    SDL_RaiseWindow(found->second);
            }
        }
        SDL_SetWindowInputFocus(w);
        askedFocus_.insert(Owner(SDL_GetWindowID(w)));
    }
    // The active window itself, or a window it owns (a list it dropped down).
    static bool OwnedByActive(WindowHandle h) {
        const WindowHandle active = GetActiveWindow();
        for (WindowHandle w = h; w; w = GetOwnerWindow(w))
            if (w == active) return true;
        return active == 0;
    }
    void KeyboardBackToActive() {
        auto it = windows_.find(GetActiveWindow());
        if (it != windows_.end() && (SDL_GetWindowFlags(it->second) & SDL_WINDOW_SHOWN)) GiveKeyboard(it->second, false);
    }

    SDL_Cursor* MakeCursor(CursorHandle cursor) {
        const CursorImage* image = GetCursorImage(cursor);
        if (!image) return nullptr;
        if (image->standardId) {
            SDL_SystemCursor id = SDL_SYSTEM_CURSOR_ARROW;
            switch (image->standardId) {
                case kCursorIBeam: id = SDL_SYSTEM_CURSOR_IBEAM; break;
                case kCursorWait: id = SDL_SYSTEM_CURSOR_WAIT; break;
                case kCursorCross: id = SDL_SYSTEM_CURSOR_CROSSHAIR; break;
                case kCursorSizeNwse: id = SDL_SYSTEM_CURSOR_SIZENWSE; break;
                case kCursorSizeNesw: id = SDL_SYSTEM_CURSOR_SIZENESW; break;
                case kCursorSizeWe: id = SDL_SYSTEM_CURSOR_SIZEWE; break;
                case kCursorSizeNs: id = SDL_SYSTEM_CURSOR_SIZENS; break;
                case kCursorSizeAll: id = SDL_SYSTEM_CURSOR_SIZEALL; break;
                case kCursorNo: id = SDL_SYSTEM_CURSOR_NO; break;
                case kCursorHand: id = SDL_SYSTEM_CURSOR_HAND; break;
                case kCursorAppStarting: id = SDL_SYSTEM_CURSOR_WAITARROW; break;
            }
            return SDL_CreateSystemCursor(id);
        }
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(image->pixels.data()), image->width,
                                                            image->height, 32, image->width * 4, SDL_PIXELFORMAT_ARGB8888);
        if (!s) return nullptr;
        SDL_Cursor* c = SDL_CreateColorCursor(s, image->hotSpot.x, image->hotSpot.y);
        SDL_FreeSurface(s);
        return c;
    }

    void Present() {
        for (auto& [h, isDirty] : dirty_) {
            if (!isDirty) continue;
            isDirty = false;
            auto it = windows_.find(h);
            WindowSurface surface;
            if (it == windows_.end() || !GetWindowSurface(h, &surface)) continue;
            SDL_Surface* target = SDL_GetWindowSurface(it->second);
            SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(surface.pixels, surface.width, surface.height, 32,
                                                                     surface.stride, SDL_PIXELFORMAT_BGRA32);
            if (target && source) {
                SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
                SDL_BlitSurface(source, nullptr, target, nullptr);
                SDL_UpdateWindowSurface(it->second);
            }
            if (source) SDL_FreeSurface(source);
        }
    }

    WindowHandle Owner(uint32_t windowId) {
        auto it = ids_.find(windowId);
        return it == ids_.end() ? 0 : it->second;
    }

    void* X11Connection() override {
        for (auto& [h, w] : windows_) {
            void* display = nullptr;
            unsigned long window = 0;
            if (SdlX11Handles(w, &display, &window)) return display;
        }
        return nullptr;
    }
    unsigned long X11WindowOf(WindowHandle h) override {
        auto it = windows_.find(h);
        void* display = nullptr;
        unsigned long window = 0;
        return it != windows_.end() && SdlX11Handles(it->second, &display, &window) ? window : 0;
    }
    std::vector<unsigned long> X11Windows() override {
        std::vector<unsigned long> all;
        for (auto& [h, w] : windows_) {
            void* display = nullptr;
            unsigned long window = 0;
            if (SdlX11Handles(w, &display, &window)) all.push_back(window);
        }
        return all;
    }
    bool PointerOnScreen(Point* at) override {
        if (!started_) return false;
        int x = 0, y = 0;
        SDL_GetGlobalMouseState(&x, &y);
        *at = Point{x, y};
        return true;
    }
    Point ScreenPoint(uint32_t windowId, int x, int y) {
        WindowHandle h = Owner(windowId);
        Rect r = h ? GetWindowRect(h) : Rect{};
        return Point{r.left + x, r.top + y};
    }

    static int KeyFor(const SDL_Keysym& k) {
        for (const ScanMap& m : kKeys)
            if (m.scan == k.scancode) return m.key;
        SDL_Keycode sym = k.sym;
        if (sym >= 'a' && sym <= 'z') return static_cast<int>(sym - 'a' + 'A');
        if (sym >= '0' && sym <= '9') return static_cast<int>(sym);
        if (sym > 32 && sym < 127) {
            // The layout's character for this key: its US key code, and the
            // layout learns what the key gives.
            int scan = KeyScanForCharacter(static_cast<char16_t>(sym));
            if (scan >= 0 && (scan & 0xFF) >= kKeyOem1) return scan & 0xFF;
        }
        for (const ScanMap& m : kCharacterPositions)
            if (m.scan == k.scancode) {
                if (sym > 127 && sym < 0x10000) SetKeyboardLayoutKey(m.key, static_cast<char16_t>(sym), 0);
                return m.key;
            }
        if (k.scancode >= SDL_SCANCODE_A && k.scancode <= SDL_SCANCODE_Z) return 'A' + (k.scancode - SDL_SCANCODE_A);
        if (k.scancode >= SDL_SCANCODE_1 && k.scancode <= SDL_SCANCODE_9) return '1' + (k.scancode - SDL_SCANCODE_1);
        if (k.scancode == SDL_SCANCODE_0) return '0';
        return 0;
    }

    void Handle(const SDL_Event& e) {
        switch (e.type) {
            case SDL_MOUSEMOTION:
                InjectMouseMove(ScreenPoint(e.motion.windowID, e.motion.x, e.motion.y));
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                MouseButton b = e.button.button == SDL_BUTTON_RIGHT    ? MouseButton::kRight
                                : e.button.button == SDL_BUTTON_MIDDLE ? MouseButton::kMiddle
                                                                       : MouseButton::kLeft;
                if (e.button.button > SDL_BUTTON_RIGHT) break;
                InjectMouseButton(b, e.type == SDL_MOUSEBUTTONDOWN, ScreenPoint(e.button.windowID, e.button.x, e.button.y));
                break;
            }
            case SDL_MOUSEWHEEL: {
                int y = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
                if (y) InjectMouseWheel(y * kWheelDelta, GetCursorPosition());
                break;
            }
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                int key = KeyFor(e.key.keysym);
                if (key) InjectKey(key, e.type == SDL_KEYDOWN);
                break;
            }
            case SDL_WINDOWEVENT: HandleWindowEvent(e.window); break;
            case SDL_DROPFILE:
                if (e.drop.file) {
                    dropped_.push_back(e.drop.file);
                    SDL_free(e.drop.file);
                }
                break;
            case SDL_DROPCOMPLETE:
                if (!dropped_.empty()) {
                    Point p = GetCursorPosition();
                    WindowHandle h = Owner(e.drop.windowID);
                    if (h && !GetWindowRect(h).Contains(p)) {
                        Rect r = GetWindowRect(h);
                        p = Point{r.left + r.Width() / 2, r.top + r.Height() / 2};
                    }
                    DeliverDroppedFiles(dropped_, p);
                    dropped_.clear();
                }
                break;
            case SDL_CLIPBOARDUPDATE: {
                // Our own text coming back is no change; whether the update
                // for our own copy arrives at all depends on the desktop.
                std::string now;
                if (char* t = SDL_GetClipboardText()) {
                    now = t;
                    SDL_free(t);
                }
                if (!ownsClipboardText_ || now != lastSetText_) {
                    ownsClipboardText_ = false;
                    NoteExternalClipboardChange();
                }
                break;
            }
        }
    }

    void HandleWindowEvent(const SDL_WindowEvent& w) {
        WindowHandle h = Owner(w.windowID);
        if (!h) return;
        applying_ = true;
        switch (w.event) {
            case SDL_WINDOWEVENT_CLOSE: PostWindowMessage(h, kMessageSysCommand, kSysCommandClose, 0); break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                if (shownInactive_.erase(h) && h != GetActiveWindow()) {
                    KeyboardBackToActive();
                    break;
                }
                // The focus we asked for arrives late: when the activation has
                // moved on meanwhile (an alert came and went), it is no news.
                if (askedFocus_.erase(h) && !OwnedByActive(h)) {
                    KeyboardBackToActive();
                    break;
                }
                // While a modal dialog runs the desktop's focus may land on
                // another of our windows (a palette clicked): the dialog keeps
                // the activation and the keyboard.
                if (IsModalLoopRunning() && IsApplicationActive() && !OwnedByActive(h)) {
                    KeyboardBackToActive();
                    break;
                }
                SetApplicationActive(true);
                SetActiveWindow(h);
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST: {
                // Focus moving to another of our windows arrives as a gain next.
                SDL_Window* focused = SDL_GetKeyboardFocus();
                if (!focused || !Owner(SDL_GetWindowID(focused))) SetApplicationActive(false);
                break;
            }
            case SDL_WINDOWEVENT_MOVED:
                SetWindowPosition(h, 0, w.data1, w.data2, 0, 0, kPosNoSize | kPosNoZOrder | kPosNoActivate);
                break;
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                SetWindowPosition(h, 0, 0, 0, w.data1, w.data2, kPosNoMove | kPosNoZOrder | kPosNoActivate);
                dirty_[h] = true;
                break;
            case SDL_WINDOWEVENT_EXPOSED: dirty_[h] = true; break;
            case SDL_WINDOWEVENT_MINIMIZED:
                if (!IsIconic(h)) ShowWindow(h, kShowMinimize);
                break;
            case SDL_WINDOWEVENT_MAXIMIZED:
                if (!IsZoomed(h)) ShowWindow(h, kShowMaximized);
                break;
            case SDL_WINDOWEVENT_RESTORED:
                if (IsIconic(h) || IsZoomed(h)) ShowWindow(h, kShowRestore);
                break;
        }
        applying_ = false;
    }

    bool started_ = false;
    bool polling_ = false;
    SDL_AudioDeviceID audio_ = 0;
    bool audioStarted_ = false;
    bool noAudio_ = false;
    std::vector<int16_t> tone_;
    std::unique_ptr<XBell> bell_;
    bool applying_ = false;
    std::string lastSetText_;
    bool ownsClipboardText_ = false;
    std::map<WindowHandle, SDL_Window*> windows_;
    std::map<uint32_t, WindowHandle> ids_;
    std::map<WindowHandle, bool> dirty_;
    std::set<WindowHandle> askedFocus_;  // given the keyboard, its focus event not yet seen
    std::set<WindowHandle> shownInactive_;  // shown without activation, its keyboard focus not yet seen
    std::map<CursorHandle, SDL_Cursor*> cursors_;
    std::vector<std::string> dropped_;
};

}  // namespace

std::unique_ptr<DisplayBackend> MakeSdlDisplay() {
    auto d = std::make_unique<SdlDisplay>();
    if (!d->Start()) return nullptr;
    return d;
}

}  // namespace sys
