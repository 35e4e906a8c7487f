// Each plug-in module's own table of host-function addresses.
//
// A module hands over the numbers of the host functions it wants and gets a
// table in which each number is replaced by its function's address (word 0
// is the module's own and is kept as passed). A module that asks again gets
// the table it has; a longer request grows it, and words whose numbers have
// changed since they were resolved are resolved again, so a module never
// calls a function it did not ask for. The plug-in loader hands these
// routines to the modules, and disposes of the shared copy of the numbered
// table when loading ends.
#pragma once

#include <cstdint>

#include "callbacks/host_api_table.h"
#include "platform/memory.h"

constexpr std::int32_t kErrorNoFunctionTable = 0x5A00040D;

struct ModuleFunctionTableRecord {
    std::uint32_t module;
    std::int16_t count;
    std::int16_t missing;
    Handle table;  // count native-width words
};
static_assert(sizeof(ModuleFunctionTableRecord) == 12);

// The number of entries that got the not-implemented function; outTable
// receives the module's table (kNoHandle when none could be registered).
std::int32_t GetHostFunctionTable(std::uint32_t module, Handle* outTable, const std::uint32_t* numbers,
                                  std::int16_t count);
std::int32_t AddModuleFunctionTable(std::uint32_t module, Handle table, std::int16_t count, std::int16_t missing);
// Replaces in place each of count words, holding a host-function number,
// by that function's address; answers how many became the not-implemented
// function. The module is not looked at.
std::int32_t ResolveHostFunctions(std::uint32_t module, HostFunctionAddress* entries, std::int32_t count);

// The same routines under the names the module interface gives them.
inline std::int32_t GetHostFunctions(std::uint32_t module, Handle* list, const std::uint32_t* numbers,
                                     std::int16_t count) {
    return GetHostFunctionTable(module, list, numbers, count);
}
inline std::int32_t ResolveHostFunctionNumbers(std::uint32_t module, HostFunctionAddress* words, std::int32_t n) {
    return ResolveHostFunctions(module, words, n);
}
inline std::int32_t RegisterModuleFunctionList(std::uint32_t module, Handle list, std::int16_t count,
                                               std::int16_t unresolved) {
    return AddModuleFunctionTable(module, list, count, unresolved);
}

// The loader's end of loading: the shared copy of the numbered table goes;
// a later request builds it again.
void DisposeHostFunctionCopy();
bool HostFunctionCopyExists();
// The registered records, for the loader and for tests.
std::int16_t CountModuleFunctionTables();
std::int16_t ModuleFunctionTableCapacity();
const ModuleFunctionTableRecord* GetModuleFunctionTableRecord(std::int16_t index);
// Forgets every record and table (tests start from a clean host).
void ResetModuleFunctionTables();
