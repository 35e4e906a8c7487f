// A module of the older interface that adds "Older Zoom" to the Utilities
// menu when it is given the menus, and on its command zooms the current
// document to 200% by writing the document preference block back.
#include <cstdint>
#include <cstring>

#include "vennar_host_record.h"

extern "C" {

// The command id its entry was given, and how often the command came.
__attribute__((visibility("default"))) std::int32_t older_menu_command = 0;
__attribute__((visibility("default"))) std::int32_t older_menu_runs = 0;

__attribute__((visibility("default"))) std::int32_t me_main(void* memory, std::int32_t, std::int32_t) {
    auto* record = static_cast<HostCallbackRecord*>(memory);
    if (!record) return 0;
    constexpr std::uint32_t kInitialise = 0x1, kMenus = 0x10, kModuleCommand = 0x40;
    switch (record->call4) {
    case kInitialise: {
        using Register = std::uintptr_t (*)(std::uintptr_t creator, std::uintptr_t value);
        reinterpret_cast<Register>(record->RegisterOldModuleIdentity)(0x4D4E4D54, 0);  // "TMNM"
        record->call12 = kInitialise | kMenus | kModuleCommand;
        break;
    }
    case kMenus: {
        // The code is the Utilities menu; the platform table appends to it.
        const auto* table = reinterpret_cast<const PlatformTable*>(record->value3596);
        using Append = std::uintptr_t (*)(std::uintptr_t menu, std::uintptr_t text);
        const auto append = reinterpret_cast<Append>(table->entries[(454 - 22) / 4]);
        static const char kText[] = "Older &Zoom";
        older_menu_command =
            static_cast<std::int32_t>(append(record->call8, reinterpret_cast<std::uintptr_t>(kText)));
        break;
    }
    case kModuleCommand: {
        if (older_menu_command <= 0 || static_cast<std::int32_t>(record->call8) != older_menu_command) break;
        ++older_menu_runs;
        std::uint8_t block[164] = {};
        using Exchange = std::uintptr_t (*)(std::uintptr_t block);
        reinterpret_cast<Exchange>(record->GetDocumentPreferenceBlock)(reinterpret_cast<std::uintptr_t>(block));
        const std::uint32_t twice = 0x00020000;  // the view scale at offset 34
        std::memcpy(block + 34, &twice, 4);
        reinterpret_cast<Exchange>(record->SetDocumentPreferenceBlock)(reinterpret_cast<std::uintptr_t>(block));
        record->call19 = 1;  // no later module hears it
        break;
    }
    default: break;
    }
    return 0;
}
}
