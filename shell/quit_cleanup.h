// The quit clean-up: writes back what the program keeps between runs (the
// application preferences when they changed, the start folder, the
// preferences file) and takes down what main initialisation built. The
// frame's destruction runs it once after a normal run; a failed main
// initialisation runs it itself.
#pragma once

#include <cstdint>

#include "platform/memory.h"

// Both callers pass 0 and 2; always true. Runs once per run of the program.
bool QuitCleanup(std::int16_t, std::int16_t);
// Set while the program shuts down; other code skips work then.
bool IsQuitting();
// The program's keyed record table, disposed of at quit.
void SetQuitKeyedTable(Handle table);
// Frees the print records, the EPS export record, the per-language table
// block, the text-drawing work records and the scratch port with its
// devices; the shared regions and the geometry buffers go separately.
void FreeStartupRecords();
// Lets the next in-process run of the program clean up again.
void ResetQuitCleanup();
