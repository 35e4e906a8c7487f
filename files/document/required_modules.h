// The plug-in modules a document needs: a list of 40-byte entries kept as
// the document's tagged data VZRZ (a creator code, the module's name, a
// value of the module's and the need: 2 = the document shows without the
// module, anything else = it cannot open without it). Modules add and
// remove themselves through host functions; the reader checks the list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr std::int32_t kRequiredModuleEntrySize = 40;

// Whether a loaded module has the creator code; none installed: no module
// is loaded.
using ModuleCreatorLookup = bool (*)(std::uint32_t creator);
void SetModuleCreatorLookup(ModuleCreatorLookup lookup);

// The current document's list, last entry first: 0, or 102 at the first
// missing module the document cannot open without; each missing module it
// can do without is reported with message 163 on the way. The missing
// module's name is the message parameter.
std::int16_t CheckDocumentRequiredModules();
const char* GetRequiredModuleMessageName();

// The names of the current document's list, in list order (each entry's
// name from its byte 4, at most 32 bytes).
std::vector<std::string> GetRequiredModuleNames();

// Host functions: a module notes that the current document needs it (an
// entry of the same creator is updated), or no longer does.
bool AddRequiredModule(std::uint32_t creator, std::uint16_t value, std::uint8_t need, const char* name);
bool RemoveRequiredModule(std::uint32_t creator);
