// The test, fuzz-replay and benchmark programs of the core start with the
// document window's services and the menus' own adjustment installed for
// the code below the shell, as the program's start-up installs them: the
// model, text, pictures, files and editing code then reach the same view,
// drawing, mouse, snapping and menu code as in the program.
#include "shell/command_dispatch.h"
#include "shell/document_window.h"

namespace {

const bool kWindowServicesInstalled = (InstallDocumentWindowServices(), InstallMenuAdjustment(), true);

}  // namespace
