#include "callbacks/host_api_table.h"

#include <vector>

std::int16_t* CurrentModuleStatusWord = nullptr;

namespace {

HostApiTableHooks gHooks;

std::vector<HostFunctionAddress>& Registered() {
    static std::vector<HostFunctionAddress> slots(kHostApiSlotCount, 0);
    // The program's own operations are there before any module asks.
    static bool ownEntered = false;
    if (!ownEntered && gHooks.registerProgramFunctions) {
        ownEntered = true;
        gHooks.registerProgramFunctions();
    }
    return slots;
}

}  // namespace

void SetHostApiTableHooks(const HostApiTableHooks& hooks) { gHooks = hooks; }

bool RegisterHostFunction(std::uint32_t number, HostFunctionAddress address) {
    if (number < kFirstHostFunctionNumber || number > kLastHostFunctionNumber) return false;
    Registered()[number - kFirstHostFunctionNumber] = address;
    return true;
}

void FillHostApiTable(Handle table) {
    if (GetHandleSize(table) < kHostApiTableBytes) return;
    auto* slots = static_cast<HostFunctionAddress*>(DerefHandle(table));
    const auto& registered = Registered();
    for (std::int32_t i = 0; i < kHostApiSlotCount; i++) slots[i] = registered[i];
}

void NotImplementedHostFunction() {
    if (CurrentModuleStatusWord) *CurrentModuleStatusWord = kModuleStatusNotImplemented;
}
