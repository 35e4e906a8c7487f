// Built as a module only (a .cc file, so that no test program links it).
// A module of the older interface that notes every message it is given and
// lets the test act on it: the test sets older_hook, which the module calls
// with the record (and its own number) before it answers.
#include <cstdint>

#include "vennar_host_record.h"

#ifndef TM_CREATOR
#define TM_CREATOR 0x47534D54  // "TMSG"
#endif
#ifndef TM_NUMBER
#define TM_NUMBER 1
#endif

struct OlderMessageNote {
    std::uint32_t messageClass;
    std::uintptr_t code;
    std::uintptr_t first;
};

extern "C" {
__attribute__((visibility("default"))) std::int32_t older_count = 0;
__attribute__((visibility("default"))) OlderMessageNote older_log[64];
__attribute__((visibility("default"))) void (*older_hook)(HostCallbackRecord* record, int number) = nullptr;

__attribute__((visibility("default"))) std::int32_t me_main(void* memory, std::int32_t, std::int32_t) {
    auto* record = static_cast<HostCallbackRecord*>(memory);
    if (!record) return 0;
    if (record->call4 == 0x1) {
        using Register = std::uintptr_t (*)(std::uintptr_t creator, std::uintptr_t value);
        reinterpret_cast<Register>(record->RegisterOldModuleIdentity)(TM_CREATOR, 0);
    }
    if (older_count < 64) older_log[older_count++] = {record->call4, record->call8, record->call68};
    if (older_hook) older_hook(record, TM_NUMBER);
    return 0;
}
}
