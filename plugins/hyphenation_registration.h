// Hyphenation methods that modules register (numbers 922 and 923): each
// is appended to the typography's table of registered methods, its
// languages added to the languages modules serve.
#pragma once

#include <cstdint>

// A module's hyphenation routine, called through the address it registered.
using ModuleHyphenationProcedure = std::uintptr_t;

// lowerSet and upperSet are 8 bytes each: languages 0 to 63 and 64 to 127,
// little-endian. 1 when registered; 0 when the id is registered already or
// an argument is missing.
std::uint32_t RegisterHyphenationMethod(std::uint32_t id, std::uint32_t lowestVersion, std::uint32_t version,
                                        const char* name, const std::uint8_t* lowerSet, const std::uint8_t* upperSet,
                                        ModuleHyphenationProcedure procedure);
// The routine registered with the id, or 0. The table's records keep 32
// bits beside the name, too few for a routine's address here, so the
// routines are kept beside them.
ModuleHyphenationProcedure GetRegisteredHyphenationProcedure(std::uint32_t id);

void RegisterHyphenationHostFunctions();
