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

// The same against the slots as they stood after the last message (noted
// before the first one), which is what they hold before each message: the
// host writes no slot, and a nested message notes its own changes. Every
// dispatch that calls a module ends here, so nothing is copied unless a
// slot changed.
void NoteProcedureSlots(const HostCallbackRecord* record);
namespace older_interface_thunks_detail {
extern bool slotsNoted;
}
inline bool ProcedureSlotsNoted() { return older_interface_thunks_detail::slotsNoted; }
void SyncProcedureSlotsSinceLastMessage(const HostCallbackRecord* record);
// Makes the registry run the sync above (on the host callback record) just
// before it next looks at a watched callback, after the bridge marked the
// subscriptions due: a message costs no comparison of the slots.
void InstallProcedureSlotRefresh();

// The routine subscribed for every watched slot and for callback 329: calls
// the procedure for the callback the parameter record names; 0 always.
std::uint32_t ProcedureSlotThunk(void* param);

// Callback 329's procedure, handed over in a module's answer to callback
// 105; the first non-zero one subscribes the routine to 329.
void SetSavedProcedure329(std::uintptr_t procedure);
std::uintptr_t GetSavedProcedure329();

// Forgets the subscriptions and the saved procedure, with the record.
void ResetProcedureSlotThunks();
