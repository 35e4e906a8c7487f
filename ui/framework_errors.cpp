#include "ui/framework_errors.h"
#include "callbacks/callback_registry.h"

namespace {

LastErrorPair gPair{};
bool gNotifying = false;

}  // namespace

LastErrorPair GetLastFrameworkError() { return gPair; }

void ClearFrameworkError() { gPair = {}; }

std::uint32_t SetFrameworkError(std::uint32_t code, std::uint16_t detail) {
    gPair.code = code;
    gPair.detail = detail;
    NotifyFrameworkError();
    return code;
}

void SaveFrameworkError(LastErrorPair* out) {
    if (out) *out = gPair;
}

void RestoreFrameworkError(const LastErrorPair& pair) { gPair = pair; }

void NotifyFrameworkError() {
    // A module's handler may itself call a failing framework function: that
    // failure is not offered again, and the caller still sees the first one.
    if (gPair.code == 0 || gNotifying) return;
    gNotifying = true;
    LastErrorPair saved = gPair;
    FrameworkErrorCallbackRecord record{};
    record.code = saved.code;
    record.detail = saved.detail;
    DispatchModuleCallback(kTargetEveryone, kCallbackFrameworkError, &record);
    gPair = saved;
    gNotifying = false;
}
