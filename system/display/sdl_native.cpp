#include "system/display/sdl_native.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace sys {

bool SdlX11Handles(SDL_Window* window, void** display, unsigned long* xwindow) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (!window) return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    *display = info.info.x11.display;
    *xwindow = info.info.x11.window;
    return true;
#else
    (void)window;
    (void)display;
    (void)xwindow;
    return false;
#endif
}

}  // namespace sys
