#include "shell/menu_commands.h"

#include "shell/help_commands.h"
#include "shell/item_commands.h"
#include "shell/keyboard_commands.h"
#include "shell/page_commands.h"
#include "shell/view_commands.h"
#include "shell/window_commands.h"

void RegisterMenuCommands() {
    RegisterItemCommands();
    RegisterPageCommands();
    RegisterViewCommands();
    RegisterWindowCommands();
    RegisterHelpCommands();
    RegisterKeyboardCommands();
}
