// A module of the older interface: it exports only the message entry, and
// names itself through the host callback record the first time it is called.
#include <cstdint>

#include "vennar_host_record.h"

#ifndef TM_CREATOR
#define TM_CREATOR 0x444C4F54  // "TOLD"
#endif

// What the identity registration answered (1 enabled), -1 before.
extern "C" __attribute__((visibility("default"))) std::int32_t older_module_identity;
std::int32_t older_module_identity = -1;

extern "C" __attribute__((visibility("default"))) std::int32_t me_main(void* record, std::int32_t, std::int32_t) {
    if (older_module_identity < 0 && record) {
        using Register = std::uintptr_t (*)(std::uintptr_t creator, std::uintptr_t value);
        const auto slot = static_cast<HostCallbackRecord*>(record)->RegisterOldModuleIdentity;
        older_module_identity = static_cast<std::int32_t>(reinterpret_cast<Register>(slot)(TM_CREATOR, 0) & 0xFF);
    }
    return 0;
}
