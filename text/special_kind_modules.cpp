#include "text/special_kind_modules.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

struct Module {
    std::uint32_t creator;
    SpecialKindModuleProc proc;
    void* context;
};

std::vector<Module>& Modules() {
    static std::vector<Module> modules;
    return modules;
}

}  // namespace

bool RegisterSpecialKindModule(std::uint32_t creator, SpecialKindModuleProc proc, void* context) {
    if (!proc) return false;
    std::vector<Module>& modules = Modules();
    for (Module& m : modules) {
        if (m.creator == creator && m.proc == proc) {
            m.context = context;
            return true;
        }
    }
    try {
        modules.push_back({creator, proc, context});
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void UnregisterSpecialKindModule(std::uint32_t creator, SpecialKindModuleProc proc) {
    std::erase_if(Modules(), [&](const Module& m) { return m.creator == creator && m.proc == proc; });
}

void UnregisterAllSpecialKindModules() { Modules().clear(); }

bool CallSpecialKindModules(std::uint32_t word, std::int16_t callback, void* record) {
    const std::uint32_t owner = word >> 8;
    if (owner == 0 || owner == 1 || !record) return false;
    // A module may unregister itself while it is called: walk a copy.
    const std::vector<Module> modules = Modules();
    for (const Module& m : modules) {
        if ((m.creator >> 8) != owner) continue;
        m.proc(callback, record, m.context);
        std::uint16_t flags = 0;
        std::memcpy(&flags, static_cast<const std::uint8_t*>(record) + 2 * sizeof(std::uint32_t), sizeof flags);
        if (!(flags & kSpecialCallbackPassOn)) return true;
    }
    return false;
}
