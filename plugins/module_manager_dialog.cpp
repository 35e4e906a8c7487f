#include "plugins/module_manager.h"

void InstallModuleManagerDialogs() {}
