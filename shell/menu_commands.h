// The shell's handlers of the command table: the Item, Page, View,
// Utilities, Window and Help menus, the keyboard-only commands and the
// Style menu's sizes, type styles and alignments.
// InstallFrameWindow registers them with the dispatcher before the other
// subsystems register theirs.
#pragma once

#include <cstdint>

#include "shell/command_dispatch.h"

void RegisterMenuCommands();
// The menu entries whose handlers are not built yet beep; registered after
// every other subsystem's handlers, so that none of those is hidden.
void RegisterCommandsNotBuilt();

// Registers the handler for the ids first to last that the table does not
// name yet: an owner that installed its own handler keeps it, and one that
// registers after this wins as usual.
void RegisterShellCommand(std::uint16_t first, std::uint16_t last, CommandHandler handler, bool adjust, bool update);
