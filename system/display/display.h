// Display backends: what shows the top-level windows' pixels and delivers
// input. "headless" keeps the pixels in memory only; "sdl" shows real
// windows. The choice comes from the environment variable VENNAR_DISPLAY
// (headless or sdl); without it, sdl when a desktop is reachable, else
// headless.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "system/window/window.h"

namespace sys {

class DisplayBackend {
public:
    virtual ~DisplayBackend() = default;
    virtual const char* Name() const = 0;
    virtual Rect ScreenRect() = 0;
    // A top-level window was made, changed (place, size, title, visibility,
    // show state) or destroyed.
    virtual void WindowCreated(WindowHandle) {}
    virtual void WindowChanged(WindowHandle) {}
    virtual void WindowDestroyed(WindowHandle) {}
    // Pixels of a top-level window changed (surface coordinates).
    virtual void SurfaceChanged(WindowHandle, const Rect&) {}
    // Waits up to timeoutMs (-1 no limit) for native input or for one of the
    // descriptors to become readable, delivers the input it finds, and
    // shows pending pixels first.
    virtual void WaitForInput(int timeoutMs, const std::vector<int>& descriptors) = 0;
    // Delivers input that is already waiting, without blocking.
    virtual void PollInput() {}
    virtual void CursorChanged(CursorHandle, bool) {}
    virtual void CursorMoved(Point) {}
    // Where the pointer is on the screen now, asked of the desktop; false
    // when the display cannot tell (the position of the last input holds).
    virtual bool PointerOnScreen(Point*) { return false; }
    virtual bool SetClipboardText(const std::string&) { return false; }
    virtual bool GetClipboardText(std::string*) { return false; }
    virtual bool HasClipboardText() { return false; }
    virtual void Beep() {}
    virtual void Shutdown() {}
    // Where the display shows its windows on an X server: the connection it
    // draws through (null off X) and the X window of a top-level window (0
    // when it has none), and the X windows of all the top-level windows it
    // shows. Drags out of the program speak X's drag protocol with these.
    virtual void* X11Connection() { return nullptr; }
    virtual unsigned long X11WindowOf(WindowHandle) { return 0; }
    virtual std::vector<unsigned long> X11Windows() { return {}; }
};

DisplayBackend& CurrentDisplay();
std::string CurrentDisplayName();
// Switches the backend ("headless" or "sdl"); fails (keeping the current one)
// when the backend cannot start. Windows that exist are not moved over.
bool SelectDisplay(std::string_view name);

// What drives the display, for reports: a description ("sdl (x11)",
// "headless"), the library file that holds the driver (empty when the
// program draws alone) and that library's version when it tells one.
struct DisplayDriverInfo {
    std::string description;
    std::string file;
    bool hasVersion = false;
    unsigned version[4] = {};
};
DisplayDriverInfo GetDisplayDriverInfo();

}  // namespace sys
