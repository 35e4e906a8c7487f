// The shell's handlers of the command table: the Item, Page, View,
// Utilities, Window and Help menus and the keyboard-only commands.
// InstallFrameWindow registers them with the dispatcher.
#pragma once

void RegisterMenuCommands();
