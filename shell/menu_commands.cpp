#include "shell/menu_commands.h"

#include "shell/help_commands.h"
#include "shell/item_commands.h"
#include "shell/keyboard_commands.h"
#include "shell/page_commands.h"
#include "shell/save_page_eps.h"
#include "shell/style_commands.h"
#include "shell/view_commands.h"
#include "shell/window_commands.h"
#include "ui/pending_error.h"

namespace {

// The user hears that nothing happened.
void NotAvailable(std::uint16_t, CommandOutcome*) { SystemBeep(); }

// Not built: the dialogs and operations of these menu entries: Page Setup, Object and Width > Other.
// Their owners' handlers replace these.
constexpr std::uint16_t kCommandsNotBuilt[] = {
    116, 211, 1201,
};

}  // namespace

void RegisterShellCommand(std::uint16_t first, std::uint16_t last, CommandHandler handler, bool adjust, bool update) {
    for (std::uint32_t id = first; id <= last;) {
        if (HasCommandHandler(static_cast<std::uint16_t>(id))) {
            id++;
            continue;
        }
        std::uint32_t end = id;
        while (end < last && !HasCommandHandler(static_cast<std::uint16_t>(end + 1))) end++;
        RegisterCommandHandler(static_cast<std::uint16_t>(id), static_cast<std::uint16_t>(end), handler, adjust, update);
        id = end + 1;
    }
}

void RegisterMenuCommands() {
    RegisterItemCommands();
    RegisterPageCommands();
    RegisterViewCommands();
    RegisterWindowCommands();
    RegisterHelpCommands();
    RegisterKeyboardCommands();
    RegisterStyleCommands();
    RegisterSavePageAsEpsCommand();
}

void RegisterCommandsNotBuilt() {
    for (std::uint16_t id : kCommandsNotBuilt) RegisterShellCommand(id, id, NotAvailable, false, false);
}
