#include "plugins/host_api_table.h"

#include <vector>

#include "pictures/trace_panes.h"
#include "plugins/host_state_entries.h"
#include "plugins/host_table_functions.h"
#include "plugins/module_error_texts.h"
#include "print/word_group_checksum.h"
#include "typography/usage_dialog.h"

std::int16_t* CurrentModuleStatusWord = nullptr;

namespace {

std::vector<HostFunctionAddress>& Registered() {
    static std::vector<HostFunctionAddress> slots(kHostApiSlotCount, 0);
    // The program's own operations are there before any module asks.
    static bool ownEntered = false;
    if (!ownEntered) {
        ownEntered = true;
        RegisterTableHostFunctions();
        RegisterTracePaneHostFunctions();
        RegisterErrorTextHostFunctions();
        RegisterUsageHostFunctions();
        RegisterHostStateEntries();
        RegisterHostFunction(kHostChecksumWordGroups, reinterpret_cast<HostFunctionAddress>(&ChecksumWordGroups));
    }
    return slots;
}

}  // namespace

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
