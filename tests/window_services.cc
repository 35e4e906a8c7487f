// The test, fuzz-replay and benchmark programs of the core start with the
// document window's services installed for the code below it, as the
// program's start-up installs them: the model, text, pictures, files and
// editing code then reach the same view, drawing, mouse and snapping code
// as in the program.
#include "shell/document_window.h"

namespace {

const bool kWindowServicesInstalled = (InstallDocumentWindowServices(), true);

}  // namespace
