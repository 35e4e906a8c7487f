#include "plugins/host_state_entries.h"

#include "model/document.h"
#include "ui/framework_errors.h"

std::uint32_t GetWindowListChangedEntry(std::uint8_t* value) {
    if (!value) return kFrameworkNullResult;
    *value = WindowListChanged;
    return 0;
}

std::uint32_t SetWindowListChangedEntry(std::uint32_t value) {
    WindowListChanged = (value & 0xFF) != 0 ? 1 : 0;
    return 0;
}

void RegisterHostStateEntries() {
    RegisterHostFunction(kHostGetWindowListChanged, reinterpret_cast<HostFunctionAddress>(&GetWindowListChangedEntry));
    RegisterHostFunction(kHostSetWindowListChanged, reinterpret_cast<HostFunctionAddress>(&SetWindowListChangedEntry));
}
