// Platform start-up and shut-down in their fixed order.
#include "platform/startup.h"

#include "platform/file_manager.h"
#include "platform/font_cache.h"
#include "platform/graphics_device.h"
#include "platform/input_method.h"
#include "platform/memory.h"
#include "platform/message_parameters.h"
#include "platform/printer_access.h"
#include "platform/resource_manager.h"
#include "system/module/module.h"
#include "system/window/cursor.h"
#include "system/window/messages.h"
#include "system/window/window.h"

namespace {

std::uint32_t gPlatformFlags = 0;
std::uint32_t gInstance = 0;
bool gCursorHidden = false;
std::vector<std::string> gSteps;

sys::LResult HiddenWindowProc(sys::WindowHandle window, std::uint32_t message, sys::WParam wParam,
                              sys::LParam lParam) {
    return sys::DefaultWindowProcedure(window, message, wParam, lParam);
}

void Step(const char* name) { gSteps.emplace_back(name); }

void InitPlatformFlags(std::uint32_t instance, std::uint32_t classSetting) {
    gInstance = instance;
    gPlatformFlags = 0;
    if (classSetting & 1) gPlatformFlags |= kPlatformOwnDibScaling;
    // The system stands in for Windows NT 4.0 (platform id 2, version 4).
    gPlatformFlags |= kPlatformNt | kPlatformVersion4;
    sys::WindowClass hidden;
    hidden.name = kHiddenWindowClass;
    hidden.style = sys::kClassStyleOwnDc;
    hidden.procedure = HiddenWindowProc;
    hidden.windowExtraBytes = 2;
    hidden.instance = instance;
    sys::RegisterWindowClass(hidden);  // already registered after an earlier start-up: kept
}

}  // namespace

std::uint32_t GetPlatformFlags() { return gPlatformFlags; }

void SetPlatformFlag(std::uint32_t flag, bool on) {
    if (on) gPlatformFlags |= flag;
    else gPlatformFlags &= ~flag;
}

std::uint32_t GetProgramInstance() { return gInstance; }

const std::vector<std::string>& GetPlatformSteps() { return gSteps; }

bool PlatformStartup(std::uint32_t instance, std::int32_t, std::uint32_t classSetting) {
    gSteps.clear();
    InitPlatformFlags(instance, classSetting);
    Step("InitPlatformFlags");
    CreateMemoryHeaps();
    Step("CreateMemoryHeaps");
    InitFileManager();
    Step("InitFileManager");
    InitResourceManager(sys::GetProgramModulePath().c_str());
    Step("InitResourceManager");
    InitGraphics();
    Step("InitGraphics");
    InitFontCache();
    Step("InitFontCache");
    LoadInputMethod();
    Step("LoadInputMethod");
    return true;
}

bool PlatformShutdown() {
    gSteps.clear();
    FreePrinterTable();
    Step("FreePrinterTable");
    FreeMessageParameters();
    Step("FreeMessageParameters");
    UnloadInputMethod();
    Step("UnloadInputMethod");
    ShutdownFonts();
    Step("ShutdownFonts");
    ShutdownGraphics();
    Step("ShutdownGraphics");
    CloseAllResourceFiles();
    Step("CloseAllResourceFiles");
    CloseAllFiles();
    Step("CloseAllFiles");
    DestroyMemoryHeaps();
    Step("DestroyMemoryHeaps");
    return true;
}

std::uint8_t SetCursorHidden(bool hidden) {
    if (hidden != gCursorHidden) {
        sys::ShowCursorCount(!hidden);
        gCursorHidden = hidden;
    }
    return gCursorHidden ? 1 : 0;
}

bool IsMouseButtonStillDown() {
    if (!(sys::GetAsyncKeyState(sys::kKeyLeftButton) & 0x8000)) return false;
    sys::QueuedMessage message;
    return !sys::PeekWindowMessage(&message, 0, sys::kMessageLeftButtonDown, sys::kMessageLeftButtonDoubleClick,
                                   sys::kPeekNoRemove);
}

std::uint32_t GetMouseScreenPoint() {
    sys::Point p = sys::GetCursorPosition();
    return (static_cast<std::uint32_t>(static_cast<std::uint16_t>(p.y)) << 16) |
           static_cast<std::uint16_t>(p.x);
}
