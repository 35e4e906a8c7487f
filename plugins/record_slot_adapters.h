// Slots of the host callback record whose words differ from the program's
// operation in count or meaning: each adapter takes the slot's words as an
// older module passes them (every argument in a full register), converts
// them, checks every pointer, handle, count and text before anything is
// written, and calls the operation.
#pragma once

#include "vennar_host_record.h"

// The adapter of a slot by the slot's name, or 0 for another slot.
HostSlotRoutine RecordSlotAdapter(const char* name);
