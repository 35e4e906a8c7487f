// A module's information resource and a kill-list entry from outside: every
// text is read within the resource, whatever its size and however its
// strings end.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "plugins/kill_list.h"
#include "plugins/module_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::OverlayResources overlay;
    if (!overlay.Set(MakeFourCharCode("VTZZ"), 100, data, size) ||
        !overlay.Set(MakeFourCharCode("VKIL"), 100, data, size))
        return 0;
    std::vector<std::uint8_t> info;
    if (ReadModuleInfo(overlay.Reference(), &info))
        for (int offset : {kModuleInfoText, kModuleInfoName, kModuleInfoHiddenText}) {
            if (ModuleInfoText(info, offset).size() > 63) __builtin_trap();
        }
    KillListEntry entry;
    if (ParseKillListEntry(data, size, &entry)) {
        if (entry.name.size() + entry.parameter.size() + entry.contact.size() > size) __builtin_trap();
        MakeKillListTexts(entry);
    }
    const std::int16_t entries = CountResourcesOfType(MakeFourCharCode("VKIL"));
    for (std::int16_t n = 1; n <= entries; ++n)
        if (GetKillListEntry(n, &entry)) MakeKillListTexts(entry);
    IsInKillList(0x41424344);
    return 0;
}
