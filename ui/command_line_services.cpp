#include "ui/command_line_services.h"

namespace {
CommandLineServices gServices;
}  // namespace

void SetCommandLineServices(const CommandLineServices& services) { gServices = services; }
const CommandLineServices& GetCommandLineServices() { return gServices; }
