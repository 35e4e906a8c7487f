// The item slots of the host callback record: items read, made and replaced
// through box records and shaped box records, the item questions (type
// code, runaround path, tagged data, published copies) and the item slots
// whose answers are fixed and kept only for older modules.
//
// Every item argument is an item reference: a live item or the address of
// the item's published copy, turned into the item before anything of the
// item is read. A reference that names no live item is refused (the slot
// answers its failure value and changes nothing); null keeps its meaning of
// the current item where the slot has one.
#pragma once

#include <cstdint>

#include "vennar_host_record.h"

// The routine of the named slot, 0 for a slot that is not an item slot.
HostSlotRoutine ItemSlotRoutine(const char* name);

// The numbered host functions of items served here: the scratch item
// record of the item tools (220) and replacing what a spread holds with a
// copy of the current item (2022).
void RegisterOlderItemEntries();
// Copies the item tools' scratch item into the 452-byte buffer (the rest
// of the buffer, or all of it without a scratch item, cleared).
void GetScratchItemRecord(void* out);
