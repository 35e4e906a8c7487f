// The forwarding routines of the host callback record's procedure slots: an
// older module stores a procedure of its own in a slot, the bridge notices
// the change after the module's message and subscribes the slot's routine
// to the slot's callback in the host's name, and the routine calls the
// procedure with the callback's fields as plain words.
#pragma once

#include <cstdint>

struct HostCallbackRecord;

// The slots the bridge watches, in the order they are compared.
constexpr int kWatchedProcedureSlots = 26;
struct ProcedureSlotWords {
    std::uintptr_t words[kWatchedProcedureSlots];
};

// The callback a watched slot serves (by its position in the 32-bit form),
// or 0 for a slot that is not watched.
std::int32_t ProcedureSlotCallback(std::uint16_t oldOffset);

// The watched slots' words as they stand.
void SaveProcedureSlots(const HostCallbackRecord* record, ProcedureSlotWords* saved);
// For each watched slot whose word differs from the saved one: subscribes
// its routine the first time (active, order 20, in the host's name), later
// switches that subscription on for an address and off for 0. False when
// no slot changed.
bool SyncProcedureSlots(const ProcedureSlotWords& saved, const HostCallbackRecord* record);

// The routine subscribed for every watched slot and for callback 329: calls
// the procedure for the callback the parameter record names; 0 always.
std::uint32_t ProcedureSlotThunk(void* param);

// Callback 329's procedure, handed over in a module's answer to callback
// 105; the first non-zero one subscribes the routine to 329.
void SetSavedProcedure329(std::uintptr_t procedure);
std::uintptr_t GetSavedProcedure329();

// The host's character attributes (56 bytes) as the published block at
// record offset 2984 last gave them, taken after every callback 303.
const std::uint8_t* GetOlderCharAttributeBuffer();

// Forgets the subscriptions and the saved procedure, with the record.
void ResetProcedureSlotThunks();
