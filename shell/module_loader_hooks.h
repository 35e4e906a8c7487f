// What the start-up and the quit routine ask of the module loader, which sits
// above the shell. The program's entry sets the hooks before the application
// runs (InstallModuleLoaderHooks in plugins/module_table.h). Left empty, no
// module file is listed or loaded and there is nothing to shut down; the
// callback registry is then never made.
#pragma once

#include <cstdint>

#include "platform/memory.h"

struct ModuleLoaderHooks {
    Handle (*listModuleFiles)() = nullptr;
    std::int16_t (*loadModules)(Handle moduleList, bool spaceHeld) = nullptr;
    void (*shutDownModules)() = nullptr;
    // The Vennmods Manager command.
    void (*openManager)() = nullptr;
};
void SetModuleLoaderHooks(const ModuleLoaderHooks& hooks);
const ModuleLoaderHooks& GetModuleLoaderHooks();
