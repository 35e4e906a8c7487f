// What SDL knows of the native windows it makes, kept apart so that the
// desktop's own headers (and their macros) stay out of the rest.
#pragma once

struct SDL_Window;

namespace sys {

// The X connection and X window of an SDL window; false when SDL shows it
// through another driver than X11.
bool SdlX11Handles(SDL_Window* window, void** display, unsigned long* xwindow);

}  // namespace sys
