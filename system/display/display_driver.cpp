// The report of what drives the display: the backend, and for real windows
// the SDL library with its video driver and version.
#include <SDL.h>
#include <dlfcn.h>

#include <string>

#include "system/display/display.h"

namespace sys {

DisplayDriverInfo GetDisplayDriverInfo() {
    DisplayDriverInfo info;
    info.description = CurrentDisplayName();
    if (info.description != "sdl") return info;
    if (const char* driver = SDL_GetCurrentVideoDriver()) info.description += std::string(" (") + driver + ")";
    SDL_version linked{};
    SDL_GetVersion(&linked);
    info.hasVersion = true;
    info.version[0] = linked.major;
    info.version[1] = linked.minor;
    info.version[2] = linked.patch;
    Dl_info where{};
    if (dladdr(reinterpret_cast<void*>(&SDL_GetVersion), &where) != 0 && where.dli_fname) info.file = where.dli_fname;
    return info;
}

}  // namespace sys
