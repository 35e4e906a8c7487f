#include "shell/module_loader_hooks.h"

namespace {

ModuleLoaderHooks gHooks;

}  // namespace

void SetModuleLoaderHooks(const ModuleLoaderHooks& hooks) { gHooks = hooks; }

const ModuleLoaderHooks& GetModuleLoaderHooks() { return gHooks; }
