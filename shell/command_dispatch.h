// The one way every command runs: menu entries, accelerators, keyboard-only
// commands, the command line and modules all reach DispatchMenuCommand with
// a 16-bit command id. It ignores greyed entries, lets modules take or change
// the command (callback 30), runs the handler of the id and then adjusts the
// menus and queues the palettes' update broadcast as the handler asks.
//
// The frame's WM_COMMAND, the command line, the shell's palettes and the
// module host call it; other subsystems add the handlers of their menus
// with RegisterCommandHandler (ui/command_handlers.h), which wins over the
// shell's own handler of the same id.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ui/command_handlers.h"

constexpr std::int16_t kCallbackCommand = 30;

// What modules get with callback 30: they may set handled (byte 12), or
// change the id (byte 8).
struct CommandRequestRecord {
    std::int32_t callback;  // kCallbackCommand
    std::int32_t result;
    std::uint16_t command;
    std::uint16_t reserved;
    std::uint8_t handled;
    std::uint8_t spare[3];
};
static_assert(sizeof(CommandRequestRecord) == 16 && offsetof(CommandRequestRecord, handled) == 12);

void DispatchMenuCommand(std::uint16_t command);
// Whether a registration or the shell's own table names a handler of the id (ids it does not name
// go to the default frame procedure).
bool HasCommandHandler(std::uint16_t command);

// True while the command being run came from an accelerator.
extern bool AcceleratorCommand;

// Save, as File > Save does it: the result code, reported already.
std::int16_t SaveCurrentDocument();

// Makes the menus' own adjustment (shell/menu_adjustment.h) the one the
// adjustment chain of ui/command_handlers.h starts from.
void InstallMenuAdjustment();
