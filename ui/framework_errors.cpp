#include "ui/framework_errors.h"

namespace {

LastErrorPair gPair{};
bool gNotifying = false;
ModuleCallbackDispatcher gDispatcher = nullptr;
TargetedCallbackDispatcher gTargetedDispatcher = nullptr;
CallbackSubscriptionCount gSubscriptionCount = nullptr;

}  // namespace

void SetModuleCallbackDispatcher(ModuleCallbackDispatcher dispatcher) { gDispatcher = dispatcher; }

bool DispatchModuleCallback(std::int16_t callback, void* record) {
    return gDispatcher ? gDispatcher(callback, record) : false;
}

void SetModuleCallbackRouting(TargetedCallbackDispatcher dispatcher, CallbackSubscriptionCount count) {
    gTargetedDispatcher = dispatcher;
    gSubscriptionCount = count;
}

bool DispatchModuleCallbackTo(std::int16_t target, std::int16_t callback, void* record) {
    if (gTargetedDispatcher) return gTargetedDispatcher(target, callback, record);
    return DispatchModuleCallback(callback, record);
}

std::int32_t IsCallbackSubscribed(std::int16_t callback) {
    return gSubscriptionCount ? gSubscriptionCount(callback) : 0;
}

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
    DispatchModuleCallback(kCallbackFrameworkError, &record);
    gPair = saved;
    gNotifying = false;
}
