// The program's own functions in the numbered host-function table
// (callbacks/host_api_table.h): the table grid operations, the trace panes,
// the error texts, the Usage dialog, the host state and preference field
// entries and the word group checksum. The module loader installs them when it starts, and so does
// the program's entry.
#pragma once

// Sets the table's hook, so that the functions are there the first time the
// table is used.
void InstallProgramHostFunctions();

// Text filters' anchored boxes are made from item copy records; part of
// InstallProgramHostFunctions.
void InstallTextFilterItemHooks();
