// The numbered host-function table that plug-in modules resolve their lists
// against: one native-width slot per function number 128 to 2916, empty (0)
// where a number has no function.
//
// The loader and the module services register their functions here; the
// per-module lists (files/host_function_tables.h) copy from a filled table.
// The program's own functions, spread over the layers above, come in through
// a hook that the module loader sets.
#pragma once

#include <cstdint>

#include "platform/memory.h"

constexpr std::uint32_t kFirstHostFunctionNumber = 128;
constexpr std::uint32_t kLastHostFunctionNumber = 2916;
constexpr std::int32_t kHostApiSlotCount = kLastHostFunctionNumber - kFirstHostFunctionNumber + 1;  // 2789
constexpr std::int32_t kHostApiTableBytes = kHostApiSlotCount * std::int32_t(sizeof(std::uintptr_t));

using HostFunctionAddress = std::uintptr_t;

// Registers the program's own functions; the table calls it once, the first
// time it is used after the hook is set. Left empty, the table holds only
// what was registered with RegisterHostFunction.
struct HostApiTableHooks {
    void (*registerProgramFunctions)() = nullptr;
};
void SetHostApiTableHooks(const HostApiTableHooks& hooks);

// Numbers outside the range are refused (false).
bool RegisterHostFunction(std::uint32_t number, HostFunctionAddress address);
// Stores every registered function in its slot of a cleared table handle of
// kHostApiTableBytes.
void FillHostApiTable(Handle table);

// The entry of every word that names no function: marks the calling module's
// status word with 8 and does nothing else.
void NotImplementedHostFunction();
constexpr std::int16_t kModuleStatusNotImplemented = 8;
// The status word of the module being called, set by the code that calls
// into modules (none: the call is only ignored).
extern std::int16_t* CurrentModuleStatusWord;
