// The input method module, looked up by name in the program folder with its
// four entry points; any of them may be missing.
#include "platform/input_method.h"

#include "system/module/module.h"

namespace {

using InputContext = void*;
using GetContextProc = InputContext (*)(std::uint32_t window);
using ReleaseContextProc = int (*)(std::uint32_t window, InputContext context);
using GetOpenStatusProc = int (*)(InputContext context);
using SetOpenStatusProc = int (*)(InputContext context, int open);

constexpr const char* kInputMethodModule = "IMM32.so";

struct InputMethod {
    sys::ModuleHandle module = nullptr;
    GetContextProc getContext = nullptr;
    ReleaseContextProc releaseContext = nullptr;
    GetOpenStatusProc getOpenStatus = nullptr;
    SetOpenStatusProc setOpenStatus = nullptr;
} gInputMethod;

// The window whose input context is asked: the active window. The window
// layer has no input method of its own, so the module is asked for its
// default context (window 0).
constexpr std::uint32_t kActiveWindow = 0;

bool Complete() {
    const InputMethod& m = gInputMethod;
    return m.module && m.getContext && m.releaseContext && m.getOpenStatus && m.setOpenStatus;
}

}  // namespace

void LoadInputMethod() {
    if (gInputMethod.module) return;
    std::string path = sys::GetProgramFolder() + "/" + kInputMethodModule;
    sys::ModuleHandle module = sys::LoadLibraryModule(path);
    if (!module) return;
    gInputMethod.module = module;
    gInputMethod.getContext = reinterpret_cast<GetContextProc>(sys::FindModuleEntryPoint(module, "ImmGetContext"));
    gInputMethod.releaseContext =
        reinterpret_cast<ReleaseContextProc>(sys::FindModuleEntryPoint(module, "ImmReleaseContext"));
    gInputMethod.getOpenStatus =
        reinterpret_cast<GetOpenStatusProc>(sys::FindModuleEntryPoint(module, "ImmGetOpenStatus"));
    gInputMethod.setOpenStatus =
        reinterpret_cast<SetOpenStatusProc>(sys::FindModuleEntryPoint(module, "ImmSetOpenStatus"));
}

void UnloadInputMethod() {
    if (gInputMethod.module) sys::FreeLibraryModule(gInputMethod.module);
    gInputMethod = InputMethod{};
}

bool IsInputMethodLoaded() { return Complete(); }

bool IsInputMethodOpen(std::int16_t selector) {
    if (selector != kInputMethodOpenSelector || !Complete()) return false;
    InputContext context = gInputMethod.getContext(kActiveWindow);
    if (!context) return false;
    bool open = gInputMethod.getOpenStatus(context) != 0;
    gInputMethod.releaseContext(kActiveWindow, context);
    return open;
}

void OpenInputMethod(std::int32_t) {
    if (!Complete()) return;
    InputContext context = gInputMethod.getContext(kActiveWindow);
    if (!context) return;
    gInputMethod.setOpenStatus(context, 1);
    gInputMethod.releaseContext(kActiveWindow, context);
}
