#include "shell/library_commands.h"

#include "files/library/library_file.h"
#include "shell/library_palette.h"
#include "ui/command_handlers.h"
#include "ui/command_line_services.h"

namespace {

constexpr std::uint16_t kCommandNewLibrary = 2302;

void NewLibraryCommand(std::uint16_t, CommandOutcome* outcome) {
    NewLibrary();
    outcome->adjustMenus = true;
}

void OpenLibraryFile(const FileDialogReply& request) { OpenLibrary(&request); }

}  // namespace

void InstallLibraryCommands() {
    InstallLibraryPalette();
    RegisterCommandHandler(kCommandNewLibrary, kCommandNewLibrary, &NewLibraryCommand, true, true);
    CommandLineServices services = GetCommandLineServices();
    if (!services.openLibraryFile) services.openLibraryFile = &OpenLibraryFile;
    SetCommandLineServices(services);
}

void ReopenLibrariesAtStart() { ReopenLibraries(); }

void CloseLibrariesAtQuit() {
    SaveOpenLibraryList();
    CloseAllLibraryPalettes();
    // Libraries without a palette (none could be made) close all the same.
    for (const std::int16_t slot : OpenLibrarySlots()) CloseLibrary(slot);
}
