// The SDL backend (filled in below).
#include "system/display/headless_display.h"

namespace sys {
std::unique_ptr<DisplayBackend> MakeSdlDisplay() { return nullptr; }
}  // namespace sys
