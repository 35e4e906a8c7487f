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
    // Asked by message ("PRNT", a page-range text handle), the module prints
    // the current document with settings of its own: scale 100%, blank
    // pages included, the pages the text names; its answer is the slot's.
    if (record->call4 == 0x10000000 && record->call8 == 0x50524E54) {
        std::uint8_t settings[402] = {};
        std::uint8_t range[18] = {};
        // Letter paper at 600 dpi, 60 lines, normal output.
        const std::uint16_t paper = 1, resolution = 600, scale = 100, output = 0x4, blank = 0x4, lines = 60;
        const std::uint16_t copies = 1, table = 999;
        const std::int32_t width = 612 << 16;
        const auto text = static_cast<std::uint32_t>(record->call68);
        __builtin_memcpy(settings + 324, &paper, 2);
        __builtin_memcpy(settings + 326, &resolution, 2);
        __builtin_memcpy(settings + 328, &scale, 2);
        __builtin_memcpy(settings + 330, &width, 4);
        __builtin_memcpy(settings + 346, &output, 2);
        __builtin_memcpy(settings + 348, &blank, 2);
        __builtin_memcpy(settings + 350, &lines, 2);
        __builtin_memcpy(range, &copies, 2);
        __builtin_memcpy(range + 10, &table, 2);
        __builtin_memcpy(range + 14, &text, 4);
        using Print = std::uintptr_t (*)(std::uintptr_t settings, std::uintptr_t range);
        const auto print = reinterpret_cast<Print>(record->PrintWithPublishedSettings);
        record->call66 = static_cast<std::int16_t>(
            print(reinterpret_cast<std::uintptr_t>(settings), reinterpret_cast<std::uintptr_t>(range)) & 0xFF);
    }
    return 0;
}
}
