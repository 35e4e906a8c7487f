#include "text/special_kind_modules.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "callbacks/callback_registry.h"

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

namespace {

bool PassedOn(const void* record) {
    std::uint16_t flags = 0;
    std::memcpy(&flags, static_cast<const std::uint8_t*>(record) + 2 * sizeof(std::uint32_t), sizeof flags);
    return flags & kSpecialCallbackPassOn;
}

bool gModuleCalled = false;
std::uint32_t NoteModuleCalled(ModuleRecord*, std::uint16_t, void*, std::uint32_t answer) {
    gModuleCalled = true;
    return answer;
}

}  // namespace

bool CallSpecialKindModules(std::uint32_t word, std::int16_t callback, void* record) {
    const std::uint32_t owner = word >> 8;
    if (owner == 0 || owner == 1 || !record) return false;
    // A module may unregister itself while it is called: walk a copy.
    const std::vector<Module> modules = Modules();
    for (const Module& m : modules) {
        if ((m.creator >> 8) != owner) continue;
        m.proc(callback, record, m.context);
        if (!PassedOn(record)) return true;
    }
    // The loaded plug-in modules of that creator, in the table's order: a
    // module takes the callback when it hears it and does not pass it on.
    const std::int16_t count = GetModuleCount();
    for (std::int16_t slot = 1; slot < count; ++slot) {
        const ModuleRecord* module = GetModuleRecord(slot);
        if (!module || !module->instance || (GetModuleCreator(slot) >> 8) != owner) continue;
        const bool outer = gModuleCalled;
        gModuleCalled = false;
        DispatchModuleCallback(slot, callback, record, NoteModuleCalled);
        const bool called = gModuleCalled;
        gModuleCalled = outer;
        if (called && !PassedOn(record)) return true;
    }
    return false;
}
