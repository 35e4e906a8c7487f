#include "system/window/window_internal.h"
namespace sys::detail {
void ForgetWindowInClipboard(WindowHandle) {}
void ResetClipboardState() {}
void ResetDropState() {}
}
