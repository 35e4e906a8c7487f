// The desktop clipboard's text, as another program leaves it: taken in as
// both text formats when the clipboard is opened, read back, and drawn by
// the clipboard window. The desktop is SDL's (its offscreen clipboard when
// there is no screen); without it the text is handed in as the program's own.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <SDL.h>

#include "shell/clipboard_window.h"
#include "system/clipboard/clipboard.h"
#include "system/display/display.h"
#include "system/window/messages.h"
#include "system/window/window.h"

namespace {

sys::WindowHandle MakeWindow(bool* desktop) {
    // A desktop of SDL's dummy driver when none is there, so that a run needs no screen.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "dummy", 1);
    *desktop = sys::SelectDisplay("sdl");
    if (!*desktop && !sys::SelectDisplay("headless")) return 0;
    sys::WindowClass c;
    c.name = "FuzzClipboard";
    c.procedure = sys::DefaultWindowProcedure;
    if (!sys::RegisterWindowClass(c)) return 0;
    return sys::CreateWindowWithClass(0, "FuzzClipboard", "", sys::kStyleOverlappedWindow, 0, 0, 240, 160, 0, 0, 0,
                                      nullptr);
}

}  // namespace

// Drawing the text loads fontconfig's configuration, which it keeps for the
// life of the process: not a leak of the program's. Nothing else is let pass.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool desktop = false;
    static const sys::WindowHandle window = MakeWindow(&desktop);
    if (!window || size > (1u << 16)) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (desktop) {
        if (SDL_SetClipboardText(text.c_str()) != 0) return 0;
        sys::NoteExternalClipboardChange();
    } else {
        if (!sys::OpenClipboard(0)) return 0;
        sys::EmptyClipboard();
        sys::SetClipboardData(sys::kClipboardText, text.c_str(), text.size() + 1);
        sys::CloseClipboard();
    }
    if (sys::OpenClipboard(0)) {
        std::vector<std::uint8_t> bytes;
        sys::GetClipboardData(sys::kClipboardText, &bytes);
        sys::GetClipboardData(sys::kClipboardUnicodeText, &bytes);
        sys::CloseClipboard();
    }
    // The clipboard window draws what another program left there.
    ClipboardContentState = 0;
    sys::InvalidateWindowRect(window, nullptr, false);
    ClipboardWindowProc(window, sys::kMessagePaint, 0, 0);
    sys::Utf8FromWindows1252(text);
    sys::Windows1252FromUtf8(text);
    return 0;
}
